/* gks_line.cpp - polylines and the line attributes (colour index, type,
 * width, print bold factor), the window's line graphics context and the
 * rubber-band lines of the event handling.  State: the attributes, the
 * dash lists and the graphics context. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Draws polylines on whichever output is open (metafile, PostScript, HPGL plotter, or an X window
// or pixmap) and keeps the attributes they use. The colour, width and type setters check a value,
// return early if it is unchanged, store it, and then either write a metafile line or record an
// object and update line_gc. PostScript and HPGL get the attributes only when gpolyline runs,
// whereas X drawing relies on line_gc already holding them. ginit_line must have created that
// context before an X line can appear.
constexpr int FIXED_POINTS = 10;       /* polylines up to this size convert without allocation */

int line_color = 1;                    /* colour index */
int line_type = 1;                     /* 1 solid, 2-5 dash patterns */
float line_width = 1;                  /* width; 0 is X's thin line */
int print_bold = 1;                    /* width factor of the printer back-ends */
GC line_gc = nullptr;                  /* context of lines on the window or pixmap */
int line_gc_function = GXcopy;         /* raster function last set */

/* X on/off dash lengths in pixels of line types 2-5. */
struct Dash { char len; char list[4]; };
const Dash dashes[4] = {
    {2, {6, 6, 0, 0}},                 /* 2 "dsh" */
    {2, {3, 6, 0, 0}},                 /* 3 "lsdsh" */
    {4, {6, 6, 3, 6}},                 /* 4 "llsdsh" */
    {2, {2, 2, 0, 0}},                 /* 5 "dot" */
};

/* The display when the window or pixmap can take X calls with line_gc. */
Display *line_display()
{
    Display *dpy = gget_display();
    return (gtype_is_WIN_PIX() && dpy && line_gc) ? dpy : nullptr;
}

} // namespace

Gint gpolyline(Gint num_pt, const Gpt *array_pt)
{
    if (!gcheck_open("gpolyline")) return -1;
    if (num_pt < 2 || !array_pt) {
        gerr_printf("gpolyline", "invalid number of points: %d\n", num_pt);
        return -1;
    }
    // A zero result ends the call for every output, before anything is written or recorded.
    if (!gpts_in_win(num_pt, array_pt)) return 0;
    // Metafile output returns 1 where the other outputs return 0, and makes no record.
    if (gtype_is_META()) {
        if (gmeta_get_type() == 1) gcgm_polyline(num_pt, array_pt);
        else gmeta_points("PL", num_pt, array_pt);
        return 1;
    }
    if (gtype_is_PS()) {
        // The format doubles each percent sign, so five points give the line %%PL:5, a comment to
        // PostScript.
        gps_printf("%%%%PL:%d\n", num_pt);
        gps_set_width(line_color, line_width);
        gps_set_color(line_color);
        gps_set_type(line_type);
        gps_printf("np\n");
        gps_move(array_pt[0].x, array_pt[0].y);
        for (int i = 1; i < num_pt; i++) gps_line(array_pt[i].x, array_pt[i].y);
        gps_printf("stroke\n");
        return 0;
    }
    if (gtype_is_HPGL()) {
        ghpgl_set_width(line_color, line_width);
        ghpgl_set_color(line_color);
        ghpgl_set_type(line_type);
        ghpgl_move(array_pt[0].x, array_pt[0].y);
        for (int i = 1; i < num_pt; i++) {
            ghpgl_line(array_pt[i].x, array_pt[i].y);
            // The starting point sent by the move counts too, so breaks fall after i = 9, 19 and
            // so on, ten points to a line.
            if ((i + 1) % 10 == 0) ghpgl_printf("\n");
        }
        ghpgl_printf("\n");
        return 0;
    }
    if (!gtype_is_WIN_PIX()) return 0;

    /* The point buffer comes first, so a failed allocation records nothing. */
    XPoint fixed[FIXED_POINTS];
    std::vector<XPoint> big;
    XPoint *pts = fixed;
    // Ten points still fit the stack array; eleven make big allocate, and pts then refers to its
    // storage, which lasts until the return.
    if (num_pt > FIXED_POINTS) {
        try {
            big.resize(static_cast<size_t>(num_pt));
        } catch (const std::bad_alloc &) {
            gerr_printf("gpolyline", "malloc error\n");
            return -1;
        }
        pts = big.data();
    }
    // The record is created without data; its buffer is passed on to gconv_pixels only while
    // gget_redraw() is nonzero.
    Gpt *rec = static_cast<Gpt *>(gnew_obj(30, num_pt, num_pt * static_cast<int>(sizeof(Gpt)), nullptr));
    gconv_pixels(num_pt, array_pt, pts, gget_redraw() ? rec : nullptr);
    Display *dpy = line_display();
    // The record exists by now, so a missing context or draw window skips only the drawing.
    if (dpy && gget_draw_window())
        XDrawLines(dpy, gget_draw_window(), line_gc, pts, num_pt, CoordModeOrigin);
    return 0;
}

