// Grid descriptions, statistics and value readout: extremes, the largest
// wind, the statistics words against ecCodes' and cdo's figures, printed
// descriptions, the plot positions of grid points against grib_get_data,
// and the readout and editing of values at a plot position.
#include <gtest/gtest.h>
#include "core/child_run.h"
#include "grid/grid_files.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

using namespace gridtest;

// Checks the grid functions on hand-built grids whose answers can be worked out on paper, and on
// example GRIB files whose figures come from other tools. small_grid fills the record inside a
// Rec, and the tests hand that record to the GRD_ functions. The readout and editing functions
// take plot positions in the current map domain, which is shared state, so MAP_domain has to be
// called before them. Printed text is collected by captured, while editing, which also needs typed
// answers, runs in a child process.
constexpr float M = static_cast<float>(MISSING);

// A lat-lon grid of nx by ny values with 1 degree spacing around 40 N 100 W.
void small_grid(GRD_report *g, int nx, int ny, std::initializer_list<float> values)
{
    // The order matters: GRD_init clears the array pointer, and GRD_alloc takes the size from the
    // domain, so the domain must be set in between.
    GRD_init(g);
    // The position is the grid's centre, so 2 by 2 points lie at 100.5 and 99.5 W, 40.5 and 39.5
    // N.
    g->domain = domain_of(("ll,40,-100," + std::to_string(nx) + "," + std::to_string(ny) + ",1,1").c_str());
    g->source = 7;
    ASSERT_EQ(GRD_alloc(g), 1);
    int k = 0;
    // Values go row by row from the north-west point. Nothing checks the count, so a caller must
    // not pass more than nx * ny.
    for (float v : values) g->grid[k++] = v;
}

} // namespace

TEST(GridStats, ExtremesSkipMissingValues)
{
    const struct {
        const char *what;
        // An initializer_list only refers to its numbers. They live as long as rows because rows
        // itself is brace-initialised; a list stored some other way could dangle.
        std::initializer_list<float> values;
        float max, min;
    } rows[] = {
        {"missing first values seed from the first present", {M, M, 3, -1}, 3, -1},
        {"a constant grid", {2, 2, 2, 2}, 2, 2},
        {"only missing values", {M, M, M, M}, M, M},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        Rec g;
        small_grid(&g.r, 2, 2, r.values);
        float mx = 0, mn = 0;
        EXPECT_EQ(GRD_maxmin(&g.r, &mx, &mn), 0);
        EXPECT_FLOAT_EQ(mx, r.max);
        EXPECT_FLOAT_EQ(mn, r.min);
    }
    Rec empty;
    // Starting from 0 shows that the call stores the missing value even when it returns -1.
    float mx = 0, mn = 0;
    EXPECT_EQ(GRD_maxmin(&empty.r, &mx, &mn), -1);
    EXPECT_EQ(mx, M);
    EXPECT_EQ(mn, M);
}

TEST(GridStats, StatisticsWords)
{
    Rec g, empty;
    // The missing value must stay out of both sum and count: (1 + 2 + 6) / 3 = 3, where dividing
    // by 4 would give 2.25.
    small_grid(&g.r, 2, 2, {1, M, 2, 6});
    // Words match in either case. A word with one answer leaves the second value missing, and an
    // unknown or empty word returns 0 with both missing.
    const struct {
        const char *oper;
        int result;
        float v0, v1;
    } rows[] = {
        {"AVGNUM", 1, 3, 3}, {"avg", 1, 3, M},    {"max", 1, 6, M},
        {"Min", 1, 1, M},    {"maxmin", 1, 6, 1}, {"median", 0, M, M},
        {"", 0, M, M},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.oper);
        float v[2] = {0, 0};
        EXPECT_EQ(GRD_stats(r.oper, &g.r, v), r.result);
        EXPECT_FLOAT_EQ(v[0], r.v0);
        EXPECT_FLOAT_EQ(v[1], r.v1);
    }
    // without values the extremes still answer, the mean does not
    float v[2];
    EXPECT_EQ(GRD_stats("max", &empty.r, v), 1);
    EXPECT_EQ(v[0], M);
    EXPECT_EQ(GRD_stats("avgnum", &empty.r, v), 0);
    EXPECT_EQ(v[0], M);
    Rec none;
    small_grid(&none.r, 1, 2, {M, M});
    // Unlike a record without an array, one holding just missing values succeeds, with a missing
    // mean and a count of 0.
    EXPECT_EQ(GRD_stats("avgnum", &none.r, v), 1);
    EXPECT_EQ(v[0], M);
    EXPECT_EQ(v[1], 0);
}

