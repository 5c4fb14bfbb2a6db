/* var_tool.cpp - the meteorological vocabulary: time codes, level types
 * and level codes, variable codes with their tables ("variable.lup",
 * "source.lup", "mod_name.lup"), plot-type words, and the labels made
 * from these codes.  State: the variable table (loaded once), the open
 * model-name file with its one-answer cache, the default plot type and
 * the hook to the request parser's current default entry. */
#include "zem.h"
#include "zemgrd.h"
#include "core_int.h"
#include "var_codes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

/* Trace bit of this module's debug messages. */
constexpr M_type TRACE = 0x40000000;

constexpr size_t DESC_MAX = 49;
constexpr size_t ABBR_MAX = 9;

/* One record of "variable.lup"; its texts are held in the record, so that
 * a table of a thousand records is read and let go without an allocation
 * for each. */
struct VarDesc {
    int ind[5];                  /* codes; the first names the abbreviation, -9999 unused */
    char name[DESC_MAX + 1];     /* description */
    char abbr[ABBR_MAX + 1];     /* abbreviation */
};

/* The longest variable text (name, blank and units in parentheses) that
 * VAR_str and the labels keep: a grid's title holds it after a level text
 * as long as "Surface ".  A longer name, or a longer level text, shortens
 * the name, never the units.  scripts/make_grib2_var.py reads this line
 * and fits every description it makes with its units in it. */
constexpr size_t TITLE_TEXT_MAX = 61;
constexpr size_t VAR_RECORDS_MAX = 1999;   /* every WMO parameter has a record; the generator checks the count */

/* The variable table; filled by VAR_read_varfile, never reloaded once its
 * file was opened (var_loaded). */
std::vector<VarDesc> var_list;
bool var_loaded = false;

/* The records sorted by first code, in table order within one code, made
 * with var_list; and the first record of each abbreviation (in lower
 * case), made when a name is first looked up (abbr_indexed): the grid
 * reader looks a code, and for edition 2 a name, up for every product it
 * reads, and the first record of a code or name is its record. */
std::vector<std::pair<int, size_t>> code_index;
std::unordered_map<std::string, size_t> abbr_index;
bool abbr_indexed = false;

/* "mod_name.lup", opened on the first model lookup and kept open, and
 * its path (for naming a damaged line). */
FilePtr mfile;
std::string mpath;

/* The last model answer: model number, centre (-1 for a line serving every
 * centre, or none yet) and name (cut to VAR_MODEL_LEN - 1). */
int cache_mod = -1;
int cache_src = -1;
std::string cache_name;
/* The last model and centre the table had no line for (-1 none): asked
 * again, it is answered without a search, as the last found one is. */
int miss_mod = -1;
int miss_src = -1;

/* Plot type of entries whose type is otherwise unset (VAR_set_def_type). */
int def_type = PLOT_value;

/* Last plot type the decoder chose for an entry; only traced. */
int cur_type = MISSING;

/* Gives the request parser's current default entry; null: none active. */
VAR_default_func default_func = nullptr;

const VAR_default *cur_default()
{
    return default_func ? default_func() : nullptr;
}

bool flag_set(int value) { return value != MISSING; }

/* printf into a std::string. */
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

/* Copies text into a caller buffer of size bytes, cut and terminated. */
void put_text(char *str, size_t size, std::string_view text)
{
    if (!str || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(str, text.data(), n);
    str[n] = '\0';
}

bool same_word(const std::string &a, const char *b) { return stricmp(a.c_str(), b) == 0; }

/* Truncates a decoded value toward zero; MISSING for a value that is not
 * finite or does not fit a level code, so it cannot overflow an int. */
int trunc_value(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 1.0e8) return MISSING;
    return static_cast<int>(v);
}

/* Packs thousands * 1000 + units, MISSING when it does not fit an int. */
int pack(long long thousands, long long units)
{
    long long v = thousands * 1000 + units;
    return (v > INT_MAX || v < INT_MIN) ? MISSING : static_cast<int>(v);
}

/* ---- Time codes ---- */

/* Range kinds and their words. */
struct TimeKind {
    const char *word;
    int kind;
};

const TimeKind time_kinds[] = {
    {"rng", TIME_rng},   {"avg", TIME_avg}, {"acc", TIME_acc},   {"dif", TIME_dif},
    {"max", TIME_max},   {"min", TIME_min}, {"iavg", TIME_iavg}, {"var", TIME_var},
    {"uavg", TIME_uavg},
};

/* An unknown kind word is a plain range. */
int time_kind(const std::string &word)
{
    for (const TimeKind &k : time_kinds)
        if (same_word(word, k.word)) return k.kind;
    return TIME_rng;
}

/* Words of a time word's parts hold at most 9 characters. */
constexpr size_t TIME_PART_MAX = 9;

/* Hours and day counts of a time word stay below this, so no product
 * of them overflows an int. */
constexpr long TIME_NUMBER_MAX = 1000000;

/* The whole number at the start of text (digits only) and where it ends;
 * false when text does not begin with a digit or the number is beyond
 * TIME_NUMBER_MAX. */
bool time_number(std::string_view text, int *value, size_t *end)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    long v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || v > TIME_NUMBER_MAX) return false;
    *value = static_cast<int>(v);
    *end = static_cast<size_t>(p - text.data());
    return true;
}

/* Blanks that a typed time word may hold before, between and after its
 * parts ("120 hour", "h120 " as the time resource or a prompt gives it). */
constexpr std::string_view TIME_BLANKS = " \t\n\r";

std::string_view trim_blanks(std::string_view s)
{
    const size_t first = s.find_first_not_of(TIME_BLANKS);
    if (first == std::string_view::npos) return std::string_view();
    return s.substr(first, s.find_last_not_of(TIME_BLANKS) - first + 1);
}

/* Units of the number of a time word, as seconds per unit, and what
 * is added (".5day" and "e" add half a day).  No unit word is hours; the
 * GRIB labels name lengths in "hour", "min" and "s", so those read back.
 * A word of another unit (months, weeks, years ...) is no time: read as
 * hours, as it once was, it selected another field. */
struct TimeUnitWord {
    const char *word;
    long long seconds, add;
};
constexpr long long HOUR_S = 3600, DAY_S = 86400;
const TimeUnitWord time_unit_words[] = {
    {"",      HOUR_S, 0}, {"h",     HOUR_S, 0}, {"hr",  HOUR_S, 0}, {"hrs", HOUR_S, 0},
    {"hour",  HOUR_S, 0}, {"hours", HOUR_S, 0}, {"min", 60,     0}, {"s",   1,      0},
    {"d",     DAY_S,  0}, {"day",   DAY_S,  0}, {"days", DAY_S, 0},
    {"e",     DAY_S,  DAY_S / 2},               {".5day", DAY_S, DAY_S / 2},
};

const TimeUnitWord *time_unit(const std::string &word)
{
    for (const TimeUnitWord &u : time_unit_words)
        if (same_word(word, u.word)) return &u;
    return nullptr;
}

/* Hours held by a time field, and days or months (800 + n, 900 + n) past
 * them. */
constexpr long long FIELD_HOURS_MAX = 799, FIELD_COUNT_MAX = 99, FIELD_DAYS = 800, FIELD_MONTHS = 900;

/* A time in seconds, -1 for one of another form or past what seconds
 * hold. */
long long code_seconds(CodeTime t)
{
    if (t.form == TFORM_seconds) return t.value;
    if (t.form == TFORM_days && t.value <= LLONG_MAX / DAY_S) return t.value * DAY_S;
    return -1;
}

/* Marks a range that cannot be packed. */
constexpr int BAD_RANGE = INT_MIN;

/* A time range kind * 1000000 + p1 * 1000 + p2; BAD_RANGE when a field
 * leaves 0-999, where it would spill into the next field and read back as
 * another range. */
int time_range(int kind, int p1, int p2)
{
    if (p1 < 0 || p1 > 999 || p2 < 0 || p2 > 999) return BAD_RANGE;
    return kind * 1000000 + p1 * 1000 + p2;
}

/* Stores a decoded time and gives the status; a range that cannot be
 * packed is no time (0), the caller's value stays. */
int store_time(int *time, int value, int status)
{
    if (value == BAD_RANGE) return 0;
    *time = value;
    return status;
}

/* Words of the short and long time texts for each range kind. */
const char *kind_word(int kind)
{
    switch (kind) {
    case TIME_rng: return "rng ";
    case TIME_avg: return "avg ";
    case TIME_acc: return "acc ";
    case TIME_dif: return "dif ";
    case TIME_max: return "max ";
    case TIME_min: return "min ";
    case TIME_iavg: return "iavg ";
    case TIME_uavg: return "uavg ";
    case TIME_var: return "var ";
    default: return "";
    }
}

/* ---- Level codes ---- */

/* Level keywords: whole words, any case, level code 0 ("msl", the usual
 * spelling of mean sea level, is read as "sl"). */
struct LevelWord {
    const char *word;
    int ltype;
};

