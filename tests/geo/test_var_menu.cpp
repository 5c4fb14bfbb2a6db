// Variable menus and the variable file: the display-rule matcher, menu
// building from the file with model and level conditions, the prompt in
// batch and interactive use, listing, searching, and the entry lines.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "testutil.h"
#include "zem.h"

namespace {

// Unset flags, file_path at a scratch directory holding menu.var.
std::string var_dir(const std::string &varfile)
{
    FLAG_reset(MISSING);
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    zemtest::write_file(dir + "/menu.var", varfile);
    zemtest::write_file(dir + "/variable.lup", "11 t Temperature\n7 z Geopotential_height\n");
    return dir;
}

const char *const MENU_FILE =
    "t    Temperature      1                t\n"
    "h    Hidden           0                z\n"
    "a    Model_and_level  mo=gfs&le=500    t\n"
    "b    Model_or_level   mo=gfs,le=500    t\n"
    "c    Forecast_time    ft=0             t\n"
    "d    Unknown_key      xx=gfs           t\n"
    "w    Continued        1                sub(t,\\\n"
    "          t)\n"
    "e    Eta_only         MO=e*            z\n"
    "longword Long_answer_word 1 t\n";

TEST(VarMenuDisplay, RulesMatchTheWholeText)
{
    struct Case {
        const char *rule, *text;
        int expected;
    };
    const Case cases[] = {
        {"gfs", "gfs", 1},      {"gfs", "gfs2", 0},     {"gfs", "GFS", 0},
        {"gfs|eta", "gfs", 1},  {"gfs|eta", "eta", 1},  {"gfs|eta", "gfsx", 0},
        {"~gfs", "eta", 1},     {"~gfs", "gfs", 0},     {"~gfs|gfs", "gfs", 1},
        {"~gfs|gfs", "nam", 1}, {"e*", "eta", 1},       {"e*", "ecmwf", 1},
        {"e*", "gfs", 0},       {"*", "x", 1},          {"*", "anything", 1},
        {"nam?", "nam4", 1},    {"nam?", "nam", 0},     {"nam.", "namx", 1},
        {"[a-c]x", "ax", 1},    {"[a-c]x", "bx", 1},    {"[a-c]x", "cx", 1},
        {"[a-c]x", "dx", 0},    {"[-a]x", "-x", 1},     {"[-a]x", "ax", 1},
        {"[-a]x", "bx", 0},     {"[a-]x", "-x", 1},     {"e*a", "eta", 1},
        {"e*a", "etx", 0},      {"g~fs", "gfs", 1},     {"[a-c", "a", 0},
        // an empty text fails every rule, negated ones too
        {"~gfs", "", 0},        {"*", "", 0},           {"", "gfs", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VAR_menu_display(c.rule, c.text), c.expected) << c.rule << " on " << c.text;
    EXPECT_EQ(VAR_menu_display(nullptr, "gfs"), 0);
    EXPECT_EQ(VAR_menu_display("gfs", nullptr), 0);
}

TEST(VarMenuFile, MenuShowsTheLinesWhoseRulesHold)
{
    std::string dir = var_dir(MENU_FILE);
    ASSERT_EQ(VAR_open_file("menu.var"), 1);
    const char *const names[] = {"Temperature", "Hidden", "Model and level", "Model or level",
                                 "Forecast time", "Unknown key", "Continued", "Eta only",
                                 "Long answer word"};
    // the menu is rebuilt from the context texts each time
    struct Case {
        const char *model, *level;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"gfs", "", {"Temperature", "Model or level", "Continued", "Long answer word"}},
        {"gfs", "500", {"Temperature", "Model and level", "Model or level", "Continued", "Long answer word"}},
        {"eta", "", {"Temperature", "Continued", "Eta only", "Long answer word"}},
        {"", "500", {"Temperature", "Model or level", "Continued", "Long answer word"}},
    };
    std::string answers;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) answers += "back\n";
    zemtest::write_file(dir + "/answers", answers);
    ASSERT_NE(std::freopen((dir + "/answers").c_str(), "r", stdin), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.level);
        VAR_set_model_str(c.model);
        VAR_set_level_str(c.level);
        ASSERT_EQ(VAR_read_menu(), 1);
        char answer[PROMPT_LEN] = "";
        testing::internal::CaptureStdout();
        EXPECT_EQ(VAR_menu("Variables", "Variable: ", answer, 0), 0);
        std::string out = testing::internal::GetCapturedStdout();
        for (const char *name : names) {
            bool want = false;
            for (const std::string &s : c.shown) want = want || s == name;
            EXPECT_EQ(out.find(name) != std::string::npos, want) << name;
        }
    }

    // in batch mode the first row's answer word is the answer
    FLAG_set_batch(1);
    char answer[PROMPT_LEN] = "";
    EXPECT_EQ(VAR_menu("Variables", "Variable: ", answer, 0), 1);
    EXPECT_STREQ(answer, "t");
}

