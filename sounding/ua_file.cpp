/* ua_file.cpp - upper-air observation files in nine forms: two coded text
 * forms, three own text forms, two netCDF layouts (read and written), a
 * binary summary and XML (written only).  Owns the UPA_report record's
 * file side: detection, opening, headers, rewinding, the coded groups and
 * their decoders and encoders, the reader and the writer.  State: the one
 * open file (stream or netCDF id, type, access, name), a text file's
 * lines read through its text source with the records found in them and
 * the record being read, the netCDF record count, variable ids and
 * longitude-sign marker, and the encoders' group text. */
#include "core_int.h"
#include "zemcdf.h"
#include "zemupa.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

FILE *cvt_file = nullptr;       /* stream of the text, binary and XML forms */
int file_type = 0;              /* type code of the open file; 0 none */
int file_access = 0;            /* 0 read, 1 write */
int num_station = 0;            /* records of the open netCDF file */
/* netCDF longitude-sign marker: 1.0 for a file without "version" (its
 * longitudes are west-positive), 1.1 otherwise. */
float version = 1.1f;
char encd_str[24] = "";         /* the last group encoded (five characters) */
std::string file_name;          /* the name the open file was opened with */

/* One line of an open text file as its text source gave it. */
struct Line {
    size_t at = 0, len = 0;     /* its characters in TextFile::text */
    long no = 0;                /* its line number */
    bool damaged = false;       /* judged by the text source: a NUL byte, too long, no newline */
    std::string damage;         /* that judgement, still to be named with its report */
    bool blank = false;         /* no word: no part of a record */
};

/* One record of an open text file: the lines from its station token's
 * to its last. */
struct Record {
    size_t first = 0, end = 0;  /* lines [first, end) */
    bool cut = false;           /* the file ends before the record does */
    bool damaged = false;       /* a line of it is damaged (named when the record is found) */
    bool named = false;         /* its damage has been named: once per open file */
};

/* The open text file for reading: its text source, the lines read so far
 * and the records found in them.  Each line is read once, through the
 * source, so that its damage is named once, with the report it falls in;
 * a report read again (a station listed and then read whole, a rewind, a
 * search) is parsed from the lines kept.  Emptied by UPA_open and
 * UPA_close. */
struct TextFile {
    TextSource src;             /* the stream's lines, and the naming of their damage */
    std::string text;           /* the characters of the lines read, one line after another */
    std::vector<Line> lines;
    size_t header = 0;          /* header lines: the own forms' magic line, the date line */
    std::vector<Record> records;
    size_t next = 0;            /* the line after the last record found */
    bool at_end = false;        /* the source has given its last line */
} tf;

/* A word of the record being read: its text, the line of the record it
 * is on (counting lines with words) and its line number in the file. */
struct Word {
    std::string_view text;
    int ord = 0;
    long no = 0;
};

/* The record being read, word by word, and its damage: the first fault
 * met is kept, to be named with the report's number and station once the
 * report is read (unless the record's damage was named before), and
 * makes the record damaged.  Set by start_reading for each report read. */
struct Reading {
    std::vector<Word> words;
    size_t w = 0;               /* the next word */
    int ln = 0;                 /* the record's line the reading stands in */
    bool naming = false;        /* its first fault is to be named */
    bool faulted = false;       /* a fault met, or a damaged line */
    std::string fault;          /* the first fault met, when it is to be named */
    long fault_no = 0;          /* its line */
    bool cut = false;           /* the file ends before the record does */
    long end_no = 0;            /* where a record that ends early is named */
} rd;

/* netCDF variable ids of the open file; -1 for one it lacks. */
struct CdfIds {
    int id = -1, region = -1, type = -1, wmo = -1, lat = -1, lon = -1;
    int num_mant = -1, num_sigt = -1, num_sigw = -1;
    int p_man = -1, z_man = -1, t_man = -1, td_man = -1, dir_man = -1, spd_man = -1;
    int p_sigt = -1, t_sigt = -1, td_sigt = -1;
    int z_sigw = -1, dir_sigw = -1, spd_sigw = -1;
} ids;

/* Names of the level variables in the two layouts, with their id member. */
struct LevelVar {
    const char *lower, *upper;
    int CdfIds::*id;
};
const LevelVar level_vars[] = {
    {"p_man", "P_man", &CdfIds::p_man},       {"z_man", "Z_man", &CdfIds::z_man},
    {"t_man", "T_man", &CdfIds::t_man},       {"td_man", "TD_man", &CdfIds::td_man},
    {"dir_man", "DIR_man", &CdfIds::dir_man}, {"spd_man", "SPD_man", &CdfIds::spd_man},
    {"p_sigt", "P_sigt", &CdfIds::p_sigt},    {"t_sigt", "T_sigt", &CdfIds::t_sigt},
    {"td_sigt", "TD_sigt", &CdfIds::td_sigt}, {"z_sigw", "Z_sigw", &CdfIds::z_sigw},
    {"dir_sigw", "DIR_sigw", &CdfIds::dir_sigw}, {"spd_sigw", "SPD_sigw", &CdfIds::spd_sigw},
};

/* Unit factors of the "report" layout (metres per second, metres). */
constexpr float KT_TO_MS = 0.5144f, MS_TO_KT = 1.944f;
constexpr float FT_TO_M = 0.3048f, M_TO_FT = 3.2808f;

/* Word sizes read: station token, groups, pressure tokens, height
 * tokens and the coded forms' significant-level count ("%2d"). */
constexpr size_t STATION_TOKEN = 39, GROUP_TOKEN = 5, PRES_TOKEN = 3, HGHT_TOKEN = 2, COUNT_TOKEN = 2;

/* Lines of a text form are read whole up to this length: a writer's
 * longest is under 200 characters (a form-3 fourth line with five levels
 * above 10 hPa), and a date label keeps 39. */
constexpr size_t LINE_LIMIT = 4096;

/* What separates the words of a line, as the text source splits them. */
constexpr std::string_view BLANKS = " \t\r\v\f";

/* Per form: mandatory slots of the coded forms, significant entries and
 * wind places of a record. */
const int short_slots[] = {1, 3, 4, 5};
const int long_slots[] = {1, 3, 4, 5, 6, 7, 9, 11};
constexpr int TEXT_PLACES = 28;     /* form 3: significant and wind entries */
const float short_heights[] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000,
                               12000, 14000, 15000, 16000, 18000};
const float long_heights[] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000,
                              12000, 14000, 16000, 20000, 25000, 30000, 35000, 40000, 45000, 50000};

bool missing(float v) { return v == FMISS; }
bool absent(float v) { return v == FMISS || !std::isfinite(v); }
float fin(float v) { return std::isfinite(v) ? v : FMISS; }

bool coded(int type) { return type == UFILE_short || type == UFILE_long; }
bool own_text(int type) { return type >= UFILE_text && type <= UFILE_textx; }
bool text_form(int type) { return type >= UFILE_short && type <= UFILE_textx; }
bool cdf_form(int type) { return type == UFILE_cdf || type == UFILE_cdfreport; }

void set_missing(UPA_level *l) { *l = {FMISS, FMISS, FMISS, FMISS, FMISS, FMISS}; }

/* An identifier of at most 10 characters from any text. */
void copy_id(char *dst, const char *src, size_t len)
{
    if (len > UPA_ID_LEN - 1) len = UPA_ID_LEN - 1;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
}

/* ======================================================================
 * Text reading
 * ====================================================================== */

std::string_view line_text(size_t i) { return std::string_view(tf.text).substr(tf.lines[i].at, tf.lines[i].len); }

/* The next line of the file, read through its text source and kept;
 * false at the end of the file.  The damage of a record's line (in_record)
 * is kept with it, for its report to be named with it; that of any other
 * line (the header, a blank line) is named at once. */
bool read_line(const char *func, bool in_record)
{
    if (tf.at_end) return false;
    TextSource &t = tf.src;
    std::string damage;
    const int got = text_line_kept(t, &damage);
    Line l;
    l.blank = t.line.find_first_not_of(BLANKS) == std::string::npos;
    if (!damage.empty() && (got == 0 || !in_record || l.blank)) {
        text_damaged_at(t, t.line_no, damage, func);
        damage.clear();
    }
    if (got == 0) {
        tf.at_end = true;
        return false;
    }
    l.at = tf.text.size();
    l.len = t.line.size();
    l.no = t.line_no;
    l.damaged = got < 0;
    l.damage = std::move(damage);
    tf.text += t.line;
    tf.lines.push_back(std::move(l));
    return true;
}

/* The header lines (the magic line of the own forms, then the date
 * line), read when they are not yet; false when the file has fewer. */
bool read_header(const char *func)
{
    while (tf.lines.size() < tf.header && read_line(func, false)) {}
    return tf.lines.size() >= tf.header;
}

/* Lines of words a record of the open form holds; 0 for the forms whose
 * record ends with the line of its "$". */
int record_lines()
{
    switch (file_type) {
    case UFILE_short: return 5;
    case UFILE_long: return 7;
    case UFILE_text: return 12;
    default: return 0;
    }
}

/* Finds the record after the last one found, reading its lines: by the
 * lines its form gives it, whatever its words hold, so that a record with
 * a word too many or too few ends where its lines end and the next one is
 * read from its own station token.  Blank lines are no part of a record.
 * Form 3 has a line more when its fourth holds levels above 10 hPa
 * (groups beginning with '-').  False when no line with words is left. */
