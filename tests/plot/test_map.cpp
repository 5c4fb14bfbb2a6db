// Map backgrounds drawn to the text metafile: map databases in text and
// binary form (damaged files stop with a warning and draw nothing unread),
// the wrap of lines across the map's edge, passes, region blocks and size
// conditions of map items, map list files, the default map list, and the
// latitude/longitude lines with their labels, including spacings that would
// never end.
#include "testutil.h"
#include "meta_read.h"
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using metatest::Meta;
using metatest::read_meta;

namespace {

using Seg = std::vector<std::pair<float, float>>;   // (lat, lon) points

std::string text_db(const std::vector<Seg> &segs, bool end = true)
{
    std::string s;
    for (const Seg &seg : segs) {
        s += std::to_string(seg.size()) + " 0 0 0 0 0\n";
        for (auto [lat, lon] : seg) s += std::to_string(lat) + " " + std::to_string(lon) + "\n";
    }
    if (end) s += "0 0 0 0 0 0\n";
    return s;
}

void put16(std::string &s, unsigned v)
{
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xff);
}

void put32(std::string &s, uint32_t v)
{
    for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xff);
}

void putf(std::string &s, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(s, v);
}

std::string binary_db(const std::vector<Seg> &segs, bool end = true)
{
    std::string s;
    for (const Seg &seg : segs) {
        put16(s, static_cast<unsigned>(seg.size()));
        for (int i = 0; i < 5; i++) put32(s, 0);
        for (auto [lat, lon] : seg) {
            putf(s, lat);
            putf(s, lon);
        }
    }
    if (end) s += std::string(22, '\0');
    return s;
}

// A domain from its domain string.
Domain domain(const char *str)
{
    Domain d{};
    DOM_init(&d);
    char buf[200];
    std::snprintf(buf, sizeof(buf), "%s", str);
    DOM_decode(buf, &d);
    return d;
}

const char *LATLON = "ll,40,-100,61,41,1,1";   // x -30..30, y 20..60
const char *ETA = "lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271";

// Opens a metafile plot on the domain, runs the drawing and returns the
// records; the warnings printed go to *err.
template <typename F> std::vector<Meta> plot(const char *dom, F draw, std::string *err = nullptr)
{
    Domain d = domain(dom);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    metatest::open_meta_plot("map.meta", DOM_aspect(&d));
    MAP_setup(&d);
    draw();
    PLT_close();
    testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return read_meta("map.meta");
}

std::vector<Meta> lines_of(const std::vector<Meta> &m, const std::string &key = "PL")
{
    std::vector<Meta> out;
    for (const Meta &r : m)
        if (r.key == key && r.tran == 2) out.push_back(r);
    return out;
}

std::vector<std::string> stages(const std::vector<Meta> &m)
{
    std::vector<std::string> out;
    for (const Meta &r : m)
        if (r.key == "ME") out.push_back(r.text);
    return out;
}

int draw_list(const char *list, int flag)
{
    MAP_file(list);
    return MAP_draw(flag);
}

bool near(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

}  // namespace

TEST(MapDatabase, TextAndBinaryFormsDrawAlike)
{
    zemtest::enter_scratch_dir();
    const std::vector<Seg> segs = {{{35, -110}, {40, -105}, {45, -100}}, {{30, -90}, {31, -91}}};
    zemtest::write_file("t.map", text_db(segs));
    zemtest::write_file("b.map", binary_db(segs));
    auto text = lines_of(plot(LATLON, [] { draw_list("t.map", 4); }));
    auto bin = lines_of(plot(LATLON, [] { draw_list("b.map", 4); }));
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(bin.size(), 2u);
    for (size_t i = 0; i < 2; i++) EXPECT_EQ(text[i].pts, bin[i].pts);
    // latitude-longitude: x is the longitude from the centre, y the latitude
    EXPECT_EQ(text[0].pts[0], std::make_pair(-10.0f, 35.0f));
    EXPECT_EQ(text[1].pts[1], std::make_pair(9.0f, 31.0f));
}

