/* thm_plt.cpp - the thermodynamic diagrams: the plot-type prompt, the
 * diagram plot (skew-T, Stuve, emagram, tephigram, rotated tephigram; the
 * hodograph is handed to hodo_plt) with its background, sounding and parcel
 * curves, wind barbs and values panel, and the diagram's events: value
 * readout, dragging a temperature or dew point, table reprints and the
 * switch to the hodograph.  State: the line spacings and panel switches of
 * the plot parameters, the prompt state, the rows of the left axis's
 * labels in the drawing under way and the editing state. */
#include "vezere.h"
#include "zem.h"
#include "zemupa.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr M_type M_printd = 0x8;       /* interactive readouts */
constexpr M_type M_debugd = 0x10000000;
constexpr float KELVIN = 273.15f;
/* Index loops stop here at the latest, whatever a spacing makes of them. */
constexpr int MAX_LINES = 5000;
/* The axis labels' height, as a share of the vertical window size. */
constexpr float AXIS_TEXT = 0.02f;
/* The second row under the frame (mixing ratios, "mb") hangs this many
 * text heights below it, a little apart from the first row so that a
 * descender above and a tall letter below stay clear. */
constexpr float ROW2_DROP = 1.25f;
/* A row hung by its top reaches down 160 font units to the foot of its
 * descenders, where a text height is the 105 from base to cap line. */
constexpr float GLYPH_DEPTH = 160.0f / 105.0f;
/* The margin under the frame holds both rows, descenders included, with
 * a quarter of a text height to spare: it is a share of the panel, the
 * whole view, whose height is the vertical window size on every device,
 * so the rows stay on the page whatever the device's shape. */
constexpr float BOTTOM_MARGIN = AXIS_TEXT * (ROW2_DROP + GLYPH_DEPTH + 0.25f);
constexpr float TOP_MARGIN = 0.04f;
/* Room a text fitted to a margin leaves at the view's edge, in text
 * heights: its strokes' width reaches a little past its glyphs' cells. */
constexpr float STROKE_PAD = 0.1f;
/* The vertical window size of dravik's default page (landscape letter,
 * 756 by 576 points): the values panel's texts and the offsets in the
 * margins were sized for a frame that tall and keep their sizes on the
 * default window too. */
constexpr float DEFAULT_VIEW = 576.0f / 756.0f;

int therm_type = 62;                   /* diagram the hodograph switch returns to */
int data = 9;                          /* values panel: 0 none, 1-2 short, above 2 full */
int par = 1;                           /* draw the lifted parcel */
float pline = 50;                      /* isobar spacing, hPa */
float tline = 10;                      /* isotherm spacing, C */
float oline = 10;                      /* dry adiabat spacing, K */
float eline = 10;                      /* moist adiabat spacing, K */
float mline = 0;                       /* mixing-ratio spacing, g/kg; 0 or below the fixed list */
constexpr int NUM_MIX = 15;
const float sat_mix[NUM_MIX] = {0.1f, 0.2f, 0.6f, 1, 2, 3, 4, 5, 7.5f, 10, 15, 20, 25, 30, 40};
const int mix_plot[NUM_MIX] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1};

const MENU_item plot_menu[] = {
    {"New station",       "sta",   0, {1}},
    {"Skew T log P",      "skewt", 1, {1}},
    {"Emagram",           "ema",   2, {1}},
    {"Tephigram",         "teph",  3, {1}},
    {"Rotated Tephigram", "rteph", 4, {1}},
    {"Stuve",             "stuve", 5, {1}},
    {"Hodograph",         "hodo",  6, {1}},
    {nullptr,             nullptr, 0, {0}},
};
int plot_menu_type = 0;                /* menu variant shown */
int prompt = -1;                       /* -1 not asked yet, 1 asked from the menu, 0 done */

/* Heights of the left axis's pressure labels in the diagram being drawn,
 * as fractions of the frame's height: set by its axis labels, read by the
 * sounding's height labels, which keep out of their rows. */
std::vector<float> axis_rows;

int plev = 0;                          /* level being edited */
int code = 0;                          /* 1 between the pick and the release */
int mode = 1;                          /* 1 temperature edited, 0 dew point */

/* Default domains of the plot types. */
struct DiagramRow {
    int type, proj;
    float clat, clon, dx, dy;
    int nx, ny;
};
const DiagramRow diagrams[] = {
    {61, PROJ_stuve,  -80, 1050, 120, -950, 12, 11},
    {62, PROJ_skewt,  -50, 1050, 100, -950, 12, 11},
    {63, PROJ_ema,    -80, 1050, 120, -950, 12, 11},
    {64, PROJ_teph,   -40,  230, 100,   90, 12, 11},
    /* -80 to 50 C across; up the frame from the potential temperature of
     * 1050 hPa at -41 C to that of 100 hPa at -38 C (550 and 50 hPa on the
     * left edge): surface air colder than that or a warmer 100 hPa level
     * are rare, and the isobars slope up to the right, so a frame that
     * reached 1050 hPa at -80 C left its lower right empty */
    {65, PROJ_rteph,  -80,   50, 130,  500, 12, 11},
    {69, PROJ_polar, -150, -150, 300,  300, 11, 11},
};

bool known(float v) { return v != MISSING && std::isfinite(v); }

/* A point of the diagram: no missing temperature and no pressure at or
 * below 0 is handed to the transforms. */
bool to_plot(float t, float p, Gpt *pt)
{
    if (!known(t) || !known(p) || p <= 0) return false;
    float x = MISSING, y = MISSING;
    if (!MAP_tran(t, p, &x, &y) || !known(x) || !known(y)) return false;
    *pt = {x, y};
    return true;
}

/* Polylines of the valid points: a point that cannot be placed ends a
 * piece instead of bridging to another. */
struct Curve {
    std::vector<Gpt> pts;
    void add(float t, float p)
    {
        Gpt pt;
        if (to_plot(t, p, &pt)) pts.push_back(pt);
        else flush();
    }
    void flush()
    {
        if (pts.size() >= 2) gpolyline(static_cast<int>(pts.size()), pts.data());
        pts.clear();
    }
};

const char *inv_default(const char *normal, const char *inverted)
{
    return gget_inverse() ? inverted : normal;
}

/* The extent of the current view in temperatures and pressures. */
struct Extent {
    float tl, ptop, tr, pbot;          /* upper-left and lower-right corners */
    float t0, t1, p0, p1;              /* truncated to 10 C and 50 hPa */
    float tl2;                         /* temperature at the lower-left corner */
};

