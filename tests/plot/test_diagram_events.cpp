// The diagram's events on the window: value readout, picking a level and
// dragging its temperature or dew point within the limits (events through
// the kernel, so its rubber band clamps the release), a key between press
// and release, table reprints, the sounding file, and the diagram and
// hodograph switch.
#include "plot_util.h"

using plottest::M;

namespace {

std::vector<UPA_level> three_levels()
{
    return {{1000, 100, 20, 15, 270, 10}, {850, 1500, 10, 5, 270, 20}, {700, 3000, 0, -10, 270, 30}};
}

Display *dpy() { return gget_display(); }
Window win() { return gget_root_window(); }

// The window pixel of a diagram point (transform 2).
void pixel_of(float t, float p, int *px, int *py)
{
    gsel_norm_tran(2);
    float x = 0, y = 0;
    MAP_tran(t, p, &x, &y);
    *px = static_cast<int>(xW_p(x) + 0.5f);
    *py = static_cast<int>(yW_p(y) + 0.5f);
}

// A Shift-button-3 drag from one diagram point to another, through the
// kernel's event handling.
void drag(float t0, float p0, float t1, float p1, bool key_between = false, unsigned release_state = ShiftMask)
{
    int x0, y0, x1, y1;
    pixel_of(t0, p0, &x0, &y0);
    pixel_of(t1, p1, &x1, &y1);
    gset_input_mode(1);
    xtest::button(dpy(), win(), ButtonPress, 3, x0, y0, ShiftMask);
    gcheck_event();
    if (key_between) {
        xtest::key(dpy(), win(), XK_a, 0, x0, y0);
        gcheck_event();
    }
    xtest::motion(dpy(), win(), x1, y1);
    xtest::button(dpy(), win(), ButtonRelease, 3, x1, y1, release_state);
    gcheck_event();
}

std::string key_output(const char *name, float t, float p)
{
    float x = 0, y = 0;
    MAP_tran(t, p, &x, &y);
    testing::internal::CaptureStdout();
    std::vector<char> ev(name, name + std::strlen(name) + 1);
    THERM_callback(EV_key, ev.data(), x, y);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

void start(int type = 62)
{
    plottest::set_sounding(three_levels());
    plottest::draw(type);
    gsel_norm_tran(2);
}

}  // namespace

TEST(DiagramEvents, PickAndLimitsOnThreeLevels)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    // The band keeps the picked level's pressure: the release is made there.
    struct Case {
        float t_press, p_press, t_release;
        int level;
        bool temperature;
        float want;
        const char *what;
    } cases[] = {
        {15, 860, 25, 1, true, 25, "temperature moved"},
        {15, 860, 45, 1, true, 30, "temperature held at T + 20"},
        {15, 860, -20, 1, true, 5, "temperature held at the dew point"},
        {6, 860, 8, 1, false, 8, "dew point moved"},
        {6, 860, -40, 1, false, -15, "dew point held at Td - 20"},
        {6, 860, 30, 1, false, 10, "dew point held at the temperature"},
        {18, 1010, 22, 0, true, 22, "below the ground: the surface level"},
        {1, 690, 3, 2, true, 3, "above the top: the top level"},
    };
    for (const Case &c : cases) {
        start();
        drag(c.t_press, c.p_press, c.t_release, three_levels()[c.level].p);
        const UPA_level &l = THERM_get_SM()[c.level];
        float got = c.temperature ? l.t : l.td;
        // a pixel of the window is about 0.25 C on this diagram
        EXPECT_NEAR(got, c.want, 0.4) << c.what;
        EXPECT_EQ(THERM_get_SM()[c.level].p, three_levels()[c.level].p) << c.what;
    }
}

TEST(DiagramEvents, LevelWithoutTemperatureIsNeverPicked)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    auto lev = three_levels();
    lev[1].t = M;
    plottest::set_sounding(lev);
    plottest::draw(62);
    drag(5, 850, 5, 700);
    EXPECT_EQ(THERM_get_SM()[1].t, M);
    // 1000 and 700 hPa lie as far from the press: the upper one is taken
    EXPECT_EQ(THERM_get_SM()[0].t, 20.0f);
    EXPECT_NEAR(THERM_get_SM()[2].t, 5, 0.4);
}