// A damaged file draws the segments before the damage, then stops,
// naming the file, the line of a text database, and the segment (with
// the damaged-input status: TableDamage.TextMapDatabase); the list goes
// on.  A text database is read through its
// text: a last line without its newline is damage as in every text.
TEST(MapDatabase, DamagedFilesStopWithAWarning)
{
    zemtest::enter_scratch_dir();
    const Seg good = {{35, -110}, {40, -105}};
    const Seg three = {{30, -90}, {31, -91}, {32, -92}};
    std::string bin_good = binary_db({good}, false);
    struct Row {
        const char *name;
        std::string bytes;
        const char *warning;   // null: none
    };
    const Row rows[] = {
        {"text ends at a header", text_db({good}, false), nullptr},
        {"binary ends at a header", bin_good, nullptr},
        {"text header cut", text_db({good}, false) + "3 0 0\n", "line 4: cut header in segment 2"},
        {"text last line without its newline", text_db({good}, false) + "3 0 0",
         "line 4: Last line without its newline"},
        {"binary header cut", bin_good + binary_db({three}, false).substr(0, 10), "cut header in segment 2"},
        {"text points past the end", text_db({good}, false) + "3 0 0 0 0 0\n30 -90\n31\n",
         "line 6: points past the end of the file in segment 2"},
        {"binary points past the end", bin_good + binary_db({three}, false).substr(0, 22 + 17),
         "points past the end of the file in segment 2"},
        {"text count -1", text_db({good}, false) + "-1 0 0 0 0 0\n30 -90\n", "line 4: point count out of range in segment 2"},
        {"text count 70000", text_db({good}, false) + "70000 0 0 0 0 0\n30 -90\n",
         "line 4: point count out of range in segment 2"},
        {"later unreadable text header", text_db({good}, false) + "2 0 zero 0 0 0\n30 -90\n31 -91\n",
         "line 4: unreadable header in segment 2"},
        {"NUL byte in a text point", text_db({good}, false) + "2 0 0 0 0 0\n30 -9" + std::string(1, '\0') + "0\n31 -91\n",
         "line 5: NUL byte in the line"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        zemtest::write_file("bad.map", r.bytes);
        zemtest::write_file("ok.map", text_db({three}));
        std::string err;
        auto pl = lines_of(plot(LATLON, [] { draw_list("bad.map,ok.map", 4); }, &err));
        ASSERT_EQ(pl.size(), 2u);               // the good segment, then the next file
        EXPECT_EQ(pl[0].pts.size(), 2u);
        EXPECT_EQ(pl[1].pts.size(), 3u);
        if (r.warning) {
            EXPECT_NE(err.find(zemtest::cat("MAP_map: ./bad.map: ", r.warning)), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

// Points that do not map break the line; a lone mapped point draws
// nothing; latitudes past a pole, NaN and infinity do not map.
TEST(MapDatabase, UnmappedPointsBreakLines)
{
    zemtest::enter_scratch_dir();
    const float nan = std::nanf(""), inf = INFINITY;
    zemtest::write_file("u.map", text_db({
        {{95, -100}, {96, -100}},                          // nothing maps
        {{95, -100}, {40, -100}, {95, -100}},              // one point
        {{40, -100}, {41, -100}, {nan, -100}, {42, -100}, {43, 1e30f}, {44, -100}, {45, -100}},
        {{40, inf}, {-91, -100}},
    }));
    for (const char *dom : {LATLON, ETA}) {
        SCOPED_TRACE(dom);
        auto pl = lines_of(plot(dom, [] { draw_list("u.map", 4); }));
        // 1e30 folds to some longitude: it maps, so 42, 43 and 44, 45 join or
        // split by the jump; the pieces before NaN are always a line of two
        ASSERT_GE(pl.size(), 2u);
        EXPECT_EQ(pl[0].pts.size(), 2u);
        for (const Meta &m : pl)
            for (auto [x, y] : m.pts) EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e4f);
    }
}

// A coastline running east across the wrap of a latitude-longitude map
// ends at the point moved past the right edge; the next line starts at
// the first point past the wrap: no line crosses the map.
TEST(MapDatabase, LinesAcrossTheWrapEndPastTheEdge)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("w.map", text_db({{{10, 60}, {11, 70}, {12, 90}, {13, 100}}}));
    // centred at 0 N 100 W: the wrap is at 80 E
    auto pl = lines_of(plot("ll,0,-100,361,181,1,1", [] { draw_list("w.map", 4); }));
    ASSERT_EQ(pl.size(), 2u);
    EXPECT_EQ(pl[0].pts, (std::vector<std::pair<float, float>>{{160, 10}, {170, 11}, {190, 12}}));
    EXPECT_EQ(pl[1].pts, (std::vector<std::pair<float, float>>{{-170, 12}, {-160, 13}}));
}

TEST(MapItems, PassesRegionsAndSizes)
{
    zemtest::enter_scratch_dir();
    for (const char *n : {"a.map", "b.map"}) zemtest::write_file(n, text_db({{{40, -100}, {41, -100}}}));
    auto drawn = [](const char *dom, const char *list, int flag) {
        std::vector<std::string> maps;
        for (const std::string &s : stages(plot(dom, [&] { draw_list(list, flag); })))
            if (s.rfind("Map: ", 0) == 0) maps.push_back(s.substr(5));
        return maps;
    };
    using V = std::vector<std::string>;
    // a '-' item and an unmarked one: both under the data, neither over it
    EXPECT_EQ(drawn(LATLON, "-a.map,b.map", 5), (V{"a.map", "b.map"}));
    EXPECT_EQ(drawn(LATLON, "-a.map,b.map", 2), V{});
    EXPECT_EQ(drawn(LATLON, "+a.map,b.map", 2), V{"a.map"});
    // region blocks hold ',' and so stand in list files, whose words are
    // whitespace-separated: a matching block turns drawing on until the
    // next block, which turns it off untested; "[]" matches whenever
    // drawing is not on
    auto regions = [&](const char *dom, const char *words) {
        zemtest::write_file("r.lst", std::string(words) + "\n");
        return drawn(dom, "fi:r.lst", 4);
    };
    EXPECT_EQ(regions(LATLON, "[30,50,-110,-90] a.map [] b.map"), V{"a.map"});
    EXPECT_EQ(regions("ll,10,0,61,41,1,1", "[30,50,-110,-90] a.map [] b.map"), V{"b.map"});
    EXPECT_EQ(regions(LATLON, "[50,30,-90,-110] a.map [] b.map"), V{"a.map"});   // pairs in either order
    EXPECT_EQ(regions(LATLON, "[30,50,-110,-90,20] a.map [] b.map"), V{"b.map"});  // size 20 < extent 40
    EXPECT_EQ(regions(LATLON, "b.map [30,50,-110,-90] a.map [0,1,0,1] a.map [] b.map"), (V{"b.map", "a.map", "b.map"}));
    // a region block marked for another pass does not govern this one
    EXPECT_EQ(regions(LATLON, "+[0,1,0,1] a.map"), V{"a.map"});
    // the state carries from a list file into the list; in the list
    // itself a block holds one number at most (the list splits at ',')
    zemtest::write_file("r.lst", "");
    EXPECT_EQ(drawn(LATLON, "fi:r.lst,a.map,[],b.map", 4), (V{"a.map", "b.map"}));
    zemtest::write_file("r.lst", "[0,1,0,1]\n");
    EXPECT_EQ(drawn(LATLON, "fi:r.lst,a.map,[],b.map", 4), V{"b.map"});
    // size conditions against the vertical extent (40 here)
    struct Row { const char *item; bool drawn; };
    const Row sizes[] = {
        {"s+30:>50:a.map", false}, {"s+30:a.map", true},  {">50:a.map", false}, {">30<35:a.map", false},
        {">30<45:a.map", true},    {"s-30:a.map", false}, {"<45:a.map", true},  {"<45>42:a.map", false},
        {"s-50:s+30:a.map", true}, {"s-50:s+45:a.map", false},
        {"s+30a.map", false},      // no ':' after the condition: refused with a warning
    };
    for (const Row &r : sizes) EXPECT_EQ(drawn(LATLON, r.item, 4), r.drawn ? V{"a.map"} : V{}) << r.item;
}

// The numbers of an item are whole numbers: an item whose number is
// garbled or cut is refused whole, with a warning that names it (and the
// list file it stands in), where it once took the number up to the fault.
TEST(MapItems, NumbersAreWholeOrTheItemIsRefused)
{
    zemtest::enter_scratch_dir();
    for (const char *n : {"a.map", "b.map"}) zemtest::write_file(n, text_db({{{40, -100}, {41, -100}}}));
    struct Row {
        const char *list;
        std::vector<std::string> stages;
        const char *warning;
    } rows[] = {
        {"fi:r.lst", {"Map: b.map"}, "MAP_process: Invalid map item: [30,5O,-110,-90] (./r.lst line 1)"},
        {"s+3O:a.map", {}, "MAP_process: Size condition without ':' or number: s+3O:a.map"},
        {">30<4 5:a.map", {}, "MAP_process: Size condition without ':' or number: >30<4 5:a.map"},
        {"lalo=1O:blue", {}, "MAP_process: Invalid map item: lalo=1O:blue"},
        {"lalo=10:2O", {}, "MAP_process: Invalid map item: lalo=10:2O"},
        {"im:x.img::1O:2", {}, "MAP_process: Invalid map item: im:x.img::1O:2"},
        // whole numbers, and fields that are no numbers
        {"s+3e1:a.map", {"Map: a.map"}, nullptr},
        {"lalo=10:blue", {"Map-lalo: 10.0,10.0"}, nullptr},
    };
    zemtest::write_file("r.lst", "[30,5O,-110,-90] a.map [] b.map\n");
    for (const Row &r : rows) {
        std::string err;
        std::vector<std::string> got;
        for (const std::string &s : stages(plot(LATLON, [&] { draw_list(r.list, 4); }, &err)))
            if (s.rfind("Map", 0) == 0 && std::find(got.begin(), got.end(), s) == got.end()) got.push_back(s);
        EXPECT_EQ(got, r.stages) << r.list;
        if (r.warning) EXPECT_NE(err.find(zemtest::cat(r.warning, "\n")), std::string::npos) << r.list << ": " << err;
        else EXPECT_EQ(err.find("Invalid"), std::string::npos) << r.list << ": " << err;
    }
}

TEST(MapItems, ListFilesAndMissingFiles)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a.map", text_db({{{40, -100}, {41, -100}}}));
    zemtest::write_file("maps.lst", "a.map\n  -a.map:blue\n" + std::string(300, 'x') + "\n[0,1,0,1] a.map\n");
    std::string err;
    // the list file's region block carries over into the list: the last
    // a.map is not drawn
    auto m = plot(LATLON, [] { draw_list("none.map,fi:none.lst,fi:maps.lst,a.map", 5); }, &err);
    // the stage message holds 79 characters
    std::vector<std::string> want = {"Map: none.map", "Map: a.map", "Map: a.map:blue", "Map: " + std::string(74, 'x')};
    std::vector<std::string> got;
    for (const std::string &s : stages(m))
        if (s.rfind("Map: ", 0) == 0) got.push_back(s);
    EXPECT_EQ(got, want);
    for (const std::string &w : {std::string("map list word cut to 79 characters"),
                                 std::string("Unable to open map list file: ./none.lst"),
                                 std::string("Map file not found: ./none.map"),
                                 "Map file not found: ./" + std::string(79, 'x') + "\n"})
        EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;
    EXPECT_EQ(lines_of(m).size(), 2u);
}

// The default list is chosen at the first draw and kept for the run.
TEST(MapItems, DefaultListChosenOnce)
{
    zemtest::enter_scratch_dir();
    MAP_file("");
    plot(ETA, [] { MAP_draw(4); });
    EXPECT_STREQ(MAP_get_file(), "zem.map");
    plot(LATLON, [] { MAP_draw(4); });
    EXPECT_STREQ(MAP_get_file(), "zem.map");
    MAP_file("");
    plot("ll,40,-100,361,181,1,1", [] { MAP_draw(4); });      // extent 180: the world's maps
    EXPECT_STREQ(MAP_get_file(), "cont.map,country.map");
    MAP_file("");
    plot("ll,10,-100,61,41,1,1", [] { MAP_draw(4); });        // centred outside North America
    EXPECT_STREQ(MAP_get_file(), "cont.map,country.map");
    RES_put("map_file", "a.map");                              // the resource wins at every draw
    plot(LATLON, [] { MAP_draw(4); });
    EXPECT_STREQ(MAP_get_file(), "a.map");
    RES_put("map_file", "");
}

TEST(MapLines, LabelsOnTheEdgesOfEtaDomain)
{
    zemtest::enter_scratch_dir();
    auto m = plot(ETA, [] { draw_list("lalo=10", 4); });
    struct Row { const char *text; float x, y; };
    const Row rows[] = {
        {"30N", -41.513f, -124.060f}, {"40N", -41.513f, -112.041f}, {"100W", -5.349f, -144.210f}, {"90W", 5.349f, -144.210f},
    };
    for (const Row &r : rows) {
        bool found = false;
        for (const Meta &t : lines_of(m, "TE"))
            if (t.text == r.text) {
                found = true;
                EXPECT_NEAR(t.pts[0].first, r.x, 0.002) << r.text;
                EXPECT_NEAR(t.pts[0].second, r.y, 0.002) << r.text;
            }
        EXPECT_TRUE(found) << r.text;
    }
    auto s = stages(m);
    EXPECT_NE(std::find(s.begin(), s.end(), "Map-lalo: 10.0,10.0"), s.end());
}

TEST(MapLines, ItemSpacingsAndWestLabels)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *item; const char *stage; };
    const Row rows[] = {{"lalo", "Map-lalo: 5.0,5.0"}, {"lalo=10", "Map-lalo: 10.0,10.0"},
                        {"lalo:10:20:blue", "Map-lalo: 10.0,20.0"}, {"lalo=red", "Map-lalo: 5.0,5.0"}};
    for (const Row &r : rows) {
        auto s = stages(plot(LATLON, [&] { draw_list(r.item, 4); }));
        EXPECT_NE(std::find(s.begin(), s.end(), r.stage), s.end()) << r.item;
    }
    // meridian labels along the bottom: west longitudes by their magnitude
    MAP_latlon(10, 10, 0, 20);
    auto m = plot(LATLON, [] { draw_list("", 4); });
    std::vector<std::string> bottom;
    for (const Meta &t : lines_of(m, "TE"))
        if (near(t.pts[0].second, 20.6f, 0.01f)) bottom.push_back(t.text);
    EXPECT_EQ(bottom, (std::vector<std::string>{"80W", "90W", "100W", "110W", "120W"}));
    bool extra_w = false;
    for (const Meta &t : lines_of(m, "TE")) extra_w = extra_w || (t.text == "110W" && !near(t.pts[0].second, 20.6f, 0.01f));
    EXPECT_TRUE(extra_w);                    // the extra labels along the meridians
}

