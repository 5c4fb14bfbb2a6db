// Reading speed of foreign model netCDF files: every grid scanned with
// header reads and read again with values, as the sounding program does,
// best of 5, beside "cdo -s infon" on the same file, also less cdo's
// start-up (infon of a one-value file); then the same grids written as own
// text and binary files and read the same way.
// Usage: bench_cdf_read FILE, where FILE comes from
//   sh tests/fixtures/cdf/make_foreign.sh FILE t,gh,u,absv -selltype,100 gh,Z,t,T,u,U
// ("absv" is read as the GRIDVAR variable).
#include "grid_bench.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Scans the file with header reads, then reads every grid with values;
// the grids read, or -1 when the file cannot be opened.  With keep, the
// grids are handed over (the caller frees their values).
long read_all(const char *path, std::vector<GRD_report> *keep = nullptr)
{
    int type = 0;
    const int fd = GRD_open(path, 0, &type);
    if (fd < 0) return -1;
    GRD_info info{};
    DATE_init(&info.date);
    long count = 0;
    if (GRD_getinfo(fd, &info) == 0) {
        GRD_report grd{};
        DOM_init(&grd.domain);
        int total = 0;
        for (int n = 0;; n++, total++) {
            int num = n;
            if (GRD_read(fd, &grd, 1, &num) != 0) break;
        }
        for (int n = 0; n < total; n++) {
            int num = n;
            if (GRD_read(fd, &grd, 0, &num) != 0) break;
            count++;
            if (keep) {
                keep->push_back(grd);
                grd.grid = nullptr;
            }
        }
        std::free(grd.grid);
    }
    GRD_close(fd);
    return count;
}

// Writes the grids as an own file of the given type; false on failure.
bool write_own(const char *path, int type, std::vector<GRD_report> &grids)
{
    int t = type;
    const int fd = GRD_open(path, 1, &t);
    if (fd < 0) return false;
    GRD_info info{};
    DATE_init(&info.date);
    bool ok = GRD_putinfo(fd, &info) == 0;
    for (size_t k = 0; ok && k < grids.size(); k++) {
        int num = static_cast<int>(k);
        ok = GRD_write(fd, &grids[k], 0, &num) == 0;
    }
    GRD_close(fd);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOREIGN.nc\n", argv[0]);
        return 2;
    }
    const char *path = argv[1];
    RES_put("file_path", ZEM_DATA_DIR);   /* the variable and model tables of the labels */
    setenv("GRIDVAR", "absv", 0);
    const int runs = 5;

    long count = 0;
    const double own_cdf = best_of_runs(runs, [&] { return read_all(path); }, &count);
    if (count < 0) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const double cdo = best_of_5(std::string("cdo -s infon ") + path + " >/dev/null 2>&1");
    const std::string one = "/tmp/bench_cdf_read_one.nc";
    const double start = cdo_one_value(one) ? best_of_5("cdo -s infon " + one + " >/dev/null 2>&1") : -1;
    std::remove(one.c_str());
    std::printf("netCDF  %-40s %4ld grids  %8.4f s\n", path, count, own_cdf);
    std::printf("        cdo infon %8.4f s   %s\n", cdo, peer_ratios(own_cdf, cdo, start).c_str());

    std::vector<GRD_report> grids;
    read_all(path, &grids);
    const struct {
        const char *name;
        int type;
    } own[] = {{"/tmp/bench_cdf_read.txt", GFILE_text}, {"/tmp/bench_cdf_read.bin", GFILE_binary}};
    for (const auto &o : own) {
        if (!write_own(o.name, o.type, grids)) {
            std::printf("%s: cannot write\n", o.name);
            continue;
        }
        long n = 0;
        const double t = best_of_runs(runs, [&] { return read_all(o.name); }, &n);
        std::printf("own %-6s %-40s %4ld grids  %8.4f s\n", o.type == GFILE_text ? "text" : "binary", o.name, n, t);
        std::remove(o.name);
    }
    for (GRD_report &g : grids) std::free(g.grid);
    return 0;
}
