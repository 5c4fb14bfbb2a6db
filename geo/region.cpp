/* Domain strings and regions.
 * Turns domain strings ("proj:plat:plon,clat,clon,nx,ny,dx,dy", stations,
 * region names) into Domain records and back, and keeps the region menu
 * read from the region file "zem.reg" with the built-in regions, the region
 * prompt switch and the nesting depth of region look-ups. */
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zem.h"
#include "zemcty.h"
#include "core_int.h"

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

/* Message levels of the decoder's traces and of unreadable region files. */
constexpr M_type M_TRACE = 0x40000000;
constexpr M_type M_FILE_TRACE = 0x80000000;

/* Region menu: 23 rows; at most 19 regions (rows 1-19) come from a file,
 * the row after the last one ends the table. */
constexpr int MENU_ROWS = 23;
constexpr int FILE_ROWS = 20;
/* A description is cut at 20 characters in the menu. */
constexpr int DESC_LEN = 20;
/* An answer word longer than a menu answer (19) could not be typed or
 * read back, so such a region stays out of the menu. */
constexpr int ABBR_LEN = 19;
/* Longest region-file line read; a longer one is damaged. */
constexpr size_t LINE_LEN = 500;
/* Region look-ups nest when a region's domain string names another region
 * or file; deeper chains are taken as a loop. */
constexpr int MAX_NEST = 8;

/* Default size and spacing of a domain given by its centre. */
constexpr int DEF_NX = 25;
constexpr int DEF_NY = 17;
constexpr float DEF_SPACING = 1.2f;

/* Menu texts of file regions; rows of reg_menu point into them. */
char menu_names[FILE_ROWS][DESC_LEN + 1];
char menu_abbrs[FILE_ROWS][ABBR_LEN + 1];

/* The region menu; the first DOM_read_menu empties rows 1-19, every read
 * refills them from row 1 on. */
MENU_item reg_menu[MENU_ROWS] = {
    {"Return to previous menu", "back", 0, {1}},
    {"Contiguous US",           "us",   1, {1}},
    {"New England",             "ne",   1, {1}},
    {"Atlantic",                "at",   1, {1}},
    {"Southeastern",            "se",   1, {1}},
    {"Midwestern",              "mw",   1, {1}},
    {"Southern Plains",         "sp",   1, {1}},
    {"Northwestern",            "nw",   1, {1}},
    {"Southwestern",            "sw",   1, {1}},
    {"Variable",                "var",  1, {1}},
};

/* Menu variant shown by the region prompt. */
int reg_menu_type = 0;

/* 0 until a region file was read into the menu, then the row after its
 * last region. */
int num_regs = 0;

/* 1 while the region prompt is active; turned off by DOM_set_prompt_region
 * and by the first domain taken from the resources. */
int prompt_region = 1;

/* Set once the built-in menu rows have been emptied by DOM_read_menu. */
bool menu_emptied = false;

/* Depth of nested region look-ups in the decoder. */
int nest_depth = 0;

/* ---- built-in regions ---- */

struct Region {
    const char *name;
    float clat, clon;  /* centre, degrees; missing: asked for */
    float spacing;     /* dx = dy, 100 km */
};

/* All polar stereographic, 25 by 17 points, origin longitude at the centre. */
const Region regions[] = {
    {"us",  39,    -97,   2.3f},
    {"ne",  42,    -76,   0.9f},
    {"at",  37,    -82,   0.9f},
    {"se",  31,    -88,   1.1f},
    {"mw",  43,    -93,   1.1f},
    {"sp",  32.5f, -100,  1.2f},
    {"nw",  44,    -112,  1.0f},
    {"sw",  37,    -112,  1.0f},
    {"var", FMISS, FMISS, DEF_SPACING},
};

/* ---- patterns ---- */

/* Defaults a pattern applies after it matched. */
enum {
    SET_PS = 1,       /* polar stereographic */
    SET_GRID = 2,     /* nx 25, ny 17 */
    SET_DY_DX = 4,    /* dy = dx */
    SET_SPACING = 8,  /* dx = dy = 1.2 */
    SET_BY_CODE = 16, /* size words take nx, ny from the centre items */
    SET_REGION = 32,  /* the result is 2 */
};