const LevelWord level_words[] = {
    {"none", 0},        {"snd", 0},         {"miss", MISSING},  {"sfc", 1},
    {"sf", 1},          {"frz", 4},         {"lcl", 5},         {"sea", 1},
    {"se", 1},          {"sl", 102},        {"mwnd", 6},        {"trop", 7},
    {"whole", 200},     {"top_frz", 204},   {"gcld_bot", 206},  {"gcld_top", 207},
    {"blcld_bot", 209}, {"blcld_top", 210}, {"blcld_lyr", 211}, {"lcld_bot", 212},
    {"lcld_top", 213},  {"lcld_lyr", 214},  {"cld_ceil", 215},  {"mcld_bot", 222},
    {"mcld_top", 223},  {"mcld_lyr", 224},  {"hcld_bot", 232},  {"hcld_top", 233},
    {"hcld_lyr", 234},  {"conv_bot", 242},  {"conv_top", 243},  {"conv_lyr", 244},
    {"wbzero", 245},    {"maxepot", 246},   {"equilib", 247},   {"sconv_bot", 248},
    {"sconv_top", 249}, {"dconv_bot", 251}, {"dconv_top", 252}, {"sclw_bot", 253},
    {"sclw_top", 254},  {"msl", 102},
};

/* Unit words of a layer's bounds, in the order they are tested: a later
 * match wins over an earlier one. */
const LevelWord layer_units[] = {
    {"ft", 104}, {"m", 104}, {"ft_ag", 106}, {"m_ag", 106}, {"mb_ag", 116},
    {"k", 114},  {"mb", 101}, {"sig", 108},  {"eta", 120},
};

/* Unit words of a single level. */
const LevelWord single_units[] = {
    {"ft", 103}, {"ft_ag", 105}, {"m", 103},   {"m_ag", 105}, {"k", 113}, {"mb", 100},
    {"mb_ag", 115}, {"sig", 107}, {"lev", 109}, {"pv", 117},  {"eta", 119},
};

/* Bounds hold at most 29 characters, their unit words at most 9. */
constexpr size_t BOUND_MAX = 29;
constexpr size_t UNIT_MAX = 9;
constexpr double FEET_TO_M = 0.3048;

/* One bound of a level word: "%f%s", value MISSING when not a number. */
struct Bound {
    std::string text;
    float value = MISSING;
    std::string unit;
    bool numeric = false;
};

/* Pressure unit words besides "mb": today's usual spellings, read as
 * millibars (hectopascals) after their factor. */
struct PressureWord {
    const char *word;
    float to_mb;
};
const PressureWord pressure_words[] = {
    {"hPa", 1.0f},
    {"Pa",  0.01f},
};

/* strtof, unlike a scan with "%f", leaves the 'e' of a unit word such as
 * "eta" after the number ("0.9eta").  Blanks may stand between the number
 * and its unit word, as a scan with "%f%s" reads them ("10 m_ag" is
 * "10m_ag"); false for a bound with a blank anywhere else ("10 m ag",
 * "sfc [2]"), whose first word alone would name another level.  A
 * pressure in hPa or Pa becomes one in "mb". */
bool read_bound(std::string_view text, Bound *b)
{
    b->text = trim_blanks(text);
    const char *start = b->text.c_str();
    char *end = nullptr;
    float v = std::strtof(start, &end);
    const bool numeric = end != start && std::isfinite(v);
    const std::string_view word = numeric ? trim_blanks(end) : std::string_view(b->text);
    if (word.find_first_of(TIME_BLANKS) != std::string_view::npos) return false;
    if (!numeric) return true;
    b->value = v;
    b->numeric = true;
    b->unit = word;
    for (const PressureWord &w : pressure_words)
        if (same_word(b->unit, w.word)) {
            b->value = v * w.to_mb;
            b->unit = "mb";
        }
    return true;
}

/* The surface level n of a word "sfc[n]" (after its three letters), or
 * the value none when there is no "[n]". */
int sfc_level(const std::string &word, int none)
{
    int n = 0;
    if (word.size() > 3 && std::sscanf(word.c_str() + 3, "[%d", &n) == 1) return n;
    return none;
}

bool begins_sfc(const std::string &word) { return strnicmp(word.c_str(), "sfc", 3) == 0; }

/* Feet into whole metres, keeping a missing bound missing. */
int feet_to_m(int v) { return v == MISSING ? MISSING : trunc_value(v * FEET_TO_M); }

/* Decodes a layer "first-second" or "first+second"; false when its words
 * set no type or a bound it needs is not a value (the caller's variables
 * then stay as they were). */
bool decode_layer(const Bound &b1, const Bound &b2, bool plus, int *ltype, int *level)
{
    int type = MISSING;
    int i1 = b1.numeric ? trunc_value(b1.value) : MISSING;
    int i2 = b2.numeric ? trunc_value(b2.value) : MISSING;
    for (const LevelWord &u : layer_units) {
        if (same_word(b1.unit, u.word)) type = u.ltype;
        if (same_word(b2.unit, u.word)) type = u.ltype;
    }
    if (same_word(b1.unit, "ft") || same_word(b1.unit, "ft_ag")) i1 = feet_to_m(i1);
    if (same_word(b2.unit, "ft") || same_word(b2.unit, "ft_ag")) i2 = feet_to_m(i2);
    if (type == MISSING && b1.numeric && b2.numeric && b1.unit.empty() && b2.unit.empty())
        type = 101;
    if (type == MISSING) return false;

    int code;
    switch (type) {
    case 104:
        if (same_word(b1.text, "trop")) i1 = plus ? 99500 : 99600;
        [[fallthrough]];
    case 106:
        if (i1 == MISSING || i2 == MISSING) return false;
        code = pack(i2 / 100, i1 / 100);
        break;
    case 101:
        if (begins_sfc(b1.text)) {
            int n = sfc_level(b1.text, MISSING);
            i1 = n == MISSING ? 1900 : 2000 + n;
        } else if (same_word(b1.text, "maxt")) {
            i1 = 1910;
        } else if (same_word(b1.text, "trop")) {
            i1 = 1950;
        } else if (i1 != MISSING && i1 < i2) {
            std::swap(i1, i2);
        }
        if (i1 == MISSING || i2 == MISSING) return false;
        code = pack(i2 / 10, i1 / 10);
        break;
    case 108:
    case 120:
        if (!b1.numeric || !b2.numeric) return false;
        code = pack(trunc_value(b2.value * 100.0f), trunc_value(b1.value * 100.0f));
        break;
    default:
        if (i1 == MISSING || i2 == MISSING) return false;
        code = pack(i2, i1);
        break;
    }
    if (code == MISSING) return false;
    *ltype = type;
    *level = code;
    return true;
}

/* Decodes a single level; false when the word names none. */
bool decode_single(const Bound &b, int *ltype, int *level)
{
    if (begins_sfc(b.text)) {
        *ltype = 1;
        *level = sfc_level(b.text, 0);
        return true;
    }
    if (!b.numeric) return false;
    int type = MISSING;
    if (b.unit.empty()) type = 100;
    for (const LevelWord &u : single_units)
        if (same_word(b.unit, u.word)) type = u.ltype;
    if (type == MISSING) return false;
    int code;
    if (type == 107 || type == 119)
        code = trunc_value(b.value * 10000.0f);
    else if (type == 103 && same_word(b.unit, "ft"))
        code = trunc_value(b.value * FEET_TO_M);
    else if (type == 105 && same_word(b.unit, "ft_ag"))
        code = trunc_value(b.value * FEET_TO_M);
    else
        code = trunc_value(b.value);
    if (code == MISSING) return false;
    *ltype = type;
    *level = code;
    return true;
}

/* The numbers after a prefix letter: one, or two separated by '-', each
 * a whole number (decimal ones when decimals is set); 0 when the text is
 * not wholly that (a letter or sign after the numbers). */
int prefix_numbers(const char *text, bool decimals, float *a, float *b)
{
    const std::string_view t(text);
    const size_t dash = t.find('-', 1);
    auto number = [decimals](std::string_view w, float *v) {
        int i = 0;
        if (decimals) return token_float(w, v) && *v != MISSING;
        if (!token_int(w, &i)) return false;
        *v = static_cast<float>(i);
        return true;
    };
    if (dash == std::string_view::npos) return number(t, a) ? 1 : 0;
    return number(t.substr(0, dash), a) && number(t.substr(dash + 1), b) ? 2 : 0;
}

/* The prefix forms p, h, a, k ("%d-%d") and s followed by a digit
 * ("%f-%f"); false when the rest of the word is not those numbers. */
bool decode_prefix(const char *str, int *ltype, int *level)
{
    char c = str[0];
    if (c == 's') {
        float a = 0, b = 0;
        int n = prefix_numbers(str + 1, true, &a, &b);
        if (n < 1) return false;
        int code = n == 1 ? trunc_value(a * 10000.0f)
                          : pack(trunc_value(b * 100.0f), trunc_value(a * 100.0f));
        if (code == MISSING) return false;
        *ltype = n == 1 ? 107 : 108;
        *level = code;
        return true;
    }
    float fa = 0, fb = 0;
    int n = prefix_numbers(str + 1, false, &fa, &fb);
    if (n < 1) return false;
    int a = static_cast<int>(fa), b = static_cast<int>(fb);
    /* bounds past this size cannot make a level code */
    if (std::abs(a) > 100000000 || (n == 2 && std::abs(b) > 100000000)) return false;
    int type, code;
    switch (c) {
    case 'p':
        type = n == 1 ? 100 : 101;
        code = n == 1 ? a : pack(std::min(a, b) / 10, std::max(a, b) / 10);
        break;
    case 'h':
    case 'a':
        type = (c == 'h' ? 103 : 105) + (n == 2);
        code = n == 1 ? a : pack(b / 100, a / 100);
        break;
    default: /* 'k' */
        type = n == 1 ? 113 : 114;
        code = n == 1 ? a : pack(b, a);
        break;
    }
    if (code == MISSING) return false;
    *ltype = type;
    *level = code;
    return true;
}

/* The general form: splits at the separating '-' or '+' (a leading minus
 * sign belongs to the first bound) and decodes a layer or a single level;
 * false when the word is neither. */
