// Image files without a window: the own format (plain, compressed, the
// geometry forms and flags), GIF, PNG and X window dumps read against
// netpbm's pixels of ImageMagick-made fixtures, written files checked by
// giftopnm, pngcheck and identify, round trips, and a table of bad input
// per reader (each refused with a message, no crash, no leak).
#include "graphics/text_damage.h"
#include "image_util.h"
#include "vezere.h"
#include "zem.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

using imgtest::Image;
using imgtest::Rgb;

namespace {

// Fixtures live in the image folder of the fixture tree. The path is built in full, so it still
// resolves after a test has moved into its scratch directory.
std::string fix(const std::string &name) { return zemtest::fixture("image/" + name); }

// An 8-bit record without a colour table holding the given bytes.
void grey_image(IMG_report *img, int width, int height, int bytes_line,
                const std::function<int(int, int)> &value)
{
    // Fields not assigned below keep what IMG_init gives them; PrintShowsEveryFieldInOrder reads
    // several of those defaults back, such as 0 bits per pixel and byte order 1.
    IMG_init(img);
    img->width = width;
    img->height = height;
    img->depth = 8;
    img->bytes_line = bytes_line;
    // The array is sized by bytes_line, not by width, and the cast makes the product a size_t. It
    // comes from calloc because pixel arrays and colour tables of these records are released with
    // free.
    img->data = static_cast<unsigned char *>(calloc(static_cast<size_t>(bytes_line) * height, 1));
    // The fill runs over the whole stored row, so padding past the width holds 0xEE and a writer
    // that copies it is caught: 641 pixels in rows of 644 bytes leave three such bytes a row. The
    // function is called for pixels inside the width alone, row by row from the left; callers that
    // draw from a running state depend on that order.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < bytes_line; x++)
            img->data[static_cast<size_t>(y) * bytes_line + x] = static_cast<unsigned char>(x < width ? value(x, y) : 0xEE);
}

// The zlib streams of a compressed body and the bytes they decode to.
int count_streams(const std::string &body, std::string *out)
{
    // One pass of the loop decodes one zlib stream with an inflater of its own, appends its bytes
    // to out and moves to where the stream ended. The result is the number of streams, 0 for an
    // empty body, or -1 when one is damaged or does not end.
    int streams = 0;
    size_t pos = 0;
    while (pos < body.size()) {
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data() + pos));
        zs.avail_in = static_cast<uInt>(body.size() - pos);
        // The buffer must hold a whole decoded stream, as inflate is called once with Z_FINISH.
        // The sizes tested put at most 10000 bytes in a stream; one that decodes to more than
        // 20000 would not reach Z_STREAM_END and would count as an error.
        char buf[20000];
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof(buf);
        int st = inflate(&zs, Z_FINISH);
        out->append(buf, sizeof(buf) - zs.avail_out);
        // total_in counts the bytes this stream used, not the bytes offered, so pos lands on the
        // first byte of the next stream.
        pos += zs.total_in;
        inflateEnd(&zs);
        // Tested after inflateEnd, so the inflater is released on the failing path too. What was
        // decoded before the failure stays in out.
        if (st != Z_STREAM_END) return -1;
        streams++;
    }
    return streams;
}

// Text after the header lines (magic, date, info, geometry).
std::string body_of(const std::string &file)
{
    // Each turn steps past one newline, and after four the rest is pixel data, which may itself
    // hold newline bytes. The file must have its four header lines: npos + 1 is 0, so a missing
    // newline would send the search back to the start.
    size_t pos = 0;
    for (int i = 0; i < 4; i++) pos = file.find('\n', pos) + 1;
    return file.substr(pos);
}

// Number of pauses the readers asked for. It is shared by the tests that install count_wait, so
// each sets it to 0 just before the read it measures.
int waits = 0;
// Given to IMG_set_sleep in place of a real pause: it counts the call and returns 0 at once, so
// tests of files that stay short take no time.
int count_wait(float) { return ++waits, 0; }

} // namespace

// ---- Own format ----

TEST(OwnFormat, PlainAndCompressedRoundTripsWithTheirStreams)
{
    // The files below are written and read by bare names, so the move to the scratch directory has
    // to come first.
    zemtest::enter_scratch_dir();
    Image rose;
    ASSERT_EQ(GIF_read(fix("rose.gif").c_str(), rose.get(), 0), 1);
    rose->num_colors = 0;   // the indices as plain 8-bit values
    free(rose->colors);
    // Cleared after the free so that the record's own release does not free the table a second
    // time.
    rose->colors = nullptr;
    // 70 x 46 = 3220 pixels; 100 x 100 exactly one stream; 10001 pixels two.
    struct { int w, h, streams; } sizes[] = {{70, 46, 1}, {100, 100, 1}, {73, 137, 2}, {250, 90, 3}};
    // With at most 10000 pixels to a stream, 73 x 137 = 10001 needs a second one for a single
    // pixel, and 250 x 90 = 22500 needs three.
    for (auto s : sizes) {
        Image img;
        // The rose is repeated as tiles to fill any size: pixel (75, 50) takes rose pixel (5, 4),
        // as 75 % 70 = 5 and 50 % 46 = 4.
        grey_image(img.get(), s.w, s.h, s.w, [&](int x, int y) { return rose->data[(y % 46) * 70 + x % 70]; });
        snprintf(img->datim, sizeof(img->datim), "12Z 3 JAN 2026");
        snprintf(img->info, sizeof(img->info), "rose tiles");
        // Kind 0 writes the pixels plainly and kind 1 as zlib streams; the magic line differs by
        // its final Z. Both have to read back to the same record.
        for (int kind : {0, 1}) {
            ASSERT_EQ(IMG_write("r.img", img.get(), kind), 1);
            std::string file = zemtest::read_file("r.img");
            EXPECT_EQ(file.substr(0, file.find('\n')), kind ? "ZEMIMGZ" : "ZEMIMG");
            if (kind == 1) {
                std::string plain;
                EXPECT_EQ(count_streams(body_of(file), &plain), s.streams) << s.w << "x" << s.h;
                // The streams joined must equal the pixel array byte for byte, so nothing such as
                // a length or a row mark may stand between them.
                EXPECT_EQ(plain, std::string(reinterpret_cast<char *>(img->data), s.w * s.h));
            }
            Image back;
            ASSERT_EQ(IMG_read("r.img", back.get(), 0), 1);
            EXPECT_EQ(back->source, 50);
            EXPECT_EQ(back->width, s.w);
            EXPECT_EQ(back->height, s.h);
            EXPECT_STREQ(back->info, "rose tiles");
            EXPECT_STREQ(back->datim, "12Z 3 JAN 2026");
            // No projection was set, so none may appear on reading, while the grid size of the
            // domain still follows the image size.
            EXPECT_EQ(back->domain.proj, MISSING);
            EXPECT_EQ(back->domain.nx, s.w);
            EXPECT_EQ(0, memcmp(back->data, img->data, static_cast<size_t>(s.w) * s.h));
        }
    }
}