struct Pattern {
    bool size_word;  /* tried only when the first item is "size" */
    int kinds[8];    /* item kinds, 0 ends the list */
    int defaults;
    const char *trace;
};

/* Tried in this order; the first pattern that converts every item wins. */
const Pattern patterns[] = {
    {true,  {1, 7, 8},                     0,                              "%2d proj,nx,ny\n"},
    {false, {1, 3, 5, 6, 7, 8, 9, 10},     0,                              "%2d proj,plon,clat,clon,nx,ny,dx,dy\n"},
    {false, {1, 5, 6, 7, 8, 9, 10},        0,                              "%2d proj,clat,clon,nx,ny,dx,dy\n"},
    {false, {1, 3, 5, 6, 9, 10},           SET_GRID,                       "%2d proj,plon,clat,clon,dx,dy\n"},
    {false, {1, 5, 6, 7, 8, 9},            SET_DY_DX,                      "%2d proj,clat,clon,nx,ny,dx\n"},
    {false, {5, 6, 7, 8, 9, 10},           SET_PS,                         "%2d clat,clon,nx,ny,dx,dy\n"},
    {false, {1, 5, 6, 9, 10},              SET_GRID,                       "%2d proj,clat,clon,dx,dy\n"},
    {false, {5, 6, 7, 8, 9},               SET_PS | SET_DY_DX,             "%2d clat,clon,nx,ny,dx\n"},
    {false, {1, 5, 6, 9},                  SET_GRID | SET_DY_DX,           "%2d proj,clat,clon,dx\n"},
    {false, {5, 6, 7, 8},                  SET_PS | SET_SPACING,           "%2d clat,clon,nx,ny\n"},
    {false, {5, 6, 9},                     SET_PS | SET_GRID | SET_DY_DX,  "%2d clat,clon,dx\n"},
    {false, {1, 5, 6},                     SET_BY_CODE,                    "%2d proj,clat,clon\n"},
    {false, {5, 6},                        SET_PS | SET_GRID | SET_SPACING, "%2d clat,clon\n"},
    {false, {4},                           SET_PS | SET_GRID | SET_SPACING, "%2d id:###\n"},
    {false, {11},                          SET_REGION,                     "%2d reg:REG\n"},
};

bool missing(float v) { return v == FMISS; }

/* ---- item conversion ---- */

/* A number item: the whole item a finite number ("-9O", "1..1" or
 * "40.5x" is none, where its leading digits would give another domain);
 * an empty item leaves the member missing. */
bool float_item(const char *text, float *value)
{
    return !*text || token_float(text, value);
}

/* A count item: the whole item an integer ("17.5" is none). */
bool int_item(const char *text, int *value)
{
    return !*text || token_int(text, value);
}

/* An origin field: its number, 0 when it is empty. */
bool origin_field(const std::string &text, float *value)
{
    if (text.empty()) {
        *value = 0;
        return true;
    }
    return token_float(text, value);
}

/* Projection parameters after the origin. */
constexpr size_t PROJ_PARAMS = 4;

/* Projection item: word[:e]:plat:plon:param0:...:param3, or word:plon;
 * every field given wholly a number, an empty parameter left missing. */
bool proj_item(const char *text, Domain *d)
{
    int argc = 0;
    char **argv = nullptr;
    if (parse_string(text, ':', &argc, &argv) != 0) return false;
    const std::vector<std::string> fields(argv, argv + argc);
    free_parsed_array(argc, argv);
    int code = DOM_proj_str(fields[0].c_str());
    if (code == -1) {
        d->proj = PROJ_pstereo;
        return false;
    }
    d->proj = code;
    if (fields.size() == 2) return origin_field(fields[1], &d->plon);
    size_t i = 1;
    if (i < fields.size() && fields[i] == "e") {
        d->ellipse = 1;
        i++;
    }
    if (i < fields.size() && !origin_field(fields[i++], &d->plat)) return false;
    if (i < fields.size() && !origin_field(fields[i++], &d->plon)) return false;
    /* a field past the last parameter is none of the item's */
    if (fields.size() - i > PROJ_PARAMS) return false;
    for (size_t p = 0; i < fields.size(); p++, i++)
        if (!fields[i].empty() && !token_float(fields[i], &d->param[p])) return false;
    return true;
}

