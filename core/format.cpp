/* Text formatting of the tables and messages: vformat_text gives what
 * vsnprintf gives, character for character, but writes the conversions
 * the tables are made of (%s and %d with width, %f with width and
 * precision of float values) itself instead of through the C library's
 * general number printer, which costs more than the analysis behind a
 * row.  Every other conversion goes to vsnprintf.  format_value is the
 * same for a format of a single value, which a table row builds a cell
 * at a time without gathering a format and a va_list.  No state. */
#include "zem.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* One conversion of a format: flags, width, precision and letter. */
struct Conv {
    bool left = false;
    int width = 0;
    int prec = -1;
    char conv = 0;
};

/* Reads the conversion after a '%' at p and leaves p on its letter;
 * false for anything but "%[-][W]s", "%[-][W]d" and "%[-][W][.P]f" with
 * W of at most two digits and P of at most 6. */
inline bool read_conv(const char *&p, Conv *s)
{
    char c = *p;
    if (c == '-') {
        s->left = true;
        c = *++p;
    }
    if (c >= '1' && c <= '9') {
        s->width = c - '0';
        c = *++p;
        if (c >= '0' && c <= '9') {
            s->width = s->width * 10 + (c - '0');
            c = *++p;
        }
    }
    if (c == '.') {
        s->prec = 0;
        c = *++p;
        if (c >= '0' && c <= '9') {
            s->prec = c - '0';
            c = *++p;
            if (c >= '0' && c <= '9') return false;
        }
        s->conv = c;
        return c == 'f' && s->prec <= 6;
    }
    s->conv = c;
    return c == 'f' || c == 'd' || c == 's';
}

/* Copies n characters from s to d.  A table cell is a few characters,
 * which a call to memcpy costs more than: up to 32 go by two fixed-size
 * copies that overlap, each of which the compiler writes inline. */
