/* grd_cdf.cpp - netCDF grid files: the own netCDF layout (one record per
 * grid on an unlimited "grid" dimension), read and written, and foreign
 * model files (one variable per quantity over time, level, lat and lon),
 * read only.  Files cut short, with a damaged header, or whose grids
 * cannot be labelled are refused at their opening.  Works on the GRD_file
 * records of the grid file interface; its own state is the running
 * position of each foreign slot and the names of the files refused. */
#include "core_int.h"
#include "nclib.h"
#include "zemgrd.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

/* What a data variable holds, where a rule of the reader depends on the
 * quantity rather than on its code: the level type of a grid over time
 * alone, and the time shift of precipitation (GRIBQP). */
enum Quantity { Q_other, Q_pres, Q_hgt, Q_u, Q_precip };

/* The running position of a foreign slot, set by the header read and
 * moved by each grid read. */
struct ForeignSlot {
    int kind0;          /* foreign-model kind found by the header read */
    int r_dim;          /* id of the record dimension "rtime"; -1 none */
    long first;         /* product number of the current variable's first grid */
    /* positions of the record, time, level, y and x dimensions among the
     * current variable's dimensions (-1 absent) and its dimension lengths */
    int pos_r, pos_t, pos_z, pos_y, pos_x;
    std::vector<long> len;
    nc_type type;       /* type of the current variable's values */
    Quantity q[GRD_MAX_VARS];   /* quantity of each data variable */
    double level_div;   /* the level variable's values over this are hPa */
};
/* One per slot; reset by the header read of that slot (GRD_cdf_getinfo). */
std::array<ForeignSlot, GRD_MAX_FILES> fslot;

constexpr int TEXT_LEN = 50;              /* "string_len": texts with their NUL */
/* largest grid: its values must fit one allocation counted in ints */
constexpr long long SIZE_LIMIT = INT_MAX / static_cast<long long>(sizeof(float));
constexpr int ATT_LIMIT = 1 << 16;        /* longer attributes are ignored */
constexpr float FILL = MISSING;           /* fill value of the own layout */
constexpr double HUGE_VALUE = 1e30;       /* foreign values above it are missing */
/* Values of a foreign grid read in one call: a few rows of the largest
 * model grids, so the work buffers stay small. */
constexpr long ROW_BLOCK = 1L << 18;

/* netCDF calls made here report failure by their result: ncopts 0 keeps
 * the library from printing or ending the process, and is set back to
 * reporting (not fatal) afterwards, as the rest of the system expects. */
struct NcQuiet {
    NcQuiet() { *GRD_nc.ncopts = 0; }
    ~NcQuiet() { *GRD_nc.ncopts = NC_VERBOSE; }
    NcQuiet(const NcQuiet &) = delete;
    NcQuiet &operator=(const NcQuiet &) = delete;
};

void nc_warn(const char *func, const char *what)
{
    MESS_print(M_warn, "%s: netCDF error on %s: %s\n", func, what, GRD_nc.nc_strerror(*GRD_nc.ncerr));
}

/* A grid that the file describes but cannot give is damage: named with
 * the file once (scans read it again and again), and the run ends with
 * the damaged-input status (-1). */
int read_damaged(int grd_fd, long n, const std::string &what)
{
    static std::set<std::pair<std::string, long>> named;
    const char *file = GRD_file_name(grd_fd);
    if (named.insert({file ? file : "", n}).second)
        MESS_print(M_warn, "GRD_read: %s: grid %ld: %s\n", file ? file : "", n, what.c_str());
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return -1;
}

/* The netCDF library's error of the read of `what`. */
std::string nc_fault(const char *what)
{
    return std::string("netCDF error on ") + what + ": " + GRD_nc.nc_strerror(*GRD_nc.ncerr);
}

/* ---- variables and values ---- */

/* Type, dimension ids and lengths of a variable. */
struct Shape {
    nc_type type = NC_NAT;
    std::vector<int> dims;
    std::vector<long> len;
};

bool var_shape(int id, int var, Shape *s)
{
    int nd = 0;
    if (var < 0 || GRD_nc.ncvarinq(id, var, nullptr, &s->type, &nd, nullptr, nullptr) == -1) return false;
    if (nd < 0 || nd > NC_MAX_VAR_DIMS) return false;
    s->dims.assign(static_cast<size_t>(nd), -1);
    s->len.assign(static_cast<size_t>(nd), 0);
    if (nd > 0 && GRD_nc.ncvarinq(id, var, nullptr, nullptr, nullptr, s->dims.data(), nullptr) == -1)
        return false;
    for (int i = 0; i < nd; i++)
        if (GRD_nc.ncdiminq(id, s->dims[i], nullptr, &s->len[i]) == -1) return false;
    return true;
}

/* The v2 getters give values in the variable's own type: read into a
 * buffer of that type, then widen. */
template <class T>
bool get_typed(int id, int var, const long *start, const long *count, size_t n, double *out)
{
    std::vector<T> buf(n);
    if (GRD_nc.ncvarget(id, var, start, count, buf.data()) == -1) return false;
    for (size_t i = 0; i < n; i++) out[i] = static_cast<double>(buf[i]);
    return true;
}

/* n values of a numeric variable of type `type`; start and count hold one
 * entry per dimension and describe exactly n values.  Text and other
 * non-numeric variables give false. */
bool get_numbers(int id, int var, nc_type type, const long *start, const long *count, size_t n,
                 double *out)
{
    switch (type) {
    case NC_BYTE: return get_typed<signed char>(id, var, start, count, n, out);
    case NC_UBYTE: return get_typed<unsigned char>(id, var, start, count, n, out);
    case NC_SHORT: return get_typed<short>(id, var, start, count, n, out);
    case NC_USHORT: return get_typed<unsigned short>(id, var, start, count, n, out);
    case NC_INT: return get_typed<int>(id, var, start, count, n, out);
    case NC_UINT: return get_typed<unsigned int>(id, var, start, count, n, out);
    case NC_INT64: return get_typed<long long>(id, var, start, count, n, out);
    case NC_UINT64: return get_typed<unsigned long long>(id, var, start, count, n, out);
    case NC_FLOAT: return get_typed<float>(id, var, start, count, n, out);
    case NC_DOUBLE: return get_typed<double>(id, var, start, count, n, out);
    default: return false;
    }
}

/* One value of a numeric variable: index k along its first dimension and
 * 0 along the others (a scalar takes no index).  False when the variable
 * is absent, not numeric or too short. */
bool get_one(int id, int var, long k, double *out)
{
    Shape s;
    if (!var_shape(id, var, &s)) return false;
    if (s.dims.empty()) {
        if (k != 0) return false;
        long dummy = 0;
        return get_numbers(id, var, s.type, &dummy, &dummy, 1, out);
    }
    std::vector<long> start(s.dims.size(), 0), count(s.dims.size(), 1);
    start[0] = k;
    for (size_t i = 0; i < s.dims.size(); i++)
        if (start[i] < 0 || start[i] >= s.len[i]) return false;
    return get_numbers(id, var, s.type, start.data(), count.data(), 1, out);
}

/* Text of a char variable: record k along the first of two dimensions
 * (a one-dimension text is record 0), at most size - 1 characters,
 * always terminated. */
bool get_text(int id, int var, long k, char *out, size_t size)
{
    out[0] = '\0';
    Shape s;
    if (!var_shape(id, var, &s) || s.type != NC_CHAR || s.dims.empty() || s.dims.size() > 2) return false;
    const bool two = s.dims.size() == 2;
    const long len = s.len.back();
    if (k < 0 || (two ? k >= s.len[0] : k != 0) || len < 1) return false;
    std::vector<char> buf(static_cast<size_t>(std::min<long>(len, static_cast<long>(size) - 1)));
    if (buf.empty()) return true;
    const long start[2] = {k, 0};
    const long count[2] = {1, static_cast<long>(buf.size())};
    if (GRD_nc.ncvarget(id, var, two ? start : start + 1, two ? count : count + 1, buf.data()) == -1) return false;
    size_t n = 0;
    while (n < buf.size() && buf[n]) n++;
    std::memcpy(out, buf.data(), n);
    out[n] = '\0';
    return true;
}

template <class T>
bool att_typed(int id, int var, const char *name, int len, double *out)
{
    std::vector<T> buf(static_cast<size_t>(len));
    if (GRD_nc.ncattget(id, var, name, buf.data()) == -1) return false;
    *out = static_cast<double>(buf[0]);
    return true;
}

/* First value of a numeric attribute (var NC_GLOBAL for the file's). */
bool att_number(int id, int var, const char *name, double *out)
{
    nc_type t;
    int len = 0;
    if (GRD_nc.ncattinq(id, var, name, &t, &len) == -1 || len < 1 || len > ATT_LIMIT) return false;
    switch (t) {
    case NC_BYTE: return att_typed<signed char>(id, var, name, len, out);
    case NC_UBYTE: return att_typed<unsigned char>(id, var, name, len, out);
    case NC_SHORT: return att_typed<short>(id, var, name, len, out);
    case NC_USHORT: return att_typed<unsigned short>(id, var, name, len, out);
    case NC_INT: return att_typed<int>(id, var, name, len, out);
    case NC_UINT: return att_typed<unsigned int>(id, var, name, len, out);
    case NC_INT64: return att_typed<long long>(id, var, name, len, out);
    case NC_UINT64: return att_typed<unsigned long long>(id, var, name, len, out);
    case NC_FLOAT: return att_typed<float>(id, var, name, len, out);
    case NC_DOUBLE: return att_typed<double>(id, var, name, len, out);
    default: return false;
    }
}

