// Coded groups of the upper-air files: the decoders and encoders as
// tables, the groups of the real profile's files against what the
// fixture script says they stand for, and type detection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "zemupa.h"

namespace {

// MISSING narrowed to float once, so the exact comparisons below meet the same bits the decoders
// store in their float results.
constexpr float M = static_cast<float>(MISSING);

TEST(UpaGroups, PressureHeightDecoding)
{
    // The last three digits are the height with its leading part dropped, and the pressure decides
    // what comes back. At 1000 hPa 550 is 500 - 550 = -50 m; at 850 hPa 500 gains 1000 m; at 700
    // hPa 010 is 3010 but 900 is 2900. From 500 hPa up the digits are tens of metres: 564 is 5640,
    // and at 250 hPa 080 is 800 + 10000. A leading minus marks whole hPa below 10. When only the
    // height is unreadable the pressure is still delivered, though the result is -1.
    struct Case {
        const char *group;
        float p, h;
        int result;
    } cases[] = {
        {"00550", 1000, -50, 0},   {"00499", 1000, 499, 0},   {"92800", 925, 800, 0},
        {"85500", 850, 1500, 0},   {"70010", 700, 3010, 0},   {"70900", 700, 2900, 0},
        {"50564", 500, 5640, 0},   {"25080", 250, 10800, 0},  {"01100", 10, 31000, 0},
        {"-7350", 7, 33500, 0},    {"85abc", 850, M, -1},     {"85", 850, M, -1},
        {"99999", M, M, -1},       {"X", M, M, -1},           {"abcde", M, M, -1},
        {"88250", 880, 250, 0},    {"-1600", 1, 46000, 0},    {"07100", 70, 11000, 0},
    };
    for (const Case &c : cases) {
        // Zeros going in, so a missing value found afterwards was written by the decoder and not
        // left over.
        float p = 0, h = 0;
        EXPECT_EQ(decd_ph(c.group, &p, &h), c.result) << c.group;
        EXPECT_EQ(p, c.p) << c.group;
        EXPECT_EQ(h, c.h) << c.group;
    }
}

TEST(UpaGroups, TemperatureAndWindDecoding)
{
    // An odd last digit of TTT makes the temperature negative: 253 is -25.3. A dd of 56 or more is
    // whole degrees plus 50, so 25356 gives a depression of 6 and a dew point of -31.3. A missing
    // depression still returns 0; a missing temperature returns -1.
    struct Td {
        const char *group;
        float t, td;
        int result;
    } tds[] = {
        {"25356", -25.3f, -31.3f, 0}, {"25250", 25.2f, 20.2f, 0}, {"25299", 25.2f, -23.8f, 0},
        {"99999", M, M, -1},          {"X", M, M, -1},            {"122", 12.2f, M, 0},
        {"252//", 25.2f, M, 0},       {"25253", 25.2f, M, 0},     /* 51-55 are no depression */
    };
    for (const Td &c : tds) {
        float t = 0, td = 0;
        EXPECT_EQ(decd_td(c.group, &t, &td), c.result) << c.group;
        EXPECT_FLOAT_EQ(t, c.t) << c.group;
        EXPECT_FLOAT_EQ(td, c.td) << c.group;
    }
    // Hundreds of knots ride on the direction: 27135 splits into 271 and 35, which is 270 degrees
    // and 100 + 35 kt. A result of 0 does not promise a wind, since 99999 and out-of-range groups
    // return 0 with both values missing; only groups too short to split return -1.
    struct Wd {
        const char *group;
        float dir, spd;
        int result;
    } wds[] = {
        {"27135", 270, 135, 0}, {"99999", M, M, 0}, {"27300", M, M, 0},   /* 300 kt is no wind */
        {"36550", M, M, 0},     {"X", M, M, -1},    {"27", M, M, -1},
    };
    for (const Wd &c : wds) {
        float d = 0, s = 0;
        EXPECT_EQ(decd_wd(c.group, &d, &s), c.result) << c.group;
        EXPECT_EQ(d, c.dir) << c.group;
        EXPECT_EQ(s, c.spd) << c.group;
    }
}

// The encoders, and every group they write decoding to what it carries;
// values outside the fields write the missing mark ("99999" with no file
// of the own forms open).
TEST(UpaGroups, Encoding)
{
    // A missing, NAN or too small pressure costs the whole group, while a missing or unfit height
    // costs only the height and leaves "85/".
    struct Ph {
        float p, h;
        const char *group;
    } phs[] = {
        {1000, -50, "00550"}, {925, 800, "92800"}, {850, 1457, "85457"}, {700, 3010, "70010"},
        {500, 5640, "50564"}, {250, 10800, "25080"}, {10, 31000, "01100"}, {7, 33500, "-7350"},
        {880, 250, "88250"},  {M, 1500, "99999"},  {850, M, "85/"},     {NAN, 10, "99999"},
        {0.4f, 50000, "99999"}, {850, -50, "85/"},
    };
    for (const Ph &c : phs) {
        // The encoder leaves its text for UPA_get_group() to fetch, so it has to be read before
        // the next encoder call.
        encd_ph(c.p, c.h);
        EXPECT_STREQ(UPA_get_group(), c.group) << c.p << " " << c.h;
    }
    // The sign lives in the parity of the last digit, so 12.3 has to move to an even 122 while
    // -12.3 fits as 123. A dew point above the temperature is written as depression 00, and a
    // depression of 60 stops at 99.
    struct Td {
        float t, td;
        const char *group;
    } tds[] = {
        {12.3f, 12.3f, "12200"}, {-12.3f, -12.3f, "12300"}, {20, 14.5f, "20050"}, {20, 14.0f, "20056"},
        {20, 7.3f, "20063"},     {20, M, "200//"},          {M, 5, "99999"},      {20, -40, "20099"},
        {20, 21, "20000"},       {150, 10, "99999"},        {NAN, NAN, "99999"},
        {48.5f, -1.494f, "48499"},   /* a depression just under 50 codes as 49 */
        {19.99f, 19.99f, "20000"}, {-99.85f, -99.85f, "99999"},   /* 999 is the missing code */
    };
    for (const Td &c : tds) {
        encd_td(c.t, c.td);
        EXPECT_STREQ(UPA_get_group(), c.group) << c.t << " " << c.td;
    }
    struct Wd {
        float dir, spd;
        const char *group;
    } wds[] = {
        {272, 135, "27135"}, {358, 10, "36010"}, {-1, 10, "99999"}, {270, M, "99999"},
        {270, 1e9f, "99999"}, {NAN, 5, "99999"}, {400, 5, "99999"},
        {1, 79, "36079"},    {0, 135, "36135"}, {90, 0.4f, "00000"}, {0, 0, "00000"},   /* 000 is calm */
    };
    for (const Wd &c : wds) {
        encd_wd(c.dir, c.spd);
        EXPECT_STREQ(UPA_get_group(), c.group) << c.dir << " " << c.spd;
    }
    // depressions 5.5, 6.0, 12.7 as dd 50, 56, 63, decoded 5.0, 6, 13 below
    float t, td;
    // The first element alone names std::tuple; it fixes the element type that the bare braces
    // after it are converted to.
    for (auto [dep, dd, back] : {std::tuple{5.5f, "50", 5.0f}, {6.0f, "56", 6.0f}, {12.7f, "63", 13.0f}}) {
        encd_td(10, 10 - dep);
        EXPECT_EQ(std::string(UPA_get_group()).substr(3), dd);
        decd_td(UPA_get_group(), &t, &td);
        EXPECT_FLOAT_EQ(t - td, back);
    }
}

// The distance from v to the nearest of the codes' values.
double nearest_code(const std::vector<double> &codes, double v)
{
    // Starts at infinity, so an empty table could not pass for a close match.
    double best = HUGE_VAL;
    for (double c : codes) best = std::min(best, std::fabs(c - v));
    return best;
}

// Raw temperatures, depressions and winds over a table of edges (x.x9,
// x.x5, ties, the ends of the fields) come back from their groups as the
// nearest value a group can hold: within half a code step, 49 C
// depressions and north winds included.
TEST(UpaGroups, RawValuesComeBackAsTheNearestCode)
{
    // TTT: tenths, the tenths digit even from 0 C up and odd below (999 missing)
    std::vector<double> temps;
    for (int ttt = 0; ttt < 999; ttt++) temps.push_back((ttt % 2 ? -ttt : ttt) / 10.0);
    const float ts[] = {19.99f, 19.95f, 19.9f, 20.0f, 12.3f, 12.35f, 12.39f, -12.3f, -12.35f, -12.39f, -12.2f,
                        0.0f,   0.05f,  0.09f, 0.1f,  -0.04f, -0.05f, -0.06f, -0.09f, -0.1f,  -0.15f, 23.99f,
                        5.99f,  49.5f,  50.0f, 99.8f, -99.7f, -99.79f};
    for (float t : ts) {
        ASSERT_EQ(encd_td(t, t), 0) << t;
        const std::string g = UPA_get_group();
        float back, td;
        ASSERT_EQ(decd_td(g.c_str(), &back, &td), 0) << g;
        // Distances are compared, not values, because a tie such as 12.3 between 12.2 and 12.4 may
        // go either way.
        EXPECT_NEAR(std::fabs(back - t), nearest_code(temps, t), 1e-4) << t << " as " << g;
        // Codes of one sign lie 0.2 apart, hence half a step of 0.1; the extra 1e-4 absorbs float
        // rounding.
        EXPECT_LE(std::fabs(back - t), 0.1 + 1e-4) << t << " as " << g;
        EXPECT_EQ(td, back) << t << " saturated";
    }
    // dd: tenths to 5.0 C, then 56-99 for whole degrees 6-49
    std::vector<double> deps;
    for (int d = 0; d <= 50; d++) deps.push_back(d / 10.0);
    for (int d = 6; d <= 49; d++) deps.push_back(d);
    const float ds[] = {0,     0.05f, 0.09f, 0.1f,   0.15f,  0.95f,  0.99f, 4.95f, 4.99f, 5.0f,
                        5.05f, 5.49f, 5.5f,  5.51f,  5.99f,  6.0f,   6.49f, 6.5f,  12.7f, 23.95f,
                        23.99f, 48.99f, 49.0f, 49.49f, 49.5f, 50.0f, 60.0f, -0.5f};
    // TTT holds both temperatures exactly, as 100 and 301, so the error measured below comes from
    // the depression alone.
    for (float t : {10.0f, -30.1f})
        for (float d : ds) {
            ASSERT_EQ(encd_td(t, t - d), 0) << t << " " << d;
            const std::string g = UPA_get_group();
            float bt, btd;
            ASSERT_EQ(decd_td(g.c_str(), &bt, &btd), 0) << g;
            // The depression is recomputed from the rounded dew point the encoder was handed; near
            // a tie such as 5.5 it can differ from d enough to change the nearest code.
            const double raw = static_cast<double>(t) - static_cast<float>(t - d), dep = bt - btd;
            // Rounding 49.5 to 50 would need dd 100, which does not fit two digits.
            if (raw >= 49.5)
                EXPECT_NEAR(dep, 49, 1e-4) << d << " as " << g << ": a depression past the code is 49 C";
            else if (raw <= 0)
                EXPECT_NEAR(dep, 0, 1e-4) << d << " as " << g;
            else
                EXPECT_NEAR(std::fabs(dep - raw), nearest_code(deps, raw), 1e-4) << d << " as " << g;
            EXPECT_LE(std::fabs(dep - std::clamp(raw, 0.0, 49.0)), raw <= 5 ? 0.05 + 1e-4 : 0.5 + 1e-4) << g;
        }
    // dddff: 5 degrees, whole knots; 000 only for a calm, north is 360
    const float dirs[] = {0, 1, 2, 2.4f, 2.5f, 90, 182.5f, 272, 357.4f, 357.5f, 359.9f, 360};
    const float spds[] = {0, 0.4f, 0.5f, 0.6f, 1, 10.49f, 10.5f, 10.51f, 79, 99.5f, 99.6f, 135, 249.4f};
    for (float dir : dirs)
        for (float spd : spds) {
            ASSERT_EQ(encd_wd(dir, spd), 0) << dir << " " << spd;
            const std::string g = UPA_get_group();
            float bd, bs;
            ASSERT_EQ(decd_wd(g.c_str(), &bd, &bs), 0) << g;
            EXPECT_LE(std::fabs(bs - spd), 0.5f + 1e-4f) << dir << " " << spd << " as " << g;
            // A calm drops its direction, so the direction checks below would be meaningless for
            // it.
            if (bs == 0) {
                EXPECT_EQ(g, "00000") << "a calm";
                continue;
            }
            EXPECT_NE(g.substr(0, 3), "000") << dir << " " << spd << ": 000 is calm";
            EXPECT_GT(bd, 0);
            EXPECT_LE(bd, 360);
            // Measured the short way round the circle: 1 degree coded as 360 is off by 359, which
            // counts as 1.
            const float off = std::fabs(bd - dir);
            EXPECT_LE(std::min(off, 360 - off), 2.5f) << dir << " " << spd << " as " << g;
        }
}

// The fixture script's own encoder wrote each group beside the value it
// stands for: the decoders agree, and re-encoding gives the same group.
TEST(UpaGroups, FixtureGroupsDecodeAsTheScriptSays)
{
    std::ifstream in(zemtest::fixture("upa/groups.txt"));
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        int form;
        std::string g, bar;
        row >> form >> g;
        std::string meaning = line.substr(line.find('|') + 2);
        // The scans below need numbers on both sides, so rows with a missing part are passed over.
        if (meaning.find("missing") != std::string::npos) continue;
        float a, b;
        // The row must also end in " m"; one that merely mentions hPa falls through to the later
        // branches.
        if (meaning.find(" hPa ") != std::string::npos && meaning.find(" m") == meaning.size() - 2) {
            int p, h;
            sscanf(meaning.c_str(), "%d hPa %d m", &p, &h);
            ASSERT_EQ(decd_ph(g.c_str(), &a, &b), 0) << line;
            EXPECT_EQ(a, p) << line;
            EXPECT_EQ(b, h) << line;
            encd_ph(a, b);
            EXPECT_EQ(UPA_get_group(), g) << line;
        } else if (meaning.find(" deg ") != std::string::npos) {
            int d, s;
            // Where a height in feet comes first the scan starts after it, or that height would be
            // read as the direction.
            sscanf(meaning.c_str() + (meaning.find(" ft ") != std::string::npos ? meaning.find(" ft ") + 4 : 0),
                   "%d deg %d kt", &d, &s);
            ASSERT_EQ(decd_wd(g.c_str(), &a, &b), 0) << line;
            EXPECT_EQ(a, d) << line;
            EXPECT_EQ(b, s) << line;
            encd_wd(a, b);
            EXPECT_EQ(UPA_get_group(), g) << line;
        } else {
            float tt, dd;
            const size_t at = meaning.find("T ");
            sscanf(meaning.c_str() + at, "T %f Td %f", &tt, &dd);
            std::string grp;
            std::istringstream words(line.substr(0, line.find('|')));
            // Keeps the last word before the bar, since the temperature group need not be the
            // second word of its row as g is.
            for (std::string w; words >> w;) grp = w;
            decd_td(grp.c_str(), &a, &b);
            EXPECT_NEAR(a, tt, 1e-4) << line;
            EXPECT_NEAR(b, dd, 1e-4) << line;
            encd_td(a, b);
            EXPECT_EQ(UPA_get_group(), grp) << line;
        }
        checked++;
    }
    // An unopened or emptied fixture would run the loop zero times and pass; this count makes that
    // fail.
    EXPECT_GT(checked, 200);
}

