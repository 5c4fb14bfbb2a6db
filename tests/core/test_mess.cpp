// Message classes, the message resource, message files and paging.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "core/child_run.h"
#include "testutil.h"
#include "zem.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

constexpr M_type DEFAULT_MASK = 0xFFFFF;

std::string captured_stdout()
{
    fflush(stdout);
    return GetCapturedStdout();
}

// Makes standard input read the given text.
void feed_stdin(const std::string &text)
{
    zemtest::write_file("stdin.txt", text);
    ASSERT_NE(freopen("stdin.txt", "r", stdin), nullptr);
}

std::string rest_of_stdin()
{
    std::string rest;
    int c;
    while ((c = getchar()) != EOF) rest += static_cast<char>(c);
    return rest;
}

} // namespace

TEST(Mess, DefaultMaskShowsThroughOut2)
{
    EXPECT_EQ(MESS_get(), DEFAULT_MASK);
    EXPECT_EQ(MESS_check_set(), 0);
    CaptureStdout();
    EXPECT_EQ(MESS_print(M_out3, "hidden %d\n", 3), 0);
    EXPECT_EQ(MESS_print(M_out2, "shown %d\n", 2), 1);
    EXPECT_EQ(captured_stdout(), "shown 2\n");
    EXPECT_EQ(MESS_check(M_out3), 0);
    EXPECT_EQ(MESS_check(0x10000), 1);
}

TEST(Mess, ErrorAndWarnClassesGoToStandardError)
{
    struct Row { M_type type; bool to_stderr; };
    const Row rows[] = {{0x40, true}, {0x10, true}, {M_error, true}, {M_warn, true},
                        {M_mess, false}, {M_print, false}, {M_out1, false}};
    for (const Row &r : rows) {
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(MESS_print(r.type, "m%x\n", r.type), 1);
        std::string out = captured_stdout(), err = GetCapturedStderr();
        std::string text = zemtest::cat("m", ([&] { char b[16]; snprintf(b, sizeof b, "%x", r.type); return std::string(b); })(), "\n");
        EXPECT_EQ(r.to_stderr ? err : out, text) << std::hex << r.type;
        EXPECT_EQ(r.to_stderr ? out : err, "") << std::hex << r.type;
    }
}

TEST(Mess, LevelItemsOfTheMessageResource)
{
    struct Row { const char *text; M_type want; };
    const Row rows[] = {
        {"out1", 0xFFFF},
        {"-out1", 0xF0FFF},
        {"out1,-out1", 0xFFF},
        {"+debug", 0xF00FFFFF},
        {"warnc", 0x7F},
        {"WARN", 0xFF},
        {"none", 0},
        {"printa", 0x1},
        {"+out3b", 0x2FFFFF},
        {"-messd", 0xFF7FF},
        {"errorc", 0},           // c keeps no bit of the error class
        {"debug", 0xFFFFFFFF},
        {"nopge", DEFAULT_MASK}, // an unknown item leaves the mask alone
        {"+nopge", DEFAULT_MASK},
        {"-", DEFAULT_MASK},
        {"mess,,+out4", 0xF000FFF},
    };
    for (const Row &r : rows) {
        MESS_set(0, DEFAULT_MASK);
        EXPECT_EQ(MESS_set_str(r.text), 0);
        EXPECT_EQ(MESS_get(), r.want) << r.text;
    }
}

TEST(Mess, SetOperationsAndExplicitSettings)
{
    struct Row { int oper; M_type level; M_type want; int set_count; };
    const Row rows[] = {
        {20, 0xFF, 0xFF, 0},            // a default before any explicit setting applies
        {21, 0xF00, 0xFFF, 0},
        {19, 0xF0, 0xF0F, 0},
        {7, 0xFFFF, 0xF0F, 0},          // unknown code changes nothing
        {10, 0x100, 0x1FF, 0},
        {0, 0x40, 0x7F, 1},             // counts as explicit
        {1, 0xF0000, 0xF007F, 2},
        {-1, 0x7F, 0xF0000, 3},
        {9, 0xF0000, 0, 3},             // 5-15 neither count nor yield
        {0, 0, 0, 4},
        {20, 0xFF, 0, 4},               // defaults now yield
        {21, 0xFF, 0, 4},
        {11, 0x10, 0x10, 4},
        {0, 0x80000000, 0xFFFFFFFF, 5},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(MESS_set(r.oper, r.level), 0);
        EXPECT_EQ(MESS_get(), r.want) << r.oper << " " << r.level;
        EXPECT_EQ(MESS_check_set(), r.set_count) << r.oper << " " << r.level;
    }
}

