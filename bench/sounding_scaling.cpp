// How dravik's batch sounding grows with the file: one sounding from
// eta.grb (python-grib-doc) and from the bundled model file, each beside
// the same sounding from a file of ten concatenated copies of it, best of
// 5 wall times each, and the ratio of the two.  A reader that searches
// only what it still needs keeps the ratio near 1; one that decodes every
// matching grid gives about the number of copies.  The peer is ecCodes'
// "grib_ls -l 40,-90" on the single file (the nearest values of every
// message), with the ratio of dravik's time to it.
// Usage (from the source directory):
//   bench_sounding_scaling DRAVIK
#include "bench_time.h"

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

struct Case {
    const char *name, *file, *hour;
};

const Case cases[] = {
    {"eta.grb", "/usr/share/doc/python-grib-doc/examples/eta.grb", "h24"},
    {"model file", "tests/fixtures/model/gfs_11011012.grb", "h120"},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sounding_scaling DRAVIK\n");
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
        auto run = [&](const std::string &file) {
            return best_of_5("env -i PATH=\"$PATH\" TZ=UTC zemfile=data/ " + dravik + " -ba -me out2 -id 40.0,-90.0 -ft " +
                             c.hour + " -pl none @" + file + " >/dev/null 2>&1");
        };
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
    return status;
}
