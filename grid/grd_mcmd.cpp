/* grd_mcmd.cpp - the grid calculator command.
 * GRD_math_command carries out one command given as words: arithmetic
 * between grid files and constants, mosaics, unit conversion, remapping,
 * cutoffs, the grid functions and the functions over several files,
 * statistics, descriptions and readouts.  It works in the first slots of
 * the grid table; operand and output files are named through the
 * file-name conventions.  No state of its own. */
#include "core_int.h"
#include "zemgrd.h"
#include "zemcty.h"
#include "core_int.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr float MISS = static_cast<float>(MISSING);

/* Refusals of the command, and the readouts (at the print class). */
constexpr M_type WARN_CMD = 0x40;
constexpr M_type M_printd = 0x8;

/* Longest operand word, description and date label a result keeps. */
constexpr size_t WORD_MAX = 79;
constexpr size_t INFO_MAX = 69;
constexpr size_t DATIM_MAX = 49;

/* The operands a grid function of the command may take: the first file
 * and two more words. */
constexpr int CMD_OPERANDS = 3;

/* Station file of the "id" locations. */
const char *const STATION_FILE = "sao.cty";

/* Table slots the command works in. */
GRD_report *slot(int k) { return GRD_get_grid(k); }

bool is_constant(const char *w) { return w && w[0] == '#'; }

/* A number word of the command: the whole word is one number (not NaN,
 * not infinity, not one a float cannot hold). */
bool number_word(const char *w, float *v)
{
    float x = MISS;
    if (!w || !token_float(w, &x) || x == MISS) return false;
    *v = x;
    return true;
}

/* The number of a '#' word; false when none follows the '#'. */
bool constant_value(const char *w, float *v) { return number_word(w + 1, v); }

/* Two number words joined by ',' ("lat,lon" or "column,row"). */
bool number_pair(const char *w, float *a, float *b)
{
    const char *comma = std::strchr(w, ',');
    if (!comma) return false;
    const std::string first(w, static_cast<size_t>(comma - w));
    return number_word(first.c_str(), a) && number_word(comma + 1, b);
}

bool is_coriolis(const char *w) { return stricmp(w + 1, "cor") == 0; }

/* The file of an operand word: the part before its first '+' names the
 * file or the naming convention that builds it (from the current
 * resource when that is set); the rest is kept as the grid selection.
 * The word's convention is left selected: the caller saved the ones in
 * force and puts them back. */
struct FileWord {
    std::string name;    /* the file's name */
    std::string extra;   /* selection text after the '+', or empty */
};

FileWord select_word(const char *word)
{
    FileWord f;
    const std::string w(word);
    const size_t plus = w.find('+');
    if (plus != std::string::npos) f.extra = w.substr(plus + 1);
    std::string base = w.substr(0, plus);
    FILE_set_name(base.data());
    char fname[FILE_NAME_LEN + 1] = {};
    const char *cur = RES_get("current");
    if (cur)
        FILE_set_current(cur, fname);
    else
        FILE_set_file_word(base.c_str(), fname);   /* "exit" is a file's name here */
    f.name = fname;
    return f;
}

/* Reads an operand word's grid into a slot with its file's header:
 * true when a grid was read.  The slot's earlier values are released
 * first: the reader forgets what a record holds. */
bool read_operand(const char *word, GRD_report *grid, GRD_info *info)
{
    FILE_save_name_conv();
    const FileWord f = select_word(word);
    FILE_restore_name_conv();
    std::string full = f.name;
    if (!f.extra.empty()) full += "+" + f.extra;
    if (full.size() > FILE_NAME_LEN - 1) {
        MESS_print(WARN_CMD, "GRD_math_command: File name too long: %s\n", shown_word(full).c_str());
        return false;
    }
    char fname[FILE_NAME_LEN + 1] = {};
    std::memcpy(fname, full.c_str(), full.size());
    int type = 0;
    GRD_free(grid);
    return GRD_read_file(fname, grid, info, &type) > 0;
}

/* Where the output words of a command begin: after an optional "="
 * (any word beginning with '=' when any_equal is set) at ind. */
