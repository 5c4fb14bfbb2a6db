// Speed of the table formatter on the cells the sounding tables are made
// of ("%5.1f ", "%4.0f ", "%3d", "%s" ...), beside the C library's
// vsnprintf formatting the same cells; prints calls per second of each
// and the ratio.
// Usage: bench_format_text [SECONDS]   (default 1 per formatter)
#include "zem.h"
#include "bench_time.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

/* One table cell: its format and the value it shows. */
struct Cell {
    const char *format;
    char kind; // 'f' float, 'd' int, 's' text
    float f;
    int d;
    const char *s;
};

using Formatter = int (*)(char *, size_t, const char *, va_list);

int call(Formatter fn, char *buf, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = fn(buf, size, format, args);
    va_end(args);
    return n;
}

/* Cells of the level, wind and storm tables with values of a sounding. */
std::vector<Cell> table_cells()
{
    const char *float_formats[] = {"%6.1f ", "%5.1f ", "%4.0f ", "%3.0f ", "%5.2f", "%7.1f", "%8.2f mb"};
    const char *texts[] = {"      ", "  TRP ", "-----|", "\n"};
    std::mt19937 rng(27);
    std::uniform_real_distribution<float> value(-80, 1100);
    std::vector<Cell> cells;
    for (int i = 0; i < 1000; i++) {
        int k = i % 10;
        if (k < 7)
            cells.push_back({float_formats[k], 'f', value(rng), 0, nullptr});
        else if (k < 9)
            cells.push_back({"%3d ", 'd', 0, static_cast<int>(value(rng)), nullptr});
        else
            cells.push_back({"%s", 's', 0, 0, texts[i % 4]});
    }
    return cells;
}

/* Calls per second of one formatter over the cells for about span s. */
double rate(Formatter fn, const std::vector<Cell> &cells, double span, long *check)
{
    char buf[128];
    long calls = 0;
    auto t0 = std::chrono::steady_clock::now();
    double took = 0;
    do {
        for (const Cell &c : cells) {
            int n = c.kind == 'f'   ? call(fn, buf, sizeof buf, c.format, static_cast<double>(c.f))
                    : c.kind == 'd' ? call(fn, buf, sizeof buf, c.format, c.d)
                                    : call(fn, buf, sizeof buf, c.format, c.s);
            *check += n + buf[0];
        }
        calls += static_cast<long>(cells.size());
        took = seconds_since(t0);
    } while (took < span);
    return calls / took;
}

} // namespace

int main(int argc, char **argv)
{
    double span = argc > 1 ? std::atof(argv[1]) : 1.0;
    std::vector<Cell> cells = table_cells();
    long check = 0;
    double ours = rate(vformat_text, cells, span, &check);
    double libc = rate(std::vsnprintf, cells, span, &check);
    std::printf("vformat_text %.0f calls/s, vsnprintf %.0f calls/s: ratio %.2f (check %ld)\n", ours, libc,
                ours / libc, check);
    return 0;
}
