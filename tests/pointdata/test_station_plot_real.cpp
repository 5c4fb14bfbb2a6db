// The airport fixture (GFS surface values at US airports) drawn as station
// models on a latitude-longitude map: each value read from the file, put
// at its station's map position and drawn with the field's plot format.
// Each value is announced in the metafile, so its records are told apart;
// the same plot to PostScript renders with Ghostscript.  Over the whole
// file no text covers another; the file plot keeps one station a cell of
// the thinning grid.
#include "meta_read.h"
#include "shell.h"
#include "zemraw.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using metatest::Meta;

const char *US = "ll,38,-96,61,27,1,1";   // 126 W - 66 W, 25 N - 51 N

// The map of the plots, 1 degree a grid cell.
Domain us_domain()
{
    Domain d{};
    DOM_init(&d);
    char dom[40];
    std::snprintf(dom, sizeof dom, "%s", US);
    DOM_decode(dom, &d);
    return d;
}

// Opens a plot of the map to the device given.
void open_map(const std::string &device)
{
    Domain d = us_domain();
    for (const char *n : {"zem.clr", "zem.fnl", "modern.fnt", "wx.smb", "cloud.smb"})
        if (!std::filesystem::exists(n)) std::filesystem::create_symlink(zemtest::data_path(n), n);
    RES_put("file_path", ".");
    RES_put("device", device.c_str());
    FLAG_resetplot(1);
    PLT_open(DOM_aspect(&d));
    MAP_setup(&d);
}