TEST(Mess, MessageResourceCountsAsExplicitSetting)
{
    MESS_set_str("nopage");
    EXPECT_EQ(MESS_check_set(), 1);
    // Batch mode's default of print, error and warn no longer applies.
    MESS_set(20, 0xFF);
    EXPECT_EQ(MESS_get(), DEFAULT_MASK);
}

TEST(Mess, LineItemSetsThePageLength)
{
    struct Row { const char *text; int want; };
    // a count that is not wholly a number no int holds is refused: the
    // length stays
    const Row rows[] = {{"line=5", 5}, {"line=0", 22}, {"line", 22}, {"line=-3", 22}, {"LINE=40", 40},
                        {"line=99999999999", 9}, {"line=3x", 9}, {"line=1.5", 9}};
    for (const Row &r : rows) {
        MESS_set_str("line=9");
        MESS_set_str(r.text);
        EXPECT_EQ(MESS_get_max_lines(), r.want) << r.text;
    }
}

TEST(Mess, PageModePausesWhenThePageIsFull)
{
    zemtest::enter_scratch_dir();
    feed_stdin("xyz\nnext line\n");
    MESS_set_str("page");
    CaptureStdout();
    for (int i = 1; i <= 22; i++) MESS_print(M_print, "line %d\n", i);
    std::string before = captured_stdout();
    EXPECT_EQ(before.find("Press return"), std::string::npos);
    CaptureStdout();
    // Newlines inside arguments do not count; the format's newline does.
    MESS_print(M_print, "%s", "a\nb\nc\n");
    MESS_print(M_warn, "23rd\n");
    EXPECT_EQ(captured_stdout(), "a\nb\nc\nPress return to continue\n");
    // The pause took the whole typed line and nothing more.
    EXPECT_EQ(rest_of_stdin(), "next line\n");
}

TEST(Mess, ShortPageAndPromptStreams)
{
    zemtest::enter_scratch_dir();
    feed_stdin("\n\n\n");
    MESS_set_str("line=2,page");
    CaptureStdout();
    CaptureStderr();
    MESS_print(M_print, "1\n2\n");
    MESS_print(M_print, "3\n");
    MESS_print(0xF0, "4\n5\n6\n");   // error and warn bits: the prompt goes to standard error
    std::string out = captured_stdout(), err = GetCapturedStderr();
    EXPECT_EQ(out, "1\n2\n3\nPress return to continue\n");
    EXPECT_EQ(err, "4\n5\n6\nPress return to continue\n");
    EXPECT_EQ(rest_of_stdin(), "\n");
}

TEST(Mess, HoldNeverWaitsWithNopageBatchOrHiddenClass)
{
    zemtest::enter_scratch_dir();
    feed_stdin("keep\n");
    struct Row { const char *items; bool batch; M_type type; };
    const Row rows[] = {
        {"nopage", false, M_print},
        {"page", true, M_print},
        {"page", false, M_out3},
        {"page,fi=quiet.txt", false, M_print},
    };
    for (const Row &r : rows) {
        MESS_set_str(r.items);
        FLAG_set_batch(r.batch ? 1 : 0);
        CaptureStdout();
        EXPECT_EQ(MESS_hold(r.type, "Press\n"), 0);
        EXPECT_EQ(captured_stdout(), "") << r.items;
    }
    EXPECT_EQ(rest_of_stdin(), "keep\n");
}

TEST(Mess, HoldAsksInDefaultModeAndSurvivesEndOfInput)
{
    zemtest::enter_scratch_dir();
    feed_stdin("");
    CaptureStdout();
    EXPECT_EQ(MESS_hold(M_print, "Go on?"), 0);
    EXPECT_EQ(captured_stdout(), "Go on?");
}