bool is_station_item(const char *text) { return strnicmp(text, "id:", 3) == 0; }

/* Station item: "id:" and an identifier, or "id:" file ':' identifier. */
bool station_item(const char *text, Domain *d)
{
    if (!is_station_item(text)) return false;
    std::string rest(text + 3);
    std::string file;
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        file = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    if (rest.empty()) return false;
    /* a domain string read from a data file must not run a command or
     * read the terminal (the database opens only a regular file else) */
    if (!file.empty() && (file[0] == '|' || FILE_is_stdio(file.c_str()))) {
        MESS_print(M_warn, "DOM_decode: Station file %s is not read: it is not a regular file\n",
                   FILE_shown_name(file.c_str()).c_str());
        return false;
    }
    float lat = FMISS, lon = FMISS;
    if (!CTY_get_loc(file.empty() ? nullptr : file.c_str(), rest.c_str(), &lat, &lon)) return false;
    d->clat = lat;
    d->clon = lon;
    return true;
}

/* Decodes a region's domain string into d; a loop of regions naming each
 * other ends at MAX_NEST instead of exhausting the stack. */
bool nested_decode(const char *domstr, Domain *d)
{
    if (nest_depth >= MAX_NEST) {
        MESS_print(M_warn, "DOM_decode: Regions nested too deep: %s\n", shown_word(domstr).c_str());
        return false;
    }
    nest_depth++;
    int result = DOM_decode(domstr, d);
    nest_depth--;
    return result != -1;
}

/* ---- region file ---- */

/* Opens a region file along file_path (its full name into path, of
 * FILE_NAME_LEN) for the reader func.  Only a regular file is read: a
 * domain string read from a data file must not run a command, read the
 * terminal, read a device for ever or wait on a named pipe; such a name is
 * refused with a warning, a file that is not there is noted at the debug
 * level only. */
FilePtr open_region_file(const char *file, char *path, const char *func)
{
    FILE_add_path(RES_get("file_path"), file ? file : "", path);
    const char *refused = nullptr;
    FilePtr fp(FILE_open_regular(path, &refused));
    if (refused)
        MESS_print(M_warn, "%s: Region file %s is not read: %s\n", func, FILE_shown_name(path).c_str(), refused);
    else if (!fp)
        MESS_print(M_FILE_TRACE, "Unable to open region file: %s\n", path);
    return fp;
}

/* Fields of a region line: the answer word, the description, the display
 * number and the domain string. */
constexpr size_t REGION_FIELDS = 4;

/* The words of the region line last read from t, false for a line
 * passed over: a comment, a blank line, or a damaged one, which is named
 * with the file and its line.  A line holds a domain string alone or the
 * four fields, the display number wholly a number and the domain string
 * one that fits: a line cut before its domain string would give the
 * domain string "us", a blank put into a description or a domain string
 * would shift or cut it, and a domain string cut to fit is another
 * domain. */
bool region_words(TextSource &t, std::vector<std::string_view> &words)
{
    words.clear();
    const std::string &line = t.line;
    if (!line.empty() && line[0] == '#') return false;
    const size_t least = text_fields(line, 2, nullptr).size() < 2 ? 1 : REGION_FIELDS;
    if (!text_fields(t, line, least, REGION_FIELDS, &words)) return false;
    int show = 0;
    bool whole = words.size() < REGION_FIELDS || text_int(t, words[2], &show);
    if (whole && !words.empty() && words.back().size() >= static_cast<size_t>(DOM_STR_LEN)) {
        text_damaged(t, "Domain string longer than " + std::to_string(DOM_STR_LEN - 1) + " characters");
        whole = false;
    }
    if (!whole) words.clear();
    return !words.empty();
}

