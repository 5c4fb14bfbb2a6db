// Drawing a contour plot on small grids, read back from the text
// metafile: the saddle fixture as lines and fills, cells left out for
// missing or non-finite corners, plateaus, the cell limit, labels, highs
// and lows, printed values; the colour bar with its label step and
// readout.
#include "cont_util.h"
#include "cont_int.h"

#include <algorithm>
#include <map>

using namespace conttest;
using cont::st;

namespace {

// A plot of one grid on its own domain: settings reset, band colours
// chosen, type, interval and range given, then drawn.
struct Case {
    int type = PLOT_fcont;
    float interval = 0;
    const char *colors = "1-8";
};

std::vector<Rec> draw(Grid &g, const Case &c, bool whole = false, float max = M, float min = M)
{
    MetaPlot plot(&g.rep.domain);
    if (!plot.ok()) return {};
    CONT_init();
    CONT_set_fill_colors(c.colors, 1);
    CONT_set_type(c.type);
    CONT_set_intrvl(c.interval);
    if (max == M) {
        max = -1e30f;
        min = 1e30f;
        for (float v : g.values)
            if (v != M && std::isfinite(v)) {
                max = std::max(max, v);
                min = std::min(min, v);
            }
        if (max < min) max = min = M;
    }
    CONT_set_range(max, min);
    CONT_set_cont_ext(g.get());
    if (whole) CONT_draw(g.get());
    else CONT_draw_contour(g.get());
    return plot.records();
}

double total_area(const std::vector<Rec> &recs)
{
    double a = 0;
    for (const Rec &r : of_kind(recs, 'F')) a += painted_area(r);
    return a;
}

std::vector<std::vector<Gpt>> segments(const std::vector<Rec> &recs)
{
    std::vector<std::vector<Gpt>> out;
    for (const Rec &r : of_kind(recs, 'L')) out.push_back(r.pts);
    return out;
}

bool same(const std::vector<Gpt> &a, const std::vector<Gpt> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
        if (std::fabs(a[k].x - b[k].x) > 1e-5f || std::fabs(a[k].y - b[k].y) > 1e-5f) return false;
    return true;
}

}  // namespace

// The 2 x 2 saddle 10, 0, 0, 10 (SW, SE, NW, NE), in grid indices.
TEST(ContDraw, SaddleFixture)
{
    struct Row {
        const char *name;
        float interval;
        std::vector<std::vector<Gpt>> lines;
    };
    const Row rows[] = {
        {"in=5: C0 and C3 joined at 5; the corner rule's diagonals at 0 and 10",
         5,
         {{{0, 1}, {1, 0}}, {{1, 0.5f}, {0.5f, 0}}, {{0.5f, 1}, {0, 0.5f}}, {{0, 0}, {1, 1}}}},
        {"in=6: C0 and C3 cut off at 6", 6, {{{0, 1}, {1, 0}}, {{0.6f, 1}, {1, 0.6f}}, {{0.4f, 0}, {0, 0.4f}}}},
    };
    for (const Row &r : rows) {
        Grid g(2, 2, {10, 0, 0, 10});
        std::vector<Rec> recs = draw(g, {PLOT_lcont, r.interval});
        auto got = segments(recs);
        // the level's lines, in whatever order and direction they are drawn
        ASSERT_EQ(got.size(), r.lines.size()) << r.name;
        std::vector<bool> found(r.lines.size(), false);
        for (size_t k = 0; k < got.size(); k++) {
            std::vector<Gpt> back(got[k].rbegin(), got[k].rend());
            bool hit = false;
            for (size_t m = 0; m < r.lines.size() && !hit; m++)
                if (!found[m] && (same(got[k], r.lines[m]) || same(back, r.lines[m]))) found[m] = hit = true;
            EXPECT_TRUE(hit) << r.name << " " << k;
        }
        for (const Rec &l : of_kind(recs, 'L')) EXPECT_EQ(l.tran, 3) << r.name;
        Grid f(2, 2, {10, 0, 0, 10});
        EXPECT_NEAR(total_area(draw(f, {PLOT_fcont, r.interval})), 1, 1e-6) << r.name;
    }
}

