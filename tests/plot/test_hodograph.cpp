// The hodograph on the window: where winds are plotted with either
// direction setting, the edge labels, the pressure limit, the two trace
// parts, winds close together, and dragging the storm motion.
#include "plot_util.h"

#include <algorithm>

using plottest::M;
using plottest::Rec;

namespace {

std::vector<UPA_level> winds()
{
    return {{1000, 100, 10, 5, 270, 20},  {850, 1500, 5, 0, 280, 30},   {700, 3100, -5, -10, 290, 40},
            {500, 5700, -20, -30, 300, 50}, {40, 22000, -60, -80, 270, 60}};
}

std::vector<std::string> edge_labels(const std::vector<Rec> &all)
{
    std::vector<std::string> out;
    for (const Rec &r : plottest::of(all, 50, "Hodograph"))
        if (r.pts[0].y == 0) out.push_back(r.text);
    return out;
}

std::vector<Gpt> marks(const std::vector<Rec> &all)
{
    std::vector<Gpt> out;
    for (const Rec &r : plottest::of(all, 40, "Sounding")) out.push_back(r.pts[0]);
    return out;
}

}  // namespace

TEST(Hodograph, DirectionSettingAndEdgeLabels)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(winds());
    plottest::draw(69, "hodo_to");
    auto all = plottest::records();
    auto m = marks(all);
    ASSERT_GE(m.size(), 1u);
    EXPECT_NEAR(m[0].x, 20, 1e-3);   // 20 kt from 270: to the east
    EXPECT_NEAR(m[0].y, 0, 1e-3);
    auto labels = edge_labels(all);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "90");      // left edge
    EXPECT_EQ(labels[1], "270");

    plottest::draw(69, "hodo_from");
    all = plottest::records();
    EXPECT_NEAR(marks(all)[0].x, -20, 1e-3);
    labels = edge_labels(all);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "270");
    plottest::draw(69, "hodo_to");
}

TEST(Hodograph, PressureLimitTraceAndLabels)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(winds());
    plottest::draw(69);
    auto all = plottest::records();
    // four levels and the storm motion; 40 hPa is above the default limit
    EXPECT_EQ(marks(all).size(), 5u);
    auto texts = plottest::texts(all, "Sounding");
    EXPECT_EQ(texts, (std::vector<std::string>{"850", "700", "500"}));   // not the first level
    auto lines = plottest::of(all, 30, "Sounding");
    ASSERT_EQ(lines.size(), 3u);
    // the segment that reaches 3100 m is drawn in the lower colour
    EXPECT_EQ(lines[0].color, lines[1].color);
    EXPECT_NE(lines[1].color, lines[2].color);
    EXPECT_EQ(lines[2].color, CLR_get_ind("cyan"));
    plottest::draw(69, "min_pr=10");
    EXPECT_EQ(marks(plottest::records()).size(), 6u);
    // a limit that is no whole number is refused: 10 hPa stays (it was
    // read as 1 hPa)
    testing::internal::CaptureStderr();
    plottest::draw(69, "min_pr=1O0");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid plot parameter: min_pr=1O0\n"), std::string::npos);
    EXPECT_EQ(marks(plottest::records()).size(), 6u);
    plottest::draw(69, "min_pr=50");
}

TEST(Hodograph, WindsCloseTogether)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(winds());
    plottest::draw(69);
    // the default window is 300 kt high: 9 kt in each component
    float u = 0, v = 0;
    struct Case {
        float du, dv;
        int close;
    } cases[] = {{8.9f, 8.9f, 1}, {-8.9f, 0, 1}, {9.2f, 0, 0}, {0, -9.2f, 0}};
    for (const Case &c : cases) {
        float d2, s2;
        wind2vect(250, 40, &u, &v);
        vect2wind(u + c.du, v + c.dv, &d2, &s2);
        EXPECT_EQ(HODO_check_locate(250, 40, d2, s2), c.close) << c.du << " " << c.dv;
    }
    EXPECT_EQ(HODO_check_locate(MISSING, 40, 250, 40), 0);
}

TEST(Hodograph, StormMotionDrag)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(winds());
    plottest::draw(69);
    gsel_norm_tran(2);
    WIND storm = THERM_get_storm();
    ASSERT_NE(storm.dir, M);
    float x = 0, y = 0;
    MAP_tran(storm.dir, -storm.spd, &x, &y);
    std::vector<char> press(std::begin("B3-P-Shft"), std::end("B3-P-Shft"));
    std::vector<char> release(std::begin("B3-R"), std::end("B3-R"));
    HODO_callback(EV_button, press.data(), x + 2, y);
    HODO_callback(EV_button, release.data(), 0, -30);   // 30 kt blowing to the south
    storm = THERM_get_storm();
    EXPECT_NEAR(storm.dir, 0, 1e-3);
    EXPECT_NEAR(storm.spd, 30, 1e-3);
    auto rows = plottest::texts(plottest::records(), "Thermo Values");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "STM:0/30"), rows.end());
}

TEST(Hodograph, ZeroSpacingsKeepTheirValues)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    plottest::set_sounding(winds());
    auto count = [](const char *params) {
        plottest::draw(69, params);
        return plottest::of(plottest::records(), 30, "Hodograph").size();
    };
    size_t normal = count("");
    EXPECT_EQ(normal, 4u + 10u);      // rays every 45 degrees, rings every 25 kt
    EXPECT_EQ(count("hline=0:0"), normal);
    EXPECT_EQ(count("hline=-45:-1"), normal);
    EXPECT_EQ(count("hline=90:50"), 2u + 5u);
}
