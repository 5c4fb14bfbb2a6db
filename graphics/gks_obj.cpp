/* gks_obj.cpp - the display list: every drawing call on the window is
 * recorded with a private copy of its data so that the drawing can be
 * replayed on the window or reprinted into PostScript or a text
 * metafile.  Records drawable; state: the list, the recording switch
 * (redraw), the event-handling switch (action) and the call count that
 * paces event handling during long drawings. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int EVENT_PACE = 500;        /* calls between event checks while drawing */

/* The function and data block of a kind 999 record. */
struct RedrawFunc {
    void (*func)(char *);
    char *data;
};

drawable root = {0, nullptr, 0, nullptr};  /* heads the list; root.next is the first record */
drawable *last = &root;                /* record the next one follows; null stops recording */
long num_objects = 0;                  /* gnew_obj calls since the list was started */
int redraw = 1;                        /* 1 while recording */
int action = 1;                        /* 1 while window events are handled */
int redrawn = 0;                       /* set when a replay or reprint has finished */
void *(*obj_alloc)(size_t) = std::malloc;  /* allocator of records and blocks (tests replace it) */

void free_obj(drawable *obj)
{
    if (obj->type == 999 && obj->data) std::free(static_cast<RedrawFunc *>(obj->data)->data);
    std::free(obj->data);
    std::free(obj);
}

/* Record kinds whose replay reads a data block. */
bool needs_data(int type)
{
    switch (type) {
    case 5: case 10: case 11: case 16: case 17: case 20: case 25: case 30: case 34: case 40:
    case 44: case 46: case 50: case 53: case 54: case 55: case 57: case 58: case 59: case 60:
    case 61: case 70: case 71: case 999:
        return true;
    default:
        return false;
    }
}

float as_float(const drawable *obj) { return *static_cast<const float *>(obj->data); }
const Glim *as_lim(const drawable *obj) { return static_cast<const Glim *>(obj->data); }
const Gpt *as_pts(const drawable *obj) { return static_cast<const Gpt *>(obj->data); }

} // namespace

int ginit_objs()
{
    gclear_objs();   /* a list left by an unclosed workstation is not leaked */
    num_objects = 0;
    const char *env = getenv("zemredraw");
    const char *res = nullptr;
    if (env) res = env;
    else if (Display *dpy = gget_display()) res = XGetDefault(dpy, gget_prog_name(), "redraw");
    if (res && !stricmp(res, "no")) redraw = 0;
    return 0;
}

int gset_cache(int val)
{
    action = val;
    return 0;
}

int gget_cache() { return action; }

int gset_redraw(int val)
{
    int old = redraw;
    redraw = val;
    return old;
}

int gget_redraw() { return redraw; }

int gset_redraw_func(void (*func)(char *), char *data)
{
    /* The block belongs to the list once given: unrecorded, it is freed. */
    RedrawFunc rec = {func, data};
    if (!redraw || !gnew_obj(999, 1, sizeof(rec), &rec)) std::free(data);
    return 0;
}

void *gnew_obj(int type, int values, int size, const void *data)
{
    if (++num_objects % EVENT_PACE == 0) gcheck_draw_event();
    if (!redraw || !last) return nullptr;
    auto *obj = static_cast<drawable *>(obj_alloc(sizeof(drawable)));
    if (!obj) {
        gerr_printf("newobj", "malloc error\n");
        last = nullptr;
        return nullptr;
    }
    obj->type = type;
    obj->values = values;
    obj->next = nullptr;
    obj->data = nullptr;
    if (size > 0) {
        obj->data = obj_alloc(static_cast<size_t>(size));
        if (!obj->data) {
            /* A record without its block would replay a count over a null
             * pointer: it is dropped, and recording goes on. */
            gerr_printf("newobj", "data malloc error\n");
            std::free(obj);
            return nullptr;
        }
        if (data) std::memcpy(obj->data, data, static_cast<size_t>(size));
        else std::memset(obj->data, 0, static_cast<size_t>(size));
    }
    last->next = obj;
    last = obj;
    return obj->data;
}

