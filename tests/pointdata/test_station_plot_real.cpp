// The airport fixture (GFS surface values at US airports) drawn as station
// models on a latitude-longitude map: each value read from the file, put
// at its station's map position and drawn with the field's plot format.
// Each value is announced in the metafile, so its records are told apart;
// the same plot to PostScript renders with Ghostscript.
#include "meta_read.h"
#include "shell.h"
#include "zemraw.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using metatest::Meta;

const char *US = "ll,38,-96,61,27,1,1";   // 126 W - 66 W, 25 N - 51 N

// Plots the fixture on the map to the device given; gives the map's
// vertical extent.
float plot_airports(const std::string &device)
{
    Domain d;
    DOM_init(&d);
    char dom[40];
    std::snprintf(dom, sizeof dom, "%s", US);
    DOM_decode(dom, &d);
    for (const char *n : {"zem.clr", "zem.fnl", "modern.fnt", "wx.smb", "cloud.smb"})
        if (!std::filesystem::exists(n)) std::filesystem::create_symlink(zemtest::data_path(n), n);
    RES_put("file_path", ".");
    RES_put("device", device.c_str());
    FLAG_resetplot(1);
    testing::internal::CaptureStdout();
    PLT_open(DOM_aspect(&d));
    MAP_setup(&d);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), 0);
    const float vert = MAP_get_vert();
    RAW_reset_line();

    int type = 0;
    const int fd = RAW_open(zemtest::fixture("pointdata/airports.raw").c_str(), 0, &type);
    EXPECT_GE(fd, 0);
    RAW_info info;
    RAW_getinfo(fd, &info);
    RAW_report r;
    int n = 0;
    for (int got; (got = RAW_read(fd, &r, 1, &n)) != -1; n++) {
        if (got == 0 || r.lat == -9999) continue;
        RAW_data v;
        float x, y;
        MAP_tran(r.lat, r.lon, &x, &y);
        RAW_set(&v, x, y, PLOT_data, r.format, r.data, r.value);
        const char *field = RAW_get_field_name(fd, r.type + 7);
        gmessage(1, (std::string(r.id) + " " + (field ? field : "?")).c_str());
        RAW_plot_data(&v);
    }
    RAW_close(fd);
    PLT_close();
    testing::internal::GetCapturedStdout();
    return vert;
}

std::vector<Meta> of_stage(const std::vector<Meta> &m, const std::string &stage, const std::string &key)
{
    std::vector<Meta> out;
    for (const Meta &r : m)
        if (r.stage == stage && r.key == key) out.push_back(r);
    return out;
}

float len(const Meta &r)
{
    return std::hypot(r.pts.back().first - r.pts[0].first, r.pts.back().second - r.pts[0].second);
}

}  // namespace

