// Stroke fonts: the font file forms and their refusals, the font list,
// and text drawn on the own X window with one world unit per pixel and
// one font unit per world unit (character height 105); the dots of small
// text in the window's image dumps.
#include "xtest.h"   // first: gtest before the X headers
#include "image_util.h"
#include "graphics/text_damage.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

bool open_pixel_window()
{
    if (!xtest::open_window()) return false;
    // World = pixels: x as is, y upwards from row 511.
    Glim win = {0, 511, 0, 511};
    gset_win(0, &win);
    gset_char_ht(105);
    return true;
}

#define OPEN_PIXELS_OR_SKIP() \
    if (!open_pixel_window()) GTEST_SKIP() << "no X server"

Pixels lit_white()
{
    gsync();
    int w, h;
    gget_root_size(&w, &h);
    XImage *img = XGetImage(gget_display(), gget_base_window(), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    Pixels px;
    unsigned long white = WhitePixel(gget_display(), gget_screen());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (XGetPixel(img, x, y) == white) px.insert({x, y});
    XDestroyImage(img);
    return px;
}

// The pixels of row y between columns x0 and x1 (inclusive runs).
Pixels row_runs(int y, std::initializer_list<std::pair<int, int>> runs)
{
    Pixels px;
    for (auto [a, b] : runs)
        for (int x = a; x <= b; x++) px.insert({x, y});
    return px;
}

void draw(float x, float y, const char *s)
{
    gclear_ws(1, GALWAYS);
    Gpt p = {x, y};
    ASSERT_EQ(gtext(&p, s), 0);
}

void align(Gtext_hor h, Gtext_ver v)
{
    Gtext_align a = {h, v};
    gset_text_align(&a);
}

}  // namespace

TEST(StrokeFontFiles, BothFormsLoadWithWidths)
{
    ASSERT_EQ(gload_stroke_font(zemtest::fixture("graphics/old.fnt").c_str()), 0);
    EXPECT_EQ(gget_font_width('a'), 20);
    EXPECT_EQ(gget_font_width('b'), 22);
    EXPECT_EQ(gget_font_width('c'), 0);    // the empty glyph at offset 0
    EXPECT_EQ(gget_font_width(' '), 40);
    EXPECT_EQ(gget_font_type(), 1);
    ASSERT_EQ(gload_stroke_font(zemtest::fixture("graphics/new.fnt").c_str()), 0);
    EXPECT_EQ(gget_font_width('z'), 105);
    EXPECT_EQ(gget_font_width('c'), 0);
    // Line ends of either kind are blanks.
    std::string dir = zemtest::enter_scratch_dir();
    std::string crlf;
    for (char ch : zemtest::read_file(zemtest::fixture("graphics/new.fnt"))) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    zemtest::write_file(dir + "/crlf.fnt", crlf);
    EXPECT_EQ(gload_stroke_font((dir + "/crlf.fnt").c_str()), 0);
    EXPECT_EQ(gget_font_width('b'), 22);
}