int output_words(int num, char **cmd, int ind, bool any_equal)
{
    if (ind < num && (any_equal ? cmd[ind][0] == '=' : std::strcmp(cmd[ind], "=") == 0)) ind++;
    return ind;
}

/* Writes a result slot: the grid-file type of out_file (own text grids
 * by default), named by the output word's convention and the first
 * operand's date, with the 'v' key, description and date label.  False
 * when a file was to be written and could not be. */
bool write_result(GRD_report *grid, GRD_info *info, const char *key, int num, char **cmd, int out_ind)
{
    const int desc = out_ind + 1, datim = out_ind + 2;
    if ((desc < num && std::strlen(cmd[desc]) > INFO_MAX) || (datim < num && std::strlen(cmd[datim]) > DATIM_MAX)) {
        MESS_print(WARN_CMD, "GRD_math_command: Description longer than %zu or date label longer than %zu "
                             "characters\n", INFO_MAX, DATIM_MAX);
        return false;
    }
    /* the grid reader refuses a date line that is no date label: the file
     * would not read back */
    if (datim < num && cmd[datim][0] && std::strcmp(cmd[datim], "-") != 0) {
        const std::string damage = DATE_line_damage(cmd[datim], DATIM_MAX);
        if (!damage.empty()) {
            MESS_print(WARN_CMD, "GRD_math_command: %s\n", damage.c_str());
            return false;
        }
    }
    const int type = GRD_out_file(2);
    FILE_save_name_conv();
    FILE_set_key('v', key);
    GRD_set_math_info(grid, cmd, num, desc);
    std::string out = out_ind < num ? cmd[out_ind] : "-";
    FILE_set_name(out.data());
    char fname[FILE_NAME_LEN + 1] = {};
    FILE_set_date(&info->date, fname);
    FILE_restore_name_conv();
    return GRD_save_file(fname, grid, info, type) == 1 || type == 0;
}

/* ---- Arithmetic ---- */

bool arith_word(const char *w)
{
    for (const char *op : {"add", "sub", "mul", "div", "mod"})
        if (stricmp(w, op) == 0) return true;
    return false;
}

/* F op f or f op F with the Coriolis parameter f: the combination word
 * for a constant on the left turns "sub" and "div" around. */
bool coriolis_arith(GRD_report *grid, const char *op, bool constant_first)
{
    std::string word = op;
    if (constant_first && (stricmp(op, "sub") == 0 || stricmp(op, "div") == 0)) word += "-";
    return GRD_coriolis(grid, word.c_str()) == 0;
}

int arithmetic(int num, char **cmd, GRD_info *info1, GRD_info *info2)
{
    const char *op = cmd[1];
    GRD_report *grds[GRD_MATH_SLOTS] = {};
    float vals[GRD_MATH_SLOTS];
    for (float &v : vals) v = MISS;
    bool ok;
    if (is_constant(cmd[0]) || is_constant(cmd[2])) {
        const bool first = is_constant(cmd[0]);
        const char *cword = first ? cmd[0] : cmd[2];
        float c = MISS;
        if (!is_coriolis(cword) && !constant_value(cword, &c)) {
            MESS_print(WARN_CMD, "GRD_math_command: Invalid constant: %s\n", cword);
            return 0;
        }
        if (!read_operand(first ? cmd[2] : cmd[0], slot(0), info1)) return 0;
        if (is_coriolis(cword)) {
            ok = coriolis_arith(slot(0), op, first);
        } else {
            grds[0] = slot(0);
            grds[first ? 2 : 1] = slot(0);
            vals[first ? 1 : 2] = c;
            ok = GRD_math(op, grds, vals) != 0;
        }
    } else {
        if (!read_operand(cmd[0], slot(0), info1) || !read_operand(cmd[2], slot(1), info2)) return 0;
        grds[0] = grds[1] = slot(0);
        grds[2] = slot(1);
        ok = GRD_math(op, grds, vals) != 0;
    }
    /* a refused operation computed nothing: nothing to write */
    if (!ok) return 0;
    return write_result(slot(0), info1, op, num, cmd, 4) ? 1 : 0;
}

/* ---- Mosaics, units, remapping, cutoffs ---- */

