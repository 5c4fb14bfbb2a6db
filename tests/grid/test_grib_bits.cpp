// GRIB number formats, the bit reader with its octet limit, the bit-map
// reader and the bad-value screen.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens a scratch file holding `bytes` as a GRIB slot.
int open_bytes(const std::vector<unsigned char> &bytes)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("bits.bin", std::string(bytes.begin(), bytes.end()));
    int type = GFILE_grib;
    return GRD_open("bits.bin", 0, &type);
}

// Opens `bytes` and primes the reader for `bits`-bit values from the
// first octet, with no octet limit.
int open_values(const std::vector<unsigned char> &bytes, int bits)
{
    int fd = open_bytes(bytes);
    GRIB_set_bpval(bits);
    GRIB_clear_bits();
    GRIB_set_bit_limit(-1);
    return fd;
}

struct FormatCase {
    char kind;              // 'i' IBM, 's' binary scale, 'e' IEEE
    unsigned char b[4];
    double expected;        // INFINITY: beyond float range
};

TEST(GribNumberFormats, DecodeTable)
{
    const FormatCase cases[] = {
        {'i', {0x41, 0x10, 0x00, 0x00}, 1.0},
        {'i', {0xC2, 0x64, 0x00, 0x00}, -100.0},
        {'i', {0x00, 0xFF, 0xFF, 0xFF}, 0.0},
        {'i', {0x80, 0x10, 0x00, 0x00}, -std::ldexp(1.0, -260)},   // underflows to -0
        {'i', {0x44, 0x01, 0x00, 0x00}, 256.0},
        {'i', {0x7F, 0xFF, 0xFF, 0xFF}, INFINITY},
        {'s', {0x80, 0x03}, 0.125},
        {'s', {0x00, 0x03}, 8.0},
        {'s', {0x00, 0x00}, 1.0},
        {'s', {0x80, 0x00}, 1.0},                                 // -0 is 2^0
        {'s', {0x00, 0x80}, INFINITY},                            // 2^128
        {'s', {0x7F, 0xFF}, INFINITY},
        {'s', {0xFF, 0xFF}, 0.0},
        {'e', {0x3F, 0x80, 0x00, 0x00}, 1.0},
        {'e', {0xC0, 0x00, 0x00, 0x00}, -2.0},
        {'e', {0x00, 0x80, 0x00, 0x00}, 0.0},
        {'e', {0x42, 0xC8, 0x00, 0x00}, 100.0},
        {'e', {0x43, 0x88, 0x70, 0x00}, 272.875},
        {'e', {0xBE, 0x00, 0x00, 0x00}, -0.125},
        {'e', {0x7F, 0x80, 0x00, 0x00}, INFINITY},                // no special values
    };
    for (const auto &c : cases) {
        float v = c.kind == 'i' ? GRIB_flt_conv(c.b)
                  : c.kind == 's' ? GRIB_scl_conv(c.b) : GRIB_ieee_float_conv(c.b);
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.b[0]) + " " +
                     std::to_string(c.b[1]));
        if (std::isinf(c.expected)) EXPECT_TRUE(std::isinf(v));
        else EXPECT_FLOAT_EQ(v, static_cast<float>(c.expected));
    }
}

TEST(GribBitReader, TwelveBitValuesThenEndOfFile)
{
    int fd = open_bytes({0xAB, 0xCD, 0xEF});
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRIB_set_bpval(12), 0);
    GRIB_clear_bits();
    GRIB_set_bit_limit(-1);
    EXPECT_EQ(GRIB_bit_read(fd), 0xABC);
    EXPECT_EQ(GRIB_bit_read(fd), 0xDEF);
    EXPECT_EQ(GRIB_get_data_bytes(), 3);
    // the accumulator is empty: the next value needs octets that are not there
    EXPECT_EQ(GRIB_bit_read(fd), -1);
    EXPECT_EQ(GRIB_bit_read(fd), -1);
    GRD_close(fd);
}

