/* Thermodynamic and comfort formulas: vapour pressure, humidity, potential
 * temperatures, adiabats, condensation level, wet bulb, comfort indices,
 * pressure altitude and great-circle distance.  Plain functions of single
 * values; no records.  The state is the last lifted parcel, kept so that
 * the quantities of one level lift it once, the last dew point's
 * saturation vapour pressure, which a level's humidities share, the last
 * theta of the saturated adiabat with its log and the curve of its last
 * answers (which only aims the search), and tables formed on first use:
 * the adiabat's fixed tree of temperatures and a coarse map of its
 * answers, the polynomials of the vapour pressure curve and its inverse,
 * a log table, a table of powers of two and one of the powers kappa of
 * pressure.
 * Arithmetic runs in double precision and named intermediate values are
 * kept in single precision. */
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include "zem.h"

namespace {

/* rounds_clear for a d known to lie inside float's normal range: the
 * value of a polynomial over a range whose values all do. */
[[gnu::always_inline]] inline bool clear_of_midpoint(double d)
{
    /* the 29 bits of double's mantissa below float's */
    constexpr std::uint64_t low_mask = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t half = std::uint64_t{1} << 28, margin = std::uint64_t{1} << 16;
    /* low + margin < half or low > half + margin, by unsigned wrap */
    const std::uint64_t low = std::bit_cast<std::uint64_t>(d) & low_mask;
    return low - (half - margin) > 2 * margin;
}

} // namespace

/* The vapour pressure curve and its inverse have a fast form (polynomials
 * and tables in place of pow, exp and log10) besides the reference form,
 * and so do the dry adiabat, the condensation level's steps and the
 * equivalent potential temperature (tables and short series in place of
 * pow and exp).  The two agree to within 5e-13 of the value, far finer
 * than float; the fast one is returned when it lies clear of the
 * midpoints between floats (more than 2^-37 of its size away, inside
 * float's normal range), where both round to the same float.  Near a
 * midpoint the reference form decides, so the results are the reference
 * form's to the bit. */
bool rounds_clear(double d)
{
    double m = std::fabs(d);
    if (!(m >= FLT_MIN && m <= FLT_MAX)) return false;
    return clear_of_midpoint(d);
}

namespace {

/* Celsius to Kelvin offset and the reference pressure of potential
 * temperature (hPa). */
constexpr double KELVIN = 273.15;
constexpr double P_REF = 1000.0;

/* Poisson exponent R/cp of dry air. */
constexpr double KAPPA = 0.286;

/* 1000 times the ratio of the gas constants of dry air and vapour: mixing
 * ratios come out in g/kg. */
constexpr double EPS_GKG = 622.0;

/* Latent heat over specific heat per g/kg, for the saturated adiabat. */
constexpr double LV_CP = 2.6518986;

/* Arguments of at most this size are vapour pressures or mixing ratios:
 * no temperature in K is that low. */
constexpr float SMALL_ARG = 100.0f;

/* Skin temperature (33 C) above which the wind-chill formulas do not apply,
 * and the wind speed (m/s) beyond which more wind adds no chill. */
constexpr double SKIN_T = 306.15;
constexpr double CHILL_MAX_WIND = 26.0;

/* Earth radius in km: 63.713 units of 100 km. */
constexpr double EARTH_RADIUS_KM = 100.0 * 63.713;

constexpr float FMISS = static_cast<float>(MISSING);

bool missing(float v) { return v == FMISS; }

bool any_missing(std::initializer_list<float> vals)
{
    for (float v : vals)
        if (missing(v)) return true;
    return false;
}

/* ln 10: a power of ten 10^x is exp(x ln 10); ln 2 and ln 1000 for the
 * condensation level's steps. */
constexpr double LN10 = 2.302585092994045684;
constexpr double LN2 = 0.693147180559945309;
constexpr double LOG2E = 1.4426950408889634074;
constexpr double LN_P_REF = 6.907755278982137052;

/* ln 2 in two parts, the first with its low 21 bits zero, so that its
 * product with a whole number below 2^20 is exact. */
constexpr double LN2_HI = 0.6931471803691238, LN2_LO = 1.9082149292705877e-10;

/* ln of a positive float: its power of two times ln 2, plus ln c of the
 * nearest of 256 centres c in [1, 2) and a degree 4 series in r = m / c -
 * 1, |r| <= 1/512, for its mantissa m.  m - c is exact, the series'
 * truncation is under 6e-15 and ln 2 is split so that its multiple is
 * exact, so the result is within 2e-14 of ln v (a unit or so of double's
 * last place there), and within 7.5e-15 where |ln v| is under 16: far
 * inside what its users allow.  Outside float's normal range std::log
 * decides. */
struct LnRow {
    double c, inv_c, ln_c;
};

struct LnRows {
    LnRow r[256];
};

[[gnu::noinline, gnu::cold]] LnRows form_ln_rows()
{
    LnRows t{};
    for (int j = 0; j < 256; j++) {
        double c = 1 + (j + 0.5) / 256;
        t.r[j] = {c, 1 / c, std::log(c)};
    }
    return t;
}

const LnRow *ln_rows()
{
    static const LnRows rows = form_ln_rows();
    return rows.r;
}

[[gnu::always_inline]] inline double ln_normal(float v, const LnRow *rows = ln_rows())
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const LnRow &row = rows[(bits >> 15) & 255];
    const double m = std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u);
    const double r = (m - row.c) * row.inv_c;
    const double series = r * (1 + r * (-1.0 / 2 + r * (1.0 / 3 - r * (1.0 / 4))));
    const double power = static_cast<int>(bits >> 23) - 127;
    return (power * LN2_HI + row.ln_c) + (series + power * LN2_LO);
}

[[gnu::always_inline]] inline double ln_float(float v)
{
    if (!(v >= FLT_MIN && v <= FLT_MAX)) return std::log(static_cast<double>(v));
    return ln_normal(v);
}

/* 2^(j/64) for j = 0 .. 63, from exp2 on first use, for exp2_one. */
struct Exp2Rows {
    double r[64];
};

[[gnu::noinline, gnu::cold]] Exp2Rows form_exp2_rows()
{
    Exp2Rows t{};
    for (int j = 0; j < 64; j++) t.r[j] = std::exp2(j / 64.0);
    return t;
}

const Exp2Rows &exp2_rows()
{
    static const Exp2Rows rows = form_exp2_rows();
    return rows;
}

/* Adding 1.5 2^52 rounds 64 y to a whole number n, which then fills the
 * low bits, in two's complement. */
constexpr double EXP2_SHIFT = 6755399441055744.0;

/* 2^y for y within (-1020, 1020), to within 6e-16 of its size: 2^(n/64)
 * for the nearest whole n to 64 y from the table (half a unit of the last
 * place), shifted by n / 64's whole part in the exponent, times e^r, r =
 * (y - n / 64) ln 2, by a degree 5 series.  y - n / 64 is exact and |r|
 * <= ln2 / 128, so the series' truncation is under 4e-17 and its
 * roundings, r's and the product's bring the rest. */
[[gnu::always_inline]] inline double exp2_one(double y, const Exp2Rows &rows = exp2_rows())
{
    const double big = y * 64 + EXP2_SHIFT, n = big - EXP2_SHIFT;
    const double r = (y - n * (1.0 / 64)) * LN2;
    const double series = 1 + r * (1 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120)))));
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(big);
    /* n's bits from the 7th up, in the exponent: 2^(n >> 6) */
    const std::uint64_t scale = (bits << 46) & 0xfff0000000000000u;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(rows.r[bits & 63] * series) + scale);
}

/* The fast form of the inverse of the vapour pressure curve, from the
 * log l of the vapour pressure. */
double temp_of_ln_vapor(double l)
{
    double a = std::exp(0.0915 * l) - 1.2035;
    return std::exp(0.0498646455 * l + 2.4082965 * LN10) - 7.08475 + 38.9114 * a * a;
}

/* Fahrenheit and back, for the heat index and the humiture. */
float k_to_f(float t) { return static_cast<float>(32.0 + 9.0 * (t - KELVIN) / 5.0); }
float f_to_k(float f) { return static_cast<float>(KELVIN + 5.0 * (f - 32.0) / 9.0); }

/* ln of the saturation vapour pressure at T: the reference form in
 * vapor_pr with ln 10 multiplied into its constants, ln T in place of
 * log10 T and one quotient 1/T. */
double ln_vapor(double T)
{
    double inv = 1 / T;
    return LN10 * 23.832241 - 5.02808 * std::log(T) - LN10 * 1.3816e-7 * std::exp(LN10 * 11.344 - LN10 * 0.0303998 * T)
           + LN10 * 8.132801e-3 * std::exp(LN10 * 3.49149 - LN10 * 1302.8844 * inv) - LN10 * 2949.076 * inv;
}

/* The saturation vapour pressure exp(ln_vapor) from 130 K to 400 K as a
 * polynomial in s = 2 (T - mid) on each kelvin, interpolating it at the
 * Chebyshev points of the kelvin; formed on first use.  The degree n
 * falls as ln e flattens: 9 below 180 K, 6 below 240 K and 5 above.  The
 * n+1-th derivative over e is about (d ln e / dT)^(n+1), so the
 * interpolation is within about 2 (d ln e / dT / 4)^(n+1) / (n+1)! of
 * the size of e: under 7e-13 with d ln e / dT at most 0.91 from 130 K,
 * 0.2 from 180 K and 0.1 from 240 K (below 130 K it rises to 5 near 100
 * K, and exp(ln_vapor) decides).  With the roundings of the values and of
 * the change to powers of s, e is within 9e-14 of its size of the
 * reference form over every float from 130 K to 400 K (exp(ln_vapor)
 * within 5e-13 elsewhere above 100 K), well inside the 2^-37 that
 * rounds_clear leaves. */
constexpr int CURVE_LO = 130, CURVE_HI = 400, CURVE_DEG = 9;
constexpr int CURVE_DEG6_FROM = 180, CURVE_DEG5_FROM = 240;