bool get_extent(Extent *e)
{
    MAP_limits lim;
    MAP_get_limits(&lim);
    float unused;
    MAP_untran(lim.x_min, lim.y_max, &e->tl, &e->ptop);
    MAP_untran(lim.x_max, lim.y_min, &e->tr, &e->pbot);
    MAP_untran(lim.x_min, lim.y_min, &e->tl2, &unused);
    int proj = MAP_get_proj();
    if (proj == PROJ_teph) e->pbot += 100;
    if (proj == PROJ_rteph) e->pbot = 1100;
    /* an extent the transforms could not give draws nothing */
    for (float v : {e->tl, e->ptop, e->tr, e->pbot, e->tl2})
        if (!known(v) || std::fabs(v) > 1e5f) return false;
    if (e->ptop <= 0 || e->pbot <= 0) return false;
    e->t0 = std::trunc(e->tl / 10) * 10;
    e->t1 = std::trunc(e->tr / 10) * 10;
    e->p0 = std::trunc(e->ptop / 50) * 50;
    e->p1 = std::trunc(e->pbot / 50) * 50;
    return true;
}

/* The y of pressure p at the left or right edge: the edge temperature is
 * corrected three times on the tephigram, whose isobars are not level. */
bool edge_point(float p, float t_edge, float x_edge, Gpt *pt)
{
    if (!to_plot(t_edge, p, pt)) return false;
    if (MAP_get_proj() == PROJ_teph) {
        for (int i = 0; i < 3; i++) {
            float t = MISSING, pp = MISSING;
            MAP_untran(x_edge, pt->y, &t, &pp);
            if (!to_plot(t, p, pt)) return false;
        }
    }
    /* the point on the edge at that height (the skew-T's corner isotherm
     * leaves the edge above the bottom) */
    pt->x = x_edge;
    return true;
}

/* ---- Background ---- */

void draw_isobars(const Extent &e)
{
    for (int i = 0; i < MAX_LINES; i++) {
        float p = e.p1 - i * pline;
        if (p < e.p0) break;
        for (int k = 0; k < MAX_LINES; k++) {
            float t = e.tl + 10.0f * k;
            if (!(t < e.tr)) break;
            Curve c;
            c.add(t, p);
            c.add(t + 10, p);
            c.flush();
        }
    }
}

void draw_isotherms(const Extent &e)
{
    for (int i = 0; i < MAX_LINES; i++) {
        float t = e.t0 + i * tline;
        if (t > e.t1) break;
        Curve c;
        c.add(t, e.ptop);
        c.add(t, e.pbot);
        c.flush();
    }
}

float dryad(float theta, float p) { return temp_on_dryad(theta, p) - KELVIN; }

void draw_dry_adiabats(const Extent &e)
{
    for (int i = 0; i < MAX_LINES; i++) {
        float theta = 203.15f + i * oline;
        if (theta > 393.15f + 1e-3f) break;
        Curve c;
        c.add(dryad(theta, e.pbot), e.pbot);
        for (float p = e.pbot - 100; p >= e.ptop; p -= 50) c.add(dryad(theta, p), p);
        c.add(dryad(theta, e.ptop), e.ptop);
        c.flush();
    }
}

/* A temperature of the formulas in C; a missing one stays missing. */
float celsius(float kelvin) { return known(kelvin) ? kelvin - KELVIN : MISSING; }

float satad(float thetae, float p) { return celsius(temp_on_satad(thetae, p)); }

/* The equivalent potential temperatures of the moist adiabats drawn. */
std::vector<float> moist_adiabats()
{
    std::vector<float> list;
    for (int i = 0; i < MAX_LINES; i++) {
        float t = 253.15f + i * eline;
        if (t > 313.15f + 1e-3f) break;
        list.push_back(thetae_on_satad(t, 1000));
    }
    return list;
}

/* The mixing ratios drawn: the fixed list, or from 40 down by mline. */
std::vector<float> mix_lines()
{
    std::vector<float> list;
    if (mline <= 0) return std::vector<float>(sat_mix, sat_mix + NUM_MIX);
    for (int i = 0; i < MAX_LINES; i++) {
        float w = 40 - i * mline;
        if (!(w > 0)) break;
        list.push_back(w);
    }
    return list;
}

float mixrat(float w, float p) { return celsius(temp_on_mixrat(w, p)); }

/* Lines of a family (moist adiabats, mixing ratios) from pbot upwards:
 * the first step is drop hPa, then 50 hPa while above ptop - 25 and 125. */
void draw_family(const std::vector<float> &values, float (*temp)(float value, float p), float drop,
                 const Extent &e)
{
    for (float v : values) {
        Curve c;
        c.add(temp(v, e.pbot), e.pbot);
        for (float p = e.pbot - drop; p > e.ptop - 25 && p > 125; p -= 50) c.add(temp(v, p), p);
        c.flush();
    }
}

void draw_moist_adiabats(const Extent &e) { draw_family(moist_adiabats(), satad, 100, e); }
void draw_mix_lines(const Extent &e) { draw_family(mix_lines(), mixrat, 50, e); }

/* Writes a text at a point of transform 1 (the whole view), where the
 * margins are, and returns to the diagram's transform 2.  A text that
 * would run into one written before in this drawing is left out (false). */
bool text_in_view(float x, float y, const char *text)
{
    gsel_norm_tran(1);
    const bool put = PLT_text_put(x, y, text) != 0;
    gsel_norm_tran(2);
    return put;
}

/* The vertical window size the frame stands for: that of a view whose
 * whole height the frame and its margins take.  It is the vertical
 * window size itself on a view at least as wide as the frame's shape
 * asks, and less on a narrower one (a portrait page, a tall window),
 * whose side margins, shares of its width, are narrower too: texts sized
 * by it keep to the margins on every device. */
float frame_view()
{
    Glim box;
    PLT_get_view(&box);
    const float whole = GPH_get_vert_win_size();
    const float v = (box.y_max - box.y_min) / (1 - BOTTOM_MARGIN - TOP_MARGIN);
    return v > 0 && std::isfinite(v) ? std::min(v, whole) : whole;
}

/* The share of their sizes that texts and offsets sized for the default
 * page keep: all on the default page and window, less on a smaller
 * frame. */
float default_share() { return std::min(1.0f, frame_view() / DEFAULT_VIEW); }

/* A label at a diagram point, in transform 1; only inside the limits. */
void label_at(const Gpt &pt, float y1, const char *text, bool use_y1)
{
    if (!MAP_in_domain(pt.x, pt.y)) return;
    text_in_view(xW_trans(pt.x, 2, 1), use_y1 ? y1 : yW_trans(pt.y, 2, 1), text);
}

