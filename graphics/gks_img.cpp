/* gks_img.cpp - window images: images drawn into the current viewport or
 * overlaid with one colour transparent, palettes mapped onto the kernel's
 * colours, pixels packed into X images, the window captured into an image
 * record and saved by type, and the window's dump keys.
 * State: the file type of gsave_image_file. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "core_int.h"
#include "vezere.h"
#include "zemimg.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr M_type M_trace = 0x40000000;   /* debug traces of packing and capture */
// The two type values that gsave_image_file tests for; with another value in output_type it writes
// an XWD file.
constexpr int TYPE_GIF = 56, TYPE_PNG = 58;
// Sizes the title buffer in gdump_window_key, so the title "Seismic map" contributes "Seism" to
// the file name.
constexpr int DUMP_NAME = 5;              /* title characters in a dump's name */

int output_type = TYPE_GIF;               /* gsave_image_file's type (gset_save_image_type) */

/* Bit masks of the bits of a byte, least significant first. */
constexpr unsigned char two[9] = {1, 2, 4, 8, 16, 32, 64, 128, 0};

// Reads the header fields and no pixels, so gset_ximage_params can call it before XInitImage has
// completed the structure. gget_image must call it before XDestroyImage.
void trace_ximage(const XImage *x)
{
    MESS_print(M_trace, "width: %d\n", x->width);
    MESS_print(M_trace, "height: %d\n", x->height);
    MESS_print(M_trace, "xoffset: %d\n", x->xoffset);
    MESS_print(M_trace, "format: %d\n", x->format);
    MESS_print(M_trace, "byte_order: %d\n", x->byte_order);
    MESS_print(M_trace, "bitmap_unit: %d\n", x->bitmap_unit);
    MESS_print(M_trace, "bitmap_bit_order: %d\n", x->bitmap_bit_order);
    MESS_print(M_trace, "bitmap_pad: %d\n", x->bitmap_pad);
    MESS_print(M_trace, "depth: %d\n", x->depth);
    MESS_print(M_trace, "bits_per_pixel: %d\n", x->bits_per_pixel);
    MESS_print(M_trace, "bytes_per_line: %d\n", x->bytes_per_line);
    MESS_print(M_trace, "red_mask: %lX\n", x->red_mask);
    MESS_print(M_trace, "green_mask: %lX\n", x->green_mask);
    MESS_print(M_trace, "blue_mask: %lX\n", x->blue_mask);
}

/* Sample access of the palette mapping: a byte, a nibble (high first) or
 * a bit (least significant first) of an image of that depth. */
int get_sample(const unsigned char *row, int i, int depth)
{
    // The index i counts samples, not bytes. At depth 4, i = 3 is the low nibble of byte 1; at
    // depth 1, i = 10 tests the bit of value 4 in byte 1.
    if (depth == 8) return row[i];
    if (depth == 4) return (i & 1) ? (row[i / 2] & 0x0F) : (row[i / 2] >> 4);
    return (row[i / 8] & two[i % 8]) ? 1 : 0;
}

// Changes the bits of sample i and keeps its neighbours in the same byte, which lets
// gsetup_image_colors rewrite a row in place while later samples are still unread. A value wider
// than the sample is cut to its low bits.
void put_sample(unsigned char *row, int i, int depth, int v)
{
    if (depth == 8) {
        row[i] = static_cast<unsigned char>(v);
    } else if (depth == 4) {
        unsigned char &b = row[i / 2];
        b = (i & 1) ? static_cast<unsigned char>((b & 0xF0) | (v & 0x0F))
                    : static_cast<unsigned char>((b & 0x0F) | ((v & 0x0F) << 4));
    } else {
        unsigned char &b = row[i / 8];
        b = (v & 1) ? static_cast<unsigned char>(b | two[i % 8]) : static_cast<unsigned char>(b & ~two[i % 8]);
    }
}

/* The image's corner in the viewport: non-negative offsets from the left
 * and top edges, negative ones from the right and bottom edges. */
void place(const IMG_report *image, const XRectangle &vp, int x, int y, int *left, int *top)
{
    *left = x >= 0 ? vp.x + x : vp.x + vp.width + x - image->width;
    *top = y >= 0 ? vp.y + y : vp.y + vp.height + y - image->height;
}

