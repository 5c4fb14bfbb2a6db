// Fuzz target of the domain strings and the region file: each of the first
// lines of the input is decoded as a domain string, and the whole input is
// read as a region file by the search, the menu reader and the listing.
// Nothing may crash or overrun; an invalid string leaves an empty record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "zem.h"
#include "fuzz_temp.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

void decode(const std::string &text)
{
    /* The variable region asks the terminal for its centre. */
    if (stricmp(text.c_str(), "var") == 0) return;
    Domain d;
    int result = DOM_decode(text.c_str(), &d);
    check(result == 1 || result == 2 || result == -1 || result == MISSING);
    if (result == -1) check(d.proj == MISSING && d.nx == MISSING && d.ny == MISSING);
    check(FLAG_get(FL_domain) == result || result == MISSING);
    DOM_aspect(&d);
    DOM_print(M_print, &d);
}

void read_as_region_file(const uint8_t *data, size_t size)
{
    std::string path_name = fuzz_temp_template("zem_domain_fuzz");
    char *path = path_name.data();
    if (!fuzz_write_temp(path, data, size)) {
        unlink(path);
        return;
    }

    char domstr[DOM_STR_LEN + 1];
    domstr[DOM_STR_LEN] = 'z';
    DOM_search_file(path, nullptr, domstr);
    DOM_search_file(path, "us", domstr);
    check(domstr[DOM_STR_LEN] == 'z');
    DOM_read_menu(path);
    for (int i = 0; i < 23; i++) DOM_get_region_name(i);
    DOM_print_file(path);
    unlink(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (MESS_set_str("none"), true);
    (void)quiet;
    read_as_region_file(data, size);

    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    size_t start = 0;
    for (int line = 0; line < 4 && start <= text.size(); line++) {
        size_t nl = text.find('\n', start);
        decode(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return 0;
}
