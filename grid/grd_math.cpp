/* grd_math.cpp - the grid function evaluator.
 * GRD_math evaluates one named function over a table of operands (grids
 * and constants, slot 0 the output) through the vocabulary table below,
 * which also answers the function-name classifiers; the operand set-up,
 * the arithmetic, smoothing and position functions, the derivative,
 * kinematic, wind and Q-vector functions and the thermodynamic functions.
 * No state between calls. */
#include "grd_seam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr float MISS = static_cast<float>(MISSING);

/* Message level of the evaluator's refusals (the first warning bit). */
constexpr M_type WARN_MATH = 0x40;

/* Slots of an operand table: the output and GRD_MATH_SLOTS - 1 operands. */
constexpr int SLOTS = GRD_MATH_SLOTS;

/* Operand count of a row whose functions take the operands present. */
constexpr int COUNTED = -1;

/* Units column: the result takes operand 1's units. */
const char *const OPERAND1 = "operand 1";

bool missing(float v) { return v == MISS; }

/* A value that could not be formed (zero divisor, overflow, a square root
 * or logarithm out of range) is missing: no NaN or infinity in a grid. */
float finite_or_missing(double v)
{
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : MISS;
}

void warn_invalid() { MESS_print(WARN_MATH, "GRD_math: Invalid grids\n"); }

/* A grid record with values, as opposed to a constant or an empty slot. */
bool filled(const GRD_report *g) { return g && g->source != 0 && g->grid; }

/* ---- One evaluation ---- */

/* What a function sees: the split text, the operand table with a value
 * pointer per slot (null for a constant), and the point count. */
struct Call {
    char func[GRD_FUNC_NAME_LEN] = {};
    char var[GRD_FUNC_NAME_LEN] = {};
    GRD_report **grids = nullptr;
    float *values = nullptr;
    float *ptr[SLOTS] = {};
    int nx = 0, ny = 0;
    int num = 0;          /* operands the set-up checked */
    int first = 1;        /* slot of operand 1 */

    size_t points() const { return static_cast<size_t>(nx) * static_cast<size_t>(ny); }
    GRD_report *out() const { return grids[0]; }
    GRD_report *op(int n) const { return grids[first + n - 1]; }
    float at(int slot, size_t k) const { return ptr[slot] ? ptr[slot][k] : values[slot]; }
    float opv(int n, size_t k) const { return at(first + n - 1, k); }
};

using Compute = bool (*)(Call &c);

/* One function of the vocabulary: its name, the operands the set-up
 * checks (or COUNTED), the units the result takes (null: it keeps its
 * own; OPERAND1: operand 1's), whether every operand must be a grid, the
 * computation (null for the plot functions), and the plot type that
 * GRD_is_math_func gives (0 for the names it does not list). */
struct FuncRow {
    const char *name;
    int count;
    const char *units;
    bool grids_only;
    Compute fn;
    int plot_type;
};

/* ---- Operand set-up ---- */

/* The set-up of the operands first .. first + num - 1: see GRD_math_setup.
 * grids_only refuses constants.  Nothing is changed when it fails. */
bool setup(Call &c, int num, const char *units, bool grids_only)
{
    GRD_report **grids = c.grids;
    float *values = c.values;
    const bool vect = GRD_is_vect_func(c.func) != 0;
    const int first = vect ? 2 : 1;
    c.first = first;
    if (num < 0 || first + num > SLOTS) return false;
    GRD_report *out = grids[0];
    GRD_report *out2 = vect ? grids[1] : nullptr;
    if (!out || (vect && !out2)) return false;

    float *ptr[SLOTS] = {};
    for (int s = first; s < first + num; s++) {
        GRD_report *g = grids[s];
        if (filled(g)) {
            ptr[s] = g->grid;
        } else if (grids_only || values[s] == MISS) {
            return false;
        }
    }

    /* what the output will hold: its own domain, or operand 1's */
    const bool has_domain = out->domain.nx > 0 && out->domain.ny > 0;
    const GRD_report *from = grids[first];
    if (!out->grid && !has_domain && !filled(from)) return false;   /* nothing to describe it by */
    const Domain &dom = out->grid || has_domain ? out->domain : from->domain;
    const int nx = dom.nx, ny = dom.ny;
    if (nx < 1 || ny < 1) return false;
    for (int s = first; s < first + num; s++)
        if (ptr[s] && (grids[s]->domain.nx != nx || grids[s]->domain.ny != ny)) return false;
    if (vect) {
        /* the second output gets values only along with the first */
        if (out->grid && !out2->grid) return false;
        if (out2->grid && (out2->domain.nx != nx || out2->domain.ny != ny)) return false;
    }

    const GRD_report saved = *out, saved2 = out2 ? *out2 : GRD_report{};
    if (!out->grid) {
        if (!has_domain) {
            GRD_copy_info(out, from);
            if (vect && !out2->grid) GRD_copy_info(out2, from);
        } else if (vect && !out2->grid && (out2->domain.nx < 1 || out2->domain.ny < 1)) {
            out2->domain = out->domain;
        }
        bool ok = true;
        if (vect && !out2->grid) ok = GRD_alloc(out2) == 1;
        if (ok) ok = GRD_alloc(out) == 1;
        if (!ok) {
            if (out2 && out2->grid != saved2.grid) std::free(out2->grid);
            *out = saved;
            if (out2) *out2 = saved2;
            return false;
        }
    }
    ptr[0] = out->grid;
    if (vect) ptr[1] = out2->grid;
    c.nx = out->domain.nx;
    c.ny = out->domain.ny;
    c.num = num;
    std::memcpy(c.ptr, ptr, sizeof ptr);

    out->var = VAR_search_var_num(c.var[0] ? c.var : c.func);
    if (units && units[0]) {
        for (GRD_report *o : {out, out2}) {
            if (!o) continue;
            if (o->units != units) strntcpy(o->units, units, sizeof o->units - 1);
            GRD_make_datatype(o, c.func);
        }
    }
    return true;
}

