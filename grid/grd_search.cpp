/* grd_search.cpp - grid selection texts and the searches of one grid file:
 * the short text that names one grid ("#3:m", "-00p5hh", "+h12:500:hh")
 * becomes a search key; a file fills the empty slots of a table of keys;
 * the files of a mosaic model are pasted piece by piece into whole grids.
 * No state of its own: keys and slots belong to the callers, the piece
 * table to the grid input set-up. */
#include "core_int.h"
#include "grd_seam.h"
#include "grib_labels.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

/* Message levels of the parse trace and the piece-search trace. */
constexpr M_type TRACE_PARSE = 0x40000000;
constexpr M_type TRACE_PIECE = 0x10000000;

/* Longest words of the '+' form: time and grid type, level, variable;
 * and of the units in every form (VAR_data.units holds 14). */
constexpr size_t TIME_WORD_MAX = 9, LEVEL_WORD_MAX = 31, VAR_WORD_MAX = 39, TYPE_WORD_MAX = 9;
constexpr size_t UNITS_MAX = sizeof(VAR_data{}.units) - 1;

/* The '+' form has at most these words: time, level, variable, units, grid type. */
constexpr size_t PLUS_WORDS = 5;

/* Short variable words of the selection text. */
struct ShortVar {
    const char *word;
    int var;
};
const ShortVar short_vars[] = {
    {"hh", 7},   {"st", 11},  {"rh", 52}, {"li", 131}, {"uw", 33}, {"vw", 34}, {"vv", 39},
    {"qp", 61},  {"sc", 66},  {"wh", 100}, {"wp", 108}, {"wd", 107}, {"ss", 80},
};

/* An integer that is the whole text (an optional sign, then digits). */
bool whole_int(std::string_view s, int *v)
{
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && p == s.data() + s.size();
}

/* Stores the units of a selection, cut to what the key holds. */
void set_units(VAR_data *params, std::string_view units)
{
    if (units.size() > UNITS_MAX) {
        MESS_print(M_warn, "GRD_parse_params: Units cut to %d characters: %.*s\n", static_cast<int>(UNITS_MAX),
                   static_cast<int>(units.size()), units.data());
        units = units.substr(0, UNITS_MAX);
    }
    std::memcpy(params->units, units.data(), units.size());
    params->units[units.size()] = '\0';
}

/* The variable word of the '-' and '+' forms; false when it names no
 * parameter. */
bool set_variable(VAR_data *params, const std::string &word)
{
    /* "pr" is the short word in lower case only; "PR" is a catalogue name */
    if (word == "pr") {
        params->var[0] = 1;
        return true;
    }
    for (const ShortVar &s : short_vars)
        if (stricmp(word.c_str(), s.word) == 0) {
            params->var[0] = s.var;
            return true;
        }
    /* a '#' constant leaves the codes unset: it is no parameter either */
    VAR_dec_var(word.c_str(), params);
    return params->var[0] > 0;
}

/* The variable word after the level word: false when the word names no
 * parameter (why says so) or names a level of its own ("2t", "10u")
 * other than the one the level word said, which it would otherwise
 * replace ("any level" it narrows). */
bool set_variable_at(VAR_data *params, const std::string &word, bool level_given, std::string *why)
{
    const int ltype = params->ltype, level = params->level;
    if (!set_variable(params, word)) {
        *why = "Variable word names no parameter";
        return false;
    }
    if (level_given && ltype != MISSING && (params->ltype != ltype || params->level != level)) {
        *why = "Level word contradicts the level of " + shown_word(word);
        return false;
    }
    return true;
}

/* The time and level words of the '-' and '+' forms; an empty word leaves
 * the key's any-value.  Why a word is refused (it is no time or no level,
 * and the key would select any), or empty. */
std::string set_time_level(VAR_data *params, const std::string &time, const std::string &level)
{
    if (!time.empty() && VAR_dec_time(time.c_str(), &params->time) == 0) return "Time word not understood: " + shown_word(time);
    if (!level.empty() && VAR_dec_level(level.c_str(), &params->ltype, &params->level) == 0)
        return "Level word not understood: " + shown_word(level);
    return "";
}

/* A selection that cannot be read selects a key that matches no grid: a
 * result of -9999 would read product 0 instead. */
int malformed(VAR_data *params, const char *str, const char *why)
{
    MESS_print(M_warn, "GRD_parse_params: %s: %s\n", why, shown_word(str ? str : "").c_str());
    VAR_data_init(params);
    return -1;
}

