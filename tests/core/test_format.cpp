// The table formatter: every text, length and cut-off the C library's
// vsnprintf gives, for the conversions it writes itself and those it
// hands on.
#include <gtest/gtest.h>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include "zem.h"

namespace {

struct Result {
    int len;
    std::string text;
};

Result ours(size_t size, const char *format, ...)
{
    std::string buf(size + 1, '#');
    va_list args;
    va_start(args, format);
    int len = vformat_text(buf.data(), size, format, args);
    va_end(args);
    return {len, buf};
}

Result libc(size_t size, const char *format, ...)
{
    std::string buf(size + 1, '#');
    va_list args;
    va_start(args, format);
    int len = std::vsnprintf(buf.data(), size, format, args);
    va_end(args);
    return {len, buf};
}

// The formats of the tables' columns, and some the formatter hands on.
const char *const float_formats[] = {
    "%5.1f ", "%4.0f ", "%3.0f", "%5.2f", "%6.1f| ", "%8.2f mb", "%.6f", "%f", "%-7.3f|", "%.0f",
    "%12.6f", "%e", "%g", "%+5.1f", "%05.1f", "% .2f", "%#.0f", "%.9f",
};

void expect_same(double v)
{
    for (const char *f : float_formats) {
        Result a = ours(64, f, v), b = libc(64, f, v);
        ASSERT_EQ(a.len, b.len) << f << " " << v;
        ASSERT_EQ(a.text, b.text) << f << " " << v;
    }
}

} // namespace

// Ties to even of the exact value, signs of values that round to zero,
// the missing mark, the extremes of float, doubles that are no float and
// values that are not numbers.
TEST(Format, FloatsAsTheCLibraryPrintsThem)
{
    const double edges[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125, 0.05f, 0.15f, 0.25, -0.04,
                            -0.4, -0.5, 9.95f, 99.95f, 999.5, -9999, 1e11f, 1e12f, 3e38f, -3e38f, FLT_MIN,
                            FLT_TRUE_MIN, 0.1, 1.0 / 3, 1e300, 5e-324, 123456.789f,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::nan("")};
    for (double v : edges) expect_same(v);

    // floats of every size a table shows, and beyond
    std::mt19937 rng(27);
    std::uniform_real_distribution<float> mant(-1, 1);
    std::uniform_int_distribution<int> ex(-20, 40);
    for (int i = 0; i < 20000; i++) expect_same(std::ldexp(mant(rng), ex(rng)));
    // values on the grid of printed decimals, where the ties lie
    for (int i = -20000; i <= 20000; i++) {
        expect_same(static_cast<float>(i / 100.0));
        expect_same(i / 8.0);
    }
}

// Integers, texts, "%%", a format the formatter hands on whole, and a
// buffer too small: the same text cut at the same place, the same length.
TEST(Format, OtherConversionsAndCutOff)
{
    struct Case {
        const char *format;
        int i;
        const char *s;
    };
    const Case cases[] = {
        {"%3d ", 7, "x"},        {"%3d ", -45, "x"},     {"%-4d|%s", 12, "text"}, {"%d", INT_MIN, ""},
        {"%d", INT_MAX, ""},     {"%s %d%%", 0, "rh"},   {"%3d%s", 12345, "\n"}, {"%ld-%s", 3, "hand on"},
        {"%05d %s", -3, "zero"}, {"100%% %d %s", 1, ""},
    };
    for (const Case &c : cases)
        for (size_t size : {1, 4, 9, 64}) {
            Result a = c.format[1] == 'l' ? ours(size, c.format, static_cast<long>(c.i), c.s)
                                          : ours(size, c.format, c.i, c.s);
            Result b = c.format[1] == 'l' ? libc(size, c.format, static_cast<long>(c.i), c.s)
                                          : libc(size, c.format, c.i, c.s);
            EXPECT_EQ(a.len, b.len) << c.format << " size " << size;
            EXPECT_EQ(a.text, b.text) << c.format << " size " << size;
        }
    for (size_t size : {1, 3, 6, 7, 64}) {
        Result a = ours(size, "%5.1f|%6.2f", -12.25, 3.14159), b = libc(size, "%5.1f|%6.2f", -12.25, 3.14159);
        EXPECT_EQ(a.len, b.len) << size;
        EXPECT_EQ(a.text, b.text) << size;
    }
    // a text longer than any buffer of the tables is counted in full
    std::string wide(3000, 'w');
    Result a = ours(16, "%s|%8.1f", wide.c_str(), 2.25), b = libc(16, "%s|%8.1f", wide.c_str(), 2.25);
    EXPECT_EQ(a.len, b.len);
    EXPECT_EQ(a.text, b.text);
}
