// Lifted parcels and stability indices: condensation level, free
// convection, equilibrium level, energies and cap of parcel_calc, the cap
// strength, lifted index, and the 850/700/500 hPa indices.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "testutil.h"
#include "zemupa.h"

namespace {

// MISSING is narrowed to float once here, so EXPECT_EQ on a float result tests for exactly the
// missing value.
constexpr float M = static_cast<float>(MISSING);

// The arguments follow the member order of UPA_level. Wind is missing unless given, which suits
// the cases that only look at temperature and moisture.
UPA_level L(float p, float h, float t, float td, float dir = M, float spd = M) { return {p, h, t, td, dir, spd}; }

// Temperature (C) of the saturated parcel that starts at 1000 hPa and t0.
float moist_parcel(float t0, float p)
{
    // Both steps work in kelvin: the adiabat is labelled at 1000 hPa, then read at p. The expected
    // values and the parcel under test rest on the same temp_on_satad, so an offset added to this
    // result is the difference between environment and parcel.
    return temp_on_satad(thetae_on_satad(t0 + 273.15f, 1000), p) - 273.15f;
}

// A sounding every 50 hPa from 1000 to 200 hPa whose temperature is the
// saturated parcel from 25 C plus offset(p) above 1000 hPa; dew points 5 C
// below, heights hydrostatic.
std::vector<UPA_level> around_parcel(const std::function<float(float)> &offset, float td0 = 25)
{
    // The 50 hPa spacing gives 17 levels with 1000 hPa at index 0, so level k lies at 1000 - 50k
    // hPa. Callers rely on this when they pick a level by index.
    std::vector<UPA_level> s;
    for (int p = 1000; p >= 200; p -= 50) {
        // The first level stays at exactly 25 C whatever the offset, so the parcel always leaves
        // from the environment's own temperature. A negative offset makes the environment colder
        // than the saturated parcel, which is positive energy; a positive one makes it a cap.
        float t = p == 1000 ? 25 : moist_parcel(25, p) + offset(static_cast<float>(p));
        s.push_back(L(static_cast<float>(p), M, t, p == 1000 ? td0 : t - 5, 240, 20));
    }
    s[0].h = 0;
    for (size_t k = 1; k < s.size(); k++) {
        // The layer's mean temperature in kelvin sets its thickness: with a mean of 298.15 K, the
        // step from 1000 to 950 hPa is 287.05 * 298.15 / 9.8 * ln(1000/950), about 448 m. Each
        // height builds on the one below, so the loop must run upwards from the 0 m start.
        double tm = (s[k - 1].t + s[k].t) / 2 + 273.15;
        s[k].h = static_cast<float>(s[k - 1].h + 287.05 * tm / 9.8 * std::log(s[k - 1].p / s[k].p));
    }
    return s;
}

// The dry-ascent trace lines of parcel_calc.
int dry_trace_lines(UPA_level *lev, int num, float bottom)
{
    // The trace is read from standard output, so the message setting has to be changed and the
    // capture started before parcel_calc runs. The setting is changed again only after the text
    // has been taken.
    MESS_set(1, 0x40000000);
    testing::internal::CaptureStdout();
    PARCEL_params pp{};
    parcel_calc(lev, num, nullptr, 100, bottom, 0, &pp);
    std::string out = testing::internal::GetCapturedStdout();
    MESS_set(9, 0x40000000);
    std::istringstream in(out);
    std::string line;
    int n = 0;
    // Moist steps begin with a temperature ("%5.1f,"), dry ones with indices.
    while (std::getline(in, line)) {
        size_t comma = line.find(',');
        // A line counts as a dry piece when it holds " = " and has no decimal point before its
        // first comma: "3,4, x = 1" would count, "21.5, x = 1" would not. A change to the trace
        // format in parcel_calc therefore changes this count.
        if (comma != std::string::npos && line.find(" = ") != std::string::npos
            && line.substr(0, comma).find('.') == std::string::npos)
            n++;
    }
    return n;
}

} // namespace

