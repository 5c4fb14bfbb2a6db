// The station plot through the map plot's test driver (helper_mapplot
// with corner-label words only) on eta's Lambert domain, read back from
// the text metafile: stations chosen by an identifier list (station
// items and conditions), moved and relabelled by their words, stations the database lacks placed by their
// own words, labels by identifier, WMO or station number, the station
// number filter, half positions refused, and no database; the thinning
// grid and labels kept apart.
#include "meta_read.h"
#include "testutil.h"
#include "zemdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string ETA = "lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271";
const float SPACING = 0.81271f;   // the grid spacing, in the world units of the plot (100 km)

bool has_driver() { return access((std::string(ZEM_BINARY_DIR) + "/helper_mapplot").c_str(), X_OK) == 0; }

struct Drawn {
    std::multimap<std::string, std::pair<float, float>> texts;   // map texts at their world positions
    float left = NAN, top = NAN;                                // the upper-left corner the plot reports
    std::string err;
    int status = -1;
};

// Runs the driver in batch mode to a text metafile with one corner label
// and no other file-name word, so that the station plot is what it draws.
Drawn stations(const std::string &args, const std::string &domain = ETA)
{
    Drawn d;
    const std::string driver = zemtest::shell_word(ZEM_BINARY_DIR "/helper_mapplot");
    std::string out = zemtest::run(driver + " -ba -me out4 -fp " + zemtest::shell_word(ZEM_SOURCE_DIR "/data") +
                                       " -de m,s.meta -pd '" + domain + "' " + args + " ul:Stations 2>err.txt",
                                   &d.status);
    d.err = zemtest::read_file("err.txt");
    size_t at = out.find("Up  Left:");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "Up  Left: %f,%f", &d.left, &d.top);
    for (const metatest::Meta &m : metatest::read_meta("s.meta"))
        if (m.key == "TE" && m.tran == 2 && !m.pts.empty()) d.texts.insert({m.text, m.pts[0]});
    return d;
}

std::string quote(const std::string &s) { return "'" + s + "'"; }

}  // namespace

// Three stations in their own places, one moved and relabelled, one the
// database lacks placed by its word; nothing else is drawn.  Grid columns
// and rows (from the north) of the expected places, on the sphere of the
// eta grid:
//   P="+proj=lcc +lat_1=25 +lat_2=25 +lat_0=25 +lon_0=265 +R=6371229"
//   read x0 y0 < <(echo 226.541 12.19 | proj $P -f %.3f)
//   echo "-87.917 41.983" | proj $P -f %.3f | awk -v x0=$x0 -v y0=$y0 '{print ($1-x0)/81271, 64-($2-y0)/81271}'
// (KORD, then KDEN -104.667 39.867, KDFW -97.033 32.900 from sao.cty, and
// the words' own -84 33 and -100 45.)
TEST(StationPlot, IdentifierWordsPlaceAndLabelOnEtaGrid)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Drawn d = stations("-pr 9 -id " + quote("KORD,KDEN,KDFW,KATL:33.0:-84.0:Moved_here,XXXX:45.0:-100.0:Nowhere"));
    ASSERT_EQ(d.status, 0) << d.err;
    ASSERT_TRUE(std::isfinite(d.left) && std::isfinite(d.top));
    const struct {
        const char *text;
        float col, row;
    } want[] = {
        {"KORD",       59.547f, 29.958f},
        {"KDEN",       41.489f, 32.797f},
        {"KDFW",       49.642f, 42.892f},
        {"Moved here", 64.736f, 42.255f},
        {"Nowhere",    46.832f, 25.693f},
    };
    EXPECT_EQ(d.texts.size(), std::size(want));
    for (const auto &w : want) {
        ASSERT_EQ(d.texts.count(w.text), 1u) << w.text;
        auto [x, y] = d.texts.find(w.text)->second;
        EXPECT_NEAR((x - d.left) / SPACING, w.col, 0.05) << w.text;
        EXPECT_NEAR((d.top - y) / SPACING, w.row, 0.05) << w.text;
    }
}

