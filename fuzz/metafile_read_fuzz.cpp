// Fuzz target of the text-metafile reader: the input is a metafile, which
// is replayed through the kernel onto a PostScript workstation writing to
// the null device (every primitive and setter of the file device runs).
#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include "fuzz_gks.h"
#include "fuzz_temp.h"
#include "vezere.h"
#include "zem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool open = false;
    if (!open) open = fuzz_open_null_ps();
    std::string path_name = fuzz_temp_template("metafile_fuzz");
    char *path = path_name.data();
    if (open && fuzz_write_temp(path, data, size)) gread_metafile(path);
    unlink(path);
    return 0;
}
