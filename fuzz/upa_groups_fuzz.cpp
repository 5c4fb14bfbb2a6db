// Fuzz target of the upper-air coded groups: every line of the input is
// decoded as a pressure-height, temperature and wind group, and the input
// read as floats is encoded and decoded again.  Decoded values are -9999
// or within their fields; an encoded group has at most five characters
// and decodes; a temperature, depression and wind that have a code come
// back within half a code step (a depression of 49.5 C or more as 49 C,
// a speed that rounds to 0 as the calm 00000).
#include <algorithm>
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

// Half a code step, and a little for the floats' own rounding.
constexpr float SLACK = 1e-3f;

void temperature_comes_back(float t, float td)
{
    float bt, btd;
    if (decd_td(UPA_get_group(), &bt, &btd) != 0) return;   /* no code for t */
    check(std::fabs(bt - t) <= 0.1f + SLACK);
    if (td == M || !std::isfinite(td)) {
        check(btd == M);
        return;
    }
    const double dep = std::min(std::max(static_cast<double>(t) - td, 0.0), 49.0), back = bt - btd;
    check(std::fabs(back - dep) <= (dep <= 5 ? 0.05 : 0.5) + SLACK);
}

void wind_comes_back(float dir, float spd)
{
    float bd, bs;
    const std::string g = UPA_get_group();
    if (decd_wd(g.c_str(), &bd, &bs) != 0 || bd == M) return;   /* no code for the wind */
    check(std::fabs(bs - spd) <= 0.5f + SLACK);
    if (bs == 0) {
        check(g == "00000");
        return;
    }
    check(bd > 0);   /* 000 is only the calm */
    const float off = std::fabs(bd - dir);
    check(std::min(off, 360 - off) <= 2.5f + SLACK);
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
        temperature_comes_back(f[0], f[1]);
        encd_wd(f[0], f[1]);
        encoded();
        wind_comes_back(f[0], f[1]);
    }
    return 0;
}