void label_bottom(float t, float pbot, float y1, const char *text)
{
    Gpt pt;
    if (to_plot(t, pbot, &pt)) label_at(pt, y1, text, true);
}

/* The quantities whose lines meet the bottom edge. */
enum Quantity { TEMPERATURE, THETA, PRESSURE };

/* The temperature, potential temperature or pressure of the diagram point
 * (x, y); MISSING where it has none. */
float value_at(float x, float y, Quantity q)
{
    float t = MISSING, p = MISSING;
    MAP_untran(x, y, &t, &p);
    if (!known(t) || !known(p) || p <= 0) return MISSING;
    return q == THETA ? pot_temp(t + KELVIN, p) : q == PRESSURE ? p : t;
}

/* Where along the bottom edge a quantity takes a value, as x of transform
 * 2: each that changes along the bottom of a diagram changes steadily
 * there, so halving finds it.  False when the value lies beyond the
 * corners, or the quantity is the same all along (the isobaric bottom of
 * most diagrams). */
bool bottom_crossing(float value, Quantity q, float *x)
{
    MAP_limits lim;
    MAP_get_limits(&lim);
    float lo = lim.x_min, hi = lim.x_max;
    float vlo = value_at(lo, lim.y_min, q), vhi = value_at(hi, lim.y_min, q);
    if (!known(vlo) || !known(vhi) || vlo == vhi) return false;
    const bool rising = vhi > vlo;
    /* a value at a corner counts, whatever the transforms round */
    const float slack = 1e-4f * std::fabs(vhi - vlo);
    if (rising ? value < vlo - slack || value > vhi + slack : value > vlo + slack || value < vhi - slack)
        return false;
    for (int i = 0; i < 40; i++) {
        float mid = 0.5f * (lo + hi), v = value_at(mid, lim.y_min, q);
        if (!known(v)) return false;
        if ((v < value) == rising) lo = mid;
        else hi = mid;
    }
    *x = 0.5f * (lo + hi);
    return true;
}

/* A label at the height y1 (in transform 1) where a value meets the
 * bottom edge. */
void label_crossing(float value, Quantity q, float y1, const char *text)
{
    float x;
    if (bottom_crossing(value, q, &x)) text_in_view(xW_trans(x, 2, 1), y1, text);
}

struct Texts {
    Gattribs pres, temp, dry, moist, mix;
};

/* The axis labels.  Units are written before the numbers of their rows,
 * and a number that would run into a text already written is left out.
 * Temperatures (and on the tephigram the potential temperatures, whose
 * isolines are its other axis) are labelled where they meet the bottom
 * edge; on the tephigram, whose bottom is no isobar, they fill the row
 * that holds the mixing ratios on the other diagrams. */
void draw_labels(const Extent &e, const Texts &tx, const Glim &box)
{
    float height = AXIS_TEXT * frame_view();
    const float off = 0.01f * default_share();   /* labels of the left axis from the frame */
    if (tx.pres.color >= 0) {
        /* the pressures ("%4.0f": four figures, or a blank and three)
         * take no more than the margin's room */
        GPH_text_attr(&tx.pres, height);
        Glim panel;
        GPH_get_view_size(&panel);
        float wide = 0;
        for (const char *p : {"1000", " 900"}) wide = std::max(wide, gtext_width(p, height));
        const float room = box.x_min - panel.x_min - off - STROKE_PAD * height;
        if (wide > room && room > 0) height *= room / wide;
    }
    const bool teph = MAP_get_proj() == PROJ_teph;
    const float row2 = box.y_min - ROW2_DROP * height;
    char text[32];
    if (tx.pres.color >= 0) {
        GPH_text_attr(&tx.pres, height);
        GPH_text_align(GRIGHT_HOR, GTOP_VERT);
        /* under the pressure column, clear of the temperature row */
        text_in_view(box.x_min - off, row2, "mb");
        GPH_text_align(GRIGHT_HOR, GHALF_VERT);
        MAP_limits lim;
        MAP_get_limits(&lim);
        float start = std::trunc(e.p1 / 100) * 100;
        for (int i = 0; i < MAX_LINES; i++) {
            float p = start - i * 2 * pline;
            if (p < e.p0) break;
            std::snprintf(text, sizeof(text), "%4.0f", p);
            Gpt pt;
            if (edge_point(p, e.tl2, lim.x_min, &pt) && MAP_in_domain(pt.x, pt.y)) {
                const float y1 = yW_trans(pt.y, 2, 1);
                text_in_view(box.x_min - off, y1, text);
                if (box.y_max > box.y_min) axis_rows.push_back((y1 - box.y_min) / (box.y_max - box.y_min));
            } else if (MAP_get_proj() == PROJ_rteph && p <= 1050) {
                /* the rotated tephigram's lower isobars leave through the
                 * bottom edge: labelled there, just inside the frame, and
                 * unpadded, as they stand side by side */
                std::snprintf(text, sizeof(text), "%.0f", p);
                GPH_text_align(GCENTER_HOR, GBOTTOM_VERT);
                label_crossing(p, PRESSURE, box.y_min + 0.25f * height, text);
                GPH_text_align(GRIGHT_HOR, GHALF_VERT);
            }
        }
    }
    if (tx.temp.color >= 0) {
        GPH_text_attr(&tx.temp, height);
        GPH_text_align(GCENTER_HOR, GTOP_VERT);
        text_in_view(box.x_max, box.y_min, "C");
        for (int i = 0; i < MAX_LINES; i++) {
            float t = e.t0 + i * tline;
            if (!(t < e.t1)) break;
            std::snprintf(text, sizeof(text), "%3.0f", t);
            label_crossing(t, TEMPERATURE, box.y_min, text);
        }
    }
    if (tx.dry.color >= 0) {
        GPH_text_attr(&tx.dry, height);
        GPH_text_align(GCENTER_HOR, teph ? GTOP_VERT : GBASE_VERT);
        const float y1 = teph ? row2 : box.y_min;
        text_in_view(box.x_max, y1, "K");
        for (int i = 0; i < MAX_LINES; i++) {
            float theta = 203.15f + i * oline;
            if (theta > 373.15f + 1e-3f) break;
            std::snprintf(text, sizeof(text), "%3.0f", theta);
            label_crossing(theta, THETA, y1, text);
        }
    }
    if (tx.moist.color >= 0) {
        GPH_text_attr(&tx.moist, height);
        GPH_text_align(GCENTER_HOR, GTOP_VERT);
        float p = e.ptop < 150 ? 150 : e.ptop;
        for (float thetae : moist_adiabats()) {
            Gpt pt;
            std::snprintf(text, sizeof(text), "%3.0f", thetae);
            if (to_plot(satad(thetae, p), p, &pt)) label_at(pt, 0, text, false);
        }
    }
    if (tx.mix.color >= 0) {
        GPH_text_attr(&tx.mix, height);
        GPH_text_align(GCENTER_HOR, GTOP_VERT);
        if (mline <= 0) {
            label_bottom(e.tr, e.pbot, row2, "g/kg");
            for (int i = 0; i < NUM_MIX; i++) {
                if (!mix_plot[i]) continue;
                std::snprintf(text, sizeof(text), "%3.1f", sat_mix[i]);
                label_bottom(mixrat(sat_mix[i], e.pbot), e.pbot, row2, text);
            }
        } else {
            for (float w : mix_lines()) {
                std::snprintf(text, sizeof(text), "%3.1f", w);
                label_bottom(mixrat(w, e.pbot), e.pbot, row2, text);
            }
        }
    }
}

