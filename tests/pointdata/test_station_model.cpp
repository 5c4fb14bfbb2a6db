// Station-plot attributes, plot formats and station models: the items of
// a plot format and of plot_param, the plot set-up from the resources,
// values as text, and every kind of value drawn at a station into a text
// metafile whose world window is 300 units high (text height 5.4).
#include "meta_records.h"
#include "zemraw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using metatest::Rec;

constexpr float M = -9999;
constexpr int MI = -9999;
constexpr float V = 300;   // the height of the test world window

// A plot open on the metafile with the shipped colour table, every draw
// switch on and no plot resources, and no text drawn yet (texts keep
// clear of those drawn before them in one drawing); the plot set up with
// scale 1.
void open_plot(const char *file = "out.meta")
{
    ASSERT_TRUE(metatest::open(file));
    PLT_text_clear();
    CLR_read_table(nullptr);
    Domain d{};
    DOM_init(&d);
    char dom[] = "ll,40,-100,61,41,1,1";
    DOM_decode(dom, &d);
    MAP_domain(&d);
    FLAG_resetplot(1);
    FLAG_set(FL_plot_type, PLOT_data);
    for (const char *r : {"plot_param", "plot_format", "con_base", "con_interval", "color_data"}) RES_put(r, "");
}

std::vector<Rec> close_plot(const char *file = "out.meta")
{
    metatest::close();
    return metatest::read(file);
}

RAW_data value(int type, const char *format, const char *text, float v0, float v1 = M, float x = 100,
               float y = 100)
{
    RAW_data d{};
    const float v[2] = {v0, v1};
    RAW_set(&d, x, y, type, format, text, v);
    return d;
}

// The records of one value drawn at (100, 100) with the plot set up
// from the resources given.
std::vector<Rec> draw_one(RAW_data d, int *result = nullptr, const char *param = "")
{
    zemtest::enter_scratch_dir();
    open_plot();
    RES_put("plot_param", param);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_reset_line();
    const int got = RAW_plot_data(&d);
    if (result) *result = got;
    return close_plot();
}

std::string kinds(const std::vector<Rec> &recs)
{
    std::string s;
    for (const Rec &r : recs) s += (s.empty() ? "" : " ") + r.kind;
    return s;
}

// The area of a polygon.
float area(const std::vector<Gpt> &p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); i++) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return static_cast<float>(std::fabs(a) / 2);
}

float length(const Rec &r) { return std::hypot(r.pts.back().x - r.pts[0].x, r.pts.back().y - r.pts[0].y); }

}  // namespace