bool decode_general(const std::string &word, int *ltype, int *level)
{
    size_t sep = std::string::npos;
    bool plus = false;
    if (word.size() > 1 && word[1] == '-') {
        sep = 1;
    } else if (word.size() > 1 && word[1] == '+') {
        sep = 1;
        plus = true;
    } else if (word.size() > 1) {
        sep = word.find('-', 1);
        if (sep == std::string::npos) {
            sep = word.find('+', 1);
            plus = sep != std::string::npos;
        }
    }
    const std::string_view whole(word);
    const std::string_view first = whole.substr(0, sep);
    const std::string_view second = sep == std::string::npos ? std::string_view() : whole.substr(sep + 1);
    if (first.size() > BOUND_MAX || second.size() > BOUND_MAX) return false;
    Bound b1, b2;
    if (!read_bound(first, &b1) || !read_bound(second, &b2)) return false;
    if (b1.unit.size() > UNIT_MAX || b2.unit.size() > UNIT_MAX) return false;
    if (!b2.text.empty()) return decode_layer(b1, b2, plus, ltype, level);
    /* "850-" has no second bound: a layer cut short is no single level */
    if (sep != std::string::npos) return false;
    return decode_single(b1, ltype, level);
}

/* ---- Variable table ---- */

std::string table_path(const char *name)
{
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    return path;
}

/* Removes trailing carriage returns and blanks. */
void trim_tail(std::string &s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\n' ||
                          s.back() == '\t'))
        s.pop_back();
}

/* Tables larger than this are not variable tables. */
constexpr long TABLE_MAX_BYTES = 4 * 1024 * 1024;

/* The model word of "mod_name.lup": "centre:model" or "model", each
 * wholly a number (src stays -1 without a centre). */
bool model_number(std::string_view word, int *src, int *mod)
{
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos) return token_int(word, mod);
    return token_int(word.substr(0, colon), src) && token_int(word.substr(colon + 1), mod);
}

/* The fields of a line of the centre or model table: its number word
 * and the name after it in *name; false for a blank line (words empty)
 * or a comment (a first word beginning with '#'), and for a damaged line,
 * named. */
bool table_entry(TextSource &t, std::vector<std::string_view> *words, std::string_view *name)
{
    words->clear();
    const std::vector<std::string_view> first = text_fields(t.line, 1, nullptr);
    if (first.empty() || first[0][0] == '#') return false;
    return text_fields(t, t.line, 2, 1, words, name);
}

/* Names a centre or model table in which no entry was met, once: a
 * lookup in it finds nothing for any number, and it is not read again. */
void empty_table(TextSource &t, const std::string &path)
{
    input_damaged(t.func.c_str(), t.name.c_str(), 0, "No entries in the table");
    FILE_table_missing(nullptr, path.c_str());
}

/* Longest line of the variable, centre and model tables read: far past
 * any of their lines (codes, an abbreviation and a description of at
 * most 49 characters; a number and a name of at most 40); a longer one is
 * damaged. */
constexpr size_t TABLE_LINE_LEN = 1024;

/* The codes field of "variable.lup": one to five whole numbers joined by
 * commas ("33,34"); false (codes untouched) for anything else. */
bool read_codes(std::string_view field, int codes[5])
{
    int got[5];
    size_t n = 0;
    for (;;) {
        const size_t comma = field.find(',');
        if (n == 5 || !token_int(field.substr(0, comma), &got[n])) return false;
        n++;
        if (comma == std::string_view::npos) break;
        field.remove_prefix(comma + 1);
    }
    for (size_t i = 0; i < 5; i++) codes[i] = i < n ? got[i] : MISSING;
    return true;
}

/* The description of a record that lacks it on its own line: the next
 * line of t that is not blank, whole, or false (a damaged line, named, or
 * the end of the table). */
bool next_description(TextSource &t, std::string_view *desc)
{
    for (;;) {
        const int got = text_line(t);
        if (got <= 0) return false;
        text_fields(t.line, 0, desc);
        if (!desc->empty()) return true;
    }
}

/* Reads "variable.lup" text: per record the codes, the abbreviation and
 * the description (the rest of the line, or the next line that is not
 * blank when the line ends after the abbreviation); blank lines are
 * skipped.  A record not of those fields, or whose codes are not wholly
 * numbers, or whose abbreviation is one, is named with the table and its
 * line and passed over: codes cut ("63" for "638") or split by a blank
 * ("10 3 swper") would name another variable.  *seen tells whether the
 * table held a record or a damaged line at all. */
int parse_varfile(TextSource &t, bool *seen)
{
    /* the record's line, kept while a description is read after it, and
     * its fields (kept from line to line, and their storage with them) */
    std::string record;
    std::vector<std::string_view> w;
    while (var_list.size() < VAR_RECORDS_MAX) {
        const int got = text_line(t);
        if (got == 0) break;
        if (got < 0) {
            *seen = true;
            continue;
        }
        const long record_line = t.line_no;
        std::string_view desc;
        const bool fields = text_fields(t, t.line, 2, 2, &w, &desc);
        if (fields && w.empty()) continue;   /* a blank line */
        *seen = true;
        if (!fields) continue;
        if (desc.empty()) {
            /* its words kept while the next line is read */
            record.assign(t.line);
            w = text_fields(record, 2, nullptr);
            const long named = t.damaged;
            if (!next_description(t, &desc)) {
                /* the table ends inside the record: it is cut (a damaged
                 * line in its description's place is named already) */
                if (t.damaged == named) text_damaged_at(t, record_line, "Line of 2 fields, not 3");
                continue;
            }
        }
        VarDesc d;
        int number = 0;
        std::string what;
        if (!read_codes(w[0], d.ind))
            what = "Bad codes: " + shown_word(w[0]);
        /* a number begins with a digit or a sign: a word with a letter
         * first needs no reading as one */
        else if (!std::isalpha(static_cast<unsigned char>(w[1][0])) && token_int(w[1], &number))
            what = "Abbreviation is a number: " + shown_word(w[1]);
        if (!what.empty()) {
            text_damaged_at(t, record_line, what);
            continue;
        }
        /* the description without the carriage returns and blanks it ends in */
        std::string_view name = desc.substr(0, DESC_MAX);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\n' || name.back() == '\t'))
            name.remove_suffix(1);
        put_text(d.abbr, sizeof d.abbr, w[1]);
        put_text(d.name, sizeof d.name, name);
        try {
            var_list.push_back(std::move(d));
        } catch (const std::bad_alloc &) {
            return -1;
        }
    }
    return 1;
}

void load_varfile()
{
    if (!var_loaded) VAR_read_varfile();
}