/* ---- Copying, reductions and arithmetic ---- */

/* Writes f(k) at every point of the output. */
template <typename F> void each_point(Call &c, F f)
{
    float *o = c.ptr[0];
    const size_t n = c.points();
    for (size_t k = 0; k < n; k++) o[k] = f(k);
}

/* Point functions of one to three operands: the value of a point, -9999
 * where an operand it reads is missing. */
template <int N, typename F> bool pointwise(Call &c, F f)
{
    each_point(c, [&](size_t k) {
        double z[3] = {0, 0, 0};
        for (int n = 0; n < N; n++) {
            const float v = c.opv(n + 1, k);
            if (missing(v)) return MISS;
            z[n] = v;
        }
        return finite_or_missing(f(z[0], z[1], z[2]));
    });
    return true;
}

/* Reductions over the counted operands; at least one. */
template <typename F> bool reduce(Call &c, F f)
{
    if (c.num < 1) return false;
    each_point(c, [&](size_t k) { return f(k); });
    return true;
}

bool fn_copy(Call &c) { return pointwise<1>(c, [](double a, double, double) { return a; }); }
bool fn_add(Call &c) { return pointwise<2>(c, [](double a, double b, double) { return a + b; }); }
bool fn_sub(Call &c) { return pointwise<2>(c, [](double a, double b, double) { return a - b; }); }
bool fn_mul(Call &c) { return pointwise<2>(c, [](double a, double b, double) { return a * b; }); }
bool fn_div(Call &c) { return pointwise<2>(c, [](double a, double b, double) { return a / b; }); }
bool fn_mod(Call &c) { return pointwise<2>(c, [](double a, double b, double) { return std::fmod(a, b); }); }
bool fn_pow(Call &c) { return pointwise<2>(c, [](double a, double b, double) { return std::pow(a, b); }); }
bool fn_sqrt(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::sqrt(a); }); }
bool fn_exp(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::exp(a); }); }
bool fn_abs(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::fabs(a); }); }

bool fn_log(Call &c)
{
    return pointwise<1>(c, [](double a, double, double) { return a > 0 ? std::log(a) : MISSING; });
}

bool fn_log10(Call &c)
{
    return pointwise<1>(c, [](double a, double, double) { return a > 0 ? std::log10(a) : MISSING; });
}

bool fn_interp(Call &c)
{
    return pointwise<3>(c, [](double a, double f, double b) { return a + (b - a) * f; });
}

bool fn_sin(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::sin(a * DEG_TO_RAD); }); }
bool fn_cos(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::cos(a * DEG_TO_RAD); }); }
bool fn_tan(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::tan(a * DEG_TO_RAD); }); }
bool fn_asin(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::asin(a) * RAD_TO_DEG; }); }
bool fn_acos(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::acos(a) * RAD_TO_DEG; }); }
bool fn_atan(Call &c) { return pointwise<1>(c, [](double a, double, double) { return std::atan(a) * RAD_TO_DEG; }); }

bool fn_atan2(Call &c)
{
    return pointwise<2>(c, [](double y, double x, double) { return std::atan2(y, x) * RAD_TO_DEG; });
}

bool fn_max(Call &c)
{
    return reduce(c, [&](size_t k) {
        float best = MISS;
        for (int n = 1; n <= c.num; n++) {
            const float v = c.opv(n, k);
            if (!missing(v) && (missing(best) || v > best)) best = v;
        }
        return best;
    });
}

bool fn_min(Call &c)
{
    return reduce(c, [&](size_t k) {
        float best = MISS;
        for (int n = 1; n <= c.num; n++) {
            const float v = c.opv(n, k);
            if (!missing(v) && (missing(best) || v < best)) best = v;
        }
        return best;
    });
}

bool fn_sum(Call &c)
{
    return reduce(c, [&](size_t k) {
        double sum = 0;
        for (int n = 1; n <= c.num; n++) {
            const float v = c.opv(n, k);
            if (!missing(v)) sum += v;
        }
        return finite_or_missing(sum);
    });
}

bool fn_avg(Call &c)
{
    return reduce(c, [&](size_t k) {
        double sum = 0;
        for (int n = 1; n <= c.num; n++) {
            const float v = c.opv(n, k);
            if (missing(v)) return MISS;
            sum += v;
        }
        const float s = finite_or_missing(sum);
        return missing(s) ? MISS : finite_or_missing(sum / c.num);
    });
}

/* ---- Smoothing and position fields ---- */

/* Gaussian-like weights over a 9 x 9 window, exp((k^2 + l^2) / s): the
 * quotient in single precision as the weights are defined.  A weight
 * that is not finite (s of 0, or too small) leaves no value to write. */
