// Text tables of the current sounding: whole runs compared with golden
// texts at three message settings, the pause pattern of long tables, the
// risk texts at their bounds, the conditional lines and their fillers.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "snd_file.h"
#include "therm_sample.h"

using namespace thermtest;

namespace {

const std::string PAUSE = "Press return to continue\n";

// Compares with the golden file; GOLDEN_UPDATE=1 rewrites it instead.
void expect_golden(const std::string &text, const std::string &name)
{
    std::string path = zemtest::fixture("sounding/" + name);
    const char *update = std::getenv("GOLDEN_UPDATE");
    if (update && *update == '1') zemtest::write_file(path, text);
    EXPECT_EQ(text, zemtest::read_file(path)) << name;
}

void golden_setup()
{
    zemtest::enter_scratch_dir();
    answer_pauses();
    UPA_level trop = {200, 11980, -53, -63, 270, 75};
    UPA_level mwnd = {250, 10600, -45, -55, 265, 80};
    THERM_set_trop(&trop);
    THERM_set_mwnd(&mwnd);
}

// The sounding handed over and analysed in batch mode at the default mask.
THERM_values *analysed(std::vector<UPA_level> &s)
{
    int n = static_cast<int>(s.size());
    FLAG_set_batch(1);
    MESS_set(0, 0xFFFFF);
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    return THERM_get_values();
}

int count(const std::string &text, const std::string &piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

} // namespace

TEST(ThermGolden, DefaultMaskInteractive)
{
    golden_setup();
    FLAG_set_batch(0);
    std::vector<UPA_level> s = sample();
    std::string out = program_run(s);
    expect_golden(out, "tables_default.txt");
    // Significant levels, indices (three parts) and wind parameters pause.
    EXPECT_EQ(count(out, PAUSE), 5);
    EXPECT_EQ(out.find("Wind level data"), std::string::npos);
    EXPECT_EQ(out.find("Storm Parameters"), std::string::npos);
}

TEST(ThermGolden, Out3Interactive)
{
    golden_setup();
    FLAG_set_batch(0);
    MESS_set_str("out3");
    std::vector<UPA_level> s = sample();
    std::string out = program_run(s);
    expect_golden(out, "tables_out3.txt");
    EXPECT_NE(out.find("Wind level data"), std::string::npos);
    EXPECT_NE(out.find("Storm Parameters"), std::string::npos);
    // Every table but the storm table ends with a pause.
    EXPECT_EQ(count(out, PAUSE), 6);

    // The storm table's average helicity is in the unit of the wind
    // parameters' "ave:" line, 10^-3 m/s^2, and says so under its column:
    // the 0-3000 m layer gives the same number in both.
    std::vector<std::string> head = lines_with(out, "Ave   Rel"), unit = lines_with(out, "m^2/s^2 ");
    std::vector<std::string> ave = lines_with(out, "ave:"), row;
    for (const std::string &l : lines_with(out, "3000  "))
        if (l.rfind("3000  ", 0) == 0) row.push_back(l);
    ASSERT_EQ(head.size(), 1u);
    ASSERT_EQ(unit.size(), 1u);
    ASSERT_EQ(ave.size(), 1u);
    ASSERT_EQ(row.size(), 1u);
    const size_t col = head[0].find("Ave"), at = unit[0].find("10^-3 m/s^2");
    ASSERT_NE(at, std::string::npos) << unit[0];
    EXPECT_LE(at, col);
    EXPECT_GE(at + 11, col + 3);
    EXPECT_EQ(unit[0].find(" m/s^2 "), at + 5);   // no bare m/s^2 beside it
    float params = 0, table = 0;
    ASSERT_EQ(std::sscanf(ave[0].c_str(), " ave: %f 10^-3 m/s^2", &params), 1);
    // the row's helicity part, after its second '|': positive, negative, total, average
    const std::string helicity = row[0].substr(row[0].find('|', row[0].find('|') + 1) + 1);
    float pos, neg, tot;
    ASSERT_EQ(std::sscanf(helicity.c_str(), "%f %f %f %f", &pos, &neg, &tot, &table), 4) << row[0];
    EXPECT_GT(params, 1);
    EXPECT_FLOAT_EQ(table, params);
}

TEST(ThermGolden, BatchOut2HasNoPauses)
{
    golden_setup();
    FLAG_set_batch(1);
    MESS_set_str("out2");
    std::vector<UPA_level> s = sample();
    std::string out = program_run(s);
    expect_golden(out, "tables_batch_out2.txt");
    EXPECT_EQ(count(out, PAUSE), 0);
}

TEST(ThermTables, NopageWordStopsEveryPause)
{
    zemtest::enter_scratch_dir();
    answer_pauses();
    FLAG_set_batch(0);
    MESS_set_str("out3");
    RES_put("plot_param", "nopage");
    std::vector<UPA_level> s = sample();
    EXPECT_EQ(count(program_run(s), PAUSE), 0);
}

TEST(ThermTables, SignificantLevelPausesPerPage)
{
    zemtest::enter_scratch_dir();
    answer_pauses();
    FLAG_set_batch(0);
    RES_put("plot_param", "");
    MESS_set_page(1);
    MESS_set(0, 0x1000);
    struct Row {
        int levels;
        std::vector<int> pause_after;  // rows (level index, -2 TRP, -3 WND) followed by a pause
    } rows[] = {
        {19, {18, -3}},          // the page pause after row 18, none after TRP (c = 20)
        {17, {-2, -3}},          // c = 18: a pause after TRP
        {3, {-3}},
        {41, {18, 40, -3}},      // pages at 18 and 40
    };
    for (const Row &r : rows) {
        std::vector<UPA_level> s;
        for (int i = 0; i < r.levels; i++) s.push_back({1000.0f - 20 * i, M, 20.0f - i, M, M, M});
        capture();
        THERM_set_data(1000, s.data(), r.levels, s.data(), r.levels);
        THERM_sig_table();
        std::string out = captured();
        std::vector<int> got;
        int last = 0;
        size_t from = 0;
        while (from < out.size()) {
            size_t end = out.find('\n', from);
            std::string line = out.substr(from, end - from);
            if (line + "\n" == PAUSE)
                got.push_back(last);
            else if (line.rfind("SFC ", 0) == 0)
                last = 0;
            else if (line.rfind("TRP ", 0) == 0)
                last = -2;
            else if (line.rfind("WND ", 0) == 0)
                last = -3;
            else if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[2])))
                last = std::atoi(line.c_str());
            from = end + 1;
        }
        EXPECT_EQ(got, r.pause_after) << r.levels << " levels";
    }
}