/* Names a region file in which no region was met (none but comments
 * and blank lines, or a blank line first, which ends the regions): a
 * name is looked for in it in vain, and its menu is empty. */
void name_no_regions(TextSource &t)
{
    input_damaged(t.func.c_str(), t.name.c_str(), 0, "No entries in the table");
}

/* Where a region of a region file was found. */
struct RegionLine {
    char path[FILE_NAME_LEN];  /* the file along file_path */
    long line_no;
};

/* DOM_search_file, telling where the domain string stands. */
int search_region(const char *file, const char *str, char *domstr, RegionLine *at)
{
    FilePtr fp = open_region_file(file, at->path, "DOM_search_file");
    if (!fp) return 0;
    TextSource t;
    text_open(t, fp.get(), at->path, "DOM_search_file", LINE_LEN);
    std::vector<std::string_view> words;
    bool any = false;   /* a region or a damaged line met */
    for (int got; (got = text_line(t)) != 0;) {
        any = any || got < 0;
        if (got < 0) continue;
        at->line_no = t.line_no;
        /* an empty or blank line ends the regions of the file */
        if (t.line[0] != '#' && text_fields(t.line, 1, nullptr).empty()) break;
        const bool region = region_words(t, words);
        any = any || region || t.damaged > 0;
        if (!region) continue;
        const std::string_view *found = nullptr;
        if (words.size() < REGION_FIELDS) found = &words[0];
        else if (!str || stricmp(str, std::string(words[0]).c_str()) == 0) found = &words[3];
        if (!found) continue;
        snprintf(domstr, DOM_STR_LEN, "%.*s", static_cast<int>(found->size()), found->data());
        return 1;
    }
    if (!any) name_no_regions(t);
    return 0;
}

/* Decodes the domain string of a region of a region file into d: 1, 0
 * when the file has no such region (with builtin also when its domain
 * string is its own name, which stands for the built-in region of that
 * name), -1 when it is no domain, which is named with the file and its
 * line. */
int decode_region(const char *file, const char *name, Domain *d, bool builtin)
{
    char domstr[DOM_STR_LEN];
    RegionLine at{};
    if (!search_region(file, name, domstr, &at)) return 0;
    if (builtin && stricmp(domstr, name) == 0) return 0;
    if (nested_decode(domstr, d)) return 1;
    input_damaged("DOM_decode", FILE_shown_name(at.path).c_str(), at.line_no,
                  ("Invalid domain string: " + shown_word(domstr)).c_str());
    return -1;
}

/* Region item: "fi:" file, file ':' name, file ':' (load the menu), or a
 * name in "zem.reg" or built in.  A region that is found nowhere fails,
 * so an unknown name is invalid instead of a half-filled domain. */
bool region_item(const char *text, Domain *d)
{
    if (std::strncmp(text, "id:", 3) == 0) return false;
    if (std::strncmp(text, "fi:", 3) == 0) return decode_region(text + 3, nullptr, d, false) == 1;

    const char *colon = std::strchr(text, ':');
    if (colon) {
        std::string file(text, static_cast<size_t>(colon - text));
        if (!colon[1]) return DOM_read_menu(file.c_str()) == 1;
        return decode_region(file.c_str(), colon + 1, d, false) == 1;
    }
    const int found = decode_region("zem.reg", text, d, true);
    if (found != 0) return found == 1;
    if (DOM_get_def_region(text, d)) return true;
    DOM_init(d);
    return false;
}

bool convert_item(int kind, const char *text, Domain *d)
{
    switch (kind) {
    case DOM_ITEM_proj:    return proj_item(text, d);
    case DOM_ITEM_plon:    return float_item(text, &d->plon);
    case DOM_ITEM_station: return station_item(text, d);
    case DOM_ITEM_clat:    return float_item(text, &d->clat);
    case DOM_ITEM_clon:    return float_item(text, &d->clon);
    case DOM_ITEM_nx:      return int_item(text, &d->nx);
    case DOM_ITEM_ny:      return int_item(text, &d->ny);
    case DOM_ITEM_dx:      return float_item(text, &d->dx);
    case DOM_ITEM_dy:      return float_item(text, &d->dy);
    case DOM_ITEM_region:  return region_item(text, d);
    default:               return false;
    }
}