// Items of a plot format over fresh attributes: the type named last, the
// offsets and alignment of places and "xy=", the limits of "sc=", cut
// texts, and numbers that are no numbers.
TEST(PlotFormat, Items)
{
    zemtest::enter_scratch_dir();
    open_plot();
    const int red = CLR_get_ind("red");
    ASSERT_GE(red, 0);
    struct Case {
        const char *fmt;
        int type;
        float x, y, scale;
        int hor, vert, color;
        const char *format, *text;
        int marker;
        float mn, mx;
        int skip;
    } cases[] = {
        {"ul:%5.1f:co=red", 2, -0.012f, 0.02f, 1, 3, 3, red, "%5.1f", "", 0, M, M, 1},
        {"UL:CO=Red", 0, -0.012f, 0.02f, 1, 3, 3, red, "", "", 0, M, M, 1},
        {"lr", 0, 0.012f, -0.02f, 1, 1, 3, MI, "", "", 0, M, M, 1},
        {"xy=1-1", 0, 0.012f, -0.02f, 1, 1, 3, MI, "", "", 0, M, M, 1},
        {"xy=-2 0", 0, -0.024f, 0, 1, 3, 3, MI, "", "", 0, M, M, 1},
        {"xy=0", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"xy=nan", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"sc=0.005", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"sc=0.5", 0, 0, 0, 0.5f, 2, 3, MI, "", "", 0, M, M, 1},
        {"sc=1001", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"sc=nan", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"ta=rb", 0, 0, 0, 1, 3, 5, MI, "", "", 0, M, M, 1},
        {"ta=r", 0, 0, 0, 1, 3, 3, MI, "", "", 0, M, M, 1},
        {"ta=LS", 0, 0, 0, 1, 1, 4, MI, "", "", 0, M, M, 1},
        {"fm=%.2f", 2, 0, 0, 1, 2, 3, MI, "%.2f", "", 0, M, M, 1},
        {"%z.2f:wbarb", 32, 0, 0, 1, 2, 3, MI, "%z.2f", "", 0, M, M, 1},
        {"wbarb:%z.2f", 2, 0, 0, 1, 2, 3, MI, "%z.2f", "", 0, M, M, 1},
        {"tx=0123456789abc", 0, 0, 0, 1, 2, 3, MI, "", "012345678", 0, M, M, 1},
        {"mk=circle", 0, 0, 0, 1, 2, 3, MI, "", "", 4, M, M, 1},
        {"mk=ITRI", 0, 0, 0, 1, 2, 3, MI, "", "", 9, M, M, 1},
        {"mk=12", 0, 0, 0, 1, 2, 3, MI, "", "", 12, M, M, 1},
        {"mn=-5:mx=30", 0, 0, 0, 1, 2, 3, MI, "", "", 0, -5, 30, 1},
        {"mn=nan:mx=inf", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"sk=3", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 3},
        {"sk=0", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"value:cloud:zz::", 31, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
        {"", 0, 0, 0, 1, 2, 3, MI, "", "", 0, M, M, 1},
    };
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        RAW_attribs a{};
        RAW_init_attrib(&a);
        EXPECT_EQ(RAW_parse_format(&a, c.fmt), c.type) << c.fmt;
        EXPECT_FLOAT_EQ(a.x, c.x) << c.fmt;
        EXPECT_FLOAT_EQ(a.y, c.y) << c.fmt;
        EXPECT_FLOAT_EQ(a.scale, c.scale) << c.fmt;
        EXPECT_EQ(a.hor, c.hor) << c.fmt;
        EXPECT_EQ(a.vert, c.vert) << c.fmt;
        EXPECT_EQ(a.attrib.color, c.color) << c.fmt;
        EXPECT_STREQ(a.format, c.format) << c.fmt;
        EXPECT_STREQ(a.text, c.text) << c.fmt;
        EXPECT_EQ(a.marker, c.marker) << c.fmt;
        EXPECT_FLOAT_EQ(a.min, c.mn) << c.fmt;
        EXPECT_FLOAT_EQ(a.max, c.mx) << c.fmt;
        EXPECT_EQ(a.skip, c.skip) << c.fmt;
    }
    // texts past their members are cut, with a message
    RAW_attribs a{};
    RAW_init_attrib(&a);
    const std::string longer(500, 'f');
    RAW_parse_format(&a, ("%" + longer + ":sf=" + longer).c_str());
    EXPECT_EQ(std::string(a.format), ("%" + longer).substr(0, 59));
    EXPECT_EQ(std::string(a.symbol), longer.substr(0, 39));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cut to 9"), std::string::npos);
    EXPECT_NE(err.find("cut to 59"), std::string::npos);
    EXPECT_NE(err.find("cut to 39"), std::string::npos);
    close_plot();
}

