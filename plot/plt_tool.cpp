/* plt_tool.cpp - the plot frame between the plot drivers and the graphics
 * layer: opening, resetting and closing a plot, the plot box and its
 * margins, the corner labels and border, image dumps and panel layouts;
 * the general plot parameters; and the event handlers every plot callback
 * shares (zoom box, unzoom, redraw, resize, refresh, value readout).
 * State: the workstation, margins and plot box, the dump setting, the
 * registered callback and redraw functions, and the zoom state. */
#include "core_int.h"
#include "vezere.h"
#include "zem.h"
#include "zemcty.h"
#include "zemgrd.h"
#include "zemimg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MESS_LEN = 80;           /* a stage message: 79 characters and the end */
constexpr int DUMP_NAME_MAX = 99;      /* a dump name built from its convention */
constexpr int DUMP_PATH_MAX = 159;     /* the same with its path */
constexpr M_type M_printd = 0x8;       /* interactive readouts */
/* The domains of a zoom and an unzoom: debugging, not for the user at
 * the terminal, who sees the new domain in the window. */
constexpr M_type M_zoomd = 0x10000000;
/* A window closed under the hold ends the run as the X failures do. */
constexpr int STATUS_WINDOW_GONE = 4;

Gint work_id = 1;                      /* workstation of the open plot */
Gint wk_type = 0;                      /* its type */
Glim view_off = {0, 0, 0.04f, 0.04f};  /* margins left, right, bottom, top (fractions of the panel) */
Glim dis_view = {0, 1, 0, 1};          /* plot box in transform 1, as fitted last */
Glim dis_size = {0, 1, 0, 1};          /* panel box, read when labels are drawn */
int border = 1;                        /* 1: the labels step draws the box outline */
int full_lab = 0;                      /* 1: labels inside the plot box ("fullab") */
float view_offset = 0;                 /* last single margin of PLT_set_view_offset */
int dump = DUMP_none;                  /* image dump kind, never cleared */
char dump_file[PLT_DUMP_LEN] = "";     /* its name convention or template */
PLT_event_func callback = nullptr;     /* the plot's event callback */
PLT_redraw_func zoom_func = nullptr;   /* called after zoom, unzoom and redraw keys */
PLT_redraw_func resize_func = nullptr; /* called after a window resize */
PLT_redraw_func refresh_func = nullptr;/* called by the timed refresh */

int zoom = 0;                          /* zooms since the domain was saved */
Domain orig_dom;                       /* domain before the first zoom */
float xp = 0, yp = 0;                  /* press point of the zoom box */
int code = 0;                          /* 1 while a zoom box is dragged */
int bar = 0;                           /* 1 once the colour bar was claimed */

/* Boxes (in normalized device coordinates) of the texts written through
 * PLT_text_put, and of the shapes that take room among them
 * (PLT_box_hold), since the drawing began (PLT_open, PLT_reset) or the
 * last PLT_text_clear. */
std::vector<Glim> text_boxes;
/* The same boxes by the cells of a coarse grid over the unit square that
 * they cover (those beyond it in the cells of its edge), so that a text
 * is compared with its neighbours alone: a drawing holds thousands of
 * texts, and each asked about many times as a label moves along its
 * line.  A box with a coordinate that is no finite number is compared
 * with every text, and every text with it. */
constexpr int TEXT_CELLS = 64;
std::vector<std::vector<int>> text_cells(TEXT_CELLS * TEXT_CELLS);
std::vector<int> text_used_cells;      /* cells that hold a box */
std::vector<int> text_loose;           /* boxes with a coordinate not finite */
std::vector<unsigned> text_seen;       /* per box, the last query that compared it */
unsigned text_query = 0;

/* ---- Word helpers of the plot parameters ---- */

/* Whether a value was meant as numbers: it holds a digit, or it is a
 * word that only a number reader takes ("nan", "inf").  Such a value
 * must be whole numbers; one without ("labsimp" after "lab") yields no
 * number, as the keyword tables expect of other decoders' words. */
bool number_like(std::string_view text)
{
    if (text.find_first_of("0123456789") != std::string_view::npos) return true;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    return text.size() >= 3 && (strnicmp(text.data(), "nan", 3) == 0 || strnicmp(text.data(), "inf", 3) == 0);
}

/* The value of a word that starts at pos, or null when the word ends
 * before it: a bare keyword is never read past its end. */
const char *value_at(const char *word, size_t pos)
{
    return std::strlen(word) > pos ? word + pos : nullptr;
}

/* A whole number after a keyword (w the word, text its value): 1 with
 * *val; 0 when the value is missing or holds no number at all (the
 * keyword's own default then, or another decoder's word that begins like
 * it); -1 when it is a number garbled or cut ("1O", "4.5"), named. */
int read_int(const char *w, const char *text, int *val)
{
    if (!text || !*text) return 0;
    if (token_int(text, val)) return 1;
    return number_like(text) ? PLT_param_refused(w) : 0;
}

/* A count read as a float, held well inside the int range before the
 * cast, which a huge or negative huge number would overflow. */
int to_count(float v)
{
    return static_cast<int>(std::clamp(v, -1e6f, 1e6f));
}

/* A dump word ("gif", "gif=name"): the name after the fourth character. */
void dump_word(int kind, const char *word)
{
    const char *name = value_at(word, 4);
    PLT_set_dump(kind, name ? name : "");
}

/* The keyword table of the general plot parameters, tested in order:
 * len 0 matches the whole word, else the first len letters. */
struct ParamWord {
    const char *key;
    int len;
    void (*act)(const char *word);
};

/* The counts below 1 or not given take their defaults; a value that is
 * no whole number is refused and changes nothing. */
void set_shadow(const char *w)
{
    int n = 0;
    const int got = read_int(w, value_at(w, 7), &n);
    if (got >= 0) gset_font_drop(got == 1 && n >= 1 ? n : 4);
}

