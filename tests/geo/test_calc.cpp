// Thermodynamic and comfort formulas.
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>
#include "zem.h"

namespace {

constexpr float MISS = static_cast<float>(MISSING);

struct Case {
    const char *what;
    float got;
    double want;
    double tol;
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) EXPECT_NEAR(c.got, c.want, c.tol) << c.what;
}

} // namespace

TEST(Calc, MoistureFormulasGiveKnownValues)
{
    check({
        {"vapor_pr at the triple point", vapor_pr(273.16f), 6.1076, 1e-3},
        {"vapor_pr at 300 K", vapor_pr(300), 35.3139, 5e-3},
        {"vapor_pr below 100 K", vapor_pr(99), 0, 0},
        {"vapor_pr of missing", vapor_pr(MISS), MISS, 0},
        {"vapor_pr of a negative temperature", vapor_pr(-1), MISS, 0},
        {"temp_vapor_pr inverts within 0.05 K", temp_vapor_pr(vapor_pr(300)), 300.0385, 5e-3},
        {"temp_vapor_pr of 0", temp_vapor_pr(0), 0, 0},
        {"mix_ratio takes 10 as a vapour pressure", mix_ratio(10, 1000), 6.28283, 1e-4},
        {"mix_ratio of a dew point", mix_ratio(290, 850), 14.3523, 2e-3},
        {"mix_ratio with missing temperature", mix_ratio(MISS, 1000), MISS, 0},
        {"mix_ratio with missing pressure", mix_ratio(290, MISS), MISS, 0},
        {"mix_ratio with pressure 0", mix_ratio(290, 0), 0, 0},
        {"mix_ratio with temperature 0", mix_ratio(0, 1000), 0, 0},
        {"spec_hum of a vapour pressure", spec_hum(10, 1000), 6.22, 1e-4},
        {"spec_hum with missing pressure", spec_hum(10, MISS), MISS, 0},
        {"rel_hum of two temperatures", rel_hum(300, 280), 28.0441, 5e-3},
        {"rel_hum of two vapour pressures", rel_hum(20, 10), 50, 1e-5},
        {"rel_hum of a missing dew point", rel_hum(300, MISS), MISS, 0},
        {"dew_temp at 150 per cent uses 100: the temperature", dew_temp(300, 150), 300, 0},
        {"dew_temp of missing humidity", dew_temp(300, MISS), MISS, 0},
        {"dew_temp of a zero temperature", dew_temp(0, 50), MISS, 0},
        {"temp_on_mixrat reaches the dew point", temp_on_mixrat(mix_ratio(290, 850), 850), 290, 0.1},
        {"temp_on_mixrat with pressure 0", temp_on_mixrat(10, 0), 0, 0},
        {"temp_on_mixrat of a missing ratio", temp_on_mixrat(MISS, 850), MISS, 0},
    });
    // Humidity below 2 per cent is taken as 2.
    EXPECT_EQ(dew_temp(300, 0), dew_temp(300, 2));
    EXPECT_LT(dew_temp(300, 2), dew_temp(300, 50));
    // Near saturation the dew point is never above its temperature (the
    // inverse of the vapour curve alone lands a few hundredths above).
    for (float t = 200; t < 330; t += 0.37f)
        for (float rh : {99.0f, 99.9f, 100.0f, 150.0f}) EXPECT_LE(dew_temp(t, rh), t) << t << " K " << rh << " %";
}

TEST(Calc, PotentialTemperaturesAndAdiabats)
{
    check({
        {"pot_temp at 1000 hPa", pot_temp(273.15f, 1000), 273.15, 1e-4},
        {"pot_temp at 850 hPa", pot_temp(300, 850), 314.2733, 2e-3},
        {"pot_temp of missing", pot_temp(MISS, 500), MISS, 0},
        {"pot_temp with pressure 0", pot_temp(300, 0), MISS, 0},
        {"temp_on_dryad at 500 hPa", temp_on_dryad(300, 500), 246.0519, 2e-3},
        {"temp_on_dryad with pressure 0", temp_on_dryad(300, 0), 0, 0},
        {"temp_on_dryad of missing", temp_on_dryad(MISS, 500), MISS, 0},
        {"virt_temp of a dew point", virt_temp(300, 290, 1000), 302.2212, 2e-3},
        {"virt_temp without moisture", virt_temp(300, 0, 1000), 300, 0},
        {"virt_temp of missing dew point", virt_temp(300, MISS, 1000), MISS, 0},
        {"virt_pot_temp without moisture", virt_pot_temp(300, 0, 850), 314.2733, 2e-3},
        {"virt_pot_temp at 1000 hPa", virt_pot_temp(300, 290, 1000), 302.2212, 2e-3},
        {"thetae_on_satad with pressure 0", thetae_on_satad(300, 0), 0, 0},
        {"temp_on_satad above 2000 hPa", temp_on_satad(300, 2001), MISS, 0},
        {"temp_on_satad of missing", temp_on_satad(MISS, 500), MISS, 0},
        {"eq_pot_temp without moisture", eq_pot_temp(300, 0, 850), 314.2733, 2e-3},
        {"eq_pot_temp of missing dew point", eq_pot_temp(300, MISS, 850), MISS, 0},
    });
    // The saturated adiabat through (T, p) comes back to T at p.
    for (float t : {250.0f, 273.15f, 290.0f, 300.0f})
        for (float p : {1000.0f, 700.0f, 500.0f})
            EXPECT_NEAR(temp_on_satad(thetae_on_satad(t, p), p), t, 0.05) << t << " K, " << p << " hPa";
    // Moist air has a higher equivalent potential temperature than its theta.
    EXPECT_GT(eq_pot_temp(300, 290, 1000), pot_temp(300, 1000) + 30);
}

