// Grid transforms: bilinear remapping against cdo's remapbil on real
// grids, the domains a remap refuses, cutoffs, scaling and offsets, and
// unit conversion with the description rewritten.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <cmath>
#include <string>

namespace {

using namespace gridtest;

constexpr float M = static_cast<float>(MISSING);

// A grid of nx by ny values on a latitude-longitude domain.
void small_grid(GRD_report *g, int nx, int ny, std::initializer_list<float> values)
{
    GRD_init(g);
    DOM_init(&g->domain);
    g->domain = domain_of(("ll,40,-100," + std::to_string(nx) + "," + std::to_string(ny) + ",1,1").c_str());
    g->source = 7;
    ASSERT_EQ(GRD_alloc(g), 1);
    int k = 0;
    for (float v : values) g->grid[k++] = v;
}

// Compares a remapped grid with cdo's table of the same domain: both in
// their own row order (ours from the north, cdo's from the south).
void expect_cdo(const GRD_report &g, const std::string &table, float tol, int want_points)
{
    const std::vector<TabPoint> pts = read_tab(zemtest::fixture("grid/" + table));
    const int nx = g.domain.nx, ny = g.domain.ny;
    ASSERT_EQ(static_cast<int>(pts.size()), nx * ny);
    int within = 0, worst = -1;
    float worst_diff = 0;
    for (int r = 0; r < ny; r++)
        for (int i = 0; i < nx; i++) {
            const float ours = g.grid[(ny - 1 - r) * nx + i], theirs = pts[r * nx + i].value;
            const float d = std::fabs(ours - theirs);
            if (ours != M && d <= tol) within++;
            else if (ours == M || d > worst_diff) {
                worst_diff = ours == M ? INFINITY : d;
                worst = r * nx + i;
            }
        }
    EXPECT_EQ(within, want_points) << "worst at cdo point " << worst << " off by " << worst_diff;
}

} // namespace

TEST(GridRemap, EtaTemperatureAndHeightOntoLatLonAgreeWithCdo)
{
    const struct {
        const char *selection, *table;
        float tol;
    } rows[] = {
        {"eta.grb+h24:500:st", "eta_t500_ll.txt", 0.01f},
        {"eta.grb+h24:500:hh", "eta_gh500_ll.txt", 0.1f},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.selection);
        Rec in, out;
        ASSERT_EQ(read_example(r.selection, &in.r), 1);
        Domain d = domain_of("ll,40.425,-100.3,41,26,0.75,0.75");
        ASSERT_EQ(GRD_remap(&out.r, &d, &in.r), 0);
        EXPECT_TRUE(DOM_comp(&out.r.domain, &d));
        EXPECT_EQ(out.r.var, in.r.var);
        EXPECT_NE(out.r.grid, in.r.grid);
        expect_cdo(out.r, r.table, r.tol, 1066);
        // the input's domain is the current one afterwards
        EXPECT_TRUE(DOM_comp(MAP_get_domain(nullptr), &in.r.domain));
    }
}

TEST(GridRemap, GfsTemperatureOntoLatLonAndOntoEtaAgreeWithCdo)
{
    Rec gfs, eta, ll, lc;
    ASSERT_EQ(read_example("gfs.t12z.pgrbf120.2p5deg.grib2#100", &gfs.r), 1);
    ASSERT_EQ(gfs.r.var, 11);
    ASSERT_EQ(gfs.r.level, 500);
    Domain d = domain_of("ll,37.7,-95.3,71,36,1,1");
    ASSERT_EQ(GRD_remap(&ll.r, &d, &gfs.r), 0);
    expect_cdo(ll.r, "gfs_t500_ll.txt", 0.001f, 2556);
    EXPECT_NEAR(ll.r.grid[0], 248.381f, 0.001f);   // 55.2 N 130.3 W, the north-west corner

    ASSERT_EQ(read_example("eta.grb+h24:500:st", &eta.r), 1);
    ASSERT_EQ(GRD_remap(&lc.r, &eta.r.domain, &gfs.r), 0);
    expect_cdo(lc.r, "gfs_t500_eta.txt", 0.002f, 6045);
}

