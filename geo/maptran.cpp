/* Domains and the projection module.
 * Owns the Domain record helpers (initialise, compare, projection words,
 * station plot priority) and keeps the one current domain with its limits,
 * the plot view rectangle and the cached per-domain factors through which
 * every forward and inverse transform, direction adjustment and thinning
 * test of the system runs; also the occupancy cells of plot thinning. */
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "zem.h"
#include "core_int.h"

namespace {

constexpr float FMISS = static_cast<float>(MISSING);
constexpr double DEG = 0.017453292519943334;  /* degrees to radians */
constexpr double RAD = 57.295779513082195;    /* radians to degrees */
constexpr double PI = 3.1415926535898;        /* pi as the Mollweide formulas take it */
constexpr float KM_PER_DEG = 111.195f;        /* km per degree of latitude */

/* The current domain, a copy of the caller's record; changed by MAP_domain,
 * MAP_proj, MAP_coord and MAP_proj_coord (the orthographic transform fills
 * in a missing origin latitude). */
Domain domain = {MISSING, FMISS, FMISS, {FMISS, 0, 0, 0, 0}, FMISS, FMISS,
                 FMISS, FMISS, MISSING, MISSING, 0};

/* Extents of the current domain in projection coordinates (MAP_set_limits). */
MAP_limits limits = {FMISS, FMISS, FMISS, FMISS};

/* Plot view rectangle handed in by the plotting layer (MAP_set_view); the
 * skew-T and tephigram transforms take their scaling from it. */
MAP_limits view = {FMISS, FMISS, FMISS, FMISS};

/* Earth radii in units of 100 km: the mean sphere and the WGS84 axes. */
const float earth_rad = 63.7122f;
const float earth_maj = 63.78137f;
const float earth_min = 63.56752f;

/* (earth_min / earth_maj) squared; set by every MAP_domain. */
float earth_ratio2 = FMISS;

/* The satellite's distance from the earth's centre and its powers; a
 * satellite domain made current sets them. */
float sat_rad = 421.64f;
float sat_rad2 = 421.64f * 421.64f;
float sat_rad4 = sat_rad2 * sat_rad2;
float sat2_earth2 = sat_rad2 - earth_maj * earth_maj;

/* sat_rad / earth_rad and its inverse; FMISS until the first satellite
 * transform after a domain change. */
float sat_ratio = FMISS;
float earth_ratio = FMISS;

/* True latitudes of the polar stereographic (tlat1) and Lambert conformal
 * projections; set by MAP_domain and MAP_proj_coord. */
float tlat1 = 30;
float tlat2 = 60;

/* Per-projection factors cached on first use; xfactor FMISS means "compute
 * on the next transform".  Meanings by code: 1 scale = hemisphere sign,
 * xfactor = scale k; 4 scale = hemisphere sign, xfactor = cone constant,
 * mult = constant F; 5 xfactor, yfactor = cos and sin of the origin
 * latitude; 20/24/25 plot units per data unit; 40 scale = y_min,
 * xfactor = skew; 43 view units per diagram unit. */
float xfactor = FMISS;
float yfactor = FMISS;
float mult = 0;
float scale = 0;

/* True while MAP_set_limits takes the unskewed, unrotated diagram values of
 * the skew-T and tephigram transforms. */
bool limits_mode = false;

/* Station plot priority limit (region side) and the location priority. */
int priority = 3;
int loc_prior = 4;

/* Thinning factor (MAP_set_plot_limit) and the occupancy counts of the
 * thinning cells, sized by MAP_plot_grid_init for the domain current then. */
int grid_limit = 0;
std::vector<int> plot_cells;

/* ---- small helpers ---- */

bool missing(float v) { return v == FMISS; }

/* Sets both outputs to FMISS and gives the "no position" result. */
int no_position(float *a, float *b)
{
    *a = FMISS;
    *b = FMISS;
    return 0;
}

/* The origin of a domain with a missing origin taken from its centre. */
bool origin_match(float p1, float c1, float p2, float c2)
{
    return p1 == p2 || (missing(p1) && p2 == c1) || (missing(p2) && p1 == c2);
}

/* Brings a longitude into -180..180.  Very large values are first reduced
 * with fmod, so a runaway longitude cannot keep the loops going. */
float fold_lon(float lon)
{
    if (std::fabs(lon) > 540.0f) lon = static_cast<float>(std::fmod(lon, 360.0));
    while (lon < -180) lon += 360;
    while (lon > 180) lon -= 360;
    return lon;
}

/* asin of a value that rounding may have pushed just past +-1. */
double clamped_asin(double v)
{
    return std::asin(v > 1 ? 1 : (v < -1 ? -1 : v));
}

void discard_factors()
{
    xfactor = FMISS;
    sat_ratio = FMISS;
}

/* ---- map projections, forward (lat, lon already folded) and inverse ---- */

/* Polar stereographic: hemisphere sign and scale on first use.  A true
 * latitude at the opposite pole gives a zero scale, which the inverse would
 * divide by: such a domain places no point. */
bool pstereo_factors()
{
    if (missing(xfactor)) {
        scale = domain.plat >= 0 ? -1.0f : 1.0f;
        xfactor = static_cast<float>(earth_rad * (1 - scale * std::sin(tlat1 * DEG)));
    }
    return xfactor > 0 && std::isfinite(xfactor);
}

int fwd_pstereo(float lat, float lon, float *x, float *y)
{
    if (!pstereo_factors()) return no_position(x, y);
    float s = scale, k = xfactor;
    if (s * lat > 75) lat = 75 * s;
    float r = static_cast<float>(k * std::tan((90 + s * lat) * DEG / 2));
    float theta = static_cast<float>((lon - domain.plon) * DEG);
    *x = static_cast<float>(r * std::sin(theta));
    *y = static_cast<float>(s * r * std::cos(theta));
    return 1;
}

int inv_pstereo(float x, float y, float *lat, float *lon)
{
    if (!pstereo_factors()) return no_position(lat, lon);
    float s = scale, k = xfactor;
    float rho = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    float alpha = (x == 0 && y == 0) ? 0.0f : static_cast<float>(std::atan2(x, s * y) * RAD);
    *lat = static_cast<float>(s * (2 * std::atan(rho / k) * RAD - 90));
    *lon = domain.plon + alpha;
    return 1;
}

int fwd_latlon(float lat, float lon, float *x, float *y)
{
    float dx = lon - domain.plon;
    if (dx > 180) dx -= 360;
    if (dx < -180) dx += 360;
    *x = dx;
    *y = lat;
    return 1;
}

int inv_latlon(float x, float y, float *lat, float *lon)
{
    float l = domain.plon + x;
    if (l > 180)
        l -= 360;
    else if (l < -180)
        l += 360;
    *lon = l;
    *lat = y;
    return 1;
}

int fwd_merc(float lat, float lon, float *x, float *y)
{
    const double half = 180.0 * earth_rad * DEG;
    float xm = static_cast<float>(earth_rad * (lon - domain.plon) * DEG);
    if (xm > half)
        xm = static_cast<float>(xm - 2 * half);
    else if (xm < -half)
        xm = static_cast<float>(xm + 2 * half);
    if (lat > 89.9f) lat = 89.9f;
    if (lat < -89.9f) lat = -89.9f;
    *x = xm;
    *y = static_cast<float>(-earth_rad * std::log(std::tan((45 - lat / 2) * DEG)));
    return 1;
}

int inv_merc(float x, float y, float *lat, float *lon)
{
    float l = static_cast<float>(domain.plon + x / (earth_rad * DEG));
    if (l > 180)
        l -= 360;
    else if (l < -180)
        l += 360;
    *lon = l;
    *lat = static_cast<float>(90 - 114.59155902616439 * std::atan(1 / std::exp(y / earth_rad)));
    return 1;
}

/* Lambert conformal: hemisphere sign, cone constant n and constant F on
 * first use.  The true latitudes are taken as distances from the equator
 * in the domain's hemisphere, so a southern domain works with either sign
 * convention.  True latitudes on both sides of the equator (+t and -t give
 * n = 0, a divisor) and cones that degenerate to a cylinder or a plane have
 * no usable constants: such a domain places no point. */
bool lamb_factors()
{
    if (missing(xfactor)) {
        scale = domain.plat >= 0 ? 1.0f : -1.0f;
        xfactor = 0;
        mult = 0;
        if (tlat1 * tlat2 < 0 || missing(tlat1) || missing(tlat2)) return false;
        double t1 = std::fabs(tlat1), t2 = std::fabs(tlat2);
        double n;
        if (t1 != t2)
            n = (std::log(std::cos(t1 * DEG)) - std::log(std::cos(t2 * DEG))) /
                (std::log(std::tan((45 - t1 / 2) * DEG)) - std::log(std::tan((45 - t2 / 2) * DEG)));
        else
            n = std::cos((90 - t1) * DEG);
        float nf = static_cast<float>(n);
        if (!std::isfinite(nf) || std::fabs(nf) < 1e-6f) return false;
        float f = static_cast<float>(std::cos(t1 * DEG) / (nf * std::pow(std::tan((45 - t1 / 2) * DEG), nf)));
        if (!std::isfinite(f) || f == 0) return false;
        xfactor = nf;
        mult = f;
    }
    return xfactor != 0 && mult != 0;
}

int fwd_lamb(float lat, float lon, float *x, float *y)
{
    if (!lamb_factors()) return no_position(x, y);
    float s = scale, n = xfactor, f = mult;
    if (domain.plat >= 0 && lat < -89) lat = -89;
    if (domain.plat < 0 && lat > 89) lat = 89;
    float rho = static_cast<float>(f * earth_rad * std::pow(std::tan((45 - s * lat / 2) * DEG), n));
    if (lon - domain.plon > 180) lon -= 360;
    if (lon - domain.plon < -180) lon += 360;
    float delta = lon - domain.plon;
    *x = static_cast<float>(rho * std::sin(n * delta * DEG));
    *y = static_cast<float>(-s * rho * std::cos(n * delta * DEG));
    return 1;
}

int inv_lamb(float x, float y, float *lat, float *lon)
{
    if (!lamb_factors()) return no_position(lat, lon);
    float s = scale, n = xfactor, f = mult;
    float rho = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    /* -s*y + 0 keeps atan2 off the negative zero at the cone's apex */
    float alpha = (x == 0 && y == 0) ? 0.0f : static_cast<float>(std::atan2(x, -s * y + 0.0f) * RAD);
    *lat = static_cast<float>(90 * s - 2 * s * std::atan(std::pow(rho / (f * earth_rad), 1.0 / n)) * RAD);
    *lon = domain.plon + alpha / n;
    return 1;
}

void ortho_factors()
{
    if (missing(xfactor)) {
        if (missing(domain.plat)) domain.plat = 0;
        xfactor = static_cast<float>(std::cos(domain.plat * DEG));
        yfactor = static_cast<float>(std::sin(domain.plat * DEG));
    }
}

int fwd_ortho(float lat, float lon, float *x, float *y)
{
    ortho_factors();
    float cos0 = xfactor, sin0 = yfactor;
    double delta = (lon - domain.plon) * DEG, phi = lat * DEG;
    float c = static_cast<float>(std::cos(phi) * cos0 * std::cos(delta) + std::sin(phi) * sin0);
    /* The degree factor is a hair above pi/180, so a point exactly on the
     * limb comes out a few 1e-15 below zero: keep it visible. */
    if (c < -1e-6f) return no_position(x, y);
    *x = static_cast<float>(earth_rad * std::sin(delta) * std::cos(phi));
    *y = static_cast<float>(earth_rad * (std::sin(phi) * cos0 - sin0 * std::cos(phi) * std::cos(delta)));
    return 1;
}

int inv_ortho(float x, float y, float *lat, float *lon)
{
    ortho_factors();
    float cos0 = xfactor, sin0 = yfactor;
    float q2 = earth_rad * earth_rad - x * x - y * y;
    if (q2 < 0) return no_position(lat, lon);
    float q = static_cast<float>(std::sqrt(q2));
    *lat = static_cast<float>(clamped_asin((cos0 * y + sin0 * q) / earth_rad) * RAD);
    *lon = static_cast<float>(domain.plon + std::atan2(x, cos0 * q - sin0 * y) * RAD);
    return 1;
}

int fwd_moll(float lat, float lon, float *x, float *y)
{
    double t = PI * std::sin(lat * DEG);
    double theta = lat * DEG;
    for (int i = 0; i < 15; i++) {
        double den = std::cos(theta) + 1;
        if (den == 0) break;  /* at the poles the step has converged */
        double delta = -(theta + std::sin(theta) - t) / den;
        theta += delta;
        if (std::fabs(delta) < 1e-10) break;
    }
    float th = static_cast<float>(theta / 2);
    float delta = lon - domain.plon;
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    *x = (lat > 89.99f || lat < -89.99f) ? 0.0f : static_cast<float>((earth_rad * delta / 90) * std::cos(th));
    *y = static_cast<float>(earth_rad * std::sin(th));
    return 1;
}

int inv_moll(float x, float y, float *lat, float *lon)
{
    float u = y / earth_rad;
    if (u < -1 || u > 1) return no_position(lat, lon);
    float theta = static_cast<float>(std::asin(u));
    float w = static_cast<float>((2 * theta + std::sin(2.0 * theta)) / PI);
    if (w < -1 || w > 1) return no_position(lat, lon);
    double c = std::cos(theta);
    *lon = c == 0 ? domain.plon : static_cast<float>(domain.plon + 90 * x / (c * earth_rad));
    *lat = static_cast<float>(std::asin(w) * RAD);
    return 1;
}

int fwd_lambaz(float lat, float lon, float *x, float *y)
{
    double phi0 = domain.plat * DEG, phi = lat * DEG, delta = (lon - domain.plon) * DEG;
    float k = static_cast<float>(std::sin(phi0) * std::sin(phi) + std::cos(phi0) * std::cos(phi) * std::cos(delta));
    if (k <= -1) return no_position(x, y);  /* the antipode of the origin */
    float m = static_cast<float>(earth_rad * std::sqrt(2 / (1.0 + k)));
    *x = static_cast<float>(m * std::cos(phi) * std::sin(delta));
    *y = static_cast<float>(m * (std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(delta)));
    return 1;
}

/* The exact centre is a valid point: it gives the origin with result 1. */
int inv_lambaz(float x, float y, float *lat, float *lon)
{
    double phi0 = domain.plat * DEG;
    float rho = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    float m = rho / (2 * earth_rad);
    if (m > 1) return no_position(lat, lon);
    float c = static_cast<float>(2 * std::asin(m));
    *lon = domain.plon;
    if (std::fabs(rho) < 1e-10) {
        *lat = domain.plat;
        return 1;
    }
    float phi = static_cast<float>(
        clamped_asin(std::cos(c) * std::sin(phi0) + y * std::sin(c) * std::cos(phi0) / rho) * RAD);
    *lat = phi;
    if (std::fabs(std::fabs(domain.plat) - 90) > 1e-10) {
        float d = static_cast<float>(std::cos(c) - std::sin(phi0) * std::sin(phi * DEG));
        if (d != 0)
            *lon = static_cast<float>(domain.plon + std::atan2(x * std::sin(c) * std::cos(phi0), d * rho) * RAD);
    } else if (domain.plat < 0) {
        *lon = static_cast<float>(domain.plon - std::atan2(-x, y) * RAD);
    } else {
        *lon = static_cast<float>(domain.plon + std::atan2(x, -y) * RAD);
    }
    return 1;
}

int fwd_sat(float lat, float lon, float *x, float *y)
{
    if (missing(sat_ratio)) {
        sat_ratio = sat_rad / earth_rad;
        earth_ratio = earth_rad / sat_rad;
    }
    const float h = sat_rad, e2 = earth_ratio2;
    float psi = static_cast<float>(lat * DEG);
    if (domain.ellipse == 1) psi = static_cast<float>(std::atan(e2 * std::tan(psi)));
    float delta = static_cast<float>((lon - domain.plon) * DEG);
    float c = static_cast<float>(std::cos(psi) * std::cos(delta));
    if (earth_ratio > c) return no_position(x, y);  /* beyond the visible limb */
    float r = domain.ellipse == 1
                  ? static_cast<float>(earth_min / std::sqrt(1 - (1 - e2) * std::cos(psi) * std::cos(psi)))
                  : earth_rad;
    float px = static_cast<float>(r * std::sin(delta) * std::cos(psi));
    float f = h - r * c;
    float g = static_cast<float>(std::sqrt(static_cast<double>(px) * px + static_cast<double>(f) * f));
    float xs = px / f;
    float ys = static_cast<float>(r * std::sin(psi) / g);
    if (domain.param[1] == 1) {
        xs = static_cast<float>(std::atan(xs));
        ys = static_cast<float>(std::atan(ys));
    }
    *x = h * xs;
    *y = h * ys;
    return 1;
}

/* The inverse follows the ray from the satellite through the view angles
 * to the earth's surface.  The sphere takes the same path with a ratio of
 * 1 and the mean radius, so forward then inverse returns the point on the
 * sphere as on the ellipsoid. */
int inv_sat(float x, float y, float *lat, float *lon)
{
    const float h = sat_rad;
    const bool ellipsoid = domain.ellipse == 1;
    const float e2 = ellipsoid ? earth_ratio2 : 1.0f;
    const float h2_a2 = ellipsoid ? sat2_earth2 : h * h - earth_rad * earth_rad;
    float u, v;
    if (domain.param[1] == 1) {
        u = x / h;
        v = y / h;
    } else {
        u = static_cast<float>(std::atan(x / h));
        v = static_cast<float>(std::atan(y / h));
    }
    float b = static_cast<float>(h * std::cos(u) * std::cos(v));
    float q = static_cast<float>(std::cos(v) * std::cos(v) + std::sin(v) * std::sin(v) / e2);
    float disc = b * b - h2_a2 * q;
    if (disc < 0) return no_position(lat, lon);
    float sn = static_cast<float>((b - std::sqrt(disc)) / q);
    float px = static_cast<float>(sn * std::sin(u) * std::cos(v));
    float dz = static_cast<float>(h - sn * std::cos(u) * std::cos(v));
    *lat = static_cast<float>(
        std::atan(sn * std::sin(v) / (e2 * std::sqrt(static_cast<double>(dz) * dz + static_cast<double>(px) * px))) *
        RAD);
    *lon = static_cast<float>(domain.plon + std::atan(px / dz) * RAD);
    return 1;
}

/* ---- graphs and the hodograph ---- */

/* Plot units per data unit of the x-y graphs; a zero spacing or extent
 * would divide by zero, so such a graph places no point. */
bool graph_factors()
{
    if (missing(xfactor)) {
        xfactor = domain.dx != 0 ? domain.nx / domain.dx : 0.0f;
        yfactor = domain.dy != 0 ? domain.ny / domain.dy : 0.0f;
    }
    return xfactor != 0 && yfactor != 0 && std::isfinite(xfactor) && std::isfinite(yfactor);
}

int fwd_xy(float a, float b, float *x, float *y)
{
    if (!graph_factors()) return no_position(x, y);
    *x = limits.x_min + (a - limits.x_min) * xfactor;
    if (domain.proj == PROJ_xp)
        *y = limits.y_min + (limits.y_min - b) * yfactor;
    else
        *y = limits.y_min + (b - limits.y_min) * yfactor;
    return 1;
}

int inv_xy(float x, float y, float *a, float *b)
{
    if (!graph_factors()) return no_position(a, b);
    *a = limits.x_min + (x - limits.x_min) / xfactor;
    if (domain.proj == PROJ_xp)
        *b = limits.y_min + (limits.y_min - y) / yfactor;
    else
        *b = limits.y_min + (y - limits.y_min) / yfactor;
    return 1;
}

int fwd_xlogp(float a, float p, float *x, float *y)
{
    if (p <= 0) return no_position(x, y);  /* no logarithm */
    *x = a;
    *y = static_cast<float>(-std::log(p));
    return 1;
}

int inv_xlogp(float x, float y, float *a, float *p)
{
    *a = x;
    *p = static_cast<float>(std::exp(-y));
    return 1;
}

int fwd_polar(float dir, float speed, float *x, float *y)
{
    *x = static_cast<float>(speed * std::sin(dir * DEG));
    *y = static_cast<float>(speed * std::cos(dir * DEG));
    return 1;
}

int inv_polar(float x, float y, float *dir, float *speed)
{
    float d = (x == 0 && y == 0) ? 0.0f : static_cast<float>(std::atan2(x, y) * RAD);
    if (d < 0) d += 360;
    *dir = d;
    *speed = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    return 1;
}

int fwd_pixel(float a, float b, float *x, float *y)
{
    *x = a;
    *y = -b;
    return 1;
}

int inv_pixel(float x, float y, float *a, float *b)
{
    *a = x;
    *b = -y;
    return 1;
}

/* ---- thermodynamic diagrams ---- */

float view_width() { return missing(view.x_min) || missing(view.x_max) ? 0.0f : view.x_max - view.x_min; }
float view_height() { return missing(view.y_min) || missing(view.y_max) ? 0.0f : view.y_max - view.y_min; }

/* Skew of the isotherms, from the limits and the view on first use.  An
 * unset view or empty extent leaves it uncomputed and the point unplaced. */
bool skewt_factors()
{
    if (missing(xfactor)) {
        float vw = view_width(), vh = view_height(), ey = limits.y_max - limits.y_min;
        if (vw == 0 || ey == 0 || missing(limits.y_min) || missing(limits.x_min)) return false;
        scale = limits.y_min;
        xfactor = (limits.x_max - limits.x_min) * (vh / vw) / ey;
    }
    return true;
}

int fwd_skewt(float t, float p, float *x, float *y)
{
    if (p <= 0) return no_position(x, y);
    float yy = static_cast<float>(-std::log(p));
    if (limits_mode) {
        *x = t;
    } else {
        if (!skewt_factors()) return no_position(x, y);
        *x = t + xfactor * (yy - scale);
    }
    *y = yy;
    return 1;
}

int inv_skewt(float x, float y, float *t, float *p)
{
    if (!skewt_factors()) return no_position(t, p);
    *t = x - xfactor * (y - scale);
    *p = static_cast<float>(std::exp(-y));
    return 1;
}

int fwd_stuve(float t, float p, float *x, float *y)
{
    if (p < 0) return no_position(x, y);
    *x = t;
    *y = static_cast<float>(-std::pow(p, 0.285714));
    return 1;
}

int inv_stuve(float x, float y, float *t, float *p)
{
    if (y > 0) return no_position(t, p);
    *t = x;
    *p = static_cast<float>(std::pow(-y, 3.5));
    return 1;
}

int fwd_ema(float t, float p, float *x, float *y) { return fwd_xlogp(t, p, x, y); }

/* Pressure from temperature (deg C) and potential temperature (K). */
int pres_from_theta(float t, float theta, float *tout, float *p)
{
    if (t + 273.15f <= 0 || !(theta > 0)) return no_position(tout, p);
    *tout = t;
    *p = static_cast<float>(1000 * std::pow((t + 273.15) / theta, 3.5));
    return 1;
}

/* View units per diagram unit of the tephigram on first use; an unset view
 * or an empty extent leaves them uncomputed and the point unplaced. */
bool teph_factors()
{
    if (missing(xfactor)) {
        float vw = view_width(), vh = view_height();
        float ex = limits.x_max - limits.x_min, ey = limits.y_max - limits.y_min;
        if (vw == 0 || vh == 0 || ex == 0 || ey == 0 || missing(limits.x_min) || missing(limits.y_min))
            return false;
        xfactor = vw / ex;
        yfactor = vh / ey;
    }
    return true;
}

int fwd_teph(float t, float p, float *x, float *y)
{
    if (limits_mode) {
        /* the second value is a potential temperature here */
        if (p <= 0) return no_position(x, y);
        *x = t;
        *y = static_cast<float>(std::log(p));
        return 0;
    }
    if (!teph_factors()) return no_position(x, y);
    float theta = pot_temp(t + 273.15f, p);
    if (!(theta > 0)) return no_position(x, y);
    float l = static_cast<float>(std::log(theta));
    float u = xfactor * (t - limits.x_min) + view.x_min;
    float v = yfactor * (l - limits.y_min) + view.y_min;
    float ur = 0.5f * (u + view.x_min) + 0.5f * (v - view.y_min);
    float vr = v - (ur - view.x_min);
    *x = limits.x_min + (ur - view.x_min) / xfactor;
    *y = limits.y_min + (vr - view.y_min) / yfactor;
    return 1;
}

int inv_teph(float x, float y, float *t, float *p)
{
    if (!teph_factors()) return no_position(t, p);
    float u = xfactor * (x - limits.x_min) + view.x_min;
    float v = yfactor * (y - limits.y_min) + view.y_min;
    float vv = (u - view.x_min) + v;
    float uu = 2 * u - (vv - view.y_min) - view.x_min;
    float temp = limits.x_min + (uu - view.x_min) / xfactor;
    float theta = static_cast<float>(std::exp(limits.y_min + (vv - view.y_min) / yfactor));
    return pres_from_theta(temp, theta, t, p);
}

int fwd_rteph(float t, float p, float *x, float *y)
{
    float theta = pot_temp(t + 273.15f, p);
    if (!(theta > 0)) return no_position(x, y);
    *x = t;
    *y = static_cast<float>(std::log(theta));
    return 1;
}

int inv_rteph(float x, float y, float *t, float *p)
{
    return pres_from_theta(x, static_cast<float>(std::exp(y)), t, p);
}

/* ---- the code table ---- */

typedef int (*Transform)(float, float, float *, float *);

struct ProjRow {
    int proj;           /* projection code */
    bool earth;         /* input longitude folded into -180..180 first */
    Transform forward;
    Transform inverse;
};

/* Codes 6 (gnomonic), 21 (xz), 50 and 51 are not here: both transforms
 * leave their outputs alone for them, as for any unknown code. */
const ProjRow proj_rows[] = {
    {PROJ_pstereo, true,  fwd_pstereo, inv_pstereo},
    {PROJ_latlon,  true,  fwd_latlon,  inv_latlon},
    {PROJ_merc,    true,  fwd_merc,    inv_merc},
    {PROJ_lamb,    true,  fwd_lamb,    inv_lamb},
    {PROJ_ortho,   true,  fwd_ortho,   inv_ortho},
    {PROJ_moll,    true,  fwd_moll,    inv_moll},
    {PROJ_lambaz,  true,  fwd_lambaz,  inv_lambaz},
    {PROJ_sat,     true,  fwd_sat,     inv_sat},
    {PROJ_xy,      false, fwd_xy,      inv_xy},
    {PROJ_xlogp,   false, fwd_xlogp,   inv_xlogp},
    {PROJ_polar,   false, fwd_polar,   inv_polar},
    {PROJ_cat,     false, fwd_xy,      inv_xy},
    {PROJ_xp,      false, fwd_xy,      inv_xy},
    {PROJ_skewt,   false, fwd_skewt,   inv_skewt},
    {PROJ_stuve,   false, fwd_stuve,   inv_stuve},
    {PROJ_ema,     false, fwd_ema,     inv_xlogp},
    {PROJ_teph,    false, fwd_teph,    inv_teph},
    {PROJ_rteph,   false, fwd_rteph,   inv_rteph},
    {PROJ_pixel,   false, fwd_pixel,   inv_pixel},
};

const ProjRow *find_proj(int proj)
{
    for (const ProjRow &row : proj_rows)
        if (row.proj == proj) return &row;
    return nullptr;
}

/* ---- projection words ---- */

struct WordRow {
    const char *text;  /* compared text */
    int len;           /* characters compared; 0: the whole word */
    int proj;
};

/* Read in this order, first match wins.  "lambaz" comes before "lamb" so
 * that the printed word of code 8 reads back as 8. */
const WordRow word_rows[] = {
    {"ll",     2, PROJ_latlon},
    {"lat",    3, PROJ_latlon},
    {"polar",  5, PROJ_pstereo},
    {"ps",     2, PROJ_pstereo},
    {"sat",    3, PROJ_sat},
    {"lambaz", 6, PROJ_lambaz},
    {"lamb",   4, PROJ_lamb},
    {"lc",     2, PROJ_lamb},
    {"la",     2, PROJ_lambaz},
    {"gn",     2, PROJ_gnom},
    {"or",     2, PROJ_ortho},
    {"mo",     2, PROJ_moll},
    {"me",     2, PROJ_merc},
    {"pix",    3, PROJ_pixel},
    {"xy",     2, PROJ_xy},
    {"xz",     0, PROJ_xz},
    {"xlogy",  5, PROJ_xlogp},
    {"xlogp",  5, PROJ_xlogp},
    {"cat",    3, PROJ_cat},
    {"skewt",  5, PROJ_skewt},
    {"ema",    3, PROJ_ema},
    {"teph",   4, PROJ_teph},
    {"rteph",  5, PROJ_rteph},
    {"therm",  5, PROJ_skewt},
    {"stuve",  5, PROJ_stuve},
    {"hodo",   4, PROJ_polar},
    {"vert",   4, PROJ_xlogp},
    {"xp",     0, PROJ_xp},
    {"zoom",   4, PROJ_zoom},
    {"size",   4, PROJ_size},
    {"miss",   0, MISSING},
};

struct PrintRow {
    int proj;
    const char *word;
};

/* The word written for each code; every word reads back as its code
 * (the hodograph is "hodo": "polar" reads as polar stereographic). */
const PrintRow print_rows[] = {
    {PROJ_pstereo, "pstereo"},
    {PROJ_latlon,  "latlon"},
    {PROJ_merc,    "merc"},
    {PROJ_lamb,    "lamb"},
    {PROJ_ortho,   "ortho"},
    {PROJ_gnom,    "gnom"},
    {PROJ_moll,    "moll"},
    {PROJ_lambaz,  "lambaz"},
    {PROJ_sat,     "sat"},
    {PROJ_xy,      "xy"},
    {PROJ_xz,      "xz"},
    {PROJ_xlogp,   "xlogp"},
    {PROJ_polar,   "hodo"},
    {PROJ_cat,     "cat"},
    {PROJ_xp,      "xp"},
    {PROJ_skewt,   "skewt"},
    {PROJ_stuve,   "stuve"},
    {PROJ_ema,     "ema"},
    {PROJ_teph,    "teph"},
    {PROJ_rteph,   "rteph"},
    {PROJ_zoom,    "zoom"},
    {PROJ_pixel,   "pixel"},
};

/* ---- limits ---- */

/* Limits from two corner points in ascending order (graphs and diagrams). */
void sorted_limits(float x0, float y0, float x1, float y1)
{
    limits.x_min = x0 < x1 ? x0 : x1;
    limits.x_max = x0 < x1 ? x1 : x0;
    limits.y_min = y0 < y1 ? y0 : y1;
    limits.y_max = y0 < y1 ? y1 : y0;
}

void map_limits()
{
    float cx = FMISS, cy = FMISS;
    MAP_tran(domain.clat, domain.clon, &cx, &cy);
    if (missing(cx) || missing(cy)) {
        /* a centre without position gives no extents */
        limits = {FMISS, FMISS, FMISS, FMISS};
        return;
    }
    float hx = static_cast<float>(domain.dx * (static_cast<double>(domain.nx) - 1) / 2);
    float hy = static_cast<float>(domain.dy * (static_cast<double>(domain.ny) - 1) / 2);
    limits.x_min = cx - hx;
    limits.x_max = cx + hx;
    limits.y_min = cy - hy;
    limits.y_max = cy + hy;
}

void diagram_limits()
{
    float x0 = FMISS, y0 = FMISS, x1 = FMISS, y1 = FMISS, unused;
    limits_mode = true;
    xfactor = 0;
    yfactor = 0;
    MAP_tran(domain.clat, domain.clon, &x0, &y0);
    MAP_tran(domain.clat + domain.dx, domain.clon, &x1, &unused);
    MAP_tran(domain.clat, domain.clon + domain.dy, &unused, &y1);
    limits_mode = false;
    xfactor = FMISS;
    sorted_limits(x0, y0, x1, y1);
}

/* ---- stat_prior ---- */

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* Reads the resource stat_prior: 0 with *value an absolute priority ("7"),
 * 1 with *value a signed step ("+2", "-1"), -1 when unset or unusable.
 * Only the first digit counts. */
int read_stat_prior(int *value)
{
    const char *text = RES_get("stat_prior");
    if (!text) return -1;
    if ((text[0] == '+' || text[0] == '-') && is_digit(text[1])) {
        *value = (text[0] == '+' ? 1 : -1) * (text[1] - '0');
        return 1;
    }
    if (is_digit(text[0])) {
        *value = text[0] - '0';
        return 0;
    }
    return -1;
}

} // namespace

