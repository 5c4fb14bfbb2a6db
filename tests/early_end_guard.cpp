// Linked into every test program.  A test that ends its program before it
// finishes (exit, ZEM_exit, a batch run moving itself into the background)
// would end it with that status, 0 as often as not: its failures never
// reported, and CTest would count it passed.  Such an end now fails the
// program, naming the test.  Forked children of a test and the process of
// a death test end as they will.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

char running[512];   // the test under way in this process, or ""
pid_t runner = 0;    // the process that runs it
int report_fd = 2;   // standard error as the program began: a test may be capturing it

class EarlyEndGuard : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &test) override
    {
        std::snprintf(running, sizeof running, "%s.%s", test.test_suite_name(), test.name());
        runner = getpid();
    }
    void OnTestEnd(const testing::TestInfo &) override { running[0] = '\0'; }
};

void check_end()
{
    if (running[0] == '\0' || getpid() != runner || !GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    std::fflush(nullptr);
    const std::string text = std::string(running) + " ended the test program before the test finished\n";
    const bool written = write(report_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(written ? 1 : 2);
}

[[maybe_unused]] const bool installed = [] {
    const int fd = fcntl(2, F_DUPFD_CLOEXEC, 100);
    if (fd >= 0) report_fd = fd;
    testing::UnitTest::GetInstance()->listeners().Append(new EarlyEndGuard);
    return std::atexit(check_end) == 0;
}();

} // namespace
