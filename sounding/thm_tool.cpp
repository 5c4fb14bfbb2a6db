/* The current sounding: the one sounding the system analyses, prints and
 * draws at a time.  Keeps the caller's temperature and wind arrays, the
 * surface, tropopause, maximum-wind and parcel levels, the parcel choice
 * of the plot parameters (and the text it was read from), the 0-6000 m
 * mean wind and storm motion, the identifier, date and date label, and the
 * analysis record; runs the analysis and prints its text tables through
 * the message classes. */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include "core_int.h"
#include "zemraw.h"
#include "raw_int.h"
#include "zemupa.h"

namespace {

constexpr float FMISS = static_cast<float>(MISSING);
constexpr float KELVIN = 273.15f;
constexpr float M_TO_FT = 3.2808f;
constexpr float KT_TO_MS = 0.5144f;
constexpr float MS_TO_KT = 1.944f;

/* Level-type codes used as vertical coordinates. */
constexpr int COORD_PRES = 100;
constexpr int COORD_HGHT = 103;

/* Parcel types of the plot parameter "par". */
constexpr int PAR_SFC = 1;
constexpr int PAR_LAYER = 2;
constexpr int PAR_MAXT = 3;
constexpr int PAR_LEVEL = 5;

/* Longest plot-parameter word read here: "par", a separator, a word of
 * 19 characters and two numbers fit with room to spare. */
constexpr size_t PARAM_WORD_LEN = 80;

/* Text of the table pauses. */
constexpr const char *PAUSE = "Press return to continue\n";

/* Classes of the tables. */
constexpr M_type C_SIG1 = 0x1000, C_SIG2 = 0x2000;
constexpr M_type C_IND_HEAD = 0xF0000, C_IND1 = 0x4000, C_IND2 = 0x8000;
constexpr M_type C_PAR1 = 0x10000, C_PAR2 = 0x20000;
constexpr M_type C_WTAB1 = 0x100000, C_WTAB2 = 0x200000, C_STORM = 0x400000;
/* The wind-level table pauses at the storm table's class: both show only
 * with "out3". */
constexpr M_type C_WTAB_PAUSE = C_STORM;
constexpr M_type C_WIND1 = 0x40000, C_WIND2 = 0x80000;
constexpr M_type C_TRACE = 0x80000000;
/* Trace class of the parcel and layer computations (ua_tool, ua_calc);
 * C_TRACE is their level trace too. */
constexpr M_type C_PARCEL_TRACE = 0x40000000;

constexpr UPA_level NO_LEVEL = {FMISS, FMISS, FMISS, FMISS, FMISS, FMISS};

/* Temperature levels (caller's storage) and their count; set by the
 * hand-over. */
UPA_level *sm = nullptr;
int sm_num = 0;
/* Wind levels (caller's storage, often the same array); set by the hand-over. */
UPA_level *wm = nullptr;
int wm_num = 0;
/* Station identifier, at most 19 characters; set by THERM_set_id, which
 * also makes it the file-name key 'i'. */
char id[20] = "";
/* Date of the sounding; set by THERM_set_date. */
Date file_date = {};
/* Date label; set by UPA_set_datim.  As long as a grid's label (49
 * characters), so that every label extraction hands over fits whole
 * ("24 hour MESO-ETA valid 12Z THU  9 DEC 04" is 40); longer ones are cut. */
char datim[50] = "";
/* Surface level interpolated at the handed-over surface pressure. */
UPA_level sfc = NO_LEVEL;
/* Tropopause and maximum-wind levels; changed only by their setters. */
UPA_level trop = NO_LEVEL;
UPA_level mwnd = NO_LEVEL;
/* Parcel choice of the plot parameters and the mixed-layer depth (hPa). */
int par_type = PAR_LAYER;
float par_thick = 100.0f;
/* Before the analysis the given parcel level (type 5), after it the start
 * level the analysis used. */
UPA_level par = NO_LEVEL;
/* 0-6000 m mean wind and storm motion; set by the hand-over and
 * THERM_set_storm / THERM_calc_storm. */
WIND mean6 = {0, 0};
WIND storm = {0, 0};
/* The analysis record; reset by the hand-over, filled by THERM_calc. */
THERM_values values = {};
/* The last "plot_param" text THERM_param read and what its words set: a
 * run reads the same text at every hand-over, and the words are set again
 * without reading them.  page: 1 or 0 for the last "page" or "nopage"
 * word, -1 without one; par: the level of the last "par" word, when any
 * (without one the parcel level stays as the analysis left it).  What
 * the words set hangs on the text alone; before any is read, the members
 * are what an empty text sets. */
struct ParamWords {
    std::string text;
    int par_type = PAR_LAYER;
    float par_thick = 100.0f;
    int page = -1;
    bool has_par = false;
    UPA_level par;
};
ParamWords last_words;

bool missing(float v) { return v == FMISS; }

/* Non-finite numbers become missing: nothing but numbers reaches a table
 * (UPA_finite, kept here so that it costs no call). */
float fin(float v) { return std::isfinite(v) ? v : FMISS; }

float to_kelvin(float c) { return missing(c) ? FMISS : c + KELVIN; }

/* v times f, missing stays missing. */
float scaled(float v, float f) { return missing(v) ? FMISS : fin(v * f); }

float sum_of(float a, float b) { return missing(a) || missing(b) ? FMISS : fin(a + b); }

/* A record made only of floats, every member passed through fin. */
template <typename R> void clean_record(R *rec)
{
    static_assert(sizeof(R) % sizeof(float) == 0, "a record of floats");
    float vals[sizeof(R) / sizeof(float)];
    std::memcpy(vals, rec, sizeof(R));
    for (float &v : vals) v = fin(v);
    std::memcpy(rec, vals, sizeof(R));
}

template <typename R> void missing_record(R *rec)
{
    float vals[sizeof(R) / sizeof(float)];
    for (float &v : vals) v = FMISS;
    std::memcpy(rec, vals, sizeof(R));
}

/* Temperature levels interpolated in pressure at p (missing throughout
 * when there is no sounding). */
UPA_level sounding_at(float p)
{
    UPA_level l = NO_LEVEL;
    if (sm && sm_num > 0 && !missing(p)) UPA_interp(sm, sm_num, COORD_PRES, p, &l);
    return l;
}

/* Height of a pressure on the temperature levels. */
float height_at(float p) { return fin(sounding_at(p).h); }

float feet(float h) { return scaled(h, M_TO_FT); }

/* The questions of an analysis or a table about the current sounding,
 * whose levels nothing changes meanwhile: the kept work's copy of them is
 * compared once, not at every question. */
struct LevelsHeld {
    LevelsHeld()
    {
        UPA_hold_levels(sm, sm_num);
        UPA_hold_levels(wm, wm_num);
    }
    ~LevelsHeld() { UPA_release_levels(); }
    LevelsHeld(const LevelsHeld &) = delete;
    LevelsHeld &operator=(const LevelsHeld &) = delete;
};

/* One pause of a table at its class. */
void table_pause(M_type cls) { MESS_hold(cls, PAUSE); }

/* The page length, or 0 when it cannot page (a length below 1). */
int page_len()
{
    int n = MESS_get_max_lines();
    return n > 0 ? n : 0;
}

/* ---- Plot parameters ---- */

/* Applies one "par" word's value (the text after "par" and its separator). */
void parcel_word(const char *value)
{
    par_type = PAR_LEVEL;
    UPA_level_init(&par);

    /* The word up to the first ':', cut to 19 characters. */
    char word[20];
    size_t len = std::strcspn(value, ":");
    size_t keep = len < sizeof word - 1 ? len : sizeof word - 1;
    std::memcpy(word, value, keep);
    word[keep] = '\0';

    const char *rest = value + len;
    float *targets[2] = {&par.t, &par.td};
    for (float *target : targets) {
        if (*rest != ':') break;
        char *end = nullptr;
        double v = std::strtod(rest + 1, &end);
        if (end != rest + 1 && std::isfinite(v)) *target = static_cast<float>(v);
        rest = end != rest + 1 ? end : rest + 1;
        rest += std::strcspn(rest, ":");
    }

    if (word[0] == '\0' || stricmp(word, "sfc") == 0) {
        par_type = PAR_SFC;
    } else if (stricmp(word, "maxt") == 0) {
        par_type = PAR_MAXT;
    } else if (stricmp(word, "layer") == 0) {
        par_type = PAR_LAYER;
        par_thick = par.t;
    } else {
        double p = std::strtod(word, nullptr);
        par.p = std::isfinite(p) ? static_cast<float>(p) : 0.0f;
    }
}

/* ---- Risk texts of the indices ---- */

/* One rule: the text applies when the value is above (or below) the
 * bound; the last row of a table applies to every value. */
struct Risk {
    float bound;
    const char *text;
};

const Risk li_risk[] = {
    {2, "None\n"},
    {0, "Showers probable\n"},
    {-2, "Thunderstorms probable\n"},
    {-4, "Severe thunderstorms possible\n"},
    {0, "Severe thunderstorms probable\n"},
};
const Risk si_risk[] = {
    {3, "None\n"},
    {1, "Showers probable\n"},
    {-2, "Thunderstorms probable\n"},
    {-6, "Severe thunderstorms possible\n"},
    {0, "Severe thunderstorms probable\n"},
};
const Risk tt_risk[] = {
    {44, "None\n"},
    {49, "Scattered moderate thunderstorms\n"},
    {55, "Scattered heavy thunderstorms\n"},
    {0, "Severe Thunderstorms probable\n"},
};
const Risk k_risk[] = {
    {15, "None\n"},
    {20, "< 20 % chance of thunderstorms\n"},
    {25, "20-40 % chance of thunderstorms\n"},
    {30, "40-60 % chance of thunderstorms\n"},
    {35, "60-80 % chance of thunderstorms\n"},
    {0, "> 80 % chance of thunderstorms\n"},
};
const Risk sweat_risk[] = {
    {300, "None\n"},
    {400, "Showers and thunderstorms possible\n"},
    {0, "Severe Thunderstorms possible\n"},
};
const Risk ei_risk[] = {
    {0, "None\n"},
    {-2, "Scattered severe thunderstorms\n"},
    {0, "Severe Thunderstorms probable\n"},
};

/* The text of the first rule that holds; a value equal to a bound goes on
 * to the next rule. */
template <size_t N> const char *risk_text(const Risk (&rules)[N], float v, bool above)
{
    for (size_t i = 0; i + 1 < N; i++)
        if (above ? v > rules[i].bound : v < rules[i].bound) return rules[i].text;
    return rules[N - 1].text;
}

/* ---- Table pieces ---- */

/* "p mb = h m = f ft" of a level given by pressure. */
void print_pressure_line(M_type cls, const char *format, float p)
{
    float h = height_at(p);
    MESS_print(cls, format, p, h, feet(h));
}

void print_freezing_crossings()
{
    for (int i = 0; i < sm_num - 1; i++) {
        if (missing(sm[i].t)) continue;
        int j = i + 1;
        while (j < sm_num && missing(sm[j].t)) j++;
        if (j >= sm_num) break;
        float ti = sm[i].t, tj = sm[j].t;
        if (!((ti >= 0 && tj < 0) || (ti < 0 && tj >= 0))) continue;
        float pc = FMISS, hc = FMISS;
        if (!missing(sm[i].p) && !missing(sm[j].p)) {
            pc = fin(linear_interp(0, ti, tj, sm[i].p, sm[j].p));
            if (!missing(pc) && !missing(sm[i].h) && !missing(sm[j].h) && sm[i].p != sm[j].p)
                hc = fin(linear_interp(pc, sm[i].p, sm[j].p, sm[i].h, sm[j].h));
        }
        MESS_print(C_IND2, "Freezing level:         %7.2f mb = %8.2f m = %8.2f ft\n", pc, hc, feet(hc));
    }
}

/* The wet-bulb zero like the freezing level: a surface below 0 C, then
 * every crossing aloft, lowest first (a warm nose above a cold surface
 * has one). */
void print_wet_bulb_zeros()
{
    float pres[UPA_MAX_LEVELS + 1];
    int n = sm ? wet_bulb_zeros(sm, sm_num, pres, UPA_MAX_LEVELS + 1) : 0;
    for (int i = 0; i < n; i++) {
        if (pres[i] == -1)
            MESS_print(C_IND2, "Wetbulb zero:        Surface below freezing\n");
        else if (!missing(pres[i]))
            print_pressure_line(C_IND2, "Wetbulb zero:           %7.2f mb = %8.2f m = %8.2f ft\n", pres[i]);
    }
}

/* First part of the indices: sounding variables. */
void print_variables()
{
    const THERM_values &v = values;
    MESS_print(C_IND_HEAD, "\nSounding variables and indices\n");
    if (!missing(v.thick)) MESS_print(C_IND1, "1000-500 mb thick:      %7.2f m\n", v.thick);
    float ts = sounding_at(sfc.p).t;
    if (!missing(ts) && ts < 0) MESS_print(C_IND2, "Freezing level:      Surface below freezing\n");
    print_freezing_crossings();
    print_wet_bulb_zeros();
    if (!missing(v.precip)) MESS_print(C_IND2, "Precipitable water:     %7.2f inches\n", v.precip);
    if (!missing(v.mean_rh)) MESS_print(C_IND2, "Sfc-500 mean rel hum:   %7.2f %%\n", v.mean_rh);
    if (!missing(v.max_t))
        MESS_print(C_IND2, "Est. max temperature:   %7.2f C = %7.2f F\n", v.max_t, v.max_t * 9 / 5 + 32);
    if (v.plcl > 0) {
        UPA_level l = sounding_at(v.plcl);
        float h = fin(l.h);
        MESS_print(C_IND2, "Sfc-Lift cond lev (LCL): %6.2f mb = %8.2f m = %8.2f ft T: %7.2f C\n", v.plcl, h,
                   feet(h), fin(l.t));
    }
    if (!missing(v.lapse57)) MESS_print(C_IND2, "700-500 lapse rate:      %6.2f C/km\n", v.lapse57);
    if (!missing(v.thetae.index))
        MESS_print(C_IND2, "ThetaE index:            %6.2f C Layer %6.1f-%6.1f mb\n", v.thetae.index,
                   v.thetae.base, v.thetae.top);
    if (v.ccl > 0) {
        print_pressure_line(C_IND2, "Conv cond level (CCL):  %7.2f mb = %8.2f m = %8.2f ft\n", v.ccl);
        MESS_print(C_IND2, "  Mean mixing ratio:    %7.2f g/kg\n", v.wbar);
        float ct = missing(v.ct) ? FMISS : v.ct - KELVIN;
        MESS_print(C_IND2, "  Conv temperature:     %7.2f C = %7.2f F\n", ct,
                   missing(ct) ? FMISS : ct * 9 / 5 + 32);
    } else if (v.ccl == -1) {
        MESS_print(C_IND2, "Conv cond level (CCL): None\n");
    }
    table_pause(C_IND2);
}

/* Second part of the indices: stability indices with their risks. */
void print_stability()
{
    const THERM_values &v = values;
    float l300 = fin(lifted_index(sm, sm_num, COORD_PRES, sfc.p, 100, 300));
    float l700 = fin(lifted_index(sm, sm_num, COORD_PRES, sfc.p, 100, 700));
    if (!missing(v.cap)) MESS_print(C_IND2, "Cap Strength:            %6.2f C\n", v.cap);
    if (!missing(v.li)) {
        MESS_print(C_IND1, "Lifted Index:            %6.2f C Risk: %s", v.li,
                   risk_text(li_risk, v.li, true));
    }
    if (!missing(l300)) MESS_print(C_IND2, "Lifted Index @300 mb:    %6.2f C\n", l300);
    if (!missing(l700)) MESS_print(C_IND2, "Lifted Index @700 mb:    %6.2f C\n", l700);
    if (!missing(v.si)) {
        MESS_print(C_IND1, "Showalter Index:         %6.2f C Risk: %s", v.si,
                   risk_text(si_risk, v.si, true));
    }
    if (!missing(v.tt)) {
        MESS_print(C_IND1, "Total Totals Index:      %6.2f C Risk: %s", v.tt,
                   risk_text(tt_risk, v.tt, false));
        MESS_print(C_IND2, "  Vertical Totals Index: %6.2f C\n", fin(vertical_totals(sm, sm_num)));
        MESS_print(C_IND2, "  Cross Totals Index:    %6.2f C\n", fin(cross_totals(sm, sm_num)));
    }
    if (!missing(v.k)) {
        MESS_print(C_IND1, "K Index:                 %6.2f   Risk: %s", v.k,
                   risk_text(k_risk, v.k, false));
    }
    if (!missing(v.sweat)) {
        MESS_print(C_IND2, "Sweat Index:             %6.2f   Risk: %s", v.sweat,
                   risk_text(sweat_risk, v.sweat, false));
    }
    if (!missing(v.ei)) {
        MESS_print(C_IND2, "Energy Index:            %6.2f   Risk: %s", v.ei,
                   risk_text(ei_risk, v.ei, true));
    }
    table_pause(C_IND1);
}

/* Whether the parcel choice is a given level under the ground: such a
 * parcel has no air about it to be lifted through. */
bool parcel_below_ground()
{
    return par_type == PAR_LEVEL && !missing(sfc.p) && !missing(par.p) && par.p > sfc.p;
}

/* The top of the sounding: the lowest pressure with a temperature
 * (missing without one). */
float top_pressure()
{
    float top = FMISS;
    for (int i = 0; sm && i < sm_num; i++)
        if (!missing(sm[i].t) && !missing(sm[i].p) && (missing(top) || sm[i].p < top)) top = sm[i].p;
    return top;
}

/* The line that says which parcel was lifted: what the analysis used, in
 * words where a number would be a missing mark.  A layer without a depth
 * (a bare "par=layer") is the surface parcel; a given level under the
 * ground is named so, with or without a temperature and dew point given
 * (the analysis lifts none from there); a given level without them lies
 * above the sounding, or the sounding has none there. */
void print_parcel_choice()
{
    switch (par_type) {
    case PAR_SFC: MESS_print(C_PAR1, "Parcel: using surface\n"); return;
    case PAR_MAXT: MESS_print(C_PAR1, "Parcel: using max temp\n"); return;
    case PAR_LAYER:
        if (!missing(par_thick) && par_thick > 0) MESS_print(C_PAR1, "Parcel: using %1.0f mb layer\n", par_thick);
        else MESS_print(C_PAR1, "Parcel: using surface\n");
        return;
    default: break;
    }
    if (parcel_below_ground()) {
        MESS_print(C_PAR1, "Parcel: %1.0f mb is below the ground (surface at %1.0f mb)\n", par.p, sfc.p);
        return;
    }
    if (!missing(par.t) && !missing(par.td)) {
        MESS_print(C_PAR1, "Parcel: using P: %1.0f T: %2.1f TD: %2.1f\n", par.p, par.t, par.td);
        return;
    }
    const float top = top_pressure();
    if (par.p <= 0 || (!missing(top) && par.p < top)) {
        MESS_print(C_PAR1, "Parcel: %1.0f mb is above the top of the sounding\n", par.p);
    } else {
        char t[48] = "none", td[48] = "none";
        if (!missing(par.t)) std::snprintf(t, sizeof t, "%2.1f", par.t);
        if (!missing(par.td)) std::snprintf(td, sizeof td, "%2.1f", par.td);
        MESS_print(C_PAR1, "Parcel: using P: %1.0f T: %s TD: %s\n", par.p, t, td);
    }
}

/* Third part of the indices: the lifted parcel. */
void print_parcel()
{
    const PARCEL_params &pp = values.parcel;
    MESS_print(C_PAR1, "\nParcel Indices\n");
    print_parcel_choice();
    if (!missing(pp.Bplus)) MESS_print(C_PAR1, "CAPE (B+):             %8.2f J/kg\n", pp.Bplus);
    if (!missing(pp.wmax)) MESS_print(C_PAR2, "Max Up Vert Vel:       %8.2f m/s\n", pp.wmax);
    if (pp.Bminus == -1)
        MESS_print(C_PAR1, "Conv Inhibition (B-):    none\n");
    else if (!missing(pp.Bminus))
        MESS_print(C_PAR1, "Conv Inhibition (B-):  %8.2f J/kg\n", pp.Bminus);
    if (!missing(pp.cap)) MESS_print(C_PAR1, "Cap Strength:          %8.2f C\n", pp.cap);
    if (!missing(pp.plcl))
        print_pressure_line(C_PAR2, "Lift Cond Lev (LCL):   %8.2f mb = %8.2f m = %8.2f ft\n", pp.plcl);
    if (pp.lfc == -1)
        MESS_print(C_PAR2, "Lev Free Conv (LFC):     none\n");
    else if (!missing(pp.lfc))
        print_pressure_line(C_PAR2, "Lev Free Conv (LFC):   %8.2f mb = %8.2f m = %8.2f ft\n", pp.lfc);
    if (!missing(pp.el))
        print_pressure_line(C_PAR2, "Equ Level (EL):        %8.2f mb = %8.2f m = %8.2f ft\n", pp.el);
    if (!missing(pp.Bel)) MESS_print(C_PAR2, "B at Equ Level:        %8.2f J/kg\n", pp.Bel);
    if (!missing(pp.mpl))
        print_pressure_line(C_PAR2, "Max Parcel Lev (MPL):  %8.2f mb = %8.2f m = %8.2f ft\n", pp.mpl);
    table_pause(C_PAR1);
}

/* A row of the storm table gathered in one buffer and printed as one
 * message: every piece has the table's class. */
struct RowText {
    /* The widest row is 80 characters; room for 15 values of the widest
     * floats (about 45 characters each). */
    char buf[768] = "";
    size_t len = 0;
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        int n = vformat_text(buf + len, sizeof buf - len, format, args);
        va_end(args);
        if (n > 0) len = std::min(len + static_cast<size_t>(n), sizeof buf - 1);
    }
    /* One value by a format of one %f conversion: the formatter's cell
     * path, which a row of many values takes a cell at a time. */
    void cell(const char *format, double v)
    {
        int n = format_value(buf + len, sizeof buf - len, format, v);
        if (n > 0) len = std::min(len + static_cast<size_t>(n), sizeof buf - 1);
    }
};

