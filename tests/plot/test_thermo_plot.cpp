// The diagram plot drawn into an open window (the redraw path) and read
// back from the display list: where the background lines run, the label
// texts, the sounding and parcel curves, barbs and heights, the values
// panel, the spacings of the plot parameters and the title.
#include "plot_util.h"
#include "grid/grib_examples.h"
#include "meta_read.h"
#include "zemgrd.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

using plottest::M;
using plottest::Rec;

namespace {

// Whether a segment of the background passes (x, y) in transform 2.
bool passes(const std::vector<Rec> &lines, float x, float y, float tol)
{
    for (const Rec &r : lines)
        for (size_t i = 0; i + 1 < r.pts.size(); i++) {
            Gpt a = r.pts[i], b = r.pts[i + 1];
            float dx = b.x - a.x, dy = b.y - a.y;
            float len2 = dx * dx + dy * dy;
            if (len2 == 0) continue;
            float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0f, 1.0f);
            float ex = a.x + t * dx - x, ey = a.y + t * dy - y;
            if (std::sqrt(ex * ex + ey * ey) < tol) return true;
        }
    return false;
}

bool has(const std::vector<std::string> &list, const std::string &s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

int colour(const char *name) { return CLR_get_ind(name); }

}  // namespace

TEST(ThermoPlot, SkewTBackgroundAt500hPa)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    plottest::draw(62);
    auto all = plottest::records();
    auto lines = plottest::of(all, 30, "Thermo Diagram");
    ASSERT_FALSE(lines.empty());
    std::vector<Rec> iso, dry, moist, mix;
    for (const Rec &r : lines) {
        if (r.tran != 2) continue;
        if (r.color == colour("blue")) iso.push_back(r);
        if (r.color == colour("green")) dry.push_back(r);
        if (r.color == colour("cyan")) moist.push_back(r);
        if (r.color == colour("yellow")) mix.push_back(r);
    }
    EXPECT_TRUE(passes(iso, 28.685f, -6.2146f, 0.01f));     // 0 C isotherm
    EXPECT_TRUE(passes(iso, 20.0f, -std::log(500.0f), 0.01f));   // the 500 hPa isobar
    float x525 = 0, y525 = 0;                               // 0 C between two isobars
    MAP_tran(0, 525, &x525, &y525);
    EXPECT_TRUE(passes(iso, x525, y525, 0.01f));
    EXPECT_FALSE(passes(iso, x525 + 2, y525, 0.01f));
    EXPECT_TRUE(passes(dry, -4.031f, -6.2146f, 0.05f));     // 293.15 K dry adiabat
    EXPECT_TRUE(passes(moist, 19.92f, -6.2146f, 0.1f));     // 20 C moist adiabat
    EXPECT_TRUE(passes(mix, 32.30f, -6.2146f, 0.05f));      // 10 g/kg
    EXPECT_TRUE(plottest::all_points_sane(all));

    auto labels = plottest::texts(all, "Thermo Diagram");
    for (const char *want : {"0.1", "0.2", "0.6", "1.0", "2.0", "3.0", "5.0", "10.0", "20.0", "40.0", "g/kg",
                             "1000", " 500", "mb", "  0", "C"})
        EXPECT_TRUE(has(labels, want)) << want;
    for (const char *absent : {"4.0", "7.5", "15.0", "25.0", "30.0"}) EXPECT_FALSE(has(labels, absent)) << absent;
}

