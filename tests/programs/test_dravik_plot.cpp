// dravik's diagrams end to end: the plot-type loop with piped menu
// answers, batch runs, and the real sounding of the bundled model file
// drawn to the text metafile (world coordinates checked) and to
// PostScript (rendered by Ghostscript).
#include "testutil.h"
#include "dravik_run.h"
#include "meta_read.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using metatest::Meta;
using metatest::read_meta;
using metatest::window_of;

std::string scratch()
{
    char templ[] = "/tmp/zemplot.XXXXXX";
    return mkdtemp(templ);
}

bool near_point(const Meta &r, float x, float y, float tol)
{
    for (auto [px, py] : r.pts)
        if (std::fabs(px - x) < tol && std::fabs(py - y) < tol) return true;
    return false;
}

}  // namespace

TEST(DravikPlot, MenuByPipedAnswers)
{
    std::string dir = scratch();
    DravikRun r = run_dravik(model_args({"-de", "m,plot.meta"}), "stuve\n0\n", true, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, "Type of sounding plot"), 2u);
    for (const char *row : {"New station", "Skew T log P", "Emagram", "Tephigram", "Rotated Tephigram", "Stuve",
                            "Hodograph"})
        EXPECT_NE(r.out.find(row), std::string::npos) << row;
    EXPECT_EQ(count_of(r.out, "Enter the plot type: "), 2u);
    // the Stuve diagram: -80 .. 40 C, 1050 .. 100 hPa
    auto meta = read_meta(dir + "/plot.meta");
    const Meta *win = window_of(meta, 2);
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(win->nums.size(), 5u);
    EXPECT_NEAR(win->nums[1], -80, 1e-4);
    EXPECT_NEAR(win->nums[3], 40, 1e-4);
    EXPECT_NEAR(win->nums[2], -std::pow(1050.0, 0.285714), 1e-3);
    EXPECT_NEAR(win->nums[4], -std::pow(100.0, 0.285714), 1e-3);
    std::filesystem::remove_all(dir);

    // an answer that matches no row, and the exit row, end the run with 0
    for (const char *answer : {"xyz\n", "-1\n"}) {
        std::string d = scratch();
        DravikRun e = run_dravik(model_args({"-de", "m,plot.meta"}), answer, true, d);
        EXPECT_EQ(e.status, 0) << answer;
        EXPECT_FALSE(std::filesystem::exists(d + "/plot.meta")) << answer;
        std::filesystem::remove_all(d);
    }
}

TEST(DravikPlot, PlotTypeResource)
{
    // batch mode without a plot type draws the skew-T
    struct Case {
        const char *type;
        bool drawn;
        float x_min, x_max;
    } cases[] = {{"none", false, 0, 0}, {"hodo", true, -150, 150}, {"teph", true, -40, 60}, {"", true, -50, 50}};
    for (const Case &c : cases) {
        std::string dir = scratch();
        std::vector<std::string> args = {"-ba", "-de", "m,plot.meta"};
        if (c.type[0]) args.insert(args.end(), {"-pl", c.type});
        DravikRun r = run_dravik(model_args(args), "", true, dir);
        EXPECT_EQ(r.status, 0) << c.type << r.err;
        ASSERT_EQ(std::filesystem::exists(dir + "/plot.meta"), c.drawn) << c.type;
        if (c.drawn) {
            auto meta = read_meta(dir + "/plot.meta");
            const Meta *win = window_of(meta, 2);
            ASSERT_NE(win, nullptr);
            EXPECT_NEAR(win->nums[1], c.x_min, 1e-3) << c.type;
            EXPECT_NEAR(win->nums[3], c.x_max, 1e-3) << c.type;
        }
        std::filesystem::remove_all(dir);
    }
}

// A configured plot type draws for the first forecast time only.
TEST(DravikPlot, OnlyTheFirstForecastTimeIsDrawn)
{
    if (system("command -v grib_set >/dev/null 2>&1") != 0) GTEST_SKIP() << "ecCodes tools missing";
    std::string dir = scratch();
    std::string model = zemtest::shell_word(MODEL + "/gfs_11011012.grb");
    ASSERT_EQ(system(("grib_set -s forecastTime=126 " + model + " " + dir + "/t126.grb && cat " + model + " " +
                      dir + "/t126.grb > " + dir + "/two.grb")
                         .c_str()),
              0);
    DravikRun r = run_dravik({"-id", "40.0,-90.0", "-pp", "nopage", "-pl", "skewt", "-de", "m,plot.meta",
                              "@" + dir + "/two.grb"},
                             "h120\nh126\n0\n", true, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, "Date: "), 2u) << r.out;
    EXPECT_EQ(count_of(r.out, "Creating metafile"), 1u) << r.out;
    std::filesystem::remove_all(dir);
}