TEST(ThermTables, WindLevelPausesPerPage)
{
    zemtest::enter_scratch_dir();
    answer_pauses();
    FLAG_set_batch(0);
    RES_put("plot_param", "");
    MESS_set_page(1);
    MESS_set(0, 0xFFFFFF);
    struct Row {
        int levels;
        int pauses;  // with the default page length 22; the table always ends with one
    } rows[] = {
        {5, 1},   // the closing pause only
        {18, 1},  // row 17 (N - 5) no page pause, then the closing one
        {19, 1},  // the page pause after row 18 ends the table: no second one
        {20, 2},  // page pause after row 18, then the closing one
        {41, 2},  // rows 18 and 40 pause; 41 % 22 = 19 = N - 3, none after
    };
    for (const Row &r : rows) {
        std::vector<UPA_level> s;
        for (int i = 0; i < r.levels; i++) s.push_back({1000.0f - 20 * i, 100.0f * i, 20, 10, 250, 30});
        THERM_set_data(1000, s.data(), r.levels, s.data(), r.levels);
        capture();
        THERM_wind_table();
        std::string out = captured();
        EXPECT_EQ(count(out, PAUSE), r.pauses) << r.levels << " levels";
        EXPECT_TRUE(out.size() >= PAUSE.size() && out.compare(out.size() - PAUSE.size(), PAUSE.size(), PAUSE) == 0)
            << r.levels << " levels";
    }
}

