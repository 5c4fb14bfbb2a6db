// Pixel zoom of the own window on a private Xvfb, checked against
// ImageMagick on captures of the real-data drawing; the pointer position
// through several zooms; the 1024x limit and invalid factors; depths 8
// and 16 on Xvfb screens, and the 1- and 4-bit replication on images in
// memory (Xvfb refuses those depths).
#include "xtest.h"   // first: gtest before the X headers
#include "eta_level.h"

#include <vector>

namespace {

Display *dpy() { return gget_display(); }
Window win() { return gget_root_window(); }

void draw_500()
{
    eta::draw(eta::read_level(zemtest::fixture("graphics/eta_t500.txt")));
    gupdate_window();
}

void alt_z(int x, int y)
{
    gset_input_mode(1);
    xtest::key(dpy(), win(), XK_z, Mod1Mask, x, y);
    gcheck_event();
}

void alt_u()
{
    gset_input_mode(1);
    xtest::key(dpy(), win(), XK_u, Mod1Mask);
    gcheck_event();
}

// Every zoomed pixel is its source pixel: out(r, c) = in(y0 + r/L, x0 + c/L).
long replication_errors(XImage *in, XImage *out, int x0, int y0, int factor)
{
    long bad = 0;
    for (int r = 0; r < out->height; r++)
        for (int c = 0; c < out->width; c++)
            if (XGetPixel(out, c, r) != XGetPixel(in, x0 + c / factor, y0 + r / factor)) bad++;
    return bad;
}

}  // namespace

TEST(Zoom, QuartersAgainstImageMagick)
{
    OPEN_OR_SKIP();
    if (!xtest::have_tools()) GTEST_SKIP() << "xwd or ImageMagick missing";
    draw_500();
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_TRUE(xtest::capture(win(), dir + "/orig.xwd"));
    struct Row { int x, y; const char *crop; };
    const Row rows[] = {{100, 100, "320x256+0+0"}, {600, 500, "320x256+320+256"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.crop);
        alt_z(r.x, r.y);
        EXPECT_EQ(gget_zoom(), 2);
        ASSERT_TRUE(xtest::capture(win(), dir + "/zoom.xwd"));
        std::string cmd = "convert " + dir + "/orig.xwd -crop " + r.crop + " +repage -sample 200% " + dir + "/ref.png";
        ASSERT_EQ(system(cmd.c_str()), 0);
        EXPECT_EQ(xtest::ae(dir + "/zoom.xwd", dir + "/ref.png"), 0);
        alt_u();
        EXPECT_EQ(gget_zoom(), 1);
        ASSERT_TRUE(xtest::capture(win(), dir + "/back.xwd"));
        EXPECT_EQ(xtest::ae(dir + "/orig.xwd", dir + "/back.xwd"), 0);
    }

    // Three zooms and one unzoom give the drawing back exactly.
    alt_z(100, 100);
    alt_z(300, 200);
    alt_z(500, 400);
    EXPECT_EQ(gget_zoom(), 8);
    alt_u();
    ASSERT_TRUE(xtest::capture(win(), dir + "/back.xwd"));
    EXPECT_EQ(xtest::ae(dir + "/orig.xwd", dir + "/back.xwd"), 0);
}

namespace {
float cb_x = 0, cb_y = 0;
void where(int, char *, float x, float y)
{
    cb_x = x;
    cb_y = y;
}
}  // namespace

