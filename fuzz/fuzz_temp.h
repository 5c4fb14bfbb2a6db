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
#include <initializer_list>
#include <string>
#include <system_error>
#include <fcntl.h>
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

// The scratch folder of fuzz_scratch_dir(stem) as the working folder
// while this lives, for readers and writers that take a relative name as
// given; the folder before comes back at its end, since the fuzzer's own
// names (corpus, artifacts) may be relative to it.  entered is false when
// the change could not be made.
struct FuzzInScratch {
    explicit FuzzInScratch(const char *stem)
        : before(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          entered(before >= 0 && chdir(fuzz_scratch_dir(stem).c_str()) == 0)
    {
    }
    FuzzInScratch(const FuzzInScratch &) = delete;
    FuzzInScratch &operator=(const FuzzInScratch &) = delete;
    ~FuzzInScratch()
    {
        if (before < 0) return;
        // nothing may go on in the wrong folder
        if (fchdir(before) != 0) std::abort();
        close(before);
    }
    int before;
    bool entered;
};

// Removes everything in the scratch folder of fuzz_scratch_dir(stem)
// that is not named in keep.
inline void fuzz_clear_scratch(const char *stem, std::initializer_list<const char *> keep = {})
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(fuzz_scratch_dir(stem), ec), end; !ec && it != end; it.increment(ec)) {
        bool kept = false;
        for (const char *k : keep) kept = kept || it->path().filename() == k;
        std::error_code gone;
        if (!kept) fs::remove_all(it->path(), gone);
    }
}

#endif
