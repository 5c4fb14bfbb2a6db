// Fuzz target of GRIB file reading: the input is a GRIB file, or an index
// text, a line "#GRIBDATA" and the GRIB file.  It is opened as GRIB and
// scanned as a caller does: header, header reads of products 0-63, re-reads
// with values, reads from the index, a step back, a product copy.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zemgrd.h"

static void scan(const char *grib, const char *index)
{
    int type = GFILE_grib;
    int fd = GRD_open(grib, 0, &type);
    if (fd < 0) return;
    if (index) GRD_hdr_open(fd, index);
    GRD_info info{};
    DATE_init(&info.date);
    if (GRD_getinfo(fd, &info) == 0) {
        GRD_report grd{};
        DOM_init(&grd.domain);
        int n = 0;
        for (; n < 64; n++) {
            int num = n;
            const int r = GRD_read(fd, &grd, 1, &num);
            if (r < 0) break;
            num = n;
            GRD_read(fd, &grd, n % 3 == 2 ? 2 : 0, &num);
        }
        int num = n / 2;
        GRD_read(fd, &grd, 0, &num);
        char *copy = nullptr;
        int size = 0;
        GRIB_get_raw(fd, &copy, &size);
        std::free(copy);
        std::free(grd.grid);
    }
    GRD_close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // the parameter and variable tables of the source tree, as a program has them
    static const bool tables = [] { RES_put("file_path", ZEM_DATA_DIR); return true; }();
    (void)tables;
    static const char mark[] = "#GRIBDATA\n";
    const size_t mlen = sizeof(mark) - 1;
    size_t split = size;
    for (size_t i = 0; i + mlen <= size && i < 4096; i++) {
        if (std::memcmp(data + i, mark, mlen) == 0) {
            split = i;
            break;
        }
    }
    char grib[] = "/tmp/grib_fuzz.XXXXXX";
    char index[] = "/tmp/grib_fuzz_idx.XXXXXX";
    if (split == size) {
        if (fuzz_write_temp(grib, data, size)) scan(grib, nullptr);
        unlink(grib);
        return 0;
    }
    const bool ok = fuzz_write_temp(index, data, split) &&
                    fuzz_write_temp(grib, data + split + mlen, size - split - mlen);
    if (ok) {
        scan(grib, index);
        scan(grib, nullptr);
    }
    unlink(grib);
    unlink(index);
    return 0;
}