TEST(ThermoPlot, SpacingsOfTheLineParameter)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    auto count_labels = [](const char *params) {
        plottest::draw(63, params);
        auto labels = plottest::texts(plottest::records(), "Thermo Diagram");
        int pres = 0, temp = 0;
        for (const std::string &t : labels) {
            if (t.size() == 4 && t != "g/kg" && t.find('.') == std::string::npos) pres++;
            if (t.size() == 3 && t.find('.') == std::string::npos) temp++;
        }
        return std::pair{pres, temp};
    };
    auto [p0, t0] = count_labels("");
    EXPECT_EQ(p0, 10);    // 1000 .. 100 every 100
    EXPECT_EQ(t0, 12);    // -80 .. 30 every 10
    auto [p1, t1] = count_labels("tline=100:5");
    EXPECT_EQ(p1, 5);     // every 200
    // every 5, as far as the labels stand clear of each other
    EXPECT_GT(t1, t0);
    EXPECT_LE(t1, 24);
    // A spacing of 0 (or below) keeps its value instead of never ending.
    auto start = std::chrono::steady_clock::now();
    auto [p2, t2] = count_labels("tline=0:0:-1:0");
    EXPECT_EQ(p2, 5);
    EXPECT_EQ(t2, t1);
    // Spacings that are not whole numbers are refused: they keep their
    // values (the isotherms were drawn every 1 C).
    testing::internal::CaptureStderr();
    auto [p3, t3] = count_labels("tline=100:1O");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid plot parameter: tline=100:1O\n"),
              std::string::npos);
    EXPECT_EQ(p3, p2);
    EXPECT_EQ(t3, t2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ThermoPlot, SoundingCurvesBarbsAndHeights)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    auto lev = plottest::sample();
    lev[3].t = M;                 // a level without temperature is bridged
    lev[4].h = lev[3].h + 150;    // 150 m above the level before: no barb
    plottest::set_sounding(lev);
    plottest::draw(62);
    auto all = plottest::records();
    auto curves = plottest::of(all, 30, "Sounding");
    ASSERT_GE(curves.size(), 3u);
    EXPECT_EQ(curves[0].pts.size(), lev.size() - 1);   // temperature
    EXPECT_EQ(curves[1].pts.size(), lev.size());       // dew point
    EXPECT_EQ(curves[2].color, colour("yellow"));      // parcel
    auto marks = plottest::of(all, 40, "Sounding");
    EXPECT_EQ(marks.size(), lev.size() - 1);
    for (const Rec &m : marks) EXPECT_EQ(m.tran, 1);
    auto heights = plottest::texts(all, "Sounding");
    EXPECT_TRUE(has(heights, "5700 m"));
    EXPECT_TRUE(has(heights, "110 m"));
}

TEST(ThermoPlot, ParcelWithoutTemperatureIsNotDrawn)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    auto lev = plottest::sample();
    for (auto &l : lev) l.t = l.td = M;    // nothing to interpolate the start from
    plottest::set_sounding(lev);
    UPA_level *start = THERM_get_parcel();
    start->p = 1000;
    start->t = start->td = M;
    for (int type : {62, 61, 63, 64, 65}) {
        plottest::draw(type);
        auto all = plottest::records();
        for (const Rec &r : plottest::of(all, 30, "Sounding")) EXPECT_NE(r.tran, 2) << type;
        EXPECT_TRUE(plottest::all_points_sane(all)) << type;
    }
    // a dew point that gives no condensation level: no parcel either
    lev = plottest::sample();
    plottest::set_sounding(lev);
    start = THERM_get_parcel();
    start->p = 1000;
    start->t = 20;
    start->td = 400;
    plottest::draw(62);
    auto all = plottest::records();
    EXPECT_TRUE(plottest::all_points_sane(all));
}

TEST(ThermoPlot, AllDiagramsDrawSaneLines)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    for (int type : {61, 62, 63, 64, 65, 69}) {
        plottest::draw(type);
        auto all = plottest::records();
        EXPECT_TRUE(plottest::all_points_sane(all)) << type;
        EXPECT_GT(all.size(), 50u) << type;
    }
}

TEST(ThermoPlot, TitleWithAndWithoutNumber)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    struct Case {
        int wmo;
        const char *want;
    } cases[] = {{72201, "KXYZ (72201) Sounding"}, {99999, "KXYZ Sounding"}, {MISSING, "KXYZ Sounding"}};
    for (const Case &c : cases) {
        plottest::set_sounding(plottest::sample(), "KXYZ", c.wmo);
        plottest::draw(62);
        EXPECT_TRUE(has(plottest::texts(plottest::records(), "Labels"), c.want)) << c.wmo;
    }
}