/* One packed pixel of the X image, for the overlay mask. */
unsigned long packed_pixel(XImage *x, int col, int row, int depth)
{
    // Rows are found through bytes_per_line of the X image, which can differ from the row length
    // of the source image. Depths other than 8 and 4 go through XGetPixel, which relies on the
    // access functions that XInitImage installs, so gset_ximage_params must have succeeded first.
    const unsigned char *line = reinterpret_cast<unsigned char *>(x->data) + static_cast<size_t>(row) * x->bytes_per_line;
    if (depth == 8) return line[col];
    if (depth == 4) return (col & 1) ? (line[col / 2] & 0x0F) : (line[col / 2] >> 4);
    return XGetPixel(x, col, row);
}

/* Frees a pixel buffer that packing made for the X image. */
void free_packed(XImage *x, const IMG_report *image)
{
    // When window and image depth agree, gset_ximage_params lends the image's own buffer to the X
    // image. Comparing the pointers keeps that buffer from being freed here, since it still
    // belongs to the IMG_report.
    if (x->data && reinterpret_cast<unsigned char *>(x->data) != image->data) free(x->data);
    x->data = nullptr;
}

bool have_window()
{
    return gtype_is_WIN_PIX() && gget_display() && gget_draw_window();
}

/* The colour of each pixel value of a colour-table visual. */
void capture_palette(IMG_report *image, Display *dpy, const XWindowAttributes &attr)
{
    // Fills image->colors for visuals other than TrueColor. It returns nothing: on failure the
    // image stays without a table and gget_image still reports success.
    Visual *vis = attr.visual;
    int n = vis ? vis->map_entries : 0;
    if (n <= 0) return;
    std::unique_ptr<XColor[]> xc(new (std::nothrow) XColor[n]);
    if (!xc) {
        MESS_print(M_warn, "gget_image: Unable to allocate memory for Xcolors\n");
        return;
    }
    if (vis->c_class == DirectColor) {
        /* Pixel i combines step i of each channel, wrapping past its mask. */
        unsigned long r = 0, g = 0, b = 0;
        // A mask and its two's complement share just the lowest set bit, which is one step of that
        // channel: 0xFF0000 gives 0x010000.
        unsigned long rs = vis->red_mask & (~vis->red_mask + 1), gs = vis->green_mask & (~vis->green_mask + 1),
                      bs = vis->blue_mask & (~vis->blue_mask + 1);
        for (int i = 0; i < n; i++) {
            xc[i].pixel = r | g | b;
            xc[i].flags = DoRed | DoGreen | DoBlue;
            // With mask 0xFF0000 the sum after 0xFF0000 is 0x1000000, above the mask, so the
            // channel restarts at 0. A channel with fewer levels than n repeats this way while the
            // others go on counting.
            r = (r + rs) > vis->red_mask ? 0 : r + rs;
            g = (g + gs) > vis->green_mask ? 0 : g + gs;
            b = (b + bs) > vis->blue_mask ? 0 : b + bs;
        }
    } else {
        for (int i = 0; i < n; i++) {
            xc[i].pixel = static_cast<unsigned long>(i);
            xc[i].flags = DoRed | DoGreen | DoBlue;
        }
    }
    // The server reads the pixel member of each entry and fills in red, green and blue, so the
    // pixels have to be set before this call.
    XQueryColors(dpy, attr.colormap, xc.get(), n);
    image->colors = static_cast<IMG_color *>(calloc(static_cast<size_t>(n), sizeof(IMG_color)));
    if (!image->colors) {
        MESS_print(M_warn, "gget_image: Unable to allocate memory for colors\n");
        return;
    }
    // Scales the 16-bit X intensities to 0-1 and snaps values above 0.99 to full intensity: 65280
    // / 65535 is about 0.996 and becomes 1.
    auto unit = [](unsigned short v) {
        float f = v / 65535.0f;
        return f > 0.99f ? 1.0f : f;
    };
    for (int i = 0; i < n; i++) {
        image->colors[i].r = unit(xc[i].red);
        image->colors[i].g = unit(xc[i].green);
        image->colors[i].b = unit(xc[i].blue);
    }
    // Set last, so that the count is not raised unless the table exists and has been filled.
    image->num_colors = n;
}

} // namespace

/* ---- Reading image files ---- */

int gread_image_file(const char *filename, IMG_report *image) { return IMG_read(filename, image, 0); }

int gquery_image_file(const char *filename, IMG_report *image) { return IMG_read(filename, image, 1); }

/* ---- Palette mapping and packing ---- */

