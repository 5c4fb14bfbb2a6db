// Calendar: the Date record, seconds since 1970, day counts, month names
// and the display time zone.
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include "zem.h"

namespace {

// A record with every part but the day of year and the weekday set.
Date make_date(int year, int month, int day, int hour = 0, int min = 0, int sec = 0)
{
    // The values go in by position: jday and wday sit between day and hour, so the two MISSING
    // must stay in fourth and fifth place.
    return Date{year, month, day, MISSING, MISSING, hour, min, sec};
}

} // namespace

TEST(DateCalendar, InitSetsEveryPartMissing)
{
    Date d = make_date(2024, 1, 5, 12, 30, 45);
    // make_date leaves jday and wday MISSING. Without values of their own here, the loop below
    // would pass for them even if DATE_init never touched them.
    d.jday = 5;
    d.wday = 5;
    EXPECT_EQ(DATE_init(&d), 0);
    const int parts[] = {d.year, d.month, d.day, d.jday, d.wday, d.hour, d.min, d.sec};
    for (int p : parts) EXPECT_EQ(p, MISSING);
}

// The year rows fix where the century changes: 49 becomes 2049 and 50 becomes 1950, while 105 has
// 1900 added and gives 2005. The seconds can be checked by hand: 1 January 2024 is 19723 days
// after the start of 1970, and 19723 * 86400 = 1704067200.
TEST(DateCalendar, NumSecCountsFrom1970AndWidensYears)
{
    struct Row {
        int year, month, day, hour, min, sec;
        long secs;
        int year_after;
    } rows[] = {
        {1970, 1, 1, 0, 0, 0, 0L, 1970},
        {24, 1, 1, 0, 0, 0, 1704067200L, 2024},
        {2024, 1, 5, 12, 30, 45, 1704457845L, 2024},
        {2040, 6, 1, 0, 0, 0, 2222121600L, 2040},        // past 2038: no 32-bit wrap
        {99, 1, 1, 0, 0, 0, 915148800L, 1999},
        {50, 1, 1, 0, 0, 0, -631152000L, 1950},
        {49, 1, 1, 0, 0, 0, 2493072000L, 2049},
        {105, 1, 1, 0, 0, 0, 1104537600L, 2005},         // years since 1900
        {2000, 3, 1, 0, 0, 0, 951868800L, 2000},         // counts 29 February 2000
        {2000, 2, 29, 0, 0, 0, 951782400L, 2000},
        {2024, 12, 31, 23, 59, 59, 1735689599L, 2024},
    };
    for (const Row &r : rows) {
        // Each row needs a fresh record, because DATE_num_sec writes the widened year back into
        // the one it is given.
        Date d = make_date(r.year, r.month, r.day, r.hour, r.min, r.sec);
        EXPECT_EQ(DATE_num_sec(&d), r.secs) << r.year << "-" << r.month << "-" << r.day;
        EXPECT_EQ(d.year, r.year_after) << r.year;
    }
}

TEST(DateCalendar, NumSecAgreesWithTheCLibraryFrom1901To2099)
{
    // Seven shares no factor with four, so the steps meet leap years as well as the years between
    // them; the last year visited is 2097. The months are 1, 6 and 11, and day 28 exists in each
    // of them.
    for (int year = 1901; year <= 2099; year += 7) {
        for (int month = 1; month <= 12; month += 5) {
            Date d = make_date(year, month, 28, 6, 7, 8);
            long secs = DATE_num_sec(&d);
            struct tm tmv = {};
            // gmtime_r takes a pointer to time_t, so the long is copied rather than its address
            // passed on.
            time_t t = secs;
            ASSERT_NE(gmtime_r(&t, &tmv), nullptr);
            EXPECT_EQ(tmv.tm_year + 1900, year);
            EXPECT_EQ(tmv.tm_mon + 1, month);
            EXPECT_EQ(tmv.tm_mday, 28);
            EXPECT_EQ(tmv.tm_hour, 6);
        }
    }
}

