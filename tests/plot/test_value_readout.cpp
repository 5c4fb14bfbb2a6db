// The plot frame's value readout and editing of the plotted grids: "v-Alt"
// prints the value of each contour entry at the pointer, "e-Alt" edits
// the grid of a request of one entry.
#include <gtest/gtest.h>
#include "core/child_run.h"
#include "testutil.h"
#include "zemgrd.h"

#include <string>

namespace {

// A request over 2 by 2 grids of 1 2 3 4 (plus 10 per entry) around 40 N
// 100 W, the grids' domain current; a contour plot unless a plot type is
// given.
void plot_grids(const char *request, int plot_type = 15)
{
    for (int k = 0; k < 3; k++) GRD_free(GRD_get_grid(k));
    RES_put("file_path", ZEM_SOURCE_DIR "/data/");
    FLAG_reset(MISSING);
    FLAG_set(FL_plot_type, plot_type);
    VAR_setup(nullptr, request);
    for (int k = 0; k < VAR_get_num(); k++) {
        GRD_report *g = GRD_get_grid(k);
        GRD_init(g);
        DOM_decode("ll,40,-100,2,2,1,1", &g->domain);
        g->source = 7;
        ASSERT_EQ(GRD_alloc(g), 1);
        for (int i = 0; i < 4; i++) g->grid[i] = static_cast<float>(i + 1 + 10 * k);
    }
    MAP_domain(&GRD_get_grid(0)->domain);
}

std::string out_of(const char *event, float x, float y)
{
    testing::internal::CaptureStdout();
    PLT_print_values(event, x, y);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(PlotValueReadout, ContourEntriesPrintTheirGridValues)
{
    plot_grids("24:500:t");
    std::string out = out_of("v-Alt", 0, 40);
    EXPECT_NE(out.find("Lat:  40.00 Lon: -100.00"), std::string::npos) << out;
    EXPECT_NE(out.find("Grid:   0.50,  0.50 =   2.50\n"), std::string::npos) << out;

    plot_grids("24:500:t,24:500:z");
    out = out_of("v-Alt", -0.5f, 40.5f);
    EXPECT_NE(out.find("Var:      t - Grid:   0.00,  0.00 =   1.00\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Var:      z - Grid:   0.00,  0.00 =  11.00\n"), std::string::npos) << out;
    EXPECT_EQ(out_of("x-Alt", 0, 40), "");
    for (int k = 0; k < 2; k++) GRD_free(GRD_get_grid(k));
}

TEST(PlotValueReadout, EditKeyEditsTheOnlyGrid)
{
    zemtest::ChildResult c = zemtest::run_in_child("8\n", [] {
        plot_grids("24:500:t");
        PLT_print_values("e-Alt", 0.5f, 39.5f);
        return std::to_string(GRD_get_grid(0)->grid[3]);
    });
    EXPECT_NE(c.out.find("Grid:   1,  1 Val =   4.00 New value: "), std::string::npos) << c.out;
    EXPECT_EQ(std::stof(c.result), 8);
    // two entries: nothing is edited
    c = zemtest::run_in_child("8\n", [] {
        plot_grids("24:500:t,24:500:z");
        PLT_print_values("e-Alt", 0.5f, 39.5f);
        return std::to_string(GRD_get_grid(0)->grid[3]);
    });
    EXPECT_EQ(c.out.find("New value"), std::string::npos) << c.out;
    EXPECT_EQ(std::stof(c.result), 4);
}

TEST(PlotValueReadout, VectorEntriesPrintTheirComponents)
{
    // a wind function plotted as vectors: its u and v follow it
    plot_grids("24:500:wind(u,v),24:500:t", MISSING);
    ASSERT_EQ(VAR_get_type(0), PLOT_wind);
    const std::string out = out_of("v-Alt", -0.5f, 40.5f);
    EXPECT_NE(out.find("Var:   wind - Grid:   0.00,  0.00 =  11.00, 21.00\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Var:      u"), std::string::npos) << "the components are read with the vector: " << out;
    for (int k = 0; k < 4; k++) GRD_free(GRD_get_grid(k));
}
