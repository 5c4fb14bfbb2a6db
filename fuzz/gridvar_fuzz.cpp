// Fuzz target of the environment variables of the foreign netCDF reader:
// GRIDVAR, the name of an extra variable it takes first, and GRIBQP, the
// hours a precipitation grid's time grows by.  The input's first line is
// GRIDVAR's value (as the environment hands it over, up to a NUL byte),
// and after a TAB in it GRIBQP's (unset without one); the rest is a netCDF
// file, opened, its header read and its grids scanned as a caller does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zemgrd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nl = input.find('\n');
    const std::string line = input.substr(0, nl);
    const size_t tab = line.find('\t');
    const std::string value = line.substr(0, tab);
    const std::string file = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    setenv("GRIDVAR", value.c_str(), 1);
    if (tab != std::string::npos) setenv("GRIBQP", line.substr(tab + 1).c_str(), 1);
    std::string path_name = fuzz_temp_template("gridvar_fuzz");
    char *path = path_name.data();
    if (fuzz_write_temp(path, reinterpret_cast<const uint8_t *>(file.data()), file.size())) {
        int type = GFILE_cdf;
        const int fd = GRD_open(path, 0, &type);
        if (fd >= 0) {
            GRD_info info{};
            DATE_init(&info.date);
            if (GRD_getinfo(fd, &info) == 0) {
                GRD_report grd{};
                DOM_init(&grd.domain);
                for (int n = 0; n < 20; n++) {
                    int num = n;
                    if (GRD_read(fd, &grd, 1, &num) != 0) break;
                    num = n;
                    GRD_read(fd, &grd, 0, &num);
                }
                GRD_free(&grd);
            }
            GRD_close(fd);
        }
    }
    unlink(path);
    unsetenv("GRIDVAR");
    unsetenv("GRIBQP");
    return 0;
}
