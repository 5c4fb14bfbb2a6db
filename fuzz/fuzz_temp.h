// Scratch files for fuzz targets whose readers take a file name: the
// input is written to a new file made from a mkstemp template.
#ifndef ZEM_FUZZ_TEMP_H
#define ZEM_FUZZ_TEMP_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

// Fills the template `path` ("...XXXXXX") with a new file's name and writes
// the octets into it; false when the file cannot be made or written.
inline bool fuzz_write_temp(char *path, const uint8_t *data, size_t size)
{
    int fd = mkstemp(path);
    if (fd == -1) return false;
    bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    return ok;
}

#endif