bool fn_smooth(Call &c)
{
    /* the weight shape is one number: a grid there has no single value */
    if (c.grids[c.first + 1]) return false;
    const float s = c.values[c.first + 1];
    constexpr int R = 4;
    std::array<double, (2 * R + 1) * (2 * R + 1)> w{};
    bool weights_ok = true;
    for (int l = -R; l <= R; l++)
        for (int k = -R; k <= R; k++) {
            const float q = static_cast<float>(k * k + l * l) / s;
            const double wk = std::exp(static_cast<double>(q));
            w[static_cast<size_t>((l + R) * (2 * R + 1) + k + R)] = wk;
            weights_ok = weights_ok && std::isfinite(wk);
        }
    const float *z = c.ptr[c.first];
    const int nx = c.nx, ny = c.ny;
    /* on a grid whose columns go round the circle the window goes on
     * across the seam */
    const int turn = GRD_circle_columns(&c.op(1)->domain);
    /* the window reads neighbours of points already written */
    std::vector<float> result(c.points());
    for (int r = 0; r < ny; r++)
        for (int i = 0; i < nx; i++) {
            const size_t k0 = static_cast<size_t>(r) * nx + i;
            if (missing(z[k0]) || !weights_ok) {
                result[k0] = MISS;
                continue;
            }
            double sw = 0, swz = 0;
            for (int l = -R; l <= R; l++) {
                const int rr = r + l;
                if (rr < 0 || rr >= ny) continue;
                for (int k = -R; k <= R; k++) {
                    const int ii = GRD_wrap_column(i + k, turn, nx);
                    if (ii < 0) continue;
                    const float v = z[static_cast<size_t>(rr) * nx + ii];
                    if (missing(v)) continue;
                    const double wk = w[static_cast<size_t>((l + R) * (2 * R + 1) + k + R)];
                    sw += wk;
                    swz += wk * v;
                }
            }
            result[k0] = finite_or_missing(swz / sw);
        }
    std::memcpy(c.ptr[0], result.data(), result.size() * sizeof(float));
    return true;
}

bool fn_position(Call &c)
{
    GRD_report *out = c.out();
    const GRD_report *in = c.op(1);
    float *values = out->grid;
    if (values != in->grid) std::memcpy(values, in->grid, c.points() * sizeof(float));
    *out = *in;
    out->grid = values;   /* the output keeps its own array */
    return GRD_point_locate(out, c.func) == 0;
}

/* ---- Derivative and kinematic functions ---- */

/* The output's units: those of `from` times scale, with the suffix. */
void scaled_units(GRD_report *out, const GRD_report *from, float scale, const char *suffix)
{
    char text[UNIT_LABEL_LEN];
    UNIT_scale(from->units, scale, suffix, text);
    strntcpy(out->units, text, sizeof out->units - 1);
}

/* The description: with no result variable name, the variable of `from`
 * and the word; otherwise it stays. */
void derived_info(Call &c, GRD_report *out, GRD_report *from, const char *word)
{
    if (c.var[0]) return;
    char w[20];
    strntcpy(w, word, sizeof w - 1);
    GRD_make_devtype(out, from, w);
}

bool fn_dx(Call &c)
{
    scaled_units(c.out(), c.op(1), 1e-5f, "/m");
    return GRD_dx(c.op(1), c.out()) == 0;
}

bool fn_dy(Call &c)
{
    scaled_units(c.out(), c.op(1), 1e-5f, "/m");
    return GRD_dy(c.op(1), c.out()) == 0;
}

bool fn_grad(Call &c)
{
    GRD_report *x = c.grids[0], *y = c.grids[1], *z = c.op(1);
    scaled_units(x, z, 1e-5f, "/m");
    /* both components are derivatives per 100 km */
    strntcpy(y->units, x->units, sizeof y->units - 1);
    derived_info(c, x, z, "Gradient");
    derived_info(c, y, z, "Gradient");
    return GRD_dx(z, x) == 0 && GRD_dy(z, y) == 0;
}

bool fn_lapl(Call &c)
{
    scaled_units(c.out(), c.op(1), 1e-10f, "/m^2");
    derived_info(c, c.out(), c.op(1), "Laplacian");
    return GRD_laplacian(c.op(1), c.out()) == 0;
}

/* "conv" and "diverg": u, v and an optional quantity carried. */
bool convergence(Call &c, const char *word, float sign)
{
    if (c.num < 2) return false;
    GRD_report *q = c.num >= 3 ? c.op(3) : nullptr;
    scaled_units(c.out(), c.op(1), 1e-5f, "/m");
    derived_info(c, c.out(), q ? q : c.op(1), word);
    if (GRD_converge(c.op(1), c.op(2), q, c.out()) != 0) return false;
    if (sign != 1) GRD_scale(c.out(), sign);
    return true;
}

bool fn_conv(Call &c) { return convergence(c, "Convergence", 1); }
bool fn_diverg(Call &c) { return convergence(c, "Divergence", -1); }

/* The operators of a wind, u and v, whose description is rebuilt. */
template <int (*Op)(const GRD_report *, const GRD_report *, GRD_report *)> bool wind_op(Call &c)
{
    if (c.num < 2) return false;
    scaled_units(c.out(), c.op(1), 1e-5f, "/m");
    GRD_make_datatype(c.out(), c.func);
    return Op(c.op(1), c.op(2), c.out()) == 0;
}

bool fn_vconv(Call &c)
{
    scaled_units(c.out(), c.op(1), 1e-5f, "/m");
    GRD_make_datatype(c.out(), c.func);
    return GRD_converge(c.op(1), c.op(2), c.op(3), c.out()) == 0;
}

bool fn_avort(Call &c)
{
    return wind_op<GRD_vorticity>(c) && GRD_coriolis(c.out(), "add") == 0;
}

bool fn_adv(Call &c)
{
    scaled_units(c.out(), c.op(3), 1e-5f, "/s");
    derived_info(c, c.out(), c.op(3), "Advection");
    return GRD_advection(c.op(1), c.op(2), c.op(3), c.out()) == 0;
}

/* ---- Vector and wind functions ---- */

