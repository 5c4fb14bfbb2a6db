// The station thinning (plot parameter plt_grid) in the three station
// plots alike: the point-data file plot of station models, the station
// database plot and the data plots' point entries, each drawing the same
// stations labelled with their identifiers on a small map, one degree a
// grid cell.  A station crowded out by a neighbour of another cell, its
// label or sky-cover circle meeting the neighbour's, leaves its cell to
// the next of that cell that finds room, in each plot.
#include "meta_read.h"
#include "zemdata.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// 110 W - 90 W, 35 N - 45 N; the labels are 0.18 degrees high.
const char *const MAP = "ll,40,-100,21,11,1,1";

struct Station {
    const char *id;
    float lat, lon;
    const char *cover;   // sky-cover code, or null; with one the label stands up right
};

enum class Plot { file, database, data };
const char *const plot_names[] = {"file plot", "station database plot", "data plot"};

Domain map_domain()
{
    Domain d{};
    DOM_init(&d);
    DOM_decode(MAP, &d);
    return d;
}

// The point-data file of the stations: the identifier as the label, and
// the sky cover beside it when the stations have one.
void write_file(const std::vector<Station> &stations, bool covers)
{
    std::ofstream out("st.raw");
    out << "ZEMRAW\n1200Z 15 JAN 11\n!Thinning\nid lat lon\n"
        << (covers ? "lbl:label:ur cov:cover:cloud\n" : "lbl:label\n") << "$\n";
    for (const Station &s : stations)
        out << s.id << ' ' << s.lat << ' ' << s.lon << ' ' << s.id << (covers ? std::string(" ") + s.cover : "")
            << "\n";
}

// The station database of the stations, all of priority 3.
void write_database(const std::vector<Station> &stations)
{
    std::ofstream out("st.cty");
    for (const Station &s : stations) {
        char line[120];
        std::snprintf(line, sizeof line, "%-20s %2s %2s %-4s %6d %10.2f %8.2f %5d %5d %5d\n", s.id, "XX", "US", s.id,
                      3, s.lat, s.lon, 0, 99999, 1);
        out << line;
    }
}

// The data plot's point-data source: the stations in order, each entry
// filled by its name (lbl the identifier, cov the sky cover).
const std::vector<Station> *source = nullptr;
size_t next_station = 0;

int src_rewind()
{
    next_station = 0;
    return 0;
}

int src_read(void *report, CTY_locate *stat)
{
    if (next_station >= source->size()) return -1;
    const Station &s = (*source)[next_station];
    *static_cast<size_t *>(report) = next_station++;
    *stat = CTY_locate{};
    strntcpy(stat->id, s.id, sizeof stat->id - 1);
    MAP_tran(s.lat, s.lon, &stat->x, &stat->y);
    return 1;
}

int src_get_data(void *report, VAR_data *entry, RAW_data *value)
{
    const Station &s = (*source)[*static_cast<size_t *>(report)];
    strntcpy(value->data, std::string(entry->name) == "cov" ? s.cover : s.id, sizeof value->data - 1);
    value->value[0] = value->value[1] = MISSING;
    return 0;
}

int src_out_raw() { return 1; }

// The stations of the point-data file the data plot saved.
std::multiset<std::string> saved_stations()
{
    std::multiset<std::string> ids;
    for (const auto &f : std::filesystem::directory_iterator("."))
        if (f.path().string().ends_with("_out.raw")) {
            int type = 0;
            const int fd = RAW_open(f.path().c_str(), 0, &type);
            RAW_info info{};
            RAW_getinfo(fd, &info);
            RAW_report r{};
            for (int n = 0; RAW_read(fd, &r, 10, &n) >= 0; n++) ids.insert(r.id);
            RAW_close(fd);
            std::filesystem::remove(f.path());
        }
    return ids;
}

// The data plot of the stations, saving what it draws.
void plot_data(const std::vector<Station> &stations, bool covers)
{
    char request[] = "lbl::text";
    char group[] = "stn{lbl::text:ur,cov::cloud}";
    char conv[] = "@%v_out.raw";
    VAR_reset();
    VAR_process(covers ? group : request);
    RES_put("raw_path", std::filesystem::current_path().c_str());
    FILE_set_name(conv);
    source = &stations;
    size_t report = 0;
    DATA_info data{};
    data.model = MISSING;
    data.report = &report;
    data.rewind = src_rewind;
    data.read_report = src_read;
    data.get_data = src_get_data;
    data.out_raw = src_out_raw;
    DATA_plot_init();
    DATA_plot_start();
    for (int i = 0; i < VAR_get_num(); i++) i = DATA_plot_raw(i, &data);
    DATA_plot_end();
}

