// Pieces shared by the fuzz targets.  A failed check aborts, so that the
// fuzzer and the corpus replay both stop on the input; a guarded buffer
// carries one byte past its length that no writer may touch; targets that
// take texts use the first lines of the input.
#ifndef ZEM_FUZZ_CHECK_H
#define ZEM_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// The first n lines of the input's text (up to its first NUL byte),
// without their newlines; an empty text, or a newline at its end, gives
// an empty last line.
inline std::vector<std::string> first_lines(const uint8_t *data, size_t size, int n)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    for (size_t start = 0; static_cast<int>(lines.size()) < n;) {
        const size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

#endif
