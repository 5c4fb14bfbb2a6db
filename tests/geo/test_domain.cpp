// Domain record, station plot priority, projection words, and the current
// domain with its limits, grid indices and conversion between domains.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "zem.h"
#include "domain_fixture.h"

namespace {

// Checks the domain record on its own, then the current domain that the MAP functions share.
// MAP_domain makes a record current and derives its limits; MAP_tran, the grid conversions and the
// inside tests then work from that state, which lasts until another domain is set. Tests therefore
// make their own domain current before reading results, apart from the one that starts without
// any. Return codes differ: MAP_tran gives 1 for a converted point, whereas MAP_domain and the
// grid conversions give 0 for success and -1 for failure.
MAP_limits current_limits()
{
    MAP_limits lim{};
    MAP_get_limits(&lim);
    return lim;
}

} // namespace

TEST(DomainRecord, InitLeavesEveryMemberUnsetOnTheSphere)
{
    Domain d{};
    // Fills the record with a nonzero pattern so that a member DOM_init skips shows up. Without it
    // the ellipse check would pass on the zero left by the initializer.
    std::memset(&d, 0x5a, sizeof d);
    EXPECT_EQ(DOM_init(&d), 0);
    EXPECT_EQ(d.proj, MISSING);
    EXPECT_EQ(d.nx, MISSING);
    EXPECT_EQ(d.ny, MISSING);
    for (float v : {d.plat, d.plon, d.clat, d.clon, d.dx, d.dy}) EXPECT_EQ(v, MISSING);
    for (float p : d.param) EXPECT_EQ(p, MISSING);
    EXPECT_EQ(d.ellipse, 0);
}

TEST(DomainRecord, ComparisonOfWholeDomainsAndOfProjectionsOnly)
{
    struct Case {
        const char *what;
        // Receives both records, which start out equal, and alters one or both. A row's expected
        // values thus rest on the named change alone.
        void (*change)(Domain &a, Domain &b);
        int same;       // DOM_comp
        int same_proj;  // DOM_comp_proj
    } cases[] = {
        {"fresh records", [](Domain &, Domain &) {}, 1, 1},
        {"missing plat stands for own clat",
         [](Domain &a, Domain &b) { a.clat = b.clat = 45; b.plat = 45; }, 1, 1},
        {"missing plon stands for own clon",
         [](Domain &a, Domain &b) { a.clon = b.clon = -90; a.plon = -90; }, 1, 1},
        {"plat 60 against missing with clat 45",
         [](Domain &a, Domain &b) { a.clat = b.clat = 45; a.plat = 60; }, 0, 0},
        {"centre differs", [](Domain &a, Domain &) { a.clat = 10; }, 0, 1},
        {"spacing differs", [](Domain &a, Domain &) { a.dy = 1.5f; }, 0, 1},
        {"size differs", [](Domain &a, Domain &) { a.nx = 30; }, 0, 1},
        {"projection differs", [](Domain &a, Domain &) { a.proj = PROJ_merc; }, 0, 0},
        {"fifth parameter differs", [](Domain &a, Domain &) { a.param[4] = 1; }, 0, 0},
        {"ellipsoid", [](Domain &a, Domain &) { a.ellipse = 1; }, 0, 0},
    };
    for (const Case &c : cases) {
        // The origin is left missing here, which the plat and plon rows rely on: with clat 45 a
        // missing plat equals an explicit 45 but not 60. When both origins are missing, centres of
        // 10 and 40 make the domains differ while the projections still count as equal.
        Domain a = make_domain(PROJ_pstereo, 40, -100, 25, 17, 1.2f, 1.2f);
        Domain b = a;
        c.change(a, b);
        EXPECT_EQ(DOM_comp(&a, &b), c.same) << c.what;
        EXPECT_EQ(DOM_comp(&b, &a), c.same) << c.what;
        EXPECT_EQ(DOM_comp_proj(&a, &b), c.same_proj) << c.what;
    }
}

