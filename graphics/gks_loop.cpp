/* gks_loop.cpp - animation frames of the own window: a table of up to 128
 * window-sized pixmaps that are created, cleared, selected as drawing
 * target, copied, swapped, shown and deleted, with per-frame delays, the
 * loop direction and an optional bounce.  Record Images; state: the frame
 * table, the current frame and the looping settings. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int BASE = -3;               /* frame argument: the window's backing pixmap */
constexpr int ALL_BUT_LAST = -4;       /* delay argument: every frame but the last */
constexpr M_type M_trace = 0x40000000; /* debug traces of frame steps */

/* One frame. */
struct Images {
    char filename[160];                /* image file of the frame (kept empty here) */
    char data[G_FRAME_DATA];           /* caller data */
    int data_size;                     /* bytes of data held */
    Pixmap pixmap;                     /* the frame's picture; 0 none */
    Colormap colormap;                 /* not used here */
    float delay;                       /* seconds the frame stays when looping */
    int flag;                          /* not used here */
};

constexpr Images EMPTY_FRAME = {"", "", 0, 0, 0, 0.5f, 1};

Images images[G_MAX_FRAMES];           /* the frame table */
int num_images = 0;                    /* frames in use: 0 .. num_images-1 */
int cur_image = -1;                    /* frame shown last; -1 none */
int looping = 0;                       /* 1 while frames loop */
int loop_direct = 1;                   /* 1 forward, 0 backward, 3/2 the same with bounce */
float loop_delay = 0.5f;               /* delay of every frame but the last */
float loop_pause = 1.0f;               /* delay of the last frame */
int loop_start = -1, loop_end = -1;    /* loop bounds; -1: first and last frame */
int loop_title = 1;                    /* show "[n]" in the title */

bool window_ok()
{
    return gtype_is_WIN() && gget_display() && gget_draw_window();
}

/* A frame argument as a table index: -1 the last frame, -2 the current,
 * -3 (when allowed) the backing pixmap.  Indices outside the table are
 * refused with a kernel error; -1 and -2 without frames quietly. */
bool resolve(const char *func, int *ind, bool base_ok)
{
    int i = *ind;
    if (i == -1) i = num_images - 1;
    else if (i == -2) i = cur_image;
    else if (i == BASE && base_ok) return true;
    else if (i < 0 || i >= G_MAX_FRAMES) {
        gerr_printf(func, "invalid frame index: %d\n", i);
        return false;
    }
    if (i < 0) return false;
    *ind = i;
    return true;
}

Pixmap pixmap_of(int ind) { return ind == BASE ? gget_base_window() : images[ind].pixmap; }

void set_pixmap(int ind, Pixmap pix)
{
    if (ind == BASE) gset_base_window(pix);
    else images[ind].pixmap = pix;
}

void free_pixmap(Pixmap *pix)
{
    if (*pix && gget_display()) XFreePixmap(gget_display(), *pix);
    *pix = 0;
}

void looping_report()
{
    gset_cursor(looping == 1 ? 3 : 4);
    MESS_print(M_out4, looping == 1 ? "Looping initiated\n" : "Looping stopped\n");
}

} // namespace

int ginit_loop()
{
    for (Images &im : images) im = EMPTY_FRAME;
    num_images = 0;
    cur_image = -1;
    return 0;
}

int gget_num_images() { return num_images; }
int gget_cur_frame() { return cur_image; }
int gget_looping() { return looping; }
float gget_loop_delay() { return loop_delay; }
int gget_loop_direct() { return loop_direct; }

int gcreate_frame(int ind)
{
    if (!window_ok()) return 0;
    if (ind < 0) ind = num_images;
    if (ind >= G_MAX_FRAMES) {
        gerr_printf("gcreate_frame", "too many frames: %d\n", ind + 1);
        return -1;
    }
    Display *dpy = gget_display();
    if (!images[ind].pixmap) {
        int w = 0, h = 0;
        gget_win_size(&w, &h);
        images[ind].pixmap = XCreatePixmap(dpy, gget_root_window(), static_cast<unsigned>(std::max(w, 1)),
                                           static_cast<unsigned>(std::max(h, 1)),
                                           static_cast<unsigned>(gget_win_depth()));
    }
    gclear_frame(ind);
    if (ind > 0) images[ind - 1].delay = loop_delay;
    images[num_images].delay = loop_pause;
    XSync(dpy, False);
    MESS_print(M_out4, "Created frame: %d-%ld\n", num_images, static_cast<long>(images[ind].pixmap));
    if (ind == num_images) num_images++;
    return ind;
}

