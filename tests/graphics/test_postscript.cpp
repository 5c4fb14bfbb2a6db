// The PostScript device: its opening (names, variables, options, paper,
// geometry), prologue and trailer, the settings it writes only when they
// change, grey levels, the image raster, appending and pipes; and the
// test card rendered by Ghostscript (exit 0, no complaint, the page box,
// the EPS box, a red fill).
#include "testutil.h"   // first: gtest before the X headers
#include "test_card.h"

#include <fstream>
#include <sstream>

namespace {

// Returns the text after the line holding the plot marker, or an empty string when there is no
// marker. Counting in this part leaves out the settings the prologue writes for itself, such as
// its "0 setgray".
std::string body_of(const std::string &file)
{
    std::string s = zemtest::read_file(file);
    size_t p = s.find("%%ZEM Plot:");
    if (p == std::string::npos) return "";
    return s.substr(s.find('\n', p) + 1);
}

// The length test has to come first: for an s shorter than end, the subtraction would wrap round
// to a huge offset and compare would throw.
bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The -1 defaults mark a box that was not found, so a missing line fails the comparisons instead
// of passing as a box at the origin.
struct Box { double x0 = -1, y0 = -1, x1 = -1, y1 = -1; };

// Reads the four numbers after the first occurrence of key. Corners that sscanf cannot read keep
// their -1.
Box parse_box(const std::string &text, const std::string &key)
{
    Box b;
    size_t p = text.find(key);
    if (p != std::string::npos) sscanf(text.c_str() + p + key.size(), "%lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1);
    return b;
}

// Ghostscript's box of what a file draws.
Box gs_bbox(const std::string &file)
{
    // The bbox device prints its result on stderr, so stderr has to be merged into what is read
    // back.
    std::string out = card::run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + file + " 2>&1");
    return parse_box(out, "%%HiResBoundingBox:");
}

// A portable pixmap read back from Ghostscript (P6, 8 bits).
struct Ppm {
    // Pixels are held as in the file: three bytes each, row after row, the top row first.
    int w = 0, h = 0;
    std::string px;
    bool load(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maxval = 0;
        in >> magic;
        // header fields, with Ghostscript's comment lines between them
        int *fields[] = {&w, &h, &maxval};
        for (int *f : fields) {
            in >> std::ws;
            // A comment may stand before a number, and peek looks for the '#' without consuming a
            // digit when there is none.
            while (in.peek() == '#') {
                std::string comment;
                std::getline(in, comment);
                in >> std::ws;
            }
            in >> *f;
        }
        // Exactly one whitespace byte separates the header from the pixels. Skipping more with
        // std::ws would eat pixel bytes that happen to have a whitespace value.
        in.get();
        px.assign(static_cast<size_t>(w) * h * 3, '\0');
        in.read(px.data(), static_cast<std::streamsize>(px.size()));
        // A file shorter than w * h * 3 bytes makes read set the fail bit, so a truncated picture
        // is reported as not loaded.
        return magic == "P6" && in.good();
    }
    // The cast through unsigned char makes a full channel 255 rather than -1 where char is signed.
    // Row 0 is the top, so callers turn a height above the page's foot into img.h minus that
    // height. The coordinates are not checked and must lie inside the picture.
    int at(int x, int y, int c) const { return static_cast<unsigned char>(px[(static_cast<size_t>(y) * w + x) * 3 + c]); }
};

// At 72 dots to the inch one pixel is one PostScript point, so the tests can use distances in
// points directly as pixel positions.
bool render_ppm(const std::string &ps, const std::string &ppm)
{
    return system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + ppm + " " + ps +
                   " 2>/dev/null").c_str()) == 0;
}

}  // namespace

