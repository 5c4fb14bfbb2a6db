/* grd_file.cpp - whole grid files: the output choice of the out_file
 * words, reading one grid chosen by a selection text from a named or
 * dated file, the domain of a file's grids, saving one grid as a new grid
 * file, reusing an existing output file, and filling the grid table for a
 * variable request from the file of a date, a mosaic's piece files or a
 * named file.  State: the header of the last input file read (its date
 * names the output files) and the names of files opened for output. */
#include "core_int.h"
#include "zemgrd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

/* Header of the last input file read by the domain reader or a request
 * search; handed to the savers as the header of the output files. */
GRD_info info = {};

/* Full names of the files GRD_open_out_file opened, by slot, so that
 * GRD_save_grid can remove a file it failed to write. */
std::array<std::string, GRD_MAX_FILES> out_names;

/* First bit of the warning class: reports of the savers. */
constexpr M_type M_warnc = 0x40;

/* The type an input file is opened with: the caller's, else GRIB without
 * detection when the input words asked for it, else detection. */
int input_type(int given)
{
    if (given != 0) return given;
    return GRD_get_in_format() == 23 ? GFILE_grib : 0;
}

/* The grid_type resource as an integer, MISSING when unset. */
int grid_type_resource(int type)
{
    RES_getval("grid_type", &type, CV_int);
    return type;
}

/* Selects a file-name convention (FILE_set_name cuts its argument). */
void select_convention(std::string_view name)
{
    char buf[FILE_NAME_LEN];
    std::snprintf(buf, sizeof buf, "%.*s", static_cast<int>(name.size()), name.data());
    FILE_set_name(buf);
}

/* grid_path joined with a name. */
std::string grid_path(const char *name)
{
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("grid_path"), name, path);
    return path;
}

/* Opens the index file that the header convention gives for a date. */
void open_index(int grd_fd, const Date *date)
{
    char hdr[FILE_NAME_LEN] = "";
    if (FILE_hdr_set_date(date, hdr)) GRD_hdr_open(grd_fd, hdr);
}

/* An empty record for a scan; its values are released with GRD_free. */
GRD_report empty_record()
{
    GRD_report rec;
    std::memset(&rec, 0, sizeof rec);
    GRD_init(&rec);
    DOM_init(&rec.domain);
    return rec;
}

} // namespace

/* ---- output choice ---- */

namespace {

/* Keyword words of out_file: the prefix compared (the name part follows
 * it and one separator), the grid-file type and the convention of a word
 * without a name part. */
struct OutWord {
    const char *prefix;
    int type;
    const char *conv;
};
/* "zemb" stands before "zem", which is a prefix of it. */
const OutWord out_words[] = {
    {"zemb", GFILE_binary, "grd_zem"},
    {"zem",  GFILE_text,   "grd_zem"},
    {"cdf",  GFILE_cdf,    "grd_cdf"},
    {"grib", GFILE_grib,   "grd_grib"},
};

/* Words of out_file that other writers take: the plot frame's image
 * dumps ("gif", "png") and "none". */
bool skipped_word(const char *w)
{
    return stricmp(w, "none") == 0 || strnicmp(w, "gif", 3) == 0 || strnicmp(w, "png", 3) == 0;
}

} // namespace

int GRD_out_file(int type)
{
    select_convention("grd_grd");
    int result = type;
    bool word_taken = false, key_taken = false;
    int count = 0;
    char **words = nullptr;
    RES_getvals("out_file", &count, &words);
    for (int k = 0; k < count; k++) {
        const char *w = words[k];
        if (!w[0] || skipped_word(w)) continue;
        const OutWord *ow = nullptr;
        for (const OutWord &o : out_words)
            if (strnicmp(w, o.prefix, static_cast<int>(std::strlen(o.prefix))) == 0) {
                ow = &o;
                break;
            }
        if (ow) {
            /* the name part follows the keyword and one separator */
            const size_t skip = std::strlen(ow->prefix) + 1;
            result = ow->type;
            select_convention(std::strlen(w) > skip ? w + skip : ow->conv);
            word_taken = key_taken = true;
        } else {
            select_convention(w);
            word_taken = true;
        }
    }
    free_parsed_array(count, words);
    if (word_taken && !key_taken) result = GFILE_text;
    if (result != 0) FLAG_set(FL_grid_format, result);
    return result;
}

