/* ua_merge.cpp - merging an upper-air report's slots, significant levels
 * and wind levels into level arrays ordered from the bottom up, merges of
 * two level arrays, and the hand-over of a report as the current
 * sounding.  State: the two arrays of UPA_MAX_LEVELS that a merged report
 * (or a loaded sounding file) becomes the current sounding in; they are
 * this module's, so a later load never writes into a caller's array. */
#include "zemcty.h"
#include "zemupa.h"

#include <cmath>
#include <memory>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);
constexpr float FT_TO_M = 0.3048f;
constexpr M_type TRACE = 0x80000000;     /* M_debugd: the merge steps */
constexpr M_type REPORT = 0x10000000;    /* the merged report's blocks */

/* Temperature and wind levels of the current sounding when it came from
 * a report or a file; made on first use. */
std::unique_ptr<UPA_level[]> sm_store, wm_store;

bool missing(float v) { return v == FMISS; }

UPA_level missing_level() { return {FMISS, FMISS, FMISS, FMISS, FMISS, FMISS}; }

int sig_count(const UPA_report *r) { return r->numsig < 0 ? 0 : r->numsig > UPA_SIG_LEVELS ? UPA_SIG_LEVELS : r->numsig; }
int wnd_count(const UPA_report *r) { return r->numwnd < 0 ? 0 : r->numwnd > UPA_WND_LEVELS ? UPA_WND_LEVELS : r->numwnd; }

void no_index(int *ind)
{
    for (int k = 0; k < UPA_MAN_SLOTS; k++) ind[k] = MISSING;
}

/* Opens a place at m among n levels: the levels above move up (the last
 * one drops at the capacity) and index entries at m or above follow. */
int open_place(UPA_level *lev, int n, int m, int *ind)
{
    if (n >= UPA_MAX_LEVELS) n = UPA_MAX_LEVELS - 1;
    for (int i = n; i > m; i--) lev[i] = lev[i - 1];
    for (int k = 0; k < UPA_MAN_SLOTS; k++)
        if (ind[k] != MISSING && ind[k] >= m) ind[k]++;
    return n + 1;
}

/* Removes level m of n; index entries at it are lost, those above follow. */
int remove_level(UPA_level *lev, int n, int m, int *ind)
{
    for (int i = m; i < n - 1; i++) lev[i] = lev[i + 1];
    for (int k = 0; k < UPA_MAN_SLOTS; k++) {
        if (ind[k] == MISSING) continue;
        if (ind[k] == m) ind[k] = MISSING;
        else if (ind[k] > m) ind[k]--;
    }
    return n - 1;
}

/* The pressure the traces and the wind merge take as the surface's. */
float first_temp_pres(const UPA_report *r)
{
    for (int k = 0; k <= 16; k++)
        if (!missing(r->man[k].p) && !missing(r->man[k].t)) return r->man[k].p;
    return r->man[17].p;
}

UPA_level sig_level(const UPA_sig_level &s) { return {s.p, FMISS, s.t, s.td, FMISS, FMISS}; }

float theta(const UPA_level &l)
{
    if (missing(l.t) || missing(l.p)) return FMISS;
    const float th = pot_temp(l.t + 273.15f, l.p);
    return std::isfinite(th) ? th : FMISS;
}

/* A special slot placed among the temperature levels by pressure. */
int place_by_pres(UPA_level *merge, int n, int *ind, const UPA_report *r, int slot)
{
    const UPA_level &s = r->man[slot];
    if (missing(s.p)) return n;
    int m = 0;
    while (m < n && (missing(merge[m].p) || merge[m].p > s.p)) m++;
    if (m == n) return n;   /* above every level */
    const bool inserted = merge[m].p != s.p;
    if (inserted) {
        n = open_place(merge, n, m, ind);
        merge[m] = missing_level();
    }
    UPA_level &l = merge[m];
    l.p = s.p;
    l.dir = s.dir;
    l.spd = s.spd;
    if (slot == UPA_SLOT_TROP) {
        l.t = s.t;
        l.td = s.td;
    } else if (m > 0 && m < n - 1) {
        l.t = interp_temp(merge[m - 1].t, merge[m + 1].t, merge[m - 1].p, merge[m + 1].p, s.p);
        l.td = interp_temp(merge[m - 1].td, merge[m + 1].td, merge[m - 1].p, merge[m + 1].p, s.p);
    } else if (inserted) {
        /* no level on one side to interpolate from: an inserted level has
         * no temperature, a matched one keeps its own */
        l.t = l.td = FMISS;
    }
    ind[slot] = m;
    return n;
}

