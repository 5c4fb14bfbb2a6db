// The objective analysis on values staged by hand: the radius and the
// least station count, the settings of object_param and plot_param, the
// second pass and its residuals, and the staging's growth and refusals.
#include "testutil.h"
#include "geo/domain_fixture.h"
#include "zemraw.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float M = MISSING;

// An 11 x 11 latitude-longitude grid of one-degree spacing, current, in
// slot 0 of a local grid table; stations are staged at grid indices.
struct Analysis {
    GRD_report grids[RAW_OA_FIELDS] = {};
    Analysis(int nfields = 1)
    {
        for (GRD_report &g : grids) GRD_init(&g);
        Domain d = make_domain(PROJ_latlon, 40, -100, 11, 11, 1, 1);
        MAP_domain(&d);
        grids[0].domain = d;
        GRD_alloc(&grids[0]);
        RAW_init_oa_data();
        for (int k = 0; k < nfields; k++) RAW_add_oa_field(k);
    }
    ~Analysis()
    {
        RAW_free_oa_data();
        for (GRD_report &g : grids) GRD_free(&g);
    }
    void station(int s, float gx, float gy, float v, int field = 0)
    {
        float x, y;
        MAP_grid_tran(gx, gy, &x, &y);
        RAW_add_oa_loc(s, x, y);
        RAW_add_oa_data(field, s, v);
    }
    float at(int i, int j, int k = 0) const { return grids[k].grid[j * 11 + i]; }
};

int valued(const GRD_report &g)
{
    int n = 0;
    for (int p = 0; p < g.domain.nx * g.domain.ny; p++) n += g.grid[p] != M;
    return n;
}

}  // namespace

TEST(Analysis, OneStationFillsItsRadiusOnly)
{
    Analysis a;
    OBJ_set_rad_inf(3);
    a.station(0, 5, 5, 10);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    struct { int i, j; float want; } cases[] = {
        {5, 5, 10}, {5, 8, 10}, {7, 7, 10}, {2, 5, 10},   // within 3 grid lengths (d^2 up to 9)
        {5, 9, M}, {8, 7, M}, {0, 0, M}, {10, 10, M},     // beyond
    };
    for (const auto &c : cases) EXPECT_FLOAT_EQ(a.at(c.i, c.j), c.want) << c.i << "," << c.j;
    EXPECT_EQ(a.grids[0].type, 2);
    EXPECT_EQ(a.grids[0].source, 1);
    EXPECT_EQ(a.grids[0].model, 1);
}

TEST(Analysis, DefaultRadiusReachesTheWholeGrid)
{
    Analysis a;
    a.station(0, 0, 0, 10);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    EXPECT_EQ(valued(a.grids[0]), 121);
    EXPECT_FLOAT_EQ(a.at(10, 10), 10);
}

TEST(Analysis, WeightsFollowTheGaussianOfTheDistance)
{
    Analysis a;
    OBJ_set_rad_inf(10);
    OBJ_set_filter(2);
    a.station(0, 2, 5, 10);
    a.station(1, 6, 5, 20);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    // at column 3: d^2 1 and 9 degrees^2
    const double w0 = std::exp(-1.0 / 2), w1 = std::exp(-9.0 / 2);
    EXPECT_NEAR(a.at(3, 5), (10 * w0 + 20 * w1) / (w0 + w1), 1e-4);
    EXPECT_NEAR(a.at(4, 5), 15, 1e-4);   // half way
}

TEST(Analysis, LeastStationCount)
{
    Analysis a;
    OBJ_set_rad_inf(2);
    OBJ_set_min_sta(3);
    a.station(0, 3, 5, 1);
    a.station(1, 5, 5, 2);
    a.station(2, 7, 5, 3);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    EXPECT_NE(a.at(5, 5), M);   // all three within 2
    EXPECT_EQ(a.at(4, 5), M);   // the third is 3 away
    EXPECT_EQ(a.at(5, 7), M);
}

