// Runs the built dravik for the program tests: a scrubbed environment
// (PATH, TZ=UTC, zemfile pointing at data/ unless the case runs without
// tables, and DISPLAY when the case gives one), answers on standard input
// of a child process, and its status and output; also the arguments of a
// run on the bundled model file, shared with the held runs of the event
// tests.
#ifndef ZEM_DRAVIK_RUN_H
#define ZEM_DRAVIK_RUN_H

#include "core/child_run.h"
#include "testutil.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string DRAVIK = ZEM_BINARY_DIR "/dravik";
const std::string MODEL = ZEM_SOURCE_DIR "/tests/fixtures/model";

struct DravikRun {
    int status = -1;
    std::string out, err;
};

// The arguments of a run on the bundled model file at 40N 90W for hour
// 120 without pauses; `more` go before the date word that names the file.
inline std::vector<std::string> model_args(std::vector<std::string> more)
{
    std::vector<std::string> args = {"-gp", MODEL, "-id", "40.0,-90.0", "-ft", "h120", "-pp", "nopage"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("#2011011012");
    return args;
}

// The environment of a run.
inline std::vector<std::string> dravik_env(bool tables, const std::string &display)
{
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"};
    if (tables) env.push_back("zemfile=" + zemtest::data_path(""));
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

// The null-ended array of the texts for execve, made before the fork.
inline std::vector<char *> exec_array(std::vector<std::string> &texts)
{
    std::vector<char *> out;
    for (std::string &t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// In a forked child: runs the program (argv[0]) in dir, away from any
// defaults file.
[[noreturn]] inline void exec_dravik(const std::string &dir, std::vector<char *> &argv, std::vector<char *> &envp)
{
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Runs a dravik program (the built one unless another is given) with args
// and input in a fresh scratch directory, or in workdir (kept, with what
// the run wrote) when one is given.
inline DravikRun run_dravik(const std::vector<std::string> &args, const std::string &input = "", bool tables = true,
                            const std::string &workdir = "", const std::string &display = "",
                            const std::string &program = DRAVIK)
{
    std::string dir = workdir;
    if (dir.empty()) {
        char dir_templ[] = "/tmp/zemdravik.XXXXXX";
        dir = mkdtemp(dir_templ);
    }
    std::vector<std::string> arg_text = {program}, env_text = dravik_env(tables, display);
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    zemtest::ChildResult c =
        zemtest::run_in_child(input, [&]() -> std::string { exec_dravik(dir, argv, envp); });
    if (workdir.empty()) std::filesystem::remove_all(dir);
    return {c.status, c.out, c.err};
}

// How often `what` occurs in text.
inline size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

#endif
