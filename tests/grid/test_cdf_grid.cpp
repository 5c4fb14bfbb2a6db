// netCDF grid files in the own layout: header, records read by number,
// sizes checked against the file, absent variables, the header and grid
// writers with their refusals, the access modes of opening, and netCDF-4
// files read as their classic sources.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"
#include "grid/cdf_helpers.h"
#include "grid/grid_files.h"

#include <netcdf.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zemcdf.h"

namespace {

using namespace cdftest;

// Creates name as an own-layout netCDF grid file of max_x by max_y, for
// grids like `wide` when one is given.
int create_cdf(const std::string &name, int max_x, int max_y, int year = 2024, int grid_type = 0,
               const GRD_report *wide = nullptr)
{
    int type = GFILE_cdf;
    int fd = GRD_open(name.c_str(), 1, &type);
    if (fd < 0) return -1;
    if (wide) GRD_cdf_wide(fd, wide);
    GRD_info info{};
    DATE_init(&info.date);
    info.max_x = max_x;
    info.max_y = max_y;
    info.grid_type = grid_type;
    info.date.year = year;
    info.date.month = 1;
    info.date.day = 10;
    info.date.hour = 12;
    if (GRD_cdf_putinfo(fd, &info) < 0) {
        GRD_close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(CdfGrid, HeaderGivesGridTypeAndTheDateFromTheGlobalAttributes)
{
    Header h;
    h.info.date.min = 30;   // parts the file does not hold are missing, not the caller's
    int fd = open_cdf(zemtest::fixture("cdf/own3.nc"), &h.info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(h.info.grid_type, 0);
    expect_date(h.info.date, 124, 3, 5, 6);   // 2024 as the Date rules read it
    EXPECT_EQ(h.info.date.min, MISSING);
    EXPECT_NE(std::string(h.info.datim).find("5 MAR 24"), std::string::npos) << h.info.datim;
    GRD_file *gf = GRD_get_gfile(fd);
    EXPECT_EQ(gf->itype, 0);
    EXPECT_EQ(gf->max_num, 3);
    GRD_close(fd);
}

TEST(CdfGrid, RecordsReadByNumberAndAgain)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/own3.nc"), &h.info);
    ASSERT_GE(fd, 0);
    struct Row {
        int num, proj, model, type, ltype, level, time, var, nx, ny;
        float clat, clon, dx, first, last;
        const char *info;
    };
    const Row rows[] = {
        {0, 2, 96, 1, 100, 500, 0, 11, 3, 2, 40, -100, 2.5f, 1, 6, "500 mb Temperature"},
        {1, 4, 89, 211, 100, 850, 12, 7, 4, 3, 45.5f, -95, 0.8127f, 10, 120, "Second"},
        {2, 1, 3, 5, 1, 0, 24, 61, 3, 2, 60, -105, 1.905f, -1, -6, ""},
        {1, 4, 89, 211, 100, 850, 12, 7, 4, 3, 45.5f, -95, 0.8127f, 10, 120, "Second"},
    };
    Rec g;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.num);
        int n = r.num;
        ASSERT_EQ(GRD_cdf_read(fd, &g.r, 0, &n), 0);
        EXPECT_EQ(n, r.num);
        EXPECT_EQ(g.r.domain.proj, r.proj);
        EXPECT_EQ(g.r.source, 7);
        EXPECT_EQ(g.r.version, 1);
        EXPECT_EQ(g.r.model, r.model);
        EXPECT_EQ(g.r.type, r.type);
        EXPECT_EQ(g.r.ltype, r.ltype);
        EXPECT_EQ(g.r.level, r.level);
        EXPECT_EQ(g.r.time, r.time);
        EXPECT_EQ(g.r.var, r.var);
        EXPECT_EQ(g.r.domain.nx, r.nx);
        EXPECT_EQ(g.r.domain.ny, r.ny);
        EXPECT_FLOAT_EQ(g.r.domain.clat, r.clat);
        EXPECT_FLOAT_EQ(g.r.domain.clon, r.clon);
        EXPECT_FLOAT_EQ(g.r.domain.dx, r.dx);
        EXPECT_FLOAT_EQ(g.r.domain.dy, r.dx);
        EXPECT_STREQ(g.r.info, r.info);
        ASSERT_NE(g.r.grid, nullptr);
        // the values fill the first nx * ny places of the record's slab
        EXPECT_FLOAT_EQ(g.r.grid[0], r.first);
        EXPECT_FLOAT_EQ(g.r.grid[r.nx * r.ny - 1], r.last);
    }
    // the Lambert grid keeps its origin, not its projection parameters
    EXPECT_FLOAT_EQ(g.r.domain.plat, 25);
    EXPECT_FLOAT_EQ(g.r.domain.plon, -95);
    EXPECT_EQ(g.r.domain.param[0], MISSING);

    int n = 3;
    EXPECT_EQ(GRD_cdf_read(fd, &g.r, 1, &n), -1);
    n = -1;   // the current number: still record 3, past the end
    EXPECT_EQ(GRD_cdf_read(fd, &g.r, 1, &n), -1);
    n = 0;
    ASSERT_EQ(GRD_cdf_read(fd, &g.r, 1, &n), 0);
    EXPECT_EQ(g.r.grid, nullptr);   // header reads bring no values
    EXPECT_STREQ(g.r.datim, "12Z 5 MAR 24");
    GRD_close(fd);
}

TEST(CdfGrid, FiftyCharacterDateTextIsCutAndTerminated)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/own3.nc"), &h.info);
    ASSERT_GE(fd, 0);
    Rec g;
    int n = 2;
    ASSERT_EQ(GRD_cdf_read(fd, &g.r, 1, &n), 0);
    EXPECT_STREQ(g.r.datim, "0123456789012345678901234567890123456789012345678");
    GRD_close(fd);
}