bool find_record()
{
    if (!read_header("UPA_read")) return false;
    int want = record_lines(), count = 0;
    Record rec;
    bool whole = false;
    size_t i = tf.next;
    for (; !whole; i++) {
        if (i == tf.lines.size() && !read_line("UPA_read", true)) break;
        if (tf.lines[i].blank) continue;
        if (count++ == 0) rec.first = i;
        rec.damaged = rec.damaged || tf.lines[i].damaged;
        const std::string_view text = line_text(i);
        if (want == 0) {
            whole = text.find('$') != std::string_view::npos;
            continue;
        }
        if (file_type == UFILE_text && count == 4)
            for (const std::string_view w : text_fields(text, SIZE_MAX, nullptr))
                if (w[0] == '-') want = 13;
        whole = count == want;
    }
    tf.next = i;
    if (count == 0) return false;
    rec.end = i;
    rec.cut = !whole;
    tf.records.push_back(rec);
    return true;
}

/* Starts reading record k: its words in order, each with its place. */
void start_reading(const Record &rec)
{
    rd.words.clear();
    rd.w = 0;
    rd.ln = 0;
    int ord = -1;
    for (size_t i = rec.first; i < rec.end; i++) {
        if (tf.lines[i].blank) continue;
        ord++;
        for (const std::string_view w : text_fields(line_text(i), SIZE_MAX, nullptr))
            rd.words.push_back(Word{w, ord, tf.lines[i].no});
    }
    /* the damage of a line was named when it was read, and a record's
     * fault once, whatever kind of read met it first */
    rd.faulted = rec.damaged;
    rd.naming = !rec.damaged && !rec.named;
    rd.fault.clear();
    rd.fault_no = 0;
    rd.cut = rec.cut;
    rd.end_no = rec.cut ? tf.lines.back().no : tf.lines[rec.end - 1].no;
}

void name_damage(const char *func, long line_no, const std::string &what)
{
    text_damaged_at(tf.src, line_no, what, func);
}

/* Keeps the record's first fault, when it is to be named; every fault
 * makes the record damaged. */
void fault(const std::string &what, long line_no)
{
    if (rd.naming && !rd.faulted) {
        rd.fault = what;
        rd.fault_no = line_no;
    }
    rd.faulted = true;
}

/* What a message says first of a damaged report: users look the report
 * up by its place and station. */
std::string report_place(size_t k, const char *id)
{
    std::string place = "report ";
    place += std::to_string(k);
    place += " (";
    place += id;
    place += "): ";
    return place;
}

void ends_early()
{
    const char *what = !rd.cut                                  ? "Record ends early"
                       : file_type == UFILE_textplus || file_type == UFILE_textx
                           ? "Record ends without its $: the file is cut short"
                           : "Record ends early: the file is cut short";
    fault(what, rd.end_no);
}

/* The record's next word, which it must hold (its end is a fault). */
bool next(Word *wd)
{
    if (rd.w == rd.words.size()) {
        ends_early();
        return false;
    }
    *wd = rd.words[rd.w++];
    rd.ln = wd->ord;
    return true;
}

/* The first character of the next word; NUL at the record's end. */
char peek() { return rd.w < rd.words.size() ? rd.words[rd.w].text[0] : '\0'; }

/* Goes on from the start of the record's line ln. */
void to_line(int ln)
{
    rd.ln = ln;
    while (rd.w < rd.words.size() && rd.words[rd.w].ord < ln) rd.w++;
}

/* Passes over the rest of the line; over n more lines. */
void skip_rest() { to_line(rd.ln + 1); }
void skip_lines(int n) { to_line(rd.ln + n); }

/* Passes over everything up to and including the next mark and the rest
 * of its line. */
void skip_past(char mark)
{
    for (size_t j = rd.w; j < rd.words.size(); j++)
        if (rd.words[j].text.find(mark) != std::string_view::npos) {
            to_line(rd.words[j].ord + 1);
            return;
        }
    rd.w = rd.words.size();
    ends_early();
}

/* A word longer than its field is a fault: cut, it would read as
 * another value ("30513" cut to "305"), and a longer one is a word of
 * another field shifted into this one. */
void within(const Word &wd, size_t max)
{
    if (wd.text.size() > max)
        fault("Word longer than " + std::to_string(max) + " characters: " + quoted_word(wd.text), wd.no);
}

/* A word as a whole-token number (token_float: finite; token_int:
 * whole) of at most max characters: missing, and a fault, when it is
 * none. */
template <typename T>
T number_of(const Word &wd, size_t max, bool (*read)(std::string_view, T *))
{
    T v{};
    if (!read(wd.text, &v)) {
        fault(not_a_number(wd.text, std::is_integral_v<T>), wd.no);
        return static_cast<T>(MISSING);
    }
    within(wd, max);
    return v;
}

float number_in(const Word &wd, size_t max)
{
    const float v = number_of(wd, max, token_float);
    return std::fabs(v) > 1e30f ? FMISS : v;
}

int whole_in(const Word &wd, size_t max) { return number_of(wd, max, token_int); }

/* A coded group as the writers make it: "X" (the own forms' missing
 * mark), or five digits (a sign may lead the pressure code, '/' stands
 * for a missing digit), or a pressure code and '/' for a missing height
 * ("85/").  A group cut, lengthened or garbled would decode to other
 * values ("30513" cut to "3051" reads as 1 knot). */
bool whole_group(std::string_view g)
{
    if (g == "X") return true;
    for (size_t i = 0; i < g.size(); i++) {
        const char c = g[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '/' || (i == 0 && c == '-'))) return false;
    }
    return g.size() == GROUP_TOKEN || (g.size() == 3 && g.back() == '/');
}

/* The next word as a coded group into buf (left as it is at the
 * record's end); a word that is none is a fault. */
bool group(char *buf)
{
    Word wd;
    if (!next(&wd)) return false;
    const size_t n = std::min(wd.text.size(), GROUP_TOKEN);
    std::memcpy(buf, wd.text.data(), n);
    buf[n] = '\0';
    if (!whole_group(wd.text)) fault("Not a coded group: " + quoted_word(wd.text), wd.no);
    return true;
}

/* Passes over n words of the record, each of a group's size at most. */
void skip_words(int n)
{
    Word wd;
    for (int i = 0; i < n && next(&wd); i++) within(wd, GROUP_TOKEN);
}

/* Reads one triple's groups into a level. */
void decode_triple(const char *g1, UPA_level *l)
{
    char g2[GROUP_TOKEN + 1] = "X", g3[GROUP_TOKEN + 1] = "X";
    group(g2);
    group(g3);
    decd_ph(g1, &l->p, &l->h);
    decd_td(g2, &l->t, &l->td);
    decd_wd(g3, &l->dir, &l->spd);
}

/* The station token into the report; false when there is none.  Form
 * 5's is the WMO number ':' identifier, then ':' latitude ':' longitude
 * when the location is known, each number whole (the writer makes an
 * empty identifier "00001:" when the report has none). */
bool station_token(UPA_report *r)
{
    Word wd;
    if (!next(&wd)) return false;
    within(wd, STATION_TOKEN);
    const std::string_view t = wd.text.substr(0, STATION_TOKEN);
    if (file_type != UFILE_textx) {
        copy_id(r->id, t.data(), t.size());
        return true;
    }
    std::string_view part[5];
    size_t parts = 0;
    for (size_t at = 0; parts < 5; at++) {
        const size_t colon = t.find(':', at);
        part[parts++] = t.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
        if (colon == std::string_view::npos) break;
        at = colon;
    }
    if (parts != 2 && parts != 4) {
        fault("Not a station token: " + quoted_word(wd.text), wd.no);
        return true;
    }
    r->wmo = whole_in(Word{part[0], wd.ord, wd.no}, part[0].size());
    copy_id(r->id, part[1].data(), part[1].size());
    if (parts == 2) return true;
    const float lat = number_in(Word{part[2], wd.ord, wd.no}, part[2].size());
    const float lon = number_in(Word{part[3], wd.ord, wd.no}, part[3].size());
    if (missing(lat) || missing(lon)) return true;
    r->lat = lat;
    r->lon = lon;
    return true;
}

/* The mandatory block of a record into r->man: the coded forms' slots,
 * or (forms 3 to 5) the 16 triples, the levels above 10 hPa, the
 * tropopause triple and the maximum-wind pair, walked group by group so
 * that a record with levels above 10 hPa is read whole.  In form 3 the
 * triple in slot 2's place is slot 3's when it holds 850 hPa or no
 * pressure (a file without 925 hPa).  Returns the levels above 10 hPa. */
int man_block(UPA_report *r)
{
    char g[GROUP_TOKEN + 1];
    if (coded(file_type)) {
        const int *slots = file_type == UFILE_short ? short_slots : long_slots;
        const int n = file_type == UFILE_short ? 4 : 8;
        for (int i = 0; i < n; i++) {
            if (!group(g)) return 0;
            decode_triple(g, &r->man[slots[i]]);
        }
        return 0;
    }
    for (int k = 1; k <= 16; k++) {
        if (!group(g)) return 0;
        UPA_level l;
        set_missing(&l);
        decode_triple(g, &l);
        if (k == 2 && file_type == UFILE_text && (l.p == 850 || missing(l.p))) k = 3;
        r->man[k] = l;
    }
    int above = 0;
    while (above < 5 && peek() == '-') {
        group(g);
        decode_triple(g, &r->man[17 + above]);
        above++;
    }
    UPA_level *trop = &r->man[UPA_SLOT_TROP], *mwnd = &r->man[UPA_SLOT_MWND];
    if (!group(g)) return above;
    decode_triple(g, trop);
    /* the 88PPP group: its "height" is the pressure */
    decd_ph(g, &trop->h, &trop->p);
    trop->h = FMISS;
    if (!group(g)) return above;
    decd_ph(g, &mwnd->h, &mwnd->p);
    mwnd->h = mwnd->t = mwnd->td = FMISS;
    char w[GROUP_TOKEN + 1] = "X";
    group(w);
    decd_wd(w, &mwnd->dir, &mwnd->spd);
    return above;
}

/* A significant entry's pressure token. */
float sig_pres(const Word &wd, bool three_chars_rule)
{
    float p = number_in(wd, PRES_TOKEN);
    if (missing(p)) return p;
    if (p < 100 && (three_chars_rule ? wd.text.size() == 3 : wd.text[0] == '0')) p += 1000;
    return p;
}

