// The metafiles: text-metafile records as the kernel writes them, the
// reader's replay (whole texts, the lost first line, workstation numbers,
// skipped records) and its refusals of bad input; the CGM's bytes, its
// 16-bit points and split polylines, a walk over the card's CGM; and the
// card's text metafile replayed onto PostScript.
#include "testutil.h"   // first: gtest before the X headers
#include "test_card.h"

#include <cstdint>
#include <sstream>

namespace {

// Cuts the header through its creation date line, which differs from run to run, and returns only
// the records after it. A file without that line gives an empty string.
std::string records_of(const std::string &file)
{
    std::string s = zemtest::read_file(file);
    size_t p = s.find("#CreationDate: ");
    if (p == std::string::npos) return "";
    return s.substr(s.find('\n', p) + 1);
}

// Replays a metafile text onto a new text metafile and returns the
// records written; *result gets the reader's result.
std::string replay_text(const std::string &text, int *result)
{
    // The names are fixed and relative, so a test enters its scratch directory before calling
    // this.
    zemtest::write_file("in.meta", text);
    card::open(META, "out.meta");
    *result = gread_metafile("in.meta");
    // The close comes before the file is read back and also follows a refused replay, so a caller
    // can compare what was written ahead of the bad record.
    gclose_ws(1);
    return records_of("out.meta");
}

// Joins bytes in pairs, high byte first, into signed 16-bit values: FF 00 becomes -256, which is
// why the opening table casts 0xFF00 to int16_t. An odd byte at the end is dropped.
std::vector<int> words_of(const std::string &file)
{
    std::string s = zemtest::read_file(file);
    std::vector<int> w;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        w.push_back(static_cast<int16_t>((static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1])));
    return w;
}

// The CGM opening elements before the first clip rectangle, as 16-bit
// words: the drawing area 1000 x 800.
const std::vector<int> CGM_OPENING = {
    0x0020,                                   // BEGIN METAFILE
    0x1022, 1,                                // METAFILE VERSION 1
    0x104B, 0x0A5A, 0x454D, 0x4347, 0x4D2D, 0x312E, 0x3000,  // DESCRIPTION
    0x1166, 1, -1, 1,                         // ELEMENT LIST
    0x1121, static_cast<int16_t>(0xFF00),     // MAXIMUM COLOUR INDEX 255
    0x0060,                                   // BEGIN PICTURE
    0x20C8, 0, 0, 1000, 800,                  // VDC EXTENT
    0x0080,                                   // BEGIN PICTURE BODY
};

}  // namespace

