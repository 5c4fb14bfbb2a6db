// The grid plot driver through its test driver helper_gridplot on
// safrica.grib2 (JPEG 2000 packed, every 3 hours): one PostScript page or
// animation frame per time with grids, a time without grids or a word
// that is no time skipped, a single time without grids ending with
// status 10, a long request drawn whole in every frame, the metafile
// keeping the first time, and no grid array left unreleased.
#include "graphics/xtest.h"   // first: gtest before the X headers
#include "graphics/image_util.h"
#include "held.h"
#include "meta_read.h"
#include "testutil.h"

#include "zemgrd.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <thread>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string HELPER = ZEM_BINARY_DIR "/helper_gridplot";
const std::string SAFRICA = "/usr/share/doc/python-grib-doc/examples/safrica.grib2";
const std::string ETA = "/usr/share/doc/python-grib-doc/examples/eta.grb";
const std::string ETA_DOMAIN = "'lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271'";

bool ready() { return access(HELPER.c_str(), X_OK) == 0 && std::filesystem::exists(SAFRICA); }

struct PlotRun {
    int status = -1;
    std::string out, err;
};

// Runs the driver in batch mode on the shipped tables in the current
// directory; display empty draws to a file device.
PlotRun gridplot(const std::string &args, const std::string &display = "", bool leaks = false,
                 const std::string &file = SAFRICA)
{
    std::string env = "zemfile=" + zemtest::shell_word(zemtest::data_path("")) +
                      (leaks ? " ASAN_OPTIONS=detect_leaks=1" : " ASAN_OPTIONS=detect_leaks=0");
    if (!display.empty()) env += " DISPLAY=" + display;
    PlotRun r;
    int raw = -1;
    r.out = zemtest::run(env + " " + zemtest::shell_word(HELPER) + " -ba " + args + " @" + file + " 2>err.txt", &raw);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = zemtest::read_file("err.txt");
    return r;
}

int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
}

const std::string PWAT = "-va 'pwat[:cf:in=10]'";

}  // namespace

// Times in a list: each time with grids gets its own PostScript page,
// which Ghostscript renders; the others are skipped (a word that is no
// time with a warning).  A single time without grids, a list of times
// none of which has grids and a request that cannot be read end with 10
// and keep no empty plot.
TEST(GridPlot, PagesPerTime)
{
    if (!ready() || !zemtest::have("gs")) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    struct Case {
        const char *times;
        int status, pages;
        bool warned;
        std::string request = PWAT;
    } cases[] = {
        {"h12,h24", 0, 2, false},
        {"h12,h13,h24", 0, 2, false},
        {"h12,xyz,h24", 0, 2, true},
        {"h24", 0, 1, false},
        {"h13", 10, 0, false},
        {"h13,h14", 10, 0, false},
        {"h12", 10, 0, false, "-va '12:foo:t'"},   // "Level word not understood"
    };
    for (const Case &c : cases) {
        std::filesystem::remove("pw.ps");
        PlotRun r = gridplot(std::string("-ft ") + c.times + " " + c.request + " -de p,pw.ps");
        EXPECT_EQ(r.status, c.status) << c.times << "\n" << r.err;
        EXPECT_EQ(r.err.find("Not a forecast time, skipped: xyz") != std::string::npos, c.warned) << c.times;
        EXPECT_EQ(std::filesystem::exists("pw.ps"), c.pages > 0) << c.times << " " << c.request;
        if (c.pages == 0) {
            EXPECT_NE(r.err.find("pw.ps"), std::string::npos) << c.times << "\n" << r.err;
            continue;
        }
        std::string ps = zemtest::read_file("pw.ps");
        EXPECT_EQ(count(ps, "showpage"), c.pages) << c.times;
        EXPECT_EQ(ps.find("nan"), std::string::npos);
        EXPECT_EQ(ps.find("inf"), std::string::npos);
        int status = -1;
        std::string gs = zemtest::run(
            "gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 -sOutputFile=pw%d.png pw.ps 2>&1", &status);
        EXPECT_EQ(status, 0) << c.times << "\n" << gs;
        for (int p = 1; p <= c.pages; p++)
            EXPECT_TRUE(std::filesystem::exists("pw" + std::to_string(p) + ".png")) << c.times << " page " << p;
        EXPECT_FALSE(std::filesystem::exists("pw" + std::to_string(c.pages + 1) + ".png")) << c.times;
        for (int p = 1; p <= c.pages + 1; p++) std::filesystem::remove("pw" + std::to_string(p) + ".png");
    }
}

