// The corner-label store: overlays, combined labels, the label type, the
// bounds of the store and of label texts, and the expansion of %-codes.
#include "testutil.h"
#include "zem.h"

#include <string>

namespace {

Date date_of(int y, int mo, int d, int h, int mi)
{
    Date date{};
    DATE_init(&date);
    date.year = y;
    date.month = mo;
    date.day = d;
    date.hour = h;
    date.min = mi;
    return date;
}

std::string format(const std::string &form, int size = PLT_LABEL_FORMAT_LEN)
{
    char out[400];
    PLT_label_format(form.c_str(), out, size);
    return out;
}

}  // namespace

TEST(Labels, SecondTextReplacesTheFirstInOneOverlay)
{
    PLT_label_up_left("first");
    PLT_label_up_left("second");
    EXPECT_STREQ(PLT_get_label(0, 0), "second");
}

TEST(Labels, NegativeTypeJoinsLaterOverlaysToOverlayZero)
{
    PLT_set_label_type(LAB_simp);
    PLT_label_up_left("A");
    EXPECT_EQ(PLT_next_overlay(), 1);
    PLT_label_up_left("B");
    EXPECT_STREQ(PLT_get_label(0, 0), "A B");
    EXPECT_STREQ(PLT_get_label(0, 1), "");
    EXPECT_EQ(PLT_get_label_type(), LAB_min);
    // a second append in the same overlay replaces the first
    PLT_label_up_left("C");
    EXPECT_STREQ(PLT_get_label(0, 0), "A C");
}

TEST(Labels, TextsTooLongForTheSlotLeaveItUnchanged)
{
    PLT_label_up_right("kept");
    PLT_label_up_right(std::string(69, 'x').c_str());
    EXPECT_STREQ(PLT_get_label(2, 0), "kept");
    PLT_label_up_right(std::string(68, 'y').c_str());
    EXPECT_EQ(std::string(PLT_get_label(2, 0)), std::string(68, 'y'));
    // combined labels stay below 60 characters
    PLT_set_label_type(LAB_simp);
    PLT_label_low_left("base");
    PLT_next_overlay();
    PLT_label_low_left(std::string(56, 'z').c_str());
    EXPECT_STREQ(PLT_get_label(3, 0), "base");
    PLT_label_low_left(std::string(55, 'z').c_str());
    EXPECT_EQ(std::string(PLT_get_label(3, 0)), "base " + std::string(55, 'z'));
}

TEST(Labels, SevenOverlaysEndAtTheSixth)
{
    for (int want : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(PLT_next_overlay(), want);
    EXPECT_EQ(PLT_next_overlay(), -1);
    EXPECT_EQ(PLT_get_num_over(), 6);
    // all six used: ignored with a non-negative type, appended with a negative one
    PLT_label_low_center("ignored");
    for (int over = 0; over < 6; over++) EXPECT_STREQ(PLT_get_label(4, over), "");
    PLT_set_label_type(LAB_simp);
    PLT_label_low_center("joined");
    EXPECT_STREQ(PLT_get_label(4, 0), " joined");
}

TEST(Labels, OverlayCountersAreHeldToTheStore)
{
    PLT_set_overlay(9);
    EXPECT_EQ(PLT_get_overlay(), 5);
    EXPECT_GE(PLT_get_num_over(), 5);
    PLT_label_up_center("five");
    EXPECT_STREQ(PLT_get_label(1, 5), "five");
    PLT_set_overlay(-1);
    PLT_label_up_center("ignored");
    EXPECT_STREQ(PLT_get_label(1, 5), "five");
    // counts past the six rows ("over=0:99", "over=0:-9") read no rows beyond them
    PLT_set_num_overlay(99);
    EXPECT_EQ(PLT_get_num_over(), 6);
    PLT_set_num_overlay(-9);
    EXPECT_EQ(PLT_get_num_over(), 6);
    PLT_set_num_overlay(-2);
    EXPECT_EQ(PLT_get_num_over(), 2);
    EXPECT_STREQ(PLT_get_label(7, 0), "");
    EXPECT_STREQ(PLT_get_label(0, 6), "");
    PLT_init_labels();
    EXPECT_EQ(PLT_get_num_over(), 0);
    EXPECT_STREQ(PLT_get_label(1, 5), "");
}

TEST(LabelFormat, Codes)
{
    Date d = date_of(2011, 3, 5, 12, 30);
    PLT_label_date(&d);
    PLT_label_for_time(120);
    struct Case {
        const char *form, *want;
    } cases[] = {
        {"%h%nZ_%d_%b", "1230Z 05 MAR"},
        {"100%%", "100%"},
        {"a%qb", "ab"},
        {"%y%m%d", "110305"},
        {"trailing%", "trailing"},
        {"_x_", " x "},
    };
    for (const Case &c : cases) EXPECT_EQ(format(c.form), c.want) << c.form;
    char label[DATE_LABEL_LEN];
    DATE_make_label(&d, label);
    EXPECT_EQ(format("%D"), label);
    char fh[DATE_FHOUR_LEN];
    EXPECT_EQ(format("%f"), DATE_fhour_label(fh, 120, 0));
}

TEST(LabelFormat, MissingPartsAndMonths)
{
    Date d = date_of(2011, 13, MISSING, 6, 0);
    PLT_label_date(&d);
    // two places whatever the value; a month without a name ends the text
    EXPECT_EQ(format("%d|%h|%b|after"), "-9|06|");
    Date w = date_of(2011, 3, 5, 12, 0);
    PLT_label_date(&w);
    format("%W");
    EXPECT_EQ(format("%h"), "-9");   // "%W" leaves the hour missing
}

TEST(LabelFormat, ResultIsBoundedByTheBuffer)
{
    Date d = date_of(2011, 3, 5, 12, 30);
    PLT_label_date(&d);
    std::string form;
    for (int i = 0; i < 100; i++) form += "%D";
    std::string out = format(form);
    EXPECT_EQ(out.size(), static_cast<size_t>(PLT_LABEL_FORMAT_LEN - 1));
    EXPECT_EQ(format("abcdef", 4), "abc");
}