TEST(Mess, FileItemsRouteMessages)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *item; const char *before; const char *file_after; const char *terminal; int ret; };
    const Row rows[] = {
        {"fi=f.txt", "old\n", "old\nv=7 x\n", "", 0},
        {"+fi=f.txt", "old\n", "old\nv=7 x\n", "v=7 x\n", 1},
        {"-fi=f.txt", "old\n", "v=7 x\n", "v=7 x\n", 1},
        {"dfi=f.txt", "old\n", "old\nv=7 x\n", "v=7 x\n", 1},
        {"FI=f.txt", "", "v=7 x\n", "", 0},
    };
    for (const Row &r : rows) {
        zemtest::write_file("f.txt", r.before);
        MESS_set_str(r.item);
        CaptureStdout();
        EXPECT_EQ(MESS_print(M_print, "v=%d %s\n", 7, "x"), r.ret) << r.item;
        EXPECT_EQ(captured_stdout(), r.terminal) << r.item;
        MESS_set_str("+fi=other.txt");  // closes (and flushes) f.txt
        EXPECT_EQ(zemtest::read_file("f.txt"), r.file_after) << r.item;
    }
}

TEST(Mess, DatedFileItemPrefixesTheCurrentDate)
{
    zemtest::enter_scratch_dir();
    MESS_set_str("@fi=d.txt");
    CaptureStdout();
    EXPECT_EQ(MESS_print(M_mess, "run %d\n", 4), 1);
    EXPECT_EQ(captured_stdout(), "run 4\n");
    MESS_set_str("+fi=other.txt");
    std::string text = zemtest::read_file("d.txt");
    // "24 JAN 05  12:30:45Z -- ": 9 stands for a digit, A for a capital.
    const std::string shape = "99 AAA 99  99:99:99Z -- run 4\n";
    ASSERT_EQ(text.size(), shape.size()) << text;
    for (size_t i = 0; i < shape.size(); i++) {
        if (shape[i] == '9') EXPECT_TRUE(isdigit(static_cast<unsigned char>(text[i]))) << text;
        else if (shape[i] == 'A') EXPECT_TRUE(isupper(static_cast<unsigned char>(text[i]))) << text;
        else EXPECT_EQ(text[i], shape[i]) << text;
    }
}

TEST(Mess, PerMessageFileIsClosedAfterEachMessage)
{
    zemtest::enter_scratch_dir();
    MESS_set_str("dfi=p.txt");
    CaptureStdout();
    MESS_print(M_print, "one\n");
    EXPECT_EQ(zemtest::read_file("p.txt"), "one\n");
    remove("p.txt");
    MESS_print(M_print, "two\n");
    EXPECT_EQ(zemtest::read_file("p.txt"), "two\n");
    // A name longer than a file-name buffer is used whole, not cut.
    const std::string long_name(200, 'n');
    MESS_set_str(("dfi=" + long_name).c_str());
    MESS_print(M_print, "three\n");
    EXPECT_EQ(zemtest::read_file(long_name), "three\n");
    EXPECT_EQ(captured_stdout(), "one\ntwo\nthree\n");
}

TEST(Mess, UnopenableFileKeepsTheTerminalAndWarnsOnce)
{
    zemtest::enter_scratch_dir();
    // A plain file where a directory should be: nothing can be made there.
    zemtest::write_file("no", "");
    for (const char *item : {"fi=no/such/dir/f.txt", "@fi=no/such/dir/f.txt", "dfi=no/such/dir/f.txt"}) {
        CaptureStderr();
        MESS_set_str(item);
        CaptureStdout();
        EXPECT_EQ(MESS_print(M_print, "still here\n"), 1) << item;
        EXPECT_EQ(MESS_print(M_print, "and here\n"), 1) << item;
        EXPECT_EQ(captured_stdout(), "still here\nand here\n") << item;
        std::string err = GetCapturedStderr();
        EXPECT_EQ(err.find("no/such/dir/f.txt"), err.rfind("no/such/dir/f.txt")) << err;
        EXPECT_NE(err.find("no/such/dir/f.txt"), std::string::npos) << item;
    }
}