void set_max_bad(const char *w)
{
    int n = 0;
    const int got = read_int(w, value_at(w, 8), &n);
    if (got >= 0) GRIB_set_max_bad(got == 1 && n >= 1 ? n : 5);
}

void set_min_size(const char *w)
{
    int n = 0;
    const int got = read_int(w, value_at(w, 9), &n);
    if (got >= 0) FILE_set_min_size(got == 1 && n >= 1 ? n : 0);
}

void set_over(const char *w)
{
    float v[2];
    int n = PLT_param_numbers(w, value_at(w, 5), v, 2);
    if (n >= 1) PLT_set_overlay_base(to_count(v[0]));
    if (n == 2) PLT_set_num_overlay(to_count(v[1]));
}

void set_lalo(const char *w)
{
    float v[4];
    int n = PLT_param_numbers(w, value_at(w, 5), v, 4);
    if (n < 1) return;
    MAP_latlon(v[0], n >= 2 ? v[1] : v[0], n >= 3 ? to_count(v[2]) : 0, n >= 4 ? to_count(v[3]) : 0);
}

void set_gridx(const char *w)
{
    int n = 0;
    if (read_int(w, value_at(w, 5), &n) == 1) GRD_set_grid_factor(n);
}

void set_skip(const char *w)
{
    float v[2];
    int n = PLT_param_numbers(w, value_at(w, 9), v, 2);
    if (n < 1) return;
    int x = to_count(v[0]);
    CONT_set_skip(x, n == 2 ? to_count(v[1]) : x);
}

void set_plot_off(const char *w)
{
    float v[2];
    int n = PLT_param_numbers(w, value_at(w, 8), v, 2);
    if (n >= 1) CONT_set_plot_offset(v[0], n == 2 ? v[1] : v[0]);
}

void set_plot_grid(const char *w)
{
    int n = 0;
    const int got = read_int(w, value_at(w, 9), &n);
    if (got >= 0) MAP_set_plot_limit(got == 1 ? n : 1);
}

void set_loc_pr(const char *w)
{
    int n = 0;
    if (read_int(w, value_at(w, 7), &n) == 1) DOM_set_loc_prior(n);
}

void set_bar(const char *w)
{
    float v[2];
    int n = PLT_param_numbers(w, value_at(w, 4), v, 2);
    if (n < 0) return;
    CONT_set_bar(2);
    if (n == 2) CONT_set_bar_range(v[1], v[0]);
}

void set_grdfmt(const char *w)
{
    if (std::strlen(w) > 7) GRD_set_format(w + 7);
}

void set_tz(const char *w)
{
    if (const char *v = value_at(w, 3)) DATE_set_TZ(v);
}

/* The four numbers of a panel layout "WxH+X+Y" handed on: 1; 0 when the
 * text is not that form of four whole numbers; -1 when they give a panel
 * without extent. */
int panel_numbers(const char *str)
{
    const std::string_view text = str;
    float v[4];
    size_t at = 0;
    for (int i = 0; i < 4; i++) {
        const size_t end = i == 3 ? text.size() : text.find(i == 0 ? 'x' : '+', at);
        if (end == std::string_view::npos || !token_float(text.substr(at, end - at), &v[i])) return 0;
        at = end + 1;
    }
    float sx = v[0], sy = v[1], ox = v[2], oy = v[3];
    if (sx > 1) {
        sx = std::clamp(sx, 1.0f, 8.0f);
        sy = std::clamp(sy, 1.0f, 8.0f);
        ox = ox / sx;
        oy = 1 - (1 + oy) / sy;
        sx = 1 / sx;
        sy = 1 / sy;
    }
    /* a panel without extent would divide by zero in the transforms */
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx + sy + ox + oy)) {
        MESS_print(M_warn, "PLT_panel_decode: invalid panel size: %s\n", shown_word(str).c_str());
        return -1;
    }
    GPH_set_view_size(sx, sy, ox, oy);
    return 1;
}

void set_vp_size(const char *w)
{
    if (const char *v = value_at(w, 8))
        if (panel_numbers(v) == 0 && number_like(v)) PLT_param_refused(w);
}

void set_font(const char *w)
{
    if (const char *v = value_at(w, 5)) GPH_set_def_font(v);
}

void set_pscolor(const char *)
{
    gps_set_colorPS(1);
    gset_inverse(1);
}

void set_psrev(const char *)
{
    gps_set_reverse(1);
}


const ParamWord param_words[] = {
    {"full",        0, [](const char *) { PLT_set_view_offset(0); }},
    {"fullab",      0, [](const char *) { PLT_set_view_offset(0); full_lab = 1; }},
    {"nopage",      0, [](const char *) { MESS_set_page(0); }},
    {"page",        0, [](const char *) { MESS_set_page(1); }},
    {"noredraw",    0, [](const char *) { gset_redraw(0); }},
    {"id",          0, [](const char *) { CTY_set_id_type(0); }},
    {"wmo",         0, [](const char *) { CTY_set_id_type(1); }},
    {"cod_wmo",     0, [](const char *) { CTY_set_id_type(2); }},
    {"tz",          2, set_tz},
    {"over",        4, set_over},
    {"lalo",        4, set_lalo},
    {"gridx",       5, set_gridx},
    {"plt_skip",    8, set_skip},
    {"plt_off",     7, set_plot_off},
    {"plt_grid",    8, set_plot_grid},
    {"loc_pr",      6, set_loc_pr},
    {"vp_size",     7, set_vp_size},
    {"font",        4, set_font},
    {"gif_inter",   0, [](const char *) { GIF_interlace(1); }},
    {"gif_norm",    0, [](const char *) { GIF_interlace(0); }},
    {"gif_trans",   0, [](const char *) { GIF_transparent(1); }},
    {"inv",         0, [](const char *) { gset_inverse(1); }},
    {"lcmap",       0, [](const char *) { gset_local_colormap(1); }},
    {"nolcmap",     0, [](const char *) { gset_local_colormap(0); }},
    {"rwclr",       0, [](const char *) { gset_rw_colors(1); }},
    {"norwclr",     0, [](const char *) { gset_rw_colors(0); }},
    {"nolooptitle", 0, [](const char *) { gset_loop_title(0); }},
    {"pscolor",     0, set_pscolor},
    {"psrev",       0, set_psrev},
    {"clear",       0, [](const char *) { gset_pix_mode(1); }},
    {"new",         0, [](const char *) { gset_pix_mode(2); }},
    {"kill",        0, [](const char *) { gset_pix_mode(9); }},
    {"bar",         3, set_bar},
    {"nobar",       0, [](const char *) { CONT_set_bar(-2); }},
    {"nohdr",       0, [](const char *) { GRD_use_hdr_file(0); }},
    {"shadow",      6, set_shadow},
    {"max_bad",     7, set_max_bad},
    {"min_size",    8, set_min_size},
    {"grdfmt",      6, set_grdfmt},
    {"gif",         3, [](const char *w) { dump_word(DUMP_gif, w); }},
    {"png",         3, [](const char *w) { dump_word(DUMP_png, w); }},
    {"img",         3, [](const char *w) { dump_word(DUMP_img, w); }},
    {"xwd",         3, [](const char *w) { dump_word(DUMP_xwd, w); }},
};