TEST(VarMenuFile, PromptShowsRowsAndListsTheFile)
{
    std::string dir = var_dir(MENU_FILE);
    ASSERT_EQ(VAR_open_file("menu.var"), 1);
    VAR_set_model_str("gfs");
    VAR_set_level_str("");
    VAR_read_menu();

    // "list" prints the file and asks again; the second answer chooses
    zemtest::write_file(dir + "/answers", "list\nw\n");
    ASSERT_NE(std::freopen((dir + "/answers").c_str(), "r", stdin), nullptr);
    char answer[PROMPT_LEN] = "";
    testing::internal::CaptureStdout();
    int res = VAR_menu("Variables", "Variable: ", answer, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(res, 1);
    EXPECT_STREQ(answer, "w");
    EXPECT_NE(out.find(" Abbr    Description\n"), std::string::npos);
    EXPECT_NE(out.find("h        Hidden                                            \n"),
              std::string::npos);
    // the menu shows names with blanks and only the rows whose rules hold;
    // an answer word keeps 8 characters in the menu
    EXPECT_NE(out.find("Model or level"), std::string::npos);
    EXPECT_EQ(out.find("Model and level"), std::string::npos);
    EXPECT_EQ(out.find("Eta only"), std::string::npos);
}

TEST(VarMenuFile, ListingSearchAndContinuationLines)
{
    var_dir(MENU_FILE);
    ASSERT_EQ(VAR_open_file("menu.var"), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VAR_print_file(), -1);
    std::string out = testing::internal::GetCapturedStdout();
    // one row per line of the file; the continuation line is no row of its own
    EXPECT_EQ(out.substr(0, 21), " Abbr    Description\n");
    EXPECT_NE(out.find("w        Continued                                         \n"),
              std::string::npos);
    EXPECT_NE(out.find("longword Long_answer_word"), std::string::npos);
    EXPECT_EQ(out.find("t)"), std::string::npos);
    int rows = 0;
    for (char c : out) rows += c == '\n';
    EXPECT_EQ(rows, 1 + 9);

    char name[VAR_MENU_NAME_LEN] = "unchanged";
    EXPECT_EQ(VAR_search_name_file("B", name), 1);
    EXPECT_STREQ(name, "Model_or_level");
    EXPECT_EQ(VAR_search_name_file("e", name), 1);
    EXPECT_STREQ(name, "Eta_only");
    EXPECT_EQ(VAR_search_name_file("nosuch", name), 0);
    EXPECT_STREQ(name, "Eta_only");

    // the macro of the continued line joins its two lines
    char def[VAR_MACRO_MAX + 1];
    EXPECT_EQ(VAR_lookup("w", def), 1);
    EXPECT_STREQ(def, "sub(t,t)");
}

TEST(VarMenuFile, MissingFileAndBatchDefault)
{
    var_dir(MENU_FILE);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(VAR_open_file("nosuch.var"), 0);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("VAR_open_file: Unable to open var file:"), std::string::npos);
    EXPECT_EQ(VAR_read_menu(), 0);
    char name[VAR_MENU_NAME_LEN] = "";
    EXPECT_EQ(VAR_search_name_file("t", name), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VAR_print_file(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // in batch mode with no menu rows the answer is "def"
    FLAG_set_batch(1);
    char answer[PROMPT_LEN] = "";
    EXPECT_EQ(VAR_menu("Variables", "Variable: ", answer, 0), 1);
    EXPECT_STREQ(answer, "def");

    // with no name, the program's name with ".var" is opened
    char prog[KEY_LEN];
    RES_get_progname(prog);
    zemtest::write_file(std::string(RES_get("file_path")) + "/" + prog + ".var", "x Xname 1 t\n");
    EXPECT_EQ(VAR_open_file(nullptr), 1);
    EXPECT_EQ(VAR_search_name_file("x", name), 1);
    EXPECT_STREQ(name, "Xname");
}

TEST(VarMenuFile, MoreShownLinesThanRowsStopAtTheLastRow)
{
    std::string file;
    for (int i = 0; i < 70; i++) file += zemtest::cat("v", std::to_string(i), " Name_", std::to_string(i), " 1 t\n");
    var_dir(file);
    ASSERT_EQ(VAR_open_file("menu.var"), 1);
    ASSERT_EQ(VAR_read_menu(), 1);
    zemtest::write_file(std::string(RES_get("file_path")) + "/answers", "v47\nv48\n");
    ASSERT_NE(std::freopen((std::string(RES_get("file_path")) + "/answers").c_str(), "r", stdin), nullptr);
    char answer[PROMPT_LEN] = "";
    testing::internal::CaptureStdout();
    // rows 1 to 48 hold lines v0 to v47; the last row ends the table
    EXPECT_EQ(VAR_menu("Variables", "Variable: ", answer, 0), 1);
    EXPECT_NE(VAR_menu("Variables", "Variable: ", answer, 0), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Name 47"), std::string::npos);
    EXPECT_EQ(out.find("Name 48"), std::string::npos);
}

TEST(VarPrint, EntryLinesAndLabels)
{
    var_dir("");
    VAR_data d{};
    VAR_data_init(&d);
    std::strcpy(d.name, "t");
    std::strcpy(d.units, "C");
    std::strcpy(d.format, "co=2");
    d.time = 12;
    d.ltype = 100;
    d.level = 500;
    d.var[0] = 11;
    d.type = PLOT_lcont;
    d.flag = 10;
    testing::internal::CaptureStdout();
    VAR_print(M_print, &d);
    char type_piece[16];
    snprintf(type_piece, sizeof type_piece, "T: %5s ", VAR_print_type(PLOT_lcont));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("V: t          U: C          FH:      12 LT:    100 L:     500 VN:     11 ") +
                  type_piece + "F: 10 FM: co=2\n");

    testing::internal::CaptureStdout();
    VAR_print_info(M_print, &d);
    char label[VAR_FORM_LABEL_LEN];
    VAR_make_datatype(12, 100, 500, 11, "C", label);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(label) + "\n");
    EXPECT_NE(std::string(label).find("500"), std::string::npos);

    VAR_setup(nullptr, "t,z");
    testing::internal::CaptureStdout();
    VAR_print_all(M_print);
    std::string all = testing::internal::GetCapturedStdout();
    EXPECT_NE(all.find("V: t "), std::string::npos);
    EXPECT_NE(all.find("V: z "), std::string::npos);
}

} // namespace
