/* grd_tool.cpp - grid records: the value array of a GRD_report.
 * GRD_alloc gives a record its nx * ny floats, GRD_free releases them,
 * GRD_init empties a record.  Also the grid table (60 records parallel to
 * the variable request) with its refinement factor and data date, the
 * search keys, and the sounding extraction with its spacing. */
#include "core_int.h"
#include "grd_seam.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/* The grid table, one record per entry of the variable request; filled by
 * the grid searches and grid math through the accessors below. */
GRD_report grids[GRD_TABLE_SIZE];

/* False until the first GRD_get_grids / GRD_get_grid empties the table
 * (a flag of its own: no slot value can mark the table unset). */
bool grids_ready = false;

/* Refinement factor applied when a slot is given a domain; never below 1. */
int grid_factor = 1;

/* Data date of the grid module; all zero until GRD_set_date. */
Date file_date = {};

/* Pressure spacing of the extracted sounding levels, hPa: 50, or 25 once
 * GRD_set_sound_dp(25) has been called. */
float sound_dp = 50.0f;

} // namespace

/* Allocates domain.nx * domain.ny floats for the record; an array it
 * already holds is not released (the grid reader releases it first). */
int GRD_alloc(GRD_report *grid)
{
    if (!grid) return 0;
    const long long nx = grid->domain.nx, ny = grid->domain.ny;
    /* a missing or negative size would reach malloc as a huge request */
    if (nx < 1 || ny < 1 || nx * ny > INT_MAX / (long long)sizeof(float)) {
        MESS_print(M_warn, "GRD_alloc: Bad grid size %lld by %lld\n", nx, ny);
        grid->grid = nullptr;
        return 0;
    }
    grid->grid = static_cast<float *>(std::malloc(static_cast<size_t>(nx * ny) * sizeof(float)));
    if (!grid->grid) {
        MESS_print(M_warn, "GRD_alloc: No memory for grid field\n");
        return 0;
    }
    return 1;
}

/* Releases the values, marks the record empty and resets its domain. */
int GRD_free(GRD_report *grid)
{
    if (!grid) return 0;
    std::free(grid->grid);
    grid->grid = nullptr;
    grid->source = 0;
    DOM_init(&grid->domain);
    return 0;
}

/* Empties the record; values it holds are not released (callers that own
 * them free them first), date and domain stay. */
int GRD_init(GRD_report *grid)
{
    if (!grid) return 0;
    grid->grid = nullptr;
    grid->datim[0] = '\0';
    grid->info[0] = '\0';
    /* a record set up here is written as it stands: nothing of memory's */
    grid->units[0] = '\0';
    grid->version = 0;
    grid->source = 0;
    grid->model = 0;
    grid->type = 0;
    grid->time = MISSING;
    grid->ltype = MISSING;
    grid->level = MISSING;
    grid->var = MISSING;
    grid->uv_grid = 0;
    return 0;
}

/* ---- Record copies ---- */

int GRD_copy(GRD_report *grid2, const GRD_report *grid1)
{
    if (!grid2 || !grid1) return 0;
    *grid2 = *grid1;
    return 0;
}

int GRD_move(GRD_report *grid2, GRD_report *grid1)
{
    if (!grid2 || !grid1) return 0;
    if (grid2 == grid1) return 0;   /* emptying the source would lose the array */
    *grid2 = *grid1;
    GRD_init(grid1);
    return 0;
}

int GRD_copy_info(GRD_report *grid2, const GRD_report *grid1)
{
    if (!grid2 || !grid1) return 0;
    std::memcpy(grid2->datim, grid1->datim, sizeof grid2->datim);
    std::memcpy(grid2->units, grid1->units, sizeof grid2->units);
    grid2->date = grid1->date;
    grid2->domain = grid1->domain;
    grid2->source = grid1->source;
    grid2->version = grid1->version;
    grid2->model = grid1->model;
    grid2->type = grid1->type;
    grid2->uv_grid = grid1->uv_grid;
    grid2->grid = nullptr;
    return 0;
}

int GRD_set_info(GRD_info *info, const Date *date, const Domain *domain)
{
    if (!info) return 0;
    info->grid_type = 0;
    if (date) info->date = *date;
    if (domain) {
        info->max_x = domain->nx;
        info->max_y = domain->ny;
    }
    return 0;
}

/* ---- The grid table ---- */

