// Runs a piece of test code in a forked child with its standard input
// taken from a text and its standard output and error captured, so that
// code which reads the terminal or ends the program can be checked.  An
// assertion that fails in the child fails the test in the parent, and so
// does a child that could not be made.  Also a stop at which a forked
// process waits for the signal a test ends it by.
#ifndef ZEM_TEST_CHILD_RUN_H
#define ZEM_TEST_CHILD_RUN_H

#include "testutil.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zemtest {

// The failed assertions of a forked child, carried to its parent through
// a file.  The child writes each failure the moment it is made, so one
// made before the child ends itself (exit, ZEM_exit, _exit, a signal)
// still arrives.  Each record is a line "<line> <file length> <message
// length>" followed by the file's name and the message.
class ChildFailures {
public:
    explicit ChildFailures(std::string path) : path_(std::move(path)) {}

    // In the child: from here on every failed assertion, in any thread,
    // goes to the file instead of the child's own (unseen) test result.
    // The file is opened for each failure only, so the body finds no
    // descriptor of ours among its own.
    void catch_here() const
    {
        // the child ends without undoing these: they stay in place for
        // whatever it runs until then (held here, they are no leak)
        held_[0] = new Reporter(path_, testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS);
        held_[1] = new Reporter(path_, testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD);
    }

    // In the parent, once the child has ended: each failure the child
    // made fails the running test, at the child's file and line.
    void report() const
    {
        const std::string text = read_file(path_);
        for (size_t at = 0; at < text.size();) {
            const size_t nl = text.find('\n', at);
            int line = -1;
            size_t file_len = 0, msg_len = 0;
            if (nl == std::string::npos ||
                std::sscanf(text.substr(at, nl - at).c_str(), "%d %zu %zu", &line, &file_len, &msg_len) != 3 ||
                text.size() - (nl + 1) < file_len + msg_len) {
                ADD_FAILURE() << "a record of the child's failures is cut: " << text.substr(at);
                return;
            }
            const std::string file = text.substr(nl + 1, file_len), message = text.substr(nl + 1 + file_len, msg_len);
            ADD_FAILURE_AT(file_len ? file.c_str() : nullptr, line) << "in the forked child: " << message;
            at = nl + 1 + file_len + msg_len;
        }
    }

private:
    class Reporter : public testing::ScopedFakeTestPartResultReporter {
    public:
        Reporter(const std::string &path, InterceptMode mode)
            : ScopedFakeTestPartResultReporter(mode, &unused_), path_(path)
        {
        }
        void ReportTestPartResult(const testing::TestPartResult &result) override
        {
            if (!result.failed()) return;
            const std::string file = result.file_name() ? result.file_name() : "", message = result.message();
            std::string record = std::to_string(result.line_number());
            record.append(" ").append(std::to_string(file.size())).append(" ");
            record.append(std::to_string(message.size())).append("\n").append(file).append(message);
            // one write a record: with O_APPEND, records of two threads
            // never mix
            const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            const bool kept = fd >= 0 && write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
            if (fd >= 0) close(fd);
            if (!kept) {
                // lost, it would pass unseen: end the child in a way no test expects
                std::fprintf(stderr, "a failure in the child could not be kept: %s\n", message.c_str());
                _exit(125);
            }
        }

    private:
        testing::TestPartResultArray unused_;
        std::string path_;
    };

    static inline Reporter *held_[2] = {};
    std::string path_;
};

struct ChildResult {
    int status = -1;     // exit status, or 128 + signal
    std::string out;     // standard output
    std::string err;     // standard error
    std::string result;  // what the code returned as text
};

// Forks; the child reads input on standard input, runs body and exits 0
// with body's text saved, unless body ends the program itself.  What
// failed in the child fails the test.
inline ChildResult run_in_child(const std::string &input, const std::function<std::string()> &body)
{
    char dir_templ[] = "/tmp/zemchild.XXXXXX";
    std::string dir = mkdtemp(dir_templ);
    std::string in = dir + "/in", out = dir + "/out", err = dir + "/err", res = dir + "/res";
    const ChildFailures failures(dir + "/failures");
    write_file(in, input);
    fflush(nullptr);
    ChildResult r;
    pid_t pid = fork();
    if (pid < 0) {
        // no child ran: nothing it would have checked may pass unseen
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        std::filesystem::remove_all(dir);
        return r;
    }
    if (pid == 0) {
        int fd = open(in.c_str(), O_RDONLY);
        dup2(fd, 0);
        fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        failures.catch_here();
        std::string text = body();
        write_file(res, text);
        fflush(nullptr);
        remove_scratch_dirs();  // those the child made; _exit runs no exit handlers
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out);
    r.err = read_file(err);
    r.result = read_file(res);
    failures.report();
    std::filesystem::remove_all(dir);
    return r;
}

// A point at which a forked process waits to be ended by a signal, so
// that a test signals it in a state it chose, however slowly it gets
// there: the process says who it is on one pipe and waits on another that
// never speaks.  Made before the fork; the process to be signalled may be
// the child or a child of its own.
class SignalStop {
public:
    SignalStop()
    {
        if (pipe(ready_) != 0 || pipe(gate_) != 0) ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    }
    ~SignalStop()
    {
        for (int fd : {ready_[0], ready_[1], gate_[0], gate_[1]})
            if (fd >= 0) close(fd);
    }
    SignalStop(const SignalStop &) = delete;
    SignalStop &operator=(const SignalStop &) = delete;

    // In the child, first: sig ends it as at a terminal, whatever the test
    // runner set, and a quit leaves no core file behind.
    static void take_default(int sig)
    {
        signal(sig, SIG_DFL);
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }

    // In the process to be signalled: waits for the signal; ends with 98
    // (97, 96) should it not end it.
    [[noreturn]] void stop_here()
    {
        close(gate_[1]);
        const pid_t me = getpid();
        if (write(ready_[1], &me, sizeof me) != sizeof me) _exit(96);
        char c;
        const ssize_t got = read(gate_[0], &c, 1);
        _exit(got == 0 ? 98 : 97);
    }

    // In the parent, once the child is forked: signals the process that
    // stopped, after `at_stop` (unless empty) has looked at what it left
    // there; false (a failure) when none stopped before the child ended.
    bool signal_stopped(int sig, const std::function<void()> &at_stop = {})
    {
        close(ready_[1]);
        ready_[1] = -1;
        pid_t stopped = 0;
        const bool got = read(ready_[0], &stopped, sizeof stopped) == sizeof stopped;
        EXPECT_TRUE(got) << "the child ended before its stop";
        if (got && at_stop) at_stop();
        if (got) kill(stopped, sig);
        // a process the signal does not end leaves its stop, not the test
        close(gate_[1]);
        gate_[1] = -1;
        return got;
    }

private:
    int ready_[2] = {-1, -1};
    int gate_[2] = {-1, -1};
};

} // namespace zemtest

#endif
