// Window images on a private Xvfb with a 24-bit TrueColor screen 0, an
// 8-bit PseudoColor screen 1 and a 16-bit screen 2: captures and their GIF, PNG, X window dump
// and own-format dumps against the window's own pixels (giftopnm,
// pngtopnm, xwdtopnm, identify, pngcheck), xwd's root dumps read back,
// images placed in the viewport, palettes mapped on the 8-bit screen,
// overlays with a transparent background, and the Alt-g and Alt-x keys.
#include "xtest.h"   // first: gtest before the X headers
#include "image_util.h"

#include <X11/Xatom.h>

#include <map>

using imgtest::Image;
using imgtest::Rgb;

namespace {

// The position of each -screen entry is the number open_on() takes, so tests that rely on a depth
// rely on this order. Every xtest::server() call here passes this same string.
const char *SCREENS = "-screen 0 1280x1024x24 -screen 1 1024x768x8 -screen 2 320x240x16";

// Opens the kernel's window on screen 0 or 1 of the private server.
bool open_on(int screen, const char *geometry = nullptr)
{
    xtest::Server &s = xtest::server(SCREENS);
    if (!s.ok()) return false;
    RES_put("file_path", zemtest::data_path("").c_str());
    // The geometry has to be set before gopen_ws() below, which is the call that opens the window.
    if (geometry) gset_geometry(geometry);
    gopen_gks(nullptr, 0);
    std::string conn = s.name() + "." + std::to_string(screen);
    // gopen_ws() gets a writable, NUL-terminated copy of the name. The suffix selects the screen:
    // a display name followed by ".1" means screen 1.
    std::vector<char> buf(conn.begin(), conn.end());
    buf.push_back('\0');
    return gopen_ws(1, buf.data(), WIN) == 0;
}

// This has to be a macro: GTEST_SKIP() returns from the function it stands in, so inside a helper
// it would leave only the helper and the test would run on without a window.
#define OPEN_ON_OR_SKIP(...) \
    if (!open_on(__VA_ARGS__)) GTEST_SKIP() << "no X server"

std::string fix(const std::string &name) { return zemtest::fixture("image/" + name); }

// Colour boxes, a triangle and lines through the kernel.
void draw_card()
{
    // The colours go to indices 10 to 14 in this order, so index 12, used for the triangle, is the
    // blue and index 13, used for the lines, is the yellow.
    const Gcolr_rep colours[] = {{1, 0, 0}, {0, 0.6f, 0.2f}, {0.2f, 0.4f, 1}, {1, 1, 0}, {0.5f, 0.5f, 0.5f}};
    gset_fill_int_style(GSOLID);
    for (int i = 0; i < 5; i++) {
        gset_colr_rep(1, 10 + i, &colours[i]);
        gset_fill_colr_ind(10 + i);
        // The boxes start at 0.05, 0.23, 0.41, 0.59 and 0.77. With a width of 0.15 they leave gaps
        // of 0.03 and the last one ends at 0.92, inside the unit square.
        float x0 = 0.05f + 0.18f * i;
        const Gpt box[] = {{x0, 0.1f}, {x0 + 0.15f, 0.1f}, {x0 + 0.15f, 0.5f}, {x0, 0.5f}};
        gfill_area(4, box);
    }
    const Gpt tri[] = {{0.1f, 0.6f}, {0.9f, 0.65f}, {0.5f, 0.95f}};
    gset_fill_colr_ind(12);
    gfill_area(3, tri);
    gset_line_colr_ind(13);
    // The line runs from the lower left corner to the upper right and down the right edge. It is
    // drawn last, so it crosses the boxes and the triangle.
    const Gpt line[] = {{0, 0}, {1, 1}, {1, 0}};
    gpolyline(3, line);
    gsync();
}

// The window's pixels with their colours from the X server, 8 bits a
// channel (the high byte of the server's 16-bit components).
Rgb window_rgb()
{
    Display *dpy = gget_display();
    int w, h;
    gget_root_size(&w, &h);
    XImage *x = XGetImage(dpy, gget_draw_window(), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
    Rgb out;
    out.width = w;
    out.height = h;
    out.px.resize(3 * static_cast<size_t>(w) * h);
    // Colours are remembered by pixel value, because each XQueryColor() is a round trip to the
    // server. A 640 x 512 window has 327680 pixels but the card only a handful of colours.
    std::map<unsigned long, XColor> known;
    for (int y = 0; y < h; y++)
        for (int i = 0; i < w; i++) {
            unsigned long p = XGetPixel(x, i, y);
            auto it = known.find(p);
            if (it == known.end()) {
                XColor c;
                c.pixel = p;
                // Asking the server works for TrueColor and PseudoColor alike, so this reference
                // does not depend on the kernel's own mask or palette code that the tests check
                // against it.
                XQueryColor(dpy, gget_colormap(), &c);
                it = known.emplace(p, c).first;
            }
            // Rows follow each other without padding, three bytes a pixel: in a 640 wide window
            // pixel (2, 1) starts at 3 * (640 + 2) = 1926.
            size_t k = 3 * (static_cast<size_t>(y) * w + i);
            out.px[k] = static_cast<unsigned char>(it->second.red >> 8);
            out.px[k + 1] = static_cast<unsigned char>(it->second.green >> 8);
            out.px[k + 2] = static_cast<unsigned char>(it->second.blue >> 8);
        }
    XDestroyImage(x);
    return out;
}

// Pixels of a and b differing by more than one step in a channel (16-bit
// colour cells give 8-bit values that may round either way).
long differ_tol(const Rgb &a, const Rgb &b)
{
    // Different sizes give -1, which fails a comparison with 0 and keeps the loop from indexing
    // past the smaller image.
    if (a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (size_t i = 0; i < a.px.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (std::abs(a.px[i + c] - b.px[i + c]) > 1) {
                // A pixel counts once, however many of its channels differ.
                n++;
                break;
            }
    return n;
}

// The format has no newline, so the result compares directly with a text such as "640x512".
std::string size_of(const std::string &file) { return imgtest::run("identify -format '%wx%h' " + file); }

const char *label(int lab, int over)
{
    // Any other index, or a nonzero over, gives an empty string and not a null pointer. The dump
    // test expects texts 0 and 5 in the info field and text 2 in the time field.
    static const char *texts[] = {"upper left", "upper centre", "12Z 3 JAN 2026", "", "", "lower right"};
    return over == 0 && lab >= 0 && lab < 6 ? texts[lab] : "";
}
float margin_small() { return 0.5f; }

} // namespace

TEST(WindowCapture, TrueColorDumpsHoldTheWindowsPixels)
{
    gset_win_title("card_24");
    OPEN_ON_OR_SKIP(0);
    if (!imgtest::have("giftopnm") || !imgtest::have("pngcheck")) GTEST_SKIP() << "netpbm or pngcheck missing";
    draw_card();
    zemtest::enter_scratch_dir();
    // The reference is read once, straight from the window, and the capture and all the dumps
    // below are compared with it.
    Rgb ref = window_rgb();

    Image cap;
    ASSERT_EQ(gget_image(cap.get()), 1);
    EXPECT_EQ(cap->width, 640);
    EXPECT_EQ(cap->height, 512);
    EXPECT_EQ(cap->depth, 24);
    // A TrueColor capture has no palette: the colour is in the pixel and is taken out with the
    // masks. The PseudoColor test expects 1 and 256 in these two fields.
    EXPECT_EQ(cap->color_type, 0);
    EXPECT_EQ(cap->num_colors, 0);
    EXPECT_EQ(cap->red, static_cast<uint32_t>(gget_red_mask()));
    EXPECT_STREQ(cap->info, "card 24");
    EXPECT_EQ(imgtest::differ(imgtest::colours(cap.r), ref), 0);

    ASSERT_EQ(XWD_dump("w.xwd"), 1);
    ASSERT_EQ(GIF_dump("w.gif"), 1);
    ASSERT_EQ(PNG_dump("w.png"), 1);
    EXPECT_EQ(imgtest::differ(imgtest::netpbm("xwdtopnm", "w.xwd"), ref), 0);
    EXPECT_EQ(size_of("w.xwd"), "640x512");
    std::string err;
    // The card has at most six colours with the background, so a GIF table of up to 256 entries
    // holds them exactly and no tolerance is needed.
    EXPECT_EQ(imgtest::differ(imgtest::netpbm("giftopnm", "w.gif", &err), ref), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(size_of("w.gif"), "640x512");
    EXPECT_EQ(imgtest::differ(imgtest::netpbm("pngtopnm", "w.png"), ref), 0);
    int st = 0;
    std::string check = imgtest::run("pngcheck -vt w.png 2>&1", &st);
    EXPECT_EQ(st, 0) << check;
    // the opening shows the title's '_' as a blank, and the dump takes that title
    EXPECT_NE(check.find("card 24"), std::string::npos) << check;

    // Transparency marks the background's palette index (black here).
    GIF_transparent(1);
    // The setting outlives the dump, so it is switched off again right after it; the GIF saved
    // further down is then written without it.
    ASSERT_EQ(GIF_dump("t.gif"), 1);
    GIF_transparent(0);
    std::string t = zemtest::read_file("t.gif");
    // The low three bits of byte 10 of a GIF give the size of the global colour table as 2 << n
    // entries: n = 7 means 256.
    int table = 2 << (t[10] & 7);
    // The table follows the 6-byte signature and the 7-byte screen descriptor. With 256 entries
    // the next block starts at 13 + 768 = 781.
    size_t gce = 13 + 3 * table;
    // The length 6 is given because the expected bytes end in a NUL, which would otherwise be
    // lost. The transparent index is the byte right after these six.
    ASSERT_EQ(t.substr(gce, 6), std::string("\x21\xF9\x04\x01\x0A\x00", 6));
    int index = static_cast<unsigned char>(t[gce + 6]);
    EXPECT_EQ(t.substr(13 + 3 * index, 3), std::string(3, '\0'));
    EXPECT_EQ(imgtest::differ(imgtest::netpbm("giftopnm", "t.gif"), ref), 0);

    // The dump read back through IMG_read: the same header and pixels.
    Image back;
    ASSERT_EQ(IMG_read("w.xwd", back.get(), 0), 1);
    EXPECT_EQ(back->bytes_line, cap->bytes_line);
    EXPECT_EQ(0, memcmp(back->data, cap->data, static_cast<size_t>(cap->bytes_line) * cap->height));

    // Saving by type.
    for (int type : {56, 58, 1}) {
        // The expected heads below show the types: 56 writes a GIF, 58 a PNG and 1 an X window
        // dump. The dump starts with its header size, high byte first: 100 fixed bytes plus "card
        // 24" and its NUL make 108, or 0x6C.
        gset_save_image_type(type);
        ASSERT_EQ(gsave_image_file("s.img"), 1);
        std::string head = zemtest::read_file("s.img").substr(0, 4);
        EXPECT_EQ(head, type == 56 ? "GIF8" : type == 58 ? std::string("\x89PNG") : std::string("\0\0\0\x6C", 4))
            << type;
    }
    // The save type is kept between calls, so it is set back to GIF for whatever runs next in this
    // process.
    gset_save_image_type(56);
}

TEST(WindowCapture, PseudoColorCaptureCarriesTheColormap)
{
    // The odd width is deliberate: 641 one-byte pixels do not fill a multiple of 4 bytes, so the
    // row length and the width differ and a mix-up of the two shows.
    OPEN_ON_OR_SKIP(1, "641x480");
    if (gget_visual()->c_class != PseudoColor) GTEST_SKIP() << "screen 1 is not PseudoColor";
    if (!imgtest::have("giftopnm")) GTEST_SKIP() << "netpbm missing";
    draw_card();
    zemtest::enter_scratch_dir();
    Rgb ref = window_rgb();
    Image cap;
    ASSERT_EQ(gget_image(cap.get()), 1);
    EXPECT_EQ(cap->width, 641);
    EXPECT_EQ(cap->depth, 8);
    EXPECT_EQ(cap->bytes_line, 644);   // rows padded to 32 bits
    EXPECT_EQ(cap->color_type, 1);
    EXPECT_EQ(cap->num_colors, 256);
    EXPECT_EQ(differ_tol(imgtest::colours(cap.r), ref), 0);

    ASSERT_EQ(GIF_dump("w.gif"), 1);
    ASSERT_EQ(PNG_dump("w.png"), 1);
    ASSERT_EQ(XWD_dump("w.xwd"), 1);
    std::string err;
    EXPECT_EQ(differ_tol(imgtest::netpbm("giftopnm", "w.gif", &err), ref), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(differ_tol(imgtest::netpbm("pngtopnm", "w.png"), ref), 0);
    // One 16-byte entry per colour; read back with the same colours.
    EXPECT_EQ(zemtest::read_file("w.xwd").size(), 100u + strlen(cap->info) + 1 + 256 * 16 + 644 * 480);
    Image xb;
    ASSERT_EQ(IMG_read("w.xwd", xb.get(), 0), 1);
    EXPECT_EQ(differ_tol(imgtest::colours(xb.r), ref), 0);

    // The own format: one byte a pixel, 641 a row, not skewed by padding.
    ASSERT_EQ(IMG_dump("w.img"), 1);
    Image ob;
    ASSERT_EQ(IMG_read("w.img", ob.get(), 0), 1);
    // This has to hold before the loop, which steps through the two images with different row
    // lengths: pixel (0, 1) is byte 641 in the file's data and byte 644 in the capture.
    ASSERT_EQ(ob->width, 641);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 641; x++)
            ASSERT_EQ(ob->data[y * 641 + x], cap->data[y * 644 + x]) << x << "," << y;
}

TEST(WindowCapture, DumpTextsAndTheFittedDomain)
{
    OPEN_ON_OR_SKIP(0);
    zemtest::enter_scratch_dir();
    // Unregistered, the dump has no labels and no domain.
    ASSERT_EQ(IMG_dump("plain.img"), 1);
    Image plain;
    ASSERT_EQ(IMG_read("plain.img", plain.get(), 0), 1);
    EXPECT_STREQ(plain->info, "");
    EXPECT_EQ(plain->domain.proj, MISSING);

    // A map whose nx equals the width but whose ny differs.
    Domain dom{};
    DOM_init(&dom);
    dom.proj = PROJ_latlon;
    dom.clat = 60;
    dom.clon = 25;
    dom.dx = 0.5f;
    dom.dy = 0.4f;
    dom.nx = 640;
    dom.ny = 101;
    // The dump takes its domain from the current map, so the map is set before IMG_dump().
    MAP_domain(&dom);
    IMG_set_plot_funcs(label, margin_small);
    ASSERT_EQ(IMG_dump("map.img"), 1);
    // The callbacks stay registered until replaced, so they are removed once the dump is written.
    IMG_set_plot_funcs(nullptr, nullptr);
    Image map;
    ASSERT_EQ(IMG_read("map.img", map.get(), 0), 1);
    EXPECT_STREQ(map->info, "upper left [lower right]");
    EXPECT_STREQ(map->datim, "12Z 3 JAN 2026");
    EXPECT_EQ(map->domain.proj, PROJ_latlon);
    EXPECT_EQ(map->domain.nx, 640);
    EXPECT_EQ(map->domain.ny, 512);
    EXPECT_FLOAT_EQ(map->domain.dx, 0.5f);
    // The fitted domain keeps the map's extent: 101 rows span 100 steps of 0.4, or 40 degrees, and
    // 512 rows spread that over 511 steps of about 0.078.
    EXPECT_NEAR(map->domain.dy, 0.4f * 100 / 511, 1e-5);

    // A window without a name is captured as "xwdump".
    XDeleteProperty(gget_display(), gget_root_window(), XA_WM_NAME);
    Image cap;
    ASSERT_EQ(gget_image(cap.get()), 1);
    EXPECT_STREQ(cap->info, "xwdump");
}

TEST(WindowCapture, XwdRootDumpsReadLikeXwdtopnm)
{
    OPEN_ON_OR_SKIP(0);
    if (!imgtest::have("xwd") || !imgtest::have("xwdtopnm")) GTEST_SKIP() << "xwd or netpbm missing";
    zemtest::enter_scratch_dir();
    draw_card();
    for (const char *screen : {".0", ".1"}) {
        std::string cmd = "xwd -root -silent -display " + xtest::server(SCREENS).name() + screen + " -out root.xwd";
        ASSERT_EQ(system(cmd.c_str()), 0);
        Image img;
        ASSERT_EQ(IMG_read("root.xwd", img.get(), 0), 1) << screen;
        // The TrueColor screen is expected to give 256 here too, because xwd writes a colour table
        // for it as well. A nonzero num_colors therefore does not by itself mean palette pixels.
        EXPECT_EQ(img->num_colors, 256);
        // Both sides decode the same file, so the match is exact on the 8-bit screen too, without
        // the tolerance that window readbacks there need.
        EXPECT_EQ(imgtest::differ(imgtest::colours(img.r), imgtest::netpbm("xwdtopnm", "root.xwd")), 0) << screen;
    }
}

TEST(WindowImages, ImagesArePlacedFromEitherEdgeOfTheViewport)
{
    OPEN_ON_OR_SKIP(0);
    // A viewport inside the window, off its edges.
    const Glim vp = {0.03f, 0.8f, 0.2f, 0.9f};
    const Glim win = {0, 1, 0, 1};
    gset_win(1, &win);
    gset_vp(1, &vp);
    gsel_norm_tran(1);
    XRectangle r;
    gget_xviewport(&r);
    // The viewport must lie clearly off the window's corner, or an image placed relative to the
    // window instead of the viewport could go unnoticed.
    ASSERT_GT(r.x, 10);
    ASSERT_GT(r.y, 10);

    Image rose;
    ASSERT_EQ(IMG_read(fix("rose.gif").c_str(), rose.get(), 0), 1);
    Rgb want = imgtest::colours(rose.r);
    // A negative offset counts from the right or bottom edge to the image's far side. With x = -10
    // the 70 wide image starts at the right edge - 10 - 70; with y = -7 the 46 high one starts at
    // the bottom - 7 - 46.
    struct { int x, y, left, top; } rows[] = {
        {-10, 5, r.x + r.width - 10 - 70, r.y + 5},
        {15, -7, r.x + 15, r.y + r.height - 7 - 46},
    };
    for (const auto &p : rows) {
        // Each placement reads its own copy, so nothing done to one image while loading can reach
        // the next row or the reference.
        Image img;
        ASSERT_EQ(IMG_read(fix("rose.gif").c_str(), img.get(), 0), 1);
        gload_image(img.get(), p.x, p.y);
        Rgb w = window_rgb();
        long bad = 0;
        for (int y = 0; y < 46; y++)
            for (int x = 0; x < 70; x++)
                for (int c = 0; c < 3; c++)
                    if (w.at(p.left + x, p.top + y, c) != want.at(x, y, c)) bad++;
        EXPECT_EQ(bad, 0) << p.x << "," << p.y;
    }
    // The same from the file.
    ASSERT_EQ(gload_image_file(fix("rose8.png").c_str(), 0, 0), 1);
    EXPECT_EQ(gload_image_file("no_such.gif", 0, 0), 0);
}

TEST(WindowImages, PalettePackingOnTrueColor)
{
    OPEN_ON_OR_SKIP(0);
    Image img;
    IMG_init(img.get());
    img->width = 4;
    img->height = 1;
    img->depth = 8;
    img->bytes_line = 4;
    img->data = static_cast<unsigned char *>(calloc(4, 1));
    img->data[0] = 3;
    img->data[1] = 9;   // past the table: colour 0
    img->num_colors = 4;
    img->colors = static_cast<IMG_color *>(calloc(4, sizeof(IMG_color)));
    img->colors[0] = {0, 0, 1};
    img->colors[3] = {1, 0.5f, 0};
    XImage x;
    // The struct is cleared and lives on the stack, so the test frees the pixel data itself at the
    // end and does not call XDestroyImage().
    memset(&x, 0, sizeof(x));
    ASSERT_EQ(gset_ximage_params(img.get(), &x), 1);
    ASSERT_EQ(x.blue_mask, 0xFFu);
    const unsigned char *p = reinterpret_cast<unsigned char *>(x.data);
    // The pixels are three bytes each, red first. Index 3 is (1, 0.5, 0), where 0.5 * 255 = 127.5
    // is cut to 127; index 9 is past the four colours and takes colour 0, pure blue.
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{255, 127, 0, 0, 0, 255}));
    free(x.data);
}

TEST(WindowImages, PalettePackingOnSixteenBits)
{
    OPEN_ON_OR_SKIP(2);
    if (gget_win_depth() != 16) GTEST_SKIP() << "screen 2 is not 16 bits deep";
    Image img;
    IMG_init(img.get());
    img->width = 3;
    img->height = 1;
    img->depth = 8;
    img->bytes_line = 3;
    // calloc() leaves the third pixel at index 0 and colour 0 at black, which gives the last two
    // zero bytes expected below.
    img->data = static_cast<unsigned char *>(calloc(3, 1));
    img->data[0] = 1;
    img->data[1] = 2;
    img->num_colors = 3;
    img->colors = static_cast<IMG_color *>(calloc(3, sizeof(IMG_color)));
    img->colors[1] = {1, 1, 1};
    img->colors[2] = {1, 0, 0};
    // The message setting comes before the call, because the mask line checked below is printed
    // while the parameters are set.
    MESS_set(1, 0x40000000);
    testing::internal::CaptureStdout();
    XImage x;
    memset(&x, 0, sizeof(x));
    ASSERT_EQ(gset_ximage_params(img.get(), &x), 1);
    std::string out = testing::internal::GetCapturedStdout();
    // Each group is shift, bit count and largest value: red sits 11 bits up with 5 bits, so up to
    // 31, and green 5 bits up with 6 bits, so up to 63.
    EXPECT_NE(out.find("mask: 11-5-31 5-6-63 0-5-31"), std::string::npos) << out;
    const unsigned char *p = reinterpret_cast<unsigned char *>(x.data);
    // Pixels are two bytes, high byte first. White is 0xFFFF, red is 31 << 11 = 0xF800 and black
    // is 0.
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{0xFF, 0xFF, 0xF8, 0, 0, 0}));
    free(x.data);
}

