// The contour set-up of one grid: its corner labels, the colour-bar
// setting of explicit levels and "nobar", con_base and plot_scale, the
// per-variable memory of later frames, the interval asked only when open;
// the band flash, which leaves colours past the table alone; and the map
// passes around the contours.
#include "cont_util.h"
#include "cont_int.h"
#include "meta_read.h"

using namespace conttest;
using cont::st;

namespace {

// A 3 x 3 grid from lo to hi, set up in batch mode.
void setup(float lo, float hi, const char *colors = nullptr, int plot = 0)
{
    Grid g(3, 3, {lo, lo, lo, lo, (lo + hi) / 2, lo, hi, hi, hi});
    std::snprintf(g.rep.info, sizeof(g.rep.info), "temperature");
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    FLAG_set_batch(1);
    RES_put("color_fill", colors ? colors : "miss");
    CONT_plot_setup(plot, 0, g.get(), &g.rep.domain, nullptr);
}

std::string label(int pos) { return PLT_get_label(pos, 0); }

}  // namespace

TEST(ContPlot, CornerLabels)
{
    struct Row {
        const char *name, *interval, *colors;
        float lo, hi;
        std::string lower_left, lower_right;
    };
    const Row rows[] = {
        {"interval 2", "2", nullptr, 271.2f, 301.9f, "INTERVAL:   2.0", "LO: 271.2  HI: 301.9"},
        {"explicit levels", "", "0:red,5:green,10:blue", 101, 109, "LEVELS: 0.0,5.0,10.0", "LO: 101.0  HI: 109.0"},
        {"automatic interval", "", nullptr, 5017, 5915, "INTERVAL:  70.0", "LO: 5017.0  HI: 5915.0"},
        {"no values: no range", "2", nullptr, M, M, "INTERVAL:   2.0", ""},
    };
    for (const Row &r : rows) {
        RES_put("con_interval", r.interval);
        testing::internal::CaptureStderr();
        setup(r.lo, r.hi, r.colors);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(label(0), "temperature") << r.name;
        EXPECT_EQ(label(3), r.lower_left) << r.name;
        EXPECT_EQ(label(5), r.lower_right) << r.name;
        if (r.lo == M) {
            EXPECT_EQ(err, "CONT_set_cont_ext: No data to contour\n");
        }
        PLT_init_labels();
    }
}

// A long list of explicit levels stops before the level that would not
// fit the label (which would keep the previous plot's text instead).
TEST(ContPlot, LevelsLabelFits)
{
    std::string list;
    for (int k = 0; k < 40; k++) list += zemtest::cat(k ? "," : "", std::to_string(1000 + 10 * k), ":", std::to_string(2 + k % 8));
    setup(1000, 1400, list.c_str());
    EXPECT_EQ(label(3), "LEVELS: 1000.0,1010.0,1020.0,1030.0,1040.0,1050.0,1060.0,1070.0");
}

TEST(ContPlot, BarOfExplicitLevels)
{
    struct Row { const char *colors; int before, after; };
    const Row rows[] = {
        {"0:red,5:green,10:blue", 0, 1},      // explicit levels: a bar
        {"0:red,5:green,10:blue", -2, 0},     // unless refused
        {nullptr, -2, -2},                    // nobar without levels stays
        {nullptr, 2, 2},
    };
    for (const Row &r : rows) {
        RES_put("con_interval", "1");
        CONT_set_bar(r.before);
        setup(0, 9, r.colors ? r.colors : "miss");
        EXPECT_EQ(CONT_get_bar(), r.after) << (r.colors ? r.colors : "") << " " << r.before;
    }
}

TEST(ContPlot, ResourcesOfTheSetUp)
{
    // ">v" cuts below v and counts from it, "<v" cuts above; nan refused
    RES_put("con_interval", "1");
    RES_put("con_base", ">2.5,<7,nan");
    RES_put("plot_scale", "-3");
    RES_put("plot_format", "ndln");
    testing::internal::CaptureStderr();
    setup(0, 9);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid con_base: nan"), std::string::npos) << err;
    EXPECT_EQ(CONT_get_base(), 2.5f);
    EXPECT_EQ(st.min_cut, 2.5f);
    EXPECT_EQ(st.max_cut, 7);
    EXPECT_EQ(st.scale, 1);                   // 0 or less read from plot_scale
    EXPECT_EQ(CONT_get_type(), PLOT_lcont);
    EXPECT_EQ(st.dash, -1);
    RES_put("plot_scale", "inf");
    testing::internal::CaptureStderr();
    setup(0, 9);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid plot_scale: inf"), std::string::npos);
    EXPECT_EQ(st.scale, 1);
}

// Frame 0 keeps type, interval, dash and base; later frames reuse them.
TEST(ContPlot, LaterFramesReuseTheFirst)
{
    RES_put("plot_format", "dln:in=4:cb=1");
    setup(0, 9);
    EXPECT_EQ(CONT_get_intrvl(), 4);
    RES_put("plot_format", "");
    FLAG_set(FL_plot_type, PLOT_fcont);
    setup(0, 50, nullptr, 1);
    EXPECT_EQ(CONT_get_type(), PLOT_lcont);
    EXPECT_EQ(st.dash, 1);
    EXPECT_EQ(CONT_get_intrvl(), 4);
    EXPECT_EQ(CONT_get_base(), 1);
}

