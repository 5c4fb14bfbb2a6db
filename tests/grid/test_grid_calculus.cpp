// Finite-difference calculus: the stencils at edges and beside missing
// values on small grids, pole rows, spacings, the Coriolis parameter,
// point positions and turned winds; then real fields against cdo's
// centred differences, the model's own absolute vorticity and ecCodes'
// positions.
#include "math_fixtures.h"

#include <cmath>
#include <functional>

using namespace mathtest;

namespace {

// Builds small grids with known values, runs the GRD_ operators on them and compares the results
// with values worked out by hand. Later tests do the same with real fields, against output of cdo
// and ecCodes or the model's own field. The derivative operators return 0 and leave a result in a
// separate record, while GRD_coriolis, GRD_point_locate and GRD_correct_UV change the record they
// are given. Rows run from the north, so y grows as the row number falls, and M marks a point
// without a value. Map calculations also use one current domain, set through MAP_domain, which
// outlasts a single call.
constexpr float M = MISSING;

// A grid on a map projection (polar stereographic) with spacing 1 (100 km)
// and no map factor, so the differences are plain quotients.
void map_grid(GRD_report *g, int nx, int ny, const std::vector<float> &v)
{
    small_grid(g, PROJ_pstereo, nx, ny, v);
    g->domain.plat = 90;
    g->domain.plon = -100;
}

using Op1 = std::function<int(const GRD_report *, GRD_report *)>;

} // namespace

TEST(Calculus, FirstDifferencesAtEdgesAndBesideMissingValues)
{
    // Worked from the first row: the ends give 2 - 1 = 1 and 16 - 8 = 8, the inside (4 - 1) / 2 =
    // 1.5, (8 - 2) / 2 = 3 and (16 - 4) / 2 = 6. With column 1 missing, column 2 falls back on 8 -
    // 4 = 4, and column 0 has no neighbour left, so it gives 0 and not M.
    const struct {
        const char *what;
        int nx, ny;
        std::vector<float> z;
        bool along_x;
        std::vector<float> want;
    } cases[] = {
        {"centred inside, one-sided at both edges", 5, 1, {1, 2, 4, 8, 16}, true, {1, 1.5f, 3, 6, 8}},
        {"missing west or east neighbour takes the other side", 5, 1, {1, M, 4, 8, 16}, true, {0, M, 4, 6, 8}},
        {"no usable neighbour gives 0", 3, 1, {M, 3, M}, true, {M, 0, M}},
        {"one column wide gives 0", 1, 3, {5, 7, 9}, true, {0, 0, 0}},
        {"y grows toward the first row", 1, 3, {30, 20, 10}, false, {10, 10, 10}},
        {"one row wide gives 0 in y", 3, 1, {1, 2, 3}, false, {0, 0, 0}},
        {"missing south neighbour in y", 1, 4, {40, 30, M, 0}, false, {10, 10, M, 0}},
    };
    for (const auto &c : cases) {
        Rec z, out;
        map_grid(&z.r, c.nx, c.ny, c.z);
        ASSERT_EQ(c.along_x ? GRD_dx(&z.r, &out.r) : GRD_dy(&z.r, &out.r), 0) << c.what;
        EXPECT_EQ(values_of(z.r), c.z) << c.what << ": the input is not changed";
        // The result takes the input's domain here, so the comparison covers the values only and
        // does not ask whether the operator fills in the domain.
        out.r.domain = z.r.domain;
        EXPECT_EQ(values_of(out.r), c.want) << c.what;
    }
}

TEST(Calculus, MapFactorScalesBothSpacings)
{
    Rec z, ox, oy;
    map_grid(&z.r, 3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    // A spacing of 0.5 times the factor 2 is 1, so x gives (2 - 0) / 2 = 1 and y, north minus
    // south, (1 - 7) / 2 = -3. If the factor were left out, the results would double to 2 and -6.
    z.r.domain.dx = z.r.domain.dy = 0.5f;
    z.r.domain.param[2] = 2;   // spacing 1 in each direction
    ASSERT_EQ(GRD_dx(&z.r, &ox.r), 0);
    ASSERT_EQ(GRD_dy(&z.r, &oy.r), 0);
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(ox.r.grid[i], 1) << i;
        EXPECT_FLOAT_EQ(oy.r.grid[i], -3) << i;
    }
}

