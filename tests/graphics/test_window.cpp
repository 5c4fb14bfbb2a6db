// The kernel on its own X window (a private Xvfb with a TrueColor screen 0
// and a PseudoColor screen 1): primitives read back pixel by pixel from
// the backing pixmap, colour allocation, background.
#include "xtest.h"   // first: gtest before the X headers

#include <X11/Xutil.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace {

struct ImageDel { void operator()(XImage *i) const { if (i) XDestroyImage(i); } };
using Image = std::unique_ptr<XImage, ImageDel>;

Image grab()
{
    gsync();
    int w, h;
    gget_root_size(&w, &h);
    return Image(XGetImage(gget_display(), gget_base_window(), 0, 0, static_cast<unsigned>(w),
                           static_cast<unsigned>(h), AllPlanes, ZPixmap));
}

unsigned long white() { return WhitePixel(gget_display(), gget_screen()); }
unsigned long black() { return BlackPixel(gget_display(), gget_screen()); }

// The pixels of one value, with their bounding box.
struct Lit {
    std::set<std::pair<int, int>> px;
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

Lit lit(const Image &img, unsigned long value)
{
    Lit l;
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++)
            if (XGetPixel(img.get(), x, y) == value) {
                l.px.insert({x, y});
                l.x0 = std::min(l.x0, x);
                l.x1 = std::max(l.x1, x);
                l.y0 = std::min(l.y0, y);
                l.y1 = std::max(l.y1, y);
            }
    return l;
}

// The count of lit pixels and their bounding box (columns, then rows).
void expect_lit(const Lit &l, size_t count, int x0, int x1, int y0, int y1)
{
    EXPECT_EQ(l.px.size(), count);
    EXPECT_EQ(l.x0, x0);
    EXPECT_EQ(l.x1, x1);
    EXPECT_EQ(l.y0, y0);
    EXPECT_EQ(l.y1, y1);
}

}  // namespace

TEST(WindowOpen, FreshWindowSizeTitleAndBlackBackground)
{
    gset_win_title("zem_test_window");
    OPEN_OR_SKIP();
    int w, h;
    gget_root_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 512);
    EXPECT_TRUE(gtype_is_WIN());
    EXPECT_EQ(gchk_graphics(), 1);
    char *name = nullptr;
    XFetchName(gget_display(), gget_root_window(), &name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "zem test window");   // blanks for underscores
    XFree(name);
    EXPECT_EQ(lit(grab(), black()).px.size(), 640u * 512u);

    // Title extras and over-long names are cut to their buffers.
    EXPECT_EQ(gset_win_title_extra("[3]"), 0);
    char extra[80];
    gget_win_title_extra(extra);
    EXPECT_STREQ(extra, "[3]");
    gset_win_title_extra("");
    gget_win_title_extra(extra);
    EXPECT_STREQ(extra, "");
    gset_win_title(std::string(100, 't').c_str());
    EXPECT_EQ(strlen(gget_win_title()), 59u);
    gset_win_title_extra(std::string(50, 'e').c_str());
    XFetchName(gget_display(), gget_root_window(), &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(strlen(name), 79u);   // title, blank and extra cut together
    XFree(name);
    gset_prog_name(std::string(40, 'p').c_str());
    EXPECT_EQ(strlen(gget_prog_name()), 19u);

    EXPECT_EQ(gclose_ws(1), 0);
    EXPECT_EQ(gget_root_window(), 0u);
    EXPECT_EQ(gclose_ws(1), -1);
    testing::internal::CaptureStderr();
    Gpt pts[] = {{0, 0}, {1, 1}};
    EXPECT_EQ(gpolyline(2, pts), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gpolyline: GKS not opened\n\n");
}

TEST(WindowOpen, NegativeGeometryCountsFromTheCornerAndInverseIsWhite)
{
    gset_geometry("-10-10");
    setenv("zeminverse", "", 1);
    OPEN_OR_SKIP();
    unsetenv("zeminverse");
    XWindowAttributes wa;
    XGetWindowAttributes(gget_display(), gget_root_window(), &wa);
    EXPECT_EQ(wa.x, DisplayWidth(gget_display(), gget_screen()) - 650);
    EXPECT_EQ(wa.y, DisplayHeight(gget_display(), gget_screen()) - 522);
    EXPECT_EQ(wa.width, 640);
    EXPECT_EQ(static_cast<unsigned long>(gget_back_color()), white());
    EXPECT_EQ(lit(grab(), white()).px.size(), 640u * 512u);
}

TEST(WindowOpen, UnknownWorkstationTypesAreRefused)
{
    gopen_gks(nullptr, 0);
    testing::internal::CaptureStderr();
    for (int type : {0, 2, 7}) EXPECT_EQ(gopen_ws(1, nullptr, type), -1) << type;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gchk_graphics(), 0);
}

