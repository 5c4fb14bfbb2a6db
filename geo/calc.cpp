/* Thermodynamic and comfort formulas: vapour pressure, humidity, potential
 * temperatures, adiabats, condensation level, wet bulb, comfort indices,
 * pressure altitude and great-circle distance.  Plain functions of single
 * values; no records.  The state is the last lifted parcel, kept so that
 * the quantities of one level lift it once, the last theta of the
 * saturated adiabat with its log, and the adiabat's fixed tree of
 * temperatures, formed on first use.  Arithmetic runs in
 * double precision and named intermediate values are kept in single
 * precision. */
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include "zem.h"

/* The vapour pressure curve and its inverse have a fast form (exp and log
 * of precomputed products instead of pow and log10) besides the reference
 * form, and so do the condensation level's steps (exp2 instead of pow).
 * The two agree to about 2^-42 of the value, far finer than float;
 * the fast one is returned when it lies clear of the midpoints between
 * floats (more than 2^-37 of its size away, inside float's normal range),
 * where both round to the same float.  Near a midpoint the reference form
 * decides, so the results are the reference form's to the bit. */
bool rounds_clear(double d)
{
    double m = std::fabs(d);
    if (!(m >= FLT_MIN && m <= FLT_MAX)) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    /* the 29 bits of double's mantissa below float's */
    constexpr std::uint64_t low_mask = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t half = std::uint64_t{1} << 28, margin = std::uint64_t{1} << 16;
    std::uint64_t low = bits & low_mask;
    return low + margin < half || low > half + margin;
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

/* Vapour pressure of the argument: itself when it is small enough to be one,
 * else the saturation vapour pressure at that temperature (a dew point). */
float vapor_of(float temp)
{
    return temp <= SMALL_ARG ? temp : vapor_pr(temp);
}

/* ln 10: a power of ten 10^x is exp(x ln 10); ln 2 and ln 1000 for the
 * condensation level's steps. */
constexpr double LN10 = 2.302585092994045684;
constexpr double LN2 = 0.693147180559945309;
constexpr double LN_P_REF = 6.907755278982137052;

/* The fast form of the inverse of the vapour pressure curve, from the
 * log l of the vapour pressure. */
double temp_of_ln_vapor(double l)
{
    double a = std::exp(0.0915 * l) - 1.2035;
    return std::exp(0.0498646455 * l + 2.4082965 * LN10) - 7.08475 + 38.9114 * a * a;
}

/* Inverse of the saturation vapour pressure curve, shared by temp_vapor_pr
 * and temp_on_mixrat; e must be positive. */
float temp_of_vapor(double e)
{
    double fast = temp_of_ln_vapor(std::log(e));
    if (rounds_clear(fast)) return static_cast<float>(fast);
    double a = std::pow(e, 0.0915) - 1.2035;
    return static_cast<float>(std::pow(10.0, 0.0498646455 * std::log10(e) + 2.4082965)
                              - 7.08475 + 38.9114 * a * a);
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

/* ln_vapor from 100 K to 400 K as a polynomial of degree 7 in s = 2 (T -
 * mid) on each kelvin, interpolating it at the 8 Chebyshev points of the
 * kelvin; formed on first use.  Its k-th derivative is under 2949 k! /
 * T^(k+1) ln 10 and that of its other terms far less, so on a kelvin at
 * 100 K and above the interpolation itself is within 1e-14; the
 * roundings of the values interpolated (terms up to 70 near 100 K) and of
 * the change to powers of s bring it to within 3e-13 (2.3e-13 at most
 * over every 7th float).  e = exp(polynomial) is then within 4e-13 of
 * its size of the reference form, well inside the 2^-37 that rounds_clear
 * leaves. */
constexpr int CURVE_LO = 100, CURVE_HI = 400, CURVE_DEG = 7;

struct VaporCurve {
    double c[CURVE_HI - CURVE_LO][CURVE_DEG + 1];   /* c[j][i]: s^i on kelvin 100 + j */
};

const VaporCurve &vapor_curve()
{
    static const VaporCurve curve = [] {
        constexpr int N = CURVE_DEG + 1;
        constexpr double PI = 3.14159265358979323846;
        /* the monomial coefficients of the Chebyshev polynomials T_0 .. T_7,
         * from T_m+1 = 2 s T_m - T_m-1: small integers, exact */
        double cheb[N][N] = {};
        cheb[0][0] = 1;
        cheb[1][1] = 1;
        for (int m = 1; m + 1 < N; m++)
            for (int i = 0; i < N; i++)
                cheb[m + 1][i] = (i > 0 ? 2 * cheb[m][i - 1] : 0) - cheb[m - 1][i];
        VaporCurve v{};
        for (int j = 0; j < CURVE_HI - CURVE_LO; j++) {
            double mid = CURVE_LO + j + 0.5, g[N];
            for (int k = 0; k < N; k++) g[k] = ln_vapor(mid + 0.5 * std::cos(PI * (k + 0.5) / N));
            for (int m = 0; m < N; m++) {
                double a = 0;
                for (int k = 0; k < N; k++) a += g[k] * std::cos(PI * m * (k + 0.5) / N);
                a *= (m == 0 ? 1.0 : 2.0) / N;
                for (int i = 0; i < N; i++) v.c[j][i] += a * cheb[m][i];
            }
        }
        return v;
    }();
    return curve;
}

} // namespace

/* ---- Moisture ---- */

float vapor_pr(float t)
{
    if (t < 0) return FMISS;
    if (t < SMALL_ARG) return 0;
    double T = t, fast;
    if (T < CURVE_HI) {
        /* 100 <= T < 400: the kelvin's polynomial; s is exact */
        int j = static_cast<int>(T) - CURVE_LO;
        const double *c = vapor_curve().c[j];
        double s = 2 * (T - (CURVE_LO + j + 0.5));
        double l = c[CURVE_DEG];
        for (int i = CURVE_DEG - 1; i >= 0; i--) l = l * s + c[i];
        fast = std::exp(l);
    } else {
        fast = std::exp(ln_vapor(T));
    }
    if (rounds_clear(fast)) return static_cast<float>(fast);
    double log_e = 23.832241 - 5.02808 * std::log10(T)
                   - 1.3816e-7 * std::pow(10.0, 11.344 - 0.0303998 * T)
                   + 8.132801e-3 * std::pow(10.0, 3.49149 - 1302.8844 / T)
                   - 2949.076 / T;
    return static_cast<float>(std::pow(10.0, log_e));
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

} // namespace

float mix_ratio(float temp, float pr)
{
    if (any_missing({temp, pr})) return FMISS;
    if (temp <= 0 || pr <= 0) return 0;
    return mix_of_vapor(vapor_of(temp), pr);
}

float spec_hum(float temp, float pr)
{
    if (any_missing({temp, pr})) return FMISS;
    if (temp <= 0 || pr <= 0) return 0;
    float e = vapor_of(temp);
    return static_cast<float>(EPS_GKG * e / pr);
}

float rel_hum(float t, float td)
{
    if (t <= 0 || td <= 0) return FMISS;
    if (t <= SMALL_ARG && td <= SMALL_ARG) return static_cast<float>(100.0 * td / t);
    float et = vapor_pr(t);
    /* A vapour pressure of 0 (t taken as a vapour pressure but td not)
     * would divide by zero. */
    if (et <= 0) return FMISS;
    return static_cast<float>(100.0 * vapor_pr(td) / et);
}

float dew_temp(float temp, float rh)
{
    if (missing(rh) || temp <= 0) return FMISS;
    rh = std::clamp(rh, 2.0f, 100.0f);
    return temp_vapor_pr(static_cast<float>(static_cast<double>(vapor_pr(temp)) * rh / 100.0));
}

float temp_on_mixrat(float w, float pr)
{
    if (any_missing({w, pr})) return FMISS;
    if (w <= 0 || pr <= 0) return 0;
    float e = static_cast<float>(static_cast<double>(w) * pr / (EPS_GKG + w));
    return temp_of_vapor(e);
}

/* ---- Potential temperatures and adiabats ---- */

float pot_temp(float temp, float pr)
{
    if (temp <= 0 || pr <= 0) return FMISS;
    return static_cast<float>(temp * std::pow(P_REF / pr, KAPPA));
}

float temp_on_dryad(float pot, float pr)
{
    if (any_missing({pot, pr})) return FMISS;
    if (pot <= 0 || pr <= 0) return 0;
    return static_cast<float>(pot * std::pow(pr / P_REF, KAPPA));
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
    return static_cast<float>(tv * std::pow(P_REF / pr, KAPPA));
}

float thetae_on_satad(float temp, float pr)
{
    if (any_missing({temp, pr})) return FMISS;
    if (temp <= 0 || pr <= 0) return 0;
    float w = mix_ratio(temp, pr);
    if (missing(w)) return 0;
    return static_cast<float>(temp * std::pow(P_REF / pr, KAPPA) / std::exp(-LV_CP * w / temp));
}

namespace {

/* Rounds of the saturated adiabat's bisection. */
constexpr int SATAD_ROUNDS = 12;

/* The least factor (1000 / pr)^kappa up to 2000 hPa, and how far the
 * quick test's log may lie from the one of the exact comparison (see
 * temp_on_satad). */
constexpr double EXNER_MIN = 0.82;
constexpr double SATAD_SLACK = 1.1e-7;

/* The bisection visits the nodes of one fixed tree of temperatures: 253.16 K
 * (-20 C), its children 60 K below and above, theirs 30 K from them, and
 * so on.  Node i has children 2i (colder) and 2i + 1 (warmer); each node's
 * temperature, saturation vapour pressure, ln T and the terms of the
 * quick test in temp_on_satad are formed once, on first use, the first
 * two exactly as a round would form them.  `ordered` tells whether the
 * nodes, taken from coldest to warmest, meet what lets temp_on_satad
 * skip the rounds above a subtree (see satad_skip). */
struct SatadTree {
    float t[1 << SATAD_ROUNDS];
    float e[1 << SATAD_ROUNDS];
    double ln_t[1 << SATAD_ROUNDS];
    double a_per_w[1 << SATAD_ROUNDS];   /* -LV_CP / t */
    double near[1 << SATAD_ROUNDS];      /* bound of the rounds formed in full */
    bool ordered;
};

/* The least relative rise of e over that of t between neighbouring nodes,
 * and the least room left between the rise of ln t and the fall of the
 * bound `near` (see satad_skip). */
constexpr double SATAD_E_RISE = 1e-6;
constexpr double SATAD_LN_ROOM = 1e-11;

/* Appends the nodes of the subtree at `node` from coldest to warmest. */
void satad_in_order(int node, int *out, int *count)
{
    if (node >= (1 << SATAD_ROUNDS)) return;
    satad_in_order(2 * node, out, count);
    out[(*count)++] = node;
    satad_in_order(2 * node + 1, out, count);
}

bool satad_ordered(const SatadTree &n)
{
    static int seq[1 << SATAD_ROUNDS];
    int count = 0;
    satad_in_order(1, seq, &count);
    if (!(n.e[seq[0]] > 0)) return false;
    for (int k = 1; k < count; k++) {
        int m = seq[k - 1], i = seq[k];
        /* products of floats are exact in double */
        double rise = static_cast<double>(n.e[i]) * n.t[m], base = static_cast<double>(n.e[m]) * n.t[i];
        if (!(n.t[i] > n.t[m]) || !(rise >= base * (1 + SATAD_E_RISE)) || !(n.a_per_w[i] >= n.a_per_w[m])
            || !(n.near[i] <= n.near[m]) || !(n.ln_t[i] - n.ln_t[m] >= n.near[m] - n.near[i] + SATAD_LN_ROOM))
            return false;
    }
    return true;
}

const SatadTree &satad_tree()
{
    static const SatadTree tree = [] {
        SatadTree n{};
        n.t[1] = 253.16f;
        float step = 120.0f;
        for (int depth = 0, first = 1; depth < SATAD_ROUNDS; depth++, first <<= 1) {
            step /= 2;
            for (int i = first; i < 2 * first; i++) {
                n.e[i] = vapor_pr(n.t[i]);
                n.ln_t[i] = std::log(static_cast<double>(n.t[i]));
                n.a_per_w[i] = -LV_CP / n.t[i];
                n.near[i] = SATAD_SLACK + 0.012 / (EXNER_MIN * n.t[i]);
                if (depth + 1 == SATAD_ROUNDS) continue;
                n.t[2 * i] = n.t[i] - step;
                n.t[2 * i + 1] = n.t[i] + step;
            }
        }
        n.ordered = satad_ordered(n);
        return n;
    }();
    return tree;
}

} // namespace

namespace {

/* e^a for -700 <= a <= 0 to within 2e-9 of its size: a power of two
 * times a degree 8 polynomial on [-ln2/2, ln2/2].  It only steers the
 * adiabat's bisection where the answer is far from in doubt. */
double rough_exp(double a)
{
    constexpr double LOG2E = 1.4426950408889634;
    constexpr double LN2_HI = 0.6931471803691238, LN2_LO = 1.9082149292705877e-10;
    double k = std::nearbyint(a * LOG2E);
    double r = (a - k * LN2_HI) - k * LN2_LO;
    double p = 1 + r * (1 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720
                    + r * (1.0 / 5040 + r * (1.0 / 40320))))))));
    std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

