/* Level-array tools of the sounding computations: interpolation of a
 * UPA_level array to any value of a vertical coordinate, layer bounds,
 * the temperature, height and pressure fills, the mandatory levels, and
 * the layer walk with the layer means built on it (derived variables,
 * mixed-layer parcel, mean wind, convective condensation level).
 * Plain functions over the caller's arrays; the state is the logarithms
 * of the pressures of the last two arrays searched by pressure or walked,
 * and the last layer means asked (see "Layer means asked twice"). */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <vector>
#include "zemupa.h"

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

/* Hydrostatic constants: gas constant of dry air, gravity, kelvin offset,
 * standard lapse rate (K/m), sea-level temperature and the temperature of
 * the standard atmosphere's isothermal layer above 11 km. */
constexpr double RD = 287.05;
constexpr double GRAV = 9.8;
constexpr double KELVIN = 273.15;
constexpr double LAPSE = 0.0065;
constexpr double T_SEA = 288.15;
constexpr double T_TROPO = 216.65;

/* Debug trace class of the layer walks (fourth class bit c), and of the
 * bounds of the mean wind printed as level rows (bit d). */
constexpr M_type TRACE = 0x40000000;
constexpr M_type LEVEL_TRACE = 0x80000000;

/* Pressure levels of larger difference than this (hPa) are too far apart
 * to interpolate a pressure between them by height or theta. */
constexpr float MAX_PRES_GAP = 300;

/* Member selectors, in the record's order. */
enum Member { M_P, M_H, M_T, M_TD, M_DIR, M_SPD, NUM_MEMBERS };

enum class Kind { pres, hght, theta };

/* -9999 has a single bit pattern: a member is compared as an integer,
 * without the float compare's unordered case. */
constexpr std::uint32_t MISS_BITS = std::bit_cast<std::uint32_t>(FMISS);

bool missing(float v) { return std::bit_cast<std::uint32_t>(v) == MISS_BITS; }

/* The members by selector; any selector past the wind direction is the
 * speed. */
constexpr float UPA_level::*MEMBERS[NUM_MEMBERS] = {&UPA_level::p,  &UPA_level::h,   &UPA_level::t,
                                                     &UPA_level::td, &UPA_level::dir, &UPA_level::spd};

float UPA_level::*member_of(int m) { return MEMBERS[m >= 0 && m < NUM_MEMBERS ? m : M_SPD]; }

float member(const UPA_level &l, int m) { return l.*member_of(m); }

void set_member(UPA_level &l, int m, float v) { l.*member_of(m) = UPA_finite(v); }

Kind kind_of(int coord)
{
    if (coord == 113 || coord == 114) return Kind::theta;
    if (coord >= 103 && coord <= 106) return Kind::hght;
    return Kind::pres;
}

/* Codes whose layer top has the smaller value. */
bool pressure_like(int coord)
{
    return coord == 1 || coord == 100 || coord == 101 || coord == 102 || coord == 115 || coord == 116;
}

float to_kelvin(float c) { return missing(c) ? FMISS : static_cast<float>(c + KELVIN); }

/* Minus ln p, the pressure coordinate; missing for no positive pressure. */
double minus_log_p(float p) { return p > 0 ? -std::log(static_cast<double>(p)) : FMISS; }

/* Minus ln p of the levels of the last two arrays searched by pressure,
 * kept beside them: an analysis interpolates in its two soundings some
 * hundreds of times, and each level's logarithm is formed once.  An entry
 * is used only while its level has the very pressure (the same bits) it
 * was formed from, so it is right whatever was written into the array
 * since; a fresh entry holds pressure 0, whose coordinate is missing. */
struct LogColumn {
    const UPA_level *levels = nullptr;
    float p[UPA_MAX_LEVELS] = {};
    double value[UPA_MAX_LEVELS] = {};
    int formed = 0;     /* entries below this may hold a formed logarithm */
    /* formed at compile time: no thread-local initialisation to check
     * for at each use */
    constexpr LogColumn()
    {
        for (double &v : value) v = FMISS;
    }

    double at(const UPA_level *lev, int k)
    {
        float pk = lev[k].p;
        if (std::memcmp(&p[k], &pk, sizeof pk) != 0) {
            p[k] = pk;
            value[k] = minus_log_p(pk);
            formed = std::max(formed, k + 1);
        }
        return value[k];
    }

    /* Back to fresh entries, which hold pressure 0 and its missing
     * coordinate. */
    void forget()
    {
        for (int k = 0; k < formed; k++) {
            p[k] = 0;
            value[k] = FMISS;
        }
        formed = 0;
    }

    /* Every entry from k up to n formed: value[k] .. value[n - 1] hold
     * the levels' coordinates while the levels stay as they are. */
    const double *form_all(const UPA_level *lev, int k, int n)
    {
        int top = 0;
        for (; k < n; k++) {
            const float pk = lev[k].p;
            if (std::bit_cast<std::uint32_t>(p[k]) == std::bit_cast<std::uint32_t>(pk)) continue;
            p[k] = pk;
            value[k] = minus_log_p(pk);
            top = k + 1;
        }
        formed = std::max(formed, top);
        return value;
    }
};
constinit thread_local LogColumn log_columns[2];
thread_local int log_next = 0;    /* the slot the next array takes */

LogColumn &log_column(const UPA_level *levels)
{
    if (log_columns[0].levels == levels) return log_columns[0];
    if (log_columns[1].levels == levels) return log_columns[1];
    LogColumn &c = log_columns[log_next];
    log_next ^= 1;
    c.levels = levels;
    return c;
}

double column_value(Kind kind, const UPA_level &l)
{
    switch (kind) {
    case Kind::pres: return minus_log_p(l.p);
    case Kind::hght: return l.h;
    default: return missing(l.t) ? FMISS : UPA_finite(pot_temp(to_kelvin(l.t), l.p));
    }
}

/* Mean of the known ones of two temperatures (C) in K; missing when
 * neither is known. */
double layer_temp(float t1, float t2)
{
    if (!missing(t1) && !missing(t2)) return (t1 + t2) / 2.0 + KELVIN;
    if (!missing(t1)) return t1 + KELVIN;
    if (!missing(t2)) return t2 + KELVIN;
    return FMISS;
}

/* Temperature (K) at height h for a layer without any temperature: the
 * standard lapse rate from the bottom level's temperature and height, or
 * from 288.15 K at sea level when the bottom level has none; it stops
 * cooling at the standard isothermal layer. */
double lapse_temp(const UPA_level &bottom, double h)
{
    double t;
    if (!missing(bottom.t) && !missing(bottom.h))
        t = bottom.t + KELVIN - LAPSE * (h - bottom.h);
    else
        t = T_SEA - LAPSE * h;
    return std::max(t, std::min(T_TROPO, missing(bottom.t) ? T_TROPO : bottom.t + KELVIN));
}

/* Rd T / g times ln(p1 / p2): the thickness of a layer. */
double hydro_thick(double t, float p1, float p2)
{
    return RD * t / GRAV * std::log(static_cast<double>(p1) / p2);
}

bool finite_value(double v) { return std::isfinite(v) && std::fabs(v) < 1e30; }

} // namespace

/* ---- Levels and coordinates ---- */

float UPA_finite(float v) { return std::isfinite(v) ? v : FMISS; }

int UPA_level_init(UPA_level *lev)
{
    if (!lev) return 0;
    lev->p = lev->h = lev->t = lev->td = lev->dir = lev->spd = FMISS;
    return 0;
}

float UPA_get_level(int coord, const UPA_level *level)
{
    if (!level) return FMISS;
    if (pressure_like(coord)) return static_cast<float>(minus_log_p(level->p));
    if (coord >= 103 && coord <= 106) return level->h;
    if (coord == 113 || coord == 114) return static_cast<float>(column_value(Kind::theta, *level));
    return FMISS;
}

float UPA_sfc_pres(const UPA_level *lev, const int *ind)
{
    if (!lev || !ind || *ind == MISSING || *ind < 0) return 1000;
    return lev[*ind].p;
}

namespace {

/* Default layer thickness above and below a level, by coordinate kind;
 * codes outside the named kinds have none. */
struct ThickDefault {
    Kind kind;
    float above, below;
};
const ThickDefault THICK_DEFAULTS[] = {
    {Kind::pres,  10, 20},    /* hPa */
    {Kind::hght,  50, 200},   /* m */
    {Kind::theta, 5,  2},     /* K */
};

float default_thick(int coord, bool above)
{
    Kind kind = kind_of(coord);
    if (kind == Kind::pres && !pressure_like(coord)) return FMISS;
    for (const ThickDefault &row : THICK_DEFAULTS)
        if (row.kind == kind) return above ? row.above : row.below;
    return FMISS;
}

} // namespace

float UPA_thick_top(int coord, float bottom, float thick)
{
    if (missing(thick)) thick = default_thick(coord, true);
    if (missing(bottom) || missing(thick)) return FMISS;
    return pressure_like(coord) ? bottom - thick : bottom + thick;
}

float UPA_thick_bottom(int coord, float top, float thick)
{
    if (missing(thick)) thick = default_thick(coord, false);
    if (missing(top) || missing(thick)) return FMISS;
    return pressure_like(coord) ? top + thick : top - thick;
}

/* ---- Interpolation ---- */

