// Contour settings and levels: the automatic interval, the level range of
// a data range, the band of a value; band colours from lists, level files,
// the colour table and the palette; the contour words of the plot
// parameters and of formats; explicit levels; the two prompts.  Bad input
// gets a message or the stated default.
#include "cont_util.h"
#include "cont_int.h"
#include "graphics/text_damage.h"

#include <cstdio>
#include <string>

using namespace conttest;
using cont::st;

namespace {

// The shipped colour table, the settings reset and the palette chosen.
void fresh(const char *colors = nullptr)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    CONT_init();
    CONT_set_fill_colors(colors, 1);
}

std::string warnings_of(void (*act)())
{
    testing::internal::CaptureStderr();
    act();
    return testing::internal::GetCapturedStderr();
}

int band(float v)
{
    Gattribs a{};
    CONT_get_fill_attrib(v, &a);
    return a.color;
}

std::vector<float> levels()
{
    std::vector<float> v(cont::MAX_LEVELS);
    v.resize(static_cast<size_t>(CONT_get_values(v.data())));
    return v;
}

void answers(const std::string &text)
{
    zemtest::write_file("answers", text);
    ASSERT_NE(freopen("answers", "r", stdin), nullptr);
}

}  // namespace

TEST(ContLevels, AutomaticInterval)
{
    struct Row { float max, min; int num; float interval; };
    const Row rows[] = {
        {100, 0, 14, 8},       // 7.14 up to one digit
        {300, 0, 14, 30},      // 21.4 up to a multiple of 10
        {5000, 0, 3, 2000},
        {1, 0, 30, 0.04f},
        {5, 5, 14, 1},         // no range
        {1, 0, 0, 1},          // no count counts as 1
        {5915, 5017, 14, 70},  // eta's 500 hPa heights and the palette
    };
    for (const Row &r : rows) EXPECT_FLOAT_EQ(CONT_calc_intrvl(r.max, r.min, r.num), r.interval) << r.max;
}

TEST(ContLevels, LevelRanges)
{
    struct Row {
        const char *name;
        float max, min, interval, base;
        float conlo, conhi;
        int num;
    };
    const Row rows[] = {
        {"3.2 to 27.9 by 5", 27.9f, 3.2f, 5, M, 0, 30, 6},
        {"maximum on a level", 30, 0, 5, M, 0, 35, 7},
        {"upside down: not rounded", 10, 20, 5, M, 10, 20, 2},
        {"with a base", 27.9f, 3.2f, 5, 2.5f, 2.5f, 32.5f, 6},
        // a hundredth of the interval, not 0.01, of tolerance: 13, not 23
        {"small field", 0.0127f, 0.0003f, 0.001f, M, 0, 0.013f, 13},
        {"automatic interval from 15 colours", 5915, 5017, 0, M, 4970, 5950, 14},
    };
    for (const Row &r : rows) {
        fresh();
        CONT_set_intrvl(r.interval);
        CONT_set_base(r.base);
        CONT_set_range(r.max, r.min);
        ASSERT_EQ(CONT_set_cont_ext(nullptr), 0) << r.name;
        EXPECT_FLOAT_EQ(st.conlo, r.conlo) << r.name;
        EXPECT_NEAR(st.conhi, r.conhi, 1e-6) << r.name;
        EXPECT_EQ(CONT_get_num_cont(), r.num) << r.name;
    }
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 70);
}