TEST(OwnFormat, GeometryFormsAndTokens)
{
    zemtest::enter_scratch_dir();
    // One row is a geometry line and the values expected from it. A single value after the token
    // is the longitude, as in PS:-105; a longer list starts with plat, plon and param[0], so
    // LC:25.0:-95.0:25.0 gives 25, -95 and 25. Values the line does not carry stay MISSING.
    struct Row {
        const char *line;
        int proj;
        float plat, plon, p0, clat, dx;
        int w, h;
    } rows[] = {
        {"640 512", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, 640, 512},
        {"LL 50.000000 10.000000 0.500000 0.250000 4 3", 2, MISSING, MISSING, MISSING, 50, 0.5f, 4, 3},
        {"ME 0.000000 -30.000000 1.000000 1.000000 5 2", 3, MISSING, MISSING, MISSING, 0, 1, 5, 2},
        {"PS 60.000000 -100.000000 0.200000 0.200000 3 3", 1, MISSING, MISSING, MISSING, 60, 0.2f, 3, 3},
        {"PS:-105.000000 60.000000 -100.000000 0.2 0.2 3 3", 1, MISSING, -105, MISSING, 60, 0.2f, 3, 3},
        {"LC:-95.000000 40.000000 -95.000000 0.4 0.4 6 4", 4, MISSING, -95, MISSING, 40, 0.4f, 6, 4},
        {"LC:25.0:-95.0:25.0:25.0:0.0 40.0 -95.0 0.4 0.4 6 4", 4, 25, -95, 25, 40, 0.4f, 6, 4},
        {"SAT:0.0:-75.0:35.8 20.0 -75.0 0.1 0.1 2 2", 9, 0, -75, 35.8f, 20, 0.1f, 2, 2},
    };
    for (const Row &r : rows) {
        // The body holds exactly w x h bytes. If the header parser took one byte too many, the
        // pixels would run short and the last one, tested below, would no longer be 'x'.
        std::string file = std::string("ZEMIMG\n\ninfo\n") + r.line + "\n" + std::string(r.w * r.h, 'x');
        zemtest::write_file("g.img", file);
        Image img;
        ASSERT_EQ(IMG_read("g.img", img.get(), 0), 1) << r.line;
        EXPECT_EQ(img->domain.proj, r.proj) << r.line;
        EXPECT_FLOAT_EQ(img->domain.plat, r.plat) << r.line;
        EXPECT_FLOAT_EQ(img->domain.plon, r.plon) << r.line;
        EXPECT_FLOAT_EQ(img->domain.param[0], r.p0) << r.line;
        // A line with a size alone carries no centre or spacing, so these two are compared for
        // projected images only.
        if (r.proj != MISSING) {
            EXPECT_FLOAT_EQ(img->domain.clat, r.clat) << r.line;
            EXPECT_FLOAT_EQ(img->domain.dx, r.dx) << r.line;
        }
        EXPECT_EQ(img->width, r.w);
        EXPECT_EQ(img->height, r.h);
        EXPECT_EQ(img->domain.nx, r.w);
        EXPECT_EQ(img->data[r.w * r.h - 1], 'x');

        // Written again, the geometry reads back the same.
        ASSERT_EQ(IMG_write("g2.img", img.get(), 0), 1);
        Image again;
        ASSERT_EQ(IMG_read("g2.img", again.get(), 0), 1);
        EXPECT_EQ(again->domain.proj, img->domain.proj) << r.line;
        EXPECT_FLOAT_EQ(again->domain.plon, img->domain.plon) << r.line;
        EXPECT_FLOAT_EQ(again->domain.param[0], img->domain.param[0]) << r.line;
        // The table has no dy column, so dy is compared between the two readings. The LL row
        // matters here: its dx is 0.5 and its dy 0.25, and a writer that used one for both would
        // show.
        EXPECT_FLOAT_EQ(again->domain.dy, img->domain.dy) << r.line;
    }
    // Version 4: a domain string; the image is its nx by ny.
    zemtest::write_file("d.img", "ZEMIMG4\n\n\nll,50,10,3,2,1,1\nabcdef");
    // The string gives nx 3 and ny 2, which makes six pixels, a to f, so data[5] is the last of
    // them.
    Image v4;
    ASSERT_EQ(IMG_read("d.img", v4.get(), 0), 1);
    EXPECT_EQ(v4->domain.proj, PROJ_latlon);
    EXPECT_EQ(v4->width, 3);
    EXPECT_EQ(v4->height, 2);
    EXPECT_EQ(v4->data[5], 'f');
}

// The optional parts of the form: text before the magic, letters after it that change where the
// pixels come from, and header lines longer than the record can keep.
TEST(OwnFormat, BannerBlocksAndSeparatePixelFile)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("pix.raw", "ABCDEF");
    // '*' takes precedence over 'Z': the named file is read plainly.
    zemtest::write_file("s.img", "** made by hand\n  \nZEMIMG*Z\ndate\ninfo\n3 2\npix.raw\n");
    // The banner ends at a line holding nothing but blanks, and the magic comes after it. With '*'
    // a fifth header line names the pixel file. Its bytes ABCDEF are no zlib stream, so obeying
    // the Z as well would fail the read.
    Image s;
    ASSERT_EQ(IMG_read("s.img", s.get(), 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s->data), 6), "ABCDEF");
    EXPECT_STREQ(s->info, "info");

    // 'V' skips 1024 bytes, then 'C' skips 2, reads 2 and skips 2 x 3.
    std::string blocks = std::string(1024, 'v') + "cc" + std::string("\x00\x03", 2) + "123456";
    // The count bytes 00 03 are high byte first and give 3, so 2 x 3 = 6 bytes, the digits, are
    // passed over. A wrong count or a missed block would put some of the filler into the four
    // pixels instead of wxyz. The count string needs its explicit length because it starts with a
    // NUL.
    zemtest::write_file("vc.img", "ZEMIMGVC\n\n\n2 2\n" + blocks + "wxyz");
    Image vc;
    ASSERT_EQ(IMG_read("vc.img", vc.get(), 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(vc->data), 4), "wxyz");

    // Over-long date and info lines are named and cut to their members.
    zemtest::write_file("long.img", "ZEMIMG\n" + std::string(70, 'd') + "\n" + std::string(90, 'i') + "\n1 1\nq");
    Image lg;
    testing::internal::CaptureStderr();
    ASSERT_EQ(IMG_read("long.img", lg.get(), 0), 1);
    // The whole of the error output is compared, so a further message, or the two in another
    // order, fails as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "IMG_read_zem: long.img: line 2: Line longer than 49 characters\n"
              "IMG_read_zem: long.img: line 3: Line longer than 74 characters\n");
    EXPECT_EQ(strlen(lg->datim), 49u);
    EXPECT_EQ(strlen(lg->info), 74u);
}

TEST(OwnFormat, PaddedRowsAreWrittenAtTheWidth)
{
    // An 8-bit window 641 pixels wide has rows of 644 bytes: the file
    // says 641, so every row must hold 641 pixels.
    zemtest::enter_scratch_dir();
    // Images with and without a colour table are each written in both kinds, so that the row
    // padding is left out in all four combinations.
    for (int ncolors : {0, 4})
        for (int kind : {0, 1}) {
            Image img;
            // Pixel values stay under 4, so a padding byte of 0xEE that reached the file is seen
            // at once. Rows written at 644 bytes would put the first of them where row 1 should
            // start.
            grey_image(img.get(), 641, 5, 644, [](int x, int y) { return (x + 7 * y) % 4; });
            if (ncolors) {
                // The entries are all black, which is enough here: the test compares indices, not
                // colours, and needs a table of four so that each index lies within it.
                img->colors = static_cast<IMG_color *>(calloc(4, sizeof(IMG_color)));
                img->num_colors = 4;
            }
            ASSERT_EQ(IMG_write("p.img", img.get(), kind), 1);
            Image back;
            ASSERT_EQ(IMG_read("p.img", back.get(), 0), 1);
            // The image read back has no padding, its rows are as long as its width. The loop
            // below relies on this when it indexes by y * 641.
            ASSERT_EQ(back->bytes_line, 641);
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 641; x++)
                    ASSERT_EQ(back->data[y * 641 + x], (x + 7 * y) % 4) << x << "," << y << " colours " << ncolors << " kind " << kind;
        }
    // A 1-bit image: bits least significant first, one byte a pixel.
    Image bits;
    // Here bytes_line is 4 and the width 10, so each byte passes through the function and no 0xEE
    // is set: the bit image starts with all bits 0. Ten bits need two bytes, the other two of each
    // row are padding.
    grey_image(bits.get(), 10, 2, 4, [](int, int) { return 0; });
    bits->depth = 1;
    bits->num_colors = 0;
    // 0x05 has bits 0 and 2 set, and bit 0 is the leftmost pixel.
    bits->data[0] = 0x05;   // pixels 0 and 2 of row 0
    // Row 1 starts at byte 4, so byte 5 holds its pixels 8 to 15, and bit 1 of that is pixel 9.
    bits->data[5] = 0x02;   // pixel 9 of row 1
    ASSERT_EQ(IMG_write("b.img", bits.get(), 0), 1);
    // Twenty bytes for 10 x 2 pixels, each 0 or 1. The length is given because the text is full of
    // NUL bytes.
    EXPECT_EQ(body_of(zemtest::read_file("b.img")),
              std::string("\1\0\1\0\0\0\0\0\0\0" "\0\0\0\0\0\0\0\0\0\1", 20));
}

