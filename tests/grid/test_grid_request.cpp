// Filling the grid table for a variable request: the grids of a dated
// file found, reported when missing and saved one output file each; a
// mosaic model assembled from its piece files; the input format kept over
// searches that save; and the test driver of whole-file reading.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace gridtest;

// A run whose conventions are the shipped ones plus `extra` lines, grids
// saved under dir, and the request parsed as contour entries.
void start_request(const std::string &dir, const std::string &extra, const char *request)
{
    use_tables(dir);
    const std::string conv = dir + "/conventions";
    zemtest::write_file(conv, zemtest::read_file(zemtest::data_path("name_conv")) + extra);
    RES_put("name_conv", conv.c_str());
    FLAG_set(FL_plot_type, 15);   // "cf": entries of a contour plot hold grids
    VAR_setup(nullptr, request);
}

Date no_date()
{
    Date d{};
    DATE_init(&d);
    return d;
}

int search(std::string *messages = nullptr)
{
    const Date d = no_date();
    int result = 0;
    std::string out = captured([&] { result = GRD_search_file_date(&d); });
    if (messages) *messages = out;
    return result;
}

} // namespace

TEST(GridRequest, GridsOfADatedFileAreFoundReportedAndSaved)
{
    const std::string dir = zemtest::enter_scratch_dir();
    start_request(dir, "etafile " + examples + "eta.grb - 0\n", "24:500:z,24:500:t,24:a10:u,24:a10:v,24:1234:t");
    RES_put("in_file", "etafile");
    RES_put("out_file", "cdf");
    GRD_in_file();
    std::string msg;
    ASSERT_EQ(search(&msg), 1);
    EXPECT_EQ(msg.find("Grids used:"), std::string::npos);   // out4 is not shown by default
    EXPECT_NE(msg.find("Reading from grid file: " + examples + "eta.grb\n"), std::string::npos) << msg;
    EXPECT_NE(msg.find("GRD_search_file_date: grid not found in file: 4 "), std::string::npos) << msg;

    // one file a grid found, the last entry first; none for the missing one
    const char *names[] = {"04120812_z_500_24.nc", "04120812_t_500_24.nc", "04120812_u_10_24.nc",
                           "04120812_v_10_24.nc"};
    size_t last = std::string::npos;
    for (int k = 3; k >= 0; k--) {
        SCOPED_TRACE(names[k]);
        const size_t at = msg.find("Creating grid file: " + dir + "/" + names[k]);
        ASSERT_NE(at, std::string::npos) << msg;
        if (last != std::string::npos) {
            EXPECT_GT(at, last);
        }
        last = at;
        Rec back;
        char name[FILE_NAME_LEN];
        std::snprintf(name, sizeof name, "%s", names[k]);
        GRD_info info{};
        int type = 0;
        captured([&] { ASSERT_EQ(GRD_read_file(name, &back.r, &info, &type), 1); });
        cdftest::expect_same_grid(back.r, *GRD_get_grid(k));
    }
    EXPECT_EQ(GRD_get_grid(4)->source, 0);
    EXPECT_EQ(GRD_get_grid(4)->grid, nullptr);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 5);
    EXPECT_EQ(FLAG_get(FL_grid_format), GFILE_cdf);   // the flag holds the output type

    // with out4 shown the request is listed; without out_file nothing is saved
    for (int k = 0; k < 5; k++) GRD_free(GRD_get_grid(k));
    MESS_set(1, M_out4);
    RES_put("out_file", "none");
    ASSERT_EQ(search(&msg), 1);
    EXPECT_NE(msg.find("Grids used:\n  0: "), std::string::npos) << msg;
    EXPECT_EQ(msg.find("Creating"), std::string::npos);
    for (int k = 0; k < 5; k++) GRD_free(GRD_get_grid(k));
}

TEST(GridRequest, AFileThatDoesNotOpenGivesMinusOne)
{
    const std::string dir = zemtest::enter_scratch_dir();
    start_request(dir, "nofile " + dir + "/none.grb - 0\n", "24:500:t");
    RES_put("in_file", "nofile");
    GRD_in_file();
    std::string msg;
    EXPECT_EQ(search(&msg), -1);
    EXPECT_NE(msg.find("GRD_search_file_date: unable to open file: " + dir + "/none.grb"), std::string::npos) << msg;
    EXPECT_EQ(GRD_get_grid(0)->source, 0);
}

