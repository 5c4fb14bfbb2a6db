/* Pattern scanner: a scanf-like reader of fixed-layout text records with
 * exact and maximum widths, character classes, literal alternatives and
 * missing-value markers.  Works on the caller's parse_param cursor; a scan
 * changes only its len, matched, assigned and done.  No state of its own. */
#include "zem.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* Debug bit of the scanner's traces. */
constexpr M_type TRACE = 0x80000000;

/* Longest width read from a pattern; anything wider is refused anyway,
 * the cap only keeps the digit reader from overflowing. */
constexpr int WIDTH_CAP = 100000;

/* One conversion of the pattern, as read from '%' to its letter. */
struct Conversion {
    bool skip = false;       /* '*': match without storing */
    bool upto = false;       /* '<': the width is a maximum */
    int width = 0;           /* 0: none */
    bool has_marker = false;
    std::string marker;      /* missing-value marker between two '!' */
    char letter = 0;
    std::string set;         /* members of a '[...]' set, escapes kept */
    bool negate = false;     /* '[^...]' */
    std::vector<std::string> alts;  /* alternatives of a '(...|...)' group */
};

/* Offsets outside the text read as its end (an empty text) and are never
 * written, so a cursor moved past the end cannot reach foreign memory. */
bool inside(const parse_param *param, long at) { return param->ptr && at >= 0 && at < param->length; }

bool is_text_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool set_member(const std::string &set, char c)
{
    for (size_t i = 0; i < set.size(); i++) {
        if (set[i] == '/' && i + 1 < set.size()) {
            const char esc = set[i + 1];
            if (esc == 'A' || esc == 'N' || esc == '/') {
                i++;
                if (esc == 'A' && std::isalpha(static_cast<unsigned char>(c))) return true;
                if (esc == 'N' && is_digit(c)) return true;
                if (esc == '/' && c == '/') return true;
                continue;
            }
        }
        if (set[i] == c) return true;
    }
    return false;
}

/* Reads the flags, width, marker and letter after a '%' starting at
 * pat[i]; returns the index past the conversion, or -1 for a pattern that
 * ends inside it, a marker longer than the work area, or an unclosed set
 * or group. */
int read_conversion(const char *pat, int i, Conversion &conv)
{
    if (pat[i] == '*') { conv.skip = true; i++; }
    if (pat[i] == '<') { conv.upto = true; i++; }
    while (is_digit(pat[i])) {
        if (conv.width < WIDTH_CAP) conv.width = conv.width * 10 + (pat[i] - '0');
        i++;
    }
    if (pat[i] == '!') {
        const char *end = std::strchr(pat + i + 1, '!');
        if (!end) return -1;
        const int n = static_cast<int>(end - (pat + i + 1));
        if (n > SCANP_MARKER_MAX) return -1;  /* the marker work area holds 19 */
        conv.has_marker = true;
        conv.marker.assign(pat + i + 1, static_cast<size_t>(n));
        i += n + 2;
    }
    conv.letter = pat[i];
    if (conv.letter == '\0') return -1;
    i++;
    if (conv.letter == '[') {
        if (pat[i] == '^') { conv.negate = true; i++; }
        const char *end = std::strchr(pat + i, ']');
        if (!end) return -1;
        conv.set.assign(pat + i, static_cast<size_t>(end - (pat + i)));
        return static_cast<int>(end - pat) + 1;
    }
    if (conv.letter == '(') {
        const char *end = std::strchr(pat + i, ')');
        if (!end) return -1;
        std::string_view group(pat + i, static_cast<size_t>(end - (pat + i)));
        for (;;) {
            const size_t bar = group.find('|');
            conv.alts.emplace_back(group.substr(0, bar));
            if (bar == std::string_view::npos) break;
            group.remove_prefix(bar + 1);
        }
        return static_cast<int>(end - pat) + 1;
    }
    return i;
}

/* The walk of one scan over the text at the cursor. */
class Scan {
public:
    Scan(const char *text, int avail) : text_(text), avail_(avail) {}

    int pos = 0;       /* characters consumed so far */
    int matched = 0;
    int assigned = 0;

    /* One conversion; false stops the walk. */
    bool convert(const Conversion &conv, va_list *ap)
    {
        switch (conv.letter) {
        case 's': case 'S': case 'A': case 'N': case 'w': case 'W': case '[':
            return text_field(conv, conv.skip ? nullptr : va_arg(*ap, char *));
        case 'c':
            return chars(conv, conv.skip ? nullptr : va_arg(*ap, char *));
        case '(':
            return alternatives(conv, conv.skip ? nullptr : va_arg(*ap, char *));
        case 'd': case 'D':
            return number(conv, conv.skip ? nullptr : va_arg(*ap, int *), nullptr);
        case 'f': case 'F':
            return number(conv, nullptr, conv.skip ? nullptr : va_arg(*ap, float *));
        case 'n':
            if (!conv.skip) {
                *va_arg(*ap, int *) = pos;
                assigned++;
            }
            matched++;
            return true;
        default:
            return literal(conv.letter);
        }
    }