double vapor_of_ln(double T)
{
    return std::exp(ln_vapor(T));
}

/* The monomial coefficients c[0 .. DEG] in s of the polynomial that
 * interpolates f(mid + half s) at the DEG + 1 Chebyshev points of s in
 * [-1, 1]. */
template <int DEG, class F> void cheb_fit(F f, double mid, double half, double *c)
{
    constexpr int N = DEG + 1;
    constexpr double PI = 3.14159265358979323846;
    /* the monomial coefficients of the Chebyshev polynomials T_0 .. T_DEG,
     * from T_m+1 = 2 s T_m - T_m-1: small integers, exact */
    double cheb[N][N] = {};
    cheb[0][0] = 1;
    cheb[1][1] = 1;
    for (int m = 1; m + 1 < N; m++)
        for (int i = 0; i < N; i++)
            cheb[m + 1][i] = (i > 0 ? 2 * cheb[m][i - 1] : 0) - cheb[m - 1][i];
    double g[N];
    for (int k = 0; k < N; k++) g[k] = f(mid + half * std::cos(PI * (k + 0.5) / N));
    for (int i = 0; i < N; i++) c[i] = 0;
    for (int m = 0; m < N; m++) {
        double a = 0;
        for (int k = 0; k < N; k++) a += g[k] * std::cos(PI * m * (k + 0.5) / N);
        a *= (m == 0 ? 1.0 : 2.0) / N;
        for (int i = 0; i < N; i++) c[i] += a * cheb[m][i];
    }
}

struct VaporCurve {
    double c[CURVE_HI - CURVE_LO][CURVE_DEG + 1];   /* c[j][i]: s^i on kelvin 130 + j, 0 beyond its degree */
};

[[gnu::noinline, gnu::cold]] VaporCurve fit_vapor_curve()
{
    VaporCurve v{};
    for (int j = 0; j < CURVE_HI - CURVE_LO; j++) {
        const int kelvin = CURVE_LO + j;
        if (kelvin >= CURVE_DEG5_FROM)
            cheb_fit<5>(vapor_of_ln, kelvin + 0.5, 0.5, v.c[j]);
        else if (kelvin >= CURVE_DEG6_FROM)
            cheb_fit<6>(vapor_of_ln, kelvin + 0.5, 0.5, v.c[j]);
        else
            cheb_fit<CURVE_DEG>(vapor_of_ln, kelvin + 0.5, 0.5, v.c[j]);
    }
    return v;
}

/* The polynomial c[0] + c[1] s + ... + c[DEG] s^DEG by Horner's rule. */
template <int DEG> double horner(const double *c, double s)
{
    double v = c[DEG];
    for (int i = DEG - 1; i >= 0; i--) v = v * s + c[i];
    return v;
}

const VaporCurve &vapor_curve()
{
    static const VaporCurve curve = fit_vapor_curve();
    return curve;
}

/* vapor_curve's table once a call has formed it, else null: the curve's
 * fast way reads it with no test of first use (which would make it save
 * registers), and a call that finds none goes the far way and forms it. */
std::atomic<const VaporCurve *> vapor_table{nullptr};

/* temp_of_ln_vapor for l = ln e from -16 to 8 (e from 1e-7 to 2981 hPa)
 * as a polynomial of degree 5 in s = 4 (l - mid) on each half unit of l,
 * interpolating it at the 6 Chebyshev points there; formed on first use.
 * Its 6th derivative is under 6.3e-3 (the square's term, 0.183^6 38.9
 * e^(0.183 l) at most), so the interpolation is within 0.25^6 6.3e-3 /
 * (2^5 6!) = 7e-11 K, under 2e-13 of the temperature (a sweep over the
 * range finds 1.4e-13 at most); the roundings of the values and of the
 * change to powers of s keep it within 2e-13, far inside the 2^-37 of its
 * size that rounds_clear leaves.  Elsewhere temp_of_ln_vapor decides. */
constexpr double MOIST_LO = -16, MOIST_HI = 8, MOIST_PER_L = 2;
constexpr int MOIST_DEG = 5, MOIST_N = static_cast<int>((MOIST_HI - MOIST_LO) * MOIST_PER_L);

struct MoistCurve {
    double c[MOIST_N][MOIST_DEG + 1];   /* c[j][i]: s^i on the j-th half unit from -16 */
};

[[gnu::noinline, gnu::cold]] MoistCurve fit_moist_curve()
{
    MoistCurve v{};
    for (int j = 0; j < MOIST_N; j++)
        cheb_fit<MOIST_DEG>(temp_of_ln_vapor, MOIST_LO + (j + 0.5) / MOIST_PER_L, 0.5 / MOIST_PER_L, v.c[j]);
    return v;
}

const MoistCurve &moist_curve()
{
    static const MoistCurve curve = fit_moist_curve();
    return curve;
}

/* temp_of_vapor's reference form, out of line. */
[[gnu::noinline]] float temp_of_vapor_far(float e)
{
    double a = std::pow(static_cast<double>(e), 0.0915) - 1.2035;
    return static_cast<float>(std::pow(10.0, 0.0498646455 * std::log10(static_cast<double>(e)) + 2.4082965)
                              - 7.08475 + 38.9114 * a * a);
}

/* temp_of_vapor beyond the polynomials' range of ln e: temp_of_ln_vapor
 * where it rounds clear, else the reference form. */
[[gnu::noinline]] float temp_of_vapor_wide(float e)
{
    const double fast = temp_of_ln_vapor(std::log(static_cast<double>(e)));
    if (rounds_clear(fast)) return static_cast<float>(fast);
    return temp_of_vapor_far(e);
}

/* temp_of_vapor by the tables `curve` and `rows` (moist_curve's and
 * ln_rows'), which a caller in a loop keeps.  ln e's error of 7.5e-15
 * moves the fast form by under 2.5e-13 K (dT / d ln e is under 33 K),
 * 1.7e-15 of the temperature.  The polynomials' temperatures lie between
 * 145 K and 405 K, inside float's normal range. */
[[gnu::always_inline]] inline float temp_of_vapor_by(const MoistCurve &curve, const LnRow *rows, float e)
{
    if (!(e >= FLT_MIN && e <= FLT_MAX)) return temp_of_vapor_wide(e);
    const double l = ln_normal(e, rows);
    if (!(l >= MOIST_LO && l < MOIST_HI)) return temp_of_vapor_wide(e);
    const double at = (l - MOIST_LO) * MOIST_PER_L;
    const int j = static_cast<int>(at);
    const double fast = horner<MOIST_DEG>(curve.c[j], 2 * (at - j) - 1);
    if (clear_of_midpoint(fast)) return static_cast<float>(fast);
    return temp_of_vapor_far(e);
}

/* Inverse of the saturation vapour pressure curve, shared by temp_vapor_pr
 * and temp_on_mixrat; e must be positive. */
float temp_of_vapor(float e)
{
    return temp_of_vapor_by(moist_curve(), ln_rows(), e);
}

} // namespace

/* ---- Moisture ---- */

namespace {

/* vapor_pr beyond the polynomials' kelvins, beside a float midpoint or
 * before vapor_table is set (which it sets): the fast form through exp,
 * else the reference form. */
[[gnu::noinline]] float vapor_pr_far(double T, bool fast_tried)
{
    vapor_table.store(&vapor_curve(), std::memory_order_release);
    if (!fast_tried) {
        const double fast = vapor_of_ln(T);
        if (rounds_clear(fast)) return static_cast<float>(fast);
    }
    double log_e = 23.832241 - 5.02808 * std::log10(T)
                   - 1.3816e-7 * std::pow(10.0, 11.344 - 0.0303998 * T)
                   + 8.132801e-3 * std::pow(10.0, 3.49149 - 1302.8844 / T)
                   - 2949.076 / T;
    return static_cast<float>(std::pow(10.0, log_e));
}

/* vapor_pr past its tests of the argument, for a t that is not at or
 * below SMALL_ARG (nor is one that is not a number), as the humidities'
 * own tests and the adiabat's tree leave it: vapor_pr's tests would pass,
 * and the compiler keeps them after those. */
[[gnu::always_inline]] inline float vapor_above(float t)
{
    const double T = t;
    const VaporCurve *curve = vapor_table.load(std::memory_order_acquire);
    if (!(T >= CURVE_LO && T < CURVE_HI) || !curve) return vapor_pr_far(T, false);
    /* the kelvin's polynomial; s is exact */
    const int j = static_cast<int>(T) - CURVE_LO;
    const double *c = curve->c[j];
    const double s = 2 * (T - (CURVE_LO + j + 0.5));
    const double fast = T >= CURVE_DEG5_FROM   ? horner<5>(c, s)
                        : T >= CURVE_DEG6_FROM ? horner<6>(c, s)
                                               : horner<CURVE_DEG>(c, s);
    /* e lies between 1e-13 and 2500 hPa there, inside float's normal range */
    if (clear_of_midpoint(fast)) return static_cast<float>(fast);
    return vapor_pr_far(T, true);
}

/* The last dew point of rel_hum, by its bits, and its vapour pressure: a
 * table row asks the relative humidity of a level first, then the
 * condensation level, the wet bulb and the mixing ratio of the same dew
 * point.  vapor_above is a function of the bits of its argument alone, so
 * the kept value is its answer to the bit.  One entry, replaced by the
 * next relative humidity; only that fills it, for the others' own loops
 * over the levels never ask one dew point twice running and would pay
 * the store for nothing.  It starts as 0 for +0, vapor_pr's own answer. */
struct VaporMemo {
    std::uint32_t bits;
    float e;
};
thread_local VaporMemo last_vapor = {0, 0.0f};

/* vapor_pr of a t above 0 (or not a number), kept in last_vapor for the
 * calls that follow. */
[[gnu::always_inline]] inline float vapor_keep(float t)
{
    const float e = t < SMALL_ARG ? 0 : vapor_above(t);
    last_vapor = {std::bit_cast<std::uint32_t>(t), e};
    return e;
}

/* vapor_above, or last_vapor's where it holds t: for the humidities that
 * follow the relative humidity of a level's dew point.  The parcel's own
 * steps, whose temperatures are not a level's, and spec_hum, which no
 * row asks, go to vapor_above. */
[[gnu::always_inline]] inline float vapor_kept(float t)
{
    const VaporMemo &m = last_vapor;
    if (std::bit_cast<std::uint32_t>(t) == m.bits) return m.e;
    return vapor_above(t);
}

/* Vapour pressure of the argument: itself when it is small enough to be one,
 * else the saturation vapour pressure at that temperature (a dew point). */
[[gnu::always_inline]] inline float vapor_of(float temp)
{
    return temp <= SMALL_ARG ? temp : vapor_above(temp);
}

} // namespace

