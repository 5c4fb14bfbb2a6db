// Line readers, byte order, value packing and WMO pseudo identifiers.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <cctype>
#include "core/child_run.h"
#include "zem.h"
#include "core_int.h"

namespace {

// A stream over the given bytes.
FilePtr stream_of(const std::string &bytes)
{
    FILE *f = tmpfile();
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        rewind(f);
    }
    return FilePtr(f);
}

bool little_endian_host()
{
    unsigned int one = 1;
    return *reinterpret_cast<unsigned char *>(&one) == 1;
}

} // namespace

TEST(Tools, FgetlineStepsOverOneNewlinePerCall)
{
    struct Row { std::string text; std::vector<std::pair<int, std::string>> reads; };
    const Row rows[] = {
        {"A\n\nB\n", {{1, "A"}, {0, ""}, {1, "B"}, {-1, "B"}}},
        {"\nB", {{1, "B"}, {-1, "B"}}},
        {"AB\r\nC", {{3, "AB\r"}, {1, "C"}, {-1, "C"}}},
        {"", {{-1, "keep"}}},
        {"\n", {{-1, "keep"}}},
        {"\n\n\n", {{0, ""}, {0, ""}, {-1, ""}}},
    };
    for (const Row &r : rows) {
        FilePtr f = stream_of(r.text);
        char buf[FGETLINE_LEN + 1] = "keep";
        for (const auto &[want, text] : r.reads) {
            EXPECT_EQ(fgetline(f.get(), buf), want) << r.text;
            EXPECT_STREQ(buf, text.c_str()) << r.text;
        }
    }
}

TEST(Tools, LongLinesComeBackInPieces)
{
    FilePtr f = stream_of(std::string(200, 'x') + "\nnext\n");
    char buf[FGETLINE_LEN + 1];
    EXPECT_EQ(fgetline(f.get(), buf), 160);
    EXPECT_EQ(fgetline(f.get(), buf), 40);
    EXPECT_EQ(fgetline(f.get(), buf), 4);
    EXPECT_STREQ(buf, "next");

    // The sized readers never write past len + 1 bytes.
    FilePtr g = stream_of("abcdefgh\n\nxy\n");
    auto small = std::make_unique<char[]>(5);
    EXPECT_EQ(fgetnline(g.get(), small.get(), 4), 4);
    EXPECT_STREQ(small.get(), "abcd");
    EXPECT_EQ(fgetstring(g.get(), small.get(), 4), 1);
    EXPECT_STREQ(small.get(), "efgh");
    EXPECT_EQ(fgetstring(g.get(), small.get(), 4), 0);
    EXPECT_STREQ(small.get(), "");
    EXPECT_EQ(fgetnline(g.get(), small.get(), 4), 2);
    EXPECT_EQ(fgetnline(g.get(), small.get(), 4), -1);
    EXPECT_EQ(fgetline(nullptr, small.get()), -1);
}

TEST(Tools, RawStringCleansControlsAndEndsAtCarriageReturn)
{
    FilePtr f = stream_of("AB\tC\r\nx\x01y \xe9z\nP\rQ\n");
    char buf[40];
    EXPECT_EQ(fget_rawstring(f.get(), buf, 39), 1);
    EXPECT_STREQ(buf, "AB C");
    EXPECT_EQ(fget_rawstring(f.get(), buf, 39), 1);
    EXPECT_STREQ(buf, "x y  z");
    EXPECT_EQ(fget_rawstring(f.get(), buf, 39), 1);
    EXPECT_STREQ(buf, "P");
    EXPECT_EQ(fget_rawstring(f.get(), buf, 39), -1);
}

