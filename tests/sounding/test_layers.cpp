// Layer means and level quantities: the log-pressure layer walk of
// mean_value, layer_parcel_mean and layer_wind_mean, the convective
// condensation level, thickness and lapse rates, precipitable water,
// freezing and wet-bulb-zero levels, maximum temperature, theta-e index
// and the energy of a parcel step.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "zemupa.h"

namespace {

// Held as a float because the results under test are floats: the exact EXPECT_EQ checks then
// compare two values of the same type and rounding.
constexpr float M = static_cast<float>(MISSING);

// Argument order is pressure in hPa, height in m, temperature and dew point in °C, then wind.
// Leaving the wind out makes it missing, not calm, so thermodynamic tests cannot pick up a wind of
// zero by accident.
UPA_level L(float p, float h, float t, float td, float dir = M, float spd = M) { return {p, h, t, td, dir, spd}; }

// Returned by value, so a test can blank or change levels in its own copy. Pressure falls from one
// level to the next, and several expectations are worked out from these numbers: the thickness of
// 5600 m is 5700 - 100, so editing a level means recomputing them.
std::vector<UPA_level> sounding()
{
    return {
        L(1000, 100, 20, 15, 180, 10), L(850, 1500, 10, 5, 200, 20), L(700, 3100, 0, -10, 240, 30),
        L(500, 5700, -15, -30, 260, 40), L(300, 9500, -40, -50, 270, 60),
    };
}

// Depth of a piece in log pressure, positive when a is the lower level (higher pressure). It is
// the weight of a piece in the expected layer means.
double lnr(double a, double b) { return std::log(a / b); }
// The formulas take kelvin while the test levels hold °C, so this helper and mixr convert first.
// mixr expects the dew point, not the temperature.
float theta(float t, float p) { return pot_temp(t + 273.15f, p); }
float mixr(float td, float p) { return mix_ratio(td + 273.15f, p); }

} // namespace

TEST(MeanValue, LogPressureTrapezoidOverCountedPieces)
{
    std::vector<UPA_level> s = sounding();
    int n = static_cast<int>(s.size());
    // Share of the 1000-850 piece passed at each pressure, measured in log pressure: about 0.316
    // at 950 and 0.648 at 900. The temperatures there are then 20 - 3.16 = 16.84 and 20 - 6.48 =
    // 13.52, and the mean between them is 15.18. Interpolation linear in pressure would give 16.67
    // at 950 and fail.
    double f950 = lnr(1000, 950) / lnr(1000, 850), f900 = lnr(1000, 900) / lnr(1000, 850);
    double t950 = 20 - 10 * f950, t900 = 20 - 10 * f900;
    std::vector<UPA_level> no_td = s;
    // The 700 hPa level belongs to two pieces, 850-700 and 700-500. With its dew point gone
    // neither counts, and of 1000-500 just the 1000-850 piece is left: (15 + 5) / 2 = 10.
    no_td[2].td = M;
    // Starts at 450 hPa, so the request is refused for where the data begin, although the layer
    // asked for lies fully inside them.
    std::vector<UPA_level> high = {L(450, 6500, -20, -30), L(300, 9500, -40, -50)};
    struct Row {
        const char *what;
        float got;
        double want;
    } rows[] = {
        {"both bounds between two levels: one piece", mean_value("temp", s.data(), n, 100, 950, 900),
         (t950 + t900) / 2},
        {"1000 to 700 hPa over two pieces", mean_value("temp", s.data(), n, 100, 1000, 700),
         ((20 + 10) * lnr(1000, 850) + (10 + 0) * lnr(850, 700)) / (2 * lnr(1000, 700))},
        {"a missing dew point drops the pieces on both sides",
         mean_value("dewp", no_td.data(), n, 100, 1000, 500), (15 + 5) / 2.0},
        {"no top: the value at the bottom", mean_value("temp", s.data(), n, 100, 950, M), t950},
        {"top equal to bottom", mean_value("temp", s.data(), n, 100, 950, 950), t950},
        {"unknown keyword", mean_value("tmp", s.data(), n, 100, 1000, 700), M},
        {"keywords are exact", mean_value("Temp", s.data(), n, 100, 1000, 700), M},
        {"first level above 500 hPa", mean_value("temp", high.data(), 2, 100, 450, 300), M},
        {"missing bottom", mean_value("temp", s.data(), n, 100, M, 700), M},
        {"no levels", mean_value("temp", s.data(), 0, 100, 1000, 700), M},
        {"one level with a top", mean_value("temp", s.data(), 1, 100, 1000, 700), M},
        {"one level without a top", mean_value("temp", s.data(), 1, 100, 1000, M), 20},
        {"hag is the height above sea level", mean_value("hag", s.data(), n, 100, 850, M), 1500},
        {"hght likewise", mean_value("hght", s.data(), n, 100, 850, M), 1500},
        {"dew-point depression", mean_value("dewd", s.data(), n, 100, 850, M), 5},
        {"mixing ratio", mean_value("mrat", s.data(), n, 100, 850, M), mixr(5, 850)},
        {"height coordinate", mean_value("pres", s.data(), n, 103, 1500, M), 850},
    };
    // The tolerance is relative with a floor: 2e-4 for values up to 1 in size, but 0.3 for a
    // height of 1500, where float interpolation cannot do as well in absolute terms.
    for (const Row &r : rows) EXPECT_NEAR(r.got, r.want, 2e-4 * std::max(1.0, std::fabs(r.want))) << r.what;
}

