// Wall-clock helpers shared by the benchmarks: times of shell commands,
// medians with their spread, child processes' peak memory and the ratio
// to a peer with and without the peer's own start-up.
#ifndef ZEM_BENCH_TIME_H
#define ZEM_BENCH_TIME_H

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best wall time of five runs of a shell command; -1 when it fails.
inline double best_of_5(const std::string &command)
{
    double best = -1;
    for (int i = 0; i < 5; i++) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        double t = seconds_since(t0);
        if (best < 0 || t < best) best = t;
    }
    return best;
}

// The first number a peer command prints (its own timing); -1 when none.
inline double peer_seconds(const std::string &command)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p) return -1;
    double t = -1;
    if (std::fscanf(p, "%lf", &t) != 1) t = -1;
    pclose(p);
    return t;
}

// The median of some figures and their range; all -1 when there are none
// or one of them is negative (a failed run).
struct Spread {
    double median = -1, lo = -1, hi = -1;
};

inline Spread spread_of(std::vector<double> v)
{
    Spread s;
    if (v.empty() || *std::min_element(v.begin(), v.end()) < 0) return s;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.lo = v.front();
    s.hi = v.back();
    return s;
}

// "median s (lo-hi)", or "failed".
inline std::string spread_text(const Spread &s, const char *form = "%.4f")
{
    if (s.median < 0) return "failed";
    const std::string f = std::string(form) + " s (" + form + "-" + form + ")";
    char text[96];
    std::snprintf(text, sizeof text, f.c_str(), s.median, s.lo, s.hi);
    return text;
}

// Wall times of `rounds` runs of a shell command.  A run that fails gives
// -1 unless the command is meant to fail (a missing file's run).
inline Spread wall_times(const std::string &command, int rounds, bool may_fail = false)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        t.push_back(status != 0 && !may_fail ? -1 : seconds_since(t0));
    }
    return spread_of(t);
}

// Runs argv as a child with its standard output read back (kept in *out
// when given); its peak resident memory in kB (of the child and anything
// it waited for) goes to *peak_kb.  The first number it printed, or -1
// when it printed none or failed.
inline double child_seconds(const std::vector<std::string> &argv, long *peak_kb, std::string *out_text = nullptr)
{
    *peak_kb = -1;
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    *peak_kb = ru.ru_maxrss;
    if (out_text) *out_text = out;
    double t = -1;
    if (std::sscanf(out.c_str(), "%lf", &t) != 1) return -1;
    return t;
}

// Our time against a peer timed as a whole process, as it is and with the
// peer's start-up (the same tool on an empty or one-value input, timed in
// the same run) taken off.
inline std::string peer_ratios(double ours, double peer, double startup)
{
    char text[160];
    if (ours < 0 || peer <= 0) return "ratio: no peer figure";
    if (startup < 0) {
        std::snprintf(text, sizeof text, "ratio %.3f (peer's start-up failed)", ours / peer);
    } else if (peer - startup > 0) {
        std::snprintf(text, sizeof text, "ratio %.3f; peer start-up %.4f s, ratio to the rest %.3f", ours / peer,
                      startup, ours / (peer - startup));
    } else {
        std::snprintf(text, sizeof text, "ratio %.3f; peer start-up %.4f s, no time left beside it", ours / peer,
                      startup);
    }
    return text;
}

// A one-value netCDF file for timing cdo's start-up; false when cdo fails.
inline bool cdo_one_value(const std::string &path)
{
    return std::system(("cdo -s -f nc const,1,r1x1 " + path + " >/dev/null 2>&1").c_str()) == 0;
}

#endif
