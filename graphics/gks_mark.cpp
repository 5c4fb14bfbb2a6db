/* gks_mark.cpp - polymarkers: small shapes stroked in device units at
 * world points, so a marker has one size whatever the transform; the
 * marker attributes (colour index, type, size, width) and the window's
 * marker graphics context.  State: the attributes and the context. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws a marker at each given world point and keeps the marker attributes. gpolymarker converts
// each point to device units and hands it to draw_marker, which builds the shape for the current
// type and passes its strokes to mark_draw, the one place that chooses between PostScript, HPGL
// and X calls. Metafile output bypasses this path and receives the world points themselves. X
// drawing needs the context made by ginit_marker, which the colour and width setters keep up to
// date; type and size are read only at drawing time.
constexpr int RING_POINTS = 13;        /* the circle: a closed 12-sided ring */

int marker_color = 1;                  /* colour index */
int marker_type = 1;                   /* 1-9; others draw nothing */
float marker_width = 1;                /* line width */
float marker_height = 1;               /* size; 10 device units per unit */
GC mark_gc = nullptr;                  /* context of markers on the window or pixmap */

/* Unit offsets of the ring's points, starting at (-1, 0), clockwise from
 * the left through the top (device y as given). */
const float ring[RING_POINTS][2] = {
    {-1, 0}, {-0.866f, 0.5f}, {-0.5f, 0.866f}, {0, 1}, {0.5f, 0.866f}, {0.866f, 0.5f}, {1, 0},
    {0.866f, -0.5f}, {0.5f, -0.866f}, {0, -1}, {-0.5f, -0.866f}, {-0.866f, -0.5f}, {-1, 0},
};

Display *mark_display()
{
    Display *dpy = gget_display();
    return (gtype_is_WIN_PIX() && dpy && mark_gc) ? dpy : nullptr;
}

} // namespace

/* A device coordinate as an X coordinate; a huge marker size is held at
 * the pixel clamp instead of overflowing the conversion. */
static short x_coord(float v)
{
    // Written as a negation so that NaN also ends at the lower clamp, since converting NaN to an
    // integer is undefined.
    if (!(v > -G_PIXEL_CLAMP)) return static_cast<short>(-G_PIXEL_CLAMP);
    if (v > G_PIXEL_CLAMP) return static_cast<short>(G_PIXEL_CLAMP);
    // The conversion cuts toward zero, so 100.5 becomes 100; gpolymarker adds half a pixel to
    // allow for this.
    return static_cast<short>(static_cast<int>(v));
}

// Strokes the points as one connected path in device units. Nothing is closed automatically, so a
// closed shape has to repeat its first point at the end.
int mark_draw(int npt, const Gpt *pts)
{
    if (npt < 1 || !pts) return 0;
    if (gtype_is_PS()) {
        gps_printf("np\n");
        gps_move_abs(pts[0].x, pts[0].y);
        for (int i = 1; i < npt; i++) gps_line_abs(pts[i].x, pts[i].y);
        gps_printf("stroke\n");
        return 0;
    }
    if (gtype_is_HPGL()) {
        ghpgl_move_abs(pts[0].x, pts[0].y);
        for (int i = 1; i < npt; i++) ghpgl_line_abs(pts[i].x, pts[i].y);
        ghpgl_printf("\n");
        return 0;
    }
    Display *dpy = mark_display();
    Window win = gget_draw_window();
    if (!dpy || !win) return 0;
    // A single point has no segment for XDrawLines to draw, so marker type 8 depends on this
    // branch.
    if (npt == 1) {
        XDrawPoint(dpy, win, mark_gc, x_coord(pts[0].x), x_coord(pts[0].y));
        return 0;
    }
    XPoint xp[RING_POINTS];
    // The buffer fits the longest shape, the 13-point ring; on X any points beyond that are
    // dropped.
    int n = npt < RING_POINTS ? npt : RING_POINTS;
    for (int i = 0; i < n; i++) {
        xp[i].x = x_coord(pts[i].x);
        xp[i].y = x_coord(pts[i].y);
    }
    XDrawLines(dpy, win, mark_gc, xp, n, CoordModeOrigin);
    return 0;
}

