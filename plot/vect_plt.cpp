/* vect_plt.cpp - vector plots of grids: a pair of wind component grids
 * drawn as arrows, barbs or streamlines, in grid-index space when the plot
 * domain is the grid's (transform 3) or at the grid points' positions on
 * another domain (transform 2), coloured by speed band through the
 * contour settings when an interval or explicit levels are given, with
 * the largest-vector legend and the colour bar.  State:
 * the drawing kind and its settings from plot formats, plot parameters and
 * resources, the position arrays handed in, and the streamline density
 * cells of the draw in progress.  Barbs count knots whatever units the
 * grids have.  The grids' values are never changed:
 * every turn of the winds works on a copy. */
#include "cont_int.h"
#include "core_int.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float RAD = 57.295779513082195f;   /* degrees per radian */
constexpr int FORMAT_LEN = 100;              /* a plot format, with the terminator */

int plot_type = MISSING;               /* plot type handed in with the format */
int vect_type = MISSING;               /* 21 arrows, 22 barbs, 23 streamlines, 99 nothing */
int type_set = 0;                      /* VECT_set_type set the kind since the last prompt */
float intrvl = MISSING;                /* speed interval of the colour bands */
float scale = 1;                       /* arrow and barb length, streamline length factor */
float arrow_scale = 1;                 /* streamline heads: every 10 x steps, size 4 x */
float base = MISSING;                  /* arrows, barbs: speed one spacing long; streamlines: cell fill */
float grid_max = MISSING;              /* largest speed of the grid pair */
float min_cut = MISSING, max_cut = MISSING;  /* speeds below or above which nothing is drawn */
int xskip = 1, yskip = 1;              /* columns and rows between drawn points */
int skip_given = 0;                    /* 1 once "sk=" or "wv_skip" asked for a skip */
int uvgrid = 1;                        /* 1: winds relative to the grid, turned to north first */
float vect_size = 0;                   /* drawn length of the reference vector */
float vert_size = 1;                   /* vertical extent of the plot, same units */
float *grdx = nullptr, *grdy = nullptr;  /* plot positions of the grid points (caller's), or none */
char format[FORMAT_LEN] = "";          /* the plot format being drawn */
int plt_vect = 0;                      /* 1 draws the largest-vector legend */
std::vector<int> num;                  /* streamline density cells of the draw in progress */
int band_color = 1;                    /* colour of the last streamline band */
int applied_band = MISSING;            /* band colour last put on the kernel, MISSING none */
char speed_units[UNIT_LEN] = "m/s";    /* units of the speeds drawn, for the legend */

bool set(float v) { return v != MISSING; }

/* The units of a grid pair's speeds: its own, or m/s when it names none. */
const char *units_of(const GRD_report *u) { return u->units[0] ? u->units : "m/s"; }

/* A speed interval of the colour bands: positive and finite. */
bool has_interval() { return intrvl > 0 && std::isfinite(intrvl); }

/* Whether speeds take their colour from the contour bands: with an
 * interval or explicit levels. */
bool banded() { return has_interval() || CONT_get_values(nullptr) > 0; }

/* The band of a speed put on the line and fill attributes; its colour,
 * CLR_none when nothing of this speed is drawn. */
int apply_band(float spd)
{
    Gattribs band;
    CONT_get_fill_attrib(spd, &band);
    if (band.color != CLR_none && band.color != applied_band) {
        GPH_line_attr(&band);
        GPH_fill_attr(&band);
        applied_band = band.color;
    }
    return band.color;
}

/* A direction brought into 0 .. 360: the glyphs draw no negative one. */
float wrap(float dir)
{
    float d = std::fmod(dir, 360.0f);
    return d < 0 ? d + 360 : d;
}