TEST(VariableCalc, CodesOfTheLevelVariables)
{
    UPA_level l = L(850, 1500, 10, 5);
    // Without a dew point, the depression and the equivalent potential temperature have to come
    // back missing instead of being computed from the missing marker.
    UPA_level dry = L(850, 1500, 10, M);
    // The same 10 and 5 °C in kelvin, as the formulas want them. Codes 1 and 2 return the level's
    // °C values unchanged, while the temperatures built from formulas come back in kelvin.
    float t = 283.15f, td = 278.15f;
    struct Row {
        int code;
        const UPA_level *lev;
        float want;
    } rows[] = {
        {1, &l, 10},
        {2, &l, 5},
        {3, &l, rel_hum(t, td)},
        {4, &l, pot_temp(t, 850)},
        {5, &l, 5},
        {5, &dry, M},
        {6, &l, mix_ratio(td, 850)},
        {7, &l, spec_hum(td, 850)},
        {8, &l, vapor_pr(td)},
        {9, &l, wet_bulb(t, td, 850)},
        {10, &l, wet_bulb_pot_temp(t, td, 850)},
        {11, &l, eq_pot_temp(t, td, 850)},
        {11, &dry, M},
        {12, &l, virt_pot_temp(t, td, 850)},
        {13, &l, M},
        {14, &l, virt_temp(t, td, 850)},
        {15, &l, 1500},
        {16, &l, 850},
        {99, &l, M},
    };
    // Compared exactly, since the expected values come from the same formulas. This holds as long
    // as variable_calc converts to kelvin in float, giving the same bits as the literals above.
    // Codes 13 and 99 yield the missing value.
    for (const Row &r : rows) EXPECT_EQ(variable_calc(r.code, r.lev), r.want) << r.code;
}

