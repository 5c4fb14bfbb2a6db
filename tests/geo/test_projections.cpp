// Forward and inverse transforms of the map projections, graphs, the
// hodograph and the thermodynamic diagrams on the current domain.
#include <gtest/gtest.h>
#include <cmath>
#include "zem.h"
#include "domain_fixture.h"

namespace {

// Radius in plot units that the expected positions are built on: the orthographic limb and the
// Mollweide pole are both expected at exactly this distance from the origin.
const double R = 63.7122;
const double D2R = 0.017453292519943334;
const double R2D = 57.295779513082195;

// The domain is taken by value, so the caller's copy is left as it was. Left-out parameters
// overwrite param[0] and param[1] with MISSING, which on a Lambert domain must give the same cone
// as true latitudes 30 and 60 (see LambertConeConstants).
Domain with_origin(Domain d, float plat, float plon, float p0 = MISSING, float p1 = MISSING)
{
    d.plat = plat;
    d.plon = plon;
    d.param[0] = p0;
    d.param[1] = p1;
    return d;
}

// Difference of two longitudes folded into -180 to 180, so that values a full turn apart count as
// equal. fmod keeps the sign of a - b, hence a correction on each side: 179 and -179 differ by
// 358, which becomes -2.
double lon_diff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Cone constant of the current Lambert domain, from the grid angle of a
// point 10 degrees east of the origin meridian.
double cone_constant(float plat, float plon)
{
    float x, y;
    MAP_tran(plat, plon + 10, &x, &y);
    double s = plat >= 0 ? 1 : -1;
    // The cone's apex is the plot origin, with y negative on the northern cone and positive on the
    // southern; s turns both into a positive distance. The angle from the origin meridian is the
    // cone constant times 10 degrees, so an angle of 7.155668 gives 0.7155668.
    return std::atan2(x, -s * y) * R2D / 10;
}

} // namespace

TEST(MapProjection, ForwardThenInverseReturnsThePoint)
{
    Domain sat_ell = with_origin(make_domain(PROJ_sat, 0, -75), 0, -75);
    sat_ell.ellipse = 1;
    Domain sat_scan = with_origin(make_domain(PROJ_sat, 0, -75), 0, -75);
    // This has to follow with_origin, which sets param[1] to MISSING.
    sat_scan.param[1] = 1;
    struct Projection {
        const char *name;
        Domain d{};
    } projections[] = {
        {"polar stereographic north", with_origin(make_domain(PROJ_pstereo, 60, -100), 60, -100)},
        {"polar stereographic south", with_origin(make_domain(PROJ_pstereo, -60, 30), -60, 30)},
        {"latitude-longitude", make_domain(PROJ_latlon, 40, -100)},
        {"Mercator", make_domain(PROJ_merc, 20, -60)},
        {"Lambert 30/60", with_origin(make_domain(PROJ_lamb, 40, -95), 40, -95)},
        {"Lambert tangent 25", with_origin(make_domain(PROJ_lamb, 25, -95), 25, -95, 25, 25)},
        {"Lambert south -30/-60", with_origin(make_domain(PROJ_lamb, -35, 140), -35, 140, -30, -60)},
        {"Lambert south default", with_origin(make_domain(PROJ_lamb, -35, 140), -35, 140)},
        {"orthographic", make_domain(PROJ_ortho, 30, -75)},
        {"Mollweide", make_domain(PROJ_moll, 0, 10)},
        {"Lambert azimuthal", make_domain(PROJ_lambaz, 45, -100)},
        {"Lambert azimuthal at the pole", make_domain(PROJ_lambaz, 90, 0)},
        {"satellite sphere", with_origin(make_domain(PROJ_sat, 0, -75), 0, -75)},
        {"satellite ellipsoid", sat_ell},
        {"satellite scan angles", sat_scan},
    };
    // Points that every one of the domains above can see.
    const float points[][2] = {{40, -100}, {30, -80}, {45, -70}, {25, -90}, {50, -60}, {35.5f, -85.25f}};
    // Used in place of the list above when the centre latitude is negative, as for the southern
    // polar stereographic and southern Lambert domains.
    const float south_points[][2] = {{-40, 140}, {-30, 120}, {-55, 150}, {-70, 30}, {-35, 25}, {-20, 135}};
    for (const Projection &p : projections) {
        Domain d = p.d;
        // MAP_tran and MAP_untran take no domain; they work on the one made current here, so this
        // call must come first in each round.
        MAP_domain(&d);
        bool south = d.clat < 0;
        for (int i = 0; i < 6; i++) {
            float lat = south ? south_points[i][0] : points[i][0];
            float lon = south ? south_points[i][1] : points[i][1];
            // With the centre at longitude 10, a point at -100 moves to -40, which is 50 degrees
            // from the centre instead of 110.
            if (d.proj == PROJ_moll) lon += 60;  // keep the Mollweide points away from its edge
            float x, y, lat2, lon2;
            // ASSERT rather than EXPECT: after a failed transform the coordinates are no use to
            // the inverse, and the comparisons below would only add noise.
            ASSERT_EQ(MAP_tran(lat, lon, &x, &y), 1) << p.name << " " << lat << "," << lon;
            ASSERT_EQ(MAP_untran(x, y, &lat2, &lon2), 1) << p.name << " " << lat << "," << lon;
            EXPECT_NEAR(lat2, lat, 2e-3) << p.name << " " << lat << "," << lon;
            EXPECT_NEAR(lon_diff(lon2, lon), 0, 2e-3) << p.name << " " << lat << "," << lon;
        }
    }
}