bool fn_vdiff(Call &c)
{
    float *x = c.ptr[0], *y = c.ptr[1];
    const size_t n = c.points();
    for (size_t k = 0; k < n; k++) {
        const float ua = c.opv(1, k), va = c.opv(2, k), ub = c.opv(3, k), vb = c.opv(4, k);
        if (missing(ua) || missing(va) || missing(ub) || missing(vb)) {
            x[k] = y[k] = MISS;
            continue;
        }
        x[k] = finite_or_missing(static_cast<double>(ua) - ub);
        y[k] = finite_or_missing(static_cast<double>(va) - vb);
    }
    derived_info(c, c.grids[0], c.op(1), "Vector Diff");
    return true;
}

template <typename F> bool four_components(Call &c, F f)
{
    each_point(c, [&](size_t k) {
        const float ua = c.opv(1, k), va = c.opv(2, k), ub = c.opv(3, k), vb = c.opv(4, k);
        if (missing(ua) || missing(va) || missing(ub) || missing(vb)) return MISS;
        return finite_or_missing(f(ua, va, ub, vb));
    });
    return true;
}

bool fn_dot(Call &c)
{
    return four_components(c, [](double ua, double va, double ub, double vb) { return ua * ub + va * vb; });
}

bool fn_cross(Call &c)
{
    return four_components(c, [](double ua, double va, double ub, double vb) { return ua * vb - va * ub; });
}

/* Converts the wind operands to m/s in place (they keep these units). */
void winds_to_ms(Call &c, std::initializer_list<int> operands)
{
    for (int n : operands) GRD_units(c.op(n), "m/s");
}

double magnitude(double u, double v, double) { return std::sqrt(u * u + v * v); }

bool fn_speed(Call &c)
{
    winds_to_ms(c, {1, 2});
    if (std::strcmp(c.func, "spd") == 0) derived_info(c, c.out(), c.op(1), "Speed");
    return pointwise<2>(c, magnitude);
}

/* The magnitude of any vector (a gradient, say) in its own units: its
 * components are not winds to be converted to m/s. */
bool fn_mag(Call &c)
{
    derived_info(c, c.out(), c.op(1), "Magnitude");
    return pointwise<2>(c, magnitude);
}

/* The direction a wind of components u, v blows from, 0 to 360; 0 calm. */
double wind_from(double u, double v)
{
    if (u == 0 && v == 0) return 0;
    const double d = std::atan2(-u, -v) * RAD_TO_DEG;
    return d < 0 ? d + 360 : d;
}

/* Runs f(k, x, y) over the points with the output's domain current and
 * the projection coordinates of each point; the caller's domain is put
 * back afterwards. */
template <typename F> void with_positions(Call &c, F f)
{
    const GRD_domain_guard keep;
    Domain dom = c.out()->domain;
    MAP_domain(&dom);
    float *o = c.ptr[0];
    for (int r = 0; r < c.ny; r++)
        for (int i = 0; i < c.nx; i++) {
            float x = MISS, y = MISS;
            MAP_grid_tran(static_cast<float>(i), static_cast<float>(r), &x, &y);
            const size_t k = static_cast<size_t>(r) * c.nx + i;
            o[k] = f(k, x, y);
        }
}

bool fn_wdir(Call &c)
{
    winds_to_ms(c, {1, 2});
    if (!c.var[0]) c.out()->var = VAR_search_var_num("wdir");
    if (std::strcmp(c.func, "ewdir") != 0)
        return pointwise<2>(c, [](double u, double v, double) { return wind_from(u, v); });
    with_positions(c, [&](size_t k, float x, float y) {
        const float u = c.opv(1, k), v = c.opv(2, k);
        if (missing(u) || missing(v)) return MISS;
        if (u == 0 && v == 0) return 0.0f;
        double d = MAP_undir_adj(static_cast<float>(wind_from(u, v)), x, y);
        if (d == MISSING) return MISS;
        if (d < 0) d += 360;
        if (d > 360) d -= 360;
        return finite_or_missing(d);
    });
    return true;
}

/* "uwnd", "vwnd" and their grid-turned forms: components of a direction
 * and a speed. */
bool fn_wind_comp(Call &c)
{
    winds_to_ms(c, {2});
    const bool v_comp = c.func[0] == 'v';
    const bool turned = c.func[std::strlen(c.func) - 1] == 'g';
    auto comp = [&](double d, double s) {
        const double a = d * DEG_TO_RAD;
        return -s * (v_comp ? std::cos(a) : std::sin(a));
    };
    if (!turned) return pointwise<2>(c, [&](double d, double s, double) { return comp(d, s); });
    with_positions(c, [&](size_t k, float x, float y) {
        const float d = c.opv(1, k), s = c.opv(2, k);
        if (missing(d) || missing(s)) return MISS;
        const float dg = MAP_dir_adj(d, x, y);
        return missing(dg) ? MISS : finite_or_missing(comp(dg, s));
    });
    return true;
}

/* ---- Geostrophic wind and Q-vectors ---- */

/* Gravity over f times the derivative of height across the flow:
 * ug = -(9.8 / f) dZ/dy, vg = (9.8 / f) dZ/dx, in m/s (the units of
 * 100 km and 1e-5 s^-1 cancel). */
bool geostrophic(const GRD_report *z, GRD_report *out, bool u_comp)
{
    const int r = u_comp ? GRD_dy(z, out) : GRD_dx(z, out);
    if (r != 0 || GRD_coriolis(out, "div") != 0) return false;
    GRD_scale(out, u_comp ? -9.8f : 9.8f);
    return true;
}

