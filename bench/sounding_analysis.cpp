// Speed of the full sounding analysis: hand-over, THERM_calc and the five
// text tables formatted into an output buffer, repeated on one real
// sounding laid out on 40 levels; prints soundings per second and the
// peak resident memory.  No peer analysis can run on this machine (see
// the end of main), so none is printed.
// Usage (from the source directory):
//   bench_sounding_analysis [FILE.snd [SECONDS [DRAVIK]]]
//   FILE defaults to tests/fixtures/sounding/amazon.snd (a GFS grid point,
//   see that directory's README), laid out on 40 levels from its surface
//   to 100 hPa; SECONDS (default 2) is the timing span.  With the path of
//   a built dravik, a second figure: its batch run on the bundled model
//   file (tests/fixtures/model) from start to last table, best of 5,
//   beside ecCodes' "grib_ls -l 40,-90" reading the same point.
#include "zemupa.h"
#include "../tests/sounding/snd_file.h"
#include "bench_time.h"

#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int LEVELS = 40;

// dravik's batch run beside grib_ls on the bundled model file.
void program_figure(const std::string &dravik)
{
    const std::string grib = "tests/fixtures/model/gfs_11011012.grb";
    std::string run = "env -i PATH=\"$PATH\" TZ=UTC zemfile=data/ " + dravik
                      + " -ba -me out2 -gp tests/fixtures/model -id 40.0,-90.0 -ft h120 -pl none"
                        " '#2011011012' >/dev/null 2>&1";
    std::string ls = "grib_ls -l 40,-90 " + grib + " >/dev/null 2>&1";
    double t_dravik = best_of_5(run), t_ls = best_of_5(ls);
    if (t_dravik < 0 || t_ls < 0) {
        std::fprintf(stderr, "program run: %s failed\n", t_dravik < 0 ? "dravik" : "grib_ls");
        return;
    }
    std::fprintf(stderr, "dravik batch run %.3f s, grib_ls -l 40,-90 %.3f s: ratio %.2f\n", t_dravik, t_ls,
                 t_dravik / t_ls);
}

} // namespace

int main(int argc, char **argv)
{
    std::string path = argc > 1 ? argv[1] : "tests/fixtures/sounding/amazon.snd";
    double span = argc > 2 ? std::atof(argv[2]) : 2.0;
    std::vector<UPA_level> raw = sndfile::read(path);
    if (raw.size() < 2) {
        std::fprintf(stderr, "bench_sounding_analysis: no sounding in %s\n", path.c_str());
        return 1;
    }

    float bottom = raw[0].p, step = (bottom - 100) / (LEVELS - 1);
    float pres[LEVELS];
    for (int i = 0; i < LEVELS; i++) pres[i] = bottom - step * i;
    UPA_level snd[LEVELS];
    UPA_interp_levels(raw.data(), static_cast<int>(raw.size()), 100, pres, snd, LEVELS);

    /* Every table shown, no pauses; the tables go to a large buffer in
     * front of the null device, so the cost is their formatting. */
    FLAG_set_batch(1);
    MESS_set_str("out3");
    /* The plot parameters are read at every hand-over, as in a run with
     * "-pp nopage". */
    RES_put("plot_param", "nopage");
    static char buffer[1 << 20];
    FILE *sink = std::freopen("/dev/null", "w", stdout);
    if (!sink) return 1;
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    /* Full run: hand-over, analysis and tables; then the hand-over and
     * analysis alone, to show what the tables' formatting costs.  Each
     * gives its rate over the whole span and that of its fastest block of
     * 1000: on a shared machine the other tenants' load comes and goes,
     * and the fastest block is the nearest to the machine's own speed. */
    auto rate = [&](bool tables, long *count, double *took, double *best) {
        *count = 0;
        *took = 0;
        *best = 0;
        auto t0 = std::chrono::steady_clock::now();
        while (*took < span) {
            double block_start = *took;
            for (int k = 0; k < 1000; k++) {
                THERM_set_data(bottom, snd, LEVELS, snd, LEVELS);
                if (tables) THERM_sig_table();
                THERM_calc();
                if (!tables) continue;
                THERM_indices();
                THERM_wind_table();
                THERM_wind();
                THERM_storm_table();
            }
            *count += 1000;
            *took = seconds_since(t0);
            if (*took > block_start) *best = std::max(*best, 1000 / (*took - block_start));
        }
        std::fflush(stdout);
    };
    long count, count_calc;
    double took, took_calc, best, best_calc;
    rate(true, &count, &took, &best);
    rate(false, &count_calc, &took_calc, &best_calc);

    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::fprintf(stderr, "%s: %d levels\n", path.c_str(), LEVELS);
    std::fprintf(stderr, "analysis and five tables: %ld in %.2f s: %.0f soundings/s (fastest 1000: %.0f/s)\n", count,
                 took, count / took, best);
    std::fprintf(stderr, "analysis alone:           %ld in %.2f s: %.0f soundings/s (fastest 1000: %.0f/s)\n",
                 count_calc, took_calc, count_calc / took_calc, best_calc);
    /* No peer of the analysis runs here: SHARPpy comes only from PyPI,
     * which this machine does not reach, and MetPy is not packaged by
     * Debian 12; a figure not measured in this run is not printed. */
    std::fprintf(stderr, "peer: none run here (SHARPpy: no PyPI on this machine; MetPy: not in Debian 12)\n");
    std::fprintf(stderr, "peak memory %ld kB\n", ru.ru_maxrss);
    if (argc > 3) program_figure(argv[3]);
    return 0;
}