// The object_param items as the analysis reports them (class out4).
TEST(Analysis, ObjectParamItemsAndTheirFallbacks)
{
    struct { const char *param, *passes, *filter, *radius, *minsta, *converg; } cases[] = {
        {"2,5,2,0.5,3", "   2", "   2.0000", "   5.00", "   3", "   0.5000"},
        {"1,3,0", "   1", "   1.0000", "   3.00", "   1", nullptr},
        {"1,3,5", "   1", "   1.0000", "   3.00", "   1", nullptr},
        {"1,3,2,1", "   2", "   1.0000", "   3.00", "   1", "   0.2000"},
        {"1,3,2,0.005", "   2", "   1.0000", "   3.00", "   1", "   0.2000"},
        {"0,-1", "   1", "   1.0000", "1000.00", "   1", nullptr},
        {",,,,0", "   1", "   1.0000", "1000.00", "   1", nullptr},
        {"nan,inf,nan,nan,nan", "   1", "   1.0000", "1000.00", "   1", nullptr},
        {"abc,x", "   1", "   1.0000", "1000.00", "   1", nullptr},
        {"1,3,1,0.2,2.7", "   1", "   1.0000", "   3.00", "   2", nullptr},
    };
    MESS_set(1, M_out4);
    for (const auto &c : cases) {
        Analysis a;
        a.station(0, 5, 5, 10);
        RES_put("object_param", c.param);
        testing::internal::CaptureStdout();
        RAW_run_oa(a.grids);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Number of passes             = ") + c.passes + "\n"), std::string::npos)
            << c.param << "\n" << out;
        EXPECT_NE(out.find(std::string("Filter parameter             = ") + c.filter + " cm**2\n"), std::string::npos)
            << c.param;
        EXPECT_NE(out.find(std::string("Radius of influence          = ") + c.radius + " grids\n"), std::string::npos)
            << c.param;
        EXPECT_NE(out.find(std::string("Minimum stations at gridpt   = ") + c.minsta + " stats\n"), std::string::npos)
            << c.param;
        if (c.converg)
            EXPECT_NE(out.find(std::string("Convergence parameter        = ") + c.converg + "\n"), std::string::npos)
                << c.param;
        else
            EXPECT_EQ(out.find("Convergence parameter"), std::string::npos) << c.param;
    }
}

// plot_param: "miss" (a bare word is 0, as "miss="), its number after the
// fifth character, and "gridx" scaling the radius.
TEST(Analysis, MissingValueReplacementAndGridFactor)
{
    struct { const char *param; float near_missing; } cases[] = {
        {"miss=5", 7.5f}, {"MISS:5", 7.5f}, {"miss", 5}, {"miss=", 5}, {"miss=nan", 10}, {"", 10},
    };
    for (const auto &c : cases) {
        Analysis a;
        OBJ_set_rad_inf(10);
        a.station(0, 4, 5, 10);
        a.station(1, 6, 5, M);
        RES_put("plot_param", c.param);
        ASSERT_EQ(RAW_run_oa(a.grids), 0);
        EXPECT_NEAR(a.at(5, 5), c.near_missing, 1e-4) << c.param;
    }
    Analysis a;
    OBJ_set_rad_inf(2);
    RES_put("plot_param", "gridx2");
    a.station(0, 5, 5, 10);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    EXPECT_NE(a.at(5, 9), M);   // radius 4
    EXPECT_EQ(a.at(5, 10), M);
}

TEST(Analysis, FormatMissItems)
{
    Analysis a;
    OBJ_set_rad_inf(10);
    OBJ_decode_format("co=red:miss=4:%5.1f");
    a.station(0, 4, 5, 10);
    a.station(1, 6, 5, M);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    EXPECT_NEAR(a.at(5, 5), 7, 1e-4);
}

// The second pass adds the weighted residuals with a narrower filter; a
// point whose stations all lost their residual becomes missing, as does
// the residual of a station on the last column.
TEST(Analysis, SecondPassAndResiduals)
{
    Analysis a;
    RES_put("object_param", "1,2,2,0.5");
    a.station(0, 3, 3, 10);
    a.station(1, 3.5f, 3.5f, 20);
    a.station(2, 10, 10, 30);   // on the last column and row: no residual
    MESS_set(1, M_out3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Pass: 1...\n"), std::string::npos);
    EXPECT_NE(out.find("Pass: 2...\n"), std::string::npos);
    EXPECT_NE(out.find("RMS Error for field 1: "), std::string::npos);
    EXPECT_EQ(a.at(10, 10), M);        // valued after pass 1, no residual in pass 2
    EXPECT_EQ(a.at(9, 10), M);
    EXPECT_NE(a.at(3, 3), M);
    // the first pass smooths the two close stations; the second draws the
    // grid back towards each
    EXPECT_LT(a.at(3, 3), 14.0f);
    EXPECT_GT(a.at(3, 3), 10.0f);
}

// One pass is complete whether or not the residuals are reported.
TEST(Analysis, OnePassReturnsZeroWithOrWithoutResidualReport)
{
    for (bool out3 : {false, true}) {
        Analysis a;
        MESS_set(out3 ? 1 : 9, M_out3);
        a.station(0, 5, 5, 10);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RAW_run_oa(a.grids), 0) << out3;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("RMS Error for field 1: 0.000000\n") != std::string::npos, out3) << out;
        EXPECT_EQ(valued(a.grids[0]), 121);
    }
}

