// Whole grid files: the output choice of the out_file words, saving a grid
// as an own text, own binary or netCDF file and reading it back, the file
// dispositions and refusals of the saver, reusing an output file, and the
// domain of a file's grids.
#include <gtest/gtest.h>
#include "core/child_run.h"
#include "grid/grid_files.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace gridtest;

// The file-name template now selected.
std::string current_template()
{
    char conv[2 * FILE_NAME_LEN + 16];
    FILE_get_name_conv(conv);
    char tmpl[FILE_NAME_LEN] = "";
    int late = 0;
    std::sscanf(conv, "%d %159s", &late, tmpl);
    return tmpl;
}

// Saves grid as `name` of the given type under the run's grid_path.
int save(const char *name, GRD_report *grid, int type, std::string *messages = nullptr)
{
    GRD_info info{};
    DATE_init(&info.date);
    info.date = grid->date;
    std::snprintf(info.datim, sizeof info.datim, "%.39s", grid->datim);
    int result = 0;
    std::string out = captured([&] { result = GRD_save_file(name, grid, &info, type); });
    if (messages) *messages = out;
    return result;
}

// Reads the only grid of a saved file back.
int read_back(const char *name, GRD_report *grid)
{
    char buf[FILE_NAME_LEN];
    std::snprintf(buf, sizeof buf, "%s", name);
    GRD_info info{};
    int type = 0;
    int result = 0;
    captured([&] { result = GRD_read_file(buf, grid, &info, &type); });
    return result;
}

// The same domain: a missing origin stands for the centre (a file's
// reader may fill it in).
void expect_same_domain(const Domain &a, const Domain &b)
{
    EXPECT_EQ(a.proj, b.proj);
    for (float Domain::*m : {&Domain::clat, &Domain::clon, &Domain::dx, &Domain::dy})
        EXPECT_NEAR(a.*m, b.*m, 1e-5f);
    const auto origin = [](float at, float centre) { return at == MISSING ? centre : at; };
    EXPECT_NEAR(origin(a.plat, a.clat), origin(b.plat, b.clat), 1e-5f);
    EXPECT_NEAR(origin(a.plon, a.clon), origin(b.plon, b.clon), 1e-5f);
    for (int p = 0; p < 5; p++) EXPECT_NEAR(a.param[p], b.param[p], 1e-5f) << p;
    EXPECT_EQ(a.nx, b.nx);
    EXPECT_EQ(a.ny, b.ny);
}

} // namespace

TEST(GridOutFile, WordsChooseTheTypeAndTheConvention)
{
    use_tables(".");
    const struct {
        const char *words;
        int type;
        const char *tmpl;
    } rows[] = {
        {nullptr, 0, "%y%m%d%h_%v_%l_%f.grd"},
        {"none", 0, "%y%m%d%h_%v_%l_%f.grd"},
        {"cdf", 11, "%y%m%d%h_%v_%l_%f.nc"},
        {"CDF:my_%v.nc", 11, "my_%v.nc"},
        {"zemb", 3, "%y%m%d%h_%v_%l_%f.grd"},
        {"zem=out.grd", 2, "out.grd"},
        {"plain.grd", 2, "plain.grd"},
        {"gif,cdf", 11, "%y%m%d%h_%v_%l_%f.nc"},
        {"png=loop.png,cdf", 11, "%y%m%d%h_%v_%l_%f.nc"},   // the plot frame's dump words
        {"grib,plain.grb", 21, "plain.grb"},
        {"cdf,zemb", 3, "%y%m%d%h_%v_%l_%f.grd"},
        {"gif", 0, "%y%m%d%h_%v_%l_%f.grd"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.words ? r.words : "unset");
        use_tables(".");
        if (r.words) RES_put("out_file", r.words);
        FLAG_set(FL_grid_format, 23);
        EXPECT_EQ(GRD_out_file(0), r.type);
        EXPECT_EQ(current_template(), r.tmpl);
        EXPECT_EQ(FLAG_get(FL_grid_format), r.type ? r.type : 23);
    }
    use_tables(".");
    EXPECT_EQ(GRD_out_file(2), 2);   // the type kept when no word names one
}