/* One row of the storm table for the layer from the surface to depth d. */
void storm_row(float d, bool deep, float su, float sv)
{
    RowText row;
    row.cell("%4.0f  ", d);
    float top = missing(sfc.h) ? FMISS : sfc.h + d;

    WIND mw = {FMISS, FMISS};
    if (layer_wind_mean(wm, wm_num, COORD_HGHT, sfc.h, top, &mw) == 1) {
        row.cell("%3.0f ", fin(mw.dir));
        row.cell("%3.0f ", fin(mw.spd));
        float u, v, rd = FMISS, rs = FMISS;
        wind2vect(mw.dir, scaled(mw.spd, KT_TO_MS), &u, &v);
        /* Without a storm motion there is no inflow: the filler, not the
         * difference with -9999. */
        if (!missing(su) && !missing(u)) vect2wind(u - su, v - sv, &rd, &rs);
        if (missing(fin(rd))) {
            row.add("       | ");
        } else {
            row.cell("%3.0f ", rd);
            row.cell("%3.0f| ", scaled(rs, MS_TO_KT));
        }
    } else {
        row.add(" NO DATA       | ");
    }

    /* The shear takes every fifth step of the helicity's walk when that
     * walk was taken first; a traced run keeps the order of the traces. */
    SHEAR_params sh;
    HELICITY_params hp;
    missing_record(&sh);
    missing_record(&hp);
    bool traced = MESS_check(C_PARCEL_TRACE | C_TRACE);
    int rs = 0, rh = 0;
    if (traced) rs = shear_layer(wm, wm_num, COORD_HGHT, sfc.h, top, nullptr, &sh);
    rh = helicity(wm, wm_num, COORD_HGHT, sfc.h, top, &storm, &hp);
    if (!traced) rs = shear_layer(wm, wm_num, COORD_HGHT, sfc.h, top, nullptr, &sh);

    if (rs == 1 && !missing(fin(sh.pos_shr))) {
        clean_record(&sh);
        row.cell("%4.1f ", sh.pos_shr * 1000);
        row.cell("%4.1f ", scaled(sh.neg_shr, 1000));
        row.cell("%4.1f|", scaled(sum_of(sh.pos_shr, sh.neg_shr), 1000));
    } else {
        row.add("              |");
    }

    if (rh == 1) {
        clean_record(&hp);
        row.cell("%5.1f", hp.pos_hel);
        row.cell("%6.1f", hp.neg_hel);
        row.cell("%6.1f ", hp.tot_hel);
        row.cell("%6.1f ", scaled(hp.ave_hel, 1000));
        /* the vorticities of the deep layers print narrower columns */
        row.cell(deep ? "%5.2f| " : "%5.2f|", hp.rel_hel);
        row.cell(deep ? "%4.1f " : "%5.1f", scaled(hp.hor_vort, 1000));
        row.cell(deep ? "%4.1f\n" : "%5.1f\n", scaled(hp.stm_vort, 1000));
    } else {
        row.add("                              |\n");
    }
    MESS_print(C_STORM, "%s", row.buf);
}

} // namespace