// Every width 1-31 over the same octets against a plain bit-by-bit reading,
// value by value and in runs of values.
TEST(GribBitReader, EveryWidthMatchesBitByBitReading)
{
    std::vector<unsigned char> bytes(64);
    unsigned x = 12345;
    for (auto &b : bytes) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
    int fd = open_bytes(bytes);
    ASSERT_GE(fd, 0);
    FILE *f = GRD_get_gfile(fd)->file;
    std::vector<int> want;
    for (int width = 1; width <= 31; width++) {
        SCOPED_TRACE(width);
        std::rewind(f);
        ASSERT_EQ(GRIB_set_bpval(width), 0);
        GRIB_clear_bits();
        GRIB_set_bit_limit(-1);
        const long nvals = static_cast<long>(bytes.size()) * 8 / width;
        for (long k = 0; k < nvals; k++) {
            long expect = 0;
            for (int i = 0; i < width; i++) {
                const long bit = k * width + i;
                expect = expect * 2 + ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
            }
            ASSERT_EQ(GRIB_bit_read(fd), expect) << "value " << k;
            want.push_back(static_cast<int>(expect));
        }
        // the same values in runs of 7, and nothing after the last
        std::rewind(f);
        GRIB_clear_bits();
        GRIB_set_bit_limit(-1);
        std::vector<int> got(want.size() + 7);
        long n = 0, r;
        while ((r = GRIB_bit_read_n(fd, got.data() + n, 7)) > 0) n += r;
        got.resize(static_cast<size_t>(n));
        EXPECT_EQ(got, want);
        want.clear();
    }
    GRD_close(fd);
}

// Value k of w bits from bit `start` of `bytes`, read bit by bit.
long bit_by_bit(const std::vector<unsigned char> &bytes, uint64_t start, int w, long k)
{
    long v = 0;
    for (int i = 0; i < w; i++) {
        const uint64_t bit = start + static_cast<uint64_t>(k) * w + i;
        v = v * 2 + ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return v;
}

std::vector<unsigned char> noise(size_t n)
{
    std::vector<unsigned char> bytes(n);
    unsigned x = 777;
    for (auto &b : bytes) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
    return bytes;
}

// The in-memory reader from every bit offset of an octet, every width,
// up to the very last octet: the octets sit in a block of exactly their
// size, so a read past it is a fault the sanitizer reports.
TEST(GribBitReader, MemoryReaderEveryOffsetAndWidthToTheLastOctet)
{
    const std::vector<unsigned char> bytes = noise(29);
    for (int w = 0; w <= 31; w++)
        for (uint64_t start = 0; start < 8; start++) {
            const long n = w ? static_cast<long>((bytes.size() * 8 - start) / w) : 5;
            std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size()]);
            std::copy(bytes.begin(), bytes.end(), exact.get());
            std::vector<uint32_t> out(static_cast<size_t>(n));
            GRIB_unpack_bits(exact.get(), bytes.size(), start, w, n, out.data());
            for (long k = 0; k < n; k++)
                ASSERT_EQ(out[k], static_cast<uint32_t>(bit_by_bit(bytes, start, w, k)))
                    << "width " << w << " offset " << start << " value " << k;
        }
}

// A stream longer than one read ahead: runs of values cross the refill
// in the middle of a value, after an odd number of bits, and an octet
// limit ends them in the middle of the second read.
TEST(GribBitReader, RunsAcrossTheReadAheadAndTheOctetLimit)
{
    const std::vector<unsigned char> bytes = noise((1 << 16) * 2 + 77);
    int fd = open_bytes(bytes);
    ASSERT_GE(fd, 0);
    FILE *f = GRD_get_gfile(fd)->file;
    for (int w : {5, 8, 13, 16, 24, 31}) {
        for (long limit : {-1L, 100001L}) {
            SCOPED_TRACE("width " + std::to_string(w) + " limit " + std::to_string(limit));
            std::rewind(f);
            GRIB_clear_bits();
            GRIB_set_bit_limit(limit);
            ASSERT_EQ(GRIB_set_bpval(3), 0);
            ASSERT_EQ(GRIB_bit_read(fd), bit_by_bit(bytes, 0, 3, 0));
            ASSERT_EQ(GRIB_set_bpval(w), 0);
            const uint64_t octets = limit < 0 ? bytes.size() : static_cast<uint64_t>(limit);
            const long want = static_cast<long>((octets * 8 - 3) / w);
            std::vector<int> got(static_cast<size_t>(want) + 1000);
            long n = 0, r;
            while ((r = GRIB_bit_read_n(fd, got.data() + n, 997)) > 0) n += r;
            ASSERT_EQ(n, want);
            for (long k = 0; k < n; k++) ASSERT_EQ(got[k], bit_by_bit(bytes, 3, w, k)) << "value " << k;
            EXPECT_EQ(GRIB_get_data_bytes(), static_cast<long>(limit < 0 ? bytes.size() : limit));
            EXPECT_EQ(GRIB_bit_read(fd), -1);
        }
    }
    GRD_close(fd);
}

