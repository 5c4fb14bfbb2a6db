// Fuzz target of the GRIDVAR environment variable, the name of an extra
// variable the foreign netCDF reader takes first: the input's first line
// is the value (as the environment hands it over, up to a NUL byte), the
// rest a netCDF file, opened, its header read and its grids scanned as a
// caller does.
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
    const std::string value = input.substr(0, nl);
    const std::string file = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    setenv("GRIDVAR", value.c_str(), 1);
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
    return 0;
}
