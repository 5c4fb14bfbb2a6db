// Wall-clock helpers shared by the benchmarks.
#ifndef ZEM_BENCH_TIME_H
#define ZEM_BENCH_TIME_H

#include <chrono>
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

#endif