int read_surface(UPA_report *r)
{
    if (!station_token(r)) return -1;
    if (coded(file_type)) {
        /* the mandatory lines */
        skip_rest();
        if (file_type == UFILE_long) skip_lines(1);
    } else {
        auto scratch = std::make_unique<UPA_report>();
        UPA_initialize(scratch.get());
        man_block(scratch.get());
    }

    UPA_level *s = &r->man[0];
    int count = MISSING;
    Word wd;
    if (coded(file_type) && next(&wd)) count = whole_in(wd, COUNT_TOKEN);
    bool x_read = false;
    if (next(&wd)) {
        if (wd.text[0] == 'X') {
            x_read = true;
        } else if (count != 0) {
            const float p = sig_pres(wd, true);
            if (!missing(p) && p >= 500) {
                s->p = p;
                char g[GROUP_TOKEN + 1] = "X";
                group(g);
                decd_td(g, &s->t, &s->td);
            }
        }
    }
    switch (file_type) {
    case UFILE_short: skip_rest(); skip_lines(1); break;
    case UFILE_long: skip_rest(); skip_lines(2); break;
    case UFILE_text: skip_rest(); skip_lines(3); break;
    default:
        if (x_read) skip_rest();
        else skip_past('X');
        break;
    }
    char g[GROUP_TOKEN + 1] = "X";
    if (coded(file_type)) {
        if (group(g)) decd_wd(g, &s->dir, &s->spd);
    } else if (next(&wd) && wd.text.size() >= 2 && whole_in(wd, HGHT_TOKEN) == 0) {
        group(g);
        decd_wd(g, &s->dir, &s->spd);
    }
    return 0;
}

int read_whole(UPA_report *r)
{
    int max_sig = UPA_SIG_LEVELS, max_wnd = UPA_WND_LEVELS;
    switch (file_type) {
    case UFILE_short: r->numman = 5; max_sig = 14; max_wnd = 16; break;
    case UFILE_long: r->numman = 11; max_sig = 21; max_wnd = 21; break;
    case UFILE_text: r->numman = 17; max_sig = TEXT_PLACES; max_wnd = TEXT_PLACES; break;
    default: r->numman = 17; break;
    }
    if (coded(file_type)) {
        const float *hts = file_type == UFILE_short ? short_heights : long_heights;
        for (int i = 0; i < max_wnd; i++) r->wnd[i].h = hts[i];
    }
    if (!station_token(r)) return -1;

    const int above = man_block(r);
    if (own_text(file_type)) r->numman = 19 + above;

    /* significant levels */
    Word wd;
    int numsig = max_sig;
    if (coded(file_type)) {
        numsig = 0;
        if (next(&wd)) numsig = whole_in(wd, COUNT_TOKEN);
        /* a count beyond the record's places would read the winds */
        if (numsig < 0 || numsig > max_sig) numsig = numsig > max_sig ? max_sig : 0;
    }
    int read = 0, places = 0;
    bool ended = false;
    for (int i = 0; i < numsig; i++) {
        if (!next(&wd)) {
            ended = true;
            break;
        }
        places++;
        if (wd.text[0] == 'X') {
            ended = true;
            break;
        }
        char g[GROUP_TOKEN + 1] = "X";
        group(g);
        if (read >= UPA_SIG_LEVELS) continue;
        UPA_sig_level *s = &r->sig[read++];
        s->p = sig_pres(wd, false);
        decd_td(g, &s->t, &s->td);
    }
    r->numsig = read;
    if (read > 0 && r->sig[0].p > 500) {
        r->man[0].p = r->sig[0].p;
        r->man[0].t = r->sig[0].t;
        r->man[0].td = r->sig[0].td;
    }
    if (file_type == UFILE_text) skip_words(TEXT_PLACES - places);
    else if (coded(file_type)) skip_words(2 * (max_sig - read));
    else if (!ended) skip_words(1);

    /* winds */
    int numwnd = 0;
    ended = false;
    places = 0;
    for (int i = 0; i < max_wnd; i++) {
        float h = coded(file_type) ? r->wnd[i].h : FMISS;
        if (!coded(file_type)) {
            const bool got = next(&wd);
            if (!got || wd.text[0] == 'X' || wd.text[0] == '$') {
                if (got && wd.text[0] == 'X') places++;
                ended = true;
                break;
            }
            const int kft = whole_in(wd, HGHT_TOKEN);
            h = kft == MISSING ? FMISS : kft * 1000.0f;
        }
        places++;
        char g[GROUP_TOKEN + 1] = "X";
        if (!group(g)) {
            ended = true;
            break;
        }
        if (numwnd >= UPA_WND_LEVELS) continue;
        UPA_wnd_level *w = &r->wnd[numwnd++];
        w->h = h;
        decd_wd(g, &w->dir, &w->spd);
    }
    r->numwnd = numwnd;
    if (numwnd > 0 && r->wnd[0].h == 0) {
        r->man[0].dir = r->wnd[0].dir;
        r->man[0].spd = r->wnd[0].spd;
    }
    if (file_type == UFILE_text) skip_words(TEXT_PLACES - places);
    else if (!coded(file_type) && !ended) skip_words(1);

    if (r->numsig == 0) {
        if (missing(r->man[1].t)) r->man[0].p = r->man[1].p;
        else if (missing(r->man[2].t)) r->man[0].p = r->man[2].p;
    }
    /* no writer puts a word after the last place of a record of fixed
     * places (a word too many shifts the ones after it into other fields,
     * winds to other heights); forms 4 and 5 pass over what follows the
     * end of their lists up to the "$" */
    if (record_lines() > 0 && rd.w < rd.words.size())
        fault("Word past the end of the record: " + quoted_word(rd.words[rd.w].text), rd.words[rd.w].no);
    return 0;
}

int read_level(UPA_report *r, int rep_type)
{
    if (!station_token(r)) return -1;
    auto scratch = std::make_unique<UPA_report>();
    UPA_initialize(scratch.get());
    man_block(scratch.get());
    UPA_level *s = &r->man[0];
    if (rep_type >= 1 && rep_type < UPA_MAN_SLOTS && !(rep_type >= 17 && rep_type <= 21)) *s = scratch->man[rep_type];
    if (rep_type == UPA_SLOT_TROP) s->h = FMISS;
    if (rep_type == UPA_SLOT_MWND) s->h = s->t = s->td = FMISS;
    r->numman = 1;
    return 0;
}

/* A damaged report keeps its station and loses its levels, so that a
 * scan goes on to the reports after it; its damage was named. */
void damaged_report(UPA_report *r, int rep_type)
{
    if (rep_type == UPA_READ_ID) return;
    char id[sizeof r->id], area[sizeof r->area];
    std::memcpy(id, r->id, sizeof id);
    std::memcpy(area, r->area, sizeof area);
    const int wmo = r->wmo;
    const float lat = r->lat, lon = r->lon, elev = r->elev;
    UPA_initialize(r);
    std::memcpy(r->id, id, sizeof id);
    std::memcpy(r->area, area, sizeof area);
    r->wmo = wmo;
    r->lat = lat;
    r->lon = lon;
    r->elev = elev;
}

/* Names the first damaged line of record k with its report, as soon as
 * the record is found (read or passed over), its station read from its
 * own token. */
void name_damaged_lines(size_t k)
{
    Record &rec = tf.records[k];
    start_reading(rec);
    auto scratch = std::make_unique<UPA_report>();
    UPA_initialize(scratch.get());
    station_token(scratch.get());
    for (size_t i = rec.first; i < rec.end; i++)
        if (!tf.lines[i].damage.empty()) {
            name_damage("UPA_read", tf.lines[i].no, report_place(k, scratch->id) + tf.lines[i].damage);
            break;
        }
    rec.named = true;
}

/* Report k of a text file: the records before it are found first (their
 * lines read once), and the report is parsed from its record's words. */
int read_text(UPA_report *r, int rep_type, int k)
{
    if (k < 0) return -1;
    for (size_t found = tf.records.size(); found <= static_cast<size_t>(k) && find_record(); found++)
        if (tf.records[found].damaged) name_damaged_lines(found);
    if (static_cast<size_t>(k) >= tf.records.size()) return -1;
    UPA_initialize(r);
    Record &rec = tf.records[k];
    start_reading(rec);
    int result;
    switch (rep_type) {
    case 0: result = read_surface(r); break;
    case UPA_READ_WHOLE: result = read_whole(r); break;
    case UPA_READ_ID: result = station_token(r) ? 0 : -1; break;
    default: result = read_level(r, rep_type); break;
    }
    /* whatever kind was read, a record the file cuts short is damaged */
    if (result == 0 && rec.cut) ends_early();
    if (!rd.fault.empty()) {
        name_damage("UPA_read", rd.fault_no, report_place(k, r->id) + rd.fault);
        rec.named = true;
    }
    if (result == 0 && rd.faulted) damaged_report(r, rep_type);
    return result;
}

/* ======================================================================
 * netCDF reading
 * ====================================================================== */

void cdf_station(UPA_report *r, int k)
{
    CDF_set_pos(1, k);
    char buf[UPA_ID_LEN] = "";
    if (CDF_get_str(ids.id, UPA_ID_LEN - 1, buf)) copy_id(r->id, buf, std::strlen(buf));
    if (ids.region == -1) {
        std::snprintf(r->area, sizeof r->area, "UN");
    } else {
        buf[0] = '\0';
        if (CDF_get_str(ids.region, UPA_ID_LEN - 1, buf)) copy_id(r->area, buf, std::strlen(buf));
    }
    const long wmo = CDF_get_long(ids.wmo);
    r->wmo = static_cast<int>(wmo);
    r->lat = CDF_get_float(ids.lat);
    r->lon = CDF_get_float(ids.lon);
    if (version == 1.0f && !missing(r->lon)) r->lon = -r->lon;
    CDF_set_pos(2, k, 0);
    r->elev = CDF_get_float(ids.z_man);
}