bool word_matches(const ParamWord &p, const char *word)
{
    return p.len == 0 ? stricmp(word, p.key) == 0 : strnicmp(word, p.key, p.len) == 0;
}

/* ---- Labels ---- */

constexpr int NUM_POS = 6;
const char *const pos_names[NUM_POS] = {"ul", "uc", "ur", "ll", "lc", "lr"};

int position_of(const char *item)
{
    for (int i = 0; i < NUM_POS; i++)
        if (strnicmp(item, pos_names[i], 2) == 0) return i;
    return -1;
}

/* Applies the items of the resource label; fixed[i] marks a position set
 * by a ':' item, which then draws its first row only. */
void apply_label_resource(bool *fixed)
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("label", &argc, &argv) <= 0) return;
    for (int i = 0; i < argc; i++) {
        const char *item = argv[i];
        PLT_set_overlay(0);
        int pos = position_of(item);
        if (pos < 0) continue;
        if (item[2] == ':') {
            char text[PLT_LABEL_FORMAT_LEN];
            PLT_label_format(item + 3, text, sizeof(text));
            PLT_label_strcpy(pos, text);
            fixed[pos] = true;
            continue;
        }
        if (std::strlen(item) < 4) continue;
        int over = item[2] - '0';
        if (over < 0) continue;
        PLT_set_overlay(std::min(over, 5));
        PLT_label_strcpy(pos, item + 4);
        PLT_set_overlay(0);
    }
    free_parsed_array(argc, argv);
}

/* The factor by which a row of corner labels (first the upper-left, or
 * the lower-left position) is made smaller so that its left, centre and
 * right texts, at xl, xc and xr with the current height, keep at least
 * gap between them and stay within xl..xr; 1 when they already do. */
float label_scale(int first, int rows, const bool *fixed, float xl, float xc, float xr, float gap)
{
    float scale = 1;
    auto width = [](const char *text) {
        Glim box;
        return text && text[0] && ginq_text_extent(0, 0, text, &box) == 0 ? box.x_max - box.x_min : 0.0f;
    };
    auto limit = [&scale](float room, float used) {
        if (used > 0 && room > 0) scale = std::min(scale, room / used);
    };
    for (int over = 0; over < rows; over++) {
        float w[3];
        for (int k = 0; k < 3; k++)
            w[k] = fixed[first + k] && over > 0 ? 0 : width(PLT_get_label(first + k, over));
        const float wl = w[0], wc = w[1], wr = w[2];
        for (float one : w) limit(xr - xl, one);
        if (wl > 0 && wr > 0) limit(xr - xl - gap, wl + wr);
        if (wc > 0 && wl > 0) limit(xc - xl - gap, wl + wc / 2);
        if (wc > 0 && wr > 0) limit(xr - xc - gap, wr + wc / 2);
    }
    return scale;
}

/* ---- Redraws ---- */

/* Calls a redraw function under the wait cursor and shows the result. */
void redraw(PLT_redraw_func func, Domain *dom, bool tran0)
{
    if (tran0) gsel_norm_tran(0);
    int old = gset_cursor(8);
    if (func) func(dom);
    gsel_norm_tran(2);
    gupdate_window();
    gset_cursor(old);
}

bool is_map(int proj) { return proj >= PROJ_pstereo && proj <= PROJ_sat; }

/* The tephigram's window is its unrotated temperature and ln(theta) plane,
 * turned 45 degrees about the view's lower-left corner: the domain of a
 * box is the unrotated point under its lower-left corner, with the box's
 * extents (the larger scale of the two keeps the whole box in view). */
void teph_box_domain(Domain *dom, float x0, float y0, float w, float h)
{
    MAP_limits lim;
    MAP_get_limits(&lim);
    float sx = w / (lim.x_max - lim.x_min), sy = h / (lim.y_max - lim.y_min);
    float s = std::max(sx, sy);
    float t = MISSING, p = MISSING;
    MAP_untran(x0, y0, &t, &p);
    float theta = pot_temp(t + 273.15f, p);
    dom->clat = t;
    dom->clon = theta;
    dom->dx = s * (lim.x_max - lim.x_min);
    dom->dy = theta * static_cast<float>(std::expm1(s * (lim.y_max - lim.y_min)));
}

