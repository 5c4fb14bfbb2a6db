/* hodo_plt.cpp - the hodograph: the polar background of direction rays
 * and speed rings, the wind trace of the sounding with the storm motion,
 * and its events: wind readout, dragging a level's wind or the storm
 * motion, wind-table reprints and the switch back to the diagram.  State:
 * the plotting direction and spacings of the plot parameters, the trace
 * attributes the events reuse, and the drag state. */
#include "vezere.h"
#include "zem.h"
#include "zemupa.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr M_type M_printd = 0x8;       /* interactive readouts */
constexpr float RING_MAX = 250;        /* knots: rays end and rings stop here */
constexpr float LOW_TOP = 3000;        /* m: the lower trace ends above this height */
constexpr int MAX_LINES = 5000;        /* index loops stop here at the latest */

int hodo_dir = -1;                     /* -1 winds plotted where they blow, 1 where they come from */
float dline = 45;                      /* ray spacing, degrees */
float sline = 25;                      /* ring spacing, knots */
float minpr = 50;                      /* levels above this pressure level (hPa) are left out */
Gattribs plot_line, plot_line2, plot_mark, plot_text;  /* trace below/above 3000 m, markers, labels */
int plev = 0;                          /* level dragged, -1 the storm motion */
int code = 0;                          /* 1 between the pick and the release */

bool known(float v) { return v != MISSING && std::isfinite(v); }

/* The plotted point of a wind, speed turned by hodo_dir. */
bool wind_point(float dir, float spd, Gpt *pt)
{
    if (!known(dir) || !known(spd)) return false;
    float x = MISSING, y = MISSING;
    if (!MAP_tran(dir, spd * hodo_dir, &x, &y) || !known(x) || !known(y)) return false;
    *pt = {x, y};
    return true;
}

/* The wind under the pointer. */
void pointer_wind(float x, float y, float *dir, float *spd)
{
    *dir = *spd = MISSING;
    /* + 0 turns a -0 into 0, which would print as a direction of "-0" */
    MAP_untran(x * hodo_dir + 0.0f, y * hodo_dir + 0.0f, dir, spd);
}

void text_at(float x, float y, const char *text)
{
    Gpt pt = {x, y};
    GPH_pprint(&pt, text);
}

void mark_at(const Gpt &pt, int type, int color)
{
    Gattribs m = plot_mark;
    m.style = type;
    m.color = color;
    GPH_mark_attr(&m, 1);
    if (color == -1) gset_marker_colr_ind(-1);   /* the background erases */
    GPH_mark(pt.x, pt.y);
}

/* The pressure label of a level's point.  In a whole drawing (clear) it
 * is left out where it would run into a text written before; an edit
 * erases (colour -1) and rewrites its own label wherever it stands. */
void pressure_label(const Gpt &pt, float p, int color, bool clear = false)
{
    Gattribs t = plot_text;
    t.color = color;
    float height = 0.02f * MAP_get_vert();
    GPH_text_attr(&t, height);
    if (color == -1) gset_text_colr_ind(-1);
    GPH_text_align(GLEFT_HOR, GBASE_VERT);
    char text[16];
    std::snprintf(text, sizeof(text), "%.0f", p);
    const float x = pt.x + 0.01f * MAP_get_vert(), y = pt.y + 0.01f * MAP_get_vert();
    if (clear) PLT_text_put(x, y, text);
    else text_at(x, y, text);
}

/* Shows a small square of the drawing around a point on the window. */
void show_around(const Gpt &pt)
{
    float r = 0.05f * MAP_get_vert();
    Glim lim = {pt.x - r, pt.x + r, pt.y - r, pt.y + r};
    gupdate_region(&lim);
}

bool usable(const UPA_level &l) { return known(l.p) && l.p >= minpr && known(l.dir) && known(l.spd); }