// With a dew point of 20 C under a 25 C start the parcel has a dry stretch first, then turns
// warmer than an environment held 8 C below the saturated ascent. The start level is passed in
// without a pressure, so parcel_calc chooses it from the sounding and fills it in.
TEST(ParcelCalc, SurfaceParcelOnAnUnstableSounding)
{
    std::vector<UPA_level> s = around_parcel([](float) { return -8.0f; }, 20);
    int n = static_cast<int>(s.size());
    UPA_level start{};
    UPA_level_init(&start);
    PARCEL_params pp{};
    ASSERT_EQ(parcel_calc(s.data(), n, &start, 100, 1000, 0, &pp), 1);
    // The arguments are the start's 25 C and 20 C in kelvin. The condensation temperature and the
    // adiabat label are then checked in the order the ascent needs them, each from the result
    // before it.
    float plcl = lcl_pres(298.15f, 293.15f, 1000);
    EXPECT_FLOAT_EQ(pp.plcl, plcl);
    EXPECT_FLOAT_EQ(pp.tlcl, lcl_temp(298.15f, 1000, plcl));
    EXPECT_FLOAT_EQ(pp.Satad, thetae_on_satad(pp.tlcl, plcl));
    EXPECT_GT(pp.Bplus, 500);
    EXPECT_GE(pp.Bminus, 0);
    // Pressure falls with height, so "less than" here means "above": free convection starts above
    // the condensation level, and the equilibrium level lies above that.
    EXPECT_LT(pp.lfc, plcl);
    EXPECT_GT(pp.lfc, 700);
    EXPECT_LT(pp.el, pp.lfc);
    EXPECT_GT(pp.el, 200);
    EXPECT_LE(pp.Bel, pp.Bplus);
    EXPECT_FLOAT_EQ(pp.wmax, std::sqrt(2 * pp.Bplus));
    EXPECT_EQ(start.p, 1000) << "the start level is written back";
    EXPECT_EQ(start.t, 25);
    EXPECT_EQ(start.td, 20);
    EXPECT_EQ(start.dir, 240);
    EXPECT_NEAR(std::sqrt(2 * 2000.0f), 63.25, 0.005) << "wmax of 2000 J/kg";
}