namespace {

/* The coordinate column of one call: minus ln p from the log column,
 * heights read off the levels, thetas formed for the call. */
struct Column {
    const UPA_level *levels;
    LogColumn *logs;        /* pressure */
    const double *theta;    /* theta, the usable levels */
};

template <Kind K> double coord_at(const Column &c, int k)
{
    if constexpr (K == Kind::pres) return c.logs->at(c.levels, k);
    else if constexpr (K == Kind::hght) return c.levels[k].h;
    else return c.theta[k];
}

static_assert(sizeof(UPA_level) == 6 * sizeof(float));

/* Two doubles, two and four floats, four integers in one vector
 * register.  Each lane of a sum, product, conversion or compare is the
 * operation on that lane alone, so members taken together give the bits
 * each gives by itself. */
using Double2 = double __attribute__((vector_size(2 * sizeof(double))));
using Float2 = float __attribute__((vector_size(2 * sizeof(float))));
using Float4 = float __attribute__((vector_size(4 * sizeof(float))));
using Int4 = std::int32_t __attribute__((vector_size(4 * sizeof(std::int32_t))));
using Int2 = std::int32_t __attribute__((vector_size(2 * sizeof(std::int32_t))));
using Double4 = double __attribute__((vector_size(4 * sizeof(double))));

constexpr std::int32_t EXP_BITS = 0x7f800000;   /* all set: not finite */
constexpr Int4 EXP4 = {EXP_BITS, EXP_BITS, EXP_BITS, EXP_BITS};
constexpr Int4 MISS4 = {static_cast<std::int32_t>(MISS_BITS), static_cast<std::int32_t>(MISS_BITS),
                        static_cast<std::int32_t>(MISS_BITS), static_cast<std::int32_t>(MISS_BITS)};

/* A level's members four at a time: p h t td, and t td dir spd. */
static_assert(offsetof(UPA_level, t) + sizeof(Int4) == sizeof(UPA_level));
Int4 lower_four(const UPA_level &l)
{
    Int4 v;
    std::memcpy(&v, &l.p, sizeof v);
    return v;
}
Int4 upper_four(const UPA_level &l)
{
    Int4 v;
    std::memcpy(&v, &l.t, sizeof v);
    return v;
}

bool none_set(const Int4 &mask)
{
    std::uint64_t half[2];
    std::memcpy(half, &mask, sizeof half);
    return (half[0] | half[1]) == 0;
}

/* No member of the level is missing. */
bool all_present(const UPA_level &l)
{
    return none_set((lower_four(l) == MISS4) | (upper_four(l) == MISS4));
}

/* -1 in the lanes of members missing or not finite (never both: -9999
 * is finite), 0 in the others. */
Int4 unfit_lanes(Int4 v) { return ((v & EXP4) == EXP4) | (v == MISS4); }

/* Every member present and finite. */
bool present_finite(const UPA_level &l)
{
    return none_set(unfit_lanes(lower_four(l)) | unfit_lanes(upper_four(l)));
}

/* Members not finite made missing, as UPA_finite does, four or two at a
 * time (Int4 or Int2; a scalar operand stands for each lane). */
template <typename Lanes> Lanes finite_lanes(Lanes v)
{
    const Lanes bad = (v & EXP_BITS) == EXP_BITS;
    return (bad & static_cast<std::int32_t>(MISS_BITS)) | (~bad & v);
}

/* One member between a and b at fraction f; a direction the short way
 * round. */
float lerp(float a, float b, double f)
{
    double d = static_cast<double>(b) - a;
    return UPA_finite(static_cast<float>(a + d * f));
}

float lerp_dir(float a, float b, double f)
{
    double d = static_cast<double>(b) - a;
    double out;
    if (d > 180) {
        out = a + (d - 360) * f;
        if (out < 0) out += 360;
    } else if (d < -180) {
        out = a + (d + 360) * f;
        if (out > 360) out -= 360;
    } else {
        out = a + d * f;
    }
    return UPA_finite(static_cast<float>(out));
}

/* The members of a level, each through UPA_finite; the coordinate's own
 * member is the value asked. */
template <Kind K> void copy_members(UPA_level &res, const UPA_level &s, float value)
{
    Int4 a = finite_lanes(lower_four(s));
    Int2 b;
    std::memcpy(&b, &s.dir, sizeof b);
    b = finite_lanes(b);
    if constexpr (K == Kind::pres) a[0] = std::bit_cast<std::int32_t>(value);
    if constexpr (K == Kind::hght) a[1] = std::bit_cast<std::int32_t>(value);
    std::memcpy(&res.p, &a, sizeof a);
    std::memcpy(&res.dir, &b, sizeof b);
}

template <Kind K> void set_coord_member(UPA_level &res, float value)
{
    if constexpr (K == Kind::pres) res.p = value;
    if constexpr (K == Kind::hght) res.h = value;
}

/* The members at coordinate x below level i, each between the nearest
 * levels that carry it.  res comes initialised. */
template <Kind K>
void interp_members(const UPA_level *levels, int usable, const Column &col, int i, double x, float value,
                    UPA_level &res)
{
    constexpr double tol = K == Kind::pres ? 0.01 : K == Kind::hght ? 3 : 1;
    auto c = [&](int k) { return coord_at<K>(col, k); };
    const UPA_level &below = levels[i - 1];

    /* Most values lie between two levels that carry every member: the
     * choice between copying, missing and interpolating is the same for
     * all members then, and is made once. */
    if (all_present(below) && (i == usable || all_present(levels[i]))) {
        double cl = c(i - 1);
        if (cl == x) {
            /* a value on a level gives that level's member, also when no
             * level above carries it */
            copy_members<K>(res, below, value);
            return;
        }
        set_coord_member<K>(res, value);
        if (i == usable) return;
        const UPA_level &above = levels[i];
        double ch = c(i);
        if (cl == FMISS || ch == FMISS) return;
        if (ch == x) {
            copy_members<K>(res, above, value);
            return;
        }
        if (ch == cl) {
            copy_members<K>(res, below, value);
            return;
        }
        double f = (x - cl) / (ch - cl);
        if constexpr (K != Kind::pres) {
            if (below.p - above.p > MAX_PRES_GAP) {
                if (x < cl + tol) {
                    res.p = UPA_finite(below.p);
                } else if (x > ch - tol) {
                    res.p = UPA_finite(above.p);
                } else {
                    UPA_level_init(&res);
                    return;
                }
            } else {
                res.p = lerp(below.p, above.p, f);
            }
        }
        if constexpr (K != Kind::hght) res.h = lerp(below.h, above.h, f);
        res.t = lerp(below.t, above.t, f);
        res.td = lerp(below.td, above.td, f);
        res.dir = lerp_dir(below.dir, above.dir, f);
        res.spd = lerp(below.spd, above.spd, f);
        return;
    }

    double f_around = std::nan("");
    for (int m = 0; m < NUM_MEMBERS; m++) {
        if (m == M_P && K == Kind::pres) {
            res.p = value;
            continue;
        }
        if (m == M_H && K == Kind::hght) {
            res.h = value;
            continue;
        }
        int lo = i - 1;
        while (lo >= 0 && missing(member(levels[lo], m))) lo--;
        int hi = i;
        while (hi < usable && missing(member(levels[hi], m))) hi++;
        bool has_lo = lo >= 0, has_hi = hi < usable;
        float v = FMISS;
        if (!has_lo && has_hi && c(hi) == x) {
            v = member(levels[hi], m);
        } else if (has_lo && c(lo) == x) {
            v = member(levels[lo], m);
        } else if (!has_lo || !has_hi || c(lo) == FMISS || c(hi) == FMISS) {
            v = FMISS;
        } else if (c(hi) == x) {
            v = member(levels[hi], m);
        } else if (c(hi) == c(lo)) {
            v = member(levels[lo], m);
        } else if (m == M_P && levels[lo].p - levels[hi].p > MAX_PRES_GAP) {
            if (x < c(lo) + tol) {
                v = levels[lo].p;
            } else if (x > c(hi) - tol) {
                v = levels[hi].p;
            } else {
                UPA_level_init(&res);
                return;
            }
        } else {
            /* Most members lie on the two levels around the value: their
             * fraction is formed once. */
            double f;
            if (lo == i - 1 && hi == i) {
                if (std::isnan(f_around)) f_around = (x - c(lo)) / (c(hi) - c(lo));
                f = f_around;
            } else {
                f = (x - c(lo)) / (c(hi) - c(lo));
            }
            float a = member(levels[lo], m), b = member(levels[hi], m);
            set_member(res, m, m == M_DIR ? lerp_dir(a, b, f) : lerp(a, b, f));
            continue;
        }
        set_member(res, m, v);
    }
}

/* The lerps between two levels whose members are all present: the
 * members' differences formed once, two by two (p h, t td, dir spd).
 * Where the members are finite too, each lerp lies between two finite
 * floats (the direction between one and the other moved by 360) up to a
 * few units in the last place of a double, far less than the half unit of
 * a float past FLT_MAX that would overflow, so UPA_finite would pass it
 * unchanged and is left out. */
struct Lerps {
    Double2 a[3], d[3];     /* lower member; upper minus lower */
    int wrap;               /* direction the long way round: 1 through 0, -1 through 360 */
};

[[gnu::always_inline]] inline void form_lerps(const UPA_level &below, const UPA_level &above, Lerps &l)
{
    const Double2 lo[3] = {{below.p, below.h}, {below.t, below.td}, {below.dir, below.spd}};
    const Double2 hi[3] = {{above.p, above.h}, {above.t, above.td}, {above.dir, above.spd}};
    for (int k = 0; k < 3; k++) {
        l.a[k] = lo[k];
        l.d[k] = hi[k] - lo[k];
    }
    /* lerp_dir's choice */
    l.wrap = 0;
    if (l.d[2][0] > 180) {
        l.d[2][0] -= 360;
        l.wrap = 1;
    } else if (l.d[2][0] < -180) {
        l.d[2][0] += 360;
        l.wrap = -1;
    }
}

/* The members at fraction f, the coordinate's own member the value asked;
 * WRAP for a direction the long way round, FINITE for members through
 * UPA_finite (levels not known to be finite). */
template <Kind K, bool WRAP, bool FINITE = false>
[[gnu::always_inline]] inline void lerp_formed(const Lerps &l, double f, float value, UPA_level &res)
{
    const Double2 ff = {f, f};
    const Double2 r0 = l.a[0] + l.d[0] * ff, r1 = l.a[1] + l.d[1] * ff;
    Double2 r2 = l.a[2] + l.d[2] * ff;
    if constexpr (WRAP) {
        if (l.wrap > 0 && r2[0] < 0) r2[0] += 360;
        if (l.wrap < 0 && r2[0] > 360) r2[0] -= 360;
    }
    /* four lanes converted at once */
    const Double4 r01 = {r0[0], r0[1], r1[0], r1[1]};
    Float4 o = __builtin_convertvector(r01, Float4);
    Float2 o2 = __builtin_convertvector(r2, Float2);
    if constexpr (FINITE) {
        o = std::bit_cast<Float4>(finite_lanes(std::bit_cast<Int4>(o)));
        o2 = std::bit_cast<Float2>(finite_lanes(std::bit_cast<Int2>(o2)));
    }
    if constexpr (K == Kind::pres) o[0] = value;
    static_assert(sizeof o + sizeof o2 == sizeof res);
    std::memcpy(&res, &o, sizeof o);
    std::memcpy(&res.dir, &o2, sizeof o2);
    /* stored over its lane: fewer steps than moving it into the second */
    if constexpr (K == Kind::hght) res.h = value;
}

/* Every member of the value at fraction f between two levels that carry
 * them all: interp_members' first branch (the pressure gap by height or
 * theta checked before), lerp and lerp_dir two members at a time. */
template <Kind K> void lerp_members(const UPA_level &below, const UPA_level &above, double f, float value,
                                    UPA_level &res)
{
    Lerps l;
    form_lerps(below, above, l);
    lerp_formed<K, true, true>(l, f, value, res);
}

/* The upper of the two levels around the last value of a run (a parcel's
 * 10 hPa steps, a wind layer's 100 m steps) that was lerp'd between them:
 * the next values of the run are likely to lie between the same two, or
 * between the upper one and the next. */
struct Pair {
    int i = 0;              /* index of the upper level */