TEST(LayerParcelMean, DividesByTheDepthCounted)
{
    std::vector<UPA_level> s = sounding();
    float w, o;
    // The layer is a single piece between two levels, so the log-pressure weight cancels and each
    // mean is the plain average of its two ends. w receives the mixing ratio and o the potential
    // temperature.
    EXPECT_EQ(layer_parcel_mean(s.data(), 5, 100, 1000, 850, &w, &o), 0);
    EXPECT_NEAR(o, (theta(20, 1000) + theta(10, 850)) / 2, 1e-3);
    EXPECT_NEAR(w, (mixr(15, 1000) + mixr(5, 850)) / 2, 1e-4);

    // Dew points end at 700 hPa: the mean over 1000-500 is the mean over
    // the part that has them, not that sum spread over the whole layer.
    std::vector<UPA_level> top_dry = s;
    top_dry[3].td = top_dry[4].td = M;
    float w_dry, w_700;
    layer_parcel_mean(top_dry.data(), 5, 100, 1000, 500, &w_dry, &o);
    layer_parcel_mean(s.data(), 5, 100, 1000, 700, &w_700, &o);
    // Dividing by the full depth would shrink the mean by ln(1000/700) / ln(1000/500), about 0.51,
    // which this tolerance would catch.
    EXPECT_NEAR(w_dry, w_700, 1e-4);

    std::vector<UPA_level> no_td = s;
    // Mixing ratio and potential temperature are counted separately: with every dew point gone the
    // first has no piece to average, while the second needs temperature alone and stays valid.
    for (UPA_level &l : no_td) l.td = M;
    layer_parcel_mean(no_td.data(), 5, 100, 1000, 700, &w, &o);
    EXPECT_EQ(w, M) << "nothing counted";
    EXPECT_NE(o, M);

    struct Row {
        const char *what;
        float bottom, top;
    } none[] = {{"zero-depth layer", 900, 900}, {"missing bottom", M, 700}, {"missing top", 1000, M}};
    // Both outputs must be overwritten with the missing value; w and o still hold results of
    // earlier calls, so the caller cannot be left with stale means.
    for (const Row &r : none) {
        layer_parcel_mean(s.data(), 5, 100, r.bottom, r.top, &w, &o);
        EXPECT_EQ(w, M) << r.what;
        EXPECT_EQ(o, M) << r.what;
    }

    // The requested layer, 500 to 300 hPa, does not contain the one level at 1000. With a single
    // level the bounds are ignored and that level's own values are returned.
    layer_parcel_mean(s.data(), 1, 100, 500, 300, &w, &o);
    EXPECT_NEAR(w, mixr(15, 1000), 1e-5) << "one level: its own values";
    EXPECT_NEAR(o, theta(20, 1000), 1e-4);
}

TEST(LayerWindMean, ResultsAndMeans)
{
    // The two vectors cancel while both speeds are 10. The expected 10 at direction 0 shows that
    // speed is averaged as a number and direction is taken from the mean vector.
    std::vector<UPA_level> opposite = {L(1000, 0, 0, 0, 90, 10), L(900, 1000, 0, 0, 270, 10)};
    std::vector<UPA_level> s = sounding();
    std::vector<UPA_level> low_winds = s;
    // Indices 2 to 4 are 700, 500 and 300 hPa, so the winds end at 850.
    for (int k = 2; k < 5; k++) low_winds[k].dir = low_winds[k].spd = M;
    struct Row {
        const char *what;
        std::vector<UPA_level> *lev;
        int num, coord;
        float bottom, top;
        int result;
        float dir, spd;
    } rows[] = {
        {"pressure layer upside down", &s, 5, 100, 500, 700, -1, M, M},
        {"height layer upside down", &s, 5, 103, 3000, 1000, -1, M, M},
        {"no levels", &s, 0, 100, 1000, 700, -1, M, M},
        {"one level", &s, 1, 100, 1000, 700, 0, 180, 10},
        {"no top: the wind at the bottom", &s, 5, 100, 850, M, 1, 200, 20},
        {"opposite winds: scalar mean speed, zero vector", &opposite, 2, 100, 1000, 900, 1, 0, 10},
        {"mean above the data", &s, 5, 100, 1000, 200, 0, M, M}, // checked below
        {"top above the winds that exist", &low_winds, 5, 100, 1000, 500, 0, M, M},
    };
    for (const Row &r : rows) {
        // Starts from 1, 1 so that the rows expecting missing values prove that the function wrote
        // them.
        WIND w = {1, 1};
        EXPECT_EQ(layer_wind_mean(r.lev->data(), r.num, r.coord, r.bottom, r.top, &w), r.result) << r.what;
        // A missing dir has two meanings in the table. With result -1 it is the expected output;
        // with any other result the row checks the return code alone.
        if (r.dir != M || r.result == -1) {
            EXPECT_NEAR(w.dir, r.dir, 1e-3) << r.what;
            EXPECT_NEAR(w.spd, r.spd, 1e-3) << r.what;
        }
    }
    // With winds only at 1000 and 850 the mean is that of the one piece.
    WIND w{};
    layer_wind_mean(low_winds.data(), 5, 100, 1000, 500, &w);
    // Scalar mean (10 + 20) / 2. The length of the mean vector would be about 14.8, so this tells
    // the two ways of averaging apart.
    EXPECT_NEAR(w.spd, 15, 1e-3);
    float u1, v1, u2, v2, dir, spd;
    wind2vect(180, 10, &u1, &v1);
    wind2vect(200, 20, &u2, &v2);
    // Averaging the components pulls the direction towards the stronger wind: about 193.4 degrees,
    // not the 190 that lies midway between 180 and 200. spd is filled because the call needs it,
    // but is not compared.
    vect2wind((u1 + u2) / 2, (v1 + v2) / 2, &dir, &spd);
    EXPECT_NEAR(w.dir, dir, 1e-3);
}

