/* Wind and vector conversions: direction and speed to components and back,
 * in the polar sense (the direction pointed to) and the wind sense (the
 * direction blown from), and dot and cross products of VECT records.
 * The one state: a table of sines and cosines about the turn, formed on
 * first use and never changed. */
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include "zem.h"

namespace {

/* Below this speed a vector has no meaningful direction: it is given 0. */
constexpr double CALM = 0.01;

constexpr float FMISS = static_cast<float>(MISSING);

/* v == FMISS: -9999 has one bit pattern, tested as an integer. */
bool missing_bits(float v) { return std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(FMISS); }

/* pi/2 in two parts, the first of 33 bits so that k times it is exact for
 * the k of directions within +-1e5 degrees, and 2/pi. */
constexpr double PIO2_HI = 1.57079632673412561417e+00;
constexpr double PIO2_LO = 6.07710050650619224932e-11;
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;

/* 1.5 * 2^52: adding and taking it away rounds a double below 2^51 to
 * the nearest whole number (ties to even), as nearbyint does in the
 * default rounding mode, without a call. */
constexpr double ROUND_SHIFT = 6755399441055744.0;

/* sin and cos of x, |x| within 1e5 degrees in radians, each within an
 * ulp or so of double: x less the nearest multiple k pi/2 (within 1e-20
 * absolute), then odd and even polynomials on |r| <= pi/4 (the classic
 * kernel coefficients), swapped and signed by the quadrant.  False where
 * r is under 1e-6, where its relative error could grow; the library
 * decides there. */
bool near_sincos(double x, double *s, double *c)
{
    if (!(std::fabs(x) < 1750.0)) return false;
    double k = (x * TWO_OVER_PI + ROUND_SHIFT) - ROUND_SHIFT;
    double r = (x - k * PIO2_HI) - k * PIO2_LO;
    if (std::fabs(r) < 1e-6) return false;
    double z = r * r;
    double sr = r + r * z * (-1.66666666666666324348e-01 + z * (8.33333333332248946124e-03
                + z * (-1.98412698298579493134e-04 + z * (2.75573137070700676789e-06
                + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    double hz = 0.5 * z, w = 1 - hz;
    double cr = w + (((1 - w) - hz) + z * z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03
                + z * (2.48015872894767294178e-05 + z * (-2.75573143513906633035e-07
                + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))))));
    switch (static_cast<long>(k) & 3) {
    case 0: *s = sr; *c = cr; break;
    case 1: *s = cr; *c = -sr; break;
    case 2: *s = -sr; *c = -cr; break;
    default: *s = -cr; *c = sr; break;
    }
    return true;
}

/* The directions of a turn (0 to 360 degrees, every wind's) take their
 * sine and cosine from a table of 256 points a turn: point j is a_j = j 2
 * pi / 256 in double, with the library's sine and cosine of it (within a
 * unit of double's last place), formed on first use.  A direction x lies
 * r = x - a_j from its nearest point, |r| <= pi/256 (exactly so beside the
 * quarter turns, where the two lie within a factor of two), and the Taylor
 * series of degrees 5 and 4 give sin r within 1e-15 of its value and cos r
 * within 5e-15.  sin x = sin a_j cos r + cos a_j sin r is then within
 * 1.1e-14 of its value, and cos x alike: away from the quarter turns x
 * lies at least half a step from every multiple of pi/2, so |sin a_j| is
 * at most twice |sin x|; at a quarter turn sin a_j is 0 or below 1.3e-16
 * while |r| >= 1e-6 (nearer, the library decides). */
constexpr int TURN_POINTS = 256;
constexpr double TURN_STEP = 6.283185307179586232 / TURN_POINTS;
struct TurnPoint {
    double a, s, c;
};

const TurnPoint *turn_table()
{
    static const std::array<TurnPoint, TURN_POINTS + 1> table = [] {
        std::array<TurnPoint, TURN_POINTS + 1> t{};
        for (int j = 0; j <= TURN_POINTS; j++) {
            double a = j * TURN_STEP;
            t[j] = {a, std::sin(a), std::cos(a)};
        }
        return t;
    }();
    return table.data();
}

/* sin and cos of x, a direction of 0 to 360 degrees in radians, by the
 * table of the turn; false within 1e-6 of a quarter turn, where the
 * library decides. */
bool turn_sincos(double x, double *s, double *c)
{
    /* the low bits of x 256 / (2 pi) + ROUND_SHIFT hold its nearest whole
     * number, 0 to 256 */
    double t = x * (TURN_POINTS / 6.283185307179586232) + ROUND_SHIFT;
    unsigned j = static_cast<unsigned>(std::bit_cast<std::uint64_t>(t)) & 511;
    const TurnPoint &p = turn_table()[j];
    double r = x - p.a;
    if ((j & (TURN_POINTS / 4 - 1)) == 0 && std::fabs(r) < 1e-6) return false;
    double z = r * r;
    double sr = r + r * z * (-1.0 / 6 + z * (1.0 / 120));
    double cr = 1 + z * (-0.5 + z * (1.0 / 24));
    *s = p.s * cr + p.c * sr;
    *c = p.c * cr - p.s * sr;
    return true;
}

constexpr double PI_HALF = 1.57079632679489655800e+00;
constexpr double PI_FULL = 3.14159265358979311600e+00;

/* The arc tangent on [0, 1] from a table of 65 points c = j / 64: the
 * library's atan c (within a unit of double's last place) and the first
 * six coefficients of the Taylor series about c, from the series of the
 * derivative 1 / (1 + x^2) (whose coefficients b_k about c follow (1 +
 * c^2) b_k + 2 c b_(k-1) + b_(k-2) = 0), formed on first use.  A t of [0,
 * 1] lies e = t - c, |e| <= 1/128, from its nearest point, and the six
 * terms leave out less than 3e-16 (the k-th coefficient is at most 1/k):
 * atan t within 4e-14 of its value, which is at least 1/128 past the
 * point 0 and the odd series itself about 0. */
constexpr int ATAN_POINTS = 64;
constexpr int ATAN_TERMS = 6;
struct AtanPoint {
    double a;
    double k[ATAN_TERMS];
};

const AtanPoint *atan_table()
{
    static const std::array<AtanPoint, ATAN_POINTS + 1> table = [] {
        std::array<AtanPoint, ATAN_POINTS + 1> t{};
        for (int j = 0; j <= ATAN_POINTS; j++) {
            double c = static_cast<double>(j) / ATAN_POINTS, q = 1 + c * c;
            double b[ATAN_TERMS];
            b[0] = 1 / q;
            b[1] = -2 * c * b[0] / q;
            for (int k = 2; k < ATAN_TERMS; k++) b[k] = -(2 * c * b[k - 1] + b[k - 2]) / q;
            t[j].a = std::atan(c);
            for (int k = 0; k < ATAN_TERMS; k++) t[j].k[k] = b[k] / (k + 1);
        }
        return t;
    }();
    return table.data();
}

/* atan of t, 0 <= t <= 1, within 4e-14 of its value. */
[[gnu::always_inline]] inline double near_atan(double t)
{
    /* the low bits of t 64 + ROUND_SHIFT hold its nearest whole number */
    unsigned j = static_cast<unsigned>(std::bit_cast<std::uint64_t>(t * ATAN_POINTS + ROUND_SHIFT)) & 127;
    const AtanPoint &p = atan_table()[j];
    double e = t - static_cast<double>(j) / ATAN_POINTS;
    const double *k = p.k;
    return p.a + e * (k[0] + e * (k[1] + e * (k[2] + e * (k[3] + e * (k[4] + e * k[5])))));
}

/* atan2(y, x) within 1e-13 of its value, for finite y and x, neither 0,
 * by the octant of (x, y) and near_atan of the smaller over the larger
 * magnitude. */
[[gnu::always_inline]] inline double octant_atan(double y, double x)
{
    double ay = std::fabs(y), ax = std::fabs(x);
    bool steep = !(ay <= ax);
    double t = near_atan(steep ? ax / ay : ay / ax);
    double r = steep ? PI_HALF - t : t;
    if (x < 0) r = PI_FULL - r;
    return y < 0 ? -r : r;
}

/* octant_atan, false where either is 0 (the signs of zeros pick the
 * answer there). */
bool near_atan2(double y, double x, double *a)
{
    if (y == 0 || x == 0) return false;
    *a = octant_atan(y, x);
    return true;
}

/* rounds_clear (geo/calc.cpp) of a component, kept here so that it costs
 * no call: every level's wind passes it twice.  More than 2^16 units of
 * double's last place from a midpoint between normal floats (the low bits
 * alone; rounds_clear also asks for float's normal range). */
bool low_bits_clear(double d)
{
    constexpr std::uint64_t LOW = (std::uint64_t{1} << 29) - 1, HALF = std::uint64_t{1} << 28, MARGIN = 1 << 16;
    std::uint64_t low = std::bit_cast<std::uint64_t>(d) & LOW;
    return (low + MARGIN < HALF) | (low > HALF + MARGIN);
}

/* Components of speed spd toward direction dir; sign -1 turns the
 * direction into the one the wind blows from.  Where a component from
 * near_sincos rounds clear of a float midpoint it is the library's to the
 * bit (the sines agree within a few units of double's last place);
 * elsewhere the library decides.  Apart, so that the common case below
 * keeps no registers for the library's calls. */
[[gnu::noinline]] int any_components(float dir, float spd, double sign, float *u, float *v)
{
    if (missing_bits(dir) || missing_bits(spd)) {
        *u = *v = FMISS;
        return -1;
    }
    double rad = dir * DEG_TO_RAD, s, c;
    if (near_sincos(rad, &s, &c)) {
        double du = sign * spd * s, dv = sign * spd * c;
        if (rounds_clear(du) && rounds_clear(dv)) {
            *u = static_cast<float>(du);
            *v = static_cast<float>(dv);
            return 0;
        }
    }
    *u = static_cast<float>(sign * spd * std::sin(rad));
    *v = static_cast<float>(sign * spd * std::cos(rad));
    return 0;
}

/* any_components, by turn_sincos for a direction of 0 to 360 degrees and
 * a speed of +0 or from 2^-60 to 2^64: their components are 0 or from
 * 2^-80 to 2^64 (a sine within 1e-6 of 0 goes to the library), normal
 * floats, which the test of the low bits alone places against a
 * midpoint.  The sines agree within 2e-14 of their value, the margin is
 * 2^16 units of double's last place, at least 7e-12 of it.  A negative
 * speed (the missing value among them) goes to any_components, which
 * gives the same floats: the test of the sign bit stands for the test of
 * the missing value. */
int to_components(float dir, float spd, double sign, float *u, float *v)
{
    constexpr std::uint32_t DIR_MAX = std::bit_cast<std::uint32_t>(360.0f);
    constexpr std::uint32_t SPD_LOW = std::bit_cast<std::uint32_t>(0x1p-60f);
    constexpr std::uint32_t SPD_HIGH = std::bit_cast<std::uint32_t>(0x1p64f);
    const std::uint32_t spd_bits = std::bit_cast<std::uint32_t>(spd);
    double s, c;
    if (std::bit_cast<std::uint32_t>(dir) <= DIR_MAX && (spd_bits == 0 || spd_bits - SPD_LOW < SPD_HIGH - SPD_LOW)
        && turn_sincos(dir * DEG_TO_RAD, &s, &c)) {
        double du = sign * spd * s, dv = sign * spd * c;
        if (low_bits_clear(du) && low_bits_clear(dv)) {
            *u = static_cast<float>(du);
            *v = static_cast<float>(dv);
            return 0;
        }
    }
    return any_components(dir, spd, sign, u, v);
}

/* Degrees of the angle rad; sign -1 shifts them into 0-360. */
double degrees(double rad, double sign)
{
    double deg = rad * RAD_TO_DEG;
    return sign < 0 && deg < 0 ? deg + 360 : deg;
}

/* Direction and speed of (u, v); sign -1 gives the wind direction, which
 * is also shifted into 0-360.  The direction is near_atan2's where it
 * rounds clear of a float midpoint, else the library's: the library's to
 * the bit.  Apart, so that the common case below keeps no registers for
 * the library's calls. */
[[gnu::noinline]] int any_direction(float u, float v, double sign, float *dir, float *spd)
{
    if (missing_bits(u) || missing_bits(v)) {
        *dir = *spd = FMISS;
        return -1;
    }
    double s = std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v);
    double d = 0;
    if (s >= CALM) {
        double y = sign * u, x = sign * v, a;
        /* near_atan2 and the library's atan2 agree within 1e-13 of their
         * value, inside the 2^16 units of double's last place (at least
         * 7e-12 of it) left about a float midpoint: where the near
         * direction rounds clear of one both give the same float */
        /* s is finite where both components are */
        bool near = s <= DBL_MAX && near_atan2(y, x, &a);
        if (near) d = degrees(a, sign);
        if (!near || !rounds_clear(d)) d = degrees(std::atan2(y, x), sign);
    }
    *spd = static_cast<float>(s);
    *dir = static_cast<float>(d);
    return 0;
}

/* any_direction where both components are finite and not 0 (nor
 * missing) and the wind is not calm: near_atan2 forms the direction, and
 * where it rounds clear of a float midpoint (a normal float: the wind's
 * 0-360 and the polar sense's -180-180 only reach below float's normal
 * range from tiny angles) it stands. */
int from_components(float u, float v, double sign, float *dir, float *spd)
{
    constexpr std::uint32_t ABS = 0x7FFFFFFFu, INF = 0x7F800000u;
    std::uint32_t ub = std::bit_cast<std::uint32_t>(u) & ABS, vb = std::bit_cast<std::uint32_t>(v) & ABS;
    if (!missing_bits(u) && !missing_bits(v) && ub - 1 < INF - 1 && vb - 1 < INF - 1) {
        double s = std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v);
        if (s >= CALM) {
            double d = degrees(octant_atan(sign * u, sign * v), sign);
            if ((std::fabs(d) >= FLT_MIN) & low_bits_clear(d)) {
                *spd = static_cast<float>(s);
                *dir = static_cast<float>(d);
                return 0;
            }
        }
    }
    return any_direction(u, v, sign, dir, spd);
}

} // namespace