TEST(Tools, CutlineReadsWholeLinesAndKeepsTheirStart)
{
    // Every call takes one line and its newline: an empty line is one
    // read, and the rest of a long line never comes back as a line.
    struct Row { std::string text; std::vector<std::pair<int, std::string>> reads; };
    const Row rows[] = {
        {"A\n\nB\n", {{1, "A"}, {0, ""}, {1, "B"}, {-1, "B"}}},
        {"abcdefgh\nxy", {{4, "abcd"}, {2, "xy"}, {-1, "xy"}}},
        {"AB\r\n\n", {{3, "AB\r"}, {0, ""}, {-1, ""}}},
        {"", {{-1, "keep"}}},
    };
    for (const Row &r : rows) {
        FilePtr f = stream_of(r.text);
        char buf[5] = "keep";
        for (const auto &[want, text] : r.reads) {
            EXPECT_EQ(fget_cutline(f.get(), buf, 4), want) << r.text;
            EXPECT_STREQ(buf, text.c_str()) << r.text;
        }
    }
    char buf[5];
    EXPECT_EQ(fget_cutline(nullptr, buf, 4), -1);
}

TEST(Tools, SkiplineDiscardsTheRestOfTheLine)
{
    FilePtr f = stream_of("head rest\nsecond\nthird\n\nfifth\n");
    char buf[FGETLINE_LEN + 1];
    // Right after a reader the stream stands at a newline: nothing goes.
    EXPECT_EQ(fgetline(f.get(), buf), 9);
    EXPECT_EQ(fskipline(f.get()), 0);
    EXPECT_EQ(fgetline(f.get(), buf), 6);
    EXPECT_STREQ(buf, "second");
    // Mid-line it drops the rest and the newline.
    char three[4];
    EXPECT_EQ(fgetnline(f.get(), three, 3), 3);
    EXPECT_EQ(fskipline(f.get()), 0);
    // An empty line right after the skip is stepped over by the reader.
    EXPECT_EQ(fgetline(f.get(), buf), 5);
    EXPECT_STREQ(buf, "fifth");
    EXPECT_EQ(fskipline(f.get()), 0);
    EXPECT_EQ(fgetc(f.get()), '\n');
    EXPECT_EQ(fskipline(f.get()), -1);
}

TEST(Tools, InterpolationAndFswap)
{
    EXPECT_FLOAT_EQ(linear_interp(5, 0, 10, 100, 200), 150.0f);
    EXPECT_FLOAT_EQ(linear_interp(850, 1000, 700, 20, -10), 5.0f);
    float a = 1.5f, b = -2.0f;
    EXPECT_EQ(fswap(&a, &b), 0);
    EXPECT_EQ(a, -2.0f);
    EXPECT_EQ(b, 1.5f);
}

TEST(Tools, Float2intPacksDecadeAndTwoDigits)
{
    struct Row { float x; int want; };
    const Row rows[] = {
        {250.0f, 225}, {273.15f, 227}, {10.0f, 110}, {2.5f, 25}, {1.0f, 10},
        {0.5f, 950}, {0.6f, 960}, {0.25f, 925}, {-0.5f, -950}, {0.0f, 0},
        {0.06f, 859}, {99.9f, 199}, {12345.0f, 412}, {-250.0f, -225}, {0.001f, 710},
    };
    for (const Row &r : rows) EXPECT_EQ(float2int(r.x), r.want) << r.x;

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float x : bad) EXPECT_EQ(float2int(x), 0) << x;
}

TEST(Tools, SwappingIsOnUntilSetup)
{
    if (!little_endian_host()) GTEST_SKIP() << "expectations written for a little-endian host";
    FilePtr f = stream_of(std::string("\x01\x02\x03\x04\x01\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09", 15));
    uint32_t l = 0;
    EXPECT_EQ(fread_long_swap(reinterpret_cast<unsigned char *>(&l), f.get()), 1);
    EXPECT_EQ(l, 0x01020304u);
    uint16_t s = 0;
    EXPECT_EQ(fread_short_swap(reinterpret_cast<unsigned char *>(&s), f.get()), 1);
    EXPECT_EQ(s, 0x0102);
    uint64_t d = 0;
    EXPECT_EQ(fread_double_swap(reinterpret_cast<unsigned char *>(&d), f.get()), 1);
    EXPECT_EQ(d, 0x0102030405060708u);
    // A short read leaves the value and reports nothing read.
    l = 7;
    EXPECT_EQ(fread_long_swap(reinterpret_cast<unsigned char *>(&l), f.get()), 0);
}