TEST(ThermoPlot, ValuesPanelRows)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample(), "KXYZ", 72201);
    plottest::draw(62, "data1");
    auto rows = plottest::texts(plottest::records(), "Thermo Values");
    ASSERT_FALSE(rows.empty());
    for (const std::string &r : rows) {
        std::string key = r.substr(0, r.find(':'));
        EXPECT_TRUE(has({"WMO", "LAT", "LON", "EL", "TP", "MW", "LCL", "LI", "TT"}, key)) << r;
    }
    EXPECT_EQ(rows[0], "WMO:72201");
    plottest::draw(62, "data");
    rows = plottest::texts(plottest::records(), "Thermo Values");
    EXPECT_TRUE(has(rows, "-PARCEL-"));
    EXPECT_TRUE(has(rows, "-WIND-"));
    char tt[32];
    std::snprintf(tt, sizeof(tt), "TT:%1.0f", THERM_get_values()->tt);
    EXPECT_TRUE(has(rows, tt));
    // the 0-3 km positive shear in the tables' 10^-3/s, not 1/s (0.0)
    const float shear = 1000 * THERM_get_values()->shear.pos_shr;
    EXPECT_GT(shear, 1);
    char shr[32];
    std::snprintf(shr, sizeof(shr), "SHR+:%2.1f", shear);
    EXPECT_TRUE(has(rows, shr)) << shr;

    // a parcel colder than its warmed environment: no free convection, so
    // no CAPE and no inhibition, both shown as words rather than numbers
    std::vector<UPA_level> stable = plottest::sample();
    for (size_t i = 1; i < stable.size(); i++)
        if (stable[i].t != plottest::M) stable[i].t += 40;
    plottest::set_sounding(stable);
    ASSERT_EQ(THERM_get_values()->parcel.lfc, -1);
    plottest::draw(62, "data");
    rows = plottest::texts(plottest::records(), "Thermo Values");
    for (const char *row : {"CAPE:0", "CINH: none", "LFC: none"}) EXPECT_TRUE(has(rows, row)) << row;
    EXPECT_FALSE(has(rows, "LFC:-1"));
    EXPECT_FALSE(has(rows, "CINH:-1"));
}

// A parcel given under the ground (the levels below a 900 hPa surface have
// no air, as a model's under a mountain) is neither lifted nor drawn: the
// panel names its level below the ground with the surface's pressure and
// shows no index of it, and no parcel curve is drawn, whether its
// temperature and dew point are given or not.  One given at the surface is
// lifted: its curve and its indices are shown.
TEST(ThermoPlot, ParcelUnderTheGroundIsNamedNotDrawn)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    std::vector<UPA_level> lev = plottest::sample();
    lev[0].t = lev[0].td = lev[1].t = lev[1].td = M;
    plottest::levels() = lev;
    const int yellow = colour("yellow");
    struct Row {
        const char *param;
        bool lifted;
    } rows[] = {{"par=950:25:18", false}, {"par=950", false}, {"par=900:25:18", true}};
    for (const Row &r : rows) {
        RES_put("plot_param", r.param);
        THERM_set_data(900, plottest::levels().data(), static_cast<int>(lev.size()), plottest::levels().data(),
                       static_cast<int>(lev.size()));
        THERM_calc();
        plottest::draw(62, "data");
        const auto all = plottest::records();
        int parcel = 0;
        for (const Rec &c : plottest::of(all, 30, "Sounding")) parcel += c.tran == 2 && c.color == yellow;
        const auto panel = plottest::texts(all, "Thermo Values");
        const auto at = std::find(panel.begin(), panel.end(), "-PARCEL-");
        ASSERT_NE(at, panel.end()) << r.param;
        const std::vector<std::string> section(at + 1, std::find(at, panel.end(), "-WIND-"));
        auto row_of = [&section](const char *key) {
            return std::any_of(section.begin(), section.end(),
                               [key](const std::string &t) { return t.rfind(key, 0) == 0; });
        };
        if (r.lifted) {
            EXPECT_GT(parcel, 0) << r.param;
            EXPECT_TRUE(row_of("CAPE:") && row_of("LCL:")) << r.param;
        } else {
            EXPECT_EQ(parcel, 0) << r.param;
            EXPECT_EQ(section, (std::vector<std::string>{"P:950 BG", "SFC:900"})) << r.param;
        }
    }
}