TEST(WindowPixels, PolylineSolidAndDashed)
{
    OPEN_OR_SKIP();
    Gpt pts[] = {{0.1f, 0.4f}, {0.9f, 0.4f}};
    ASSERT_EQ(gpolyline(2, pts), 0);
    expect_lit(lit(grab(), white()), 410, 51, 460, 307, 307);

    gclear_ws(1, GALWAYS);
    ASSERT_EQ(gset_linetype(2), 0);
    gpolyline(2, pts);
    EXPECT_EQ(lit(grab(), white()).px.size(), 206u);

    // Line type 7 after type 3 keeps the 3-on 6-off dashes.
    gclear_ws(1, GALWAYS);
    gset_linetype(3);
    gset_linetype(7);
    gpolyline(2, pts);
    Image img = grab();
    for (int x = 51; x < 51 + 18; x++)
        EXPECT_EQ(XGetPixel(img.get(), x, 307) == white(), (x - 51) % 9 < 3) << x;

    testing::internal::CaptureStderr();
    EXPECT_EQ(gpolyline(1, pts), -1);
    EXPECT_EQ(gset_linewidth(-1), -1);
    EXPECT_EQ(gset_linetype(-2), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("gpolyline: invalid number of points: 1\n"),
              std::string::npos);
    const Gpt outside[] = {{-3, 0.5f}, {-2, 0.5f}};
    EXPECT_EQ(gpolyline(2, outside), 0);
}

