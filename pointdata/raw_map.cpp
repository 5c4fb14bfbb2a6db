/* raw_map.cpp - a point-data file on the current map: plotted station by
 * station (thinned by plot parameter plt_grid), or analysed onto a grid
 * by successive correction and saved as a grid file for contouring; the
 * grid-file choice of the out_file items; and the complete plot that
 * grids and contours each named file over a map, with its event handler.
 * State: the header, grid-file header, type and name of the last
 * gridding (saved again on "s-Alt") and whether each operation has loaded
 * the station database. */
#include "zemdata.h"
#include "raw_int.h"
#include "core_int.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

RAW_info info;                 /* the file header last read */
GRD_info grd_info;             /* header of the last gridding's grid file */
int grd_type = 0;              /* its grid-file type; 0 none written */
char grd_name[FILE_NAME_LEN] = "";   /* its name */
int plot_loaded = 0;           /* station database: 0 not yet, 1 at the start, 2 on demand */
int grid_loaded = 0;

constexpr float FMISS = static_cast<float>(MISSING);
constexpr int DEMAND_PRIOR = 5;    /* priority of a database loaded on demand */

/* An open file reference with its selection. */
struct FileRef {
    int fd = -1;
    int sel = 1;               /* 1 value by value, N + 10 column N, 0 by name */
    char *name = nullptr;      /* field name (in text) when sel is 0 */
    char *fmt = nullptr;       /* the reference's format (in text) */
    std::vector<char> text;
    explicit FileRef(const char *ref) : text(ref, ref + std::strlen(ref) + 1) {}
    FileRef(const FileRef &) = delete;
    FileRef &operator=(const FileRef &) = delete;
    ~FileRef() { close(); }
    void close()
    {
        if (fd >= 0) RAW_close(fd);
        fd = -1;
    }
    bool open() { return (fd = RAW_file_open(text.data(), &sel, &name, &fmt, 0)) >= 0; }
    int read(RAW_report *rep, int *n) const
    {
        return sel == 0 ? RAW_read(fd, rep, name, n) : RAW_read(fd, rep, sel, n);
    }
};

/* The identifier list of resource identifier, read as the station
 * database reads it: a record passes by its identifier, or by the
 * conditions its station (and the record's own position) meets. */
struct IdList {
    int num = 0;
    char **ids = nullptr;
    IdList() { RES_getvals("identifier", &num, &ids); }
    IdList(const IdList &) = delete;
    IdList &operator=(const IdList &) = delete;
    ~IdList() { free_parsed_array(num, ids); }
    bool pass(const RAW_report &rep) const { return CTY_report_cmp(num, ids, rep.id, rep.lat, rep.lon) >= 0; }
};

/* The corner labels of a file.  *desc gets the upper-left text; the
 * result is true when that text names the chosen field (its info text,
 * or its name when it has none) rather than being the description. */
bool corner_labels(const FileRef &s, bool set, std::string *desc)
{
    const char *d = info.info;
    const char *field_info = s.sel == 0 ? RAW_get_field_info(s.fd, s.name)
                                        : s.sel > 10 ? RAW_get_field_info(s.fd, s.sel) : nullptr;
    const char *field = field_info && field_info[0] ? field_info : s.sel == 0 ? s.name : nullptr;
    if (field) *desc = d[0] ? std::string(d) + "-" + field : std::string(field);
    else *desc = d;
    if (set) {
        PLT_label_up_left(desc->c_str());
        PLT_label_up_right(info.datim);
    }
    return field != nullptr;
}

/* Loads the station table of the current domain (table kind 3): true
 * when it holds stations. */
bool load_stations(int prior)
{
    Domain dom;
    DOM_init(&dom);
    MAP_get_domain(&dom);
    CTY_store("sao.cty", 3, &dom, prior);
    const TAB_table *t = CTY_get_table();
    return t && t->num_entry > 0;
}

/* Category graphs and vertical profiles place a record by its values. */
void remap(RAW_report *rep, int counter)
{
    const int proj = MAP_get_proj();
    if (proj == PROJ_cat) {
        rep->lat = static_cast<float>(counter);
        rep->lon = rep->value[0];
    } else if (proj == PROJ_xlogp) {
        rep->lon = rep->lat;
        rep->lat = rep->value[0];
    }
}

bool located(const RAW_report &rep) { return rep.lat != MISSING && rep.lon != MISSING; }

/* The database position of a record's station: 1 found (position,
 * elevation and priority taken), 0 not found. */
int lookup(RAW_report *rep, int *loaded, float *x, float *y, int *prior = nullptr)
{
    if (!*loaded) {
        load_stations(DEMAND_PRIOR);
        *loaded = 2;
    }
    CTY_locate loc;
    if (!CTY_search(rep->id, &loc)) return 0;
    rep->elev = loc.el;
    *x = loc.x;
    *y = loc.y;
    if (prior) *prior = loc.pr;
    return 1;
}