float vapor_pr(float t)
{
    if (t < 0) return FMISS;
    if (t < SMALL_ARG) return 0;
    return vapor_kept(t);
}

float temp_vapor_pr(float e)
{
    if (missing(e)) return FMISS;
    if (e <= 0) return 0;
    return temp_of_vapor(e);
}

namespace {

/* Mixing ratio of vapour pressure e at pressure pr (both positive). */
float mix_of_vapor(float e, float pr)
{
    /* Vapour at or above the total pressure has no mixing ratio; this also
     * keeps the divisor away from zero. */
    if (e >= pr) return FMISS;
    return static_cast<float>(EPS_GKG * e / (static_cast<double>(pr) - e));
}

/* The tests of a quantity and a pressure that the humidities, the
 * adiabats and the inverse of the mixing ratio make: true, with *out
 * missing where either is missing and else 0, where either is at or
 * below 0.  The missing value is below 0, so its tests wait behind that
 * one, which most calls pass. */
[[gnu::always_inline]] inline bool refused(float v, float pr, float *out)
{
    if (!(v <= 0 || pr <= 0)) return false;
    *out = any_missing({v, pr}) ? FMISS : 0;
    return true;
}

/* mix_ratio with the vapour pressure of `vapor`: vapor_kept for a
 * level's dew point, vapor_above for a parcel's temperature. */
template <float (*VAPOR)(float)> float mix_ratio_by(float temp, float pr)
{
    float out;
    if (refused(temp, pr, &out)) return out;
    return mix_of_vapor(temp <= SMALL_ARG ? temp : VAPOR(temp), pr);
}

} // namespace

float mix_ratio(float temp, float pr)
{
    return mix_ratio_by<vapor_kept>(temp, pr);
}

float spec_hum(float temp, float pr)
{
    float out;
    if (refused(temp, pr, &out)) return out;
    float e = vapor_of(temp);
    return static_cast<float>(EPS_GKG * e / pr);
}

float rel_hum(float t, float td)
{
    if (t <= 0 || td <= 0) return FMISS;
    if (t <= SMALL_ARG && td <= SMALL_ARG) return static_cast<float>(100.0 * td / t);
    float et = t < SMALL_ARG ? 0 : vapor_above(t);
    /* A vapour pressure of 0 (t taken as a vapour pressure but td not)
     * would divide by zero. */
    if (et <= 0) return FMISS;
    /* a table row asks the condensation level and the mixing ratio of td next */
    return static_cast<float>(100.0 * vapor_keep(td) / et);
}

float dew_temp(float temp, float rh)
{
    if (missing(rh) || temp <= 0) return FMISS;
    rh = std::clamp(rh, 2.0f, 100.0f);
    const float td = temp_vapor_pr(static_cast<float>(static_cast<double>(vapor_pr(temp)) * rh / 100.0));
    /* The inverse of the vapour curve is not its exact inverse: near 100 %
     * it lands up to 0.04 K above the temperature, and a dew point is never
     * above its temperature. */
    return std::min(td, temp);
}

float temp_on_mixrat(float w, float pr)
{
    float out;
    if (refused(w, pr, &out)) return out;
    float e = static_cast<float>(static_cast<double>(w) * pr / (EPS_GKG + w));
    return temp_of_vapor(e);
}

/* ---- Potential temperatures and adiabats ---- */

namespace {

/* (pr / 1000)^kappa for a float pr = 2^E m in float's normal range:
 * 2^(kappa E) / 1000^kappa and c^kappa for the nearest of 256 centres c
 * in [1, 2) to its mantissa m from tables (each within a unit of the last
 * place), times (1 + r)^kappa, r = m / c - 1 as in ln_normal, |r| <=
 * 1/512, by a degree 4 series whose truncation is under 9e-16: within
 * 2e-15 of its size in all.  Formed on first use. */
struct KappaRow {
    double c, inv_c, c_kappa;
};

struct KappaRows {
    KappaRow r[256];
    double two_kappa[254];   /* 2^(kappa E) / 1000^kappa for E = -126 .. 127 */
};

[[gnu::noinline, gnu::cold]] KappaRows form_kappa_rows()
{
    KappaRows t{};
    for (int j = 0; j < 256; j++) {
        const double c = 1 + (j + 0.5) / 256;
        t.r[j] = {c, 1 / c, std::pow(c, KAPPA)};
    }
    /* in long double, where there is one: kappa (E - log2 1000) reaches 39,
     * whose rounding in double would cost 3e-15 of the power */
    for (int e = -126; e <= 127; e++) {
        const long double y = static_cast<long double>(KAPPA) * (e - std::log2(static_cast<long double>(P_REF)));
        t.two_kappa[e + 126] = static_cast<double>(std::exp2(y));
    }
    return t;
}

const KappaRows &kappa_rows()
{
    static const KappaRows rows = form_kappa_rows();
    return rows;
}

/* The binomial series of (1 + r)^kappa to r^4. */
constexpr double KAPPA_2 = KAPPA * (KAPPA - 1) / 2, KAPPA_3 = KAPPA_2 * (KAPPA - 2) / 3,
                 KAPPA_4 = KAPPA_3 * (KAPPA - 3) / 4;

[[gnu::always_inline]] inline double kappa_power(float pr, const KappaRows &rows = kappa_rows())
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(pr);
    const KappaRow &row = rows.r[(bits >> 15) & 255];
    const double m = std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u);
    const double r = (m - row.c) * row.inv_c;
    const double series = 1 + r * (KAPPA + r * (KAPPA_2 + r * (KAPPA_3 + r * KAPPA_4)));
    return rows.two_kappa[(bits >> 23) - 1] * row.c_kappa * series;
}

/* dry_power's reference form through pow, out of line. */
[[gnu::noinline]] float dry_power_far(float t, float pr, bool up)
{
    return static_cast<float>(t * std::pow(up ? P_REF / pr : pr / P_REF, KAPPA));
}

/* t (1000 / pr)^kappa with `up`, as pot_temp forms it, else t (pr /
 * 1000)^kappa, as temp_on_dryad does.  The fast form, t / kappa_power or
 * t kappa_power, is within 2.5e-15 of its size, and pow's within 3e-16
 * (the quotient of pr and 1000 rounds to within 2^-53 before its power of
 * 0.286): far inside the 2^-37 that rounds_clear leaves, so where the
 * fast form rounds clear both give the same float.  Elsewhere, and for pr
 * outside float's normal range, pow decides. */
[[gnu::always_inline]] inline float dry_power(float t, float pr, bool up)
{
    if (pr >= FLT_MIN && pr <= FLT_MAX) {
        const double f = kappa_power(pr), d = up ? t / f : t * f;
        if (rounds_clear(d)) return static_cast<float>(d);
    }
    return dry_power_far(t, pr, up);
}

/* thetae_on_satad's value t (1000 / pr)^kappa / e^(-LV_CP w / t), for a
 * temperature t, its mixing ratio w and f = (pr / 1000)^kappa within
 * 2e-15: t / f times 2^y, y = log2 e LV_CP w / t.  The quotient LV_CP w /
 * t is the very one of thetae_on_satad's exponent, and for |y| under 150
 * y is within 3.5e-14 of its value times log2 e (the rounding of the
 * product and log2 e's own), so the result is within 3e-14 of
 * thetae_on_satad's before its rounding to float (pow and exp each within
 * a unit of the last place), far inside the 2^-37 of rounds_clear.  0
 * where y leaves that range. */
double thetae_near(float t, float w, double f)
{
    const double y = LOG2E * (LV_CP * w / t);
    return y > -150 && y < 150 ? t / f * exp2_one(y) : 0;
}

} // namespace

float pot_temp(float temp, float pr)
{
    if (temp <= 0 || pr <= 0) return FMISS;
    return dry_power(temp, pr, true);
}

float temp_on_dryad(float pot, float pr)
{
    float out;
    if (refused(pot, pr, &out)) return out;
    return dry_power(pot, pr, false);
}

float virt_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return FMISS;
    if (dewp == 0) return temp;
    float w = dewp <= SMALL_ARG ? dewp : mix_ratio(dewp, pr);
    if (missing(w)) return FMISS;
    return static_cast<float>((1.0 + 0.609 * w / 1000.0) * temp);
}

float virt_pot_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return FMISS;
    if (dewp == 0) return pot_temp(temp, pr);
    /* A pressure of 0 would divide by zero below; pot_temp refuses it too. */
    if (pr == 0) return FMISS;
    float tv = virt_temp(temp, dewp, pr);
    if (missing(tv)) return FMISS;
    return dry_power(tv, pr, true);
}

float thetae_on_satad(float temp, float pr)
{
    float out;
    if (refused(temp, pr, &out)) return out;
    float w = mix_ratio_by<vapor_above>(temp, pr);
    if (missing(w)) return 0;
    if (pr >= FLT_MIN && pr <= FLT_MAX) {
        const double d = thetae_near(temp, w, kappa_power(pr));
        if (rounds_clear(d)) return static_cast<float>(d);
    }
    return static_cast<float>(temp * std::pow(P_REF / pr, KAPPA) / std::exp(-LV_CP * w / temp));
}