TEST(ContDraw, CellsThatAreLeftOut)
{
    // a missing, a NaN and an infinite corner: the cells around them go
    // (3 x 3 points, the middle one bad: nothing), a good corner cell stays
    for (float bad : {M, NAN, INFINITY, -INFINITY}) {
        Grid g(3, 3, {0, 1, 2, 3, bad, 5, 6, 7, 8});
        std::vector<Rec> recs = draw(g, {PLOT_bcont, 1});
        EXPECT_TRUE(of_kind(recs, 'F').empty()) << bad;
        EXPECT_TRUE(of_kind(recs, 'L').empty()) << bad;
        Grid h(3, 2, {0, 1, bad, 3, 4, 5});
        EXPECT_NEAR(total_area(draw(h, {PLOT_fcont, 1})), 1, 1e-6) << bad;
    }
    // a plateau inside a band: filled whole, no line
    Grid p(2, 2, {7, 7, 7, 7});
    EXPECT_NEAR(total_area(draw(p, {PLOT_fcont, 5})), 1, 1e-6);
    Grid q(2, 2, {7, 7, 7, 7});
    EXPECT_TRUE(draw(q, {PLOT_lcont, 5}).empty());
    // 31 intervals in one cell with 15 colours: over the cell limit of
    // twice the colours, so not contoured, but labelled
    Grid s(2, 2, {0, 31, 0, 31});
    std::vector<Rec> recs = draw(s, {PLOT_fcont, 1, nullptr}, true);
    EXPECT_TRUE(of_kind(recs, 'F').empty());
    EXPECT_FALSE(texts(recs).empty());
}

// A constant grid: one band, no lines, no labels, no highs or lows; its
// six cells are filled as one rectangle of four corners.
TEST(ContDraw, ConstantGrid)
{
    Grid g(4, 3, std::vector<float>(12, 5));
    std::vector<Rec> recs = draw(g, {PLOT_bcont, 0, nullptr}, true);
    std::vector<Rec> fills = of_kind(recs, 'F');
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rings, std::vector<int>{4});
    EXPECT_NEAR(total_area(recs), 6, 1e-6);
    EXPECT_TRUE(of_kind(recs, 'L').empty());
    EXPECT_TRUE(texts(recs).empty());
}

// Nothing at all to contour: one message, nothing drawn.
TEST(ContDraw, AllMissingGrid)
{
    Grid g(3, 3, std::vector<float>(9, M));
    testing::internal::CaptureStderr();
    std::vector<Rec> recs = draw(g, {PLOT_bcont, 5}, true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "CONT_set_cont_ext: No data to contour\n");
    EXPECT_TRUE(of_kind(recs, 'F').empty());
    EXPECT_TRUE(of_kind(recs, 'L').empty());
    EXPECT_TRUE(of_kind(recs, 'T').empty());
}

namespace {

// The texts of the highs and lows of a grid drawn as lines with the
// given window radius, in drawing order.
std::vector<Rec> mark_texts(Grid &g, int radius)
{
    MetaPlot plot(&g.rep.domain);
    if (!plot.ok()) return {};
    CONT_init();
    CONT_set_fill_colors("1-4", 1);
    CONT_set_type(PLOT_lcont);
    CONT_set_label_type(0, radius);
    CONT_set_intrvl(1);
    CONT_set_range(20, 0);
    CONT_draw(g.get());
    return of_kind(plot.records(), 'T');
}

}  // namespace