// Positions that can be worked out by hand. Two cases test the wrap of the longitude difference:
// from origin 170 the point at -175 lies 15 degrees east, not 345 west, and from origin -10
// longitude 180 is placed 170 degrees west, not 190 east.
TEST(MapProjection, KnownPositions)
{
    struct Case {
        const char *what;
        Domain d{};
        float lat, lon;
        double x, y;
    } cases[] = {
        {"pole of the northern polar stereographic", make_domain(PROJ_pstereo, 60, -100), 90, 0, 0, 0},
        {"lat-lon across the date line", with_origin(make_domain(PROJ_latlon, 0, 170), 0, 170), 20, -175, 15, 20},
        {"Mercator at longitude 180", with_origin(make_domain(PROJ_merc, 0, -10), 0, -10), 0, 180, R * -170 * D2R, 0},
        {"orthographic limb", make_domain(PROJ_ortho, 0, 0), 0, 90, R, 0},
        {"Lambert azimuthal origin", make_domain(PROJ_lambaz, 45, -100), 45, -100, 0, 0},
        {"sub-satellite point", make_domain(PROJ_sat, 0, -75), 0, -75, 0, 0},
        {"Mollweide equator", make_domain(PROJ_moll, 0, 0), 0, 90, R, 0},
        {"Mollweide pole", make_domain(PROJ_moll, 0, 0), 90, 50, 0, R},
    };
    for (Case &c : cases) {
        MAP_domain(&c.d);
        float x, y;
        EXPECT_EQ(MAP_tran(c.lat, c.lon, &x, &y), 1) << c.what;
        EXPECT_NEAR(x, c.x, 2e-3) << c.what;
        EXPECT_NEAR(y, c.y, 2e-3) << c.what;
    }
    // Checks the arithmetic of the Mercator row itself: 170 degrees are 2.96706 radians, times
    // 63.7122 gives 189.04.
    EXPECT_NEAR(R * -170 * D2R, -189.04, 0.01);
}

TEST(MapProjection, PolarStereographicScaleAndClamping)
{
    Domain d = with_origin(make_domain(PROJ_pstereo, 60, -100), 60, -100);
    MAP_domain(&d);
    float x, y, x75, y75;
    // k = 1.8660254 R: the equator lies at k tan 45 = k from the pole.
    MAP_tran(0, -100, &x, &y);
    EXPECT_NEAR(x, 0, 1e-5);
    // The factor is 1 + sin 60 for the true latitude 60, so y is about -118.89. It is negative
    // because the origin meridian runs straight down from the pole, which also makes x zero.
    EXPECT_NEAR(y, -1.8660254 * R, 1e-3);
    // More than 75 degrees into the other hemisphere is pulled back.
    MAP_tran(-80, 10, &x, &y);
    MAP_tran(-75, 10, &x75, &y75);
    // Exact equality is meant: -80 must be replaced by -75 before any arithmetic, so both calls
    // compute the same floats.
    EXPECT_EQ(x, x75);
    EXPECT_EQ(y, y75);
}

TEST(MapProjection, MercatorPoleIsLimited)
{
    Domain d = make_domain(PROJ_merc, 0, 0);
    MAP_domain(&d);
    float x, y, x2, y2;
    MAP_tran(90, 10, &x, &y);
    MAP_tran(89.9f, 10, &x2, &y2);
    EXPECT_EQ(y, y2);
    // Two infinities would also pass the equality above, so finiteness needs its own check.
    EXPECT_TRUE(std::isfinite(y));
}

