// Time, level and variable codes: the time and level decoders with their
// defaults, layer packing, variable words with ensemble and probability
// forms, the lookup tables, plot-type words, and the grid-math vocabulary.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "testutil.h"
#include "zem.h"
#include "zemgrd.h"
#include "var_codes.h"
#include "../core/child_run.h"

namespace {

// The flags as the configuration reader leaves them: every slot unset.
void reset_flags() { FLAG_reset(MISSING); }

// Points file_path at a fresh scratch directory and writes the given
// tables into it (a null text writes no file).
std::string tables_in_scratch(const char *variable, const char *source = nullptr,
                              const char *models = nullptr)
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    if (variable) zemtest::write_file(dir + "/variable.lup", variable);
    if (source) zemtest::write_file(dir + "/source.lup", source);
    if (models) zemtest::write_file(dir + "/mod_name.lup", models);
    return dir;
}

const char *const small_table = "11 t Temperature\n33,34 wind Wind\n7 z Geopotential height\n";

int range(int kind, int p1, int p2) { return kind * 1000000 + p1 * 1000 + p2; }

// ---- Time words ----

struct TimeCase {
    const char *word;
    int fl_time;    // FL_time before the call
    int expected;   // time code (unchanged marker 4242 when status 0)
    int status;
};

TEST(VarTime, WordsDecodeToCodesAndStatuses)
{
    const TimeCase cases[] = {
        {"", MISSING, 0, 2},
        {"", 24, 24, 1},
        {"12", MISSING, 12, 2},
        {"h12", MISSING, 12, 2},
        {"12h", MISSING, 12, 2},
        {"12-6", MISSING, 12, 2},
        {"12-6avg", MISSING, range(3, 6, 12), 2},
        {"h12-6acc", MISSING, range(4, 6, 12), 2},
        {"12-6foo", MISSING, range(2, 6, 12), 2},
        {"12-6IAVG", MISSING, range(13, 6, 12), 2},
        {"12hr-6avg ", MISSING, range(3, 6, 12), 2},
        {"2day", MISSING, 48, 2},
        {"2d", MISSING, 48, 2},
        {"d2", MISSING, 48, 2},
        {"2.5day", MISSING, 60, 2},
        {"2e", MISSING, 60, 2},
        {"e2", MISSING, 60, 2},
        {"d2-6avg", MISSING, 48, 2},
        {"time", 24, 24, 1},
        {"TIME-6", 24, 18, 1},
        {"time-12acc", 24, range(4, 12, 24), 1},
        {"time", MISSING, 0, 1},
        {"anal-6acc", MISSING, range(4, 6, 0), 2},
        {"init", MISSING, 0, 2},
        {"in", MISSING, 0, 2},
        {"anal", MISSING, 0, 2},
        {"miss", MISSING, MISSING, 2},
        {"abc", MISSING, 4242, 0},
        {"-6", MISSING, 4242, 0},
        // a range whose times leave their three digits cannot be packed:
        // no time, rather than a code that reads back as another range
        {"6-12avg", MISSING, 4242, 0},
        {"1200-6avg", MISSING, 4242, 0},
        {"time-30acc", 24, 4242, 0},
        // parts longer than nine characters and absurd numbers are no time
        {"1234567890h", MISSING, 4242, 0},
        {"12-6averagetime", MISSING, 4242, 0},
        {"d99999999999", MISSING, 4242, 0},
        // a unit the time code knows is converted exactly: minutes and
        // seconds of whole hours, the length words of the GRIB labels
        {"120min", MISSING, 2, 2},
        {"7200s", MISSING, 2, 2},
        {"12hr", MISSING, 12, 2},
        {"12HOURS", MISSING, 12, 2},
        // hour and day words as the format reads them ("%d%s"): with or
        // without a blank, in any case, with blanks around the word
        {"120 hour", MISSING, 120, 2},
        {"120 h", MISSING, 120, 2},
        {"120hrs", MISSING, 120, 2},
        {"h120 ", MISSING, 120, 2},
        {" 120 HOURS ", MISSING, 120, 2},
        {"5 days", MISSING, 120, 2},
        {"5 D", MISSING, 120, 2},
        {"12 hr-6 avg", MISSING, range(3, 6, 12), 2},
        {"120 hour x", MISSING, 4242, 0},
        {"h 120", MISSING, 4242, 0},
        {"   ", MISSING, 4242, 0},
        {"12-6 avg x", MISSING, 4242, 0},
        {"180min-1avg", MISSING, range(3, 2, 3), 2},
        // any other unit, or a time no code holds, is no time: it was
        // read as hours and selected the field of that hour
        {"24min", MISSING, 4242, 0},
        {"24s", MISSING, 4242, 0},
        {"24m", MISSING, 4242, 0},
        {"24w", MISSING, 4242, 0},
        {"24y", MISSING, 4242, 0},
        {"24mo", MISSING, 4242, 0},
        {"12.5", MISSING, 4242, 0},
        {"h24x", MISSING, 4242, 0},
        {"h12min", MISSING, 4242, 0},
        {"d2x", MISSING, 4242, 0},
        // past 799 hours the code counts days (800 + n), as the GRIB
        // decoders code such a product; hours that are no whole day there
        // are no time rather than a code read as days or months
        {"799", MISSING, 799, 2},
        {"816", MISSING, 834, 2},
        {"34d", MISSING, 834, 2},
        {"d99", MISSING, 899, 2},
        {"840-24acc", MISSING, range(4, 834, 835), 2},
        {"800", MISSING, 4242, 0},
        {"40day", MISSING, 840, 2},
        {"100d", MISSING, 4242, 0},
        {"820-24acc", MISSING, 4242, 0},
    };
    for (const TimeCase &c : cases) {
        reset_flags();
        FLAG_set(FL_time, c.fl_time);
        int time = 4242;
        EXPECT_EQ(VAR_dec_time(c.word, &time), c.status) << "'" << c.word << "'";
        EXPECT_EQ(time, c.expected) << "'" << c.word << "'";
    }
}

