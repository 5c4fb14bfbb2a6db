// Fuzz target of the sounding computations: the input is a control block
// of 8 bytes (coordinate choices, layer bounds, parcel thickness, storm
// motion) followed by levels of six little-endian 16-bit values each (p in
// 0.1 hPa, h in m, t and td in 0.01 C, dir in 0.02 degrees, spd in 0.01
// kt; -32768 is missing).  Every computation runs on the levels; a result
// that is not a finite number traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>
#include "fuzz_levels.h"
#include "zemupa.h"

namespace {

// Converted from an integer constant, so it is finite: a result reported as missing passes the
// checks, and only NaN or an infinity traps.
constexpr float M = static_cast<float>(MISSING);

void check_at(float v, int line)
{
    if (std::isfinite(v)) return;
    std::fprintf(stderr, "not finite at line %d\n", line);
    __builtin_trap();
}

void check_level_at(const UPA_level &l, int line)
{
    // Passes the caller's line on to check_at, so a failure points at the computation that filled
    // the level and not at this loop.
    for (float v : {l.p, l.h, l.t, l.td, l.dir, l.spd}) check_at(v, line);
}

/* The line of a failing check names the computation. */
#define check(v) check_at((v), __LINE__)
#define check_level(l) check_level_at((l), __LINE__)

// Control bytes pick from COORDS and WORDS with % 8, so both tables must keep at least eight
// entries.
const int COORDS[] = {100, 101, 103, 105, 113, 114, 7, 116};
const char *const WORDS[] = {"temp", "rhum", "theta", "mrat", "wetblb", "thetae", "vtemp", "hght"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8) return 0;
    const uint8_t *ctl = data;
    std::vector<UPA_level> lev;
    fuzz_levels(data + 8, size - 8, lev);
    int n = static_cast<int>(lev.size());
    // lev[0] supplies p0 and h0 below, so an empty sounding has to stop here.
    if (n == 0) return 0;
    int coord = COORDS[ctl[0] % 8];
    float p0 = lev[0].p;
    // 255 is odd, so it must be tested before the parity: 255 gives missing, any other odd byte
    // the first level's pressure, and an even byte five times itself (200 gives 1000).
    float bottom = ctl[1] == 255 ? M : ctl[1] % 2 ? p0 : static_cast<float>(ctl[1]) * 5;
    float top = ctl[2] == 255 ? M : static_cast<float>(ctl[2]) * 4;
    // Ranges from -20 to 179, so zero and negative thicknesses are tried too.
    float thick = static_cast<float>(ctl[3] % 200) - 20;
    // The direction can reach 254 * 1.5 = 381, beyond a full circle.
    WIND storm = {ctl[4] == 255 ? M : ctl[4] * 1.5f, static_cast<float>(ctl[5] % 80)};
    const char *word = WORDS[ctl[6] % 8];

    // The calls below share this one copy, while lev keeps the levels as read for p0, h0 and the
    // refills of filled.
    std::vector<UPA_level> work = lev;
    UPA_level out;
    for (int c : COORDS) {
        for (float v : {bottom, top, p0, 500.0f, 1000.0f}) {
            UPA_interp(work.data(), n, c, v, &out);
            check_level(out);
        }
    }
    std::vector<UPA_level> filled = lev;
    UPA_calc_height(filled.data(), n);
    for (const UPA_level &l : filled) check_level(l);
    // Starts again from the levels as read, so the pressure computation does not work on heights
    // filled in just above.
    filled = lev;
    UPA_calc_press(filled.data(), n);
    for (const UPA_level &l : filled) check_level(l);

    float w, o;
    WIND wind;
    check(mean_value(word, work.data(), n, coord, bottom, top));
    layer_parcel_mean(work.data(), n, coord, bottom, top, &w, &o);
    check(w);
    check(o);
    layer_wind_mean(work.data(), n, coord, bottom, top, &wind);
    check(wind.dir);
    check(wind.spd);
    check(pr_ccl(work.data(), n, coord, bottom, thick, &w));
    check(w);

    check(thickness(work.data(), n, coord, bottom, top));
    check(lapse_rate(work.data(), n, coord, bottom, top));
    check(theta_lapse_rate(work.data(), n, coord, bottom, top));
    check(theta_pres_lapse_rate(work.data(), n, coord, bottom, top));
    check(static_stability(work.data(), n, coord, bottom));
    check(precip_water(work.data(), n));
    check(freezing_level(work.data(), n));
    check(wet_bulb_zero(work.data(), n));
    check(max_temperature(work.data(), n, coord, bottom, thick));
    THETAE_params tp;
    thetae_index(work.data(), n, &tp);
    // Steps through the record as consecutive floats, so the members from index to minp must stay
    // adjacent floats in that order; one moved outside them goes unchecked.
    for (const float *f = &tp.index; f <= &tp.minp; f++) check(*f);

    PARCEL_params pp;
    UPA_level start;
    UPA_level_init(&start);
    parcel_calc(work.data(), n, &start, coord, bottom, thick, &pp);
    for (const float *f = &pp.Satad; f <= &pp.wmax; f++) check(*f);
    check_level(start);
    check(cap_strength(work.data(), n, coord, bottom, thick));
    check(lifted_index(work.data(), n, coord, bottom, thick, top));
    check(total_totals(work.data(), n));
    check(vertical_totals(work.data(), n));
    check(cross_totals(work.data(), n));
    check(k_index(work.data(), n));
    check(sweat_index(work.data(), n));
    check(energy_index(work.data(), n));

    HELICITY_params hp;
    SHEAR_params sp;
    float h0 = lev[0].h;
    // A missing h0 is passed on as missing, because adding 3000 to it would give an
    // ordinary-looking height.
    helicity(work.data(), n, 103, h0, h0 == M ? M : h0 + 3000, &storm, &hp);
    for (const float *f = &hp.dir_shr; f <= &hp.stm_vort; f++) check(*f);
    shear_layer(work.data(), n, 103, h0, h0 == M ? M : h0 + 3000, nullptr, &sp);
    check(sp.pos_shr);
    check(sp.neg_shr);
    float brn, bshear;
    bulk_richardson(work.data(), n, 100, p0, static_cast<float>(ctl[7]) * 20, &brn, &bshear);
    check(brn);
    check(bshear);
    check(energy_helicity(work.data(), n, 100, p0, &storm, static_cast<float>(ctl[7]) * 20));
    return 0;
}