TEST(Metafile, KernelCallsWriteTheirRecords)
{
    zemtest::enter_scratch_dir();
    // The capture spans the whole life of the workstation, because one expected message comes from
    // the opening and the other from the close.
    testing::internal::CaptureStdout();
    ASSERT_EQ(card::open(META, nullptr), 0);
    Gcolr_rep red = {1, 0, 0};
    gset_colr_rep(1, 5, &red);
    // A line of a record holds four points. Five points therefore force a continuation line, while
    // the fill below takes four and ends exactly on a full line.
    Gpt five[] = {{0, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0.5f}};
    EXPECT_EQ(gpolyline(5, five), 1);
    // After its fourth point the fill has already begun an indented continuation line, so the
    // marker record follows on that line as "   PM 5".
    EXPECT_EQ(gfill_area(4, five), 1);
    // Returns 0, unlike the line and the fill, yet its record is still expected in the file.
    EXPECT_EQ(gpolymarker(5, five), 0);
    Gpt t = {0.5f, 0.25f};
    gtext(&t, "two  words");
    gset_line_colr_ind(5);
    gset_line_colr_ind(5);                // no record for the current value
    gset_linewidth(2);
    Gpt up = {1, 1};
    gset_char_up_vec(&up);
    Gtext_align a = {GCENTER_HOR, GHALF_VERT};
    gset_text_align(&a);
    gset_fill_style_ind(3);
    gset_fill_style_ind(3);               // not kept on a metafile: written again
    // The limits go in as x pair and y pair, but the record puts both lower limits first: {0, 10,
    // 0, 20} is written as 0 0 10 20.
    Glim w = {0, 10, 0, 20};
    gset_win(2, &w);
    gsel_norm_tran(2);
    gmessage(1, "hello");
    // The call reports failure on a metafile, and SEG_CR 4 is written all the same.
    EXPECT_EQ(gcreate_seg(4), -1);
    Glim r = {0, 0.5f, 0, 0.5f};
    gclear_region(&r);
    gclose_ws(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating metafile: zem.meta\nCreated metafile\n");
    std::string s = zemtest::read_file("zem.meta");
    // With a start position of 0, rfind can match only at the very beginning, so this tests a
    // prefix and leaves the date itself unchecked.
    EXPECT_EQ(s.rfind("ZEMMETA\n#Title: ZEM Graphics Display: D11_Udaza\n#Creator: ZEM Metafile Processor-1.0\n"
                      "#CreationDate: ",
                      0),
              0u);
    const std::string expect =
        "CLR 1 5 1.000000 0.000000 0.000000\n"
        "PL 5 0.000000,0.000000 0.100000,0.000000 0.200000,0.000000 0.300000,0.000000 \n"
        "   0.400000,0.500000 \n"
        "FA 4 0.000000,0.000000 0.100000,0.000000 0.200000,0.000000 0.300000,0.000000 \n"
        "   PM 5 0.000000,0.000000 0.100000,0.000000 0.200000,0.000000 0.300000,0.000000 \n"
        "   0.400000,0.500000 \n"
        "TE 0.500000,0.250000 two  words\n"
        "PL_CLR 5\n"
        "PL_LW 2.000000\n"
        "TE_UP 1.000000,1.000000\n"
        "TE_ALGN 2 3\n"
        "FA_ST 3\n"
        "FA_ST 3\n"
        "WIN 2 0.000000 0.000000 10.000000 20.000000\n"
        "TR 2\n"
        "ME hello\n"
        "SEG_CR 4\n"
        "CLR_REG 0.000000 0.000000 0.500000 0.500000\n";
    // The comparison starts at the colour record, the first one this test asks for; anything
    // before it is not checked. If that record were absent, substr would throw and the test would
    // fail.
    EXPECT_EQ(records_of("zem.meta").substr(records_of("zem.meta").find("CLR 1 5")), expect);
}

// Each row goes through the reader and out again through the kernel, so the expected text is in
// the writer's form: six decimals and four points a line, however the input was laid out.
TEST(Metafile, ReaderReplaysRecords)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *name; std::string in, out; };
    // In the first row 120 characters go in and 100 come out, and the PL after them must still be
    // replayed: the 20 dropped characters may not be taken for a record.
    const Row rows[] = {
        {"text kept whole, up to 100 characters",
         "ZEMMETA\nTE 0.5,0.5 hello  big world\nTE 0.1,0.1 " + std::string(120, 'x') + "\nPL 2 0,0 1,1\n",
         "TE 0.500000,0.500000 hello  big world\nTE 0.100000,0.100000 " + std::string(100, 'x') +
             "\nPL 2 0.000000,0.000000 1.000000,1.000000 \n"},
        {"the first line is lost whatever it holds",
         "PL 2 0,0 1,1\nPL 2 0,0 0.5,0.5\n", "PL 2 0.000000,0.000000 0.500000,0.500000 \n"},
        {"colours of any workstation go to workstation 1",
         "ZEMMETA\nCLR 7 3 0.5 0.25 1\n", "CLR 1 3 0.500000 0.250000 1.000000\n"},
        {"skipped records leave the rest alone",
         "ZEMMETA\nWS_VP 1 0 0 1 1\nPL_TYPE 3\nCLR_REG 0 0 1 1\nSEG_CR 2\nME a b c\nWS_WIN 1 0 0 1 1\n"
         "UNKNOWNWORD 1 2 3\nFA_INT 0\nTE_FNT 2 2\n",
         "PL_TYPE 3\nFA_INT 0\nTE_FNT 2 2\n"},
        {"point lists over continuation lines, a fill run into the next record",
         "ZEMMETA\nFA 4 0,0 1,0 1,1 0,1 \n   PM 1 0.5,0.5 \nTE_HGHT 0.05\n",
         "FA 4 0.000000,0.000000 1.000000,0.000000 1.000000,1.000000 0.000000,1.000000 \n   "
         "PM 1 0.500000,0.500000 \nTE_HGHT 0.050000\n"},
        {"a fill area set: its rings, four points a line",
         "ZEMMETA\nFS 2 5 0,0 4,0 4,4 2,5 0,4 3 1,1 1,2 2,1\n",
         "FS 2\n   5 0.000000,0.000000 4.000000,0.000000 4.000000,4.000000 2.000000,5.000000\n"
         "      0.000000,4.000000\n   3 1.000000,1.000000 1.000000,2.000000 2.000000,1.000000\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Starts at a value that is neither success nor refusal, so a result that was not stored
        // cannot pass.
        int result = -5;
        EXPECT_EQ(replay_text(r.in, &result), r.out);
        EXPECT_EQ(result, 0);
    }
}