namespace {

/* Empties every slot the first time the table is touched.  Every accessor
 * calls it, so a slot set before the first GRD_get_grid is not wiped by
 * that later first read. */
void table_ready()
{
    if (grids_ready) return;
    for (GRD_report &g : grids) {
        GRD_init(&g);
        DOM_init(&g.domain);
    }
    grids_ready = true;
}

} // namespace

GRD_report *GRD_get_grids()
{
    table_ready();
    return grids;
}

GRD_report *GRD_get_grid(int ind)
{
    table_ready();
    return &grids[ind];
}

int GRD_init_grids()
{
    table_ready();
    for (GRD_report &g : grids) GRD_init(&g);
    return 0;
}

int GRD_set_grid(int ind, const GRD_report *grd)
{
    table_ready();
    return GRD_copy(&grids[ind], grd);
}

int GRD_set_grid_info(int ind, const char *str)
{
    table_ready();
    strntcpy(grids[ind].info, str ? str : "", sizeof grids[ind].info - 1);
    return 0;
}

char *GRD_get_grid_info(int ind)
{
    table_ready();
    return grids[ind].info;
}

int GRD_set_grid_date(int ind, const Date *date, const char *str)
{
    table_ready();
    if (date) grids[ind].date = *date;
    strntcpy(grids[ind].datim, str ? str : "", sizeof grids[ind].datim - 1);
    return 0;
}

namespace {

/* A grid dimension refined by the factor: (n - 1) * factor + 1.  A size
 * that is unset, below 1 or would pass the int range stays as it is. */
int refine_size(int n, int factor)
{
    if (n < 1) return n;
    const long long r = static_cast<long long>(n - 1) * factor + 1;
    return r > INT_MAX ? n : static_cast<int>(r);
}

} // namespace

int GRD_set_grid_domain(int ind, const Domain *dom)
{
    table_ready();
    if (!dom) return 0;
    GRD_report &g = grids[ind];
    g.source = 0;
    g.version = 0;
    g.domain = *dom;
    if (grid_factor != 1) {
        g.domain.nx = refine_size(g.domain.nx, grid_factor);
        g.domain.ny = refine_size(g.domain.ny, grid_factor);
        if (g.domain.dx != MISSING) g.domain.dx /= grid_factor;
        if (g.domain.dy != MISSING) g.domain.dy /= grid_factor;
    }
    return 0;
}

int GRD_get_grid_domain(int ind, Domain *dom)
{
    table_ready();
    if (dom) *dom = grids[ind].domain;
    return 0;
}

int GRD_set_var(int ind)
{
    table_ready();
    const VAR_data *v = VAR_get_var(ind);
    if (!v) return 0;   /* no such request entry: nothing to describe the slot by */
    GRD_report &g = grids[ind];
    g.ltype = v->ltype;
    g.level = v->level;
    g.time = v->time;
    g.var = v->var[0];
    strntcpy(g.units, v->units, sizeof g.units - 1);
    return 0;
}

int GRD_alloc_grid(int ind)
{
    table_ready();
    GRD_alloc(&grids[ind]);
    return 0;
}

/* ---- Module settings ---- */

int GRD_set_grid_factor(int fact)
{
    if (fact > 0) grid_factor = fact;
    return 0;
}

int GRD_get_grid_factor() { return grid_factor; }

int GRD_set_date(const Date *datim)
{
    if (datim)
        file_date = *datim;
    else
        FILE_get_date(&file_date);
    return 0;
}

int GRD_get_date(Date *datim)
{
    if (datim) *datim = file_date;
    return 0;
}

/* ---- Search keys ---- */

namespace {

/* Message level of the search trace (the fourth debug bit). */
constexpr M_type TRACE_SEARCH = 0x80000000;

/* Number of variable codes a key holds. */
constexpr int KEY_VARS = 5;

} // namespace

int GRD_set_params(VAR_data *params, int time, int ltype, int level, int var)
{
    if (!params) return 0;
    params->time = time;
    params->ltype = ltype;
    params->level = level;
    params->var[0] = var;
    /* unused codes are missing: a code of 0 would match grids of variable 0 */
    for (int k = 1; k < KEY_VARS; k++) params->var[k] = MISSING;
    return 0;
}

