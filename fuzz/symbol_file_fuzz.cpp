// Fuzz target of the symbol-file reader: the input is a symbol file,
// opened by its full name and indexed, and its first names, "ww61" and
// a few prefixes are drawn onto a PostScript workstation writing to the
// null device; the input's first octets also go to the sky-cover circle.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include "fuzz_gks.h"
#include "fuzz_temp.h"
#include "zemraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool open = false;
    if (!open) open = fuzz_open_null_ps();
    std::string path_name = fuzz_temp_template("symbol_file_fuzz");
    char *path = path_name.data();
    if (open && fuzz_write_temp(path, data, size)) {
        WX_symb_file(path);
        std::string text(reinterpret_cast<const char *>(data), size);
        std::string first = text.substr(0, text.find_first_of(" \t\n\0", 0, 4));
        for (const std::string &name : {first, std::string("ww61"), std::string("a"), std::string("s1"),
                                        first + "x", std::string(200, 'q')})
            WX_symb(0.5f, 0.5f, name.c_str(), 0.1f);
        for (size_t i = 0; i < size && i < 8; i++) WX_cloud(0.5f, 0.5f, 0.1f, static_cast<char>(data[i]));
    }
    unlink(path);
    return 0;
}