/* ---- domains of files ---- */

namespace {

/* Reads product descriptions from product 0 until one carries the grid
 * number gtype (any number when MISSING) and has a projection; gives its
 * product number, or the last one read (-1 none). */
int scan_for_grid(int grd_fd, int gtype, GRD_report *rep)
{
    int last = -1;
    for (int prod = 0;; prod++) {
        int grdnum = prod;
        const int r = GRD_read(grd_fd, rep, 1, &grdnum);
        if (r < 0) break;
        if (r != 0) continue;
        last = prod;
        if ((gtype == MISSING || rep->type == gtype) && rep->domain.proj != MISSING) break;
    }
    return last;
}

/* Opens a file whose domain is asked for (func names the caller): the
 * slot, or -1 reported. */
int open_for_domain(const char *func, const char *name)
{
    int type = input_type(0);
    const int fd = GRD_open(name, 0, &type);
    if (fd < 0) MESS_print(M_warn, "%s: Unable to open grid file:%s\n", func, FILE_shown_name(name).c_str());
    else MESS_print(M_mess, "Getting domain from grid file:%s\n", FILE_shown_name(name).c_str());
    return fd;
}

} // namespace

int GRD_get_file_domain(const char *filename, Domain *domain)
{
    if (!filename || !domain) return -1;
    const int gtype = grid_type_resource(MISSING);
    const int fd = open_for_domain("GRD_get_file_domain", filename);
    if (fd < 0) return -1;
    GRD_getinfo(fd, &info);
    GRD_report g = empty_record();
    scan_for_grid(fd, gtype, &g);
    *domain = g.domain;
    GRD_free(&g);
    GRD_close(fd);
    return 1;
}

int GRD_get_file_date_domain(const Date *date, Domain *domain)
{
    if (!domain) return -1;
    Date d;
    if (date) d = *date;
    else GRD_get_date(&d);
    int gtype = MISSING;
    int nspec = 0, mx = 0, my = 0;
    const GRD_spec *spec = GRD_get_spec(&nspec, &mx, &my);
    if (nspec > 0) {
        select_convention(spec[0].name);
        gtype = spec[0].type;
    }
    char name[FILE_NAME_LEN] = "";
    FILE_set_date(&d, name);
    gtype = grid_type_resource(gtype);
    const int fd = open_for_domain("GRD_get_file_date_domain", name);
    if (fd < 0) return -1;
    open_index(fd, &d);
    GRD_info hdr{};
    DATE_init(&hdr.date);
    GRD_getinfo(fd, &hdr);
    GRD_report g = empty_record();
    int grdnum = scan_for_grid(fd, gtype, &g);
    /* the whole grid, whose read completes the description */
    const Domain described = g.domain;
    if (grdnum >= 0 && (GRD_read(fd, &g, 0, &grdnum) != 0 || g.domain.proj == MISSING)) g.domain = described;
    if (nspec > 0) GRD_piece_setup(&g, mx, my, nullptr);
    *domain = g.domain;
    GRD_free(&g);
    GRD_close(fd);
    return 1;
}

/* ---- reading one grid ---- */