/* A special slot placed among the wind levels by height. */
int place_by_hght(UPA_level *merge, int n, int *ind, const UPA_report *r, int slot)
{
    const UPA_level &s = r->man[slot];
    /* without a height the slot has no place among heights */
    if (missing(s.p) || missing(s.h)) return n;
    int m = 0;
    while (m < n && merge[m].h != s.h && !(merge[m].h > s.h)) m++;
    if (m == n) return n;
    if (merge[m].h != s.h) n = open_place(merge, n, m, ind);
    merge[m] = s;
    ind[slot] = m;
    return n;
}

/* The wind merges; plain: the reduced form without standard-atmosphere
 * heights and special slots. */
int wind_merge(const UPA_report *r, UPA_level *merge, int *ind, bool plain)
{
    const int nw = wnd_count(r);
    no_index(ind);
    if (r->numman == 0) {
        for (int i = 0; i < nw; i++) {
            const float h = r->wnd[i].h;
            merge[i] = {FMISS, missing(h) ? FMISS : h * FT_TO_M, FMISS, FMISS, r->wnd[i].dir, r->wnd[i].spd};
        }
        if (nw > 0 && merge[0].h < 300 && !missing(r->man[0].h)) merge[0].h = r->man[0].h;
        return nw;
    }
    const float sig0 = sig_count(r) > 0 ? r->sig[0].p : FMISS;
    float ref;
    if (plain) ref = !missing(sig0) && sig0 >= 500 ? r->man[0].p : first_temp_pres(r);
    else if (missing(sig0) || sig0 >= 500) ref = missing(r->man[0].p) ? 1000 : r->man[0].p;
    else ref = first_temp_pres(r);
    MESS_print(TRACE, "SFC: %1.0f\n", ref);

    auto wind_h = [r](int i) { return missing(r->wnd[i].h) ? FMISS : r->wnd[i].h * FT_TO_M; };
    int i = 0, j = 0;
    for (int k = 0; k <= 21 && j < UPA_MAX_LEVELS; k++) {
        const UPA_level &s = r->man[k];
        if (missing(s.p) || missing(s.dir) || s.p > ref) {
            ind[k] = MISSING;
            MESS_print(TRACE, "bad mand: %d = %1.0f\n", k, s.p);
            continue;
        }
        float H = s.h;
        if (missing(H) && !plain) H = (288.15f - 288.15f * std::pow(s.p / 1013.25f, 0.190263f)) / 0.0065f;
        while (i < nw && !missing(H) && wind_h(i) < H && j < UPA_MAX_LEVELS) {
            merge[j] = {FMISS, wind_h(i), FMISS, FMISS, r->wnd[i].dir, r->wnd[i].spd};
            if (plain) MESS_print(TRACE, "HW: %d = %1.0f\n", j, merge[j].h);
            else MESS_print(TRACE, "HW: %d = %.0f %.0f %.0f\n", j, merge[j].h, merge[j].dir, merge[j].spd);
            if (!missing(r->wnd[i].dir) && merge[j].h > r->man[0].h) j++;
            i++;
        }
        if (i == 0 && nw > 0 && r->wnd[0].h == 0 && !missing(r->man[0].p)) i = 1;
        if (i < nw && wind_h(i) == s.h) i++;
        if (j >= UPA_MAX_LEVELS) break;
        merge[j] = s;
        merge[j].h = H;
        if (plain) MESS_print(TRACE, "HM: %d = %1.0f\n", j, H);
        else MESS_print(TRACE, "HM: %d = %1.0f %.0f %.0f\n", j, H, s.dir, s.spd);
        ind[k] = j++;
    }
    for (; i < nw && j < UPA_MAX_LEVELS; i++) {
        merge[j] = {FMISS, wind_h(i), FMISS, FMISS, r->wnd[i].dir, r->wnd[i].spd};
        if (!plain) MESS_print(TRACE, "HW+ %d = %1.0f %.0f %.0f\n", j, merge[j].h, merge[j].dir, merge[j].spd);
        if (!missing(r->wnd[i].dir)) j++;
    }
    if (plain) return j;
    ind[UPA_SLOT_TROP] = ind[UPA_SLOT_MWND] = MISSING;
    j = place_by_hght(merge, j, ind, r, UPA_SLOT_TROP);
    return place_by_hght(merge, j, ind, r, UPA_SLOT_MWND);
}

} // namespace

