// Sounding extraction from model grids: the bilinear point readout, the
// "dpres" plot parameter, and whole soundings from own-format grid files
// of constant fields and from a real GRIB forecast file.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include "testutil.h"
#include "zemgrd.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

// ---- GRD_get_value ----

// A 3 by 2 grid: row 0 holds 1 2 3, row 1 holds 4 5 6.
struct SmallGrid {
    float values[6] = {1, 2, 3, 4, 5, 6};
    GRD_report rec{};
    SmallGrid()
    {
        GRD_init(&rec);
        DOM_init(&rec.domain);
        rec.domain.nx = 3;
        rec.domain.ny = 2;
        rec.grid = values;
    }
};

TEST(GridValue, BilinearReadoutAndLimits)
{
    SmallGrid g;
    struct Row { float gx, gy, want; const char *what; };
    const Row rows[] = {
        {0, 0, 1, "first point"},
        {2, 1, 6, "last point"},
        {0.5f, 0.5f, 3, "centre of the first cell"},
        {1.25f, 0, 2.25f, "along a row"},
        {0, 0.75f, 3.25f, "along a column"},
        {2, 0.5f, 4.5f, "last column: blend in y of its two values"},
        {0.5f, 1, 4.5f, "last row: blend in x of its two values"},
        {2.00005f, 1, 6, "within the 0.0001 margin past the last point"},
        {-0.01f, 0, M, "left of the grid"},
        {0, -0.01f, M, "above the first row"},
        {2.001f, 0, M, "right of the grid"},
        {0, 1.001f, M, "below the last row"},
        {NAN, 0, M, "NaN column"},
        {0, NAN, M, "NaN row"},
        {INFINITY, 0, M, "infinite column"},
        {1e30f, 1e30f, M, "far outside"},
    };
    for (const Row &r : rows) EXPECT_FLOAT_EQ(GRD_get_value(&g.rec, r.gx, r.gy), r.want) << r.what;
}

TEST(GridValue, FourCornerValuesMeetAtTheCellCentre)
{
    // Corner values 1, 2, 3, 4 (A, B, C, D) at (0.5, 0.5) give 2.5.
    float v[4] = {1, 2, 3, 4};
    GRD_report rec{};
    GRD_init(&rec);
    DOM_init(&rec.domain);
    rec.domain.nx = rec.domain.ny = 2;
    rec.grid = v;
    EXPECT_FLOAT_EQ(GRD_get_value(&rec, 0.5f, 0.5f), 2.5f);
}

TEST(GridValue, MissingCornerOrNoValues)
{
    SmallGrid g;
    g.values[4] = M;   // column 1, row 1
    // Missing in any corner gives missing, even at weight 0.
    EXPECT_EQ(GRD_get_value(&g.rec, 0, 0), M);
    EXPECT_EQ(GRD_get_value(&g.rec, 0.5f, 0.5f), M);
    EXPECT_FLOAT_EQ(GRD_get_value(&g.rec, 2, 0), 3);   // corners in column 2 only
    g.values[4] = NAN;
    EXPECT_EQ(GRD_get_value(&g.rec, 0.5f, 0.5f), M);

    SmallGrid none;
    none.rec.grid = nullptr;
    EXPECT_EQ(GRD_get_value(&none.rec, 0, 0), M);
    SmallGrid bad;
    bad.rec.domain.nx = 0;
    EXPECT_EQ(GRD_get_value(&bad.rec, 0, 0), M);
    EXPECT_EQ(GRD_get_value(nullptr, 0, 0), M);
}

TEST(GridValue, ReadoutByProjectionCoordinates)
{
    // Latitude-longitude grid of 3 by 2 points, 1 degree apart, centred at 40N 90W.
    SmallGrid g;
    g.rec.domain.proj = PROJ_latlon;
    g.rec.domain.clat = 40;
    g.rec.domain.clon = -90;
    g.rec.domain.dx = g.rec.domain.dy = 1;
    MAP_domain(&g.rec.domain);
    float x, y;
    ASSERT_EQ(MAP_tran(39.75f, -89.5f, &x, &y), 1);
    // rows at 40.5 and 39.5 N, columns at 91, 90 and 89 W
    EXPECT_FLOAT_EQ(GRD_get_value_domain(&g.rec, nullptr, &x, &y), 4.75f);
    EXPECT_NEAR(x, 1.5f, 1e-4);
    EXPECT_NEAR(y, 0.75f, 1e-4);

    // The same point in the coordinates of another domain; that domain
    // is current again afterwards.
    Domain other{};
    DOM_init(&other);
    other.proj = PROJ_latlon;
    other.clat = 45;
    other.clon = -80;
    other.dx = other.dy = 1;
    other.nx = other.ny = 21;
    MAP_domain(&other);
    ASSERT_EQ(MAP_tran(39.75f, -89.5f, &x, &y), 1);
    EXPECT_NEAR(GRD_get_value_domain(&g.rec, &other, &x, &y), 4.75f, 1e-4);
    EXPECT_NEAR(MAP_get_clat(), 45, 1e-6);
}