// The centre is (x, y) and size is the full extent. Half of it, cut to a whole number, becomes the
// reach s: size 10 gives 5, and 7.2 gives 3. Below size 2, s is 0 and the shapes that use it
// shrink to their centre.
int draw_marker(float x, float y, float size)
{
    float s = std::trunc(size / 2);
    switch (marker_type) {
    // An outline one unit wide that does not use s, so the marker size has no effect on it.
    case 1: {
        Gpt p[] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}};
        mark_draw(5, p);
        break;
    }
    // A plus sign. Its bars are separate calls because one call would join their ends with an
    // extra line.
    case 2: {
        Gpt h[] = {{x - s, y}, {x + s, y}}, v[] = {{x, y + s}, {x, y - s}};
        mark_draw(2, h);
        mark_draw(2, v);
        break;
    }
    // The plus of type 2 with both diagonals added.
    case 3: {
        Gpt a[] = {{x - s, y}, {x + s, y}}, b[] = {{x - s, y - s}, {x + s, y + s}};
        Gpt c[] = {{x, y + s}, {x, y - s}}, d[] = {{x + s, y - s}, {x - s, y + s}};
        mark_draw(2, a);
        mark_draw(2, b);
        mark_draw(2, c);
        mark_draw(2, d);
        break;
    }
    case 4: {
        Gpt p[RING_POINTS];
        // With s = 5 the second ring point lies at (x - 4.33, y + 2.5). The last offset equals the
        // first, which closes the circle.
        for (int i = 0; i < RING_POINTS; i++) p[i] = {x + ring[i][0] * s, y + ring[i][1] * s};
        mark_draw(RING_POINTS, p);
        break;
    }
    case 5: {
        Gpt a[] = {{x - s, y - s}, {x + s, y + s}}, b[] = {{x + s, y - s}, {x - s, y + s}};
        mark_draw(2, a);
        mark_draw(2, b);
        break;
    }
    case 6: {
        Gpt p[] = {{x - s, y + s}, {x + s, y + s}, {x + s, y - s}, {x - s, y - s}, {x - s, y + s}};
        mark_draw(5, p);
        break;
    }
    // A triangle with its base at y + s and its tip at y - s, so it points up on X, where y grows
    // downward. Type 9 is the same shape turned over.
    case 7: {
        Gpt p[] = {{x - s, y + s}, {x + s, y + s}, {x, y - s}, {x - s, y + s}};
        mark_draw(4, p);
        break;
    }
    case 8: {
        Gpt p[] = {{x, y}};
        mark_draw(1, p);
        break;
    }
    case 9: {
        Gpt p[] = {{x - s, y - s}, {x + s, y - s}, {x, y + s}, {x - s, y - s}};
        mark_draw(4, p);
        break;
    }
    default:
        break;
    }
    return 0;
}

Gint gpolymarker(Gint num_pt, const Gpt *array_pt)
{
    if (!gcheck_open("gpolymarker")) return -1;
    if (num_pt < 1 || !array_pt) return 0;
    if (gtype_is_META()) {
        gmeta_points("PM", num_pt, array_pt);
        return 0;
    }
    // The record is made before any drawing, and the loop below fills it with world coordinates,
    // not device ones.
    Gpt *rec = static_cast<Gpt *>(gnew_obj(40, num_pt, num_pt * static_cast<int>(sizeof(Gpt)), nullptr));
    bool copy = rec && gget_redraw();
    /* 10 device units per unit of size: pixels, or their size in points
     * (0.72) and plotter units (10.15) at 100 pixels to the inch. */
    float size = 10 * marker_height;
    bool file = gtype_is_PS() || gtype_is_HPGL();
    if (gtype_is_PS()) {
        gps_printf("%%%%PM:%d\n", num_pt);
        gps_set_width(marker_color, marker_width);
        gps_set_color(marker_color);
        // Marker outlines are always solid, whatever dash type the last polyline selected.
        gps_set_type(1);
        size *= 0.72f;
    } else if (gtype_is_HPGL()) {
        ghpgl_set_width(marker_color, marker_width);
        ghpgl_set_color(marker_color);
        ghpgl_set_type(1);
        // A marker_height of 1 gives 101.5 plotter units here, and so a reach of 50 in
        // draw_marker.
        size *= 10.15f;
    }
    int drop = gget_font_drop();
    /* A shadow switches the context's colour: only with a display. */
    Display *dpy = mark_display();
    for (int i = 0; i < num_pt; i++) {
        if (copy) rec[i] = array_pt[i];
        // PostScript and HPGL share the xW_ps and yW_ps conversion and get neither the half-pixel
        // shift nor a shadow.
        if (file) {
            draw_marker(xW_ps(array_pt[i].x), yW_ps(array_pt[i].y), size);
            continue;
        }
        if (!gtype_is_WIN_PIX()) continue;
        // The added half turns the later cut into rounding to the nearest pixel for positive
        // coordinates. A centre at 100 becomes 100.5, and a reach of 5 then ends at pixels 95 and
        // 105, evenly on both sides.
        float cx = xW_p(array_pt[i].x) + 0.5f, cy = yW_p(array_pt[i].y) + 0.5f;
        if (drop > 0 && dpy) {
            XSetForeground(dpy, mark_gc, BlackPixel(dpy, gget_screen()));
            // A drop of 3 draws black copies shifted by 0, 1 and 2 pixels right and down; the
            // marker itself then covers the unshifted one.
            for (int k = 0; k < drop; k++) draw_marker(cx + static_cast<float>(k), cy + static_cast<float>(k), size);
            // Shadow and marker share one context, so without this the marker would come out black
            // as well.
            XSetForeground(dpy, mark_gc, static_cast<unsigned long>(gget_color_ind(marker_color)));
        }
        draw_marker(cx, cy, size);
    }
    return 0;
}

