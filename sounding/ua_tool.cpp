/* Single-number quantities of a sounding: thickness, lapse rates, static
 * stability, precipitable water, freezing and wet-bulb-zero levels,
 * maximum temperature, theta-e index, the lifted parcel with its indices,
 * the fixed-level stability indices, and the shear, helicity, bulk
 * Richardson and energy-helicity wind parameters: plain functions over the
 * caller's UPA_level arrays filling the caller's records.  Also the level
 * and wind table rows, printed at a basic and a derived message class, and
 * the blocks of an upper-air report.  The state: the work kept for the
 * arrays of levels asked about since the last hand-over of a sounding
 * (interpolated levels, the 850, 700 and 500 hPa levels, step walks and
 * helicity starts, starting parcels, level moisture) with the arrays a
 * group of questions holds unchanged, and whether a missing value of a
 * level row prints as a dash. */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>
#include "core_int.h"
#include "zemupa.h"

namespace {

constexpr float FMISS = static_cast<float>(MISSING);
constexpr double KELVIN = 273.15;
constexpr double GRAV = 9.8;

/* Knots to m/s for the wind parameters. */
constexpr double KT_TO_MS = 0.5144;

/* Steps of the parcel's moist ascent: 10 hPa apart between 0 and 2000
 * hPa. */
constexpr int ASCENT_STEPS = 200;

/* Debug trace classes of the parcel and wind computations and of the
 * levels the layer means use. */
constexpr M_type TRACE = 0x40000000;
constexpr M_type LEVEL_TRACE = 0x80000000;

/* Pressure coordinate and height coordinate codes. */
constexpr int COORD_PRES = 100;
constexpr int COORD_HGHT = 103;

/* Member selector of the layer walk: the temperature. */
constexpr int WALK_T = 2;

/* A first level higher than this (m) is no base for wind parameters. */
constexpr float MAX_BASE_HEIGHT = 5000;

/* Upper bound of the stepped wind layers (m): keeps the 100 m and 500 m
 * steps finite whatever heights the data carry. */
constexpr double MAX_WIND_DEPTH = 100000;

/* -9999 by one compare of integers (as v == FMISS, NaN being no -9999):
 * the step loops ask it of every value they read. */
constexpr std::uint32_t MISS_BITS = std::bit_cast<std::uint32_t>(FMISS);
bool missing(float v) { return std::bit_cast<std::uint32_t>(v) == MISS_BITS; }

/* The exponent bits of infinity and NaN: a float is not finite when they
 * are all set. */
constexpr std::uint32_t INF_BITS = 0x7F800000u;

/* UPA_finite, kept here so that it costs no call: the parcel's and the
 * wind's step loops ask it of every value they form. */
float fin(float v) { return std::isfinite(v) ? v : FMISS; }

float to_kelvin(float c) { return missing(c) ? FMISS : static_cast<float>(c + KELVIN); }
float to_celsius(float k) { return missing(k) ? FMISS : static_cast<float>(k - KELVIN); }

/* ---- Work shared between the questions asked of one sounding ----
 * The analysis and its tables ask the same things of one sounding many
 * times: the layers, indices and parcels interpolate the levels at the
 * surface, at 850, 700 and 500 hPa and at the condensation level again
 * and again; the storm table's nine layers walk the same 100 m steps up
 * from the surface as the analysis's helicity does, and the shear takes
 * every fifth of them; five parcels start from the same mixed layer; a
 * level's wet bulb and theta-e serve the wet-bulb zero, the theta-e index
 * and the level table.  Each answer is kept with a copy of the levels it
 * came from (so another array, or the same one changed, never gets it; a
 * question compares the levels once, and the questions of a group whose
 * caller holds the levels unchanged, UPA_hold_levels, once for all) and
 * only until the next hand-over of a sounding (UPA_new_sounding). */

/* A bitwise copy of the levels an answer was formed from. */
struct LevelsCopy {
    std::vector<UPA_level> lev;
    bool same(const UPA_level *l, int n) const
    {
        return static_cast<int>(lev.size()) == n && (n == 0 || std::memcmp(lev.data(), l, n * sizeof *l) == 0);
    }
    void take(const UPA_level *l, int n) { lev.assign(l, l + n); }
};

template <typename T> bool same_bits(const T &a, const T &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/* Single levels interpolated at a value of a coordinate, found by their
 * key (coordinate and the value's bits) in a table of open addressing: an
 * analysis and its tables interpolate a few dozen. */
constexpr int KEPT_SLOTS = 64;
constexpr int MAX_KEPT_LEVELS = 48;
struct KeptLevels {
    std::uint64_t key[KEPT_SLOTS];
    bool used[KEPT_SLOTS];
    UPA_level lev[KEPT_SLOTS];
    int ind[KEPT_SLOTS];     /* the index UPA_interp gave */
    int count;
};

/* The helicity sums after a step and the wind they end on. */
struct HelicitySums {
    double pos, neg, stream, total, depth;
    float u1, v1, w1dir, w1spd;
};

/* The storm motion and base wind of a helicity (the key: direction and
 * speed of each), the storm's components in m/s and the base's
 * storm-relative wind, components and direction and speed. */
struct HelicityBase {
    bool used = false;
    float key[4] = {};
    float su, sv, u1, v1, w1dir, w1spd;
};

/* The shear sums after a step and the wind they end on. */
struct ShearSums {
    double pu, pv, nu, nv, depth;
    float u1, v1, dir;
};

/* An allocator whose vectors leave new elements of a plain record
 * unset: a walk's steps grow by a resize whose every new element is
 * written right after, so zeroing them first would be wasted. */
template <typename T> struct UnsetAlloc : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UnsetAlloc<U>;
    };
    UnsetAlloc() = default;
    template <typename U> UnsetAlloc(const UnsetAlloc<U> &) noexcept {}
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... A> void construct(U *p, A &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<A>(args)...);
    }
};
template <typename T> using UnsetVector = std::vector<T, UnsetAlloc<T>>;
static_assert(std::is_trivial_v<UPA_level>);

/* The levels interpolated at heights base + step * k (k = 1, 2, ...), as
 * far up as a layer has asked for so far, with their winds in m/s
 * components; the helicity sums (100 m walk) after each step for one
 * storm motion and starting wind, and the shear sums (500 m walk) for one
 * starting wind (the keys): a deeper layer goes on from where a shallower
 * one ended. */
struct StepWalk {
    double base = 0, step = 0;
    bool used = false;
    UnsetVector<float> hs;
    UnsetVector<UPA_level> levels;
    UnsetVector<std::array<float, 2>> uv;
    float hel_key[6] = {};
    std::vector<HelicitySums> hel;
    float shear_key[3] = {};
    std::vector<ShearSums> shear;
};

/* The starting parcel at bottom: the environment E0 interpolated there,
 * the parcel P0 (C), mixed over thick when thick > 0, and its
 * condensation level; with what its ascents share, formed when first
 * asked for. */
struct StartParcel {
    UPA_level env;
    UPA_level par;
    int ind;
    float plcl;       /* hPa */
    float tlcl;       /* K */
    bool valid;       /* the condensation level was formed */
    /* thetae_on_satad at the condensation level, as formed (see
     * satad_label) */
    bool has_label;
    float label;
    /* The moist ascent's parcel temperatures (K, finite or missing) at
     * plcl - 10 k hPa, k = 1, 2, ..., as far as parcel_calc took it. */
    std::vector<float> moist_t;
};

/* A starting parcel already formed, by its arguments. */
struct ParcelMemo {
    int coord = 0;
    float bottom = 0, thick = 0;
    bool used = false;
    StartParcel sp;
};

/* The 850, 700 and 500 hPa levels of a sounding: the totals, K, sweat and
 * energy indices all start from them. */
struct Mandatory3 {
    UPA_level l850, l700, l500;
};

/* Everything kept for one array of levels: its single levels, its
 * helicity (100 m) and shear (500 m) walks from two bases (the analysis
 * walks from the surface) and its starting parcels (the analysis starts
 * the lifted index, the cap strength and the lifted parcel from the same
 * mixed layer, the Showalter index from 850 hPa); the oldest slot is
 * reused. */
struct SoundingWork {
    LevelsCopy src;
    bool used = false;
    /* The array a group of questions holds to these levels (UPA_hold_levels):
     * its questions take the work without comparing the copy; null
     * outside a group. */
    const UPA_level *held = nullptr;
    KeptLevels levels;
    StepWalk walks[4];
    int next_walk = 0;
    ParcelMemo parcels[2];
    int next_parcel = 0;
    /* its 850, 700 and 500 hPa levels, once an index asked for them (four
     * indices start from them) */
    bool has_fixed = false;
    Mandatory3 fixed;
    /* the last untraced helicity's start: the analysis's energy-helicity
     * index and the storm table's rows start from the same base */
    HelicityBase hel_base;
};
/* The temperature and the wind levels, when they are two arrays. */
SoundingWork works[2];
int next_work = 0;

/* A work started for the n levels lev in the oldest slot. */
[[gnu::noinline]] SoundingWork *start_work(const UPA_level *lev, int n)
{
    SoundingWork &w = works[next_work];
    next_work = (next_work + 1) % static_cast<int>(std::size(works));
    w.used = true;
    w.held = nullptr;
    w.src.take(lev, n);
    std::fill(std::begin(w.levels.used), std::end(w.levels.used), false);
    w.levels.count = 0;
    for (StepWalk &k : w.walks) k.used = false;
    for (ParcelMemo &m : w.parcels) m.used = false;
    w.has_fixed = false;
    w.hel_base.used = false;
    return &w;
}

/* The work kept for the levels (lev, num), started when there is none;
 * null without levels.  Only the first UPA_MAX_LEVELS count, as in the
 * interpolation.  Kept small, for the questions to take in. */
inline SoundingWork *work_for(const UPA_level *lev, int num)
{
    if (!lev || num <= 0) return nullptr;
    int n = std::min(num, UPA_MAX_LEVELS);
    for (SoundingWork &w : works)
        if (w.held == lev && static_cast<int>(w.src.lev.size()) == n) return &w;
    for (SoundingWork &w : works)
        if (w.used && w.src.same(lev, n)) return &w;
    return start_work(lev, n);
}

/* The level interpolated anew, and kept in slot of the work w's table
 * when w is given and the table has room. */
[[gnu::noinline]] UPA_level new_level(SoundingWork *w, int slot, std::uint64_t key, UPA_level *lev, int num,
                                      int coord, float value, int *ind)
{
    UPA_level l;
    int i = UPA_interp(lev, num, coord, value, &l);
    KeptLevels *k = w ? &w->levels : nullptr;
    if (k && k->count < MAX_KEPT_LEVELS) {
        k->used[slot] = true;
        k->key[slot] = key;
        k->lev[slot] = l;
        k->ind[slot] = i;
        k->count++;
    }
    if (ind) *ind = i;
    return l;
}

/* The level at value of coord (UPA_interp), kept in the work w when there
 * is one.  Only pressure and height levels are kept: the surface
 * coordinate hangs on the current sounding's surface, and a theta
 * coordinate fills the levels' temperatures.  Kept small, for the
 * questions to take in: a level not kept is formed apart. */