TEST(StationPriority, HeightStepsAndTheStatPriorResource)
{
    // Greater heights give lower priority numbers, and a height exactly on a step falls to the
    // next one: 50.1 gives 1 but 50.0 gives 2. A signed digit shifts that result, so "+2" at
    // height 30 gives 2 + 2 = 4. An unsigned digit replaces it, and just the first digit counts:
    // "35" gives 3. Text without a usable digit changes nothing.
    struct Case {
        const char *stat_prior;  // null: resource not set
        float height;
        int expected;
    } cases[] = {
        {nullptr, 50.0f, 2},  {nullptr, 50.1f, 1},  {nullptr, 25.0f, 3},  {nullptr, 12.6f, 3},
        {nullptr, 6.26f, 4},  {nullptr, 3.01f, 5},  {nullptr, 3.0f, 6},   {nullptr, -9999, 6},
        {"+2", 30, 4},        {"-1", 30, 1},        {"7", 1, 7},          {"7", 100, 7},
        {"+", 30, 2},         {"", 30, 2},          {"x5", 30, 2},        {"-x", 30, 2},
        {"+9", 1, 15},        {"35", 1, 3},
    };
    for (const Case &c : cases) {
        if (c.stat_prior) RES_put("stat_prior", c.stat_prior);
        // The resource must be in place before this call, and the result is read afterwards
        // through DOM_get_prior. With "+9" at height 1 it is 6 + 9 = 15, so the sum is not held to
        // one digit.
        EXPECT_EQ(DOM_set_base_prior(c.height), 0);
        EXPECT_EQ(DOM_get_prior(), c.expected) << (c.stat_prior ? c.stat_prior : "(unset)") << " " << c.height;
        if (c.stat_prior) RES_put("stat_prior", "none");
    }
}

TEST(StationPriority, StartValuesAndSetters)
{
    // These values are read before the test sets anything. The setters then use different numbers,
    // 8 and 2, so that a mix-up of the two priorities would show.
    EXPECT_EQ(DOM_get_prior(), 3);
    EXPECT_EQ(DOM_get_loc_prior(), 4);
    DOM_set_prior(8);
    DOM_set_loc_prior(2);
    EXPECT_EQ(DOM_get_prior(), 8);
    EXPECT_EQ(DOM_get_loc_prior(), 2);
}

TEST(ProjectionWords, WordsReadAsCodesInTableOrder)
{
    // Words may be shortened, and the table order settles which entry a short form meets: "la"
    // gives 8, "lamb" gives 4 and "lat" gives 2. Case is ignored. Extra letters spoil a match, as
    // in "xzz", and "l" is too short. -1 marks an unknown word, while MISSING is the proper answer
    // to "miss".
    struct Case {
        const char *word;
        int code;
    } cases[] = {
        {"ll", 2},         {"LatLon", 2},    {"lat", 2},      {"la", 8},       {"lambaz", 8},
        {"LAMBAZ", 8},     {"lamb", 4},      {"lambert", 4},  {"lc", 4},       {"polar", 1},
        {"ps", 1},         {"pstereo", 1},   {"sat", 9},      {"gnom", 6},     {"ortho", 5},
        {"moll", 7},       {"merc", 3},      {"pixel", 99},   {"xy", 20},      {"xz", 21},
        {"XZ", 21},        {"xzz", -1},      {"xlogy", 22},   {"xlogp", 22},   {"cat", 24},
        {"skewt", 40},     {"ema", 42},      {"teph", 43},    {"rteph", 44},   {"therm", 40},
        {"stuve", 41},     {"hodo", 23},     {"hodograph", 23}, {"vert", 22},  {"xp", 25},
        {"xpp", -1},       {"zoom", 50},     {"size", 51},    {"miss", MISSING}, {"missing", -1},
        {"l", -1},         {"", -1},         {"fred", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DOM_proj_str(c.word), c.code) << c.word;
        EXPECT_EQ(MAP_proj_str(c.word), c.code) << c.word;
    }
    EXPECT_EQ(DOM_proj_str(nullptr), -1);
}

