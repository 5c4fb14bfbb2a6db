// Decoding speed of GRIB edition 1 files: every product of
// cl00010000_ecoclimap_rot.grib1 and rotated_ll.grib1 decoded with values
// 50 times by GRD_read scans, beside the ecCodes C API (loaded at
// run time when the library is installed; codes_get_double_array for the
// values).  Prints milliseconds per pass and the ratio.
#include "zemgrd.h"
#include "eccodes_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char *const files[] = {
    "/usr/share/doc/python-grib-doc/examples/cl00010000_ecoclimap_rot.grib1",
    "/usr/share/doc/python-grib-doc/examples/rotated_ll.grib1",
};
constexpr int PASSES = 50;

// Products read with values in one GRD_read scan of the open slot; the
// record keeps its value array from product to product, as a caller's does.
long decode_all(int fd)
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

long eccodes_all(const EcCodes &ec, FILE *in)
{
    std::rewind(in);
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
    return count;
}

// Milliseconds per pass over PASSES passes.
template <typename F> double ms_per_pass(F run, long *count)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < PASSES; i++) *count = run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / PASSES;
}

} // namespace

int main()
{
    RES_put("file_path", ZEM_DATA_DIR);
    EcCodes ec;
    const bool have_ec = load_eccodes(ec);
    std::printf("%-28s %10s %8s %12s %8s %7s\n", "file", "zem ms", "fields", "ecCodes ms", "fields", "ratio");
    for (const char *path : files) {
        int type = GFILE_grib;
        const int fd = GRD_open(path, 0, &type);
        if (fd < 0) {
            std::printf("%s: cannot open\n", path);
            continue;
        }
        long ours = 0, theirs = -1;
        const double t_ours = ms_per_pass([&] { return decode_all(fd); }, &ours);
        GRD_close(fd);
        double t_ec = 0;
        if (have_ec) {
            FILE *in = std::fopen(path, "rb");
            if (in) {
                t_ec = ms_per_pass([&] { return eccodes_all(ec, in); }, &theirs);
                std::fclose(in);
            }
        }
        const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
        std::printf("%-28.28s %10.3f %8ld %12.3f %8ld %7.2f\n", name.c_str(), t_ours, ours, t_ec, theirs,
                    t_ec > 0 ? t_ours / t_ec : 0.0);
    }
    if (!have_ec) std::printf("ecCodes library not found: its column is empty\n");
    return 0;
}