namespace {

/* Where the selection text of a file name begins: from its third
 * character on, a '#', '-', '+' or ':'; npos for none.  Names hold those
 * characters too ("no-radius-7.grb2", "run-1+a/eta.grb"): a name that
 * exists as it stands has no selection, and the first mark before which
 * the name exists wins.  When no such name exists, the first mark of the
 * last path component wins; units hold '/' too ("m/s"), but only after a
 * ':', so the path ends at the last '/' before the first ':'. */
size_t selection_start(const std::string &name)
{
    constexpr const char *marks = "#-+:";
    if (FILE_exist(grid_path(name.c_str()).c_str())) return std::string::npos;
    const size_t first = name.size() > 2 ? name.find_first_of(marks, 2) : std::string::npos;
    for (size_t pos = first; pos != std::string::npos; pos = name.find_first_of(marks, pos + 1))
        if (FILE_exist(grid_path(name.substr(0, pos).c_str()).c_str())) return pos;
    const size_t colon = name.size() > 2 ? name.find(':', 2) : std::string::npos;
    const size_t slash = name.rfind('/', colon == std::string::npos ? std::string::npos : colon);
    const size_t from = std::max<size_t>(2, slash == std::string::npos ? 0 : slash + 1);
    return from < name.size() ? name.find_first_of(marks, from) : std::string::npos;
}

/* What reading the grid of a selection gave. */
enum class Selected { read, not_found, refused };

/* The messages of one of the two readers, by the function that reports. */
struct ReadText {
    const char *func;
    const char *open_failed;
    const char *not_found;
};
const ReadText file_text = {"GRD_read_file", "GRD_read_file: Unable to open grid file: %s: %s\n",
                            "GRD_read_file: Grid not found in file\n"};
const ReadText date_text = {"GRD_read_file_date", "GRD_read_file_date: Unable to open grid file: %s: %s\n",
                            "GRD_read_file_date: Grid not found in file\n"};

/* Reads the grid that a selection chooses from an open file into grid
 * and converts it to the selection's units. */
Selected read_selected(int fd, const std::string &sel, GRD_report *grid, int gtype, const ReadText &text)
{
    VAR_data key{};
    const int r = GRD_parse_params(sel.c_str(), &key, &gtype);
    const std::string units = key.units;
    key.units[0] = '\0';   /* converted here, once the grid is read */
    if (r >= 0 || r == MISSING) {
        int num = r == MISSING ? 0 : r;
        /* a product that cannot be decoded is not the grid asked for */
        if (GRD_read(fd, grid, 0, &num) != 0 || !grid->grid) {
            GRD_free(grid);
            return Selected::not_found;
        }
    } else if (GRD_search(fd, grid, &key, gtype, -1) != 1) {
        return Selected::not_found;
    }
    if (GRD_convert_units(grid, units.c_str(), text.func) != 0) {
        GRD_free(grid);
        return Selected::refused;
    }
    return Selected::read;
}

/* Opens `name` under grid_path and reads the grid the selection chooses
 * (index file of index_date when given; `shown` the name reported). */
int read_one(const ReadText &text, const char *name, const char *shown, const Date *index_date,
             const std::string &sel, GRD_report *grid, GRD_info *info, int *type)
{
    GRD_info local{};
    if (!info) info = &local;
    int given = 0;
    if (!type) type = &given;
    const int gtype = grid_type_resource(MISSING);
    const std::string path = grid_path(name);
    GRD_init(grid);
    int t = input_type(*type);
    const int fd = GRD_open(path.c_str(), 0, &t);
    if (fd < 0) {
        MESS_print(M_warn, text.open_failed, FILE_shown_name(path.c_str()).c_str(), GRD_open_error());
        return -1;
    }
    *type = t;
    MESS_print(M_mess, "Reading from grid file: %s\n", FILE_shown_name(shown ? shown : path.c_str()).c_str());
    if (index_date) open_index(fd, index_date);
    GRD_getinfo(fd, info);
    grid->source = 0;
    const Selected got = read_selected(fd, sel, grid, gtype, text);
    GRD_close(fd);
    if (got == Selected::not_found) MESS_print(M_warn, "%s", text.not_found);
    return got == Selected::read ? 1 : 0;
}

} // namespace

int GRD_read_file(char *filename, GRD_report *grid, GRD_info *info, int *type)
{
    if (!filename || !grid) return -1;
    std::string name = filename, sel;
    const size_t cut = selection_start(name);
    if (cut != std::string::npos) {
        sel = name.substr(cut);
        FILE_set_ext_info(sel.c_str());
        filename[cut] = '\0';
        name.resize(cut);
    } else {
        sel = FILE_get_ext_info();
    }
    return read_one(file_text, name.c_str(), nullptr, nullptr, sel, grid, info, type);
}

