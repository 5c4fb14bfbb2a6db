// Offsets, map factor, wind-direction adjustment, directions between
// points and plot thinning on the current domain.
#include <gtest/gtest.h>
#include <cmath>
#include "zem.h"
#include "domain_fixture.h"

// 111.195 km is one degree of latitude on a sphere of radius 6371 km. At 60 N a degree of
// longitude is half as long, so the same step east covers 2 degrees. East and west steps must hold
// the latitude: a great circle would end about 0.015 degrees lower, well outside the 1e-3
// tolerance.
TEST(MapOffset, MovesByDistanceAndBearing)
{
    struct Case {
        int proj;
        float lat, lon, dir, km;
        float lat2, lon2;
    } cases[] = {
        {PROJ_latlon, 40, -100, 0, 111.195f, 41, -100},
        {PROJ_latlon, 60, -100, 90, 111.195f, 60, -98},
        {PROJ_latlon, 10, 20, 180, 222.39f, 8, 20},
        {PROJ_pstereo, 40, -100, 0, 111.195f, 41, -100},
        {PROJ_pstereo, 60, -90, 90, 111.195f, 60, -88},
        {PROJ_lamb, 35, -95, 270, 111.195f * 0.5f, 35, -95 - 0.5f / std::cos(35 * 0.017453292519943334f)},
    };
    for (const Case &c : cases) {
        Domain d = make_domain(c.proj, 45, -100, 25, 17, 1.2f, 1.2f);
        MAP_domain(&d);
        float x, y, xf, yf, lat, lon;
        // MAP_offset works in plot coordinates, so the start goes in through MAP_tran and the end
        // comes back through MAP_untran, both on the domain just made current.
        MAP_tran(c.lat, c.lon, &x, &y);
        EXPECT_EQ(MAP_offset(x, y, c.dir, c.km, &xf, &yf), 1);
        MAP_untran(xf, yf, &lat, &lon);
        EXPECT_NEAR(lat, c.lat2, 1e-3) << c.proj << " " << c.dir;
        EXPECT_NEAR(lon, c.lon2, 1e-3) << c.proj << " " << c.dir;
    }
}

TEST(MapOffset, NoPositionGivesMissing)
{
    Domain d = make_domain(PROJ_ortho, 0, 0);
    MAP_domain(&d);
    // Starting from 1 shows that the failing call itself writes MISSING into both outputs.
    float xf = 1, yf = 1;
    EXPECT_EQ(MAP_offset(100, 0, 0, 50, &xf, &yf), 0);  // outside the disc
    EXPECT_EQ(xf, MISSING);
    EXPECT_EQ(yf, MISSING);
}

// A step over a pole comes down on its far side: 300 nautical miles north
// of 89.99 N is 84.99 N on the opposite meridian.
TEST(MapOffset, StepOverThePoleFoldsBack)
{
    for (int proj : {PROJ_lamb, PROJ_pstereo, PROJ_latlon}) {
        Domain d = make_domain(proj, 45, -100, 25, 17, 1.2f, 1.2f);
        MAP_domain(&d);
        float x, y, xf, yf, lat, lon;
        MAP_tran(89.99f, -100, &x, &y);
        EXPECT_EQ(MAP_offset(x, y, 0, 555.6f, &xf, &yf), 1) << proj;
        // A non-finite position ends the test here, before MAP_untran is given it.
        ASSERT_TRUE(std::isfinite(xf) && std::isfinite(yf)) << proj;
        MAP_untran(xf, yf, &lat, &lon);
        // 555.6 / 111.195 is 4.997 degrees, so the step reaches 94.987 and folds back to 180 -
        // 94.987 = 85.013.
        EXPECT_NEAR(lat, 180 - 89.99 - 555.6 / 111.195, 2e-3) << proj;
        // Longitude 80 is the meridian opposite -100. The remainder lets 80 and -280 count as the
        // same answer.
        EXPECT_NEAR(std::fabs(std::remainder(lon - 80, 360.0f)), 0, 0.05) << proj;
    }
}

// No latitude lies past a pole: such points do not map on any projection.
TEST(MapTran, LatitudesPastThePoleDoNotMap)
{
    for (int proj : {PROJ_pstereo, PROJ_latlon, PROJ_merc, PROJ_lamb, PROJ_ortho, PROJ_moll, PROJ_lambaz, PROJ_sat})
        for (float lat : {95.0f, -90.5f, 1e30f}) {
            Domain d = make_domain(proj, 45, -100, 25, 17, 1.2f, 1.2f);
            MAP_domain(&d);
            float x = 1, y = 1;
            EXPECT_EQ(MAP_tran(lat, 10, &x, &y), 0) << proj << " " << lat;
            EXPECT_EQ(x, MISSING);
            EXPECT_EQ(y, MISSING);
            // The limit includes the pole itself, which must still map. The two disc views pass
            // with either result, as the pole can be out of sight there. This call may rewrite x
            // and y, so it follows the MISSING checks.
            EXPECT_EQ(MAP_tran(90, 10, &x, &y) == 1 || proj == PROJ_sat || proj == PROJ_ortho, true) << proj;
        }
}