// Linear winds u = a y + c x, v = b x + d y (x eastward, y northward, the
// centre row at y 0) give every kinematic operator its exact value at
// every point, edges included.
TEST(Calculus, KinematicOperatorsOfLinearWinds)
{
    std::vector<float> u(25), v(25), z(25), two(25, 2.0f);
    for (int r = 0; r < 5; r++)
        for (int i = 0; i < 5; i++) {
            // The centre point is the origin, and y is 2 - r because row 0 is the northernmost;
            // with r - 2 the signs of uy and vy would flip.
            const float x = static_cast<float>(i - 2), y = static_cast<float>(2 - r);
            u[static_cast<size_t>(r * 5 + i)] = 2 * y + 0.5f * x;
            v[static_cast<size_t>(r * 5 + i)] = 3 * x - 1.5f * y;
            z[static_cast<size_t>(r * 5 + i)] = x + 2 * y;
        }
    Rec ug, vg, zg, twog;
    map_grid(&ug.r, 5, 5, u);
    map_grid(&vg.r, 5, 5, v);
    map_grid(&zg.r, 5, 5, z);
    map_grid(&twog.r, 5, 5, two);
    // ux 0.5, uy 2, vx 3, vy -1.5
    const struct {
        // The wanted values follow from the four slopes: vorticity 3 - 2 = 1, stretching 0.5 + 1.5
        // = 2, shearing -(3 + 2) = -5, convergence -(0.5 - 1.5) = 1. Advection is -(2 * 1 + 2 * 2)
        // = -6, since z rises by 1 along x and by 2 along y.
        const char *what;
        std::function<int(GRD_report *)> op;
        float want;
    } cases[] = {
        {"vorticity vx - uy", [&](GRD_report *o) { return GRD_vorticity(&ug.r, &vg.r, o); }, 1},
        {"stretching ux - vy", [&](GRD_report *o) { return GRD_deformation1(&ug.r, &vg.r, o); }, 2},
        {"shearing -(vx + uy)", [&](GRD_report *o) { return GRD_deformation2(&ug.r, &vg.r, o); }, -5},
        {"convergence -(ux + vy)", [&](GRD_report *o) { return GRD_converge(&ug.r, &vg.r, nullptr, o); }, 1},
        {"convergence times z", [&](GRD_report *o) { return GRD_converge(&ug.r, &vg.r, &twog.r, o); }, 2},
        {"advection of z by u = v = 2", [&](GRD_report *o) { return GRD_advection(&twog.r, &twog.r, &zg.r, o); }, -6},
    };
    for (const auto &c : cases) {
        // A fresh record for each operator, so no result of the previous case can pass for this
        // one's.
        Rec out;
        ASSERT_EQ(c.op(&out.r), 0) << c.what;
        for (int k = 0; k < 25; k++) EXPECT_NEAR(out.r.grid[k], c.want, 1e-5) << c.what << " point " << k;
    }
}

// A centred difference reads only the neighbours, so at the middle point it could be formed
// although the point itself is missing. The operators must look at the point's own inputs as well
// and give M there.
TEST(Calculus, MissingInputsAtThePointGiveMissing)
{
    std::vector<float> ones(9, 1.0f);
    std::vector<float> gap = ones;
    // Index 4 is the middle of the 3 x 3 grid. The corner at index 0 works from its own row and
    // column (0, 1, 2 and 0, 3, 6), which do not touch the gap, so it must still get a value.
    gap[4] = M;
    Rec a, b;
    map_grid(&a.r, 3, 3, ones);
    map_grid(&b.r, 3, 3, gap);
    const struct {
        const char *what;
        std::function<int(GRD_report *)> op;
    } cases[] = {
        {"vorticity, v missing", [&](GRD_report *o) { return GRD_vorticity(&a.r, &b.r, o); }},
        {"vorticity, u missing", [&](GRD_report *o) { return GRD_vorticity(&b.r, &a.r, o); }},
        {"convergence, z missing", [&](GRD_report *o) { return GRD_converge(&a.r, &a.r, &b.r, o); }},
        {"advection, z missing", [&](GRD_report *o) { return GRD_advection(&a.r, &a.r, &b.r, o); }},
        {"laplacian", [&](GRD_report *o) { return GRD_laplacian(&b.r, o); }},
    };
    for (const auto &c : cases) {
        Rec out;
        ASSERT_EQ(c.op(&out.r), 0) << c.what;
        EXPECT_EQ(out.r.grid[4], M) << c.what;
        EXPECT_NE(out.r.grid[0], M) << c.what << ": the corners are computed";
    }
}