int GRD_test(const GRD_report *grid, const VAR_data *params, int type)
{
    if (!grid || !params) return 0;
    bool match = false;
    for (int k = 0; k < KEY_VARS; k++)
        if (params->var[k] != MISSING && params->var[k] == grid->var) match = true;
    if (params->ltype != MISSING && params->ltype != grid->ltype) match = false;
    if (params->level != MISSING && params->level != grid->level) match = false;
    if (params->time > 1000) {
        if (params->time != grid->time) match = false;
    } else if (params->time != MISSING) {
        /* a forecast hour also matches a range or statistic ending at it */
        if (params->time != grid->time % 1000) match = false;
    }
    if (type != MISSING && type != grid->type) match = false;
    MESS_print(TRACE_SEARCH, "Searching: T-%d:%d LT-%d:%d L-%d:%d V-%d,%d,%d,%d,%d:%d G-%d:%d = %d\n",
               params->time, grid->time, params->ltype, grid->ltype, params->level, grid->level,
               params->var[0], params->var[1], params->var[2], params->var[3], params->var[4],
               grid->var, type, grid->type, match ? 1 : 0);
    return match ? 1 : 0;
}

/* ---- Point readout ---- */

namespace {

/* How far from a pole a stored row at it can lie.  GRIB 1 keeps
 * millidegrees (half of one off), and a producer that derives the far
 * pole from an increment kept to the microdegree is off by up to half a
 * microdegree a step (540 steps of 0.333333 end at 89.99982): 21600 steps
 * on a global grid of 1/120 degree, whose rows cut out near the pole keep
 * that latitude. */
constexpr double POLE_SLIP = 0.5e-3 + 21600 * 0.5e-6;

/* Never a quarter of a step: rows that lie half a step off the pole (the
 * cell centres of a grid, 89.875 on a 1/4 degree one) have none at it. */
constexpr double POLE_STEP_SHARE = 0.25;

/* A row coordinate a little past a first or last row that is a pole is
 * on that row: the point lies between the row and the pole, which the row
 * stands for (a row stored at 89.99982 holds the values at 90 N). */
float onto_pole_row(const Domain &d, float gy)
{
    if (d.proj != PROJ_latlon || !(gy < 0 || gy > d.ny - 1)) return gy;
    const int row = gy < 0 ? 0 : d.ny - 1;
    const bool near = std::fabs(gy - static_cast<float>(row)) <= POLE_STEP_SHARE;
    return near && std::fabs(GRD_row_lat(&d, row)) == 90 ? static_cast<float>(row) : gy;
}

/* Bilinear readout of an nx by ny grid whose point (col, row) is at(col,
 * row); at is asked only for points of the grid.  Sounding extraction
 * reads through it the few points a point read gave. */
template <class At>
float bilinear(int nx, int ny, float gx, float gy, At at)
{
    const float miss = static_cast<float>(MISSING);
    if (nx < 1 || ny < 1) return miss;
    const double xlim = nx - 0.9999, ylim = ny - 0.9999;
    /* written so that a NaN coordinate fails the test as well */
    if (!(gx >= 0 && gx <= xlim && gy >= 0 && gy <= ylim)) return miss;
    const int i = static_cast<int>(gx), j = static_cast<int>(gy);
    const double fx = gx - i, fy = gy - j;
    const bool right = i + 1 <= xlim, below = j + 1 <= ylim;
    const float a = at(i, j);
    const float b = right ? at(i + 1, j) : a;
    const float c = below ? at(i, j + 1) : a;
    const float d = right && below ? at(i + 1, j + 1) : a;
    for (float v : {a, b, c, d})
        if (v == miss || !std::isfinite(v)) return miss;
    return static_cast<float>((1 - fy) * (1 - fx) * a + (1 - fy) * fx * b + fy * (1 - fx) * c + fy * fx * d);
}

/* The bilinear readout of a grid of domain d, read across its seam when
 * its columns go round the circle: between the last column and the first
 * the value is linear between the two columns' values at the row
 * (sounding extraction and remaps). */
template <class At>
float seam_bilinear(const Domain &d, float gx, float gy, At at)
{
    const int turn = GRD_circle_columns(&d);
    gx = GRD_wrap_x(gx, turn, d.nx);
    gy = onto_pole_row(d, gy);
    const float xlast = static_cast<float>(d.nx - 1);
    if (turn == d.nx && gx > xlast && gx < xlast + 1) {
        const float a = bilinear(d.nx, d.ny, xlast, gy, at), b = bilinear(d.nx, d.ny, 0, gy, at);
        if (a == static_cast<float>(MISSING) || b == static_cast<float>(MISSING)) return static_cast<float>(MISSING);
        const float fx = gx - xlast;
        return (1 - fx) * a + fx * b;
    }
    return bilinear(d.nx, d.ny, gx, gy, at);
}

} // namespace