// The polar stereographic values follow (1 + sin 60) / (1 + sin lat): 1.866 / 2 = 0.933 at the
// pole and 1.866 / 1.5 = 1.244 at 30. A southern domain mirrors this, with -90 also giving 0.933.
TEST(MapFactor, ByProjection)
{
    Domain lamb = make_domain(PROJ_lamb, 40, -95);
    // A Lambert domain reports param[2] as its factor. The table's other Lambert case leaves it
    // unset and expects MISSING.
    lamb.param[2] = 1.25f;
    struct Case {
        Domain d{};
        float lat;
        double factor;
        double tol;
    } cases[] = {
        {make_domain(PROJ_pstereo, 60, -100), 60, 0.99999, 1e-4},
        {make_domain(PROJ_pstereo, 60, -100), 90, 0.933, 1e-3},
        {make_domain(PROJ_pstereo, 60, -100), 30, 1.866 / 1.5, 1e-4},
        {make_domain(PROJ_pstereo, -60, 0), -60, 1.0, 1e-6},
        {make_domain(PROJ_pstereo, -60, 0), -90, 0.933, 1e-3},
        {lamb, 30, 1.25, 0},
        {make_domain(PROJ_lamb, 40, -95), 30, MISSING, 0},
        {make_domain(PROJ_latlon, 40, -95), 80, 1, 0},
        {make_domain(PROJ_merc, 40, -95), 80, 1, 0},
    };
    for (Case &c : cases) {
        MAP_domain(&c.d);
        EXPECT_NEAR(MAP_factor(c.lat, 123), c.factor, c.tol) << c.d.proj << " " << c.lat;
    }
    Domain ps = make_domain(PROJ_pstereo, 60, -100);
    ps.param[0] = 70;  // true latitude 70: the factor is 1 there
    MAP_domain(&ps);
    EXPECT_NEAR(MAP_factor(70, 0), 1.0, 1e-6);
}