TEST(Tools, SwapSetupChoosesByDataOrder)
{
    if (!little_endian_host()) GTEST_SKIP() << "expectations written for a little-endian host";
    struct Row { int flag; int want; };
    const Row rows[] = {{1, 0}, {2, -1}, {-1, -1}, {0, 0}, {7, 0}};
    for (const Row &r : rows) {
        EXPECT_EQ(swap_setup(r.flag), 0);
        unsigned char v[4] = {1, 2, 3, 4};
        EXPECT_EQ(swap_long(v), r.want) << r.flag;
        const unsigned char swapped[4] = {4, 3, 2, 1}, plain[4] = {1, 2, 3, 4};
        EXPECT_EQ(memcmp(v, r.want == 0 ? swapped : plain, 4), 0) << r.flag;
    }

    swap_setup(1);
    unsigned char shorts[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(swap_shorts(shorts, 3), 0);
    const unsigned char shorts_want[6] = {2, 1, 4, 3, 6, 5};
    EXPECT_EQ(memcmp(shorts, shorts_want, 6), 0);
    unsigned char longs[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swap_longs(longs, 2), 0);
    const unsigned char longs_want[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(memcmp(longs, longs_want, 8), 0);
    unsigned char dbl[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swap_double(dbl), 0);
    const unsigned char dbl_want[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(memcmp(dbl, dbl_want, 8), 0);
    unsigned char sh[2] = {1, 2};
    EXPECT_EQ(swap_short(sh), 0);
    EXPECT_EQ(sh[0], 2);

    // Little-endian data: nothing swaps, the readers still read.
    swap_setup(2);
    EXPECT_EQ(swap_longs(longs, 2), -1);
    EXPECT_EQ(swap_shorts(shorts, 3), -1);
    FilePtr f = stream_of(std::string("\x01\x02\x03\x04", 4));
    uint32_t l = 0;
    EXPECT_EQ(fread_long_swap(reinterpret_cast<unsigned char *>(&l), f.get()), 1);
    EXPECT_EQ(l, 0x04030201u);
}

TEST(Tools, WritersSwapTheCallersCopy)
{
    if (!little_endian_host()) GTEST_SKIP() << "expectations written for a little-endian host";
    FilePtr f(tmpfile());
    ASSERT_TRUE(f);
    swap_setup(1);
    uint32_t l = 0x01020304u;
    uint16_t s = 0x0506;
    EXPECT_EQ(fwrite_long_swap(reinterpret_cast<unsigned char *>(&l), f.get()), 1);
    EXPECT_EQ(fwrite_short_swap(reinterpret_cast<unsigned char *>(&s), f.get()), 1);
    EXPECT_EQ(l, 0x04030201u);  // left in file order
    swap_setup(2);
    uint16_t t = 0x0708;
    EXPECT_EQ(fwrite_short_swap(reinterpret_cast<unsigned char *>(&t), f.get()), 1);
    EXPECT_EQ(t, 0x0708);
    rewind(f.get());
    unsigned char bytes[8] = {};
    ASSERT_EQ(fread(bytes, 1, 8, f.get()), 8u);
    const unsigned char want[8] = {1, 2, 3, 4, 5, 6, 8, 7};
    EXPECT_EQ(memcmp(bytes, want, 8), 0);
}

TEST(Tools, WmoToId)
{
    struct Row { int wmo; const char *id; };
    const Row rows[] = {
        {72530, "K2530"}, {25123, "U5123"}, {35123, "X5123"}, {1234, "EN234"}, {41150, "OB150"},
        {99500, "99500"}, {5000, "05000"}, {67754, "67754"}, {94050, "94050"}, {94100, "Y4100"},
        {40350, "OE350"}, {41170, "OE170"}, {51234, "Z1234"}, {91725, "N1725"}, {0, "00000"},
        {-5, "-00005"}, {123456, "123456"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const Row &r : rows) {
        char id[12];
        EXPECT_EQ(wmo_to_id(id, r.wmo), 0);
        EXPECT_STREQ(id, r.id) << r.wmo;
    }
}

TEST(Tools, IdToWmo)
{
    struct Row { const char *id; int wmo; int ret; };
    const Row rows[] = {
        {"K2530", 72530, 0}, {"X5123", 35123, 0}, {"Z1234", 51234, 0}, {"DR050", 61050, 0},
        {"OE350", 40350, 0}, {"OE100", 41100, 0}, {"OE300", 300, 0}, {"QQ123", 123, 0},
        {"k2530", 530, 0}, {"UK123", 20000, 0}, {"ZM123", 44123, 0}, {"Y4100", 94100, 0},
        {"72530", 72530, -1}, {"KORD", 99999, -1}, {"7253A", 99999, -1}, {"K25300", 99999, -1},
        {"KA53O", 99999, -1}, {"", 99999, -1},
    };
    for (const Row &r : rows) {
        int wmo = 0;
        EXPECT_EQ(id_to_wmo(r.id, &wmo), r.ret) << r.id;
        EXPECT_EQ(wmo, r.wmo) << r.id;
    }
}

TEST(Tools, EveryPrefixedNumberReadsBack)
{
    int prefixed = 0;
    for (int n = 0; n <= 99999; n++) {
        char id[12];
        wmo_to_id(id, n);
        if (std::isdigit(static_cast<unsigned char>(id[0]))) continue;
        prefixed++;
        int back = -1;
        ASSERT_EQ(id_to_wmo(id, &back), 0) << id;
        ASSERT_EQ(back, n) << id;
    }
    EXPECT_GT(prefixed, 60000);
}

// A number of a text file is the whole word or none: a cut or garbled
// number ("10%5.91", "11775" cut to "11" is caught elsewhere) is refused,
// never read as its leading digits, and so is NaN, infinity or a number a
// float cannot hold.  The format's missing-value marker is a number.
TEST(Tools, NumbersAreWholeTokens)
{
    const struct {
        const char *text;
        bool is_float, is_int;
        float value;
    } rows[] = {
        {"1025.91", true, false, 1025.91f}, {"-7", true, true, -7},    {"+12", true, true, 12},
        {".5", true, false, 0.5f},          {"1e3", true, false, 1000}, {"0", true, true, 0},
        {"10%5.91", false, false, 0},       {"12abc", false, false, 0}, {"1,2", false, false, 0},
        {" 5", false, false, 0},            {"5 ", false, false, 0},    {"", false, false, 0},
        {"-", false, false, 0},             {"+", false, false, 0},     {"+-5", false, false, 0},
        {"1e", false, false, 0},            {"0x10", false, false, 0},  {"abc", false, false, 0},
        {"1..1", false, false, 0},          {"-9O", false, false, 0},   {"1.1.", false, false, 0},
        {"-9999", true, true, MISSING},
        // numbers all the same, but no value a float holds
        {"1e60", false, false, 0},          {"1e999", false, false, 0}, {"nan", false, false, 0},
        {"NaN", false, false, 0},           {"-inf", false, false, 0},  {"infinity", false, false, 0},
        {"1e-60", true, false, 0},          {"99999999999", true, false, 99999999999.0f},
    };
    for (const auto &r : rows) {
        float f = 42;
        int i = 42;
        EXPECT_EQ(token_float(r.text, &f), r.is_float) << r.text;
        EXPECT_EQ(token_int(r.text, &i), r.is_int) << r.text;
        EXPECT_FLOAT_EQ(f, r.is_float ? r.value : 42) << r.text << ": a refused text leaves the value";
        EXPECT_EQ(i, r.is_int ? static_cast<int>(r.value) : 42) << r.text;
    }
    // a view of part of a line
    const std::string line = "KSFO 37.62 -122.37";
    float lat = 0;
    EXPECT_TRUE(token_float(std::string_view(line).substr(5, 5), &lat));
    EXPECT_FLOAT_EQ(lat, 37.62f);
}

// The fields of a line of outside text are counted where they are split,
// and a line that is not what its reader needs says why in one wording: a
// NUL byte first, then a line longer than its reader keeps (a cut may
// have lost fields), then the count.  A line that ends in free text
// counts it as one field.
TEST(Tools, LineFieldsAreCountedAndDamageNamed)
{
    using namespace std::string_literals;
    const std::string long_line = "K C -273.15" + std::string(250, ' ') + "x";
    const struct {
        std::string line;
        size_t longest, least, most;
        bool with_rest;
        size_t words;
        const char *what, *rest;
    } rows[] = {
        {"1 2 vtemp", SIZE_MAX, 3, 3, false, 3, "", ""},
        {"  1\t2  vtemp \r", SIZE_MAX, 3, 3, false, 3, "", ""},
        {"1 2", SIZE_MAX, 3, 3, false, 2, "Line of 2 fields, not 3", ""},
        {"1 2 3 4", SIZE_MAX, 3, 3, false, 4, "Line of 4 fields, not 3", ""},
        {"x", SIZE_MAX, 2, 7, false, 1, "Line of 1 field, not 2 to 7", ""},
        {"a b c d e f g h", SIZE_MAX, 2, 7, false, 8, "Line of 8 fields, not 2 to 7", ""},
        {"a", SIZE_MAX, 2, SIZE_MAX, false, 1, "Line of 1 field, not 2 or more", ""},
        {"", SIZE_MAX, 3, 3, false, 0, "", ""},
        {"   \t", SIZE_MAX, 3, 3, false, 0, "", ""},
        {"1 2\0 x"s, SIZE_MAX, 3, 3, false, 3, "NUL byte in the line", ""},
        {"990 myvar My own variable (units) ", SIZE_MAX, 2, 2, true, 2, "", "My own variable (units)"},
        {"990", SIZE_MAX, 2, 2, true, 1, "Line of 1 field, not 2", ""},
        // free text the line must end in: one field more than its words
        {"0 0 2 2 u m/s u wind", SIZE_MAX, 7, 6, true, 6, "", "u wind"},
        {"0 0 2 2 u m/s", SIZE_MAX, 7, 6, true, 6, "Line of 6 fields, not 7", ""},
        {"0 0 2", SIZE_MAX, 7, 6, true, 3, "Line of 3 fields, not 7", ""},
        // a line longer than its reader keeps
        {long_line, 255, 3, 3, false, 4, "Line longer than 255 characters", ""},
        {long_line.substr(0, 255), 255, 3, 3, false, 3, "", ""},
        {long_line + '\0', 255, 3, 3, false, 4, "NUL byte in the line", ""},
    };
    for (const auto &r : rows) {
        std::string_view rest = "untouched";
        std::string what = "untouched";
        std::string_view *rest_p = r.with_rest ? &rest : nullptr;
        const std::vector<std::string_view> w = r.longest == SIZE_MAX
                                                    ? line_fields(r.line, r.least, r.most, rest_p, &what)
                                                    : line_fields(r.line, r.longest, r.least, r.most, rest_p, &what);
        EXPECT_EQ(w.size(), r.words) << r.line;
        EXPECT_EQ(what, r.what) << r.line;
        if (r.with_rest) {
            EXPECT_EQ(rest, r.rest) << r.line;
        }
    }
}

// Lines of outside text are read whole, their newline consumed: a line
// longer than its reader keeps comes back one character longer than that,
// for line_fields to tell, and the rest of it is no line of its own.
// Comments of the tables that have them are cut off before the fields.
TEST(Tools, TextLinesAreReadWholeAndCommentsCut)
{
    FilePtr f = stream_of("one\n\nthree four\r\n" + std::string(10, 'x') + "tail\nlast");
    std::vector<std::string> lines;
    std::string line;
    while (fget_textline(f.get(), line, 12)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "three four\r", "xxxxxxxxxxtai", "last"}));
    EXPECT_FALSE(fget_textline(nullptr, line, 12));

    const struct {
        const char *line, *kept;
    } rows[] = {
        {"K C -273.15 # kelvin", "K C -273.15 "},
        {"# a whole comment", ""},
        {"gfs 1x1 g\t#x", "gfs 1x1 g\t"},
        {"a#b c", "a#b c"},
        {"", ""},
    };
    for (const auto &r : rows) EXPECT_EQ(uncommented(r.line), r.kept) << r.line;
}

TEST(Tools, LineNumbersOfOffsets)
{
    FilePtr f = stream_of("one\ntwo\n\nfour");
    ASSERT_EQ(std::fseek(f.get(), 6, SEEK_SET), 0);
    const struct {
        long offset, line;
    } rows[] = {{0, 1}, {3, 1}, {4, 2}, {8, 3}, {9, 4}, {12, 4}, {100, 4}, {-1, 0}};
    for (const auto &r : rows) EXPECT_EQ(fline_number(f.get(), r.offset), r.line) << r.offset;
    EXPECT_EQ(std::ftell(f.get()), 6) << "the stream is left where it stood";
    EXPECT_EQ(fline_number(nullptr, 3), 0);
}

TEST(Tools, DamagedInputIsNamedAndEndsTheRun13)
{
    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        EXPECT_EQ(input_damaged("RAW_read", "obs.raw", 12, "Not a number: 10%5.91"), -1);
        input_damaged("UPA_getinfo", "a.upa", 0, "cut");
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.err, "RAW_read: obs.raw: line 12: Not a number: 10%5.91\nUPA_getinfo: a.upa: cut\n");
}

// Every reader of outside text reads it through one TextSource: a CR
// before the newline is dropped; a NUL byte, a line longer than the
// reader keeps and a last line without its newline are damage, named with
// the reader, the file and the line, counted, and passed over; words run
// across lines; numbers are whole finite tokens or named damage.
TEST(Tools, TextSourceReadsLinesWordsAndNumbersUnderOneSetOfRules)
{
    using namespace std::string_literals;
    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        FilePtr f = stream_of("one\r\n\ntwo\0x\n"s + std::string(13, 'x') + "\n1234567890 2\r\nend\r"s);
        TextSource t{};
        text_open(t, f.get(), "dir/tab\nle.lup", "TAB_read", 12);
        std::vector<std::string> got;
        for (int res; (res = text_line(t)) != 0;) got.push_back(std::to_string(res) + ":" + std::to_string(t.line_no) + ":" + t.line);
        EXPECT_EQ(got, (std::vector<std::string>{"1:1:one", "1:2:", "-1:3:two\0x"s, "-1:4:xxxxxxxxxxxxx",
                                                 "1:5:1234567890 2", "-1:6:end\r"}));
        EXPECT_EQ(t.damaged, 3);

        // words across lines, damage between them
        FilePtr g = stream_of("KSFO 37.6\n  -122.4 nan\n\0\n\t4 1,5\n"s);
        text_open(t, g.get(), "sao.cty", "CTY_read", 80);
        std::vector<std::string> words;
        std::string_view w;
        for (int res; (res = text_word(t, &w)) != 0;)
            words.push_back(res < 0 ? "<damaged " + std::to_string(t.line_no) + ">"
                                    : std::string(w) + "@" + std::to_string(t.line_no) + (text_word_first(t, w) ? "^" : ""));
        EXPECT_EQ(words, (std::vector<std::string>{"KSFO@1^", "37.6@1", "-122.4@2^", "nan@2", "<damaged 3>", "4@4^", "1,5@4"}));
        float v = 7;
        int n = 7;
        EXPECT_TRUE(text_float(t, "-122.4", &v));
        EXPECT_FLOAT_EQ(v, -122.4f);
        EXPECT_FALSE(text_float(t, "nan", &v));
        EXPECT_FALSE(text_int(t, "1,5", &n));
        EXPECT_EQ(n, 7);

        std::vector<std::string_view> fields;
        t.line = "a b c";
        EXPECT_TRUE(text_fields(t, t.line, 3, 3, &fields));
        EXPECT_EQ(fields.size(), 3u);
        EXPECT_FALSE(text_fields(t, t.line, 4, 4, &fields));
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.err, "TAB_read: dir/tab\\nle.lup: line 3: NUL byte in the line\n"
                     "TAB_read: dir/tab\\nle.lup: line 4: Line longer than 12 characters\n"
                     "TAB_read: dir/tab\\nle.lup: line 6: Last line without its newline\n"
                     "CTY_read: sao.cty: line 3: NUL byte in the line\n"
                     "CTY_read: sao.cty: line 4: Not a number: \"nan\"\n"
                     "CTY_read: sao.cty: line 4: Not a whole number: \"1,5\"\n"
                     "CTY_read: sao.cty: line 4: Line of 3 fields, not 4\n");
}