TEST(ProjectionWords, EveryPrintedWordReadsBackAsItsCode)
{
    // Code 51 is absent because it works in one direction: "size" reads as 51, but 51 has no
    // printed word.
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24, 25, 40, 41, 42, 43, 44, 50, 99};
    for (int code : codes) {
        std::string word = DOM_proj_word(code);
        // Stops the test here, since an empty word would read back as -1 and hide the real cause.
        ASSERT_FALSE(word.empty()) << code;
        EXPECT_EQ(DOM_proj_str(word.c_str()), code) << word;
    }
    // The word "polar" already reads as code 1, so PROJ_polar has to print as "hodo" to survive
    // the round trip. A code without a word gives an empty string rather than null.
    EXPECT_STREQ(DOM_proj_word(PROJ_polar), "hodo");
    EXPECT_STREQ(DOM_proj_word(PROJ_teph), "teph");
    EXPECT_STREQ(DOM_proj_word(51), "");
    EXPECT_STREQ(DOM_proj_word(MISSING), "");
    EXPECT_STREQ(DOM_proj_word(17), "");
}

TEST(CurrentDomain, WithoutADomainPointsAreCopiedAndEverythingIsInside)
{
    // With no projection the first argument goes to x and the second to y, so MAP_tran puts the
    // latitude in x. The calls still return 1, which means the result alone does not tell a caller
    // that a domain is set.
    float x = 0, y = 0;
    EXPECT_EQ(MAP_get_proj(), MISSING);
    EXPECT_EQ(MAP_tran(40, -100, &x, &y), 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, -100);
    EXPECT_EQ(MAP_untran(12, 34, &x, &y), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(MAP_in_domain(1e6f, -1e6f), 1);
    EXPECT_EQ(MAP_in_grid_domain(1e6f, -1e6f), 1);
    // The limits are MISSING only until a first domain has been set. Dropping a domain does not
    // bring that state back, as the end of this test shows: -30 is half of the 60 steps between 61
    // columns.
    MAP_limits lim = current_limits();
    EXPECT_EQ(lim.x_min, MISSING);
    EXPECT_EQ(lim.y_max, MISSING);

    Domain d = make_domain(PROJ_latlon, 40, -100, 61, 41, 1, 1);
    MAP_domain(&d);
    EXPECT_EQ(MAP_domain(nullptr), -1);
    EXPECT_EQ(MAP_get_proj(), MISSING);
    EXPECT_EQ(MAP_in_domain(1e6f, 0), 1);
    EXPECT_EQ(current_limits().x_min, -30);  // limits keep their last values
}

TEST(CurrentDomain, LatLonLimitsGridIndicesAndInsideTests)
{
    Domain d = make_domain(PROJ_latlon, 40, -100, 61, 41, 1, 1);
    ASSERT_EQ(MAP_domain(&d), 0);
    MAP_limits lim = current_limits();
    EXPECT_FLOAT_EQ(lim.x_min, -30);
    EXPECT_FLOAT_EQ(lim.x_max, 30);
    EXPECT_FLOAT_EQ(lim.y_min, 20);
    EXPECT_FLOAT_EQ(lim.y_max, 60);

    float x, y, gx, gy;
    // Index (0, 0) is the upper left corner, so x grows with the first index while y falls with
    // the second: (12.5, 7.25) becomes x = -30 + 12.5 = -17.5 and y = 60 - 7.25 = 52.75.
    EXPECT_EQ(MAP_grid_tran(0, 0, &x, &y), 0);
    EXPECT_FLOAT_EQ(x, -30);
    EXPECT_FLOAT_EQ(y, 60);
    MAP_get_up_left(&x, &y);
    EXPECT_FLOAT_EQ(x, -30);
    EXPECT_FLOAT_EQ(y, 60);
    EXPECT_EQ(MAP_tran_center(&x, &y), 1);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 40);

    // Fractions are kept, and indices off the grid are neither clamped nor refused: (-2, 45) maps
    // to (-32, 15) and back.
    const float indices[][2] = {{0, 0}, {60, 40}, {12.5f, 7.25f}, {30, 20}, {-2, 45}};
    for (const auto &g : indices) {
        MAP_grid_tran(g[0], g[1], &x, &y);
        EXPECT_EQ(MAP_grid_untran(x, y, &gx, &gy), 0);
        EXPECT_NEAR(gx, g[0], 1e-4) << g[0] << "," << g[1];
        EXPECT_NEAR(gy, g[1], 1e-4) << g[0] << "," << g[1];
    }

    // The grid test widens the limits by three spacings, to x -33..33 and y 17..63. A point on an
    // edge counts as inside, as -33 shows, while 63.5 and 16.9 fall just beyond. NaN is outside
    // both areas.
    struct Inside {
        float x, y;
        int in, in_grid;
    } points[] = {
        {0, 40, 1, 1}, {-30, 20, 1, 1}, {30.5f, 40, 0, 1}, {-33, 60, 0, 1},
        {0, 63.5f, 0, 0}, {NAN, 40, 0, 0}, {0, 16.9f, 0, 0},
    };
    for (const Inside &p : points) {
        EXPECT_EQ(MAP_in_domain(p.x, p.y), p.in) << p.x << "," << p.y;
        EXPECT_EQ(MAP_in_grid_domain(p.x, p.y), p.in_grid) << p.x << "," << p.y;
    }
}

