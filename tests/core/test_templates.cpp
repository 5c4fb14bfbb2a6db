// File-name templates: building names from dates, header names, shifted
// dates, matching typed names, listing files; file sequences.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zem.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Fills the two members between the day and the hour with MISSING and the last one with 0. Each
// argument may itself be MISSING, which is how the tests make dates with absent parts and forced
// dates that fix just one part.
Date make_date(int y, int mo, int d, int h, int mi)
{
    return Date{y, mo, d, MISSING, MISSING, h, mi, 0};
}

// Switches naming off: names are used as given.
void naming_off()
{
    char none[] = "none";
    FILE_set_name(none);
}

// Selects a template directly (late offset, template, header template).
void use_template(const std::string &tmpl, const std::string &hdr = "")
{
    // The three fields are parted by blanks, so a template that holds a blank cannot go this way;
    // such tests call FILE_set_name with a leading '@' instead. An empty hdr means that there is
    // no header template. The 3600 is a starting value: building or matching puts the template's
    // own late offset in its place.
    FILE_set_name_conv(("3600 " + tmpl + " " + hdr).c_str());
}

// Builds the name for d from the current template. The expected result 0 means that a name was
// built, so cases where FILE_set_date passes a name through and returns 1 have to call it
// directly.
std::string build(const Date &d)
{
    char out[FILE_NAME_LEN];
    EXPECT_EQ(FILE_set_date(&d, out), 0);
    return out;
}

std::string match(const char *typed)
{
    // Starts empty, so that a call which writes nothing shows up as a wrong name and not as a read
    // of unset memory.
    char out[FILE_NAME_LEN] = "";
    EXPECT_EQ(FILE_set_file(typed, out), 0);
    return out;
}

Date file_date()
{
    // Zeroed and not MISSING, so a part that FILE_get_date left untouched would fail a check that
    // expects MISSING.
    Date d{};
    FILE_get_date(&d);
    return d;
}

// Compares the year, month, day and hour. Minutes are left out, and the tests that care about them
// check them on their own.
void expect_date(const Date &d, int y, int mo, int day, int h, const std::string &what)
{
    EXPECT_EQ(d.year, y) << what;
    EXPECT_EQ(d.month, mo) << what;
    EXPECT_EQ(d.day, day) << what;
    EXPECT_EQ(d.hour, h) << what;
}

} // namespace

TEST(TemplateBuild, DateCodesCountsAndLateOffset)
{
    RES_put("grid_path", "/data");
    Date leap = make_date(2024, 2, 29, 17, 45);
    // A count rounds a part down to a multiple of itself: hour 17 with %3h gives 15, minute 45
    // with %20n gives 40, day 29 with %5d gives 25. The late offset is the step of the finest day,
    // hour or minute code, so %5d%h gives 3600, and a template with just a year or month gives
    // MISSING. Day 060 is 29 February in 2024 (31 + 29) but 1 March in 2023 (31 + 28 + 1). Missing
    // numbers are written as zeros, a missing or impossible month name as xxx.
    struct { const char *tmpl; Date date; const char *out; int late; } rows[] = {
        {"%Y%m%d%h",     leap, "2024022917", 3600},
        {"%Y%m%d%3h",    leap, "2024022915", 3 * 3600},
        {"%Y%m%d%6h",    leap, "2024022912", 6 * 3600},
        {"%y%m%d%h%n",   leap, "2402291745", 60},
        {"%h%20n",       leap, "1740",       20 * 60},
        {"%Y%j",         leap, "2024060",    86400},
        {"%Y%j",         make_date(2023, 3, 1, 0, 0), "2023060", 86400},
        {"%5d%h",        leap, "2517",       3600},
        {"%2d",          leap, "28",         2 * 86400},
        {"%y",           make_date(1999, 1, 1, 0, 0), "99", MISSING},
        {"%b",           make_date(2024, 3, 1, 0, 0), "mar", MISSING},
        {"%b",           make_date(2024, MISSING, 1, 0, 0), "xxx", MISSING},
        {"%b",           make_date(2024, 13, 1, 0, 0), "xxx", MISSING},
        {"%Y%m%d%h",     make_date(2024, MISSING, MISSING, MISSING, 0), "2024000000", 3600},
        {"%j",           make_date(2024, 3, MISSING, 0, 0), "000", 86400},
        {"%%%h",         leap, "%17",        3600},
        {"{%G/}x%h.grb", leap, "/data/x17.grb", 3600},
        {"%T/%h",        leap, "./17",       3600},
        {"plain.dat",    leap, "plain.dat",  MISSING},
        // Counts are capped at 9999, so that the late offset fits.
        {"%99999999999d", leap, "00",        9999 * 86400},
    };
    for (const auto &r : rows) {
        use_template(r.tmpl);
        EXPECT_EQ(build(r.date), r.out) << r.tmpl;
        // Read after the build, which has replaced the 3600 given by use_template: the %y row ends
        // at MISSING.
        EXPECT_EQ(FILE_get_late_off(), r.late) << r.tmpl;
    }
}

