// Prompts with their set and exit commands, and numbered text menus.
// Everything that reads the terminal runs in a child with a given input.
#include "zem.h"
#include "core_int.h"
#include "testutil.h"
#include "child_run.h"
#include "vezere.h"
#include "zemgrd.h"
#include "zemupa.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using zemtest::ChildResult;
using zemtest::run_in_child;

std::string text_of(const char *s) { return s ? s : "(null)"; }

std::string resource(const char *name) { return text_of(RES_get(name)); }

ChildResult prompts(const std::string &input, int length, const char *start = "")
{
    return run_in_child(input, [length, start] {
        char buf[128];
        snprintf(buf, sizeof buf, "%s", start);
        char *got = ZEM_prompts("File? ", buf, length);
        return text_of(got) + "|" + resource("grid_path");
    });
}

} // namespace

/* ---- The set and exit commands ---- */

TEST(Prompt, SetCommandStoresTheResource)
{
    struct Case {
        const char *answer;
        const char *name;
        const char *value;
    };
    const Case cases[] = {
        {"set grid_path=/data",     "grid_path", "/data"},
        {"set grid_path /data",     "grid_path", "/data"},
        {"set grid_path = /data",   "grid_path", "/data"},
        {"SET grid_path  ==  /data", "grid_path", "/data"},
        {"set title a b  c",        "title",     "a b  c"},  // the value keeps its blanks
        {"set flag",                "flag",      ""},        // a name alone: empty value
    };
    for (const Case &c : cases) {
        ChildResult r = run_in_child("", [&c] {
            int res = ZEM_set_command(c.answer);
            return std::to_string(res) + "|" + resource(c.name);
        });
        EXPECT_EQ(r.result, std::string("1|") + c.value) << c.answer;
    }
}

TEST(Prompt, SetWithoutNameListsTheResources)
{
    for (const char *answer : {"set", "setup", "Settings", "set  =x"}) {
        ChildResult r = run_in_child("", [answer] {
            RES_put("alpha", "1");
            return std::to_string(ZEM_set_command(answer));
        });
        EXPECT_EQ(r.result, "1") << answer;
        EXPECT_EQ(r.out, "Set resources\nalpha: 1\n\n") << answer;
    }
}

TEST(Prompt, OverlongSetNameIsRefused)
{
    ChildResult r = run_in_child("", [] {
        int res = ZEM_set_command("set abcdefghijklmnopqrst=1");  // 20 characters
        return std::to_string(res) + "|" + resource("abcdefghijklmnopqrs") + "|" +
               resource("abcdefghijklmnopqrst");
    });
    EXPECT_EQ(r.result, "1|(null)|(null)");
    EXPECT_NE(r.err, "");
}

TEST(Prompt, OrdinaryAnswerIsNoCommand)
{
    for (const char *answer : {"", "se", "sex", "exi", "station", "  set x=1"})
        EXPECT_EQ(ZEM_set_command(answer), 0) << answer;
    EXPECT_EQ(ZEM_set_command(nullptr), 0);
}

TEST(Prompt, ExitEndsTheProgramFromEveryPrompt)
{
    for (const char *answer : {"exit", "EXIT now", "Exiting"}) {
        std::string input = std::string(answer) + "\nnever read\n";
        auto check = [&](const char *which, const std::function<std::string()> &body) {
            ChildResult r = run_in_child(input, body);
            EXPECT_EQ(r.status, 0) << which << " " << answer;
            EXPECT_EQ(r.result, "") << which << " " << answer;  // did not return
            EXPECT_EQ(r.err, "") << which << " " << answer;     // not the end of input
        };
        check("set_command", [answer] { return std::to_string(ZEM_set_command(answer)); });
        check("promptl", [] { return text_of(ZEM_promptl("? ", nullptr)); });
        check("prompts", [] { return text_of(ZEM_prompts("? ", nullptr, 40)); });
        check("promptf", [] { return std::to_string(ZEM_promptf("? ")); });
        check("promptd", [] { return std::to_string(ZEM_promptd("? ")); });
    }
}

/* ---- Word prompts ---- */

TEST(Prompt, PromptsStoresTheFirstWordCut)
{
    struct Case {
        const char *input;
        int length;
        const char *start;
        const char *expect;  // word | grid_path resource
    };
    const Case cases[] = {
        {"overwrite\n",                    9,  "",     "overwrit|(null)"},
        {"  two words\n",                  20, "",     "two|(null)"},
        {"\n",                             20, "prev", "prev|(null)"},    // empty keeps the buffer
        {"   \n",                          20, "prev", "prev|(null)"},
        {"xyz\n",                          1,  "",     "x|(null)"},       // length below 2 counts as 2
        {"set grid_path=/data\nfile.grb\n", 20, "",    "file.grb|/data"},
        {"set grid_path /data\n\n",        20, "prev", "prev|/data"},
    };
    for (const Case &c : cases) {
        ChildResult r = prompts(c.input, c.length, c.start);
        EXPECT_EQ(r.result, c.expect) << c.input;
    }
}

TEST(Prompt, SetAnswerAsksTheSameQuestionAgain)
{
    ChildResult r = prompts("set grid_path = /data\nfile.grb\n", 20);
    EXPECT_EQ(r.out, "File? File? ");
    EXPECT_EQ(r.result, "file.grb|/data");
}

TEST(Prompt, PromptlPassesOnlyTheWordToSet)
{
    // "set name value" at a word prompt only lists: the word is "set".
    ChildResult r = run_in_child("set grid_path /data\nmain\n", [] {
        RES_put("model", "eta");
        char buf[81] = "old";
        char *got = ZEM_promptl("Menu? ", buf);
        return text_of(got) + "|" + resource("grid_path");
    });
    EXPECT_EQ(r.result, "main|(null)");
    EXPECT_EQ(r.out, "Menu? Set resources\nmodel: eta\n\nMenu? ");
}