// An interval giving more than 10000 levels takes the automatic one; a
// base the levels cannot be counted from, and no data, give no levels.
TEST(ContLevels, UnusableLevelsAreRefused)
{
    zemtest::enter_scratch_dir();
    fresh();
    CONT_set_intrvl(1e-9f);
    CONT_set_range(5915, 5017);
    std::string err = warnings_of([] { EXPECT_EQ(CONT_set_cont_ext(nullptr), 0); });
    EXPECT_NE(err.find("more than 10000 levels"), std::string::npos) << err;
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 70);
    EXPECT_EQ(CONT_get_num_cont(), 14);

    fresh();
    CONT_set_intrvl(70);
    CONT_set_base(1e20f);
    CONT_set_range(5915, 5017);
    err = warnings_of([] { EXPECT_EQ(CONT_set_cont_ext(nullptr), -1); });
    EXPECT_NE(err.find("No usable levels"), std::string::npos) << err;
    EXPECT_EQ(CONT_get_num_cont(), 0);

    // all missing: the previous plot's levels do not stay
    fresh();
    CONT_set_intrvl(5);
    CONT_set_range(M, M);
    err = warnings_of([] { EXPECT_EQ(CONT_set_cont_ext(nullptr), -1); });
    EXPECT_EQ(err, "CONT_set_cont_ext: No data to contour\n");
    EXPECT_EQ(st.conlo, M);
    EXPECT_EQ(CONT_get_num_cont(), 0);
    EXPECT_EQ(CONT_draw_bar(1, ""), -1);

    // "nan" and "inf" reach no interval
    fresh();
    RES_put("con_interval", "nan");
    CONT_set_range(30, 0);
    err = warnings_of([] { EXPECT_EQ(CONT_set_cont_ext(nullptr), 0); });
    EXPECT_NE(err.find("Invalid con_interval: nan"), std::string::npos) << err;
    EXPECT_TRUE(std::isfinite(CONT_get_intrvl()));
}

TEST(ContLevels, BandOfAValue)
{
    struct Row { const char *name; const char *colors; float base, interval, value; int color; };
    // colours 1-8 are entries 0-7: a colour is its entry plus one
    const Row rows[] = {
        {"on a level: the band above", "1-8", M, 5, 10, 3},
        {"a hundredth below a level", "1-8", M, 5, 9.99f, 3},
        {"further below", "1-8", M, 5, 9.9f, 2},
        {"on the base", "1-8", 2.5f, 5, 2.5f, 1},
        {"just below the base: -1 modulo 8", "1-8", 2.5f, 5, 2.4f, 8},
        {"far above: the cycle goes round", "1-8", M, 5, 1e6f, 1},
        {"a quotient past the int range", "1-8", M, 5, 3e30f, 1},
        {"explicit 0 10 20: inside the first", "0:1,10:2,20:3", M, 0, 5, 1},
        {"explicit: on the second", "0:1,10:2,20:3", M, 0, 10, 2},
        {"explicit: above the last", "0:1,10:2,20:3", M, 0, 25, 3},
        {"explicit: below the first", "0:1,10:2,20:3", M, 0, -1, CLR_none},
        {"missing", "1-8", M, 5, M, CLR_none},
        {"not a number", "1-8", M, 5, NAN, CLR_none},
    };
    for (const Row &r : rows) {
        fresh(r.colors);
        if (r.interval > 0) CONT_set_intrvl(r.interval);
        CONT_set_base(r.base);
        CONT_set_range(30, 0);
        CONT_set_cont_ext(nullptr);
        EXPECT_EQ(band(r.value), r.color) << r.name;
    }
    // no band without a positive interval (con_interval=0 of station plots)
    fresh("1-8");
    CONT_set_intrvl(0);
    st.cbase = 0;
    Gattribs a{};
    CONT_get_fill_attrib(12, &a);
    EXPECT_EQ(a.color, M);
    // cut-offs
    fresh("1-8");
    CONT_set_intrvl(5);
    CONT_set_range(30, 0);
    CONT_set_cont_ext(nullptr);
    CONT_set_cutoff(20, 5);
    EXPECT_EQ(band(4), CLR_none);
    EXPECT_EQ(band(21), CLR_none);
    EXPECT_EQ(band(12), 3);
}

// More bands than colours: 16 bands of 1 from 0 for 8 colours.  Band k
// takes colour k * 8 / 16, so two neighbours share each colour; values
// beyond the plot's bands take the end's colour, not the cycle's.
TEST(ContLevels, BandsSpreadOverTheColours)
{
    struct Row { const char *name; float value; int color; };
    const Row rows[] = {
        {"the lowest band", 0, 1},       {"its neighbour shares it", 1.5f, 1}, {"the third band", 2, 2},
        {"a hundredth below 2", 1.99f, 2}, {"the top band", 15.9f, 8},         {"below the lowest", -3, 1},
        {"far above the top", 1e6f, 8},
    };
    for (float base : {M, 0.5f}) {
        fresh("1-8");
        CONT_set_intrvl(1);
        CONT_set_base(base);
        CONT_set_range(15.5f, base == M ? 0 : 0.5f);
        ASSERT_EQ(CONT_set_cont_ext(nullptr), 0);
        ASSERT_EQ(CONT_get_num_cont(), 16);
        for (const Row &r : rows)
            EXPECT_EQ(band(r.value + (base == M ? 0 : 0.5f)), r.color) << r.name << " base " << base;
    }
    // as many bands as colours: the cycle from the colour base as before
    fresh("1-8");
    CONT_set_intrvl(2);
    CONT_set_range(15.5f, 0);
    ASSERT_EQ(CONT_set_cont_ext(nullptr), 0);
    ASSERT_EQ(CONT_get_num_cont(), 8);
    EXPECT_EQ(band(14), 8);
    EXPECT_EQ(band(16.5f), 1);
}