TEST(DateCalendar, NumSecNormalisesTheRecordInPlace)
{
    Date all{};
    DATE_init(&all);
    // Missing parts count as 1 January 1980 at midnight. The ten years from 1970 hold 3652 days,
    // with the leap days of 1972 and 1976, and 3652 * 86400 = 315532800. Those defaults are stored
    // in the record, but jday and wday stay MISSING.
    EXPECT_EQ(DATE_num_sec(&all), 315532800L);
    EXPECT_EQ(all.year, 1980);
    EXPECT_EQ(all.month, 1);
    EXPECT_EQ(all.day, 1);
    EXPECT_EQ(all.hour, 0);
    EXPECT_EQ(all.min, 0);
    EXPECT_EQ(all.sec, 0);
    EXPECT_EQ(all.jday, MISSING);
    EXPECT_EQ(all.wday, MISSING);

    // out-of-range parts: month 13 and 0, day 32 and -1, hour 24, minute and second 60
    struct Row {
        Date in{};
        Date out{};
    } rows[] = {
        {{2024, 13, 32, MISSING, MISSING, 24, 60, 60}, {2024, 1, 1, MISSING, MISSING, 0, 0, 0}},
        {{2024, 0, -1, MISSING, MISSING, -1, -1, -1}, {2024, 1, 1, MISSING, MISSING, 0, 0, 0}},
        {{2024, 3, 0, MISSING, MISSING, 5, 59, 59}, {2024, 3, 0, MISSING, MISSING, 5, 59, 59}},
    };
    // The lower limit of a day is 0, not 1: day -1 in the second row is replaced by 1, while day 0
    // in the third row is kept.
    for (const Row &r : rows) {
        Date d = r.in;
        DATE_num_sec(&d);
        // Comparing the whole record also covers jday and wday, which the call must leave alone.
        // The message prints d as the call left it, not the row's input.
        EXPECT_EQ(memcmp(&d, &r.out, sizeof(Date)), 0) << d.year << " " << d.month << " " << d.day
                                                       << " " << d.hour << ":" << d.min;
    }
    // day 0 counts as the day before the first
    Date zero = make_date(2024, 3, 0);
    Date feb29 = make_date(2024, 2, 29);
    EXPECT_EQ(DATE_num_sec(&zero), DATE_num_sec(&feb29));
}

TEST(DateCalendar, NumSecTmTakesYearsSince1900)
{
    struct tm tmv = {};
    // tm_mon counts from 0, so this is 2024-01-05 12:30:45 and must give the same seconds as that
    // row of the NumSec table.
    tmv.tm_year = 124;
    tmv.tm_mon = 0;
    tmv.tm_mday = 5;
    tmv.tm_hour = 12;
    tmv.tm_min = 30;
    tmv.tm_sec = 45;
    EXPECT_EQ(DATE_num_sec_tm(&tmv), 1704457845L);
    tmv.tm_year = 70;
    tmv.tm_mday = 1;
    tmv.tm_hour = tmv.tm_min = tmv.tm_sec = 0;
    EXPECT_EQ(DATE_num_sec_tm(&tmv), 0L);
}

TEST(DateCalendar, LeapYearsAreGregorian)
{
    struct Row {
        int year, leap;
    } rows[] = {{2024, 1}, {2023, 0}, {2000, 1}, {1900, 0}, {2100, 0}, {1996, 1}, {2400, 1}};
    // The result is compared with 1 and 0 exactly, so a nonzero value other than 1 would fail. The
    // century rows separate the rules: 2000 and 2400 divide by 400, 1900 and 2100 do not.
    for (const Row &r : rows) EXPECT_EQ(DATE_is_leap(r.year), r.leap) << r.year;
}

// Day numbers start at 1, not 0: 1 January 1970 is day 1, so 1 January 2024, 19723 days later, is
// 19724.
TEST(DateCalendar, DayNumbersAndTheirInverse)
{
    struct Row {
        int year, month, day, days;
    } rows[] = {
        {1970, 1, 1, 1},   {1970, 3, 1, 60},    {1972, 12, 31, 1096}, {1972, 2, 29, 790},
        {1972, 3, 1, 791}, {2024, 1, 1, 19724}, {2024, 2, 29, 19783}, {2024, 12, 31, 20089},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(DATE_date_days(r.year, r.month, r.day), r.days) << r.year << "-" << r.month;
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(DATE_days_date(r.days, &y, &m, &d), 0);
        EXPECT_EQ(y, r.year) << r.days;
        EXPECT_EQ(m, r.month) << r.days;
        EXPECT_EQ(d, r.day) << r.days;
    }
    // a month outside 1-12 adds no month days
    EXPECT_EQ(DATE_date_days(1970, 13, 1), 1);
}

