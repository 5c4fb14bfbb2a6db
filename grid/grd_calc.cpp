/* grd_calc.cpp - finite-difference calculus on grid records.
 * First derivatives, the laplacian, convergence, vorticity, deformations
 * and advection of gridded fields in units of 100 km (across the seam of
 * a grid whose columns go round the globe); the Coriolis parameter, point
 * positions and the turning of winds to the grid.  Functions over the
 * caller's records; no state of its own. */
#include "core_int.h"
#include "grd_seam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr float MISS = static_cast<float>(MISSING);

/* One degree of latitude in units of 100 km, the projection unit. */
constexpr double KM100_PER_DEG = 1.11195;

/* Twice the earth's rotation rate in units of 1e-5 s^-1, the unit of a
 * wind derivative in m/s per 100 km. */
constexpr double TWO_OMEGA = 14.584;

bool missing(float v) { return v == MISS; }

/* A value that could not be formed (a zero divisor, an overflow) is
 * missing: no NaN or infinity may reach a grid. */
float finite_or_missing(double v)
{
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : MISS;
}

bool usable_spacing(double s) { return std::isfinite(s) && s != 0 && s != MISSING; }

/* The spacings of a grid in 100 km, fixed from its domain.  On a
 * latitude-longitude grid the x spacing shrinks with the cosine of each
 * row's latitude; elsewhere both are the domain's, times the map factor
 * param[2] when it is given. */
struct Spacing {
    const Domain &dom;
    bool latlon;
    double dy = 0;        /* y spacing, 100 km */
    double dx = 0;        /* x spacing off latitude-longitude, 100 km */

    explicit Spacing(const Domain &d) : dom(d), latlon(d.proj == PROJ_latlon)
    {
        if (latlon) {
            dy = KM100_PER_DEG * d.dy;
        } else {
            dx = d.dx;
            dy = d.dy;
            if (d.param[2] != MISSING) {
                dx *= d.param[2];
                dy *= d.param[2];
            }
        }
    }

    double row_lat(int r) const { return GRD_row_lat(&dom, r); }

    /* A latitude-longitude row at a pole has no x spacing: also a row that
     * misses the pole by the rounding of stored latitudes (89.99982 on a
     * 1/3 degree grid), whose tiny spacing would blow the differences up. */
    bool pole_row(int r) const { return latlon && std::fabs(row_lat(r)) == 90; }

    double x_at(int r) const
    {
        return latlon ? KM100_PER_DEG * dom.dx * std::cos(row_lat(r) * DEG_TO_RAD) : dx;
    }
};

/* True when the record holds values for nx * ny points. */
bool has_values(const GRD_report *g, int nx, int ny)
{
    return g && g->grid && g->domain.nx == nx && g->domain.ny == ny;
}

/* Checks the inputs of an operation (all on the first one's point counts)
 * and gives the array to write: the output's own, or a new one it then
 * owns.  An output whose array is one of the inputs' is written through a
 * scratch copy, since the stencils read neighbours of written points.
 * False, with the operation's message, when nothing may be written. */
struct Target {
    float *out = nullptr;             /* where the values go */
    std::vector<float> scratch;       /* used when the output aliases an input */
    GRD_report *record = nullptr;
    size_t n = 0;

    bool open(const char *who, GRD_report *output, std::initializer_list<const GRD_report *> inputs)
    {
        const GRD_report *first = *inputs.begin();
        if (!first || !first->grid || first->domain.nx < 1 || first->domain.ny < 1 || !output) {
            MESS_print(M_warn, "%s: Invalid grids\n", who);
            return false;
        }
        const int nx = first->domain.nx, ny = first->domain.ny;
        for (const GRD_report *g : inputs)
            if (!has_values(g, nx, ny)) {
                MESS_print(M_warn, "%s: Invalid grids\n", who);
                return false;
            }
        /* values of another size would be written past their end */
        if (output->grid && (output->domain.nx != nx || output->domain.ny != ny)) {
            MESS_print(M_warn, "%s: Invalid grids\n", who);
            return false;
        }
        n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
        record = output;
        if (output->grid) {
            bool alias = false;
            for (const GRD_report *g : inputs) alias = alias || g->grid == output->grid;
            if (alias) {
                scratch.assign(n, MISS);
                out = scratch.data();
            } else {
                out = output->grid;
            }
            return true;
        }
        out = static_cast<float *>(std::malloc(n * sizeof(float)));
        if (!out) {
            MESS_print(M_warn, "%s: No memory for grid field\n", who);
            return false;
        }
        output->grid = out;
        return true;
    }