// The plot set-up: plot_param words (a bare keyword has no value),
// plot_format naming the type, con_base and con_interval, and the
// alignment that follows the sign of the offset.
TEST(PlotFormat, PlotSetUp)
{
    zemtest::enter_scratch_dir();
    struct Case {
        const char *param;
        float x, y;
        int hor, skip;
        const char *text;
        int marker, line, bar;
    } cases[] = {
        {"xy=-1:0", -0.012f, 0, 3, 1, "", 0, 0, MI},
        {"xy=1:2", 0.012f, 0.04f, 1, 1, "", 0, 0, MI},
        {"cl", -0.015f, 0, 3, 1, "", 0, 0, MI},
        {"cr", 0.015f, 0, 1, 1, "", 0, 0, MI},
        {"uc", 0, 0.02f, 2, 1, "", 0, 0, MI},
        {"skip=3", 0, 0, 2, 3, "", 0, 0, MI},
        {"skip", 0, 0, 2, 1, "", 0, 0, MI},
        {"SKIP=0", 0, 0, 2, 1, "", 0, 0, MI},
        {"text=abc", 0, 0, 2, 1, "abc", 0, 0, MI},
        {"text", 0, 0, 2, 1, "", 0, 0, MI},
        {"text=%s%n", 0, 0, 2, 1, "%s%n", 0, 0, MI},
        {"mark=cld", 0, 0, 2, 1, "", 1001, 0, MI},
        {"mark=star", 0, 0, 2, 1, "", 3, 0, MI},
        {"mark", 0, 0, 2, 1, "", 0, 0, MI},
        {"line", 0, 0, 2, 1, "", 0, 1, MI},
        {"lines", 0, 0, 2, 1, "", 0, 0, MI},
        {"ybar", 0, 0, 2, 1, "", 0, 0, 0},
        {"ybar=500", 0, 0, 2, 1, "", 0, 0, 500},
        {"skip=2,ur,ybar", 0.012f, 0.02f, 1, 2, "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        open_plot();
        RES_put("plot_param", c.param);
        ASSERT_EQ(RAW_plot_init(nullptr, 1), 0) << c.param;
        const RAW_attribs *a = RAW_get_plot_attrib();
        EXPECT_FLOAT_EQ(a->x, c.x) << c.param;
        EXPECT_FLOAT_EQ(a->y, c.y) << c.param;
        EXPECT_EQ(a->hor, c.hor) << c.param;
        EXPECT_EQ(a->skip, c.skip) << c.param;
        EXPECT_STREQ(a->text, c.text) << c.param;
        EXPECT_EQ(a->marker, c.marker) << c.param;
        EXPECT_EQ(a->line, c.line) << c.param;
        EXPECT_EQ(a->bar, c.bar) << c.param;
        int h, v;
        GPH_get_text_align(&h, &v);
        EXPECT_EQ(h, c.hor) << c.param;
        close_plot();
    }

    open_plot();
    RES_put("plot_format", "%.1f:wbarb");
    RES_put("con_base", ">0,<100");
    RES_put("con_interval", "10");
    ASSERT_EQ(RAW_plot_init(nullptr, 2), 0);
    const RAW_attribs *a = RAW_get_plot_attrib();
    EXPECT_EQ(a->type, PLOT_wbarb);
    EXPECT_STREQ(a->format, "%.1f");
    EXPECT_FLOAT_EQ(a->scale, 2);
    EXPECT_EQ(a->attrib.color, CLR_get_ind("green"));   // color_data's default
    float mx, mn;
    RAW_get_range(&mx, &mn);
    EXPECT_FLOAT_EQ(mn, 0);
    EXPECT_FLOAT_EQ(mx, 100);
    EXPECT_FLOAT_EQ(CONT_get_base(), 0);
    EXPECT_FLOAT_EQ(RAW_get_intrvl(), 10);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 10);
    EXPECT_EQ(CONT_get_type(), PLOT_fcont);

    testing::internal::CaptureStderr();
    RES_put("con_base", "nan,5");
    RES_put("con_interval", "nan");
    RES_put("plot_format", "");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("con_base"), std::string::npos);
    RAW_get_range(&mx, &mn);
    EXPECT_FLOAT_EQ(mn, M);
    EXPECT_FLOAT_EQ(CONT_get_base(), 5);
    EXPECT_FLOAT_EQ(RAW_get_intrvl(), M);

    FLAG_set(FL_plot_type, PLOT_none);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), -1);
    FLAG_set(FL_plot_type, PLOT_data);
    FLAG_setplot(DRAW_all, 0);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), -1);
    close_plot();
}

// Values as text by plot type in the current format; user formats that
// are not one number conversion give way to the default; the text is
// bounded by the caller's size.
TEST(PlotFormat, ValuesAsText)
{
    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Case {
        int type;
        const char *format, *data;
        float v0, v1;
        const char *text;
    } cases[] = {
        {PLOT_data, "", "abc", 5, M, "abc"},
        {PLOT_data, "", "", 12.6f, M, "13"},
        {PLOT_data, "%.2f", "", 12.6f, M, "12.60"},
        {PLOT_text, "", "KDEN", 1, M, "KDEN"},
        {PLOT_cloud, "", "8", M, M, "8"},
        {PLOT_value, "", "", M, M, "keep"},
        {PLOT_value, "", "", -0.4f, M, "-0"},
        {PLOT_value, "%z.2f", "", 0.25f, M, ".25"},
        {PLOT_value, "%z.2f", "", -0.25f, M, "-.25"},
        {PLOT_value, "T=%.1f%%", "", 5, M, "T=5.0%"},
        {PLOT_int, "", "", 7.9f, M, "7"},
        {PLOT_int, "%.1f", "", -7.9f, M, "-7.0"},
        {PLOT_int, "%3d", "", 12, M, " 12"},
        {PLOT_wbarb, "", "", 270, 10, "270-10"},
        {PLOT_value, "%s", "", 13, M, "13"},
        {PLOT_value, "%n", "", 13, M, "13"},
        {PLOT_value, "%d%d", "", 13, M, "13"},
        {PLOT_value, "%500f", "", 13, M, "13"},
        {PLOT_value, "%5.1z", "", 13, M, "13"},
        {PLOT_line, "", "pre", 1, 2, "keep"},
    };
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        RAW_set_format(c.format);
        RAW_data d = value(c.type, "", c.data, c.v0, c.v1);
        char str[RAW_TEXT_LEN] = "keep";
        RAW_data_to_string(str, &d);
        EXPECT_STREQ(str, c.text) << c.type << " " << c.format;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"%n\" not usable"), std::string::npos) << err;
    RAW_set_format("%.3f");
    RAW_data d = value(PLOT_value, "", "", 123456.5f);
    char small[6] = "";
    RAW_data_to_string(small, &d, sizeof small);
    EXPECT_STREQ(small, "12345");
    close_plot();
}

