// Variable requests: the request table and its predicates, and the request
// parser with functions, groups, vectors, parameter blocks, escapes,
// macros from the variable file, inheritance of time and level, and the
// bounds of the table, the default stack and the texts.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "testutil.h"
#include "zem.h"

namespace {

// A value a row of expectations does not check.
constexpr int ANY = -12345;

// Unset flags, a small variable table and file_path at a scratch
// directory; returns the directory.
std::string setup_scratch(const std::string &varfile = "")
{
    FLAG_reset(MISSING);
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    zemtest::write_file(dir + "/variable.lup",
                        "11 t Temperature\n33 u U_wind\n34 v V_wind\n7 z Geopotential_height\n");
    if (!varfile.empty()) zemtest::write_file(dir + "/req.var", varfile);
    return dir;
}

struct Entry {
    const char *name;
    int flag, type, time, ltype, level, var0;
    const char *units;    // null: not checked
    const char *format;   // null: not checked
};

void expect_entries(const char *request, const std::vector<Entry> &want)
{
    SCOPED_TRACE(request);
    VAR_setup(nullptr, request);
    ASSERT_EQ(VAR_get_num(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const VAR_data *d = VAR_get_var(static_cast<int>(i));
        const Entry &w = want[i];
        EXPECT_STREQ(d->name, w.name);
        EXPECT_EQ(d->flag, w.flag);
        if (w.type != ANY) { EXPECT_EQ(d->type, w.type); }
        if (w.time != ANY) { EXPECT_EQ(d->time, w.time); }
        if (w.ltype != ANY) { EXPECT_EQ(d->ltype, w.ltype); }
        if (w.level != ANY) { EXPECT_EQ(d->level, w.level); }
        if (w.var0 != ANY) { EXPECT_EQ(d->var[0], w.var0); }
        if (w.units) { EXPECT_STREQ(d->units, w.units); }
        if (w.format) { EXPECT_STREQ(d->format, w.format); }
    }
}

// Runs f with stdout and stderr captured; returns both, stderr first.
template <typename F>
std::string captured(F f)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    std::string err = testing::internal::GetCapturedStderr();
    return err + testing::internal::GetCapturedStdout();
}

// ---- The table ----

TEST(VarTable, InitCopyAndAccessors)
{
    VAR_data d{};
    std::memset(&d, 0x55, sizeof d);
    VAR_data_init(&d);
    EXPECT_STREQ(d.name, "");
    EXPECT_STREQ(d.units, "");
    EXPECT_STREQ(d.format, "");
    for (int v : d.var) EXPECT_EQ(v, MISSING);
    EXPECT_EQ(d.type, MISSING);
    EXPECT_EQ(d.time, MISSING);
    EXPECT_EQ(d.ltype, MISSING);
    EXPECT_EQ(d.level, MISSING);
    EXPECT_EQ(d.flag, 0);
    EXPECT_EQ(d.tstat, 0);
    EXPECT_EQ(d.lstat, 0);

    VAR_data src{};
    VAR_data_init(&src);
    std::strcpy(src.name, "t");
    std::strcpy(src.units, "C");
    std::strcpy(src.format, "co=2");
    src.time = 12;
    src.flag = 10;
    VAR_data dst{};
    VAR_copy(&dst, &src);
    EXPECT_STREQ(dst.name, "t");
    EXPECT_EQ(dst.time, 12);
    EXPECT_EQ(dst.flag, 10);
    EXPECT_EQ(dst.type, 0);
    EXPECT_STREQ(dst.units, "");
    EXPECT_STREQ(dst.format, "");

    // level and time keys share nothing with each other, but each call
    // overwrites its own buffer
    VAR_init();
    VAR_get_var(0)->level = 500;
    VAR_get_var(1)->level = 850;
    VAR_get_var(0)->time = 12;
    VAR_set_num(2);
    char *key = VAR_get_level_key(0);
    EXPECT_STREQ(key, "500");
    EXPECT_STREQ(VAR_get_time_key(0), "12");
    VAR_get_level_key(1);
    EXPECT_STREQ(key, "850");

    // indexes outside the table and counts beyond it are refused
    EXPECT_EQ(VAR_get_var(-1), nullptr);
    EXPECT_EQ(VAR_get_var(VAR_MAX_ENTRIES), nullptr);
    EXPECT_STREQ(VAR_get_name(VAR_MAX_ENTRIES), "");
    EXPECT_EQ(VAR_get_type(-1), MISSING);
    EXPECT_EQ(VAR_set_type(VAR_MAX_ENTRIES, 1), 0);
    EXPECT_EQ(VAR_set_flag(0, 5), 1);
    EXPECT_EQ(VAR_get_flag(0), 5);
    EXPECT_EQ(VAR_set_num(VAR_MAX_ENTRIES + 1), -1);
    EXPECT_EQ(VAR_get_num(), 2);
    VAR_reset();
    EXPECT_EQ(VAR_get_num(), 0);

    // context texts keep at most 19 characters
    VAR_set_model_str("gfs");
    EXPECT_STREQ(VAR_get_model_str(), "gfs");
    VAR_set_level_str("a_level_text_that_is_far_too_long");
    EXPECT_EQ(std::string(VAR_get_level_str()), std::string("a_level_text_that_is_far_too_long", 19));
    EXPECT_STREQ(VAR_get_time_str(), "");
}

// Predicates by name, so rows can list which are true.
struct Predicate {
    const char *name;
    int (*fn)(int);
};
const Predicate predicates[] = {
    {"REG", VAR_is_REG},           {"SUBREG", VAR_is_SUBREG},
    {"FUNC", VAR_is_FUNC},         {"SUBFUNC", VAR_is_SUBFUNC},
    {"COMP", VAR_is_COMP},         {"VECT", VAR_is_VECT},
    {"FUNC_VECT", VAR_is_FUNC_VECT}, {"SUBFUNC_VECT", VAR_is_SUBFUNC_VECT},
    {"CALC", VAR_is_CALC},         {"SUBCALC", VAR_is_SUBCALC},
    {"LABEL", VAR_is_LABEL},       {"PLOT", VAR_is_PLOT},
    {"SUBPLOT", VAR_is_SUBPLOT},   {"DATA", VAR_is_DATA},
    {"plot_VECT", VAR_is_plot_VECT}, {"plot_FUNC", VAR_is_plot_FUNC},
    {"plot_FUNC_VECT", VAR_is_plot_FUNC_VECT}, {"type_MAP", VAR_is_type_MAP},
    {"FRAME", VAR_is_FRAME},       {"PANEL", VAR_is_PANEL},
    {"type_PLOT", VAR_is_type_PLOT}, {"type_GRID", VAR_is_type_GRID},
    {"type_CONT", VAR_is_type_CONT}, {"plot_CONT", VAR_is_plot_CONT},
    {"type_VECT", VAR_is_type_VECT}, {"plot_PLOT", VAR_is_plot_PLOT},
    {"plot_GRID", VAR_is_plot_GRID}, {"subplot_GRID", VAR_is_subplot_GRID},
    {"calc_GRID", VAR_is_calc_GRID}, {"fit_GRID", VAR_is_fit_GRID},
    {"get_GRID", VAR_is_get_GRID},
};

TEST(VarTable, PredicatesClassifyByFlagAndType)
{
    struct Row {
        int flag, type;
        int next_flag;   // flag of the entry after it; ANY: it is the last entry
        const char *true_set;   // the predicates that hold, each followed by a blank
    };
    const Row rows[] = {
        {0, 2, ANY, "REG CALC SUBCALC LABEL PLOT SUBPLOT DATA type_PLOT plot_PLOT "},
        {0, MISSING, ANY, "REG CALC SUBCALC LABEL PLOT SUBPLOT DATA type_PLOT plot_PLOT "},
        {10, 11, ANY, "REG CALC SUBCALC SUBPLOT DATA type_GRID type_CONT plot_CONT subplot_GRID fit_GRID get_GRID "},
        {1, 10, ANY, "SUBREG CALC SUBCALC PLOT SUBPLOT DATA type_GRID type_CONT plot_GRID fit_GRID get_GRID "},
        {2, 10, 8, "FUNC FUNC_VECT LABEL PLOT SUBPLOT DATA plot_FUNC plot_FUNC_VECT type_GRID type_CONT plot_GRID calc_GRID "},
        {2, 10, ANY, "FUNC LABEL PLOT SUBPLOT DATA plot_FUNC type_GRID type_CONT plot_GRID calc_GRID "},
        {12, 10, ANY, "FUNC type_GRID type_CONT calc_GRID "},
        {3, 21, ANY, "SUBFUNC PLOT type_GRID type_VECT plot_GRID calc_GRID get_GRID "},
        {8, 20, ANY, "FUNC_VECT plot_FUNC_VECT type_VECT get_GRID "},
        {4, 6, ANY, "PLOT DATA type_MAP "},
        {4, 7, ANY, "PLOT DATA FRAME "},
        {4, 8, ANY, "PLOT DATA PANEL "},
        {5, 2, ANY, "COMP LABEL DATA type_PLOT "},
        {6, 20, ANY, "VECT LABEL plot_VECT type_VECT get_GRID "},
        {9, 2, ANY, "SUBFUNC_VECT DATA type_PLOT "},
        {16, 20, ANY, "VECT type_VECT get_GRID "},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("flag " + std::to_string(r.flag) + " type " + std::to_string(r.type));
        VAR_init();
        VAR_get_var(0)->flag = r.flag;
        VAR_get_var(0)->type = r.type;
        VAR_get_var(1)->flag = r.next_flag == ANY ? 8 : r.next_flag;
        // with no next entry in use, entry 1's flag 8 must not be consulted
        VAR_set_num(r.next_flag == ANY ? 1 : 2);
        for (const Predicate &p : predicates) {
            bool want = std::string(r.true_set).find(std::string(p.name) + " ") == 0 ||
                        std::string(r.true_set).find(zemtest::cat(" ", p.name, " ")) !=
                            std::string::npos;
            EXPECT_EQ(p.fn(0), want ? 1 : 0) << p.name;
        }
    }
    for (const Predicate &p : predicates) EXPECT_EQ(p.fn(VAR_MAX_ENTRIES), 0) << p.name;
}

// ---- The parser ----

TEST(VarRequest, WorkedExamples)
{
    setup_scratch();
    expect_entries("t", {{"t", 0, 2, 0, MISSING, MISSING, 11, "", ""}});
    expect_entries("12:p500:t:C:ln", {{"t", 0, 12, 12, 100, 500, 11, "C", ""}});
    expect_entries("12:500:avg(t,0:500:t)", {{"avg", 2, ANY, 12, 100, 500, ANY, nullptr, nullptr},
                                             {"t", 10, ANY, 12, 100, 500, 11, nullptr, nullptr},
                                             {"t", 10, ANY, 0, 100, 500, 11, nullptr, nullptr}});
    expect_entries("grad(z)", {{"grad", 2, ANY, ANY, ANY, ANY, ANY, nullptr, nullptr},
                               {"grad", 8, ANY, ANY, ANY, ANY, ANY, nullptr, nullptr},
                               {"z", 10, ANY, ANY, ANY, ANY, 7, nullptr, nullptr}});
    // a vector is a grid entry, its components grids to fetch
    expect_entries("wind<u,v>", {{"wind", 6, 10, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                 {"u", 1, 10, ANY, ANY, ANY, 33, nullptr, nullptr},
                                 {"v", 1, 10, ANY, ANY, ANY, 34, nullptr, nullptr}});
    expect_entries("grp{t,z}", {{"grp", 5, ANY, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                {"t", 1, ANY, ANY, ANY, ANY, 11, nullptr, nullptr},
                                {"z", 1, ANY, ANY, ANY, ANY, 7, nullptr, nullptr}});
    expect_entries("avg(t,t)[C:cf:a:b]", {{"avg", 2, 15, ANY, ANY, ANY, ANY, "C", "a:b"},
                                          {"t", 10, ANY, ANY, ANY, ANY, 11, "", ""},
                                          {"t", 10, ANY, ANY, ANY, ANY, 11, "", ""}});
    expect_entries("map,t,plot", {{"map", 4, 6, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                  {"t", 0, 2, ANY, ANY, ANY, 11, nullptr, nullptr},
                                  {"plot", 4, 30, ANY, ANY, ANY, ANY, nullptr, nullptr}});
    expect_entries("t:C:ln:a\\,b", {{"t", 0, 12, ANY, ANY, ANY, 11, "C", "a,b"}});
}

// A function entry is typed once it is known to be one: the grid-math
// vocabulary gives its plot type, its arguments start as grids, and a
// type word or block of the request still has the last word.
TEST(VarRequest, FunctionEntriesTypedByTheGridMathVocabulary)
{
    setup_scratch();
    expect_entries("sub(t,t)", {{"sub", 2, PLOT_grid, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                {"t", 10, PLOT_grid, ANY, ANY, ANY, 11, nullptr, nullptr},
                                {"t", 10, PLOT_grid, ANY, ANY, ANY, 11, nullptr, nullptr}});
    expect_entries("wind(u,v)", {{"wind", 2, PLOT_wind, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                 {"u", 10, PLOT_grid, ANY, ANY, ANY, 33, nullptr, nullptr},
                                 {"v", 10, PLOT_grid, ANY, ANY, ANY, 34, nullptr, nullptr}});
    expect_entries("sub(avort(u,v),t)", {{"sub", 2, PLOT_grid, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                         {"avort", 12, PLOT_grid, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                         {"u", 20, PLOT_grid, ANY, ANY, ANY, 33, nullptr, nullptr},
                                         {"v", 20, PLOT_grid, ANY, ANY, ANY, 34, nullptr, nullptr},
                                         {"t", 10, PLOT_grid, ANY, ANY, ANY, 11, nullptr, nullptr}});
    // names the vocabulary does not hold, and plain entries, keep their rules
    expect_entries("f(t),t", {{"f", 2, PLOT_value, ANY, ANY, ANY, ANY, nullptr, nullptr},
                              {"t", 10, PLOT_value, ANY, ANY, ANY, 11, nullptr, nullptr},
                              {"t", 0, PLOT_value, ANY, ANY, ANY, 11, nullptr, nullptr}});
    expect_entries("sub:C:ln(t,t)", {{"sub", 2, PLOT_lcont, ANY, ANY, ANY, ANY, "C", nullptr},
                                     {"t", 10, ANY, ANY, ANY, ANY, 11, nullptr, nullptr},
                                     {"t", 10, ANY, ANY, ANY, ANY, 11, nullptr, nullptr}});
    FLAG_set(FL_plot_type, PLOT_fcont);
    expect_entries("sub(t,t)", {{"sub", 2, PLOT_fcont, ANY, ANY, ANY, ANY, nullptr, nullptr},
                                {"t", 10, PLOT_fcont, ANY, ANY, ANY, 11, nullptr, nullptr},
                                {"t", 10, PLOT_fcont, ANY, ANY, ANY, 11, nullptr, nullptr}});
}

TEST(VarRequest, SeparatorsEscapesAndEdgeTexts)
{
    setup_scratch();
    struct Case {
        const char *request;
        std::vector<std::pair<const char *, int>> entries;   // name, flag
    };
    const Case cases[] = {
        {"", {}},
        {",,", {}},
        {"t,,u", {{"t", 0}, {"u", 0}}},
        {"f(x)y", {{"f", 2}, {"x", 10}, {"y", 0}}},
        {"a\\(b", {{"a(b", 0}}},
        {"a\\<b\\>", {{"a<b>", 0}}},
        {"g{t,w<u,v>}", {{"g", 5}, {"t", 1}, {"w", 6}, {"u", 2}, {"v", 2}}},
        {"f(g(t))", {{"f", 2}, {"g", 12}, {"t", 20}}},
        {"f(a\\)b)", {{"f", 2}, {"a)b", 10}}},
        // brackets left open end the parse; what came before stays
        {"t,avg(u", {{"t", 0}, {"avg", 2}}},
        {"t,w<u", {{"t", 0}, {"w", 6}}},
        {"t,g{u", {{"t", 0}, {"g", 5}}},
        {"t[C,u", {{"t", 0}}},
        // a bracket with no name is refused with its contents
        {"(t),u", {{"u", 0}}},
        {"t,{u}", {{"t", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        VAR_setup(nullptr, c.request);
        ASSERT_EQ(VAR_get_num(), static_cast<int>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); i++) {
            EXPECT_STREQ(VAR_get_name(static_cast<int>(i)), c.entries[i].first) << i;
            EXPECT_EQ(VAR_get_flag(static_cast<int>(i)), c.entries[i].second) << i;
        }
    }
    EXPECT_EQ(VAR_setup(nullptr, ""), 0);
    EXPECT_EQ(VAR_setup(nullptr, "t"), 1);
}

TEST(VarRequest, TwoItemTextHasNoTimePrefix)
{
    setup_scratch();
    expect_entries("12:t", {{"12", 0, ANY, 0, ANY, ANY, 12, "t", ""}});
}

TEST(VarRequest, ParameterBlocks)
{
    setup_scratch();
    // on a plain entry, on a group, and ignored inside function arguments
    expect_entries("t[K:ln:co=2]", {{"t", 0, 12, ANY, ANY, ANY, 11, "K", "co=2"}});
    expect_entries("g{t,u}[m]", {{"g", 5, ANY, ANY, ANY, ANY, ANY, "m", ""},
                                 {"t", 1, ANY, ANY, ANY, ANY, 11, "", ""},
                                 {"u", 1, ANY, ANY, ANY, ANY, 33, "", ""}});
    expect_entries("avg(t[C])", {{"avg", 2, ANY, ANY, ANY, ANY, ANY, "", ""},
                                 {"t", 10, ANY, ANY, ANY, ANY, 11, "", ""}});
    // a special entry keeps no units; an escaped ']' stays in the block
    expect_entries("map[C:x\\]y]", {{"map", 4, 6, ANY, ANY, ANY, ANY, "", "x]y"}});
    // a block with no entry before it is ignored with a warning
    std::string out = captured([] { VAR_setup(nullptr, "[C],t"); });
    EXPECT_NE(out.find("parameter block without an entry"), std::string::npos);
    EXPECT_EQ(VAR_get_num(), 1);
    EXPECT_STREQ(VAR_get_units(0), "");

    // with a plot type chosen for the whole plot the block sets no type
    FLAG_set(FL_plot_type, 11);
    VAR_setup(nullptr, "avg(t,t)[C:cf]");
    EXPECT_STREQ(VAR_get_units(0), "C");
    EXPECT_NE(VAR_get_type(0), 15);
    EXPECT_STREQ(VAR_get_format(0), "");
}

TEST(VarRequest, InheritedTimeAndLevel)
{
    setup_scratch();
    // the entries of a group take the group's time and level unless given;
    // "time-6" counts back from the enclosing entry's time
    expect_entries("24:p850:g{t,time-6:p500:z}",
                   {{"g", 5, ANY, 24, 100, 850, ANY, nullptr, nullptr},
                    {"t", 1, ANY, 24, 100, 850, 11, nullptr, nullptr},
                    {"z", 1, ANY, 18, 100, 500, 7, nullptr, nullptr}});
    // a bracket left open inside a group takes its default entry with it:
    // the entry after the group has the request's defaults again
    expect_entries("12:p700:g{t,6:p500:f(u},z", {{"g", 5, ANY, 12, 100, 700, ANY, nullptr, nullptr},
                                                  {"t", 1, ANY, 12, 100, 700, 11, nullptr, nullptr},
                                                  {"f", 2, ANY, 6, 100, 500, ANY, nullptr, nullptr},
                                                  {"z", 0, ANY, 0, MISSING, MISSING, 7, nullptr, nullptr}});
    // the prompt flags feed the first default entry
    FLAG_set(FL_time, 6);
    FLAG_set(FL_ltype, 100);
    FLAG_set(FL_level, 700);
    expect_entries("t", {{"t", 0, ANY, 6, 100, 700, 11, nullptr, nullptr}});
    EXPECT_EQ(VAR_get_var(0)->tstat, 1);
    EXPECT_EQ(VAR_get_var(0)->lstat, 1);
}

// A level word that is no level refuses the whole request, named with
// its text: its entry, and the entries inheriting from it, would select
// any level.  The spellings hPa and Pa are levels.
TEST(VarRequest, ALevelWordThatIsNoLevelRefusesTheRequest)
{
    setup_scratch();
    for (const char *request : {"12:500foo:t", "t,12:foo:z", "12:foo:avg(t,t)", "g{12:p5x0:t}", "12:10 m ag:u"}) {
        SCOPED_TRACE(request);
        const std::string said = captured([&] { EXPECT_EQ(VAR_setup(nullptr, request), 0); });
        EXPECT_EQ(VAR_get_num(), 0);
        EXPECT_NE(said.find("VAR_process_var: Level word not understood: "), std::string::npos) << said;
    }
    const std::string said = captured([] { VAR_setup(nullptr, "12:foo:t"); });
    EXPECT_NE(said.find("Level word not understood: foo in 12:foo:t"), std::string::npos) << said;
    // the next request is read as ever
    expect_entries("12:500hPa:t,12:85000Pa:z", {{"t", 0, ANY, 12, 100, 500, 11, nullptr, nullptr},
                                               {"z", 0, ANY, 12, 100, 850, 7, nullptr, nullptr}});
    // a blank before a unit word: the level the word says, not the number in mb
    expect_entries("12:10 m_ag:u,12: 850 mb :t", {{"u", 0, ANY, 12, 105, 10, 33, nullptr, nullptr},
                                                 {"t", 0, ANY, 12, 100, 850, 11, nullptr, nullptr}});
    // blanks around a level word of any form are no part of it
    expect_entries("12: 10 m_ag :u,12: p500 :t,6: trop :z",
                   {{"u", 0, ANY, 12, 105, 10, 33, nullptr, nullptr},
                    {"t", 0, ANY, 12, 100, 500, 11, nullptr, nullptr},
                    {"z", 0, ANY, 6, 7, 0, 7, nullptr, nullptr}});
}

// A variable word of a level of its own (2t, 10u) sets that level.  A
// level word of its entry, or of the macro the word expands, that says
// another refuses the request: replaced, it would answer with another
// field.  A level the entry inherits, or "any level", is no contradiction.
TEST(VarRequest, ALevelWordContradictingTheWordsOwnLevelRefusesTheRequest)
{
    setup_scratch("my2t Two_metre_t 1 2t\n");
    ASSERT_EQ(VAR_open_file("req.var"), 1);
    const struct {
        const char *request, *word;
    } refused[] = {
        {"12:p850:10u", "10u"}, {"12:500:2t[:cf]", "2t"}, {"12:sfc:2t", "2t"},
        {"t,12:p850:+10u", "10u"}, {"12:a2:10u", "10u"}, {"12:p850:my2t", "2t"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.request);
        const std::string said = captured([&] { EXPECT_EQ(VAR_setup(nullptr, r.request), 0); });
        EXPECT_EQ(VAR_get_num(), 0);
        EXPECT_NE(said.find(std::string("VAR_process_var: Level word contradicts the level of ") + r.word),
                  std::string::npos) << said;
    }
    constexpr int AGL = 105;
    expect_entries("12:a10:10u", {{"10u", 0, ANY, 12, AGL, 10, 33, nullptr, nullptr}});
    expect_entries("12:miss:2t", {{"2t", 0, ANY, 12, AGL, 2, 11, nullptr, nullptr}});
    expect_entries("12:p850:avg(t,2t)", {{"avg", 2, ANY, 12, 100, 850, ANY, nullptr, nullptr},
                                         {"t", 10, ANY, 12, 100, 850, 11, nullptr, nullptr},
                                         {"2t", 10, ANY, 12, AGL, 2, 11, nullptr, nullptr}});
    expect_entries("my2t", {{"2t", 0, ANY, 0, AGL, 2, 11, nullptr, nullptr}});
}

TEST(VarRequest, MacrosFromTheVariableFile)
{
    const std::string dir = setup_scratch(
        "thk Thickness 1 sub(time:p500:z,\\\n"
        "      time:p1000:z)\n"
        "t Temperature 1 t:C\n"
        "a Loop_a 1 b\n"
        "b Loop_b 1 a\n"
        "ws Wind_speed 1 wspd(u, v)\n"
        "r Recursive 1 g(r)\n");
    ASSERT_EQ(VAR_open_file("req.var"), 1);
    expect_entries("12:sfc:thk", {{"sub", 2, ANY, 12, 1, 0, ANY, nullptr, nullptr},
                                  {"z", 10, ANY, 12, 100, 500, 7, nullptr, nullptr},
                                  {"z", 10, ANY, 12, 100, 1000, 7, nullptr, nullptr}});
    EXPECT_EQ(VAR_get_var(1)->tstat, 1);

    // a definition starting with its own name decodes that word once
    expect_entries("t", {{"t", 0, ANY, ANY, ANY, ANY, 11, "C", nullptr}});
    // blanks of a definition are dropped
    expect_entries("ws", {{"wspd", 2, ANY, ANY, ANY, ANY, ANY, nullptr, nullptr},
                          {"u", 10, ANY, ANY, ANY, ANY, 33, nullptr, nullptr},
                          {"v", 10, ANY, ANY, ANY, ANY, 34, nullptr, nullptr}});
    // a '+' word and names of other case are never macros
    expect_entries("+thk,THK", {{"thk", 0, ANY, ANY, ANY, ANY, 0, nullptr, nullptr},
                                {"THK", 0, ANY, ANY, ANY, ANY, 0, nullptr, nullptr}});
    // macros calling each other stop at the depth of the default stack
    std::string out = captured([] { VAR_setup(nullptr, "a"); });
    EXPECT_NE(out.find("nested too deep"), std::string::npos);
    EXPECT_EQ(VAR_get_num(), 1);
    // a macro calling itself inside a function stops there as well
    out = captured([] { VAR_setup(nullptr, "r"); });
    EXPECT_NE(out.find("nested too deep"), std::string::npos);
    EXPECT_GT(VAR_get_num(), 1);
    EXPECT_LE(VAR_get_num(), 10);
    EXPECT_STREQ(VAR_get_name(0), "g");

    char def[VAR_MACRO_MAX + 1];
    EXPECT_EQ(VAR_lookup("thk", def), 1);
    EXPECT_STREQ(def, "sub(time:p500:z,time:p1000:z)");
    EXPECT_EQ(VAR_lookup("nosuch", def), 0);
    EXPECT_EQ(VAR_lookup("", def), 0);

    // the fi: prefix names the file for this request
    VAR_open_file("missing.var");
    EXPECT_EQ(VAR_setup(nullptr, "fi:req.var:12:sfc:thk"), 1);
    EXPECT_STREQ(VAR_get_name(0), "sub");
    EXPECT_EQ(VAR_get_num(), 3);
    out = captured([] { EXPECT_EQ(VAR_setup(nullptr, "fi:req.var"), 0); });
    EXPECT_NE(out.find("no request after the variable file"), std::string::npos);
}

TEST(VarRequest, WithoutAVariableFileNoWordIsAMacro)
{
    setup_scratch();
    captured([] { VAR_open_file("nosuch.var"); });
    char def[VAR_MACRO_MAX + 1];
    EXPECT_EQ(VAR_lookup("thk", def), 0);
    expect_entries("thk", {{"thk", 0, ANY, ANY, ANY, ANY, 0, nullptr, nullptr}});
}

// ---- Bounds ----

TEST(VarRequestBounds, MoreThanSixtyEntriesAreDroppedWithAWarning)
{
    setup_scratch();
    std::string request = "t";
    for (int i = 1; i < VAR_MAX_ENTRIES + 1; i++) request += ",t";
    std::string out = captured([&] { EXPECT_EQ(VAR_setup(nullptr, request.c_str()), 1); });
    EXPECT_EQ(VAR_get_num(), VAR_MAX_ENTRIES);
    EXPECT_NE(out.find("more than 60 entries"), std::string::npos);

    // a vector-valued function in the last slot loses its second entry, and
    // entries nested inside a full table are dropped too
    request = "t";
    for (int i = 1; i < VAR_MAX_ENTRIES - 1; i++) request += ",t";
    request += ",grad(z),g{t,u}";
    captured([&] { VAR_setup(nullptr, request.c_str()); });
    EXPECT_EQ(VAR_get_num(), VAR_MAX_ENTRIES);
    EXPECT_STREQ(VAR_get_name(VAR_MAX_ENTRIES - 1), "grad");
    EXPECT_EQ(VAR_get_flag(VAR_MAX_ENTRIES - 1), 2);
}

TEST(VarRequestBounds, LongTextsAreCutWithAWarning)
{
    setup_scratch();
    // a group of 600 characters: its contents are cut to the bracket limit
    std::string item(40, 'x');
    std::string contents = item;
    while (contents.size() < 600) contents += "," + item;
    std::string request = "g{" + contents + "}";
    std::string out = captured([&] { VAR_setup(nullptr, request.c_str()); });
    EXPECT_NE(out.find("longer than 499"), std::string::npos);
    // 12 whole items of 41 characters, and the cut one, follow the group
    EXPECT_EQ(VAR_get_num(), 1 + 13);
    EXPECT_EQ(VAR_get_flag(13), 1);

    // an entry text over 49 characters is cut; the name keeps 19
    request = "12:p500:" + std::string(60, 'y');
    out = captured([&] { VAR_setup(nullptr, request.c_str()); });
    EXPECT_NE(out.find("longer than 49"), std::string::npos);
    ASSERT_EQ(VAR_get_num(), 1);
    EXPECT_EQ(std::string(VAR_get_name(0)), std::string(19, 'y'));
    EXPECT_EQ(VAR_get_time(0), 12);

    // units and format fill their fields and no more
    request = "t[" + std::string(30, 'u') + ":cf:" + std::string(150, 'f') + "]";
    VAR_setup(nullptr, request.c_str());
    EXPECT_EQ(std::string(VAR_get_units(0)), std::string(14, 'u'));
    EXPECT_EQ(std::string(VAR_get_format(0)), std::string(100, 'f'));
}

TEST(VarRequestBounds, NestingDeeperThanTheDefaultStackIsUnmatched)
{
    setup_scratch();
    // nine levels fit beside the setup's default entry
    std::string nine, ten;
    for (int i = 0; i < 9; i++) nine += "f(";
    nine += "t";
    for (int i = 0; i < 9; i++) nine += ")";
    VAR_setup(nullptr, nine.c_str());
    EXPECT_EQ(VAR_get_num(), 10);
    EXPECT_EQ(VAR_get_flag(9), 90);

    for (int i = 0; i < 10; i++) ten += "f(";
    ten += "t";
    for (int i = 0; i < 10; i++) ten += ")";
    ten += ",u";
    std::string out = captured([&] { VAR_setup(nullptr, ten.c_str()); });
    EXPECT_NE(out.find("nested too deep"), std::string::npos);
    // the nine outer functions stay, the tenth and its contents are refused,
    // and the text after the outer closing bracket is still parsed
    ASSERT_EQ(VAR_get_num(), 10);
    EXPECT_EQ(VAR_get_flag(8), 82);
    EXPECT_STREQ(VAR_get_name(9), "u");
    EXPECT_EQ(VAR_get_flag(9), 0);
}

TEST(VarRequestBounds, LongMacroDefinitionsAreCut)
{
    std::string def(1200, 'a');
    const std::string dir = setup_scratch("big Big 1 " + def.substr(0, 600) + "\\\n" + def.substr(600) + "\n");
    // cut once, when the file is read
    std::string out = captured([&] { ASSERT_EQ(VAR_open_file("req.var"), 1); });
    EXPECT_NE(out.find("VAR_open_file: text longer than 999"), std::string::npos);
    std::vector<char> buf(VAR_MACRO_MAX + 1 + 64, 'Z');
    out = captured([&] { EXPECT_EQ(VAR_lookup("big", buf.data()), 1); });
    EXPECT_EQ(std::string(buf.data()), def.substr(0, VAR_MACRO_MAX));
    EXPECT_EQ(buf[VAR_MACRO_MAX + 1], 'Z');
    EXPECT_EQ(out, "");
    // and expanding it stays safe
    captured([] { VAR_setup(nullptr, "big"); });
    EXPECT_EQ(VAR_get_num(), 1);
}

} // namespace