namespace {

/* Rounds of the saturated adiabat's bisection, and the places of its
 * tree's nodes from coldest to warmest: 1 .. 4095, with 0 and 4096 for
 * beyond either end. */
constexpr int SATAD_ROUNDS = 12;
constexpr int SATAD_PLACES = 1 << SATAD_ROUNDS;
constexpr int SATAD_ROOT = SATAD_PLACES / 2;

/* The tree's nodes from coldest to warmest are 133.16 K + k 120/2048 K,
 * k = 1 .. 4095 (to within float's rounding of the steps). */
constexpr double SATAD_COLDEST = 253.16 - 120.0;
constexpr double SATAD_PER_K = (1 << (SATAD_ROUNDS - 1)) / 120.0;

/* A bound below the factor (1000 / pr)^kappa up to 2000 hPa, where it is
 * 0.8202, and below 1 + kappa ln(1000 / pr), where that is 0.8017; how
 * far the quick test's log may lie from the one of the exact comparison;
 * and the least difference pot e^a - theta that the quick test lets decide
 * a round, over the sqrt(2e-5) = 0.004472 K at which a round stops (see
 * temp_on_satad). */
constexpr double EXNER_LO = 0.8;
constexpr double SATAD_SLACK = 1.1e-7;
constexpr double SATAD_CLEAR = 0.0046;

/* The bisection visits the nodes of one fixed tree of temperatures: 253.16 K
 * (-20 C), its children 60 K below and above, theirs 30 K from them, and
 * so on down 12 levels.  From coldest to warmest the nodes lie 120/2048 K
 * apart (to within float's rounding of the steps); the node at place k
 * stands as many levels above the lowest as k has trailing zero bits, and
 * its children are at k -+ 2^(zeros - 1).  Each node's temperature (formed
 * by the very steps of the rounds), saturation vapour pressure, ln T and
 * the terms of the quick test in temp_on_satad are formed once, on first
 * use, and so is the answer of a walk that runs out between two
 * neighbouring places.  `ordered` tells whether the nodes from coldest to
 * warmest meet what lets one quick test speak for all nodes beyond it
 * (see satad_bracket). */
struct SatadTree {
    float t[SATAD_PLACES];
    float e[SATAD_PLACES];
    double ln_t[SATAD_PLACES];
    double a_per_w[SATAD_PLACES];   /* -LV_CP / t */
    double inv_t[SATAD_PLACES];     /* 1 / t */
    double w_rise[SATAD_PLACES];    /* d ln e / dt - 1 / t there, for d ln (w / t) / dt: it only aims the search */
    double near[SATAD_PLACES];      /* the quick test's largest bound, at scale SATAD_CLEAR / EXNER_LO */
    float end[SATAD_PLACES];        /* end[k]: the answer when the walk runs out between k and k + 1 */
    double reach[SATAD_PLACES];     /* x + a fall at k below which k + 1 goes colder (see satad_bracket) */
    double fall[SATAD_PLACES];      /* the least relative rise of |a| from k to k + 1 */
    double back[SATAD_PLACES];      /* x - a rise at k above which k - 1 goes warmer */
    double rise[SATAD_PLACES];      /* the least relative fall of |a| from k to k - 1 */
    bool ordered;
};

/* The least relative rise of e over that of t between neighbouring nodes,
 * and the least room left between the rise of ln t and the fall of the
 * quick test's bound `near` (see satad_bracket). */
constexpr double SATAD_E_RISE = 1e-6;
constexpr double SATAD_LN_ROOM = 1e-11;

/* A bound on the relative change that the roundings of two places' w and
 * a bring to the ratio of their a (each under 2^-24 + 4 2^-53); and the
 * least a at which one test may bound the answer on both sides, so that
 * x's roundings stay under 1e-13 (see satad_bracket). */
constexpr double SATAD_W_ROUND = 2.5e-7;
constexpr double SATAD_A_LEAST = -100;

bool satad_ordered(const SatadTree &n)
{
    if (!(n.e[1] > 0)) return false;
    for (int i = 2; i < SATAD_PLACES; i++) {
        int m = i - 1;
        /* products of floats are exact in double */
        double rise = static_cast<double>(n.e[i]) * n.t[m], base = static_cast<double>(n.e[m]) * n.t[i];
        /* near = SATAD_SLACK + scale / t, scale at most SATAD_CLEAR / EXNER_LO */
        const double fall = SATAD_CLEAR / EXNER_LO * (n.inv_t[m] - n.inv_t[i]);
        if (!(n.t[i] > n.t[m]) || !(rise >= base * (1 + SATAD_E_RISE)) || !(n.a_per_w[i] >= n.a_per_w[m])
            || !(n.inv_t[i] <= n.inv_t[m]) || !(n.ln_t[i] - n.ln_t[m] >= fall + SATAD_LN_ROOM))
            return false;
    }
    return true;
}

/* e_k+1 t_k / (e_k t_k+1): how far e rises over t from place k to the
 * next (the products of floats are exact in double). */
double satad_e_over_t(const SatadTree &n, int k)
{
    return static_cast<double>(n.e[k + 1]) * n.t[k] / (static_cast<double>(n.e[k]) * n.t[k + 1]);
}

[[gnu::noinline, gnu::cold]] SatadTree form_satad_tree()
{
    SatadTree n{};
    n.t[SATAD_ROOT] = 253.16f;
    /* each level's step as the rounds halve it: 60 K below the root */
    for (int zeros = SATAD_ROUNDS - 1; zeros > 0; zeros--) {
        const float step = 120.0f / static_cast<float>(1 << (SATAD_ROUNDS - zeros));
        const int half = 1 << (zeros - 1);
        for (int k = 1 << zeros; k < SATAD_PLACES; k += 2 << zeros) {
            n.t[k - half] = n.t[k] - step;
            n.t[k + half] = n.t[k] + step;
        }
    }
    for (int k = 1; k < SATAD_PLACES; k++) {
        const double t = n.t[k];
        n.e[k] = vapor_above(n.t[k]);   /* vapor_pr's: the nodes lie above 133 K */
        n.ln_t[k] = std::log(t);
        n.a_per_w[k] = -LV_CP / n.t[k];
        n.inv_t[k] = 1 / t;
        n.w_rise[k] = std::max((ln_vapor(t + 0.01) - ln_vapor(t - 0.01)) / 0.02, n.inv_t[k]) - n.inv_t[k];
        n.near[k] = SATAD_SLACK + SATAD_CLEAR / EXNER_LO * n.inv_t[k];
    }
    /* the last round, at the leaf of the two, steps half a spacing
     * towards the other */
    const float last_step = 120.0f / static_cast<float>(SATAD_PLACES);
    for (int k = 0; k < SATAD_PLACES; k++)
        n.end[k] = k % 2 ? n.t[k] + last_step : n.t[k + 1] - last_step;
    /* From a place to the next warmer one x falls by ln t's rise and
     * by a's fall (see satad_bracket): reach and back hold the first
     * less the largest bound of the quick test there and room for the
     * roundings, fall and rise the least relative change of |a|, e
     * over t less w's roundings.  Bounds no x passes leave the ends to
     * the bounds' own tests. */
    for (int k = 0; k < SATAD_PLACES; k++) {
        n.reach[k] = -HUGE_VAL;
        n.back[k] = HUGE_VAL;
        n.fall[k] = n.rise[k] = 0;
        if (k >= 1 && k + 1 < SATAD_PLACES) {
            n.reach[k] = n.ln_t[k + 1] - n.ln_t[k] - n.near[k + 1] - SATAD_LN_ROOM;
            n.fall[k] = std::max(satad_e_over_t(n, k) * (1 - SATAD_W_ROUND) - 1, 0.0);
        }
        if (k >= 2) {
            n.back[k] = n.near[k - 1] + SATAD_LN_ROOM - (n.ln_t[k] - n.ln_t[k - 1]);
            n.rise[k] = std::max(1 - (1 + SATAD_W_ROUND) / satad_e_over_t(n, k - 1), 0.0);
        }
    }
    n.ordered = satad_ordered(n);
    return n;
}

[[gnu::always_inline]] inline const SatadTree &satad_tree()
{
    static const SatadTree tree = form_satad_tree();
    return tree;
}

/* e^a for -700 <= a <= 0 to within 2e-9 of its size: a power of two
 * times a degree 8 polynomial on [-ln2/2, ln2/2].  It only steers the
 * adiabat's bisection where the answer is far from in doubt. */
double rough_exp(double a)
{
    /* adding and taking away 1.5 2^52 rounds to the nearest whole number,
     * as nearbyint does, for |a LOG2E| far below 2^51 */
    double k = (a * LOG2E + EXP2_SHIFT) - EXP2_SHIFT;
    double r = (a - k * LN2_HI) - k * LN2_LO;
    double p = 1 + r * (1 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720
                    + r * (1.0 / 5040 + r * (1.0 / 40320))))))));
    const auto scale = std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023) << 52);
    return p * scale;
}

/* The last pot of temp_on_satad and its log, and for its last answers
 * the places where the search put x's crossing of 0 against ln(1000 / pr)
 * of their pressures, as the terms of the curve through the last three:
 * an ascent asks for one pot at a run of pressures, and the next
 * crossing lies near that curve. */
struct LnPot {
    float pot;
    double ln_pot;
    const SatadTree *tree;   /* the tree the answers came from, where there are any */
    const LnRow *ln_rows;    /* and the log table, for a call that needs no tests of first use */
    int answers;             /* how many answers the terms below stand on, 0 .. 3 */
    double lnq, cross;       /* the last answer's */
    double lnq_before;       /* the one before's */
    double rise;             /* d cross / d lnq between the last two */
    double bend;             /* the second divided difference over the last three, 0 with two */
    double slope;            /* the curve's slope at the last: rise + (lnq - lnq_before) bend */
    double close;            /* twice the last step: how far ahead the curve aims close */
};
thread_local LnPot last_pot = {};