// A station's readout text: name=value pairs, a new pass starting again,
// a text of 110 characters replaced by the value alone, function entries
// only into an empty text, and the caller's size never passed.
TEST(PlotFormat, ReadoutText)
{
    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_set_format("");
    VAR_data t{}, td{}, fn{};
    std::snprintf(t.name, sizeof t.name, "t");
    std::snprintf(td.name, sizeof td.name, "td");
    std::snprintf(fn.name, sizeof fn.name, "f");
    fn.flag = 12;
    RAW_data vt = value(PLOT_value, "", "", 12), vd = value(PLOT_value, "", "", 5);
    char str[200] = "";
    RAW_set_var_string(&t, &vt, str, sizeof str);
    RAW_set_var_string(&td, &vd, str, sizeof str);
    EXPECT_STREQ(str, "t=12 td=5 ");
    RAW_set_var_string(&fn, &vt, str, sizeof str);
    EXPECT_STREQ(str, "t=12 td=5 ");
    RAW_set_var_string(&t, &vd, str, sizeof str);
    EXPECT_STREQ(str, "t=5 ");
    str[0] = '\0';
    RAW_set_var_string(&fn, &vt, str, sizeof str);
    EXPECT_STREQ(str, "12");
    std::string full(110, 'x');
    std::snprintf(str, sizeof str, "%s", full.c_str());
    RAW_set_var_string(&td, &vd, str, sizeof str);
    EXPECT_STREQ(str, "5");
    char small[8] = "t=1 ";
    RAW_set_var_string(&td, &vd, small, sizeof small);
    EXPECT_STREQ(small, "t=1 td=");
    close_plot();
}

// Every kind of value at (100, 100): what is drawn, where, in which
// alignment; texts are drawn as they are.
TEST(StationModel, DrawsByType)
{
    const int red = [] {
        zemtest::enter_scratch_dir();
        open_plot();
        const int r = CLR_get_ind("red");
        close_plot();
        return r;
    }();
    struct Case {
        int type;
        const char *format, *data;
        float v0, v1;
        const char *kinds, *text;
        float x, y;
        int hor;
    } cases[] = {
        {PLOT_value, "%z.2f", "", 0.25f, M, "TE", ".25", 100, 100, 2},
        {PLOT_value, "%z.2f", "", -0.25f, M, "TE", "-.25", 100, 100, 2},
        {PLOT_value, "", "", 0.25f, M, "TE", "0", 100, 100, 2},
        {PLOT_value, "ul:%5.1f:co=red", "", 5556.1f, M, "TE", "5556.1", 96.4f, 106, 3},
        {PLOT_value, "xy=1-1", "", 7, M, "TE", "7", 103.6f, 94, 1},
        {PLOT_value, "sc=0.5:lr", "", 7, M, "TE", "7", 101.8f, 97, 1},
        {PLOT_value, "", "M", M, M, "TE", "M", 100, 100, 2},
        {PLOT_value, "", "", M, M, "", "", 0, 0, 0},
        {PLOT_int, "", "", -7.9f, M, "TE", "-7", 100, 100, 2},
        {PLOT_int, "%5.1f", "", 7.9f, M, "TE", "  7.9", 100, 100, 2},   // a number format makes it a value
        {PLOT_text, "", "%s%n", M, M, "TE", "%s%n", 100, 100, 2},
        {PLOT_data, "tx=%n%s", "abc", 1, M, "TE", "%n%s", 100, 100, 2},
        {PLOT_data, "", "KDEN", 1, M, "TE", "KDEN", 100, 100, 2},
        {PLOT_mark, "", "star", M, M, "PM", "", 100, 100, 0},
        {PLOT_mark, "", "+", M, M, "PM", "", 100, 100, 0},
        {PLOT_mark, "", "zz", M, M, "", "", 0, 0, 0},
        {PLOT_data, "mk=x", "abc", M, M, "PM", "", 100, 100, 0},
        {PLOT_data, "mk=x", "", M, M, "", "", 0, 0, 0},
        {PLOT_wbarb, "", "", 270, -5, "", "", 0, 0, 0},
        {PLOT_wbarb, "", "", -10, 10, "", "", 0, 0, 0},
        {PLOT_vbarb, "", "", 270, 0, "", "", 0, 0, 0},
        {PLOT_strm, "", "", 270, 0, "", "", 0, 0, 0},
        {PLOT_barb, "", "", 270, 10, "", "", 0, 0, 0},
        {PLOT_symb, "", "ww6", M, M, "", "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        const std::vector<Rec> recs = draw_one(value(c.type, c.format, c.data, c.v0, c.v1));
        const std::string what = std::to_string(c.type) + " " + c.format + " " + c.data;
        EXPECT_EQ(kinds(recs), c.kinds) << what;
        if (recs.empty() || recs[0].kind == "PL") continue;
        EXPECT_NEAR(recs[0].pts[0].x, c.x, 1e-3) << what;
        EXPECT_NEAR(recs[0].pts[0].y, c.y, 1e-3) << what;
        if (recs[0].kind != "TE") continue;
        EXPECT_EQ(recs[0].text, c.text) << what;
        EXPECT_EQ(recs[0].hor, c.hor) << what;
        EXPECT_EQ(recs[0].ver, 3) << what;
        EXPECT_NEAR(recs[0].height, std::string(c.format).find("sc=0.5") == 0 ? 2.7f : 5.4f, 1e-3) << what;
        if (std::string(c.format).find("co=red") != std::string::npos) {
            EXPECT_EQ(recs[0].color, red);
        }
    }

    // a 'z' format writes the text it drew back into the value
    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_data z = value(PLOT_value, "%z.2f", "", -0.25f);
    RAW_plot_data(&z);
    EXPECT_STREQ(z.data, "-.25");
    // a plot-type word in the format changes the value's type
    RAW_data w = value(PLOT_data, "wbarb", "", 270, 10);
    RAW_plot_data(&w);
    EXPECT_EQ(w.type, PLOT_wbarb);
    std::vector<Rec> recs = close_plot();
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0].text, "-.25");

    // an integer under the plot's float format: the integer part printed so
    zemtest::enter_scratch_dir();
    open_plot();
    RES_put("plot_format", "%5.1f");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_data i = value(PLOT_int, "", "", 7.9f);
    RAW_plot_data(&i);
    recs = close_plot();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].text, "  7.0");
}

