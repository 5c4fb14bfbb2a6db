// Defaults files: finding the file, line selection, directives, name
// patterns and the environment lookup.
#include <gtest/gtest.h>
#include "core/child_run.h"
#include "testutil.h"
#include "zem.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Every test runs as the program "dravik" in an empty scratch directory
// with no configuration variables.
class DefRead : public testing::Test {
protected:
    void SetUp() override
    {
        zemtest::scrub_environment();
        dir = zemtest::enter_scratch_dir();
        ASSERT_FALSE(dir.empty());
        RES_setCL(1, argv);
        DEF_prog();
        DEF_name(nullptr);   // a title an earlier test set would qualify every name
        DEF_clr_tag();
    }

    // Every line the reader hands out from file.
    static Lines read_all(const std::string &file)
    {
        Lines lines;
        if (DEF_open(file.c_str()) != 0) return lines;
        char name[DEF_NAME_LEN];
        char value[DEF_VALUE_LEN];
        while (DEF_get(name, value) == 1) lines.emplace_back(name, value);
        DEF_close();
        return lines;
    }

    static Lines read_text(const std::string &text)
    {
        zemtest::write_file("test.def", text);
        return read_all("test.def");
    }

    std::string dir;
    char prog[7] = "dravik";
    char *argv[2] = {prog, nullptr};
};

} // namespace

TEST_F(DefRead, DirectoryPrefersZemCfgThenDotZemdef)
{
    std::filesystem::create_directory("etc");
    zemtest::write_file("etc/Zem.res", "dravik.time res\n");
    EXPECT_EQ(read_all("etc"), (Lines{{"dravik.time", "res"}}));
    zemtest::write_file("etc/.zemdef", "dravik.time zemdef\n");
    EXPECT_EQ(read_all("etc/"), (Lines{{"dravik.time", "zemdef"}}));
    zemtest::write_file("etc/zem.cfg", "dravik.time cfg\n");
    EXPECT_EQ(read_all("etc"), (Lines{{"dravik.time", "cfg"}}));
}

TEST_F(DefRead, EmptyNameReadsDotZemdefHere)
{
    zemtest::write_file(".zemdef", "dravik.model gfs\n");
    EXPECT_EQ(read_all(""), (Lines{{"dravik.model", "gfs"}}));
}

TEST_F(DefRead, MissingFileYieldsNothing)
{
    EXPECT_EQ(DEF_open("nothere.def"), -1);
    char name[DEF_NAME_LEN], value[DEF_VALUE_LEN];
    EXPECT_EQ(DEF_get(name, value), -1);
    std::filesystem::create_directory("empty");
    EXPECT_EQ(DEF_open("empty"), -1);
    zemtest::write_file("a.def", "dravik.x 1\n");
    ASSERT_EQ(DEF_open("a.def"), 0);
    EXPECT_EQ(DEF_get(nullptr, value), -1);
    DEF_close();
}

TEST_F(DefRead, LinesNamesAndValues)
{
    struct Case {
        const char *text;
        Lines expected;
    } cases[] = {
        {"# comment line\n", {}},
        {" #notcomment 5\n", {{"#notcomment", "5"}}},
        {"oneword\n\n   \n", {}},
        {"Dravik.Time: 12\n", {{"dravik.time", "12"}}},
        {"dravik.title\t\"Skew T  plot\" rest\n", {{"dravik.title", "Skew T  plot"}}},
        {"dravik.title \"open quote to the end\n", {{"dravik.title", "open quote to the end"}}},
        {"dravik.title two words\n", {{"dravik.title", "two"}}},
        {"dravik.empty \"\"\n", {{"dravik.empty", ""}}},
        {"x.a 1\r\nx.b \"two words\"\r\n", {{"x.a", "1"}, {"x.b", "two words"}}},   // CR LF line ends
    };
    for (const Case &c : cases) EXPECT_EQ(read_text(c.text), c.expected) << c.text;
}