    bool literal(char c)
    {
        if (pos >= avail_ || text_[pos] != c) return false;
        pos++;
        return true;
    }

    /* A pattern blank: one or more whitespace characters. */
    bool blanks()
    {
        const int start = pos;
        while (pos < avail_ && is_text_space(text_[pos])) pos++;
        return pos > start;
    }

private:
    const char *text_;  /* the text at the cursor */
    int avail_;         /* characters of it left to scan */

    /* Characters a field may span: the width (exact or maximum), the text
     * left, and one beyond the work area so an overlong field shows. */
    int limit(const Conversion &conv) const
    {
        int lim = avail_ - pos;
        if (conv.width > 0 && conv.width < lim) lim = conv.width;
        if (lim > SCANP_FIELD_MAX + 1) lim = SCANP_FIELD_MAX + 1;
        return lim;
    }

    bool takes(const Conversion &conv, char c) const
    {
        switch (conv.letter) {
        case 's': return !std::isspace(static_cast<unsigned char>(c));
        case 'S': return true;
        case 'A': return std::isalpha(static_cast<unsigned char>(c)) != 0;
        case 'N': return is_digit(c);
        case 'w': return is_text_space(c);
        case 'W': return c == ' ' || c == '\t' || c == '\r';
        case '[': return set_member(conv.set, c) != conv.negate;
        default: return false;
        }
    }

    bool exact_width_differs(const Conversion &conv, int n) const
    {
        return conv.width > 0 && !conv.upto && n != conv.width;
    }

    void store_text(char *out, const char *from, int n)
    {
        if (!out) return;
        std::memcpy(out, from, static_cast<size_t>(n));
        out[n] = '\0';
        assigned++;
    }

    bool text_field(const Conversion &conv, char *out)
    {
        const int lim = limit(conv);
        int n = 0;
        while (n < lim && takes(conv, text_[pos + n])) n++;
        if (n > SCANP_FIELD_MAX) {
            /* A plain word is cut at the work area; other fields are refused. */
            if (conv.letter != 's') return false;
            n = SCANP_FIELD_MAX;
        }
        if (n == 0 || exact_width_differs(conv, n)) return false;
        store_text(out, text_ + pos, n);
        matched++;
        pos += n;
        return true;
    }

    bool chars(const Conversion &conv, char *out)
    {
        const int n = conv.width > 0 ? conv.width : 1;
        if (n > SCANP_FIELD_MAX || n > avail_ - pos) return false;
        if (out) {
            std::memcpy(out, text_ + pos, static_cast<size_t>(n));
            assigned++;
        }
        matched++;
        pos += n;
        return true;
    }

    bool alternatives(const Conversion &conv, char *out)
    {
        for (const std::string &alt : conv.alts) {
            const int n = static_cast<int>(alt.size());
            if (n > SCANP_FIELD_MAX) return false;  /* larger than the work area */
            if (n <= avail_ - pos && alt.compare(0, alt.size(), text_ + pos, alt.size()) == 0) {
                store_text(out, alt.c_str(), n);
                matched++;
                pos += n;
                return true;
            }
        }
        if (conv.has_marker) {
            int n = 0;
            const int most = conv.width > 0 ? conv.width : static_cast<int>(conv.marker.size());
            while (n < most && n < static_cast<int>(conv.marker.size()) && pos + n < avail_ &&
                   text_[pos + n] == conv.marker[static_cast<size_t>(n)])
                n++;
            store_text(out, "", 0);
            matched++;
            pos += n;
            return true;
        }
        if (conv.upto && conv.width == 0) {
            if (out) assigned++;
            matched++;
            return true;
        }
        return false;
    }

    /* Length of the number at p (at most lim characters), 0 for none. */
    static int number_length(const char *p, int lim, bool real, bool point_alone)
    {
        int i = 0, digits = 0;
        bool point = false;
        if (i < lim && p[i] == '-') i++;
        for (; i < lim; i++) {
            if (is_digit(p[i])) digits++;
            else if (real && p[i] == '.' && !point) point = true;
            else break;
        }
        if (digits == 0 && !(point_alone && point)) return 0;
        if (real && i < lim && (p[i] == 'e' || p[i] == 'E')) {
            int j = i + 1;
            if (j < lim && (p[j] == '+' || p[j] == '-')) j++;
            if (j < lim && is_digit(p[j])) {
                while (j < lim && is_digit(p[j])) j++;
                i = j;
            }
        }
        return i;
    }

