/* Station tables on the current domain: one hash table of the stations of
 * the station database that lie on a domain, found by identifier, WMO
 * number, pseudo identifier or tenth-degree cell, each with an optional
 * block of user data (records stat_FULL_data and stat_XY_data).
 * State: the table, its type, the identifier type, the user-data size
 * and the function that fills a new block. */
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include "zemcty.h"

namespace {

/* The type of the last CTY_store (1 whole records, 2 located, 3 located
 * with cell keys); 0 before any. */
int store = 0;

/* How a located station is named: 0 identifier, 1 WMO text, 2 identifier
 * or pseudo identifier.  Set by CTY_set_id_type. */
int id_type = 0;

/* The station table; tab_size 0 while none is built. */
TAB_table city_tbl = {};

/* Bytes of user data each stored station gets (0: none), and the
 * function that fills a new block; set by their setters. */
int data_size = 0;
CTY_user_func enter_func = nullptr;

/* Priority limit when stat_prior sets none: every digit 0-9 passes. */
constexpr int NO_PRIOR_LIMIT = 10;

/* The position search looks at most this many tenth-degree rings out. */
constexpr int MAX_RINGS = 50;

/* A WMO number of 99999 marks a station that has none. */
constexpr int NO_WMO = 99999;

/* Key texts: a WMO text ("b" and five digits), a cell key (5 + 6
 * characters), with room for any int. */
constexpr int KEY_BUF = 32;

bool has_table() { return store >= 1 && store <= 3 && city_tbl.tab_size > 0; }

bool is_buoy(const CTY_data *d) { return std::strcmp(d->region, "B_") == 0; }

/* The WMO text of a station: five digits, after a 'b' for country "B_". */
void wmo_key(const CTY_data *d, char *buf)
{
    snprintf(buf, KEY_BUF, is_buoy(d) ? "b%05d" : "%05d", d->wmo);
}

/* The key of the tenth-degree cell nearest (lat10, lon10) tenths. */
void cell_key(float lat10, float lon10, char *buf)
{
    snprintf(buf, KEY_BUF, "%5.0f%6.0f", lat10, lon10);
}

/* An identifier that is empty or has '-' as its second character is none. */
bool has_id(const CTY_data *d) { return d->id[0] && d->id[1] != '-'; }

/* The identifier a located station is stored under, by the identifier type. */
void locate_id(const CTY_data *d, const char *wmo_text, char *out, size_t size)
{
    const char *id = d->id;
    char pseudo[KEY_BUF];
    if (id_type == 1) {
        if (d->wmo != NO_WMO && d->wmo != MISSING) id = wmo_text;
    } else if (!has_id(d)) {
        id = wmo_text;
        if (id_type == 2 && !is_buoy(d)) {
            wmo_to_id(pseudo, d->wmo);
            id = pseudo;
        }
    }
    strntcpy(out, id, static_cast<int>(size) - 1);
}

/* A new user-data block for a station, filled by the user-data function;
 * null when no size is set or memory runs out. */
void *new_block(CTY_data *d)
{
    if (data_size <= 0) return nullptr;
    char *block = static_cast<char *>(std::calloc(1, static_cast<size_t>(data_size)));
    if (block && enter_func) enter_func(d, block);
    return block;
}

/* The user-data pointer of a table record of the current type. */
void **block_of(char *record)
{
    if (store == 1) return &reinterpret_cast<stat_FULL_data *>(record)->ptr;
    return &reinterpret_cast<stat_XY_data *>(record)->ptr;
}

/* Stores one station that passed the filters. */
void enter_station(CTY_data *d, const char *wmo_text, float x, float y)
{
    void *block = new_block(d);
    int res = -1;
    if (store == 1) {
        stat_FULL_data rec{*d, block};
        res = TAB_enter(&city_tbl, reinterpret_cast<const char *>(&rec), d->id, wmo_text);
    } else {
        stat_XY_data rec{};
        locate_id(d, wmo_text, rec.locate.id, sizeof rec.locate.id);
        rec.locate.wmo = d->wmo;
        rec.locate.x = x;
        rec.locate.y = y;
        rec.locate.el = d->el;
        rec.locate.pr = d->prior;
        rec.ptr = block;
        const char *data = reinterpret_cast<const char *>(&rec);
        if (store == 2) {
            res = TAB_enter(&city_tbl, data, rec.locate.id, wmo_text);
        } else {
            char cell[KEY_BUF];
            cell_key(10 * d->lat, 10 * d->lon, cell);
            res = TAB_enter(&city_tbl, data, rec.locate.id, wmo_text, cell);
        }
    }
    /* A station that could not be entered is left out; its block too. */
    if (res != 0) std::free(block);
}

/* Releases the blocks and the table of the previous build, so that a new
 * build does not leave them unreachable. */
void release_table()
{
    if (city_tbl.tab_size > 0) {
        CTY_clear_data(0);
        TAB_clear(&city_tbl);
    }
}

bool all_digits(const char *s, int from, int to)
{
    for (int i = from; i < to; i++)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

/* The record of a station by the form of its name (see CTY_search). */
char *find_station(const char *id)
{
    if (!id || !has_table()) return nullptr;
    size_t len = std::strlen(id);
    if ((len == 5 && all_digits(id, 0, 5)) || (len == 6 && id[0] == 'b'))
        return TAB_search(&city_tbl, 2, id);
    if (len == 5 && std::isupper(static_cast<unsigned char>(id[0])) && all_digits(id, 2, 5)) {
        /* A pseudo identifier: looked up by its WMO number only. */
        int wmo;
        id_to_wmo(id, &wmo);
        char key[KEY_BUF];
        snprintf(key, sizeof key, "%5.5d", wmo);
        return TAB_search(&city_tbl, 2, key);
    }
    return TAB_search(&city_tbl, 1, id);
}

} // namespace

int CTY_get_prior()
{
    /* Only an absolute value ("7") is a limit: a signed step ("+2", "-1")
     * adjusts the plot priority of a domain and means nothing here. */
    const char *text = RES_get("stat_prior");
    if (!text || !std::isdigit(static_cast<unsigned char>(text[0]))) return NO_PRIOR_LIMIT;
    return std::atoi(text);
}

int CTY_store(const char *city_file, int type, Domain *domain, int prior)
{
    release_table();
    store = type;
    int count = 0;
    int fd = CTY_open_file(city_file, &count);
    if (fd == -1) return 0;
    MAP_domain(domain);
    MESS_print(M_mess, "Reading the city database file...\n");

    int numid = 0;
    char **ids = nullptr;
    parse_string(RES_get("identifier"), ',', &numid, &ids);
    int nsel = numid == 1 && stricmp(ids[0], "all") == 0 ? 0 : numid;

    if (prior == MISSING) prior = CTY_get_prior();
    CTY_rewind(fd);

    static const int keys_of_type[] = {0, 2, 2, 3};
    static const int size_of_type[] = {0, sizeof(stat_FULL_data), sizeof(stat_XY_data), sizeof(stat_XY_data)};
    bool keep = type >= 1 && type <= 3;
    /* A database under 59 bytes estimates no station, but a table needs
     * at least one bucket. */
    if (keep && TAB_create(&city_tbl, count > 0 ? count : 1, size_of_type[type], keys_of_type[type]) != 0) {
        TAB_clear(&city_tbl);
        keep = false;
    }

    CTY_data d;
    CTY_data_init(&d);
    while (CTY_read(fd, &d) > 0) {
        if (d.prior > prior) continue;
        char wmo_text[KEY_BUF];
        wmo_key(&d, wmo_text);
        if (CTY_data_cmp(nsel, ids, &d) == -1) continue;
        float x, y;
        if (!MAP_tran(d.lat, d.lon, &x, &y) || !MAP_in_grid_domain(x, y)) continue;
        if (keep) enter_station(&d, wmo_text, x, y);
    }
    free_parsed_array(numid, ids);
    return fd;
}

int CTY_search(const char *id, void *data)
{
    char *rec = find_station(id);
    if (!rec) return 0;
    if (!data) return 1;
    if (store == 1)
        std::memcpy(data, &reinterpret_cast<stat_FULL_data *>(rec)->data, sizeof(CTY_data));
    else
        std::memcpy(data, &reinterpret_cast<stat_XY_data *>(rec)->locate, sizeof(CTY_locate));
    return 1;
}

int CTY_search_loc(float lat, float lon, CTY_locate *data)
{
    if (store != 3 || !has_table()) return 0;
    float a = 10 * lat, b = 10 * lon;
    /* Square rings of tenth-degree cells from the inside out.  On ring i
     * each side takes 2i cells, the four sides turning the same way, so
     * every cell of the ring, corners included, is probed exactly once. */
    for (int i = 0; i < MAX_RINGS; i++) {
        for (int j = i == 0 ? 0 : 1 - i; j <= i; j++) {
            const float cells[4][2] = {
                {a + i, b + j},  /* north side */
                {a - j, b + i},  /* east side */
                {a - i, b - j},  /* south side */
                {a + j, b - i},  /* west side */
            };
            int sides = i == 0 ? 1 : 4;
            for (int s = 0; s < sides; s++) {
                char key[KEY_BUF];
                cell_key(cells[s][0], cells[s][1], key);
                char *rec = TAB_search(&city_tbl, 3, key);
                if (rec) {
                    *data = reinterpret_cast<stat_XY_data *>(rec)->locate;
                    return 1;
                }
            }
        }
    }
    return 0;
}

void *CTY_get_data(const char *id)
{
    if (!id || !has_table()) return nullptr;
    size_t len = std::strlen(id);
    char *rec;
    if (len == 5 && std::isdigit(static_cast<unsigned char>(id[0])))
        rec = TAB_search(&city_tbl, 2, id);
    else if (len == 4 && id[0] >= 'a' && id[0] <= 'z')
        rec = TAB_search(&city_tbl, 2, id);
    else
        rec = TAB_search(&city_tbl, 1, id);
    return rec ? *block_of(rec) : nullptr;
}

void *CTY_next_data(int next)
{
    if (!has_table()) return nullptr;
    if (next == 0) TAB_first(&city_tbl);
    char *rec = TAB_next(&city_tbl);
    return rec ? *block_of(rec) : nullptr;
}

int CTY_clear_data(int flag)
{
    if (!has_table()) return 0;
    TAB_first(&city_tbl);
    while (char *rec = TAB_next(&city_tbl)) {
        void **block = block_of(rec);
        if (!*block) continue;
        if (flag == 0) {
            std::free(*block);
            *block = nullptr;
        } else {
            *static_cast<char *>(*block) = 0;
        }
    }
    return 0;
}

int CTY_clear()
{
    TAB_clear(&city_tbl);
    return 0;
}

TAB_table *CTY_get_table() { return &city_tbl; }

int CTY_data_size(int size)
{
    data_size = size;
    return 0;
}

int CTY_get_data_size() { return data_size; }

int CTY_enter_func(CTY_user_func func)
{
    enter_func = func;
    return 0;
}

int CTY_set_id_type(int type)
{
    id_type = type;
    return 0;
}

int CTY_make_entry_simple(const char *id, const char *wmo)
{
    if (store != 1 || !has_table() || !id || !wmo) return 0;
    CTY_data d{};
    CTY_data_init(&d);
    d.mos = d.ua = ' ';
    snprintf(d.id, sizeof d.id, "%s", id);
    /* The number of a WMO text, after the 'b' of a buoy's. */
    const char *digits = wmo[0] == 'b' ? wmo + 1 : wmo;
    int number;
    auto [end, ec] = std::from_chars(digits, digits + std::strlen(digits), number);
    if (ec == std::errc() && end != digits) d.wmo = number;
    void *block = new_block(&d);
    stat_FULL_data rec{d, block};
    if (TAB_enter(&city_tbl, reinterpret_cast<const char *>(&rec), id, wmo) != 0) std::free(block);
    return 0;
}