// The equilibrium level is where the parcel last turns colder than the
// environment: the top of its highest positive layer, with the maximum
// parcel level sought above it; a positive layer still open where the
// data end leaves it unknown, not at the top of a lower layer.
TEST(ParcelCalc, EquilibriumLevelAtTheTopOfTheHighestPositiveLayer)
{
    // The thresholds fall between the 50 hPa levels, so each level clearly belongs to one layer.
    // In stable_mid the environment is 2 C colder up to 600 hPa, 3 C warmer from 550 to 450, 2 C
    // colder again from 400 to 300 and 10 C warmer above. The strong warmth at the top closes the
    // last positive layer inside the data.
    auto stable_mid = [](float p) { return p > 575 ? -2.0f : p > 425 ? 3.0f : p > 275 ? -2.0f : 10.0f; };
    auto stable_all = [](float p) { return p > 575 ? -2.0f : p > 275 ? 3.0f : 10.0f; };
    auto warm_top = [](float p) { return p > 575 ? -2.0f : p > 425 ? 3.0f : -2.0f; };
    auto warm_all = [](float) { return -2.0f; };
    std::vector<UPA_level> twice = around_parcel(stable_mid), once = around_parcel(stable_all),
                           open_top = around_parcel(warm_top), open_all = around_parcel(warm_all);
    PARCEL_params a{}, b{}, c{}, d{};
    parcel_calc(twice.data(), static_cast<int>(twice.size()), nullptr, 100, 1000, 0, &a);
    parcel_calc(once.data(), static_cast<int>(once.size()), nullptr, 100, 1000, 0, &b);
    parcel_calc(open_top.data(), static_cast<int>(open_top.size()), nullptr, 100, 1000, 0, &c);
    parcel_calc(open_all.data(), static_cast<int>(open_all.size()), nullptr, 100, 1000, 0, &d);
    // The difference goes from -2 C at 600 hPa to 3 C at 550, so it passes zero about two fifths
    // of the way, near 580 hPa. For the two-layer sounding it goes from -2 C at 300 to 10 C at 250
    // and passes zero near 292.
    EXPECT_GT(b.el, 550);
    EXPECT_LT(b.el, 600);
    EXPECT_GT(a.el, 250) << "the second positive layer moves the equilibrium level to its top";
    EXPECT_LT(a.el, 300);
    EXPECT_GT(a.Bplus, b.Bplus + 10) << "and adds to the positive energy";
    for (const PARCEL_params *pp : {&a, &b}) {
        EXPECT_LT(pp->el, pp->lfc);
        EXPECT_LE(pp->Bel, pp->Bplus);
        // The maximum parcel level may stay missing even with a known equilibrium level, when the
        // data end before the negative area above has used up the energy. Where it is found, the
        // balance there has come down to zero or below.
        if (pp->mpl != M) {
            EXPECT_LT(pp->mpl, pp->el) << "the maximum parcel level lies above the equilibrium level";
            EXPECT_LE(pp->Bmpl, 0);
        }
    }
    EXPECT_LT(a.Bel, b.Bel) << "the negative layer between counts against the balance at the top";
    // The first moist step is 10 hPa deep and the level is placed at its middle: (1000 + 1000 -
    // 10) / 2 = 995 hPa.
    EXPECT_EQ(a.lfc, (1000 + a.plcl - 10) / 2) << "saturated start: the first moist step is positive";
    EXPECT_EQ(a.plcl, 1000) << "a saturated start condenses where it is";
    EXPECT_EQ(a.Bminus, 0);
    for (const PARCEL_params *pp : {&c, &d}) {
        EXPECT_GT(pp->Bplus, 0);
        EXPECT_EQ(pp->el, M) << "warmer than the environment at the top of the data";
        EXPECT_EQ(pp->mpl, M);
        EXPECT_EQ(pp->Bel, M);
    }
}

// The environment is 5 C warmer than the parcel at every level above the start, so no step is ever
// positive, yet the calculation itself succeeds and returns 1.
TEST(ParcelCalc, ColdParcelHasNoFreeConvection)
{
    std::vector<UPA_level> s = around_parcel([](float) { return 5.0f; });
    PARCEL_params pp{};
    ASSERT_EQ(parcel_calc(s.data(), static_cast<int>(s.size()), nullptr, 100, 1000, 0, &pp), 1);
    // The marker for "no free convection" is -1, kept apart from the missing value, which every
    // member holds when no parcel could be formed.
    EXPECT_EQ(pp.lfc, -1);
    EXPECT_EQ(pp.Bplus, 0);
    EXPECT_EQ(pp.wmax, 0);
    EXPECT_EQ(pp.Bminus, -1) << "no inhibition without free convection, not the column's negative area";
    EXPECT_EQ(pp.el, M);
    EXPECT_EQ(pp.mpl, M);
    EXPECT_NEAR(pp.cap, 5, 0.05) << "the largest excess below 500 hPa";
}

TEST(ParcelCalc, DryPiecesUpToTheCondensationLevel)
{
    // Saturated start: the LCL is the start, no dry piece.
    std::vector<UPA_level> sat = around_parcel([](float) { return -1.0f; });
    EXPECT_EQ(dry_trace_lines(sat.data(), static_cast<int>(sat.size()), 1000), 0);
    // LCL between the start and 950 hPa: a single dry piece.
    std::vector<UPA_level> near = around_parcel([](float) { return -1.0f; }, 24.5f);
    // This guards the setup: if the condensation level were not below the 950 hPa level, the
    // ascent would be split there and one piece would be the wrong expectation.
    ASSERT_GT(lcl_pres(298.15f, 297.65f, 1000), 950);
    EXPECT_EQ(dry_trace_lines(near.data(), static_cast<int>(near.size()), 1000), 1);
    // A drier start: one piece to each level below the LCL and one to the LCL.
    std::vector<UPA_level> dry = around_parcel([](float) { return -1.0f; }, 5);
    float plcl = lcl_pres(298.15f, 278.15f, 1000);
    int below = 0;
    // Counts the sounding levels passed before condensation. If plcl were 760 hPa, the levels 950,
    // 900, 850 and 800 would give 4, and the last piece up to 760 makes 5 trace lines.
    for (int p = 950; p > plcl; p -= 50) below++;
    ASSERT_GE(below, 3);
    EXPECT_EQ(dry_trace_lines(dry.data(), static_cast<int>(dry.size()), 1000), below + 1);
}