TEST(OwnFormat, ShortBodiesAreZeroedWithAWarning)
{
    zemtest::enter_scratch_dir();
    // The reader pauses when a compressed body stops early. With count_wait installed the pauses
    // are counted instead of slept through.
    IMG_set_sleep(count_wait);
    Image full;
    // Values run from 1 to 250 and leave 0 out, so a 0 in the last place of the array read back
    // can only come from the clearing. The 12000 pixels make two streams, which leaves a whole
    // first one when the file is cut near its end.
    grey_image(full.get(), 120, 100, 120, [](int x, int y) { return 1 + (x * y) % 250; });
    ASSERT_EQ(IMG_write("z.img", full.get(), 1), 1);
    std::string z = zemtest::read_file("z.img");
    // Each row keeps result 1, as a short body is a warning and not a refusal. Plain and separate
    // pixel data are not waited for; the compressed body is given ten pauses before the reader
    // makes do with what it has.
    struct { const char *name; std::string text; int res, waits; } rows[] = {
        {"plain", "ZEMIMG\n\n\n4 3\nabcde", 1, 0},
        {"separate", "ZEMIMG*\n\n\n4 3\nshort.raw\n", 1, 0},
        {"compressed, cut after its first stream", z.substr(0, z.size() - 40), 1, 10},
    };
    // Three bytes for an image of twelve pixels, read by the second row through its fifth header
    // line.
    zemtest::write_file("short.raw", "abc");
    for (const auto &r : rows) {
        zemtest::write_file("s.img", r.text);
        waits = 0;
        Image img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(IMG_read("s.img", img.get(), 0), r.res) << r.name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Short image data"), std::string::npos) << r.name << ": " << err;
        EXPECT_EQ(waits, r.waits) << r.name;
        // The last byte of the array is the one furthest from the data that was present, so it
        // shows that the clearing runs to the very end.
        long size = static_cast<long>(img->bytes_line) * img->height;
        EXPECT_EQ(img->data[size - 1], 0) << r.name;
    }
    // The sleep function is a setting of the whole program, so it is taken back before other tests
    // run.
    IMG_set_sleep(nullptr);
}

// Decoding stops once the image is whole: what follows its last stream
// (a stream more, bytes of no stream, another file appended) is never
// read, waited for, or taken as damage.
TEST(OwnFormat, CompressedBodyEndsWhenTheImageIsWhole)
{
    zemtest::enter_scratch_dir();
    IMG_set_sleep(count_wait);
    Image full;
    // 12000 pixels take two streams. The reader therefore has to count pixels to know where the
    // image ends, as the end of a stream alone does not tell it.
    grey_image(full.get(), 120, 100, 120, [](int x, int y) { return 1 + (x * y) % 250; });
    ASSERT_EQ(IMG_write("z.img", full.get(), 1), 1);
    const std::string z = zemtest::read_file("z.img");
    // These bytes begin as a valid stream and then break off. A reader that went on would decode
    // pixels past the array or wait for the rest of the stream.
    const std::string extra = body_of(z).substr(0, 200);   /* the first stream's start again */
    struct { const char *name; std::string tail; } rows[] = {
        {"a stream more", extra},
        {"bytes of no stream", std::string(64, '\x5A')},
        {"a NUL byte", std::string(1, '\0')},
        {"another image", z},
    };
    for (const auto &r : rows) {
        // The image itself is whole in each row; what differs is the tail put behind it.
        zemtest::write_file("t.img", z + r.tail);
        waits = 0;
        Image img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(IMG_read("t.img", img.get(), 0), 1) << r.name;
        // Success alone would not show the point: a reader that looked at the tail and recovered
        // would return 1 too, but with a message or with pauses counted.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << r.name;
        EXPECT_EQ(waits, 0) << r.name;
        ASSERT_NE(img->data, nullptr) << r.name;
        EXPECT_EQ(0, memcmp(img->data, full->data, 120 * 100)) << r.name;
    }
    IMG_set_sleep(nullptr);
}

TEST(OwnFormat, BadInputIsRefusedWithAMessage)
{
    zemtest::enter_scratch_dir();
    IMG_set_sleep(count_wait);
    // No zlib stream starts with these bytes: the low four bits of the first byte name the method
    // and must be 8, and in 0x5A they are 10.
    std::string junk(64, '\x5A');
    // The message is looked for within the error output. 65535 x 65535 is 4294836225 and would
    // wrap to -131071 in a 32-bit int, so the size has to be checked before it is multiplied. The
    // count bytes 00 C8 are 200, over the limit of 127. The bytes 78 20 are a valid zlib header,
    // as 0x7820 is a multiple of 31, with the dictionary bit set; inflate then asks for a
    // dictionary and makes no progress without one.
    struct { const char *name; std::string text; const char *message; } rows[] = {
        {"other magic", "ZEMRAW\n", "Invalid image type"},
        {"no date line", "ZEMIMG\n", "File ends before its date line"},
        {"no geometry", "ZEMIMG\n\n\n", "File ends before its geometry line"},
        {"missing domain size", "ZEMIMG\n\n\nLL 50.0 10.0 1.0 1.0 -9999 -9999\n", "Invalid image size"},
        {"size 0", "ZEMIMG\n\n\n0 10\n", "Invalid image size"},
        {"size 65535x65535", "ZEMIMG\n\n\n65535 65535\n", "Invalid image size"},
        {"negative size", "ZEMIMG\n\n\n-5 10\n", "Invalid image size"},
        {"C count over 127", "ZEMIMGC\n\n\n2 2\nab" + std::string("\x00\xC8", 2), "Invalid block count"},
        {"C block cut", "ZEMIMGC\n\n\n2 2\nab", "Truncated header"},
        {"bad Z stream", "ZEMIMGZ\n\n\n4 4\n" + junk, "Invalid compressed data"},
        // a header asking for a preset dictionary once held the reader for ever
        {"Z stream with a dictionary", "ZEMIMGZ\n\n\n4 4\n" + std::string("\x78\x20\0\0\0\1", 6) + junk,
         "Invalid compressed data"},
        {"missing pixel file", "ZEMIMG*\n\n\n2 2\nnot_there.raw\n", "Unable to open pixel file"},
        {"pixel file a command", "ZEMIMG*\n\n\n2 2\n|touch_made_by_pipe\n", "Unable to open pixel file"},
        {"pixel file standard input", "ZEMIMG*\n\n\n2 2\n-\n", "Unable to open pixel file"},
    };
    for (const auto &r : rows) {
        zemtest::write_file("bad.img", r.text);
        Image img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(IMG_read("bad.img", img.get(), 0), 0) << r.name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(r.message), std::string::npos) << r.name << ": " << err;
        // A refused read leaves no arrays behind in the record, also where the fault is found only
        // in the pixel data, after the header has been accepted.
        EXPECT_EQ(img->data, nullptr) << r.name;
        EXPECT_EQ(img->colors, nullptr) << r.name;
    }
    // The command in the table would have made this file. The message alone would not prove that
    // the command was not run.
    EXPECT_FALSE(FILE_exist("touch_made_by_pipe"));
    testing::internal::CaptureStderr();
    // A name that does not exist is reported by IMG_read itself, before any of the readers for a
    // format is chosen.
    Image none;
    EXPECT_EQ(IMG_read("no_such.img", none.get(), 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("IMG_read: Unable to open image file: no_such.img"),
              std::string::npos);
    IMG_set_sleep(nullptr);
}

