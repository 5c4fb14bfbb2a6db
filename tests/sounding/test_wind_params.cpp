// Wind parameters: storm-relative helicity on an analytic circular
// hodograph, veering and backing shear, the bulk Richardson number and the
// energy-helicity index.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "zemupa.h"

namespace {

// Checks the wind-parameter functions against values worked out separately in each test. Two
// helpers build soundings with a level every 100 m, one from direction and speed functions of
// height, the other as a circle around a storm motion whose helicity has a closed form. The tests
// then cover results, return codes and the missing marker for layers that can't be computed. Winds
// are held as direction and knots, while expected values are in m/s, so KT enters wherever an
// expectation is formed.
constexpr float M = static_cast<float>(MISSING);
constexpr double KT = 0.5144; // m/s per knot

// Winds every 100 m from h0 to h0 + top; pressures of a scale height of 8 km.
std::vector<UPA_level> winds(float h0, int top, float (*dir)(float), float (*spd)(float))
{
    // The profile functions get height above h0, not absolute height, so raising h0 lifts the same
    // wind profile unchanged. The pressure likewise starts at 1000 at h0 whatever h0 is.
    std::vector<UPA_level> s;
    for (int dh = 0; dh <= top; dh += 100) {
        float h = h0 + static_cast<float>(dh);
        s.push_back({static_cast<float>(1000 * std::exp(-dh / 8000.0)), h, 10, 5, dir(h - h0), spd(h - h0)});
    }
    return s;
}

// A circular hodograph about the storm motion: radius r_kt knots, turning
// clockwise by step_deg every 100 m.
std::vector<UPA_level> circle(WIND storm, double r_kt, double step_deg, int top)
{
    float su, sv;
    wind2vect(storm.dir, storm.spd, &su, &sv);
    std::vector<UPA_level> s;
    // The top is included: 3000 gives 31 levels and so 30 steps, the count the helicity sums rely
    // on.
    for (int k = 0; k * 100 <= top; k++) {
        // Phi is the mathematical angle of the storm-relative vector: k = 0 points north (a
        // southerly wind), k = 10 with 9-degree steps points east, k = 30 points west.
        double phi = (90 - k * step_deg) * M_PI / 180;
        float dir, spd;
        // Adding the storm vector back makes these ground winds; subtracting the same storm later
        // recovers the circle.
        vect2wind(static_cast<float>(su + r_kt * std::cos(phi)), static_cast<float>(sv + r_kt * std::sin(phi)),
                  &dir, &spd);
        s.push_back({static_cast<float>(1000 * std::exp(-k * 100 / 8000.0)), k * 100.0f, 10, 5, dir, spd});
    }
    return s;
}

void expect_all_missing(const HELICITY_params &hp, const char *what)
{
    // Walks eight consecutive floats starting at dir_shr, so this check depends on the member
    // order and types of HELICITY_params.
    const float *f = &hp.dir_shr;
    for (int i = 0; i < 8; i++) EXPECT_EQ(f[i], M) << what << " member " << i;
}

} // namespace

TEST(StormHelicity, CircularHodographMatchesTheDiscreteSum)
{
    WIND storm = {240, 20};
    double r_kt = 15, step = 9;
    std::vector<UPA_level> s = circle(storm, r_kt, step, 3000);
    HELICITY_params hp{};
    ASSERT_EQ(helicity(s.data(), static_cast<int>(s.size()), 103, 0, 3000, &storm, &hp), 1);
    double r = r_kt * KT;
    // Each step adds the cross product of two successive relative winds, r squared times the sine
    // of the turn. Here r is 7.716 m/s, so a step gives about 9.31 and 30 steps about 279 m2/s2.
    double per_step = r * r * std::sin(step * M_PI / 180);
    EXPECT_NEAR(hp.pos_hel, 30 * per_step, 1e-3 * 30 * per_step);
    EXPECT_NEAR(hp.neg_hel, 0, 1e-6);
    EXPECT_NEAR(hp.tot_hel, 30 * per_step, 1e-3 * 30 * per_step);
    EXPECT_NEAR(hp.ave_hel, hp.tot_hel / 3000, 1e-6);
    double stream = r * (step * M_PI / 180) / 100; // constant speed: all directional
    EXPECT_NEAR(hp.stm_vort, stream, 1e-3 * stream);
    EXPECT_NEAR(hp.hor_vort, stream, 1e-3 * stream);
    EXPECT_NEAR(hp.rel_hel, 1, 1e-4);
    // From southerly (180) to easterly (90) relative wind: 270 degrees of
    // veering read as -90 within -180 to 180.
    EXPECT_NEAR(hp.dir_shr, -90, 0.05);
}