// Runs of values stop where single reads would give -1: at the octet limit
// and at the end of the file, keeping what the accumulator holds.
TEST(GribBitReader, RunsStopAtTheOctetLimitAndTheEnd)
{
    int fd = open_values({0x12, 0x34, 0x56, 0x78, 0x9A}, 4);
    ASSERT_GE(fd, 0);
    GRIB_set_bit_limit(2);
    int out[10] = {};
    EXPECT_EQ(GRIB_bit_read_n(fd, out, 10), 4);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(GRIB_get_data_bytes(), 2);
    GRIB_set_bit_limit(-1);
    EXPECT_EQ(GRIB_bit_read_n(fd, out, 10), 6);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[5], 0xA);
    EXPECT_EQ(GRIB_bit_read_n(fd, out, 10), 0);
    GRD_close(fd);
}

TEST(GribBitReader, ZeroWidthReadsNothingAndBadWidthsFail)
{
    int fd = open_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_GE(fd, 0);
    GRIB_clear_bits();
    GRIB_set_bit_limit(-1);
    ASSERT_EQ(GRIB_set_bpval(0), 0);
    EXPECT_EQ(GRIB_bit_read(fd), 0);
    EXPECT_EQ(GRIB_bit_read(fd), 0);
    EXPECT_EQ(GRIB_get_data_bytes(), 0);
    for (int width : {32, 33, 255, -1}) {
        EXPECT_EQ(GRIB_set_bpval(width), -1) << width;
        EXPECT_EQ(GRIB_bit_read(fd), -1) << width;
        EXPECT_EQ(GRIB_get_data_bytes(), 0) << width;
    }
    // a 31-bit value of all ones is a value, not the failure mark
    ASSERT_EQ(GRIB_set_bpval(31), 0);
    EXPECT_EQ(GRIB_bit_read(fd), 0x7FFFFFFF);
    GRD_close(fd);
}

// The octet limit keeps the reader inside its section although the file
// goes on; the octets it already holds are still handed out.
TEST(GribBitReader, OctetLimitStopsAtSectionEnd)
{
    int fd = open_bytes({0x12, 0x34, 0x56, 0x78, 0x9A});
    ASSERT_GE(fd, 0);
    GRIB_set_bpval(4);
    GRIB_clear_bits();
    GRIB_set_bit_limit(2);
    const int expect[] = {1, 2, 3, 4, -1, -1};
    for (int e : expect) EXPECT_EQ(GRIB_bit_read(fd), e);
    EXPECT_EQ(GRIB_get_data_bytes(), 2);
    GRIB_set_bit_limit(-1);
    EXPECT_EQ(GRIB_bit_read(fd), 5);
    GRD_close(fd);
}

TEST(GribBitReader, BitMapBitsMostSignificantFirst)
{
    EXPECT_EQ(GRIB_BMB_read(), 1);   // no map: every point present
    const unsigned char map[] = {0xA0, 0x01};
    GRIB_set_bitmap(map, 2);
    std::vector<int> bits;
    for (int i = 0; i < 18; i++) bits.push_back(GRIB_BMB_read());
    const std::vector<int> expect = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                     0, 0};   // past the map: absent, never read
    EXPECT_EQ(bits, expect);
    GRIB_set_bmoff(7);
    EXPECT_EQ(GRIB_BMB_read(), 0);
    EXPECT_EQ(GRIB_BMB_read(), 0);
    GRIB_set_bitmap(nullptr, 0);
    EXPECT_EQ(GRIB_BMB_read(), 1);
}