/* A text attribute; false (and an empty text) when absent or not text. */
bool att_text(int id, int var, const char *name, std::string *out)
{
    out->clear();
    nc_type t;
    int len = 0;
    if (GRD_nc.ncattinq(id, var, name, &t, &len) == -1 || t != NC_CHAR || len < 0 || len > ATT_LIMIT)
        return false;
    std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
    if (len > 0 && GRD_nc.ncattget(id, var, name, buf.data()) == -1) return false;
    out->assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(len)));
    return true;
}

/* Id of a variable or dimension, -1 when absent. */
int var_id(int id, const char *name)
{
    int v = GRD_nc.ncvarid(id, name);
    return v < 0 ? -1 : v;
}

int dim_id(int id, const char *name)
{
    int d = GRD_nc.ncdimid(id, name);
    return d < 0 ? -1 : d;
}

/* Length of a dimension, -1 when absent. */
long dim_len(int id, int dim)
{
    long len = -1;
    if (dim < 0 || GRD_nc.ncdiminq(id, dim, nullptr, &len) == -1) return -1;
    return len;
}

/* The values of a grid are never NaN or infinite: such values, values
 * equal to the variable's fill or missing value and (foreign files)
 * values above 1e30 become MISSING. */
struct Screen {
    bool has_fill = false, has_missing = false, huge = false;
    float fill = 0, missing = 0;
};

Screen make_screen(int id, int var, bool huge)
{
    Screen sc;
    sc.huge = huge;
    double v;
    if (att_number(id, var, "_FillValue", &v)) {
        sc.has_fill = true;
        sc.fill = static_cast<float>(v);
    }
    if (att_number(id, var, "missing_value", &v)) {
        sc.has_missing = true;
        sc.missing = static_cast<float>(v);
    }
    return sc;
}

float screen_value(const Screen &sc, double d)
{
    if (!std::isfinite(d) || (sc.huge && d > HUGE_VALUE)) return FILL;
    const float f = static_cast<float>(d);
    if (!std::isfinite(f) || (sc.has_fill && f == sc.fill) || (sc.has_missing && f == sc.missing))
        return FILL;
    return f;
}

/* Sizes read from a file: at least 1, product within one allocation. */
bool size_ok(long long nx, long long ny)
{
    return nx >= 1 && ny >= 1 && nx * ny <= SIZE_LIMIT;
}

void drop_values(GRD_report *grd)
{
    std::free(grd->grid);
    grd->grid = nullptr;
}

bool alloc_values(GRD_report *grd)
{
    drop_values(grd);
    return GRD_alloc(grd) == 1;
}

/* Clears the description as the grid-record initialiser does, keeping no
 * values; the version too, so a file without one leaves nothing stale. */
void reset_record(GRD_report *grd)
{
    drop_values(grd);
    GRD_init(grd);
    grd->version = 0;
    DOM_init(&grd->domain);
}

/* ======================================================================
 * Own layout
 * ====================================================================== */

/* Shapes of the own layout's variables. */
enum { SH_GRID, SH_TEXT, SH_SLAB };

/* One variable of the own layout besides "values", in definition order:
 * name, type, shape, the grid kind it belongs to (-1 both), its
 * attributes (units null: none; fill: a "_FillValue" of -9999) and the
 * slot member keeping its id. */
struct OwnVar {
    const char *name;
    nc_type type;
    int shape;
    int kind;
    const char *att_name;
    const char *long_name;
    const char *units;
    bool fill;
    int GRD_file::*id;
};

const OwnVar own_vars[] = {
    {"x_coord", NC_FLOAT, SH_SLAB, 1,  "X_COORD",  "X coordinate gridpoint locations", "DEG",    true,  &GRD_file::x_coord_id},
    {"y_coord", NC_FLOAT, SH_SLAB, 1,  "Y_COORD",  "Y coordinate gridpoint locations", "DEG",    true,  &GRD_file::y_coord_id},
    {"proj",    NC_SHORT, SH_GRID, 0,  "PROJ",     "Projection",                       nullptr,  false, &GRD_file::proj_id},
    {"lat1",    NC_FLOAT, SH_GRID, 0,  "CLAT",     "Grid central latitude",            "DEG",    false, &GRD_file::lat1_id},
    {"lat2",    NC_FLOAT, SH_GRID, 0,  "LAT2",     "Grid secondary latitude",          "DEG",    false, &GRD_file::lat2_id},
    {"lon1",    NC_FLOAT, SH_GRID, 0,  "CLON",     "Grid central longitude",           "DEG",    false, &GRD_file::lon1_id},
    {"lon2",    NC_FLOAT, SH_GRID, 0,  "LON2",     "Grid secondary longitude",         "DEG",    false, &GRD_file::lon2_id},
    {"dx",      NC_FLOAT, SH_GRID, 0,  "DX",       "Grid spacing in X direction",      "100 KM", false, &GRD_file::dx_id},
    {"dy",      NC_FLOAT, SH_GRID, 0,  "DY",       "Grid spacing in Y direction",      "100 KM", false, &GRD_file::dy_id},
    {"datim",   NC_CHAR,  SH_TEXT, -1, "DATETIME", "Grid date/time information",       nullptr,  false, &GRD_file::datim_id},
    {"info",    NC_CHAR,  SH_TEXT, -1, "INFO",     "Grid variable information",        nullptr,  false, &GRD_file::info_id},
    {"source",  NC_SHORT, SH_GRID, -1, "SOURCE",   "Grid creation source",             nullptr,  false, &GRD_file::source_id},
    {"version", NC_SHORT, SH_GRID, -1, "VERSION",  "Grid encoding version",            nullptr,  false, &GRD_file::version_id},
    {"model",   NC_SHORT, SH_GRID, -1, "MODEL",    "Model name",                       nullptr,  false, &GRD_file::model_id},
    {"type",    NC_SHORT, SH_GRID, -1, "TYPE",     "Model grid type",                  nullptr,  false, &GRD_file::type_id},
    {"ltype",   NC_SHORT, SH_GRID, -1, "LTYPE",    "Vertical level type",              nullptr,  false, &GRD_file::ltype_id},
    {"level",   NC_SHORT, SH_GRID, -1, "LEVEL",    "Vertical level value",             nullptr,  false, &GRD_file::level_id},
    {"time",    NC_SHORT, SH_GRID, -1, "TIME",     "Forecast time",                    "HOUR",   false, &GRD_file::time_id},
    {"var",     NC_SHORT, SH_GRID, -1, "VAR",      "Grid variable type",               nullptr,  false, &GRD_file::var_id},
    {"nx",      NC_SHORT, SH_GRID, -1, "NX",       "Gridpoints in X direction",        nullptr,  false, &GRD_file::nx_id},
    {"ny",      NC_SHORT, SH_GRID, -1, "NY",       "Gridpoints in Y direction",        nullptr,  false, &GRD_file::ny_id},
};

/* The domain members stored as floats, by the slot member of their id. */
struct FloatMember {
    int GRD_file::*id;
    float Domain::*m;
};
const FloatMember float_members[] = {
    {&GRD_file::lat1_id, &Domain::clat}, {&GRD_file::lat2_id, &Domain::plat},
    {&GRD_file::lon1_id, &Domain::clon}, {&GRD_file::lon2_id, &Domain::plon},
    {&GRD_file::dx_id, &Domain::dx},     {&GRD_file::dy_id, &Domain::dy},
};

/* The description members stored as 16-bit shorts, in writing order. */
struct ShortMember {
    const char *name;
    int GRD_file::*id;
    int *(*field)(GRD_report *);
};
const ShortMember short_members[] = {
    {"source",  &GRD_file::source_id,  [](GRD_report *g) { return &g->source; }},
    {"version", &GRD_file::version_id, [](GRD_report *g) { return &g->version; }},
    {"model",   &GRD_file::model_id,   [](GRD_report *g) { return &g->model; }},
    {"type",    &GRD_file::type_id,    [](GRD_report *g) { return &g->type; }},
    {"ltype",   &GRD_file::ltype_id,   [](GRD_report *g) { return &g->ltype; }},
    {"level",   &GRD_file::level_id,   [](GRD_report *g) { return &g->level; }},
    {"time",    &GRD_file::time_id,    [](GRD_report *g) { return &g->time; }},
    {"var",     &GRD_file::var_id,     [](GRD_report *g) { return &g->var; }},
    {"nx",      &GRD_file::nx_id,      [](GRD_report *g) { return &g->domain.nx; }},
    {"ny",      &GRD_file::ny_id,      [](GRD_report *g) { return &g->domain.ny; }},
};

/* A double read from a file into an int member; values beyond int range
 * (or not numbers) leave the member alone. */
void set_int(int *m, double v)
{
    if (std::isfinite(v) && v >= INT_MIN && v <= INT_MAX) *m = static_cast<int>(v);
}