TEST(ParcelCalc, GivenStartLevelAndMixedLayer)
{
    std::vector<UPA_level> s = around_parcel([](float) { return -2.0f; }, 20);
    int n = static_cast<int>(s.size());
    // The sounding has other values at 850 hPa, so a parcel taken from it instead of from this
    // level would show in plcl.
    UPA_level given = L(850, M, 18, 12);
    PARCEL_params pp{};
    ASSERT_EQ(parcel_calc(s.data(), n, &given, 103, 1000, 0, &pp), 1);
    EXPECT_FLOAT_EQ(pp.plcl, lcl_pres(291.15f, 285.15f, 850)) << "a start with a pressure is used as given";
    EXPECT_EQ(given.t, 18);

    UPA_level mixed{};
    UPA_level_init(&mixed);
    parcel_calc(s.data(), n, &mixed, 100, 1000, 100, &pp);
    float w, o;
    // The mixed start is rebuilt by hand: mean mixing ratio w and mean potential temperature o
    // over 1000 to 900 hPa, each brought back to a temperature at 1000 hPa. The start level holds
    // Celsius while these functions give kelvin, hence the 273.15.
    layer_parcel_mean(s.data(), n, 100, 1000, 900, &w, &o);
    EXPECT_NEAR(mixed.t, temp_on_dryad(o, 1000) - 273.15f, 1e-4);
    EXPECT_NEAR(mixed.td, temp_on_mixrat(w, 1000) - 273.15f, 1e-4);
    EXPECT_FLOAT_EQ(pp.plcl, lcl_pres(mixed.t + 273.15f, mixed.td + 273.15f, 1000));
}

TEST(ParcelCalc, StartWithoutTemperatureOrMoistureGivesNothing)
{
    std::vector<UPA_level> s = around_parcel([](float) { return -2.0f; }, 20);
    int n = static_cast<int>(s.size());
    std::vector<UPA_level> no_t = s, no_td = s, dry = s;
    no_t[0].t = M;
    no_td[0].td = M;
    // Every level loses its dew point, so the 100 hPa mixed layer has none left to average. For
    // the rows with no mixed layer, knocking out the first level is enough.
    for (UPA_level &l : dry) l.td = M;
    struct Row {
        const char *what;
        std::vector<UPA_level> *lev;
        int num;
        float bottom, thick;
    } rows[] = {
        {"no start temperature", &no_t, n, 1000, 0},
        {"no start dew point", &no_td, n, 1000, 0},
        {"mixed layer without any dew point", &dry, n, 1000, 100},
        {"no levels", &s, 0, 1000, 0},
        {"no bottom", &s, n, M, 0},
    };
    for (const Row &r : rows) {
        PARCEL_params pp{};
        // The results are filled with 123 first, so a member that parcel_calc left untouched would
        // not pass for missing. This and the loop below treat the results as twelve floats in a
        // row starting at Satad; adding, removing or moving members means changing the count here.
        std::fill_n(&pp.Satad, 12, 123.0f);
        EXPECT_EQ(parcel_calc(r.lev->data(), r.num, nullptr, 100, r.bottom, r.thick, &pp), 0) << r.what;
        const float *f = &pp.Satad;
        for (int i = 0; i < 12; i++) EXPECT_EQ(f[i], M) << r.what << " member " << i;
        EXPECT_EQ(cap_strength(r.lev->data(), r.num, 100, r.bottom, r.thick), M) << r.what;
        if (r.bottom != M) {
            EXPECT_EQ(lifted_index(r.lev->data(), r.num, 100, r.bottom, r.thick, 500), M) << r.what;
        }
    }
}