TEST_F(DefRead, OverlongNamesAndValuesAreCut)
{
    std::string name(80, 'n');
    std::string value(230, 'v');
    Lines got = read_text(name + " 1\nx.v " + value + "\nafter 1\n");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, std::string(DEF_NAME_LEN - 1, 'n'));
    EXPECT_EQ(got[1].second, std::string(DEF_VALUE_LEN - 1, 'v'));
    EXPECT_EQ(got[2], (Lines::value_type{"after", "1"}));
}

// A defaults line with a NUL byte, one longer than the reader keeps (249
// characters: what was cut off may be the end of its value) and a last
// line without its newline (the file may have been cut inside it) are
// named with the file and the line, and passed over whole; the lines
// around them are read, and the run ends with the damaged-input status.
// A line of 249 characters, CR LF line ends and words after the value
// (which the format ignores) read clean.
TEST_F(DefRead, DamagedLinesAreNamedAndPassedOver)
{
    const std::string nul(1, '\0');
    const std::string at_limit = "dravik.title " + std::string(249 - 13, 'v');
    const struct {
        const char *kind;
        std::string text;     // the file
        const char *named;    // after "DEF_get: test.def: ", or null
        Lines lines;
    } cases[] = {
        {"whole", "dravik.a 1\ndravik.time 12\ndravik.b 2\n", nullptr,
         {{"dravik.a", "1"}, {"dravik.time", "12"}, {"dravik.b", "2"}}},
        {"CR line ends", "dravik.a 1\r\ndravik.time 12\r\n", nullptr, {{"dravik.a", "1"}, {"dravik.time", "12"}}},
        {"words after the value", "dravik.a 1\ndravik.time 12 # noon\n", nullptr,
         {{"dravik.a", "1"}, {"dravik.time", "12"}}},
        {"249 characters", "dravik.a 1\n" + at_limit + "\n", nullptr,
         {{"dravik.a", "1"}, {"dravik.title", std::string(DEF_VALUE_LEN - 1, 'v')}}},
        {"NUL byte", "dravik.a 1\ndravik.time 1" + nul + "2\ndravik.b 2\n", "line 2: NUL byte in the line",
         {{"dravik.a", "1"}, {"dravik.b", "2"}}},
        {"NUL byte in a comment", "dravik.a 1\n# " + nul + "\ndravik.b 2\n", "line 2: NUL byte in the line",
         {{"dravik.a", "1"}, {"dravik.b", "2"}}},
        {"long", "dravik.a 1\n" + at_limit + "v\ndravik.b 2\n", "line 2: Line longer than 249 characters",
         {{"dravik.a", "1"}, {"dravik.b", "2"}}},
        {"cut", "dravik.a 1\ndravik.time 1", "line 2: Last line without its newline", {{"dravik.a", "1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        zemtest::write_file("test.def", c.text);
        zemtest::ChildResult r = zemtest::run_in_child("", [] {
            std::string text;
            for (const auto &[name, value] : read_all("test.def")) text += name + "=" + value + "\n";
            return text + "status " + std::to_string(ZEM_get_status());
        });
        std::string want;
        for (const auto &[name, value] : c.lines) want += name + "=" + value + "\n";
        EXPECT_EQ(r.result, want + (c.named ? "status 13" : "status 0"));
        EXPECT_EQ(r.err, c.named ? zemtest::cat("DEF_get: test.def: ", c.named, "\n") : "");
    }
}

TEST_F(DefRead, IfElifElseSelectsOneBranch)
{
    const char *text =
        "IF a\nx.one 1\n"
        "ELIF b\nx.two 2\n"
        "ELSE\nx.three 3\n"
        "END\nx.after 4\n";
    struct Case {
        std::vector<const char *> tags;
        Lines expected;
    } cases[] = {
        {{},         {{"x.three", "3"}, {"x.after", "4"}}},
        {{"b"},      {{"x.two", "2"}, {"x.after", "4"}}},
        {{"B"},      {{"x.two", "2"}, {"x.after", "4"}}},
        {{"a", "b"}, {{"x.one", "1"}, {"x.after", "4"}}},
        {{"a"},      {{"x.one", "1"}, {"x.after", "4"}}},
    };
    for (const Case &c : cases) {
        DEF_clr_tag();
        for (const char *t : c.tags) DEF_tag(t);
        EXPECT_EQ(read_text(text), c.expected) << c.tags.size();
    }
}

TEST_F(DefRead, NestedBlocksNeedEveryBranchSelected)
{
    const char *text =
        "IF a\n"
        "  IF b\nx.ab 1\n  ELSE\nx.a 2\n  END\n"
        "ELSE\n"
        "  IF b\nx.b 3\n  END\n"
        "END\n";
    struct Case {
        std::vector<const char *> tags;
        Lines expected;
    } cases[] = {
        {{"a", "b"}, {{"x.ab", "1"}}},
        {{"a"},      {{"x.a", "2"}}},
        {{"b"},      {{"x.b", "3"}}},
        {{},         {}},
    };
    for (const Case &c : cases) {
        DEF_clr_tag();
        for (const char *t : c.tags) DEF_tag(t);
        EXPECT_EQ(read_text(text), c.expected);
    }
}

TEST_F(DefRead, DefAndUndefActEverywhere)
{
    // DEF in an unselected branch still defines its tag; UNDEF of an
    // unknown tag changes nothing; the DEF line itself names no resource.
    Lines got = read_text(
        "IF nope\nDEF late\nEND\n"
        "UNDEF unknown\n"
        "IF late\nx.late 1\nEND\n"
        "UNDEF LATE\n"
        "IF late\nx.gone 2\nEND\n");
    EXPECT_EQ(got, (Lines{{"undef", "unknown"}, {"x.late", "1"}, {"undef", "LATE"}}));
}

TEST_F(DefRead, DirectivesWithoutTagAreSkipped)
{
    EXPECT_EQ(read_text("IF\nx.a 1\nDEF\nELIF\nUNDEF\nx.b 2\n"), (Lines{{"x.a", "1"}, {"x.b", "2"}}));
}

TEST_F(DefRead, StrayDirectivesAreReported)
{
    CaptureStderr();
    Lines got = read_text("END\nELSE\nELIF a\nx.a 1\n");
    EXPECT_EQ(GetCapturedStderr(),
              "DEF_get: end without an if\nDEF_get: else without an if\nDEF_get: elif without an if\n");
    EXPECT_EQ(got, (Lines{{"x.a", "1"}}));
}

TEST_F(DefRead, TagsAndOpenBlocksCarryToTheNextFile)
{
    zemtest::write_file("one.def", "DEF shared\nIF nope\n");
    zemtest::write_file("two.def", "x.hidden 1\nEND\nIF shared\nx.seen 2\nEND\n");
    read_all("one.def");
    EXPECT_EQ(read_all("two.def"), (Lines{{"x.seen", "2"}}));
}

TEST_F(DefRead, TagListHoldsTen)
{
    for (int i = 0; i < 10; i++) EXPECT_EQ(DEF_tag(zemtest::cat("t", std::to_string(i)).c_str()), 0);
    EXPECT_EQ(DEF_tag("t10"), -1);

    CaptureStderr();
    Lines got = read_text("DEF extra\nIF extra\nx.no 1\nEND\nIF t9\nx.yes 2\nEND\n");
    EXPECT_NE(GetCapturedStderr().find("extra"), std::string::npos);
    EXPECT_EQ(got, (Lines{{"def", "extra"}, {"x.yes", "2"}}));
}

TEST_F(DefRead, BlocksBeyondTenAreSkippedWholeAndStayBalanced)
{
    DEF_tag("a");
    std::string text;
    for (int i = 0; i < 12; i++) text += "IF a\n";
    text += "x.deep 1\n";
    for (int i = 0; i < 12; i++) text += "END\n";
    text += "x.outer 2\n";
    CaptureStderr();
    Lines got = read_text(text);
    EXPECT_NE(GetCapturedStderr().find("nested"), std::string::npos);
    EXPECT_EQ(got, (Lines{{"x.outer", "2"}}));
}

TEST_F(DefRead, PatternsMustNameTheProgram)
{
    struct Case {
        const char *title;
        const char *resrc;
        const char *pattern;
        int expected;
    } cases[] = {
        {"",      "time",      "dravik.time",       1},
        {"",      "time",      "*time",             1},
        {"",      "time",      "*.time",            1},
        {"",      "time",      "time",              0},
        {"",      "time",      "skewt.time",        0},
        {"",      "time",      "dravik.time*",      0},
        {"",      "time",      "*",                 0},
        {"",      "time",      "dravik.tim",        0},
        {"",      "time",      "dravik.timex",      0},
        {"",      "grid_path", "*path",             1},
        {"",      "path_path", "*path",             0},
        {"",      "grid_path", "*d*path",           1},
        {"",      "grid_path", "dra*grid_path",     1},
        {"skew",  "time",      "skew.time",         1},
        {"skew",  "time",      "dravik.time",       0},
        {"+skew", "time",      "dravik.skew.time",  1},
        {"+skew", "time",      "dravik.time",       0},
        {"+skew", "time",      "*.time",            1},
    };
    for (const Case &c : cases) {
        DEF_name(c.title);
        EXPECT_EQ(DEF_cmp(c.resrc, c.pattern), c.expected) << c.title << " " << c.resrc << " " << c.pattern;
    }
}

TEST_F(DefRead, ValidNamesAndTheirLastComponent)
{
    struct Case {
        const char *pattern;
        int valid;
        const char *last;
    } cases[] = {
        {"dravik.foo",   1, "foo"},
        {"*foo",         1, "foo"},
        {"*.foo",        1, "foo"},
        {"other.foo",    0, "foo"},
        {"foo",          0, "foo"},
        {"dravik.a.b",   0, "b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DEF_valid(c.pattern), c.valid) << c.pattern;
        char last[KEY_LEN];
        EXPECT_EQ(DEF_parse_name(c.pattern, last), 1);
        EXPECT_STREQ(last, c.last);
    }
    std::string longname = "dravik." + std::string(60, 'r');
    char last[KEY_LEN + 4];
    std::memset(last, 'z', sizeof last);
    DEF_parse_name(longname.c_str(), last);
    EXPECT_EQ(std::string(last), std::string(KEY_LEN - 1, 'r'));
    EXPECT_EQ(DEF_valid(longname.c_str()), 0);
}

TEST_F(DefRead, EnvironmentPrefersQualifiedThenOwnThenPlainName)
{
    struct Case {
        std::vector<const char *> set;
        const char *expected;
    } cases[] = {
        {{"zemdravik.message", "zemmess", "zemmessage"}, "zemdravik.message"},
        {{"zemmess", "zemmessage"},                      "zemmess"},
        {{"zemmessage"},                                 "zemmessage"},
        {{},                                             nullptr},
    };
    for (const Case &c : cases) {
        for (const char *v : {"zemdravik.message", "zemmess", "zemmessage"}) unsetenv(v);
        for (const char *v : c.set) setenv(v, v, 1);
        char value[DEF_VALUE_LEN] = "unset";
        EXPECT_EQ(DEF_env("message", "zemmess", value), c.expected ? 1 : 0);
        EXPECT_STREQ(value, c.expected ? c.expected : "unset");
    }
}

TEST_F(DefRead, EnvironmentUsesTheTitleAndCutsLongValues)
{
    DEF_name("+skew");
    setenv("zemdravik.skew.time", std::string(500, '7').c_str(), 1);
    char value[DEF_VALUE_LEN];
    ASSERT_EQ(DEF_env("time", nullptr, value), 1);
    EXPECT_EQ(std::string(value), std::string(DEF_VALUE_LEN - 1, '7'));
}

// A defaults file someone else could have written is not read at all:
// one warning names it and says why, as ssh and git treat such files.  A
// value naming a pipe also needs a folder no one else may write (that of
// the name and that of the file a link leads to).  The cases of another
// owner need root, who alone can give a file away.  A link lies in etc
// and leads to own.cfg in the folder "to".
TEST_F(DefRead, OnlyTheUsersOwnFilesAreRead)
{
    const uid_t OTHER = 4321;   // a user with no account: only its number matters
    const Lines plain = {{"dravik.time", "12"}};
    const Lines with_pipe = {{"dravik.time", "12"}, {"dravik.device", "p,|lpr"}};
    const struct {
        const char *what;
        mode_t file_mode;
        bool file_other;     // the file belongs to OTHER
        mode_t dir_mode;
        bool dir_other;      // its folder belongs to OTHER
        bool by_link;        // the name is a link in the folder to the file in the folder "to"
        mode_t to_mode;      // the mode of the folder "to"
        Lines lines;
        const char *warning; // what is said, or null for nothing
    } cases[] = {
        {"own file", 0644, false, 0755, false, false, 0755, with_pipe, nullptr},
        {"own file only the user may read", 0600, false, 0700, false, false, 0755, with_pipe, nullptr},
        {"group may write", 0664, false, 0755, false, false, 0755, {},
         "Defaults file etc/zem.cfg is not read: its group or others may write it\n"},
        {"anyone may write", 0646, false, 0755, false, false, 0755, {},
         "Defaults file etc/zem.cfg is not read: its group or others may write it\n"},
        {"another user's file", 0644, true, 0755, false, false, 0755, {},
         "Defaults file etc/zem.cfg is not read: it belongs to another user\n"},
        {"own file, folder anyone may write", 0644, false, 0777, false, false, 0755, plain,
         "Ignored in etc/zem.cfg: dravik.device p,|lpr (a command is taken only from a file and folder of your own "
         "that no one else may write; its group or others may write its folder)\n"},
        {"own file, another user's folder", 0644, false, 0755, true, false, 0755, plain,
         "Ignored in etc/zem.cfg: dravik.device p,|lpr (a command is taken only from a file and folder of your own "
         "that no one else may write; its folder belongs to another user)\n"},
        {"link in another user's folder to an own file", 0644, false, 0755, true, true, 0755, plain,
         "Ignored in etc/zem.cfg: dravik.device p,|lpr (a command is taken only from a file and folder of your own "
         "that no one else may write; its folder belongs to another user)\n"},
        {"link in an own folder into one anyone may write", 0644, false, 0755, false, true, 01777, plain,
         "Ignored in etc/zem.cfg: dravik.device p,|lpr (a command is taken only from a file and folder of your own "
         "that no one else may write; its group or others may write its folder)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.file_other || c.dir_other) && geteuid() != 0) continue;   // only root can give files away
        std::filesystem::remove_all("etc");
        std::filesystem::remove_all("to");
        std::filesystem::create_directory("etc");
        std::filesystem::create_directory("to");
        const std::string file = c.by_link ? "to/own.cfg" : "etc/zem.cfg";
        zemtest::write_file(file, "dravik.time 12\ndravik.device p,|lpr\n");
        if (c.by_link) std::filesystem::create_symlink(dir + "/to/own.cfg", "etc/zem.cfg");
        ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
        ASSERT_EQ(chmod("etc", c.dir_mode), 0);
        ASSERT_EQ(chmod("to", c.to_mode), 0);
        if (c.file_other) {
            ASSERT_EQ(chown(file.c_str(), OTHER, OTHER), 0);
        }
        if (c.dir_other) {
            ASSERT_EQ(chown("etc", OTHER, OTHER), 0);
        }
        CaptureStderr();
        EXPECT_EQ(read_all("etc"), c.lines);
        EXPECT_EQ(GetCapturedStderr(), c.warning ? c.warning : "");
    }
}

// A defaults file reached through a link that another user put in a
// sticky folder anyone may write is not read, as the outputs refuse such
// a link: that user would choose which of the runner's files steers the
// run.  One warning names it; each link of a chain is judged, and so is a
// link to a folder named as the entry.  The runner's link there, the
// folder owner's and one in a folder that is not sticky are followed.
// The link lies in etc and leads to to/zem.cfg, the runner's own file;
// links of another owner need root, who alone can give one away.
TEST_F(DefRead, LinksOfOtherUsersInStickyFoldersAreNotFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
    const uid_t OTHER = 4321;   // a user with no account: only its number matters
    const struct {
        const char *what;
        mode_t dir_mode;      // of etc
        uid_t dir_owner;
        uid_t link_owner;
        uid_t hop_owner;      // of a link etc/hop that the first leads through, or 0 for none
        bool to_folder;       // the link is etc/conf to the folder "to", and the entry names it
        const char *warned;   // the name the warning gives, or null when the file is read
    } cases[] = {
        {"another user's link as zem.cfg", 01777, 0, OTHER, 0, false, "etc/zem.cfg"},
        {"another user's link to a folder", 01777, 0, OTHER, 0, true, "etc/conf"},
        {"the runner's link to another user's link", 01777, 0, 0, OTHER, false, "etc/zem.cfg"},
        {"the runner's link", 01777, 0, 0, 0, false, nullptr},
        {"the folder owner's link", 01777, OTHER, OTHER, 0, false, nullptr},
        {"another user's link, folder not sticky", 0777, 0, OTHER, 0, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("etc");
        std::filesystem::remove_all("to");
        std::filesystem::create_directory("etc");
        std::filesystem::create_directory("to");
        zemtest::write_file("to/zem.cfg", "dravik.time 12\n");
        ASSERT_EQ(chmod("to/zem.cfg", 0644), 0);
        const std::string link = c.to_folder ? "etc/conf" : "etc/zem.cfg";
        if (c.hop_owner) {
            std::filesystem::create_symlink(dir + "/to/zem.cfg", "etc/hop");
            ASSERT_EQ(lchown("etc/hop", c.hop_owner, c.hop_owner), 0);
            std::filesystem::create_symlink("hop", link);
        } else {
            std::filesystem::create_symlink(dir + (c.to_folder ? "/to" : "/to/zem.cfg"), link);
        }
        ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(chmod("etc", c.dir_mode), 0);
        ASSERT_EQ(chown("etc", c.dir_owner, c.dir_owner), 0);
        CaptureStderr();
        const Lines lines = read_all(c.to_folder ? "etc/conf" : "etc");
        const std::string said = GetCapturedStderr();
        if (c.warned) {
            EXPECT_EQ(lines, Lines{});
            EXPECT_EQ(said, zemtest::cat("Defaults file ", c.warned, " is not read: it is a link of another user in a "
                                         "sticky folder that anyone may write\n"));
        } else {
            EXPECT_EQ(lines, (Lines{{"dravik.time", "12"}}));
            EXPECT_EQ(said, "");
        }
    }
}

// A named pipe or device at a name the defaults path tries (the working
// folder's zem.cfg too) is not read, nor waited on: a pipe that no one
// writes would hold every run before it prints anything.  One warning
// names it; the file of the next name is not taken instead.  The open
// runs in a child with an alarm as a safety net only.
TEST_F(DefRead, NamedPipesAndDevicesAreNotRead)
{
    const struct {
        const char *what;
        const char *pipe;     // the named pipe made, or null for none
        const char *entry;    // the defaults-path entry opened
        const char *warning;
    } cases[] = {
        {"zem.cfg of a folder", "etc/zem.cfg", "etc", "Defaults file etc/zem.cfg is not read: it is not a regular file\n"},
        {"the working folder's", "zem.cfg", ".", "Defaults file ./zem.cfg is not read: it is not a regular file\n"},
        {"named itself", "etc/my.cfg", "etc/my.cfg",
         "Defaults file etc/my.cfg is not read: it is not a regular file\n"},
        {"a device", nullptr, "/dev/null", "Defaults file /dev/null is not read: it is not a regular file\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zemtest::enter_scratch_dir();
        std::filesystem::create_directory("etc");
        zemtest::write_file("etc/.zemdef", "dravik.time 12\n");
        if (c.pipe) {
            ASSERT_EQ(mkfifo(c.pipe, 0600), 0);
        }
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            alarm(120);
            return std::to_string(read_all(c.entry).size());
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.result, "0");
        EXPECT_EQ(r.err, c.warning);
    }
}