namespace {

struct Place {
    const char *text;
    float lat, lon;
};

struct Case {
    const char *what, *args;
    std::vector<Place> want;
    const char *warning;            // expected on standard error, or null
    const char *domain = nullptr;   // the plot domain, eta's when null
};

// Runs each case on a small database (unless the case names its own) and
// checks that each label is drawn once at the place it names, and nothing
// else is.
void run_cases(const std::vector<Case> &cases)
{
    zemtest::enter_scratch_dir();
    // name state country id priority lat lon elevation wmo number
    zemtest::write_file("small.cty",
                        "Chicago_O'Hare       IL US KORD      3      41.98   -87.90   205 72530     1\n"
                        "Chicago_Midway       IL US KMDW      5      41.78   -87.75   188 99999     0\n"
                        "Chic_Station         TX US CHIC      4      30.00  -100.00  9000  2530     4\n"
                        "Denver               CO US KDEN      3      39.87  -104.67  9999 99999  1927\n");
    // Two pairs, each in one cell of four by four grid spacings
    // (plt_grid=-4) and a cell apart in rows, so their labels clear each
    // other: the lesser station of the Chicago pair first, the Denver
    // pair of equal priority.
    zemtest::write_file("pairs.cty",
                        "Kankakee             IL US KIKK      5      41.07   -87.85  9999 99999     0\n"
                        "Chicago_O'Hare       IL US KORD      3      41.98   -87.90   205 72530     1\n"
                        "Denver               CO US KDEN      3      39.87  -104.67  9999 99999  1927\n"
                        "Pueblo               CO US KPUB      3      38.29  -104.50  9999 99999  1928\n"
                        "Chic_Station         TX US CHIC      4      30.00  -100.00  9000  2530     4\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string domain = c.domain ? c.domain : ETA;
        Domain dom{};
        DOM_init(&dom);
        char buf[100];
        std::snprintf(buf, sizeof buf, "%s", domain.c_str());
        DOM_decode(buf, &dom);
        std::string args = c.args;
        if (args.find("-cf") == std::string::npos) args += " -cf $PWD/small.cty";
        Drawn d = stations(args, domain);
        ASSERT_EQ(d.status, 0) << d.err;
        EXPECT_EQ(d.texts.size(), c.want.size());
        EXPECT_EQ(d.texts.count("-9999"), 0u);
        MAP_domain(&dom);
        for (const Place &p : c.want) {
            ASSERT_EQ(d.texts.count(p.text), 1u) << p.text;
            auto [x, y] = d.texts.find(p.text)->second;
            float px, py;
            MAP_tran(p.lat, p.lon, &px, &py);
            EXPECT_NEAR(x, px, 0.01) << p.text;
            EXPECT_NEAR(y, py, 0.01) << p.text;
        }
        if (c.warning) {
            EXPECT_NE(d.err.find(c.warning), std::string::npos) << d.err;
        }
    }
}

}  // namespace

// Which stations are drawn and what labels them: the priority limit, the
// identifier, the station number with stations numbered 0 left out, the
// WMO number.
TEST(StationPlot, LabelsAndFilters)
{
    if (!has_driver()) GTEST_SKIP();
    run_cases({
        {"priority limit", "-pr 3", {{"KORD", 41.98f, -87.90f}, {"KDEN", 39.87f, -104.67f}}, nullptr},
        // Midway's label would cover O'Hare's, drawn first by its better priority
        {"identifiers by default", "-pr 9", {{"KORD", 41.98f, -87.90f}, {"CHIC", 30, -100}, {"KDEN", 39.87f, -104.67f}},
         nullptr},
        {"station numbers, 0 left out by nzero", "-pr 9 -pp num,nzero",
         {{"1", 41.98f, -87.90f}, {"4", 30, -100}, {"1927", 39.87f, -104.67f}}, nullptr},
        // five digits with a leading zero; a station without WMO number has no label
        {"WMO numbers", "-pr 9 -pp wmo", {{"72530", 41.98f, -87.90f}, {"02530", 30, -100}}, nullptr},
    });
}

