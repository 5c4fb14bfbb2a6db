// Decoding speed of GRIB edition 2 files: every product of gfs.grb and
// eta.grb read with values through the grid reader, best of 5, beside the
// ecCodes C API (loaded at run time when the library is installed; multi-
// field messages on, codes_get_double_array for the values).
#include "eccodes_api.h"
#include "grid_bench.h"

#include <cstdio>
#include <string>

namespace {

const char *const files[] = {
    "/usr/share/doc/python-grib-doc/examples/gfs.grb",
    "/usr/share/doc/python-grib-doc/examples/eta.grb",
};

// Products read with values, or -1 when the file cannot be opened.
long read_all(const char *path)
{
    int type = GFILE_grib;
    const int fd = GRD_open(path, 0, &type);
    if (fd < 0) return -1;
    const long count = read_values(fd);
    GRD_close(fd);
    return count < 0 ? 0 : count;
}

long eccodes_all(const EcCodes &ec, const char *path)
{
    FILE *in = std::fopen(path, "rb");
    if (!in) return -1;
    ec.multi_support_on(nullptr);
    const long count = eccodes_read_values(ec, in);
    std::fclose(in);
    return count;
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
        const double t_ours = best_of_runs(5, [&] { return read_all(path); }, &ours);
        const double t_ec = have_ec ? best_of_runs(5, [&] { return eccodes_all(ec, path); }, &theirs) : 0;
        std::printf("%-50s %10.4f %8ld %10.4f %8ld\n", path, t_ours, ours, t_ec, theirs);
    }
    if (!have_ec) std::printf("ecCodes library not found: its column is empty\n");
    return 0;
}