    /* A value at or beyond the last one may lie between the two levels,
     * or between the upper one and the next: worth a run's closer look. */
    template <Kind K> bool may_hold(const UPA_level *levels, int usable, const Column &col, float value) const
    {
        bool next = i + 1 < usable;
        if constexpr (K == Kind::pres)
            return value < levels[i - 1].p && (value > levels[i].p || (next && value > levels[i + 1].p));
        else
            return value > coord_at<K>(col, i - 1)
                   && (value < coord_at<K>(col, i) || (next && value < coord_at<K>(col, i + 1)));
    }
};

/* The first of the levels from k up to end with a member missing or not
 * finite, or end: the members of two levels (three vectors of four) a
 * step counted in a vector, each lane a compare's -1 taken away, and level
 * by level where one is found. */
int first_unfit(const UPA_level *levels, int k, int end)
{
    static_assert(2 * sizeof(UPA_level) == 3 * sizeof(Int4));
    Int4 count = {0, 0, 0, 0};
    int j = k;
    for (; j + 2 <= end; j += 2) {
        Int4 a, b, c;
        std::memcpy(&a, &levels[j], sizeof a);
        std::memcpy(&b, &levels[j].dir, sizeof b);
        std::memcpy(&c, &levels[j + 1].t, sizeof c);
        count -= unfit_lanes(a) + unfit_lanes(b) + unfit_lanes(c);
    }
    if (j < end) count -= unfit_lanes(lower_four(levels[j])) + unfit_lanes(upper_four(levels[j]));
    if (none_set(count)) return end;
    while (k < end && present_finite(levels[k])) k++;
    return k;
}

/* The first of the levels from i up to usable that passes the test, or
 * usable; four at a time, a search from the bottom passing some tens. */
template <typename Test>
[[gnu::always_inline]] inline int first_level(const UPA_level *levels, int i, int usable, Test passes)
{
    for (; i + 4 <= usable; i += 4) {
        if (passes(levels[i])) return i;
        if (passes(levels[i + 1])) return i + 1;
        if (passes(levels[i + 2])) return i + 2;
        if (passes(levels[i + 3])) return i + 3;
    }
    while (i < usable && !passes(levels[i])) i++;
    return i;
}

/* How a value's result was formed: not at all (a missing value), from
 * the bottom level, from the two levels around it (a copy or a lerp), or
 * member by member from the levels around. */
enum class Took { nothing, bottom, copy, lerp, members };

/* One value of a call into res (cleared before), searched from level
 * `start`: the index below which it lies (0 below the column), or -1
 * when it is not searched; how it was formed in took.  x is its coordinate
 * when have_x.  By pressure the coordinate is a logarithm: minus ln p is
 * strictly decreasing over the positive floats (two of them differ by at
 * least 2^-24 of themselves, some 2^22 units in the last place of their
 * logarithms), so p <= q decides -ln p >= -ln q and p == q decides
 * -ln p == -ln q, and the logarithm is formed only where it is needed. */
template <Kind K>
[[gnu::always_inline]] inline int interp_step(const UPA_level *levels, int usable, const Column &col,
                                              double c0, float value, double x, bool have_x, int start,
                                              UPA_level &res, Took &took)
{
    constexpr double tol = K == Kind::pres ? 0.01 : K == Kind::hght ? 3 : 1;
    auto coordinate = [&] {
        if (!have_x) x = minus_log_p(value);
        have_x = true;
        return x;
    };
    took = Took::nothing;
    if (missing(value) || (K == Kind::pres && value <= 0)) return -1;
    if (usable == 0) return 0;
    /* a value up to the bottom level lies inside the column; by pressure
     * the bottom coordinate is needed only beyond it (c0 NaN: not formed
     * yet, as no coordinate is) */
    if (K == Kind::pres && std::isnan(c0) && !(value <= levels[0].p)) c0 = coord_at<K>(col, 0);
    if (c0 != FMISS && (K != Kind::pres || !(value <= levels[0].p))) {
        took = Took::bottom;
        if (coordinate() < c0 - tol) return 0;
        if (x < c0) {
            res = levels[0];
            return 0;
        }
    }
    int i = start;
    if constexpr (K == Kind::pres) {
        /* 0 < p <= value, for a positive value, is the integer test
         * 0 < bits(p) <= bits(value): the negative floats, NaN and zeros
         * fall outside it.  No pressure is at or below NaN. */
        if (std::isnan(value)) {
            i = std::max(i, usable);
        } else {
            std::uint32_t vb = std::bit_cast<std::uint32_t>(value);
            i = first_level(levels, i, usable,
                            [vb](const UPA_level &l) { return std::bit_cast<std::uint32_t>(l.p) - 1u < vb; });
        }
    } else if constexpr (K == Kind::hght) {
        /* Above -9999 a missing height is below the value anyway. */
        if (value > FMISS)
            i = first_level(levels, i, usable, [value](const UPA_level &l) { return l.h >= value; });
        else
            i = first_level(levels, i, usable,
                            [value](const UPA_level &l) { return l.h != FMISS && l.h >= value; });
    } else {
        while (i < usable) {
            double ci = coord_at<K>(col, i);
            if (ci != FMISS && ci >= x) break;
            i++;
        }
    }
    /* interp_members' first branch where it is sure to be taken: a value
     * on the lower level, that carries every member, is that level; one
     * on the upper level or between the two needs both */
    if (i < usable && all_present(levels[i - 1])) {
        const UPA_level &below = levels[i - 1], &above = levels[i];
        if constexpr (K == Kind::pres) {
            if (value == below.p) {
                copy_members<K>(res, below, value);
                took = Took::copy;
                return i;
            }
            bool inside = value < below.p && value > above.p;
            if ((inside || (value == above.p && below.p > 0)) && all_present(above)) {
                if (inside) {
                    double cl = coord_at<K>(col, i - 1), ch = coord_at<K>(col, i);
                    lerp_members<K>(below, above, (coordinate() - cl) / (ch - cl), value, res);
                    took = Took::lerp;
                } else {
                    copy_members<K>(res, above, value);
                    took = Took::copy;
                }
                return i;
            }
        } else {
            double cl = coord_at<K>(col, i - 1), ch = coord_at<K>(col, i);
            if (x == cl) {
                copy_members<K>(res, below, value);
                took = Took::copy;
                return i;
            }
            bool inside = x > cl && x < ch && !(below.p - above.p > MAX_PRES_GAP);
            if ((inside || x == ch) && cl != FMISS && ch != FMISS && all_present(above)) {
                if (inside) {
                    lerp_members<K>(below, above, (x - cl) / (ch - cl), value, res);
                    took = Took::lerp;
                } else {
                    copy_members<K>(res, above, value);
                    took = Took::copy;
                }
                return i;
            }
        }
    }
    interp_members<K>(levels, usable, col, i, coordinate(), value, res);
    took = Took::members;
    return i;
}

bool overlaps(const void *a, std::size_t a_bytes, const void *b, std::size_t b_bytes)
{
    auto pa = reinterpret_cast<std::uintptr_t>(a), pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + b_bytes && pb < pa + a_bytes;
}

/* A single value, read after its result is cleared (the result may be
 * written over it, or over the levels). */
template <Kind K>
int interp_value(const UPA_level *levels, int usable, const Column &col, const float *values, UPA_level &res)
{
    UPA_level_init(&res);
    float value = *values;
    Took took;
    double c0 = usable == 0 ? FMISS : K == Kind::pres ? std::nan("") : coord_at<K>(col, 0);
    int i = interp_step<K>(levels, usable, col, c0, value, value, K != Kind::pres, 1, res, took);
    return i < 0 ? usable : i;
}

/* Values a run takes at a time: a parcel's 10 hPa steps up from its
 * condensation level are one chunk. */
constexpr int CHUNK = 128;

/* What a call carries from one value to the next. */
struct Track {
    int ret;                /* the call's result so far */
    float prev_value;       /* the last value searched (its coordinate by height or */
    int prev_i;             /* theta) and the index its search ended at */
};

/* The steps of a run's values from the first on taken short, while each
 * is lerp'd between the two levels of pair, or between levels further up
 * the column, all their members present and finite, and lies at or beyond
 * the last value searched: searched from the last index, such a value is
 * found at once between those levels (see interp_values).  The last value
 * was lerp'd between the pair's levels, so a value beyond it lies beyond
 * the lower level, and inside the column (see interp_step): no bottom
 * checks.  A member not finite leaves the value to interp_step.  x the
 * values' coordinates by pressure.  The number of values taken. */
template <Kind K>
[[gnu::noinline]] int run_lerps(const UPA_level *levels, int usable, const Column &col, const float *values,
                                int n, UPA_level *result, Pair &pair, Track &t)
{
    const int i = pair.i;
    /* by pressure the coordinates of the values taken */
    double x[K == Kind::pres ? CHUNK : 1];
    auto value_x = [&](int r) { return K == Kind::pres ? x[r] : static_cast<double>(values[r]); };
    /* First the levels each value lies between, from the pair's up.  Every
     * value taken lies beyond the upper level of the pair before, and the
     * last one beyond the lower level of its own: a value short of the
     * upper level and at or beyond the last value stays with the pair; one
     * past the upper level (so past the last value too) and short of the
     * next moves the pair up a level; any other value ends the run.
     * ends[j] is the end of the values lerp'd between the levels i + j - 1
     * and i + j. */
    std::int16_t ends[CHUNK + 1];
    static_assert(CHUNK < INT16_MAX);
    int k = i, r = 0;
    if constexpr (K == Kind::pres) {
        float last = t.prev_value, p_hi = levels[i].p;
        for (; r < n; r++) {
            const float v = values[r];
            if (!(v > p_hi && v <= last)) {
                if (!(v < p_hi) || k + 1 >= usable) break;
                const float p_next = levels[k + 1].p;
                if (!(v > p_next && p_next > 0)) break;
                ends[k - i] = static_cast<std::int16_t>(r);
                k++;
                p_hi = p_next;
            }
            last = v;
        }
    } else {
        /* heights compared as floats: a height's double holds its float
         * exactly */
        using Coord = std::conditional_t<K == Kind::hght, float, double>;
        Coord last_x = t.prev_value, ch = static_cast<Coord>(coord_at<K>(col, i));
        for (; r < n; r++) {
            const Coord xv = values[r];
            if (xv >= last_x && xv < ch) {
                last_x = xv;
                continue;
            }
            if (!(xv > ch) || k + 1 >= usable) break;
            const Coord c_next = static_cast<Coord>(coord_at<K>(col, k + 1));
            if (!(xv < c_next && c_next != FMISS) || levels[k].p - levels[k + 1].p > MAX_PRES_GAP) break;
            ends[k - i] = static_cast<std::int16_t>(r);
            k++;
            ch = c_next;
            last_x = xv;
        }
    }
    ends[k - i] = static_cast<std::int16_t>(r);
    /* Then the levels passed: the pairs below the first one with a member
     * missing or not finite are lerp'd. */
    k = std::min(k, first_unfit(levels, i - 1, k + 1) - 1);
    if (k < i) return 0;
    const int m = ends[k - i];
    if (m == 0) return 0;
    /* Each value taken lies above a positive pressure: its logarithm is
     * minus_log_p's, formed in a loop of its own, which keeps nothing
     * across the calls to log but the index. */
    if constexpr (K == Kind::pres)
        for (int q = 0; q < m; q++) x[q] = -std::log(static_cast<double>(values[q]));
    /* by pressure the coordinates of the levels passed, formed ahead: no
     * call to log in the loop */
    const double *lx = K == Kind::pres ? col.logs->form_all(levels, i - 1, k + 1) : nullptr;
    auto coord = [&](int j) { return K == Kind::pres ? lx[j] : coord_at<K>(col, j); };
    r = 0;
    for (int j = i; j <= k; j++) {
        const int end = ends[j - i];
        if (r == end) continue;
        Lerps l;
        form_lerps(levels[j - 1], levels[j], l);
        const double cl = coord(j - 1), span = coord(j) - cl;
        if (l.wrap == 0)
            for (; r < end; r++) lerp_formed<K, false>(l, (value_x(r) - cl) / span, values[r], result[r]);
        else
            for (; r < end; r++) lerp_formed<K, true>(l, (value_x(r) - cl) / span, values[r], result[r]);
    }
    pair.i = k;
    t.prev_i = t.ret = k;
    t.prev_value = values[m - 1];
    return m;
}

/* The values of one call in the usable levels of a column of kind K; the
 * index below which the last value searched lies (0 below the column),
 * or usable when none was searched. */
template <Kind K>
int interp_values(UPA_level *levels, int usable, const Column &col, const float *values, UPA_level *result,
                  int num_result)
{
    /* A result written over the levels searched, or over a value still to
     * be read, changes them under the call: then nothing is carried from
     * one value to the next but what the plain computation carries. */
    std::size_t res_bytes = num_result * sizeof *result;
    const bool in_place = overlaps(result, res_bytes, levels, usable * sizeof *levels)
                          || overlaps(result, res_bytes, values, num_result * sizeof *values);
    /* The level search of a value at or beyond the last one searched (in
     * the direction of the column) starts where that search ended: the
     * levels below it fail the test for the later value too. */
    Track t{usable, std::nanf(""), 1};
    double c0 = usable > 0 ? coord_at<K>(col, 0) : FMISS;
    /* the last value was lerp'd between the levels of pair */
    bool after_lerp = false;
    Pair pair;
    for (int base = 0; base < num_result; base += CHUNK) {
        int end = std::min(num_result, base + CHUNK);
        for (int r = base; r < end; r++) {
            if (after_lerp && pair.may_hold<K>(levels, usable, col, values[r])) {
                r += run_lerps<K>(levels, usable, col, values + r, end - r, result + r, pair, t);
                if (r == end) break;
            }
            after_lerp = false;
            UPA_level &res = result[r];
            UPA_level_init(&res);
            float value = values[r];
            /* by pressure the logarithm is formed where it is needed (none
             * for a value on a level) */
            double x = value;
            if (in_place && usable > 0) c0 = coord_at<K>(col, 0);
            bool onward = K == Kind::pres ? value <= t.prev_value : value >= t.prev_value;
            Took took;
            int i = interp_step<K>(levels, usable, col, c0, value, x, K != Kind::pres, onward ? t.prev_i : 1, res,
                                   took);
            after_lerp = took == Took::lerp && !in_place;
            if (i < 0) continue;
            t.ret = i;
            if (i == 0) continue;
            t.prev_value = value;
            t.prev_i = i;
            if (after_lerp) pair.i = i;
        }
    }
    return t.ret;
}

/* The current sounding's surface, whatever value is asked for; the index
 * of the first level at its pressure, or 0. */
[[gnu::noinline]] int interp_surface(const UPA_level *levels, int num_level, UPA_level *result,
                                     int num_result)
{
    int n = levels ? std::clamp(num_level, 0, UPA_MAX_LEVELS) : 0;
    const UPA_level *sfc = THERM_get_sfc();
    if (result) std::fill(result, result + std::max(num_result, 0), *sfc);
    for (int k = 0; k < n; k++)
        if (levels[k].p == sfc->p) return k;
    return 0;
}

/* The coordinate column of a call by pressure or height. */
template <Kind K> Column plain_column(const UPA_level *levels, int n)
{
    return {levels, K == Kind::pres && n > 0 ? &log_column(levels) : nullptr, nullptr};
}

/* A call's kinds, each a function of its own: a single value asks for
 * little of the machinery of a run. */
template <Kind K>
[[gnu::noinline]] int interp_single(UPA_level *levels, int n, const float *values, UPA_level *result)
{
    return interp_value<K>(levels, n, plain_column<K>(levels, n), values, *result);
}

template <Kind K>
[[gnu::noinline]] int interp_run(UPA_level *levels, int n, const float *values, UPA_level *result,
                                 int num_result)
{
    return interp_values<K>(levels, n, plain_column<K>(levels, n), values, result, num_result);
}

[[gnu::noinline]] int interp_theta(UPA_level *levels, int n, const float *values, UPA_level *result,
                                   int num_result)
{
    UPA_calc_temp(levels, n);
    /* theta ends where the temperatures end above known ones */
    std::array<double, UPA_MAX_LEVELS> theta;
    int usable = n;
    bool seen = false;
    for (int k = 0; k < n; k++) {
        theta[k] = column_value(Kind::theta, levels[k]);
        if (theta[k] == FMISS && seen) {
            usable = k;
            break;
        }
        if (theta[k] != FMISS) seen = true;
    }
    if (!result || !values) return usable;
    Column col{levels, nullptr, theta.data()};
    if (num_result == 1) return interp_value<Kind::theta>(levels, usable, col, values, *result);
    return interp_values<Kind::theta>(levels, usable, col, values, result, num_result);
}

} // namespace

