/* File service: file names, tests and opening; naming conventions and
 * template keys; building, matching and listing file-name templates;
 * current and latest files and the choice of the input file; sequences.
 * Keeps the naming state (convention, current name, file date, forced
 * date parts, late offset, keys, one saved copy), the run state of file
 * sequences and the shared-mode value. */
#include "zem.h"
#include "core_int.h"

#include <cctype>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <pwd.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

/* Debug classes of the traces (hidden by the default message mask). */
constexpr M_type DBG_conv  = 0x10000000;
constexpr M_type DBG_path  = 0x40000000;
constexpr M_type DBG_match = 0x80000000;
constexpr M_type DBG_all   = 0xF0000000;

/* Longest model extension and user name after '~' (without terminator). */
constexpr int EXT_LEN  = 19;
constexpr int USER_LEN = 19;

/* Largest template count: days of this many times 86400 seconds still
 * fit the late offset, an int. */
constexpr long MAX_COUNT = 9999;

/* Forced steps below this are no steps: their seconds (a step of days,
 * or an hour step read whole when matching) would not fit an int. */
constexpr int MIN_STEP = -static_cast<int>(MAX_COUNT);

/* Latest-file candidates when the request gives no count. */
constexpr int LATE_TRIES = 500;

/* Step of the sequences and offsets when the template has no time codes. */
constexpr int NO_STEP = 100000;

/* A Date with every part missing except the seconds. */
constexpr Date FORCED_NONE = {MISSING, MISSING, MISSING, MISSING, MISSING,
                              MISSING, MISSING, 0};

/* The naming state of the program (one instance, changed by the naming
 * operations; the saved copy by save/restore only). */
struct Naming {
    char cur_name[FILE_NAME_LEN] = "";  /* name last chosen, matched or built */
    int given = 0;                      /* 1: cur_name given by the user or passed through */
    char tmpl[FILE_NAME_LEN] = "";      /* file-name template; empty: naming off */
    char hdr_tmpl[FILE_NAME_LEN] = "";  /* header (index) template; empty: none */
    int late_off = 3600;                /* file step of the template, -9999 none */
    int min_size = 0;                   /* convention's minimum size */
    int min_size2 = 0;                  /* second minimum size ("min_size" parameter) */
    char model_ext[EXT_LEN + 1] = "";   /* %e: data name after its last '_' */
    char ext_info[FILE_EXT_INFO_LEN] = "";  /* suffix split off a file name */
    int suffix_mode = 0;                /* 0: '#' suffix forces date parts; 1: extra info */
    int hdr_mode = 0;                   /* 1 while a header name is built */
    Date forced = FORCED_NONE;          /* date parts that win when names are built */
    Date file_date = {};                /* date of the last matched or built name */
    int tries = 4;                      /* answers the input-file question accepts */
};

/* The part of the naming state that save/restore covers. */
struct SavedConv {
    int late_off = 3600;
    char tmpl[FILE_NAME_LEN] = "";
    char hdr_tmpl[FILE_NAME_LEN] = "";
    char cur_name[FILE_NAME_LEN] = "";
    int given = 0;
};

/* Copies the saved part of the convention between the live state and
 * the saved copy, either way. */
template <typename To, typename From> void copy_conv(To &to, const From &from)
{
    to.late_off = from.late_off;
    std::memcpy(to.tmpl, from.tmpl, sizeof to.tmpl);
    std::memcpy(to.hdr_tmpl, from.hdr_tmpl, sizeof to.hdr_tmpl);
    std::memcpy(to.cur_name, from.cur_name, sizeof to.cur_name);
    to.given = from.given;
}

Naming st;          /* the live naming state */
SavedConv saved;    /* one saved copy, written by FILE_save_name_conv */

/* Template keys indexed by the key byte; empty means unset.  Emptied by
 * the first FILE_set_name of the run (keys_fresh then turns true). */
char keys[256][FILE_KEY_LEN] = {};
bool keys_fresh = false;

/* Template whose count of 0 was last warned about, so that a latest-file
 * search of hundreds of builds warns once. */
std::string warned_tmpl;

/* Shared mode, stored by ZEM_share only. */
int share_mode = 1;

/* Paths of the tables that could not be opened, each reported once a
 * run and not tried again: a reader that looks its table up for every
 * record would otherwise fail to open it hundreds of times. */
std::set<std::string> missing_tables;

/* Lines of naming-convention files refused for naming a command, each
 * reported once a run (the file's name and the line). */
std::set<std::string> refused_lines;

/* Names too long for a name buffer, each reported once a run. */
std::set<std::string> long_names;

/* What a name buffer holds for a name that does not fit it.  The empty
 * name would be the standard streams and a cut one may be another file:
 * this one names nothing on any system (a file is no folder), so every
 * opener, test and writer fails on it. */
constexpr const char *TOO_LONG_NAME = "/dev/null/file-name-too-long";

/* A table every installation of the shipped tables holds. */
constexpr const char *TABLE_MARK = "variable.lup";

/* Run state of file sequences (FILE_first .. FILE_get_next). */
struct Sequence {
    std::vector<std::string> list;  /* positional file names, or none */
    size_t list_pos = 0;            /* next listed name */
    Date first = {};                /* first date of the run */
    int span = 0;                   /* seconds covered, negative reaches back */
    int skip = 0;                   /* num_hour step (debug trace only) */
    int step = 0;                   /* seconds between two names */
    int start = 0;                  /* offset of the first name */
    int position = 0;               /* offset of the next name */
    int def_span = 0;               /* span when num_hour is not set */
};
Sequence seq;

/* ---- small text helpers ---- */

/* Reports a name that does not fit a name buffer, once a run. */
void report_long(const std::string &name)
{
    if (long_names.insert(name).second)
        MESS_print(M_warn, "File name too long (%zu characters, at most %d): %s\n", name.size(),
                   FILE_NAME_LEN - 1, FILE_shown_name(name.c_str()).c_str());
}

/* Copies src into a buffer of FILE_NAME_LEN; a name that does not fit is
 * reported and never cut: the buffer gets TOO_LONG_NAME.  False then. */
bool copy_name(char *dst, const std::string &src)
{
    if (src.size() < static_cast<size_t>(FILE_NAME_LEN)) {
        std::memcpy(dst, src.c_str(), src.size() + 1);
        return true;
    }
    report_long(src);
    std::memcpy(dst, TOO_LONG_NAME, std::strlen(TOO_LONG_NAME) + 1);
    return false;
}

