// Point-data reading speed: the 2855 records of eta_gh500.raw read by
// their first value column a hundred times (open, header, every record,
// close), beside awk summing the same column a hundred times, also less
// awk's start-up (the same hundred runs on an empty input).  Target: within
// twice awk's time.
// Usage: bench_raw_read
#include "bench_time.h"
#include "zemraw.h"

#include <chrono>
#include <cstdio>
#include <string>

int main()
{
    const std::string fixture = std::string(ZEM_DATA_DIR) + "/../tests/fixtures/pointdata/eta_gh500.raw";
    const std::string awk = "for i in $(seq 100); do awk 'f {s += $4} /^\\$/ {f = 1} END {print s}' ";
    const double t_awk = best_of_5(awk + fixture + "; done > /dev/null");
    const double t_start = best_of_5(awk + "/dev/null; done > /dev/null");
    double best = 1e30, sum = 0;
    int records = 0;
    for (int run = 0; run < 5; run++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; i++) {
            int type = 0;
            const int fd = RAW_open(fixture.c_str(), 0, &type);
            if (fd < 0) {
                std::printf("bench_raw_read: cannot open %s\n", fixture.c_str());
                return 1;
            }
            RAW_info info;
            RAW_getinfo(fd, &info);
            RAW_report r;
            sum = 0;
            records = 0;
            for (int n = 0; RAW_read(fd, &r, 10, &n) != -1; n++, records++) sum += r.value[0];
            RAW_close(fd);
        }
        best = std::min(best, seconds_since(t0));
    }
    std::printf("records %d, sum %.1f\n", records, sum);
    std::printf("awk x 100      %8.4f s\n", t_awk);
    std::printf("RAW_read x 100 %8.4f s   %s (target 2)\n", best, peer_ratios(best, t_awk, t_start).c_str());
    return 0;
}