TEST(WindowImages, PalettesMapOntoThe8BitWindow)
{
    OPEN_ON_OR_SKIP(1);
    if (gget_visual()->c_class != PseudoColor) GTEST_SKIP() << "screen 1 is not PseudoColor";
    Image img;
    ASSERT_EQ(IMG_read(fix("rose8.png").c_str(), img.get(), 0), 1);
    Rgb want = imgtest::colours(img.r);
    // The expected colours were taken before this index is spoilt, so only the first pixel of the
    // reference has to be replaced.
    img->data[0] = 200;   // past the 113 colours: drawn in colour 0
    int r0, g0, b0;
    IMG_value_rgb(img.get(), 0, &r0, &g0, &b0);
    want.px[0] = static_cast<unsigned char>(r0);
    want.px[1] = static_cast<unsigned char>(g0);
    want.px[2] = static_cast<unsigned char>(b0);
    // The default viewport starts at the window's upper left corner, so the loop below compares
    // without an offset. It allows one step a channel for the rounding of colour cells.
    gload_image(img.get(), 0, 0);
    Rgb w = window_rgb();
    long bad = 0;
    for (int y = 0; y < 46; y++)
        for (int x = 0; x < 70; x++)
            for (int c = 0; c < 3; c++)
                if (std::abs(w.at(x, y, c) - want.at(x, y, c)) > 1) bad++;
    EXPECT_EQ(bad, 0);
}