int gsetup_image_colors(IMG_report *image, int trans)
{
    // Rewrites the samples in image->data from table indices to window colours. Images without a
    // table, and windows deeper than 8 bits, are left as they are; for the latter
    // gset_ximage_params looks the colours up while packing. With trans other than -1, colours
    // near trans become exactly trans.
    int wdepth = gget_win_depth();
    int depth = image->depth;
    if (image->num_colors <= 0 || !image->colors || !image->data) return 0;
    if (wdepth != 8 && wdepth != 4 && wdepth != 1) return 0;
    if (depth != 8 && depth != 4 && depth != 1) return 0;
    // Remembers the window colour of each sample value met so far, -1 meaning not yet mapped, so a
    // repeated value costs no further colour matching or allocation. 256 entries cover the widest
    // sample, 8 bits.
    int map[256];
    std::fill(map, map + 256, -1);
    // Counts the samples of a whole stored row, padding included: 10 bytes at depth 4 are 20
    // samples, whatever the width.
    int samples = image->bytes_line * (8 / depth);
    for (int y = 0; y < image->height; y++) {
        unsigned char *row = image->data + static_cast<size_t>(y) * image->bytes_line;
        for (int i = 0; i < samples; i++) {
            int v = get_sample(row, i, depth);
            if (map[v] < 0) {
                /* An index past the table would read beyond it: colour 0. */
                const IMG_color &c = image->colors[v < image->num_colors ? v : 0];
                // Giving near colours the same value as trans is what makes them drop out later,
                // when goverlay_image compares pixels for equality.
                if (trans != -1 && gis_color_near(trans, c.r, c.g, c.b, 1))
                    map[v] = trans;
                else
                    map[v] = galloc_colr(-1, c.r, c.g, c.b);
            }
            put_sample(row, i, depth, map[v]);
        }
    }
    return 0;
}