inline UPA_level level_at(SoundingWork *w, UPA_level *lev, int num, int coord, float value, int *ind = nullptr)
{
    if (!w || (coord != COORD_PRES && coord != COORD_HGHT)) return new_level(nullptr, 0, 0, lev, num, coord, value, ind);
    KeptLevels &k = w->levels;
    std::uint64_t key = static_cast<std::uint64_t>(coord) << 32 | std::bit_cast<std::uint32_t>(value);
    int slot = static_cast<int>((key * 0x9E3779B97F4A7C15u) >> 58);
    while (k.used[slot] && k.key[slot] != key) slot = (slot + 1) % KEPT_SLOTS;
    if (!k.used[slot]) return new_level(w, slot, key, lev, num, coord, value, ind);
    if (ind) *ind = k.ind[slot];
    return k.lev[slot];
}

/* A level's wind in m/s components; missing without a wind. */
void wind_ms(float dir, float spd, float *u, float *v)
{
    wind2vect(dir, missing(spd) ? FMISS : static_cast<float>(spd * KT_TO_MS), u, v);
}

/* How many of the first `most` steps base + step k lie within top: base +
 * step k rises with k. */
size_t steps_within(double base, double step, double top, size_t most)
{
    size_t m = 0;
    while (m < most) {
        size_t mid = (m + most + 1) / 2;
        if (base + step * static_cast<int>(mid) <= top)
            m = mid;
        else
            most = mid - 1;
    }
    return m;
}

/* The walk of the work w from base in steps of step, with its levels at
 * the heights from base in steps of step up to top, each formed as the
 * step loops form them; their number, and the stride of the walk's levels
 * that are those steps.  The steps already interpolated for a lower top
 * are taken as they are: a step's level does not depend on the steps
 * beside it. */
int height_steps(SoundingWork &w, UPA_level *lev, int num, double base, double step, double top, StepWalk **walk,
                 int *stride)
{
    *stride = 1;
    /* A 500 m step is every fifth 100 m step (base + 500 k is base + 100
     * (5 k) to the bit): a 100 m walk from base that reaches past the
     * layer's last 500 m step serves it. */
    if (step == 500.0)
        for (StepWalk &c : w.walks)
            if (c.used && same_bits(c.base, base) && c.step == 100.0) {
                size_t most = c.hs.size() / 5;
                if (base + step * static_cast<int>(most + 1) <= top) break;
                *walk = &c;
                *stride = 5;
                return static_cast<int>(steps_within(base, step, top, most));
            }
    StepWalk *sw = nullptr;
    for (StepWalk &c : w.walks)
        if (c.used && same_bits(c.base, base) && same_bits(c.step, step)) sw = &c;
    if (!sw) {
        sw = &w.walks[w.next_walk];
        w.next_walk = (w.next_walk + 1) % static_cast<int>(std::size(w.walks));
        sw->used = true;
        sw->base = base;
        sw->step = step;
        sw->hs.clear();
        sw->levels.clear();
        sw->uv.clear();
        sw->hel.clear();
        sw->shear.clear();
    }
    *walk = sw;
    size_t m = steps_within(base, step, top, sw->hs.size());
    if (m == sw->hs.size()) {
        /* The steps within top, past those formed: an estimate moved into
         * place (base + step k rises with k), the room made once. */
        auto within = [&](int k) { return base + step * k <= top; };
        int first = static_cast<int>(m) + 1, last = first - 1;
        double room = (top - base) / step;
        if (room >= first) last = static_cast<int>(std::min(room, 1e6));
        while (within(last + 1)) last++;
        while (last >= first && !within(last)) last--;
        sw->hs.resize(last);
        for (int k = first; k <= last; k++) sw->hs[k - 1] = static_cast<float>(base + step * k);
        size_t added = sw->hs.size() - m;
        if (added) {
            sw->levels.resize(sw->hs.size());
            sw->uv.resize(sw->hs.size());
            UPA_interp_levels(lev, num, COORD_HGHT, sw->hs.data() + m, sw->levels.data() + m, static_cast<int>(added));
            for (size_t k = m; k < sw->hs.size(); k++)
                wind_ms(sw->levels[k].dir, sw->levels[k].spd, &sw->uv[k][0], &sw->uv[k][1]);
        }
        m = sw->hs.size();
    }
    return static_cast<int>(m);
}

/* The 100 m walk from base of the work w and the index at of its step at
 * height h, when h is one of its steps (whose level is the level
 * interpolated at h); else null. */
const StepWalk *walk_step(const SoundingWork &w, double base, float h, size_t *at)
{
    for (const StepWalk &c : w.walks) {
        if (!c.used || !same_bits(c.base, base) || c.step != 100.0) continue;
        double k = std::nearbyint((h - base) / 100);
        if (!(k >= 1 && k <= static_cast<double>(c.hs.size()))) return nullptr;
        *at = static_cast<size_t>(k) - 1;
        return same_bits(c.hs[*at], h) ? &c : nullptr;
    }
    return nullptr;
}

/* The sums a walk keeps for key: dropped first when they were kept for
 * another key. */
template <typename Sums, size_t N>
std::vector<Sums> &kept_sums(std::vector<Sums> &sums, float (&kept_key)[N], const float (&key)[N])
{
    if (std::memcmp(key, kept_key, sizeof key) != 0) {
        std::memcpy(kept_key, key, sizeof key);
        sums.clear();
    }
    return sums;
}

/* Wet bulb, theta-e and wet-bulb potential temperature of a level, by the
 * bits of its temperature, dew point (K) and pressure; each formed when
 * first asked for.  The three lift the same parcel: the one formed last
 * lifted it, so the others asked for right after cost one adiabat. */
struct Moist {
    std::uint32_t in[3];
    unsigned gen;       /* the hand-over the entry belongs to; 0 is none */
    float thetae, wb, thw;
    bool has_thetae, has_wb, has_thw;
};
/* Open addressing; an entry of another hand-over is free.  A sounding has
 * at most a few hundred levels; past that the formulas run uncached. */
Moist moist[1024];
unsigned moist_gen = 1;
constexpr int MOIST_PROBES = 8;

inline Moist *moist_entry(float t, float td, float p)
{
    const std::uint32_t in[3] = {std::bit_cast<std::uint32_t>(t), std::bit_cast<std::uint32_t>(td),
                                 std::bit_cast<std::uint32_t>(p)};
    std::uint32_t h = in[0] * 0x9E3779B1u ^ in[1] * 0x85EBCA77u ^ in[2] * 0xC2B2AE3Du;
    h ^= h >> 15;
    for (int k = 0; k < MOIST_PROBES; k++) {
        Moist &e = moist[(h + k) % std::size(moist)];
        if (e.gen != moist_gen) {
            std::copy(in, in + 3, e.in);
            e.gen = moist_gen;
            e.has_thetae = e.has_wb = e.has_thw = false;
            return &e;
        }
        if (((e.in[0] ^ in[0]) | (e.in[1] ^ in[1]) | (e.in[2] ^ in[2])) == 0) return &e;
    }
    return nullptr;
}

/* The entry's member formed by f.  A formula that lifted the parcel also
 * keeps its theta-e, which then costs no second lift. */
template <float (*f)(float, float, float), float Moist::*val, bool Moist::*has>
float level_value(float t, float td, float p)
{
    Moist *e = moist_entry(t, td, p);
    if (!e) return f(t, td, p);
    if (!(e->*has)) {
        e->*val = f(t, td, p);
        e->*has = true;
        if (!e->has_thetae) {
            e->thetae = eq_pot_temp(t, td, p);
            e->has_thetae = true;
        }
    }
    return e->*val;
}

float level_thetae(float t, float td, float p)
{
    return level_value<eq_pot_temp, &Moist::thetae, &Moist::has_thetae>(t, td, p);
}

float level_wet_bulb(float t, float td, float p)
{
    return level_value<wet_bulb, &Moist::wb, &Moist::has_wb>(t, td, p);
}

float level_wet_bulb_pot_temp(float t, float td, float p)
{
    return level_value<wet_bulb_pot_temp, &Moist::thw, &Moist::has_thw>(t, td, p);
}

/* Wraps a turning of direction into -180 to 180. */
float wrap_turn(float d)
{
    if (d < -180) return d + 360;
    if (d > 180) return d - 360;
    return d;
}

/* Condensation level of a parcel; false when its temperature, dew point
 * or pressure is missing, so that nothing after it is computed from
 * missing values. */
bool condensation(StartParcel &sp)
{
    const float t = to_kelvin(sp.par.t);
    sp.plcl = fin(lcl_pres(t, to_kelvin(sp.par.td), sp.par.p));
    sp.tlcl = missing(sp.plcl) ? FMISS : fin(lcl_temp(t, sp.par.p, sp.plcl));
    /* A saturated start condenses where it is: the search can end a
     * fraction of a hPa below it, under the ground. */
    if (!missing(sp.plcl) && sp.plcl >= sp.par.p) {
        sp.plcl = sp.par.p;
        sp.tlcl = t;
    }
    sp.has_label = false;
    sp.moist_t.clear();
    sp.valid = !missing(sp.plcl) && !missing(sp.tlcl) && sp.tlcl > 0;
    return sp.valid;
}

float satad_label(StartParcel &sp)
{
    if (!sp.has_label) {
        sp.label = thetae_on_satad(sp.tlcl, sp.plcl);
        sp.has_label = true;
    }
    return sp.label;
}

bool form_parcel(SoundingWork *w, UPA_level *lev, int num, int coord, float bottom, float thick, StartParcel &sp)
{
    sp.env = level_at(w, lev, num, coord, bottom, &sp.ind);
    sp.par = sp.env;
    if (thick > 0) {
        float wbar, theta;
        layer_parcel_mean(lev, num, coord, bottom, UPA_thick_top(coord, bottom, thick), &wbar, &theta);
        float p = sp.env.p;
        sp.par.t = missing(theta) || missing(p) ? FMISS : to_celsius(fin(temp_on_dryad(theta, p)));
        /* A dry layer (mixing ratio 0) has no dew point. */
        sp.par.td = missing(wbar) || wbar <= 0 || missing(p) ? FMISS : to_celsius(fin(temp_on_mixrat(wbar, p)));
    }
    return condensation(sp);
}

/* The parcel of a traced call, formed anew each time, and the one of a
 * parcel_calc given its start level. */
StartParcel traced_parcel, given;

/* Calls that trace the layer means (and with them the parcels' start)
 * form every parcel. */
bool parcel_traced() { return MESS_check(TRACE) || MESS_check(LEVEL_TRACE); }

/* The starting parcel of (lev, num, coord, bottom, thick): the one kept
 * in the work w for these arguments, else formed (and kept unless
 * traced).  It stays until another parcel takes its slot. */
