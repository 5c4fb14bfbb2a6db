// Fuzz target of the pattern scanner: the input is a pattern, a line
// feed, and the text to scan.  Every conversion gets its own work area of
// the documented size, so any overrun is the scanner's.
#include <cstddef>
#include <cstdint>
#include <string>
#include "zem.h"

namespace {

/* One argument area, large enough for any conversion's value. */
union Area {
    char text[SCANP_FIELD_MAX + 1];
    int ival;
    float fval;
};

/* Conversions a pattern may hold here: each takes at most one argument. */
constexpr int MAX_ARGS = 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t cut = input.find('\n');
    if (cut == std::string::npos) return 0;
    const std::string pattern = input.substr(0, cut).c_str();
    std::string text = input.substr(cut + 1).c_str();
    int percents = 0;
    for (char c : pattern) percents += c == '%';
    if (percents > MAX_ARGS) return 0;

    Area a[MAX_ARGS];
    parse_param p{};
    scanp_set(&p, text.data());
    for (int round = 0; round < 64; round++) {
        const int got = scanp(&p, pattern.c_str(), &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7],
                              &a[8], &a[9], &a[10], &a[11]);
        if (got < 0 || p.len <= 0) break;
        scanp_inc(&p);
    }
    scanp_char(&p, 1);
    scanp_replace(&p, -1, 'x');
    if (!text.empty()) scanp_search(&p, text.substr(text.size() / 2).c_str());
    return 0;
}
