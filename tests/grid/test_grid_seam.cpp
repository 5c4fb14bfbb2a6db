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
    Domain d{};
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

// The differences of math_check.py's calculus, on the winds, height and
// temperature in[0..3].
struct CalcOp {
    const char *name;
    std::function<int(GRD_report *const *in, GRD_report *out)> run;
    double tol;   // against ecCodes' values on gfs.grb, of the field's largest magnitude
};
const CalcOp calc_ops[] = {
    {"dx", [](GRD_report *const *g, GRD_report *o) { return GRD_dx(g[2], o); }, 1e-4},
    {"lapl", [](GRD_report *const *g, GRD_report *o) { return GRD_laplacian(g[2], o); }, 1e-3},
    {"rvort", [](GRD_report *const *g, GRD_report *o) { return GRD_vorticity(g[0], g[1], o); }, 1e-5},
    {"diverg",
     [](GRD_report *const *g, GRD_report *o) {
         const int r = GRD_converge(g[0], g[1], nullptr, o);
         o->domain = g[0]->domain;
         return r == 0 ? GRD_scale(o, -1) : r;
     },
     1e-5},
    {"def1", [](GRD_report *const *g, GRD_report *o) { return GRD_deformation1(g[0], g[1], o); }, 1e-5},
    {"def2", [](GRD_report *const *g, GRD_report *o) { return GRD_deformation2(g[0], g[1], o); }, 1e-5},
    {"adv", [](GRD_report *const *g, GRD_report *o) { return GRD_advection(g[0], g[1], g[3], o); }, 1e-4},
};

// Copies four grids through a file of the own format `type` and reads
// them back into out.
void own_copy(GRD_report *const *in, int type, Rec *out, const std::string &path)
{
    int t = type, num = 0;
    const int fd = GRD_open(path.c_str(), 1, &t);
    ASSERT_GE(fd, 0) << path;
    GRD_info info{};
    ASSERT_EQ(GRD_putinfo(fd, &info), 0);
    for (int k = 0; k < 4; k++) ASSERT_EQ(GRD_write(fd, in[k], 0, &num), 0);
    GRD_close(fd);
    for (int k = 0; k < 4; k++) ASSERT_TRUE(read_product(path, k, &out[k].r)) << path << " " << k;
}

} // namespace