/* A word in lower case, as abbr_index keys it. */
std::string lower_word(std::string_view word)
{
    std::string out(word);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/* Orders code_index by code alone. */
bool by_code(const std::pair<int, size_t> &a, const std::pair<int, size_t> &b) { return a.first < b.first; }

/* Makes code_index of var_list: by code, and within one code in table
 * order (the stable sort keeps it), so that the first record of a code
 * is its record ("11 t" before its alias "11 tmp"). */
void index_varfile()
{
    code_index.clear();
    code_index.reserve(var_list.size());
    for (size_t i = 0; i < var_list.size(); i++) code_index.emplace_back(var_list[i].ind[0], i);
    std::stable_sort(code_index.begin(), code_index.end(), by_code);
}

/* Makes abbr_index of var_list, once for a table read: the first record
 * of an abbreviation is kept, a later one of the same abbreviation is
 * not (emplace adds no key twice). */
void index_abbreviations()
{
    if (abbr_indexed) return;
    abbr_index.clear();
    abbr_index.reserve(var_list.size());
    for (size_t i = 0; i < var_list.size(); i++) abbr_index.emplace(lower_word(var_list[i].abbr), i);
    abbr_indexed = true;
}

/* The first record whose first code is code, or null. */
const VarDesc *find_code(int code)
{
    load_varfile();
    const auto at = std::lower_bound(code_index.begin(), code_index.end(), std::make_pair(code, size_t{0}), by_code);
    return at != code_index.end() && at->first == code ? &var_list[at->second] : nullptr;
}

/* The code whose record describes a variable code: the parameter of an
 * ensemble or probability code (its last three digits), else the code
 * itself, so that a code of another form is never described as the
 * parameter its last digits happen to name. */
int described_code(int variable)
{
    const bool ensemble = variable >= 19000000 && variable < 20000000;
    const bool probability = variable >= 1910000000;
    return ensemble || probability ? variable % 1000 : variable;
}

/* ---- Variable words ---- */

/* Ensemble and probability forms of a variable word. */
enum class Ens { none, mean, spread, member, prob };

/* Plot-type code ranges the decoder tests. */
bool grid_kind(int t) { return t >= 10 && t <= 23; }
bool plot_flag_kind(int t) { return (t >= 12 && t <= 17) || (t >= 21 && t <= 23); }

/* The plot type of an entry from its kind, the grid-math vocabulary, the
 * current default entry and the plot_type flag. */
int entry_type(const char *str, const VAR_data *data)
{
    int f = FLAG_get(FL_plot_type);
    int kind = data->flag % 10;
    if (kind == VKIND_VECT) return grid_kind(f) ? f : PLOT_grid;
    if (kind == VKIND_FUNC) {
        int r = GRD_is_math_func(str);
        if (r) return grid_kind(f) ? f : r;
    }
    const VAR_default *def = cur_default();
    if (def && grid_kind(def->type)) return plot_flag_kind(f) ? f : PLOT_grid;
    if (plot_flag_kind(f)) return f;
    return data->type == MISSING ? def_type : data->type;
}

/* Signs of the members a code holds: control, negatively and positively
 * perturbed. */
constexpr std::string_view MEMBER_SIGNS = "c-+";

/* Reads the member part of "ens[" [sign] digits "]" name, from after the
 * '['; a word without a sign is a control member ('c').  False when no
 * member number stands before the ']', or one past what a member code
 * holds: its code would be another member's (ens[+12] is the code of
 * member -32), so the word is refused with a message.  A sign no code
 * holds (the 'w' of a whole-ensemble product's title, a blank) is refused
 * too: the word would otherwise select the field itself. */
bool read_member(const char *s, char *c, int *member, std::string *name)
{
    *c = 'c';
    if (*s && !std::isdigit(static_cast<unsigned char>(*s))) {
        if (MEMBER_SIGNS.find(*s) == std::string_view::npos) {
            MESS_print(M_warn, "VAR_dec_var: Not a member sign: '%s' (c, - or +)\n",
                       shown_word(std::string_view(s, 1)).c_str());
            return false;
        }
        *c = *s++;
    }
    const char *digits = s;
    while (std::isdigit(static_cast<unsigned char>(*s))) s++;
    if (s == digits || *s != ']') return false;
    int m = 0;
    const auto [end, ec] = std::from_chars(digits, s, m);
    if (ec != std::errc() || end != s || m >= GRIB_MEMBERS_CODED) {
        MESS_print(M_warn, "VAR_dec_var: Member %s: no member code holds numbers past %d\n",
                   shown_word(std::string_view(digits, static_cast<size_t>(s - digits))).c_str(), GRIB_MEMBERS_CODED - 1);
        return false;
    }
    *member = m;
    *name = s + 1;
    return true;
}

/* The code a name gives when it is wholly a number (an optional '+',
 * then digits); 0 for any other name. */
int code_number(const std::string &name)
{
    const char *s = name.c_str();
    if (*s == '+') s++;
    const char *end = name.c_str() + name.size();
    if (s == end || !std::isdigit(static_cast<unsigned char>(*s))) return 0;
    int v = 0;
    const auto [p, ec] = std::from_chars(s, end, v);
    return ec == std::errc() && p == end ? v : 0;
}

/* Level type of heights above ground in metres. */
constexpr int LEVEL_ABOVE_GROUND = 105;

/* Names users type for a parameter at a height above ground (the short
 * names GRIB tools give these fields): the abbreviation of the parameter
 * and the height in metres. */
struct HeightWord {
    const char *word;
    const char *abbr;
    int height;
};
const HeightWord height_words[] = {
    {"2t",  "t",    2},
    {"2r",  "rh",   2},
    {"2sh", "shum", 2},
    {"10u", "u",    10},
    {"10v", "v",    10},
};

const HeightWord *height_word(const std::string &word)
{
    for (const HeightWord &h : height_words)
        if (same_word(word, h.word)) return &h;
    return nullptr;
}

/* Comparisons of a probability word and the events they name: below,
 * above and between thresholds. */
struct ProbWord {
    char c;
    ProbEvent event;
};
const ProbWord prob_words[] = {{'<', PROB_below}, {'>', PROB_above}, {'^', PROB_between}};

const ProbWord *prob_word(char c)
{
    for (const ProbWord &p : prob_words)
        if (p.c == c) return &p;
    return nullptr;
}

/* Reads a probability word "ensprob[" comparison threshold "]" name
 * ("%c%f]%s" after its prefix); false when it is not one of a comparison
 * some code holds. */
bool read_prob_word(const char *str, char *c, float *threshold, std::string *name)
{
    std::vector<char> buf(std::strlen(str) + 1, '\0');
    if (std::sscanf(str, "ensprob[%c%f]%s", c, threshold, buf.data()) != 3 || !prob_word(*c)) return false;
    *name = buf.data();
    return true;
}

/* Kind digits of the probability codes by the title's class and the
 * event, for a threshold key of 0 or more and for a negative one; -1
 * none.  The ensemble digits are the words' own (and those of every
 * stored product); the plain ones keep 4 and 5, which a plain
 * probability below and above a limit always had, and 9, which one
 * below a negative limit had.  0 was no product's: it takes the plain
 * probability above a negative limit, whose sum once carried into the
 * variable's digits.  No digit is left for a plain probability between
 * two limits: coded 6 or 11, it was the ensemble one below a negative
 * threshold or carried. */
struct ProbDigits {
    bool plain;
    ProbEvent event;
    int pos, neg;
};
const ProbDigits prob_digits[] = {
    {false, PROB_below,   1, 6},
    {false, PROB_above,   2, 7},
    {false, PROB_between, 3, 8},
    {true,  PROB_below,   4, 9},
    {true,  PROB_above,   5, 0},
    {true,  PROB_between, -1, -1},
};

/* Probability parameters a code holds: 191, and 192 of edition 1. */
constexpr int PROB_PARAMS[] = {191, 192};
constexpr int PROB_KEY_MAX = 999;

/* Adds the ensemble part to a variable code; 0 (no code) for a parameter
 * whose code has more than the three digits an ensemble code holds: the
 * sum would be another parameter's code, or, unchanged, the field itself. */
int ensemble_code(const char *word, int code, Ens kind, char c, int member)
{
    if (kind == Ens::none) return code;
    if (code < 0 || code > 999) {
        MESS_print(M_warn, "VAR_dec_var: %s: no ensemble or probability code holds parameter %d\n",
                   shown_word(word).c_str(), code);
        return 0;
    }
    switch (kind) {
    case Ens::mean: return code + 19000000;
    case Ens::spread: return code + 19001000;
    case Ens::member:
        if (c == '-') return code + 19320000 + member * 1000;
        if (c == '+') return code + 19340000 + member * 1000;
        return code + 19300000;
    default: return code;
    }
}

/* The codes of a probability word into data->var: every probability
 * whose title the word reads, the ensemble one of parameter 191 first,
 * then the plain ones ("Prob (%)") of 191 and 192 where a code holds
 * them.  0 with a message when none does. */
int prob_codes(const char *word, int code, const ProbWord &w, float threshold, VAR_data *data)
{
    /* the other codes of the parameter's record (the v of "wind") are
     * no probabilities: unused codes are missing */
    for (int &v : data->var) v = MISSING;
    ProbUncoded why = PROB_coded;
    const int first = VAR_prob_code(PROB_PARAMS[0], code, false, w.event, threshold, &why);
    if (first == MISSING) {
        if (why == PROB_no_threshold)
            MESS_print(M_warn, "VAR_dec_var: %s: no probability code holds threshold %g\n", shown_word(word).c_str(),
                       threshold);
        else
            MESS_print(M_warn, "VAR_dec_var: %s: no ensemble or probability code holds parameter %d\n",
                       shown_word(word).c_str(), code);
        return 0;
    }
    int n = 0;
    data->var[n++] = first;
    for (int p : PROB_PARAMS) {
        const int plain = VAR_prob_code(p, code, true, w.event, threshold, nullptr);
        if (plain != MISSING) data->var[n++] = plain;
    }
    return first;
}

} // namespace

int VAR_prob_code(int p, int var, bool plain, ProbEvent event, float threshold, ProbUncoded *why)
{
    ProbUncoded unused = PROB_coded;
    if (!why) why = &unused;
    if (std::find(std::begin(PROB_PARAMS), std::end(PROB_PARAMS), p) == std::end(PROB_PARAMS) || var < 0 ||
        var > 999) {
        *why = PROB_no_param;
        return MISSING;
    }
    /* a key of more than three digits carries into the kind digit, and
     * one whose sign is not the threshold's (a decade float2int cannot
     * count) is another threshold's */
    const int key = float2int(threshold);
    if (!std::isfinite(threshold) || std::abs(key) > PROB_KEY_MAX || (key < 0) != (threshold < 0) ||
        (key == 0) != (threshold == 0)) {
        *why = PROB_no_threshold;
        return MISSING;
    }
    for (const ProbDigits &d : prob_digits) {
        if (d.plain != plain || d.event != event) continue;
        const int digit = key < 0 ? d.neg : d.pos;
        if (digit < 0) break;
        *why = PROB_coded;
        return p * 10000000 + var * 10000 + digit * 1000 + std::abs(key);
    }
    *why = PROB_no_kind;
    return MISSING;
}

bool VAR_is_prob_code(int code)
{
    return code >= PROB_PARAMS[0] * 10000000 && code < (PROB_PARAMS[1] + 1) * 10000000;
}

bool VAR_prob_threshold(const VAR_data *key, float *threshold)
{
    if (!key || !threshold || !VAR_is_prob_code(key->var[0])) return false;
    char c = 0;
    float t = 0;
    std::string name;
    const std::string word(key->name, strnlen(key->name, sizeof key->name));
    if (!read_prob_word(word.c_str(), &c, &t, &name)) return false;
    /* the word is the key's when it gives the key's first code */
    const int var = key->var[0] / 10000 % 1000;
    if (VAR_prob_code(PROB_PARAMS[0], var, false, prob_word(c)->event, t, nullptr) != key->var[0]) return false;
    *threshold = t;
    return true;
}