// Each kind of damage in the header's text lines is named with the file
// and line and the run ends 13.  A damaged geometry line refuses the
// image; a damaged date or info line is named and what was kept of it
// stands.  The forms the format allows read clean.
TEST(OwnFormat, DamagedHeaderLinesAreNamed)
{
    using damagetest::Case;
    using damagetest::nul;
    auto image = [](const std::string &geometry, const std::string &date = "", const std::string &info = "info") {
        return "ZEMIMG\n" + date + "\n" + info + "\n" + geometry + "\n" + std::string(12, 'x');
    };
    // A case without a message has to read without any. In the others the number in the message is
    // the line of the file, counted from the magic line. The long geometry is 3 + 160 = 163
    // characters, over its limit of 159; it is a valid size followed by blanks, so the length
    // alone is at fault.
    const std::vector<Case> cases = {
        {"whole", image("4 3"), nullptr},
        {"a projection token", image("LL 50.000000 10.000000 0.500000 0.250000 4 3"), nullptr},
        {"a token with its values", image("LC:25.0:-95.0:25.0:25.0:0.0 40.0 -95.0 0.4 0.4 4 3"), nullptr},
        {"a domain string", "ZEMIMG4\n\n\nll,50,10,4,3,1,1\n" + std::string(12, 'x'), nullptr},
        {"a banner first", "** made by hand\n\n" + image("4 3"), nullptr},
        {"CR LF line ends", damagetest::crlf("ZEMIMG\n12Z 5 MAR 24\ninfo\n4 3\n") + std::string(12, 'x'), nullptr},
        {"NUL byte", image("4 " + nul + "3"), "line 4: NUL byte in the line"},
        {"blank in a number", image("LL 50 10 0. 5 0.25 4 3"),
         "line 4: Invalid image geometry: \"LL 50 10 0. 5 0.25 4 3\""},
        {"decimal comma", image("LL 50,5 10 0.5 0.25 4 3"), "line 4: Invalid image geometry: \"LL 50,5 10 0.5 0.25 4 3\""},
        {"letter", image("4 O"), "line 4: Invalid image geometry: \"4 O\""},
        {"doubled separator", image("PS::-105 60 -100 0.2 0.2 4 3"),
         "line 4: Invalid image geometry: \"PS::-105 60 -100 0.2 0.2 4 3\""},
        {"trailing letter", image("4 3x"), "line 4: Invalid image geometry: \"4 3x\""},
        {"not finite", image("LL nan 10 0.5 0.25 4 3"), "line 4: Invalid image geometry: \"LL nan 10 0.5 0.25 4 3\""},
        {"cut", image("LL 50 10 0.5"), "line 4: Invalid image geometry: \"LL 50 10 0.5\""},
        {"field too many", image("4 3 1"), "line 4: Invalid image geometry: \"4 3 1\""},
        {"domain string with a letter", "ZEMIMG4\n\n\nll,5O,10,4,3,1,1\n" + std::string(12, 'x'),
         "line 4: Invalid image geometry: \"ll,5O,10,4,3,1,1\""},
        {"long geometry", image("4 3" + std::string(160, ' ')), "line 4: Line longer than 159 characters"},
        {"long date", image("4 3", std::string(60, 'd')), "line 2: Line longer than 49 characters"},
        {"NUL byte in the info", image("4 3", "", "in" + nul + "fo"), "line 3: NUL byte in the line"},
        {"header cut", "ZEMIMG\n\n", "line 2: File ends before its info line"},
        {"last line without its newline", "ZEMIMG\n\ninfo\n4 3", "line 4: Last line without its newline"},
        {"pixels in a device", "ZEMIMG*\n\n\n2 2\n/dev/zero\n",
         "line 5: Pixel file is not a regular file: /dev/zero"},
    };
    // The function given here reads one damaged file, and its result is not looked at: the cases
    // are judged by the messages, whether the image is refused or kept.
    damagetest::check_cases("t.img", "IMG_read_zem", cases, [](const std::string &path) {
        Image img;
        IMG_read(path.c_str(), img.get(), 0);
    });
}

// A pixel file that is a named pipe is refused at once, not waited on
// (no one writes to it), and one that is a folder the same.
TEST(OwnFormat, PixelFileThatIsNoRegularFileIsRefused)
{
    zemtest::enter_scratch_dir();
    // Opening a named pipe for reading blocks until some process opens it for writing. A reader
    // that opened the file before it looked at its type would therefore hang this test instead of
    // failing it.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::filesystem::create_directory("folder");
    for (const char *name : {"pipe", "folder"}) {
        zemtest::write_file("p.img", zemtest::cat("ZEMIMG*\n\n\n2 2\n", name, "\n"));
        Image img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(IMG_read("p.img", img.get(), 0), 0) << name;
        // The complete output is compared, so the kind of file has to be found out before a read
        // error can add a message of its own.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  zemtest::cat("IMG_read_zem: p.img: line 5: Pixel file is not a regular file: ", name, "\n"));
        EXPECT_EQ(img->data, nullptr) << name;
    }
}

TEST(ImageRecord, CopyDuplicatesThePixelArrayExactly)
{
    // The array holds bytes_line x height bytes; (width + 1) x height x
    // depth / 8 would read past a one-row image's end.
    for (int h : {1, 3}) {
        // With one row, (10 + 1) x 1 x 8 / 8 is 11 bytes against the 10 in the array; with three
        // rows it is 33 against 30.
        Image src;
        grey_image(src.get(), 10, h, 10, [](int x, int y) { return x + 10 * y; });
        // A plain record and not an Image, so the copy's array is this test's to release, which
        // the free at the end of the loop does.
        IMG_report dst{};
        // IMG_copy returns 0 for success, while the read and write functions return 1.
        ASSERT_EQ(IMG_copy(&dst, src.get()), 0);
        ASSERT_NE(dst.data, src->data);
        EXPECT_EQ(0, memcmp(dst.data, src->data, static_cast<size_t>(10 * h)));
        // Writing to the copy shows that the arrays are separate: pixel (0, 0) of the source was
        // made as 0 and must still be 0.
        dst.data[0] = 99;
        EXPECT_EQ(src->data[0], 0);
        free(dst.data);
    }
}

TEST(ImageRecord, PrintShowsEveryFieldInOrder)
{
    Image img;
    // Only the size, depth, row length and info are set, so the other lines expected below, such
    // as the transparent colour -1, are defaults from IMG_init.
    grey_image(img.get(), 4, 3, 4, [](int, int) { return 0; });
    snprintf(img->info, sizeof(img->info), "GIF");
    testing::internal::CaptureStdout();
    IMG_print(M_print, img.get());
    std::string out = testing::internal::GetCapturedStdout();
    const char *lines[] = {"Source: 0\n", "Version: 0\n", "Date: \n", "Info: GIF\n", "Type: 0\n", "Size: 4x3\n",
                           "Resolution: 0.00x0.00\n", "Offset: 0.00x0.00\n", "Depth: 8\n", "Bits per pixel: 0\n",
                           "Bytes per line: 4\n", "Bytes order: 1\n", "Number of colors: 0\n",
                           "Tranparent colors: -1\n"};
    // The search for each line starts where the last one ended. A line that is present but out of
    // order is therefore not found, while other output between the lines is allowed.
    size_t pos = 0;
    for (const char *l : lines) {
        size_t at = out.find(l, pos);
        ASSERT_NE(at, std::string::npos) << l << " in " << out;
        pos = at + strlen(l);
    }
}

// ---- GIF ----

TEST(GifRead, FixturesGiveNetpbmPixels)
{
    // giftopnm is the outside reference for the pixels. Without it there is nothing to compare
    // with, so the test is skipped and does not fail.
    if (!imgtest::have("giftopnm")) GTEST_SKIP() << "netpbm missing";
    struct { const char *file; int w, h, colors; } rows[] = {
        {"rose.gif", 70, 46, 256}, {"rose_inter.gif", 70, 46, 256}, {"logo.gif", 640, 480, 256}};
    // Holds the colours of rose.gif for the comparison with its interlaced twin, so rose.gif has
    // to stand before rose_inter.gif in the table.
    Rgb plain;
    for (const auto &r : rows) {
        Image img;
        ASSERT_EQ(IMG_read(fix(r.file).c_str(), img.get(), 0), 1) << r.file;
        EXPECT_EQ(img->width, r.w);
        EXPECT_EQ(img->height, r.h);
        EXPECT_EQ(img->num_colors, r.colors);
        EXPECT_EQ(img->color_type, 1);
        EXPECT_STREQ(img->info, "GIF");
        // Both sides are compared as red, green and blue values, so the order of the entries in a
        // colour table does not matter.
        Rgb ours = imgtest::colours(img.r);
        EXPECT_EQ(imgtest::differ(ours, imgtest::netpbm("giftopnm", fix(r.file))), 0) << r.file;
        if (!strcmp(r.file, "rose.gif")) plain = ours;
        if (!strcmp(r.file, "rose_inter.gif")) {
            EXPECT_EQ(imgtest::differ(ours, plain), 0);
        }
    }
    // A query gives the size and colour count only.
    Image q;
    // The third argument 1 makes the read a query. It returns 1 like a full read but allocates
    // neither pixels nor colours.
    ASSERT_EQ(IMG_read(fix("logo.gif").c_str(), q.get(), 1), 1);
    EXPECT_EQ(q->width, 640);
    EXPECT_EQ(q->data, nullptr);
    EXPECT_EQ(q->colors, nullptr);
}

