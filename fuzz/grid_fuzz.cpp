// Fuzz target of the grid file interface: the input is a grid file.  It is
// detected, opened as detected and as each stream kind read here (old and
// "ZEMGRID" text, "ZEMGRID4", GRID code), and scanned as a caller does:
// header, header reads of numbers 0, 1, 2 ..., re-reads with values, a
// restart from a lower number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zemgrd.h"

static void scan(const char *path, int type)
{
    int fd = GRD_open(path, 0, &type);
    if (fd < 0) return;
    GRD_info info{};
    DATE_init(&info.date);
    if (GRD_getinfo(fd, &info) == 0) {
        GRD_report grd{};
        DOM_init(&grd.domain);
        int n = 0;
        for (; n < 50; n++) {
            int num = n;
            if (GRD_read(fd, &grd, 1, &num) != 0) break;
            num = n;
            GRD_read(fd, &grd, 0, &num);
        }
        int num = n / 2;
        GRD_read(fd, &grd, 0, &num);
        GRD_free(&grd);
    }
    GRD_close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path_name = fuzz_temp_template("grid_fuzz");
    char *path = path_name.data();
    if (fuzz_write_temp(path, data, size)) {
        GRD_chktype(path);
        for (int type : {0, int{GFILE_oldtext}, int{GFILE_text}, int{GFILE_text4}, int{GFILE_gridcode}})
            scan(path, type);
    }
    unlink(path);
    return 0;
}
