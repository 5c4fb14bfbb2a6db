// The map plot through its test driver helper_mapplot: the eta model's
// Lambert domain with the North American map (corner reports, edge labels,
// PostScript rendered by Ghostscript, the window's PNG dump showing the map
// where the Hatteras vertex lies), the file-name words (marks, range
// circles, texts, the map items again) read back from the text metafile,
// range circles over a pole or without a radius, and the colour bar.
#include "testutil.h"
#include "meta_read.h"
#include "graphics/image_util.h"
#include "graphics/xtest.h"
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sys/wait.h>

using metatest::Meta;
using metatest::read_meta;

namespace {

const std::string ETA = "lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271";

std::string quote(const std::string &s) { return "'" + s + "'"; }

// Runs the driver in batch mode on the shipped tables and maps; its
// standard output, and the standard error in *err.
std::string mapplot(const std::string &args, int *status = nullptr, std::string *err = nullptr)
{
    std::string cmd = zemtest::shell_word(ZEM_BINARY_DIR "/helper_mapplot") + " -ba -fp " +
                      zemtest::shell_word(ZEM_SOURCE_DIR "/data") + " " + args +
                      " 2>err.txt";
    std::string out = zemtest::run(cmd, status);
    if (err) *err = zemtest::read_file("err.txt");
    return out;
}

bool has_driver() { return access((std::string(ZEM_BINARY_DIR) + "/helper_mapplot").c_str(), X_OK) == 0; }

}  // namespace

TEST(MapPlot, EtaDomainToPostScript)
{
    if (!has_driver() || !zemtest::have("gs")) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    int status = -1;
    std::string out = mapplot("-me out4 -de p,na.ps -pp lalo=10 -pd " + quote(ETA), &status);
    EXPECT_EQ(status, 0);
    for (const char *line : {"Up  Left:  -42.261, -92.945 Lat:   54.536 Lon: -152.855\n",
                             "Low Left:  -42.261,-144.958 Lat:   12.190 Lon: -133.459\n"})
        EXPECT_NE(out.find(line), std::string::npos) << out;
    std::string ps = zemtest::read_file("na.ps");
    EXPECT_EQ(ps.find("nan"), std::string::npos);
    EXPECT_EQ(ps.find("inf"), std::string::npos);
    std::string gs = zemtest::run("gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile=na.png na.ps 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << gs;
    EXPECT_TRUE(std::filesystem::exists("na.png"));
}

// The window's dump: the map colour lies where the Hatteras vertex of
// zem.map falls, 0.8047 across and 0.4050 up the plot box (the box found by
// its border).
// A map domain that leaves no window (a negative spacing, in every map
// projection; a centre on the far side of its globe) draws nothing and
// ends the run 43 as an invalid domain, where an empty page was written
// with success; a diagram's axis running upward is drawn.
TEST(MapPlot, DomainsWithoutAWindowAreRefused)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    const struct {
        const char *domain, *why;
    } rows[] = {
        {"ps,40,-90,25,17,-1.2,1.2", "spacing -1.2 below 0"},
        {"ll,40,-90,61,41,1,-1", "spacing -1 below 0"},
        {"merc,40,-90,25,17,-0.5,0.5", "spacing -0.5 below 0"},
        {"lamb:90:-95:25:25,40,-100,25,17,-0.8,0.8", "spacing -0.8 below 0"},
        {"ortho,40,-100,25,17,-1,-1", "spacing -1 below 0"},
        {"gnom,40,-100,25,17,-1,1", "spacing -1 below 0"},
        {"moll,0,0,25,17,-4,4", "spacing -4 below 0"},
        {"lambaz,45,10,25,17,-1,1", "spacing -1 below 0"},
        {"sat,0,-75,25,17,-2,2", "spacing -2 below 0"},
        {"40,-90,-1.2", "spacing -1.2 below 0"},
        {"ortho:0:0,0,180,25,17,1,1", "centre off the projection"},
    };
    for (const auto &row : rows) {
        int status = -1;
        std::string err;
        mapplot("-de p,m.ps -pd " + quote(row.domain), &status, &err);
        EXPECT_EQ(WEXITSTATUS(status), 43) << row.domain;
        EXPECT_EQ(err, zemtest::cat("DOM_decode: Invalid plot domain: ", row.why, "\nInvalid domain: ", row.domain,
                                    " (the command line)\n"));
        EXPECT_NE(access("m.ps", F_OK), 0) << row.domain;
    }
    int status = -1;
    std::string err;
    mapplot("-de p,m.ps -pd skewt,-40,1050,25,17,90,-950", &status, &err);
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(access("m.ps", F_OK), 0);
}

