/* grd_stats.cpp - small services on single grid records: description
 * labels and printed descriptions, value extremes and statistics, the
 * plot positions of every grid point, and the interactive readout and
 * editing of values at a plot position.  No state of its own. */
#include "grd_seam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

bool missing(float v) { return v == FMISS; }

/* The number of values of a record with values, else 0. */
size_t value_count(const GRD_report *grid)
{
    if (!grid || !grid->grid || grid->domain.nx < 1 || grid->domain.ny < 1) return 0;
    return static_cast<size_t>(grid->domain.nx) * static_cast<size_t>(grid->domain.ny);
}

} // namespace

/* ---- labels and descriptions ---- */

int GRD_make_datatype(GRD_report *grid, const char *oper)
{
    (void)oper;
    if (!grid) return 0;
    VAR_make_datatype(grid->time, grid->ltype, grid->level, grid->var, grid->units, grid->info);
    return 0;
}

int GRD_make_devtype(GRD_report *ogrid, GRD_report *igrid, const char *str)
{
    if (!ogrid || !igrid) return 0;
    char name[VAR_TEXT_LEN + UNIT_NAME_LEN];
    if (igrid->var != 0) {
        VAR_str(name, igrid->var, nullptr);
    } else {
        char units[UNIT_LEN];
        UNIT_parse(str ? str : "", name, units);
    }
    const size_t len = std::strlen(name);
    std::snprintf(name + len, sizeof name - len, " %s", str ? str : "");
    VAR_make_devtype(ogrid->time, ogrid->ltype, ogrid->level, name, ogrid->units, ogrid->info);
    return 0;
}

int GRD_print_info(M_type level, GRD_report *grid, int type)
{
    if (!grid || !MESS_check(level)) return 0;
    const size_t dlen = sizeof grid->datim;
    switch (type) {
    case -2:
    case -1:
    case 0:
        if (!grid->info[0]) GRD_make_datatype(grid, nullptr);
        if (!grid->datim[0]) {
            if (type == -2)
                DATE_make_label_for(grid->time, grid->model, 0, grid->datim, static_cast<int>(dlen));
            else if (type == -1)
                DATE_make_label_for_time(grid->time, grid->model, &grid->date, grid->datim, static_cast<int>(dlen));
            else
                DATE_make_label_for_time(grid->time, grid->source * 1000 + grid->model, &grid->date, grid->datim,
                                         static_cast<int>(dlen));
        }
        MESS_print(level, type == 0 ? "%s-%s\n" : "%s - %s\n", grid->datim, grid->info);
        break;
    case 1:
        MESS_print(level, "Model: %d Ltype: %d Level: %d Var: %d [%s] Hour: %d Grid: %d\n", grid->model, grid->ltype,
                   grid->level, grid->var, grid->units, grid->time, grid->type);
        break;
    case 2: {
        const Domain &d = grid->domain;
        if (d.proj == MISSING) break;
        MESS_print(level, "Proj: %d Lat: %3.2f Lon: %3.2f NX: %d NY: %d DX: %3.2f DY: %3.2f\n", d.proj, d.clat, d.clon,
                   d.nx, d.ny, d.dx, d.dy);
        break;
    }
    case 3:
        GRD_make_datatype(grid, nullptr);
        MESS_print(level, "%s\n", grid->info);
        break;
    default: break;
    }
    return 0;
}

int GRD_print(M_type level, GRD_report *grid)
{
    if (!grid || !MESS_check(level)) return -1;
    GRD_print_info(level, grid, 1);
    GRD_print_info(level, grid, 2);
    MESS_print(level, "Domain: ");
    DOM_print(level, &grid->domain);
    return 0;
}

/* ---- extremes and statistics ---- */

int GRD_maxmin(GRD_report *grid, float *max, float *min)
{
    if (!max || !min) return -1;
    *max = *min = FMISS;
    const size_t n = value_count(grid);
    if (n == 0) return -1;
    bool seeded = false;
    for (size_t k = 0; k < n; k++) {
        const float v = grid->grid[k];
        /* a NaN first value would stay the range; infinities are no data */
        if (missing(v) || !std::isfinite(v)) continue;
        if (!seeded) {
            *max = *min = v;
            seeded = true;
        } else if (v > *max) {
            *max = v;
        } else if (v < *min) {
            *min = v;
        }
    }
    return 0;
}

