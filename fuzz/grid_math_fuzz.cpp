// Fuzz target of the grid math: the first line of the input is a function
// text for the evaluator, the second the words of a calculator command,
// and the bytes after them build the operand table: output and operand
// records of random small sizes (some differing), projections and levels,
// values from a palette with 0, -9999 and +-1e38, constants and empty
// slots.  No value written may be NaN or infinite, and nothing may be
// written past a grid.  The calculator's grid path, every other folder a
// name's path code names but the tables', and the working directory while
// the command runs, is a scratch directory with two small grid files, a.grd
// and b.grd of different sizes; words that could leave it or run a command
// are dropped.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "fuzz_paths.h"
#include "fuzz_temp.h"
#include "fuzz_check.h"
#include "zemgrd.h"

namespace {

// A grid record whose values sit in a guarded buffer.
struct Grid {
    GRD_report r{};
    std::vector<float> values;   // nx * ny values and one guard
    explicit Grid(int nx, int ny, int proj)
    {
        GRD_init(&r);
        DOM_init(&r.domain);
        r.source = 7;
        r.domain.proj = proj;
        r.domain.nx = nx;
        r.domain.ny = ny;
        r.domain.clat = 40;
        r.domain.clon = -100;
        r.domain.plat = 90;
        r.domain.plon = -100;
        r.domain.param[0] = r.domain.param[1] = 25;
        r.domain.param[2] = 1;
        r.domain.dx = r.domain.dy = proj == PROJ_latlon ? 2.5f : 1;
        r.ltype = 100;
        r.level = 500;
        std::strcpy(r.units, "K");
        values.assign(static_cast<size_t>(nx * ny) + 1, 1.0f);
        values.back() = 12345.0f;
        r.grid = values.data();
    }
    bool intact() const { return values.back() == 12345.0f; }
};

// Reads bytes of the recipe, 0 when it is used up.
struct Bytes {
    const uint8_t *p, *end;
    int next() { return p < end ? *p++ : 0; }
};

const float palette[] = {0, 1, -1, 273.15f, 5000, -9999, 1e38f, -1e38f, 0.5f, 90, 1013.25f, 2};
const int projections[] = {PROJ_latlon, PROJ_lamb, PROJ_pstereo, PROJ_merc, MISSING};

// Writes a small grid file of nx by ny values into the scratch directory.
void make_file(const char *name, int nx, int ny)
{
    Grid g(nx, ny, PROJ_latlon);
    g.r.var = 11;
    g.r.time = 12;
    for (int k = 0; k < nx * ny; k++) g.r.grid[k] = 250.0f + static_cast<float>(k % 7);
    GRD_info info{};
    DATE_init(&info.date);
    GRD_save_file(name, &g.r, &info, 2);
}

// The two grid files, made anew: a command may have written over them.
void make_files()
{
    make_file("a.grd", 4, 3);
    make_file("b.grd", 3, 4);
}

void prepare()
{
    MESS_set_str("none");
    RES_put("file_path", ZEM_DATA_DIR);
    fuzz_paths_to(fuzz_scratch_dir("zem_grid_math_fuzz"), "F");
    RES_put("file_param", "over");
    FLAG_set(FL_file_param, FP_over);
    make_files();
}

void evaluate(const std::string &func, Bytes &b)
{
    const int n = b.next() % GRD_MATH_SLOTS;
    std::vector<std::unique_ptr<Grid>> grids;
    GRD_report *table[GRD_MATH_SLOTS] = {};
    float values[GRD_MATH_SLOTS];
    for (float &v : values) v = MISSING;
    for (int s = 0; s <= n && s < GRD_MATH_SLOTS; s++) {
        const int kind = b.next();
        if (s > 0 && kind % 5 == 0) {   // a constant
            values[s] = palette[b.next() % (sizeof palette / sizeof palette[0])];
            continue;
        }
        if (s > 0 && kind % 5 == 1) {   // an empty record, perhaps with a constant
            grids.push_back(std::make_unique<Grid>(1, 1, PROJ_latlon));
            grids.back()->r.source = 0;
            table[s] = &grids.back()->r;
            if (kind & 8) values[s] = palette[b.next() % (sizeof palette / sizeof palette[0])];
            continue;
        }
        const int nx = 1 + b.next() % 6, ny = 1 + b.next() % 6;
        grids.push_back(std::make_unique<Grid>(nx, ny, projections[b.next() % 5]));
        Grid &g = *grids.back();
        for (float &v : g.values) v = palette[b.next() % (sizeof palette / sizeof palette[0])];
        g.values.back() = 12345.0f;
        if (s <= 1 && (kind & 2)) {   // an output without values, with or without a domain
            g.r.grid = nullptr;
            if (kind & 4) g.r.domain.nx = MISSING;
        }
        if (kind & 16) g.r.ltype = 105;
        if (kind & 32) g.r.level = 0;
        if (kind & 64) g.r.var = 17;   // a dew point
        table[s] = &g.r;
    }
    if (!table[0]) return;
    GRD_report *outs[2] = {table[0], table[1]};
    float *before[2] = {outs[0]->grid, outs[1] ? outs[1]->grid : nullptr};
    if (GRD_math(func.c_str(), table, values) == 1) {
        for (GRD_report *o : outs) {
            if (!o || !o->grid) continue;
            for (int k = 0; k < o->domain.nx * o->domain.ny; k++) check(std::isfinite(o->grid[k]));
        }
    }
    for (auto &g : grids) check(g->intact());
    // arrays the evaluator allocated belong to the records: release them
    for (int o = 0; o < 2; o++)
        if (outs[o] && outs[o]->grid != before[o]) std::free(outs[o]->grid);
}

void command(const std::string &line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = line.find(' ', at);
        std::string w = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // nothing outside the scratch directory, no commands, no standard input
        if (w.find_first_of("/|~") == std::string::npos && w != "std" && w != "stdn" && !fuzz_word_leaves(w, "F"))
            words.push_back(w);
        if (end == std::string::npos) break;
        at = end;
    }
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    {
        // a name the calculator takes as given (".x" is "./x") is found
        // and written in the scratch directory too
        FuzzInScratch here("zem_grid_math_fuzz");
        if (!here.entered) return;
        GRD_math_command(static_cast<int>(words.size()), argv.data());
    }
    // what the command wrote goes, so that each input meets the same folder
    if (!words.empty()) {
        fuzz_clear_scratch("zem_grid_math_fuzz");
        make_files();
    }
    for (int k = 0; k < GRD_MATH_SLOTS; k++) {
        GRD_report *g = GRD_get_grid(k);
        if (!g->grid) continue;
        for (int i = 0; i < g->domain.nx * g->domain.ny; i++) check(!std::isnan(g->grid[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (prepare(), true);
    (void)ready;
    const std::vector<std::string> lines = first_lines(data, size, 2);
    size_t used = 0;
    for (const std::string &l : lines) used += l.size() + 1;
    Bytes b{data + std::min(used, size), data + size};
    evaluate(lines[0], b);
    if (lines.size() > 1) command(lines[1]);
    return 0;
}
