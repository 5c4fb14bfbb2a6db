// Decoding speed of GRIB edition 1 files: every product of each edition 1
// example of python-grib-doc that the library decodes (the spectral one
// it refuses is left out) decoded with values
// 50 times by GRD_read scans, beside the ecCodes C API (loaded at
// run time when the library is installed; codes_get_double_array for the
// values).  Prints milliseconds per pass and the ratio.
#include "eccodes_api.h"
#include "grid_bench.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const char *const files[] = {
    "/usr/share/doc/python-grib-doc/examples/cl00010000_ecoclimap_rot.grib1",
    "/usr/share/doc/python-grib-doc/examples/rotated_ll.grib1",
    "/usr/share/doc/python-grib-doc/examples/regular_latlon_surface.grib1",
    "/usr/share/doc/python-grib-doc/examples/CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib",
};
constexpr int PASSES = 50;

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
        const double t_ours = ms_per_pass([&] { return read_values(fd); }, &ours);
        GRD_close(fd);
        double t_ec = 0;
        if (have_ec) {
            FILE *in = std::fopen(path, "rb");
            if (in) {
                t_ec = ms_per_pass(
                    [&] {
                        std::rewind(in);
                        return eccodes_read_values(ec, in);
                    },
                    &theirs);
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