/* '#' and a product number, then optionally ':' and units. */
int parse_number(const char *str, VAR_data *params)
{
    std::string_view rest(str + 1);
    const size_t colon = rest.find(':');
    int num = 0;
    if (!whole_int(rest.substr(0, colon), &num) || num < 0)
        return malformed(params, str, "No product number");
    if (colon != std::string_view::npos) set_units(params, rest.substr(colon + 1));
    return num;
}

/* '-' and three two-character words (time, level, variable), then
 * optionally ':' and units. */
int parse_short(const char *str, VAR_data *params)
{
    std::string_view rest(str + 1);
    if (rest.size() < 6 || (rest.size() > 6 && rest[6] != ':'))
        return malformed(params, str, "Not three two-character words");
    for (size_t k = 0; k < 6; k++)
        if (rest[k] == ' ' || rest[k] == '\t') return malformed(params, str, "Not three two-character words");
    const std::string why = set_time_level(params, std::string(rest.substr(0, 2)), std::string(rest.substr(2, 2)));
    if (!why.empty()) return malformed(params, str, why.c_str());
    std::string bad;
    if (!set_variable_at(params, std::string(rest.substr(4, 2)), true, &bad)) return malformed(params, str, bad.c_str());
    if (rest.size() > 6) set_units(params, rest.substr(7));
    return -1;
}

/* '+' and up to five words separated by ':': time, level, variable,
 * units, grid type. */
int parse_plus(const char *str, VAR_data *params, int *type)
{
    std::vector<std::string> words;
    std::string_view rest(str + 1);
    for (;;) {
        const size_t colon = rest.find(':');
        words.emplace_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (words.size() > PLUS_WORDS) return malformed(params, str, "More than five words");
    const size_t limits[PLUS_WORDS] = {TIME_WORD_MAX, LEVEL_WORD_MAX, VAR_WORD_MAX, std::string::npos,
                                       TYPE_WORD_MAX};
    for (size_t k = 0; k < words.size(); k++)
        if (words[k].size() > limits[k]) return malformed(params, str, "Word too long");
    int grid_type = MISSING;
    if (words.size() == PLUS_WORDS && !whole_int(words[4], &grid_type))
        return malformed(params, str, "Grid type is not a number");

    words.resize(PLUS_WORDS);
    const std::string why = set_time_level(params, words[0], words[1]);
    if (!why.empty()) return malformed(params, str, why.c_str());
    std::string bad;
    if (!words[2].empty() && !set_variable_at(params, words[2], !words[1].empty(), &bad))
        return malformed(params, str, bad.c_str());
    set_units(params, words[3]);
    if (grid_type != MISSING) *type = grid_type;
    return -1;
}

} // namespace

int GRD_parse_params(const char *str, VAR_data *params, int *type)
{
    if (!params || !type) return MISSING;
    VAR_data_init(params);
    RES_getval("grid_type", type, CV_int);
    if (!str || !*str || std::strcmp(str, "-") == 0) return MISSING;

    int result = MISSING;
    switch (str[0]) {
    case '#': result = parse_number(str, params); break;
    case ':': set_units(params, str + 1); break;
    case '-': result = parse_short(str, params); break;
    case '+': result = parse_plus(str, params, type); break;
    default: return MISSING;
    }
    MESS_print(TRACE_PARSE, "GRD_parse: %d %d %d %d\n", params->time, params->ltype, params->level, params->var[0]);
    return result;
}

int GRD_convert_units(GRD_report *grid, const char *units, const char *func)
{
    if (!grid || !units || !units[0]) return 0;
    /* a pair the unit table cannot convert would only be relabelled */
    if (!UNIT_check(grid->units, units)) {
        MESS_print(M_warn, "%s: Unable to convert %s to %s\n", func ? func : "GRD_convert_units",
                   grid->units[0] ? shown_word(grid->units).c_str() : "(no units)", shown_word(units).c_str());
        return -1;
    }
    return GRD_units(grid, units);
}

/* ---- searching one file ---- */