int UPA_sm_merge(const UPA_report *r, UPA_level *merge, int *ind)
{
    if (!r || !merge || !ind) return 0;
    const int ns = sig_count(r);
    no_index(ind);
    if (r->numman == 0) {
        for (int i = 0; i < ns; i++) merge[i] = sig_level(r->sig[i]);
        if (ns > 0 && merge[0].p > 500 && !missing(r->man[0].h)) merge[0].h = r->man[0].h;
        return ns;
    }
    const UPA_level &sfc = r->man[0];
    MESS_print(TRACE, "SFC: %1.0f\n", ns > 0 && r->sig[0].p >= 500 ? sfc.p : first_temp_pres(r));

    int i = 0, j = 0;
    bool sfc_placed = false;
    auto append_sig = [&](float height_above) {
        merge[j] = sig_level(r->sig[i]);
        if (i == 0 && r->sig[0].p > height_above) merge[j].h = sfc.h;
        MESS_print(TRACE, "PS: %d = %1.0f\n", j, merge[j].p);
        i++;
        j++;
    };
    for (int k = 1; k <= 21 && j < UPA_MAX_LEVELS - 1; k++) {
        const UPA_level &s = r->man[k];
        if (missing(s.p)) {
            MESS_print(TRACE, "bad mand: %d = %1.0f\n", k, s.p);
            continue;
        }
        merge[j] = missing_level();
        /* the surface is placed once, below the first slot above it */
        if (i == 0 && !sfc_placed && !missing(sfc.p) && s.p <= sfc.p) {
            merge[j] = sfc;
            MESS_print(TRACE, "P-: %d = %1.0f\n", j, sfc.p);
            ind[0] = j;
            sfc_placed = true;
            if (ns > 0 && r->sig[0].p == sfc.p) i = 1;
            if (sfc.p > s.p) j++;
        }
        while (i < ns && r->sig[i].p > s.p && j < UPA_MAX_LEVELS - 1) append_sig(700);
        if (i < ns && r->sig[i].p == s.p) i++;
        if (s.p != sfc.p) merge[j] = s;
        MESS_print(TRACE, "PM: %d = %1.0f\n", j, s.p);
        ind[k] = j++;
    }
    while (i < ns && j < UPA_MAX_LEVELS) {
        if (i == 0 && r->sig[0].p > 600) ind[0] = j;
        append_sig(600);
    }
    ind[UPA_SLOT_TROP] = ind[UPA_SLOT_MWND] = MISSING;
    int n = place_by_pres(merge, j, ind, r, UPA_SLOT_TROP);
    n = place_by_pres(merge, n, ind, r, UPA_SLOT_MWND);

    /* superadiabatic check against the last level kept */
    if (n > 0) {
        float ref = theta(merge[0]);
        for (int m = 1; m < n;) {
            const float th = theta(merge[m]);
            if (!missing(ref) && (missing(th) || th < ref - 3)) {
                MESS_print(TRACE, "BAD: %d = %1.0f\n", m, merge[m].p);
                n = remove_level(merge, n, m, ind);
                continue;
            }
            ref = th;
            m++;
        }
    }
    return n;
}

int UPA_wm_merge(const UPA_report *r, UPA_level *merge, int *ind)
{
    if (!r || !merge || !ind) return 0;
    return wind_merge(r, merge, ind, false);
}

int UPA_sw_merge(const UPA_report *r, UPA_level *merge, int *ind)
{
    if (!r || !merge || !ind) return 0;
    const int t = ind[UPA_SLOT_TROP], m = ind[UPA_SLOT_MWND];
    const int n = wind_merge(r, merge, ind, true);
    ind[UPA_SLOT_TROP] = t;
    ind[UPA_SLOT_MWND] = m;
    return n;
}

int UPA_merge_array(const UPA_level *in1, int n1, const UPA_level *in2, int n2, UPA_level *out)
{
    if (!in1 || !out || n1 < 0) return 0;
    if (!in2) n2 = 0;
    int j = 0, o = 0;
    for (int i = 0; i < n1 && o < UPA_MAX_LEVELS; i++) {
        while (j < n2 && in2[j].p > in1[i].p && o < UPA_MAX_LEVELS) out[o++] = in2[j++];
        if (o >= UPA_MAX_LEVELS) break;
        if (j < n2 && in2[j].p == in1[i].p) {
            UPA_level l = in1[i];
            float *a[] = {&l.h, &l.t, &l.td, &l.dir, &l.spd};
            const float b[] = {in2[j].h, in2[j].t, in2[j].td, in2[j].dir, in2[j].spd};
            for (int m = 0; m < 5; m++)
                if (missing(*a[m])) *a[m] = b[m];
            out[o++] = l;
            j++;
        } else {
            out[o++] = in1[i];
        }
    }
    return o;
}

