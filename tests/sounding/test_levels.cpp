// Level arrays: interpolation in pressure, height and potential
// temperature, layer bounds, the temperature, height and pressure fills,
// mandatory levels and layers around a level.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "zemupa.h"

namespace {

// A float, so EXPECT_EQ against the float members of a level compares the mark exactly.
constexpr float M = static_cast<float>(MISSING);

// Argument order follows the members of UPA_level: pressure, height, temperature, dew point, wind
// direction, wind speed. The braces fill them by position, so a change in that order would
// silently shift the values of the tables below.
UPA_level L(float p, float h, float t, float td, float dir, float spd) { return {p, h, t, td, dir, spd}; }

// Four levels; the 700 hPa level has no wind and the 500 hPa level no dew point.
std::vector<UPA_level> base_sounding()
{
    // The gaps are placed so that members interpolate over different pairs of levels: at 600 hPa
    // temperature uses 700 and 500, the wind must reach down to 850, and the dew point has no
    // upper partner. Directions 350 and 10 make the lowest layer cross north.
    return {
        L(1000, 100, 20, 15, 350, 10),
        L(850, 1500, 10, 5, 10, 20),
        L(700, 3100, 0, -10, M, M),
        L(500, 5700, -15, M, 270, 40),
    };
}

// Compares member by member, so a failure names the one that differs. The tolerance also serves
// missing members: the mark lies far from real values, so a number where M is wanted, or the
// reverse, still fails.
void expect_level(const UPA_level &got, const UPA_level &want, const char *what)
{
    const float g[6] = {got.p, got.h, got.t, got.td, got.dir, got.spd};
    const float w[6] = {want.p, want.h, want.t, want.td, want.dir, want.spd};
    const char *names[6] = {"p", "h", "t", "td", "dir", "spd"};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(g[i], w[i], 1e-3) << what << ": " << names[i];
}

} // namespace

// The returned index is that of the first level at or above the value: 850 gives 1, a value
// between 1000 and 850 also 1, and 600 gives 3. With nothing above, or with an unusable value, it
// is the level count, 4.
TEST(LevelInterp, PressureCoordinateTable)
{
    std::vector<UPA_level> s = base_sounding();
    // The geometric mean, about 921.95 hPa, has the mean of the two logarithms, so each level
    // weighs one half: height (100 + 1500) / 2 = 800, temperature 15, dew point 10, speed 15. The
    // first-level tolerance ends at 1000 * e^0.01, about 1010 hPa, which lies between the 1005 and
    // 1020 of the first two rows.
    double mid = std::sqrt(1000.0 * 850.0); // half-way in ln p
    struct Row {
        const char *what;
        float value;
        int index;
        UPA_level want{};
    } rows[] = {
        {"within e^0.01 below the first level copies it", 1005, 0, s[0]},
        {"further below is wholly missing", 1020, 0, L(M, M, M, M, M, M)},
        {"equal to a level gives its members", 850, 1, s[1]},
        {"half-way in ln p; direction through north", static_cast<float>(mid), 1,
         L(static_cast<float>(mid), 800, 15, 10, 360, 15)},
        {"above the top keeps only the pressure", 400, 4, L(400, M, M, M, M, M)},
        {"member known only below comes back missing", 600, 3,
         L(600, M, M, M, M, M)}, // filled below for t, h, dir, spd
        {"missing value", M, 4, L(M, M, M, M, M, M)},
        {"pressure 0", 0, 4, L(M, M, M, M, M, M)},
        {"negative pressure", -5, 4, L(M, M, M, M, M, M)},
    };
    for (Row &r : rows) {
        UPA_level got{};
        int ind = UPA_interp(s.data(), 4, 100, r.value, &got);
        EXPECT_EQ(ind, r.index) << r.what;
        // The 600 hPa row is checked by formula, and its entry in the table is not compared,
        // because each member may come from its own pair of levels.
        if (r.value == 600) {
            // The weight in ln p between 700 and 500 hPa is about 0.458, which gives a temperature
            // near -6.9 C and a height near 4291 m.
            double f = std::log(700.0 / 600.0) / std::log(700.0 / 500.0);
            EXPECT_NEAR(got.p, 600, 1e-4);
            EXPECT_NEAR(got.t, 0 - 15 * f, 1e-3);
            EXPECT_NEAR(got.h, 3100 + 2600 * f, 0.05);
            EXPECT_EQ(got.td, M) << "no dew point above 700 hPa: no extrapolation";
            // wind between 850 (10 deg) and 500 (270 deg): the short way, backing
            double fw = std::log(850.0 / 600.0) / std::log(850.0 / 500.0);
            // From 10 to 270 degrees the short way is 100 degrees backwards, hence 260 - 360. With
            // fw about 0.656 this gives -55.6, brought into range as 304.4 on the next line.
            double dir = 10 + (260 - 360) * fw;
            EXPECT_NEAR(got.dir, dir < 0 ? dir + 360 : dir, 1e-3);
            EXPECT_NEAR(got.spd, 20 + 20 * fw, 1e-3);
            continue;
        }
        expect_level(got, r.want, r.what);
    }
}