// Circles, barbs, arrows, tracks and symbols: sizes are parts of the
// window height times the scale; a calm is a circle; the barb of 10 kt
// from 270 points west with one full barb.
TEST(StationModel, WindsCoversSymbols)
{
    const float s = V;
    struct Circle {
        int type;
        const char *data;
        float v0, v1;
        float rad;   // radius of the first circle drawn
        int circles;
    } circles[] = {
        {PLOT_wbarb, "", 270, 0, s * 0.003f, 1},
        {PLOT_cbarb, "", 270, 0, s * 0.013f, 1},
        {PLOT_dbarb, "", 270, 0, s * 0.003f, 2},
        {PLOT_cloud, "0", M, M, s * 0.01f, 1},
        {PLOT_data, "cld", 5, M, s * 0.01f, 1},
    };
    for (const Circle &c : circles) {
        const std::vector<Rec> recs =
            draw_one(value(c.type, "", c.data, c.v0, c.v1), nullptr, c.type == PLOT_data ? "mark=cld" : "");
        const std::vector<Rec> pl = metatest::of(recs, "PL");
        ASSERT_EQ(static_cast<int>(pl.size()), c.circles) << c.type;
        const Glim b = metatest::bounds({pl[0]});
        EXPECT_NEAR((b.x_max - b.x_min) / 2, c.rad, 1e-3) << c.type;
        EXPECT_NEAR((b.x_max + b.x_min) / 2, 100, 1e-3) << c.type;
    }

    // covers: the filled part of the circle
    for (auto [cover, part] : {std::pair{'8', 1.0f}, {'3', 0.25f}, {'5', 0.5f}, {'0', 0.0f}, {'M', 0.0f}}) {
        const char data[2] = {cover, 0};
        const std::vector<Rec> recs = draw_one(value(PLOT_cloud, "", data, M));
        float filled = 0;
        for (const Rec &r : metatest::of(recs, "FA")) filled += area(r.pts);
        const float r = s * 0.01f;
        EXPECT_NEAR(filled / (static_cast<float>(M_PI) * r * r), part, 0.05) << cover;
        EXPECT_FALSE(metatest::of(recs, "PL").empty()) << cover;
    }

    // barbs: 10 kt from 270 a staff to the west and one full barb; 5 kt a half barb
    for (auto [spd, lines] : {std::pair{10.0f, 2}, {5.0f, 2}, {20.0f, 3}}) {
        const std::vector<Rec> pl = metatest::of(draw_one(value(PLOT_wbarb, "", "", 270, spd)), "PL");
        ASSERT_EQ(static_cast<int>(pl.size()), lines) << spd;
        EXPECT_NEAR(pl[0].pts[0].x, 100, 1e-3);
        EXPECT_NEAR(pl[0].pts[1].x, 100 - s * 0.05f, 1e-2);
        EXPECT_NEAR(pl[0].pts[1].y, 100, 1e-2);
        const float full = s * 0.05f * std::hypot(0.12f, 0.5f);
        EXPECT_NEAR(length(pl[1]), spd == 5 ? full / 2 : full, 0.05) << spd;
    }
    // a cbarb starts its staff 0.01 of the height from the station
    const std::vector<Rec> cb = metatest::of(draw_one(value(PLOT_cbarb, "", "", 270, 10)), "PL");
    ASSERT_FALSE(cb.empty());
    EXPECT_NEAR(cb[0].pts[0].x, 100 - s * 0.01f, 1e-2);

    // an arrow of 100 kt: 1.852 units long, head of two lines
    const std::vector<Rec> vb = metatest::of(draw_one(value(PLOT_vbarb, "", "", 270, 100)), "PL");
    ASSERT_EQ(vb.size(), 3u);
    EXPECT_NEAR(length(vb[0]), 1.852f, 1e-3);

    // a symbol of the shipped file, drawn at 0.03 of the height
    const std::vector<Rec> sy = draw_one(value(PLOT_symb, "", "ww61", M));
    ASSERT_FALSE(sy.empty());
    const Glim b = metatest::bounds(sy);
    EXPECT_LE(b.x_max - b.x_min, s * 0.03f + 1e-3);
    EXPECT_GT(b.x_max - b.x_min, 0);
}