TEST(ThermTables, RiskTextsAtTheirBounds)
{
    std::vector<UPA_level> s = sample();
    THERM_values *v = analysed(s);
    struct Row {
        float *member;
        const char *line;
        float value;
        const char *risk;
    } rows[] = {
        {&v->li, "Lifted Index:", 2.5f, "None"},
        {&v->li, "Lifted Index:", 2, "Showers probable"},
        {&v->li, "Lifted Index:", 0, "Thunderstorms probable"},
        {&v->li, "Lifted Index:", -2, "Severe thunderstorms possible"},
        {&v->li, "Lifted Index:", -4, "Severe thunderstorms probable"},
        {&v->si, "Showalter Index:", 3, "Showers probable"},
        {&v->si, "Showalter Index:", 3.1f, "None"},
        {&v->si, "Showalter Index:", -6, "Severe thunderstorms probable"},
        {&v->si, "Showalter Index:", -5.9f, "Severe thunderstorms possible"},
        {&v->tt, "Total Totals Index:", 43.9f, "None"},
        {&v->tt, "Total Totals Index:", 44, "Scattered moderate thunderstorms"},
        {&v->tt, "Total Totals Index:", 49, "Scattered heavy thunderstorms"},
        {&v->tt, "Total Totals Index:", 55, "Severe Thunderstorms probable"},
        {&v->k, "K Index:", 14, "None"},
        {&v->k, "K Index:", 15, "< 20 % chance of thunderstorms"},
        {&v->k, "K Index:", 20, "20-40 % chance of thunderstorms"},
        {&v->k, "K Index:", 29.9f, "40-60 % chance of thunderstorms"},
        {&v->k, "K Index:", 30, "60-80 % chance of thunderstorms"},
        {&v->k, "K Index:", 35, "> 80 % chance of thunderstorms"},
        {&v->sweat, "Sweat Index:", 299, "None"},
        {&v->sweat, "Sweat Index:", 300, "Showers and thunderstorms possible"},
        {&v->sweat, "Sweat Index:", 400, "Severe Thunderstorms possible"},
        {&v->ei, "Energy Index:", 0.5f, "None"},
        {&v->ei, "Energy Index:", 0, "Scattered severe thunderstorms"},
        {&v->ei, "Energy Index:", -2, "Severe Thunderstorms probable"},
    };
    for (const Row &r : rows) {
        float keep = *r.member;
        *r.member = r.value;
        capture();
        THERM_indices();
        std::vector<std::string> l = lines_with(captured(), r.line);
        *r.member = keep;
        ASSERT_EQ(l.size(), 1u) << r.line;
        EXPECT_EQ(l[0].substr(l[0].find("Risk: ") + 6), r.risk) << r.line << " " << r.value;
    }
}

TEST(ThermTables, ConditionalIndexLines)
{
    std::vector<UPA_level> s = sample();
    THERM_values *v = analysed(s);
    struct Row {
        float *member;
        float value;
        const char *present;  // a piece that must show, or null
        const char *absent;   // a piece that must not show, or null
    } rows[] = {
        {&v->ccl, -9999, nullptr, "Conv cond level"},
        {&v->ccl, -1, "Conv cond level (CCL): None\n", "Mean mixing ratio"},
        {&v->parcel.lfc, -1, "Lev Free Conv (LFC):     none\n", nullptr},
        {&v->parcel.Bminus, -1, "Conv Inhibition (B-):    none\n", "-1.00 J/kg"},
        {&v->thick, -9999, nullptr, "1000-500 mb thick"},
        {&v->plcl, -9999, nullptr, "Sfc-Lift cond lev"},
        {&v->parcel.Bplus, -9999, nullptr, "CAPE (B+)"},
        {&v->ct, -9999, "  Conv temperature:     -9999.00 C = -9999.00 F\n", nullptr},
    };
    for (const Row &r : rows) {
        float keep = *r.member;
        *r.member = r.value;
        capture();
        THERM_indices();
        std::string out = captured();
        *r.member = keep;
        if (r.present) {
            EXPECT_NE(out.find(r.present), std::string::npos) << r.present;
        }
        if (r.absent) {
            EXPECT_EQ(out.find(r.absent), std::string::npos) << r.absent;
        }
        if (r.member == &v->parcel.lfc) {
            EXPECT_EQ(lines_with(out, "Lev Free Conv").size(), 1u);
        }
    }
}