// The second difference of a quadratic is the same wherever its three points lie: 0 - 2 * 1 + 4 =
// 2 for x^2 and three times that, 6, for 3 y^2. That makes 8 the exact answer at edges too, and a
// wrong choice of points shows up as a missing value or another number.
TEST(Calculus, LaplacianOfAQuadraticIsExactWhereItCanBeFormed)
{
    // z = x^2 + 3 y^2: laplacian 8 with centred and one-sided forms alike
    auto quad = [](int nx, int ny) {
        std::vector<float> z(static_cast<size_t>(nx * ny));
        // Here y is counted downward from the first row; the direction does not matter to a second
        // derivative.
        for (int r = 0; r < ny; r++)
            for (int i = 0; i < nx; i++) z[static_cast<size_t>(r * nx + i)] = static_cast<float>(i * i + 3 * r * r);
        return z;
    };
    Rec z, out;
    map_grid(&z.r, 5, 5, quad(5, 5));
    ASSERT_EQ(GRD_laplacian(&z.r, &out.r), 0);
    for (int k = 0; k < 25; k++) EXPECT_NEAR(out.r.grid[k], 8, 1e-4) << k;

    // beside a missing point the one-sided form away from it; where that
    // would need a point beyond the edge, no value
    std::vector<float> v = quad(5, 5);
    v[1 * 5 + 1] = M;   // row 1, column 1
    Rec zm, om;
    map_grid(&zm.r, 5, 5, v);
    ASSERT_EQ(GRD_laplacian(&zm.r, &om.r), 0);
    EXPECT_EQ(om.r.grid[1 * 5 + 1], M);
    // Columns 2, 3 and 4 stand in for the centred form: 4 - 2 * 9 + 16 = 2 for the x part. The y
    // part is still centred and adds 6.
    EXPECT_NEAR(om.r.grid[1 * 5 + 2], 8, 1e-4) << "west missing: x toward the east";
    // Rows 2, 3 and 4 give 12 - 2 * 27 + 48 = 6 for the y part, and the centred x part adds 2.
    EXPECT_NEAR(om.r.grid[2 * 5 + 1], 8, 1e-4) << "north missing: y toward the south";
    EXPECT_EQ(om.r.grid[0 * 5 + 1], M) << "south missing on the first row: two rows north do not exist";
    EXPECT_EQ(om.r.grid[1 * 5 + 0], M) << "east missing on the first column";

    // fewer than three points in a direction: nothing to form, nothing read past the edge
    for (auto [nx, ny] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
        Rec s, o;
        map_grid(&s.r, nx, ny, quad(nx, ny));
        ASSERT_EQ(GRD_laplacian(&s.r, &o.r), 0);
        for (int k = 0; k < nx * ny; k++) EXPECT_EQ(o.r.grid[k], M) << nx << "x" << ny << " point " << k;
    }
}