TEST(ContLevels, ColourLists)
{
    struct Row {
        const char *name, *list;
        std::vector<int> colors;
        std::vector<float> levels;
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        {"levels with colours", "0:blue,10:green,20:red", {4, 3, 2}, {0, 10, 20}, {"0", "10", "20"}},
        {"a level between two", "0:blue,green,20:red", {4, 3, 2}, {0, 10, 20}, {"0", "", "20"}},
        {"after the last valued item the step goes on", "0:blue,10:green,red,white", {4, 3, 2, 1}, {0, 10, 20, 30}, {}},
        {"a colour run up", "1-4", {1, 2, 3, 4}, {}, {}},
        {"a colour run down", "4-1", {4, 3, 2, 1}, {}, {}},
        {"a level with its own text", "5:red:la=five,10:blue", {2, 4}, {5, 10}, {"five", "10"}},
        {"a number is a level and a colour", "5,6,7", {5, 6, 7}, {5, 6, 7}, {}},
        {"a text longer than 9 characters is cut", "1:red:la=abcdefghijkl,2:blue", {2, 4}, {1, 2}, {"abcdefghi", "2"}},
    };
    for (const Row &r : rows) {
        fresh(r.list);
        ASSERT_EQ(st.color_num, static_cast<int>(r.colors.size())) << r.name;
        for (size_t k = 0; k < r.colors.size(); k++) EXPECT_EQ(st.fill_attrib[k].color, r.colors[k]) << r.name;
        EXPECT_EQ(st.fill_attrib[r.colors.size()].color, CLR_end) << r.name;
        EXPECT_EQ(levels(), r.levels) << r.name;
        for (size_t k = 0; k < r.labels.size(); k++) EXPECT_EQ(st.cont_label[k], r.labels[k]) << r.name;
    }
    fresh("0:blue,10:green,20:red");
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 10);
    EXPECT_FLOAT_EQ(st.grid_min, 0);
    EXPECT_FLOAT_EQ(st.grid_max, 20);
    // the choice is made once until CONT_init
    CONT_set_fill_colors("1-2", 1);
    EXPECT_EQ(st.color_num, 3);
    EXPECT_EQ(CONT_set_values(std::vector<float>{1, 2}.data(), 2), -1);
}

// Levels that do not rise, and lists that name no band, fall back on the
// default choice with a message.
TEST(ContLevels, BadColourListsTakeTheDefault)
{
    zemtest::enter_scratch_dir();
    // the first level file of the run cannot be read: the palette
    std::string err = warnings_of([] { fresh("red"); });
    EXPECT_NE(err.find("Unable to read contour level file: " + zemtest::data_path("") + "red"), std::string::npos)
        << err;
    EXPECT_EQ(st.color_num, 15);
    EXPECT_EQ(st.fill_attrib[0].color, CLR_get_ind("Magenta"));

    err = warnings_of([] { fresh("0:red,0:blue,10:green"); });
    EXPECT_NE(err.find("contour levels must rise: 0 after 0"), std::string::npos) << err;
    EXPECT_EQ(st.color_num, 15);
    EXPECT_EQ(levels(), std::vector<float>{});
    // after a choice it stays as it was
    fresh("1-3");
    CONT_init();
    warnings_of([] { CONT_set_fill_colors("blue", 1); });
    EXPECT_EQ(st.color_num, 3);
    EXPECT_EQ(st.fill_attrib[2].color, 3);
}