namespace {

/* ---- Plot-type words ---- */

struct TypeWord {
    const char *word;
    int type;
};

/* Words read, in the order they are tried. */
const TypeWord type_words_read[] = {
    {"data", PLOT_data},   {"value", PLOT_value}, {"text", PLOT_text},   {"mark", PLOT_mark},
    {"mk", PLOT_mark},     {"plot", PLOT_plot},   {"cont", PLOT_cont},   {"cf", PLOT_fcont},
    {"lcf", PLOT_bcont},   {"ln", PLOT_lcont},    {"dln", PLOT_dln},     {"ndln", PLOT_ndln},
    {"gvalue", PLOT_gvalue}, {"wind", PLOT_wind}, {"vect", PLOT_vect},   {"strm", PLOT_strm},
    {"barb", PLOT_barb},   {"wbarb", PLOT_wbarb}, {"cbarb", PLOT_cbarb}, {"dbarb", PLOT_dbarb},
    {"vbarb", PLOT_vbarb}, {"track", PLOT_strm},  {"symb", PLOT_symb},   {"wx", PLOT_symb},
    {"cloud", PLOT_cloud}, {"line", PLOT_line},
};

/* Words printed for each code. */
const TypeWord type_words_print[] = {
    {"data", PLOT_data},   {"value", PLOT_value}, {"text", PLOT_text},     {"mark", PLOT_mark},
    {"int", PLOT_int},     {"map", PLOT_map},     {"frame", PLOT_frame},   {"panel", PLOT_panel},
    {"grid", PLOT_grid},   {"cont", PLOT_cont},   {"lcont", PLOT_lcont},   {"dln", PLOT_dln},
    {"ndln", PLOT_ndln},   {"fcont", PLOT_fcont}, {"bcont", PLOT_bcont},   {"gvalue", PLOT_gvalue},
    {"wind", PLOT_wind},   {"vect", PLOT_vect},   {"barb", PLOT_barb},     {"strm", PLOT_strm},
    {"plot", PLOT_plot},   {"cloud", PLOT_cloud}, {"wbarb", PLOT_wbarb},   {"cbarb", PLOT_cbarb},
    {"dbarb", PLOT_dbarb}, {"vbarb", PLOT_vbarb}, {"symb", PLOT_symb},     {"line", PLOT_line},
    {"const", PLOT_const},
};

/* ---- Labels ---- */

/* Named levels: long text and short word. */
struct NamedLevel {
    int ltype;
    const char *text;
    const char *word;
};

const NamedLevel named_levels[] = {
    {2, "Cloud base", "cld_bot"},
    {3, "Cloud top", "cld_top"},
    {4, "Frz level", "frz"},
    {5, "LCL", "lcl"},
    {6, "Max wind", "mwnd"},
    {7, "Tropopause", "trop"},
    {8, "Top", "top"},
    {200, "Whole atms", "whole"},
    {204, "Top frz level", "top_frz"},
    {206, "Grid cld bot lvl", "gscld_bot"},
    {207, "Grid cld top lvl", "gscld_top"},
    {209, "Bound lyr cld bot", "blcld_bot"},
    {210, "Bound lyr cld top", "blcld_top"},
    {211, "Bound lyr cld lyr", "blcld_lyr"},
    {212, "Low cld bot lvl", "lcld_bot"},
    {213, "Low cld top lvl", "lcld_top"},
    {214, "Low cld lyr", "lcld_lyr"},
    {215, "Cld ceiling", "cld_ceil"},
    {222, "Mid cld bot lvl", "mcld_bot"},
    {223, "Mid cld top lvl", "mcld_top"},
    {224, "Mid cld lyr", "mcld_lyr"},
    {232, "High cld bot lvl", "hcld_bot"},
    {233, "High cld top lvl", "hcld_top"},
    {234, "High cld lyr", "hcld_lyr"},
    {242, "Conv cld bot lvl", "conv_bot"},
    {243, "Conv cld top lvl", "conv_top"},
    {244, "Conv cld lyr", "conv_lyr"},
    {245, "Wet bulb zero lvl", "wbzero"},
    {246, "Max eq pot temp lvl", "maxepot"},
    {247, "Equilibrium lvl", "equilib"},
    {248, "Shal Conv cld bot lvl", "sccld_bot"},
    {249, "Shal Conv cld top lvl", "sccld_top"},
    {251, "Deep Conv cld bot lvl", "dccld_bot"},
    {252, "Deep Conv cld top lvl", "dccld_top"},
    {253, "Supercool liq wat bot", "sclw_bot"},
    {254, "Supercool liq wat top", "sclw_top"},
};

const NamedLevel *named_level(int ltype)
{
    for (const NamedLevel &n : named_levels)
        if (n.ltype == ltype) return &n;
    return nullptr;
}

/* Parts of a time code: kind, first and second time, length. */
struct TimeParts {
    int k, p1, p2, n;
};

TimeParts split_time(int time)
{
    TimeParts t;
    t.k = time / 1000000;
    t.p1 = time % 1000000 / 1000;
    t.p2 = time % 1000;
    t.n = t.k <= 9 ? std::abs(t.p2 - t.p1) : t.p2;
    return t;
}

/* The long time text: "6 hour acc " for a range, nothing for an hour. */
std::string long_time(int time)
{
    TimeParts t = split_time(time);
    if (t.k <= 1) return std::string();
    const char *unit = t.p2 > 899 ? "%d month " : t.p2 > 799 ? "%d day " : "%d hour ";
    std::string out = fmt(unit, t.n);
    return out + kind_word(t.k);
}

/* The long level text; nothing for the types that carry no level. */
std::string long_level(int ltype, int level)
{
    int u = level % 1000, t = level / 1000;
    if (const NamedLevel *n = named_level(ltype)) return n->text;
    switch (ltype) {
    case 0: case 9: case 10: return std::string();
    case 1:
        if (level > 2000) return fmt("Surface[%d]", level - 2000);
        if (level >= 1) return fmt("Surface[%d]", level);
        return "Surface";
    /* the commonest levels of a file's titles, without a printf each */
    case 100: return std::to_string(level) + " mb";
    case 101: {
        if (level == 510) return "1000-500 mb";
        if (level == 508) return "850-500 mb";
        if (level == 599) return "SFC-500 mb";
        if (level <= 1000) return std::string();
        int b = u * 10, p = t * 10;
        if (b == 1900 || b == 2000) return fmt("sfc-%d mb", p);
        if (b == 1950) return fmt("trop-%d mb", p);
        if (b > 2000) return fmt("sfc[%d]-%d mb", b - 2000, p);
        return fmt("%d-%d mb", b, p);
    }
    case 102: return "Sea level";
    case 103: return std::to_string(level) + " m";
    case 104:
        if (u * 100 == 99500) return fmt("trop+%d m", t * 100);
        return fmt("%d-%d m", u * 100, t * 100);
    case 105: return std::to_string(level) + " m AG";
    case 106: return fmt("%d-%d m AG", u * 100, t * 100);
    case 107: return fmt("%3.2f sigma", level / 10000.0);
    case 108: return fmt("%3.2f-%3.2f sigma", u / 100.0, t / 100.0);
    case 109: return fmt("%d lev", level);
    case 111: return fmt("%d cm BG", level);
    case 112: return fmt("%d-%d cm BG", u, t);
    case 113: return fmt("%d K", level);
    case 114: return fmt("%3.0f-%3.0f K", static_cast<double>(u), static_cast<double>(t));
    case 115: return fmt("%d mb AG", level);
    case 116: return fmt("%d-%d mb AG", u, t);
    case 117: return fmt("%d*10^-6 Km2/kgs", level);
    case 119: return fmt("%3.2f Eta", level / 10000.0);
    case 120: return fmt("%3.2f-%3.2f Eta", u / 100.0, t / 100.0);
    default:
        if (ltype > 0) MESS_print(M_warn, "VAR_make_datatype: no ltype: %d\n", ltype);
        return std::string();
    }
}

/* The plot_param words of the label types, told by their first four
 * letters. */
struct LabelWord {
    const char *word;
    int type;
};

const LabelWord label_words[] = {
    {"labmin", LAB_min}, {"labsimp", LAB_simp}, {"labnorm", LAB_norm}, {"labcomp", LAB_comp},
};

/* Whether the label type puts the level and time text first. */
bool level_first()
{
    int lt = PLT_get_label_type();
    return lt >= LAB_simp && lt <= LAB_comp;
}

/* The prefix of an entry label: level and time text and a blank. */
std::string label_prefix(int time, int ltype, int level)
{
    if (!level_first()) return std::string();
    std::string text = long_time(time);
    text += long_level(ltype, level);
    if (!text.empty()) text += ' ';
    return text;
}

/* A title's variable text, name and units, keeps its units after a level
 * text as long as this: the longest the table's descriptions are made for. */
constexpr std::string_view TITLE_LEVEL_ROOM = "Surface ";
static_assert(TITLE_TEXT_MAX + TITLE_LEVEL_ROOM.size() == static_cast<size_t>(VAR_LABEL_LEN - 1),
              "a grid's title holds a variable text after a level text as long as \"Surface \"");

/* The name of a variable code: its description (abbreviation for a label
 * type below 0), or "v" and the code, written in unnamed, when no record
 * has it.  A record's name is not copied: every grid read is titled. */
std::string_view var_name(int variable, std::string &unnamed)
{
    const int code = described_code(variable);
    if (const VarDesc *d = find_code(code)) return PLT_get_label_type() < LAB_norm ? d->abbr : d->name;
    MESS_print(TRACE, "VAR_str: no var: %d\n", code);
    unnamed = fmt("v%d", code);
    return unnamed;
}

/* The units of a title in parentheses after a blank, or nothing. */
std::string units_tail(const char *units)
{
    std::string tail;
    if (units && *units) tail.append(" (").append(units).append(")");
    return tail;
}

/* A name shortened to at most n characters: a cut inside a word goes back
 * to the blank before it, and a remark it leaves open ("(to 500") goes,
 * with the blanks and commas left at its end. */
std::string_view shortened(std::string_view name, size_t n)
{
    if (name.size() <= n) return name;
    std::string_view s = name.substr(0, n);
    const size_t blank = s.rfind(' ');
    if (name[n] != ' ' && blank != std::string_view::npos && blank > 0) s = s.substr(0, blank);
    const size_t open = s.rfind('(');
    if (open != std::string_view::npos && s.find(')', open) == std::string_view::npos) s = s.substr(0, open);
    while (!s.empty() && std::strchr(" ,;:-", s.back())) s.remove_suffix(1);
    return s;
}

/* A title in at most room characters: the words before the variable (a
 * level and time text and its blank), the variable's name and the tail
 * after it (its units), the name and tail within TITLE_TEXT_MAX.  The
 * name is shortened, never the units: a title ends with its units whole
 * (units longer than a title are cut with it). */
std::string title(std::string_view before, std::string_view name, std::string_view tail, size_t room)
{
    if (tail.size() > room) return (std::string(before) + std::string(name) + std::string(tail)).substr(0, room);
    const size_t keep_before = std::min(before.size(), room - tail.size());
    const size_t name_room =
        std::min(room - tail.size() - keep_before, TITLE_TEXT_MAX - std::min(tail.size(), TITLE_TEXT_MAX));
    const std::string_view n = shortened(name, name_room);
    /* no name left: no blank of its own before the units */
    if (n.empty() && !tail.empty() && tail[0] == ' ' && (keep_before == 0 || before[keep_before - 1] == ' '))
        tail.remove_prefix(1);
    std::string out;
    out.reserve(keep_before + n.size() + tail.size());
    out.append(before.substr(0, keep_before)).append(n).append(tail);
    return out;
}

/* The name of a request entry.  An entry of several codes is named by the
 * record it was read from, the one holding all its codes: a vector
 * ("wind", 33 and 34) shares its first code with its u component, which
 * would otherwise name it. */
std::string_view entry_name(const VAR_data *var, std::string &unnamed)
{
    if (var->var[1] != MISSING && var->var[1] != 0) {
        for (const VarDesc &d : var_list)
            if (std::equal(d.ind, d.ind + 5, var->var)) return PLT_get_label_type() < LAB_norm ? d.abbr : d.name;
    }
    return var_name(var->var[0], unnamed);
}

/* The label of a request entry, with its format for the form labels. */
std::string entry_label(const VAR_data *var, size_t room, bool form)
{
    load_varfile();
    std::string unnamed;
    std::string out = title(label_prefix(var->time, var->ltype, var->level), entry_name(var, unnamed),
                            units_tail(var->units), room);
    if (form && var->format[0] && PLT_get_label_type() > LAB_norm)
        out += std::string(" - ") + var->format;
    return out;
}

} // namespace

