// Real data of Debian's python-grib-doc: the 500 hPa heights of eta.grb
// and of the GFS file contoured by helper_contour in batch mode onto the
// text metafile (grid indices, transform 3): band areas and line lengths
// beside matplotlib's (tests/fixtures/contour/reference.txt), every
// segment on its level, the corner labels, the highs and lows beside the
// reference search's; every plot type rendered by Ghostscript on the
// grid's own and a polar stereographic domain; bad inputs through the
// whole plot.
#include "cont_util.h"
#include "graphics/image_util.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace conttest;

namespace {

const std::string ETA_GH = "#104", GFS_GH = "#99";

std::map<std::string, std::vector<double>> reference()
{
    std::map<std::string, std::vector<double>> ref;
    std::istringstream in(zemtest::read_file(zemtest::fixture("contour/reference.txt")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key.find("_mark") != std::string::npos) continue;
        double a, b, c;
        w >> a >> b;
        if (w >> c) ref[key].push_back(c);
        else ref[key].push_back(b);
    }
    return ref;
}

// The highs and lows of the reference search (lines "gfs_mark H 5902.37
// 94 22"), with the value as the number it is.
std::vector<Mark> reference_marks(const std::string &key)
{
    std::vector<Mark> out;
    std::istringstream in(zemtest::read_file(zemtest::fixture("contour/reference.txt")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string k, kind, value;
        float x = 0, y = 0;
        if (w >> k >> kind >> value >> x >> y && k == key) out.push_back({kind, value, {x, y}});
    }
    return out;
}

// Whether the marks drawn are the reference's: kind and place, and the
// value to its printed digits.
void expect_reference_marks(const std::vector<Mark> &drawn, const std::string &key)
{
    std::vector<Mark> want = reference_marks(key);
    EXPECT_EQ(drawn.size(), want.size()) << key;
    for (const Mark &w : want) {
        bool found = false;
        for (const Mark &d : drawn)
            found |= d.kind == w.kind && d.at.x == w.at.x && d.at.y == w.at.y &&
                     std::fabs(std::stof(d.value) - std::stof(w.value)) <= 0.51f;
        EXPECT_TRUE(found) << key << " " << w.kind << " " << w.value << " at " << w.at.x << "," << w.at.y;
    }
}

// Band areas by fill colour, in the palette's order from the lowest band.
std::vector<double> band_areas(const std::vector<Rec> &recs, int bands)
{
    std::vector<double> areas(static_cast<size_t>(bands), 0);
    for (const Rec &r : of_kind(recs, 'F', 3))
        for (int k = 0; k < bands; k++)
            if (r.color == CLR_get_ind(PALETTE[k % 15])) areas[static_cast<size_t>(k)] += painted_area(r);
    return areas;
}

}  // namespace

TEST(ContReal, EtaFilled)
{
    EXAMPLES_OR_SKIP();
    zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    HelperRun r = contour("-ba -pl cf -in 70 -de m,eta.meta -gn '" + ETA_GH + "' " + ETA);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Rec> recs = read_meta("eta.meta");
    std::vector<std::string> labels = texts(recs, 1);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "INTERVAL:  70.0"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "LO: 5017.0  HI: 5915.0"), labels.end());

    std::vector<double> mpl = reference()["eta_area"];
    ASSERT_EQ(mpl.size(), 14u);
    std::vector<double> areas = band_areas(recs, 14);
    double total = 0;
    for (size_t k = 0; k < 14; k++) {
        EXPECT_NEAR(areas[k], mpl[k], 0.01) << "band from " << 4970 + 70 * k;
        total += areas[k];
    }
    EXPECT_NEAR(total, 92.0 * 64.0, 1e-3);

    // highs and lows: none on the edges, where half a window marked six;
    // the two plateau highs, 5901 (2 points) and 5915 (7 points), once
    // each at their middles: (15, 18) and (81, 12)
    expect_reference_marks(marks(recs), "eta_mark");
}