TEST(StabilityIndices, CapStrengthAndLiftedIndex)
{
    std::vector<UPA_level> warm = around_parcel([](float) { return -3.0f; });
    int n = static_cast<int>(warm.size());
    PARCEL_params pp{};
    parcel_calc(warm.data(), n, nullptr, 100, 1000, 0, &pp);
    // The cap is environment minus parcel at its largest. Here it is -3 C at the levels above but
    // 0 at the start itself, so 0 wins.
    EXPECT_EQ(pp.cap, 0) << "parcel warmer than the environment everywhere";
    EXPECT_NEAR(cap_strength(warm.data(), n, 100, 1000, 0), 0, 1e-4)
        << "the difference at the saturated start, where the parcel is the environment";
    // A start that condenses above itself, the parcel warmer than the
    // environment there and everywhere above: a negative cap strength.
    std::vector<UPA_level> warmer = around_parcel([](float) { return -8.0f; }, 23);
    // With a dew point of 23 C condensation comes above the start, so the zero difference at the
    // start no longer counts and the sign of the remaining ones is kept.
    EXPECT_LT(cap_strength(warmer.data(), n, 100, 1000, 0), -1);

    // A capping layer 4 C warmer than the parcel at 850 and 800 hPa; a level
    // without a pressure inside the range does not end the search.
    std::vector<UPA_level> capped = around_parcel([](float p) { return p == 850 || p == 800 ? 4.0f : -3.0f; });
    EXPECT_NEAR(cap_strength(capped.data(), n, 100, 1000, 0), 4, 0.1);
    parcel_calc(capped.data(), n, nullptr, 100, 1000, 0, &pp);
    EXPECT_NEAR(pp.cap, 4, 0.1);
    // Index 3 is 1000 - 3 * 50 = 850 hPa. The 800 hPa level still carries the 4 C excess, so the
    // answer must not change.
    capped[3].p = M; // 850 hPa
    EXPECT_NEAR(cap_strength(capped.data(), n, 100, 1000, 0), 4, 0.1);

    // Lifted index above the LCL follows the saturated adiabat.
    EXPECT_NEAR(lifted_index(warm.data(), n, 100, 1000, 0, 500), -3, 0.1);

    // A dry parcel lifted to 800 hPa, below its LCL, follows the dry adiabat.
    std::vector<UPA_level> dry = {L(1000, 0, 30, -10), L(900, 950, 20, -15), L(800, 2000, 12, -20),
                                  L(700, 3100, 4, -25), L(500, 5700, -15, -35)};
    float plcl = lcl_pres(303.15f, 263.15f, 1000);
    ASSERT_LT(plcl, 800);
    // The start's 303.15 K at 1000 hPa becomes about 284.4 K at 800 hPa, or 11.3 C. Against the
    // environment's 12 C that leaves an index near 0.7. The guard above makes sure the parcel is
    // still unsaturated there.
    float tp = temp_on_dryad(pot_temp(303.15f, 1000), 800) - 273.15f;
    EXPECT_NEAR(lifted_index(dry.data(), 5, 100, 1000, 0, 800), 12 - tp, 1e-4);
    std::vector<UPA_level> high = {L(450, 6500, -20, -30), L(300, 9500, -40, -50)};
    EXPECT_EQ(lifted_index(high.data(), 2, 100, 450, 0, 300), M) << "first level above 500 hPa";
    // A station above 500 hPa under levels below ground, which carry a
    // height only: the sounding starts at its surface.
    std::vector<UPA_level> buried = {L(1000, 80, M, M), L(700, 3000, M, M), L(500, 5600, M, M),
                                     L(499, 5630, -18, -27), L(400, 7200, -32, -33), L(300, 9200, -43, -60)};
    EXPECT_EQ(lifted_index(buried.data(), 6, 100, 499, 100, 300), M) << "surface above 500 hPa";
    EXPECT_EQ(lifted_index(dry.data(), 5, 100, 1000, 0, 200), M) << "no temperature at the top";
}