TEST(ContLevels, ColourSources)
{
    zemtest::enter_scratch_dir();
    // a colour table with END after 12 entries gives 12 bands 0-11
    std::string table;
    for (int k = 0; k < 14; k++) {
        if (k == 12) table += "END\n";
        table += zemtest::cat("c", std::to_string(k), " 0.1 0.2 0.3\n");
    }
    zemtest::write_file("fill.clr", table);
    RES_put("file_path", ".");
    RES_put("color_table", "fill.clr");
    CLR_read_table(nullptr);
    CONT_init();
    CONT_set_fill_colors(nullptr, 0);
    ASSERT_EQ(st.color_num, 12);
    for (int k = 0; k < 12; k++) EXPECT_EQ(st.fill_attrib[k].color, k);

    // color_fill wins over the caller's list with flag 0, but not its
    // "default" or "miss"
    struct Row { const char *resource; int flag, first; };
    const Row rows[] = {{"5-6", 0, 5}, {"5-6", 1, 1}, {"default", 0, 1}, {"MISS", 0, 1}, {"", 0, 1}};
    for (const Row &r : rows) {
        RES_put("color_fill", r.resource);
        CONT_init();
        CONT_set_fill_colors("1-2", r.flag);
        EXPECT_EQ(st.fill_attrib[0].color, r.first) << r.resource << " " << r.flag;
    }
}