int UPA_interp_levels(UPA_level *levels, int num_level, int coord, const float *values,
                      UPA_level *result, int num_result)
{
    if (coord == 1) return interp_surface(levels, num_level, result, num_result);
    int n = levels ? std::clamp(num_level, 0, UPA_MAX_LEVELS) : 0;
    Kind kind = kind_of(coord);
    if (kind == Kind::theta) return interp_theta(levels, n, values, result, num_result);
    if (!result || !values) return n;
    if (num_result == 1)
        return kind == Kind::pres ? interp_single<Kind::pres>(levels, n, values, result)
                                  : interp_single<Kind::hght>(levels, n, values, result);
    return kind == Kind::pres ? interp_run<Kind::pres>(levels, n, values, result, num_result)
                              : interp_run<Kind::hght>(levels, n, values, result, num_result);
}

namespace {

/* A value with the very bits of the bottom level's pressure or height,
 * as the layer means' bottoms at the surface are, where interp_step
 * copies that level: its member present, the value positive by pressure
 * and above -9999 by height, the search from the next level ending there
 * at once, and the bottom level carrying every member.  A result laid over
 * the two levels is left to interp_step, which clears it first. */
template <Kind K> bool on_bottom(const UPA_level *levels, int n, float value, const UPA_level *result)
{
    if (n < 2 || overlaps(result, sizeof *result, levels, 2 * sizeof *levels)) return false;
    const std::uint32_t vb = std::bit_cast<std::uint32_t>(value);
    if constexpr (K == Kind::pres) {
        return value > 0 && vb == std::bit_cast<std::uint32_t>(levels[0].p)
               && std::bit_cast<std::uint32_t>(levels[1].p) - 1u < vb && all_present(levels[0]);
    } else {
        return value > FMISS && vb == std::bit_cast<std::uint32_t>(levels[0].h) && levels[1].h >= value
               && all_present(levels[0]);
    }
}

} // namespace

