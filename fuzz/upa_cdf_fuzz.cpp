// Fuzz target of the upper-air netCDF forms: the input is a file opened as
// both layouts, its header read and its first records read in every kind.
// Counts stay within the report's slots, texts within their members.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "zemupa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path_name = fuzz_temp_template("upa_cdf_fuzz");
    char *path = path_name.data();
    static UPA_report rep;
    if (fuzz_write_temp(path, data, size)) {
        UPA_chktype(path);
        for (int type : {int{UFILE_cdf}, int{UFILE_cdfreport}}) {
            int t = type;
            int fd = UPA_open(path, 0, &t);
            if (fd < 0) continue;
            UPA_info info{};
            DATE_init(&info.date);
            UPA_getinfo(fd, &info);
            check(std::strlen(info.datim) < sizeof info.datim);
            for (int kind : {UPA_READ_WHOLE, 0, 2, 3, 22, 23, UPA_READ_ID, UPA_READ_STATION}) {
                for (int k : {0, 1, 2, 7, -1}) {
                    int n = k;
                    UPA_initialize(&rep);
                    UPA_read(fd, &rep, kind, &n);
                    check(rep.numman >= 0 && rep.numman <= UPA_MAN_SLOTS);
                    check(rep.numsig >= 0 && rep.numsig <= UPA_SIG_LEVELS);
                    check(rep.numwnd >= 0 && rep.numwnd <= UPA_WND_LEVELS);
                    check(std::strlen(rep.id) < UPA_ID_LEN && std::strlen(rep.area) < UPA_ID_LEN);
                    for (const UPA_level &l : rep.man) check(!std::isnan(l.p) && !std::isnan(l.spd));
                }
            }
            UPA_close(fd);
        }
    }
    unlink(path);
    return 0;
}