int UPA_wnd_merge_array(const UPA_level *in1, int n1, const UPA_level *in2, int n2, UPA_level *out)
{
    if (!in1 || !out || n1 < 0) return 0;
    if (!in2) n2 = 0;
    int j = 0, o = 0;
    for (int i = 0; i < n1 && o < UPA_MAX_LEVELS; i++) {
        while (j < n2 && in2[j].h < in1[i].h && o < UPA_MAX_LEVELS) {
            if (!missing(in2[j].dir)) {
                UPA_print_level(TRACE, TRACE, 200 + j, &in2[j]);
                out[o++] = in2[j];
            }
            j++;
        }
        if (o >= UPA_MAX_LEVELS) break;
        if (missing(in1[i].dir)) continue;
        if (j >= n2 || in2[j].h != in1[i].h) {
            UPA_print_level(TRACE, TRACE, 100 + i, &in1[i]);
            out[o++] = in1[i];
            continue;
        }
        /* equal heights: one level, the first array's values first */
        UPA_level l = in1[i];
        if (missing(l.h)) l.h = in2[j].h;
        float *a[] = {&l.t, &l.td, &l.dir, &l.spd};
        const float b[] = {in2[j].t, in2[j].td, in2[j].dir, in2[j].spd};
        for (int m = 0; m < 4; m++)
            if (missing(*a[m])) *a[m] = b[m];
        UPA_print_level(TRACE, TRACE, 300 + o, &l);
        out[o++] = l;
        j++;
    }
    return o;
}

UPA_level *UPA_get_sm_store(void)
{
    if (!sm_store) sm_store = std::make_unique<UPA_level[]>(UPA_MAX_LEVELS);
    return sm_store.get();
}

UPA_level *UPA_get_wm_store(void)
{
    if (!wm_store) wm_store = std::make_unique<UPA_level[]>(UPA_MAX_LEVELS);
    return wm_store.get();
}

int UPA_merge_report(UPA_report *r)
{
    if (!r) return 0;
    UPA_level *sm = UPA_get_sm_store(), *wm = UPA_get_wm_store();
    if (missing(r->elev)) {
        CTY_data cty;
        CTY_data_init(&cty);
        if (CTY_get("upa.cty", r->id, &cty)) {
            r->elev = cty.el;
            r->wmo = cty.wmo;
            r->lat = cty.lat;
            r->lon = cty.lon;
        }
    }
    UPA_print_locate(REPORT, r);
    r->man[0].h = r->elev;

    int sm_man[UPA_MAN_SLOTS];
    no_index(sm_man);
    const int n = UPA_sm_merge(r, sm, sm_man);
    if (n == 0) return 0;
    UPA_calc_height(sm, n);
    if (sm_man[0] >= 0) r->man[0].h = sm[sm_man[0]].h;
    if (sm_man[UPA_SLOT_TROP] >= 0) r->man[UPA_SLOT_TROP].h = sm[sm_man[UPA_SLOT_TROP]].h;
    if (sm_man[UPA_SLOT_MWND] >= 0) {
        const UPA_level &l = sm[sm_man[UPA_SLOT_MWND]];
        r->man[UPA_SLOT_MWND].h = l.h;
        r->man[UPA_SLOT_MWND].t = l.t;
        r->man[UPA_SLOT_MWND].td = l.td;
    }
    int wm_man[UPA_MAN_SLOTS];
    no_index(wm_man);
    const int nw = UPA_wm_merge(r, wm, wm_man);
    UPA_calc_press(wm, nw);
    UPA_calc_wind(sm, n, wm, nw);
    UPA_print_report(REPORT, r);
    THERM_set_trop(&r->man[UPA_SLOT_TROP]);
    THERM_set_mwnd(&r->man[UPA_SLOT_MWND]);
    THERM_set_data(UPA_sfc_pres(sm, sm_man), sm, n, wm, nw);
    return 1;
}
