// Wind barbs, arrows and storm tracks read back from the display list in
// a transform whose window holds the glyphs at unit size.
#include "plot_util.h"

#include <cmath>
#include <limits>

namespace {

using plottest::Rec;

// Resets the stage for one drawing: a window four units wide over the unit viewport, then an
// emptied display list. Clearing it is what lets the tests count records and index them from 0, so
// call this before each drawing to be checked.
void unit_transform()
{
    Glim win = {-2, 2, -2, 2}, vp = {0, 1, 0, 1};
    gset_win(3, &win);
    gset_vp(3, &vp);
    gsel_norm_tran(3);
    gclear_objs();
}

// Keeps the order of the records, which the tests rely on when they index the result.
std::vector<std::vector<Gpt>> shapes(int type)
{
    std::vector<std::vector<Gpt>> out;
    for (const Rec &r : plottest::records())
        if (r.type == type) out.push_back(r.pts);
    return out;
}

void expect_line(const std::vector<Gpt> &got, std::vector<Gpt> want, const char *what)
{
    // A fatal assertion here leaves only this helper, which keeps the loop inside both vectors;
    // the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << what << " point " << i;
    }
}

}  // namespace

// 65 is split as 50 + 10 + 5. From the tip at y = 1 the pennant takes 0.12 of the staff, the barb
// starts at 0.76 and the half barb at 0.64. The staff points to where the wind comes from.
TEST(WindBarb, SixtyFiveKnotsFromTheNorth)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    unit_transform();
    EXPECT_EQ(WIND_barb(0, 0, 0, 65, 1, 0), 0);
    auto lines = shapes(30);
    auto fills = shapes(70);
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(fills.size(), 1u);
    expect_line(lines[0], {{0, 0}, {0, 1}}, "staff");
    expect_line(fills[0], {{0, 1}, {0.5f, 1}, {0, 0.88f}, {0, 1}}, "pennant fill");
    expect_line(lines[1], {{0, 1}, {0.5f, 1}, {0, 0.88f}, {0, 1}}, "pennant outline");
    expect_line(lines[2], {{0, 0.76f}, {0.5f, 0.88f}}, "barb");
    expect_line(lines[3], {{0, 0.64f}, {0.25f, 0.70f}}, "half barb");
}

TEST(WindBarb, SpeedsToTheNearestFiveKnots)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lines include the staff and each pennant's outline: 47 rounds to 45, giving 1 + 4 + 1 = 6. A
    // refused input must leave no records.
    struct Case {
        float dir, spd;
        int result;
        size_t lines, pennants;
    } cases[] = {
        {0, 2, 0, 1, 0},         // the staff alone
        {0, 3, 0, 2, 0},         // a half barb
        {0, 5, 0, 2, 0},
        {0, 10, 0, 2, 0},        // one barb from the tip
        {0, 47, 0, 6, 0},        // four barbs and a half
        {0, 48, 0, 2, 1},        // a pennant (outline and staff)
        {0, 400, 0, 7, 6},       // drawn as 300: six pennants
        {0, 0, -1, 0, 0},
        {0, -5, -1, 0, 0},       // not four barbs and a half
        {-10, 20, -1, 0, 0},
        {nan, 20, -1, 0, 0},
        {90, nan, -1, 0, 0},
        {MISSING, 20, -1, 0, 0},
        {90, MISSING, -1, 0, 0},
    };
    for (const Case &c : cases) {
        unit_transform();
        EXPECT_EQ(WIND_barb(0, 0, c.dir, c.spd, 1, 0), c.result) << c.spd;
        EXPECT_EQ(shapes(30).size(), c.lines) << c.spd;
        EXPECT_EQ(shapes(70).size(), c.pennants) << c.spd;
    }
    unit_transform();
    WIND_barb(0, 0, 0, 5, 1, 0);
    // Index 0 is the staff. A lone half barb sits 0.12 in from the tip, while a full barb starts
    // at the tip itself.
    expect_line(shapes(30)[1], {{0, 0.88f}, {0.25f, 0.94f}}, "5 kt half barb");
    unit_transform();
    WIND_barb(0, 0, 0, 10, 1, 0);
    expect_line(shapes(30)[1], {{0, 1}, {0.5f, 1.12f}}, "10 kt barb");
}

TEST(WindBarb, ArrowAndTrack)
{
    if (!plottest::open_plot()) GTEST_SKIP() << "no X server";
    unit_transform();
    EXPECT_EQ(WIND_vect(0, 0, 90, 10, 0.1f, 0), 0);
    // Length is 10 * 0.1 = 1, and the arrow points downwind, opposite to a barb's staff.
    expect_line(shapes(30)[0], {{0, 0}, {-1, 0}}, "east wind arrow");
    unit_transform();
    EXPECT_EQ(WIND_vect(0, 0, 90, -3, 0.1f, 1), -1);
    EXPECT_TRUE(shapes(30).empty());

    unit_transform();
    EXPECT_EQ(WIND_track(0, 0, 180, 2, 0, 4, 0), 0);   // from the south: runs north
    auto lines = shapes(30);
    ASSERT_EQ(lines.size(), 5u);
    expect_line(lines[0], {{0, 0}, {0, 2}}, "track");
    // Four ticks split the length of 2 into steps of 0.5, starting at 0, so none stands at the far
    // end.
    for (int i = 0; i < 4; i++) EXPECT_NEAR(lines[1 + i][0].y, 0.5f * i, 1e-5) << "tick " << i;
}