namespace {

// The saturation vapour pressure the plain way, through pow, with
// vapor_pr's own tests of its argument.
float plain_vapor(float t)
{
    if (t < 0) return MISS;
    if (t < 100) return 0;
    double T = t;
    double log_e = 23.832241 - 5.02808 * std::log10(T) - 1.3816e-7 * std::pow(10.0, 11.344 - 0.0303998 * T)
                   + 8.132801e-3 * std::pow(10.0, 3.49149 - 1302.8844 / T) - 2949.076 / T;
    return static_cast<float>(std::pow(10.0, log_e));
}

// The inverse of the vapour pressure curve the plain way, through pow and
// log10, for a positive vapour pressure.
float plain_temp_of_vapor(float e)
{
    double a = std::pow(static_cast<double>(e), 0.0915) - 1.2035;
    return static_cast<float>(std::pow(10.0, 0.0498646455 * std::log10(static_cast<double>(e)) + 2.4082965)
                              - 7.08475 + 38.9114 * a * a);
}

// The condensation level's steps from ps through pow, with the lines'
// temperatures from moist(w, p) and dry(theta, p).
template <class Moist, class Dry> float lcl_steps(float w, float theta, float ps, Moist moist, Dry dry)
{
    float p = ps;
    float diff = moist(w, p) - dry(theta, p);
    for (int i = 0; i < 8 && static_cast<double>(diff) * diff > 1e-4; i++) {
        p = static_cast<float>(p * std::pow(2.0, 0.02 * diff));
        diff = moist(w, p) - dry(theta, p);
    }
    return p;
}

// The condensation level's steps through pow, from mix_ratio and pot_temp.
float lcl_by_pow(float ts, float tds, float ps)
{
    float w = mix_ratio(tds, ps), theta = pot_temp(ts, ps);
    if (w == MISS) return MISS;  // vapour above the pressure
    return lcl_steps(w, theta, ps, temp_on_mixrat, temp_on_dryad);
}

// The saturated adiabat the plain way: bisection through mix_ratio and
// pot_temp, every round from the root.
float plain_satad(float pot, float pr)
{
    float t = 253.16f, step = 120.0f;
    for (int i = 0; i < 12; i++) {
        float w = mix_ratio(t, pr);
        float theta = pot_temp(t, pr);
        float diff = w == MISS ? -theta : static_cast<float>(pot * std::exp(-2.6518986 * w / t) - theta);
        if (static_cast<double>(diff) * diff < 2e-5) break;
        step /= 2;
        t += diff > 0 ? step : -step;
    }
    return t;
}

} // namespace

// The saturated adiabat to the bit what a plain bisection through
// mix_ratio and pot_temp gives, over the thetas and pressures an analysis
// meets, including air so warm that its vapour would pass the pressure.
TEST(Calc, SaturatedAdiabatEqualsPlainBisectionToTheBit)
{
    auto plain = plain_satad;
    int checked = 0;
    for (float pot = 200.0f; pot <= 480.0f; pot += 0.37f)
        for (float pr = 10.0f; pr <= 1100.0f; pr += 13.3f) {
            ASSERT_EQ(temp_on_satad(pot, pr), plain(pot, pr)) << pot << " K, " << pr << " hPa";
            checked++;
        }
    EXPECT_GT(checked, 60000);
    // Far outside the atmosphere's values too: thetas from 1 mK to 1e30 K,
    // pressures from 1e-30 hPa to 2000 hPa, where the answer is one end of
    // the bisection's range or theta is far larger than pot.
    for (float pot = 1e-3f; pot < 1e30f; pot *= 1.37f)
        for (float pr = 1e-30f; pr <= 2000.0f; pr *= 1.9f)
            ASSERT_EQ(temp_on_satad(pot, pr), plain(pot, pr)) << pot << " K, " << pr << " hPa";
    // Near every answer, where the rounds are decided by the exact
    // difference and may stop: thetas just beside those of the tree's
    // temperatures at a spread of pressures.
    for (float pr : {1100.0f, 1000.0f, 850.0f, 500.0f, 300.0f, 100.0f, 10.0f}) {
        for (float t = 150.0f; t < 370.0f; t += 0.0586f) {
            float th = thetae_on_satad(t, pr);
            if (th <= 0) continue;  // vapour above the pressure: no adiabat
            for (float pot : {th, std::nextafter(th, 0.0f), std::nextafter(th, 1e9f), th + 0.004f, th - 0.004f})
                ASSERT_EQ(temp_on_satad(pot, pr), plain(pot, pr)) << pot << " K, " << pr << " hPa";
        }
    }
    // Values that are not numbers go the way they always went.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float pot : {inf, nan, 300.0f})
        for (float pr : {nan, 1e-45f, 500.0f}) {
            float got = temp_on_satad(pot, pr), want = plain(pot, pr);
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << pot << " K, " << pr << " hPa";
        }
}

