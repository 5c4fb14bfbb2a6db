// Fuzz target of the upper-air text forms: the input is a file, detected,
// its header read, and its reports read in every kind with the report
// numbers rising, repeated and falling.  Every value read is finite and
// every count within the report's slots.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "zemupa.h"

namespace {

void check_report(const UPA_report &r)
{
    check(r.numman >= 0 && r.numman <= UPA_MAN_SLOTS);
    check(r.numsig >= 0 && r.numsig <= UPA_SIG_LEVELS);
    check(r.numwnd >= 0 && r.numwnd <= UPA_WND_LEVELS);
    check(r.id[UPA_ID_LEN - 1] == '\0' || std::strlen(r.id) < UPA_ID_LEN);
    for (const UPA_level &l : r.man)
        for (float v : {l.p, l.h, l.t, l.td, l.dir, l.spd}) check(std::isfinite(v));
    for (int i = 0; i < r.numsig; i++) check(std::isfinite(r.sig[i].p) && std::isfinite(r.sig[i].t));
    for (int i = 0; i < r.numwnd; i++) check(std::isfinite(r.wnd[i].h) && std::isfinite(r.wnd[i].spd));
    check(std::isfinite(r.lat) && std::isfinite(r.lon));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path_name = fuzz_temp_template("upa_read_fuzz");
    char *path = path_name.data();
    static UPA_report rep;
    if (fuzz_write_temp(path, data, size)) {
        int types[] = {0, UFILE_short, UFILE_long, UFILE_text, UFILE_textplus, UFILE_textx};
        for (int type : types) {
            if (type == 0 && UPA_chktype(path) > UFILE_textx) continue;   /* netCDF has its own target */
            int t = type;
            int fd = UPA_open(path, 0, &t);
            if (fd < 0) continue;
            UPA_info info{};
            DATE_init(&info.date);
            UPA_getinfo(fd, &info);
            check(std::strlen(info.datim) < sizeof info.datim);
            const int numbers[] = {0, 1, 2, 2, 5, 3, 1, 0, 4};
            for (int kind : {UPA_READ_WHOLE, 0, UPA_READ_ID, UPA_READ_STATION, 2, 3, 17, 22, 23}) {
                for (int k : numbers) {
                    int n = k;
                    UPA_initialize(&rep);
                    UPA_read(fd, &rep, kind, &n);
                    check(n == k);
                    check_report(rep);
                }
            }
            UPA_close(fd);
        }
    }
    unlink(path);
    return 0;
}