TEST(MapPlot, WindowDumpShowsTheMapAtHatteras)
{
    if (!has_driver() || !zemtest::have("pngtopnm")) GTEST_SKIP();
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    zemtest::enter_scratch_dir();
    int status = -1;
    mapplot("-de d -ge 900x700 -com red -cot white -pp png=na.png,lalo=10 -pd " + quote(ETA), &status);
    ASSERT_EQ(status, 0);
    imgtest::Rgb img = imgtest::parse_pnm(zemtest::run("pngtopnm na.png"));
    ASSERT_GT(img.width, 100);
    auto white = [&](int x, int y) { return img.at(x, y, 0) > 200 && img.at(x, y, 1) > 200 && img.at(x, y, 2) > 200; };
    auto red = [&](int x, int y) { return img.at(x, y, 0) > 200 && img.at(x, y, 1) < 80 && img.at(x, y, 2) < 80; };
    // the border: the outermost rows and columns mostly white
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < img.height; y++) {
        int n = 0;
        for (int x = 0; x < img.width; x++) n += white(x, y);
        if (n > img.width / 2) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    for (int x = 0; x < img.width; x++) {
        int n = 0;
        for (int y = 0; y < img.height; y++) n += white(x, y);
        if (n > img.height / 3) {
            if (left < 0) left = x;
            right = x;
        }
    }
    ASSERT_GE(top, 0);
    ASSERT_GE(left, 0);
    float hx = left + 0.8047f * (right - left), hy = bottom - 0.4050f * (bottom - top);
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; dy++)
        for (int dx = -2; dx <= 2 && !found; dx++) found = red(static_cast<int>(std::lround(hx)) + dx, static_cast<int>(std::lround(hy)) + dy);
    EXPECT_TRUE(found) << "box " << left << "," << top << " " << right << "," << bottom;
}

// The file-name words, in order, drawn to the text metafile.
TEST(MapPlot, WordsDrawMarksCirclesTextsAndTheMapAgain)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    std::string err;
    int status = -1;
    mapplot("-de m,w.meta -mf zem.map -pd " + quote(ETA) +
                " ul:Title mark:40:-100:itri mark:40:-100:17 range:40:-100:100 text:45:-110:Hi xy:0:-120:There MAP maps"
                " range:40:-100:-5 range:89.99:-100:300",
            &status, &err);
    EXPECT_EQ(status, 0);
    auto m = read_meta("w.meta");
    std::vector<int> markers;
    std::vector<std::string> texts, maps;
    std::vector<const Meta *> circles;
    for (const Meta &r : m) {
        if (r.key == "PM_TYPE") markers.push_back(static_cast<int>(r.nums[0]));
        if (r.key == "TE" && r.tran == 2) texts.push_back(r.text);
        if (r.key == "ME" && r.text.rfind("Map: ", 0) == 0) maps.push_back(r.text);
        if (r.key == "TE" && r.text == "Title") texts.push_back("label Title");
    }
    EXPECT_EQ(markers, (std::vector<int>{9, 17}));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Hi"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "There"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "label Title"), texts.end());
    // under the data, the word "MAP", over the data (nothing marked '+')
    EXPECT_EQ(maps, (std::vector<std::string>{"Map: zem.map", "Map: zem.map"}));
    EXPECT_NE(err.find("maps"), std::string::npos) << err;            // a data file
    EXPECT_NE(err.find("Invalid radius"), std::string::npos) << err;
    // the circles: 49 points about their centres (map pieces aside)
    Domain d{};
    DOM_init(&d);
    char buf[100];
    std::snprintf(buf, sizeof(buf), "%s", ETA.c_str());
    DOM_decode(buf, &d);
    MAP_domain(&d);
    auto circle_about = [&](float clat, float clon, float km) -> const Meta * {
        float cx, cy;
        MAP_tran(clat, clon, &cx, &cy);
        for (const Meta &r : m) {
            if (r.key != "PL" || r.pts.size() != 49) continue;
            bool all = true;
            for (auto [x, y] : r.pts) all = all && std::fabs(std::hypot(x - cx, y - cy) / (km / 100) - 1) < 0.2;
            if (all) return &r;
        }
        return nullptr;
    };
    // the last word's circle runs over the pole, folded back: no point
    // without a position reaches the file (the circle lies above the map)
    circles = {circle_about(40, -100, 185.2f)};
    ASSERT_NE(circles[0], nullptr);
    EXPECT_EQ(zemtest::read_file("w.meta").find("nan"), std::string::npos);
    EXPECT_EQ(circles[0]->pts.front(), circles[0]->pts.back());
    // the first circle's radius: 185.2 km north of 40 N is 1.6656 degrees
    float lat, lon;
    MAP_untran(circles[0]->pts[0].first, circles[0]->pts[0].second, &lat, &lon);
    EXPECT_NEAR(lat, 40 + 185.2 / 111.195, 1e-3);
    EXPECT_NEAR(lon, -100, 1e-3);
}