// A blank of a template stays a blank: typed names are their own
// templates, and a user's folder may hold blanks and dashes.
TEST(TemplateBuild, BlanksStayAsTyped)
{
    const Date d = make_date(2024, 2, 29, 17, 45);
    // The leading '@' marks the rest as a template to be taken as it stands; it does not become
    // part of the name.
    char tmpl[] = "@a b%h";
    FILE_set_name(tmpl);
    EXPECT_EQ(build(d), "a b17");
    for (const char *name : {"/data/my-run x/out 1.grd", "my-run x/eta.grb"}) {
        char typed[FILE_NAME_LEN];
        std::snprintf(typed, sizeof typed, "@%s", name);
        FILE_set_name(typed);
        // These names hold no codes, so the date leaves no trace in them, and building and
        // matching both have to return the name unchanged.
        EXPECT_EQ(build(d), name);
        EXPECT_EQ(match(name), name);
    }
}

TEST(TemplateBuild, TheBuiltNameAndDateBecomeCurrent)
{
    use_template("%Y%m%d%h.grb");
    Date d = make_date(2024, 5, 10, 12, 30);
    // Called for its side effect: the name and date it leaves behind are what the checks below
    // read.
    build(d);
    EXPECT_STREQ(FILE_get_filename(nullptr), "2024051012.grb");
    Date fd = file_date();
    expect_date(fd, 2024, 5, 10, 12, "file date");
    EXPECT_EQ(fd.min, MISSING);  // no minute code: that part stays missing
}

TEST(TemplateBuild, CountOfZeroIsTakenAsOneWithAWarning)
{
    use_template("%Y%m%d%0h");
    // Capturing starts after the template is set, so the warning has to come from the builds. The
    // second build, with another hour, would repeat it if it were given per name.
    testing::internal::CaptureStderr();
    EXPECT_EQ(build(make_date(2024, 2, 29, 17, 45)), "2024022917");
    build(make_date(2024, 2, 29, 18, 0));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(FILE_get_late_off(), 3600);
    EXPECT_NE(err.find("count 0"), std::string::npos) << err;
    // The first and the last occurrence are the same one, so there is no second. This says
    // something only together with the check before it, as two failed searches would also be
    // equal.
    EXPECT_EQ(err.find("count 0"), err.rfind("count 0")) << "warned once per template";
}

TEST(TemplateBuild, ForcedDatePartsAndSteps)
{
    // A negative forced hour packs a start and a step as -(start * 100 + step). -306 is start 3,
    // step 6: the hour is rounded down to a multiple of 6 and 3 is added, so 14 gives 12 + 3 = 15
    // and 23 gives 18 + 3 = 21. -1200 is start 12, step 0 taken as 1, so 5 gives 17. For minutes
    // and days the negative value is just the step: minute 44 with -15 gives 30. A positive value
    // replaces the date's part, and the code's count still applies to hours (13 with %3h gives 12)
    // but not to months.
    struct {
        const char *tmpl; Date forced; Date date; const char *out; int late;
    } rows[] = {
        {"%h", make_date(MISSING, MISSING, MISSING, -306, MISSING), make_date(2024, 1, 1, 14, 0), "15", 6 * 3600},
        {"%h", make_date(MISSING, MISSING, MISSING, -306, MISSING), make_date(2024, 1, 1, 2, 0), "03", 6 * 3600},
        {"%h", make_date(MISSING, MISSING, MISSING, -306, MISSING), make_date(2024, 1, 1, 23, 0), "21", 6 * 3600},
        {"%3h", make_date(MISSING, MISSING, MISSING, 13, MISSING), make_date(2024, 1, 1, 2, 0), "12", 3 * 3600},
        {"%n", make_date(MISSING, MISSING, MISSING, MISSING, -15), make_date(2024, 1, 1, 2, 44), "30", 15 * 60},
        {"%d", make_date(MISSING, MISSING, -5, MISSING, MISSING), make_date(2024, 1, 17, 2, 0), "15", 5 * 86400},
        {"%Y%m", make_date(2020, 7, MISSING, MISSING, MISSING), make_date(2024, 1, 17, 2, 0), "202007", MISSING},
        {"%3m", make_date(MISSING, 8, MISSING, MISSING, MISSING), make_date(2024, 1, 17, 2, 0), "08", MISSING},
        // A step of 0 hours would divide: it counts as 1.
        {"%h", make_date(MISSING, MISSING, MISSING, -1200, MISSING), make_date(2024, 1, 1, 5, 0), "17", 3600},
    };
    for (const auto &r : rows) {
        FILE_set_time(&r.forced);
        use_template(r.tmpl);
        EXPECT_EQ(build(r.date), r.out) << r.tmpl << " forced h " << r.forced.hour;
        EXPECT_EQ(FILE_get_late_off(), r.late) << r.tmpl;
    }
}