/* Tries one pattern (kinds up to the first 0) on the items. */
int set_params(int argc, char **argv, Domain *d, const int *kinds, int nkinds)
{
    /* A centre-latitude slot holding "id:..." takes a station, which also
     * stands for the centre longitude that follows. */
    std::vector<int> slots;
    for (int i = 0; i < nkinds && kinds[i] != 0; i++) {
        int pos = static_cast<int>(slots.size());
        if (kinds[i] == DOM_ITEM_clat && pos < argc && is_station_item(argv[pos])) {
            slots.push_back(DOM_ITEM_station);
            if (i + 1 < nkinds && kinds[i + 1] == DOM_ITEM_clon) i++;
            continue;
        }
        slots.push_back(kinds[i]);
    }
    if (static_cast<int>(slots.size()) != argc) return -1;

    DOM_init(d);
    if (stricmp(argv[0], "miss") == 0 || stricmp(argv[0], "none") == 0) return 0;
    for (int i = 0; i < argc; i++)
        if (!convert_item(slots[i], argv[i], d)) return slots[i];
    return 0;
}

/* A float count truncated to an int; MISSING when it does not fit. */
int trunc_count(float v)
{
    double x = v;
    if (missing(v) || !(x > INT_MIN && x < INT_MAX)) return MISSING;
    return static_cast<int>(x);
}

void apply_defaults(int defaults, Domain *d)
{
    if (defaults & SET_PS) d->proj = PROJ_pstereo;
    if (defaults & SET_GRID) {
        d->nx = DEF_NX;
        d->ny = DEF_NY;
    }
    if (defaults & SET_SPACING) d->dx = d->dy = DEF_SPACING;
    if (defaults & SET_DY_DX) d->dy = d->dx;
    if (defaults & SET_BY_CODE) {
        if (d->proj == PROJ_size) {
            d->nx = trunc_count(d->clat);
            d->ny = trunc_count(d->clon);
            d->clat = d->clon = FMISS;
        } else {
            d->nx = DEF_NX;
            d->ny = DEF_NY;
            d->dx = d->dy = d->proj == PROJ_zoom ? 1.0f : DEF_SPACING;
        }
    }
}

/* Height of the domain, (ny - 1) dy, for the station priority; MISSING
 * when either is unset, so an unset domain takes the smallest priority. */
float domain_height(const Domain *d)
{
    if (d->ny == MISSING || missing(d->dy)) return FMISS;
    return static_cast<float>((d->ny - 1.0) * d->dy);
}

/* Map projections (and the zoom form, which takes a map's centre): their
 * centre and origin are a latitude and a longitude. */
bool on_the_earth(int proj)
{
    return (proj >= PROJ_pstereo && proj <= PROJ_sat) || proj == PROJ_zoom;
}