/* ---- Domain record ---- */

int DOM_init(Domain *domain)
{
    if (!domain) return -1;
    domain->proj = MISSING;
    domain->plat = domain->plon = FMISS;
    for (float &p : domain->param) p = FMISS;
    domain->clat = domain->clon = FMISS;
    domain->dx = domain->dy = FMISS;
    domain->nx = domain->ny = MISSING;
    domain->ellipse = 0;
    return 0;
}

/* Compares the projection, origin and parameters; with all set, also the
 * centre, spacing and size in the documented order. */
static int compare_domains(const Domain *d1, const Domain *d2, bool all)
{
    if (!d1 || !d2) return d1 == d2;
    if (d1->proj != d2->proj) return 0;
    if (all && d1->clat != d2->clat) return 0;
    if (!origin_match(d1->plat, d1->clat, d2->plat, d2->clat)) return 0;
    if (all && d1->clon != d2->clon) return 0;
    if (!origin_match(d1->plon, d1->clon, d2->plon, d2->clon)) return 0;
    if (all && (d1->dx != d2->dx || d1->dy != d2->dy || d1->nx != d2->nx || d1->ny != d2->ny)) return 0;
    for (int i = 0; i < 5; i++)
        if (d1->param[i] != d2->param[i]) return 0;
    return d1->ellipse == d2->ellipse;
}