/* ---- Sounding ---- */

void draw_levels(const UPA_level *sm, int num, bool dew)
{
    Curve c;
    for (int i = 0; i < num; i++) {
        float v = dew ? sm[i].td : sm[i].t;
        Gpt pt;
        if (to_plot(v, sm[i].p, &pt)) c.pts.push_back(pt);
    }
    c.flush();
}

/* Whether the parcel starts under the ground, where the analysis lifts
 * none: neither its curve nor its indices are shown. */
bool parcel_below_ground(const UPA_level *start)
{
    const UPA_level *sfc = THERM_get_sfc();
    return start && sfc && known(start->p) && known(sfc->p) && start->p > sfc->p;
}

/* The lifted parcel from its start level.  A parcel without temperature,
 * dew point or condensation level is not drawn: its dry part would run
 * through 0 hPa. */
void draw_parcel(UPA_level *sm, int num)
{
    UPA_level *start = THERM_get_parcel();
    if (!start || !known(start->p) || start->p <= 0 || parcel_below_ground(start)) return;
    if (!known(start->t) || !known(start->td)) {
        UPA_level res;
        UPA_level_init(&res);
        UPA_interp(sm, num, 100, start->p, &res);
        if (!known(start->t)) start->t = res.t;
        if (!known(start->td)) start->td = res.td;
    }
    float t = start->t, td = start->td, ps = start->p;
    if (!known(t) || !known(td)) return;
    float pc = lcl_pres(t + KELVIN, td + KELVIN, ps);
    if (!known(pc) || pc <= 0) return;
    float tc = lcl_temp(t + KELVIN, ps, pc);
    if (!known(tc)) return;
    float thetae = thetae_on_satad(tc, pc);
    float theta = pot_temp(t + KELVIN, ps);
    Curve c;
    c.add(t, ps);
    float p = ps - 25;
    for (; p > pc; p -= 25) c.add(dryad(theta, p), p);
    c.add(tc - KELVIN, pc);
    for (; p > 100; p -= 25) c.add(satad(thetae, p), p);
    c.flush();
}

/* Length of the barbs in transform 1, and how far past its base a barb
 * can reach: the staff, the first barb leaning 0.12 beyond its tip, and
 * the feathers half a staff out to the side. */
constexpr float BARB_SIZE = 0.045f;
const float BARB_REACH = BARB_SIZE * std::hypot(1.12f, 0.5f);

/* The y extent above and below its base of a barb from dir: the staff
 * points to where the wind comes from, the feathers to its right. */
void barb_extent(float dir, float *up, float *down)
{
    const float a = std::sin(dir * 0.017453293f), b = std::cos(dir * 0.017453293f);
    *up = BARB_SIZE * (std::max(0.0f, 1.12f * b) + std::max(0.0f, -0.5f * a));
    *down = -BARB_SIZE * (std::min(0.0f, 1.12f * b) + std::min(0.0f, -0.5f * a));
}

/* The height on the diagram at which the barb or the height of pressure
 * p stands, as a point of the edge at x_edge, whose corner temperature is
 * t_edge: the height of the isobar there.  The rotated tephigram's
 * isobars slope up to the right, so steeply that an edge holds only some
 * of them; there a level stands level with the sounding's temperature at
 * its pressure, or where no temperature is known, with the pressure
 * scale on the left edge. */
bool level_point(float p, UPA_level *sm, int num, const Extent &e, float t_edge, float x_edge, Gpt *pt)
{
    if (MAP_get_proj() != PROJ_rteph) return edge_point(p, t_edge, x_edge, pt);
    UPA_level res;
    UPA_level_init(&res);
    if (sm && num > 0) UPA_interp(sm, num, 100, p, &res);
    if (known(res.t) && to_plot(res.t, p, pt)) {
        pt->x = x_edge;
        return true;
    }
    MAP_limits lim;
    MAP_get_limits(&lim);
    if (!edge_point(p, e.tl2, lim.x_min, pt)) return false;
    pt->x = x_edge;
    return true;
}

/* Barbs in a column inside the right edge, so that none reaches out of the
 * frame; a level near the top or bottom has its barb moved in just far
 * enough to stay inside.  On the rotated tephigram, where they stand level
 * with the curve, the whole troposphere may take a fifth of the frame's
 * height (its potential temperature grows little): a barb closer than half
 * a barb's length to the one below is left out. */
void draw_barbs(const UPA_level *wm, int num, UPA_level *sm, int snum, const Extent &e, const Glim &box)
{
    MAP_limits lim;
    MAP_get_limits(&lim);
    const float column = box.x_max - BARB_REACH;
    const bool spread = MAP_get_proj() == PROJ_rteph;
    float last_h = MISSING, last_y1 = MISSING;
    for (int i = 0; i < num; i++) {
        const UPA_level &lev = wm[i];
        bool barb = i == 0 || !known(lev.h) || !known(last_h) || lev.h >= last_h + 200;
        if (!barb) continue;
        Gpt pt;
        const bool placed = level_point(lev.p, sm, snum, e, e.tr, lim.x_max, &pt);
        float y1 = placed ? yW_trans(pt.y, 2, 1) : MISSING;
        if (spread && placed && known(last_y1) && std::fabs(y1 - last_y1) < 0.5f * BARB_SIZE) continue;
        last_h = lev.h;
        if (!placed || !MAP_in_domain(lim.x_max, pt.y)) continue;
        last_y1 = y1;
        gsel_norm_tran(1);
        if (known(lev.dir) && known(lev.spd) && lev.spd > 0) {
            float up, down;
            barb_extent(lev.dir, &up, &down);
            y1 = std::clamp(y1, box.y_min + down, std::max(box.y_min + down, box.y_max - up));
            GPH_mark(column, y1);
            WIND_barb(column, y1, lev.dir, lev.spd, BARB_SIZE, 0);
        } else {
            GPH_mark(column, y1);
            if (known(lev.dir) && known(lev.spd)) GPH_circle(column, y1, 0.003f);
        }
        gsel_norm_tran(2);
    }
}

