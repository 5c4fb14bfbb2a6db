/* Unit conversion: converts values between unit texts (which may carry a
 * leading numeric factor) through the table "units.lup" found along the
 * resource file_path, and edits the "name (units)" labels of such values.
 * Keeps the last pair converted through the table with its factors, so a
 * run of values of one pair reads the table once. */
#include "zem.h"
#include "core_int.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* Debug bit of the conversion traces. */
constexpr M_type TRACE = 0x40000000;

/* Name of the unit table, joined with the resource file_path. */
constexpr const char *UNIT_TABLE = "units.lup";

/* Longest table line read, far past the three words of an entry (at most
 * 14, 14 and 39 characters) and their comment; a longer one is damaged. */
constexpr size_t TABLE_LINE_LEN = 255;

/* The last pair converted through the table (after '_' became blank) and
 * its factors; changed only when the table has been consulted. */
std::string cached_in, cached_out;
double cached_ifac = 1, cached_scale = 1, cached_offset = 0, cached_ofac = 1;
/* Whether the table listed the cached pair (UNIT_check), and whether
 * the pair's entry is damaged (no value converts through it). */
bool cached_listed = false;
bool cached_damaged = false;

/* A unit text taken apart: its factor and the name that follows it. */
struct Unit {
    double factor = 1;
    std::string name;
};

std::string blanks_for_underscores(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        if (c == '_') c = ' ';
    return s;
}

std::string underscores_for_blanks(std::string s)
{
    for (char &c : s)
        if (c == ' ') c = '_';
    return s;
}

bool same_text(const std::string &a, const std::string &b) { return stricmp(a.c_str(), b.c_str()) == 0; }

/* Length of a decimal number at s (sign, digits, point, exponent), 0 when
 * none starts there.  Only numbers that begin with a digit or a point
 * count, so names such as "inch" or "nanobar" are never read as factors. */
size_t number_length(const char *s)
{
    size_t i = 0, digits = 0;
    if (s[i] == '+' || s[i] == '-') i++;
    while (std::isdigit(static_cast<unsigned char>(s[i]))) { i++; digits++; }
    if (s[i] == '.') {
        i++;
        while (std::isdigit(static_cast<unsigned char>(s[i]))) { i++; digits++; }
    }
    if (digits == 0) return 0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') j++;
        if (std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (std::isdigit(static_cast<unsigned char>(s[j]))) j++;
            i = j;
        }
    }
    return i;
}

size_t skip_blanks(const std::string &s, size_t i)
{
    while (i < s.size() && s[i] == ' ') i++;
    return i;
}

/* Takes the factor off a unit text whose '_' are already blanks: "f^e "
 * gives f to the power e, "f " or "f" before the name gives f, a leading
 * '-' gives -1.  tag names the traces ("ISC", "OSC", "SC-ISC"). */
Unit split_factor(const std::string &text, const char *tag)
{
    const bool label = std::strcmp(tag, "SC-ISC") == 0;  /* labels trace factors in %e */
    Unit unit;
    const char *s = text.c_str();
    const size_t n = number_length(s);
    if (n > 0) {
        const double f = std::strtod(std::string(s, n).c_str(), nullptr);
        size_t e = 0;
        if (s[n] == '^' && (e = number_length(s + n + 1)) > 0) {
            const double p = std::strtod(std::string(s + n + 1, e).c_str(), nullptr);
            unit.factor = std::pow(f, p);
            unit.name = text.substr(skip_blanks(text, n + 1 + e));
            MESS_print(TRACE, label ? "%s^: %e^%f %f %s\n" : "%s^: %f^%f %f %s\n", tag, f, p, unit.factor,
                       unit.name.c_str());
        } else {
            unit.factor = f;
            unit.name = text.substr(skip_blanks(text, n));
            MESS_print(TRACE, label ? "%s: %e %s\n" : "%s: %f %s\n", tag, unit.factor, unit.name.c_str());
        }
    } else if (s[0] == '-') {
        unit.factor = -1;
        unit.name = text.substr(1);
        MESS_print(TRACE, label ? "%s-: %e %s\n" : "%s-: %f %s\n", tag, unit.factor, unit.name.c_str());
    } else {
        unit.name = text;
    }
    return unit;
}