int DOM_comp(Domain *dom1, Domain *dom2) { return compare_domains(dom1, dom2, true); }

int DOM_comp_proj(Domain *dom1, Domain *dom2) { return compare_domains(dom1, dom2, false); }

int DOM_set_base_prior(float size)
{
    static const struct {
        float above;  /* domain height, 100 km */
        int prior;
    } steps[] = {
        {50,    1},
        {25,    2},
        {12.5f, 3},
        {6.25f, 4},
        {3,     5},
    };
    priority = 6;
    for (const auto &step : steps)
        if (size > step.above) {
            priority = step.prior;
            break;
        }
    int value = 0;
    int kind = read_stat_prior(&value);
    if (kind == 0) priority = value;
    if (kind == 1) priority += value;
    return 0;
}

int DOM_set_prior(int prior)
{
    priority = prior;
    return 0;
}

int DOM_get_prior() { return priority; }

int DOM_set_loc_prior(int prior)
{
    loc_prior = prior;
    return 0;
}

int DOM_get_loc_prior() { return loc_prior; }

int DOM_proj_str(const char *proj)
{
    if (!proj) return -1;
    for (const WordRow &row : word_rows) {
        bool match = row.len == 0 ? stricmp(proj, row.text) == 0 : strnicmp(proj, row.text, row.len) == 0;
        if (match) return row.proj;
    }
    return -1;
}