// A request of more than 150 characters is parsed whole for every time:
// both frames draw its five entries (the debug lines of the data plots),
// and the grids of every time are released (LeakSanitizer on).
TEST(GridPlot, LongRequestWholeInEveryFrame)
{
    if (!ready()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    std::string request = "pwat[:cf:in=10]";
    for (const char *c : {"red", "blue", "yellow", "magenta"})
        request += std::string(",pwat[:ln:in=10:co=") + c + ":wi=2:st=dsh]";
    ASSERT_GT(request.size(), 150u);
    PlotRun r = gridplot("-me debug -ft h12,h24 -va '" + request + "' -de p,pw.ps", "", true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.out + r.err, "GRID--BEG"), 10) << r.out;
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(count(r.out + r.err, "GRID--BEG: " + std::to_string(k) + " END: " + std::to_string(k) + "\n"), 2);
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

// At the variable menu a row's name is typed whole, however long: the
// back row's "Return to previous menu", in any case and with blanks
// around and between its words, hands no request on (the driver then has
// nothing to draw).  A name with a word missing or one more is no row's:
// it is taken as the request typed, and so is a request longer than 19
// characters, whole.
TEST(GridPlot, VariableMenuTakesRowNamesWhole)
{
    if (!ready()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    const struct {
        const char *answer;
        const char *request;   // handed on to the request parser, or null
        int status;
    } cases[] = {
        {"Return to previous menu", nullptr, 10},
        {"\treturn TO previous  Menu ", nullptr, 10},
        {"Return to previous", "Return to previous", 10},
        {"Return to previous menu now", "Return to previous menu now", 10},
        {"pwat[:cf:in=10:co=red]", "pwat[:cf:in=10:co=red]", 0},
    };
    const std::string env = "zemfile=" + zemtest::shell_word(zemtest::data_path("")) + " ASAN_OPTIONS=detect_leaks=0";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        std::filesystem::remove("pw.ps");
        int raw = -1;
        const std::string out =
            zemtest::run("printf '%s\\n' " + zemtest::shell_word(c.answer) + " | " + env + " " +
                             zemtest::shell_word(HELPER) + " -me debug -ft h12 -de p,pw.ps @" + SAFRICA + " 2>err.txt",
                         &raw);
        const std::string err = zemtest::read_file("err.txt");
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << err;
        EXPECT_EQ(count(out, "Variable Menu"), 1) << out;
        if (c.request) {
            EXPECT_EQ(count(out, zemtest::cat("VAR_process: 0|0|", c.request, "|\n")), 1) << out;
        } else {
            EXPECT_EQ(out.find("VAR_process"), std::string::npos) << out;
        }
        EXPECT_EQ(std::filesystem::exists("pw.ps"), c.status == 0);
    }
}

// The metafile has no pages: it keeps the first time, with a warning.
TEST(GridPlot, MetafileKeepsTheFirstTime)
{
    if (!ready()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    PlotRun r = gridplot("-ft h12,h24 " + PWAT + " -de m,pw.meta");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("GRD_plot: only the first time is drawn on this device"), std::string::npos) << r.err;
    std::string meta = zemtest::read_file("pw.meta");
    EXPECT_NE(meta.find("12 hour"), std::string::npos);
    EXPECT_EQ(meta.find("24 hour"), std::string::npos);
}

// On a window every time with grids is an animation frame, numbered as
// drawn: a middle time without grids leaves no empty frame in the loop,
// and the dumps are "00" and "01".
TEST(GridPlot, WindowFramesAndDumps)
{
    if (!ready()) GTEST_SKIP();
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    zemtest::enter_scratch_dir();
    PlotRun r = gridplot("-de d -ge 600x450 -ft h12,h13,h24 " + PWAT + " -pp png=pw_%i.png", xtest::server().name());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists("pw_00.png"));
    EXPECT_TRUE(std::filesystem::exists("pw_01.png"));
    EXPECT_FALSE(std::filesystem::exists("pw_02.png"));
}