TEST(ThermoPlot, ColourItemsDefaultsPresetsAndOff)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    RES_put("color_therm", "off,,red:s1,,off");
    RES_put("color_thrmtxt", ",off,,green");
    plottest::draw(62);
    auto all = plottest::records();
    int blue = 0, red = 0, cyan = 0, yellow = 0;
    for (const Rec &r : plottest::of(all, 30, "Thermo Diagram")) {
        if (r.tran != 2) continue;
        blue += r.color == colour("blue");
        red += r.color == colour("red");
        cyan += r.color == colour("cyan");
        yellow += r.color == colour("yellow");
    }
    EXPECT_GT(blue, 0);      // the isotherms keep their default
    EXPECT_GT(red, 0);       // dry adiabats as given
    EXPECT_GT(cyan, 0);      // moist adiabats: default (dashed preset)
    EXPECT_EQ(yellow, 0);    // mixing-ratio lines off
    auto labels = plottest::texts(all, "Thermo Diagram");
    EXPECT_TRUE(has(labels, "1000"));      // pressure labels keep their default
    EXPECT_FALSE(has(labels, "C"));        // temperature labels off
    EXPECT_TRUE(has(labels, "g/kg"));      // mixing-ratio labels keep theirs
    bool moist_label = false;              // moist labels on: their theta-e values
    for (const std::string &t : labels) moist_label = moist_label || t == "335";
    EXPECT_TRUE(moist_label);
    RES_put("color_therm", "");
    RES_put("color_thrmtxt", "");
}

// Opened by the plot itself with an image dump: the plot is dumped and
// closed without holding the window; "nodata" narrows the right margin.
TEST(ThermoPlot, OpenWithADumpDoesNotHold)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("image_path", dir.c_str());
    FLAG_set(FL_device, WIN);
    FLAG_resetplot(1);
    plottest::set_sounding(plottest::sample());
    RES_put("plot_param", "gif,nodata");
    FLAG_set(FL_plot_type, 62);
    Domain dom{};
    DOM_init(&dom);
    THERM_plot(&dom);
    EXPECT_TRUE(std::filesystem::exists(dir + "/zem.gif"));
    EXPECT_EQ(gchk_graphics(), 0);
    Glim m{};
    PLT_get_view_offsets(&m);
    EXPECT_FLOAT_EQ(m.x_max, 0.04f);
    EXPECT_FLOAT_EQ(m.x_min, 0.05f);
    EXPECT_EQ(PLT_get_label(0, 0)[0], '\0');   // the store is emptied at the close
}

TEST(PlotLabels, ResourceItemsOverlaysAndFullLabels)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    plottest::draw(62);
    gclear_objs();
    for (const char *t : {"zero", "one", "two"}) {
        PLT_label_up_left(t);
        PLT_label_low_right(t);
        PLT_next_overlay();
    }
    RES_put("label", "ul:Test,lr1:Extra,uc9:nine,ll");
    PLT_labels();
    auto texts = plottest::texts(plottest::records(), "Labels");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Test"), 1);
    EXPECT_FALSE(has(texts, "one"));      // a ':' item draws the first row only
    EXPECT_TRUE(has(texts, "Extra"));     // lower right, overlay 1
    EXPECT_TRUE(has(texts, "two"));
    EXPECT_STREQ(PLT_get_label(1, 5), "nine");   // "9" counts as overlay 5
    RES_put("label", "");

    // "fullab": every label inside the plot box
    RES_put("plot_param", "fullab");
    PLT_param_decode();
    PLT_set_view_offsets(0.05f, 0.15f, 0.05f, 0.04f);
    plottest::draw(62);
    Glim box{};
    PLT_get_view(&box);
    for (const Rec &r : plottest::of(plottest::records(), 50, "Labels")) {
        EXPECT_GT(r.pts[0].y, box.y_min) << r.text;
        EXPECT_LT(r.pts[0].y, box.y_max) << r.text;
    }
}

