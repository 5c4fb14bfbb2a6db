// Vectors, barbs and streamlines of real wind grids drawn to the text
// metafile: the 500 hPa winds of Debian's python-grib-doc examples (the
// 2.5 degree GFS on its latitude-longitude grid, the eta model on its
// Lambert grid with grid-relative winds) against grib_get_data's values;
// speed cut-offs, skips, head spacing, the grids left as read, and the
// refusals of grids that cannot be drawn; speed bands and the colour bar.
#include "testutil.h"
#include "meta_read.h"
#include "grid/grib_examples.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using metatest::Meta;
using metatest::read_meta;

namespace {

const std::string GFS = gribtest::examples + "gfs.t12z.pgrbf120.2p5deg.grib2";
const std::string ETA = gribtest::examples + "eta.grb";

// A grid record that releases its values.
struct Grid {
    GRD_report rep{};
    Grid() { DOM_init(&rep.domain); }
    ~Grid() { std::free(rep.grid); }
    Grid(const Grid &) = delete;
};

// Reads the u (33) and v (34) grids at 500 hPa of a GRIB file.
bool read_uv(const std::string &file, Grid *u, Grid *v)
{
    RES_put("file_path", ZEM_DATA_DIR);   /* the parameter tables */
    int type = GFILE_grib;
    int fd = GRD_open(file.c_str(), 0, &type);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) return false;
    bool got_u = false, got_v = false;
    for (int n = 0; n < 400 && !(got_u && got_v); n++) {
        GRD_report head{};
        DOM_init(&head.domain);
        int num = n;
        if (GRD_read(fd, &head, 1, &num) != 0) break;
        std::free(head.grid);
        if (head.ltype != 100 || head.level != 500 || (head.var != 33 && head.var != 34)) continue;
        Grid *g = head.var == 33 ? u : v;
        num = n;
        if (GRD_read(fd, &g->rep, 0, &num) != 0) break;
        (head.var == 33 ? got_u : got_v) = true;
    }
    GRD_close(fd);
    return got_u && got_v;
}

// The drawing of a grid pair on its own domain to a metafile, the vector
// settings made by `setup` first; the unit table beside it converts the
// barbs' speeds to knots.
template <typename F> std::vector<Meta> draw(Grid &u, Grid &v, F setup, std::string *err = nullptr)
{
    if (!std::filesystem::exists("units.lup")) std::filesystem::create_symlink(zemtest::data_path("units.lup"), "units.lup");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    metatest::open_meta_plot("vect.meta", DOM_aspect(&u.rep.domain));
    MAP_setup(&u.rep.domain);
    setup();
    VECT_draw(&u.rep, &v.rep);
    gsel_norm_tran(1);
    VECT_draw_vect();
    PLT_close();
    testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return read_meta("vect.meta");
}

std::vector<Meta> polylines(const std::vector<Meta> &m, int tran)
{
    std::vector<Meta> out;
    for (const Meta &r : m)
        if (r.key == "PL" && r.tran == tran) out.push_back(r);
    return out;
}

// The polyline that starts at a point.
const Meta *starting_at(const std::vector<Meta> &pl, float x, float y)
{
    for (const Meta &r : pl)
        if (std::fabs(r.pts[0].first - x) < 1e-4f && std::fabs(r.pts[0].second - y) < 1e-4f) return &r;
    return nullptr;
}

// Arrows by their shafts, the lines that start at grid points (a head
// wholly outside the window is not written).
int shafts(const std::vector<Meta> &pl)
{
    int n = 0;
    for (const Meta &r : pl) n += r.pts[0].first == std::round(r.pts[0].first) && r.pts[0].second == std::round(r.pts[0].second);
    return n;
}

float deg(float dx, float dy) { return std::atan2(dx, dy) * 57.29578f; }

// grib_get_data's values of a message, row 0 the northernmost.
std::vector<float> eccodes_values(const std::string &file, int count)
{
    std::istringstream in(zemtest::run("grib_get_data -w count=" + std::to_string(count) + " " + file));
    std::string line;
    std::getline(in, line);
    std::vector<float> out;
    float lat, lon, val;
    while (in >> lat >> lon >> val) out.push_back(val);
    return out;
}