const char *DOM_proj_word(int proj)
{
    for (const PrintRow &row : print_rows)
        if (row.proj == proj) return row.word;
    return "";
}

/* ---- The current domain ---- */

int MAP_domain(Domain *dom)
{
    if (!dom) {
        domain.proj = MISSING;
        return -1;
    }
    domain = *dom;
    if (missing(domain.plat)) domain.plat = domain.clat;
    if (missing(domain.plon)) domain.plon = domain.clon;
    if (domain.proj == PROJ_pstereo) {
        tlat1 = domain.plat < 0 ? -60.0f : 60.0f;
        if (!missing(domain.param[0])) tlat1 = domain.param[0];
    }
    if (domain.proj == PROJ_lamb) {
        tlat1 = 30;
        tlat2 = 60;
        if (!missing(domain.param[0])) {
            tlat1 = domain.param[0];
            /* one true latitude given: the tangent cone there */
            tlat2 = missing(domain.param[1]) ? tlat1 : domain.param[1];
        }
    }
    if (domain.proj == PROJ_sat) {
        sat_rad = missing(domain.param[0]) ? 421.61f : domain.param[0];
        sat_rad2 = sat_rad * sat_rad;
        sat_rad4 = sat_rad2 * sat_rad2;
        sat2_earth2 = sat_rad2 - earth_maj * earth_maj;
    }
    discard_factors();
    earth_ratio2 = (earth_min * earth_min) / (earth_maj * earth_maj);
    MAP_set_limits();
    return 0;
}