// A word whose numbers are garbled or cut is refused with its place, and
// so is a plot parameter: the rest of the plot is drawn and the run ends
// 0, as a word that names nothing does.
TEST(MapPlot, WordsWithGarbledNumbersAreRefused)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    std::string err;
    int status = -1;
    mapplot("-de m,w.meta -mf zem.map -pd " + quote(ETA) +
                " -pp lalo=5:1O mark:40:-100:1O mark:40:-100:itri range:40:-100:1OO text:4O:-110:Hi xy:0:-12O:There",
            &status, &err);
    EXPECT_EQ(WEXITSTATUS(status), ZEM_STATUS_DAMAGED);
    for (const char *w : {"Invalid plot parameter: lalo=5:1O (the command line)",
                          "MAP_plot: Invalid marker in mark:40:-100:1O (the command line)",
                          "MAP_plot: Invalid radius in range:40:-100:1OO (the command line)",
                          "MAP_plot: Invalid position in text:4O:-110:Hi (the command line)",
                          "MAP_plot: Invalid position in xy:0:-12O:There (the command line)"})
        EXPECT_NE(err.find(zemtest::cat(w, "\n")), std::string::npos) << w << "\n" << err;
    std::vector<int> markers;
    for (const Meta &r : read_meta("w.meta"))
        if (r.key == "PM_TYPE") markers.push_back(static_cast<int>(r.nums[0]));
    EXPECT_EQ(markers, std::vector<int>{9});
}

// Data words in a folder whose name holds ':', '-' and a blank: the
// metafile is replayed and the point-data file plotted by its field, with
// no doubt cast on its format.
TEST(MapPlot, DataWordsInAFolderWithColonsDashesAndBlanks)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    int status = -1;
    mapplot("-de m,hi.meta -pd " + quote(ETA) + " text:45:-110:Hi", &status);
    ASSERT_EQ(status, 0);
    const std::string dir = "a:b c-d";
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    std::filesystem::copy_file("hi.meta", dir + "/hi.meta");
    std::filesystem::copy_file(zemtest::fixture("pointdata/eta_gh500.raw"), dir + "/obs.raw");
    std::string err;
    mapplot("-de m,both.meta -pd " + quote(ETA) + " " + zemtest::shell_word(dir + "/hi.meta") + " " +
                zemtest::shell_word(dir + "/obs.raw-gh"),
            &status, &err);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err.find("may not be in raw format"), std::string::npos) << err;
    size_t hi = 0, heights = 0;
    for (const Meta &r : read_meta("both.meta")) {
        if (r.key != "TE" || r.tran != 2) continue;
        hi += r.text == "Hi";
        char *end = nullptr;
        const double v = std::strtod(r.text.c_str(), &end);
        heights += *end == '\0' && v > 4800 && v < 6000;
    }
    EXPECT_EQ(hi, 1u) << "the metafile replayed";
    EXPECT_GT(heights, 100u) << "the stations' heights drawn";
}

// A contour interval that is no number is refused with a message: the
// station values keep the colours of a plot without one.
TEST(MapPlot, IntervalThatIsNoNumberLeavesTheStationColours)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    std::filesystem::copy_file(zemtest::fixture("pointdata/eta_gh500.raw"), "obs.raw");
    auto colours = [](const std::string &meta) {
        std::vector<int> out;
        int colour = -1;
        for (const Meta &r : read_meta(meta)) {
            if (r.key == "TE_CLR" && !r.nums.empty()) colour = static_cast<int>(r.nums[0]);
            if (r.key == "TE" && r.tran == 2) out.push_back(colour);
        }
        return out;
    };
    int status = -1;
    std::string err;
    mapplot("-de m,plain.meta -pd " + quote(ETA) + " obs.raw", &status, &err);
    ASSERT_EQ(status, 0) << err;
    const std::vector<int> plain = colours("plain.meta");
    ASSERT_GT(plain.size(), 100u);
    for (const char *word : {"abc", "nan"}) {
        mapplot("-de m,x.meta -in '" + std::string(word) + "' -pd " + quote(ETA) + " obs.raw", &status, &err);
        EXPECT_EQ(status, 0) << word << "\n" << err;
        EXPECT_NE(err.find("RAW_plot_init: Invalid con_interval: " + std::string(word)), std::string::npos)
            << word << "\n" << err;
        EXPECT_EQ(colours("x.meta"), plain) << word;
    }
}

// With the colour bar on and its range given, the map plot draws the bar
// of the band colours below the plot, after the map.
TEST(MapPlot, ColourBarAfterTheMap)
{
    if (!has_driver()) GTEST_SKIP();
    zemtest::enter_scratch_dir();
    int status = -1;
    mapplot("-de m,bar.meta -mf zem.map -in 10 -pp bar=0:50 -pd " + quote(ETA), &status);
    EXPECT_EQ(status, 0);
    int boxes = 0;
    bool map = false, after_map = true;
    std::vector<std::string> texts;
    for (const Meta &r : read_meta("bar.meta")) {
        if (r.key == "ME" && r.text == "Map: zem.map") map = true;
        if (r.key == "FA" && r.tran == 1) {
            boxes++;
            after_map = after_map && map;
        }
        if (r.key == "TE" && r.tran == 1) texts.push_back(r.text.substr(r.text.find_first_not_of(' ')));
    }
    EXPECT_EQ(boxes, 6);                           // 0-10 ... 50-60
    EXPECT_TRUE(after_map);
    for (const char *t : {"0", "60"}) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}