int GRD_read_file_date(const Date *date, const char *extra, GRD_report *grid, GRD_info *info, int *type)
{
    if (!grid) return -1;
    char name[FILE_NAME_LEN] = "";
    FILE_set_date(date, name);
    return read_one(date_text, name, name, date, extra ? extra : "", grid, info, type);
}

/* ---- saving one grid ---- */

namespace {

/* Why a grid cannot be saved at all, before anything is created: null
 * when it can. */
const char *refusal(const GRD_report *grid, int type)
{
    if (!grid || !grid->grid) return "No grid values to save";
    /* a GRIB file takes product copies; a decoded grid has none to give */
    if (type == GFILE_grib) return "Grids are not encoded as GRIB";
    return nullptr;
}

/* Opens the output file for a save: the slot, or -1 after the message of
 * the failure (func names the caller).  *created tells whether what a
 * failed write leaves may be removed: a regular file, not a device,
 * pipe or standard stream. */
int open_output(const char *func, const std::string &path, int type, bool *created)
{
    *created = false;
    const int disp = FILE_overwrite(path.c_str(), 1);
    int t = type;
    if (disp == FP_over || disp == 0) {
        const int fd = GRD_open(path.c_str(), 1, &t);
        if (fd < 0) {
            MESS_print(M_warnc, "%s: Unable to create grid file: %s\n", func, FILE_shown_name(path.c_str()).c_str());
            return -1;
        }
        MESS_print(M_mess, "Creating grid file: %s\n", FILE_shown_name(path.c_str()).c_str());
        /* what a failed write leaves is removed; devices and pipes stay */
        *created = !FILE_is_stdio(path.c_str()) && path[0] != '|' && FILE_is_file(path.c_str());
        return fd;
    }
    if (disp == FP_app) {
        const int fd = GRD_open(path.c_str(), 2, &t);
        if (fd < 0) {
            MESS_print(M_warnc, std::strcmp(func, "GRD_save_file") == 0 ? "%s: Unable to open grid file: %s\n"
                                                                      : "%s: Unable to create grid file: %s\n",
                       func, FILE_shown_name(path.c_str()).c_str());
            return -1;
        }
        MESS_print(M_mess, "Appending to grid file: %s\n", FILE_shown_name(path.c_str()).c_str());
        return fd;
    }
    MESS_print(M_warnc, "%s: Unable to overwrite grid file: %s\n", func, FILE_shown_name(path.c_str()).c_str());
    return -1;
}

/* Writes the header and the grid to an open output file and closes it.
 * The header takes its sizes from the grid (readers leave them 0).  A
 * write that fails is reported and nothing of it kept (an earlier file of
 * the name stays): a partial file must not pass for the grid. */
bool write_output(const char *func, int fd, const std::string &path, GRD_report *grid,
                  const GRD_info *info)
{
    GRD_info hdr{};
    if (info) {
        hdr = *info;
    } else {
        std::memset(&hdr, 0, sizeof hdr);
        GRD_set_info(&hdr, &grid->date, &grid->domain);
        DATE_make_label(&grid->date, hdr.datim, sizeof hdr.datim);
    }
    hdr.max_x = grid->domain.nx;
    hdr.max_y = grid->domain.ny;
    const GRD_file *gf = GRD_get_gfile(fd);
    if (gf && gf->type == GFILE_cdf) GRD_cdf_wide(fd, grid);
    int num = 0;
    const bool ok = GRD_putinfo(fd, &hdr) == 0 && GRD_write(fd, grid, 0, &num) == 0 && GRD_flush(fd) == 0;
    if (!ok) GRD_discard(fd);
    const bool closed = GRD_close(fd) == 0;
    if (ok && closed) return true;
    if (!ok) MESS_print(M_warnc, "%s: Unable to write grid file: %s\n", func, FILE_shown_name(path.c_str()).c_str());
    return false;
}

} // namespace

