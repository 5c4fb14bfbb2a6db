/* Unit conversion: converts values between unit texts (which may carry a
 * leading numeric factor) through the table "units.lup" found along the
 * resource file_path, and edits the "name (units)" labels of such values.
 * Keeps the last pair converted through the table with its factors, so a
 * run of values of one pair reads the table once. */
#include "zem.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

/* Debug bit of the conversion traces. */
constexpr M_type TRACE = 0x40000000;

/* Name of the unit table, joined with the resource file_path. */
constexpr const char *UNIT_TABLE = "units.lup";

/* Longest table line kept, far past the three words of an entry (at most
 * 14, 14 and 39 characters); the rest of a longer line is dropped. */
constexpr int TABLE_LINE_LEN = 255;

/* The last pair converted through the table (after '_' became blank) and
 * its factors; changed only when the table has been consulted. */
std::string cached_in, cached_out;
double cached_ifac = 1, cached_scale = 1, cached_offset = 0, cached_ofac = 1;
/* Whether the table listed the cached pair (UNIT_check), and whether
 * the pair's entry is damaged (no value converts through it). */
bool cached_listed = false;
bool cached_damaged = false;

/* Set once the missing table has been reported, so a run warns only once. */
bool warned_missing = false;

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

/* Reads "*scale", then "+offset" or "-offset", each optional; false
 * (scale and offset untouched) unless the whole word is that: a garbled
 * entry ("*1.8x" or "-27 3.15") would convert to other values. */
bool read_conversion(const std::string &conv, double &scale, double &offset)
{
    const char *s = conv.c_str();
    const char *end = s + conv.size();
    double sc = 1, of = 0;
    if (*s == '*') {
        const size_t n = number_length(s + 1);
        if (n == 0) return false;
        sc = std::strtod(std::string(s + 1, n).c_str(), nullptr);
        s += 1 + n;
    }
    if (*s == '+' || *s == '-') {
        const char sign = *s;
        const size_t n = s[1] == '+' || s[1] == '-' ? 0 : number_length(s + 1);
        if (n == 0) return false;
        of = std::strtod(std::string(s + 1, n).c_str(), nullptr);
        if (sign == '-') of = -of;
        s += 1 + n;
    }
    if (s != end || s == conv.c_str() || !std::isfinite(sc) || !std::isfinite(of)) return false;
    scale = sc;
    offset = of;
    return true;
}

/* Splits a table line into its words; a word beginning with '#' ends the line. */
std::vector<std::string> table_words(const char *line)
{
    std::vector<std::string> words;
    const char *p = line;
    for (;;) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
        if (!*p || *p == '#') break;
        const char *start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
        words.emplace_back(start, static_cast<size_t>(p - start));
    }
    return words;
}

/* What the unit table says of a pair. */
enum class Entry { absent, listed, damaged };

/* Looks the pair up in the unit table.  A pair the table does not list,
 * or a table that cannot be opened, keeps scale 1 and offset 0, so the
 * factors alone convert; the missing table is reported once per run
 * (giving 0 for every value would silently zero converted heights).  A
 * damaged line met on the way (an entry not of three words, a conversion
 * not wholly one) is named with the table and its line; when it is the
 * pair's own entry the pair converts nothing. */
Entry look_up(const std::string &iname, const std::string &oname, double &scale, double &offset)
{
    scale = 1;
    offset = 0;
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), UNIT_TABLE, path);
    if (FILE_table_absent(path)) return Entry::absent;
    FilePtr fp(FILE_open(path, "r"));
    if (!fp) {
        if (!warned_missing) MESS_print(M_warn, "Unable to open units file: %s\n", path);
        warned_missing = true;
        FILE_table_missing(nullptr, path);   /* tried once a run */
        return Entry::absent;
    }
    char line[TABLE_LINE_LEN + 1];
    int len;
    double sc = 1, of = 0;
    for (long line_no = 1; (len = fget_cutline(fp.get(), line, TABLE_LINE_LEN)) >= 0; line_no++) {
        const std::vector<std::string> w = table_words(line);
        const bool pair = w.size() >= 2 && same_text(w[0], iname) && same_text(w[1], oname);
        std::string what;
        if (std::strlen(line) != static_cast<size_t>(len))
            what = "NUL byte in the line";
        else if (!w.empty() && w.size() != 3)
            what = "Entry of " + std::to_string(w.size()) + " words, not 3";
        else if (!w.empty() && !read_conversion(w[2], sc, of))
            what = "Bad conversion: " + w[2];
        if (!what.empty()) {
            input_damaged("UNIT_cvt", path, line_no, what.c_str());
            if (pair) return Entry::damaged;
            continue;
        }
        if (!pair) continue;
        scale = sc;
        offset = of;
        MESS_print(TRACE, "%s %s %s %f %f\n", w[0].c_str(), w[1].c_str(), w[2].c_str(), scale, offset);
        return Entry::listed;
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