/* The last pot of temp_on_satad and its log, and the last two answers for
 * it with ln(1000 / pr) of their pressures, oldest first: an ascent asks
 * for one pot at a run of pressures, and the next answer lies near the
 * line through the last two. */
struct LnPot {
    float pot;
    double ln_pot;
    int answers;
    double lnq[2];
    float t[2];
};
thread_local LnPot last_pot = {0, 0, 0, {0, 0}, {0, 0}};

/* How far from the guess the answer is looked for: the line through two
 * answers of an ascent misses the next by a few hundredths of a kelvin;
 * one answer alone only says where the adiabat was one step before, and
 * only when that step was short in ln p (10 hPa at 100 hPa): a wet bulb
 * and its theta ask for one pot at pressures far apart. */
constexpr double SATAD_REACH_LINE = 0.2;
constexpr double SATAD_REACH_LAST = 2.5;
constexpr double SATAD_NEAR_LNQ = 0.12;

/* The quick test of one round at tree node `node`: +1 to go warmer, -1
 * colder, 0 where the round must be formed in full. */
int satad_quick(const SatadTree &tree, int node, float pr, double ln_ratio, bool by_log)
{
    float w = mix_of_vapor(tree.e[node], pr);
    if (missing(w)) return -1;
    if (!by_log) return 0;
    double x = w * tree.a_per_w[node] - tree.ln_t[node] - ln_ratio;
    if (std::fabs(x) > tree.near[node]) return x > 0 ? 1 : -1;
    return 0;
}