TEST(ContLevels, LevelFiles)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    RES_put("file_path", ".");
    std::string many, full;
    for (int k = 0; k < 300; k++) many += std::to_string(k) + ":" + std::to_string(k % 20) + "\n";
    for (int k = 0; k < 256; k++) full += std::to_string(k) + ":" + std::to_string(k % 20) + "\n";
    zemtest::write_file("many.lev", many);
    zemtest::write_file("full.lev", full);
    zemtest::write_file("empty.lev", "");
    zemtest::write_file("commented.lev", "# heights\n@ made by hand\n\n  0:blue  \n5:green:la=mid\n10:red\n");

    CONT_init();
    std::string err = warnings_of([] { CONT_set_fill_colors("many.lev", 1); });
    EXPECT_EQ(err, "CONT_set_fill_colors: more than 256 colours or levels: the rest ignored\n");
    EXPECT_EQ(CONT_get_values(nullptr), 256);
    EXPECT_FLOAT_EQ(st.cont_value[255], 255);
    // 256 levels: the end mark has its own entry
    CONT_init();
    err = warnings_of([] { CONT_set_fill_colors("full.lev", 1); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(CONT_get_values(nullptr), 256);
    EXPECT_EQ(st.cont_value[256], M);
    EXPECT_EQ(st.fill_attrib[256].color, CLR_end);
    // an empty file gives no band: the palette
    CONT_init();
    CONT_set_fill_colors("empty.lev", 1);
    EXPECT_EQ(st.color_num, 15);
    CONT_init();
    CONT_set_fill_colors("commented.lev", 1);
    EXPECT_EQ(levels(), (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(std::string(st.cont_label[1]), "mid");
    EXPECT_EQ(st.fill_attrib[0].color, CLR_get_ind("blue"));
}

// Each kind of damage in a level file's second line: the line is named
// with the file and its number, left out, and the run ends 13.  The
// number that begins an item is its whole first field ("1O:2" once was
// level 1 in colour 1).  The forms the format allows read clean, among
// them what the format cannot tell from damage: an empty attribute item
// ("10::2" is level 10 whose colour is not set) and a level with no
// attributes ("10:").
TEST(ContLevels, DamagedLevelFileLinesAreNamed)
{
    using damagetest::Case;
    using damagetest::nul;
    auto file = [](const std::string &second) { return "0:1\n" + second + "\n20:3\n"; };
    const std::vector<Case> cases = {
        {"whole", file("10:2"), nullptr},
        {"a level with its text", file("10:2:la=ten"), nullptr},
        {"a number alone", file("10"), nullptr},
        {"a colour word", file("green"), nullptr},
        {"a negative level", "-10:1\n" + file("10:2"), nullptr},
        {"an exponent", file("1e1:2"), nullptr},
        {"comments and a blank line", "# levels\n@ by hand\n\n" + file("10:2"), nullptr},
        {"CR LF line ends", damagetest::crlf(file("10:2")), nullptr},
        {"empty attribute item", file("10::2"), nullptr},
        {"no attributes", file("10:"), nullptr},
        {"NUL byte", file("1" + nul + "0:2"), "line 2: NUL byte in the line"},
        {"blank in a number", file("1 0:2"), "line 2: Not a number: \"1 0\""},
        {"decimal comma", file("10,5:2"), "line 2: Not a number: \"10,5\""},
        {"letter", file("1O:2"), "line 2: Not a number: \"1O\""},
        {"letter after the digits", file("5red"), "line 2: Not a number: \"5red\""},
        {"two points", file("1..0:2"), "line 2: Not a number: \"1..0\""},
        {"trailing letter", file("10x:2"), "line 2: Not a number: \"10x\""},
        {"not finite", file("nan:2"), "line 2: Not a number: \"nan\""},
        {"too large", file("1e999:2"), "line 2: Not a number: \"1e999\""},
        {"letter in a colour run", file("1O-4"), "line 2: Not a whole number: \"1O\""},
        {"field too many", file("10:2 15:3"), "line 2: Not one item: \"10:2 15:3\""},
        {"long", file("10:2" + std::string(80, ' ')), "line 2: Line longer than 80 characters"},
        {"last line without its newline", "0:1\n10:2\n20:3", "line 3: Last line without its newline"},
    };
    damagetest::check_cases("lev.lev", "CONT_set_fill_colors", cases,
                            [](const std::string &) { damagetest::read_fill_levels("lev.lev"); });
}

// A damaged line is left out and the lines around it stay: three levels
// of four, and the colour list names its refused item with where the
// list came from.
TEST(ContLevels, DamagedItemsAreLeftOut)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ".");
    zemtest::write_file("lev.lev", "0:1\n1O:2\n20:3\n30:4\n");
    CONT_init();
    std::string err = warnings_of([] { CONT_set_fill_colors("lev.lev", 1); });
    EXPECT_EQ(err, "CONT_set_fill_colors: ./lev.lev: line 2: Not a number: \"1O\"\n");
    EXPECT_EQ(levels(), (std::vector<float>{0, 20, 30}));
    EXPECT_EQ(st.fill_attrib[1].color, 3);

    RES_put("color_fill", "0:1,1O:2,20:3");
    CONT_init();
    err = warnings_of([] { CONT_set_fill_colors(nullptr, 0); });
    EXPECT_EQ(err, "CONT_set_fill_colors: Not a number: \"1O\" in colour list 0:1,1O:2,20:3\n");
    EXPECT_EQ(levels(), (std::vector<float>{0, 20}));
    RES_put("color_fill", "");
}

TEST(ContLevels, ExplicitLevels)
{
    fresh();
    const float none[1] = {M};
    EXPECT_EQ(CONT_set_values(none, 0), -1);
    EXPECT_EQ(CONT_set_values(none, 1), -1);
    EXPECT_EQ(CONT_get_values(nullptr), 0);

    const float one[1] = {5};
    CONT_init();
    ASSERT_EQ(CONT_set_values(one, 1), 0);
    EXPECT_EQ(CONT_get_intrvl(), M);
    EXPECT_FLOAT_EQ(st.grid_max, 5);

    // a list cut at a missing value ends there, its maximum too
    const float cut[4] = {0, 10, M, 30};
    CONT_init();
    ASSERT_EQ(CONT_set_values(cut, 4), 0);
    EXPECT_EQ(levels(), (std::vector<float>{0, 10}));
    EXPECT_FLOAT_EQ(st.grid_max, 10);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 10);

    std::vector<float> lots(300);
    for (int k = 0; k < 300; k++) lots[static_cast<size_t>(k)] = static_cast<float>(k);
    CONT_init();
    std::string err;
    testing::internal::CaptureStderr();
    CONT_set_values(lots.data(), 300);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("more than 256 levels"), std::string::npos);
    EXPECT_EQ(CONT_get_values(nullptr), 256);
    EXPECT_EQ(st.cont_value[256], M);

    CONT_reset_values();
    EXPECT_EQ(CONT_get_values(nullptr), 0);
    EXPECT_EQ(CONT_get_intrvl(), M);
}