// With two true latitudes the constant comes from both, and 30/60 gives 0.7155668 in either order.
// With a single one it is the sine of that latitude: sin 40 = 0.6427876, and cos 65 is sin 25.
// Southern pairs give the same positive values as their northern mirror images.
TEST(MapProjection, LambertConeConstants)
{
    struct Case {
        float t1, t2, plat;
        double n;
    } cases[] = {
        {MISSING, MISSING, 40, 0.7155668},
        {30, 60, 40, 0.7155668},
        {40, 40, 40, 0.6427876},
        {25, 25, 25, std::cos(65 * D2R)},
        {-30, -60, -40, 0.7155668},
        {-40, -40, -40, 0.6427876},
        {60, 30, 40, 0.7155668},
    };
    for (const Case &c : cases) {
        Domain d = with_origin(make_domain(PROJ_lamb, c.plat, -95), c.plat, -95, c.t1, c.t2);
        MAP_domain(&d);
        EXPECT_NEAR(cone_constant(c.plat, -95), c.n, 2e-6) << c.t1 << "/" << c.t2;
    }
}

TEST(MapProjection, LambertWithoutACone)
{
    // True latitudes on both sides of the equator, and the tangent cone at
    // the equator, have no usable cone: no point is placed.
    const float pairs[][2] = {{30, -30}, {45, -45}, {20, -50}, {0, 0}};
    // By the usual cone formula 30/-30, 45/-45 and 0/0 give a constant of zero, but 20/-50 gives
    // about -0.28. A test for zero alone would therefore let the third pair through.
    for (const auto &t : pairs) {
        Domain d = with_origin(make_domain(PROJ_lamb, 40, -95), 40, -95, t[0], t[1]);
        MAP_domain(&d);
        // Starting at 1 shows that a failed call really writes MISSING and does not just leave the
        // outputs untouched.
        float x = 1, y = 1, lat = 1, lon = 1;
        EXPECT_EQ(MAP_tran(40, -90, &x, &y), 0) << t[0] << "/" << t[1];
        EXPECT_EQ(x, MISSING);
        EXPECT_EQ(y, MISSING);
        EXPECT_EQ(MAP_untran(5, 5, &lat, &lon), 0);
        EXPECT_EQ(lat, MISSING);
        EXPECT_EQ(lon, MISSING);
        MAP_limits lim{};
        MAP_get_limits(&lim);
        EXPECT_EQ(lim.x_min, MISSING);
        EXPECT_EQ(lim.y_max, MISSING);
    }
}

// Several cases sit just outside a boundary: 91 degrees against the limb at 90, y = 64 against the
// Mollweide pole at 63.7122, and x = 130 against twice the radius, 127.42. The point (50, 50) is
// 70.7 from the centre of the orthographic disc, so it is outside although each coordinate alone
// would fit.
TEST(MapProjection, PointsWithoutAPosition)
{
    struct Case {
        const char *what;
        Domain d{};
        bool inverse;  // the pair is (x, y) for the inverse, else (lat, lon)
        float a, b;
    } cases[] = {
        {"orthographic far side", make_domain(PROJ_ortho, 0, 0), false, 0, 91},
        {"satellite beyond the limb", make_domain(PROJ_sat, 0, -75), false, 0, 15},
        {"Lambert azimuthal antipode", make_domain(PROJ_lambaz, 0, 0), false, 0, 180},
        {"missing latitude", make_domain(PROJ_merc, 0, 0), false, MISSING, 10},
        {"missing longitude", make_domain(PROJ_pstereo, 60, -100), false, 50, MISSING},
        {"infinite longitude", make_domain(PROJ_latlon, 0, 0), false, 10, INFINITY},
        {"outside the orthographic disc", make_domain(PROJ_ortho, 0, 0), true, 50, 50},
        {"above the Mollweide ellipse", make_domain(PROJ_moll, 0, 0), true, 0, 64},
        {"beyond twice the radius, Lambert azimuthal", make_domain(PROJ_lambaz, 0, 0), true, 130, 0},
        {"beside the satellite disc", make_domain(PROJ_sat, 0, 0), true, 0, 80},
        {"missing coordinate", make_domain(PROJ_latlon, 0, 0), true, MISSING, 3},
    };
    for (Case &c : cases) {
        MAP_domain(&c.d);
        float out1 = 1, out2 = 1;
        int result = c.inverse ? MAP_untran(c.a, c.b, &out1, &out2) : MAP_tran(c.a, c.b, &out1, &out2);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(out1, MISSING) << c.what;
        EXPECT_EQ(out2, MISSING) << c.what;
    }
}