float to_knots(float spd) { return file_type == UFILE_cdfreport && !missing(spd) ? fin(spd * MS_TO_KT) : spd; }

/* A count of the file bounded by the record's places (negative: none). */
int bounded(long n, int max) { return n < 0 ? 0 : n > max ? max : static_cast<int>(n); }

int read_cdf(UPA_report *r, int rep_type, int k)
{
    if (k < 0 || k >= num_station) return -1;
    /* members the file does not give must not keep an earlier report's values */
    if (rep_type != UPA_READ_ID) UPA_initialize(r);
    if (rep_type == UPA_READ_ID) {
        CDF_set_pos(1, k);
        char buf[UPA_ID_LEN] = "";
        if (CDF_get_str(ids.id, UPA_ID_LEN - 1, buf)) copy_id(r->id, buf, std::strlen(buf));
        r->wmo = static_cast<int>(CDF_get_long(ids.wmo));
        return 0;
    }
    if (rep_type == UPA_READ_STATION) {
        cdf_station(r, k);
        return 0;
    }
    if ((rep_type >= 0 && rep_type <= 16) || rep_type == UPA_SLOT_TROP || rep_type == UPA_SLOT_MWND) {
        cdf_station(r, k);
        CDF_set_pos(2, k, 2);
        const bool no925 = CDF_get_float(ids.p_man) == 850;
        if (rep_type == 2 && no925) return 0;
        const int lev = rep_type > 1 && no925 ? rep_type - 1 : rep_type;
        CDF_set_pos(2, k, lev);
        UPA_level *s = &r->man[0];
        s->p = CDF_get_float(ids.p_man);
        s->h = CDF_get_float(ids.z_man);
        s->t = CDF_get_float(ids.t_man);
        s->td = CDF_get_float(ids.td_man);
        s->dir = CDF_get_float(ids.dir_man);
        s->spd = to_knots(CDF_get_float(ids.spd_man));
        return 0;
    }
    if (rep_type != UPA_READ_WHOLE) return 0;

    cdf_station(r, k);
    CDF_set_pos(1, k);
    r->numman = bounded(CDF_get_long(ids.num_mant), UPA_MAN_SLOTS);
    r->numsig = bounded(CDF_get_long(ids.num_sigt), UPA_SIG_LEVELS);
    r->numwnd = bounded(CDF_get_long(ids.num_sigw), UPA_WND_LEVELS);

    float v[6][UPA_SIG_LEVELS];
    auto read_arrays = [&v, k](const int *vars, int nvar, int n) {
        for (int j = 0; j < nvar; j++) {
            for (int i = 0; i < n; i++) v[j][i] = FMISS;
            if (n == 0) continue;
            CDF_set_range(2, k, 1, 0, n);
            CDF_get_float_array(vars[j], v[j]);
        }
    };
    const int man_vars[6] = {ids.p_man, ids.z_man, ids.t_man, ids.td_man, ids.dir_man, ids.spd_man};
    read_arrays(man_vars, 6, r->numman);
    for (int j = 0, s = 0; j < r->numman && s < UPA_MAN_SLOTS; j++, s++) {
        /* 850 hPa in slot 2: the file has no 925 hPa slot */
        if (s == 2 && v[0][j] == 850) s = 3;
        r->man[s] = {v[0][j], v[1][j], v[2][j], v[3][j], v[4][j], to_knots(v[5][j])};
    }
    const int sig_vars[3] = {ids.p_sigt, ids.t_sigt, ids.td_sigt};
    read_arrays(sig_vars, 3, r->numsig);
    for (int i = 0; i < r->numsig; i++) r->sig[i] = {v[0][i], v[1][i], v[2][i]};
    const int wnd_vars[3] = {ids.z_sigw, ids.dir_sigw, ids.spd_sigw};
    read_arrays(wnd_vars, 3, r->numwnd);
    for (int i = 0; i < r->numwnd; i++) {
        float h = v[0][i];
        if (file_type == UFILE_cdfreport && !missing(h)) h = fin(h * M_TO_FT);
        r->wnd[i] = {h, v[1][i], to_knots(v[2][i])};
    }
    return 0;
}

/* ======================================================================
 * Writing
 * ====================================================================== */

/* Whole value of a float, clamped into int range. */
int whole(float v)
{
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}

const char *miss_mark() { return own_text(file_type) ? "X" : "99999"; }

void write_triple(const UPA_level &l, const char *sep)
{
    encd_ph(l.p, l.h);
    std::fprintf(cvt_file, "%s ", encd_str);
    encd_td(l.t, l.td);
    std::fprintf(cvt_file, "%s ", encd_str);
    encd_wd(l.dir, l.spd);
    std::fprintf(cvt_file, "%s%s", encd_str, sep);
}

/* A significant level that repeats a mandatory level with a height. */
bool repeats_mandatory(const UPA_report *r, float p)
{
    const int m = UPA_mandatory(p);
    return m > 0 && !missing(r->man[m].h);
}

/* The surface becomes the first significant level and the first wind of
 * a report that has none. */
void surface_as_sig(UPA_report *r)
{
    if (r->numsig == 0 && !absent(r->man[0].p)) {
        r->sig[0] = {r->man[0].p, r->man[0].t, r->man[0].td};
        r->numsig = 1;
    }
}

void surface_as_wind(UPA_report *r)
{
    if (r->numwnd == 0 && !absent(r->man[0].p)) {
        r->wnd[0] = {0, r->man[0].dir, r->man[0].spd};
        r->numwnd = 1;
    }
}

int sig_count(const UPA_report *r) { return r->numsig < 0 ? 0 : r->numsig > UPA_SIG_LEVELS ? UPA_SIG_LEVELS : r->numsig; }
int wnd_count(const UPA_report *r) { return r->numwnd < 0 ? 0 : r->numwnd > UPA_WND_LEVELS ? UPA_WND_LEVELS : r->numwnd; }

int write_coded(UPA_report *r)
{
    const bool sh = file_type == UFILE_short;
    const int M = sh ? 14 : 21, W = sh ? 16 : 21;
    std::fprintf(cvt_file, "%s ", r->id);
    const int *slots = sh ? short_slots : long_slots;
    const int n = sh ? 4 : 8;
    for (int i = 0; i < n; i++) write_triple(r->man[slots[i]], slots[i] == 5 || slots[i] == 11 ? "\n" : " ");
    const float limit = sh ? 500 : 100;
    auto walk = [&](auto &&take) {
        int counted = 0;
        for (int i = 0; i < sig_count(r) && counted < M; i++) {
            UPA_sig_level &s = r->sig[i];
            if (i > 0 && repeats_mandatory(r, s.p)) {
                s.p = FMISS;
                continue;
            }
            if (!absent(s.p) && s.p >= limit && s.p < 1100) {
                counted++;
                take(s, counted);
            }
        }
        return counted;
    };
    int count = walk([](UPA_sig_level &, int) {});
    if (count == 0 && !absent(r->man[0].p)) {
        r->sig[0] = {r->man[0].p, r->man[0].t, r->man[0].td};
        r->numsig = 1;
        count = 1;
    }
    std::fprintf(cvt_file, "%2d ", count);
    auto sep = [](int written) { return written % 7 == 0 ? "\n" : " "; };
    const int written = walk([&](UPA_sig_level &s, int k) {
        std::fprintf(cvt_file, "%3.3d ", whole(s.p) % 1000);
        encd_td(s.t, s.td);
        std::fprintf(cvt_file, "%s%s", encd_str, sep(k));
    });
    for (int k = written + 1; k <= M; k++) std::fprintf(cvt_file, "000 00000%s", sep(k));

    surface_as_wind(r);
    const UPA_wnd_level *places[21] = {};
    for (int i = 0; i < wnd_count(r); i++) {
        const float h = r->wnd[i].h;
        int place = -1;
        if (absent(h) || h < 0) place = -1;
        else if (h <= 10000) place = static_cast<int>(h / 1000);
        else if (h == 12000) place = 11;
        else if (h == 14000) place = 12;
        else if (h == 16000) place = sh ? 14 : 13;
        else if (sh && h == 15000) place = 13;
        else if (sh && h == 18000) place = 15;
        else if (!sh && h >= 20000 && h <= 50000 && std::fmod(h, 5000.0f) == 0) place = 14 + static_cast<int>((h - 20000) / 5000);
        if (place >= 0 && place < W) places[place] = &r->wnd[i];
    }
    for (int k = 0; k < W; k++) {
        if (places[k]) {
            encd_wd(places[k]->dir, places[k]->spd);
            std::fputs(encd_str, cvt_file);
        } else {
            std::fputs("99999", cvt_file);
        }
        std::fputs(k == 10 || k == 20 || (sh && k == 15) ? "\n" : " ", cvt_file);
    }
    return 0;
}

/* A significant entry's pressure token, or false for a pressure no token
 * can carry back (missing, not above 0, 1100 hPa and more). */
bool sig_token(float p, char *buf, size_t size)
{
    if (absent(p) || p <= 0 || p >= 1100) return false;
    if (p >= 1000) std::snprintf(buf, size, "%3.3d ", whole(p) % 1000);
    else if (p >= 9.95f) std::snprintf(buf, size, "%3d ", whole(p));
    else std::snprintf(buf, size, "%3.1f ", p);
    return true;
}