int UPA_interp(UPA_level *levels, int num_level, int coord, float value, UPA_level *result)
{
    /* straight to a single value's step where nothing else is asked */
    if (levels && result && (coord == 100 || coord == 103)) {
        int n = std::clamp(num_level, 0, UPA_MAX_LEVELS);
        if (coord == 100) {
            if (!on_bottom<Kind::pres>(levels, n, value, result))
                return interp_single<Kind::pres>(levels, n, &value, result);
            copy_members<Kind::pres>(*result, levels[0], value);
        } else {
            if (!on_bottom<Kind::hght>(levels, n, value, result))
                return interp_single<Kind::hght>(levels, n, &value, result);
            copy_members<Kind::hght>(*result, levels[0], value);
        }
        return 1;
    }
    return UPA_interp_levels(levels, num_level, coord, &value, result, 1);
}

/* ---- Hydrostatic fills ---- */

int UPA_calc_temp(UPA_level *levels, int num)
{
    if (!levels) return 0;
    for (int k = 0; k < num; k++) {
        if (!missing(levels[k].t)) continue;
        int lo = k - 1;
        while (lo >= 0 && missing(levels[lo].t)) lo--;
        int hi = k + 1;
        while (hi < num && missing(levels[hi].t)) hi++;
        if (lo < 0 || hi >= num) continue;
        float p = levels[k].p, plo = levels[lo].p, phi = levels[hi].p;
        if (missing(p) || missing(plo) || missing(phi) || plo == phi) continue;
        levels[k].t = static_cast<float>(levels[lo].t + (levels[hi].t - levels[lo].t)
                                                            * static_cast<double>(p - plo) / (phi - plo));
    }
    return 0;
}

int UPA_calc_height(UPA_level *level, int num)
{
    if (!level || num <= 0) return -1;
    int start = 0;
    while (start < num) {
        int end = start + 1;
        while (end < num && missing(level[end].h)) end++;
        bool real_end = end < num;
        if (!real_end && start == 0) return -1;

        if (start == 0 && missing(level[0].h) && !missing(level[0].p) && !missing(level[end].p)
            && level[0].p > 0 && level[end].p > 0) {
            double t = layer_temp(level[0].t, level[end].t);
            if (t == FMISS) {
                /* No temperature at either end: the standard atmosphere
                 * from the known height, cooled over half the layer. */
                double t_end = lapse_temp(level[0], level[end].h);
                double dz = hydro_thick(t_end, level[0].p, level[end].p);
                t = t_end + LAPSE * dz / 2;
            }
            level[0].h = UPA_finite(static_cast<float>(level[end].h - hydro_thick(t, level[0].p, level[end].p)));
        }

        if (end - start > 1) {
            float known = real_end ? level[end].h : FMISS;
            int last = real_end ? end : num - 1;
            for (int k = start + 1; k <= last; k++) {
                UPA_level &lo = level[k - 1], &hi = level[k];
                bool pres_ok = !missing(lo.p) && !missing(hi.p) && lo.p > 0 && hi.p > 0;
                if (!pres_ok || missing(lo.h)) {
                    hi.h = level[start].h;
                    continue;
                }
                double t = layer_temp(lo.t, hi.t);
                if (t == FMISS) {
                    /* Standard lapse rate over the layer, at its middle. */
                    double t_lo = lapse_temp(level[0], lo.h);
                    double dz = hydro_thick(t_lo, lo.p, hi.p);
                    t = lapse_temp(level[0], lo.h + dz / 2);
                }
                hi.h = UPA_finite(static_cast<float>(lo.h + hydro_thick(t, lo.p, hi.p)));
            }
            if (real_end) {
                float integrated = level[end].h;
                level[end].h = known;
                float p0 = level[start].p, p1 = level[end].p;
                if (!missing(integrated) && !missing(p0) && !missing(p1) && p0 != p1) {
                    double err = static_cast<double>(integrated) - known;
                    for (int k = start + 1; k < end; k++)
                        if (!missing(level[k].h) && !missing(level[k].p))
                            level[k].h = UPA_finite(
                                static_cast<float>(level[k].h - (level[k].p - p0) * err / (p1 - p0)));
                }
            }
        }
        if (!real_end) break;
        start = end;
    }
    return 0;
}

int UPA_calc_press(UPA_level *level, int num)
{
    if (!level || num <= 0) return 0;
    int start = 0;
    while (start < num) {
        int end = start + 1;
        while (end < num && missing(level[end].p)) end++;
        bool real_end = end < num;
        UPA_level none;
        UPA_level_init(&none);
        const UPA_level &e = real_end ? level[end] : none;
        UPA_level &s = level[start];

        if (missing(s.h)) {
            if (!missing(e.p) && !missing(s.p) && !missing(e.h) && e.p > 0 && s.p > 0) {
                double t = (!missing(s.t) && !missing(e.t)) ? (s.t + e.t) / 2.0 + KELVIN : KELVIN;
                s.h = UPA_finite(static_cast<float>(e.h + hydro_thick(t, e.p, s.p)));
            } else if (start == 0) {
                /* the bottom of a report without elevation: sea level */
                s.h = 0;
            }
        }
        /* Without a known pressure above there is nothing to anchor the
         * bottom pressure on: it stays missing. */
        if (missing(s.p) && !missing(e.p) && !missing(e.h)) {
            double t = !missing(level[0].t) ? level[0].t + KELVIN - LAPSE * e.h : T_SEA - LAPSE * e.h;
            double p = e.p * std::exp(GRAV * (e.h - s.h) / (RD * t));
            if (t > 0 && finite_value(p)) s.p = static_cast<float>(p);
        }
        if (end - start > 1 && !missing(s.p) && s.p > 0 && !missing(s.h)) {
            double t = FMISS;
            if (!missing(e.p) && !missing(e.h) && e.p > 0 && e.p != s.p)
                t = GRAV / RD * (e.h - s.h) / std::log(static_cast<double>(s.p) / e.p);
            for (int i = start + 1; i < end; i++) {
                if (missing(level[i].h)) continue;
                if (t == FMISS || t <= 0) {
                    t = !missing(level[0].t) ? level[0].t + KELVIN - LAPSE * level[i].h
                                             : T_SEA - LAPSE * level[i].h;
                    if (t <= 0) t = T_TROPO;
                }
                double p = s.p * std::exp(GRAV * (s.h - level[i].h) / (RD * t));
                if (finite_value(p)) level[i].p = static_cast<float>(p);
            }
        }
        if (!real_end) break;
        start = end;
    }
    return 0;
}

/* ---- Mandatory levels and layers around a level ---- */

namespace {

/* Mandatory pressure levels (hPa) by their slot in an upper-air report. */
const float MANDATORY[] = {1000, 925, 850, 700, 500, 400, 300, 250, 200, 150, 100, 70, 50, 30, 20, 10};

/* Default half-thickness of a layer around a level, by level type. */
struct LayerHalf {
    int ltype;
    float delta;
    float sign;   /* +1: lev1 = level - delta (pressure); -1: lev1 = level + delta */
};
const LayerHalf LAYER_HALF[] = {
    {100, 25, 1},
    {103, 200, -1},
    {113, 5, -1},
};

} // namespace

int UPA_mandatory(float p)
{
    for (int i = 0; i < static_cast<int>(std::size(MANDATORY)); i++)
        if (p == MANDATORY[i]) return i + 1;
    return 0;
}

int UPA_make_layer(const VAR_data *var, int * /*coord*/, float *lev1, float *lev2, float delta)
{
    if (!var || !lev1 || !lev2) return 0;
    for (const LayerHalf &row : LAYER_HALF) {
        if (row.ltype != var->ltype) continue;
        float d = delta > 0 ? delta : row.delta;
        *lev1 = var->level - row.sign * d;
        *lev2 = var->level + row.sign * d;
    }
    return 0;
}

/* ---- Level codes of request entries ---- */

namespace {

/* Special first bounds of unpacked layers: the surface, the maximum
 * temperature placed at the surface, the tropopause (type 101), a surface
 * layer of 2000 + n (type 101) and the tropopause height (type 104). */
constexpr float LEV_SFC = 1900;
constexpr float LEV_MAXT = 1910;
constexpr float LEV_TROP = 1950;
constexpr float LEV_SFC_LAYER = 2000;
constexpr float LEV_TROP_HGHT = 99500;

float plus(float a, float b) { return missing(a) || missing(b) ? FMISS : a + b; }
float minus(float a, float b) { return missing(a) || missing(b) ? FMISS : a - b; }

} // namespace