TEST(TemplateBuild, KeysAndResources)
{
    use_template("%x");
    // Has to run before the key is set below: an unset key is written as 0.
    EXPECT_EQ(build(make_date(2024, 1, 1, 0, 0)), "0");
    FILE_set_key('x', "gfs_long");
    // A count on a key cuts its text, so %3x keeps gfs, but it does not pad: %12x gives the eight
    // characters there are. A resource that is not set adds nothing to the name.
    struct { const char *tmpl; const char *out; } rows[] = {
        {"%x", "gfs_long"}, {"%3x", "gfs"}, {"%12x", "gfs_long"},
        {"%{my_dir}/a", "/my/dir/a"}, {"%{unset_res}a", "a"},
    };
    RES_put("my_dir", "/my/dir");
    for (const auto &r : rows) {
        use_template(r.tmpl);
        EXPECT_EQ(build(make_date(2024, 1, 1, 0, 0)), r.out) << r.tmpl;
    }
}

TEST(TemplateBuild, NamesPassedThrough)
{
    char out[FILE_NAME_LEN];
    // Naming off: the current name, or "filename" when there is none.
    naming_off();
    FILE_set_filename("");
    // A null date is accepted here because with naming off no date is needed. The result 1 tells
    // that the name was passed through and not built.
    EXPECT_EQ(FILE_set_date(nullptr, out), 1);
    EXPECT_STREQ(out, "filename");
    FILE_set_filename("given.grb");
    Date d = make_date(2024, 1, 1, 0, 0);
    EXPECT_EQ(FILE_set_date(&d, out), 1);
    EXPECT_STREQ(out, "given.grb");

    // A standard-stream template names standard output.
    use_template("-");
    EXPECT_EQ(FILE_set_date(&d, out), 1);
    EXPECT_STREQ(out, "-");

    // A date without a year keeps the current name.
    use_template("%Y%h");
    FILE_set_filename("kept.grb");
    Date no_year = make_date(MISSING, 1, 1, 0, 0);
    // The template needs a year, so nothing can be built. The result is 1 with the current name,
    // not an error.
    EXPECT_EQ(FILE_set_date(&no_year, out), 1);
    EXPECT_STREQ(out, "kept.grb");
}

TEST(TemplateBuild, PathOfAGivenFullNameReplacesThePathCodes)
{
    RES_put("grid_path", "/data");
    use_template("%G/eta_%y%m%d%h.grb", "%G/eta_%y%m%d%h.idx");
    // Just the folder of this name is carried over. Its hour is 06, while the name built below has
    // the 12 of the date passed in, and /other/dir stands where %G would have given /data.
    FILE_set_filename("/other/dir/eta_24051006.grb");
    Date d = make_date(2024, 5, 10, 12, 0);
    EXPECT_EQ(build(d), "/other/dir/eta_24051012.grb");
    char hdr[FILE_NAME_LEN];
    FILE_set_filename("/other/dir/eta_24051012.grb");
    // No date is passed, yet the header name carries 24051012, the date of the current name. The
    // folder of that name is kept here too, although the header template also begins with %G.
    EXPECT_EQ(FILE_hdr_set_date(nullptr, hdr), 1);
    EXPECT_STREQ(hdr, "/other/dir/eta_24051012.idx");
}