TEST(CdfGrid, SizesOutsideTheSlabAndAbsentVariables)
{
    Header h;
    h.info.grid_type = 5;
    int fd = open_cdf(zemtest::fixture("cdf/own_faults.nc"), &h.info);
    ASSERT_GE(fd, 0);
    // no "grid_type" or "year" attribute: reset values
    EXPECT_EQ(h.info.grid_type, 0);
    expect_date(h.info.date, MISSING, 7, MISSING, MISSING);

    struct Row {
        int num, result, proj;
    };
    const Row rows[] = {
        {0, 0, PROJ_pstereo},  // no "proj": a model up to 9 is polar stereographic
        {1, 0, PROJ_latlon},   // above 9 latitude-longitude
        {2, -1, 0},            // nx 0
        {3, -1, 0},            // nx -3
        {4, -1, 0},            // nx 5 beyond x = 4
        {5, -1, 0},            // ny 300 beyond y = 3
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.num);
        for (int rep : {1, 0}) {
            Rec g;
            g.r.version = 4;
            std::snprintf(g.r.info, sizeof(g.r.info), "stale");
            int n = r.num;
            ASSERT_EQ(GRD_cdf_read(fd, &g.r, rep, &n), r.result);
            if (r.result < 0) {
                EXPECT_EQ(g.r.grid, nullptr);
                continue;
            }
            EXPECT_EQ(g.r.domain.proj, r.proj);
            EXPECT_STREQ(g.r.info, "");        // no "info" variable
            EXPECT_EQ(g.r.version, 0);         // no "version"
            EXPECT_EQ(g.r.ltype, MISSING);     // no "ltype"
            EXPECT_EQ(g.r.domain.plat, MISSING);
            EXPECT_EQ(g.r.domain.nx, 2);
            if (rep == 0) {
                ASSERT_NE(g.r.grid, nullptr);
                EXPECT_FLOAT_EQ(g.r.grid[3], r.num == 0 ? 4 : 8);
            }
        }
    }
    GRD_close(fd);
}

TEST(CdfGrid, WrittenGridsReadBack)
{
    zemtest::enter_scratch_dir();
    int fd = create_cdf("out.nc", 5, 4);
    ASSERT_GE(fd, 0);
    Rec lc, ll;
    make_grid(&lc.r, PROJ_lamb, 5, 4);
    make_grid(&ll.r, PROJ_latlon, 3, 2);
    ll.r.level = 850;
    ll.r.grid[5] = MISSING;
    std::snprintf(ll.r.datim, sizeof(ll.r.datim), "%s", std::string(49, 'd').c_str());
    for (int k = 0; k < 3; k++) {
        int num = k;
        ASSERT_EQ(GRD_cdf_write(fd, k == 1 ? &ll.r : &lc.r, &num), 0) << k;
    }
    GRD_close(fd);

    Header h;
    fd = open_cdf("out.nc", &h.info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(h.info.date.year, 124);
    EXPECT_EQ(GRD_get_gfile(fd)->max_num, 3);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const GRD_report &w = k == 1 ? ll.r : lc.r;
        Rec g;
        int n = k;
        ASSERT_EQ(GRD_cdf_read(fd, &g.r, 0, &n), 0);
        EXPECT_STREQ(g.r.datim, w.datim);
        EXPECT_STREQ(g.r.info, w.info);
        EXPECT_FLOAT_EQ(g.r.domain.plat, w.domain.plat);
        EXPECT_FLOAT_EQ(g.r.domain.plon, w.domain.plon);
        // the projection parameters place a Lambert grid: they come back
        for (int p = 0; p < 5; p++) EXPECT_FLOAT_EQ(g.r.domain.param[p], w.domain.param[p]) << p;
        EXPECT_EQ(g.r.version, w.version);
        expect_same_grid(g.r, w);
    }
    GRD_close(fd);
}

