/* gks_fill.cpp - fill areas, fill area sets (several rings as one path:
 * outer rings and holes) and the fill attributes (colour index, interior
 * style, pattern index, solid printing), the window's fill graphics
 * context and the twenty 8 x 8 stipple patterns.  State: the
 * attributes, the pattern table and its X bitmaps. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int FIXED_POINTS = 10;       /* fill areas up to this size convert without allocation */
constexpr int NUM_PATTERNS = 20;       /* pattern indices 0-19 */
constexpr int HPGL_LINE_POINTS = 10;   /* HPGL points of a ring between line breaks */

int fill_color = 1;                    /* colour index */
Gfill_int_style fill_inter_style = GSOLID;  /* interior style */
int fill_inter_index = 1;              /* pattern index */
int print_solid = 0;                   /* 1: printers fill black, not grey */
GC fill_gc = nullptr;                  /* context of fills on the window or pixmap */
Pixmap fill_pat[NUM_PATTERNS] = {};    /* the patterns as X bitmaps */

/* Pattern rows from the top; bit 0 is the leftmost pixel (X bitmap order). */
const unsigned char bitmap[NUM_PATTERNS][8] = {
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  /*  0 sol */
    {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55},  /*  1 st  */
    {0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00},  /*  2 ost */
    {0x24, 0x11, 0x82, 0x48, 0x42, 0x11, 0x28, 0x84},  /*  3 rst */
    {0x33, 0x33, 0x00, 0x00, 0xcc, 0xcc, 0x00, 0x00},  /*  4 lst */
    {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33},  /*  5 vln */
    {0x03, 0x06, 0x0c, 0x18, 0x30, 0x60, 0xc0, 0x81},  /*  6 dlr */
    {0x81, 0xc0, 0x60, 0x30, 0x18, 0x0c, 0x06, 0x03},  /*  7 drl */
    {0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00},  /*  8 hln */
    {0xc3, 0x66, 0x3c, 0x18, 0x3c, 0x66, 0xc3, 0x81},  /*  9 hat */
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  /* 10 clr */
    {0x40, 0x10, 0x20, 0x01, 0x00, 0x04, 0x08, 0x02},  /* 11 1%  */
    {0x08, 0xa0, 0x44, 0x11, 0x22, 0x10, 0x81, 0x44},  /* 12 2%  */
    {0x45, 0x28, 0x94, 0x43, 0x50, 0x09, 0x52, 0xa8},  /* 13 3%  */
    {0x19, 0xca, 0x34, 0x1a, 0xe1, 0x32, 0xa5, 0xcc},  /* 14 4%  */
    {0x55, 0xdc, 0x3b, 0xe2, 0x97, 0xaa, 0x65, 0x3e},  /* 15 5%  */
    {0x7a, 0xe5, 0x5f, 0xab, 0xf5, 0xeb, 0x5e, 0xb5},  /* 16 6%  */
    {0xfe, 0xbb, 0xf5, 0x6f, 0xfe, 0xd7, 0xbd, 0xeb},  /* 17 7%  */
    {0xfd, 0xff, 0xef, 0x7f, 0xdf, 0xfe, 0xf7, 0xaf},  /* 18 8%  */
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  /* 19 9%  */
};

Display *fill_display()
{
    Display *dpy = gget_display();
    return (gtype_is_WIN_PIX() && dpy && fill_gc) ? dpy : nullptr;
}

void set_stipple(Display *dpy)
{
    if (fill_pat[fill_inter_index]) XSetStipple(dpy, fill_gc, fill_pat[fill_inter_index]);
}

} // namespace

