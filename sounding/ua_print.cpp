/* Level and wind table rows: the header and the rows of the level table
 * (significant levels, traces of levels) and of the wind-level table,
 * printed piece by piece at a basic and a derived message class.  State:
 * whether a missing value of a level row prints as a dash. */
#include <cmath>
#include "zemupa.h"

namespace {

constexpr float FMISS = static_cast<float>(MISSING);
constexpr float KELVIN = 273.15f;
constexpr float KT_TO_MS = 0.5144f;

/* 1 once UPA_set_miss_dash was called: missing values of level rows print
 * as blanks ending in '-'; never set back. */
int miss_dash = 0;

bool missing(float v) { return v == FMISS; }

/* Row labels of the special level indices. */
struct Label {
    int ind;
    const char *text;
};
const Label labels[] = {
    {-2, "TRP "}, {-3, "WND "}, {-4, "PAR "}, {-5, "LCL "}, {-6, "LFC "},
    {-7, " EL "}, {-8, "MPL "}, {-9, "WBZ "}, {-10, "FRZ "},
};

/* A formula result: missing when it is -9999 or not a finite number. */
float formula(float v) { return UPA_finite(v); }

/* One column of a level row: the value by its format, or the blank or
 * dashed filler of the column's width. */
void column(M_type cls, const char *format, float v, const char *blank, const char *dash)
{
    if (missing(v))
        MESS_print(cls, "%s", miss_dash ? dash : blank);
    else
        MESS_print(cls, format, v);
}

void level_header(M_type m1, M_type m2)
{
    const char *d39 = "---------------------------------------";
    const char *d40 = "----------------------------------------";
    MESS_print(m1, "%s", d39);
    MESS_print(m2, "%s", d40);
    MESS_print(m1, "\n");
    MESS_print(m1, "LEV PRES  HGHT  TEMP  DEWP  RH ");
    MESS_print(m2, " DD   WETB ");
    MESS_print(m1, "DIR SPD");
    MESS_print(m2, " THETA THE-V THE-W THE-E   W");
    MESS_print(m1, "\n");
    MESS_print(m1, "     mb     m     C     C    %% ");
    MESS_print(m2, "  C     C  ");
    MESS_print(m1, "deg knt");
    MESS_print(m2, "   K     K     K     K    g/kg");
    MESS_print(m1, "\n");
    MESS_print(m1, "%s", d39);
    MESS_print(m2, "%s", d40);
    MESS_print(m1, "\n");
}

void level_label(M_type m1, int ind, float p)
{
    if (ind == -1 && p > 500) {
        MESS_print(m1, "SFC ");
        return;
    }
    for (const Label &l : labels)
        if (l.ind == ind) {
            MESS_print(m1, "%s", l.text);
            return;
        }
    MESS_print(m1, "%3d ", ind);
}

void level_row(M_type m1, M_type m2, int ind, const UPA_level &l)
{
    float t = missing(l.t) ? FMISS : l.t + KELVIN;
    float td = missing(l.td) ? FMISS : l.td + KELVIN;
    bool moist = !missing(t) && !missing(td) && !missing(l.p);
    /* Quantities of the dew point are missing without one, whatever the
     * formulas make of a missing input. */
    float rh = moist ? formula(rel_hum(t, td)) : FMISS;
    float dd = missing(l.t) || missing(l.td) ? FMISS : l.t - l.td;
    float wb = moist ? formula(wet_bulb(t, td, l.p)) : FMISS;
    /* A wet bulb of 0 K is the formula's mark of no result. */
    wb = missing(wb) || wb <= 0 ? FMISS : wb - KELVIN;
    float theta = missing(t) || missing(l.p) ? FMISS : formula(pot_temp(t, l.p));
    float thv = moist ? formula(virt_pot_temp(t, td, l.p)) : FMISS;
    float thw = moist ? formula(wet_bulb_pot_temp(t, td, l.p)) : FMISS;
    float the = moist ? formula(eq_pot_temp(t, td, l.p)) : FMISS;
    float w = !missing(td) && !missing(l.p) ? formula(mix_ratio(td, l.p)) : FMISS;

    level_label(m1, ind, l.p);
    if (missing(l.p))
        MESS_print(m1, "%s", miss_dash ? "   - " : "     ");
    else
        MESS_print(m1, l.p < 10 ? "%4.1f " : "%4.0f ", l.p);
    column(m1, "%5.0f ", l.h, "      ", "    - ");
    column(m1, "%5.1f ", l.t, "      ", "    - ");
    column(m1, "%5.1f ", l.td, "      ", "    - ");
    column(m1, "%3.0f ", rh, "    ", "  - ");
    column(m2, "%4.1f ", dd, "     ", "   - ");
    column(m2, "%5.1f ", wb, "      ", "    - ");
    column(m1, "%3.0f ", l.dir, "    ", "  - ");
    column(m1, "%3.0f ", l.spd, "    ", "  - ");
    column(m2, "%5.1f ", theta, "      ", "    - ");
    column(m2, "%5.1f ", thv, "      ", "    - ");
    column(m2, "%5.1f ", thw, "      ", "    - ");
    column(m2, "%5.1f ", the, "      ", "    - ");
    column(m2, "%5.2f", w, "     ", "    -");
    MESS_print(m1, "\n");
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
    if (rel) MESS_print(m2, "   Storm motion: %3.0f at %3.0f knt\n", storm->dir, UPA_finite(storm->spd));
    for (int i = 0; i < 5; i++) {
        MESS_print(m1, "%s", left[i]);
        if (rel) {
            MESS_print(m2, "%s", right[i]);
            MESS_print(either, "\n");
        } else {
            MESS_print(m1, "\n");
        }
    }
}

void wind_row(M_type m1, M_type m2, int ind, const UPA_level &l, const WIND *storm)
{
    float u, v, su = FMISS, sv = FMISS;
    wind2vect(l.dir, l.spd, &u, &v);
    if (storm) wind2vect(storm->dir, storm->spd, &su, &sv);
    u = UPA_finite(u);
    v = UPA_finite(v);
    su = UPA_finite(su);
    sv = UPA_finite(sv);

    MESS_print(m1, "%3d  ", ind);
    if (missing(l.p)) MESS_print(m1, "     "); else MESS_print(m1, "%4.0f ", l.p);
    if (missing(l.h)) MESS_print(m1, "       "); else MESS_print(m1, "%5.0f  ", l.h);
    if (missing(l.dir)) MESS_print(m1, "    "); else MESS_print(m1, "%3.0f ", l.dir);
    if (missing(l.spd)) MESS_print(m1, "    "); else MESS_print(m1, "%3.0f ", l.spd);
    if (missing(u)) MESS_print(m1, "      "); else MESS_print(m1, "%5.1f ", u * KT_TO_MS);
    if (missing(v)) MESS_print(m1, "     "); else MESS_print(m1, "%5.1f", v * KT_TO_MS);
    if (missing(u) || missing(su) || missing(v) || missing(sv)) {
        MESS_print(m1, "\n");
        return;
    }
    float du = u - su, dv = v - sv, rd, rs;
    vect2wind(du, dv, &rd, &rs);
    rd = UPA_finite(rd);
    rs = UPA_finite(rs);
    if (missing(rd)) MESS_print(m2, " |     "); else MESS_print(m2, " | %3.0f ", rd);
    if (missing(rs)) MESS_print(m2, "    "); else MESS_print(m2, "%3.0f ", rs);
    if (missing(rd)) {
        MESS_print(m2, "      ");
        MESS_print(m2, "      ");
    } else {
        MESS_print(m2, "%5.1f ", du * KT_TO_MS);
        MESS_print(m2, "%5.1f ", dv * KT_TO_MS);
    }
    MESS_print(m1 | m2, "\n");
}

} // namespace

int UPA_print_level(M_type mess1, M_type mess2, int ind, const UPA_level *level)
{
    if (level)
        level_row(mess1, mess2, ind, *level);
    else
        level_header(mess1, mess2);
    return 0;
}

int UPA_print_wind(M_type mess1, M_type mess2, int ind, const UPA_level *level, const WIND *storm)
{
    if (level)
        wind_row(mess1, mess2, ind, *level, storm);
    else
        wind_header(mess1, mess2, storm);
    return 0;
}

int UPA_set_miss_dash(void)
{
    miss_dash = 1;
    return 0;
}