int UPA_level_decode_on(const VAR_data *var, const UPA_level *sfc, const UPA_level *trop,
                        const UPA_level *mwnd, const UPA_level *sm, int sm_num, int *coord,
                        float *lev1, float *lev2, float *thick)
{
    int c = 100;
    float l1 = FMISS, l2 = FMISS, th = FMISS;
    UPA_level none;
    UPA_level_init(&none);
    if (!sfc) sfc = &none;
    if (!trop) trop = &none;
    if (!mwnd) mwnd = &none;
    int result = 0;
    int ltype = var ? var->ltype : MISSING;
    switch (ltype) {
    case MISSING: break;
    case 0: l1 = sfc->p; l2 = 500; result = 2; break;
    case 1:
        l1 = sfc->p;
        if (var->level > 0 && var->level != MISSING) th = static_cast<float>(var->level);
        result = 1;
        break;
    case 4: l1 = freezing_level(sm, sm_num); result = 1; break;
    case 5:
        l1 = UPA_finite(lcl_pres(to_kelvin(sfc->t), to_kelvin(sfc->td), sfc->p));
        /* saturated surface air condenses at the surface, not a hair under it */
        if (!missing(l1) && l1 >= sfc->p) l1 = sfc->p;
        result = 1;
        break;
    case 6: l1 = mwnd->p; result = 1; break;
    case 7: l1 = trop->p; result = 1; break;
    default: {
        c = ltype;
        VAR_get_level(ltype, var->level, &l1, &l2);
        float sfc_h = missing(sfc->h) ? 0 : sfc->h;
        if (ltype == 115) {
            l1 = minus(sfc->p, l1);
        } else if (ltype == 116) {
            l1 = minus(sfc->p, l1);
            l2 = minus(sfc->p, l2);
        } else if (ltype == 105) {
            l1 = plus(sfc_h, l1);
        } else if (ltype == 106) {
            l1 = plus(sfc_h, l1);
            l2 = plus(sfc_h, l2);
        } else if (ltype == 101 && (l1 == LEV_SFC || l1 == LEV_MAXT)) {
            l1 = sfc->p;
        } else if (ltype == 101 && l1 == LEV_TROP) {
            l1 = trop->p;
            l2 = minus(trop->p, l2);
            if (missing(trop->p) || missing(l2) || l2 < 0) l1 = l2 = FMISS;
        } else if (ltype == 104 && l1 == LEV_TROP_HGHT) {
            l1 = missing(trop->p) ? FMISS : trop->h;
            l2 = plus(l2, l1);
            if (missing(l1) || missing(l2) || l2 < 0) l1 = l2 = FMISS;
        }
        if (ltype == 101 && !missing(l1) && l1 >= LEV_SFC_LAYER) {
            th = l1 - LEV_SFC_LAYER;
            l1 = sfc->p;
        }
        bool layer = ltype == 101 || ltype == 104 || ltype == 106 || ltype == 114 || ltype == 116;
        result = layer ? 2 : 1;
    }
    }
    if (coord) *coord = c;
    if (lev1) *lev1 = l1;
    if (lev2) *lev2 = l2;
    if (thick) *thick = th;
    return result;
}

int UPA_level_decode(const VAR_data *var, int *coord, float *lev1, float *lev2, float *thick)
{
    return UPA_level_decode_on(var, THERM_get_sfc(), THERM_get_trop(), THERM_get_mwnd(), THERM_get_SM(),
                               THERM_get_SM_num(), coord, lev1, lev2, thick);
}

int UPA_calc_wind_layer(const VAR_data *var, WIND *wind)
{
    int coord;
    float lev1, lev2, thick;
    UPA_level_decode(var, &coord, &lev1, &lev2, &thick);
    WIND out;
    if (layer_wind_mean(THERM_get_WM(), THERM_get_WM_num(), coord, lev1, lev2, &out) != 1)
        out = {FMISS, FMISS};
    if (wind) *wind = out;
    return 0;
}

int UPA_is_maxt(const VAR_data *var)
{
    if (!var || var->ltype != 101) return 0;
    float l1, l2;
    VAR_get_level(var->ltype, var->level, &l1, &l2);
    return l1 == LEV_MAXT ? 1 : 0;
}

/* ---- The layer walk ---- */

namespace {

/* A walk point as the layer means read it: the level walked (the bottom,
 * a level of the array or the top) by reference, and its index as in
 * UPA_walk_point.  A mean's walk refers to its levels: nothing is copied. */
struct WalkRef {
    const UPA_level *lev;
    int ind;
};

void put_point(UPA_walk_point &pt, const UPA_level *l, int ind)
{
    std::memcpy(&pt.lev, l, sizeof pt.lev);
    pt.ind = ind;
}
void put_point(WalkRef &pt, const UPA_level *l, int ind) { pt = {l, ind}; }

float point_p(const UPA_walk_point &pt) { return pt.lev.p; }
float point_p(const WalkRef &pt) { return pt.lev->p; }

/* UPA_layer_walk into points of either kind. */
template <typename Point>
int layer_walk(const UPA_level *lev, int num, const UPA_level *bot, int b, const UPA_level *top, int s,
               int usable, Point *points)
{
    int n = 0;
    put_point(points[n++], bot, UPA_WALK_BOTTOM);
    int last = std::min(s, std::min(num, UPA_MAX_LEVELS));
    int k = std::max(b, 0);
    /* a level b at the bottom's pressure is the bottom */
    if (k == b && k < last && lev[k].p == bot->p) k++;
    float UPA_level::*used = member_of(usable);
    for (; k < last; k++)
        if (!missing(lev[k].*used)) put_point(points[n++], &lev[k], k);
    if (top->p != point_p(points[n - 1])) put_point(points[n++], top, UPA_WALK_TOP);
    return n;
}

} // namespace

int UPA_layer_walk(const UPA_level *lev, int num, const UPA_level *bot, int b, const UPA_level *top,
                   int s, int usable, UPA_walk_point *points)
{
    return layer_walk(lev, num, bot, b, top, s, usable, points);
}

float UPA_walk_weight(const UPA_level *a, const UPA_level *c)
{
    if (missing(a->p) || missing(c->p) || a->p <= 0 || c->p <= 0) return FMISS;
    return static_cast<float>(std::log(static_cast<double>(a->p) / c->p));
}

namespace {

/* How far a weight formed as the difference of its points' logarithms
 * may lie from the ln of the quotient that UPA_walk_weight rounds to
 * float: the C library's log is within an ulp of ln (0.52 of one by its
 * own bound), at most 2^-46 for the logarithm of any float and 2^-45 for
 * that of a quotient of two (the quotient's own rounding moves its ln by
 * 2^-52), and the difference rounds by 2^-46, under 2^-43 in all.  The room up to 2^-40 covers the roundings of
 * w -+ WEIGHT_ERR. */
constexpr double WEIGHT_ERR = 0x1p-40;

/* Minus ln p of a walk point: a sounding level's from the log column,
 * as is an end's on the level next to it (a layer from the surface, or
 * up to a level), else formed; NaN for a pressure that is not a positive
 * finite float (UPA_walk_weight decides there).  k is the point's level,
 * or for an end the level next to it, or -1. */
double point_log(const UPA_level *lev, LogColumn &logs, float p, int k)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(p);
    /* the positive finite floats are the bits 1 to those of FLT_MAX */
    if (bits - 1 >= std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max())) return std::nan("");
    if (k >= 0) {
        /* an entry holds the logarithm of its pressure's bits */
        if (std::bit_cast<std::uint32_t>(logs.p[k]) == bits) return logs.value[k];
        if (std::bit_cast<std::uint32_t>(lev[k].p) == bits) return logs.at(lev, k);
    }
    return minus_log_p(p);
}

/* UPA_walk_weight of the n - 1 pieces of a walk over the levels lev, into
 * w.  A piece's ln(p_a / p_c) is ln p_a - ln p_c up to WEIGHT_ERR; where
 * both ends of that interval round to one float, so does the quotient's
 * logarithm, float rounding being monotone, and the float is taken from
 * the difference: the sounding's levels keep their logarithms in the log
 * column, and a walk forms two more (its ends) instead of one a piece.
 * Elsewhere (a float midpoint within reach, a pressure missing or not
 * positive) UPA_walk_weight decides. */
void walk_weights(const UPA_level *lev, int num, const WalkRef *pts, int n, float *w)
{
    if (n < 2) return;
    LogColumn &logs = log_column(lev);
    /* the ends' neighbours: the first level walked less one, the last
     * one walked plus one */
    const int below_first = n > 2 ? pts[1].ind - 1 : -1;
    const int above_last = n > 2 && pts[n - 2].ind + 1 < std::min(num, UPA_MAX_LEVELS) ? pts[n - 2].ind + 1 : -1;
    /* the points' logarithms first, then the weights in a loop of their own */
    double x[UPA_MAX_LEVELS + 2];
    x[0] = point_log(lev, logs, pts[0].lev->p, below_first);
    for (int i = 1; i < n; i++)
        x[i] = point_log(lev, logs, pts[i].lev->p, pts[i].ind >= 0 ? pts[i].ind : i + 1 == n ? above_last : -1);
    /* Two floats rounded 2^-39 apart are never the two zeros, and a NaN
     * difference is equal to nothing: the compare of the floats is that of
     * their bits, NaN excluded.  Two pieces at a time, each lane the
     * piece's own steps. */
    constexpr Double2 err = {WEIGHT_ERR, WEIGHT_ERR};
    int i = 0;
    for (; i + 2 < n; i += 2) {
        Double2 xa, xc;
        std::memcpy(&xa, &x[i], sizeof xa);
        std::memcpy(&xc, &x[i + 1], sizeof xc);
        const Double2 d = xc - xa;  /* ln p_a - ln p_c */
        const Float2 lo = __builtin_convertvector(d - err, Float2), hi = __builtin_convertvector(d + err, Float2);
        const Int2 same = lo == hi;
        w[i] = same[0] ? lo[0] : UPA_walk_weight(pts[i].lev, pts[i + 1].lev);
        w[i + 1] = same[1] ? lo[1] : UPA_walk_weight(pts[i + 1].lev, pts[i + 2].lev);
    }
    if (i + 1 < n) {
        const double d = x[i + 1] - x[i];
        const float lo = static_cast<float>(d - WEIGHT_ERR), hi = static_cast<float>(d + WEIGHT_ERR);
        w[i] = lo == hi ? lo : UPA_walk_weight(pts[i].lev, pts[i + 1].lev);
    }
}