TEST(CurrentDomain, MissingIndicesAndZeroSpacingGiveMissing)
{
    Domain d = make_domain(PROJ_latlon, 40, -100, 61, 41, 1, 1);
    MAP_domain(&d);
    float a = 1, b = 1;
    EXPECT_EQ(MAP_grid_tran(MISSING, 3, &a, &b), -1);
    EXPECT_EQ(a, MISSING);
    EXPECT_EQ(b, MISSING);
    // The outputs are set to 1 first so that a MISSING found afterwards must have been written by
    // the call. One missing input blanks both outputs, although the other was a valid 3.
    a = b = 1;
    EXPECT_EQ(MAP_grid_untran(MISSING, 3, &a, &b), -1);
    EXPECT_EQ(a, MISSING);
    EXPECT_EQ(b, MISSING);

    // An index is a distance divided by the spacing, which has no value for dx = 0. The call fails
    // as a whole, so gy is MISSING too even though dy is still 1.
    d.dx = 0;
    MAP_domain(&d);
    a = b = 1;
    EXPECT_EQ(MAP_grid_untran(5, 30, &a, &b), -1);
    EXPECT_EQ(a, MISSING);
    EXPECT_EQ(b, MISSING);
}

TEST(CurrentDomain, DefaultsFilledInWhenADomainIsMadeCurrent)
{
    // Southern polar stereographic centred at 40 S: origin at the centre
    // and true latitude -60, where the map factor is 1.
    Domain ps = make_domain(PROJ_pstereo, -40, 20, 25, 17, 1.2f, 1.2f);
    MAP_domain(&ps);
    Domain got{};
    MAP_get_domain(&got);
    EXPECT_EQ(got.plat, -40);
    EXPECT_EQ(got.plon, 20);
    // A null argument skips the copy and just returns a pointer to the current record, which later
    // tests use to look at single members.
    EXPECT_EQ(MAP_get_domain(nullptr)->plat, -40);
    EXPECT_NEAR(MAP_factor(-60, 0), 1.0, 1e-6);
    float x, y;
    // The pole itself is the origin of the plane, whatever the centre of the domain.
    EXPECT_EQ(MAP_tran(-90, 0, &x, &y), 1);
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);

    // Satellite view without parameters: the satellite at 421.61.
    Domain sat = make_domain(PROJ_sat, 0, 0, 25, 17, 1, 1);
    MAP_domain(&sat);
    ASSERT_EQ(MAP_tran(0, 10, &x, &y), 1);
    // Perspective from a satellite at distance h from the centre of a globe of radius r. A point
    // 10 degrees from the axis lies r sin(d10) to the side and h - r cos(d10) ahead; scaling by h
    // puts it on the plane through the centre, at x of about 13.0.
    const double h = 421.61, r = 63.7122, d10 = 10 * 0.017453292519943334;
    EXPECT_NEAR(x, h * r * std::sin(d10) / (h - r * std::cos(d10)), 2e-5);
    EXPECT_NEAR(y, 0, 1e-6);
}