/* The new domain of a zoom box on a diagram or graph. */
void diagram_box_domain(Domain *dom, float x0, float y0, float x1, float y1)
{
    float w = x1 - x0, h = y1 - y0;
    if (dom->proj == PROJ_teph) {
        teph_box_domain(dom, x0, y0, w, h);
        return;
    }
    float lat1 = MISSING, lon1 = MISSING, lat0 = x0, lon0 = y0;
    MAP_untran(x1, y1, &lat1, &lon1);
    if (dom->proj != PROJ_polar) MAP_untran(x0, y0, &lat0, &lon0);
    dom->clat = lat0;
    dom->clon = lon0;
    dom->dx = (dom->proj == PROJ_skewt || dom->proj == PROJ_polar) ? w : lat1 - lat0;
    dom->dy = dom->proj == PROJ_polar ? h : lon1 - lon0;
    if (dom->proj == PROJ_rteph) {
        /* its top is the theta of (clat, clon + dy): the pressure taken
         * along the left edge, under the box's upper-left corner */
        float t = MISSING, p = MISSING;
        MAP_untran(x0, y1, &t, &p);
        dom->dy = p - lon0;
    }
}

} // namespace

/* ---- Opening and closing ---- */

int PLT_open(float aspect)
{
    /* a drawing starts with no text to keep clear of */
    PLT_text_clear();
    PLT_param_decode();
    /* the own-format dump stores the corner labels and the margin */
    IMG_set_plot_funcs(PLT_get_label, PLT_get_view_offset);
    dis_view = view_off;
    if (FLAG_getplot(DRAW_all) == 0 || FLAG_get(FL_plot_type) == PLOT_none) return -1;
    GPH_setup(&work_id, &wk_type, aspect, &dis_view);
    return 0;
}

int PLT_reset(float aspect)
{
    /* a redraw's texts never meet the replaced drawing's */
    PLT_text_clear();
    dis_view = view_off;
    int lt = PLT_get_label_type();
    if (lt < 0) PLT_set_label_type(LAB_simp);
    else if (lt > 0) PLT_set_label_type(LAB_comp);
    if (FLAG_getplot(DRAW_all) == 0 || FLAG_get(FL_plot_type) == PLOT_none) return -1;
    GPH_reset(&work_id, &wk_type, aspect, &dis_view);
    return 0;
}

int PLT_panel(float aspect)
{
    if (aspect == 0) {
        float h = dis_view.y_max - dis_view.y_min;
        aspect = h > 0 ? (dis_view.x_max - dis_view.x_min) / h : 1;
    }
    dis_view = view_off;
    return GPH_panel(&work_id, &wk_type, aspect, &dis_view);
}

/* Moves the run into the background: the parent ends with status 0. */
static void background()
{
    if (!ZEM_back_proc()) ZEM_exit(1);
}

int PLT_close(void)
{
    bool none = FLAG_get(FL_plot_type) == PLOT_none;
    bool open = gchk_graphics() != 0;
    /* Only the own window without a dump is held.  Anything else is closed
     * (its file written to the end) before the parent reports success. */
    bool hold = !none && open && dump == DUMP_none && wk_type == WIN;
    if (FLAG_batch() && (hold || none)) background();
    if (none) return -1;
    if (open) {
        gsel_norm_tran(2);
        int held = 0;
        if (dump == DUMP_none) {
            /* Tables a key reprints while the window holds do not wait for
             * the terminal, and what was typed there meanwhile answers no
             * later prompt. */
            int paging = MESS_get_page();
            MESS_set_page(0);
            held = GPH_hold(work_id);
            MESS_set_page(paging);
            MESS_flush_input();
        }
        gclear_ws(work_id, GALWAYS);
        GPH_end(work_id);
        if (held < 0) ZEM_exit(STATUS_WINDOW_GONE);
    }
    PLT_init_labels();
    if (FLAG_batch() && !hold) background();
    return 0;
}

void PLT_exit(int val)
{
    GPH_end(work_id);
    ZEM_exit(val);
}

/* ---- Registration and state ---- */

int PLT_set_callback(PLT_event_func func)
{
    callback = func;
    if (func) gset_mouse_callback(func);
    return 0;
}

int PLT_set_view_offset(float offset)
{
    view_offset = offset;
    view_off = {0, 0, offset, offset};
    return 0;
}

int PLT_set_view_offsets(float xn, float xx, float yn, float yx)
{
    view_off = {xn, xx, yn, yx};
    return 0;
}

float PLT_get_view_offset(void) { return view_offset; }

int PLT_get_view_offsets(Glim *view)
{
    if (view) *view = view_off;
    return 0;
}

int PLT_get_view(Glim *view)
{
    if (view) *view = dis_view;
    return 0;
}

int PLT_get_work_type(void) { return wk_type; }

int PLT_border(int val)
{
    border = val;
    return 0;
}

int PLT_mess(const char *mess, ...)
{
    char text[MESS_LEN];
    va_list args;
    va_start(args, mess);
    std::vsnprintf(text, sizeof(text), mess, args);
    va_end(args);
    gmessage(work_id, text);
    return 0;
}

/* ---- Labels and dumps ---- */

int PLT_text_clear(void)
{
    text_boxes.clear();
    for (int c : text_used_cells) text_cells[static_cast<size_t>(c)].clear();
    text_used_cells.clear();
    text_loose.clear();
    text_seen.clear();
    return 0;
}

/* A box of the current transform turned into transform 0, where every
 * text is compared whatever transform it was written in. */
static Glim ndc_box(const Glim &box)
{
    Gint err = 0, tran = 0;
    ginq_cur_norm_tran_num(&err, &tran);
    Glim ndc = {xW_trans(box.x_min, tran, 0), xW_trans(box.x_max, tran, 0), yW_trans(box.y_min, tran, 0),
                yW_trans(box.y_max, tran, 0)};
    if (ndc.x_min > ndc.x_max) std::swap(ndc.x_min, ndc.x_max);
    if (ndc.y_min > ndc.y_max) std::swap(ndc.y_min, ndc.y_max);
    return ndc;
}

/* The box of a text at (x, y) in the current transform and alignment,
 * in transform 0; false when it has no extent. */
static bool text_box(float x, float y, const char *text, Glim *ndc)
{
    Glim box;
    if (!text || ginq_text_extent(x, y, text, &box) != 0) return false;
    *ndc = ndc_box(box);
    return true;
}

/* Side by side, a gap of a fifth of the text's height keeps neighbours
 * legible. */
constexpr float TEXT_GAP = 0.2f;