TEST(StormHelicity, EnergyHelicityIndex)
{
    // 20 steps of 0-2000 m giving a positive helicity of 200 m2/s2.
    WIND storm = {240, 20};
    double step = 9;
    // Solves 20 r² sin(9°) = 200 for r, about 8.0 m/s, then divides by KT because circle() takes
    // knots (about 15.5).
    double r_kt = std::sqrt(200 / (20 * std::sin(step * M_PI / 180))) / KT;
    std::vector<UPA_level> s = circle(storm, r_kt, step, 3000);
    int n = static_cast<int>(s.size());
    HELICITY_params hp{};
    helicity(s.data(), n, 103, 0, 2000, &storm, &hp);
    EXPECT_NEAR(hp.pos_hel, 200, 0.2);
    // 2000 J/kg times 200 m2/s2 over 160000 is 2.5. The winds reach 3000 m, where the helicity
    // would be 300 and the index 3.75, so this also pins the layer to the lowest 2000 m.
    EXPECT_NEAR(energy_helicity(s.data(), n, 100, 1000, &storm, 2000), 2.5, 0.003);
    EXPECT_EQ(energy_helicity(s.data(), n, 100, 1000, &storm, M), M);
    EXPECT_EQ(energy_helicity(s.data(), n, 100, M, &storm, 2000), M);
    EXPECT_EQ(energy_helicity(s.data(), 0, 100, 1000, &storm, 2000), M);
}

TEST(StormHelicity, LayersThatCannotBeComputedOrEndEarly)
{
    auto veer = [](float h) { return 135 + 135 * h / 3000; }; // south-east to west
    auto spd = [](float h) { return 10 + h / 100; };
    std::vector<UPA_level> s = winds(0, 3000, veer, spd);
    int n = static_cast<int>(s.size());
    std::vector<UPA_level> high = winds(5200, 3000, veer, spd);
    std::vector<UPA_level> short_winds = winds(0, 2000, veer, spd);
    WIND calm = {0, 0}, none = {M, M};
    HELICITY_params hp{};
    EXPECT_EQ(helicity(high.data(), n, 103, 5200, 8200, &calm, &hp), 0);
    expect_all_missing(hp, "first level above 5000 m");
    EXPECT_EQ(helicity(s.data(), n, 103, 0, 3000, &none, &hp), 0);
    expect_all_missing(hp, "no storm direction");
    EXPECT_EQ(helicity(s.data(), n, 103, 0, 3000, nullptr, &hp), 0);
    EXPECT_EQ(helicity(s.data(), 1, 103, 0, 3000, &calm, &hp), 0);
    expect_all_missing(hp, "one level");

    ASSERT_EQ(helicity(s.data(), n, 103, 0, 3000, &calm, &hp), 1);
    EXPECT_GT(hp.tot_hel, 0) << "veering with height, storm at rest";

    HELICITY_params cut{}, full{};
    int m = static_cast<int>(short_winds.size());
    // A return of 0 doesn't always mean missing members: here the sum up to the last wind is still
    // stored, as the comparison below shows.
    EXPECT_EQ(helicity(short_winds.data(), m, 103, 0, 3000, &calm, &cut), 0) << "top above the winds";
    EXPECT_EQ(helicity(short_winds.data(), m, 103, 0, 2000, &calm, &full), 1);
    EXPECT_FLOAT_EQ(cut.pos_hel, full.pos_hel) << "ends at the last level + 10 m";

    // A layer placed in pressure that has no height at its bottom.
    std::vector<UPA_level> no_h = s;
    for (UPA_level &l : no_h) l.h = M;
    // The pressures run from 1000 down to about 687, so the layer lies inside the sounding and
    // only the heights are lacking. hp still holds the results of the earlier successful call, so
    // the missing value must have been written by this one.
    EXPECT_EQ(helicity(no_h.data(), n, 100, 1000, 700, &calm, &hp), -1);
    EXPECT_EQ(hp.pos_hel, M);
}

TEST(StormHelicity, NorthernTurnWrapsToPositive)
{
    std::vector<UPA_level> s = {{1000, 0, 10, 5, 350, 20}, {990, 100, 10, 5, 10, 20}};
    WIND calm = {0, 0};
    HELICITY_params hp{};
    helicity(s.data(), 2, 103, 0, 100, &calm, &hp);
    // The plain difference 10 - 350 is -340; wrapped into -180 to 180 it becomes +20, a veer.
    EXPECT_NEAR(hp.dir_shr, 20, 1e-3);
    EXPECT_GT(hp.pos_hel, 0);
}

