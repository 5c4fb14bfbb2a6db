// Process service: ending the program, external programs and function
// children, the background table, background mode, sleeping and timing.
#include "zem.h"
#include "testutil.h"
#include "child_run.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using zemtest::read_file;
using zemtest::run_in_child;
using zemtest::write_file;

const char *const *env() { return const_cast<const char *const *>(environ); }

int run_sh(const char *script, int flag = 0)
{
    const char *argv[] = {"sh", "-c", script, nullptr};
    return ZEM_run("sh", argv, env(), flag);
}

// Waits for a background child recorded in the table.
void reap(int proc)
{
    int pid = ZEM_proc_id(proc);
    if (pid > 0) waitpid(pid, nullptr, 0);
}

// Waits for a background child to end, and lets the table reap it (which
// ends its output).
void reap_through_table(int proc)
{
    siginfo_t info = {};
    waitid(P_PID, static_cast<id_t>(ZEM_proc_id(proc)), &info, WEXITED | WNOWAIT);
    EXPECT_EQ(ZEM_chk_proc(proc), 0);
}

// The user and group "nobody", and a second user of no power ("daemon").
constexpr uid_t NOBODY = 65534;
constexpr uid_t DAEMON = 1;

// The names in a folder.
std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(System, ExitEndsWithStatusAndFlushesOutput)
{
    zemtest::ChildResult r = run_in_child("", [] {
        printf("unflushed");
        ZEM_exit(5);
        return std::string("not reached");
    });
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "unflushed");
    EXPECT_EQ(r.result, "");
    EXPECT_STRNE(ZEM_version(), "");
    EXPECT_EQ(ZEM_get_pid(), static_cast<int>(getpid()));
}

TEST(System, ForegroundRunReturnsTheExitStatus)
{
    struct Case {
        const char *script;
        int status;
    };
    const Case cases[] = {
        {"exit 0",        0},
        {"exit 3",        3},
        {"exit 255",      255},
        {"kill -TERM $$", 128 + SIGTERM},  // killed by a signal is no success
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const Case &c : cases) EXPECT_EQ(run_sh(c.script), c.status) << c.script;
}