// At (0, 0) the distance from the centre is zero and the usual inverse formula divides by it. The
// result must be the origin itself, hence the exact comparisons.
TEST(MapProjection, LambertAzimuthalCentreInvertsToTheOrigin)
{
    Domain d = make_domain(PROJ_lambaz, 45, -100);
    MAP_domain(&d);
    float lat, lon;
    EXPECT_EQ(MAP_untran(0, 0, &lat, &lon), 1);
    EXPECT_EQ(lat, 45);
    EXPECT_EQ(lon, -100);
}

// For these codes both directions return 1 without writing anything, so a return of 1 does not
// prove that the outputs were set. The values 123 and 456 must survive both calls.
TEST(MapProjection, ReservedCodesLeaveTheOutputsAlone)
{
    for (int code : {6, 21, 50, 51, 17}) {
        Domain d = make_domain(code, 40, -100);
        MAP_domain(&d);
        float a = 123, b = 456;
        EXPECT_EQ(MAP_tran(40, -100, &a, &b), 1) << code;
        EXPECT_EQ(MAP_untran(1, 2, &a, &b), 1) << code;
        EXPECT_EQ(a, 123) << code;
        EXPECT_EQ(b, 456) << code;
    }
}

TEST(MapProjection, PointRecordsGoThroughTheSameTransforms)
{
    Domain d = make_domain(PROJ_latlon, 40, -100);
    MAP_domain(&d);
    Point pt;
    EarthPoint ep = {45, -90};
    EXPECT_EQ(MAP_tran_ep(ep, &pt), 1);
    // On a latitude-longitude domain x is the distance in degrees from the origin meridian, -90 -
    // (-100) = 10, while y is the latitude itself.
    EXPECT_FLOAT_EQ(pt.x, 10);
    EXPECT_FLOAT_EQ(pt.y, 45);
    EarthPoint back;
    EXPECT_EQ(MAP_tran_pe(pt, &back), 1);
    EXPECT_FLOAT_EQ(back.lat, 45);
    EXPECT_FLOAT_EQ(back.lon, -90);
}