    bool number(const Conversion &conv, int *iout, float *fout)
    {
        const bool real = conv.letter == 'f' || conv.letter == 'F';
        const bool padded = conv.letter == 'D' || conv.letter == 'F';
        const int lim = limit(conv);
        const char *p = text_ + pos;

        int lead = 0;
        if (padded)
            while (lead < lim && is_text_space(p[lead])) lead++;
        const int num = number_length(p + lead, lim - lead, real, conv.letter == 'F');
        if (num == 0) return missing(conv, iout, fout);

        int n = lead + num;
        if (padded)
            while (n < lim && is_text_space(p[n])) n++;
        if (n > SCANP_FIELD_MAX || exact_width_differs(conv, n)) return false;

        char work[SCANP_FIELD_MAX + 1];
        std::memcpy(work, p + lead, static_cast<size_t>(num));
        work[num] = '\0';
        if (iout) {
            /* Saturate instead of letting an overlong number wrap. */
            long v = std::strtol(work, nullptr, 10);
            if (v > INT_MAX) v = INT_MAX;
            if (v < INT_MIN) v = INT_MIN;
            *iout = static_cast<int>(v);
            assigned++;
        }
        if (fout) {
            *fout = std::strtof(work, nullptr);
            assigned++;
        }
        matched++;
        pos += n;
        return true;
    }

    /* No number at the position: the marker decides. */
    bool missing(const Conversion &conv, int *iout, float *fout)
    {
        if (!conv.has_marker) return false;
        const size_t n = conv.marker.size();
        if (static_cast<size_t>(avail_ - pos) < n || conv.marker.compare(0, n, text_ + pos, n) != 0)
            return true;  /* passed over: nothing consumed, nothing counted */
        if (iout) { *iout = MISSING; assigned++; }
        if (fout) { *fout = static_cast<float>(MISSING); assigned++; }
        matched++;
        pos += static_cast<int>(n);
        return true;
    }
};

} // namespace

int scanp(parse_param *param, const char *pat, ...)
{
    param->len = 0;
    param->matched = 0;
    param->assigned = 0;
    param->done = 0;
    if (!pat || !*pat || !param->ptr || param->off < 0 || param->off >= param->length) return -1;

    const char *text = param->ptr + param->off;
    Scan scan(text, param->length - param->off);
    va_list ap;
    va_start(ap, pat);
    int i = 0;
    bool whole = true;
    while (pat[i]) {
        bool ok;
        if (pat[i] == ' ') {
            ok = scan.blanks();
            i++;
        } else if (pat[i] == '%') {
            Conversion conv;
            const int next = read_conversion(pat, i + 1, conv);
            ok = next >= 0 && scan.convert(conv, &ap);
            if (next >= 0) i = next;
        } else {
            ok = scan.literal(pat[i]);
            i++;
        }
        if (!ok) {
            whole = false;
            break;
        }
        MESS_print(TRACE, "     :%s:%.50s:\n", pat + i, text + scan.pos);
    }
    va_end(ap);

    param->len = scan.pos;
    param->matched = scan.matched;
    param->assigned = scan.assigned;
    param->done = whole ? 1 : 0;
    MESS_print(TRACE, "SCANP:%.50s:%s:%d:%d:%d:%d:%d\n", text, pat, param->off, param->len, param->done,
               param->assigned, param->matched);
    return param->matched;
}

int scanp_set(parse_param *param, char *str)
{
    param->ptr = str;
    param->length = str ? static_cast<int>(std::strlen(str)) : 0;
    param->off = 0;
    param->len = 0;
    param->assigned = 0;
    param->matched = 0;
    param->done = 0;
    return 1;
}

int scanp_get_off(parse_param *param) { return param->off; }

int scanp_off(parse_param *param, int off)
{
    param->off = off;
    return 1;
}

int scanp_inc_off(parse_param *param, int off)
{
    param->off += off;
    return 1;
}

int scanp_inc(parse_param *param)
{
    param->off += param->len;
    return 1;
}

char *scanp_str(parse_param *param)
{
    static char empty[] = "";
    if (!param->ptr) return empty;
    if (param->off <= 0) return param->ptr;
    return param->ptr + (param->off < param->length ? param->off : param->length);
}

char scanp_char(parse_param *param, int off)
{
    const long at = static_cast<long>(param->off) + off;
    return inside(param, at) ? param->ptr[at] : '\0';
}

char scanp_replace(parse_param *param, int off, char ch)
{
    const long at = static_cast<long>(param->off) + off;
    if (!inside(param, at)) return '\0';
    param->ptr[at] = ch;
    return ch;
}

int scanp_search(parse_param *param, const char *str)
{
    if (!param->ptr || !str) return 0;
    const char *found = std::strstr(param->ptr, str);
    if (!found) return 0;
    param->off = static_cast<int>(found - param->ptr);
    return 1;
}

int scanp_print(parse_param *param)
{
    std::printf("scanp:%s:%d:%d:%d:%d\n", scanp_str(param), param->len, param->done, param->assigned,
                param->matched);
    return 1;
}