bool is_sign(char c) { return c == '+' || c == '-'; }

/* A number of a conversion: wholly one (token_float judges it), kept in
 * double precision. */
bool conversion_number(std::string_view text, double &value)
{
    float whole;
    if (!token_float(text, &whole)) return false;
    if (text[0] == '+') text.remove_prefix(1);
    double v = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc()) v = whole;
    value = v;
    return true;
}

/* Reads "*scale", then "+offset" or "-offset", each optional; false
 * (scale and offset untouched) unless the whole word is that: a garbled
 * entry ("*1.8x", "-273,15") would convert to other values. */
bool read_conversion(std::string_view conv, double &scale, double &offset)
{
    double sc = 1, of = 0;
    size_t at = 0;
    if (!conv.empty() && conv[0] == '*') {
        /* the scale runs to the sign of the offset: a sign that is neither
         * its own nor its exponent's */
        at = 2;
        while (at < conv.size() && !(is_sign(conv[at]) && conv[at - 1] != 'e' && conv[at - 1] != 'E')) at++;
        if (!conversion_number(conv.substr(1, at - 1), sc)) return false;
    } else if (conv.empty()) {
        return false;
    }
    if (at < conv.size()) {
        const std::string_view number = conv.substr(at + 1);
        if (!is_sign(conv[at]) || number.empty() || is_sign(number[0]) || !conversion_number(number, of))
            return false;
        if (conv[at] == '-') of = -of;
    }
    scale = sc;
    offset = of;
    return true;
}

/* What the unit table says of a pair. */
enum class Entry { absent, listed, damaged };

/* Looks the pair up in the unit table.  A pair the table does not list
 * keeps scale 1 and offset 0, so the factors alone convert.  A table that
 * cannot be opened or holds no entry would convert every pair so (a
 * temperature in K as one in C), so it is named once a run and the run
 * ends with the damaged-input status.  A damaged line met on the way (an
 * entry not of three words, a conversion not wholly one) is named with
 * the table and its line; when it is the pair's own entry the pair
 * converts nothing. */
Entry look_up(const std::string &iname, const std::string &oname, double &scale, double &offset)
{
    scale = 1;
    offset = 0;
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), UNIT_TABLE, path);
    if (FILE_table_absent(path)) return Entry::absent;
    FilePtr fp(FILE_open(path, "r"));
    if (!fp) {
        FILE_table_missing("UNIT_cvt: Unable to open units file", path);
        ZEM_set_status(ZEM_STATUS_DAMAGED);
        return Entry::absent;
    }
    TextSource t;
    text_open(t, fp.get(), path, "UNIT_cvt", TABLE_LINE_LEN);
    bool any = false;  /* an entry or a damaged line seen */
    for (int got; (got = text_line(t)) != 0;) {
        const std::string_view text = uncommented(t.line);
        std::vector<std::string_view> w;
        bool whole = got > 0 && text_fields(t, text, 3, 3, &w);
        if (whole && w.empty()) continue;
        any = true;
        /* a damaged line that would be the pair's entry: the pair converts nothing */
        if (got < 0) w = text_fields(text, 2, nullptr);
        const bool pair = w.size() >= 2 && same_text(std::string(w[0]), iname) && same_text(std::string(w[1]), oname);
        double sc = 1, of = 0;
        if (whole && !read_conversion(w[2], sc, of)) {
            text_damaged(t, "Bad conversion: " + shown_word(w[2]));
            whole = false;
        }
        if (!whole) {
            if (pair) return Entry::damaged;
            continue;
        }
        if (!pair) continue;
        scale = sc;
        offset = of;
        const std::string a(w[0]), b(w[1]), conv(w[2]);
        MESS_print(TRACE, "%s %s %s %f %f\n", a.c_str(), b.c_str(), conv.c_str(), scale, offset);
        return Entry::listed;
    }
    if (!any) {
        input_damaged("UNIT_cvt", path, 0, "No entries in the table");
        FILE_table_missing(nullptr, path);   /* not read again */
    }
    return Entry::absent;
}