int write_own(UPA_report *r)
{
    const bool t3 = file_type == UFILE_text;
    if (file_type == UFILE_textx) {
        std::fprintf(cvt_file, "%5.5d:%s", r->wmo, r->id);
        if (!absent(r->lat) && !absent(r->lon)) std::fprintf(cvt_file, ":%.2f:%.2f", r->lat, r->lon);
        std::fputs(" ", cvt_file);
    } else {
        std::fprintf(cvt_file, "%s ", r->id);
    }
    for (int k = 1; k <= 16; k++) {
        if (t3 && k == 2 && absent(r->man[2].p)) continue;
        const bool end = t3 ? (k == 5 || k == 9 || k == 13) : (k % 4 == 0);
        write_triple(r->man[k], end ? "\n" : " ");
    }
    /* the run of levels above 10 hPa: only a pressure of 1 to 10 hPa gets
     * the '-' group by which the reader finds them */
    int above = 0;
    for (int k = 17; k <= 21 && !absent(r->man[k].p) && r->man[k].p >= 1 && r->man[k].p < 10; k++, above++)
        write_triple(r->man[k], k == 21 ? "\n" : " ");
    if (above > 0 && above < 5) std::fputs("\n", cvt_file);

    const UPA_level &trop = r->man[UPA_SLOT_TROP], &mwnd = r->man[UPA_SLOT_MWND];
    if (absent(trop.p)) {
        std::fputs("X X X ", cvt_file);
    } else {
        encd_ph(880, trop.p);
        std::fprintf(cvt_file, "%s ", encd_str);
        encd_td(trop.t, trop.td);
        std::fprintf(cvt_file, "%s ", encd_str);
        encd_wd(trop.dir, trop.spd);
        std::fprintf(cvt_file, "%s ", encd_str);
    }
    if (absent(mwnd.p)) {
        std::fputs("X X\n", cvt_file);
    } else {
        encd_ph(770, mwnd.p);
        std::fprintf(cvt_file, "%s ", encd_str);
        encd_wd(mwnd.dir, mwnd.spd);
        std::fprintf(cvt_file, "%s\n", encd_str);
    }

    surface_as_sig(r);
    int list[UPA_SIG_LEVELS], n = 0;
    for (int i = 0; i < sig_count(r); i++) {
        char buf[16];
        if (!sig_token(r->sig[i].p, buf, sizeof buf)) continue;
        if (n > 0 && repeats_mandatory(r, r->sig[i].p)) continue;
        if (t3 && n == TEXT_PLACES) break;
        list[n++] = i;
    }
    for (int j = 0; j < n; j++) {
        char buf[16];
        const UPA_sig_level &s = r->sig[list[j]];
        sig_token(s.p, buf, sizeof buf);
        encd_td(s.t, s.td);
        const bool end = (j + 1) % 7 == 0 && (t3 || j != n - 1);
        std::fprintf(cvt_file, "%s%s%s", buf, encd_str, end ? "\n" : " ");
    }
    if (t3)
        for (int k = n + 1; k <= TEXT_PLACES; k++) std::fputs(k % 7 == 0 ? "X\n" : "X ", cvt_file);
    else
        std::fputs("X\n", cvt_file);

    surface_as_wind(r);
    int wl[UPA_WND_LEVELS], m = 0;
    for (int i = 0; i < wnd_count(r); i++) {
        const float h = r->wnd[i].h;
        /* a height the two-digit token cannot carry is not written */
        if (absent(h) || h <= -1 || (h + 1) / 1000 >= 100) continue;
        if (t3 && m == TEXT_PLACES) break;
        wl[m++] = i;
    }
    for (int j = 0; j < m; j++) {
        const UPA_wnd_level &w = r->wnd[wl[j]];
        encd_wd(w.dir, w.spd);
        std::fprintf(cvt_file, "%2.2d %s", static_cast<int>((w.h + 1) / 1000), encd_str);
        if (t3) std::fputs((j + 1) % 7 == 0 ? "\n " : " ", cvt_file);
        else std::fputs((j + 1) % 7 == 0 && j != m - 1 ? "\n" : " ", cvt_file);
    }
    if (t3)
        for (int k = m + 1; k <= TEXT_PLACES; k++) std::fputs(k % 7 == 0 ? "X\n" : "X ", cvt_file);
    else
        std::fputs("$\n", cvt_file);
    return 0;
}

/* XML attribute of a value, absent when missing. */
void xml_att(const char *name, const char *format, float v)
{
    if (absent(v)) return;
    std::fprintf(cvt_file, " %s=\"", name);
    std::fprintf(cvt_file, format, v);
    std::fputs("\"", cvt_file);
}

void xml_level(const UPA_level &l, bool pres, bool temps)
{
    if (pres) xml_att("pres.mb", l.p < 100 ? "%.1f" : "%.0f", l.p);
    xml_att("hght.m", "%.0f", l.h);
    if (temps) {
        xml_att("temp.C", "%.1f", l.t);
        xml_att("dewp.C", "%.1f", l.td);
    }
    xml_att("wdir.deg", "%.0f", l.dir);
    xml_att("wspd.knt", "%.0f", l.spd);
    std::fputs("/>\n", cvt_file);
}

/* The identifier as XML attribute text. */
std::string xml_escape(const char *s)
{
    std::string out;
    for (; *s; s++) {
        switch (*s) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *s;
        }
    }
    return out;
}

int write_xml(UPA_report *r)
{
    const int wmo = r->wmo >= 0 && r->wmo <= 99999 ? r->wmo : 99999;
    std::fprintf(cvt_file, "<obs wmo=\"%5.5d\" id=\"%s\"", wmo, xml_escape(r->id).c_str());
    if (!absent(r->lat) && !absent(r->lon)) std::fprintf(cvt_file, " lat=\"%.2f\" lon=\"%.2f\"", r->lat, r->lon);
    std::fputs(">\n  <mand_level>\n", cvt_file);
    if (!absent(r->man[0].p)) {
        std::fputs("    <level type=\"sfc\"", cvt_file);
        xml_level(r->man[0], true, true);
    }
    for (int k = 1; k <= 21; k++) {
        if (absent(r->man[k].p)) continue;
        std::fprintf(cvt_file, "    <level pres.mb=\"%.0f\"", r->man[k].p);
        xml_level(r->man[k], false, true);
    }
    if (!absent(r->man[UPA_SLOT_TROP].p)) {
        std::fputs("    <level type=\"trop\"", cvt_file);
        xml_level(r->man[UPA_SLOT_TROP], true, true);
    }
    if (!absent(r->man[UPA_SLOT_MWND].p)) {
        std::fputs("    <level type=\"mwnd\"", cvt_file);
        xml_level(r->man[UPA_SLOT_MWND], true, false);
    }
    std::fputs("  </mand_level>\n", cvt_file);
    surface_as_sig(r);
    std::fputs("  <sig_level>\n", cvt_file);
    for (int i = 0; i < sig_count(r); i++) {
        const UPA_sig_level &s = r->sig[i];
        if (absent(s.p)) continue;
        std::fprintf(cvt_file, s.p < 100 ? "    <level pres.mb=\"%.1f\"" : "    <level pres.mb=\"%.0f\"", s.p);
        xml_att("temp.C", "%.1f", s.t);
        xml_att("dewp.C", "%.1f", s.td);
        std::fputs("/>\n", cvt_file);
    }
    std::fputs("  </sig_level>\n", cvt_file);
    surface_as_wind(r);
    std::fputs("  <wnd_level>\n", cvt_file);
    for (int i = 0; i < wnd_count(r); i++) {
        const UPA_wnd_level &w = r->wnd[i];
        if (absent(w.h)) continue;
        /* the report holds feet; the attribute says metres */
        std::fprintf(cvt_file, "    <level hght.m=\"%.0f\"", w.h * FT_TO_M);
        xml_att("wdir.deg", "%.0f", w.dir);
        xml_att("wspd.knt", "%.0f", w.spd);
        std::fputs("/>\n", cvt_file);
    }
    std::fputs("  </wnd_level>\n</obs>\n", cvt_file);
    return 0;
}

/* One 16-bit little-endian integer of the binary record; 9999 for a
 * value missing or beyond 16 bits. */
void put16(double v)
{
    short s = 9999;
    if (std::isfinite(v) && v != MISSING && v >= -32768 && v <= 32767) s = static_cast<short>(v);
    fwrite_short_swap(reinterpret_cast<unsigned char *>(&s), cvt_file);
}

double tr(float v) { return absent(v) ? MISSING : std::trunc(static_cast<double>(v)); }
double tr_if(float v, double x) { return absent(v) ? MISSING : std::trunc(x); }
/* Rounded to the nearest whole number, halves away from zero: adding a
 * half (or a tenth) and truncating moved every negative value toward
 * zero, -8.16 C to -7 and -105.19 degrees to -105.18. */
double rnd_if(float v, double x) { return absent(v) ? MISSING : std::round(x); }

int write_binary(UPA_report *r)
{
    char idf[5] = {0, 0, 0, 0, 0};
    if (std::isalpha(static_cast<unsigned char>(r->id[0]))) std::memcpy(idf, r->id, strnlen(r->id, 5));
    std::fwrite(idf, 1, 5, cvt_file);
    char wmof[8] = {0};
    if (r->wmo >= 0 && r->wmo <= 99999) std::snprintf(wmof, sizeof wmof, "%5.5d", r->wmo);
    else std::memcpy(wmof, "99999", 5);
    std::fwrite(wmof, 1, 7, cvt_file);
    put16(rnd_if(r->lat, r->lat * 100.0));
    put16(rnd_if(r->lon, r->lon * 100.0));
    const UPA_level *m = r->man;
    auto temp = [](float t) { return rnd_if(t, t); };
    auto dep = [](const UPA_level &l) {
        return absent(l.td) ? MISSING : rnd_if(l.t, static_cast<double>(l.t) - l.td);
    };
    put16(temp(m[3].t));
    put16(0);
    put16(temp(m[4].t));
    put16(temp(m[5].t));
    put16(0);
    put16(tr(m[3].h));
    put16(tr(m[4].h));
    put16(tr(m[5].h));
    for (int i = 0; i < 5; i++) put16(0);
    put16(tr_if(m[3].dir, m[3].dir / 10.0));
    put16(tr_if(m[4].dir, m[4].dir / 10.0));
    put16(tr_if(m[5].dir, m[5].dir / 10.0));
    put16(0);
    put16(tr(m[3].spd));
    put16(tr(m[4].spd));
    put16(tr(m[5].spd));
    put16(0);
    put16(dep(m[3]));
    put16(dep(m[4]));
    put16(dep(m[5]));
    put16(tr(m[UPA_SLOT_TROP].h));
    put16(absent(m[5].h) || absent(m[1].h) ? MISSING : std::trunc(static_cast<double>(m[5].h) - m[1].h));
    short time = static_cast<short>(r->time & 0xffff);
    fwrite_short_swap(reinterpret_cast<unsigned char *>(&time), cvt_file);
    for (int i = 0; i < 4; i++) put16(0);
    return 0;
}