// A point larger (smaller) than the rest of the whole window around it; a
// plateau of equal points larger than all around it, once at its middle;
// nothing from half a window at the edge.
TEST(ContDraw, HighsAndLows)
{
    struct Row {
        const char *name;
        int nx, ny;
        std::vector<float> values;
        int radius;
        std::vector<std::string> marks;   // texts in drawing order
        Gpt at{}; // where the first mark stands
    };
    const Row rows[] = {
        {"a peak", 5, 5, {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 9, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1}, 2, {"H", "9.00"}, {2, 2}},
        {"a pit", 5, 5, {9, 9, 9, 9, 9, 9, 8, 8, 8, 9, 9, 8, 1, 8, 9, 9, 8, 8, 8, 9, 9, 9, 9, 9, 9}, 2, {"L", "1.00"}, {2, 2}},
        {"a plateau top, once at its middle", 5, 3, {1, 1, 1, 1, 1, 1, 9, 9, 9, 1, 1, 1, 1, 1, 1}, 1, {"H", "9.00"}, {2, 1}},
        {"two equal tops within a window, once", 7, 5,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 1, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2,
         {"H", "9.00"}, {2, 2}},
        {"a plateau running into the edge: none", 5, 3, {1, 1, 1, 1, 1, 9, 9, 9, 1, 1, 1, 1, 1, 1, 1}, 1, {}, {0, 0}},
        {"a plateau running up to a higher point: that point only", 6, 3,
         {1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 12, 1, 1, 1, 1, 1, 1, 1}, 1, {"H", "12.0"}, {4, 1}},
        {"a low in the corner: none", 3, 3, {0, 5, 6, 5, 5, 6, 6, 6, 6}, 1, {}, {0, 0}},
        {"one missing neighbour", 3, 3, {6, M, 6, 6, 1, 6, 6, 6, 6}, 1, {"L", "1.00"}, {1, 1}},
        {"two missing neighbours: none", 3, 3, {6, M, 6, M, 1, 6, 6, 6, 6}, 1, {}, {0, 0}},
        {"a window wider than the grid: none", 3, 3, {6, 6, 6, 6, 1, 6, 6, 6, 6}, 2, {}, {0, 0}},
        {"a flat grid: none", 5, 5, std::vector<float>(25, 3), 1, {}, {0, 0}},
    };
    for (const Row &r : rows) {
        Grid g(r.nx, r.ny, r.values);
        std::vector<Rec> marks = mark_texts(g, r.radius);
        std::vector<std::string> got;
        for (const Rec &m : marks) got.push_back(m.text);
        EXPECT_EQ(got, r.marks) << r.name;
        if (!marks.empty()) {
            EXPECT_FLOAT_EQ(marks[0].pts[0].x, r.at.x) << r.name;
            EXPECT_FLOAT_EQ(marks[0].pts[0].y, r.at.y) << r.name;
            // the value stands 0.02 of the plot height below
            EXPECT_NEAR(marks[1].pts[0].y, r.at.y - 0.02f * (r.ny - 1), 1e-5) << r.name;
        }
    }
}

// On a grid of more than 40 points on a mean side the window grows in
// proportion: radius 2 on 120 x 120 points searches 13 x 13 points (the
// radius 2 x 120 / 40), and keeps 6 rows and columns from the edge.
TEST(ContDraw, TheWindowGrowsWithTheGrid)
{
    const int n = 120;
    std::vector<float> v(static_cast<size_t>(n * n), 0);
    auto set = [&v](int i, int j, float value) { v[static_cast<size_t>(j * n + i)] = value; };
    set(30, 60, 10);   // a high
    set(36, 60, 5);    // within 6 of it: no high of its own
    set(43, 60, 5);    // 13 from it: a high
    set(5, 90, 8);     // 5 from the edge
    set(60, 30, -4);   // a low
    Grid g(n, n, v);
    // the flat background counts as no plateau: it reaches the edge
    std::vector<std::string> got;
    for (const Rec &m : mark_texts(g, 2)) got.push_back(m.text + "@" + std::to_string(static_cast<int>(m.pts[0].x)));
    EXPECT_EQ(got, (std::vector<std::string>{"H@30", "10.0@30", "H@43", "5.00@43", "L@60", "-4.00@60"}));
}

namespace {

// The labels of a grid drawn as lines of interval 1 from 0 to max,
// every skip-th level on every xs-th column and ys-th row, in text scale
// times the usual size.
std::vector<Rec> labels_of(Grid &g, int skip, int xs, int ys, float scale, float max)
{
    MetaPlot plot(&g.rep.domain);
    if (!plot.ok()) return {};
    CONT_init();
    CONT_set_fill_colors("1-4", 1);
    CONT_set_type(PLOT_lcont);
    CONT_set_label_type(skip, 0);
    CONT_set_label_space(xs, ys);
    CONT_set_scale(scale);
    CONT_set_intrvl(1);
    CONT_set_range(max, 0);
    CONT_draw(g.get());
    return of_kind(plot.records(), 'T');
}

}  // namespace