TEST(ConvectiveCondensation, CrossingOfTheMixingRatioLine)
{
    std::vector<UPA_level> s = sounding();
    std::vector<UPA_level> drier = s;
    // Lowering the surface dew point from 15 to 5 °C makes the mixing-ratio line colder, which
    // lifts the crossing into the 700-500 piece.
    drier[0].td = 5;
    float w;
    float p = pr_ccl(drier.data(), 5, 100, 1000, 0, &w);
    EXPECT_NEAR(w, mixr(5, 1000), 1e-5) << "thickness 0: the bottom's own mixing ratio";
    // ASSERT rather than EXPECT: p is used for interpolation next, and a result of -1, 0 or
    // missing is no pressure to interpolate at.
    ASSERT_GT(p, 500);
    ASSERT_LT(p, 700);
    UPA_level env{};
    UPA_interp(drier.data(), 5, 100, p, &env);
    // temp_on_mixrat gives kelvin and the interpolated level °C, hence the offset. Checking that
    // the two curves meet tests the crossing without repeating how pr_ccl finds it.
    EXPECT_NEAR(temp_on_mixrat(w, p), env.t + 273.15, 0.05) << "the line meets the temperature curve";

    float wl, pl = pr_ccl(drier.data(), 5, 100, 1000, 100, &wl);
    float wm, o;
    // The thickness is counted upward from the bottom, so 100 at 1000 hPa means the layer 1000 to
    // 900. o is needed for the call alone.
    layer_parcel_mean(drier.data(), 5, 100, 1000, 900, &wm, &o);
    EXPECT_NEAR(wl, wm, 1e-5) << "a 100 hPa layer mean";
    EXPECT_GT(pl, 300);

    // The first level above the bottom is already colder than the line.
    float tw850 = temp_on_mixrat(mixr(15, 1000), 850) - 273.15f;
    std::vector<UPA_level> cold = s;
    // One degree colder than the line at 850. The true crossing lies somewhere between 1000 and
    // 850, but when the first level above the bottom is already past it, that level's own pressure
    // is returned without interpolation.
    cold[1].t = tw850 - 1;
    EXPECT_EQ(pr_ccl(cold.data(), 5, 100, 1000, 0, &w), 850);

    std::vector<UPA_level> no_t = cold;
    no_t[1].t = M;
    // At -30 °C the 700 hPa level is well past the line, but the 850 level below it has no
    // temperature to interpolate from. The result is missing, and the surface temperature is not
    // used in its place.
    no_t[2].t = -30;
    EXPECT_EQ(pr_ccl(no_t.data(), 5, 100, 1000, 0, &w), M) << "no temperature below the crossing";

    // A dew point of -40 °C keeps the line far colder than these temperatures up to the last
    // level. The answer is -1, distinct from missing, which stands for input that cannot be used.
    std::vector<UPA_level> warm = {L(1000, 100, 30, -40), L(900, 1000, 25, -40), L(800, 2000, 20, -40)};
    EXPECT_EQ(pr_ccl(warm.data(), 3, 100, 1000, 0, &w), -1) << "never meets";

    // num shortens the shared sounding, so one vector serves all rows. A lone level returns 0, a
    // third code beside -1 and missing, which callers have to tell from a pressure.
    struct Row {
        const char *what;
        int num;
        float bottom;
        float result;
    } rows[] = {{"no levels", 0, 1000, M}, {"bottom above 500 hPa", 5, 450, M}, {"one level", 1, 1000, 0}};
    for (const Row &r : rows) EXPECT_EQ(pr_ccl(s.data(), r.num, 100, r.bottom, 0, &w), r.result) << r.what;
    std::vector<UPA_level> dry = s;
    dry[0].td = M;
    // Here the mixing ratio is written as missing too, so w does not keep the value from the call
    // before.
    EXPECT_EQ(pr_ccl(dry.data(), 5, 100, 1000, 0, &w), M) << "no moisture";
    EXPECT_EQ(w, M);
}