TEST(CdfGrid, CoordinateArrayFilesKeepValuesAndDescriptionWithoutADomain)
{
    zemtest::enter_scratch_dir();
    int fd = create_cdf("k1.nc", 3, 2, 2024, 1);
    ASSERT_GE(fd, 0);
    Rec g;
    make_grid(&g.r, PROJ_latlon, 3, 2);
    int num = 0;
    ASSERT_EQ(GRD_cdf_write(fd, &g.r, &num), 0);
    GRD_close(fd);
    Header h;
    fd = open_cdf("k1.nc", &h.info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(h.info.grid_type, 1);
    GRD_file *gf = GRD_get_gfile(fd);
    EXPECT_EQ(gf->grid, 1);
    EXPECT_GE(gf->x_coord_id, 0);
    EXPECT_EQ(gf->proj_id, -1);
    Rec back;
    int n = 0;
    ASSERT_EQ(GRD_cdf_read(fd, &back.r, 0, &n), 0);
    EXPECT_EQ(back.r.domain.proj, MISSING);   // the coordinate arrays are not read
    EXPECT_EQ(back.r.domain.clat, MISSING);
    EXPECT_EQ(back.r.level, 500);
    ASSERT_EQ(back.r.domain.nx, 3);
    ASSERT_EQ(back.r.domain.ny, 2);
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(back.r.grid[i], g.r.grid[i]);
    GRD_close(fd);
}

TEST(CdfGrid, YearsComeBackAsWrittenWhateverFormTheHeaderHeld)
{
    zemtest::enter_scratch_dir();
    const struct {
        int year, stored;
    } rows[] = {{2024, 124}, {124, 124}, {24, 124}, {1999, 99}, {99, 99}, {MISSING, MISSING}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.year);
        int fd = create_cdf("y.nc", 2, 2, r.year);
        ASSERT_GE(fd, 0);
        GRD_close(fd);
        Header h;
        fd = open_cdf("y.nc", &h.info);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(h.info.date.year, r.stored);
        GRD_close(fd);
    }
}

TEST(CdfGrid, LongTextsAreCutToTheStringDimension)
{
    zemtest::enter_scratch_dir();
    int fd = create_cdf("t.nc", 3, 2);
    ASSERT_GE(fd, 0);
    Rec g;
    make_grid(&g.r, PROJ_latlon, 3, 2);
    std::snprintf(g.r.datim, sizeof(g.r.datim), "%s", std::string(49, 'a').c_str());
    std::snprintf(g.r.info, sizeof(g.r.info), "%s", std::string(69, 'b').c_str());
    int num = 0;
    ASSERT_EQ(GRD_cdf_write(fd, &g.r, &num), 0);
    GRD_close(fd);
    Header h;
    fd = open_cdf("t.nc", &h.info);
    Rec back;
    int n = 0;
    ASSERT_EQ(GRD_cdf_read(fd, &back.r, 1, &n), 0);
    EXPECT_EQ(std::string(back.r.datim), std::string(49, 'a'));
    EXPECT_EQ(std::string(back.r.info), std::string(49, 'b'));
    GRD_close(fd);
}

