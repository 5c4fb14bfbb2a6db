// Test driver of the upper-air road: an upper-air file (any readable
// form) or a "ZEMRAW" sounding file becomes the current sounding through
// the library's calls, and its tables print at out2 without pauses, as
// the sounding program prints them.
//   helper_upa FILE [IDENTIFIER]
// Upper-air files: the station is IDENTIFIER (else asked for), merged and
// handed over.  Status 255 when the file does not open, 31 when the
// station is not in it, 10 when nothing merges, 13 when the file held
// damaged reports or lines (named on standard error).  Tables are looked
// up under $zemfile (the station list "upa.cty"), else the shipped data.
#include "zemupa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: helper_upa FILE [IDENTIFIER]\n");
        return 2;
    }
    const char *path = std::getenv("zemfile");
    RES_put("file_path", path && *path ? path : ZEM_SOURCE_DIR "/data/");
    MESS_set_page(0);
    const char *file = argv[1];

    char magic[8] = "";
    FILE *f = std::fopen(file, "r");
    if (!f) {
        std::fprintf(stderr, "Unable to open file:%s\n", file);
        return -1;
    }
    const bool raw = std::fscanf(f, "%7s", magic) == 1 && std::strcmp(magic, "ZEMRAW") == 0;
    std::fclose(f);

    if (raw) {
        THERM_read_raw(file);
        THERM_print_sounding(THERM_get_id(), MISSING, MISSING);
        return ZEM_get_status();
    }
    if (!UPA_open_file(file)) return -1;
    if (argc > 2) RES_put("identifier", argv[2]);
    // the report is large: on the heap, and released on every way out
    std::unique_ptr<UPA_report> held(new UPA_report{});
    UPA_report *report = held.get();
    UPA_initialize(report);
    UPA_prompt_station(report);
    if (!UPA_merge_report(report)) {
        std::fprintf(stderr, "No levels to merge for %s\n", report->id);
        UPA_close_file();
        return ZEM_get_status() ? ZEM_get_status() : 10;
    }
    THERM_set_id(report->id, report->wmo);
    Date date{};
    UPA_get_date(&date);
    THERM_set_date(&date);
    THERM_print_sounding(report->id, report->lat, report->lon);
    UPA_close_file();
    return ZEM_get_status();
}