TEST(WindowImages, OverlayLeavesTheBackgroundColourOut)
{
    OPEN_ON_OR_SKIP(0);
    // The card lies under the overlay, so black pixels that were wrongly painted would show
    // against it.
    draw_card();
    Rgb before = window_rgb();
    // The mono rose: black (the window's background) and white pixels.
    Image img;
    ASSERT_EQ(IMG_read(fix("rose_mono.png").c_str(), img.get(), 0), 1);
    Rgb mono = imgtest::colours(img.r);
    goverlay_image(img.get(), "", 60, 100);
    Rgb after = window_rgb();
    XRectangle vp;
    gget_xviewport(&vp);
    int kept = 0, white = 0;
    for (int y = 0; y < 46; y++)
        for (int x = 0; x < 70; x++) {
            // The overlay's position is relative to the viewport, so its corner is added before
            // the window is read.
            int wx = vp.x + 60 + x, wy = vp.y + 100 + y;
            if (mono.at(x, y, 0) == 0) {
                kept += after.at(wx, wy, 0) == before.at(wx, wy, 0) && after.at(wx, wy, 1) == before.at(wx, wy, 1) &&
                        after.at(wx, wy, 2) == before.at(wx, wy, 2);
            } else {
                white += after.at(wx, wy, 0) == 255 && after.at(wx, wy, 1) == 255 && after.at(wx, wy, 2) == 255;
            }
        }
    int black = 0;
    // The black pixels are counted in the source image, independently of the window. Requiring
    // more than 100 of them keeps the check of the kept pixels from passing on an image without
    // any.
    for (int i = 0; i < 70 * 46; i++) black += mono.px[3 * i] == 0;
    EXPECT_GT(black, 100);
    EXPECT_EQ(kept, black);
    EXPECT_EQ(white, 70 * 46 - black);
}