TEST(CdfGrid, CodesBeyondSixteenBitsComeBackThroughTheirWideCopies)
{
    zemtest::enter_scratch_dir();
    const struct {
        const char *member;
        int GRD_report::*field;
        int value;
    } rows[] = {
        {"level", &GRD_report::level, 50203},       // a layer
        {"time", &GRD_report::time, 4012024},       // an accumulation
        {"var", &GRD_report::var, 1010011},         // an ensemble code
        {"type", &GRD_report::type, 301220981},     // an edition 2 grid number
        {"model", &GRD_report::model, 7096},        // fits
        {"source", &GRD_report::source, -40000},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.member);
        Rec g;
        make_grid(&g.r, PROJ_latlon, 3, 2);
        g.r.*r.field = r.value;
        // the grid is declared before the header, which then holds what it needs
        int fd = create_cdf("s.nc", 3, 2, 2024, 0, &g.r);
        ASSERT_GE(fd, 0);
        int num = 0;
        ASSERT_EQ(GRD_cdf_write(fd, &g.r, &num), 0);
        GRD_close(fd);
        Header h;
        fd = open_cdf("s.nc", &h.info);
        ASSERT_GE(fd, 0);
        Rec back;
        int n = 0;
        ASSERT_EQ(GRD_cdf_read(fd, &back.r, 0, &n), 0);
        expect_same_grid(back.r, g.r);
        EXPECT_EQ(back.r.source, g.r.source);
        // only a member that does not fit has a copy
        const bool fits = r.value >= -32768 && r.value <= 32767;
        EXPECT_EQ(ncvarid(GRD_get_gfile(fd)->fd, (std::string(r.member) + "32").c_str()) >= 0, !fits);
        GRD_close(fd);
    }

    // a file not declared for such a grid refuses it, naming the member
    int fd = create_cdf("t.nc", 3, 2);
    ASSERT_GE(fd, 0);
    Rec g;
    make_grid(&g.r, PROJ_latlon, 3, 2);
    g.r.level = 50203;
    int num = 0, result = 0;
    std::string out = captured([&] { result = GRD_cdf_write(fd, &g.r, &num); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("level 50203"), std::string::npos) << out;
    GRD_close(fd);
}

TEST(CdfGrid, WritesThatCannotBeMadeAreRefused)
{
    zemtest::enter_scratch_dir();
    // header sizes below 1 define no usable dimension
    const int sizes[][2] = {{0, 5}, {5, 0}, {-1, 3}};
    for (const auto &s : sizes) {
        int type = GFILE_cdf;
        int fd = GRD_open("h.nc", 1, &type);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        DATE_init(&info.date);
        info.max_x = s[0];
        info.max_y = s[1];
        EXPECT_EQ(GRD_cdf_putinfo(fd, &info), -1) << s[0] << " " << s[1];
        GRD_close(fd);
    }

    // a grid written before the header, one larger than the dimensions,
    // one without values, a negative record number
    int type = GFILE_cdf;
    int fd = GRD_open("w.nc", 1, &type);
    Rec g;
    make_grid(&g.r, PROJ_latlon, 4, 2);
    int num = 0;
    EXPECT_EQ(GRD_cdf_write(fd, &g.r, &num), -1);
    GRD_close(fd);
    fd = create_cdf("w.nc", 3, 2);
    EXPECT_EQ(GRD_cdf_write(fd, &g.r, &num), -1);
    num = -1;
    g.r.domain.nx = 3;
    EXPECT_EQ(GRD_cdf_write(fd, &g.r, &num), -1);
    Rec empty;
    num = 0;
    EXPECT_EQ(GRD_cdf_write(fd, &empty.r, &num), -1);
    EXPECT_EQ(GRD_cdf_write(fd, &g.r, nullptr), -1);
    EXPECT_EQ(GRD_cdf_write(fd, &g.r, &num), 0);
    GRD_close(fd);

    // a file opened for reading takes no header and no grid
    Header h;
    fd = open_cdf("w.nc", &h.info);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    info.max_x = info.max_y = 3;
    EXPECT_EQ(GRD_cdf_putinfo(fd, &info), -1);
    EXPECT_EQ(GRD_cdf_write(fd, &g.r, &num), -1);
    GRD_close(fd);
}