StartParcel &build_parcel(SoundingWork *w, UPA_level *lev, int num, int coord, float bottom, float thick)
{
    if (!w || parcel_traced()) {
        form_parcel(w, lev, num, coord, bottom, thick, traced_parcel);
        return traced_parcel;
    }
    for (ParcelMemo &m : w->parcels)
        if (m.used && m.coord == coord && same_bits(m.bottom, bottom) && same_bits(m.thick, thick)) return m.sp;
    ParcelMemo &m = w->parcels[w->next_parcel];
    w->next_parcel = (w->next_parcel + 1) % static_cast<int>(std::size(w->parcels));
    form_parcel(w, lev, num, coord, bottom, thick, m.sp);
    m.used = true;
    m.coord = coord;
    m.bottom = bottom;
    m.thick = thick;
    return m.sp;
}

void trace_step(const char *lb, const char *mid, const char *lt, int ia, int ic, float ea, float ec,
                float pa, float pc, float ta, float tc, float e)
{
    /* a piece from the bottom straight to the top is the first piece */
    if (ia == UPA_WALK_BOTTOM && ic == UPA_WALK_TOP)
        MESS_print(TRACE, lb, -1, ea, ec, pa, pc, ta, tc, e);
    else if (ia == UPA_WALK_BOTTOM)
        MESS_print(TRACE, lb, ic, ea, ec, pa, pc, ta, tc, e);
    else if (ic == UPA_WALK_TOP)
        MESS_print(TRACE, lt, ia, ea, ec, pa, pc, ta, tc, e);
    else
        MESS_print(TRACE, mid, ia, ic, ea, ec, pa, pc, ta, tc, e);
}

} // namespace

int UPA_new_sounding(void)
{
    for (SoundingWork &w : works) {
        w.used = false;
        w.held = nullptr;
    }
    UPA_drop_layer_means();
    if (++moist_gen == 0) {
        /* after 2^32 hand-overs the marks start again from clean entries */
        for (Moist &e : moist) e.gen = 0;
        moist_gen = 1;
    }
    return 0;
}

int UPA_hold_levels(const UPA_level *lev, int num)
{
    SoundingWork *w = work_for(lev, num);
    if (!w) return -1;
    w->held = lev;
    return 0;
}

int UPA_release_levels(void)
{
    for (SoundingWork &w : works) w.held = nullptr;
    return 0;
}

/* ---- Level and layer quantities ---- */

namespace {

/* The levels interpolated at bottom and top; all missing without a sounding. */
struct Pair {
    UPA_level b, t;
};

Pair interp_pair(SoundingWork *w, UPA_level *lev, int num, int coord, float bottom, float top)
{
    Pair pr;
    UPA_level_init(&pr.b);
    UPA_level_init(&pr.t);
    if (lev && num > 0) {
        pr.b = level_at(w, lev, num, coord, bottom);
        pr.t = level_at(w, lev, num, coord, top);
    }
    return pr;
}

float theta_of(const UPA_level &l) { return fin(pot_temp(to_kelvin(l.t), l.p)); }

} // namespace

float thickness(UPA_level *lev, int num, int coord, float bottom, float top)
{
    Pair pr = interp_pair(work_for(lev, num), lev, num, coord, bottom, top);
    if (missing(pr.b.h) || missing(pr.t.h)) return FMISS;
    return fin(std::fabs(pr.t.h - pr.b.h));
}

float lapse_rate(UPA_level *lev, int num, int coord, float bottom, float top)
{
    Pair pr = interp_pair(work_for(lev, num), lev, num, coord, bottom, top);
    if (missing(pr.b.t) || missing(pr.t.t) || missing(pr.b.h) || missing(pr.t.h) || pr.t.h == pr.b.h)
        return FMISS;
    return fin(-(pr.t.t - pr.b.t) / (pr.t.h - pr.b.h));
}

float theta_lapse_rate(UPA_level *lev, int num, int coord, float bottom, float top)
{
    Pair pr = interp_pair(work_for(lev, num), lev, num, coord, bottom, top);
    float tb = theta_of(pr.b), tt = theta_of(pr.t);
    if (missing(tb) || missing(tt) || missing(pr.b.h) || missing(pr.t.h) || pr.t.h == pr.b.h)
        return FMISS;
    return fin((tt - tb) / (pr.t.h - pr.b.h));
}

float theta_pres_lapse_rate(UPA_level *lev, int num, int coord, float bottom, float top)
{
    Pair pr = interp_pair(work_for(lev, num), lev, num, coord, bottom, top);
    float tb = theta_of(pr.b), tt = theta_of(pr.t);
    if (missing(tb) || missing(tt) || pr.t.p == pr.b.p) return FMISS;
    return fin((tt - tb) / (pr.b.p - pr.t.p));
}

float static_stability(UPA_level *lev, int num, int coord, float level)
{
    if (!lev || num <= 0) return FMISS;
    float top = UPA_thick_top(coord, level, FMISS);
    float bottom = UPA_thick_bottom(coord, level, FMISS);
    SoundingWork *w = work_for(lev, num);
    UPA_level M = level_at(w, lev, num, coord, level);
    Pair pr = interp_pair(w, lev, num, coord, bottom, top);
    if (missing(pr.b.t) || missing(pr.t.t) || missing(pr.b.h) || missing(pr.t.h) || pr.t.p == pr.b.p)
        return FMISS;
    float tb = theta_of(pr.b), tt = theta_of(pr.t), tm = theta_of(M);
    if (missing(tb) || missing(tt) || missing(tm) || missing(M.t)) return FMISS;
    double t_m = M.t + KELVIN;
    if (missing(M.p) || M.p == 0 || tm == 0) return FMISS;
    return fin(static_cast<float>((tt - tb) * (t_m * -287.05 / (static_cast<double>(M.p) * 10000 * tm))
                                         / (pr.t.p - pr.b.p)));
}

float precip_water(const UPA_level *lev, int num)
{
    if (!lev) return FMISS;
    int n = std::min(num, UPA_MAX_LEVELS);
    /* a dew point and a pressure above 0 (-9999 is none) */
    auto usable = [lev](int k) { return !missing(lev[k].td) && lev[k].p > 0; };
    /* The sum starts at the lowest level with a dew point: levels below
     * ground may carry a height only. */
    int i = 0;
    while (i < n && !usable(i)) i++;
    if (i >= n || lev[i].p < 500) return FMISS;
    /* Each usable level's pressure and humidity, formed once (each serves
     * both its layers) and first, so that the loop of the sum makes no
     * call. */
    float ps[UPA_MAX_LEVELS], qs[UPA_MAX_LEVELS];
    int m = 0;
    for (; i < n; i++) {
        if (!usable(i)) continue;
        ps[m] = lev[i].p;
        qs[m++] = fin(spec_hum(static_cast<float>(lev[i].td + KELVIN), lev[i].p));
    }
    double sum = 0;
    int pairs = 0;
    for (int k = 0; k + 1 < m; k++) {
        if (missing(qs[k]) || missing(qs[k + 1])) continue;
        sum += (ps[k] - ps[k + 1]) * ((static_cast<double>(qs[k]) + qs[k + 1]) / 2000) / 2.4892;
        pairs++;
    }
    return pairs > 0 ? fin(static_cast<float>(sum)) : FMISS;
}

float freezing_level(const UPA_level *lev, int num)
{
    if (!lev || num <= 0 || lev[0].p < 500) return FMISS;
    int n = std::min(num, UPA_MAX_LEVELS);
    /* Each usable level against the one under it; the lowest alone is
     * below freezing, also when it is the last (no level above it can
     * cross). */
    int prev = -1;
    for (int k = 0; k < n; k++) {
        if (missing(lev[k].t) || missing(lev[k].p)) continue;
        float b = lev[k].t;
        if (prev < 0) {
            if (lev[k].p > 500 && b < 0) return -1;
        } else {
            float a = lev[prev].t;
            if ((a >= 0 && b < 0) || (a < 0 && b >= 0)) return fin(linear_interp(0, a, b, lev[prev].p, lev[k].p));
        }
        prev = k;
    }
    return FMISS;
}

namespace {

/* Bounds of the levels whose wet bulb is surely above 0 C without forming
 * it (C, C, K, hPa): a dew point at least WBZ_MARGIN above 0 C and not
 * above the temperature, in the range the formula was scanned over. */
constexpr float WBZ_MARGIN = 0.5f;
constexpr float WBZ_MAX_TD = 40, WBZ_MAX_SPREAD = 80;
constexpr float WBZ_MIN_P = 100, WBZ_MAX_P = 1100;

/* The wet bulb lies between the dew point and the temperature, and the
 * formula holds its answer there: over these bounds it is never below the
 * dew point, and never missing (a test scans the range).  With the margin
 * of 0.5 K such a level's wet bulb is a number of at least 0 C, which is
 * all the search needs of it. */
bool wet_bulb_surely_above_zero(const UPA_level &l)
{
    /* -9999 fails the bounds of each member */
    return l.td >= WBZ_MARGIN && l.td <= WBZ_MAX_TD && l.t >= l.td && l.t - l.td <= WBZ_MAX_SPREAD
           && l.p >= WBZ_MIN_P && l.p <= WBZ_MAX_P;
}

/* Likewise below 0 C: the wet bulb is never above the temperature, nor
 * missing, where the temperature is at least WBZ_MARGIN below 0 C, the
 * dew point not above it and not below WBZ_MIN_TD, over the same spreads
 * and pressures (a test scans them).
 * The crossings aloft pass the cold levels above them by this. */
constexpr float WBZ_MIN_TD = -90;

bool wet_bulb_surely_below_zero(const UPA_level &l)
{
    /* -9999 fails the dew point's bound, whether in td or in t */
    return l.t <= -WBZ_MARGIN && l.td <= l.t && l.td >= WBZ_MIN_TD && l.t - l.td <= WBZ_MAX_SPREAD
           && l.p >= WBZ_MIN_P && l.p <= WBZ_MAX_P;
}

/* Walks the wet bulb of the usable levels (temperature, dew point and
 * pressure, and a wet bulb that can be formed) from the bottom, calling
 * found(-1) when the lowest one's is below 0 C, then found(p) at the
 * pressure of each 0 C crossing, lowest first, until found returns
 * false.  Only the values of the levels beside a crossing are needed: a
 * level surely above or surely below 0 C is passed by its sign, and its
 * value formed only when a level beside it lies on the other side.  Each
 * value is the costliest formula of the analysis and is formed at most
 * once. */
template <typename Found> void wet_bulb_crossings(const UPA_level *lev, int n, Found found)
{
    /* Wet-bulb temperature in C; a level where it cannot be computed is
     * not used, and so never counts as below zero. */
    auto wb = [lev](int k) {
        if (missing(lev[k].t) || missing(lev[k].td) || missing(lev[k].p)) return FMISS;
        return to_celsius(fin(level_wet_bulb(to_kelvin(lev[k].t), to_kelvin(lev[k].td), lev[k].p)));
    };
    int prev = -1;              /* the last usable level */
    float a = FMISS;            /* its wet bulb, once formed */
    bool a_below = false;
    for (int k = 0; k < n; k++) {
        bool above = wet_bulb_surely_above_zero(lev[k]);
        bool sure = above || wet_bulb_surely_below_zero(lev[k]);
        float b = FMISS;
        if (!sure && missing(b = wb(k))) continue;
        bool below = sure ? !above : b < 0;
        if (prev < 0) {
            if (below && !found(-1.0f)) return;
        } else if (below != a_below) {
            if (missing(a)) a = wb(prev);
            if (missing(b)) b = wb(k);
            if (!missing(a) && !missing(b) && !found(fin(linear_interp(0, a, b, lev[prev].p, lev[k].p)))) return;
        }
        prev = k;
        a = b;
        a_below = below;
    }
}

} // namespace