bool fn_geos(Call &c)
{
    GRD_units(c.op(1), "m");
    return geostrophic(c.op(1), c.out(), c.func[0] == 'u');
}

/* A working grid on the output's points, released with the call. */
struct Work {
    GRD_report rec{};
    std::vector<float> values;
    explicit Work(const GRD_report *like, size_t n) : values(n)
    {
        GRD_init(&rec);
        GRD_copy_info(&rec, like);
        rec.grid = values.data();
    }
};

bool fn_qvect(Call &c)
{
    GRD_report *out = c.out(), *z = c.op(1), *t = c.op(2);
    /* the pressure of an isobaric output divides the result */
    if (out->ltype != 100 || out->level <= 0) return false;
    const double p = out->level;
    GRD_units(z, "m");
    GRD_units(t, "K");
    const size_t n = c.points();
    Work ug(z, n), vg(z, n), a(z, n), b(z, n), tx(z, n), ty(z, n);
    const bool uq = c.func[0] == 'u';
    if (!geostrophic(z, &ug.rec, true) || !geostrophic(z, &vg.rec, false)) return false;
    const bool ok = (uq ? GRD_dx(&ug.rec, &a.rec) : GRD_dy(&ug.rec, &a.rec)) == 0 &&
                    (uq ? GRD_dx(&vg.rec, &b.rec) : GRD_dy(&vg.rec, &b.rec)) == 0 &&
                    GRD_dx(t, &tx.rec) == 0 && GRD_dy(t, &ty.rec) == 0;
    if (!ok) return false;
    const double factor = -287.05 / (100.0 * p);
    each_point(c, [&](size_t k) {
        const float av = a.values[k], bv = b.values[k], cv = tx.values[k], dv = ty.values[k];
        if (missing(av) || missing(bv) || missing(cv) || missing(dv)) return MISS;
        return finite_or_missing((static_cast<double>(av) * cv + static_cast<double>(bv) * dv) * factor);
    });
    return true;
}

/* ---- Thermodynamic functions ---- */

/* The pressure level of an isobaric output (hPa), or MISSING. */
float isobaric_level(const Call &c)
{
    const GRD_report *out = c.out();
    return out->ltype == 100 ? static_cast<float>(out->level) : MISS;
}

bool is_dewpoint(const GRD_report *g) { return g->var == VAR_search_var_num("dewp"); }

/* Temperature and moisture at a point: Td is the moisture operand itself
 * when it is a dew point, else the dew point of T and that humidity. */
struct Moisture {
    bool dewpoint;
    float td(float t, float m) const { return dewpoint ? m : dew_temp(t, m); }
};

/* The pressure of a point: the isobaric level, else operand pn when the
 * count reaches it, else 1000 hPa. */
struct Pressure {
    float level;
    int operand;   /* 0: none */
    float at(const Call &c, size_t k) const
    {
        if (!missing(level)) return level;
        return operand ? c.opv(operand, k) : 1000.0f;
    }
};

/* The pressure of a function whose pressure is operand pn, used when
 * exactly pn operands are given (or pn and more with or_more); on an
 * isobaric output the operands after pn - 1 are ignored. */
Pressure pressure_of(Call &c, int pn, bool or_more = false)
{
    const float level = isobaric_level(c);
    if (!missing(level)) c.num = std::min(c.num, pn - 1);
    const bool given = or_more ? c.num >= pn : c.num == pn;
    return Pressure{level, given ? pn : 0};
}

bool fn_dewp(Call &c)
{
    GRD_units(c.op(1), "K");
    return pointwise<2>(c, [](double t, double rh, double) {
        return dew_temp(static_cast<float>(t), static_cast<float>(rh));
    });
}

bool fn_rhum(Call &c)
{
    GRD_units(c.op(1), "K");
    GRD_units(c.op(2), "K");
    return pointwise<2>(c, [](double t, double td, double) {
        return rel_hum(static_cast<float>(t), static_cast<float>(td));
    });
}

/* "wetblb", "thetae", "vtemp", "thetav": T, moisture and an optional
 * pressure (operand 3). */
bool moist_function(Call &c, float (*formula)(float, float, float), bool convert_moisture)
{
    if (c.num < 2) return false;
    const Pressure p = pressure_of(c, 3);
    const Moisture m{is_dewpoint(c.op(2))};
    GRD_units(c.op(1), "K");
    if (convert_moisture) {
        if (m.dewpoint) GRD_units(c.op(2), "K");
        if (p.operand) GRD_units(c.op(3), "mb");
    }
    each_point(c, [&](size_t k) {
        const float t = c.opv(1, k), mv = c.opv(2, k), pr = p.at(c, k);
        if (missing(t) || missing(mv) || missing(pr)) return MISS;
        const float td = m.td(t, mv);
        return missing(td) ? MISS : finite_or_missing(formula(t, td, pr));
    });
    return true;
}

bool fn_wetblb(Call &c) { return moist_function(c, wet_bulb, false); }
bool fn_thetae(Call &c) { return moist_function(c, eq_pot_temp, true); }
bool fn_vtemp(Call &c) { return moist_function(c, virt_temp, true); }
bool fn_thetav(Call &c) { return moist_function(c, virt_pot_temp, true); }

bool fn_theta(Call &c)
{
    const Pressure p = pressure_of(c, 2);
    GRD_units(c.op(1), "K");
    if (p.operand) GRD_units(c.op(2), "mb");
    each_point(c, [&](size_t k) {
        const float t = c.opv(1, k);
        return missing(t) ? MISS : finite_or_missing(pot_temp(t, p.at(c, k)));
    });
    return true;
}

/* The Showalter index: T at 500 hPa less the temperature of a parcel
 * lifted from 850 hPa. */