int gclear_frame(int ind)
{
    if (!window_ok() || !resolve("gclear_frame", &ind, true)) return 0;
    Pixmap pix = pixmap_of(ind);
    if (!pix) return 0;
    Display *dpy = gget_display();
    GC gc = gget_root_gc();
    XGCValues old;
    XGetGCValues(dpy, gc, GCForeground, &old);
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    XSetForeground(dpy, gc, static_cast<unsigned long>(gget_back_color()));
    XFillRectangle(dpy, pix, gc, 0, 0, static_cast<unsigned>(std::max(w, 0)), static_cast<unsigned>(std::max(h, 0)));
    XSetForeground(dpy, gc, old.foreground);
    return 0;
}

int gselect_frame(int ind)
{
    if (!resolve("gselect_frame", &ind, true)) return 0;
    Pixmap pix = ind == BASE ? 0 : images[ind].pixmap;
    gset_draw_window(pix);
    gset_redraw(0);
    MESS_print(M_out4, "Selected frame: %d\n", ind);
    return 0;
}

int gswitch_frame(int ind1, int ind2)
{
    if (!resolve("gswitch_frame", &ind1, true) || !resolve("gswitch_frame", &ind2, true)) return 0;
    Pixmap p1 = pixmap_of(ind1), p2 = pixmap_of(ind2);
    Window draw = gget_draw_window();
    set_pixmap(ind1, p2);
    set_pixmap(ind2, p1);
    if (draw && (draw == p1 || draw == p2)) gset_draw_window(p1);
    return 0;
}

int gcopy_frame(int dest, int src)
{
    if (!window_ok() || !resolve("gcopy_frame", &dest, true) || !resolve("gcopy_frame", &src, true))
        return 0;
    Pixmap pd = pixmap_of(dest), ps = pixmap_of(src);
    if (!pd || !ps) return 0;
    int w = 0, h = 0, x = 0, y = 0;
    gget_win_size(&w, &h);
    gget_win_offset(&x, &y);
    XCopyArea(gget_display(), ps, pd, gget_root_gc(), x, y, static_cast<unsigned>(std::max(w, 0)),
              static_cast<unsigned>(std::max(h, 0)), x, y);
    MESS_print(M_trace, "Copy frame: %d->%d\n", src, dest);
    return 0;
}

int gdisplay_frame(int ind)
{
    if (!window_ok() || num_images <= 0) return 0;
    if (cur_image < 0) cur_image = 0;
    if (ind < 0) ind = cur_image;
    if (ind >= num_images) {
        if (ind >= G_MAX_FRAMES) gerr_printf("gdisplay_frame", "invalid frame index: %d\n", ind);
        return 0;
    }
    if (gget_zoom() < 2) gcopy_frame(BASE, ind);
    else gzoom(ind, -1, -1, -1, 1);
    gupdate_window();
    if (loop_title) {
        char extra[16];
        snprintf(extra, sizeof(extra), "[%d]", ind);
        gset_win_title_extra(extra);
    }
    MESS_print(M_trace, "Display frame: %d\n", ind);
    cur_image = ind;
    return 0;
}

int gdelete_frame(int ind)
{
    if (!window_ok() || !resolve("gdelete_frame", &ind, false)) return 0;
    if (ind >= num_images) {
        if (!images[ind].pixmap) return 0;
        free_pixmap(&images[ind].pixmap);
        return 1;
    }
    /* The only frame 0 may be another process's drawing pixmap: kept. */
    if (ind == 0 && num_images == 1) images[0].pixmap = 0;
    else free_pixmap(&images[ind].pixmap);
    for (int i = ind; i < num_images - 1; i++) images[i] = images[i + 1];
    images[num_images - 1].pixmap = 0;
    if (ind == num_images - 1 && num_images >= 2) {
        images[num_images - 2].delay = loop_pause;
        images[num_images - 1].delay = loop_delay;
    }
    num_images--;
    if (num_images == 0) XClearWindow(gget_display(), gget_root_window());
    bool was_current = ind == cur_image;
    if (cur_image >= num_images) cur_image = num_images - 1;
    /* The frame now current replaces the deleted one on the window. */
    if (num_images > 0 && was_current) gdisplay_frame(cur_image);
    return 1;
}

