// Runs the built dravik in a child process for the program tests: a
// scrubbed environment (PATH, TZ=UTC, zemfile pointing at data/ unless the
// case runs without tables, and DISPLAY when the case gives one), answers
// on standard input, and its status and output.
#ifndef ZEM_DRAVIK_RUN_H
#define ZEM_DRAVIK_RUN_H

#include "core/child_run.h"
#include "testutil.h"

#include <string>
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

    std::vector<std::string> env_text = {"PATH=/usr/bin:/bin", "TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"};
    if (tables) env_text.push_back("zemfile=" + zemtest::data_path(""));
    if (!display.empty()) env_text.push_back("DISPLAY=" + display);
    std::vector<char *> argv, envp;
    argv.push_back(const_cast<char *>(DRAVIK.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env_text) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    zemtest::ChildResult c = zemtest::run_in_child(input, [&]() -> std::string {
        /* the child runs in the scratch directory, away from any defaults file */
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(DRAVIK.c_str(), argv.data(), envp.data());
        _exit(127);
    });
    if (workdir.empty()) std::filesystem::remove_all(dir);
    return {c.status, c.out, c.err};
}

}  // namespace

#endif
