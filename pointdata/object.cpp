/* object.cpp - objective analysis of station values onto grids: a
 * successive-correction (Barnes-type) analysis with Gaussian weights, a
 * first pass of weighted averages and later passes of weighted residuals
 * with a narrowing weight.  State: the analysis settings, which stay
 * between analyses (the filter narrowed by later passes too) until the
 * next OBJ_initialize. */
#include "zemraw.h"
#include "core_int.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);
constexpr int MAX_PASS = 4;

/* The settings and their defaults (OBJ_initialize). */
float filter = 1;        /* weight = exp(-d^2 / filter), d in projection units */
float rad_inf = 1000;    /* radius of influence in grid lengths */
int num_pass = 1;
float converg = 0.2f;    /* applied to filter before every later pass */
float miss_val = FMISS;  /* value a missing observation counts as; -9999 leaves it out */
int min_sta = 1;         /* observations a grid point needs */
float grid_factor = 1;   /* radius multiplier of "gridx", kept by OBJ_initialize */

bool missing(float v) { return v == FMISS; }

/* A finite number at the start of text; false when there is none. */
bool lead_number(const char *text, double *out)
{
    if (!text) return false;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

/* The number after the first `skip` characters of an item, 0 when none
 * follows; a bare keyword stops at its end instead of reading past it.
 * false for a value that is not finite, which leaves the setting. */
bool value_after(const char *item, size_t skip, double *out)
{
    const size_t len = std::strlen(item);
    const char *rest = item + std::min(skip, len);
    *out = 0;
    if (!*rest) return true;
    char *end = nullptr;
    const double v = std::strtod(rest, &end);
    if (end == rest) return true;
    if (!std::isfinite(v)) return false;
    *out = v;
    return true;
}

/* "miss" items of a list of words: the missing-value replacement. */
void take_miss(int argc, char **argv)
{
    for (int i = 0; i < argc; i++) {
        double v;
        if (strnicmp(argv[i], "miss", 4) == 0 && value_after(argv[i], 5, &v)) miss_val = static_cast<float>(v);
    }
}

/* The weighted pass over every grid point.  Stations are visited in
 * order of their row index, so each row looks only at the stations whose
 * row lies within the radius; a station outside reaches no point. */
struct Stations {
    std::vector<int> order;     /* station indexes by row index */
    std::vector<float> rows;    /* their row indexes, ascending */
};

Stations sort_stations(const float *y, int n)
{
    Stations s;
    s.order.resize(static_cast<size_t>(n));
    std::iota(s.order.begin(), s.order.end(), 0);
    std::stable_sort(s.order.begin(), s.order.end(), [y](int a, int b) { return y[a] < y[b]; });
    for (int k : s.order) s.rows.push_back(y[k]);
    return s;
}

/* One pass for one field: obs are the station values (observations in
 * the first pass, residuals later), base the grid the pass adds to (null
 * in the first pass, which averages). */
void grid_pass(const GRD_report &g0, float *out, const float *base, const float *x, const float *y,
               const float *obs, const Stations &st, double r2, double filt)
{
    const int nx = g0.domain.nx, ny = g0.domain.ny;
    const double dx = g0.domain.dx, dy = g0.domain.dy;
    const double reach = dy != 0 ? std::sqrt(r2) / std::fabs(dy) : 0;
    for (int j = 0; j < ny; j++) {
        /* the stations whose row is within the radius of row j */
        const auto lo = std::lower_bound(st.rows.begin(), st.rows.end(), static_cast<float>(j - reach - 1));
        const auto hi = std::upper_bound(st.rows.begin(), st.rows.end(), static_cast<float>(j + reach + 1));
        const size_t b = static_cast<size_t>(lo - st.rows.begin()), e = static_cast<size_t>(hi - st.rows.begin());
        for (int i = 0; i < nx; i++) {
            const size_t p = static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i);
            if (base && missing(base[p])) {
                out[p] = FMISS;
                continue;
            }
            double sum = 0, wsum = 0;
            int count = 0;
            for (size_t k = b; k < e; k++) {
                const int s = st.order[k];
                if (missing(obs[s])) continue;
                const double ex = dx * (static_cast<double>(x[s]) - i), ey = dy * (static_cast<double>(y[s]) - j);
                const double d2 = ex * ex + ey * ey;
                if (d2 > r2) continue;            /* the cut-off before the exponential */
                const double w = std::exp(-d2 / filt);
                sum += w * obs[s];
                wsum += w;
                count++;
            }
            double v = MISSING;
            if (wsum > 0 && count >= min_sta) v = (base ? base[p] : 0.0) + sum / wsum;
            if (v != MISSING && std::fabs(v) < 1e-10) v = 0;
            out[p] = static_cast<float>(v);
        }
    }
}