/* A coarse map of the crossing's place over ln(1000 / pr) = lnq from
 * -0.1 to 3 (1105 to 50 hPa) and ln pot from 5.3 to 6.1 (200 to 446 K),
 * for the calls that the curve of the last answers cannot aim (a new pot,
 * a jump in pressure): formed on first use by bisection on x over
 * continuous temperatures; read between its points by bilinear
 * interpolation to within a place or two.  It only aims the search. */
constexpr int GUESS_N = 32;
constexpr double GUESS_Q_LO = -0.1, GUESS_Q_HI = 3.0, GUESS_P_LO = 5.3, GUESS_P_HI = 6.1;
constexpr double GUESS_Q_PER = (GUESS_N - 1) / (GUESS_Q_HI - GUESS_Q_LO);
constexpr double GUESS_P_PER = (GUESS_N - 1) / (GUESS_P_HI - GUESS_P_LO);

struct SatadMap {
    double place[GUESS_N][GUESS_N];   /* place[i][j]: at lnq i / GUESS_Q_PER from GUESS_Q_LO, ln pot likewise */
};

[[gnu::noinline, gnu::cold]] SatadMap form_satad_map()
{
    SatadMap m{};
    for (int i = 0; i < GUESS_N; i++)
        for (int j = 0; j < GUESS_N; j++) {
            const double lnq = GUESS_Q_LO + i / GUESS_Q_PER, ratio = KAPPA * lnq - (GUESS_P_LO + j / GUESS_P_PER);
            const double pr = P_REF * std::exp(-lnq);
            double lo = SATAD_COLDEST, hi = SATAD_COLDEST + SATAD_PLACES / SATAD_PER_K;
            for (int round = 0; round < 24; round++) {
                const double t = 0.5 * (lo + hi), e = vapor_of_ln(t);
                const bool warmer = e < pr && -LV_CP * EPS_GKG * e / (pr - e) / t - std::log(t) - ratio > 0;
                (warmer ? lo : hi) = t;
            }
            m.place[i][j] = (0.5 * (lo + hi) - SATAD_COLDEST) * SATAD_PER_K;
        }
    return m;
}

const SatadMap &satad_map()
{
    static const SatadMap map = form_satad_map();
    return map;
}

/* Where the crossing may lie at lnq for a pot of log ln_pot: on the curve
 * through the last crossings when lnq is no farther from the last than
 * twice the last step (*close set), else on the map, else at the last,
 * else at the root. */
double satad_guess(double lnq, double ln_pot, bool *close)
{
    const LnPot &h = last_pot;
    const double ahead = lnq - h.lnq;
    *close = h.answers >= 2 && std::fabs(ahead) <= h.close;
    if (*close) return h.cross + ahead * (h.slope + ahead * h.bend);
    const double qi = (lnq - GUESS_Q_LO) * GUESS_Q_PER, pj = (ln_pot - GUESS_P_LO) * GUESS_P_PER;
    if (qi >= 0 && qi < GUESS_N - 1 && pj >= 0 && pj < GUESS_N - 1) {
        const int i = static_cast<int>(qi), j = static_cast<int>(pj);
        const double fi = qi - i, fj = pj - j;
        const auto &p = satad_map().place;
        return (1 - fi) * ((1 - fj) * p[i][j] + fj * p[i][j + 1])
               + fi * ((1 - fj) * p[i + 1][j] + fj * p[i + 1][j + 1]);
    }
    return h.answers == 0 ? SATAD_ROOT : h.cross;
}

/* Adds the crossing of an answer at lnq to the curve's terms. */
[[gnu::always_inline]] inline void satad_remember(double lnq, double cross)
{
    LnPot &h = last_pot;
    const double step = lnq - h.lnq, span = lnq - h.lnq_before;
    if (h.answers == 0 || step == 0) {
        h.answers = 1;
    } else {
        const double rise = (cross - h.cross) / step;
        h.bend = h.answers > 1 && span != 0 ? (rise - h.rise) / span : 0;
        h.answers = h.answers > 1 && span != 0 ? 3 : 2;
        h.rise = rise;
        h.slope = rise + step * h.bend;
    }
    h.close = 2 * std::fabs(step);
    h.lnq_before = h.lnq;
    h.lnq = lnq;
    h.cross = cross;
}

/* x at place k, the log the quick test goes by, and *a the exponent
 * -LV_CP w / t; false where the vapour there is not below pr (mix_of_vapor
 * has no ratio: the round goes colder). */
bool satad_x(const SatadTree &tree, int k, float pr, double ln_ratio, double *x, double *a)
{
    const float e = tree.e[k];
    if (e >= pr) return false;
    const float w = static_cast<float>(EPS_GKG * e / (static_cast<double>(pr) - e));
    *a = w * tree.a_per_w[k];
    *x = *a - tree.ln_t[k] - ln_ratio;
    return true;
}

/* The quick test of one round at place k: +1 to go warmer, -1 colder, 0
 * where the round must be formed in full; *x is the log it went by and
 * *a the exponent, where formed.  `scale` sets its bound (see
 * temp_on_satad). */
int satad_quick(const SatadTree &tree, int k, float pr, double ln_ratio, double scale, double *x, double *a)
{
    if (!satad_x(tree, k, pr, ln_ratio, x, a)) return -1;
    if (std::fabs(*x) > SATAD_SLACK + scale * tree.inv_t[k]) return *x > 0 ? 1 : -1;
    return 0;
}

/* The quick test at place k by its largest bound near, from x formed:
 * +1 to go warmer, -1 colder, 0 where it cannot tell. */
[[gnu::always_inline]] inline int satad_near_turn(const SatadTree &tree, int k, double x)
{
    return x > tree.near[k] ? 1 : x < -tree.near[k] ? -1 : 0;
}

/* The whole part of a place (t - SATAD_COLDEST) SATAD_PER_K, held within
 * -4100 .. 4100 (a place only aims the search). */
int satad_floor(double place)
{
    constexpr double LIMIT = SATAD_PLACES + 4;
    if (!(place > -LIMIT)) place = -LIMIT;
    if (!(place < LIMIT)) place = LIMIT;
    return static_cast<int>(place + 2 * LIMIT) - static_cast<int>(2 * LIMIT);
}

/* The slope of x(t) at place k, whose exponent went by a: a (d ln w / dt
 * - 1 / t) - 1 / t, with d ln w / dt taken as d ln e / dt.  It only aims
 * the search. */
double satad_slope(const SatadTree &tree, int k, double a)
{
    return a * tree.w_rise[k] - tree.inv_t[k];
}

/* Tests beyond which the search leaves the rest to the walk. */
constexpr int SATAD_MAX_TESTS = 12;

/* The places between which the answer lies, as quick tests bound it: the
 * walk from the root reaches the node between cold and warm with the most
 * trailing zeros, and forms the rounds from there; `near`, where set, is a
 * place between them whose quick test could not tell.  `cross` is where
 * x crosses 0, for the next call to aim by. */
struct SatadBounds {
    int cold = 0, warm = SATAD_PLACES, near = 0;
    double cross = SATAD_ROOT;
};

/* The place below the answer where a test at place k that went warmer
 * (turn > 0) or colder by x and a bounds it on both sides, x lying clear
 * of reach or back (see satad_bracket); else -1. */
int satad_pair(const SatadTree &tree, int k, int turn, double x, double a)
{
    if (!(a > SATAD_A_LEAST)) return -1;
    if (turn > 0 && x + a * tree.fall[k] < tree.reach[k]) return k;
    if (turn < 0 && x < 0 && x - a * tree.rise[k] > tree.back[k]) return k - 1;
    return -1;
}

/* What the tests tell besides the bounds: x at the bounds, and Newton's
 * step from a test that bounded both sides, for the crossing. */
struct SatadTested {
    double x_cold = 0, x_warm = 0;   /* 0 where not formed */
    double newton = -1;              /* -1 where no test bounded both sides */
};

/* Sets cold or warm (or near) from a test at place k that went by x and
 * a (x 0 where not formed), and both where it bounds both sides. */
[[gnu::always_inline]] inline void satad_bound(const SatadTree &tree, SatadBounds &b, SatadTested &s, int k, int turn,
                                               double x, double a)
{
    if (turn > 0) {
        b.cold = k;
        s.x_cold = x;
    } else if (turn < 0) {
        b.warm = k;
        s.x_warm = x;
    } else {
        b.near = k;
        return;
    }
    const int below = satad_pair(tree, k, turn, x, a);
    if (below < 0) return;
    b.cold = std::max(b.cold, below);
    b.warm = std::min(b.warm, below + 1);
    s.newton = k - x * SATAD_PER_K / satad_slope(tree, k, a);
}

/* Whether the bounds leave the walk one round or none. */
bool satad_bounded(const SatadBounds &b)
{
    return b.warm - b.cold == 1 || (b.warm - b.cold == 2 && b.near == b.cold + 1);
}