TEST(LevelQuantities, ThicknessLapseRatesAndStability)
{
    std::vector<UPA_level> s = sounding();
    // 0 °C throughout, with 1000 m per 100 hPa. Potential temperature still grows upward, by about
    // 8.4 K from 1000 to 900 hPa, which gives the theta rates round depths to divide by.
    std::vector<UPA_level> iso = {L(1000, 0, 0, M), L(900, 1000, 0, M), L(800, 2000, 0, M), L(700, 3000, 0, M)};
    // Falls 13 °C over 2000 m, so 0.0065 per metre. The lapse rate is positive when temperature
    // falls with height, whereas the theta rates are positive when theta rises.
    std::vector<UPA_level> std_lapse = {L(1000, 0, 15, M), L(900, 1000, 8.5f, M), L(800, 2000, 2, M)};
    struct Row {
        const char *what;
        float got;
        double want;
        double tol;
    } rows[] = {
        {"thickness", thickness(s.data(), 5, 100, 1000, 500), 5600, 1e-3},
        {"thickness swapped", thickness(s.data(), 5, 100, 500, 1000), 5600, 1e-3},
        {"thickness without heights", thickness(s.data(), 5, 100, 1000, 200), M, 0},
        {"isothermal lapse rate", lapse_rate(iso.data(), 4, 103, 0, 3000), 0, 0},
        {"standard lapse rate", lapse_rate(std_lapse.data(), 3, 103, 0, 2000), 0.0065, 1e-7},
        {"lapse rate of no depth", lapse_rate(iso.data(), 4, 103, 1000, 1000), M, 0},
        {"theta lapse rate", theta_lapse_rate(iso.data(), 4, 103, 0, 1000),
         (theta(0, 900) - theta(0, 1000)) / 1000.0, 1e-6},
        {"theta pressure lapse rate", theta_pres_lapse_rate(iso.data(), 4, 100, 1000, 900),
         (theta(0, 900) - theta(0, 1000)) / 100.0, 1e-6},
    };
    // A tolerance of 0 demands equality, as the rows expecting the missing value need.
    for (const Row &r : rows) EXPECT_NEAR(r.got, r.want, r.tol) << r.what;

    float ss = static_stability(iso.data(), 4, 100, 900);
    // Around 900: 890 above, 920 below; isothermal so theta grows upward.
    double tb = theta(0, 920), tt = theta(0, 890), tm = theta(0, 900);
    // Both the constant factor and the pressure difference 890 - 920 are negative, so the signs
    // cancel and theta growing upward gives a positive result. Swapping the order of one
    // difference alone would flip the sign.
    EXPECT_NEAR(ss, (tt - tb) * (273.15 * -287.05 / (900 * 10000.0 * tm)) / (890 - 920), 1e-9);
    EXPECT_GT(ss, 0) << "an isothermal layer is stable";
    std::vector<UPA_level> no_h = iso;
    // The expected formula has no height in it, yet a sounding without heights must yield missing.
    for (UPA_level &l : no_h) l.h = M;
    EXPECT_EQ(static_stability(no_h.data(), 4, 100, 900), M);
}

