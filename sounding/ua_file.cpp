/* ua_file.cpp - upper-air observation files in nine forms: two coded text
 * forms, three own text forms, two netCDF layouts (read and written), a
 * binary summary and XML (written only).  Owns the UPA_report record's
 * file side: detection, opening, headers, rewinding, the coded groups and
 * their decoders and encoders, the reader and the writer.  State: the one
 * open file (stream or netCDF id, type, access, name), the text reader's
 * report number and offset with the fault of the report being read and
 * the reports named damaged, the netCDF record count, variable ids and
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
#include <string>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

FILE *cvt_file = nullptr;       /* stream of the text, binary and XML forms */
int file_type = 0;              /* type code of the open file; 0 none */
int file_access = 0;            /* 0 read, 1 write */
int stat_num = 0;               /* report number at the text stream's position */
long cur_pos = -1;              /* offset of the last report located; -1 after a rewind */
int num_station = 0;            /* records of the open netCDF file */
/* netCDF longitude-sign marker: 1.0 for a file without "version" (its
 * longitudes are west-positive), 1.1 otherwise. */
float version = 1.1f;
char encd_str[24] = "";         /* the last group encoded (five characters) */

/* The text reader's damage: the name the open file was opened with, the
 * first fault met in the report being read (empty for none) with the
 * offset where it was seen, and the reports of the file named damaged
 * already (where they begin).  Reset by UPA_open and each report read. */
std::string file_name;
std::string read_fault;
long fault_at = -1;
std::vector<long> named_reports;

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

/* Text sizes read: station token, groups, pressure and height tokens. */
constexpr int STATION_TOKEN = 39, GROUP_TOKEN = 5, PRES_TOKEN = 3, HGHT_TOKEN = 2;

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
 * Text stream reading
 * ====================================================================== */

/* Notes the first fault of the report being read, where the stream
 * stands (UPA_read names the report). */
void fault(const std::string &what)
{
    if (!read_fault.empty()) return;
    read_fault = what;
    fault_at = std::ftell(cvt_file);
}

constexpr const char *NO_NEWLINE = "Last line has no newline: the file is cut short";
/* The damage of a date line that is no label; built in steps, as one +
 * of the three trips GCC's -Wrestrict. */
std::string not_a_label(const std::string &text)
{
    std::string what = "Not a date label: \"";
    what += text;
    what += '"';
    return what;
}

/* The header lines are read whole up to this length (the label keeps 39). */
constexpr size_t HEADER_LINE_LIMIT = 4096;
constexpr const char *ENDS_EARLY = "Record ends early: the file is cut short";

/* Skips white space; the next character (not consumed), EOF at the end. */
int peek()
{
    int c;
    do c = std::getc(cvt_file);
    while (c != EOF && std::isspace(c));
    if (c != EOF) std::ungetc(c, cvt_file);
    return c;
}

/* The next blank-delimited word, at most max characters; false at the
 * end of the stream.  A word holding a NUL byte is a fault ("30513"
 * damaged inside would otherwise read as two words), and so is a longer
 * word (its rest is passed over, so the words after it keep their
 * places) and a word the end of the file cuts: every writer ends its
 * lines with a newline. */
bool token(char *buf, int max)
{
    if (peek() == EOF) return false;
    std::string word;
    int c;
    while ((c = std::getc(cvt_file)) != EOF && !std::isspace(c)) word += static_cast<char>(c);
    std::string what;
    line_fields(word, 0, SIZE_MAX, nullptr, &what);
    if (!what.empty()) fault(what);
    const size_t n = std::min(word.size(), static_cast<size_t>(max));
    for (size_t i = 0; i < n; i++) buf[i] = word[i] ? word[i] : '@';
    buf[n] = '\0';
    if (word.size() > n) fault("Word longer than " + std::to_string(max) + " characters: " + word);
    if (c == EOF) fault(NO_NEWLINE);
    else std::ungetc(c, cvt_file);
    return true;
}

/* Passes over the rest of the current line. */
void skip_rest()
{
    int c, n = 0;
    while ((c = std::getc(cvt_file)) != EOF && c != '\n') n++;
    if (c == EOF && n > 0) fault(NO_NEWLINE);
}