TEST(StabilityIndices, FixedLevelIndices)
{
    // From these levels the totals are 16 + 12 + 2 * 12 = 52, split into a vertical part 16 + 12 =
    // 28 and a cross part 12 + 12 = 24. The K index is 28 + 12 - (6 - 0) = 34.
    std::vector<UPA_level> s = {L(1000, 100, 25, 20, 180, 10), L(850, 1500, 16, 12, 200, 15),
                                L(700, 3100, 6, 0, 220, 20), L(500, 5800, -12, -20, 250, 15)};
    // No dew point at or below 850 hPa: none can be interpolated there.
    std::vector<UPA_level> no850 = s;
    no850[0].td = no850[1].td = M;
    float w850 = mix_ratio(285.15f, 850), w500 = mix_ratio(253.15f, 500);
    // Each level's energy is the sum of a temperature, a height and a moisture term; at 850 hPa
    // the first two are 69.396 and 3.5. The index is the 500 hPa sum minus the 850 hPa one.
    double e850 = 0.24 * 289.15 + 1500 * 980.0 * 100 / 4.2e7 + 0.6 * w850;
    double e500 = 0.24 * 261.15 + 5800 * 980.0 * 100 / 4.2e7 + 0.6 * w500;
    struct Row {
        const char *what;
        float got;
        double want;
    } rows[] = {
        {"total totals", total_totals(s.data(), 4), 16 + 12 + 24},
        {"vertical totals", vertical_totals(s.data(), 4), 28},
        {"cross totals", cross_totals(s.data(), 4), 24},
        {"K index", k_index(s.data(), 4), 12 + 16 + 12 - 6},
        {"energy index", energy_index(s.data(), 4), e500 - e850},
        {"total totals without Td850", total_totals(no850.data(), 4), M},
        {"cross totals without Td850", cross_totals(no850.data(), 4), M},
        {"vertical totals needs no dew point", vertical_totals(no850.data(), 4), 28},
        {"K index without Td850", k_index(no850.data(), 4), M},
        {"energy index without Td850", energy_index(no850.data(), 4), M},
        {"no levels", total_totals(s.data(), 0), M},
    };
    for (const Row &r : rows) EXPECT_NEAR(r.got, r.want, 1e-3) << r.what;
}

TEST(StabilityIndices, SweatIndex)
{
    // The surface carries the 850 hPa dew point and direction, so that a
    // missing one at 850 hPa is missing by interpolation too.
    auto make = [](float td850, float t500, float dir850, float spd850, float dir500, float spd500) {
        return std::vector<UPA_level>{L(1000, 100, 25, td850, dir850, 10), L(850, 1500, 16, td850, dir850, spd850),
                                      L(700, 3100, 6, 0, 220, 20), L(500, 5800, t500, -20, dir500, spd500)};
    };
    // The turning from 200 to 250 degrees is 50 degrees, so the term is 125 * (0.2 + 0.766), about
    // 120.8. The other parts are 12 * Td850, 20 * (TT - 49), twice the 850 hPa speed and the 500
    // hPa speed, so the first row comes to about 369.8.
    double shear = 125 * (0.2 + std::sin(50 * M_PI / 180));
    struct Row {
        const char *what;
        std::vector<UPA_level> lev;
        double want;
    } rows[] = {
        // TT = 16 + 12 + 24 = 52 adds 20 * 3
        {"veering 200 to 250 at 15 kt", make(12, -12, 200, 15, 250, 15), 12 * 12 + 60 + 30 + 15 + shear},
        {"no turning: no shear term", make(12, -12, 250, 15, 250, 15), 144 + 60 + 30 + 15},
        {"backing: no shear term", make(12, -12, 240, 15, 230, 15), 144 + 60 + 30 + 15},
        {"850 hPa speed below 15 kt", make(12, -12, 200, 14, 250, 15), 144 + 60 + 28 + 15},
        {"850 hPa direction outside 135-250", make(12, -12, 260, 15, 300, 15), 144 + 60 + 30 + 15},
        {"negative Td850 and TT below 49", make(-2, -10, 200, 15, 250, 15), 0 + 30 + 15 + shear},
        {"missing 850 hPa direction", make(12, -12, M, 15, 250, 15), M},
        {"missing Td850", make(M, -12, 200, 15, 250, 15), M},
    };
    for (const Row &r : rows) {
        // The rows are read through a const reference while sweat_index is handed modifiable
        // levels, so each row works on its own copy.
        std::vector<UPA_level> lev = r.lev;
        EXPECT_NEAR(sweat_index(lev.data(), 4), r.want, 1e-3) << r.what;
    }
}