int gclear_objs()
{
    drawable *obj = root.next;
    while (obj) {
        drawable *next = obj->next;
        free_obj(obj);
        obj = next;
    }
    root.next = nullptr;
    last = &root;
    return 0;
}

int gdel_seg_objs(Gint seg_name)
{
    if (!redraw) return -1;
    int old_action = action;
    redraw = action = 0;
    drawable *before = &root;
    while (before->next) {
        drawable *obj = before->next;
        if (obj->type != 81 || obj->values != seg_name) {
            before = obj;
            continue;
        }
        const drawable *first = obj;
        bool had_last = false, end = false;
        while (obj && !end) {
            drawable *next = obj->next;
            end = obj != first && obj->type == 82 && obj->values == seg_name;
            had_last = had_last || obj == last;
            free_obj(obj);
            obj = next;
        }
        before->next = obj;
        if (had_last) last = before;
    }
    redraw = 1;
    action = old_action;
    return 0;
}

int gobj_redraw_funcs(drawobj *ptr)
{
    if (!ptr || (needs_data(ptr->type) && !ptr->data)) return 0;
    int v = ptr->values;
    switch (ptr->type) {
    case 5: gmessage(1, static_cast<const char *>(ptr->data)); break;
    case 10: gset_ws_vp(1, as_lim(ptr)); break;
    case 11: gset_ws_win(1, as_lim(ptr)); break;
    case 15: gsel_norm_tran(v); break;
    case 16: gset_vp(v, as_lim(ptr)); break;
    case 17: gset_win(v, as_lim(ptr)); break;
    case 20: gset_colr_rep(1, v, static_cast<const Gcolr_rep *>(ptr->data)); break;
    case 25: gclear_region(as_lim(ptr)); break;
    case 30: gpolyline(v, as_pts(ptr)); break;
    case 33: gset_linetype(v); break;
    case 34: gset_linewidth(as_float(ptr)); break;
    case 35: gset_line_colr_ind(v); break;
    case 36: gset_line_print_bold(v); break;
    case 40: gpolymarker(v, as_pts(ptr)); break;
    case 43: gset_marker_type(v); break;
    case 44: gset_marker_size(as_float(ptr)); break;
    case 45: gset_marker_colr_ind(v); break;
    case 46: gset_marker_width(as_float(ptr)); break;
    case 50: {
        const char *text = static_cast<const char *>(ptr->data) + sizeof(Gpt);
        gtext(as_pts(ptr), text);
        break;
    }
    case 53: gset_space(as_float(ptr)); break;
    case 54: gset_char_space(as_float(ptr)); break;
    case 55: gset_expan(as_float(ptr)); break;
    case 56: gset_text_colr_ind(v); break;
    case 57: gset_char_ht(as_float(ptr)); break;
    case 58: gset_char_up_vec(as_pts(ptr)); break;
    case 59: gset_fontprec(static_cast<const Gfontprec *>(ptr->data)); break;
    case 60: gset_text_align(static_cast<const Gtext_align *>(ptr->data)); break;
    case 61: gset_text_width(as_float(ptr)); break;
    case 70: gfill_area(v, as_pts(ptr)); break;
    case 71: {
        const auto *counts = static_cast<const Gint *>(ptr->data);
        gfill_area_set(v, counts, reinterpret_cast<const Gpt *>(counts + v));
        break;
    }
    case 73: gset_fill_int_style(static_cast<Gfill_int_style>(v)); break;
    case 74: gset_fill_style_ind(v); break;
    case 75: gset_fill_colr_ind(v); break;
    case 76: gset_fill_print_solid(v); break;
    case 999: {
        const auto *rec = static_cast<const RedrawFunc *>(ptr->data);
        if (rec->func) rec->func(rec->data);
        break;
    }
    default: break;    /* segment marks and unknown kinds */
    }
    return 0;
}