TEST(TemplateBuild, HeaderNames)
{
    use_template("%y%m%d%h.grb", "%y%m%d%h.idx");
    Date d = make_date(2024, 5, 10, 12, 0);
    char hdr[FILE_NAME_LEN];
    // The results are the other way round from FILE_set_date: 1 means that a header name was
    // built, 0 that there is none. The header name also becomes the current file name.
    EXPECT_EQ(FILE_hdr_set_date(&d, hdr), 1);
    EXPECT_STREQ(hdr, "24051012.idx");
    EXPECT_STREQ(FILE_get_filename(nullptr), "24051012.idx");
    // Back in file-name mode afterwards.
    EXPECT_EQ(build(d), "24051012.grb");

    Date no_year = make_date(MISSING, 5, 10, 12, 0);
    // Unlike FILE_set_date, which keeps the current name and returns 1 for a date without a year,
    // the header call gives 0.
    EXPECT_EQ(FILE_hdr_set_date(&no_year, hdr), 0);
    // No header template: nothing is built, and the current name and the
    // late offset of the file-name template stay.
    use_template("%y%m%d%3h.grb");
    // Sets the current name and the 3 hour late offset that the failing header call below must
    // leave alone.
    build(d);
    EXPECT_EQ(FILE_hdr_set_date(&d, hdr), 0);
    // The buffer held 24051012.idx after the first call, so an empty string shows that a call
    // without a result clears it.
    EXPECT_STREQ(hdr, "");
    EXPECT_STREQ(FILE_get_filename(nullptr), "24051012.grb");
    EXPECT_EQ(FILE_get_late_off(), 3 * 3600);
}

TEST(TemplateBuild, ShiftedDatesAndTheirStepCount)
{
    use_template("%y%m%d%3h.grb");
    Date d = make_date(2024, 12, 31, 21, 0);
    char out[FILE_NAME_LEN];
    // 21:00 on 31 December plus 6 hours is 03:00 on 1 January 2025. The result counts file steps:
    // 6 h / 3 h = 2.
    EXPECT_EQ(FILE_set_date_off(&d, 6 * 3600, out), 2);
    EXPECT_STREQ(out, "25010103.grb");
    // Seven hours back is 14:00, which %3h rounds down to 12. The count comes from the offset and
    // not from the names: -7 / 3 cut towards zero is -2.
    EXPECT_EQ(FILE_set_date_off(&d, -7 * 3600, out), -2);
    EXPECT_STREQ(out, "24123112.grb");

    use_template("fixed.dat");
    // A template without a date step counts in steps of 100000 seconds, so 250000 gives 2. The
    // name is the same for all dates.
    EXPECT_EQ(FILE_set_date_off(&d, 250000, out), 2);
    EXPECT_STREQ(out, "fixed.dat");
}

TEST(TemplateMatch, TypedNamesAgainstTemplates)
{
    RES_put("grid_path", "/data");
    FILE_set_key('x', "gfs");
    // A typed name may leave out the folder and the ending, which the template then supplies; a
    // folder that was typed wins over %G. Two-digit years 49 and 99 become 2049 and 1999. Reading
    // the date stops at the first part that is no number: in eta_0303xx12 the day fails, so the
    // hour stays MISSING although 12 follows, and the ending is not added. In 202406112 the day of
    // year 061 is 1 March, as 2024 is a leap year.
    struct {
        const char *tmpl; const char *typed; const char *out; int y, mo, d, h;
    } rows[] = {
        {"%G/eta_%y%m%d%h.grb", "eta_03030112", "/data/eta_03030112.grb", 2003, 3, 1, 12},
        {"%G/eta_%y%m%d%h.grb", "eta_03030112.grb", "/data/eta_03030112.grb", 2003, 3, 1, 12},
        {"%G/eta_%y%m%d%h.grb", "/other/eta_03030112.grb", "/other/eta_03030112.grb", 2003, 3, 1, 12},
        {"%G/eta_%y%m%d%h.grb", "eta_0303xx12", "/data/eta_0303xx12", 2003, 3, MISSING, MISSING},
        // Without the leading text each template character takes one typed one.
        {"%G/eta_%y%m%d%h.grb", "zzzz99123100", "/data/eta_99123100.grb", 1999, 12, 31, 0},
        {"%y%m%d%h.grb", "49010200", "49010200.grb", 2049, 1, 2, 0},
        {"%Y%j%h", "202406112", "202406112", 2024, 3, 1, 12},
        {"%b%y.dat", "mar24", "mar24.dat", 2024, 3, MISSING, MISSING},
        {"%G/*", "anything.x", "/data/anything.x", MISSING, MISSING, MISSING, MISSING},
        {"%x_%h.grb", "gfs_12", "gfs_12.grb", MISSING, MISSING, MISSING, 12},
        {"%q_%h", "abc", "abc", MISSING, MISSING, MISSING, MISSING},
        {"{%G/}%y.grb", "24", "/data/24.grb", 2024, MISSING, MISSING, MISSING},
        {"/data/%y.grb", "/x/y", "/x/y", MISSING, MISSING, MISSING, MISSING},
        {"%y.grb", "@literal name", "literal name", MISSING, MISSING, MISSING, MISSING},
        {"%y.grb", "none", "none", MISSING, MISSING, MISSING, MISSING},
        {"%y.grb", "-", "-", MISSING, MISSING, MISSING, MISSING},
        {"-", "name", "-", MISSING, MISSING, MISSING, MISSING},
    };
    for (const auto &r : rows) {
        use_template(r.tmpl);
        EXPECT_EQ(match(r.typed), r.out) << r.tmpl << " <- " << r.typed;
        // Has to follow the match, which sets the date read here. The %q_%h row expects a MISSING
        // hour right after a row that read 12, so a match also clears what the one before it left.
        expect_date(file_date(), r.y, r.mo, r.d, r.h, std::string(r.tmpl) + " <- " + r.typed);
    }
}