// Limits, band colours, fixed texts, bars and the draw switches.
TEST(StationModel, LimitsAndSwitches)
{
    zemtest::enter_scratch_dir();
    open_plot();
    RES_put("plot_format", "mn=0:mx=10");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Case {
        float v;
        const char *data;
        int result;
    } cases[] = {{-1, "", -1}, {11, "", -1}, {0, "", 0}, {10, "", 0}, {M, "M", 0}};
    float x = 0;   // each at a station of its own, so no text covers another
    for (const Case &c : cases) {
        RAW_data d = value(PLOT_value, "", c.data, c.v, M, x += 40);
        EXPECT_EQ(RAW_plot_data(&d), c.result) << c.v;
    }
    // a value's own limits hold after the plot's test
    RAW_data d = value(PLOT_value, "mx=5", "", 7, M, x += 40);
    EXPECT_EQ(RAW_plot_data(&d), 0);
    std::vector<Rec> recs = close_plot();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[2].text, "M");

    // con_base ">0" hides negative values and bands start at 0
    zemtest::enter_scratch_dir();
    open_plot();
    RES_put("con_base", ">0");
    RES_put("con_interval", "10");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_data neg = value(PLOT_value, "", "", -3), pos = value(PLOT_value, "", "", 15),
             wind = value(PLOT_wbarb, "", "", 270, 25);
    EXPECT_EQ(RAW_plot_data(&neg), -1);
    EXPECT_EQ(RAW_plot_data(&pos), 0);
    EXPECT_EQ(RAW_plot_data(&wind), 0);
    Gattribs band15{}, band25{};
    ATTRIB_init(&band15);
    ATTRIB_init(&band25);
    CONT_get_fill_attrib(15, &band15);
    CONT_get_fill_attrib(25, &band25);
    recs = close_plot();
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0].color, band15.color);
    EXPECT_EQ(recs.back().color, band25.color);   // winds by their speed
    EXPECT_NE(band15.color, band25.color);

    // a fixed text for every value; a bar down to its base line
    for (auto [param, kind] : {std::pair{"text=%n%s", "TE"}, {"ybar=40", "PL"}}) {
        zemtest::enter_scratch_dir();
        open_plot();
        RES_put("plot_param", param);
        ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
        RAW_data w = value(PLOT_wbarb, "", "", 270, 25);
        RAW_plot_data(&w);
        recs = close_plot();
        ASSERT_EQ(recs.size(), 1u) << param;
        EXPECT_EQ(recs[0].kind, kind);
        if (recs[0].kind == "TE") {
            EXPECT_EQ(recs[0].text, "%n%s");
        } else {
            EXPECT_NEAR(recs[0].pts[1].y, 40, 1e-3);
        }
    }

    // data drawing off or no plot type: nothing, -1 for every value
    for (int off : {0, 1}) {
        zemtest::enter_scratch_dir();
        open_plot();
        ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
        if (off) FLAG_setplot(DRAW_data, 0);
        else FLAG_set(FL_plot_type, PLOT_none);
        for (int type : {PLOT_data, PLOT_value, PLOT_wbarb, PLOT_cloud, PLOT_line}) {
            RAW_data v = value(type, "", "8", 270, 10);
            EXPECT_EQ(RAW_plot_data(&v), -1) << type;
        }
        EXPECT_TRUE(close_plot().empty());
    }
}