// An ascent asks for one theta at a run of pressures and starts each
// answer from the last ones; whatever came before, every answer is the
// plain bisection's to the bit: ascents in steps of 10 hPa (as a parcel's)
// and of other sizes, descents, a pressure asked twice, and calls in no
// order at all, where the last answer says nothing about the next.
TEST(Calc, SaturatedAdiabatAlongAscentsAndOutOfOrder)
{
    struct Run {
        const char *what;
        float first, step;   // pressures first, first + step, ... within 10..1100 hPa
    };
    const Run runs[] = {
        {"ascent by 10 hPa", 1050, -10},   {"ascent by 1 hPa", 1000, -1},
        {"ascent by 37 hPa", 1100, -37},   {"ascent by 0.1 hPa", 860, -0.1f},
        {"descent by 10 hPa", 100, 10},    {"descent by 53 hPa", 10, 53},
    };
    for (const Run &r : runs)
        for (float pot = 230.0f; pot <= 420.0f; pot += 2.3f) {
            int n = 0;
            for (float p = r.first; p >= 10 && p <= 1100 && n < 300; p += r.step, n++) {
                ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << r.what << ": " << pot << " K, " << p << " hPa";
                // the same pressure again
                if (n % 17 == 0) {
                    ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << r.what << " again";
                }
            }
        }
    // Thetas and pressures in no order: a fixed pseudo-random walk, with
    // runs of one theta broken by others and by jumps in pressure, so that
    // the guess from the last answers is often far off.
    std::uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    float pot = 300, p = 900;
    for (int i = 0; i < 200000; i++) {
        switch (i % 7) {
        case 0: pot = next(200, 480); break;                                   // another parcel
        case 3: p = next(10, 1100); break;                                    // a jump in pressure
        default: p = std::clamp(p + next(-40, 40), 10.0f, 1100.0f); break;    // a step up or down
        }
        ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << i << ": " << pot << " K, " << p << " hPa";
    }
    // Runs whose steps change size and turn back, where the curve through
    // the last answers aims the first test far off: a parcel's ascent, then
    // the environment's levels from the condensation level up (as the cap
    // strength asks), a lifted index, and pressures asked again.
    for (float pot = 240.0f; pot <= 400.0f; pot += 0.71f) {
        for (float p = 990; p > 100; p -= 10) ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << pot << " " << p;
        for (float p = 950; p > 500; p -= 7 + std::fmod(p, 31.0f))
            ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << pot << " " << p;
        for (float p : {500.0f, 500.0f, 850.0f, 500.0f, 499.0f, 850.0f, 300.0f, 301.0f, 302.0f, 700.0f, 2000.0f})
            ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << pot << " " << p;
    }
    // Pressures out of range in the middle of an ascent: missing beyond
    // 2000 hPa and at or below 0, the plain bisection's for the rest, and
    // the ascent goes on as before.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float pot = 250.0f; pot <= 400.0f; pot += 7.3f)
        for (float odd : {2000.5f, inf, 0.0f, -0.0f, -5.0f, MISS, -inf, nan, 1e-45f, 0x1p-127f, 2000.0f}) {
            for (float p = 900; p > 860; p -= 10) ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << pot;
            const float got = temp_on_satad(pot, odd), want = odd <= 0 || odd > 2000 ? MISS : plain_satad(pot, odd);
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << pot << " K, " << odd << " hPa: " << got;
            ASSERT_EQ(temp_on_satad(pot, 860), plain_satad(pot, 860)) << pot;
        }
    // Along ascents whose answers sit beside the tree's temperatures, where
    // the rounds near the answer are decided in full.
    for (float pr0 : {1000.0f, 700.0f, 300.0f})
        for (float t = 200.0f; t < 320.0f; t += 0.31f) {
            float th = thetae_on_satad(t, pr0);
            if (th <= 0) continue;
            for (float p = pr0; p >= pr0 - 50; p -= 10)
                ASSERT_EQ(temp_on_satad(th, p), plain_satad(th, p)) << th << " K, " << p << " hPa";
        }
}

// Along a run of pressures the last answers aim one test just below the
// next answer, and that test alone mostly bounds it on both sides.  Runs
// that end where the answer lies at a temperature of the bisection's tree
// or half way between two, give or take up to 200 units of theta's last
// place, put the crossing at every distance from the tested place: every
// answer is the plain bisection's to the bit, going up or down, in steps
// small and large.
TEST(Calc, SaturatedAdiabatAimedBesideTheAnswer)
{
    std::uint32_t seed = 2024;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    const float steps[] = {-10, -10, -5, -1, -25, -0.5f, 10, 5, 1, 50};
    int checked = 0;
    for (int i = 0; i < 30000; i++) {
        const float last = 100.0f + static_cast<float>(next(10000)) / 10;
        // the tree's temperatures lie 120/2048 K apart from 133.16 K up
        const float t = 133.16f + static_cast<float>(1 + next(8190)) * (120.0f / 4096);
        float pot = thetae_on_satad(t, last);
        if (!(pot > 0)) continue;  // vapour above the pressure: no adiabat
        const int ulps = next(401) - 200;
        for (int u = 0; u < std::abs(ulps); u++) pot = std::nextafter(pot, ulps > 0 ? 1e9f : 0.0f);
        const float step = steps[next(10)];
        for (int j = 2 + next(6); j >= 0; j--) {
            const float p = last - static_cast<float>(j) * step;
            if (p <= 0 || p > 2000) continue;
            ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << pot << " K, " << p << " hPa, " << j;
            checked++;
        }
    }
    EXPECT_GT(checked, 100000);
}

// The vapour pressure curve and its inverse to the bit what their
// formulas give through pow and log10, over a spread of the floats an
// analysis meets and at values where a faster form alone would round to
// the neighbouring float (the four below were found that way).
TEST(Calc, VapourPressureCurveEqualsPowerFormToTheBit)
{
    for (float e : {5.05048752f, 0.00178797438f}) EXPECT_EQ(temp_vapor_pr(e), plain_temp_of_vapor(e)) << e;
    for (float t : {105.180885f, 125.556923f}) EXPECT_EQ(vapor_pr(t), plain_vapor(t)) << t;
    auto next = [](float x, int n) {
        for (int i = 0; i < n; i++) x = std::nextafter(x, 1e30f);
        return x;
    };
    for (float t = 100.0f; t < 420.0f; t = next(t, 61)) ASSERT_EQ(vapor_pr(t), plain_vapor(t)) << t;
    // Each kelvin has its own fast form: the floats at and beside each
    // whole kelvin, where one hands over to the next.
    for (int k = 100; k <= 401; k++)
        for (float t : {std::nextafter(static_cast<float>(k), 0.0f), static_cast<float>(k),
                        std::nextafter(static_cast<float>(k), 1e9f)})
            if (t >= 100) {
                ASSERT_EQ(vapor_pr(t), plain_vapor(t)) << t;
            }
    for (float e = 1e-6f; e < 1100.0f; e = next(e, 2039)) ASSERT_EQ(temp_vapor_pr(e), plain_temp_of_vapor(e)) << e;
}