TEST(GifRead, ExtensionsLocalTablesAndBanners)
{
    if (!imgtest::have("giftopnm")) GTEST_SKIP() << "netpbm missing";
    zemtest::enter_scratch_dir();
    std::string rose = zemtest::read_file(fix("rose.gif"));
    Rgb ref = imgtest::netpbm("giftopnm", fix("rose.gif"));
    // A GIF starts with 6 bytes of signature and 7 of screen descriptor, so the global table
    // begins at 13, and its 256 entries take 768 bytes. The search for the image descriptor starts
    // behind the table, as a colour in it may hold the byte 2C too.
    size_t table = 13, desc = rose.find('\x2C', 13 + 768);
    ASSERT_NE(desc, std::string::npos);

    // A comment of several sub-blocks and a plain-text extension first.
    static const char comment[] = "\x21\xFE\x03" "abc" "\x05" "defgh" "\x00";
    // The literals are broken up after the length bytes because a \x escape takes in all hex
    // digits that follow: "\x0C" joined to "0123" would be one escape. The length 0C covers the
    // twelve bytes of the extension's own header, then 02 covers "hi".
    static const char plain_text[] = "\x21\x01\x0C" "0123456789AB" "\x02" "hi" "\x00";
    // sizeof counts the NUL that the compiler adds to a literal. Taking 1 off drops that one and
    // keeps the written \x00, which ends the extension's sub-blocks.
    std::string ext = std::string(comment, sizeof(comment) - 1) + std::string(plain_text, sizeof(plain_text) - 1);
    zemtest::write_file("ext.gif", rose.substr(0, desc) + ext + rose.substr(desc));
    // Only a local table: the global flag cleared, the table moved behind
    // the image descriptor.
    std::string local = rose.substr(0, 10) + char(rose[10] & 0x7F) + rose.substr(11, 2) +
                        rose.substr(table + 768, desc - table - 768) + rose.substr(desc, 9) +
                        char(0x80 | (rose[10] & 7)) + rose.substr(table, 768) + rose.substr(desc + 10);
    // In the string built above, & 0x7F clears the global table bit, and the table's 768 bytes are
    // left out there. After nine bytes of the descriptor comes a new flag byte, 0x80 for a local
    // table with the size bits of the old global one (7 means 256 entries), then the table. The
    // rest goes on from desc + 10, past the descriptor's former flag byte.
    zemtest::write_file("local.gif", local);
    zemtest::write_file("banner.gif", "** a banner line\n\n" + rose);
    for (const char *name : {"ext.gif", "local.gif", "banner.gif"}) {
        Image img;
        ASSERT_EQ(IMG_read(name, img.get(), 0), 1) << name;
        EXPECT_EQ(img->num_colors, 256) << name;
        EXPECT_EQ(imgtest::differ(imgtest::colours(img.r), ref), 0) << name;
    }
    EXPECT_EQ(imgtest::differ(imgtest::netpbm("giftopnm", "local.gif"), ref), 0);   // the edit is sound
}

// A GIF of the given screen, one image of code size s and raw code bytes.
static std::string gif_of(int w, int h, int s, const std::string &codes, bool table = true)
{
    // The header, the table and the blocks are all well formed, so a test changes the one thing it
    // is about: the size, the code size or the codes.
    std::string g = "GIF89a";
    // GIF stores 16-bit numbers low byte first: a width of 300 becomes 2C 01.
    g += char(w & 255);
    g += char(w >> 8);
    g += char(h & 255);
    g += char(h >> 8);
    // 0x80 announces a global table with size bits 0, which means two entries, the black and white
    // added below.
    g += table ? "\x80" : std::string(1, '\0');
    // Background index and aspect ratio, both 0. The length is given because a NUL would end the
    // literal.
    g += std::string("\0\0", 2);
    if (table) g += std::string("\0\0\0\xFF\xFF\xFF", 6);
    g += std::string("\x2C\0\0\0\0", 5);
    g += char(w & 255);
    g += char(w >> 8);
    g += char(h & 255);
    g += char(h >> 8);
    // No flags for the image: no local table and rows in plain order.
    g += '\0';
    g += char(s);
    // All the codes go into one sub-block, whose length is a single byte, so there may be at most
    // 255 bytes of them. With none the sub-block is left out, since a length of 0 already means
    // the end of the data.
    if (!codes.empty()) {
        g += char(codes.size());
        g += codes;
    }
    // The 0 ends the sub-blocks and 3B is the trailer of the file.
    g += std::string("\0\x3B", 2);
    return g;
}

TEST(GifRead, BadInputIsRefusedWithAMessage)
{
    zemtest::enter_scratch_dir();
    std::string rose = zemtest::read_file(fix("rose.gif"));
    // With code size 2 the codes are 3 bits wide, lowest bits first; 4 clears, 5 ends and 6 is the
    // first free one. The bytes CC 01 read as 4, 1 and 7: CC is 11001100, which gives 100 and 001,
    // and its top bits 11 join the lowest bit of 01 to make 111. An end code right after the clear
    // is valid in itself but leaves the image without pixels.
    struct { const char *name; std::string text; const char *message; } rows[] = {
        {"not a GIF", "PIF89a" + rose.substr(6), "Not a GIF file"},
        {"cut in the signature", rose.substr(0, 2), "Not a GIF file"},
        {"cut in the screen descriptor", rose.substr(0, 9), "Truncated file"},
        {"cut in the colour table", rose.substr(0, 13 + 400), "Truncated file"},
        {"cut in the image descriptor", rose.substr(0, 13 + 768 + 8 + 5), "No image"},
        {"cut in the data", rose.substr(0, rose.size() / 2), "Truncated image data"},
        {"cut before the end code", rose.substr(0, rose.size() - 8), "Truncated image data"},
        {"no image", rose.substr(0, 13 + 768) + "\x3B", "No image in file"},
        {"size 0", gif_of(0, 5, 2, "\x04"), "Invalid image size"},
        {"size 65535x65535", gif_of(65535, 65535, 2, "\x04"), "Invalid image size"},
        {"code size 0", gif_of(2, 2, 0, "\x01"), "Invalid LZW code size 0"},
        {"code size 12", gif_of(2, 2, 12, "\x01"), "Invalid LZW code size 12"},
        // Code size 2, width 3: clear (4), then 7, past the empty table.
        {"code past the table", gif_of(2, 2, 2, std::string(1, char(0x04 | 7 << 3)) + '\0'), "Invalid LZW code"},
        // Clear, pixel 1, then 7 while the next free code is 6.
        {"code past the next", gif_of(4, 1, 2, std::string("\xCC\x01", 2)), "Invalid LZW code"},
        {"end code first", gif_of(2, 2, 2, std::string(1, char(0x04 | 5 << 3))), "Truncated image data"},
    };
    for (const auto &r : rows) {
        zemtest::write_file("bad.gif", r.text);
        Image img;
        testing::internal::CaptureStderr();
        // GIF_read is called directly, as IMG_read would hand a file without the GIF signature to
        // another reader and the message would be that reader's.
        EXPECT_EQ(GIF_read("bad.gif", img.get(), 0), 0) << r.name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(r.message), std::string::npos) << r.name << ": " << err;
    }
    // The file cut right after its image data (no trailer) is whole.
    Image whole;
    zemtest::write_file("notrailer.gif", rose.substr(0, rose.size() - 1));
    EXPECT_EQ(IMG_read("notrailer.gif", whole.get(), 0), 1);
}

// An LZW stream of 8-bit indices from an encoder that, once the table is
// full, goes on with 12-bit codes and no clear code (a "deferred clear",
// which GIF allows and some encoders write).
static std::string deferred_clear_codes(const std::vector<int> &pixels)
{
    // Maps a string already seen, given as the code of its start and the pixel that follows, to
    // the code of the longer string.
    std::map<std::pair<int, int>, int> table;
    std::string bytes;
    uint32_t acc = 0;
    // Codes of 8-bit pixels start at 9 bits. 256 clears the table and 257 ends the data, so 258 is
    // the first code for a string.
    int nbits = 0, width = 9, next = 258;
    // Sets the code above the bits still waiting and gives out each full byte, lowest bits first.
    // Fewer than 8 bits wait between calls, so with a code of 12 bits the store never needs more
    // than 19 of its 32.
    auto put = [&](int code) {
        acc |= static_cast<uint32_t>(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            bytes += static_cast<char>(acc & 255);
            acc >>= 8;
            nbits -= 8;
        }
    };
    put(256);
    // The code of the string matched so far; a single pixel is its own code. The pixel list must
    // not be empty.
    int w = pixels[0];
    for (size_t i = 1; i < pixels.size(); i++) {
        auto it = table.find({w, pixels[i]});
        if (it != table.end()) {
            w = it->second;
            continue;
        }
        // The code goes out at the width in force before the new entry is made, since the decoder
        // can make that entry only after reading it.
        put(w);
        if (next < 4096) {
            table[{w, pixels[i]}] = next++;
            // The decoder is one entry behind, so the width grows when a code that needs it has
            // been given, not one step earlier: entry 512 makes next 513, which is over 1 << 9,
            // and codes take 10 bits from there. At 4096 entries end, no clear code is sent and
            // the width stays 12.
            if (next > (1 << width) && width < 12) width++;
        }
        w = pixels[i];
    }
    // The last matched string is still waiting when the pixels run out, so it is written before
    // the end code.
    put(w);
    put(257);
    // The bits left over are filled up with zeros to a whole byte; without it the end code could
    // be cut.
    if (nbits > 0) bytes += static_cast<char>(acc & 255);
    std::string blocks;
    // GIF data comes in sub-blocks of at most 255 bytes, each after its length. The block of
    // length 0 that closes them is left to the caller.
    for (size_t i = 0; i < bytes.size(); i += 255) {
        std::string part = bytes.substr(i, 255);
        blocks += static_cast<char>(part.size());
        blocks += part;
    }
    return blocks;
}