/* ======================================================================
 * Defaults shared with the request parser
 * ====================================================================== */

int VAR_set_default_func(VAR_default_func func)
{
    default_func = func;
    return 0;
}

int VAR_set_def_type(int val)
{
    def_type = val;
    return 0;
}

/* ======================================================================
 * Time and level codes
 * ====================================================================== */

bool VAR_time_fields(CodeTime a, CodeTime b, int *f1, int *f2)
{
    if (!f1 || !f2 || a.value < 0 || b.value < 0) return false;
    long long x, y;
    if (a.form == TFORM_months || b.form == TFORM_months) {
        /* a month has no fixed count of days */
        if (a.form != b.form || a.value > FIELD_COUNT_MAX || b.value > FIELD_COUNT_MAX) return false;
        x = FIELD_MONTHS + a.value;
        y = FIELD_MONTHS + b.value;
    } else {
        const long long s1 = code_seconds(a), s2 = code_seconds(b);
        if (s1 < 0 || s2 < 0 || s1 % HOUR_S || s2 % HOUR_S) return false;
        x = s1 / HOUR_S;
        y = s2 / HOUR_S;
        if (x > FIELD_HOURS_MAX || y > FIELD_HOURS_MAX) {
            if (s1 % DAY_S || s2 % DAY_S || s1 / DAY_S > FIELD_COUNT_MAX || s2 / DAY_S > FIELD_COUNT_MAX)
                return false;
            x = FIELD_DAYS + s1 / DAY_S;
            y = FIELD_DAYS + s2 / DAY_S;
        }
    }
    *f1 = static_cast<int>(x);
    *f2 = static_cast<int>(y);
    return true;
}

int VAR_dec_time(const char *str, int *time)
{
    if (!str || !time) return 0;
    const VAR_default *def = cur_default();
    if (!*str) {
        if (def) {
            *time = def->time;
            return def->tstat;
        }
        int ft = FLAG_get(FL_time);
        if (flag_set(ft)) {
            *time = ft;
            return 1;
        }
        *time = 0;
        return 2;
    }

    /* base part, then '-', range length and kind word ("%[^-]-%d%s") */
    const std::string_view word = trim_blanks(str);
    const size_t dash = word.find('-');
    const std::string b(trim_blanks(word.substr(0, dash)));
    if (b.empty()) return 0;
    int n = 0;
    std::string kw;
    bool length = false;
    if (dash != std::string_view::npos) {
        const std::string_view after = trim_blanks(word.substr(dash + 1));
        size_t end = 0;
        if (time_number(after, &n, &end)) {
            length = true;
            kw = trim_blanks(after.substr(end));
        }
    }
    /* a kind word holds no blank and at most its field */
    if (kw.size() > TIME_PART_MAX || kw.find_first_of(TIME_BLANKS) != std::string::npos) return 0;
    bool range = length && !kw.empty();
    int kind = range ? time_kind(kw) : 0;

    if (same_word(b, "time")) {
        int t = 0;
        if (def)
            t = def->time;
        else if (flag_set(FLAG_get(FL_time)))
            t = FLAG_get(FL_time);
        if (t == MISSING || !length) return store_time(time, t, 1);
        int t3 = t % 1000;
        return store_time(time, range ? time_range(kind, t3 - n, t3) : t3 - n, 1);
    }
    if (same_word(b, "anal")) return store_time(time, range ? time_range(kind, n, 0) : 0, 2);
    if (same_word(b, "miss")) return store_time(time, MISSING, 2);
    if (same_word(b, "init") || same_word(b, "in")) return store_time(time, 0, 2);
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(b[0])));
    int v = 0;
    size_t end = 0;
    long long seconds = 0;
    if ((c == 'h' || c == 'd' || c == 'e') && time_number(std::string_view(b).substr(1), &v, &end)) {
        /* the number ends the word: "h12min" is no hour 12 */
        if (end + 1 != b.size()) return 0;
        const TimeUnitWord *u = time_unit(std::string(1, c));
        seconds = v * u->seconds + u->add;
        range = range && c == 'h';   /* a day form ignores a range suffix */
    } else if (time_number(b, &v, &end)) {
        /* the number and its unit word, with or without a blank between
         * them ("%d%s"); a unit of two words is none */
        const std::string unit(trim_blanks(std::string_view(b).substr(end)));
        const TimeUnitWord *u = unit.size() > TIME_PART_MAX || unit.find_first_of(TIME_BLANKS) != std::string::npos
                                    ? nullptr
                                    : time_unit(unit);
        if (!u) {
            MESS_print(TRACE, "Time: %s: unit %s unknown\n", shown_word(str).c_str(), shown_word(unit).c_str());
            return 0;
        }
        seconds = v * u->seconds + u->add;
    } else {
        return 0;
    }
    /* a range's length is in hours */
    int f1 = 0, f2 = 0;
    const CodeTime last{TFORM_seconds, seconds}, first{TFORM_seconds, range ? seconds - n * HOUR_S : seconds};
    if (!VAR_time_fields(first, last, &f1, &f2)) {
        MESS_print(TRACE, "Time: %s: no time code holds it\n", shown_word(str).c_str());
        return 0;
    }
    return store_time(time, range ? time_range(kind, f1, f2) : f2, 2);
}

int VAR_dec_level(const char *str, int *ltype, int *level)
{
    if (!str || !ltype || !level) return 2;
    if (!*str) {
        if (const VAR_default *def = cur_default()) {
            *ltype = def->ltype;
            *level = def->level;
            return def->lstat;
        }
        if (flag_set(FLAG_get(FL_ltype))) {
            *ltype = FLAG_get(FL_ltype);
            *level = FLAG_get(FL_level);
            return 1;
        }
        return 2;
    }
    /* blanks around the word are no part of it (a prompt's answer, a
     * request item written "12: 10 m_ag :u") */
    const std::string word(trim_blanks(str));
    if (stricmp(word.c_str(), "level") == 0) {
        *ltype = FLAG_get(FL_ltype);
        *level = FLAG_get(FL_level);
        return 1;
    }

    bool known = false;
    for (const LevelWord &w : level_words) {
        if (stricmp(word.c_str(), w.word) == 0) {
            *ltype = w.ltype;
            *level = w.ltype == MISSING ? MISSING : 0;
            known = true;
            break;
        }
    }
    if (!known && !word.empty()) {
        const char c = word[0];
        const bool prefix = c == 'p' || c == 'h' || c == 'a' || c == 'k' ||
                            (c == 's' && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1])));
        if (prefix) {
            known = decode_prefix(word.c_str(), ltype, level);
        } else if (word == "-") {
            *ltype = 9;
            *level = 0;
            known = true;
        } else {
            known = decode_general(word, ltype, level);
        }
    }
    /* a word none of whose forms applies is no level: taking the caller's
     * values (often "any level") would select some other field */
    if (!known) {
        MESS_print(TRACE, "Level: %s not understood\n", shown_word(str).c_str());
        return 0;
    }
    MESS_print(TRACE, "Level: %s = %d %ld\n", shown_word(word).c_str(), *ltype, static_cast<long>(*level));
    return 2;
}