// The stations drawn by the plot with the thinning given: the labels on
// the map, with the number of sky-cover circles drawn (each a polyline
// of 13 points) in *circles.
std::multiset<std::string> draw(Plot plot, int grid, const std::vector<Station> &stations, int *circles)
{
    const bool covers = stations.front().cover != nullptr;
    for (const char *n : {"variable.lup", "units.lup"})
        if (!std::filesystem::exists(n)) std::filesystem::create_symlink(zemtest::data_path(n), n);
    for (const char *r : {"plot_param", "color_fill", "identifier"}) RES_put(r, "");
    RES_put("plot_scale", "1");
    write_file(stations, covers);
    write_database(stations);

    Domain dom = map_domain();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    metatest::open_meta_plot("st.meta", DOM_aspect(&dom));
    FLAG_setplot(DRAW_map, 0);   // no map lines among the circles
    MAP_setup(&dom);
    MAP_set_plot_limit(grid);
    switch (plot) {
    case Plot::file: RAW_plot_file("./st.raw", 0); break;
    case Plot::database: {
        const int prior = DOM_get_prior();
        RES_put("city_file", "st.cty");
        DOM_set_prior(9);
        CTY_plot();
        DOM_set_prior(prior);
        RES_put("city_file", "");
        break;
    }
    case Plot::data: plot_data(stations, covers); break;
    }
    MAP_set_plot_limit(0);
    PLT_close();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    std::multiset<std::string> labels;
    *circles = 0;
    for (const metatest::Meta &m : metatest::read_meta("st.meta")) {
        if (m.tran != 2) continue;
        if (m.key == "TE") labels.insert(m.text);
        if (m.key == "PL" && m.pts.size() == 13) ++*circles;
    }
    return labels;
}

}  // namespace

// Each case drawn by the three plots (those with a sky cover by the two
// that draw station models).  The stations lie on one row of cells,
// 40.5 N; a label is 0.68 degrees wide, so that two stations 0.5 degrees
// apart crowd each other and two 0.85 degrees apart do not.  Cells of
// one grid spacing run from 101 W to 100 W (column 9), 100 W to 99 W
// (column 10), 99 W to 98 W (column 11); of two spacings from 100 W to
// 98 W.
TEST(StationThinning, CrowdedOutStationLeavesItsCellToTheNextInEveryPlot)
{
    zemtest::enter_scratch_dir();
    const Station a = {"AAAA", 40.5f, -100.1f, nullptr},   // column 9
        b = {"BBBB", 40.5f, -99.8f, nullptr},               // column 10, crowded by AAAA
        c = {"CCCC", 40.5f, -99.1f, nullptr},               // column 10, clear of AAAA
        d = {"DDDD", 40.5f, -99.6f, nullptr},               // column 10, crowded by AAAA
        e = {"EEEE", 40.5f, -98.2f, nullptr},               // column 11, clear of CCCC
        h = {"HHHH", 40.5f, -99.95f, nullptr};              // column 10, clear of CCCC
    // With sky covers the labels stand right above their stations:
    // QQQQ's circle would cover PPPP's label, which QQQQ's label clears.
    const Station p = {"PPPP", 40.5f, -100.3f, "8"},       // column 9
        q = {"QQQQ", 40.75f, -99.9f, "8"},                  // column 10, its circle on PPPP's label
        r = {"RRRR", 40.3f, -99.1f, "8"};                   // column 10, clear of PPPP
    const struct Case {
        const char *what;
        int grid;
        std::vector<Station> stations;
        std::multiset<std::string> drawn;
    } cases[] = {
        {"the cell's first station crowded out: the next takes it", 1, {a, b, c}, {"AAAA", "CCCC"}},
        {"every station of the cell crowded out: the cell stays empty", 1, {a, b, d}, {"AAAA"}},
        {"one station a cell, the first", 1, {c, h}, {"CCCC"}},
        {"cells of one spacing", 1, {a, b, c, e}, {"AAAA", "CCCC", "EEEE"}},
        {"cells of two spacings", -2, {a, b, c, e}, {"AAAA", "CCCC"}},
        {"no thinning: every station that finds room", 0, {a, b, c, h}, {"AAAA", "CCCC"}},
        {"a circle crowds a label as a text does", 1, {p, q, r}, {"PPPP", "RRRR"}},
        {"no thinning, circles", 0, {p, q, r}, {"PPPP", "RRRR"}},
    };
    for (const Case &k : cases) {
        for (Plot plot : {Plot::file, Plot::database, Plot::data}) {
            const bool covers = k.stations.front().cover != nullptr;
            if (covers && plot == Plot::database) continue;   // its stations have labels alone
            SCOPED_TRACE(std::string(k.what) + ", " + plot_names[static_cast<int>(plot)]);
            int circles = 0;
            EXPECT_EQ(draw(plot, k.grid, k.stations, &circles), k.drawn);
            EXPECT_EQ(circles, covers ? static_cast<int>(k.drawn.size()) : 0);
            EXPECT_EQ(metatest::texts_that_meet(metatest::text_boxes("st.meta"), 2), "");
            if (plot == Plot::data) {
                EXPECT_EQ(saved_stations(), k.drawn);   // it saves the stations it draws
            }
        }
    }
}