TEST(GridStats, RealGridsAgreeWithEccodesAndCdo)
{
    // grib_ls -p min,max,average and cdo infon
    const struct {
        const char *name;
        float max, min, mean, count;
    } rows[] = {
        {"eta.grb+h24:500:st", 269, 235, 255.406f, 6045},
        {"gfs.t12z.pgrbf120.2p5deg.grib2#100", 273.6f, 223.7f, 252.523f, 10512},
        // a single-precision sum gives 298.49 here
        {"ds.maxt.bin#0", 319.8f, 275.9f, 298.27f, 368258},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Rec g;
        ASSERT_EQ(read_example(r.name, &g.r), 1);
        float v[2];
        ASSERT_EQ(GRD_stats("maxmin", &g.r, v), 1);
        EXPECT_NEAR(v[0], r.max, 0.001f);
        EXPECT_NEAR(v[1], r.min, 0.001f);
        ASSERT_EQ(GRD_stats("avgnum", &g.r, v), 1);
        EXPECT_NEAR(v[0], r.mean, 0.001f);
        // An exact comparison works because floats hold whole numbers up to 2^24 exactly, well
        // above 368258.
        EXPECT_EQ(v[1], r.count);
    }
}

TEST(GridStats, LargestWindCountsEveryPointWithWind)
{
    Rec u, v;
    // a meridional jet: u is 0 everywhere
    small_grid(&u.r, 2, 2, {0, 0, 0, M});
    // The speeds are 30, 0 and 12. The last point has v = 50 but no u, so it must not win.
    small_grid(&v.r, 2, 2, {-30, 0, 12, 50});
    float mx = 0;
    ASSERT_EQ(GRD_UVmax(&u.r, &v.r, &mx), 0);
    EXPECT_FLOAT_EQ(mx, 30);
    // calm everywhere: no speed
    GRD_scale(&v.r, 0);
    // A largest speed of zero is reported as missing, not as 0.
    ASSERT_EQ(GRD_UVmax(&u.r, &v.r, &mx), 0);
    EXPECT_EQ(mx, M);
    // v of another size, and missing grids
    Rec small;
    small_grid(&small.r, 1, 2, {1, 1});
    std::string msg = captured([&] { EXPECT_EQ(GRD_UVmax(&u.r, &small.r, &mx), -1); });
    EXPECT_NE(msg.find("GRD_UVmax: "), std::string::npos);
    EXPECT_EQ(mx, M);
    EXPECT_EQ(GRD_UVmax(&u.r, nullptr, &mx), -1);

    // eta's 250 hPa wind: cdo's largest sqrt(u*u+v*v), then v alone
    Rec eu, ev;
    ASSERT_EQ(read_example("eta.grb+h24:250:uw", &eu.r), 1);
    ASSERT_EQ(read_example("eta.grb+h24:250:vw", &ev.r), 1);
    ASSERT_EQ(GRD_UVmax(&eu.r, &ev.r, &mx), 0);
    EXPECT_NEAR(mx, 78.16f, 0.01f);
    // With u zeroed the speed is the absolute value of v, so the maximum falls from 78.16 to 59.
    GRD_scale(&eu.r, 0);
    ASSERT_EQ(GRD_UVmax(&eu.r, &ev.r, &mx), 0);
    EXPECT_NEAR(mx, 59, 0.01f);
}