TEST(StrokeFontFiles, DamagedFilesAreRefusedWithAnEmptyIndex)
{
    std::string dir = zemtest::enter_scratch_dir();
    std::string offsets;
    for (int i = 0; i < 256; i++) offsets += i == 'a' ? "1 " : "-1 ";
    std::string big = "255 ";
    for (int i = 0; i < 7600; i++) big += "128 35 ";
    const struct { const char *name; std::string text; } rows[] = {
        {"no end mark", "255 128 35 20 35 255 "},
        {"byte 300", "255 128 35 300 35 255 254 " + offsets},
        {"negative byte", "255 128 -35 20 35 255 254 " + offsets},
        {"offset past data", "255 128 35 20 35 255 254 " + std::string("9 ") + offsets.substr(3)},
        {"offset below -1", "255 128 35 20 35 255 254 -7 " + offsets.substr(3)},
        {"fewer offsets", "255 128 35 20 35 255 254 1 1 1"},
        {"words for numbers", "255 128 35 twenty 35 255 254 " + offsets},
        {"over 15000 bytes", big + "255 254 " + offsets},
        {"empty", ""},
        {"huge number", "255 99999999999 254 " + offsets},
    };
    testing::internal::CaptureStderr();
    ASSERT_EQ(gload_stroke_font(zemtest::fixture("graphics/old.fnt").c_str()), 0);
    for (const auto &r : rows) {
        std::string path = dir + "/bad.fnt";
        zemtest::write_file(path, r.text);
        EXPECT_EQ(gload_stroke_font(path.c_str()), -1) << r.name;
        EXPECT_EQ(gget_font_width('a'), 0) << r.name;
        EXPECT_EQ(gget_font_width(' '), 40) << r.name;
    }
    EXPECT_EQ(gload_stroke_font((dir + "/missing.fnt").c_str()), -1);
    EXPECT_EQ(gload_stroke_font("/dev/zero"), -1);   // a line without end: refused unread
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("read_font: unable to load font file: " + dir + "/bad.fnt\n"), std::string::npos);
    // The kernel is not open: read_font itself refuses at once.
    EXPECT_EQ(read_font("modern.fnt"), -1);
}