int VAR_get_level(int ltype, int level, float *l1, float *l2)
{
    if (!l1 || !l2) return 0;
    float scale;
    switch (ltype) {
    case 101: scale = 10; break;
    case 104: case 106: scale = 100; break;
    case 114: case 116: scale = 1; break;
    default:
        *l1 = static_cast<float>(level);
        *l2 = MISSING;
        return 0;
    }
    if (level == MISSING) {
        /* no layer to unpack: both bounds stay missing */
        *l1 = *l2 = MISSING;
        return 0;
    }
    float a = (level / 1000) * scale, u = (level % 1000) * scale;
    *l1 = std::max(a, u);
    *l2 = std::min(a, u);
    return 0;
}

int VAR_enc_level(int coord, float l1, float l2, int *ltype, int *level)
{
    if (!ltype || !level) return 0;
    int z1 = trunc_value(l1), z2 = trunc_value(l2);
    bool two = l2 != MISSING;
    *ltype = coord;
    *level = z1;
    if (coord == 101 || (coord == 100 && two)) {
        *ltype = 101;
        *level = pack(z2 / 10, z1 / 10);
    } else if (coord == 104 || (coord == 103 && two)) {
        *ltype = 104;
        *level = pack(z2 / 100, z1 / 100);
    } else if (coord == 106 || (coord == 105 && two)) {
        *ltype = 106;
        *level = pack(z2 / 100, z1 / 100);
    } else if (coord == 114 || (coord == 113 && two)) {
        *ltype = 114;
        *level = pack(z2, z1);
    } else if (coord == 108 || (coord == 107 && two)) {
        *ltype = 108;
        *level = pack(z2, z1);
    }
    return 0;
}

/* ======================================================================
 * Variable codes and lookup tables
 * ====================================================================== */

int VAR_read_varfile(void)
{
    std::string path = table_path("variable.lup");
    if (FILE_table_absent(path.c_str())) return 0;
    FilePtr in(std::fopen(path.c_str(), "r"));
    if (!in) {
        /* without its variables no grid of a GRIB edition 2 file and no
         * variable word is known: the run cannot be what was asked */
        FILE_table_missing("VAR_read_varfile: Unable to open file", path.c_str());
        ZEM_set_status(ZEM_STATUS_DAMAGED);
        return 0;
    }
    var_list.clear();
    code_index.clear();
    abbr_index.clear();
    abbr_indexed = false;
    var_loaded = true;
    TextSource t;
    text_open(t, in.get(), path.c_str(), "VAR_read_varfile", TABLE_LINE_LEN);
    if (std::fseek(in.get(), 0, SEEK_END) != 0 || std::ftell(in.get()) > TABLE_MAX_BYTES) {
        text_damaged(t, "File too large");
        return 0;
    }
    std::rewind(in.get());
    if (text_read_whole(t, TABLE_MAX_BYTES))
        var_list.reserve(std::min(VAR_RECORDS_MAX, t.whole_lines));
    bool seen = false;
    int read = parse_varfile(t, &seen);
    try {
        index_varfile();
    } catch (const std::bad_alloc &) {
        var_list.clear();
        code_index.clear();
        read = -1;
    }
    if (!seen) input_damaged(t.func.c_str(), t.name.c_str(), 0, "No entries in the table");
    return read;
}

int VAR_search_var_num(const char *str)
{
    if (!str) return 0;
    load_varfile();
    try {
        index_abbreviations();
        const auto at = abbr_index.find(lower_word(str));
        return at == abbr_index.end() ? 0 : var_list[at->second].ind[0];
    } catch (const std::bad_alloc &) {
        /* looked for in the table itself */
        abbr_index.clear();
        abbr_indexed = false;
        for (const VarDesc &d : var_list)
            if (stricmp(d.abbr, str) == 0) return d.ind[0];
        return 0;
    }
}

int VAR_dec_var(const char *str, VAR_data *data)
{
    if (!str || !data) return 0;
    strntcpy(data->name, str, sizeof data->name - 1);
    int f = FLAG_get(FL_plot_type);
    MESS_print(TRACE, "TYPE: %d cur:%d def:%d fl: %d plt: %d\n", data->type, cur_type, def_type,
               data->flag, f);
    if (str[0] == '#') {
        data->type = PLOT_const;
        return 1;
    }
    data->type = entry_type(str, data);
    cur_type = data->type;
    MESS_print(TRACE, "DATA TYPE: %d\n", data->type);
    if (!*str) return 0;

    /* The name after the first '-', or the whole word. */
    size_t len = std::strlen(str);
    std::vector<char> before(len + 1, '\0'), after(len + 1, '\0');
    std::string name = str;
    if (std::sscanf(str, "%[^-]-%s", before.data(), after.data()) == 2) name = after.data();

    Ens kind = Ens::none;
    char c = 0;
    int member = 0;
    float threshold = 0;
    std::vector<char> buf(len + 1, '\0');
    if (std::strncmp(str, "ensmean[", 8) == 0) {
        kind = Ens::mean;
        if (std::sscanf(str, "ensmean[]%s", buf.data()) == 1) name = buf.data();
        MESS_print(TRACE, "ensmean: %s\n", shown_word(name).c_str());
    } else if (std::strncmp(str, "ensdev[", 7) == 0) {
        kind = Ens::spread;
        if (std::sscanf(str, "ensdev[]%s", buf.data()) == 1) name = buf.data();
        MESS_print(TRACE, "ensdev: %s\n", shown_word(name).c_str());
    } else if (std::strncmp(str, "ensprob[", 8) == 0) {
        kind = Ens::prob;
        /* a comparison no probability code holds ("=", a letter) would
         * select the field itself */
        if (!read_prob_word(str, &c, &threshold, &name)) {
            if (std::strlen(str) > 8 && !prob_word(str[8]))
                MESS_print(M_warn, "VAR_dec_var: Not a probability comparison: '%s' (<, > or ^)\n",
                           shown_word(std::string_view(str + 8, 1)).c_str());
            MESS_print(TRACE, "ensprob: no comparison and threshold in %s\n", shown_word(str).c_str());
            data->var[0] = 0;
            return 0;
        }
        MESS_print(TRACE, "ensprob: %c - %f - %s\n", c, threshold, shown_word(name).c_str());
    } else if (std::strncmp(str, "ens[", 4) == 0) {
        kind = Ens::member;
        if (!read_member(str + 4, &c, &member, &name)) {
            MESS_print(TRACE, "ens: no member number in %s\n", shown_word(str).c_str());
            data->var[0] = 0;
            return 0;
        }
        MESS_print(TRACE, "ens: %c - %d - %s\n", c, member, shown_word(name).c_str());
    }

    load_varfile();
    /* a word that names a parameter at a height names its level too */
    const std::string word = kind != Ens::none ? name : str[0] == '+' ? str + 1 : str;
    const HeightWord *height = height_word(word);
    if (height) {
        name = height->abbr;
        data->ltype = LEVEL_ABOVE_GROUND;
        data->level = height->height;
    }
    /* a whole word that is an abbreviation names its record, also one
     * holding a '-' or beginning with a digit ("u-gwd", "4lftx") */
    bool whole_abbr = height != nullptr;
    if (kind == Ens::none && !whole_abbr) {
        const auto names_it = [&word](const VarDesc &d) { return same_word(word, d.abbr); };
        whole_abbr = word.size() <= ABBR_MAX && std::any_of(var_list.begin(), var_list.end(), names_it);
        if (whole_abbr) name = word;
    }
    const int number = kind == Ens::none && !whole_abbr ? code_number(name) : 0;
    data->var[0] = number;

    /* a name longer than an abbreviation matches none (not by its first
     * nine letters) */
    std::string abbr = name[0] == '+' ? name.substr(1) : name;
    bool can_match = name.size() <= ABBR_MAX;
    bool named = false;
    for (const VarDesc &d : var_list) {
        if (number != 0 && number == d.ind[0]) {
            strntcpy(data->name, d.name, sizeof data->name - 1);
            break;
        }
        if (can_match && (same_word(name, d.abbr) || same_word(abbr, d.abbr))) {
            for (int i = 0; i < 5; i++) data->var[i] = d.ind[i];
            named = true;
            break;
        }
    }
    /* a word that is no code and names no parameter selects nothing */
    if (number == 0 && !named) {
        data->var[0] = 0;
        return 0;
    }
    if (kind == Ens::prob) return data->var[0] = prob_codes(str, data->var[0], *prob_word(c), threshold, data);
    data->var[0] = ensemble_code(str, data->var[0], kind, c, member);
    return data->var[0];
}

char *VAR_source(char *str, int source)
{
    std::string path = table_path("source.lup");
    if (FILE_table_absent(path.c_str())) return nullptr;
    FilePtr in(std::fopen(path.c_str(), "r"));
    if (!in) {
        FILE_table_missing("VAR_source: Unable to open file", path.c_str());
        return nullptr;
    }
    if (!str) return nullptr;
    str[0] = '\0';
    /* a line is the centre number and its name; one whose first word is
     * no whole number ("7x", or "7" with its name lost) is named and
     * passed over, lines beginning with '#' are comments */
    TextSource t;
    text_open(t, in.get(), path.c_str(), "VAR_source", TABLE_LINE_LEN);
    bool any = false;   /* an entry or a damaged line met */
    for (int got; (got = text_line(t)) != 0;) {
        std::vector<std::string_view> w;
        std::string_view name;
        int num = 0;
        const bool entry = got > 0 && table_entry(t, &w, &name);
        any = any || entry || got < 0 || t.damaged > 0;
        if (!entry || !text_int(t, w[0], &num) || num != source) continue;
        std::string text(name.substr(0, VAR_SOURCE_LEN - 1));
        trim_tail(text);
        put_text(str, VAR_SOURCE_LEN, text);
        break;
    }
    if (!any) empty_table(t, path);
    return str;
}