inline void copy_short(char *d, const char *s, size_t n)
{
    if (n >= 16) {
        if (n > 32) {
            std::memcpy(d, s, n);
            return;
        }
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

/* Spaces of the fill: as wide as the scratch of a number (below); a
 * wider fill goes a space at a time. */
constexpr size_t SCRATCH = 64;
constexpr char SPACES[SCRATCH + 1] = "                                                                ";

/* The output: characters beyond the room are counted, not written. */
struct Out {
    char *buf;
    /* characters that fit before the terminating null */
    size_t room;
    size_t len = 0;

    void put(char c)
    {
        if (len < room) buf[len] = c;
        len++;
    }
    void put(const char *s, size_t n)
    {
        if (len <= room && n <= room - len) {
            copy_short(buf + len, s, n);
            len += n;
            return;
        }
        for (size_t i = 0; i < n; i++) put(s[i]);
    }
    /* A number whose text ends at the end of a scratch of spaces of
     * SCRATCH characters and starts at q: the spaces before it are the
     * fill of a right-aligned field, so that one copy writes both. */
    void number(const Conv &sp, const char *q, const char *end)
    {
        auto n = static_cast<size_t>(end - q);
        auto w = static_cast<size_t>(sp.width);
        if (sp.left || w > SCRATCH) {
            field(sp, q, n);
            return;
        }
        put(w > n ? end - w : q, w > n ? w : n);
    }
    /* The text s of n characters within the conversion's width. */
    void field(const Conv &sp, const char *s, size_t n)
    {
        size_t fill = sp.width > static_cast<int>(n) ? static_cast<size_t>(sp.width) - n : 0;
        if (len + n + fill > room || fill > SCRATCH) {
            if (!sp.left)
                for (size_t i = 0; i < fill; i++) put(' ');
            put(s, n);
            if (sp.left)
                for (size_t i = 0; i < fill; i++) put(' ');
            return;
        }
        char *d = buf + len;
        len += n + fill;
        if (sp.left) {
            copy_short(d, s, n);
            copy_short(d + n, SPACES, fill);
        } else {
            copy_short(d, SPACES, fill);
            copy_short(d + fill, s, n);
        }
    }
};

/* Powers of ten of the precisions read_conv takes. */
constexpr double TEN_POW[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};


/* "00" to "99": two digits at a time halve the divisions. */
constexpr char PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* Writes the last two digits of m before q; the rest of m. */
inline std::uint32_t put_pair(std::uint32_t m, char *&q)
{
    q -= 2;
    std::memcpy(q, PAIRS + 2 * (m % 100), 2);
    return m / 100;
}

/* Sign and decimal digits of n with a point before its last point
 * digits (none for 0), padded with zeros to one digit before the point,
 * written backwards so that they end at end; their first character. */
char *digits_text(bool negative, std::uint64_t n, int point, char *end)
{
    char *q = end;
    if (n > UINT32_MAX) {
        /* beyond the tables' values: a digit at a time in 64 bits */
        for (int i = 0; i < point; i++) {
            *--q = static_cast<char>('0' + n % 10);
            n /= 10;
        }
        if (point > 0) *--q = '.';
        do {
            *--q = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n);
    } else {
        auto m = static_cast<std::uint32_t>(n);
        if (point > 0) {
            int k = point;
            for (; k >= 2; k -= 2) m = put_pair(m, q);
            if (k) {
                *--q = static_cast<char>('0' + m % 10);
                m /= 10;
            }
            *--q = '.';
        }
        while (m >= 100) m = put_pair(m, q);
        if (m >= 10)
            put_pair(m, q);
        else
            *--q = static_cast<char>('0' + m);
    }
    if (negative) *--q = '-';
    return q;
}

/* Digits of %.Pf of v ending at end, their first character; null when v
 * is not one the exact path serves.  A float value times 10^P (P <= 6)
 * needs at most 24 + 14 significant bits, so the product is exact in
 * double and its rounding to an integer, ties to even as the C library
 * rounds the exact value, gives the printed digits. */
char *fixed_digits(double v, int prec, char *end)
{
    double a = std::fabs(v);
    /* (the size first, NaN failing it: a cast of a value beyond float is
     * undefined) */
    if (!(a < 1e12) || static_cast<double>(static_cast<float>(v)) != v) return nullptr;
    double x = a * TEN_POW[prec];
    /* Adding and taking away 2^52 rounds to an integer, ties to even, as
     * nearbyint does without a call; larger doubles are integers. */
    constexpr double TWO_52 = 4503599627370496.0;
    if (x < TWO_52) x = (x + TWO_52) - TWO_52;
    return digits_text(std::signbit(v), static_cast<std::uint64_t>(static_cast<std::int64_t>(x)), prec, end);
}

/* The text of a float the exact path does not serve: the C library's
 * own.  (It returns the text rather than writing it, so that the output's
 * count stays in a register in the caller.) */
std::string library_fixed(int prec, double v)
{
    char text[64];
    int r = std::snprintf(text, sizeof text, "%.*f", prec, v);
    if (r < 0) r = 0;
    if (static_cast<size_t>(r) < sizeof text) return std::string(text, static_cast<size_t>(r));
    /* a huge value: its full text through a buffer of its size */
    std::string big(static_cast<size_t>(r) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", prec, v);
    big.resize(static_cast<size_t>(r));
    return big;
}

/* The arguments of a format as vformat_text takes them: the next one,
 * and all of them from the first for the C library. */
struct ListArgs {
    va_list next;
    va_list first;

    bool takes(char) const { return true; }
    double real() { return va_arg(next, double); }
    int whole() { return va_arg(next, int); }
    const char *text() { return va_arg(next, const char *); }
    int library(char *buf, size_t size, const char *format) { return std::vsnprintf(buf, size, format, first); }
};

/* The one value of format_value: a single %f takes it; any other
 * conversion, or a second one, sends the format to the C library. */
struct OneValue {
    double v;
    bool taken = false;

    bool takes(char conv)
    {
        if (conv != 'f' || taken) return false;
        taken = true;
        return true;
    }
    double real() const { return v; }
    /* (never asked: takes lets only %f through) */
    int whole() const { return 0; }
    const char *text() const { return ""; }
    int library(char *buf, size_t size, const char *format) const { return std::snprintf(buf, size, format, v); }
};

template <class Args> int format_with(char *buf, size_t size, const char *format, Args &args)
{
    Out out{buf, size > 0 ? size - 1 : 0};
    for (const char *p = format;; p++) {
        char c = *p;
        if (c == '\0') break;
        if (c != '%') {
            /* a run of plain text up to the next conversion */
            const char *e = p + 1;
            while (*e && *e != '%') e++;
            out.put(p, static_cast<size_t>(e - p));
            p = e - 1;
            continue;
        }
        p++;
        if (*p == '%') {
            out.put('%');
            continue;
        }
        /* A conversion the formatter does not write hands the whole
         * format, from its first argument, to the C library. */
        Conv sp;
        if (!read_conv(p, &sp) || !args.takes(sp.conv)) return args.library(buf, size, format);
        /* the digits end at the end; at most 22 of the 64 are theirs */
        char text[SCRATCH];
        char *end = text + SCRATCH;
        if (sp.conv != 's') std::memcpy(text, SPACES, SCRATCH);
        if (sp.conv == 'f') {
            double v = args.real();
            int prec = sp.prec < 0 ? 6 : sp.prec;
            if (const char *q = fixed_digits(v, prec, end)) {
                out.number(sp, q, end);
            } else {
                std::string t = library_fixed(prec, v);
                out.field(sp, t.data(), t.size());
            }
        } else if (sp.conv == 'd') {
            int d = args.whole();
            auto mag = static_cast<std::uint64_t>(d < 0 ? -static_cast<std::int64_t>(d) : d);
            out.number(sp, digits_text(d < 0, mag, 0, end), end);
        } else {
            const char *s = args.text();
            if (!s) s = "(null)";
            size_t n = std::strlen(s);
            if (sp.width == 0)
                out.put(s, n);
            else
                out.field(sp, s, n);
        }
    }
    if (size > 0) buf[out.len < size ? out.len : size - 1] = '\0';
    return static_cast<int>(out.len);
}

} // namespace

int vformat_text(char *buf, size_t size, const char *format, va_list args)
{
    if (!format) {
        if (size > 0) buf[0] = '\0';
        return -1;
    }
    ListArgs list;
    va_copy(list.next, args);
    va_copy(list.first, args);
    int n = format_with(buf, size, format, list);
    va_end(list.first);
    va_end(list.next);
    return n;
}

int format_value(char *buf, size_t size, const char *format, double v)
{
    if (!format) {
        if (size > 0) buf[0] = '\0';
        return -1;
    }
    /* A table cell, "%[-][W][.P]f" and plain text after it whose whole
     * text fits, is written here at once: the same pieces as the loop
     * writes.  The tables' own form "%W.Pf" with one digit each is read
     * without read_conv. */
    const char *p = format + 1;
    Conv sp;
    bool cell;
    if (format[0] != '%') {
        cell = false;
    } else if (p[0] >= '1' && p[0] <= '9' && p[1] == '.' && p[2] >= '0' && p[2] <= '6' && p[3] == 'f') {
        sp.width = p[0] - '0';
        sp.prec = p[2] - '0';
        p += 3;
        cell = true;
    } else {
        cell = read_conv(p, &sp) && sp.conv == 'f';
    }
    if (cell && static_cast<size_t>(sp.width) <= SCRATCH) {
        const char *tail = p + 1;
        size_t t = 0;
        while (tail[t] && tail[t] != '%') t++;
        /* the digits end at the end of a scratch of spaces, as in Out */
        char text[SCRATCH];
        char *end = text + SCRATCH;
        std::memcpy(text, SPACES, SCRATCH);
        const char *q = tail[t] ? nullptr : fixed_digits(v, sp.prec < 0 ? 6 : sp.prec, end);
        if (q) {
            auto n = static_cast<size_t>(end - q);
            auto w = static_cast<size_t>(sp.width);
            size_t all = w > n ? w : n;
            if (all + t < size) {
                char *d = buf;
                if (sp.left) {
                    copy_short(d, q, n);
                    copy_short(d + n, SPACES, all - n);
                } else {
                    copy_short(d, end - all, all);
                }
                copy_short(d + all, tail, t);
                d[all + t] = '\0';
                return static_cast<int>(all + t);
            }
        }
    }
    OneValue one{v};
    return format_with(buf, size, format, one);
}