TEST(Mess, ExtraCopyFileAndOutputSwitch)
{
    zemtest::enter_scratch_dir();
    EXPECT_EQ(MESS_file("copy.txt", "w"), 0);
    CaptureStdout();
    MESS_print(M_print, "a %d\n", 1);
    MESS_print(M_out4, "hidden\n");
    EXPECT_EQ(MESS_set_out(0), 0);
    EXPECT_EQ(MESS_print(M_print, "b\n"), 0);
    MESS_set_out(1);
    EXPECT_EQ(captured_stdout(), "a 1\n");
    EXPECT_EQ(MESS_file_close(), 0);
    EXPECT_EQ(zemtest::read_file("copy.txt"), "a 1\nb\n");
}

TEST(Mess, ProgramBanner)
{
    CaptureStdout();
    EXPECT_EQ(MESS_print_prog("dravik"), 0);
    EXPECT_EQ(captured_stdout(), std::string("      dravik (Ver ") + ZEM_version() + ")\n\n");
    MESS_set_str("-mess");
    CaptureStdout();
    MESS_print_prog("dravik");
    EXPECT_EQ(captured_stdout(), "");
}

TEST(Mess, FileItemTakesPipes)
{
    zemtest::enter_scratch_dir();
    MESS_set_str("fi=|cat > piped.txt");
    CaptureStdout();
    EXPECT_EQ(MESS_print(M_print, "through %s\n", "pipe"), 0);
    MESS_set_str("+fi=other.txt");  // closing the pipe waits for its command
    EXPECT_EQ(captured_stdout(), "");
    EXPECT_EQ(zemtest::read_file("piped.txt"), "through pipe\n");
}

// A table row handed over whole as "%s" reaches the terminal, the message
// file and the extra copy file as it is: percent signs stay text, a row
// longer than the short-message room comes whole, and one without a
// newline (a prompt) is on the terminal before the call returns.
TEST(Mess, WholeRowsAsTextReachEveryOutput)
{
    zemtest::enter_scratch_dir();
    const std::string wide = std::string(700, '-') + "|\n";
    const char *const rows[] = {"  850  12.5  100%  %d %s\n", wide.c_str(), "Press return: "};
    std::string all;
    for (const char *row : rows) all += row;

    EXPECT_EQ(MESS_file("copy.txt", "w"), 0);
    MESS_set_str("+fi=f.txt");
    CaptureStdout();
    for (const char *row : rows) EXPECT_EQ(MESS_print(M_print, "%s", row), 1) << row;
    // the prompt was flushed by the message itself
    EXPECT_EQ(GetCapturedStdout(), all);
    MESS_file_close();
    MESS_set_str("+fi=other.txt");
    EXPECT_EQ(zemtest::read_file("copy.txt"), all);
    EXPECT_EQ(zemtest::read_file("f.txt"), all);

    // the per-message file has the row alone
    MESS_set_str("dfi=p.txt");
    CaptureStdout();
    MESS_print(M_print, "%s", rows[0]);
    EXPECT_EQ(zemtest::read_file("p.txt"), rows[0]);
    EXPECT_EQ(captured_stdout(), rows[0]);
}

