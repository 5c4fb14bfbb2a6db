// Runs a piece of test code in a forked child with its standard input
// taken from a text and its standard output and error captured, so that
// code which reads the terminal or ends the program can be checked.
#ifndef ZEM_TEST_CHILD_RUN_H
#define ZEM_TEST_CHILD_RUN_H

#include "testutil.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zemtest {

struct ChildResult {
    int status = -1;     // exit status, or 128 + signal
    std::string out;     // standard output
    std::string err;     // standard error
    std::string result;  // what the code returned as text
};

// Forks; the child reads input on standard input, runs body and exits 0
// with body's text saved, unless body ends the program itself.
inline ChildResult run_in_child(const std::string &input, const std::function<std::string()> &body)
{
    char dir_templ[] = "/tmp/zemchild.XXXXXX";
    std::string dir = mkdtemp(dir_templ);
    std::string in = dir + "/in", out = dir + "/out", err = dir + "/err", res = dir + "/res";
    write_file(in, input);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(in.c_str(), O_RDONLY);
        dup2(fd, 0);
        fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        std::string text = body();
        write_file(res, text);
        fflush(nullptr);
        remove_scratch_dirs();  // those the child made; _exit runs no exit handlers
        _exit(0);
    }
    ChildResult r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out);
    r.err = read_file(err);
    r.result = read_file(res);
    std::filesystem::remove_all(dir);
    return r;
}

} // namespace zemtest

#endif