float bilinear(const std::vector<float> &g, int nx, float gx, float gy)
{
    int i = static_cast<int>(gx), j = static_cast<int>(gy);
    float fx = gx - i, fy = gy - j;
    auto at = [&](int a, int b) { return g[static_cast<size_t>(b) * nx + a]; };
    int i1 = fx > 0 ? i + 1 : i, j1 = fy > 0 ? j + 1 : j;
    return (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i1, j)) + fy * ((1 - fx) * at(i, j1) + fx * at(i1, j1));
}

bool have_examples()
{
    return std::filesystem::exists(GFS) && std::filesystem::exists(ETA) && zemtest::have("grib_get_data");
}

// A grid of nx by ny degrees about 40 N 100 W, its values allocated.
void latlon_grid(Grid &g, int nx, int ny)
{
    Domain &d = g.rep.domain;
    DOM_init(&d);
    d.proj = PROJ_latlon;
    d.clat = 40;
    d.clon = -100;
    d.nx = nx;
    d.ny = ny;
    d.dx = d.dy = 1;
    GRD_alloc(&g.rep);
}

// The vector settings of one drawing; the parameters start from no skip.
void settings(const char *params, const char *format, float max)
{
    RES_put("plot_param", (std::string("wv_skip=1,") + params).c_str());
    VECT_param_decode();
    VECT_set_format(21, format);
    VECT_init();
    VECT_format_decode_type();
    VECT_set_max(max);
}

}  // namespace