// The thinning grid keeps one station a cell, the one of best priority
// whatever the database's order, the first among equals; a station the
// database lacks comes after those it holds.  Without thinning every
// station is drawn.  (Columns and rows of the stations on the eta grid,
// by the proj command of the first test: KIKK 59.6 31.2, KORD 59.6 30.0,
// KDEN 41.5 32.8, KPUB 41.7 35.0, the word's 41.7 35.1, CHIC 46.1 46.8.)
TEST(StationPlot, ThinningKeepsTheBestStationOfEachCell)
{
    if (!has_driver()) GTEST_SKIP();
    const Place kikk = {"KIKK", 41.07f, -87.85f}, kord = {"KORD", 41.98f, -87.90f}, kden = {"KDEN", 39.87f, -104.67f},
                kpub = {"KPUB", 38.29f, -104.50f}, chic = {"CHIC", 30, -100}, near = {"Near", 38.2f, -104.5f};
    run_cases({
        {"best priority, then database order", "-pr 9 -pp plt_grid=-4 -cf $PWD/pairs.cty", {kord, kden, chic},
         nullptr},
        {"a word's own station after the database's",
         "-pr 9 -pp plt_grid=-4 -cf $PWD/pairs.cty -id 'KDEN,AAAA:38.2:-104.5:Near'", {kden}, nullptr},
        {"no thinning", "-pr 9 -cf $PWD/pairs.cty", {kikk, kord, kden, kpub, chic}, nullptr},
        {"no thinning, the word's own station", "-pr 9 -cf $PWD/pairs.cty -id 'KDEN,AAAA:38.2:-104.5:Near'",
         {kden, near}, nullptr},
    });
}

// A station plot at priority 3 on eta's domain from the shipped database
// (its international airports), which crowd the north-east, southern
// California and Mexico City: no label meets another, and with a thinning
// grid (half a grid spacing, and three spacings) at most one label stands
// in each of its cells, all of them on the grid.
TEST(StationPlot, LabelsApartAndThinnedAtPriorityThree)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Domain dom{};
    DOM_init(&dom);
    char buf[100];
    std::snprintf(buf, sizeof buf, "%s", ETA.c_str());
    DOM_decode(buf, &dom);
    size_t unthinned = 0;
    for (int grid : {0, 2, -3}) {
        SCOPED_TRACE(grid);
        Drawn d = stations("-pr 3" + (grid ? " -pp plt_grid=" + std::to_string(grid) : std::string()));
        ASSERT_EQ(d.status, 0) << d.err;
        const std::vector<metatest::TextBox> boxes = metatest::text_boxes("s.meta");
        EXPECT_EQ(metatest::texts_that_meet(boxes, 2), "");
        ASSERT_GT(d.texts.size(), 50u);
        if (grid == 0) {
            unthinned = d.texts.size();
            continue;
        }
        MAP_domain(&dom);
        std::set<std::pair<int, int>> cells;
        for (const auto &[text, at] : d.texts) {
            float gx = 0, gy = 0;
            ASSERT_EQ(MAP_grid_untran(at.first, at.second, &gx, &gy), 0) << text;
            EXPECT_TRUE(gx >= 0 && gx <= dom.nx - 1 && gy >= 0 && gy <= dom.ny - 1) << text;
            const float f = grid > 0 ? static_cast<float>(grid) : 1.0f / static_cast<float>(-grid);
            const std::pair<int, int> cell = {static_cast<int>(std::floor(gx * f)), static_cast<int>(std::floor(gy * f))};
            EXPECT_TRUE(cells.insert(cell).second) << text << " shares its cell";
        }
        if (grid < 0) {
            EXPECT_LT(d.texts.size(), unthinned);
        }
    }
}