TEST(PostScript, PrologueAndTrailerFollowOrientationAndEps)
{
    zemtest::enter_scratch_dir();
    // One opening with its connection string, texts the file must and must not contain, and the
    // text it must end with.
    struct Row { const char *conn; std::vector<std::string> has, lacks; std::string trailer; };
    // The EPS boxes follow from letter paper less half an inch each way: 8 x 72 = 576 by 10.5 x 72
    // = 756. In landscape the page is turned and shifted by 8.50 inch, or 612 points, so the
    // drawing's 576 points of height start at 612 - 576 = 36 across the sheet.
    const Row rows[] = {
        {"p.ps", {"%!PS-Adobe-1.0\n", "30 dict begin\n/saveobj save def\n", "90 rotate\n.25 inch -8.25 inch translate\n",
                  "0 setgray\n2 setlinejoin\n1 dot lw\n[] 0 setdash\n%%Begin plot\n"},
         {"BoundingBox", " scale\n"}, "%%End of plot\nsaveobj restore\nshowpage\nend\n%%EOF\n"},
        {"p.ps,eps", {"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 36 0 613 756\n", "90 rotate\n0. inch -8.50 inch translate\n"},
         {"30 dict begin", "saveobj"}, "%%End of plot\nshowpage\n%%EOF\n"},
        {"p.ps,port,eps", {"%%BoundingBox: 0 0 576 756\n"}, {"translate", "30 dict begin", "rotate"},
         "%%End of plot\nshowpage\n%%EOF\n"},
        {"p.ps,port", {".25 inch .25 inch translate\n"}, {"rotate"}, "saveobj restore\nshowpage\nend\n%%EOF\n"},
        {"p.ps,scale=0.5", {"0.50 0.50 scale\n%%Begin plot\n"}, {}, "%%EOF\n"},
        // a box past any paper is held at the clamp
        {"p.ps,eps,scale=1e30", {"%%BoundingBox: 0 0 100000 100000\n"}, {}, "%%EOF\n"},
        {"p.ps,port,eps,scale=1e30", {"%%BoundingBox: 0 0 100000 100000\n"}, {}, "%%EOF\n"},
        {"p.ps,COLOR", {"0 0 0 setrgbcolor\n2 setlinejoin\n"}, {"0 setgray\n2 setlinejoin"}, "%%EOF\n"},
        // the base width reaches the start width too
        {"p.ps,lwidth=2", {"2 setlinejoin\n2.0 dot lw\n"}, {"1 dot lw"}, "%%EOF\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.conn);
        // Nothing is drawn between opening and closing, so the file holds what the device writes
        // by itself. The same p.ps is written afresh for each row.
        ASSERT_EQ(card::open(PS, r.conn), 0);
        gclose_ws(1);
        std::string s = zemtest::read_file("p.ps");
        for (const std::string &h : r.has) EXPECT_TRUE(card::contains(s, h)) << h;
        for (const std::string &l : r.lacks) EXPECT_FALSE(card::contains(s, l)) << l;
        EXPECT_TRUE(ends_with(s, r.trailer));
        EXPECT_TRUE(card::contains(s, "%%Creator: ZEM Postscript Processor-2.0\n%%CreationDate: "));
        EXPECT_TRUE(card::contains(s, "%%ZEM Plot: D11_Udaza\n"));
        // the option settings last the process; each row starts from the defaults
        gps_set_EPS(0);
        gps_set_orient(0);
        gps_set_scale(1);
        gps_set_colorPS(0);
        gps_set_base_width(1);
    }
}

TEST(PostScript, OpeningNamesPaperAndVariables)
{
    zemtest::enter_scratch_dir();
    testing::internal::CaptureStdout();
    ASSERT_EQ(card::open(PS, nullptr), 0);
    int w, h;
    gget_win_size(&w, &h);
    // Landscape letter less a quarter inch on each side: 72 x 10.5 = 756 and 72 x 8 = 576.
    EXPECT_EQ(w, 756);
    EXPECT_EQ(h, 576);
    gclose_ws(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating: zem.ps\nCreated Postscript file\n");
    EXPECT_TRUE(card::contains(zemtest::read_file("zem.ps"), ".25 inch -8.25 inch translate"));

    // a portrait page stands the paper's shorter side across
    ASSERT_EQ(card::open(PS, "a4.ps,port,a4"), 0);
    gget_win_size(&w, &h);
    // The expected value uses the same float arithmetic and truncation: 72 x 7.76 = 558.72 becomes
    // 558, and the height, 72 x 11.19 = 805.68, becomes 805.
    EXPECT_EQ(w, static_cast<int>(72 * (8.26f - 0.5f)));
    EXPECT_EQ(h, static_cast<int>(72 * (11.69f - 0.5f)));
    gclose_ws(1);
    EXPECT_TRUE(card::contains(zemtest::read_file("a4.ps"), ".25 inch .25 inch translate"));
    // Orientation outlives the workstation, so without this the next openings would still be
    // portrait.
    gps_set_orient(0);

    // the variables: zemps_print over PSPRINT; zemps_param under the items
    setenv("PSPRINT", "psprint.ps", 1);
    ASSERT_EQ(card::open(PS, nullptr), 0);
    gclose_ws(1);
    setenv("zemps_print", "zemps.ps", 1);
    setenv("zemps_param", "port,a3", 1);
    // The empty name before the comma leaves the file name to the variable. "land" in the string
    // beats "port" from zemps_param, while a3, which the string does not mention, still applies.
    ASSERT_EQ(card::open(PS, ",land"), 0);
    gget_win_size(&w, &h);
    gclose_ws(1);
    EXPECT_TRUE(card::contains(zemtest::read_file("psprint.ps"), "%!PS"));
    std::string z = zemtest::read_file("zemps.ps");
    // The landscape shift is the paper's shorter side less the quarter inch margin: 11.69 - 0.25 =
    // 11.44 for a3, as 8.5 - 0.25 = 8.25 for letter.
    EXPECT_TRUE(card::contains(z, "90 rotate\n.25 inch -11.44 inch translate\n"));
    EXPECT_EQ(w, static_cast<int>(72 * (16.54f - 0.5f)));

    // zemprint asks for HPGL in place of PostScript
    setenv("zemprint", "HPGL", 1);
    // PSPRINT and zemps_print are still set here, yet the output is expected under the HPGL
    // default name, so the PostScript variables must not name it.
    ASSERT_EQ(card::open(PS, ",nopcl"), 0);
    EXPECT_EQ(gget_win_type(), HPGL);
    gclose_ws(1);
    // rfind with position 0 can match at the very start alone, which makes this a "begins with"
    // test.
    EXPECT_EQ(zemtest::read_file("zem.hpgl").rfind("IN;SP1;PA;\n", 0), 0u);
}

TEST(PostScript, OutputThatCannotBeOpenedOrIsTooLongIsRefused)
{
    zemtest::enter_scratch_dir();
    const std::string long_name(80, 'a');
    // /dev/null is not a directory, so the first path cannot be opened whatever rights the user
    // has. The second is refused for its length of 80 characters.
    for (const std::string &name : {std::string("/dev/null/x.ps"), long_name}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(card::open(PS, name.c_str()), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(card::contains(err, "gopen_ws: unable to open postscript file\n")) << err;
        EXPECT_EQ(gchk_graphics(), 0);
        EXPECT_EQ(gget_redraw(), 1);   // recording as it was before
    }
    EXPECT_FALSE(std::filesystem::exists(long_name));
    // A name cut to 79 characters to fit a buffer would create this file, so its absence shows the
    // name was refused and not shortened.
    EXPECT_FALSE(std::filesystem::exists(long_name.substr(0, 79)));
}

TEST(PostScript, GeometryPlacesTheDrawingArea)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *geom; int w, h, x, y; };
    // Expected areas are in points with y counted from the bottom. P2x2+1+0 halves 756 x 576 to
    // 378 x 288, and its row 0 is the upper one, hence y = 288. Pixel sizes shrink by 0.72:
    // 500x400+100+50 becomes 360 x 288 at 72, 36. Panel sizes below one are fractions of the page,
    // so an offset of 0.25 is 189 across and 144 up.
    const Row rows[] = {
        {"P2x2+1+0", 378, 288, 378, 288},   // upper-right quarter of the page
        {"p2x2+0+1", 378, 288, 0, 0},
        {"P0.5x0.5+0.25+0.25", 378, 288, 189, 144},
        {"500x400+100+50", 360, 288, 72, 36},
        {"500x400", 360, 288, 0, 0},
        {"+100+50", 756, 576, 72, 36},
        {"P0.0x2", 756, 576, 0, 0},        // a panel of no size is refused
        {"P-1x1", 756, 576, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.geom);
        setenv("PSGEOMETRY", r.geom, 1);
        testing::internal::CaptureStderr();
        ASSERT_EQ(card::open(PS, "g.ps"), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(card::area(), (card::Area{r.w, r.h, r.x, r.y}));
        // A complaint is expected exactly for the refused panels, which keep the full width of 756
        // and start with 'P'. "+100+50" keeps that width too but is valid, and the letter tells it
        // apart.
        EXPECT_EQ(card::contains(err, "invalid panel geometry"), r.w == 756 && r.geom[0] == 'P');
        gclose_ws(1);
    }
    // the resource wins over the variables
    RES_put("geometry", "P2x2+0+0");
    setenv("zemps_geometry", "P2x2+1+1", 1);
    ASSERT_EQ(card::open(PS, "g.ps"), 0);
    int x, y;
    gget_win_offset(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 288);
    gclose_ws(1);
}

TEST(PostScript, SettingsAreWrittenOnlyWhenTheyChange)
{
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(PS, "s.ps,color"), 0);
    Gcolr_rep rep = {0.2f, 0.4f, 0.6f};
    gset_colr_rep(1, 3, &rep);
    gset_line_colr_ind(3);
    Gpt p[] = {{0.1f, 0.1f}, {0.2f, 0.2f}};
    gpolyline(2, p);
    gpolyline(2, p);
    gclose_ws(1);
    std::string s = body_of("s.ps");
    // Two lines in the same colour give one colour setting but two plot comments, so the second
    // line was drawn without repeating the setting.
    EXPECT_EQ(card::count(s, "0.20 0.40 0.60 setrgbcolor\n"), 1);
    EXPECT_EQ(card::count(s, "%%PL:2\n"), 2);
    // Colour mode lasts beyond the close, and the second half needs grey output.
    gps_set_colorPS(0);
    gset_inverse(0);

    ASSERT_EQ(card::open(PS, "g.ps"), 0);
    gset_colr_rep(1, 3, &rep);
    gset_line_colr_ind(3);
    gpolyline(2, p);                      // black: grey 0 is current already
    gset_linewidth(1.5f);
    gpolyline(2, p);                      // "1.5 dot lw"
    gset_line_colr_ind(CLR_pbblk);
    gpolyline(2, p);                      // double width: "3 dot lw"
    gset_linetype(2);
    gpolyline(2, p);
    gset_line_colr_ind(CLR_pblk);
    gpolyline(2, p);                      // the dash pattern stays
    gset_linetype(7);
    gpolyline(2, p);                      // no pattern for type 7
    Gpt f[] = {{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.3f}};
    // Both fills use this index and need grey 1, which is written once because it is still current
    // for the second.
    gset_fill_colr_ind(-1);
    gfill_area(3, f);
    gfill_area(3, f);
    gset_fill_int_style(GPAT);
    gfill_area(3, f);                     // pattern fills draw nothing here
    gclose_ws(1);
    s = body_of("g.ps");
    EXPECT_EQ(card::count(s, "0 setgray\n"), 0);
    // The width goes 1.5, then 2 x 1.5 = 3 for CLR_pbblk, then back to 1.5 for CLR_pblk. Each
    // change is written, so 1.5 appears twice and 3 once.
    EXPECT_EQ(card::count(s, "1.5 dot lw\n"), 2);   // again after the double width
    EXPECT_EQ(card::count(s, "3 dot lw\n"), 1);
    EXPECT_EQ(card::count(s, "[6] 0 setdash\n"), 1);
    // With the line above, this shows that the single setdash is the one for type 2: neither the
    // change of colour nor type 7 wrote another.
    EXPECT_EQ(card::count(s, "setdash\n"), 1);
    EXPECT_EQ(card::count(s, "1 setgray\n"), 1);
    EXPECT_EQ(card::count(s, "%%FA:3\n"), 2);
    // One for each of the six gpolyline calls since g.ps was opened, whether or not a setting was
    // written before it.
    EXPECT_EQ(card::count(s, "%%PL:2\n"), 6);
}

TEST(PostScript, PrinterGreyLeavesNoColourCurrent)
{
    // After a printer colour's grey, the RGB colour that was current
    // before must be written again for the next line in it.
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(PS, "c.ps,color"), 0);
    Gcolr_rep rep = {1, 0, 0};
    gset_colr_rep(1, 2, &rep);
    Gpt p[] = {{0.1f, 0.1f}, {0.2f, 0.2f}};
    // The middle colour is written as a grey even in colour mode. If the device still took RGB red
    // as current after it, the third line would come out grey.
    for (int c : {2, CLR_pgry, 2}) {
        gset_line_colr_ind(c);
        gpolyline(2, p);
    }
    gclose_ws(1);
    std::string s = body_of("c.ps");
    EXPECT_EQ(card::count(s, "1.00 0.00 0.00 setrgbcolor\n"), 2);
    size_t grey = s.find(".7 setgray\n");
    ASSERT_NE(grey, std::string::npos);
    // Searching from the grey onwards proves that the second red follows it. The count alone would
    // not show the order.
    EXPECT_NE(s.find("1.00 0.00 0.00 setrgbcolor\n", grey), std::string::npos);
}