/* Variables of the own layout beyond those of its first form, each read
 * only when a file has it: the projection parameters ("param", which a
 * Lambert or polar stereographic grid needs to be placed), the units of
 * the values, and 32-bit copies of the description members whose codes
 * do not fit their shorts (grid numbers of edition 2 grids, layers,
 * accumulation times, ensemble codes).  A file whose codes all fit has no
 * 32-bit copies, so it stays as the first form wrote it. */
constexpr int NPARAM = 5;
constexpr int NSHORT = sizeof short_members / sizeof short_members[0];
struct OwnExtra {
    int param_id = -1;
    int units_id = -1;
    int wide_id[NSHORT];
    OwnExtra() { std::fill_n(wide_id, NSHORT, -1); }
};
/* One per slot: set by the header read or write of that slot. */
std::array<OwnExtra, GRD_MAX_FILES> extra;
/* Members that the grid declared for a new file needs in 32 bits, one bit
 * per short member; consumed by the header write (GRD_cdf_wide). */
std::array<unsigned, GRD_MAX_FILES> wide_decl{};

bool fits_short(int v)
{
    return v >= SHRT_MIN && v <= SHRT_MAX;
}

/* The name of the 32-bit copy of a short member. */
std::string wide_name(const ShortMember &sm)
{
    return std::string(sm.name) + "32";
}

/* Looks up the extra variables of an own-layout file. */
void find_extra(int grd_fd, int id)
{
    OwnExtra &ex = extra[static_cast<size_t>(grd_fd)];
    ex = OwnExtra();
    ex.param_id = var_id(id, "param");
    ex.units_id = var_id(id, "units");
    for (int k = 0; k < NSHORT; k++) ex.wide_id[k] = var_id(id, wide_name(short_members[k]).c_str());
}

int own_getinfo(int grd_fd, GRD_file *gf, GRD_info *info)
{
    const int id = gf->fd;
    double v = 0;
    int grid_type = 0;
    if (att_number(id, NC_GLOBAL, "grid_type", &v) && (v == 0 || v == 1)) grid_type = static_cast<int>(v);

    gf->x_dim = dim_id(id, "x");
    gf->y_dim = dim_id(id, "y");
    gf->x_size = dim_len(id, gf->x_dim);
    gf->y_size = dim_len(id, gf->y_dim);
    gf->values_id[0] = var_id(id, "values");
    for (const OwnVar &ov : own_vars)
        gf->*ov.id = (ov.kind == -1 || ov.kind == grid_type) ? var_id(id, ov.name) : -1;

    find_extra(grd_fd, id);
    wide_decl[static_cast<size_t>(grd_fd)] = 0;

    info->grid_type = grid_type;
    gf->grid = grid_type;

    /* the file holds the full year; the Date rules read a year below 200
     * as 1900 plus it, so the year written comes back */
    if (att_number(id, NC_GLOBAL, "year", &v)) {
        set_int(&info->date.year, v);
        if (info->date.year >= 1900) info->date.year -= 1900;
    }
    if (att_number(id, NC_GLOBAL, "month", &v)) set_int(&info->date.month, v);
    if (att_number(id, NC_GLOBAL, "day", &v)) set_int(&info->date.day, v);
    if (att_number(id, NC_GLOBAL, "hour", &v)) set_int(&info->date.hour, v);
    DATE_make_label(&info->date, info->datim, sizeof(info->datim));
    return 0;
}

int own_read(int grd_fd, GRD_file *gf, GRD_report *grd, int rep_type, int *grdnum)
{
    const int id = gf->fd;
    const int n = *grdnum == -1 ? gf->num : *grdnum;
    gf->num = n;
    if (n < 0 || n >= gf->max_num) return -1;

    reset_record(grd);
    get_text(id, gf->datim_id, n, grd->datim, sizeof(grd->datim));
    get_text(id, gf->info_id, n, grd->info, sizeof(grd->info));
    double v;
    if (gf->grid == 0) {
        if (get_one(id, gf->proj_id, n, &v)) set_int(&grd->domain.proj, v);
        for (const FloatMember &fm : float_members)
            if (get_one(id, gf->*fm.id, n, &v)) grd->domain.*fm.m = static_cast<float>(v);
    }
    for (const ShortMember &sm : short_members) {
        if (get_one(id, gf->*sm.id, n, &v)) set_int(sm.field(grd), v);
        /* a file without "proj" tells the projection by its model */
        if (gf->grid == 0 && sm.field(grd) == &grd->model && gf->proj_id < 0)
            grd->domain.proj = grd->model <= 9 ? PROJ_pstereo : PROJ_latlon;
    }
    const OwnExtra &ex = extra[static_cast<size_t>(grd_fd)];
    for (int k = 0; k < NSHORT; k++)
        if (ex.wide_id[k] >= 0 && get_one(id, ex.wide_id[k], n, &v)) set_int(short_members[k].field(grd), v);
    get_text(id, ex.units_id, n, grd->units, sizeof(grd->units));
    if (gf->grid == 0 && ex.param_id >= 0) {
        Shape ps;
        double par[NPARAM];
        const long start[2] = {n, 0};
        const long count[2] = {1, NPARAM};
        if (var_shape(id, ex.param_id, &ps) && ps.dims.size() == 2 && ps.len[1] == NPARAM && n < ps.len[0] &&
            get_numbers(id, ex.param_id, ps.type, start, count, NPARAM, par))
            for (int k = 0; k < NPARAM; k++)
                grd->domain.param[k] = std::isfinite(par[k]) ? static_cast<float>(par[k]) : static_cast<float>(MISSING);
    }

    /* sizes from the file size an allocation: refuse what the slab cannot hold */
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    Shape s;
    const bool shape_ok = var_shape(id, gf->values_id[0], &s) && s.dims.size() == 3;
    if (!size_ok(nx, ny) || !shape_ok || nx > s.len[1] || ny > s.len[2]) {
        return read_damaged(grd_fd, n, "bad size " + std::to_string(nx) + " by " + std::to_string(ny));
    }
    if (rep_type != 0) return 0;

    if (!alloc_values(grd)) return -1;
    const size_t count_all = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    std::vector<double> buf(count_all);
    const long start[3] = {n, 0, 0};
    const long count[3] = {1, nx, ny};
    if (!get_numbers(id, gf->values_id[0], s.type, start, count, count_all, buf.data())) {
        drop_values(grd);
        return read_damaged(grd_fd, n, nc_fault("values"));
    }
    const Screen sc = make_screen(id, gf->values_id[0], false);
    for (size_t i = 0; i < count_all; i++) grd->grid[i] = screen_value(sc, buf[i]);
    *grdnum = n;
    return 0;
}

/* Defines one variable with its attributes; its id goes to *out. */
bool define_var(int id, const char *name, nc_type type, int nd, const int *dims, const char *att_name,
                const char *long_name, const char *units, bool fill, int *out)
{
    const int v = GRD_nc.ncvardef(id, name, type, nd, dims);
    if (v == -1) return false;
    *out = v;
    if (GRD_nc.ncattput(id, v, "name", NC_CHAR, static_cast<int>(std::strlen(att_name)), att_name) == -1 ||
        GRD_nc.ncattput(id, v, "long_name", NC_CHAR, static_cast<int>(std::strlen(long_name)), long_name) == -1)
        return false;
    if (units && GRD_nc.ncattput(id, v, "units", NC_CHAR, static_cast<int>(std::strlen(units)), units) == -1)
        return false;
    return !fill || GRD_nc.ncattput(id, v, "_FillValue", NC_FLOAT, 1, &FILL) != -1;
}

bool put_global_short(int id, const char *name, int value)
{
    const short s = static_cast<short>(value);
    return GRD_nc.ncattput(id, NC_GLOBAL, name, NC_SHORT, 1, &s) != -1;
}

/* ======================================================================
 * Foreign model files
 * ====================================================================== */

/* Recognised data variables: blank-separated names (any case), the
 * variable code and the quantity.  The codes are the GRIB edition 1
 * parameters (code table 2) that "variable.lup" names, so a grid is
 * titled, saved and selected as what it holds; the values stay in the
 * file's units, which the title shows. */
struct DataVar {
    const char *names;
    int code;
    Quantity q;
};

const DataVar data_vars[] = {
    {"pressure Ptrop Pmaxwind P",       1,   Q_pres},    /* p      Pressure */
    {"Psl",                             2,   Q_pres},    /* prmsl  Pressure reduced to mean sea level */
    {"gpt_hgt H Zsfc Ztrop Zwind Z",    7,   Q_hgt},     /* z      Geopotential height */
    {"temp Ttrop T",                    11,  Q_other},   /* t      Temperature */
    {"rel_hum RH",                      52,  Q_other},   /* rh     Relative humidity */
    {"lift_indx LI",                    24,  Q_other},   /* pli    Parcel lifted index (to 500 mb) */
    {"u_wind Utrop Umaxwind Usfc U",    33,  Q_u},       /* u      U-component of wind */
    {"v_wind Vtrop Vmaxwind Vsfc V",    34,  Q_other},   /* v      V-component of wind */
    {"vert_vel omega",                  39,  Q_other},   /* omega  Pressure vertical velocity */
    {"precip",                          61,  Q_precip},  /* apcp   Total precipitation */
    {"snow",                            65,  Q_other},   /* weasd  Water equivalent of accumulated snow depth */
    {"sea_temp SST",                    80,  Q_other},   /* wtmp   Water temperature */
    {"wave_hgt",                        100, Q_other},   /* htsgw  Significant height of wind waves and swell */
    {"wave_per",                        108, Q_other},   /* perpw  Primary wave mean period */
    {"wave_dir",                        107, Q_other},   /* dirpw  Primary wave direction */
};