// The condensation level to the bit what its steps give through pow,
// over the temperatures, dew point depressions and pressures of soundings.
TEST(Calc, CondensationLevelEqualsPowerStepsToTheBit)
{
    auto plain = lcl_by_pow;
    for (float ts = 200.0f; ts <= 330.0f; ts += 0.73f)
        for (float dd = 0.0f; dd <= 40.0f; dd += 1.3f)
            for (float ps = 100.0f; ps <= 1100.0f; ps += 47.1f)
                ASSERT_EQ(lcl_pres(ts, ts - dd, ps), plain(ts, ts - dd, ps)) << ts << " " << dd << " " << ps;
    // Beyond soundings: dew points far below or above the temperature,
    // pressures down to 1e-30 hPa, steps that leave float's range.
    for (float ts = 101.0f; ts <= 420.0f; ts += 7.3f)
        for (float dd = -60.0f; dd <= 300.0f; dd += 9.1f)
            for (float ps = 1e-30f; ps <= 1100.0f; ps *= 2.9f) {
                float tds = ts - dd;
                if (tds <= 100) continue;  // refused before any step
                ASSERT_EQ(lcl_pres(ts, tds, ps), plain(ts, tds, ps)) << ts << " " << tds << " " << ps;
            }
    // The lifted parcel's thetae, wet bulb and wet-bulb theta follow the
    // same level, to the bit what lcl_pres and lcl_temp give (the wet bulb
    // held between the dew point and the temperature).
    for (float ts = 230.0f; ts <= 320.0f; ts += 3.7f)
        for (float dd = 0.0f; dd <= 40.0f; dd += 4.3f)
            for (float ps = 150.0f; ps <= 1100.0f; ps += 61.3f) {
                float tds = ts - dd, pl = lcl_pres(ts, tds, ps);
                float thetae = thetae_on_satad(lcl_temp(ts, ps, pl), pl);
                ASSERT_EQ(eq_pot_temp(ts, tds, ps), thetae) << ts << " " << tds << " " << ps;
                ASSERT_EQ(wet_bulb(ts, tds, ps), std::clamp(temp_on_satad(thetae, ps), tds, ts))
                    << ts << " " << tds << " " << ps;
                ASSERT_EQ(wet_bulb_pot_temp(ts, tds, ps), temp_on_satad(thetae, 1000)) << ts << " " << tds << " " << ps;
            }
    // and far beyond soundings, where the level's factor (1000 / p)^kappa
    // is large or its products leave float's range
    for (float ts = 101.0f; ts <= 420.0f; ts += 7.3f)
        for (float dd = -60.0f; dd <= 300.0f; dd += 9.1f)
            for (float ps = 1e-30f; ps <= 1100.0f; ps *= 2.9f) {
                float tds = ts - dd;
                if (tds <= 100) continue;
                float pl = lcl_pres(ts, tds, ps);
                float want = pl == MISS ? MISS : thetae_on_satad(lcl_temp(ts, ps, pl), pl);
                ASSERT_EQ(eq_pot_temp(ts, tds, ps), want) << ts << " " << tds << " " << ps;
            }
}

// The fast forms over far more inputs than the tests above: every 7th
// float of the vapour pressure curve from 100 K to 420 K and every float
// beside 130 K and 400 K, where its polynomials hand over to exp(ln e),
// and beside 180 K and 240 K, where their degree falls;
// the inverse curve over vapour pressures from 1e-30 hPa up, and every
// float beside e^-16 and e^8, the ends of its polynomial in ln e; each
// against the formula through pow and log10.
TEST(Calc, VapourCurvesEqualPowerFormsOverDenseSweeps)
{
    // the n-th float above a positive x
    auto next = [](float x, int n) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) + n); };
    long checked = 0;
    for (float t = 100.0f; t < 420.0f; t = next(t, 7), checked++) ASSERT_EQ(vapor_pr(t), plain_vapor(t)) << t;
    for (float edge : {130.0f, 180.0f, 240.0f, 400.0f})
        for (float t = edge - 0.001f; t < edge + 0.001f; t = next(t, 1)) ASSERT_EQ(vapor_pr(t), plain_vapor(t)) << t;
    for (float e = 1e-30f; e < 3e4f; e = next(e, 1531), checked++) ASSERT_EQ(temp_vapor_pr(e), plain_temp_of_vapor(e)) << e;
    for (double l : {-16.0, 8.0}) {
        const float edge = static_cast<float>(std::exp(l));
        float e = edge;
        for (int i = 0; i < 20000; i++) e = std::nextafter(e, 0.0f);
        for (int i = 0; i < 40000; i++, e = next(e, 1)) ASSERT_EQ(temp_vapor_pr(e), plain_temp_of_vapor(e)) << e;
    }
    EXPECT_GT(checked, 1000000);
}

// The condensation level and the lifted parcel's thetae over 400,000
// parcels spread over soundings' temperatures, dew point depressions and
// pressures, and beyond them (moist lines whose vapour pressure leaves
// the fast forms' range), against the steps through pow and the plain
// thetae_on_satad of lcl_temp.
TEST(Calc, CondensationLevelOverManyParcels)
{
    auto plain = lcl_by_pow;
    std::uint32_t seed = 2024;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 400000; i++) {
        float ts = next(180, 340), ps = i % 10 ? next(100, 1100) : std::exp(next(-60, 7));
        float tds = i % 50 ? ts - next(0, 1) * next(0, 60) : next(101, 400);
        float pl = lcl_pres(ts, tds, ps);
        ASSERT_EQ(pl, plain(ts, tds, ps)) << ts << " " << tds << " " << ps;
        float want = pl == MISS ? MISS : thetae_on_satad(lcl_temp(ts, ps, pl), pl);
        ASSERT_EQ(eq_pot_temp(ts, tds, ps), want) << ts << " " << tds << " " << ps;
    }
}

