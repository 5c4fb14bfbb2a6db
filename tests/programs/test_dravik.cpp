// The dravik program end to end: each case runs the built binary in a
// child process with a scrubbed environment (PATH, TZ=UTC and, where the
// case needs the tables, zemfile pointing at data/), answers piped to its
// standard input, and its status and output checked.
#include "testutil.h"
#include "dravik_run.h"

#include "zem.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A fixture named literally (the '@' keeps the naming convention out).
std::string literal(const std::string &name) { return "@" + zemtest::fixture(name); }

// The significant-level rows of the output by pressure: height and
// temperature columns as printed ("" when blank).
std::map<int, std::pair<std::string, std::string>> level_rows(const std::string &out)
{
    std::map<int, std::pair<std::string, std::string>> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 22 || line.compare(0, 3, "SFC") == 0) continue;
        int lev = 0, pres = 0;
        if (sscanf(line.c_str(), "%3d %4d", &lev, &pres) != 2 || line[3] != ' ') continue;
        auto trim = [](std::string s) {
            size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        rows[pres] = {trim(line.substr(8, 6)), trim(line.substr(14, 6))};
    }
    return rows;
}

TEST(DravikHelp, PrintsHelpAndEndsWithoutTouchingTheFile)
{
    std::string expected = zemtest::read_file(zemtest::fixture("core/dravik_help.txt"));
    size_t v = expected.find("VERSION");
    ASSERT_NE(v, std::string::npos);
    expected.replace(v, 7, ZEM_version());
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-h"}, {"-h", "nosuch"}, {"-ba", "-h"}}) {
        DravikRun r = run_dravik(args, "", false);
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_EQ(r.out, "dravik: This program contours existing grids on a background map\n" + expected) << args.back();
        EXPECT_EQ(r.err.find("Unable to open"), std::string::npos);
    }
}

TEST(DravikStart, EndingsBeforeTheTimeLoop)
{
    struct Case {
        std::vector<std::string> args;
        const char *input;
        int status;
        const char *message;   // expected on standard error, or ""
    };
    const Case cases[] = {
        {{"/tmp/missing.grd"}, "", 255, "Unable to open grid file:/tmp/missing.grd: no such file\n"},
        {{"-ba", "/tmp/missing.grd"}, "", 255, "Unable to open grid file:/tmp/missing.grd: no such file\n"},
        {{"-id", "NOSUCH", literal("sound/sfc970.zgrd")}, "", 31, "Station not found: NOSUCH (the command line)\n"},
        {{"-ba", "-id", "NOSUCH", literal("sound/sfc970.zgrd")}, "", 31,
         "Station not found: NOSUCH (the command line)\n"},
        {{"-ba", "-id", "nan,0", literal("sound/sfc970.zgrd")}, "", 31, "Station not found: nan,0 (the command line)"},
        {{"-id", "95,-90", literal("sound/sfc970.zgrd")}, "", 31, "Latitude or longitude out of range: 95,-90"},
        // "exit" at the file, station and time prompts
        {{}, "exit\n", 0, ""},
        {{literal("sound/sfc970.zgrd")}, "Exit\n", 0, ""},
        {{"-id", "40,-90", literal("sound/sfc970.zgrd")}, "exit\n", 0, ""},
        {{"-id", "40,-90", literal("sound/sfc970.zgrd")}, "-1\n", 0, ""},
    };
    for (const Case &c : cases) {
        // the missing file is named as it stands, without the naming convention
        bool tables = c.args.empty() || c.args.back() != "/tmp/missing.grd";
        DravikRun r = run_dravik(c.args, c.input, tables);
        std::string where = c.input;
        for (const std::string &a : c.args) where += " " + a;
        EXPECT_EQ(r.status, c.status) << where << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << where << "\n" << r.err;
        EXPECT_EQ(r.out.find("Date:"), std::string::npos) << where;
    }
}