/* Narrows the places between which the answer lies, from (0, 4096), by
 * quick tests aimed from `guess`, a place (t - SATAD_COLDEST) SATAD_PER_K
 * where x may cross 0 (`close` where it comes from the last answers'
 * curve).  A quick test that goes warmer at place C speaks for every
 * place colder than C, one that goes colder at W for every place warmer
 * than W, and neither can stop: so the walk from the root goes by them
 * into the places between cold and warm.
 *
 * The tree's nodes are `ordered`: from cold to warm, e rises by over 1e-6
 * more than t does (relatively), so w = 622 e / (pr - e), even with the
 * roundings of e, of w (both under 1.3e-7) and of -LV_CP / t, gives a
 * product a = w (-LV_CP / t) that does not rise, and every step of x = a
 * - ln t - ln_ratio rounds monotonically: x does not rise from cold to
 * warm.  So a place warmer than W has x at most W's, under -near of W,
 * which is at most its own -near (near = SATAD_SLACK + scale / t falls
 * as t rises); or its vapour passes the pressure, as W's may: it goes
 * colder.  A place P colder than C has a no lower than C's, ln t lower by
 * at least near_P - near_C + 1e-11 (checked over the tree for the largest
 * scale), and C's x > 0 bounds |a - ln t| by 89 and |x| by 230 (pot and
 * pr are floats up to 2000 hPa), so the roundings of x are under 1e-13:
 * x_P > x_C + near_P - near_C > near_P, and it goes warmer.  Neither can
 * stop, for a round stops only where |x| <= near.
 *
 * The same order bounds x beyond a tested place.  From a place k to the
 * next warmer one, ln t rises by its gap in the tree, and |a| = 622 e /
 * (pr - e) LV_CP / t rises by at least the factor e_k+1 t_k / (e_k
 * t_k+1) (pr - e falls), less the roundings of w and a (under 2.5e-7
 * for the two): by fall[k] of |a_k|.  So x_k+1 <= x_k + a_k fall[k] -
 * the gap, to within 1e-13 of roundings where a_k > -100 (|a - ln t| is
 * then under 110, ln_ratio under 140 as pot and pr are floats, and x
 * under 6 where it passes the tests below).  Where C's x + a fall[C]
 * lies below reach[C], the gap less the largest bound near of C + 1 and
 * 1e-11 of room, C + 1 has x under its -near (or its vapour passes the
 * pressure) and goes colder: one test bounds the answer on both sides.
 * Likewise where W's x, formed, less a rise[W] lies above back[W], W - 1
 * has x over its near and goes warmer.  The guess and Newton's steps on
 * x only pick the places tested; the tests decide. */
SatadBounds satad_bracket(const SatadTree &tree, double guess, bool close, float pr, double ln_ratio, double scale)
{
    SatadBounds b;
    SatadTested s;
    int k = std::clamp(satad_floor(guess), 1, SATAD_PLACES - 1);
    double x = 0, a = 0;
    int turn = satad_quick(tree, k, pr, ln_ratio, scale, &x, &a);
    satad_bound(tree, b, s, k, turn, x, a);
    if (close && !satad_bounded(b)) {
        /* A close guess: mostly k and its neighbour on the crossing's side
         * bound it, or a place there that needs its round in full and the
         * next beyond; where k itself needs it, its two neighbours. */
        const int first = k, dir = turn;
        for (int step = 0; step < 2; step++) {
            const int next = dir != 0 ? k + dir : first + 1 - 2 * step;
            if (next <= 0 || next >= SATAD_PLACES) break;
            k = next;
            x = 0;
            turn = satad_quick(tree, k, pr, ln_ratio, scale, &x, &a);
            satad_bound(tree, b, s, k, turn, x, a);
            if (dir != 0 && turn != 0) break;
        }
    }
    for (int tests = 0; !satad_bounded(b) && tests < SATAD_MAX_TESTS; tests++) {
        int next;
        if (turn != 0 && x == 0) {
            /* vapour above the pressure: no log to aim by */
            next = (b.cold + b.warm) / 2;
        } else {
            /* Newton's step on x(t); the next test is the crossing's
             * neighbour on the far side from k */
            const int below = satad_floor(k - x * SATAD_PER_K / satad_slope(tree, k, a));
            if (turn > 0)
                next = below > k ? below : k + 1;
            else if (turn < 0)
                next = below + 1 < k ? below + 1 : k - 1;
            else
                next = k + 1;
        }
        next = std::clamp(next, b.cold + 1, b.warm - 1);
        if (next == b.near) next = b.near - 1 > b.cold ? b.near - 1 : b.near + 1;
        k = next;
        x = 0;
        turn = satad_quick(tree, k, pr, ln_ratio, scale, &x, &a);
        satad_bound(tree, b, s, k, turn, x, a);
    }
    /* the crossing between the bounds in proportion to their x, else
     * Newton's from a bound that set its neighbour */
    b.cross = s.x_cold > 0 && s.x_warm < 0 ? b.cold + (b.warm - b.cold) * s.x_cold / (s.x_cold - s.x_warm)
              : s.newton >= 0                ? s.newton
                                             : 0.5 * (b.cold + b.warm);
    return b;
}

/* pot_temp's factor (1000 / pr)^kappa for ln(1000 / pr) = lnq, as
 * satad_turn takes it (see there). */
[[gnu::always_inline]] inline double satad_exner(double lnq)
{
    return exp2_one(KAPPA * LOG2E * lnq);
}

/* One round of the saturated adiabat's bisection at place k (temperature
 * t): +1 to go warmer, -1 colder, 0 to stop there. */
int satad_turn(const SatadTree &tree, int k, float t, float pot, float pr, double exner)
{
    float w = mix_of_vapor(tree.e[k], pr);
    /* exner is pot_temp's factor (1000 / pr)^kappa through exp2_one of
     * kappa log2 e ln(1000 / pr), within 2e-14 of pow's; where t exner
     * rounds clear of a float midpoint both give the same theta, elsewhere
     * pot_temp decides */
    double th = t * exner;
    float theta = rounds_clear(th) ? static_cast<float>(th) : pot_temp(t, pr);
    /* Saturation vapour above the total pressure: far too warm. */
    float diff;
    if (missing(w)) {
        diff = -theta;
    } else {
        /* Below a theta of 1e6 K, e^a by exp2_one (within 2e-13 of
         * exp's for a down to -700) puts the difference within 2e-7 K of
         * the exact one's, so where it lies 0.00448 K or more from 0 the
         * exact one rounds to a float of the same sign whose square is
         * over 2e-5, and where under 0.00447 K to one whose square is
         * under.  Above it (pr under 1e-9 hPa), where the difference is
         * over 0.01 K either way, its rough form decides as it always
         * did: the exact one has the same sign and is too large to stop
         * at.  Elsewhere the exact form decides. */
        double a = -LV_CP * w / t;
        if (a >= -700 && a <= 0) {
            if (theta < 1e6) {
                double near = pot * exp2_one(a * LOG2E) - theta;
                if (near >= 0.00448 || near <= -0.00448) return near > 0 ? 1 : -1;
                if (near < 0.00447 && near > -0.00447) return 0;
            } else {
                double rough = pot * rough_exp(a) - theta;
                if (rough > 0.01 || rough < -0.01) return rough > 0 ? 1 : -1;
            }
        }
        diff = static_cast<float>(pot * std::exp(a) - theta);
    }
    if (static_cast<double>(diff) * diff < 2e-5) return 0;
    return diff > 0 ? 1 : -1;
}

/* The bisection's rounds from the node at place k down, as a walk from
 * the root forms them once it gets there. */
float satad_walk(const SatadTree &tree, int k, float pot, float pr, double lnq, double ln_ratio, double scale,
                 bool by_log)
{
    int zeros = std::countr_zero(static_cast<unsigned>(k));
    float t = tree.t[k];
    float step = 120.0f / static_cast<float>(1 << (SATAD_ROUNDS - 1 - zeros));
    double exner = 0;
    for (;; zeros--) {
        double x, a;
        int turn = by_log ? satad_quick(tree, k, pr, ln_ratio, scale, &x, &a)
                          : tree.e[k] >= pr ? -1 : 0;
        if (turn == 0) {
            if (exner == 0) exner = satad_exner(lnq);
            turn = satad_turn(tree, k, t, pot, pr, exner);
        }
        if (turn == 0) break;
        step /= 2;
        t += turn > 0 ? step : -step;
        if (zeros == 0) break;
        k += turn > 0 ? 1 << (zeros - 1) : -(1 << (zeros - 1));
    }
    return t;
}

/* The answer where the bounds leave the walk one round or none, else the
 * walk's; `near` where set is formed in full. */
float satad_answer(const SatadTree &tree, const SatadBounds &b, float pot, float pr, double lnq, double ln_ratio,
                   double scale, bool by_log)
{
    if (b.warm - b.cold == 1) return tree.end[b.cold];
    if (b.warm - b.cold == 2 && b.near == b.cold + 1) {
        /* the one node between: its round in full, and after it the walk
         * runs out beside it */
        const int turn = satad_turn(tree, b.near, tree.t[b.near], pot, pr, satad_exner(lnq));
        return turn == 0 ? tree.t[b.near] : tree.end[turn > 0 ? b.near : b.cold];
    }
    /* the place between cold and warm with most trailing zeros */
    const int last = b.warm - 1, h = std::bit_width(static_cast<unsigned>(b.cold ^ last)) - 1;
    return satad_walk(tree, last >> h << h, pot, pr, lnq, ln_ratio, scale, by_log);
}

/* The answer where the test at place k, which went by x and a (turn by
 * the largest bound near), did not bound it on both sides: the
 * neighbour on the crossing's side tested, or where a place between
 * needs its round in full, the bounds beyond it from its own x (see
 * satad_bracket: from a place's x, formed, x + a fall below reach shows
 * that the next warmer place goes colder, x - a rise above back that the
 * next colder one goes warmer) and its round.  The crossing is added to
 * the curve; -1 where these tests leave the answer open, with nothing
 * changed. */