TEST(DiagramEvents, ReleaseWithShiftStoresAndAKeyBetweenCancels)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    plottest::draw(62);
    float tt_before = THERM_get_values()->tt;
    drag(-10, 505, -4, 500, false, ShiftMask);   // 500 hPa temperature 5 C warmer
    EXPECT_NEAR(THERM_get_SM()[7].t, -4, 0.4);
    // the analysis follows the edit: the totals lose twice the change
    EXPECT_NEAR(THERM_get_values()->tt, tt_before - 10, 1);
    start();
    drag(15, 860, 25, 850, true);
    EXPECT_EQ(THERM_get_SM()[1].t, 10);
}

TEST(DiagramEvents, ReleaseRedrawsOnlyTheValuesPanel)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    start();
    int before = gget_num_objs();
    drag(15, 860, 25, 850);
    // the records after the release belong to the values panel alone
    std::vector<std::string> stages;
    int n = 0;
    std::string stage;
    for (const drawobj *o = gget_first_obj(); o; o = o->next, n++) {
        if (o->type == 5) stage = static_cast<const char *>(o->data);
        if (n >= before && (o->type == 30 || o->type == 50)) stages.push_back(stage);
    }
    ASSERT_FALSE(stages.empty());
    for (const std::string &s : stages) EXPECT_EQ(s, "Thermo Values");
}

TEST(DiagramEvents, ValueReadout)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(plottest::sample());
    plottest::draw(62);
    gsel_norm_tran(2);
    std::string out = key_output("v-Alt", 0, 500);
    EXPECT_NE(out.find("T:  0.0 P: 500.0 O:333.0 Oe:358.8 W: 7.69\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SND-T:  -9.0 TD: -22.0 H:  5700m = 18701ft\n"), std::string::npos) << out;
}

TEST(DiagramEvents, TablesAndSoundingFile)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    start();
    std::string dir = zemtest::enter_scratch_dir();
    std::string out = key_output("k-Alt", 0, 500);
    EXPECT_NE(out.find("1000"), std::string::npos);
    RES_put("out_file", ("@" + dir + "/snd.raw").c_str());
    RES_put("message", "nopage");
    key_output("s-Alt", 0, 500);
    std::string file = zemtest::read_file(dir + "/snd.raw");
    EXPECT_EQ(file.substr(0, 7), "ZEMRAW\n");
    EXPECT_NE(file.find("!TEST Sounding\n"), std::string::npos);
    EXPECT_NE(file.find(" SFC 1000   100   20.0  15.0  270  10\n"), std::string::npos) << file;
    EXPECT_NE(file.find("WIND 1000 "), std::string::npos);
}

TEST(DiagramEvents, SwitchToTheHodographAndBack)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(three_levels());
    zemtest::enter_scratch_dir();
    // the diagram chosen at the plot-type menu is what the hodograph returns to
    zemtest::write_file("answers", "skewt\nema\nteph\nstuve\nrteph\n");
    ASSERT_NE(freopen("answers", "r", stdin), nullptr);
    struct Case {
        int from;
        std::vector<int> then;
    } cases[] = {
        {62, {69, 62}}, {63, {69, 63}}, {64, {69, 64}}, {61, {69, 61}}, {65, {69, 61, 69, 61}},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(THERM_prompt_plot_type(), 1);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(FLAG_get(FL_plot_type), c.from);
        plottest::draw(c.from);
        for (int want : c.then) {
            key_output("n-Alt", 0, 500);
            EXPECT_EQ(FLAG_get(FL_plot_type), want) << c.from;
            EXPECT_EQ(PLT_get_zoom(), 0);
            Domain dom{};
            MAP_get_domain(&dom);
            Domain def{};
            THERM_default_domain(want, &def);
            EXPECT_EQ(dom.proj, def.proj) << c.from;
        }
    }
}