TEST(PlotFrame, MessagesAndDumpNamesAreBounded)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    gclear_objs();
    PLT_mess("%s", std::string(300, 'm').c_str());
    const drawobj *o = gget_first_obj();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(static_cast<const char *>(o->data)), std::string(79, 'm'));

    std::string dir = zemtest::enter_scratch_dir();
    RES_put("image_path", dir.c_str());
    PLT_set_dump(DUMP_png, ("@" + std::string(120, 'd') + ".png").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(PLT_dump(0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PLT_dump: Unable to write PNG file"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    PLT_set_dump(DUMP_png, "short.png");
    EXPECT_EQ(PLT_dump(0), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/short.png"));
    PLT_set_dump(DUMP_none, "");
}

namespace {

// The slope of the 0 C isotherm on the window, in pixels (1 at 45 degrees).
float isotherm_slope()
{
    float x0, y0, x1, y1;
    gsel_norm_tran(2);
    MAP_tran(0, 900, &x0, &y0);
    MAP_tran(0, 300, &x1, &y1);
    return (yW_p(y0) - yW_p(y1)) / (xW_p(x1) - xW_p(x0));
}

}  // namespace

// A window of another shape redraws the diagram with its box refitted:
// the skew-T's isotherms stay at 45 degrees.
TEST(ThermoPlot, ResizeKeepsTheSkewTIsothermsAt45Degrees)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    plottest::draw(62);
    PLT_set_resize_func(THERM_plot);
    EXPECT_NEAR(isotherm_slope(), 1, 0.01);
    gclear_objs();
    XResizeWindow(gget_display(), gget_root_window(), 900, 420);
    XSync(gget_display(), False);
    zemtest::wait_until([] {
        gcheck_event();
        return gget_window_width() == 900;
    });
    ASSERT_EQ(gget_window_width(), 900);
    EXPECT_FALSE(plottest::of(plottest::records(), 30, "Thermo Diagram").empty());   // redrawn
    EXPECT_NEAR(isotherm_slope(), 1, 0.01);
    Glim box{};
    PLT_get_view(&box);
    EXPECT_NEAR((box.x_max - box.x_min) / (box.y_max - box.y_min), 1.1, 1e-3);
}

// No text of a plot is written over another: every diagram and the
// hodograph, with a position title and a long forecast label, read back
// from the display list (one line's descender may reach a tenth of the
// next line's height into it).
TEST(ThermoPlot, NoTextOverAnotherOnAnyPlot)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample(), "39.929,-99.598");
    UPA_set_datim("24 hour MESO-ETA valid 12Z THU  9 DEC 04");
    for (int type : {62, 61, 63, 64, 65, 69}) {
        plottest::draw(type);
        std::vector<plottest::TextBox> boxes = plottest::text_boxes();
        ASSERT_GT(boxes.size(), 30u) << type;
        for (size_t i = 0; i < boxes.size(); i++)
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const Glim &a = boxes[i].box, &b = boxes[j].box;
                float across = std::min(a.x_max, b.x_max) - std::max(a.x_min, b.x_min);
                float rows = std::min(a.y_max, b.y_max) - std::max(a.y_min, b.y_min);
                float lower = std::min(a.y_max - a.y_min, b.y_max - b.y_min);
                EXPECT_FALSE(across > 0 && rows > 0.1f * lower)
                    << type << ": \"" << boxes[i].text << "\" (" << boxes[i].stage << ") over \"" << boxes[j].text
                    << "\" (" << boxes[j].stage << ")";
            }
    }
}