Gint gset_marker_colr_ind(Gint marker_colr_ind)
{
    if (!gcheck_open("gset_marker_colr_ind")) return -1;
    int ind = marker_colr_ind;
    if (gcheck_attr_colr("gset_marker_colr_ind", &ind) < 0) return -1;
    if (ind == marker_color) return 0;
    marker_color = ind;
    if (gtype_is_META()) return gmeta_printf("PM_CLR %d\n", ind);
    gnew_obj(45, ind, 0, nullptr);
    if (Display *dpy = mark_display())
        XSetForeground(dpy, mark_gc, static_cast<unsigned long>(gget_color_ind(ind)));
    return 0;
}

Gint gset_marker_size(Gfloat marker_size)
{
    if (!gcheck_open("gset_marker_size")) return -1;
    // NaN, negative and infinite sizes are refused. There is no upper limit as there is for the
    // width, because x_coord clamps the resulting X coordinates.
    if (!(marker_size >= 0) || !std::isfinite(marker_size)) {
        gerr_printf("gset_marker_size", "invalid marker size: %f\n", marker_size);
        return -1;
    }
    if (marker_size == marker_height) return 0;
    marker_height = marker_size;
    if (gtype_is_META()) return gmeta_printf("PM_SIZE %f\n", marker_size);
    gnew_obj(44, 1, sizeof(float), &marker_height);
    return 0;
}

Gint gset_marker_type(Gint markertype)
{
    if (!gcheck_open("gset_marker_type")) return -1;
    if (markertype == marker_type) return 0;
    // Any number is accepted and recorded; one outside 1 to 9 reaches the default case of
    // draw_marker and draws nothing.
    marker_type = markertype;
    if (gtype_is_META()) return gmeta_printf("PM_TYPE %d\n", markertype);
    gnew_obj(43, markertype, 0, nullptr);
    return 0;
}

Gint gset_marker_width(Gfloat markwidth)
{
    if (!gcheck_open("gset_marker_width")) return -1;
    if (!(markwidth >= 0) || !std::isfinite(markwidth)) {
        gerr_printf("gset_marker_width", "invalid marker width: %f\n", markwidth);
        return -1;
    }
    markwidth = std::min(markwidth, G_WIDTH_MAX);
    if (markwidth == marker_width) return 0;
    // On PostScript a width of 0 is stored as 1, so the metafile, record and context code below
    // sees the replaced value.
    if (gtype_is_PS() && markwidth == 0) markwidth = 1;
    marker_width = markwidth;
    if (gtype_is_META()) return gmeta_printf("PM_WDTH %f\n", markwidth);
    gnew_obj(46, 1, sizeof(float), &marker_width);
    if (Display *dpy = mark_display()) {
        XGCValues v;
        v.line_width = static_cast<int>(markwidth);
        XChangeGC(dpy, mark_gc, GCLineWidth, &v);
    }
    return 0;
}

int gget_marker_colr() { return marker_color; }
GC gget_marker_gc() { return mark_gc; }

// Works in step with ginit_line: -1 frees the context, 0 frees and recreates it, 1 resets an
// existing one, and without a display nothing happens.
int ginit_marker(int type)
{
    Display *dpy = gget_display();
    if (!dpy) return 0;
    if (type == -1 || type == 0) {
        if (mark_gc) XFreeGC(dpy, mark_gc);
        mark_gc = nullptr;
    }
    if (type == 0 && gget_root_window()) mark_gc = XCreateGC(dpy, gget_root_window(), 0, nullptr);
    if ((type == 0 || type == 1) && mark_gc) greset_gc(mark_gc);
    return 0;
}

// Sets the variables only: nothing is recorded and mark_gc is not touched.
int greset_marker()
{
    marker_color = 1;
    marker_type = 1;
    marker_width = 1;
    marker_height = 10;
    return 0;
}