/* A number of a domain as its refusal shows it. */
std::string number(float v)
{
    char buf[SET_NUM_LEN];
    snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

/* Map projections with a transform (the gnomonic has none: the map
 * module names it when it is asked to draw on one). */
bool transformed_map(int proj)
{
    return proj >= PROJ_pstereo && proj <= PROJ_sat && proj != PROJ_gnom;
}

/* Why a map's window is none, or empty when it is one: a spacing is a
 * distance on the earth, and a negative one turns the window inside out
 * (only a diagram's extents may run backwards); a centre that has no
 * place on its projection (the far side of an orthographic or satellite
 * view, the pole a cone or a cylinder never reaches) or extents past any
 * number leave no window either. */
std::string no_map_window(const Domain &d)
{
    for (float v : {d.dx, d.dy})
        if (v < 0) return "spacing " + number(v) + " below 0";
    if (!transformed_map(d.proj)) return "";
    MAP_limits lim{};
    MAP_limits_of(&d, &lim);
    const float corners[] = {lim.x_min, lim.x_max, lim.y_min, lim.y_max};
    for (float v : corners)
        if (missing(v) || std::isnan(v)) return "centre off the projection";
    for (float v : corners)
        if (std::isinf(v)) return "extents too large";
    return "";
}

/* Why a decoded domain is none a map, a diagram or a grid can have, or
 * empty when it is one.  Its items each were numbers, but a centre
 * latitude of 95, a spacing of 0 or a point count below 1 gives no
 * window to draw in (an empty plot that looks like success), and a map
 * whose centre, size or spacing was left empty, or whose window is
 * none, has no window either. */
std::string out_of_range(const Domain &d)
{
    if (on_the_earth(d.proj)) {
        if (missing(d.clat) || missing(d.clon)) return "no centre";
        if (d.nx == MISSING || d.ny == MISSING) return "no point count";
        if (missing(d.dx) || missing(d.dy)) return "no spacing";
        if (std::fabs(d.clat) > 90) return "centre latitude " + number(d.clat) + " not in -90 to 90";
        if (std::fabs(d.clon) > 360) return "centre longitude " + number(d.clon) + " not in -360 to 360";
        if (!missing(d.plat) && std::fabs(d.plat) > 90) return "origin latitude " + number(d.plat) + " not in -90 to 90";
        if (!missing(d.plon) && std::fabs(d.plon) > 360)
            return "origin longitude " + number(d.plon) + " not in -360 to 360";
    }
    for (int n : {d.nx, d.ny})
        if (n != MISSING && n < 1) return "point count " + std::to_string(n) + " below 1";
    for (float v : {d.dx, d.dy})
        if (v == 0) return "spacing 0";
    if (d.proj >= PROJ_pstereo && d.proj <= PROJ_sat) return no_map_window(d);
    return "";
}

/* Fills menu row i from the words of a region line; false when the line
 * is hidden (display number 0) or cannot be a menu row. */
bool fill_menu_row(int i, const std::vector<std::string_view> &words)
{
    int show = 0;
    if (words.size() < REGION_FIELDS || words[0].size() > ABBR_LEN || !token_int(words[2], &show) || show == 0)
        return false;

    snprintf(menu_abbrs[i], sizeof menu_abbrs[i], "%.*s", static_cast<int>(words[0].size()), words[0].data());
    snprintf(menu_names[i], sizeof menu_names[i], "%.*s", static_cast<int>(words[1].size()), words[1].data());
    fill_string(menu_names[i], '_', ' ');
    MENU_item &row = reg_menu[i];
    row = MENU_item{};
    row.name = menu_names[i];
    row.abbr = menu_abbrs[i];
    row.index = i;
    row.disp[0] = 1;
    return true;
}

/* Reads the configured domain resource into domain when it is set:
 * 1 with *result DOM_decode's result, 0 when unset.  An invalid one ends
 * the run. */
bool decode_resource(const char *name, Domain *domain, int *result)
{
    const char *text = RES_get(name);
    if (!text) return false;
    *result = RES_decode_domain(text, domain);
    return true;
}

/* Decodes the answer word of the first menu region (MISSING without one). */
int first_region(Domain *domain)
{
    if (num_regs == 0) DOM_read_menu("zem.reg");
    return DOM_decode(reg_menu[1].name ? reg_menu[1].abbr : nullptr, domain);
}

} // namespace

/* ---- Domain strings ---- */

int DOM_set_params(int paramc, char **paramv, Domain *domain,
                   int i1, int i2, int i3, int i4, int i5, int i6, int i7, int i8)
{
    if (!paramv || !domain || paramc < 1) return -1;
    const int kinds[8] = {i1, i2, i3, i4, i5, i6, i7, i8};
    return set_params(paramc, paramv, domain, kinds, 8);
}

