/* grd_tool.cpp - grid records: the value array of a GRD_report.
 * GRD_alloc gives a record its nx * ny floats, GRD_free releases them,
 * GRD_init empties a record; the grid-math vocabulary (function words and
 * the plot kinds they give) is a fixed table.  The module keeps no state. */
#include "zemgrd.h"

#include <climits>
#include <cstdlib>
#include <string_view>

/* Allocates domain.nx * domain.ny floats for the record; an array it
 * already holds is not released (the grid reader releases it first). */
int GRD_alloc(GRD_report *grid)
{
    if (!grid) return 0;
    const long long nx = grid->domain.nx, ny = grid->domain.ny;
    /* a missing or negative size would reach malloc as a huge request */
    if (nx < 1 || ny < 1 || nx * ny > INT_MAX / (long long)sizeof(float)) {
        MESS_print(M_warn, "GRD_alloc: Bad grid size %lld by %lld\n", nx, ny);
        grid->grid = nullptr;
        return 0;
    }
    grid->grid = static_cast<float *>(std::malloc(static_cast<size_t>(nx * ny) * sizeof(float)));
    if (!grid->grid) {
        MESS_print(M_warn, "GRD_alloc: No memory for grid field\n");
        return 0;
    }
    return 1;
}

/* Releases the values, marks the record empty and resets its domain. */
int GRD_free(GRD_report *grid)
{
    if (!grid) return 0;
    std::free(grid->grid);
    grid->grid = nullptr;
    grid->source = 0;
    DOM_init(&grid->domain);
    return 0;
}

/* Empties the record; values it holds are not released (callers that own
 * them free them first), version, date, units and domain stay. */
int GRD_init(GRD_report *grid)
{
    if (!grid) return 0;
    grid->grid = nullptr;
    grid->datim[0] = '\0';
    grid->info[0] = '\0';
    grid->source = 0;
    grid->model = 0;
    grid->type = 0;
    grid->time = MISSING;
    grid->ltype = MISSING;
    grid->level = MISSING;
    grid->var = MISSING;
    return 0;
}

namespace {

/* One grid-math function word and the plot-type code it gives. */
struct MathFunc {
    const char *name;
    int type;
};

/* The grid-math functions: vector kinds give their vector plot type,
 * every other function a contour-like grid (PLOT_grid). */
const MathFunc math_funcs[] = {
    {"wind", PLOT_wind},   {"vect", PLOT_vect},   {"stream", PLOT_strm}, {"strm", PLOT_strm},
    {"copy", PLOT_grid},   {"max", PLOT_grid},    {"min", PLOT_grid},    {"add", PLOT_grid},
    {"sum", PLOT_grid},    {"avg", PLOT_grid},    {"interp", PLOT_grid}, {"sub", PLOT_grid},
    {"thick", PLOT_grid},  {"mul", PLOT_grid},    {"mod", PLOT_grid},    {"sqrt", PLOT_grid},
    {"pow", PLOT_grid},    {"exp", PLOT_grid},    {"log", PLOT_grid},    {"log10", PLOT_grid},
    {"abs", PLOT_grid},    {"div", PLOT_grid},    {"sin", PLOT_grid},    {"cos", PLOT_grid},
    {"tan", PLOT_grid},    {"asin", PLOT_grid},   {"acos", PLOT_grid},   {"atan", PLOT_grid},
    {"atan2", PLOT_grid},  {"dx", PLOT_grid},     {"dy", PLOT_grid},     {"dewp", PLOT_grid},
    {"rhum", PLOT_grid},   {"wetblb", PLOT_grid}, {"show", PLOT_grid},   {"wchill", PLOT_grid},
    {"wchill2", PLOT_grid}, {"heat", PLOT_grid},  {"theta", PLOT_grid},  {"thetae", PLOT_grid},
    {"vtemp", PLOT_grid},  {"thetav", PLOT_grid}, {"vapor", PLOT_grid},  {"shum", PLOT_grid},
    {"mixrat", PLOT_grid}, {"wspd", PLOT_grid},   {"spd", PLOT_grid},    {"mag", PLOT_grid},
    {"wdir", PLOT_grid},   {"dir", PLOT_grid},    {"dot", PLOT_grid},    {"cross", PLOT_grid},
    {"ugeos", PLOT_grid},  {"vgeos", PLOT_grid},  {"uq", PLOT_grid},     {"vq", PLOT_grid},
    {"lapl", PLOT_grid},   {"conv", PLOT_grid},   {"diverg", PLOT_grid}, {"def1", PLOT_grid},
    {"def2", PLOT_grid},   {"vconv", PLOT_grid},  {"rvort", PLOT_grid},  {"avort", PLOT_grid},
    {"adv", PLOT_grid},
};

/* The vector-valued grid functions. */
const char *const vect_funcs[] = {"grad", "vdiff"};

/* A function word is held in 9 characters; a longer one names no function
 * (a longer name must not match by its first nine letters). */
constexpr size_t FUNC_NAME_MAX = 9;

/* The part of a word before its first '-' (the whole word without one);
 * empty when the word is null or the part is longer than FUNC_NAME_MAX. */
std::string_view func_part(const char *str)
{
    if (!str) return {};
    std::string_view word(str);
    std::string_view part = word.substr(0, word.find('-'));
    return part.size() > FUNC_NAME_MAX ? std::string_view() : part;
}

} // namespace

int GRD_is_math_func(const char *str)
{
    std::string_view part = func_part(str);
    if (part.empty()) return 0;
    for (const MathFunc &f : math_funcs)
        if (part == f.name) return f.type;
    return 0;
}

int GRD_is_vect_func(const char *str)
{
    std::string_view part = func_part(str);
    if (part.empty()) return 0;
    for (const char *name : vect_funcs)
        if (part == name) return 1;
    return 0;
}