TEST(GridSeam, ColumnsThatGoRoundTheCircle)
{
    const struct {
        const char *what;
        Domain dom{};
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
        {"432 steps of 5/6 kept as 0.833", latlon(432, 0.833f), 432},
        {"433 steps of 0.833, the 360 E column repeated", latlon(433, 0.833f), 432},
        {"431 steps of 0.833", latlon(431, 0.833f), 0},
        {"359 steps of 1", latlon(359, 1), 0},
        {"362 steps of 1 (361 degrees past the repeat)", latlon(362, 1), 0},
        {"288 steps of 2.5 (720 degrees)", latlon(288, 2.5f), 0},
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
    GRD_report *const in[4] = {&l.u.r, &l.v.r, &l.z.r, &l.t.r};
    const int nx = 144, ny = 73;
    for (const CalcOp &op : calc_ops) {
        Rec out;
        ASSERT_EQ(op.run(in, &out.r), 0) << op.name;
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

namespace {

// A global grid of the fixtures and how it is read.
struct GlobalGrid {
    const char *file;
    int prods[4];   // u, v, z, t, counted from 0: one field stands in for several
    int turn;
};
const GlobalGrid global_grids[] = {
    {"uv_r432.grib2", {0, 1, 0, 1}, 432},  {"gh_r432.grib1", {0, 0, 0, 0}, 432},
    {"gh_r1080.grib2", {0, 0, 0, 0}, 1080}, {"gh_r1080.grib1", {0, 0, 0, 0}, 1080},
    {"gh_r512.grib2", {0, 0, 0, 0}, 512},  {"gh_r512.grib1", {0, 0, 0, 0}, 512},
    {"gh_360.grib2", {0, 0, 0, 0}, 144},   {"gh_360.grib1", {0, 0, 0, 0}, 144},
};

// each grid a case of its own: a reference of a large grid takes a while
class GlobalGridSeam : public testing::TestWithParam<GlobalGrid> {};

} // namespace

// Global grids of every kind of step, from cdo (tests/fixtures/seam/
// make_fixtures.sh), read from GRIB 1 and GRIB 2 and copied through the
// own text and binary formats (which keep six decimals): each spans the
// circle, its step is 360 degrees over its columns, and every difference
// over the whole grid equals numpy's periodic one on the same values.  A
// GRIB 1 increment kept to the millidegree (0.833, 0.333, 0.703) missed
// the circle, so the seam columns were one-sided; a GRIB 2 row from 0 to
// 360 E was read with no step at all (every value missing); the pole rows
// of the 5/6 degree GRIB 2 grid stand at +-89.9999978 and gave a vorticity
// of 2.6e6 where numpy has none.
TEST_P(GlobalGridSeam, EveryDifferenceAgainstNumpy)
{
    if (!have_references()) GTEST_SKIP() << "the references missing";
    use_data_tables();
    const std::string dir = zemtest::enter_scratch_dir();
    const GlobalGrid &g = GetParam();
    const struct {
        const char *what;
        int type;   // 0: as read
    } forms[] = {{"as read", 0}, {"own text", GFILE_text}, {"own binary", GFILE_binary}};
    {
        const std::string path = zemtest::fixture(std::string("seam/") + g.file);
        Rec read[4];
        for (int k = 0; k < 4; k++) ASSERT_TRUE(read_product(path, g.prods[k], &read[k].r)) << g.file;
        GRD_report *const from_file[4] = {&read[0].r, &read[1].r, &read[2].r, &read[3].r};
        // the own formats keep the values whole (nine digits) and the
        // domain to six decimals, whose rounding of the rows' latitudes
        // the short x spacings next to the poles magnify to 4e-5
        ASSERT_TRUE(write_values(dir + "/values", {from_file[0], from_file[1], from_file[2], from_file[3]}));
        auto want = reference("calculus " + path + " " + std::to_string(g.prods[0]) + " " +
                              std::to_string(g.prods[1]) + " " + std::to_string(g.prods[2]) + " " +
                              std::to_string(g.prods[3]) + " " + dir + "/values");
        for (const auto &f : forms) {
            SCOPED_TRACE(std::string(g.file) + ", " + f.what);
            Rec copy[4];
            if (f.type) own_copy(from_file, f.type, copy, dir + "/copy.grd");
            GRD_report *const in[4] = {f.type ? &copy[0].r : from_file[0], f.type ? &copy[1].r : from_file[1],
                                       f.type ? &copy[2].r : from_file[2], f.type ? &copy[3].r : from_file[3]};
            const Domain &d = in[0]->domain;
            EXPECT_EQ(GRD_circle_columns(&d), g.turn);
            EXPECT_NEAR(d.dx, 360.0 / g.turn, 2e-6 * 360.0 / g.turn);
            for (const CalcOp &op : calc_ops) {
                Rec out;
                ASSERT_EQ(op.run(in, &out.r), 0) << op.name;
                out.r.domain = d;
                expect_field(op.name, values_of(out.r), want[op.name], f.type ? 1e-4 : 1e-5);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GlobalGridSeam, testing::ValuesIn(global_grids),
                         [](const testing::TestParamInfo<GlobalGrid> &info) { return case_name(info.param.file); });

// A GRIB 2 row from 0 E to 360 E (0 E again) takes its step from the
// increment Di; without one no step can be found and the grid is refused
// with a message, where it was read with a step of 0 (every calculus value
// missing, a plot empty with status 0).
TEST(GridSeam, RowThatEndsWhereItBeginsNeedsItsIncrement)
{
    zemtest::enter_scratch_dir();
    std::string bytes = zemtest::read_file(zemtest::fixture("seam/gh_360.grib2"));
    ASSERT_GT(bytes.size(), 100u);
    // section 3 follows the indicator (16 octets) and section 1; octet 55
    // of it holds the flag of the increments given (0x20)
    auto u32 = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 24 |
               static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               static_cast<size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               static_cast<size_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    size_t sec = 16;
    while (sec + 5 < bytes.size() && bytes[sec + 4] != 3) sec += u32(sec);
    ASSERT_LT(sec + 55, bytes.size());
    ASSERT_TRUE(bytes[sec + 54] & 0x20);
    bytes[sec + 54] = static_cast<char>(bytes[sec + 54] & ~0x20);
    std::ofstream("no_di.grib2", std::ios::binary) << bytes;

    Rec with_di;
    ASSERT_TRUE(read_product(zemtest::fixture("seam/gh_360.grib2"), 0, &with_di.r));
    EXPECT_FLOAT_EQ(with_di.r.domain.dx, 2.5f);
    EXPECT_FLOAT_EQ(with_di.r.domain.clon, 180);
    EXPECT_EQ(GRD_circle_columns(&with_di.r.domain), 144);

    Rec without;
    bool read = true;
    const std::string said = captured([&] { read = read_product("no_di.grib2", 0, &without.r); });
    EXPECT_FALSE(read);
    EXPECT_NE(said.find("a row that ends where it begins and no increment"), std::string::npos) << said;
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