TEST(WindowPixels, FillSolidPatternAndHollow)
{
    OPEN_OR_SKIP();
    const Gpt sq[] = {{0.2f, 0.2f}, {0.4f, 0.2f}, {0.4f, 0.4f}, {0.2f, 0.4f}};
    ASSERT_EQ(gfill_area(4, sq), 0);
    expect_lit(lit(grab(), white()), 10609, 102, 204, 307, 409);

    gclear_ws(1, GALWAYS);
    gset_fill_int_style(GPAT);
    gset_fill_style_ind(1);
    gfill_area(4, sq);
    Lit l = lit(grab(), white());
    size_t expected = 0;
    for (int y = 307; y <= 409; y++)
        for (int x = 102; x <= 204; x++)
            if (gfill_test(1, x, y)) {
                expected++;
                EXPECT_TRUE(l.px.count({x, y})) << x << "," << y;
            }
    EXPECT_EQ(expected, 5305u);
    EXPECT_EQ(l.px.size(), 5305u);

    // Hollow after solid keeps the solid X fill style.
    gclear_ws(1, GALWAYS);
    gset_fill_int_style(GSOLID);
    gset_fill_int_style(GHOLLOW);
    gfill_area(4, sq);
    EXPECT_EQ(lit(grab(), white()).px.size(), 10609u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(gfill_area(0, nullptr), -1);
    EXPECT_EQ(gset_fill_style_ind(20), -1);
    EXPECT_EQ(gset_fill_style_ind(19), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gfill_area: invalid number of points: 0\n"), std::string::npos);
    EXPECT_NE(err.find("gset_fill_style_ind: invalid style index: 20\n"), std::string::npos);
}

TEST(WindowPixels, FillPatternBits)
{
    const struct { int pat, x, y, set; } rows[] = {
        {1, 0, 0, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 5, 5, 1}, {10, 3, 3, 0},
        {1, 9, 8, 1}, {1, -1, 0, 1}, {20, 1, 0, 0}, {-1, 1, 0, 0},
    };
    for (const auto &r : rows) EXPECT_EQ(gfill_test(r.pat, r.x, r.y) != 0, r.set != 0) << r.pat << " " << r.x;
}

TEST(WindowPixels, MarkersAndShadows)
{
    OPEN_OR_SKIP();
    gset_marker_type(2);
    gset_marker_size(1);
    Gpt c[] = {{0.5f, 0.5f}};
    ASSERT_EQ(gpolymarker(1, c), 0);
    Lit l = lit(grab(), white());
    EXPECT_EQ(l.px.size(), 21u);
    EXPECT_EQ(l.x1 - l.x0, 10);
    EXPECT_EQ(l.y1 - l.y0, 10);

    // Size 0.15 shrinks to the centre; the point marker keeps its square.
    gclear_ws(1, GALWAYS);
    gset_marker_size(0.15f);
    gset_marker_type(1);
    gpolymarker(1, c);
    EXPECT_EQ(lit(grab(), white()).px.size(), 4u);

    // A huge size is held at the pixel clamp: the plus crosses the clip
    // square of the unit viewport.
    gclear_ws(1, GALWAYS);
    gset_marker_type(2);
    gset_marker_size(1e30f);
    gpolymarker(1, c);
    expect_lit(lit(grab(), white()), 512 + 512 - 1, 0, 511, 0, 511);

    // Unknown types draw nothing.
    gclear_ws(1, GALWAYS);
    gset_marker_type(12);
    gpolymarker(1, c);
    EXPECT_EQ(lit(grab(), white()).px.size(), 0u);
}

TEST(WindowColours, DefinitionsAndErrors)
{
    OPEN_OR_SKIP();
    Gcolr_rep red = {1, 0, 0};
    EXPECT_EQ(gset_colr_rep(1, 503, &red), 0);
    // The background entry is redefined as a shared colour, without the
    // X error a store into its read-only cell would raise.
    testing::internal::CaptureStderr();
    EXPECT_EQ(gset_colr_rep(1, 256, &red), 0);
    gsync();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    float br, bg, bb;
    gget_color_rgb(-1, &br, &bg, &bb);
    EXPECT_EQ(br, 1);
    EXPECT_EQ(bg, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gset_colr_rep(1, 257, &red), -1);
    EXPECT_EQ(gset_line_colr_ind(7), -1);     // not defined yet
    EXPECT_EQ(gset_line_colr_ind(300), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gset_colr_rep: invalid color index: 257\n"), std::string::npos);
    EXPECT_NE(err.find("gset_line_colr_ind: color index not initialized\n"), std::string::npos);

    // Screen 0 is TrueColor: the colours are shared, the pixel is the colour.
    ASSERT_EQ(gset_colr_rep(1, 2, &red), 0);
    EXPECT_EQ(gget_color_ind(2), gget_color_rgb_Xval(65535, 0, 0));
    ASSERT_EQ(gset_line_colr_ind(2), 0);
    Gpt pts[] = {{0.1f, 0.4f}, {0.9f, 0.4f}};
    gpolyline(2, pts);
    EXPECT_EQ(lit(grab(), static_cast<unsigned long>(gget_color_ind(2))).px.size(), 410u);
    // A printer colour draws in index 1 on the window.
    EXPECT_EQ(gset_line_colr_ind(502), -1);   // index 1 not defined yet
    Gcolr_rep white_rep = {1, 1, 1};
    gset_colr_rep(1, 1, &white_rep);
    EXPECT_EQ(gset_line_colr_ind(502), 0);
    EXPECT_EQ(gget_line_colr(), 1);

    // Components outside 0-1 and NaN are clamped, not wrapped.
    Gcolr_rep wild = {2, -1, std::numeric_limits<float>::quiet_NaN()};
    gset_colr_rep(1, 3, &wild);
    float r, g, b;
    gget_color_rgb(3, &r, &g, &b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    int r8, g8, b8;
    gget_color_rgb256(2, &r8, &g8, &b8);
    EXPECT_EQ(r8, 255);
}

TEST(WindowColours, FindOrMakeIndexAndNearness)
{
    OPEN_OR_SKIP();
    const float def[4][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; i++) galloc_colr(i, def[i][0], def[i][1], def[i][2]);
    EXPECT_EQ(gget_max_colr(), 3);
    galloc_colr(-1, 0.999f, 1, 1);
    EXPECT_EQ(gget_max_colr(), 3);           // reused index 1
    EXPECT_EQ(gis_color_near(1, 0.999f, 1, 1, 0), 1);
    // Index 3 is not searched: a copy of it takes the new index 4.
    galloc_colr(-1, 0, 0, 1);
    EXPECT_EQ(gget_max_colr(), 4);

    galloc_colr(5, 0.5f, 0.5f, 0.505f);
    EXPECT_EQ(gis_color_near(5, 0.5f, 0.5f, 0.5f, 0), 1);
    galloc_colr(5, 0.5f, 0.5f, 0.52f);
    EXPECT_EQ(gis_color_near(5, 0.5f, 0.5f, 0.5f, 0), 0);
    EXPECT_EQ(gis_color_near(-1, 0, 0, 0, 0), 0);
    EXPECT_EQ(gis_color_near(gget_color_ind(2), 1, 0, 0, 1), 1);   // by pixel

    // A full table reuses the nearest index instead of running into the background.
    for (int i = 6; i < 256; i++) galloc_colr(i, i / 255.0f, 0, 0);
    float br, bg, bb;
    gget_color_rgb(-1, &br, &bg, &bb);
    galloc_colr(-1, 0.3f, 0.9f, 0.1f);
    EXPECT_EQ(gget_max_colr(), 255);
    float ar, ag, ab;
    gget_color_rgb(-1, &ar, &ag, &ab);
    EXPECT_EQ(ar, br);
    EXPECT_EQ(ag, bg);
    EXPECT_EQ(ab, bb);

    EXPECT_EQ(gis_valid_colr(-1), 1);
    EXPECT_EQ(gis_valid_colr(256), 1);
    EXPECT_EQ(gis_valid_colr(508), 1);
    EXPECT_EQ(gis_valid_colr(-2), 0);
    EXPECT_EQ(gis_valid_colr(509), 0);
}

TEST(WindowColours, PseudoColorCellsAreRedefinedInPlace)
{
    setenv("LOCAL_CMAP", "1", 1);
    OPEN_OR_SKIP(".1");
    unsetenv("LOCAL_CMAP");
    if (gget_visual()->c_class != PseudoColor) GTEST_SKIP() << "screen 1 is not PseudoColor";
    ASSERT_NE(gget_user_cmap(), 0u);
    EXPECT_EQ(gget_colormap(), gget_user_cmap());
    Gcolr_rep red = {1, 0, 0}, green = {0, 1, 0};
    gset_colr_rep(1, 2, &red);
    gset_line_colr_ind(2);
    Gpt pts[] = {{0.1f, 0.4f}, {0.9f, 0.4f}};
    gpolyline(2, pts);
    unsigned long pixel = static_cast<unsigned long>(gget_color_ind(2));
    gset_colr_rep(1, 2, &green);
    EXPECT_EQ(static_cast<unsigned long>(gget_color_ind(2)), pixel);   // same cell
    Image img = grab();
    EXPECT_EQ(XGetPixel(img.get(), 200, 307), pixel);
    XColor q;
    q.pixel = pixel;
    XQueryColor(gget_display(), gget_colormap(), &q);
    EXPECT_EQ(q.red, 0);
    EXPECT_EQ(q.green, 65535);
}

TEST(WindowColours, FullColormapGivesTheNearestSharedColour)
{
    setenv("LOCAL_CMAP", "1", 1);
    gset_rw_colors(0);
    OPEN_OR_SKIP(".1");
    unsetenv("LOCAL_CMAP");
    if (gget_visual()->c_class != PseudoColor) GTEST_SKIP() << "screen 1 is not PseudoColor";
    // 256 shades of red fill the private 8-bit colormap (shade 0 is the
    // black background's cell).
    for (int i = 0; i < 256; i++) galloc_colr(i, i / 255.0f, 0, 0);
    testing::internal::CaptureStderr();
    // A redefinition with shared colours needs a new cell: there is none,
    // so the nearest colour of the colormap, shade 127, is taken.
    int px = galloc_colr(5, 0.5f, 0.1f, 0);
    EXPECT_EQ(px, gget_color_ind(127));
    EXPECT_EQ(galloc_colr(6, 0, 0, 1), gget_color_ind(0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "galloc_colr: colormap full, using the nearest colours\n");   // once
}

TEST(WindowColours, BackgroundNamesAndClearing)
{
    gset_background("red");
    OPEN_OR_SKIP();
    unsigned long red_px = static_cast<unsigned long>(gget_back_color());
    EXPECT_EQ(red_px, static_cast<unsigned long>(gget_color_rgb_Xval(65535, 0, 0)));
    EXPECT_EQ(lit(grab(), red_px).px.size(), 640u * 512u);

    // "none", "DEF" and "over" leave the drawing as it is, with a black background.
    Gpt pts[] = {{0.1f, 0.4f}, {0.9f, 0.4f}};
    gpolyline(2, pts);
    for (const char *name : {"none", "DEF", "over"}) {
        gset_background(name);
        ginit_background();
        EXPECT_EQ(static_cast<unsigned long>(gget_back_color()), black()) << name;
        EXPECT_EQ(lit(grab(), white()).px.size(), 410u) << name;
    }
    gset_background(std::string(80, 'x').c_str());   // unknown and over-long: black, cleared
    ginit_background();
    EXPECT_EQ(lit(grab(), white()).px.size(), 0u);
}

TEST(WindowDump, XwdOfTheWindowEqualsTheReadback)
{
    // xwd reads the screen: a small window at the right that the other
    // tests' windows (640 x 512 at 100, 100 and at the lower right corner)
    // never cover while they run.
    gset_xsize(320, 240);
    gset_geometry("+900+100");
    OPEN_OR_SKIP();
    XRaiseWindow(gget_display(), gget_root_window());
    if (system("command -v xwd >/dev/null && command -v compare >/dev/null") != 0)
        GTEST_SKIP() << "xwd or ImageMagick missing";
    Gcolr_rep c = {0.2f, 0.6f, 1};
    gset_colr_rep(1, 4, &c);
    gset_fill_colr_ind(4);
    const Gpt tri[] = {{0.1f, 0.1f}, {0.9f, 0.2f}, {0.5f, 0.9f}};
    gfill_area(3, tri);
    Gpt line[] = {{0, 0}, {1, 1}};
    gpolyline(2, line);
    ASSERT_EQ(gupdate_window(), 0);

    std::string dir = zemtest::enter_scratch_dir();
    Image img = grab();
    std::string ppm = "P6\n" + std::to_string(img->width) + " " + std::to_string(img->height) + "\n255\n";
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++) {
            // Screen 0 is TrueColor: 8 bits a channel under the visual's masks.
            unsigned long p = XGetPixel(img.get(), x, y);
            ppm += static_cast<char>((p & static_cast<unsigned long>(gget_red_mask())) >> 16);
            ppm += static_cast<char>((p & static_cast<unsigned long>(gget_grn_mask())) >> 8);
            ppm += static_cast<char>(p & static_cast<unsigned long>(gget_blu_mask()));
        }
    zemtest::write_file(dir + "/mem.ppm", ppm);
    std::string cmd = "xwd -silent -nobdrs -id " + std::to_string(gget_root_window()) + " -out " + dir +
                      "/win.xwd 2>" + dir + "/xwd.txt";
    ASSERT_EQ(system(cmd.c_str()), 0) << zemtest::read_file(dir + "/xwd.txt");
    cmd = "compare -metric AE " + dir + "/mem.ppm " + dir + "/win.xwd null: 2>" + dir + "/ae.txt";
    ASSERT_GE(system(cmd.c_str()), 0);
    EXPECT_EQ(std::stoi(zemtest::read_file(dir + "/ae.txt")), 0);
}

TEST(WindowColours, TableNamesMatchTheServerColours)
{
    OPEN_OR_SKIP();
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    std::set<std::string> rgb_names;
    std::string rgb = zemtest::read_file("/usr/share/X11/rgb.txt");
    if (rgb.empty()) GTEST_SKIP() << "no rgb.txt";
    size_t pos = 0;
    while (pos < rgb.size()) {
        size_t end = rgb.find('\n', pos);
        std::string line = rgb.substr(pos, end - pos);
        pos = end == std::string::npos ? rgb.size() : end + 1;
        char name[64];
        int r, g, b;
        if (sscanf(line.c_str(), "%d %d %d %63s", &r, &g, &b, name) == 4) rgb_names.insert(name);
    }
    int checked = 0;
    for (int i = 0; i < CLR_get_num(); i++) {
        const char *name = CLR_get_name(i);
        if (!rgb_names.count(name)) continue;
        XColor x;
        ASSERT_TRUE(XParseColor(gget_display(), gget_def_cmap(), name, &x)) << name;
        float r, g, b;
        CLR_get_rgb(i, &r, &g, &b);
        EXPECT_NEAR(r * 255, x.red / 257.0, 1.0) << name;
        EXPECT_NEAR(g * 255, x.green / 257.0, 1.0) << name;
        EXPECT_NEAR(b * 255, x.blue / 257.0, 1.0) << name;
        checked++;
    }
    EXPECT_GT(checked, 100);
    XColor steel;
    XParseColor(gget_display(), gget_def_cmap(), "SteelBlue", &steel);
    EXPECT_EQ(steel.red / 257, 70);
    EXPECT_EQ(steel.green / 257, 130);
    EXPECT_EQ(steel.blue / 257, 180);
}
