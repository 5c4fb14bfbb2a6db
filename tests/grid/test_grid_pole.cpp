// Rows at a pole: a latitude-longitude row whose latitude lies within the
// rounding of stored latitudes of +-90 is the pole.  The calculus leaves
// it out (it has no x spacing), the plot positions put its points on the
// pole, and a readout or a remap at the pole reads it.  First the rows of domains as the
// readers give them; then the rows next to both poles of grids of 1/3,
// 1/4, 5/6 and 1/12 degree from pole to pole made by cdo, in both
// editions (tests/fixtures/pole/make_fixtures.sh), against numpy's
// differences.
#include "grd_seam.h"
#include "math_fixtures.h"

#include <algorithm>

using namespace mathtest;

namespace {

constexpr float M = MISSING;

// A latitude-longitude domain of 12 columns round the globe whose first
// and last rows lie at the latitudes north and south (single precision,
// as a reader keeps them).
Domain rows_between(float north, float south, int ny, int proj = PROJ_latlon)
{
    Domain d{};
    DOM_init(&d);
    d.proj = proj;
    d.nx = 12;
    d.ny = ny;
    d.dx = 30;
    d.clon = 165;
    d.clat = (north + south) / 2;
    d.dy = std::fabs(north - south) / static_cast<float>(ny - 1);
    return d;
}

} // namespace