namespace {

// The columns are read by position as pressure, height, temperature, dew point, direction and
// speed, so a missing value has to be written out in the file. A file that cannot be opened gives
// an empty sounding, which the caller's size check catches.
std::vector<UPA_level> read_sounding(const std::string &path)
{
    std::ifstream in(path);
    std::vector<UPA_level> s;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        UPA_level l{};
        f >> l.p >> l.h >> l.t >> l.td >> l.dir >> l.spd;
        s.push_back(l);
    }
    return s;
}

// Reads one name and number per line; a name given twice keeps the later number, which leaves the
// map smaller than the line count.
std::map<std::string, double> read_expected(const std::string &path)
{
    std::ifstream in(path);
    std::map<std::string, double> m;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string key;
        double v;
        f >> key >> v;
        m[key] = v;
    }
    return m;
}

} // namespace

// Three real model soundings against the independent check script
// (tests/sounding/independent_check.py): within 0.5 %, or within a small
// absolute margin for values near zero.
TEST(RealSoundings, AgreeWithTheIndependentCheck)
{
    for (const char *name : {"north_australia", "amazon", "colorado"}) {
        std::vector<UPA_level> s = read_sounding(zemtest::fixture(std::string("sounding/") + name + ".snd"));
        std::map<std::string, double> want = read_expected(zemtest::fixture(std::string("sounding/") + name + ".expected"));
        ASSERT_GT(s.size(), 10u) << name;
        // The eleven entries match the eleven rows below. The check matters because looking up an
        // absent name in the map quietly yields 0 as the expected value.
        ASSERT_EQ(want.size(), 11u) << name;
        int n = static_cast<int>(s.size());
        // The first level of each file is taken as the surface, so the files must start there. The
        // parcel is then the mean of the lowest 100 hPa.
        float ps = s[0].p;
        UPA_level start{};
        UPA_level_init(&start);
        PARCEL_params pp{};
        ASSERT_EQ(parcel_calc(s.data(), n, &start, 100, ps, 100, &pp), 1) << name;
        struct Row {
            const char *key;
            float got;
            double floor;
        } rows[] = {
            {"plcl", pp.plcl, 0},
            {"cape", pp.Bplus, 1},
            {"cin", pp.Bminus, 1},
            {"lfc", pp.lfc, 0},
            {"el", pp.el, 0},
            {"li", lifted_index(s.data(), n, 100, ps, 100, 500), 0.05},
            {"si", lifted_index(s.data(), n, 100, 850, 0, 500), 0.05},
            {"k", k_index(s.data(), n), 0.01},
            {"tt", total_totals(s.data(), n), 0.01},
            {"sweat", sweat_index(s.data(), n), 0.01},
            {"pw", precip_water(s.data(), n), 0.001},
        };
        for (const Row &r : rows) {
            double w = want[r.key];
            // The margin is the larger of 0.5 % and the row's floor: an expected cape of 2000
            // allows 10, while one of 50 would allow only 0.25, so the floor of 1 takes over.
            EXPECT_NEAR(r.got, w, std::max(0.005 * std::fabs(w), r.floor)) << name << " " << r.key;
        }
    }
}