TEST(DateCalendar, DayNumbersRoundTripEveryDayFrom1901To2099)
{
    for (int days = DATE_date_days(1901, 1, 1); days <= DATE_date_days(2099, 12, 31); days++) {
        int y = 0, m = 0, d = 0;
        DATE_days_date(days, &y, &m, &d);
        // ASSERT ends the test at the first wrong day; the range holds 72684 days, and one mistake
        // could otherwise be reported for a great many of them.
        ASSERT_EQ(DATE_date_days(y, m, d), days) << y << "-" << m << "-" << d;
        // The round trip alone could accept a month and day that are wrong together but add up to
        // the right number, so their ranges are checked too.
        ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31) << days;
    }
}

TEST(DateCalendar, DayNumbersOfZeroAndBelowGiveDatesBefore1970)
{
    // the count runs on below day 1 instead of leaving the month and day unset
    struct Row {
        // Day 0 is the day before day 1. 1969 has 365 days, so it begins at -364; 1968 is a leap
        // year with 366, so it runs from -730 to -365.
        int days, year, month, day;
    } rows[] = {{0, 1969, 12, 31}, {-364, 1969, 1, 1}, {-365, 1968, 12, 31}, {-730, 1968, 1, 1}};
    for (const Row &r : rows) {
        int y = 0, m = 0, d = 0;
        DATE_days_date(r.days, &y, &m, &d);
        EXPECT_EQ(y, r.year) << r.days;
        EXPECT_EQ(m, r.month) << r.days;
        EXPECT_EQ(d, r.day) << r.days;
    }
}

TEST(DateCalendar, TimeDateSplitsSecondsWithoutWrappingHours)
{
    int h = 0, m = 0, s = 0;
    // 90061 is 25 * 3600 + 61, and the hours come out as 25 rather than 1, so a caller must not
    // take h for an hour of the day.
    EXPECT_EQ(DATE_time_date(90061, &h, &m, &s), 1);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(s, 1);
}

TEST(DateCalendar, DayOfYearConversionsClampTheirInput)
{
    // Day 60 is 29 February in a leap year (31 + 29) and 1 March otherwise. Numbers below 1 give 1
    // January, and numbers past the end give 31 December in both kinds of year.
    struct Row {
        int year, julian, month, day;
    } rows[] = {
        {2024, 60, 2, 29}, {2023, 60, 3, 1},   {2023, 400, 12, 31}, {2024, 400, 12, 31},
        {2023, 0, 1, 1},   {2023, -5, 1, 1},   {2024, 366, 12, 31}, {2023, 32, 2, 1},
    };
    for (const Row &r : rows) {
        int m = 0, d = 0;
        EXPECT_EQ(DATE_julian_monday(r.year, r.julian, &m, &d), 0);
        EXPECT_EQ(m, r.month) << r.year << " " << r.julian;
        EXPECT_EQ(d, r.day) << r.year << " " << r.julian;
    }
    // In this direction only the month is limited: month 14 counts as December, 334 + 1 = 335, and
    // month 0 as January. Day 40 is added as it stands.
    struct Back {
        int year, month, day, julian;
    } back[] = {{2024, 3, 1, 61}, {2023, 3, 1, 60}, {2023, 14, 1, 335}, {2023, 0, 5, 5}, {2023, 1, 40, 40}};
    for (const Back &b : back) {
        int j = 0;
        EXPECT_EQ(DATE_monday_julian(b.year, b.month, b.day, &j), 0);
        EXPECT_EQ(j, b.julian) << b.year << "-" << b.month << "-" << b.day;
    }
}

TEST(DateCalendar, MonthNamesAreEmptyOutsideTheYear)
{
    struct Row {
        int month;
        const char *upper, *lower, *full;
    } rows[] = {
        {1, "JAN", "jan", "January"},   {9, "SEP", "sep", "September"}, {12, "DEC", "dec", "December"},
        {0, "", "", ""},                {13, "", "", ""},               {MISSING, "", "", ""},
    };
    for (const Row &r : rows) {
        // EXPECT_STREQ tells a null pointer from an empty string, so a month outside 1 to 12 must
        // still give a real string.
        EXPECT_STREQ(DATE_month(r.month), r.upper) << r.month;
        EXPECT_STREQ(DATE_month_lower(r.month), r.lower) << r.month;
        EXPECT_STREQ(DATE_month_long(r.month), r.full) << r.month;
    }
}