int write_cdf(int cvt_fd, UPA_report *r, int k)
{
    CDF_set_fd(cvt_fd);
    CDF_set_pos(1, k);
    int bad = 0;
    bad |= CDF_put_str(ids.id, r->id);
    bad |= CDF_put_str(ids.region, r->area);
    bad |= CDF_put_str(ids.type, "LAND");
    bad |= CDF_put_long(ids.wmo, r->wmo);
    bad |= CDF_put_float(ids.lat, r->lat);
    bad |= CDF_put_float(ids.lon, r->lon);
    const bool rep = file_type == UFILE_cdfreport;
    auto speed = [rep](float s) { return rep && !missing(s) ? fin(s * KT_TO_MS) : fin(s); };
    float v[6][UPA_SIG_LEVELS];
    for (int s = 0; s < UPA_MAN_SLOTS; s++) {
        const UPA_level &l = r->man[s];
        v[0][s] = fin(l.p); v[1][s] = fin(l.h); v[2][s] = fin(l.t);
        v[3][s] = fin(l.td); v[4][s] = fin(l.dir); v[5][s] = speed(l.spd);
    }
    bad |= CDF_put_long(ids.num_mant, r->numman == 0 ? 0 : UPA_MAN_SLOTS);
    const int man_vars[6] = {ids.p_man, ids.z_man, ids.t_man, ids.td_man, ids.dir_man, ids.spd_man};
    CDF_set_range(2, k, 1, 0, UPA_MAN_SLOTS);
    for (int j = 0; j < 6; j++) bad |= CDF_put_float_array(man_vars[j], v[j]);

    const int ns = sig_count(r);
    for (int i = 0; i < ns; i++) {
        v[0][i] = fin(r->sig[i].p); v[1][i] = fin(r->sig[i].t); v[2][i] = fin(r->sig[i].td);
    }
    CDF_set_pos(1, k);
    bad |= CDF_put_long(ids.num_sigt, ns);
    const int sig_vars[3] = {ids.p_sigt, ids.t_sigt, ids.td_sigt};
    CDF_set_range(2, k, 1, 0, ns);
    if (ns > 0)
        for (int j = 0; j < 3; j++) bad |= CDF_put_float_array(sig_vars[j], v[j]);

    const int nw = wnd_count(r);
    for (int i = 0; i < nw; i++) {
        const float h = r->wnd[i].h;
        v[0][i] = rep && !missing(h) ? fin(h * FT_TO_M) : fin(h);
        v[1][i] = fin(r->wnd[i].dir);
        v[2][i] = speed(r->wnd[i].spd);
    }
    CDF_set_pos(1, k);
    bad |= CDF_put_long(ids.num_sigw, nw);
    const int wnd_vars[3] = {ids.z_sigw, ids.dir_sigw, ids.spd_sigw};
    CDF_set_range(2, k, 1, 0, nw);
    if (nw > 0)
        for (int j = 0; j < 3; j++) bad |= CDF_put_float_array(wnd_vars[j], v[j]);
    if (bad) {
        MESS_print(M_warn, "UPA_write: Unable to write report %d\n", k);
        return -1;
    }
    return 0;
}

/* ---- the netCDF schema ---- */

struct SchemaVar {
    const char *lower, *upper;   /* names in the two layouts */
    int shape;                   /* 0 (record, string_len), 1 (record), 2 man, 3 sigt, 4 sigw */
    int type;
    const char *long_name;
    const char *units11, *units12;
    float min, max;              /* valid_range; min == max: none */
    bool fill;
    int CdfIds::*id;
};

const SchemaVar schema[] = {
    {"id", "id", 0, CDF_CHAR, "Station ID", nullptr, nullptr, 0, 0, false, &CdfIds::id},
    {"region", "region", 0, CDF_CHAR, "Region ID", nullptr, nullptr, 0, 0, false, &CdfIds::region},
    {"type", "type", 0, CDF_CHAR, "Report Origination", nullptr, nullptr, 0, 0, false, &CdfIds::type},
    {"idn", "idn", 1, CDF_LONG, "WMO Numeric Station ID", nullptr, nullptr, 0, 0, false, &CdfIds::wmo},
    {"lat", "lat", 1, CDF_FLOAT, "Latitude", "degrees_N", "degrees_N", -90, 90, true, &CdfIds::lat},
    {"lon", "lon", 1, CDF_FLOAT, "Longitude", "degrees_E", "degrees_E", -180, 180, true, &CdfIds::lon},
    {"num_mant", "num_mant", 1, CDF_LONG, "Number of Mandatory Levels", nullptr, nullptr, 0, 20, true, &CdfIds::num_mant},
    {"num_sigt", "num_sigt", 1, CDF_LONG, "Number of Significant Levels wrt T", nullptr, nullptr, 0, 50, true, &CdfIds::num_sigt},
    {"num_sigw", "num_sigw", 1, CDF_LONG, "Number of Significant Levels wrt W", nullptr, nullptr, 0, 50, true, &CdfIds::num_sigw},
    {"p_man", "P_man", 2, CDF_FLOAT, "Pressure - Mandatory Levels", "hectopascals", "hectopascals", 0, 1500, true, &CdfIds::p_man},
    {"z_man", "Z_man", 2, CDF_FLOAT, "Geopotential - Mandatory Levels", "meters", "meters", -150, 100000, true, &CdfIds::z_man},
    {"t_man", "T_man", 2, CDF_FLOAT, "Temperature - Mandatory Levels", "celsius", "celsius", -100, 100, true, &CdfIds::t_man},
    {"td_man", "TD_man", 2, CDF_FLOAT, "Dew Point - Mandatory Levels", "celsius", "celsius", -100, 100, true, &CdfIds::td_man},
    {"dir_man", "DIR_man", 2, CDF_FLOAT, "Wind Direction - Mandatory Levels", "degrees", "degrees", 0, 360, true, &CdfIds::dir_man},
    {"spd_man", "SPD_man", 2, CDF_FLOAT, "Wind Speed - Mandatory Levels", "knots", "meters/second", 0, 300, true, &CdfIds::spd_man},
    {"p_sigt", "P_sigt", 3, CDF_FLOAT, "Pressure - Significant Levels wrt T", "hectopascals", "hectopascals", 0, 1500, true, &CdfIds::p_sigt},
    {"t_sigt", "T_sigt", 3, CDF_FLOAT, "Temperature - Significant Levels wrt T", "celsius", "celsius", -100, 100, true, &CdfIds::t_sigt},
    {"td_sigt", "TD_sigt", 3, CDF_FLOAT, "Dew Point - Significant Levels wrt T", "celsius", "celsius", -100, 100, true, &CdfIds::td_sigt},
    {"z_sigw", "Z_sigw", 4, CDF_FLOAT, "Altitude - Significant Levels wrt W", "feet", "meters", -150, 100000, true, &CdfIds::z_sigw},
    {"dir_sigw", "DIR_sigw", 4, CDF_FLOAT, "Wind Direction - Significant Levels wrt W", "degrees", "degrees", 0, 360, true, &CdfIds::dir_sigw},
    {"spd_sigw", "SPD_sigw", 4, CDF_FLOAT, "Wind Speed - Significant Levels wrt W", "knots/second", "meters/second", 0, 300, true, &CdfIds::spd_sigw},
};

/* The history text of a header without one. */
char default_history[] = "Upper air converted file from ZEM decoders";

int putinfo_cdf(int cvt_fd, UPA_info *info)
{
    const bool rep = file_type == UFILE_cdfreport;
    CDF_set_fd(cvt_fd);
    const int d_rec = CDF_def_dim(rep ? "report" : "station", 0);
    const int d_man = CDF_def_dim("mant_level", UPA_MAN_SLOTS);
    const int d_sig = CDF_def_dim("sigt_level", UPA_SIG_LEVELS);
    const int d_wnd = CDF_def_dim("sigw_level", UPA_WND_LEVELS);
    const int d_str = CDF_def_dim("string_len", UPA_ID_LEN);
    if (d_rec < 0 || d_man < 0 || d_sig < 0 || d_wnd < 0 || d_str < 0) return -1;
    ids = CdfIds();
    bool ok = true;
    for (const SchemaVar &sv : schema) {
        switch (sv.shape) {
        case 0: CDF_set_shape(2, d_rec, d_str); break;
        case 1: CDF_set_shape(1, d_rec); break;
        case 2: CDF_set_shape(2, d_rec, d_man); break;
        case 3: CDF_set_shape(2, d_rec, d_sig); break;
        default: CDF_set_shape(2, d_rec, d_wnd); break;
        }
        const char *name = rep ? sv.upper : sv.lower;
        int id = -1;
        switch (sv.type) {
        case CDF_CHAR: id = CDF_def_char_var(name); break;
        case CDF_LONG: id = CDF_def_long_var(name); break;
        default: id = CDF_def_float_var(name); break;
        }
        ids.*sv.id = id;
        ok = ok && id >= 0;
    }
    if (!ok) return -1;
    for (const SchemaVar &sv : schema) {
        const int id = ids.*sv.id;
        CDF_put_base_att(id, sv.long_name, rep ? sv.units12 : sv.units11);
        if (sv.min != sv.max) {
            if (sv.type == CDF_LONG) ok = ok && CDF_put_long_range_att(id, static_cast<long>(sv.min), static_cast<long>(sv.max)) == 0;
            else ok = ok && CDF_put_float_range_att(id, sv.min, sv.max) == 0;
        }
        if (sv.fill) ok = ok && (sv.type == CDF_LONG ? CDF_put_long_fill_att(id, 0) : CDF_put_fill_att(id)) == 0;
    }
    if (!info->cmdline) info->cmdline = default_history;
    ok = ok && CDF_put_glob_att("title", "Upper Air Observations") == 0;
    ok = ok && CDF_put_glob_att("version", "2.0") == 0;
    ok = ok && CDF_put_glob_att("history", info->cmdline) == 0;
    /* texts of a caller's record are taken up to their size, terminated or not */
    const std::string datim(info->datim, strnlen(info->datim, sizeof info->datim));
    const std::string stamp(info->file, strnlen(info->file, sizeof info->file));
    ok = ok && CDF_put_glob_att("filetime", datim.c_str()) == 0;
    ok = ok && CDF_put_glob_att("yymmddhh", stamp.c_str()) == 0;
    ok = ok && CDF_end_def() == 0;
    return ok ? 0 : -1;
}