TEST(ContLevels, PlotParameterWords)
{
    constexpr int N = MISSING;
    struct Row {
        const char *words;
        int skip, radius, xspace, yspace, fill_pat, max_line;
        float min_cut, max_cut;
    };
    const Row rows[] = {
        {"lab=23", 2, 3, N, N, N, -2, M, M},
        {"lab=2:3:4", 2, 3, 4, 4, N, -2, M, M},
        {"lab=2.3.4.5", 2, 3, 4, 5, N, -2, M, M},
        {"lab=-25", 0, 0, N, N, N, -2, M, M},           // no endless label loop, no H everywhere
        {"fill=hat,maxl=5,conmin=1.5,conmax=9", 2, 2, N, N, 9, 5, 1.5f, 9},
        // bare words take nothing from past their end
        {"fill,lab,maxl,conmin,conmax", 2, 2, N, N, N, -2, M, M},
        {"conmin=nan,labsimp", 2, 2, N, N, N, -2, M, M},
    };
    for (const Row &r : rows) {
        CONT_init();
        st.max_line_fact = -2;
        RES_put("plot_param", r.words);
        testing::internal::CaptureStderr();
        CONT_param_decode();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(st.label_skip, r.skip) << r.words;
        EXPECT_EQ(st.ext_radius, r.radius) << r.words;
        EXPECT_EQ(st.x_label_space, r.xspace) << r.words;
        EXPECT_EQ(st.y_label_space, r.yspace) << r.words;
        EXPECT_EQ(st.fill_pat, r.fill_pat) << r.words;
        EXPECT_EQ(st.max_line_fact, r.max_line) << r.words;
        EXPECT_EQ(st.min_cut, r.min_cut) << r.words;
        EXPECT_EQ(st.max_cut, r.max_cut) << r.words;
    }
    RES_put("plot_param", "rlab,mapcon,grid");
    CONT_param_decode();
    EXPECT_EQ(st.rot_label, 1);
    EXPECT_EQ(st.mapcon, 1);
    EXPECT_EQ(st.draw_grid, 1);
}

TEST(ContLevels, FormatItems)
{
    struct Row {
        const char *format;
        int type, dash;
        float interval, base, min_cut;
        const char *num_form;
        int skip;
    };
    const Row rows[] = {
        {"temp:cf:in=2:mn=0", PLOT_fcont, 0, 2, M, 0, "", 1},
        {"ln:dln:cb=5", PLOT_lcont, 1, M, 5, M, "", 1},
        {"ndln:value", PLOT_gvalue, -1, M, M, M, "", 1},
        {"%6.1f:sk=3", MISSING, 0, M, M, M, "%6.1f", 3},
        {"x%.2e K", MISSING, 0, M, M, M, "", 1},        // not an item beginning '%'
        {"%500f", MISSING, 0, M, M, M, "%500f", 1},     // printed into a bounded buffer
        // refused, each with a message
        {"in=nan:cb=inf", MISSING, 0, M, M, M, "", 1},
        {"%s", MISSING, 0, M, M, M, "", 1},
        {"%n", MISSING, 0, M, M, M, "", 1},
        {"%f%f", MISSING, 0, M, M, M, "", 1},
        {"%d", MISSING, 0, M, M, M, "", 1},
        {"%123456789f", MISSING, 0, M, M, M, "", 1},     // longer than the 9 characters held
        {"sk=0", MISSING, 0, M, M, M, "", 1},           // a skip is a divisor
        {"sk=-3", MISSING, 0, M, M, M, "", 1},
    };
    for (const Row &r : rows) {
        CONT_init();
        testing::internal::CaptureStderr();
        CONT_format_decode_type(r.format);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CONT_get_type(), r.type) << r.format;
        EXPECT_EQ(st.dash, r.dash) << r.format;
        EXPECT_EQ(CONT_get_intrvl(), r.interval) << r.format;
        EXPECT_EQ(CONT_get_base(), r.base) << r.format;
        EXPECT_EQ(st.min_cut, r.min_cut) << r.format;
        EXPECT_STREQ(st.num_form, r.num_form) << r.format;
        int sx = 0, sy = 0;
        CONT_get_skip(&sx, &sy);
        EXPECT_EQ(sx, r.skip) << r.format;
        bool refused = r.format[0] == '%' ? r.num_form[0] == '\0' : std::string(r.format).find("nan") != std::string::npos;
        EXPECT_EQ(!err.empty(), refused) << r.format << ": " << err;
    }
    CONT_init();
    CONT_format_decode_type("bar:xy=1 -2:labs");
    EXPECT_EQ(CONT_get_bar(), 3);
    EXPECT_FLOAT_EQ(st.x_off, 0.012f);
    EXPECT_FLOAT_EQ(st.y_off, -0.04f);
    EXPECT_EQ(PLT_get_label_type(), LAB_simp);
    CONT_format_decode_type("nobar:nolr");
    EXPECT_EQ(CONT_get_bar(), -2);
    EXPECT_EQ(FLAG_getplot(DRAW_text_lr), 0);

    // the variable's format is cut to what the settings hold
    std::string longer(100, 'x');
    testing::internal::CaptureStderr();
    CONT_set_format(PLOT_dln, longer.c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut to 99"), std::string::npos);
    EXPECT_EQ(std::string(st.format), std::string(99, 'x'));
    EXPECT_EQ(CONT_get_type(), PLOT_lcont);
    EXPECT_EQ(st.dash, 1);
}

