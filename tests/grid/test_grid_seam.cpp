// Grids whose columns go round the circle of longitude: which domains do,
// and the seam of gfs.grb's global grid (0 to 357.5 E) in the calculus
// and the smoothing: numpy's periodic differences (np.roll) on ecCodes'
// values at the seam columns, and a field turned by whole columns, or
// given its 360 E column again, has its results turned or repeated the
// same way.  A grid short of the circle keeps its edges.
#include "math_fixtures.h"

#include <fstream>
#include <functional>

using namespace mathtest;

namespace {

constexpr float M = MISSING;
const std::string gfs_grb = gribtest::examples + "gfs.grb";
// gfs.grb's 500 hPa products, counted from 0
constexpr int GH500 = 99, T500 = 100, U500 = 103, V500 = 104;

Domain latlon(int nx, float dx, int proj = PROJ_latlon)
{
    Domain d;
    DOM_init(&d);
    d.proj = proj;
    d.nx = nx;
    d.ny = 73;
    d.dx = dx;
    d.dy = 2.5f;
    d.clat = 0;
    d.clon = 180;
    return d;
}

// A copy of a global grid whose column i holds the input's column
// (i + turn) mod nx, with the first `repeat` columns added again at the
// east end (1: the 360 E column of a grid that repeats it), or cut to
// `keep` columns.
void reshaped(const GRD_report &in, GRD_report *out, int turn, int repeat = 0, int keep = -1)
{
    const int nx = in.domain.nx, ny = in.domain.ny;
    const int onx = keep > 0 ? keep : nx + repeat;
    GRD_copy(out, &in);
    out->domain.nx = onx;
    out->grid = nullptr;
    ASSERT_EQ(GRD_alloc(out), 1);
    for (int r = 0; r < ny; r++)
        for (int i = 0; i < onx; i++)
            out->grid[static_cast<size_t>(r * onx + i)] = in.grid[static_cast<size_t>(r * nx + (i + turn) % nx)];
}

float at(const GRD_report &g, int r, int i) { return g.grid[static_cast<size_t>(r * g.domain.nx + i)]; }

// The 500 hPa winds, height and temperature of gfs.grb.
struct Level500 {
    Rec u, v, z, t;
    bool ok = false;
    Level500()
    {
        ok = read_product(gfs_grb, U500, &u.r) && read_product(gfs_grb, V500, &v.r) &&
             read_product(gfs_grb, GH500, &z.r) && read_product(gfs_grb, T500, &t.r) && z.r.var == 7 &&
             u.r.var == 33 && v.r.var == 34 && t.r.var == 11 && z.r.level == 500 && z.r.domain.nx == 144;
    }
};

// The operations that read neighbours along a row: run on the winds,
// height and temperature in[0..3], the output given their shape.
struct RowOp {
    const char *what;
    std::function<int(GRD_report *const *in, GRD_report *out)> op;
    int run(GRD_report *const *in, GRD_report *out) const
    {
        const int r = op(in, out);
        out->domain = in[2]->domain;
        return r;
    }
};

int smooth(GRD_report *in, GRD_report *out)
{
    GRD_report *grids[GRD_MATH_SLOTS] = {};
    float values[GRD_MATH_SLOTS];
    for (float &v : values) v = M;
    grids[0] = out;
    grids[1] = in;
    values[2] = -2;
    return GRD_math("smooth", grids, values) == 1 ? 0 : -1;
}

const RowOp row_ops[] = {
    {"dx", [](GRD_report *const *g, GRD_report *o) { return GRD_dx(g[2], o); }},
    {"laplacian", [](GRD_report *const *g, GRD_report *o) { return GRD_laplacian(g[2], o); }},
    {"vorticity", [](GRD_report *const *g, GRD_report *o) { return GRD_vorticity(g[0], g[1], o); }},
    {"convergence", [](GRD_report *const *g, GRD_report *o) { return GRD_converge(g[0], g[1], nullptr, o); }},
    {"stretching", [](GRD_report *const *g, GRD_report *o) { return GRD_deformation1(g[0], g[1], o); }},
    {"shearing", [](GRD_report *const *g, GRD_report *o) { return GRD_deformation2(g[0], g[1], o); }},
    {"advection", [](GRD_report *const *g, GRD_report *o) { return GRD_advection(g[0], g[1], g[3], o); }},
    {"smooth", [](GRD_report *const *g, GRD_report *o) { return smooth(g[2], o); }},
};

} // namespace