// Describes img to Xlib in the window's depth and converts the pixels where needed. The caller
// passes a zeroed XImage and, after a return of 1, releases the pixels with free_packed. After a
// return of 0 there is nothing to free.
int gset_ximage_params(IMG_report *img, XImage *ximg)
{
    int D = gget_win_depth();
    Display *dpy = gget_display();
    ximg->width = img->width;
    ximg->height = img->height;
    ximg->xoffset = 0;
    ximg->format = ZPixmap;
    ximg->byte_order = img->byte_order ? MSBFirst : LSBFirst;
    ximg->bitmap_bit_order = ximg->byte_order;
    ximg->bitmap_unit = 32;
    ximg->depth = D;
    // A 24-bit image keeps its own 24 or 32 bits per pixel. Otherwise the window depth decides,
    // with depth 15 stored in 16 bits.
    ximg->bits_per_pixel = img->depth == 24 ? img->bits_pixel : (D == 15 ? 16 : D);
    if (img->depth == 24) {
        ximg->bytes_per_line = img->bytes_line;
    } else {
        // Sub-byte depths round up to whole bytes: 5 pixels at depth 4 take 3 bytes, 10 pixels at
        // depth 1 take 2.
        switch (D) {
        case 24: ximg->bytes_per_line = 3 * img->width; break;
        case 16: case 15: ximg->bytes_per_line = 2 * img->width; break;
        case 8: ximg->bytes_per_line = img->width; break;
        case 4: ximg->bytes_per_line = (img->width + 1) / 2; break;
        case 1: ximg->bytes_per_line = (img->width + 7) / 8; break;
        default: ximg->bytes_per_line = img->bytes_line; break;
        }
    }
    // Equal depths borrow the image's buffer, so changes made through either pointer show in both.
    // Otherwise a zeroed buffer is allocated; the clamp on the height keeps a negative value from
    // turning into a huge size_t.
    if (D == img->depth) {
        ximg->data = reinterpret_cast<char *>(img->data);
    } else {
        ximg->data = static_cast<char *>(
            calloc(static_cast<size_t>(ximg->bytes_per_line) * static_cast<size_t>(std::max(img->height, 0)), 1));
        if (!ximg->data) return 0;
    }
    /* Rows are as long as packed (3 x width bytes, or an image's own
     * rows): a pad of 32 bits would claim more than each row holds. */
    ximg->bitmap_pad = ximg->bytes_per_line % 4 == 0 ? 32 : ximg->bytes_per_line % 2 == 0 ? 16 : 8;
    // Placeholder masks that stay for window depths of 8 and less; the branches for 24, 16 and 15
    // bits replace them.
    ximg->red_mask = ximg->green_mask = ximg->blue_mask = 0xffff;
    ximg->obdata = nullptr;
    auto *out = reinterpret_cast<unsigned char *>(ximg->data);

    if (D == 24) {
        XVisualInfo vi;
        // Cleared first because the result of XMatchVisualInfo is not tested: without a display or
        // a matching visual the masks read below are then 0 instead of indeterminate.
        std::memset(&vi, 0, sizeof(vi));
        if (dpy) XMatchVisualInfo(dpy, gget_screen(), 24, TrueColor, &vi);
        // An 8-bit image is packed below in the visual's layout and so takes the visual's masks;
        // other images describe their pixels with their own.
        if (img->depth == 8) {
            ximg->red_mask = vi.red_mask;
            ximg->green_mask = vi.green_mask;
            ximg->blue_mask = vi.blue_mask;
        } else {
            ximg->red_mask = img->red;
            ximg->green_mask = img->grn;
            ximg->blue_mask = img->blu;
        }
        if (img->depth == 24 && (img->bits_pixel == 24 || img->bits_pixel == 32) && img->red != vi.red_mask) {
            // Here x advances in bytes, one pixel per step, and stops at the end of the stored row
            // or after width pixels, whichever comes first, so padding is not touched. In a 4-byte
            // pixel bytes 0 and 2 change places while 1 and 3 stay.
            int step = img->bits_pixel / 8;
            for (int y = 0; y < img->height; y++) {
                unsigned char *p = img->data + static_cast<size_t>(y) * img->bytes_line;
                for (int x = 0; x + step <= img->bytes_line && x / step < img->width; x += step)
                    std::swap(p[x], p[x + 2]);
            }
        } else if (img->depth == 8) {
            // Decides the order of the three bytes of a pixel: red first when the visual keeps
            // blue in its lowest byte, blue first otherwise.
            bool rgb = vi.blue_mask == 0xff;
            for (int y = 0; y < img->height; y++) {
                const unsigned char *in = img->data + static_cast<size_t>(y) * img->bytes_line;
                unsigned char *o = out + static_cast<size_t>(y) * ximg->bytes_per_line;
                for (int x = 0; x < img->width; x++) {
                    int r, g, b;
                    IMG_value_rgb(img, in[x], &r, &g, &b);
                    o[3 * x] = static_cast<unsigned char>(rgb ? r : b);
                    o[3 * x + 1] = static_cast<unsigned char>(g);
                    o[3 * x + 2] = static_cast<unsigned char>(rgb ? b : r);
                }
            }
        }
    } else if (D == 16 || D == 15) {
        XVisualInfo vi;
        std::memset(&vi, 0, sizeof(vi));
        if (dpy) XMatchVisualInfo(dpy, gget_screen(), D, TrueColor, &vi);
        ximg->red_mask = vi.red_mask;
        ximg->green_mask = vi.green_mask;
        ximg->blue_mask = vi.blue_mask;
        int sh[3], wd[3], mx[3];
        IMG_mask_shift(static_cast<uint32_t>(vi.red_mask), 32, &sh[0], &wd[0]);
        IMG_mask_shift(static_cast<uint32_t>(vi.green_mask), 32, &sh[1], &wd[1]);
        IMG_mask_shift(static_cast<uint32_t>(vi.blue_mask), 32, &sh[2], &wd[2]);
        // The largest value of each channel, from the number of bits in its mask: 5 bits give 31,
        // 6 bits give 63.
        for (int i = 0; i < 3; i++) mx[i] = (1 << wd[i]) - 1;
        MESS_print(M_trace, "mask: %d-%d-%d %d-%d-%d %d-%d-%d\n", sh[0], wd[0], mx[0], sh[1], wd[1], mx[1], sh[2],
                   wd[2], mx[2]);
        if (img->depth == 8) {
            bool table = img->num_colors > 0 && img->colors;
            for (int y = 0; y < img->height; y++) {
                const unsigned char *in = img->data + static_cast<size_t>(y) * img->bytes_line;
                unsigned char *o = out + static_cast<size_t>(y) * ximg->bytes_per_line;
                for (int x = 0; x < img->width; x++) {
                    unsigned v = in[x];
                    if (table) {
                        const IMG_color &c = img->colors[v < static_cast<unsigned>(img->num_colors) ? v : 0];
                        // Each intensity is scaled to its channel's maximum, truncated and shifted
                        // into place. With maxima 31, 63, 31 and shifts 11, 5, 0, the colour (1,
                        // 0.5, 0) gives 63488 + 992 + 0 = 0xFBE0, stored as bytes FB and E0.
                        v = (static_cast<unsigned>(mx[0] * c.r) << sh[0]) + (static_cast<unsigned>(mx[1] * c.g) << sh[1]) +
                            (static_cast<unsigned>(mx[2] * c.b) << sh[2]);
                        o[2 * x] = static_cast<unsigned char>(v >> 8);
                        o[2 * x + 1] = static_cast<unsigned char>(v);
                    } else {
                        o[2 * x] = o[2 * x + 1] = static_cast<unsigned char>(v);
                    }
                }
            }
        }
    }
    trace_ximage(ximg);
    // On failure the packed buffer is released here, because callers skip free_packed when they
    // get 0.
    if (!XInitImage(ximg)) {   /* sets the image's access functions */
        free_packed(ximg, img);
        return 0;
    }
    return 1;
}