TEST(System, MissingProgramReportsAndReturnsTwo)
{
    const char *argv[] = {"zem_no_such_program", nullptr};
    testing::internal::CaptureStderr();
    int status = ZEM_run("zem_no_such_program", argv, env(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, "Running zem_no_such_program: No such file or directory\n");
}

TEST(System, ProgramGetsTheGivenEnvironment)
{
    zemtest::enter_scratch_dir();
    const char *argv[] = {"sh", "-c", "echo \"$ZEMTEST_VALUE\"", nullptr};
    const char *envp[] = {"ZEMTEST_VALUE=given", "PATH=/usr/bin:/bin", nullptr};
    ZEM_set_outfile("out.txt");
    EXPECT_EQ(ZEM_run("sh", argv, envp, 0), 0);
    EXPECT_EQ(read_file("out.txt"), "given\n");
}

TEST(System, RedirectionsReplaceStandardStreams)
{
    zemtest::enter_scratch_dir();
    write_file("in.txt", "from the input file\n");
    write_file("out.txt", "a much longer previous content of the output file\n");

    // Output redirection truncates the file.
    EXPECT_EQ(ZEM_set_outfile("out.txt"), 1);
    EXPECT_EQ(run_sh("echo new"), 0);
    EXPECT_EQ(read_file("out.txt"), "new\n");

    // Input redirection feeds the program; both stay set for later runs.
    EXPECT_EQ(ZEM_set_infile("in.txt"), 1);
    EXPECT_EQ(run_sh("cat"), 0);
    EXPECT_EQ(read_file("out.txt"), "from the input file\n");
    EXPECT_EQ(run_sh("tr a-z A-Z"), 0);
    EXPECT_EQ(read_file("out.txt"), "FROM THE INPUT FILE\n");

    // An input redirection that cannot be opened ends the child with 1.
    ZEM_set_infile("missing.txt");
    EXPECT_EQ(run_sh("exit 0"), 1);
}

TEST(System, DirectoryBitRunsInTheProgramsDirectory)
{
    std::string dir = zemtest::enter_scratch_dir();
    std::filesystem::create_directory("bin");
    write_file("bin/where", "#!/bin/sh\npwd\n");
    std::filesystem::permissions("bin/where", std::filesystem::perms::owner_all);
    ZEM_set_outfile((dir + "/out.txt").c_str());
    std::string program = dir + "/bin/where";
    const char *argv[] = {"where", nullptr};
    EXPECT_EQ(ZEM_run(program.c_str(), argv, env(), ZEM_RUN_CHDIR), 0);
    EXPECT_EQ(read_file(dir + "/out.txt"), dir + "/bin\n");
    EXPECT_EQ(ZEM_run(program.c_str(), argv, env(), 0), 0);
    EXPECT_EQ(read_file(dir + "/out.txt"), dir + "\n");
}

TEST(System, ForegroundRunKeepsTheProgramsInput)
{
    zemtest::enter_scratch_dir();
    zemtest::ChildResult r = run_in_child("own input\n", [] {
        ZEM_set_outfile("out.txt");
        int status = run_sh("cat");
        return std::to_string(status) + ":" + read_file("out.txt");
    });
    EXPECT_EQ(r.result, "0:own input\n");
}

TEST(System, BackgroundRunDetachesInputAndProcessGroup)
{
    zemtest::enter_scratch_dir();
    ZEM_set_outfile("bg.txt");
    // fd 0 target, then the process group (field 5 of stat), then the pid.
    int proc = run_sh("readlink /proc/$$/fd/0; cut -d' ' -f5 /proc/$$/stat; echo $$", ZEM_RUN_BACK);
    ASSERT_EQ(proc, 0);
    EXPECT_STREQ(ZEM_proc_name(0), "sh");
    int pid = ZEM_proc_id(0);
    reap_through_table(0);
    std::string pidtext = std::to_string(pid);
    EXPECT_EQ(read_file("bg.txt"), "/dev/null\n" + pidtext + "\n" + pidtext + "\n");
    EXPECT_EQ(ZEM_numproc(), 1);
}

// A program's output is an output like every other: written beside its
// name and put in place when the program ends well, so that a program
// that fails (its own status, a signal, an input it cannot open) leaves
// the earlier file as it was and nothing beside it; said once, and the
// run ends with the output-failure status.  A background program's output
// is ended when the table reaps it.
TEST(System, ProgramOutputIsWholeOrTheEarlierFile)
{
    const struct {
        const char *script;
        int flag;
        int status;
        const char *after;   // out.txt after the run
    } cases[] = {
        {"echo new", 0, 0, "new\n"},
        {"echo part; exit 3", 0, 3, "earlier\n"},
        {"echo part; kill -TERM $$", 0, 128 + SIGTERM, "earlier\n"},
        {"echo new", ZEM_RUN_BACK, 0, "new\n"},
        {"echo part; exit 4", ZEM_RUN_BACK, 0, "earlier\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const std::string dir = zemtest::enter_scratch_dir();
        write_file("out.txt", "earlier\n");
        zemtest::ChildResult r = run_in_child("", [&c] {
            ZEM_set_outfile("out.txt");
            int status = run_sh(c.script, c.flag);
            if (c.flag & ZEM_RUN_BACK) {
                reap_through_table(status);
                status = 0;
            }
            return zemtest::cat(std::to_string(status), " ", std::to_string(ZEM_get_status()));
        });
        const bool kept = std::string(c.after) == "new\n";
        EXPECT_EQ(r.result, zemtest::cat(std::to_string(c.status), kept ? " 0" : " 12"));
        EXPECT_EQ(read_file("out.txt"), c.after);
        EXPECT_EQ(listing(dir), std::vector<std::string>{"out.txt"});
        if (kept) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find("sh ended with status "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(": its output is not kept\n"), std::string::npos) << r.err;
        }
    }
}

// The output of a program is judged as every output is: a link that
// another user put in a sticky folder anyone may write is not followed
// (that user would choose which of the runner's files the program
// replaces), nor is another user's file there replaced; nothing is
// started, and the linked file stays as it was.  The runner's own link
// and the folder owner's are followed.  The runner is root, or a user of
// no power facing a second one's link; other owners need root.
TEST(System, ProgramOutputKeepsTheRuleForLinksInStickyFolders)
{
    if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
    const std::string earlier = "the runner's file\n";
    const struct {
        const char *what;
        uid_t runner;
        uid_t dir_owner;
        uid_t link_owner;
        bool followed;
    } cases[] = {
        {"another user's link", 0, 0, NOBODY, false},
        {"a second user's link, the runner of no power", NOBODY, 0, DAEMON, false},
        {"the runner's link", NOBODY, 0, NOBODY, true},
        {"the folder owner's link", NOBODY, DAEMON, DAEMON, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = zemtest::enter_scratch_dir();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        // the runner's file in a folder of the runner's
        const std::string home = dir + "/home", victim = home + "/victim";
        const std::string shared = dir + "/shared", link = shared + "/out.txt";
        std::filesystem::create_directory(home);
        ASSERT_EQ(chown(home.c_str(), c.runner, c.runner), 0);
        write_file(victim, earlier);
        ASSERT_EQ(chown(victim.c_str(), c.runner, c.runner), 0);
        std::filesystem::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(chown(shared.c_str(), c.dir_owner, c.dir_owner), 0);
        std::filesystem::create_symlink(victim, link);
        ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        const std::string marker = shared + "/started";
        // the status of the run of the program is the child's (a runner of
        // no power writes no result file)
        zemtest::ChildResult r = run_in_child("", [&]() -> std::string {
            if (c.runner != 0 && (setgroups(0, nullptr) != 0 || setgid(c.runner) != 0 || setuid(c.runner) != 0))
                _exit(99);
            ZEM_set_outfile(link.c_str());
            const std::string script = "touch " + marker + "; echo planted";
            const int status = run_sh(script.c_str());
            std::fflush(nullptr);
            _exit(status);
        });
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (c.followed) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(read_file(victim), "planted\n");
            EXPECT_EQ(listing(home), std::vector<std::string>{"victim"});
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Unable to create " + link + ": Permission denied (a link of another user in a sticky "
                         "folder that anyone may write)\n");
        EXPECT_EQ(read_file(victim), earlier);
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST(System, FullBackgroundTableStartsNothing)
{
    for (int i = 0; i < ZEM_MAX_PROC; i++) ASSERT_EQ(run_sh("exit 0", ZEM_RUN_BACK), i);
    EXPECT_EQ(ZEM_numproc(), 10);
    for (int i = 0; i < ZEM_MAX_PROC; i++) reap(i);

    // Full: a distinct code and no child (nothing left to reap).
    EXPECT_EQ(run_sh("exit 0", ZEM_RUN_BACK), -2);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);

    // A freed entry is found again although the count never decreases.
    ZEM_clr_proc(3);
    EXPECT_EQ(ZEM_proc_id(3), -1);
    EXPECT_STREQ(ZEM_proc_name(3), "");
    EXPECT_EQ(run_sh("exit 0", ZEM_RUN_BACK), 3);
    reap(3);
    EXPECT_EQ(ZEM_numproc(), 10);
}

TEST(System, ForegroundWaitFreesReapedBackgroundEntries)
{
    ASSERT_EQ(run_sh("exit 0", ZEM_RUN_BACK), 0);
    int pid = ZEM_proc_id(0);
    // Let the background child end, unreaped, before the foreground wait.
    siginfo_t info = {};
    waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
    EXPECT_EQ(run_sh("exit 4"), 4);
    EXPECT_EQ(ZEM_proc_id(0), -1);
    EXPECT_EQ(ZEM_proc(pid), -1);
}

TEST(System, CheckProbesRunningChildren)
{
    const char *argv[] = {"sleep", "30", nullptr};
    int proc = ZEM_run("sleep", argv, env(), ZEM_RUN_BACK);
    ASSERT_EQ(proc, 0);
    int pid = ZEM_proc_id(0);
    EXPECT_EQ(ZEM_proc(pid), 0);
    EXPECT_EQ(ZEM_chk_proc(0), 1);

    // Once it has ended (even unreaped) the probe frees its entry.
    kill(pid, SIGKILL);
    siginfo_t info = {};
    waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
    EXPECT_EQ(ZEM_chk_proc(0), 0);
    EXPECT_EQ(ZEM_proc_id(0), -1);
    EXPECT_EQ(ZEM_chk_proc(0), 0);  // a free entry
}

TEST(System, TableEntriesRecordCutNames)
{
    EXPECT_EQ(ZEM_add_proc(12345, "a_very_long_program_name"), 0);
    EXPECT_STREQ(ZEM_proc_name(0), "a_very_long_pr");  // 14 characters
    EXPECT_EQ(ZEM_add_proc(12346, "second"), 1);
    EXPECT_EQ(ZEM_proc(12346), 1);
    EXPECT_EQ(ZEM_set_proc(1, 777), 0);
    EXPECT_EQ(ZEM_proc(777), 1);
    EXPECT_EQ(ZEM_proc(12346), -1);
    EXPECT_EQ(ZEM_numproc(), 2);
    EXPECT_EQ(ZEM_clr_proc(0), 0);
    EXPECT_EQ(ZEM_add_proc(12347, "third"), 0);
    EXPECT_EQ(ZEM_numproc(), 2);
    for (int i = 2; i < ZEM_MAX_PROC; i++) EXPECT_EQ(ZEM_add_proc(100 + i, "x"), i);
    EXPECT_EQ(ZEM_add_proc(999, "none free"), -1);
}

namespace {
int return_arg(int arg) { return arg; }
int die_by_signal(int sig)
{
    signal(sig, SIG_DFL);
    raise(sig);
    return 0;
}
} // namespace

TEST(System, RunFuncReturnsTheChildsStatus)
{
    struct Case {
        int (*func)(int);
        int arg;
        int status;
    };
    const Case cases[] = {
        {return_arg,    3,       3},
        {return_arg,    256,     0},   // modulo 256
        {return_arg,    300,     44},
        {die_by_signal, SIGTERM, 128 + SIGTERM},
    };
    for (const Case &c : cases) EXPECT_EQ(ZEM_run_func(c.func, c.arg), c.status) << c.arg;
}

TEST(System, ForkingDoesNotRepeatBufferedOutput)
{
    zemtest::ChildResult r = run_in_child("", [] {
        printf("before fork\n");  // buffered: standard output is a file
        ZEM_run_func(return_arg, 0);
        run_sh("exit 0");
        return std::string();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "before fork\n");
}

TEST(System, BackProcContinuesInADetachedChild)
{
    std::string dir = zemtest::enter_scratch_dir();
    std::string report = dir + "/report.txt";
    zemtest::ChildResult r = run_in_child("", [report] {
        printf("banner\n");  // buffered before the fork
        int result = ZEM_back_proc();
        // Only the detached child gets here.
        std::string text = std::to_string(result) + " " + std::to_string(getpgrp() == getpid());
        char link[64];
        for (int fd = 0; fd < 3; fd++) {
            std::string path = "/proc/self/fd/" + std::to_string(fd);
            ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
            link[n > 0 ? n : 0] = '\0';
            text += std::string(" ") + link;
        }
        write_file(report + ".tmp", text);
        rename((report + ".tmp").c_str(), report.c_str());
        _exit(0);
        return std::string();
    });
    EXPECT_EQ(r.status, 0);  // the calling process ends with 0
    EXPECT_EQ(r.out, "banner\n");
    zemtest::wait_until([&] { return access(report.c_str(), F_OK) == 0; });
    EXPECT_EQ(read_file(report), "1 1 /dev/null /dev/null /dev/null");
}

TEST(System, SleepAndElapsedTime)
{
    struct Case {
        float secs;
        int result;
    };
    const Case cases[] = {{0.0f, -1}, {-1.0f, -1}, {NAN, -1}, {0.001f, 0}};
    for (const Case &c : cases) EXPECT_EQ(ZEM_sleep(c.secs), c.result) << c.secs;

    // Lower bounds only hold on a loaded machine; the upper ones just
    // catch a clock in the wrong unit.
    EXPECT_EQ(ZEM_init_time(), 0);
    EXPECT_LT(ZEM_elapse_time(), 60.0f);
    EXPECT_EQ(ZEM_sleep(0.2f), 0);
    float t = ZEM_elapse_time();
    EXPECT_GE(t, 0.2f);
    EXPECT_LT(t, 60.0f);
    // Wall-clock time passes without sleeping through ZEM_sleep too.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(ZEM_elapse_time(), 0.3f);
}

TEST(System, VirtualMemorySize)
{
    EXPECT_GT(ZEM_get_virt_mem(), 0);
}