// ---- Soundings from own-format files ----

// Heights and temperatures (K) of the fixture's isobaric levels (see
// tests/fixtures/sound/make_sound.py); winds u -10, v 0, humidity 100 %.
struct IsoLevel { int p; float h, t; };
const IsoLevel iso_levels[] = {
    {1000, 111, 287.43f}, {950, 540, 284.64f},   {925, 762, 283.20f},   {900, 989, 281.72f},
    {850, 1457, 278.68f}, {800, 1949, 275.48f},  {750, 2466, 272.12f},  {700, 3012, 268.57f},
    {650, 3591, 264.81f}, {600, 4206, 260.81f},  {550, 4865, 256.53f},  {500, 5574, 251.92f},
    {450, 6344, 246.91f}, {400, 7185, 241.45f},  {350, 8117, 235.39f},  {300, 9164, 228.58f},
    {250, 10363, 220.79f}, {200, 11775, 211.61f}, {150, 13509, 200.34f}, {100, 15797, 185.47f},
};

// Surface grids of the fixture: 2 m temperature 290 K at 100 %, 10 m wind u -5, v 0.
constexpr float SFC_T = 290.0f;

struct Sounding {
    int result = -1;
    int num = -1;
    float sfcp = M;
    std::vector<UPA_level> levels;
    std::string out, err;
};

Sounding extract(const std::string &path, float lat, float lon)
{
    Sounding s;
    s.levels.assign(300, UPA_level{});
    int type = 0;
    const int fd = GRD_open(path.c_str(), 0, &type);
    if (fd < 0) return s;
    GRD_info info{};
    GRD_getinfo(fd, &info);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s.result = GRD_get_sound(fd, lat, lon, s.levels.data(), &s.num, &s.sfcp);
    s.out = testing::internal::GetCapturedStdout();
    s.err = testing::internal::GetCapturedStderr();
    GRD_close(fd);
    if (s.result == 1) s.levels.resize(static_cast<size_t>(s.num));
    return s;
}

class SoundFixture : public testing::Test {
protected:
    void SetUp() override
    {
        RES_put("file_path", zemtest::data_path("").c_str());
        FLAG_set(FL_time, 12);
    }
    static std::string file(const char *name) { return zemtest::fixture(std::string("sound/") + name); }
};

// The rows a sounding of the fixture must have: the isobaric levels on
// the spacing from 1000 hPa up, those under the surface with their height
// only, the surface row (when sfcp is given) below the first level above
// it, every other level with the fixture's values.
void expect_fixture_sounding(const Sounding &s, bool dp25, float sfcp, float sfc_t, const std::string &what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(s.result, 1) << s.err;
    size_t k = 0;
    bool placed = sfcp == M;
    auto next = [&]() -> const UPA_level * { return k < s.levels.size() ? &s.levels[k++] : nullptr; };
    const UPA_level *below = nullptr;
    for (const IsoLevel &lev : iso_levels) {
        if (!dp25 && lev.p % 50 != 0) continue;
        if (!placed && lev.p < sfcp) {
            placed = true;
            const UPA_level *sfc = next();
            ASSERT_NE(sfc, nullptr);
            EXPECT_FLOAT_EQ(sfc->p, sfcp) << "surface row";
            EXPECT_NEAR(sfc->t, sfc_t - 273.15f, 0.01) << "surface temperature";
            EXPECT_NEAR(sfc->td, dew_temp(sfc_t, 100) - 273.15f, 1e-3) << "surface dew point at 100 %";
            EXPECT_NEAR(sfc->dir, 90, 1e-3) << "surface wind from the east";
            EXPECT_NEAR(sfc->spd, 9.72f, 1e-3) << "5 m/s in knots";
            // the surface height comes from the hydrostatic fill, between its neighbours
            EXPECT_GT(sfc->h, below ? below->h : 0.0f);
            EXPECT_LT(sfc->h, static_cast<float>(lev.h));
        }
        const UPA_level *got = next();
        ASSERT_NE(got, nullptr) << lev.p << " hPa";
        EXPECT_FLOAT_EQ(got->p, static_cast<float>(lev.p));
        EXPECT_FLOAT_EQ(got->h, lev.h) << lev.p << " hPa";
        if (lev.p > sfcp && sfcp != M) {
            // under the ground: only the height stays
            EXPECT_EQ(got->t, M) << lev.p << " hPa";
            EXPECT_EQ(got->td, M) << lev.p << " hPa";
            EXPECT_EQ(got->dir, M) << lev.p << " hPa";
            EXPECT_EQ(got->spd, M) << lev.p << " hPa";
        } else {
            EXPECT_NEAR(got->t, lev.t - 273.15f, 1e-3) << lev.p << " hPa";
            EXPECT_NEAR(got->td, dew_temp(lev.t, 100) - 273.15f, 1e-3) << lev.p << " hPa";
            EXPECT_NEAR(got->dir, 90, 1e-3) << lev.p << " hPa";
            EXPECT_NEAR(got->spd, 19.44f, 1e-3) << lev.p << " hPa";
        }
        below = got;
    }
    EXPECT_EQ(k, s.levels.size()) << "rows past the fixture's levels";
    EXPECT_FLOAT_EQ(s.sfcp, sfcp == M ? 1000.0f : sfcp);
}