TEST(TemplateMatch, ANameThatIsItsOwnTemplateNamesItself)
{
    // A name no convention serves becomes its own template; matched against
    // it, the name stays whole, with or without folders.
    for (const char *name : {"abc/def/x", "def/x.grb", "./x/y", "plain.dat", "a/b"}) {
        char buf[FILE_NAME_LEN];
        std::snprintf(buf, sizeof buf, "%s", name);
        use_template(buf);
        EXPECT_EQ(match(name), name);
    }
}

TEST(TemplateMatch, ModelExtensionCode)
{
    // The steps of this test build on each other: the first match stores nam as the extension, and
    // the later ones show where it is used again.
    use_template("%e.grb");
    EXPECT_EQ(match("nam.grb"), "nam.grb");
    // The extension read from the name now stands for %e.
    EXPECT_EQ(match("x.grb"), "nam.grb");
    // Without the template's rest in the name nothing is read.
    char none[] = "none";
    FILE_set_name(none);
    use_template("%e.grb");
    // The name lacks .grb, so it is not read as an extension. The stored nam is written for %e and
    // the typed text follows it.
    EXPECT_EQ(match("other"), "namother");
    char buf[] = "@%e";
    FILE_set_name(buf);
    Date d = make_date(2024, 1, 1, 0, 0);
    EXPECT_EQ(build(d), "nam");
}

TEST(TemplateMatch, NamingOffTakesTheTypedName)
{
    naming_off();
    EXPECT_EQ(match("typed.grb"), "typed.grb");
    // The typed name also becomes the current one, as a built name does.
    EXPECT_STREQ(FILE_get_filename(nullptr), "typed.grb");
}

TEST(TemplateMatch, LateOffsetFromMatching)
{
    // No name is built in this test: matching alone sets the late offset from the template's
    // finest step.
    use_template("%y%m%d%3h");
    match("24051012");
    EXPECT_EQ(FILE_get_late_off(), 3 * 3600);
    Date forced = make_date(MISSING, MISSING, MISSING, -306, MISSING);
    FILE_set_time(&forced);
    use_template("%y%m%d%h");
    match("24051012");
    EXPECT_EQ(FILE_get_late_off(), 306 * 3600);
    // The forced hour is still set, but a template without an hour code has no use for it, so
    // there is no late offset.
    use_template("%y.grb");
    match("24");
    EXPECT_EQ(FILE_get_late_off(), MISSING);
}

TEST(TemplateMatch, DateSuffixForcesPartsInSuffixMode0)
{
    use_template("%y%m%d%h.grb");
    // The text after '#' is cut off the name and read as year, month, day and hour. Its ten digits
    // hold no minutes, so that part is not forced.
    EXPECT_EQ(match("eta_03030112.grb#2003030112"), "eta_03030112.grb");
    Date forced{};
    FILE_get_time(&forced);
    expect_date(forced, 2003, 3, 1, 12, "forced");
    EXPECT_EQ(forced.min, MISSING);

    // A partial suffix forces only the parts it gives.
    FILE_reset_time();
    // Six digits give the year and month. The reset before this call matters: without it the day 1
    // and hour 12 forced above could still be there.
    match("x#202405");
    FILE_get_time(&forced);
    expect_date(forced, 2024, 5, MISSING, MISSING, "partial");
}