TEST(ThermTables, FreezingCrossingsLowestFirst)
{
    // Surface at -3 C, a warm nose, cold again aloft: three crossings.
    std::vector<UPA_level> s = {
        {1000, 100, -3, -5, M, M}, {950, 500, 1, -1, M, M},  {900, 950, 3, 0, M, M},
        {850, 1400, -1, -3, M, M}, {800, 1900, 2, -4, M, M}, {700, 3000, -8, -12, M, M},
    };
    int n = static_cast<int>(s.size());
    FLAG_set_batch(1);
    MESS_set(0, 0xFFFFF);
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    capture();
    THERM_indices();
    std::vector<std::string> l = lines_with(captured(), "Freezing level:");
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "Freezing level:      Surface below freezing");
    auto line = [](float p, float h) {
        char buf[120];
        snprintf(buf, sizeof buf, "Freezing level:         %7.2f mb = %8.2f m = %8.2f ft", p, h, h * 3.2808f);
        return std::string(buf);
    };
    float p1 = 1000 - 50 * 3.0f / 4, h1 = 100 + 400 * 3.0f / 4;
    EXPECT_EQ(l[1], line(p1, h1));
    float p2 = 900 - 50 * 3.0f / 4, h2 = 950 + 450 * 3.0f / 4;
    EXPECT_EQ(l[2], line(p2, h2));
    EXPECT_EQ(l[3].substr(0, 33), line(850 - 50 / 3.0f, 0).substr(0, 33));
    EXPECT_EQ(l[4].substr(0, 33), line(800 - 100 * 0.2f, 0).substr(0, 33));
}

// The wet-bulb zero prints like the freezing level: a surface wet bulb
// below 0 C, then every crossing aloft, lowest first; a surface above 0 C
// prints its crossings alone.
TEST(ThermTables, WetBulbZeroLikeTheFreezingLevel)
{
    auto wb = [](const UPA_level &l) {
        float k = wet_bulb(static_cast<float>(l.t + 273.15), static_cast<float>(l.td + 273.15), l.p);
        return static_cast<float>(k - 273.15);
    };
    auto crossing = [&](const UPA_level &a, const UPA_level &b) { return linear_interp(0, wb(a), wb(b), a.p, b.p); };
    // Cold surface, a warm nose from 950 to 900 hPa, cold again above.
    std::vector<UPA_level> nose = {
        {1000, 100, -1, -3, M, M}, {950, 500, 4, 2, M, M}, {900, 950, 5, 3, M, M},
        {850, 1400, -2, -4, M, M}, {700, 3000, -8, -12, M, M},
    };
    // Warm surface, one crossing.
    std::vector<UPA_level> warm = {{1000, 100, 6, 4, M, M}, {850, 1400, 1, -1, M, M}, {700, 3000, -8, -12, M, M}};
    ASSERT_LT(wb(nose[0]), 0);
    ASSERT_GT(wb(nose[1]), 0);
    ASSERT_LT(wb(nose[3]), 0);
    struct Case {
        std::vector<UPA_level> *s;
        bool surface;
        std::vector<float> crossings;
    } cases[] = {
        {&nose, true, {crossing(nose[0], nose[1]), crossing(nose[2], nose[3])}},
        {&warm, false, {crossing(warm[1], warm[2])}},
    };
    for (const Case &c : cases) {
        int n = static_cast<int>(c.s->size());
        FLAG_set_batch(1);
        MESS_set(0, 0xFFFFF);
        THERM_set_data(1000, c.s->data(), n, c.s->data(), n);
        THERM_calc();
        capture();
        THERM_indices();
        std::vector<std::string> l = lines_with(captured(), "Wetbulb zero:");
        ASSERT_EQ(l.size(), c.crossings.size() + c.surface);
        size_t k = 0;
        if (c.surface) {
            EXPECT_EQ(l[k++], "Wetbulb zero:        Surface below freezing");
        }
        EXPECT_EQ(THERM_get_values()->wb0, c.surface ? -1 : c.crossings[0]) << "the lowest, as analysed";
        for (float p : c.crossings) {
            ASSERT_EQ(l[k].substr(0, 24), "Wetbulb zero:           ");
            EXPECT_NEAR(std::stof(l[k].substr(24, 7)), p, 0.006) << l[k];
            k++;
        }
    }
}

TEST(ThermTables, StormTableFillersWithoutStormOrWinds)
{
    zemtest::enter_scratch_dir();
    FLAG_set_batch(1);
    MESS_set_str("out3");
    std::vector<UPA_level> s = sample();
    int n = static_cast<int>(s.size());
    THERM_set_data(1000, s.data(), n, s.data(), n);
    WIND none = {M, M};
    THERM_set_storm(&none);
    THERM_calc();
    capture();
    THERM_storm_table();
    std::vector<std::string> rows = lines_with(captured(), "|");
    // Three heading lines with '|', then the nine depths.
    ASSERT_EQ(rows.size(), 3u + 9u);
    for (size_t i = 3; i < rows.size(); i++) {
        // Mean wind present, inflow blank; no helicity without a storm motion.
        EXPECT_EQ(rows[i].substr(14, 9), "       | ") << rows[i];
        EXPECT_EQ(rows[i].substr(rows[i].size() - 31), "                              |") << rows[i];
        EXPECT_EQ(rows[i].find("-9999"), std::string::npos) << rows[i];
    }

    for (UPA_level &l : s) l.dir = l.spd = M;
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    capture();
    THERM_storm_table();
    rows = lines_with(captured(), "|");
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[3], " 500   NO DATA       |               |                              |");
}