// gfs.grb's global grid ends at 357.5E: the points between its last column
// and its first (two of every five rows' columns here) are read across the
// seam, as cdo does, and so is every other point of a domain around 0E.
TEST(GridRemap, GlobalGridIsReadAcrossItsSeam)
{
    Rec gfs, out;
    ASSERT_EQ(read_example("gfs.grb+h72:500:st", &gfs.r), 1);
    ASSERT_EQ(gfs.r.domain.nx, 144);
    Domain d = domain_of("ll,58,0,21,5,0.5,1");
    ASSERT_FLOAT_EQ(d.dx, 0.5f);
    ASSERT_EQ(GRD_remap(&out.r, &d, &gfs.r), 0);
    expect_cdo(out.r, "gfs_t500_seam.txt", 0.01f, 105);
    // the strip itself: 357.5E < lon < 360E, 4 columns of 5 rows
    const std::vector<TabPoint> pts = read_tab(zemtest::fixture("grid/gfs_t500_seam.txt"));
    int strip = 0;
    for (int r = 0; r < 5; r++)
        for (int i = 0; i < 21; i++) {
            const float lon = pts[r * 21 + i].lon;
            if (lon <= -2.5f || lon >= 0) continue;
            strip++;
            EXPECT_NEAR(out.r.grid[(4 - r) * 21 + i], pts[r * 21 + i].value, 0.01f) << lon << "E " << pts[r * 21 + i].lat << "N";
        }
    EXPECT_EQ(strip, 20);
}