Gint gfill_area(Gint num_pt, const Gpt *array_pt)
{
    /* Nothing may be read from an empty point list. */
    if (num_pt < 1 || !array_pt) {
        gerr_printf("gfill_area", "invalid number of points: %d\n", num_pt);
        return -1;
    }
    if (!gpts_in_win(num_pt, array_pt)) return 0;
    if (gtype_is_META()) {
        gmeta_points("FA", num_pt, array_pt);
        return 1;
    }

    XPoint fixed[FIXED_POINTS];
    std::vector<XPoint> big;
    XPoint *pts = fixed;
    if (num_pt > FIXED_POINTS && gtype_is_WIN_PIX()) {
        try {
            big.resize(static_cast<size_t>(num_pt));
        } catch (const std::bad_alloc &) {
            gerr_printf("gfill_area", "malloc error\n");
            return -1;
        }
        pts = big.data();
    }
    Gpt *rec = static_cast<Gpt *>(gnew_obj(70, num_pt, num_pt * static_cast<int>(sizeof(Gpt)), nullptr));
    if (gtype_is_WIN_PIX()) {
        gconv_pixels(num_pt, array_pt, pts, gget_redraw() ? rec : nullptr);
        Display *dpy = fill_display();
        Window win = gget_draw_window();
        if (dpy && win) {
            XFillPolygon(dpy, win, fill_gc, pts, num_pt, Complex, CoordModeOrigin);
            XDrawLines(dpy, win, fill_gc, pts, num_pt, CoordModeOrigin);
        }
    } else if (rec && gget_redraw()) {
        std::copy(array_pt, array_pt + num_pt, rec);
    }
    if (gtype_is_PS() && fill_inter_style == GSOLID) {
        gps_printf("%%%%FA:%d\nnp\n", num_pt);
        gps_move(array_pt[0].x, array_pt[0].y);
        for (int i = 1; i < num_pt; i++) gps_line(array_pt[i].x, array_pt[i].y);
        gps_printf("cp\n");
        gps_set_fill_color(fill_color);
        gps_printf("fill\n");
    } else if (gtype_is_HPGL()) {
        ghpgl_set_fill_color(fill_color);
        ghpgl_move(array_pt[0].x, array_pt[0].y);
        ghpgl_printf("PM0;");
        for (int i = 1; i < num_pt; i++) ghpgl_line(array_pt[i].x, array_pt[i].y);
        ghpgl_printf("PM1;PM2;FP;\n");
    }
    return 0;
}

namespace {

/* The points of the rings as one polygon X fills with the winding rule:
 * each ring closed on its first point, and a return to the first ring's
 * first point before the next ring starts.  Every return is drawn there
 * and back, so it adds no winding: the rings fill as one path.  Repeated
 * pixels are left out (a dense grid puts many points on one pixel). */
std::vector<XPoint> bridged(int num_rings, const Gint *ring_pts, const XPoint *pts)
{
    std::vector<XPoint> out;
    auto put = [&out](XPoint p) {
        if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
    };
    const XPoint *ring = pts;
    for (int r = 0; r < num_rings; r++) {
        for (int k = 0; k < ring_pts[r]; k++) put(ring[k]);
        put(ring[0]);
        if (r > 0) put(pts[0]);
        ring += ring_pts[r];
    }
    return out;
}

/* Fills the rings on the window or pixmap with their outlines, as a fill
 * area is drawn.  A path too long for one X request (a server without
 * big requests) fills ring by ring: holes are then painted over. */
void x_fill_rings(int num_rings, const Gint *ring_pts, const XPoint *pts)
{
    Display *dpy = fill_display();
    Window win = gget_draw_window();
    if (!dpy || !win) return;
    std::vector<XPoint> path = bridged(num_rings, ring_pts, pts);
    /* a request of the polygon: its header and one word a point */
    constexpr long REQUEST_HEAD = 4;
    long room = XExtendedMaxRequestSize(dpy);
    if (room == 0) room = XMaxRequestSize(dpy);
    XSetFillRule(dpy, fill_gc, WindingRule);
    if (static_cast<long>(path.size()) + REQUEST_HEAD <= room) {
        XFillPolygon(dpy, win, fill_gc, path.data(), static_cast<int>(path.size()), Complex, CoordModeOrigin);
    } else {
        const XPoint *ring = pts;
        for (int r = 0; r < num_rings; r++) {
            XFillPolygon(dpy, win, fill_gc, const_cast<XPoint *>(ring), ring_pts[r], Complex, CoordModeOrigin);
            ring += ring_pts[r];
        }
    }
    XSetFillRule(dpy, fill_gc, EvenOddRule);
    std::vector<XPoint> outline;
    const XPoint *ring = pts;
    for (int r = 0; r < num_rings; r++) {
        outline.assign(ring, ring + ring_pts[r]);
        outline.push_back(ring[0]);
        XDrawLines(dpy, win, fill_gc, outline.data(), static_cast<int>(outline.size()), CoordModeOrigin);
        ring += ring_pts[r];
    }
}

} // namespace