Domain *MAP_get_domain(Domain *dom)
{
    if (!dom) return &domain;
    *dom = domain;
    return dom;
}

int MAP_print_domain() { return DOM_print(M_print, &domain); }

int MAP_proj_str(const char *proj) { return DOM_proj_str(proj); }

int MAP_proj(int proj)
{
    domain.proj = proj;
    discard_factors();
    return 0;
}

int MAP_coord(float rlat, float rlon)
{
    domain.plat = rlat;
    domain.plon = rlon;
    discard_factors();
    return 0;
}

int MAP_proj_coord(float *value)
{
    if (domain.proj != PROJ_lamb || !value) return 0;
    domain.param[0] = tlat1 = value[0];
    domain.param[1] = tlat2 = value[1];
    discard_factors();
    return 0;
}

int MAP_get_proj() { return domain.proj; }

float MAP_get_clat() { return domain.clat; }

float MAP_get_clon() { return domain.clon; }

int MAP_set_limits()
{
    int proj = domain.proj;
    if (proj >= PROJ_pstereo && proj <= PROJ_sat) {
        map_limits();
    } else if (proj == PROJ_skewt || proj == PROJ_teph || proj == PROJ_rteph) {
        diagram_limits();
    } else if (proj == PROJ_polar) {
        sorted_limits(domain.clat, domain.clon, domain.clat + domain.dx, domain.clon + domain.dy);
    } else if (proj == PROJ_xy || proj == PROJ_cat || proj == PROJ_xp) {
        float y0 = proj == PROJ_xp ? -domain.clon : domain.clon;
        sorted_limits(domain.clat, y0, domain.clat + domain.nx, y0 + domain.ny);
        /* zero spacing: no factor, the graph transforms then refuse */
        xfactor = domain.dx != 0 ? domain.nx / domain.dx : 0.0f;
        yfactor = domain.dy != 0 ? domain.ny / domain.dy : 0.0f;
    } else {
        float x0 = FMISS, y0 = FMISS, x1 = FMISS, y1 = FMISS;
        MAP_tran(domain.clat, domain.clon, &x0, &y0);
        MAP_tran(domain.clat + domain.dx, domain.clon + domain.dy, &x1, &y1);
        sorted_limits(x0, y0, x1, y1);
    }
    return 0;
}

