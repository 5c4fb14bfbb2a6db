// Runs the built dravik in a child process for the program tests: a
// scrubbed environment (PATH, TZ=UTC, zemfile pointing at data/ unless the
// case runs without tables, and DISPLAY when the case gives one), answers
// on standard input, and its status and output.
#ifndef ZEM_DRAVIK_RUN_H
#define ZEM_DRAVIK_RUN_H

#include "testutil.h"

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string DRAVIK = ZEM_BINARY_DIR "/dravik";

struct DravikRun {
    int status = -1;
    std::string out, err;
};

// Runs dravik with args and input in a fresh scratch directory, or in
// workdir (kept, with what the run wrote) when one is given.
inline DravikRun run_dravik(const std::vector<std::string> &args, const std::string &input = "", bool tables = true,
                            const std::string &workdir = "", const std::string &display = "")
{
    std::string dir = workdir;
    if (dir.empty()) {
        char dir_templ[] = "/tmp/zemdravik.XXXXXX";
        dir = mkdtemp(dir_templ);
    }
    std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
    zemtest::write_file(in, input);

    std::vector<std::string> env_text = {"PATH=/usr/bin:/bin", "TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"};
    if (tables) env_text.push_back("zemfile=" + zemtest::data_path(""));
    if (!display.empty()) env_text.push_back("DISPLAY=" + display);
    std::vector<char *> argv, envp;
    argv.push_back(const_cast<char *>(DRAVIK.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env_text) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        /* the child runs in the scratch directory, away from any defaults file */
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        execve(DRAVIK.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    DravikRun r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = zemtest::read_file(out);
    r.err = zemtest::read_file(err);
    if (workdir.empty()) std::filesystem::remove_all(dir);
    return r;
}

}  // namespace

#endif