// A text read whole gives the lines, their numbers and the damage named
// that the same text read from its stream gives: CR LF and a lone CR, a
// NUL byte, a line past what the reader keeps, lines longer than the
// stream reader's block, blank lines, a last line with or without its
// newline, and no text at all.
TEST(Tools, TextReadWholeGivesTheLinesOfTheStream)
{
    using namespace std::string_literals;
    const std::string texts[] = {
        "one\r\n\ntwo\0x\n"s + std::string(13, 'x') + "\n1234567890 2\r\nend\r"s,
        "a\r\r\nb\rc\n\n\n",
        std::string(300, 'y') + "\n" + std::string(1100, 'z') + "\nlast",
        "",
        "\n",
        "only\r",
    };
    for (const std::string &text : texts) {
        for (const size_t longest : {size_t{12}, size_t{1024}}) {
            SCOPED_TRACE(std::to_string(longest) + ": " + text.substr(0, 40));
            // each way in a child of its own, where damage is named
            auto lines = [&](bool whole) {
                return zemtest::run_in_child("", [&]() -> std::string {
                    FilePtr f = stream_of(text);
                    TextSource t{};
                    text_open(t, f.get(), "tab.lup", "TAB_read", longest);
                    if (whole && !text_read_whole(t, 1 << 20)) return std::string("not read whole");
                    std::string got;
                    for (int res; (res = text_line(t)) != 0;)
                        got += std::to_string(res) + ":" + std::to_string(t.line_no) + ":" + t.line + "|";
                    return got + " damaged " + std::to_string(t.damaged);
                });
            };
            const zemtest::ChildResult stream = lines(false), read_whole = lines(true);
            EXPECT_EQ(read_whole.result, stream.result);
            EXPECT_EQ(read_whole.err, stream.err);
            EXPECT_NE(stream.result.find(" damaged "), std::string::npos);
        }
    }
    // a text larger than asked for is read from the stream
    FilePtr f = stream_of("12345\n");
    TextSource t{};
    text_open(t, f.get(), "tab.lup", "TAB_read", 80);
    EXPECT_FALSE(text_read_whole(t, 5));
    EXPECT_EQ(text_line(t), 1);
    EXPECT_EQ(t.line, "12345");
}