int piece(int num, char **cmd, GRD_info *info1)
{
    int nx = 0, ny = 0;
    char tail = 0;
    /* the piece files are the words before the output words */
    int files = 0;
    while (2 + files < num && cmd[2 + files][0] != '=') files++;
    if (num < 2 || std::sscanf(cmd[1], "%dx%d%c", &nx, &ny, &tail) != 2 || nx < 1 || ny < 1 ||
        static_cast<long long>(nx) * ny > files) {
        MESS_print(WARN_CMD, "GRD_math_command: piece needs NXxNY and as many files: %s\n", num > 1 ? cmd[1] : "");
        return 0;
    }
    const int pieces = nx * ny;
    GRD_free(slot(0));
    bool any = false;
    for (int k = 0; k < pieces; k++) {
        if (!read_operand(cmd[2 + k], slot(1), info1)) continue;
        if (!any && GRD_piece_setup(slot(0), nx, ny, slot(1)) != 0) return 0;
        any = true;
        GRD_piece_grid(slot(0), k % nx, k / nx, slot(1));
    }
    if (!any) {
        MESS_print(WARN_CMD, "GRD_math_command: No piece could be read\n");
        return 0;
    }
    const int out = output_words(num, cmd, 2 + pieces, true);
    return write_result(slot(0), info1, out < num ? cmd[out] : cmd[0], num, cmd, out) ? 1 : 0;
}

int unit(int num, char **cmd, GRD_info *info1)
{
    if (!read_operand(cmd[1], slot(1), info1)) return 0;
    if (num < 3) return 0;
    if (GRD_convert_units(slot(1), cmd[2], "GRD_math_command") != 0) return 0;
    const int out = output_words(num, cmd, 3, true);
    return write_result(slot(1), info1, out < num ? cmd[out] : cmd[0], num, cmd, out) ? 1 : 0;
}

int remap(int num, char **cmd, GRD_info *info1)
{
    if (!read_operand(cmd[1], slot(1), info1)) return 0;
    if (num < 3) return 0;
    Domain dom;
    DOM_init(&dom);
    if (DOM_decode(cmd[2], &dom) < 1) return 0;
    GRD_free(slot(0));
    if (GRD_remap(slot(0), &dom, slot(1)) != 0) return 0;
    const int out = output_words(num, cmd, 3, true);
    return write_result(slot(0), info1, out < num ? cmd[out] : cmd[0], num, cmd, out) ? 1 : 0;
}

int cutoff(int num, char **cmd, GRD_info *info1)
{
    if (!read_operand(cmd[1], slot(1), info1)) return 0;
    if (num < 5) return 0;
    float cut = MISS, value = MISS;
    for (int k : {3, 4})
        if (!number_word(cmd[k], k == 3 ? &cut : &value)) {
            MESS_print(WARN_CMD, "GRD_math_command: Not a number: %s\n", cmd[k]);
            return 0;
        }
    GRD_free(slot(0));
    if (GRD_cutoff(slot(0), cmd[2], cut, value, slot(1)) != 0) return 0;
    const int out = output_words(num, cmd, 5, true);
    return write_result(slot(0), info1, out < num ? cmd[out] : cmd[0], num, cmd, out) ? 1 : 0;
}

/* ---- Readouts ---- */

/* A location from word ind on, as grid coordinates of slot 0 (whose
 * domain becomes current): "id" and a station, "ll" and lat,lon, the
 * one-word forms "id=STATION" and "ll=LAT,LON" (single is false for
 * "loc", which takes the two-word forms only), or a bare column,row.
 * The words used in *used; false when the location cannot be read. */