TEST(ContReal, EtaLinesLieOnTheirLevels)
{
    EXAMPLES_OR_SKIP();
    zemtest::enter_scratch_dir();
    HelperRun r = contour("-ba -pl ln -in 70 -de m,eta.meta -gn '" + ETA_GH + "' " + ETA);
    ASSERT_EQ(r.status, 0) << r.err;
    Field f = read_field(ETA, 104);
    ASSERT_EQ(f.nx, 93);
    std::vector<Rec> lines = of_kind(read_meta("eta.meta"), 'L', 3);
    size_t points = 0;
    for (const Rec &l : lines) points += l.pts.size();
    ASSERT_GT(points, 1000u);
    int off = 0;
    for (const Rec &l : lines)
        for (const Gpt &p : l.pts) {
            float v = edge_value(f, p);
            float level = 4970 + 70 * std::round((v - 4970) / 70);
            off += !(std::fabs(v - level) <= 0.01f);
        }
    EXPECT_EQ(off, 0);
}

TEST(ContReal, GfsLinesAreasAndMarks)
{
    EXAMPLES_OR_SKIP();
    zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    Field f = read_field(GFS, 99);
    ASSERT_EQ(f.nx, 144);
    std::map<std::string, std::vector<double>> ref = reference();

    HelperRun r = contour("-ba -pl ln -in 80 -de m,lines.meta -gn '" + GFS_GH + "' " + GFS);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Rec> recs = read_meta("lines.meta");
    std::vector<double> length(14, 0);
    for (const Rec &l : of_kind(recs, 'L', 3)) {
        float v = edge_value(f, l.pts[0]);
        int k = static_cast<int>(std::lround((v - 4880) / 80));
        ASSERT_TRUE(k >= 0 && k < 14) << v;
        for (size_t m = 1; m < l.pts.size(); m++)
            length[static_cast<size_t>(k)] += std::hypot(l.pts[m].x - l.pts[m - 1].x, l.pts[m].y - l.pts[m - 1].y);
    }
    for (size_t k = 0; k < 14; k++)
        EXPECT_NEAR(length[k], ref["gfs_length"][k], 0.001 * ref["gfs_length"][k] + 1e-6) << 4880 + 80 * k;

    // the reference search's highs and lows: a 11 x 11 window on this
    // 144 x 73 grid, none on the outer five rows and columns
    expect_reference_marks(marks(recs), "gfs_mark");

    r = contour("-ba -pl cf -in 80 -de m,fills.meta -gn '" + GFS_GH + "' " + GFS);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> areas = band_areas(read_meta("fills.meta"), 13);
    double total = 0;
    for (size_t k = 0; k < 13; k++) {
        EXPECT_NEAR(areas[k], ref["gfs_area"][k], 0.05) << 4880 + 80 * k;
        total += areas[k];
    }
    EXPECT_NEAR(total, 10296, 1e-3);
}

namespace {

// Half a unit in the last digit of a number written with an exponent
// ("4.0e-06": 5e-08).
double half_unit(const std::string &text)
{
    const size_t e = text.find('e'), dot = text.find('.');
    const int decimals = dot == std::string::npos || dot > e ? 0 : static_cast<int>(e - dot - 1);
    return 0.5 * std::pow(10.0, std::stoi(text.substr(e + 1)) - decimals);
}

}  // namespace