// Spacings that would never reach the end of a line draw nothing, with a
// warning, and return; dot and extra of 0 or below mean none.
TEST(MapLines, SpacingsThatNeverEndDrawNothing)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *dom; float lat, lon; int dot, extra; bool lines; };
    const Row rows[] = {
        {LATLON, 5, 0, 0, 0, false},    {LATLON, 5, -5, 0, 0, false},  {LATLON, 5, 5, -2, -10, true},
        {LATLON, 1e-7f, 5, 0, 0, false}, {LATLON, NAN, 5, 0, 0, false},
        {LATLON, 10, 2e14f, 0, 20, true},   // extra labels would start out of reach
        {"xy,0,0,10,10,10,10", 0, 1, 0, 0, false}, {"xy,0,0,10,10,10,10", -2, -2, 0, 0, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.dom) + " " + std::to_string(r.lat) + " " + std::to_string(r.lon));
        MAP_latlon(0, 0, r.dot, r.extra);
        std::string err;
        auto pl = lines_of(plot(r.dom, [&] { MAP_lines(r.lat, r.lon); }, &err));
        EXPECT_EQ(!pl.empty(), r.lines);
        EXPECT_EQ(err.find("Invalid line spacing") != std::string::npos, !r.lines) << err;
    }
}

// Nothing can be placed on a gnomonic domain: no database and no lines,
// with one warning per draw.
TEST(MapLines, GnomonicDomainDrawsNoBackground)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a.map", text_db({{{40, -100}, {41, -100}}}));
    MAP_latlon(10, 10, 0, 0);
    std::string err;
    auto m = plot("gnom,40,-100,61,41,1,1", [] { draw_list("a.map,lalo=5,a.map", 4); }, &err);
    EXPECT_TRUE(lines_of(m).empty());
    EXPECT_TRUE(lines_of(m, "TE").empty());
    size_t first = err.find("gnomonic");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("gnomonic", first + 1), std::string::npos) << err;
}