TEST(GridSeam, ColumnsThatGoRoundTheCircle)
{
    const struct {
        const char *what;
        Domain dom;
        int want;
    } rows[] = {
        {"gfs.grb: 144 steps of 2.5", latlon(144, 2.5f), 144},
        {"its 360 E column repeated", latlon(145, 2.5f), 144},
        {"a column short", latlon(143, 2.5f), 0},
        {"a column past the repeat", latlon(146, 2.5f), 0},
        {"1440 steps of 0.25", latlon(1440, 0.25f), 1440},
        {"512 steps of 0.703125", latlon(512, 0.703125f), 512},
        {"1024 columns, the last at 359.648 E (millidegrees)", latlon(1024, 359.648f / 1023), 1024},
        {"2 steps of 180", latlon(2, 180), 2},
        {"Mercator, 144 steps of 2.5", latlon(144, 2.5f, PROJ_merc), 0},
        {"polar stereographic", latlon(144, 2.5f, PROJ_pstereo), 0},
        {"one column", latlon(1, 360), 0},
        {"no spacing", latlon(144, 0), 0},
        {"spacing missing", latlon(144, M), 0},
        {"spacing NaN", latlon(144, NAN), 0},
        {"westward spacing", latlon(144, -2.5f), 0},
    };
    for (const auto &r : rows) EXPECT_EQ(GRD_circle_columns(&r.dom), r.want) << r.what;
    EXPECT_EQ(GRD_circle_columns(nullptr), 0);
}

// At the seam columns (0 E and 357.5 E, and their neighbours) of the
// 500 hPa fields every difference equals numpy's periodic one: on the
// values as this reader decodes them to a few units in the last place,
// and on ecCodes' values as closely as the two decodings agree (their
// last-place differences grow toward the poles as the x spacing
// shrinks).  At 50 N 0 E the laplacian of the heights was -6.93 from a
// one-sided difference; numpy's centred one across 360 E is -4.73.
TEST(GridSeam, CalculusAcrossTheSeamAgainstNumpysPeriodicDifferences)
{
    if (!have_references() || !std::ifstream(gfs_grb)) GTEST_SKIP() << "gfs.grb or the references missing";
    use_data_tables();
    const std::string dir = zemtest::enter_scratch_dir();
    Level500 l;
    ASSERT_TRUE(l.ok);
    ASSERT_TRUE(write_values(dir + "/values", {&l.u.r, &l.v.r, &l.z.r, &l.t.r}));
    const std::string args = "calculus " + gfs_grb + " " + std::to_string(U500) + " " + std::to_string(V500) + " " +
                             std::to_string(GH500) + " " + std::to_string(T500);
    auto own = reference(args + " " + dir + "/values"), eccodes = reference(args);
    const struct {
        const char *name;
        std::function<int(GRD_report *)> run;
        double tol;   // against ecCodes' values, of the field's largest magnitude
    } ops[] = {
        {"dx", [&](GRD_report *o) { return GRD_dx(&l.z.r, o); }, 1e-4},
        {"lapl", [&](GRD_report *o) { return GRD_laplacian(&l.z.r, o); }, 1e-3},
        {"rvort", [&](GRD_report *o) { return GRD_vorticity(&l.u.r, &l.v.r, o); }, 1e-5},
        {"diverg",
         [&](GRD_report *o) {
             const int r = GRD_converge(&l.u.r, &l.v.r, nullptr, o);
             o->domain = l.u.r.domain;
             return r == 0 ? GRD_scale(o, -1) : r;
         },
         1e-5},
        {"def1", [&](GRD_report *o) { return GRD_deformation1(&l.u.r, &l.v.r, o); }, 1e-5},
        {"def2", [&](GRD_report *o) { return GRD_deformation2(&l.u.r, &l.v.r, o); }, 1e-5},
        {"adv", [&](GRD_report *o) { return GRD_advection(&l.u.r, &l.v.r, &l.t.r, o); }, 1e-4},
    };
    const int nx = 144, ny = 73;
    for (const auto &op : ops) {
        Rec out;
        ASSERT_EQ(op.run(&out.r), 0) << op.name;
        for (const auto &[ref, tol] : {std::pair{&own, 1e-5}, std::pair{&eccodes, op.tol}}) {
            const std::vector<float> &want = (*ref)[op.name];
            const char *whose = ref == &own ? " (this reader's values)" : " (ecCodes' values)";
            ASSERT_EQ(want.size(), static_cast<size_t>(nx * ny)) << op.name;
            double big = 0;
            for (float w : want)
                if (w != M) big = std::max(big, std::fabs(static_cast<double>(w)));
            int compared = 0;
            for (int r = 0; r < ny; r++)
                for (int i : {0, 1, nx - 2, nx - 1}) {
                    const size_t k = static_cast<size_t>(r * nx + i);
                    if (want[k] == M) {
                        EXPECT_EQ(out.r.grid[k], M) << op.name << whose << " row " << r << " column " << i;
                        continue;
                    }
                    EXPECT_NEAR(out.r.grid[k], want[k], tol * big)
                        << op.name << whose << " row " << r << " column " << i;
                    compared++;
                }
            EXPECT_EQ(compared, 4 * (ny - 2)) << op.name << whose << ": all but the pole rows";
        }
    }

    Rec lapl;
    ASSERT_EQ(GRD_laplacian(&l.z.r, &lapl.r), 0);
    const size_t at50n0e = 16 * nx;
    EXPECT_NEAR(eccodes["lapl"][at50n0e], -4.73, 0.005);
    EXPECT_NEAR(lapl.r.grid[at50n0e], -4.73, 0.005);
}

