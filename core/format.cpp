/* Text formatting of the tables and messages: vformat_text gives what
 * vsnprintf gives, character for character, but writes the conversions
 * the tables are made of (plain %s, %d with width, %f with width and
 * precision of float values) itself instead of through the C library's
 * general number printer, which costs more than the analysis behind a
 * row.  Every other conversion goes to vsnprintf.  No state. */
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

/* Reads the conversion after a '%' at p; false for anything but "%s",
 * "%[-][W]d" and "%[-][W][.P]f" with W and P of at most two digits. */
bool read_conv(const char *&p, Conv *s)
{
    if (*p == '-') {
        s->left = true;
        p++;
    }
    for (int n = 0; *p >= '0' && *p <= '9'; n++, p++) {
        if (n == 2 || (n == 0 && *p == '0')) return false;
        s->width = s->width * 10 + (*p - '0');
    }
    if (*p == '.') {
        p++;
        s->prec = 0;
        for (int n = 0; *p >= '0' && *p <= '9'; n++, p++) {
            if (n == 2) return false;
            s->prec = s->prec * 10 + (*p - '0');
        }
    }
    s->conv = *p;
    if (s->conv == 'f') return s->prec <= 6;
    if (s->conv == 'd') return s->prec < 0;
    if (s->conv == 's') return s->prec < 0 && s->width == 0 && !s->left;
    return false;
}

/* The output: characters beyond the room are counted, not written. */
struct Out {
    char *buf;
    size_t size;
    size_t len = 0;
    void put(char c)
    {
        if (len + 1 < size) buf[len] = c;
        len++;
    }
    void put(const char *s, size_t n)
    {
        if (len + n < size) {
            std::memcpy(buf + len, s, n);
            len += n;
            return;
        }
        for (size_t i = 0; i < n; i++) put(s[i]);
    }
    void pad(int n)
    {
        for (int i = 0; i < n; i++) put(' ');
    }
    /* The text s of n characters within the conversion's width. */
    void field(const Conv &sp, const char *s, size_t n)
    {
        int fill = sp.width > static_cast<int>(n) ? sp.width - static_cast<int>(n) : 0;
        if (!sp.left) pad(fill);
        put(s, n);
        if (sp.left) pad(fill);
    }
};

/* Powers of ten of the precisions read_conv takes. */
constexpr double TEN_POW[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};

/* Sign and decimal digits of n with a point before its last point
 * digits (none for 0), padded with zeros to one digit before the point;
 * their count.  text holds at least 32 characters. */
size_t digits_text(bool negative, std::uint64_t n, int point, char *text)
{
    char rev[24];
    int k = 0;
    do {
        rev[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (k <= point) rev[k++] = '0';
    size_t len = 0;
    if (negative) text[len++] = '-';
    for (int i = k - 1; i >= 0; i--) {
        text[len++] = rev[i];
        if (i == point && point > 0) text[len++] = '.';
    }
    return len;
}

/* Digits of %.Pf of v into text, their count; 0 when v is not one the
 * exact path serves.  A float value times 10^P (P <= 6) needs at most
 * 24 + 20 significant bits, so the product is exact in double and its
 * rounding to an integer, ties to even as the C library rounds the exact
 * value, gives the printed digits. */
size_t fixed_digits(double v, int prec, char *text)
{
    /* (the size first: a cast of a value beyond float is undefined) */
    if (!std::isfinite(v) || std::fabs(v) >= 1e12 || static_cast<double>(static_cast<float>(v)) != v) return 0;
    double scaled = std::nearbyint(std::fabs(v) * TEN_POW[prec]);
    return digits_text(std::signbit(v), static_cast<std::uint64_t>(scaled), prec, text);
}

} // namespace

int vformat_text(char *buf, size_t size, const char *format, va_list args)
{
    if (!format) {
        if (size > 0) buf[0] = '\0';
        return -1;
    }
    /* A conversion the formatter does not write hands the whole format,
     * from its first argument, to vsnprintf. */
    va_list first;
    va_copy(first, args);
    Out out{buf, size};
    for (const char *p = format; *p; p++) {
        if (*p != '%') {
            const char *end = std::strchr(p, '%');
            size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            out.put(p, n);
            p += n - 1;
            continue;
        }
        p++;
        if (*p == '%') {
            out.put('%');
            continue;
        }
        Conv sp;
        if (!read_conv(p, &sp)) {
            int r = std::vsnprintf(buf, size, format, first);
            va_end(first);
            return r;
        }
        char text[64];
        size_t n = 0;
        if (sp.conv == 's') {
            const char *s = va_arg(args, const char *);
            if (!s) s = "(null)";
            out.put(s, std::strlen(s));
            continue;
        }
        if (sp.conv == 'd') {
            long long d = va_arg(args, int);
            n = digits_text(d < 0, static_cast<std::uint64_t>(d < 0 ? -d : d), 0, text);
        } else {
            double v = va_arg(args, double);
            n = fixed_digits(v, sp.prec < 0 ? 6 : sp.prec, text);
            /* values the exact path does not serve: the C library's own text */
            if (n == 0) {
                int r = std::snprintf(text, sizeof text, "%.*f", sp.prec < 0 ? 6 : sp.prec, v);
                if (r < 0) r = 0;
                if (static_cast<size_t>(r) >= sizeof text) {
                    /* a huge value: its full text through a buffer of its size */
                    std::string big(static_cast<size_t>(r) + 1, '\0');
                    std::snprintf(big.data(), big.size(), "%.*f", sp.prec < 0 ? 6 : sp.prec, v);
                    out.field(sp, big.data(), static_cast<size_t>(r));
                    continue;
                }
                n = static_cast<size_t>(r);
            }
        }
        out.field(sp, text, n);
    }
    va_end(first);
    if (size > 0) buf[out.len < size ? out.len : size - 1] = '\0';
    return static_cast<int>(out.len);
}