/* ---- Current sounding state ---- */

int THERM_set_id(const char *str, int val)
{
    std::snprintf(id, sizeof id, "%s", str ? str : "");
    values.wmo = val;
    FILE_set_key('i', id);
    return 0;
}

char *THERM_get_id(void) { return id; }

int THERM_get_wmo(void) { return values.wmo; }

int THERM_set_date(const Date *date)
{
    if (date)
        file_date = *date;
    else
        FILE_get_date(&file_date);
    return 0;
}

int UPA_set_datim(const char *str)
{
    /* a longer label (a point-data date line holds 49) is cut */
    const size_t n = str ? strnlen(str, sizeof datim - 1) : 0;
    if (n) std::memcpy(datim, str, n);
    datim[n] = '\0';
    return 0;
}

char *UPA_get_datim(void) { return datim; }

int THERM_set_storm(const WIND *wind)
{
    if (wind) storm = *wind;
    return 0;
}

WIND THERM_get_storm(void) { return storm; }

UPA_level *THERM_get_SM(void) { return sm; }
int THERM_get_SM_num(void) { return sm_num; }
UPA_level *THERM_get_WM(void) { return wm; }
int THERM_get_WM_num(void) { return wm_num; }
UPA_level *THERM_get_sfc(void) { return &sfc; }