// A bad record stops the replay: after "PL 0" the good polyline on the next line is not written.
// Records before the bad one stay, and this is what the done field holds.
TEST(Metafile, ReaderRefusesBadInput)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *name; std::string in; std::string done; };
    // A refused record leaves nothing of itself behind. "PL 3" with two points writes neither of
    // them, and a set whose second ring is bad does not write its good first ring.
    const Row rows[] = {
        {"count 0", "ZEMMETA\nPL 0\nPL 2 0,0 1,1\n", ""},
        {"negative count", "ZEMMETA\nPM -3 0,0\n", ""},
        {"count past the limit", "ZEMMETA\nFA 2000000000 0,0\n", ""},
        {"count larger than the points", "ZEMMETA\nPL 2 0,0 1,1\nPL 3 0,0 1,1\n",
         "PL 2 0.000000,0.000000 1.000000,1.000000 \n"},
        {"a word for a number", "ZEMMETA\nPL_LW wide\n", ""},
        {"a point without its comma", "ZEMMETA\nPL 2 0 0 1 1\n", ""},
        {"not a number", "ZEMMETA\nTE_HGHT nan\n", ""},
        {"out of range", "ZEMMETA\nPL_LW 1e999\n", ""},
        {"missing colour fields", "ZEMMETA\nCLR 1 3 0.5\n", ""},
        {"missing transform fields", "ZEMMETA\nWIN 1 0 0\n", ""},
        {"fractional integer", "ZEMMETA\nTR 1.5\n", ""},
        {"no such interior style", "ZEMMETA\nFA_INT 6\n", ""},
        {"no such alignment", "ZEMMETA\nTE_ALGN 22 3\n", ""},
        {"no such vertical alignment", "ZEMMETA\nTE_ALGN 1 6\n", ""},
        {"a set of no rings", "ZEMMETA\nFS 0\n", ""},
        {"an empty ring", "ZEMMETA\nFS 2 3 0,0 1,0 1,1 0\n", ""},
        {"a set whose points run out", "ZEMMETA\nFS 2 3 0,0 1,0 1,1 4000000 0,0\n", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        int result = 0;
        testing::internal::CaptureStderr();
        std::string out = replay_text(r.in, &result);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, -1);
        // Only the fixed start of the message is compared; the rest is printed if the check fails.
        EXPECT_TRUE(card::contains(err, "gread_metafile: malformed ")) << err;
        EXPECT_EQ(out, r.done);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(gread_metafile("no_such.meta"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gread_metafile: Unable to open image file: no_such.meta\n");
}

TEST(Metafile, GeometryPlacesTheDrawingAreaWithinTheDeviceClamp)
{
    // a size in pixels of a hundred units, an offset likewise: an offset
    // past what an int holds once in units is held at the clamp
    zemtest::enter_scratch_dir();
    // Worked through: 300x200+5+6 gives 300 * 100 = 30000 by 20000 at 500, 600. Without a usable
    // size the area stays 1000 x 800, but the offset still counts. 21474837 * 100 is 2147483700,
    // just past the int limit of 2147483647, so it is held at 100000.
    struct Row { const char *geom; int w, h, x, y; };
    const Row rows[] = {
        {"300x200+5+6", 30000, 20000, 500, 600},
        {"+7-8", 1000, 800, 700, -800},
        {"301x200+5+6", 1000, 800, 500, 600},              // a size past 300 is refused
        {"14+100000000", 1000, 800, 1400, 100000},
        {"+21474837+0", 1000, 800, 100000, 0},
        {"1x1-2147483648+2147483647", 100, 100, -100000, 100000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.geom);
        // The resource is set before every opening, as the area checked below belongs to the
        // workstation opened with it.
        RES_put("geometry", r.geom);
        ASSERT_EQ(card::open(META, "g.meta"), 0);
        EXPECT_EQ(card::area(), (card::Area{r.w, r.h, r.x, r.y}));
        gclose_ws(1);
    }
}

TEST(Metafile, CgmOfOnePolyline)
{
    zemtest::enter_scratch_dir();
    testing::internal::CaptureStdout();
    // The word after the comma picks the CGM form; only the part before it is the file name, as
    // the captured message shows.
    ASSERT_EQ(card::open(META, "one.cgm,cgm"), 0);
    Gpt three[] = {{0, 0}, {0.5f, 0.25f}, {1, 0.5f}};
    EXPECT_EQ(gpolyline(3, three), 1);
    // Text, markers and fill leave no elements here: the ten words checked at the end have the
    // polyline directly followed by the closing elements.
    gtext(&three[0], "no text in a CGM");
    gpolymarker(3, three);
    gfill_area(3, three);
    gclose_ws(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating metafile: one.cgm\nCreated metafile\n");
    std::vector<int> w = words_of("one.cgm");
    ASSERT_GT(w.size(), CGM_OPENING.size());
    EXPECT_EQ(std::vector<int>(w.begin(), w.begin() + static_cast<long>(CGM_OPENING.size())), CGM_OPENING);
    // after the clip rectangles of the opening: the polyline, then the end
    std::vector<int> tail(w.end() - 10, w.end());
    // 0x403F is class 4, id 1 with length 31, which means that the real length follows: 3 points
    // of 4 bytes are 12. Coordinates are cut, not rounded: 0.5 * 799 = 399.5 gives 399 and 0.25 *
    // 799 = 199.75 gives 199.
    const std::vector<int> expect = {0x403F, 12, 0, 0, 399, 199, 799, 399, 0x00A0, 0x0040};  // 799 to the unit
    EXPECT_EQ(tail, expect);
}

TEST(Metafile, CgmPointsAreSixteenBitAndLongLinesAreSplit)
{
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(META, "big.cgm,cgm"), 0);
    // Both coordinates scale far beyond 16 bits; they must be held at 32767 and -32768 rather than
    // wrap round.
    Gpt far[] = {{0, 0}, {1000, -1000}};
    gpolyline(2, far);
    std::vector<Gpt> line;
    for (int i = 0; i < 9000; i++) line.push_back({static_cast<float>(i) / 9000, 0.5f});
    gpolyline(9000, line.data());
    gclose_ws(1);
    std::vector<int> w = words_of("big.cgm");
    // find the elements after the opening and the clip rectangles
    size_t i = CGM_OPENING.size();
    while (i < w.size() && w[i] == 0x30A8) i += 5;
    ASSERT_LT(i + 6, w.size());
    EXPECT_EQ(std::vector<int>(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(i) + 6),
              (std::vector<int>{0x403F, 8, 0, 0, 32767, -32768}));
    // Steps over the short polyline: header, length and four coordinates.
    i += 6;
    ASSERT_EQ(w[i], 0x403F);
    // 8191 points take 32764 bytes, the most whole points that fit a 15-bit length; the top bit of
    // the length word marks a partition.
    EXPECT_EQ(w[i + 1], 4 * 8191);
    // The x of the first piece's last point, number 8190 counted from 0, after two words of header
    // and length. The second piece must start there, or the drawn line would have a gap.
    int last_x = w[i + 2 + 2 * 8190];
    i += 2 + 2 * 8191;
    ASSERT_EQ(w[i], 0x403F);
    EXPECT_EQ(w[i + 1], 4 * 810);            // 9000 points: 8191, then 810 from the joint
    EXPECT_EQ(w[i + 2], last_x);
    i += 2 + 2 * 810;
    EXPECT_EQ(std::vector<int>(w.begin() + static_cast<long>(i), w.end()), (std::vector<int>{0x00A0, 0x0040}));
}

TEST(Metafile, CardCgmWalksCleanly)
{
    // No tool of the system reads this CGM subset: walk its elements.
    zemtest::enter_scratch_dir();
    ASSERT_TRUE(card::make(META, "card.cgm,CGM"));
    std::string s = zemtest::read_file("card.cgm");
    size_t pos = 0;
    std::vector<std::pair<int, int>> order;   // (class, id) of each element
    // The extent starts out empty, so a polyline that came before the VDC extent element would
    // fail the range check.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1, polylines = 0, clips = 0;
    auto word = [&](size_t at) {
        return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
    };
    while (pos + 2 <= s.size()) {
        int head = word(pos);
        pos += 2;
        // The header packs class in 4 bits, id in 7 and length in 5. For example, 0x20C8 gives
        // class 2, id 6 and 8 bytes.
        int cls = head >> 12, id = (head >> 5) & 0x7F, len = head & 0x1F;
        if (len == 31) {
            ASSERT_LE(pos + 2, s.size());
            len = word(pos);
            ASSERT_EQ(len & 0x8000, 0) << "no partitions are written";
            pos += 2;
        }
        // An ASSERT, since it ends the test before the reads below could run past the string.
        ASSERT_LE(pos + static_cast<size_t>(len), s.size()) << "element " << cls << "," << id;
        order.push_back({cls, id});
        auto sval = [&](size_t at) { return static_cast<int16_t>(word(at)); };
        if (cls == 2 && id == 6) {
            x0 = sval(pos); y0 = sval(pos + 2); x1 = sval(pos + 4); y1 = sval(pos + 6);
        }
        if (cls == 4 && id == 1) {
            polylines++;
            ASSERT_EQ(len % 4, 0);
            ASSERT_GE(len, 8);
            for (int k = 0; k < len; k += 4) {
                int px = sval(pos + static_cast<size_t>(k)), py = sval(pos + static_cast<size_t>(k) + 2);
                EXPECT_TRUE(px >= x0 && px <= x1 && py >= y0 && py <= y1) << px << "," << py;
            }
        }
        if (cls == 3 && id == 5) {
            clips++;
            EXPECT_EQ(len, 8);
        }
        // The length does not count the padding byte: the one-byte colour index element takes two
        // bytes in the file.
        pos += static_cast<size_t>(len) + (len % 2);   // pad to a word
    }
    // A wrong length anywhere would throw the walk off, so ending exactly at the file's end checks
    // the lengths as a whole.
    EXPECT_EQ(pos, s.size());
    const std::vector<std::pair<int, int>> opening = {{0, 1}, {1, 1}, {1, 2}, {1, 11}, {1, 9}, {0, 3}, {2, 6}, {0, 4}};
    // Guards the copy of the first eight elements and the look at the last two.
    ASSERT_GE(order.size(), opening.size() + 2);
    const std::vector<std::pair<int, int>> first(order.begin(), order.begin() + 8);
    EXPECT_EQ(first, opening);
    EXPECT_EQ(order[order.size() - 2], std::make_pair(0, 5));
    EXPECT_EQ(order.back(), std::make_pair(0, 2));
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(y1, 800);
    EXPECT_GT(polylines, 20);
    EXPECT_GT(clips, 2);
}

TEST(Metafile, CardReplayedOntoPostScriptDrawsTheSame)
{
    zemtest::enter_scratch_dir();
    ASSERT_TRUE(card::make(META, "card.meta"));
    // the metafile's workstation window is the view of its 1000 x 800 area
    const Glim v = {0, 1, 0, 799.0f / 999.0f};
    ASSERT_TRUE(card::contains(zemtest::read_file("card.meta"), "WS_WIN 1 0.000000 0.000000 1.000000 0.799800\n"));

    ASSERT_EQ(card::open(PS, "direct.ps"), 0);
    card::draw(PS, &v);
    gclose_ws(1);
    ASSERT_EQ(card::open(PS, "replay.ps"), 0);
    // The reader skips WS_WIN records, so the window that the direct drawing is given through v
    // has to be set by hand before the replay.
    gset_ws_win(1, &v);
    EXPECT_EQ(gread_metafile("card.meta"), 0);
    gclose_ws(1);
    // Keeps only the part from the first "%%PL:" to the end of the plot, so differences in the
    // header and trailer do not count.
    auto drawing = [](const std::string &file) {
        std::string s = zemtest::read_file(file);
        size_t a = s.find("%%PL:"), b = s.find("%%End of plot");
        return a == std::string::npos ? std::string() : s.substr(a, b - a);
    };
    // the same words; numbers within the rounding of the records' six
    // decimals
    std::istringstream a(drawing("direct.ps")), b(drawing("replay.ps"));
    std::string wa, wb;
    int words = 0;
    while (a >> wa) {
        ASSERT_TRUE(b >> wb) << "replay ends after " << words << " words";
        char *ea = nullptr, *eb = nullptr;
        double va = strtod(wa.c_str(), &ea), vb = strtod(wb.c_str(), &eb);
        // A word counts as a number only if strtod used all of it in both files; operators and
        // mixed words must match exactly.
        if (*ea == '\0' && *eb == '\0' && ea != wa.c_str() && eb != wb.c_str())
            EXPECT_NEAR(va, vb, 0.011) << "word " << words;
        else
            EXPECT_EQ(wa, wb) << "word " << words;
        words++;
    }
    // The loop ends with the direct file, so this catches a replay that draws more.
    EXPECT_FALSE(b >> wb);
    // Two empty drawings would also agree; the minimum rules that out.
    EXPECT_GT(words, 1000);
}
