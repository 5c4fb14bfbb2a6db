// Wall-clock helpers shared by the benchmarks.
#ifndef ZEM_BENCH_TIME_H
#define ZEM_BENCH_TIME_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

#endif