/* Height labels of the rotated tephigram stand level with the curve, so
 * their spacing follows the sounding: a label closer than this fraction
 * of the frame's height to the one kept below it is left out.  A
 * fraction of the frame, not of the text, makes every device keep the
 * same labels; on every page and window shape the diagrams are drawn on
 * it is also half a text height more than the labels take. */
constexpr float HEIGHT_STEP = 0.028f;

/* Nor does a height label stand closer than this fraction of the frame's
 * height to a pressure label of the left axis, where it would read as
 * that pressure's height.  Decided in the frame, as HEIGHT_STEP, so that
 * every device keeps the same labels: on the page and window shapes the
 * diagrams are drawn on (frames 0.69 to 0.73 high) it keeps the rows of
 * the heights (0.012 high) and of the axis labels (0.016) apart. */
constexpr float AXIS_ROW = 0.02f;

/* Whether a height label at frac of the frame's height would stand in the
 * row of a pressure label of the left axis. */
bool beside_axis_label(float frac)
{
    return std::any_of(axis_rows.begin(), axis_rows.end(),
                       [frac](float row) { return std::fabs(frac - row) < AXIS_ROW; });
}

/* Heights along the left edge, each kept whole inside the frame and
 * level with its isobar or, on the rotated tephigram, with the curve,
 * where they are thinned by the frame's height and kept out of the rows
 * of the axis labels.  Every one goes through the drawing's text
 * registry. */
void draw_heights(UPA_level *sm, int num, const Extent &e, const Glim &box, const Gattribs &wind)
{
    MAP_limits lim;
    MAP_get_limits(&lim);
    const bool rteph = MAP_get_proj() == PROJ_rteph;
    const float box_h = box.y_max - box.y_min;
    float last_frac = MISSING;
    const float share = default_share();
    GPH_text_attr(&wind, 0.012f * share);
    GPH_text_align(GLEFT_HOR, GHALF_VERT);
    for (int hpa = 1000; hpa >= 50; hpa -= 50) {
        UPA_level res;
        UPA_level_init(&res);
        UPA_interp(sm, num, 100, static_cast<float>(hpa), &res);
        if (!known(res.h)) continue;
        Gpt pt;
        if (!level_point(static_cast<float>(hpa), sm, num, e, e.tl2, lim.x_min, &pt) || !MAP_in_domain(pt.x, pt.y))
            continue;
        char text[32];
        std::snprintf(text, sizeof(text), "%.0f m", res.h);
        float x1 = box.x_min + 0.01f * share, y1 = yW_trans(pt.y, 2, 1);
        const float frac = box_h > 0 ? (y1 - box.y_min) / box_h : 0;
        if (rteph && ((known(last_frac) && std::fabs(frac - last_frac) < HEIGHT_STEP) || beside_axis_label(frac)))
            continue;
        gsel_norm_tran(1);
        Glim ext;
        if (ginq_text_extent(x1, y1, text, &ext) == 0) {
            if (ext.y_max > box.y_max) y1 -= ext.y_max - box.y_max;
            if (ext.y_min < box.y_min) y1 += box.y_min - ext.y_min;
        }
        gsel_norm_tran(2);
        if (text_in_view(x1, y1, text)) last_frac = frac;
    }
}

/* ---- Values panel ---- */

/* Which rows a panel level shows: always, or with the full panel. */
enum { SHOW_ALL = 0, SHOW_FULL = 3 };

struct PanelRow {
    const char *format;
    int show;
    float (*value)(const THERM_values *v);
    const char *none = nullptr;   /* shown for a value of -1 ("none"), or null */
};

#define ROW(fmt, show, expr) {fmt, show, []([[maybe_unused]] const THERM_values *v) -> float { return expr; }}
#define ROW_NONE(fmt, show, expr, none) \
    {fmt, show, []([[maybe_unused]] const THERM_values *v) -> float { return expr; }, none}
const PanelRow panel_top[] = {
    ROW("LAT:%2.1f", SHOW_ALL, v->lat),
    ROW("LON:%2.1f", SHOW_ALL, v->lon),
    ROW("EL:%1.0f",  SHOW_ALL, v->elev),
    ROW("TP:%1.0f",  SHOW_ALL, THERM_get_trop()->p),
    ROW("MW:%1.0f",  SHOW_ALL, THERM_get_mwnd()->p),
};
const PanelRow panel_mid[] = {
    ROW("PW:%3.2f",   SHOW_FULL, v->precip),
    ROW("RH:%2.1f",   SHOW_FULL, v->mean_rh),
    ROW("MAXT:%2.1f", SHOW_FULL, v->max_t),
    ROW("TH:%1.0f",   SHOW_FULL, v->thick),
    ROW("L57:%2.1f",  SHOW_FULL, v->lapse57),
    ROW("LCL:%1.0f",  SHOW_ALL,  v->plcl),
    ROW("LI:%2.1f",   SHOW_ALL,  v->li),
    ROW("SI:%2.1f",   SHOW_FULL, v->si),
    ROW("TT:%1.0f",   SHOW_ALL,  v->tt),
    ROW("KI:%1.0f",   SHOW_FULL, v->k),
    ROW("SW:%1.0f",   SHOW_FULL, v->sweat),
    ROW("EI:%2.1f",   SHOW_FULL, v->ei),
};
const PanelRow panel_parcel[] = {
    ROW("CAPE:%1.0f", SHOW_FULL, v->parcel.Bplus),
    ROW_NONE("CINH:%1.0f", SHOW_FULL, v->parcel.Bminus, "CINH: none"),
    ROW("LCL:%1.0f",  SHOW_FULL, v->parcel.plcl),
    ROW("CAP:%2.1f",  SHOW_FULL, v->parcel.cap),
    ROW_NONE("LFC:%1.0f",  SHOW_FULL, v->parcel.lfc, "LFC: none"),
    ROW("EL:%1.0f",   SHOW_FULL, v->parcel.el),
    ROW("MPL:%1.0f",  SHOW_FULL, v->parcel.mpl),
};
const PanelRow panel_wind[] = {
    ROW("HEL:%1.0f",  SHOW_FULL, v->helicity.tot_hel),
    /* in 10^-3/s, the tables' unit: a shear in 1/s shows 0.0 */
    ROW("SHR+:%2.1f", SHOW_FULL, v->shear.pos_shr == MISSING ? MISSING : 1000 * v->shear.pos_shr),
    ROW("SRDS:%1.0f", SHOW_FULL, v->helicity.dir_shr),
    ROW("EHI:%2.1f",  SHOW_FULL, v->ehi),
    ROW("BRN:%2.1f",  SHOW_FULL, v->brn),
    ROW("BSHR:%1.0f", SHOW_FULL, v->bshear),
};
#undef ROW
#undef ROW_NONE

