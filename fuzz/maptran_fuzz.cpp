// Fuzz target of the projection module: the input is whitespace-separated
// numbers (nan and inf included): a projection code, the domain members
// plat plon param0 param1 param2 clat clon dx dy nx ny ellipse, the
// thinning limit, then point pairs.  Every transform, inverse, adjustment
// and thinning test runs on each pair; none may crash, hang or overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "zem.h"

namespace {

/* Numbers of the input, at most this many (enough for a dozen points). */
constexpr size_t MAX_NUMBERS = 40;

std::vector<float> numbers(const std::string &text)
{
    std::vector<float> out;
    const char *p = text.c_str();
    while (*p && out.size() < MAX_NUMBERS) {
        char *end = nullptr;
        float v = std::strtof(p, &end);
        if (end == p) {
            p++;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

/* An int member from a float, without the undefined conversion of values
 * outside the int range. */
int to_int(float v)
{
    if (!(v > -2e9f && v < 2e9f)) return MISSING;
    return static_cast<int>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<float> v = numbers(std::string(reinterpret_cast<const char *>(data), size));
    if (v.size() < 14) return 0;
    Domain d;
    DOM_init(&d);
    d.proj = to_int(v[0]);
    d.plat = v[1];
    d.plon = v[2];
    d.param[0] = v[3];
    d.param[1] = v[4];
    d.param[2] = v[5];
    d.clat = v[6];
    d.clon = v[7];
    d.dx = v[8];
    d.dy = v[9];
    d.nx = to_int(v[10]);
    d.ny = to_int(v[11]);
    d.ellipse = to_int(v[12]);
    MAP_domain(&d);
    MAP_limits view = {0.1f, 0.9f, 0.1f, 0.7f};
    MAP_set_view(&view);
    MAP_set_plot_limit(to_int(v[13]));
    MAP_plot_grid_init();

    Domain ll;
    DOM_init(&ll);
    ll.proj = PROJ_latlon;
    ll.clat = 40;
    ll.clon = -100;
    ll.nx = 61;
    ll.ny = 41;
    ll.dx = ll.dy = 1;

    for (size_t i = 14; i + 1 < v.size(); i += 2) {
        float a = v[i], b = v[i + 1], x, y, lat, lon, gx, gy;
        MAP_tran(a, b, &x, &y);
        MAP_untran(x, y, &lat, &lon);
        MAP_untran(a, b, &lat, &lon);
        MAP_grid_tran(a, b, &x, &y);
        MAP_grid_untran(a, b, &gx, &gy);
        MAP_in_domain(a, b);
        MAP_in_grid_domain(a, b);
        MAP_dir_adj(a, b, a);
        MAP_undir_adj(b, a, b);
        MAP_uvdir_adj(0, 0, a, b);
        MAP_dir(a, b, b, a);
        MAP_factor(a, b);
        MAP_offset(a, b, a, b, &x, &y);
        MAP_plot_grid(a, b);
        MAP_domain_tran(&d, &ll, a, b, &x, &y);
        MAP_domain_tran(&ll, &d, a, b, &x, &y);
    }
    return 0;
}