int GRD_circle_columns(const Domain *dom)
{
    if (!dom || dom->proj != PROJ_latlon || dom->nx < 2 || !(dom->dx > 0) || !std::isfinite(dom->dx)) return 0;
    /* within half a step: a step stored rounded (to the millidegree in
     * GRIB 1, 0.833 for 5/6 degree) leaves the span off 360 by a fraction
     * of a step, while a grid a column short or long is off by a whole one */
    const double step = dom->dx, tol = 0.5 * step;
    if (std::fabs(dom->nx * step - 360.0) < tol) return dom->nx;
    if (dom->nx > 2 && std::fabs((dom->nx - 1) * step - 360.0) < tol) return dom->nx - 1;
    return 0;
}

double GRD_row_lat(const Domain *dom, int row)
{
    if (!dom) return MISSING;
    const double dy = dom->dy;
    const double lat = dom->clat + dy * ((dom->ny - 1) / 2.0 - row);
    if (dom->proj != PROJ_latlon || !std::isfinite(lat)) return lat;
    const bool step_ok = std::isfinite(dy) && dy != 0 && dy != MISSING;
    const double tol = step_ok ? std::min(POLE_SLIP, POLE_STEP_SHARE * std::fabs(dy)) : 0;
    if (std::fabs(90.0 - std::fabs(lat)) <= tol) return lat < 0 ? -90.0 : 90.0;
    return lat;
}

int GRD_wrap_column(int col, int turn, int nx)
{
    if (col >= 0 && col < nx) return col;
    if (turn <= 0) return -1;
    return ((col % turn) + turn) % turn;
}

float GRD_wrap_x(float gx, int turn, int nx)
{
    if (turn <= 0 || gx == static_cast<float>(MISSING)) return gx;
    /* the turn is added in double: in single precision a coordinate a
     * hundred-thousandth of a step west of the first column became turn
     * itself, past the last column of a row that does not repeat it */
    double g = gx;
    if (g < 0)
        g += turn;
    else if (g > nx - 1 && g >= turn)
        g -= turn;
    const float w = static_cast<float>(g);
    /* a point that still rounds to a whole turn on is the first column */
    return turn == nx && w >= static_cast<float>(turn) ? 0.0f : w;
}

float GRD_get_value(const GRD_report *grid, float gx, float gy)
{
    if (!grid || !grid->grid) return static_cast<float>(MISSING);
    const int nx = grid->domain.nx;
    return bilinear(nx, grid->domain.ny, gx, gy, [&](int col, int row) {
        return grid->grid[static_cast<size_t>(row) * static_cast<size_t>(nx) + static_cast<size_t>(col)];
    });
}

float GRD_get_value_seam(const GRD_report *grid, float gx, float gy)
{
    if (!grid || !grid->grid) return static_cast<float>(MISSING);
    const int nx = grid->domain.nx;
    return seam_bilinear(grid->domain, gx, gy, [&](int col, int row) {
        return grid->grid[static_cast<size_t>(row) * static_cast<size_t>(nx) + static_cast<size_t>(col)];
    });
}

float GRD_get_value_domain(const GRD_report *grid, Domain *domain, float *x, float *y)
{
    if (!grid || !x || !y) return static_cast<float>(MISSING);
    float gx, gy;
    if (domain && domain->proj != MISSING) {
        Domain gdom = grid->domain;
        float x2, y2;
        MAP_domain_tran(domain, &gdom, *x, *y, &x2, &y2);
        MAP_domain(&gdom);
        MAP_grid_untran(x2, y2, &gx, &gy);
        MAP_domain(domain);
    } else {
        MAP_grid_untran(*x, *y, &gx, &gy);
    }
    gy = onto_pole_row(grid->domain, gy);
    *x = gx;
    *y = gy;
    return GRD_get_value(grid, gx, gy);
}

/* ---- Sounding extraction ---- */