/* The index labels of a walk piece for the traces. */
void trace_piece(const WalkRef &a, const WalkRef &c, float ua, float uc, float va, float vc)
{
    if (a.ind == UPA_WALK_BOTTOM)
        MESS_print(TRACE, "LB,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n", c.ind, ua, uc, a.lev->p,
                   c.lev->p, va, vc);
    else if (c.ind == UPA_WALK_TOP)
        MESS_print(TRACE, "%2d,LT  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n", a.ind, ua, uc, a.lev->p,
                   c.lev->p, va, vc);
    else
        MESS_print(TRACE, "%2d,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n", a.ind, c.ind, ua, uc,
                   a.lev->p, c.lev->p, va, vc);
}

/* Log-pressure trapezoid of a quantity over the walk points, ws the
 * pieces' weights: the sum of (v_a + v_c) w and of w over the pieces with
 * the quantity at both ends.
 * Each point's quantity is formed once, for the pieces on both its sides. */
template <typename F>
void walk_sum(const WalkRef *pts, int n, const float *ws, int usable, F quantity, double *sum, double *weight)
{
    bool trace = MESS_check(TRACE);
    *sum = *weight = 0;
    if (n < 2) return;
    float va = quantity(*pts[0].lev);
    for (int i = 0; i + 1 < n; i++) {
        float vc = quantity(*pts[i + 1].lev);
        float w = ws[i];
        if (trace)
            trace_piece(pts[i], pts[i + 1], member(*pts[i].lev, usable), member(*pts[i + 1].lev, usable),
                        va, vc);
        if (!missing(va) && !missing(vc) && !missing(w)) {
            *sum += (static_cast<double>(va) + vc) * w;
            *weight += w;
        }
        va = vc;
    }
}

/* Keywords of the derived level variables and their codes. */
struct VarWord {
    const char *word;
    int code;
};
const VarWord VAR_WORDS[] = {
    {"temp", 1},   {"dewp", 2},    {"rhum", 3},    {"theta", 4},  {"dewd", 5},
    {"mrat", 6},   {"shum", 7},    {"vpres", 8},   {"wetblb", 9}, {"thetaw", 10},
    {"thetae", 11}, {"thetav", 12}, {"vtemp", 14}, {"hght", 15},  {"hag", 15},
    {"pres", 16},
};

int var_code(const char *val)
{
    if (!val) return MISSING;
    for (const VarWord &w : VAR_WORDS)
        if (std::strcmp(w.word, val) == 0) return w.code;
    return MISSING;
}

/* The top of a layer whose bottom was given at the surface is read as a
 * pressure, since the surface coordinate places one level only. */
int top_coord(int coord) { return coord == 1 ? 100 : coord; }

} // namespace

/* ---- Layer means ---- */

namespace {

/* The derived level variables, each from a level's members (temperatures
 * in K), by code: a walk picks its formula once, and each point costs a
 * call of the formula alone. */
float kelvin_t(const UPA_level &l) { return to_kelvin(l.t); }
float kelvin_td(const UPA_level &l) { return to_kelvin(l.td); }

using Variable = float (*)(const UPA_level &);
constexpr Variable VARIABLES[] = {
    /* 0 */ [](const UPA_level &) { return FMISS; },
    /* 1 temp */ [](const UPA_level &l) { return l.t; },
    /* 2 dewp */ [](const UPA_level &l) { return l.td; },
    /* 3 rhum */ [](const UPA_level &l) { return rel_hum(kelvin_t(l), kelvin_td(l)); },
    /* 4 theta */ [](const UPA_level &l) { return pot_temp(kelvin_t(l), l.p); },
    /* 5 dewd */ [](const UPA_level &l) { return missing(l.t) || missing(l.td) ? FMISS : l.t - l.td; },
    /* 6 mrat */ [](const UPA_level &l) { return mix_ratio(kelvin_td(l), l.p); },
    /* 7 shum */ [](const UPA_level &l) { return spec_hum(kelvin_td(l), l.p); },
    /* 8 vpres */ [](const UPA_level &l) { return vapor_pr(kelvin_td(l)); },
    /* 9 wetblb */ [](const UPA_level &l) { return wet_bulb(kelvin_t(l), kelvin_td(l), l.p); },
    /* 10 thetaw */ [](const UPA_level &l) { return wet_bulb_pot_temp(kelvin_t(l), kelvin_td(l), l.p); },
    /* 11 thetae */ [](const UPA_level &l) { return eq_pot_temp(kelvin_t(l), kelvin_td(l), l.p); },
    /* 12 thetav */ [](const UPA_level &l) { return virt_pot_temp(kelvin_t(l), kelvin_td(l), l.p); },
    /* 13 */ [](const UPA_level &) { return FMISS; },
    /* 14 vtemp */ [](const UPA_level &l) { return virt_temp(kelvin_t(l), kelvin_td(l), l.p); },
    /* 15 hght */ [](const UPA_level &l) { return l.h; },
    /* 16 pres */ [](const UPA_level &l) { return l.p; },
};

Variable variable_of(int type)
{
    return type >= 0 && type < static_cast<int>(std::size(VARIABLES)) ? VARIABLES[type] : VARIABLES[0];
}

} // namespace

float variable_calc(int type, const UPA_level *lev) { return lev ? UPA_finite(variable_of(type)(*lev)) : FMISS; }

float mean_value(const char *val, UPA_level *lev, int num, int coord, float bottom, float top)
{
    int code = var_code(val);
    if (!lev || num <= 0 || lev[0].p < 500 || missing(bottom)) return FMISS;
    UPA_level B, T;
    if (num == 1) {
        if (!missing(top)) return FMISS;
        UPA_interp(lev, num, coord, bottom, &B);
        return variable_calc(code, &B);
    }
    int b = UPA_interp(lev, num, coord, bottom, &B);
    if (missing(top) || top == bottom) return variable_calc(code, &B);
    int s = UPA_interp(lev, num, top_coord(coord), top, &T);
    if (MESS_check(TRACE))
        MESS_print(TRACE, "%d-%d  %5.1f %5.1f  %5.1f %5.1f\n", b, s, B.t, B.td, T.t, T.td);
    WalkRef pts[UPA_MAX_LEVELS + 2];
    int n = layer_walk(lev, num, &B, b, &T, s, M_T, pts);
    double sum, weight;
    float ws[UPA_MAX_LEVELS + 1];
    walk_weights(lev, num, pts, n, ws);
    Variable variable = variable_of(code);
    walk_sum(pts, n, ws, M_T, [variable](const UPA_level &l) { return UPA_finite(variable(l)); }, &sum, &weight);
    if (weight == 0) return FMISS;
    return UPA_finite(static_cast<float>(sum / (2 * weight)));
}