TEST(Zoom, PointerGivesTheUnzoomedWorldPoint)
{
    OPEN_OR_SKIP();
    draw_500();
    XImage *orig = XGetImage(dpy(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    alt_z(100, 100);   // region 0,0: window p shows unzoomed p/2
    alt_z(300, 200);   // region 140,72 of that: unzoomed 70 + p/4, 36 + p/4
    EXPECT_EQ(gget_zoom(), 4);
    EXPECT_FLOAT_EQ(xZ_p(200), 120);
    EXPECT_FLOAT_EQ(yZ_p(100), 61);
    gset_mouse_callback(where);
    xtest::button(dpy(), win(), ButtonPress, 2, 200, 100, Mod1Mask);
    gcheck_event();
    // Within one unzoomed pixel of the point under the pointer.
    float px = std::fabs(xp_W(1) - xp_W(0)), py = std::fabs(yp_W(1) - yp_W(0));
    EXPECT_NEAR(cb_x, xp_W(120), px);
    EXPECT_NEAR(cb_y, yp_W(61), py);
    // And the window shows that unzoomed pixel there.
    EXPECT_EQ(xtest::pixel(win(), 200, 100), XGetPixel(orig, 120, 61));
    XDestroyImage(orig);
}

TEST(Zoom, LimitAndInvalidFactors)
{
    OPEN_OR_SKIP();
    GPH_line(0, 0, 1, 1);
    for (int i = 0; i < 10; i++) ASSERT_EQ(gzoom(-2, 320, 256, -2, 0), 1);
    EXPECT_EQ(gget_zoom(), 1024);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gzoom(-2, 320, 256, -2, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gzoom: Cannot zoom past 1024x\n");
    gunzoom();

    // A factor past the limit, however reached, and a factor of 0 are refused.
    testing::internal::CaptureStderr();
    EXPECT_EQ(gzoom(-2, 320, 256, -2048, 0), 0);
    EXPECT_EQ(gzoom(-2, 320, 256, 4096, 0), 0);
    EXPECT_EQ(gzoom(-2, 320, 256, 0, 0), 0);
    EXPECT_EQ(gzoom(-2, 320, 256, -2147483647 - 1, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "gzoom: Cannot zoom past 1024x\ngzoom: Cannot zoom past 1024x\n"
                   "gzoom: Invalid zoom factor: 0\ngzoom: Cannot zoom past 1024x\n");
    EXPECT_EQ(gget_zoom(), 1);
    ASSERT_EQ(gzoom(-2, 320, 256, -4, 0), 1);
    EXPECT_EQ(gget_zoom(), 4);
}

TEST(Zoom, FramesZoomAboutTheSameCentre)
{
    OPEN_OR_SKIP();
    for (int k = 0; k < 2; k++) {
        gselect_frame(gcreate_frame(k));
        Gcolr_rep c = {static_cast<float>(k), 1, 0};
        gset_colr_rep(1, 2 + k, &c);
        gset_fill_colr_ind(2 + k);
        GPH_frect(0.1f + 0.3f * k, 0.1f, 0.3f + 0.3f * k, 0.5f);
    }
    gdisplay_frame(0);
    XImage *f1 = XGetImage(dpy(), gget_frame_id(1), 0, 0, 640, 512, AllPlanes, ZPixmap);
    ASSERT_EQ(gzoom(-2, 300, 300, -2, 0), 1);
    ASSERT_EQ(gzoom(-2, 320, 256, -2, 0), 1);   // window centre: the same centre
    gdisplay_frame(1);
    XImage *out = XGetImage(dpy(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    // Centre 300,300 then unchanged: region of 160 x 128 at 220,236.
    EXPECT_EQ(replication_errors(f1, out, 220, 236, 4), 0);
    XDestroyImage(f1);
    XDestroyImage(out);
    gunzoom();
    EXPECT_EQ(gget_zoom(), 1);
    EXPECT_EQ(xtest::pixel(win(), 300, 350), static_cast<unsigned long>(gget_color_ind(3)));
}

namespace {
void zoom_on_screen(const std::string &screens, int expect_depth)
{
    if (!xtest::server(screens).ok()) GTEST_SKIP() << "no X server";
    OPEN_OR_SKIP();
    ASSERT_EQ(gget_win_depth(), expect_depth);
    draw_500();
    XImage *in = XGetImage(dpy(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    ASSERT_EQ(gzoom(-2, 600, 500, -2, 0), 1);
    XImage *out = XGetImage(dpy(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    EXPECT_EQ(replication_errors(in, out, 320, 256, 2), 0);
    XDestroyImage(in);
    XDestroyImage(out);
}
}  // namespace

TEST(Zoom, Depth16Screen) { zoom_on_screen("-screen 0 1280x1024x16", 16); }
TEST(Zoom, Depth8Screen) { zoom_on_screen("-screen 0 1280x1024x8", 8); }

TEST(Zoom, OneAndFourBitImagesInMemory)
{
    struct Row {
        int bpp, width, factor, cx;
        std::vector<unsigned char> in, out;
    };
    const Row rows[] = {
        {1, 16, 2, 0, {0xA0, 0x00}, {0xCC, 0x00}},
        {1, 16, 2, 15, {0x00, 0x81}, {0xC0, 0x03}},    // x0 = 8: from byte 1
        {1, 16, 4, 0, {0xC0, 0x00}, {0xFF, 0x00}},
        {4, 4, 2, 0, {0x21, 0x43}, {0x11, 0x22}},      // low pixel first, doubled
        {4, 4, 4, 0, {0x21, 0x43}, {0x11, 0x11}},
        {4, 8, 2, 7, {0x21, 0x43, 0x65, 0x87}, {0x55, 0x66, 0x77, 0x88}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.bpp) + " bits, factor " + std::to_string(r.factor));
        std::vector<unsigned char> img = r.in;
        int x0, y0;
        ASSERT_EQ(gzoom_replicate(img.data(), r.width, 1, static_cast<int>(img.size()), r.bpp, r.cx, 0,
                                  r.factor, &x0, &y0), 1);
        EXPECT_EQ(img, r.out);
    }
    // Pixel sizes without a replication leave the image.
    std::vector<unsigned char> img = {1, 2, 3, 4};
    int x0, y0;
    EXPECT_EQ(gzoom_replicate(img.data(), 2, 1, 4, 12, 0, 0, 2, &x0, &y0), 0);
    EXPECT_EQ(img, (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(gzoom_replicate(img.data(), 2, 1, 1, 32, 0, 0, 2, &x0, &y0), 0);   // row too short
}