TEST(CurrentDomain, DiagramGraphAndHodographLimits)
{
    // For these types the centre arguments give the lower left corner. Diagrams and hodograph take
    // dx and dy as full extents: the skew-T runs from 1050 to 1050 - 950 = 100. The graphs take nx
    // and ny instead, so xy spans 0 + 20 and 10 + 10. Pressure axes are negated to make y rise as
    // pressure falls: xp starts at -10 and ends at 0. The tephigram axis is not negated.
    struct Case {
        Domain d{};
        MAP_limits expected{};
    } cases[] = {
        {make_domain(PROJ_skewt, -50, 1050, 25, 17, 100, -950),
         {-50, 50, static_cast<float>(-std::log(1050.0)), static_cast<float>(-std::log(100.0))}},
        {make_domain(PROJ_polar, -30, -20, 25, 25, 60, 40), {-30, 30, -20, 20}},
        {make_domain(PROJ_xy, 0, 10, 20, 10, 100, 50), {0, 20, 10, 20}},
        {make_domain(PROJ_xp, 0, 10, 20, 10, 100, 50), {0, 20, -10, 0}},
        {make_domain(PROJ_stuve, -40, 1000, 25, 17, 80, -900),
         {-40, 40, static_cast<float>(-std::pow(1000.0, 0.285714)), static_cast<float>(-std::pow(100.0, 0.285714))}},
        {make_domain(PROJ_teph, -40, 250, 25, 17, 80, 150),
         {-40, 40, static_cast<float>(std::log(250.0)), static_cast<float>(std::log(400.0))}},
    };
    for (Case &c : cases) {
        MAP_domain(&c.d);
        MAP_limits lim = current_limits();
        EXPECT_NEAR(lim.x_min, c.expected.x_min, 1e-5) << c.d.proj;
        EXPECT_NEAR(lim.x_max, c.expected.x_max, 1e-5) << c.d.proj;
        EXPECT_NEAR(lim.y_min, c.expected.y_min, 1e-5) << c.d.proj;
        EXPECT_NEAR(lim.y_max, c.expected.y_max, 1e-5) << c.d.proj;
    }
}

TEST(CurrentDomain, ProjectionOriginAndTrueLatitudeSetters)
{
    Domain d = make_domain(PROJ_latlon, 0, 0, 11, 11, 1, 1);
    MAP_domain(&d);
    float x, y;
    // Moves the origin but not the centre. The difference -175 - 170 = -345 must be wrapped by 360
    // to come out as 15.
    MAP_coord(0, 170);
    MAP_tran(0, -175, &x, &y);
    EXPECT_NEAR(x, 15, 1e-5);
    float lats[2] = {40, 40};
    MAP_proj_coord(lats);  // not Lambert: nothing happens
    EXPECT_EQ(MAP_get_domain(nullptr)->param[0], MISSING);

    // The projection is switched first because MAP_proj_coord ignores its latitudes unless it is
    // Lambert, as the check above shows.
    MAP_proj(PROJ_lamb);
    MAP_coord(40, -100);
    MAP_proj_coord(lats);
    EXPECT_EQ(MAP_get_domain(nullptr)->param[0], 40);
    // The point lies 10 degrees east of the origin at -100. The pole is at (0, 0) with the map
    // below it, so atan2(x, -y) is the angle from straight down; divided by 10 it gives the cone
    // constant, sin 40 = 0.6427876.
    MAP_tran(40, -90, &x, &y);
    // The tangent cone at 40 degrees: grid angle = n times the longitude.
    EXPECT_NEAR(std::atan2(x, -y) * 57.295779513082195 / 10, 0.6427876, 1e-5);
    EXPECT_EQ(MAP_get_proj(), PROJ_lamb);
    // The centre is still that of the domain made current at the start; MAP_coord changed the
    // origin alone.
    EXPECT_EQ(MAP_get_clat(), 0);
    EXPECT_EQ(MAP_get_clon(), 0);
}