TEST(TemplateMatch, SuffixMode1SplitsExtraInformation)
{
    use_template("%y%m%d%h.grb");
    FILE_set_type(1);
    // In this mode the text after the template's end is split off and kept as extra information,
    // and it forces no part of the date.
    EXPECT_EQ(match("24051012.grb-5"), "24051012.grb");
    EXPECT_STREQ(FILE_get_ext_info(), "-5");
    Date forced{};
    FILE_get_time(&forced);
    EXPECT_EQ(forced.year, MISSING);
}

TEST(TemplateMatch, ExitEndsTheProgram)
{
    use_template("%y.grb");
    // (no assertion inside: a death test's child keeps its failures)
    char out[FILE_NAME_LEN] = "";
    EXPECT_EXIT(FILE_set_file("EXIT", out), testing::ExitedWithCode(0), "");
}

TEST(TemplateList, ListsTheFilesTheTemplateNames)
{
    std::string dir = zemtest::enter_scratch_dir();
    // Stops here because with an empty folder name the writes below would go to the root folder.
    ASSERT_FALSE(dir.empty());
    for (const char *f : {"eta_03030112.grb", "eta_03030200.grb", "eta_x.grb", "gfs_03030112.grb"})
        zemtest::write_file(dir + "/" + f, "x");
    RES_put("grid_path", dir.c_str());
    use_template("%G/eta_%y%m%d%h.grb");
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_list_file(), 0);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("eta_03030112.grb"), std::string::npos) << shown;
    EXPECT_NE(shown.find("eta_03030200.grb"), std::string::npos) << shown;
    // Each two-digit code becomes a pattern for two characters, so eight are needed between eta_
    // and .grb; eta_x.grb has one.
    EXPECT_EQ(shown.find("eta_x.grb"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("gfs_"), std::string::npos) << shown;
}

// A pattern that matches nothing lists nothing, and the shell's
// complaint about it does not reach the terminal.
TEST(TemplateList, NothingMatchingListsNothingQuietly)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file(dir + "/eta_x.grb", "x");
    RES_put("grid_path", dir.c_str());
    use_template("%G/gfs_%y%m%d%h.grb");
    testing::internal::CaptureStdout();
    // Standard error is captured as well, since that is where ls reports a pattern without a
    // match.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_list_file(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, "");
    EXPECT_EQ(err, "");
}

TEST(TemplateList, CommandQuotesLiteralsAndLeavesGlobsBare)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    RES_put("grid_path", "/data");
    use_template("%G/eta_%y%m%d%h.grb");
    MESS_set(1, 0xF0000000);
    testing::internal::CaptureStdout();
    FILE_list_file();
    std::string shown = testing::internal::GetCapturedStdout();
    // Literal text stands in single quotes, with the folder from %G and the eta_ after it joined
    // in one piece. The patterns stay outside the quotes, as the shell would not expand them
    // inside. Each two-digit code becomes [0-9]?, a digit and then one character of any kind.
    EXPECT_NE(shown.find("SEARCH: ls -x '/data/eta_'[0-9]?[0-9]?[0-9]?[0-9]?'.grb'\n"),
              std::string::npos) << shown;
}

TEST(TemplateList, LiteralPartsReachTheShellQuoted)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    // The blank would split the folder name into two words, the semicolon would end the ls command
    // and start touch, and the single quote would close the quoting itself. The listing has to get
    // past all three.
    std::string odd = dir + "/a b;touch pwned;'q";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    zemtest::write_file(odd + "/$(touch_pwned2)_24.grb", "x");
    RES_put("grid_path", odd.c_str());
    FILE_set_key('v', "$(touch_pwned2)");
    use_template("%G/%v_%y.grb");
    testing::internal::CaptureStdout();
    FILE_list_file();
    std::string shown = testing::internal::GetCapturedStdout();
    // The file must still be found: quoting that kept the shell quiet but changed the name would
    // fail here.
    EXPECT_NE(shown.find("_24.grb"), std::string::npos) << shown;
    // The command would run in the scratch folder, the current one, so a relative name is the
    // place to look.
    EXPECT_FALSE(FILE_exist("pwned"));
    EXPECT_FALSE(FILE_exist("touch_pwned2"));
    EXPECT_FALSE(FILE_exist((odd + "/pwned").c_str()));
}

