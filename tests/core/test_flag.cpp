// Program-wide flags and draw switches.
#include <gtest/gtest.h>
#include "zem.h"

// Checks a table of integer flags and a set of draw switches, both shared by the whole program.
// Some tests rely on starting values, such as batch mode off and the draw switches on, so a value
// left behind by an earlier test in the same process can matter.
TEST(Flag, SlotsOutsideTheTableReadZeroAndRefuseWrites)
{
    EXPECT_EQ(FLAG_get(30), 0);
    EXPECT_EQ(FLAG_get(-1), 0);
    EXPECT_EQ(FLAG_set(30, 5), -1);
    EXPECT_EQ(FLAG_set(-1, 5), -1);
    EXPECT_EQ(FLAG_set(29, 5), 0);
    EXPECT_EQ(FLAG_get(29), 5);
}

TEST(Flag, BatchAndHelpAreTrueOnlyAboveZero)
{
    EXPECT_EQ(FLAG_batch(), 0);
    FLAG_reset(MISSING);
    EXPECT_EQ(FLAG_get(FL_batch), MISSING);
    EXPECT_EQ(FLAG_batch(), 0);
    FLAG_set_batch(1);
    EXPECT_EQ(FLAG_batch(), 1);
    FLAG_set(FL_help, 2);
    EXPECT_EQ(FLAG_help(), 1);
}

TEST(Flag, LongValuesReadBackWholeOnlyAsLong)
{
    long big = 1L << 40;
    ASSERT_EQ(FLAG_setl(FL_time, big + 7), 0);
    EXPECT_EQ(FLAG_getl(FL_time), big + 7);
    // The int view keeps the low 32 bits, so 2^40 + 7 reads as 7.
    EXPECT_EQ(FLAG_get(FL_time), static_cast<int>(big + 7));
}

TEST(Flag, DrawSwitchTotalsFollowEverySet)
{
    FLAG_setplot(3, 0);
    // Switch 3 counts twice in DRAW_all, once itself and once through DRAW_text, so clearing it
    // lowers 17 to 15.
    EXPECT_EQ(FLAG_getplot(DRAW_text), 5);
    EXPECT_EQ(FLAG_getplot(DRAW_all), 15);
    FLAG_setplot(DRAW_text, 0);
    for (int i = DRAW_text; i <= DRAW_text_lr; i++) EXPECT_EQ(FLAG_getplot(i), 0) << i;
    EXPECT_EQ(FLAG_getplot(DRAW_all), 5);
    FLAG_setplot(DRAW_all, 0);
    EXPECT_EQ(FLAG_getplot(DRAW_all), 0);
    FLAG_setplot(DRAW_all, 1);
    EXPECT_EQ(FLAG_getplot(DRAW_text), 6);
    EXPECT_EQ(FLAG_getplot(DRAW_all), 17);
}

TEST(Flag, ResetplotLeavesDerivedSwitchesUntilNextSet)
{
    FLAG_resetplot(1);
    EXPECT_EQ(FLAG_getplot(DRAW_text), 1);
    EXPECT_EQ(FLAG_getplot(DRAW_all), 1);
    FLAG_setplot(DRAW_map, 1);
    EXPECT_EQ(FLAG_getplot(DRAW_text), 6);
    EXPECT_EQ(FLAG_getplot(DRAW_all), 17);
}