TEST(PrecipWater, SumsFromTheLowestDewPoint)
{
    auto q = [](float td, float p) { return spec_hum(td + 273.15f, p); };
    // One trapezoid: the depth of 100 hPa times the two end humidities. buried_want below is the
    // same sum for 925 to 900, with a depth of 25.
    double pair = 100 * ((q(10, 1000) + q(10, 900)) / 2000) / 2.4892;
    std::vector<UPA_level> two = {L(1000, 0, 15, 10), L(900, 900, 10, 10)};
    std::vector<UPA_level> s = sounding();
    std::vector<UPA_level> from2 = s;
    // The sum then has to start at 700 hPa, so it must equal that of upper, which is the same
    // sounding cut to its last three levels.
    from2[0].td = from2[1].td = M;
    std::vector<UPA_level> upper = {s[2], s[3], s[4]};
    // Below-ground levels that carry a pressure and height only.
    std::vector<UPA_level> buried = {L(1000, -400, M, M), L(950, 0, M, M), L(925, 200, 15, 10), L(900, 420, 10, 10)};
    // One dew point makes no pair of levels, hence no piece to sum: missing is expected, not zero
    // water.
    std::vector<UPA_level> one = {L(1000, 0, 15, 10), L(900, 900, 10, M), L(800, 1800, 5, M)};
    std::vector<UPA_level> high = {L(450, 6500, -20, -30), L(400, 7000, -25, -35), L(300, 9000, -40, -50)};
    double buried_want = 25 * ((q(10, 925) + q(10, 900)) / 2000) / 2.4892;
    struct Row {
        const char *what;
        float got;
        double want;
    } rows[] = {
        {"two levels", precip_water(two.data(), 2), pair},
        {"dew points missing at levels 0 and 1", precip_water(from2.data(), 5), precip_water(upper.data(), 3)},
        {"below-ground levels without dew point", precip_water(buried.data(), 4), buried_want},
        {"a single dew point", precip_water(one.data(), 3), M},
        {"first level above 500 hPa", precip_water(high.data(), 3), M},
        {"no levels", precip_water(s.data(), 0), M},
    };
    for (const Row &r : rows) EXPECT_NEAR(r.got, r.want, 1e-5) << r.what;
    // The row above compares two calls of the same function and would also pass if both gave 0;
    // this excludes that.
    EXPECT_GT(precip_water(upper.data(), 3), 0);
}

TEST(FreezingLevels, FreezingAndWetBulbZero)
{
    // Temperature goes from 5 at 900 to -5 at 800, so zero is halfway: 900 - 50 = 850. The
    // interpolation is linear in pressure; in log pressure the answer would be about 848.5.
    std::vector<UPA_level> cross = {L(1000, 0, 10, 5), L(900, 900, 5, 0), L(800, 1900, -5, -10), L(700, 3000, -12, -20)};
    // The air warms to 3 °C at 900 and crosses zero twice, yet the cold lowest level decides and
    // the answer is -1.
    std::vector<UPA_level> cold_sfc = {L(980, 0, -2, -5), L(900, 700, 3, 0), L(800, 1700, -5, -8)};
    std::vector<UPA_level> high = {L(480, 0, -30, -35), L(400, 1000, -35, -40)};
    std::vector<UPA_level> warm = {L(1000, 0, 30, 5), L(900, 900, 25, 0), L(800, 1900, 20, -10)};
    std::vector<UPA_level> gap = {L(1000, 0, 10, 5), L(900, 900, M, M), L(800, 1900, -10, -12), L(700, 3000, -12, -20)};
    // levels below ground carry a height only
    std::vector<UPA_level> last_cold = {L(1000, 0, M, M), L(950, 450, M, M), L(900, 900, -3, -5)};
    // Together with last_cold this shows that the lowest level having a temperature counts as the
    // surface: below zero gives -1, above zero with nothing over it gives missing.
    std::vector<UPA_level> last_warm = {L(1000, 0, M, M), L(950, 450, M, M), L(900, 900, 3, 1)};
    struct Row {
        const char *what;
        float got, want, tol;
    } rows[] = {
        {"crossing between 900 and 800", freezing_level(cross.data(), 4), 850, 1e-3},
        {"surface at 980 hPa and -2 C", freezing_level(cold_sfc.data(), 3), -1, 0},
        {"first level above 500 hPa", freezing_level(high.data(), 2), M, 0},
        {"no crossing", freezing_level(warm.data(), 3), M, 0},
        {"levels without temperature are skipped", freezing_level(gap.data(), 4), 900, 1e-3},
        {"no levels", freezing_level(cross.data(), 0), M, 0},
        {"only the last level has a temperature, below 0 C", freezing_level(last_cold.data(), 3), -1, 0},
        {"only the last level has a temperature, above 0 C", freezing_level(last_warm.data(), 3), M, 0},
    };
    for (const Row &r : rows) EXPECT_NEAR(r.got, r.want, r.tol) << r.what;

    // Saturated levels: the wet bulb is the temperature within the
    // saturated-adiabat search step.
    std::vector<UPA_level> sat = {L(1000, 0, 4, 4), L(900, 900, -4, -4)};
    EXPECT_NEAR(wet_bulb_zero(sat.data(), 2), 950, 1.5);
    // freezing_level returns missing when the data begin above 500 hPa; the wet-bulb search has no
    // such limit, and -0.1 °C at 450 hPa gives -1.
    std::vector<UPA_level> cold = {L(450, 0, -0.1f, -0.1f), L(400, 700, 3, 3)};
    EXPECT_EQ(wet_bulb_zero(cold.data(), 2), -1) << "also above 500 hPa";
    // A level whose wet bulb cannot be formed (pressure over 1100 hPa)
    // does not count as below zero.
    std::vector<UPA_level> deep = {L(1150, -1000, 10, 5), L(1000, 0, 4, 4), L(900, 900, -4, -4)};
    EXPECT_NEAR(wet_bulb_zero(deep.data(), 3), 950, 1.5);
    EXPECT_EQ(wet_bulb_zero(warm.data(), 0), M);
    EXPECT_EQ(wet_bulb_zero(last_cold.data(), 3), -1) << "the only usable level, below 0 C";

    // Every crossing of the wet bulb, after -1 for a surface below 0 C: a
    // warm nose above a cold surface crosses twice.
    std::vector<UPA_level> nose = {L(1000, 0, -2, -4), L(950, 450, 4, 2), L(900, 900, 5, 3), L(850, 1400, -3, -5)};
    float z[8];
    // The count includes the leading -1: one entry for the cold surface, one crossing on the way
    // up into the warm nose and one out of it. The reads of z[0] to z[2] need all three to be
    // filled, hence ASSERT.
    ASSERT_EQ(wet_bulb_zeros(nose.data(), 4, z, 8), 3);
    EXPECT_EQ(z[0], -1);
    EXPECT_GT(z[1], 950);
    EXPECT_LT(z[1], 1000);
    EXPECT_GT(z[2], 850);
    EXPECT_LT(z[2], 900);
    // With room for two entries the return value is the number stored, not the three that exist,
    // so a caller cannot learn from it that some were dropped.
    EXPECT_EQ(wet_bulb_zeros(nose.data(), 4, z, 2), 2) << "at most max";
    EXPECT_EQ(wet_bulb_zeros(sat.data(), 2, z, 8), 1);
    EXPECT_EQ(z[0], wet_bulb_zero(sat.data(), 2)) << "the first is the wet-bulb zero";
    EXPECT_EQ(wet_bulb_zeros(warm.data(), 3, z, 8), 0);
}