// Near Johannesburg (26.14 S, 28.25 E; nearest values 14.32 at h12 and
// 23.01 at h24 per grib_ls -l) the dumps show the 10-20 band's colour in
// frame 0 and the 20-30 band's in frame 1: each frame holds its own time.
// The plot box is the bounding box of the rows and columns mostly filled.
TEST(GridPlot, EachFrameShowsItsTime)
{
    if (!ready() || !zemtest::have("pngtopnm")) GTEST_SKIP();
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    Domain dom{};
    DOM_init(&dom);
    ASSERT_EQ(GRD_get_file_domain(SAFRICA.c_str(), &dom), 1);
    MAP_domain(&dom);
    MAP_limits lim{};
    MAP_get_limits(&lim);
    float x = 0, y = 0;
    ASSERT_EQ(MAP_tran(-26.14f, 28.25f, &x, &y), 1);
    const float fx = (x - lim.x_min) / (lim.x_max - lim.x_min), fy = (y - lim.y_min) / (lim.y_max - lim.y_min);
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    auto rgb = [](const char *name) {
        float r, g, b;
        CLR_get_rgb(CLR_get_ind(name), &r, &g, &b);
        return std::array<int, 3>{static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
                                  static_cast<int>(std::lround(b * 255))};
    };
    // the default palette's second and third bands
    const std::array<int, 3> want[] = {rgb("LMagenta"), rgb("Blue")};

    zemtest::enter_scratch_dir();
    PlotRun r = gridplot("-de d -ge 900x700 -ft h12,h24 " + PWAT + " -pp png=pw_%i.png", xtest::server().name());
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 0; f < 2; f++) {
        imgtest::Rgb img = imgtest::parse_pnm(zemtest::run("pngtopnm pw_0" + std::to_string(f) + ".png"));
        ASSERT_GT(img.width, 100);
        auto lit = [&](int px, int py) { return img.at(px, py, 0) + img.at(px, py, 1) + img.at(px, py, 2) > 60; };
        int top = -1, bottom = -1, left = -1, right = -1;
        for (int py = 0; py < img.height; py++) {
            int n = 0;
            for (int px = 0; px < img.width; px++) n += lit(px, py);
            if (n > img.width * 3 / 4) {
                if (top < 0) top = py;
                bottom = py;
            }
        }
        for (int px = 0; px < img.width; px++) {
            int n = 0;
            for (int py = 0; py < img.height; py++) n += lit(px, py);
            if (n > img.height / 2) {
                if (left < 0) left = px;
                right = px;
            }
        }
        ASSERT_GE(top, 0);
        ASSERT_GE(left, 0);
        const int jx = static_cast<int>(std::lround(left + fx * (right - left)));
        const int jy = static_cast<int>(std::lround(bottom - fy * (bottom - top)));
        int hits = 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                bool same = true;
                for (int c = 0; c < 3; c++) same = same && std::abs(img.at(jx + dx, jy + dy, c) - want[f][c]) <= 8;
                hits += same;
            }
        EXPECT_GE(hits, 5) << "frame " << f << " at " << jx << "," << jy << " box " << left << "," << top << " "
                           << right << "," << bottom << " rgb " << img.at(jx, jy, 0) << " " << img.at(jx, jy, 1)
                           << " " << img.at(jx, jy, 2);
    }
}