int gdelete_all_frames()
{
    for (Images &im : images) free_pixmap(&im.pixmap);
    return 0;
}

int gset_looping(int ind)
{
    looping = ind;
    looping_report();
    return 0;
}

int gtoggle_loop(int val)
{
    looping = (val == 0 || val == 1) ? val : !looping;
    looping_report();
    gsync();
    return 0;
}

int gset_loop_direct(int ind)
{
    loop_direct = ind;
    return 0;
}

int gset_loop_delay(int ind, float delay)
{
    if (!(delay >= 0) || !std::isfinite(delay)) {
        gerr_printf("gset_loop_delay", "invalid delay: %f\n", delay);
        return 0;
    }
    if (ind == ALL_BUT_LAST) {
        for (int i = 0; i < num_images - 1; i++) images[i].delay = delay;
        return 0;
    }
    if (resolve("gset_loop_delay", &ind, false)) images[ind].delay = delay;
    return 0;
}

int ginc_loop_delay(float inc)
{
    loop_delay = std::max(loop_delay + inc, 0.0f);
    for (int i = 0; i < num_images - 1; i++) images[i].delay = loop_delay;
    MESS_print(M_out4, inc > 0 ? "Loop delay incremented to: %2.2f\n" : "Loop delay decremented to: %2.2f\n",
               static_cast<double>(loop_delay));
    return 0;
}

float gget_frame_delay(int ind)
{
    if (!resolve("gget_frame_delay", &ind, false)) return 0;
    return images[ind].delay;
}

int ginc_frame(int step)
{
    if (num_images <= 0) return -1;
    int cand;
    if (cur_image < 0) cand = 0;
    else if (step) cand = cur_image + step;
    else cand = cur_image + ((loop_direct % 2) ? 1 : -1);
    MESS_print(M_trace, "INC: %d-%d %d-%d\n", step, loop_direct, cur_image, cand);
    int first = std::clamp(loop_start < 0 ? 0 : loop_start, 0, num_images - 1);
    int last = std::clamp(loop_end < 0 ? num_images - 1 : loop_end, first, num_images - 1);
    /* One frame to loop over: a bounce would step off it. */
    if (first == last) return first;
    bool bounce = loop_direct == 2 || loop_direct == 3;
    if (cand > last) {
        if (!bounce) return first;
        loop_direct = 2;
        return last - 1;
    }
    if (cand < first) {
        if (!bounce) return last;
        loop_direct = 3;
        return first + 1;
    }
    return cand;
}

Window gget_frame_id(int ind)
{
    if (!resolve("gget_frame_id", &ind, false)) return 0;
    return images[ind].pixmap;
}

int gset_frame_id(int ind, Window id)
{
    if (resolve("gset_frame_id", &ind, false)) images[ind].pixmap = id;
    return 0;
}

int gset_image_data(int ind, const char *data, int size)
{
    if (!data || !resolve("gset_image_data", &ind, false)) return 0;
    int n = std::clamp(size, 0, G_FRAME_DATA);
    std::memcpy(images[ind].data, data, static_cast<size_t>(n));
    images[ind].data_size = n;
    return 0;
}

int gget_image_data(int ind, char *data)
{
    if (!data || !resolve("gget_image_data", &ind, false)) return 0;
    std::memcpy(data, images[ind].data, static_cast<size_t>(images[ind].data_size));
    return 0;
}

int gprint_frame_ids()
{
    printf("ROOT: %d\n", static_cast<int>(gget_root_window()));
    printf(" WIN: %d\n", static_cast<int>(gget_base_window()));
    for (int i = 0; i < num_images; i++) printf("%4d: %d\n", i, static_cast<int>(images[i].pixmap));
    return 0;
}

int gset_loop_title(int val)
{
    loop_title = val;
    return 1;
}

int gloop_sleep()
{
    for (;;) {
        /* Events taken while waiting may delete frames. */
        if (cur_image < 0 || cur_image >= num_images) return -1;
        float rest = images[cur_image].delay - ZEM_elapse_time();
        if (!(rest > 0)) return 0;
        if (rest > 0.2f) {
            gcheck_event();
            /* a hold ended meanwhile (a key, the window closed) waits no more */
            if (!gget_input_mode()) return 0;
            rest = 0.2f;
        }
        ZEM_sleep(rest);
    }
}