/* A stream write that failed: reported by the writer and the closing. */
bool stream_failed() { return cvt_file && std::ferror(cvt_file); }

} // namespace

/* ======================================================================
 * Coded groups
 * ====================================================================== */

/* Leading digits (with an optional sign when allowed) of at most width
 * characters; false when there are none. */
static bool group_field(const char *&s, int width, bool sign, int *out)
{
    const char *p = s;
    int n = 0, used = 0;
    bool neg = false;
    if (sign && (*p == '-' || *p == '+') && used < width) {
        neg = *p == '-';
        p++;
        used++;
    }
    const char *digits = p;
    while (used < width && std::isdigit(static_cast<unsigned char>(*p))) {
        n = n * 10 + (*p - '0');
        p++;
        used++;
    }
    if (p == digits) return false;
    *out = neg ? -n : n;
    s = p;
    return true;
}

int decd_ph(const char *str, float *pres, float *hght)
{
    *pres = *hght = FMISS;
    if (!str || str[0] == 'X') return -1;
    const char *s = str;
    int pp, hhh;
    if (!group_field(s, 2, true, &pp)) return -1;
    if (pp == 99) return -1;
    const bool have_h = group_field(s, 3, false, &hhh);
    int p = pp > 0 ? pp * 10 : -pp;
    if (!have_h) {
        *pres = static_cast<float>(p);
        return -1;
    }
    long h = hhh;
    switch (p) {
    case 0: p = 1000; if (h >= 500) h = 500 - h; break;
    case 920: p = 925; break;
    case 850: h += 1000; break;
    case 700: h += h > 500 ? 2000 : 3000; break;
    case 500: case 400: h *= 10; break;
    case 300: case 250: h = h > 500 ? 10 * h : 10 * h + 10000; break;
    case 200: case 150: case 100: case 70: h = 10 * h + 10000; break;
    case 50: h = h > 500 ? 10 * h + 10000 : 10 * h + 20000; break;
    case 30: case 20: h = 10 * h + 20000; break;
    case 10: h = h > 500 ? 10 * h + 20000 : 10 * h + 30000; break;
    case 7: case 5: h = 10 * h + 30000; break;
    case 3: case 2: h = h > 500 ? 10 * h + 30000 : 10 * h + 40000; break;
    case 1: h = h > 500 ? 10 * h + 40000 : 10 * h + 50000; break;
    default: break;
    }
    *pres = static_cast<float>(p);
    *hght = static_cast<float>(h);
    return 0;
}

int decd_td(const char *str, float *temp, float *dewpt)
{
    *temp = *dewpt = FMISS;
    if (!str || str[0] == 'X') return -1;
    const char *s = str;
    int ttt, dd;
    if (!group_field(s, 3, false, &ttt) || ttt == 999) return -1;
    const float t = (ttt % 2 == 1 ? -ttt : ttt) / 10.0f;
    *temp = t;
    /* "//" is no dew point; 51-55 are no depression of the code table */
    if (!group_field(s, 2, false, &dd) || (dd > 50 && dd < 56)) return 0;
    *dewpt = dd <= 50 ? t - dd / 10.0f : t - (dd - 50);
    return 0;
}

int decd_wd(const char *str, float *dir, float *spd)
{
    *dir = *spd = FMISS;
    if (!str || str[0] == 'X') return -1;
    const char *s = str;
    int ddd, ff;
    if (!group_field(s, 3, false, &ddd) || !group_field(s, 2, false, &ff)) return -1;
    if (ddd == 999) return 0;
    const int sp = (ddd % 5) * 100 + ff;
    const int d = ddd - ddd % 5;
    if (sp > 250 || d > 360) return 0;
    *dir = static_cast<float>(d);
    *spd = static_cast<float>(sp);
    return 0;
}

static int missing_group()
{
    std::snprintf(encd_str, sizeof encd_str, "%s", miss_mark());
    return -1;
}

int encd_ph(float pres, float hght)
{
    /* a missing, non-finite or unplaceable pressure has no group */
    if (absent(pres) || pres < 1 || pres >= 1100) return missing_group();
    const int p = whole(pres);
    char pp[4];
    if (pres < 10) std::snprintf(pp, sizeof pp, "-%1d", p);
    else std::snprintf(pp, sizeof pp, "%2.2d", (p % 1000) / 10);
    float h = hght;
    if (!absent(h) && h < 0) h = p == 1000 && h > -500 ? 500 - h : FMISS;
    if (absent(h) || std::fabs(h) > 1e9f) {
        std::snprintf(encd_str, sizeof encd_str, "%s/", pp);
        return 0;
    }
    const long hh = static_cast<long>(h);
    const long hhh = pres <= 500 ? (hh % 10000) / 10 : hh % 1000;
    std::snprintf(encd_str, sizeof encd_str, "%s%3.3ld", pp, hhh);
    return 0;
}

/* The nearest whole number to v (v >= 0), a tie going down.  A float
 * holding a decimal such as 12.3 or 5.5 lies a hair to either side of
 * the tie its decimal makes, and both sides are written alike: TIE, in
 * steps, is above the error of the floats of any field (a depression of
 * two temperatures near 99 C is within 8e-5 of a tenth) and far below
 * half a step. */
static long nearest_whole(double v)
{
    constexpr double TIE = 1e-4;
    const double n = std::floor(v);
    return static_cast<long>(v - n > 0.5 + TIE ? n + 1 : n);
}

/* Codes of the dew-point depression (WMO code table 0777): tenths up to
 * 5.0 C, then whole degrees plus 50 from 6 to 49 C.  A depression of
 * 49.5 C or more cannot be coded and is written as 49 C. */
static int depression_code(double dep)
{
    if (dep <= 0) return 0;
    if (dep >= 49.5) return 99;
    const long deg = nearest_whole(dep);
    if (deg >= 6) return static_cast<int>(deg + 50);
    return static_cast<int>(std::min(nearest_whole(dep * 10), 50L));
}

int encd_td(float temp, float dewpt)
{
    /* a temperature the three digits cannot hold writes the missing mark,
     * with or without a dew point */
    if (absent(temp) || std::fabs(temp) >= 100) return missing_group();
    /* TTT is in tenths, the tenths digit even above and odd below 0 C:
     * rounded once, from the value, to the nearest such code (+0.0 for
     * the half tenth below 0 C) */
    const double x = static_cast<double>(temp) * 10;
    long n;
    if (x >= 0) n = 2 * nearest_whole(x / 2);
    else if (nearest_whole(-x) == 0) n = 0;
    else n = 2 * nearest_whole((-x - 1) / 2) + 1;
    if (n >= 999) return missing_group();   /* 999 is the missing code */
    if (absent(dewpt)) {
        std::snprintf(encd_str, sizeof encd_str, "%3.3ld//", n);
        return 0;
    }
    const int dd = depression_code(static_cast<double>(temp) - dewpt);
    std::snprintf(encd_str, sizeof encd_str, "%3.3ld%2.2d", n, dd);
    return 0;
}

int encd_wd(float dir, float spd)
{
    /* ddd holds the direction to 5 degrees and the hundreds of the speed */
    if (absent(dir) || absent(spd) || dir < 0 || spd < 0 || dir >= 362.5f || spd >= 500) return missing_group();
    const long a = nearest_whole(spd);
    if (a >= 500) return missing_group();
    /* a direction of 000 means calm: a calm is 00000 whatever its
     * direction, and a wind from the north is 360 */
    if (a == 0) {
        std::snprintf(encd_str, sizeof encd_str, "00000");
        return 0;
    }
    int d5 = 5 * (static_cast<int>(std::trunc(dir + 2.5)) / 5);
    if (d5 == 0) d5 = 360;
    std::snprintf(encd_str, sizeof encd_str, "%3.3ld%2.2ld", d5 + a / 100, a % 100);
    return 0;
}

const char *UPA_get_group(void) { return encd_str; }

/* ======================================================================
 * Reports, files and headers
 * ====================================================================== */

int UPA_initialize(UPA_report *report)
{
    if (!report) return 0;
    report->id[0] = report->area[0] = '\0';
    report->wmo = MISSING;
    report->lat = report->lon = report->elev = FMISS;
    report->time = MISSING;
    report->numman = report->numsig = report->numwnd = 0;
    for (UPA_level &l : report->man) set_missing(&l);
    for (UPA_sig_level &s : report->sig) s = {FMISS, FMISS, FMISS};
    for (UPA_wnd_level &w : report->wnd) w = {FMISS, FMISS, FMISS};
    return 0;
}

