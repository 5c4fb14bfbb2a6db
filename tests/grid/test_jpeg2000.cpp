// JPEG 2000 code streams of GRIB data sections: sizes and samples of the
// fixtures' streams, and the streams that must be refused.
#include "grib2_builder.h"
#include "testutil.h"
#include "zemgrd.h"

#include <cstdlib>

namespace {

// The code stream of the first data section of a fixture.
std::string stream_of(const std::string &fixture)
{
    // Stays empty when the fixture has no section 7, which callers must rule out or let the
    // decoder refuse.
    std::string body;
    g2b::walk(zemtest::read_file(zemtest::fixture(fixture)), [&](int, int num, const unsigned char *sec, long len) {
        // The code stream follows the section's 5-octet head (4 of length, 1 of section number).
        // The empty check keeps the first data section when a file holds several.
        if (num == 7 && body.empty()) body.assign(reinterpret_cast<const char *>(sec) + 5, len - 5);
    });
    return body;
}

// The origin starts at -1 so that a test expecting 0 passes only if the decoder has set it.
struct Image {
    int result = -1, x0 = -1, y0 = -1, w = 0, h = 0;
    std::vector<int> samples;
};

Image decode(const std::string &code, long limit = 10000000)
{
    Image im;
    int *s = nullptr;
    im.result = JPEG2000_decode(reinterpret_cast<const unsigned char *>(code.data()), static_cast<long>(code.size()),
                                limit, &im.x0, &im.y0, &im.w, &im.h, &s);
    // The samples are copied before the decoder's array is freed. The cast makes the product a
    // long, so large sizes do not overflow int.
    if (s) im.samples.assign(s, s + static_cast<long>(im.w) * im.h);
    std::free(s);
    return im;
}

} // namespace

struct StreamCase { const char *fixture; int w, h; };

TEST(Jpeg2000, FixtureStreamsDecodeToTheirSize)
{
    const StreamCase cases[] = {
        {"grib2/eta_first_jpeg.grib2",      93,   65},   // the whole grid
        {"grib2/gfs_207_bitmap_jpeg.grib2", 3593, 1},    // the present points in one row
    };
    for (const StreamCase &c : cases) {
        const Image im = decode(stream_of(c.fixture));
        ASSERT_EQ(im.result, 0) << c.fixture;
        EXPECT_EQ(im.x0, 0);
        EXPECT_EQ(im.y0, 0);
        EXPECT_EQ(im.w, c.w) << c.fixture;
        EXPECT_EQ(im.h, c.h) << c.fixture;
        // Fatal on a mismatch, because samples[0] is read next.
        ASSERT_EQ(static_cast<long>(im.samples.size()), static_cast<long>(c.w) * c.h);
        int lo = im.samples[0], hi = lo;
        for (int v : im.samples) lo = std::min(lo, v), hi = std::max(hi, v);
        EXPECT_EQ(lo, 0) << c.fixture;   // packed values start at the reference
        EXPECT_GT(hi, 0) << c.fixture;
    }
}

TEST(Jpeg2000, RefusedStreams)
{
    const std::string good = stream_of("grib2/eta_first_jpeg.grib2");
    // An empty stream would be refused as well, so the cases built from it would pass without
    // testing anything.
    ASSERT_FALSE(good.empty());
    std::string garbage = good;
    // XOR with a nonzero value changes each byte it touches, here bytes 0, 7, 14 and so on.
    for (size_t i = 0; i < garbage.size(); i += 7) garbage[i] = static_cast<char>(garbage[i] ^ 0x5A);
    // The grid has 93 * 65 = 6045 samples. A limit of 100000 leaves room for it, while 6044 is one
    // too few, so the intact stream is refused by its size alone.
    const struct { const char *what; std::string code; long limit; } cases[] = {
        {"empty",               "",                                  100000},
        {"not a code stream",   "not a JPEG 2000 stream at all",     100000},
        {"cut in half",         good.substr(0, good.size() / 2),     100000},
        {"more samples than allowed", good,                          93 * 65 - 1},
        {"scrambled",           garbage,                             100000},
    };
    for (const auto &c : cases) {
        const Image im = decode(c.code, c.limit);
        EXPECT_EQ(im.result, -1) << c.what;
        EXPECT_TRUE(im.samples.empty()) << c.what;
    }
}
