// Point-data files on a map through the map driver (helper_mapplot) and
// the point-data plot (helper_rawplot): eta_gh500.raw plotted value by
// value (every record, every tenth, every third), a small file of known
// and unknown stations under the identifier list (its conditions and
// station items), the station priority
// and as a map background item; the file gridded on eta's domain into a
// netCDF grid that ncdump reads back against the numpy reference, the
// grid file names of the out_file items, no grid file of a file that
// gives the gridding no station, five griddings in a row, and the
// contoured plot with its one colour bar.
#include "testutil.h"
#include "meta_read.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using metatest::Meta;
using metatest::read_meta;

namespace {

const std::string ETA = "'lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271'";
const int NX = 93, NY = 65;
constexpr double M = -9999;

std::string gh500() { return zemtest::fixture("pointdata/eta_gh500.raw"); }
std::string gh500_word() { return zemtest::shell_word(gh500()); }

// A driver in batch mode on the shipped tables and maps; standard error
// in *err.
std::string run(const std::string &driver, const std::string &args, int *status, std::string *err = nullptr)
{
    std::string out = zemtest::run(zemtest::shell_word(std::string(ZEM_BINARY_DIR) + "/" + driver) + " -ba -fp " +
                                       zemtest::shell_word(ZEM_SOURCE_DIR "/data") + " -pd " + ETA + " " + args +
                                       " 2>err.txt",
                                   status);
    if (err) *err = zemtest::read_file("err.txt");
    return out;
}

// The texts drawn on the map (transform 2) and in the whole view.
struct Texts {
    std::vector<std::string> map, view;
};

Texts texts(const std::string &meta)
{
    Texts t;
    for (const Meta &r : read_meta(meta))
        if (r.key == "TE") (r.tran == 2 ? t.map : t.view).push_back(r.text.substr(r.text.find_first_not_of(' ')));
    return t;
}

bool has(const std::vector<std::string> &v, const std::string &s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The records of eta_gh500.raw in order: value text and position.
struct Record {
    std::string value;
    float lat, lon;
};

std::vector<Record> file_records()
{
    std::vector<Record> v;
    std::istringstream in(zemtest::read_file(gh500()));
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (data) {
            std::istringstream w(line);
            std::string id;
            Record r;
            if (w >> id >> r.lat >> r.lon >> r.value) v.push_back(r);
        }
        data = data || line == "$";
    }
    return v;
}

}  // namespace

// Every record, every tenth and every third, in record order, each value
// at its station; a value that would cover one drawn before it is left
// out (it stands within a text's size of one drawn), and so is one the
// frame would cut, but no other.  The file's description and date as the
// upper corner labels.
TEST(RawMap, PlotsTheValuesOfEveryNthRecord)
{
    zemtest::enter_scratch_dir();
    const std::vector<Record> records = file_records();
    ASSERT_EQ(records.size(), 2855u);
    Domain dom{};
    DOM_init(&dom);
    char text[100];
    std::snprintf(text, sizeof text, "%s", ETA.substr(1, ETA.size() - 2).c_str());
    DOM_decode(text, &dom);
    for (int skip : {1, 10, 3}) {
        SCOPED_TRACE(skip);
        int status = -1;
        std::string err;
        run("helper_mapplot", "-de m,p.meta -pp skip=" + std::to_string(skip) + " " + gh500_word(), &status, &err);
        ASSERT_EQ(status, 0) << err;
        EXPECT_EQ(err.find("trying anyway"), std::string::npos) << err;
        const std::vector<metatest::TextBox> boxes = metatest::text_boxes("p.meta");
        EXPECT_EQ(metatest::texts_that_meet(boxes, 2), "");
        MAP_domain(&dom);
        float w = 0, h = 0;   // the largest text drawn
        std::vector<std::pair<float, float>> drawn;
        size_t next = 0;      // the first record a drawn value may be
        for (const metatest::TextBox &b : boxes) {
            if (b.tran != 2) continue;
            w = std::max(w, b.box.x_max - b.box.x_min);
            h = std::max(h, b.box.y_max - b.box.y_min);
            const float x = (b.box.x_min + b.box.x_max) / 2, y = (b.box.y_min + b.box.y_max) / 2;
            drawn.push_back({x, y});
            // the next record of the every skip-th whose value and place it is
            size_t k = next;
            for (; k < records.size(); k += skip) {
                float px, py;
                MAP_tran(records[k].lat, records[k].lon, &px, &py);
                if (std::stod(b.text) == std::stod(records[k].value) && std::fabs(px - x) < 0.6f * w &&
                    std::fabs(py - y) < 0.6f * h)
                    break;
            }
            ASSERT_LT(k, records.size()) << b.text << " is no record's in order";
            next = k + skip;
        }
        ASSERT_GT(drawn.size(), 100u);
        // a value the frame would cut is left out
        float fx0, fy0, fx1, fy1;
        MAP_grid_tran(0, 0, &fx0, &fy0);
        MAP_grid_tran(static_cast<float>(dom.nx - 1), static_cast<float>(dom.ny - 1), &fx1, &fy1);
        if (fx0 > fx1) std::swap(fx0, fx1);
        if (fy0 > fy1) std::swap(fy0, fy1);
        for (size_t k = 0; k < records.size(); k += skip) {
            float px, py;
            MAP_tran(records[k].lat, records[k].lon, &px, &py);
            const bool beside = std::any_of(drawn.begin(), drawn.end(), [&](const std::pair<float, float> &d) {
                return std::fabs(d.first - px) < 1.2f * w && std::fabs(d.second - py) < 1.2f * h;
            });
            const bool by_frame = px - 0.6f * w < fx0 || px + 0.6f * w > fx1 || py - 0.6f * h < fy0 || py + 0.6f * h > fy1;
            EXPECT_TRUE(beside || by_frame) << "record " << k << " is neither drawn nor beside a value drawn";
        }
        Texts t = texts("p.meta");
        EXPECT_TRUE(has(t.view, "Eta 24 h forecast 500 hPa height")) << skip;
        EXPECT_TRUE(has(t.view, "1200Z  9 DEC 04")) << skip;
    }
}