int DOM_decode(const char *str, Domain *domain)
{
    if (!domain) return -1;
    DOM_init(domain);
    if (!str || !*str || stricmp(str, "miss") == 0) return MISSING;

    int argc = 0;
    char **argv = nullptr;
    int result = -1;
    std::string why;
    if (parse_string(str, ',', &argc, &argv) == 0) {
        MESS_print(M_TRACE, "******** PARSING DOMAIN: %d %s\n", argc, str);
        for (const Pattern &p : patterns) {
            if (p.size_word && stricmp(argv[0], "size") != 0) continue;
            if (set_params(argc, argv, domain, p.kinds, 8) != 0) continue;
            apply_defaults(p.defaults, domain);
            MESS_print(M_TRACE, p.trace, 0);
            result = (p.defaults & SET_REGION) ? 2 : 1;
            /* the first pattern that reads decides what the items mean
             * ("none" asks for the empty record) */
            const bool unset = stricmp(argv[0], "miss") == 0 || stricmp(argv[0], "none") == 0;
            if (!unset) why = out_of_range(*domain);
            if (!why.empty()) result = -1;
            break;
        }
        free_parsed_array(argc, argv);
    }
    if (result == -1) {
        if (why.empty())
            MESS_print(M_warn, "DOM_decode: Invalid plot domain\n");
        else
            MESS_print(M_warn, "DOM_decode: Invalid plot domain: %s\n", why.c_str());
        DOM_init(domain);
    }
    FLAG_set(FL_domain, result);
    FILE_set_key('r', str);
    DOM_set_base_prior(domain_height(domain));
    return result;
}

int DOM_get_def_region(const char *region, Domain *domain)
{
    if (!domain) return 0;
    domain->proj = PROJ_pstereo;
    domain->nx = DEF_NX;
    domain->ny = DEF_NY;
    domain->dx = domain->dy = DEF_SPACING;
    if (!region) return 0;
    for (const Region &r : regions) {
        if (stricmp(region, r.name) != 0) continue;
        if (missing(r.clat)) {
            domain->clat = ZEM_promptf("Enter the central latitude: ");
            domain->clon = ZEM_promptf("Enter the central longitude: ");
        } else {
            domain->clat = r.clat;
            domain->clon = r.clon;
        }
        domain->dx = domain->dy = r.spacing;
        domain->plon = domain->clon;
        DOM_set_base_prior(domain_height(domain));
        FLAG_set(FL_domain, 1);
        return 1;
    }
    return 0;
}

int DOM_print(M_type mess, Domain *domain)
{
    if (!domain || !MESS_check(mess)) return 0;
    std::string text = DOM_proj_word(domain->proj);
    if (domain->ellipse) text += ":e";
    /* A missing origin is written as the centre that MAP_domain puts in its
     * place, so that the string reads back on the same hemisphere. */
    const float fields[5] = {
        missing(domain->plat) ? domain->clat : domain->plat,
        missing(domain->plon) ? domain->clon : domain->plon,
        domain->param[0], domain->param[1], domain->param[2],
    };
    char num[SET_NUM_LEN];
    for (float v : fields) {
        text += ':';
        if (missing(v)) continue;
        snprintf(num, sizeof num, "%3.3f", static_cast<double>(v));
        text += num;
    }
    char tail[4 * SET_NUM_LEN + 64];
    snprintf(tail, sizeof tail, ",%3.3f,%3.3f,%d,%d,%4.4f,%4.4f\n", static_cast<double>(domain->clat),
             static_cast<double>(domain->clon), domain->nx, domain->ny, static_cast<double>(domain->dx),
             static_cast<double>(domain->dy));
    text += tail;
    MESS_print(mess, "%s", text.c_str());
    return 0;
}

float DOM_aspect(Domain *domain)
{
    if (!domain || domain->nx <= 1 || domain->ny <= 1) return 1.0f;
    return static_cast<float>((domain->nx - 1.0) / (domain->ny - 1.0));
}

/* ---- Region file and menu ---- */

