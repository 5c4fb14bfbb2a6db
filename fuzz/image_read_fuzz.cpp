// Fuzz target of the image readers: the input is an image file of any
// kind (GIF, PNG, X window dump, own format plain or compressed), read
// whole and as a query through the format detection.  The compressed
// reader's waits for a growing file are skipped.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unistd.h>

#include "fuzz_temp.h"
#include "zemimg.h"

static int no_wait(float) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int quiet = (MESS_set(0, M_error), IMG_set_sleep(no_wait));
    (void)quiet;
    std::string path_name = fuzz_temp_template("image_read_fuzz");
    char *path = path_name.data();
    if (fuzz_write_temp(path, data, size)) {
        for (int kind : {0, 1}) {
            IMG_report image;
            if (IMG_read(path, &image, kind)) IMG_free(&image);
        }
    }
    unlink(path);
    return 0;
}