TEST(ThermTables, DegenerateSoundingsPrintNoNonNumbers)
{
    zemtest::enter_scratch_dir();
    FLAG_set_batch(1);
    MESS_set_str("out3");
    std::vector<std::vector<UPA_level>> cases = {
        {},
        {{1000, 100, 20, 10, 180, 10}},
        {{1000, 100, 20, M, 180, 10}, {500, 5600, -10, M, 250, 40}},
        {{1000, M, M, M, M, M}, {500, M, M, M, M, M}},
        {{1000, 100, 20, 10, 180, 10}, {1000, 100, 20, 10, 180, 10}},
        {{1000, 100, -40, -45, 0, 0}, {900, 900, -42, -47, 0, 0}, {500, 5000, -60, -65, 0, 0}},
    };
    for (size_t c = 0; c < cases.size(); c++) {
        std::vector<UPA_level> s = cases[c];
        std::string out = program_run(s);
        for (const char *bad : {"nan", "NaN", "inf", "INF"})
            EXPECT_EQ(out.find(bad), std::string::npos) << "case " << c << ": " << out;
    }
}

// Three real model soundings (GFS, 15 Jan 2011): a dry winter plateau, the
// humid Amazon, the northern Australian monsoon.  The values printed when
// this test was written stand in the comments; the ranges say what is
// physically sensible for each.
TEST(ThermTables, RealSoundingsAreSensible)
{
    FLAG_set_batch(1);
    MESS_set_str("out2");
    RES_put("plot_param", "");
    struct Row {
        const char *file;
        float pw_lo, pw_hi;    // precipitable water, inches
        float li_lo, li_hi;    // lifted index, C
        float cape_lo, cape_hi;
        bool lfc;              // a level of free convection exists
    } rows[] = {
        // 0.36 in, LI 12.8, CAPE 67, no LFC, storm 325/19
        {"colorado.snd", 0.2f, 0.6f, 8, 18, 0, 200, false},
        // 2.45 in, LI -0.9, CAPE 153, LFC 808 hPa, storm 123/8
        {"amazon.snd", 2.0f, 2.8f, -3, 1, 50, 600, true},
        // 2.38 in, LI -3.0, CAPE 806, LFC 803 hPa, storm 143/9
        {"north_australia.snd", 2.0f, 2.8f, -5, -1, 400, 1500, true},
    };
    for (const Row &r : rows) {
        std::vector<UPA_level> s = sndfile::read(zemtest::fixture("sounding/" + std::string(r.file)));
        ASSERT_GT(s.size(), 10u) << r.file;
        int n = static_cast<int>(s.size());
        capture();
        THERM_set_data(s[0].p, s.data(), n, s.data(), n);
        THERM_sig_table();
        THERM_calc();
        THERM_indices();
        THERM_wind();
        std::string out = captured();
        const THERM_values *v = THERM_get_values();
        EXPECT_GE(v->precip, r.pw_lo) << r.file;
        EXPECT_LE(v->precip, r.pw_hi) << r.file;
        EXPECT_GE(v->li, r.li_lo) << r.file;
        EXPECT_LE(v->li, r.li_hi) << r.file;
        EXPECT_GE(v->parcel.Bplus, r.cape_lo) << r.file;
        EXPECT_LE(v->parcel.Bplus, r.cape_hi) << r.file;
        EXPECT_EQ(v->parcel.lfc > 0, r.lfc) << r.file;
        // The surface-air condensation level lies above the surface.
        EXPECT_LT(v->plcl, s[0].p) << r.file;
        EXPECT_GT(v->plcl, 500) << r.file;
        EXPECT_NE(THERM_get_storm().dir, M) << r.file;
        EXPECT_EQ(out.rfind("SFC ", 0), std::string::npos) << r.file;  // the header comes first
        EXPECT_NE(out.find("\nSFC "), std::string::npos) << r.file;
        EXPECT_EQ(out.find("nan"), std::string::npos) << r.file;
    }
}
