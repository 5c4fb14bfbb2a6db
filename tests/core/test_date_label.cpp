// Date labels: writing in every precision and clock style, reading the
// label forms, sequences, templates, forecast and valid-time labels.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core_int.h"
#include "testutil.h"
#include "zem.h"
#include "zemresrc.h"

namespace {

Date make_date(int year, int month, int day, int hour = MISSING, int min = MISSING)
{
    Date d{};
    DATE_init(&d);
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.min = min;
    return d;
}

std::string label(const Date &d)
{
    char str[DATE_LABEL_LEN];
    EXPECT_EQ(DATE_make_label(&d, str), 0);
    return str;
}

struct LabelRow {
    Date date{};
    const char *text;
};

// Each record is written as its text, and the record is left unchanged.
void expect_labels(std::initializer_list<LabelRow> rows)
{
    for (const LabelRow &r : rows) {
        Date before = r.date;
        EXPECT_EQ(label(r.date), r.text);
        EXPECT_EQ(memcmp(&before, &r.date, sizeof(Date)), 0) << r.text;
    }
}

} // namespace

TEST(DateLabel, PrecisionFollowsTheFirstPartNotSet)
{
    expect_labels({
        {make_date(2024, 1, 5, 12, 30), "1230Z  5 JAN 24"},
        {make_date(2024, 1, 15, 12, 30), "1230Z 15 JAN 24"},
        {make_date(2024, 1, 5, 12), "12Z  5 JAN 24"},
        {make_date(2024, 1, 5), " 5 JAN 24"},
        {make_date(2024, 1, MISSING, 12, 30), "JAN 24"},
        {make_date(2024, MISSING, 5, 12, 30), "24"},
        {make_date(2024, 12, 31, 0, 0), "0000Z 31 DEC 24"},
        // out-of-range parts: a negative year is 1980, month 13 January,
        // day 32 the first, hour 24 and minute 60 zero; day 0 is written
        {make_date(-5, 13, 32, 24, 60), "0000Z  1 JAN 80"},
        {make_date(2024, 3, 0, 6), "06Z  0 MAR 24"},
        {make_date(5, 2, 7, 9), "09Z  7 FEB 05"},
    });
}

