// GRIB streams: finding products in raw and wrapped files, their ends,
// reference dates, edition 2 section framing and product copies.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"
#include "grid/grib_examples.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using gribtest::examples;

int open_grib(const std::string &path)
{
    int type = GFILE_grib;
    return GRD_open(path.c_str(), 0, &type);
}

long tell(int fd)
{
    return std::ftell(GRD_get_gfile(fd)->file);
}

std::string wmo_header()
{
    char h[20];
    std::memset(h, 'x', sizeof(h));
    GRIB_get_WMO_header(0, h);
    EXPECT_EQ(h[18], 'x');   // 18 characters and no terminator
    return std::string(h, 18);
}

// An edition 1 product whose stored length is `len` (octets 5-7), with
// `body` octets of filler after the indicator and no "7777".
std::string ed1_product(long len, int body)
{
    std::string p = "GRIB";
    p += static_cast<char>((len >> 16) & 0xFF);
    p += static_cast<char>((len >> 8) & 0xFF);
    p += static_cast<char>(len & 0xFF);
    p += '\1';
    p += std::string(body, '\x55');
    return p;
}

// The product p with its last four octets made the end marker "7777".
std::string ended(std::string p)
{
    p.replace(p.size() - 4, 4, "7777");
    return p;
}

// An edition 2 indicator with total length `len`.
std::string ed2_indicator(unsigned long long len, int discipline = 0)
{
    std::string p = "GRIB";
    p += '\0';
    p += '\0';
    p += static_cast<char>(discipline);
    p += '\2';
    for (int i = 7; i >= 0; i--) p += static_cast<char>((len >> (8 * i)) & 0xFF);
    return p;
}

std::string section(int num, long len, char fill = '\x11')
{
    std::string s;
    for (int i = 3; i >= 0; i--) s += static_cast<char>((len >> (8 * i)) & 0xFF);
    s += static_cast<char>(num);
    if (len > 5) s += std::string(len - 5, fill);
    return s;
}

struct Step {
    int itype;
    const char *header;
    int version;
    long end;
};

struct WrapCase {
    const char *file;
    std::vector<Step> steps;
};