int GRD_UVmax(GRD_report *ugrid, GRD_report *vgrid, float *max)
{
    if (!max) return -1;
    *max = FMISS;
    const size_t n = value_count(ugrid);
    if (n == 0 || value_count(vgrid) == 0) return -1;
    /* both arrays are walked over u's points: v must hold as many, laid out alike */
    if (ugrid->domain.nx != vgrid->domain.nx || ugrid->domain.ny != vgrid->domain.ny) {
        MESS_print(M_warn, "GRD_UVmax: u of %d by %d and v of %d by %d points\n", ugrid->domain.nx, ugrid->domain.ny,
                   vgrid->domain.nx, vgrid->domain.ny);
        return -1;
    }
    double best = -1;
    for (size_t k = 0; k < n; k++) {
        const float u = ugrid->grid[k], v = vgrid->grid[k];
        /* a calm point has no speed; a point with one component 0 has one */
        if (missing(u) || missing(v) || (u == 0 && v == 0)) continue;
        const double s = std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v);
        if (s > best) best = s;
    }
    if (best >= 0) *max = static_cast<float>(best);
    return 0;
}

namespace {

/* The statistics GRD_stats knows. */
enum Stat { ST_max, ST_min, ST_maxmin, ST_avg, ST_avgnum };
struct StatWord {
    const char *word;
    Stat stat;
};
const StatWord stat_words[] = {
    {"max", ST_max}, {"min", ST_min}, {"maxmin", ST_maxmin}, {"avg", ST_avg}, {"avgnum", ST_avgnum},
};

} // namespace

int GRD_stats(const char *oper, GRD_report *grid, float *values)
{
    if (!values) return 0;
    values[0] = values[1] = FMISS;
    const StatWord *sw = nullptr;
    for (const StatWord &w : stat_words)
        if (oper && stricmp(oper, w.word) == 0) sw = &w;
    if (!sw) return 0;

    if (sw->stat == ST_max || sw->stat == ST_min || sw->stat == ST_maxmin) {
        float mx, mn;
        GRD_maxmin(grid, &mx, &mn);
        values[0] = sw->stat == ST_min ? mn : mx;
        if (sw->stat == ST_maxmin) values[1] = mn;
        return 1;
    }
    const size_t n = value_count(grid);
    if (n == 0) return 0;
    /* a single-precision sum loses the mean of large grids (0.2 K over
     * 368,258 temperatures) */
    double sum = 0;
    long count = 0;
    for (size_t k = 0; k < n; k++)
        if (!missing(grid->grid[k])) {
            sum += grid->grid[k];
            count++;
        }
    if (count > 0) values[0] = static_cast<float>(sum / static_cast<double>(count));
    if (sw->stat == ST_avgnum) values[1] = static_cast<float>(count);
    return 1;
}

/* ---- positions of the grid points ---- */

int GRD_proj_XY(GRD_report *grid, Domain *domain, float **grdx, float **grdy)
{
    if (!grid || !grdx || !grdy) return -1;
    std::free(*grdx);
    std::free(*grdy);
    *grdx = *grdy = nullptr;
    const Domain &d = grid->domain;
    const size_t n = d.nx >= 1 && d.ny >= 1 ? static_cast<size_t>(d.nx) * static_cast<size_t>(d.ny) : 0;
    if (n > 0) {
        *grdx = static_cast<float *>(std::malloc(n * sizeof(float)));
        *grdy = static_cast<float *>(std::malloc(n * sizeof(float)));
    }
    if (!*grdx || !*grdy) {
        std::free(*grdx);
        std::free(*grdy);
        *grdx = *grdy = nullptr;
        MESS_print(M_warn, "GRD_proj_XY: Unable to allocate grid arrays\n");
        return -1;
    }

    const GRD_domain_guard keep;
    Domain gdom = d;
    MAP_domain(&gdom);
    float xc, yc;
    MAP_tran(d.clat, d.clon, &xc, &yc);
    const double dx = d.dx, dy = d.dy;
    const double x0 = xc - dx * (d.nx - 1) / 2.0, y0 = yc - dy * (d.ny - 1) / 2.0;
    float *lat = *grdx, *lon = *grdy;
    size_t k = 0;
    for (int j = d.ny - 1; j >= 0; j--) {
        /* a latitude-longitude row stands at its latitude: the rows' steps
         * summed from a step kept in single precision put the north row
         * of a 1/3 degree grid past the pole, where it has no position */
        const double row_lat = d.proj == PROJ_latlon ? GRD_row_lat(&d, d.ny - 1 - j) : MISSING;
        for (int i = 0; i < d.nx; i++, k++) {
            lat[k] = lon[k] = FMISS;
            if (xc == FMISS) continue;
            MAP_untran(static_cast<float>(x0 + i * dx), static_cast<float>(y0 + j * dy), &lat[k], &lon[k]);
            if (row_lat != MISSING && !missing(lat[k])) lat[k] = static_cast<float>(row_lat);
        }
    }
    if (domain) MAP_domain(domain);
    for (k = 0; k < n; k++) {
        float x = FMISS, y = FMISS;
        if (!missing(lat[k]) && !missing(lon[k])) MAP_tran(lat[k], lon[k], &x, &y);
        lat[k] = x;
        lon[k] = y;
    }
    return 0;
}