[[gnu::noinline]] float satad_beside(const SatadTree &tree, int k, double x, double a, float pot, float pr,
                                     double lnq, double ln_ratio)
{
    const int turn = satad_near_turn(tree, k, x);
    int node = k;    /* the place whose round decides, between bounds node - 1 and node + 1 */
    if (turn != 0) {
        const int j = k + turn;
        double xj, aj;
        if (!satad_x(tree, j, pr, ln_ratio, &xj, &aj)) {
            /* vapour above the pressure: j goes colder */
            if (turn < 0) return -1;
            satad_remember(lnq, k + 0.5);
            return tree.end[k];
        }
        const int tj = satad_near_turn(tree, j, xj);
        if (tj != 0) {
            /* j bounds the other side, or bounds both beyond k */
            const int below = tj != turn ? std::min(k, j) : satad_pair(tree, j, tj, xj, aj);
            if (below < 0) return -1;
            satad_remember(lnq, j - xj * SATAD_PER_K / satad_slope(tree, j, aj));
            return tree.end[below];
        }
        if (!(aj > SATAD_A_LEAST)) return -1;
        if (turn > 0 ? !(xj + aj * tree.fall[j] < tree.reach[j]) : !(xj - aj * tree.rise[j] > tree.back[j]))
            return -1;
        node = j;
        x = xj;
        a = aj;
    } else if (!(a > SATAD_A_LEAST && x + a * tree.fall[k] < tree.reach[k] && x - a * tree.rise[k] > tree.back[k])) {
        return -1;
    }
    const int round = satad_turn(tree, node, tree.t[node], pot, pr, satad_exner(lnq));
    satad_remember(lnq, node - x * SATAD_PER_K / satad_slope(tree, node, a));
    return round == 0 ? tree.t[node] : tree.end[round > 0 ? node : node - 1];
}

/* The answer at ln(1000 / pr) = lnq where the curve of the last two or
 * three answers aims close and one test at the place below its guess
 * bounds it on both sides (see satad_bracket), as along a parcel's
 * ascent, else satad_beside's, with the crossing added to the curve; -1
 * elsewhere, with nothing changed.  Its test takes the largest bound
 * near, that of scale SATAD_CLEAR / EXNER_LO, which speaks for every
 * smaller one. */
float satad_along(const SatadTree &tree, float pot, float pr, double lnq)
{
    /* answers come only from an ordered tree */
    const LnPot &h = last_pot;
    const double ahead = lnq - h.lnq;
    if (!(std::fabs(ahead) <= h.close)) return -1;
    const double guess = h.cross + ahead * (h.slope + ahead * h.bend);
    /* room for a neighbour on either side */
    if (!(guess >= 2 && guess < SATAD_PLACES - 2)) return -1;
    const int k = static_cast<int>(guess);
    const double ln_ratio = KAPPA * lnq - h.ln_pot;
    double x, a;
    if (!satad_x(tree, k, pr, ln_ratio, &x, &a)) return -1;
    const int below = satad_pair(tree, k, satad_near_turn(tree, k, x), x, a);
    if (below < 0) return satad_beside(tree, k, x, a, pot, pr, lnq, ln_ratio);
    satad_remember(lnq, k - x * SATAD_PER_K / satad_slope(tree, k, a));
    return tree.end[below];
}

/* temp_on_satad's search where satad_along leaves it: quick tests from
 * the guess of the curve or the map bound the answer, and the walk forms
 * what they leave.  lnq is formed here where it comes as NaN. */
[[gnu::noinline]] float satad_search(float pot, float pr, double lnq)
{
    const SatadTree &tree = satad_tree();
    if (std::isnan(lnq)) lnq = LN_P_REF - ln_float(pr);
    if (!(pot == last_pot.pot))
        last_pot = {pot, ln_float(pot), &tree, ln_rows(), 0, 0, 0, 0, 0, 0, 0, 0};
    const double ln_ratio = KAPPA * lnq - last_pot.ln_pot;
    const bool by_log = std::isfinite(ln_ratio);
    const double scale = SATAD_CLEAR / std::max(1 + KAPPA * lnq, EXNER_LO);
    /* The search starts where the last answers put this one (see
     * satad_guess); quick tests then bound the answer (see satad_bracket). */
    SatadBounds b;
    if (by_log && tree.ordered) {
        bool close;
        const double guess = satad_guess(lnq, last_pot.ln_pot, &close);
        b = satad_bracket(tree, guess, close, pr, ln_ratio, scale);
    }
    const float t = satad_answer(tree, b, pot, pr, lnq, ln_ratio, scale, by_log);
    if (by_log && tree.ordered) satad_remember(lnq, b.cross);
    return t;
}

} // namespace

/* Bisection from -20 C: the step halves each round, so 12 rounds bring
 * it down to 120/4096 K.  The temperatures stay above 133 K, so their
 * mixing ratio comes from the tree's vapour pressure and theta from
 * pot_temp's factor for pr, formed once: both to the bit what
 * mix_ratio and pot_temp give.
 *
 * A round compares pot e^a with theta = t exner, a = -LV_CP w / t.  The
 * log of their ratio, x = a - ln t - ln(exner / pot), is formed without
 * exp, to within 6.1e-8 where it is small (theta is rounded to float;
 * a, from the tree's -LV_CP / t, is within 5e-16 of its size of the
 * round's a; ln(1000 / pr) is within 3e-14).  exner is at least 1 +
 * kappa ln(1000 / pr) and at least 0.8 up to 2000 hPa; where x lies more
 * than 1.1e-7 plus scale / t = 0.0046 / (t times that bound) from 0,
 * the difference pot e^a - theta is over 0.0046 K either way (theta |x|
 * less its square's share, under 3e-5 of it, and float's rounding), so
 * the exact round goes by the sign of x and cannot stop, for it stops
 * below sqrt(2e-5) = 0.004472 K.  Only rounds nearer the answer are
 * formed in full, and only they need exner itself: 2 to the power kappa
 * log2 e ln(1000 / pr) (see satad_turn).  ln pot is kept from the last
 * call, for a parcel's ascent asks for one pot at many pressures.  An
 * infinite pot leaves the log without meaning, and its answers aim no
 * curve. */
float temp_on_satad(float pot, float pr)
{
    /* The answers of an ascent's calls go the shortest way, with no call
     * beyond: two answers for this pot have formed the tables.  Answers
     * come only for a pot above 0 (and a number), so the tests of pot
     * stand behind the match, and those of pr behind its own. */
    const LnPot &h = last_pot;
    if (pot == h.pot && h.answers >= 2 && pr >= FLT_MIN && pr <= 2000) {
        const double lnq = LN_P_REF - ln_normal(pr, h.ln_rows);
        const float t = satad_along(*h.tree, pot, pr, lnq);
        return t > 0 ? t : satad_search(pot, pr, lnq);
    }
    if (pot <= 0 || pr <= 0 || pr > 2000) return FMISS;
    return satad_search(pot, pr, std::nan(""));
}

namespace {

/* The condensation level's steps the plain way, for a w or theta that
 * the fast forms do not take: through temp_on_dryad, temp_on_mixrat and
 * pow. */
[[gnu::noinline, gnu::cold]] float lcl_far(float w, float theta, float ps, float *tl)
{
    float p = ps;
    float dry = temp_on_dryad(theta, p);
    float diff = temp_on_mixrat(w, p) - dry;
    for (int i = 0; i < 8 && static_cast<double>(diff) * diff > 1e-4; i++) {
        p = static_cast<float>(p * std::pow(2.0, 0.02 * diff));
        dry = temp_on_dryad(theta, p);
        diff = temp_on_mixrat(w, p) - dry;
    }
    *tl = dry;
    return p;
}

/* The two temperatures the condensation level's steps compare at p, the
 * dry adiabat's through theta and the mixing-ratio line's through w:
 * temp_on_dryad and temp_on_mixrat to the bit, by their fast forms with
 * the tables kept for the steps.  w is positive and finite, and theta
 * lies between 97 K (a pot_temp from over 100 K and up to 1100 hPa) and
 * 1e6 K, so that theta times a kappa_power, from 2e-12 to 1.5e10, lies
 * inside float's normal range. */
struct LclLines {
    float w, theta;
    const KappaRows &kappa;
    const MoistCurve &curve;
    const LnRow *ln;
    const Exp2Rows &powers;

    /* dry_power's; *f is kappa_power(p) where p lies in float's normal
     * range, else 0 */
    float dry(float p, double *f) const
    {
        *f = 0;
        if (p >= FLT_MIN && p <= FLT_MAX) {
            *f = kappa_power(p, kappa);
            const double d = theta * *f;
            if (clear_of_midpoint(d)) return static_cast<float>(d);
        }
        return temp_on_dryad(theta, p);
    }
    float moist(float p) const
    {
        if (!(p > 0)) return temp_on_mixrat(w, p);
        return temp_of_vapor_by(curve, ln, static_cast<float>(static_cast<double>(w) * p / (EPS_GKG + w)));
    }
};

/* Pressure of the condensation level of a parcel at ts, tds, ps, or
 * missing; *tl is the dry adiabat's temperature there, what lcl_temp
 * gives, for the last step has formed it already, and *fl the factor
 * (pl / 1000)^kappa of kappa_power, or 0 where the steps have none. */
float lcl_search(float ts, float tds, float ps, float *tl, double *fl)
{
    *tl = FMISS;
    *fl = 0;
    if (ts <= SMALL_ARG || tds <= SMALL_ARG || ps <= 0 || ps > 1100) return FMISS;
    /* mix_ratio(tds, ps), its tests passed */
    const float w = mix_of_vapor(vapor_kept(tds), ps);
    if (missing(w)) return FMISS;
    /* pot_temp(ts, ps), its factor formed once for it and the first step */
    double f = 0;
    float theta;
    if (ps >= FLT_MIN) {
        f = kappa_power(ps);
        const double d = ts / f;
        theta = rounds_clear(d) ? static_cast<float>(d) : pot_temp(ts, ps);
    } else {
        theta = pot_temp(ts, ps);
    }
    if (!(w > 0 && theta > 0 && theta < 1e6)) return lcl_far(w, theta, ps, tl);
    const LclLines lines{w, theta, kappa_rows(), moist_curve(), ln_rows(), exp2_rows()};
    float p = ps;
    /* the first dry temperature from that factor, where it was formed */
    float dry = f > 0 && clear_of_midpoint(theta * f) ? static_cast<float>(theta * f) : lines.dry(p, &f);
    float diff = lines.moist(p) - dry;
    /* Each refinement moves p by a factor 2^(diff/50); eight are plenty for
     * any parcel near the ground. */
    for (int i = 0; i < 8; i++) {
        if (static_cast<double>(diff) * diff <= 1e-4) break;
        /* 2^y and pow(2, y) agree to a unit or so of double's last place:
         * where that could round to another float, pow decides, as it
         * always did */
        const double y = 0.02 * diff;
        const double moved = p * (std::fabs(y) < 500 ? exp2_one(y, lines.powers) : std::exp2(y));
        p = static_cast<float>(rounds_clear(moved) ? moved : p * std::pow(2.0, y));
        dry = lines.dry(p, &f);
        diff = lines.moist(p) - dry;
    }
    *tl = dry;
    *fl = f;
    return p;
}

/* The last parcel lifted by lifted_thetae and its equivalent potential
 * temperature: a table row asks eq_pot_temp, wet_bulb and
 * wet_bulb_pot_temp of one level, and all three lift the same parcel. */
struct Lift {
    std::uint32_t in[3] = {0, 0, 0};    /* the bits of temperature, dew point, pressure */
    float thetae = 0;
    bool set = false;
};
thread_local Lift last_lift;

/* Equivalent potential temperature of the parcel lifted to its
 * condensation level; missing when it has none. */
float lifted_thetae(float temp, float dewp, float pr)
{
    const std::uint32_t in[3] = {std::bit_cast<std::uint32_t>(temp), std::bit_cast<std::uint32_t>(dewp),
                                 std::bit_cast<std::uint32_t>(pr)};
    if (last_lift.set && in[0] == last_lift.in[0] && in[1] == last_lift.in[1] && in[2] == last_lift.in[2])
        return last_lift.thetae;
    float tl;
    double fl;
    float pl = lcl_search(temp, dewp, pr, &tl, &fl);
    float thetae;
    if (!missing(pl) && tl > 0 && pl > 0) {
        /* thetae_on_satad's fast form with the steps' last factor */
        float w = mix_ratio_by<vapor_above>(tl, pl);
        double d = missing(w) || fl == 0 ? 0 : thetae_near(tl, w, fl);
        thetae = rounds_clear(d) ? static_cast<float>(d) : thetae_on_satad(tl, pl);
    } else {
        thetae = missing(pl) ? FMISS : thetae_on_satad(tl, pl);
    }
    std::copy(in, in + 3, last_lift.in);
    last_lift.thetae = thetae;
    last_lift.set = true;
    return thetae;
}

} // namespace