// A station position or plot domain that is no such thing ends the run
// before anything is drawn, naming the text and where it was written:
// typed on the command line or configured in zem.cfg.  A position is two
// whole numbers ("40.0,-9O.0" is no 40N 9W, "40,0,-90.0" no 40N 0E); the
// text is then looked for as a station.  A station database without a
// station says so, and the run ends as damaged input.
TEST(DravikStart, StationsAndDomainsRefusedWithTheirTextAndOrigin)
{
    const std::string model = MODEL + "/gfs_11011012.grb";
    struct Case {
        std::vector<std::string> args;
        const char *config;    // zem.cfg of the run's folder, or null
        int status;
        const char *message;
    };
    const Case cases[] = {
        {{"-id", "40.0,-9O.0"}, nullptr, 31, "Station not found: 40.0,-9O.0 (the command line)\n"},
        {{"-id", "40,0,-90.0"}, nullptr, 31, "Station not found: 40,0,-90.0 (the command line)\n"},
        {{"-id", "40.0,-90x"}, nullptr, 31, "Station not found: 40.0,-90x (the command line)\n"},
        {{}, "# station\ndravik.identifier 40.0,-9O.0\n", 31, "Station not found: 40.0,-9O.0 (./zem.cfg line 2)\n"},
        {{"-id", "40.0,-90.0", "-pd", "ps,95,-93,25,17,1,1"}, nullptr, 43,
         "DOM_decode: Invalid plot domain: centre latitude 95 not in -90 to 90\n"
         "Invalid domain: ps,95,-93,25,17,1,1 (the command line)\n"},
        {{"-id", "40.0,-90.0", "-pd", "ps:-93,43,-93,25,17,1.1"}, nullptr, 43,
         "Invalid domain: ps:-93,43,-93,25,17,1.1 (the command line)\n"},
        {{"-id", "40.0,-90.0", "-pd", "ps:-93,,-93,25,17,1.1,1.1"}, nullptr, 43,
         "Invalid domain: ps:-93,,-93,25,17,1.1,1.1 (the command line)\n"},
        {{"-id", "40.0,-90.0"}, "\n\ndravik.plot_domain ps,40,-93,-25,17,1,1\n", 43,
         "DOM_decode: Invalid plot domain: point count -25 below 1\n"
         "Invalid domain: ps,40,-93,-25,17,1,1 (./zem.cfg line 3)\n"},
        {{"-id", "40.0,-90.0", "-pd", "ps,40,-93,25,17,0,0"}, nullptr, 43, "Invalid domain: ps,40,-93,25,17,0,0"},
        // a map's spacing is a distance: a negative one leaves no window
        {{"-id", "40.0,-90.0", "-pd", "ps,40,-90,25,17,-1.2,1.2"}, nullptr, 43,
         "DOM_decode: Invalid plot domain: spacing -1.2 below 0\n"
         "Invalid domain: ps,40,-90,25,17,-1.2,1.2 (the command line)\n"},
        {{"-id", "40.0,-90.0", "-pd", "lamb:90:-95:25:25,40,-100,25,17,0.8,-0.8"}, nullptr, 43,
         "Invalid domain: lamb:90:-95:25:25,40,-100,25,17,0.8,-0.8 (the command line)\n"},
        {{"-id", "40.0,-90.0"}, "dravik.plot_domain ll,40,-90,61,41,-1,-1\n", 43,
         "DOM_decode: Invalid plot domain: spacing -1 below 0\n"
         "Invalid domain: ll,40,-90,61,41,-1,-1 (./zem.cfg line 1)\n"},
        {{"-id", "KORD", "-cf", "empty.cty"}, nullptr, ZEM_STATUS_DAMAGED,
         "/empty.cty: No stations in the file\nStation not found: KORD (the command line)\n"},
    };
    for (const Case &c : cases) {
        const std::string dir = zemtest::enter_scratch_dir();
        if (c.config) zemtest::write_file(dir + "/zem.cfg", c.config);
        zemtest::write_file(dir + "/empty.cty", "");
        std::vector<std::string> args = {"-ba", "-me", "out2", "-pl", "none", "-ft", "h120"};
        for (const std::string &a : c.args) args.push_back(a == "empty.cty" ? dir + "/empty.cty" : a);
        args.push_back("@" + model);
        DravikRun r = run_dravik(args, "", true, dir);
        std::string where;
        for (const std::string &a : c.args) where += " " + a;
        EXPECT_EQ(r.status, c.status) << where << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << where << "\n" << r.err;
        EXPECT_EQ(r.out.find("Date:"), std::string::npos) << where;
    }
}