// Landing on a level must copy it whole. Interpolating each member between neighbours would lose
// the surface dew point and wind, which have no partner above, and a one-level array has no pair
// to interpolate at all.
TEST(LevelInterp, ValueOnALevelKeepsMembersKnownOnlyThere)
{
    // A dew point reported at the surface only, and a one-level sounding.
    std::vector<UPA_level> s = {L(1000, 100, 20, 15, 180, 5), L(850, 1500, 10, M, M, M)};
    UPA_level got{};
    UPA_interp(s.data(), 2, 100, 1000, &got);
    expect_level(got, s[0], "the surface level itself");
    UPA_interp(s.data(), 1, 103, 100, &got);
    expect_level(got, s[0], "one level asked at its own height");
}

// The value asked for, 500 m, is half-way between 0 and 1000 m, so the wanted direction is the
// middle of the shorter arc: 300 to 20 is 80 degrees through north, and 300 + 40 = 340. North
// comes out as 360 when reached by veering and as 0 when reached by backing.
TEST(LevelInterp, DirectionTakesTheShortWayEitherSide)
{
    struct Row {
        float lower, upper, want;
    } rows[] = {
        {350, 10, 360},
        {10, 350, 0},
        {90, 270, 180}, // exactly opposite: plain linear
        {300, 20, 340},
    };
    for (const Row &r : rows) {
        std::vector<UPA_level> s = {L(1000, 0, 0, 0, r.lower, 10), L(900, 1000, 0, 0, r.upper, 10)};
        UPA_level got{};
        UPA_interp(s.data(), 2, 103, 500, &got);
        EXPECT_NEAR(got.dir, r.want, 1e-3) << r.lower << " to " << r.upper;
    }
}

TEST(LevelInterp, HeightCoordinateToleranceAndWidePressureGaps)
{
    std::vector<UPA_level> s = base_sounding();
    UPA_level got{};
    EXPECT_EQ(UPA_interp(s.data(), 4, 103, 98, &got), 0);
    expect_level(got, s[0], "3 m below the first level copies it");
    UPA_interp(s.data(), 4, 103, 96, &got);
    expect_level(got, L(M, M, M, M, M, M), "4 m below is missing");
    // 800 m is half-way from 100 to 1500 m, so pressure is 1000 - 75 = 925. Interpolating its
    // logarithm would give about 922 and fail here.
    UPA_interp(s.data(), 4, 103, 800, &got);
    EXPECT_NEAR(got.p, 925, 1e-3) << "pressure linear in height";
    EXPECT_NEAR(got.h, 800, 0);
    EXPECT_NEAR(got.t, 15, 1e-4);
    UPA_interp(s.data(), 4, 103, 9000, &got);
    expect_level(got, L(M, 9000, M, M, M, M), "above the top keeps only the height");

    // Known pressures 400 hPa apart are not interpolated by height.
    std::vector<UPA_level> gap = {L(1000, 0, 10, 5, 180, 10), L(600, 4000, -10, -20, 200, 30)};
    struct Row {
        float h, p;
    } rows[] = {{2, 1000}, {3998, 600}};
    // Both heights lie 2 m from a level, within the height tolerance, so the level's pressure is
    // taken across the wide gap while the height stays the one asked for.
    for (const Row &r : rows) {
        UPA_interp(gap.data(), 2, 103, r.h, &got);
        EXPECT_EQ(got.p, r.p) << r.h;
        EXPECT_EQ(got.h, r.h);
    }
    // The variable still holds the last row's level, so this also shows that a missing result
    // overwrites every member.
    UPA_interp(gap.data(), 2, 103, 2000, &got);
    expect_level(got, L(M, M, M, M, M, M), "inside the gap the whole level is missing");
}