/* Foreign-model kinds of the "title" attribute's first characters. */
struct TitleKind {
    const char *start;
    int kind;
};
const TitleKind title_kinds[] = {
    {"NMC Earl", 10}, {"NMC Exte", 20}, {"ECMWF:", 30}, {"NMC Glob", 40},
};
/* Additions for words anywhere in the title. */
const TitleKind title_words[] = {
    {"Trop", 1}, {"Maximum", 2}, {"72 hours", 3},
};

/* The table row whose names hold `name`, or null. */
const DataVar *find_data_var(const char *name)
{
    for (const DataVar &dv : data_vars) {
        const char *p = dv.names;
        while (*p) {
            const char *e = std::strchr(p, ' ');
            const size_t len = e ? static_cast<size_t>(e - p) : std::strlen(p);
            if (std::strlen(name) == len && strnicmp(name, p, static_cast<int>(len)) == 0) return &dv;
            p += len;
            while (*p == ' ') p++;
        }
    }
    return nullptr;
}

/* The kind at taking up a variable: multiples of ten and the 40s become
 * 41 for a "?trop" variable, 42 for "?maxwind", else 40. */
int kind_for_var(int kind, const char *name)
{
    const int k = kind % 100;
    if (!((k >= 10 && k % 10 == 0) || (k >= 40 && k <= 49))) return kind;
    const char *rest = name[0] ? name + 1 : name;
    int nk = 40;
    if (stricmp(rest, "trop") == 0) nk = 41;
    else if (stricmp(rest, "maxwind") == 0) nk = 42;
    return kind - k + nk;
}

/* The dimensions a foreign file's grids may run along, by their names;
 * -1 for one the file lacks. */
struct ForeignDims {
    int r, x, y, z, t;
};

ForeignDims foreign_dims(int id)
{
    const auto either = [id](const char *a, const char *b) {
        const int d = dim_id(id, a);
        return d >= 0 ? d : dim_id(id, b);
    };
    return {dim_id(id, "rtime"), either("lon", "x"), either("lat", "y"), either("level", "plevl"),
            either("frtime", "anltime")};
}

/* The level variable ("level", else "plevl"); -1 when absent. */
int level_var(int id)
{
    const int v = var_id(id, "level");
    return v >= 0 ? v : var_id(id, "plevl");
}

/* Pressure units of the level variable, by what its values are divided
 * by to give hPa; no units attribute means hPa. */
struct LevelUnit {
    const char *units;
    double div;
};
const LevelUnit level_units[] = {
    {"hPa", 1},        {"mb", 1},     {"millibar", 1},  {"millibars", 1},
    {"hectopascal", 1}, {"hectopascals", 1},
    {"Pa", 100},       {"pascal", 100}, {"pascals", 100},
};

/* The divisor of the level variable's values, 0 when its units are no
 * pressure (its levels would be labelled as pressures that they are not). */
double level_divisor(int id, int level_id)
{
    std::string units;
    if (level_id < 0 || !att_text(id, level_id, "units", &units)) return 1;
    for (const LevelUnit &u : level_units)
        if (stricmp(units.c_str(), u.units) == 0) return u.div;
    return 0;
}

/* The extra variable GRIDVAR names, or null: a name longer than the
 * slot keeps is refused (cut, it could name another variable). */
const char *gridvar_name()
{
    const char *env = std::getenv("GRIDVAR");
    if (!env || std::strlen(env) < sizeof(GRD_file::var_nm)) return env;
    static std::string warned;
    if (warned != env) {
        warned = env;
        MESS_print(M_warn, "GRIDVAR: A variable name of more than %zu characters: %.60s...\n",
                   sizeof(GRD_file::var_nm) - 1, env);
    }
    return nullptr;
}

int foreign_getinfo(int grd_fd, GRD_file *gf, GRD_info *info)
{
    const int id = gf->fd;
    ForeignSlot &fs = fslot[grd_fd];
    fs = ForeignSlot{};
    const ForeignDims dims = foreign_dims(id);
    fs.r_dim = dims.r;
    fs.first = 0;
    gf->x_dim = dims.x;
    gf->y_dim = dims.y;
    gf->z_dim = dims.z;
    gf->t_dim = dims.t;
    gf->x_size = dim_len(id, dims.x);
    gf->y_size = dim_len(id, dims.y);
    gf->z_size = dim_len(id, dims.z);
    gf->t_size = dim_len(id, dims.t);

    gf->var_num = 0;
    gf->var_nm[0] = '\0';
    int gridvar = -1;
    if (const char *env = gridvar_name()) {
        std::snprintf(gf->var_nm, sizeof(gf->var_nm), "%s", env);
        gridvar = var_id(id, gf->var_nm);
        if (gridvar >= 0) {
            gf->values_id[0] = gridvar;
            gf->var[0] = 0;
            gf->var_num = 1;
        }
    }

    int nvars = 0;
    if (GRD_nc.ncinquire(id, nullptr, &nvars, nullptr, nullptr) == -1) nvars = 0;
    bool warned = false;
    for (int v = 0; v < nvars; v++) {
        char name[NC_MAX_NAME + 1] = "";
        if (GRD_nc.ncvarinq(id, v, name, nullptr, nullptr, nullptr, nullptr) == -1) continue;
        MESS_print(0x20000000, "VAR: %d %s\n", v, name);
        if (v == gridvar) continue;
        const DataVar *dv = find_data_var(name);
        if (!dv) continue;
        if (gf->var_num >= GRD_MAX_VARS) {
            if (!warned)
                MESS_print(M_warn, "GRD_getinfo: More than %d data variables, %s and later ones left out\n",
                           GRD_MAX_VARS, shown_word(name).c_str());
            warned = true;
            continue;
        }
        gf->values_id[gf->var_num] = v;
        gf->var[gf->var_num] = dv->code;
        fs.q[gf->var_num] = dv->q;
        gf->var_num++;
    }
    gf->cur_var = -1;

    gf->lat1_id = var_id(id, "lat");
    gf->lon1_id = var_id(id, "lon");
    gf->source_id = var_id(id, "grib_center");
    gf->model_id = var_id(id, "grib_model");
    gf->level_id = level_var(id);
    fs.level_div = level_divisor(id, gf->level_id);
    gf->time_id = var_id(id, "frtime");
    if (gf->time_id < 0) gf->time_id = var_id(id, "anlhour");

    /* the header date: year as stored; parts the file lacks stay missing */
    const int year_id = var_id(id, "year");
    double v;
    if (year_id >= 0) {
        if (get_one(id, year_id, 0, &v)) set_int(&info->date.year, v);
        if (get_one(id, var_id(id, "month"), 0, &v)) set_int(&info->date.month, v);
        if (get_one(id, var_id(id, "day"), 0, &v)) set_int(&info->date.day, v);
        if (get_one(id, var_id(id, "hour"), 0, &v)) set_int(&info->date.hour, v);
    } else {
        char ref[17];
        if (get_text(id, var_id(id, "reftime"), 0, ref, sizeof(ref))) DATE_decode_label(ref, &info->date);
    }
    DATE_make_label(&info->date, info->datim, sizeof(info->datim));

    int kind = 1;
    std::string title;
    if (att_text(id, NC_GLOBAL, "title", &title)) {
        for (const TitleKind &t : title_kinds)
            if (title.compare(0, std::strlen(t.start), t.start) == 0) kind = t.kind;
        for (const TitleKind &t : title_words)
            if (title.find(t.start) != std::string::npos) kind += t.kind;
    }
    if (fs.r_dim < 0) kind += 100;
    fs.kind0 = kind;
    gf->itype = kind;
    return 0;
}

/* Why the grids of a foreign file cannot be labelled truly, or an empty
 * text: a data variable (one the reader recognises, or the GRIDVAR one)
 * runs along a dimension other than the record, time, level, y and x
 * dimensions the reader knows (its grids would be read at index 0 of it
 * and labelled as something else), or along a level dimension whose
 * values are not pressures. */
std::string unlabelled(int id)
{
    if (dim_id(id, "grid") >= 0) return "";   /* the own layout */
    const ForeignDims dims = foreign_dims(id);
    const int level_id = level_var(id);
    const double div = level_divisor(id, level_id);
    const char *env = gridvar_name();
    const int gridvar = env ? var_id(id, env) : -1;
    int nvars = 0;
    if (GRD_nc.ncinquire(id, nullptr, &nvars, nullptr, nullptr) == -1) return "";
    const auto dim_name = [id](int d) {
        char dname[NC_MAX_NAME + 1] = "";
        if (GRD_nc.ncdiminq(id, d, dname, nullptr) == -1) dname[0] = '\0';
        return std::string(dname);
    };
    for (int v = 0; v < nvars; v++) {
        char name[NC_MAX_NAME + 1] = "";
        Shape s;
        if (GRD_nc.ncvarinq(id, v, name, nullptr, nullptr, nullptr, nullptr) == -1 ||
            (v != gridvar && !find_data_var(name)) || !var_shape(id, v, &s))
            continue;
        for (const int d : s.dims) {
            if (d == dims.z && div == 0) {
                std::string units;
                att_text(id, level_id, "units", &units);
                return "variable " + quoted_word(name) + " runs along the level dimension " +
                       quoted_word(dim_name(d)) + ", whose units " + quoted_word(units) + " are no pressure";
            }
            if (d != dims.r && d != dims.t && d != dims.z && d != dims.y && d != dims.x)
                return "variable " + quoted_word(name) + " runs along the dimension " + quoted_word(dim_name(d)) +
                       ", which the reader does not know";
        }
    }
    return "";
}