// Tables lost to a full standard output or message file are not a quiet
// success: the failure is said once on standard error, with the output
// and the reason, and the run ends with the output-failure status.  A
// table larger than the stream's buffer fails on the way, a small one
// when the program ends; what reaches a good output stays whole.
TEST(Mess, FailedOutputsFailTheRun)
{
    const std::string full_out = "Unable to write standard output: No space left on device\n";
    const std::string full_file = "Unable to write the message file /dev/full: No space left on device\n";
    const struct {
        const char *what;
        bool stdout_full;
        const char *items;        // message resource, or null
        size_t rows;              // table rows of 100 characters
        const std::string *says;  // the message, or null for none
    } cases[] = {
        {"large table, full standard output", true, nullptr, 200, &full_out},
        {"small table, full standard output", true, nullptr, 3, &full_out},
        {"paused table, full standard output", true, "page", 30, &full_out},
        {"message file only", false, "fi=/dev/full", 200, &full_file},
        {"terminal and message file", false, "+fi=/dev/full", 3, &full_file},
        {"file opened for each message", false, "dfi=/dev/full", 3, &full_file},
        {"good outputs", false, "+fi=copy.txt", 200, nullptr},
    };
    const std::string row = std::string(99, '-') + "\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zemtest::enter_scratch_dir();
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            if (c.stdout_full) dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
            if (c.items) MESS_set_str(c.items);
            FLAG_set_batch(1);
            for (size_t i = 0; i < c.rows; i++) MESS_print(M_print, "%s", row.c_str());
            MESS_hold(M_print, "Press return to continue\n");
            ZEM_exit(0);
        });
        if (!c.says) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.size(), c.rows * row.size());
            EXPECT_EQ(zemtest::read_file("copy.txt"), r.out);
            continue;
        }
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_EQ(r.err, *c.says);
    }
}

// A message file is an output like every other: on a disk that fills (a
// file size limit of 4 KiB here, as "ulimit -f" sets it) the failure is
// said once and fails the run, and the file keeps what it held before: a
// rewritten file replaces the earlier one only when it is whole, an
// appended one is cut back, a new one is not left behind.  The file takes
// nothing after its first failure, though later messages would fit (a
// large message fails, smaller ones follow): a log with a gap would read
// as whole.  A file opened for each message is taken back the same way,
// every message of the run with it; a file put at its name meanwhile is
// another's, and stays as it is.
TEST(Mess, MessageFilesAreWholeOrTakenBackOnAFullDisk)
{
    const std::string earlier = "earlier messages\n";
    const std::string row = std::string(99, '-') + "\n";
    const std::string large = std::string(1999, '=') + "\n";
    for (const char *item : {"fi", "+fi", "@fi", "-fi", "dfi"}) {
        for (bool has_earlier : {true, false}) {
            for (bool replaced : {false, true}) {
                if (replaced && (std::string(item) != "dfi" || has_earlier)) continue;
                SCOPED_TRACE(zemtest::cat(item, has_earlier ? ", earlier file" : ", no file",
                                          replaced ? ", replaced meanwhile" : ""));
                const std::string dir = zemtest::enter_scratch_dir();
                if (has_earlier) zemtest::write_file("m.txt", earlier);
                // large enough that the large message fails on it too
                const std::string other = std::string(2999, 'o') + "\n";
                if (replaced) zemtest::write_file("other", other);
                zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);   // the terminal copy has no limit
                    struct rlimit rl = {4096, 4096};
                    setrlimit(RLIMIT_FSIZE, &rl);
                    MESS_set_str(zemtest::cat(item, "=m.txt").c_str());
                    for (int i = 0; i < 40; i++) {
                        MESS_print(M_print, "%s", row.c_str());
                        if (i == 30 && replaced && rename("other", "m.txt") != 0) _exit(94);
                        if (i == 30) MESS_print(M_print, "%s", large.c_str());
                    }
                    MESS_flush_outputs();
                    for (int i = 0; i < 160; i++) MESS_print(M_print, "%s", row.c_str());
                    ZEM_exit(0);
                });
                EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
                EXPECT_EQ(r.err, "Unable to write the message file m.txt: File too large\n");
                const bool stays = has_earlier || replaced;
                EXPECT_EQ(std::filesystem::exists("m.txt"), stays);
                if (stays) {
                    EXPECT_EQ(zemtest::read_file("m.txt"), replaced ? other : earlier);
                }
                // and nothing beside it
                const auto entries = std::distance(std::filesystem::directory_iterator(dir),
                                                   std::filesystem::directory_iterator());
                EXPECT_EQ(entries, stays ? 1 : 0);
            }
        }
    }
}