TEST(GridRequest, MosaicModelIsPastedFromItsPieceFiles)
{
    Rec eta;
    ASSERT_EQ(read_example("eta.grb+h24:500:st", &eta.r), 1);
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string fix = zemtest::fixture("grid");
    zemtest::write_file(dir + "/model.lup", "etamos 2x1 etamos_w,etamos_e,gone\n");
    start_request(dir,
                  "etamos_w %G/etamos_w.grb - 0\netamos_e %G/etamos_e.grb - 0\ngone " + dir + "/gone.grb - 0\n",
                  "24:500:t,24:700:t");
    RES_put("file_path", (dir + "/").c_str());
    RES_put("grid_path", fix.c_str());   // a folder that may hold blanks
    const std::string conv = dir + "/conventions";
    RES_put("name_conv", conv.c_str());
    // the pieces are read with the shipped tables: model.lup alone is the run's
    for (const char *t : {"variable.lup", "units.lup", "grib2_var.lup", "source.lup", "mod_name.lup"})
        std::filesystem::copy_file(zemtest::data_path(t), dir + "/" + t);
    RES_put("model", "etamos");
    GRD_in_file();
    std::string msg;
    ASSERT_EQ(search(&msg), 1);
    // a piece file that does not open is reported and passed over
    EXPECT_NE(msg.find("GRD_search_file_date: unable to open file: " + dir + "/gone.grb"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Grid missing: 24 100 700 11"), std::string::npos) << msg;
    const GRD_report *m = GRD_get_grid(0);
    ASSERT_NE(m->grid, nullptr);
    ASSERT_EQ(m->domain.nx, 93);
    ASSERT_EQ(m->domain.ny, 65);
    EXPECT_NEAR(m->domain.clat, eta.r.domain.clat, 0.01f);
    EXPECT_NEAR(m->domain.clon, eta.r.domain.clon, 0.01f);
    int differ = 0;
    for (int k = 0; k < 93 * 65; k++)
        if (std::fabs(m->grid[k] - eta.r.grid[k]) > 0.01f) differ++;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(GRD_get_grid(1)->source, 0);
    GRD_free(GRD_get_grid(0));
}

TEST(GridRequest, GribInputStaysGribAfterASearchThatSaves)
{
    // this file opens only as GRIB: its type is not detected
    const std::string dir = zemtest::enter_scratch_dir();
    start_request(dir, "clfile " + examples + "cl00010000_ecoclimap_rot.grib1 - 0\n", "0:a0:81");
    RES_put("in_file", "clfile");
    RES_put("input", "grib");
    RES_put("out_file", "cdf");
    GRD_in_file();
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        std::string msg;
        ASSERT_EQ(search(&msg), 1) << msg;
        EXPECT_NE(msg.find("Creating grid file: "), std::string::npos) << msg;
        EXPECT_NE(GRD_get_grid(0)->grid, nullptr);
        EXPECT_EQ(FLAG_get(FL_grid_format), GFILE_cdf);
        GRD_free(GRD_get_grid(0));
        FLAG_set(FL_file_param, FP_over);
    }
}

TEST(GridRequest, NamedFileSearchBuildsItsOutputNamesInTheName)
{
    const std::string dir = zemtest::enter_scratch_dir();
    start_request(dir, "", "24:500:t");
    RES_put("out_file", "zem");
    char name[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "%seta.grb", examples.c_str());
    std::string msg = captured([&] { EXPECT_EQ(GRD_search_file(name), 1); });
    EXPECT_EQ(msg.find("Grids used:"), std::string::npos);
    EXPECT_STREQ(name, "04120812_t_500_24.grd");
    EXPECT_TRUE(std::filesystem::exists(dir + "/04120812_t_500_24.grd"));
    GRD_free(GRD_get_grid(0));
    std::snprintf(name, sizeof name, "%s/none.grb", dir.c_str());
    msg = captured([&] { EXPECT_EQ(GRD_search_file(name), -1); });
    EXPECT_NE(msg.find("GRD_search_file: Unable to open grid file: "), std::string::npos);
}

TEST(GridReadDriver, ReadsRemapsPrintsAndSaves)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string driver = zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridread") + " -fp " +
                               zemtest::shell_word(zemtest::data_path(""));
    const std::string helper = driver + " -gp " + zemtest::shell_word(examples) + " ";
    int status = 0;
    std::string out = zemtest::run(helper + "-- 'eta.grb+h24:500:st' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("maxmin 269.000000 235.000000\navgnum 255.405"), std::string::npos) << out;
    out = zemtest::run(helper + "-- 'eta.grb+h24:500:st' ll,40.425,-100.3,41,26,0.75,0.75 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("avgnum"), std::string::npos) << out;
    EXPECT_NE(out.find(" 1066.000000\n"), std::string::npos) << out;
    out = zemtest::run(helper + "-- 'eta.grb#181' 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("GRD_read_file: Grid not found in file"), std::string::npos);
    out = zemtest::run(helper + "-- 'eta.grb#105' size,640,480 2>&1", &status);
    EXPECT_NE(status, 0);
    // a file whose type is not detected opens when the input words say GRIB
    out = zemtest::run(helper + "-- cl00010000_ecoclimap_rot.grib1#1 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("GRD_read_file: Unable to open grid file: "), std::string::npos) << out;
    out = zemtest::run(helper + "-in grib -- cl00010000_ecoclimap_rot.grib1#1 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("avgnum 0.502"), std::string::npos) << out;
    // a typed out_file saves under its convention, in the grid directory
    const std::string save = driver + " -gp " + zemtest::shell_word(dir) + " -of cdf -- " +
                             zemtest::shell_word(examples + "eta.grb#105") + " 2>&1";
    out = zemtest::run(save, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/04120812_t_500_24.nc")) << out;
    out = zemtest::run(driver + " -gp " + zemtest::shell_word(dir) + " -of cdf -ba -- " +
                           zemtest::shell_word(examples + "eta.grb#105") + " 2>&1",
                       &status);
    EXPECT_NE(status, 0);   // batch mode keeps the file, and says so
    EXPECT_NE(out.find("GRD_save_file: Unable to overwrite grid file: "), std::string::npos) << out;
}