float showalter(float t850, float td, float t500)
{
    const float plcl = lcl_pres(t850, td, 850);
    if (missing(plcl)) return MISS;
    float tp;
    if (plcl < 500) {
        tp = temp_on_dryad(pot_temp(t850, 850), 500);
    } else {
        const float tlcl = lcl_temp(t850, 850, plcl);
        tp = temp_on_satad(thetae_on_satad(tlcl, plcl), 500);
    }
    return missing(tp) ? MISS : t500 - tp;
}

bool fn_show(Call &c)
{
    const Moisture m{is_dewpoint(c.op(2))};
    GRD_units(c.op(1), "K");
    if (m.dewpoint) GRD_units(c.op(2), "K");
    GRD_units(c.op(3), "K");
    return pointwise<3>(c, [&](double t8, double mv, double t5) {
        const float td = m.td(static_cast<float>(t8), static_cast<float>(mv));
        return missing(td) ? MISSING : showalter(static_cast<float>(t8), td, static_cast<float>(t5));
    });
}

/* "wchill", "wchill2": T and a speed, or T, u and v. */
bool wind_chill_function(Call &c, float (*formula)(float, float))
{
    if (c.num < 2) return false;
    const int spd = VAR_search_var_num("wspd"), spd2 = VAR_search_var_num("spd");
    const int var2 = c.op(2)->var;
    const bool speed = var2 != 0 && (var2 == spd || var2 == spd2);
    /* components need both: u alone is no speed */
    if (!speed && c.num < 3) return false;
    GRD_units(c.op(1), "K");
    GRD_units(c.op(2), "m/s");
    if (c.num >= 3) GRD_units(c.op(3), "m/s");
    each_point(c, [&](size_t k) {
        const float t = c.opv(1, k), a = c.opv(2, k);
        if (missing(t) || missing(a)) return MISS;
        double ws = a;
        if (!speed) {
            const float b = c.opv(3, k);
            if (missing(b)) return MISS;
            ws = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
        }
        return finite_or_missing(formula(t, static_cast<float>(ws)));
    });
    return true;
}

bool fn_wchill(Call &c) { return wind_chill_function(c, wind_chill_temp); }
bool fn_wchill2(Call &c) { return wind_chill_function(c, wind_chill_temp2); }

bool fn_heat(Call &c)
{
    if (c.num < 2) return false;
    const Moisture m{is_dewpoint(c.op(2))};
    GRD_units(c.op(1), "K");
    if (m.dewpoint) GRD_units(c.op(2), "K");
    return pointwise<2>(c, [&](double t, double mv, double) {
        const float td = m.td(static_cast<float>(t), static_cast<float>(mv));
        return missing(td) ? MISSING : heat_index(static_cast<float>(t), td);
    });
}

bool fn_pr_alt(Call &c)
{
    GRD_units(c.op(1), "mb");
    return pointwise<1>(c, [](double p, double, double) { return pres_alt(static_cast<float>(p)); });
}

/* "vapor", "shum", "mixrat": a dew point (and a pressure), or T and RH
 * (and a pressure). */
bool moisture_quantity(Call &c, bool with_pressure, float (*formula)(float, float))
{
    const bool dewpoint = is_dewpoint(c.op(1));
    /* T without its humidity gives no dew point */
    if (!dewpoint && c.num < 2) return false;
    Pressure p{MISS, 0};
    if (with_pressure) p = dewpoint ? pressure_of(c, 2, true) : pressure_of(c, 3);
    GRD_units(c.op(1), "K");
    if (p.operand) GRD_units(c.op(p.operand), "mb");
    each_point(c, [&](size_t k) {
        const float a = c.opv(1, k);
        if (missing(a)) return MISS;
        float td = a;
        if (!dewpoint) {
            const float rh = c.opv(2, k);
            if (missing(rh)) return MISS;
            td = dew_temp(a, rh);
            if (missing(td)) return MISS;
        }
        const float pr = with_pressure ? p.at(c, k) : 0;
        if (missing(pr)) return MISS;
        return finite_or_missing(formula(td, pr));
    });
    return true;
}

bool fn_vapor(Call &c)
{
    return moisture_quantity(c, false, [](float td, float) { return vapor_pr(td); });
}
bool fn_shum(Call &c) { return moisture_quantity(c, true, spec_hum); }
bool fn_mixrat(Call &c) { return moisture_quantity(c, true, mix_ratio); }

/* ---- The vocabulary ---- */

/* Every grid function, in the order the classifier lists them, then the
 * functions it leaves out (plot type 0) and the plot functions. */