// The rotated tephigram's frame, -80 to 50 C across, reaches from 1050 hPa
// at -41 C up to 100 hPa at -38 C, and its isobars slope up to the right:
// those from 1000 to 600 hPa leave through the bottom edge and are
// labelled there, inside the frame, those from 500 to 100 hPa on the left
// edge, each label on its isobar.  A sounding up to 100 hPa lies in the
// frame, and its barbs and heights stand level with its temperature curve
// (on this diagram a level's isobar and its point of the curve are not
// level), barbs at least half a barb's length apart.  The tephigram labels
// both its axes, temperatures and potential temperatures, along the bottom.
TEST(ThermoPlot, TephigramAxesAndRotatedTephigramFrame)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    plottest::draw(65);
    auto all = plottest::records();
    Glim view{};
    PLT_get_view(&view);
    MAP_limits lim{};
    MAP_get_limits(&lim);
    // the pressure of a label's anchor (transform 1) on its edge
    auto pressure_at = [&](float x2, float y2) {
        float t = M, p = M;
        MAP_untran(x2, y2, &t, &p);
        return p;
    };
    std::vector<int> left, bottom;
    for (const Rec &r : plottest::of(all, 50, "Thermo Diagram")) {
        int p = 0;
        if (r.text.find('.') != std::string::npos || std::sscanf(r.text.c_str(), "%d", &p) != 1 || p < 100) continue;
        ASSERT_EQ(r.tran, 1);
        const float x = r.pts[0].x, y = r.pts[0].y;
        if (x < view.x_min) {
            left.push_back(p);
            EXPECT_NEAR(pressure_at(lim.x_min, yW_trans(y, 1, 2)), p, 0.005f * p);
        } else {
            bottom.push_back(p);
            EXPECT_GT(y, view.y_min) << p;
            EXPECT_LT(y, view.y_min + 0.05f * (view.y_max - view.y_min)) << p;
            EXPECT_NEAR(pressure_at(xW_trans(x, 1, 2), lim.y_min), p, 0.005f * p);
        }
    }
    EXPECT_EQ(left, (std::vector<int>{500, 400, 300, 200, 100}));
    EXPECT_EQ(bottom, (std::vector<int>{1000, 900, 800, 700, 600}));
    for (auto [t, p] : {std::pair{-40.0f, 1050.0f}, std::pair{-38.0f, 100.0f}}) {
        float x, y;
        ASSERT_EQ(MAP_tran(t, p, &x, &y), 1);
        EXPECT_TRUE(MAP_in_domain(x, y)) << t << " " << p;
    }

    // every level's point of the curve, in transform 1
    std::vector<std::pair<const UPA_level *, float>> curve;
    const std::vector<UPA_level> lev = plottest::sample();
    for (const UPA_level &l : lev) {
        float x, y;
        if (l.t == M || l.p < 100) continue;
        ASSERT_EQ(MAP_tran(l.t, l.p, &x, &y), 1);
        EXPECT_TRUE(MAP_in_domain(x, y)) << l.p;
        curve.push_back({&l, yW_trans(y, 2, 1)});
    }
    auto level_at = [&](float y1) -> const UPA_level * {
        for (auto [l, cy] : curve)
            if (std::fabs(cy - y1) < 1e-4f) return l;
        return nullptr;
    };
    auto marks = plottest::of(all, 40, "Sounding");
    ASSERT_GE(marks.size(), 6u);
    EXPECT_EQ(level_at(marks[0].pts[0].y), &lev[0]);
    float below = -1;
    for (const Rec &m : marks) {
        EXPECT_NE(level_at(m.pts[0].y), nullptr) << "a barb at " << m.pts[0].y << " beside no level of the curve";
        EXPECT_GE(m.pts[0].y - below, 0.5f * 0.045f - 1e-5f);
        below = m.pts[0].y;
    }
    // a height between two levels stands between their points of the
    // curve, and 0.028 of the frame's height (a text and a half) and
    // more above the one below it: the lowest levels, whose potential
    // temperatures differ little, keep one label
    int heights = 0;
    float last = -1;
    for (const Rec &r : plottest::of(all, 50, "Sounding")) {
        float h = 0;
        if (std::sscanf(r.text.c_str(), "%f m", &h) != 1) continue;
        size_t k = 0;
        while (k + 1 < curve.size() && curve[k + 1].first->h < h) k++;
        ASSERT_LT(k + 1, curve.size()) << r.text;
        const float y0 = curve[k].second, y1 = curve[k + 1].second, y = r.pts[0].y;
        if (curve[k].first->h == h) EXPECT_NEAR(y, y0, 1e-4f) << r.text;
        else EXPECT_TRUE(y > std::min(y0, y1) - 1e-4f && y < std::max(y0, y1) + 1e-4f) << r.text;
        if (last >= 0) {
            EXPECT_GE(y - last, 0.028f * (view.y_max - view.y_min) - 1e-5f) << r.text;
        }
        last = y;
        heights++;
    }
    EXPECT_GE(heights, 6);

    plottest::draw(64);
    std::vector<std::string> labels = plottest::texts(plottest::records(), "Thermo Diagram");
    int temps = 0, thetas = 0;
    for (const std::string &t : labels) {
        int v = 0;
        if (t.size() != 3 || std::sscanf(t.c_str(), "%d", &v) != 1) continue;
        if (v < 100) temps++;
        else thetas++;
    }
    EXPECT_GE(temps, 6);
    EXPECT_GE(thetas, 6);
    EXPECT_TRUE(has(labels, "C"));
    EXPECT_TRUE(has(labels, "K"));
}