// Lines between stations: "post" draws from its station to the next one,
// "pre" from the previous station, other values to a latitude and
// longitude or, without one, from the previous station; plot_param
// "line" joins every station.
TEST(StationModel, Lines)
{
    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_reset_line();
    const char *texts[] = {"", "post", "", "pre"};
    for (int i = 0; i < 4; i++) {
        RAW_data d = value(PLOT_line, "", texts[i], M, M, 10.0f * i, 0);
        if (i == 3) d.data[0] = 'P';   // words in any case
        EXPECT_EQ(RAW_plot_data(&d), 0);
    }
    std::vector<Rec> recs = close_plot();
    // 1: nothing before it; 2 post: nothing yet; 3: post segment 10-20 and
    // its own from 10; 4 pre: 20-30
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_FLOAT_EQ(recs[0].pts[0].x, 10);
    EXPECT_FLOAT_EQ(recs[0].pts[1].x, 20);
    EXPECT_FLOAT_EQ(recs[2].pts[0].x, 20);
    EXPECT_FLOAT_EQ(recs[2].pts[1].x, 30);

    zemtest::enter_scratch_dir();
    open_plot();
    RES_put("plot_param", "line");
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    RAW_reset_line();
    for (int i = 0; i < 3; i++) {
        RAW_data d = value(PLOT_value, "", "", 5, M, 10.0f * i, 5);
        RAW_plot_data(&d);
        RAW_plot_data(&d);   // every value at a station joins it to the one before
    }
    recs = close_plot();
    ASSERT_EQ(kinds(recs), "PL PL PL PL");
    EXPECT_FLOAT_EQ(recs[0].pts[0].x, 0);
    EXPECT_FLOAT_EQ(recs[3].pts[1].x, 20);
}

// One station model drawn by itself, whole or not at all: beside a model
// drawn before it, it draws nothing, not even its barb; a row higher it
// is drawn whole.
TEST(StationModel, OneModelWholeOrNothing)
{
    zemtest::enter_scratch_dir();
    auto model = [](float x, float y) {
        std::vector<RAW_data> v = {value(PLOT_value, "ul:%.0f", "", -3, M, x, y),
                                   value(PLOT_value, "ur:%.0f", "", 1013, M, x, y),
                                   value(PLOT_wbarb, "", "", 270, 25, x, y)};
        return RAW_plot_model(v.data(), static_cast<int>(v.size()));
    };
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    EXPECT_EQ(model(100, 100), 0);
    const size_t alone = close_plot().size();
    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    EXPECT_EQ(model(100, 100), 0);
    EXPECT_EQ(model(104, 100), -1);
    EXPECT_EQ(model(100, 100 + 0.06f * V), 0);
    EXPECT_EQ(close_plot().size(), 2 * alone);
}

