// Fuzz target of the text-metafile reader: the input is a metafile, which
// is replayed through the kernel onto a PostScript workstation writing to
// the null device (every primitive and setter of the file device runs).
#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include "fuzz_temp.h"
#include "vezere.h"
#include "zem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool open = false;
    if (!open) {
        RES_put("file_path", ZEM_DATA_DIR);
        gopen_gks(nullptr, 0);
        char conn[] = "/dev/null,color";
        open = gopen_ws(1, conn, PS) == 0;
    }
    char path[] = "/tmp/metafile_fuzz.XXXXXX";
    if (open && fuzz_write_temp(path, data, size)) gread_metafile(path);
    unlink(path);
    return 0;
}