float THERM_get_sfc_level(int ltype)
{
    if (ltype == 103 || ltype == 104) return sfc.h;
    if (ltype == 113 || ltype == 114)
        return missing(sfc.t) ? FMISS : fin(pot_temp(sfc.t + KELVIN, sfc.p));
    return sfc.p;
}

UPA_level *THERM_get_parcel(void) { return &par; }

int THERM_set_trop(const UPA_level *lev)
{
    if (lev) trop = *lev;
    return 0;
}

int THERM_set_mwnd(const UPA_level *lev)
{
    if (lev) mwnd = *lev;
    return 0;
}

UPA_level *THERM_get_trop(void) { return &trop; }
UPA_level *THERM_get_mwnd(void) { return &mwnd; }

int THERM_init_values(THERM_values *rec)
{
    if (!rec) return 0;
    rec->wmo = MISSING;
    float *members[] = {&rec->lat, &rec->lon,   &rec->elev, &rec->plcl, &rec->precip, &rec->thick,
                        &rec->li,  &rec->si,    &rec->tt,   &rec->k,    &rec->sweat};
    for (float *m : members) *m = FMISS;
    return 0;
}

THERM_values *THERM_get_values(void) { return &values; }

/* ---- Setting the current sounding ---- */

int THERM_param(void)
{
    /* The parcel follows the resource as it reads now: without a "par"
     * word the 100 hPa mixed layer, whatever an earlier word chose. */
    par_type = PAR_LAYER;
    par_thick = 100.0f;
    const char *text = RES_get("plot_param");
    ParamWords &lw = last_words;
    if (text && lw.text == text) {
        par_type = lw.par_type;
        par_thick = lw.par_thick;
        if (lw.page >= 0) MESS_set_page(lw.page);
        if (lw.has_par) par = lw.par;
        return 0;
    }
    /* The ',' words are walked in place. */
    int page = -1;
    bool has_par = false;
    for (const char *t = text; t && *t;) {
        size_t len = std::strcspn(t, ",");
        /* a word longer than any the soundings read is cut */
        char w[PARAM_WORD_LEN];
        size_t keep = std::min(len, sizeof w - 1);
        std::memcpy(w, t, keep);
        w[keep] = '\0';
        if (stricmp(w, "page") == 0) {
            MESS_set_page(page = 1);
        } else if (stricmp(w, "nopage") == 0) {
            MESS_set_page(page = 0);
        } else if (strnicmp(w, "par", 3) == 0) {
            parcel_word(std::strlen(w) > 3 ? w + 4 : "");
            has_par = true;
        }
        t += len;
        if (*t == ',') t++;
    }
    if (text) lw = {text, par_type, par_thick, page, has_par, par};
    return 0;
}

