// Grid reading helpers shared by the grid-file benchmarks: a GRD_read scan
// of an open slot with values, and the best wall time of repeated runs.
#ifndef ZEM_BENCH_GRID_BENCH_H
#define ZEM_BENCH_GRID_BENCH_H

#include "zemgrd.h"
#include "bench_time.h"

#include <chrono>
#include <cstdlib>

// Grids read with values in one GRD_read scan of the open slot, or -1 when
// its header cannot be read; the record keeps its value array from product
// to product, as a caller's does.
inline long read_values(int fd)
{
    GRD_info info{};
    DATE_init(&info.date);
    if (GRD_getinfo(fd, &info) != 0) return -1;
    long count = 0;
    GRD_report grd{};
    DOM_init(&grd.domain);
    for (int n = 0;; n++) {
        int num = n;
        const int r = GRD_read(fd, &grd, 0, &num);
        if (r < 0) break;
        if (r == 0 && grd.grid) count++;
    }
    std::free(grd.grid);
    return count;
}

// Best wall time in seconds of `runs` calls of run(); *count is what the
// last call returned.
template <typename F> double best_of_runs(int runs, F run, long *count)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        *count = run();
        const double t = seconds_since(t0);
        if (t < best) best = t;
    }
    return best;
}

#endif