/* Whether a box clears a text registered: side by side by gap times its
 * height; one above the other, a descender or a tall letter may reach a
 * little into the row next to it, unless a wider gap than the registry's
 * own is asked for, which keeps half of it between rows too. */
static bool clears(const Glim &ndc, const Glim &b, float gap_fact)
{
    const float height = ndc.y_max - ndc.y_min, gap = gap_fact * height;
    const float row_gap = gap_fact > TEXT_GAP ? 0.5f * gap : 0;
    const float rows = std::min(ndc.y_max, b.y_max) - std::max(ndc.y_min, b.y_min);
    const bool apart_rows = row_gap > 0 ? rows <= -row_gap : rows <= 0.1f * std::min(height, b.y_max - b.y_min);
    return !(ndc.x_min < b.x_max + gap && b.x_min < ndc.x_max + gap && !apart_rows);
}

static bool finite_box(const Glim &b)
{
    return std::isfinite(b.x_min) && std::isfinite(b.x_max) && std::isfinite(b.y_min) && std::isfinite(b.y_max);
}

/* The cells from lo to hi along one side, widened by one each way
 * against rounding (lo <= hi, finite). */
static void cell_span(float lo, float hi, int *first, int *last)
{
    auto cell = [](float v) {
        const float c = std::floor(std::clamp(v, -1.0f, 2.0f) * TEXT_CELLS);
        return std::clamp(static_cast<int>(c), 0, TEXT_CELLS - 1);
    };
    *first = std::max(cell(lo) - 1, 0);
    *last = std::min(cell(hi) + 1, TEXT_CELLS - 1);
}

static void register_box(const Glim &ndc)
{
    const int k = static_cast<int>(text_boxes.size());
    text_boxes.push_back(ndc);
    text_seen.push_back(0);
    if (!finite_box(ndc)) {
        text_loose.push_back(k);
        return;
    }
    int x0, x1, y0, y1;
    cell_span(ndc.x_min, ndc.x_max, &x0, &x1);
    cell_span(ndc.y_min, ndc.y_max, &y0, &y1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const int c = y * TEXT_CELLS + x;
            std::vector<int> &cell = text_cells[static_cast<size_t>(c)];
            if (cell.empty()) text_used_cells.push_back(c);
            cell.push_back(k);
        }
}

/* Whether a box clears every text registered (see clears): only boxes
 * within the reach of its gaps can fail to. */
static bool clears_all(const Glim &ndc, float gap_fact)
{
    const float gap = gap_fact * (ndc.y_max - ndc.y_min), row_gap = gap_fact > TEXT_GAP ? 0.5f * gap : 0;
    if (!finite_box(ndc) || !std::isfinite(gap)) {
        for (const Glim &b : text_boxes)
            if (!clears(ndc, b, gap_fact)) return false;
        return true;
    }
    for (int k : text_loose)
        if (!clears(ndc, text_boxes[static_cast<size_t>(k)], gap_fact)) return false;
    int x0, x1, y0, y1;
    cell_span(ndc.x_min - gap, ndc.x_max + gap, &x0, &x1);
    cell_span(ndc.y_min - row_gap, ndc.y_max + row_gap, &y0, &y1);
    if (++text_query == 0) std::fill(text_seen.begin(), text_seen.end(), 0), text_query = 1;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            for (int k : text_cells[static_cast<size_t>(y * TEXT_CELLS + x)]) {
                unsigned &seen = text_seen[static_cast<size_t>(k)];
                if (seen == text_query) continue;
                seen = text_query;
                if (!clears(ndc, text_boxes[static_cast<size_t>(k)], gap_fact)) return false;
            }
    return true;
}

int PLT_text_fits(float x, float y, const char *text, const Glim *frame, float gap)
{
    Glim ndc;
    if (!text_box(x, y, text, &ndc)) return 0;
    if (frame) {
        Glim f = {xW_trans(frame->x_min, 1, 0), xW_trans(frame->x_max, 1, 0), yW_trans(frame->y_min, 1, 0),
                  yW_trans(frame->y_max, 1, 0)};
        if (ndc.x_min < std::min(f.x_min, f.x_max) || ndc.x_max > std::max(f.x_min, f.x_max) ||
            ndc.y_min < std::min(f.y_min, f.y_max) || ndc.y_max > std::max(f.y_min, f.y_max))
            return 0;
    }
    return clears_all(ndc, std::max(gap, TEXT_GAP)) ? 1 : 0;
}

int PLT_text_put(float x, float y, const char *text)
{
    if (!PLT_text_hold(x, y, text)) return 0;
    Gpt pt = {x, y};
    GPH_pprint(&pt, text);
    return 1;
}

int PLT_text_count(void) { return static_cast<int>(text_boxes.size()); }

int PLT_text_hold(float x, float y, const char *text)
{
    Glim ndc;
    if (!text_box(x, y, text, &ndc) || !clears_all(ndc, TEXT_GAP)) return 0;
    register_box(ndc);
    return 1;
}

int PLT_box_hold(const Glim *box)
{
    if (!box) return 0;
    const Glim ndc = ndc_box(*box);
    if (!clears_all(ndc, TEXT_GAP)) return 0;
    register_box(ndc);
    return 1;
}

int PLT_text_drop(int count)
{
    const int n = static_cast<int>(text_boxes.size());
    if (count < 0 || count >= n) return 0;
    /* the boxes past count were added last: they end every list */
    for (int c : text_used_cells) {
        std::vector<int> &cell = text_cells[static_cast<size_t>(c)];
        while (!cell.empty() && cell.back() >= count) cell.pop_back();
    }
    std::erase_if(text_used_cells, [](int c) { return text_cells[static_cast<size_t>(c)].empty(); });
    while (!text_loose.empty() && text_loose.back() >= count) text_loose.pop_back();
    text_boxes.resize(static_cast<size_t>(count));
    text_seen.resize(static_cast<size_t>(count));
    return 0;
}