// Each product of each wrapping fixture is found with its wrapping and
// bulletin header, and GRIB_next leaves the stream where the next begins.
TEST(GribStream, WrappingFixturesStepProductByProduct)
{
    const char *raw = "GRIB01 KXXX 010000";
    const WrapCase cases[] = {
        {"raw_mixed.grib", {{4, raw, 1, 1126}, {4, raw, 2, 2314}, {4, raw, 1, 3414}}},
        {"ldm.grib", {{2, "GRIB01 KWBC 061200", 1, 1135}, {2, "GRIB02 KWBC 061212", 2, 2358}}},
        {"own_then_raw.grib",
         {{1, "GRIB01 KOWN 061200", 1, 1128}, {4, raw, 1, 2228}, {1, "GRIB02 KOWN 061212", 2, 3447}}},
        {"old_own.grib", {{3, "GRIB01 KOLD 061200", 1, 1143}, {3, "GRIB01 KOLD 061206", 1, 2286}}},
        {"edition0.grib", {{4, raw, 0, 1068}, {4, raw, 0, 2136}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        int fd = open_grib(zemtest::fixture(std::string("grib/") + c.file));
        ASSERT_GE(fd, 0);
        for (size_t i = 0; i < c.steps.size(); i++) {
            SCOPED_TRACE(i);
            const Step &s = c.steps[i];
            ASSERT_EQ(GRIB_header(fd), 1);
            EXPECT_EQ(GRD_get_gfile(fd)->itype, s.itype);
            EXPECT_EQ(wmo_header(), std::string(s.header).substr(0, 18));
            EXPECT_EQ(GRIB_get_version(), s.version);
            EXPECT_EQ(std::memcmp(GRIB_get_data_ptr(), "GRIB", 4), 0);
            EXPECT_EQ(GRIB_get_type(fd), 'B');   // octet 3 of the block in hand
            EXPECT_EQ(GRIB_next(fd, 1), s.end);
            EXPECT_EQ(tell(fd), s.end);
        }
        EXPECT_EQ(GRIB_header(fd), -1);
        GRD_close(fd);
    }
}

// A raw first product makes every later one raw: the search passes over
// the wrapping of the next, whose header stays the placeholder.
TEST(GribStream, RawFirstProductKeepsLaterProductsRaw)
{
    zemtest::enter_scratch_dir();
    const std::string p1 = zemtest::read_file(examples + "regular_latlon_surface.grib1").substr(0, 1100);
    const std::string wrap = std::string("\x01\r\r\n7\r\r\nYUXX KWBC 061200\r\r\n");
    zemtest::write_file("mix.grib", p1 + wrap + p1 + "\r\r\n\x03" + wrap + p1 + "\r\r\n\x03");
    int fd = open_grib("mix.grib");
    ASSERT_GE(fd, 0);
    const long w = static_cast<long>(wrap.size());
    for (long end : {1100L, 1100L + w + 1100, 1100L + w + 1104 + w + 1100}) {
        ASSERT_EQ(GRIB_header(fd), 1);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, 4);
        EXPECT_EQ(wmo_header(), "GRIB01 KXXX 010000");
        EXPECT_EQ(GRIB_next(fd, 1), end);
    }
    // only the LDM trailer is left
    EXPECT_EQ(GRIB_header(fd), -1);
    GRD_close(fd);
}

// The search resumes one character after a mismatch, so a product right
// after a stray 'G' or 'B' (or a cut-off "GRI") is found.
TEST(GribStream, SearchFindsProductAfterDecoys)
{
    zemtest::enter_scratch_dir();
    const std::string p1 = zemtest::read_file(examples + "regular_latlon_surface.grib1");
    for (std::string prefix : {"B", "GG", "GRI", "BUF", "BGRIGRIx", "\x03\r\n"}) {
        SCOPED_TRACE(prefix);
        zemtest::write_file("d.grib", prefix + p1);
        int fd = open_grib("d.grib");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        EXPECT_EQ(tell(fd), static_cast<long>(prefix.size()) + 8);
        EXPECT_EQ(GRIB_get_version(), 1);
        GRD_close(fd);
    }
}

// An own header line loses its last three characters; a line of three or
// fewer leaves an empty header, not a cut before the text.  The 18
// characters handed out hold nothing of the longer header found before.
TEST(GribStream, ShortOwnHeaderLines)
{
    zemtest::enter_scratch_dir();
    const std::string p1 = zemtest::read_file(examples + "regular_latlon_surface.grib1");
    zemtest::write_file("raw.grib", p1);
    const struct {
        const char *line;
        const char *header;
    } cases[] = {{"** A\n", ""}, {"** AB\n", ""}, {"** ABC\n", ""}, {"** ABCD\n", "A"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        int raw = open_grib("raw.grib");
        ASSERT_GE(raw, 0);
        ASSERT_EQ(GRIB_header(raw), 1);
        EXPECT_EQ(wmo_header(), "GRIB01 KXXX 010000");
        GRD_close(raw);
        zemtest::write_file("h.grib", c.line + p1);
        int fd = open_grib("h.grib");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, 1);
        std::string expect = c.header;
        expect.resize(18, '\0');
        EXPECT_EQ(wmo_header(), expect);
        GRD_close(fd);
    }
}

struct LengthCase {
    std::string product;
    long end;   // what GRIB_next gives with the stream after the indicator
};

// Stored lengths that cannot be right (edition 1 below 8, edition 2
// below 16), that run past the end of the file or that do not end at
// "7777" answer with the offset after the indicator, so stepping goes on
// with a search from there instead of losing the products after it.
// Every length edition 1's 24 bits hold is followed when the file holds
// the product.
TEST(GribStream, ProductLengthsInvalidAndValid)
{
    zemtest::enter_scratch_dir();
    const LengthCase cases[] = {
        {ed1_product(0, 40), 8},
        {ed1_product(7, 40), 8},
        {ed1_product(2000001, 40), 8},         // past the end of the file
        {ed1_product(0xFFFFFF, 40), 8},
        {ed1_product(8, 40), 8},
        {ended(ed1_product(40, 32)), 40},
        {ed1_product(40, 32), 8},              // no "7777" where it ends
        {ended(ed1_product(30, 32)), 8},       // "7777" further on than its length
        {ended(ed1_product(2000001, 2000001 - 8)), 2000001},
        {ended(ed1_product(0xFFFFFF, 0xFFFFFF - 8)), 0xFFFFFF},
        {ed2_indicator(0) + std::string(40, '\x55'), 16},
        {ed2_indicator(15) + std::string(40, '\x55'), 16},
        {ed2_indicator(1ULL << 62) + std::string(40, '\x55'), 16},
        {ed2_indicator(16) + std::string(40, '\x55'), 16},
        {ended(ed2_indicator(50) + std::string(34, '\x55')), 50},
        {ed2_indicator(50) + std::string(34, '\x55'), 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        zemtest::write_file("len.grib", c.product + ed1_product(20, 12));
        int fd = open_grib("len.grib");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        EXPECT_EQ(GRIB_next(fd, 0), c.end);
        EXPECT_EQ(tell(fd), GRIB_get_version() == 2 ? 16 : 8);
        EXPECT_EQ(GRIB_next(fd, 1), c.end);
        if (c.end < static_cast<long>(c.product.size())) {
            // the product after it is still found
            ASSERT_EQ(GRIB_header(fd), 1);
            EXPECT_EQ(GRIB_get_version(), 1);
            EXPECT_EQ(tell(fd), static_cast<long>(c.product.size()) + 8);
        }
        GRD_close(fd);
    }
}

// The old own wrapping gives the product's length on its first line: the
// end lies one octet after it, however long the product; lengths that end
// before the indicator go on after it, and lengths that end past the end
// of the file have no end.
TEST(GribStream, OldOwnWrappingLengths)
{
    zemtest::enter_scratch_dir();
    const std::string wrap = "\x01\r\r\n001\r\r\nYUXX KOLD 021200\r\r\n";
    const std::string small = ended(ed1_product(40, 32));
    const std::string big = ended(ed1_product(2500000, 2500000 - 8));
    const long body = static_cast<long>(wrap.size() + small.size());
    const long big_body = static_cast<long>(wrap.size() + big.size());
    struct {
        std::string length;
        const std::string &product;
        long end;   // -2: the offset after the indicator, -3: one after the stated end
    } cases[] = {
        {std::to_string(body), small, -3},
        {std::to_string(big_body), big, -3},
        {"-5", small, -2},
        {"0", small, -2},
        {"-50", small, -1},   // before the start of the file
        {std::to_string(body + 2), small, -1},
        {"3000000", big, -1},
        {"99999999999999999999999999", small, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const std::string line = "GRIB: " + c.length + "\n";
        zemtest::write_file("o.grib", line + wrap + c.product + "\n");
        int fd = open_grib("o.grib");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, 3);
        EXPECT_EQ(wmo_header(), std::string("YUXX KOLD 021200\0\0", 18));
        const long after = tell(fd);
        long expect = c.end == -2 ? after : -1;
        if (c.end == -3) expect = static_cast<long>(line.size()) + std::stol(c.length) + 1;
        EXPECT_EQ(GRIB_next(fd, 1), expect);
        GRD_close(fd);
    }
}

// Products without a stored length end at "7777": the next one begins at
// a 'G' or 'B', or after a '*' or ETX; one without "777" has no end.
TEST(GribStream, ScannedProductEnds)
{
    zemtest::enter_scratch_dir();
    const std::string body = "GRIB" + std::string(30, '\x21');
    struct {
        std::string text;
        long end;
    } cases[] = {
        {body + "7777GRIB", 38},
        {body + "7777\r\n*\r\n", 41},
        {body + "7777\x03", 39},
        {body + "77777777xyBUFR", 44},
        {body + "7777", 38},          // last product: the end of the file
        {body + "77x7", -1},
        {body, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        zemtest::write_file("scan.grib", c.text);
        int fd = open_grib("scan.grib");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        EXPECT_EQ(GRIB_next(fd, 0), c.end);
        EXPECT_EQ(tell(fd), 8);   // where 0 leaves the stream after the indicator
        EXPECT_EQ(GRIB_get_version(), 0);
        GRD_close(fd);
    }
}

struct DateCase {
    std::string file;
    int grid, year, month, day, hour;
};

TEST(GribStream, ReferenceDateOfFirstProduct)
{
    const DateCase cases[] = {
        {examples + "regular_latlon_surface.grib1", 1, 2008, 2, 6, 12},
        {examples + "eta.grb", 2, 2004, 12, 8, 12},
        {examples + "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", 1, 2010, 5, 24, 0},
        {zemtest::fixture("grib/ldm.grib"), 1, 2008, 2, 6, 12},
        {zemtest::fixture("grib/edition0.grib"), 10, 2008, 2, 6, 12},   // centre 98
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        int fd = open_grib(c.file);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        GRD_info info{};
        DATE_init(&info.date);
        info.date.sec = 0;
        ASSERT_EQ(GRIB_get_info(fd, &info), 0);
        EXPECT_EQ(GRD_get_gfile(fd)->grid, c.grid);
        EXPECT_EQ(info.date.year, c.year);
        EXPECT_EQ(info.date.month, c.month);
        EXPECT_EQ(info.date.day, c.day);
        EXPECT_EQ(info.date.hour, c.hour);
        EXPECT_EQ(info.date.min, 0);
        EXPECT_NE(info.datim[0], '\0');
        GRD_close(fd);
    }
    // a product cut short after its indicator has no date
    zemtest::enter_scratch_dir();
    zemtest::write_file("cut.grib", ed1_product(100, 20));
    int fd = open_grib("cut.grib");
    ASSERT_EQ(GRIB_header(fd), 1);
    GRD_info info{};
    EXPECT_EQ(GRIB_get_info(fd, &info), -1);
    GRD_close(fd);
}

// The first message of eta.grb: sections 1, 3 to 7, then "7777".
TEST(GribStream, SectionFramingOfEdition2Message)
{
    int fd = open_grib(examples + "eta.grb");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(GRIB_header(fd), 1);
    ASSERT_EQ(GRIB_get_version(), 2);
    EXPECT_EQ(GRIB_get_discipline(), 0);
    const long start = tell(fd) - 16;
    const long end = GRIB_next(fd, 0);
    std::vector<int> sects;
    while (GRIB_read_section(fd) == 1) {
        sects.push_back(GRIB_get_sect());
        const long at = tell(fd);
        EXPECT_EQ(GRIB_get_data(0)[4], GRIB_get_sect());
        GRIB_skip_section(fd);
        EXPECT_EQ(tell(fd), at + GRIB_get_slen() - 5);
    }
    EXPECT_EQ(sects, (std::vector<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(GRIB_get_sect(), -1);
    EXPECT_EQ(tell(fd), end);
    EXPECT_GT(end, start);
    GRD_close(fd);
}

struct SectionCase {
    const char *what;
    std::string body;       // after the indicator
    long total;             // stored total length; 0: the true one
    std::vector<int> sects; // sections accepted
    int last;               // GRIB_get_sect() at the end
};

TEST(GribStream, SectionFramingRefusesBadLengths)
{
    zemtest::enter_scratch_dir();
    const SectionCase cases[] = {
        {"good", section(1, 21) + section(3, 30) + "7777", 0, {1, 3}, -1},
        {"length below 5", section(1, 21) + section(3, 4) + std::string(30, 'x') + "7777", 0, {1}, -2},
        {"length 0", section(1, 0) + std::string(30, 'x') + "7777", 0, {}, -2},
        {"past the message", section(1, 21) + section(3, 200).substr(0, 5) + std::string(30, 'x') + "7777", 0,
         {1}, -2},
        {"message longer than the file", section(1, 21) + section(3, 30), 500, {1, 3}, -2},
        {"section 9", section(1, 21) + section(9, 10) + "7777", 0, {1}, 9},
        {"cut in a header", section(1, 21) + std::string("\0\0", 2), 100, {1}, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const long total = c.total ? c.total : 16 + static_cast<long>(c.body.size());
        zemtest::write_file("s.grib", ed2_indicator(total) + c.body);
        int fd = open_grib("s.grib");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRIB_header(fd), 1);
        std::vector<int> sects;
        while (GRIB_read_section(fd) == 1) {
            sects.push_back(GRIB_get_sect());
            GRIB_skip_section(fd);
        }
        EXPECT_EQ(sects, c.sects);
        EXPECT_EQ(GRIB_get_sect(), c.last);
        GRD_close(fd);
    }
}

struct CopyCase {
    const char *file;
    long pos;   // cur_pos of the product
    long len;
};

// A copy runs from the product's start (its wrapping included) to its end
// (its trailer included).
TEST(GribStream, ProductCopiesWithWrapping)
{
    const CopyCase cases[] = {
        {"ldm.grib", 0, 1135},
        {"ldm.grib", 1135, 1223},
        {"raw_mixed.grib", 26, 1100},
        {"own_then_raw.grib", 1128, 1100},
        {"old_own.grib", 1143, 1143},
        {"edition0.grib", 1068, 1068},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.pos));
        const std::string path = zemtest::fixture(std::string("grib/") + c.file);
        const std::string whole = zemtest::read_file(path);
        int fd = open_grib(path);
        ASSERT_GE(fd, 0);
        GRD_set_cur_pos(fd, c.pos);
        char *copy = nullptr;
        int size = 0;
        ASSERT_EQ(GRIB_get_raw(fd, &copy, &size), c.len);
        EXPECT_EQ(size, c.len);
        EXPECT_EQ(std::string(copy, size), whole.substr(c.pos, c.len));
        EXPECT_EQ(tell(fd), c.pos);
        std::free(copy);

        // into the caller's buffer: its capacity must hold the product
        std::vector<char> buf(c.len);
        char *p = buf.data();
        size = static_cast<int>(c.len) - 1;
        EXPECT_EQ(GRIB_get_raw(fd, &p, &size), -1);
        size = static_cast<int>(c.len);
        EXPECT_EQ(GRIB_get_raw(fd, &p, &size), c.len);
        EXPECT_EQ(std::string(buf.data(), c.len), whole.substr(c.pos, c.len));
        GRD_close(fd);
    }
}

// A copy holds a product of any length edition 1 allows, raw or in the
// old own wrapping, and never more than the file holds: an own bulletin
// whose file ends before its trailer octet is copied as far as it goes,
// its size and the result alike.
TEST(GribStream, ProductCopiesOfAnyLength)
{
    zemtest::enter_scratch_dir();
    const std::string big = ended(ed1_product(2500000, 2500000 - 8));
    const std::string wrap = "\x01\r\r\n001\r\r\nYUXX KOLD 021200\r\r\n";
    const std::string files[] = {
        big,
        "GRIB: " + std::to_string(wrap.size() + big.size()) + "\n" + wrap + big + "\n",
        "** YUXX KOLD 021200 AB\n" + big,
    };
    for (const std::string &file : files) {
        SCOPED_TRACE(file.substr(0, 6));
        zemtest::write_file("c.grib", file);
        int fd = open_grib("c.grib");
        ASSERT_GE(fd, 0);
        GRD_set_cur_pos(fd, 0);
        char *copy = nullptr;
        int size = 0;
        ASSERT_EQ(GRIB_get_raw(fd, &copy, &size), static_cast<int>(file.size()));
        EXPECT_EQ(size, static_cast<int>(file.size()));
        EXPECT_TRUE(std::string(copy, size) == file);
        std::free(copy);
        GRD_close(fd);
    }
}

TEST(GribStream, ProductCopiesRefused)
{
    zemtest::enter_scratch_dir();
    const std::string body = "GRIB" + std::string(30, '\x21');
    const std::string files[] = {
        "no product here",
        body,                              // no end
        ed1_product(40, 10),               // shorter than its length: damaged, no copy
    };
    int expect[] = {-1, -1, -1};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        zemtest::write_file("c.grib", files[i]);
        int fd = open_grib("c.grib");
        ASSERT_GE(fd, 0);
        GRD_set_cur_pos(fd, 0);
        char *copy = nullptr;
        int size = 0;
        EXPECT_EQ(GRIB_get_raw(fd, &copy, &size), expect[i]);
        std::free(copy);
        GRD_close(fd);
    }
}

}  // namespace