TEST(LevelQuantities, MaximumTemperatureAndStepEnergy)
{
    std::vector<UPA_level> s = sounding();
    // The depth of 150 hPa leads to the 850 level at 10 °C, and that air is brought down the dry
    // adiabat to 1000 hPa. The result is in kelvin, about 296.6.
    EXPECT_NEAR(max_temperature(s.data(), 5, 100, 1000, 150), temp_on_dryad(theta(10, 850), 1000), 1e-3);
    EXPECT_EQ(max_temperature(s.data(), 5, 100, M, 150), M);
    EXPECT_EQ(max_temperature(s.data(), 5, 100, 1000, 800), M) << "top above the data";

    UPA_level e1 = L(900, 1000, 10, M), e2 = L(800, 2000, 4, M);
    UPA_level p1 = L(900, 1000, 12, M), p2 = L(800, 2000, 6, M);
    double te = 7;
    // Depth times the excess of the parcel's mean temperature over the environment's, times
    // gravity, over the environment's mean in kelvin: 1000 * (9 - 7) * 9.8 / 280.15, about 70. The
    // missing dew points do not matter.
    EXPECT_NEAR(energy_calc(&p1, &p2, &e1, &e2), 1000 * (9 - te) * 9.8 / (te + 273.15), 1e-3);
    EXPECT_GT(energy_calc(&p1, &p2, &e1, &e2), 0) << "a warmer parcel going up";
    // The first entry lacks a temperature and stands in for the parcel, the second lacks a height
    // and stands in for the environment; either gap makes the energy missing.
    UPA_level gaps[] = {L(900, 1000, M, M), L(800, M, 4, M)};
    EXPECT_EQ(energy_calc(&gaps[0], &p2, &e1, &e2), M);
    EXPECT_EQ(energy_calc(&p1, &p2, &e1, &gaps[1]), M);
}