Gint gfill_area_set(Gint num_rings, const Gint *ring_pts, const Gpt *array_pt)
{
    /* every ring holds a point, and the record of them all fits its size */
    long total = 0;
    bool ok = num_rings >= 1 && ring_pts && array_pt;
    for (int r = 0; ok && r < num_rings; r++) {
        ok = ring_pts[r] >= 1;
        total += ring_pts[r];
        ok = ok && total <= G_SET_MAX_POINTS;
    }
    if (!ok) {
        gerr_printf("gfill_area_set", "invalid number of points: %ld\n", total);
        return -1;
    }
    int num_pt = static_cast<int>(total);
    if (!gpts_in_win(num_pt, array_pt)) return 0;
    if (gtype_is_META()) {
        gmeta_rings(num_rings, ring_pts, array_pt);
        return 1;
    }

    std::vector<XPoint> pts;
    if (gtype_is_WIN_PIX()) {
        try {
            pts.resize(static_cast<size_t>(num_pt));
        } catch (const std::bad_alloc &) {
            gerr_printf("gfill_area_set", "malloc error\n");
            return -1;
        }
    }
    /* the record: the ring counts, then the points */
    size_t head = static_cast<size_t>(num_rings) * sizeof(Gint);
    auto *rec = static_cast<char *>(
        gnew_obj(71, num_rings, static_cast<int>(head + static_cast<size_t>(num_pt) * sizeof(Gpt)), nullptr));
    Gpt *rec_pts = nullptr;
    if (rec && gget_redraw()) {
        std::memcpy(rec, ring_pts, head);
        rec_pts = reinterpret_cast<Gpt *>(rec + head);
    }
    if (gtype_is_WIN_PIX()) {
        gconv_pixels(num_pt, array_pt, pts.data(), rec_pts);
        x_fill_rings(num_rings, ring_pts, pts.data());
    } else if (rec_pts) {
        std::copy(array_pt, array_pt + num_pt, rec_pts);
    }
    if (gtype_is_PS() && fill_inter_style == GSOLID) {
        gps_printf("%%%%FS:%d\nnp\n", num_rings);
        const Gpt *ring = array_pt;
        for (int r = 0; r < num_rings; r++) {
            gps_move(ring[0].x, ring[0].y);
            for (int i = 1; i < ring_pts[r]; i++) gps_line(ring[i].x, ring[i].y);
            gps_printf("cp\n");
            ring += ring_pts[r];
        }
        gps_set_fill_color(fill_color);
        gps_printf("fill\n");
    } else if (gtype_is_HPGL()) {
        /* one polygon of subpolygons, filled by the non-zero winding rule */
        ghpgl_set_fill_color(fill_color);
        const Gpt *ring = array_pt;
        for (int r = 0; r < num_rings; r++) {
            ghpgl_move(ring[0].x, ring[0].y);
            if (r == 0) ghpgl_printf("PM0;");
            for (int i = 1; i < ring_pts[r]; i++) {
                ghpgl_line(ring[i].x, ring[i].y);
                if (i % HPGL_LINE_POINTS == 0) ghpgl_printf("\n");
            }
            ghpgl_printf("PM1;\n");
            ring += ring_pts[r];
        }
        ghpgl_printf("PM2;FP1;\n");
    }
    return 0;
}