TEST_F(SoundFixture, RowsEqualTheFixtureValues)
{
    struct Case { const char *file; bool dp25; float sfcp; };
    const Case cases[] = {
        {"sfc970.zgrd", false, 970},            // surface between 1000 and 950
        {"sfc970_nounits.zgrd", false, 970},    // no units: Pa
        {"sfc970_hpa.zgrd", false, 970},        // units hPa
        {"sfc710.zgrd", false, 710},            // 1000-750 under the ground
        {"nosfc.zgrd", false, M},               // no surface row
    };
    for (const Case &c : cases) {
        Sounding s = extract(file(c.file), 40.0f, -90.0f);
        expect_fixture_sounding(s, c.dp25, c.sfcp, SFC_T, c.file);
        EXPECT_NE(s.out.find("Searching file for grids...\n"), std::string::npos);
        EXPECT_STREQ(UPA_get_datim(), "12Z 10 JAN 11");
    }
}

TEST_F(SoundFixture, QuarterSpacingAddsIntermediateLevels)
{
    // "dpres=25" among the plot parameters: 925 hPa is taken; a high
    // surface above the first ten slots (775 hPa) is still placed, and
    // every slot under it loses its data.
    RES_put("plot_param", "nopage,dpres=25");
    GRD_snd_param();
    for (const char *name : {"sfc970.zgrd", "sfc710.zgrd"}) {
        Sounding s = extract(file(name), 40.0f, -90.0f);
        expect_fixture_sounding(s, true, name[3] == '9' ? 970 : 710, SFC_T, name);
    }
}

TEST_F(SoundFixture, SpacingWords)
{
    // Only 25 changes the spacing; the word is read in any case with any
    // one separator.
    struct Row { const char *param; bool dp25; };
    const Row rows[] = {
        {"dpres=30", false}, {"dpres", false}, {"dpres=", false}, {"nopage", false}, {"DPRES:25", true},
    };
    for (const Row &r : rows) {
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        EXPECT_EXIT(
            {
                RES_put("plot_param", r.param);
                GRD_snd_param();
                Sounding s = extract(file("nosfc.zgrd"), 40.0f, -90.0f);
                const bool has925 = std::any_of(s.levels.begin(), s.levels.end(),
                                                [](const UPA_level &l) { return l.p == 925; });
                std::exit(s.result == 1 && has925 == r.dp25 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << r.param;
    }
}

TEST_F(SoundFixture, SurfaceFieldsInterpolatedWhenMissing)
{
    // No 2 m grids: the surface temperature and humidity come from 1000
    // and 950 hPa, linear in pressure.
    Sounding s = extract(file("sfc970_no2m.zgrd"), 40.0f, -90.0f);
    const float t = 287.43f + (284.64f - 287.43f) * (970.0f - 1000.0f) / (950.0f - 1000.0f);
    expect_fixture_sounding(s, false, 970, t, "sfc970_no2m.zgrd");
}

TEST_F(SoundFixture, ImplausibleSurfacePressureIsNoSurface)
{
    // 97000 labelled hPa: not a surface pressure; warned and left out.
    Sounding s = extract(file("sfc_badunits.zgrd"), 40.0f, -90.0f);
    expect_fixture_sounding(s, false, M, SFC_T, "sfc_badunits.zgrd");
    EXPECT_NE(s.err.find("Surface pressure"), std::string::npos) << s.err;
}

TEST_F(SoundFixture, TooFewGrids)
{
    struct Case { const char *file; float lat, lon; int time; const char *message; };
    const Case cases[] = {
        {"sfc970.zgrd", 10.0f, 10.0f, 12, "GRD_get_sound: Station at 10.00,10.00 is outside the grid\n"},
        {"sfc970.zgrd", 40.0f, -90.0f, 24, "GRD_get_sound: Too few grids to make sounding: 1\n"},
        {"sfc970.zgrd", 40.0f, -90.0f, 6, "GRD_get_sound: Too few grids to make sounding: 0\n"},  // no such hour
        {"sfc970.zgrd", NAN, NAN, 12, "is outside the grid\n"},   // no position at all
    };
    for (const Case &c : cases) {
        FLAG_set(FL_time, c.time);
        Sounding s = extract(file(c.file), c.lat, c.lon);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.num, 0);
        EXPECT_NE(s.err.find(c.message), std::string::npos) << s.err;
    }
}

// The fixture's grids moved onto the two rows of a 1/12 degree grid next
// to a pole, its pole row stored a millidegree short of it (89.999, as
// GRIB 1 keeps the pole of such a grid): a station at the pole lies on
// that row and gets the fixture's sounding.  Before, it lay 0.012 rows
// past the grid's edge and was "outside the grid".
TEST_F(SoundFixture, StationAtAPoleRowStoredShortOfThePole)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string text = zemtest::read_file(file("sfc970.zgrd"));
    const std::string domain = "LL 40 -90 1 1 2 2";
    const struct {
        const char *what;
        const char *rows;   // centre 0.0416665 from the pole row, step 0.083333
        float lat;
    } poles[] = {{"north", "LL 89.957333 -90 1 0.083333 2 2", 90}, {"south", "LL -89.957333 -90 1 0.083333 2 2", -90}};
    for (const auto &p : poles) {
        std::string moved = text;
        int n = 0;
        for (size_t at = moved.find(domain); at != std::string::npos; at = moved.find(domain, at), n++)
            moved.replace(at, domain.size(), p.rows);
        ASSERT_GT(n, 50);
        const std::string path = dir + "/" + p.what + ".zgrd";
        zemtest::write_file(path, moved);
        expect_fixture_sounding(extract(path, p.lat, -90.0f), false, 970, SFC_T, p.what);
    }
}

TEST_F(SoundFixture, GridTypeResourceFilters)
{
    // The fixture's grids are of grid number 3.
    RES_put("grid_type", "211");
    Sounding s = extract(file("nosfc.zgrd"), 40.0f, -90.0f);
    EXPECT_EQ(s.result, 0);
    EXPECT_NE(s.err.find("Too few grids to make sounding: 0\n"), std::string::npos) << s.err;
    RES_put("grid_type", "3");
    s = extract(file("nosfc.zgrd"), 40.0f, -90.0f);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.num, 19);
}