int GRD_save_file(const char *filename, GRD_report *grid, GRD_info *info, int type)
{
    if (type == 0) return 0;
    const std::string path = grid_path(filename ? filename : "");
    if (const char *why = refusal(grid, type)) {
        MESS_print(M_warnc, "GRD_save_file: %s: %s\n", why, FILE_shown_name(path.c_str()).c_str());
        return 0;
    }
    bool created;
    const int fd = open_output("GRD_save_file", path, type, &created);
    if (fd < 0) return 0;
    return write_output("GRD_save_file", fd, path, grid, info) ? 1 : 0;
}

int GRD_open_out_file(const char *filename, int type)
{
    if (type == 0) return -1;
    const std::string path = grid_path(filename ? filename : "");
    if (type == GFILE_grib) {
        MESS_print(M_warnc, "GRD_open_out_file: Grids are not encoded as GRIB: %s\n", FILE_shown_name(path.c_str()).c_str());
        return -1;
    }
    bool created;
    const int fd = open_output("GRD_open_out_file", path, type, &created);
    if (fd >= 0) out_names[static_cast<size_t>(fd)] = path;
    return fd;
}

int GRD_save_grid(int grd_fd, GRD_report *grid, GRD_info *info)
{
    if (grd_fd < 0 || grd_fd >= GRD_MAX_FILES || !GRD_get_gfile(grd_fd)) return -1;
    std::string path = out_names[static_cast<size_t>(grd_fd)];
    out_names[static_cast<size_t>(grd_fd)].clear();
    if (const char *why = refusal(grid, 0)) {
        MESS_print(M_warnc, "GRD_save_grid: %s: %s\n", why, FILE_shown_name(path.c_str()).c_str());
        GRD_discard(grd_fd);
        GRD_close(grd_fd);
        return -1;
    }
    return write_output("GRD_save_grid", grd_fd, path, grid, info) ? 0 : -1;
}

/* ---- reusing an output file ---- */

int GRD_read_check(const char *filename, GRD_report *grid, GRD_info *info, int *type, Domain *domain)
{
    if (!filename || !*filename || !grid || !FILE_exist(filename) || FILE_is_stdio(filename)) return 0;
    const int preset = FLAG_get(FL_file_param);
    if (preset == FP_over) return 0;
    if (preset <= 0 && !FLAG_batch()) {
        char question[PROMPT_LEN + FILE_NAME_LEN];
        std::snprintf(question, sizeof question, "%s: exists overwrite (Y/N): ", filename);
        /* an empty answer leaves the text empty, which is No: the file is used */
        char answer[4] = "";
        ZEM_prompts(question, answer, 4);
        if (answer[0] == 'Y' || answer[0] == 'y') return 0;
    }
    GRD_info local{};
    if (!info) info = &local;
    int t = 0;
    const int fd = GRD_open(filename, 0, &t);
    if (type) *type = t;
    if (fd < 0) {
        MESS_print(M_warn, "GRD_read_check: Grid file does not exist: %s\n", FILE_shown_name(filename).c_str());
        return 0;
    }
    GRD_getinfo(fd, info);
    GRD_init(grid);
    int num = 0;
    const bool read = GRD_read(fd, grid, 0, &num) == 0 && grid->grid;
    GRD_close(fd);
    if (read && (!domain || DOM_comp(&grid->domain, domain) == 1)) return 1;
    const std::string shown = FILE_shown_name(filename);
    if (read) MESS_print(M_warn, "GRD_read_check: %s file does not correspond to selected region\n", shown.c_str());
    else MESS_print(M_warn, "GRD_read_check: No grid in file: %s\n", shown.c_str());
    GRD_free(grid);
    return 0;
}

/* ---- filling the grid table for a variable request ---- */

