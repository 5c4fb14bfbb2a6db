// Fuzz target of GRIB edition 0/1 decoding: the input is a GRIB file, read
// through a real grid-file slot product by product (at most 1,000) as the
// grid reader does: header, definition, grid, bit map and data blocks, back
// to the product and on to its end.  A decoded value that is not finite
// is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zemgrd.h"

static void scan(const char *path)
{
    int type = GFILE_grib;
    const int fd = GRD_open(path, 0, &type);
    if (fd < 0) return;
    GRD_file *gf = GRD_get_gfile(fd);
    FILE *f = gf ? gf->file : nullptr;
    for (int k = 0; f && k < 1000; k++) {
        const long pos = std::ftell(f);
        GRD_set_cur_pos(fd, pos);
        if (GRIB_header(fd) < 0) break;
        if (GRIB_get_version() != 2) {
            GRD_report grd{};
            DOM_init(&grd.domain);
            GRD_init(&grd);
            const int r = GRIB1_decode(fd, &grd, 0);
            if (r == 1 && grd.grid) {
                const long n = static_cast<long>(grd.domain.nx) * grd.domain.ny;
                for (long i = 0; i < n; i++)
                    if (!std::isfinite(grd.grid[i])) __builtin_trap();
            }
            std::free(grd.grid);
        }
        std::fseek(f, pos, SEEK_SET);
        if (GRIB_header(fd) < 0) break;
        const long end = GRIB_next(fd, 1);
        if (end <= pos) break;
    }
    GRD_close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path_name = fuzz_temp_template("grib1_fuzz");
    char *path = path_name.data();
    /* the bad-value screen on for half of the inputs */
    GRIB_set_max_bad(size % 2 ? 5 : -1);
    if (fuzz_write_temp(path, data, size)) scan(path);
    unlink(path);
    return 0;
}