    void close()
    {
        if (!scratch.empty()) std::memcpy(record->grid, scratch.data(), n * sizeof(float));
    }
};

/* The centred or one-sided differences of one field at point k (column
 * i, row r) of a grid nx wide and ny high, scaled by the reciprocal
 * spacings of the row: 1/(2 s) when both neighbours are used, 1/s for a
 * one-sided difference, and 0 when neither neighbour is usable.  Along a
 * row whose columns go round the circle (turn of them, 0 when they do
 * not) the neighbours across the seam are used: its first and last
 * columns are no edges. */
struct Stencil {
    int nx, ny;
    int turn = 0;
    double inv_x1 = 0, inv_x2 = 0;   /* 1/dx and 1/(2 dx) of the current row */
    double inv_y1 = 0, inv_y2 = 0;

    /* The column d steps along the row from column i, -1 past an edge. */
    int column(int i, int d) const { return GRD_wrap_column(i + d, turn, nx); }

    double xdiff(const float *q, size_t k, int i) const
    {
        const float c = q[k];
        const float *row = q + (k - static_cast<size_t>(i));
        const int wc = column(i, -1), ec = column(i, 1);
        const bool west = wc >= 0 && !missing(row[wc]);
        const bool east = ec >= 0 && !missing(row[ec]);
        const double w = west ? row[wc] : c, e = east ? row[ec] : c;
        return (e - w) * (west && east ? inv_x2 : inv_x1);
    }

    double ydiff(const float *q, size_t k, int r) const
    {
        const float c = q[k];
        const size_t step = static_cast<size_t>(nx);
        const bool north = r > 0 && !missing(q[k - step]);
        const bool south = r < ny - 1 && !missing(q[k + step]);
        const double n = north ? q[k - step] : c, s = south ? q[k + step] : c;
        return (n - s) * (north && south ? inv_y2 : inv_y1);
    }
};

/* Runs a difference operator over the grid of the first input: value(k,
 * i, r, stencil) at every point, row by row.  uses_x marks the operators
 * that need the x spacing: they leave a pole row (and a row without a
 * usable spacing) missing. */
template <typename F>
int diff_op(const char *who, GRD_report *output, std::initializer_list<const GRD_report *> inputs,
            bool uses_x, F value)
{
    Target t;
    if (!t.open(who, output, inputs)) return -1;
    const Domain &dom = (*inputs.begin())->domain;
    const int nx = dom.nx, ny = dom.ny;
    const Spacing sp(dom);
    Stencil st{nx, ny, GRD_circle_columns(&dom)};
    const bool y_ok = usable_spacing(sp.dy);
    if (y_ok) {
        st.inv_y1 = 1.0 / sp.dy;
        st.inv_y2 = 0.5 / sp.dy;
    }
    for (int r = 0; r < ny; r++) {
        float *row = t.out + static_cast<size_t>(r) * nx;
        bool ok = y_ok;
        if (uses_x) {
            const double sx = sp.x_at(r);
            ok = ok && !sp.pole_row(r) && usable_spacing(sx);
            if (ok) {
                st.inv_x1 = 1.0 / sx;
                st.inv_x2 = 0.5 / sx;
            }
        }
        if (!ok) {
            for (int i = 0; i < nx; i++) row[i] = MISS;
            continue;
        }
        size_t k = static_cast<size_t>(r) * nx;
        for (int i = 0; i < nx; i++, k++) row[i] = value(k, i, r, st);
    }
    t.close();
    return 0;
}

/* One part of the laplacian along a line of points through z: at(d) is
 * the point d steps along the line (d from -2 to 2), null beyond the
 * grid's edge.  Centred where both neighbours are present, else
 * one-sided away from the unusable one; a one-sided form that would need
 * a point beyond the grid, or a missing one, gives no value. */
