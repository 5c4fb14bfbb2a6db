// Fuzz target of the point-data reader: the input is a file read value by
// value, by column and by name, and loaded as a sounding file.  Texts stay
// within their members and values are numbers or -9999.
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

void read_with(const char *path, int selector, const char *name)
{
    int type = 0;
    int fd = RAW_open(path, 0, &type);
    if (fd < 0) return;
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
    }
    RAW_close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char path[] = "/tmp/raw_read_fuzz.XXXXXX";
    if (fuzz_write_temp(path, data, size)) {
        MESS_set(0, 0);   /* the warnings of damaged files are not what is tested */
        read_with(path, 1, nullptr);
        read_with(path, 10, nullptr);
        read_with(path, 2, nullptr);
        read_with(path, 0, "T");
        read_with(path, 0, "lat");
        read_with(path, 0, "v");
        THERM_read_raw(path);
        check(THERM_get_SM_num() <= UPA_MAX_LEVELS && THERM_get_WM_num() <= UPA_MAX_LEVELS);
    }
    unlink(path);
    return 0;
}