/* Residuals of one field at every station against its grid, bilinear
 * between the four surrounding points; -9999 outside the grid or next to
 * a missing value.  The root mean square is reported. */
void residuals(const GRD_report &g, const float *x, const float *y, const float *obs, int n, float *res, int field)
{
    const int nx = g.domain.nx, ny = g.domain.ny;
    double sum = 0;
    int count = 0;
    for (int s = 0; s < n; s++) {
        res[s] = FMISS;
        if (missing(obs[s]) || !(x[s] >= 0) || !(y[s] >= 0) || x[s] >= nx - 1 || y[s] >= ny - 1) continue;
        const int i0 = static_cast<int>(x[s]), j0 = static_cast<int>(y[s]);
        const double a = x[s] - i0, b = y[s] - j0;
        const float *row0 = g.grid + static_cast<size_t>(j0) * static_cast<size_t>(nx);
        const float *row1 = row0 + nx;
        const float q00 = row0[i0], q10 = row0[i0 + 1], q01 = row1[i0], q11 = row1[i0 + 1];
        if (missing(q00) || missing(q10) || missing(q01) || missing(q11)) continue;
        const double at = (1 - a) * (1 - b) * q00 + a * (1 - b) * q10 + (1 - a) * b * q01 + a * b * q11;
        res[s] = static_cast<float>(obs[s] - at);
        sum += static_cast<double>(res[s]) * res[s];
        count++;
    }
    if (count > 0) MESS_print(M_out3, "RMS Error for field %d: %f\n", field + 1, std::sqrt(sum / count));
    else MESS_print(M_out3, "RMS Error for field %d: no stations\n", field + 1);
}

/* Gives slot k values at slot 0's size: a slot with no values, or with a
 * value array of another size, takes slot 0's domain and a new array. */
bool slot_ready(GRD_report *grid, int k)
{
    const Domain &d0 = grid[0].domain;
    GRD_report &g = grid[k];
    if (g.grid && g.domain.nx == d0.nx && g.domain.ny == d0.ny) return true;
    if (g.grid) {
        std::free(g.grid);
        g.grid = nullptr;
    }
    g.domain = d0;
    return GRD_alloc(&g) == 1;
}

} // namespace

int OBJ_initialize()
{
    filter = 1;
    rad_inf = 1000;
    num_pass = 1;
    converg = 0.2f;
    miss_val = FMISS;
    min_sta = 1;
    return 0;
}

int OBJ_set_filter(float f) { filter = f; return 0; }
int OBJ_set_rad_inf(float r) { rad_inf = r; return 0; }
int OBJ_set_num_pass(int n) { num_pass = n; return 0; }
int OBJ_set_converg(float c) { converg = c; return 0; }
int OBJ_set_min_sta(int n) { min_sta = n; return 0; }
int OBJ_set_miss_val(float v) { miss_val = v; return 0; }

int OBJ_decode_params()
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) > 0) {
        take_miss(argc, argv);
        for (int i = 0; i < argc; i++) {
            if (strnicmp(argv[i], "gridx", 5) != 0) continue;
            const char *rest = argv[i] + 5;
            if (*rest == '=' || *rest == ':') rest++;
            double v;
            if (lead_number(rest, &v)) grid_factor = static_cast<float>(v);
            rad_inf *= grid_factor;
        }
        free_parsed_array(argc, argv);
    }
    if (RES_getvals("object_param", &argc, &argv) > 0) {
        /* filter, radius, passes, convergence, minimum stations; a value
         * out of range, or not finite, takes the default */
        double v = 0;
        if (argc > 0 && argv[0][0]) {
            v = lead_number(argv[0], &v) ? v : 0;
            filter = v > 0 ? static_cast<float>(v) : 1.0f;
        }
        if (argc > 1 && argv[1][0]) {
            v = lead_number(argv[1], &v) ? v : 0;
            rad_inf = v > 0 ? static_cast<float>(v) : 1000.0f;
        }
        if (argc > 2) {
            v = lead_number(argv[2], &v) ? v : 0;
            num_pass = v >= 1 && v < MAX_PASS + 1 ? static_cast<int>(v) : 1;
        }
        if (argc > 3) {
            v = lead_number(argv[3], &v) ? v : 0;
            converg = v >= 0.01 && v < 1 ? static_cast<float>(v) : 0.2f;
        }
        if (argc > 4) {
            v = lead_number(argv[4], &v) ? v : 0;
            min_sta = v >= 1 && v < 1e9 ? static_cast<int>(v) : 1;
        }
        free_parsed_array(argc, argv);
    }
    return 0;
}