/* The tree's nodes from coldest to warmest are 133.16 K + k 120/2048 K,
 * k = 1 .. 4095 (to within float's rounding of the steps). */
constexpr double SATAD_COLDEST = 253.16 - 120.0;
constexpr double SATAD_SPACING = 120.0 / (1 << (SATAD_ROUNDS - 1));
constexpr int SATAD_NODES = (1 << SATAD_ROUNDS) - 1;

/* The place 1 .. 4095 from cold to warm of the last node colder than t
 * (pass 0) or of the first warmer (pass 1), within the tree. */
int satad_place(double t, int pass)
{
    double k = (t - SATAD_COLDEST) / SATAD_SPACING;
    k = pass ? std::floor(k) + 1 : std::ceil(k) - 1;
    return static_cast<int>(std::clamp(k, 1.0, static_cast<double>(SATAD_NODES)));
}

/* A node whose subtree holds about the temperatures lo..hi, when the
 * rounds from the root to it can be skipped: the walk would reach it and
 * no round above it would stop.  Else the root.
 *
 * The node is the one with most trailing zeros in its place among the
 * places between lo and hi (the common ancestor of their nodes); its
 * nearest colder ancestor C and nearest warmer one W follow from the turns
 * its index records.  Every other ancestor is colder than C or warmer
 * than W.  C's quick test is formed: it must go warmer, W's must go
 * colder.  The tree's nodes are `ordered`: from cold to warm, e rises by
 * over 1e-6 more than t does (relatively), so w = 622 e / (pr - e), even
 * with the roundings of e, of w (both under 1.3e-7) and of -LV_CP / t,
 * gives a product a = w (-LV_CP / t) that does not rise, and every step of
 * x = a - ln t - ln_ratio rounds monotonically: x does not rise from cold
 * to warm.  So an ancestor warmer than W has x at most W's, under -near
 * of W, which is at most its own -near (near falls as t rises); or its
 * vapour passes the pressure, as W's may: it goes colder.  An ancestor P
 * colder than C has a no lower than C's, ln t lower by at least near_P -
 * near_C + 1e-11 (checked over the tree), and C's x > 0 bounds |a - ln t|
 * by 89 and |x| by 230 (pot and pr are floats up to 2000 hPa), so the
 * roundings of x are under 1e-13: x_P > x_C + near_P - near_C > near_P,
 * and it goes warmer.  Neither can stop, for a round stops only where
 * |x| <= near.  The guess only picks the node; these tests decide. */