TEST(GridRemap, OwnDomainKeepsTheValuesAndALargerOneIsMissingOutside)
{
    Rec in, same, wide;
    small_grid(&in.r, 3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(GRD_remap(&same.r, &in.r.domain, &in.r), 0);
    for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(same.r.grid[k], in.r.grid[k]) << k;
    Domain d = domain_of("ll,40,-100,5,4,1,1");   // one more point on every side
    ASSERT_EQ(GRD_remap(&wide.r, &d, &in.r), 0);
    const float want[20] = {M, M, M, M, M,   //
                            M, 1, 2, 3, M,   //
                            M, 4, 5, 6, M,   //
                            M, M, M, M, M};
    for (int k = 0; k < 20; k++) EXPECT_FLOAT_EQ(wide.r.grid[k], want[k]) << k;
}

TEST(GridRemap, DomainsWithoutPointsOrPositionsAreRefused)
{
    Rec in;
    small_grid(&in.r, 3, 2, {1, 2, 3, 4, 5, 6});
    const struct {
        const char *what;
        void (*edit)(Domain &);
    } rows[] = {
        {"nx 0", [](Domain &d) { d.nx = 0; }},
        {"ny missing", [](Domain &d) { d.ny = MISSING; }},
        {"dx 0", [](Domain &d) { d.dx = 0; }},
        {"dy negative", [](Domain &d) { d.dy = -1; }},
        {"dx missing", [](Domain &d) { d.dx = M; }},
        {"skew-T diagram (40)", [](Domain &d) { d.proj = PROJ_skewt; }},
        {"size form (51)", [](Domain &d) { d.proj = PROJ_size; }},
        {"no projection", [](Domain &d) { d.proj = MISSING; }},
        {"no centre", [](Domain &d) { d.clat = M; }},
        {"NaN spacing", [](Domain &d) { d.dx = NAN; }},
        {"more points than one array holds", [](Domain &d) { d.nx = d.ny = 60000; }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        Domain d = domain_of("ll,40,-100,5,4,1,1");
        r.edit(d);
        Rec out;
        int result = 0;
        std::string msg = captured([&] { result = GRD_remap(&out.r, &d, &in.r); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(out.r.grid, nullptr);
        // the remap says why, or the allocator does
        EXPECT_TRUE(msg.starts_with("GRD_remap: ") || msg.starts_with("GRD_alloc: ")) << msg;
    }
    // "size,640,480" decodes to a size form without spacings
    Domain size = domain_of("size,640,480");
    Rec out, empty;
    EXPECT_EQ(GRD_remap(&out.r, &size, &in.r), -1);
    EXPECT_EQ(out.r.grid, nullptr);
    Domain good = domain_of("ll,40,-100,5,4,1,1");
    EXPECT_EQ(GRD_remap(&out.r, &good, &empty.r), -1);   // an input without values
}

TEST(GridCutoff, ValuesBeyondTheCutoffAreReplacedAndUnknownWordsRefused)
{
    Rec in;
    small_grid(&in.r, 3, 2, {-2, 0, 3, M, -0.5f, 7});
    const struct {
        const char *cmd;
        float cutoff, nval;
        float want[6];
    } rows[] = {
        {"lower", 0, 0, {0, 0, 3, M, 0, 7}},
        {"LOWER", 3, -1, {-1, -1, 3, M, -1, 7}},   // equal to the cutoff is kept
        {"higher", 3, 9, {-2, 0, 3, M, -0.5f, 9}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.cmd);
        Rec out;
        ASSERT_EQ(GRD_cutoff(&out.r, r.cmd, r.cutoff, r.nval, &in.r), 0);
        ASSERT_NE(out.r.grid, in.r.grid);
        for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(out.r.grid[k], r.want[k]) << k;
        EXPECT_FLOAT_EQ(in.r.grid[0], -2);   // the input is not changed
    }
    for (const char *cmd : {"middle", "", static_cast<const char *>(nullptr)}) {
        Rec out;
        int result = 0;
        std::string msg = captured([&] { result = GRD_cutoff(&out.r, cmd, 0, 0, &in.r); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(out.r.grid, nullptr);
        EXPECT_NE(msg.find("GRD_cutoff: "), std::string::npos);
    }
}

TEST(GridScale, ScaleAndOffsetKeepMissingValues)
{
    Rec g, empty;
    small_grid(&g.r, 2, 2, {1, M, -3, 4});
    GRD_scale(&g.r, 2);
    GRD_offset(&g.r, 0.5f);
    const float want[4] = {2.5f, M, -5.5f, 8.5f};
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(g.r.grid[k], want[k]);
    EXPECT_EQ(GRD_scale(&empty.r, 2), 0);
    EXPECT_EQ(GRD_offset(&empty.r, 2), 0);
}

TEST(GridUnits, RealGridsConvertWithTheirStatistics)
{
    const struct {
        const char *selection, *from, *to;
        float max, min, mean;
    } rows[] = {
        {"eta.grb+h24:500:st", "K", "C", -4.15f, -38.15f, -17.744f},
        {"eta.grb#7", "Pa", "hPa", 1025.9f, 669.38f, 976.766f},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.selection);
        Rec g;
        ASSERT_EQ(read_example(r.selection, &g.r), 1);
        EXPECT_STREQ(g.r.units, r.from);
        ASSERT_EQ(GRD_units(&g.r, r.to), 0);
        EXPECT_STREQ(g.r.units, r.to);
        const std::string info = g.r.info;
        EXPECT_TRUE(info.ends_with(std::string("(") + r.to + ")")) << info;
        float v[2];
        GRD_stats("maxmin", &g.r, v);
        EXPECT_NEAR(v[0], r.max, 0.005f);
        EXPECT_NEAR(v[1], r.min, 0.005f);
        GRD_stats("avg", &g.r, v);
        EXPECT_NEAR(v[0], r.mean, 0.001f);
    }
}

TEST(GridUnits, EdgeCasesOfTheUnitsAndTheLabel)
{
    Rec g, empty;
    small_grid(&g.r, 2, 1, {273.15f, M});
    std::snprintf(g.r.units, sizeof g.r.units, "K");
    std::snprintf(g.r.info, sizeof g.r.info, "500 mb Temperature   (K)");
    use_tables(".");
    ASSERT_EQ(GRD_units(&g.r, "C"), 0);
    EXPECT_NEAR(g.r.grid[0], 0, 1e-4);
    EXPECT_EQ(g.r.grid[1], M);
    EXPECT_STREQ(g.r.info, "500 mb Temperature (C)");

    // no units asked: values and units stay, the label is normalised
    std::snprintf(g.r.info, sizeof g.r.info, "Temperature");
    ASSERT_EQ(GRD_units(&g.r, ""), 0);
    EXPECT_STREQ(g.r.units, "C");
    EXPECT_STREQ(g.r.info, "Temperature (C)");

    // units past units[15] are cut; a long label keeps 49 characters of its name
    std::snprintf(g.r.info, sizeof g.r.info, "%s", std::string(69, 'n').c_str());
    std::string msg = captured([&] { GRD_units(&g.r, std::string(40, 'u').c_str()); });
    EXPECT_EQ(std::string(g.r.units), std::string(14, 'u'));
    EXPECT_EQ(std::string(g.r.info), std::string(49, 'n') + " (" + std::string(14, 'u') + ")");
    EXPECT_NE(msg.find("GRD_units: Units cut"), std::string::npos) << msg;

    EXPECT_EQ(GRD_units(&empty.r, "C"), -1);
}
