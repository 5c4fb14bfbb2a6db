// Sounding levels of the sounding fuzz targets: after the control bytes,
// levels of six little-endian 16-bit values (p in 0.1 hPa, h in m, t and
// td in 0.01 C, dir in 0.02 degrees, spd in 0.01 kt; -32768 missing).
#ifndef ZEM_FUZZ_LEVELS_H
#define ZEM_FUZZ_LEVELS_H

#include <cstddef>
#include <cstdint>
#include <vector>
#include "zemupa.h"

// One 16-bit value times scale; -9999 for -32768.
inline float fuzz_value16(const uint8_t *b, float scale)
{
    int16_t v = static_cast<int16_t>(b[0] | (b[1] << 8));
    return v == INT16_MIN ? static_cast<float>(MISSING) : static_cast<float>(v) * scale;
}

// Replaces lev with the whole levels of data[0, size), at most
// UPA_MAX_LEVELS of them.
inline void fuzz_levels(const uint8_t *data, size_t size, std::vector<UPA_level> &lev)
{
    lev.clear();
    for (size_t off = 0; off + 12 <= size && lev.size() < UPA_MAX_LEVELS; off += 12) {
        const uint8_t *b = data + off;
        lev.push_back({fuzz_value16(b, 0.1f), fuzz_value16(b + 2, 1), fuzz_value16(b + 4, 0.01f),
                       fuzz_value16(b + 6, 0.01f), fuzz_value16(b + 8, 0.02f), fuzz_value16(b + 10, 0.01f)});
    }
}

#endif