int PLT_labels(void)
{
    bool fixed[NUM_POS] = {};
    apply_label_resource(fixed);

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_text", gget_inverse() ? "black" : "white", &attr);
    PLT_mess("Labels");
    gsel_norm_tran(1);
    GPH_get_view_size(&dis_size);
    GPH_line_attr(nullptr);
    GPH_text_attr(nullptr, 1);
    GPH_text_font(nullptr);
    GPH_line_attr(&attr);

    float margin = full_lab ? 0.06f : dis_view.y_min - dis_size.y_min;
    if (border == 1 && FLAG_getplot(DRAW_bord)) GPH_border(&dis_view);
    if (margin < 0.005f) return -1;
    if (!FLAG_getplot(DRAW_text)) return 0;

    int num_over = PLT_get_num_over();
    int rows = (PLT_get_label_type() >= 0 && num_over > 0) ? num_over : 1;
    float box_w = dis_view.x_max - dis_view.x_min, box_h = dis_view.y_max - dis_view.y_min;
    float row_h = std::min(margin / rows, 0.03f * box_h);
    GPH_text_attr(&attr, 0.75f * row_h);
    float off = full_lab ? -(0.2f + rows) * row_h : 0.2f * row_h;
    float base = PLT_get_overlay_base() * row_h;

    float xl = dis_view.x_min + 0.01f * box_w, xc = dis_view.x_min + 0.5f * box_w;
    float xr = dis_view.x_max - 0.01f * box_w;
    float yu = dis_view.y_max + off, yl = dis_view.y_min - off - (rows - 1) * row_h;
    const float height = 0.75f * row_h;
    /* neighbouring labels of a row keep a gap of a few characters */
    const float upper = label_scale(0, rows, fixed, xl, xc, xr, 0.03f * box_w);
    const float lower = label_scale(3, rows, fixed, xl, xc, xr, 0.03f * box_w);
    struct Place {
        float x, y;
        int hor, ver;
        bool shown;
    };
    const Place places[NUM_POS] = {
        {xl, yu, GLEFT_HOR,   GBASE_VERT, true},
        {xc, yu, GCENTER_HOR, GBASE_VERT, true},
        {xr, yu, GRIGHT_HOR,  GBASE_VERT, true},
        {xl, yl, GLEFT_HOR,   GCAP_VERT,  CONT_get_bar() < 1},
        {xc, yl, GCENTER_HOR, GCAP_VERT,  CONT_get_bar() < 1},
        {xr, yl, GRIGHT_HOR,  GCAP_VERT,  VECT_get_vect() < 1},
    };
    for (int pos = 0; pos < NUM_POS; pos++) {
        const Place &pl = places[pos];
        if (!pl.shown || !FLAG_getplot(DRAW_text_ul + pos)) continue;
        GPH_text_attr(&attr, height * (pos < 3 ? upper : lower));
        GPH_text_align(pl.hor, pl.ver);
        for (int over = 0; over < rows; over++) {
            const char *text = PLT_get_label(pos, over);
            if (text[0]) {
                Gpt pt = {pl.x, pl.y + base + over * row_h};
                GPH_pprint(&pt, text);
            }
            if (fixed[pos]) break;
        }
    }
    return 0;
}

int PLT_set_dump(int type, const char *filename)
{
    dump = type;
    if (filename && filename[0]) {
        strntcpy(dump_file, filename, PLT_DUMP_LEN - 1);
        return 0;
    }
    const char *def = type == DUMP_gif ? "zem.gif" : type == DUMP_png ? "zem.png" : "zem.xwd";
    strntcpy(dump_file, def, PLT_DUMP_LEN - 1);
    return 0;
}

int PLT_get_dump(char *filename)
{
    if (filename) strntcpy(filename, dump_file, PLT_DUMP_LEN - 1);
    return dump;
}

namespace {

struct DumpWriter {
    int kind;
    int (*write)(const char *filename);
    const char *done;
    const char *failed;
};

/* The failure texts end where a reason may follow. */
const DumpWriter dump_writers[] = {
    {DUMP_xwd, XWD_dump, "Wrote xdump file: %s\n", "PLT_dump: Unable to write xdump file: %s"},
    {DUMP_gif, GIF_dump, "Wrote GIF file: %s\n",   "PLT_dump: Unable to write GIF file: %s"},
    {DUMP_img, IMG_dump, "Wrote IMG file: %s\n",   "PLT_dump: Unable to write IMG file: %s"},
    {DUMP_png, PNG_dump, "Wrote PNG file: %s\n",   "PLT_dump: Unable to write PNG file: %s"},
};

/* Why a dump cannot be written before its writer is tried, or null.
 * Every dump is a copy of the plot window, which a plot drawn to a file
 * device does not have. */
const char *dump_obstacle(bool fits)
{
    if (!fits) return "name too long";
    if (gget_display() && gget_draw_window()) return nullptr;
    switch (wk_type) {
    case PS:   return "no window to dump: the plot was drawn to PostScript";
    case HPGL: return "no window to dump: the plot was drawn to HPGL";
    case META: return "no window to dump: the plot was drawn to a metafile";
    default:   return "no window to dump: no display is open";
    }
}

/* Builds the dump name from the convention and writes one file.  A name
 * longer than the dump's buffers is not cut into another file's name: it
 * fails with the writer's message. */
void write_dump(const DumpWriter &w, const Date *date)
{
    char name[FILE_NAME_LEN] = "";
    FILE_set_date(date, name);
    const char *path = RES_get("image_path");
    char full[FILE_NAME_LEN] = "";
    size_t total = std::strlen(name) + (path ? std::strlen(path) + 1 : 0);
    bool fits = std::strlen(name) <= static_cast<size_t>(DUMP_NAME_MAX) &&
                total <= static_cast<size_t>(DUMP_PATH_MAX);
    if (fits) FILE_add_path(path, name, full);
    else strntcpy(full, name, FILE_NAME_LEN - 1);
    const char *obstacle = dump_obstacle(fits);
    if (!obstacle && w.write(full) == 1) {
        MESS_print(M_mess, w.done, full);
    } else {
        /* a writer that fails names its own reason before this line */
        std::string line = std::string(w.failed) + (obstacle ? " (%s)\n" : "\n");
        MESS_print(M_warn, line.c_str(), full, obstacle);
        /* a dump asked for and not written fails the run */
        ZEM_set_status(ZEM_STATUS_OUTPUT);
    }
}

} // namespace

