// The contour cell engine: crossings with corners on the level and flat
// sides, saddles, the band polygons of one cell, and over 25,625 cells
// (every combination of five corner values at nine offsets, and seeded
// random cells with ties) that the bands of each cell cover it exactly
// once and every segment end lies on its level; the wrap at the edge of
// world-spanning maps.
#include "cont_util.h"
#include "cont_int.h"

#include <array>
#include <random>

using namespace conttest;

namespace {

struct Crossing {
    const char *name;
    float z[4], level;
    std::vector<int> list;             // crossed sides after the reduction
};

// Lays the cell (0, 0)-(1, 1) out on the engine and computes a level.
void load(const float z[4], float level)
{
    const float x[4] = {0, 1, 0, 1}, y[4] = {0, 0, 1, 1};
    cont::cell_start(x, y, z);
    cont::compute_dz(level);
}

}  // namespace

// The labels take the first two crossed sides, ties tested on the
// fraction (a corner crossing may stay where the segments drop it).
TEST(ContCell, LabelCrossings)
{
    const Crossing rows[] = {
        {"C1 and C2 on the level: from C2 to C1", {0, 10, 10, 20}, 10, {1, 3}},
        {"one corner below, three on: one crossing", {5, 10, 10, 10}, 10, {}},
        {"C0 on the level, C3 above: its corner kept", {10, 5, 5, 20}, 10, {0, 2}},
        {"plain pair across the bottom and left", {0, 10, 10, 10}, 5, {0, 1}},
        {"a saddle: the first two of four", {10, 0, 0, 10}, 5, {0, 1}},
        {"flat cell on the level", {10, 10, 10, 10}, 10, {}},
    };
    for (const Crossing &r : rows) {
        load(r.z, r.level);
        int a = -1, b = -1;
        Gpt pa{}, pb{};
        bool two = cont::label_crossing(r.level, &a, &b, &pa, &pb);
        EXPECT_EQ(two, r.list.size() == 2) << r.name;
        if (r.list.size() == 2) {
            EXPECT_EQ(a, r.list[0]) << r.name;
            EXPECT_EQ(b, r.list[1]) << r.name;
        }
    }
}

// Segments of one cell drawn as lines: C0 C1 C2 C3 = SW SE NW NE.
TEST(ContCell, SegmentsOfTiesAndSaddles)
{
    struct Row {
        const char *name;
        float z[4], level;
        std::vector<std::vector<Gpt>> segments;
    };
    const Row rows[] = {
        {"0 10 10 20 at 10: C2 to C1", {0, 10, 10, 20}, 10, {{{0, 1}, {1, 0}}}},
        {"5 10 10 10 at 10: the flat top and right edges", {5, 10, 10, 10}, 10, {{{0, 1}, {1, 1}}, {{1, 0}, {1, 1}}}},
        {"saddle at 5: C0 and C3 joined", {10, 0, 0, 10}, 5, {{{1, 0.5f}, {0.5f, 0}}, {{0.5f, 1}, {0, 0.5f}}}},
        {"saddle at 6: C0 and C3 cut off", {10, 0, 0, 10}, 6, {{{0.6f, 1}, {1, 0.6f}}, {{0.4f, 0}, {0, 0.4f}}}},
    };
    for (const Row &r : rows) {
        Domain dom{};
        DOM_init(&dom);
        dom.proj = PROJ_latlon;
        dom.clat = dom.clon = 0;
        dom.dx = dom.dy = 1;
        dom.nx = dom.ny = 2;
        MetaPlot plot(&dom);
        ASSERT_TRUE(plot.ok());
        CONT_init();
        CONT_set_fill_colors(nullptr, 1);
        CONT_set_type(PLOT_lcont);
        Glim unit = {0, 1, 0, 1};
        gset_win(3, &unit);
        gsel_norm_tran(3);
        const float x[4] = {0, 1, 0, 1}, y[4] = {0, 0, 1, 1};
        cont::set_band(0);
        cont::set_draw(true, false);
        cont::cell_start(x, y, r.z);
        cont::cell_next_band();
        cont::compute_dz(r.level);
        cont::compute_lines(r.level);
        std::vector<Rec> lines = of_kind(plot.records(), 'L');
        ASSERT_EQ(lines.size(), r.segments.size()) << r.name;
        for (size_t k = 0; k < lines.size(); k++)
            for (int e = 0; e < 2; e++) {
                EXPECT_NEAR(lines[k].pts[e].x, r.segments[k][e].x, 1e-6) << r.name;
                EXPECT_NEAR(lines[k].pts[e].y, r.segments[k][e].y, 1e-6) << r.name;
            }
    }
}

namespace {

// Cells laid out three points apart with a missing row and column
// between them, so each is contoured on its own: cell c sits at (3a, 3b).
struct CellSet {
    int cols;
    std::vector<std::array<float, 4>> cells;