TEST(WindowImages, DumpKeysWriteUnderTheImagePath)
{
    gset_win_title("dump keys");
    OPEN_ON_OR_SKIP(0);
    std::string dir = zemtest::enter_scratch_dir();
    // The path names a subdirectory that the test does not create itself, so the files can only
    // appear if the dump finds or makes it.
    RES_put("image_path", (dir + "/out").c_str());
    draw_card();
    gset_input_mode(1);
    // Both keys are sent before a single gcheck_event(), so that one call has to handle the two of
    // them.
    xtest::key(gget_display(), gget_root_window(), XK_g, Mod1Mask);
    xtest::key(gget_display(), gget_root_window(), XK_x, Mod1Mask);
    // The capture starts before the events are handled, because the "Created" messages are printed
    // during that call.
    testing::internal::CaptureStdout();
    gcheck_event();
    std::string out = testing::internal::GetCapturedStdout();
    gset_input_mode(0);
    EXPECT_NE(out.find("Created GIF file: " + dir + "/out/dump_.gif"), std::string::npos) << out;
    EXPECT_NE(out.find("Created XWD file: " + dir + "/out/dump_.xwd"), std::string::npos) << out;
    Image g, x;
    EXPECT_EQ(IMG_read((dir + "/out/dump_.gif").c_str(), g.get(), 0), 1);
    EXPECT_EQ(IMG_read((dir + "/out/dump_.xwd").c_str(), x.get(), 0), 1);
    // Both files show the same window, and its few colours fit a GIF palette exactly, so they must
    // agree pixel for pixel.
    EXPECT_EQ(imgtest::differ(imgtest::colours(g.r), imgtest::colours(x.r)), 0);
}