// Each operation that reads along the rows, on the 500 hPa fields turned
// by whole columns, gives its result turned the same way, bit for bit:
// no column is an edge.  Given the 360 E column again (the first column
// repeated), the grid's results are the same and the repeat equals the
// first column.  Cut to 143 columns the grid no longer spans the circle:
// its first and last columns are edges again, the others unchanged.
TEST(GridSeam, TurnedRepeatedAndCutGrids)
{
    if (!std::ifstream(gfs_grb)) GTEST_SKIP() << "gfs.grb missing";
    use_data_tables();
    Level500 l;
    ASSERT_TRUE(l.ok);
    GRD_report *plain[4] = {&l.u.r, &l.v.r, &l.z.r, &l.t.r};
    const int nx = 144, ny = 73;
    for (const RowOp &op : row_ops) {
        SCOPED_TRACE(op.what);
        Rec whole;
        ASSERT_EQ(op.run(plain, &whole.r), 0);
        for (int turn : {1, 72, 143}) {
            Rec g[4], out;
            GRD_report *in[4];
            for (int k = 0; k < 4; k++) {
                reshaped(*plain[k], &g[k].r, turn);
                in[k] = &g[k].r;
            }
            ASSERT_EQ(op.run(in, &out.r), 0);
            int differ = 0;
            for (int r = 0; r < ny; r++)
                for (int i = 0; i < nx; i++)
                    if (!(at(out.r, r, i) == at(whole.r, r, (i + turn) % nx))) differ++;
            EXPECT_EQ(differ, 0) << "turned by " << turn << " columns";
        }

        Rec g[4], rep, cut[4], short_out;
        GRD_report *in[4], *cut_in[4];
        for (int k = 0; k < 4; k++) {
            reshaped(*plain[k], &g[k].r, 0, 1);
            in[k] = &g[k].r;
            reshaped(*plain[k], &cut[k].r, 0, 0, nx - 1);
            cut_in[k] = &cut[k].r;
        }
        ASSERT_EQ(GRD_circle_columns(&in[0]->domain), nx);
        ASSERT_EQ(op.run(in, &rep.r), 0);
        int differ = 0;
        for (int r = 0; r < ny; r++)
            for (int i = 0; i <= nx; i++)
                if (!(at(rep.r, r, i) == at(whole.r, r, i % nx))) differ++;
        EXPECT_EQ(differ, 0) << "with the 360 E column repeated";

        ASSERT_EQ(GRD_circle_columns(&cut_in[0]->domain), 0);
        ASSERT_EQ(op.run(cut_in, &short_out.r), 0);
        // away from the ends (a smoothing window reaches four columns)
        int inner = 0, edges = 0;
        for (int r = 1; r < ny - 1; r++) {
            for (int i = 5; i < nx - 6; i++) inner += !(at(short_out.r, r, i) == at(whole.r, r, i));
            for (int i : {0, nx - 2}) edges += at(short_out.r, r, i) != at(whole.r, r, i);
        }
        EXPECT_EQ(inner, 0);
        EXPECT_GT(edges, (ny - 2) * 2 * 9 / 10) << "the ends of a grid short of the circle are its edges";
    }

    // the edge of the cut grid is the one-sided difference there
    Rec cut, dx;
    reshaped(l.z.r, &cut.r, 0, 0, nx - 1);
    ASSERT_EQ(GRD_dx(&cut.r, &dx.r), 0);
    dx.r.domain = cut.r.domain;
    const int r = 16;   // 50 N
    const double sx = 1.11195 * 2.5 * std::cos(50 * DEG_TO_RAD);
    EXPECT_NEAR(at(dx.r, r, 0), (at(cut.r, r, 1) - at(cut.r, r, 0)) / sx, 1e-4);
    EXPECT_NEAR(at(dx.r, r, nx - 2), (at(cut.r, r, nx - 2) - at(cut.r, r, nx - 3)) / sx, 1e-4);
}