namespace {

/* Entries of a search: -num entries all take part, num entries only those
 * the variable list reads from files.  The table has GRD_TABLE_SIZE slots. */
int search_count(int num, const char *func)
{
    int n = num < 0 ? -num : num;
    if (n > GRD_TABLE_SIZE) {
        MESS_print(M_warn, "%s: Only the first %d of %d entries are searched\n", func, GRD_TABLE_SIZE, n);
        n = GRD_TABLE_SIZE;
    }
    return n;
}

bool takes_part(int num, int i)
{
    return num < 0 || VAR_is_get_GRID(i);
}

/* A record that owns nothing, for reading product descriptions. */
struct Scratch {
    GRD_report rep;
    Scratch()
    {
        std::memset(&rep, 0, sizeof rep);
        GRD_init(&rep);
        DOM_init(&rep.domain);
    }
    ~Scratch() { GRD_free(&rep); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

/* Reads product `prod` with its values into grd.  False, with the record
 * left without values, for a product that cannot be decoded: it is not
 * the grid asked for. */
bool read_values(int grd_fd, GRD_report *grd, int prod)
{
    int grdnum = prod;
    if (GRD_read(grd_fd, grd, 0, &grdnum) == 0 && grd->grid) return true;
    GRD_free(grd);
    return false;
}

/* A record to read a product into for a slot: the slot's fields, which
 * the read replaces, without its values, which stay the slot's. */
GRD_report values_like(const GRD_report &slot)
{
    GRD_report r = slot;
    r.grid = nullptr;
    return r;
}

/* A probability word's key carries several codes (the ensemble
 * probability, then the plain ones its title reads alike) and its
 * threshold's key holds two significant digits (273.1 and 274.1 share
 * one).  Its search takes no product before the file has been read
 * whole: the products of its first code answer wherever the file holds
 * one, and where products of different limits hold that code, the one
 * whose limit prints as the word's threshold does.  Meanwhile it holds,
 * with its values, the first product of each code and limit met. */
struct Held {
    int rank;        /* which of the key's codes it holds, 0 the first */
    float limit;     /* its threshold, MISSING unknown */
    GRD_report grid; /* owns its values */
};

struct ProbChoice {
    bool waits = false;   /* the key is a probability word's */
    std::vector<Held> held;
    ProbChoice() = default;
    ProbChoice(const ProbChoice &) = delete;
    ProbChoice &operator=(const ProbChoice &) = delete;
    ~ProbChoice()
    {
        for (Held &h : held) GRD_free(&h.grid);
    }
};

/* Which of the key's codes the product holds (the first that it does). */
int code_rank(const VAR_data &key, const GRD_report &rep)
{
    const int *at = std::find(std::begin(key.var), std::end(key.var), rep.var);
    return static_cast<int>(at - std::begin(key.var));
}

/* Offers a product that matched the key to its choice: held, its values
 * read into a record like slot (from which the slot's own fields come),
 * unless a product of the same code and limit, or of an earlier code of
 * the key, was met before it.  limit is the product's threshold (MISSING
 * unknown). */
void offer(ProbChoice &choice, const VAR_data &key, const GRD_report &slot, const GRD_report &rep, float limit,
           int grd_fd, int prod)
{
    const int rank = code_rank(key, rep);
    for (const Held &h : choice.held)
        if (h.rank < rank || (h.rank == rank && h.limit == limit)) return;
    Held h{rank, limit, values_like(slot)};
    if (!read_values(grd_fd, &h.grid, prod)) return;
    choice.held.push_back(h);
}

/* The limits as the titles print them: "273.10 and 273.15". */
std::string limit_list(const std::vector<Held *> &group)
{
    std::string out;
    for (size_t k = 0; k < group.size(); k++) {
        if (k > 0) out += k + 1 == group.size() ? " and " : ", ";
        out += GRIB_limit_text(group[k]->limit);
    }
    return out;
}

/* The product held that answers the key, or null: none was met, or
 * products of different limits hold its code and the word's threshold
 * tells none of them apart (named, with the limits found). */
Held *chosen(ProbChoice &choice, const VAR_data &key, const char *func)
{
    int best = INT_MAX;
    for (const Held &h : choice.held) best = std::min(best, h.rank);
    std::vector<Held *> group;
    for (Held &h : choice.held)
        if (h.rank == best) group.push_back(&h);
    if (group.empty()) return nullptr;
    if (group.size() == 1) return group[0];
    float threshold = 0;
    const bool known = VAR_prob_threshold(&key, &threshold);
    const std::string wanted = known ? GRIB_limit_text(threshold) : std::string();
    std::vector<Held *> same;
    for (Held *h : group)
        if (known && GRIB_limit_text(h->limit) == wanted) same.push_back(h);
    if (same.size() == 1) return same[0];
    const std::string word = shown_word(std::string_view(key.name, strnlen(key.name, sizeof key.name)));
    const std::string why = !known       ? "the word gives no threshold"
                            : same.empty() ? "none of them is " + wanted
                                           : "several of them print as " + wanted;
    MESS_print(M_warn, "%s: %s: products of the limits %s share its code; %s\n", func, word.c_str(),
               limit_list(group).c_str(), why.c_str());
    return nullptr;
}

/* The threshold of a product just read by a search of slot grd_fd. */
float product_limit(int grd_fd, const GRD_report &rep)
{
    const GRD_file *gf = GRD_get_gfile(grd_fd);
    return gf && gf->type == GFILE_grib ? GRIB_prob_threshold(&rep) : static_cast<float>(MISSING);
}

} // namespace

int GRD_search(int grd_fd, GRD_report *grids, VAR_data *params, int type, int num)
{
    if (!grids || !params) return 0;
    const int n = search_count(num, "GRD_search");
    int found = 0;
    for (int i = 0; i < n; i++)
        if (!takes_part(num, i) || grids[i].source != 0) found++;
    /* entries filled or refused (their units cannot be had, from this
     * product or a later one of the same parameter): the search ends
     * when every entry is settled; a probability word's entry is settled
     * at the end of the file */
    int settled = found;
    bool refused[GRD_TABLE_SIZE] = {};
    ProbChoice choice[GRD_TABLE_SIZE];
    for (int i = 0; i < n; i++)
        choice[i].waits = takes_part(num, i) && grids[i].source == 0 && VAR_is_prob_code(params[i].var[0]);

    /* fills entry i with a product read (its values move into the slot);
     * one whose units cannot be had leaves the slot as it was */
    auto take = [&](int i, GRD_report &got) {
        const GRD_report before = grids[i];
        GRD_free(&grids[i]);
        GRD_move(&grids[i], &got);
        settled++;
        if (GRD_convert_units(&grids[i], params[i].units, "GRD_search") != 0) {
            GRD_free(&grids[i]);
            grids[i] = before;
            grids[i].grid = nullptr;
            refused[i] = true;
            return;
        }
        found++;
    };

    Scratch hdr;
    for (int prod = 0; settled < n; prod++) {
        int grdnum = prod;
        const int r = GRD_read(grd_fd, &hdr.rep, 1, &grdnum);
        if (r < 0) break;
        if (r != 0) continue;   /* an edition 2 message without a product */
        for (int i = 0; i < n; i++) {
            if (!takes_part(num, i) || grids[i].source != 0 || refused[i]) continue;
            if (!GRD_test(&hdr.rep, &params[i], type)) continue;
            if (choice[i].waits) {
                offer(choice[i], params[i], grids[i], hdr.rep, product_limit(grd_fd, hdr.rep), grd_fd, prod);
                continue;
            }
            /* a product that cannot be decoded leaves the slot as it was */
            GRD_report got = values_like(grids[i]);
            if (read_values(grd_fd, &got, prod)) take(i, got);
        }
    }
    for (int i = 0; i < n; i++)
        if (choice[i].waits)
            if (Held *h = chosen(choice[i], params[i], "GRD_search")) take(i, h->grid);
    return found == n ? 1 : 0;
}

int GRD_search_piece(int grd_fd, int ind, GRD_report *grids, VAR_data *params, int num)
{
    if (!grids || !params) return 0;
    int nspec = 0, mx = 0, my = 0;
    const GRD_spec *spec = GRD_get_spec(&nspec, &mx, &my);
    if (ind < 0 || ind >= nspec) {
        MESS_print(M_warn, "GRD_search_piece: No mosaic piece %d\n", ind);
        return 0;
    }
    const GRD_spec &piece = spec[ind];
    const int n = search_count(num, "GRD_search_piece");
    bool mark[GRD_TABLE_SIZE] = {};
    /* entries whose units cannot be had: not tried again */
    bool refused[GRD_TABLE_SIZE] = {};
    /* a probability word's entry takes its product at the end of the file;
     * the others are found as the file is read */
    ProbChoice choice[GRD_TABLE_SIZE];
    int waiting = 0;
    for (int i = 0; i < n; i++) {
        choice[i].waits = takes_part(num, i) && VAR_is_prob_code(params[i].var[0]);
        waiting += choice[i].waits;
    }
    int found = 0;

    /* pastes a product read into entry i's mosaic */
    auto paste = [&](int i, GRD_report &rep) {
        if (GRD_convert_units(&rep, params[i].units, "GRD_search_piece") != 0) {
            refused[i] = true;
            return;
        }
        if (grids[i].source == 0 && GRD_piece_setup(&grids[i], mx, my, &rep) != 0) return;
        GRD_piece_grid(&grids[i], piece.x, piece.y, &rep);
        if (mark[i]) return;
        found++;
        MESS_print(TRACE_PIECE, "Found: %d T-%d LT-%d L-%d V-%d G-%d = %d %d - %d\n", i, grids[i].time,
                   grids[i].ltype, grids[i].level, grids[i].var, grids[i].type, 0, found, n);
        mark[i] = true;
    };

    Scratch hdr, work;
    for (int prod = 0; found < n - waiting || waiting > 0; prod++) {
        int grdnum = prod;
        const int r = GRD_read(grd_fd, &hdr.rep, 1, &grdnum);
        if (r < 0) break;
        if (r != 0) continue;
        const bool rest_found = found == n - waiting;
        for (int i = 0; i < n; i++) {
            if (!takes_part(num, i) || refused[i] || (rest_found && !choice[i].waits) ||
                !GRD_test(&hdr.rep, &params[i], piece.type))
                continue;
            if (choice[i].waits) {
                offer(choice[i], params[i], hdr.rep, hdr.rep, product_limit(grd_fd, hdr.rep), grd_fd, prod);
                continue;
            }
            if (read_values(grd_fd, &work.rep, prod)) paste(i, work.rep);
        }
    }
    for (int i = 0; i < n; i++)
        if (choice[i].waits)
            if (Held *h = chosen(choice[i], params[i], "GRD_search_piece")) paste(i, h->grid);
    for (int i = 0; i < n; i++)
        if (takes_part(num, i) && grids[i].source == 0)
            MESS_print(M_warn, "Grid missing: %d %d %d %d\n", params[i].time, params[i].ltype, params[i].level,
                       params[i].var[0]);
    return found == n ? 1 : 0;
}

/* ---- mosaics ---- */

int GRD_piece_setup(GRD_report *grid, int nx, int ny, GRD_report *igrid)
{
    if (!grid) return -1;
    const Domain piece = igrid ? igrid->domain : grid->domain;
    const long long mnx = static_cast<long long>(nx) * (piece.nx - 1) + 1;
    const long long mny = static_cast<long long>(ny) * (piece.ny - 1) + 1;
    if (nx < 1 || ny < 1 || piece.nx < 1 || piece.ny < 1 || mnx > INT_MAX || mny > INT_MAX ||
        !(piece.dx > 0 && piece.dy > 0)) {
        MESS_print(M_warn, "GRD_piece_setup: No mosaic of %d by %d pieces of %d by %d points\n", nx, ny, piece.nx,
                   piece.ny);
        return -1;
    }
    if (igrid) GRD_copy(grid, igrid);
    Domain &mosaic = grid->domain;
    mosaic.nx = static_cast<int>(mnx);
    mosaic.ny = static_cast<int>(mny);

    /* The centre moves by whole spacings, which are projection units (100
     * km, or degrees on latitude-longitude grids): it is moved in the
     * piece's projection plane, whose origin the mosaic keeps. */
    const GRD_domain_guard keep;
    MAP_domain(const_cast<Domain *>(&piece));
    const Domain *cur = MAP_get_domain(nullptr);
    if (piece.proj != PROJ_latlon) {
        mosaic.plat = cur->plat;
        mosaic.plon = cur->plon;
    }
    float xc, yc, lat = FMISS, lon = FMISS;
    MAP_tran(piece.clat, piece.clon, &xc, &yc);
    if (xc != FMISS) {
        const double x = xc - piece.dx * (piece.nx - 1) / 2.0 + piece.dx * (mosaic.nx - 1) / 2.0;
        const double y = yc + piece.dy * (piece.ny - 1) / 2.0 - piece.dy * (mosaic.ny - 1) / 2.0;
        MAP_untran(static_cast<float>(x), static_cast<float>(y), &lat, &lon);
    }
    mosaic.clat = lat;
    mosaic.clon = lon;

    if (igrid) {
        grid->grid = nullptr;
        if (GRD_alloc(grid) != 1) {
            grid->source = 0;   /* a slot without values is not filled */
            return -1;
        }
        std::fill_n(grid->grid, static_cast<size_t>(mosaic.nx) * static_cast<size_t>(mosaic.ny), FMISS);
    }
    return 0;
}

int GRD_piece_grid(GRD_report *grid, int x, int y, GRD_report *igrid)
{
    if (!grid || !igrid || !grid->grid || !igrid->grid) return -1;
    const long long pi = igrid->domain.nx, pj = igrid->domain.ny;
    const long long mnx = grid->domain.nx, mny = grid->domain.ny;
    if (pi < 1 || pj < 1 || pi > mnx || pj > mny || x < 0 || y < 0 || x * (pi - 1) + pi > mnx ||
        y * (pj - 1) + pj > mny)
        return -1;
    for (long long j = 0; j < pj; j++) {
        const float *src = igrid->grid + j * pi;
        float *dst = grid->grid + (y * (pj - 1) + j) * mnx + x * (pi - 1);
        std::copy_n(src, pi, dst);
    }
    return 0;
}