// At the poles the cosine of the latitude is 0 and the east-west spacing vanishes, so operators
// with an x difference must give M on those rows. A plain y difference does not depend on that
// spacing and keeps them.
TEST(Calculus, LatitudeLongitudeSpacingAndPoleRows)
{
    // rows at 90, 0 and -90 N; z = 10 * column, so dx = 10 / (1.11195 dx cos lat)
    Rec z;
    small_grid(&z.r, PROJ_latlon, 3, 3, {0, 10, 20, 0, 10, 20, 0, 10, 20});
    z.r.domain.clat = 0;
    z.r.domain.clon = 0;
    z.r.domain.dx = 2;
    z.r.domain.dy = 90;
    // One grid serves as both wind components and as z, which is enough because this loop only
    // asks where values are missing, not what they are.
    const std::vector<std::pair<const char *, Op1>> ops = {
        {"dx", GRD_dx},
        {"laplacian", GRD_laplacian},
        {"vorticity", [](const GRD_report *g, GRD_report *o) { return GRD_vorticity(g, g, o); }},
        {"convergence", [](const GRD_report *g, GRD_report *o) { return GRD_converge(g, g, nullptr, o); }},
        {"stretching", [](const GRD_report *g, GRD_report *o) { return GRD_deformation1(g, g, o); }},
        {"shearing", [](const GRD_report *g, GRD_report *o) { return GRD_deformation2(g, g, o); }},
        {"advection", [](const GRD_report *g, GRD_report *o) { return GRD_advection(g, g, g, o); }},
    };
    for (const auto &[what, op] : ops) {
        Rec out;
        ASSERT_EQ(op(&z.r, &out.r), 0) << what;
        // Indices 0 to 2 are the row at 90 N and 6 to 8 the row at 90 S.
        for (int k : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(out.r.grid[k], M) << what << " pole point " << k;
        EXPECT_NE(out.r.grid[4], M) << what << " on the equator";
    }
    Rec ox, oy;
    ASSERT_EQ(GRD_dx(&z.r, &ox.r), 0);
    // Two degrees on the equator span 1.11195 * 2 = 2.2239, and the centred difference is (20 - 0)
    // / 2 = 10, so about 4.497 is wanted.
    EXPECT_NEAR(ox.r.grid[4], 10 / (1.11195 * 2), 1e-5);
    ASSERT_EQ(GRD_dy(&z.r, &oy.r), 0);
    // Each column holds one value from north to south, so the difference is a true 0, which also
    // tells these points apart from M.
    for (int k = 0; k < 9; k++) EXPECT_EQ(oy.r.grid[k], 0) << "dy keeps the pole rows: " << k;

    // the x spacing shrinks with the cosine of the row latitude
    Rec z60, o60;
    // With a single row the centre latitude is the row's latitude. The cosine of 60 degrees is
    // 0.5, so the spacing halves and the result is twice that on the equator, about 1.799.
    small_grid(&z60.r, PROJ_latlon, 3, 1, {0, 1, 2});
    z60.r.domain.clat = 60;
    ASSERT_EQ(GRD_dx(&z60.r, &o60.r), 0);
    EXPECT_NEAR(o60.r.grid[1], 1 / (1.11195 * 0.5), 1e-5);
}

TEST(Calculus, UnusableSpacingGivesMissingValuesNotInfinities)
{
    // The three values fail in different ways: 0 would divide to infinity, MISSING is an ordinary
    // number to the arithmetic, and NaN equals nothing, so a test by equality alone would let it
    // through.
    for (float s : {0.0f, static_cast<float>(MISSING), NAN}) {
        for (bool along_x : {true, false}) {
            Rec z, out;
            map_grid(&z.r, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
            (along_x ? z.r.domain.dx : z.r.domain.dy) = s;
            // A bad spacing is not an error of the call: it still returns 0, and the result is
            // wholly missing.
            ASSERT_EQ(along_x ? GRD_dx(&z.r, &out.r) : GRD_dy(&z.r, &out.r), 0);
            for (int k = 0; k < 9; k++) EXPECT_EQ(out.r.grid[k], M) << s << (along_x ? " dx " : " dy ") << k;
        }
    }
}

TEST(Calculus, OutputsAreCheckedBeforeAnythingIsWritten)
{
    Rec z;
    map_grid(&z.r, 3, 2, {1, 2, 4, 8, 16, 32});

    const std::vector<float> input = values_of(z.r);

    // an output sharing the input's array is written only once all is read
    Rec shared, alias, fresh;
    map_grid(&shared.r, 3, 2, input);
    // The copied record points at the same value array as shared, so the GRD_dx call into alias
    // below overwrites its own input.
    GRD_copy(&alias.r, &shared.r);
    // This must run before the aliased call, which destroys the input. Writing point by point
    // would show in the first row 1, 2, 4: once column 1 holds 1.5, column 2 would become 4 - 1.5
    // = 2.5 instead of 4 - 2 = 2.
    ASSERT_EQ(GRD_dx(&shared.r, &fresh.r), 0);
    ASSERT_EQ(GRD_dx(&shared.r, &alias.r), 0);
    fresh.r.domain = shared.r.domain;
    EXPECT_EQ(values_of(shared.r), values_of(fresh.r));
    alias.r.grid = nullptr;   // shared owns the array

    // an output of another size, or inputs without values or of another size
    Rec small, other, empty;
    map_grid(&small.r, 2, 2, {7, 7, 7, 7});
    // 2 x 3 has the same six points as z's 3 x 2, so a check of the point count alone would accept
    // it; nx and ny must each agree.
    map_grid(&other.r, 2, 3, {1, 1, 1, 1, 1, 1});
    const struct {
        const char *what;
        std::function<int()> op;
        const char *message;
    } cases[] = {
        {"output of another size", [&] { return GRD_dx(&z.r, &small.r); }, "GRD_dx: Invalid grids\n"},
        {"input without values", [&] { return GRD_dy(&empty.r, &small.r); }, "GRD_dy: Invalid grids\n"},
        {"v of another size", [&] { return GRD_vorticity(&z.r, &other.r, &empty.r); }, "GRD_vorticity: Invalid grids\n"},
        {"z of another size", [&] { return GRD_advection(&z.r, &z.r, &other.r, &empty.r); },
         "GRD_advection: Invalid grids\n"},
    };
    for (const auto &c : cases) {
        // Starting from 0, the value for success, makes sure that the -1 comes from the call.
        int r = 0;
        EXPECT_EQ(captured([&] { r = c.op(); }), c.message) << c.what;
        EXPECT_EQ(r, -1) << c.what;
        EXPECT_EQ(values_of(small.r), (std::vector<float>{7, 7, 7, 7})) << c.what;
        // The record serves as output in the last two cases; a null array shows that the sizes are
        // checked before anything is allocated for it.
        EXPECT_EQ(empty.r.grid, nullptr) << c.what;
    }
    EXPECT_EQ(values_of(z.r), input);
}

// The parameter f is 14.584 sin(lat) in units of 1e-5 s^-1, which makes 7.292 at 30 N, 0 on the
// equator and -7.292 at 30 S. GRD_coriolis combines it with the values in place, by a word whose
// case does not matter.
TEST(Calculus, CoriolisCombinations)
{
    // rows at 30, 0 and -30 N of a latitude-longitude grid
    const struct {
        // A trailing minus swaps the operands: for the value 1 at 30 N, "sub" is 1 - 7.292 =
        // -6.292 and "sub-" is 7.292 - 1 = 6.292. Likewise "div" divides by f, which is 0 on the
        // equator and gives M there, while "div-" divides by the grid value and gives M where that
        // is 0.
        const char *word;
        float value;
        float want[3];
    } cases[] = {
        {"mul", 1, {7.292f, 0, -7.292f}},
        {"MUL", 1, {7.292f, 0, -7.292f}},
        {"add", 1, {8.292f, 1, -6.292f}},
        {"sub", 1, {-6.292f, 1, 8.292f}},
        {"sub-", 1, {6.292f, -1, -8.292f}},
        {"div", 7.292f, {1, M, -1}},
        {"div-", 7.292f, {1, 0, -1}},
        {"div-", 0, {M, M, M}},
    };
    for (const auto &c : cases) {
        Rec g;
        small_grid(&g.r, PROJ_latlon, 2, 3, std::vector<float>(6, c.value));
        g.r.domain.clat = 0;
        g.r.domain.dy = 30;
        // The last point is in the second column; the loop over the rows reads only the first, at
        // r * 2, so the gap does not disturb the wanted values.
        g.r.grid[5] = M;
        ASSERT_EQ(GRD_coriolis(&g.r, c.word), 0) << c.word;
        for (int r = 0; r < 3; r++) {
            if (c.want[r] == M)
                EXPECT_EQ(g.r.grid[r * 2], M) << c.word << " row " << r;
            else
                EXPECT_NEAR(g.r.grid[r * 2], c.want[r], 1e-3) << c.word << " row " << r;
        }
        EXPECT_EQ(g.r.grid[5], M) << c.word << ": missing stays missing";
    }

    Rec pole;
    small_grid(&pole.r, PROJ_latlon, 1, 1, {1});
    pole.r.domain.clat = 90;
    ASSERT_EQ(GRD_coriolis(&pole.r, "mul"), 0);
    // The sine is 1 at the pole, so the bare factor remains.
    EXPECT_NEAR(pole.r.grid[0], 14.584, 1e-4);

    // a map projection takes each point's latitude from its position
    Rec lam;
    small_grid(&lam.r, PROJ_lamb, 3, 3, std::vector<float>(9, 1.0f));
    lam.r.domain.plat = 90;
    lam.r.domain.plon = -100;
    lam.r.domain.param[0] = lam.r.domain.param[1] = 25;
    lam.r.domain.param[2] = 1;
    // A current domain unlike the Lambert one is set up first. Finding the Lambert latitudes needs
    // that grid's own domain, and the odd centre latitude of 1 shows afterwards whether this one
    // was put back.
    Domain before{};
    DOM_init(&before);
    before.proj = PROJ_latlon;
    before.clat = 1;
    before.clon = 2;
    before.dx = before.dy = 1;
    before.nx = before.ny = 3;
    MAP_domain(&before);
    ASSERT_EQ(GRD_coriolis(&lam.r, "mul"), 0);
    // The middle of a 3 x 3 grid is the domain's centre, here at 40 N: 14.584 * 0.6428 is about
    // 9.374.
    EXPECT_NEAR(lam.r.grid[4], 14.584 * std::sin(40 * DEG_TO_RAD), 1e-4);
    EXPECT_GT(lam.r.grid[1], lam.r.grid[7]) << "the first row lies further north";
    EXPECT_EQ(MAP_get_domain(nullptr)->clat, 1) << "the caller's domain is current again";

    Rec g;
    small_grid(&g.r, PROJ_latlon, 1, 1, {3});
    int r = 0;
    EXPECT_EQ(captured([&] { r = GRD_coriolis(&g.r, "mod"); }), "GRD_coriolis: Unknown operation: mod\n");
    EXPECT_EQ(r, -1);
    // An unknown word is refused before any value is touched.
    EXPECT_EQ(g.r.grid[0], 3);
}

// GRD_point_locate replaces each value by the point's own coordinate and relabels the record to
// match. Points that were missing stay missing.
TEST(Calculus, PointPositions)
{
    // four columns: the centre lies between the two middle ones
    Rec g;
    small_grid(&g.r, PROJ_pstereo, 4, 1, {1, 1, M, 1});
    g.r.domain.plat = 90;
    g.r.domain.plon = -100;
    g.r.domain.param[2] = 1;
    Domain dom = g.r.domain;
    // MAP_tran works with the current domain, so this one must be set before the centre can be
    // turned into projection coordinates. The columns then lie at -1.5, -0.5, 0.5 and 1.5 from xc.
    MAP_domain(&dom);
    float xc = 0, yc = 0;
    MAP_tran(dom.clat, dom.clon, &xc, &yc);
    ASSERT_EQ(GRD_point_locate(&g.r, "projx"), 0);
    EXPECT_NEAR(g.r.grid[0], xc - 1.5, 1e-4);
    EXPECT_NEAR(g.r.grid[1], xc - 0.5, 1e-4);
    EXPECT_EQ(g.r.grid[2], M);
    EXPECT_NEAR(g.r.grid[3], xc + 1.5, 1e-4) << "a missing point does not shift those after it";
    EXPECT_STREQ(g.r.info, "Projection X");
    // The record no longer holds the field it was read as, so its parameter code is cleared.
    EXPECT_EQ(g.r.var, 0);

    // longitudes across the date line stay within -180 to 180
    Rec ll;
    small_grid(&ll.r, PROJ_latlon, 5, 2, std::vector<float>(10, 0.0f));
    // Two rows around 10.5 N lie at 11 and 10. Five columns around 179 would run from 177 to 181,
    // and the last must come out as -179.
    ll.r.domain.clat = 10.5f;
    ll.r.domain.clon = 179;
    Rec lat;
    GRD_copy(&lat.r, &ll.r);
    // The coordinates overwrite the values in place, so the latitude test needs an array apart
    // from the one that receives longitudes.
    GRD_alloc(&lat.r);
    std::copy(ll.r.grid, ll.r.grid + 10, lat.r.grid);
    ASSERT_EQ(GRD_point_locate(&ll.r, "lon"), 0);
    const std::vector<float> lons = {177, 178, 179, 180, -179};
    for (int i = 0; i < 5; i++) EXPECT_NEAR(ll.r.grid[5 + i], lons[static_cast<size_t>(i)], 1e-3) << i;
    EXPECT_STREQ(ll.r.info, "Longitude (deg)");
    EXPECT_STREQ(ll.r.units, "deg");
    ASSERT_EQ(GRD_point_locate(&lat.r, "lat"), 0);
    EXPECT_NEAR(lat.r.grid[0], 11, 1e-4);
    EXPECT_NEAR(lat.r.grid[9], 10, 1e-4);

    EXPECT_EQ(captured([&] { EXPECT_EQ(GRD_point_locate(&lat.r, "alt"), -1); }),
              "GRD_point_locate: Unknown operation: alt\n");
}

// Both components are rewritten together, since turning the wind needs the pair. A turn may change
// the direction but not the speed.
TEST(Calculus, WindsTurnedToTheGrid)
{
    // latitude-longitude: no turning but the calm point's direction 0;
    // a lone component is missing with its partner
    Rec u, v;
    small_grid(&u.r, PROJ_latlon, 4, 1, {3, 0.001f, 5, M});
    small_grid(&v.r, PROJ_latlon, 4, 1, {-4, 0.002f, M, 2});
    ASSERT_EQ(GRD_correct_UV(&u.r, &v.r), 0);
    EXPECT_NEAR(u.r.grid[0], 3, 1e-5);
    EXPECT_NEAR(v.r.grid[0], -4, 1e-5);
    EXPECT_NEAR(u.r.grid[1], 0, 1e-7);
    // The calm point has speed sqrt(0.001^2 + 0.002^2), about 0.0022. Direction 0 is a wind from
    // the north, so all of it goes into a negative v and u becomes 0.
    EXPECT_NEAR(v.r.grid[1], -std::sqrt(0.000005), 1e-7);
    for (int k : {2, 3}) {
        EXPECT_EQ(u.r.grid[k], M) << k;
        EXPECT_EQ(v.r.grid[k], M) << k;
    }

    // Lambert: a south wind keeps its direction on the central meridian
    // and is turned east of it, the speed unchanged
    Rec lu, lv;
    small_grid(&lu.r, PROJ_lamb, 3, 1, {0, 0, 0});
    small_grid(&lv.r, PROJ_lamb, 3, 1, {10, 10, 10});
    for (GRD_report *g : {&lu.r, &lv.r}) {
        g->domain.plat = 90;
        g->domain.plon = -100;
        g->domain.param[0] = g->domain.param[1] = 25;
        g->domain.param[2] = 1;
        // The wide spacing carries the outer columns far enough from the central meridian for a
        // clear turn: 0.5 out of a speed of 10 is an angle of nearly 3 degrees.
        g->domain.dx = g->domain.dy = 10;
    }
    ASSERT_EQ(GRD_correct_UV(&lu.r, &lv.r), 0);
    EXPECT_NEAR(lu.r.grid[1], 0, 1e-4);
    EXPECT_NEAR(lv.r.grid[1], 10, 1e-4);
    EXPECT_LT(lu.r.grid[2], -0.5f) << "east of the central meridian north points left of the grid's y";
    // The mirror image of the eastern column: west of the meridian the turn has the opposite sign.
    EXPECT_GT(lu.r.grid[0], 0.5f);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(std::hypot(lu.r.grid[k], lv.r.grid[k]), 10, 1e-4) << k;
}

// ---- Real fields ----

// Vorticity and divergence of the GFS winds at all 26 isobaric levels
// against cdo's centred differences on the sphere, whose metric terms
// u tan(lat)/a and -v tan(lat)/a are removed; pole rows and the first and
// last columns (cdo wraps around the globe) are not compared.
TEST(CalculusRealData, LatitudeLongitudeAgainstCdoCentredDifferences)
{
    if (!have_references() || !zemtest::have("cdo") || !zemtest::have("grib_copy")) GTEST_SKIP();
    use_data_tables();
    // The commands below write uv.grb, vr.nc and dv.nc under relative names, so the scratch
    // directory must be entered first.
    zemtest::enter_scratch_dir();
    ASSERT_EQ(std::system(("grib_copy -w shortName=u/v,typeOfLevel=isobaricInhPa " + gfs + " uv.grb").c_str()), 0);
    ASSERT_EQ(std::system("cdo -s -f nc uv2vr_cfd uv.grb vr.nc && cdo -s -f nc uv2dv_cfd uv.grb dv.nc"), 0);

    // cdo's values by level (Pa), in rows from the north
    auto cdo_field = [](const char *file) {
        // Values are appended in the order cdo prints them, so within a level the index is row *
        // nx + column, as in the grids.
        std::map<int, std::vector<double>> by_level;
        std::istringstream lines(zemtest::run(std::string("cdo -s outputtab,lev,value ") + file));
        std::string line;
        while (std::getline(lines, line)) {
            // cdo puts a heading line starting with # before the values.
            if (line.empty() || line[0] == '#') continue;
            std::istringstream w(line);
            double lev, value;
            if (w >> lev >> value) by_level[static_cast<int>(lev)].push_back(value);
        }
        return by_level;
    };
    const auto vr = cdo_field("vr.nc"), dv = cdo_field("dv.nc");
    ASSERT_EQ(vr.size(), 26u);

    constexpr double a = 6.37122e6;
    double worst = 0;
    int levels = 0;
    // The loop has no upper bound and ends when a pair can no longer be read. It relies on each u
    // being followed directly by its v, which the parameter and level checks below confirm.
    for (int prod = 0;; prod += 2) {
        Rec u, v;
        if (!read_product("uv.grb", prod, &u.r) || !read_product("uv.grb", prod + 1, &v.r)) break;
        ASSERT_EQ(u.r.var, 33);
        ASSERT_EQ(v.r.var, 34);
        ASSERT_EQ(u.r.level, v.r.level);
        const int nx = u.r.domain.nx, ny = u.r.domain.ny;
        Rec vort, conv;
        ASSERT_EQ(GRD_vorticity(&u.r, &v.r, &vort.r), 0);
        ASSERT_EQ(GRD_converge(&u.r, &v.r, nullptr, &conv.r), 0);
        // The record's level is in hPa and cdo's in Pa: 500 becomes the key 50000. A level that
        // cdo lacks makes at() throw.
        const auto &cv = vr.at(u.r.level * 100), &cd = dv.at(u.r.level * 100);
        ASSERT_EQ(cv.size(), static_cast<size_t>(nx * ny));
        for (int r = 1; r < ny - 1; r++) {
            const double lat = 90 - 2.5 * r, t = std::tan(lat * DEG_TO_RAD) / a;
            for (int i = 1; i < nx - 1; i++) {
                const size_t k = static_cast<size_t>(r * nx + i);
                // The factor 1e5 brings cdo's s^-1 to the 1e-5 s^-1 of the GRD_ results.
                const double want_vort = (cv[k] - u.r.grid[k] * t) * 1e5;
                const double want_div = (cd[k] + v.r.grid[k] * t) * 1e5;
                // GRD_converge gives convergence, so its sign is turned before it is held against
                // a divergence. One maximum covers both quantities and all levels.
                worst = std::max({worst, std::fabs(vort.r.grid[k] - want_vort),
                                  std::fabs(-conv.r.grid[k] - want_div)});
            }
        }
        levels++;
    }
    // An early failed read would also end the loop quietly; the count keeps that from passing as
    // agreement.
    EXPECT_EQ(levels, 26);
    EXPECT_LT(worst, 2e-3);
    RecordProperty("worst", std::to_string(worst));
}

// Lambert: the model's absolute vorticity (whole 1e-5 s^-1) against the
// vorticity of its winds (whole m/s) plus f, at the interior points.  The
// map factor (1.0 to 1.28 here) is not part of the calculus, so only
// close agreement is asked; a wrong sign, axis, row order or spacing would
// be far off.
TEST(CalculusRealData, LambertAgainstTheModelsAbsoluteVorticity)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    const struct {
        // absv and u are product numbers in the file, and v is taken as the product after u. The
        // limit of 1e9 at 850 and 1000 hPa switches the rms test off in effect, so only the
        // correlation counts there.
        int pressure, absv, u;
        double max_rms, min_corr;
    } levels[] = {
        {250, 2, 82, 1.2, 0.97}, {500, 3, 107, 1.2, 0.97}, {700, 4, 127, 1.2, 0.97},
        {850, 5, 142, 1e9, 0.88}, {1000, 6, 157, 1e9, 0.88},
    };
    for (const auto &l : levels) {
        Rec absv, u, v, av;
        ASSERT_TRUE(read_product(eta, l.absv, &absv.r));
        ASSERT_TRUE(read_product(eta, l.u, &u.r));
        ASSERT_TRUE(read_product(eta, l.u + 1, &v.r));
        ASSERT_EQ(absv.r.level, l.pressure);
        ASSERT_EQ(u.r.level, l.pressure);
        ASSERT_EQ(v.r.var, 34);
        ASSERT_EQ(GRD_vorticity(&u.r, &v.r, &av.r), 0);
        // GRD_coriolis finds its latitudes through the record's domain, so the vorticity must
        // carry that of the winds before f is added.
        av.r.domain = u.r.domain;
        ASSERT_EQ(GRD_coriolis(&av.r, "add"), 0);
        const int nx = u.r.domain.nx, ny = u.r.domain.ny;
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, sdd = 0;
        int n = 0;
        for (int r = 1; r < ny - 1; r++)
            for (int i = 1; i < nx - 1; i++) {
                const size_t k = static_cast<size_t>(r * nx + i);
                // The model's field is in s^-1 and is scaled to the units that the computed one
                // already has.
                const double a = absv.r.grid[k] * 1e5, b = av.r.grid[k];
                sa += a;
                sb += b;
                saa += a * a;
                sbb += b * b;
                sab += a * b;
                sdd += (a - b) * (a - b);
                n++;
            }
        // The correlation coefficient from running sums: the covariance over the root of both
        // variances, each left multiplied by n, which cancels. It ignores a constant offset or
        // scale between the fields, which the rms difference does catch.
        const double corr = (sab - sa * sb / n) / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
        EXPECT_LE(std::sqrt(sdd / n), l.max_rms) << l.pressure;
        EXPECT_GE(corr, l.min_corr) << l.pressure;
        RecordProperty("rms_corr_" + std::to_string(l.pressure),
                       std::to_string(std::sqrt(sdd / n)) + " " + std::to_string(corr));
    }
}

// Positions of eta's Lambert points against ecCodes', and the Coriolis
// parameter at them.
TEST(CalculusRealData, PositionsAndCoriolisParameterOfEtaPoints)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    auto ref = reference(calculus_args(eta500));
    Rec lat, lon, f;
    // The same product is read three times because each call below overwrites its record with
    // another quantity.
    for (GRD_report *g : {&lat.r, &lon.r, &f.r}) ASSERT_TRUE(read_product(eta, eta500.z, g));
    ASSERT_EQ(GRD_point_locate(&lat.r, "lat"), 0);
    ASSERT_EQ(GRD_point_locate(&lon.r, "lon"), 0);
    // With every value at 1, "mul" leaves the Coriolis parameter itself in the record.
    for (size_t k = 0; k < ref["lat"].size(); k++) f.r.grid[k] = 1;
    ASSERT_EQ(GRD_coriolis(&f.r, "mul"), 0);
    double worst_pos = 0, worst_f = 0;
    for (size_t k = 0; k < ref["lat"].size(); k++) {
        worst_pos = std::max({worst_pos, std::fabs(static_cast<double>(lat.r.grid[k]) - ref["lat"][k]),
                              std::fabs(static_cast<double>(lon.r.grid[k]) - ref["lon"][k])});
        // f is computed from ecCodes' latitude, not from the one found above, so the two checks
        // stay independent.
        worst_f = std::max(worst_f, std::fabs(f.r.grid[k] - 14.584 * std::sin(ref["lat"][k] * DEG_TO_RAD)));
    }
    EXPECT_LT(worst_pos, 0.002);
    EXPECT_LT(worst_f, 1e-3);
}