// The netCDF library opens the name it is given with truncation and
// removes it when it fails: a named pipe at the output name (the user's
// own, or reached through a link), with a reader waiting on it, is
// refused before the library sees it and stays as it was; a new name and
// a regular file are written as ever.  The same holds for the upper-air
// netCDF writer.
TEST(CdfGrid, NamedPipeAtTheOutputNameIsLeftAsItIs)
{
    const std::string dir = zemtest::enter_scratch_dir();
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("out", 0700), 0);
    ASSERT_EQ(symlink((dir + "/pipe").c_str(), "out/11011012_t_500_120.nc"), 0);
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Row {
        const char *name;
        bool grid;   // the grid writer, else the upper-air one
    } rows[] = {{"pipe", true}, {"out/11011012_t_500_120.nc", true}, {"out/11011012_t_500_120.nc", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int status = ZEM_get_status();
        testing::internal::CaptureStderr();
        int type = GFILE_cdf;
        if (row.grid) {
            EXPECT_EQ(GRD_open(row.name, 1, &type), -1);
        } else {
            EXPECT_EQ(CDF_open(row.name, 1), -1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  zemtest::cat("Unable to create ", row.name,
                               ": not a regular file (a netCDF file is written to a regular file or a new name)\n"));
        EXPECT_EQ(ZEM_get_status(), ZEM_STATUS_OUTPUT);
        ZEM_set_status(status);
        struct stat sb;
        ASSERT_EQ(lstat("pipe", &sb), 0);
        EXPECT_TRUE(S_ISFIFO(sb.st_mode));
        ASSERT_EQ(lstat("out/11011012_t_500_120.nc", &sb), 0);
        EXPECT_TRUE(S_ISLNK(sb.st_mode));
    }
    close(reader);

    // a new name and a regular file
    for (int k = 0; k < 2; k++) {
        const int fd = create_cdf("new.nc", 3, 2);
        ASSERT_GE(fd, 0) << k;
        EXPECT_EQ(GRD_close(fd), 0) << k;
        int back = 0;
        const int rd = GRD_open("new.nc", 0, &back);
        EXPECT_EQ(back, GFILE_cdf) << k;
        GRD_close(rd);
    }
}

// A header whose counts or lengths the file cannot hold is refused before
// the library sees it (it would allocate what the counts ask).
TEST(CdfGrid, HeadersWithImpossibleCountsAreRefused)
{
    zemtest::enter_scratch_dir();
    const std::string good = zemtest::read_file(zemtest::fixture("cdf/own3.nc"));
    const std::string big("\x0D\x00\x00\x04", 4);
    const size_t vars = good.find(std::string("\0\0\0\x06values", 10)) - 4;
    const size_t atts = good.find(std::string("\0\0\0\x06source", 10)) - 4;
    const struct {
        const char *what;
        std::string file;
        int opens;
    } rows[] = {
        {"as written", good, 1},
        {"dimension count", good.substr(0, 12) + big + good.substr(16), 0},
        {"name length", good.substr(0, 16) + big + good.substr(20), 0},
        {"attribute count", good.substr(0, atts) + big + good.substr(atts + 4), 0},
        {"variable count", good.substr(0, vars) + big + good.substr(vars + 4), 0},
        {"version 3", good.substr(0, 3) + "\x03" + good.substr(4), 0},
        {"header cut", good.substr(0, 40), 0},
        {"the fuzz input that found it", zemtest::read_file(ZEM_SOURCE_DIR "/fuzz/corpus/grid/cdf_huge_dims.nc"), 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        zemtest::write_file("h.nc", r.file);
        EXPECT_EQ(GRD_cdf_check("h.nc"), r.opens ? 0 : -1);
        int type = 0;
        const int fd = GRD_open("h.nc", 0, &type);
        EXPECT_EQ(fd >= 0, r.opens == 1);
        GRD_close(fd);
    }
}

TEST(CdfGrid, AppendingIsRefusedAndBadSlotsGiveMinusOne)
{
    zemtest::enter_scratch_dir();
    int type = GFILE_cdf;
    EXPECT_EQ(GRD_open("a.nc", 2, &type), -1);
    Header h;
    Rec g;
    int n = 0;
    for (int fd : {-1, 3, 15}) {
        EXPECT_EQ(GRD_cdf_getinfo(fd, &h.info), -1);
        EXPECT_EQ(GRD_cdf_read(fd, &g.r, 0, &n), -1);
        EXPECT_EQ(GRD_cdf_putinfo(fd, &h.info), -1);
        EXPECT_EQ(GRD_cdf_write(fd, &g.r, &n), -1);
    }
    // a stream slot is not a netCDF slot
    zemtest::write_file("own.grd", "ZEMGRID\n");
    type = 0;
    int fd = GRD_open("own.grd", 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRD_cdf_getinfo(fd, &h.info), -1);
    GRD_close(fd);
}

TEST(CdfGrid, ReadWithoutHeaderReadsTheHeaderFirst)
{
    int type = GFILE_cdf;
    int fd = GRD_open(zemtest::fixture("cdf/own3.nc").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    Rec g;
    int n = 1;
    ASSERT_EQ(GRD_cdf_read(fd, &g.r, 0, &n), 0);
    EXPECT_EQ(g.r.level, 850);
    GRD_close(fd);
}

// A netCDF-4 file is an HDF5 file, which the netCDF library reads as it
// reads a classic one: eta's 500 hPa temperature written in the own
// layout, and the foreign GFS fixture, each made netCDF-4 by nccopy, is
// detected as netCDF and reads as its classic source, value for value.
// cdo's files (eta's temperature onto a latitude-longitude grid) run
// along "time", which the foreign reader cannot label: refused alike,
// classic or netCDF-4, made by nccopy or by cdo.
TEST(CdfGrid, NetcdfFourFilesReadAsTheirClassicSources)
{
    using gribtest::have_tool;
    using gribtest::run;
    ASSERT_TRUE(have_tool("cdo") && have_tool("nccopy") && have_tool("grib_copy"))
        << "the test command installs cdo, netcdf-bin and libeccodes-tools";
    Rec eta;
    ASSERT_EQ(gridtest::read_example("eta.grb+h24:500:st", &eta.r), 1);
    const std::string dir = zemtest::enter_scratch_dir();
    int fd = create_cdf("own.nc", eta.r.domain.nx, eta.r.domain.ny, 2004, 0, &eta.r);
    ASSERT_GE(fd, 0);
    int num = 0;
    ASSERT_EQ(GRD_cdf_write(fd, &eta.r, &num), 0);
    ASSERT_EQ(GRD_close(fd), 0);
    run("grib_copy -w shortName=t,typeOfLevel=isobaricInhPa,level=500 " + gridtest::examples + "eta.grb t500.grb2");
    run("printf 'gridtype = lonlat\\nxsize = 41\\nysize = 26\\nxfirst = -115.3\\nxinc = 0.75\\n"
        "yfirst = 31.05\\nyinc = 0.75\\n' > ll.txt");
    run("cdo -s -f nc -b F32 remapbil,ll.txt t500.grb2 cdo.nc");
    run("nccopy -k nc4 own.nc own_nccopy.nc4");
    run("cp " + zemtest::shell_word(zemtest::fixture("cdf/gfs_foreign.nc")) + " foreign.nc");
    run("nccopy -k nc4 foreign.nc foreign_nccopy.nc4");
    run("nccopy -k nc4 cdo.nc cdo_nccopy.nc4");
    run("cdo -s -f nc4 copy cdo.nc cdo_cdo.nc4");
    // The first grid of a file, opened with its type detected.
    auto first_grid = [](const std::string &name, GRD_report *g) {
        EXPECT_EQ(GRD_chktype(name.c_str()), GFILE_cdf);
        int type = 0;
        const int f = GRD_open(name.c_str(), 0, &type);
        ASSERT_GE(f, 0) << GRD_open_error();
        EXPECT_EQ(type, GFILE_cdf);
        GRD_info info{};
        DATE_init(&info.date);
        ASSERT_EQ(GRD_getinfo(f, &info), 0);
        int n = 0;
        EXPECT_EQ(GRD_read(f, g, 0, &n), 0);
        GRD_close(f);
    };
    const struct {
        const char *classic, *four;
    } rows[] = {
        {"own.nc", "own_nccopy.nc4"},
        {"foreign.nc", "foreign_nccopy.nc4"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.four);
        ASSERT_EQ(zemtest::read_file(row.four).compare(0, 8, "\x89HDF\r\n\x1a\n"), 0);
        Rec a, b;
        first_grid(row.classic, &a.r);
        first_grid(row.four, &b.r);
        ASSERT_NE(a.r.grid, nullptr);
        EXPECT_STREQ(a.r.info, b.r.info);
        expect_same_grid(a.r, b.r);
    }
    // the own file holds eta's grid as the GRIB file gave it
    Rec own;
    first_grid("own_nccopy.nc4", &own.r);
    expect_same_grid(own.r, eta.r);
    for (const char *name : {"cdo.nc", "cdo_nccopy.nc4", "cdo_cdo.nc4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GRD_chktype(name), GFILE_cdf);
        int type = 0, f = 0;
        const std::string out = captured([&] { f = GRD_open(name, 0, &type); });
        EXPECT_EQ(f, -1);
        EXPECT_NE(out.find(std::string("GRD_open: ") + name + ": variable \"t\" runs along the dimension \"time\""),
                  std::string::npos)
            << out;
    }
}