TEST(ContDraw, LineLabels)
{
    // levels crossing the bottom and top of each cell half way: labels on
    // the labelled rows, every second level, at the middle of the crossing
    std::vector<float> v;
    for (int j = 0; j < 6; j++)
        for (int i = 0; i < 11; i++) v.push_back(static_cast<float>(i) + 0.5f);
    Grid g(11, 6, v);
    std::vector<Rec> labels = labels_of(g, 2, 20, 3, 1, 10);
    // rows 0 and 3 carry labels; levels 2 to 10 (0 lies below the data)
    std::map<std::string, int> count;
    for (const Rec &l : labels) {
        count[l.text]++;
        EXPECT_TRUE(l.pts[0].y == 0.5f || l.pts[0].y == 3.5f) << l.text << " " << l.pts[0].y;
        EXPECT_FLOAT_EQ(l.pts[0].x, std::stof(l.text) - 0.5f) << l.text;
    }
    EXPECT_EQ(labels.size(), 10u);
    for (const char *t : {"2.0", "4.0", "6.0", "8.0", "10"}) EXPECT_EQ(count[t], 2) << t;
}

// A label that would reach past the frame moves along its line until it
// fits, or is left out: east-west lines labelled on columns 0 and 5 of
// an 11 x 6 grid, in text eight times the usual size (0.6 cells high).
// Column 0's labels stand one cell east, inside the frame (all but the
// narrow "1.0", which fits where it is); level 5, at y = 4.83, reaches
// past the top wherever it stands and is left out.
TEST(ContDraw, LabelsMoveAlongTheirLinesIntoTheFrame)
{
    std::vector<float> v;
    for (int j = 0; j < 6; j++)
        for (int i = 0; i < 11; i++) v.push_back(j < 5 ? static_cast<float>(j) + 0.5f : 5.1f);
    Grid g(11, 6, v);
    std::vector<std::string> got;
    for (const Rec &l : labels_of(g, 1, 5, 20, 8, 6))
        got.push_back(l.text + "@" + std::to_string(l.pts[0].x).substr(0, 3) + "," +
                      std::to_string(l.pts[0].y).substr(0, 3));
    EXPECT_EQ(got, (std::vector<std::string>{"4.0@1.5,3.5", "4.0@5.5,3.5", "3.0@1.5,2.5", "3.0@5.5,2.5",
                                             "2.0@1.5,1.5", "2.0@5.5,1.5", "1.0@0.5,0.5", "1.0@5.5,0.5"}));
}

TEST(ContDraw, PrintedValues)
{
    struct Row {
        const char *name;
        const char *format;
        std::vector<std::string> texts;
    };
    const Row rows[] = {
        {"the number format", "value", {"272", "-4", "0.5"}},
        {"a printf format", "value:%6.1f K", {" 271.6 K", "  -4.0 K", "   0.5 K"}},
        {"every second column", "value:sk=2", {"272", "0.5"}},
        // cut to the text buffer, never past it
        {"a huge width", "value:%500f", {std::string(63, ' '), std::string(63, ' '), std::string(63, ' ')}},
    };
    for (const Row &r : rows) {
        Grid g(3, 2, {271.62f, -4.0f, 0.5f, M, M, M});
        MetaPlot plot(&g.rep.domain);
        ASSERT_TRUE(plot.ok());
        CONT_init();
        CONT_set_format(PLOT_gvalue, r.format);
        CONT_format_decode_type(r.format);
        CONT_set_fill_colors("1-8", 1);
        CONT_set_range(271.62f, -4);
        EXPECT_EQ(CONT_draw(g.get()), -1);
        std::vector<std::string> got = texts(plot.records());
        EXPECT_EQ(got, r.texts) << r.name;
    }
}