// The numbers of format items are whole numbers: an item whose number is
// garbled, cut or split is refused with its text and changes nothing.
TEST(ContLevels, FormatNumbersAreWhole)
{
    const char *items[] = {"in=2x", "cb=1O", "mn=0,5", "mx=1e999", "sc=1..5", "sk=3x",
                           "fi=9x", "xy=1 2 3", "xy=1x", "xy=", "lab=2x", "lab=1.2.3.4.5"};
    for (const char *item : items) {
        CONT_init();
        std::string format = zemtest::cat("cf:", item);
        testing::internal::CaptureStderr();
        CONT_format_decode_type(format.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  zemtest::cat("CONT_format_decode_type: Invalid format item: ", item, "\n"));
        EXPECT_EQ(CONT_get_type(), PLOT_fcont) << item;
        EXPECT_EQ(CONT_get_intrvl(), M) << item;
        EXPECT_EQ(CONT_get_base(), M) << item;
        EXPECT_EQ(st.min_cut, M) << item;
        EXPECT_EQ(st.max_cut, M) << item;
        EXPECT_EQ(st.scale, 1) << item;
        EXPECT_EQ(st.fill_pat, MISSING) << item;
        EXPECT_EQ(st.label_skip, 2) << item;
        int sx = 0, sy = 0;
        CONT_get_skip(&sx, &sy);
        EXPECT_EQ(sx, 1) << item;
    }
    CONT_init();
    testing::internal::CaptureStderr();
    CONT_format_decode_type("in=-2.5e-1:cb=+5:fi=9:xy=-1:sk=3:lab=23");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), -0.25f);
    EXPECT_FLOAT_EQ(CONT_get_base(), 5);
    EXPECT_EQ(st.fill_pat, 9);
    EXPECT_FLOAT_EQ(st.x_off, -0.012f);
    EXPECT_EQ(st.label_skip, 2);
    EXPECT_EQ(st.ext_radius, 3);
}

TEST(ContLevels, IntervalAndTypePrompts)
{
    zemtest::enter_scratch_dir();
    answers("-5\nY\nx\ndln\nlcf\nnone\n");
    testing::internal::CaptureStdout();
    CONT_init();
    EXPECT_EQ(CONT_prompt_intrvl(), 0);          // negative: automatic
    struct Step { int type, dash; } steps[] = {{15, 0}, {12, 0}, {12, 1}, {16, 0}, {99, 0}};
    for (const Step &s : steps) {
        CONT_init();
        EXPECT_EQ(CONT_prompt_type(), s.type);
        EXPECT_EQ(st.dash, s.dash);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Enter the contour interval: "), std::string::npos);
    EXPECT_NE(out.find("Color fill (C) or Line (L) contours: "), std::string::npos);

    // configured: no question
    RES_put("con_interval", "2.5");
    EXPECT_FLOAT_EQ(CONT_prompt_intrvl(), 2.5f);
    CONT_init();
    FLAG_set(FL_plot_type, PLOT_ndln);
    EXPECT_EQ(CONT_prompt_type(), PLOT_lcont);
    EXPECT_EQ(st.dash, -1);
    CONT_init();
    FLAG_set(FL_plot_type, MISSING);
    FLAG_set_batch(1);
    EXPECT_EQ(CONT_prompt_type(), PLOT_fcont);
}