TEST_F(SoundFixture, GridsOfVariableZeroAndOtherHoursPassedOver)
{
    // sfc970.zgrd holds a 500 hPa grid of variable 0 (value 12345) and a
    // 500 hPa temperature of hour 24 (999 K) among the hour-12 grids.
    Sounding s = extract(file("sfc970.zgrd"), 40.0f, -90.0f);
    ASSERT_EQ(s.result, 1);
    auto it = std::find_if(s.levels.begin(), s.levels.end(), [](const UPA_level &l) { return l.p == 500; });
    ASSERT_NE(it, s.levels.end());
    EXPECT_FLOAT_EQ(it->h, 5574);
    EXPECT_NEAR(it->t, 251.92f - 273.15f, 1e-3);
    EXPECT_NEAR(it->dir, 90, 1e-3);
    EXPECT_NEAR(it->spd, 19.44f, 1e-3);

    // Any time (-9999): the later hour-24 grid replaces the hour-12 value.
    FLAG_set(FL_time, MISSING);
    s = extract(file("sfc970.zgrd"), 40.0f, -90.0f);
    ASSERT_EQ(s.result, 1);
    it = std::find_if(s.levels.begin(), s.levels.end(), [](const UPA_level &l) { return l.p == 500; });
    ASSERT_NE(it, s.levels.end());
    EXPECT_NEAR(it->t, 999 - 273.15f, 1e-3);
}

// ---- A real forecast file against an independent reader ----

const char *const GFS_FILE = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

// Per level, the values of the four grid points around the point, as
// ecCodes' grib_ls reports them for one parameter and level type.
std::vector<std::pair<int, std::vector<float>>> nearest_values(const char *short_name, float lat, float lon,
                                                                const char *level_type = "isobaricInhPa")
{
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, "grib_ls -l %g,%g,4 -p level -w typeOfLevel=%s,shortName=%s %s 2>/dev/null",
                  lat, lon, level_type, short_name, GFS_FILE);
    std::vector<std::pair<int, std::vector<float>>> rows;
    FILE *p = popen(cmd, "r");
    if (!p) return rows;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        int level;
        float v[4];
        if (!(in >> level >> v[0] >> v[1] >> v[2] >> v[3])) continue;
        rows.push_back({level, {v[0], v[1], v[2], v[3]}});
    }
    pclose(p);
    return rows;
}