TEST(GridPrint, DescriptionLinesByKind)
{
    Rec g;
    ASSERT_EQ(read_example("eta.grb#105", &g.r), 1);
    // The lambda holds g by reference, so later changes to the record show up in the next line
    // printed.
    const auto line = [&](int type) {
        return captured([&] { GRD_print_info(M_print, &g.r, type); });
    };
    EXPECT_EQ(line(1), "Model: 84 Ltype: 100 Level: 500 Var: 11 [K] Hour: 24 Grid: 301220981\n");
    EXPECT_EQ(line(2), "Proj: 4 Lat: 40.61 Lon: -100.55 NX: 93 NY: 65 DX: 0.81 DY: 0.81\n");
    EXPECT_EQ(line(3), "500 mb Temperature (K)\n");
    EXPECT_EQ(line(7), "");
    g.r.domain.proj = MISSING;
    EXPECT_EQ(line(2), "");
    // an empty label is rebuilt and kept
    g.r.info[0] = '\0';
    std::string l = line(-1);
    EXPECT_TRUE(l.ends_with(" - 500 mb Temperature (K)\n")) << l;
    EXPECT_STREQ(g.r.info, "500 mb Temperature (K)");
    EXPECT_EQ(GRD_print(0, &g.r), -1);   // a level that prints nothing
    // Puts back the projection cleared above; without it the "Proj:" line would stay empty.
    g.r.domain.proj = PROJ_lamb;
    l = captured([&] { EXPECT_EQ(GRD_print(M_print, &g.r), 0); });
    EXPECT_NE(l.find("Grid: 301220981\nProj: 4 "), std::string::npos) << l;
    EXPECT_NE(l.find("Domain: "), std::string::npos) << l;
}

TEST(GridPosition, GridPointsInAnotherDomainAgreeWithGribGetData)
{
    Rec g;
    small_grid(&g.r, 2, 2, {1, 2, 3, 4});
    float *x = nullptr, *y = nullptr;
    Domain own = g.r.domain;
    ASSERT_EQ(GRD_proj_XY(&g.r, &own, &x, &y), 0);
    // the two top-row points first: (-100.5, 40.5) and (-99.5, 40.5)
    const float wx[4] = {-0.5f, 0.5f, -0.5f, 0.5f}, wy[4] = {40.5f, 40.5f, 39.5f, 39.5f};
    // Here x is degrees east of the centre longitude and y is the latitude: -100.5 - (-100) =
    // -0.5.
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(x[k], wx[k], 1e-4f) << k;
        EXPECT_NEAR(y[k], wy[k], 1e-4f) << k;
    }

    Rec eta;
    ASSERT_EQ(read_example("eta.grb+h24:500:st", &eta.r), 1);
    Domain world = domain_of("ll,0,0,361,181,1,1");
    // Differs from both domains used for plotting, so a call that left its own domain current
    // would be noticed.
    Domain before = domain_of("ll,10,10,3,3,1,1");
    MAP_domain(&before);
    ASSERT_EQ(GRD_proj_XY(&eta.r, &world, &x, &y), 0);
    EXPECT_TRUE(DOM_comp(MAP_get_domain(nullptr), &before));   // the current domain is kept
    std::istringstream in(zemtest::run("grib_get_data -w shortName=t,typeOfLevel=isobaricInhPa,level=500 " + examples +
                                       "eta.grb"));
    std::string head;
    std::getline(in, head);
    int n = 0, off = 0;
    float lat, lon, value;
    while (in >> lat >> lon >> value) {
        // grib_get_data lists rows from the south, ours are from the north
        const int i = n % 93, j = 64 - n / 93;
        // The first line read, n = 0, maps to column 0 of row 64, and the last, n = 6044, to
        // column 92 of row 0.
        const float gx = x[j * 93 + i], gy = y[j * 93 + i];
        // Longitudes may differ by a full turn: -100.55 against 259.45 gives -360, which remainder
        // turns into 0.
        const float dlon = std::remainder(gx - lon, 360.0f);
        if (std::fabs(gy - lat) > 0.002f || std::fabs(dlon) > 0.002f) off++;
        n++;
    }
    // Without this count, empty or cut-off tool output would pass with no mismatches.
    EXPECT_EQ(n, 6045);
    EXPECT_EQ(off, 0);
    std::free(x);
    std::free(y);
}