template <class At>
bool second_diff(float z, At at, double inv2, double *part)
{
    const float *after = at(1), *before = at(-1);
    const float *z1 = nullptr, *z2 = nullptr;
    if (!after || missing(*after)) {
        z1 = before;
        z2 = at(-2);
    } else if (!before || missing(*before)) {
        z1 = after;
        z2 = at(2);
    } else {
        *part = (static_cast<double>(*before) + *after - 2.0 * z) * inv2;
        return true;
    }
    if (!z1 || !z2 || missing(*z1) || missing(*z2)) return false;
    *part = (static_cast<double>(z) + *z2 - 2.0 * *z1) * inv2;
    return true;
}

/* The projection coordinates of the points of a domain, as the grid
 * transform places them: with the domain current, the first row at
 * yc + dy (ny - 1)/2 and the first column at xc - dx (nx - 1)/2 (halves
 * taken as real numbers).  The caller's current domain is put back when
 * the walk ends. */
struct PointWalk {
    const GRD_domain_guard keep;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    bool ok = false;

    explicit PointWalk(const Domain &d)
    {
        Domain cur = d;
        MAP_domain(&cur);
        float xc = MISS, yc = MISS;
        MAP_tran(d.clat, d.clon, &xc, &yc);
        ok = !missing(xc) && !missing(yc) && std::isfinite(d.dx) && std::isfinite(d.dy) &&
             d.dx != MISSING && d.dy != MISSING;
        dx = d.dx;
        dy = d.dy;
        x0 = xc - dx * (d.nx - 1) / 2.0;
        y0 = yc + dy * (d.ny - 1) / 2.0;
    }

    float x(int i) const { return static_cast<float>(x0 + dx * i); }
    float y(int r) const { return static_cast<float>(y0 - dy * r); }
};

/* The combinations of a value with the Coriolis parameter. */
enum class Cor { add, sub, fsub, mul, div, fdiv, none };

Cor coriolis_word(const char *oper)
{
    static const struct { const char *word; Cor op; } words[] = {
        {"add", Cor::add}, {"sub", Cor::sub}, {"sub-", Cor::fsub},
        {"mul", Cor::mul}, {"div", Cor::div}, {"div-", Cor::fdiv},
    };
    if (!oper) return Cor::none;
    for (const auto &w : words)
        if (stricmp(oper, w.word) == 0) return w.op;
    return Cor::none;
}

float coriolis_apply(Cor op, float value, double lat)
{
    if (missing(value)) return MISS;
    if (lat == MISSING || !std::isfinite(lat)) return MISS;
    const double f = TWO_OMEGA * std::sin(lat * DEG_TO_RAD);
    switch (op) {
    case Cor::add: return finite_or_missing(value + f);
    case Cor::sub: return finite_or_missing(value - f);
    case Cor::fsub: return finite_or_missing(f - value);
    case Cor::mul: return finite_or_missing(value * f);
    /* at the equator f is 0: no quotient there */
    case Cor::div: return f == 0 ? MISS : finite_or_missing(value / f);
    case Cor::fdiv: return value == 0 ? MISS : finite_or_missing(f / value);
    case Cor::none: break;
    }
    return value;
}

/* The position fields: the word, what it writes into the description. */
struct LocateWord {
    const char *word;
    const char *info;
    const char *units;
};
const LocateWord locate_words[] = {
    {"lat",   "Latitude (deg)",  "deg"},
    {"lon",   "Longitude (deg)", "deg"},
    {"projx", "Projection X",    ""},
    {"projy", "Projection Y",    ""},
};

} // namespace

int GRD_dx(const GRD_report *z, GRD_report *out)
{
    return diff_op("GRD_dx", out, {z}, true, [&](size_t k, int i, int, const Stencil &s) {
        const float *q = z->grid;
        return missing(q[k]) ? MISS : finite_or_missing(s.xdiff(q, k, i));
    });
}

int GRD_dy(const GRD_report *z, GRD_report *out)
{
    return diff_op("GRD_dy", out, {z}, false, [&](size_t k, int, int r, const Stencil &s) {
        const float *q = z->grid;
        return missing(q[k]) ? MISS : finite_or_missing(s.ydiff(q, k, r));
    });
}