int satad_skip(const SatadTree &tree, double lo, double hi, float pr, double ln_ratio)
{
    if (!(lo <= hi)) return 1;
    int below = satad_place(lo, 0), above = satad_place(hi, 1);
    unsigned first = below + 1, last = above - 1;
    if (first > last) {
        first = below;
        last = above;
    }
    /* the place in first..last with most trailing zeros, and its index */
    int h = std::bit_width((first - 1) ^ last) - 1;
    unsigned place = last >> h << h;
    int c = std::countr_zero(place);
    int node = static_cast<int>((place >> (c + 1)) | (1u << (SATAD_ROUNDS - 1 - c)));
    if (node == 1) return 1;
    unsigned bits = static_cast<unsigned>(node);
    int cold = static_cast<int>(bits >> (std::countr_zero(bits) + 1));
    int warm = static_cast<int>(bits >> (std::countr_one(bits) + 1));
    if (cold && satad_quick(tree, cold, pr, ln_ratio, true) != 1) return 1;
    if (warm && satad_quick(tree, warm, pr, ln_ratio, true) != -1) return 1;
    return node;
}

/* One round of the saturated adiabat's bisection at tree node `node`
 * (temperature t): +1 to go warmer, -1 colder, 0 to stop there. */
int satad_turn(const SatadTree &tree, int node, float t, float pot, float pr, double exner)
{
    float w = mix_of_vapor(tree.e[node], pr);
    /* exner comes from exp of kappa ln(1000 / pr), within a few units of
     * double's last place of pow's; where t exner rounds clear of a float
     * midpoint both give the same theta, elsewhere pot_temp decides */
    double th = t * exner;
    float theta = rounds_clear(th) ? static_cast<float>(th) : pot_temp(t, pr);
    /* Saturation vapour above the total pressure: far too warm. */
    float diff;
    if (missing(w)) {
        diff = -theta;
    } else {
        /* Where the difference is over 0.01 K either way, its rough form
         * decides: the exact one has the same sign and is too large to
         * stop at (the two differ by under 1e-5 K).  Near the answer the
         * exact form decides, as it always did. */
        double a = -LV_CP * w / t;
        double rough = a >= -700 && a <= 0 ? pot * rough_exp(a) - theta : 0;
        if (rough > 0.01 || rough < -0.01) return rough > 0 ? 1 : -1;
        diff = static_cast<float>(pot * std::exp(a) - theta);
    }
    if (static_cast<double>(diff) * diff < 2e-5) return 0;
    return diff > 0 ? 1 : -1;
}

} // namespace

