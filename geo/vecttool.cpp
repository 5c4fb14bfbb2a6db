/* Wind and vector conversions: direction and speed to components and back,
 * in the polar sense (the direction pointed to) and the wind sense (the
 * direction blown from), and dot and cross products of VECT records.
 * No state. */
#include <cmath>
#include "zem.h"

namespace {

/* Below this speed a vector has no meaningful direction: it is given 0. */
constexpr double CALM = 0.01;

constexpr float FMISS = static_cast<float>(MISSING);

/* pi/2 in two parts, the first of 33 bits so that k times it is exact for
 * the k of directions within +-1e5 degrees, and 2/pi. */
constexpr double PIO2_HI = 1.57079632673412561417e+00;
constexpr double PIO2_LO = 6.07710050650619224932e-11;
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;

/* sin and cos of x, |x| within 1e5 degrees in radians, each within an
 * ulp or so of double: x less the nearest multiple k pi/2 (within 1e-20
 * absolute), then odd and even polynomials on |r| <= pi/4 (the classic
 * kernel coefficients), swapped and signed by the quadrant.  False where
 * r is under 1e-6, where its relative error could grow; the library
 * decides there. */
bool near_sincos(double x, double *s, double *c)
{
    if (!(std::fabs(x) < 1750.0)) return false;
    double k = std::nearbyint(x * TWO_OVER_PI);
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

/* Components of speed spd toward direction dir; sign -1 turns the
 * direction into the one the wind blows from.  Where a component from
 * near_sincos rounds clear of a float midpoint it is the library's to the
 * bit (the two sines agree within a few units of double's last place);
 * elsewhere the library decides. */
int to_components(float dir, float spd, double sign, float *u, float *v)
{
    if (dir == FMISS || spd == FMISS) {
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

/* Direction and speed of (u, v); sign -1 gives the wind direction, which
 * is also shifted into 0-360. */
int from_components(float u, float v, double sign, float *dir, float *spd)
{
    if (u == FMISS || v == FMISS) {
        *dir = *spd = FMISS;
        return -1;
    }
    double s = std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v);
    double d = 0;
    if (s >= CALM) {
        d = std::atan2(sign * u, sign * v) * RAD_TO_DEG;
        if (sign < 0 && d < 0) d += 360;
    }
    *spd = static_cast<float>(s);
    *dir = static_cast<float>(d);
    return 0;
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