// eta.grb's 500 hPa temperature filled with a bar, its heights in lines
// and its winds as barbs in knots (types 15, 12, 22), in one frame: the
// fill lies under the map's coastlines, one bar runs from -40, each entry
// stacks its own label row (the wind entry named as the vector, the
// winds' largest speed 100.7 kt) with the date shown once, and the barbs
// are readable, 3 % of the frame's height long (2.2 grid spacings, not
// the one spacing a barb of the grid's size would be), standing at every
// sixth grid point, 2.5 barb lengths apart, not over each other.
TEST(GridPlot, EtaFillLinesBarAndLabels)
{
    if (!ready() || !std::filesystem::exists(ETA)) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    const std::string request =
        "-va 'time:p500:t[C:cf:in=2:bar],time:p500:z[:ln:in=60],time:p500:wind<u,v>[kt:barb]'";
    PlotRun r = gridplot("-ft h24 -pd " + ETA_DOMAIN + " " + request + " -de m,eta.meta", "", false, ETA);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<metatest::Meta> m = metatest::read_meta("eta.meta");
    size_t map_at = 0, last_fill = 0;
    std::vector<std::string> view_texts;
    int bars = 0, dates = 0, staffs = 0;
    std::string off_sixth;   // staffs at other points
    Domain eta{};
    DOM_init(&eta);
    char dom[80] = "lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271";
    DOM_decode(dom, &eta);
    MAP_domain(&eta);
    // the frame's height, and device units of one unit of the map
    float frame = 0, view = 0, window = 0;
    for (const metatest::Meta &rec : m) {
        if (rec.key == "WS_WIN") frame = rec.nums[4] - rec.nums[2];
        if (rec.key == "VP" && rec.nums[0] == 2) view = rec.nums[4] - rec.nums[2];
        if (rec.key == "WIN" && rec.nums[0] == 2) window = rec.nums[4] - rec.nums[2];
    }
    ASSERT_GT(frame, 0);
    ASSERT_GT(view, 0);
    const float staff = 0.03f * frame * window / view;   // in map units
    EXPECT_NEAR(staff / 0.81271f, 2.2f, 0.05f);
    EXPECT_GE(6 * 0.81271f, 2.5f * staff);
    for (size_t k = 0; k < m.size(); k++) {
        if (m[k].key == "FA") last_fill = k;
        if (m[k].key == "ME" && m[k].text == "Map: zem.map") map_at = k;
        if (m[k].key == "TE" && m[k].tran == 1) view_texts.push_back(m[k].text);
        if (m[k].key == "TE" && m[k].tran == 1 && m[k].text == "-40") bars++;
        if (m[k].key == "TE" && m[k].tran == 1) dates += m[k].text == "24 hour MESO-ETA valid 12Z THU  9 DEC 04";
        // a barb's staff: the barb's length from a grid point, not along
        // a grid line as a piece of a height line on values that equal
        // its level
        if (m[k].key != "PL" || m[k].tran != 2 || m[k].pts.size() != 2) continue;
        const auto [x0, y0] = m[k].pts[0];
        const auto [x1, y1] = m[k].pts[1];
        if (std::fabs(std::hypot(x1 - x0, y1 - y0) - staff) > 2e-3f) continue;
        float col, row, col1, row1;
        MAP_grid_untran(x0, y0, &col, &row);
        MAP_grid_untran(x1, y1, &col1, &row1);
        auto on_grid = [](float v, int n) { return std::fabs(v - n * std::round(v / n)) < 0.01f; };
        if (!on_grid(col, 1) || !on_grid(row, 1) || (on_grid(col1, 1) && on_grid(row1, 1))) continue;
        staffs++;
        if (!on_grid(col, 6) || !on_grid(row, 6))
            off_sixth += zemtest::cat(" (", std::to_string(col), ",", std::to_string(row), ")-(", std::to_string(col1),
                                      ",", std::to_string(row1), ")");
    }
    EXPECT_GT(last_fill, 0u);
    EXPECT_GT(map_at, last_fill) << "coastlines under the fill";
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(dates, 1);
    EXPECT_GT(staffs, 160);   // of 16 x 11 points
    EXPECT_LE(staffs, 16 * 11);
    EXPECT_EQ(off_sixth, "");
    for (const char *label : {"500 mb Temperature (C)", "500 mb Geopotential height (gpm)", "500 mb Wind (kt)",
                              "LO: 5017.0  HI: 5915.0", "LO: -38.2  HI: -4.15", "MAX: 100.7 kt"})
        EXPECT_NE(std::find(view_texts.begin(), view_texts.end(), label), view_texts.end()) << label;

    r = gridplot("-ft h24 -pd " + ETA_DOMAIN + " " + request + " -de p,eta.ps", "", false, ETA);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ps = zemtest::read_file("eta.ps");
    EXPECT_EQ(ps.find("nan"), std::string::npos);
    EXPECT_EQ(ps.find("inf"), std::string::npos);
    if (!zemtest::have("gs")) return;
    int status = -1;
    std::string gs = zemtest::run("gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 -sOutputFile=eta.png eta.ps 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << gs;
}

// An entry whose units the unit table cannot convert to, whose word names
// no parameter, or whose member the file lacks draws nothing, with the
// reason; one time with no grid at all ends with 10.
TEST(GridPlot, EntriesThatSelectNothingDrawNothing)
{
    if (!ready() || !std::filesystem::exists(ETA)) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    const struct {
        const char *request;
        int status;
        const char *message;
    } cases[] = {
        {"time:500:t[kt:cf:in=2]", 10, "GRD_search: Unable to convert K to kt\n"},
        {"time:500:t:nan:cf", 10, "GRD_search: Unable to convert K to nan\n"},
        {"time:500:12abc[:cf]", 10, "GRD_search_file_date: grid not found in file: 0 "},
        // a level word the 2 m temperature's own level contradicts
        {"time:500:2t[:cf]", 10, "VAR_process_var: Level word contradicts the level of 2t in time:500:2t"},
        // brackets of a member word are escaped: they would open a parameter block
        {"time:500:ens\\[12\\]t[:cf]", 10, "GRD_search_file_date: grid not found in file: 0 "},
        // the operands are read; the result is not drawn relabelled
        {"time:500:sub(t,t)[kt:cf]", 0, "GRD_calc_var: Unable to convert K to kt\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        std::filesystem::remove("t.meta");
        PlotRun r = gridplot("-ft h24 -pd " + ETA_DOMAIN + " -va '" + c.request + "' -de m,t.meta", "", false, ETA);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(zemtest::read_file("t.meta").find("(kt)"), std::string::npos);
    }
}

// A data plot of eta.grb's 250 hPa winds alone, as barbs, arrows or
// streamlines: the winds' entry carries the date the grids give (the 24
// hour forecast from 12Z 8 Dec 2004, grib_ls dataDate, dataTime and
// stepRange) as a contour entry does, and the largest speed its unit.
TEST(GridPlot, WindOnlyDataPlotIsDated)
{
    if (!ready() || !std::filesystem::exists(ETA)) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    for (const char *kind : {"barb", "vect", "strm"}) {
        SCOPED_TRACE(kind);
        PlotRun r = gridplot(std::string("-ft h24 -va 'time:p250:wind<u,v>[kt:") + kind + "]' -de m,w.meta", "", false,
                             ETA);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> texts;
        for (const metatest::Meta &rec : metatest::read_meta("w.meta"))
            if (rec.key == "TE" && rec.tran == 1) texts.push_back(rec.text);
        const std::vector<std::string> want = {"250 mb Wind (kt)", "24 hour MESO-ETA valid 12Z THU  9 DEC 04",
                                               "MAX: 151.9 kt"};
        EXPECT_EQ(texts, want);
    }
}

// A units word on a vector converts its speeds through the unit table, as
// on a scalar, or refuses them: no m/s drawn relabelled, and one time with
// no grid ends with 10.  eta.grb's fastest 250 hPa wind is 78.16 m/s
// (grib_get_data of its u and v: 281.38 km/h, 174.84 mph).
TEST(GridPlot, VectorUnitsConvertOrRefuse)
{
    if (!ready() || !std::filesystem::exists(ETA)) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    const struct {
        const char *request;
        int status;
        std::vector<std::string> texts;   // the entry's texts when drawn
        const char *refusal;
    } cases[] = {
        {"time:p250:wind<u,v>[km/h:vect]", 0, {"250 mb Wind (km/h)", "MAX: 281.4 km/h"}, nullptr},
        {"time:p250:wind(u,v)[mph]", 0, {"250 mb Wind (mph)", "MAX: 174.8 mph"}, nullptr},
        {"time:p250:wind<u,v>[furlongs:vect]", 10, {}, "Unable to convert m/s to furlongs\n"},
        {"time:p250:wind<u,v>[C:barb]", 10, {}, "Unable to convert m/s to C\n"},
        {"time:p250:wind(u,v)[furlongs]", 10, {}, "Unable to convert m/s to furlongs\n"},
        // beside an entry drawn (u: grib_get min -12, max 75), the refused
        // vector is drawn as a missing grid is: nothing, and no label in
        // units it never took
        {"time:p250:u[:ln],time:p250:wind<u,v>[furlongs:vect]", 0,
         {"250 mb U-component of wind (m/s)", "INTERVAL:   7.0", "LO: -12.0  HI:  75.0"},
         "Unable to convert m/s to furlongs\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        std::filesystem::remove("w.meta");
        PlotRun r = gridplot(std::string("-ft h24 -va '") + c.request + "' -de m,w.meta", "", false, ETA);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.refusal) {
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        }
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists("w.meta"));
            continue;
        }
        std::vector<std::string> texts;
        for (const metatest::Meta &rec : metatest::read_meta("w.meta"))
            if (rec.key == "TE" && rec.tran == 1 && rec.text.find(" valid ") == std::string::npos)
                texts.push_back(rec.text);
        EXPECT_EQ(texts, c.texts);
    }
}