// Arrows in grid-index space: a unit of the largest speed is one grid
// spacing long; the GFS grid has no calm point, so every point has its
// arrow of three lines, every other row and column with "sk=2".
TEST(VectorArrows, GfsArrowsInGridSpace)
{
    if (!have_examples()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Grid u, v;
    ASSERT_TRUE(read_uv(GFS, &u, &v));
    ASSERT_EQ(u.rep.domain.nx, 144);
    auto pl = polylines(draw(u, v, [] { settings("", "vect", 63.334f); }), 3);
    EXPECT_EQ(shafts(pl), 10512);
    struct Row { float x0, y0, x1, y1; };
    for (const Row &r : {Row{108, 52, 108.4288f, 51.7570f}, Row{56, 48, 56.8173f, 48.2517f}}) {
        const Meta *a = starting_at(pl, r.x0, r.y0);
        ASSERT_NE(a, nullptr) << r.x0;
        EXPECT_NEAR(a->pts[1].first, r.x1, 2e-4) << r.x0;
        EXPECT_NEAR(a->pts[1].second, r.y1, 2e-4) << r.x0;
    }
    pl = polylines(draw(u, v, [] { settings("", "vect:sk=2", 63.334f); }), 3);
    EXPECT_EQ(shafts(pl), 2664);
}

// Barbs count knots whatever units the grids have: 31.2 m/s at 40 N 90 W
// is 60.6 kt, one pennant and one barb on the staff.
TEST(VectorArrows, GfsBarbsAndLegend)
{
    if (!have_examples()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Grid u, v;
    ASSERT_TRUE(read_uv(GFS, &u, &v));
    ASSERT_STREQ(u.rep.units, "m/s");
    auto m = draw(u, v, [] { settings("vbar", "barb", 63.334f); });
    auto pl = polylines(m, 3);
    size_t at = 0;
    for (; at < pl.size(); at++)
        if (std::fabs(pl[at].pts[0].first - 108) < 1e-4f && std::fabs(pl[at].pts[0].second - 52) < 1e-4f) break;
    ASSERT_LT(at + 3, pl.size());
    EXPECT_EQ(pl[at + 1].pts.size(), 4u) << "a pennant, closed";
    EXPECT_EQ(pl[at + 2].pts.size(), 2u) << "a barb";
    for (int k = 1; k <= 2; k++) {
        float x = pl[at + k].pts[0].first;
        EXPECT_NE(x, std::round(x)) << "feather " << k << " is not a new staff";
    }
    EXPECT_EQ(pl[at + 3].pts[0].first, std::round(pl[at + 3].pts[0].first));   // the next staff
    bool legend = false;
    for (const Meta &r : m) legend = legend || (r.key == "TE" && r.tran == 1 && r.text == "MAX VECTOR:  63.3 m/s");
    EXPECT_TRUE(legend);
}

// eta's winds are relative to its Lambert grid: drawn on the grid's own
// domain they stay as read (turned to north and back into the grid's
// frame), and the grids keep their values through redraws.
TEST(VectorArrows, EtaOnItsOwnDomainLeavesTheGridsAsRead)
{
    if (!have_examples()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Grid u, v;
    ASSERT_TRUE(read_uv(ETA, &u, &v));
    ASSERT_EQ(u.rep.domain.proj, PROJ_lamb);
    std::vector<float> u0(u.rep.grid, u.rep.grid + 93 * 65), v0(v.rep.grid, v.rep.grid + 93 * 65);
    for (int pass = 0; pass < 3; pass++) {
        auto pl = polylines(draw(u, v, [] { settings("uvgrid", "vect", 51.788f); }), 3);
        const Meta *a = starting_at(pl, 74, 26);
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(a->pts[1].first, 74.4248f, 2e-4);
        EXPECT_NEAR(a->pts[1].second, 26.1545f, 2e-4);
        EXPECT_NEAR(deg(a->pts[1].first - 74, a->pts[1].second - 26), 70.0f, 0.05f);
        EXPECT_EQ(std::vector<float>(u.rep.grid, u.rep.grid + 93 * 65), u0);
        EXPECT_EQ(std::vector<float>(v.rep.grid, v.rep.grid + 93 * 65), v0);
    }
}

// A barb is never shorter than 3 % of the frame's height (3.43 spacings
// of the GFS grid in this frame), however short the scale makes it, and
// barbs drawn at every point run into each other: unless a skip is asked
// for they stand 2.5 barb lengths apart, every ninth point (every 13th at
// five spacings long); a skip asked for by the format or the parameters
// stands, and arrows are not thinned.
TEST(VectorArrows, BarbsReadableAndThinnedUnlessASkipIsAsked)
{
    if (!have_examples()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Grid u, v;
    ASSERT_TRUE(read_uv(GFS, &u, &v));
    const int nx = u.rep.domain.nx, ny = u.rep.domain.ny;
    struct Case {
        const char *params, *format;
        int step;
        float spacings;   // staff length in grid spacings
    };
    const Case cases[] = {
        {"", "barb", 9, 3.431f},      {"", "barb:sc=2", 9, 3.431f}, {"", "barb:sc=5", 13, 5},
        {"", "barb:sk=1", 1, 3.431f}, {"wv_skip=2", "barb", 2, 3.431f}, {"", "vect", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.params);
        auto m = draw(u, v, [&] {
            // no skip or scale left by an earlier drawing
            RES_put("plot_param", "wv_skip=1");
            VECT_param_decode();
            VECT_set_scale(1);
            RES_put("plot_param", c.params);
            VECT_set_format(c.format[0] == 'b' ? 22 : 21, c.format);
            Domain d = u.rep.domain;
            VECT_plot_setup(0, 0, &u.rep, &v.rep, &d, nullptr);
        });
        // device units (the frame's) of one unit of grid-index space
        float frame = 0, device = 0;
        for (const Meta &r : m) {
            if (r.key == "WS_WIN") frame = r.nums[4] - r.nums[2];
            if (r.key == "VP" && r.nums[0] == 3) device = r.nums[4] - r.nums[2];
        }
        device /= static_cast<float>(ny - 1);
        ASSERT_GT(frame, 0);
        int staffs = 0, off_step = 0;
        float shortest = 1e9f, longest = 0;
        for (const Meta &r : polylines(m, 3)) {
            const float x = r.pts[0].first, y = r.pts[0].second;
            if (x != std::round(x) || y != std::round(y)) continue;   // a feather or a head
            staffs++;
            off_step += static_cast<int>(x) % c.step != 0 || (ny - 1 - static_cast<int>(y)) % c.step != 0;
            const float len = std::hypot(r.pts[1].first - x, r.pts[1].second - y) * device;
            shortest = std::min(shortest, len);
            longest = std::max(longest, len);
        }
        const int points = ((nx + c.step - 1) / c.step) * ((ny + c.step - 1) / c.step);
        EXPECT_EQ(off_step, 0);
        EXPECT_GT(staffs, points * 9 / 10);
        EXPECT_LE(staffs, points + points / 100);   // a feather may start at one
        if (c.spacings == 0) continue;
        EXPECT_NEAR(shortest, c.spacings * device, 1e-5f);
        EXPECT_NEAR(longest, c.spacings * device, 1e-5f);
        EXPECT_GE(shortest, 0.03f * frame - 1e-6f);
        if (c.params[0] == 0 && !std::strstr(c.format, "sk=")) {
            EXPECT_GE(c.step * device, 2.5f * longest);
        }
    }
    RES_put("plot_param", "");
    VECT_set_scale(1);
}

// Every streamline segment but the heads is a quarter of a grid spacing
// along the bilinear wind at its start, and starts where the one before
// ended, at a seed, or (closing head) where the one before started; no
// seed where a component is 0.
TEST(VectorStreamlines, GfsSegmentsFollowTheWind)
{
    if (!have_examples()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Grid u, v;
    ASSERT_TRUE(read_uv(GFS, &u, &v));
    const std::vector<float> ue = eccodes_values(GFS, 104), ve = eccodes_values(GFS, 105);
    ASSERT_EQ(ue.size(), 10512u);
    auto pl = polylines(draw(u, v, [] { settings("", "strm", 63.334f); }), 3);
    ASSERT_GT(pl.size(), 1000u);
    int segments = 0, seeds = 0;
    std::pair<float, float> prev_start{-1, -1}, prev_end{-1, -1};
    for (const Meta &r : pl) {
        auto [x0, y0] = r.pts[0];
        auto [x1, y1] = r.pts[1];
        float len = std::hypot(x1 - x0, y1 - y0);
        if (std::fabs(len - 0.25f) > 1e-3f) continue;   // a head
        segments++;
        float gx = x0, gy = 72 - y0;
        float bu = bilinear(ue, 144, gx, gy), bv = bilinear(ve, 144, gx, gy);
        float diff = std::remainder(deg(x1 - x0, y1 - y0) - deg(bu, bv), 360.0f);
        EXPECT_LT(std::fabs(diff), 0.5f) << x0 << "," << y0;
        bool joined = std::hypot(x0 - prev_end.first, y0 - prev_end.second) < 1e-3f ||
                      std::hypot(x0 - prev_start.first, y0 - prev_start.second) < 1e-3f;
        if (!joined) {
            seeds++;
            ASSERT_EQ(x0, std::round(x0)) << "a line starts off the grid points at " << x0 << "," << y0;
            ASSERT_EQ(y0, std::round(y0));
            size_t k = static_cast<size_t>(72 - y0) * 144 + static_cast<size_t>(x0);
            EXPECT_NE(ue[k], 0.0f);
            EXPECT_NE(ve[k], 0.0f);
        }
        prev_start = {x0, y0};
        prev_end = {x1, y1};
    }
    EXPECT_GT(segments, 1000);
    EXPECT_GT(seeds, 10);
}

// Streamlines on eta's Lambert grid with every other point seeded: the
// tracer interpolates between all points, so every point is turned into
// the plot's frame and the segments follow the winds as read.
TEST(VectorStreamlines, EtaSkippedSeedsTurnEveryPoint)
{
    if (!have_examples()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Grid u, v;
    ASSERT_TRUE(read_uv(ETA, &u, &v));
    std::vector<float> ur(u.rep.grid, u.rep.grid + 93 * 65), vr(v.rep.grid, v.rep.grid + 93 * 65);
    auto pl = polylines(draw(u, v, [] { settings("uvgrid,wv_skip=2", "strm", 51.788f); }), 3);
    int segments = 0;
    float worst = 0;
    for (const Meta &r : pl) {
        auto [x0, y0] = r.pts[0];
        auto [x1, y1] = r.pts[1];
        if (std::fabs(std::hypot(x1 - x0, y1 - y0) - 0.25f) > 1e-3f) continue;
        segments++;
        float gx = x0, gy = 64 - y0;
        float diff = std::remainder(deg(x1 - x0, y1 - y0) - deg(bilinear(ur, 93, gx, gy), bilinear(vr, 93, gx, gy)), 360.0f);
        worst = std::max(worst, std::fabs(diff));
    }
    EXPECT_GT(segments, 500);
    EXPECT_LT(worst, 0.5f);
}

// Small grids of known winds: speed cut-offs, head spacing, a base of 0
// and grids that cannot be drawn.
TEST(VectorEdges, CutOffsHeadsAndRefusals)
{
    zemtest::enter_scratch_dir();
    auto make = [](Grid &g, int nx, int ny, float val) {
        latlon_grid(g, nx, ny);
        for (int k = 0; k < nx * ny; k++) g.rep.grid[k] = val;
    };
    Grid u, v;
    make(u, 5, 4, 6);    // 10 m/s from the south-west everywhere
    make(v, 5, 4, 8);
    // min_cut 10: no arrow of exactly 10; streamlines of 10 still drawn
    EXPECT_TRUE(polylines(draw(u, v, [] { settings("", "vect:mn=10", 10); }), 3).empty());
    auto all = polylines(draw(u, v, [] { settings("", "vect:mn=9.9", 10); }), 3);
    EXPECT_EQ(shafts(all), 20);
    auto strm = polylines(draw(u, v, [] { settings("", "strm:mn=10", 10); }), 3);
    EXPECT_FALSE(strm.empty());
    // a base of 0 is unset: arrows one spacing long for the largest speed
    auto pl = polylines(draw(u, v, [] { settings("", "vect:cb=0", 10); }), 3);
    ASSERT_FALSE(pl.empty());
    EXPECT_NEAR(std::hypot(pl[0].pts[1].first - pl[0].pts[0].first, pl[0].pts[1].second - pl[0].pts[0].second), 1, 1e-5);
    // heads: every tenth step by default; "ss=0.05" (L would be 0) every step
    auto heads = [&](const char *fmt) {
        int n = 0;
        for (const Meta &r : polylines(draw(u, v, [&] { settings("", fmt, 10); }), 3))
            n += std::fabs(std::hypot(r.pts[1].first - r.pts[0].first, r.pts[1].second - r.pts[0].second) - 0.25f) > 1e-3f;
        return n;
    };
    int every_tenth = heads("strm"), every_step = heads("strm:ss=0.05"), scale_zero = heads("strm:ss=0");
    EXPECT_GT(every_step, 3 * every_tenth);
    EXPECT_EQ(scale_zero, every_tenth);
    // one row: no extent for grid-index space
    Grid u1, v1;
    make(u1, 5, 1, 10);
    make(v1, 5, 1, 0);
    std::string err;
    EXPECT_TRUE(polylines(draw(u1, v1, [] { settings("", "vect", 10); }, &err), 3).empty());
    EXPECT_NE(err.find("VECT_draw: Invalid grid arrays"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    EXPECT_EQ(VECT_draw(nullptr, &v.rep), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VECT_draw: Invalid grids\n");
}

// Speed bands: with an interval or explicit levels every arrow and every
// streamline segment takes the colour of its speed's band (bands counted
// from 0, whatever base a plot before left), a speed below the first
// explicit level or under the cut-off is not drawn, and the lower-left
// label names the interval or the levels.
TEST(VectorBands, ArrowsAndStreamlinesTakeTheirSpeedsBand)
{
    zemtest::enter_scratch_dir();
    // rows from the south blow east at 3, 8, 13 and 18 m/s
    const float speeds[] = {3, 8, 13, 18};
    auto make = [&](Grid &g, bool is_u) {
        latlon_grid(g, 5, 4);
        for (int row = 0; row < 4; row++)
            for (int i = 0; i < 5; i++) g.rep.grid[row * 5 + i] = is_u ? speeds[3 - row] : 0.01f;
    };
    Grid u, v;
    make(u, true);
    make(v, false);
    RES_put("file_path", ZEM_DATA_DIR);
    CLR_read_table(nullptr);
    const int red = CLR_get_ind("red"), green = CLR_get_ind("green"), blue = CLR_get_ind("blue");
    ASSERT_GE(red, 0);
    const int none = CLR_none;
    struct Row {
        const char *name, *colors, *interval, *con_base;
        float prior_base;          // the base of a contour plot before, MISSING none
        int band[4];               // colour by row from the south, CLR_none not drawn
        std::string lower_left;
    };
    const Row rows[] = {
        // four bands for three colours share them in order
        {"interval 5", "red,green,blue", "5", "", MISSING, {red, red, green, blue}, "INTERVAL:   5.0"},
        {"after a contour plot based at 4", "red,green,blue", "5", "", 4, {red, red, green, blue}, "INTERVAL:   5.0"},
        {"explicit levels", "5:red,10:green,15:blue", "", "", MISSING, {none, red, green, blue},
         "LEVELS:   5.0, 10.0, 15.0"},
        {"cut below 10", "red,green,blue", "5", ">10", MISSING, {none, none, green, blue}, "INTERVAL:   5.0"},
    };
    for (const Row &r : rows) {
        for (const char *kind : {"vect", "strm"}) {
            SCOPED_TRACE(std::string(r.name) + " " + kind);
            RES_put("plot_param", "");
            RES_put("color_fill", r.colors);
            RES_put("con_interval", r.interval);
            RES_put("con_base", r.con_base);
            std::string lower_left;
            auto setup = [&] {
                if (r.prior_base != MISSING) {
                    CONT_init();
                    CONT_set_base(r.prior_base);
                    CONT_set_intrvl(5);
                    CONT_set_range(20, 0);
                    CONT_set_cont_ext(nullptr);
                }
                CONT_set_bar(0);
                VECT_set_format(21, kind);
                VECT_plot_setup(0, 0, &u.rep, &v.rep, &u.rep.domain, nullptr);
                lower_left = PLT_get_label(3, 0);
            };
            auto m = draw(u, v, setup);
            EXPECT_EQ(lower_left, r.lower_left);
            // the line colour in force at each polyline of the grid
            std::map<int, std::vector<int>> by_row;
            int color = MISSING, segments = 0;
            for (const Meta &rec : m) {
                if (rec.key == "PL_CLR") color = static_cast<int>(rec.nums[0]);
                if (rec.key != "PL" || rec.tran != 3) continue;
                float dx = rec.pts[1].first - rec.pts[0].first, dy = rec.pts[1].second - rec.pts[0].second;
                bool at_point = rec.pts[0].first == std::round(rec.pts[0].first) &&
                                rec.pts[0].second == std::round(rec.pts[0].second);
                bool shaft = std::string(kind) == "vect" ? at_point : std::fabs(std::hypot(dx, dy) - 0.25f) < 1e-3f;
                if (!shaft) continue;
                segments++;
                int row = static_cast<int>(std::lround(rec.pts[0].second));
                ASSERT_TRUE(row >= 0 && row < 4);
                by_row[row].push_back(color);
            }
            EXPECT_GT(segments, 0);
            for (int row = 0; row < 4; row++) {
                if (r.band[row] == none) {
                    EXPECT_EQ(by_row.count(row), 0u) << "row " << row;
                    continue;
                }
                ASSERT_FALSE(by_row[row].empty()) << "row " << row;
                for (int c : by_row[row]) EXPECT_EQ(c, r.band[row]) << "row " << row;
            }
        }
    }
    for (const char *res : {"color_fill", "con_interval", "con_base"}) RES_put(res, "");
}

TEST(VectorSettings, NobarRefusesTheBarExplicitly)
{
    RES_put("plot_param", "bar");
    VECT_param_decode();
    EXPECT_EQ(CONT_get_bar(), 1);
    RES_put("plot_param", "nobar");
    VECT_param_decode();
    EXPECT_EQ(CONT_get_bar(), -2);
    std::string long_format(150, 'v');
    testing::internal::CaptureStderr();
    VECT_set_format(21, long_format.c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("format cut to 99 characters"), std::string::npos);
}

// The vector plot through its driver: the largest speed of the grid pair
// in the labels, and eta's winds on a latitude-longitude domain, turned
// to north (70.0 degrees from the grid's y axis plus n (lon - lon0)).
TEST(VectorPlot, DriverLabelsAndEtaOnLatLon)
{
    if (!have_examples()) GTEST_SKIP();
    std::string helper = std::string(ZEM_BINARY_DIR) + "/helper_vector";
    if (access(helper.c_str(), X_OK) != 0) GTEST_SKIP() << "no driver";
    zemtest::enter_scratch_dir();
    std::string base = zemtest::shell_word(helper) + " -ba -fp " + zemtest::shell_word(ZEM_SOURCE_DIR "/data") + " ";
    int status = -1;
    zemtest::run(base + "-de m,g.meta -gn '#103,#104' -pl vect " + GFS + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    zemtest::run(base + "-de m,gv.meta -gn '#103,#104' -pl vect -pp vbar " + GFS + " 2>&1", &status);
    auto has_text = [](const std::string &file, const std::string &text) {
        for (const Meta &r : read_meta(file))
            if (r.key == "TE" && r.text == text) return true;
        return false;
    };
    EXPECT_TRUE(has_text("g.meta", "MAX:  63.3 m/s"));
    EXPECT_TRUE(has_text("gv.meta", "MAX VECTOR:  63.3 m/s"));

    const char *ll = "ll,40,-100,61,41,1,1";
    zemtest::run(base + "-de m,e.meta -gn '#107,#108' -pl vect -pd " + ll + " " + ETA + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    // the grid point at column 74, row 26 from the south, placed on the plot
    Grid u, v;
    ASSERT_TRUE(read_uv(ETA, &u, &v));
    MAP_domain(&u.rep.domain);
    float x, y, lat, lon;
    MAP_grid_tran(74, 64 - 26, &x, &y);
    MAP_untran(x, y, &lat, &lon);
    Domain d{};
    DOM_init(&d);
    char buf[60];
    std::snprintf(buf, sizeof(buf), "%s", ll);
    DOM_decode(buf, &d);
    MAP_domain(&d);
    MAP_tran(lat, lon, &x, &y);
    const Meta *a = nullptr;
    const auto lines = polylines(read_meta("e.meta"), 2);
    for (const Meta &r : lines)
        if (std::fabs(r.pts[0].first - x) < 2e-3f && std::fabs(r.pts[0].second - y) < 2e-3f) a = &r;
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(deg(a->pts[1].first - a->pts[0].first, a->pts[1].second - a->pts[0].second), 78.2f, 0.1f);
}

namespace {

const std::string GFS1 = gribtest::examples + "gfs.grb";

// The vector plot of gfs.grb's 250 hPa winds (messages 64 and 65).
std::vector<Meta> gfs250(const std::string &args)
{
    std::string helper = zemtest::shell_word(ZEM_BINARY_DIR "/helper_vector") + " -ba -fp " +
                         zemtest::shell_word(ZEM_SOURCE_DIR "/data") + " ";
    int status = -1;
    zemtest::run(helper + "-de m,w.meta -gn '#63,#64' " + args + " " + GFS1 + " 2>&1", &status);
    EXPECT_EQ(status, 0) << args;
    return read_meta("w.meta");
}

// gfs.grb's 250 hPa u and v by grib_get_data, row 0 the northernmost;
// false when the file, the tool or the driver is missing.
bool gfs250_values(std::vector<float> *u, std::vector<float> *v)
{
    if (!std::filesystem::exists(GFS1) || !zemtest::have("grib_get_data") ||
        access((std::string(ZEM_BINARY_DIR) + "/helper_vector").c_str(), X_OK) != 0)
        return false;
    *u = eccodes_values(GFS1, 64);
    *v = eccodes_values(GFS1, 65);
    return u->size() == 144u * 73u && v->size() == u->size();
}

}  // namespace

// Arrows, barbs and streamlines of gfs.grb at 250 hPa are titled by what
// they draw, with the grids' units, and dated as the contour plots are:
// the 72 hour forecast from 0Z 8 Oct 2011 (grib_ls dataDate, dataTime,
// stepRange) valid on Tuesday the 11th; the largest speed, 86.1 m/s by
// grib_get_data, carries its unit.
TEST(VectorPlot, DriverTitlesDatesAndUnits)
{
    std::vector<float> ue, ve;
    if (!gfs250_values(&ue, &ve)) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    float top = 0;
    for (size_t k = 0; k < ue.size(); k++) top = std::max(top, std::hypot(ue[k], ve[k]));
    EXPECT_NEAR(top, 86.1f, 0.05f);
    struct Case {
        const char *kind, *title;
    };
    for (const Case &c : {Case{"vect", "250 mb Wind (m/s)"}, Case{"barb", "250 mb Wind (m/s)"},
                          Case{"strm", "250 mb Streamlines (m/s)"}}) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> texts;
        for (const Meta &r : gfs250(std::string("-pl ") + c.kind))
            if (r.key == "TE" && r.tran == 1) texts.push_back(r.text);
        const std::vector<std::string> want = {c.title, "3 day GFS valid 0Z TUE 11 OCT 11", "MAX:  86.1 m/s"};
        EXPECT_EQ(texts, want);
    }
}

// The jet of gfs.grb at 45 N 142.5 W blows at 78.5 m/s (grib_get_data's u
// 77.8, v 10.7), 152.7 kt: three pennants and nothing more, on the north
// side of a staff that points west (every third point drawn, so that the
// grid point at column 87, row 54 from the south has its barb).
TEST(VectorPlot, JetBarbCountsKnots)
{
    std::vector<float> ue, ve;
    if (!gfs250_values(&ue, &ve)) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    const size_t k = 18 * 144 + 87;   // 45 N, 217.5 E
    EXPECT_NEAR(std::hypot(ue[k], ve[k]) * 1.943844f, 152.7f, 0.05f);

    const auto m = gfs250("-pl barb -pp wv_skip=3");
    size_t at = m.size();
    for (size_t i = 0; i < m.size() && at == m.size(); i++)
        if (m[i].key == "PL" && m[i].tran == 3 && m[i].pts.size() == 2 && m[i].pts[0] == std::pair{87.0f, 54.0f})
            at = i;
    ASSERT_LT(at, m.size());
    // the staff points west, where the wind comes from
    const float dx = m[at].pts[1].first - 87, dy = m[at].pts[1].second - 54;
    EXPECT_LT(dx, 0);
    int pennants = 0, outlines = 0, feathers = 0;
    for (size_t i = at + 1; i < m.size(); i++) {
        const Meta &r = m[i];
        if (r.key == "PL" && r.pts.size() == 2 && r.pts[0].first == std::round(r.pts[0].first) &&
            r.pts[0].second == std::round(r.pts[0].second))
            break;   // the next staff
        if (r.key == "FA") {
            pennants++;
            // its corner off the staff lies on the staff's clockwise side
            float side = 0;
            for (auto [x, y] : r.pts) side = std::min(side, dx * (y - 54) - dy * (x - 87));
            EXPECT_LT(side, -0.1f);
        }
        if (r.key == "PL") (r.pts.size() == 4 ? outlines : feathers)++;
    }
    EXPECT_EQ(pennants, 3);
    EXPECT_EQ(outlines, 3);
    EXPECT_EQ(feathers, 0);
}

// The vector plot with an interval and "bar": the bar below the plot
// explains the speed bands from 0 by the interval to above the largest
// speed, and takes the place of the lower-left label; the PostScript
// renders.
TEST(VectorPlot, DriverDrawsTheColourBar)
{
    if (!have_examples() || !zemtest::have("gs")) GTEST_SKIP();
    std::string helper = std::string(ZEM_BINARY_DIR) + "/helper_vector";
    if (access(helper.c_str(), X_OK) != 0) GTEST_SKIP() << "no driver";
    zemtest::enter_scratch_dir();
    std::string base = zemtest::shell_word(helper) + " -ba -fp " + zemtest::shell_word(ZEM_SOURCE_DIR "/data") +
                       " -gn '#103,#104' -in 10 -pp bar ";
    int status = -1;
    for (const char *kind : {"vect", "strm"}) {
        SCOPED_TRACE(kind);
        zemtest::run(base + "-de m,bar.meta -pl " + kind + " " + GFS + " 2>&1", &status);
        EXPECT_EQ(status, 0);
        int boxes = 0;
        std::vector<std::string> texts;
        for (const Meta &r : read_meta("bar.meta")) {
            if (r.key == "FA" && r.tran == 1) boxes++;
            if (r.key == "TE" && r.tran == 1) texts.push_back(r.text.substr(r.text.find_first_not_of(' ')));
        }
        EXPECT_EQ(boxes, 7);                       // 0-10 ... 60-70
        for (const char *t : {"0", "70"}) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
        for (const std::string &t : texts) EXPECT_EQ(t.rfind("INTERVAL", 0), std::string::npos) << t;
    }
    zemtest::run(base + "-de p,bar.ps -pl vect " + GFS + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    std::string gs =
        zemtest::run("gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r60 -sOutputFile=bar.png bar.ps 2>&1", &status);
    EXPECT_EQ(status, 0) << gs;
}

// The numbers of vector format items are whole numbers: an item whose
// number is garbled or cut is refused with its text (it was read up to
// the fault, or as 0).
TEST(VectorSettings, FormatNumbersAreWhole)
{
    for (const char *item : {"in=5x", "sk=2O", "sc=1..5", "wi=2,5", "st=2.5", "mn=nan"}) {
        VECT_set_format(21, zemtest::cat("vect:", item).c_str());
        Gattribs a{};
        ATTRIB_init(&a);
        testing::internal::CaptureStderr();
        VECT_format_decode_attrib(&a);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  zemtest::cat("VECT_format_decode_attrib: Invalid format item: ", item, "\n"));
        EXPECT_EQ(a.width, MISSING) << item;
        EXPECT_EQ(a.style, MISSING) << item;
    }
    VECT_set_format(21, "vect:in=5:sk=2:wi=2:st=3");
    Gattribs a{};
    ATTRIB_init(&a);
    testing::internal::CaptureStderr();
    VECT_format_decode_attrib(&a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.style, 3);
}