TEST(LevelInterp, ThetaCoordinateFillsTemperaturesInPlace)
{
    // The middle level starts without a temperature, and so without a potential temperature. The
    // first call below writes the filled value into this array, and the later calls rely on it.
    std::vector<UPA_level> s = {L(1000, 0, 20, 10, M, M), L(900, M, M, M, M, M), L(800, M, 4, M, M, M)};
    float theta0 = pot_temp(293.15f, 1000);
    UPA_level got{};
    EXPECT_EQ(UPA_interp(s.data(), 3, 113, theta0 - 0.5f, &got), 0);
    EXPECT_EQ(got.p, 1000) << "1 K tolerance below the first level";
    // 20 C at 1000 hPa and 4 C at 800 hPa give 12 C at 900 hPa.
    EXPECT_NEAR(s[1].t, 12, 1e-4) << "the middle temperature filled linearly in pressure";
    // 285.15 K is the 12 C just filled in, so finding 900 hPa for this value shows that the search
    // uses the filled level. Code 114 is asked here and is searched the same way as 113.
    float theta1 = pot_temp(285.15f, 900);
    UPA_interp(s.data(), 3, 114, theta1, &got);
    EXPECT_NEAR(got.p, 900, 1e-3);
    // 2 K below the first level is beyond the 1 K tolerance.
    UPA_interp(s.data(), 3, 113, theta0 - 2, &got);
    EXPECT_EQ(got.p, M);
}

// 900 hPa is searched to index 1 and 600 hPa to index 3. The missing value after them runs no
// search, so the call returns 3, yet its output level is still written as missing.
TEST(LevelInterp, SeveralValuesReturnTheLastSearchedIndex)
{
    std::vector<UPA_level> s = base_sounding();
    float values[3] = {900, 600, M};
    UPA_level out[3]{};
    EXPECT_EQ(UPA_interp_levels(s.data(), 4, 100, values, out, 3), 3);
    EXPECT_NEAR(out[0].p, 900, 0);
    EXPECT_NEAR(out[1].p, 600, 0);
    EXPECT_EQ(out[2].p, M);
    float none[1] = {M};
    EXPECT_EQ(UPA_interp_levels(s.data(), 4, 100, none, out, 1), 4) << "no search: the usable count";
}