// The numbers of the configuration that the README names as refused are
// refused by dravik itself, named with the resource and the command line,
// and the run ends as damaged input.
TEST(DravikStart, ConfigurationNumbersThatAreNoneAreRefused)
{
    const std::string model = MODEL + "/gfs_11011012.grb";
    const struct {
        const char *option, *value, *message;
    } rows[] = {
        {"-gt", "1O", "RES_getval: grid_type: Not a whole number: \"1O\" (the command line)\n"},
        {"-ho", "12x", "RES_init: hour: Not a time: \"12x\" (the command line)\n"},
    };
    for (const auto &row : rows) {
        DravikRun r = run_dravik({"-ba", "-me", "out2", "-pl", "none", "-id", "40.0,-90.0", "-ft", "h120", row.option,
                                  row.value, "@" + model});
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << row.option << "\n" << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << row.option << "\n" << r.err;
    }
}

TEST(DravikSounding, ConstantFieldsGiveTheirValues)
{
    DravikRun r = run_dravik({"-id", "40.0,-90.0", "-ft", "h12", "-pl", "none", "-pp", "nopage",
                        literal("sound/sfc970.zgrd")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("MODEL GRIDDED SOUNDING PLOTTING"), std::string::npos);
    EXPECT_NE(r.out.find("Reading from grid file:"), std::string::npos);
    EXPECT_NE(r.out.find("Searching file for grids...\n"), std::string::npos);
    EXPECT_NE(r.out.find("Date: 12Z 10 JAN 11\nStation: 40.0,-90.0\nLatitude:   40.00\nLongitude: -90.00\n"),
              std::string::npos);
    // no pauses with nopage
    EXPECT_EQ(r.out.find("Press return"), std::string::npos);

    // the fixture's standard-atmosphere levels: height, T = Td at 100 %,
    // u -10 m/s from 90 degrees at 19 kt
    EXPECT_NE(r.out.find("\n 11  500  5574 -21.2 -21.2 100"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  90  19 "), std::string::npos);
    // the surface at 970 hPa stands between 1000 and 950; 1000 keeps its height only
    auto rows = level_rows(r.out);
    ASSERT_TRUE(rows.count(1000));
    EXPECT_EQ(rows[1000].first, "111");
    EXPECT_EQ(rows[1000].second, "");
    EXPECT_NE(r.out.find("\n  0 1000   111  "), std::string::npos);
    EXPECT_NE(r.out.find("\nSFC  970 "), std::string::npos);
    EXPECT_LT(r.out.find("\nSFC  970 "), r.out.find("\n  2  950 "));
    EXPECT_EQ(rows.count(925), 0u);
    // the analysis follows the level table
    EXPECT_NE(r.out.find("Sounding variables and indices"), std::string::npos);
}

TEST(DravikSounding, SpacingSurfaceAndGridCoverage)
{
    struct Case {
        const char *file;
        const char *id;
        const char *param;
        int status;
        const char *present;   // text the output holds
        const char *absent;    // text it must not hold, or null
    };
    const Case cases[] = {
        {"sound/sfc970.zgrd", "40.0,-90.0", "nopage,dpres=25", 0, "\n  3  925 ", nullptr},
        // without surface pressure no level is inserted: 1000 hPa keeps its values
        {"sound/nosfc.zgrd", "40.0,-90.0", "nopage", 0, "\nSFC 1000   111  14.3  14.3", "\n  1  970 "},
        // a point outside the grid finds no values; the only time is then a failure
        {"sound/sfc970.zgrd", "10,10", "nopage", 10, "Station at 10.00,10.00 is outside the grid", "Date:"},
    };
    for (const Case &c : cases) {
        DravikRun r = run_dravik({"-id", c.id, "-ft", "h12", "-pl", "none", "-pp", c.param, literal(c.file)});
        EXPECT_EQ(r.status, c.status) << c.file << " " << c.id;
        std::string all = r.out + r.err;
        EXPECT_NE(all.find(c.present), std::string::npos) << c.file << " " << c.id << "\n" << all;
        if (c.absent) {
            EXPECT_EQ(all.find(c.absent), std::string::npos) << c.file << " " << c.id;
        }
    }
}

TEST(DravikTimes, MenuAnswersDriveTheTimeLoop)
{
    // "2" is hour 6 and "h15" hour 15 (no grids), "3" hour 12 (a sounding),
    // "bogus" is no time and is asked again, "0" goes back and ends the run
    DravikRun r = run_dravik({"-id", "40,-90", "-pl", "none", "-pp", "nopage", literal("sound/sfc970.zgrd")},
                       "2\n3\nbogus\nh15\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, "Forecast Time Menu"), 5u);
    EXPECT_EQ(count_of(r.out, "Date: 12Z 10 JAN 11"), 1u);
    EXPECT_EQ(count_of(r.err, "Too few grids to make sounding"), 2u);
    EXPECT_NE(r.err.find("Not a forecast time: bogus"), std::string::npos);

    // batch mode with one chosen time that gives no sounding, and with one that does
    DravikRun none = run_dravik({"-ba", "-id", "40,-90", "-ft", "h06", literal("sound/sfc970.zgrd")});
    EXPECT_EQ(none.status, 10);
    EXPECT_EQ(none.out.find("MODEL GRIDDED"), std::string::npos);
    EXPECT_EQ(none.out.find("Reading from grid file"), std::string::npos);
    DravikRun one = run_dravik({"-ba", "-id", "40,-90", "-ft", "h12", "-pl", "none", literal("sound/sfc970.zgrd")});
    EXPECT_EQ(one.status, 0) << one.err;
    // a time in another unit is that time: 720 minutes are hour 12
    DravikRun minutes =
        run_dravik({"-ba", "-id", "40,-90", "-ft", "720min", "-pl", "none", literal("sound/sfc970.zgrd")});
    EXPECT_EQ(minutes.status, 0) << minutes.err;
    // a time resource that names no time (12 minutes no hour holds, a unit
    // no time code has) ends the loop without a sounding, and the run says
    // it made nothing
    for (const char *time : {"soon", "h-6", "xyz", "", "12min", "12mo", "12w"}) {
        DravikRun bad = run_dravik({"-id", "40,-90", "-ft", time, "-pl", "none", literal("sound/sfc970.zgrd")});
        EXPECT_EQ(bad.status, 10) << time;
        EXPECT_NE(bad.err.find("Not a forecast time"), std::string::npos) << time << "\n" << bad.err;
        EXPECT_EQ(bad.out.find("Searching file"), std::string::npos) << time;
    }
}

// A row's name is typed whole at the time menu, however long: "Back to
// previous menu" goes back, before any sounding as after one, in any case
// and with blanks and TABs around and between its words, and "12 hour"
// is the 12 hour row.  A name with a word missing or one more is no time:
// named whole, and the menu asked again.
TEST(DravikTimes, RowNamesAreTypedWhole)
{
    const struct {
        const char *answers;
        size_t menus, soundings;
        const char *refused;   // the answer named as no time, or null
    } cases[] = {
        {"Back to previous menu\n", 1, 0, nullptr},
        {"3\nBack to previous menu\n", 2, 1, nullptr},
        {"\tBACK to previous  MENU \t\n", 1, 0, nullptr},
        {"12 hour\nback TO Previous\tmenu", 2, 1, nullptr},
        {"Back to previous\n0\n", 2, 0, "Back to previous"},
        {"Back to previous menu please\n0\n", 2, 0, "Back to previous menu please"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers);
        DravikRun r = run_dravik({"-id", "40,-90", "-pl", "none", "-pp", "nopage", literal("sound/sfc970.zgrd")},
                                 c.answers);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_of(r.out, "Forecast Time Menu"), c.menus) << r.out;
        EXPECT_EQ(count_of(r.out, "Date: 12Z 10 JAN 11"), c.soundings) << r.out;
        EXPECT_EQ(r.err.find("End of input"), std::string::npos) << r.err;
        if (c.refused) {
            EXPECT_NE(r.err.find(zemtest::cat("Not a forecast time: ", c.refused, "\n")), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find("Not a forecast time"), std::string::npos) << r.err;
        }
    }
}

// A menu number is an optional '-' and digits: on a file of the 6, 30 and
// 120 hour forecasts, "2" is row 2 (6 hour) and "06" row 6 (30 hour),
// while "+2" and "+6" are words no row has, refused as no forecast time.
// An answer needs no newline at the end of the input, and blanks around
// it, TABs as much as spaces, are none of it.
TEST(DravikTimes, MenuNumbersAndAnswersAtTheEndOfTheInput)
{
    if (!zemtest::have("grib_set")) GTEST_SKIP() << "ecCodes tools missing";
    const std::string dir = zemtest::enter_scratch_dir();
    // m3_11011012.grb: the model file three times, at hours 6, 30 and 120
    const std::string model = zemtest::shell_word(MODEL + "/gfs_11011012.grb");
    int made = -1;
    zemtest::run("for h in 6 30 120; do grib_set -s forecastTime=$h " + model + " t$h.grb || exit 1; done && "
                 "cat t6.grb t30.grb t120.grb > m3_11011012.grb && rm t6.grb t30.grb t120.grb",
                 &made);
    ASSERT_EQ(made, 0);
    const struct {
        const char *answers;
        const char *date;      // the sounding drawn, or null for none
        const char *refused;   // the word named as no time, or null
    } cases[] = {
        {"2\n", "Date: 6 hour GFS", nullptr},
        {"06\n", "Date: 30 hour GFS", nullptr},
        {" 6 \n", "Date: 30 hour GFS", nullptr},
        {"\t6\t\n", "Date: 30 hour GFS", nullptr},
        {"6", "Date: 30 hour GFS", nullptr},
        {"h120", "Date: 5 day GFS", nullptr},
        {"+2\n", nullptr, "+2"},
        {"+6", nullptr, "+6"},
        {"-1\n", nullptr, nullptr},
        {"-01", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers);
        DravikRun r = run_dravik({"-ba", "-me", "out2", "-pl", "none", "-id", "40.0,-90.0", "m3_11011012.grb"},
                                 c.answers, true, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_of(r.out, "Date: "), c.date ? 1u : 0u) << r.out;
        if (c.date) {
            EXPECT_NE(r.out.find(c.date), std::string::npos) << r.out;
        }
        EXPECT_EQ(r.err.find("standard input"), std::string::npos) << r.err;
        if (c.refused) {
            EXPECT_NE(r.err.find(zemtest::cat("Not a forecast time: ", c.refused, "\n")), std::string::npos) << r.err;
        }
    }

    // the station answer too: the last line without its newline, a TAB
    // before it
    const struct {
        std::vector<std::string> args;
        const char *answers;
    } station_cases[] = {
        {{"-ft", "h120"}, "KORD"},
        {{}, "40.0,-90.0\nh120"},
        {{}, "\t40.0,-90.0\nh120\n"},
    };
    for (const auto &c : station_cases) {
        SCOPED_TRACE(c.answers);
        std::vector<std::string> args = {"-ba", "-gp", MODEL, "-me", "out2", "-pl", "none"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("#2011011012");
        DravikRun r = run_dravik(args, c.answers, true, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_of(r.out, "Date: 5 day GFS"), 1u) << r.out;
        EXPECT_EQ(r.err.find("standard input"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Station not found"), std::string::npos) << r.err;
    }
}

// The reason follows the open failure's message: what stands where the
// grid file was looked for.
TEST(DravikStart, UnopenedGridFileSaysWhy)
{
    const std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/empty.grb", "");
    zemtest::write_file(dir + "/words.grb", "These are words, not grids.\n");
    const struct {
        std::string file;
        const char *reason;
    } cases[] = {
        {dir + "/none.grb", "no such file"},
        {dir, "a directory"},
        {dir + "/empty.grb", "empty"},
        {dir + "/words.grb", "not a grid file of any known kind"},
    };
    for (const auto &c : cases) {
        DravikRun r = run_dravik({"-ba", "-id", "40,-90", "-ft", "h12", "@" + c.file}, "", false);
        EXPECT_EQ(r.status, 255) << c.file;
        EXPECT_NE(r.err.find("Unable to open grid file:" + c.file + ": " + c.reason + "\n"), std::string::npos)
            << c.file << "\n" << r.err;
    }
}

// The first number after a label in the output; NAN when the label is not there.
float value_after(const std::string &out, const std::string &label)
{
    size_t at = out.find(label);
    float v = NAN;
    if (at == std::string::npos || sscanf(out.c_str() + at + label.size(), "%f", &v) != 1) return NAN;
    return v;
}

TEST(DravikRealFile, AnalysisOfTheRunCommandIsPhysicallySensible)
{
    // The README's run: GFS 120-hour forecast valid 12Z 15 Jan 2011 at 40N
    // 90W, a cold, stable mid-winter sounding (surface 996 mb at -1.2 C
    // under a warm layer near 850 mb, strong westerlies aloft).  The values
    // it printed when this test was written stand in the comments; the
    // ranges are what such a sounding can physically give.
    const std::string root = ZEM_SOURCE_DIR;
    DravikRun r = run_dravik({"-ba", "-me", "out2", "-gp", root + "/tests/fixtures/model", "-id", "40.0,-90.0", "-ft",
                              "h120", "-pl", "none", "#2011011012"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Range {
        const char *label;
        float lo, hi;
    };
    const Range ranges[] = {
        {"1000-500 mb thick:", 5100, 5700},          // 5407.04 m: a cold air mass
        {"Precipitable water:", 0.05f, 1.5f},       // 0.58 inches in winter
        {"Sfc-500 mean rel hum:", 0, 100},          // 77.17 %
        {"Sfc-Lift cond lev (LCL):", 900, 996},     // 990.60 mb: nearly saturated surface air
        {"700-500 lapse rate:", 2, 9.8f},           // 5.12 C/km, below the dry adiabatic rate
        {"Lifted Index:", 0, 40},                   // 20.32 C: stable
        {"Showalter Index:", 0, 40},                // 10.68 C
        {"Total Totals Index:", 10, 44},            // 36.67: no thunder
        {"K Index:", -40, 20},                      // 15.25
        {"Sweat Index:", 0, 300},                   // 139.91
        {"CAPE (B+):", 0, 0},                       // no free convection: no available energy
        {"Lift Cond Lev (LCL):", 850, 996},         // 924.51 mb for the 100 mb mixed layer
        {"Mean winds (0-6000m):", 240, 320},        // 282.6 at 46.7 kt: westerlies
        {"Storm rel helicity (0-3000m) pos:", 0, 800},  // 363.7 m2/s2 under veering winds
        {"Bulk Shear:", 0, 60},                     // 15.42 m/s
    };
    for (const Range &c : ranges) {
        float v = value_after(r.out, c.label);
        EXPECT_GE(v, c.lo) << c.label << "\n" << r.out;
        EXPECT_LE(v, c.hi) << c.label;
    }
    EXPECT_NE(r.out.find("Lev Free Conv (LFC):     none"), std::string::npos) << "a stable parcel has no LFC";
    // and so no inhibition, rather than the negative area of the whole column
    EXPECT_NE(r.out.find("Conv Inhibition (B-):    none\n"), std::string::npos);
    EXPECT_NE(r.out.find("Freezing level:      Surface below freezing"), std::string::npos);
    // quantities tied to each other
    float cape = value_after(r.out, "CAPE (B+):"), wmax = value_after(r.out, "Max Up Vert Vel:");
    EXPECT_NEAR(wmax, std::sqrt(2 * cape), 0.01);
    float mdir = value_after(r.out, "Mean winds (0-6000m):"), sdir = value_after(r.out, "Storm direction:");
    EXPECT_NEAR(sdir, mdir + 30, 0.051);
    size_t at = r.out.find("Storm direction:");
    float sspd = NAN, mspd = NAN;
    sscanf(r.out.c_str() + r.out.find(" at ", at) + 4, "%f", &sspd);
    sscanf(r.out.c_str() + r.out.find(" at ", r.out.find("Mean winds")) + 4, "%f", &mspd);
    EXPECT_NEAR(sspd, 0.75f * mspd, 0.06);
}

TEST(DravikRealFile, RunCommandAndValuesOfAnIndependentReader)
{
    const std::string root = ZEM_SOURCE_DIR;
    // the README's run command, as scripts/run.sh gives it
    DravikRun r = run_dravik({"-ba", "-me", "out2", "-gp", root + "/tests/fixtures/model", "-id", "40.0,-90.0", "-ft",
                        "h120", "-pl", "none", "#2011011012"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nSFC  996 "), std::string::npos);
    EXPECT_NE(r.out.find("Parcel Indices"), std::string::npos);
    EXPECT_NE(r.out.find("Wind Parameters"), std::string::npos);
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
    // the file holds hour 120 only
    DravikRun other = run_dravik({"-ba", "-gp", root + "/tests/fixtures/model", "-id", "40.0,-90.0", "-ft", "h12",
                            "#2011011012"});
    EXPECT_EQ(other.status, 10);

    // between grid points every level's temperature lies within the four
    // nearest values that ecCodes reads at the point
    if (system("command -v grib_ls >/dev/null 2>&1") != 0) GTEST_SKIP() << "grib_ls not installed";
    const std::string file = zemtest::fixture("model/gfs_11011012.grb");
    DravikRun at = run_dravik({"-ba", "-me", "out1", "-id", "41.3,-88.7", "-ft", "h120", "-pl", "none", "@" + file});
    ASSERT_EQ(at.status, 0) << at.err;
    auto rows = level_rows(at.out);
    std::string cmd =
        "grib_ls -p level -l 41.3,-88.7,4 -w typeOfLevel=isobaricInhPa,shortName=t " + zemtest::shell_word(file);
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    int checked = 0;
    while (fgets(line, sizeof line, p)) {
        int level = 0;
        float v[4];
        if (sscanf(line, "%d %f %f %f %f", &level, &v[0], &v[1], &v[2], &v[3]) != 5 || !rows.count(level)) continue;
        const std::string &t = rows[level].second;
        if (t.empty()) continue;
        float lo = v[0], hi = v[0];
        for (float x : v) lo = std::min(lo, x), hi = std::max(hi, x);
        float k = std::stof(t) + 273.15f;
        // the table prints tenths
        EXPECT_GE(k, lo - 0.06f) << level;
        EXPECT_LE(k, hi + 0.06f) << level;
        checked++;
    }
    pclose(p);
    EXPECT_GE(checked, 18);
}

} // namespace