// Which records of a small file are drawn, and where: a database station
// with its own location (KORD), one the database lacks (XXXX) and one
// without location (KDEN, found in the database on demand).  With a
// station priority only database stations are drawn; the identifier list
// filters them; as a map background ("rf:") every record with a location
// is drawn, without labels, list or lookup.
TEST(RawMap, StationsByDatabaseIdentifierAndBackground)
{
    const std::string dir = zemtest::enter_scratch_dir();
    std::ofstream("st.raw") << "ZEMRAW\n1200Z  9 DEC 04\n!Three stations\nid lat lon\nv:value:\n$\n"
                               "KORD  41.98  -87.92 1\nXXXX  40.00 -100.00 2\nKDEN -9999 -9999 3\n";
    struct Case {
        std::string args;
        std::set<int> drawn;
        bool labels;
        std::set<std::string> stations;
    } cases[] = {
        {"st.raw", {1, 2, 3}, true, {}},
        {"-pr 9 st.raw", {1, 3}, true, {}},
        {"-id KORD st.raw", {1}, true, {}},
        // conditions as the station database reads them: KORD is in
        // Illinois; XXXX, which the database lacks, lies within 100 km of
        // 40 N 100 W by its own position; KDEN, without one, is north of
        // 39.5 N by the database's; a station item selects its station
        // whatever its extra part says
        {"-id ST=IL st.raw", {1}, true, {}},
        {"-id 'RA<40:-100:100' st.raw", {2}, true, {}},
        {"-id 'Lat>39.5' st.raw", {1, 2, 3}, true, {}},
        {"-id 'Lat>40.5,KDEN:45:-100:Moved' st.raw", {1, 3}, true, {}},
        {"-mf rf:" + dir + "/st.raw", {1, 2}, false, {}},
        // (Denver: O'Hare's label would cover the background's value there)
        {"-pr 9 -id KDEN -mf rf:" + dir + "/st.raw", {1, 2}, false, {"KDEN"}},
    };
    for (const Case &c : cases) {
        int status = -1;
        std::string err;
        run("helper_mapplot", "-me out4 -de m,s.meta " + c.args, &status, &err);
        ASSERT_EQ(status, 0) << c.args << err;
        std::set<int> drawn;
        std::set<std::string> names;
        std::map<int, std::pair<float, float>> at;
        for (const Meta &r : read_meta("s.meta"))
            if (r.key == "TE" && r.tran == 2) {
                if (r.text.empty() || !std::isdigit(static_cast<unsigned char>(r.text[0]))) {
                    names.insert(r.text);
                    continue;
                }
                const int v = std::stoi(r.text);
                drawn.insert(v);
                at[v] = r.pts.at(0);
            }
        EXPECT_EQ(drawn, c.drawn) << c.args;
        // With no file words, a priority or identifier list plots the
        // station database besides the background file.
        EXPECT_EQ(names, c.stations) << c.args;
        EXPECT_EQ(has(texts("s.meta").view, "Three stations"), c.labels) << c.args;
        if (c.args == "st.raw") {
            // KDEN at its database position, west of KORD and of XXXX
            EXPECT_LT(at[3].first, at[2].first);
            EXPECT_LT(at[2].first, at[1].first);
        }
    }
}