TEST_F(SoundFixture, RealFileValuesBracketedByTheNearestPoints)
{
    if (!std::ifstream(GFS_FILE) || std::system("grib_ls -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the GFS example file or grib_ls is not installed";
    const float lat = 41.3f, lon = -88.7f;
    FLAG_set(FL_time, 120);
    Sounding s = extract(GFS_FILE, lat, lon);
    ASSERT_EQ(s.result, 1) << s.err;
    ASSERT_GT(s.sfcp, 900);
    ASSERT_LT(s.sfcp, 1050);

    const auto heights = nearest_values("gh", lat, lon);
    const auto temps = nearest_values("t", lat, lon);
    const auto us = nearest_values("u", lat, lon);
    const auto vs = nearest_values("v", lat, lon);
    const auto rhs = nearest_values("r", lat, lon);
    ASSERT_FALSE(temps.empty());
    // grib_ls prints about four significant digits
    auto bracketed = [](float got, const std::vector<float> &near, float slack) {
        const auto [lo, hi] = std::minmax_element(near.begin(), near.end());
        return got >= *lo - slack && got <= *hi + slack;
    };
    auto find = [](const std::vector<std::pair<int, std::vector<float>>> &rows, int level) {
        for (const auto &r : rows)
            if (r.first == level) return &r.second;
        return static_cast<const std::vector<float> *>(nullptr);
    };
    int checked = 0;
    for (const UPA_level &l : s.levels) {
        if (l.p == s.sfcp || l.p < 50 || l.p > s.sfcp) continue;   // the isobaric levels above the ground
        const int level = static_cast<int>(l.p);
        SCOPED_TRACE(level);
        const auto *h = find(heights, level), *t = find(temps, level), *u = find(us, level), *v = find(vs, level);
        const auto *r = find(rhs, level);
        ASSERT_TRUE(h && t && u && v && r);
        EXPECT_TRUE(bracketed(l.h, *h, 0.5f)) << l.h;
        EXPECT_TRUE(bracketed(l.t + 273.15f, *t, 0.05f)) << l.t;
        float uu, vv;
        ASSERT_EQ(wind2vect(l.dir, l.spd / 1.944f, &uu, &vv), 0);
        EXPECT_TRUE(bracketed(uu, *u, 0.05f)) << uu;
        EXPECT_TRUE(bracketed(vv, *v, 0.05f)) << vv;
        // the dew point gives back the humidity; the vapour-pressure
        // inverse behind the dew point drifts in the cold upper levels, so
        // the check stops at -30 C
        if (l.t > -30) {
            const float rh = rel_hum(l.t + 273.15f, l.td + 273.15f);
            EXPECT_TRUE(bracketed(rh, *r, 0.5f)) << rh;
        }
        checked++;
    }
    EXPECT_GE(checked, 15);

    // The surface row: pressure from Pa, 2 m temperature, 10 m wind.
    const auto sp = nearest_values("sp", lat, lon, "surface");
    const auto t2 = nearest_values("2t", lat, lon, "heightAboveGround");
    const auto u10 = nearest_values("10u", lat, lon, "heightAboveGround");
    const auto v10 = nearest_values("10v", lat, lon, "heightAboveGround");
    ASSERT_TRUE(sp.size() == 1 && t2.size() == 1 && u10.size() == 1 && v10.size() == 1);
    std::vector<float> sp_hpa;
    for (float v : sp[0].second) sp_hpa.push_back(v / 100);
    EXPECT_TRUE(bracketed(s.sfcp, sp_hpa, 0.01f)) << s.sfcp;
    const auto sfc = std::find_if(s.levels.begin(), s.levels.end(), [&](const UPA_level &l) { return l.p == s.sfcp; });
    ASSERT_NE(sfc, s.levels.end());
    EXPECT_TRUE(bracketed(sfc->t + 273.15f, t2[0].second, 0.05f)) << sfc->t;
    float uu, vv;
    ASSERT_EQ(wind2vect(sfc->dir, sfc->spd / 1.944f, &uu, &vv), 0);
    EXPECT_TRUE(bracketed(uu, u10[0].second, 0.05f)) << uu;
    EXPECT_TRUE(bracketed(vv, v10[0].second, 0.05f)) << vv;
}

} // namespace

// eta.grb's winds run along its Lambert grid (ecCodes: uvRelativeToGrid=1).
// At three of its grid points, the 500 hPa direction of the sounding is
// the direction of ecCodes' u and v turned by the textbook rotation of the
// grid, n (lon - LoV) with n = sin(Latin1), within 1 degree; the edition 1
// copy of those fields (tests/fixtures/grib1/README) gives the same.
TEST_F(SoundFixture, GridRelativeWindsTurnedToTrueNorth)
{
    const std::string eta = "/usr/share/doc/python-grib-doc/examples/eta.grb";
    if (!std::ifstream(eta) || !zemtest::have("grib_get_data")) GTEST_SKIP() << "eta.grb or ecCodes missing";
    std::istringstream grid(zemtest::run("grib_ls -p LoVInDegrees,Latin1InDegrees,uvRelativeToGrid -w "
                                         "shortName=u,level=500 " + eta + " | sed -n 3p"));
    double lov = 0, latin1 = 0;
    int relative = 0;
    ASSERT_TRUE(grid >> lov >> latin1 >> relative);
    ASSERT_EQ(relative, 1);
    auto values = [&](const char *name) {
        return zemtest::run("grib_get_data -w shortName=" + std::string(name) +
                            ",level=500,typeOfLevel=isobaricInhPa " + eta + " | awk 'NR==1000||NR==3000||NR==5000'");
    };
    std::istringstream us(values("u")), vs(values("v"));
    FLAG_set(FL_time, 24);
    int checked = 0;
    double lat, lon, u, vlat, vlon, v;
    while (us >> lat >> lon >> u && vs >> vlat >> vlon >> v) {
        ASSERT_EQ(lat, vlat);
        ASSERT_EQ(lon, vlon);
        const double turn = std::sin(latin1 * M_PI / 180) * (lon - lov);
        const double grid_dir = std::atan2(-u, -v) * 180 / M_PI;
        const double want = std::fmod(grid_dir + turn + 720, 360);
        for (const std::string &file : {eta, zemtest::fixture("grib1/eta_lambert.grib1")}) {
            Sounding s = extract(file, static_cast<float>(lat), static_cast<float>(lon > 180 ? lon - 360 : lon));
            ASSERT_EQ(s.result, 1) << file << "\n" << s.err;
            auto at = std::find_if(s.levels.begin(), s.levels.end(), [](const UPA_level &l) { return l.p == 500; });
            ASSERT_NE(at, s.levels.end());
            double diff = std::fabs(at->dir - want);
            EXPECT_LT(std::min(diff, 360 - diff), 1.0)
                << file << " at " << lat << "," << lon << ": " << at->dir << " against " << want << " (turn " << turn
                << ")";
            EXPECT_NEAR(at->spd, std::hypot(u, v) * 1.944, 0.05);
        }
        checked++;
    }
    EXPECT_EQ(checked, 3);
}

// The bundled 2.5 degree GFS grid runs from 0 to 357.5 E.  Points between
// its last column and 360 E are read across the seam and the poles lie on
// its first and last rows: every level's height and temperature there lie
// within the four values ecCodes finds around the point.  Every station of
// the shipped database in that strip gets a sounding; a point off the
// regional eta.grb grid says so.
TEST_F(SoundFixture, GlobalGridSeamAndEdges)
{
    if (!std::ifstream(GFS_FILE) || !zemtest::have("grib_ls")) GTEST_SKIP() << "the GFS example or ecCodes missing";
    FLAG_set(FL_time, 120);
    const std::string model = zemtest::fixture("model/gfs_11011012.grb");
    struct Point { const char *what; float lat, lon; };
    const Point points[] = {
        {"London", 51.5f, -0.1f}, {"Manchester EGCC", 53.35f, -2.283f}, {"Oran", 35.7f, -0.6f},
        {"the seam as 359.9 E", 51.5f, 359.9f}, {"north pole", 90, -1}, {"south pole", -90, 0},
    };
    for (const Point &pt : points) {
        SCOPED_TRACE(pt.what);
        Sounding s = extract(model, pt.lat, pt.lon);
        ASSERT_EQ(s.result, 1) << s.err;
        const auto heights = nearest_values("gh", pt.lat, pt.lon), temps = nearest_values("t", pt.lat, pt.lon);
        int checked = 0;
        for (const UPA_level &l : s.levels) {
            if (l.p == s.sfcp || l.p > s.sfcp) continue;
            for (const auto &[rows, got, slack] : {std::tuple{&heights, l.h, 0.5f},
                                                  std::tuple{&temps, l.t + 273.15f, 0.05f}}) {
                for (const auto &r : *rows) {
                    if (r.first != static_cast<int>(l.p)) continue;
                    const auto [lo, hi] = std::minmax_element(r.second.begin(), r.second.end());
                    EXPECT_GE(got, *lo - slack) << l.p;
                    EXPECT_LE(got, *hi + slack) << l.p;
                    checked++;
                }
            }
        }
        EXPECT_GE(checked, 20);
    }

    // every station of the strip, on the 500 hPa and surface fields alone
    char dir_templ[] = "/tmp/zemseam.XXXXXX";
    const std::string dir = mkdtemp(dir_templ);
    const std::string cut = dir + "/cut.grb";
    int status = -1;
    const std::string from = zemtest::shell_word(model), a = zemtest::shell_word(dir + "/a.grb"),
                      b = zemtest::shell_word(dir + "/b.grb");
    zemtest::run("grib_copy -w typeOfLevel=isobaricInhPa,level=500 " + from + " " + a +
                     " && grib_copy -w typeOfLevel=surface/heightAboveGround " + from + " " + b + " && cat " + a + " " +
                     b + " > " + zemtest::shell_word(cut),
                 &status);
    ASSERT_EQ(status, 0);
    std::ifstream cty(zemtest::data_path("sao.cty"));
    std::string line;
    int stations = 0;
    while (std::getline(cty, line)) {
        // name, "--", country, identifier, priority, latitude, longitude ...
        std::istringstream words(line);
        std::string name, dash, country, id;
        int prior = 0;
        float lat = 0, lon = 0;
        if (!(words >> name >> dash >> country >> id >> prior >> lat >> lon)) continue;
        if (!(lon > -2.5f && lon < 0)) continue;
        Sounding s = extract(cut, lat, lon);
        EXPECT_EQ(s.result, 1) << line << "\n" << s.err;
        stations++;
    }
    EXPECT_EQ(stations, 82);
    std::filesystem::remove_all(dir);

    FLAG_set(FL_time, 24);
    Sounding egll = extract("/usr/share/doc/python-grib-doc/examples/eta.grb", 51.477f, -0.461f);
    EXPECT_EQ(egll.result, 0);
    EXPECT_NE(egll.err.find("GRD_get_sound: Station at 51.48,-0.46 is outside the grid\n"), std::string::npos)
        << egll.err;
    EXPECT_EQ(egll.err.find("Too few grids"), std::string::npos);
}

// Soundings from simple-packed grids, read at the points around the
// station, equal those from whole decodes (forced by a bad-value screen
// that cannot trip: more jumps than its ring holds) bit for bit: eta.grb
// (Lambert) and the bundled global model file repacked as simple packing,
// at inner points, edges, across the seam and beside the pole.
TEST_F(SoundFixture, PointReadsGiveTheWholeDecodesSounding)
{
    if (!zemtest::have("grib_set")) GTEST_SKIP() << "grib_set not installed";
    const std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    int status = -1;
    const std::string model = zemtest::shell_word(zemtest::fixture("model/gfs_11011012.grb"));
    zemtest::run("grib_set -r -s packingType=grid_simple " + model + " " + zemtest::shell_word(dir + "/simple.grb"),
                 &status);
    ASSERT_EQ(status, 0);
    struct Case {
        std::string path;
        int hour;
        std::vector<std::pair<float, float>> stations;
    };
    const Case cases[] = {
        {"/usr/share/doc/python-grib-doc/examples/eta.grb", 24,
         {{40.0f, -90.0f}, {35.5f, -101.25f}, {47.9f, -122.3f}, {25.8f, -80.2f}, {44.0f, -70.0f}, {12.2f, -133.5f}}},
        {dir + "/simple.grb", 120,
         {{40.0f, -90.0f}, {0.0f, 179.0f}, {-33.9f, 358.9f}, {60.0f, -1.0f}, {89.0f, 10.0f}, {-90.0f, 0.0f},
          {10.0f, 357.5f}}},
    };
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Case &c : cases) {
        FLAG_set(FL_time, c.hour);
        for (const auto &[lat, lon] : c.stations) {
            SCOPED_TRACE(c.path + " at " + std::to_string(lat) + "," + std::to_string(lon));
            const Sounding points = extract(c.path, lat, lon);
            GRIB_set_max_bad(1000);
            const Sounding whole = extract(c.path, lat, lon);
            GRIB_set_max_bad(-1);
            EXPECT_EQ(points.result, whole.result);
            EXPECT_EQ(points.num, whole.num);
            EXPECT_EQ(bits(points.sfcp), bits(whole.sfcp));
            EXPECT_EQ(points.out, whole.out);
            EXPECT_EQ(points.err, whole.err);
            ASSERT_EQ(points.levels.size(), whole.levels.size());
            for (size_t i = 0; i < points.levels.size(); i++) {
                const UPA_level &a = points.levels[i], &b = whole.levels[i];
                for (auto [x, y] : {std::pair{a.p, b.p}, {a.h, b.h}, {a.t, b.t}, {a.td, b.td}, {a.dir, b.dir},
                                    {a.spd, b.spd}})
                    EXPECT_EQ(bits(x), bits(y)) << "level " << i;
            }
        }
    }
}