TEST(GraphTransform, HodographLogPressurePixelAndLinearGraphs)
{
    float x, y, a, b;
    Domain hodo = make_domain(PROJ_polar, -30, -30, 25, 25, 60, 60);
    MAP_domain(&hodo);
    // The first value is an angle counted clockwise from the positive y axis and the second the
    // distance from the centre: 90 points along +x, 180 along -y and 270 along -x.
    MAP_tran(90, 10, &x, &y);
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    MAP_untran(0, -10, &a, &b);
    EXPECT_NEAR(a, 180, 1e-4);
    EXPECT_NEAR(b, 10, 1e-5);
    // The angle is undefined at the centre; zero is the agreed answer.
    MAP_untran(0, 0, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    MAP_untran(-5, 0, &a, &b);
    EXPECT_NEAR(a, 270, 1e-4);

    Domain vert = make_domain(PROJ_xlogp, 0, 1000, 25, 17, 10, -900);
    MAP_domain(&vert);
    MAP_tran(5, 500, &x, &y);
    // The minus sign makes y grow as pressure falls, so lower pressure is drawn higher up.
    EXPECT_FLOAT_EQ(y, static_cast<float>(-std::log(500.0)));
    MAP_untran(x, y, &a, &b);
    EXPECT_NEAR(b, 500, 1e-3);
    EXPECT_EQ(MAP_tran(5, 0, &x, &y), 0);  // no logarithm of zero
    EXPECT_EQ(x, MISSING);

    Domain pixel = make_domain(PROJ_pixel, 0, 0);
    MAP_domain(&pixel);
    MAP_tran(12, 34, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -34);

    // 20 plot units across 100 data units, 10 up across 50.
    Domain xy = make_domain(PROJ_xy, 0, 10, 20, 10, 100, 50);
    MAP_domain(&xy);
    // Distances from the origin are scaled, and the origin keeps its data value: x = 0 + (50 - 0)
    // * 20 / 100 = 10 and y = 10 + (35 - 10) * 10 / 50 = 15.
    MAP_tran(50, 35, &x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 15);
    MAP_untran(x, y, &a, &b);
    EXPECT_FLOAT_EQ(a, 50);
    EXPECT_FLOAT_EQ(b, 35);

    Domain xp = make_domain(PROJ_xp, 0, 10, 20, 10, 100, 50);
    MAP_domain(&xp);
    MAP_tran(50, 20, &x, &y);
    EXPECT_FLOAT_EQ(y, -10 + (-10 - 20) * 0.2f);
    MAP_untran(x, y, &a, &b);
    EXPECT_FLOAT_EQ(b, 20);
}

TEST(GraphTransform, ZeroSpacingPlacesNoPoint)
{
    // The x extent of 0 would be a divisor in the forward scale. The point is refused as a whole
    // although the y scale is usable.
    Domain xy = make_domain(PROJ_xy, 0, 10, 20, 10, 0, 50);
    MAP_domain(&xy);
    float x = 1, y = 1;
    EXPECT_EQ(MAP_tran(5, 5, &x, &y), 0);
    EXPECT_EQ(x, MISSING);
    EXPECT_EQ(MAP_untran(5, 5, &x, &y), 0);
    EXPECT_EQ(y, MISSING);
    // Here the plot width is 0, so the x scale is zero and the inverse would have to divide by it.
    Domain no_width = make_domain(PROJ_cat, 0, 10, 0, 10, 100, 50);
    MAP_domain(&no_width);
    EXPECT_EQ(MAP_untran(5, 5, &x, &y), 0);
}

TEST(DiagramTransform, StuveEmagramAndUnrotatedThetaDiagram)
{
    float x, y, t, p;
    // The last two arguments are extents added to the base values: temperature runs from -40 to
    // 40, and pressure from 1050 down to 100 because its extent is negative.
    Domain stuve = make_domain(PROJ_stuve, -40, 1050, 25, 17, 80, -950);
    MAP_domain(&stuve);
    MAP_tran(10, 1000, &x, &y);
    EXPECT_EQ(x, 10);
    // The height is minus the pressure raised to about 2/7, and 1000 to that power is about 7.197.
    EXPECT_NEAR(y, -7.19684, 1e-5);
    MAP_untran(x, y, &t, &p);
    EXPECT_NEAR(p, 1000, 0.01);

    Domain ema = make_domain(PROJ_ema, -40, 1050, 25, 17, 80, -950);
    MAP_domain(&ema);
    MAP_tran(-20, 700, &x, &y);
    EXPECT_EQ(x, -20);
    EXPECT_FLOAT_EQ(y, static_cast<float>(-std::log(700.0)));
    MAP_untran(x, y, &t, &p);
    EXPECT_NEAR(p, 700, 1e-3);

    Domain rteph = make_domain(PROJ_rteph, -40, 1050, 25, 17, 80, -950);
    MAP_domain(&rteph);
    EXPECT_EQ(MAP_tran(0, 1000, &x, &y), 1);
    EXPECT_EQ(x, 0);
    // The height is the logarithm of the potential temperature, which at 1000 hPa equals the
    // temperature, here 273.15 K.
    EXPECT_NEAR(y, std::log(273.15), 1e-5);
    MAP_tran(10, 700, &x, &y);
    MAP_untran(x, y, &t, &p);
    EXPECT_EQ(t, 10);
    // The product 0.286 * 3.5 is 1.001, so 700 comes back as 1000 * 0.7^1.001, about 699.75.
    EXPECT_NEAR(p, 700, 1.0);  // the forward exponent is 0.286, the inverse 1/3.5
    EXPECT_EQ(MAP_tran(MISSING, 700, &x, &y), 0);
    EXPECT_EQ(MAP_tran(10, 0, &x, &y), 0);
    EXPECT_EQ(y, MISSING);
}

TEST(DiagramTransform, SkewTDrawsIsothermsAtFortyFiveDegreesInTheView)
{
    Domain skewt = make_domain(PROJ_skewt, -50, 1050, 25, 17, 100, -950);
    MAP_domain(&skewt);
    float x = 1, y = 1, t, p;
    // No view yet: the skew cannot be known.
    EXPECT_EQ(MAP_tran(0, 500, &x, &y), 0);
    EXPECT_EQ(x, MISSING);

    MAP_limits vp = {0.1f, 0.9f, 0.1f, 0.7f};
    // The skew depends on the shape of the view as well as on the domain, so the same kind of call
    // that failed above succeeds from here on.
    MAP_set_view(&vp);
    MAP_limits lim{};
    MAP_get_limits(&lim);
    float x1, y1, x2, y2;
    ASSERT_EQ(MAP_tran(0, 1000, &x1, &y1), 1);
    ASSERT_EQ(MAP_tran(0, 300, &x2, &y2), 1);
    // One isotherm, in view units, rises as far as it runs to the right.
    double run = (x2 - x1) * (vp.x_max - vp.x_min) / (lim.x_max - lim.x_min);
    // Plot units are temperature across and a pressure function upward, so the two differences
    // compare only after each is scaled by view extent over plot extent.
    double rise = (y2 - y1) * (vp.y_max - vp.y_min) / (lim.y_max - lim.y_min);
    EXPECT_NEAR(run, rise, 1e-5);
    // At the bottom of the diagram the temperature is unskewed.
    MAP_tran(-20, 1050, &x, &y);
    EXPECT_NEAR(x, -20, 1e-4);
    // x2 and y2 still hold the 0 C point at 300 hPa, so the inverse must take out the whole skew
    // gathered up to that height.
    MAP_untran(x2, y2, &t, &p);
    EXPECT_NEAR(t, 0, 1e-4);
    EXPECT_NEAR(p, 300, 1e-3);
}

TEST(DiagramTransform, TephigramTurnsIsothermsAndIsentropes)
{
    // Temperatures -40..40 C, potential temperatures 250..400 K.
    Domain teph = make_domain(PROJ_teph, -40, 250, 25, 17, 80, 150);
    MAP_domain(&teph);
    float x = 1, y = 1, t, p;
    EXPECT_EQ(MAP_tran(0, 1000, &x, &y), 0);  // no view yet
    EXPECT_EQ(x, MISSING);

    MAP_limits vp = {0.1f, 0.9f, 0.1f, 0.7f};
    MAP_set_view(&vp);
    MAP_limits lim{};
    MAP_get_limits(&lim);
    // Scales differences between points, not positions, so the offsets of the view and of the plot
    // limits drop out.
    auto view_of = [&](float dx, float dy, double *u, double *v) {
        *u = dx * (vp.x_max - vp.x_min) / (lim.x_max - lim.x_min);
        *v = dy * (vp.y_max - vp.y_min) / (lim.y_max - lim.y_min);
    };
    float xa, ya, xb, yb;
    double u, v;
    // An isotherm (0 C from 1000 to 500 hPa) turns to a line rising to the right.
    MAP_tran(0, 1000, &xa, &ya);
    MAP_tran(0, 500, &xb, &yb);
    view_of(xb - xa, yb - ya, &u, &v);
    EXPECT_NEAR(u, v, 1e-5);
    EXPECT_GT(v, 0);
    // An isentrope (theta 300 K, cooling with height) rises to the left.
    float p1 = 1000, p2 = static_cast<float>(1000 * std::pow(280.0 / 300.0, 1 / 0.286));
    // Both points have potential temperature 300 K: 300 K at 1000 hPa, and 280 K at p2, about
    // 785.7 hPa. p2 uses the forward exponent 0.286, since with 1/3.5 the second point would lie
    // slightly off the isentrope.
    MAP_tran(300 - 273.15f, p1, &xa, &ya);
    MAP_tran(280 - 273.15f, p2, &xb, &yb);
    view_of(xb - xa, yb - ya, &u, &v);
    // Opposite signs and equal size mean that the line runs left as far as it rises, at right
    // angles to the isotherm above.
    EXPECT_NEAR(u, -v, 1e-4);
    EXPECT_GT(v, 0);

    const float back[][2] = {{-10, 850}, {20, 1000}, {-30, 400}};
    for (const auto &tp : back) {
        MAP_tran(tp[0], tp[1], &x, &y);
        ASSERT_EQ(MAP_untran(x, y, &t, &p), 1);
        EXPECT_NEAR(t, tp[0], 1e-3);
        // The exponent mismatch grows as pressure falls: 400 comes back as about 399.6, well
        // inside the tolerance.
        EXPECT_NEAR(p, tp[1], 1.5);  // exponent 0.286 forward, 1/3.5 back
    }
    // The view is set by now, so this refusal comes from the missing temperature and not, as at
    // the start of the test, from the missing view.
    EXPECT_EQ(MAP_tran(MISSING, 500, &x, &y), 0);
    EXPECT_EQ(x, MISSING);
}
