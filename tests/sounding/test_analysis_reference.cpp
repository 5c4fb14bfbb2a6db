// The lifted parcel, the stepped wind layers (helicity, shear, the
// energy-helicity index) and the level scans (precipitable water, freezing
// level, theta-e index) against plain references kept here: every level
// interpolated on its own, every value checked and formed where the step
// meets it, nothing kept between questions.  The library's answers,
// whatever it shares or passes over, must be the same bits, traced or not,
// on thousands of random soundings with every kind of hole (missing
// members, levels out of order, no heights, layers without depth), very
// cold and very warm, of high and low pressures, on a few awkward
// hand-made ones and on the fixtures' real ones.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "sounding/snd_file.h"
#include "testutil.h"
#include "zemupa.h"

namespace {

// The missing mark as a float, so that miss() compares one float with another and a member set to
// it here matches one set by holes in a sounding.
constexpr float M = static_cast<float>(MISSING);
// Kept as a double: the two conversions below then add in double and round once to float. A float
// constant could change the last bit of a temperature, and the comparisons are of bits.
constexpr double KELVIN = 273.15;
// Class under which the references print their steps, switched on by traced_run and read through
// MESS_check.
constexpr M_type TRACE = 0x40000000;
constexpr int PRES = 100, HGHT = 103;

using Levels = std::vector<UPA_level>;

/* ---- The references ---- */

bool miss(float v) { return v == M; }
// Turns an infinity or a NaN into the missing mark, so that a later miss() catches a formula that
// broke down.
float fin(float v) { return std::isfinite(v) ? v : M; }
float to_kelvin(float c) { return miss(c) ? M : static_cast<float>(c + KELVIN); }
float to_celsius(float k) { return miss(k) ? M : static_cast<float>(k - KELVIN); }

// One level interpolated on its own, with nothing carried over from the call before. The index
// UPA_interp returns goes to *ind where the caller wants it, for a layer walk or to compare it
// with n.
UPA_level at(Levels &s, int n, int coord, float value, int *ind = nullptr)
{
    UPA_level l{};
    int i = UPA_interp(s.data(), n, coord, value, &l);
    if (ind) *ind = i;
    return l;
}

// Where a parcel starts: env is the sounding's level there, par the parcel itself, ind the index
// of env for the layer walk. The temperatures of the two levels are in Celsius, but tlcl is in
// kelvin.
struct Start {
    UPA_level env{}, par{};
    int ind = 0;
    float plcl = M, tlcl = M;
};

// A condensation level at or below the start is the start, with its
// temperature.
bool condensation(Start &sp)
{
    // Forms the level from the parcel's temperature and dew point, and its temperature by taking
    // the parcel there. False when either is missing or the temperature is not above 0 K;
    // plain_parcel then gives up.
    sp.plcl = fin(lcl_pres(to_kelvin(sp.par.t), to_kelvin(sp.par.td), sp.par.p));
    sp.tlcl = miss(sp.plcl) ? M : fin(lcl_temp(to_kelvin(sp.par.t), sp.par.p, sp.plcl));
    // A parcel at 900 hPa with a computed level of 905 hPa gets 900 and its own temperature. The
    // dry part of the ascent then has no points, since plcl is no longer below par.p.
    if (!miss(sp.plcl) && sp.plcl >= sp.par.p) {
        sp.plcl = sp.par.p;
        sp.tlcl = to_kelvin(sp.par.t);
    }
    return !miss(sp.plcl) && !miss(sp.tlcl) && sp.tlcl > 0;
}

// Prints one dry step in the library's layout, as the traces are compared as text. LB and LT stand
// for the ends of the walk in place of an index; a step that spans the whole walk prints -1 for
// its second index.
void trace_step(int ia, int ic, float ea, float ec, float pa, float pc, float ta, float tc, float e)
{
    if (ia == UPA_WALK_BOTTOM && ic == UPA_WALK_TOP)
        MESS_print(TRACE, "LB,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", -1, ea, ec, pa, pc, ta, tc, e);
    else if (ia == UPA_WALK_BOTTOM)
        MESS_print(TRACE, "LB,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", ic, ea, ec, pa, pc, ta, tc, e);
    else if (ic == UPA_WALK_TOP)
        MESS_print(TRACE, "%2d,LT  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", ia, ea, ec, pa, pc, ta, tc, e);
    else
        MESS_print(TRACE, "%2d,%2d  %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", ia, ic, ea, ec, pa, pc, ta, tc,
                   e);
}

// parcel_calc: every step's environment and parcel formed at the step.
int plain_parcel(Levels &s, UPA_level *blev, int coord, float bottom, float thick, PARCEL_params *params)
{
    // The cap and the energies start at 0 because they are raised or summed below. The lfc starts
    // at -1, which the end of the ascent reads as "no step without negative energy was met".
    PARCEL_params out = {M, M, M, 0, -1, M, M, M, M, 0, 0, 0};
    // Leaves no partial answer: all twelve members become missing, whatever was formed before, and
    // the return value is 0.
    auto give_up = [params](PARCEL_params &o) {
        o = {M, M, M, M, M, M, M, M, M, M, M, M};
        *params = o;
        return 0;
    };
    int num = static_cast<int>(s.size());
    if (num <= 0 || miss(bottom)) return give_up(out);
    // Levels past UPA_MAX_LEVELS are left out, which also keeps the walk within the size of pts.
    int n = std::min(num, UPA_MAX_LEVELS);
    Start sp;
    bool valid;
    // A start with a pressure is taken as it is, and bottom and thick play no part. Without one
    // the parcel is formed from the level at bottom and, if thick is above 0, from the means of
    // the layer.
    if (blev && !miss(blev->p)) {
        sp.env = at(s, n, PRES, blev->p, &sp.ind);
        sp.par = *blev;
        valid = condensation(sp);
    } else {
        sp.env = at(s, n, coord, bottom, &sp.ind);
        sp.par = sp.env;
        if (thick > 0) {
            float w, theta;
            // The means of the mixed layer are brought back to the start's pressure: theta gives
            // the temperature, the mixing ratio the dew point. Pressure, height and wind stay
            // those of the level at bottom.
            layer_parcel_mean(s.data(), n, coord, bottom, UPA_thick_top(coord, bottom, thick), &w, &theta);
            float p = sp.env.p;
            sp.par.t = miss(theta) || miss(p) ? M : to_celsius(fin(temp_on_dryad(theta, p)));
            // A mean mixing ratio of 0 or less has no dew point, so it gives a missing one instead
            // of going into the formula.
            sp.par.td = miss(w) || w <= 0 || miss(p) ? M : to_celsius(fin(temp_on_mixrat(w, p)));
        }
        valid = condensation(sp);
        // Written back before the validity test, so the caller gets the formed parcel even when
        // the ascent is then given up.
        if (blev) *blev = sp.par;
    }
    bool trace = MESS_check(TRACE);
    // Printed ahead of the give-up below: a parcel without a condensation level still leaves this
    // line in the trace.
    if (trace)
        MESS_print(TRACE, "P:%6.1f H:%7.0f T:%7.1f Td:%7.1f Dir:%6.0f Spd:%6.0f\n", sp.par.p, sp.par.h, sp.par.t,
                   sp.par.td, sp.par.dir, sp.par.spd);
    if (!valid) return give_up(out);
    out.plcl = sp.plcl;
    out.tlcl = sp.tlcl;
    // The potential temperature is taken at the condensation level, not at the start, and the dry
    // temperatures below follow from it.
    float theta_p = fin(pot_temp(sp.tlcl, sp.plcl));
    UPA_level lcl_env{};
    int sidx = UPA_interp(s.data(), n, PRES, sp.plcl, &lcl_env);
    // The cap begins with the start's own deficit: an environment of 20 C over a parcel of 18 C
    // gives 2. Later steps can raise it but not lower it.
    if (!miss(sp.env.t) && sp.env.t - sp.par.t > 0) out.cap = sp.env.t - sp.par.t;
    // Energies of the dry steps, split by sign. Bminus is held as a positive amount, so a step of
    // -30 adds 30 to it.
    auto add_energy = [&out](float e) {
        if (miss(e)) return;
        if (e > 0)
            out.Bplus += e;
        else
            out.Bminus -= e;
    };
    // Takes the largest excess of environment over parcel, but at pressures above 500 hPa alone;
    // colder parcels higher up do not count as a cap.
    auto raise_cap = [&out](const UPA_level &E, const UPA_level &P) {
        if (!miss(E.p) && E.p > 500 && !miss(E.t) && !miss(P.t) && E.t - P.t > out.cap) out.cap = E.t - P.t;
    };
    UPA_level top_lev{};
    UPA_level_init(&top_lev);
    top_lev.p = sp.plcl;
    // The walk must begin at the parcel's pressure, so that pressure replaces the one interpolated
    // for the environment.
    UPA_level start_env = sp.env;
    start_env.p = sp.par.p;
    UPA_walk_point pts[UPA_MAX_LEVELS + 2]{};
    // Walks from the start up to the condensation level. When the two coincide there are no
    // points, the loop below does nothing, and the moist steps set out from P1 and E1 as they
    // stand.
    int npts = sp.plcl < sp.par.p ? UPA_layer_walk(s.data(), n, &start_env, sp.ind, &top_lev, sidx, 2, pts) : 0;
    UPA_level P1 = sp.par, E1 = sp.env;
    for (int i = 1; i < npts; i++) {
        // The environment is interpolated again from the point's pressure instead of being read
        // from the walk, which keeps this step independent of what the walk stored.
        UPA_level E2 = at(s, n, PRES, pts[i].lev.p);
        // The parcel takes the environment's pressure and other members; its temperature alone is
        // its own.
        UPA_level P2 = E2;
        // td is here the temperature on the dry adiabat, in kelvin, not a dew point.
        float td = fin(temp_on_dryad(theta_p, pts[i].lev.p));
        P2.t = miss(td) || td <= 0 ? M : to_celsius(td);
        raise_cap(E2, P2);
        float e = energy_calc(&P1, &P2, &E1, &E2);
        add_energy(e);
        if (trace) trace_step(pts[i - 1].ind, pts[i].ind, E1.t, E2.t, E1.p, E2.p, P1.t, P2.t, e);
        P1 = P2;
        E1 = E2;
    }
    out.Satad = fin(thetae_on_satad(sp.tlcl, sp.plcl));
    // Pressure of the last level that has one, searched from the end. If no level has any, it
    // stays missing and the moist ascent takes no step.
    float p_last = M;
    for (int k = n - 1; k >= 0 && miss(p_last); k--) p_last = s[k].p;
    // 0 until a step with energy of 0 or more, 1 once the lfc is set, 2 once an equilibrium level
    // is set. "positive" tells whether the present layer has gained energy, and neg_above sums the
    // losses after the lfc.
    int state = 0;
    bool positive = false;
    double neg_above = 0;
    for (int step = 1;; step++) {
        // Formed from plcl and the step number, so rounding does not build up over the ascent. The
        // bound is strict: from 850 with a last level at 800 the steps are 840, 830, 820 and 810,
        // and 800 itself is not taken.
        float p = sp.plcl - 10.0f * step;
        if (miss(p_last) || !(p > p_last) || p <= 0 || p > 2000) break;
        UPA_level E2 = at(s, n, PRES, p);
        // A gap in the environment's temperature ends the ascent here; the steps above the gap are
        // not tried.
        if (miss(E2.t)) break;
        UPA_level P2 = E2;
        float tp = fin(temp_on_satad(out.Satad, p));
        if (miss(tp)) break;
        P2.t = to_celsius(tp);
        raise_cap(E2, P2);
        float e = energy_calc(&P1, &P2, &E1, &E2);
        // The lfc, el and mpl are put at the middle of the step that decides them: 805 for a step
        // from 810 to 800.
        float mid = (P1.p + P2.p) / 2;
        if (!miss(e)) {
            // An energy of exactly 0 already sets the lfc, but it does not mark the layer as
            // positive.
            if (e >= 0 && state == 0) {
                out.lfc = mid;
                state = 1;
            }
            // Losses before the lfc belong to Bminus; those after it go to neg_above below and
            // leave Bminus alone.
            if (e < 0 && state == 0) out.Bminus -= e;
            if (e > 0) {
                out.Bplus += e;
                positive = true;
            }
            if (e < 0 && state > 0) {
                neg_above -= e;
                /* every positive layer that ends moves the equilibrium
                 * level to its top, and the maximum parcel level is
                 * sought above it anew */
                if (positive) {
                    // With 0 in Bplus before the lfc, take steps of +50, -20 and -40. The second
                    // sets el, with Bel 50 - 20 = 30, so the first loss is already in it. The
                    // third brings neg_above to 60, which passes 50: mpl is set, with Bmpl -10.
                    out.el = mid;
                    out.mpl = out.Bmpl = M;
                    out.Bel = static_cast<float>(out.Bplus - neg_above);
                    state = 2;
                }
                positive = false;
            }
            // The test for a missing mpl keeps the first level where the losses catch up with the
            // gains; without it later steps would move the level upward.
            if (state == 2 && out.Bplus <= neg_above && miss(out.mpl)) {
                out.mpl = mid;
                out.Bmpl = static_cast<float>(out.Bplus - neg_above);
            }
        }
        if (trace) {
            MESS_print(TRACE, "%5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", E1.t, E2.t, E1.p, E2.p, P1.t, P2.t, e);
            MESS_print(TRACE, "   %5.1f-%5.1f-%5.1f %5.1f,%5.1f,%5.1f %5.1f-%5.1f\n", out.Bplus, out.Bminus,
                       neg_above, out.lfc, out.el, out.mpl, out.Bel, out.Bmpl);
        }
        P1 = P2;
        E1 = E2;
    }
    /* still warmer at the top of the ascent: no equilibrium level */
    if (positive) out.el = out.mpl = out.Bel = out.Bmpl = M;
    // No moist step reached 0 or more: what the dry steps summed is dropped, and Bminus gets the
    // mark -1 in place of an amount.
    if (out.lfc == -1) {
        out.Bplus = 0;
        out.Bminus = -1;
    }
    // The speed if all of Bplus became motion: 1250 gives 50. With no positive energy it stays 0.
    if (out.Bplus > 0) out.wmax = std::sqrt(2 * out.Bplus);
    for (float *f : {&out.Satad, &out.plcl, &out.tlcl, &out.cap, &out.lfc, &out.el, &out.mpl, &out.Bel, &out.Bmpl,
                     &out.Bplus, &out.Bminus, &out.wmax})
        *f = fin(*f);
    *params = out;
    return 1;
}


// Components of a wind whose speed is in knots, in m/s. A missing speed is passed on as missing,
// not scaled, as scaling would turn the mark into an ordinary number.
void wind_ms(float dir, float spd, float *u, float *v)
{
    wind2vect(dir, miss(spd) ? M : static_cast<float>(spd * 0.5144), u, v);
}

// The shorter way round between two directions: from 350 to 10 the difference is -340, which
// becomes 20. One correction is enough for directions within 0 to 360.
float wrap_turn(float d)
{
    if (d < -180) return d + 360;
    if (d > 180) return d - 360;
    return d;
}

// Sets the height where the steps end, or returns false when there is none to work from. The 10 m
// added to the top's height keep a step that falls right on the top. Without a top height, a
// height layer uses its own depth and *result becomes 0. The limit of 100000 m above the bottom
// bounds the number of steps, to 1000 of 100 m.
bool step_top(const UPA_level &B, const UPA_level &T, int coord, float bottom, float top, double *H, int *result)
{
    if (miss(B.h)) return false;
    if (!miss(T.h)) {
        *H = T.h + 10.0;
    } else if (coord == HGHT && !miss(top) && !miss(bottom)) {
        *H = B.h + static_cast<double>(top - bottom);
        *result = 0;
    } else {
        return false;
    }
    *H = std::min(*H, B.h + 100000.0);
    return true;
}

// The levels at base + step k up to top, each interpolated on its own.
Levels plain_steps(Levels &s, int n, double base, double step, double top, std::vector<float> *hs)
{
    // Begins at k = 1, since the callers already hold the bottom level. Heights come from base and
    // k, not from a running sum, and the float put in hs is the very value interpolated at and
    // traced.
    Levels out;
    for (int k = 1; base + step * k <= top; k++) {
        hs->push_back(static_cast<float>(base + step * k));
        out.push_back(at(s, n, HGHT, hs->back()));
    }
    return out;
}

// helicity: every step's wind converted and summed at the step.
int plain_helicity(Levels &s, int coord, float bottom, float top, const WIND *storm, HELICITY_params *windp)
{
    // An early return leaves the members not yet formed missing, so the comparison covers refused
    // layers too.
    HELICITY_params out = {M, M, M, M, M, M, M, M};
    auto done = [windp, &out](int r) {
        for (float *f : {&out.dir_shr, &out.pos_hel, &out.neg_hel, &out.tot_hel, &out.ave_hel, &out.rel_hel,
                         &out.hor_vort, &out.stm_vort})
            *f = fin(*f);
        *windp = out;
        return r;
    };
    int num = static_cast<int>(s.size());
    // The size is tested first, so an empty sounding never reaches s[0]. A storm that is absent or
    // has a missing member is refused, as the winds are taken relative to it.
    if (num < 2 || s[0].h > 5000 || !storm || miss(storm->dir) || miss(storm->spd)) return done(0);
    int n = std::min(num, UPA_MAX_LEVELS);
    float su, sv;
    wind_ms(storm->dir, storm->spd, &su, &sv);
    bool trace = MESS_check(TRACE);
    if (trace) MESS_print(TRACE, "%f,%f\n", su, sv);
    int it;
    UPA_level B = at(s, n, coord, bottom);
    UPA_level T = at(s, n, coord, top, &it);
    int result = 1;
    float u1, v1, w1dir, w1spd;
    wind_ms(B.dir, B.spd, &u1, &v1);
    // The storm is taken off present winds alone; subtracting it from the mark would make a number
    // that no longer reads as missing.
    if (!miss(u1)) {
        u1 -= su;
        v1 -= sv;
    }
    vect2wind(u1, v1, &w1dir, &w1spd);
    // When the top has no direction and its index is n, the level at the last level's height takes
    // its place and the result is 0. This also moves the end of the steps, because step_top reads
    // the height of T.
    if (miss(T.dir) && it == n) {
        result = 0;
        T = at(s, n, HGHT, s[n - 1].h);
    }
    float ut, vt, tdir, tspd;
    wind_ms(T.dir, T.spd, &ut, &vt);
    if (!miss(ut)) {
        ut -= su;
        vt -= sv;
    }
    vect2wind(ut, vt, &tdir, &tspd);
    if (!miss(tdir) && !miss(w1dir)) out.dir_shr = wrap_turn(tdir - w1dir);
    double H;
    // Without a height to step to, dir_shr is kept as formed above and the other members stay
    // missing.
    if (!step_top(B, T, coord, bottom, top, &H, &result)) return done(-1);
    std::vector<float> hs;
    Levels steps = plain_steps(s, n, B.h, 100.0, H, &hs);
    // Sums are held in double and rounded once at the end. The library's sums must round the same
    // way to give the same bits.
    double pos = 0, neg = 0, stream = 0, total = 0, depth = 0;
    int count = 0;
    for (size_t k = 0; k < steps.size(); k++) {
        const UPA_level &L = steps[k];
        float u2, v2;
        wind_ms(L.dir, L.spd, &u2, &v2);
        // A step without wind is passed over and the next usable one is paired with the last
        // usable wind. If the bottom's own wind is missing, u1 is never replaced and no step adds
        // anything.
        if (!miss(u1) && !miss(u2)) {
            u2 -= su;
            v2 -= sv;
            // Cross product of the two storm-relative winds, positive when the wind turns
            // clockwise: (0, 10) followed by (10, 10) gives 10 * 10 - 0 * 10 = 100.
            double hel = static_cast<double>(v1) * u2 - static_cast<double>(u1) * v2;
            if (hel > 0)
                pos += hel;
            else
                neg += hel;
            float w2dir, w2spd;
            vect2wind(u2, v2, &w2dir, &w2spd);
            double turn = wrap_turn(w2dir - w1dir);
            // Mean speed times the turn in radians per metre of the 100 m step: two speeds of 10
            // and a turn of 18 degrees give about 0.0314. The change of speed per metre is the
            // other part, and total adds the length of both.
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
        // Counts steps without wind as well, whereas depth grows with usable ones alone. The mean
        // helicity is therefore over the depth used, and the two vorticities over all steps
        // walked.
        count++;
        if (trace)
            MESS_print(TRACE, "%5.1f %5.1f-%5.1f  %5.1f,%5.1f %5.1f,%5.1f = %5.1f %5.1f\n", hs[k], L.dir, L.spd, u1,
                       v1, u2, v2, pos, neg);
    }
    out.pos_hel = static_cast<float>(pos);
    out.neg_hel = static_cast<float>(neg);
    out.tot_hel = static_cast<float>(pos + neg);
    out.ave_hel = depth != 0 ? static_cast<float>((pos + neg) / depth) : 0;
    out.hor_vort = count != 0 ? static_cast<float>(total / count) : 0;
    out.stm_vort = count != 0 ? static_cast<float>(stream / count) : 0;
    // Share of the total that lies along the wind. hor_vort is 0 whenever total is, so the test
    // also guards this division.
    out.rel_hel = out.hor_vort != 0 ? static_cast<float>(stream / total) : 0;
    return done(result);
}

// shear_layer: every 500 m step's wind converted and summed at the step.
int plain_shear(Levels &s, int coord, float bottom, float top, const WIND *storm, SHEAR_params *windp)
{
    // Both shears stay missing unless at least one pair of steps is usable.
    SHEAR_params out = {M, M};
    auto done = [windp, &out](int r) {
        out.pos_shr = fin(out.pos_shr);
        out.neg_shr = fin(out.neg_shr);
        *windp = out;
        return r;
    };
    int num = static_cast<int>(s.size());
    // One level is enough to go on here, unlike in plain_helicity, which wants two.
    if (num <= 0 || s[0].h > 5000) return done(0);
    int n = std::min(num, UPA_MAX_LEVELS);
    bool trace = MESS_check(TRACE);
    // The storm goes into the trace line and nowhere else: shear is a difference of two winds,
    // from which a common motion cancels. It may therefore be null.
    if (trace) {
        float su = 0, sv = 0;
        if (storm) wind_ms(storm->dir, storm->spd, &su, &sv);
        MESS_print(TRACE, "%f,%f\n", su, sv);
    }
    UPA_level B = at(s, n, coord, bottom);
    UPA_level T = at(s, n, coord, top);
    float u1, v1;
    wind_ms(B.dir, B.spd, &u1, &v1);
    double H;
    int result = 1;
    if (!step_top(B, T, coord, bottom, top, &H, &result)) return done(-1);
    double pu = 0, pv = 0, nu = 0, nv = 0, depth = 0;
    UPA_level prev = B;
    float h_last = B.h;
    std::vector<float> hs;
    Levels steps = plain_steps(s, n, B.h, 500.0, H, &hs);
    for (size_t k = 0; k < steps.size(); k++) {
        const UPA_level &L = steps[k];
        float u2, v2;
        wind_ms(L.dir, L.spd, &u2, &v2);
        // The directions are tested besides the components, since the sign of the turn is read
        // from them.
        if (!miss(u1) && !miss(u2) && !miss(L.dir) && !miss(prev.dir)) {
            float d = L.dir - prev.dir;
            // Clockwise turns go to the positive sums, also across north: 350 to 10 gives -340,
            // which is below -180. No turn at all, or one of exactly 180 degrees, goes to the
            // negative sums.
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
            MESS_print(TRACE, "%5.1f %5.1f-%5.1f  %5.1f,%5.1f %5.1f,%5.1f = %5.1f,%5.1f %5.1f,%5.1f\n", hs[k], L.dir,
                       L.spd, u1, v1, u2, v2, pu, pv, nu, nv);
        // The step becomes the previous one even when its wind is missing, unlike in
        // plain_helicity. One gap inside a layer of 3000 m thus spoils the two pairs it touches
        // and leaves 4 of 6, with a depth of 2000.
        u1 = u2;
        v1 = v2;
        prev = L;
        h_last = hs[k];
    }
    // Length of the summed change per metre of usable depth: (30, 40) over 500 m gives 0.1.
    if (depth != 0) {
        out.pos_shr = static_cast<float>(std::hypot(pu, pv) / depth);
        out.neg_shr = static_cast<float>(std::hypot(nu, nv) / depth);
    }
    if (trace) MESS_print(TRACE, "%5.1f %5.1f-%5.1f\n", out.pos_shr, out.neg_shr, h_last);
    return done(result);
}

/* ---- Soundings ---- */

struct Rng {
    std::uint64_t state;
    // Moves the state on by a constant and mixes it, in unsigned arithmetic that wraps by
    // definition. The sequence depends on the seed alone, so a failing sounding can be formed
    // again.
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // The upper 53 bits fill a double's mantissa exactly, giving a fraction from 0 up to but not
    // including 1. Hence chance(0) is never true.
    double uniform(double a, double b) { return a + (b - a) * static_cast<double>(next() >> 11) * 0x1p-53; }
    bool chance(double p) { return uniform(0, 1) < p; }
};

// A random column: surface pressure 500 to 1100 hPa (mostly 850 to 1050),
// top 10 to 400 hPa, 2 to 70 levels, heights hydrostatic from -300 to
// 6000 m, temperatures from a surface of -70 to 48 C falling 3 to 10 K/km
// with inversions, dew points 0 to 35 K below (often saturated), winds of
// any direction and 0 to 150 knots; then holes: members missing (a few of
// each, or most temperatures, or every height), a pressure of 0 or below,
// two levels of one height, levels swapped.
Levels random_sounding(Rng &r)
{
    // The cut to an integer gives 0 to 68, so n runs from 2 to 70 and the division by n - 1 below
    // is sound. Each draw moves the generator on: adding or removing one changes all soundings
    // after it.
    int n = 2 + static_cast<int>(r.uniform(0, 69));
    double p0 = r.chance(0.8) ? r.uniform(850, 1050) : r.uniform(500, 1100);
    // At least 50 hPa of depth, whatever the surface pressure.
    double ptop = std::min(r.uniform(10, 400), p0 - 50);
    double h = r.chance(0.1) ? r.uniform(3000, 6000) : r.uniform(-300, 1500);
    double t = r.chance(0.15) ? r.uniform(-70, -20) : r.chance(0.15) ? r.uniform(35, 48) : r.uniform(-20, 35);
    double lapse = r.uniform(3, 10) / 1000;
    double moist = r.uniform(0, 1);
    double dir = r.uniform(0, 360), spd = r.uniform(0, 40), turn = r.uniform(-20, 30);
    Levels s;
    double p = p0;
    for (int k = 0; k < n; k++) {
        if (k > 0) {
            double next = p0 - (p0 - ptop) * k / (n - 1) * r.uniform(0.97, 1.03);
            // The 3 percent of scatter could bring a pressure back above the one below it. This
            // keeps them falling by at least 0.5 hPa, and the logarithm below positive.
            next = std::min(next, p - 0.5);
            double tv = t + KELVIN;
            // Thickness between the two pressures from the temperature at the lower one: at 273.15
            // K from 1000 to 900 hPa it is about 843 m.
            double dh = 29.29 * tv * std::log(p / next);
            h += dh;
            // About one step in ten warms at half the lapse rate instead of cooling, which makes
            // the inversions.
            t -= lapse * dh * (r.chance(0.1) ? -0.5 : 1);
            t = std::max(t, -95.0);
            p = next;
            dir += turn * r.uniform(0, 1);
            spd = std::max(0.0, spd + r.uniform(-6, 9));
        }
        double spread = r.chance(moist * 0.6) ? 0 : r.uniform(0, 35 * (1 - moist) + 1);
        float fd = static_cast<float>(std::fmod(dir + 720, 360));
        float fs = r.chance(0.05) ? 0.0f : static_cast<float>(std::min(spd, 150.0));
        s.push_back({static_cast<float>(p), static_cast<float>(h), static_cast<float>(t),
                     static_cast<float>(t - spread), fd, fs});
    }
    // About half of the columns keep all their members; in the others each member is dropped with
    // one common chance of up to 15 percent.
    double hole = r.chance(0.5) ? 0 : r.uniform(0, 0.15);
    for (UPA_level &l : s) {
        float *m[] = {&l.p, &l.h, &l.t, &l.td, &l.dir, &l.spd};
        for (float *f : m)
            if (r.chance(hole)) *f = M;
    }
    if (r.chance(0.05))
        for (UPA_level &l : s) l.h = M;
    if (r.chance(0.05)) s[static_cast<size_t>(r.uniform(0, n))].p = r.chance(0.5) ? 0.0f : -5.0f;
    if (r.chance(0.1)) {
        /* a layer without depth: its steps' energies are 0 */
        size_t k = 1 + static_cast<size_t>(r.uniform(0, n - 1));
        // k runs from 1 to n - 1, so there is a level below to take the height from. If that
        // height is missing, this one becomes missing too.
        s[k].h = s[k - 1].h;
    }
    if (r.chance(0.05))
        for (UPA_level &l : s)
            if (r.chance(0.7)) l.t = M;
    if (r.chance(0.1) && n > 3) {
        // k runs from 1 to n - 2: the last level keeps its place, and the swap puts two pressures
        // out of order.
        int k = 1 + static_cast<int>(r.uniform(0, n - 2));
        std::swap(s[k], s[k - 1]);
    }
    /* the last level on a 10 hPa step of the surface parcel's ascent,
     * where the ascent stops a step short */
    const UPA_level &l0 = s[0];
    if (r.chance(0.1) && n > 2 && !miss(l0.p) && !miss(l0.t) && !miss(l0.td)) {
        float plcl = fin(lcl_pres(to_kelvin(l0.t), to_kelvin(l0.td), l0.p));
        // First step of the ascent above the last level but one. With plcl 900 and that level at
        // 255, floor(65.5) = 65 gives 250, and the ascent must stop at 260. It is formed as
        // plain_parcel forms its steps, so the two floats are equal, not merely close.
        float p_last = miss(plcl) ? M : plcl - 10.0f * std::floor((plcl - s[n - 2].p) / 10 + 1);
        if (!miss(p_last) && p_last > 0) s[n - 1].p = p_last;
    }
    return s;
}

Levels real(const std::string &name) { return sndfile::read(zemtest::fixture("sounding/" + name)); }

// The soundings of the tests: a few awkward ones (only the last level
// with a temperature, a first level right at 500 hPa, below freezing or
// not), the fixtures as read and on 40 levels to 100 hPa (as the benchmark
// takes them), then count random ones.
std::vector<Levels> soundings(int count)
{
    std::vector<Levels> out = {
        {{900, 1000, M, 5, 180, 10}, {850, 1500, -5, -8, 200, 15}},
        {{900, 1000, M, 5, 180, 10}, {850, 1500, M, -8, 200, 15}, {800, 2000, 3, -8, 200, 15}},
        {{500, 5500, -10, -20, 250, 30}, {400, 7000, -20, -30, 260, 40}, {300, 9000, -35, -45, 270, 50}},
        {{500, 5500, 2, -20, 250, 30}, {400, 7000, -20, -30, 260, 40}},
        {{500.0001f, 5500, -10, -20, 250, 30}, {400, 7000, -20, -30, 260, 40}},
    };
    for (const char *name : {"amazon.snd", "colorado.snd", "north_australia.snd"}) {
        Levels raw = real(name);
        out.push_back(raw);
        // 39 equal steps lead from the first level's pressure to 100 hPa, which makes 40 levels.
        float bottom = raw[0].p, step = (bottom - 100) / 39;
        float pres[40];
        for (int i = 0; i < 40; i++) pres[i] = bottom - step * i;
        Levels forty(40);
        UPA_interp_levels(raw.data(), static_cast<int>(raw.size()), PRES, pres, forty.data(), 40);
        out.push_back(forty);
    }
    // The seed is fixed, so an index in a failure message means the same column in each test and
    // run. Indices 0 to 4 are hand-made, 5 to 10 the fixtures, and random ones start at 11; a
    // smaller count gives the beginning of the same list.
    Rng r{0x51ED2701u};
    for (int i = 0; i < count; i++) out.push_back(random_sounding(r));
    return out;
}

// Stricter than ==: 0 and -0 differ, while a NaN equals itself if its bits agree. It suits plain
// values and structs of floats, where no padding can differ.
template <typename T> bool same_bits(const T &a, const T &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Hexadecimal floats show the value exactly, so a difference in the last bit can be seen in the
// message.
std::string show(const PARCEL_params &p)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%a %a %a cap %a lfc %a el %a mpl %a Bel %a Bmpl %a B+ %a B- %a w %a", p.Satad,
                  p.plcl, p.tlcl, p.cap, p.lfc, p.el, p.mpl, p.Bel, p.Bmpl, p.Bplus, p.Bminus, p.wmax);
    return buf;
}

// One parcel choice of a sounding: start level given (or not), the
// bottom and the mixed depth.
struct Choice {
    // Names the choice in the message of a failure.
    const char *what;
    // Whether a start level is passed at all; without it the library gets a null pointer.
    bool given;
    float dp, dt, dtd;   /* the given start: above the first level, and its offsets */
    bool bottom_850;
    float thick;
};
// A dp below 0 leaves the passed start as UPA_level_init made it, so that a parcel is written back
// to it. A dtd of 99 is a mark, not an offset: the dew point is set to the temperature.
const Choice choices[] = {
    {"mixed 100 hPa", false, 0, 0, 0, false, 100},
    {"surface", false, 0, 0, 0, false, 0},
    {"850 hPa", false, 0, 0, 0, true, 0},
    {"mixed 50 hPa, start written back", true, -1, 0, 0, false, 50},
    {"given start 30 hPa up", true, 30, 0, 0, false, 100},
    {"given warm start", true, 0, 3, 1, false, 100},
    {"given saturated start", true, 10, 0, 99, false, 0},
};

// Whether the runs trace their steps, and what they print then.
bool tracing = false;
template <typename F> int traced_run(std::string &text, F run)
{
    // Untraced, the text is left empty on both sides, so the callers can compare the texts without
    // asking which kind of run it was.
    if (!tracing) return run();
    MESS_set(1, TRACE);
    testing::internal::CaptureStdout();
    int r = run();
    // Brings buffered trace lines into the capture before its text is taken.
    std::fflush(stdout);
    text = testing::internal::GetCapturedStdout();
    MESS_set(0, 0);
    return r;
}

// Each of count soundings against its plain forms by mismatch (the first
// difference, or ""), the runs traced or not.
template <typename Mismatch> void each_sounding(int count, bool traced, Mismatch mismatch)
{
    // One buffer takes all soundings in turn, so a new one often lies at the address of the one
    // before, where work kept by address would be mistaken for its own. The mismatch functions
    // return text because ASSERT_EQ needs a function returning void, which this one is.
    Levels buf;
    std::vector<Levels> all = soundings(count);
    MESS_set(0, 0);
    tracing = traced;
    for (size_t i = 0; i < all.size(); i++) ASSERT_EQ(mismatch(buf, all[i]), "") << "sounding " << i;
    tracing = false;
}

// The lifted parcel of each choice (each asked twice: the second ascent
// reads the first's temperatures) against the plain one; the first
// difference, or "".
std::string parcel_mismatch(Levels &buf, const Levels &s)
{
    // The buffer is about to hold other levels, so what was kept for its former ones has to go
    // first. It is not dropped again between the choices, which therefore share work.
    UPA_new_sounding();
    for (const Choice &c : choices) {
        UPA_level start{};
        UPA_level_init(&start);
        if (c.given && c.dp >= 0 && !s.empty()) {
            start = s[0];
            // A dp of 30 puts the start at 970 hPa over a first level at 1000. Missing members
            // stay missing, as an offset would turn the mark into a number.
            start.p = miss(s[0].p) ? M : s[0].p - c.dp;
            if (!miss(start.t)) start.t += c.dt;
            if (!miss(start.td)) start.td = c.dtd == 99 ? start.t : start.td + c.dtd;
        }
        float bottom = c.bottom_850 ? 850 : s.empty() ? M : s[0].p;
        for (int round = 0; round < 2; round++) {
            buf = s;
            // Two starts, since either call may write its parcel back; the results are then
            // compared like the other answers.
            UPA_level got_start = start, want_start = start;
            PARCEL_params got{}, want{};
            std::string got_text, want_text;
            int rg = traced_run(got_text, [&] {
                return parcel_calc(buf.data(), static_cast<int>(buf.size()), c.given ? &got_start : nullptr, PRES,
                                   bottom, c.thick, &got);
            });
            // The reference works on its own copy, so its interpolations do not touch the array
            // whose kept work is being tested.
            Levels copy = s;
            int rw = traced_run(want_text, [&] {
                return plain_parcel(copy, c.given ? &want_start : nullptr, PRES, bottom, c.thick, &want);
            });
            if (rg != rw || !same_bits(got, want) || !same_bits(got_start, want_start) || got_text != want_text)
                return std::string(c.what) + (round ? " again" : "") + ": " + show(got) + "\n against " + show(want)
                       + (got_text != want_text ? "\n traces differ:\n" + got_text + "\n against\n" + want_text : "");
        }
    }
    return "";
}

} // namespace

// With the 11 fixed soundings, 7 choices and 2 rounds this makes 3011 * 14 = 42154 comparisons.
TEST(AnalysisReference, LiftedParcelsEqualThePlainAscent) { each_sounding(3000, false, parcel_mismatch); }

TEST(AnalysisReference, TracedParcelsPrintAndGiveThePlainAscent) { each_sounding(150, true, parcel_mismatch); }

namespace {

std::string show(const HELICITY_params &h, int r)
{
    char buf[300];
    std::snprintf(buf, sizeof buf, "%d: dir %a hel %a %a %a ave %a rel %a vort %a %a", r, h.dir_shr, h.pos_hel,
                  h.neg_hel, h.tot_hel, h.ave_hel, h.rel_hel, h.hor_vort, h.stm_vort);
    return buf;
}

std::string show(const SHEAR_params &h, int r)
{
    char buf[100];
    std::snprintf(buf, sizeof buf, "%d: %a %a", r, h.pos_shr, h.neg_shr);
    return buf;
}

// The wind layers from the first level's height in the analysis's order
// (helicity and shear to 3000 m, the energy-helicity index), then the
// storm table's (500 to 6000 m, helicity then shear); or the shear first,
// from the shallowest layer up; for a few storm motions, against the
// plain walks; the first difference, or "".
std::string wind_mismatch(Levels &buf, const Levels &s, bool shear_first)
{
    // Includes a storm at rest and one with missing members. For the last, helicity has to refuse
    // with 0 while the shear, which does not use the storm, still answers.
    static const WIND storms[] = {{240, 25}, {0, 0}, {359.9f, 80}, {M, M}};
    // The depth of -2000 is a mark: the layer is 2000 m deep like the other one, and the
    // energy-helicity index is asked after it.
    static const std::vector<float> analysis_first = {3000, -2000, 500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000};
    static const std::vector<float> shallow_first = {500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, -2000};
    const std::vector<float> &depths = shear_first ? shallow_first : analysis_first;
    UPA_new_sounding();
    // Filled once for all storms and depths, so the later questions meet the work kept by earlier
    // ones; the order of the depths decides what they find.
    buf = s;
    Levels copy = s;
    int n = static_cast<int>(s.size());
    float h0 = s[0].h;
    for (const WIND &storm : storms)
        for (float d : depths) {
            std::string got_text, want_text;
            // Without a first height the top is missing too. An absolute depth added to the mark
            // would look like a real height.
            float top = miss(h0) ? M : h0 + std::fabs(d);
            HELICITY_params gh{}, wh{};
            SHEAR_params gs{}, ws{};
            auto hel = [&] {
                int rg = traced_run(got_text, [&] { return helicity(buf.data(), n, HGHT, h0, top, &storm, &gh); });
                int rw = traced_run(want_text, [&] { return plain_helicity(copy, HGHT, h0, top, &storm, &wh); });
                if (rg != rw || !same_bits(gh, wh) || got_text != want_text)
                    return "helicity to " + std::to_string(d) + " " + show(gh, rg) + " against " + show(wh, rw) + "\n"
                           + got_text + "\n against\n" + want_text;
                return std::string();
            };
            auto shear = [&] {
                int rg = traced_run(got_text, [&] { return shear_layer(buf.data(), n, HGHT, h0, top, &storm, &gs); });
                int rw = traced_run(want_text, [&] { return plain_shear(copy, HGHT, h0, top, &storm, &ws); });
                if (rg != rw || !same_bits(gs, ws) || got_text != want_text)
                    return "shear to " + std::to_string(d) + " " + show(gs, rg) + " against " + show(ws, rw) + "\n"
                           + got_text + "\n against\n" + want_text;
                return std::string();
            };
            // Whichever question comes first has to do the work that the other may then reuse, so
            // both orders are needed to test both ways.
            std::string first = shear_first ? shear() : hel();
            if (!first.empty()) return first;
            std::string second = shear_first ? hel() : shear();
            if (!second.empty()) return second;
            if (d == -2000) {
                /* the energy-helicity index: 2000 m from the first level's
                 * pressure */
                float cape = 1234.5f;
                float got = energy_helicity(buf.data(), n, PRES, s[0].p, &storm, cape);
                // Stays missing when the first pressure, the height found there or the positive
                // helicity is. Otherwise the product is formed in double and rounded once: a
                // helicity of 200 gives 200 * 1234.5 / 160000, about 1.54.
                float want = M;
                UPA_level B = at(copy, std::min(n, UPA_MAX_LEVELS), PRES, s[0].p);
                if (!miss(s[0].p) && !miss(B.h)) {
                    plain_helicity(copy, HGHT, B.h, B.h + 2000, &storm, &wh);
                    if (!miss(wh.pos_hel))
                        want = fin(static_cast<float>(static_cast<double>(wh.pos_hel) * cape / 160000));
                }
                if (!same_bits(got, want)) return "energy-helicity " + std::to_string(got) + " " + std::to_string(want);
            }
        }
    return "";
}

} // namespace

TEST(AnalysisReference, WindLayersEqualThePlainWalks)
{
    Levels buf;
    std::vector<Levels> all = soundings(1500);
    MESS_set(0, 0);
    for (size_t i = 0; i < all.size(); i++) {
        // Both orders run on the same sounding, and each call drops the kept work first, so the
        // second cannot lean on the first.
        ASSERT_EQ(wind_mismatch(buf, all[i], false), "") << "sounding " << i;
        ASSERT_EQ(wind_mismatch(buf, all[i], true), "") << "sounding " << i << ", shear first";
    }
}

TEST(AnalysisReference, TracedWindLayersPrintAndGiveThePlainWalks)
{
    each_sounding(60, true, [](Levels &buf, const Levels &s) { return wind_mismatch(buf, s, false); });
}

namespace {

// precip_water: each pair of usable levels met in turn.
float plain_precip_water(const Levels &s)
{
    int n = std::min(static_cast<int>(s.size()), UPA_MAX_LEVELS);
    auto usable = [&s](int k) { return !miss(s[k].td) && !miss(s[k].p) && s[k].p > 0; };
    int i = 0;
    while (i < n && !usable(i)) i++;
    // The first usable level has to be at 500 hPa or below it in height; a column that begins
    // higher gives no answer.
    if (i >= n || s[i].p < 500) return M;
    double sum = 0;
    int pairs = 0;
    for (;;) {
        int j = i + 1;
        while (j < n && !usable(j)) j++;
        if (j >= n) break;
        // Mean humidity of the two levels times their pressure difference. A pair whose humidity
        // cannot be formed adds nothing, but the scan still moves on to its upper level.
        float qi = fin(spec_hum(to_kelvin(s[i].td), s[i].p)), qj = fin(spec_hum(to_kelvin(s[j].td), s[j].p));
        if (!miss(qi) && !miss(qj)) {
            sum += (s[i].p - s[j].p) * ((static_cast<double>(qi) + qj) / 2000) / 2.4892;
            pairs++;
        }
        i = j;
    }
    // A single usable level makes no pair, and the answer is then missing, not 0.
    return pairs > 0 ? fin(static_cast<float>(sum)) : M;
}

// freezing_level: from each usable level, the next one searched.
float plain_freezing_level(const Levels &s)
{
    int n = std::min(static_cast<int>(s.size()), UPA_MAX_LEVELS);
    // The count is tested before s[0] is read. Here the first level's pressure decides, usable or
    // not.
    if (n <= 0 || s[0].p < 500) return M;
    auto usable = [&s](int k) { return !miss(s[k].t) && !miss(s[k].p); };
    bool first = true;
    for (int i = 0; i < n; i++) {
        if (!usable(i)) continue;
        float a = s[i].t;
        /* the lowest usable level below freezing, also when it is the last */
        if (first && s[i].p > 500 && a < 0) return -1;
        // Reached at the first usable level, as unusable ones are skipped above; colder levels
        // higher up are then ordinary ends of a crossing.
        first = false;
        int j = i + 1;
        while (j < n && !usable(j)) j++;
        if (j >= n) break;
        float b = s[j].t;
        // A crossing in either direction counts, with exactly 0 on the warm side. From 4 C at 900
        // hPa to -4 C at 800 hPa the level is at 850.
        if ((a >= 0 && b < 0) || (a < 0 && b >= 0)) return fin(linear_interp(0, a, b, s[i].p, s[j].p));
    }
    return M;
}

// thetae_index: every level's theta-e formed where the scan meets it.
int plain_thetae_index(const Levels &s, THETAE_params *params)
{
    THETAE_params out = {M, M, M, M, M, M, M};
    int result = -1;
    int n = std::min(static_cast<int>(s.size()), UPA_MAX_LEVELS);
    auto thetae = [&s](int k) {
        if (miss(s[k].t) || miss(s[k].td) || miss(s[k].p)) return M;
        return fin(eq_pot_temp(to_kelvin(s[k].t), to_kelvin(s[k].td), s[k].p));
    };
    int k = 0;
    float prev = M;
    while (k < n && miss(prev = thetae(k))) k++;
    if (k < n) {
        // Room for five layers of falling theta-e: fall sums the drop in each, base and top hold
        // its pressures.
        constexpr int SLOTS = 5;
        float fall[SLOTS] = {0, 0, 0, 0, 0};
        float base[SLOTS] = {M, M, M, M, M};
        float top[SLOTS] = {M, M, M, M, M};
        out.max = out.min = prev;
        out.maxp = out.minp = base[0] = s[k].p;
        // cur is the slot being filled and ended the number of closed ones; open tells whether
        // theta-e is falling at present.
        int cur = 0, ended = 0;
        bool open = false;
        while (base[cur] >= 700 && k + 1 < n && ended < SLOTS) {
            int j = k + 1;
            // The layer's edge is the very next level, even if its theta-e is missing; a level
            // without a pressure gives way to the one found below. With 800 lacking a dew point
            // between 850 and 750, the edge is 800, while max and min take 750.
            float ps = s[j].p;
            float te = M;
            while (j < n && miss(te = thetae(j))) j++;
            if (j >= n) break;
            if (miss(ps)) ps = s[j].p;
            if (te > out.max) {
                out.max = te;
                out.maxp = s[j].p;
            }
            if (te < out.min) {
                out.min = te;
                out.minp = s[j].p;
            }
            // Theta-e of 340, 335, 330 and 336 at 950, 900, 850 and 800 hPa opens a layer at 900,
            // sums a fall of 10 and closes it with its top at 800. An unchanged value counts as
            // falling.
            if (te > prev) {
                if (open) {
                    top[cur] = ps;
                    open = false;
                    // Leaves before cur could pass the last slot.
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
            k = j;
        }
        if (base[0] >= 700) {
            int best = 0;
            // Takes the largest fall among layers with a base at 700 hPa or more; on a tie the
            // lower slot stays.
            for (int i = 1; i < SLOTS; i++)
                if (!miss(base[i]) && base[i] >= 700 && fall[i] > fall[best]) best = i;
            out.base = base[best];
            out.top = top[best];
            // A layer still open when the scan ended has no top. Its base is reported, but the
            // index stays missing and the result -1.
            if (!miss(out.base) && !miss(out.top)) {
                out.index = fall[best];
                result = 0;
            }
        }
    }
    *params = out;
    return result;
}

} // namespace

// The precipitable water, the freezing level and the theta-e index (whose
// levels' theta-e the level table shares) against their plain scans, each
// asked twice.
TEST(AnalysisReference, LevelScansEqualThePlainOnes)
{
    std::vector<Levels> all = soundings(3000);
    MESS_set(0, 0);
    for (size_t i = 0; i < all.size(); i++) {
        // Dropped once per sounding and not between the rounds: the first round forms the levels'
        // theta-e, and the second must get the same bits from what was kept.
        UPA_new_sounding();
        Levels &s = all[i];
        int n = static_cast<int>(s.size());
        float want = plain_precip_water(s);
        THETAE_params want_te{};
        int want_r = plain_thetae_index(s, &want_te);
        for (int round = 0; round < 2; round++) {
            float got = precip_water(s.data(), n);
            ASSERT_TRUE(same_bits(got, want)) << "sounding " << i << ": " << got << " against " << want;
            THETAE_params got_te{};
            int got_r = thetae_index(s.data(), n, &got_te);
            ASSERT_TRUE(got_r == want_r && same_bits(got_te, want_te)) << "sounding " << i << " theta-e index";
            float frz = freezing_level(s.data(), n), want_frz = plain_freezing_level(s);
            ASSERT_TRUE(same_bits(frz, want_frz)) << "sounding " << i << ": " << frz << " against " << want_frz;
        }
    }
}
