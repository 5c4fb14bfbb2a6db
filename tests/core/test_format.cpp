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
#include <vector>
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

/* One value through both formatters into buffers of the given size
 * filled beforehand: the same length, and the same bytes up to the end of
 * the buffer (nothing written past the terminating null).  Only the first
 * few differences are reported: one fault shows in many cases. */
class Compare {
public:
    template <typename T> void check(size_t size, const char *format, T value)
    {
        char a[BUF], b[BUF];
        std::memset(a, '#', BUF);
        std::memset(b, '#', BUF);
        int la = call(vformat_text, a, size, format, value);
        int lb = call(std::vsnprintf, b, size, format, value);
        compare(size, format, value, a, la, b, lb);
    }
    template <typename T> void check(const char *format, T value) { check(BUF - 1, format, value); }
    /* The same for format_value, the single-value path of a table cell. */
    void check_value(size_t size, const char *format, double value)
    {
        char a[BUF], b[BUF];
        std::memset(a, '#', BUF);
        std::memset(b, '#', BUF);
        int la = format_value(a, size, format, value);
        int lb = std::snprintf(b, size, format, value);
        compare(size, format, value, a, la, b, lb);
    }
    void check_value(const char *format, double value) { check_value(BUF - 1, format, value); }
    long cases() const { return cases_; }

private:
    static constexpr size_t BUF = 160;
    template <typename T>
    void compare(size_t size, const char *format, T value, const char *a, int la, const char *b, int lb)
    {
        cases_++;
        if (la == lb && std::memcmp(a, b, BUF) == 0) return;
        if (++faults_ <= 5)
            ADD_FAILURE() << format << " of " << value << " into " << size << ": \"" << std::string(a, strnlen(a, BUF))
                          << "\" (" << la << ") where the C library gives \"" << std::string(b, strnlen(b, BUF))
                          << "\" (" << lb << ")";
    }
    using Formatter = int (*)(char *, size_t, const char *, va_list);
    static int call(Formatter fn, char *buf, size_t size, const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        int n = fn(buf, size, format, args);
        va_end(args);
        return n;
    }
    long cases_ = 0;
    int faults_ = 0;
};

/* The length alone, from a formatting into no buffer. */
int length_only(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vformat_text(nullptr, 0, format, args);
    va_end(args);
    return n;
}

/* Every flag, width and precision form of one conversion the formatter
 * writes itself, and some beside them that it hands on: "%f", "%.f",
 * "%-8.3f", "%99.6f", "%.7f" ... */
std::vector<std::string> conversion_forms(char letter)
{
    const char *const flags[] = {"", "-"};
    const char *const widths[] = {"", "1", "3", "5", "8", "12", "70", "99"};
    const char *const precs[] = {"", ".", ".0", ".1", ".2", ".3", ".4", ".5", ".6", ".7", ".12"};
    std::vector<std::string> forms;
    for (const char *f : flags)
        for (const char *w : widths)
            for (const char *p : precs)
                if (letter == 'f' || !*p) forms.push_back(std::string("%") + f + w + p + letter);
    return forms;
}

/* The values the %f cases are checked over, each handed to look in turn
 * with the precision of its tie (-1 for none): for P up to 6 every value
 * P decimals can show halfway between two others, (i + 0.5) / 10^P for
 * |i| up to ties, and the floats on either side of it (the float nearest
 * a tie lies above or below it, or on it when the tie is a float); every
 * stride-th float from the smallest to the largest, both signs; then
 * randoms random floats of table size from seed, every tenth followed by
 * a double that is no float. */
template <typename Look> void each_test_value(int ties, std::uint32_t stride, unsigned seed, int randoms, Look look)
{
    for (int prec = 0; prec <= 6; prec++) {
        double scale = std::pow(10.0, prec);
        for (int i = -ties; i <= ties; i++) {
            float v = static_cast<float>((i + 0.5) / scale);
            for (float w : {std::nextafter(v, -INFINITY), v, std::nextafter(v, INFINITY)})
                look(static_cast<double>(w), prec);
        }
    }
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += stride) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        look(static_cast<double>(v), -1);
        look(-static_cast<double>(v), -1);
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> table(-10000, 10000);
    std::uniform_real_distribution<double> wide(-1e13, 1e13);
    for (int i = 0; i < randoms; i++) {
        look(static_cast<double>(table(rng)), -1);
        if (i % 10 == 0) look(wide(rng), -1);
    }
}

} // namespace

