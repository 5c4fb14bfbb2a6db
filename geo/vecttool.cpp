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

/* Components of speed spd toward direction dir; sign -1 turns the
 * direction into the one the wind blows from. */
int to_components(float dir, float spd, double sign, float *u, float *v)
{
    if (dir == FMISS || spd == FMISS) {
        *u = *v = FMISS;
        return -1;
    }
    double rad = dir * DEG_TO_RAD;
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