float wet_bulb_zero(const UPA_level *lev, int num)
{
    if (!lev || num <= 0) return FMISS;
    /* -1 when the lowest usable level's wet bulb is below 0 C, else the
     * lowest crossing; missing without one */
    float first = FMISS;
    wet_bulb_crossings(lev, std::min(num, UPA_MAX_LEVELS), [&first](float p) {
        first = p;
        return false;
    });
    return first;
}

int wet_bulb_zeros(const UPA_level *lev, int num, float *pres, int max)
{
    int count = 0;
    if (!lev || num <= 0 || !pres) return 0;
    wet_bulb_crossings(lev, std::min(num, UPA_MAX_LEVELS), [&](float p) {
        if (count >= max) return false;
        pres[count++] = p;
        return true;
    });
    return count;
}

float max_temperature(UPA_level *lev, int num, int coord, float bottom, float thick)
{
    if (!lev || num <= 0 || missing(bottom)) return FMISS;
    SoundingWork *w = work_for(lev, num);
    UPA_level B = level_at(w, lev, num, coord, bottom);
    UPA_level T = level_at(w, lev, num, coord, UPA_thick_top(coord, bottom, thick));
    if (missing(T.t) || missing(B.p) || B.p <= 0) return FMISS;
    float theta = theta_of(T);
    if (missing(theta)) return FMISS;
    return fin(temp_on_dryad(theta, B.p));
}

int thetae_index(const UPA_level *lev, int num, THETAE_params *params)
{
    THETAE_params out = {FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS};
    int result = -1;
    int n = lev ? std::min(num, UPA_MAX_LEVELS) : 0;
    auto thetae = [lev](int k) {
        const UPA_level &l = lev[k];
        if (missing(l.t) || missing(l.td) || missing(l.p)) return FMISS;
        return fin(level_thetae(static_cast<float>(l.t + KELVIN), static_cast<float>(l.td + KELVIN), l.p));
    };
    int k = 0;
    float prev = FMISS;
    while (k < n && missing(prev = thetae(k))) k++;
    if (k < n) {
        /* Five layer slots: accumulated fall, base and top pressure. */
        constexpr int SLOTS = 5;
        float fall[SLOTS] = {0, 0, 0, 0, 0};
        float base[SLOTS] = {FMISS, FMISS, FMISS, FMISS, FMISS};
        float top[SLOTS] = {FMISS, FMISS, FMISS, FMISS, FMISS};
        out.max = out.min = prev;
        out.maxp = out.minp = base[0] = lev[k].p;
        int cur = 0, ended = 0;
        bool open = false;
        while (base[cur] >= 700 && k + 1 < n && ended < SLOTS) {
            /* A layer is bounded at the level right after the one examined
             * last, also when the next usable level lies further up. */
            int s = k + 1;
            float ps = lev[s].p;
            float te = FMISS;
            while (s < n && missing(te = thetae(s))) s++;
            if (s >= n) break;
            if (missing(ps)) ps = lev[s].p;
            if (te > out.max) {
                out.max = te;
                out.maxp = lev[s].p;
            }
            if (te < out.min) {
                out.min = te;
                out.minp = lev[s].p;
            }
            if (te > prev) {
                if (open) {
                    top[cur] = ps;
                    open = false;
                    if (++ended >= SLOTS) break;
                    cur++;
                    base[cur] = ps;
                }
            } else {
                if (!open) {
                    open = true;
                    base[cur] = ps;
                }
                fall[cur] += prev - te;
            }
            prev = te;
            k = s;
        }
        if (base[0] >= 700) {
            int best = 0;
            for (int i = 1; i < SLOTS; i++)
                if (!missing(base[i]) && base[i] >= 700 && fall[i] > fall[best]) best = i;
            out.base = base[best];
            out.top = top[best];
            /* A layer the scan never closed (or never opened) has no top:
             * its decrease is no index, and printing it would show the
             * missing bound as a pressure. */
            if (!missing(out.base) && !missing(out.top)) {
                out.index = fall[best];
                result = 0;
            }
        }
    }
    if (params) *params = out;
    return result;
}

namespace {

/* The arithmetic of energy_calc, of values none of which is missing,
 * each a float's: the parcel's temperatures pt1 and pt2, the
 * environment's et1, et2 (C) and heights eh1, eh2.  The parcel's ascent
 * carries them in double from one step to the next. */
float energy_of(double pt1, double pt2, double et1, double et2, double eh1, double eh2)
{
    double te = (et1 + et2) / 2;
    if (te + KELVIN <= 0) return FMISS;
    return fin(static_cast<float>((eh2 - eh1) * ((pt1 + pt2) / 2 - te) * GRAV / (te + KELVIN)));
}

} // namespace

float energy_calc(const UPA_level *par1, const UPA_level *par2, const UPA_level *env1,
                  const UPA_level *env2)
{
    if (!par1 || !par2 || !env1 || !env2) return FMISS;
    if (missing(par1->t) || missing(par2->t) || missing(env1->t) || missing(env2->t) || missing(env1->h)
        || missing(env2->h))
        return FMISS;
    return energy_of(par1->t, par2->t, env1->t, env2->t, env1->h, env2->h);
}

/* ---- Parcel and stability indices ---- */