// Interactively the range is printed and the interval asked; in batch
// mode neither, and the interval is automatic.
TEST(ContPlot, IntervalAskedWhenOpen)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("answers", "5\n");
    ASSERT_NE(freopen("answers", "r", stdin), nullptr);
    Grid g(3, 3, {0, 0, 0, 0, 10, 0, 20, 20, 20});
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    FLAG_set(FL_plot_type, PLOT_fcont);
    testing::internal::CaptureStdout();
    CONT_plot_setup(0, 0, g.get(), &g.rep.domain, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Maximum value: 20.000000\nMinimum value: 0.000000\n\nEnter the contour interval: "),
              std::string::npos)
        << out;
    EXPECT_EQ(CONT_get_intrvl(), 5);
    FLAG_set_batch(1);
    testing::internal::CaptureStdout();
    CONT_plot_setup(0, 0, g.get(), &g.rep.domain, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Maximum value"), std::string::npos);
    EXPECT_EQ(CONT_get_intrvl(), 2);          // 20 over 14 bands, up to one digit
}

// A band colour past the colour table cannot be redefined: the flash
// leaves it alone (and every other colour).
TEST(ContPlot, FlashLeavesColoursPastTheTable)
{
    Grid g(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("device", "m,flash.meta");
    FLAG_resetplot(1);
    PLT_open(DOM_aspect(&g.rep.domain));
    MAP_setup(&g.rep.domain);
    CONT_init();
    CONT_set_fill_colors("0:300,4:301,8:2", 1);
    CONT_set_type(PLOT_fcont);
    CONT_set_cont_ext(g.get());
    gsel_norm_tran(1);
    ASSERT_EQ(CONT_draw_bar(1, ""), 0);
    float y = yW_trans((st.bar_lim.y_min + st.bar_lim.y_max) / 2, 1, 2);
    auto box = [](int k) { return xW_trans(st.bar_lim.x_min + (k + 0.5f) * st.bar_inc, 1, 2); };
    char key[] = "f-Alt";
    CONT_flash_value(key, box(0), y);
    CONT_flash_value(key, box(2), y);
    PLT_close();
    std::string text = zemtest::read_file("flash.meta");
    EXPECT_EQ(text.find("CLR 1 300"), std::string::npos);
    size_t count = 0;
    for (size_t p = text.find("CLR 1 2 "); p != std::string::npos; p = text.find("CLR 1 2 ", p + 1)) count++;
    EXPECT_EQ(count, 1u + 8u);   // the table's, then four times black and back
}

// The map background around a contour plot: underlay items ('-') under
// the bands and the rest over them; with "mapcon" the whole map under
// them and only the overlay items ('+') over them.
TEST(ContPlot, MapPassesAroundTheContours)
{
    std::string dir = zemtest::enter_scratch_dir();
    // a line across the grid's domain (-1 .. 1 both ways)
    for (const char *name : {"under.map", "plain.map", "over.map"})
        zemtest::write_file(name, "2 0.5 -0.5 0.5 -0.5 0\n-0.5 -0.5 0.5 0.5\n0 0 0 0 0 0\n");
    Grid g(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("map_file", ("-" + dir + "/under.map," + dir + "/plain.map,+" + dir + "/over.map").c_str());
    RES_put("plot_format", "cf");
    RES_put("con_interval", "1");
    // (not in batch mode: closing the plot would move the run into the
    // background, the test going on in a child no one watches)
    struct Row {
        const char *param;
        std::vector<std::string> before, after;
    };
    const Row rows[] = {
        {"conmap", {"under.map"}, {"plain.map", "over.map"}},
        {"mapcon", {"under.map", "plain.map"}, {"over.map"}},
    };
    for (const Row &r : rows) {
        RES_put("plot_param", r.param);
        const std::string meta = zemtest::cat(r.param, ".meta");
        RES_put("device", ("m," + meta).c_str());
        FLAG_resetplot(1);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        CONT_plot_grid(g.get(), &g.rep.domain, nullptr);
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("not found"), std::string::npos) << err;
        std::vector<std::string> before, after;
        bool filled = false;
        for (const metatest::Meta &m : metatest::read_meta(meta)) {
            // the bands: fill area sets in the grid's transform
            if (m.key == "FS" && m.tran == 3) filled = true;
            if (m.key == "ME" && m.text.rfind("Map: ", 0) == 0)
                (filled ? after : before).push_back(m.text.substr(m.text.rfind('/') + 1));
        }
        EXPECT_TRUE(filled) << r.param;
        EXPECT_EQ(before, r.before) << r.param;
        EXPECT_EQ(after, r.after) << r.param;
    }
    for (const char *res : {"map_file", "plot_format", "con_interval", "plot_param"}) RES_put(res, "");
}