void start_drag(float x, float y)
{
    float dir, spd;
    pointer_wind(x, y, &dir, &spd);
    WIND storm = THERM_get_storm();
    UPA_level *wm = THERM_get_WM();
    int num = wm ? THERM_get_WM_num() : 0;
    if (HODO_check_locate(dir, spd, storm.dir, storm.spd)) {
        plev = -1;
        code = 1;
        return;
    }
    int pick = -1;
    for (int i = 0; i < num && pick < 0; i++)
        if (known(wm[i].dir) && HODO_check_locate(dir, spd, wm[i].dir, wm[i].spd)) pick = i;
    if (pick < 0) return;
    plev = pick;
    code = 1;
    GPH_line_attr(known(wm[pick].h) && wm[pick].h > LOW_TOP ? &plot_line2 : &plot_line);
    Gpt pts[3];
    int n = 0;
    if (!wind_point(wm[pick].dir, wm[pick].spd, &pts[n])) return;
    n++;
    for (int j = pick - 1; j >= 0; j--)
        if (wind_point(wm[j].dir, wm[j].spd, &pts[n])) {
            n++;
            break;
        }
    for (int k = pick + 1; k < num; k++)
        if (wind_point(wm[k].dir, wm[k].spd, &pts[n])) {
            n++;
            break;
        }
    gset_rubber_band(3);
    gset_rubber_band_points(pts, n, 0);
}

void end_drag(float x, float y)
{
    float dir, spd;
    pointer_wind(x, y, &dir, &spd);
    if (!known(dir) || !known(spd)) return;
    Gpt old_pt, new_pt;
    if (plev == -1) {
        WIND storm = THERM_get_storm();
        if (wind_point(storm.dir, storm.spd, &old_pt)) {
            mark_at(old_pt, 3, -1);
            show_around(old_pt);
        }
        WIND moved = {dir, spd};
        if (wind_point(dir, spd, &new_pt)) {
            mark_at(new_pt, 3, plot_mark.color);
            show_around(new_pt);
        }
        THERM_set_storm(&moved);
    } else {
        UPA_level *wm = THERM_get_WM();
        if (!wm || plev >= THERM_get_WM_num()) return;
        UPA_level &l = wm[plev];
        bool mand = UPA_mandatory(l.p) != 0;
        if (wind_point(l.dir, l.spd, &old_pt)) {
            mark_at(old_pt, 2, -1);
            if (mand) pressure_label(old_pt, l.p, -1);
            show_around(old_pt);
        }
        l.dir = dir;
        l.spd = spd;
        if (wind_point(dir, spd, &new_pt)) {
            mark_at(new_pt, 2, plot_mark.color);
            if (mand) pressure_label(new_pt, l.p, plot_text.color);
            show_around(new_pt);
        }
    }
    THERM_calc();
    THERM_plot_values();
    code = 0;
}

void print_winds(float x, float y)
{
    float dir, spd;
    pointer_wind(x, y, &dir, &spd);
    MESS_print(M_printd, "DIR:%5.1f SPD:%6.1f", dir, spd);
    UPA_level *wm = THERM_get_WM();
    int num = wm ? THERM_get_WM_num() : 0;
    for (int i = 0; i < num; i++)
        if (known(wm[i].dir) && HODO_check_locate(dir, spd, wm[i].dir, wm[i].spd))
            MESS_print(M_printd, " SND-P: %4.0f DIR:%5.1f SPD:%6.1f", wm[i].p, wm[i].dir, wm[i].spd);
    MESS_print(M_printd, "\n");
}

} // namespace

