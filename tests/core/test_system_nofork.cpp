// Process service when no child process can be made.  This test program
// defines fork itself, so that the calls of the process service fail on
// demand; every other fork goes on to the C library's.
#include "zem.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

extern char **environ;

namespace {

bool fail_fork = false;

} // namespace

extern "C" pid_t fork(void)
{
    if (fail_fork) {
        errno = EAGAIN;
        return -1;
    }
    using fork_fn = pid_t (*)(void);
    static fork_fn next_fork = reinterpret_cast<fork_fn>(dlsym(RTLD_NEXT, "fork"));
    return next_fork();
}

namespace {

int return_arg(int arg) { return arg; }

// Runs body with fork failing and returns what it printed on standard error.
template <typename F> std::string with_failing_fork(F body)
{
    testing::internal::CaptureStderr();
    fail_fork = true;
    body();
    fail_fork = false;
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(NoFork, BackgroundModeReportsTheFailureInsteadOfGoingOn)
{
    // Were fork not replaced, the test process would end with status 0 in
    // ZEM_back_proc and pass unseen: make sure first that it fails.
    int probe = 0;
    with_failing_fork([&] { probe = ZEM_run_func(return_arg, 3); });
    ASSERT_EQ(probe, -1);

    int result = 1;
    std::string err = with_failing_fork([&] { result = ZEM_back_proc(); });
    // The caller is still the original process and is told it failed.
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("cannot fork"), std::string::npos) << err;
}

TEST(NoFork, RunsReportTheFailureAndRecordNothing)
{
    const char *argv[] = {"sh", "-c", "exit 0", nullptr};
    const char *const *env = const_cast<const char *const *>(environ);
    struct Case {
        const char *what;
        int flag;
    };
    const Case cases[] = {{"foreground", 0}, {"background", ZEM_RUN_BACK}};
    for (const Case &c : cases) {
        int result = 0;
        std::string err = with_failing_fork([&] { result = ZEM_run("sh", argv, env, c.flag); });
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(err.find("Running sh: cannot fork"), 0u) << c.what << ": " << err;
    }
    EXPECT_EQ(ZEM_numproc(), 0);
    EXPECT_EQ(ZEM_proc_id(0), -1);

    int result = 0;
    std::string err = with_failing_fork([&] { result = ZEM_run_func(return_arg, 3); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(err.find("cannot fork"), std::string::npos) << err;

    // The next run forks again.
    EXPECT_EQ(ZEM_run("sh", argv, env, 0), 0);
}