TEST(TemplateList, UnsetKeysAndExtensionsBecomeGlobs)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    for (const char *f : {"ab_1.dat", "abc_1.dat", "xyz_1.dat"}) zemtest::write_file(f, "x");
    // An unset key matches a text of any length, while a count fixes the length: %2k finds ab but
    // neither abc nor xyz. An extension not yet known acts like a key without a count.
    struct { const char *tmpl; bool ab, abc, xyz; } rows[] = {
        {"%k_1.dat", true, true, true},
        {"%2k_1.dat", true, false, false},
        {"%e_1.dat", true, true, true},
    };
    for (const auto &r : rows) {
        char buf[FILE_NAME_LEN];
        std::snprintf(buf, sizeof buf, "@%s", r.tmpl);
        FILE_set_name(buf);
        testing::internal::CaptureStdout();
        FILE_list_file();
        std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(shown.find("ab_1.dat") != std::string::npos, r.ab) << r.tmpl << shown;
        EXPECT_EQ(shown.find("abc_1.dat") != std::string::npos, r.abc) << r.tmpl << shown;
        EXPECT_EQ(shown.find("xyz_1.dat") != std::string::npos, r.xyz) << r.tmpl << shown;
    }
}

// ---- file sequences ----

TEST(FileSequence, SpanAndStepFromNumHour)
{
    // Counts on num_hour not being set yet; the default span set next is used for the same reason.
    EXPECT_EQ(FILE_num_hour(), 0);
    FILE_set_def_hours(6);
    EXPECT_EQ(FILE_num_hour(), 6 * 3600);
    EXPECT_EQ(FILE_get_skip(), FILE_get_late_off());
    // The value is the span, then after a comma the step, each as hours:minutes. A minus sign
    // covers the minutes too, even after a zero hour: -0:30 is -1800 and -3:30 is -(10800 + 1800)
    // = -12600. 2:30 as a step is 7200 + 1800 = 9000.
    struct { const char *num_hour; int span; int skip; } rows[] = {
        {"-0:30", -1800, 3600},
        {"1:30", 5400, 3600},
        {":45", 2700, 3600},
        {"-3:30", -12600, 3600},
        {"6,2", 6 * 3600, 2 * 3600},
        {"6,2:30", 6 * 3600, 9000},
        {"6,:30", 6 * 3600, 1800},
        {"-6,3", -6 * 3600, 3 * 3600},
    };
    for (const auto &r : rows) {
        RES_put("num_hour", r.num_hour);
        EXPECT_EQ(FILE_num_hour(), r.span) << r.num_hour;
        EXPECT_EQ(FILE_get_skip(), r.skip) << r.num_hour;
    }
}

TEST(FileSequence, RunStepsAndStartOffsets)
{
    struct { const char *num_hour; int late; int step; int start; } rows[] = {
        {"6,2:30", 3600, 2 * 3600, 0},         // whole file steps only
        {"6,0:30", 3600, 3600, 0},             // a step below the file step keeps it
        {"-1:24", 3600, 3600, -2 * 3600},      // -5040 s reaches back to -2 h
        {"-6", 3600, 3600, -6 * 3600},
        {"6", MISSING, 100000, 0},
    };
    for (const auto &r : rows) {
        RES_put("num_hour", r.num_hour);
        FILE_set_late_off(r.late);
        Date d = make_date(2024, 5, 10, 12, 0);
        FILE_first(&d);
        // MISSING is negative, so the comparison also picks out the row without a late offset, for
        // which the step is 100000 seconds.
        EXPECT_EQ(FILE_get_offset(), r.late > 0 ? r.late : 100000) << r.num_hour;
        EXPECT_EQ(FILE_get_nsecs(), r.start) << r.num_hour;
        FILE_set_nsecs(r.start + r.step);
        EXPECT_EQ(FILE_get_nsecs(), r.start + r.step);
    }
}