TEST(CurrentDomain, ConversionBetweenDomainsRestoresTheCurrentOne)
{
    Domain ll = make_domain(PROJ_latlon, 40, -100, 61, 41, 1, 1);
    Domain ps = make_domain(PROJ_pstereo, 60, -100, 25, 17, 1.2f, 1.2f);
    Domain ortho = make_domain(PROJ_ortho, 0, 0, 25, 17, 1, 1);
    // Made current before the limits are noted, since the final checks compare against this state.
    MAP_domain(&ll);
    MAP_limits before = current_limits();

    float x, y, ex, ey;
    // (0, 50) on the lat-lon plane is 50 N, 100 W.
    EXPECT_EQ(MAP_domain_tran(&ll, &ps, 0, 50, &x, &y), 0);
    // The expected point is worked out directly on the target domain. That replaces the current
    // domain, so the lat-lon one is set again afterwards.
    MAP_domain(&ps);
    MAP_tran(50, -100, &ex, &ey);
    EXPECT_NEAR(x, ex, 1e-4);
    EXPECT_NEAR(y, ey, 1e-4);
    MAP_domain(&ll);

    // Equal domains copy the point, even a missing one.
    Domain ll2 = ll;
    // ll2 is a separate record with equal contents, so the shortcut depends on the values, not on
    // the address. The valid 5 is kept beside the missing x, unlike in the conversion that
    // follows.
    EXPECT_EQ(MAP_domain_tran(&ll, &ll2, MISSING, 5, &x, &y), 0);
    EXPECT_EQ(x, MISSING);
    EXPECT_EQ(y, 5);

    // A missing point is never transformed.
    x = y = 0;
    // The result is 0 even though no point came out. Callers have to look for MISSING in the
    // outputs instead of relying on the return value.
    EXPECT_EQ(MAP_domain_tran(&ll, &ps, MISSING, 10, &x, &y), 0);
    EXPECT_EQ(x, MISSING);
    EXPECT_EQ(y, MISSING);

    // Outside the orthographic disc there is no position to carry over.
    x = y = 0;
    EXPECT_EQ(MAP_domain_tran(&ortho, &ll, 70, 10, &x, &y), 0);
    EXPECT_EQ(x, MISSING);
    EXPECT_EQ(y, MISSING);

    // Hidden on the target: the far side of the orthographic globe.
    EXPECT_EQ(MAP_domain_tran(&ll, &ortho, 280, 0, &x, &y), 0);
    // x = 280 is longitude -100 + 280 = 180 on the equator, exactly opposite the centre of the
    // orthographic view at (0, 0).
    EXPECT_EQ(x, MISSING);
    EXPECT_EQ(y, MISSING);

    // The conversions work through other projections, so both the projection and the limits are
    // checked to be back in place.
    EXPECT_EQ(MAP_get_proj(), PROJ_latlon);
    MAP_limits after = current_limits();
    EXPECT_EQ(after.x_min, before.x_min);
    EXPECT_EQ(after.y_max, before.y_max);
}
