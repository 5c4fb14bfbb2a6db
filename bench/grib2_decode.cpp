// Decoding speed of GRIB edition 2 files: every product of each edition 2
// example of python-grib-doc that the library decodes (the Gaussian grids
// of ecmwf_tigge.grb and flux.grb and the rotated grid of rap.wrfnat.grib2
// it describes and refuses are left out) read with values through the
// grid reader, best of 5, beside the ecCodes C API (loaded at run time
// when the library is installed; multi-field messages on,
// codes_get_double_array for the values), and the ratio of the two
// times.  The JPEG 2000 file safrica.grib2 is bound by OpenJPEG, which
// both decoders call.
#include "eccodes_api.h"
#include "grid_bench.h"

#include <cstdio>
#include <string>

namespace {

const char *const files[] = {
    "/usr/share/doc/python-grib-doc/examples/gfs.grb",
    "/usr/share/doc/python-grib-doc/examples/eta.grb",
    "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2",
    "/usr/share/doc/python-grib-doc/examples/ngm.grb",
    "/usr/share/doc/python-grib-doc/examples/ds.maxt.bin",
    "/usr/share/doc/python-grib-doc/examples/ds.waveh.bin",
    "/usr/share/doc/python-grib-doc/examples/dspr.temp.bin",
    "/usr/share/doc/python-grib-doc/examples/regular_latlon_surface.grib2",
    "/usr/share/doc/python-grib-doc/examples/reduced_latlon_surface.grib2",
    "/usr/share/doc/python-grib-doc/examples/no-radius-shapeOfEarth-7.grb2",
    "/usr/share/doc/python-grib-doc/examples/safrica.grib2",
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
    std::printf("%-34s %10s %8s %10s %8s %7s\n", "file", "zem s", "fields", "ecCodes s", "fields", "ratio");
    for (const char *path : files) {
        long ours = 0, theirs = -1;
        const double t_ours = best_of_runs(5, [&] { return read_all(path); }, &ours);
        const double t_ec = have_ec ? best_of_runs(5, [&] { return eccodes_all(ec, path); }, &theirs) : 0;
        const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
        std::printf("%-34.34s %10.4f %8ld %10.4f %8ld %7.2f\n", name.c_str(), t_ours, ours, t_ec, theirs,
                    t_ec > 0 ? t_ours / t_ec : 0.0);
    }
    if (!have_ec) std::printf("ecCodes library not found: its column is empty\n");
    return 0;
}