float temp_on_satad(float pot, float pr)
{
    if (pot <= 0 || pr <= 0 || pr > 2000) return FMISS;
    /* Bisection from -20 C: the step halves each round, so 12 rounds bring
     * it down to 120/4096 K.  The temperatures stay above 133 K, so their
     * mixing ratio comes from the tree's vapour pressure and theta from
     * pot_temp's factor for pr, formed once: both to the bit what
     * mix_ratio and pot_temp give. */
    const SatadTree &tree = satad_tree();
    /* A round compares pot e^a with theta = t exner, a = -LV_CP w / t.  The
     * log of their ratio, x = a - ln t - ln(exner / pot), is formed without
     * exp, to within 6.1e-8 where it is small (theta is rounded to float;
     * a, from the tree's -LV_CP / t, is within 5e-16 of its size of the
     * round's a).  Where x lies more than 1.1e-7 plus 0.012 / (0.82 t)
     * from 0 (exner is at least 0.82 up to 2000 hPa), the difference
     * pot e^a - theta is over 0.0119 K and over 4e-9 of theta either way,
     * so the rough form (within 2e-9 of pot e^a) and the exact one both
     * go by the sign of x and cannot stop.  Only rounds nearer the answer
     * are formed in full, and only they need exner itself.  ln exner is
     * kappa ln(1000 / pr), and exner its exp (see satad_turn); ln pot is
     * kept from the last call, for a parcel's ascent asks for one pot at
     * many pressures.  An infinite pot leaves the log without meaning. */
    if (!(pot == last_pot.pot)) last_pot = {pot, std::log(static_cast<double>(pot)), 0, {0, 0}, {0, 0}};
    const double lnq = std::log(P_REF / pr);
    const double ln_ratio = KAPPA * lnq - last_pot.ln_pot;
    const bool by_log = std::isfinite(ln_ratio);
    /* Along an ascent the walk starts at the subtree where the last
     * answers put this one, when satad_skip shows the rounds above it
     * would have led there; the answer is the same to the bit. */
    int node = 1;
    if (by_log && tree.ordered && last_pot.answers > 0) {
        const double ahead = lnq - last_pot.lnq[1], before = last_pot.lnq[1] - last_pot.lnq[0];
        double guess = last_pot.t[1], reach = SATAD_REACH_LAST;
        if (last_pot.answers > 1 && before != 0 && std::fabs(ahead) <= 2 * std::fabs(before)) {
            guess += (last_pot.t[1] - last_pot.t[0]) * ahead / before;
            reach = SATAD_REACH_LINE;
        } else if (std::fabs(ahead) > SATAD_NEAR_LNQ) {
            reach = -1;
        }
        node = satad_skip(tree, guess - reach, guess + reach, pr, ln_ratio);
    }
    const int depth = std::bit_width(static_cast<unsigned>(node)) - 1;
    double exner = 0;
    float t = tree.t[node];
    float step = 120.0f / static_cast<float>(1 << depth);
    for (int i = depth; i < SATAD_ROUNDS; i++) {
        int turn = satad_quick(tree, node, pr, ln_ratio, by_log);
        if (turn == 0) {
            if (exner == 0) exner = std::exp(KAPPA * lnq);
            turn = satad_turn(tree, node, t, pot, pr, exner);
        }
        if (turn == 0) break;
        step /= 2;
        t += turn > 0 ? step : -step;
        node = 2 * node + (turn > 0 ? 1 : 0);
    }
    if (by_log) {
        last_pot.lnq[0] = last_pot.lnq[1];
        last_pot.t[0] = last_pot.t[1];
        last_pot.lnq[1] = lnq;
        last_pot.t[1] = t;
        last_pot.answers = std::min(last_pot.answers + 1, 2);
    }
    return t;
}