TEST(ThetaeIndex, FallingLayers)
{
    THETAE_params tp{};
    // Moist air warming upward: theta-e rises at every level, so no layer
    // falls and there is no index (not 0 over a layer without a top).
    std::vector<UPA_level> rising = {L(1000, 0, 10, 8), L(900, 900, 12, 8), L(800, 1900, 14, 8), L(700, 3000, 16, 8)};
    EXPECT_EQ(thetae_index(rising.data(), 4, &tp), -1);
    EXPECT_EQ(tp.index, M);
    EXPECT_EQ(tp.top, M);
    // A fall that runs to the top of the data never closes: no index either.
    std::vector<UPA_level> open = {L(1000, 0, 25, 20), L(900, 1000, 20, 5), L(800, 2000, 15, -10)};
    EXPECT_EQ(thetae_index(open.data(), 3, &tp), -1);
    EXPECT_EQ(tp.index, M);

    // Two falling layers; the larger is reported, bounded at the levels
    // where the fall starts and where the rise resumes.
    std::vector<UPA_level> two = {L(1000, 0, 25, 20), L(950, 500, 24, 14), L(900, 1000, 24, 18),
                                  L(850, 1500, 22, 10), L(800, 2000, 20, 2), L(750, 2500, 20, 12),
                                  L(650, 3500, 10, 8)};
    std::vector<float> te;
    for (const UPA_level &l : two) te.push_back(eq_pot_temp(l.t + 273.15f, l.td + 273.15f, l.p));
    // These checks pin the shape the case relies on: a fall at 950, a rise at 900, a low at 800
    // and a rise at 750. If the theta-e formula changed enough to break it, the test stops here
    // instead of reporting a wrong layer.
    ASSERT_LT(te[1], te[0]);
    ASSERT_GT(te[2], te[1]);
    ASSERT_LT(te[4], te[3]);
    ASSERT_GT(te[5], te[4]);
    // Each fall runs from the value before the drop to its lowest value, so the second spans two
    // steps, from 900 to 800.
    float fall1 = te[0] - te[1], fall2 = te[2] - te[4];
    ASSERT_NE(fall1, fall2);
    EXPECT_EQ(thetae_index(two.data(), 7, &tp), 0);
    bool second = fall2 > fall1;
    EXPECT_NEAR(tp.index, second ? fall2 : fall1, 1e-3);
    // The base is the first level that is lower than the one beneath it, not the level of the
    // peak: the second fall is measured from the value at 900 but reported from 850. Likewise the
    // top is the first level that rises again, 750, not the low at 800.
    EXPECT_EQ(tp.base, second ? 850 : 950);
    EXPECT_EQ(tp.top, second ? 750 : 900);
    EXPECT_EQ(tp.max, *std::max_element(te.begin(), te.end()));
    EXPECT_EQ(tp.min, *std::min_element(te.begin(), te.end()));

    // Equal theta-e at two successive levels opens a layer of no fall.
    std::vector<UPA_level> flat = {L(1000, 0, 10, 8), L(1000, 0, 10, 8), L(900, 900, 14, 10)};
    // The repeated level opens the layer and the rise at 900 closes it. An index of 0 with return
    // 0 is thus a real result, unlike the missing index with return -1.
    EXPECT_EQ(thetae_index(flat.data(), 3, &tp), 0);
    EXPECT_EQ(tp.index, 0);
    EXPECT_EQ(tp.base, 1000);
    EXPECT_EQ(tp.top, 900);

    std::vector<UPA_level> high = {L(650, 3500, 0, -5), L(600, 4000, -3, -8)};
    float te650 = eq_pot_temp(273.15f, 268.15f, 650);
    // Maximum and minimum both stay at the 650 hPa value, so the 600 hPa level does not enter the
    // scan. They are still filled in when no index is found.
    EXPECT_EQ(thetae_index(high.data(), 2, &tp), -1);
    EXPECT_EQ(tp.max, te650);
    EXPECT_EQ(tp.min, te650);
    EXPECT_EQ(tp.index, M);

    std::vector<UPA_level> dry = {L(1000, 0, 10, M), L(900, 900, 5, M)};
    EXPECT_EQ(thetae_index(dry.data(), 2, &tp), -1);
    EXPECT_EQ(tp.max, M);
}