/* ---- Drawing ---- */

int gload_image(IMG_report *image, int x, int y)
{
    // Passing -1 asks for no transparent colour. This may rewrite the pixels in image->data, so it
    // has to come before the packing below.
    gsetup_image_colors(image, -1);
    XRectangle vp;
    gget_xviewport(&vp);
    if (gtype_is_WIN_PIX()) {
        int left, top;
        place(image, vp, x, y, &left, &top);
        if (have_window() && image->data) {
            XImage ximg;
            std::memset(&ximg, 0, sizeof(ximg));
            if (gset_ximage_params(image, &ximg)) {
                // The copied area is limited to the viewport's size: an image 300 wide in a
                // viewport 200 wide sends its first 200 columns.
                XPutImage(gget_display(), gget_draw_window(), gget_root_gc(), &ximg, 0, 0, left, top,
                          static_cast<unsigned>(std::min<int>(vp.width, image->width)),
                          static_cast<unsigned>(std::min<int>(vp.height, image->height)));
                free_packed(&ximg, image);
            }
        }
    } else if (gtype_is_PS()) {
        // The PostScript device gets the offsets as given, whereas the window branch turns them
        // into a corner with place.
        gps_image(image, x, y);
    }
    return 0;
}

int gload_image_file(const char *filename, int x, int y)
{
    // Tested before reading, so no file is decoded when there is nowhere to draw it.
    if (!have_window() && !gtype_is_PS()) return 0;
    IMG_report image;
    if (!gread_image_file(filename, &image)) return 0;
    // The result is not looked at, so the 1 returned below means that the file was read, not that
    // pixels reached the window.
    gload_image(&image, x, y);
    IMG_free(&image);
    return 1;
}

// Draws the image through a one-bit clip mask that leaves out pixels of the background colour. The
// order matters: the background's pixel value is needed for the colour mapping, and the mask is
// built from packed pixels because only those can be compared with that value.
int goverlay_image(IMG_report *image, const char *background, int x, int y)
{
    if (!have_window() || !image->data) return 0;
    Display *dpy = gget_display();
    long back;
    if (background && background[0]) {
        // The name is looked up among the kernel's own colours first, then parsed and allocated by
        // X. If both fail, or no name is given, gget_color_ind(-1) supplies the background.
        int ind = CLR_get_ind(background);
        if (ind != -1) {
            back = gget_color_ind(ind);
        } else {
            XColor xc;
            if (XParseColor(dpy, gget_colormap(), background, &xc) && XAllocColor(dpy, gget_colormap(), &xc))
                back = static_cast<long>(xc.pixel);
            else
                back = gget_color_ind(-1);
        }
    } else {
        back = gget_color_ind(-1);
    }
    // On windows of 8 bits or less, colours merely near the background also become transparent. On
    // deeper windows this call changes nothing, and a pixel must equal the background exactly to
    // be left out.
    gsetup_image_colors(image, static_cast<int>(back));
    XImage ximg;
    std::memset(&ximg, 0, sizeof(ximg));
    if (!gset_ximage_params(image, &ximg)) return 0;

    int D = gget_win_depth();
    // Mask rows are padded to whole bytes, 2 for a width of 10, and filled least significant bit
    // first, the layout XCreateBitmapFromData expects. The buffer starts at zero, so a pixel is
    // hidden until the loop sets its bit.
    int mline = (image->width + 7) / 8;
    std::unique_ptr<char[]> mask(new char[static_cast<size_t>(mline) * image->height]());
    if (D == 8 || D == 4 || D == 16 || D == 15 || D == 24) {
        for (int row = 0; row < image->height; row++)
            for (int col = 0; col < image->width; col++)
                if (packed_pixel(&ximg, col, row, D) != static_cast<unsigned long>(back))
                    mask[static_cast<size_t>(row) * mline + col / 8] |= static_cast<char>(two[col % 8]);
    }
    Pixmap bitmap = XCreateBitmapFromData(dpy, gget_root_window(), mask.get(), static_cast<unsigned>(image->width),
                                          static_cast<unsigned>(image->height));
    XRectangle vp;
    gget_xviewport(&vp);
    int left, top;
    place(image, vp, x, y, &left, &top);
    GC gc = gget_root_gc();
    XSetClipMask(dpy, gc, bitmap);
    // The mask's origin must match the corner the image is put at; otherwise the holes would be
    // shifted against the pixels.
    XSetClipOrigin(dpy, gc, left, top);
    XPutImage(dpy, gget_draw_window(), gc, &ximg, 0, 0, left, top,
              static_cast<unsigned>(std::min<int>(vp.width, image->width)),
              static_cast<unsigned>(std::min<int>(vp.height, image->height)));
    // The graphics context is shared with other drawing, which would stay clipped to this image's
    // shape if the mask were left in place. None removes clipping altogether rather than restoring
    // an earlier mask.
    XSetClipMask(dpy, gc, None);
    free_packed(&ximg, image);
    XFreePixmap(dpy, bitmap);
    return 0;
}