TEST(LayerShear, VeeringBackingAndSpeedShear)
{
    // Only a turn strictly between 0 and 180 degrees counts as veering. No turn at all and a turn
    // of exactly 180 both go to neg_shr.
    struct Row {
        const char *what;
        float dir0, dir1;
        float spd0, spd1;
        bool veer;
    } rows[] = {
        {"veering 180 to 270", 180, 270, 20, 20, true},
        {"across north 350 to 10", 350, 10, 20, 20, true},
        {"backing 270 to 180", 270, 180, 20, 20, false},
        {"speed shear only", 240, 240, 10, 30, false},
        {"a turn of exactly 180", 90, 270, 20, 20, false},
    };
    for (const Row &r : rows) {
        std::vector<UPA_level> s = {{1000, 0, 10, 5, r.dir0, r.spd0}, {940, 500, 10, 5, r.dir1, r.spd1}};
        SHEAR_params sh{};
        ASSERT_EQ(shear_layer(s.data(), 2, 103, 0, 500, nullptr, &sh), 1) << r.what;
        float u0, v0, u1, v1;
        wind2vect(r.dir0, r.spd0 * KT, &u0, &v0);
        wind2vect(r.dir1, r.spd1 * KT, &u1, &v1);
        // The expected shear is the length of the vector wind difference over the 500 m depth: 180
        // to 270 at 20 knots gives 14.55 m/s, or about 0.0291 per second.
        double len = std::hypot(u1 - u0, v1 - v0) / 500;
        EXPECT_NEAR(r.veer ? sh.pos_shr : sh.neg_shr, len, 1e-6) << r.what;
        EXPECT_EQ(r.veer ? sh.neg_shr : sh.pos_shr, 0) << r.what;
    }
}

TEST(LayerShear, LayersThatCannotBeComputedOrEndEarly)
{
    auto veer = [](float h) { return 135 + 135 * h / 3000; };
    auto spd = [](float h) { return 10 + h / 100; };
    std::vector<UPA_level> s = winds(0, 2000, veer, spd);
    std::vector<UPA_level> high = winds(5200, 2000, veer, spd);
    int n = static_cast<int>(s.size());
    SHEAR_params a{}, b{};
    EXPECT_EQ(shear_layer(high.data(), n, 103, 5200, 7200, nullptr, &a), 0);
    EXPECT_EQ(a.pos_shr, M);
    EXPECT_EQ(a.neg_shr, M);
    EXPECT_EQ(shear_layer(s.data(), 0, 103, 0, 2000, nullptr, &a), 0);
    // Steps above the winds are left out: 0-3000 m equals 0-2000 m.
    EXPECT_EQ(shear_layer(s.data(), n, 103, 0, 3000, nullptr, &a), 1);
    EXPECT_EQ(shear_layer(s.data(), n, 103, 0, 2000, nullptr, &b), 1);
    EXPECT_FLOAT_EQ(a.pos_shr, b.pos_shr);
    EXPECT_GT(b.pos_shr, 0);
    std::vector<UPA_level> no_h = s;
    for (UPA_level &l : no_h) l.h = M;
    EXPECT_EQ(shear_layer(no_h.data(), n, 100, 1000, 800, nullptr, &a), -1);
}

TEST(BulkRichardson, ShearOfTheMeanWindsAndTheNumber)
{
    auto veer = [](float h) { return 180 + 90 * h / 6000; };
    auto spd = [](float h) { return 10 + h / 200; };
    std::vector<UPA_level> s = winds(200, 6500, veer, spd);
    int n = static_cast<int>(s.size());
    WIND low{}, deep{};
    // The ground is at 200 m, so these are the mean winds of the lowest 500 m and the lowest 6000
    // m. The first level has pressure 1000, matching the one passed to bulk_richardson below.
    layer_wind_mean(s.data(), n, 103, 200, 700, &low);
    layer_wind_mean(s.data(), n, 103, 200, 6200, &deep);
    float u1, v1, u2, v2;
    wind2vect(low.dir, low.spd * KT, &u1, &v1);
    wind2vect(deep.dir, deep.spd * KT, &u2, &v2);
    double shear = std::hypot(u2 - u1, v2 - v1);
    float brn, sh;
    // Success is 0 and failure -1 here, whereas helicity() and shear_layer() return 1 on success.
    ASSERT_EQ(bulk_richardson(s.data(), n, 100, 1000, 1500, &brn, &sh), 0);
    EXPECT_NEAR(sh, shear, 1e-4);
    EXPECT_NEAR(brn, 1500 / (0.5 * shear * shear), 1e-3);
    EXPECT_EQ(bulk_richardson(s.data(), n, 100, 1000, -10, &brn, &sh), 0);
    EXPECT_EQ(brn, M) << "negative CAPE";
    EXPECT_NEAR(sh, shear, 1e-4) << "the shear is still stored";
    EXPECT_EQ(bulk_richardson(s.data(), 0, 100, 1000, 1500, &brn, &sh), -1);
    EXPECT_EQ(brn, M);
    EXPECT_EQ(sh, M);
    std::vector<UPA_level> calm = s;
    for (UPA_level &l : calm) l.dir = l.spd = M;
    EXPECT_EQ(bulk_richardson(calm.data(), n, 100, 1000, 1500, &brn, &sh), -1) << "no winds";
    EXPECT_EQ(sh, M);
}