Gint gset_line_colr_ind(Gint line_colr_ind)
{
    if (!gcheck_open("gset_line_colr_ind")) return -1;
    int ind = line_colr_ind;
    // The check gets the address of a local copy, so what is compared, stored and recorded below
    // is the value it leaves in ind.
    if (gcheck_attr_colr("gset_line_colr_ind", &ind) < 0) return -1;
    if (ind == line_color) return 0;
    line_color = ind;
    if (gtype_is_META()) return gmeta_printf("PL_CLR %d\n", ind);
    gnew_obj(35, ind, 0, nullptr);
    if (Display *dpy = line_display())
        XSetForeground(dpy, line_gc, static_cast<unsigned long>(gget_color_ind(ind)));
    return 0;
}

Gint gset_linewidth(Gfloat linewidth)
{
    if (!gcheck_open("gset_linewidth")) return -1;
    // The negated comparison also refuses NaN, and isfinite refuses infinity before the cap below
    // could turn it into G_WIDTH_MAX.
    if (!(linewidth >= 0) || !std::isfinite(linewidth)) {
        gerr_printf("gset_linewidth", "invalid line width: %f\n", linewidth);
        return -1;
    }
    linewidth = std::min(linewidth, G_WIDTH_MAX);
    if (linewidth == line_width) return 0;
    if (gtype_is_PS() && linewidth == 0) linewidth = 1;
    line_width = linewidth;
    if (gtype_is_META()) return gmeta_printf("PL_LW %f\n", linewidth);
    gnew_obj(34, 1, sizeof(float), &line_width);
    if (Display *dpy = line_display()) {
        XGCValues v;
        // X widths are whole pixels: 2.7 becomes 2, and anything below 1 becomes 0, the thin line.
        v.line_width = static_cast<int>(linewidth);
        XChangeGC(dpy, line_gc, GCLineWidth, &v);
    }
    return 0;
}

Gint gset_linetype(Gint linetype)
{
    if (!gcheck_open("gset_linetype")) return -1;
    if (linetype < 0) {
        gerr_printf("gset_linetype", "invalid line type: %d\n", linetype);
        return -1;
    }
    if (linetype == line_type) return 0;
    line_type = linetype;
    if (gtype_is_META()) return gmeta_printf("PL_TYPE %d\n", linetype);
    gnew_obj(33, linetype, 0, nullptr);
    if (Display *dpy = line_display()) {
        XGCValues v;
        // Type 1 alone is solid; 0 and every type from 2 up are dashed.
        v.line_style = linetype == 1 ? LineSolid : LineOnOffDash;
        XChangeGC(dpy, line_gc, GCLineStyle, &v);
        /* other types keep the dash list set last */
        if (linetype >= 2 && linetype <= 5) {
            // Type 4 takes dashes[2]: 6 on, 6 off, 3 on, 6 off. Passing d.len keeps the padding
            // zeros out, which X rejects as dash lengths.
            const Dash &d = dashes[linetype - 2];
            XSetDashes(dpy, line_gc, 0, d.list, d.len);
        }
    }
    return 0;
}

int gset_line_print_bold(int val)
{
    if (val <= 0) val = 1;
    print_bold = val;
    gnew_obj(36, val, 0, nullptr);
    return 0;
}

int gget_line_print_bold() { return print_bold; }
int gget_line_colr() { return line_color; }
GC gget_line_gc() { return line_gc; }

// A type of -1 frees the context, 0 frees and recreates it, and 1 only resets an existing one.
// Freeing comes first, or the old context would leak. The remembered raster function returns to
// GXcopy together with the context's.
int ginit_line(int type)
{
    Display *dpy = gget_display();
    if (!dpy) return 0;
    if (type == -1 || type == 0) {
        if (line_gc) XFreeGC(dpy, line_gc);
        line_gc = nullptr;
    }
    if (type == 0 && gget_root_window()) line_gc = XCreateGC(dpy, gget_root_window(), 0, nullptr);
    if ((type == 0 || type == 1) && line_gc) {
        greset_gc(line_gc);
        XSetFunction(dpy, line_gc, GXcopy);
        line_gc_function = GXcopy;
    }
    return 0;
}

// Only these three variables change; print_bold and line_gc keep their state.
int greset_line()
{
    line_color = 1;
    line_type = 1;
    line_width = 1;
    return 0;
}

// The function is remembered even without a context, but ginit_line puts GXcopy back when it
// creates or resets one.
int gset_line_gc_func(int func)
{
    line_gc_function = func;
    if (Display *dpy = gget_display(); dpy && line_gc) XSetFunction(dpy, line_gc, func);
    return 0;
}

int gget_line_gc_func() { return line_gc_function; }

int gxline(Window window, XPoint *pt1, XPoint *pt2)
{
    Display *dpy = gget_display();
    if (dpy && line_gc && window) XDrawLine(dpy, window, line_gc, pt1->x, pt1->y, pt2->x, pt2->y);
    return 0;
}

// X wants the upper left corner and an unsigned size, while the two points may be any opposite
// corners: (50,20) and (10,60) give origin (10,20), width 40 and height 40.
int gxrect(Window window, XPoint *pt1, XPoint *pt2)
{
    Display *dpy = gget_display();
    if (dpy && line_gc && window)
        XDrawRectangle(dpy, window, line_gc, std::min(pt1->x, pt2->x), std::min(pt1->y, pt2->y),
                       static_cast<unsigned>(std::abs(pt2->x - pt1->x)),
                       static_cast<unsigned>(std::abs(pt2->y - pt1->y)));
    return 0;
}