int MAP_get_limits(MAP_limits *lim)
{
    if (lim) *lim = limits;
    return 0;
}

int MAP_set_view(MAP_limits *vp)
{
    if (vp) view = *vp;
    return 0;
}

void MAP_limits_of(const Domain *dom, MAP_limits *lim)
{
    /* everything MAP_domain and the transforms it runs change */
    float *const factors[] = {&earth_ratio2, &sat_rad, &sat_rad2, &sat_rad4, &sat2_earth2, &sat_ratio,
                              &earth_ratio, &tlat1, &tlat2, &xfactor, &yfactor, &mult, &scale};
    float kept[std::size(factors)];
    for (size_t i = 0; i < std::size(factors); i++) kept[i] = *factors[i];
    const Domain kept_domain = domain;
    const MAP_limits kept_limits = limits;
    Domain copy = *dom;
    MAP_domain(&copy);
    *lim = limits;
    domain = kept_domain;
    limits = kept_limits;
    for (size_t i = 0; i < std::size(factors); i++) *factors[i] = kept[i];
}

int MAP_get_up_left(float *x, float *y)
{
    *x = limits.x_min;
    *y = limits.y_max;
    return 0;
}

int MAP_tran_center(float *x, float *y) { return MAP_tran(domain.clat, domain.clon, x, y); }