TEST(Prompt, PromptlAllocatesAndCutsToNineteen)
{
    ChildResult r = run_in_child("abcdefghijklmnopqrstuvwxyz\n", [] {
        char *got = ZEM_promptl("? ", nullptr);
        std::string text = text_of(got);
        free(got);
        return text;
    });
    EXPECT_EQ(r.result, "abcdefghijklmnopqrs");
}

// The answers are one piece of outside text, under the rules of every
// other: a line longer than an answer holds (79 characters) and one with
// a NUL byte are named with their line and passed over, and the question
// is asked again; the run then ends with the damaged-input status.  A line
// of exactly 79 characters is one answer, its newline included; a CR
// before the newline is dropped.  An answer ends with the end of the input
// as with a newline: a last line without one is whole.
TEST(Prompt, DamagedAnswersAreNamedAndAskedAgain)
{
    const struct {
        const char *kind;
        std::string input;
        const char *result;   // the answers, then the run's status
        const char *named;    // after "ZEM_prompts: standard input: ", or null
    } cases[] = {
        {"79 characters", std::string(79, 'c') + "\n42\n", "ccccccccc|42|0", nullptr},
        {"CR line ends", "file.grb\r\n42\r\n", "file.grb|42|0", nullptr},
        {"long", std::string(79, 'a') + "bbbb\nfile.grb\n42\n", "file.grb|42|13",
         "line 1: Line longer than 79 characters"},
        {"NUL byte", std::string("fi\0le\nfile.grb\n42\n", 19), "file.grb|42|13", "line 1: NUL byte in the line"},
        {"no newline at the end", "file.grb\n4", "file.grb|4|0", nullptr},
        {"long at the end", "file.grb\n" + std::string(80, '4'), "", "line 2: Line longer than 79 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        ChildResult r = run_in_child(c.input, [] {
            char first[128] = "";
            ZEM_prompts("", first, 10);
            const int n = ZEM_promptd("");
            return zemtest::cat(first, "|", std::to_string(n), "|", std::to_string(ZEM_get_status()));
        });
        EXPECT_EQ(r.result, c.result);
        if (!c.named) {
            EXPECT_EQ(r.err, "");
        } else if (std::string(c.kind) == "long at the end") {
            // passed over, then the input ends: the run ends there
            EXPECT_EQ(r.err, zemtest::cat("ZEM_promptd: standard input: ", c.named, "\nEnd of input\n"));
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
        } else {
            EXPECT_EQ(r.err, zemtest::cat("ZEM_prompts: standard input: ", c.named, "\n"));
        }
    }
}

TEST(Prompt, EndOfInputEndsTheProgram)
{
    const struct {
        const char *input, *err;
    } cases[] = {
        {"", "End of input\n"},
        {"set x=1\n", "End of input\n"},
        {"abc\n", "ZEM_promptd: Not a whole number: \"abc\" (prompt)\nEnd of input\n"},
    };
    for (const auto &c : cases) {
        ChildResult r = run_in_child(c.input, [] {
            ZEM_promptd("Number? ");
            return std::string("returned");
        });
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.result, "") << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
}

/* ---- Number prompts ---- */

TEST(Prompt, NumberPrompts)
{
    struct Case {
        const char *input;
        float f;
        int d;
    };
    const Case cases[] = {
        {"\n",                     0.0f,  0},
        {"7 m\n",                  7.0f,  7},    // the number is the first word
        {"   7 m\n",               7.0f,  7},
        {"+2\n",                   2.0f,  2},
        {"set a=1\n3\n",           3.0f,  3},
    };
    for (const Case &c : cases) {
        ChildResult f = run_in_child(c.input, [] { return std::to_string(ZEM_promptf("F? ")); });
        ChildResult d = run_in_child(c.input, [] { return std::to_string(ZEM_promptd("D? ")); });
        EXPECT_FLOAT_EQ(std::stof(f.result), c.f) << c.input;
        EXPECT_EQ(d.result, std::to_string(c.d)) << c.input;
        EXPECT_EQ(f.err + d.err, "") << c.input;
    }
}

