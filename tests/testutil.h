// Small helpers shared by the test programs: fixture paths, a scratch
// directory per test, a scrubbed configuration environment, and whole-file
// reads and writes.
#ifndef ZEM_TESTUTIL_H
#define ZEM_TESTUTIL_H

#include "shell.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace zemtest {

inline std::string fixture(const std::string &name) { return std::string(ZEM_FIXTURES) + "/" + name; }
inline std::string source_path(const std::string &name) { return std::string(ZEM_SOURCE_DIR) + "/" + name; }
inline std::string data_path(const std::string &name) { return std::string(ZEM_SOURCE_DIR) + "/data/" + name; }

// Scratch directories made by this test process, removed when it ends so
// that repeated runs leave nothing behind in /tmp.  Children forked by a
// test end without removing them: their parent may still be using them.
inline std::vector<std::string> *scratch_dirs = nullptr;
inline pid_t scratch_owner = 0;

inline void remove_scratch_dirs()
{
    if (!scratch_dirs || getpid() != scratch_owner) return;
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    for (const std::string &dir : *scratch_dirs) std::filesystem::remove_all(dir, ec);
}

// Makes a fresh empty directory, changes into it, and returns its path.
inline std::string enter_scratch_dir()
{
    char templ[] = "/tmp/zemtest.XXXXXX";
    const char *dir = mkdtemp(templ);
    if (!dir) return "";
    if (!scratch_dirs || getpid() != scratch_owner) {
        scratch_dirs = new std::vector<std::string>;
        scratch_owner = getpid();
        std::atexit(remove_scratch_dirs);
    }
    scratch_dirs->push_back(dir);
    if (chdir(dir) != 0) return "";
    return dir;
}

// Removes every inherited configuration variable ("zem..."), so that a
// test of the configuration sources sees only what it sets itself.
inline void scrub_environment()
{
    std::vector<std::string> names;
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "zem", 3) == 0) names.emplace_back(*e, std::strcspn(*e, "="));
    for (const std::string &n : names) unsetenv(n.c_str());
}

// The texts joined.  A text literal put before a temporary string ("x" +
// std::to_string(n)) makes GCC 12 warn with -Wrestrict in optimised
// builds, wrongly; appending one part after the other does not.
template <typename... Parts> std::string cat(const Parts &...parts)
{
    std::string out;
    (out.append(parts), ...);
    return out;
}

// Polls done() until it holds or `seconds` have passed, and gives its last
// answer.  The bound is generous: a loaded machine may take long to reach
// the state, a healthy one never waits for the bound.
template <typename Done> bool wait_until(Done done, double seconds = 60, int poll_ms = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return true;
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace zemtest

#endif