/* ---- readout and editing at a plot position ---- */

int GRD_print_value(float x, float y, GRD_report *grid)
{
    Domain cur;
    MAP_get_domain(&cur);
    const float v = GRD_get_value_domain(grid, &cur, &x, &y);
    MESS_print(M_print, "Grid: %6.2f,%6.2f", x, y);
    if (!missing(v)) MESS_print(M_print, " = %6.2f", v);
    MESS_print(M_print, "\n");
    return 0;
}

int GRD_print_value2(float x, float y, GRD_report *grid1, GRD_report *grid2)
{
    Domain cur;
    MAP_get_domain(&cur);
    float x2 = x, y2 = y;
    const float v1 = GRD_get_value_domain(grid1, &cur, &x, &y);
    const float v2 = GRD_get_value_domain(grid2, &cur, &x2, &y2);
    MESS_print(M_print, "Grid: %6.2f,%6.2f", x, y);
    if (missing(v1)) MESS_print(M_print, " = ");
    else MESS_print(M_print, " = %6.2f", v1);
    if (!missing(v2)) MESS_print(M_print, ",%6.2f", v2);
    MESS_print(M_print, "\n");
    return 0;
}

namespace {

/* The index of the grid point nearest a grid coordinate (0.5 added, then
 * truncated toward zero); a coordinate without a usable position gives an
 * index off every grid. */
double nearest_index(float g)
{
    if (missing(g) || !std::isfinite(g) || std::fabs(g) > 1e9f) return -1e9;
    return std::trunc(static_cast<double>(g) + 0.5);
}

} // namespace

int GRD_edit_value(const char *str, float x, float y, GRD_report *grid)
{
    (void)str;
    if (!grid || !grid->grid) {
        MESS_print(M_warn, "GRD_edit_value: The grid has no values\n");
        return -1;
    }
    Domain cur;
    MAP_get_domain(&cur);
    float gx = FMISS, gy = FMISS;
    if (cur.proj == MISSING) {
        MAP_grid_untran(x, y, &gx, &gy);
    } else {
        Domain gdom = grid->domain;
        float x2, y2;
        MAP_domain_tran(&cur, &gdom, x, y, &x2, &y2);
        MAP_domain(&gdom);
        MAP_grid_untran(x2, y2, &gx, &gy);
        MAP_domain(&cur);
    }
    const double ix = nearest_index(gx), iy = nearest_index(gy);
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    if (ix < 0 || ix > nx - 1 || iy < 0 || iy > ny - 1) {
        MESS_print(M_print, "Grid: %3.0f,%3.0f Off grid\n", ix, iy);
        return -1;
    }
    const float v = GRD_get_value(grid, static_cast<float>(ix), static_cast<float>(iy));
    if (missing(v)) MESS_print(M_print, "Grid: %3.0f,%3.0f Val = MISS ", ix, iy);
    else MESS_print(M_print, "Grid: %3.0f,%3.0f Val = %6.2f ", ix, iy, v);

    /* an empty answer keeps the value (the number prompt would read it as 0) */
    char answer[PROMPT_LEN];
    for (;;) {
        answer[0] = '\0';
        ZEM_prompts("New value: ", answer, PROMPT_LEN);
        if (!answer[0]) return 0;
        char *end = nullptr;
        const float nv = std::strtof(answer, &end);
        if (end != answer && std::isfinite(nv)) {
            grid->grid[static_cast<size_t>(iy) * static_cast<size_t>(nx) + static_cast<size_t>(ix)] = nv;
            return 0;
        }
    }
}
