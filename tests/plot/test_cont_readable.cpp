// Contour plots read at a glance, on python-grib-doc's eta.grb and
// rotated_ll.grib1 through helper_contour, helper_gridplot and
// helper_rawplot onto the text metafile: more bands than colours keep the colours in order and
// the bar shows what the fill uses; a fine grid gets a readable number of
// highs and lows, each the extremum of its whole window; labels and marks
// stand wholly inside the plot box and clear of each other.
#include "cont_util.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace conttest;

namespace {

const std::string GRIDPLOT = ZEM_BINARY_DIR "/helper_gridplot";
const std::string ROTATED = EXAMPLES + "rotated_ll.grib1";
const std::string ETA_DOMAIN = "'lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271'";
// 2 m temperature in C filled, sea-level pressure in lines, 10 m winds
const std::string THREE_FIELDS =
    "-va 'time:a2:t[C:cf:in=2:bar],time:msl:prmsl[mb:ln:in=4],time:a10:wind<u,v>[kt:barb]'";

void use_tables()
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
}

// The place of a colour index in the default palette, -1 when none.
int palette_place(int color)
{
    for (int p = 0; p < 15; p++)
        if (CLR_get_ind(PALETTE[p]) == color) return p;
    return -1;
}

// The colour bar's boxes (the fills of transform 1) as palette places,
// from the lowest band.
std::vector<int> bar_places(const std::vector<Rec> &recs)
{
    std::vector<int> out;
    for (const Rec &r : of_kind(recs, 'F', 1)) out.push_back(palette_place(r.color));
    return out;
}

// The palette's colours in their order, each taken by one run of
// neighbouring bands and every one taken: no colour for two ranges.
void expect_in_order(const std::vector<int> &bar)
{
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), 0);
    EXPECT_EQ(bar.back(), 14);
    for (size_t k = 1; k < bar.size(); k++)
        EXPECT_TRUE(bar[k] == bar[k - 1] || bar[k] == bar[k - 1] + 1) << "band " << k << ": " << bar[k - 1] << " then "
                                                                    << bar[k];
}

}  // namespace

// 2 m temperature by 4 K: 17 bands from 236 K for 15 colours.  Cycling
// them painted 296-304 K in the colours of 236-244 K; now the colours run
// in order, and each fill polygon lies within the bands the bar shows in
// its colour.
TEST(ContReadable, MoreBandsThanColoursKeepTheirOrder)
{
    EXAMPLES_OR_SKIP();
    use_tables();
    HelperRun r = contour("-ba -pl cf -in 4 -pp bar -de m,t2.meta -gn '#9' " + ETA);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Rec> recs = read_meta("t2.meta");
    std::vector<int> bar = bar_places(recs);
    ASSERT_EQ(bar.size(), 17u);
    expect_in_order(bar);

    Field f = read_field(ETA, 9);
    ASSERT_EQ(f.nx, 93);
    size_t points = 0;
    int outside = 0;
    std::string first;
    for (const Rec &fill : of_kind(recs, 'F', 3)) {
        points += fill.pts.size();
        int place = palette_place(fill.color);
        auto lo = std::find(bar.begin(), bar.end(), place);
        ASSERT_NE(lo, bar.end()) << "fill colour " << fill.color << " is not on the bar";
        auto hi = std::find_if(lo, bar.end(), [place](int p) { return p != place; });
        float bottom = 236 + 4 * static_cast<float>(lo - bar.begin());
        float top = 236 + 4 * static_cast<float>(hi - bar.begin());
        for (const Gpt &p : fill.pts) {
            float v = edge_value(f, p);
            if (!(v >= bottom - 1e-3f && v <= top + 1e-3f)) {
                if (!outside++) first = std::to_string(v) + " in the colour of " + std::to_string(bottom) + "-" +
                                        std::to_string(top);
            }
        }
    }
    EXPECT_GT(points, 1000u);
    EXPECT_EQ(outside, 0) << first;
}