// An ozone mixing ratio, 1.4e-7 to 7.2e-6 kg/kg (gfs.grb's 50 hPa field):
// the corner labels, the contour labels and the values of the highs and
// lows keep their significant digits, where every one read 0 (96 texts).
// A label is its level, k intervals from 0, to its last digit; a high or
// low the value at its point.
TEST(ContReal, TinyFieldLabelsKeepTheirDigits)
{
    EXAMPLES_OR_SKIP();
    zemtest::enter_scratch_dir();
    const std::string gfs = EXAMPLES + "gfs.grb";
    Field f = read_field(gfs, 26);
    ASSERT_EQ(f.nx, 144);
    const float lo = *std::min_element(f.v.begin(), f.v.end()), hi = *std::max_element(f.v.begin(), f.v.end());
    ASSERT_LT(hi, 1e-5f);
    HelperRun r = contour("-ba -pl ln -de m,oz.meta -gn '#26' " + gfs);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Rec> recs = read_meta("oz.meta");
    std::vector<std::string> corner = texts(recs, 1);
    EXPECT_NE(std::find(corner.begin(), corner.end(), "LO: 1.42e-07  HI: 7.17e-06"), corner.end());
    EXPECT_NE(std::find(corner.begin(), corner.end(), "INTERVAL: 5.0e-07"), corner.end());

    const double interval = (static_cast<double>(hi) - lo) / 14;   // the automatic interval, 15 colours
    std::vector<std::string> in_plot = texts(recs, 3);
    int labels = 0;
    for (size_t k = 0; k < in_plot.size(); k++) {
        const std::string &t = in_plot[k];
        if (t == "H" || t == "L" || (k > 0 && (in_plot[k - 1] == "H" || in_plot[k - 1] == "L"))) continue;
        labels++;
        ASSERT_NE(t.find('e'), std::string::npos) << t;
        const double v = std::stod(t);
        EXPECT_NEAR(v, std::round(v / interval) * interval, half_unit(t)) << t;
        EXPECT_GT(v, 0) << t;
    }
    EXPECT_GT(labels, 20);
    const std::vector<Mark> m = marks(recs);
    ASSERT_GT(m.size(), 5u);
    for (const Mark &mk : m) {
        const float at = f.at(static_cast<int>(mk.at.x), static_cast<int>(mk.at.y));
        EXPECT_NEAR(std::stod(mk.value), at, half_unit(mk.value)) << mk.kind << " " << mk.value;
    }
}

// Every plot type with and without the bar, on the grid's own and on a
// polar stereographic domain, rendered by Ghostscript.
class ContGhostscript : public testing::TestWithParam<const char *> {};