namespace {

/* Message level of the too-few-grids report (first bit of the warnings). */
constexpr M_type WARN_SOUND = 0x40;

/* Where a found value goes while the grids are read: the level's h, t,
 * td (relative humidity), dir (u), spd (v), or the surface pressure. */
enum SoundField { SF_height, SF_temp, SF_rhum, SF_u, SF_v, SF_pres };

/* One of the ten sounding search keys: level type, level (MISSING any),
 * variable code, destination and the units the value is converted to
 * ("" keeps it as it is). */
struct SoundKey {
    int ltype, level, var;
    SoundField field;
    const char *units;
};

const SoundKey sound_keys[] = {
    {100, MISSING,  7, SF_height, "m"},
    {100, MISSING, 11, SF_temp,   "K"},
    {100, MISSING, 52, SF_rhum,   ""},
    {100, MISSING, 33, SF_u,      ""},
    {100, MISSING, 34, SF_v,      ""},
    {1,   MISSING,  1, SF_pres,   "hPa"},
    {105, 2,       11, SF_temp,   "K"},
    {105, 2,       52, SF_rhum,   ""},
    {105, 10,      33, SF_u,      ""},
    {105, 10,      34, SF_v,      ""},
};
constexpr int SOUND_KEYS = sizeof sound_keys / sizeof sound_keys[0];

/* Level type of the isobaric keys, whose level picks the array slot. */
constexpr int LTYPE_ISOBARIC = 100;

/* Isobaric levels below this pressure (hPa) are not taken. */
constexpr int SOUND_TOP_LEVEL = 50;

/* The values found before a sounding is made: one per key. */
constexpr int SOUND_MIN_VALUES = 10;

/* A surface pressure outside this range (hPa) is not a surface pressure. */
constexpr float SFC_PRES_MIN = 100.0f, SFC_PRES_MAX = 1100.0f;

/* Knots per m/s, and kelvin at 0 C. */
constexpr float KNOTS_PER_MS = 1.944f;
constexpr float KELVIN = 273.15f;

bool is_missing(float v) { return v == static_cast<float>(MISSING); }

float &field_of(UPA_level &lev, SoundField field)
{
    switch (field) {
    case SF_height: return lev.h;
    case SF_temp:   return lev.t;
    case SF_rhum:   return lev.td;
    case SF_u:      return lev.dir;
    case SF_v:      return lev.spd;
    case SF_pres:   break;
    }
    return lev.p;
}

/* Array slot of an isobaric level code: (1000 - level) / spacing, or -1
 * for a level above 1000 hPa, below the top, or off the spacing. */
int isobaric_slot(int level, float dp, int n)
{
    if (level < SOUND_TOP_LEVEL || level > 1000) return -1;
    if (std::fmod(static_cast<double>(level), static_cast<double>(dp)) != 0) return -1;
    const int ind = static_cast<int>((1000 - level) / dp);
    return ind < n ? ind : -1;
}

/* Linear interpolation in pressure of one field at level `mid` between
 * its neighbours, when both hold it and the field is missing there. */
void interp_field(UPA_level *sm, int mid, SoundField field)
{
    float &v = field_of(sm[mid], field);
    const float lo = field_of(sm[mid - 1], field), hi = field_of(sm[mid + 1], field);
    const float p = sm[mid].p, plo = sm[mid - 1].p, phi = sm[mid + 1].p;
    if (!is_missing(v) || is_missing(lo) || is_missing(hi) || plo == phi) return;
    v = static_cast<float>(lo + (hi - lo) * static_cast<double>(p - plo) / (phi - plo));
}

/* Inserts the surface record (level n + 1) below the first isobaric level
 * whose pressure is under the surface pressure, fills its missing fields
 * from the neighbours, and clears the data of every level below ground
 * (heights stay).  Every isobaric level is looked at, so a high surface
 * is placed and wiped correctly with the 25 hPa spacing as well.  Returns
 * the level count. */
int insert_surface(UPA_level *sm, int n, float sfcp)
{
    int ins = -1;
    for (int i = 0; i < n; i++)
        if (!is_missing(sm[i].p) && sm[i].p < sfcp) {
            ins = i;
            break;
        }
    int count = n;
    if (ins >= 0) {
        const UPA_level sfc = sm[n + 1];
        for (int i = n; i > ins; i--) sm[i] = sm[i - 1];
        sm[ins] = sfc;
        if (ins > 0)
            for (SoundField f : {SF_temp, SF_rhum, SF_u, SF_v}) interp_field(sm, ins, f);
        count = n + 1;
    }
    for (int i = 0; i < count; i++) {
        if (i == ins || is_missing(sm[i].p) || sm[i].p <= sfcp) continue;
        sm[i].t = sm[i].td = sm[i].dir = sm[i].spd = static_cast<float>(MISSING);
    }
    return count;
}

/* Where the wind components of an array slot point when they run along
 * a grid's axes: that grid's domain and the station's point in it. */
struct GridFrame {
    bool set = false;
    Domain dom;
    float x = 0, y = 0;
};

/* Turns the wind components of every slot taken from a grid-relative grid
 * to east and north at the station, with the projection's own direction
 * adjustment, before anything interpolates or converts them.  Leaves the
 * domain of the last such grid current: GRD_get_sound puts the caller's
 * back. */
void turn_to_north(UPA_level *sm, const std::vector<GridFrame> &frames)
{
    for (size_t i = 0; i < frames.size(); i++) {
        const GridFrame &f = frames[i];
        UPA_level &l = sm[i];
        if (!f.set || is_missing(l.dir) || is_missing(l.spd)) continue;
        float dir, spd;
        vect2wind(l.dir, l.spd, &dir, &spd);
        if (is_missing(dir) || is_missing(spd)) continue;
        Domain dom = f.dom;
        MAP_domain(&dom);
        wind2vect(MAP_undir_adj(dir, f.x, f.y), spd, &l.dir, &l.spd);
    }
}

/* A point this close (in grid steps) past the first or last row or column
 * lies on it: the transforms round. */
constexpr float ON_EDGE = 1e-3f;

/* The value of a grid of domain d at the point (x, y) of that domain,
 * which is current, with at(col, row) its values: a point on the first or
 * last row or column is inside, and a grid that spans the globe is read
 * across its seam.  *outside tells whether the point lies off the grid
 * (or has no position at all). */
template <class At>
float sound_value(const Domain &d, At at, float x, float y, bool *outside)
{
    const float miss = static_cast<float>(MISSING);
    float gx = miss, gy = miss;
    MAP_grid_untran(x, y, &gx, &gy);
    *outside = true;
    if (is_missing(gx) || is_missing(gy) || !std::isfinite(gx) || !std::isfinite(gy)) return miss;
    const float xlast = static_cast<float>(d.nx - 1), ylast = static_cast<float>(d.ny - 1);
    if (gx < 0 && gx > -ON_EDGE) gx = 0;
    if (gy < 0 && gy > -ON_EDGE) gy = 0;
    if (gx > xlast && gx < xlast + ON_EDGE) gx = xlast;
    if (gy > ylast && gy < ylast + ON_EDGE) gy = ylast;
    gy = onto_pole_row(d, gy);
    if (gy < 0 || gy > ylast) return miss;
    /* a grid whose columns go round the circle has its seam past the last
     * column (or on it, when the last repeats the first) */
    const int turn = GRD_circle_columns(&d);
    gx = GRD_wrap_x(gx, turn, d.nx);
    if (gx < 0 || (turn == d.nx ? gx >= xlast + 1 : gx > xlast)) return miss;
    *outside = false;
    return seam_bilinear(d, gx, gy, at);
}

/* The station and where it lies on the grid being read, for naming the
 * grid points a sounding value needs. */
struct Station {
    float lat, lon;
    float x = 0, y = 0;   /* in the grid's projection, once named */
};

/* The points sound_value reads for the station on a grid of domain dom,
 * named by a dry run of it; the domain is left current. */
int station_points(const Domain *dom, GRD_point *pt, int max, void *ctx)
{
    Station &st = *static_cast<Station *>(ctx);
    Domain d = *dom;
    MAP_domain(&d);
    MAP_tran(st.lat, st.lon, &st.x, &st.y);
    int n = 0;
    auto note = [&](int col, int row) {
        bool seen = false;
        for (int k = 0; k < n; k++) seen = seen || (pt[k].col == col && pt[k].row == row);
        if (!seen && n < max) pt[n++] = {col, row, 0.0f};
        /* any value that is not missing, so that every point is asked for */
        return 0.0f;
    };
    bool off;
    sound_value(d, note, st.x, st.y, &off);
    return n;
}

/* What a search for a sounding looks for: its keys, the array and its
 * spacing, and the time asked for. */
struct SoundSearch {
    const VAR_data *keys;
    int gtype, time;
    float dp;
    int n;
    UPA_level *sm;
};

/* The key a grid of these codes matches and the slot its value goes to;
 * null when it matches none, or its level is off the spacing. */
UPA_level *sound_slot(const SoundSearch &s, const GRD_report *codes, const SoundKey **key)
{
    int k = 0;
    while (k < SOUND_KEYS && !GRD_test(codes, &s.keys[k], s.gtype)) k++;
    if (k == SOUND_KEYS) return nullptr;   /* the keys are disjoint: one match at most */
    *key = &sound_keys[k];
    if ((*key)->ltype != LTYPE_ISOBARIC) return &s.sm[s.n + 1];
    const int ind = isobaric_slot(codes->level, s.dp, s.n);
    return ind < 0 ? nullptr : &s.sm[ind];
}

/* Whether a grid of these codes can still give the sounding a value: a
 * slot already filled for the time asked for (a copy of the same grid
 * further on) keeps its value.  With any time a later time still
 * replaces an earlier. */
bool sound_wants(const SoundSearch &s, const GRD_report *codes, UPA_level **dest, const SoundKey **key)
{
    *dest = sound_slot(s, codes, key);
    return *dest && (s.time == MISSING || is_missing(field_of(**dest, (*key)->field)));
}

/* The header test of the search: the same judgement before the header of
 * a product met before is decoded again. */
int sound_header_test(const GRD_report *codes, void *ctx)
{
    UPA_level *dest;
    const SoundKey *key;
    return sound_wants(*static_cast<const SoundSearch *>(ctx), codes, &dest, &key) ? 1 : 0;
}

/* Drops the levels without height, temperature and wind; returns the count left. */
int remove_empty(UPA_level *sm, int num)
{
    int out = 0;
    for (int i = 0; i < num; i++) {
        const UPA_level &l = sm[i];
        if (is_missing(l.h) && is_missing(l.t) && is_missing(l.dir) && is_missing(l.spd)) continue;
        sm[out++] = l;
    }
    return out;
}

/* Turns the working fields into the level's own: dew point from the
 * relative humidity, wind direction and knots from u and v, C from K. */
void convert_level(UPA_level &l)
{
    const float miss = static_cast<float>(MISSING);
    const float rh = l.td;
    l.td = is_missing(l.t) || is_missing(rh) ? miss : dew_temp(l.t, rh);
    float dir = miss, spd = miss;
    if (!is_missing(l.dir) && !is_missing(l.spd)) vect2wind(l.dir, l.spd, &dir, &spd);
    l.dir = dir;
    l.spd = spd;
    if (!is_missing(l.t)) l.t -= KELVIN;
    if (!is_missing(l.td)) l.td -= KELVIN;
    if (!is_missing(l.spd)) l.spd *= KNOTS_PER_MS;
}

/* The surface pressure of a grid in hPa from its units (Pa when it names
 * none); MISSING, with a warning, when it is not a plausible surface
 * pressure (a wrong unit would otherwise place the ground anywhere). */
float surface_pressure(float value, const char *units)
{
    const float p = UNIT_cvt(value, units && units[0] ? units : "Pa", "hPa");
    if (is_missing(p)) return p;
    if (!(p >= SFC_PRES_MIN && p <= SFC_PRES_MAX)) {
        MESS_print(M_warn, "GRD_get_sound: Surface pressure %g hPa (%g %s) is not used\n",
                   p, value, units && units[0] ? shown_word(units).c_str() : "Pa");
        return static_cast<float>(MISSING);
    }
    return p;
}

} // namespace