char *VAR_model(char *str, int rmod)
{
    int model = rmod, centre = -1;
    if (rmod > 1000) {
        centre = rmod / 1000;
        model = rmod % 1000;
    }
    if (!mfile) {
        std::string path = table_path("mod_name.lup");
        if (FILE_table_absent(path.c_str())) return nullptr;
        mfile.reset(std::fopen(path.c_str(), "r"));
        if (!mfile) {
            FILE_table_missing("VAR_model: Unable to open file", path.c_str());
            return nullptr;
        }
        mpath = path;
        cache_mod = -1;
        cache_src = -1;
        cache_name.clear();
        miss_mod = miss_src = -1;
    }
    if (!str) return nullptr;
    if (cache_mod == model && (cache_src == -1 || cache_src == centre)) {
        put_text(str, VAR_MODEL_LEN, cache_name);
        return str;
    }
    if (miss_mod == model && miss_src == centre && model != -1) {
        str[0] = '\0';
        return str;
    }

    str[0] = '\0';
    std::rewind(mfile.get());
    /* a line whose model number is not whole ("7:9x6", "7: 96") or that
     * has no name is named and passed over; a blank line ends the table */
    TextSource t;
    text_open(t, mfile.get(), mpath.c_str(), "VAR_model", TABLE_LINE_LEN);
    bool any = false;   /* an entry or a damaged line met */
    for (int got; (got = text_line(t)) != 0;) {
        std::vector<std::string_view> w;
        std::string_view name;
        any = any || got < 0;
        if (got < 0) continue;
        if (!table_entry(t, &w, &name)) {
            any = any || t.damaged > 0;
            if (text_fields(t.line, 1, nullptr).empty()) break;
            continue;
        }
        any = true;
        int src = -1, mod = 0;
        if (!model_number(w[0], &src, &mod)) {
            text_damaged(t, "Not a model number: " + shown_word(w[0]));
            continue;
        }
        if (mod != model || (src != -1 && src != centre)) continue;
        cache_mod = mod;
        cache_src = src;
        cache_name = std::string(name.substr(0, VAR_MODEL_LEN - 1));
        put_text(str, VAR_MODEL_LEN, cache_name);
        return str;
    }
    miss_mod = model;
    miss_src = centre;
    if (!any) {
        /* not read again: the next lookup finds the table absent */
        empty_table(t, mpath);
        mfile.reset();
    }
    return str;
}

/* ======================================================================
 * Plot-type words, units and formats
 * ====================================================================== */

int VAR_dec_type(const char *str)
{
    if (!str) return -1;
    for (const TypeWord &w : type_words_read)
        if (stricmp(str, w.word) == 0) return w.type;
    return -1;
}

const char *VAR_print_type(int type)
{
    for (const TypeWord &w : type_words_print)
        if (w.type == type) return w.word;
    return "----";
}

int VAR_dec_units(const char *str, VAR_data *data)
{
    if (str && *str && data) strntcpy(data->units, str, sizeof data->units - 1);
    return 0;
}

int VAR_dec_format(const char *str, VAR_data *data)
{
    if (!data) return 0;
    int res = 0;
    int type = VAR_dec_type(str);
    if (type >= 0) {
        data->type = type;
        res = 2;
    }
    int t = data->type, f = FLAG_get(FL_plot_type);
    if (t == PLOT_plot || t == PLOT_wind || t == PLOT_vect || t == PLOT_strm || f == MISSING ||
        f == 0 || f == PLOT_none)
        return res;
    data->type = PLOT_cont;
    return 1;
}

/* ======================================================================
 * Labels
 * ====================================================================== */

char *VAR_str(char *str, int variable, const char *units)
{
    if (!str) return nullptr;
    std::string unnamed;
    put_text(str, VAR_TEXT_LEN, title("", var_name(variable, unnamed), units_tail(units), VAR_TEXT_LEN - 1));
    return str;
}

char *VAR_abbr(char *str, int variable)
{
    if (!str) return nullptr;
    if (const VarDesc *d = find_code(variable)) {
        put_text(str, ABBR_MAX + 1, d->abbr);
    } else {
        str[0] = '\0';
        MESS_print(TRACE, "VAR_abbr: no var: %d\n", variable);
    }
    return str;
}

char *VAR_time(char *str, int time)
{
    if (!str) return nullptr;
    TimeParts t = split_time(time);
    std::string out;
    if (t.k > 1)
        out = fmt("%dhr-%d", t.p2, t.n) + kind_word(t.k);
    else
        out = time == 0 ? std::string("init") : fmt("%dhr", time);
    put_text(str, VAR_WORD_LEN, out);
    return str;
}

char *VAR_level(char *str, int ltype, int level)
{
    if (!str) return nullptr;
    int u = level % 1000, t = level / 1000;
    std::string out;
    if (const NamedLevel *n = named_level(ltype)) {
        out = n->word;
    } else {
        switch (ltype) {
        case 0: case 9: case 10: break;
        case 1:
            if (level > 2000) out = fmt("sfc[%d]", level - 2000);
            else if (level >= 1) out = fmt("sfc[%d]", level);
            else out = "sfc";
            break;
        case 100: out = fmt("%dmb", level); break;
        case 101: {
            if (level <= 1000) return str;   /* no short word: the text stays */
            int b = u * 10, p = t * 10;
            if (b == 1900 || b == 2000) out = fmt("sfc-%dmb", p);
            else if (b > 2000) out = fmt("sfc[%d]-%dmb", b - 2000, p);
            else out = fmt("%d-%dmb", b, p);
            break;
        }
        case 102: out = "sl"; break;
        case 103: out = fmt("%dm", level); break;
        case 104: out = fmt("%d-%dm", u * 100, t * 100); break;
        case 105: out = fmt("%dm_ag", level); break;
        case 106: out = fmt("%d-%dm_ag", u * 100, t * 100); break;
        case 107: out = fmt("%3.2fsig", level / 10000.0); break;
        case 108: out = fmt("%3.2f-%3.2fsig", u / 100.0, t / 100.0); break;
        case 109: out = fmt("%dlev", level); break;
        case 111: out = fmt("%dcm_bg", level); break;
        case 112: out = fmt("%d-%dcm_bg", u, t); break;
        case 113: out = fmt("%dK", level); break;
        case 114: out = fmt("%3.0f-%3.0fK", static_cast<double>(u), static_cast<double>(t)); break;
        case 115: out = fmt("%dmb_ag", level); break;
        case 116: out = fmt("%d-%dmb_ag", u, t); break;
        case 117: out = fmt("%d*10^-6Km2/kgs", level); break;
        case 119: out = fmt("%3.2feta", level / 10000.0); break;
        case 120: out = fmt("%3.2f-%3.2feta", u / 100.0, t / 100.0); break;
        default:
            if (ltype > 0) MESS_print(M_warn, "VAR_make_datatype: no ltype: %d\n", ltype);
            return str;   /* unknown and negative types leave the text */
        }
    }
    put_text(str, VAR_WORD_LEN, out);
    return str;
}

int VAR_make_datalevel(int time, int ltype, int level, char *str)
{
    put_text(str, VAR_LABEL_LEN, long_time(time) + long_level(ltype, level));
    return 0;
}

int VAR_make_datatype(int time, int ltype, int level, int variable, const char *units, char *str)
{
    std::string unnamed;
    put_text(str, VAR_LABEL_LEN,
             title(label_prefix(time, ltype, level), var_name(variable, unnamed), units_tail(units), VAR_LABEL_LEN - 1));
    return 0;
}

int VAR_make_devtype(int time, int ltype, int level, const char *variable, const char *units,
                     char *str)
{
    /* the parentheses also when there are no units */
    const std::string tail = std::string(" (") + (units ? units : "") + ")";
    put_text(str, VAR_LABEL_LEN, title(label_prefix(time, ltype, level), variable ? variable : "", tail,
                                       VAR_LABEL_LEN - 1));
    return 0;
}

/* Entry labels of the request table; an index outside it gives an empty
 * label. */
int VAR_make_var_datatype(int ind, char *str)
{
    const VAR_data *var = VAR_get_var(ind);
    put_text(str, VAR_LABEL_LEN, var ? entry_label(var, VAR_LABEL_LEN - 1, false) : std::string());
    return 0;
}

int VAR_make_var_form_datatype(int ind, char *str)
{
    const VAR_data *var = VAR_get_var(ind);
    put_text(str, VAR_FORM_LABEL_LEN,
             var ? entry_label(var, VAR_FORM_LABEL_LEN - 1, true) : std::string());
    return 0;
}

int VAR_make_vardata_form_datatype(const VAR_data *var, char *str)
{
    put_text(str, VAR_FORM_LABEL_LEN, var ? entry_label(var, VAR_FORM_LABEL_LEN - 1, true) : std::string());
    return 0;
}

int VAR_param_decode(void)
{
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("plot_param", &argc, &argv);
    /* the last label-type word wins */
    for (int i = 0; i < argc; i++)
        for (const LabelWord &w : label_words)
            if (strnicmp(argv[i], w.word, 4) == 0) PLT_set_label_type(w.type);
    if (argv) free_parsed_array(argc, argv);
    return 0;
}