TEST(LevelCoordinates, GetLevelSfcPresAndThicknessDefaults)
{
    UPA_level l = L(500, 5500, -20, -30, 0, 0);
    UPA_level nop = L(0, 5500, M, -30, 0, 0);
    // Pressure becomes -ln p, which grows with height as the height and theta coordinates do. A
    // pressure of 0 has no logarithm and gives the missing mark.
    EXPECT_NEAR(UPA_get_level(100, &l), -std::log(500.0), 1e-6);
    EXPECT_NEAR(UPA_get_level(116, &l), -std::log(500.0), 1e-6);
    EXPECT_EQ(UPA_get_level(100, &nop), M);
    EXPECT_EQ(UPA_get_level(104, &l), 5500);
    EXPECT_NEAR(UPA_get_level(113, &l), pot_temp(253.15f, 500), 1e-4);
    EXPECT_EQ(UPA_get_level(113, &nop), M);
    EXPECT_EQ(UPA_get_level(7, &l), M);

    std::vector<UPA_level> s = base_sounding();
    // The index picks the level whose pressure is returned. A missing index falls back to the
    // first level, 1000 hPa.
    int ind = 1, none = MISSING;
    EXPECT_EQ(UPA_sfc_pres(s.data(), &ind), 850);
    EXPECT_EQ(UPA_sfc_pres(s.data(), &none), 1000);

    // Default thicknesses differ by side: 10 hPa, 50 m or 5 K upward, and 20 hPa, 200 m or 2 K
    // downward. Upward means subtracting in pressure, 500 - 10 = 490, and adding in height, 1000 +
    // 50 = 1050. A missing bound stays missing even when a thickness is given.
    struct Row {
        const char *what;
        float got, want;
    } rows[] = {
        {"top 100 default", UPA_thick_top(100, 500, M), 490},
        {"top 103 default", UPA_thick_top(103, 1000, M), 1050},
        {"top 113 default", UPA_thick_top(113, 300, M), 305},
        {"top surface code", UPA_thick_top(1, 900, M), 890},
        {"top given", UPA_thick_top(101, 1000, 100), 900},
        {"top missing bound", UPA_thick_top(100, M, 10), M},
        {"top other code without thickness", UPA_thick_top(7, 10, M), M},
        {"top other code given", UPA_thick_top(7, 10, 5), 15},
        {"bottom 100 default", UPA_thick_bottom(100, 500, M), 520},
        {"bottom 103 default", UPA_thick_bottom(103, 1000, M), 800},
        {"bottom 113 default", UPA_thick_bottom(113, 300, M), 298},
        {"bottom missing bound", UPA_thick_bottom(103, M, M), M},
    };
    for (const Row &r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST(LevelFill, TemperaturesLinearInPressure)
{
    // Levels outside the known pair, at 1000 and 500 hPa, must stay missing because the fill does
    // not extrapolate. Two neighbouring gaps show that both are measured from the known levels at
    // 900 and 600.
    std::vector<UPA_level> s = {L(1000, 0, M, 0, 0, 0), L(900, 0, 10, 0, 0, 0), L(800, 0, M, 0, 0, 0),
                                L(700, 0, M, 0, 0, 0), L(600, 0, -10, 0, 0, 0), L(500, 0, M, 0, 0, 0)};
    UPA_calc_temp(s.data(), 6);
    float want[] = {M, 10, 10 - 20 / 3.0f, 10 - 40 / 3.0f, -10, M}; // 900 to 600 hPa: 20 C over 300 hPa
    for (int i = 0; i < 6; i++) EXPECT_NEAR(s[i].t, want[i], 1e-4) << i;
}

namespace {

// Hypsometric thickness of an isothermal layer at t (C).
double thick(double t, double p1, double p2) { return 287.05 * (t + 273.15) / 9.8 * std::log(p1 / p2); }

} // namespace

TEST(LevelFill, HeightsAnchoredOnKnownHeights)
{
    // With the first level's height as the only one known, the call returns -1 and must leave the
    // array as it was.
    std::vector<UPA_level> only_first = {L(1000, 100, 0, M, M, M), L(900, M, 0, M, M, M)};
    std::vector<UPA_level> copy = only_first;
    EXPECT_EQ(UPA_calc_height(only_first.data(), 2), -1);
    EXPECT_EQ(only_first[1].h, copy[1].h) << "nothing changed";

    // Isothermal 0 C: known at 0 and 5 with 50 m of error at level 5, above
    // it integrated without correction.
    float p[] = {1000, 950, 900, 850, 800, 750, 700, 650};
    std::vector<UPA_level> s;
    for (float pk : p) s.push_back(L(pk, M, 0, M, M, M));
    s[0].h = 0;
    // About 2302 m. Adding 50 m makes the known height disagree with the integration, so the
    // correction of the levels between can be seen.
    double h5 = thick(0, 1000, 750);
    s[5].h = static_cast<float>(h5 + 50);
    EXPECT_EQ(UPA_calc_height(s.data(), 8), 0);
    for (int k = 1; k < 5; k++) {
        // The 50 m misfit is shared out linearly in pressure from the lower known height: 900 hPa
        // gets 50 * 100 / 250 = 20 m and 800 hPa gets 40 m.
        double want = thick(0, 1000, p[k]) + 50 * (1000 - p[k]) / 250.0;
        EXPECT_NEAR(s[k].h, want, 0.05) << k;
    }
    EXPECT_NEAR(s[5].h, h5 + 50, 1e-3) << "the known height is kept";
    // The integration starts again from the known height, so this level carries the full 50 m.
    EXPECT_NEAR(s[7].h, h5 + 50 + thick(0, 750, 650), 0.05) << "above: integrated only";

    // Bottom height from the first known height above it.
    std::vector<UPA_level> b = {L(1000, M, 10, M, M, M), L(900, 1000, 10, M, M, M)};
    UPA_calc_height(b.data(), 2);
    // Integrated downward: the layer is about 874 m thick, which puts the bottom near 126 m.
    EXPECT_NEAR(b[0].h, 1000 - thick(10, 1000, 900), 0.01);
}

TEST(LevelFill, HeightsWithoutTemperatureFollowTheStandardAtmosphere)
{
    // The only known height is at the second level, so the fill has to work both down to the
    // bottom and up to 700 hPa with no temperature to use. The tolerances of a few metres allow
    // for layer-wise integration against pres_alt.
    std::vector<UPA_level> s = {L(1013.25f, M, M, M, M, M), L(900, pres_alt(900), M, M, M, M),
                                L(850, M, M, M, M, M), L(700, M, M, M, M, M)};
    EXPECT_EQ(UPA_calc_height(s.data(), 4), 0);
    EXPECT_NEAR(s[0].h, 0, 2);
    EXPECT_NEAR(s[2].h, pres_alt(850), 3);
    EXPECT_NEAR(s[3].h, pres_alt(700), 5);
    for (const UPA_level &l : s) EXPECT_TRUE(std::isfinite(l.h));
}

TEST(LevelFill, PressuresFromHeights)
{
    // No known pressure anywhere: nothing to anchor on, pressures stay missing.
    std::vector<UPA_level> none = {L(M, 0, 10, M, 180, 10), L(M, 1000, M, M, 200, 20), L(M, 2000, M, M, 220, 30)};
    // Finding no anchor is not reported as an error: the return is still 0, and the pressures have
    // to be inspected to notice it.
    EXPECT_EQ(UPA_calc_press(none.data(), 3), 0);
    for (const UPA_level &l : none) EXPECT_EQ(l.p, M);

    // A pressure level without a height and nothing above to place it keeps
    // its height missing; only a bottom level without one is put at sea level.
    std::vector<UPA_level> upper = {L(M, M, 10, M, 180, 10), L(500, M, -20, M, 250, 40)};
    UPA_calc_press(upper.data(), 2);
    EXPECT_EQ(upper[1].h, M);
    EXPECT_EQ(upper[0].h, 0);

    // An isothermal 250 K layer between two known pressures is recovered exactly.
    auto p_of = [](double h) { return 1000.0 * std::exp(-9.8 * h / (287.05 * 250.0)); };
    // No temperatures are given, so the layer's temperature must follow from the two known
    // pressures. That makes ln p linear in height between them: about 934.0 hPa at 500 m and 814.8
    // at 1500 m, between 1000 and 663.9.
    std::vector<UPA_level> iso;
    for (float h : {0.f, 500.f, 1500.f, 3000.f}) iso.push_back(L(M, h, M, M, M, M));
    iso[0].p = 1000;
    iso[3].p = static_cast<float>(p_of(3000));
    UPA_calc_press(iso.data(), 4);
    EXPECT_NEAR(iso[1].p, p_of(500), 0.01);
    EXPECT_NEAR(iso[2].p, p_of(1500), 0.01);

    // Bottom pressure from the level above, standard lapse from the bottom temperature.
    std::vector<UPA_level> b = {L(M, 0, 15, M, M, M), L(900, 1000, M, M, M, M), L(M, 2000, M, M, M, M)};
    UPA_calc_press(b.data(), 3);
    // The temperature used is that at the top of the layer, 288.15 - 6.5 K at 1000 m, not its
    // mean. The result is about 1016 hPa, and a mean temperature would miss the 0.01 tolerance.
    EXPECT_NEAR(b[0].p, 900 * std::exp(9.8 * 1000 / (287.05 * (288.15 - 6.5))), 0.01);
    // Again the temperature at the upper height, here 2000 m, lapsed from the bottom level's 15 C.
    // It gives about 795 hPa.
    double t2 = 288.15 - 0.0065 * 2000;
    EXPECT_NEAR(b[2].p, 900 * std::exp(9.8 * (1000 - 2000) / (287.05 * t2)), 0.01)
        << "above the highest known pressure";
}

TEST(LevelCodes, MandatoryLevelsAndLayersAroundALevel)
{
    struct Row {
        float p;
        int index;
    } rows[] = {{1000, 1}, {925, 2}, {850, 3}, {500, 5}, {250, 8}, {10, 16}, {925.5f, 0}, {1013, 0}, {M, 0}};
    // Indices count from 1, so 0 is free to mean that the pressure is not a mandatory level. 925.5
    // must not be taken for 925.
    for (const Row &r : rows) EXPECT_EQ(UPA_mandatory(r.p), r.index) << r.p;

    // lev1 is the upper bound: the lower pressure, but the greater height or theta. A delta of 0
    // or -5 selects the half-width of the type, 25 hPa, 200 m or 5 K, while 10 is used as given.
    struct Layer {
        int ltype, level;
        float delta, lev1, lev2;
    } layers[] = {
        {100, 500, 0, 475, 525},
        {100, 500, 10, 490, 510},
        {103, 1000, -5, 1200, 800},
        {113, 300, 0, 305, 295},
        {7, 0, 10, -1, -1}, // other types write nothing
    };
    for (const Layer &r : layers) {
        VAR_data var{};
        var.ltype = r.ltype;
        var.level = r.level;
        // Starting values that no decoded row expects, so the last row can show that nothing was
        // written.
        float l1 = -1, l2 = -1;
        int coord = 42;
        EXPECT_EQ(UPA_make_layer(&var, &coord, &l1, &l2, r.delta), 0);
        EXPECT_EQ(l1, r.lev1) << r.ltype;
        EXPECT_EQ(l2, r.lev2) << r.ltype;
        EXPECT_EQ(coord, 42) << "the coordinate is not written";
    }
}

TEST(LevelCodes, DecodingOnTheCurrentLevels)
{
    UPA_level sfc = L(980, 300, 25, 20, 180, 10);
    UPA_level trop = L(200, 12000, -55, M, M, M);
    UPA_level mwnd = L(250, 10500, -50, M, 270, 120);
    UPA_level none = L(M, M, M, M, M, M);
    std::vector<UPA_level> sm = {sfc, L(850, 1500, 16, 10, M, M), L(700, 3100, 5, -5, M, M),
                                 L(500, 5800, -12, -25, M, M)};
    // The result counts the bounds, 0, 1 or 2. Layer codes pack two numbers, level / 1000 for the
    // upper or first one and the remainder for the other. For type 101 they are tens of hPa: 85070
    // gives 850 and 700. With 195 in front the layer starts at the tropopause: 005 gives 200 - 50
    // = 150, while 030 would give -100 and so is missing. The freezing and condensation rows call
    // the library for their expected value, so they check the choice of input, not the number.
    struct Row {
        const char *what;
        int ltype, level;
        const UPA_level *tr;
        int result, coord;
        float lev1, lev2, thick;
    } rows[] = {
        {"no level type", MISSING, 0, &trop, 0, 100, M, M, M},
        {"the sounding as a whole", 0, 0, &trop, 2, 100, 980, 500, M},
        {"surface with a thickness", 1, 30, &trop, 1, 100, 980, M, 30},
        {"surface", 1, 0, &trop, 1, 100, 980, M, M},
        {"freezing level", 4, 0, &trop, 1, 100, freezing_level(sm.data(), 4), M, M},
        {"condensation level", 5, 0, &trop, 1, 100, lcl_pres(298.15f, 293.15f, 980), M, M},
        {"maximum wind", 6, 0, &trop, 1, 100, 250, M, M},
        {"tropopause", 7, 0, &trop, 1, 100, 200, M, M},
        {"tropopause unknown", 7, 0, &none, 1, 100, M, M, M},
        {"pressure level", 100, 500, &trop, 1, 100, 500, M, M},
        {"pressure layer 850-700", 101, 85070, &trop, 2, 101, 850, 700, M},
        {"tropopause layer of 50 hPa", 101, 195005, &trop, 2, 101, 200, 150, M},
        {"tropopause layer without tropopause", 101, 195005, &none, 2, 101, M, M, M},
        {"tropopause layer below 0", 101, 195030, &trop, 2, 101, M, M, M},
        {"surface layer of 30 hPa", 101, 203000, &trop, 2, 101, 980, 0, 30},
        {"maximum-temperature level", 101, 191005, &trop, 2, 101, 980, 50, M},
        {"layer above ground 0-3000 m", 106, 30000, &trop, 2, 106, 3300, 300, M},
        {"height above ground", 105, 1000, &trop, 1, 105, 1300, M, M},
        {"pressure difference from ground", 115, 30, &trop, 1, 115, 950, M, M},
        {"between pressure differences", 116, 90030, &trop, 2, 116, 890, 950, M},
        {"tropopause height layer", 104, 995020, &trop, 2, 104, 12000, 14000, M},
        {"tropopause height without tropopause", 104, 995020, &none, 2, 104, M, M, M},
        {"height level", 103, 1500, &trop, 1, 103, 1500, M, M},
        {"theta layer", 114, 310300, &trop, 2, 114, 310, 300, M},
    };
    // Ground-relative codes add the surface height of 300 m or subtract from the surface pressure
    // of 980: 30000 is 30 and 0 hundreds of metres, hence 3300 and 300, and 90030 is 980 - 90 =
    // 890 and 980 - 30 = 950.
    for (const Row &r : rows) {
        VAR_data var{};
        var.ltype = r.ltype;
        var.level = r.level;
        int coord = -1;
        // None of the rows expects -1, so an output left unwritten fails its comparison.
        float l1 = -1, l2 = -1, th = -1;
        EXPECT_EQ(UPA_level_decode_on(&var, &sfc, r.tr, &mwnd, sm.data(), 4, &coord, &l1, &l2, &th), r.result)
            << r.what;
        EXPECT_EQ(coord, r.coord) << r.what;
        EXPECT_EQ(l1, r.lev1) << r.what;
        EXPECT_EQ(l2, r.lev2) << r.what;
        EXPECT_EQ(th, r.thick) << r.what;
    }
    // The surface without a known height counts as 0 m.
    VAR_data agl{};
    agl.ltype = 105;
    agl.level = 1000;
    float l1, l2, th;
    int coord;
    UPA_level_decode_on(&agl, &none, &trop, &mwnd, sm.data(), 4, &coord, &l1, &l2, &th);
    EXPECT_EQ(l1, 1000);
    // Saturated surface air condenses at the surface or a hair above it,
    // never under the ground, whatever the search gives.
    VAR_data lcl{};
    lcl.ltype = 5;
    int at_surface = 0;
    for (float t : {-20.0f, -5.0f, 0.0f, 11.85f, 18.4f, 23.8f, 30.0f}) {
        UPA_level wet = L(995.72f, 118, t, t, M, M);
        UPA_level_decode_on(&lcl, &wet, &trop, &mwnd, sm.data(), 4, &coord, &l1, &l2, &th);
        EXPECT_LE(l1, 995.72f) << t;
        // Half a hPa is the most the result may lie above the surface.
        EXPECT_GT(l1, 995.72f - 0.5f) << t;
        // Exact equality counts the cases that end on the surface pressure itself. At least one is
        // needed, or the limit at the ground would not have been exercised.
        at_surface += l1 == 995.72f;
    }
    EXPECT_GT(at_surface, 0) << "the search ends under the ground for some";

    // Both parts must match: type 101 and 191 as the leading number. 190005 fails on the number
    // and type 100 on the type.
    struct Maxt {
        int ltype, level, want;
    } maxt[] = {{101, 191005, 1}, {101, 190005, 0}, {101, 85070, 0}, {100, 1910, 0}, {MISSING, 0, 0}};
    for (const Maxt &m : maxt) {
        VAR_data var{};
        var.ltype = m.ltype;
        var.level = m.level;
        EXPECT_EQ(UPA_is_maxt(&var), m.want) << m.ltype << " " << m.level;
    }
}

TEST(CurrentSounding, SurfaceCoordinateLevelCodesAndLayerWind)
{
    std::vector<UPA_level> s = {L(1000, 100, 20, 15, 180, 10), L(950, 550, 17, 12, 200, 20),
                                L(850, 1500, 10, 5, 220, 30), L(700, 3100, 0, -10, 240, 40),
                                L(500, 5700, -15, -30, 260, 50)};
    int n = static_cast<int>(s.size());
    // The surface is put at 950 hPa, the second level, so the 1000 hPa level lies below ground. A
    // mix-up of the surface with the first level of the array then shows in the checks that
    // follow.
    THERM_set_data(950, s.data(), n, s.data(), n);
    // A copy, so later calls cannot change the level that the results are compared with.
    const UPA_level sfc = *THERM_get_sfc();
    ASSERT_EQ(sfc.p, 950);

    // The surface coordinate gives the surface level whatever value is asked for.
    for (float v : {M, 0.f, 300.f, 950.f}) {
        UPA_level got{};
        EXPECT_EQ(UPA_interp(s.data(), n, 1, v, &got), 1) << v;
        expect_level(got, sfc, "surface coordinate");
    }
    // and so for every value asked of one call
    const float vals[3] = {M, 300, 950};
    // The outputs start out differently, one zeroed and two passed through UPA_level_init, and all
    // must end as the surface level.
    UPA_level three[3]{};
    UPA_level_init(&three[1]);
    UPA_level_init(&three[2]);
    UPA_interp_levels(s.data(), n, 1, vals, three, 3);
    for (const UPA_level &got : three) expect_level(got, sfc, "surface coordinate, several values");
    // The 5 is given for the surface coordinate and ignored: the layer starts at 950 hPa, as in
    // the second call.
    EXPECT_NEAR(mean_value("temp", s.data(), n, 1, 5, 700), mean_value("temp", s.data(), n, 100, 950, 700), 1e-5)
        << "a surface bottom with a pressure top";

    VAR_data var{};
    var.ltype = 106;
    var.level = 30000; // 0-3000 m above ground
    int coord;
    float l1, l2, th;
    EXPECT_EQ(UPA_level_decode(&var, &coord, &l1, &l2, &th), 2);
    EXPECT_EQ(coord, 106);
    // 3000 m above the surface height of 550 m, with the upper bound first.
    EXPECT_EQ(l1, 3550);
    EXPECT_EQ(l2, 550);

    var.ltype = 101;
    var.level = 95070; // 950-700 hPa
    WIND w{}, want{};
    EXPECT_EQ(UPA_calc_wind_layer(&var, &w), 0);
    // The expected mean comes from the layer routine called with the unpacked bounds, so exact
    // equality is fair.
    layer_wind_mean(s.data(), n, 101, 950, 700, &want);
    EXPECT_EQ(w.dir, want.dir);
    EXPECT_EQ(w.spd, want.spd);
    var.level = 70095; // unpacked larger first: the same layer
    UPA_calc_wind_layer(&var, &w);
    EXPECT_EQ(w.spd, want.spd);

    var.ltype = 100;
    // The top level is at 500 hPa. The variable still holds the previous mean, so the missing
    // marks must really be written.
    var.level = 200; // above the winds: no complete mean
    UPA_calc_wind_layer(&var, &w);
    EXPECT_EQ(w.dir, M);
    EXPECT_EQ(w.spd, M);
}