// A default entry of the request parser, handed over through the hook.
VAR_default test_default;
const VAR_default *give_default() { return &test_default; }

TEST(VarTime, EmptyAndTimeWordsFollowTheActiveDefaultEntry)
{
    reset_flags();
    FLAG_set(FL_time, 24);
    test_default = {PLOT_cont, 36, 2, 100, 500, 2};
    VAR_set_default_func(give_default);
    int time = 0;
    EXPECT_EQ(VAR_dec_time("", &time), 2);   // the entry's status
    EXPECT_EQ(time, 36);
    EXPECT_EQ(VAR_dec_time("time-6", &time), 1);
    EXPECT_EQ(time, 30);
    int ltype = 0, level = 0;
    EXPECT_EQ(VAR_dec_level("", &ltype, &level), 2);
    EXPECT_EQ(ltype, 100);
    EXPECT_EQ(level, 500);
    VAR_set_default_func(nullptr);
    EXPECT_EQ(VAR_dec_time("", &time), 1);   // back to the flag
    EXPECT_EQ(time, 24);
}

// ---- Level words ----

struct LevelCase {
    const char *word;
    int ltype;
    int level;
};

TEST(VarLevel, WordsDecodeToTypesAndCodes)
{
    const LevelCase cases[] = {
        {"p500", 100, 500},          {"500", 100, 500},           {"500mb", 100, 500},
        {"500MB", 100, 500},         {"850-700", 101, 70085},     {"700-850mb", 101, 70085},
        {"p850-700", 101, 70085},    {"p700-850", 101, 70085},    {"850mb-700mb", 101, 70085},
        {"sfc", 1, 0},               {"sf", 1, 0},                {"sea", 1, 0},
        {"se", 1, 0},                {"sfcx", 1, 0},              {"SFC", 1, 0},
        {"sfc[2]", 1, 2},            {"sl", 102, 0},              {"-", 9, 0},
        {"none", 0, 0},              {"trop", 7, 0},              {"sclw_top", 254, 0},
        {"miss", MISSING, MISSING},  {"h1000-3000", 104, 30010},  {"h1500", 103, 1500},
        {"a10", 105, 10},            {"10m_ag", 105, 10},         {"30ft_ag", 105, 9},
        {"100ft", 103, 30},          {"1000ft-3000ft", 104, 9003}, {"a100-300", 106, 3001},
        {"k300", 113, 300},          {"k300-330", 114, 330300},   {"300k", 113, 300},
        {"0.995sig", 107, 9950},     {"s0.995", 107, 9950},       {"0.5sig-0.8sig", 108, 80050},
        {"s0.5-0.8", 108, 80050},    {"0.5eta-0.8eta", 120, 80050}, {"0.9eta", 119, 9000},
        {"sfc-500mb", 101, 50190},   {"sfc[30]-500mb", 101, 50203}, {"maxt-500mb", 101, 50191},
        {"trop-300mb", 101, 30195},  {"trop+1000m", 104, 10995},  {"trop-1000m", 104, 10996},
        {"3lev", 109, 3},            {"2pv", 117, 2},             {"10mb_ag", 115, 10},
        {"30mb_ag-0mb_ag", 116, 30}, {"1000m-3000m", 104, 30010},
        // today's spellings of the pressure units
        {"500hPa", 100, 500},        {"500HPA", 100, 500},        {"50000Pa", 100, 500},
        {"85000pa", 100, 850},       {"850hPa-700hPa", 101, 70085}, {"70000Pa-85000Pa", 101, 70085},
        {"sfc-500hPa", 101, 50190},  {"msl", 102, 0},            {"MSL", 102, 0},
        // a blank between a number and its unit word, and around the word
        // or its bounds, is read as "%f%s" reads it: never the number alone
        {"10 m_ag", 105, 10},        {"10 m", 103, 10},           {"850 mb", 100, 850},
        {"2 m_ag", 105, 2},          {"10\tm_ag", 105, 10},       {" 850 mb ", 100, 850},
        {" sfc ", 1, 0},             {"850 mb-700 mb", 101, 70085}, {"850 - 700", 101, 70085},
        {"0.5 sig - 0.8 sig", 108, 80050}, {"500 hPa", 100, 500}, {"30 ft_ag", 105, 9},
        // blanks around a keyword or a prefix form ("12: p500 :t")
        {" p500 ", 100, 500},        {" trop ", 7, 0},           {"\tmsl ", 102, 0},
        {" - ", 9, 0},               {" h1000-3000 ", 104, 30010}, {" s0.995", 107, 9950},
    };
    for (const LevelCase &c : cases) {
        reset_flags();
        int ltype = 4242, level = 4242;
        EXPECT_EQ(VAR_dec_level(c.word, &ltype, &level), 2) << c.word;
        EXPECT_EQ(ltype, c.ltype) << c.word;
        EXPECT_EQ(level, c.level) << c.word;
    }
}

TEST(VarLevel, DefaultsFromTheFlags)
{
    reset_flags();
    int ltype = 4242, level = 4242;
    EXPECT_EQ(VAR_dec_level("", &ltype, &level), 2);   // nothing set: nothing stored
    EXPECT_EQ(ltype, 4242);
    EXPECT_EQ(level, 4242);
    FLAG_set(FL_ltype, 100);
    FLAG_set(FL_level, 850);
    EXPECT_EQ(VAR_dec_level("level", &ltype, &level), 1);
    EXPECT_EQ(ltype, 100);
    EXPECT_EQ(level, 850);
    ltype = level = 0;
    EXPECT_EQ(VAR_dec_level("", &ltype, &level), 1);
    EXPECT_EQ(ltype, 100);
    EXPECT_EQ(level, 850);
}

