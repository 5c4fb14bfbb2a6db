// Fuzz target of the point-data reader and writer: the input is a file
// read value by value, by column and by name, every record written back
// (whole, and in parts under the input's own plot format) and the copy
// read again, and the input loaded as a sounding file.  Texts stay within
// their members and values are numbers or -9999.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "zemraw.h"
#include "zemupa.h"

namespace {

void read_with(const char *path, int selector, const char *name, const char *copy = nullptr)
{
    int type = 0;
    int fd = RAW_open(path, 0, &type);
    if (fd < 0) return;
    int wtype = 1;
    const int out = copy ? RAW_open(copy, 1, &wtype) : -1;
    RAW_info info{};
    DATE_init(&info.date);
    RAW_getinfo(fd, &info);
    check(std::strlen(info.datim) < sizeof info.datim && std::strlen(info.info) < sizeof info.info);
    for (int i = 0; i < RAW_get_num_field(fd); i++) {
        const char *f = RAW_get_field_name(fd, i + 7);
        check(!f || std::strlen(f) < 20);
    }
    RAW_report r{};
    for (int k = 0; k < 500; k++) {
        const int got = name ? RAW_read(fd, &r, name, &k) : RAW_read(fd, &r, selector, &k);
        if (got < 0) break;
        check(std::strlen(r.id) < sizeof r.id && std::strlen(r.data) < sizeof r.data &&
              std::strlen(r.format) < sizeof r.format);
        check(std::isfinite(r.value[0]) && std::isfinite(r.value[1]) && std::isfinite(r.lat) && std::isfinite(r.lon));
        if (out >= 0) {
            if (k == 0) {
                for (int i = 3; i < RAW_get_num_field(fd); i++) {
                    RAW_set_field_name(out, i + 7, RAW_get_field_name(fd, i + 7));
                    RAW_set_field_info(out, i + 7, RAW_get_field_info(fd, i + 7));
                    RAW_set_field_fmt(out, i + 7, RAW_get_field_fmt(fd, i + 7));
                }
                RAW_putinfo(out, &info);
            }
            /* the record's own format as plot format and as type */
            RES_put("plot_format", r.format);
            if (r.type > 0 && r.type < 40) r.type = (k % 2) ? PLOT_wbarb : r.type;
            RAW_write(out, &r, 1, nullptr);
            RAW_write(out, &r, 3, nullptr);
            RAW_write(out, &r, 4, nullptr);
            RAW_write(out, &r, 5, nullptr);
            RES_put("plot_format", "");
        }
    }
    RAW_close(fd);
    if (out >= 0) {
        RAW_close(out);
        read_with(copy, 1, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path_name = fuzz_temp_template("raw_read_fuzz");
    char *path = path_name.data();
    if (fuzz_write_temp(path, data, size)) {
        MESS_set(0, 0);   /* the warnings of damaged files are not what is tested */
        read_with(path, 1, nullptr);
        read_with(path, 10, nullptr);
        read_with(path, 2, nullptr);
        read_with(path, 0, "T");
        read_with(path, 0, "lat");
        read_with(path, 0, "v");
        read_with(path, 0, "id");
        std::string copy_name = fuzz_temp_template("raw_read_fuzz_copy");
        char *copy = copy_name.data();
        const int cfd = mkstemp(copy);
        if (cfd >= 0) {
            close(cfd);
            read_with(path, 10, nullptr, copy);
            read_with(path, 1, nullptr, copy);
            unlink(copy);
        }
        THERM_read_raw(path);
        check(THERM_get_SM_num() <= UPA_MAX_LEVELS && THERM_get_WM_num() <= UPA_MAX_LEVELS);
    }
    unlink(path);
    return 0;
}