/* The words of the plot format, separated by ':'. */
std::vector<std::string> format_words()
{
    std::vector<std::string> out;
    std::string f(format);
    size_t start = 0;
    while (start <= f.size()) {
        size_t end = f.find(':', start);
        if (end == std::string::npos) end = f.size();
        if (end > start) out.push_back(f.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

/* A word's value after its three-letter key ("sk=2"); null when the word
 * is not that key with a value. */
const char *keyed(const std::string &w, const char *key)
{
    return w.size() > 3 && strnicmp(w.c_str(), key, 3) == 0 ? w.c_str() + 3 : nullptr;
}

/* A format item whose value is not the whole number it must be. */
bool refused(const std::string &item)
{
    MESS_print(M_warn, "VECT_format_decode_attrib: Invalid format item: %s\n", shown_word(item).c_str());
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return false;
}

/* The number of a format item after its key: true with *v; false, with
 * the item named, when the value is not one whole number. */
bool number(const std::string &item, const char *val, float *v)
{
    return token_float(val, v) || refused(item);
}

/* A skip or count read as a number, held to 1 .. 1e6. */
int count_of(float v)
{
    if (!(v >= 1)) return 1;
    return v > 1e6f ? 1000000 : static_cast<int>(v);
}

/* The stream-arrow scale: none or a negative one counts as 1. */
float arrow_scale_of(float v) { return v > 0 && std::isfinite(v) ? v : 1; }

/* ---- Drawing ---- */

/* Resource con_base: ">v" the lower cut-off, "<v" the upper, else the base. */
void read_con_base()
{
    for (const cont::BaseItem &b : cont::con_base_items("VECT_plot")) {
        if (b.kind == '>') min_cut = b.value;
        else if (b.kind == '<') max_cut = b.value;
        else base = b.value;
    }
}


/* The grid pair being drawn: copies of the values, turned as the drawing
 * needs, in records that otherwise are the caller's. */
struct Pair {
    GRD_report u, v;
    std::vector<float> uval, vval;
    int nx, ny;
    Pair(const GRD_report *ug, const GRD_report *vg)
        : u(*ug), v(*vg), uval(ug->grid, ug->grid + static_cast<size_t>(ug->domain.nx) * ug->domain.ny),
          vval(vg->grid, vg->grid + static_cast<size_t>(vg->domain.nx) * vg->domain.ny), nx(ug->domain.nx),
          ny(ug->domain.ny)
    {
        u.grid = uval.data();
        v.grid = vval.data();
    }
    bool present(size_t k) const { return uval[k] != MISSING && vval[k] != MISSING; }
};

/* Turns every wind of the pair by a direction change at its point:
 * to_north turns grid-relative winds to true north at the points'
 * positions on the grid's domain; otherwise winds relative to north turn
 * into the plot's frame at the points' plot positions. */
void turn_winds(Pair *p, bool to_north)
{
    Domain plot_dom;
    MAP_get_domain(&plot_dom);
    if (to_north) MAP_domain(&p->u.domain);
    for (int row = 0; row < p->ny; row++)
        for (int col = 0; col < p->nx; col++) {
            size_t k = static_cast<size_t>(row) * p->nx + col;
            if (!p->present(k) || (p->uval[k] == 0 && p->vval[k] == 0)) continue;
            float dir, spd, x, y;
            vect2wind(p->uval[k], p->vval[k], &dir, &spd);
            if (grdx && !to_north) {
                x = grdx[k];
                y = grdy[k];
            } else {
                MAP_grid_tran(static_cast<float>(col), static_cast<float>(row), &x, &y);
            }
            float turned = to_north ? MAP_undir_adj(dir, x, y) : MAP_dir_adj(dir, x, y);
            /* no turn leaves the values exact: a calm component stays 0 */
            if (turned == MISSING || turned == dir) continue;
            wind2vect(turned, spd, &p->uval[k], &p->vval[k]);
        }
    if (to_north) MAP_domain(&plot_dom);
}

/* Fractional grid indices (row 0 at the top) of a plot position. */
void grid_position(const Pair &p, float x, float y, float *gx, float *gy)
{
    if (!grdx) {
        *gx = x;
        *gy = static_cast<float>(p.ny - 1) - y;
        return;
    }
    Domain plot_dom, grid_dom = p.u.domain;
    MAP_get_domain(&plot_dom);
    float px = MISSING, py = MISSING;
    MAP_domain_tran(&plot_dom, &grid_dom, x, y, &px, &py);
    MAP_domain(&grid_dom);
    MAP_grid_untran(px, py, gx, gy);
    MAP_domain(&plot_dom);
}

/* Traces one streamline from column i, row j counted from the bottom. */
void stream(const Pair &p, int i, int j, float length)
{
    float x, y, gx, gy;
    if (grdx) {
        size_t k = static_cast<size_t>(p.nx) * (p.ny - 1 - j) + i;
        x = grdx[k];
        y = grdy[k];
    } else {
        x = static_cast<float>(i);
        y = static_cast<float>(j);
    }
    grid_position(p, x, y, &gx, &gy);
    float u = GRD_get_value(&p.u, gx, gy), v = GRD_get_value(&p.v, gx, gy);
    int numsize = static_cast<int>(num.size());
    int off = -1, same = 0;
    /* a head every L steps; a scale below 0.1 would make L 0 */
    int L = std::max(1, static_cast<int>(10 * arrow_scale));
    float dir = MISSING, px = x, py = y;
    bool valid = true;
    for (int k = 0; k < length; k++) {
        int prev_off = off;
        double cy = std::trunc(2.0 * gy / yskip + 0.0001), cx = std::trunc(2.0 * gx / xskip + 0.0001);
        double cell = cy * 2 * p.nx + cx;
        off = cell < 0 || cell >= numsize - 2 || !std::isfinite(cell) ? numsize - 1 : static_cast<int>(cell);
        if (off == prev_off) {
            same++;
        } else {
            num[off]++;
            same = 0;
        }
        bool stop = (num[off] > base && (k == 0 || k > 5)) || same > 6 * xskip;
        float spd = MISSING;
        if (u == MISSING || v == MISSING) {
            stop = true;
        } else {
            spd = std::sqrt(u * u + v * v);
            if (!stop) valid = !(set(min_cut) && spd < min_cut) && !(set(max_cut) && spd > max_cut);
        }
        if (spd == MISSING || spd < 0.001f) stop = true;
        float prev_dir = dir;
        if (!stop) {
            dir = spd < 0.01f ? 0 : wrap(std::atan2(-u, -v) * RAD);
            float turn = std::fabs(dir - prev_dir);
            if (k > 0 && prev_dir != MISSING && turn > 120 && turn < 240) stop = true;
        }
        if (stop) {
            if (k > 0 && band_color != CLR_none && valid && prev_dir != MISSING)
                WIND_vect(px, py, prev_dir, 0.25f, 1, 4 * arrow_scale);
            return;
        }
        bool drawn = true;
        if (banded()) {
            band_color = apply_band(spd);
            drawn = band_color != CLR_none;
        }
        if (drawn && valid) WIND_vect(x, y, dir, 0.25f, 1, k % L == L - 1 ? 4 * arrow_scale : 0);
        px = x;
        py = y;
        x += u / (4 * spd);
        y += v / (4 * spd);
        grid_position(p, x, y, &gx, &gy);
        u = GRD_get_value(&p.u, gx, gy);
        v = GRD_get_value(&p.v, gx, gy);
    }
}

/* Streamlines seeded over the grid in four sweeps, each where the wind
 * blows into the part of the grid not yet swept. */
void streamlines(Pair *p, float length)
{
    num.assign(4 * static_cast<size_t>(p->nx) * p->ny + 1, 0);
    /* every point is turned: the tracer interpolates between all of them */
    turn_winds(p, false);
    float saved_base = base;
    if (!(base > 0)) base = 1;
    auto value = [&](const GRD_report &g, int i, int j) { return g.grid[static_cast<size_t>(p->ny - 1 - j) * p->nx + i]; };
    auto sweep = [&](bool i_up, bool j_up, int su, int sv) {
        for (int a = 0; a < p->nx; a += xskip) {
            int i = i_up ? a : p->nx - 1 - a;
            for (int b = 0; b < p->ny; b += yskip) {
                int j = j_up ? b : p->ny - 1 - b;
                float u = value(p->u, i, j), v = value(p->v, i, j);
                if (u == MISSING || v == MISSING) continue;
                if (u * su > 0 && v * sv > 0) stream(*p, i, j, length);
            }
        }
    };
    sweep(true, true, 1, 1);
    sweep(true, false, 1, -1);
    sweep(false, true, -1, 1);
    sweep(false, false, -1, -1);
    base = saved_base;
    num.clear();
}

/* Barbs stand this many barb lengths apart unless a skip is asked for.
 * A barb's feathers lean 0.12 of its length past the tip and reach half
 * of it to the side: at one length apart every barb runs into its
 * neighbours and hides the field under it; 2.5 leaves a clear gap. */
constexpr float BARB_SPACING = 2.5f;

/* A barb shorter than this part of the frame's height cannot be read:
 * its feathers run into one another (one grid spacing of eta's grid in a
 * 640 x 512 window is 7 pixels; this is 15). */
constexpr float BARB_MIN = 0.03f;

/* The least barb length in world units, the plot box being vert_size
 * world units high. */
float min_barb_length()
{
    Glim box;
    PLT_get_view(&box);
    const float h = box.y_max - box.y_min;
    return h > 0 ? BARB_MIN * GPH_get_vert_win_size() * vert_size / h : 0;
}

/* The columns (and rows) between drawn points of a grid-index spacing
 * of 1: the skip asked for, or for barbs of size grid spacings long, the
 * least that keeps them BARB_SPACING lengths apart. */
int point_step(int skip, float size)
{
    if (skip_given || vect_type != 22) return skip;
    const float spacing = std::ceil(BARB_SPACING * size - 1e-4f);
    return spacing > 1 ? count_of(spacing) : 1;
}

/* Arrows or barbs at every xstep-th column and ystep-th row; knots is
 * the speed in knots of one unit of the grids' speeds, as barbs count
 * knots whatever units the plot shows. */
void arrows(const Pair &p, int xstep, int ystep, float knots)
{
    for (int row = 0; row < p.ny; row += ystep) {
        int j = p.ny - 1 - row;      /* rows counted from the bottom */
        for (int i = 0; i < p.nx; i += xstep) {
            size_t k = static_cast<size_t>(row) * p.nx + i;
            if (!p.present(k)) continue;
            float dir, spd, x, y;
            vect2wind(p.uval[k], p.vval[k], &dir, &spd);
            if (grdx) {
                x = grdx[k];
                y = grdy[k];
                dir = MAP_dir_adj(dir, x, y);
            } else {
                float mx, my;
                MAP_grid_tran(static_cast<float>(i), static_cast<float>(row), &mx, &my);
                dir = MAP_dir_adj(dir, mx, my);
                x = static_cast<float>(i);
                y = static_cast<float>(j);
            }
            if ((set(min_cut) && !(min_cut < spd)) || (set(max_cut) && !(max_cut > spd))) continue;
            if (dir == MISSING) continue;
            if (banded() && apply_band(spd) == CLR_none) continue;
            dir = wrap(dir);
            if (vect_type == 22) WIND_barb(x, y, dir, spd * knots, vect_size, 0);
            else if (vect_type == 21) WIND_vect(x, y, dir, grid_max > 0 ? spd / grid_max : spd, vect_size, 1);
        }
    }
}

} // namespace

/* ---- Settings ---- */

int VECT_set_scale(float v)
{
    scale = v;
    return 0;
}

int VECT_set_intrvl(float v)
{
    intrvl = v;
    return 0;
}

int VECT_set_max(float v)
{
    grid_max = v;
    return 0;
}

int VECT_set_base(float v)
{
    base = v;
    return 0;
}

int VECT_set_vect(int v)
{
    plt_vect = v;
    return 0;
}

int VECT_set_type(int v)
{
    vect_type = v;
    type_set = 1;
    return 0;
}

int VECT_set_format(int type, const char *form)
{
    if (form && std::strlen(form) >= FORMAT_LEN)
        MESS_print(M_warn, "VECT_set_format: format cut to %d characters\n", FORMAT_LEN - 1);
    strntcpy(format, form ? form : "", FORMAT_LEN - 1);
    plot_type = type;
    return 0;
}

int VECT_grid(float *grx, float *gry)
{
    grdx = grx;
    grdy = gry;
    return 0;
}

float VECT_get_intrvl(void) { return intrvl; }
int VECT_get_type(void) { return vect_type; }
int VECT_get_vect(void) { return plt_vect; }
float VECT_get_vector_size(void) { return vect_size; }

int VECT_init(void)
{
    if (!type_set) vect_type = MISSING;
    intrvl = base = min_cut = max_cut = MISSING;
    return 0;
}

int VECT_format_decode_type(void)
{
    int kind = plot_type == 23 || plot_type == 21 ? plot_type : MISSING;
    for (const std::string &w : format_words()) {
        const char *s = w.c_str();
        if (!stricmp(s, "vect")) kind = 21;
        else if (!stricmp(s, "stream") || !stricmp(s, "strm")) kind = 23;
        else if (!stricmp(s, "barb")) kind = 22;
    }
    if (kind != MISSING) VECT_set_type(kind);
    return 0;
}

int VECT_format_decode_attrib(Gattribs *attr)
{
    for (const std::string &w : format_words()) {
        const char *s = w.c_str(), *val;
        float v = 0;
        if (!stricmp(s, "vbar")) plt_vect = 1;
        else if (!stricmp(s, "nolr")) FLAG_setplot(DRAW_text_lr, 0);
        else if ((val = keyed(w, "sk="))) {
            if (number(w, val, &v)) {
                xskip = yskip = count_of(v);
                skip_given = 1;
            }
        }
        else if ((val = keyed(w, "sc="))) { if (number(w, val, &v)) scale = v; }
        else if ((val = keyed(w, "ss="))) { if (number(w, val, &v)) arrow_scale = arrow_scale_of(v); }
        else if ((val = keyed(w, "in="))) { if (number(w, val, &v)) intrvl = v; }
        else if ((val = keyed(w, "cb="))) { if (number(w, val, &v)) base = v; }
        else if ((val = keyed(w, "mn="))) { if (number(w, val, &v)) min_cut = v; }
        else if ((val = keyed(w, "mx="))) { if (number(w, val, &v)) max_cut = v; }
        else if (attr && (val = keyed(w, "co="))) attr->color = CLR_get_ind(val);
        else if (attr && (val = keyed(w, "wi="))) { if (number(w, val, &v)) attr->width = v; }
        else if (attr && (val = keyed(w, "st="))) {
            int style = 0;
            if (token_int(val, &style)) attr->style = style;
            else refused(w);
        }
    }
    return 0;
}

int VECT_param_decode(void)
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) <= 0) return 0;
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (!stricmp(w, "vect") || !stricmp(w, "vbar")) {
            plt_vect = 1;
        } else if (!stricmp(w, "uvgrid")) {
            uvgrid = 1;
        } else if (!stricmp(w, "uvew")) {
            uvgrid = 0;
        } else if (!strnicmp(w, "strm_sc", 7) && std::strlen(w) > 8) {
            float v = 0;
            const int n = PLT_param_numbers(w, w + 8, &v, 1);
            if (n >= 0) arrow_scale = arrow_scale_of(n == 1 ? v : 0);
        } else if (!strnicmp(w, "wv_skip", 7) && std::strlen(w) > 8) {
            float v[2];
            int n = PLT_param_numbers(w, w + 8, v, 2);
            if (n >= 1) xskip = yskip = count_of(v[0]);
            if (n >= 2) yskip = count_of(v[1]);
            if (n >= 1) skip_given = 1;
        } else if (!stricmp(w, "bar")) {
            CONT_set_bar(1);
        } else if (!stricmp(w, "nobar")) {
            CONT_set_bar(-2);   /* refused explicitly, as the contour parameters do */
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

int VECT_prompt_type(void)
{
    int kind = vect_type;
    if (kind == MISSING || kind == 20 || kind == 10) {
        kind = FLAG_get(FL_plot_type);
        if (kind <= 0 && FLAG_batch()) kind = 21;
    }
    if (kind != 21 && kind != 22 && kind != 23) {
        /* batch mode has no one to ask: arrows */
        if (FLAG_batch()) {
            kind = 21;
        } else {
            char ans[10] = "";
            ZEM_prompts("Vectors (V) or Streamlines (S): ", ans, sizeof(ans) - 1);
            if (!stricmp(ans, "none")) kind = 99;
            else if (!stricmp(ans, "vect")) kind = 21;
            else if (!stricmp(ans, "barb")) kind = 22;
            else if (!stricmp(ans, "stream") || !stricmp(ans, "strm")) kind = 23;
            else if (ans[0] == 's' || ans[0] == 'S' || ans[0] == 'y' || ans[0] == 'Y') kind = 23;
            else if (ans[0] == 'b' || ans[0] == 'B') kind = 22;
            else kind = 21;
        }
    }
    vect_type = kind;
    type_set = 0;
    return kind;
}

int VECT_draw(GRD_report *ugrid, GRD_report *vgrid)
{
    if (!FLAG_getplot(DRAW_data)) return 0;
    if (!ugrid || !vgrid) {
        MESS_print(M_warn, "VECT_draw: Invalid grids\n");
        return -1;
    }
    const Domain &ud = ugrid->domain;
    /* a single row or column leaves grid-index space no extent */
    if (!ugrid->grid || !vgrid->grid || ud.nx < 2 || ud.ny < 2 || vgrid->domain.nx != ud.nx ||
        vgrid->domain.ny != ud.ny) {
        MESS_print(M_warn, "VECT_draw: Invalid grid arrays\n");
        return -1;
    }
    Pair p(ugrid, vgrid);
    /* position arrays of this draw only, when the current domain is not
     * the grid's and none were handed in */
    float *own_x = nullptr, *own_y = nullptr;
    Domain cur;
    MAP_get_domain(&cur);
    if (!grdx && !DOM_comp(&cur, &ugrid->domain)) {
        if (GRD_proj_XY(ugrid, &cur, &own_x, &own_y) != 0) {
            MESS_print(M_warn, "VECT_draw: Unable to allocate grid arrays\n");
            return -1;
        }
        grdx = own_x;
        grdy = own_y;
    }
    struct Release {
        float *x, *y;
        ~Release()
        {
            if (x) {
                grdx = grdy = nullptr;
                std::free(x);
                std::free(y);
            }
        }
    } release = {own_x, own_y};

    CONT_set_fill_colors(nullptr, 0);
    read_con_base();
    float res_scale = MISSING;
    RES_getval("plot_scale", &res_scale, CV_float);
    if (set(res_scale)) scale = res_scale;
    /* a base of 0 or below is unset: it would divide by zero */
    vect_size = base > 0 && grid_max > 0 ? scale * grid_max / base : scale;

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_cont", gget_inverse() ? "black" : "white", &attr);
    VECT_format_decode_attrib(&attr);
    if (attr.color == CLR_none) return 0;
    band_color = attr.color;
    strntcpy(speed_units, units_of(ugrid), UNIT_LEN - 1);

    float spacing = 1;   /* world units of one grid spacing */
    if (!grdx) {
        Glim box, wind = {0, static_cast<float>(p.nx - 1), 0, static_cast<float>(p.ny - 1)};
        PLT_get_view(&box);
        gset_vp(3, &box);
        gset_win(3, &wind);
        gsel_norm_tran(3);
        vert_size = static_cast<float>(p.ny - 1);
    } else {
        vert_size = MAP_get_vert();
        spacing = ud.dx;
    }
    if (vect_type == 22 && spacing > 0) vect_size = std::max(vect_size, min_barb_length() / spacing);
    /* the drawn points, while vect_size still counts grid spacings */
    const int xstep = point_step(xskip, vect_size), ystep = point_step(yskip, vect_size);
    vect_size *= spacing;
    float knots = UNIT_cvt(1, speed_units, "kt");
    if (!(knots > 0) || !std::isfinite(knots)) knots = 1;
    GPH_line_attr(&attr);
    GPH_fill_attr(&attr);
    applied_band = MISSING;

    float length = 4.0f * p.nx * (set(scale) ? scale : 1);
    if (uvgrid) turn_winds(&p, true);
    if (vect_type == 23) {
        streamlines(&p, length);
    } else {
        /* pennants filled on paper too, as the lines are drawn there */
        const int solid = gget_fill_print_solid();
        gset_fill_print_solid(1);
        arrows(p, xstep, ystep, knots);
        gset_fill_print_solid(solid);
    }
    return 0;
}

int VECT_draw_vect(void)
{
    Glim box;
    PLT_get_view(&box);
    float w = box.x_max - box.x_min, h = box.y_max - box.y_min;
    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_text", gget_inverse() ? "black" : "white", &attr);
    if (attr.color == CLR_none || (!FLAG_getplot(DRAW_text) && !plt_vect)) return 0;
    GPH_text_attr(&attr, 0.015f * h);
    GPH_line_attr(&attr);
    GPH_text_align(3, 3);
    float a = vert_size > 0 ? vect_size * h / vert_size : 0;
    float y = box.y_min - 0.025f * h;
    WIND_vect(box.x_max - 0.01f * w - a, y, 270, 1, a, 1);
    char num[SET_NUM_LEN];
    GPH_printf(box.x_max - 0.02f * w - a, y, "MAX VECTOR: %s %s", set_num(num, "5.3.1", grid_max), speed_units);
    return 0;
}

/* ---- The vector plot ---- */

namespace {

constexpr int MAX_ENTRIES = 60;        /* entries of a variable request */
constexpr size_t LABEL_MAX = 68;       /* what a corner label takes whole */

/* The kind, interval and base chosen for frame 0, by request entry. */
int vect_types[MAX_ENTRIES];
float intrvls[MAX_ENTRIES], bases[MAX_ENTRIES];
Gmouse_callback callback = nullptr;    /* the plot's event callback */
GRD_report *ugrd_ptr = nullptr, *vgrd_ptr = nullptr;  /* the grids VECT_plot draws */

void set_labels(const GRD_report *u)
{
    char str[PLT_LABEL_FORMAT_LEN * 2] = "", num[SET_NUM_LEN];
    int type = FLAG_get(FL_plot_type);
    const char *units = units_of(u);
    /* titled by what is drawn: streamlines also when a format asked for them */
    VAR_make_datatype(u->time, u->ltype, u->level, type == 23 || vect_type == 23 ? 333 : 332, units, str);
    PLT_label_up_left(str);
    /* the grid's date line, as the contour plots show it */
    PLT_label_up_right(u->datim);
    PLT_label_date(&u->date);
    if (type == 23 || !plt_vect) {
        std::snprintf(str, sizeof(str), "MAX: %s %s", set_num(num, "5.3.1", grid_max), units);
        PLT_label_low_right(str);
    }
    if (CONT_get_bar() > 0) return;
    std::string text;
    std::vector<float> levels(static_cast<size_t>(std::max(CONT_get_values(nullptr), 0)));
    if (int n = CONT_get_values(levels.data()); n > 0) {
        text = "LEVELS: ";
        for (int k = 0; k < n; k++) {
            std::string next = text + (k ? "," : "") + set_num(num, "5.1.1", levels[k]);
            /* a level that does not fit is left off, not the whole text */
            if (next.size() > LABEL_MAX) break;
            text = next;
        }
    } else if (has_interval()) {
        text = std::string("INTERVAL: ") + set_num(num, "5.1.1", intrvl);
    }
    PLT_label_low_left(text.c_str());
}

} // namespace

int VECT_plot_setup(int plot, int ind, GRD_report *ugrid, GRD_report *vgrid, Domain *domain, Gmouse_callback call)
{
    if (FLAG_get(FL_plot_type) == PLOT_none || !ugrid || !vgrid) return 0;
    /* the tables hold the 60 entries of a request */
    if (ind < 0 || ind >= MAX_ENTRIES) {
        MESS_print(M_warn, "VECT_plot_setup: Invalid request entry %d\n", ind);
        return -1;
    }
    callback = call;
    ugrd_ptr = ugrid;
    vgrd_ptr = vgrid;
    CONT_init();
    VECT_init();
    skip_given = 0;   /* asked for again by this entry's format or the parameters */
    if (plot > 0) {
        vect_type = vect_types[ind];
        intrvl = intrvls[ind];
        base = bases[ind];
    }
    VECT_format_decode_type();
    VECT_format_decode_attrib(nullptr);
    VECT_param_decode();
    if (!ugrid->grid || !vgrid->grid) return 0;
    if (domain && domain->clat == MISSING) *domain = ugrid->domain;
    MESS_print(M_mess, "Plotting wind vectors\n\n");
    CONT_set_fill_colors(nullptr, 0);
    if (plot == 0) VECT_prompt_type();
    GRD_UVmax(ugrid, vgrid, &grid_max);
    float res_intrvl = MISSING;
    RES_getval("con_interval", &res_intrvl, CV_float);
    if (set(res_intrvl)) intrvl = res_intrvl > 0 ? res_intrvl : MISSING;
    read_con_base();
    CONT_set_cutoff(max_cut, min_cut);
    if (has_interval()) {
        /* speed bands from 0 by the interval up to the largest speed */
        CONT_set_base(0);
        CONT_set_intrvl(intrvl);
        CONT_set_range(grid_max, 0);
        VECT_set_intrvl(intrvl);
    }
    /* the levels fixed now: the bands of the speeds and the bar are this
     * plot's, not those a plot before left */
    if (banded()) CONT_set_cont_ext(nullptr);
    if (CONT_get_type() == MISSING) CONT_set_type(PLOT_fcont);
    MAP_fill_cont(0);
    set_labels(ugrid);
    if (plot == 0) {
        vect_types[ind] = vect_type;
        intrvls[ind] = intrvl;
        bases[ind] = base;
    }
    return 0;
}

int VECT_plot_grid(GRD_report *ugrid, GRD_report *vgrid, Domain *domain, Gmouse_callback call)
{
    if (FLAG_get(FL_plot_type) == PLOT_none) return 0;
    callback = call;
    ugrd_ptr = ugrid;
    vgrd_ptr = vgrid;
    return VECT_plot(domain);
}

int VECT_plot(Domain *domain)
{
    if (FLAG_get(FL_plot_type) == PLOT_none || !ugrd_ptr || !vgrd_ptr || !domain) return 0;
    bool opened = false;
    if (gchk_graphics()) {
        PLT_reset(DOM_aspect(domain));
    } else {
        PLT_open(DOM_aspect(domain));
        PLT_set_callback(callback);
        PLT_set_zoom_func(VECT_plot);
        PLT_set_resize_func(VECT_plot);
        opened = true;
    }
    float *gx = nullptr, *gy = nullptr;
    if (!DOM_comp(domain, &ugrd_ptr->domain)) {
        MESS_print(M_mess, "Computing plot domain...\n");
        if (GRD_proj_XY(ugrd_ptr, domain, &gx, &gy) == 0) VECT_grid(gx, gy);
    }
    MAP_setup(domain);
    MAP_draw(5);
    GPH_line_attr(nullptr);
    VECT_plot_setup(0, 0, ugrd_ptr, vgrd_ptr, domain, callback);
    VECT_draw(ugrd_ptr, vgrd_ptr);
    GPH_line_attr(nullptr);
    gsel_norm_tran(1);
    if (FLAG_get(FL_plot_type) != 23 && plt_vect) VECT_draw_vect();
    if (CONT_get_bar() > 0) CONT_draw_bar(1, "");
    gsel_norm_tran(2);
    MAP_draw(2);
    PLT_labels();
    MAP_domain(domain);
    PLT_dump(0);
    if (opened) PLT_close();
    VECT_grid(nullptr, nullptr);
    std::free(gx);
    std::free(gy);
    return 0;
}