// The first and last rows of each domain; 90 and -90 only for a pole.
// Before, a row counted as the pole only within 1e-4 of a step of it: the
// north row of the 1/3 degree grid at 89.99982 was an ordinary row with
// an x spacing of 11 cm.
TEST(GridPole, RowsWithinTheStoredRoundingOfAPole)
{
    const struct {
        const char *what;
        Domain dom;
        double first, last;   // the row latitudes; exactly +-90 at a pole
    } rows[] = {
        {"1/3 degree, GRIB 2, north pole derived from 0.333333", rows_between(89.99982f, -90, 541), 90, -90},
        {"1/3 degree, both poles stored, step kept in single precision", rows_between(90, -90, 541), 90, -90},
        {"5/6 degree, GRIB 2, south pole derived", rows_between(90, -89.999928f, 217), 90, -90},
        {"1/12 degree, GRIB 2, at 89.99928", rows_between(89.99928f, -90, 2161), 90, -90},
        {"1/12 degree, GRIB 1, at 89.999", rows_between(89.999f, -90, 2161), 90, -90},
        {"three rows of 1/3 degree, GRIB 1 increment 0.333 from 89.333", rows_between(89.999f, 89.333f, 3), 90,
         89.333},
        {"1/4 degree cell centres: half a step off each pole", rows_between(89.875f, -89.875f, 720), 89.875,
         -89.875},
        {"1 degree rows a fiftieth of a degree off the poles", rows_between(89.98f, -89.98f, 180), 89.98, -89.98},
        {"0.01 degree rows 0.003 off the pole: past a quarter step", rows_between(89.997f, 80, 1000), 89.997, 80},
        {"0.01 degree rows 0.002 off the pole", rows_between(89.998f, 80, 1001), 90, 80},
        {"Mercator rows are no latitudes", rows_between(89.99982f, 0, 541, PROJ_merc), 89.99982, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const double first = GRD_row_lat(&r.dom, 0), last = GRD_row_lat(&r.dom, r.dom.ny - 1);
        for (const auto &[got, want] : {std::pair{first, r.first}, std::pair{last, r.last}}) {
            if (std::fabs(want) == 90) {
                EXPECT_EQ(got, want);
            } else {
                EXPECT_NEAR(got, want, 2e-5);
                EXPECT_NE(std::fabs(got), 90);
            }
        }
        // the rows next to them are never a pole
        EXPECT_LT(std::fabs(GRD_row_lat(&r.dom, 1)), 90);
        EXPECT_LT(std::fabs(GRD_row_lat(&r.dom, r.dom.ny - 2)), 90);
    }
    EXPECT_EQ(GRD_row_lat(nullptr, 0), MISSING);
}

namespace {

// The fixture files: u and v of the three rows nearest the north pole of
// a grid from the south pole, then u and v of those nearest the south
// pole of a grid from the north pole, each far pole as the edition
// stores it.
struct PoleRows {
    const char *file;
    int turn;               // columns round the circle
    float north, south;     // the pole rows' latitudes as stored (grib_ls)
    double tol;             // against numpy, of a field's largest magnitude
};
// GRIB 1 keeps corners and increments to the millidegree: the x spacing
// this reader takes from them differs from ecCodes' by up to 0.4% (0.083
// for 0.083333; 0.8% in the laplacian), a row's latitude by up to a
// millidegree, which the short spacings next to a pole magnify as much.
// GRIB 2's microdegrees leave a few parts in 1e5 there.
const PoleRows pole_rows[] = {
    {"pole_third.grib2", 1080, 89.99982f, -89.99982f, 1e-4},
    {"pole_third.grib1", 1080, 90, -90, 1e-2},
    {"pole_quarter.grib2", 1440, 90, -90, 1e-4},
    {"pole_quarter.grib1", 1440, 90, -90, 1e-2},
    {"pole_fivesixths.grib2", 432, 89.999928f, -89.999928f, 1e-4},
    {"pole_fivesixths.grib1", 432, 90, -90, 1e-2},
    {"pole_twelfth.grib2", 0, 89.99928f, -89.99928f, 1e-4},
    {"pole_twelfth.grib1", 0, 89.999f, -89.999f, 1e-2},
};

class PoleRowFixture : public testing::TestWithParam<PoleRows> {};

void PrintTo(const PoleRows &p, std::ostream *os) { *os << p.file; }

// The differences of math_check.py's calculus, with u standing in for the
// height and v for the temperature.
struct Diff {
    const char *name;
    int (*run)(GRD_report *u, GRD_report *v, GRD_report *out);
};
const Diff diffs[] = {
    {"dx", [](GRD_report *u, GRD_report *, GRD_report *o) { return GRD_dx(u, o); }},
    {"lapl", [](GRD_report *u, GRD_report *, GRD_report *o) { return GRD_laplacian(u, o); }},
    {"rvort", [](GRD_report *u, GRD_report *v, GRD_report *o) { return GRD_vorticity(u, v, o); }},
    {"def1", [](GRD_report *u, GRD_report *v, GRD_report *o) { return GRD_deformation1(u, v, o); }},
    {"def2", [](GRD_report *u, GRD_report *v, GRD_report *o) { return GRD_deformation2(u, v, o); }},
    {"adv", [](GRD_report *u, GRD_report *v, GRD_report *o) { return GRD_advection(u, v, v, o); }},
};

} // namespace

// Each pole row of each grid is the pole: every difference but dy leaves
// it missing where numpy finds no x spacing, the rows beside it equal
// numpy's differences, and on a polar stereographic map of that pole all
// its points lie on the pole, where a readout and a remap read its
// values.  Before,
// every pole row short of the pole (all but the 1/4 degree ones and the
// 5/6 degree GRIB 2 one) was an ordinary row: the 1/3 degree GRIB 2 row at
// 89.99982 gave a vorticity of 40420 (1e-5/s) against 25.7 beside it, the
// GRIB 1 rows placed at 89.999 by their increment 4000 to 7000, and a
// readout and a remap had no value at the pole.
TEST_P(PoleRowFixture, PoleRowsAreThePole)
{
    use_data_tables();
    const PoleRows &p = GetParam();
    const std::string path = zemtest::fixture(std::string("pole/") + p.file);
    const bool numpy = have_references();
    const std::string dir = zemtest::enter_scratch_dir();
    for (int south : {0, 1}) {
        SCOPED_TRACE(std::string(p.file) + (south ? ", south rows" : ", north rows"));
        Rec u, v;
        ASSERT_TRUE(read_product(path, 2 * south, &u.r));
        ASSERT_TRUE(read_product(path, 2 * south + 1, &v.r));
        const Domain &d = u.r.domain;
        ASSERT_EQ(d.proj, PROJ_latlon);
        ASSERT_EQ(d.ny, 3);
        EXPECT_EQ(GRD_circle_columns(&d), p.turn);
        const int pole_row = south ? 2 : 0;
        const double pole = south ? -90 : 90;
        // the row as stored, within what this reader makes of it
        EXPECT_NEAR(d.clat + d.dy * (1 - pole_row), south ? p.south : p.north, 1.5e-3);
        EXPECT_EQ(GRD_row_lat(&d, pole_row), pole);
        EXPECT_LT(std::fabs(GRD_row_lat(&d, 1)), 90);

        const size_t nx = static_cast<size_t>(d.nx);
        std::map<std::string, std::vector<float>> want;
        if (numpy) {
            ASSERT_TRUE(write_values(dir + "/values", {&u.r, &v.r, &u.r, &v.r}));
            const std::string a = std::to_string(2 * south), b = std::to_string(2 * south + 1);
            want = reference("calculus " + path + " " + a + " " + b + " " + a + " " + b + " " + dir + "/values");
        }
        for (const Diff &op : diffs) {
            Rec out;
            ASSERT_EQ(op.run(&u.r, &v.r, &out.r), 0) << op.name;
            out.r.domain = d;
            int at_pole = 0, beside = 0;
            for (size_t i = 0; i < nx; i++) {
                at_pole += out.r.grid[static_cast<size_t>(pole_row) * nx + i] != M;
                beside += out.r.grid[nx + i] == M;
            }
            EXPECT_EQ(at_pole, 0) << op.name << ": values on the pole row";
            EXPECT_EQ(beside, 0) << op.name << ": missing values beside the pole row";
            if (numpy) expect_field(op.name, values_of(out.r), want[op.name], p.tol);
        }

        Domain map{};
        ASSERT_EQ(DOM_decode(south ? "ps:0,-90,0,41,41,0.05,0.05" : "ps:0,90,0,41,41,0.05,0.05", &map), 1);
        float *x = nullptr, *y = nullptr;
        ASSERT_EQ(GRD_proj_XY(&u.r, &map, &x, &y), 0);
        int off = 0;
        for (size_t i = 0; i < nx; i++) {
            const size_t k = static_cast<size_t>(pole_row) * nx + i;
            off += !(std::fabs(x[k]) < 1e-4f && std::fabs(y[k]) < 1e-4f);
        }
        EXPECT_EQ(off, 0) << "pole row points off the pole";
        std::free(x);
        std::free(y);

        // a value read out at the pole of that map, and a remap onto it,
        // read the pole row there (which longitude the map gives its pole,
        // a row round the globe holds)
        if (!p.turn) continue;
        const float *row = u.r.grid + static_cast<size_t>(pole_row) * nx;
        const auto [lo, hi] = std::minmax_element(row, row + nx);
        float px = 0, py = 0;
        const float at = GRD_get_value_domain(&u.r, &map, &px, &py);
        EXPECT_EQ(py, static_cast<float>(pole_row));
        EXPECT_GE(at, *lo);
        EXPECT_LE(at, *hi);
        Domain three = map;
        three.nx = three.ny = 3;
        Rec remapped;
        ASSERT_EQ(GRD_remap(&remapped.r, &three, &u.r), 0);
        EXPECT_GE(remapped.r.grid[4], *lo);
        EXPECT_LE(remapped.r.grid[4], *hi);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PoleRowFixture, testing::ValuesIn(pole_rows),
                         [](const testing::TestParamInfo<PoleRows> &info) { return case_name(info.param.file); });
