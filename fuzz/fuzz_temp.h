// Scratch files and folders for fuzz targets whose readers take a file
// name.  They go in the folder TMPDIR names, or /tmp: the corpus replay
// gives each run a folder of its own there and fails a run that leaves
// anything in it.
#ifndef ZEM_FUZZ_TEMP_H
#define ZEM_FUZZ_TEMP_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// The folder scratch files go in.
inline std::string fuzz_temp_root()
{
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// A name template "<root>/<stem>.XXXXXX" for mkstemp and mkdtemp.
inline std::string fuzz_temp_template(const char *stem)
{
    return fuzz_temp_root() + "/" + stem + ".XXXXXX";
}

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

// This process's scratch folder, made from the template for `stem` at its
// first use and removed with all it holds when the process ends (by exit
// or a return from main).  A process that cannot make it stops: its
// files would otherwise land in the system folder itself.
inline const std::string &fuzz_scratch_dir(const char *stem)
{
    // on the heap: no destructor may run before the exit handler that
    // removes the folder
    static const std::string *dir = [stem] {
        std::string templ = fuzz_temp_template(stem);
        if (!mkdtemp(templ.data())) {
            std::perror(templ.c_str());
            std::abort();
        }
        return new std::string(templ);
    }();
    static const bool removed_at_exit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
    }) == 0;
    (void)removed_at_exit;
    return *dir;
}

#endif