// Outside text goes into a message quoted by one helper: its control
// bytes shown as '?' (an escape sequence would steer the terminal, a line
// end would start a line the message is not), cut to 40 characters with
// "..." after them; other bytes, UTF-8 included, stay.  A file name is
// shown whole, a line break as "\n".  The damage message masks what a
// caller left unquoted, in the name and in what it says.
TEST(Tools, OutsideTextIsQuotedMaskedAndCut)
{
    using namespace std::string_literals;
    const std::string forty(40, 'A');
    const struct {
        std::string word, quoted;
    } rows[] = {
        {"1,5", "\"1,5\""},
        {"", "\"\""},
        {"\x1b[31mred", "\"?[31mred\""},
        {"a\tb\rc\0d\x7f"s, "\"a?b?c?d?\""},
        {"Z\xc3\xbcrich", "\"Z\xc3\xbcrich\""},
        {forty, "\"" + forty + "\""},
        {forty + "B", "\"" + forty + "...\""},
        {"\x1b[31m" + forty, "\"?[31m" + std::string(35, 'A') + "...\""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(quoted_word(r.word), r.quoted) << r.word;
        EXPECT_EQ(shown_word(r.word), r.quoted.substr(1, r.quoted.size() - 2)) << r.word;
    }
    EXPECT_EQ(not_a_number("\x1b[1m" + forty, false), "Not a number: \"?[1m" + std::string(36, 'A') + "...\"");
    EXPECT_EQ(DATE_line_damage("12Z 1O JAN 11", 49), "Not a date label: \"12Z 1O JAN 11\"");
    EXPECT_EQ(FILE_shown_name(("dir/a\nb\x1b[0m" + forty + ".lup").c_str()), "dir/a\\nb?[0m" + forty + ".lup");
    EXPECT_EQ(FILE_shown_name(nullptr), "");

    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        input_damaged("CLR_read_table", "zem\x1b]0;x\x07.clr", 3, "Line of \x1b[2J");
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.err, "CLR_read_table: zem?]0;x?.clr: line 3: Line of ?[2J\n");
}