int MAP_in_domain(float x, float y)
{
    if (domain.proj == MISSING) return 1;
    return x >= limits.x_min && x <= limits.x_max && y >= limits.y_min && y <= limits.y_max;
}

int MAP_in_grid_domain(float x, float y)
{
    if (domain.proj == MISSING) return 1;
    float mx = 3 * domain.dx, my = 3 * domain.dy;
    return x >= limits.x_min - mx && x <= limits.x_max + mx && y >= limits.y_min - my && y <= limits.y_max + my;
}

/* ---- Grid indices and conversion between domains ---- */

int MAP_grid_tran(float gx, float gy, float *x, float *y)
{
    if (missing(gx)) {
        no_position(x, y);
        return -1;
    }
    *x = limits.x_min + domain.dx * gx;
    *y = limits.y_max - domain.dy * gy;
    return 0;
}

/* A zero spacing has no index: MISSING outputs, as for a missing point. */
int MAP_grid_untran(float x, float y, float *gx, float *gy)
{
    if (missing(x) || domain.dx == 0 || domain.dy == 0) {
        no_position(gx, gy);
        return -1;
    }
    *gx = (x - limits.x_min) / domain.dx;
    *gy = (limits.y_max - y) / domain.dy;
    return 0;
}

/* A missing point, or one without a position on either domain, gives
 * MISSING outputs instead of transforming the missing values. */
int MAP_domain_tran(Domain *domain1, Domain *domain2, float x1, float y1, float *x2, float *y2)
{
    if (DOM_comp(domain1, domain2)) {
        *x2 = x1;
        *y2 = y1;
        return 0;
    }
    float lat = FMISS, lon = FMISS, x = FMISS, y = FMISS;
    if (!missing(x1) && !missing(y1) && domain1 && domain2) {
        Domain saved;
        MAP_get_domain(&saved);
        MAP_domain(domain1);
        if (MAP_untran(x1, y1, &lat, &lon) && !missing(lat) && !missing(lon)) {
            MAP_domain(domain2);
            MAP_tran(lat, lon, &x, &y);
        }
        MAP_domain(&saved);
    }
    *x2 = x;
    *y2 = y;
    return 0;
}

/* ---- Transforms ---- */

/* A missing input value has no position on any projection or diagram. */
int MAP_tran(float lat, float lon, float *x, float *y)
{
    if (domain.proj == MISSING) {
        *x = lat;
        *y = lon;
        return 1;
    }
    const ProjRow *row = find_proj(domain.proj);
    if (!row) return 1;
    if (missing(lat) || missing(lon)) return no_position(x, y);
    if (row->earth) {
        /* no latitude lies past a pole: Lambert gave NaN for 95 and the
         * polar stereographic mirrored it into the other hemisphere */
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) return no_position(x, y);
        lon = fold_lon(lon);
    }
    return row->forward(lat, lon, x, y);
}

/* With no domain the inverse copies its inputs, as the forward does. */
int MAP_untran(float x, float y, float *lat, float *lon)
{
    if (domain.proj == MISSING) {
        *lat = x;
        *lon = y;
        return 1;
    }
    const ProjRow *row = find_proj(domain.proj);
    if (!row) return 1;
    if (missing(x) || missing(y) || !std::isfinite(x) || !std::isfinite(y)) return no_position(lat, lon);
    return row->inverse(x, y, lat, lon);
}

int MAP_tran_ep(EarthPoint ept, Point *pt) { return MAP_tran(ept.lat, ept.lon, &pt->x, &pt->y); }

int MAP_tran_pe(Point pt, EarthPoint *ept) { return MAP_untran(pt.x, pt.y, &ept->lat, &ept->lon); }

/* ---- Offsets, map factor and direction adjustment ---- */

int MAP_offset(float xi, float yi, float dir, float rad, float *xf, float *yf)
{
    float lat = FMISS, lon = FMISS;
    if (MAP_untran(xi, yi, &lat, &lon) == 0 || missing(lat) || missing(lon)) return no_position(xf, yf);
    double c = std::cos(lat * DEG);
    /* at a pole every longitude is the same place */
    if (c != 0) lon = static_cast<float>(lon + rad * std::sin(dir * DEG) / (KM_PER_DEG * c));
    lat = static_cast<float>(lat + rad * std::cos(dir * DEG) / KM_PER_DEG);
    /* a step over a pole comes down on the far side of it */
    if (lat > 90) {
        lat = 180 - lat;
        lon += 180;
    } else if (lat < -90) {
        lat = -180 - lat;
        lon += 180;
    }
    return MAP_tran(lat, lon, xf, yf);
}

/* Polar stereographic: (1 + sin t) / (1 + sin lat) in the domain's
 * hemisphere, t the true latitude; 1.866 / (1 + sin lat) for the northern
 * default of 60 degrees. */
float MAP_factor(float lat, float lon)
{
    (void)lon;
    if (domain.proj == PROJ_pstereo) {
        double h = domain.plat >= 0 ? 1.0 : -1.0;
        double den = 1 + h * std::sin(lat * DEG);
        if (den == 0) return FMISS;  /* the opposite pole */
        return static_cast<float>((1 + h * std::sin(tlat1 * DEG)) / den);
    }
    if (domain.proj == PROJ_lamb) return domain.param[2];
    return 1;
}

