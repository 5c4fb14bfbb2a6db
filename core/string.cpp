/* Text helpers used by every module: in-place editing of NUL-terminated
 * texts, tests of what a text holds, allocated copies, the case-insensitive
 * comparisons behind every keyword match, the word splitters and the
 * number formatter of contour and map labels.  No state. */
#include "zem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/* Lower-cases one character without handing a negative value to tolower,
 * yet keeps the signed value of bytes 0x80-0xFF so that differences of
 * stricmp and strnicmp come out as they would over signed characters. */
int lower(char c)
{
    return static_cast<signed char>(std::tolower(static_cast<unsigned char>(c)));
}

/* Removes every character for which drop() is true, closing the gaps. */
template <typename Pred> void remove_if_char(char *string, Pred drop)
{
    char *out = string;
    for (const char *in = string; *in; in++)
        if (!drop(*in)) *out++ = *in;
    *out = '\0';
}

/* Cuts trailing copies of c, never going before the start. */
void cut_trailing(char *string, char c)
{
    size_t len = std::strlen(string);
    while (len > 0 && string[len - 1] == c) string[--len] = '\0';
}

/* Cuts a copy of a command text into words at blanks, in place.  The first
 * word runs from the start unchanged; a later word that opens with a double
 * quote runs to the next double quote, blanks included.  Text glued to a
 * closing quote begins a word of its own. */
std::vector<char *> cut_words(char *copy)
{
    std::vector<char *> words;
    words.push_back(copy);
    size_t len = std::strlen(copy);
    bool sep = false; /* the previous position was a blank or a cut */
    if (len > 0 && copy[0] == ' ') { /* an empty command word */
        copy[0] = '\0';
        sep = true;
    }
    for (size_t i = 1; i < len; i++) {
        if (copy[i] == ' ') {
            copy[i] = '\0';
            sep = true;
            continue;
        }
        if (!sep) continue;
        if (copy[i] != '"') {
            words.push_back(copy + i);
            sep = false;
            continue;
        }
        words.push_back(copy + i + 1);
        char *close = std::strchr(copy + i + 1, '"');
        if (!close) break;
        *close = '\0';
        i = static_cast<size_t>(close - copy);
        sep = true;
    }
    return words;
}

/* Splits an allocated copy (taken over) into argc words and a null-ended
 * array; -1 with argc 0 when memory runs out. */
int split_command(char *copy, int *argc, char ***argv)
{
    cut_trailing(copy, ' ');
    std::vector<char *> words = cut_words(copy);
    char **array = static_cast<char **>(std::malloc((words.size() + 1) * sizeof(char *)));
    if (!array) {
        std::free(copy);
        return -1;
    }
    for (size_t i = 0; i < words.size(); i++) array[i] = words[i];
    array[words.size()] = nullptr;
    *argc = static_cast<int>(words.size());
    *argv = array;
    return 0;
}

const char *skip_blanks(const char *s)
{
    while (*s == ' ') s++;
    return s;
}

} // namespace

/* ---- In-place editors ---- */

int fill_string(char *string, char tar, char fill)
{
    for (char *p = string; *p; p++)
        if (*p == tar) *p = fill;
    return 0;
}

int strip_string(char *string, char tar)
{
    remove_if_char(string, [tar](char c) { return c == tar; });
    return 0;
}

int wsstrip_string(char *string)
{
    remove_if_char(string, [](char c) { return c == '\n' || c == '\r'; });
    return 1;
}

int wstrim_string(char *string)
{
    wsstrip_string(string);
    trim_string(string);
    return 1;
}

int trim_string(char *string)
{
    cut_trailing(string, ' ');
    return 0;
}

int trim_cr_string(char *string)
{
    cut_trailing(string, '\r');
    return 0;
}

int strip_spaces(char *string)
{
    trim_string(string);
    char *out = string;
    char prev = '\0';
    for (const char *in = string; *in; in++) {
        if (!(*in == ' ' && prev == ' ')) *out++ = *in;
        prev = *in;
    }
    *out = '\0';
    return 0;
}

int strip_escape(char *string)
{
    char *out = string;
    for (const char *in = string; *in; in++) {
        if (*in == '\\') {
            in++;
            if (!*in) break;
        }
        *out++ = *in;
    }
    *out = '\0';
    return 0;
}

int shift_string(char *string, int num)
{
    size_t len = std::strlen(string);
    if (num < 0) {
        size_t drop = static_cast<size_t>(-static_cast<long>(num));
        if (drop >= len) string[0] = '\0';
        else std::memmove(string, string + drop, len - drop + 1);
    } else {
        /* More than the length would write before the text: empty it. */
        size_t cut = static_cast<size_t>(num);
        string[cut >= len ? 0 : len - cut] = '\0';
    }
    return 0;
}