WIND THERM_storm_from_mean(WIND mean)
{
    if (missing(mean.dir) || missing(mean.spd) || !std::isfinite(mean.dir) || !std::isfinite(mean.spd))
        return {FMISS, FMISS};
    float dir = mean.dir + 30;
    if (dir > 360) dir -= 360;
    return {dir, 0.75f * mean.spd};
}

int THERM_calc_storm(void)
{
    /* A failed mean must not leave the previous sounding's wind behind. */
    mean6 = {FMISS, FMISS};
    float top = missing(sfc.h) ? FMISS : sfc.h + 6000;
    if (wm && wm_num > 0 && !missing(sfc.h)) layer_wind_mean(wm, wm_num, COORD_HGHT, sfc.h, top, &mean6);
    mean6 = {fin(mean6.dir), fin(mean6.spd)};
    storm = THERM_storm_from_mean(mean6);
    return 0;
}

int THERM_set_data(float pr, UPA_level *smi, int smi_num, UPA_level *wmi, int wmi_num)
{
    sm = smi;
    sm_num = smi && smi_num > 0 ? smi_num : 0;
    wm = wmi;
    wm_num = wmi && wmi_num > 0 ? wmi_num : 0;
    UPA_new_sounding();
    THERM_param();
    THERM_init_values(&values);
    sfc = sounding_at(pr);
    if (MESS_check(C_TRACE)) {
        MESS_print(C_TRACE, "SFCP: %f\n", sfc.p);
        UPA_print_level(C_TRACE, C_TRACE, -1, &sfc);
    }
    THERM_calc_storm();
    return 0;
}

int UPA_calc_wind(UPA_level *lsm, int lsm_num, UPA_level *lwm, int lwm_num)
{
    if (!lsm || !lwm || lwm_num <= 0) return 0;
    for (int i = 0; i < lsm_num; i++) {
        if (!missing(lsm[i].dir)) continue;
        UPA_level l = NO_LEVEL;
        if (!missing(lsm[i].p)) UPA_interp(lwm, lwm_num, COORD_PRES, lsm[i].p, &l);
        lsm[i].dir = fin(l.dir);
        lsm[i].spd = fin(l.spd);
    }
    return 0;
}