int DOM_read_menu(const char *file)
{
    if (!menu_emptied) {
        for (int i = 1; i < FILE_ROWS; i++) reg_menu[i] = MENU_item{};
        menu_emptied = true;
    }
    char path[FILE_NAME_LEN];
    FilePtr fp = open_region_file(file, path, "DOM_read_menu");
    if (!fp) return 0;

    int i = 1;
    TextSource t;
    text_open(t, fp.get(), path, "DOM_read_menu", LINE_LEN);
    std::vector<std::string_view> words;
    bool any = false;   /* a region or a damaged line met */
    for (int got; i < FILE_ROWS && (got = text_line(t)) != 0;) {
        const bool region = got > 0 && region_words(t, words);
        any = any || region || got < 0 || t.damaged > 0;
        if (region && fill_menu_row(i, words)) i++;
    }
    if (!any) name_no_regions(t);
    num_regs = i;
    reg_menu[i] = MENU_item{};
    return 1;
}

int DOM_search_file(const char *file, const char *str, char *domstr)
{
    RegionLine at{};
    return domstr ? search_region(file, str, domstr, &at) : 0;
}

int DOM_print_file(const char *file)
{
    char path[FILE_NAME_LEN];
    FilePtr fp = open_region_file(file, path, "DOM_print_file");
    if (!fp) return 0;
    MESS_print(M_print, " Abbr    Description\n");
    TextSource t;
    text_open(t, fp.get(), path, "DOM_print_file", LINE_LEN);
    std::vector<std::string_view> words;
    bool any = false;   /* a region or a damaged line met */
    for (int got; (got = text_line(t)) != 0;) {
        const bool region = got > 0 && region_words(t, words);
        any = any || region || got < 0 || t.damaged > 0;
        if (!region) continue;
        const std::string abbr(words[0]), desc(words.size() > 1 ? words[1] : std::string_view());
        MESS_print(M_print, "%-8s %-50s\n", abbr.c_str(), desc.c_str());
    }
    if (!any) name_no_regions(t);
    return 0;
}

/* ---- Configured domain and the region prompt ---- */

int DOM_get_region(Domain *domain, int flag)
{
    if (!domain) return 0;
    DOM_init(domain);
    int result = 0;
    if ((flag == 1 || flag == 3 || flag == 4) && decode_resource("plot_domain", domain, &result)) return result;
    if (decode_resource("region", domain, &result)) return result;
    if (flag == 4) return first_region(domain);
    return 0;
}

int DOM_get_grid_domain(Domain *domain)
{
    if (!domain) return 0;
    int result = 0;
    for (const char *name : {"grid_domain", "region", "plot_domain"})
        if (decode_resource(name, domain, &result)) return result;
    return 0;
}

int DOM_set_prompt_region(int val)
{
    prompt_region = val;
    return 0;
}

int DOM_prompt_region(Domain *domain, int flag)
{
    if (!prompt_region || !domain) return 0;

    /* Domains from the resources answer the prompt for the rest of the run;
     * an invalid one is fatal. */
    int result = MISSING;
    bool decoded = flag == 1 && decode_resource("plot_domain", domain, &result);
    if (result == MISSING && decode_resource("region", domain, &result)) decoded = true;
    if (decoded) {
        prompt_region = 0;
        if (result > 0) return result;
    }

    if (FLAG_batch() == 1) return first_region(domain);
    if (num_regs == 0) DOM_read_menu("zem.reg");

    char answer[PROMPT_LEN];
    for (int tries = 0; tries < 5; tries++) {
        answer[0] = '\0';
        /* a domain string typed here is often longer than a row's word */
        int choice = MENU_process_into("\n        Region Menu\n", reg_menu, reg_menu_type, "Enter the region: ", answer,
                                       sizeof answer, MENU_EXIT | MENU_BACK);
        if (choice == -1) ZEM_exit(0);
        if (choice == 0) return 0;
        if (stricmp(answer, "list") == 0) {
            DOM_print_file("zem.reg");
            continue;
        }
        result = DOM_decode(answer, domain);
        if (result == -1) {
            MESS_print(M_warn, "Invalid domain\n");
            continue;
        }
        return result;
    }
    return -1;
}

const char *DOM_get_region_name(int region)
{
    if (region < 0 || region >= MENU_ROWS) return nullptr;
    return reg_menu[region].name;
}