// The Hatteras vertex of zem.map on eta's domain: its place in the plot
// box and on the grid, and its Lambert position against proj's (the
// sphere of radius 6371.22 km, tangent at 25 N).
TEST(MapDatabase, HatterasVertexOnEtaDomain)
{
    Domain d = domain(ETA);
    MAP_domain(&d);
    float x, y, gx, gy, x0, y0;
    ASSERT_EQ(MAP_tran(35.2401f, -75.5441f, &x, &y), 1);
    EXPECT_NEAR(x, 17.903, 0.001);
    EXPECT_NEAR(y, -123.895, 0.001);
    MAP_limits lim{};
    MAP_get_limits(&lim);
    EXPECT_NEAR((x - lim.x_min) / (lim.x_max - lim.x_min), 0.8047, 1e-4);
    EXPECT_NEAR((y - lim.y_min) / (lim.y_max - lim.y_min), 0.4050, 1e-4);
    MAP_grid_untran(x, y, &gx, &gy);
    EXPECT_NEAR(gx, 74.03, 0.01);
    EXPECT_NEAR(64 - gy, 25.92, 0.01);   // rows from the south
    if (!zemtest::have("proj")) GTEST_SKIP() << "proj missing";
    std::string out = zemtest::run(
        "echo -75.5441 35.2401 | proj -f %.1f +proj=lcc +lat_1=25 +lat_2=25 +lat_0=25 +lon_0=-95 +R=6371220");
    double px = 0, py = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &px, &py), 2) << out;
    EXPECT_NEAR(px, 1790300.7, 5);
    EXPECT_NEAR(py, 1273614.2, 5);
    MAP_tran(25, -95, &x0, &y0);
    EXPECT_NEAR((x - x0) * 1e5, px, 10);
    EXPECT_NEAR((y - y0) * 1e5, py, 10);
}