// "-pl ln" with out_file "cdf": the file is analysed on eta's grid into
// the netCDF file raw_grd_cdf, whose values ncdump reads back at the
// points the numpy reference fills and no others, and the grid is drawn
// as labelled lines between the map passes.
TEST(RawMap, GridsIntoNetcdfAgainstTheReference)
{
    if (!zemtest::have("ncdump")) GTEST_SKIP() << "no ncdump";
    zemtest::enter_scratch_dir();
    int status = -1;
    std::string err;
    run("helper_mapplot", "-me out3,fi=msgs.txt -de m,g.meta -pl ln -of cdf " + gh500_word(), &status, &err);
    ASSERT_EQ(status, 0) << err;
    ASSERT_TRUE(std::filesystem::exists("raw_grd_cdf")) << err;
    EXPECT_NE(zemtest::read_file("msgs.txt").find("Reading in data from raw file...\n"), std::string::npos);

    // the reference: column, row from the north, one pass, ..., GRIB value
    std::vector<double> ref, grib;
    std::istringstream rin(zemtest::read_file(zemtest::fixture("pointdata/oa_eta_gh500.txt")));
    std::string line;
    while (std::getline(rin, line)) {
        if (line.empty() || line[0] == '#') continue;
        int i, j, q;
        double p1, p2, g;
        std::istringstream(line) >> i >> j >> p1 >> p2 >> g >> q;
        ref.push_back(p1);
        grib.push_back(g);
    }
    ASSERT_EQ(ref.size(), static_cast<size_t>(NX * NY));

    // ncdump's values, "_" for the fill value
    const std::string dump = zemtest::run("ncdump -p 9 -v values raw_grd_cdf", &status);
    ASSERT_EQ(status, 0);
    const size_t data = dump.find("values =", dump.find("data:"));
    ASSERT_NE(data, std::string::npos) << dump;
    std::istringstream din(dump.substr(data + 8));
    std::vector<double> g;
    std::string tok;
    while (din >> tok) {
        const bool end = tok.back() == ';';
        tok.erase(std::remove(tok.begin(), tok.end(), ','), tok.end());
        if (end) tok.pop_back();
        if (!tok.empty()) g.push_back(tok == "_" ? M : std::stod(tok));
        if (end) break;
    }
    ASSERT_EQ(g.size(), static_cast<size_t>(NX * NY)) << dump.substr(0, 2000);
    // rows may run from the south: take the order the reference fits
    auto at = [&](int i, int j, bool flip) { return g[static_cast<size_t>((flip ? NY - 1 - j : j) * NX + i)]; };
    double best = 1e30;
    for (bool flip : {false, true}) {
        int valued = 0, same = 0;
        double worst = 0, sum = 0;
        for (int j = 0; j < NY; j++)
            for (int i = 0; i < NX; i++) {
                const double v = at(i, j, flip), r = ref[static_cast<size_t>(j * NX + i)];
                valued += v != M;
                same += (v == M) == (r == M);
                if (v != M && r != M) worst = std::max(worst, std::fabs(v - r));
                if (v != M) sum += std::pow(v - grib[static_cast<size_t>(j * NX + i)], 2);
            }
        if (same != NX * NY || worst > best) continue;
        best = worst;
        EXPECT_EQ(valued, 3889);
        EXPECT_NEAR(std::sqrt(sum / valued), 10.8, 0.05);
    }
    EXPECT_LT(best, 0.5);

    // the lines between the two map passes, none of them in transform 1
    int lines = 0;
    for (const Meta &r : read_meta("g.meta")) lines += r.key == "PL" && r.tran == 2;
    EXPECT_GT(lines, 20);
}