Gint gset_fill_colr_ind(Gint fill_colr_ind)
{
    if (fill_colr_ind == fill_color) return 0;
    if (!gcheck_open("gset_fill_colr_ind")) return -1;
    int ind = fill_colr_ind;
    if (gcheck_attr_colr("gset_fill_colr_ind", &ind) < 0) return -1;
    fill_color = ind;
    if (gtype_is_META()) return gmeta_printf("FA_CLR %d\n", ind);
    gnew_obj(75, ind, 0, nullptr);
    if (Display *dpy = fill_display())
        XSetForeground(dpy, fill_gc, static_cast<unsigned long>(gget_color_ind(ind)));
    return 0;
}

Gint gset_fill_int_style(Gfill_int_style fill_int_style)
{
    if (fill_int_style == fill_inter_style) return 0;
    if (!gcheck_open("gset_fill_int_style")) return -1;
    fill_inter_style = fill_int_style;
    if (gtype_is_META()) return gmeta_printf("FA_INT %d\n", fill_int_style);
    gnew_obj(73, fill_int_style, 0, nullptr);
    if (Display *dpy = fill_display()) {
        /* hollow and hatch keep the X fill style as it was */
        if (fill_int_style == GSOLID) {
            XSetFillStyle(dpy, fill_gc, FillSolid);
        } else if (fill_int_style == GPAT) {
            XSetFillStyle(dpy, fill_gc, FillStippled);
            set_stipple(dpy);
        }
    }
    return 0;
}

Gint gset_fill_style_ind(Gint fill_style_ind)
{
    if (fill_style_ind == fill_inter_index) return 0;
    if (!gcheck_open("gset_fill_style_ind")) return -1;
    if (fill_style_ind < 0 || fill_style_ind >= NUM_PATTERNS) {
        gerr_printf("gset_fill_style_ind", "invalid style index: %d\n", fill_style_ind);
        return -1;
    }
    /* the metafile records the index without keeping it */
    if (gtype_is_META()) return gmeta_printf("FA_ST %d\n", fill_style_ind);
    fill_inter_index = fill_style_ind;
    gnew_obj(74, fill_style_ind, 0, nullptr);
    if (Display *dpy = fill_display()) set_stipple(dpy);
    return 0;
}

int gset_fill_print_solid(int val)
{
    print_solid = val;
    gnew_obj(76, val, 0, nullptr);
    return 0;
}

int gget_fill_print_solid() { return print_solid; }
int gget_fill_colr() { return fill_color; }
GC gget_fill_gc() { return fill_gc; }

int ginit_fill(int type)
{
    Display *dpy = gget_display();
    if (!dpy) return 0;
    if (type == -1 || type == 0) {
        if (fill_gc) XFreeGC(dpy, fill_gc);
        fill_gc = nullptr;
        gdel_fill_pat();
    }
    Window win = gget_root_window();
    if (type == 0 && win) {
        fill_gc = XCreateGC(dpy, win, 0, nullptr);
        for (int i = 0; i < NUM_PATTERNS; i++)
            fill_pat[i] = XCreateBitmapFromData(dpy, win, reinterpret_cast<const char *>(bitmap[i]), 8, 8);
    }
    if ((type == 0 || type == 1) && fill_gc) {
        greset_gc(fill_gc);
        XSetFillStyle(dpy, fill_gc, FillSolid);
    }
    return 0;
}

int greset_fill()
{
    fill_inter_style = GSOLID;
    fill_inter_index = 1;
    fill_color = 1;
    return 0;
}

int gdel_fill_pat()
{
    Display *dpy = gget_display();
    for (Pixmap &p : fill_pat) {
        if (p && dpy) XFreePixmap(dpy, p);
        p = 0;
    }
    return 0;
}

int gfill_test(int pat, int x, int y)
{
    if (pat < 0 || pat >= NUM_PATTERNS) return 0;
    return bitmap[pat][((y % 8) + 8) % 8] & (1 << (((x % 8) + 8) % 8));
}