// Plots the fixture on the map to the device given, every station or
// those named; gives the map's vertical extent.
float plot_airports(const std::string &device, const std::set<std::string> &only = {})
{
    testing::internal::CaptureStdout();
    open_map(device);
    EXPECT_EQ(RAW_plot_init(nullptr, 1), 0);
    const float vert = MAP_get_vert();
    RAW_reset_line();

    int type = 0;
    const int fd = RAW_open(zemtest::fixture("pointdata/airports.raw").c_str(), 0, &type);
    EXPECT_GE(fd, 0);
    RAW_info info{};
    RAW_getinfo(fd, &info);
    RAW_report r{};
    int n = 0;
    for (int got; (got = RAW_read(fd, &r, 1, &n)) != -1; n++) {
        if (got == 0 || r.lat == -9999 || (!only.empty() && !only.count(r.id))) continue;
        RAW_data v{};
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

// The fixture's stations in file order: identifier, latitude, longitude.
struct Airport {
    std::string id;
    float lat, lon;
};

std::vector<Airport> airports()
{
    std::vector<Airport> out;
    std::istringstream in(zemtest::read_file(zemtest::fixture("pointdata/airports.raw")));
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        Airport a;
        if (data && w >> a.id >> a.lat >> a.lon) out.push_back(a);
        data = data || line == "$";
    }
    return out;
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

// Three station models alone, so that every text of theirs is drawn.
TEST(StationPlotReal, AirportStationModels)
{
    zemtest::enter_scratch_dir();
    const float vert = plot_airports("m,air.meta", {"KORD", "KDEN", "KSEA"});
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

// Every airport's model: no text covers another; a number that would is
// left out, the rest of its model drawn (every station on the map keeps
// its sky cover).
TEST(StationPlotReal, AirportTextsKeepClear)
{
    zemtest::enter_scratch_dir();
    plot_airports("m,air.meta");
    const std::vector<Meta> m = metatest::read_meta("air.meta");
    EXPECT_EQ(metatest::texts_that_meet(metatest::text_boxes("air.meta"), 2), "");
    std::set<std::string> covers, texts, numbers;
    for (const Meta &r : m) {
        const size_t blank = r.stage.find(' ');
        if (blank == std::string::npos) continue;
        const std::string id = r.stage.substr(0, blank), field = r.stage.substr(blank + 1);
        if (field == "cover" && r.key == "PL") covers.insert(id);
        if (field == "t" || field == "rh" || field == "pmsl") {
            numbers.insert(r.stage);
            if (r.key == "TE") texts.insert(r.stage);
        }
    }
    std::set<std::string> on_map;
    for (const Airport &a : airports())
        if (a.lat >= 25 && a.lat <= 51 && a.lon >= -126 && a.lon <= -66) on_map.insert(a.id);
    EXPECT_EQ(covers, on_map);
    EXPECT_EQ(numbers.size(), 3 * airports().size());
    EXPECT_LT(texts.size(), numbers.size());   // the north-east's models crowd each other
}

namespace {

// A station of the fixture on the map: its place, its cell of the
// thinning grid of three grid spacings, and whether it lies on the grid
// (off it the thinning keeps none).
struct Place {
    std::string id;
    float x, y;
    std::pair<int, int> cell;
    bool on_grid;
};

std::vector<Place> places()
{
    Domain dom = us_domain();
    MAP_domain(&dom);
    std::vector<Place> out;
    for (const Airport &a : airports()) {
        Place p{a.id, 0, 0, {}, false};
        MAP_tran(a.lat, a.lon, &p.x, &p.y);
        float gx, gy;
        MAP_grid_untran(p.x, p.y, &gx, &gy);
        p.cell = {static_cast<int>(std::floor(gx / 3)), static_cast<int>(std::floor(gy / 3))};
        p.on_grid = gx >= 0 && gx <= dom.nx - 1 && gy >= 0 && gy <= dom.ny - 1;
        out.push_back(p);
    }
    return out;
}

// The file plot of the fixture (the map plot's file word) to a metafile,
// with the thinning grid given (0 none).
void file_plot(const char *meta, int grid)
{
    testing::internal::CaptureStdout();
    open_map(std::string("m,") + meta);
    MAP_set_plot_limit(grid);
    RAW_plot_file(zemtest::fixture("pointdata/airports.raw").c_str(), 1);
    PLT_close();
    MAP_set_plot_limit(0);
    testing::internal::GetCapturedStdout();
}

bool near_any(const std::vector<std::pair<float, float>> &list, float x, float y)
{
    return std::any_of(list.begin(), list.end(), [x, y](const std::pair<float, float> &p) {
        return std::fabs(p.first - x) < 1e-3f && std::fabs(p.second - y) < 1e-3f;
    });
}

// The places a plot's barb staffs start at (one per station drawn) and
// its texts of the map.
struct Drawn {
    std::vector<std::pair<float, float>> starts, texts;
};

Drawn drawn_in(const std::string &meta)
{
    Drawn d;
    for (const Meta &r : metatest::read_meta(meta)) {
        if (r.key == "PL" && r.tran == 2) d.starts.push_back(r.pts[0]);
        if (r.key == "TE" && r.tran == 2) d.texts.push_back(r.pts[0]);
    }
    return d;
}

}  // namespace

// The file plot with the thinning grid of three grid spacings: at most
// one station a cell is drawn (the file's stations have no priority), and
// none off the grid; without thinning every station may be.  A station is
// drawn when its barb's staff starts at its place, and then with its
// three numbers (temperature upper left, humidity lower left, pressure
// upper right); a station whose numbers would cover those of one before it
// is left out whole, and no text covers another.
TEST(StationPlotReal, FilePlotKeepsOneStationACell)
{
    zemtest::enter_scratch_dir();
    const std::vector<Place> all = places();
    ASSERT_EQ(all.size(), 130u);
    for (int grid : {-3, 0}) {
        SCOPED_TRACE(grid);
        file_plot("file.meta", grid);
        const Drawn d = drawn_in("file.meta");
        const float v = MAP_get_vert();
        std::set<std::pair<int, int>> occupied;
        std::map<std::pair<int, int>, int> drawn_in_cell;
        int drawn_count = 0;
        for (const Place &a : all) {
            if (a.on_grid) occupied.insert(a.cell);
            const bool drawn = near_any(d.starts, a.x, a.y);
            drawn_count += drawn;
            if (drawn) {
                EXPECT_TRUE(grid == 0 || a.on_grid) << a.id;
                EXPECT_TRUE(grid == 0 || ++drawn_in_cell[a.cell] == 1) << a.id;
            }
            const int numbers = near_any(d.texts, a.x - 0.012f * v, a.y + 0.02f * v) +
                                near_any(d.texts, a.x - 0.012f * v, a.y - 0.02f * v) +
                                near_any(d.texts, a.x + 0.012f * v, a.y + 0.02f * v);
            EXPECT_EQ(numbers, drawn ? 3 : 0) << a.id;
        }
        EXPECT_EQ(metatest::texts_that_meet(metatest::text_boxes("file.meta"), 2), "");
        if (grid) {
            EXPECT_LT(occupied.size(), all.size());
        } else {
            // the north-east's models crowd each other: some are left out
            // (63 of the 130, numbers side by side a blank apart)
            EXPECT_LT(drawn_count, static_cast<int>(all.size()));
            EXPECT_GT(drawn_count, static_cast<int>(all.size()) / 3);
        }
    }
}

// A cell of the thinning grid whose first station is crowded out goes to
// the next of its stations whose model fits: no cell of stations is left
// empty while one of them would fit whole beside what is drawn (inside
// the map, every number and its sky-cover circle clear of every text and
// circle drawn).  Whether a station fits is found from its model drawn
// alone and the texts and circles of the plot (a circle of a hundredth of
// the map's height around each station drawn).
TEST(StationPlotReal, CrowdedOutStationLeavesItsCellToTheNext)
{
    zemtest::enter_scratch_dir();
    const std::vector<Place> all = places();
    file_plot("file.meta", -3);
    const Drawn d = drawn_in("file.meta");
    const float rad = 0.01f * MAP_get_vert();
    auto circle = [rad](float x, float y) { return Glim{x - rad, x + rad, y - rad, y + rad}; };
    std::vector<Glim> taken;   // the texts and circles of the plot
    for (const metatest::TextBox &b : metatest::text_boxes("file.meta"))
        if (b.tran == 2) taken.push_back(metatest::spaced(b));
    std::map<std::pair<int, int>, std::vector<const Place *>> cells;   // the stations of each cell
    std::set<std::pair<int, int>> held;
    for (const Place &a : all) {
        if (near_any(d.starts, a.x, a.y)) taken.push_back(circle(a.x, a.y));
        if (!a.on_grid) continue;
        cells[a.cell].push_back(&a);
        if (near_any(d.starts, a.x, a.y)) held.insert(a.cell);
    }
    auto clear = [&taken](const Glim &box) {
        return std::none_of(taken.begin(), taken.end(), [&box](const Glim &b) { return metatest::too_close(box, b); });
    };
    int empty = 0;
    std::string fitting;   // stations of empty cells that would fit
    for (const auto &[cell, stations] : cells) {
        if (held.count(cell)) continue;
        empty++;
        for (const Place *a : stations) {
            plot_airports("m,alone.meta", {a->id});
            const std::vector<Meta> alone = metatest::read_meta("alone.meta");
            const Meta *win = metatest::window_of(alone, 2);
            ASSERT_NE(win, nullptr);
            int numbers = 0;
            bool fits = clear(circle(a->x, a->y));
            for (const metatest::TextBox &t : metatest::text_boxes("alone.meta")) {
                if (t.tran != 2) continue;
                numbers++;
                fits = fits && t.box.x_min >= win->nums[1] && t.box.x_max <= win->nums[3] &&
                       t.box.y_min >= win->nums[2] && t.box.y_max <= win->nums[4] && clear(metatest::spaced(t));
            }
            if (numbers == 3 && fits) fitting += a->id + " ";
        }
    }
    EXPECT_GT(empty, 0);   // the north-east's crowd leaves cells empty
    EXPECT_EQ(fitting, "");
}

// A station's sky-cover circle takes room as its numbers do: in the file
// plot, with and without thinning, no number meets the circle of a
// station drawn.  KMBS's circle would stand on KFNT's temperature (-5),
// drawn first: KMBS is left out.
TEST(StationPlotReal, SkyCoverCirclesKeepClearOfNumbers)
{
    zemtest::enter_scratch_dir();
    const std::vector<Place> all = places();
    for (int grid : {-3, 0}) {
        SCOPED_TRACE(grid);
        file_plot("file.meta", grid);
        const Drawn d = drawn_in("file.meta");
        const float rad = 0.01f * MAP_get_vert();
        const std::vector<metatest::TextBox> texts = metatest::text_boxes("file.meta");
        std::set<std::string> drawn;
        for (const Place &a : all) {
            if (!near_any(d.starts, a.x, a.y)) continue;
            drawn.insert(a.id);
            const Glim circle = {a.x - rad, a.x + rad, a.y - rad, a.y + rad};
            for (const metatest::TextBox &t : texts)
                EXPECT_FALSE(t.tran == 2 && metatest::boxes_meet(t.box, circle)) << a.id << " over " << t.text;
        }
        EXPECT_EQ(drawn.count("KFNT"), 1u);
        EXPECT_EQ(drawn.count("KMBS"), 0u);
    }
}

// Two stations of the same values 1.3 degrees apart, whose temperatures
// would cover each other: the model the thinning ranks second (the later
// of the file, neither having a priority) is left out whole, never drawn
// with its humidity and pressure but no temperature, which reads as a
// temperature missing.  In either order of the file.
TEST(StationPlotReal, StationModelDrawnWholeOrNotAtAll)
{
    zemtest::enter_scratch_dir();
    const std::string all = zemtest::read_file(zemtest::fixture("pointdata/airports.raw"));
    const std::string head = all.substr(0, all.find("\n$\n") + 3);
    auto line_of = [&all](const std::string &id) {
        const size_t at = all.find("\n" + id + " ") + 1;
        return all.substr(at, all.find('\n', at) + 1 - at);
    };
    Domain dom = us_domain();
    MAP_domain(&dom);
    float x[2], y[2];
    MAP_tran(27.73f, -98.02f, &x[0], &y[0]);   // KALI
    MAP_tran(26.44f, -98.13f, &x[1], &y[1]);   // KEBG
    for (int first : {0, 1}) {
        const char *ids[2] = {"KALI", "KEBG"};
        zemtest::write_file("two.raw", head + line_of(ids[first]) + line_of(ids[1 - first]));
        testing::internal::CaptureStdout();
        open_map("m,two.meta");
        RAW_plot_file("./two.raw", 1);
        PLT_close();
        testing::internal::GetCapturedStdout();
        const std::vector<Meta> m = metatest::read_meta("two.meta");
        const float v = MAP_get_vert();
        for (int k : {0, 1}) {
            const bool kept = k == first;
            // the temperature, humidity and pressure at their places, the barb from the station
            const std::pair<float, float> places[3] = {
                {x[k] - 0.012f * v, y[k] + 0.02f * v}, {x[k] - 0.012f * v, y[k] - 0.02f * v},
                {x[k] + 0.012f * v, y[k] + 0.02f * v}};
            auto same = [](const std::pair<float, float> &p, float px, float py) {
                return std::fabs(p.first - px) < 1e-3f && std::fabs(p.second - py) < 1e-3f;
            };
            int texts = 0, lines = 0;
            for (const Meta &r : m) {
                if (r.tran != 2 || r.pts.empty()) continue;
                for (const auto &p : places) texts += r.key == "TE" && same(r.pts[0], p.first, p.second);
                lines += r.key == "PL" && same(r.pts[0], x[k], y[k]);
            }
            EXPECT_EQ(texts, kept ? 3 : 0) << ids[k] << " first " << ids[first];
            EXPECT_EQ(lines > 0, kept) << ids[k] << " first " << ids[first];
        }
        EXPECT_EQ(metatest::texts_that_meet(metatest::text_boxes("two.meta"), 2), "");
    }
}
