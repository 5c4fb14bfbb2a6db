// The setup the fuzz targets of the program's menu files share: the
// input written as the file "fuzz<ext>" in a folder of this process that
// file_path names, and the first word of each of its first two lines (the
// model text the display rules test, and the answer a resource gives).
#ifndef ZEM_FUZZ_MENU_FILE_H
#define ZEM_FUZZ_MENU_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "zem.h"

// The menu file's path, or the empty text when it cannot be written; the
// two words in *words.
inline std::string write_menu_file(const uint8_t *data, size_t size, const char *ext, std::vector<std::string> *words)
{
    static const std::string dir = fuzz_scratch_dir("zem_menu_file_fuzz");
    static char prog[] = "fuzz";
    static char *argv[] = {prog, nullptr};
    static bool ready = [] {
        MESS_set_str("none");
        RES_setCL(1, argv);
        RES_put("file_path", dir.c_str());
        return true;
    }();
    (void)ready;

    const std::string path = dir + "/fuzz" + ext;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    *words = first_lines(data, size, 2);
    for (std::string &line : *words) line = line.substr(0, line.find(' '));
    words->resize(2);
    return path;
}

#endif