// A file opened for each message holds nothing of a run that a signal
// ends (an interrupt, a kill, a closed terminal, a quit, a timer, a
// user's signal), as a failed write takes the run's messages back: the
// file is as it was before the run, or not there.  The signal comes
// between two messages, when no output holds the file: the child stops
// there until it is signalled.  A file put at the name meanwhile is
// another's, and stays.
TEST(Mess, PerMessageFileIsTakenBackWhenASignalEndsTheRun)
{
    const std::string earlier = "earlier messages\n";
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1}) {
        for (bool has_earlier : {false, true}) {
            for (bool replaced : {false, true}) {
                if (replaced && has_earlier) continue;   // a file the run made is what goes
                SCOPED_TRACE(zemtest::cat(strsignal(sig), has_earlier ? ", earlier file" : ", no file",
                                          replaced ? ", replaced meanwhile" : ""));
                const std::string dir = zemtest::enter_scratch_dir();
                if (has_earlier) zemtest::write_file("m.txt", earlier);
                if (replaced) zemtest::write_file("other", "another file\n");
                zemtest::SignalStop stop;
                std::fflush(nullptr);
                const pid_t pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
                    zemtest::SignalStop::take_default(sig);
                    MESS_set_str("out2,dfi=m.txt");
                    for (int i = 0; i < 5; i++) MESS_print(M_print, "message %d\n", i);
                    if (replaced && rename("other", "m.txt") != 0) _exit(94);
                    stop.stop_here();
                }
                stop.signal_stopped(sig, [&] {
                    // the run's messages are there until the signal
                    EXPECT_NE(zemtest::read_file("m.txt"), has_earlier ? earlier : "");
                });
                int wstatus = 0;
                waitpid(pid, &wstatus, 0);
                EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << wstatus;
                const bool stays = has_earlier || replaced;
                EXPECT_EQ(std::filesystem::exists(dir + "/m.txt"), stays);
                if (stays) {
                    EXPECT_EQ(zemtest::read_file("m.txt"), replaced ? "another file\n" : earlier);
                }
                const auto entries = std::distance(std::filesystem::directory_iterator(dir),
                                                   std::filesystem::directory_iterator());
                EXPECT_EQ(entries, stays ? 1 : 0);
            }
        }
    }
}

// A message file named through another user's link in a sticky folder
// that anyone may write is refused, as every other output refuses it:
// else that user could send the tables over any file of the runner's.
// The warning names the file and why, once; the linked file stays as it
// was.  A link of the runner's own is followed.  Another user's link
// needs root, who alone can give one away.
TEST(Mess, MessageFilesFollowTheRuleForLinksInSharedFolders)
{
    if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
    constexpr uid_t NOBODY = 65534;
    const std::string earlier = "export PATH\n";
    for (bool others : {true, false}) {
        for (const char *item : {"fi", "+fi", "@fi", "-fi", "dfi"}) {
            SCOPED_TRACE(zemtest::cat(item, others ? ", another user's link" : ", the runner's link"));
            const std::string dir = zemtest::enter_scratch_dir();
            const std::string shared = dir + "/shared", victim = dir + "/bashrc", link = shared + "/msg.txt";
            zemtest::write_file(victim, earlier);
            std::filesystem::create_directory(shared);
            ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
            std::filesystem::create_symlink(victim, link);
            if (others) {
                ASSERT_EQ(lchown(link.c_str(), NOBODY, NOBODY), 0);
            }
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                MESS_set_str(zemtest::cat(item, "=", link).c_str());
                MESS_print(M_print, "the tables\n");
                ZEM_exit(0);
            });
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            if (others) {
                EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
                EXPECT_EQ(r.err, "Cannot open message file " + link + ": Permission denied (a link of another user "
                                 "in a sticky folder that anyone may write)\n");
                EXPECT_EQ(zemtest::read_file(victim), earlier);
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
                // rewritten or appended to, behind a date with "@fi"
                const std::string now = zemtest::read_file(victim), tables = "the tables\n";
                const std::string start = std::string(item) == "-fi" ? tables : earlier;
                EXPECT_EQ(now.compare(0, start.size(), start), 0) << now;
                EXPECT_EQ(now.compare(now.size() - tables.size(), tables.size(), tables), 0) << now;
            }
        }
    }
}