TEST(StationPlotReal, AirportStationModels)
{
    zemtest::enter_scratch_dir();
    const float vert = plot_airports("m,air.meta");
    const std::vector<Meta> m = metatest::read_meta("air.meta");
    const float size = vert * 0.05f;   // barb staff
    const float full = size * std::hypot(0.12f, 0.5f);
    struct Station {
        const char *id;
        float lat, lon, dir;
        int barbs, halves;
        float cover;          // filled part of the sky-cover circle
        const char *weather;  // symbol or none
    } stations[] = {
        {"KORD", 41.98f, -87.92f, 228.4f, 2, 0, 1.0f, "ww71"},
        {"KDEN", 39.87f, -104.67f, 264.7f, 0, 1, 0.25f, nullptr},
        {"KSEA", 47.45f, -122.32f, 196.0f, 1, 0, 0.5f, "ww61"},
    };
    std::map<std::string, size_t> symbol_strokes;
    for (const Station &s : stations) {
        float x, y;
        MAP_tran(s.lat, s.lon, &x, &y);
        const std::string id = s.id;

        // the barb: a staff from the station towards where the wind comes from
        const std::vector<Meta> wind = of_stage(m, id + " wind", "PL");
        ASSERT_FALSE(wind.empty()) << id;
        EXPECT_NEAR(wind[0].pts[0].first, x, 1e-3) << id;
        EXPECT_NEAR(wind[0].pts[0].second, y, 1e-3) << id;
        EXPECT_NEAR(len(wind[0]), size, 1e-3) << id;
        const float dx = wind[0].pts[1].first - x, dy = wind[0].pts[1].second - y;
        float dir = static_cast<float>(std::atan2(dx, dy) * 180 / M_PI);
        if (dir < 0) dir += 360;
        EXPECT_NEAR(dir, s.dir, 0.5) << id;
        int barbs = 0, halves = 0;
        for (size_t k = 1; k < wind.size(); k++) {
            if (std::fabs(len(wind[k]) - full) < 1e-3 * vert) barbs++;
            else if (std::fabs(len(wind[k]) - full / 2) < 1e-3 * vert) halves++;
        }
        EXPECT_EQ(barbs, s.barbs) << id;
        EXPECT_EQ(halves, s.halves) << id;

        // the sky cover: a circle of 0.01 of the height at the station, filled by the cover
        const std::vector<Meta> circle = of_stage(m, id + " cover", "PL");
        ASSERT_FALSE(circle.empty()) << id;
        const float rad = vert * 0.01f;
        float filled = 0;
        for (const Meta &f : of_stage(m, id + " cover", "FA")) {
            double a = 0;
            for (size_t k = 0; k + 1 < f.pts.size(); k++)
                a += f.pts[k].first * f.pts[k + 1].second - f.pts[k + 1].first * f.pts[k].second;
            filled += static_cast<float>(std::fabs(a) / 2);
        }
        EXPECT_NEAR(filled / (static_cast<float>(M_PI) * rad * rad), s.cover, 0.05) << id;

        // the weather symbol left of the station ("cl")
        std::vector<Meta> wx = of_stage(m, id + " wx", "PL");   // strokes and dots
        for (const Meta &r : of_stage(m, id + " wx", "FA")) wx.push_back(r);
        if (!s.weather) {
            EXPECT_TRUE(wx.empty()) << id;
            continue;
        }
        ASSERT_FALSE(wx.empty()) << id;
        symbol_strokes[s.weather] = of_stage(m, id + " wx", "FA").size();
        for (const Meta &r : wx)
            for (const auto &p : r.pts) {
                EXPECT_LT(p.first, x) << id;
                EXPECT_NEAR(p.second, y, vert * 0.03f) << id;
            }

        // numbers: the temperature upper left, right-aligned
        const std::vector<Meta> t = of_stage(m, id + " t", "TE");
        ASSERT_EQ(t.size(), 1u) << id;
        EXPECT_NEAR(t[0].pts[0].first, x - 0.012f * vert, 1e-3) << id;
        EXPECT_NEAR(t[0].pts[0].second, y + 0.02f * vert, 1e-3) << id;
    }
    EXPECT_EQ(symbol_strokes["ww61"], 2u);   // rain: two dots
    EXPECT_EQ(symbol_strokes["ww71"], 0u);   // snow: strokes only
    const std::vector<Meta> t = of_stage(m, "KDEN t", "TE");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "-1");
    const std::vector<Meta> p = of_stage(m, "KDEN pmsl", "TE");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].text, "1025");
}

TEST(StationPlotReal, AirportsRenderInPostScript)
{
    if (!zemtest::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    plot_airports("p,air.ps");
    const std::string ps = zemtest::read_file("air.ps");
    EXPECT_EQ(ps.find("nan"), std::string::npos);
    EXPECT_EQ(ps.find("inf"), std::string::npos);
    int status = -1;
    const std::string out = zemtest::run(
        "gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r60 -sOutputFile=air.png air.ps 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists("air.png"));
}
