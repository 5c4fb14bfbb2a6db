// Checks of the fuzz targets: a failed check aborts, so that the fuzzer
// and the corpus replay both stop on the input; a guarded buffer carries
// one byte past its length that no writer may touch.
#ifndef ZEM_FUZZ_CHECK_H
#define ZEM_FUZZ_CHECK_H

#include <cstddef>
#include <cstdlib>
#include <vector>

inline void check(bool ok)
{
    if (!ok) std::abort();
}

// A buffer of len bytes followed by the guard byte.
struct Guarded {
    explicit Guarded(int len) : bytes(static_cast<size_t>(len) + 1, 'z'), len(len) {}
    char *get() { return bytes.data(); }
    void verify() const { check(bytes[static_cast<size_t>(len)] == 'z'); }
    std::vector<char> bytes;
    int len;
};

#endif