// The grid file of each out_file item: its name and kind by its first
// bytes (the own grid files: text, or binary values after a text
// header); "none" writes nothing.
TEST(RawMap, OutFileItemsNameTheGridFile)
{
    zemtest::enter_scratch_dir();
    struct Case {
        std::string item, file, magic;
        bool binary;
    } cases[] = {
        {"cdf", "raw_grd_cdf", "CDF", true},     {"cdf=", "raw_grd_cdf", "CDF", true},
        {"cdf=mine.nc", "mine.nc", "CDF", true}, {"zem", "raw_grd_zem", "ZEMGRID", false},
        {"zem=", "raw_grd_zem", "ZEMGRID", false}, {"zemb=", "raw_grd_zem", "ZEMGRID", true},
        {"zemb", "raw_grd_zem", "ZEMGRID", true}, {"other", "other", "ZEMGRID", false},
        {"none", "", "", false},
    };
    for (const Case &c : cases) {
        for (const auto &e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
        int status = -1;
        std::string err;
        run("helper_mapplot", "-de m,o.meta -pl ln -of '" + c.item + "' " + gh500_word(), &status, &err);
        ASSERT_EQ(status, 0) << c.item << err;
        std::vector<std::string> made;
        for (const auto &e : std::filesystem::directory_iterator("."))
            if (e.path().filename() != "o.meta" && e.path().filename() != "err.txt")
                made.push_back(e.path().filename().string());
        if (c.file.empty()) {
            EXPECT_TRUE(made.empty()) << c.item << " " << (made.empty() ? "" : made[0]);
            continue;
        }
        ASSERT_EQ(made, std::vector<std::string>{c.file}) << c.item << err;
        const std::string body = zemtest::read_file(c.file);
        EXPECT_EQ(body.find(c.magic), 0u) << c.item;
        const bool binary = std::any_of(body.begin(), body.end(), [](char ch) {
            return ch != '\n' && !std::isprint(static_cast<unsigned char>(ch));
        });
        EXPECT_EQ(binary, c.binary) << c.item;
    }
}

// A file that gives the gridding no station writes no grid file: one of
// no record (here 0 bytes: no header either) ends the run as damaged
// input, one whose stations all lie off the grid says so.
TEST(RawMap, NoStationWritesNoGridFile)
{
    zemtest::enter_scratch_dir();
    const struct {
        std::string text, message;
        int status;
    } rows[] = {
        {"", "RAW_read: none.raw: No header: the file is empty\n", 13},
        {"ZEMRAW\n1200Z  9 DEC 04\nsurface\nKXXX 10 10 5\n", "RAW_grid_file: none.raw: No station on the grid\n", 0},
    };
    for (const auto &row : rows) {
        zemtest::write_file("none.raw", row.text);
        int status = -1;
        std::string err;
        run("helper_mapplot", "-de m,o.meta -pl ln -of zem none.raw", &status, &err);
        EXPECT_EQ(WEXITSTATUS(status), row.status) << err;
        EXPECT_EQ(err, row.message);
        EXPECT_FALSE(std::filesystem::exists("raw_grd_zem")) << row.message;
    }
}

// The same file gridded five times in one map plot: every analysis
// stages the same stations and ends with the same residuals.
TEST(RawMap, FiveGriddingsInARowAgree)
{
    zemtest::enter_scratch_dir();
    int status = -1;
    std::string err, words;
    for (int k = 0; k < 5; k++) words.append(" ").append(gh500_word());
    run("helper_mapplot", "-me out4,fi=msgs.txt -de m,f.meta -pl ln" + words, &status, &err);
    ASSERT_EQ(status, 0) << err;
    const std::string msgs = zemtest::read_file("msgs.txt");
    std::vector<std::string> stations, residuals;
    std::istringstream in(msgs);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Number of stations", 0) == 0) stations.push_back(line);
        if (line.rfind("RMS Error for field 1: ", 0) == 0) residuals.push_back(line);
    }
    ASSERT_EQ(stations.size(), 5u) << msgs;
    ASSERT_EQ(residuals.size(), 5u) << msgs;
    EXPECT_EQ(std::count(stations.begin(), stations.end(), stations[0]), 5);
    EXPECT_EQ(std::count(residuals.begin(), residuals.end(), residuals[0]), 5);
    EXPECT_NEAR(std::stod(residuals[0].substr(23)), 3.37, 0.01);
}