/* The spacing of the identifiers written under a category graph. */
int category_step()
{
    float dlat = 0, dlon = 0;
    MAP_get_latlon(&dlat, &dlon);
    if (dlat > 0) return std::max(1, static_cast<int>(dlat));
    Domain dom;
    DOM_init(&dom);
    MAP_get_domain(&dom);
    return std::max(1, static_cast<int>(std::ceil(dom.dx / 10)));
}

/* A station's identifier under the plot box of a category graph. */
void category_label(const char *id, float x, int counter)
{
    const int step = category_step();
    if (counter % step != 0) return;
    Glim box;
    PLT_get_view(&box);
    const float x1 = xW_trans(x, 2, 1);
    if (x1 < box.x_min || x1 > box.x_max) return;
    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_line", "magenta", &attr);
    gsel_norm_tran(1);
    GPH_text_attr(&attr, 0.015f);
    GPH_text_align(2, 2);
    GPH_printf(x1, box.y_min - 0.01f, "%s", id);
    gsel_norm_tran(2);
    GPH_text_attr(&attr, MAP_get_vert() * 0.018f);
}

std::string blanks(const char *s)
{
    std::string out(s);
    for (char &c : out)
        if (c == '_') c = ' ';
    return out;
}

/* The values of a file plot, held until the thinning has chosen the
 * stations: each value with the station it belongs to, the values of one
 * record at one map position (a station model), and each station with
 * its database priority (-9999 when it has none).  Two records are two
 * stations, even at one place: each model is drawn whole or not at all. */
struct FileStations {
    std::vector<RAW_data> values;
    std::vector<int> of;
    std::vector<float> x, y;
    std::vector<int> prior;
    int last_record = -1;

    void add(const RAW_data &v, int pr, int record)
    {
        /* a point that is no number has no place on the map (nor an order
         * among the stations) */
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
        if (x.empty() || record != last_record || v.x != x.back() || v.y != y.back()) {
            x.push_back(v.x);
            y.push_back(v.y);
            prior.push_back(pr);
            last_record = record;
        }
        values.push_back(v);
        of.push_back(static_cast<int>(x.size()) - 1);
    }

    /* The kept stations' models, whole, in the file's order, which
     * station-to-station lines follow. */
    void draw()
    {
        RAW_plot_stations(static_cast<int>(values.size()), values.data(), of.data(), static_cast<int>(x.size()),
                          x.data(), y.data(), prior.data(), nullptr);
    }
};

/* Releases every grid-table slot holding values, each array once. */
void release_grids()
{
    GRD_report *grids = GRD_get_grids();
    std::vector<const float *> released;
    for (int k = 0; k < GRD_TABLE_SIZE; k++) {
        if (!grids[k].grid) continue;
        if (std::find(released.begin(), released.end(), grids[k].grid) != released.end()) {
            GRD_init(&grids[k]);
            continue;
        }
        released.push_back(grids[k].grid);
        GRD_free(&grids[k]);
    }
    GRD_init_grids();
}

/* The output grid file's name by the naming convention, without a date:
 * the name the out_file item set. */
void grid_name(char *name)
{
    const Date none = {MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};
    FILE_set_date(&none, name);
}

} // namespace

int RAW_plot_file(const char *file, int label)
{
    if (!file) return 0;
    FileRef s(file);
    if (!s.open()) return 0;
    RAW_reset_line();
    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_data", "green", &attr);
    gset_fill_print_solid(1);
    float scale = 1;
    if (!RES_getval("plot_scale", &scale, CV_float) || !(scale > 0)) scale = 1;
    IdList ids;
    RAW_plot_init(&attr, scale);
    const char *city = RES_get("city_file"), *prior = RES_get("stat_prior");
    if (((city && *city) || (prior && *prior)) && load_stations(DOM_get_prior())) plot_loaded = 1;
    RAW_attribs *pa = RAW_get_plot_attrib();
    if (const int t = RAW_parse_format(pa, RES_get("plot_format"))) pa->type = t;
    if (s.fmt)
        if (const int t = RAW_parse_format(pa, s.fmt)) pa->type = t;
    std::memset(&info, 0, sizeof info);
    RAW_getinfo(s.fd, &info);
    std::string desc;
    corner_labels(s, label != 0, &desc);

    /* The counter is the record number the reader goes to: read value by
     * value it counts on at each line's end only, so that a value left
     * out does not move the reader past the rest of its record. */
    const bool by_value = s.sel == 1;
    const int skip = pa->skip;
    RAW_report rep;
    FileStations stations;
    int counter = 0;
    for (int got; (got = s.read(&rep, &counter)) != -1; counter += by_value ? 0 : 1) {
        if (by_value && got == 0) {
            counter++;
            continue;
        }
        if ((skip > 1 && counter % skip != 0) || (label && !ids.pass(rep))) continue;
        RAW_data value;
        RAW_data_init(&value);
        remap(&rep, counter);
        bool placed = false;
        int prior = MISSING;
        if (label && (plot_loaded || rep.lat == MISSING)) {
            placed = lookup(&rep, &plot_loaded, &value.x, &value.y, &prior) == 1;
            if (!placed && plot_loaded == 1) continue;
        }
        if (!placed && (!located(rep) || MAP_tran(rep.lat, rep.lon, &value.x, &value.y) == 0 || value.x == MISSING))
            continue;
        if (MAP_get_proj() == PROJ_cat) category_label(rep.id, value.x, counter);
        value.type = pa->type;
        std::snprintf(value.data, sizeof value.data, "%s", blanks(rep.data).c_str());
        std::string form = rep.format;
        if (s.fmt && *s.fmt) form += std::string(":") + s.fmt;
        std::snprintf(value.format, sizeof value.format, "%s", form.c_str());
        value.value[0] = rep.value[0];
        value.value[1] = rep.value[1];
        stations.add(value, prior, counter);
    }
    stations.draw();
    return 0;
}