TEST(PostScript, GreyLevelsOfColours)
{
    // The grey is the mean of the three parts, and reversed it is one minus that: pure red gives
    // 1/3, or 2/3 reversed.
    struct Row { float r, g, b; float grey, reversed; };
    const Row rows[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
        {1, 0, 0, 1 / 3.0f, 2 / 3.0f},
        {0, 0, 0, 0, 1},
        {1, 1, 1, 1, 0},
    };
    for (const Row &r : rows) {
        gps_set_reverse(0);
        // The colour is set again after each change of the reverse switch, so these checks do not
        // depend on whether a switch reaches colours that were set before it.
        gps_set_color_rep(7, r.r, r.g, r.b);
        EXPECT_NEAR(gps_get_gray(7), r.grey, 1e-6);
        gps_set_reverse(1);
        gps_set_color_rep(7, r.r, r.g, r.b);
        EXPECT_NEAR(gps_get_gray(7), r.reversed, 1e-6);
    }
    // printer colours have their own greys; indices off the table none
    EXPECT_EQ(gps_get_gray(CLR_ptblk), 0);
    EXPECT_EQ(gps_get_gray(CLR_pbwht), 1);
    EXPECT_FLOAT_EQ(gps_get_gray(CLR_pgry), 0.7f);
    EXPECT_EQ(gps_get_gray(300), 0);
}