TEST(DravikPlot, RealSoundingOnTheSkewT)
{
    std::string dir = scratch();
    DravikRun r = run_dravik(model_args({"-ba", "-de", "m,skewt.meta"}), "", true, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto meta = read_meta(dir + "/skewt.meta");
    bool title = false;
    for (const Meta &m : meta) title = title || (m.key == "TE" && m.text == "40.0,-90.0 Sounding");
    EXPECT_TRUE(title);

    // the temperature curve: 253.70 K at 500 hPa, x 9.235 (0.5923 across)
    const Meta *curve = nullptr;
    for (const Meta &m : meta)
        if (m.key == "PL" && m.stage == "Sounding" && m.tran == 2 && !curve) curve = &m;
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(near_point(*curve, 9.235f, -6.2146f, 2e-3));
    const Meta *win = window_of(meta, 2);
    EXPECT_NEAR((9.235f - win->nums[1]) / (win->nums[3] - win->nums[1]), 0.5923, 1e-4);

    // the 500 hPa barb (60.7 kt from 299.5 degrees): one pennant and one barb
    const Meta *vp = nullptr;
    for (const Meta &m : meta)
        if (m.key == "VP" && m.nums[0] == 2) vp = &m;
    ASSERT_NE(vp, nullptr);
    float y1 = vp->nums[2] + (-std::log(500.0f) - win->nums[2]) / (win->nums[4] - win->nums[2]) *
                                 (vp->nums[4] - vp->nums[2]);
    // the column of barbs stands inside the frame by the reach of a barb
    float x1 = vp->nums[3] - 0.045f * std::hypot(1.12f, 0.5f);
    int staffs = 0, pennants = 0, barbs = 0;
    float dir500 = 299.5f * static_cast<float>(M_PI) / 180, size = 0.045f;
    float a = std::sin(dir500), b = std::cos(dir500);
    for (const Meta &m : meta) {
        if (m.stage != "Sounding" || m.tran != 1 || m.pts.size() < 2) continue;
        auto p0 = m.pts[0];
        if (m.key == "PL" && m.pts.size() == 2 && std::fabs(p0.first - x1) < 1e-4 && std::fabs(p0.second - y1) < 1e-4)
            staffs++;
        // barb lines leave the staff 0.12 and more from its tip
        float along = ((p0.first - x1) * a + (p0.second - y1) * b) / size;
        float off = ((p0.first - x1) * b - (p0.second - y1) * a) / size;
        if (std::fabs(off) > 1e-3 || along < 0.5f || along > 1.01f) continue;
        if (m.key == "FA") pennants++;
        if (m.key == "PL" && m.pts.size() == 2 && along < 0.99f) barbs++;
    }
    EXPECT_EQ(staffs, 1);
    EXPECT_EQ(pennants, 1);
    EXPECT_EQ(barbs, 1);
    std::filesystem::remove_all(dir);
}

TEST(DravikPlot, RealSoundingOnTheHodograph)
{
    std::string dir = scratch();
    DravikRun r = run_dravik(model_args({"-ba", "-pl", "hodo", "-de", "m,hodo.meta"}), "", true, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // the 500 hPa wind, u 27.16 and v -15.39 m/s, plotted where it blows
    bool found = false;
    for (const Meta &m : read_meta(dir + "/hodo.meta"))
        if (m.key == "PM" && m.stage == "Sounding" && near_point(m, 52.8f, -29.9f, 0.1f)) found = true;
    EXPECT_TRUE(found);
    EXPECT_NEAR((52.8 + 150) / 300, 0.676, 1e-3);
    EXPECT_NEAR((-29.9 + 150) / 300, 0.400, 1e-3);
    std::filesystem::remove_all(dir);
}

namespace {

// A text of the margins or the frame and its place in transform 1.
struct Placed {
    std::string text;
    float x, y;
};

// The texts written in transform 1, from the metafile's records or the
// comments PostScript keeps of them.
std::vector<Placed> texts_of(const std::string &file, bool ps)
{
    std::vector<Placed> out;
    if (!ps) {
        for (const Meta &m : read_meta(file))
            if (m.key == "TE" && m.tran == 1 && !m.pts.empty())
                out.push_back({m.text, m.pts[0].first, m.pts[0].second});
        return out;
    }
    std::istringstream in(zemtest::read_file(file));
    std::string line;
    while (std::getline(in, line)) {
        Placed p;
        int n = 0;
        if (std::sscanf(line.c_str(), "%%%%TE:%f %f %n", &p.x, &p.y, &n) == 2 && n > 0) {
            p.text = line.substr(static_cast<size_t>(n));
            out.push_back(p);
        }
    }
    return out;
}

bool is_height(const std::string &t)
{
    return t.size() > 2 && std::isdigit(static_cast<unsigned char>(t[0])) && t.substr(t.size() - 2) == " m";
}

bool is_number(const std::string &t)
{
    return t.find_first_of("0123456789") != std::string::npos &&
           t.find_first_not_of(" 0123456789") == std::string::npos;
}

}  // namespace

// The rotated tephigram of the bundled sounding, whose heights stand level
// with the curve: each device keeps the same height labels, a label stands
// clear of the one below it by half its height and more, and none stands in
// the row of a pressure of the left axis, where it would read as that
// pressure's height.
TEST(DravikPlot, RotatedTephigramHeightLabels)
{
    std::vector<std::string> kept[2];
    for (int ps : {0, 1}) {
        std::string dir = scratch();
        const std::string file = ps ? "r.ps" : "r.meta";
        DravikRun r =
            run_dravik(model_args({"-ba", "-pl", "rteph", "-de", (ps ? "p," : "m,") + file}), "", true, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<Placed> heights, axis;
        const std::vector<Placed> all = texts_of(dir + "/" + file, ps);
        for (const Placed &p : all)
            if (is_height(p.text)) heights.push_back(p);
        ASSERT_GE(heights.size(), 5u) << ps;
        for (const Placed &p : all)
            if (is_number(p.text) && p.x < heights[0].x - 0.015f) axis.push_back(p);
        ASSERT_GE(axis.size(), 4u) << ps;   // 500 .. 100 hPa
        for (size_t i = 0; i < heights.size(); i++) {
            kept[ps].push_back(heights[i].text);
            if (i > 0) {
                EXPECT_GE(heights[i].y - heights[i - 1].y, 1.5f * 0.012f) << heights[i].text << " " << ps;
            }
            // rows of 0.012 and 0.016 high, centred: apart by their half
            // heights, less the tenth of a height a row may reach into the next
            for (const Placed &a : axis)
                EXPECT_GE(std::fabs(heights[i].y - a.y), 0.0125f)
                    << heights[i].text << " beside " << a.text << " " << ps;
        }
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(kept[0], kept[1]);
}

// A parcel given below the ground of a mountain sounding (eta.grb at
// 42.8N 109.7W, its surface at 732 hPa), with its temperature and dew
// point or without: the tables say so with the surface's pressure and
// give no parcel index, the panel says so and no parcel curve is drawn.
TEST(DravikPlot, ParcelBelowTheGroundSaysSo)
{
    const std::string eta = "/usr/share/doc/python-grib-doc/examples/eta.grb";
    if (!std::filesystem::exists(eta)) GTEST_SKIP() << "eta.grb is not installed";
    for (const char *par : {"par=850:25:18", "par=850"}) {
        std::string dir = scratch();
        DravikRun r = run_dravik({"-ba", "-me", "out2", "-pl", "skewt", "-de", "m,p.meta", "-pp",
                                  std::string("nopage,") + par, "-id", "42.8,-109.7", "-ft", "h24", eta},
                                 "", true, dir);
        ASSERT_EQ(r.status, 0) << par << r.err;
        EXPECT_NE(r.out.find("\nParcel Indices\nParcel: 850 mb is below the ground (surface at 732 mb)\n"),
                  std::string::npos)
            << par << r.out;
        for (const char *row : {"CAPE (B+):", "Lift Cond Lev (LCL):", "Lev Free Conv (LFC):"})
            EXPECT_EQ(r.out.find(row), std::string::npos) << par << " " << row;
        std::vector<std::string> panel;
        int curves = 0;
        for (const Meta &m : read_meta(dir + "/p.meta")) {
            if (m.key == "TE" && m.stage == "Thermo Values") panel.push_back(m.text);
            curves += m.key == "PL" && m.stage == "Sounding" && m.tran == 2;
        }
        EXPECT_EQ(curves, 2) << par;   // the temperature and the dew point, no parcel
        const auto at = std::find(panel.begin(), panel.end(), "-PARCEL-");
        ASSERT_NE(at, panel.end()) << par;
        EXPECT_EQ(std::vector<std::string>(at + 1, std::find(at, panel.end(), "-WIND-")),
                  (std::vector<std::string>{"P:850 BG", "SFC:732"}))
            << par;
        std::filesystem::remove_all(dir);
    }
}

// Each plot to PostScript, complete when the batch run's parent has ended
// (the file device is closed before the run goes to the background), and
// rendered by Ghostscript without an error.
TEST(DravikPlot, EveryPlotToPostScript)
{
    bool gs = system("command -v gs >/dev/null 2>&1") == 0;
    for (const char *type : {"skewt", "stuve", "ema", "teph", "rteph", "hodo"}) {
        std::string dir = scratch();
        DravikRun r = run_dravik(model_args({"-ba", "-pl", type, "-de", "p,plot.ps"}), "", true, dir);
        ASSERT_EQ(r.status, 0) << type << r.err;
        std::string ps = zemtest::read_file(dir + "/plot.ps");
        ASSERT_GE(ps.size(), 1000u) << type;
        EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n") << type;
        for (const char *bad : {"nan", "inf", "NaN", "Inf"}) EXPECT_EQ(ps.find(bad), std::string::npos) << type;
        if (gs) {
            std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile=" + dir +
                              "/plot.png " + dir + "/plot.ps > " + dir + "/gs.out 2>&1";
            EXPECT_EQ(system(cmd.c_str()), 0) << type << zemtest::read_file(dir + "/gs.out");
            EXPECT_EQ(zemtest::read_file(dir + "/gs.out"), "") << type;
        }
        std::filesystem::remove_all(dir);
    }
}