int parcel_calc(UPA_level *lev, int num, UPA_level *blev, int coord, float bottom, float thick,
                PARCEL_params *params)
{
    PARCEL_params out = {FMISS, FMISS, FMISS, 0, -1, FMISS, FMISS, FMISS, FMISS, 0, 0, 0};
    auto give_up = [params](PARCEL_params &o) {
        o = {FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS};
        if (params) *params = o;
        return 0;
    };
    if (!lev || num <= 0 || missing(bottom)) return give_up(out);
    int n = std::min(num, UPA_MAX_LEVELS);

    SoundingWork *w = work_for(lev, n);
    StartParcel *start;
    if (blev && !missing(blev->p)) {
        given.env = level_at(w, lev, n, COORD_PRES, blev->p, &given.ind);
        given.par = *blev;
        condensation(given);
        start = &given;
    } else {
        start = &build_parcel(w, lev, n, coord, bottom, thick);
        if (blev) *blev = start->par;
    }
    StartParcel &sp = *start;
    bool trace = MESS_check(TRACE);
    if (trace)
        MESS_print(TRACE, "P:%6.1f H:%7.0f T:%7.1f Td:%7.1f Dir:%6.0f Spd:%6.0f\n", sp.par.p, sp.par.h,
                   sp.par.t, sp.par.td, sp.par.dir, sp.par.spd);
    /* A parcel without temperature, dew point or pressure has no
     * condensation level: nothing of its ascent can be formed. */
    if (!sp.valid) return give_up(out);
    out.plcl = sp.plcl;
    out.tlcl = sp.tlcl;
    float theta_p = fin(pot_temp(sp.tlcl, sp.plcl));
    int s;
    level_at(w, lev, n, COORD_PRES, sp.plcl, &s);
    if (!missing(sp.env.t) && sp.env.t - sp.par.t > 0) out.cap = sp.env.t - sp.par.t;

    auto add_energy = [&out](float e) {
        if (missing(e)) return; /* a step with a missing member adds nothing */
        if (e > 0)
            out.Bplus += e;
        else
            out.Bminus -= e;
    };
    auto raise_cap = [&out](const UPA_level &E, const UPA_level &P) {
        if (!missing(E.p) && E.p > 500 && !missing(E.t) && !missing(P.t) && E.t - P.t > out.cap)
            out.cap = E.t - P.t;
    };

    /* Dry ascent from the start to the condensation level. */
    UPA_level top_lev;
    UPA_level_init(&top_lev);
    top_lev.p = sp.plcl;
    UPA_level start_env = sp.env;
    start_env.p = sp.par.p;
    UPA_walk_point pts[UPA_MAX_LEVELS + 2];
    /* A saturated start has its LCL at (or, by rounding, just below) the
     * start: there is no dry piece. */
    int npts = sp.plcl < sp.par.p ? UPA_layer_walk(lev, n, &start_env, sp.ind, &top_lev, s, WALK_T, pts) : 0;
    UPA_level P1 = sp.par, E1 = sp.env;
    /* the environment at the walk's points, interpolated in one pass */
    float dry_ps[UPA_MAX_LEVELS + 2];
    UPA_level dry_envs[UPA_MAX_LEVELS + 2];
    for (int i = 1; i < npts; i++) dry_ps[i - 1] = pts[i].lev.p;
    if (npts > 1) UPA_interp_levels(lev, n, COORD_PRES, dry_ps, dry_envs, npts - 1);
    for (int i = 1; i < npts; i++) {
        const UPA_level &E2 = dry_envs[i - 1];
        UPA_level P2 = E2;
        float td = fin(temp_on_dryad(theta_p, pts[i].lev.p));
        P2.t = missing(td) || td <= 0 ? FMISS : to_celsius(td);
        raise_cap(E2, P2);
        float e = energy_calc(&P1, &P2, &E1, &E2);
        add_energy(e);
        if (trace)
            trace_step("LB,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n",
                       "%2d,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n",
                       "%2d,LT  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", pts[i - 1].ind,
                       pts[i].ind, E1.t, E2.t, E1.p, E2.p, P1.t, P2.t, e);
        P1 = P2;
        E1 = E2;
    }

    /* Moist ascent in 10 hPa steps up to the last level. */
    out.Satad = fin(satad_label(sp));
    float p_last = FMISS;
    for (int k = n - 1; k >= 0 && missing(p_last); k--) p_last = lev[k].p;
    /* The environment of the steps, interpolated in one pass.  A step
     * above 2000 hPa ends the ascent (the adiabat has no temperature
     * there), so the steps gathered stop before one: they lie 10 hPa
     * apart between 0 and 2000 hPa.  The steps fall with k, so only the
     * first can lie above 2000 hPa; the last lies above the last level
     * and 0. */
    float ps[ASCENT_STEPS];
    int nsteps = 0;
    if (!missing(p_last) && !(sp.plcl - 10.0f > 2000)) {
        /* the steps above the floor are the first nsteps: an estimate,
         * then moved to the last step above it */
        float floor = std::max(p_last, 0.0f);
        auto above_floor = [&](int step) { return sp.plcl - 10.0f * static_cast<float>(step) > floor; };
        float room = (sp.plcl - floor) / 10;
        nsteps = room > 0 ? static_cast<int>(std::min(room, static_cast<float>(ASCENT_STEPS))) : 0;
        while (nsteps < ASCENT_STEPS && above_floor(nsteps + 1)) nsteps++;
        while (nsteps > 0 && !above_floor(nsteps)) nsteps--;
        for (int k = 0; k < nsteps; k++) ps[k] = sp.plcl - 10.0f * static_cast<float>(k + 1);
    }
    UPA_level envs[ASCENT_STEPS];
    if (nsteps > 0) UPA_interp_levels(lev, n, COORD_PRES, ps, envs, nsteps);
    /* The ascent ends at the first step without an environment or a
     * parcel temperature.  The parcel's temperatures (K, finite or
     * missing) stay with it, for the cap strength and for another ascent
     * of it: those it had are read, then the others formed and kept (up
     * to the first missing one), all before the loop of the energies,
     * which then makes no call.  The loop that forms them tests the
     * temperature's bits for finite and missing at once, with no constant
     * to hold across the call. */
    std::vector<float> &moist = sp.moist_t;
    const int have = static_cast<int>(moist.size());
    float tps[ASCENT_STEPS];
    int run = 0;
    const int read = std::min(have, nsteps);
    while (run < read && !missing(envs[run].t) && !missing(tps[run] = moist[run])) run++;
    if (run == read) {
        const float label = out.Satad;
        for (; run < nsteps && !missing(envs[run].t); run++) {
            float tp = temp_on_satad(label, ps[run]);
            std::uint32_t bits = std::bit_cast<std::uint32_t>(tp);
            /* fin(tp) is missing */
            if ((bits & INF_BITS) == INF_BITS || bits == MISS_BITS) {
                tps[run] = FMISS;
                break;
            }
            tps[run] = tp;
        }
    }
    /* a step whose temperature ended the ascent was looked at, not one
     * without an environment */
    const int looked = run < nsteps && !missing(envs[run].t) ? run + 1 : run;
    if (looked > have) moist.insert(moist.end(), tps + have, tps + looked);
    /* Each step's layer: the parcel's level below it is the environment's
     * with the parcel's temperature, so only that and the pressure are
     * kept.  Past the first step the temperatures below are those of the
     * step before, known to be there: only the heights can be missing.
     * The values below stay in double, as the energy takes them, and the
     * sums in locals of their own, written back after the ascent. */
    bool positive = false;
    double neg_above = 0;
    float cap = out.cap, bplus = out.Bplus, bminus = out.Bminus;
    float p1_t = P1.t;
    const UPA_level *e1 = &E1;
    bool below = !missing(p1_t) && !missing(e1->t) && !missing(e1->h);
    double t1 = p1_t, et1 = e1->t, eh1 = e1->h;
    /* The energy of step k's layer (missing without one), the cap raised
     * on the way; then the values below moved up to the step. */
    auto energy = [&](int k) {
        const UPA_level &E2 = envs[k];
        float p2_t = static_cast<float>(tps[k] - KELVIN);
        float excess = E2.t - p2_t;
        /* -9999 is no pressure above 500 hPa */
        if (E2.p > 500 && excess > cap) cap = excess;
        bool above = !missing(E2.h);
        double t2 = p2_t, et2 = E2.t, eh2 = E2.h;
        float e = FMISS;
        if (below && above) e = energy_of(t1, t2, et1, et2, eh1, eh2);
        below = above;
        t1 = t2;
        et1 = et2;
        eh1 = eh2;
        return e;
    };
    /* the middle of step k's layer, whose bottom is the step before it
     * (the start's level for the first) */
    auto mid = [&](int k) { return ((k > 0 ? envs[k - 1].p : P1.p) + envs[k].p) / 2; };
    /* The steps below the free convection add to the inhibition, those
     * above it up to the equilibrium level, then those above that: a loop
     * for each. */
    auto ascend = [&](auto traced) {
        auto next = [&](int k, float e) {
            if constexpr (decltype(traced)::value) {
                const UPA_level &E2 = envs[k];
                float p2_t = static_cast<float>(tps[k] - KELVIN);
                MESS_print(TRACE, "%5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", e1->t, E2.t, e1->p, E2.p,
                           p1_t, p2_t, e);
                MESS_print(TRACE, "   %5.1f-%5.1f-%5.1f %5.1f,%5.1f,%5.1f %5.1f-%5.1f\n", bplus, bminus,
                           neg_above, out.lfc, out.el, out.mpl, out.Bel, out.Bmpl);
                p1_t = p2_t;
                e1 = &E2;
            } else {
                (void)k;
                (void)e;
            }
        };
        auto past_mpl = [&](int k) {
            if (bplus <= neg_above && missing(out.mpl)) {
                out.mpl = mid(k);
                out.Bmpl = static_cast<float>(bplus - neg_above);
            }
        };
        /* A step above the free convection: a negative energy to the
         * area above, a positive one to the available energy; whether it
         * is the first negative one after a positive one, which ends the
         * rise to the equilibrium level. */
        auto add_above = [&](float e) {
            bool was_positive = positive;
            if (e < 0) {
                neg_above -= e;
                positive = false;
                return was_positive;
            }
            if (e > 0) {
                bplus += e;
                positive = true;
            }
            return false;
        };
        /* each loop leaves right after the step that ends its part */
        int k = 0;
        for (; k < run; k++) {
            float e = energy(k);
            if (!missing(e)) {
                if (e < 0) {
                    bminus -= e;
                } else {
                    out.lfc = mid(k);
                    if (e > 0) {
                        bplus += e;
                        positive = true;
                    }
                    next(k++, e);
                    break;
                }
            }
            next(k, e);
        }
        /* The parcel last turns colder than the environment at the top
         * of its highest positive layer: each positive layer that ends
         * moves the equilibrium level up to its top, and the maximum
         * parcel level is sought above that anew. */
        for (; k < run; k++) {
            float e = energy(k);
            if (!missing(e)) {
                if (add_above(e)) {
                    out.el = mid(k);
                    out.mpl = out.Bmpl = FMISS;
                    out.Bel = static_cast<float>(bplus - neg_above);
                }
                if (!missing(out.el)) past_mpl(k);
            }
            next(k, e);
        }
    };
    if (trace)
        ascend(std::true_type{});
    else
        ascend(std::false_type{});
    /* A parcel still warmer than the environment where the ascent ends
     * has its highest positive layer open: the equilibrium level lies
     * above the data, not at the top of a lower layer. */
    if (positive) out.el = out.mpl = out.Bel = out.Bmpl = FMISS;
    out.cap = cap;
    out.Bplus = bplus;
    out.Bminus = bminus;
    /* Without free convection there is no inhibition to overcome and no
     * available energy: the negative area of the whole column would pass
     * for a huge CIN.  The inhibition is "none", marked -1 like the LFC. */
    if (out.lfc == -1) {
        out.Bplus = 0;
        out.Bminus = -1;
    }
    if (out.Bplus > 0) out.wmax = std::sqrt(2 * out.Bplus);
    for (float *f : {&out.Satad, &out.plcl, &out.tlcl, &out.cap, &out.lfc, &out.el, &out.mpl, &out.Bel,
                     &out.Bmpl, &out.Bplus, &out.Bminus, &out.wmax})
        *f = fin(*f);
    if (params) *params = out;
    return 1;
}

namespace {

/* How far below the moist ascent's temperature at a step above a level
 * the parcel's temperature at the level may be.  Along a saturated
 * adiabat the temperature falls with the pressure, and temp_on_satad
 * ends its bisection within its last step (120/4096 K) of the adiabat (or
 * stops nearer): the temperature at the level is at least the step's
 * less twice that.  A test scans the adiabats for it. */
constexpr float CAP_MARGIN = 0.25f;

} // namespace

float cap_strength(UPA_level *lev, int num, int coord, float bottom, float thick)
{
    if (!lev || num <= 0 || missing(bottom)) return FMISS;
    int n = std::min(num, UPA_MAX_LEVELS);
    SoundingWork *w = work_for(lev, n);
    StartParcel &sp = build_parcel(w, lev, n, coord, bottom, thick);
    if (!sp.valid) return FMISS;
    float label = fin(satad_label(sp));
    int s;
    UPA_level E = level_at(w, lev, n, COORD_PRES, sp.plcl, &s);
    float best = missing(E.t) ? FMISS : static_cast<float>(E.t - (sp.tlcl - KELVIN));
    /* Where the parcel's ascent was taken (the analysis takes it first),
     * a level whose excess cannot pass the best one, even with the
     * parcel as cold as the step above it allows, is passed over: the
     * excess falls as the parcel's temperature rises, through every
     * rounding, so it would not have been taken.  The step is the first
     * at or above the level. */
    const std::vector<float> &ascent = sp.moist_t;
    /* at most ASCENT_STEPS: counted in int, whose conversion to float
     * needs no test of the sign */
    const int formed = static_cast<int>(ascent.size());
    const float plcl = sp.plcl;
    int step = 1;
    for (int k = s; k < n; k++) {
        float p = lev[k].p;
        if (missing(p) || missing(lev[k].t)) continue;
        if (p <= 500) break;
        while (step <= formed && !(plcl - 10.0f * static_cast<float>(step) <= p)) step++;
        if (step <= formed && !missing(best) && !missing(ascent[step - 1])) {
            float coldest = ascent[step - 1] - CAP_MARGIN;
            if (static_cast<float>(lev[k].t - (coldest - KELVIN)) <= best) continue;
        }
        float tp = fin(temp_on_satad(label, lev[k].p));
        if (missing(tp)) continue;
        float d = static_cast<float>(lev[k].t - (tp - KELVIN));
        if (missing(best) || d > best) best = d;
    }
    return fin(best);
}

float lifted_index(UPA_level *lev, int num, int coord, float bottom, float thick, float top)
{
    if (!lev || num <= 0) return FMISS;
    int n = std::min(num, UPA_MAX_LEVELS);
    /* The sounding starts at its first level with a temperature: levels
     * below ground carry a height only, and a station above 500 hPa has
     * no index, whatever pressure they have. */
    int first = 0;
    while (first < n && (missing(lev[first].t) || missing(lev[first].p))) first++;
    if (first == n || lev[first].p < 500) return FMISS;
    /* The level at the bottom is the parcel's environment: an untraced
     * call takes it from the parcel; a traced one forms the parcel (and
     * its traces) only after the checks. */
    SoundingWork *w = work_for(lev, n);
    StartParcel *sp = parcel_traced() ? nullptr : &build_parcel(w, lev, n, coord, bottom, thick);
    UPA_level B = sp ? sp->env : level_at(w, lev, n, coord, bottom);
    UPA_level T = level_at(w, lev, n, coord, top);
    if (missing(B.t) || missing(T.t) || missing(T.p)) return FMISS;
    if (!sp) sp = &build_parcel(w, lev, n, coord, bottom, thick);
    if (!sp->valid) return FMISS;
    float tp;
    if (T.p > sp->plcl)
        tp = temp_on_dryad(pot_temp(to_kelvin(sp->par.t), sp->par.p), T.p);
    else
        tp = temp_on_satad(satad_label(*sp), T.p);
    tp = fin(tp);
    if (missing(tp) || tp <= 0) return FMISS;
    return fin(static_cast<float>(T.t - (tp - KELVIN)));
}

