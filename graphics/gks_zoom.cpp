/* gks_zoom.cpp - pixel zoom of the own window: a region of the drawing
 * (or of a frame) is magnified by replicating pixels, about a centre,
 * and undone from a saved copy of the unzoomed drawing.  Nothing is
 * redrawn.  State: the magnification, the region's centre, the saved
 * drawing, and the map from window pixels back to unzoomed pixels. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int zoom = 1;                          /* magnification; 1 none */
int zoom_x = 0, zoom_y = 0;            /* centre of the region, pixels of the zoomed image */
Pixmap base_image = 0;                 /* the unzoomed drawing, saved at the first zoom */
/* Window pixel p shows unzoomed pixel org + p / scale; kept through
 * successive zooms of an already magnified drawing. */
double org_x = 0, org_y = 0, scale = 1;

void forget()
{
    zoom = 1;
    zoom_x = zoom_y = 0;
    org_x = org_y = 0;
    scale = 1;
}

/* The region's corner along one axis: size/L pixels about c, inside. */
int region_start(int c, int size, int factor)
{
    int w = size / factor;
    int x0 = c - w / 2;
    if (x0 < 0) x0 = 0;
    if (x0 + w > size) x0 = size - (size + 1) / factor;
    return std::clamp(x0, 0, size - 1);
}

/* Whole-byte pixels: every output pixel copies its source pixel. */
void replicate_bytes(unsigned char *data, const unsigned char *src, int width, int height, int bpl,
                     int bytes, int x0, int y0, int factor)
{
    std::vector<int> col(static_cast<size_t>(width));
    for (int c = 0; c < width; c++) col[static_cast<size_t>(c)] = std::min(x0 + c / factor, width - 1) * bytes;
    int prev = -1;
    for (int r = 0; r < height; r++) {
        int sr = std::min(y0 + r / factor, height - 1);
        unsigned char *out = data + static_cast<size_t>(r) * static_cast<size_t>(bpl);
        if (sr == prev) {
            std::memcpy(out, out - bpl, static_cast<size_t>(width) * static_cast<size_t>(bytes));
            continue;
        }
        const unsigned char *in = src + static_cast<size_t>(sr) * static_cast<size_t>(bpl);
        for (int c = 0; c < width; c++) std::memcpy(out + c * bytes, in + col[static_cast<size_t>(c)], static_cast<size_t>(bytes));
        prev = sr;
    }
}

/* Four-bit pixels, the low half-byte first: each source byte becomes
 * factor bytes, the first factor/2 of the low pixel, the rest of the
 * high pixel, each doubled into both halves. */
void replicate_nibbles(unsigned char *out, const unsigned char *in, int bpl, int x0, int factor)
{
    int k = 0;
    for (int s = x0 / 2; k < bpl; s++) {
        unsigned char b = s < bpl ? in[s] : 0;
        unsigned char lo = b & 0x0F, hi = b >> 4;
        for (int j = 0; j < factor && k < bpl; j++, k++) {
            unsigned char p = j < factor / 2 ? lo : hi;
            out[k] = static_cast<unsigned char>(p | (p << 4));
        }
    }
}

/* One-bit pixels, the most significant bit first: each source bit is
 * written factor times. */
void replicate_bits(unsigned char *out, const unsigned char *in, int bpl, int x0, int factor)
{
    int s = x0 / 8, bit = 7;
    int k = 0, obit = 7;
    unsigned char acc = 0;
    while (k < bpl) {
        int v = (s < bpl) ? (in[s] >> bit) & 1 : 0;
        for (int j = 0; j < factor && k < bpl; j++) {
            if (v) acc = static_cast<unsigned char>(acc | (1 << obit));
            if (--obit < 0) {
                out[k++] = acc;
                acc = 0;
                obit = 7;
            }
        }
        if (--bit < 0) {
            bit = 7;
            s++;
        }
    }
}

} // namespace

int gzoom_replicate(unsigned char *data, int width, int height, int bytes_per_line, int bpp, int cx,
                    int cy, int factor, int *x0, int *y0)
{
    *x0 = *y0 = 0;
    if (!data || width <= 0 || height <= 0 || factor < 1 || bytes_per_line <= 0) return 0;
    long long need = (static_cast<long long>(width) * bpp + 7) / 8;
    if (bytes_per_line < need) return 0;
    int bytes = 0;
    switch (bpp) {
    case 32: bytes = 4; break;
    case 24: bytes = 3; break;
    case 16: bytes = 2; break;
    case 8: bytes = 1; break;
    case 4: case 1: break;
    default: return 0;
    }
    *x0 = region_start(cx, width, factor);
    *y0 = region_start(cy, height, factor);
    size_t size = static_cast<size_t>(bytes_per_line) * static_cast<size_t>(height);
    std::vector<unsigned char> src(data, data + size);
    if (bytes) {
        replicate_bytes(data, src.data(), width, height, bytes_per_line, bytes, *x0, *y0, factor);
        return 1;
    }
    for (int r = 0; r < height; r++) {
        int sr = std::min(*y0 + r / factor, height - 1);
        unsigned char *out = data + static_cast<size_t>(r) * static_cast<size_t>(bytes_per_line);
        const unsigned char *in = src.data() + static_cast<size_t>(sr) * static_cast<size_t>(bytes_per_line);
        if (bpp == 4) replicate_nibbles(out, in, bytes_per_line, *x0, factor);
        else replicate_bits(out, in, bytes_per_line, *x0, factor);
    }
    return 1;
}