namespace {

// The dry adiabat and the equivalent potential temperature the plain way,
// through pow and exp, with the functions' own tests of their arguments.
float plain_pot_temp(float t, float pr)
{
    if (t <= 0 || pr <= 0) return MISS;
    return static_cast<float>(t * std::pow(1000.0 / pr, 0.286));
}

float plain_dryad(float pot, float pr)
{
    if (pot == MISS || pr == MISS) return MISS;
    if (pot <= 0 || pr <= 0) return 0;
    return static_cast<float>(pot * std::pow(pr / 1000.0, 0.286));
}

float plain_thetae(float t, float pr)
{
    if (t == MISS || pr == MISS) return MISS;
    if (t <= 0 || pr <= 0) return 0;
    float w = mix_ratio(t, pr);
    if (w == MISS) return 0;
    return static_cast<float>(t * std::pow(1000.0 / pr, 0.286) / std::exp(-2.6518986 * w / t));
}

// temp_on_mixrat the plain way, for a positive ratio and pressure.
float temp_of_vapor_plain(float w, float pr)
{
    return plain_temp_of_vapor(static_cast<float>(static_cast<double>(w) * pr / (622.0 + w)));
}

// The same float, or both not a number.
bool same(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

} // namespace

// A level's humidities ask the vapour pressure of its dew point one after
// another (a table row: relative humidity, wet bulb, thetae, mixing
// ratio).  Asked so, and in random orders, of dew points one float apart,
// again and again and between other arguments (missing, +0 and -0,
// negative, small enough to be a vapour pressure, not a number), each is
// to the bit what the power form gives, and the condensation level, wet
// bulb and thetae what they give asked after unrelated calls.
TEST(Calc, HumiditiesOfOneDewPointInAnyOrder)
{
    auto mix = [](float td, float p) {
        if (td == MISS || p == MISS) return MISS;
        if (td <= 0 || p <= 0) return 0.0f;
        float e = td <= 100 ? td : plain_vapor(td);
        if (e >= p) return MISS;
        return static_cast<float>(622.0 * e / (static_cast<double>(p) - e));
    };
    auto spec = [](float td, float p) {
        if (td == MISS || p == MISS) return MISS;
        if (td <= 0 || p <= 0) return 0.0f;
        float e = td <= 100 ? td : plain_vapor(td);
        return static_cast<float>(622.0 * e / p);
    };
    auto rh = [](float t, float td) {
        if (t <= 0 || td <= 0) return MISS;
        if (t <= 100 && td <= 100) return static_cast<float>(100.0 * td / t);
        float et = plain_vapor(t);
        if (et <= 0) return MISS;
        return static_cast<float>(100.0 * plain_vapor(td) / et);
    };
    // every pair of edge values, temperatures taken as vapour pressures and
    // the mixing-ratio line back
    const float edges[] = {MISS, 0.0f, -0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 50.0f, 100.0f, 250.0f, 300.0f, 1000.0f};
    for (float a : edges)
        for (float b : edges) {
            EXPECT_TRUE(same(mix_ratio(a, b), mix(a, b))) << a << " " << b;
            EXPECT_TRUE(same(spec_hum(a, b), spec(a, b))) << a << " " << b;
            EXPECT_TRUE(same(rel_hum(a, b), rh(a, b))) << a << " " << b;
            const float line = a == MISS || b == MISS ? MISS : a <= 0 || b <= 0 ? 0 : temp_of_vapor_plain(a, b);
            EXPECT_TRUE(same(temp_on_mixrat(a, b), line)) << a << " " << b;
        }
    enum Ask { RH_T, RH_TD, MIX, SPEC, VAPOR, LCL, WB, WBP, THETAE, ASKS };
    // a table row's order, then random ones
    constexpr Ask ROW[] = {RH_T, WB, THETAE, MIX, WBP, MIX, VAPOR, LCL};
    constexpr int POOL = 10, LIFTS = 4;
    std::uint32_t seed = 4242;
    auto draw = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto next = [&draw](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(draw(1u << 24)) / 16777216.0f; };
    for (int level = 0; level < 30000; level++) {
        const float t = next(180, 320), p = level % 7 ? next(100, 1100) : next(0.5f, 100);
        const float td = level % 5 ? t - next(0, 1) * next(0, 40) : t;
        const float pool[POOL] = {td, std::nextafter(td, 1e9f), std::nextafter(td, 0.0f), t, MISS, 0.0f, -0.0f,
                                  next(1, 100), std::numeric_limits<float>::quiet_NaN(), -next(1, 300)};
        // the parcel's answers after calls of other arguments
        float lifted[POOL][LIFTS];
        for (int i = 0; i < POOL; i++) {
            float (*const f[LIFTS])(float, float, float) = {lcl_pres, wet_bulb, wet_bulb_pot_temp, eq_pot_temp};
            for (int k = 0; k < LIFTS; k++) {
                eq_pot_temp(333.25f, 111.5f, 777.75f);
                lifted[i][k] = f[k](t, pool[i], p);
            }
        }
        const int calls = level % 3 ? 12 : static_cast<int>(std::size(ROW));
        for (int c = 0; c < calls; c++) {
            const Ask ask = level % 3 ? static_cast<Ask>(draw(ASKS)) : ROW[c];
            // mostly the dew point itself or its neighbours
            const int i = level % 3 == 0 ? 0 : draw(4) ? static_cast<int>(draw(3)) : static_cast<int>(draw(POOL));
            const float a = pool[i];
            float got = 0, want = 0;
            switch (ask) {
            case RH_T: got = rel_hum(t, a), want = rh(t, a); break;
            case RH_TD: got = rel_hum(a, td), want = rh(a, td); break;
            case MIX: got = mix_ratio(a, p), want = mix(a, p); break;
            case SPEC: got = spec_hum(a, p), want = spec(a, p); break;
            case VAPOR: got = vapor_pr(a), want = plain_vapor(a); break;
            case LCL: got = lcl_pres(t, a, p), want = lifted[i][0]; break;
            case WB: got = wet_bulb(t, a, p), want = lifted[i][1]; break;
            case WBP: got = wet_bulb_pot_temp(t, a, p), want = lifted[i][2]; break;
            case THETAE: got = eq_pot_temp(t, a, p), want = lifted[i][3]; break;
            case ASKS: break;
            }
            ASSERT_TRUE(same(got, want)) << "ask " << ask << " of " << a << " (t " << t << ", p " << p << "): " << got
                                         << ", not " << want;
        }
    }
}

// pot_temp, temp_on_dryad, the functions built on them and
// thetae_on_satad to the bit what pow and exp give: over every 97th float
// of pressure from 1e-3 to 2100 hPa with a spread of temperatures, and
// over pressures and temperatures of every size (subnormal, infinite, not
// a number, missing, 0, negative).
TEST(Calc, DryAdiabatEqualsPowerFormToTheBit)
{
    std::uint32_t seed = 99;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    long checked = 0;
    const std::uint32_t first = std::bit_cast<std::uint32_t>(1e-3f), last = std::bit_cast<std::uint32_t>(2100.0f);
    for (std::uint32_t b = first; b < last; b += 97, checked++) {
        const float pr = std::bit_cast<float>(b), t = next(150, 400);
        ASSERT_EQ(pot_temp(t, pr), plain_pot_temp(t, pr)) << t << " " << pr;
        ASSERT_EQ(temp_on_dryad(t, pr), plain_dryad(t, pr)) << t << " " << pr;
        if (b % 10 == 0) {
            ASSERT_EQ(thetae_on_satad(t, pr), plain_thetae(t, pr)) << t << " " << pr;
        }
    }
    EXPECT_GT(checked, 1000000);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float sizes[] = {MISS, -1, 0, 1e-45f, 1e-38f, 1e-30f, 0.5f, 273.15f, 1e20f, 3.4e38f, inf, nan};
    for (std::uint64_t b = 0; b <= 0xffffffffu; b += 65537) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        for (float u : sizes) {
            ASSERT_TRUE(same(pot_temp(u, v), plain_pot_temp(u, v))) << u << " " << v;
            ASSERT_TRUE(same(pot_temp(v, u), plain_pot_temp(v, u))) << v << " " << u;
            ASSERT_TRUE(same(temp_on_dryad(u, v), plain_dryad(u, v))) << u << " " << v;
            ASSERT_TRUE(same(temp_on_dryad(v, u), plain_dryad(v, u))) << v << " " << u;
            ASSERT_TRUE(same(thetae_on_satad(u, v), plain_thetae(u, v))) << u << " " << v;
            ASSERT_TRUE(same(thetae_on_satad(v, u), plain_thetae(v, u))) << v << " " << u;
        }
    }
    // The virtual potential temperature, the condensation level's
    // temperature and the convective temperature, from the same factor.
    for (int i = 0; i < 200000; i++) {
        const float t = next(150, 350), td = i % 3 ? t - next(0, 40) : next(0, 60), p = next(1, 1100);
        const float tv = virt_temp(t, td, p);
        const float want = td == 0 ? plain_pot_temp(t, p) : tv == MISS ? MISS : plain_pot_temp(tv, p);
        ASSERT_EQ(virt_pot_temp(t, td, p), want) << t << " " << td << " " << p;
        const float pl = p * next(0.5f, 1);
        ASSERT_EQ(lcl_temp(t, p, pl), plain_dryad(plain_pot_temp(t, p), pl)) << t << " " << p << " " << pl;
        const float w = next(0, 30), tc = temp_on_mixrat(w, pl);
        ASSERT_EQ(conv_temp(w, pl, p), plain_dryad(plain_pot_temp(tc, pl), p)) << w << " " << pl << " " << p;
    }
}