bool read_location(int num, char **cmd, int ind, bool single, float *gx, float *gy, bool *grid_pair, int *used)
{
    const char *w = cmd[ind];
    const bool id2 = stricmp(w, "id") == 0 && ind + 1 < num, ll2 = stricmp(w, "ll") == 0 && ind + 1 < num;
    const bool id1 = single && strnicmp(w, "id", 2) == 0 && std::strlen(w) > 3;
    const bool ll1 = single && strnicmp(w, "ll", 2) == 0 && std::strlen(w) > 3;
    *grid_pair = false;
    float lat = MISS, lon = MISS;
    if (id2 || id1) {
        const char *id = id2 ? cmd[ind + 1] : w + 3;
        *used = id2 ? 2 : 1;
        if (!CTY_get_loc(STATION_FILE, id, &lat, &lon)) {
            MESS_print(WARN_CMD, "GRD_math_command: Station not found: %s\n", id);
            return false;
        }
    } else if (ll2 || ll1) {
        const char *pair = ll2 ? cmd[ind + 1] : w + 3;
        *used = ll2 ? 2 : 1;
        if (!number_pair(pair, &lat, &lon)) {
            MESS_print(WARN_CMD, "GRD_math_command: Invalid location: %s\n", pair);
            return false;
        }
    } else {
        *used = 1;
        if (!number_pair(w, gx, gy)) {
            MESS_print(WARN_CMD, "GRD_math_command: Invalid location: %s\n", w);
            return false;
        }
        *grid_pair = true;
        return true;
    }
    Domain dom = slot(0)->domain;
    MAP_domain(&dom);
    float x = MISS, y = MISS;
    MAP_tran(lat, lon, &x, &y);
    MAP_grid_untran(x, y, gx, gy);
    return true;
}

int print_values(int num, char **cmd)
{
    std::string format = "%f";
    const char *res = RES_get("plot_format");
    if (res && *res) {
        if (std::strlen(res) > WORD_MAX || !string_is_float_format(res)) {
            MESS_print(WARN_CMD, "GRD_math_command: Not a format for one value: %.80s\n", res);
            return 0;
        }
        format = res;
    }
    for (int ind = 2; ind < num;) {
        float gx = MISS, gy = MISS;
        bool pair = false;
        int used = 1;
        if (!read_location(num, cmd, ind, true, &gx, &gy, &pair, &used)) return 0;
        ind += used;
        /* a global grid is read across its seam, as a sounding is */
        MESS_print(M_print, format.c_str(), static_cast<double>(GRD_get_value_seam(slot(0), gx, gy)));
        MESS_print(M_print, "\n");
    }
    return 1;
}

int print_location(int num, char **cmd)
{
    if (num < 3) return 1;
    float gx = MISS, gy = MISS;
    bool pair = false;
    int used = 1;
    if (!read_location(num, cmd, 2, false, &gx, &gy, &pair, &used)) return 0;
    if (!pair) {
        MESS_print(M_print, "%f %f\n", gx, gy);
        return 1;
    }
    Domain dom = slot(0)->domain;
    MAP_domain(&dom);
    float x = MISS, y = MISS, lat = MISS, lon = MISS;
    MAP_grid_tran(gx, gy, &x, &y);
    MAP_untran(x, y, &lat, &lon);
    MESS_print(M_print, "%f %f\n", lat, lon);
    return 1;
}

/* "info", "domain" and the statistics of slot 0; false when the word is
 * none of them. */
bool describe(const char *oper)
{
    GRD_report *g = slot(0);
    if (stricmp(oper, "info") == 0) {
        GRD_print_info(1, g, 0);
        GRD_print_info(2, g, 1);
        GRD_print_info(4, g, 2);
        MESS_print(M_printd, "Domain: ");
        DOM_print(M_printd, &g->domain);
        return true;
    }
    if (stricmp(oper, "domain") == 0) {
        DOM_print(M_printd, &g->domain);
        return true;
    }
    float stats[2] = {MISS, MISS};
    if (!GRD_stats(oper, g, stats)) return false;
    if (stats[0] == MISS)
        MESS_print(M_print, "-- ");
    else
        MESS_print(M_print, "%f ", stats[0]);
    if (stats[1] != MISS) MESS_print(M_print, "%f ", stats[1]);
    MESS_print(M_print, "\n");
    return true;
}

/* ---- Commands on a file read by its date ---- */

/* A grid function: slot 0 keeps the first file's description with new
 * values, slot 1 the first file's grid, slots 2 on the further operands. */