namespace {

Mandatory3 fixed_levels(UPA_level *lev, int num)
{
    Mandatory3 m;
    if (lev && num > 0) {
        SoundingWork *w = work_for(lev, num);
        if (w->has_fixed) return w->fixed;
        m.l850 = level_at(w, lev, num, COORD_PRES, 850);
        m.l700 = level_at(w, lev, num, COORD_PRES, 700);
        m.l500 = level_at(w, lev, num, COORD_PRES, 500);
        w->fixed = m;
        w->has_fixed = true;
    } else {
        UPA_level_init(&m.l850);
        UPA_level_init(&m.l700);
        UPA_level_init(&m.l500);
    }
    return m;
}

/* Static energy of a level in cal/g: heat, height and latent terms. */
float static_energy(const UPA_level &l)
{
    float w = fin(mix_ratio(to_kelvin(l.td), l.p));
    if (missing(l.t) || missing(l.h) || missing(w)) return FMISS;
    return static_cast<float>(0.24 * (l.t + KELVIN) + l.h * 980.0 * 100 / 4.2e7 + 0.6 * w);
}

} // namespace

namespace {

float totals_of(const Mandatory3 &m)
{
    if (missing(m.l850.t) || missing(m.l850.td) || missing(m.l500.t)) return FMISS;
    return m.l850.t + m.l850.td - 2 * m.l500.t;
}

} // namespace

float total_totals(UPA_level *lev, int num) { return totals_of(fixed_levels(lev, num)); }

float vertical_totals(UPA_level *lev, int num)
{
    Mandatory3 m = fixed_levels(lev, num);
    if (missing(m.l850.t) || missing(m.l500.t)) return FMISS;
    return m.l850.t - m.l500.t;
}

float cross_totals(UPA_level *lev, int num)
{
    Mandatory3 m = fixed_levels(lev, num);
    if (missing(m.l850.td) || missing(m.l500.t)) return FMISS;
    return m.l850.td - m.l500.t;
}

float k_index(UPA_level *lev, int num)
{
    Mandatory3 m = fixed_levels(lev, num);
    if (missing(m.l850.t) || missing(m.l850.td) || missing(m.l500.t) || missing(m.l700.t)
        || missing(m.l700.td))
        return FMISS;
    return m.l850.td + m.l850.t - m.l500.t - (m.l700.t - m.l700.td);
}

float sweat_index(UPA_level *lev, int num)
{
    Mandatory3 m = fixed_levels(lev, num);
    const UPA_level &a = m.l850, &c = m.l500;
    if (missing(c.t) || missing(c.dir) || missing(a.t) || missing(a.dir) || missing(a.td)) return FMISS;
    double sum = a.td > 0 ? 12.0 * a.td : 0;
    float tt = totals_of(m);
    if (!missing(tt) && tt > 49) sum += 20.0 * (tt - 49);
    if (!missing(a.spd)) sum += 2.0 * a.spd;
    if (!missing(c.spd)) sum += c.spd;
    float turn = c.dir - a.dir;
    if (a.dir >= 135 && a.dir <= 250 && c.dir >= 210 && c.dir <= 310 && turn > 0 && !missing(a.spd)
        && !missing(c.spd) && a.spd >= 15 && c.spd >= 15)
        sum += 125 * (0.2 + std::sin(turn * DEG_TO_RAD));
    return fin(static_cast<float>(sum));
}

float energy_index(UPA_level *lev, int num)
{
    Mandatory3 m = fixed_levels(lev, num);
    float e850 = static_energy(m.l850), e500 = static_energy(m.l500);
    if (missing(e850) || missing(e500) || missing(m.l500.td)) return FMISS;
    return fin(e500 - e850);
}

/* ---- Wind, shear and helicity ---- */

namespace {

/* The highest step height H of a stepped wind layer from B to T: 10 m
 * above T, or the nominal depth above B on a height coordinate when T has
 * no height (the result then becomes 0).  False when the layer cannot be
 * placed. */
bool step_top(const UPA_level &B, const UPA_level &T, int coord, float bottom, float top, double *H,
              int *result)
{
    if (missing(B.h)) return false;
    if (!missing(T.h)) {
        *H = T.h + 10.0;
    } else if (coord == COORD_HGHT && !missing(top) && !missing(bottom)) {
        *H = B.h + static_cast<double>(top - bottom);
        *result = 0;
    } else {
        return false;
    }
    *H = std::min(*H, B.h + MAX_WIND_DEPTH);
    return true;
}

} // namespace

namespace {

/* helicity on the work kept for (lev, num). */
int helicity_on(SoundingWork *w, UPA_level *lev, int num, int coord, float bottom, float top, const WIND *storm,
                HELICITY_params *windp)
{
    HELICITY_params out = {FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS, FMISS};
    auto done = [windp, &out](int r) {
        for (float *f : {&out.dir_shr, &out.pos_hel, &out.neg_hel, &out.tot_hel, &out.ave_hel, &out.rel_hel,
                         &out.hor_vort, &out.stm_vort})
            *f = fin(*f);
        if (windp) *windp = out;
        return r;
    };
    if (!lev || num < 2 || lev[0].h > MAX_BASE_HEIGHT || !storm || missing(storm->dir)
        || missing(storm->spd))
        return done(0);
    int n = std::min(num, UPA_MAX_LEVELS);
    float su = 0, sv = 0;
    bool trace = MESS_check(TRACE);
    if (trace) {
        wind_ms(storm->dir, storm->spd, &su, &sv);
        MESS_print(TRACE, "%f,%f\n", su, sv);
    }

    int it = 0;
    UPA_level B = level_at(w, lev, n, coord, bottom);
    /* A top on a step of the walk from B is that step's level; the index
     * of the level above it matters only without a wind there. */
    size_t at = 0;
    const StepWalk *tw = coord == COORD_HGHT ? walk_step(*w, B.h, top, &at) : nullptr;
    bool on_step = tw && !missing(tw->levels[at].dir);
    UPA_level T = on_step ? tw->levels[at] : level_at(w, lev, n, coord, top, &it);
    int result = 1;
    /* The storm's components and the base's storm-relative wind: those of
     * the last call from the same storm motion and base wind, when it was
     * untraced (traced, the storm's components print first). */
    float u1, v1, w1dir, w1spd;
    HelicityBase &hb = w->hel_base;
    const float base_key[4] = {storm->dir, storm->spd, B.dir, B.spd};
    if (!trace && hb.used && std::memcmp(base_key, hb.key, sizeof base_key) == 0) {
        su = hb.su, sv = hb.sv, u1 = hb.u1, v1 = hb.v1, w1dir = hb.w1dir, w1spd = hb.w1spd;
    } else {
        if (!trace) wind_ms(storm->dir, storm->spd, &su, &sv);
        wind_ms(B.dir, B.spd, &u1, &v1);
        if (!missing(u1)) {
            u1 -= su;
            v1 -= sv;
        }
        vect2wind(u1, v1, &w1dir, &w1spd);
        if (!trace) {
            std::memcpy(hb.key, base_key, sizeof base_key);
            hb.used = true;
            hb.su = su, hb.sv = sv, hb.u1 = u1, hb.v1 = v1, hb.w1dir = w1dir, hb.w1spd = w1spd;
        }
    }
    if (missing(T.dir) && it == n) {
        result = 0;
        T = level_at(w, lev, n, COORD_HGHT, lev[n - 1].h);
    }
    /* A top on a step has the walk's components there, and the relative
     * wind the step took in the sums kept for this storm motion and base
     * wind, when it took one (a wind at the base and at the step). */
    float ut, vt, tdir, tspd;
    if (on_step) {
        ut = tw->uv[at][0];
        vt = tw->uv[at][1];
    } else {
        wind_ms(T.dir, T.spd, &ut, &vt);
    }
    const float sums_key[6] = {su, sv, u1, v1, w1dir, w1spd};
    if (on_step && !missing(u1) && !missing(ut) && tw->hel.size() > at
        && std::memcmp(sums_key, tw->hel_key, sizeof sums_key) == 0) {
        tdir = tw->hel[at].w1dir;
    } else {
        if (!missing(ut)) {
            ut -= su;
            vt -= sv;
        }
        vect2wind(ut, vt, &tdir, &tspd);
    }
    if (!missing(tdir) && !missing(w1dir)) out.dir_shr = wrap_turn(tdir - w1dir);
    double H;
    if (!step_top(B, T, coord, bottom, top, &H, &result)) return done(-1);

    StepWalk *walk;
    int stride;
    int nsteps = height_steps(*w, lev, n, B.h, 100.0, H, &walk, &stride);

    double pos = 0, neg = 0, stream = 0, total = 0, depth = 0;
    int steps = 0, k = 0;
    /* The sums of the steps already taken for this storm and starting
     * wind (a traced run takes every step, to print it). */
    std::vector<HelicitySums> *kept = nullptr;
    if (!trace) {
        kept = &kept_sums(walk->hel, walk->hel_key, sums_key);
        k = std::min(nsteps, static_cast<int>(kept->size()));
        if (k > 0) {
            const HelicitySums &e = (*kept)[k - 1];
            pos = e.pos, neg = e.neg, stream = e.stream, total = e.total, depth = e.depth;
            u1 = e.u1, v1 = e.v1, w1dir = e.w1dir, w1spd = e.w1spd;
            steps = k;
        }
    }
    /* A step without a wind below it adds nothing and leaves the wind
     * below as it was: without one at the start, no step adds anything.
     * The sums after each step are kept after those of the steps before
     * (k is the count kept), the room made once. */
    bool below = !missing(u1);
    if (kept) kept->reserve(nsteps);
    for (; k < nsteps; k++) {
        float u2 = walk->uv[k][0], v2 = walk->uv[k][1];
        if (below && !missing(u2)) {
            u2 -= su;
            v2 -= sv;
            double hel = static_cast<double>(v1) * u2 - static_cast<double>(u1) * v2;
            if (hel > 0)
                pos += hel;
            else
                neg += hel;
            float w2dir, w2spd;
            vect2wind(u2, v2, &w2dir, &w2spd);
            double turn = wrap_turn(w2dir - w1dir);
            double dir_shear = (static_cast<double>(w2spd) + w1spd) * (turn * DEG_TO_RAD / 100) / 2;
            double spd_shear = (static_cast<double>(w2spd) - w1spd) / 100;
            stream += dir_shear;
            total += std::sqrt(spd_shear * spd_shear + dir_shear * dir_shear);
            depth += 100;
            u1 = u2;
            v1 = v2;
            w1dir = w2dir;
            w1spd = w2spd;
        }
        steps++;
        if (kept) kept->push_back({pos, neg, stream, total, depth, u1, v1, w1dir, w1spd});
        if (trace) {
            const UPA_level &L = walk->levels[k];
            MESS_print(TRACE, "%5.1f %5.1f-%5.1f  %5.1f,%5.1f %5.1f,%5.1f = %5.1f %5.1f\n", walk->hs[k], L.dir,
                       L.spd, u1, v1, u2, v2, pos, neg);
        }
    }
    out.pos_hel = static_cast<float>(pos);
    out.neg_hel = static_cast<float>(neg);
    out.tot_hel = static_cast<float>(pos + neg);
    out.ave_hel = depth != 0 ? static_cast<float>((pos + neg) / depth) : 0;
    out.hor_vort = steps != 0 ? static_cast<float>(total / steps) : 0;
    out.stm_vort = steps != 0 ? static_cast<float>(stream / steps) : 0;
    out.rel_hel = out.hor_vort != 0 ? static_cast<float>(stream / total) : 0;
    return done(result);
}

} // namespace