int UPA_sm_interp(int coord, const float *vals, UPA_level *result, int num_result)
{
    return UPA_interp_levels(sm, sm_num, coord, vals, result, num_result);
}

int UPA_wm_interp(int coord, const float *vals, UPA_level *result, int num_result)
{
    return UPA_interp_levels(wm, wm_num, coord, vals, result, num_result);
}

/* ---- Sounding analysis ---- */

int THERM_calc(void)
{
    LevelsHeld held;
    THERM_values &v = values;
    UPA_level *T = sm;
    int tn = sm_num;
    float ps = sfc.p, hs = sfc.h;

    v.thick = fin(thickness(T, tn, COORD_PRES, 1000, 500));
    v.frz = fin(freezing_level(T, tn));
    v.wb0 = fin(wet_bulb_zero(T, tn));
    v.precip = fin(precip_water(T, tn));
    v.mean_rh = fin(mean_value("rhum", T, tn, COORD_PRES, ps, 500));
    float mt = fin(max_temperature(T, tn, COORD_PRES, ps, 150));
    v.max_t = missing(mt) ? FMISS : mt - KELVIN;

    /* Condensation level of the surface air. */
    UPA_level L = sounding_at(ps);
    v.plcl = fin(lcl_pres(to_kelvin(L.t), to_kelvin(L.td), L.p));
    v.tlcl = missing(v.plcl) ? FMISS : fin(lcl_temp(to_kelvin(L.t), L.p, v.plcl));
    /* Saturated surface air condenses at the surface: the search can end
     * a fraction of a hPa under the ground, where the levels have no
     * temperature. */
    if (!missing(v.plcl) && v.plcl >= L.p) {
        v.plcl = L.p;
        v.tlcl = to_kelvin(L.t);
    }

    float lr = fin(lapse_rate(T, tn, COORD_PRES, 700, 500));
    v.lapse57 = missing(lr) ? FMISS : fin(lr * 1000);
    missing_record(&v.thetae);
    thetae_index(T, tn, &v.thetae);
    clean_record(&v.thetae);

    v.wbar = FMISS;
    v.ccl = fin(pr_ccl(T, tn, COORD_PRES, ps, 100, &v.wbar));
    v.wbar = fin(v.wbar);
    v.ct = v.ccl > 0 && !missing(v.wbar) && !missing(ps) ? fin(conv_temp(v.wbar, v.ccl, ps)) : FMISS;
    v.li = fin(lifted_index(T, tn, COORD_PRES, ps, 100, 500));
    /* The cap strength passes over the levels the lifted parcel's ascent
     * shows cannot raise it, when that ascent was taken first; a run that
     * traces the parcels keeps the order of their traces. */
    bool traced = MESS_check(C_PARCEL_TRACE | C_TRACE);
    if (traced) v.cap = fin(cap_strength(T, tn, COORD_PRES, ps, 100));
    v.si = fin(lifted_index(T, tn, COORD_PRES, 850, 0, 500));
    v.tt = fin(total_totals(T, tn));
    v.k = fin(k_index(T, tn));
    v.sweat = fin(sweat_index(T, tn));
    v.ei = fin(energy_index(T, tn));

    /* The lifted parcel from the start level of the parcel choice. */
    UPA_level B = NO_LEVEL;
    float thick = par_thick;
    switch (par_type) {
    case PAR_SFC: thick = 0; break;
    case PAR_LAYER: break;
    case PAR_MAXT:
        B = sfc;
        B.t = v.max_t;
        break;
    default:
        B = sounding_at(par.p);
        /* A given level outside the sounding keeps its pressure, so that
         * the parcel is missing rather than silently taken from the
         * surface layer. */
        B.p = par.p;
        if (!missing(par.t)) B.t = par.t;
        if (!missing(par.td)) B.td = par.td;
        break;
    }
    missing_record(&v.parcel);
    /* a level under the ground lifts no parcel: its indices would come
     * from a sounding that starts above it, and its curve would not match
     * them */
    if (!parcel_below_ground()) parcel_calc(T, tn, &B, COORD_PRES, ps, thick, &v.parcel);
    clean_record(&v.parcel);
    par = B;
    if (!traced) v.cap = fin(cap_strength(T, tn, COORD_PRES, ps, 100));

    /* The shear takes every fifth step of the helicity's walk when that
     * walk was taken first; a traced run keeps the order of the traces. */
    float top3 = missing(hs) ? FMISS : hs + 3000;
    auto layer_shear = [&] {
        missing_record(&v.shear);
        shear_layer(wm, wm_num, COORD_HGHT, hs, top3, nullptr, &v.shear);
        clean_record(&v.shear);
    };
    if (traced) layer_shear();
    missing_record(&v.helicity);
    helicity(wm, wm_num, COORD_HGHT, hs, top3, &storm, &v.helicity);
    clean_record(&v.helicity);
    if (!traced) layer_shear();
    v.brn = v.bshear = FMISS;
    bulk_richardson(wm, wm_num, COORD_PRES, ps, v.parcel.Bplus, &v.brn, &v.bshear);
    v.brn = fin(v.brn);
    v.bshear = fin(v.bshear);
    v.ehi = fin(energy_helicity(wm, wm_num, COORD_PRES, ps, &storm, v.parcel.Bplus));
    return 0;
}

/* ---- Text tables ---- */

int THERM_sig_table(void)
{
    int n = page_len();
    UPA_print_level(C_SIG1, C_SIG2, 0, nullptr);
    for (int i = 0; i < sm_num; i++) {
        UPA_print_level(C_SIG1, C_SIG2, sm[i].p == sfc.p ? -1 : i, &sm[i]);
        if (n && i % n == n - 4) table_pause(C_SIG1);
    }
    UPA_print_level(C_SIG1, C_SIG2, -2, &trop);
    if (n && (sm_num + 1) % n == n - 4) table_pause(C_SIG1);
    UPA_print_level(C_SIG1, C_SIG2, -3, &mwnd);
    table_pause(C_SIG1);
    return 0;
}

int THERM_indices(void)
{
    print_variables();
    print_stability();
    print_parcel();
    return 0;
}