// Every form of %f over floats dense on the decimal grid, at its ties and
// beside them, and over random floats of every size: 1.5 million cases
// checked against the C library.
TEST(Format, FixedFormsOverDenseAndRandomFloats)
{
    std::vector<std::string> forms = conversion_forms('f');
    Compare cmp;
    size_t k = 0;
    auto next_form = [&]() { return forms[k++ % forms.size()].c_str(); };

    // each tie also by "%.Pf" of its own precision
    const char *const tie_forms[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%.6f"};
    each_test_value(30000, 4099, 2027, 200000, [&](double v, int prec) {
        if (prec >= 0) cmp.check(tie_forms[prec], v);
        cmp.check(next_form(), v);
    });
    EXPECT_GT(cmp.cases(), 1500000);
}

// Every form of %d and %s, over dense and extreme integers and texts of
// every length near the widths, and every buffer size around a cell's
// text (the cut-off of a field and of its fill).
TEST(Format, IntegerTextFormsAndEveryBufferSize)
{
    Compare cmp;
    std::vector<std::string> ints = conversion_forms('d');
    for (int i = -20000; i <= 20000; i++)
        for (size_t k = 0; k < 3; k++) cmp.check(ints[(static_cast<size_t>(i) * 3 + k) % ints.size()].c_str(), i);
    for (int v : {0, -1, 9, 10, 99, 100, -100, 65535, INT_MAX, INT_MIN, INT_MIN + 1})
        for (const std::string &f : ints) cmp.check(f.c_str(), v);

    std::vector<std::string> texts = conversion_forms('s');
    std::string long_text(200, 't');
    for (size_t n : {0, 1, 2, 4, 5, 7, 8, 11, 12, 13, 16, 31, 32, 33, 69, 70, 71, 99, 100, 150})
        for (const std::string &f : texts) cmp.check(f.c_str(), long_text.substr(0, n).c_str());

    struct Cut {
        const char *format;
        double v;
    };
    const Cut cuts[] = {{"%8.2f mb", -12.25}, {"%-7.1f|", 3.75f}, {"%70.3f", 1.5}, {"%-70.1f", -2.5}};
    for (const Cut &c : cuts)
        for (size_t size = 0; size < 80; size++) cmp.check(size, c.format, c.v);
    for (size_t size = 0; size < 16; size++) {
        cmp.check(size, "%5d|", -123);
        cmp.check(size, "%-5d|", 42);
        cmp.check(size, "%8s|", "abc");
        cmp.check(size, "%-8s|", "abc");
    }
    // nothing written at all into a buffer of no size
    EXPECT_EQ(length_only("%8.2f %s", 3.25, "x"), std::snprintf(nullptr, 0, "%8.2f %s", 3.25, "x"));
}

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

// A table cell through format_value: every form of %f with the plain
// texts the rows put after it (and some the cell path hands to the
// loop: a "%%", a second conversion's absence), over the decimal ties,
// floats of every size, the edges and every buffer size around a cell.
TEST(Format, SingleValueCellsAsTheCLibraryPrintsThem)
{
    std::vector<std::string> cells;
    const char *const tails[] = {"", " ", "  ", "| ", " mb", " |x", "%%"};
    for (const std::string &f : conversion_forms('f'))
        for (const char *t : tails) cells.push_back(f + t);
    // prefixes and forms the cell path does not read itself
    for (const char *f : {" | %3.0f ", "x%5.1f", "%e ", "%g", "%+5.1f", "%05.1f", "%.9f", "%5.7f", "%10.1f"})
        cells.emplace_back(f);
    Compare cmp;
    size_t k = 0;
    auto next_cell = [&]() { return cells[k++ % cells.size()].c_str(); };

    each_test_value(20000, 8191, 2031, 100000, [&](double v, int) { cmp.check_value(next_cell(), v); });
    const double edges[] = {0.0, -0.0, 0.5, -0.5, 2.5, -0.04, 9.95f, 99.95f, 999.5, -9999, 1e11f, 1e12f, 3e38f,
                            FLT_TRUE_MIN, 0.1, 1e300, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::nan("")};
    for (double v : edges)
        for (const std::string &c : cells) cmp.check_value(c.c_str(), v);
    // every buffer size around the cells of the rows, and beyond a fill
    // wider than the cell path's scratch
    for (const char *c : {"%5.1f ", "%-5.1f|", "%3.0f  ", "%4.0f ", "%5.2f", "%70.1f", "%-70.3f|"})
        for (double v : {-12.25, 3.75, 1013.0, -9999.0, 1e12})
            for (size_t size = 0; size < 80; size++) cmp.check_value(size, c, v);
    EXPECT_GT(cmp.cases(), 500000);

    char buf[8] = "#######";
    EXPECT_EQ(format_value(buf, sizeof buf, nullptr, 1.0), -1);
    EXPECT_STREQ(buf, "");
}