int UPA_chktype(const char *filename)
{
    FILE *f = filename ? FILE_open(filename, "r") : nullptr;
    if (!f) return -1;
    FilePtr guard(f);
    char word[10] = "";
    if (std::fscanf(f, "%9s", word) != 1) return -1;
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n') {}
    /* the next non-blank line, then a number of at most two digits at the
     * start of the one after it */
    int lines = 0;
    bool content = false;
    while (lines < 1 && (c = std::getc(f)) != EOF) {
        if (c == '\n') {
            if (content) lines++;
            content = false;
        } else if (!std::isspace(c)) {
            content = true;
        }
    }
    int num = MISSING;
    if (std::fscanf(f, "%2d", &num) != 1) num = MISSING;
    guard.reset();

    const size_t len = std::strlen(word);
    if (word[0] == 'Z') {
        if (len == 7 && word[6] == '+') return UFILE_textplus;
        if (len == 7 && word[6] == 'x') return UFILE_textx;
        return UFILE_text;
    }
    if (word[0] == '0' || word[0] == '1' || word[0] == '2')
        /* no third line to tell: the short form, whose count fits */
        return num == MISSING || num <= 21 ? UFILE_short : UFILE_long;
    if (word[0] == 'C') {
        CDF_print_errors(0);
        const int id = CDF_open(filename, 0);
        if (id < 0) {
            CDF_print_errors(1);
            return -1;
        }
        const int dim = CDF_get_dim("station");
        CDF_close();
        CDF_print_errors(1);
        return dim >= 0 ? UFILE_cdf : UFILE_cdfreport;
    }
    return -1;
}

int UPA_open(const char *filename, int f_access, int *f_type)
{
    if (!f_type) return -1;
    file_access = f_access;
    if (*f_type == 0) {
        if (f_access != 0) return -1;
        *f_type = UPA_chktype(filename);
        if (*f_type == -1) return -1;
    }
    const int type = *f_type;
    if (text_form(type) || type == UFILE_xml || type == UFILE_binary) {
        const bool bin = type == UFILE_binary;
        const char *mode = f_access == 0 ? (bin ? "rb" : "r") : f_access == 1 ? (bin ? "wb" : "w") : nullptr;
        /* a written file appears whole or not at all */
        FILE *f = !mode || !filename ? nullptr : f_access == 0 ? FILE_open(filename, mode) : FILE_out_open(filename, mode);
        if (!f) return -1;
        cvt_file = f;
        file_type = type;
        file_name = filename;
        tf = TextFile{};
        if (text_form(type) && f_access == 0) {
            text_open(tf.src, f, filename, "UPA_read", LINE_LIMIT);
            tf.header = tf.next = own_text(type) ? 2 : 1;
        }
        /* the text forms keep one file open and need no descriptor: an
         * output stream (whose writes the output opener checks) has none */
        const int desc = fileno(f);
        return desc >= 0 ? desc : 0;
    }
    if (cdf_form(type)) {
        if (f_access != 0 && f_access != 1) return -1;
        CDF_print_errors(0);
        const int id = CDF_open(filename, f_access);
        CDF_print_errors(1);
        if (id < 0) return -1;
        file_type = type;
        num_station = 0;
        return id;
    }
    return -1;
}

int UPA_close(int cvt_fd)
{
    if (text_form(file_type) || file_type == UFILE_binary || file_type == UFILE_xml) {
        if (file_type == UFILE_xml && file_access == 1) std::fputs("</zemupa>\n", cvt_file);
        /* the output closer names the file and the reason of a failure */
        const int closed = file_access == 1 ? FILE_out_close(cvt_file) : std::fclose(cvt_file);
        cvt_file = nullptr;
        tf = TextFile{};
        file_type = 0;
        return file_access == 1 && closed != 0 ? -1 : 0;
    }
    if (cdf_form(file_type)) {
        CDF_set_fd(cvt_fd);
        const int closed = CDF_close();
        file_type = 0;
        if (file_access == 1 && closed != 0) {
            MESS_print(M_warn, "UPA_close: Unable to write the upper-air file\n");
            return -1;
        }
        return 0;
    }
    return -1;
}

int UPA_getinfo(int cvt_fd, UPA_info *info)
{
    if (!info) return -1;
    /* a header read is copied into one written: none of it may be stale */
    if (text_form(file_type) || cdf_form(file_type)) *info = UPA_info{"", "", nullptr, {}};
    if (text_form(file_type)) {
        std::string datim;
        const Line *date =
            file_access == 0 && tf.header > 0 && read_header("UPA_getinfo") ? &tf.lines[tf.header - 1] : nullptr;
        if (date) datim = line_text(tf.header - 1);
        /* a NUL byte (named) would cut the line short */
        std::replace(datim.begin(), datim.end(), '\0', ' ');
        strntcpy(info->datim, datim.c_str(), sizeof info->datim - 1);
        /* a label damaged inside ("l2Z 5 MAR 24", "2,4"), or one longer
         * than the header keeps (its year cut off), would be shown as the
         * reports' date */
        if (date && !date->damaged) {
            const std::string damage = DATE_line_damage(datim, sizeof info->datim - 1);
            if (!damage.empty()) name_damage("UPA_getinfo", date->no, damage);
        }
        wsstrip_string(info->datim);
        DATE_decode_label(info->datim, &info->date);
        return 0;
    }
    if (!cdf_form(file_type)) return 1;
    CDF_set_fd(cvt_fd);
    num_station = CDF_get_dim_size(-1);
    ids = CdfIds();
    const bool rep = file_type == UFILE_cdfreport;
    ids.id = CDF_get_var("id");
    ids.region = CDF_get_var("region");
    ids.type = CDF_get_var("type");
    ids.wmo = CDF_get_var("idn");
    ids.lat = CDF_get_var("lat");
    ids.lon = CDF_get_var("lon");
    ids.num_mant = CDF_get_var("num_mant");
    ids.num_sigt = CDF_get_var("num_sigt");
    ids.num_sigw = CDF_get_var("num_sigw");
    for (const LevelVar &lv : level_vars) ids.*lv.id = CDF_get_var(rep ? lv.upper : lv.lower);
    CDF_print_errors(0);
    if (CDF_get_glob_att("filetime", info->datim) < 0) CDF_get_glob_att("datetime", info->datim);
    DATE_decode_label(info->datim, &info->date);
    if (!DATE_label_whole(info->datim))
        input_damaged("UPA_getinfo", file_name.c_str(), 0, ("Not a date label: " + quoted_word(info->datim)).c_str());
    char scratch[CDF_ATT_LEN];
    /* a longer stamp is cut to what the header holds */
    if (CDF_get_glob_att("yymmddhh", scratch) > 0) strntcpy(info->file, scratch, sizeof info->file - 1);
    version = CDF_get_glob_att("version", scratch) < 0 ? 1.0f : 1.1f;
    CDF_print_errors(1);
    return 1;
}

int UPA_putinfo(int cvt_fd, UPA_info *info)
{
    if (!info) return -1;
    switch (file_type) {
    case UFILE_short: case UFILE_long: std::fprintf(cvt_file, "%s\n", info->datim); break;
    case UFILE_text: std::fprintf(cvt_file, "ZEMUPA\n%s\n", info->datim); break;
    case UFILE_textplus: std::fprintf(cvt_file, "ZEMUPA+\n%s\n", info->datim); break;
    case UFILE_textx: std::fprintf(cvt_file, "ZEMUPAx\n%s\n", info->datim); break;
    case UFILE_xml: std::fprintf(cvt_file, "<zemupa date=\"%s\">\n", info->datim); break;
    case UFILE_binary:
        /* a label without minutes (or hours) still makes the 22-character line */
        std::fprintf(cvt_file, "%2.2d:%2.2dZ XXX %3s %2d %4d", info->date.hour == MISSING ? 0 : info->date.hour,
                     info->date.min == MISSING ? 0 : info->date.min,
                     DATE_month(info->date.month), info->date.day, info->date.year);
        swap_setup(2);
        break;
    case UFILE_cdf: case UFILE_cdfreport:
        if (putinfo_cdf(cvt_fd, info) != 0) {
            MESS_print(M_warn, "UPA_putinfo: Unable to define the netCDF file\n");
            return -1;
        }
        return 0;
    default: return -1;
    }
    return stream_failed() ? -1 : 0;
}

int UPA_rewind(int /*cvt_fd*/)
{
    /* a text file's reports are found by number in the lines kept, and
     * a netCDF file's by record */
    if ((text_form(file_type) && file_access == 0) || cdf_form(file_type)) return 0;
    return -1;
}

int UPA_read(int /*cvt_fd*/, UPA_report *report, int rep_type, int *statnum)
{
    if (!report || !statnum) return -1;
    if (text_form(file_type) && file_access == 0) return read_text(report, rep_type, *statnum);
    if (cdf_form(file_type)) return read_cdf(report, rep_type, *statnum);
    return -1;
}

int UPA_write(int cvt_fd, UPA_report *report, int /*rep_type*/, int *statnum)
{
    if (!report || !statnum || file_access != 1) return -1;
    int result;
    if (coded(file_type)) result = write_coded(report);
    else if (own_text(file_type)) result = write_own(report);
    else if (file_type == UFILE_xml) result = write_xml(report);
    else if (file_type == UFILE_binary) return write_binary(report) == 0 && !stream_failed() ? 0 : -1;
    else if (cdf_form(file_type)) return write_cdf(cvt_fd, report, *statnum);
    else return -1;
    if (result == 0) (*statnum)++;
    if (stream_failed()) {
        MESS_print(M_warn, "UPA_write: Unable to write report %d\n", *statnum);
        return -1;
    }
    return result;
}
