// Fuzz target of the upper-air coded groups: every line of the input is
// decoded as a pressure-height, temperature and wind group, and the input
// read as floats is encoded and decoded again.  Decoded values are -9999
// or within their fields; an encoded group has at most five characters
// and decodes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include "fuzz_check.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

void decode(const char *g)
{
    float a, b;
    decd_ph(g, &a, &b);
    check(std::isfinite(a) && std::isfinite(b));
    decd_td(g, &a, &b);
    check(a == M || std::fabs(a) < 100);
    check(b == M || std::fabs(b) < 200);
    decd_wd(g, &a, &b);
    check(a == M || (a >= 0 && a <= 360));
    check(b == M || (b >= 0 && b <= 250));
}

void encoded()
{
    const std::string g = UPA_get_group();
    check(g.size() <= 5 && !g.empty());
    decode(g.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    for (int n = 0; n < 200 && start <= text.size(); n++) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        decode(line.c_str());
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (size_t i = 0; i + 8 <= size; i += 8) {
        float f[2];
        std::memcpy(f, data + i, sizeof f);
        encd_ph(f[0], f[1]);
        encoded();
        encd_td(f[0], f[1]);
        encoded();
        encd_wd(f[0], f[1]);
        encoded();
    }
    return 0;
}