// Words none of whose forms applies are no level (status 0) and leave the
// caller's variables as they were, also when a bound is not a value or is
// far too long: a caller's "any level" must not stand for them.
TEST(VarLevel, UnreadableWordsAreNoLevel)
{
    reset_flags();
    const char *words[] = {"pv", "foo", "500xyz", "foo-bar", "500mb-foo", "sfc-foo",
                           "a", "99999999999mb-1mb", "123456789012345678901234567890mb",
                           "500mb-700verylongunit", "hPa", "500kPa", "p500x",
                           "h1000-3000ft", "k300-", "s0.5x", "p", "500Pa-foo",
                           // a blank anywhere but before a unit word: the first word alone
                           // would be another level (10 mb, the surface, 850 mb)
                           "10 m ag", "10 m_ag x", "10 mb 10", "sfc [2]", "850 mb-700 mb x", "p 500",
                           "  ", "850-", "850 -"};
    for (const char *w : words) {
        int ltype = 4242, level = 4343;
        EXPECT_EQ(VAR_dec_level(w, &ltype, &level), 0) << w;
        EXPECT_EQ(ltype, 4242) << w;
        EXPECT_EQ(level, 4343) << w;
    }
}

TEST(VarLevel, LayersUnpackAndPack)
{
    struct Unpack {
        int ltype, level;
        float l1, l2;
    } unpacks[] = {
        {101, 70085, 850, 700}, {100, 500, 500, MISSING}, {104, 30010, 3000, 1000},
        {106, 3001, 300, 100},  {114, 330300, 330, 300},  {116, 30, 30, 0},
        {101, MISSING, MISSING, MISSING},
    };
    for (const Unpack &u : unpacks) {
        float l1 = 0, l2 = 0;
        EXPECT_EQ(VAR_get_level(u.ltype, u.level, &l1, &l2), 0);
        EXPECT_EQ(l1, u.l1) << u.ltype << " " << u.level;
        EXPECT_EQ(l2, u.l2) << u.ltype << " " << u.level;
    }

    struct Pack {
        int coord;
        float l1, l2;
        int ltype, level;
    } packs[] = {
        {100, 850, 700, 101, 70085}, {100, 500, MISSING, 100, 500}, {103, 1000, 3000, 104, 30010},
        {105, 10, MISSING, 105, 10}, {105, 100, 300, 106, 3001},    {113, 300, 330, 114, 330300},
        {107, 50, 80, 108, 80050},   {1, 0, MISSING, 1, 0},
    };
    for (const Pack &p : packs) {
        int ltype = 0, level = 0;
        EXPECT_EQ(VAR_enc_level(p.coord, p.l1, p.l2, &ltype, &level), 0);
        EXPECT_EQ(ltype, p.ltype) << p.coord;
        EXPECT_EQ(level, p.level) << p.coord;
    }
}

// ---- Variable words ----

VAR_data fresh_entry(int flag = 0)
{
    VAR_data d{};
    d.type = MISSING;
    for (int &v : d.var) v = MISSING;
    d.tstat = d.lstat = 0;
    d.time = d.ltype = d.level = MISSING;
    d.flag = flag;
    return d;
}

TEST(VarDecVar, WordsGiveCodesAndNames)
{
    reset_flags();
    tables_in_scratch(small_table);
    struct Case {
        const char *word;
        int var0, var1;
        const char *name;
    } cases[] = {
        {"t", 11, MISSING, "t"},
        {"T", 11, MISSING, "T"},
        {"+t", 11, MISSING, "+t"},
        {"wind", 33, 34, "wind"},
        {"11", 11, MISSING, "Temperature"},
        {"999", 999, MISSING, "999"},
        {"xyz", 0, MISSING, "xyz"},
        {"ensmean[]t", 19000011, MISSING, "ensmean[]t"},
        {"ensdev[]t", 19001011, MISSING, "ensdev[]t"},
        {"ens[-3]t", 19323011, MISSING, "ens[-3]t"},
        {"ens[+2]t", 19342011, MISSING, "ens[+2]t"},
        {"ens[c1]t", 19300011, MISSING, "ens[c1]t"},
        {"ens[1]t", 19300011, MISSING, "ens[1]t"},
        {"ens[x1]t", 0, MISSING, "ens[x1]t"},
        // the second code: the plain probability ("Prob (%)") of that title
        {"ensprob[>273]t", 11 * 10000 + 1910000000 + 2000 + float2int(273),
         11 * 10000 + 1910000000 + 5000 + float2int(273), "ensprob[>273]t"},
        {"ensprob[<-5]t", 11 * 10000 + 1910000000 + 6000 - float2int(-5),
         11 * 10000 + 1910000000 + 9000 - float2int(-5), "ensprob[<-5]t"},
        {"ensprob[=5]t", 0, MISSING, "ensprob[=5]t"},
        // a word that names no parameter selects nothing, in an ensemble too
        {"ensmean[]xyz", 0, MISSING, "ensmean[]xyz"},
        {"max-t", 11, MISSING, "max-t"},
        // a name longer than an abbreviation matches nothing
        {"temperatur", 0, MISSING, "temperatur"},
    };
    for (const Case &c : cases) {
        VAR_data d = fresh_entry();
        EXPECT_EQ(VAR_dec_var(c.word, &d), c.var0) << c.word;
        EXPECT_EQ(d.var[0], c.var0) << c.word;
        EXPECT_EQ(d.var[1], c.var1) << c.word;
        EXPECT_STREQ(d.name, c.name) << c.word;
        EXPECT_EQ(d.type, PLOT_value) << c.word;   // def_type with no plot flag
    }

    VAR_data d = fresh_entry();
    EXPECT_EQ(VAR_dec_var("#5", &d), 1);
    EXPECT_EQ(d.type, PLOT_const);
    EXPECT_EQ(VAR_dec_var("a_long_entry_word_cut_here", &d), 0);
    EXPECT_STREQ(d.name, "a_long_entry_word_c");
    d.var[0] = 11;   // an empty word keeps the codes
    EXPECT_EQ(VAR_dec_var("", &d), 0);
    EXPECT_EQ(d.var[0], 11);
}