int grid_function(int num, char **cmd, GRD_info *info1, GRD_info *info2)
{
    const char *oper = cmd[0];
    int end = 2;
    while (end < num && std::strcmp(cmd[end], "=") != 0) end++;
    if (end - 2 > CMD_OPERANDS - 1) {
        MESS_print(WARN_CMD, "GRD_math_command: Too many operands for %s: %d\n", oper, end - 1);
        return 0;
    }
    GRD_report *grds[GRD_MATH_SLOTS] = {};
    float vals[GRD_MATH_SLOTS];
    for (float &v : vals) v = MISS;
    for (int k = 2; k < end; k++) {
        if (is_constant(cmd[k])) {
            if (!constant_value(cmd[k], &vals[k])) {
                MESS_print(WARN_CMD, "GRD_math_command: Invalid constant: %s\n", cmd[k]);
                return 0;
            }
        } else {
            /* an operand that cannot be read must not leave an older grid in its slot */
            if (!read_operand(cmd[k], slot(k), info2)) return 0;
            grds[k] = slot(k);
        }
    }
    /* the first file's grid moves to slot 1; slot 0 gets values of its own */
    if (slot(1)->grid != slot(0)->grid) GRD_free(slot(1));
    GRD_copy(slot(1), slot(0));
    if (GRD_alloc(slot(0)) != 1) return 0;
    std::fill(slot(0)->grid, slot(0)->grid + static_cast<size_t>(slot(0)->domain.nx) * slot(0)->domain.ny, MISS);
    grds[0] = slot(0);
    grds[1] = slot(1);
    if (!GRD_math(oper, grds, vals)) return 0;
    return write_result(slot(0), info1, oper, num, cmd, output_words(num, cmd, end, false)) ? 1 : 0;
}

int by_date(int num, char **cmd, GRD_info *info1, GRD_info *info2)
{
    const char *oper = cmd[0];
    /* the word's convention builds the name of the dated file */
    FILE_save_name_conv();
    const FileWord f = select_word(cmd[1]);
    Date date;
    DATE_init(&date);
    FILE_get_date(&date);
    const std::string extra = "+" + f.extra;
    int type = 0;
    GRD_free(slot(0));
    const int r = GRD_read_file_date(&date, f.extra.empty() ? "" : extra.c_str(), slot(0), info1, &type);
    FILE_restore_name_conv();
    if (r < 1) return 0;

    if (std::strcmp(cmd[2], "=") == 0 && describe(oper)) return 1;
    if (stricmp(oper, "val") == 0) return print_values(num, cmd);
    if (stricmp(oper, "loc") == 0) return print_location(num, cmd);
    const int n = GRD_math_file(oper, cmd + 2, num - 2);
    if (n == 0) return 0;
    if (n > 0) return write_result(slot(0), info1, oper, num, cmd, 2 + n + 1) ? 1 : 0;
    return grid_function(num, cmd, info1, info2);
}

/* Combines a file's grid b into the accumulator a: -9999 where either is
 * missing. */
void combine(const char *func, float *a, const float *b, size_t n)
{
    const bool is_max = std::strcmp(func, "max") == 0, is_min = std::strcmp(func, "min") == 0;
    for (size_t k = 0; k < n; k++) {
        if (a[k] == MISS || b[k] == MISS) {
            a[k] = MISS;
        } else if (is_max) {
            a[k] = std::max(a[k], b[k]);
        } else if (is_min) {
            a[k] = std::min(a[k], b[k]);
        } else {
            const float s = a[k] + b[k];
            a[k] = std::isfinite(s) ? s : MISS;
        }
    }
}

} // namespace

int GRD_set_math_info(GRD_report *grid, char **cmd, int num, int ind)
{
    if (!grid || !cmd) return 0;
    if (ind >= 0 && ind < num && cmd[ind][0] && std::strcmp(cmd[ind], "-") != 0) {
        const char *w = cmd[ind];
        if (strnicmp(w, "v=", 2) == 0) {
            grid->var = VAR_search_var_num(w + 2);
            FILE_set_key('v', w + 2);
            VAR_make_datatype(grid->time, grid->ltype, grid->level, grid->var, grid->units, grid->info);
        } else {
            strntcpy(grid->info, w, sizeof grid->info - 1);
        }
    }
    if (ind + 1 >= 0 && ind + 1 < num && cmd[ind + 1][0] && std::strcmp(cmd[ind + 1], "-") != 0)
        strntcpy(grid->datim, cmd[ind + 1], sizeof grid->datim - 1);
    return 0;
}