/* Takes up data variable gf->cur_var + 1: its dimensions, its grid count
 * and the kind by its name.  False when it cannot be inquired. */
bool take_up(int grd_fd, GRD_file *gf)
{
    ForeignSlot &fs = fslot[grd_fd];
    const int k = gf->cur_var + 1;
    const int id = gf->fd;
    Shape s;
    char name[NC_MAX_NAME + 1] = "";
    if (!var_shape(id, gf->values_id[k], &s) ||
        GRD_nc.ncvarinq(id, gf->values_id[k], name, nullptr, nullptr, nullptr, nullptr) == -1)
        return false;
    gf->cur_var = k;
    gf->itype = kind_for_var(gf->itype, name);
    fs.pos_r = fs.pos_t = fs.pos_z = fs.pos_y = fs.pos_x = -1;
    for (int i = 0; i < static_cast<int>(s.dims.size()); i++) {
        const int d = s.dims[i];
        if (d == fs.r_dim) fs.pos_r = i;
        else if (d == gf->t_dim) fs.pos_t = i;
        else if (d == gf->z_dim) fs.pos_z = i;
        else if (d == gf->y_dim) fs.pos_y = i;
        else if (d == gf->x_dim) fs.pos_x = i;
    }
    fs.len = s.len;
    fs.type = s.type;
    long count = 1;
    if (fs.pos_t >= 0) count *= s.len[fs.pos_t];
    if (fs.pos_z >= 0) count *= s.len[fs.pos_z];
    fs.first = gf->max_num;
    gf->max_num += count;
    return true;
}

/* Index of one point of the current variable: one entry per dimension. */
std::vector<long> point_index(const ForeignSlot &fs, long ti, long li, long y, long x)
{
    std::vector<long> idx(fs.len.size(), 0);
    if (fs.pos_t >= 0) idx[fs.pos_t] = ti;
    if (fs.pos_z >= 0) idx[fs.pos_z] = li;
    if (fs.pos_y >= 0) idx[fs.pos_y] = y;
    if (fs.pos_x >= 0) idx[fs.pos_x] = x;
    return idx;
}

bool index_ok(const ForeignSlot &fs, const std::vector<long> &idx)
{
    for (size_t i = 0; i < idx.size(); i++)
        if (idx[i] < 0 || idx[i] >= fs.len[i]) return false;
    return true;
}

/* Latitude-longitude domain from the coordinate variables: both 1-D over
 * the y and x dimensions, with at least two values; false otherwise.
 * *flip is true when the file's first row is the southernmost. */
bool latlon_domain(GRD_file *gf, Domain *dom, bool *flip)
{
    const int id = gf->fd;
    Shape la, lo;
    if (!var_shape(id, gf->lat1_id, &la) || !var_shape(id, gf->lon1_id, &lo)) return false;
    if (la.dims.size() != 1 || lo.dims.size() != 1 || la.len[0] < 2 || lo.len[0] < 2) return false;
    /* coordinates over other dimensions do not describe the rows and
     * columns, whose counts would then come from nothing in the file */
    if (la.dims[0] != gf->y_dim || lo.dims[0] != gf->x_dim) return false;
    double lat0, lat1, lon0, lon1;
    if (!get_one(id, gf->lat1_id, 0, &lat0) || !get_one(id, gf->lat1_id, 1, &lat1) ||
        !get_one(id, gf->lon1_id, 0, &lon0) || !get_one(id, gf->lon1_id, 1, &lon1))
        return false;
    if (!std::isfinite(lat0) || !std::isfinite(lat1) || !std::isfinite(lon0) || !std::isfinite(lon1) ||
        lat0 == lat1)
        return false;
    dom->proj = PROJ_latlon;
    dom->nx = static_cast<int>(std::min<long>(gf->x_size, INT_MAX));
    dom->ny = static_cast<int>(std::min<long>(gf->y_size, INT_MAX));
    /* rows run north first: a file that stores them north first keeps
     * its order and the spacing stays positive */
    *flip = lat1 > lat0;
    const double dy = *flip ? lat1 - lat0 : lat0 - lat1;
    const double north = *flip ? lat0 + dy * (dom->ny - 1) : lat0;
    dom->dy = static_cast<float>(dy);
    dom->clat = static_cast<float>(north - dy * (dom->ny - 1) / 2);
    dom->dx = static_cast<float>(lon1 - lon0);
    dom->clon = static_cast<float>(lon0 + (lon1 - lon0) * (dom->nx - 1) / 2);
    return true;
}

/* Integer from the environment, 0 when unset, read as atoi reads it but
 * for a number past a long's range, which gives LONG_MAX or LONG_MIN. */
long env_long(const char *name)
{
    const char *s = std::getenv(name);
    return s ? std::strtol(s, nullptr, 10) : 0;
}

/* Reference time of the file in seconds (the date variables, else the
 * "reftime" text). */
long foreign_ref_time(int id)
{
    int year = MISSING, month = MISSING, day = MISSING, hour = MISSING;
    const int year_id = var_id(id, "year");
    double v;
    if (year_id >= 0) {
        if (get_one(id, year_id, 0, &v)) set_int(&year, v);
        if (get_one(id, var_id(id, "month"), 0, &v)) set_int(&month, v);
        if (get_one(id, var_id(id, "day"), 0, &v)) set_int(&day, v);
        if (get_one(id, var_id(id, "hour"), 0, &v)) set_int(&hour, v);
    } else {
        char ref[17];
        if (get_text(id, var_id(id, "reftime"), 0, ref, sizeof(ref)))
            std::sscanf(ref, "%d %d %d %d", &year, &month, &day, &hour);
    }
    struct tm tm {};
    /* full years of the two centuries the Date rules know, and years kept
     * as 0-99, enter as two-digit years; anything else is unknown (1980) */
    if (year >= 1900 && year <= 2099) tm.tm_year = year - 1900;
    else if (year >= 0 && year <= 99) tm.tm_year = year;
    else tm.tm_year = 80;
    tm.tm_mon = (month >= 1 && month <= 12 ? month : 1) - 1;
    tm.tm_mday = day >= 1 && day <= 31 ? day : 1;
    tm.tm_hour = hour >= 0 && hour <= 23 ? hour : 0;
    return DATE_num_sec_tm(&tm);
}

/* Grid numbers and fixed domains by model. */
void model_grid(GRD_report *grd, bool *wrap)
{
    Domain &d = grd->domain;
    const int m = grd->model;
    *wrap = false;
    if (m == 39 || m == 64) {
        grd->type = 50;
    } else if (m == 83 && d.proj == MISSING) {
        grd->type = 211;
        d.proj = PROJ_lamb;
        d.clat = 40.62f;
        d.clon = -100.51f;
        d.plon = -95;
        d.param[0] = d.param[1] = 25;
        d.param[2] = 1.277f;
        d.nx = 93;
        d.ny = 65;
        d.dx = d.dy = 0.6263f;
    } else if ((m == 69 || m == 78) && grd->time > 72) {
        grd->type = 11;
        if (d.nx == 72) {
            /* the file lacks the wrap-around column: add it */
            d.nx = 73;
            d.clon += d.dx / 2;
            *wrap = true;
        }
    } else if (m == 69 || m == 78 || m == 77 || m == 10 || m == 25 || m == 44 || m == 31 || m == 40) {
        grd->type = 11;
    }
}