int gget_zoom() { return zoom; }

float xZ_p(float x)
{
    return zoom == 1 ? x : static_cast<float>(org_x + x / scale);
}

float yZ_p(float y)
{
    return zoom == 1 ? y : static_cast<float>(org_y + y / scale);
}

int gzoom(int ind, int x, int y, int factor, int flag)
{
    Display *dpy = gget_display();
    if (!gtype_is_WIN() || !dpy || !gget_base_window()) return 0;
    if (zoom == 1 && flag) return 0;

    /* The new magnification and the factor applied to the source: a frame
     * is unzoomed and takes the whole magnification, the backing pixmap
     * already shows the old one. */
    int frames = gget_num_images();
    long long new_zoom, applied;
    if (factor == -1) {
        new_zoom = applied = zoom;
    } else if (factor < -1) {
        new_zoom = static_cast<long long>(zoom) * -static_cast<long long>(factor);
        applied = frames > 0 ? new_zoom : -static_cast<long long>(factor);
    } else if (factor == 0) {
        MESS_print(M_warn, "gzoom: Invalid zoom factor: 0\n");
        return 0;
    } else {
        new_zoom = applied = factor;
    }
    if (new_zoom > G_MAX_ZOOM) {
        MESS_print(M_warn, "gzoom: Cannot zoom past %dx\n", G_MAX_ZOOM);
        return 0;
    }

    /* With frames the source is always the unzoomed frame, so the centre
     * and the pixel map stay in the frame's pixels. */
    bool from_frame = flag || frames > 0;
    Pixmap source = from_frame ? gget_frame_id(ind) : gget_base_window();
    if (!source) return 0;
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    if (w <= 0 || h <= 0) return 0;
    XImage *img = XGetImage(dpy, source, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                            ZPixmap);
    if (!img) return 0;

    if (frames == 0 && zoom == 1 && !flag) {
        if (base_image) XFreePixmap(dpy, base_image);
        base_image = XCreatePixmap(dpy, gget_root_window(), static_cast<unsigned>(w), static_cast<unsigned>(h),
                                   static_cast<unsigned>(gget_win_depth()));
        XCopyArea(dpy, gget_base_window(), base_image, gget_root_gc(), 0, 0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h), 0, 0);
    }

    int cx = x, cy = y;
    if (x == -1) {
        cx = zoom_x;
        cy = zoom_y;
    } else if (frames > 0 && zoom != 1) {
        cx = (x - w / 2) / zoom + zoom_x;
        cy = (y - h / 2) / zoom + zoom_y;
    }
    int L = static_cast<int>(applied);
    zoom = static_cast<int>(new_zoom);
    int x0 = 0, y0 = 0;
    gzoom_replicate(reinterpret_cast<unsigned char *>(img->data), w, h, img->bytes_per_line, img->bits_per_pixel,
                    cx, cy, L, &x0, &y0);
    zoom_x = x0 + (w / L) / 2;
    zoom_y = y0 + (h / L) / 2;
    if (from_frame) {
        org_x = x0;
        org_y = y0;
        scale = L;
    } else {
        org_x += x0 / scale;
        org_y += y0 / scale;
        scale *= L;
    }

    XPutImage(dpy, gget_base_window(), gget_root_gc(), img, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XSync(dpy, False);
    XDestroyImage(img);
    gupdate_window();
    return 1;
}

int gunzoom()
{
    if (!gtype_is_WIN() || zoom == 1) return 0;
    forget();
    Display *dpy = gget_display();
    if (base_image && dpy) {
        int w = 0, h = 0;
        gget_win_size(&w, &h);
        XCopyArea(dpy, base_image, gget_base_window(), gget_root_gc(), 0, 0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h), 0, 0);
        XFreePixmap(dpy, base_image);
        base_image = 0;
        gupdate_window();
    } else {
        gdisplay_frame(-2);
    }
    return 0;
}

int greset_zoom()
{
    if (zoom <= 1) return 0;
    if (base_image && gget_display()) XFreePixmap(gget_display(), base_image);
    base_image = 0;
    forget();
    return 0;
}