int PLT_dump(int frame)
{
    if (dump == DUMP_none) return -1;
    Date date;
    DATE_init(&date);
    FILE_get_date(&date);
    FILE_save_name_conv();
    char conv[PLT_DUMP_LEN];
    strntcpy(conv, dump_file, PLT_DUMP_LEN - 1);
    FILE_set_name(conv);
    FILE_set_key('p', gget_win_title());
    const DumpWriter *writer = nullptr;
    for (const DumpWriter &w : dump_writers)
        if (w.kind == dump) writer = &w;
    int frames = gget_num_images();
    if (writer && frame == -4 && frames > 1) {
        for (int i = 0; i < frames; i++) {
            char key[16];
            std::snprintf(key, sizeof(key), "%2.2d", i);
            FILE_set_key('i', key);
            gselect_frame(i);
            write_dump(*writer, &date);
        }
    } else if (writer) {
        char key[16] = "win";
        if (frames > 0) {
            std::snprintf(key, sizeof(key), "%2.2d", std::clamp(gget_cur_frame(), 0, 99));
            gselect_frame(frame);
        }
        FILE_set_key('i', key);
        write_dump(*writer, &date);
    }
    FILE_restore_name_conv();
    return 0;
}

int PLT_panel_decode(const char *str)
{
    if (!str) return -1;
    /* an empty layout keeps the panel, as a layout cut short used to */
    const int got = str[0] ? panel_numbers(str) : 1;
    if (got == 0) MESS_print(M_warn, "PLT_panel_decode: Not a panel layout: %s\n", shown_word(str).c_str());
    return got == 1 ? 0 : -1;
}

/* ---- Plot parameters ---- */

int PLT_param_decode(void)
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) > 0) {
        for (int i = 0; i < argc; i++)
            for (const ParamWord &p : param_words)
                if (word_matches(p, argv[i])) {
                    p.act(argv[i]);
                    break;
                }
        free_parsed_array(argc, argv);
    }
    if (RES_getvals("out_file", &argc, &argv) > 0) {
        for (int i = 0; i < argc; i++) {
            if (strnicmp(argv[i], "gif", 3) == 0) dump_word(DUMP_gif, argv[i]);
            if (strnicmp(argv[i], "png", 3) == 0) dump_word(DUMP_png, argv[i]);
        }
        free_parsed_array(argc, argv);
    }
    return 0;
}

/* Up to max ':'-separated numbers from text, each a whole finite token:
 * the count read; -1 when an item is not one (empty items included) or
 * there are more than max.  The text is a nul-terminated word: nothing
 * past it is read. */
int PLT_read_numbers(const char *text, float *vals, int max)
{
    return text ? token_floats(text, ':', vals, max) : 0;
}

int PLT_param_numbers(const char *word, const char *text, float *vals, int max)
{
    if (!text || !*text) return 0;
    const int n = PLT_read_numbers(text, vals, max);
    if (n >= 0) return n;
    return number_like(text) ? PLT_param_refused(word) : 0;
}

int PLT_param_refused(const char *word)
{
    MESS_print(M_warn, "Invalid plot parameter: %s%s\n", shown_word(word ? word : "").c_str(),
               RES_origin_note("plot_param").c_str());
    /* a number of the configuration that is not one: the run ends as
     * with any other damaged input, though it goes on without the word */
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return -1;
}

/* A line spacing of a plot's parameters: at or below 0 the line loops
 * would never end, so the spacing keeps its value, with a warning. */
int PLT_set_spacing(const char *func, const char *name, float value, float *spacing)
{
    if (value > 0 && std::isfinite(value)) {
        *spacing = value;
        return 0;
    }
    MESS_print(M_warn, "%s: %s spacing %g ignored\n", func, name, static_cast<double>(value));
    return -1;
}

/* Item `item` (from 1) of a comma-separated resource into text, when it
 * is present and not empty. */
static bool resource_item(const char *resrc, int item, std::string *text)
{
    int argc = 0;
    char **argv = nullptr;
    RES_getvals(resrc, &argc, &argv);
    bool given = item >= 1 && item - 1 < argc && argv[item - 1][0];
    if (given && text) *text = argv[item - 1];
    free_parsed_array(argc, argv);
    return given;
}

Gattribs PLT_item_attr(const char *resrc, int item, const char *def, const Gattribs *preset)
{
    Gattribs a;
    ATTRIB_init(&a);
    if (preset) a = *preset;
    std::string text;
    ATTRIB_parse(resource_item(resrc, item, &text) ? text.c_str() : def, &a);
    return a;
}

int PLT_item_given(const char *resrc, int item)
{
    return resource_item(resrc, item, nullptr);
}

/* ---- Shared handlers ---- */

int PLT_set_zoom_func(PLT_redraw_func func)
{
    zoom_func = func;
    return 0;
}

int PLT_set_resize_func(PLT_redraw_func func)
{
    resize_func = func;
    return 0;
}

int PLT_set_refresh_func(int sec, PLT_redraw_func func)
{
    refresh_func = func;
    gset_refresh_callback(sec, PLT_plot_refresh);
    return 0;
}

int PLT_set_zoom(int val)
{
    zoom = val;
    return 0;
}

int PLT_get_zoom(void) { return zoom; }