bool starts_with_i(const char *s, const char *prefix)
{
    return strnicmp(s, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* Reads up to width digits at s[p]; false when none is there. */
bool read_digits(const char *s, size_t &p, int width, int &value)
{
    if (!is_digit(s[p])) return false;
    value = 0;
    for (int i = 0; i < width && is_digit(s[p]); i++) value = value * 10 + (s[p++] - '0');
    return true;
}

/* Reads the digits of a '#' date (year 4, then month, day, hour, minute 2
 * each, each only while digits follow) into parts[5]; returns how many
 * parts were given.  Parts not given keep their values. */
int read_date_digits(const char *s, size_t &p, int parts[5])
{
    static const int widths[5] = {4, 2, 2, 2, 2};
    int n = 0;
    while (n < 5 && read_digits(s, p, widths[n], parts[n])) n++;
    return n;
}

/* Seconds of a '#' date text (parts not given are 0). */
long digits_to_secs(const char *s, size_t &p)
{
    int parts[5] = {0, 0, 0, 0, 0};
    read_date_digits(s, p, parts);
    Date d = {parts[0], parts[1], parts[2], 0, 0, parts[3], parts[4], 0};
    return DATE_num_sec(&d);
}

/* Single-quotes a text for the shell. */
std::string shell_quote(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

/* ---- names and the file system ---- */

/* Whether a line of the naming-convention file conv (open as fp) that
 * names a command is refused: its file or folder may have been written
 * by someone else.  Reported once a run. */
bool refused_command(FILE *fp, const char *conv, const char *line)
{
    const char *why = FILE_untrusted(fp, conv, 1);
    if (!why) return false;
    if (refused_lines.insert(std::string(conv) + '\n' + line).second)
        MESS_print(M_warn, "Ignored in %s: %s (a command is taken only from a file and folder of your own that "
                           "no one else may write; %s)\n",
                   FILE_shown_name(conv).c_str(), shown_word(line).c_str(), why);
    return true;
}

/* Home-directory expansion into a string without length limit. */
std::string expand_user(const char *file)
{
    if (!file || file[0] != '~') return file ? file : "";
    const char *slash = std::strchr(file, '/');
    size_t ulen = slash ? static_cast<size_t>(slash - file - 1) : std::strlen(file + 1);
    if (ulen > static_cast<size_t>(USER_LEN)) return file;  /* no such user can exist */
    std::string user(file + 1, ulen);
    struct passwd *pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (!pw || !pw->pw_dir) return file;
    return std::string(pw->pw_dir) + (slash ? slash : "");
}

bool stat_path(const char *file, struct stat &sb)
{
    if (!file) return false;
    return stat(expand_user(file).c_str(), &sb) == 0;
}

/* A duplicate of a standard stream, so that the caller's fclose leaves
 * the program's own stdin or stdout open.  The mode is plain "r" or "w":
 * "a" would set O_APPEND on the description shared with stdout, and "+"
 * modes fail on a descriptor opened one way only. */
FILE *dup_stdio(bool reading)
{
    /* by number: standard output's stream has no descriptor of its own */
    if (!reading) MESS_flush_outputs();
    int fd = dup(reading ? STDIN_FILENO : STDOUT_FILENO);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, reading ? "r" : "w");
    if (!fp) close(fd);
    return fp;
}

/* ---- templates: tables and code parsing ---- */

/* Date codes: width written and read, listing pattern, late-offset unit. */
struct DateCode {
    char code;
    int width;
    const char *pattern;
    int unit;   /* seconds of one count for the late offset; 0 none */
};
const DateCode date_codes[] = {
    {'Y', 4, "?[0-9]??", 0},
    {'y', 2, "[0-9]?",   0},
    {'b', 3, "?[a-z]?",  0},
    {'m', 2, "[0-9]?",   0},
    {'d', 2, "[0-9]?",   86400},
    {'j', 3, "?[0-9]?",  86400},
    {'h', 2, "[0-9]?",   3600},
    {'n', 2, "[0-9]?",   60},
};

/* Path codes and the resources that hold their directories. */
struct PathCode {
    char code;
    const char *resource;
};
const PathCode path_codes[] = {
    {'C', "con_path"},   {'D', "data_path"},  {'F', "file_path"},
    {'R', "raw_path"},   {'G', "grid_path"},  {'W', "watch_path"},
    {'I', "image_path"}, {'T', "text_path"},  {'M', "model_path"},
    {'S', "sat_path"},
};

const DateCode *find_date_code(char c)
{
    for (const DateCode &d : date_codes)
        if (d.code == c) return &d;
    return nullptr;
}

const PathCode *find_path_code(char c)
{
    for (const PathCode &p : path_codes)
        if (p.code == c) return &p;
    return nullptr;
}

/* One parsed '%' code. */
struct Code {
    char code = 0;       /* code character; '{' for %{name} */
    int count = 1;       /* N, 1 when not written */
    bool counted = false;/* N was written */
    std::string name;    /* resource name of %{name} */
};

/* Parses the code after the '%' at t[i]; i ends past the code.  False at
 * the end of the template.  A written count of 0 would divide, so it is
 * taken as 1 with a warning. */
bool parse_code(const char *t, size_t &i, Code &c)
{
    i++;  /* the '%' */
    if (is_digit(t[i])) {
        long n = 0;
        while (is_digit(t[i])) {
            if (n <= MAX_COUNT) n = n * 10 + (t[i] - '0');
            i++;
        }
        if (n > MAX_COUNT) n = MAX_COUNT;
        c.counted = true;
        c.count = static_cast<int>(n);
        if (c.count == 0) {
            if (warned_tmpl != t) {
                MESS_print(M_warn, "File-name template count 0 taken as 1: %s\n", shown_word(t).c_str());
                warned_tmpl = t;
            }
            c.count = 1;
        }
    }
    if (!t[i]) return false;
    c.code = t[i++];
    if (c.code == '{') {
        while (t[i] && t[i] != '}') c.name += t[i++];
        if (t[i] == '}') i++;
    }
    return true;
}

/* The text of a path resource, "." when it is not set. */
std::string path_resource(const PathCode &p)
{
    const char *v = RES_get(p.resource);
    return (v && *v) ? v : ".";
}

/* Lowers late to v when late is unset or larger. */
void late_candidate(int &late, int v)
{
    if (v > 0 && (late == MISSING || late > v)) late = v;
}

/* Is a forced part a step (negative but set)? */
bool is_step(int forced) { return forced < 0 && forced != MISSING && forced >= MIN_STEP; }

/* Applies a forced hour or minute to a date's value: a value of 0 or more
 * wins (rounded by n), a step -(100*o + s) rounds the date's value down to
 * a multiple of s and adds o.  Sets step to s for a step, else 0. */
int force_clock(int value, int forced, int n, int &step)
{
    step = 0;
    if (forced >= 0) return forced / n * n;
    if (is_step(forced)) {
        int s = (-forced) % 100;
        int o = (-forced) / 100;
        if (s == 0) s = 1;  /* a step of 0 would divide */
        step = s;
        return value < 0 ? MISSING : value / s * s + o;
    }
    return value < 0 ? MISSING : value / n * n;
}

/* The day for %d and %j: a forced day of 0 or more as it is, a step -s
 * rounds the date's day down to a multiple of s. */
int force_day(int value, int forced, int n, int &step)
{
    step = 0;
    if (forced >= 0) return forced;
    if (is_step(forced)) {
        step = -forced;
        return value < 0 ? MISSING : value / step * step;
    }
    return value < 0 ? MISSING : value / n * n;
}

/* Year or month: a forced value of 0 or more as it is, else rounded. */
int force_plain(int value, int forced, int n)
{
    if (forced >= 0) return forced;
    return value < 0 ? MISSING : value / n * n;
}

std::string fmt_num(const char *format, int v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

/* Writes a date value in its format and records it in the file date;
 * a missing value writes the code's zeros and leaves the part missing. */
void write_part(std::string &out, int v, const char *format, const char *zeros, int &part)
{
    if (v == MISSING) {
        out += zeros;
        return;
    }
    out += fmt_num(format, v);
    part = v;
}

/* The value of a day, hour or minute code (%d %j %h %n) with its forced
 * part applied, and the late offset that the code gives. */
int stepped_value(const Code &c, const Date &src, int &step)
{
    const Date &f = st.forced;
    const int unit = find_date_code(c.code)->unit;
    int v;
    if (unit == 86400) v = force_day(src.day, f.day, c.count, step);
    else if (unit == 3600) v = force_clock(src.hour, f.hour, c.count, step);
    else v = force_clock(src.min, f.min, c.count, step);
    if (step) st.late_off = step * unit;  /* a forced step overrides the count */
    else late_candidate(st.late_off, c.count * unit);
    return v;
}

/* Writes one date code for the date src and records the written part in
 * the file date; updates the late offset. */
void build_date_code(const Code &c, const Date &src, std::string &out)
{
    const Date &f = st.forced;
    Date &fd = st.file_date;
    const int n = c.count;
    int step = 0;
    switch (c.code) {
    case 'Y':
        write_part(out, force_plain(src.year, f.year, n), "%4.4d", "0000", fd.year);
        break;
    case 'y': {
        int v = MISSING;
        if (f.year >= 0) v = f.year;
        else if (src.year >= 0) v = src.year / 100 * 100 + src.year % 100 / n * n;
        int year = MISSING;
        write_part(out, v == MISSING ? v : v % 100, "%2.2d", "00", year);
        if (year != MISSING) fd.year = v;
        break;
    }
    case 'b': {
        int v = force_plain(src.month, f.month, n);
        if (v < 1 || v > 12) { out += "xxx"; break; }  /* no name outside 1-12 */
        out += DATE_month_lower(v);
        fd.month = v;
        break;
    }
    case 'm':
        write_part(out, force_plain(src.month, f.month, n), "%2.2d", "00", fd.month);
        break;
    case 'd':
        write_part(out, stepped_value(c, src, step), "%2.2d", "00", fd.day);
        break;
    case 'j': {
        int v = stepped_value(c, src, step);
        int month = f.month >= 0 ? f.month : src.month;
        int year = f.year >= 0 ? f.year : src.year;
        if (v == MISSING || month < 1 || month > 12) { out += "000"; break; }
        int julian = 0;
        DATE_monday_julian(year, month, v, &julian);
        out += fmt_num("%3.3d", julian);
        fd.day = v;
        fd.month = month;
        break;
    }
    case 'h':
        write_part(out, stepped_value(c, src, step), "%2.2d", "00", fd.hour);
        break;
    case 'n':
        write_part(out, stepped_value(c, src, step), "%2.2d", "00", fd.min);
        break;
    }
}

/* The value a key code writes when a name is built. */
std::string key_text(const Code &c)
{
    const char *v = keys[static_cast<unsigned char>(c.code)];
    if (!*v) return "0";
    std::string s = v;
    if (c.counted && s.size() > static_cast<size_t>(c.count)) s.resize(c.count);
    return s;
}

/* The directory of the current name that the path codes of a build use
 * in place of their resources: the current name before as many trailing
 * separators as the file-name template holds. */
bool extract_path(std::string &path)
{
    if (st.given != 1 || !FILE_fullpath(st.cur_name)) return false;
    int count = 0;
    for (const char *t = st.tmpl; *t; t++)
        if (*t == '/' || *t == ':') count++;
    if (count == 0) return false;
    for (int i = static_cast<int>(std::strlen(st.cur_name)) - 1; i >= 0; i--) {
        char ch = st.cur_name[i];
        if (ch == '/' || (ch == ':' && i == 1)) {
            if (--count == 0) {
                path.assign(st.cur_name, i);
                MESS_print(DBG_path, "Extracted path: %s\n", path.c_str());
                return true;
            }
        }
    }
    return false;
}

/* Builds a name from the template for the date src (Algorithms of
 * FILE_set_date, steps 3 to 8). */
void build_name(const Date &src, char *out_file)
{
    std::string extracted;
    bool use_extracted = extract_path(extracted);
    const char *t = st.hdr_mode ? st.hdr_tmpl : st.tmpl;
    std::string out;
    size_t i = 0;
    while (t[i]) {
        char ch = t[i];
        if (ch == '{' || ch == '}') { i++; continue; }
        /* a blank stays: a typed name is its own template, and the user's
         * "my run/x.grd" is not my_run/x.grd */
        if (ch != '%') { out += ch; i++; continue; }
        Code c;
        if (!parse_code(t, i, c)) break;
        if (find_date_code(c.code)) build_date_code(c, src, out);
        else if (c.code == 'e') out += st.model_ext;
        else if (c.code == '%') out += '%';
        else if (const PathCode *p = find_path_code(c.code))
            out += use_extracted ? extracted : path_resource(*p);
        else if (c.code == '{') {
            if (use_extracted) out += extracted;
            else if (const char *v = RES_get(c.name.c_str())) out += v;
        } else out += key_text(c);
    }
    copy_name(st.cur_name, out);
    copy_name(out_file, out);
}

/* ---- matching a typed name ---- */

/* Reads w characters of a date code from the typed name; false when they
 * are not the code's value. */
bool read_date_field(const DateCode &dc, const char *s, int &value)
{
    for (int k = 0; k < dc.width; k++)
        if (!s[k]) return false;
    if (dc.code == 'b') {
        char word[4] = {s[0], s[1], s[2], '\0'};
        value = DATE_decode_month(word);
        return value >= 1;
    }
    value = 0;
    for (int k = 0; k < dc.width; k++) {
        if (!is_digit(s[k])) return false;
        value = value * 10 + (s[k] - '0');
    }
    switch (dc.code) {
    case 'y': value += value < 50 ? 2000 : 1900; return true;
    case 'm': return value >= 1 && value <= 12;
    case 'd': return value >= 1 && value <= 31;
    case 'j': return value >= 1 && value <= 366;
    case 'h': return value <= 23;
    case 'n': return value <= 59;
    default:  return true;
    }
}

void store_match(char code, int value)
{
    Date &fd = st.file_date;
    switch (code) {
    case 'Y': case 'y': fd.year = value; break;
    case 'b': case 'm': fd.month = value; break;
    case 'd': fd.day = value; break;
    case 'j': DATE_julian_monday(fd.year, value, &fd.month, &fd.day); break;
    case 'h': fd.hour = value; break;
    case 'n': fd.min = value; break;
    }
}

/* The late offset that a date code gives when matching: N times its unit,
 * or the forced step of its own unit without splitting it. */
void match_late(const DateCode &dc, const Code &c)
{
    if (!dc.unit) return;
    int forced = dc.unit == 86400 ? st.forced.day : dc.unit == 3600 ? st.forced.hour
                                                                    : st.forced.min;
    if (is_step(forced)) st.late_off = -forced * dc.unit;  /* overrides the count */
    else late_candidate(st.late_off, c.count * dc.unit);
}

/* Matches a typed name against the template (FILE_set_file step 9).
 * fits, when given, tells whether the template fits the name: false when
 * matching gave up and took the rest of the name as it stands, or when
 * typed text was left over at the template's end. */
std::string match_name(const char *name, bool *fits = nullptr)
{
    const char *t = st.hdr_mode ? st.hdr_tmpl : st.tmpl;
    const size_t nlen = std::strlen(name);
    const bool full = FILE_fullpath(name);
    const bool has_slash = std::strchr(name, '/') != nullptr;
    std::string out;
    size_t ti = 0, ni = 0;
    int state = 0;
    bool in_group = false;
    bool fit = true;
    auto rest = [&]() {
        out.append(name + ni);
        ni = nlen;
        fit = false;
    };

    /* A template that is the typed name itself, without codes (a name no
     * convention serves becomes its own template), names that file: the
     * walk below would write its leading text twice for a name with a '/'
     * ("abc/def/x" gave "aabc/def/x"). */
    if (std::strcmp(t, name) == 0 && !std::strpbrk(t, "%*{}")) {
        MESS_print(DBG_match, "FILES:%s:%s:%d\n", name, name, state);
        if (fits) *fits = true;
        return name;
    }
    while (t[ti]) {
        MESS_print(DBG_match, "FILES:%s:%s:%s:%s:%s:%d\n", name, t + ti, name + ni,
                   out.c_str(), st.model_ext, state);
        char ch = t[ti];
        if (ch == '*') {
            out.append(name + ni);
            ni = nlen;
            break;
        }
        if (ch == '{') { in_group = true; ti++; continue; }
        if (ch == '}') { in_group = false; state = 1; ti++; continue; }
        if (ch == '%') {
            size_t code_pos = ti;
            Code c;
            if (!parse_code(t, ti, c)) break;
            if (const DateCode *dc = find_date_code(c.code)) {
                state = 2;
                match_late(*dc, c);
                int value;
                if (!read_date_field(*dc, name + ni, value)) { rest(); break; }
                store_match(dc->code, value);
                out.append(name + ni, dc->width);
                ni += dc->width;
            } else if (c.code == 'e') {
                const char *found = std::strstr(name + ni, t + ti);
                if (st.model_ext[0]) {
                    out += st.model_ext;
                    const size_t elen = std::strlen(st.model_ext);
                    if (found) ni = found - name;
                    /* a typed name that spells the extension out moves past
                     * it, or "gfs_11011012" would become gfs_fs_11011012 */
                    else if (std::strncmp(name + ni, st.model_ext, elen) == 0) ni += elen;
                } else {
                    if (!found) { rest(); break; }
                    std::string ext(name + ni, found - (name + ni));
                    strntcpy(st.model_ext, ext.c_str(), EXT_LEN);
                    out += ext;
                    ni = found - name;
                }
            } else if (c.code == '%') {
                out += '%';
            } else if (const PathCode *p = find_path_code(c.code)) {
                state = 1;
                if (full) {
                    int count = 0;
                    for (const char *q = t + code_pos; *q; q++)
                        if (*q == '/' || *q == '\\' || *q == ':') count++;
                    for (int k = static_cast<int>(nlen) - 1; k >= 0 && count > 0; k--) {
                        if (name[k] == '/' || (name[k] == ':' && k == 1)) {
                            if (--count == 0) {
                                out.append(name, k);
                                ni = k;
                            }
                        }
                    }
                } else {
                    out += path_resource(*p);
                    if (t[ti] == '/') { out += '/'; ti++; }
                }
            } else if (c.code == '{') {
                rest();  /* not a matching code: like an unset key */
                break;
            } else {
                const char *v = keys[static_cast<unsigned char>(c.code)];
                if (!*v) { rest(); break; }
                std::string s = key_text(c);
                out += s;
                size_t skip = c.counted ? static_cast<size_t>(c.count) : s.size();
                ni = std::min(nlen, ni + skip);
            }
            continue;
        }
        if (in_group) { out += ch; ti++; continue; }
        bool ended = ni >= nlen;
        if (state >= 1 && !ended && name[ni] == ch) {
            out += ch;
            ti++;
            if (++ni >= nlen) state = 3;
        } else if (state >= 2 && !ended) {
            rest();
            break;
        } else if (state >= 1 || (!ended && name[ni] == ch)) {
            out += ch;
            ti++;
            if ((state >= 2 || !has_slash) && !ended) ni++;
        } else {
            rest();
            break;
        }
    }
    MESS_print(DBG_match, "FILES:%s:%s:%d\n", name, out.c_str(), state);
    DATE_print(DBG_match, &st.file_date);
    if (fits) *fits = fit && ni >= nlen;
    return out;
}

/* Whether a typed name names an existing file (not a directory) as typed. */
bool names_file(const char *name)
{
    return FILE_exist(name) && !FILE_is_dir(name);
}

/* A name typed for the program's input file (matching step 9 of such a
 * name).  A name that names an existing file as typed is that file; the
 * template only lends it the date its name carries, where the template
 * fits the name with its own directory.  Otherwise the template completes
 * a name it fits, and a name it does not fit stays as typed, so that the
 * failure names what was typed rather than a name made up from it. */
std::string match_typed(const char *name)
{
    bool fits = false;
    if (names_file(name)) {
        std::string as_path = name;
        if (!FILE_fullpath(name) && std::strchr(name, '/')) as_path = "./" + as_path;
        match_name(as_path.c_str(), &fits);
        if (!fits) st.file_date = st.forced;
        return name;
    }
    std::string out = match_name(name, &fits);
    if (fits) return out;
    st.file_date = st.forced;
    return name;
}

/* ---- current and latest files ---- */

/* Reads a sign at req[p]: +1 forward, -1 back (also when none is there). */
int read_sign(const char *req, size_t &p)
{
    if (req[p] == '+') { p++; return 1; }
    if (req[p] == '-') { p++; return -1; }
    return -1;
}

/* Reads an offset at req[p]: days 'd' hours ':' minutes when a 'd' occurs
 * in the rest, else hours ':' minutes.  False when no number is there. */
bool read_offset(const char *req, size_t &p, long &secs, int parts[3])
{
    parts[0] = parts[1] = parts[2] = 0;
    size_t q = p;
    if (std::strchr(req + p, 'd') || std::strchr(req + p, 'D')) {
        if (!read_digits(req, q, 9, parts[0])) return false;
        if (req[q] == 'd' || req[q] == 'D') {
            q++;
            if (read_digits(req, q, 9, parts[1]) && req[q] == ':') {
                q++;
                read_digits(req, q, 9, parts[2]);
            }
        }
    } else {
        if (!read_digits(req, q, 9, parts[1])) return false;
        if (req[q] == ':') {
            q++;
            read_digits(req, q, 9, parts[2]);
        }
    }
    p = q;
    secs = parts[0] * 86400L + parts[1] * 3600L + parts[2] * 60L;
    return true;
}

/* The reference time pulled back to the forced date parts. */
long pull_to_forced(long ref)
{
    const Date &f = st.forced;
    Date d;
    DATE_get_gmdate(&ref, &d);
    if (f.month >= 0 && d.month < f.month) {
        d.year--;
        d.month = f.month;
    }
    if (f.day >= 0 && d.day < f.day) {
        if (--d.month < 1) {
            d.month = 12;
            d.year--;
        }
        d.day = f.day;
    }
    ref = DATE_num_sec(&d);
    if (f.hour >= 0) {
        if (d.hour < f.hour) ref -= 86400;
        DATE_get_gmdate(&ref, &d);
        d.hour = f.hour;
        ref = DATE_num_sec(&d);
    }
    if (f.min >= 0) {
        if (d.min < f.min) ref -= 3600;
        DATE_get_gmdate(&ref, &d);
        d.min = f.min;
        ref = DATE_num_sec(&d);
    }
    return ref;
}

/* Builds the name for a time in seconds; the result of FILE_set_date. */
int build_for_secs(long secs, char *filename)
{
    Date d;
    DATE_get_gmdate(&secs, &d);
    return FILE_set_date(&d, filename);
}

bool big_enough(const char *filename)
{
    long size = FILE_size(filename);
    return (st.min_size2 > 0 && size > st.min_size2) || size > st.min_size;
}

/* The latest-file search over at most n candidates from ref in the
 * direction sign; returns the reference time it stopped at. */
long latest_search(long ref, int sign, int n, char *filename)
{
    for (int i = 0; i < n; i++) {
        MESS_print(DBG_all, "LATE:%d %d %d %d %d\n", i, n, sign, st.late_off,
                   static_cast<int>(ref));
        int passed = build_for_secs(ref, filename);
        MESS_print(DBG_all, "LATE: %s\n", filename);
        if (big_enough(filename)) break;
        /* A template without time codes has no step (and a name passed
         * through never changes): only the one candidate is tried. */
        if (st.late_off <= 0 || passed) break;
        ref += static_cast<long>(sign) * st.late_off;
    }
    MESS_print(DBG_all, "LATEST: %s %s %d\n", filename, st.tmpl, static_cast<int>(ref));
    return ref;
}

/* The reference time of a request: its '#' date, zemcurtime, or the clock. */
long reference_time(const char *req, size_t &p)
{
    if (req[0] == '#') {
        p = 1;
        return digits_to_secs(req, p);
    }
    const char *env = std::getenv("zemcurtime");
    if (env && *env) {
        size_t q = env[0] == '#' ? 1 : 0;
        return digits_to_secs(env, q);
    }
    return static_cast<long>(std::time(nullptr));
}

/* ---- choosing the input file ---- */

/* Whether the chosen current name can be read: a standard-stream name
 * counts only as the explicit "-" that the matching gives for it. */
bool chosen_exists()
{
    return st.cur_name[0] && FILE_exist(st.cur_name);
}

void set_outfile(char *outfile)
{
    if (outfile && outfile != st.cur_name) strntcpy(outfile, st.cur_name, FILE_NAME_LEN - 1);
}

/* The first positional file name, or an empty text. */
std::string first_filename()
{
    int n = 0;
    char **words = nullptr;
    RES_getvals("filename", &n, &words);
    std::string first = n > 0 ? words[0] : "";
    if (words) free_parsed_array(n, words);
    return first;
}

/* How a name reaches the matcher. */
enum class Given {
    name,    /* FILE_set_file: "exit" ends the program, as at any prompt */
    typed,   /* typed for the program's input file (see match_typed) */
    word,    /* a file word of a command, where "exit" is a file's name */
};

int set_file(const char *file, char *out_file, Given given);

/* Takes one answer at the input-file question: the current or latest file
 * for '#', "cu" and "la" forms, else the match of the name. */
void take_answer(const char *answer)
{
    if (answer[0] == '#' || starts_with_i(answer, "la")) {
        FILE_set_current(answer, st.cur_name);
        MESS_print(M_mess, "Current filename: %s\n", FILE_shown_name(st.cur_name).c_str());
    } else if (starts_with_i(answer, "cu")) {
        FILE_set_current(answer + 2, st.cur_name);
        MESS_print(M_mess, "Current filename: %s\n", FILE_shown_name(st.cur_name).c_str());
    } else {
        set_file(answer, st.cur_name, Given::typed);
    }
}

void list_available()
{
    MESS_print(M_print, "List of available files:\n");
    FILE_list_file();
    MESS_print(M_print, "\n");
}

/* The choice made without a question: the first positional file name
 * ("list" lists the files and ends the program), the resource current,
 * or in batch mode the latest file.  -1 when the question is to be
 * asked.  strict: the name is marked as given, and a missing current or
 * latest file is reported and ends the program with status 10. */
int choose_configured(bool strict, char *outfile)
{
    std::string first = first_filename();
    if (!first.empty()) {
        if (stricmp(first.c_str(), "list") == 0) {
            FILE_list_file();
            ZEM_exit(0);
        }
        if (strict) st.given = 1;
        set_file(first.c_str(), st.cur_name, Given::typed);
        set_outfile(outfile);
        return chosen_exists() ? 1 : 0;
    }
    const char *current = RES_get("current");
    if (!current && !FLAG_batch()) return -1;
    FILE_set_current(current ? current : "la", st.cur_name);
    set_outfile(outfile);
    if (chosen_exists()) {
        MESS_print(M_mess, "Current filename: %s\n", FILE_shown_name(st.cur_name).c_str());
        return 1;
    }
    if (!strict) return 0;
    MESS_print(M_warn, "File not found: %s\n", FILE_shown_name(st.cur_name).c_str());
    ZEM_exit(10);
}

/* ---- sequences ---- */

/* Hours ':' minutes of a num_hour text (or ':' minutes alone). */
int span_of(const char *text)
{
    int h = 0, m = 0;
    int got = std::sscanf(text, "%d:%d", &h, &m);
    if (got < 1) {
        h = 0;
        m = 0;
        if (std::sscanf(text, " :%d", &m) < 1) m = 0;
    }
    const char *s = text;
    while (*s == ' ') s++;
    if (h < 0 || (h == 0 && *s == '-')) m = -std::abs(m);
    return h * 3600 + m * 60;
}

} // namespace

/* ====================================================================
 * Paths, tests and opening
 * ==================================================================== */

int FILE_is_stdio(const char *file)
{
    if (!file || !*file) return 1;
    return std::strcmp(file, "-") == 0 || stricmp(file, "std") == 0 || stricmp(file, "stdn") == 0;
}

std::string FILE_shown_name(const char *name)
{
    std::string shown;
    for (const char *c = name ? name : ""; *c; c++) {
        const auto u = static_cast<unsigned char>(*c);
        if (u == '\n') shown += "\\n";
        else shown += u < ' ' || u == 0x7f ? '?' : *c;
    }
    return shown;
}

int FILE_fullpath(const char *filename)
{
    if (!filename) return 0;
    return filename[0] == '/' || filename[0] == '.' || filename[0] == '~';
}

char *FILE_add_path(const char *path, const char *file, char *filename)
{
    if (!filename) return nullptr;
    std::string out;
    if (!file) out = "";
    else if (FILE_is_stdio(file) || FILE_fullpath(file)) out = file;
    else {
        out = path ? path : "";
        if (!out.empty() && out.back() != '/') out += '/';
        out += file;
    }
    return copy_name(filename, out) ? filename : nullptr;
}

int FILE_add_path_delim(char *path)
{
    if (!path) return 0;
    size_t len = std::strlen(path);
    if (len > 0 && path[len - 1] != '/') {
        path[len] = '/';
        path[len + 1] = '\0';
    }
    return 0;
}

int FILE_add_user_path(const char *file, char *filename)
{
    if (!filename) return 0;
    return copy_name(filename, expand_user(file)) ? 0 : -1;
}

int FILE_exist(const char *file)
{
    if (FILE_is_stdio(file)) return 1;
    struct stat sb;
    return stat_path(file, sb) ? 1 : 0;
}

int FILE_is_dir(const char *file)
{
    struct stat sb;
    return stat_path(file, sb) && S_ISDIR(sb.st_mode);
}

int FILE_is_file(const char *file)
{
    struct stat sb;
    return stat_path(file, sb) && S_ISREG(sb.st_mode);
}

int FILE_is_fifo(const char *file)
{
    struct stat sb;
    return stat_path(file, sb) && S_ISFIFO(sb.st_mode);
}

int FILE_is_device(const char *file)
{
    struct stat sb;
    return stat_path(file, sb) && (S_ISCHR(sb.st_mode) || S_ISBLK(sb.st_mode));
}

long FILE_size(const char *file)
{
    struct stat sb;
    return stat_path(file, sb) ? static_cast<long>(sb.st_size) : -1;
}

time_t FILE_modtime(const char *file)
{
    struct stat sb;
    return stat_path(file, sb) ? sb.st_mtime : static_cast<time_t>(-1);
}

int FILE_delete(const char *file)
{
    if (!file) return -1;
    return std::remove(expand_user(file).c_str()) == 0 ? 0 : -1;
}

int FILE_make_dir(char *dir, int flag)
{
    if (!dir) return 0;
    for (char *c = dir; *c; c++)
        if (*c == '\\') *c = '/';
    const char *last = std::strrchr(dir, '/');
    if (last && last > dir) {
        std::string before(dir, last - dir);
        if (FILE_exist(before.c_str())) return 1;
    }
    /* The directories are made for the expanded name: a literal "~"
     * directory in the working directory would be nobody's home. */
    int argc = 0;
    char **argv = nullptr;
    parse_string(expand_user(dir).c_str(), '/', &argc, &argv);
    std::string path;
    for (int i = 0; i < argc - flag; i++) {
        if (argv[i][0]) {
            path += argv[i];
            path += '/';
            mkdir(path.c_str(), 0755);  /* one that exists already fails harmlessly */
        } else if (path.empty() || path.back() != '/') {
            path += '/';
        }
    }
    if (argv) free_parsed_array(argc, argv);
    return 0;
}

FILE *FILE_open(const char *file, const char *access)
{
    if (!access || !*access) access = "r";
    if (FILE_is_stdio(file)) return dup_stdio(access[0] == 'r');
    if (file[0] == '|') {
        /* glibc's fclose of a popen stream waits for the command.  What
         * standard output holds goes first, where its failure is named. */
        MESS_flush_outputs();
        std::fflush(nullptr);
        return popen(file + 1, access[0] == 'r' ? "r" : "w");
    }
    std::string name = expand_user(file);
    if (access[0] == 'w' || access[0] == 'a') {
        std::vector<char> dir(name.begin(), name.end());
        dir.push_back('\0');
        FILE_make_dir(dir.data(), 1);
    }
    return std::fopen(name.c_str(), access);
}

int FILE_overwrite(const char *filename, int flag)
{
    if (FILE_is_stdio(filename) || !FILE_exist(filename)) return FP_over;
    int preset = FLAG_get(FL_file_param);
    if (preset > 0) return preset;
    if (FLAG_batch()) return FP_use;
    if (flag != 1 && flag != 2) return 0;

    /* The question must fit a line of PROMPT_LEN: a long name keeps its
     * end, which tells the files apart. */
    const char *tail = flag == 2 ? ": exists overwrite (Y,N,Use,Over,App): "
                                 : ": exists overwrite (Y,N,Use,Over): ";
    size_t room = PROMPT_LEN - 1 - std::strlen(tail);
    std::string name = filename;
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    std::string question = name + tail;

    char answer[PROMPT_LEN] = "";
    ZEM_prompts(question.c_str(), answer, 9);
    switch (std::toupper(static_cast<unsigned char>(answer[0]))) {
    case 'Y': case 'O': return FP_over;
    case 'A': return flag == 2 ? FP_app : FP_use;
    default: return FP_use;
    }
}

int FILE_type(const char *filename)
{
    /* Reading the magic of a standard stream would take its first bytes
     * away from the reader it is meant for. */
    if (FILE_is_stdio(filename)) return -1;
    FILE *fp = FILE_open(filename, "r");
    /* Else a data reference: the file is the longest part before a '-' or
     * ':' (a field or format follows), never one cut inside a folder name
     * ("/data/my-run/obs.raw-gh" is obs.raw of my-run). */
    const std::string ref = filename;
    for (size_t cut = ref.find_last_of("-:"); !fp && cut != std::string::npos && cut > 0;
         cut = ref.find_last_of("-:", cut - 1)) {
        const std::string part = ref.substr(0, cut);
        if (FILE_is_file(part.c_str())) fp = FILE_open(part.c_str(), "r");
    }
    if (!fp) return -1;
    char head[10];
    size_t got = std::fread(head, 1, sizeof head, fp);
    std::fclose(fp);

    static const struct { const char *magic; int type; } magics[] = {
        {"ZEMSFC",  FTYPE_sfc},
        {"ZEMUPA",  FTYPE_upa},
        {"ZEMRAW",  FTYPE_raw},
        {"ZEMGRID", FTYPE_grid},
        {"ZEMMETA", FTYPE_meta},
        {"ZEMIMG",  FTYPE_img},
    };
    for (const auto &m : magics) {
        size_t len = std::strlen(m.magic);
        if (got >= len && std::memcmp(head, m.magic, len) == 0) return m.type;
    }
    return -1;
}

int FILE_data_dir(char *dir)
{
    if (!dir) return 0;
    dir[0] = '\0';
    std::vector<std::string> candidates;
    /* An installed program finds its tables relative to itself, and an
     * installed shared library relative to itself, so that a prefix chosen
     * at install time still works. */
    char exe[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len > 0) {
        exe[len] = '\0';
        if (char *slash = std::strrchr(exe, '/')) {
            *slash = '\0';
            candidates.push_back(std::string(exe) + "/" + ZEM_INSTALL_DATA_REL);
        }
    }
    Dl_info lib;
    if (dladdr(reinterpret_cast<void *>(&FILE_data_dir), &lib) && lib.dli_fname) {
        std::string own = lib.dli_fname;
        if (size_t slash = own.rfind('/'); slash != std::string::npos)
            candidates.push_back(own.substr(0, slash) + "/" + ZEM_LIB_DATA_REL);
    }
    /* Then those of the prefix the build was configured for, where a
     * program of another project linked to the installed static library
     * finds them, and the source tree's while it exists.  The programs,
     * tests and helpers of this build tree read the source tree's first. */
    char tree[PATH_MAX];
    const bool in_build_tree = len > 0 && realpath(ZEM_BINARY_DIR, tree) &&
                               (std::string(exe) + "/").rfind(std::string(tree) + "/", 0) == 0;
    if (in_build_tree) candidates.push_back(ZEM_DATA_DIR);
    candidates.push_back(ZEM_INSTALL_DATA_DIR);
    if (!in_build_tree) candidates.push_back(ZEM_DATA_DIR);
    for (const std::string &c : candidates) {
        if (!FILE_is_file((c + "/" + TABLE_MARK).c_str())) continue;
        char real[PATH_MAX];
        std::string found = realpath(c.c_str(), real) ? real : c;
        if (found.size() + 2 > static_cast<size_t>(FILE_NAME_LEN)) continue;   /* room for the '/' */
        copy_name(dir, found);
        return 1;
    }
    return 0;
}

int FILE_table_missing(const char *text, const char *path)
{
    if (!path || !missing_tables.insert(path).second || !text) return 0;
    const char *where = std::strchr(path, '/') ? "" : " in the current folder";
    MESS_print(M_warn, "%s: %s%s (point file_path at the folder of the tables: "
               "-fp <folder> or zemfile=<folder>)\n", text ? text : "", FILE_shown_name(path).c_str(), where);
    return 1;
}

int FILE_table_absent(const char *path)
{
    return path && missing_tables.count(path) ? 1 : 0;
}

namespace {

/* Why a file or folder of these permissions may not steer a run, or null:
 * it must belong to the user or to root (who may write anything anyway),
 * and no one else may write it.  folder: it is the folder of the file. */
const char *foreign(const struct stat &sb, bool folder)
{
    if (sb.st_uid != getuid() && sb.st_uid != 0)
        return folder ? "its folder belongs to another user" : "it belongs to another user";
    if (sb.st_mode & (S_IWGRP | S_IWOTH))
        return folder ? "its group or others may write its folder" : "its group or others may write it";
    return nullptr;
}

/* The folder of a path: the text before its last '/', "." for none. */
std::string folder_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

const char *FILE_untrusted(FILE *fp, const char *name, int folder)
{
    if (!name || FILE_is_stdio(name) || name[0] == '|') return nullptr;
    struct stat sb;
    if (!fp || fstat(fileno(fp), &sb) != 0) return "it cannot be examined";
    if (const char *why = foreign(sb, false)) return why;
    if (!folder) return nullptr;
    /* the folder of the name as given, where a link may lie, and the
     * folder of the file it leads to */
    const std::string path = expand_user(name);
    std::vector<std::string> dirs = {folder_of(path)};
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) dirs.push_back(folder_of(real));
    for (const std::string &dir : dirs) {
        struct stat db;
        if (stat(dir.c_str(), &db) != 0) return "its folder cannot be examined";
        if (const char *why = foreign(db, true)) return why;
    }
    return nullptr;
}

int ZEM_share(int mode)
{
    share_mode = mode;
    return 0;
}

/* ====================================================================
 * Naming conventions and keys
 * ==================================================================== */

/* Longest line of the naming-convention file read: its three names at
 * their longest and a size; a longer one is damaged. */
constexpr size_t NAME_CONV_LINE_LEN = 3 * FILE_NAME_LEN + 32;

int FILE_set_name(char *type)
{
    if (!keys_fresh) {
        std::memset(keys, 0, sizeof keys);
        keys_fresh = true;
    }
    st.cur_name[0] = '\0';
    if (!type) return 0;
    if (stricmp(type, "none") == 0) {
        st.tmpl[0] = '\0';
        return 0;
    }
    if (type[0] == '@') {
        copy_name(st.tmpl, type + 1);
        return 1;
    }

    /* Key suffixes ":k=value"; the name is cut at the first one. */
    char *cut = nullptr;
    for (char *c = std::strchr(type, ':'); c; c = std::strchr(c + 1, ':')) {
        if (!c[1] || c[2] != '=' || !c[3] || c[3] == ':') continue;
        const char *end = std::strchr(c + 3, ':');
        std::string value = end ? std::string(c + 3, end - (c + 3)) : std::string(c + 3);
        FILE_set_key(c[1], value.c_str());
        MESS_print(DBG_match, "KEY: %c = %s\n", c[1], value.c_str());
        if (!cut) cut = c;
    }
    if (cut) *cut = '\0';

    char conv[FILE_NAME_LEN];
    const char *conv_name = RES_get("name_conv");
    FILE_add_path(RES_get("file_path"), conv_name ? conv_name : "name_conv", conv);
    FILE *fp = FILE_open(conv, "r");
    if (!fp) {
        FILE_table_missing("FILE_set_name: No file name convention file", conv);
        copy_name(st.tmpl, type);
        st.hdr_tmpl[0] = '\0';
        st.min_size = 0;
        return 0;
    }
    MESS_print(DBG_conv, "Opening name convention file: %s\n", conv);
    st.model_ext[0] = '\0';

    /* A line is the data name, the template, and optionally the header
     * template and the minimum size, wholly a number; one of fewer or
     * more words, with a NUL byte or a size cut or garbled ("10O"), or
     * longer than any line of those, is named and passed over. */
    TextSource t;
    text_open(t, fp, conv, "FILE_set_name", NAME_CONV_LINE_LEN);
    for (int got; (got = text_line(t)) != 0;) {
        if (got < 0 || t.line[0] == '#') continue;
        std::vector<std::string_view> w;
        if (!text_fields(t, t.line, 2, 4, &w) || w.empty()) continue;  /* damaged, or a blank line */
        int size = 0;
        if (w.size() == 4 && !token_int(w[3], &size)) {
            text_damaged(t, "Bad minimum size: " + shown_word(w[3]));
            continue;
        }
        const std::string name(w[0]), tmpl(w[1]), hdr(w.size() >= 3 ? w[2] : std::string_view());
        bool exact = stricmp(name.c_str(), type) == 0;
        if (!exact && !starts_with_i(type, name.c_str())) continue;
        /* a template that can name a command is taken only from a table
         * no one else could have written */
        if ((tmpl.find('|') != std::string::npos || hdr.find('|') != std::string::npos) &&
            refused_command(fp, conv, t.line.c_str()))
            continue;

        copy_name(st.tmpl, tmpl);
        copy_name(st.hdr_tmpl, hdr[0] != '-' ? hdr : "");
        st.min_size = size;
        std::fclose(fp);
        if (exact) {
            MESS_print(DBG_conv, "File name match for: %s\n", type);
            return 1;
        }
        const char *under = std::strrchr(type, '_');
        strntcpy(st.model_ext, under ? under + 1 : "", EXT_LEN);
        MESS_print(DBG_conv, "File name partial match for: %s-%s ext: %s\n", type, name.c_str(),
                   st.model_ext);
        return 1;
    }
    std::fclose(fp);
    /* The name itself is the template; nothing of the lines read stays. */
    copy_name(st.tmpl, type);
    st.hdr_tmpl[0] = '\0';
    st.min_size = 0;
    MESS_print(DBG_conv, "No file name conversion for: %s\n", type);
    return 0;
}

int FILE_set_filename(const char *str)
{
    copy_name(st.cur_name, str ? str : "");
    st.given = 1;
    return 0;
}

char *FILE_get_filename(char *str)
{
    if (str && str != st.cur_name) strntcpy(str, st.cur_name, FILE_NAME_LEN - 1);
    return st.cur_name;
}

int FILE_set_name_conv(const char *str)
{
    if (!str) return 0;
    st.hdr_tmpl[0] = '\0';
    std::sscanf(str, "%d %159s %159s", &st.late_off, st.tmpl, st.hdr_tmpl);
    return 0;
}

int FILE_get_name_conv(char *str)
{
    if (!str) return 0;
    std::snprintf(str, 2 * FILE_NAME_LEN + 16, "%d %s %s", st.late_off, st.tmpl, st.hdr_tmpl);
    return 0;
}

int FILE_save_name_conv()
{
    copy_conv(saved, st);
    return 0;
}

int FILE_restore_name_conv()
{
    copy_conv(st, saved);
    return 0;
}

int FILE_set_late_off(int val)
{
    st.late_off = val;
    return 0;
}

int FILE_get_late_off() { return st.late_off; }

int FILE_set_min_size(int val)
{
    st.min_size2 = val;
    return 0;
}

int FILE_get_min_size() { return st.min_size2 != 0 ? st.min_size2 : st.min_size; }

int FILE_set_time(const Date *datim)
{
    if (datim) st.forced = *datim;
    return 0;
}

int FILE_get_time(Date *datim)
{
    if (datim) *datim = st.forced;
    return 0;
}

int FILE_reset_time()
{
    st.forced.year = st.forced.month = st.forced.day = MISSING;
    st.forced.hour = st.forced.min = MISSING;
    return 0;
}

int FILE_set_key(char key, const char *str)
{
    char *slot = keys[static_cast<unsigned char>(key)];
    strntcpy(slot, str ? str : "", FILE_KEY_LEN - 1);
    for (char *c = slot; *c; c++)
        if (*c == ' ') *c = '_';
    return 0;
}

int FILE_get_key(char key, char *str)
{
    if (str) strntcpy(str, keys[static_cast<unsigned char>(key)], FILE_KEY_LEN - 1);
    return 0;
}

int FILE_set_type(int type)
{
    st.suffix_mode = type;
    return 0;
}

char *FILE_get_ext_info() { return st.ext_info; }

int FILE_set_ext_info(const char *str)
{
    strntcpy(st.ext_info, str ? str : "", FILE_EXT_INFO_LEN - 1);
    return 0;
}

int FILE_extract_extra_info(char *file)
{
    if (!file || std::strlen(file) < 3) return 0;
    char *mark = std::strpbrk(file + 2, "#-+:");
    if (mark) {
        strntcpy(st.ext_info, mark, FILE_EXT_INFO_LEN - 1);
        *mark = '\0';
    }
    return 0;
}

/* ====================================================================
 * Templates: building, matching, listing
 * ==================================================================== */

int FILE_set_date(const Date *datim, char *out_file)
{
    if (!out_file) return 1;
    if (!st.tmpl[0]) {
        strntcpy(out_file, st.cur_name[0] ? st.cur_name : "filename", FILE_NAME_LEN - 1);
        st.given = 1;
        return 1;
    }
    if (FILE_is_stdio(st.tmpl)) {
        strntcpy(out_file, "-", FILE_NAME_LEN - 1);
        st.given = 0;
        return 1;
    }
    st.late_off = MISSING;
    Date src;
    if (datim) {
        src = *datim;
        st.file_date.year = st.file_date.month = st.file_date.day = MISSING;
        st.file_date.hour = st.file_date.min = MISSING;
    } else {
        src = st.file_date;
    }
    if (src.year == MISSING && st.cur_name[0]) {
        if (out_file != st.cur_name) strntcpy(out_file, st.cur_name, FILE_NAME_LEN - 1);
        st.given = 1;
        return 1;
    }
    build_name(src, out_file);
    return 0;
}

int FILE_hdr_set_date(const Date *datim, char *out_file)
{
    if (!out_file) return 0;
    out_file[0] = '\0';
    Date d = datim ? *datim : st.file_date;
    if (d.year == MISSING) return 0;
    /* Without a header template there is nothing to build; a build would
     * empty the current name and unset the late offset. */
    if (!st.hdr_tmpl[0]) return 0;
    st.hdr_mode = 1;
    FILE_set_date(&d, out_file);
    st.hdr_mode = 0;
    return out_file[0] ? 1 : 0;
}

int FILE_set_date_off(Date *datim, int offset, char *out_file)
{
    Date base = {};
    if (datim) base = *datim;
    long t1 = DATE_num_sec(datim ? datim : &base);
    long t2 = t1 + offset;
    Date d;
    DATE_get_gmdate(&t2, &d);
    MESS_print(DBG_all, "%d %d = %d %d %d %d\n", static_cast<int>(t1), static_cast<int>(t2),
               d.year, d.month, d.day, d.hour);
    FILE_set_date(&d, out_file);
    return st.late_off > 0 ? offset / st.late_off : offset / NO_STEP;
}

namespace {

/* FILE_set_file, for a name given as given says. */
int set_file(const char *file, char *out_file, Given given)
{
    char name[FILE_NAME_LEN];
    /* a typed name that does not fit is refused, never cut into another */
    if (!copy_name(name, file ? file : "")) {
        copy_name(st.cur_name, name);
        if (out_file) copy_name(out_file, name);
        st.given = 1;
        return -1;
    }
    auto put = [&](const std::string &s) {
        if (out_file) copy_name(out_file, s);
    };

    /* A '#' suffix of a name (not of a current or latest request, whose
     * '#' is part of the request) forces date parts. */
    bool request = name[0] == '#' || starts_with_i(name, "cu") || starts_with_i(name, "la");
    if (st.suffix_mode == 0) {
        char *hash = name[0] ? std::strchr(name + 1, '#') : nullptr;
        if (hash && !request) {
            *hash = '\0';
            int parts[5];
            size_t p = 0;
            int n = read_date_digits(hash + 1, p, parts);
            int *targets[5] = {&st.forced.year, &st.forced.month, &st.forced.day,
                               &st.forced.hour, &st.forced.min};
            for (int k = 0; k < n; k++) *targets[k] = parts[k];
        }
    } else if (name[0]) {
        FILE_extract_extra_info(name + 1);
    }
    st.file_date = st.forced;

    /* the date suffix is cut first: "exit#2024" is "exit" too */
    if (given != Given::word && stricmp(name, "exit") == 0) ZEM_exit(0);
    if (name[0] == '@') {
        put(name + 1);
        st.given = 1;
        return 0;
    }
    if (FILE_is_stdio(name) || (st.tmpl[0] && FILE_is_stdio(st.tmpl))) {
        put("-");
        return 0;
    }
    if (!st.tmpl[0]) {
        put(name);
        copy_name(st.cur_name, name);
        st.given = 1;
        return 0;
    }
    if (request) {
        char built[FILE_NAME_LEN];
        FILE_set_current(starts_with_i(name, "cu") ? name + 2 : name, built);
        put(built);
        MESS_print(M_mess, "Current filename: %s\n", FILE_shown_name(built).c_str());
        return 0;
    }
    if (stricmp(name, "none") == 0 || (FILE_fullpath(name) && FILE_fullpath(st.tmpl))) {
        put(name);
        return 0;
    }
    st.late_off = MISSING;
    put(given == Given::typed ? match_typed(name) : match_name(name));
    return 0;
}

} // namespace

int FILE_set_file(const char *file, char *out_file)
{
    return set_file(file, out_file, Given::name);
}

int FILE_set_file_word(const char *file, char *out_file)
{
    return set_file(file, out_file, Given::word);
}

int FILE_list_file()
{
    /* Literal parts of the pattern are quoted for the shell; only the
     * glob patterns of the codes (and a '*' of the template) stay bare. */
    std::string cmd = "ls -x ";
    std::string literal;
    auto flush = [&]() {
        if (!literal.empty()) cmd += shell_quote(literal);
        literal.clear();
    };
    auto glob = [&](const std::string &g) {
        flush();
        cmd += g;
    };
    const char *t = st.tmpl;
    size_t i = 0;
    while (t[i]) {
        char ch = t[i];
        if (ch == '{' || ch == '}') { i++; continue; }
        if (ch == '*') { glob("*"); i++; continue; }
        if (ch != '%') { literal += ch; i++; continue; }
        Code c;
        if (!parse_code(t, i, c)) break;
        if (const DateCode *dc = find_date_code(c.code)) glob(dc->pattern);
        else if (c.code == 'e') {
            if (st.model_ext[0]) literal += st.model_ext;
            else glob("*");
        } else if (c.code == '%') literal += '%';
        else if (const PathCode *p = find_path_code(c.code)) literal += path_resource(*p);
        else if (c.code == '{') {
            if (const char *v = RES_get(c.name.c_str())) literal += v;
        } else {
            const char *v = keys[static_cast<unsigned char>(c.code)];
            if (*v) literal += key_text(c);
            else if (c.counted) glob(std::string(c.count, '?'));
            else glob("*");
        }
    }
    flush();
    MESS_print(DBG_all, "SEARCH: %s\n", cmd.c_str());
    MESS_flush_outputs();
    std::fflush(nullptr);
    /* A pattern that matches nothing lists nothing: ls's complaint about
     * the bare pattern is not for the user's terminal. */
    cmd += " 2>/dev/null";
    int rc = std::system(cmd.c_str());
    (void)rc;
    return 0;
}

/* ====================================================================
 * Current and latest files, the input file
 * ==================================================================== */

long FILE_set_current(const char *cur, char *filename)
{
    char local[FILE_NAME_LEN];
    if (!filename) filename = local;
    const char *req = cur ? cur : "la";
    st.given = 0;

    size_t p = 0;
    long ref = pull_to_forced(reference_time(req, p));
    int parts[3];
    long off = 0;

    int sign = read_sign(req, p);
    if (read_offset(req, p, off, parts)) {
        MESS_print(DBG_all, "CUR1:%d %d %d %d\n", sign, parts[0], parts[1], parts[2]);
        ref += sign * off;
        MESS_print(DBG_all, "CUR1:%s %d\n", req, static_cast<int>(ref));
        sign = read_sign(req, p);
    }
    if (req[p] == 'l' || req[p] == 'L') {
        p++;
        if (req[p] == 'a' || req[p] == 'A') p++;
        int n = LATE_TRIES;
        if (req[p] == '#') {
            p++;
            if (!read_digits(req, p, 4, n)) n = LATE_TRIES;
        }
        ref = latest_search(ref, sign, n, filename);
        sign = read_sign(req, p);
    }
    if (read_offset(req, p, off, parts)) {
        MESS_print(DBG_all, "CUR2:%d %d %d %d\n", sign, parts[0], parts[1], parts[2]);
        ref += sign * off;
        MESS_print(DBG_all, "CUR2:%d\n", static_cast<int>(ref));
    }

    Date d;
    DATE_get_gmdate(&ref, &d);
    MESS_print(DBG_all, "%d %d %d %d\n", d.year, d.month, d.day, d.hour);
    FILE_set_date(&d, filename);
    /* Without a file step the time stays as it is. */
    return st.late_off > 0 ? ref / st.late_off * st.late_off : ref;
}

int FILE_get_file(const char *prompt, char *outfile)
{
    int configured = choose_configured(true, outfile);
    if (configured >= 0) return configured;

    list_available();
    for (int asked = 0; asked < st.tries;) {
        st.given = 1;
        char answer[PROMPT_LEN] = "";
        ZEM_prompts(prompt ? prompt : "", answer, PROMPT_LEN - 1);
        if (stricmp(answer, "exit") == 0) ZEM_exit(0);
        if (stricmp(answer, "list") == 0) {  /* a look at the files is no answer */
            list_available();
            continue;
        }
        asked++;
        if (!answer[0]) continue;  /* an empty line names nothing */
        take_answer(answer);
        set_outfile(outfile);
        if (chosen_exists()) return 1;
        MESS_print(M_warn, "File not found: %s\n", FILE_shown_name(st.cur_name).c_str());
    }
    ZEM_exit(10);
}

int FILE_get_file_only(const char *prompt, char *outfile)
{
    int configured = choose_configured(false, outfile);
    if (configured >= 0) return configured;

    list_available();
    char answer[PROMPT_LEN];
    for (;;) {
        answer[0] = '\0';
        ZEM_prompts(prompt ? prompt : "", answer, PROMPT_LEN - 1);
        if (stricmp(answer, "list") != 0) break;
        list_available();
    }
    st.given = 1;
    if (stricmp(answer, "exit") == 0) ZEM_exit(0);
    if (!answer[0]) return 0;
    take_answer(answer);
    set_outfile(outfile);
    return chosen_exists() ? 1 : 0;
}

int FILE_get_date(Date *date)
{
    if (date) *date = st.file_date;
    return 0;
}

/* ====================================================================
 * Sequences
 * ==================================================================== */

int FILE_num_hour()
{
    const char *text = RES_get("num_hour");
    if (!text || !*text) return seq.def_span;
    return span_of(text);
}

int FILE_get_skip()
{
    const char *text = RES_get("num_hour");
    const char *comma = text ? std::strchr(text, ',') : nullptr;
    if (!comma) return st.late_off;
    int h = 0, m = 0;
    if (std::sscanf(comma, ",%d:%d", &h, &m) < 1) {
        h = 0;
        if (std::sscanf(comma + 1, " :%d", &m) < 1) m = 0;
    }
    return h * 3600 + m * 60;
}

int FILE_get_offset() { return st.late_off > 0 ? st.late_off : NO_STEP; }

int FILE_set_def_hours(int hour)
{
    seq.def_span = hour * 3600;
    return 0;
}

int FILE_first(const Date *datim)
{
    seq.list.clear();
    int n = 0;
    char **words = nullptr;
    RES_getvals("filename", &n, &words);
    for (int i = 0; i < n; i++) seq.list.emplace_back(words[i]);
    if (words) free_parsed_array(n, words);
    if (!seq.list.empty() &&
        (starts_with_i(seq.list[0].c_str(), "la") || starts_with_i(seq.list[0].c_str(), "cu")))
        seq.list.clear();
    seq.list_pos = 0;

    if (datim) seq.first = *datim;
    seq.span = FILE_num_hour();
    seq.skip = FILE_get_skip();
    seq.step = FILE_get_offset();
    if (seq.skip > 0 && seq.skip >= seq.step) seq.step = seq.step * (seq.skip / seq.step);
    seq.start = seq.span < 0 ? (seq.span - seq.step + 1) / seq.step * seq.step : 0;
    seq.position = seq.start;
    return 0;
}

int FILE_get_next(char *file)
{
    if (!file) return 0;
    size_t n = seq.list.size();
    if (n > 1 || (n == 1 && seq.span == 0)) {
        if (seq.list_pos >= n) return 0;
        FILE_set_file(seq.list[seq.list_pos++].c_str(), file);
        return 1;
    }
    if ((seq.span < 0 && seq.position > 0) || (seq.span >= 0 && seq.position > seq.span))
        return 0;
    int result = 0;
    if (seq.span != 0) {
        Date d = seq.first;
        DATE_print(DBG_all, &seq.first);
        result = FILE_set_date_off(&d, seq.position, file);
        DATE_print(DBG_all, &d);
        MESS_print(DBG_path, "NEXT: %d %d %d %d %d %s\n", seq.position, seq.step, seq.skip,
                   seq.span, result, file);
    } else {
        strntcpy(file, st.cur_name, FILE_NAME_LEN - 1);
    }
    seq.position += seq.step;
    return 1;
}

int FILE_next_file(char *file)
{
    Date d = seq.first;
    FILE_set_date_off(&d, seq.start + seq.step, file);
    return 1;
}

int FILE_prev_file(char *file)
{
    Date d = seq.first;
    FILE_set_date_off(&d, seq.start - seq.step, file);
    return 1;
}

int FILE_get_num_file()
{
    size_t n = seq.list.size();
    if (n == 0 || (n == 1 && seq.span != 0)) return seq.span;
    return static_cast<int>(n) - 1;
}

int FILE_get_num_hour() { return seq.span; }

int FILE_get_nsecs() { return seq.position; }

int FILE_set_nsecs(int val)
{
    seq.position = val;
    return 0;
}

int FILE_print_first_date(const char *str)
{
    MESS_print(DBG_all, "%s", str ? str : "");
    DATE_print(DBG_all, &seq.first);
    return 0;
}