TEST(VarDecVar, AWordIsACodeOnlyWhenWhollyANumber)
{
    // the shipped table: the names users type for the fields of GRIB files
    reset_flags();
    RES_put("file_path", zemtest::data_path("").c_str());
    constexpr int AGL = 105;   // height above ground, m
    struct Case {
        const char *word;
        int var0, ltype, level;
    } cases[] = {
        // parameters at a height name their level too
        {"2t", 11, AGL, 2},
        {"2T", 11, AGL, 2},
        {"+2t", 11, AGL, 2},
        {"2r", 52, AGL, 2},
        {"2sh", 51, AGL, 2},
        {"10u", 33, AGL, 10},
        {"10v", 34, AGL, 10},
        {"ens[+3]2t", 19343011, AGL, 2},
        // abbreviations that begin with a digit
        {"4lftx", 630, MISSING, MISSING},
        {"5wavh", 615, MISSING, MISSING},
        // whole numbers are codes
        {"2", 2, MISSING, MISSING},
        {"10", 10, MISSING, MISSING},
        {"+11", 11, MISSING, MISSING},
        {"max-t", 11, MISSING, MISSING},
        // anything else names nothing
        {"12abc", 0, MISSING, MISSING},
        {"1e1", 0, MISSING, MISSING},
        {"5wav", 0, MISSING, MISSING},
        {"t-2m", 0, MISSING, MISSING},
        {"2t2", 0, MISSING, MISSING},
        {"-5", 0, MISSING, MISSING},
        {"99999999999", 0, MISSING, MISSING},
        // member numbers with or without a sign
        {"ens[12]t", 19300011, MISSING, MISSING},
        {"ens[c12]t", 19300011, MISSING, MISSING},
        {"ens[-12]t", 19332011, MISSING, MISSING},
        {"ens[+19]t", 19359011, MISSING, MISSING},
        {"ens[007]t", 19300011, MISSING, MISSING},
        // past 19 the code would be another member's (+20 is member 0 of
        // the next kind), or no number: no member
        {"ens[+20]t", 0, MISSING, MISSING},
        {"ens[-32]t", 0, MISSING, MISSING},
        {"ens[c20]t", 0, MISSING, MISSING},
        {"ens[+255]t", 0, MISSING, MISSING},
        {"ens[256]t", 0, MISSING, MISSING},
        {"ens[-2200000]t", 0, MISSING, MISSING},
        {"ens[-2147483648]t", 0, MISSING, MISSING},
        {"ens[+99999999999999999999]t", 0, MISSING, MISSING},
        {"ens[]t", 0, MISSING, MISSING},
        {"ens[-]t", 0, MISSING, MISSING},
        {"ens[--3]t", 0, MISSING, MISSING},
        {"ens[3t", 0, MISSING, MISSING},
        {"ens[3]", 0, MISSING, MISSING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        VAR_data d = fresh_entry();
        EXPECT_EQ(VAR_dec_var(c.word, &d), c.var0);
        EXPECT_EQ(d.var[0], c.var0);
        EXPECT_EQ(d.ltype, c.ltype);
        EXPECT_EQ(d.level, c.level);
    }
}

// A probability word answers every probability whose title reads it: the
// ensemble one ("Ens prob (%)") of parameter 191, and the plain ones
// ("Prob (%)") of 191 and of edition 1's 192; each code once, the kind
// digits 1-3 and 6-8 those the words always had.  No digit is left for a
// plain probability between two limits.
TEST(VarDecVar, ProbabilityWordsAnswerEveryProbabilityTheirTitleReads)
{
    reset_flags();
    tables_in_scratch(small_table);
    const int t = 11 * 10000;
    const int q5 = float2int(5);
    constexpr int P = 1910000000, N = 1920000000;   // parameters 191 and 192
    const struct {
        const char *word;
        int var[5];
    } cases[] = {
        {"ensprob[<5]t",  {P + t + 1000 + q5, P + t + 4000 + q5, N + t + 4000 + q5, MISSING, MISSING}},
        {"ensprob[>5]t",  {P + t + 2000 + q5, P + t + 5000 + q5, N + t + 5000 + q5, MISSING, MISSING}},
        {"ensprob[^5]t",  {P + t + 3000 + q5, MISSING, MISSING, MISSING, MISSING}},
        {"ensprob[<-5]t", {P + t + 6000 + q5, P + t + 9000 + q5, N + t + 9000 + q5, MISSING, MISSING}},
        {"ensprob[>-5]t", {P + t + 7000 + q5, P + t + q5, N + t + q5, MISSING, MISSING}},
        {"ensprob[^-5]t", {P + t + 8000 + q5, MISSING, MISSING, MISSING, MISSING}},
        {"ensprob[>0]t",  {P + t + 2000, P + t + 5000, N + t + 5000, MISSING, MISSING}},
        // the v of a vector record is no probability
        {"ensprob[>5]wind", {P + 33 * 10000 + 2000 + q5, P + 33 * 10000 + 5000 + q5, N + 33 * 10000 + 5000 + q5,
                             MISSING, MISSING}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        VAR_data d = fresh_entry();
        EXPECT_EQ(VAR_dec_var(c.word, &d), c.var[0]);
        for (int k = 0; k < 5; k++) EXPECT_EQ(d.var[k], c.var[k]) << k;
    }
    // the codes of the decoders: a kind digit for each title and sign
    ProbUncoded why = PROB_coded;
    EXPECT_EQ(VAR_prob_code(191, 11, true, PROB_between, 5, &why), MISSING);
    EXPECT_EQ(why, PROB_no_kind);
    EXPECT_EQ(VAR_prob_code(191, 1000, false, PROB_below, 5, &why), MISSING);
    EXPECT_EQ(why, PROB_no_param);
    EXPECT_EQ(VAR_prob_code(193, 11, false, PROB_below, 5, &why), MISSING);
    EXPECT_EQ(VAR_prob_code(191, 11, false, PROB_below, 1e10f, &why), MISSING);
    EXPECT_EQ(why, PROB_no_threshold);
    EXPECT_EQ(VAR_prob_code(192, 999, true, PROB_below, -9.99e9f, &why), 1920000000 + 9990000 + 9000 + 999);
    EXPECT_EQ(why, PROB_coded);
}

// Ensemble and probability words name a member, mean, spread or
// probability code, or nothing: a sign or comparison no code holds (the
// 'w' of a whole-ensemble product's title, a blank, '='), or a parameter
// whose code has more digits than those codes hold, would otherwise
// select the field itself.  Each refusal says why.
TEST(VarDecVar, EnsembleWordsNoCodeHoldsSelectNothing)
{
    reset_flags();
    RES_put("file_path", zemtest::data_path("").c_str());
    const int veril = VAR_search_var_num("veril");
    ASSERT_GT(veril, 999);
    const std::string no_code = "no ensemble or probability code holds parameter " + std::to_string(veril) + "\n";
    const struct {
        const char *word;
        int var0;
        std::string warning;
    } cases[] = {
        {"ens[+3]t", 19343011, ""},
        {"ens[c3]t", 19300011, ""},
        {"ens[w3]t", 0, "VAR_dec_var: Not a member sign: 'w' (c, - or +)\n"},
        {"ens[W3]t", 0, "VAR_dec_var: Not a member sign: 'W' (c, - or +)\n"},
        {"ens[ 3]t", 0, "VAR_dec_var: Not a member sign: ' ' (c, - or +)\n"},
        {"ens[x3]t", 0, "VAR_dec_var: Not a member sign: 'x' (c, - or +)\n"},
        {"ensprob[>5]t", 11 * 10000 + 1910000000 + 2000 + float2int(5), ""},
        {"ensprob[^5]t", 11 * 10000 + 1910000000 + 3000 + float2int(5), ""},
        {"ensprob[=5]t", 0, "VAR_dec_var: Not a probability comparison: '=' (<, > or ^)\n"},
        {"ensprob[x273]t", 0, "VAR_dec_var: Not a probability comparison: 'x' (<, > or ^)\n"},
        {"ensprob[>]t", 0, ""},
        {"veril", veril, ""},
        {"ensprob[>5]veril", 0, "VAR_dec_var: ensprob[>5]veril: " + no_code},
        {"ensprob[<5]veril", 0, "VAR_dec_var: ensprob[<5]veril: " + no_code},
        {"ensmean[]veril", 0, "VAR_dec_var: ensmean[]veril: " + no_code},
        {"ens[+1]veril", 0, "VAR_dec_var: ens[+1]veril: " + no_code},
        // a threshold whose key carries into the kind digit, or whose key's
        // sign is not its own, would be another threshold's
        {"ensprob[>1e12]t", 0, "VAR_dec_var: ensprob[>1e12]t: no probability code holds threshold 1e+12\n"},
        {"ensprob[<-1e12]t", 0, "VAR_dec_var: ensprob[<-1e12]t: no probability code holds threshold -1e+12\n"},
        {"ensprob[>1e-12]t", 0, "VAR_dec_var: ensprob[>1e-12]t: no probability code holds threshold 1e-12\n"},
        {"ensprob[>nan]t", 0, "VAR_dec_var: ensprob[>nan]t: no probability code holds threshold nan\n"},
        // the word is shown with its control bytes masked
        {"ensprob[>1e12]t \x1b[2J", 0, "VAR_dec_var: ensprob[>1e12]t ?[2J: no probability code holds threshold 1e+12\n"},
        {"ensprob[>5]veril \a", 0, "VAR_dec_var: ensprob[>5]veril ?: " + no_code},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        VAR_data d = fresh_entry();
        testing::internal::CaptureStderr();
        EXPECT_EQ(VAR_dec_var(c.word, &d), c.var0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
        EXPECT_EQ(d.var[0], c.var0);
    }
}

TEST(VarDecVar, PlotTypeFromKindFlagAndDefault)
{
    tables_in_scratch(small_table);
    struct Case {
        int flag;         // entry flag
        int fl_plot;      // FL_plot_type
        int def;          // default entry type, MISSING for none
        const char *word;
        int type;
    } cases[] = {
        {0, 15, MISSING, "t", 15},
        {0, 99, MISSING, "t", PLOT_value},
        {0, MISSING, MISSING, "t", PLOT_value},
        {6, 61, MISSING, "wind", PLOT_grid},
        {6, 22, MISSING, "wind", 22},
        {2, MISSING, MISSING, "dewp", PLOT_grid},
        {2, MISSING, MISSING, "wind-x", PLOT_wind},
        {2, 15, MISSING, "strm", 15},
        {2, MISSING, MISSING, "smooth", PLOT_value},
        {1, MISSING, PLOT_cont, "t", PLOT_grid},
        {1, 12, PLOT_cont, "t", 12},
        {1, 61, PLOT_cont, "t", PLOT_grid},
        {1, MISSING, PLOT_value, "t", PLOT_value},
    };
    for (const Case &c : cases) {
        reset_flags();
        FLAG_set(FL_plot_type, c.fl_plot);
        test_default = {c.def, 0, 2, 100, 500, 2};
        VAR_set_default_func(c.def == MISSING ? nullptr : give_default);
        VAR_data d = fresh_entry(c.flag);
        VAR_dec_var(c.word, &d);
        EXPECT_EQ(d.type, c.type) << c.word << " flag " << c.flag << " plot " << c.fl_plot;
    }
    VAR_set_default_func(nullptr);

    reset_flags();
    VAR_set_def_type(PLOT_text);
    VAR_data d = fresh_entry();
    VAR_dec_var("t", &d);
    EXPECT_EQ(d.type, PLOT_text);
    d.type = PLOT_mark;   // a type already given stays
    VAR_dec_var("t", &d);
    EXPECT_EQ(d.type, PLOT_mark);
}

TEST(VarTable, RecordsAbbreviationsAndMissingFile)
{
    // a record lacking its description takes the next line that is not
    // blank; blank lines are skipped; codes not given stay missing;
    // carriage returns and blanks end no description
    tables_in_scratch("\n1,2 pq\r\n\nPressure pair\r\n\n52 RH Relative humidity   \n990 myvar\nMy own variable\n");
    EXPECT_EQ(VAR_search_var_num("pq"), 1);
    EXPECT_EQ(VAR_search_var_num("rh"), 52);
    EXPECT_EQ(VAR_search_var_num("nope"), 0);
    VAR_data d = fresh_entry();
    EXPECT_EQ(VAR_dec_var("pq", &d), 1);
    EXPECT_EQ(d.var[1], 2);
    EXPECT_EQ(d.var[2], MISSING);
    EXPECT_EQ(VAR_dec_var("1", &d), 1);
    EXPECT_STREQ(d.name, "Pressure pair");
    EXPECT_EQ(VAR_dec_var("52", &d), 52);
    EXPECT_STREQ(d.name, "Relative humidity");
    EXPECT_EQ(VAR_dec_var("myvar", &d), 990);
    EXPECT_EQ(VAR_dec_var("990", &d), 990);
    EXPECT_STREQ(d.name, "My own variable");
}

// The lookups by code and by abbreviation answer with the first record
// of the table that has it, whatever the order of the codes: a table of
// many records in falling order of code, the smallest last, each code
// with an alias record after it, and an abbreviation given twice.
TEST(VarTable, LookupsAnswerWithTheFirstRecordOfACodeOrAnAbbreviation)
{
    std::string table;
    for (int code = 400; code >= 1; code--) {
        const std::string c = std::to_string(code);
        table += c + " a" + c + " First of " + c + "\n";
    }
    for (int code = 400; code >= 1; code -= 3) {
        const std::string c = std::to_string(code);
        table += c + " b" + c + " Alias of " + c + "\n";
    }
    table += "900 dup First dup\n950 DUP Second dup\n";
    tables_in_scratch(table.c_str());
    char text[VAR_TEXT_LEN];
    for (int code : {1, 2, 3, 4, 100, 397, 398, 399, 400, 900}) {
        SCOPED_TRACE(code);
        const std::string c = std::to_string(code);
        EXPECT_EQ(std::string(VAR_str(text, code, nullptr)), code == 900 ? "First dup" : "First of " + c);
        EXPECT_EQ(std::string(VAR_abbr(text, code)), code == 900 ? "dup" : "a" + c);
    }
    EXPECT_EQ(std::string(VAR_str(text, 950, nullptr)), "Second dup");
    EXPECT_EQ(std::string(VAR_str(text, 401, nullptr)), "v401");
    EXPECT_EQ(VAR_search_var_num("dup"), 900);
    EXPECT_EQ(VAR_search_var_num("Dup"), 900);
    EXPECT_EQ(VAR_search_var_num("a1"), 1);
    EXPECT_EQ(VAR_search_var_num("b1"), 1);
}

TEST(VarTable, MissingTableFindsNothingAndIsLookedForOncePerFolder)
{
    const std::string dir = tables_in_scratch(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_read_varfile(), 0);
    EXPECT_EQ(VAR_search_var_num("t"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VAR_read_varfile: Unable to open file: " + dir + "/variable.lup"),
              std::string::npos);
    // not looked for there again in the run (a GRIB file asks for every
    // message), but in the folder file_path names next
    zemtest::write_file(dir + "/variable.lup", small_table);
    EXPECT_EQ(VAR_search_var_num("t"), 0);
    tables_in_scratch(small_table);
    EXPECT_EQ(VAR_search_var_num("t"), 11);
}

TEST(VarTable, ShippedTablesHoldTheCommonVariables)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    struct Case {
        const char *abbr;
        int code;
    } cases[] = {
        {"z", 7},    {"t", 11},     {"rh", 52},   {"u", 33},   {"v", 34},  {"p", 1},
        {"dewp", 17}, {"wspd", 32}, {"spd", 32},  {"wdir", 31}, {"dir", 31}, {"wind", 33},
        {"theta", 13}, {"mixrat", 53}, {"grad", 0}, {"strm", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(VAR_search_var_num(c.abbr), c.code) << c.abbr;
    char name[VAR_SOURCE_LEN];
    EXPECT_STREQ(VAR_source(name, 7), "US National Weather Service - NCEP");
    char model[VAR_MODEL_LEN];
    EXPECT_STREQ(VAR_model(model, 7096), "GFS");

    // every line of the three tables is whole: codes no line has are
    // looked for through them all, and nothing is named
    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        char text[VAR_MODEL_LEN + VAR_SOURCE_LEN];
        std::printf("%d [%s]", VAR_search_var_num("wstrm"), VAR_source(text, 255));
        std::printf(" [%s]\n", VAR_model(text, 7999));
        ZEM_exit(0);
    });
    EXPECT_EQ(r.out, "333 [] []\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A line of the variable, centre or model table is whole or named: a NUL
// byte in a number, a number with a letter in it or split by a blank, a
// field missing.  The damaged line (the second) is named with the table
// and its line each time a lookup reads past it, it answers nothing, the
// lines around it still serve, and the run ends with the damaged-input
// status.  A variable record that ends after its abbreviation takes the
// next line as its description, whatever that line holds.
TEST(VarTables, DamagedLinesAreNamedAndPassedOver)
{
    struct Table {
        const char *file, *func, *before, *after;
        int namings;                 // how often the lookups read past line 2
        std::string (*lookups)();    // the answers of lines 1, 3 and 2
    };
    const Table variable = {"variable.lup", "VAR_read_varfile", "11 t Temperature", "7 z Geopotential height", 1, [] {
        return zemtest::cat(std::to_string(VAR_search_var_num("t")), " ", std::to_string(VAR_search_var_num("z")),
                            " ", std::to_string(VAR_search_var_num("vtemp")));
    }};
    const Table source = {"source.lup", "VAR_source", "7 NCEP", "98 ECMWF", 2, [] {
        char a[VAR_SOURCE_LEN], b[VAR_SOURCE_LEN], c[VAR_SOURCE_LEN];
        return zemtest::cat(VAR_source(a, 7), " ", VAR_source(b, 98), " ", VAR_source(c, 8));
    }};
    const Table models = {"mod_name.lup", "VAR_model", "7:96 GFS", "89 NMM", 2, [] {
        char a[VAR_MODEL_LEN], b[VAR_MODEL_LEN], c[VAR_MODEL_LEN];
        return zemtest::cat(VAR_model(a, 7096), " ", VAR_model(b, 89), " ", VAR_model(c, 7084));
    }};
    const std::string nul(1, '\0');
    const struct {
        const Table &table;
        std::string line;
        const char *named;   // after "line 2: "; null for a whole line
        const char *found;   // the answers of lines 1, 3 and 2
    } rows[] = {
        {variable, "12 vtemp Virtual temperature", nullptr, "11 7 12"},
        {variable, "12,13 vtemp Virtual temperature", nullptr, "11 7 12"},
        {variable, "1" + nul + "2 vtemp Virtual temperature", "NUL byte in the line", "11 7 0"},
        {variable, "1 2 vtemp Virtual temperature", "Abbreviation is a number: 2", "11 7 0"},
        {variable, "1x vtemp Virtual temperature", "Bad codes: 1x", "11 7 0"},
        {variable, "12, vtemp Virtual temperature", "Bad codes: 12,", "11 7 0"},
        {variable, "1,2,3,4,5,6 vtemp Virtual temperature", "Bad codes: 1,2,3,4,5,6", "11 7 0"},
        {variable, "12 vtemp", nullptr, "11 0 12"},
        {variable, "12", "Line of 1 field, not 2", "11 7 0"},
        {source, "8 NWSTG", nullptr, "NCEP ECMWF NWSTG"},
        {source, "  # 8 NWSTG", nullptr, "NCEP ECMWF "},
        {source, "8" + nul + " NWSTG", "NUL byte in the line", "NCEP ECMWF "},
        {source, "8x NWSTG", "Not a whole number: \"8x\"", "NCEP ECMWF "},
        {source, "8", "Line of 1 field, not 2", "NCEP ECMWF "},
        {models, "7:84 MESO", nullptr, "GFS NMM MESO"},
        {models, "# 7:84 MESO", nullptr, "GFS NMM "},
        {models, "7:8" + nul + "4 MESO", "NUL byte in the line", "GFS NMM "},
        {models, "7: 84 MESO", "Not a model number: 7:", "GFS NMM "},
        {models, "7:8x4 MESO", "Not a model number: 7:8x4", "GFS NMM "},
        {models, "7:84", "Line of 1 field, not 2", "GFS NMM "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(zemtest::cat(row.table.file, ": ", row.line));
        const std::string dir = zemtest::enter_scratch_dir(), path = zemtest::cat(dir, "/", row.table.file);
        zemtest::write_file(path, zemtest::cat(row.table.before, "\n", row.line, "\n", row.table.after, "\n"));
        zemtest::ChildResult r = zemtest::run_in_child("", [&row, &dir]() -> std::string {
            RES_put("file_path", dir.c_str());
            std::printf("%s\n", row.table.lookups().c_str());
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, zemtest::cat(row.found, "\n"));
        std::string named;
        for (int i = 0; row.named && i < row.table.namings; i++)
            named += zemtest::cat(row.table.func, ": ", path, ": line 2: ", row.named, "\n");
        EXPECT_EQ(r.err, named);
        EXPECT_EQ(r.status, row.named ? ZEM_STATUS_DAMAGED : 0);
    }
}

TEST(VarSource, CentreNamesFromTheTable)
{
    tables_in_scratch(nullptr, "# centres\n7 NCEP  \r\n98   ECMWF\n");
    char name[VAR_SOURCE_LEN] = "old";
    EXPECT_STREQ(VAR_source(name, 7), "NCEP");
    EXPECT_STREQ(VAR_source(name, 98), "ECMWF");
    EXPECT_STREQ(VAR_source(name, 5), "");

    tables_in_scratch(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_source(name, 7), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VAR_source: Unable to open file"),
              std::string::npos);
}

TEST(VarModel, CentreAndPlainModelLines)
{
    tables_in_scratch(nullptr, nullptr,
                      "# models\n7:89 NMM-seven\n89 NMM  \r\n54:20 CMC\n\n7:96 GFS-hidden\n");
    struct Case {
        int code;
        const char *name;
    } cases[] = {
        {7089, "NMM-seven"}, {89, "NMM"}, {5089, "NMM"}, {54020, "CMC"}, {20, ""},
        {7096, ""},          // below the blank line
        {7089, "NMM-seven"},
        {20, ""}, {20, ""},  // a code without a line, asked again
        {54020, "CMC"},      // the same model for a centre that has one
        {20, ""},
    };
    for (const Case &c : cases) {
        char name[VAR_MODEL_LEN] = "old";
        EXPECT_STREQ(VAR_model(name, c.code), c.name) << c.code;
    }
}

TEST(VarModel, RepeatedCodeIsAnsweredFromTheCache)
{
    // comment lines past the stream buffer, so every search reads the file
    std::string comments;
    for (int i = 0; i < 400; i++) comments += "# comment line that fills the stream buffer\n";
    const std::string dir =
        tables_in_scratch(nullptr, nullptr, (comments + "83 ETA\n84 MESO\n").c_str());
    char name[VAR_MODEL_LEN];
    EXPECT_STREQ(VAR_model(name, 83), "ETA");
    // the file stays open: a rewrite shows for other codes, not the cached one
    zemtest::write_file(dir + "/mod_name.lup", comments + "83 NEWETA\n84 NEWMESO\n");
    EXPECT_STREQ(VAR_model(name, 83), "ETA");
    EXPECT_STREQ(VAR_model(name, 84), "NEWMESO");
    EXPECT_STREQ(VAR_model(name, 83), "NEWETA");
}

TEST(VarModel, MissingFileAndLongNames)
{
    const std::string dir = tables_in_scratch(nullptr);
    char name[VAR_MODEL_LEN];
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_model(name, 83), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VAR_model: Unable to open file"),
              std::string::npos);
    // looked for once in that folder, then in the next one file_path
    // names; a name past the buffer is cut, not overrun
    const char *const long_name = "83 A model name much longer than forty characters in all\n";
    zemtest::write_file(dir + "/mod_name.lup", long_name);
    EXPECT_EQ(VAR_model(name, 83), nullptr);
    tables_in_scratch(nullptr, nullptr, long_name);
    EXPECT_STREQ(VAR_model(name, 83), "A model name much longer than forty cha");
}

// ---- Plot-type words ----

TEST(VarPlotType, WordsReadAndPrinted)
{
    struct Read {
        const char *word;
        int type;
    } reads[] = {
        {"data", 1},  {"value", 2}, {"text", 3},   {"mark", 4},   {"mk", 4},     {"plot", 30},
        {"cont", 11}, {"CF", 15},   {"lcf", 16},   {"ln", 12},    {"dln", 13},   {"ndln", 14},
        {"gvalue", 17}, {"wind", 20}, {"vect", 21}, {"strm", 23}, {"barb", 22},  {"wbarb", 32},
        {"cbarb", 33}, {"dbarb", 34}, {"vbarb", 35}, {"Track", 23}, {"symb", 36}, {"wx", 36},
        {"cloud", 31}, {"line", 37}, {"fcont", -1}, {"map", -1},   {"", -1},
    };
    for (const Read &r : reads) EXPECT_EQ(VAR_dec_type(r.word), r.type) << r.word;

    struct Print {
        int type;
        const char *word;
    } prints[] = {
        {1, "data"},  {5, "int"},    {6, "map"},    {7, "frame"}, {8, "panel"}, {10, "grid"},
        {12, "lcont"}, {15, "fcont"}, {16, "bcont"}, {23, "strm"}, {40, "const"}, {9, "----"},
        {99, "----"}, {MISSING, "----"},
    };
    for (const Print &p : prints) EXPECT_STREQ(VAR_print_type(p.type), p.word) << p.type;
}

TEST(VarPlotType, UnitsAndFormats)
{
    VAR_data d = fresh_entry();
    VAR_dec_units("K", &d);
    VAR_dec_units("", &d);
    EXPECT_STREQ(d.units, "K");
    VAR_dec_units("a-units-text-longer-than-fourteen", &d);
    EXPECT_STREQ(d.units, "a-units-text-l");

    struct Case {
        int fl_plot;
        const char *word;
        int old_type;
        int result, type;
    } cases[] = {
        {99, "value", MISSING, 2, 2},
        {15, "value", MISSING, 1, 11},
        {15, "vect", MISSING, 2, 21},
        {MISSING, "cf", MISSING, 2, 15},
        {0, "xyz", 5, 0, 5},
        {15, "xyz", 5, 1, 11},
        {15, "xyz", 30, 0, 30},
    };
    for (const Case &c : cases) {
        reset_flags();
        FLAG_set(FL_plot_type, c.fl_plot);
        VAR_data e = fresh_entry();
        e.type = c.old_type;
        EXPECT_EQ(VAR_dec_format(c.word, &e), c.result) << c.word << " " << c.fl_plot;
        EXPECT_EQ(e.type, c.type) << c.word << " " << c.fl_plot;
    }
}

// ---- Grid-math vocabulary and the grid record ----

TEST(GridVocabulary, FunctionWordsAndTheirPlotKinds)
{
    struct Case {
        const char *word;
        int math, vect, plot;
    } cases[] = {
        {"wind", 20, 0, 1},       {"vect", 21, 0, 1},          {"stream", 23, 0, 1},     {"strm-u", 23, 0, 1},
        {"theta", 10, 0, 0},      {"theta-t", 10, 0, 0},       {"adv-xyz", 10, 0, 0},    {"wchill2", 10, 0, 0},
        {"Theta", 0, 0, 0},       {"smooth", 0, 0, 0},         {"grad", 0, 1, 0},        {"vdiff-u", 0, 1, 0},
        {"", 0, 0, 0},            {"-theta", 0, 0, 0},         {"gradient", 0, 0, 0},    {"Wind", 0, 0, 0},
        // a part longer than nine characters names no function
        {"thetaxxxxx", 0, 0, 0},  {"gradxxxxxxx-u", 0, 0, 0},  {"sub-averylongname", 0, 0, 0},
        {"vect-averylongname", 0, 0, 0},  {"sub-ninechars", 10, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GRD_is_math_func(c.word), c.math) << c.word;
        EXPECT_EQ(GRD_is_vect_func(c.word), c.vect) << c.word;
        EXPECT_EQ(GRD_is_plot_func(c.word), c.plot) << c.word;
    }
    EXPECT_EQ(GRD_is_math_func(nullptr), 0);
    EXPECT_EQ(GRD_is_plot_func(nullptr), 0);
}

TEST(GridVocabulary, InitEmptiesTheRecordButKeepsItsDomainAndValues)
{
    GRD_report g{};
    float values[4] = {1, 2, 3, 4};
    g.grid = values;
    g.type = 3;
    g.source = 7;
    g.model = 96;
    g.version = 2;
    g.time = 12;
    g.ltype = 100;
    g.level = 500;
    g.var = 11;
    snprintf(g.datim, sizeof g.datim, "12Z  5 JAN 24");
    snprintf(g.info, sizeof g.info, "info");
    snprintf(g.units, sizeof g.units, "K");
    g.domain.nx = 2;
    EXPECT_EQ(GRD_init(&g), 0);
    EXPECT_EQ(g.grid, nullptr);
    EXPECT_EQ(values[0], 1);   // not released, still the caller's
    EXPECT_STREQ(g.datim, "");
    EXPECT_STREQ(g.info, "");
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.source, 0);
    EXPECT_EQ(g.model, 0);
    EXPECT_EQ(g.time, MISSING);
    EXPECT_EQ(g.ltype, MISSING);
    EXPECT_EQ(g.level, MISSING);
    EXPECT_EQ(g.var, MISSING);
    EXPECT_EQ(g.version, 0);     // emptied too: a record set up here is saved as it stands
    EXPECT_STREQ(g.units, "");
    EXPECT_EQ(g.domain.nx, 2);
}

} // namespace