int GRD_laplacian(const GRD_report *z, GRD_report *out)
{
    const float *q = z ? z->grid : nullptr;
    return diff_op("GRD_laplacian", out, {z}, true, [&](size_t k, int i, int r, const Stencil &s) {
        if (missing(q[k])) return MISS;
        /* 1/(2 s) squared is a quarter of 1/s squared */
        const double inv_y2 = s.inv_y1 * s.inv_y1, inv_x2 = s.inv_x1 * s.inv_x1;
        double ypart = 0, xpart = 0;
        auto along_y = [&](int d) -> const float * {
            if (r + d < 0 || r + d >= s.ny) return nullptr;
            return q + k + d * s.nx;
        };
        const float *row = q + (k - static_cast<size_t>(i));
        auto along_x = [&](int d) -> const float * {
            const int c = s.column(i, d);
            return c < 0 ? nullptr : row + c;
        };
        if (!second_diff(q[k], along_y, inv_y2, &ypart)) return MISS;
        if (!second_diff(q[k], along_x, inv_x2, &xpart)) return MISS;
        return finite_or_missing(ypart + xpart);
    });
}

int GRD_converge(const GRD_report *u, const GRD_report *v, const GRD_report *z, GRD_report *out)
{
    auto value = [&](size_t k, int i, int r, const Stencil &s) {
        const float *uq = u->grid, *vq = v->grid;
        if (missing(uq[k]) || missing(vq[k])) return MISS;
        double c = -s.xdiff(uq, k, i) - s.ydiff(vq, k, r);
        if (z) {
            if (missing(z->grid[k])) return MISS;
            c *= z->grid[k];
        }
        return finite_or_missing(c);
    };
    if (z) return diff_op("GRD_converge", out, {u, v, z}, true, value);
    return diff_op("GRD_converge", out, {u, v}, true, value);
}

int GRD_vorticity(const GRD_report *u, const GRD_report *v, GRD_report *out)
{
    return diff_op("GRD_vorticity", out, {u, v}, true, [&](size_t k, int i, int r, const Stencil &s) {
        const float *uq = u->grid, *vq = v->grid;
        if (missing(uq[k]) || missing(vq[k])) return MISS;
        return finite_or_missing(s.xdiff(vq, k, i) - s.ydiff(uq, k, r));
    });
}

int GRD_deformation1(const GRD_report *u, const GRD_report *v, GRD_report *out)
{
    return diff_op("GRD_deformation1", out, {u, v}, true, [&](size_t k, int i, int r, const Stencil &s) {
        const float *uq = u->grid, *vq = v->grid;
        if (missing(uq[k]) || missing(vq[k])) return MISS;
        return finite_or_missing(s.xdiff(uq, k, i) - s.ydiff(vq, k, r));
    });
}

int GRD_deformation2(const GRD_report *u, const GRD_report *v, GRD_report *out)
{
    return diff_op("GRD_deformation2", out, {u, v}, true, [&](size_t k, int i, int r, const Stencil &s) {
        const float *uq = u->grid, *vq = v->grid;
        if (missing(uq[k]) || missing(vq[k])) return MISS;
        return finite_or_missing(-s.ydiff(uq, k, r) - s.xdiff(vq, k, i));
    });
}

int GRD_advection(const GRD_report *u, const GRD_report *v, const GRD_report *z, GRD_report *out)
{
    return diff_op("GRD_advection", out, {u, v, z}, true, [&](size_t k, int i, int r, const Stencil &s) {
        const float *uq = u->grid, *vq = v->grid, *zq = z->grid;
        if (missing(uq[k]) || missing(vq[k]) || missing(zq[k])) return MISS;
        return finite_or_missing(-uq[k] * s.xdiff(zq, k, i) - vq[k] * s.ydiff(zq, k, r));
    });
}