int polar2vect(float dir, float spd, float *u, float *v)
{
    return to_components(dir, spd, 1, u, v);
}

int vect2polar(float u, float v, float *dir, float *spd)
{
    return from_components(u, v, 1, dir, spd);
}

int wind2vect(float dir, float spd, float *u, float *v)
{
    return to_components(dir, spd, -1, u, v);
}

int vect2wind(float u, float v, float *dir, float *spd)
{
    return from_components(u, v, -1, dir, spd);
}

/* Only the x component marks a missing vector. */
float dot_product(VECT u, VECT v)
{
    if (u.x == FMISS || v.x == FMISS) return FMISS;
    return static_cast<float>(static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y
                              + static_cast<double>(u.z) * v.z);
}

int cross_product(VECT u, VECT v, VECT *w)
{
    if (u.x == FMISS || v.x == FMISS) {
        w->x = w->y = w->z = FMISS;
        return -1;
    }
    w->x = static_cast<float>(static_cast<double>(u.y) * v.z - static_cast<double>(u.z) * v.y);
    w->y = static_cast<float>(static_cast<double>(u.z) * v.x - static_cast<double>(u.x) * v.z);
    w->z = static_cast<float>(static_cast<double>(u.x) * v.y - static_cast<double>(u.y) * v.x);
    return 0;
}