TEST(UpaGroups, TypeDetection)
{
    zemtest::enter_scratch_dir();
    // The mark after ZEMUPA selects 4 or 5, and an unknown mark falls back to 3. Files headed by a
    // date are told apart by the first data group, 21 or 22, and count as 1 when there is none. A
    // leading digit or a leading C is not enough by itself.
    struct Case {
        const char *text;
        int type;
    } cases[] = {
        {"ZEMRAW\n12Z  5 MAR 24\n!X Sounding\n", 3}, {"ZEMUPA+\nd\n", 4}, {"ZEMUPAx\nd\n", 5},
        {"ZEMUPA\nd\n", 3},  {"ZEMUPAy\nd\n", 3},
        {"12Z  5 MAR 24\nATS 1 2\n21 845 21468\n", 1}, {"12Z  5 MAR 24\nATS 1 2\n22 845 21468\n", 2},
        {"12Z  5 MAR 24\n", 1}, {"3 foo\n", -1}, {"hello\n", -1}, {"Cnot netcdf\n", -1}, {"", -1},
    };
    for (const Case &c : cases) {
        zemtest::write_file("f", c.text);
        EXPECT_EQ(UPA_chktype("f"), c.type) << c.text;
    }
    EXPECT_EQ(UPA_chktype("absent"), -1);
    EXPECT_EQ(UPA_chktype(zemtest::fixture("upa/ats.short").c_str()), 1);
    EXPECT_EQ(UPA_chktype(zemtest::fixture("upa/ats.long").c_str()), 2);
    // When opening for writing, the type is an input; 0 selects no form and the open is refused.
    int type = 0;
    EXPECT_EQ(UPA_open("out", 1, &type), -1);
}

} // namespace
