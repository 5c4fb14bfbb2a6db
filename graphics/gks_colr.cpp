/* gks_colr.cpp - the kernel's colour table: components and X pixel of
 * every colour index 0-255 and of the background (entry 256), colour
 * allocation as read-write cells or shared colours in the default or a
 * private colormap, the background set-up, and the colour queries.
 * State: the per-index arrays, the colormaps and the allocation switches. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int NUM_ENTRIES = 257;       /* indices 0-255 and the background */
constexpr int MAX_TABLE_IND = 255;     /* highest index a search may make */
constexpr M_type M_trace = 0x40000000; /* debug bit of the colour traces */
constexpr int BACK_NAME_LEN = 49;      /* background colour name */
constexpr double NEAR_LIMIT = 0.01;    /* summed component distance of "near" */

// Starts as zeros, and 0 can be a real pixel, so the entries mean something only after ginit_xcolr
// has set them to -1. Tests for a missing pixel use < 0, which covers -1 and -2; tests for an
// undefined index compare with -1 alone.
int color_ind[NUM_ENTRIES] = {};       /* X pixel per index; -1 undefined, -2 defined on PS */
float red[NUM_ENTRIES] = {};           /* components 0-1 per index */
float grn[NUM_ENTRIES] = {};
float blu[NUM_ENTRIES] = {};
// Raised only in galloc_colr and never above MAX_TABLE_IND, so the background entry is not
// counted.
int max_color_ind = 0;                 /* highest index defined so far */
char background[BACK_NAME_LEN + 1] = "";  /* background name set by the program */
int local_cmap = 0;                    /* 1: private colormap for the window */
// galloc_colr sets this to 0 at the first refused cell, and later colours are then shared ones
// until gset_rw_colors changes it again.
int rw_colors = 1;                     /* 1: read-write cells, 0: shared colours */
int inverse = 0;                       /* 1: black and white swapped */
Colormap def_colormap = 0;             /* the screen's default colormap */
Colormap user_colormap = 0;            /* private or loop-window colormap; 0 none */
bool warned_shared = false;            /* a failed shared allocation was reported */