// Where a fast form alone would round to the neighbouring float, the
// reference form decides: values found by a search for them, each
// against the plain form through pow, exp and log10.
TEST(Calc, FastFormsBesideFloatMidpoints)
{
    // the condensation level's steps through pow alone
    auto plain_lcl = [](float ts, float tds, float ps) {
        float w = mix_ratio(tds, ps), theta = plain_pot_temp(ts, ps);
        return lcl_steps(w, theta, ps, temp_of_vapor_plain, plain_dryad);
    };
    struct Pair {
        float a, b;
    };
    for (Pair c : {Pair{299.558289f, 896.366333f}, {236.347656f, 913.882141f}, {291.11084f, 871.725708f},
                   {297.844574f, 492.099152f}})
        EXPECT_EQ(pot_temp(c.a, c.b), plain_pot_temp(c.a, c.b)) << c.a << " " << c.b;
    for (Pair c : {Pair{280.772217f, 660.045471f}, {290.138092f, 469.595886f}, {202.196671f, 1092.41724f},
                   {210.591324f, 584.160156f}})
        EXPECT_EQ(temp_on_dryad(c.a, c.b), plain_dryad(c.a, c.b)) << c.a << " " << c.b;
    for (Pair c : {Pair{278.722382f, 1035.98083f}, {288.725708f, 930.112732f}, {301.353149f, 445.164612f}})
        EXPECT_EQ(thetae_on_satad(c.a, c.b), plain_thetae(c.a, c.b)) << c.a << " " << c.b;
    for (float e : {7.11514019e-07f, 2.0091336e-06f, 4.64854247e-06f, 4.70591203e-06f, 1.51511686e-05f,
                    2.18032164e-05f})
        EXPECT_EQ(temp_vapor_pr(e), plain_temp_of_vapor(e)) << e;
    // parcels whose equivalent potential temperature is such a value
    struct Parcel {
        float ts, tds, ps;
    };
    for (Parcel c : {Parcel{269.7901f, 269.7901f, 747.548584f}, {306.527252f, 306.505768f, 915.986694f},
                     {253.110306f, 253.110306f, 347.376495f}, {269.532227f, 269.532227f, 315.420685f}}) {
        const float pl = lcl_pres(c.ts, c.tds, c.ps);
        EXPECT_EQ(eq_pot_temp(c.ts, c.tds, c.ps), plain_thetae(lcl_temp(c.ts, c.ps, pl), pl))
            << c.ts << " " << c.tds << " " << c.ps;
    }
    // parcels whose first dry temperature is such a value
    for (Pair c : {Pair{207.384766f, 283.971039f}, {271.992004f, 1031.37134f}, {245.242111f, 133.903152f},
                   {226.869751f, 328.934967f}})
        for (float dd : {0.5f, 5.0f, 20.0f})
            EXPECT_EQ(lcl_pres(c.a, c.a - dd, c.b), plain_lcl(c.a, c.a - dd, c.b)) << c.a << " " << dd << " " << c.b;
}