/* The panel's rows from the top down; an empty one is a row left blank. */
struct Panel {
    std::vector<std::string> lines;
    void text(const char *s) { lines.emplace_back(s); }
    void value(const char *format, float v)
    {
        if (v == MISSING || !std::isfinite(v)) return;
        char s[40];
        std::snprintf(s, sizeof(s), format, v);
        text(s);
    }
    void rows(const PanelRow *rows, int n, const THERM_values *v)
    {
        for (int i = 0; i < n; i++) {
            if (rows[i].show != SHOW_ALL && data < SHOW_FULL) continue;
            const float val = rows[i].value(v);
            if (rows[i].none && val == -1) text(rows[i].none);
            else value(rows[i].format, val);
        }
    }
};

/* ---- Events ---- */

void print_readout(float x, float y)
{
    /* outside the frame there is no diagram to read */
    if (!MAP_in_domain(x, y)) return;
    float t = MISSING, p = MISSING;
    MAP_untran(x, y, &t, &p);
    float o = MISSING, oe = MISSING, w = MISSING;
    if (known(t) && known(p) && p > 0) {
        o = pot_temp(t + KELVIN, p);
        oe = thetae_on_satad(t + KELVIN, p);
        w = mix_ratio(t + KELVIN, p);
    }
    MESS_print(M_printd, "T:%5.1f P:%6.1f O:%5.1f Oe:%5.1f W:%5.2f\n", t, p, o, oe, w);
    UPA_level res;
    UPA_level_init(&res);
    if (known(p) && p > 0) UPA_interp(THERM_get_SM(), THERM_get_SM_num(), 100, p, &res);
    if (known(res.t)) MESS_print(M_printd, "SND-T: %5.1f ", res.t);
    if (known(res.td)) MESS_print(M_printd, "TD: %5.1f ", res.td);
    if (known(res.h)) MESS_print(M_printd, "H: %5.0fm = %5.0fft", res.h, res.h * 3.2808);
    MESS_print(M_printd, "\n");
}

float edited(const UPA_level &lev, int m) { return m ? lev.t : lev.td; }

/* The level nearest to p in pressure that has a temperature, searched
 * from the first level not below p: -1 when no level has one. */
int pick_level(const UPA_level *sm, int num, float p)
{
    if (num <= 0) return -1;
    int i = 1;
    while (i < num && sm[i].p > p) i++;
    if (i >= num) i = num - 1;
    int below = -1, above = -1;
    for (int j = i - 1; j >= 0 && below < 0; j--)
        if (known(sm[j].t)) below = j;
    for (int k = i; k < num && above < 0; k++)
        if (known(sm[k].t)) above = k;
    if (below < 0) return above;
    if (above < 0) return below;
    return std::fabs(sm[below].p - p) < std::fabs(sm[above].p - p) ? below : above;
}

void start_drag(float x, float y)
{
    float t = MISSING, p = MISSING;
    MAP_untran(x, y, &t, &p);
    UPA_level *sm = THERM_get_SM();
    int num = THERM_get_SM_num();
    if (!sm || !known(p)) return;
    int lev = pick_level(sm, num, p);
    if (lev < 0) return;
    plev = lev;
    code = 1;
    const UPA_level &l = sm[lev];
    mode = (!known(l.td) || t > (l.t + l.td) / 2) ? 1 : 0;

    Gpt pts[3];
    int n = 0;
    if (!to_plot(edited(l, mode), l.p, &pts[n])) {
        code = 0;
        return;
    }
    n++;
    for (int j = lev - 1; j >= 0; j--)
        if (to_plot(edited(sm[j], mode), sm[j].p, &pts[n])) {
            n++;
            break;
        }
    for (int k = lev + 1; k < num; k++)
        if (to_plot(edited(sm[k], mode), sm[k].p, &pts[n])) {
            n++;
            break;
        }
    gset_rubber_band(3);
    gset_rubber_band_points(pts, n, 2);
    float lo = mode ? (known(l.td) ? l.td : l.t - 20) : l.td - 20;
    float hi = mode ? l.t + 20 : l.t;
    Gpt lim[2];
    if (to_plot(lo, l.p, &lim[0]) && to_plot(hi, l.p, &lim[1])) gset_rubber_band_limits(lim);
}

void end_drag(float x, float y)
{
    code = 0;
    UPA_level *sm = THERM_get_SM();
    if (!sm || plev < 0 || plev >= THERM_get_SM_num()) return;
    float t = MISSING, p = MISSING;
    MAP_untran(x, y, &t, &p);
    if (!known(t)) return;
    if (mode) sm[plev].t = t;
    else sm[plev].td = t;
    THERM_calc();
    THERM_plot_values();
}

} // namespace

/* ---- The plot-type prompt ---- */

int THERM_prompt_plot_type(void)
{
    if (prompt == 0) return 0;
    if (prompt != 1 && FLAG_get(FL_plot_type) > 0) {
        prompt = 0;
        return FLAG_get(FL_plot_type) == PLOT_none ? 0 : 1;
    }
    char answer[PROMPT_LEN] = "skewt";
    int choice = 1;
    if (!FLAG_batch())
        choice = MENU_process("Type of sounding plot", plot_menu, plot_menu_type, "Enter the plot type: ",
                              answer, MENU_EXIT | MENU_BACK);
    MESS_print(M_debugd, "MENU: %d %s\n", choice, answer);
    RES_conv_data(answer, nullptr, CV_plot_type);
    int type = FLAG_get(FL_plot_type);
    therm_type = (type == 61 || type == 63 || type == 64) ? type : 62;
    if (type == PLOT_none) return 0;
    if (choice == 0) {
        if (!RES_get("identifier")) UPA_set_prompt(1);
        return 0;
    }
    if (choice < 0) ZEM_exit(0);
    prompt = FLAG_batch() ? 0 : 1;
    return 1;
}