namespace {

void form_parcel_mean(UPA_level *lev, int num, int coord, float bottom, float top, float *Wbar, float *Obar)
{
    float wbar = FMISS, obar = FMISS;
    if (lev && num == 1) {
        wbar = mix_ratio(to_kelvin(lev[0].td), lev[0].p);
        obar = pot_temp(to_kelvin(lev[0].t), lev[0].p);
    } else if (lev && num > 1 && !missing(bottom) && !missing(top)) {
        UPA_level B, T;
        int b = UPA_interp(lev, num, coord, bottom, &B);
        int s = UPA_interp(lev, num, top_coord(coord), top, &T);
        if (MESS_check(TRACE))
            MESS_print(TRACE, "%2d-%2d  %5.1f %5.1f  %5.1f %5.1f\n", b, s, B.t, B.td, T.t, T.td);
        WalkRef pts[UPA_MAX_LEVELS + 2];
        double sum, weight;
        /* Each mean is divided by the depth of the pieces it counted, so
         * missing pieces leave it unbiased; nothing counted is missing. */
        int n = layer_walk(lev, num, &B, b, &T, s, M_T, pts);
        float ws[UPA_MAX_LEVELS + 1], ps[UPA_MAX_LEVELS + 2];
        walk_weights(lev, num, pts, n, ws);
        for (int i = 0; i < n; i++) ps[i] = pts[i].lev->p;
        walk_sum(pts, n, ws, M_T, [](const UPA_level &l) { return UPA_finite(pot_temp(to_kelvin(l.t), l.p)); },
                 &sum, &weight);
        if (weight != 0) obar = UPA_finite(static_cast<float>(sum / (2 * weight)));
        /* Where the levels carry both members the dew point's walk passes
         * the same pressures, and a weight is a function of the bits of
         * its two pressures: the temperature's weights serve. */
        int m = layer_walk(lev, num, &B, b, &T, s, M_TD, pts);
        bool same = m == n;
        for (int i = 0; same && i < m; i++)
            same = std::bit_cast<std::uint32_t>(pts[i].lev->p) == std::bit_cast<std::uint32_t>(ps[i]);
        if (!same) walk_weights(lev, num, pts, m, ws);
        walk_sum(pts, m, ws, M_TD, [](const UPA_level &l) { return UPA_finite(mix_ratio(to_kelvin(l.td), l.p)); },
                 &sum, &weight);
        if (weight != 0) wbar = UPA_finite(static_cast<float>(sum / (2 * weight)));
    }
    if (MESS_check(TRACE)) MESS_print(TRACE, "%f %f\n", wbar, obar);
    *Wbar = wbar;
    *Obar = obar;
}

int form_wind_mean(UPA_level *lev, int num, int coord, float bottom, float top, WIND *wind)
{
    WIND out = {FMISS, FMISS};
    int result;
    bool upside_down = !missing(top) && !missing(bottom)
                       && (pressure_like(coord) ? top > bottom : top < bottom);
    UPA_level B, T;
    if (upside_down || !lev || num <= 0) {
        result = -1;
    } else if (num == 1) {
        out = {lev[0].dir, lev[0].spd};
        result = 0;
    } else {
        int b = UPA_interp(lev, num, coord, bottom, &B);
        if (missing(top) || top == bottom) {
            out = {B.dir, B.spd};
            /* a bottom without a wind has no mean to report */
            result = missing(B.dir) || missing(B.spd) ? 0 : 1;
        } else {
            int s = UPA_interp(lev, num, top_coord(coord), top, &T);
            bool trace = MESS_check(TRACE);
            if (trace)
                MESS_print(TRACE, "%2d-%2d  %5.1f %5.1f  %5.1f %5.1f\n", b, s, B.dir, B.spd, T.dir,
                           T.spd);
            if (MESS_check(LEVEL_TRACE)) {
                UPA_print_level(LEVEL_TRACE, LEVEL_TRACE, 1, &B);
                UPA_print_level(LEVEL_TRACE, LEVEL_TRACE, 2, &T);
            }
            WalkRef pts[UPA_MAX_LEVELS + 2];
            int n = layer_walk(lev, num, &B, b, &T, s, M_DIR, pts);
            float ws[UPA_MAX_LEVELS + 1];
            walk_weights(lev, num, pts, n, ws);
            /* each point's components, then the sums without a call
             * between them */
            float us[UPA_MAX_LEVELS + 2], vs[UPA_MAX_LEVELS + 2];
            for (int i = 0; i < n; i++) wind2vect(pts[i].lev->dir, pts[i].lev->spd, &us[i], &vs[i]);
            for (int i = 0; trace && i + 1 < n; i++) {
                const UPA_level &a = *pts[i].lev, &c = *pts[i + 1].lev;
                const float ua = us[i], va = vs[i], uc = us[i + 1], vc = vs[i + 1];
                const char *fmt = pts[i].ind == UPA_WALK_BOTTOM
                                      ? "LB,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n"
                                  : pts[i + 1].ind == UPA_WALK_TOP
                                      ? "%2d,LT  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n"
                                      : "%2d,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n";
                if (pts[i].ind == UPA_WALK_BOTTOM)
                    MESS_print(TRACE, fmt, pts[i + 1].ind, a.spd, c.spd, a.p, c.p, ua, va, uc, vc);
                else if (pts[i + 1].ind == UPA_WALK_TOP)
                    MESS_print(TRACE, fmt, pts[i].ind, a.spd, c.spd, a.p, c.p, ua, va, uc, vc);
                else
                    MESS_print(TRACE, fmt, pts[i].ind, pts[i + 1].ind, a.spd, c.spd, a.p, c.p, ua, va, uc,
                               vc);
            }
            /* The sums of u and v, and of the speed and the weight, two
             * lanes at a time: a point's weight lane holds 1/2, so that a
             * piece adds 1 w, w itself, to the weight's sum. */
            Double2 uv_sum = {0, 0}, sw_sum = {0, 0};
            Double2 uv_a = {us[0], vs[0]}, sw_a = {pts[0].lev->spd, 0.5};
            for (int i = 0; i + 1 < n; i++) {
                const Double2 uv_c = {us[i + 1], vs[i + 1]}, sw_c = {pts[i + 1].lev->spd, 0.5};
                const float w = ws[i];
                if (!missing(us[i]) && !missing(us[i + 1]) && !missing(w)) {
                    const Double2 ww = {w, w};
                    uv_sum += (uv_a + uv_c) * ww;
                    sw_sum += (sw_a + sw_c) * ww;
                }
                uv_a = uv_c;
                sw_a = sw_c;
            }
            const double su = uv_sum[0], sv = uv_sum[1], ss = sw_sum[0], sw = sw_sum[1];
            if (sw == 0) {
                result = 0;
            } else {
                float dir, spd;
                vect2wind(static_cast<float>(su / (2 * sw)), static_cast<float>(sv / (2 * sw)), &dir,
                          &spd);
                out = {UPA_finite(dir), UPA_finite(static_cast<float>(ss / (2 * sw)))};
                result = missing(T.dir) ? 0 : 1;
            }
            if (trace) MESS_print(TRACE, "%f %f\n", out.dir, out.spd);
        }
    }
    *wind = out;
    return result;
}

/* ---- Layer means asked twice of one sounding ----
 * The analysis asks the mixed layer's means for the convective
 * condensation level and again for its starting parcel, and the 0-6000 m
 * mean wind for the storm motion and again for the bulk Richardson
 * number.  The last answers are kept under a bitwise copy of the levels
 * and the arguments they came from, until the next hand-over: the same
 * call on the same bits forms the same bits, so a kept answer is the one
 * the call would form.  A
 * traced call prints its walk and is formed anew.  Only pressure and
 * height layers are kept: the surface coordinate hangs on the current
 * sounding's surface, and a theta layer fills the levels' temperatures. */
template <typename Out> struct KeptMean {
    std::vector<UPA_level> lev;
    float args[2] = {0, 0};    /* bottom, top */
    int coord = 0;
    bool used = false;
    int result = 0;
    Out out;

    bool holds(const UPA_level *l, int n, int c, float bottom, float top) const
    {
        const float a[2] = {bottom, top};
        return used && coord == c && static_cast<int>(lev.size()) == n
               && std::memcmp(args, a, sizeof a) == 0 && std::memcmp(lev.data(), l, n * sizeof *l) == 0;
    }
    void keep(const UPA_level *l, int n, int c, float bottom, float top, int r, const Out &o)
    {
        lev.assign(l, l + n);
        args[0] = bottom;
        args[1] = top;
        coord = c;
        used = true;
        result = r;
        out = o;
    }
};

/* The mixed layer's mean mixing ratio and theta. */
struct ParcelMean {
    float wbar, obar;
};
KeptMean<ParcelMean> kept_parcel_mean;

/* The storm motion's and the bulk Richardson number's layers take turns. */
KeptMean<WIND> kept_wind_means[2];
int next_wind_mean = 0;

/* Calls a kept answer may stand for: a real array of the usual length,
 * asked untraced in pressure or height. */
bool keepable(const UPA_level *lev, int num, int coord, M_type traces)
{
    return lev && num > 1 && num <= UPA_MAX_LEVELS && (coord == 100 || coord == 103) && !MESS_check(traces);
}

} // namespace

int UPA_drop_layer_means(void)
{
    kept_parcel_mean.used = false;
    for (KeptMean<WIND> &k : kept_wind_means) k.used = false;
    /* the level logarithms too: a sounding handed over again pays for its
     * logarithms once, as a new one does */
    for (LogColumn &c : log_columns) c.forget();
    return 0;
}

int layer_parcel_mean(UPA_level *lev, int num, int coord, float bottom, float top, float *Wbar,
                      float *Obar)
{
    ParcelMean m;
    KeptMean<ParcelMean> &k = kept_parcel_mean;
    if (!keepable(lev, num, coord, TRACE)) {
        form_parcel_mean(lev, num, coord, bottom, top, &m.wbar, &m.obar);
    } else if (k.holds(lev, num, coord, bottom, top)) {
        m = k.out;
    } else {
        form_parcel_mean(lev, num, coord, bottom, top, &m.wbar, &m.obar);
        k.keep(lev, num, coord, bottom, top, 0, m);
    }
    if (Wbar) *Wbar = m.wbar;
    if (Obar) *Obar = m.obar;
    return 0;
}

int layer_wind_mean(UPA_level *lev, int num, int coord, float bottom, float top, WIND *wind)
{
    WIND out;
    int result;
    KeptMean<WIND> *hit = nullptr;
    bool keep = keepable(lev, num, coord, TRACE | LEVEL_TRACE);
    if (keep)
        for (KeptMean<WIND> &k : kept_wind_means)
            if (k.holds(lev, num, coord, bottom, top)) hit = &k;
    if (hit) {
        out = hit->out;
        result = hit->result;
    } else {
        result = form_wind_mean(lev, num, coord, bottom, top, &out);
        if (keep) {
            kept_wind_means[next_wind_mean].keep(lev, num, coord, bottom, top, result, out);
            next_wind_mean ^= 1;
        }
    }
    if (wind) *wind = out;
    return result;
}

float pr_ccl(UPA_level *lev, int num, int coord, float bottom, float thick, float *Wbar)
{
    float dummy;
    if (!Wbar) Wbar = &dummy;
    *Wbar = FMISS;
    if (!lev || num <= 0) return FMISS;
    UPA_level B;
    int b = UPA_interp(lev, num, coord, bottom, &B);
    if (missing(B.p) || B.p < 500) return FMISS;
    if (num == 1) {
        *Wbar = UPA_finite(mix_ratio(to_kelvin(B.td), B.p));
        return 0;
    }
    float w;
    if (thick > 0) {
        float obar;
        layer_parcel_mean(lev, num, coord, bottom, UPA_thick_top(coord, bottom, thick), &w, &obar);
    } else {
        w = mix_ratio(to_kelvin(B.td), B.p);
    }
    w = UPA_finite(w);
    *Wbar = w;
    /* Without moisture there is no mixing-ratio line to meet. */
    if (missing(w) || w <= 0) return FMISS;

    int n = std::min(num, UPA_MAX_LEVELS);
    int j = -1, c = -1;
    for (int k = std::max(b, 0); k < n; k++) {
        if (missing(lev[k].t) || missing(lev[k].p) || lev[k].p <= 0) continue;
        if (UPA_finite(temp_on_mixrat(w, lev[k].p)) > lev[k].t + KELVIN) {
            c = k;
            break;
        }
        j = k;
    }
    if (c < 0) return -1;
    if (c == b) return lev[b].p;
    /* No temperature below the crossing to bisect from. */
    if (j < 0) return FMISS;
    float pj = lev[j].p, pc_lev = lev[c].p;
    float pc = (pj + pc_lev) / 2, d = (pj - pc_lev) / 2;
    for (int it = 0; it < 12; it++) {
        float tw = UPA_finite(temp_on_mixrat(w, pc));
        float te = UPA_finite(interp_temp(lev[j].t, lev[c].t, pj, pc_lev, pc));
        if (missing(te) || missing(tw)) return FMISS;
        double diff = tw - (te + KELVIN);
        if (diff * diff < 2e-5) break;
        pc += diff > 0 ? d : -d;
        d /= 2;
    }
    return UPA_finite(pc);
}