TEST(DirectionAdjust, PolarStereographic)
{
    Domain north = make_domain(PROJ_pstereo, 60, -105);
    // With the origin latitude at the pole, plot position 0,0 is the pole, and the x and y below
    // are offsets from it.
    north.plat = 90;
    MAP_domain(&north);
    struct Case {
        float dir, x, y, adjusted;
    } north_cases[] = {
        {0, 0, 0, 105},      // at the pole: minus the origin longitude
        {30, 0, -20, 30},    // straight below the pole
        {30, 20, 0, -60},    // right of the pole
        {30, -20, 0, 120},   // left of the pole
        {30, 0, 20, -150},   // above the pole
    };
    for (const Case &c : north_cases) {
        float adj = MAP_dir_adj(c.dir, c.x, c.y);
        EXPECT_NEAR(adj, c.adjusted, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(MAP_undir_adj(adj, c.x, c.y), c.dir, 1e-4) << c.x << "," << c.y;
        // MAP_uvdir_adj gives the turn alone, which equals the adjusted form of direction 0.
        EXPECT_NEAR(MAP_uvdir_adj(5, 5, c.x, c.y), MAP_dir_adj(0, c.x, c.y), 1e-6);
    }

    // In the south the signs swap. At the pole the origin longitude is added, 0 + 20, and right of
    // the pole true north points away from it, to grid direction 90, so 30 becomes 120.
    Domain south = make_domain(PROJ_pstereo, -60, 20);
    south.plat = -90;
    MAP_domain(&south);
    EXPECT_NEAR(MAP_dir_adj(0, 0, 0), 20, 1e-5);
    EXPECT_NEAR(MAP_undir_adj(20, 0, 0), 0, 1e-5);
    EXPECT_NEAR(MAP_dir_adj(30, 20, 0), 120, 1e-4);
    EXPECT_NEAR(MAP_undir_adj(120, 20, 0), 30, 1e-4);

    // The adjustment turns true north into the grid direction of the
    // meridian through the point.
    MAP_domain(&north);
    float x1, y1, x2, y2;
    MAP_tran(50, -80, &x1, &y1);
    MAP_tran(50.5f, -80, &x2, &y2);
    // Taking x before y makes this a compass angle, clockwise from grid up. Meridian -80 lies 25
    // degrees east of the origin -105, so the result is about -25.
    double meridian = std::atan2(x2 - x1, y2 - y1) * 57.295779513082195;
    EXPECT_NEAR(MAP_dir_adj(0, x1, y1), meridian, 0.01);
}

TEST(DirectionAdjust, LambertTurnsByTheMeridianAngle)
{
    Domain d = make_domain(PROJ_lamb, 40, -95);
    MAP_domain(&d);
    float x1, y1, x2, y2;
    MAP_tran(35, -75, &x1, &y1);
    MAP_tran(35.5f, -75, &x2, &y2);
    double meridian = std::atan2(x2 - x1, y2 - y1) * 57.295779513082195;
    float adj = MAP_dir_adj(10, x1, y1);
    EXPECT_NEAR(adj, 10 + meridian, 0.01);
    EXPECT_NEAR(MAP_undir_adj(adj, x1, y1), 10, 1e-4);
    // No turn is reported here even though MAP_dir_adj does turn on this projection, so the two
    // calls are not interchangeable as they are on polar stereographic.
    EXPECT_EQ(MAP_uvdir_adj(1, 1, x1, y1), 0);
}

TEST(DirectionAdjust, SatelliteViewBothWays)
{
    Domain d = make_domain(PROJ_sat, 0, -75);
    MAP_domain(&d);
    float x, y;
    MAP_tran(40, -100, &x, &y);
    float xs, ys, xn, yn;
    MAP_tran(39.5f, -100, &xs, &ys);
    MAP_tran(40.5f, -100, &xn, &yn);
    // Meridians curve in this view, so the expected angle is taken across the point, half a degree
    // to each side, and the tolerance is wider.
    EXPECT_NEAR(MAP_dir_adj(0, x, y), std::atan2(xn - xs, yn - ys) * 57.295779513082195, 0.1);
    for (float dir : {0.0f, 45.0f, 90.0f, 200.0f}) {
        float adj = MAP_dir_adj(dir, x, y);
        ASSERT_NE(adj, MISSING);
        float back = MAP_undir_adj(adj, x, y);
        // The way back may return 200 as -160, so the difference is taken modulo 360.
        double diff = std::remainder(back - dir, 360.0);
        EXPECT_NEAR(diff, 0, 0.1) << dir;
    }
    EXPECT_EQ(MAP_dir_adj(0, 0, 80), MISSING);  // off the disc
}

TEST(DirectionAdjust, OtherProjectionsKeepTheDirection)
{
    for (int proj : {2, 3, 5, 7, 40}) {
        Domain d = make_domain(proj, 40, -95, 25, 17, 1, 1);
        MAP_domain(&d);
        EXPECT_EQ(MAP_dir_adj(123, 4, 5), 123) << proj;
        EXPECT_EQ(MAP_undir_adj(123, 4, 5), 123) << proj;
        EXPECT_EQ(MAP_uvdir_adj(1, 2, 4, 5), 0) << proj;
    }
}

TEST(Direction, BetweenTwoPoints)
{
    Domain ll = make_domain(PROJ_latlon, 40, -95);
    MAP_domain(&ll);
    EXPECT_NEAR(MAP_dir(0, 0, 1, 1), 45, 1e-5);
    EXPECT_NEAR(MAP_dir(0, 0, 0, -1), 180, 1e-5);
    // Directions to the left come out negative, -90 and not 270.
    EXPECT_NEAR(MAP_dir(0, 0, -1, 0), -90, 1e-5);

    Domain north = make_domain(PROJ_pstereo, 60, -105);
    north.plat = 90;
    MAP_domain(&north);
    // Grid up from a point right of the pole is true west (-90 + 0 ... turned).
    EXPECT_NEAR(MAP_dir(20, 0, 20, 5), 90, 1e-4);
    // Along the meridian towards the pole is true north.
    float x1, y1, x2, y2;
    MAP_tran(50, -80, &x1, &y1);
    MAP_tran(60, -80, &x2, &y2);
    EXPECT_NEAR(std::remainder(MAP_dir(x1, y1, x2, y2), 360.0), 0, 1e-3);
    // From the pole the origin rule applies instead of an undefined angle.
    EXPECT_NEAR(MAP_dir(0, 0, 0, -5), 180 - 105, 1e-4);
}

TEST(PlotThinning, OnePointPerCellOfTheGrid)
{
    Domain d = make_domain(PROJ_latlon, 40, -100, 25, 17, 1, 1);
    MAP_domain(&d);
    float x, y, x2, y2, xout, yout;
    // Cells are cut by whole grid numbers, not by rounding: 3.2,4.1 and 3.7,4.9 both fall in cell
    // 3,4. Column 30 is outside the 25 columns.
    MAP_grid_tran(3.2f, 4.1f, &x, &y);
    MAP_grid_tran(3.7f, 4.9f, &x2, &y2);
    MAP_grid_tran(30, 4, &xout, &yout);

    EXPECT_EQ(MAP_plot_grid(x, y), 1);  // no limit: everything plots
    EXPECT_EQ(MAP_plot_grid(x, y), 1);
    MAP_set_plot_limit(1);
    EXPECT_EQ(MAP_plot_grid(x, y), 1);  // no cells made yet
    MAP_plot_grid_init();
    EXPECT_EQ(MAP_plot_grid(x, y), 1);
    // The first point has claimed the cell, so its neighbour is refused until the next
    // MAP_plot_grid_init clears the claims. After that the order is reversed and the other point
    // wins.
    EXPECT_EQ(MAP_plot_grid(x2, y2), 0);
    EXPECT_EQ(MAP_plot_grid(xout, yout), 0);
    MAP_plot_grid_init();
    EXPECT_EQ(MAP_plot_grid(x2, y2), 1);
    EXPECT_EQ(MAP_plot_grid(x, y), 0);
}

// A limit n above 0 gives n cells per spacing: with 2, 3.1 and 3.6 become 6 and 7, while 3.4 stays
// in 6. A limit of -2 joins two spacings: 2.1 and 3.9 both halve to cell 1, and 4.1 goes to cell
// 2.
TEST(PlotThinning, FinerAndCoarserCells)
{
    Domain d = make_domain(PROJ_latlon, 40, -100, 25, 17, 1, 1);
    struct Case {
        int limit;
        float first[2], second[2];
        int second_plots;
    } cases[] = {
        {2, {3.1f, 4.1f}, {3.6f, 4.1f}, 1},   // half-spacing cells
        {2, {3.1f, 4.1f}, {3.4f, 4.4f}, 0},
        {-2, {2.1f, 4.1f}, {3.9f, 5.9f}, 0},  // two-spacing cells
        {-2, {2.1f, 4.1f}, {4.1f, 4.1f}, 1},
        {-1, {3.1f, 4.1f}, {3.1f, 4.1f}, 1},  // no thinning
        {0, {3.1f, 4.1f}, {3.1f, 4.1f}, 1},
    };
    for (const Case &c : cases) {
        MAP_domain(&d);
        MAP_set_plot_limit(c.limit);
        // The cells are made for the domain and limit in force at this call, so both are set
        // first.
        MAP_plot_grid_init();
        float x, y;
        MAP_grid_tran(c.first[0], c.first[1], &x, &y);
        EXPECT_EQ(MAP_plot_grid(x, y), 1) << c.limit;
        MAP_grid_tran(c.second[0], c.second[1], &x, &y);
        EXPECT_EQ(MAP_plot_grid(x, y), c.second_plots) << c.limit;
    }
    // The last row and column belong to the grid.
    MAP_set_plot_limit(2);
    MAP_plot_grid_init();
    float x, y;
    // Grid position 24,16 is the last point of a 25 by 17 grid. At two cells per spacing it needs
    // cell 48,32, so the cells must reach one past 2 * 24 and 2 * 16.
    MAP_grid_tran(24, 16, &x, &y);
    EXPECT_EQ(MAP_plot_grid(x, y), 1);
}

TEST(PlotThinning, CellsMadeForAnotherDomainAreNeverOverrun)
{
    Domain small = make_domain(PROJ_latlon, 40, -100, 5, 5, 1, 1);
    Domain large = make_domain(PROJ_latlon, 40, -100, 61, 41, 1, 1);
    MAP_set_plot_limit(1);
    MAP_domain(&small);
    MAP_plot_grid_init();
    MAP_domain(&large);
    float x, y;
    MAP_grid_tran(60, 40, &x, &y);
    // The point is on the large grid, but the cells still have the size of the 5 by 5 one. It is
    // refused instead of being looked up beyond them.
    EXPECT_EQ(MAP_plot_grid(x, y), 0);
    MAP_set_plot_limit(4);  // finer than the cells were made for
    MAP_grid_tran(4, 4, &x, &y);
    MAP_domain(&small);
    EXPECT_EQ(MAP_plot_grid(x, y), 0);
    // At this limit even grid position 2 gives cell number 2^31, more than a 32-bit int holds, and
    // the answer must still be a plain refusal.
    MAP_set_plot_limit(1 << 30);
    EXPECT_EQ(MAP_plot_grid(x, y), 0);

    Domain unsized = make_domain(PROJ_latlon, 40, -100, MISSING, MISSING, 1, 1);
    MAP_domain(&unsized);
    MAP_plot_grid_init();  // no cells: thinning off
    // The limit is still 1 << 30, so it is the missing point counts that switch thinning off, and
    // the cells made for the small domain no longer apply.
    EXPECT_EQ(MAP_plot_grid(1000, 1000), 1);
}
