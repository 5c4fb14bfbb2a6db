/* Station database ("city file"): the reader of its one-station-a-line
 * records (CTY_data), the lookup of one station by identifier, name or WMO
 * number, and the station selection items of the resource identifier,
 * for database records and for point records that carry an identifier.
 * State: the one open database stream, the type it was opened with, the
 * handle of the last CTY_open_file, and the stations by identifier that
 * the conditions on point records read. */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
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

/* Ends the open stream: 0, or -1 when a written one failed. */
int release_city()
{
    if (!city_written) {
        city_file.reset();
        return 0;
    }
    city_written = false;
    return FILE_out_close(city_file.release());
}

/* The file type given to the last successful CTY_open; 1 before any. */
int file_type = 1;

/* The handle returned by the last CTY_open_file (-1: none). */
int cty_fd = -1;

/* The name the open database was opened with and the lines read from it
 * since the open or the last rewind, for naming a damaged line. */
std::string city_name;
long city_line = 0;

/* A station line is about this long: a file's station count is estimated
 * from its size, and the estimate sizes hash tables, hence the cap. */
constexpr long LINE_BYTES = 59;
constexpr int MAX_STATIONS = 4000;

/* Longest line read: a station line is under a tenth of it, and a longer
 * one (named as damaged) cannot grow the buffer without bound. */
constexpr size_t MAX_LINE = 1024;

/* Widths of the text fields (their buffers hold one more), and of the
 * priority token: an optional '*', a digit, an optional '*'. */
constexpr int NAME_W = 20, STATE_W = 2, REGION_W = 2, ID_W = 9, PRIOR_W = 4;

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

/* Fills the record from the words of one line; returns the number of
 * fields read, stopping at the first that does not convert. */
int decode_record(const std::vector<std::string_view> &words, CTY_data *city)
{
    int n = static_cast<int>(std::min(words.size(), static_cast<size_t>(NUM_FIELDS)));
    for (int i = 0; i < n; i++) {
        std::string_view w = words[i];
        bool ok = true;
        switch (i) {
        case 0: copy_field(city->name, w, NAME_W); break;
        case 1: copy_field(city->state, w, STATE_W); break;
        case 2: copy_field(city->region, w, REGION_W); break;
        case 3: copy_field(city->id, w, ID_W); break;
        case 4: ok = decode_prior(w, city); break;
        case 5: ok = token_float(w, &city->lat); break;
        case 6: ok = token_float(w, &city->lon); break;
        case 7:
            ok = token_float(w, &city->el);
            if (ok && city->el > MAX_ELEV) city->el = FMISS;
            break;
        case 8: ok = token_int(w, &city->wmo); break;
        case 9: ok = token_int(w, &city->num); break;
        }
        if (!ok) return i;
    }
    return n;
}

/* Empties a record before a line is read into it, so that the fields a
 * short or damaged line lacks are missing, not left from the station
 * before it. */
void clear_record(CTY_data *city)
{
    CTY_data_init(city);
    city->state[0] = city->region[0] = '\0';
    city->prior = 9;  /* least important */
    city->mos = city->ua = ' ';
    city->num = 0;
}

/* Decodes one line of the database into city: 1 for a whole station, 0
 * for a blank line, -1 for a damaged one, which is named with the file
 * and its line.  A station has its ten fields, each whole: a line cut
 * short ("-89.33" cut to "-89") or with a blank replaced ("43.13   -89.33"
 * become "43.13 8 -89.33") would give another position. */
int station_line(const std::string &line, CTY_data *city, const char *func, const char *name, long line_no)
{
    std::string what;
    const std::vector<std::string_view> words = line_fields(line, MAX_LINE, NUM_FIELDS, NUM_FIELDS, nullptr, &what);
    if (words.empty() && what.empty()) return 0;
    clear_record(city);
    if (what.empty()) {
        const int n = decode_record(words, city);
        if (n == NUM_FIELDS) return 1;
        what = "Bad field " + std::to_string(n + 1) + ": " + std::string(words[static_cast<size_t>(n)]);
    }
    input_damaged(func, name, line_no, what.c_str());
    clear_record(city);
    return -1;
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
        MESS_print(M_warn, "CTY_report_cmp: Database file not found: %s\n", filename);
        return;
    }
    std::string line;
    for (long line_no = 1; fget_textline(f.get(), line, MAX_LINE); line_no++) {
        CTY_data city;
        if (station_line(line, &city, "CTY_report_cmp", filename, line_no) == 1)
            lookup.by_id.emplace(upper(city.id), city);
    }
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
    if (!filename || (f_access != 0 && f_access != 1)) return -1;
    /* a database written here is an output as any other: made whole
     * beside its name, and never through another user's link or pipe */
    FILE *f = f_access == 0 ? FILE_open(filename, "r") : FILE_out_open(filename, "w");
    if (!f) return -1;
    release_city();
    city_file.reset(f);
    city_written = f_access == 1;
    city_name = filename;
    city_line = 0;
    file_type = f_type;
    return city_written ? FILE_out_fileno(f) : fileno(f);
}

int CTY_getinfo(int, CTY_info *info)
{
    if (!city_file) return -1;
    rewind(city_file.get());
    city_line = 0;
    if (info) info->dtype = file_type;
    return 0;
}

int CTY_rewind(int)
{
    if (!city_file) return -1;
    rewind(city_file.get());
    city_line = 0;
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
    /* One line is one record: a damaged line is named and passed over,
     * and the next read starts on the next line.  Blank lines are
     * skipped. */
    std::string line;
    do {
        if (!fget_textline(city_file.get(), line, MAX_LINE)) return -1;
        city_line++;
    } while (station_line(line, city, "CTY_read", city_name.c_str(), city_line) != 1);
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
    if (cty_fd == -1) MESS_print(M_warn, "CTY_open_file: Database file not found: %s\n", filename);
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
    MESS_print(M_mess, "Searching the city database file for: %s ...\n", id);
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
