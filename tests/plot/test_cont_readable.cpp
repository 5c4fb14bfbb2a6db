// Contour plots read at a glance, on python-grib-doc's eta.grb through
// helper_contour and helper_gridplot onto the text metafile: more bands
// than colours keep the colours in order and the bar shows what the
// fill uses.
#include "cont_util.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace conttest;

namespace {

const std::string GRIDPLOT = ZEM_BINARY_DIR "/helper_gridplot";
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
    int fills = 0, outside = 0;
    std::string first;
    for (const Rec &fill : of_kind(recs, 'F', 3)) {
        fills++;
        int place = palette_place(fill.color);
        auto lo = std::find(bar.begin(), bar.end(), place);
        ASSERT_NE(lo, bar.end()) << "fill colour " << fill.color << " is not on the bar";
        auto hi = std::find_if(lo, bar.end(), [place](int p) { return p != place; });
        float bottom = 236 + 4 * static_cast<float>(lo - bar.begin()), top = 236 + 4 * static_cast<float>(hi - bar.begin());
        for (const Gpt &p : fill.pts) {
            float v = edge_value(f, p);
            if (!(v >= bottom - 1e-3f && v <= top + 1e-3f)) {
                if (!outside++) first = std::to_string(v) + " in the colour of " + std::to_string(bottom) + "-" +
                                        std::to_string(top);
            }
        }
    }
    EXPECT_GT(fills, 1000);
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
    EXPECT_GT(fills.size(), 1000u);
    for (const Rec &fill : fills) {
        int place = palette_place(fill.color);
        ASSERT_NE(std::find(bar.begin(), bar.end(), place), bar.end()) << "fill colour " << fill.color;
    }
}