int foreign_read(int grd_fd, GRD_file *gf, GRD_report *grd, int rep_type, int *grdnum)
{
    const int id = gf->fd;
    ForeignSlot &fs = fslot[grd_fd];
    const long n = *grdnum == -1 ? gf->num : *grdnum;
    if (n < 0 || gf->var_num < 1) return -1;
    gf->num = static_cast<int>(n);

    /* walk the variables from the first to the one holding grid n */
    if (gf->cur_var < 0 || n < fs.first) {
        gf->cur_var = -1;
        gf->max_num = 0;
        fs.first = 0;
        gf->itype = fs.kind0;
    }
    while ((gf->cur_var < 0 || n >= gf->max_num) && gf->cur_var + 1 < gf->var_num)
        if (!take_up(grd_fd, gf)) {
            return read_damaged(grd_fd, n, "cannot inquire data variable " + std::to_string(gf->cur_var + 1));
        }
    if (gf->cur_var < 0 || n >= gf->max_num) return -1;

    const int k = gf->cur_var;
    const int var = gf->values_id[k];
    const long i = n - fs.first;
    const long zlen = fs.pos_z >= 0 ? fs.len[fs.pos_z] : 1;
    long ti = 0, li = 0;
    reset_record(grd);
    grd->var = gf->var[k];
    grd->type = 1;
    double v;
    const int kind = gf->itype % 100;
    if (fs.pos_t >= 0) {
        ti = fs.pos_z >= 0 ? i / zlen : i;
        li = fs.pos_z >= 0 ? i % zlen : 0;
        if (get_one(id, gf->source_id, ti, &v)) set_int(&grd->source, v);
        if (get_one(id, gf->model_id, ti, &v)) set_int(&grd->model, v);
        if (fs.pos_z >= 0) {
            /* levels in Pa become hPa; a file whose levels are no
             * pressures is refused at its opening */
            if (get_one(id, gf->level_id, li, &v) && fs.level_div > 0) set_int(&grd->level, v / fs.level_div);
            grd->ltype = 10;
        } else {
            grd->level = 0;
            grd->ltype = 9;
            const Quantity q = fs.q[k];
            if (q == Q_pres) grd->ltype = 12;
            else if (q == Q_hgt || q == Q_precip) grd->ltype = 1;
            if (grd->model == 10) grd->ltype = q == Q_u ? 1 : 12;
            if (kind >= 10 && kind % 10 == 1) grd->ltype = 7;
            else if (kind >= 10 && kind % 10 == 2) grd->ltype = 6;
        }
        if (get_one(id, gf->time_id, ti, &v)) set_int(&grd->time, v);
    } else if (fs.pos_z < 0) {
        if (get_one(id, gf->source_id, i, &v)) set_int(&grd->source, v);
        if (get_one(id, gf->model_id, i, &v)) set_int(&grd->model, v);
        grd->ltype = 1;
        grd->level = 0;
        grd->time = 0;
        if (kind == 13) {
            grd->ltype = 10;
            grd->level = 500;
            grd->time = 72;
        }
    } else {
        li = i;
    }

    bool flip = true;
    if (!latlon_domain(gf, &grd->domain, &flip)) {
        DOM_init(&grd->domain);
        if (gf->x_size == 83) {
            Domain &d = grd->domain;
            d.proj = PROJ_pstereo;
            d.clat = 50.8936f;
            d.clon = -103.1524f;
            d.plon = -105;
            d.nx = d.ny = 83;
            d.dx = d.dy = 0.9075464f;
        }
    }
    bool wrap = false;
    model_grid(grd, &wrap);
    grd->version = 1;

    /* a grid whose first point is 1e30 or more is absent from the file */
    const std::vector<long> probe = point_index(fs, ti, li, 0, 0);
    if (!index_ok(fs, probe)) {
        return read_damaged(grd_fd, n, "lies outside its variable");
    }
    std::vector<long> ones(probe.size(), 1);
    if (!get_numbers(id, var, fs.type, probe.data(), ones.data(), 1, &v)) {
        return read_damaged(grd_fd, n, nc_fault("the first value"));
    }
    if (v >= HUGE_VALUE) grd->source = grd->var = grd->ltype = grd->level = grd->time = 0;

    const long secs = foreign_ref_time(id);
    if (grd->var != 0 && fs.q[k] == Q_precip) {
        /* GRIBQP's hours; a shift that takes the time past what it holds
         * is refused, the time kept */
        const long shift = env_long("GRIBQP");
        const long hours = shift >= INT_MIN && shift <= INT_MAX ? grd->time + shift : LONG_MAX;
        if (hours >= INT_MIN && hours <= INT_MAX)
            grd->time = static_cast<int>(hours);
        else
            MESS_print(M_warn, "GRIBQP: A shift of %s hours takes the grid's time out of range; the time is kept\n",
                       quoted_word(std::getenv("GRIBQP")).c_str());
    }
    if (rep_type != 0) return 0;

    std::string units;
    att_text(id, var, "units", &units);
    if (gf->var[k] == 0) {
        std::string long_name;
        att_text(id, var, "long_name", &long_name);
        const std::string label = long_name + " (" + units + ")";
        strntcpy(grd->info, label.c_str(), sizeof(grd->info) - 1);
    } else {
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, units.c_str(), grd->info);
    }
    DATE_make_label_for(grd->time, grd->model, secs, grd->datim, sizeof(grd->datim));

    const int nx = grd->domain.nx, ny = grd->domain.ny;
    const long nxr = wrap ? nx - 1 : nx;
    if (!size_ok(nx, ny) || fs.pos_x < 0 || fs.pos_y < 0 || nxr > fs.len[fs.pos_x] ||
        ny > fs.len[fs.pos_y]) {
        return read_damaged(grd_fd, n, "no " + std::to_string(nx) + " by " + std::to_string(ny) +
                                           " values in its variable");
    }
    if (!alloc_values(grd)) return -1;
    const Screen sc = make_screen(id, var, true);
    /* rows come in blocks of up to ROW_BLOCK values when x varies fastest
     * in the file (the rows of a block then follow one another), else
     * one row a call */
    const long rows_per_read = fs.pos_x > fs.pos_y ? std::max(1L, ROW_BLOCK / nxr) : 1;
    std::vector<double> block(static_cast<size_t>(std::min<long>(rows_per_read, ny) * nxr));
    std::vector<long> count(probe.size(), 1);
    count[fs.pos_x] = nxr;
    for (long s0 = 0; s0 < ny; s0 += rows_per_read) {
        const long nrows = std::min(rows_per_read, ny - s0);
        count[fs.pos_y] = nrows;
        const std::vector<long> start = point_index(fs, ti, li, s0, 0);
        if (!get_numbers(id, var, fs.type, start.data(), count.data(), static_cast<size_t>(nrows * nxr),
                         block.data())) {
            drop_values(grd);
            return read_damaged(grd_fd, n, nc_fault("values"));
        }
        for (long k = 0; k < nrows; k++) {
            const long s = s0 + k;
            const double *row = block.data() + k * nxr;
            float *out = grd->grid + (flip ? ny - 1 - s : s) * static_cast<long>(nx);
            for (long x = 0; x < nxr; x++) out[x] = screen_value(sc, row[x]);
            if (wrap) out[nx - 1] = out[0];
        }
    }
    *grdnum = static_cast<int>(n);
    return 0;
}

/* ---- classic header check ---- */

/* Walks the header of a classic netCDF file (versions 1, 2 and 5) and
 * refuses counts and lengths that the rest of the file cannot hold. */
struct HeaderWalk {
    FILE *f;
    long size;
    int w;              /* octets of a count: 4, or 8 in version 5 */
    bool ok = true;

    long left() const
    {
        const long p = std::ftell(f);
        return p < 0 ? 0 : size - p;
    }
    unsigned long long num(int n)
    {
        unsigned char b[8];
        if (!ok || std::fread(b, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
            ok = false;
            return 0;
        }
        unsigned long long v = 0;
        for (int i = 0; i < n; i++) v = (v << 8) | b[i];
        return v;
    }
    void skip(unsigned long long n)
    {
        if (!ok || n > static_cast<unsigned long long>(left())) ok = false;
        else std::fseek(f, static_cast<long>(n), SEEK_CUR);
    }
    /* a count of things of at least `min` octets each */
    unsigned long long count(long min)
    {
        const unsigned long long n = num(w);
        if (ok && n > static_cast<unsigned long long>(left() / min)) ok = false;
        return ok ? n : 0;
    }
    void name(std::string *text = nullptr)
    {
        const unsigned long long n = count(1);
        if (text && ok) {
            text->resize(static_cast<size_t>(n));
            if (std::fread(text->data(), 1, text->size(), f) != text->size()) ok = false;
            skip(((n + 3) & ~3ULL) - n);
        } else {
            skip((n + 3) & ~3ULL);
        }
    }
    /* a list's tag and count: 0 and 0 for an absent list */
    unsigned long long list(unsigned long long tag, long min)
    {
        const unsigned long long t = num(4);
        const unsigned long long n = count(min);
        if (ok && t != tag && (t != 0 || n != 0)) ok = false;
        return ok ? n : 0;
    }
    void attributes()
    {
        const unsigned long long n = list(0x0C, w + 4 + w);
        for (unsigned long long i = 0; ok && i < n; i++) {
            name();
            const int size = type_size(num(4));
            if (size == 0) ok = false;
            else skip((count(size) * size + 3) & ~3ULL);
        }
    }
    static int type_size(unsigned long long t)
    {
        /* byte, char, short, int, float, double, ubyte, ushort, uint, int64, uint64 */
        static const int sizes[] = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
        return t < sizeof(sizes) / sizeof(sizes[0]) ? sizes[t] : 0;
    }
};

GRD_file *cdf_slot(int grd_fd)
{
    GRD_file *gf = GRD_get_gfile(grd_fd);
    return gf && gf->type == GFILE_cdf && gf->fd >= 0 ? gf : nullptr;
}

} // namespace

/* ---- typed readers shared with the upper-air netCDF layer ---- */

int GRD_cdf_var_shape(int id, int var, int *type, int *ndims, long *len, int max)
{
    Shape s;
    if (!var_shape(id, var, &s) || static_cast<int>(s.len.size()) > max) return -1;
    *type = s.type;
    *ndims = static_cast<int>(s.len.size());
    for (size_t i = 0; i < s.len.size(); i++) len[i] = s.len[i];
    return 0;
}

int GRD_cdf_get_numbers(int id, int var, int type, const long *start, const long *count, long n, double *out)
{
    if (n < 0) return -1;
    return get_numbers(id, var, type, start, count, static_cast<size_t>(n), out) ? 0 : -1;
}

int GRD_cdf_att_text(int id, int var, const char *name, std::string *out)
{
    return att_text(id, var, name, out) ? 0 : -1;
}