namespace {

bool is_height(const std::string &t)
{
    return t.size() > 2 && std::isdigit(static_cast<unsigned char>(t[0])) && t.substr(t.size() - 2) == " m";
}

// The height labels of a diagram in the order drawn: from the window's
// display list, the metafile's records or the comments PostScript keeps
// of its texts.
std::vector<std::string> heights_of_window()
{
    std::vector<std::string> out;
    for (const std::string &t : plottest::texts(plottest::records(), "Sounding"))
        if (is_height(t)) out.push_back(t);
    return out;
}

std::vector<std::string> heights_of_file(const std::string &file, bool ps)
{
    std::vector<std::string> out;
    if (!ps) {
        for (const metatest::Meta &m : metatest::read_meta(file))
            if (m.key == "TE" && m.stage == "Sounding" && is_height(m.text)) out.push_back(m.text);
        return out;
    }
    std::istringstream in(zemtest::read_file(file));
    std::string line;
    while (std::getline(in, line)) {
        float x, y;
        int n = 0;
        if (std::sscanf(line.c_str(), "%%%%TE:%f %f %n", &x, &y, &n) == 2 && n > 0 && is_height(line.substr(n)))
            out.push_back(line.substr(static_cast<size_t>(n)));
    }
    return out;
}

}  // namespace

// The rotated tephigram's height labels stand level with the curve and
// keep out of each other's way and the left axis's rows by fractions of
// the frame, so the window, the metafile and PostScript keep the same
// labels for every sounding, whatever size each gives the frame and its
// texts.  Soundings of the model files at points where the rows of the
// heights and of the axis labels come close.
TEST(ThermoPlot, RotatedTephigramKeepsTheSameHeightsOnEveryDevice)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    const std::string eta = gribtest::examples + "eta.grb";
    const std::string gfs = zemtest::fixture("model/gfs_11011012.grb");
    using plottest::model_sounding;
    using plottest::ModelPoint;
    const ModelPoint points[] = {
        {eta, 24, 32.8f, -117.7f}, {eta, 24, 27.5f, -100}, {eta, 24, 30, -100},  {eta, 24, 32.8f, -110},
        {eta, 24, 35, -105},       {eta, 24, 45, -90},     {eta, 24, 40, -90},   {gfs, 120, -60, 40},
        {gfs, 120, 0, 160},        {gfs, 120, 60, -80},
    };
    // the window, drawn as dravik draws it: the panel's margin on the right
    std::map<size_t, std::vector<std::string>> window;
    PLT_set_view_offsets(0.05f, 0.15f, 0.05f, 0.04f);
    for (size_t i = 0; i < std::size(points); i++) {
        if (!model_sounding(points[i])) continue;
        plottest::draw(65);
        window[i] = heights_of_window();
    }
    gclose_ws(1);
    gclose_gks();
    if (window.empty()) GTEST_SKIP() << "no model file";

    // the files, each plot opened and closed by the diagram plot
    zemtest::enter_scratch_dir();
    for (const auto &[i, labels] : window) {
        const ModelPoint &pt = points[i];
        SCOPED_TRACE(pt.file + " " + std::to_string(pt.lat) + "," + std::to_string(pt.lon));
        EXPECT_GE(labels.size(), 5u);
        ASSERT_TRUE(model_sounding(pt));
        for (bool ps : {false, true}) {
            const std::string file = ps ? "r.ps" : "r.meta";
            RES_put("device", ((ps ? "p," : "m,") + file).c_str());
            RES_put("plot_param", "");
            FLAG_set(FL_plot_type, 65);
            Domain dom{};
            DOM_init(&dom);
            THERM_plot(&dom);
            EXPECT_EQ(heights_of_file(file, ps), labels) << (ps ? "PostScript" : "metafile");
        }
    }
}