// The shipped fonts read whole, with no word about them.
TEST(StrokeFontFiles, ShippedFontsReadClean)
{
    for (const char *name : {"modern.fnt", "roman.fnt", "futura.fnt", "futuram.fnt", "greek.fnt"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(gload_stroke_font(zemtest::data_path(name).c_str()), 0) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    }
}

// Each kind of damage in a font file is named with its line and the run
// ends 13; the font is refused whole, since one number garbled, cut or
// split moves the glyphs after it.  Blanks and line ends are one
// separator, so there is no doubled separator to tell.
TEST(StrokeFontFiles, DamagedFilesAreNamed)
{
    using damagetest::Case;
    using damagetest::nul;
    std::string offsets;
    for (int c = 0; c < 256; c++) offsets += c == 'a' ? " 1" : c == 'b' ? " 6" : " -1";
    auto font = [](const std::string &glyphs, const std::string &offs) {
        return "255\n" + glyphs + "\n254\n" + offs + "\n";
    };
    const std::string glyphs = "128 35 20 35 255 128 35 22 35 255";
    const std::vector<Case> cases = {
        {"whole", font(glyphs, offsets), nullptr},
        {"CR LF line ends", damagetest::crlf(font(glyphs, offsets)), nullptr},
        {"NUL byte", font("128 35 2" + nul + "0 35 255", offsets), "line 2: NUL byte in the line"},
        {"blank in a number", font(glyphs, offsets.substr(0, offsets.size() - 1) + " 1"),
         "line 4: Not a whole number: \"-\""},
        {"decimal comma", font("128 35 20,5 35 255", offsets), "line 2: Not a whole number: \"20,5\""},
        {"letter", font("128 35 2O 35 255", offsets), "line 2: Not a whole number: \"2O\""},
        {"trailing letter", font("128 35x 20 35 255", offsets), "line 2: Not a whole number: \"35x\""},
        {"not finite", font("128 nan 20 35 255", offsets), "line 2: Not a whole number: \"nan\""},
        {"no byte", font("128 35 300 35 255", offsets), "line 2: Not a glyph byte: 300"},
        {"offset past the glyphs", font(glyphs, " 99" + offsets.substr(3)), "line 4: Not a glyph offset: 99"},
        {"cut", "255\n" + glyphs + "\n254\n", "line 3: File ends before its 256 glyph offsets"},
        {"field too many", font(glyphs, offsets + " -1"), "line 4: More than 256 glyph offsets"},
        {"long", font(glyphs + std::string(4100, ' '), offsets), "line 2: Line longer than 4096 characters"},
        {"last line without its newline", "255\n" + glyphs + "\n254\n" + offsets,
         "line 4: Last line without its newline"},
    };
    damagetest::check_cases("t.fnt", "read_font", cases,
                            [](const std::string &path) { gload_stroke_font(path.c_str()); });
}

// The default font list: an abbreviation and a name a line.
TEST(FontLists, DamagedDefaultListLinesAreNamed)
{
    using damagetest::Case;
    using damagetest::nul;
    auto list = [](const std::string &second) { return "modern modern.fnt\n" + second + "\ngreek greek.fnt\n"; };
    const std::vector<Case> cases = {
        {"whole", list("roman roman.fnt"), nullptr},
        {"name with a blank", list("roman my fonts/roman.fnt"), nullptr},
        {"CR LF line ends", damagetest::crlf(list("roman roman.fnt")), nullptr},
        {"NUL byte", list("roman ro" + nul + "man.fnt"), "line 2: NUL byte in the line"},
        {"cut", list("roman"), "line 2: Line of 1 field, not 2"},
        {"long", list("roman " + std::string(300, 'r')), "line 2: Line longer than 255 characters"},
        {"last line without its newline", "modern modern.fnt\nroman roman.fnt",
         "line 2: Last line without its newline"},
    };
    damagetest::check_cases("zem.fnl", "gsetup_fonts", cases, [](const std::string &) {
        RES_put("font_list", "");
        gset_font_list("");
        gsetup_fonts();
    });
}

TEST(FontLists, SourcesAndLimits)
{
    std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    std::string list;
    for (int i = 1; i <= 12; i++) list += zemtest::cat("f", std::to_string(i), " font", std::to_string(i), ".fnt\n");
    zemtest::write_file(dir + "/twelve.lst", list);
    gset_font_list("FI:twelve.lst");
    gsetup_fonts();
    EXPECT_EQ(gget_num_fonts(), 10);
    EXPECT_STREQ(gget_font_name(10), "font10.fnt");
    EXPECT_EQ(gget_font_index("F3"), 3);
    EXPECT_EQ(gget_font_index("3x"), 3);
    EXPECT_EQ(gget_font_index("nosuch"), 1);

    // A comma list: at most 40 names, each cut to 99 characters.
    std::string names;
    for (int i = 0; i < 45; i++) names += zemtest::cat(i ? "," : "", std::string(i == 0 ? 150 : 3, 'n'));
    gset_font_list(names.c_str());    // itself cut to 79 characters
    gsetup_fonts();
    EXPECT_EQ(gget_num_fonts(), 1);
    EXPECT_EQ(strlen(gget_font_name(1)), 79u);
    RES_put("font_list", names.c_str());
    gset_font_list("");
    gsetup_fonts();
    EXPECT_EQ(gget_num_fonts(), 40);
    EXPECT_EQ(strlen(gget_font_name(1)), 99u);

    // The default list file: the shipped one starts with modern.
    RES_put("font_list", "");
    RES_put("file_path", zemtest::data_path("").c_str());
    gsetup_fonts();
    ASSERT_GE(gget_num_fonts(), 2);
    EXPECT_STREQ(gget_font_name(1), "modern.fnt");
    EXPECT_EQ(gget_font_index("MODERN"), 1);

    // A missing list file leaves the list empty.
    testing::internal::CaptureStderr();
    gset_font_list("fi:nosuch.lst");
    gsetup_fonts();
    EXPECT_EQ(gget_num_fonts(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("gsetup_fonts: unable to load font list file: "),
              std::string::npos);
}

TEST(FontLists, FontNumberOutsideTheList)
{
    gset_font_list("a.fnt,b.fnt,c.fnt");
    gsetup_fonts();
    testing::internal::CaptureStderr();
    Gfontprec fp = {5, 0};
    EXPECT_EQ(gset_fontprec(&fp), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gset_fontprec: invalid font id: 5\n");
    EXPECT_EQ(gset_fontprec(&fp), 0);   // the number stays current
}

TEST(TextAttributes, RefusedValuesLeaveTheState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(gset_char_ht(-1), -1);
    EXPECT_EQ(gset_char_ht(nan), -1);
    EXPECT_EQ(gset_expan(nan), -1);
    EXPECT_EQ(gset_expan(-0.5f), -1);
    EXPECT_EQ(gset_text_width(-2), -1);
    const Gpt zero = {0, 0}, bad = {nan, 1}, huge = {std::numeric_limits<float>::infinity(), 0};
    EXPECT_EQ(gset_char_up_vec(&zero), -1);
    EXPECT_EQ(gset_char_up_vec(&bad), -1);
    EXPECT_EQ(gset_char_up_vec(&huge), -1);
    const Gpt ok = {3, 4};
    EXPECT_EQ(gset_char_up_vec(&ok), 0);
    Gtext_align a = {GRIGHT_HOR, GHALF_VERT}, b;
    gset_text_align(&a);
    Gint err = 1;
    ginq_text_align(&err, &b);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(b.hor, GRIGHT_HOR);
    EXPECT_EQ(b.ver, GHALF_VERT);
}

TEST(TextPixels, LengthAlignmentSpaceAndPitch)
{
    OPEN_PIXELS_OR_SKIP();
    ASSERT_EQ(read_font(zemtest::fixture("graphics/new.fnt").c_str()), 0);
    // L = 20 + 25 + 22 = 67: centred, hoff starts at -33.
    align(GCENTER_HOR, GBASE_VERT);
    draw(200, 200, "ab");
    EXPECT_EQ(lit_white(), row_runs(311, {{167, 187}, {212, 234}}));
    align(GRIGHT_HOR, GNORMAL_VERT);
    draw(200, 200, "ab");
    EXPECT_EQ(lit_white(), row_runs(311, {{133, 153}, {178, 200}}));

    // The space advances 100 x gap + 40 = 65; unknown codes take no room.
    align(GLEFT_HOR, GBOTTOM_VERT);
    draw(200, 200, "a bq");
    EXPECT_EQ(lit_white(), row_runs(276, {{200, 220}, {310, 332}}));
    align(GNORMAL_HOR, GTOP_VERT);
    draw(200, 200, "qa");
    EXPECT_EQ(lit_white(), row_runs(436, {{200, 220}}));

    // A fixed pitch of 1 advances 125 units.
    gset_char_space(1);
    align(GNORMAL_HOR, GNORMAL_VERT);
    draw(200, 200, "ab");
    EXPECT_EQ(lit_white(), row_runs(311, {{200, 220}, {325, 347}}));
    gset_char_space(0);

    // Expansion stretches widths and advances.
    gset_expan(2);
    draw(100, 200, "ab");
    EXPECT_EQ(lit_white(), row_runs(311, {{100, 140}, {190, 234}}));

    // A huge expansion is held in range: the strokes reach the clip edges.
    gset_expan(1e30f);
    align(GCENTER_HOR, GBASE_VERT);
    draw(100, 200, "ab");
    EXPECT_EQ(lit_white(), row_runs(311, {{0, 511}}));
}

TEST(TextPixels, OldFormEmptyGlyphAndUpVector)
{
    OPEN_PIXELS_OR_SKIP();
    ASSERT_EQ(read_font(zemtest::fixture("graphics/old.fnt").c_str()), 0);
    draw(200, 200, "ca");   // c: width 0 plus the gap
    EXPECT_EQ(lit_white(), row_runs(311, {{225, 245}}));

    // Up vector (1, 0): the base line runs down the screen.
    const Gpt up = {1, 0};
    gset_char_up_vec(&up);
    align(GLEFT_HOR, GBASE_VERT);
    draw(200, 300, "a");
    Pixels col;
    for (int y = 211; y <= 231; y++) col.insert({200, y});
    EXPECT_EQ(lit_white(), col);
}

TEST(TextPixels, LongGlyphDrawsInJoinedRuns)
{
    OPEN_PIXELS_OR_SKIP();
    ASSERT_EQ(read_font(zemtest::fixture("graphics/new.fnt").c_str()), 0);
    align(GLEFT_HOR, GBOTTOM_VERT);
    draw(100, 100, "z");
    Pixels text = lit_white();
    gclear_ws(1, GALWAYS);
    Gpt pts[36]{};
    for (int i = 0; i < 36; i++) pts[i] = {100.0f + 3 * i, 100.0f + 35 + (i % 2 ? 10 : 0)};
    gpolyline(36, pts);
    EXPECT_EQ(text, lit_white());
    EXPECT_GT(text.size(), 100u);
}

TEST(TextPixels, ShippedModernLetterH)
{
    OPEN_PIXELS_OR_SKIP();
    ASSERT_EQ(gget_font_type(), 1);   // the list's first font loads at opening
    align(GLEFT_HOR, GBASE_VERT);
    draw(200, 200, "H");
    Pixels px = lit_white();
    std::set<int> cols;
    int y0 = 1 << 30, y1 = -1;
    for (auto [x, y] : px) {
        cols.insert(x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    EXPECT_NEAR(*cols.begin(), 200, 1);
    EXPECT_NEAR(*cols.rbegin() - *cols.begin(), 70, 1);
    EXPECT_NEAR(y1 - y0, 105, 1);
    EXPECT_NEAR(y1, 311, 1);

    align(GCENTER_HOR, GHALF_VERT);
    draw(300, 200, "H");
    px = lit_white();
    int x0 = 1 << 30, x1 = -1;
    y0 = 1 << 30, y1 = -1;
    for (auto [x, y] : px) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    EXPECT_NEAR((x0 + x1) / 2.0, 300, 1);
    // the point sits at font height 85; the ink of "H" runs from the base
    // (35) to the cap (140), so its middle is 2.5 units above the point
    EXPECT_NEAR((y0 + y1) / 2.0, 311 - 2.5, 1);
}

TEST(TextPixels, ShadowOnWhiteAndServerFont)
{
    gset_background("white");
    gset_font_drop(4);
    OPEN_PIXELS_OR_SKIP();
    ASSERT_EQ(read_font(zemtest::fixture("graphics/new.fnt").c_str()), 0);
    align(GLEFT_HOR, GBASE_VERT);
    Gpt p = {200, 200};
    gtext(&p, "a");
    gsync();
    XImage *img = XGetImage(gget_display(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    unsigned long black = BlackPixel(gget_display(), gget_screen());
    Pixels dark, expected;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 640; x++)
            if (XGetPixel(img, x, y) == black) dark.insert({x, y});
    XDestroyImage(img);
    for (int k = 1; k < 4; k++)
        for (int x = 200 + k; x <= 220 + k; x++) expected.insert({x, 311 + k});
    EXPECT_EQ(dark, expected);   // copy 0 lies under the text itself

    gset_font_drop(0);
    gset_background("none");
    ginit_background();
    ASSERT_EQ(read_font("#fixed"), 0);
    EXPECT_EQ(gget_font_type(), 2);
    draw(100, 100, "Hello");
    EXPECT_GT(lit_white().size(), 20u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_font("#no-such-font-anywhere"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "read_font: unable to load font: no-such-font-anywhere\n");
}

// Small text full of dots at every eighth of a pixel, and at heights
// where a dot (10 font units) is under a pixel wide: each dot leaves at
// least one pixel in the window and in its XWD, GIF and PNG dumps.  A dot
// whose strokes all round to one pixel used to draw nothing.
TEST(TextPixels, SmallDotsLeaveAPixelInEveryDump)
{
    OPEN_PIXELS_OR_SKIP();
    ASSERT_EQ(gget_font_type(), 1);   // the shipped modern font
    align(GLEFT_HOR, GBASE_VERT);
    // ". : ; . : ; . : ;": a glyph (width 10) and a space (40) with their
    // gaps (25 each) put the glyphs 100 units apart; the dots' centres sit
    // 5 units right of each glyph's origin, 5 (lower) and 65 (upper) units
    // above the base line.
    const char *text = ". : ; . : ; . : ;";
    const bool upper[3] = {false, true, true};
    struct Dot { float x, y, reach; std::string what; };
    std::vector<Dot> dots;
    const int heights[] = {5, 6, 7, 8};
    int cell = 0;
    for (int h : heights)
        for (int fy = 0; fy < 8; fy++)
            for (int fx = 0; fx < 8; fx++, cell++) {
                float ox = 8 + 84.0f * static_cast<float>(cell % 6) + static_cast<float>(fx) / 8;
                float oy = 493 - 11.0f * static_cast<float>(cell / 6) + static_cast<float>(fy) / 8;
                gset_char_ht(static_cast<float>(h));
                Gpt p = {ox, oy};
                ASSERT_EQ(gtext(&p, text), 0);
                float k = static_cast<float>(h) / 105;
                for (int g = 0; g < 9; g++) {
                    std::string what = zemtest::cat("height ", std::to_string(h), " at +", std::to_string(fx), "/8,+",
                                                    std::to_string(fy), "/8, glyph ", std::to_string(g));
                    // a dot's points lie within 5 units of its centre and
                    // round to pixels within half a pixel of themselves
                    float x = xW_p(ox + k * static_cast<float>(100 * g + 5)), reach = 5 * k + 0.5f;
                    dots.push_back({x, yW_p(oy + 5 * k), reach, what + " lower"});
                    if (upper[g % 3]) dots.push_back({x, yW_p(oy + 65 * k), reach, what + " upper"});
                }
            }
    gupdate_window();
    gsync();
    zemtest::enter_scratch_dir();
    ASSERT_EQ(XWD_dump("dots.xwd"), 1);
    ASSERT_EQ(GIF_dump("dots.gif"), 1);
    ASSERT_EQ(PNG_dump("dots.png"), 1);

    // The pixels of each dot, counted in the window and in every dump.
    auto count = [&](const imgtest::Rgb &img, const Dot &d) {
        int n = 0;
        for (int y = static_cast<int>(d.y - d.reach); y <= static_cast<int>(d.y + d.reach) + 1; y++)
            for (int x = static_cast<int>(d.x - d.reach); x <= static_cast<int>(d.x + d.reach) + 1; x++) {
                bool near = std::fabs(static_cast<float>(x) - d.x) <= d.reach &&
                            std::fabs(static_cast<float>(y) - d.y) <= d.reach;
                bool inside = x >= 0 && y >= 0 && x < img.width && y < img.height;
                if (near && inside && img.at(x, y, 0) + img.at(x, y, 1) + img.at(x, y, 2) > 0) n++;
            }
        return n;
    };
    imgtest::Image cap;
    ASSERT_EQ(gget_image(cap.get()), 1);
    const imgtest::Rgb window = imgtest::colours(cap.r);
    for (const char *file : {"dots.xwd", "dots.gif", "dots.png"}) {
        SCOPED_TRACE(file);
        imgtest::Image back;
        ASSERT_EQ(IMG_read(file, back.get(), 0), 1);
        const imgtest::Rgb dump = imgtest::colours(back.r);
        int empty = 0;
        for (const Dot &d : dots) {
            int n = count(dump, d);
            EXPECT_EQ(n, count(window, d)) << d.what;
            if (n == 0 && ++empty <= 10) ADD_FAILURE() << "no pixel: " << d.what;
        }
        EXPECT_EQ(empty, 0) << "of " << dots.size() << " dots";
    }
}