// A word that is not wholly a number (a letter for a digit, a decimal
// comma, trailing characters, a doubled point, a number no float or int
// holds, "nan") is named with the word and "prompt", and the question is
// asked again; the next answer is taken.  A typed answer asked again is
// no damage of the run.
TEST(Prompt, NumbersAreWholeWords)
{
    const struct {
        const char *word;
        bool is_float;   // a float, though no int
        float f;
    } cases[] = {
        {"12abc", false, 0}, {"1O", false, 0}, {"1,5", false, 0}, {"1..5", false, 0}, {"abc", false, 0},
        {"nan", false, 0}, {"-inf", false, 0}, {"1e999", false, 0}, {"7.5", true, 7.5f},
        {"99999999999999", true, 1e14f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        const std::string input = zemtest::cat(c.word, "\n5\n");
        ChildResult f = run_in_child(input, [] {
            const float got = ZEM_promptf("F? ");
            return zemtest::cat(std::to_string(got), " ", std::to_string(ZEM_get_status()));
        });
        ChildResult d = run_in_child(input, [] {
            const int got = ZEM_promptd("D? ");
            return zemtest::cat(std::to_string(got), " ", std::to_string(ZEM_get_status()));
        });
        EXPECT_EQ(d.result, "5 0");
        EXPECT_EQ(d.err, zemtest::cat("ZEM_promptd: Not a whole number: \"", c.word, "\" (prompt)\n"));
        EXPECT_EQ(d.out, "D? D? ");
        if (c.is_float) {
            EXPECT_EQ(f.result, std::to_string(c.f) + " 0");
            EXPECT_EQ(f.err, "");
        } else {
            EXPECT_EQ(f.result, std::to_string(5.0f) + " 0");
            EXPECT_EQ(f.err, zemtest::cat("ZEM_promptf: Not a number: \"", c.word, "\" (prompt)\n"));
        }
    }
}

/* ---- Menus ---- */

namespace {

// Builds a menu of n rows named "Row k" (answer word "rk", index 100 + k),
// all shown in variant 0, behind a back row and ended by a null name.
struct TestMenu {
    std::vector<std::string> names, abbrs;
    std::vector<MENU_item> rows;
    explicit TestMenu(int n)
    {
        names.push_back("Return to main menu");
        abbrs.push_back("back");
        for (int k = 1; k <= n; k++) {
            names.push_back(zemtest::cat("Row ", std::to_string(k)));
            abbrs.push_back(zemtest::cat("r", std::to_string(k)));
        }
        for (size_t i = 0; i < names.size(); i++) {
            MENU_item item = {names[i].c_str(), abbrs[i].c_str(), static_cast<int>(i == 0 ? 50 : 100 + i), {1}};
            rows.push_back(item);
        }
        rows.push_back(MENU_item{nullptr, nullptr, 0, {0}});
    }
};

std::string printed(const MENU_item *menu, int variant, int flag)
{
    ChildResult r = run_in_child("", [menu, variant, flag] {
        return std::to_string(MENU_print("Title", menu, variant, flag));
    });
    EXPECT_EQ(r.result, "1");
    return r.out;
}

std::string cell(int n, const char *name, bool eol)
{
    char buf[64];
    snprintf(buf, sizeof buf, eol ? " %2d: %-30s\n" : " %2d: %-30s ", n, name);
    return buf;
}

// Rows: back, three choices, a separator, one choice hidden in variant 0
// and shown in variant 1, one more choice.
const MENU_item small_menu[] = {
    {"Return to main menu", "main",  0,  {1, 1}},
    {"Skew-T",              "skewt", 11, {1, 1}},
    {"Stuve",               "stuve", 12, {1, 0}},
    {"Emagram",             "emag",  13, {1, 1}},
    {"-",                   "sep",   14, {1, 1}},
    {"Tephigram",           "teph",  15, {0, 1}},
    {"Hodograph",           "hodo",  16, {1, 1}},
    {nullptr,               nullptr, 0,  {0}},
};

} // namespace

TEST(Menu, OneColumnUpToTwelveRows)
{
    TestMenu m(12);
    std::string expect = "Title\n";
    for (int k = 1; k <= 12; k++) expect += cell(k, m.names[k].c_str(), true);
    expect += "  0: Return to main menu           \n -1: Exit program                  \n\n";
    EXPECT_EQ(printed(m.rows.data(), 0, 3), expect);
}

TEST(Menu, TwoColumnsFromThirteenRows)
{
    // 13 rows: seven lines, the seventh holding row 7 alone.
    TestMenu odd(13);
    std::string expect = "Title\n";
    for (int i = 1; i <= 6; i++) expect += cell(i, odd.names[i].c_str(), false) + cell(i + 7, odd.names[i + 7].c_str(), true);
    expect += cell(7, "Row 7", true);
    expect += "  0: Return to main menu             -1: Exit program                  \n\n";
    EXPECT_EQ(printed(odd.rows.data(), 0, 3), expect);

    // 14 rows: the seventh line holds rows 7 and 14.
    TestMenu even(14);
    expect = "Title\n";
    for (int i = 1; i <= 7; i++) expect += cell(i, even.names[i].c_str(), false) + cell(i + 7, even.names[i + 7].c_str(), true);
    expect += "  0: Return to main menu           \n\n";
    EXPECT_EQ(printed(even.rows.data(), 0, 2), expect);
}

TEST(Menu, FlagRowsAndSeparators)
{
    const std::string rows_v0 = cell(1, "Skew-T", true) + cell(2, "Stuve", true) + cell(3, "Emagram", true) +
                                " --------------------               \n" + cell(5, "Hodograph", true);
    struct Case {
        int flag;
        const char *tail;
    };
    const Case cases[] = {
        {0, "\n"},
        {1, "  0: Exit program                  \n\n"},
        {2, "  0: Return to main menu           \n\n"},
        {3, "  0: Return to main menu           \n -1: Exit program                  \n\n"},
        {4, " 99: Help                          \n\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printed(small_menu, 0, c.flag), "Title\n" + rows_v0 + c.tail) << c.flag;

    // Variant 1 hides Stuve and shows Tephigram, renumbering the rows.
    std::string v1 = printed(small_menu, 1, 0);
    EXPECT_EQ(v1, "Title\n" + cell(1, "Skew-T", true) + cell(2, "Emagram", true) +
                      " --------------------               \n" + cell(4, "Tephigram", true) +
                      cell(5, "Hodograph", true) + "\n");
    // A variant outside 0-9 shows no rows.
    EXPECT_EQ(printed(small_menu, 10, 0), "Title\n\n");
}

TEST(Menu, ProcessMapsAnswersToRows)
{
    struct Case {
        const char *answer;
        int variant, flag;
        int index;
        const char *word;  // left in the answer buffer
    };
    const Case cases[] = {
        {"2",         0, 3, 12,    "stuve"},
        {"STUVE",     0, 3, 12,    "stuve"},
        {"hodograph", 0, 3, 16,    "hodo"},   // the name matches too
        {"4",         0, 3, 14,    "sep"},    // a separator has its number
        {"0",         0, 3, 0,     "0"},
        {"-1",        0, 3, -1,    "-1"},
        {"Main",      0, 3, 0,     "Main"},
        {"Main",      0, 1, 0,     "main"},   // without flag 2: row 0's answer word
        {"-1",        0, 2, MISSING, "-1"},   // no exit row
        {"0",         0, 0, MISSING, "0"},    // no back row
        {"6",         0, 3, MISSING, "6"},    // beyond the shown rows
        {"99",        0, 3, MISSING, "99"},
        {"teph",      0, 3, MISSING, "teph"}, // hidden in variant 0
        {"teph",      1, 3, 15,    "teph"},
        {"2",         1, 3, 13,    "emag"},
        {"nothing",   0, 3, MISSING, "nothing"},
        {"2x",        0, 3, MISSING, "2x"},   // a number is the whole word
        {"2.0",       0, 3, MISSING, "2.0"},
        {"+2",        0, 3, MISSING, "+2"},   // a number has no '+'
        {"99999999999", 0, 3, MISSING, "99999999999"},
    };
    for (const Case &c : cases) {
        std::string input = std::string(c.answer) + "\n";
        ChildResult r = run_in_child(input, [&c] {
            char word[20] = "";
            int index = MENU_process("Title", small_menu, c.variant, "Choose: ", word, c.flag);
            return std::to_string(index) + "|" + word;
        });
        EXPECT_EQ(r.result, std::to_string(c.index) + "|" + c.word) << c.answer << " flag " << c.flag;
    }
}

TEST(Menu, BackRowAnswerWordGivesItsIndex)
{
    // Row 0 answers "back" with index 50, apart from the number 0 and "main".
    TestMenu m(3);
    struct Case {
        const char *answer;
        int index;
    };
    const Case cases[] = {{"back", 50}, {"BACK", 50}, {"0", 0}, {"main", 0}, {"-1", -1}, {"r2", 102}};
    for (const Case &c : cases) {
        ChildResult r = run_in_child(std::string(c.answer) + "\n", [&m] {
            char word[20] = "";
            return std::to_string(MENU_process("Title", m.rows.data(), 0, "? ", word, 3));
        });
        EXPECT_EQ(r.result, std::to_string(c.index)) << c.answer;
    }
}

TEST(Menu, QuestionMarkListsAnswerWords)
{
    ChildResult r = run_in_child("?\nemag\n", [] {
        char word[20] = "";
        return std::to_string(MENU_process("Title", small_menu, 0, "Choose: ", word, 3));
    });
    EXPECT_EQ(r.result, "13");
    // The menu is printed once; the list follows the first prompt.
    std::string list = "Choose: main,skewt,stuve,emag,sep,hodo\n\nChoose: ";
    ASSERT_GE(r.out.size(), list.size());
    EXPECT_EQ(r.out.substr(r.out.size() - list.size()), list);
    EXPECT_EQ(r.out.find("Title"), r.out.rfind("Title"));
}

TEST(Menu, SetAtAMenuListsAndAsksAgain)
{
    ChildResult r = run_in_child("set\n1\n", [] {
        RES_put("model", "eta");
        char word[20] = "";
        return std::to_string(MENU_process("Title", small_menu, 0, "Choose: ", word, 3));
    });
    EXPECT_EQ(r.result, "11");
    EXPECT_NE(r.out.find("Choose: Set resources\nmodel: eta\n\nChoose: "), std::string::npos) << r.out;
}

TEST(Menu, SearchAbbreviationAndCheck)
{
    struct Case {
        const char *item;
        int index;
    };
    const Case cases[] = {
        {"MAIN", 0}, {"Return to main menu", 0}, {"teph", 15},  // whole table, variants ignored
        {"sKeW-t", 11}, {"nothing", MISSING},
    };
    for (const Case &c : cases) EXPECT_EQ(MENU_search(c.item, small_menu), c.index) << c.item;

    EXPECT_STREQ(MENU_get_abbr(15, small_menu), "teph");
    EXPECT_STREQ(MENU_get_abbr(0, small_menu), "main");
    EXPECT_EQ(MENU_get_abbr(99, small_menu), nullptr);

    EXPECT_EQ(MENU_check(12, small_menu, 0), 1);
    EXPECT_EQ(MENU_check(12, small_menu, 1), 0);
    EXPECT_EQ(MENU_check(15, small_menu, 1), 1);
    EXPECT_EQ(MENU_check(99, small_menu, 0), 0);
    EXPECT_EQ(MENU_check(12, small_menu, 10), 0);
}

/* ---- Menu files ---- */

namespace {

// Rule test of the callers: shown when the rule names the model "gfs".
int model_rule(const char *rule) { return strcmp(rule, "mo=gfs") == 0; }

// A time-menu-sized table: back row, 38 rows to fill, the end row.
struct FileMenu {
    MENU_item rows[40] = {};
    FileMenu()
    {
        rows[0] = MENU_item{"Return to main menu", "main", 0, {1}};
        rows[1] = MENU_item{"Built in", "b", 7, {1}};
    }
};

int read_menu(const std::string &text, MENU_item *rows, int n)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("menu.tim", text);
    FILE *fp = fopen("menu.tim", "r");
    int filled = MENU_read_file(fp, rows, n, model_rule);
    fclose(fp);
    return filled;
}

} // namespace

TEST(MenuFile, EntriesFillShownRows)
{
    FileMenu m;
    int filled = read_menu("00  Analysis_time 1\n"
                           "hidden Never_shown 0\n"
                           "06 6_hour_forecast_ mo=gfs\n"
                           "\n"
                           "09 Other_model mo=eta\n"
                           "12 Twelve_hour 1\n"
                           "toolongword Cut_word 1\n",
                           m.rows, 40);
    ASSERT_EQ(filled, 4);
    struct Row {
        const char *abbr, *name;
    };
    const Row expect[] = {
        {"00", "Analysis time"}, {"06", "6 hour forecast "}, {"12", "Twelve hour"}, {"toolongw", "Cut word"},
    };
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(m.rows[i + 1].abbr, expect[i].abbr) << i;
        EXPECT_STREQ(m.rows[i + 1].name, expect[i].name) << i;
        EXPECT_EQ(m.rows[i + 1].index, 1);
        EXPECT_EQ(m.rows[i + 1].disp[0], 1);
    }
    EXPECT_EQ(m.rows[5].name, nullptr);
    EXPECT_STREQ(m.rows[0].name, "Return to main menu");  // row 0 stays

    // Reading again reuses the rows' buffers.
    const char *buffer = m.rows[1].name;
    ASSERT_EQ(read_menu("18 Eighteen 1\n", m.rows, 40), 1);
    EXPECT_EQ(m.rows[1].name, buffer);
    EXPECT_STREQ(m.rows[1].name, "Eighteen");
    EXPECT_EQ(m.rows[2].name, nullptr);
}

TEST(MenuFile, FullTableKeepsItsEndRow)
{
    std::string text;
    for (int i = 1; i <= 50; i++) text += zemtest::cat("h", std::to_string(i), " Hour_", std::to_string(i), " 1\n");
    FileMenu m;
    EXPECT_EQ(read_menu(text, m.rows, 40), 38);
    EXPECT_STREQ(m.rows[38].abbr, "h38");
    EXPECT_EQ(m.rows[39].name, nullptr);

    // Continuation lines belong to their entry; a file of hidden entries
    // leaves the back row only.
    FileMenu v;
    EXPECT_EQ(read_menu("t Temp 1 tmp-\\\n  500\n0 zero 0\n", v.rows, 40), 1);
    EXPECT_STREQ(v.rows[1].abbr, "t");
    EXPECT_EQ(v.rows[2].name, nullptr);
    FileMenu h;
    EXPECT_EQ(read_menu("a A 0\nb B mo=eta\n", h.rows, 40), 0);
    EXPECT_EQ(h.rows[1].name, nullptr);

    EXPECT_EQ(MENU_read_file(nullptr, m.rows, 40, model_rule), -1);
}

// A menu-file line with a NUL byte, one of fewer than three words, one
// longer than the reader keeps and a last line without its newline are
// named with the file and the line and passed over (the next entry takes
// the row); the run ends with the damaged-input status.  CR LF line ends
// and the variable menu's definition after the rule read clean.
TEST(MenuFile, DamagedLinesAreNamedAndPassedOver)
{
    const std::string nul(1, '\0');
    const struct {
        const char *kind;
        std::string line;     // the second line of three
        const char *named;    // after "MENU_read_file: <file>: line 2: ", or null
        const char *rows;     // the answer words filled
    } cases[] = {
        {"whole", "06 Six_hours 1", nullptr, "00,06,12"},
        {"CR line ends", "06 Six_hours 1\r", nullptr, "00,06,12"},
        {"definition after the rule", "06 Six_hours 1 t:500 + z:500", nullptr, "00,06,12"},
        {"NUL byte", "06 Six_h" + nul + "ours 1", "NUL byte in the line", "00,12"},
        {"cut", "06 Six_hours", "Line of 2 fields, not 3", "00,12"},
        {"long", "06 Six_hours 1 " + std::string(65536, 'x'), "Line longer than 65536 characters", "00,12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string dir = zemtest::enter_scratch_dir();
        zemtest::write_file("menu.tim", "00 Analysis 1\n" + c.line + "\n12 Twelve 1\n");
        const std::string path = std::filesystem::canonical(dir + "/menu.tim").string();
        ChildResult r = run_in_child("", [] {
            FileMenu m;
            FILE *fp = fopen("menu.tim", "r");
            const int filled = MENU_read_file(fp, m.rows, 40, model_rule);
            fclose(fp);
            std::string words;
            for (int i = 1; i <= filled; i++) words += std::string(i > 1 ? "," : "") + m.rows[i].abbr;
            return words + " " + std::to_string(ZEM_get_status());
        });
        EXPECT_EQ(r.result, zemtest::cat(c.rows, c.named ? " 13" : " 0"));
        EXPECT_EQ(r.err, c.named ? zemtest::cat("MENU_read_file: ", path, ": line 2: ", c.named, "\n") : "");
    }

    // a last entry cut inside its line
    const std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file("menu.tim", "00 Analysis 1\n06 Six_hou");
    ChildResult r = run_in_child("", [] {
        FileMenu m;
        FILE *fp = fopen("menu.tim", "r");
        const int filled = MENU_read_file(fp, m.rows, 40, model_rule);
        fclose(fp);
        return std::to_string(filled) + " " + std::to_string(ZEM_get_status());
    });
    EXPECT_EQ(r.result, "1 13");
    EXPECT_EQ(r.err, zemtest::cat("MENU_read_file: ", std::filesystem::canonical(dir + "/menu.tim").string(),
                                  ": line 2: Last line without its newline\n"));
}

/* ---- Menu numbers and words ---- */

namespace {

// Rows r1 to r6, then a row whose answer word is "+6".
const MENU_item plus_menu[] = {
    {"Return to main menu", "back", 50, {1}},
    {"Row 1", "r1", 101, {1}}, {"Row 2", "r2", 102, {1}}, {"Row 3", "r3", 103, {1}},
    {"Row 4", "r4", 104, {1}}, {"Row 5", "r5", 105, {1}}, {"Row 6", "r6", 106, {1}},
    {"Plus", "+6", 7, {1}},
    {nullptr, nullptr, 0, {0}},
};

// MENU_process's index and the word it left, for one input.
std::string menu_answer(const MENU_item *menu, const std::string &input)
{
    ChildResult r = run_in_child(input, [menu] {
        char word[20] = "";
        const int index = MENU_process("Title", menu, 0, "? ", word, MENU_BACK | MENU_EXIT);
        return std::to_string(index) + "|" + word;
    });
    EXPECT_EQ(r.err, "") << input;
    EXPECT_EQ(r.status, 0) << input;
    return r.result;
}

} // namespace

// A menu number is an optional '-' and digits ("06" is row 6, "-01" the
// exit row); blanks around an answer, TABs as much as spaces, are no part
// of it; an answer of several words is taken whole, never its first
// word alone.  Any other answer is a word: "+6" answers the row whose answer
// word it is, and nothing when no row has it.  Each answer is also taken
// as the last line of the input without its newline.
TEST(Menu, NumbersAreAnOptionalMinusAndDigits)
{
    const struct {
        const char *answer;
        const char *expect;   // index | word left
    } cases[] = {
        {"6", "106|r6"},      {"06", "106|r6"},     {"006", "106|r6"},   {" 6 ", "106|r6"},
        {"\t6\t", "106|r6"},  {" \t6", "106|r6"},   {"7", "7|+6"},       {"+6", "7|+6"},
        {"\t+6 ", "7|+6"},    {"PLUS", "7|+6"}, {"\tr2 ", "102|r2"}, {"-1", "-1|-1"},
        {"-01", "-1|-01"},    {"0", "0|0"},         {"-0", "0|-0"},      {"8", "-9999|8"},
        {"-2", "-9999|-2"},   {"+2", "-9999|+2"},   {"+06", "-9999|+06"}, {"+-1", "-9999|+-1"},
        {"-", "-9999|-"},     {"--1", "-9999|--1"}, {"6.", "-9999|6."},  {"6 7", "-9999|6 7"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(menu_answer(plus_menu, zemtest::cat(c.answer, "\n")), c.expect) << "[" << c.answer << "]";
        EXPECT_EQ(menu_answer(plus_menu, c.answer), c.expect) << "[" << c.answer << "] at the end of the input";
    }

    // rows read from a menu file: "+6" is the word of the first, while
    // "06" stays a number, beyond the two rows shown
    zemtest::enter_scratch_dir();
    zemtest::write_file("menu.tim", "+6 Plus_six 1\n06 Six 1\n");
    FileMenu m;
    FILE *fp = fopen("menu.tim", "r");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(MENU_read_file(fp, m.rows, 40, model_rule), 2);
    fclose(fp);
    const struct {
        const char *answer, *expect;
    } file_cases[] = {{"+6", "1|+6"}, {"\t+6", "1|+6"}, {"1", "1|+6"}, {"2", "1|06"}, {"06", "-9999|06"},
                      {"+2", "-9999|+2"}, {"six", "1|06"}};
    for (const auto &c : file_cases) EXPECT_EQ(menu_answer(m.rows, zemtest::cat(c.answer, "\n")), c.expect) << c.answer;
}

/* ---- Every prompt of the system ---- */

namespace {

// A run named "dravik" whose tables are looked up in dir.
void run_in(const std::string &dir)
{
    static const char *args[] = {"dravik", nullptr};   // the store keeps the pointer
    RES_setCL(1, const_cast<char **>(args));
    RES_put("file_path", (dir + "/").c_str());
}

// The system's menus, each asked in a run named "dravik" in a scratch
// folder that holds the menu's file when one is given: what the caller
// was handed.
std::string ask_time(const std::string &tim_file = "")
{
    const std::string dir = zemtest::enter_scratch_dir();
    run_in(dir);
    if (!tim_file.empty()) zemtest::write_file(dir + "/dravik.tim", tim_file);
    const int res = GRD_prompt_time();
    return zemtest::cat(std::to_string(res), " ", std::to_string(FLAG_get(FL_time)));
}

std::string ask_level(const std::string &lev_file = "")
{
    const std::string dir = zemtest::enter_scratch_dir();
    run_in(dir);
    if (!lev_file.empty()) zemtest::write_file(dir + "/dravik.lev", lev_file);
    const int res = UPA_prompt_level();
    return zemtest::cat(std::to_string(res), " ", std::to_string(FLAG_get(FL_level)), " ",
                        std::to_string(FLAG_get(FL_ltype)));
}

std::string ask_variable(const std::string &var_file)
{
    const std::string dir = zemtest::enter_scratch_dir();
    run_in(dir);
    zemtest::write_file(dir + "/dravik.var", var_file);
    GRD_in_file();
    const int res = GRD_prompt_variable();
    return zemtest::cat(std::to_string(res), " ", GRD_get_variable());
}

std::string ask_plot_type()
{
    FLAG_set(FL_plot_type, MISSING);
    const int res = THERM_prompt_plot_type();
    return zemtest::cat(std::to_string(res), " ", std::to_string(FLAG_get(FL_plot_type)));
}

// The answers with blanks around each line, a TAB and a space.
std::string with_blanks(const std::string &answers)
{
    std::string out = "\t";
    for (char c : answers) out += c == '\n' ? std::string(" \t\n\t") : std::string(1, c);
    return out + " \t\n";
}

} // namespace

// Every question reads its answer through the one path of the prompts: an
// answer ended by the end of the input rather than a newline is whole
// (nothing named, no damage), and blanks around it, TABs as much as
// spaces, are no part of it.  Each prompt is asked in a child with its
// answers three ways: ended by a newline, by the end of the input, and
// with blanks around each line.
TEST(Prompt, EveryPromptTakesAnAnswerEndedByTheInput)
{
    using std::to_string;
    struct Row {
        const char *what;
        const char *answers;
        std::function<std::string()> ask;
        const char *expect;
    };
    const Row rows[] = {
        {"word", "main", [] { return text_of(ZEM_promptl("? ", nullptr)); }, "main"},
        {"float", "7.5", [] { return to_string(ZEM_promptf("? ")); }, "7.500000"},
        {"int", "-42", [] { return to_string(ZEM_promptd("? ")); }, "-42"},
        {"file name", "24051012",
         [] {
             const std::string dir = zemtest::enter_scratch_dir();
             zemtest::write_file(dir + "/24051012.grb", "GRIB data 12");
             RES_put("grid_path", dir.c_str());
             char tmpl[] = "@%G/%y%m%d%h.grb";
             FILE_set_name(tmpl);
             return to_string(FILE_get_file_only("Enter the grid filename: ", nullptr));
         },
         "1"},
        {"overwrite", "app",
         [] {
             zemtest::enter_scratch_dir();
             zemtest::write_file("out.ps", "x");
             return to_string(FILE_overwrite("out.ps", 2));
         },
         "2"},
        {"station or position", "KPIA",
         [] {
             run_in(zemtest::fixture("cty"));
             RES_put("city_file", "stations.cty");
             char id[GRD_ID_LEN] = "";
             float lat = 0, lon = 0;
             const int res = GRD_prompt_id(id, &lat, &lon);
             return zemtest::cat(to_string(res), " ", id, " ", to_string(lat));
         },
         "1 KPIA 40.669998"},
        {"upper-air station", "ATS",
         [] {
             MESS_set_page(0);
             if (!UPA_open_file(zemtest::fixture("upa/ats.upa4").c_str())) return std::string("unopened");
             std::unique_ptr<UPA_report> report(new UPA_report{});
             UPA_initialize(report.get());
             return zemtest::cat(to_string(UPA_prompt_station(report.get())), " ", report->id);
         },
         "1 ATS"},
        {"time menu", "3", [] { return ask_time(); }, "1 12"},
        {"level menu", "850mb", [] { return ask_level(); }, "1 850 100"},
        {"variable menu", "hgt", [] { return ask_variable("t500 Temp_500 1 t\nhgt Height 1 gh\n"); }, "1 hgt"},
        {"plot type menu", "hodo", ask_plot_type, "1 69"},
        {"device", "p",
         [] {
             int type = 0;
             GPH_device_prompt(&type);
             return to_string(type);
         },
         "4"},
        {"contour interval", "2.5", [] { return to_string(CONT_prompt_intrvl()); }, "2.500000"},
        {"region menu", "sw",
         [] {
             run_in(zemtest::enter_scratch_dir());
             Domain d{};
             DOM_init(&d);
             const int res = DOM_prompt_region(&d, 1);
             return to_string(res) + " " + to_string(d.clat);
         },
         "2 37.000000"},
        {"region centre", "var\n40\n-90",
         [] {
             run_in(zemtest::enter_scratch_dir());
             Domain d{};
             DOM_init(&d);
             const int res = DOM_prompt_region(&d, 1);
             return zemtest::cat(to_string(res), " ", to_string(d.clat), " ", to_string(d.clon));
         },
         "2 40.000000 -90.000000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        for (const std::string &input : {zemtest::cat(row.answers, "\n"), std::string(row.answers), with_blanks(row.answers)}) {
            ChildResult r = run_in_child(input, row.ask);
            EXPECT_EQ(r.result, row.expect) << "[" << input << "]\n" << r.err;
            // the tables the questions look up may be missing: no matter
            EXPECT_EQ(r.err.find("standard input"), std::string::npos) << "[" << input << "]\n" << r.err;
            EXPECT_EQ(r.err.find("End of input"), std::string::npos) << "[" << input << "]\n" << r.err;
            EXPECT_EQ(r.status, 0) << "[" << input << "]";
        }
    }
}

/* ---- Row names typed whole ---- */

namespace {

// A menu of long names: the back row's 23 characters, a name of 30 (the
// most a menu file's name holds) and one of 79 (the most an answer holds).
const std::string name79(79, 'n');
const MENU_item long_menu[] = {
    {"Return to previous menu", "back", 50, {1}},
    {"Temperature at 500 mb isobaric", "t500", 101, {1}},
    {"Height", "hgt", 102, {1}},
    {name79.c_str(), "n79", 103, {1}},
    {nullptr, nullptr, 0, {0}},
};

} // namespace

// An answer is matched whole against the rows' answer words and names,
// however long the name: in any case, blanks and TABs around it and
// between its words being none of it.  An answer of several words that
// is no row's whole name (a word missing, one more, another order) is
// refused whole, its first word never taken alone, and the caller is
// handed it cut to the 19 characters its buffer holds.
TEST(Menu, RowNamesAreTypedWhole)
{
    const struct {
        std::string answer;
        const char *expect;   // index | word left
    } cases[] = {
        {"Return to previous menu", "50|back"},
        {"\tRETURN to Previous menu ", "50|back"},
        {"Return  to\tprevious menu", "50|back"},
        {"Temperature at 500 mb isobaric", "101|t500"},
        {" temperature AT 500 MB isobaric\t", "101|t500"},
        {name79, "103|n79"},
        {std::string(79, 'N'), "103|n79"},
        {"Return to previous", "-9999|Return to previous"},
        {"Return to previous menu now", "-9999|Return to previous "},
        {"to previous menu", "-9999|to previous menu"},
        {"previous Return to menu", "-9999|previous Return to "},
        {"Temperature at 500 mb", "-9999|Temperature at 500 "},
        {"back to", "-9999|back to"},
        {"Height Height", "-9999|Height Height"},
        {name79.substr(1), "-9999|nnnnnnnnnnnnnnnnnnn"},
        {"hgt", "102|hgt"},
        {"2", "102|hgt"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(menu_answer(long_menu, c.answer + "\n"), c.expect) << "[" << c.answer << "]";
        EXPECT_EQ(menu_answer(long_menu, c.answer), c.expect) << "[" << c.answer << "] at the end of the input";
    }
    // a caller with room for the whole answer is handed it whole, up to
    // the room it gives; a row's answer word as before
    const struct {
        std::string answer;
        size_t size;
        std::string expect;
    } room_cases[] = {
        {"Return to previous menu now", 80, "-9999|Return to previous menu now"},
        {name79.substr(1), 80, "-9999|" + name79.substr(1)},
        {name79.substr(1), 30, "-9999|" + name79.substr(0, 29)},
        {name79.substr(1), 8, "-9999|" + name79.substr(0, 19)},
        {"\tRETURN to Previous menu ", 80, "50|back"},
        {name79, 80, "103|n79"},
    };
    for (const auto &c : room_cases) {
        ChildResult r = run_in_child(c.answer + "\n", [&c] {
            char word[PROMPT_LEN] = "";
            const int index = MENU_process_into("Title", long_menu, 0, "? ", word, c.size, MENU_BACK | MENU_EXIT);
            return std::to_string(index) + "|" + word;
        });
        EXPECT_EQ(r.result, c.expect) << "[" << c.answer << "] in " << c.size;
    }

    // the same rule finds a row by its name in the whole table
    EXPECT_EQ(MENU_search(" return TO previous\tmenu", long_menu), 50);
    EXPECT_EQ(MENU_search("Return to previous", long_menu), MISSING);
}

// Every menu of the system answers to its rows' names typed whole, the
// back rows' names of more than 19 characters and the longest names a
// menu file holds (30 characters) among them, and refuses a name with a
// word missing or one more as it refuses any word no row has: the time
// menu names it and asks again, the level menu names it and goes back,
// the plot-type menu ends the run, the variable menu hands it on as a
// request, the region menu names it and asks again.  Each answer is typed
// in another case and with blanks and TABs around it, and its menu asked
// in a child; a second answer follows for the menus that ask again.
TEST(Menu, EveryMenuTakesItsRowNamesWhole)
{
    const std::map<std::string, std::function<std::string()>> menus = {
        {"time", [] { return ask_time(); }},
        {"time file", [] { return ask_time("h06 Six_hour_forecast_of_the_run 1\nh12 Twelve_hours_from_the_analysis 1\n"); }},
        {"level", [] { return ask_level(); }},
        {"level file", [] { return ask_level("700mb Seven_hundred_hectopascals_lvl 1\n850mb 850_mb 1\n"); }},
        {"plot", ask_plot_type},
        {"variable", [] { return ask_variable("t500 Temperature_at_500_mb_isobaric 1 t:500\nhgt Height 1 gh\n"); }},
        {"region",
         [] {
             run_in(zemtest::data_path(""));
             Domain d{};
             DOM_init(&d);
             const int res = DOM_prompt_region(&d, 1);
             return zemtest::cat(std::to_string(res), " ", std::to_string(d.clat));
         }},
    };
    const struct {
        const char *menu;
        const char *answer;
        const char *expect;   // what the menu's caller got
        const char *named;    // what it said on the error stream, or null
    } cases[] = {
        {"time", "Back to previous menu", "0 0", nullptr},
        {"time", "Initialized", "1 0", nullptr},
        {"time", "12 HOUR", "1 12", nullptr},
        {"time", "Back to previous", "1 12", "Not a forecast time: Back to previous\n"},
        {"time", "Back to previous menu now", "1 12", "Not a forecast time: Back to previous menu now\n"},
        {"time", "12 hour later", "1 12", "Not a forecast time: 12 hour later\n"},
        {"time file", "Back to previous menu", "0 0", nullptr},
        {"time file", "six HOUR forecast of the run", "1 6", nullptr},
        {"time file", "Twelve hours from the analysis", "1 12", nullptr},
        {"time file", "Twelve hours from the", "1 12", "Not a forecast time: Twelve hours from the\n"},
        {"level", "Back to previous menu", "0 0 0", nullptr},
        {"level", "WHOLE sounding", "1 0 0", nullptr},
        {"level", "Back previous menu", "0 0 0", "Not a level: Back previous menu\n"},
        {"level file", "Back to previous menu", "0 0 0", nullptr},
        {"level file", "seven hundred HECTOPASCALS lvl", "1 700 100", nullptr},
        {"level file", "Seven hundred hectopascals", "0 0 0", "Not a level: Seven hundred hectopascals\n"},
        {"plot", "New station", "0 -9999", nullptr},
        {"plot", "rotated TEPHIGRAM", "1 65", nullptr},
        {"plot", "skew t LOG p", "1 62", nullptr},
        {"plot", "Skew T log", "", nullptr},
        {"variable", "Return to previous menu", "0 back", nullptr},
        {"variable", "temperature at 500 MB isobaric", "1 t500", nullptr},
        {"variable", "Temperature at 500 mb isobaric now", "-9999 Temperature at 500 mb isobaric now", nullptr},
        {"region", "Return to previous menu", "0 -9999.000000", nullptr},
        {"region", "contiguous US", "2 39.000000", nullptr},
        {"region", "Return to menu", "2 37.000000", "Invalid domain\n"},
    };
    const std::map<std::string, const char *> again = {
        {"time", "3"}, {"time file", "h12"}, {"region", "sw"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(zemtest::cat(c.menu, ": ", c.answer));
        const auto next = again.find(c.menu);
        const std::string more = next == again.end() ? "" : zemtest::cat(next->second, "\n");
        for (const std::string &input : {zemtest::cat(c.answer, "\n", more), with_blanks(c.answer) + more}) {
            ChildResult r = run_in_child(input, menus.at(c.menu));
            EXPECT_EQ(r.result, c.expect) << "[" << input << "]\n" << r.err;
            EXPECT_EQ(r.status, 0) << "[" << input << "]";
            if (c.named) {
                EXPECT_NE(r.err.find(c.named), std::string::npos) << "[" << input << "]\n" << r.err;
            } else {
                EXPECT_EQ(r.err.find("Not a"), std::string::npos) << "[" << input << "]\n" << r.err;
            }
        }
    }
}