TEST(GifRead, FullTablesWithoutAClearCodeAreRead)
{
    if (!imgtest::have("giftopnm")) GTEST_SKIP() << "netpbm missing";
    zemtest::enter_scratch_dir();
    const int w = 300, h = 200;
    // 60000 pixels without a pattern are far more than it takes to use up the 3838 codes from 258
    // to 4095, so a long part of the stream is coded with the full table.
    std::vector<int> pixels(w * h);
    unsigned state = 99;
    // The top four bits of the state give values from 0 to 15. The start value is fixed and
    // unsigned arithmetic wraps in a defined way, so each run makes the same picture.
    for (int &p : pixels) p = (state = state * 1103515245u + 12345u) >> 28;   // 16 colours
    std::string gif = "GIF89a" + std::string("\x2C\x01\xC8\x00\xF7\x00\x00", 7);
    // Each entry is a different colour, so a wrong index shows up in the comparison with giftopnm
    // as well.
    for (int i = 0; i < 256; i++) gif += std::string{static_cast<char>(i), static_cast<char>(255 - i), 0};
    gif += std::string("\x2C\0\0\0\0\x2C\x01\xC8\x00\x00\x08", 11);
    gif += deferred_clear_codes(pixels) + std::string("\0\x3B", 2);
    zemtest::write_file("deferred.gif", gif);
    Image img;
    ASSERT_EQ(IMG_read("deferred.gif", img.get(), 0), 1);
    // The indices are compared first: a failure here names the first wrong pixel, and with it the
    // place where decoding went astray.
    for (int i = 0; i < w * h; i++) ASSERT_EQ(img->data[i], pixels[i]) << i;
    EXPECT_EQ(imgtest::differ(imgtest::colours(img.r), imgtest::netpbm("giftopnm", "deferred.gif")), 0);
}

TEST(GifWrite, RoundTripsAndNetpbmAgree)
{
    if (!imgtest::have("giftopnm") || !imgtest::have("identify")) GTEST_SKIP() << "tools missing";
    zemtest::enter_scratch_dir();
    for (const char *file : {"rose.gif", "logo.gif"})
        for (int inter : {0, 1}) {
            Image img;
            ASSERT_EQ(IMG_read(fix(file).c_str(), img.get(), 0), 1);
            Rgb before = imgtest::colours(img.r);
            // The interlace setting outlasts the call. It is turned back right after the write, so
            // a failure further down does not leave it on for other tests.
            GIF_interlace(inter);
            ASSERT_EQ(GIF_write("out.gif", img.get()), 1);
            GIF_interlace(0);
            std::string err;
            Rgb tool = imgtest::netpbm("giftopnm", "out.gif", &err);
            // giftopnm may recover from a damaged file and still give pixels, so its messages must
            // be empty as well.
            EXPECT_EQ(err, "") << file;
            EXPECT_EQ(imgtest::differ(tool, before), 0) << file << " interlace " << inter;
            Image back;
            ASSERT_EQ(IMG_read("out.gif", back.get(), 0), 1);
            EXPECT_EQ(imgtest::differ(imgtest::colours(back.r), before), 0);
            std::string id = imgtest::run("identify -format '%w %h %k %[interlace]' out.gif");
            char expect[80];
            // %k counts the colours in use, which can be fewer than the entries of the table. The
            // expected number is therefore taken from the fixture by the same tool and not from
            // num_colors.
            const std::string colours = imgtest::run("identify -format %k " + zemtest::shell_word(fix(file)));
            snprintf(expect, sizeof(expect), "%d %d %d %s", img->width, img->height, std::atoi(colours.c_str()),
                     inter ? "GIF" : "None");
            EXPECT_EQ(id, expect) << file;
        }
}

TEST(GifWrite, PaletteSizesCodeSizesAndOutOfTableValues)
{
    zemtest::enter_scratch_dir();
    // The table written is as long as the used colours rounded up to a power of two, and at least
    // 2. Five colours give 8 entries: flag byte A2 is 0x80 for the table, 2 in bits 4 to 6 and 2
    // in the low bits, where 2 means 2^3 entries. The code size is 3 there, but stays at 2 for
    // smaller tables, the least GIF allows.
    struct { int colors, packed, code_size, table; } rows[] = {
        {1, 0x80, 2, 2}, {2, 0x80, 2, 2}, {3, 0x91, 2, 4}, {5, 0xA2, 3, 8}, {200, 0xF7, 8, 256}, {256, 0xF7, 8, 256}};
    for (const auto &r : rows) {
        Image img;
        // The 400 pixels run through all the values below the colour count, up to the 256 of the
        // last row.
        grey_image(img.get(), 40, 10, 40, [&](int x, int y) { return (x + 40 * y) % r.colors; });
        img->num_colors = 256;
        img->colors = static_cast<IMG_color *>(calloc(256, sizeof(IMG_color)));
        for (int i = 0; i < 256; i++) img->colors[i] = {i / 255.0f, 1 - i / 255.0f, 0.5f};
        ASSERT_EQ(GIF_write("p.gif", img.get()), 1);
        std::string g = zemtest::read_file("p.gif");
        EXPECT_EQ(static_cast<unsigned char>(g[10]), r.packed) << r.colors;
        // The image descriptor follows the table and is 10 bytes long, and the code size is the
        // byte after it: for 8 entries that is 13 + 24 + 10 = 47.
        EXPECT_EQ(g[13 + 3 * r.table + 10], r.code_size) << r.colors;
        if (r.colors == 1) {
            EXPECT_EQ(g.substr(16, 3), std::string(3, '\0'));   // the second entry black
        }
        Image back;
        ASSERT_EQ(IMG_read("p.gif", back.get(), 0), 1);
        EXPECT_EQ(imgtest::differ(imgtest::colours(back.r), imgtest::colours(img.r)), 0) << r.colors;
    }
    // A value past a 4-entry table takes colour 0 instead of reading beyond.
    Image small;
    // Pixels 0 to 3 use the four entries, pixels 4 to 7 hold 200, far outside the table.
    grey_image(small.get(), 8, 1, 8, [](int x, int) { return x < 4 ? x : 200; });
    small->num_colors = 4;
    small->colors = static_cast<IMG_color *>(calloc(4, sizeof(IMG_color)));
    small->colors[0] = {1, 0, 0};
    small->colors[3] = {0, 0, 1};
    ASSERT_EQ(GIF_write("s.gif", small.get()), 1);
    Image back;
    ASSERT_EQ(IMG_read("s.gif", back.get(), 0), 1);
    Rgb c = imgtest::colours(back.r);
    // Entry 3 is blue and entry 0 red, so these checks tell an index that was kept from one that
    // fell back to 0.
    EXPECT_EQ(c.at(3, 0, 2), 255);
    for (int x = 4; x < 8; x++) EXPECT_EQ(c.at(x, 0, 0), 255) << x;

    // More than 256 colours in a channel image: later ones take index 0.
    Image rgb;
    // A direct-colour record: the masks say where each channel lies in the 24-bit pixel, and 300
    // pixels of 3 bytes fill the 900-byte row without padding.
    IMG_init(rgb.get());
    rgb->width = 300;
    rgb->height = 1;
    rgb->depth = 24;
    rgb->bits_pixel = 24;
    rgb->bytes_line = 900;
    rgb->color_type = 0;
    rgb->red = 0xFF0000;
    rgb->grn = 0xFF00;
    rgb->blu = 0xFF;
    rgb->data = static_cast<unsigned char *>(calloc(900, 1));
    // All 300 pixels differ: the first byte repeats after 256, but from there on the second is 100
    // instead of 0.
    for (int x = 0; x < 300; x++) {
        rgb->data[3 * x] = static_cast<unsigned char>(x % 256);
        rgb->data[3 * x + 1] = static_cast<unsigned char>(x / 256 * 100);
        rgb->data[3 * x + 2] = 7;
    }
    ASSERT_EQ(GIF_write("m.gif", rgb.get()), 1);
    Image mback;
    ASSERT_EQ(IMG_read("m.gif", mback.get(), 0), 1);
    // Table entries are given out in the order the colours first appear, so pixel x has index x
    // until all 256 are taken.
    for (int x = 0; x < 300; x++) ASSERT_EQ(mback->data[x], x < 256 ? x : 0) << x;
}