/* ---- The diagram plot ---- */

int THERM_default_domain(int plot_type, Domain *domain)
{
    DOM_init(domain);
    const DiagramRow *row = &diagrams[1];   /* any other type: the skew-T */
    for (const DiagramRow &r : diagrams)
        if (r.type == plot_type) row = &r;
    domain->proj = row->proj;
    domain->clat = row->clat;
    domain->clon = row->clon;
    domain->dx = row->dx;
    domain->dy = row->dy;
    domain->nx = row->nx;
    domain->ny = row->ny;
    return 0;
}

int THERM_check_domain(Domain *domain)
{
    if (!domain) return 0;
    for (const DiagramRow &r : diagrams)
        if (r.proj == domain->proj) FLAG_set(FL_plot_type, r.type);
    return 0;
}

int THERM_plot(Domain *domain)
{
    int type = FLAG_get(FL_plot_type);
    Domain dom;
    if (!domain || domain->proj == MISSING) THERM_default_domain(type, &dom);
    else dom = *domain;

    char title[PLT_LABEL_FORMAT_LEN];
    int wmo = THERM_get_wmo();
    if (wmo == MISSING || wmo == 99999) std::snprintf(title, sizeof(title), "%s Sounding", THERM_get_id());
    else std::snprintf(title, sizeof(title), "%s (%d) Sounding", THERM_get_id(), wmo);
    PLT_label_up_left(title);
    PLT_label_up_right(UPA_get_datim());
    PLT_set_callback(type == 69 ? HODO_callback : THERM_callback);

    bool opened = false;
    float aspect = DOM_aspect(&dom);
    if (gchk_graphics()) {
        PLT_reset(aspect);
    } else {
        THERM_plot_param();
        HODO_plot_param();
        PLT_set_view_offsets(0.05f, data != 0 ? 0.15f : 0.04f, BOTTOM_MARGIN, TOP_MARGIN);
        PLT_open(aspect);
        PLT_set_zoom_func(THERM_plot);
        PLT_set_resize_func(THERM_plot);
        opened = true;
    }
    Glim box;
    PLT_get_view(&box);
    MAP_limits view = {box.x_min, box.x_max, box.y_min, box.y_max};
    MAP_set_view(&view);
    MAP_setup(&dom);
    /* the diagram's and the sounding's texts are kept clear of each other */
    PLT_text_clear();
    if (type == 69) {
        HODO_diagram();
        HODO_data();
    } else {
        THERM_diagram();
        THERM_data();
    }
    THERM_plot_values();
    PLT_labels();
    PLT_dump(0);
    if (opened) PLT_close();
    return 0;
}

int THERM_diagram(void)
{
    axis_rows.clear();
    if (!FLAG_getplot(DRAW_grid)) return -1;
    Gattribs dashed, dotdash, small;
    ATTRIB_init(&dashed);
    dashed.style = 2;
    ATTRIB_init(&dotdash);
    dotdash.style = 4;
    ATTRIB_init(&small);
    small.expan = 0.8f;
    const char *mix_def = inv_default("yellow", "brown");
    Gattribs isobar = PLT_item_attr("color_therm", 1, "blue");
    Gattribs isotherm = PLT_item_attr("color_therm", 2, "blue");
    Gattribs dry = PLT_item_attr("color_therm", 3, "green");
    Gattribs moist = PLT_item_attr("color_therm", 4, "cyan", &dashed);
    Gattribs mix = PLT_item_attr("color_therm", 5, mix_def, &dotdash);
    Texts texts = {PLT_item_attr("color_thrmtxt", 1, "lblue", &small), PLT_item_attr("color_thrmtxt", 2, "lblue"),
                   /* the tephigram's potential temperatures are one of its axes */
                   PLT_item_attr("color_thrmtxt", 3, MAP_get_proj() == PROJ_teph ? "lblue" : "off"),
                   PLT_item_attr("color_thrmtxt", 4, "off"),
                   PLT_item_attr("color_thrmtxt", 5, mix_def)};

    PLT_mess("Thermo Diagram");
    gsel_norm_tran(2);
    Extent e;
    bool ok = get_extent(&e);
    struct Stage {
        const Gattribs *attr;
        void (*draw)(const Extent &);
    };
    const Stage stages[] = {
        {&isobar, draw_isobars}, {&isotherm, draw_isotherms}, {&dry, draw_dry_adiabats},
        {&moist, draw_moist_adiabats}, {&mix, draw_mix_lines},
    };
    for (const Stage &s : stages) {
        if (!ok || s.attr->color < 0) continue;
        GPH_line_attr(nullptr);
        GPH_line_attr(s.attr);
        s.draw(e);
    }
    GPH_line_attr(nullptr);

    Glim box;
    PLT_get_view(&box);
    gsel_norm_tran(1);
    PLT_border(0);
    if (isobar.color >= 0) {
        GPH_line_attr(&isobar);
        GPH_border(&box);
    }
    gsel_norm_tran(2);
    if (ok) draw_labels(e, texts, box);
    GPH_line_attr(nullptr);
    return 0;
}

int THERM_data(void)
{
    if (!FLAG_getplot(DRAW_data)) return -1;
    const char *def = inv_default("white", "black");
    Gattribs temp = PLT_item_attr("color_sound", 1, def);
    Gattribs dew = PLT_item_attr("color_sound", 2, PLT_item_given("color_sound", 1) ? "" : def, &temp);
    Gattribs parcel = PLT_item_attr("color_sound", 3, inv_default("yellow", "brown"));
    Gattribs wind;
    ATTRIB_init(&wind);
    ATTRIB_get("color_wind", def, &wind);

    PLT_mess("Sounding");
    gsel_norm_tran(2);
    gset_fill_print_solid(1);
    gset_line_print_bold(3);
    UPA_level *sm = THERM_get_SM();
    int num = sm ? THERM_get_SM_num() : 0;
    if (temp.color >= 0) {
        GPH_line_attr(&temp);
        draw_levels(sm, num, false);
    }
    if (dew.color >= 0) {
        GPH_line_attr(&dew);
        draw_levels(sm, num, true);
    }
    if (par == 1 && parcel.color >= 0 && sm) {
        GPH_line_attr(&parcel);
        draw_parcel(sm, num);
    }
    GPH_line_attr(nullptr);
    gset_line_print_bold(2);
    Extent e;
    if (wind.color >= 0 && get_extent(&e)) {
        Glim box;
        PLT_get_view(&box);
        GPH_line_attr(&wind);
        GPH_fill_attr(&wind);
        Gattribs mark = wind;
        mark.style = 2;
        GPH_mark_attr(&mark, 1);
        UPA_level *wm = THERM_get_WM();
        if (wm) draw_barbs(wm, THERM_get_WM_num(), sm, num, e, box);
        if (sm) draw_heights(sm, num, e, box, wind);
        GPH_line_attr(nullptr);
    }
    gset_fill_print_solid(0);
    gset_line_print_bold(0);
    return 0;
}