int up_string(char *string)
{
    if (!string || !*string) return 0;
    for (char *p = string; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return 1;
}

int low_string(char *string)
{
    if (!string || !*string) return 0;
    for (char *p = string; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return 1;
}

int clean_line(unsigned char *line)
{
    if (!line || !*line) return 0;
    size_t len = std::strlen(reinterpret_cast<char *>(line));
    while (len > 0 && line[len - 1] < 0x20) line[--len] = '\0';
    if (len == 0) return 1;
    if (line[len - 1] >= 0x80) line[len - 1] = ' ';
    for (size_t i = 0; i + 1 < len; i++)
        if (line[i] < 0x20 || line[i] >= 0x80) line[i] = ' ';
    return 1;
}

/* ---- Tests ---- */

int string_is_float(const char *string)
{
    if (!string) return 0;
    return std::strchr(string, '.') || std::strchr(string, 'E') ? 1 : 0;
}

int string_is_alpha(const char *string)
{
    if (!string || !*string) return 0;
    for (const char *p = string; *p; p++)
        if (!std::isalpha(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int string_is_num(const char *string)
{
    if (!string || !*string) return 0;
    const char *p = string;
    if (*p == '-') p++;
    for (; *p; p++)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

int string_is_num_len(const char *string, int len)
{
    if (!string || !*string) return 0;
    /* The terminator is not a digit, so a short text stops the walk. */
    for (int i = 0; i < len; i++)
        if (string[i] < '0' || string[i] > '9') return 0;
    return 1;
}

int string_is_blank(const char *string)
{
    if (!string) return 1;
    for (const char *p = string; *p; p++)
        if (static_cast<signed char>(*p) > ' ') return 0;
    return 1;
}

/* True when fmt holds exactly one floating conversion (flags, width and
 * precision of at most two digits each, then e E f g G), any "%%" and
 * plain text: anything else would make printf read a missing argument. */
int string_is_float_format(const char *fmt)
{
    if (!fmt) return 0;
    int conv = 0;
    for (const char *p = fmt; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) p++;
        for (int n = 0; std::isdigit(static_cast<unsigned char>(*p)); n++, p++)
            if (n == 2) return 0;
        if (*p == '.') {
            p++;
            for (int n = 0; std::isdigit(static_cast<unsigned char>(*p)); n++, p++)
                if (n == 2) return 0;
        }
        if (!*p || !std::strchr("eEfgG", *p)) return 0;
        conv++;
    }
    return conv == 1;
}

/* ---- Copies, searches and comparisons ---- */

char *create_string(const char *string)
{
    if (!string) return nullptr;
    size_t len = std::strlen(string);
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (copy) std::memcpy(copy, string, len + 1);
    return copy;
}

char *create_strcat(const char *oldstr, const char *delim, const char *string)
{
    if (!string) return nullptr;
    if (!oldstr) oldstr = "";
    if (!delim) delim = "";
    size_t l1 = std::strlen(oldstr), l2 = std::strlen(delim), l3 = std::strlen(string);
    char *out = static_cast<char *>(std::malloc(l1 + l2 + l3 + 1));
    if (!out) return nullptr;
    std::memcpy(out, oldstr, l1);
    std::memcpy(out + l1, delim, l2);
    std::memcpy(out + l1 + l2, string, l3 + 1);
    return out;
}

int searchstr(const char *const *list, int n, const char *s)
{
    if (!list) return 0;
    for (int i = 0; i < n; i++)
        if (stricmp(list[i], s) == 0) return 1;
    return 0;
}

char *strlstr(const char *s1, const char *s2)
{
    if (!s1 || !s2) return nullptr;
    size_t l1 = std::strlen(s1), l2 = std::strlen(s2);
    if (l2 > l1) return nullptr;
    for (size_t i = l1 - l2 + 1; i-- > 0;)
        if (std::strncmp(s1 + i, s2, l2) == 0) return const_cast<char *>(s1 + i);
    return nullptr;
}

int stricmp(const char *s1, const char *s2)
{
    if (!s1 || !s2) return 1;
    size_t i = 0;
    while (s1[i] && s2[i] && lower(s1[i]) == lower(s2[i])) i++;
    return lower(s1[i]) - lower(s2[i]);
}

int strnicmp(const char *s1, const char *s2, int n)
{
    if (!s1 || !s2) return 1;
    int i = 0;
    while (i < n - 1 && s1[i] && s2[i] && lower(s1[i]) == lower(s2[i])) i++;
    return lower(s1[i]) - lower(s2[i]);
}

int strntcpy(char *str1, const char *str2, int n)
{
    int i = 0;
    /* Stops at the terminator of a source shorter than n. */
    for (; i < n && str2[i]; i++) str1[i] = str2[i];
    str1[i] = '\0';
    return 1;
}

int strmcat(char *s1, const char *s2, int m)
{
    if (!s1 || !s2) return 0;
    size_t len = std::strlen(s1);
    if (m < 0 || len >= static_cast<size_t>(m)) return 0;
    size_t room = static_cast<size_t>(m) - len;
    size_t add = std::strlen(s2);
    if (add > room) add = room;
    std::memcpy(s1 + len, s2, add);
    s1[len + add] = '\0';
    return 1;
}

int chk_arg(const char *arg, const char *const *items, int num_items)
{
    if (!arg) return MISSING;
    for (int i = 0; items && i < num_items; i++)
        if (stricmp(arg, items[i]) == 0) return i;
    char *end = nullptr;
    long num = std::strtol(arg, &end, 10);
    if (end == arg || num <= 0 || num > num_items) return MISSING;
    return static_cast<int>(num);
}

namespace {

/* The three integers W.S.D of a set_num format: the width (W, or S + 1
 * when W is 0 or less, at most 9), the significant digits S and the
 * least number of decimals D. */
struct NumFormat {
    long width = 0;
    int digits = 0, decimals = 0;
};

NumFormat num_format(const char *format)
{
    int w = 0, s = 0, d = 0;
    if (format) std::sscanf(format, "%d.%d.%d", &w, &s, &d);
    NumFormat f;
    f.width = std::clamp(w > 0 ? w : s + 1L, 0L, 9L);
    f.digits = s;
    f.decimals = d;
    return f;
}

/* Below this magnitude a field's labels are written with an exponent:
 * set_num writes every value below 1e-5 as 0, which is rounding noise
 * in the fields of everyday magnitudes, but in a field this small (an
 * ozone or cloud-water mixing ratio) it is a tenth of the range and
 * more, and most or all of its levels would read 0. */
constexpr float TINY_FIELD = 1e-4f;

} // namespace

char *set_num(char *str, const char *format, float x)
{
    if (std::fabs(x) < 1e-5f) x = 0.0f;
    /* A label value may be NaN or infinite: printf spells it, and its
     * magnitude must not be taken into an int. */
    int mag = 2;
    if (x != 0.0f && std::isfinite(x)) mag = static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(x)))));
    const NumFormat f = num_format(format);
    long width = f.width;
    long decimals = static_cast<long>(f.digits) - (mag + 1);
    if (decimals < f.decimals) decimals = f.decimals;
    /* A negative precision would mean six; more decimals than the buffer
     * holds would only be cut, and an absurd format must not make printf
     * produce millions of digits. */
    if (decimals < 0) decimals = 0;
    if (decimals > SET_NUM_LEN) decimals = SET_NUM_LEN;
    if (width < decimals) width = decimals;
    std::snprintf(str, SET_NUM_LEN, "%*.*f", static_cast<int>(width), static_cast<int>(decimals),
                  static_cast<double>(x));
    return str;
}

char *set_num_range(char *str, const char *format, float x, float lo, float hi)
{
    float field = 0;
    for (float v : {lo, hi})
        if (v != MISSING && std::isfinite(v)) field = std::max(field, std::fabs(v));
    if (!(field > 0) || field >= TINY_FIELD || !std::isfinite(x)) return set_num(str, format, x);
    /* the rounding noise of levels counted in such a field's intervals */
    if (std::fabs(x) < 1e-5f * field) return set_num(str, format, 0.0f);
    const NumFormat f = num_format(format);
    /* the significant digits are those of the mantissa */
    const int decimals = std::clamp(std::max(f.digits - 1, f.decimals), 0, 9);
    std::snprintf(str, SET_NUM_LEN, "%*.*e", static_cast<int>(f.width), decimals, static_cast<double>(x));
    return str;
}

/* ---- Splitting ---- */

int parse_string(const char *string, char delim, int *argc, char ***argv)
{
    *argc = 0;
    *argv = nullptr;
    if (!string || !*string) return -1;
    char *copy = create_string(string);
    if (!copy) return -1;

    /* Trailing delimiters give no words; a text of delimiters only
     * becomes one empty word. */
    cut_trailing(copy, delim);
    int count = 1;
    for (const char *p = copy; *p; p++)
        if (*p == delim) count++;

    char **array = static_cast<char **>(std::malloc(static_cast<size_t>(count) * sizeof(char *)));
    if (!array) {
        std::free(copy);
        return -1;
    }
    int n = 0;
    array[n++] = copy;
    for (char *p = copy; *p; p++)
        if (*p == delim) {
            *p = '\0';
            array[n++] = p + 1;
        }
    *argc = count;
    *argv = array;
    return 0;
}

int parse_command(const char *string, int *argc, char ***argv)
{
    *argc = 0;
    if (!string || !*string) return -1;
    char *copy = create_string(skip_blanks(string));
    if (!copy) return -1;
    return split_command(copy, argc, argv);
}

int parse_command_line(const char *command, const char *string, int *argc, char ***argv)
{
    *argc = 0;
    if (!string || !command || (!*string && !*command)) return -1;
    char *copy = create_strcat(command, " ", skip_blanks(string));
    if (!copy) return -1;
    return split_command(copy, argc, argv);
}

int free_parsed_array(int argc, char **argv)
{
    if (argc == 0 || !argv) return 0;
    std::free(argv[0]);
    std::free(argv);
    return 0;
}