int GRD_math_file(const char *str, char **files, int num)
{
    char func[GRD_FUNC_NAME_LEN], var[GRD_FUNC_NAME_LEN];
    if (!GRD_split_func(str, func, var)) return -1;
    bool known = false;
    for (const char *f : {"max", "min", "sum", "avg"}) known = known || std::strcmp(func, f) == 0;
    if (!known) return -1;

    GRD_report *acc = slot(0);
    GRD_report *grds[GRD_MATH_SLOTS] = {acc};
    float vals[GRD_MATH_SLOTS];
    for (float &v : vals) v = MISS;
    float *ptr[GRD_MATH_SLOTS] = {};
    int nx = 0, ny = 0;
    if (!acc->grid || !GRD_math_setup(ptr, &nx, &ny, 0, grds, vals, func, var, nullptr)) {
        MESS_print(WARN_CMD, "GRD_math_file: Invalid grids\n");
        return 0;
    }
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    GRD_info info{};
    DATE_init(&info.date);
    int words = 0, combined = 1, left_out = 0;
    for (; words < num && files[words] && files[words][0] != '='; words++) {
        if (std::strlen(files[words]) > WORD_MAX) {
            MESS_print(WARN_CMD, "GRD_math_file: File word longer than %zu characters: %.40s...\n", WORD_MAX,
                       files[words]);
            return 0;
        }
        /* every member is named that the result would leave out; a mean
         * or sum of fewer members is not the one asked for */
        if (!read_operand(files[words], slot(1), &info)) {
            MESS_print(WARN_CMD, "GRD_math_file: Member not read: %s\n", files[words]);
            left_out++;
            continue;
        }
        const GRD_report *g = slot(1);
        /* a grid of another size would be walked past its end */
        if (g->domain.nx != nx || g->domain.ny != ny) {
            MESS_print(WARN_CMD, "GRD_math_file: Grid of another size (%dx%d, not %dx%d): %s\n", g->domain.nx,
                       g->domain.ny, nx, ny, files[words]);
            left_out++;
            continue;
        }
        combine(func, acc->grid, g->grid, n);
        combined++;
    }
    if (left_out > 0) {
        MESS_print(WARN_CMD, "GRD_math_file: %s of %d grids not made: %d left out\n", func, combined + left_out,
                   left_out);
        return 0;
    }
    if (std::strcmp(func, "avg") == 0)
        for (size_t k = 0; k < n; k++)
            if (acc->grid[k] != MISS) acc->grid[k] /= static_cast<float>(combined);
    return words;
}

int GRD_math_command(int num, char **cmd)
{
    int paramc = 0;
    char **paramv = nullptr;
    RES_getvals("parameter", &paramc, &paramv);
    for (int k = 0; k < paramc; k++)
        if (strnicmp(paramv[k], "grdfmt", 6) == 0 && std::strlen(paramv[k]) > 7) GRD_set_format(paramv[k] + 7);
    free_parsed_array(paramc, paramv);

    if (num < 3 || !cmd) return 0;
    for (int k = 0; k < num; k++) {
        if (!cmd[k]) return 0;
        if (std::strlen(cmd[k]) > WORD_MAX) {
            MESS_print(WARN_CMD, "GRD_math_command: Word longer than %zu characters: %.40s...\n", WORD_MAX, cmd[k]);
            return 0;
        }
    }

    GRD_info info1{}, info2{};
    DATE_init(&info1.date);
    DATE_init(&info2.date);
    if (arith_word(cmd[1])) return arithmetic(num, cmd, &info1, &info2);
    if (stricmp(cmd[0], "piece") == 0) return piece(num, cmd, &info1);
    if (stricmp(cmd[0], "unit") == 0) return unit(num, cmd, &info1);
    if (stricmp(cmd[0], "remap") == 0) return remap(num, cmd, &info1);
    if (stricmp(cmd[0], "cutoff") == 0) return cutoff(num, cmd, &info1);
    return by_date(num, cmd, &info1, &info2);
}
