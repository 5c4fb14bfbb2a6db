// Helpers of the grid calculus and grid math tests: small grids built in
// place, products of Debian's example GRIB files read into records, the
// independent numpy reference (math_check.py) and the comparison of a
// computed field with it.
#ifndef ZEM_MATH_FIXTURES_H
#define ZEM_MATH_FIXTURES_H

#include "cdf_helpers.h"
#include "grib_examples.h"
#include "testutil.h"
#include "zemgrd.h"

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mathtest {

using cdftest::captured;
using cdftest::Rec;

inline const std::string eta = gribtest::examples + "eta.grb";
inline const std::string gfs = gribtest::examples + "gfs.t12z.pgrbf120.2p5deg.grib2";

// Products (counted from 0) of one isobaric level: u, v, height, temperature
// and relative humidity.
struct Level {
    const char *file;
    int pressure;
    int u, v, z, t, rh;
};
inline const Level eta500 = {"eta.grb", 500, 107, 108, 104, 105, 106};
inline const Level eta850 = {"eta.grb", 850, 142, 143, 139, 140, 141};
inline const Level gfs500 = {"gfs.t12z.pgrbf120.2p5deg.grib2", 500, 103, 104, 99, 100, 101};
inline const Level gfs850 = {"gfs.t12z.pgrbf120.2p5deg.grib2", 850, 159, 160, 155, 156, 157};

// True when the example files and the tools the references need are here.
inline bool have_references()
{
    return zemtest::have("grib_get_data") && zemtest::have("/usr/bin/python3") &&
           std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0 &&
           zemtest::run("test -r " + zemtest::shell_word(eta) + " && test -r " + zemtest::shell_word(gfs) +
                        " && echo ok") == "ok\n";
}

// The tables (variable.lup, units.lup) of the source tree.
inline void use_data_tables() { RES_put("file_path", zemtest::data_path("").c_str()); }

// Reads product prod of a grid file with values into g; false when it
// cannot be read.
inline bool read_product(const std::string &path, int prod, GRD_report *g)
{
    int type = 0;
    const int fd = GRD_open(path.c_str(), 0, &type);
    if (fd < 0) return false;
    GRD_info info{};
    DATE_init(&info.date);
    int num = prod;
    const bool ok = GRD_getinfo(fd, &info) == 0 && GRD_read(fd, g, 0, &num) == 0 && g->grid;
    GRD_close(fd);
    return ok;
}

// A small grid of the given values (rows from the north), spacing 1 and
// no map factor unless set afterwards.
inline void small_grid(GRD_report *g, int proj, int nx, int ny, const std::vector<float> &values)
{
    DOM_init(&g->domain);
    GRD_init(g);
    g->source = 7;
    g->domain.proj = proj;
    g->domain.nx = nx;
    g->domain.ny = ny;
    g->domain.clat = 40;
    g->domain.clon = -100;
    g->domain.dx = g->domain.dy = 1;
    g->domain.param[2] = MISSING;
    g->ltype = 100;
    g->level = 500;
    g->time = 24;
    ASSERT_EQ(GRD_alloc(g), 1);
    ASSERT_EQ(values.size(), static_cast<size_t>(nx * ny));
    for (int i = 0; i < nx * ny; i++) g->grid[i] = values[static_cast<size_t>(i)];
}

inline std::vector<float> values_of(const GRD_report &g)
{
    if (!g.grid) return {};
    return std::vector<float>(g.grid, g.grid + static_cast<size_t>(g.domain.nx) * g.domain.ny);
}

// The fields math_check.py prints for its arguments, by name.
inline std::map<std::string, std::vector<float>> reference(const std::string &args)
{
    std::map<std::string, std::vector<float>> out;
    const std::string script = zemtest::shell_word(zemtest::source_path("tests/grid/math_check.py"));
    const std::string text = zemtest::run("/usr/bin/python3 " + script + " " + args);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::vector<float> v;
        float x;
        while (words >> x) v.push_back(x);
        out[name] = v;
    }
    return out;
}

// The arguments of math_check.py's calculus for a level; with values, the
// file of the grids' values as this reader decoded them.
inline std::string calculus_args(const Level &l, const std::string &values = "")
{
    return "calculus " + gribtest::examples + l.file + " " + std::to_string(l.u) + " " + std::to_string(l.v) +
           " " + std::to_string(l.z) + " " + std::to_string(l.t) + (values.empty() ? "" : " " + values);
}

// Writes the values of grids one after another as float32 into path.
inline bool write_values(const std::string &path, std::initializer_list<const GRD_report *> grids)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const GRD_report *g : grids) {
        const size_t n = static_cast<size_t>(g->domain.nx) * static_cast<size_t>(g->domain.ny);
        ok = ok && std::fwrite(g->grid, sizeof(float), n, f) == n;
    }
    return std::fclose(f) == 0 && ok;
}

// The name of a test case of a fixture file: its name with every
// character but letters and digits made '_'.
inline std::string case_name(std::string file)
{
    for (char &c : file)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return file;
}

// A computed field equals the reference within rel times the reference's
// largest magnitude, with -9999 at the same points.
inline void expect_field(const std::string &what, const std::vector<float> &got, const std::vector<float> &want,
                         double rel = 1e-5)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    double big = 0;
    for (float w : want)
        if (w != MISSING) big = std::max(big, std::fabs(static_cast<double>(w)));
    const double tol = rel * big;
    int bad = 0;
    for (size_t i = 0; i < got.size(); i++) {
        const bool gm = got[i] == MISSING, wm = want[i] == MISSING;
        const bool ok = gm == wm && (gm || std::fabs(static_cast<double>(got[i]) - want[i]) <= tol);
        EXPECT_TRUE(std::isfinite(got[i])) << what << " point " << i;
        if (!ok && bad++ < 5)
            ADD_FAILURE() << what << " point " << i << ": " << got[i] << " against " << want[i] << " (tolerance "
                          << tol << ")";
    }
    EXPECT_EQ(bad, 0) << what;
}

} // namespace mathtest

#endif