TEST(Analysis, NothingStaged)
{
    GRD_report g[RAW_OA_FIELDS] = {};
    for (GRD_report &r : g) GRD_init(&r);
    RAW_init_oa_data();
    EXPECT_EQ(RAW_run_oa(g), -1);
    EXPECT_EQ(g[0].grid, nullptr);
    float *z[RAW_OA_FIELDS] = {};
    EXPECT_EQ(OBJ_analyze(nullptr, nullptr, z, 0, RAW_OA_FIELDS, g), -1);
    RAW_free_oa_data();
}

// Every staged field fills its own slot at slot 0's size, whatever array
// the slot held before.
TEST(Analysis, EachFieldSlotTakesSlotZerosSize)
{
    Analysis a(3);
    a.grids[1].domain = make_domain(PROJ_latlon, 40, -100, 2, 2, 1, 1);
    GRD_alloc(&a.grids[1]);
    for (int s = 0; s < 3; s++) {
        a.station(s, 2.0f + 3 * s, 5, 10.0f * (s + 1), 0);
        RAW_add_oa_data(1, s, 100.0f * (s + 1));
        RAW_add_oa_data(2, s, -1.0f * (s + 1));
    }
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(a.grids[k].domain.nx, 11);
        EXPECT_EQ(a.grids[k].domain.ny, 11);
        EXPECT_EQ(a.grids[k].type, 2);
    }
    for (int p = 0; p < 121; p++) {
        ASSERT_NE(a.grids[0].grid[p], M);
        EXPECT_NEAR(a.grids[1].grid[p], 10 * a.grids[0].grid[p], 1e-2);
        EXPECT_NEAR(a.grids[2].grid[p], -a.grids[0].grid[p] / 10, 1e-4);
    }
}

TEST(Staging, GrowsByFourHundredAndRefusesOutsideIndexes)
{
    Analysis a;
    testing::internal::CaptureStdout();
    for (int s = 0; s < 800; s++) a.station(s, static_cast<float>(s % 11), static_cast<float>(s / 80), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    a.station(800, 5, 5, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Increasing arrays to 1200\n");
    EXPECT_EQ(RAW_chk_oa_data(0), 1);
    EXPECT_EQ(RAW_chk_oa_data(1), 0);
    EXPECT_EQ(RAW_chk_oa_data(20), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(RAW_add_oa_loc(1202, 1, 1), -1);     // past the next free station
    EXPECT_EQ(RAW_add_oa_loc(-1, 1, 1), -1);
    EXPECT_EQ(RAW_add_oa_data(0, 1200, 1), -1);    // no position there
    EXPECT_EQ(RAW_add_oa_data(20, 0, 1), -1);
    EXPECT_EQ(RAW_add_oa_field(20), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("RAW_add_oa_loc: Station 1202 outside the staging"), std::string::npos) << err;
    EXPECT_NE(err.find("RAW_add_oa_data: Field 0, station 1200 outside the staging"), std::string::npos);
    EXPECT_EQ(RAW_add_oa_data(1, 3, 5), 0);        // a field not staged takes nothing
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    EXPECT_FLOAT_EQ(a.at(5, 5), 1);
}

// A value that is no number counts as missing instead of spreading
// through its radius.
TEST(Staging, NonFiniteValuesAreMissing)
{
    Analysis a;
    OBJ_set_rad_inf(3);
    a.station(0, 4, 5, 10);
    a.station(1, 6, 5, std::nanf(""));
    a.station(2, 8, 5, INFINITY);
    EXPECT_EQ(RAW_add_oa_loc(3, NAN, 1), -1);
    ASSERT_EQ(RAW_run_oa(a.grids), 0);
    for (int p = 0; p < 121; p++) EXPECT_TRUE(std::isfinite(a.grids[0].grid[p]));
    EXPECT_FLOAT_EQ(a.at(6, 5), 10);
    EXPECT_EQ(a.at(10, 5), M);
}