TEST(DateCalendar, BreakingSecondsFillsEveryPart)
{
    long secs = 1704457845L;  // 2024-01-05 12:30:45, a Friday
    Date d{};
    EXPECT_EQ(DATE_get_gmdate(&secs, &d), 0);
    // The two fives after the day are jday, counted from 1, and wday, where Friday is 5. No part
    // is zero, so one left unwritten in the zeroed record fails the comparison.
    const Date want = {2024, 1, 5, 5, 5, 12, 30, 45};
    EXPECT_EQ(memcmp(&d, &want, sizeof(Date)), 0);
    // TZ=UTC in the tests, so local time is UTC
    Date local{};
    EXPECT_EQ(DATE_get_localdate(&secs, &local), 0);
    EXPECT_EQ(memcmp(&local, &want, sizeof(Date)), 0);
    struct tm *tmv = DATE_get_gmtime(&secs);
    ASSERT_NE(tmv, nullptr);
    EXPECT_EQ(tmv->tm_hour, 12);
}

TEST(DateCalendar, CurrentTimeTextsFollowTheClock)
{
    long before = DATE_get_time(nullptr);
    long secs = 0;
    long now = DATE_get_time(&secs);
    EXPECT_EQ(now, secs);
    // The two readings may fall within the same second, so equal values must pass.
    EXPECT_GE(now, before);

    Date d{};
    DATE_get_current_gmdate(&d);
    EXPECT_GE(d.year, 2024);

    char str[DATE_CURRENT_LEN];
    EXPECT_EQ(DATE_get_current_str(str), 0);
    ASSERT_EQ(strlen(str), 20u);
    EXPECT_EQ(str[2], ' ');
    // The month word is followed by the rest of the text, so DATE_decode_month has to judge by its
    // leading letters alone.
    EXPECT_EQ(DATE_decode_month(str + 3), d.month);
    EXPECT_EQ(std::string(str + 9, 2), "  ");
    EXPECT_EQ(str[19], 'Z');
    // The buffer still holds the longer text, so the length of 9 also shows that the shorter one
    // is ended properly.
    EXPECT_EQ(DATE_get_simple_current_str(str), 0);
    ASSERT_EQ(strlen(str), 9u);
    EXPECT_EQ(str[2], '-');
    EXPECT_EQ(str[5], ':');
    EXPECT_EQ(str[8], 'Z');
}

TEST(DateCalendar, ToStructFillsTheHeldRecord)
{
    // The caller passes no buffer and gets a pointer to a shared record. Whoever needs two dates
    // at once must copy the first before the next call.
    Date *d = DATE_to_struct(2024, 1, 5, 12, 30);
    EXPECT_EQ(d->year, 2024);
    EXPECT_EQ(d->month, 1);
    EXPECT_EQ(d->day, 5);
    EXPECT_EQ(d->hour, 12);
    EXPECT_EQ(d->min, 30);
    EXPECT_EQ(d->sec, 0);
    EXPECT_EQ(DATE_to_struct(2025, 2, 6, 1, 2), d);  // the same record, overwritten
    EXPECT_EQ(d->year, 2025);
}

TEST(DateCalendar, TimeZoneTextSetsNameOffsetAndClockStyle)
{
    // The defaults have to be read before the loop, since each DATE_set_TZ replaces the zone.
    EXPECT_STREQ(DATE_get_tz_str(), "Z");
    EXPECT_EQ(DATE_get_tz_off(), 0);

    struct Row {
        const char *text;
        const char *zone;
        int offset;
    } rows[] = {
        {"-EST:-5", " EST", -18000},
        {"+CST:-6", " CST", -21600},
        {"MST:-7", " MST", -25200},
        {"IST:5.5", " IST", 19800},
        {"NPT:5.75", " NPT", 20700},
        {"UTC", " UTC", 0},             // no hours: no offset
        {":3", " ", 10800},             // no name
        {"LONGER:2", " LONG", 0},       // name cut to four; the hours do not follow it
        {"BAD:99", " BAD", 0},          // beyond a day: no offset
        {"X:abc", " X", 0},
    };
    for (const Row &r : rows) {
        // A leading sign is not part of the name, and hours may be fractions: 5.75 * 3600 = 20700.
        // The order of the rows matters: UTC follows an offset of 20700 and LONGER one of 10800,
        // so their 0 shows that an old offset is cleared.
        DATE_set_TZ(r.text);
        EXPECT_STREQ(DATE_get_tz_str(), r.zone) << r.text;
        EXPECT_EQ(DATE_get_tz_off(), r.offset) << r.text;
    }
}