namespace {

// helper_gridplot holding its looping window of two times; ended when the
// test ends.
class HeldLoop : public zemtest::Held {
public:
    explicit HeldLoop(const std::string &dir)
        : zemtest::Held(dir, "env zemfile=" + zemtest::shell_word(zemtest::data_path("")) +
                                 " ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + xtest::server().name() + " " +
                                 zemtest::shell_word(HELPER) +
                                 " -de d -ge 600x450 -me 0xff0f -title gridloop -ft h12,h24 " + PWAT + " @" +
                                 SAFRICA)
    {
    }
    size_t size() const { return output().size(); }
};

std::string xrun(const std::string &cmd)
{
    return zemtest::run("DISPLAY=" + xtest::server().name() + " " + cmd + " 2>/dev/null");
}

// The window's id once it is mapped with its title, "" after 60 s.
std::string loop_window()
{
    for (int t = 0; t < 60000; t += 50) {
        std::string id = xrun("xdotool search --name '^gridloop'");
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// Both frames' titles seen while the frames loop, each frame's capture
// mostly filled by its time's bands and drawn for the window's size;
// false after 60 s.
bool both_frames_shown(const std::string &win)
{
    bool seen[2] = {false, false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(seen[0] && seen[1]) && std::chrono::steady_clock::now() < deadline) {
        std::string name = xrun("xdotool getwindowname " + win);
        for (int f = 0; f < 2; f++) {
            if (seen[f] || name.find(zemtest::cat("[", std::to_string(f), "]")) == std::string::npos) continue;
            if (system(("DISPLAY=" + xtest::server().name() + " xwd -silent -nobdrs -id " + win + " -out f.xwd")
                           .c_str()) != 0)
                continue;
            imgtest::Rgb img = imgtest::parse_pnm(zemtest::run("xwdtopnm f.xwd 2>/dev/null"));
            long lit = 0;
            for (int y = 0; y < img.height; y++)
                for (int x = 0; x < img.width; x++) lit += img.at(x, y, 0) + img.at(x, y, 1) + img.at(x, y, 2) > 0;
            /* the bottom row lies in the label strip below the plot box
             * only when the frame was drawn for the window's size */
            long bottom = 0;
            for (int x = 0; x < img.width && img.height > 0; x++)
                bottom += img.at(x, img.height - 1, 0) + img.at(x, img.height - 1, 1) + img.at(x, img.height - 1, 2) > 0;
            seen[f] = img.width > 0 && lit > static_cast<long>(img.width) * img.height / 2 && bottom < img.width / 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return seen[0] && seen[1];
}

}  // namespace

// The held plot loops its two frames; the value readout answers "v-Alt"
// through the driver's event handler, and a resize redraws both times,
// which loop on.
TEST(GridPlot, ResizeRedrawsEveryFrameStillLooping)
{
    if (!ready() || !zemtest::have("xdotool") || !zemtest::have("xwd") || !zemtest::have("xwdtopnm")) GTEST_SKIP();
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    HeldLoop h(dir);
    std::string win = loop_window();
    ASSERT_FALSE(win.empty()) << zemtest::read_file(dir + "/err");
    EXPECT_TRUE(both_frames_shown(win));
    size_t from = h.size();
    xrun("xdotool mousemove --window " + win + " 300 200 key --window " + win + " alt+v");
    EXPECT_TRUE(h.wait_for("Lat:", from, 30000)) << zemtest::read_file(dir + "/err");
    xrun("xdotool windowsize " + win + " 400 300");
    from = h.size();
    xrun("xdotool mousemove --window " + win + " 100 100 key --window " + win + " alt+v");
    EXPECT_TRUE(h.wait_for("Lat:", from, 30000));
    std::string geometry = xrun("xdotool getwindowgeometry " + win);
    EXPECT_NE(geometry.find("400x300"), std::string::npos) << geometry;
    EXPECT_TRUE(both_frames_shown(win));
}

namespace {

struct Readout {
    float lat = 0, lon = 0, col = -1, row = -1;
    std::map<std::string, float> values;
};

// The readout lines printed from `from` on: position, then one line per
// plotted grid ("Var:      t - Grid:  51.17, 21.82 = -26.15") or vector
// ("Var:   wind - Grid:  51.17, 21.82 =  19.85, 14.84").
Readout parse_readout(const std::string &text)
{
    Readout r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Lat:", 0) == 0) std::sscanf(line.c_str(), "Lat: %f Lon: %f", &r.lat, &r.lon);
        char var[16];
        float c, w, v, v2;
        const int n = std::sscanf(line.c_str(), "Var: %15s - Grid: %f, %f = %f, %f", var, &c, &w, &v, &v2);
        if (n >= 4) {
            r.values[var] = v;
            r.col = c;
            r.row = w;
        }
        if (n == 5) {
            /* a vector's components */
            r.values[std::string(var) + ".u"] = v;
            r.values[std::string(var) + ".v"] = v2;
        }
    }
    return r;
}

}  // namespace

// "v-Alt" over Chicago O'Hare (KORD, grid column 59.55, row 29.96 from
// the north: proj +proj=lcc +lat_1=25 +lat_2=25 +lat_0=25 +lon_0=265
// +R=6371229 from the first point 12.19 N 226.541 E, 81271 m spacing)
// reads eta's 500 hPa temperature -22.15 C, height 5510-5530 gpm and
// winds u 25.3-31.1 kt, v 17.5-19.4 kt (the four grid values around).  The
// pixel is found from two readouts elsewhere, the grid being linear in
// the window.
TEST(GridPlot, ReadoutAtChicago)
{
    if (!ready() || !std::filesystem::exists(ETA) || !zemtest::have("xdotool")) GTEST_SKIP();
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::Held h(dir, "env zemfile=" + zemtest::shell_word(zemtest::data_path("")) +
                             " ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + xtest::server().name() + " " +
                             zemtest::shell_word(HELPER) + " -de d -ge 900x700 -me 0xff0f -title kordplot" +
                             " -ft h24 -pd " + ETA_DOMAIN +
                             " -va 'time:p500:t[C:cf:in=2:bar],time:p500:z[:ln:in=60],time:p500:wind<u,v>[kt:barb]' @" +
                             ETA);
    std::string win;
    for (int t = 0; t < 60000 && win.empty(); t += 50) {
        win = xrun("xdotool search --name '^kordplot'");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(win.empty()) << zemtest::read_file(dir + "/err");
    win = win.substr(0, win.find('\n'));
    // a key pressed before the window serves its events may be lost: the
    // readout is asked again until it answers
    auto read_at = [&](float px, float py) {
        size_t from = h.output().size();
        bool answered = false;
        for (int tries = 0; tries < 6 && !answered; tries++) {
            xrun("xdotool mousemove --window " + win + " " + std::to_string(static_cast<int>(std::lround(px))) +
                 " " + std::to_string(static_cast<int>(std::lround(py))) + " key --window " + win + " alt+v");
            answered = h.wait_for("Var:   wind", from, 10000);
        }
        EXPECT_TRUE(answered);
        std::string text = h.output().substr(from);
        /* the last answer, when an earlier try was answered late */
        return parse_readout(text.substr(text.rfind("Lat:") == std::string::npos ? 0 : text.rfind("Lat:")));
    };
    Readout a = read_at(300, 200), b = read_at(600, 450);
    ASSERT_GT(std::fabs(b.col - a.col), 1);
    ASSERT_GT(std::fabs(b.row - a.row), 1);
    const float px = 300 + (59.55f - a.col) * 300 / (b.col - a.col);
    const float py = 200 + (29.96f - a.row) * 250 / (b.row - a.row);
    Readout k = read_at(px, py);
    EXPECT_NEAR(k.col, 59.55, 0.1);
    EXPECT_NEAR(k.row, 29.96, 0.1);
    EXPECT_NEAR(k.lat, 41.98, 0.1);
    EXPECT_NEAR(k.lon, -87.92, 0.15);
    EXPECT_NEAR(k.values["t"], -22.15, 0.1);
    EXPECT_GE(k.values["z"], 5510);
    EXPECT_LE(k.values["z"], 5530);
    // the winds in knots, grid-relative as read
    EXPECT_GE(k.values["wind.u"], 25.3);
    EXPECT_LE(k.values["wind.u"], 31.1);
    EXPECT_GE(k.values["wind.v"], 17.5);
    EXPECT_LE(k.values["wind.v"], 19.4);
}