    std::vector<float> values() const
    {
        int rows = static_cast<int>((cells.size() + cols - 1) / cols);
        int nx = 3 * cols, ny = 3 * rows;
        std::vector<float> v(static_cast<size_t>(nx) * ny, M);
        for (size_t c = 0; c < cells.size(); c++) {
            int a = static_cast<int>(c) % cols, b = static_cast<int>(c) / cols;
            const auto &z = cells[c];
            v[static_cast<size_t>(3 * b * nx + 3 * a)] = z[0];
            v[static_cast<size_t>(3 * b * nx + 3 * a + 1)] = z[1];
            v[static_cast<size_t>((3 * b + 1) * nx + 3 * a)] = z[2];
            v[static_cast<size_t>((3 * b + 1) * nx + 3 * a + 1)] = z[3];
        }
        return v;
    }
    int nx() const { return 3 * cols; }
    int ny() const { return 3 * static_cast<int>((cells.size() + cols - 1) / cols); }
    int cell_of(Gpt p) const
    {
        int a = static_cast<int>(std::floor(p.x / 3)), b = static_cast<int>(std::floor(p.y / 3));
        return b * cols + a;
    }
};

CellSet every_combination()
{
    // five corner values at nine offsets: ties on the levels 0, 5, 10, 15,
    // flat sides, saddles both ways
    const float values[5] = {0, 2, 5, 8, 10};
    const float offsets[9] = {0, 0.5f, 1, 1.5f, 2.5f, 3, 4, 4.5f, 5};
    CellSet s{75, {}};
    for (float off : offsets)
        for (int n = 0; n < 625; n++)
            s.cells.push_back({values[n % 5] + off, values[n / 5 % 5] + off, values[n / 25 % 5] + off,
                               values[n / 125] + off});
    return s;
}

CellSet random_cells()
{
    std::mt19937 gen(2311);
    std::uniform_int_distribution<int> half(0, 40);
    std::uniform_real_distribution<float> any(0, 20);
    CellSet s{100, {}};
    for (int n = 0; n < 20000; n++) {
        std::array<float, 4> z;
        // one corner in two on a half step, so levels and corners often tie
        for (float &v : z) v = gen() % 2 ? 0.5f * static_cast<float>(half(gen)) : any(gen);
        s.cells.push_back(z);
    }
    return s;
}

// The value of the cell's bilinear surface on its boundary, where every
// segment ends; NaN off the boundary.
float edge_value(const std::array<float, 4> &z, float u, float v)
{
    if (v == 0) return z[0] + u * (z[1] - z[0]);
    if (v == 1) return z[2] + u * (z[3] - z[2]);
    if (u == 0) return z[0] + v * (z[2] - z[0]);
    if (u == 1) return z[1] + v * (z[3] - z[1]);
    return NAN;
}

struct Coverage {
    int bad_area = 0, bad_point = 0, bad_end = 0, lines = 0;
};

Coverage check_cells(const CellSet &s, int type, const char *colors)
{
    Grid grid(s.nx(), s.ny(), s.values());
    MetaPlot plot(&grid.rep.domain);
    if (!plot.ok()) return {-1, -1, -1, -1};
    CONT_init();
    CONT_set_fill_colors(colors, 1);
    CONT_set_type(type);
    CONT_set_intrvl(5);
    CONT_set_range(25, 0);
    CONT_set_cont_ext(grid.get());
    CONT_draw_contour(grid.get());
    std::vector<Rec> recs = plot.records();

    std::vector<std::vector<std::vector<Gpt>>> polys(s.cells.size());
    std::vector<double> areas(s.cells.size(), 0);
    Coverage c;
    for (const Rec &r : recs) {
        if (r.kind == 'F') {
            // a band's fill is one set of rings; the cells stand apart,
            // so each ring lies in one cell and has no hole
            for (const auto &ring : rings_of(r)) {
                int cell = s.cell_of(centre(ring));
                areas[static_cast<size_t>(cell)] += r.rings.empty() ? std::fabs(area(ring)) : area(ring);
                polys[static_cast<size_t>(cell)].push_back(ring);
            }
        } else if (r.kind == 'L') {
            c.lines++;
            int cell = s.cell_of(centre(r.pts));
            const auto &z = s.cells[static_cast<size_t>(cell)];
            for (const Gpt &p : r.pts) {
                float u = p.x - 3 * std::floor(p.x / 3), v = p.y - 3 * std::floor(p.y / 3);
                float val = edge_value(z, u, v);
                if (!(std::fabs(val - 5 * std::round(val / 5)) < 1e-3f)) c.bad_end++;
            }
        }
    }
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.001, 0.999);
    for (size_t cell = 0; cell < s.cells.size(); cell++) {
        if (type != PLOT_lcont && std::fabs(areas[cell] - 1) > 1e-4) c.bad_area++;
        if (type == PLOT_lcont) continue;
        double x0 = 3.0 * (cell % s.cols), y0 = 3.0 * (cell / s.cols);
        for (int k = 0; k < 4; k++) {
            double x = x0 + unit(gen), y = y0 + unit(gen);
            int n = 0;
            for (const auto &p : polys[cell]) n += inside(p, x, y);
            if (n != 1) c.bad_point++;
        }
    }
    return c;
}

}  // namespace