// Labels side by side stand a blank apart at least, as two words of one
// text do: a letter's gap apart two read as one word ("CWCO" and "KGTB"
// as "CWCOKGTB").  Where the stations crowd closest: every station of
// priority 5 or better, with and without cells of half a grid spacing,
// whose cells are filled by the next station when the first is crowded
// out.
TEST(StationPlot, LabelsSideBySideStandABlankApart)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    for (const char *args : {"-pr 5 -pp plt_grid=-2", "-pr 5"}) {
        SCOPED_TRACE(args);
        Drawn d = stations(args);
        ASSERT_EQ(d.status, 0) << d.err;
        ASSERT_GT(d.texts.size(), 150u);
        std::vector<metatest::TextBox> labels;
        for (const metatest::TextBox &t : metatest::text_boxes("s.meta"))
            if (t.tran == 2) labels.push_back(t);
        ASSERT_EQ(labels.size(), d.texts.size());
        int pairs = 0;
        for (size_t i = 0; i < labels.size(); i++)
            for (size_t j = i + 1; j < labels.size(); j++) {
                const Glim &a = labels[i].box, &b = labels[j].box;
                const float rows = std::min(a.y_max, b.y_max) - std::max(a.y_min, b.y_min);
                if (rows <= 0.1f * std::min(a.y_max - a.y_min, b.y_max - b.y_min)) continue;
                pairs++;
                const float gap = std::max(a.x_min - b.x_max, b.x_min - a.x_max);
                EXPECT_GE(gap, 0.999f * std::max(labels[i].blank, labels[j].blank))
                    << labels[i].text << " and " << labels[j].text;
            }
        EXPECT_GT(pairs, 100);   // rows hold many labels side by side
    }
}

// The station plot at priority 3 on eta's domain with cells of three
// grid spacings: a cell whose first station's label is crowded out goes
// to the next of its stations whose label finds room, so that no cell is
// left empty while the label of one of its stations, drawn alone, would
// lie inside the map clear of every label drawn.  Las Vegas (KLAS) is the
// next station of such a cell.
TEST(StationPlot, CrowdedOutLabelLeavesItsCellToTheNext)
{
    zemtest::enter_scratch_dir();
    std::filesystem::create_symlink(zemtest::data_path("sao.cty"), "sao.cty");
    Domain dom{};
    DOM_init(&dom);
    char buf[100];
    std::snprintf(buf, sizeof buf, "%s", ETA.c_str());
    DOM_decode(buf, &dom);
    const int prior = DOM_get_prior();
    // The stations of the identifier list (all when empty) to a metafile.
    auto plot = [&dom](const char *meta, const std::string &ids, int grid) {
        RES_put("identifier", ids.c_str());
        testing::internal::CaptureStdout();
        metatest::open_meta_plot(meta, DOM_aspect(&dom));
        MAP_setup(&dom);
        DOM_set_prior(3);
        MAP_set_plot_limit(grid);
        CTY_plot();
        MAP_set_plot_limit(0);
        PLT_close();
        testing::internal::GetCapturedStdout();
    };
    plot("all.meta", "", -3);
    std::set<std::string> drawn;
    std::vector<Glim> labels;
    for (const metatest::TextBox &t : metatest::text_boxes("all.meta"))
        if (t.tran == 2) {
            drawn.insert(t.text);
            labels.push_back(metatest::spaced(t));
        }
    EXPECT_EQ(drawn.count("KLAS"), 1u);

    // the stations of priority 3 or better on the grid, by cell
    MAP_domain(&dom);
    std::map<std::pair<int, int>, std::vector<std::string>> cells;
    int num = 0;
    const int fd = CTY_open_file("sao.cty", &num);
    ASSERT_NE(fd, -1);
    CTY_data data;
    while (CTY_read(fd, &data) > 0) {
        float x, y, gx, gy;
        if (data.prior > 3 || MAP_tran(data.lat, data.lon, &x, &y) == 0 || x == MISSING ||
            MAP_grid_untran(x, y, &gx, &gy) != 0 || gx < 0 || gx > dom.nx - 1 || gy < 0 || gy > dom.ny - 1)
            continue;
        cells[{static_cast<int>(gx / 3), static_cast<int>(gy / 3)}].push_back(data.id);
    }
    CTY_close(fd);
    int empty = 0;
    std::string fitting;   // stations of empty cells whose labels would fit
    for (const auto &[cell, ids] : cells) {
        if (std::any_of(ids.begin(), ids.end(), [&drawn](const std::string &id) { return drawn.count(id) > 0; }))
            continue;
        empty++;
        for (const std::string &id : ids) {
            plot("alone.meta", id, 0);
            const std::vector<metatest::Meta> alone = metatest::read_meta("alone.meta");
            const metatest::Meta *win = metatest::window_of(alone, 2);
            ASSERT_NE(win, nullptr);
            for (const metatest::TextBox &t : metatest::text_boxes("alone.meta")) {
                if (t.tran != 2) continue;
                const bool inside = t.box.x_min >= win->nums[1] && t.box.x_max <= win->nums[3] &&
                                    t.box.y_min >= win->nums[2] && t.box.y_max <= win->nums[4];
                if (inside && std::none_of(labels.begin(), labels.end(),
                                           [&t](const Glim &b) { return metatest::too_close(metatest::spaced(t), b); }))
                    fitting += id + " ";
            }
        }
    }
    RES_put("identifier", "");
    DOM_set_prior(prior);
    EXPECT_GT(empty, 0);   // the north-east's crowd leaves cells empty
    EXPECT_EQ(fitting, "");
}