int GRD_snd_param()
{
    int paramc = 0;
    char **paramv = nullptr;
    RES_getvals("plot_param", &paramc, &paramv);
    for (int k = 0; k < paramc; k++) {
        const char *word = paramv[k];
        /* "dpres" and one separator character, then the number */
        if (!word || strnicmp(word, "dpres", 5) != 0 || std::strlen(word) < 7) continue;
        GRD_set_sound_dp(static_cast<float>(std::atof(word + 6)));
    }
    free_parsed_array(paramc, paramv);
    return 0;
}

int GRD_set_sound_dp(float dp)
{
    if (dp == 25.0f) sound_dp = dp;
    return 0;
}

int GRD_get_sound(int grd_fd, float lat, float lon, UPA_level *sm, int *num, float *sfcp)
{
    if (!sm || !num || !sfcp) return 0;
    /* each grid read is made current in turn: the caller's map, set
     * before, comes back whatever the outcome */
    const GRD_domain_guard keep;
    MESS_print(M_mess, "Searching file for grids...\n");
    const float dp = sound_dp;
    const int n = dp == 25.0f ? 40 : 20;
    const float miss = static_cast<float>(MISSING);
    for (int i = 0; i < n + 2; i++) {
        sm[i].p = i < n ? 1000.0f - i * dp : miss;
        sm[i].h = sm[i].t = sm[i].td = sm[i].dir = sm[i].spd = miss;
    }
    UPA_level &sfc = sm[n + 1];

    VAR_data keys[SOUND_KEYS];
    const int time = FLAG_get(FL_time);
    for (int k = 0; k < SOUND_KEYS; k++)
        GRD_set_params(&keys[k], time, sound_keys[k].ltype, sound_keys[k].level, sound_keys[k].var);
    int gtype = MISSING;
    RES_getval("grid_type", &gtype, CV_int);

    GRD_report rec;
    std::memset(&rec, 0, sizeof rec);
    GRD_init(&rec);
    DOM_init(&rec.domain);
    DATE_init(&rec.date);   /* stays unknown where a format carries none */
    std::vector<GridFrame> frames(static_cast<size_t>(n) + 2);
    int found = 0, outside = 0;
    SoundSearch search{keys, gtype, time, dp, n, sm};
    /* the header of a product met before is judged before it is decoded */
    GRD_set_header_test(sound_header_test, &search);
    for (int prod = 0;; prod++) {
        int grdnum = prod;
        /* 1: a product without a field (a damaged one among them, or one
         * the header test passed over) is passed over; only the end of the
         * file ends the search */
        const int got = GRD_read(grd_fd, &rec, 1, &grdnum);
        if (got < 0) break;
        if (got > 0) continue;

        /* The header names the slot; a grid without one, or whose slot is
         * kept, does not need its values. */
        UPA_level *dest;
        const SoundKey *pkey;
        if (!sound_wants(search, &rec, &dest, &pkey)) continue;
        const SoundKey &key = *pkey;

        grdnum = prod;
        /* a product whose values cannot be read gives nothing; the next
         * header read decides whether the file goes on.  Only the points
         * around the station are read where the packing allows it. */
        Station st{lat, lon};
        GRD_points pts{};
        pts.want = station_points;
        pts.ctx = &st;
        if (GRD_read_points(grd_fd, &rec, &pts, &grdnum) != 0) {
            GRD_free(&rec);
            continue;
        }
        MAP_domain(&rec.domain);
        const float x = st.x, y = st.y;
        auto given = [&](int col, int row) {
            for (int k = 0; k < pts.n; k++)
                if (pts.pt[k].col == col && pts.pt[k].row == row) return pts.pt[k].value;
            return miss;
        };
        bool off = false;
        float value = sound_value(rec.domain, given, x, y, &off);
        if (off) outside++;
        if (!is_missing(value)) value = key.field == SF_pres ? surface_pressure(value, rec.units)
                                                             : UNIT_cvt(value, rec.units, key.units);
        if (!is_missing(value)) {
            field_of(*dest, key.field) = value;
            if (key.field == SF_u || key.field == SF_v) {
                GridFrame &f = frames[static_cast<size_t>(dest - sm)];
                f.set = rec.uv_grid != 0;
                f.dom = rec.domain;
                f.x = x;
                f.y = y;
            }
            if (found == 0) {
                UPA_set_datim(rec.datim);
                /* the sounding is dated (and a saved one named) by its
                 * valid time, not by the run's date */
                Date valid;
                if (DATE_valid_date(rec.time, &rec.date, &valid) == 0) THERM_set_date(&valid);
            }
            found++;
        }
        GRD_free(&rec);
    }
    GRD_set_header_test(nullptr, nullptr);
    GRD_free(&rec);

    if (found == 0 && outside > 0) {
        /* every grid was there, the station was not on them */
        MESS_print(WARN_SOUND, "GRD_get_sound: Station at %.2f,%.2f is outside the grid\n", lat, lon);
        *num = 0;
        return 0;
    }
    if (found < SOUND_MIN_VALUES) {
        MESS_print(WARN_SOUND, "GRD_get_sound: Too few grids to make sounding: %d\n", found);
        *num = 0;
        return 0;
    }

    turn_to_north(sm, frames);
    int count = n;
    if (!is_missing(sfc.p)) {
        *sfcp = sfc.p;
        count = insert_surface(sm, n, *sfcp);
    } else {
        *sfcp = 1000.0f;
    }
    count = remove_empty(sm, count);
    for (int i = 0; i < count; i++) convert_level(sm[i]);
    UPA_calc_height(sm, count);
    *num = count;
    return 1;
}