// A round of the saturated adiabat near its end compares pot e^a with
// theta at a temperature of the bisection's tree, and stops where their
// difference is under sqrt(2e-5) = 0.0044721 K: thetas that put that
// difference just either side of 0.00447 and 0.00448 K (each
// within a unit or two of theta's last place), where a fast form of e^a
// hands over to exp, give the plain bisection's answer to the bit, asked
// alone and along short ascents through the pressure.
TEST(Calc, SaturatedAdiabatRoundsBesideTheirEnd)
{
    // the tree's temperatures, formed by the very steps of the bisection
    std::vector<float> nodes;
    auto grow = [&nodes](auto &self, float t, float step, int depth) -> void {
        nodes.push_back(t);
        if (depth == 11) return;
        step /= 2;
        self(self, t - step, step, depth + 1);
        self(self, t + step, step, depth + 1);
    };
    grow(grow, 253.16f, 120.0f, 0);
    int checked = 0;
    for (float pr : {1050.0f, 1000.0f, 850.0f, 700.0f, 500.0f, 300.0f, 100.0f, 30.0f}) {
        for (std::size_t i = 0; i < nodes.size(); i += 5) {
            const float t = nodes[i], w = mix_ratio(t, pr);
            if (w == MISS) continue;
            const double theta = pot_temp(t, pr), ea = std::exp(-2.6518986 * w / t);
            for (double gap : {-0.00448, -0.004475, -0.00447, 0.00447, 0.004475, 0.00448}) {
                const float mid = static_cast<float>((theta + gap) / ea);
                for (float pot : {std::nextafter(mid, 0.0f), mid, std::nextafter(mid, 1e9f)}) {
                    ASSERT_EQ(temp_on_satad(pot, pr), plain_satad(pot, pr)) << pot << " K, " << pr << " hPa";
                    for (float p = pr + 20; p >= pr - 20 && p > 0; p -= 10)
                        ASSERT_EQ(temp_on_satad(pot, p), plain_satad(pot, p)) << pot << " K, " << p << " hPa";
                    checked++;
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

TEST(Calc, CondensationLevelAndWetBulb)
{
    EXPECT_NEAR(lcl_pres(300, 290, 1000), 864, 2);
    EXPECT_NEAR(lcl_pres(300, 300, 1000), 1000, 1);  // saturated: condenses at once
    for (float ps : {1100.5f, 0.0f, MISS}) EXPECT_EQ(lcl_pres(300, 290, ps), MISS) << ps;
    EXPECT_EQ(lcl_pres(100, 90, 1000), MISS);
    EXPECT_EQ(lcl_pres(300, MISS, 1000), MISS);

    // At the condensation level the dry adiabat meets the mixing-ratio line.
    float pl = lcl_pres(300, 290, 1000);
    EXPECT_NEAR(lcl_temp(300, 1000, pl), temp_on_mixrat(mix_ratio(290, 1000), pl), 0.05);
    EXPECT_NEAR(conv_temp(mix_ratio(290, 1000), pl, 1000), 300, 0.1);

    // The wet bulb lies between dew point and temperature.
    float wb = wet_bulb(300, 290, 1000);
    EXPECT_GT(wb, 290);
    EXPECT_LT(wb, 300);
    EXPECT_NEAR(wet_bulb(300, 300, 1000), 300, 0.1);
    EXPECT_NEAR(wet_bulb_pot_temp(300, 290, 1000), wb, 0.05);
    EXPECT_GT(wet_bulb_pot_temp(280, 270, 850), wet_bulb(280, 270, 850));
    EXPECT_EQ(wet_bulb(300, 0, 1000), 0);
    EXPECT_EQ(wet_bulb_pot_temp(300, 0, 1000), 0);
    // A parcel whose condensation level is unknown has no wet bulb.
    EXPECT_EQ(wet_bulb(300, 290, 1200), MISS);
    EXPECT_EQ(eq_pot_temp(300, 290, 1200), MISS);
}

// The wet bulb of saturated and nearly saturated air, where the adiabat's
// bisection (its answers 120/2048 K apart) and the condensation level's
// steps are coarser than the spread: never below the dew point nor above
// the temperature, the temperature itself when saturated, and at 1000 hPa
// the wet-bulb potential temperature.  Elsewhere that one follows the
// lifted parcel's adiabat, the same whether the wet bulb was held or not;
// a dew point above the temperature bounds the wet bulb from above.
TEST(Calc, WetBulbBetweenDewPointAndTemperature)
{
    const float spreads[] = {0, 1e-5f, 0.001f, 0.004f, 0.01f, 0.02f, 0.03f, 0.05f, 0.08f, 0.13f, 0.3f, 1};
    int held = 0, checked = 0;
    for (float t = 200.0f; t <= 320.0f; t += 0.37f)
        for (float p = 100.0f; p <= 1100.0f; p += 7.9f)
            for (float d : spreads) {
                const float td = t - d;
                if (mix_ratio(t, p) == MISS) continue;  // more vapour than air
                const float wb = wet_bulb(t, td, p), thw = wet_bulb_pot_temp(t, td, p);
                ASSERT_GE(wb, td) << t << " " << td << " " << p;
                ASSERT_LE(wb, t) << t << " " << td << " " << p;
                if (d == 0) {
                    ASSERT_EQ(wb, t) << t << " " << p;
                }
                const float thetae = eq_pot_temp(t, td, p);
                ASSERT_EQ(thw, p == 1000 ? wb : temp_on_satad(thetae, 1000)) << t << " " << td << " " << p;
                held += wb != temp_on_satad(thetae, p);
                checked++;
            }
    EXPECT_GT(held, checked / 10) << "the sweep reaches the bisection's errors";
    for (float t = 250.0f; t <= 310.0f; t += 1.3f)
        for (float d : spreads) {
            const float td = t - d;
            EXPECT_EQ(wet_bulb_pot_temp(t, td, 1000), wet_bulb(t, td, 1000)) << t << " " << td;
            // a dew point a little above the temperature
            const float wb = wet_bulb(t, t + d, 850);
            EXPECT_GE(wb, t) << t << " " << d;
            EXPECT_LE(wb, t + d) << t << " " << d;
        }
    // refused and missing parcels stay so
    EXPECT_EQ(wet_bulb(300, 300, 1200), MISS);
    EXPECT_EQ(wet_bulb(300, 50, 1000), MISS);
    EXPECT_EQ(wet_bulb(MISS, 290, 1000), MISS);
    EXPECT_EQ(wet_bulb(300, 0, 1000), 0);
}

TEST(Calc, InterpolationInLogPressure)
{
    check({
        {"midway in ln p", interp_temp(20, 10, 1000, 100, std::sqrt(1000.0f * 100.0f)), 15, 1e-4},
        {"at the first level", interp_temp(20, 10, 1000, 500, 1000), 20, 1e-5},
        {"extrapolated above", interp_temp(20, 10, 1000, 500, 250), 0, 1e-4},
        {"first temperature missing", interp_temp(MISS, 10, 1000, 500, 700), 10, 0},
        {"second temperature missing", interp_temp(20, MISS, 1000, 500, 700), 20, 0},
        {"both missing", interp_temp(MISS, MISS, 1000, 500, 700), MISS, 0},
        {"pressure 0", interp_temp(20, 10, 0, 500, 700), MISS, 0},
        {"equal pressures", interp_temp(20, 10, 500, 500, 700), MISS, 0},
        {"target pressure 0", interp_temp(20, 10, 1000, 500, 0), MISS, 0},
    });
}

TEST(Calc, ComfortIndices)
{
    check({
        {"heat index, full regression", heat_index(310, 300), 321.6619, 5e-3},
        {"heat index, simple form", heat_index(290, 280), 288.0563, 5e-3},
        {"heat index, dew point above temperature", heat_index(290, 291), MISS, 0},
        {"heat index, missing", heat_index(MISS, 280), MISS, 0},
        {"humiture, humid: in K", humiture(305, 300), 312.9522, 5e-3},
        {"humiture, dry: the temperature", humiture(305, 270), 305, 0},
        {"humiture, missing", humiture(305, MISS), MISS, 0},
        {"temperature-humidity index", temp_hum_index(300, 290), 240.5, 1e-3},
        {"temperature-humidity index, missing", temp_hum_index(MISS, 290), MISS, 0},
        {"wind chill, calm", wind_chill_temp(250, 1.9f), 250, 0},
        {"wind chill, warm", wind_chill_temp(307, 10), 307, 0},
        {"wind chill, 10 m/s", wind_chill_temp(260, 10), 238.9740, 5e-3},
        {"wind chill, missing speed", wind_chill_temp(260, MISS), MISS, 0},
        {"new wind chill, 10 m/s", wind_chill_temp2(260, 10), 248.7095, 5e-3},
        {"new wind chill never above the temperature", wind_chill_temp2(300, 0), 300, 0},
        {"new wind chill, missing", wind_chill_temp2(MISS, 10), MISS, 0},
        {"wind-chill index, 10 m/s", wind_chill(260, 10), 1720.98, 0.5},
        {"wind-chill index, warmer than skin", wind_chill(310, 10), 0, 0},
        {"wind-chill index, missing", wind_chill(260, MISS), MISS, 0},
    });
    // Speeds above 26 m/s chill no further.
    EXPECT_EQ(wind_chill_temp(250, 40), wind_chill_temp(250, 26));
    EXPECT_EQ(wind_chill(250, 40), wind_chill(250, 26));
    // Below 2 m/s the index still grows with the wind.
    EXPECT_LT(wind_chill(260, 0), wind_chill(260, 1.5f));
    EXPECT_LT(wind_chill(260, 1.5f), wind_chill(260, 2));
}

TEST(Calc, PressureAltitude)
{
    check({
        {"sea level", pres_alt(1013.25f), 0, 0.01},
        {"500 hPa", pres_alt(500), 5574.43, 0.1},
        {"isothermal layer", pres_alt(100), 16179.71, 0.1},
        {"pressure 0", pres_alt(0), MISS, 0},
        {"missing", pres_alt(MISS), MISS, 0},
        {"station pressure at 1000 m", sfc_pr_alt(1013.25f, 1000), 898.747, 0.01},
        {"station pressure, missing elevation", sfc_pr_alt(1013.25f, MISS), MISS, 0},
        {"station pressure, no altimeter", sfc_pr_alt(0, 100), MISS, 0},
        {"station pressure above the atmosphere", sfc_pr_alt(1013.25f, 50000), MISS, 0},
    });
}

TEST(Calc, EarthDistance)
{
    check({
        {"quarter circumference", calc_earth_dist(0, 0, 0, 90), 10008.01, 0.05},
        {"pole to pole", calc_earth_dist(90, 0, -90, 0), 20016.03, 0.1},
        {"one degree of latitude", calc_earth_dist(40, -88, 41, -88), 111.2003, 1e-3},
        {"Chicago cell to 40N 88W", calc_earth_dist(41.98f, -87.9f, 40, -88), 220.336, 0.01},
        {"missing latitude", calc_earth_dist(MISS, 0, 0, 0), MISS, 0},
    });
    // Equal points are 0 apart everywhere, never NaN.
    for (int i = -180; i <= 180; i++) {
        float lat = i * 0.5f;
        for (float lon : {-180.0f, -87.9f, 0.0f, 33.3f}) {
            float d = calc_earth_dist(lat, lon, lat, lon);
            EXPECT_EQ(d, 0) << lat << " " << lon;
        }
    }
    // Near points keep their small distance (about 1.1 m).
    EXPECT_NEAR(calc_earth_dist(45, 10, 45.00001f, 10), 0.0011, 3e-4);
}