namespace {

/* Messages of the two searches, by the function that reports them. */
struct SearchText {
    const char *open_failed;
    const char *not_found;
};
const SearchText dated_text = {"GRD_search_file_date: unable to open file: %s: %s\n",
                               "GRD_search_file_date: grid not found in file: %d "};
const SearchText named_text = {"GRD_search_file: Unable to open grid file: %s: %s\n",
                               "GRD_search_file: Grid not found in file: %d "};

/* Opens an input file of a request search, reads its header into info
 * and, for a dated file, its index: the slot, or -1 reported. */
int open_input(const char *name, const Date *date, int given, const SearchText &text)
{
    int type = given;
    const int fd = GRD_open(name, 0, &type);
    if (fd < 0) {
        MESS_print(M_warn, text.open_failed, FILE_shown_name(name).c_str(), GRD_open_error());
        return -1;
    }
    MESS_print(M_mess, "Reading from grid file: %s\n", FILE_shown_name(name).c_str());
    if (date) open_index(fd, date);
    GRD_getinfo(fd, &info);
    return fd;
}

/* Searches one file for the grids of the request and reports the plain
 * grid entries it did not find. */
void search_single(int fd, int gtype, const SearchText &text)
{
    GRD_report *grids = GRD_get_grids();
    const int num = VAR_get_num();
    if (GRD_search(fd, grids, VAR_get_vars(), gtype, num) == 1) return;
    for (int k = 0; k < num; k++) {
        if (grids[k].source != 0 || !VAR_is_fit_GRID(k)) continue;
        MESS_print(M_warn, text.not_found, k);
        VAR_print_info(M_warn, VAR_get_var(k));
    }
}

/* Saves every grid entry of the request, the last first, under the
 * output convention's name for the input header's date; names are built
 * in out (FILE_NAME_LEN). */
void save_outputs(char *out)
{
    FILE_save_name_conv();
    GRD_report *grids = GRD_get_grids();
    for (int k = VAR_get_num() - 1; k >= 0; k--) {
        if (!VAR_is_type_GRID(k)) continue;
        const int type = GRD_out_file(0);
        if (type == 0) continue;
        /* the keys after the convention: the run's first selection clears them */
        FILE_set_key('x', VAR_get_model_str());
        FILE_set_key('f', VAR_get_time_key(k));
        FILE_set_key('l', VAR_get_level_key(k));
        FILE_set_key('v', VAR_get_name(k));
        FILE_set_date(&info.date, out);
        GRD_save_file(out, &grids[k], &info, type);
    }
    FILE_restore_name_conv();
}

/* The request search of a date (date given) or of a named file. */
int search_request(const Date *date, char *filename)
{
    const int gtype = grid_type_resource(MISSING);
    const bool dated = filename == nullptr;
    const SearchText &text = dated ? dated_text : named_text;
    GRD_init_grids();
    const int num = VAR_get_num();
    if (dated) MESS_print(M_out4, "Grids used:\n");
    for (int k = 0; k < num; k++) {
        GRD_set_var(k);
        if (!dated) continue;
        MESS_print(M_out4, "%3d: ", k);
        VAR_print(M_out4, VAR_get_var(k));
    }

    int nspec = 0, mx = 0, my = 0;
    const GRD_spec *spec = GRD_get_spec(&nspec, &mx, &my);
    char name[FILE_NAME_LEN] = "";
    if (!dated || nspec == 0) {
        if (dated) FILE_set_date(date, name);
        else std::snprintf(name, sizeof name, "%s", filename);
        const int fd = open_input(name, dated ? date : nullptr, dated ? input_type(0) : 0, text);
        if (fd < 0) return -1;
        search_single(fd, gtype, text);
        GRD_close(fd);
    } else {
        for (int n = 0; n < nspec; n++) {
            select_convention(spec[n].name);
            FILE_set_date(date, name);
            const int fd = open_input(name, date, input_type(0), text);
            if (fd < 0) continue;
            GRD_search_piece(fd, n, GRD_get_grids(), VAR_get_vars(), num);
            GRD_close(fd);
        }
    }
    GRD_calc_var();
    save_outputs(dated ? name : filename);
    return 1;
}

} // namespace

int GRD_search_file_date(const Date *date)
{
    return search_request(date, nullptr);
}

int GRD_search_file(char *filename)
{
    if (!filename) return -1;
    return search_request(nullptr, filename);
}