// The data plot's 2 m temperature from -38 C by 2: 33 bands, twice round
// the colours before; the fill uses only colours its bar shows.
TEST(ContReadable, DataPlotBarShowsTheFillsColours)
{
    EXAMPLES_OR_SKIP();
    if (access(GRIDPLOT.c_str(), X_OK) != 0) GTEST_SKIP() << "no helper_gridplot";
    use_tables();
    HelperRun r = contour("-ba -ft h24 -pd " + ETA_DOMAIN + " " + THREE_FIELDS + " -de m,three.meta @" + ETA, GRIDPLOT);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Rec> recs = read_meta("three.meta");
    std::vector<int> bar = bar_places(recs);
    ASSERT_EQ(bar.size(), 33u);
    expect_in_order(bar);
    std::vector<Rec> fills = of_kind(recs, 'F', 2);
    size_t points = 0;
    for (const Rec &fill : fills) points += fill.pts.size();
    EXPECT_GT(points, 1000u);
    for (const Rec &fill : fills) {
        int place = palette_place(fill.color);
        ASSERT_NE(std::find(bar.begin(), bar.end(), place), bar.end()) << "fill colour " << fill.color;
    }
}

// 2 m temperature on 496 x 372 points of 5 km: a 5 x 5 window marked
// 3,247 highs and lows.  The window grows to 43 x 43 points (radius 2 x
// the mean side 430 / 40), which leaves about 50 marks, each larger
// (smaller) than every other point of its whole window.
TEST(ContReadable, AFineGridGetsAReadableNumberOfHighsAndLows)
{
    EXAMPLES_OR_SKIP();
    use_tables();
    HelperRun r = contour("-ba -pl cf -de m,rot.meta " + ROTATED);
    ASSERT_EQ(r.status, 0) << r.err;
    Field f = read_field(ROTATED, 0);
    ASSERT_EQ(f.nx, 496);
    ASSERT_EQ(f.ny, 372);
    const int R = 21;
    std::vector<Mark> m = marks(read_meta("rot.meta"));
    EXPECT_GE(m.size(), 30u);
    EXPECT_LE(m.size(), 60u);
    for (const Mark &k : m) {
        const int i = static_cast<int>(k.at.x), j = static_cast<int>(k.at.y);
        ASSERT_TRUE(k.at.x == i && k.at.y == j) << "a mark off the grid points";
        ASSERT_TRUE(i >= R && i < f.nx - R && j >= R && j < f.ny - R) << k.kind << " at " << i << "," << j;
        const float v = f.at(i, j);
        EXPECT_NEAR(std::stof(k.value), v, 0.51f);
        int beyond = 0;
        for (int nj = j - R; nj <= j + R; nj++)
            for (int ni = i - R; ni <= i + R; ni++)
                beyond += k.kind == "H" ? f.at(ni, nj) > v : f.at(ni, nj) < v;
        EXPECT_EQ(beyond, 0) << k.kind << " " << k.value << " at " << i << "," << j;
    }
}

namespace {

// The texts a plot wrote in its plot box (transforms 2 and 3): every one
// wholly inside it, no two over each other; where rows may touch (labels
// set with the registry's own gap), a descender may reach a tenth of a
// row into the next.  Returns how many.
size_t expect_readable_texts(const std::string &meta, bool rows_may_touch = false)
{
    const std::string path = std::filesystem::absolute(meta).string();
    MetaPlot kernel(nullptr, "boxes.meta");   // in a scratch directory of its own
    std::vector<TextBox> boxes;
    for (const TextBox &b : meta_text_boxes(path))
        if (b.tran == 2 || b.tran == 3) boxes.push_back(b);
    int outside = 0, over = 0;
    for (size_t k = 0; k < boxes.size(); k++) {
        if (!inside(boxes[k].box, boxes[k].frame) && !outside++)
            ADD_FAILURE() << meta << ": \"" << boxes[k].text << "\" crosses the frame";
        for (size_t m = k + 1; m < boxes.size(); m++)
            if (overlap(boxes[k].box, boxes[m].box) &&
                (!rows_may_touch ||
                 std::min(boxes[k].box.y_max, boxes[m].box.y_max) - std::max(boxes[k].box.y_min, boxes[m].box.y_min) >
                     0.1f * std::min(boxes[k].box.y_max - boxes[k].box.y_min, boxes[m].box.y_max - boxes[m].box.y_min)) &&
                !over++)
                ADD_FAILURE() << meta << ": \"" << boxes[k].text << "\" over \"" << boxes[m].text << "\"";
    }
    EXPECT_EQ(outside, 0) << meta;
    EXPECT_EQ(over, 0) << meta;
    return boxes.size();
}

}  // namespace

