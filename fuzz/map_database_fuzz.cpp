// Fuzz target of the map backgrounds: the input is drawn as a map database
// on a latitude-longitude domain and on a Lambert conformal one (the eta
// model's), read as a map list file and taken as a map list, onto a
// PostScript workstation writing to the null device.  Metafile and image
// items are disarmed in the map list: their names may open pipes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include "fuzz_gks.h"
#include "fuzz_temp.h"
#include "vezere.h"
#include "zem.h"

namespace {

Domain domain(const char *str)
{
    Domain d;
    DOM_init(&d);
    std::string s(str);
    DOM_decode(s.data(), &d);
    return d;
}

void draw_on(Domain *d, const std::string &list)
{
    MAP_setup(d);
    MAP_file(list.c_str());
    MAP_draw(7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool open = false;
    static Domain latlon = domain("ll,40,-100,61,41,1,1");
    static Domain eta = domain("lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271");
    if (!open) {
        MESS_set_str("none");
        FLAG_resetplot(1);
        open = fuzz_open_null_ps();
        MAP_latlon(10, 10, 5, 20);
    }
    if (!open) return 0;
    std::string list(reinterpret_cast<const char *>(data), size);
    for (size_t i = 0; i + 2 < list.size(); i++)
        if (list[i + 2] == ':' && std::string("mMiI").find(list[i]) != std::string::npos) list[i] = 'x';
    std::string path_name = fuzz_temp_template("map_database_fuzz");
    char *path = path_name.data();
    if (fuzz_write_temp(path, data, size)) {
        draw_on(&latlon, path);
        draw_on(&eta, path);
    }
    unlink(path);
    std::string lst_name = fuzz_temp_template("map_database_fuzz");
    char *lst = lst_name.data();
    if (fuzz_write_temp(lst, reinterpret_cast<const uint8_t *>(list.data()), list.size()))
        draw_on(&eta, std::string("fi:") + lst);
    unlink(lst);
    draw_on(&latlon, list.substr(0, list.find('\0')));
    return 0;
}