/* Passes over n lines; blank lines are not counted. */
void skip_lines(int n)
{
    while (n > 0) {
        bool blank = true;
        int c;
        while ((c = std::getc(cvt_file)) != EOF && c != '\n')
            if (!std::isspace(c)) blank = false;
        if (c == EOF) {
            if (!blank) fault(NO_NEWLINE);
            return;
        }
        if (!blank) n--;
    }
}

/* Passes over everything up to and including the next c and its line end. */
void skip_past(int mark)
{
    int c;
    while ((c = std::getc(cvt_file)) != EOF && c != mark) {}
    if (c != EOF) skip_rest();
    else fault("Record ends without its " + std::string(1, static_cast<char>(mark)) + ": the file is cut short");
}

/* A coded group as the writers make it: "X" (the own forms' missing
 * mark), or five digits (a sign may lead the pressure code, '/' stands
 * for a missing digit), or a pressure code and '/' for a missing height.
 * A group cut or garbled would decode to other values ("30513" cut to
 * "3051" reads as 1 knot). */
bool whole_group(const char *g)
{
    if (std::strcmp(g, "X") == 0) return true;
    const size_t n = std::strlen(g);
    for (size_t i = 0; i < n; i++) {
        const char c = g[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '/' || (i == 0 && c == '-'))) return false;
    }
    return n == 5 || (n >= 3 && g[n - 1] == '/');
}

/* The next word as a coded group; a word that is none is a fault. */
bool group(char *buf)
{
    if (!token(buf, GROUP_TOKEN)) return false;
    if (!whole_group(buf)) fault(std::string("Not a coded group: ") + buf);
    return true;
}

/* The next coded group of a record that must still hold one: at the end
 * of the stream the record was cut (a fault). */
bool record_group(char *buf)
{
    if (group(buf)) return true;
    fault(ENDS_EARLY);
    return false;
}

/* Passes over n words of the record. */
void skip_tokens(int n)
{
    char buf[GROUP_TOKEN + 1];
    for (int i = 0; i < n; i++)
        if (!token(buf, GROUP_TOKEN)) {
            fault(ENDS_EARLY);
            return;
        }
}

/* A number word of the file: wholly a number, else a fault and missing. */
int to_int(std::string_view s)
{
    int v = MISSING;
    if (!token_int(s, &v)) {
        fault("Not a number: " + std::string(s));
        return MISSING;
    }
    return v;
}