int RAW_grd_out_file()
{
    /* the item's own name after its word and one separator; an empty one
     * would name the grid file "" */
    struct Item {
        const char *word;
        int type;
        const char *def;
    };
    static const Item items[] = {
        {"zemb", GFILE_binary, "raw_grd_zem"},
        {"zem", GFILE_text, "raw_grd_zem"},
        {"cdf", GFILE_cdf, "raw_grd_cdf"},
    };
    char key[] = "raw_grd";
    FILE_set_name(key);
    int type = 0;
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("out_file", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (stricmp(w, "none") && strnicmp(w, "gif", 3)) {
            std::string name = w;
            type = GFILE_text;
            for (const Item &it : items) {
                const size_t n = std::strlen(it.word);
                if (strnicmp(w, it.word, static_cast<int>(n))) continue;
                type = it.type;
                name = std::strlen(w) > n + 1 ? std::string(w + n + 1) : std::string(it.def);
                break;
            }
            FILE_set_filename(name.c_str());
        }
        FLAG_set(FL_grid_format, type);
    }
    free_parsed_array(argc, argv);
    return type;
}

int RAW_grid_file(const char *file, int label)
{
    if (!file) return 0;
    FileRef s(file);
    if (!s.open()) return 0;
    RAW_numbers_only(s.fd);
    IdList ids;
    std::memset(&info, 0, sizeof info);
    RAW_getinfo(s.fd, &info);
    VAR_set_type(0, PLOT_cont);
    std::string desc;
    if (corner_labels(s, label != 0, &desc)) std::snprintf(info.info, sizeof info.info, "%s", desc.c_str());
    /* one value per station: without a chosen field, the first value
     * column (read value by value, every value of a record would be
     * staged as a station of its own) */
    if (s.sel == 1) s.sel = 10;

    Domain map;
    DOM_init(&map);
    MAP_get_domain(&map);
    Domain gdom;
    if (DOM_get_region(&gdom, 2) <= 0 || gdom.proj == MISSING) gdom = map;
    /* the slots' arrays of a former gridding are released, not dropped */
    release_grids();
    RAW_init_oa_data();
    GRD_set_grid_domain(0, &gdom);
    FILE_save_name_conv();
    GRD_report *grid = GRD_get_grid(0);

    grd_type = RAW_grd_out_file();
    bool reused = false;
    std::memset(&grd_info, 0, sizeof grd_info);
    if (grd_type != 0) {
        grid_name(grd_name);
        int type = grd_type;
        reused = GRD_read_check(grd_name, grid, &grd_info, &type, &gdom) == 1;
    }
    /* a grid read back for reuse is kept as it is: nothing is analysed
     * into it and it is not written again */
    bool analyse = !reused;
    if (analyse) {
        std::snprintf(grid->info, sizeof grid->info, "%s", info.info);
        std::snprintf(grid->datim, sizeof grid->datim, "%s", info.datim);
        grid->date = info.date;
        RAW_add_oa_field(0);
        GRD_set_grid_domain(0, &gdom);
        analyse = GRD_alloc(grid) != 0;
        if (analyse) std::fill(grid->grid, grid->grid + gdom.nx * gdom.ny, FMISS);
        GRD_set_info(&grd_info, &info.date, &grid->domain);
    }
    OBJ_set_filter(1);
    OBJ_set_rad_inf(3);

    /* Stations are placed on the map; on a grid region of its own they are
     * carried over to the region's plane before the domain test. */
    const bool own_plane = !DOM_comp(&map, &gdom);
    MESS_print(M_mess, "Reading in data from raw file...\n");
    const int skip = RAW_get_plot_attrib()->skip;
    RAW_report rep;
    int counter = 0, staged = 0;
    for (; s.read(&rep, &counter) != -1; counter++) {
        if ((skip > 1 && counter % skip != 0) || !ids.pass(rep)) continue;
        float x = MISSING, y = MISSING;
        bool placed = false;
        if (grid_loaded || rep.lat == MISSING) placed = lookup(&rep, &grid_loaded, &x, &y) == 1;
        remap(&rep, counter);
        if (!placed && (!located(rep) || MAP_tran(rep.lat, rep.lon, &x, &y) == 0 || x == MISSING)) continue;
        if (own_plane) {
            MAP_domain_tran(&map, &gdom, x, y, &x, &y);
            if (x == MISSING) continue;
            MAP_domain(&gdom);
        }
        const bool inside = MAP_in_grid_domain(x, y) != 0;
        if (own_plane) MAP_domain(&map);
        if (!inside) continue;
        if (RAW_add_oa_loc(staged, x, y) == 0) {
            if (analyse) RAW_add_oa_data(0, staged, rep.value[0]);
            staged++;
        }
    }
    /* no grid is made of a damaged file (its line was named), nor of a
     * file that gives the analysis no station: its grid would be all
     * missing values, written as if it were one */
    const bool damaged = RAW_damaged(s.fd);
    if (analyse && !damaged && staged == 0) {
        if (counter == 0) input_damaged("RAW_grid_file", RAW_shown_name(s.fd), 0, "No stations in the file");
        else MESS_print(M_warn, "RAW_grid_file: %s: No station on the grid\n", RAW_shown_name(s.fd));
    }
    s.close();
    if (analyse && (damaged || staged == 0)) {
        release_grids();
        analyse = false;
    }
    if (analyse && RAW_run_oa(GRD_get_grids()) != 0) analyse = false;
    grid_name(grd_name);
    if (analyse) GRD_save_file(grd_name, grid, &grd_info, grd_type);
    FILE_restore_name_conv();
    RAW_free_oa_data();
    return 0;
}