TEST(DateLabel, NullBufferOrRecordIsRefused)
{
    Date d = make_date(2024, 1, 5, 12);
    EXPECT_EQ(DATE_make_label(&d, nullptr), -1);
    char str[DATE_LABEL_LEN] = "x";
    EXPECT_EQ(DATE_make_label(nullptr, str), -1);
    EXPECT_STREQ(str, "");
    // a small buffer gets a cut label
    char small[6];
    EXPECT_EQ(DATE_make_label(&d, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "12Z  ");
}

TEST(DateLabel, TwelveHourClockWithUtcInBrackets)
{
    DATE_set_TZ("-EST:-5");
    expect_labels({
        {make_date(2024, 1, 5, 12, 0), "7:00 AM EST [1200Z]  5 JAN 24"},
        {make_date(2024, 1, 5, 17, 30), "12:30 PM EST [1730Z]  5 JAN 24"},
        {make_date(2024, 1, 5, 5, 15), "12:15 AM EST [0515Z]  5 JAN 24"},
        {make_date(2024, 1, 6, 2, 0), "9:00 PM EST [0200Z]  5 JAN 24"},
        // with an offset every part is set, so the label carries the time
        {make_date(2024, 1, 5, 12), "7:00 AM EST [1200Z]  5 JAN 24"},
        {make_date(2024, 1, 5), "7:00 PM EST [0000Z]  4 JAN 24"},
    });
}

TEST(DateLabel, ClockStyleStaysUntilASignChangesIt)
{
    DATE_set_TZ("EST:-5");
    EXPECT_EQ(label(make_date(2024, 1, 5, 12, 0)), "0700 EST  5 JAN 24");
    DATE_set_TZ("+CST:-6");
    EXPECT_EQ(label(make_date(2024, 1, 5, 12, 0)), "6:00 AM CST  5 JAN 24");
    DATE_set_TZ("MST:-7");
    EXPECT_EQ(label(make_date(2024, 1, 5, 12, 0)), "5:00 AM MST  5 JAN 24");
    DATE_set_TZ("-MST:-7");
    EXPECT_EQ(label(make_date(2024, 1, 5, 12, 0)), "5:00 AM MST [1200Z]  5 JAN 24");
}

TEST(DateLabel, TwelveHourFormsWithoutOffsetKeepThePrecision)
{
    DATE_set_TZ("-UTC:0");
    expect_labels({
        {make_date(2024, 1, 5, 12), "12 PM UTC [12Z]  5 JAN 24"},
        {make_date(2024, 1, 5, 0), "12 AM UTC [00Z]  5 JAN 24"},
        {make_date(2024, 1, 5, 13), "1 PM UTC [13Z]  5 JAN 24"},
        {make_date(2024, 1, 5, 11, 5), "11:05 AM UTC [1105Z]  5 JAN 24"},
        {make_date(2024, 1, 5), " 5 JAN 24"},
    });
}

TEST(DateLabel, ReaderTakesOnlyAFullyMatchingForm)
{
    struct Row {
        const char *text;
        int year, month, day, hour, min, sec;
    } rows[] = {
        {"12Z  5 JAN 24", 2024, 1, 5, 12, MISSING, MISSING},
        {"1230Z  5 JAN 24", 2024, 1, 5, 12, 30, MISSING},
        {"Valid 1230Z 15 JAN 24", 2024, 1, 15, 12, 30, MISSING},
        {"    930Z 15 JAN 24", 2024, 1, 15, 9, 30, MISSING},
        {"x 12:30:45Z 15 JAN 24", 2024, 1, 15, 12, 30, 45},
        {"Valid 12Z 15 JAN 24", 2024, 1, 15, 12, MISSING, MISSING},
        {"24 01 05 12", 2024, 1, 5, 12, MISSING, MISSING},
        {"99 12 31 23", 1999, 12, 31, 23, MISSING, MISSING},
        {"0000Z  1 JAN 99", 1999, 1, 1, 0, 0, MISSING},
        {"0000Z  1 JAN 49", 2049, 1, 1, 0, 0, MISSING},
        {"06Z  1 SEP 50", 1950, 9, 1, 6, MISSING, MISSING},
        {"06Z  1 Jan 24", 2024, 0, 1, 6, MISSING, MISSING},  // month word not known
        // forms the writer makes but the reader does not take
        {"JAN 24", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
        {" 5 JAN 24", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
        {"24", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
        {"7:00 AM EST [1200Z]  5 JAN 24", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
        {"0700 EST  5 JAN 24", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
        {"", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
    };
    for (const Row &r : rows) {
        Date d = make_date(1, 2, 3, 4, 5);
        d.sec = 6;
        EXPECT_EQ(DATE_decode_label(r.text, &d), 0);
        EXPECT_EQ(d.year, r.year) << r.text;
        EXPECT_EQ(d.month, r.month) << r.text;
        EXPECT_EQ(d.day, r.day) << r.text;
        EXPECT_EQ(d.hour, r.hour) << r.text;
        EXPECT_EQ(d.min, r.min) << r.text;
        EXPECT_EQ(d.sec, r.sec) << r.text;
        EXPECT_EQ(d.jday, MISSING) << r.text;
    }
    Date d{};
    EXPECT_EQ(DATE_decode_label(nullptr, &d), 0);
    EXPECT_EQ(d.year, MISSING);
}

TEST(DateLabel, WrittenLabelsReadBackFrom1950To2049)
{
    Date start = make_date(1950, 1, 1, 0, 0);
    Date stop = make_date(2049, 12, 31, 23, 59);
    long last = DATE_num_sec(&stop);
    // a step of 7 h 13 min visits every hour, minute and day over the years
    for (long secs = DATE_num_sec(&start); secs <= last; secs += 7 * 3600 + 13 * 60) {
        Date d{};
        DATE_get_gmdate(&secs, &d);
        std::string text = label(d);
        Date back{};
        DATE_decode_label(text.c_str(), &back);
        ASSERT_TRUE(back.year == d.year && back.month == d.month && back.day == d.day &&
                    back.hour == d.hour && back.min == d.min)
            << text;
    }
}

TEST(DateLabel, MonthWords)
{
    struct Row {
        const char *word;
        int month;
    } rows[] = {
        {"JAN", 1}, {"jan", 1}, {"Jan", 0}, {"FEB", 2}, {"Feb", 2}, {"f", 2},     {"MAR", 3},
        {"mar", 3}, {"Mar", 0}, {"APR", 4}, {"apr", 4}, {"MAY", 5}, {"may", 5},   {"JUN", 6},
        {"jun", 6}, {"Jun", 0}, {"JUL", 7}, {"jul", 7}, {"AUG", 8}, {"aug", 8},   {"Aug", 0},
        {"SEP", 9}, {"sep", 9}, {"Sep", 9}, {"OCT", 10}, {"Nov", 11}, {"dec", 12}, {"DEC", 12},
        {"JU", 0},  {"M", 0},   {"", 0},    {"XYZ", 0}, {"AXR", 4}, {"JXN", 6},
    };
    for (const Row &r : rows) EXPECT_EQ(DATE_decode_month(r.word), r.month) << r.word;
    EXPECT_EQ(DATE_decode_month(nullptr), 0);
}

TEST(DateLabel, SequenceNormalisesTheRecordAndReadsBack)
{
    Date d = make_date(2024, 1, 5, 12, 30);
    char str[DATE_SEQ_LEN];
    EXPECT_EQ(DATE_make_seq(&d, str), 0);
    EXPECT_STREQ(str, "202401051230");

    Date bad = make_date(-1, 13, 32, 24, 60);
    EXPECT_EQ(DATE_make_seq(&bad, str), 0);
    EXPECT_STREQ(str, "198001010000");
    EXPECT_EQ(bad.year, 1980);
    EXPECT_EQ(bad.month, 1);
    EXPECT_EQ(bad.hour, 0);

    Date two = make_date(24, 1, 5, 6, 0);  // two-digit years are not widened
    EXPECT_EQ(DATE_make_seq(&two, str), 0);
    EXPECT_STREQ(str, "002401050600");

    Date back = make_date(1, 2, 3, 4, 5);
    EXPECT_EQ(DATE_decode_seq("202401051230", &back), 0);
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 1);
    EXPECT_EQ(back.day, 5);
    EXPECT_EQ(back.hour, 12);
    EXPECT_EQ(back.min, 30);

    Date part = make_date(1, 2, 3, 4, 5);
    EXPECT_EQ(DATE_decode_seq("2024011", &part), 0);  // hour and minute unread
    EXPECT_EQ(part.year, 2024);
    EXPECT_EQ(part.month, 1);
    EXPECT_EQ(part.day, 1);
    EXPECT_EQ(part.hour, 4);
    EXPECT_EQ(part.min, 5);

    EXPECT_EQ(DATE_make_seq(&d, nullptr), -1);
    EXPECT_EQ(DATE_decode_seq(nullptr, &d), -1);
}

TEST(DateLabel, ForecastLengthTexts)
{
    struct Row {
        int fhour, flag;
        const char *text;
    } rows[] = {
        {36, 1, "1.5 day"}, {36, 0, "36 hour"}, {12, 1, "0.5 day"},  {24, 1, "1 day"},
        {48, 1, "2 day"},   {60, 1, "2.5 day"}, {60, 0, "60 hour"},  {84, 0, "3.5 day"},
        {96, 0, "4 day"},   {66, 0, "66 hour"}, {902, 0, "2 month"}, {805, 1, "5 day"},
        {-6, 0, "-6 hour"}, {6, 1, "6 hour"},   {0, 0, ""},          {MISSING, 1, ""},
        // 800 and 900 are zero days and zero months, like 0
        {800, 0, ""},       {900, 0, ""},
    };
    for (const Row &r : rows) {
        char str[DATE_FHOUR_LEN];
        EXPECT_EQ(DATE_fhour_label(str, r.fhour, r.flag), str);
        EXPECT_STREQ(str, r.text) << r.fhour << " flag " << r.flag;
    }
}

TEST(DateLabel, TemplateCodes)
{
    Date full = make_date(2024, 1, 5, 12, 30);
    Date no_hour = make_date(2024, 1, 5);
    struct Row {
        const char *format;
        int fhour;
        const char *model;
        const Date *date;
        const char *text;
    } rows[] = {
        {"%y%m%d%h", 0, nullptr, &no_hour, "240105"},
        {"%y%m%d%h%n", 0, nullptr, &full, "2401051230"},
        {"%x_%M_%F", 36, "eta", &full, "eta_JAN_36 hour"},
        {"%F", 36, "eta", &no_hour, "1.5 day"},
        {"f%f.%h", 3012006, nullptr, &full, "f3012006.12"},
        {"%F", 3012006, nullptr, &full, "6 hour"},    // range kind: the second time
        {"%F", 7006012, nullptr, &full, "12 hour"},   // minimum kind: the second time too
        {"%F", 13012006, nullptr, &full, "12 hour"},  // kinds past it: the first time
        {"%x|%q%", 0, nullptr, &full, "|q"},          // unknown letter copied, last % dropped
        {"100%% %d", 0, nullptr, &full, "100% 05"},
        {"%y%m%d", 0, nullptr, nullptr, ""},          // parts not set write nothing
    };
    for (const Row &r : rows) {
        char str[DATE_FORMAT_LEN];
        EXPECT_EQ(DATE_format_label(str, r.format, r.fhour, r.model, r.date), 0);
        EXPECT_STREQ(str, r.text) << r.format;
    }
    char str[DATE_FORMAT_LEN];
    EXPECT_EQ(DATE_format_label(nullptr, "%y", 0, nullptr, &full), -1);
    EXPECT_EQ(DATE_format_label(str, nullptr, 0, nullptr, &full), -1);
    // a long expansion is cut to the buffer
    char small[8];
    EXPECT_EQ(DATE_format_label(small, "%x%x", 0, "abcdefgh", &full, sizeof(small)), 0);
    EXPECT_STREQ(small, "abcdefg");
}

TEST(DateLabel, ForecastLabelsFromADate)
{
    Date noon = make_date(2024, 1, 5, 12);
    Date no_hour = make_date(2024, 1, 5);
    Date end_jan = make_date(2024, 1, 31, 12);
    struct Row {
        int fhour;
        const char *model;
        const Date *date;
        const char *text;
    } rows[] = {
        {12, "ETA", &noon, "12 hour ETA valid 0Z SAT  6 JAN 24"},
        {0, "ETA", &noon, "ETA analysis for 12Z  5 JAN 24"},
        {0, nullptr, &noon, "Analysis for 12Z  5 JAN 24"},
        {0, "", &noon, "Analysis for 12Z  5 JAN 24"},
        {MISSING, "ETA", &noon, "ETA analysis for 12Z  5 JAN 24"},
        {0, "ETA", &no_hour, "ETA analysis for  5 JAN 24"},
        {36, "ETA", &no_hour, "1.5 day ETA valid SAT  6 JAN 24"},
        {3012000, "ETA", &noon, "ETA analysis valid 12Z  5 JAN 24"},
        {3012000, nullptr, &noon, "Analysis valid 12Z  5 JAN 24"},
        {3000006, "ETA", &noon, "6 hour ETA valid 18Z FRI  5 JAN 24"},
        {-6, "ETA", &noon, "-6 hour ETA valid 6Z FRI  5 JAN 24"},
        // day and month codes move the valid time by days and calendar months
        {805, "ETA", &noon, "5 day ETA valid 12Z WED 10 JAN 24"},
        {902, "ETA", &noon, "2 month ETA valid 12Z TUE  5 MAR 24"},
        {901, "ETA", &end_jan, "1 month ETA valid 12Z THU 29 FEB 24"},
        {900, "ETA", &noon, "ETA analysis for 12Z  5 JAN 24"},
    };
    for (const Row &r : rows) {
        char str[DATE_FLABEL_LEN];
        EXPECT_EQ(DATE_make_label_for_time_mod(r.fhour, r.model, r.date, str), 0);
        EXPECT_STREQ(str, r.text) << r.fhour;
    }
}

TEST(DateLabel, ForecastLabelsInTheDisplayZone)
{
    Date noon = make_date(2024, 1, 5, 12);
    char str[DATE_FLABEL_LEN];
    DATE_set_TZ("EST:-5");
    DATE_make_label_for_time_mod(12, "ETA", &noon, str);
    EXPECT_STREQ(str, "12 hour ETA valid 19 EST FRI  5 JAN 24");
    DATE_set_TZ("-EST:-5");
    DATE_make_label_for_time_mod(12, "ETA", &noon, str);
    EXPECT_STREQ(str, "12 hour ETA valid 7 PM EST [00Z] FRI  5 JAN 24");
    DATE_make_label_valid_time(12, &noon, str);
    EXPECT_STREQ(str, "7 PM EST [00Z] FRI  5 JAN 24");
    time_t secs = DATE_num_sec(&noon);
    DATE_make_label_for(0, 0, secs, str);
    EXPECT_STREQ(str, " analysis for 7 AM EST [12Z]  5 JAN 24");
}

TEST(DateLabel, ValidTimeLabels)
{
    Date noon = make_date(2024, 1, 5, 12);
    Date no_hour = make_date(2024, 1, 5);
    Date half = make_date(2024, 1, 5, 12, 30);
    struct Row {
        int fhour;
        const Date *date;
        const char *text;
    } rows[] = {
        {12, &noon, "0Z SAT  6 JAN 24"},
        {12, &no_hour, "FRI  5 JAN 24"},
        {0, &noon, "12Z FRI  5 JAN 24"},
        {MISSING, &noon, "12Z FRI  5 JAN 24"},
        {6, &half, "18Z FRI  5 JAN 24"},
        {803, &noon, "12Z MON  8 JAN 24"},
        {912, &noon, "12Z SUN  5 JAN 25"},
    };
    for (const Row &r : rows) {
        char str[DATE_FLABEL_LEN];
        EXPECT_EQ(DATE_make_label_valid_time(r.fhour, r.date, str), 0);
        EXPECT_STREQ(str, r.text) << r.fhour;
    }
}

TEST(DateLabel, ForecastLabelsFromSeconds)
{
    zemtest::enter_scratch_dir();  // no model-name table here: models are unnamed
    Date noon = make_date(2024, 1, 5, 12);
    time_t secs = DATE_num_sec(&noon);
    struct Row {
        int fhour;
        time_t seconds;
        int result;
        const char *text;
    } rows[] = {
        {12, secs, 0, "12 hour  valid 00Z SAT  6 JAN 24"},
        {0, secs, 0, " analysis for 12Z  5 JAN 24"},
        {13012000, secs, 0, "12 hour  analysis valid 12Z  5 JAN 24"},
        {805, secs, 0, "5 day  valid 12Z WED 10 JAN 24"},
        {0, 0, -1, " analysis"},
        {12, 0, -1, "12 hour "},
    };
    for (const Row &r : rows) {
        char str[DATE_FLABEL_LEN];
        EXPECT_EQ(DATE_make_label_for(r.fhour, 7089, r.seconds, str), r.result) << r.fhour;
        EXPECT_STREQ(str, r.text) << r.fhour;
    }
    char str[DATE_FLABEL_LEN];
    EXPECT_EQ(DATE_make_label_for_time(12, 7089, &noon, str), 0);
    EXPECT_STREQ(str, "12 hour  valid 0Z SAT  6 JAN 24");
}

namespace {

// Sets decode_hour (null: not set) and the window around base; gives the
// window's base date.
Date set_window(const char *decode_hour, const Date &base)
{
    if (decode_hour) RES_put("decode_hour", decode_hour);
    EXPECT_EQ(DATE_set_datim(&base), 0);
    Date got{};
    DATE_get_datim(&got);
    return got;
}

// Whether the report time offset minutes from the window's base is accepted.
int accepted(const Date &base, int offset)
{
    int minutes = ((base.hour * 60 + base.min + offset) % 1440 + 1440) % 1440;
    return DATE_chk_range(minutes / 60 * 100 + minutes % 60);
}

} // namespace

TEST(DateWindow, DefaultWindowRunsFrom15MinutesBeforeTo10After)
{
    Date base = set_window(nullptr, make_date(2024, 1, 5, 0, 0));
    EXPECT_EQ(base.hour, 0);
    struct Row {
        int hhmm, in;
    } rows[] = {
        {2350, 1}, {2345, 1}, {2344, 0}, {2340, 0}, {0, 1}, {10, 1}, {11, 0}, {1200, 0}, {MISSING, 0},
    };
    for (const Row &r : rows) EXPECT_EQ(DATE_chk_range(r.hhmm), r.in) << r.hhmm;
}

TEST(DateWindow, ReportHoursArePlacedWithin12HoursOfTheBase)
{
    set_window(nullptr, make_date(2024, 1, 5, 23, 50));
    DATE_set_range(-30, 30);
    struct Row {
        int hhmm, in;
    } rows[] = {{2320, 1}, {2319, 0}, {0, 1}, {20, 1}, {21, 0}, {1150, 0}};
    for (const Row &r : rows) EXPECT_EQ(DATE_chk_range(r.hhmm), r.in) << r.hhmm;
    set_window(nullptr, make_date(2024, 1, 5, 0, 10));
    struct Row more[] = {{2340, 1}, {2339, 0}, {40, 1}, {41, 0}};
    for (const Row &r : more) EXPECT_EQ(DATE_chk_range(r.hhmm), r.in) << r.hhmm;
}

TEST(DateWindow, DecodeHourForms)
{
    struct Row {
        const char *text;
        Date base{};
        int day, hour, min;  // the window's base date afterwards
        int pre, post;
        const char *printed;
    } rows[] = {
        {"12:30", make_date(2024, 1, 5, 6, 45), 5, 12, 30, -15, 10, "Decoding for: 12:30Z\n"},
        {"12:30-20", make_date(2024, 1, 5, 6, 45), 5, 12, 30, -20, 10,
         "Decoding for: 12:30Z\nDecoding range: -20 +10 mins\n"},
        {"12:30-20+5", make_date(2024, 1, 5, 6, 45), 5, 12, 30, -20, 5,
         "Decoding for: 12:30Z\nDecoding range: -20 +5 mins\n"},
        {"18", make_date(2024, 1, 5, 6, 45), 5, 18, 0, -15, 10, "Decoding for: 18:00Z\n"},
        {"18-30+0", make_date(2024, 1, 5, 6, 45), 5, 18, 0, -30, 0,
         "Decoding for: 18:00Z\nDecoding range: -30 +0 mins\n"},
        {":-20+5", make_date(2024, 1, 5, 6, 45), 5, 6, 45, -20, 5, "Decoding range: -20 +5 mins\n"},
        {"cu:cu", make_date(2024, 1, 5, 6, 45), 5, 6, 45, -15, 10, "Decoding for: 06:45Z\n"},
        {"CU:CU-20+5", make_date(2024, 1, 5, 6, 45), 5, 6, 45, -20, 5,
         "Decoding for: 06:45Z\nDecoding range: -20 +5 mins\n"},
        {"cu-3-20+5", make_date(2024, 1, 5, 1, 0), 4, 22, 0, -20, 5,
         "Decoding for: 22:00Z\nDecoding range: -20 +5 mins\n"},
        {"cu-20+5", make_date(2024, 1, 5, 6, 45), 5, 6, 0, -20, 5,
         "Decoding for: 06:00Z\nDecoding range: -20 +5 mins\n"},
        {"cu-3", make_date(2024, 1, 5, 1, 0), 4, 22, 0, -15, 10, "Decoding for: 22:00Z\n"},
        {"Cu:30", make_date(2024, 1, 5, 6, 45), 5, 6, 30, -15, 10,
         "Decoding for: 06:30Z\nDecoding range: -15 +10 mins\n"},
        {"cu:30-20+5", make_date(2024, 1, 5, 6, 45), 5, 6, 30, -20, 5,
         "Decoding for: 06:30Z\nDecoding range: -20 +5 mins\n"},
        {"cu", make_date(2024, 1, 5, 6, 45), 5, 6, 0, -15, 10, "Decoding for: 06:00Z\n"},
        {"cux", make_date(2024, 1, 5, 6, 45), 5, 6, 0, -15, 10, "Decoding for: 06:00Z\n"},
        // negative hours and minutes: the latest multiple of a step, plus an offset
        {"-306", make_date(2024, 1, 5, 14, 0), 5, 15, 0, -15, 10, "Decoding for: 15:00Z\n"},
        {"-6", make_date(2024, 1, 5, 14, 0), 5, 12, 0, -15, 10, "Decoding for: 12:00Z\n"},
        {"12:-15", make_date(2024, 1, 5, 6, 40), 5, 12, 30, -15, 10, "Decoding for: 12:30Z\n"},
        {"garbage", make_date(2024, 1, 5, 6, 45), 5, 6, 45, -15, 10, ""},
        {"", make_date(2024, 1, 5, 6, 45), 5, 6, 45, -15, 10, ""},
    };
    for (const Row &r : rows) {
        DATE_set_range(-15, 10);
        testing::internal::CaptureStdout();
        Date got = set_window(r.text, r.base);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed) << r.text;
        EXPECT_EQ(got.day, r.day) << r.text;
        EXPECT_EQ(got.hour, r.hour) << r.text;
        EXPECT_EQ(got.min, r.min) << r.text;
        EXPECT_EQ(accepted(got, r.pre), 1) << r.text;
        EXPECT_EQ(accepted(got, r.pre - 1), 0) << r.text;
        EXPECT_EQ(accepted(got, r.post), 1) << r.text;
        EXPECT_EQ(accepted(got, r.post + 1), 0) << r.text;
    }
}

TEST(DateWindow, ZeroStepIsRefusedWithAWarning)
{
    // the step divides, so '-300' (offset 3, step 0) keeps the base's own hour
    testing::internal::CaptureStderr();
    Date got = set_window("-300", make_date(2024, 1, 5, 14, 20));
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("step of 0"), std::string::npos) << warned;
    EXPECT_EQ(got.hour, 14);
    EXPECT_EQ(got.min, 0);
    got = set_window("12:-200", make_date(2024, 1, 5, 14, 20));
    EXPECT_EQ(got.hour, 12);
    EXPECT_EQ(got.min, 20);
}

TEST(DateWindow, ForcedHourAppliesWithoutDecodeHour)
{
    Date forced{};
    DATE_init(&forced);
    forced.hour = -6;  // the latest six-hourly hour
    FILE_set_time(&forced);
    Date got = set_window(nullptr, make_date(2024, 1, 5, 14, 20));
    EXPECT_EQ(got.hour, 12);
    EXPECT_EQ(got.min, 20);
    // decode_hour wins over the forced hour
    got = set_window("9", make_date(2024, 1, 5, 14, 20));
    EXPECT_EQ(got.hour, 9);
    EXPECT_EQ(got.min, 0);
    // ':-P+Q' takes no hour, so the forced one still holds; a base
    // without minute gets minute 0
    got = set_window(":-5+5", make_date(2024, 1, 5, 14));
    EXPECT_EQ(got.hour, 12);
    EXPECT_EQ(got.min, 0);
}

TEST(DateStartUp, DisplayZoneAndDecodeHourComeFromTheConfiguration)
{
    zemtest::scrub_environment();
    zemtest::enter_scratch_dir();
    setenv("zemtz", "-EST:-5", 1);
    setenv("zemdecode_hour", "cu-3", 1);
    const res_type keyed[] = {RES_decode_hour, RES_null};
    const res_type positional[] = {RES_null};
    char prog[] = "dravik";
    char *argv[] = {prog, nullptr};
    RES_init(1, argv, keyed, positional);

    EXPECT_EQ(label(make_date(2024, 1, 5, 12, 0)), "7:00 AM EST [1200Z]  5 JAN 24");
    testing::internal::CaptureStdout();
    Date got = set_window(nullptr, make_date(2024, 1, 5, 1, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(got.day, 4);
    EXPECT_EQ(got.hour, 22);
}

TEST(DatePrint, RecordAndCurrentTimeGoThroughTheMessageService)
{
    Date d = make_date(2024, 1, 5, 12, 30);
    d.sec = 5;
    testing::internal::CaptureStdout();
    DATE_print(M_print, &d);
    DATE_print_current(M_print);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.size(), 18u + 20u) << out;
    EXPECT_EQ(out.substr(0, 18), "2024/1/5 12:30:05\n");
    EXPECT_EQ(out.back(), 'Z');  // no newline after the current time
    testing::internal::CaptureStdout();
    DATE_print(M_debug, &d);  // a class the default mask hides
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Whether a date line of a file is a label: the forms the reader takes,
// each field wholly digits and in its range; the writer's shorter forms and
// its labels in a display zone; no date at all.  A label damaged inside is
// none: a letter for a digit, a decimal comma, a number no field holds,
// trailing characters, an unknown month word.
TEST(DateLabel, WholeLabelsAndDamagedOnes)
{
    struct Row {
        const char *text;
        bool whole;
    } rows[] = {
        {"12Z  5 JAN 24", true},
        {"12Z 5 MAR 24", true},
        {"1230Z  5 JAN 24", true},
        {"Valid 1230Z 15 JAN 24", true},
        {"    930Z 15 JAN 24", true},
        {"x 12:30:45Z 15 JAN 24", true},
        {"24 01 05 12", true},
        {"12Z  5 JAN 24\r", true},
        {"JAN 24", true},
        {" 5 JAN 24", true},
        {"24", true},
        {"", true},
        {"   ", true},
        {"0700 EST  5 JAN 24", true},
        {"07 EST  5 JAN 24", true},
        {"7:00 AM EST [1200Z]  5 JAN 24", true},
        {"12 PM UTC [12Z]  5 JAN 24", true},
        {"7 AMZ  5 JAN 24", true},
        {"l2Z 5 MAR 24", false},
        {"2,4", false},
        {"1e999Z  5 MAR 24", false},
        {"1e999", false},
        {"12Z  5 JAN 245", false},
        {"12Z 5 MAR 2x", false},
        {"12Z  5 JAN 24 x", false},
        {"12Z  5 Jan 24", false},
        {"12Z  5 J4N 24", false},
        {"12Z 32 JAN 24", false},
        {"25Z  5 JAN 24", false},
        {"1261Z  5 JAN 24", false},
        {"24 13 05 12", false},
        {"12 30Z 15 JAN 24", false},
        {"12Z  5 JAN 2\x01", false},
        {"7:0 AM EST  5 JAN 24", false},
        {"0700 EASTERN  5 JAN 24", false},
        // the makers' forms: an hour below 10 after a zone's name, a
        // minute in a half-hour zone, a year blank-padded where no hour is
        // written
        {"2 EST 14 OCT 01", true},
        {"1 hour Analysis valid 2 EST 14 OCT 01", true},
        {"Analysis valid 14 OCT  1", true},
        {"12 hour GFS valid 0530 IST SAT  6 JAN 24", true},
        {"5:30 AM IST [0000Z]  6 JAN 24", true},
        // an hour or a minute no clock shows
        {"24 EST  5 JAN 24", false},
        {"2400 EST  5 JAN 24", false},
        {"24Z  5 JAN 24", false},
        {"1260 EST  5 JAN 24", false},
        {"13 PM EST  5 JAN 24", false},
        {"0 AM EST  5 JAN 24", false},
        {"7:60 AM EST  5 JAN 24", false},
        {"7 AM EST [24Z]  5 JAN 24", false},
        {"12 hour GFS valid 24Z SAT  6 JAN 24", false},
        {"24 EST SAT  6 JAN 24", false},
        // before a weekday, a time of day or nothing
        {"12 hour GFS valid garbage SAT  6 JAN 24", false},
        // a year of one digit only blank-padded where no time is written:
        // otherwise the year was cut
        {"1.5 day ETA valid SAT  6 JAN  4", true},
        {"1.5 day ETA valid SAT  6 JAN 4", false},
        {"12 hour GFS valid 0Z SAT  6 JAN  4", false},
        {"Analysis valid 14 OCT 1", false},
        // after "valid" a day, month and year
        {"12 hour GFS valid 24", false},
    };
    for (const Row &r : rows) EXPECT_EQ(DATE_label_whole(r.text), r.whole) << "\"" << r.text << "\"";

    // the leading digits of a field are not read as the field
    for (const char *damaged : {"12Z  5 JAN 245", "12Z 5 MAR 2x", "1e999Z  5 MAR 24", "12Z  5 JAN 24 x"}) {
        Date d{};
        DATE_decode_label(damaged, &d);
        EXPECT_EQ(d.year, MISSING) << damaged;
        EXPECT_EQ(d.hour, MISSING) << damaged;
    }

    // every label the writer makes, in every clock style, is whole
    for (const char *zone : {"EST:-5", "-EST:-5", "+CST:-6", "UTC", "-UTC", "+A:5.5"}) {
        DATE_set_TZ(zone);
        for (const Date &d : {make_date(2024, 1, 5, 12, 0), make_date(2024, 12, 31, 0, 5), make_date(1999, 7, 4)}) {
            const std::string text = label(d);
            EXPECT_TRUE(DATE_label_whole(text.c_str())) << zone << ": \"" << text << "\"";
        }
    }
}

// A date line of a record is damaged when it is no label, or when its
// text goes past the characters the record keeps: the cut would keep a
// label without its year ("12Z  5 MAR" of a line with blanks before the
// year).  Blanks past them lose nothing.
TEST(DateLabel, DateLineDamage)
{
    const std::string pad(30, ' ');
    const struct {
        std::string line;
        size_t kept;
        std::string damage;
    } rows[] = {
        {"12Z  5 MAR 24", 39, ""},
        {"", 39, ""},
        {"12Z  5 MAR 24" + pad + pad + "\r", 39, ""},
        {std::string(26, ' ') + "12Z  5 MAR 24", 39, ""},
        {std::string(27, ' ') + "12Z  5 MAR 24", 39,
         "Date line longer than 39 characters: \"" + std::string(27, ' ') + "12Z  5 MAR 24\""},
        {"12Z  5 MAR" + pad + "24", 39, "Date line longer than 39 characters: \"12Z  5 MAR" + pad + "...\""},
        {"12Z  5 MAR" + pad + "24", 49, ""},
        {"12Z 1O JAN 11", 49, "Not a date label: \"12Z 1O JAN 11\""},
        {"garbage", 49, "Not a date label: \"garbage\""},
        {"12Z 10 JAN 11\x1b[0m", 49, "Not a date label: \"12Z 10 JAN 11?[0m\""},
    };
    for (const auto &r : rows) EXPECT_EQ(DATE_line_damage(r.line, r.kept), r.damage) << "\"" << r.line << "\"";
}

// The labels the label makers write are what a grid carries into its
// file's date line: each is whole, in every clock style, with and without
// an hour and a model name, for analyses and forecasts; their lines
// damaged inside are not.
TEST(DateLabel, EveryMadeLabelIsWhole)
{
    const Date dates[] = {make_date(2024, 1, 5, 12, 0), make_date(2024, 1, 5, 12), make_date(2004, 12, 31),
                          make_date(1999, 7, 4, 0, 30), make_date(2001, 10, 14, 2), make_date(2001, 10, 14)};
    char str[DATE_FLABEL_LEN];
    for (const char *zone : {"UTC", "EST:-5", "-EST:-5", "+CST:-6", "IST:5.5", "-IST:5.5"}) {
        DATE_set_TZ(zone);
        for (const Date &d : dates) {
            for (int fhour : {0, 6, 12, 36, 84, 120, 384, 805, 902, 1000, 3012000, 6001000}) {
                for (const char *model : {"GFS", ""}) {
                    DATE_make_label_for_time_mod(fhour, model, &d, str);
                    EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
                }
                DATE_make_label_for_time(fhour, 7096, &d, str);
                EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
                DATE_make_label_valid_time(fhour, &d, str);
                EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
                Date copy = d;
                for (time_t secs : {static_cast<time_t>(0), static_cast<time_t>(DATE_num_sec(&copy))}) {
                    DATE_make_label_for(fhour, 7096, secs, str);
                    EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
                }
            }
            for (long long length : {30LL, 5400LL, 7200LL, 100000LL * 366 * 86400 * 3}) {
                DATE_make_label_for_length(length, 0, 7096, &d, str);
                EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
            }
            DATE_make_label_for_length(3, 1, 7096, &d, str);
            EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
        }
    }
    DATE_set_TZ("UTC");
    for (const char *damaged : {"12 hour GFS valid 0Z SAT  6 J4N 24", "12 hour GFS valid 0Z SAT  6 JAN 2x",
                                "GFS analysis for 12Z 1O JAN 24", "GFS analysis for", "12Z 1O JAN 11", "garbage",
                                "12 hour GFS valid 0Z SAT 36 JAN 24", "1,2 hour GFS"})
        EXPECT_FALSE(DATE_label_whole(damaged)) << "\"" << damaged << "\"";
}

// A label maker never cuts a label at its buffer (the cut loses the year
// or more): a label in the display zone that does not fit is written in
// UTC, and a model name too long for even that is cut, the date whole.
TEST(DateLabel, LabelsThatDoNotFitAreWrittenInUtc)
{
    DATE_set_TZ("-EST:-5");
    const Date run = make_date(1993, 12, 8, 12);   // eta.grb's run, its 24-hour forecast
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char big[100], str[DATE_FLABEL_LEN];
    EXPECT_EQ(DATE_make_label_for_time_mod(24, "MESO-ETA", &run, big, sizeof big), 0);
    EXPECT_STREQ(big, "24 hour MESO-ETA valid 7 AM EST [12Z] THU  9 DEC 93");
    EXPECT_EQ(DATE_make_label_for_time_mod(24, "MESO-ETA", &run, str), 0);
    EXPECT_STREQ(str, "24 hour MESO-ETA valid 12Z THU  9 DEC 93");
    EXPECT_EQ(DATE_make_label_for_time_mod(24, letters.c_str(), &run, str), 0);
    EXPECT_STREQ(str, "24 hour ABCDEFGHIJKLMNOPQ valid 12Z THU  9 DEC 93");
    EXPECT_EQ(DATE_make_label_for_time_mod(0, "MESO-ETA", &run, str, 40), 0);
    EXPECT_STREQ(str, "MESO-ETA analysis for 12Z  8 DEC 93");
    char small[20];
    EXPECT_EQ(DATE_make_label(&run, small, sizeof small), 0);
    EXPECT_STREQ(small, "12Z  8 DEC 93");
    EXPECT_EQ(DATE_make_label_valid_time(24, &run, small, sizeof small), 0);
    EXPECT_STREQ(small, "12Z THU  9 DEC 93");

    // every label of every maker, in every zone: whole in a record's
    // buffer, and the same as in a buffer of any size when it fits there
    const Date dates[] = {run, make_date(2024, 1, 5, 12, 30), make_date(2001, 10, 14, 2), make_date(2001, 10, 14)};
    for (const char *zone : {"-EST:-5", "+CST:-6", "EST:-5", "-IST:5.5", "+IST:5.5"}) {
        DATE_set_TZ(zone);
        for (const Date &d : dates) {
            for (int fhour : {0, 12, 36, 384, 805, 902, 1000, 3012000, 6001000}) {
                for (const std::string &model : {std::string("MESO-ETA"), letters, std::string()}) {
                    DATE_make_label_for_time_mod(fhour, model.c_str(), &d, big, sizeof big);
                    DATE_make_label_for_time_mod(fhour, model.c_str(), &d, str);
                    EXPECT_TRUE(DATE_label_whole(str)) << zone << ": \"" << str << "\"";
                    if (std::strlen(big) < sizeof str) EXPECT_STREQ(str, big) << zone;
                    else EXPECT_NE(std::string(big).substr(0, std::strlen(str)), str) << zone << ": cut";
                }
            }
        }
    }
}

// In a zone off the whole hour the valid time of a forecast falls
// between hours: the label writes its minute (24-hour "0530 IST", 12-hour
// "5:30 AM IST"); whole-hour zones keep the hour alone.
TEST(DateLabel, HalfHourZoneLabelsKeepTheirMinute)
{
    zemtest::enter_scratch_dir();  // no model-name table here: models are unnamed
    const Date noon = make_date(2024, 1, 5, 12);
    Date copy = noon;
    const time_t secs = DATE_num_sec(&copy);
    char str[DATE_FLABEL_LEN], big[100];
    DATE_set_TZ("IST:5.5");
    DATE_make_label_for_time_mod(12, "GFS", &noon, str);
    EXPECT_STREQ(str, "12 hour GFS valid 0530 IST SAT  6 JAN 24");
    DATE_make_label_valid_time(12, &noon, str);
    EXPECT_STREQ(str, "0530 IST SAT  6 JAN 24");
    DATE_make_label_for(12, 7089, secs, str);
    EXPECT_STREQ(str, "12 hour  valid 0530 IST SAT  6 JAN 24");
    EXPECT_EQ(label(noon), "1730 IST  5 JAN 24");
    DATE_set_TZ("EST:-5");
    DATE_make_label_for_time_mod(12, "GFS", &noon, str);
    EXPECT_STREQ(str, "12 hour GFS valid 19 EST FRI  5 JAN 24");
    DATE_set_TZ("+IST:5.5");
    DATE_make_label_for_time_mod(12, "GFS", &noon, str);
    EXPECT_STREQ(str, "12 hour GFS valid 5:30 AM IST SAT  6 JAN 24");
    DATE_set_TZ("-IST:5.5");
    DATE_make_label_for_time_mod(12, "GFS", &noon, big, sizeof big);
    EXPECT_STREQ(big, "12 hour GFS valid 5:30 AM IST [0000Z] SAT  6 JAN 24");
    DATE_make_label_for_time_mod(12, "GFS", &noon, str);
    EXPECT_STREQ(str, "12 hour GFS valid 0Z SAT  6 JAN 24");
}

// A label that an earlier release cut at the width of a date line (49
// characters in a grid record): what it may have lost is named, from
// where the cut fell (a day of one digit may be the first of two); a line
// of another width, a whole label, and a line damaged in what it kept are
// no cut label.
TEST(DateLabel, CutLabelsNameWhatTheyLost)
{
    const std::string full = "24 hour MESO-ETA valid 7 AM EST [12Z] THU  9 DEC 93";
    const struct {
        size_t width;
        const char *lost;
    } cuts[] = {
        {50, "its year"},
        {49, "its year"},
        {48, "its year"},
        {47, "its month and year"},
        {44, "its day, month and year"},
        {43, "its day, month and year"},
        {41, "its day, month and year"},
        {39, "its weekday, day, month and year"},
        {35, "its time and date"},
        {23, "its time and date"},
        {22, "its time and date"},
    };
    for (const auto &c : cuts) {
        const std::string kept = full.substr(0, c.width);
        EXPECT_EQ(DATE_label_cut(kept, c.width), "Date label cut at " + std::to_string(c.width) + " characters, " +
                                                      c.lost + " lost: " + quoted_word(kept.substr(0, kept.find_last_not_of(' ') + 1)))
            << kept;
    }
    const auto padded = [](std::string text) { return text.append(49 - text.size(), ' '); };
    for (const std::string &line : {padded("garbage"), padded("12Z 1O JAN 11"), padded("12Z  5 JAN 24"),
                                    std::string("24 hour MESO-ETA valid 7 AM EST [12Z] THU  9 D3C "),
                                    std::string("24 hour MESO-ETA valid 7 AM EST [24Z] THU  9 DEC "),
                                    std::string("12 hour GFS valid garbage garbage garbage SAT  6 "), full})
        EXPECT_EQ(DATE_label_cut(line, line.size()), "") << "\"" << line << "\"";
    EXPECT_EQ(DATE_label_cut(full.substr(0, 49), 50), "");
    EXPECT_EQ(DATE_label_cut("", 0), "");

    // every label the makers write, cut anywhere after its "valid" or
    // "for", is a cut label
    char str[100];
    const Date dates[] = {make_date(1993, 12, 8, 12), make_date(2024, 1, 5, 12, 30), make_date(2001, 10, 14, 2)};
    for (const char *zone : {"-EST:-5", "-IST:5.5", "+CST:-6"}) {
        DATE_set_TZ(zone);
        for (const Date &d : dates)
            for (int fhour : {0, 12, 36, 1000, 6001000})
                for (const char *model : {"MESO-ETA", "MODELNAME"}) {
                    DATE_make_label_for_time_mod(fhour, model, &d, str, sizeof str);
                    const std::string text = str;
                    const size_t valid = text.rfind(" valid ");
                    const size_t from = valid != std::string::npos ? valid + 7 : text.rfind(" for ") + 5;
                    for (size_t width = from; width < text.size(); width++)
                        EXPECT_NE(DATE_label_cut(text.substr(0, width), width), "") << zone << ": \"" << text << "\" at " << width;
                }
    }
}