TEST(GridReadout, ValuesAtAPlotPosition)
{
    Rec gfs;
    ASSERT_EQ(read_example("gfs.t12z.pgrbf120.2p5deg.grib2#100", &gfs.r), 1);
    Domain cur = domain_of("ll,37.7,-95.3,71,36,1,1");
    // The position used next is -100 + 95.3 = -4.7. On the 2.5 degree grid, 260 E is column 260 /
    // 2.5 = 104 and 40 N is row (90 - 40) / 2.5 = 20.
    MAP_domain(&cur);
    // 40 N 100 W in the current domain's plot coordinates
    EXPECT_EQ(captured([&] { GRD_print_value(-4.7f, 40, &gfs.r); }), "Grid: 104.00, 20.00 = 258.50\n");
    EXPECT_TRUE(DOM_comp(MAP_get_domain(nullptr), &cur));

    // two components: the first missing prints " = "
    Rec u, v;
    small_grid(&u.r, 2, 2, {M, 1, 1, 1});
    small_grid(&v.r, 2, 2, {2, 2, 2, 2});
    // Making the grid's own domain current puts its first point at plot position (-0.5, 40.5).
    MAP_domain(&u.r.domain);
    EXPECT_EQ(captured([&] { GRD_print_value2(-0.5f, 40.5f, &u.r, &v.r); }), "Grid:   0.00,  0.00 = ,  2.00\n");
    EXPECT_EQ(captured([&] { GRD_print_value2(0.5f, 39.5f, &v.r, &u.r); }), "Grid:   1.00,  1.00 =   2.00,  1.00\n");
    EXPECT_EQ(captured([&] { GRD_print_value(30, 40, &v.r); }), "Grid:  30.50,  0.50\n");   // off the grid
}

TEST(GridReadout, EditingTheNearestValue)
{
    const struct {
        const char *what;
        // The column is x + 0.5: -0.9 gives -0.4, which still edits column 0, while -2.1 gives
        // -1.6 and is refused.
        float x;
        const char *input;
        const char *out;
        float first;
        int result;
    } rows[] = {
        {"0.4 grid lengths west: column 0", -0.9f, "5\n", "Grid:   0,  0 Val =   1.00 New value: ", 5, 0},
        {"an empty answer keeps the value", -0.5f, "\n", "Grid:   0,  0 Val =   1.00 New value: ", 1, 0},
        {"an answer that is no number asks again", -0.5f, "x\n7.5\n", "New value: New value: ", 7.5f, 0},
        {"1.6 grid lengths west: off the grid", -2.1f, "5\n", "Grid:  -1,  0 Off grid\n", 1, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // Changes made in the child's memory do not reach this process, so the return code and
        // first value come back as text.
        zemtest::ChildResult c = zemtest::run_in_child(r.input, [&] {
            Rec g;
            small_grid(&g.r, 2, 2, {1, 2, 3, 4});
            MAP_domain(&g.r.domain);
            const int result = GRD_edit_value("e-Alt", r.x, 40.5f, &g.r);
            return std::to_string(result) + " " + std::to_string(g.r.grid[0]);
        });
        EXPECT_NE(c.out.find(r.out), std::string::npos) << c.out;
        float first = 0;
        // 9 is not an expected result, so text that fails to parse cannot pass for success.
        int result = 9;
        std::sscanf(c.result.c_str(), "%d %f", &result, &first);
        EXPECT_EQ(result, r.result);
        EXPECT_FLOAT_EQ(first, r.first);
    }
    Rec empty;
    captured([&] { EXPECT_EQ(GRD_edit_value("e-Alt", 0, 0, &empty.r), -1); });
}
