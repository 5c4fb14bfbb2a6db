// Process service: ending the program, external programs and function
// children, the background table, background mode, sleeping and timing.
#include "zem.h"
#include "testutil.h"
#include "child_run.h"

#include <cmath>
#include <csignal>
#include <string>
#include <sys/wait.h>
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
    reap(0);
    std::string pidtext = std::to_string(pid);
    EXPECT_EQ(read_file("bg.txt"), "/dev/null\n" + pidtext + "\n" + pidtext + "\n");
    EXPECT_EQ(ZEM_numproc(), 1);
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