float to_float(std::string_view s)
{
    float v = FMISS;
    if (!token_float(s, &v)) {
        fault("Not a number: " + std::string(s));
        return FMISS;
    }
    return std::fabs(v) > 1e30f ? FMISS : v;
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

/* The station token into the report; false when there is none. */
bool station_token(UPA_report *r)
{
    char tok[STATION_TOKEN + 1];
    if (!token(tok, STATION_TOKEN)) return false;
    if (file_type != UFILE_textx) {
        copy_id(r->id, tok, std::strlen(tok));
        return true;
    }
    /* WMO number ':' identifier [':' latitude ':' longitude], each
     * number whole */
    const std::string_view t(tok);
    if (!std::isdigit(static_cast<unsigned char>(tok[0])) && tok[0] != '-' && tok[0] != '+') return true;
    const size_t c1 = t.find(':');
    r->wmo = to_int(t.substr(0, c1));
    if (c1 == std::string_view::npos) return true;
    const size_t c2 = t.find(':', c1 + 1);
    const std::string_view id = t.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
    if (id.empty()) return true;
    copy_id(r->id, id.data(), id.size());
    if (c2 == std::string_view::npos) return true;
    const size_t c3 = t.find(':', c2 + 1);
    const float lat = to_float(t.substr(c2 + 1, c3 == std::string_view::npos ? std::string_view::npos : c3 - c2 - 1));
    if (c3 == std::string_view::npos) {
        fault("Station without its longitude: " + std::string(t));
        return true;
    }
    const float lon = to_float(t.substr(c3 + 1));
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
int man_block(UPA_report *r, bool *no925)
{
    char g[GROUP_TOKEN + 1];
    *no925 = false;
    if (coded(file_type)) {
        const int *slots = file_type == UFILE_short ? short_slots : long_slots;
        const int n = file_type == UFILE_short ? 4 : 8;
        for (int i = 0; i < n; i++) {
            if (!record_group(g)) return 0;
            decode_triple(g, &r->man[slots[i]]);
        }
        return 0;
    }
    for (int k = 1; k <= 16; k++) {
        if (!record_group(g)) return 0;
        UPA_level l;
        set_missing(&l);
        decode_triple(g, &l);
        if (k == 2 && file_type == UFILE_text && (l.p == 850 || missing(l.p))) {
            *no925 = true;
            k = 3;
        }
        r->man[k] = l;
    }
    int above = 0;
    while (above < 5 && peek() == '-') {
        group(g);
        decode_triple(g, &r->man[17 + above]);
        above++;
    }
    UPA_level *trop = &r->man[UPA_SLOT_TROP], *mwnd = &r->man[UPA_SLOT_MWND];
    if (!record_group(g)) return above;
    decode_triple(g, trop);
    /* the 88PPP group: its "height" is the pressure */
    decd_ph(g, &trop->h, &trop->p);
    trop->h = FMISS;
    if (!record_group(g)) return above;
    decd_ph(g, &mwnd->h, &mwnd->p);
    mwnd->h = mwnd->t = mwnd->td = FMISS;
    char w[GROUP_TOKEN + 1] = "X";
    group(w);
    decd_wd(w, &mwnd->dir, &mwnd->spd);
    return above;
}

/* Passes over the rest of a record after its mandatory block. */
void skip_after_man()
{
    switch (file_type) {
    case UFILE_short: skip_rest(); skip_lines(4); break;
    case UFILE_long: skip_rest(); skip_lines(5); break;
    case UFILE_text: skip_rest(); skip_lines(8); break;
    default: skip_past('$'); break;
    }
}

/* Passes over one whole record from its station token by the lines the
 * form gives it, whatever its words hold: a record with a word too many
 * or too few ends where its lines end, and the next one is read from its
 * own station token.  Form 3 has a line more when its fourth holds levels
 * above 10 hPa (groups beginning with '-'). */
void skip_record()
{
    switch (file_type) {
    case UFILE_short: skip_lines(5); break;
    case UFILE_long: skip_lines(7); break;
    case UFILE_text: {
        skip_lines(3);
        /* the fourth line: the last mandatory triples and the levels
         * above 10 hPa, when there are any (blank lines are not counted) */
        peek();
        std::string line;
        int c;
        while ((c = std::getc(cvt_file)) != EOF && c != '\n') line += static_cast<char>(c);
        if (c == EOF) {
            if (!line.empty()) fault(NO_NEWLINE);
            break;
        }
        bool above = false;
        for (const std::string_view w : text_fields(line, SIZE_MAX, nullptr)) above = above || w[0] == '-';
        skip_lines(above ? 9 : 8);
        break;
    }
    default: skip_past('$'); break;
    }
}

void rewind_text()
{
    std::rewind(cvt_file);
    if (own_text(file_type)) skip_rest();
    skip_rest();
    stat_num = 0;
}

/* Positions the stream at report k; false when the file holds none. */
bool locate(int k)
{
    if (k < 0) return false;
    if (k < stat_num || k == 0) {
        rewind_text();
        cur_pos = -1;
    } else if (k == stat_num && cur_pos > 0) {
        std::fseek(cvt_file, cur_pos, SEEK_SET);
    } else if (cur_pos != -1) {
        stat_num++;
    }
    /* with nothing read since the header or a rewind the stream stands at
     * report 0 (stat_num 0), not after a report */
    while (stat_num < k && peek() != EOF) {
        skip_record();
        stat_num++;
    }
    if (stat_num < k || peek() == EOF) return false;
    cur_pos = std::ftell(cvt_file);
    return true;
}

/* A significant entry's pressure token. */
float sig_pres(const char *tok, bool three_chars_rule)
{
    float p = to_float(tok);
    if (missing(p)) return p;
    if (p < 100 && (three_chars_rule ? std::strlen(tok) == 3 : tok[0] == '0')) p += 1000;
    return p;
}

int read_identifier(UPA_report *r)
{
    if (!station_token(r)) return -1;
    switch (file_type) {
    case UFILE_short: skip_rest(); skip_lines(4); break;
    case UFILE_long: skip_rest(); skip_lines(6); break;
    case UFILE_text: {
        UPA_report *scratch = new UPA_report;
        UPA_initialize(scratch);
        bool no925;
        man_block(scratch, &no925);
        skip_after_man();
        delete scratch;
        break;
    }
    default: skip_past('$'); break;
    }
    return 0;
}

int read_surface(UPA_report *r)
{
    if (!station_token(r)) return -1;
    UPA_report *scratch = new UPA_report;
    UPA_initialize(scratch);
    bool no925;
    if (coded(file_type)) {
        /* the mandatory lines */
        skip_rest();
        if (file_type == UFILE_long) skip_lines(1);
    } else {
        man_block(scratch, &no925);
    }
    delete scratch;

    UPA_level *s = &r->man[0];
    int count = MISSING;
    char tok[GROUP_TOKEN + 1] = "";
    if (coded(file_type) && token(tok, GROUP_TOKEN)) count = to_int(tok);
    bool x_read = false;
    if (token(tok, PRES_TOKEN)) {
        if (tok[0] == 'X') {
            x_read = true;
        } else if (count != 0) {
            const float p = sig_pres(tok, true);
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
    if (coded(file_type)) {
        if (group(tok)) decd_wd(tok, &s->dir, &s->spd);
    } else if (token(tok, HGHT_TOKEN) && std::strlen(tok) >= 2 && to_int(tok) == 0) {
        char g[GROUP_TOKEN + 1] = "X";
        group(g);
        decd_wd(g, &s->dir, &s->spd);
    }
    switch (file_type) {
    case UFILE_short: case UFILE_long: skip_rest(); skip_lines(1); break;
    case UFILE_text: skip_rest(); skip_lines(3); break;
    default: skip_past('$'); break;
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

    bool no925;
    const int above = man_block(r, &no925);
    if (own_text(file_type)) r->numman = 19 + above;

    /* significant levels */
    char tok[GROUP_TOKEN + 1];
    int numsig = max_sig;
    if (coded(file_type)) {
        numsig = 0;
        if (token(tok, GROUP_TOKEN)) numsig = to_int(tok);
        else fault(ENDS_EARLY);
        /* a count beyond the record's places would read the winds */
        if (numsig < 0 || numsig > max_sig) numsig = numsig > max_sig ? max_sig : 0;
    }
    int read = 0, places = 0;
    bool ended = false;
    for (int i = 0; i < numsig; i++) {
        if (!token(tok, PRES_TOKEN)) {
            fault(ENDS_EARLY);
            ended = true;
            break;
        }
        places++;
        if (tok[0] == 'X') {
            ended = true;
            break;
        }
        char g[GROUP_TOKEN + 1] = "X";
        group(g);
        if (read >= UPA_SIG_LEVELS) continue;
        UPA_sig_level *s = &r->sig[read++];
        s->p = sig_pres(tok, false);
        decd_td(g, &s->t, &s->td);
    }
    r->numsig = read;
    if (read > 0 && r->sig[0].p > 500) {
        r->man[0].p = r->sig[0].p;
        r->man[0].t = r->sig[0].t;
        r->man[0].td = r->sig[0].td;
    }
    if (file_type == UFILE_text) skip_tokens(TEXT_PLACES - places);
    else if (coded(file_type)) skip_tokens(2 * (max_sig - read));
    else if (!ended) skip_tokens(1);

    /* winds */
    int numwnd = 0;
    ended = false;
    places = 0;
    for (int i = 0; i < max_wnd; i++) {
        float h = coded(file_type) ? r->wnd[i].h : FMISS;
        if (!coded(file_type)) {
            const bool got = token(tok, HGHT_TOKEN);
            if (!got) fault(file_type == UFILE_text ? ENDS_EARLY : "Record ends without its $: the file is cut short");
            if (!got || tok[0] == 'X' || tok[0] == '$') {
                if (got && tok[0] == 'X') places++;
                ended = true;
                break;
            }
            const int kft = to_int(tok);
            h = kft == MISSING ? FMISS : kft * 1000.0f;
        }
        places++;
        char g[GROUP_TOKEN + 1] = "X";
        if (!record_group(g)) {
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
    if (file_type == UFILE_text) skip_tokens(TEXT_PLACES - places);
    else if (!coded(file_type) && !ended) skip_tokens(1);

    if (r->numsig == 0) {
        if (missing(r->man[1].t)) r->man[0].p = r->man[1].p;
        else if (missing(r->man[2].t)) r->man[0].p = r->man[2].p;
    }
    peek();
    return 0;
}

int read_level(UPA_report *r, int rep_type)
{
    if (!station_token(r)) return -1;
    UPA_report *scratch = new UPA_report;
    UPA_initialize(scratch);
    bool no925;
    man_block(scratch, &no925);
    UPA_level *s = &r->man[0];
    if (rep_type >= 1 && rep_type < UPA_MAN_SLOTS && !(rep_type >= 17 && rep_type <= 21)) *s = scratch->man[rep_type];
    if (rep_type == UPA_SLOT_TROP) s->h = FMISS;
    if (rep_type == UPA_SLOT_MWND) s->h = s->t = s->td = FMISS;
    delete scratch;
    skip_after_man();
    r->numman = 1;
    return 0;
}

/* Names a damaged report once per open file (with the file and the line
 * where the fault was seen) and lets the run end with the damaged-input
 * status; its levels are passed over, its station kept, so that a scan
 * goes on to the reports after it. */
void damaged_report(UPA_report *r, int rep_type, int k)
{
    /* the words of a damaged record may have been counted wrong: the next
     * report begins where the record's lines end */
    if (std::fseek(cvt_file, cur_pos, SEEK_SET) == 0) skip_record();
    if (std::find(named_reports.begin(), named_reports.end(), cur_pos) == named_reports.end()) {
        named_reports.push_back(cur_pos);
        const std::string what = "report " + std::to_string(k) + " (" + r->id + "): " + read_fault;
        input_damaged("UPA_read", file_name.c_str(), fline_number(cvt_file, fault_at > 0 ? fault_at - 1 : 0),
                      what.c_str());
    }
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

int read_text(UPA_report *r, int rep_type, int k)
{
    if (!locate(k)) return -1;
    UPA_initialize(r);
    read_fault.clear();
    fault_at = -1;
    int result;
    switch (rep_type) {
    case 0: result = read_surface(r); break;
    case UPA_READ_WHOLE: result = read_whole(r); break;
    case UPA_READ_ID: result = read_identifier(r); break;
    default: result = read_level(r, rep_type); break;
    }
    if (result == 0 && !read_fault.empty()) damaged_report(r, rep_type, k);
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
        stat_num = 0;
        cur_pos = -1;
        file_name = filename;
        named_reports.clear();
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
        std::rewind(cvt_file);
        TextSource t;
        text_open(t, cvt_file, file_name.c_str(), "UPA_getinfo", HEADER_LINE_LIMIT);
        if (own_text(file_type)) text_line(t);
        const int got = text_line(t);
        /* a longer date line is cut to what the label holds; a NUL byte
         * (named) would cut it short */
        std::string datim = t.line;
        std::replace(datim.begin(), datim.end(), '\0', ' ');
        strntcpy(info->datim, datim.c_str(), sizeof info->datim - 1);
        /* a label damaged inside ("l2Z 5 MAR 24", "2,4") would be shown as
         * the reports' date */
        if (got == 1 && !DATE_label_whole(datim.c_str())) text_damaged(t, not_a_label(datim));
        stat_num = 0;
        cur_pos = -1;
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
        input_damaged("UPA_getinfo", file_name.c_str(), 0, not_a_label(info->datim).c_str());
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
    if (text_form(file_type) && file_access == 0) {
        rewind_text();
        cur_pos = -1;
        return 0;
    }
    if (cdf_form(file_type)) {
        stat_num = 0;
        return 0;
    }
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