TEST(FileSequence, RunsOfDates)
{
    // Both ends of the span are part of the run: 6 hours in steps of 3 give three names, not two.
    // A negative span starts that far back and ends at the date passed in, so the names always run
    // forward in time.
    struct { const char *num_hour; std::vector<std::string> names; } rows[] = {
        {"6,3", {"24051012.grb", "24051015.grb", "24051018.grb"}},
        {"-6,3", {"24051006.grb", "24051009.grb", "24051012.grb"}},
        {"2", {"24051012.grb", "24051013.grb", "24051014.grb"}},
    };
    for (const auto &r : rows) {
        use_template("%y%m%d%h.grb");
        RES_put("num_hour", r.num_hour);
        Date d = make_date(2024, 5, 10, 12, 0);
        FILE_first(&d);
        // The loop below stops at ten names, so a sequence that never ends fails the comparison
        // and does not hang.
        std::vector<std::string> got;
        char file[FILE_NAME_LEN];
        while (got.size() < 10 && FILE_get_next(file)) got.push_back(file);
        EXPECT_EQ(got, r.names) << r.num_hour;
    }
}

TEST(FileSequence, NextAndPreviousAroundTheStart)
{
    use_template("%y%m%d%h.grb");
    RES_put("num_hour", "-6,3");
    Date d = make_date(2024, 5, 10, 12, 0);
    FILE_first(&d);
    char file[FILE_NAME_LEN];
    // The run starts at 06, six hours before the date. Next and previous are both counted from
    // there, giving 09 and 03; the second call does not start from the 09 of the first.
    EXPECT_EQ(FILE_next_file(file), 1);
    EXPECT_STREQ(file, "24051009.grb");
    EXPECT_EQ(FILE_prev_file(file), 1);
    EXPECT_STREQ(file, "24051003.grb");
    // Neither call has moved the position, which is still the start of the run.
    EXPECT_EQ(FILE_get_nsecs(), -6 * 3600);
    EXPECT_EQ(FILE_get_num_hour(), -6 * 3600);
    EXPECT_EQ(FILE_print_first_date("first: "), 0);
}

TEST(FileSequence, ListedNames)
{
    naming_off();
    Date d = make_date(2024, 5, 10, 12, 0);
    char file[FILE_NAME_LEN];

    RES_put("filename", "a.grb,b.grb,c.grb");
    FILE_first(&d);
    // For listed names this is the index of the last one, so three names give 2 and a single name
    // gives 0.
    EXPECT_EQ(FILE_get_num_file(), 2);
    std::vector<std::string> got;
    while (got.size() < 10 && FILE_get_next(file)) got.push_back(file);
    EXPECT_EQ(got, (std::vector<std::string>{"a.grb", "b.grb", "c.grb"}));

    // One name and no span: that name once.
    RES_put("filename", "only.grb");
    FILE_first(&d);
    EXPECT_EQ(FILE_get_num_file(), 0);
    EXPECT_EQ(FILE_get_next(file), 1);
    EXPECT_STREQ(file, "only.grb");
    EXPECT_EQ(FILE_get_next(file), 0);
}

TEST(FileSequence, OneNameWithASpanOrALatestRequestWalksDates)
{
    Date d = make_date(2024, 5, 10, 12, 0);
    char file[FILE_NAME_LEN];
    // With a span, a single name does not stand for itself, and a list that begins with la asks
    // for the latest file. In both cases the names come from the template and the date.
    for (const char *names : {"only.grb", "la,x.grb"}) {
        use_template("%y%m%d%h.grb");
        RES_put("filename", names);
        RES_put("num_hour", "1");
        FILE_first(&d);
        // When dates are walked this is the span in seconds and not an index into a list of names:
        // one hour gives 3600.
        EXPECT_EQ(FILE_get_num_file(), 3600) << names;
        ASSERT_EQ(FILE_get_next(file), 1);
        EXPECT_STREQ(file, "24051012.grb") << names;
        ASSERT_EQ(FILE_get_next(file), 1);
        EXPECT_STREQ(file, "24051013.grb") << names;
        EXPECT_EQ(FILE_get_next(file), 0) << names;
    }
}

TEST(FileSequence, NothingSetGivesTheCurrentNameOnce)
{
    use_template("%y%m%d%h.grb");
    // Neither the filename nor the num_hour resource is set here. Although there is a template and
    // a date, the current name is handed out as it is, and the second request ends the run.
    FILE_set_filename("current.grb");
    Date d = make_date(2024, 5, 10, 12, 0);
    FILE_first(&d);
    EXPECT_EQ(FILE_get_num_file(), 0);
    char file[FILE_NAME_LEN];
    EXPECT_EQ(FILE_get_next(file), 1);
    EXPECT_STREQ(file, "current.grb");
    EXPECT_EQ(FILE_get_next(file), 0);
}