// Labels inside the frame and apart, marks included: eta's 500 hPa
// heights by 60 m (labels at the first label column and beside the right
// frame read "100" for 5100), its 2 m temperature filled by 4 K ("284"
// over "292" at Chesapeake Bay), the marks and labels of the fine rotated
// grid, the three-field data plot with its pressure labels among the
// temperature's, and eta's 500 hPa heights at 2,855 stations gridded and
// contoured by the point-data plot, and the crowded station plot of the
// shipped database's international airports, its labels by the frame
// (Juneau's at the top) left out rather than cut.
TEST(ContReadable, LabelsStandInsideTheFrameAndApart)
{
    EXAMPLES_OR_SKIP();
    use_tables();
    const std::string rawplot = ZEM_BINARY_DIR "/helper_rawplot";
    struct Row {
        const char *meta;
        std::string helper, args;
        size_t least;                  // texts drawn at the least
        bool rows_may_touch = false;
    };
    const Row rows[] = {
        {"gh.meta", HELPER, "-pl ln -in 60 -gn '#104' " + ETA, 20},
        {"t2.meta", HELPER, "-pl cf -in 4 -gn '#9' " + ETA, 20},
        {"rot.meta", HELPER, "-pl cf " + ROTATED, 60},
        {"three.meta", GRIDPLOT, "-ft h24 -pd " + ETA_DOMAIN + " " + THREE_FIELDS + " @" + ETA, 40},
        {"raw.meta", rawplot,
         "-fp " + zemtest::shell_word(zemtest::data_path("")) + " -pd " + ETA_DOMAIN + " -pl ln -in 20 " +
             zemtest::shell_word(zemtest::fixture("pointdata/eta_gh500.raw")),
         20},
        {"stations.meta", ZEM_BINARY_DIR "/helper_mapplot",
         "-me out4 -fp " + zemtest::shell_word(zemtest::data_path("")) + " -pd " + ETA_DOMAIN + " -pr 3 ul:Stations", 50, true},
    };
    for (const Row &r : rows) {
        if (access(r.helper.c_str(), X_OK) != 0) continue;
        HelperRun run = contour("-ba -de m," + std::string(r.meta) + " " + r.args, r.helper);
        ASSERT_EQ(run.status, 0) << r.meta << "\n" << run.err;
        EXPECT_GE(expect_readable_texts(r.meta, r.rows_may_touch), r.least) << r.meta;
    }
}

namespace {

// The texts of each page of a PostScript file, in order.
std::vector<std::vector<std::string>> page_texts(const std::string &ps)
{
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream in(zemtest::read_file(ps));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("%%TE:", 0) == 0) pages.back().push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
        if (line == "showpage") pages.emplace_back();
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

}  // namespace

// Each frame of an animation is a drawing of its own: the second time of
// safrica.grib2's precipitable water keeps every label it has when drawn
// alone, none given up for the first frame's.
TEST(ContReadable, EachFrameKeepsItsOwnLabels)
{
    const std::string safrica = EXAMPLES + "safrica.grib2";
    if (access(GRIDPLOT.c_str(), X_OK) != 0 || !std::ifstream(safrica)) GTEST_SKIP() << "no helper or file";
    use_tables();
    const std::string request = " -va 'pwat[:cf:in=10]' @" + safrica;
    HelperRun r = contour("-ba -ft h24 -de p,one.ps" + request, GRIDPLOT);
    ASSERT_EQ(r.status, 0) << r.err;
    r = contour("-ba -ft h12,h24 -de p,two.ps" + request, GRIDPLOT);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> alone = page_texts("one.ps"), frames = page_texts("two.ps");
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GT(alone[0].size(), 20u);
    EXPECT_EQ(frames[1], alone[0]);
}