// What the readers of records over several lines need of their text: a
// line whose damage is kept to be named later, at the line it was on
// (the record's first line) and as the reader that found the record; a
// line of another length than the reader's; binary values between lines,
// whose line ends count; going back to a record read before; the end of
// a stream its owner closes.
TEST(Tools, TextSourceServesRecordReaders)
{
    using namespace std::string_literals;
    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        std::string log;
        const auto note = [&log](int got, const std::string &s) { log += std::to_string(got) + ":" + s + "\n"; };
        FilePtr f = stream_of("head\nbad\0line\n"s + "a longer line\n" + "1\n\n2" + "\nafter\nlast"s);
        TextSource t{};
        text_open(t, f.get(), "r.txt", "REC_read", 8);
        std::string damage = "x";
        int got = text_line_kept(t, &damage);
        note(got, t.line + ":" + damage);
        got = text_line_kept(t, &damage);
        note(got, std::to_string(t.line_no) + ":" + damage + ":" + std::to_string(t.damaged));
        const long record_at = std::ftell(f.get());
        got = text_line(t, 20);
        note(got, t.line + ":" + std::to_string(t.longest));
        text_damaged_at(t, 2, damage);
        text_damaged_at(t, 1, "Record cut", "REC_getinfo");
        char bytes[5];
        got = static_cast<int>(text_bytes(t, bytes, 5));
        note(got, std::string(bytes, 2) + ":" + std::to_string(t.line_no));
        got = text_line(t);
        note(got, t.line + ":" + std::to_string(t.line_no));
        got = static_cast<int>(text_bytes(t, nullptr, 100));
        note(got, std::to_string(t.line_no));
        note(text_seek(t, record_at, 2), "");
        got = text_line(t);
        note(got, std::to_string(t.line_no));
        text_reader(t, "OTHER");
        text_damaged(t, "said by another");
        text_close(t);
        got = text_line(t);
        note(got, t.name + ":" + std::to_string(t.line_no));
        got = text_seek(t, 0, 0);
        note(got, std::to_string(t.damaged));
        return log;
    });
    EXPECT_EQ(r.result, "1:head:\n"
                        "-1:2:NUL byte in the line:0\n"
                        "1:a longer line:8\n"
                        "5:1\n:6\n"
                        "1:after:7\n"
                        "4:7\n"
                        "0:\n"
                        "-1:3\n"
                        "0:r.txt:3\n"
                        "-1:4\n");
    EXPECT_EQ(r.err, "REC_read: r.txt: line 2: NUL byte in the line\n"
                     "REC_getinfo: r.txt: line 1: Record cut\n"
                     "REC_read: r.txt: line 3: Line longer than 8 characters\n"
                     "OTHER: r.txt: line 3: said by another\n");
}