// A file that holds its products again further on (copies of it one after
// another) gives the sounding of one copy, bit for bit, messages included:
// the products of the further copies are judged on the codes met before
// without their headers being decoded again.  A later product of the same
// codes (here the copy with every value 1 higher) is passed over for a
// time asked for, and still replaces the earlier value with any time.
// Editions 1 and 2, simple and complex packing.
TEST_F(SoundFixture, CopiesFurtherOnAndLaterReplacements)
{
    if (!zemtest::have("grib_set") || !zemtest::have("grib_copy")) GTEST_SKIP() << "ecCodes tools not installed";
    const char *eta = "/usr/share/doc/python-grib-doc/examples/eta.grb";
    if (!std::ifstream(eta)) GTEST_SKIP() << "eta.grb not installed";
    const std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    int status = -1;
    // edition 1: the sounding's fields of eta.grb converted (its 2 m
    // humidity has no edition 1 code), then each file with values 1 higher
    // (the complex-packed model file repacked simple first: ecCodes
    // repacks it with a spatial differencing order the reader refuses)
    zemtest::run(std::string("grib_copy -w shortName=gh/t/r/u/v/sp/2t/10u/10v ") + eta + " sub.grb && "
                 "grib_set -s edition=1 sub.grb ed1.grb && "
                 "grib_set -s offsetValuesBy=1 ed1.grb ed1_up.grb && "
                 "grib_set -s offsetValuesBy=1 " + eta + " eta_up.grb && "
                 "grib_set -r -s packingType=grid_simple " +
                     zemtest::shell_word(zemtest::fixture("model/gfs_11011012.grb")) +
                     " simple.grb && grib_set -s offsetValuesBy=1 simple.grb gfs_up.grb",
                 &status);
    ASSERT_EQ(status, 0);
    struct Case {
        std::string path, up;
        int hour;
        float lat, lon;
    };
    const Case cases[] = {
        {eta, dir + "/eta_up.grb", 24, 40.0f, -90.0f},
        {dir + "/ed1.grb", dir + "/ed1_up.grb", 24, 35.5f, -101.25f},
        {zemtest::fixture("model/gfs_11011012.grb"), dir + "/gfs_up.grb", 120, -33.9f, 18.4f},
    };
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    auto expect_same = [&](const Sounding &a, const Sounding &b, const char *what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(a.result, b.result);
        EXPECT_EQ(a.num, b.num);
        EXPECT_EQ(bits(a.sfcp), bits(b.sfcp));
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
        ASSERT_EQ(a.levels.size(), b.levels.size());
        for (size_t i = 0; i < a.levels.size(); i++) {
            const UPA_level &x = a.levels[i], &y = b.levels[i];
            for (auto [u, v] : {std::pair{x.p, y.p}, {x.h, y.h}, {x.t, y.t}, {x.td, y.td}, {x.dir, y.dir},
                                {x.spd, y.spd}})
                EXPECT_EQ(bits(u), bits(v)) << "level " << i;
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = zemtest::shell_word(c.path);
        zemtest::run("cat " + path + " " + path + " " + path + " > three.grb && cat " + path + " " +
                         zemtest::shell_word(c.up) + " > then_up.grb",
                     &status);
        ASSERT_EQ(status, 0);
        FLAG_set(FL_time, c.hour);
        const Sounding one = extract(c.path, c.lat, c.lon);
        ASSERT_EQ(one.result, 1) << one.err;
        expect_same(extract(dir + "/three.grb", c.lat, c.lon), one, "three copies");
        expect_same(extract(dir + "/then_up.grb", c.lat, c.lon), one, "a later copy at the time asked for");

        FLAG_set(FL_time, MISSING);
        const Sounding up = extract(c.up, c.lat, c.lon);
        ASSERT_EQ(up.result, 1) << up.err;
        const Sounding replaced = extract(dir + "/then_up.grb", c.lat, c.lon);
        expect_same(replaced, up, "a later copy with any time");
        // the later copy's values are not the first's
        ASSERT_FALSE(replaced.levels.empty());
        EXPECT_NE(bits(replaced.levels.back().t), bits(extract(c.path, c.lat, c.lon).levels.back().t));
    }
}

// The caller's map stays current through a sounding, made or not: the
// "us" region's transform of 40N 90W is (6.76, -55.03) before and after,
// where the last grid read (the GFS grid's, 91.25, 40) was left current.
// A caller without a domain keeps none.
TEST_F(SoundFixture, CallersDomainStaysCurrent)
{
    const std::string model = zemtest::fixture("model/gfs_11011012.grb");
    const struct {
        const char *what;
        std::string file;
        int hour;
        float lat, lon;
        int result;
    } runs[] = {
        {"a sounding", model, 120, 40, -90, 1},
        {"too few grids", model, 6, 40, -90, 0},
        {"outside the grid", file("sfc970.zgrd"), 12, 10, 10, 0},
    };
    Domain us{};
    ASSERT_EQ(DOM_decode("us", &us), 2);
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        MAP_domain(&us);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(MAP_tran(40, -90, &x0, &y0), 1);
        EXPECT_NEAR(x0, 6.76, 0.005);
        EXPECT_NEAR(y0, -55.03, 0.005);
        FLAG_set(FL_time, r.hour);
        EXPECT_EQ(extract(r.file, r.lat, r.lon).result, r.result);
        ASSERT_EQ(MAP_tran(40, -90, &x1, &y1), 1);
        EXPECT_EQ(x1, x0);
        EXPECT_EQ(y1, y0);

        Domain none{};
        DOM_init(&none);
        MAP_domain(&none);
        extract(r.file, r.lat, r.lon);
        EXPECT_EQ(MAP_get_proj(), MISSING);
    }
}
