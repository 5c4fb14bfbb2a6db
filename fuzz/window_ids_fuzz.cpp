// Fuzz target of the window-id file of the loop-window program: the input
// is the file, read as a foreign window's opening reads it (its first
// word, through the file's text).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "gks_int.h"
#include "zem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = false;
    if (!quiet) {
        MESS_set_str("none");
        quiet = true;
    }
    std::string path_name = fuzz_temp_template("window_ids_fuzz");
    char *path = path_name.data();
    if (fuzz_write_temp(path, data, size)) {
        // the word and its NUL, as the opening sizes it
        Guarded word(G_WINDOW_IDS_LEN + 1);
        if (gread_window_id_file(path, word.get())) check(std::strlen(word.get()) <= static_cast<size_t>(G_WINDOW_IDS_LEN));
        word.verify();
    }
    unlink(path);
    return 0;
}