/* The label "name (units)" taken apart: the name before the first '(',
 * trailing blanks removed, and the text between '(' and the next ')'. */
void split_label(const char *str, std::string &name, std::string &units)
{
    name.clear();
    units.clear();
    const std::string label = str ? str : "";
    if (label.empty() || label[0] == '(') return;
    const size_t open = label.find('(');
    name = label.substr(0, open);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (open == std::string::npos) return;
    const size_t close = label.find(')', open + 1);
    units = label.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

} // namespace

float UNIT_cvt(float value, const char *iunit, const char *ounit)
{
    if (value == static_cast<float>(MISSING)) return value;
    const std::string in = blanks_for_underscores(iunit);
    const std::string out = blanks_for_underscores(ounit);
    if (same_text(in, out) || (out.empty() && !in.empty())) return value;

    if (!same_text(in, cached_in) || !same_text(out, cached_out)) {
        const Unit iu = split_factor(in, "ISC");
        const Unit ou = split_factor(out, "OSC");
        const std::string iname = underscores_for_blanks(iu.name);
        const std::string oname = underscores_for_blanks(ou.name);
        if (same_text(iname, oname)) {
            if (ou.factor == 0) return static_cast<float>(MISSING);  /* "0 m" converts nothing */
            return static_cast<float>(value * iu.factor / ou.factor);
        }
        double scale, offset;
        const Entry entry = look_up(iname, oname, scale, offset);
        cached_listed = entry == Entry::listed;
        cached_damaged = entry == Entry::damaged;
        cached_in = in;
        cached_out = out;
        cached_ifac = iu.factor;
        cached_scale = scale;
        cached_offset = offset;
        cached_ofac = ou.factor;
    }
    if (cached_ofac == 0 || cached_damaged) return static_cast<float>(MISSING);
    return static_cast<float>((cached_ifac * value * cached_scale + cached_offset) / cached_ofac);
}

int UNIT_check(const char *iunit, const char *ounit)
{
    const std::string in = blanks_for_underscores(iunit);
    const std::string out = blanks_for_underscores(ounit);
    if (same_text(in, out) || (out.empty() && !in.empty())) return 1;
    if (in.empty()) return 0;   /* values of no known unit */
    /* the conversion of one value sets the cache up for this pair */
    UNIT_cvt(1, iunit, ounit);
    if (!same_text(in, cached_in) || !same_text(out, cached_out)) {
        /* names equal after their factors: the factors convert */
        return split_factor(out, "OSC").factor != 0 ? 1 : 0;
    }
    return cached_listed && cached_ofac != 0 ? 1 : 0;
}

int UNIT_scale(const char *in, float scale, const char *mstr, char *out)
{
    const Unit unit = split_factor(blanks_for_underscores(in), "SC-ISC");
    const double factor = unit.factor * scale;
    std::snprintf(out, UNIT_LABEL_LEN, "%.0e %s%s", factor, unit.name.c_str(), mstr ? mstr : "");
    MESS_print(TRACE, "SC: %s %e = %e = %s %s = %s\n", in ? in : "", scale, factor, unit.name.c_str(),
               mstr ? mstr : "", out);
    return 0;
}

int UNIT_parse(const char *str, char *var, char *units)
{
    std::string name, unit;
    split_label(str, name, unit);
    std::snprintf(var, UNIT_NAME_LEN, "%s", name.c_str());
    std::snprintf(units, UNIT_LEN, "%s", unit.c_str());
    MESS_print(TRACE, "%s = %s %s\n", str ? str : "", var, units);
    return 0;
}

int UNIT_change(char *str, const char *units)
{
    std::string name, old_units;
    split_label(str, name, old_units);
    if (name.size() > static_cast<size_t>(UNIT_NAME_LEN - 1)) name.resize(UNIT_NAME_LEN - 1);
    std::snprintf(str, UNIT_LABEL_LEN, "%s (%s)", name.c_str(), units ? units : "");
    return 0;
}