TEST(GifWrite, LargeImagesFillTheCodeTable)
{
    // 512 x 512 pixels of 256 colours in a pattern that LZW cannot shorten
    // much: the table fills many times, clear codes at width 12.
    if (!imgtest::have("giftopnm")) GTEST_SKIP() << "netpbm missing";
    zemtest::enter_scratch_dir();
    Image img;
    // The state is changed by the function on each call. The picture is the same in each run
    // because the seed is fixed and the fill order is too.
    unsigned state = 12345;
    grey_image(img.get(), 512, 512, 512, [&](int, int) { return (state = state * 1103515245u + 12345u) >> 24; });
    img->num_colors = 256;
    img->colors = static_cast<IMG_color *>(calloc(256, sizeof(IMG_color)));
    for (int i = 0; i < 256; i++) img->colors[i] = {i / 255.0f, (255 - i) / 255.0f, (i * 7 % 256) / 255.0f};
    Rgb before = imgtest::colours(img.r);
    // Transparency may add marks to the file but must not change a colour, so both settings are
    // compared with the same reference.
    for (int trans : {0, 1}) {
        GIF_transparent(trans);
        ASSERT_EQ(GIF_write("big.gif", img.get()), 1);
        std::string err;
        EXPECT_EQ(imgtest::differ(imgtest::netpbm("giftopnm", "big.gif", &err), before), 0);
        EXPECT_EQ(err, "");
        Image back;
        ASSERT_EQ(IMG_read("big.gif", back.get(), 0), 1);
        EXPECT_EQ(imgtest::differ(imgtest::colours(back.r), before), 0) << "transparency " << trans;
    }
    // Turned off again, since the setting applies to later writes of the program as well.
    GIF_transparent(0);
}

// ---- PNG ----

TEST(PngRead, FixturesGiveNetpbmPixels)
{
    if (!imgtest::have("pngtopnm")) GTEST_SKIP() << "netpbm missing";
    // Palette files keep their own number of entries, and 4-bit indices are widened to a byte
    // each. Grey images, also those of 1 or 16 bits or with alpha, come out as 8-bit indices with
    // a table of 256. Direct-colour files have no table and 3 or 4 bytes a pixel.
    struct { const char *file; int color_type, num_colors, bits_pixel; } rows[] = {
        {"rose8.png", 1, 113, 8},  {"rose4.png", 1, 16, 8},   {"rose24.png", 0, 0, 24},
        {"rose32.png", 0, 0, 32},  {"rose_adam7.png", 0, 0, 24}, {"rose_mono.png", 1, 256, 8},
        {"rose_grey16.png", 1, 256, 8}, {"rose_greya.png", 1, 256, 8},
    };
    for (const auto &r : rows) {
        Image img;
        ASSERT_EQ(IMG_read(fix(r.file).c_str(), img.get(), 0), 1) << r.file;
        EXPECT_EQ(img->width, 70);
        EXPECT_EQ(img->height, 46);
        EXPECT_EQ(img->color_type, r.color_type) << r.file;
        EXPECT_EQ(img->num_colors, r.num_colors) << r.file;
        EXPECT_EQ(img->bits_pixel, r.bits_pixel) << r.file;
        EXPECT_STREQ(img->info, "PNG");
        EXPECT_EQ(imgtest::differ(imgtest::colours(img.r), imgtest::netpbm("pngtopnm", fix(r.file))), 0) << r.file;
    }
    Image q;
    ASSERT_EQ(IMG_read(fix("rose32.png").c_str(), q.get(), 1), 1);
    // The depth counts colour bits, so it is 24 here although a full read of this file gives 32
    // bits per pixel.
    EXPECT_EQ(q->depth, 24);
    EXPECT_EQ(q->data, nullptr);
    // The reader opens plain names only: no pipe.
    Image p;
    EXPECT_EQ(PNG_read(("|cat " + fix("rose8.png")).c_str(), p.get(), 0), 0);
}

TEST(PngWrite, PaletteFileWithTextsThatPngcheckAccepts)
{
    if (!imgtest::have("pngcheck") || !imgtest::have("pngtopnm")) GTEST_SKIP() << "tools missing";
    zemtest::enter_scratch_dir();
    // The window title is what the writer puts into the Title text, and it is looked for in the
    // file below.
    gset_win_title("rose window");
    for (const char *file : {"rose.gif", "rose8.png", "rose_mono.png"}) {
        Image img;
        ASSERT_EQ(IMG_read(fix(file).c_str(), img.get(), 0), 1);
        Rgb before = imgtest::colours(img.r);
        ASSERT_EQ(PNG_write("out.png", img.get()), 1);
        EXPECT_EQ(imgtest::differ(imgtest::colours(img.r), before), 0);   // the image is not changed
        int st = 0;
        std::string check = imgtest::run("pngcheck -vt out.png 2>&1", &st);
        EXPECT_EQ(st, 0) << check;
        EXPECT_NE(check.find("8-bit palette, non-interlaced"), std::string::npos) << check;
        // The palette is written with 256 entries whatever the image has; rose8.png has 113.
        EXPECT_NE(check.find("256 palette entries"), std::string::npos) << check;
        // The three texts must come in this order. npos is the largest size_t, so a missing
        // Software text fails the second comparison, and the search for GMT covers the time.
        size_t t = check.find("Title"), s = check.find("Software"), c = check.find("Creation Time");
        ASSERT_NE(t, std::string::npos) << check;
        EXPECT_LT(t, s);
        EXPECT_LT(s, c);
        EXPECT_NE(check.find("GMT"), std::string::npos);
        EXPECT_EQ(imgtest::differ(imgtest::netpbm("pngtopnm", "out.png"), before), 0) << file;
        Image back;
        ASSERT_EQ(IMG_read("out.png", back.get(), 0), 1);
        EXPECT_EQ(imgtest::differ(imgtest::colours(back.r), before), 0) << file;
    }
    // This is the file of the last turn of the loop. The texts are found as plain bytes, so they
    // have to be stored uncompressed.
    std::string file = zemtest::read_file("out.png");
    EXPECT_NE(file.find("rose window"), std::string::npos);
    EXPECT_NE(file.find(std::string("zem ") + ZEM_version()), std::string::npos);
}

TEST(PngRead, BadInputIsRefused)
{
    zemtest::enter_scratch_dir();
    std::string png = zemtest::read_file(fix("rose8.png"));
    // Points at the type letters of the first data chunk. The four bytes before them are its
    // length and the data starts four bytes after, which the cuts below rely on.
    size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string crc = png;
    // Alters one byte of the chunk's data and leaves its checksum as it was, so the two no longer
    // agree.
    crc[idat + 10] = static_cast<char>(crc[idat + 10] ^ 0x55);
    // The width is at byte 16, behind 8 bytes of signature, 4 of length and 4 of type. Its
    // checksum is not made anew, so that row is wrong in two ways; the table names no messages and
    // the test asks for some message only.
    struct { const char *name; std::string text; } rows[] = {
        {"bad CRC", crc},
        {"cut in the signature", png.substr(0, 5)},
        {"cut in the header", png.substr(0, 20)},
        {"cut in the data", png.substr(0, idat + 100)},
        {"no data", png.substr(0, idat - 4)},
        {"width 0", png.substr(0, 16) + std::string(4, '\0') + png.substr(20)},
    };
    for (const auto &r : rows) {
        zemtest::write_file("bad.png", r.text);
        Image img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(IMG_read("bad.png", img.get(), 0), 0) << r.name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(err.empty()) << r.name;
        EXPECT_EQ(img->data, nullptr) << r.name;
        EXPECT_EQ(img->colors, nullptr) << r.name;
    }
}

// ---- X window dumps ----