/* Components outside 0-1, and NaN, would wrap in the 16-bit conversion. */
float clamp01(float v)
{
    // The negated test also catches NaN, for which every comparison is false; v <= 0 would let it
    // through.
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

// Truncates, so 0.5 gives 32767 and 1 gives 65535. The argument must already lie in 0-1, which
// callers ensure with clamp01.
unsigned short to16(float v) { return static_cast<unsigned short>(65535.0f * v); }

bool in_table(int ind) { return ind >= 0 && ind < NUM_ENTRIES; }

/* Allocates a shared colour; when the colormap is full, takes the nearest
 * colour it holds (reported once per run). */
void alloc_shared(Display *dpy, Colormap cmap, XColor *xc)
{
    // The request is kept apart because the search below overwrites *xc with each better cell, and
    // later cells must still be measured against the wanted colour.
    XColor want = *xc;
    if (XAllocColor(dpy, cmap, xc)) return;
    if (!warned_shared) {
        MESS_print(M_warn, "galloc_colr: colormap full, using the nearest colours\n");
        warned_shared = true;
    }
    Visual *vis = gget_visual();
    int n = vis ? vis->map_entries : 256;
    // An unknown visual or an unlikely map size falls back to 256 cells, which also bounds the
    // vector and the query.
    if (n < 1 || n > 4096) n = 256;
    std::vector<XColor> cells(static_cast<size_t>(n));
    // XQueryColors reads the pixel field of each record and fills in its components, so the cell
    // numbers have to be set first.
    for (int i = 0; i < n; i++) cells[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(i);
    XQueryColors(dpy, cmap, cells.data(), n);
    double best = -1;
    for (const XColor &c : cells) {
        double d = std::fabs(double(c.red) - want.red) + std::fabs(double(c.green) - want.green) +
                   std::fabs(double(c.blue) - want.blue);
        // A negative best means no candidate yet. The strict comparison keeps the lowest cell
        // among equals, and the whole record is copied, so the caller gets the pixel and the
        // colour it really shows.
        if (best < 0 || d < best) {
            best = d;
            *xc = c;
        }
    }
}

/* The defined index nearest to a colour (for a full table). */
int nearest_index(float r, float g, float b)
{
    // galloc_colr calls this only once max_color_ind has reached 255, so the scan then covers
    // 0-255 and leaves out the background. Among equal distances the lowest index wins.
    int best = 0;
    float dist = -1;
    for (int i = 0; i <= max_color_ind && i <= MAX_TABLE_IND; i++) {
        float d = std::fabs(r - red[i]) + std::fabs(g - grn[i]) + std::fabs(b - blu[i]);
        if (dist < 0 || d < dist) {
            dist = d;
            best = i;
        }
    }
    return best;
}

/* Fills the window's backing pixmap and the window with the background. */
void clear_to_background()
{
    Display *dpy = gget_display();
    GC gc = gget_root_gc();
    Window win = gget_root_window();
    Pixmap pix = gget_base_window();
    // Without a display, GC, window or backing pixmap there is nothing to paint, and the call does
    // nothing.
    if (!dpy || !gc || !win || !pix) return;
    int w = 0, h = 0;
    gget_root_size(&w, &h);
    XSetForeground(dpy, gc, static_cast<unsigned long>(color_ind[G_BACK_IND]));
    XFillRectangle(dpy, pix, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // XClearWindow paints with the window's background attribute, so that has to be set before it.
    // The fill above does the same for the pixmap, keeping both in step.
    XSetWindowBackground(dpy, win, static_cast<unsigned long>(color_ind[G_BACK_IND]));
    XClearWindow(dpy, win);
    XSync(dpy, False);
}

} // namespace

// Checks a colour index for an attribute setter: 0 accepts it, -1 refuses it after an error
// message. It may also change *ind, so the caller must use the value left there.
int gcheck_attr_colr(const char *func, int *ind)
{
    if (!gis_valid_colr(*ind)) {
        gerr_printf(func, "invalid color index: %d\n", *ind);
        return -1;
    }
    bool printer = *ind >= CLR_pblk && *ind <= CLR_ptgry;
    if (printer && gtype_is_WIN_PIX()) {
        *ind = 1;
        // The replacement index 1 is an ordinary one, so it must still pass the table check below.
        // On the file devices the printer colours skip that check.
        printer = false;
    }
    // Only -1 is refused: an entry defined on a file device holds -2 and passes, though it has no
    // pixel.
    if (!printer && gget_color_ind(*ind) == -1) {
        gerr_printf(func, "color index not initialized\n");
        return -1;
    }
    return 0;
}

Gint gset_colr_rep(Gint ws_id, Gint colr_ind, const Gcolr_rep *colr_rep)
{
    if (!gcheck_open("gset_colr_rep")) return -1;
    // The printer colours cannot be redefined; the request is accepted without effect.
    if (colr_ind >= CLR_pblk && colr_ind <= CLR_ptgry) return 0;
    if (!gis_valid_colr(colr_ind) || !colr_rep) {
        gerr_printf("gset_colr_rep", "invalid color index: %d\n", colr_ind);
        return -1;
    }
    // A metafile only records the request: galloc_colr is not reached, so the component arrays
    // keep their old values.
    if (gtype_is_META()) {
        gmeta_printf("CLR %d %d %f %f %f\n", ws_id, colr_ind, colr_rep->red, colr_rep->green,
                     colr_rep->blue);
        /* defined for the attribute setters, with no pixel */
        if (in_table(colr_ind) && color_ind[colr_ind] == -1) color_ind[colr_ind] = -2;
        return 0;
    }
    gnew_obj(20, colr_ind, sizeof(Gcolr_rep), colr_rep);
    galloc_colr(colr_ind, colr_rep->red, colr_rep->green, colr_rep->blue);

    Display *dpy = gget_display();
    if (gtype_is_WIN_PIX() && dpy) {
        struct { int color; GC gc; } sets[] = {
            {gget_line_colr(), gget_line_gc()},
            {gget_text_colr(), gget_text_gc()},
            {gget_marker_colr(), gget_marker_gc()},
            {gget_fill_colr(), gget_fill_gc()},
        };
        // A GC holds a pixel, not a colour index, so those whose current attribute colour is this
        // index are given the pixel from the table.
        for (const auto &s : sets)
            if (s.color == colr_ind && s.gc)
                XSetForeground(dpy, s.gc, static_cast<unsigned long>(gget_color_ind(colr_ind)));
    }
    return 0;
}

// Settles the index, stores its components, then obtains the X colour. A negative ind asks for a
// near existing entry or a new one. The result is the X pixel on a window or pixmap, 1 where no X
// colour is made, and -1 for an index outside the table; it is not the index chosen.
int galloc_colr(int ind, float ired, float igrn, float iblu)
{
    float r = clamp01(ired), g = clamp01(igrn), b = clamp01(iblu);
    XColor xc = {};
    xc.red = to16(r);
    xc.green = to16(g);
    xc.blue = to16(b);
    // The flags tell XStoreColor which components to write; without them the cell would keep its
    // old colour.
    xc.flags = DoRed | DoGreen | DoBlue;

    if (ind > max_color_ind && ind <= MAX_TABLE_IND) max_color_ind = ind;
    if (ind < 0) {
        for (int i = 0; i < max_color_ind && i <= MAX_TABLE_IND; i++)
            if (gis_color_near(i, r, g, b, 0)) ind = i;
        if (ind >= 0) {
            MESS_print(M_trace, "Used existing ind: %d (%.2f %.2f %.2f)\n", ind, r, g, b);
        } else if (max_color_ind < MAX_TABLE_IND) {
            // A new index is one past the highest, not the first gap: with 15 as the highest, the
            // colour gets 16 and max_color_ind becomes 16.
            ind = ++max_color_ind;
            MESS_print(M_trace, "Allocated new ind: %d (%.2f %.2f %.2f)\n", ind, r, g, b);
        } else {
            /* The table is full: growing on would overwrite the background. */
            ind = nearest_index(r, g, b);
            MESS_print(M_trace, "Used existing ind: %d (%.2f %.2f %.2f)\n", ind, r, g, b);
        }
    }
    // A negative index has been resolved by now, so this turns away those above the background
    // entry.
    if (!in_table(ind)) return -1;
    // The components are stored before the device is looked at, so colour queries and near
    // searches work on file devices too.
    red[ind] = r;
    grn[ind] = g;
    blu[ind] = b;
    gps_set_color_rep(ind, r, g, b);

    Display *dpy = gget_display();
    if (!gtype_is_WIN_PIX() || !dpy) {
        /* every file device takes a defined entry, pixel or not */
        if (!gtype_is_WIN_PIX() && color_ind[ind] == -1) color_ind[ind] = -2;
        return 1;
    }
    Colormap cmap = gget_colormap();
    if (color_ind[ind] < 0) {
        if (rw_colors) {
            unsigned long pixel = 0;
            /* A static visual has no writable cells; asking would raise an
             * X error instead of a plain refusal. */
            Visual *vis = gget_visual();
            bool fixed = vis && (vis->c_class == TrueColor || vis->c_class == StaticColor ||
                                 vis->c_class == StaticGray);
            // Asks for one cell and no planes; a status of 0 means refusal.
            Status st = fixed ? 0 : XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1);
            XSync(dpy, False);
            if (!st) rw_colors = 0;
            MESS_print(M_trace, "Allocated RW Cells: %d\n", static_cast<int>(st));
            xc.pixel = pixel;
        }
        // Tested again because a refusal just above may have cleared the switch; the same colour
        // is then allocated as a shared one.
        if (rw_colors)
            XStoreColor(dpy, cmap, &xc);
        else
            alloc_shared(dpy, cmap, &xc);
        XSync(dpy, False);
        // The query reads back what the server holds for the trace only; the component arrays keep
        // the requested values.
        XColor q = {};
        q.pixel = xc.pixel;
        XQueryColor(dpy, cmap, &q);
        MESS_print(M_trace, "%s new RW Cells: %d %d (%.2f %.2f %.2f) (%5d %5d %5d)\n",
                   rw_colors ? "Stored" : "Allocated", ind, static_cast<int>(xc.pixel), r, g, b,
                   q.red, q.green, q.blue);
        color_ind[ind] = static_cast<int>(xc.pixel);
        return color_ind[ind];
    }
    /* The background is always a shared colour: storing into its cell
     * would be refused by the server (BadAccess). */
    if (rw_colors && ind != G_BACK_IND) {
        // The same cell is rewritten, so whatever is already drawn with this pixel changes colour
        // on a display with writable cells.
        xc.pixel = static_cast<unsigned long>(color_ind[ind]);
        XStoreColor(dpy, cmap, &xc);
        XSync(dpy, False);
        MESS_print(M_trace, "Stored RW Cells: %d %d (%.2f %.2f %.2f) (%5d %5d %5d)\n", ind,
                   color_ind[ind], r, g, b, xc.red, xc.green, xc.blue);
        return color_ind[ind];
    }
    alloc_shared(dpy, cmap, &xc);
    MESS_print(M_trace, "Allocated RW Cells: %d %d (%.2f %.2f %.2f) (%5d %5d %5d)\n", ind,
               static_cast<int>(xc.pixel), r, g, b, xc.red, xc.green, xc.blue);
    return static_cast<int>(xc.pixel);
}

int gis_color_near(int ind, float ired, float igrn, float iblu, int flag)
{
    if (flag) {
        // With flag set, ind is an X pixel, and the first index holding that pixel replaces it.
        for (int i = 0; i < NUM_ENTRIES; i++)
            if (color_ind[i] == ind) {
                ind = i;
                break;
            }
    }
    if (!in_table(ind)) return 0;
    float sum = std::fabs(ired - red[ind]) + std::fabs(igrn - grn[ind]) + std::fabs(iblu - blu[ind]);
    // The limit applies to the sum of the three differences: 0.003 in each gives 0.009 and is
    // near, 0.004 in each gives 0.012 and is not.
    return static_cast<double>(sum) < NEAR_LIMIT ? 1 : 0;
}

// Tests the range only: an accepted index may still be undefined. Both -1 and G_BACK_IND stand for
// the background.
int gis_valid_colr(int ind)
{
    return (ind >= -1 && ind <= G_BACK_IND) || (ind >= CLR_pblk && ind <= CLR_ptgry);
}

int gget_color_ind(int ind)
{
    if (ind == -1) ind = G_BACK_IND;
    return in_table(ind) ? color_ind[ind] : -1;
}

int gget_back_color() { return color_ind[G_BACK_IND]; }

int gget_color_rgb(int ind, float *r, float *g, float *b)
{
    if (ind == -1) ind = G_BACK_IND;
    // An index outside the table reads as black and still returns 1, so the result does not tell
    // the two cases apart.
    if (!in_table(ind)) {
        *r = *g = *b = 0;
        return 1;
    }
    *r = red[ind];
    *g = grn[ind];
    *b = blu[ind];
    return 1;
}

int gget_color_rgb256(int ind, int *r, int *g, int *b)
{
    float fr, fg, fb;
    gget_color_rgb(ind, &fr, &fg, &fb);
    *r = static_cast<int>(255 * fr);
    *g = static_cast<int>(255 * fg);
    *b = static_cast<int>(255 * fb);
    return 1;
}

// Builds a pixel from 16-bit components using the visual's masks alone, without asking the server
// or touching the colour table.
int gget_color_rgb_Xval(int ired, int igrn, int iblu)
{
    int dep = gget_win_depth();
    int masks[3] = {gget_red_mask(), gget_grn_mask(), gget_blu_mask()};
    int shift[3], width[3];
    for (int c = 0; c < 3; c++) {
        unsigned int m = static_cast<unsigned int>(masks[c]);
        // s counts the zero bits below the mask and w its run of ones. At depth 16, a mask of
        // 0x07E0 gives shift 5 and width 6.
        int s = 0, w = 0;
        while (s < dep && s < 31 && !(m & (1u << s))) s++;
        while (s + w < dep && s + w < 31 && (m & (1u << (s + w)))) w++;
        shift[c] = s;
        width[c] = w;
    }
    MESS_print(M_trace, "mask: %d-%d-%d %d-%d-%d %d-%d-%d\n", shift[0], 16 - width[0],
               (1 << width[0]) - 1, shift[1], 16 - width[1], (1 << width[1]) - 1, shift[2],
               16 - width[2], (1 << width[2]) - 1);
    int comp[3] = {ired, igrn, iblu};
    unsigned int pixel = 0;
    for (int c = 0; c < 3; c++) {
        unsigned int v = static_cast<unsigned int>(comp[c]) & 0xFFFFu;
        // Keeps the top bits of the component: 0x8000 with width 6 and shift 5 becomes 32, then
        // 0x0400. An empty mask has width 0, so the shift by 16 leaves 0 and adds nothing.
        pixel |= (v >> (16 - width[c])) << shift[c];
    }
    return static_cast<int>(pixel);
}

int gget_max_colr() { return max_color_ind; }

int ginit_xcolr()
{
    Display *dpy = gget_display();
    if (gtype_is_WIN() && dpy) {
        // Either environment variable counts by being set at all, whatever its value.
        if (local_cmap || getenv("LOCAL_CMAP") || getenv("zemlocal_cmap")) {
            int scr = gget_screen();
            user_colormap = XCreateColormap(dpy, RootWindow(dpy, scr), DefaultVisual(dpy, scr),
                                            AllocNone);
        }
        if (user_colormap && gget_root_window())
            XSetWindowColormap(dpy, gget_root_window(), user_colormap);
    }
    // Forgets the pixels of all entries, the background included, so ginit_background has to run
    // after this. Components and max_color_ind stay as they were.
    for (int &p : color_ind) p = -1;
    return 0;
}

int ginit_background()
{
    // The name set by the program comes first, then the resource, then the X defaults.
    const char *name = background[0] ? background : RES_get("background");
    Display *dpy = gget_display();
    if ((!name || !name[0]) && dpy) name = XGetDefault(dpy, gget_prog_name(), "background");
    bool clear = true;
    // These words stop the window from being cleared; the background entry is still set, to the
    // default colour.
    if (name && (!stricmp(name, "none") || !stricmp(name, "def") || !stricmp(name, "over"))) {
        name = nullptr;
        clear = false;
    }
    if (name && !name[0]) name = nullptr;

    if (gtype_is_WIN_PIX() && dpy) {
        XColor xc = {};
        bool named = false;
        if (name) {
            // The library's own colour names come before those of the X server. If neither knows
            // the name, named stays false and the default below applies.
            int ind = CLR_get_ind(name);
            if (ind >= 0 && ind <= MAX_TABLE_IND) {
                float r, g, b;
                CLR_get_rgb(ind, &r, &g, &b);
                red[G_BACK_IND] = clamp01(r);
                grn[G_BACK_IND] = clamp01(g);
                blu[G_BACK_IND] = clamp01(b);
                xc.red = to16(red[G_BACK_IND]);
                xc.green = to16(grn[G_BACK_IND]);
                xc.blue = to16(blu[G_BACK_IND]);
                named = true;
            } else {
                named = XParseColor(dpy, def_colormap, name, &xc) != 0;
            }
        }
        if (!named) {
            int scr = gget_screen();
            xc.pixel = inverse ? WhitePixel(dpy, scr) : BlackPixel(dpy, scr);
            // Turns the black or white pixel into components, which alloc_shared needs because the
            // colormap in use may not be the default one.
            XQueryColor(dpy, def_colormap, &xc);
        }
        xc.flags = DoRed | DoGreen | DoBlue;
        alloc_shared(dpy, gget_colormap(), &xc);
        MESS_print(M_trace, "Allocated BG Color: %d (%5d %5d %5d)\n", static_cast<int>(xc.pixel),
                   xc.red, xc.green, xc.blue);
        // Reads back the colour really obtained, so the stored components match the screen even
        // when a nearest colour was taken.
        XQueryColor(dpy, gget_colormap(), &xc);
        MESS_print(M_trace, "Queried BG Color: %d (%5d %5d %5d)\n", static_cast<int>(xc.pixel),
                   xc.red, xc.green, xc.blue);
        color_ind[G_BACK_IND] = static_cast<int>(xc.pixel);
        red[G_BACK_IND] = xc.red / 65535.0f;
        grn[G_BACK_IND] = xc.green / 65535.0f;
        blu[G_BACK_IND] = xc.blue / 65535.0f;
    } else if (gtype_is_PS()) {
        red[G_BACK_IND] = grn[G_BACK_IND] = blu[G_BACK_IND] = 1;
    }
    // Only the own window is cleared; a foreign window or pixmap keeps its contents.
    if (clear && gtype_is_WIN()) clear_to_background();
    return 1;
}

// Serves the debug trace only: it changes no state and returns 0 in every case. Shared colours are
// not queried.
int gquery_xcolor(int ind)
{
    Display *dpy = gget_display();
    if (!rw_colors || !dpy || !in_table(ind) || color_ind[ind] < 0) return 0;
    XColor q = {};
    q.pixel = static_cast<unsigned long>(color_ind[ind]);
    XQueryColor(dpy, gget_colormap(), &q);
    MESS_print(M_trace, "Query X Color: %d=%d (%.2f %.2f %.2f) (%5d %5d %5d)\n", ind, color_ind[ind],
               red[ind], grn[ind], blu[ind], q.red, q.green, q.blue);
    return 0;
}

// Only stores the name; it takes effect when ginit_background next runs.
int gset_background(const char *back)
{
    /* Longer names are cut to the buffer. */
    strntcpy(background, back ? back : "", BACK_NAME_LEN);
    return 1;
}

int gset_local_colormap(int val)
{
    // Read only by ginit_xcolr, so it has to be set before that call to have an effect.
    local_cmap = val;
    return 1;
}

int gset_rw_colors(int ind)
{
    rw_colors = ind;
    return 0;
}

int gset_inverse(int val)
{
    inverse = val;
    return 0;
}

int gget_inverse() { return inverse; }

int gset_def_cmap(Colormap map)
{
    // ginit_background looks up names and the default black or white in this colormap, so it has
    // to be set first.
    def_colormap = map;
    return 0;
}

Colormap gget_def_cmap() { return def_colormap; }

int gset_user_cmap(Colormap map)
{
    user_colormap = map;
    return 0;
}

Colormap gget_user_cmap() { return user_colormap; }
// Colours are allocated, stored and queried through this choice; setting the user colormap to 0
// returns to the default one.
Colormap gget_colormap() { return user_colormap ? user_colormap : def_colormap; }