TEST(PostScript, RasterRowsAreClippedAndPaddedToTheViewport)
{
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(PS, "r.ps"), 0);
    // 575 points to the NDC unit: a viewport 120 points wide and 3 high
    Glim vp = {100.5f / 575.0f, 218.6f / 575.0f, 300.5f / 575.0f, 301.6f / 575.0f};
    gset_vp(0, &vp);
    Grectangle g{};
    gget_gviewport(&g);
    // The edges 100.5 and 218.6 lie between whole points. The viewport is widened to take them in,
    // giving 120 points rather than the bare distance of 118.1.
    ASSERT_EQ(g.width, 120);
    ASSERT_EQ(g.height, 3);
    std::vector<unsigned char> img(100 * 2);
    for (size_t i = 0; i < img.size(); i++) img[i] = static_cast<unsigned char>(i);
    // The offsets start the picture 10 columns left of and one row above its own first pixel. A
    // row is thus 10 bytes of padding, 100 of image and 10 of padding, 120 in all, and the three
    // rows are one of padding and the two of the image.
    gps_raster(img.data(), 100, 2, 100, -10, -1);
    gclose_ws(1);
    std::string s = body_of("r.ps");
    size_t p = s.find("gsave\n");
    ASSERT_NE(p, std::string::npos);
    // The negative height in the image matrix, with the shift by 3, makes the first row sent the
    // top one.
    std::string head = "gsave\n" + std::to_string(g.x) + " " + std::to_string(g.y) +
                       " translate\n120 3 scale\n/picstr 120 string def\n120 3 8 [ 120 0 0 -3 0 3 ]\n"
                       "{ currentfile picstr readhexstring pop }\nimage\n";
    EXPECT_EQ(s.substr(p, head.size()), head);
    std::istringstream rows(s.substr(p + head.size()));
    std::string line;
    // Builds the hex text expected for image row r, where -1 is the row above the picture. Outside
    // the image a byte is FF, white. Inside, row 1 at c = 10 is column 0, value 100, written 64.
    auto row_text = [](int r) {
        std::string t;
        for (int c = 0; c < 120; c++) {
            int col = c - 10;
            char hex[3];
            if (r < 0 || col < 0 || col >= 100) snprintf(hex, sizeof hex, "FF");
            else snprintf(hex, sizeof hex, "%02X", (r * 100 + col) & 0xFF);
            t += hex;
            // The hex is broken after 80 bytes, so a row of 120 takes a line of 160 digits and one
            // of 80.
            if (c == 79) t += "\n";
        }
        return t + "\n";
    };
    std::string expect = row_text(-1) + row_text(0) + row_text(1) + "grestore\n";
    EXPECT_EQ(s.substr(p + head.size(), expect.size()), expect);
}