// A redraw (a zoom, a resize) starts a new drawing: the station plot
// drawn twice into one open plot labels the same stations both times,
// none of them kept out by the first drawing's labels.
TEST(StationPlot, RedrawDrawsTheSameLabels)
{
    zemtest::enter_scratch_dir();
    for (const char *n : {"sao.cty", "zem.map"})
        std::filesystem::create_symlink(zemtest::data_path(n), n);
    RES_put("stat_prior", "3");
    Domain dom{};
    DOM_init(&dom);
    char buf[100];
    std::snprintf(buf, sizeof buf, "%s", ETA.c_str());
    DOM_decode(buf, &dom);
    testing::internal::CaptureStdout();
    metatest::open_meta_plot("r.meta", DOM_aspect(&dom));
    MAP_plot(&dom);
    MAP_plot(&dom);
    PLT_close();
    testing::internal::GetCapturedStdout();
    std::vector<std::string> drawings[2];
    int drawing = -1;
    for (const metatest::Meta &m : metatest::read_meta("r.meta")) {
        if (m.key == "ME" && m.text == "Labels") drawing++;   // each drawing ends with its corner labels
        if (m.key == "TE" && m.tran == 2 && drawing < 1) drawings[drawing + 1].push_back(m.text);
    }
    EXPECT_GT(drawings[0].size(), 50u);
    EXPECT_EQ(drawings[1], drawings[0]);
}

// Identifier words that move, relabel or add a station.
TEST(StationPlot, IdentifierWords)
{
    if (!has_driver()) GTEST_SKIP();
    run_cases({
        {"a word moves and relabels, another keeps its own", "-pr 9 -id 'KORD:45:-100:Two_words,KDEN'",
         {{"Two words", 45, -100}, {"KDEN", 39.87f, -104.67f}}, nullptr},
        {"a bare text relabels in place", "-pr 9 -id KMDW:Midway_field", {{"Midway field", 41.78f, -87.75f}}, nullptr},
        {"words the database lacks, each at its own place", "-pr 9 -id 'AAAA:40:-90:First,BBBB:35:-95:,CCCC:Bare'",
         {{"First", 40, -90}, {"BBBB", 35, -95}}, nullptr},
        {"a word for a station below the priority limit is placed as one the database lacks",
         "-pr 3 -id 'CHIC:33:-97:Moved'", {{"Moved", 33, -97}}, nullptr},
    });
}