// Returns 0 whether or not the image was read and drawn, unlike gload_image_file, so callers
// cannot learn of a failure from the result.
int goverlay_image_file(const char *filename, const char *background, int x, int y)
{
    IMG_report image;
    if (!gread_image_file(filename, &image)) return 0;
    goverlay_image(&image, background, x, y);
    IMG_free(&image);
    return 0;
}

/* ---- Capture and saving ---- */

int gset_save_image_type(int val)
{
    output_type = val;
    return 0;
}

int gget_save_image_type() { return output_type; }

// Returns 1 with pixels the caller must release through IMG_free, or 0 with no pixel buffer or
// colour table allocated. A missing palette does not count as failure.
int gget_image(IMG_report *image)
{
    IMG_init(image);
    Display *dpy = gget_display();
    if (!dpy || !gget_draw_window() || !gget_root_window()) return 0;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, gget_root_window(), &attr)) {
        MESS_print(M_warn, "gget_image: Can't get target window attributes\n");
        return 0;
    }
    image->width = attr.width;
    image->height = attr.height;
    char *name = nullptr;
    if (XFetchName(dpy, gget_root_window(), &name) && name) {
        // The title is cut to the size of info. XFetchName allocates the string, so it goes back
        // through XFree once copied.
        snprintf(image->info, sizeof(image->info), "%s", name);
        XFree(name);
    } else {
        snprintf(image->info, sizeof(image->info), "xwdump");
    }
    // Size and visual come from the root window but the pixels from the draw window, which must be
    // at least that large: X refuses a rectangle that reaches outside a pixmap.
    XImage *x = XGetImage(dpy, gget_draw_window(), 0, 0, static_cast<unsigned>(attr.width),
                          static_cast<unsigned>(attr.height), AllPlanes, ZPixmap);
    if (!x) {
        MESS_print(M_warn, "gget_image: Unable to get image at %dx%d+%d+%d\n", attr.width, attr.height, 0, 0);
        return 0;
    }
    image->bits_pixel = x->bits_per_pixel;
    image->bytes_line = x->bytes_per_line;
    image->byte_order = x->byte_order == MSBFirst ? 1 : 0;
    image->depth = x->depth;
    // Uses the row length in bytes rather than the width, so row padding is copied too and
    // bytes_line stays valid for the copy.
    size_t size = static_cast<size_t>(x->bytes_per_line) * static_cast<size_t>(x->height);
    image->data = static_cast<unsigned char *>(malloc(size));
    if (!image->data) {
        MESS_print(M_warn, "gget_image: Unable to allocate data buffer.\n");
        XDestroyImage(x);
        return 0;
    }
    // The pixels need a copy of their own because XDestroyImage frees the X image's data with it.
    std::memcpy(image->data, x->data, size);
    image->red = static_cast<uint32_t>(x->red_mask);
    image->grn = static_cast<uint32_t>(x->green_mask);
    image->blu = static_cast<uint32_t>(x->blue_mask);
    trace_ximage(x);
    XDestroyImage(x);

    if (attr.colormap != None && attr.visual) {
        if (attr.visual->c_class == TrueColor) {
            image->color_type = 0;
            // XGetImage reports zero masks for a pixmap, which has no visual; the window's visual
            // then supplies them.
            if (!image->red && !image->grn && !image->blu) {
                image->red = static_cast<uint32_t>(attr.visual->red_mask);
                image->grn = static_cast<uint32_t>(attr.visual->green_mask);
                image->blu = static_cast<uint32_t>(attr.visual->blue_mask);
            }
        } else {
            image->color_type = 1;
            capture_palette(image, dpy, attr);
        }
    }
    XFlush(dpy);
    return 1;
}

