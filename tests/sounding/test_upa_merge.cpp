// Merging upper-air reports into level arrays, the hand-over of a merged
// report, the station and level prompts, and the helper_upa road.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "sounding/snd_file.h"
#include "testutil.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);
const std::string HELPER = ZEM_BINARY_DIR "/helper_upa";

struct Report {
    UPA_report r{};
    Report() { UPA_initialize(&r); }
};

// A report with the surface at 1000 hPa, mandatory levels and the
// significant levels given.
Report with_slots(std::vector<UPA_sig_level> sig)
{
    Report rep;
    UPA_report &r = rep.r;
    r.numman = 17;
    r.man[0] = {1000, 100, 25, 15, 180, 10};
    r.man[1] = {1000, 100, 25, 15, 180, 10};
    r.man[3] = {850, 1500, 15, 8, 220, 20};
    r.man[4] = {700, 3100, 5, -5, 240, 30};
    r.man[5] = {500, 5700, -12, -30, 260, 40};
    for (size_t i = 0; i < sig.size(); i++) r.sig[i] = sig[i];
    r.numsig = static_cast<int>(sig.size());
    return rep;
}

TEST(UpaMerge, TemperatureLevels)
{
    UPA_level out[UPA_MAX_LEVELS]{};
    int ind[UPA_MAN_SLOTS];
    // the surface begins the levels once; a significant level at a
    // mandatory pressure gives way to the mandatory level; a missing slot
    // leaves no level
    Report a = with_slots({{1000, 25, 15}, {900, 20, 12}, {850, 99, 99}, {600, -3, -20}});
    int n = UPA_sm_merge(&a.r, out, ind);
    ASSERT_EQ(n, 6);
    const float want[] = {1000, 900, 850, 700, 600, 500};
    for (int i = 0; i < n; i++) EXPECT_EQ(out[i].p, want[i]) << i;
    EXPECT_EQ(ind[0], 0);
    EXPECT_EQ(ind[1], 0);
    EXPECT_EQ(ind[2], M);
    EXPECT_EQ(ind[3], 2);
    EXPECT_EQ(out[2].t, 15);
    EXPECT_EQ(ind[5], 5);

    // a tropopause between levels is inserted without a height and the
    // entries above move up; at a level's pressure it keeps that height
    a.r.man[UPA_SLOT_TROP] = {650, M, 0, -15, 250, 35};
    n = UPA_sm_merge(&a.r, out, ind);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(ind[UPA_SLOT_TROP], 4);
    EXPECT_EQ(out[4].h, M);
    EXPECT_EQ(ind[5], 6);
    a.r.man[UPA_SLOT_TROP] = {700, M, 4, -16, 250, 35};
    n = UPA_sm_merge(&a.r, out, ind);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(out[ind[UPA_SLOT_TROP]].h, 3100);
    EXPECT_EQ(out[ind[UPA_SLOT_TROP]].t, 4);

    // a level 4 K colder in potential temperature than the one below goes
    Report b = with_slots({{1000, 25, 15}, {900, 12, 5}, {800, 10, 0}});
    n = UPA_sm_merge(&b.r, out, ind);
    for (int i = 0; i < n; i++) EXPECT_NE(out[i].p, 900) << i;
    EXPECT_EQ(out[ind[3]].p, 850);

    // a maximum wind at the top has no level above to interpolate from
    Report c = with_slots({{1000, 25, 15}});
    c.r.man[UPA_SLOT_MWND] = {500, M, M, M, 270, 90};
    n = UPA_sm_merge(&c.r, out, ind);
    EXPECT_EQ(out[ind[UPA_SLOT_MWND]].spd, 90);
    c.r.man[UPA_SLOT_MWND] = {775, M, M, M, 270, 90};
    n = UPA_sm_merge(&c.r, out, ind);
    const UPA_level &mw = out[ind[UPA_SLOT_MWND]];
    EXPECT_NEAR(mw.t, interp_temp(15, 5, 850, 700, 775), 1e-4);
}

TEST(UpaMerge, WindLevels)
{
    UPA_level out[UPA_MAX_LEVELS]{};
    int ind[UPA_MAN_SLOTS];
    Report a = with_slots({{1000, 25, 15}});
    a.r.man[5].h = M;   // placed at its standard-atmosphere height
    a.r.wnd[0] = {0, 180, 10};
    a.r.wnd[1] = {1000, 190, 12};
    a.r.numwnd = 2;
    a.r.man[3].p = 1020;   // below the surface
    int n = UPA_wm_merge(&a.r, out, ind);
    EXPECT_EQ(ind[3], M);
    EXPECT_EQ(out[0].h, 100);   // the surface slot; the surface wind not repeated
    EXPECT_EQ(out[1].p, 1000);
    EXPECT_NEAR(out[2].h, 304.8, 1e-3);
    EXPECT_NEAR(out[ind[5]].h, 5574, 1);
    EXPECT_EQ(n, 5);

    // without slots the winds alone, in metres
    Report w;
    w.r.wnd[0] = {1000, 200, 15};
    w.r.numwnd = 1;
    EXPECT_EQ(UPA_wm_merge(&w.r, out, ind), 1);
    EXPECT_NEAR(out[0].h, 304.8, 1e-3);

    // two arrays by pressure
    UPA_level in1[] = {{1000, 100, 20, 10, M, M}, {850, 1500, M, 5, M, M}, {700, 3000, 0, -10, M, M}};
    UPA_level in2[] = {{925, 800, 18, 9, M, M}, {850, 1490, 14, 4, M, M}};
    n = UPA_merge_array(in1, 3, in2, 2, out);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[1].p, 925);
    EXPECT_EQ(out[2].t, 14);
    EXPECT_EQ(out[2].h, 1500);
    EXPECT_EQ(out[3].p, 700);
}