int PLT_plot_zoom(const char *event, float x, float y)
{
    if (!event) return 0;
    if (std::strcmp(event, "B1-P-Shft") == 0) {
        xp = x;
        yp = y;
        code = 1;
        gset_rubber_band(2);
        return 0;
    }
    if (std::strncmp(event, "B1-R", 4) == 0 && code == 1) {
        if (x == xp || y == yp) return -1;
        Domain dom;
        MAP_get_domain(&dom);
        Domain saved = dom;
        if (!is_map(dom.proj)) {
            diagram_box_domain(&dom, std::min(x, xp), std::min(y, yp), std::max(x, xp), std::max(y, yp));
        } else {
            float cx = (x + xp) / 2, cy = (y + yp) / 2;
            float w = std::fabs(x - xp), h = std::fabs(y - yp);
            DOM_print(M_zoomd, &dom);
            MAP_untran(cx, cy, &dom.clat, &dom.clon);
            float dx = dom.nx > 1 ? w / (dom.nx - 1) : w, dy = dom.ny > 1 ? h / (dom.ny - 1) : h;
            dom.dx = dom.dy = std::max(dx, dy);
            DOM_set_base_prior(h);
        }
        if (zoom == 0) orig_dom = saved;
        zoom++;
        MESS_print(M_zoomd, "New domain: ");
        DOM_print(M_zoomd, &dom);
        redraw(zoom_func, &dom, true);
        code = 0;
        return 0;
    }
    if (std::strcmp(event, "u-Alt") == 0) {
        if (gget_zoom() == 1 && zoom != 0) {
            MESS_print(M_zoomd, "Original domain: ");
            Domain dom = orig_dom;
            if (is_map(dom.proj)) DOM_set_base_prior((dom.ny - 1) * dom.dy);
            DOM_print(M_zoomd, &dom);
            redraw(zoom_func, &dom, false);
            zoom = 0;
        }
        code = 0;
        return 0;
    }
    if (std::strcmp(event, "r-Alt") == 0) {
        Domain dom;
        MAP_get_domain(&dom);
        redraw(zoom_func, &dom, false);
    }
    code = 0;
    return 0;
}

int PLT_plot_resize(const char *event, float, float)
{
    if (!event || std::strcmp(event, "size") != 0) return 0;
    Domain dom;
    MAP_get_domain(&dom);
    redraw(resize_func, &dom, true);
    return 0;
}

void PLT_plot_refresh(void)
{
    Domain dom;
    MAP_get_domain(&dom);
    redraw(refresh_func, &dom, true);
}

int PLT_print_location(const char *event, float x, float y)
{
    if (!event || std::strcmp(event, "v-Alt") != 0) return 0;
    float lat = MISSING, lon = MISSING;
    MAP_untran(x, y, &lat, &lon);
    MESS_print(M_printd, "Lat: %6.2f Lon: %7.2f XY: %6.2f %6.2f Pixel: %6.2f %6.2f\n", lat, lon, x, y,
               xW_p(x), yW_p(y));
    return 0;
}

int PLT_print_values(const char *event, float x, float y)
{
    if (!event) return 0;
    if (std::strcmp(event, "e-Alt") == 0) {
        /* one grid on display: the value under the pointer can be edited */
        if (FILE_get_num_file() == 0 && VAR_get_num() == 1) GRD_edit_value(event, x, y, GRD_get_grid(0));
        return 0;
    }
    if (std::strcmp(event, "v-Alt") != 0) return 0;
    PLT_print_location(event, x, y);
    float lat = MISSING, lon = MISSING;
    MAP_untran(x, y, &lat, &lon);
    CTY_locate stat;
    int found = CTY_search_loc(lat, lon, &stat);
    if (found) {
        float slat = MISSING, slon = MISSING;
        MAP_untran(stat.x, stat.y, &slat, &slon);
        MESS_print(M_printd, "Id: %s Lat: %6.2f Lon: %7.2f ", stat.id, slat, slon);
    }
    const char *data = found ? static_cast<const char *>(CTY_get_data(stat.id)) : nullptr;
    if (FILE_get_num_file() != 0 && found) {
        MESS_print(M_printd, "\n");
        return 0;
    }
    const int num = VAR_get_num();
    if (num >= 2) {
        if (found) MESS_print(M_printd, "\n");
        bool station_done = false;
        auto heading = [](int i) {
            const char *name = VAR_get_name(i);
            if (name && name[0]) MESS_print(M_printd, "Var: %6.6s - ", name);
            else MESS_print(M_printd, "Var: #%5d - ", i);
        };
        for (int i = 0; i < num; i++) {
            if (VAR_is_plot_VECT(i) && VAR_is_type_VECT(i)) {
                /* a vector entry's components are the next two entries */
                heading(i);
                GRD_report *comp[3] = {};
                const int last = GRD_find_param_grids(i + 1, 2, 0, comp, nullptr);
                GRD_print_value2(x, y, comp[0], comp[1]);
                if (last > i) i = last;
                continue;
            }
            if (!VAR_is_SUBPLOT(i) || VAR_is_type_MAP(i)) continue;
            if (VAR_is_type_VECT(i)) {
                /* a vector's two component grids follow it one level down */
                heading(i);
                GRD_report *comp[3] = {};
                const int last = GRD_find_param_grids(i, 2, 1, comp, nullptr);
                GRD_print_value2(x, y, comp[0], comp[1]);
                if (last > i) i = last;
                continue;
            }
            const bool cont = VAR_is_plot_CONT(i) != 0;
            if (!cont && (!found || station_done)) continue;
            heading(i);
            if (cont) {
                GRD_print_value(x, y, GRD_get_grid(i));
            } else {
                MESS_print(M_printd, "%s\n", data ? data : "");
                station_done = true;
            }
        }
    } else if (num == 1 && VAR_is_plot_CONT(0)) {
        GRD_print_value(x, y, GRD_get_grid(0));
    } else if (found && VAR_is_PLOT(0)) {
        MESS_print(M_printd, "= %s\n", data ? data : "");
    }
    return 0;
}

int PLT_set_bar(int val)
{
    bar = val;
    return 0;
}

int PLT_bar(void)
{
    if (CONT_get_bar() > 0 && bar == 0) {
        bar = 1;
        return 1;
    }
    return 0;
}

int PLT_get_full_lab(void) { return full_lab; }
