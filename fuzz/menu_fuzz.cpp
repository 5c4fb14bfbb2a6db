// Fuzz target of the menu-file reader: the input is the text of a menu
// file, read into a table of 40 rows; every filled row is then looked up
// by its answer word and name the way a menu answer is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "zem.h"

namespace {
int odd_rules(const char *rule) { return static_cast<int>(std::strlen(rule) % 2); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!fp) return 0;
    MENU_item rows[40] = {};
    rows[0] = MENU_item{"Return to main menu", "main", 0, {1}};
    int filled = MENU_read_file(fp, rows, 40, odd_rules);
    fclose(fp);
    for (int i = 1; i <= filled; i++) {
        MENU_search(rows[i].abbr, rows);
        MENU_search(rows[i].name, rows);
        MENU_check(rows[i].index, rows, 0);
    }
    return 0;
}