namespace {

/* ln(1 + d) for |d| below 1e-7, to well within 1e-21. */
double ln_1p_small(double d)
{
    return d - d * d / 2;
}

/* The two temperatures the condensation level's steps compare at p, the
 * dry adiabat's through theta and the mixing-ratio line's through w:
 * temp_on_dryad and temp_on_mixrat, to the bit.  Their fast forms take
 * ln p, which the steps carry along (within 3e-15), and ln(w / (622 + w)),
 * formed once, in place of pow and log; where a fast form could round to
 * another float, the function itself decides. */
struct LclLines {
    float w, theta;
    double ln_wq;      /* ln(w / (622 + w)), the vapour's share of p */
    bool fast;         /* w and theta allow the fast forms */

    LclLines(float w_, float theta_) : w(w_), theta(theta_)
    {
        fast = w > 0 && theta > 0 && std::isfinite(theta);
        ln_wq = fast ? std::log(w / (EPS_GKG + w)) : 0;
    }
    float dry(float p, double ln_p) const
    {
        if (fast && p >= FLT_MIN) {
            double d = theta * std::exp(KAPPA * (ln_p - LN_P_REF));
            if (rounds_clear(d)) return static_cast<float>(d);
        }
        return temp_on_dryad(theta, p);
    }
    float moist(float p, double ln_p) const
    {
        if (fast && p >= FLT_MIN) {
            /* e as temp_on_mixrat forms it, and its log from ln p and the
             * rounding of e to float */
            double e = static_cast<double>(w) * p / (EPS_GKG + w);
            float ef = static_cast<float>(e);
            if (ef >= FLT_MIN) {
                double d = temp_of_ln_vapor(ln_wq + ln_p + ln_1p_small((ef - e) / e));
                if (rounds_clear(d)) return static_cast<float>(d);
            }
        }
        return temp_on_mixrat(w, p);
    }
};

/* t (1000 / p)^kappa for positive t and p, from ln p (within 3e-15),
 * through exp: pot_temp's factor to within a few units of double's last
 * place, so where the product rounds clear it is pot_temp's to the bit;
 * elsewhere pot_temp decides. */
float pot_temp_ln(float t, float p, double ln_p)
{
    double d = t * std::exp(KAPPA * (LN_P_REF - ln_p));
    return rounds_clear(d) ? static_cast<float>(d) : pot_temp(t, p);
}

/* Pressure of the condensation level of a parcel at ts, tds, ps, or
 * missing; *tl is the dry adiabat's temperature there, what lcl_temp
 * gives, for the last step has formed it already, and *ln_pl the log of
 * the pressure the steps carry. */
float lcl_search(float ts, float tds, float ps, float *tl, double *ln_pl)
{
    *tl = FMISS;
    if (ts <= SMALL_ARG || tds <= SMALL_ARG || ps <= 0 || ps > 1100) return FMISS;
    float w = mix_ratio(tds, ps);
    if (missing(w)) return FMISS;
    float p = ps;
    double ln_p = std::log(static_cast<double>(p));
    const LclLines lines(w, pot_temp_ln(ts, ps, ln_p));
    float dry = lines.dry(p, ln_p);
    float diff = lines.moist(p, ln_p) - dry;
    /* Each refinement moves p by a factor 2^(diff/50); eight are plenty for
     * any parcel near the ground. */
    for (int i = 0; i < 8; i++) {
        if (static_cast<double>(diff) * diff <= 1e-4) break;
        /* exp2 and pow agree to an ulp or two of double: where that
         * could round to another float, pow decides, as it always did */
        double y = 0.02 * diff;
        double moved = p * std::exp2(y);
        p = static_cast<float>(rounds_clear(moved) ? moved : p * std::pow(2.0, y));
        /* ln p moves by y ln 2 and by the rounding of p to float; outside
         * float's normal range that rounding may be coarse, and ln p is
         * formed anew */
        double round_off = (p - moved) / moved;
        ln_p = std::fabs(round_off) < 1e-7 ? ln_p + y * LN2 + ln_1p_small(round_off)
                                           : std::log(static_cast<double>(p));
        dry = lines.dry(p, ln_p);
        diff = lines.moist(p, ln_p) - dry;
    }
    *tl = dry;
    *ln_pl = ln_p;
    return p;
}

/* The last parcel lifted by lifted_thetae and its equivalent potential
 * temperature: a table row asks eq_pot_temp, wet_bulb and
 * wet_bulb_pot_temp of one level, and all three lift the same parcel. */
struct Lift {
    float in[3] = {0, 0, 0};    /* temperature, dew point, pressure */
    float thetae = 0;
    bool set = false;
};
thread_local Lift last_lift;

/* Equivalent potential temperature of the parcel lifted to its
 * condensation level; missing when it has none. */
float lifted_thetae(float temp, float dewp, float pr)
{
    const float in[3] = {temp, dewp, pr};
    if (last_lift.set && std::memcmp(in, last_lift.in, sizeof in) == 0) return last_lift.thetae;
    float tl;
    double ln_pl;
    float pl = lcl_search(temp, dewp, pr, &tl, &ln_pl);
    float thetae;
    if (!missing(pl) && tl > 0 && pl > 0) {
        /* thetae_on_satad with its factor (1000 / pl)^kappa from ln pl, as
         * in pot_temp_ln: the same to the bit where it rounds clear */
        float w = mix_ratio(tl, pl);
        double d = missing(w) ? 0 : tl * std::exp(KAPPA * (LN_P_REF - ln_pl)) / std::exp(-LV_CP * w / tl);
        thetae = rounds_clear(d) ? static_cast<float>(d) : thetae_on_satad(tl, pl);
    } else {
        thetae = missing(pl) ? FMISS : thetae_on_satad(tl, pl);
    }
    std::memcpy(last_lift.in, in, sizeof in);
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
    double ln_pl;
    return lcl_search(ts, tds, ps, &tl, &ln_pl);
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
 * adiabat to pressure pr_to; wet_bulb and wet_bulb_pot_temp share it. */
float wet_bulb_at(float temp, float dewp, float pr, float pr_to)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return FMISS;
    if (dewp == 0) return 0;
    float thetae = lifted_thetae(temp, dewp, pr);
    return missing(thetae) ? FMISS : temp_on_satad(thetae, pr_to);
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