/* ---- entry points of the grid file interface ---- */

namespace {

/* Where the data of a classic file lies, as its header says: each
 * variable's start, the bytes of its whole data (of one record for a
 * record variable) and whether it runs along the record dimension. */
struct ClassicVar {
    std::string name;
    unsigned long long begin = 0, size = 0;
    bool record = false;
};
struct ClassicLayout {
    unsigned long long numrecs = 0;
    bool streaming = false;   /* the record count is left to the file's size */
    std::vector<ClassicVar> vars;
};

/* Octets of one element of the dimensions' product, capped so that a
 * damaged header cannot wrap the sum around. */
unsigned long long capped_product(unsigned long long a, unsigned long long b)
{
    constexpr unsigned long long CAP = 1ULL << 62;
    return a != 0 && b > CAP / a ? CAP : a * b;
}

/* Walks the header of a classic netCDF file (versions 1, 2 and 5): -1
 * when it holds counts and lengths the rest of the file cannot hold, else
 * 0 (also for a file that is not classic: the library says what it is).
 * The layout goes to *lay and the file's size to *file_size when given. */
int walk_classic(const char *filename, ClassicLayout *lay, long *file_size)
{
    FilePtr f(std::fopen(filename, "rb"));
    if (!f) return 0;   /* the library says why it cannot open it */
    unsigned char magic[4];
    if (std::fread(magic, 1, 4, f.get()) != 4 || std::memcmp(magic, "CDF", 3) != 0) return 0;
    const int version = magic[3];
    if (version != 1 && version != 2 && version != 5) return -1;
    std::fseek(f.get(), 0, SEEK_END);
    const long size = std::ftell(f.get());
    if (file_size) *file_size = size;
    std::fseek(f.get(), 4, SEEK_SET);
    HeaderWalk h{f.get(), size, version == 5 ? 8 : 4};
    const unsigned long long numrecs = h.num(h.w);
    const unsigned long long ndims = h.list(0x0A, 2L * h.w);
    std::vector<unsigned long long> dims;
    for (unsigned long long i = 0; h.ok && i < ndims; i++) {
        h.name();
        dims.push_back(h.num(h.w));
    }
    h.attributes();
    const int begin = version == 1 ? 4 : 8;
    const unsigned long long nvars = h.list(0x0B, 4L * h.w + 4 + begin);
    for (unsigned long long i = 0; h.ok && i < nvars; i++) {
        ClassicVar v;
        h.name(lay ? &v.name : nullptr);
        const unsigned long long nd = h.count(h.w);
        unsigned long long elems = 1;
        for (unsigned long long k = 0; h.ok && k < nd; k++) {
            const unsigned long long id = h.num(h.w);
            const unsigned long long len = id < dims.size() ? dims[static_cast<size_t>(id)] : 0;
            /* a length of 0 marks the record dimension, which comes first */
            if (k == 0 && id < dims.size() && len == 0) v.record = true;
            else elems = capped_product(elems, len);
        }
        h.attributes();
        const int type_size = HeaderWalk::type_size(h.num(4));
        if (type_size == 0) h.ok = false;
        h.num(h.w);   /* the padded size, which a large variable cannot hold */
        v.begin = h.num(begin);
        v.size = capped_product(elems, static_cast<unsigned long long>(type_size));
        if (lay) lay->vars.push_back(std::move(v));
    }
    if (lay) {
        lay->numrecs = numrecs;
        lay->streaming = numrecs == (h.w == 8 ? ~0ULL : 0xFFFFFFFFULL);
    }
    return h.ok ? 0 : -1;
}

} // namespace

int GRD_cdf_check(const char *filename)
{
    return walk_classic(filename, nullptr, nullptr);
}

int GRD_cdf_cut_var(const char *filename, std::string *var, long long *need, long long *size)
{
    ClassicLayout lay;
    long file_size = 0;
    if (walk_classic(filename, &lay, &file_size) < 0) return -1;
    /* one record holds each record variable's part, padded to four octets
     * unless a single record variable fills the record alone */
    unsigned long long recsize = 0;
    int nrec = 0;
    for (const ClassicVar &v : lay.vars)
        if (v.record) {
            nrec++;
            recsize += (v.size + 3) & ~3ULL;
        }
    if (nrec == 1)
        for (const ClassicVar &v : lay.vars)
            if (v.record) recsize = v.size;
    for (const ClassicVar &v : lay.vars) {
        unsigned long long end = v.begin + v.size;
        if (v.record) {
            if (lay.streaming || lay.numrecs == 0) continue;
            end = v.begin + capped_product(lay.numrecs - 1, recsize) + v.size;
        }
        if (end > static_cast<unsigned long long>(file_size)) {
            if (var) *var = v.name;
            if (need) *need = static_cast<long long>(std::min(end, 1ULL << 62));
            if (size) *size = file_size;
            return 1;
        }
    }
    return 0;
}

namespace {

/* Files refused already: each is named once, though a file is often
 * detected and then opened, or opened again for each time asked. */
std::set<std::string> refused_named;

/* Names a refused file once: func, the file's name and what is wrong. */
void name_refused(const char *func, const char *filename, const std::string &fault)
{
    if (refused_named.insert(filename).second)
        MESS_print(M_warn, "%s: %s%s\n", func, FILE_shown_name(filename).c_str(), fault.c_str());
}

} // namespace

int GRD_cdf_refused(const char *func, const char *filename, std::string *why)
{
    std::string var;
    long long need = 0, size = 0;
    const int cut = GRD_cdf_cut_var(filename, &var, &need, &size);
    if (cut == 0) return 0;
    if (cut < 0) {
        name_refused(func, filename, " has a damaged header");
        if (why) *why = "a netCDF file with a damaged header";
    } else {
        name_refused(func, filename, " is cut short: its variable " + quoted_word(var) + " needs " + std::to_string(need) +
                                         " bytes, the file holds " + std::to_string(size));
        if (why) *why = "a netCDF file cut short";
    }
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return 1;
}

const char *GRD_cdf_out_begin(const char *filename)
{
    if (!filename || FILE_out_refused(filename) != 0) return nullptr;
    /* what the name leads to, its links followed as the output follows them */
    std::string path;
    bool magic = false;
    struct stat sb;
    if (FILE_follow_links(filename, &path, &magic) != 0 ||
        (!magic && (lstat(path.c_str(), &sb) != 0 || S_ISREG(sb.st_mode)))) {
        const char *name = FILE_out_begin(filename);
        /* one put there meanwhile would be handed over as it is */
        if (!name || path != name) return name;
        FILE_out_end(name, EINVAL);
        return nullptr;
    }
    MESS_print(M_error, "Unable to create %s: not a regular file (a netCDF file is written to a regular file or a new name)\n",
               FILE_shown_name(filename).c_str());
    ZEM_set_status(ZEM_STATUS_OUTPUT);
    return nullptr;
}

int GRD_cdf_unlabelled(int id, const char *filename, std::string *why)
{
    NcQuiet quiet;
    const std::string fault = unlabelled(id);
    if (fault.empty()) return 0;
    name_refused("GRD_open", filename, ": " + fault);
    if (why) *why = "a netCDF file whose grids cannot be labelled";
    return 1;
}

int GRD_cdf_getinfo(int grd_fd, GRD_info *info)
{
    GRD_file *gf = cdf_slot(grd_fd);
    if (!gf || !info) return -1;
    /* callers pass records as they come: no part of the header is theirs */
    *info = GRD_info{};
    DATE_init(&info->date);
    NcQuiet quiet;
    int recdim = -1;
    if (GRD_nc.ncinquire(gf->fd, nullptr, nullptr, nullptr, &recdim) == -1) {
        nc_warn("GRD_getinfo", "the file");
        return -1;
    }
    gf->max_num = recdim >= 0 ? std::max(dim_len(gf->fd, recdim), 0L) : 0;
    gf->num = 0;
    gf->cur_var = -1;
    if (dim_id(gf->fd, "grid") >= 0) {
        gf->itype = 0;
        return own_getinfo(grd_fd, gf, info);
    }
    return foreign_getinfo(grd_fd, gf, info);
}

int GRD_cdf_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum)
{
    GRD_file *gf = cdf_slot(grd_fd);
    if (!gf || !grd || !grdnum) return -1;
    if (*grdnum < -1) return -1;
    NcQuiet quiet;
    /* a slot read without its header read first gets one now */
    if (gf->itype == 0 && gf->values_id[0] < 0) {
        GRD_info scratch{};
        if (GRD_cdf_getinfo(grd_fd, &scratch) < 0) return -1;
        *GRD_nc.ncopts = 0;
    }
    if (gf->itype != 0) return foreign_read(grd_fd, gf, grd, rep_type, grdnum);
    if (gf->values_id[0] < 0) {
        MESS_print(M_warn, "GRD_read: No variable \"values\" in the grid file\n");
        return -1;
    }
    return own_read(grd_fd, gf, grd, rep_type, grdnum);
}