int THERM_wind_table(void)
{
    int n = page_len();
    UPA_print_wind(C_WTAB1, C_WTAB2, 0, nullptr, &storm);
    for (int i = 0; i < wm_num; i++) {
        UPA_print_wind(C_WTAB1, C_WTAB2, i, &wm[i], &storm);
        if (n && i % n == n - 4) table_pause(C_WTAB_PAUSE);
    }
    if (!(n && wm_num % n == n - 3)) table_pause(C_WTAB_PAUSE);
    return 0;
}

int THERM_wind(void)
{
    const THERM_values &v = values;
    MESS_print(C_WIND1, "\nWind Parameters\n");
    if (!missing(mean6.dir))
        MESS_print(C_WIND1, "Mean winds (0-6000m):           %6.1f at %6.1f knts\n", mean6.dir, fin(mean6.spd));
    if (!missing(storm.dir))
        MESS_print(C_WIND1, "Storm direction:                %6.1f at %6.1f knts\n", fin(storm.dir),
                   fin(storm.spd));
    const SHEAR_params &sh = v.shear;
    if (!missing(sh.pos_shr))
        MESS_print(C_WIND2, "Shear (0-3000m)              pos: %6.1f neg: %6.1f tot: %6.1f 10-3/s\n",
                   sh.pos_shr * 1000, scaled(sh.neg_shr, 1000), scaled(sum_of(sh.pos_shr, sh.neg_shr), 1000));
    const HELICITY_params &hp = v.helicity;
    if (!missing(hp.dir_shr)) MESS_print(C_WIND2, "Storm rel Dir Shear (0-3000m):    %6.1f deg\n", hp.dir_shr);
    if (!missing(hp.pos_hel))
        MESS_print(C_WIND1, "Storm rel helicity (0-3000m) pos: %6.1f neg: %6.1f tot: %6.1f m^2/s^2\n",
                   hp.pos_hel, hp.neg_hel, hp.tot_hel);
    if (!missing(hp.ave_hel))
        MESS_print(C_WIND2, "                             ave: %6.1f 10^-3 m/s^2 rel: %6.2f\n",
                   hp.ave_hel * 1000, hp.rel_hel);
    if (!missing(hp.hor_vort))
        MESS_print(C_WIND2, "Storm rel vorticity (0-3000m) horiz: %6.1f stream: %6.1f 10^-3/s\n",
                   hp.hor_vort * 1000, scaled(hp.stm_vort, 1000));
    if (!missing(v.ehi)) MESS_print(C_WIND1, "Energy-Hel index:       %7.2f\n", v.ehi);
    if (!missing(v.brn)) {
        MESS_print(C_WIND2, "Bulk Rich Number:       %7.2f\n", v.brn);
        MESS_print(C_WIND2, "Bulk Shear:             %7.2f m/s\n", v.bshear);
    }
    table_pause(C_WIND1);
    return 0;
}

int THERM_print_sounding(const char *station, float lat, float lon)
{
    /* a model's name, a station's: printable text as it is, a control
     * byte masked */
    MESS_print(C_SIG1, "Date: %s\n", shown_word(UPA_get_datim(), SHOWN_WHOLE).c_str());
    MESS_print(C_SIG1, "Station: %s\n", shown_word(station ? station : "", SHOWN_WHOLE).c_str());
    if (lat != FMISS) MESS_print(C_SIG1, "Latitude:  %6.2f\n", lat);
    if (lon != FMISS) MESS_print(C_SIG1, "Longitude: %6.2f\n", lon);
    THERM_sig_table();
    THERM_calc();
    THERM_indices();
    THERM_wind_table();
    THERM_wind();
    THERM_storm_table();
    return 0;
}

int THERM_storm_table(void)
{
    static const float depths[] = {500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000};
    /* Nine layer means, shears and helicities for a table nobody sees. */
    if (!MESS_check(C_STORM)) return 0;
    LevelsHeld held;
    float su, sv;
    wind2vect(storm.dir, scaled(storm.spd, KT_TO_MS), &su, &sv);
    if (!std::isfinite(su) || !std::isfinite(sv)) su = sv = FMISS;
    MESS_print(C_STORM, "\nStorm Parameters\n");
    MESS_print(C_STORM, "-------------------------------------------------------------------------------\n");
    MESS_print(C_STORM, "Depth  Mean    Inflow|    Shear      |           Helicity           | Vorticity\n");
    MESS_print(C_STORM, " AGL  Dir Spd Dir Spd|  Pos  Neg  Tot|  Pos   Neg   Tot   Ave   Rel |  Hor Strm\n");
    MESS_print(C_STORM, "  m       knt     knt|     10^-3/s   |      m^2/s^2   10^-3 m/s^2    | 10^-3/s\n");
    MESS_print(C_STORM, "-------------------------------------------------------------------------------\n");
    for (float d : depths) storm_row(d, d > 3000, su, sv);
    return 0;
}

/* ---- Sounding point-data file ---- */

namespace {

/* A column of a row: the value, or its missing mark. */
void raw_column(FILE *f, const char *format, const char *dash, float v)
{
    if (missing(v) || !std::isfinite(v)) std::fputs(dash, f);
    else std::fprintf(f, format, v);
}

void raw_row(FILE *f, const char *label, const UPA_level &l)
{
    std::fprintf(f, "%s%4.0f ", label, l.p);
    raw_column(f, "%5.0f ", "    - ", l.h);
    raw_column(f, " %5.1f ", "     - ", l.t);
    raw_column(f, "%5.1f ", "    - ", l.td);
    raw_column(f, "%4.0f ", "   - ", l.dir);
    raw_column(f, "%3.0f", "  - ", l.spd);
    std::fputs("\n", f);
}

/* The name convention of the sounding file: "upa_snd", or the one the
 * out_file words choose (the last one wins; "gif" words are the dumps'). */
std::string raw_convention()
{
    std::string conv = "upa_snd";
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("out_file", &argc, &argv) <= 0) return conv;
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (strnicmp(w, "gif", 3) == 0) continue;
        if (strnicmp(w, "raw", 3) == 0) conv = std::strlen(w) <= 3 ? "upa_snd" : std::string(w + 4);
        else conv = w;
    }
    free_parsed_array(argc, argv);
    return conv;
}

} // namespace