const FuncRow func_rows[] = {
    /* name       count    units      grids  compute        plot type */
    {"copy",     1,       nullptr,   false, fn_copy,       PLOT_grid},
    {"max",      COUNTED, nullptr,   false, fn_max,        PLOT_grid},
    {"min",      COUNTED, nullptr,   false, fn_min,        PLOT_grid},
    {"add",      2,       nullptr,   false, fn_add,        PLOT_grid},
    {"sum",      COUNTED, OPERAND1,  false, fn_sum,        PLOT_grid},
    {"avg",      COUNTED, OPERAND1,  false, fn_avg,        PLOT_grid},
    {"interp",   3,       OPERAND1,  false, fn_interp,     PLOT_grid},
    {"sub",      2,       OPERAND1,  false, fn_sub,        PLOT_grid},
    {"thick",    2,       OPERAND1,  false, fn_sub,        PLOT_grid},
    {"mul",      2,       nullptr,   false, fn_mul,        PLOT_grid},
    {"mod",      2,       nullptr,   false, fn_mod,        PLOT_grid},
    {"sqrt",     1,       nullptr,   false, fn_sqrt,       PLOT_grid},
    {"pow",      2,       nullptr,   false, fn_pow,        PLOT_grid},
    {"exp",      1,       nullptr,   false, fn_exp,        PLOT_grid},
    {"log",      1,       nullptr,   false, fn_log,        PLOT_grid},
    {"log10",    1,       nullptr,   false, fn_log10,      PLOT_grid},
    {"abs",      1,       nullptr,   false, fn_abs,        PLOT_grid},
    {"div",      2,       nullptr,   false, fn_div,        PLOT_grid},
    {"sin",      1,       nullptr,   false, fn_sin,        PLOT_grid},
    {"cos",      1,       nullptr,   false, fn_cos,        PLOT_grid},
    {"tan",      1,       nullptr,   false, fn_tan,        PLOT_grid},
    {"asin",     1,       nullptr,   false, fn_asin,       PLOT_grid},
    {"acos",     1,       nullptr,   false, fn_acos,       PLOT_grid},
    {"atan",     1,       nullptr,   false, fn_atan,       PLOT_grid},
    {"atan2",    2,       nullptr,   false, fn_atan2,      PLOT_grid},
    {"dx",       1,       nullptr,   true,  fn_dx,         PLOT_grid},
    {"dy",       1,       nullptr,   true,  fn_dy,         PLOT_grid},
    {"dewp",     2,       "K",       true,  fn_dewp,       PLOT_grid},
    {"rhum",     2,       "%",       true,  fn_rhum,       PLOT_grid},
    {"wetblb",   COUNTED, "K",       true,  fn_wetblb,     PLOT_grid},
    {"show",     3,       "dC",      true,  fn_show,       PLOT_grid},
    {"wchill",   COUNTED, "K",       true,  fn_wchill,     PLOT_grid},
    {"wchill2",  COUNTED, "K",       true,  fn_wchill2,    PLOT_grid},
    {"heat",     COUNTED, "K",       true,  fn_heat,       PLOT_grid},
    {"theta",    COUNTED, "K",       true,  fn_theta,      PLOT_grid},
    {"thetae",   COUNTED, "K",       true,  fn_thetae,     PLOT_grid},
    {"vtemp",    COUNTED, "K",       true,  fn_vtemp,      PLOT_grid},
    {"thetav",   COUNTED, "K",       true,  fn_thetav,     PLOT_grid},
    {"vapor",    COUNTED, "mb",      true,  fn_vapor,      PLOT_grid},
    {"shum",     COUNTED, "gm/kg",   true,  fn_shum,       PLOT_grid},
    {"mixrat",   COUNTED, "gm/kg",   true,  fn_mixrat,     PLOT_grid},
    {"wspd",     2,       "m/s",     true,  fn_speed,      PLOT_grid},
    {"spd",      2,       "m/s",     true,  fn_speed,      PLOT_grid},
    {"mag",      2,       OPERAND1,  true,  fn_mag,        PLOT_grid},
    {"wdir",     2,       "deg",     true,  fn_wdir,       PLOT_grid},
    {"dir",      2,       "deg",     true,  fn_wdir,       PLOT_grid},
    {"dot",      4,       "m/s",     true,  fn_dot,        PLOT_grid},
    {"cross",    4,       "m/s",     true,  fn_cross,      PLOT_grid},
    {"ugeos",    1,       "m/s",     true,  fn_geos,       PLOT_grid},
    {"vgeos",    1,       "m/s",     true,  fn_geos,       PLOT_grid},
    {"uq",       2,       nullptr,   true,  fn_qvect,      PLOT_grid},
    {"vq",       2,       nullptr,   true,  fn_qvect,      PLOT_grid},
    {"lapl",     1,       nullptr,   true,  fn_lapl,       PLOT_grid},
    {"conv",     COUNTED, nullptr,   true,  fn_conv,       PLOT_grid},
    {"diverg",   COUNTED, nullptr,   true,  fn_diverg,     PLOT_grid},
    {"def1",     COUNTED, nullptr,   true,  wind_op<GRD_deformation1>, PLOT_grid},
    {"def2",     COUNTED, nullptr,   true,  wind_op<GRD_deformation2>, PLOT_grid},
    {"vconv",    3,       nullptr,   true,  fn_vconv,      PLOT_grid},
    {"rvort",    2,       nullptr,   true,  wind_op<GRD_vorticity>, PLOT_grid},
    {"avort",    2,       nullptr,   true,  fn_avort,      PLOT_grid},
    {"adv",      3,       nullptr,   true,  fn_adv,        PLOT_grid},
    {"smooth",   1,       nullptr,   true,  fn_smooth,     0},
    {"lat",      1,       nullptr,   true,  fn_position,   0},
    {"lon",      1,       nullptr,   true,  fn_position,   0},
    {"projx",    1,       nullptr,   true,  fn_position,   0},
    {"projy",    1,       nullptr,   true,  fn_position,   0},
    {"grad",     1,       nullptr,   true,  fn_grad,       0},
    {"vdiff",    4,       nullptr,   true,  fn_vdiff,      0},
    {"pr_alt",   1,       "m",       true,  fn_pr_alt,     0},
    {"ewdir",    2,       "deg",     true,  fn_wdir,       0},
    {"uwnd",     2,       "m/s",     true,  fn_wind_comp,  0},
    {"uwndg",    2,       "m/s",     true,  fn_wind_comp,  0},
    {"vwnd",     2,       "m/s",     true,  fn_wind_comp,  0},
    {"vwndg",    2,       "m/s",     true,  fn_wind_comp,  0},
    /* drawn from their operand grids: nothing to compute */
    {"wind",     0,       nullptr,   false, nullptr,       PLOT_wind},
    {"vect",     0,       nullptr,   false, nullptr,       PLOT_vect},
    {"stream",   0,       nullptr,   false, nullptr,       PLOT_strm},
    {"strm",     0,       nullptr,   false, nullptr,       PLOT_strm},
};