namespace {

// A plot opened through the plot frame on a text metafile, so the bar has
// the frame's plot box and margins.
struct FramePlot {
    explicit FramePlot(Grid &g)
    {
        zemtest::enter_scratch_dir();
        RES_put("file_path", zemtest::data_path("").c_str());
        RES_put("device", "m,bar.meta");
        FLAG_resetplot(1);
        PLT_open(DOM_aspect(&g.rep.domain));
        MAP_setup(&g.rep.domain);
    }
    std::vector<Rec> records()
    {
        PLT_close();
        return read_meta("bar.meta");
    }
};

}  // namespace

// The bar's boxes in the band colours (spread over the 8 colours), its
// level texts every (bands / 15 + 1)-th box, or further apart when they
// would run into each other, the right end's text and the bar's label;
// the readout.
TEST(ContDraw, ColourBar)
{
    struct Row {
        int bands, step;
        float base;            // the levels count from here
        size_t box_texts;
    };
    const Row rows[] = {
        {45, 4, 0, 11},        // 44 stands too close to the end's 45
        {14, 1, 0, 14},
        {14, 2, 4970, 7},      // four-digit levels need two boxes each
    };
    for (const Row &r : rows) {
        Grid g(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        FramePlot plot(g);
        CONT_init();
        CONT_set_fill_colors("1-8", 1);
        CONT_set_type(PLOT_fcont);
        CONT_set_intrvl(r.base > 0 ? 70 : 1);
        float top = r.base + static_cast<float>(r.bands) * (r.base > 0 ? 70 : 1);
        CONT_set_range(top - 0.5f, r.base);
        ASSERT_EQ(CONT_set_cont_ext(g.get()), 0);
        ASSERT_EQ(CONT_get_num_cont(), r.bands);
        gsel_norm_tran(1);
        ASSERT_EQ(CONT_draw_bar(1, "m"), 0);
        Glim box = st.bar_lim;
        float mid = (box.y_min + box.y_max) / 2, height = 0.35f * (box.y_max - box.y_min);
        // the readout gives the level at the left edge of each box
        for (int k : {0, 1, r.bands - 1})
            EXPECT_FLOAT_EQ(CONT_get_bar_value(box.x_min + (k + 0.5f) * st.bar_inc, mid),
                            st.conlo + static_cast<float>(k) * CONT_get_intrvl());
        EXPECT_EQ(CONT_get_bar_value(box.x_min - 0.01f, mid), M);
        EXPECT_EQ(CONT_get_bar_value(box.x_min + 0.01f, box.y_max + 0.01f), M);
        std::vector<Rec> recs = plot.records();
        std::vector<Rec> boxes = of_kind(recs, 'F', 1);
        ASSERT_EQ(boxes.size(), static_cast<size_t>(r.bands));
        // more bands than the 8 colours: band k of n takes colour k * 8 / n,
        // so the colours keep their order and none comes back
        for (size_t k = 0; k < boxes.size(); k++)
            EXPECT_EQ(boxes[k].color, static_cast<int>(k * 8 / boxes.size()) + 1) << k;
        std::vector<Rec> t = of_kind(recs, 'T', 1);
        ASSERT_EQ(t.size(), r.box_texts + 2) << r.bands;
        EXPECT_EQ(t.back().text, "m");
        t.pop_back();
        for (size_t i = 0; i < t.size(); i++) {
            float at = (t[i].pts[0].x - box.x_min) / st.bar_inc;
            EXPECT_NEAR(at, std::round(at), 1e-3) << t[i].text;
            if (i + 1 < t.size()) {
                EXPECT_NEAR(at, static_cast<float>(i * r.step), 1e-3) << t[i].text;
                float room = t[i + 1].pts[0].x - t[i].pts[0].x;
                EXPECT_GE(room, (gtext_width(t[i].text.c_str(), height) + gtext_width(t[i + 1].text.c_str(), height)) / 2)
                    << t[i].text << " runs into " << t[i + 1].text;
            }
        }
        EXPECT_FLOAT_EQ(t.back().pts[0].x, box.x_max);
        EXPECT_EQ(std::stof(t.back().text), top);
    }
}