int GRD_coriolis(GRD_report *grid, const char *oper)
{
    const Cor op = coriolis_word(oper);
    if (op == Cor::none) {
        MESS_print(M_warn, "GRD_coriolis: Unknown operation: %s\n", shown_word(oper ? oper : "").c_str());
        return -1;
    }
    if (!grid || !grid->grid || grid->domain.nx < 1 || grid->domain.ny < 1) {
        MESS_print(M_warn, "GRD_coriolis: Invalid grids\n");
        return -1;
    }
    const Domain &dom = grid->domain;
    const int nx = dom.nx, ny = dom.ny;
    float *q = grid->grid;
    if (dom.proj == PROJ_latlon) {
        const Spacing sp(dom);
        for (int r = 0; r < ny; r++) {
            const double lat = sp.row_lat(r);
            float *row = q + static_cast<size_t>(r) * nx;
            for (int i = 0; i < nx; i++) row[i] = coriolis_apply(op, row[i], lat);
        }
        return 0;
    }
    const PointWalk walk(dom);
    for (int r = 0; r < ny; r++) {
        float *row = q + static_cast<size_t>(r) * nx;
        for (int i = 0; i < nx; i++) {
            if (missing(row[i])) continue;
            float lat = MISS, lon = MISS;
            if (walk.ok) MAP_untran(walk.x(i), walk.y(r), &lat, &lon);
            row[i] = coriolis_apply(op, row[i], lat);
        }
    }
    return 0;
}

int GRD_point_locate(GRD_report *grid, const char *oper)
{
    const LocateWord *word = nullptr;
    for (const LocateWord &w : locate_words)
        if (oper && stricmp(oper, w.word) == 0) word = &w;
    if (!word) {
        MESS_print(M_warn, "GRD_point_locate: Unknown operation: %s\n", shown_word(oper ? oper : "").c_str());
        return -1;
    }
    if (!grid || !grid->grid || grid->domain.nx < 1 || grid->domain.ny < 1) {
        MESS_print(M_warn, "GRD_point_locate: Invalid grids\n");
        return -1;
    }
    strntcpy(grid->info, word->info, sizeof grid->info - 1);
    strntcpy(grid->units, word->units, sizeof grid->units - 1);
    grid->var = 0;
    const int kind = static_cast<int>(word - locate_words);
    const Domain &dom = grid->domain;
    const PointWalk walk(dom);
    for (int r = 0; r < dom.ny; r++) {
        float *row = grid->grid + static_cast<size_t>(r) * dom.nx;
        for (int i = 0; i < dom.nx; i++) {
            if (missing(row[i])) continue;
            const float x = walk.x(i), y = walk.y(r);
            float lat = MISS, lon = MISS;
            if (walk.ok) MAP_untran(x, y, &lat, &lon);
            if (!missing(lon)) {
                if (lon < -180) lon += 360;
                if (lon > 180) lon -= 360;
            }
            float v = MISS;
            switch (kind) {
            case 0: v = lat; break;
            case 1: v = lon; break;
            case 2: v = walk.ok ? x : MISS; break;
            default: v = walk.ok ? y : MISS; break;
            }
            row[i] = std::isfinite(v) ? v : MISS;
        }
    }
    return 0;
}

int GRD_correct_UV(GRD_report *u, GRD_report *v)
{
    if (!u || !v || !u->grid || !v->grid || u->domain.nx < 1 || u->domain.ny < 1 ||
        v->domain.nx != u->domain.nx || v->domain.ny != u->domain.ny) {
        MESS_print(M_warn, "GRD_correct_UV: Invalid grids\n");
        return -1;
    }
    const GRD_domain_guard keep;
    Domain dom = u->domain;
    MAP_domain(&dom);
    const int nx = dom.nx, ny = dom.ny;
    for (int r = 0; r < ny; r++) {
        for (int i = 0; i < nx; i++) {
            const size_t k = static_cast<size_t>(r) * nx + i;
            float &uk = u->grid[k], &vk = v->grid[k];
            /* both components or neither: a lone one must not turn */
            if (missing(uk) || missing(vk)) {
                uk = vk = MISS;
                continue;
            }
            float x = MISS, y = MISS;
            MAP_grid_tran(static_cast<float>(i), static_cast<float>(r), &x, &y);
            const double spd = std::sqrt(static_cast<double>(uk) * uk + static_cast<double>(vk) * vk);
            const float dir = spd < 0.01 ? 0.0f : static_cast<float>(std::atan2(-uk, -vk) * RAD_TO_DEG);
            const float turned = MAP_dir_adj(dir, x, y);
            if (missing(turned) || !std::isfinite(turned)) {
                uk = vk = MISS;
                continue;
            }
            uk = finite_or_missing(-spd * std::sin(turned * DEG_TO_RAD));
            vk = finite_or_missing(-spd * std::cos(turned * DEG_TO_RAD));
        }
    }
    return 0;
}
