// Shell commands from tests and benchmarks: what a command prints and
// whether a tool is installed.  Free of the test framework, so the
// benchmarks that share test helpers can include it.
#ifndef ZEM_SHELL_H
#define ZEM_SHELL_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zemtest {

// The standard output of a shell command; its exit status in *status.
inline std::string run(const std::string &cmd, int *status = nullptr)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = st;
    return out;
}

// A text as one shell word, whatever it holds (a checkout's path may hold
// blanks): single-quoted, a quote inside closed, escaped and reopened.
inline std::string shell_word(const std::string &text)
{
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// True when the tool is on the path.
inline bool have(const char *tool)
{
    return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace zemtest

#endif