// A station model's texts keep clear of the texts drawn before them in
// the drawing: a second model 4 units beside the first loses its three
// numbers (its barb is drawn all the same), a third a row of models
// higher keeps them, and in a new drawing the second keeps its own.
TEST(StationModel, TextsKeepClearOfTextsDrawn)
{
    zemtest::enter_scratch_dir();
    auto model = [](float x, float y) {
        const struct {
            const char *format;
            float v0, v1;
            int type;
        } values[] = {{"ul:%.0f", -3, M, PLOT_value},
                      {"ll:%.0f", 92, M, PLOT_value},
                      {"ur:%.0f", 1013, M, PLOT_value},
                      {"", 270, 25, PLOT_wbarb}};
        for (const auto &v : values) {
            RAW_data d = value(v.type, v.format, "", v.v0, v.v1, x, y);
            EXPECT_EQ(RAW_plot_data(&d), 0) << v.format;
        }
    };
    auto texts = [](const std::vector<Rec> &recs) {
        std::vector<std::pair<std::string, float>> out;   // text and x
        for (const Rec &r : recs)
            if (r.kind == "TE") out.push_back({r.text, r.pts[0].x});
        return out;
    };
    auto barbs = [](const std::vector<Rec> &recs) {
        std::vector<float> staffs;   // x where each staff starts
        for (const Rec &r : recs)
            if (r.kind == "PL" && r.pts.size() == 2 && std::fabs(r.pts[0].y - r.pts[1].y) < 1e-3f &&
                r.pts[1].x < r.pts[0].x)
                staffs.push_back(r.pts[0].x);
        return staffs;
    };
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    model(100, 100);
    model(104, 100);
    model(100, 100 + 0.06f * V);
    std::vector<Rec> recs = close_plot();
    using T = std::vector<std::pair<std::string, float>>;
    EXPECT_EQ(texts(recs), (T{{"-3", 96.4f}, {"92", 96.4f}, {"1013", 103.6f}, {"-3", 96.4f}, {"92", 96.4f},
                              {"1013", 103.6f}}));
    EXPECT_EQ(barbs(recs), (std::vector<float>{100, 104, 100}));

    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    model(104, 100);
    recs = close_plot();
    EXPECT_EQ(texts(recs), (T{{"-3", 100.4f}, {"92", 100.4f}, {"1013", 107.6f}}));
}

// The station thinning on the test map (1 degree a grid cell, 130 W to
// 70 W, 60 N to 20 N), of stations drawn as markers, which take no room
// among the texts: one station a cell, the best priority (the smallest
// number; none after any), the first among equals; cells of half a
// spacing (2) and of two spacings (-2); none off the grid; all without
// thinning.
TEST(StationThinning, BestPriorityOfEachCell)
{
    zemtest::enter_scratch_dir();
    open_plot();
    ASSERT_EQ(RAW_plot_init(nullptr, 1), 0);
    struct Station {
        float lat, lon;
        int prior;
    };
    const struct Case {
        const char *what;
        int limit;
        std::vector<Station> stations;
        std::vector<int> keep;
    } cases[] = {
        {"better priority second", 1, {{40.2f, -100.2f, 5}, {40.4f, -100.4f, 3}}, {0, 1}},
        {"equal priorities", 1, {{40.2f, -100.2f, 3}, {40.4f, -100.4f, 3}}, {1, 0}},
        {"no priority first", 1, {{40.2f, -100.2f, MI}, {40.4f, -100.4f, 9}}, {0, 1}},
        {"two cells", 1, {{40.2f, -100.2f, 5}, {41.4f, -100.4f, 3}}, {1, 1}},
        {"half-spacing cells", 2, {{40.2f, -100.2f, 5}, {40.2f, -100.7f, 3}}, {1, 1}},
        {"one cell of a spacing", 1, {{40.2f, -100.2f, 5}, {40.2f, -100.7f, 3}}, {0, 1}},
        {"two-spacing cells", -2, {{40.2f, -100.2f, 5}, {41.3f, -101.4f, 5}}, {1, 0}},
        {"off the grid", 1, {{70, -100, 1}, {40.2f, -100.2f, 5}}, {0, 1}},
        {"no thinning", 0, {{40.2f, -100.2f, 5}, {40.4f, -100.4f, 3}, {70, -100, 1}}, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        const size_t n = c.stations.size();
        std::vector<float> x(n), y(n);
        std::vector<int> prior(n), keep(n, -1), of(n);
        std::vector<RAW_data> marks(n);
        for (size_t i = 0; i < n; i++) {
            MAP_tran(c.stations[i].lat, c.stations[i].lon, &x[i], &y[i]);
            prior[i] = c.stations[i].prior;
            marks[i] = value(PLOT_mark, "", "plus", M, M, x[i], y[i]);
            of[i] = static_cast<int>(i);
        }
        MAP_set_plot_limit(c.limit);
        const int num = static_cast<int>(n);
        const int kept = RAW_plot_stations(num, marks.data(), of.data(), num, x.data(), y.data(), prior.data(),
                                           keep.data());
        EXPECT_EQ(keep, c.keep) << c.what;
        EXPECT_EQ(kept, std::count(c.keep.begin(), c.keep.end(), 1)) << c.what;
        // the thinning alone, kept for the library's callers, agrees
        std::vector<int> alone(n, -1);
        EXPECT_EQ(RAW_thin_stations(num, x.data(), y.data(), prior.data(), alone.data()), kept) << c.what;
        EXPECT_EQ(alone, c.keep) << c.what;
    }
    MAP_set_plot_limit(0);
    close_plot();
}