int RAW_contour_file(const char *file, Domain *domain)
{
    /* a file that does not open leaves no grid of an earlier one behind */
    release_grids();
    RAW_grid_file(file, 1);
    GRD_report *grid = GRD_get_grid(0);
    if (!grid->grid) return 0;
    CONT_plot_setup(0, 0, grid, domain, RAW_callback);
    CONT_draw(grid);
    return 1;
}

void RAW_callback(int type, char *str, float x, float y)
{
    /* the grid plot's readout, zoom, resize and bar flash */
    GRD_callback(type, str, x, y);
    if (str && !std::strcmp(str, "s-Alt")) GRD_save_file(grd_name, GRD_get_grid(0), &grd_info, grd_type);
}

int RAW_plot(Domain *domain)
{
    if (!domain) return 0;
    bool opened = false;
    if (gchk_graphics()) {
        PLT_reset(DOM_aspect(domain));
    } else {
        if (PLT_open(DOM_aspect(domain)) != 0) return 0;
        PLT_set_callback(RAW_callback);
        PLT_set_zoom_func(RAW_plot);
        PLT_set_resize_func(RAW_plot);
        opened = true;
    }
    MAP_setup(domain);

    std::vector<std::string> files;
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("filename", &argc, &argv);
    for (int i = 0; i < argc; i++) files.emplace_back(argv[i]);
    free_parsed_array(argc, argv);
    if (files.empty()) {
        char name[FILE_NAME_LEN] = "";
        FILE_get_filename(name);
        if (name[0]) files.emplace_back(name);
    }

    const int ptype = FLAG_get(FL_plot_type);
    bool filling = ptype == PLOT_fcont || ptype == PLOT_bcont || ptype == 52;
    MAP_fill_cont(0);
    MAP_draw(filling ? 1 : 5);
    bool bar = false;
    for (const std::string &f : files) {
        if (!stricmp(f.c_str(), "map")) {
            MAP_draw(4);
        } else if (RAW_contour_file(f.c_str(), domain)) {
            const int ct = CONT_get_type();
            if (ct == PLOT_fcont || ct == PLOT_bcont || ct == 52) filling = true;
            if (!bar && CONT_get_bar() > 0) {
                gsel_norm_tran(1);
                CONT_draw_bar(1, "");
                gsel_norm_tran(2);
                bar = true;
            }
        }
        if (filling) {
            MAP_fill_cont(1);
            MAP_draw(6);
        } else {
            MAP_draw(2);
        }
    }
    PLT_labels();
    PLT_dump(0);
    if (opened) PLT_close();
    return 0;
}
