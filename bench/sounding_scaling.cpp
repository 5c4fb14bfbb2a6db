// How dravik's batch sounding grows with the file: one sounding from
// eta.grb (python-grib-doc) and from the bundled model file, each beside
// the same sounding from a file of ten concatenated copies of it, best of
// 5 wall times each, and the ratio of the two.  A reader that searches
// only what it still needs keeps the ratio near 1; one that decodes every
// matching grid gives about the number of copies.  The peer is ecCodes'
// "grib_ls -l 40,-90" on the single file (the nearest values of every
// message), with the ratio of dravik's time to it.
// Then dravik's fixed cost, medians of ROUNDS runs (default 11) with their
// spread: its sounding from eta.grb beside "grib_ls -l 40,-90,1" (the
// nearest value of every message) on the same file (target: at most 0.08
// of it), and its run on a missing file beside the sounding (target: at
// most a third of it).
// Usage (from the source directory):
//   bench_sounding_scaling DRAVIK [ROUNDS]
#include "bench_time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Writes `copies` copies of the file at `from` to `to`; false on failure.
bool concatenate(const std::string &from, const std::string &to, int copies)
{
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return false;
    if (bytes.empty()) return false;
    std::ofstream out(to, std::ios::binary);
    for (int i = 0; i < copies; i++) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

const char *const eta = "/usr/share/doc/python-grib-doc/examples/eta.grb";

// dravik's batch sounding at 40N 90W from a file, as a shell command.
std::string sounding(const std::string &dravik, const std::string &file, const char *hour)
{
    return "env -i PATH=\"$PATH\" TZ=UTC zemfile=data/ " + dravik + " -ba -me out2 -id 40.0,-90.0 -ft " + hour +
           " -pl none @" + file + " >/dev/null 2>&1";
}

// The fixed cost of a run: a sounding from eta.grb against grib_ls and a
// missing file's run against the sounding.
void fixed_cost(const std::string &dravik, int rounds)
{
    const Spread run = wall_times(sounding(dravik, eta, "h24"), rounds);
    const Spread ls = wall_times(std::string("grib_ls -l 40,-90,1 ") + eta + " >/dev/null 2>&1", rounds);
    const Spread missing = wall_times(sounding(dravik, "/nonexistent/eta.grb", "h24"), rounds, true);
    std::printf("\nfixed cost on eta.grb, median of %d (min-max)\n", rounds);
    std::printf("  grib_ls -l 40,-90,1         %s\n", spread_text(ls).c_str());
    std::printf("  dravik sounding             %s", spread_text(run).c_str());
    if (run.median > 0 && ls.median > 0) std::printf("   to grib_ls %.3f (target 0.08)", run.median / ls.median);
    std::printf("\n  dravik on a missing file    %s", spread_text(missing).c_str());
    if (run.median > 0 && missing.median > 0)
        std::printf("   to the sounding %.3f (target 0.33)", missing.median / run.median);
    std::printf("\n");
}

struct Case {
    const char *name, *file, *hour;
};

const Case cases[] = {
    {"eta.grb", eta, "h24"},
    {"model file", "tests/fixtures/model/gfs_11011012.grb", "h120"},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sounding_scaling DRAVIK [ROUNDS]\n");
        return 1;
    }
    const std::string dravik = argv[1];
    const std::string dir = "/tmp/zem_scaling_" + std::to_string(getpid());
    if (std::system(("mkdir -p " + dir).c_str()) != 0) return 1;
    std::printf("%-12s %10s %12s %7s %11s %9s\n", "file", "one s", "ten copies s", "ratio", "grib_ls s",
                "one/peer");
    int status = 0;
    for (const Case &c : cases) {
        const std::string ten = dir + "/ten.grb";
        if (!concatenate(c.file, ten, 10)) {
            std::printf("%-12s cannot read %s\n", c.name, c.file);
            status = 1;
            continue;
        }
        auto run = [&](const std::string &file) { return best_of_5(sounding(dravik, file, c.hour)); };
        const double one = run(c.file), many = run(ten);
        const double peer = best_of_5(std::string("grib_ls -l 40,-90 ") + c.file + " >/dev/null 2>&1");
        if (one < 0 || many < 0) {
            std::printf("%-12s dravik failed\n", c.name);
            status = 1;
            continue;
        }
        if (peer < 0) std::printf("%-12s %10.3f %12.3f %7.2f %11s\n", c.name, one, many, many / one, "failed");
        else std::printf("%-12s %10.3f %12.3f %7.2f %11.3f %9.2f\n", c.name, one, many, many / one, peer, one / peer);
    }
    (void)std::system(("rm -rf " + dir).c_str());
    fixed_cost(dravik, argc > 2 ? std::max(3, std::atoi(argv[2])) : 11);
    return status;
}