// Areas add up to the cell, four random points of each cell lie in
// exactly one polygon, and every segment ends on a level (multiples of
// 5), whether the levels come from the interval or are explicit.
TEST(ContCell, BandsCoverEveryCellOnce)
{
    struct Row {
        const char *name;
        CellSet cells;
        int type;
        const char *colors;
    };
    const Row rows[] = {
        {"combinations, fill", every_combination(), PLOT_fcont, "1-4"},
        {"combinations, fill and lines", every_combination(), PLOT_bcont, "1-4"},
        {"combinations, explicit levels", every_combination(), PLOT_fcont, "0:2,5:3,10:4,15:5,20:6"},
        {"combinations, lines", every_combination(), PLOT_lcont, "1-4"},
        {"random cells, fill and lines", random_cells(), PLOT_bcont, "1-4"},
        {"random cells, explicit levels", random_cells(), PLOT_bcont, "0:2,5:3,10:4,15:5,20:6"},
    };
    for (const Row &r : rows) {
        Coverage c = check_cells(r.cells, r.type, r.colors);
        EXPECT_EQ(c.bad_area, 0) << r.name;
        EXPECT_EQ(c.bad_point, 0) << r.name;
        EXPECT_EQ(c.bad_end, 0) << r.name;
        if (r.type != PLOT_fcont) {
            EXPECT_GT(c.lines, 1000) << r.name;
        }
    }
}

// The bands of the cell 0, 10, 10, 20 filled with interval 10 and base 5:
// the triangle at C0, the hexagon across the middle, the triangle at C3.
TEST(ContCell, BandsOfOneCell)
{
    Grid grid(2, 2, {0, 10, 10, 20});
    MetaPlot plot(&grid.rep.domain);
    ASSERT_TRUE(plot.ok());
    CONT_init();
    CONT_set_fill_colors("2-4", 1);
    CONT_set_type(PLOT_fcont);
    CONT_set_intrvl(10);
    CONT_set_base(5);
    CONT_set_range(20, 0);
    ASSERT_EQ(CONT_set_cont_ext(grid.get()), 0);
    CONT_draw_contour(grid.get());
    std::vector<Rec> fills = of_kind(plot.records(), 'F');
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_NEAR(painted_area(fills[0]), 0.125, 1e-6);
    EXPECT_EQ(fills[0].pts.size(), 3u);
    EXPECT_NEAR(painted_area(fills[1]), 0.75, 1e-6);
    EXPECT_EQ(fills[1].pts.size(), 6u);
    EXPECT_NEAR(painted_area(fills[2]), 0.125, 1e-6);
    // band colours follow the levels from the base: -5..5, 5..15, 15..25
    EXPECT_EQ(fills[0].color, 4);
    EXPECT_EQ(fills[1].color, 2);
    EXPECT_EQ(fills[2].color, 3);
}

// Crossings and drawing on a latitude-longitude map: a crossing from 179
// to -179 lies at -180, a segment across the date line is drawn on both
// sides, a fill across it twice; a Lambert fill with a jump is dropped.
TEST(ContCell, WorldEdgeIsSplit)
{
    Domain ll{};
    DOM_init(&ll);
    ll.proj = PROJ_latlon;
    ll.clat = 0;
    ll.clon = 0;
    ll.dx = ll.dy = 1;
    ll.nx = 361;
    ll.ny = 181;
    MetaPlot plot(&ll);
    ASSERT_TRUE(plot.ok());
    CONT_init();
    CONT_set_fill_colors("2,3", 1);
    cont::set_band(0);
    Gpt p{};
    cont::int_xy(&p, 179, 0, -179, 0, 0.5f);
    EXPECT_FLOAT_EQ(p.x, -180);
    Gpt seg[2] = {{179, 10}, {-179, 10}};
    EXPECT_EQ(cont::CONT_draw_lines(PLOT_lcont, 2, seg), 0);
    Gpt poly[4] = {{179, 0}, {-179, 0}, {-179, 1}, {179, 0}};
    cont::CONT_draw_lines(PLOT_fcont, 4, poly);
    Domain lamb = ll;
    lamb.proj = PROJ_lamb;
    lamb.clat = 40;
    lamb.clon = -100;
    MAP_setup(&lamb);
    Gpt jump[4] = {{0, 0}, {60, 0}, {60, 1}, {0, 0}};
    cont::CONT_draw_lines(PLOT_fcont, 4, jump);
    std::vector<Rec> recs = plot.records();
    std::vector<Rec> lines = of_kind(recs, 'L'), fills = of_kind(recs, 'F');
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].pts[0].x, 179);
    EXPECT_FLOAT_EQ(lines[0].pts[1].x, 181);
    EXPECT_FLOAT_EQ(lines[1].pts[0].x, -181);
    EXPECT_FLOAT_EQ(lines[1].pts[1].x, -179);
    EXPECT_EQ(fills.size(), 2u);
}