TEST(GridSaveFile, GridsComeBackFromEveryFormat)
{
    const std::string dir = zemtest::enter_scratch_dir();
    Rec eta, ll;
    ASSERT_EQ(read_example("eta.grb+h24:500:st", &eta.r), 1);
    Domain d = domain_of("ll,40.425,-100.3,41,26,0.75,0.75");
    ASSERT_EQ(GRD_remap(&ll.r, &d, &eta.r), 0);
    use_tables(dir);
    const struct {
        const char *name;
        int type;
    } formats[] = {{"t.zem", GFILE_text}, {"t.zemb", GFILE_binary}, {"t.nc", GFILE_cdf}};
    // the second grid replaces the first in each file (without the
    // disposition, the question would end the program at the end of input)
    FLAG_set(FL_file_param, FP_over);
    for (GRD_report *g : {&eta.r, &ll.r}) {
        for (const auto &f : formats) {
            SCOPED_TRACE(std::string(f.name) + (g == &ll.r ? " remapped" : " Lambert"));
            ASSERT_EQ(save(f.name, g, f.type), 1);
            Rec back;
            ASSERT_EQ(read_back(f.name, &back.r), 1);
            cdftest::expect_same_grid(back.r, *g);   // values and codes, the grid number too
            EXPECT_EQ(back.r.type, 301220981);
            EXPECT_STREQ(back.r.units, "K");
            EXPECT_STREQ(back.r.info, g->info);
            expect_same_domain(back.r.domain, g->domain);
        }
    }
    // the dimensions are the grid's, not the 0 of a header read from GRIB
    const std::string head = zemtest::run("ncdump -h " + dir + "/t.nc");
    EXPECT_NE(head.find("x = 41 ;"), std::string::npos) << head;
    ASSERT_EQ(save("lc.nc", &eta.r, GFILE_cdf), 1);
    const std::string lc = zemtest::run("ncdump -h " + dir + "/lc.nc");
    EXPECT_NE(lc.find("x = 93 ;"), std::string::npos) << lc;
    EXPECT_NE(lc.find("y = 65 ;"), std::string::npos) << lc;
    EXPECT_NE(lc.find("int type32(grid) ;"), std::string::npos) << lc;
}

TEST(GridSaveFile, ExistingFilesFollowTheDisposition)
{
    const std::string dir = zemtest::enter_scratch_dir();
    Rec g;
    ASSERT_EQ(read_example("eta.grb#105", &g.r), 1);
    use_tables(dir);
    zemtest::write_file(dir + "/old.grd", "keep me\n");
    FLAG_set(FL_batch, 1);
    std::string msg;
    EXPECT_EQ(save("old.grd", &g.r, GFILE_text, &msg), 0);
    EXPECT_NE(msg.find("GRD_save_file: Unable to overwrite grid file: " + dir + "/old.grd\n"), std::string::npos)
        << msg;
    EXPECT_EQ(zemtest::read_file(dir + "/old.grd"), "keep me\n");
    FLAG_set(FL_file_param, FP_over);
    EXPECT_EQ(save("old.grd", &g.r, GFILE_text, &msg), 1);
    EXPECT_NE(msg.find("Creating grid file: " + dir + "/old.grd"), std::string::npos);
    EXPECT_TRUE(zemtest::read_file(dir + "/old.grd").starts_with("ZEMGRID\n"));
    // own and netCDF files have no append mode
    FLAG_set(FL_file_param, FP_app);
    EXPECT_EQ(save("old.grd", &g.r, GFILE_text, &msg), 0);
    EXPECT_NE(msg.find("GRD_save_file: Unable to open grid file: "), std::string::npos) << msg;
}