// 8-bit values; `jumps` lists the positions whose value differs from the
// previous one by 200, every other value repeats its predecessor.
std::vector<unsigned char> jump_values(int count, const std::vector<int> &jumps)
{
    std::vector<unsigned char> v(count);
    unsigned char cur = 10;
    for (int i = 0; i < count; i++) {
        for (int j : jumps)
            if (j == i) cur = cur == 10 ? 210 : 10;
        v[i] = cur;
    }
    return v;
}

TEST(GribScreen, TripsOnTheSixthJumpWithinTwenty)
{
    GRIB_set_max_bad(5);
    EXPECT_EQ(GRIB_get_bad(), -9);
    int fd = open_values(jump_values(8, {1, 2, 3, 4, 5, 6}), 8);
    ASSERT_GE(fd, 0);
    GRIB_screen_start(128);
    GRIB_screen_row();
    for (int i = 0; i < 6; i++) {
        GRIB_bit_read(fd);
        EXPECT_EQ(GRIB_get_bad(), 0) << "value " << i;
    }
    GRIB_bit_read(fd);   // the sixth jump
    EXPECT_EQ(GRIB_get_bad(), 1);
    GRIB_bit_read(fd);
    EXPECT_EQ(GRIB_get_bad(), 1);   // stays until the next data block
    GRIB_screen_start(128);
    EXPECT_EQ(GRIB_get_bad(), 0);
    GRD_close(fd);

    // a run of values stops after the one that trips the screen
    fd = open_values(jump_values(8, {1, 2, 3, 4, 5, 6}), 8);
    ASSERT_GE(fd, 0);
    GRIB_screen_start(128);
    GRIB_screen_row();
    int out[8] = {};
    EXPECT_EQ(GRIB_bit_read_n(fd, out, 8), 7);
    EXPECT_EQ(GRIB_get_bad(), 1);
    EXPECT_EQ(GRIB_bit_read_n(fd, out, 8), 1);
    GRD_close(fd);
}

// Jumps older than 20 values leave the ring; the first value of a row is
// never compared with the last of the row before.
TEST(GribScreen, RingForgetsOldJumpsAndRowsStartFresh)
{
    GRIB_set_max_bad(5);
    // 5 jumps, 20 steady values, 1 jump: never more than 5 in the ring
    int fd = open_values(jump_values(40, {1, 2, 3, 4, 5, 26}), 8);
    ASSERT_GE(fd, 0);
    GRIB_screen_start(128);
    GRIB_screen_row();
    for (int i = 0; i < 30; i++) GRIB_bit_read(fd);
    EXPECT_EQ(GRIB_get_bad(), 0);

    GRD_close(fd);

    // rows of two equal values, each row 200 off the row before: nothing counts
    std::vector<int> row_starts;
    for (int i = 2; i < 40; i += 2) row_starts.push_back(i);
    fd = open_bytes(jump_values(40, row_starts));
    ASSERT_GE(fd, 0);
    GRIB_clear_bits();
    GRIB_screen_start(128);
    for (int row = 0; row < 20; row++) {
        GRIB_screen_row();
        GRIB_bit_read(fd);
        GRIB_bit_read(fd);
    }
    EXPECT_EQ(GRIB_get_bad(), 0);
    GRD_close(fd);
}

TEST(GribScreen, OffLeavesScreenStateAlone)
{
    for (int max : {0, -1}) {
        GRIB_set_max_bad(max);
        int fd = open_values(jump_values(30, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 8);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < 30; i++) GRIB_bit_read(fd);
        EXPECT_EQ(GRIB_get_bad(), -9) << max;
        GRD_close(fd);
    }
}

}  // namespace