int HODO_plot_param(void)
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) <= 0) return 0;
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (!stricmp(w, "hodo_to")) {
            hodo_dir = -1;
        } else if (!stricmp(w, "hodo_from")) {
            hodo_dir = 1;
        } else if (!strnicmp(w, "min_pr", 6) && std::strlen(w) > 7) {
            float v;
            if (PLT_param_numbers(w, w + 7, &v, 1) == 1) minpr = v;
        } else if (!strnicmp(w, "hline", 5) && std::strlen(w) > 6) {
            /* 'hline=d:s' */
            float v[2];
            int n = PLT_param_numbers(w, w + 6, v, 2);
            if (n >= 1) PLT_set_spacing("HODO_plot_param", "direction", v[0], &dline);
            if (n >= 2) PLT_set_spacing("HODO_plot_param", "speed", v[1], &sline);
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

int HODO_check_locate(float dir1, float spd1, float dir2, float spd2)
{
    if (!known(dir1) || !known(spd1) || !known(dir2) || !known(spd2)) return 0;
    float u1, v1, u2, v2;
    wind2vect(dir1, spd1, &u1, &v1);
    wind2vect(dir2, spd2, &u2, &v2);
    float tol = 0.03f * MAP_get_vert();
    return std::fabs(u1 - u2) <= tol && std::fabs(v1 - v2) <= tol;
}

int HODO_diagram(void)
{
    if (!FLAG_getplot(DRAW_grid)) return -1;
    Gattribs rays = PLT_item_attr("color_hodo", 1, "blue");
    Gattribs rings = PLT_item_attr("color_hodo", 2, "blue");
    Gattribs dir_text = PLT_item_attr("color_hodtxt", 1, "lblue");
    Gattribs spd_text = PLT_item_attr("color_hodtxt", 2, "lblue");
    PLT_mess("Hodograph");
    PLT_border(1);
    gsel_norm_tran(2);
    GPH_line_attr(nullptr);
    if (rays.color >= 0) {
        GPH_line_attr(&rays);
        for (int i = 0; i < MAX_LINES; i++) {
            float d = i * dline;
            if (!(d < 180)) break;
            float x0, y0, x1, y1;
            MAP_tran(d, RING_MAX, &x0, &y0);
            MAP_tran(d + 180, RING_MAX, &x1, &y1);
            GPH_line(x0, y0, x1, y1);
        }
    }
    if (rings.color >= 0) {
        GPH_line_attr(nullptr);
        GPH_line_attr(&rings);
        for (int i = 1; i < MAX_LINES; i++) {
            float s = i * sline;
            if (s > RING_MAX) break;
            GPH_circle(0, 0, s);
        }
    }
    GPH_line_attr(nullptr);

    MAP_limits lim;
    MAP_get_limits(&lim);
    float d0 = MISSING, s0 = MISSING;
    MAP_untran((lim.x_min + lim.x_max) / 2, (lim.y_min + lim.y_max) / 2, &d0, &s0);
    float height = 0.02f * MAP_get_vert();
    if (dir_text.color >= 0) {
        GPH_text_attr(&dir_text, height);
        if (s0 <= 25) {
            bool to = hodo_dir == -1;
            struct Edge {
                float x, y;
                int hor, ver;
                const char *to_text, *from_text;
            };
            /* a little inside the frame, clear of its line */
            const float in = 0.01f * MAP_get_vert();
            const Edge edges[] = {
                {lim.x_min + in, 0, GLEFT_HOR,   GTOP_VERT,    "90",  "270"},
                {lim.x_max - in, 0, GRIGHT_HOR,  GTOP_VERT,    "270", "90"},
                {0, lim.y_max - in, GCENTER_HOR, GTOP_VERT,    "180", "0"},
                {0, lim.y_min + in, GCENTER_HOR, GBOTTOM_VERT, "0",   "180"},
            };
            for (const Edge &e : edges) {
                GPH_text_align(e.hor, e.ver);
                PLT_text_put(e.x, e.y, to ? e.to_text : e.from_text);
            }
        } else {
            for (int i = 0; i < MAX_LINES; i++) {
                float d = i * 2 * dline;
                if (!(d < 360)) break;
                float x, y;
                if (!MAP_tran(d, s0 * hodo_dir, &x, &y)) continue;
                char text[16];
                std::snprintf(text, sizeof(text), "%.0f", d);
                PLT_text_put(x, y, text);
            }
        }
    }
    if (spd_text.color >= 0 && known(d0)) {
        GPH_text_attr(&spd_text, height);
        GPH_text_align(GCENTER_HOR, GHALF_VERT);
        for (int i = 1; i < MAX_LINES; i++) {
            float s = i * sline;
            if (s > RING_MAX) break;
            float x, y;
            if (!MAP_tran(d0, s, &x, &y)) continue;
            char text[16];
            std::snprintf(text, sizeof(text), "%.0f", s);
            /* a ring label out of the frame, or under a direction label,
             * is left out */
            Glim box;
            if (ginq_text_extent(x, y, text, &box) != 0 || box.x_min < lim.x_min || box.x_max > lim.x_max ||
                box.y_min < lim.y_min || box.y_max > lim.y_max)
                continue;
            PLT_text_put(x, y, text);
        }
    }
    return 0;
}

int HODO_data(void)
{
    if (!FLAG_getplot(DRAW_data)) return -1;
    bool first_given = PLT_item_given("color_hodo", 3);
    Gattribs lower, upper;
    ATTRIB_init(&lower);
    ATTRIB_init(&upper);
    if (FLAG_get(FL_device) == PS) {
        lower.width = 3;
        upper.width = 2;
    }
    plot_line = PLT_item_attr("color_hodo", 3, gget_inverse() ? "black" : "white", &lower);
    Gattribs upper_def = first_given ? plot_line : upper;
    if (!first_given) ATTRIB_parse("cyan", &upper_def);
    upper_def.width = upper.width;
    plot_line2 = PLT_item_attr("color_hodo", 4, "", &upper_def);
    Gattribs mark_def;
    ATTRIB_init(&mark_def);
    mark_def.color = first_given ? plot_line.color : CLR_get_ind("red");
    plot_mark = PLT_item_attr("color_hodo", 5, "", &mark_def);
    plot_text = PLT_item_attr("color_hodtxt", 3, "lred");

    PLT_mess("Sounding");
    if (plot_line.color == -1) return 0;
    gsel_norm_tran(2);
    UPA_level *wm = THERM_get_WM();
    int num = wm ? THERM_get_WM_num() : 0;
    Gpt prev = {0, 0};
    bool have_prev = false, upper_part = false;
    GPH_line_attr(nullptr);
    GPH_line_attr(&plot_line);
    for (int i = 0; i < num; i++) {
        const UPA_level &l = wm[i];
        Gpt pt;
        if (!usable(l) || !wind_point(l.dir, l.spd, &pt)) continue;
        if (have_prev) {
            GPH_line(prev.x, prev.y, pt.x, pt.y);
            if (!upper_part && known(l.h) && l.h > LOW_TOP) {
                upper_part = true;
                GPH_line_attr(nullptr);
                GPH_line_attr(&plot_line2);
            }
        }
        mark_at(pt, 2, plot_mark.color);
        if (have_prev && UPA_mandatory(l.p)) pressure_label(pt, l.p, plot_text.color, true);
        prev = pt;
        have_prev = true;
    }
    GPH_line_attr(nullptr);
    WIND storm = THERM_get_storm();
    Gpt spt;
    if (wind_point(storm.dir, storm.spd, &spt)) mark_at(spt, 3, plot_mark.color);
    return 0;
}

void HODO_callback(int, char *str, float x, float y)
{
    if (!str) return;
    PLT_plot_zoom(str, x, y);
    PLT_plot_resize(str, x, y);
    THERM_switch_plots(str, x, y);
    if (std::strcmp(str, "d-Alt") == 0) print_winds(x, y);
    if (std::strcmp(str, "B3-P-Shft") == 0) start_drag(x, y);
    else if (std::strncmp(str, "B3-R", 4) == 0 && code == 1) end_drag(x, y);
    if (std::strcmp(str, "c-Alt") == 0) {
        THERM_wind_table();
        THERM_wind();
        THERM_storm_table();
    }
    if (std::strcmp(str, "s-Alt") == 0) THERM_out_raw();
    /* readouts and tables show at once, also when the output is a file or pipe */
    std::fflush(stdout);
}