TEST(GridSaveFile, WhatCannotBeSavedLeavesNoFile)
{
    const std::string dir = zemtest::enter_scratch_dir();
    Rec g, empty;
    ASSERT_EQ(read_example("eta.grb#105", &g.r), 1);
    use_tables(dir);
    std::string msg;
    // type 0 opens and prints nothing
    EXPECT_EQ(save("a.grd", &g.r, 0, &msg), 0);
    EXPECT_EQ(msg, "");
    // a record without values (a grid not found) and a GRIB output
    EXPECT_EQ(save("b.grd", &empty.r, GFILE_text, &msg), 0);
    EXPECT_NE(msg.find("GRD_save_file: No grid values to save"), std::string::npos) << msg;
    EXPECT_EQ(save("c.grb", &g.r, GFILE_grib, &msg), 0);
    EXPECT_NE(msg.find("GRD_save_file: Grids are not encoded as GRIB"), std::string::npos) << msg;
    // a write that fails: a projection own files cannot describe
    Rec ortho;
    GRD_copy(&ortho.r, &g.r);
    ortho.r.grid = nullptr;
    ASSERT_EQ(GRD_alloc(&ortho.r), 1);
    std::copy_n(g.r.grid, 93 * 65, ortho.r.grid);
    ortho.r.domain.proj = PROJ_ortho;
    EXPECT_EQ(save("d.grd", &ortho.r, GFILE_text, &msg), 0);
    EXPECT_NE(msg.find("GRD_save_file: Unable to write grid file: " + dir + "/d.grd"), std::string::npos) << msg;
    for (const char *n : {"a.grd", "b.grd", "c.grb", "d.grd"}) EXPECT_FALSE(std::filesystem::exists(dir + "/" + n)) << n;
    // a full disk: the write fails at the flush; the device stays
    FLAG_set(FL_file_param, FP_over);
    EXPECT_EQ(save("/dev/full", &g.r, GFILE_text, &msg), 0);
    EXPECT_NE(msg.find("Unable to write grid file: /dev/full"), std::string::npos) << msg;
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(GridSaveFile, OpeningAndWritingApart)
{
    const std::string dir = zemtest::enter_scratch_dir();
    Rec g, empty;
    ASSERT_EQ(read_example("eta.grb#105", &g.r), 1);
    use_tables(dir);
    int fd = -1;
    captured([&] { fd = GRD_open_out_file("split.nc", GFILE_cdf); });
    ASSERT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    EXPECT_EQ(GRD_save_grid(fd, &g.r, &info), 0);
    Rec back;
    ASSERT_EQ(read_back("split.nc", &back.r), 1);
    cdftest::expect_same_grid(back.r, g.r);
    EXPECT_EQ(GRD_open_out_file("none.grd", 0), -1);
    captured([&] { fd = GRD_open_out_file("x.grb", GFILE_grib); });
    EXPECT_EQ(fd, -1);
    // a grid without values: the file opened for it goes again
    captured([&] { fd = GRD_open_out_file("e.grd", GFILE_text); });
    ASSERT_GE(fd, 0);
    captured([&] { EXPECT_EQ(GRD_save_grid(fd, &empty.r, &info), -1); });
    EXPECT_FALSE(std::filesystem::exists(dir + "/e.grd"));
    EXPECT_EQ(GRD_get_gfile(fd), nullptr);
}

TEST(GridReadCheck, ExistingFilesAreReusedByDispositionAndDomain)
{
    const std::string dir = zemtest::enter_scratch_dir();
    Rec g;
    ASSERT_EQ(read_example("eta.grb#105", &g.r), 1);
    use_tables(dir);
    ASSERT_EQ(save("r.nc", &g.r, GFILE_cdf), 1);
    const std::string file = dir + "/r.nc";
    const struct {
        int preset;
        bool batch;
        int want;
    } rows[] = {
        {FP_use, false, 1}, {FP_app, false, 1}, {FP_over, false, 0}, {MISSING, true, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.preset);
        FLAG_set(FL_file_param, r.preset);
        FLAG_set(FL_batch, r.batch ? 1 : MISSING);
        Rec back;
        GRD_info info{};
        int type = 9;
        int result = 0;
        captured([&] { result = GRD_read_check(file.c_str(), &back.r, &info, &type, &g.r.domain); });
        EXPECT_EQ(result, r.want);
        if (r.want) {
            EXPECT_EQ(type, GFILE_cdf);
            cdftest::expect_same_grid(back.r, g.r);
        }
    }
    // another domain: the region message, and the record left empty
    FLAG_set(FL_file_param, FP_use);
    Domain other = domain_of("ll,40,-100,5,4,1,1");
    Rec back;
    GRD_info info{};
    int type = 0, result = 9;
    std::string msg = captured([&] { result = GRD_read_check(file.c_str(), &back.r, &info, &type, &other); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(back.r.grid, nullptr);
    EXPECT_NE(msg.find("GRD_read_check: " + file + " file does not correspond to selected region"), std::string::npos);
    // names that are no file
    for (const char *n : {"", "-", "missing.nc"}) EXPECT_EQ(GRD_read_check(n, &back.r, &info, &type, &other), 0) << n;
    EXPECT_EQ(GRD_read_check(nullptr, &back.r, &info, &type, &other), 0);
}

TEST(GridReadCheck, TheQuestionTakesAnEmptyAnswerAsNo)
{
    const std::string dir = zemtest::enter_scratch_dir();
    Rec g;
    ASSERT_EQ(read_example("eta.grb#105", &g.r), 1);
    use_tables(dir);
    ASSERT_EQ(save("q.nc", &g.r, GFILE_cdf), 1);
    const std::string file = dir + "/q.nc";
    const struct {
        const char *answer;
        const char *want;
    } rows[] = {{"\n", "1"}, {"n\n", "1"}, {"y\n", "0"}, {"Yes\n", "0"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.answer);
        zemtest::ChildResult c = zemtest::run_in_child(r.answer, [&] {
            Rec back;
            GRD_info info{};
            int type = 0;
            return std::to_string(GRD_read_check(file.c_str(), &back.r, &info, &type, &g.r.domain));
        });
        EXPECT_EQ(c.result, r.want);
        EXPECT_NE(c.out.find(file + ": exists overwrite (Y/N): "), std::string::npos) << c.out;
    }
}

TEST(GridFileDomain, DomainOfTheFirstGridOfAFileOrADate)
{
    Domain eta{};
    use_tables(examples);
    std::string msg = captured([&] { EXPECT_EQ(GRD_get_file_domain((examples + "eta.grb").c_str(), &eta), 1); });
    EXPECT_NE(msg.find("Getting domain from grid file:" + examples + "eta.grb"), std::string::npos);
    EXPECT_EQ(eta.proj, PROJ_lamb);
    EXPECT_EQ(eta.nx, 93);
    EXPECT_NEAR(eta.clat, 40.6058f, 1e-3f);
    Domain none{};
    msg = captured([&] { EXPECT_EQ(GRD_get_file_domain("/no/such.grb", &none), -1); });
    EXPECT_NE(msg.find("GRD_get_file_domain: Unable to open grid file:/no/such.grb"), std::string::npos);

    // a mosaic model: the whole mosaic of its first piece's file
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string fix = zemtest::fixture("grid");
    zemtest::write_file(dir + "/model.lup", "etamos 2x1 etamos_w,etamos_e\n");
    // the pieces named under grid_path, whose folder may hold blanks
    zemtest::write_file(dir + "/name_conv", "etamos_w %G/etamos_w.grb - 0\netamos_e %G/etamos_e.grb - 0\n");
    use_tables(dir);
    RES_put("file_path", (dir + "/").c_str());
    RES_put("grid_path", fix.c_str());
    RES_put("model", "etamos");
    GRD_in_file();
    Domain mos{};
    Date date{};
    DATE_init(&date);
    captured([&] { EXPECT_EQ(GRD_get_file_date_domain(&date, &mos), 1); });
    EXPECT_EQ(mos.nx, 93);
    EXPECT_EQ(mos.ny, 65);
    EXPECT_NEAR(mos.clat, eta.clat, 0.01f);
    EXPECT_NEAR(mos.clon, eta.clon, 0.01f);
}
