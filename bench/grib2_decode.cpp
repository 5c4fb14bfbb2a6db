// Decoding speed of GRIB edition 2 files: every product of gfs.grb and
// eta.grb read with values through the grid reader, best of 5, beside the
// ecCodes C API (loaded at run time when the library is installed; multi-
// field messages on, codes_get_double_array for the values).
#include "eccodes_api.h"
#include "zemgrd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char *const files[] = {
    "/usr/share/doc/python-grib-doc/examples/gfs.grb",
    "/usr/share/doc/python-grib-doc/examples/eta.grb",
};

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Products read with values, or -1 when the file cannot be opened.
long read_all(const char *path)
{
    int type = GFILE_grib;
    const int fd = GRD_open(path, 0, &type);
    if (fd < 0) return -1;
    GRD_info info{};
    DATE_init(&info.date);
    long count = 0;
    if (GRD_getinfo(fd, &info) == 0) {
        GRD_report grd{};
        DOM_init(&grd.domain);
        for (int n = 0;; n++) {
            int num = n;
            const int r = GRD_read(fd, &grd, 0, &num);
            if (r < 0) break;
            if (r == 0 && grd.grid) count++;
        }
        std::free(grd.grid);
    }
    GRD_close(fd);
    return count;
}

long eccodes_all(const EcCodes &ec, const char *path)
{
    FILE *in = std::fopen(path, "rb");
    if (!in) return -1;
    ec.multi_support_on(nullptr);
    long count = 0;
    int err = 0;
    const int product_kind_grib = 1;
    while (void *h = ec.handle_new_from_file(nullptr, in, product_kind_grib, &err)) {
        size_t n = 0;
        ec.get_size(h, "values", &n);
        double *v = static_cast<double *>(std::malloc(n * sizeof(double)));
        if (v && ec.get_double_array(h, "values", v, &n) == 0) count++;
        std::free(v);
        ec.handle_delete(h);
    }
    std::fclose(in);
    return count;
}

template <typename F> double best_of_5(F run, long *count)
{
    double best = 1e30;
    for (int i = 0; i < 5; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        *count = run();
        const double t = seconds_since(t0);
        if (t < best) best = t;
    }
    return best;
}

} // namespace

int main()
{
    RES_put("file_path", ZEM_DATA_DIR);
    EcCodes ec;
    const bool have_ec = load_eccodes(ec);
    std::printf("%-50s %10s %8s %10s %8s\n", "file", "zem s", "fields", "ecCodes s", "fields");
    for (const char *path : files) {
        long ours = 0, theirs = -1;
        const double t_ours = best_of_5([&] { return read_all(path); }, &ours);
        const double t_ec = have_ec ? best_of_5([&] { return eccodes_all(ec, path); }, &theirs) : 0;
        std::printf("%-50s %10.4f %8ld %10.4f %8ld\n", path, t_ours, ours, t_ec, theirs);
    }
    if (!have_ec) std::printf("ecCodes library not found: its column is empty\n");
    return 0;
}