TEST(XwdFile, TwelveByteEntriesOfOtherToolsAreRead)
{
    if (!imgtest::have("giftopnm")) GTEST_SKIP() << "netpbm missing";
    Image img;
    // Set before the read because the reader refuses a dump whose depth does not fit the record's.
    img->depth = 8;   // the window depth the reader compares with
    ASSERT_EQ(XWD_read(fix("rose.xwd").c_str(), img.get(), 0), 1);
    EXPECT_EQ(img->num_colors, 252);
    EXPECT_EQ(img->color_type, 1);
    EXPECT_STREQ(img->info, "stdin");
    EXPECT_EQ(imgtest::differ(imgtest::colours(img.r), imgtest::netpbm("giftopnm", fix("rose.gif"))), 0);
    // With no window, a query takes the depth as 32.
    Image q;
    EXPECT_EQ(IMG_read(fix("rose.xwd").c_str(), q.get(), 1), 1);
}

TEST(XwdFile, RoundTripsInBothByteOrders)
{
    if (!imgtest::have("xwdtopnm")) GTEST_SKIP() << "netpbm missing";
    zemtest::enter_scratch_dir();
    Image rose;
    ASSERT_EQ(IMG_read(fix("rose32.png").c_str(), rose.get(), 0), 1);
    Rgb ref = imgtest::colours(rose.r);
    for (int order : {0, 1}) {
        // The same 32-bit pixels in the byte order of either machine.
        Image img;
        // Each byte order works on its own pixels, since the swap below changes them in place and
        // rose must stay as read for the second turn.
        IMG_copy(img.get(), rose.get());
        img->byte_order = order;
        img->colors = nullptr;
        // Order 1 is the order the PNG reader leaves, order 0 has the four bytes of each pixel
        // reversed. The pixel values are the same numbers either way. The 70-pixel rows have no
        // padding, so one index runs through the image.
        if (order == 0)
            for (int i = 0; i < 70 * 46; i++) {
                unsigned char *p = img->data + 4 * i;
                std::swap(p[0], p[3]);
                std::swap(p[1], p[2]);
            }
        // 74 characters fill the info member, the longest window name that can be written from it.
        snprintf(img->info, sizeof(img->info), "%s", std::string(74, 'n').c_str());
        ASSERT_EQ(XWD_write("o.xwd", img.get()), 1);
        std::string f = zemtest::read_file("o.xwd");
        // The header size is 175, AF in hex. Its bytes are high byte first for both orders: the
        // byte order of the record concerns the pixels, not the header.
        EXPECT_EQ(f.substr(0, 4), std::string("\0\0\0\xAF", 4));   // 100 + 74 + 1
        EXPECT_EQ(imgtest::differ(imgtest::netpbm("xwdtopnm", "o.xwd"), ref), 0) << order;
        Image back;
        back->depth = 24;
        ASSERT_EQ(XWD_read("o.xwd", back.get(), 0), 1);
        EXPECT_EQ(back->byte_order, order);
        EXPECT_EQ(back->bits_pixel, 32);
        EXPECT_EQ(back->bytes_line, img->bytes_line);
        EXPECT_EQ(strlen(back->info), 74u);
        // The bytes come back as they were written, not turned to one order; byte_order tells how
        // to read them.
        EXPECT_EQ(0, memcmp(back->data, img->data, static_cast<size_t>(img->bytes_line) * 46));
        EXPECT_EQ(imgtest::differ(imgtest::colours(back.r), ref), 0);
    }
    // A table image written with 16-byte entries, one per colour, reads back
    // with its colours; bits per pixel 0 of a GIF record is written as 8.
    Image gif;
    ASSERT_EQ(IMG_read(fix("rose.gif").c_str(), gif.get(), 0), 1);
    ASSERT_EQ(XWD_write("g.xwd", gif.get()), 1);
    std::string f = zemtest::read_file("g.xwd");
    // A header of 100 bytes, the name GIF with its NUL, 256 entries of 16 bytes and one byte for
    // each of the 3220 pixels, 7420 in all.
    EXPECT_EQ(f.size(), 100 + 4 + 256 * 16 + 70u * 46);
    Image back;
    back->depth = 8;
    ASSERT_EQ(XWD_read("g.xwd", back.get(), 0), 1);
    EXPECT_EQ(imgtest::differ(imgtest::colours(back.r), imgtest::colours(gif.r)), 0);
}

TEST(XwdFile, BadInputIsRefusedWithAMessage)
{
    zemtest::enter_scratch_dir();
    std::string good = zemtest::read_file(fix("rose.xwd"));
    // Replaces one 32-bit field of the header, counted from 0 and stored high byte first. The text
    // is taken by value, so good stays whole and calls can be nested to change several fields.
    auto with = [](std::string s, int field, uint32_t v) {
        for (int i = 0; i < 4; i++) s[4 * field + i] = static_cast<char>(v >> (24 - 8 * i));
        return s;
    };
    // The fields changed are 0 header size, 1 version, 3 depth, 4 width, 5 height, 11 bits per
    // pixel, 12 bytes per line and 19 number of colours. The name "stdin" with its NUL ends at
    // 106, where the 12-byte colour entries begin, so a cut at 103 falls in the name and one at
    // 106 + 1200 after a hundred of the 252 colours.
    struct { const char *name; std::string text; int depth; const char *message; } rows[] = {
        {"empty", "", 8, "Unable to read dump file header"},
        {"cut in the header", good.substr(0, 60), 8, "Unable to read dump file header"},
        {"version 6", with(good, 1, 6), 8, "XWD file format version mismatch"},
        {"header size 99", with(good, 0, 99), 8, "XWD header size is too small."},
        {"header size 2^32-1", with(good, 0, 0xFFFFFFFF), 8, "XWD header size is too large."},
        {"24-bit dump on an 8-bit window", with(good, 3, 24), 8, "Incorrect depth: 24 > 8"},
        {"any dump without a window", good, 0, "Incorrect depth: 8 > 0"},
        {"cut in the name", good.substr(0, 103), 8, "Unable to read window name from dump file."},
        {"cut in the colours", good.substr(0, 106 + 100 * 12), 8, "Unable to read color map from dump file."},
        {"cut in the pixels", good.substr(0, good.size() - 1), 8, "Unable to read pixmap from dump file."},
        {"size 0", with(good, 4, 0), 8, "Invalid dump size"},
        {"size 65535x65535", with(with(with(good, 4, 65535), 5, 65535), 12, 65535), 8, "Invalid dump size"},
        {"rows short of the width", with(good, 12, 10), 8, "Invalid dump size"},
        {"bytes per line overflowing", with(good, 12, 0xFFFFFFF0), 8, "Invalid dump size"},
        {"ncolors 2^32-1", with(good, 19, 0xFFFFFFFF), 8, "Invalid dump size"},
        {"bits per pixel 3", with(good, 11, 3), 8, "Invalid dump size"},
    };
    for (const auto &r : rows) {
        zemtest::write_file("bad.xwd", r.text);
        Image img;
        // The depth stands for the window's and is set for each row; with 0 even the whole dump is
        // refused.
        img->depth = r.depth;
        testing::internal::CaptureStderr();
        int res = XWD_read("bad.xwd", img.get(), 0);
        std::string err = testing::internal::GetCapturedStderr();
        // XWD_read is called directly here, so what a refused read had already allocated is
        // released by the caller.
        if (!res) IMG_free(img.get());
        EXPECT_EQ(res, 0) << r.name;
        EXPECT_NE(err.find(r.message), std::string::npos) << r.name << ": " << err;
    }
    // A file of 16-byte entries cut in its pixels.
    Image gif;
    ASSERT_EQ(IMG_read(fix("rose.gif").c_str(), gif.get(), 0), 1);
    ASSERT_EQ(XWD_write("g.xwd", gif.get()), 1);
    std::string g = zemtest::read_file("g.xwd");
    // The pixels come last and take 3220 bytes, so taking off 10 leaves the header, the name and
    // all the colours whole.
    zemtest::write_file("g.xwd", g.substr(0, g.size() - 10));
    Image img;
    img->depth = 8;
    testing::internal::CaptureStderr();
    EXPECT_EQ(XWD_read("g.xwd", img.get(), 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to read pixmap from dump file."), std::string::npos);
    IMG_free(img.get());
    // Through IMG_read any other file reaches this reader and is refused.
    zemtest::write_file("text.txt", std::string(200, 't'));
    // The 200 letters are more than the 100 bytes of a header, so the header is read in full and
    // the file is refused at the version check.
    Image t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(IMG_read("text.txt", t.get(), 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("XWD file format version mismatch"), std::string::npos);
}
