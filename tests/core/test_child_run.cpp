// What keeps a test's failures from passing unseen: an assertion that
// fails in a child of run_in_child fails the test that ran it, with the
// child's file, line and message, however the child ends and in whichever
// thread it failed; a test that ends its program early fails it, and so
// does one whose child could not be made.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include "core/child_run.h"
#include "zem.h"

namespace {

// The failures the children below make, at lines the parent must name.
constexpr int SOFT_LINE = __LINE__ + 1;
void fails_softly() { EXPECT_EQ(1 + 1, 3) << "soft failure in the body"; }
constexpr int FATAL_LINE = __LINE__ + 1;
void fails_fatally() { ASSERT_EQ(2 * 2, 5) << "fatal failure in a helper"; }
constexpr int THREAD_LINE = __LINE__ + 1;
void fails_in_a_thread() { ADD_FAILURE() << "failure in another thread"; }

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(ChildRun, FailuresInTheChildFailTheTest)
{
    const struct {
        const char *what;
        void (*end)();
        int status;
    } ends[] = {
        {"the body returns", [] {}, 0},
        {"exit", [] { std::exit(3); }, 3},
        {"ZEM_exit", [] { ZEM_exit(4); }, 4},
        {"_exit", [] { _exit(5); }, 5},
        {"a signal",
         [] {
             std::signal(SIGTERM, SIG_DFL);
             std::raise(SIGTERM);
         },
         128 + SIGTERM},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.what);
        testing::TestPartResultArray got;
        zemtest::ChildResult r;
        {
            testing::ScopedFakeTestPartResultReporter spy(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &got);
            r = zemtest::run_in_child("", [&e] {
                EXPECT_TRUE(true);
                fails_softly();
                fails_fatally();
                std::thread(fails_in_a_thread).join();
                e.end();
                return std::string("returned");
            });
        }
        EXPECT_EQ(r.status, e.status);
        EXPECT_EQ(r.result, e.status == 0 ? "returned" : "");
        EXPECT_EQ(r.out + r.err, "") << "the child's failures are the parent's to print";
        const struct {
            int line;
            const char *message;
        } want[] = {{SOFT_LINE, "soft failure in the body"},
                    {FATAL_LINE, "fatal failure in a helper"},
                    {THREAD_LINE, "failure in another thread"}};
        ASSERT_EQ(got.size(), 3);
        for (int i = 0; i < 3; i++) {
            const testing::TestPartResult &f = got.GetTestPartResult(i);
            EXPECT_TRUE(f.nonfatally_failed()) << f;
            EXPECT_TRUE(f.file_name() && ends_with(f.file_name(), "tests/core/test_child_run.cpp")) << f;
            EXPECT_EQ(f.line_number(), want[i].line) << f;
            EXPECT_NE(std::string(f.message()).find("in the forked child: "), std::string::npos) << f;
            EXPECT_NE(std::string(f.message()).find(want[i].message), std::string::npos) << f;
        }
    }
}

// The test runs itself again in a program of its own, told to fail and
// then end the program with status 0 before it finishes.
TEST(EarlyEndGuard, TestEndingItsProgramFailsIt)
{
    if (std::getenv("ZEMTEST_END_EARLY")) {
        ADD_FAILURE() << "a failure never reported";
        std::exit(0);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    int status = -1;
    const std::string out = zemtest::run(zemtest::cat("ZEMTEST_END_EARLY=1 ", zemtest::shell_word(self),
                                                      " --gtest_filter=EarlyEndGuard.TestEndingItsProgramFailsIt 2>&1"),
                                         &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << out;
    EXPECT_NE(out.find("EarlyEndGuard.TestEndingItsProgramFailsIt ended the test program before the test finished\n"),
              std::string::npos)
        << out;
}

// A child that could not be made ran nothing: the test that asked for it
// fails, saying so, instead of passing as if the child had passed.  The
// fork fails for a user allowed no more processes (root, whom that limit
// does not stop, becomes nobody first).  This runs in a process of its
// own, which says by its status what it saw.
TEST(ChildRun, AForkThatFailsFailsTheTest)
{
    constexpr uid_t NOBODY = 65534;
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(90);
        const struct rlimit none = {0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(91);
        testing::TestPartResultArray got;
        zemtest::ChildResult r;
        bool ran = false;
        {
            testing::ScopedFakeTestPartResultReporter spy(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &got);
            r = zemtest::run_in_child("", [&ran] {
                ran = true;
                return std::string("returned");
            });
        }
        if (ran || r.status != -1 || r.result != "") _exit(92);
        if (got.size() != 1 || !got.GetTestPartResult(0).nonfatally_failed()) _exit(93);
        if (std::string(got.GetTestPartResult(0).message()).find("fork failed") == std::string::npos) _exit(94);
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
}