TEST(PostScript, RasterLandsInItsViewportOnThePage)
{
    // A black raster in the top band of the drawing shows at the top of
    // the page, not mirrored to the bottom.
    if (!card::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    // Portrait EPS writes no translate, so the drawing's origin is the page's corner and 575 x NDC
    // needs no margin added.
    ASSERT_EQ(card::open(PS, "t.ps,port,eps"), 0);
    // The limits run x from, x to, y from, y to: a band between 0.8 and 0.95 of the height.
    Glim vp = {0.2f, 0.4f, 0.8f, 0.95f};
    gset_vp(0, &vp);
    std::vector<unsigned char> black(200 * 200, 0);
    // The viewport is about 115 by 86 points, so a raster of 200 by 200 covers it completely and
    // is clipped.
    gps_raster(black.data(), 200, 200, 200, 0, 0);
    gclose_ws(1);
    ASSERT_TRUE(render_ppm("t.ps", "t.ppm"));
    Ppm img;
    ASSERT_TRUE(img.load("t.ppm"));
    // device points = 575 x NDC from the page's lower-left corner
    int x = static_cast<int>(575 * 0.25), top = img.h - static_cast<int>(575 * 0.85);
    // 0.15 is 0.85 mirrored about the middle, the place where an upside-down raster would leave
    // its black.
    int bottom = img.h - static_cast<int>(575 * 0.15);
    EXPECT_EQ(img.at(x, top, 0), 0);
    EXPECT_EQ(img.at(x, bottom, 0), 255);
}

TEST(PostScript, AppendWritesOnlyThePlotsOwnLines)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a.ps", "previous plot\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(card::open(PS, "+a.ps,lwidth=2"), 0);
    Gpt p[] = {{0.1f, 0.1f}, {0.2f, 0.2f}};
    gpolyline(2, p);
    gclose_ws(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Appending to: a.ps\nCreated Postscript file\n");
    std::string s = zemtest::read_file("a.ps");
    // The old text stays in front, and the plot's start settings follow it directly with no "%!PS"
    // header between. The width of 2.0 from the options is among them.
    EXPECT_EQ(s.rfind("previous plot\n0 setgray\n2.0 dot lw\n[] 0 setdash\n%%ZEM Plot: D11_Udaza\n", 0), 0u);
    EXPECT_TRUE(ends_with(s, "stroke\n%%End of plot\n"));
    EXPECT_FALSE(card::contains(s, "showpage"));

    // a new file after an appended one has its prologue and trailer again
    ASSERT_EQ(card::open(PS, "n.ps"), 0);
    gclose_ws(1);
    EXPECT_TRUE(ends_with(zemtest::read_file("n.ps"), "showpage\nend\n%%EOF\n"));
}

TEST(PostScript, PipeToAPrintCommand)
{
    std::string dir = zemtest::enter_scratch_dir();
    testing::internal::CaptureStdout();
    ASSERT_EQ(card::open(PS, "|cat > piped.ps"), 0);
    card::draw(PS);
    gclose_ws(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Spooling to: cat > piped.ps\nCreated Postscript file\n");
    // The file is read straight after the close, so gclose_ws must have waited for the command to
    // finish, or the text could still be incomplete.
    std::string s = zemtest::read_file("piped.ps");
    EXPECT_EQ(s.rfind("%!PS-Adobe-1.0\n", 0), 0u);
    EXPECT_TRUE(ends_with(s, "%%EOF\n"));
}

TEST(PostScript, CardRendersWithGhostscript)
{
    if (!card::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    const char *variants[] = {
        "", ",port", ",eps", ",port,eps", ",color", ",gray", ",letter", ",a4", ",a3", ",scale=0.5",
        ",lwidth=2", ",color,eps,a3,port", ",sz=8x6",
    };
    for (const char *v : variants) {
        SCOPED_TRACE(v);
        std::string conn = std::string("card.ps") + v;
        ASSERT_TRUE(card::make(PS, conn.c_str()));
        // Both streams go to files so that a warning fails the test even when Ghostscript exits
        // with 0. The low resolution keeps the many runs short.
        int rc = system("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 -sOutputFile=card.png card.ps "
                        ">out.txt 2>err.txt");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(zemtest::read_file("err.txt"), "");
        EXPECT_EQ(zemtest::read_file("out.txt"), "");
        EXPECT_GT(std::filesystem::file_size("card.png"), 100u);
        // These options last the process and would otherwise add up from one variant to the next.
        gps_set_EPS(0);
        gps_set_orient(0);
        gps_set_scale(1);
        gps_set_colorPS(0);
        gps_set_base_width(1);
    }
}

// The frame of the drawing area lies a quarter inch inside the letter
// page's edges, the page turned for landscape or standing for portrait.
TEST(PostScript, FrameSitsOnTheDefaultPageEitherWayUp)
{
    if (!card::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    for (const char *conn : {"frame.ps", "frame.ps,port"}) {
        SCOPED_TRACE(conn);
        ASSERT_TRUE(card::make(PS, conn));
        Box b = gs_bbox("frame.ps");
        // A quarter inch is 18 points, so the frame runs from 18 to 612 - 18 = 594 and to 792 - 18
        // = 774. The numbers serve both orientations because the landscape drawing is turned onto
        // the same upright sheet.
        EXPECT_NEAR(b.x0, 18, 1);
        EXPECT_NEAR(b.y0, 18, 1);
        EXPECT_NEAR(b.x1, 594, 1);
        EXPECT_NEAR(b.y1, 774, 1);
        gps_set_orient(0);
    }
}

TEST(PostScript, EpsBoxHoldsTheDrawing)
{
    if (!card::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    const char *variants[] = {",eps", ",eps,port", ",eps,a4", ",eps,a3,port", ",eps,scale=0.5",
                              ",eps,legal,scale=0.7"};
    for (const char *v : variants) {
        SCOPED_TRACE(v);
        ASSERT_TRUE(card::make(PS, (std::string("e.ps") + v).c_str()));
        Box ours = parse_box(zemtest::read_file("e.ps"), "%%BoundingBox:");
        Box gs = gs_bbox("e.ps");
        // If Ghostscript fails or finds nothing drawn, the box keeps its -1 or stays empty, and
        // the comparisons below would mean nothing.
        ASSERT_GT(gs.x1, 0);
        // The box declared in the file must enclose the measured one, give or take a point for
        // rounding.
        EXPECT_LE(ours.x0, gs.x0 + 1);
        EXPECT_LE(ours.y0, gs.y0 + 1);
        EXPECT_GE(ours.x1, gs.x1 - 1);
        EXPECT_GE(ours.y1, gs.y1 - 1);
        // and it is the drawing's box, not the paper's
        EXPECT_LE(gs.x0 - ours.x0, 2);
        EXPECT_LE(ours.x1 - gs.x1, 2);
        gps_set_EPS(0);
        gps_set_orient(0);
        gps_set_scale(1);
    }
}

TEST(PostScript, ColourFillRendersItsColour)
{
    if (!card::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(PS, "red.ps,color,eps,port"), 0);
    Gcolr_rep red = {1, 0, 0}, grey = {0.5f, 0.5f, 0.5f};
    gset_colr_rep(1, 2, &red);
    gset_colr_rep(1, 3, &grey);
    gset_fill_colr_ind(2);
    card::box(0.2f, 0.2f, 0.4f, 0.4f, true);
    gset_fill_colr_ind(3);
    card::box(0.6f, 0.2f, 0.8f, 0.4f, true);
    gclose_ws(1);
    ASSERT_TRUE(render_ppm("red.ps", "red.ppm"));
    Ppm img;
    ASSERT_TRUE(img.load("red.ppm"));
    // Both boxes span 0.2 to 0.4 in height, so one y at their middle serves for both: 575 x 0.3 =
    // 172.5, cut to 172 points above the page's foot.
    int y = img.h - static_cast<int>(575 * 0.3);
    int x = static_cast<int>(575 * 0.3);
    EXPECT_EQ(img.at(x, y, 0), 255);
    EXPECT_EQ(img.at(x, y, 1), 0);
    EXPECT_EQ(img.at(x, y, 2), 0);
    x = static_cast<int>(575 * 0.7);
    // Half of 255 is 127.5, which may be rendered as 127 or 128.
    EXPECT_NEAR(img.at(x, y, 0), 127, 1);
    EXPECT_NEAR(img.at(x, y, 1), 127, 1);
}

TEST(PostScript, StrokeRunsMessagesAndClearedRegions)
{
    std::string dir = zemtest::enter_scratch_dir();
    // one glyph, 'A': a pen-up pair and 35 strokes
    std::string font = "255 128 35";
    // x climbs by one while y swings between 45 and 35, so no two strokes end at the same point
    // and a stroke can be recognised by its coordinates.
    for (int i = 1; i <= 35; i++) font += zemtest::cat(" ", std::to_string(i), " ", std::to_string(35 + (i % 2) * 10));
    font += " 255 254";
    // The table has an entry for each of the 256 codes, and 'A' alone has a glyph.
    for (int c = 0; c < 256; c++) font += c == 'A' ? " 1" : " -1";
    zemtest::write_file(dir + "/runs.fnt", font + "\n");
    ASSERT_EQ(card::open(PS, "t.ps"), 0);
    ASSERT_EQ(gload_stroke_font((dir + "/runs.fnt").c_str()), 0);
    Gpt at = {0.5f, 0.5f};
    gtext(&at, "A");
    gmessage(1, "a note");
    Glim r = {0.1f, 0.2f, 0.3f, 0.4f};
    gclear_region(&r);
    gclose_ws(1);
    std::string s = body_of("t.ps");
    size_t te = s.find("%%TE:0.500000 0.500000 A\n");
    ASSERT_NE(te, std::string::npos);
    std::istringstream in(s.substr(te));
    std::string line;
    // Drops the text's own comment line. The loop then collects the drawing lines up to the next
    // comment.
    std::getline(in, line);
    std::vector<std::string> lines;
    while (std::getline(in, line) && line.rfind("%%", 0) != 0) lines.push_back(line);
    // np, the move, 29 strokes, stroke, np, a move to the 29th stroke's end,
    // the other 6 strokes, stroke
    ASSERT_EQ(lines.size(), 1u + 1 + 29 + 2 + 1 + 6 + 1);
    EXPECT_EQ(lines[0], "np");
    EXPECT_NE(lines[1].find(" mv"), std::string::npos);
    EXPECT_EQ(lines[31], "stroke");
    EXPECT_EQ(lines[32], "np");
    // Cutting the two-letter operator off leaves the coordinates. The new path must start where
    // the last one ended, or the glyph would show a gap.
    EXPECT_EQ(lines[33].substr(0, lines[33].size() - 2), lines[30].substr(0, lines[30].size() - 2));
    EXPECT_EQ(lines.back(), "stroke");
    EXPECT_TRUE(card::contains(s, "%%Message: a note\n"));
    EXPECT_TRUE(card::contains(s, "%%CLR\nnp\n"));
    EXPECT_TRUE(card::contains(s, "cp\n1 setgray\nfill\n"));
}

// The file devices format their coordinates themselves: the text must be
// what the C library's printf gives, ties, negative zero, the rounding
// edges and the largest floats included.
TEST(PostScript, CoordinatesAreWrittenAsPrintfWritesThem)
{
    zemtest::enter_scratch_dir();
    // 0.125, 0.375 and 0.625 are exact ties at two decimals, and 2.5 and 3.5 at none. A printf
    // that rounds ties to even gives 0.12, 0.38 and 0.62. 0.995f lies just above its tie and
    // becomes 1.00, and -0.0f keeps its sign as -0.00.
    std::vector<float> values = {0.0f, -0.0f, 0.005f, -0.005f, 0.125f, 0.375f, 0.625f, 2.5f, 3.5f, -2.5f,
                                 0.994999f, 0.995f, 99.995f, 575.1f, -0.1f, 1e-7f, -1e-7f, 123456.789f,
                                 4294967296.0f, 1e12f, -3.4e38f, 3.4028235e38f, 1.17549435e-38f};
    // and a spread of bit patterns over the magnitudes a page can hold
    unsigned seed = 12345;
    for (int i = 0; i < 3000; i++) {
        seed = seed * 1103515245u + 12345u;
        float v = static_cast<float>(seed % 2000003) / static_cast<float>(1 + seed % 997) - 1000.0f;
        values.push_back(i % 2 ? v : -v / 7.0f);
    }
    // The devices are opened directly and not through a workstation, so the files start with the
    // first coordinate and can be compared from their first byte.
    ASSERT_NE(gps_open_file("c.ps"), nullptr);
    ASSERT_NE(ghpgl_open_file("c.hpgl"), nullptr);
    FILE *meta = std::fopen("c.txt", "w");
    ASSERT_NE(meta, nullptr);
    std::string ps, hpgl, text;
    // The largest float has 39 digits. With sign, point and two decimals that is 43 characters, so
    // four of them and the operators fit.
    char buf[256];
    // Neighbouring values form the pairs, and the line calls swap x and y, so the inner values are
    // tested in both places.
    for (size_t i = 0; i + 1 < values.size(); i++) {
        float x = values[i], y = values[i + 1];
        gps_move_abs(x, y);
        gps_line_abs(y, x);
        ghpgl_move_abs(x, y);
        ghpgl_line_abs(y, x);
        gfile_point(meta, "", "%f", x, ",", y, " ");
        std::snprintf(buf, sizeof(buf), "%3.2f %3.2f mv\n%3.2f %3.2f ln\n", x, y, y, x);
        ps += buf;
        std::snprintf(buf, sizeof(buf), "PU%.0f,%.0f;PD%.0f,%.0f;", x, y, y, x);
        hpgl += buf;
        std::snprintf(buf, sizeof(buf), "%f,%f ", x, y);
        text += buf;
    }
    // Closing the devices prints messages, which are caught here and dropped to keep them out of
    // the test's output.
    testing::internal::CaptureStdout();
    gps_close_file();
    ghpgl_close_file();
    testing::internal::GetCapturedStdout();
    std::fclose(meta);
    std::string got = zemtest::read_file("c.ps");
    // The trailer written on closing is cut off, since the expected text holds the coordinates
    // alone.
    EXPECT_EQ(got.substr(0, got.find("%%End of plot")), ps);
    got = zemtest::read_file("c.hpgl");
    EXPECT_EQ(got.substr(0, got.find("SP;PG;")), hpgl);
    EXPECT_EQ(zemtest::read_file("c.txt"), text);
}

// A fill area set is one path of subpaths filled once by the non-zero
// rule: a ring turning the other way inside another is a hole, and a
// ring apart is filled too.
TEST(PostScript, FillAreaSetIsOnePathWithHoles)
{
    if (!card::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(PS, "set.ps,color,eps,port"), 0);
    Gcolr_rep red = {1, 0, 0};
    gset_colr_rep(1, 2, &red);
    gset_fill_colr_ind(2);
    Gpt pts[] = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.5f},      // outer, counter-clockwise
                 {0.2f, 0.2f}, {0.2f, 0.4f}, {0.4f, 0.4f}, {0.4f, 0.2f},      // hole, clockwise
                 {0.6f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.3f}};                   // a triangle apart
    // The counts split the one point array in order: points 0 to 3, 4 to 7 and 8 to 10.
    Gint rings[] = {4, 4, 3};
    EXPECT_EQ(gfill_area_set(3, rings, pts), 0);
    // A ring without points makes the call fail with -1 and a message.
    Gint bad[] = {4, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(gfill_area_set(2, bad, pts), -1);
    EXPECT_TRUE(card::contains(testing::internal::GetCapturedStderr(), "invalid number of points"));
    gclose_ws(1);
    std::string s = body_of("set.ps");
    s = s.substr(s.find("%%FS:"));
    // Cuts after the first fill; the 5 keeps "fill" and its newline.
    s = s.substr(0, s.find("fill\n") + 5);
    EXPECT_EQ(card::count(s, "%%FS:3\nnp\n"), 1);
    // Three moves and three closes before the first fill show one shared path. If each ring were
    // filled by itself, this piece would hold a single move.
    EXPECT_EQ(card::count(s, " mv\n"), 3);
    EXPECT_EQ(card::count(s, "cp\n"), 3);
    EXPECT_EQ(card::count(s, "fill\n"), 1);
    ASSERT_TRUE(render_ppm("set.ps", "set.ppm"));
    Ppm img;
    ASSERT_TRUE(img.load("set.ppm"));
    // The white page has full red as well, so the green channel must be 0 to tell the fill from
    // the background.
    auto red_at = [&img](float x, float y) {
        int px = static_cast<int>(575 * x), py = img.h - static_cast<int>(575 * y);
        return img.at(px, py, 0) == 255 && img.at(px, py, 1) == 0;
    };
    EXPECT_TRUE(red_at(0.15f, 0.3f));       // the outer ring
    // The outer ring winds once one way and the inner once the other, so the count here is 1 - 1 =
    // 0 and the point stays unfilled.
    EXPECT_FALSE(red_at(0.3f, 0.3f));       // the hole
    EXPECT_TRUE(red_at(0.75f, 0.15f));      // the ring apart
    // The triangle's slanting edge is y = x - 0.5, at 0.15 for this x. The point at 0.25 is above
    // it, within the triangle's bounding box but outside the triangle.
    EXPECT_FALSE(red_at(0.65f, 0.25f));     // beside it
}