int THERM_out_raw(void)
{
    char conv[FILE_NAME_LEN];
    strntcpy(conv, raw_convention().c_str(), FILE_NAME_LEN - 1);
    FILE_set_name(conv);
    char name[FILE_NAME_LEN] = "";
    FILE_set_date(&file_date, name);
    FILE *f = FILE_out_open(name, "w");
    if (!f) {
        MESS_print(0xC0, "THERM_out_raw: Unable to open output file: %s\n", FILE_shown_name(name).c_str());
        return 0;
    }
    char label[DATE_LABEL_LEN];
    DATE_make_label(&file_date, label);
    std::fprintf(f, "ZEMRAW\n%s\n!%s Sounding\n", label, id);
    std::fputs(" Lev   P     H     T     Td    Dir Spd $\n", f);
    UPA_calc_wind(sm, sm_num, wm, wm_num);
    char row[8];
    for (int i = 0; i < sm_num; i++) {
        if (sm[i].p == sfc.p) std::snprintf(row, sizeof(row), " SFC ");
        else std::snprintf(row, sizeof(row), "%4d ", i % 10000);
        raw_row(f, row, sm[i]);
    }
    for (int i = 0; i < wm_num; i++) {
        if (i == 0) std::snprintf(row, sizeof(row), "WIND ");
        else std::snprintf(row, sizeof(row), "%4d ", i % 10000);
        raw_row(f, row, wm[i]);
    }
    if (!missing(trop.p)) raw_row(f, "TROP ", trop);
    if (!missing(mwnd.p)) raw_row(f, "MWND ", mwnd);
    std::fputs("\n", f);
    if (FILE_out_close(f) != 0) return 0;
    MESS_print(0x200, "Written raw file to: %s\n", FILE_shown_name(name).c_str());
    return 1;
}

/* ---- Loading a sounding point-data file ---- */

namespace {

constexpr M_type C_LOAD = 0x1000;
constexpr M_type C_LOAD_TRACE = 0x40000000;

/* A field's name by its entry index, "" when the file has none. */
const char *field_name(int fd, int entry)
{
    const char *n = RAW_get_field_name(fd, entry + 7);
    return n ? n : "";
}

} // namespace

int THERM_read_raw(const char *filename)
{
    int type = 0;
    const int fd = RAW_open(filename, 0, &type);
    if (fd < 0) {
        MESS_print(M_error, "Unable to open file:%s\n", FILE_shown_name(filename).c_str());
        ZEM_exit(10);
    }
    /* every column of a sounding is a number or "-": a garbled one
     * ("O20.5") is a damaged line, never a level silently missing */
    RAW_numbers_only(fd);
    RAW_info info;
    info.cmdline = nullptr;
    DATE_init(&info.date);
    RAW_getinfo(fd, &info);
    MESS_print(C_LOAD, "ID: %s\n", shown_word(info.info, SHOWN_WHOLE).c_str());
    MESS_print(C_LOAD, "Date: %s\n", shown_word(info.datim, SHOWN_WHOLE).c_str());
    /* the identifier is the description's first word, at most 19 characters */
    const std::vector<std::string_view> words = text_fields(info.info, 1, nullptr);
    const std::string word(words.empty() ? std::string_view() : words[0].substr(0, 19));
    std::snprintf(id, sizeof id, "%s", word.c_str());
    DATE_decode_label(info.datim, &file_date);
    UPA_set_datim(info.datim);
    if (MESS_check(C_LOAD_TRACE))
        for (int i = 0; i < RAW_get_num_field(fd); i++)
            MESS_print(C_LOAD_TRACE, "NAME: %d %s\n", i, shown_word(field_name(fd, i), SHOWN_WHOLE).c_str());

    /* the levels go to the upper-air module's own arrays: never into an
     * array a caller handed over (dravik's serves both kinds of levels) */
    UPA_level *tl = UPA_get_sm_store(), *wl = UPA_get_wm_store();
    UPA_level *cur = tl;
    int nt = 0, nw = 0, *count = &nt;
    bool winds = false, warned = false;
    UPA_level *row = nullptr;   /* the level the current row fills; null before the first */
    RAW_report rec;
    std::memset(&rec, 0, sizeof rec);
    for (int k = 0;; k++) {
        const int got = RAW_read(fd, &rec, 1, &k);
        if (got < 0) break;
        if (got == 0 || rec.type < 2 || rec.type > 6) continue;
        if (MESS_check(C_LOAD_TRACE))
            MESS_print(C_LOAD_TRACE, "%d %d %s %f %f %d %s = %f %s\n", nt, nw, shown_word(rec.id, SHOWN_WHOLE).c_str(),
                       rec.lat, rec.lon, rec.type, shown_word(field_name(fd, rec.type), SHOWN_WHOLE).c_str(),
                       rec.value[0], shown_word(rec.data, SHOWN_WHOLE).c_str());
        if (stricmp(rec.id, "sfc") == 0) sfc.p = rec.lat;
        if (rec.type == 2) {
            if (stricmp(rec.id, "mwnd") == 0) {
                row = &mwnd;
            } else if (stricmp(rec.id, "trop") == 0) {
                row = &trop;
            } else {
                if (stricmp(rec.id, "wind") == 0) {
                    winds = true;
                    cur = wl;
                    count = &nw;
                    nw = 0;
                }
                row = *count < UPA_MAX_LEVELS ? &cur[(*count)++] : nullptr;
                if (!row && !warned) {
                    MESS_print(M_warn, "THERM_read_raw: More than %d levels in %s\n", UPA_MAX_LEVELS,
                               FILE_shown_name(filename).c_str());
                    warned = true;
                }
            }
            if (row) *row = NO_LEVEL;
        }
        if (!row) {
            if (!warned) {
                MESS_print(M_warn, "THERM_read_raw: A value outside a level in %s\n", FILE_shown_name(filename).c_str());
                warned = true;
            }
            continue;
        }
        row->p = rec.lat;
        float *member[] = {nullptr, nullptr, &row->h, &row->t, &row->td, &row->dir, &row->spd};
        *member[rec.type] = rec.value[0];
    }
    RAW_close(fd);
    if (missing(sfc.p) && nt > 0) sfc.p = tl[0].p;
    if (winds) THERM_set_data(sfc.p, tl, nt, wl, nw);
    else THERM_set_data(sfc.p, tl, nt, tl, nt);
    return 0;
}