int OBJ_decode_format(const char *fmt)
{
    int argc = 0;
    char **argv = nullptr;
    if (fmt && parse_string(fmt, ':', &argc, &argv) == 0) {
        take_miss(argc, argv);
        free_parsed_array(argc, argv);
    }
    return 0;
}

int OBJ_analyze(float *x, float *y, float **z, int numdata, int num_fields, GRD_report *grid)
{
    num_fields = std::min(num_fields, RAW_OA_FIELDS);
    bool any = false;
    for (int k = 0; z && k < num_fields; k++) any |= z[k] != nullptr;
    if (!any || !grid || (numdata > 0 && (!x || !y))) return -1;
    numdata = std::max(numdata, 0);

    OBJ_decode_params();
    MESS_print(M_mess, "Fitting to grid...\n");
    for (int k = 0; k < num_fields; k++)
        if (z[k]) MESS_print(M_mess, "   Data field [%d] = %s\n", k + 1, shown_word(grid[k].info, SHOWN_WHOLE).c_str());
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label(&grid[0].date, label);
    MESS_print(M_out4, "Time and date are            = %s\n", shown_word(label, SHOWN_WHOLE).c_str());
    MESS_print(M_out4, "Number of stations           = %4d stats\n", numdata);
    MESS_print(M_out4, "Number of passes             = %4d\n", num_pass);
    MESS_print(M_out4, "Filter parameter             = %9.4f cm**2\n", static_cast<double>(filter));
    if (num_pass > 1) MESS_print(M_out4, "Convergence parameter        = %9.4f\n", static_cast<double>(converg));
    MESS_print(M_out4, "Radius of influence          = %7.2f grids\n", static_cast<double>(rad_inf));
    MESS_print(M_out4, "Minimum stations at gridpt   = %4d stats\n\n", min_sta);

    const Domain &d0 = grid[0].domain;
    if (d0.nx < 1 || d0.ny < 1 || d0.dx == 0 || d0.dy == 0) {
        MESS_print(M_warn, "OBJ_analyze: Bad grid domain\n");
        return -1;
    }
    /* station positions to grid indices on slot 0's domain */
    Domain saved;
    MAP_get_domain(&saved);
    Domain target = d0;
    MAP_domain(&target);
    for (int s = 0; s < numdata; s++) MAP_grid_untran(x[s], y[s], &x[s], &y[s]);
    MAP_domain(&saved);

    /* every staged field's slot at slot 0's size, its record fields set */
    std::vector<int> fields;
    for (int k = 0; k < num_fields; k++) {
        if (!z[k]) continue;
        if (!slot_ready(grid, k)) {
            MESS_print(M_warn, "OBJ_analyze: No memory for grid %d\n", k);
            if (k == 0) return -1;
            continue;
        }
        grid[k].type = 2;
        grid[k].source = 1;
        grid[k].version = 1;
        grid[k].model = 1;
        fields.push_back(k);
    }

    const double r2 = std::pow(static_cast<double>(rad_inf) * d0.dx, 2);
    const Stations st = sort_stations(y, numdata);

    MESS_print(M_out3, "Pass: %d...\n", 1);
    for (int k : fields) {
        if (!missing(miss_val))
            for (int s = 0; s < numdata; s++)
                if (missing(z[k][s])) z[k][s] = miss_val;
        grid_pass(grid[0], grid[k].grid, nullptr, x, y, z[k], st, r2, filter);
    }
    /* one pass: the grids are complete; the residuals would only be
     * reported */
    if (num_pass <= 1 && !MESS_check(M_out3)) return 0;

    std::vector<std::vector<float>> res(static_cast<size_t>(num_fields));
    for (int k : fields) {
        try {
            res[static_cast<size_t>(k)].resize(static_cast<size_t>(numdata));
        } catch (...) {
            MESS_print(M_warn, "OBJ_analyze: No memory for residual data\n");
            return -1;
        }
    }
    MESS_print(M_out3, "Computing residuals...\n");
    for (int k : fields) residuals(grid[k], x, y, z[k], numdata, res[static_cast<size_t>(k)].data(), k);

    for (int pass = 2; pass <= num_pass; pass++) {
        MESS_print(M_out3, "Pass: %d...\n", pass);
        filter *= converg;
        for (int k : fields) {
            std::vector<float> old(grid[k].grid, grid[k].grid + static_cast<size_t>(d0.nx) * static_cast<size_t>(d0.ny));
            grid_pass(grid[0], grid[k].grid, old.data(), x, y, res[static_cast<size_t>(k)].data(), st, r2, filter);
        }
        MESS_print(M_out3, "Computing residuals...\n");
        for (int k : fields) residuals(grid[k], x, y, z[k], numdata, res[static_cast<size_t>(k)].data(), k);
    }
    return 0;
}