TEST_P(ContGhostscript, Renders)
{
    EXAMPLES_OR_SKIP();
    if (!zemtest::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    int n = 0;
    for (const char *bar : {"", "bar"})
        for (const char *domain : {"", "ps,50,-100,50,40,0.8,0.8"}) {
            std::string ps = "plot" + std::to_string(n++) + ".ps";
            std::string args = "-ba -pl " + std::string(GetParam()) + " -in 70 -de p," + ps + " -gn '" + ETA_GH + "'";
            if (bar[0]) args += " -pp bar";
            if (domain[0]) args += " -pd " + std::string(domain);
            HelperRun r = contour(args + " " + ETA);
            ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
            std::string text = zemtest::read_file(ps);
            EXPECT_GT(text.size(), 1000u) << args;
            for (const char *bad : {"nan", "inf", "NAN", "INF"})
                EXPECT_EQ(text.find(bad), std::string::npos) << args << ": " << bad;
            int st = 0;
            std::string err =
                zemtest::run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r30 -sOutputFile=/dev/null " + ps + " 2>&1", &st);
            EXPECT_EQ(st, 0) << args;
            EXPECT_EQ(err, "") << args;
        }
}

INSTANTIATE_TEST_SUITE_P(Types, ContGhostscript, testing::Values("ln", "dln", "ndln", "cf", "lcf", "value"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

namespace {

// A small grid saved as an own text grid file; values from the south.
void save_grid(const std::string &name, int nx, int ny, const std::vector<float> &values)
{
    Grid g(nx, ny, values, PROJ_latlon);
    g.rep.domain.clat = 40;
    g.rep.domain.clon = -100;
    std::snprintf(g.rep.info, sizeof(g.rep.info), "test grid");
    g.rep.source = 7;
    GRD_info info{};
    GRD_set_info(&info, &g.rep.date, &g.rep.domain);
    GRD_save_file(name.c_str(), g.get(), &info, GFILE_text);
}

}  // namespace

// Bad input through the whole plot under the sanitizers: each gives its
// message or the stated default, and the metafile holds only numbers.
TEST(ContReal, BadInputs)
{
    std::string dir = zemtest::enter_scratch_dir();
    RES_put("grid_path", dir.c_str());
    std::vector<float> ramp, constant(12, 5), missing(12, M), holes;
    for (int k = 0; k < 12; k++) ramp.push_back(static_cast<float>(k * k));
    // 6 x 4 points, NaN in the south-west corner, infinity in the north-east
    for (int k = 0; k < 24; k++) holes.push_back(static_cast<float>(k % 6 + 3 * (k / 6)));
    holes[0] = NAN;
    holes[23] = INFINITY;
    save_grid("ramp.zgrd", 4, 3, ramp);
    save_grid("constant.zgrd", 4, 3, constant);
    save_grid("missing.zgrd", 4, 3, missing);
    save_grid("holes.zgrd", 6, 4, holes);
    std::string many, full;
    for (int k = 0; k < 300; k++) many += std::to_string(k) + ":" + std::to_string(2 + k % 8) + "\n";
    for (int k = 0; k < 256; k++) full += std::to_string(k) + ":" + std::to_string(2 + k % 8) + "\n";
    zemtest::write_file("many.lev", many);
    zemtest::write_file("full.lev", full);
    zemtest::write_file("empty.lev", "");

    struct Row {
        const char *name, *args, *grid, *message;   // message "": none
        int fills;                                   // fill records, -1: any
        double area = -1;                            // their area, -1: any
    };
    const Row rows[] = {
        {"all missing", "-pl cf", "missing", "No data to contour", 0},
        {"constant: one band, one fill", "-pl lcf", "constant", "", 1, 6},
        {"NaN and infinity are missing: 13 of 15 cells", "-pl lcf", "holes", "", -1, 13},
        {"in=0: the automatic interval", "-pl cf -fm in=0", "ramp", "", -1},
        {"levels that do not rise", "-pl cf -cof 0:red,0:blue,10:green", "ramp", "contour levels must rise", -1},
        {"in=1e-9", "-pl ln -fm in=1e-9", "ramp", "more than 10000 levels", 0},
        {"in=nan", "-pl cf -fm in=nan", "ramp", "Invalid format item: in=nan (the command line)\n", -1},
        {"in=2x", "-pl cf -fm in=2x", "ramp", "Invalid format item: in=2x (the command line)\n", -1},
        {"conmin=1O", "-pl cf -pp conmin=1O", "ramp", "Invalid plot parameter: conmin=1O (the command line)\n", -1},
        {"cb=1e20", "-pl cf -fm cb=1e20", "ramp", "No usable levels", 0},
        {"300-line level file", "-pl cf -cof DIR/many.lev", "ramp", "more than 256", -1},
        {"256-line level file", "-pl cf -cof DIR/full.lev", "ramp", "", -1},
        {"empty level file", "-pl cf -cof DIR/empty.lev", "ramp", "", -1},
        {"unreadable level file", "-pl cf -cof DIR/none.lev", "ramp", "Unable to read contour level file", -1},
        {"sk=0", "-pl value -fm sk=0", "ramp", "", 0},
        {"lab=-25", "-pl ln -pp lab=-25", "ramp", "", 0},
        {"bare fill", "-pl cf -pp fill", "ramp", "", -1},
        {"%s", "-pl value -fm %s", "ramp", "invalid number format %s", 0},
        {"%500f", "-pl value -fm %500f", "ramp", "", 0},
    };
    for (const Row &r : rows) {
        std::string args = r.args;
        for (size_t p; (p = args.find("DIR")) != std::string::npos;) args.replace(p, 3, dir);
        HelperRun run = contour("-ba -in 10 -de m,out.meta " + args + " " + r.grid + ".zgrd");
        // a number of the configuration that is not one ends the run 13
        const bool refused = std::string(r.message).find("Invalid ") == 0;
        EXPECT_EQ(run.status, refused ? ZEM_STATUS_DAMAGED : 0) << r.name << "\n" << run.err;
        if (r.message[0]) {
            EXPECT_NE(run.err.find(r.message), std::string::npos) << r.name << "\n" << run.err;
        } else {
            EXPECT_EQ(run.err, "") << r.name;
        }
        std::vector<Rec> recs = read_meta("out.meta");
        for (const Rec &rec : recs)
            for (const Gpt &p : rec.pts) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << r.name;
            }
        std::string text = zemtest::read_file("out.meta");
        EXPECT_EQ(text.find("nan"), std::string::npos) << r.name;
        if (r.fills >= 0) {
            EXPECT_EQ(of_kind(recs, 'F', 3).size(), static_cast<size_t>(r.fills)) << r.name;
        }
        double a = 0;
        for (const Rec &f : of_kind(recs, 'F', 3)) a += painted_area(f);
        if (r.area >= 0) {
            EXPECT_NEAR(a, r.area, 1e-4) << r.name;
        }
        if (std::string(r.grid) == "constant") {
            EXPECT_TRUE(of_kind(recs, 'L', 3).empty());
            EXPECT_TRUE(of_kind(recs, 'T', 3).empty());
        }
    }
}

// The interval asked for once the plot is open, standard input at its end:
// the plot is not written whole, so it is not kept and the run fails.
TEST(ContReal, EndOfInputAtThePromptKeepsNoPlot)
{
    zemtest::enter_scratch_dir();
    std::vector<float> ramp;
    for (int k = 0; k < 12; k++) ramp.push_back(static_cast<float>(k));
    save_grid("ramp.zgrd", 4, 3, ramp);
    HelperRun run = contour("-pl cf -de p,out.ps ramp.zgrd < /dev/null");
    EXPECT_EQ(run.status, ZEM_STATUS_OUTPUT) << run.err;
    EXPECT_NE(run.err.find("out.ps was not finished"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("out.ps"));
}

// The 2 m temperature filled band by band, each band's cells merged into
// one path, paints the picture the cell-by-cell fill painted (the
// fixture): Ghostscript at 100 dpi without anti-aliasing.  Where each
// pixel takes the fill that covers its centre, the two pictures are the
// same but for a thousandth of the pixels.  With Ghostscript's default
// rule a pixel that two fills touch takes the one painted last, so the
// pixels on band boundaries may differ too; each differing pixel takes a
// colour that the old picture has within two pixels of it.
TEST(ContReal, MergedFillPaintsTheCellByCellPicture)
{
    EXAMPLES_OR_SKIP();
    if (!zemtest::have("gs") || !zemtest::have("gzip")) GTEST_SKIP() << "no Ghostscript or gzip";
    zemtest::enter_scratch_dir();
    HelperRun r = contour("-ba -pl cf -pp lab=0 -de p,new.ps,color -gn '#9' " + ETA);
    ASSERT_EQ(r.status, 0) << r.err;
    zemtest::run("gzip -dc " + zemtest::shell_word(zemtest::fixture("contour/eta_t2_fill.ps.gz")) + " > old.ps");
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r100 -dTextAlphaBits=1 "
                           "-dGraphicsAlphaBits=1 -sOutputFile=-";
    auto share_differing = [](const imgtest::Rgb &a, const imgtest::Rgb &b) {
        long n = imgtest::differ(a, b);
        return n < 0 ? 1.0 : static_cast<double>(n) / (static_cast<double>(a.width) * a.height);
    };
    const std::string centres = gs + " -c '0 0 .setfilladjust2' -f";
    imgtest::Rgb old_centres = imgtest::netpbm(centres, "old.ps"), new_centres = imgtest::netpbm(centres, "new.ps");
    ASSERT_GT(old_centres.width, 500);
    EXPECT_LT(share_differing(old_centres, new_centres), 0.001);
    imgtest::Rgb old_img = imgtest::netpbm(gs, "old.ps"), new_img = imgtest::netpbm(gs, "new.ps");
    ASSERT_GT(old_img.width, 500);
    EXPECT_LT(share_differing(old_img, new_img), 0.0025);
    long off_boundary = 0;
    auto same = [&](int x, int y, int u, int v) {
        for (int c = 0; c < 3; c++)
            if (old_img.at(u, v, c) != new_img.at(x, y, c)) return false;
        return true;
    };
    for (int y = 0; y < old_img.height; y++)
        for (int x = 0; x < old_img.width; x++) {
            if (same(x, y, x, y)) continue;
            bool near = false;
            for (int v = std::max(0, y - 2); v <= std::min(old_img.height - 1, y + 2) && !near; v++)
                for (int u = std::max(0, x - 2); u <= std::min(old_img.width - 1, x + 2) && !near; u++)
                    near = same(x, y, u, v);
            off_boundary += !near;
        }
    EXPECT_EQ(off_boundary, 0);
    // and the file: one fill a band instead of one a cell piece
    std::string text = zemtest::read_file("new.ps");
    EXPECT_EQ(text.find("%%FA:"), std::string::npos);
    EXPECT_LT(text.size(), zemtest::read_file("old.ps").size() / 2);
}