float eq_pot_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return FMISS;
    if (dewp == 0) return pot_temp(temp, pr);
    return lifted_thetae(temp, dewp, pr);
}

/* ---- Condensation level and wet bulb ---- */

float lcl_pres(float ts, float tds, float ps)
{
    float tl;
    double fl;
    return lcl_search(ts, tds, ps, &tl, &fl);
}

float lcl_temp(float ts, float ps, float pl)
{
    return temp_on_dryad(pot_temp(ts, ps), pl);
}

float conv_temp(float wbar, float pc, float pr)
{
    return temp_on_dryad(pot_temp(temp_on_mixrat(wbar, pc), pc), pr);
}

namespace {

/* Lifts the parcel to its condensation level and follows the saturated
 * adiabat to pressure pr_to; wet_bulb and wet_bulb_pot_temp share it.
 * Back at the parcel's own pressure the wet bulb lies between the dew
 * point and the temperature, and a saturated parcel's is its temperature,
 * but the adiabat's bisection stops anywhere within 120/4096 K of its
 * answer: a saturated level's wet bulb printed 0.1 C above its
 * temperature or below its dew point.  There the answer is held between
 * the two; the adiabat, and so the wet-bulb potential temperature of a
 * level away from 1000 hPa, keeps the parcel's theta-e. */
float wet_bulb_at(float temp, float dewp, float pr, float pr_to)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return FMISS;
    if (dewp == 0) return 0;
    float thetae = lifted_thetae(temp, dewp, pr);
    if (missing(thetae)) return FMISS;
    float wb = temp_on_satad(thetae, pr_to);
    if (pr_to != pr || missing(wb)) return wb;
    /* a dew point above the temperature bounds it from above */
    const float lo = std::min(temp, dewp), hi = std::max(temp, dewp);
    if (wb > hi) return hi;
    return wb < lo ? lo : wb;
}

} // namespace

float wet_bulb(float temp, float dewp, float pr)
{
    return wet_bulb_at(temp, dewp, pr, pr);
}

float wet_bulb_pot_temp(float temp, float dewp, float pr)
{
    return wet_bulb_at(temp, dewp, pr, static_cast<float>(P_REF));
}

/* ---- Interpolation ---- */

float interp_temp(float t1, float t2, float p1, float p2, float pr)
{
    if (p1 <= 0 || p2 <= 0) return FMISS;
    if (missing(t1) && missing(t2)) return FMISS;
    if (missing(t1)) return t2;
    if (missing(t2)) return t1;
    /* Equal pressures give no line to follow, and a pressure of 0 or below
     * has no logarithm. */
    if (p1 == p2 || pr <= 0) return FMISS;
    return static_cast<float>(t1 - std::log(static_cast<double>(pr) / p1) * (t2 - t1)
                                       / std::log(static_cast<double>(p1) / p2));
}

/* ---- Comfort indices ---- */

float heat_index(float temp, float dewp)
{
    if (temp < 0 || dewp < 0 || temp < dewp) return FMISS;
    float et = vapor_pr(temp);
    if (et <= 0) return FMISS; /* below 100 K: no vapour pressure to divide by */
    float T = k_to_f(temp);
    float RH = static_cast<float>(100.0 * vapor_pr(dewp) / et);
    float A = static_cast<float>(1.2 * (T - 68.0) + 60.8 + 0.0936 * RH);
    float value = A;
    if (A >= 77) {
        double t = T, r = RH;
        double t2 = t * t, t3 = t2 * t, r2 = r * r, r3 = r2 * r;
        value = static_cast<float>(16.0 + 0.185212 * t + 5.37941 * r - 0.100254 * t * r
                                   + 9.41695e-3 * t2 + 7.28898e-3 * r2 + 3.45372e-4 * t2 * r
                                   - 8.14971e-4 * t * r2 + 1.02102e-5 * t2 * r2 - 3.8646e-5 * t3
                                   + 2.91583e-5 * r3 + 1.42721e-6 * t3 * r + 1.97483e-7 * t * r3
                                   - 2.18429e-8 * t3 * r2 + 8.43296e-10 * t2 * r3
                                   - 4.81975e-11 * t3 * r3);
    }
    if (missing(value)) return FMISS;
    return f_to_k(value);
}

float humiture(float temp, float dewp)
{
    if (temp < 0 || dewp < 0) return FMISS;
    float e = vapor_pr(dewp);
    if (e < 21) return temp;
    /* The index is formed in Fahrenheit and returned in K like the input,
     * so both branches deliver one unit. */
    return f_to_k(static_cast<float>(k_to_f(temp) + (e - 21.0)));
}

float temp_hum_index(float temp, float dewp)
{
    if (temp < 0 || dewp < 0) return FMISS;
    return static_cast<float>(0.55 * temp + 0.2 * dewp + 17.5);
}

float wind_chill_temp(float temp, float ws)
{
    if (ws < 0 || temp < 0) return FMISS;
    if (ws < 2 || temp > SKIN_T) return temp;
    double v = std::min<double>(ws, CHILL_MAX_WIND);
    return static_cast<float>(SKIN_T - (0.474266 + 0.453843 * std::sqrt(v) - 0.0453843 * v)
                                       * (SKIN_T - temp));
}

float wind_chill_temp2(float temp, float ws)
{
    if (ws < 0 || temp < 0) return FMISS;
    float w = static_cast<float>(0.6215 * temp + 116.514
                                 + std::pow(static_cast<double>(ws), 0.16) * (0.4863 * temp - 146.774));
    return std::min(temp, w);
}

float wind_chill(float temp, float ws)
{
    if (ws < 0 || temp < 0) return FMISS;
    /* Air warmer than the skin takes no heat away; below 2 m/s the formula
     * is used with the calm speed itself. */
    if (temp > SKIN_T) return 0;
    double v = std::min<double>(ws, CHILL_MAX_WIND);
    return static_cast<float>((10.45 + 10.0 * std::sqrt(v) - v) * 1.1627 * (SKIN_T - temp));
}

/* ---- Pressure altitude ---- */

float pres_alt(float pres)
{
    if (pres <= 0) return FMISS; /* no logarithm or root of it */
    if (pres < 226.32f) return static_cast<float>(11000.0 + 6341.62 * std::log(226.32 / pres));
    float t = static_cast<float>(288.15 * std::pow(pres / 1013.25, 0.190263));
    return static_cast<float>((288.15 - t) / 0.0065);
}

float sfc_pr_alt(float alt, float el)
{
    if (alt <= 0 || missing(el)) return FMISS;
    double ratio = (288.15 - 0.0065 * el) / 288.15;
    if (ratio <= 0) return FMISS; /* above the top of the standard atmosphere */
    return static_cast<float>(alt * std::pow(ratio, 5.2558));
}

/* ---- Distance ---- */

float calc_earth_dist(float lat1, float lon1, float lat2, float lon2)
{
    if (any_missing({lat1, lon1, lat2, lon2})) return FMISS;
    /* The half-angle form of the great-circle arc: it equals the arc cosine
     * of sin p1 sin p2 + cos p1 cos p2 cos dl, but stays exact for equal and
     * near points, where that sum rounds past 1 and its arc cosine fails.
     * The argument is held within [0, 1] for the same reason. */
    double p1 = lat1 * DEG_TO_RAD, p2 = lat2 * DEG_TO_RAD;
    double sp = std::sin((p2 - p1) / 2), sl = std::sin((lon2 - lon1) * DEG_TO_RAD / 2);
    double h = std::clamp(sp * sp + std::cos(p1) * std::cos(p2) * sl * sl, 0.0, 1.0);
    return static_cast<float>(EARTH_RADIUS_KM * 2.0 * std::asin(std::sqrt(h)));
}