/* The forward adjustment on the satellite view: step 1 km along dir and
 * measure the grid direction of the step.  The step is measured from the
 * re-projected start point: the single-precision inverse is off by more
 * than a small fraction of 1 km, which would swamp the step. */
static float sat_dir_adj(float dir, float x, float y)
{
    float lat = FMISS, lon = FMISS, x1 = FMISS, y1 = FMISS, x2 = FMISS, y2 = FMISS;
    if (MAP_untran(x, y, &lat, &lon) == 0) return FMISS;
    double c = std::cos(lat * DEG);
    float lon2 = c != 0 ? static_cast<float>(lon + std::sin(dir * DEG) / (KM_PER_DEG * c)) : lon;
    float lat2 = static_cast<float>(lat + std::cos(dir * DEG) / KM_PER_DEG);
    MAP_tran(lat, lon, &x1, &y1);
    MAP_tran(lat2, lon2, &x2, &y2);
    if (missing(x1) || missing(x2) || missing(y2)) return FMISS;
    return static_cast<float>(std::atan2(x2 - x1, y2 - y1) * RAD);
}

/* The reverse on the satellite view: step along the grid direction to
 * both sides of the point and measure the true bearing between the two
 * ends.  The step is about 25 km: the single-precision inverse is too
 * coarse for a 1 km step, and the central difference keeps the bearing
 * that of the point itself. */
static float sat_undir_adj(float dir, float x, float y)
{
    const double step = 0.25;
    double sx = step * std::sin(dir * DEG), sy = step * std::cos(dir * DEG);
    float lat1, lon1, lat2, lon2;
    if (MAP_untran(static_cast<float>(x - sx), static_cast<float>(y - sy), &lat1, &lon1) == 0 ||
        MAP_untran(static_cast<float>(x + sx), static_cast<float>(y + sy), &lat2, &lon2) == 0)
        return FMISS;
    double dlon = fold_lon(lon2 - lon1);
    double mid = (static_cast<double>(lat1) + lat2) / 2;
    return static_cast<float>(std::atan2(dlon * std::cos(mid * DEG), static_cast<double>(lat2) - lat1) * RAD);
}

float MAP_dir_adj(float dir, float x, float y)
{
    bool north = domain.plat >= 0;
    switch (domain.proj) {
    case PROJ_pstereo:
        if (x == 0 && y == 0) return north ? dir - domain.plon : dir + domain.plon;
        return static_cast<float>(north ? dir - std::atan2(x, -y) * RAD : dir + std::atan2(x, y) * RAD);
    case PROJ_lamb: {
        float s = north ? 1.0f : -1.0f;
        return static_cast<float>(dir - std::atan2(x, -s * y + 0.0f) * RAD);
    }
    case PROJ_sat:
        return sat_dir_adj(dir, x, y);
    default:
        return dir;
    }
}

float MAP_undir_adj(float dir, float x, float y)
{
    bool north = domain.plat >= 0;
    switch (domain.proj) {
    case PROJ_pstereo:
        if (x == 0 && y == 0) return north ? dir + domain.plon : dir - domain.plon;
        return static_cast<float>(north ? dir + std::atan2(x, -y) * RAD : dir - std::atan2(x, y) * RAD);
    case PROJ_lamb: {
        float s = north ? 1.0f : -1.0f;
        return static_cast<float>(dir + std::atan2(x, -s * y + 0.0f) * RAD);
    }
    case PROJ_sat:
        return sat_undir_adj(dir, x, y);
    default:
        return dir;
    }
}

float MAP_uvdir_adj(float u, float v, float x, float y)
{
    (void)u;
    (void)v;
    return domain.proj == PROJ_pstereo ? MAP_dir_adj(0, x, y) : 0.0f;
}

/* On a polar stereographic domain the grid direction is turned to true
 * north at the first point, the pole taking the origin rule of the
 * reverse adjustment. */
float MAP_dir(float x1, float y1, float x2, float y2)
{
    float d = static_cast<float>(std::atan2(x2 - x1, y2 - y1) * RAD);
    if (domain.proj == PROJ_pstereo) return MAP_undir_adj(d, x1, y1);
    return d;
}

/* ---- Plot thinning ---- */

int MAP_set_plot_limit(int val)
{
    grid_limit = val;
    return 0;
}

/* Cells are capped so that a corrupt grid size cannot ask for a huge
 * array; beyond the cap, or when allocation fails, thinning is off. */
int MAP_plot_grid_init()
{
    constexpr long long MAX_CELLS = 1LL << 26;
    plot_cells.clear();
    plot_cells.shrink_to_fit();
    if (domain.nx <= 0 || domain.ny <= 0) return 0;
    long long len = static_cast<long long>(domain.nx) * domain.ny;
    if (len > MAX_CELLS) return 0;
    if (grid_limit > 1) {
        /* tested before it is made: a huge limit's product does not fit */
        const long long per = static_cast<long long>(grid_limit) * grid_limit;
        if (len > MAX_CELLS / per) return 0;
        len *= per;
    }
    try {
        plot_cells.assign(static_cast<size_t>(len), 0);
    } catch (const std::bad_alloc &) {
        plot_cells.clear();
    }
    return 0;
}

int MAP_plot_grid(float x, float y)
{
    if (grid_limit == 0 || plot_cells.empty()) return 1;
    float gx, gy;
    if (MAP_grid_untran(x, y, &gx, &gy) != 0) return 0;
    double last_x = static_cast<double>(domain.nx) - 1, last_y = static_cast<double>(domain.ny) - 1;
    if (!(gx >= 0 && gx <= last_x && gy >= 0 && gy <= last_y)) return 0;
    /* The cell index is worked out in double precision: the domain or the
     * limit may have changed since the cells were made, and an index
     * beyond them must be refused, not wrapped. */
    double index;
    if (grid_limit >= 1) {
        double n = grid_limit;
        index = std::floor(gx * n) + std::floor(gy * n) * domain.nx * n;
    } else if (grid_limit == -1) {
        return 1;
    } else {
        double m = -static_cast<double>(grid_limit);
        index = std::floor(gx / m) + std::floor(gy / m) * domain.nx;
    }
    if (!(index >= 0 && index < static_cast<double>(plot_cells.size()))) return 0;
    if (plot_cells[static_cast<size_t>(index)] > 0) return 0;
    plot_cells[static_cast<size_t>(index)]++;
    return 1;
}