// Lends the capture to the given writer and frees it afterwards, so the writer must not keep
// pointers into the image. The writer's result is passed on; 0 also results when the capture
// itself fails.
int gcapture_write(const char *filename, int (*write)(const char *filename, IMG_report *image))
{
    IMG_report image;
    if (!gget_image(&image)) return 0;
    int res = write(filename, &image);
    IMG_free(&image);
    return res;
}

int gsave_image_file(const char *filename)
{
    return gcapture_write(filename, output_type == TYPE_GIF ? GIF_write
                                  : output_type == TYPE_PNG ? PNG_write
                                                            : XWD_write);
}

/* ---- Dump keys ---- */

/* Writes the current (or selected) frame under name; reports it. */
static void dump_one(int key, const char *name, bool list)
{
    // Any key but 'g' means XWD here, since gdump_window_key has already turned other keys away.
    // With list set, success prints just the name, as an entry under the heading printed by the
    // caller.
    bool gif = key == 'g';
    int ok = gif ? GIF_dump(name) : XWD_dump(name);
    if (!ok)
        MESS_print(M_warn, "gprocess_x11_event: Unable to write %s file: %s\n", gif ? "GIF" : "XWD",
                   FILE_shown_name(name).c_str());
    else if (list)
        MESS_print(M_mess, "%s\n", name);
    else
        MESS_print(M_mess, "Created %s file: %s\n", gif ? "GIF" : "XWD", name);
}

// Returns 1 when the key is a dump key, even if writing failed, and 0 when it is not, so the
// result tells whether the key was used.
int gdump_window_key(int key)
{
    if (key != 'g' && key != 'x') return 0;
    const char *ext = key == 'g' ? "gif" : "xwd";
    char title[DUMP_NAME + 1];
    // A missing title becomes an empty string. Spaces are then replaced, so "My map 2" is cut to
    // "My ma" and ends as "My_ma".
    snprintf(title, sizeof(title), "%s", gget_win_title() ? gget_win_title() : "");
    for (char *p = title; *p; p++)
        if (*p == ' ') *p = '_';
    const char *path = RES_get("image_path");
    // The previous cursor is kept and put back at the end; the branches in between must not return
    // early or the changed cursor would remain.
    int old = gset_cursor(8);
    char name[FILE_NAME_LEN], full[FILE_NAME_LEN];
    int frames = gget_num_images();
    if (frames < 2) {
        snprintf(name, sizeof(name), "%s.%s", title, ext);
        FILE_add_path(path, name, full);
        dump_one(key, full, false);
    } else if (gget_looping()) {
        MESS_print(M_mess, "Creating %s files:\n", key == 'g' ? "GIF" : "XWD");
        for (int i = 0; i < frames; i++) {
            // The dump writes the selected frame, so each one is selected before its file is
            // written; the last frame stays selected after the loop.
            gselect_frame(i);
            // The frame number has at least two digits, as in "Seism-03.gif", which keeps up to
            // 100 files in order when sorted by name.
            snprintf(name, sizeof(name), "%s-%2.2d.%s", title, i, ext);
            FILE_add_path(path, name, full);
            dump_one(key, full, true);
        }
    } else {
        int cur = gget_cur_frame();
        // When the frames are not looping, just the current one is written, with its number in the
        // name.
        gselect_frame(cur);
        snprintf(name, sizeof(name), "%s-%2.2d.%s", title, cur, ext);
        FILE_add_path(path, name, full);
        dump_one(key, full, false);
    }
    gset_cursor(old);
    return 1;
}