int gobj_redraw_plot()
{
    if (!redraw) return -1;
    gresize_window(0, 0);
    int old_cursor = gget_cursor_type();
    gset_cursor(8);
    ginit_plot(1);
    /* The list starts after the clearing that preceded the drawing, so the
     * replay starts from a cleared drawing too (not over a zoomed or
     * resized picture). */
    gclear_frame(-3);
    redrawn = 0;
    int old_action = action;
    redraw = action = 0;
    for (drawable *obj = root.next; obj && !redrawn; obj = obj->next) gobj_redraw_funcs(obj);
    redraw = 1;
    action = old_action;
    gset_cursor(old_cursor);
    gupdate_window();
    gcheck_event();
    redrawn = 1;
    return 0;
}

/* Resets the attribute modules and transforms for a file device, as the
 * workstation opening does, but keeps the window's frame table: a reprint
 * must not lose the frames it leaves behind. */
static void reset_for_file(int kind)
{
    greset_text();
    greset_line();
    greset_marker();
    greset_fill();
    ginit_tran(kind);
}

/* Replays the whole list onto the file device that the caller opened;
 * false when there was nothing to replay. */
static bool replay_to_file()
{
    if (!root.next) return false;
    int old_action = action;
    redraw = action = 0;
    for (drawable *obj = root.next; obj; obj = obj->next) gobj_redraw_funcs(obj);
    action = old_action;
    return true;
}

int gobj_print_plot()
{
    int old_type = gget_win_type(), old_redraw = redraw, old_cursor = gget_cursor_type();
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    gset_cursor(8);
    gset_win_type(PS);
    const char *name = getenv("zemps_print");
    if (!name) name = getenv("PSPRINT");
    if (!name) name = "zem.ps";
    if (!gps_open_file(name)) {
        gerr_printf("gprint_plot", "unable to open postscript file\n");
        gset_win_type(old_type);
        gset_cursor(old_cursor);
        return -1;
    }
    gps_init();
    /* The default page's drawing area and one point; set before the
     * prologue so that an EPS box holds it. */
    gset_win_size(757, 577);
    gps_init_file();
    reset_for_file(2);
    if (!replay_to_file())
        MESS_print(M_warn, "gobj_print_plot: No redraw data to make Postscript file from\n");
    int written = gps_close_file();
    gset_win_type(old_type);
    gset_cursor(old_cursor);
    redraw = old_redraw;
    gset_win_size(w, h);
    gcheck_event();
    gbell(50);
    redrawn = 1;
    return written < 0 ? -1 : 0;
}

int gobj_print_meta()
{
    int old_type = gget_win_type(), old_redraw = redraw, old_cursor = gget_cursor_type();
    int old_meta = gmeta_get_type();
    gset_cursor(8);
    gset_win_type(META);
    /* the list is written as text records whatever metafile was last open */
    gmeta_set_type(0);
    const char *name = getenv("METAOUT");
    if (!name) name = "zem.meta";
    if (!gmeta_open_file(name)) {
        gerr_printf("gprint_meta", "unable to open metafile\n");
        gmeta_set_type(old_meta);
        gset_win_type(old_type);
        gset_cursor(old_cursor);
        return -1;
    }
    gmeta_init_file();
    reset_for_file(4);
    if (!replay_to_file()) MESS_print(M_warn, "gobj_print_meta: No redraw data to make metafile from\n");
    int written = gmeta_close_file();
    gmeta_set_type(old_meta);
    gset_win_type(old_type);
    gset_cursor(old_cursor);
    redraw = old_redraw;
    gcheck_event();
    gbell(50);
    redrawn = 1;
    return written < 0 ? -1 : 0;
}

int gget_num_objs()
{
    int n = 0;
    for (const drawable *obj = root.next; obj; obj = obj->next) n++;
    return n;
}

const drawobj *gget_first_obj() { return root.next; }

int gset_obj_alloc(void *(*alloc)(size_t))
{
    obj_alloc = alloc ? alloc : std::malloc;
    return 0;
}