int helicity(UPA_level *lev, int num, int coord, float bottom, float top, const WIND *storm,
             HELICITY_params *windp)
{
    return helicity_on(work_for(lev, num), lev, num, coord, bottom, top, storm, windp);
}

int shear_layer(UPA_level *lev, int num, int coord, float bottom, float top, const WIND *storm,
                SHEAR_params *windp)
{
    SHEAR_params out = {FMISS, FMISS};
    auto done = [windp, &out](int r) {
        out.pos_shr = fin(out.pos_shr);
        out.neg_shr = fin(out.neg_shr);
        if (windp) *windp = out;
        return r;
    };
    if (!lev || num <= 0 || lev[0].h > MAX_BASE_HEIGHT) return done(0);
    int n = std::min(num, UPA_MAX_LEVELS);
    bool trace = MESS_check(TRACE);
    if (trace) {
        float su = 0, sv = 0;
        if (storm) wind_ms(storm->dir, storm->spd, &su, &sv);
        MESS_print(TRACE, "%f,%f\n", su, sv);
    }
    SoundingWork *w = work_for(lev, n);
    UPA_level B = level_at(w, lev, n, coord, bottom);
    UPA_level T = level_at(w, lev, n, coord, top);
    float u1, v1;
    wind_ms(B.dir, B.spd, &u1, &v1);
    double H;
    int result = 1;
    if (!step_top(B, T, coord, bottom, top, &H, &result)) return done(-1);

    double pu = 0, pv = 0, nu = 0, nv = 0, depth = 0;
    UPA_level prev = B;
    float h_last = B.h;
    StepWalk *walk;
    int stride;
    int nsteps = height_steps(*w, lev, n, B.h, 500.0, H, &walk, &stride);
    int k = 0;
    /* The sums of the steps already taken from this starting wind (a
     * traced run takes every step, to print it). */
    std::vector<ShearSums> *kept = nullptr;
    if (!trace) {
        kept = &kept_sums(walk->shear, walk->shear_key, {u1, v1, B.dir});
        k = std::min(nsteps, static_cast<int>(kept->size()));
        if (k > 0) {
            const ShearSums &e = (*kept)[k - 1];
            pu = e.pu, pv = e.pv, nu = e.nu, nv = e.nv, depth = e.depth;
            u1 = e.u1, v1 = e.v1, prev.dir = e.dir;
        }
    }
    for (; k < nsteps; k++) {
        size_t at = static_cast<size_t>(stride) * (k + 1) - 1;
        float h = walk->hs[at];
        const UPA_level &L = walk->levels[at];
        float u2 = walk->uv[at][0], v2 = walk->uv[at][1];
        if (!missing(u1) && !missing(u2) && !missing(L.dir) && !missing(prev.dir)) {
            float d = L.dir - prev.dir;
            if ((d > 0 && d < 180) || d < -180) {
                pu += u2 - u1;
                pv += v2 - v1;
            } else {
                nu += u2 - u1;
                nv += v2 - v1;
            }
            depth += 500;
        }
        if (trace)
            MESS_print(TRACE, "%5.1f %5.1f-%5.1f  %5.1f,%5.1f %5.1f,%5.1f = %5.1f,%5.1f %5.1f,%5.1f\n", h,
                       L.dir, L.spd, u1, v1, u2, v2, pu, pv, nu, nv);
        u1 = u2;
        v1 = v2;
        prev = L;
        h_last = h;
        if (kept && static_cast<int>(kept->size()) == k) kept->push_back({pu, pv, nu, nv, depth, u1, v1, prev.dir});
    }
    if (depth != 0) {
        out.pos_shr = static_cast<float>(std::hypot(pu, pv) / depth);
        out.neg_shr = static_cast<float>(std::hypot(nu, nv) / depth);
    }
    if (trace) MESS_print(TRACE, "%5.1f %5.1f-%5.1f\n", out.pos_shr, out.neg_shr, h_last);
    return done(result);
}

int bulk_richardson(UPA_level *lev, int num, int coord, float bottom, float cape, float *brn,
                    float *shear)
{
    float b_out = FMISS, s_out = FMISS;
    int result = -1;
    if (lev && num > 0) {
        UPA_level B = level_at(work_for(lev, num), lev, num, coord, bottom);
        WIND low, deep;
        int r1 = FMISS, r2 = FMISS;
        if (!missing(B.h)) {
            r1 = layer_wind_mean(lev, num, COORD_HGHT, B.h, B.h + 500, &low);
            r2 = layer_wind_mean(lev, num, COORD_HGHT, B.h, B.h + 6000, &deep);
        }
        float u1, v1, u2, v2;
        if ((r1 == 1 || r2 == 1) && !missing(low.dir) && !missing(deep.dir)) {
            wind_ms(low.dir, low.spd, &u1, &v1);
            wind_ms(deep.dir, deep.spd, &u2, &v2);
            if (!missing(u1) && !missing(u2)) {
                double s = std::hypot(static_cast<double>(u2) - u1, static_cast<double>(v2) - v1);
                s_out = fin(static_cast<float>(s));
                if (!missing(cape) && cape >= 0 && s != 0)
                    b_out = fin(static_cast<float>(cape / (0.5 * s * s)));
                result = 0;
            }
        }
    }
    if (brn) *brn = b_out;
    if (shear) *shear = s_out;
    return result;
}

float energy_helicity(UPA_level *lev, int num, int coord, float bottom, const WIND *storm,
                      float cape)
{
    if (!lev || num <= 0 || missing(bottom)) return FMISS;
    SoundingWork *w = work_for(lev, num);
    UPA_level B = level_at(w, lev, num, coord, bottom);
    if (missing(B.h)) return FMISS;
    HELICITY_params hp;
    helicity_on(w, lev, num, COORD_HGHT, B.h, B.h + 2000, storm, &hp);
    if (missing(hp.pos_hel) || missing(cape)) return FMISS;
    return fin(static_cast<float>(static_cast<double>(hp.pos_hel) * cape / 160000));
}

/* ---- Level and wind printing ---- */