int THERM_plot_values(void)
{
    if (data == 0 || !FLAG_getplot(DRAW_data)) return -1;
    PLT_mess("Thermo Values");
    Gattribs attr;
    ATTRIB_init(&attr);
    attr.expan = 0.8f;
    ATTRIB_get("color_text", inv_default("white", "black"), &attr);
    gsel_norm_tran(1);
    Glim box;
    PLT_get_view(&box);
    const float share = default_share();
    Glim clear = {box.x_max + 0.05f * share, 1, 0, 1};
    gclear_region(&clear);

    const THERM_values *v = THERM_get_values();
    Panel panel;
    if (v->wmo != MISSING) {
        char s[40];
        std::snprintf(s, sizeof(s), "WMO:%5d", v->wmo);
        panel.text(s);
    }
    panel.rows(panel_top, static_cast<int>(std::size(panel_top)), v);
    if (data >= SHOW_FULL) {
        /* -1: the level lies below the ground */
        struct Level {
            float value;
            const char *format, *below;
        };
        for (const Level &l : {Level{v->frz, "FRZ:%1.0f", "FRZ: BG"}, Level{v->wb0, "WB0:%1.0f", "WB0: BG"}}) {
            if (l.value == -1) panel.text(l.below);
            else panel.value(l.format, l.value);
        }
    }
    panel.rows(panel_mid, static_cast<int>(std::size(panel_mid)), v);
    if (data >= SHOW_FULL) {
        panel.text("-PARCEL-");
        const UPA_level *start = THERM_get_parcel();
        if (parcel_below_ground(start)) {
            /* the start level below the ground, and where the ground is */
            char s[40];
            std::snprintf(s, sizeof(s), "P:%1.0f BG", start->p);
            panel.text(s);
            std::snprintf(s, sizeof(s), "SFC:%1.0f", THERM_get_sfc()->p);
            panel.text(s);
        }
        panel.rows(panel_parcel, static_cast<int>(std::size(panel_parcel)), v);
        panel.text("-WIND-");
        WIND storm = THERM_get_storm();
        if (known(storm.dir)) {
            char s[40];
            std::snprintf(s, sizeof(s), "STM:%1.0f/%1.0f", storm.dir, storm.spd);
            panel.text(s);
        } else {
            panel.text("");
        }
        panel.rows(panel_wind, static_cast<int>(std::size(panel_wind)), v);
    }
    /* the rows keep the sizes made for the default page on a frame as
     * large, and shrink with a smaller one and to the room on the right */
    float height = 0.0135f * share, step = 0.0185f * share;
    GPH_text_attr(&attr, height);
    GPH_text_align(GLEFT_HOR, GTOP_VERT);
    Glim view;
    GPH_get_view_size(&view);
    float wide = 0;
    for (const std::string &line : panel.lines) wide = std::max(wide, gtext_width(line.c_str(), height));
    const float room = view.x_max - clear.x_min - STROKE_PAD * height;
    if (wide > room && room > 0) {
        height *= room / wide;
        step *= room / wide;
        GPH_text_attr(&attr, height);
    }
    Gpt at = {clear.x_min, box.y_max};
    for (const std::string &line : panel.lines) {
        if (!line.empty()) GPH_pprint(&at, line.c_str());
        at.y -= step;
    }
    /* the panel alone is copied to the window, so a redraw after an edit
     * leaves the rest (and the lines of a finished drag) as shown */
    gupdate_region(&clear);
    gsel_norm_tran(2);
    return 0;
}

int THERM_plot_param(void)
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) <= 0) return 0;
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (!stricmp(w, "data")) data = 9;
        else if (!stricmp(w, "data1")) data = 1;
        else if (!stricmp(w, "data2")) data = 2;
        else if (!stricmp(w, "nodata")) data = 0;
        else if (!stricmp(w, "parcel")) par = 1;
        else if (!stricmp(w, "noparcel")) par = 0;
        else if (!strnicmp(w, "tline", 5) && std::strlen(w) > 6) {
            /* 'tline=p:t:o:e:m'; numbers not given keep their values */
            float v[5];
            int n = PLT_param_numbers(w, w + 6, v, 5);
            float *dest[] = {&pline, &tline, &oline, &eline};
            const char *names[] = {"isobar", "isotherm", "dry adiabat", "moist adiabat"};
            for (int k = 0; k < n && k < 4; k++) PLT_set_spacing("THERM_plot_param", names[k], v[k], dest[k]);
            if (n == 5) mline = v[4];   /* 0 or below: the fixed list */
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

/* ---- Events ---- */

int THERM_switch_plots(const char *str, float, float)
{
    if (!str || std::strcmp(str, "n-Alt") != 0) return 0;
    int type = FLAG_get(FL_plot_type);
    if (type == 62 || type == 63 || type == 64) {
        type = 69;
    } else if (type == 69) {
        type = therm_type;
    } else {
        therm_type = 61;
        type = 69;
    }
    FLAG_set(FL_plot_type, type);
    Domain dom;
    DOM_init(&dom);
    THERM_plot(&dom);
    PLT_set_zoom(0);
    gsel_norm_tran(2);
    gupdate_window();
    return 0;
}

void THERM_callback(int, char *str, float x, float y)
{
    if (!str) return;
    PLT_plot_zoom(str, x, y);
    PLT_plot_resize(str, x, y);
    THERM_switch_plots(str, x, y);
    if (std::strcmp(str, "v-Alt") == 0) print_readout(x, y);
    if (std::strcmp(str, "B3-P-Shft") == 0) start_drag(x, y);
    else if (std::strncmp(str, "B3-R", 4) == 0 && code == 1) end_drag(x, y);
    else code = 0;
    if (std::strcmp(str, "k-Alt") == 0) {
        UPA_calc_wind(THERM_get_SM(), THERM_get_SM_num(), THERM_get_WM(), THERM_get_WM_num());
        THERM_sig_table();
        THERM_indices();
    }
    if (std::strcmp(str, "s-Alt") == 0) THERM_out_raw();
    /* readouts and tables show at once, also when the output is a file or pipe */
    std::fflush(stdout);
}