int GRD_cdf_putinfo(int grd_fd, GRD_info *info)
{
    GRD_file *gf = cdf_slot(grd_fd);
    if (!gf || !info) return -1;
    /* the x and y dimensions bound every grid written: they must exist */
    if (info->max_x < 1 || info->max_y < 1) {
        MESS_print(M_warn, "GRD_putinfo: Bad grid size %d by %d\n", info->max_x, info->max_y);
        return -1;
    }
    const int kind = info->grid_type == 1 ? 1 : 0;
    NcQuiet quiet;
    const int id = gf->fd;
    const int d_grid = GRD_nc.ncdimdef(id, "grid", NC_UNLIMITED);
    const int d_x = GRD_nc.ncdimdef(id, "x", info->max_x);
    const int d_y = GRD_nc.ncdimdef(id, "y", info->max_y);
    const int d_str = GRD_nc.ncdimdef(id, "string_len", TEXT_LEN);
    if (d_grid == -1 || d_x == -1 || d_y == -1 || d_str == -1) {
        nc_warn("GRD_putinfo", "the dimensions");
        return -1;
    }
    const int slab[3] = {d_grid, d_x, d_y};
    const int text[2] = {d_grid, d_str};
    if (!define_var(id, "values", NC_FLOAT, 3, slab, "VALUES", "Grid values", nullptr, true,
                    &gf->values_id[0])) {
        nc_warn("GRD_putinfo", "values");
        return -1;
    }
    for (const OwnVar &ov : own_vars) {
        gf->*ov.id = -1;
        if (ov.kind != -1 && ov.kind != kind) continue;
        const int nd = ov.shape == SH_SLAB ? 3 : ov.shape == SH_TEXT ? 2 : 1;
        const int *dims = ov.shape == SH_SLAB ? slab : ov.shape == SH_TEXT ? text : slab;
        if (!define_var(id, ov.name, ov.type, nd, dims, ov.att_name, ov.long_name, ov.units, ov.fill,
                        &(gf->*ov.id))) {
            nc_warn("GRD_putinfo", ov.name);
            return -1;
        }
    }
    /* the variables beyond the first form follow its variables */
    OwnExtra &ex = extra[static_cast<size_t>(grd_fd)];
    ex = OwnExtra();
    const unsigned wide = wide_decl[static_cast<size_t>(grd_fd)];
    wide_decl[static_cast<size_t>(grd_fd)] = 0;
    if (!define_var(id, "units", NC_CHAR, 2, text, "UNITS", "Grid value units", nullptr, false, &ex.units_id)) {
        nc_warn("GRD_putinfo", "units");
        return -1;
    }
    if (kind == 0) {
        const int d_par = GRD_nc.ncdimdef(id, "param_len", NPARAM);
        const int par[2] = {d_grid, d_par};
        if (d_par == -1 || !define_var(id, "param", NC_FLOAT, 2, par, "PARAM", "Projection parameters", nullptr,
                                       false, &ex.param_id)) {
            nc_warn("GRD_putinfo", "param");
            return -1;
        }
    }
    for (int k = 0; k < NSHORT; k++) {
        if (!(wide & (1u << k))) continue;
        const ShortMember &sm = short_members[k];
        const std::string name = wide_name(sm), long_name = std::string("32-bit ") + sm.name;
        std::string att = name;
        for (char &c : att) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!define_var(id, name.c_str(), NC_INT, 1, slab, att.c_str(), long_name.c_str(), nullptr, false,
                        &ex.wide_id[k])) {
            nc_warn("GRD_putinfo", name.c_str());
            return -1;
        }
    }
    /* the full year: the Date rules read a year below 50 as 2000 plus it
     * and one below 200 as 1900 plus it */
    int year = info->date.year;
    if (year != MISSING && year >= 0 && year < 50) year += 2000;
    else if (year != MISSING && year >= 50 && year < 200) year += 1900;
    if (GRD_nc.ncattput(id, NC_GLOBAL, "source", NC_CHAR, 3, "ZEM") == -1 ||
        GRD_nc.ncattput(id, NC_GLOBAL, "version", NC_CHAR, 3, "1.0") == -1 ||
        !put_global_short(id, "grid_type", kind) || !put_global_short(id, "year", year) ||
        !put_global_short(id, "month", info->date.month) || !put_global_short(id, "day", info->date.day) ||
        !put_global_short(id, "hour", info->date.hour) || GRD_nc.ncendef(id) == -1) {
        nc_warn("GRD_putinfo", "the global attributes");
        return -1;
    }
    gf->grid = kind;
    gf->x_dim = d_x;
    gf->y_dim = d_y;
    gf->x_size = info->max_x;
    gf->y_size = info->max_y;
    gf->itype = 0;
    return 0;
}

int GRD_cdf_write(int grd_fd, GRD_report *grd, int *grd_num)
{
    GRD_file *gf = cdf_slot(grd_fd);
    if (!gf || !grd || !grd->grid || !grd_num) return -1;
    if (gf->values_id[0] < 0 || gf->itype != 0) {
        MESS_print(M_warn, "GRD_write: The netCDF grid file has no definitions\n");
        return -1;
    }
    const long k = *grd_num;
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    if (k < 0 || !size_ok(nx, ny) || nx > gf->x_size || ny > gf->y_size) {
        MESS_print(M_warn, "GRD_write: Grid %ld of %d by %d does not fit the file's %ld by %ld\n", k, nx, ny,
                   gf->x_size, gf->y_size);
        return -1;
    }
    /* the description members are 16-bit in the file: wrapped codes would
     * come back as other levels and times, so a code that does not fit
     * needs the member's 32-bit copy */
    const OwnExtra &ex = extra[static_cast<size_t>(grd_fd)];
    for (int m = 0; m < NSHORT; m++) {
        const int v = *short_members[m].field(grd);
        if (!fits_short(v) && ex.wide_id[m] < 0) {
            MESS_print(M_warn, "GRD_write: %s %d does not fit the netCDF grid file\n", short_members[m].name, v);
            return -1;
        }
    }
    if (gf->grid == 0 && !fits_short(grd->domain.proj)) {
        MESS_print(M_warn, "GRD_write: proj %d does not fit the netCDF grid file\n", grd->domain.proj);
        return -1;
    }

    NcQuiet quiet;
    const int id = gf->fd;
    const long start[3] = {k, 0, 0};
    const long count[3] = {1, nx, ny};
    if (GRD_nc.ncvarput(id, gf->values_id[0], start, count, grd->grid) == -1) {
        nc_warn("GRD_write", "values");
        return -1;
    }
    /* texts longer than the string dimension are cut, keeping their NUL */
    const struct {
        const char *text;
        int GRD_file::*id;
    } texts[] = {{grd->datim, &GRD_file::datim_id}, {grd->info, &GRD_file::info_id}};
    for (const auto &t : texts) {
        char buf[TEXT_LEN];
        std::snprintf(buf, sizeof(buf), "%s", t.text);
        const long tstart[2] = {k, 0};
        const long tcount[2] = {1, static_cast<long>(std::strlen(buf)) + 1};
        if (gf->*t.id >= 0 && GRD_nc.ncvarput(id, gf->*t.id, tstart, tcount, buf) == -1) {
            nc_warn("GRD_write", "a text");
            return -1;
        }
    }
    const long idx[1] = {k};
    if (gf->grid == 0) {
        const short proj = static_cast<short>(grd->domain.proj);
        bool ok = gf->proj_id < 0 || GRD_nc.ncvarput1(id, gf->proj_id, idx, &proj) != -1;
        for (const FloatMember &fm : float_members)
            ok = ok && (gf->*fm.id < 0 || GRD_nc.ncvarput1(id, gf->*fm.id, idx, &(grd->domain.*fm.m)) != -1);
        if (!ok) {
            nc_warn("GRD_write", "the domain");
            return -1;
        }
    }
    for (int m = 0; m < NSHORT; m++) {
        const ShortMember &sm = short_members[m];
        const int v = *sm.field(grd);
        /* a short that cannot hold the code says missing; the copy holds it */
        const short s = static_cast<short>(fits_short(v) ? v : MISSING);
        const int wv = v;
        if ((gf->*sm.id >= 0 && GRD_nc.ncvarput1(id, gf->*sm.id, idx, &s) == -1) ||
            (ex.wide_id[m] >= 0 && GRD_nc.ncvarput1(id, ex.wide_id[m], idx, &wv) == -1)) {
            nc_warn("GRD_write", sm.name);
            return -1;
        }
    }
    if (ex.units_id >= 0) {
        char buf[TEXT_LEN];
        std::snprintf(buf, sizeof(buf), "%s", grd->units);
        const long tstart[2] = {k, 0};
        const long tcount[2] = {1, static_cast<long>(std::strlen(buf)) + 1};
        if (GRD_nc.ncvarput(id, ex.units_id, tstart, tcount, buf) == -1) {
            nc_warn("GRD_write", "units");
            return -1;
        }
    }
    if (gf->grid == 0 && ex.param_id >= 0) {
        const long pstart[2] = {k, 0};
        const long pcount[2] = {1, NPARAM};
        if (GRD_nc.ncvarput(id, ex.param_id, pstart, pcount, grd->domain.param) == -1) {
            nc_warn("GRD_write", "param");
            return -1;
        }
    }
    return 0;
}

int GRD_cdf_wide(int grd_fd, const GRD_report *grd)
{
    if (grd_fd < 0 || grd_fd >= GRD_MAX_FILES || !grd) return -1;
    for (int k = 0; k < NSHORT; k++)
        if (!fits_short(*short_members[k].field(const_cast<GRD_report *>(grd)))) wide_decl[static_cast<size_t>(grd_fd)] |= 1u << k;
    return 0;
}