// The real profile as significant levels with its 700-250 hPa slots
// (interpolated in ln p): the hydrostatic heights of the merge within 5 m
// of the file's.
TEST(UpaMerge, TheProfileMergesToItsHeights)
{
    std::vector<std::vector<float>> prof;
    std::ifstream in(zemtest::fixture("upa/sounding_ATS.asc"));
    for (float p, t, td, rh, h, s, d; in >> p >> t >> td >> rh >> h >> s >> d;) prof.push_back({p, t, td, h});
    ASSERT_EQ(prof.size(), 65u);
    Report rep;
    std::snprintf(rep.r.id, sizeof rep.r.id, "ATS");
    rep.r.elev = 1704;   // known: no station list asked
    rep.r.numman = 17;
    for (size_t i = 0; i < prof.size(); i++) rep.r.sig[i] = {prof[i][0], prof[i][1], prof[i][2]};
    rep.r.numsig = static_cast<int>(prof.size());
    auto at = [&prof](float p, int col) {
        for (size_t j = 0; j + 1 < prof.size(); j++)
            if (prof[j][0] >= p && p >= prof[j + 1][0]) {
                const float w = std::log(prof[j][0] / p) / std::log(prof[j][0] / prof[j + 1][0]);
                return prof[j][col] + w * (prof[j + 1][col] - prof[j][col]);
            }
        return M;
    };
    for (float p : {700.0f, 500.0f, 400.0f, 300.0f, 250.0f})
        rep.r.man[UPA_mandatory(p)] = {p, at(p, 3), at(p, 1), at(p, 2), M, M};
    testing::internal::CaptureStdout();
    ASSERT_EQ(UPA_merge_report(&rep.r), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Searching the city"), std::string::npos);

    const UPA_level *sm = THERM_get_SM();
    ASSERT_EQ(THERM_get_SM_num(), 70);
    for (int i = 0; i < THERM_get_SM_num(); i++) EXPECT_NEAR(sm[i].h, at(sm[i].p, 3), 5) << sm[i].p;
    // merged into the module's two arrays
    EXPECT_NE(THERM_get_SM(), THERM_get_WM());
    EXPECT_EQ(THERM_get_SM(), UPA_get_sm_store());
}

// After a hand-over of one caller's array as both kinds of levels, a
// merge writes into the module's arrays and keeps them apart.
TEST(UpaMerge, MergeAfterASharedHandOver)
{
    std::vector<UPA_level> mine = sndfile::read(zemtest::fixture("sounding/colorado.snd"));
    std::vector<UPA_level> copy = mine;
    THERM_set_data(mine[0].p, mine.data(), static_cast<int>(mine.size()), mine.data(), static_cast<int>(mine.size()));
    Report a = with_slots({{1000, 25, 15}, {900, 20, 12}});
    a.r.elev = 100;
    a.r.wnd[0] = {3000, 300, 50};
    a.r.numwnd = 1;
    ASSERT_EQ(UPA_merge_report(&a.r), 1);
    EXPECT_NE(THERM_get_SM(), mine.data());
    EXPECT_NE(THERM_get_SM(), THERM_get_WM());
    for (size_t i = 0; i < mine.size(); i++) EXPECT_EQ(mine[i].t, copy[i].t);
    EXPECT_EQ(THERM_get_SM()[0].t, 25);
}

// Opening an upper-air file makes its date label the sounding's and the
// plot's upper-right corner label.
TEST(UpaMerge, OpeningSetsTheLabels)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(UPA_open_file(zemtest::fixture("upa/ats.long").c_str()), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Date: 12Z  5 MAR 24\n"), std::string::npos);
    EXPECT_STREQ(UPA_get_datim(), "12Z  5 MAR 24");
    EXPECT_STREQ(PLT_get_label(2, PLT_get_overlay()), "12Z  5 MAR 24");
    Date d{};
    UPA_get_date(&d);
    EXPECT_EQ(d.month, 3);
    UPA_close_file();
    testing::internal::CaptureStderr();
    EXPECT_EQ(UPA_open_file("/nonexistent"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("UPA_open_file: Unable to open file:/nonexistent"),
              std::string::npos);
}

TEST(UpaMerge, LevelPrompt)
{
    zemtest::enter_scratch_dir();
    // an answer of several words is read whole: "10 m_ag" is not 10 mb
    struct Case {
        const char *answer, *word;
    } cases[] = {{"850mb", "850mb"}, {"wind", "mwnd"}, {"600", "600"}, {"10 m_ag", "10m_ag"},
                 {"  2 m_ag ", "2m_ag"}, {"850 mb", "850mb"}, {"Max wind", "mwnd"}};
    for (const Case &c : cases) {
        zemtest::write_file("in", std::string(c.answer) + "\n");
        ASSERT_NE(freopen("in", "r", stdin), nullptr);
        UPA_set_prompt_level(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(UPA_prompt_level(), 1) << c.answer;
        testing::internal::GetCapturedStdout();
        int lt, lv;
        VAR_dec_level(c.word, &lt, &lv);
        EXPECT_EQ(FLAG_get(FL_ltype), lt) << c.answer;
        EXPECT_EQ(FLAG_get(FL_level), lv) << c.answer;
    }
    // nor is "10 m ag": no level, the one chosen before stays
    for (const char *answer : {"10 m ag", "10 mb_ag x"}) {
        zemtest::write_file("in", std::string(answer) + "\n");
        ASSERT_NE(freopen("in", "r", stdin), nullptr);
        UPA_set_prompt_level(1);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(UPA_prompt_level(), 0) << answer;
        testing::internal::GetCapturedStdout();
        EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("Not a level: ") + answer), std::string::npos);
        EXPECT_EQ(FLAG_get(FL_ltype), 6) << answer;
        EXPECT_EQ(FLAG_get(FL_level), 0) << answer;
    }
    FLAG_set_batch(1);
    UPA_set_prompt_level(1);
    EXPECT_EQ(UPA_prompt_level(), 1);
    EXPECT_EQ(FLAG_get(FL_level), 500);
    EXPECT_EQ(UPA_prompt_level(), 0);
}

struct HelperRun {
    int status;
    std::string out;
};

HelperRun helper(const std::string &args, const std::string &input = "")
{
    int st = 0;
    std::string cmd = "zemfile=" + zemtest::shell_word(zemtest::fixture("upa/")) + " ASAN_OPTIONS=detect_leaks=0 " +
                      zemtest::shell_word(HELPER) + " " + args +
                      " 2>&1 <<'EOF'\n" + input + "EOF\n";
    std::string out = zemtest::run(cmd, &st);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(UpaHelper, StationsAndStatuses)
{
    zemtest::enter_scratch_dir();
    const std::string f4 = zemtest::fixture("upa/ats.upa4");
    HelperRun missing = helper(zemtest::shell_word(f4) + " NOPE");
    EXPECT_EQ(missing.status, 31);
    EXPECT_EQ(count_of(missing.out, "Searching for"), 1u);
    EXPECT_NE(missing.out.find("Unable to find a station"), std::string::npos);
    EXPECT_EQ(helper("/nonexistent/file ATS").status, 255);
    // digits find the WMO number of the station token
    HelperRun digits = helper(zemtest::shell_word(zemtest::fixture("upa/ats.upa5")) + " 1");
    EXPECT_EQ(digits.status, 0) << digits.out;
    EXPECT_NE(digits.out.find("Station: ATS"), std::string::npos);
    // five answers, each searched; an empty one only takes its attempt
    HelperRun asked = helper(zemtest::shell_word(f4), "x1\n\nx3\nx4\nats\n");
    EXPECT_EQ(asked.status, 0) << asked.out;
    EXPECT_EQ(count_of(asked.out, "Searching for"), 4u);
    // a report with no temperature level merges nothing
    zemtest::write_file("empty", "ZEMUPA+\n12Z  5 MAR 24\nE X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X"
                                 " X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X\nX\n$\n");
    EXPECT_EQ(helper("empty E").status, 10);
}

// The same report from a form-4 file and from its netCDF copy prints the
// same tables.
TEST(UpaHelper, NetcdfCopyPrintsTheSameTables)
{
    zemtest::enter_scratch_dir();
    int type = 0, k = 0;
    int fd = UPA_open(zemtest::fixture("upa/ats.upa4").c_str(), 0, &type);
    UPA_info info{};
    UPA_getinfo(fd, &info);
    Report rep;
    ASSERT_EQ(UPA_read(fd, &rep.r, UPA_READ_WHOLE, &k), 0);
    UPA_close(fd);
    int t = UFILE_cdf;
    fd = UPA_open("copy.nc", 1, &t);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(UPA_putinfo(fd, &info), 0);
    k = 0;
    ASSERT_EQ(UPA_write(fd, &rep.r, 0, &k), 0);
    ASSERT_EQ(UPA_close(fd), 0);
    HelperRun a = helper(zemtest::shell_word(zemtest::fixture("upa/ats.upa4")) + " ATS");
    HelperRun b = helper("copy.nc ATS");
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    auto tables = [](const std::string &s) { return s.substr(s.find("Station: ATS")); };
    EXPECT_EQ(tables(a.out), tables(b.out));
    EXPECT_NE(a.out.find("Total Totals Index:"), std::string::npos);
}

} // namespace
