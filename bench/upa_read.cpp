// Reading speed of upper-air files: a form-11 netCDF file of 1000
// reports (the real profile of tests/fixtures/upa repeated) and its
// form-4 copy, each read whole, best of 5, beside "ncdump" of the netCDF
// file, also less ncdump's start-up (a copy of one report dumped); both are
// to take at most half of ncdump's time.
// Usage: bench_upa_read [DIR] (the files are written there, /tmp by default)
#include "bench_time.h"
#include "zemupa.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int REPORTS = 1000;

bool write_copy(const std::string &path, int type, UPA_report *rep, UPA_info *info, int reports = REPORTS)
{
    int t = type;
    const int fd = UPA_open(path.c_str(), 1, &t);
    if (fd < 0 || UPA_putinfo(fd, info) != 0) return false;
    int k = 0;
    for (int i = 0; i < reports; i++) {
        if (UPA_write(fd, rep, 0, &k) != 0) return false;
        if (type == UFILE_cdf) k++;
    }
    return UPA_close(fd) == 0;
}

// Seconds to read every report whole; -1 when the file does not read.
double read_all(const std::string &path)
{
    static UPA_report rep;
    double best = -1;
    for (int run = 0; run < 5; run++) {
        auto t0 = std::chrono::steady_clock::now();
        int type = 0;
        const int fd = UPA_open(path.c_str(), 0, &type);
        if (fd < 0) return -1;
        UPA_info info{};
        UPA_getinfo(fd, &info);
        int n = 0;
        for (int k = 0; UPA_read(fd, &rep, UPA_READ_WHOLE, &k) == 0; k++) n++;
        UPA_close(fd);
        const double t = seconds_since(t0);
        if (n != REPORTS) return -1;
        if (best < 0 || t < best) best = t;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    static UPA_report rep;
    UPA_initialize(&rep);
    int type = 0, k = 0;
    const int fd = UPA_open(ZEM_DATA_DIR "/../tests/fixtures/upa/ats.upa4", 0, &type);
    UPA_info info{};
    if (fd < 0 || UPA_getinfo(fd, &info) != 0 || UPA_read(fd, &rep, UPA_READ_WHOLE, &k) != 0) {
        std::fprintf(stderr, "cannot read the profile\n");
        return 1;
    }
    UPA_close(fd);
    const std::string nc = dir + "/bench_upa.nc", txt = dir + "/bench_upa.upa4";
    if (!write_copy(nc, UFILE_cdf, &rep, &info) || !write_copy(txt, UFILE_textplus, &rep, &info)) {
        std::fprintf(stderr, "cannot write the copies\n");
        return 1;
    }
    const double t_nc = read_all(nc), t_txt = read_all(txt);
    const double t_dump = best_of_5("ncdump " + nc + " >/dev/null");
    const std::string one = dir + "/bench_upa_one.nc";
    const double t_start = write_copy(one, UFILE_cdf, &rep, &info, 1) ? best_of_5("ncdump " + one + " >/dev/null") : -1;
    std::remove(one.c_str());
    std::printf("%d reports: netCDF %.4f s, form 4 %.4f s, ncdump %.4f s\n", REPORTS, t_nc, t_txt, t_dump);
    std::printf("netCDF to ncdump: %s (target at most 0.5)\n", peer_ratios(t_nc, t_dump, t_start).c_str());
    std::printf("form 4 to ncdump: %s (target at most 0.5)\n", peer_ratios(t_txt, t_dump, t_start).c_str());
    return t_nc < 0 || t_txt < 0 || t_dump < 0 ? 1 : 0;
}
