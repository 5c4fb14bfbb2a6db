/* Level and wind table rows: the header and the rows of the level table
 * (significant levels, traces of levels) and of the wind-level table,
 * printed piece by piece at a basic and a derived message class.  State:
 * whether a missing value of a level row prints as a dash. */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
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
        int n = std::vsnprintf(buf_ + len_, sizeof buf_ - len_, format, args);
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

/* A formula result: missing when it is -9999 or not a finite number. */
float formula(float v) { return UPA_finite(v); }

/* One column of a level row: the value by its format, or the blank or
 * dashed filler of the column's width. */
void column(Line &line, M_type cls, const char *format, float v, const char *blank, const char *dash)
{
    if (missing(v))
        line.add(cls, "%s", miss_dash ? dash : blank);
    else
        line.add(cls, format, v);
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

void level_label(Line &line, M_type m1, int ind, float p)
{
    if (ind == -1 && p > 500) {
        line.add(m1, "SFC ");
        return;
    }
    for (const Label &l : labels)
        if (l.ind == ind) {
            line.add(m1, "%s", l.text);
            return;
        }
    line.add(m1, "%3d ", ind);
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

    Line line;
    level_label(line, m1, ind, l.p);
    if (missing(l.p))
        line.add(m1, "%s", miss_dash ? "   - " : "     ");
    else
        line.add(m1, l.p < 10 ? "%4.1f " : "%4.0f ", l.p);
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
    line.add(m1, "\n");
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
    if (rel) MESS_print(m2, "   Storm motion: %3.0f at %3.0f knt\n", storm->dir, UPA_finite(storm->spd));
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
    u = UPA_finite(u);
    v = UPA_finite(v);
    su = UPA_finite(su);
    sv = UPA_finite(sv);

    Line line;
    line.add(m1, "%3d  ", ind);
    if (missing(l.p)) line.add(m1, "     "); else line.add(m1, "%4.0f ", l.p);
    if (missing(l.h)) line.add(m1, "       "); else line.add(m1, "%5.0f  ", l.h);
    if (missing(l.dir)) line.add(m1, "    "); else line.add(m1, "%3.0f ", l.dir);
    if (missing(l.spd)) line.add(m1, "    "); else line.add(m1, "%3.0f ", l.spd);
    if (missing(u)) line.add(m1, "      "); else line.add(m1, "%5.1f ", u * KT_TO_MS);
    if (missing(v)) line.add(m1, "     "); else line.add(m1, "%5.1f", v * KT_TO_MS);
    if (missing(u) || missing(su) || missing(v) || missing(sv)) {
        line.add(m1, "\n");
        line.print();
        return;
    }
    float du = u - su, dv = v - sv, rd, rs;
    vect2wind(du, dv, &rd, &rs);
    rd = UPA_finite(rd);
    rs = UPA_finite(rs);
    if (missing(rd)) line.add(m2, " |     "); else line.add(m2, " | %3.0f ", rd);
    if (missing(rs)) line.add(m2, "    "); else line.add(m2, "%3.0f ", rs);
    if (missing(rd)) {
        line.add(m2, "      ");
        line.add(m2, "      ");
    } else {
        line.add(m2, "%5.1f ", du * KT_TO_MS);
        line.add(m2, "%5.1f ", dv * KT_TO_MS);
    }
    line.add(m1 | m2, "\n");
    line.print();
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