// Conditions and stations in one list, on the shipped database: a
// condition item selects every station it describes, each labelled by its
// own identifier (never by the item's later words); a station item moves
// and relabels its station.  The stations within 50 km of O'Hare (KARR,
// at 51.1 km, is not among them), by the great circle over sao.cty:
//   awk -v la=41.98 -v lo=-87.92 'function r(d){return d*3.14159265358979/180}
//     {a=sin(r($6-la)/2)^2+cos(r(la))*cos(r($6))*sin(r($7-lo)/2)^2;
//      d=2*6371.3*atan2(sqrt(a),sqrt(1-a)); if (d<=55) print $4, $6, $7, d}' data/sao.cty
TEST(StationPlot, ConditionsAndRelabelledStations)
{
    if (!has_driver()) GTEST_SKIP();
    const std::string cty = " -cf " + zemtest::shell_word(zemtest::data_path("sao.cty"));
    const std::string state = "-pr 9 -id 'ST=IL:P<3'" + cty, range = "-pr 9 -id 'RA<41.98:-87.92:50'" + cty,
                      both = "-pr 9 -id 'ST=IL:P<3,KATL:33.0:-84.0:Moved_here'" + cty;
    run_cases({
        {"state and priority", state.c_str(), {{"KLWV", 38.767f, -87.600f}, {"KORD", 41.983f, -87.917f}}, nullptr},
        {"a range and its two values",
         range.c_str(),
         {{"K06C", 41.989f, -88.101f},
          {"KDPA", 41.900f, -88.250f},
          {"KLOT", 41.608f, -88.094f},
          {"KMDW", 41.783f, -87.750f},
          {"KORD", 41.983f, -87.917f},
          {"KPWK", 42.117f, -87.900f},
          {"KUGN", 42.417f, -87.867f}},
         nullptr,
         // seven stations within 50 km: on a frame about them, so that
         // their labels clear each other
         "lamb:90:-95:25:25,41.98,-87.95,93,65,0.02,0.02"},
        {"a condition and a moved station",
         both.c_str(),
         {{"KLWV", 38.767f, -87.600f}, {"KORD", 41.983f, -87.917f}, {"Moved here", 33, -84}},
         nullptr},
    });
}

// Positions that do not read whole are refused with a warning, and a
// database that does not open plots nothing.
TEST(StationPlot, RefusedPositionsAndNoDatabase)
{
    if (!has_driver()) GTEST_SKIP();
    run_cases({
        {"a latitude without longitude", "-pr 9 -id 'KORD:45,AAAA:40'", {}, "Invalid position: AAAA:40"},
        {"a longitude that is no number", "-pr 9 -id 'AAAA:40:west:x'", {}, "Invalid position: AAAA:40:west:x"},
        {"a latitude off the earth", "-pr 9 -id 'AAAA:91:-100:x'", {}, "Invalid position: AAAA:91:-100:x"},
        {"no numbers at all", "-pr 9 -id 'AAAA:nan:nan:x,KDEN:inf:0'", {}, "Invalid position: KDEN:inf:0"},
        {"no database", "-pr 9 -cf none", {}, nullptr},
        {"a database that does not open", "-pr 9 -cf missing.cty", {}, "Database file not found"},
    });
}

// With fill colours the labels take the colour of their priority's band:
// the same for stations of one priority, another for the next.
TEST(StationPlot, FillColoursByPriority)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    Drawn d = stations("-pr 5 -cof red,blue,green,yellow,cyan,magenta -id KORD,KDEN,KATL,KBIS");
    ASSERT_EQ(d.status, 0) << d.err;
    std::map<std::string, int> colour;
    int current = -1;
    for (const metatest::Meta &m : metatest::read_meta("s.meta")) {
        if (m.key == "TE_CLR" && !m.nums.empty()) current = static_cast<int>(m.nums[0]);
        if (m.key == "TE" && m.tran == 2) colour[m.text] = current;
    }
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_EQ(colour["KORD"], colour["KDEN"]);   // priority 3
    EXPECT_EQ(colour["KATL"], colour["KBIS"]);   // priority 5
    EXPECT_NE(colour["KORD"], colour["KATL"]);
}
