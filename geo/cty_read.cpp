/* Station database ("city file"): the reader of its records of ten words,
 * one station a line (CTY_data), the lookup of one station by identifier,
 * name or WMO number, and the station selection items of the resource
 * identifier, for database records and for point records that carry an
 * identifier.  State: the one open database stream with its text as read
 * so far, the type it was opened with, the handle of the last
 * CTY_open_file, and the stations by identifier that the conditions on
 * point records read. */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "zemcty.h"
#include "core_int.h"

namespace {

/* The open database stream; replaced by CTY_open, released by CTY_close. */
FilePtr city_file;

/* Whether the open stream was opened for writing: it is then ended as
 * an output, kept only when written whole. */
bool city_written = false;

/* Why the last CTY_open did not read a file that is there (not a
 * regular file), or null. */
const char *open_refusal = nullptr;

void restart_text();

/* Ends the open stream: 0, or -1 when a written one failed. */
int release_city()
{
    int result = 0;
    if (city_written) {
        city_written = false;
        result = FILE_out_close(city_file.release());
    }
    city_file.reset();
    restart_text();
    return result;
}

/* The file type given to the last successful CTY_open; 1 before any. */
int file_type = 1;

/* The handle returned by the last CTY_open_file (-1: none). */
int cty_fd = -1;

/* The name the open database was opened with, for naming it. */
std::string city_name;

/* A station line is about this long: a file's station count is estimated
 * from its size, and the estimate sizes hash tables, hence the cap. */
constexpr long LINE_BYTES = 59;
constexpr int MAX_STATIONS = 4000;

/* Longest line read: a station line is under a tenth of it, and a longer
 * one (named as damaged) cannot grow the buffer without bound. */
constexpr size_t MAX_LINE = 1024;

/* Widths of the text fields (their buffers hold one more). */
constexpr int NAME_W = 20, STATE_W = 2, REGION_W = 2, ID_W = 9;

/* Elevations above this are the file's mark for "not known". */
constexpr float MAX_ELEV = 9000;

/* Fields of a record line. */
constexpr int NUM_FIELDS = 10;

constexpr float FMISS = static_cast<float>(MISSING);

/* Copies a word into a buffer of width + 1 bytes, cut at the width. */
void copy_field(char *dst, std::string_view word, int width)
{
    size_t n = std::min(word.size(), static_cast<size_t>(width));
    std::memcpy(dst, word.data(), n);
    dst[n] = '\0';
}

/* Decodes the priority token: "3", "*3", "3*" or "*3*", nothing else
 * (a digit after the first, "58", is a damaged token). */
bool decode_prior(std::string_view token, CTY_data *city)
{
    const size_t at = !token.empty() && token[0] == '*' ? 1 : 0;
    if (token.size() <= at || token[at] < '0' || token[at] > '9') return false;
    const std::string_view rest = token.substr(at + 1);
    if (rest.size() > 1 || (rest.size() == 1 && rest[0] != '*')) return false;
    city->mos = at ? '*' : ' ';
    city->ua = rest.empty() ? ' ' : '*';
    city->prior = token[at] - '0';
    return true;
}

/* Empties a record before a station is read into it, so that no field
 * is left from the station before it. */
void clear_record(CTY_data *city)
{
    CTY_data_init(city);
    city->state[0] = city->region[0] = '\0';
    city->prior = 9;  /* least important */
    city->mos = city->ua = ' ';
    city->num = 0;
}

/* Field i of a station from its word: false when the word is none of
 * that field (a number not whole, a priority token of another form). */
bool decode_field(int i, std::string_view w, CTY_data *city)
{
    switch (i) {
    case 0: copy_field(city->name, w, NAME_W); return true;
    case 1: copy_field(city->state, w, STATE_W); return true;
    case 2: copy_field(city->region, w, REGION_W); return true;
    case 3: copy_field(city->id, w, ID_W); return true;
    case 4: return decode_prior(w, city);
    case 5: return token_float(w, &city->lat);
    case 6: return token_float(w, &city->lon);
    case 7:
        if (!token_float(w, &city->el)) return false;
        if (city->el > MAX_ELEV) city->el = FMISS;
        return true;
    case 8: return token_int(w, &city->wmo);
    case 9: return token_int(w, &city->num);
    }
    return false;
}

/* One word of the database, with its line and whether it begins it. */
struct StationWord {
    std::string text;
    long line = 0;
    bool first = false;
};

/* The text of an open database as its reader goes through it: its words,
 * those read ahead and not used yet, and the line whose remaining words
 * are passed over after the record in it was dropped. */
struct StationText {
    TextSource t;
    std::deque<StationWord> ahead;
    long skip_line = 0;
};

/* The database text being read by CTY_read (one open at a time), and
 * the stations read from it since it was opened or rewound. */
StationText city_text;
long city_read = 0;

/* Whether the open database was named as holding no station. */
bool city_empty_named = false;

/* Starts reading f as name from its beginning. */
void station_text_open(StationText &s, FILE *f, const std::string &name, const char *func)
{
    s = StationText{};
    text_open(s.t, f, name.c_str(), func, MAX_LINE);
}

/* The next word: 1; 0 at the end; -1 for a damaged line, named and
 * passed over. */
int next_word(StationText &s, StationWord *w)
{
    for (;;) {
        if (!s.ahead.empty()) {
            *w = std::move(s.ahead.front());
            s.ahead.pop_front();
        } else {
            std::string_view v;
            const int got = text_word(s.t, &v);
            if (got != 1) return got;
            *w = StationWord{std::string(v), s.t.line_no, text_word_first(s.t, v)};
        }
        if (w->line != s.skip_line) return 1;
    }
}

/* Reads the open database (when it is read) from its beginning. */
void restart_text()
{
    station_text_open(city_text, city_file && !city_written ? city_file.get() : nullptr, city_name, "CTY_read");
    city_read = 0;
}

/* Names a station record of n fields that began on line and lay on one
 * line or on several. */
void name_count(TextSource &t, long line, size_t n, bool one_line)
{
    text_damaged_at(t, line, std::string(one_line ? "Line of " : "Record of ") + std::to_string(n) +
                            (n == 1 ? " field, not " : " fields, not ") + std::to_string(NUM_FIELDS));
}

/* Names the word that field i could not take, on the text's line. */
void name_field(TextSource &t, int i, std::string_view w)
{
    float f = 0;
    int n = 0;
    if (i >= 5 && i <= 7) text_float(t, w, &f);
    else if (i >= 8) text_int(t, w, &n);
    else text_damaged(t, "Not a priority: " + quoted_word(w));
}

/* Reads the next station of the database into city: 1, or 0 at its end.
 * A record is ten words that begin a line; line ends are blanks like
 * any other, so a record may go on over further lines, but its last
 * field ends its line.  What the format never allows is named with the
 * file and line and the record dropped, and the reading goes on:
 * - a word that is not its field ("43,13", "nan", a priority "58"): its
 *   record, when it began on that line, with the rest of the line; when
 *   it began on an earlier line, that record was cut short ("Line of 6
 *   fields, not 10") and the next record begins with this line;
 * - an eleventh word on the line of the tenth ("43 .13" is two);
 * - a damaged line (a NUL byte, overlong, last without its newline),
 *   with the record it is in;
 * - a record the end of the text cuts. */
int read_station(StationText &s, CTY_data *city)
{
    std::vector<StationWord> words;
    clear_record(city);
    for (;;) {
        StationWord w;
        const int got = next_word(s, &w);
        if (got <= 0) {
            if (!words.empty()) name_count(s.t, words[0].line, words.size(), words.back().line == words[0].line);
            if (got == 0) return 0;
            words.clear();
            clear_record(city);
            continue;
        }
        const int i = static_cast<int>(words.size());
        if (i == 0 && !w.first) continue;   /* never: records begin a line */
        if (!decode_field(i, w.text, city)) {
            const long begun = words.empty() ? w.line : words[0].line;
            if (w.line == begun) {
                name_field(s.t, i, w.text);
                s.skip_line = w.line;
            } else {
                /* the record ends before this line, which begins the next */
                size_t k = 0;
                while (k < words.size() && words[k].line < w.line) k++;
                name_count(s.t, begun, k, words[k - 1].line == begun);
                s.ahead.push_front(std::move(w));
                for (size_t j = words.size(); j-- > k;) s.ahead.push_front(std::move(words[j]));
            }
            words.clear();
            clear_record(city);
            continue;
        }
        words.push_back(std::move(w));
        if (words.size() < static_cast<size_t>(NUM_FIELDS)) continue;

        /* the tenth field ends its line */
        StationWord after;
        const int more = next_word(s, &after);
        if (more == 1 && !after.first) {
            const long last = words.back().line;
            size_t n = text_fields(s.t.line, SIZE_MAX, nullptr).size();
            for (const StationWord &x : words)
                if (x.line != last) n++;
            name_count(s.t, words[0].line, n, last == words[0].line);
            s.skip_line = last;
            words.clear();
            clear_record(city);
            continue;
        }
        if (more == 1) s.ahead.push_front(std::move(after));
        return 1;
    }
}

/* The WMO number as five digits with leading zeros; empty when missing. */
std::string wmo_text(int wmo)
{
    if (wmo == MISSING) return "";
    char buf[16];
    snprintf(buf, sizeof buf, "%05d", wmo);
    return buf;
}

bool iequal(const std::string &a, const char *b) { return stricmp(a.c_str(), b) == 0; }

/* Whether text begins with a non-empty prefix, without regard to case. */
bool istarts(const char *text, const std::string &prefix)
{
    return strnicmp(text, prefix.c_str(), static_cast<int>(prefix.size())) == 0;
}

/* ---- Selection items ---- */

/* The comparison a condition word asks for. */
enum class Cmp { eq, le, ge };

/* What a condition word tests. */
enum class Field { name, state, state_word, region, region_word, id, range, prior, lat, lon, elev, wmo };

/* Condition keywords in the order they are tried.  A keyword ending in
 * '=', '<' or '>' carries its value in the same word; "ST", "CN" and
 * "RA<" take the following word(s) as values. */
struct Condition {
    const char *word;
    Field field;
    Cmp cmp;
};

const Condition conditions[] = {
    {"Name=", Field::name,        Cmp::eq},
    {"ST=",   Field::state,       Cmp::eq},
    {"ST",    Field::state_word,  Cmp::eq},
    {"CN=",   Field::region,      Cmp::eq},
    {"CN",    Field::region_word, Cmp::eq},
    {"ID=",   Field::id,          Cmp::eq},
    {"RA<",   Field::range,       Cmp::le},
    {"P=",    Field::prior,       Cmp::eq},
    {"P<",    Field::prior,       Cmp::le},
    {"P>",    Field::prior,       Cmp::ge},
    {"Lat=",  Field::lat,         Cmp::eq},
    {"Lat<",  Field::lat,         Cmp::le},
    {"Lat>",  Field::lat,         Cmp::ge},
    {"Lon=",  Field::lon,         Cmp::eq},
    {"Lon<",  Field::lon,         Cmp::le},
    {"Lon>",  Field::lon,         Cmp::ge},
    {"Elev=", Field::elev,        Cmp::eq},
    {"Elev<", Field::elev,        Cmp::le},
    {"Elev>", Field::elev,        Cmp::ge},
    {"WMO=",  Field::wmo,         Cmp::eq},
    {"WMO<",  Field::wmo,         Cmp::le},
    {"WMO>",  Field::wmo,         Cmp::ge},
};

/* Beginnings that make an item a condition item for identifier-only
 * tests. */
const char *const condition_prefixes[] = {
    "Name=", "ST=", "ST:", "CN=", "CN:", "ID=", "RA<", "P=", "P<", "P>",
    "Lat=", "Lat<", "Lat>", "Lon=", "Lon<", "Lon>", "Elev=", "Elev<", "Elev>",
    "WMO=", "WMO<", "WMO>",
};

/* The one rule that tells the two kinds of item apart: an item that
 * begins with a condition keyword is a condition throughout, every one of
 * its ':'-separated words a condition.  Any other item names a station,
 * by its text up to its first ':'; what follows moves or relabels that
 * station on the station plot ("KATL:33.0:-84.0:Moved_here"). */
bool is_condition_item(const char *item)
{
    for (const char *p : condition_prefixes)
        if (strnicmp(item, p, static_cast<int>(std::strlen(p))) == 0) return true;
    return false;
}

/* The text of a station item that names its station. */
std::string station_part(const char *item)
{
    const char *colon = std::strchr(item, ':');
    return colon ? std::string(item, static_cast<size_t>(colon - item)) : std::string(item);
}

template <typename T> bool compare(T have, Cmp cmp, T want)
{
    switch (cmp) {
    case Cmp::eq: return have == want;
    case Cmp::le: return have <= want;
    case Cmp::ge: return have >= want;
    }
    return false;
}

/* A position, elevation or WMO number the record lacks passes no
 * comparison: a missing value is no value below or above another. */
bool float_test(float have, Cmp cmp, const std::string &value)
{
    float want;
    if (have == FMISS || !token_float(value, &want)) return false;
    return compare(have, cmp, want);
}

bool int_test(int have, Cmp cmp, const std::string &value)
{
    int want;
    if (have == MISSING || !token_int(value, &want)) return false;
    return compare(have, cmp, want);
}

/* "IL_US": state and country, each padded to two characters. */
std::string state_region(const CTY_data *city)
{
    char buf[8];
    snprintf(buf, sizeof buf, "%2.2s_%2.2s", city->state, city->region);
    return buf;
}

/* Tests the word words[k] of one item; k moves past the values a
 * condition takes.  False when the word fails or is no condition. */
bool word_passes(const std::vector<std::string> &words, size_t &k, const CTY_data *city)
{
    const std::string &word = words[k];
    for (const Condition &c : conditions) {
        bool bare = c.field == Field::state_word || c.field == Field::region_word;
        if (bare ? !iequal(word, c.word) : !istarts(word.c_str(), c.word)) continue;
        std::string value = word.substr(std::strlen(c.word));
        switch (c.field) {
        case Field::name: return !value.empty() && istarts(city->name, value);
        case Field::state:
            if (word.size() == 5) return iequal(value, city->state);
            if (word.size() == 8) return iequal(value, state_region(city).c_str());
            return false;
        case Field::state_word:
            if (++k >= words.size()) return false;
            if (words[k].size() == 2) return iequal(words[k], city->state);
            if (words[k].size() == 5) return iequal(words[k], state_region(city).c_str());
            return false;
        case Field::region: return iequal(value, city->region);
        case Field::region_word:
            if (++k >= words.size()) return false;
            return iequal(words[k], city->region);
        case Field::id: return iequal(value, city->id);
        case Field::range: {
            if (k + 2 >= words.size()) return false;
            float lat, lon, range;
            const std::string &lon_word = words[++k];
            const std::string &range_word = words[++k];
            if (!token_float(value, &lat) || !token_float(lon_word, &lon) || !token_float(range_word, &range))
                return false;
            if (city->lat == FMISS || city->lon == FMISS) return false;
            return calc_earth_dist(lat, lon, city->lat, city->lon) <= range;
        }
        case Field::prior: return int_test(city->prior, c.cmp, value);
        case Field::lat: return float_test(city->lat, c.cmp, value);
        case Field::lon: return float_test(city->lon, c.cmp, value);
        case Field::elev: return float_test(city->el, c.cmp, value);
        case Field::wmo:
            if (c.cmp == Cmp::eq) return city->wmo != MISSING && value == wmo_text(city->wmo);
            return int_test(city->wmo, c.cmp, value);
        }
    }
    return false;
}

/* Whether one selection item selects the record. */
bool item_selects(const char *item, const CTY_data *city)
{
    const bool condition = is_condition_item(item);
    const std::string text = condition ? std::string(item) : station_part(item);
    if (text.empty()) return false;
    /* The whole item as a WMO number, an identifier or a name beginning. */
    if (text.size() == 5 && city->wmo != MISSING && text == wmo_text(city->wmo)) return true;
    if (iequal(text, city->id)) return true;
    if (text.size() > 4 && istarts(city->name, text)) return true;
    if (!condition) return false;

    int argc = 0;
    char **argv = nullptr;
    if (parse_string(item, ':', &argc, &argv) != 0) return false;
    std::vector<std::string> words(argv, argv + argc);
    free_parsed_array(argc, argv);
    for (size_t k = 0; k < words.size(); k++)
        if (!word_passes(words, k, city)) return false;
    return true;
}

/* The database name every open uses: resource city_file, else the
 * caller's name, else "sao.cty", in file_path; false for "none". */
bool database_name(const char *city_file_name, char *filename)
{
    const char *res = RES_get("city_file");
    const char *name;
    if (res && *res) {
        if (stricmp(res, "none") == 0) return false;
        name = res;
    } else {
        name = city_file_name && *city_file_name ? city_file_name : "sao.cty";
    }
    FILE_add_path(RES_get("file_path"), name, filename);
    return true;
}

/* ---- Stations of point records ---- */

/* A point record carries only an identifier and perhaps a position: its
 * conditions are judged on the database's record of that identifier.  The
 * database is read whole at the first such test and again when its name,
 * size or time changes; a file that does not open is reported once. */
struct Lookup {
    std::string file;          /* the database read; empty before any */
    long size = -1;
    time_t mtime = -1;
    std::unordered_map<std::string, CTY_data> by_id;   /* upper-case identifier: first record */
};
Lookup lookup;

std::string upper(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void load_lookup()
{
    char filename[FILE_NAME_LEN];
    if (!database_name(nullptr, filename)) {
        lookup = Lookup{};
        return;
    }
    const long size = FILE_size(filename);
    const time_t mtime = FILE_modtime(filename);
    if (lookup.file == filename && lookup.size == size && lookup.mtime == mtime) return;
    lookup = Lookup{filename, size, mtime, {}};
    FilePtr f(FILE_open(filename, "r"));
    if (!f) {
        MESS_print(M_warn, "CTY_report_cmp: Database file not found: %s\n", FILE_shown_name(filename).c_str());
        return;
    }
    StationText text;
    station_text_open(text, f.get(), filename, "CTY_report_cmp");
    CTY_data city;
    while (read_station(text, &city) == 1) lookup.by_id.emplace(upper(city.id), city);
}

/* The record a condition on a point record is judged on: the database's
 * record of the identifier, or one of the identifier alone (no state,
 * priority or WMO number to pass a test); the point's own position, where
 * it has one, is the station's. */
CTY_data point_station(const char *id, float lat, float lon)
{
    load_lookup();
    CTY_data city;
    clear_record(&city);
    city.prior = MISSING;
    auto it = lookup.by_id.find(upper(id));
    if (it != lookup.by_id.end()) city = it->second;
    else copy_field(city.id, id, ID_W);
    if (lat != FMISS && lon != FMISS && std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90) {
        city.lat = lat;
        city.lon = lon;
    }
    return city;
}

} // namespace

/* ---- Opening and reading ---- */

int CTY_open(const char *filename, int f_access, int f_type)
{
    open_refusal = nullptr;
    if (!filename || (f_access != 0 && f_access != 1)) return -1;
    /* a database written here is an output as any other: made whole
     * beside its name, and never through another user's link or pipe; one
     * read is a regular file (or a command or standard input the user
     * names), never a device that reads for ever or a named pipe that
     * holds the open */
    FILE *f = nullptr;
    if (f_access == 1)
        f = FILE_out_open(filename, "w");
    else if (*filename == '|' || FILE_is_stdio(filename))
        f = FILE_open(filename, "r");
    else
        f = FILE_open_regular(filename, &open_refusal);
    if (!f) return -1;
    release_city();
    city_file.reset(f);
    city_written = f_access == 1;
    city_name = filename;
    file_type = f_type;
    city_empty_named = false;
    restart_text();
    return city_written ? FILE_out_fileno(f) : fileno(f);
}

int CTY_getinfo(int, CTY_info *info)
{
    if (!city_file) return -1;
    rewind(city_file.get());
    restart_text();
    if (info) info->dtype = file_type;
    return 0;
}

int CTY_rewind(int)
{
    if (!city_file) return -1;
    rewind(city_file.get());
    restart_text();
    return 0;
}

int CTY_close(int)
{
    if (!city_file) return -1;
    return release_city();
}

int CTY_read(int, CTY_data *city)
{
    if (!city_file || !city) return -1;
    /* the caller's record keeps the last station read when none is left */
    CTY_data next;
    if (read_station(city_text, &next) != 1) {
        /* a database of no station gives every reader none (the station
         * plot nothing, a lookup no station for any text): say so, once */
        if (city_read == 0 && !city_written && !city_empty_named) {
            city_empty_named = true;
            input_damaged("CTY_read", city_text.t.name.c_str(), 0, "No stations in the file");
        }
        return -1;
    }
    *city = next;
    city_read++;
    return NUM_FIELDS;
}

int CTY_data_init(CTY_data *data)
{
    data->name[0] = '\0';
    data->id[0] = '\0';
    data->wmo = MISSING;
    data->lat = data->lon = data->el = FMISS;
    return 0;
}

int CTY_open_file(const char *city_file_name, int *num_stats)
{
    char filename[FILE_NAME_LEN];
    if (!database_name(city_file_name, filename)) return -1;

    long size = FILE_size(filename);
    long count = size > 0 ? std::min<long>(size / LINE_BYTES, MAX_STATIONS) : 0;
    if (num_stats) *num_stats = static_cast<int>(count);

    cty_fd = CTY_open(filename, 0, 0);
    if (cty_fd == -1 && open_refusal)
        MESS_print(M_warn, "CTY_open_file: Database file %s is not read: %s\n", FILE_shown_name(filename).c_str(),
                   open_refusal);
    else if (cty_fd == -1)
        MESS_print(M_warn, "CTY_open_file: Database file not found: %s\n", FILE_shown_name(filename).c_str());
    return cty_fd;
}

/* ---- Lookups ---- */

int CTY_get(const char *city_file_name, const char *id, CTY_data *data)
{
    int num;
    int fd = CTY_open_file(city_file_name, &num);
    if (fd == -1) return 0;
    if (!id) {
        CTY_close(fd);
        return 0;
    }
    MESS_print(M_mess, "Searching the city database file for: %s ...\n", shown_word(id ? id : "").c_str());
    CTY_rewind(fd);
    int found = 0;
    while (!found && CTY_read(fd, data) > 0) {
        found = stricmp(id, data->id) == 0 || stricmp(id, data->name) == 0
                || (data->wmo != MISSING && wmo_text(data->wmo) == id);
    }
    CTY_close(fd);
    return found;
}

int CTY_get_loc(const char *city_file_name, const char *id, float *lat, float *lon)
{
    CTY_data data;
    CTY_data_init(&data);
    if (!CTY_get(city_file_name, id, &data)) return 0;
    *lat = data.lat;
    *lon = data.lon;
    return 1;
}

/* ---- Selection ---- */

int CTY_data_cmp(int numid, const char *const *ids, const CTY_data *data)
{
    if (numid <= 0 || !ids) return 1;
    for (int i = 0; i < numid; i++)
        if (ids[i] && item_selects(ids[i], data)) return i;
    return -1;
}

const char *CTY_item_extra(const char *item)
{
    if (!item || is_condition_item(item)) return nullptr;
    const char *colon = std::strchr(item, ':');
    return colon ? colon + 1 : nullptr;
}

int CTY_report_cmp(int numid, const char *const *ids, const char *id, float lat, float lon)
{
    if (numid <= 0 || !ids) return 1;
    if (!id) return -1;
    bool looked = false;
    CTY_data city;
    for (int i = 0; i < numid; i++) {
        if (!ids[i]) continue;
        if (!is_condition_item(ids[i])) {
            /* the whole identifier: a point record's may be longer than a
             * database record holds */
            const std::string part = station_part(ids[i]);
            if (!part.empty() && stricmp(part.c_str(), id) == 0) return i;
            continue;
        }
        if (!looked) city = point_station(id, lat, lon);
        looked = true;
        if (item_selects(ids[i], &city)) return i;
    }
    return -1;
}

int CTY_id_cmp(const char *ids, const char *id)
{
    if (!ids) return 0;
    return CTY_report_cmp(1, &ids, id, FMISS, FMISS) >= 0 ? 1 : 0;
}

int CTY_ids_cmp(int numid, const char *const *ids, const char *id)
{
    return CTY_report_cmp(numid, ids, id, FMISS, FMISS) >= 0 ? 1 : 0;
}