const FuncRow *find_row(const char *func)
{
    for (const FuncRow &r : func_rows)
        if (std::strcmp(func, r.name) == 0) return &r;
    return nullptr;
}

/* The row of a function text, or null (also for a text that does not
 * split into parts of at most GRD_FUNC_NAME_LEN - 1 characters). */
const FuncRow *row_of(const char *str)
{
    char func[GRD_FUNC_NAME_LEN], var[GRD_FUNC_NAME_LEN];
    if (!GRD_split_func(str, func, var)) return nullptr;
    return find_row(func);
}

/* The vector-valued functions: two outputs, operands from slot 2. */
bool vector_valued(const FuncRow *r) { return r && (r->fn == fn_grad || r->fn == fn_vdiff); }

} // namespace

int GRD_split_func(const char *str, char *func, char *var)
{
    func[0] = var[0] = '\0';
    if (!str) return 0;
    const std::string_view word(str);
    const size_t dash = word.find('-');
    const std::string_view part = word.substr(0, dash);
    std::string_view result;
    if (dash != std::string_view::npos) {
        /* the result name is the next word after the '-' */
        result = word.substr(dash + 1);
        const size_t start = result.find_first_not_of(" \t\n");
        result = start == std::string_view::npos ? std::string_view() : result.substr(start);
        result = result.substr(0, result.find_first_of(" \t\n"));
    }
    /* a longer part names nothing (not by its first letters) */
    constexpr size_t max = GRD_FUNC_NAME_LEN - 1;
    if (part.size() > max || result.size() > max) return 0;
    part.copy(func, part.size());
    func[part.size()] = '\0';
    result.copy(var, result.size());
    var[result.size()] = '\0';
    return 1;
}

int GRD_is_math_func(const char *str)
{
    const FuncRow *r = row_of(str);
    return r ? r->plot_type : 0;
}

int GRD_is_vect_func(const char *str) { return vector_valued(row_of(str)) ? 1 : 0; }

int GRD_is_plot_func(const char *str)
{
    const FuncRow *r = row_of(str);
    return r && !r->fn ? 1 : 0;
}

int GRD_find_num_data(GRD_report **grids, float *values)
{
    if (!grids || !values) return 0;
    int k = 1;
    while (k < SLOTS && (grids[k] || values[k] != MISS)) k++;
    return k - 1;
}

float GRD_get_math_val(int ind, float **ptr, float *values)
{
    if (ind < 0 || ind >= SLOTS || !values) return MISS;
    return ptr && ptr[ind] ? *ptr[ind] : values[ind];
}

int GRD_math_setup(float **ptr, int *nx, int *ny, int num, GRD_report **grids, float *values, const char *func,
                   const char *type, const char *units)
{
    if (!ptr || !grids || !values || !func) return 0;
    Call c;
    c.grids = grids;
    c.values = values;
    strntcpy(c.func, func, sizeof c.func - 1);
    strntcpy(c.var, type ? type : "", sizeof c.var - 1);
    if (!setup(c, num, units, false)) return 0;
    for (int s = 0; s < SLOTS; s++) ptr[s] = c.ptr[s];
    if (nx) *nx = c.nx;
    if (ny) *ny = c.ny;
    return 1;
}

int GRD_math(const char *str, GRD_report **grids, float *values)
{
    Call c;
    const bool split = GRD_split_func(str, c.func, c.var) != 0;
    const FuncRow *row = split ? find_row(c.func) : nullptr;
    if (!row) {
        const char *text = str ? str : "";
        MESS_print(WARN_MATH, "GRD_math: Math function not available: %.*s\n",
                   static_cast<int>(std::min<size_t>(std::strcspn(text, "-"), 40)), text);
        return 0;
    }
    if (!row->fn) return 1;   /* a plot function draws its operands */
    if (!grids || !values) {
        warn_invalid();
        return 0;
    }
    c.grids = grids;
    c.values = values;

    const bool vect = vector_valued(row);
    int count = row->count;
    if (count == COUNTED) count = GRD_find_num_data(grids, values);
    const char *units = row->units;
    if (units == OPERAND1) {
        /* a constant operand 1 has no units: the result keeps its own */
        const GRD_report *g = grids[vect ? 2 : 1];
        units = filled(g) ? g->units : nullptr;
    }

    /* a function that refuses its operands leaves the outputs as they were */
    GRD_report *outs[2] = {grids[0], vect ? grids[1] : nullptr};
    GRD_report saved[2] = {};
    for (int o = 0; o < 2; o++)
        if (outs[o]) saved[o] = *outs[o];
    char units_copy[sizeof saved[0].units] = {};
    if (units) {
        strntcpy(units_copy, units, sizeof units_copy - 1);
        units = units_copy;
    }

    /* every function reads one operand at least */
    if (count < 1 || !setup(c, count, units, row->grids_only)) {
        warn_invalid();
        return 0;
    }
    if (!row->fn(c)) {
        for (int o = 0; o < 2; o++) {
            if (!outs[o]) continue;
            if (outs[o]->grid != saved[o].grid) std::free(outs[o]->grid);
            *outs[o] = saved[o];
        }
        warn_invalid();
        return 0;
    }
    return 1;
}