namespace {

/* The row printers work in float, as the printed values do. */
namespace rows {

constexpr float KELVIN = 273.15f;
constexpr float KT_TO_MS = 0.5144f;

/* 1 once UPA_set_miss_dash was called: missing values of level rows print
 * as blanks ending in '-'; never set back. */
int miss_dash = 0;

/* Row labels of the special level indices. */
struct Label {
    int ind;
    const char *text;
};
const Label labels[] = {
    {-2, "TRP "}, {-3, "WND "}, {-4, "PAR "}, {-5, "LCL "}, {-6, "LFC "},
    {-7, " EL "}, {-8, "MPL "}, {-9, "WBZ "}, {-10, "FRZ "},
};

/* One printed line gathered from its pieces: only the pieces whose class
 * the mask shows, handed to the message service once at the classes that
 * contributed, so that a table row costs one message instead of fifteen
 * (each message without a newline flushes the terminal). */
class Line {
public:
    void add(M_type cls, const char *format, ...) __attribute__((format(printf, 3, 4)))
    {
        if (!MESS_check(cls)) return;
        shown_ |= cls;
        va_list args;
        va_start(args, format);
        int n = vformat_text(buf_ + len_, sizeof buf_ - len_, format, args);
        va_end(args);
        if (n > 0) len_ = std::min(len_ + static_cast<size_t>(n), sizeof buf_ - 1);
    }
    void print() const
    {
        if (len_) MESS_print(shown_, "%s", buf_);
    }

private:
    /* A row of the widest table is under 100 characters; room for 14
     * columns of the widest floats (about 45 characters each). */
    char buf_[1024] = "";
    size_t len_ = 0;
    M_type shown_ = 0;
};

/* A table row written a cell at a time into one buffer: the pieces and
 * classes are those of a Line, the text the same, but a value cell goes
 * straight to the formatter's single-value path, without a format string
 * gathered for the row, a va_list or a pass over the row's fixed text. */
class Row {
public:
    Row() { buf_[0] = '\0'; }
    /* Fixed text (no conversion) at class cls. */
    void text(M_type cls, const char *t)
    {
        if (!(cls & mask_)) return;
        shown_ |= cls;
        size_t n = std::min(std::strlen(t), sizeof buf_ - 1 - len_);
        std::memcpy(buf_ + len_, t, n);
        len_ += n;
        buf_[len_] = '\0';
    }
    /* One value by a format of one %f conversion at class cls. */
    void value(M_type cls, const char *format, double v)
    {
        if (!(cls & mask_)) return;
        shown_ |= cls;
        int n = format_value(buf_ + len_, sizeof buf_ - len_, format, v);
        if (n > 0) len_ = std::min(len_ + static_cast<size_t>(n), sizeof buf_ - 1);
    }
    void print() const
    {
        if (len_) MESS_print(shown_, "%s", buf_);
    }

private:
    M_type mask_ = MESS_get();
    M_type shown_ = 0;
    /* A row is under 200 characters; room for 15 columns of the widest
     * floats (about 45 characters each); only its text is ever set. */
    char buf_[1024];
    size_t len_ = 0;
};

/* One column of a level row: the value by its format, or the blank or
 * dashed filler of the column's width. */
void column(Row &line, M_type cls, const char *format, float v, const char *blank, const char *dash)
{
    if (missing(v))
        line.text(cls, miss_dash ? dash : blank);
    else
        line.value(cls, format, v);
}

void level_header(M_type m1, M_type m2)
{
    const char *d39 = "---------------------------------------";
    const char *d40 = "----------------------------------------";
    Line dashes, names, units;
    dashes.add(m1, "%s", d39);
    dashes.add(m2, "%s", d40);
    dashes.add(m1, "\n");
    names.add(m1, "LEV PRES  HGHT  TEMP  DEWP  RH ");
    names.add(m2, " DD   WETB ");
    names.add(m1, "DIR SPD");
    names.add(m2, " THETA THE-V THE-W THE-E   W");
    names.add(m1, "\n");
    units.add(m1, "     mb     m     C     C    %% ");
    units.add(m2, "  C     C  ");
    units.add(m1, "deg knt");
    units.add(m2, "   K     K     K     K    g/kg");
    units.add(m1, "\n");
    dashes.print();
    names.print();
    units.print();
    dashes.print();
}

void level_label(Row &line, M_type m1, int ind, float p)
{
    if (ind == -1 && p > 500) {
        line.text(m1, "SFC ");
        return;
    }
    for (const Label &l : labels)
        if (l.ind == ind) {
            line.text(m1, l.text);
            return;
        }
    /* an index is a whole number: "%3.0f" of it is its "%3d" */
    line.value(m1, "%3.0f ", ind);
}

void level_row(M_type m1, M_type m2, int ind, const UPA_level &l)
{
    float t = missing(l.t) ? FMISS : l.t + KELVIN;
    float td = missing(l.td) ? FMISS : l.td + KELVIN;
    bool moist = !missing(t) && !missing(td) && !missing(l.p);
    /* Quantities of the dew point are missing without one, whatever the
     * formulas make of a missing input. */
    float rh = moist ? fin(rel_hum(t, td)) : FMISS;
    /* The derived columns are formed only when their class shows. */
    float dd = FMISS, wb = FMISS, theta = FMISS, thv = FMISS, thw = FMISS, the = FMISS, w = FMISS;
    if (MESS_check(m2)) {
        dd = missing(l.t) || missing(l.td) ? FMISS : l.t - l.td;
        wb = moist ? fin(level_wet_bulb(t, td, l.p)) : FMISS;
        /* A wet bulb of 0 K is the formula's mark of no result. */
        wb = missing(wb) || wb <= 0 ? FMISS : wb - KELVIN;
        theta = missing(t) || missing(l.p) ? FMISS : fin(pot_temp(t, l.p));
        thv = moist ? fin(virt_pot_temp(t, td, l.p)) : FMISS;
        thw = moist ? fin(level_wet_bulb_pot_temp(t, td, l.p)) : FMISS;
        the = moist ? fin(level_thetae(t, td, l.p)) : FMISS;
        w = !missing(td) && !missing(l.p) ? fin(mix_ratio(td, l.p)) : FMISS;
    }

    Row line;
    level_label(line, m1, ind, l.p);
    if (missing(l.p))
        line.text(m1, miss_dash ? "   - " : "     ");
    else
        line.value(m1, l.p < 10 ? "%4.1f " : "%4.0f ", l.p);
    column(line, m1, "%5.0f ", l.h, "      ", "    - ");
    column(line, m1, "%5.1f ", l.t, "      ", "    - ");
    column(line, m1, "%5.1f ", l.td, "      ", "    - ");
    column(line, m1, "%3.0f ", rh, "    ", "  - ");
    column(line, m2, "%4.1f ", dd, "     ", "   - ");
    column(line, m2, "%5.1f ", wb, "      ", "    - ");
    column(line, m1, "%3.0f ", l.dir, "    ", "  - ");
    column(line, m1, "%3.0f ", l.spd, "    ", "  - ");
    column(line, m2, "%5.1f ", theta, "      ", "    - ");
    column(line, m2, "%5.1f ", thv, "      ", "    - ");
    column(line, m2, "%5.1f ", thw, "      ", "    - ");
    column(line, m2, "%5.1f ", the, "      ", "    - ");
    column(line, m2, "%5.2f", w, "     ", "    -");
    line.text(m1, "\n");
    line.print();
}

/* The storm-relative part of the wind table exists only with a storm
 * direction.  Its lines end with a newline at either class, so that a
 * mask showing one class alone still gets whole lines. */
void wind_header(M_type m1, M_type m2, const WIND *storm)
{
    bool rel = storm && !missing(storm->dir);
    M_type either = m1 | m2;
    const char *left[] = {
        "------------------------------------",
        "                   TRUE/GROUND REL   ",
        " LEV   P    H    DIR SPD   U     V   ",
        "       mb   m        knt     m/s     ",
        "------------------------------------",
    };
    const char *right[] = {
        "----------------------",
        "|     STORM REL",
        "| DIR SPD   U     V",
        "|     knt     m/s",
        "----------------------",
    };
    MESS_print(m1, "\nWind level data\n");
    if (rel) MESS_print(m2, "   Storm motion: %3.0f at %3.0f knt\n", storm->dir, fin(storm->spd));
    for (int i = 0; i < 5; i++) {
        Line line;
        line.add(m1, "%s", left[i]);
        if (rel) {
            line.add(m2, "%s", right[i]);
            line.add(either, "\n");
        } else {
            line.add(m1, "\n");
        }
        line.print();
    }
}

void wind_row(M_type m1, M_type m2, int ind, const UPA_level &l, const WIND *storm)
{
    float u, v, su = FMISS, sv = FMISS;
    wind2vect(l.dir, l.spd, &u, &v);
    if (storm) wind2vect(storm->dir, storm->spd, &su, &sv);
    u = fin(u);
    v = fin(v);
    su = fin(su);
    sv = fin(sv);

    Row line;
    line.value(m1, "%3.0f  ", ind);   /* a whole number: its "%3d  " */
    if (missing(l.p)) line.text(m1, "     "); else line.value(m1, "%4.0f ", l.p);
    if (missing(l.h)) line.text(m1, "       "); else line.value(m1, "%5.0f  ", l.h);
    if (missing(l.dir)) line.text(m1, "    "); else line.value(m1, "%3.0f ", l.dir);
    if (missing(l.spd)) line.text(m1, "    "); else line.value(m1, "%3.0f ", l.spd);
    if (missing(u)) line.text(m1, "      "); else line.value(m1, "%5.1f ", u * KT_TO_MS);
    if (missing(v)) line.text(m1, "     "); else line.value(m1, "%5.1f", v * KT_TO_MS);
    if (missing(u) || missing(su) || missing(v) || missing(sv)) {
        line.text(m1, "\n");
        line.print();
        return;
    }
    float du = u - su, dv = v - sv, rd, rs;
    vect2wind(du, dv, &rd, &rs);
    rd = fin(rd);
    rs = fin(rs);
    if (missing(rd)) line.text(m2, " |     "); else line.value(m2, " | %3.0f ", rd);
    if (missing(rs)) line.text(m2, "    "); else line.value(m2, "%3.0f ", rs);
    if (missing(rd)) {
        line.text(m2, "      ");
        line.text(m2, "      ");
    } else {
        line.value(m2, "%5.1f ", du * KT_TO_MS);
        line.value(m2, "%5.1f ", dv * KT_TO_MS);
    }
    line.text(m1 | m2, "\n");
    line.print();
}

} // namespace rows

} // namespace

int UPA_print_level(M_type mess1, M_type mess2, int ind, const UPA_level *level)
{
    if (level)
        rows::level_row(mess1, mess2, ind, *level);
    else
        rows::level_header(mess1, mess2);
    return 0;
}

int UPA_print_wind(M_type mess1, M_type mess2, int ind, const UPA_level *level, const WIND *storm)
{
    if (level)
        rows::wind_row(mess1, mess2, ind, *level, storm);
    else
        rows::wind_header(mess1, mess2, storm);
    return 0;
}

int UPA_set_miss_dash(void)
{
    rows::miss_dash = 1;
    return 0;
}

/* ---- Upper-air report printing ---- */

namespace {

void print_station_line(M_type mess, const UPA_report *r)
{
    MESS_print(mess, "STA: %5s WMO: %05ld LAT: %7.2f LON: %7.2f\n", shown_word(r->id, SHOWN_WHOLE).c_str(),
               static_cast<long>(r->wmo), r->lat, r->lon);
}

void print_man_block(M_type mess, const UPA_report *r)
{
    MESS_print(mess, "     Press    Height   Temp    Dewpt     Dir    Spd\n");
    for (int k = 0; k < UPA_MAN_SLOTS; k++) {
        const UPA_level &l = r->man[k];
        if (l.p == FMISS) continue;
        const char *label = k == 0 ? "SFC  " : k == UPA_SLOT_TROP ? "TROP " : k == UPA_SLOT_MWND ? "MWND " : "     ";
        MESS_print(mess, "%s%6.1f  %7.0f  %7.1f %7.1f  %6.0f %6.0f\n", label, l.p, l.h, l.t, l.td, l.dir, l.spd);
    }
}

/* n rows of three values in two columns: the left column holds rows 0 to
 * (n + 1) / 2 - 1, the right one the rest. */
template <class Row> void print_columns(M_type mess, int n, Row row, const char *left, const char *right)
{
    const int k = (n + 1) / 2;
    for (int j = 0; j < n / 2; j++) {
        float a[3], b[3];
        row(j, a);
        row(j + k, b);
        MESS_print(mess, left, a[0], a[1], a[2]);
        MESS_print(mess, right, b[0], b[1], b[2]);
    }
    if (n % 2) {
        float a[3];
        row(k - 1, a);
        MESS_print(mess, right, a[0], a[1], a[2]);
    }
}

int sig_num(const UPA_report *r) { return std::clamp(r->numsig, 0, UPA_SIG_LEVELS); }
int wnd_num(const UPA_report *r) { return std::clamp(r->numwnd, 0, UPA_WND_LEVELS); }

void print_sig_block(M_type mess, const UPA_report *r)
{
    MESS_print(mess, "Press    Temp    Dewpt     Press    Temp    Dewpt\n");
    print_columns(
        mess, sig_num(r),
        [r](int i, float *v) {
            v[0] = r->sig[i].p;
            v[1] = r->sig[i].t;
            v[2] = r->sig[i].td;
        },
        "%6.1f  %7.1f %7.1f    ", "%6.1f  %7.1f %7.1f\n");
}

void print_wnd_block(M_type mess, const UPA_report *r)
{
    MESS_print(mess, "Height    Dir    Spd     Height    Dir    Spd\n");
    print_columns(
        mess, wnd_num(r),
        [r](int i, float *v) {
            v[0] = r->wnd[i].h;
            v[1] = r->wnd[i].dir;
            v[2] = r->wnd[i].spd;
        },
        "%6.0f  %6.0f %6.0f    ", "%6.0f  %6.0f %6.0f\n");
}

} // namespace

int UPA_print_locate(M_type mess, const UPA_report *r)
{
    if (!r) return 0;
    MESS_print(mess, "Date:%s\n", shown_word(UPA_get_datim(), SHOWN_WHOLE).c_str());
    MESS_print(mess, "Station: %s\n", shown_word(r->id, SHOWN_WHOLE).c_str());
    if (r->wmo != MISSING) MESS_print(mess, "WMO ident: %6ld\n", static_cast<long>(r->wmo));
    if (r->lat != FMISS) MESS_print(mess, "Latitude:  %6.2f\n", r->lat);
    if (r->lon != FMISS) MESS_print(mess, "Longitude: %6.2f\n", r->lon);
    if (r->elev != FMISS) MESS_print(mess, "Elevation: %6.2f\n", r->elev);
    return 0;
}

int UPA_print_report(M_type mess, const UPA_report *r)
{
    if (!r) return 0;
    print_man_block(mess, r);
    print_sig_block(mess, r);
    print_wnd_block(mess, r);
    MESS_print(mess, "\n");
    return 0;
}

int UPA_print_man(M_type mess, const UPA_report *r)
{
    if (!r) return 0;
    print_station_line(mess, r);
    print_man_block(mess, r);
    return 0;
}

int UPA_print_sig(M_type mess, const UPA_report *r)
{
    if (!r) return 0;
    print_station_line(mess, r);
    print_sig_block(mess, r);
    return 0;
}

int UPA_print_wnd(M_type mess, const UPA_report *r)
{
    if (!r) return 0;
    print_station_line(mess, r);
    print_wnd_block(mess, r);
    MESS_print(mess, "\n");
    return 0;
}
