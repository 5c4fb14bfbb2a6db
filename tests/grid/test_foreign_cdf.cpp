// Foreign model netCDF files: recognised variables and their codes, the
// product numbers over variables, times and levels, descriptions by the
// variables' dimensions, model kinds, domains in either row order, fill
// values, reference years; the GFS fixture against its GRIB source and
// through the own formats; damaged files that must end cleanly; titles
// of every recognised variable, files whose grids cannot be labelled, and
// files of either layout cut short.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"
#include "grid/cdf_helpers.h"
#include "grid/grib_examples.h"
#include "programs/dravik_run.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cdftest;
using namespace gribtest;

const char *const GFS_GRIB = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

// Reads product n with (rep 0) or without values; the result of the read.
int read_num(int fd, GRD_report *g, int rep, int n)
{
    return GRD_cdf_read(fd, g, rep, &n);
}

struct Stats {
    double min, max, mean;
};

Stats stats(const GRD_report &g)
{
    const int n = g.domain.nx * g.domain.ny;
    Stats s{g.grid[0], g.grid[0], 0};
    for (int i = 0; i < n; i++) {
        s.min = std::min<double>(s.min, g.grid[i]);
        s.max = std::max<double>(s.max, g.grid[i]);
        s.mean += g.grid[i];
    }
    s.mean /= n;
    return s;
}

// A one-variable foreign file built with the library: the variable
// over [rtime,] [frtime,] [level,] lat, lon with values 100 * row + column
// (file rows), "lat" increasing from 0 by 1 and "lon" from 0 by 5 when
// asked, grib_center 7, grib_model and frtime of one time; with a year
// other than 0 also the date variables of that year, 10 January 12Z.
struct FileSpec {
    const char *title;
    const char *var;
    bool time, level, rtime, coords;
    int nlat, nlon, model, frtime;
    int year = 0;
};

void write_spec_file(const char *path, const FileSpec &f)
{
    int id, d_r = -1, d_t, d_z = -1, d_lat, d_lon;
    ASSERT_EQ(nc_create(path, NC_CLOBBER, &id), NC_NOERR);
    if (f.title) nc_put_att_text(id, NC_GLOBAL, "title", std::strlen(f.title), f.title);
    if (f.rtime) nc_def_dim(id, "rtime", 1, &d_r);
    nc_def_dim(id, "frtime", 1, &d_t);
    if (f.level) nc_def_dim(id, "level", 1, &d_z);
    nc_def_dim(id, "lat", f.nlat, &d_lat);
    nc_def_dim(id, "lon", f.nlon, &d_lon);
    std::vector<int> dims;
    if (f.rtime) dims.push_back(d_r);
    if (f.time) dims.push_back(d_t);
    if (f.level) dims.push_back(d_z);
    dims.push_back(d_lat);
    dims.push_back(d_lon);
    int v_data, v_center, v_model, v_fr, v_level = -1, v_lat = -1, v_lon = -1;
    nc_def_var(id, f.var, NC_FLOAT, static_cast<int>(dims.size()), dims.data(), &v_data);
    nc_def_var(id, "grib_center", NC_INT, 1, &d_t, &v_center);
    nc_def_var(id, "grib_model", NC_INT, 1, &d_t, &v_model);
    nc_def_var(id, "frtime", NC_INT, 1, &d_t, &v_fr);
    if (f.level) nc_def_var(id, "level", NC_FLOAT, 1, &d_z, &v_level);
    if (f.coords) {
        nc_def_var(id, "lat", NC_FLOAT, 1, &d_lat, &v_lat);
        nc_def_var(id, "lon", NC_FLOAT, 1, &d_lon, &v_lon);
    }
    const char *date_names[4] = {"year", "month", "day", "hour"};
    int v_date[4];
    for (int i = 0; f.year != 0 && i < 4; i++) nc_def_var(id, date_names[i], NC_INT, 1, &d_t, &v_date[i]);
    ASSERT_EQ(nc_enddef(id), NC_NOERR);
    std::vector<float> values(static_cast<size_t>(f.nlat) * f.nlon);
    for (int r = 0; r < f.nlat; r++)
        for (int c = 0; c < f.nlon; c++) values[static_cast<size_t>(r) * f.nlon + c] = 100.f * r + c;
    nc_put_var_float(id, v_data, values.data());
    const int center = 7;
    nc_put_var_int(id, v_center, &center);
    nc_put_var_int(id, v_model, &f.model);
    nc_put_var_int(id, v_fr, &f.frtime);
    const float level = 500;
    if (f.level) nc_put_var_float(id, v_level, &level);
    const int date[4] = {f.year, 1, 10, 12};
    for (int i = 0; f.year != 0 && i < 4; i++) nc_put_var_int(id, v_date[i], &date[i]);
    if (f.coords) {
        std::vector<float> lat(f.nlat), lon(f.nlon);
        for (int r = 0; r < f.nlat; r++) lat[r] = static_cast<float>(r);
        for (int c = 0; c < f.nlon; c++) lon[c] = 5.f * c;
        nc_put_var_float(id, v_lat, lat.data());
        nc_put_var_float(id, v_lon, lon.data());
    }
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

// The codes a foreign grid was given.
struct Codes {
    int var, ltype, level, time, source, model;
};

void expect_codes(const GRD_report &g, const Codes &c)
{
    EXPECT_EQ(g.var, c.var);
    EXPECT_EQ(g.ltype, c.ltype);
    EXPECT_EQ(g.level, c.level);
    EXPECT_EQ(g.time, c.time);
    EXPECT_EQ(g.source, c.source);
    EXPECT_EQ(g.model, c.model);
}

} // namespace

TEST(ForeignCdf, ProductsRunThroughTimesAndLevelsOfEachVariable)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/foreign_tz.nc"), &h.info);
    ASSERT_GE(fd, 0);
    expect_date(h.info.date, 2024, 3, 5, 12);   // the year as stored
    EXPECT_EQ(GRD_get_gfile(fd)->itype, 101);   // no "rtime" dimension
    EXPECT_EQ(GRD_get_gfile(fd)->var_num, 2);

    const int levels[10] = {1000, 925, 850, 700, 500, 400, 300, 250, 200, 100};
    Rec g;
    for (int n = 0; n < 60; n++) {
        SCOPED_TRACE(n);
        ASSERT_EQ(read_num(fd, &g.r, 1, n), 0);
        const int t = (n % 30) / 10, l = n % 10;
        if (n == 59) {   // absent: its first point is 1e30
            expect_codes(g.r, {0, 0, 0, 0, 0, 98});
        } else {
            expect_codes(g.r, {n < 30 ? 11 : 7, 10, levels[l], 12 * t, 7, 96 + t});
        }
        EXPECT_EQ(g.r.type, 1);
        EXPECT_EQ(g.r.version, 1);
    }
    EXPECT_EQ(read_num(fd, &g.r, 1, 60), -1);
    GRD_close(fd);
}

TEST(ForeignCdf, JumpsForwardAndBackFindTheVariableHoldingTheNumber)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/foreign_tz.nc"), &h.info);
    ASSERT_GE(fd, 0);
    const struct {
        int n, var, level, time;
    } rows[] = {
        {45, 7, 400, 12},     // far past the first variable at once
        {5, 11, 400, 0},      // back into the first
        {33, 7, 700, 0},
        {33, 7, 700, 0},      // the same again
        {-1, 7, 700, 0},      // the current number
        {29, 11, 100, 24},
    };
    Rec g;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        int n = r.n;
        ASSERT_EQ(GRD_cdf_read(fd, &g.r, 0, &n), 0);
        expect_codes(g.r, {r.var, 10, r.level, r.time, 7, 96 + r.time / 12});
        EXPECT_NE(g.r.grid, nullptr);
    }
    EXPECT_EQ(read_num(fd, &g.r, 1, 61), -1);
    EXPECT_EQ(read_num(fd, &g.r, 1, -2), -1);
    EXPECT_EQ(read_num(fd, &g.r, 1, 0), 0);
    EXPECT_EQ(g.r.var, 11);
    GRD_close(fd);
}

TEST(ForeignCdf, IncreasingLatitudesAreStoredNorthFirstWithMissingValues)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/foreign_tz.nc"), &h.info);
    ASSERT_GE(fd, 0);
    Rec g;
    ASSERT_EQ(read_num(fd, &g.r, 0, 0), 0);
    const Domain &d = g.r.domain;
    EXPECT_EQ(d.proj, PROJ_latlon);
    EXPECT_EQ(d.nx, 4);
    EXPECT_EQ(d.ny, 3);
    EXPECT_FLOAT_EQ(d.dy, 10);
    EXPECT_FLOAT_EQ(d.clat, 0);
    EXPECT_FLOAT_EQ(d.dx, 5);
    EXPECT_FLOAT_EQ(d.clon, 7.5f);
    // file row 2 (10N) first; the fill value and the value above 1e30 missing
    const float want[12] = {200.2f, 200.21f, 200.22f, 200.23f, 200.1f,  MISSING,
                            MISSING, 200.13f, 200.f,  200.01f, 200.02f, 200.03f};
    for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(g.r.grid[i], want[i]) << i;
    // Z: its "missing_value" at 10S 15E, the last point of the array
    ASSERT_EQ(read_num(fd, &g.r, 0, 30), 0);
    EXPECT_FLOAT_EQ(g.r.grid[11], MISSING);
    EXPECT_FLOAT_EQ(g.r.grid[8], 0);
    EXPECT_FLOAT_EQ(g.r.grid[0], 2);
    GRD_close(fd);
}

TEST(ForeignCdf, VariablesWithoutTimeOrLevelTakeTheModelKind)
{
    setenv("GRIBQP", "6", 1);
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/foreign_kind.nc"), &h.info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRD_get_gfile(fd)->itype, 113);   // "NMC Earl" 10, "72 hours" 3, no "rtime"
    expect_date(h.info.date, 2023, 12, 31, 18);   // from "reftime"
    const struct {
        int n, var, ltype, level, time;
    } rows[] = {
        {0, 24, 10, 500, 72},   // "LI": surface field of a 72-hour kind
        {1, 61, 1, 0, 12},      // "precip" at 6 hours, plus GRIBQP
        {2, 61, 1, 0, 18},
    };
    Rec g;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        ASSERT_EQ(read_num(fd, &g.r, 0, r.n), 0);
        expect_codes(g.r, {r.var, r.ltype, r.level, r.time, 7, 84});
        // decreasing latitudes keep the file's rows
        EXPECT_FLOAT_EQ(g.r.domain.dy, 10);
        EXPECT_FLOAT_EQ(g.r.domain.clat, 45);
    }
    EXPECT_FLOAT_EQ(g.r.grid[0], 3);   // precip at 12 hours, first file row
    EXPECT_NE(std::string(g.r.datim).find("valid"), std::string::npos) << g.r.datim;
    EXPECT_EQ(read_num(fd, &g.r, 1, 3), -1);
    GRD_close(fd);
}

TEST(ForeignCdf, GribqpShiftsPastTheTimesRangeKeepTheTime)
{
    // "precip" at 6 hours: the shift that reaches the largest time is
    // taken, one hour more is not, and neither is a number past any range
    const struct {
        const char *hours;
        int time;
        bool warned;
    } rows[] = {
        {"2147483641", 2147483647, false},
        {"2147483642", 6, true},
        {"-2147483648", -2147483642, false},
        {"99999999999999999999", 6, true},
        {"-99999999999999999999", 6, true},
        {"-6", 0, false},
        {"6h", 12, false},   // read as atoi reads it
    };
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/foreign_kind.nc"), &h.info);
    ASSERT_GE(fd, 0);
    Rec g;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.hours);
        setenv("GRIBQP", r.hours, 1);
        testing::internal::CaptureStderr();
        ASSERT_EQ(read_num(fd, &g.r, 0, 1), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g.r.time, r.time);
        EXPECT_EQ(err.find("GRIBQP: A shift of") != std::string::npos, r.warned) << err;
    }
    unsetenv("GRIBQP");
    GRD_close(fd);
}

TEST(ForeignCdf, FullYearsOfBothCenturiesLabelTheirGrids)
{
    zemtest::enter_scratch_dir();
    const struct {
        int year;
        const char *valid;
    } rows[] = {
        {2011, "valid 12Z SAT 15 JAN 11"},
        {1999, "valid 12Z FRI 15 JAN 99"},
        {2099, "valid 12Z THU 15 JAN 99"},
        {24, "valid 12Z MON 15 JAN 24"},     // kept as two digits
        {2150, "valid 12Z TUE 15 JAN 80"},   // unknown: 1980
        {-5, "valid 12Z TUE 15 JAN 80"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.year);
        write_spec_file("dated.nc", {nullptr, "T", true, false, false, true, 2, 2, 96, 120, r.year});
        Header h;
        int fd = open_cdf("dated.nc", &h.info);
        ASSERT_GE(fd, 0);
        Rec g;
        ASSERT_EQ(read_num(fd, &g.r, 0, 0), 0);
        const std::string datim = g.r.datim;
        EXPECT_EQ(datim.substr(datim.size() - std::min(datim.size(), std::strlen(r.valid))), r.valid)
            << datim;
        GRD_close(fd);
    }
}

TEST(ForeignCdf, GridvarComesFirstAndAtMostFifteenVariablesAreKept)
{
    setenv("GRIDVAR", "mystery", 1);
    Header h;
    int fd = -1;
    std::string out = captured([&] { fd = open_cdf(zemtest::fixture("cdf/bad/many_vars.nc"), &h.info); });
    ASSERT_GE(fd, 0);
    GRD_file *gf = GRD_get_gfile(fd);
    EXPECT_EQ(gf->var_num, GRD_MAX_VARS);
    EXPECT_STREQ(gf->var_nm, "mystery");
    EXPECT_EQ(gf->var[0], 0);
    EXPECT_EQ(gf->var[1], 1);     // "pressure"
    EXPECT_EQ(gf->var[2], 2);     // "Psl"
    EXPECT_EQ(gf->var[14], 11);   // "T"; "RH" and "LI" are left out
    // one warning for the two variables left out
    size_t first = out.find("More than 15");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("More than 15", first + 1), std::string::npos);

    Rec g;
    ASSERT_EQ(read_num(fd, &g.r, 0, 0), 0);
    EXPECT_STREQ(g.r.info, "Mystery field (m)");
    EXPECT_EQ(g.r.var, 0);
    EXPECT_FLOAT_EQ(g.r.grid[0], 9);
    ASSERT_EQ(read_num(fd, &g.r, 0, 14), 0);
    EXPECT_FLOAT_EQ(g.r.grid[0], 14);
    EXPECT_EQ(read_num(fd, &g.r, 1, 15), -1);
    GRD_close(fd);
}

TEST(ForeignCdf, ValuesOfEveryTypeAndTheirMissingMarks)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/bad/types.nc"), &h.info);
    ASSERT_GE(fd, 0);
    expect_date(h.info.date, 1999, 12, 31, 18);
    Rec g;
    // T double in kelvin, Z short in "gp m"; lat double, lon int
    const struct {
        int n, var, level, time;
        float first, third;
    } rows[] = {
        {1, 11, 850, 0, 10, MISSING},    // its missing_value 1e20
        {2, 11, 500, 6, 16, 18},
        {5, 7, 850, 0, 1000, MISSING},   // its short _FillValue
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        ASSERT_EQ(read_num(fd, &g.r, 0, r.n), 0);
        expect_codes(g.r, {r.var, 10, r.level, r.time, 7, 81});
        EXPECT_FLOAT_EQ(g.r.domain.dx, 5);
        EXPECT_FLOAT_EQ(g.r.grid[0], r.first);
        EXPECT_FLOAT_EQ(g.r.grid[2], r.third);
    }
    EXPECT_NE(std::string(g.r.datim).find("DEC 99"), std::string::npos) << g.r.datim;
    GRD_close(fd);
}

TEST(ForeignCdf, CoordinatesThatGiveNoDomainAreNeverReadPastTheirEnd)
{
    const struct {
        const char *file;
    } rows[] = {{"cdf/bad/lat2d.nc"}, {"cdf/bad/lat1.nc"}, {"cdf/bad/lat_other.nc"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        Header h;
        int fd = open_cdf(zemtest::fixture(r.file), &h.info);
        ASSERT_GE(fd, 0);
        Rec g;
        ASSERT_EQ(read_num(fd, &g.r, 1, 0), 0);
        EXPECT_EQ(g.r.domain.proj, MISSING);
        EXPECT_EQ(g.r.var, 11);   // "T" without units
        EXPECT_EQ(read_num(fd, &g.r, 0, 0), -1);
        EXPECT_EQ(g.r.grid, nullptr);
        GRD_close(fd);
    }
}

TEST(ForeignCdf, AbsentDescriptionVariablesKeepTheResetValues)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/bad/absent.nc"), &h.info);
    ASSERT_GE(fd, 0);
    expect_date(h.info.date, MISSING, MISSING, MISSING, MISSING);
    Rec g;
    g.r.source = 55;
    g.r.level = 77;
    for (int n : {0, 1}) {
        ASSERT_EQ(read_num(fd, &g.r, 0, n), 0);
        expect_codes(g.r, {52, MISSING, MISSING, MISSING, 0, 0});
        EXPECT_FLOAT_EQ(g.r.grid[0], n == 0 ? 1 : 5);
    }
    EXPECT_EQ(read_num(fd, &g.r, 0, 2), -1);
    GRD_close(fd);
}

// Damaged and unusual files: every read ends in a result, never a crash;
// the counts are the grids read with and without values.
TEST(ForeignCdf, DamagedFilesEndCleanly)
{
    const struct {
        const char *file;
        int info, headers, values;
    } rows[] = {
        {"cdf/bad/lat2d.nc", 0, 1, 0},
        {"cdf/bad/lat1.nc", 0, 1, 0},
        {"cdf/bad/many_vars.nc", 0, 15, 15},
        {"cdf/bad/types.nc", 0, 8, 8},
        {"cdf/bad/absent.nc", 0, 2, 2},
        {"cdf/bad/own_shapes.nc", 0, 0, 0},
        {"cdf/bad/own_values_short.nc", 0, 1, 1},
        {"cdf/own_faults.nc", 0, 2, 2},
        {"cdf/own3.nc", 0, 3, 3},
        {"cdf/bad/cut.nc", -2, -2, -2},   // only no crash
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        Header h;
        int type = GFILE_cdf;
        int fd = GRD_open(zemtest::fixture(r.file).c_str(), 0, &type);
        if (fd < 0) {
            EXPECT_EQ(r.info, -2);
            continue;
        }
        int info = 0, headers = 0, values = 0;
        captured([&] {
            info = GRD_cdf_getinfo(fd, &h.info);
            Rec g;
            for (int n = 0; n < 20; n++) {
                if (read_num(fd, &g.r, 1, n) == 0) headers++;
                if (read_num(fd, &g.r, 0, n) == 0) values++;
            }
        });
        if (r.info != -2) {
            EXPECT_EQ(info, r.info);
            EXPECT_EQ(headers, r.headers);
            EXPECT_EQ(values, r.values);
        }
        GRD_close(fd);
    }
}

TEST(ForeignCdf, OwnLayoutOddTypesReadThroughTheirOwnType)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/bad/own_values_short.nc"), &h.info);
    ASSERT_GE(fd, 0);
    Rec g;
    ASSERT_EQ(read_num(fd, &g.r, 0, 0), 0);
    EXPECT_EQ(g.r.domain.proj, 3);
    const float want[4] = {1, 2, MISSING, 4};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(g.r.grid[i], want[i]) << i;
    GRD_close(fd);
}

TEST(ForeignCdf, TitlesAndVariableNamesSetTheKindAndTheLevelType)
{
    zemtest::enter_scratch_dir();
    const struct {
        FileSpec f;
        int kind_header, kind_read, ltype;
    } rows[] = {
        // no title: kind 1, plus 100 without "rtime"
        {{nullptr, "T", true, false, false, true, 2, 2, 96, 0}, 101, 101, 9},
        {{nullptr, "P", true, false, true, true, 2, 2, 96, 0}, 1, 1, 12},
        {{nullptr, "precip", true, false, true, true, 2, 2, 96, 0}, 1, 1, 1},
        // model 10: "U" at level type 1, anything else 12
        {{nullptr, "U", true, false, true, true, 2, 2, 10, 0}, 1, 1, 1},
        {{nullptr, "RH", true, false, true, true, 2, 2, 10, 0}, 1, 1, 12},
        // the variable's name decides the kind once it is a multiple of ten
        {{"NMC Extended Trop", "Ttrop", true, false, true, true, 2, 2, 96, 0}, 21, 21, 7},
        {{"NMC Extended run", "Ttrop", true, false, true, true, 2, 2, 96, 0}, 20, 41, 7},
        {{"NMC Global Maximum", "Umaxwind", true, false, true, true, 2, 2, 96, 0}, 42, 42, 6},
        {{"NMC Global", "Umaxwind", true, false, true, true, 2, 2, 96, 0}, 40, 42, 6},
        {{"ECMWF: analysis", "Z", true, false, true, true, 2, 2, 96, 0}, 30, 40, 1},
        {{"ECMWF: analysis", "Z", true, false, false, true, 2, 2, 96, 0}, 130, 140, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.f.title ? r.f.title : "-") + " " + r.f.var);
        write_spec_file("kind.nc", r.f);
        Header h;
        int fd = open_cdf("kind.nc", &h.info);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, r.kind_header);
        Rec g;
        ASSERT_EQ(read_num(fd, &g.r, 1, 0), 0);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, r.kind_read);
        EXPECT_EQ(g.r.ltype, r.ltype);
        EXPECT_EQ(g.r.level, 0);
        GRD_close(fd);
    }
}

TEST(ForeignCdf, ModelsGiveTheirGridNumbersAndFixedDomains)
{
    zemtest::enter_scratch_dir();
    const struct {
        FileSpec f;
        int type, proj, nx, ny;
        float clat, clon;
        int values;   // result of the read with values
    } rows[] = {
        {{nullptr, "T", true, true, true, true, 3, 4, 39, 0}, 50, PROJ_latlon, 4, 3, 1, 7.5f, 0},
        {{nullptr, "T", true, true, true, true, 3, 4, 77, 0}, 11, PROJ_latlon, 4, 3, 1, 7.5f, 0},
        {{nullptr, "T", true, true, true, true, 3, 4, 96, 0}, 1, PROJ_latlon, 4, 3, 1, 7.5f, 0},
        // beyond 72 hours the 72-column grids gain their wrap-around column
        {{nullptr, "T", true, true, true, true, 3, 72, 69, 84}, 11, PROJ_latlon, 73, 3, 1, 180, 0},
        {{nullptr, "T", true, true, true, true, 3, 72, 69, 72}, 11, PROJ_latlon, 72, 3, 1, 177.5f, 0},
        // no coordinates: the 83-point polar grid, the Lambert grid of model 83
        {{nullptr, "T", true, true, true, false, 83, 83, 96, 0}, 1, PROJ_pstereo, 83, 83, 50.8936f, -103.1524f, 0},
        {{nullptr, "T", true, true, true, false, 3, 4, 83, 0}, 211, PROJ_lamb, 93, 65, 40.62f, -100.51f, -1},
        {{nullptr, "T", true, true, true, false, 3, 4, 96, 0}, 1, MISSING, MISSING, MISSING, MISSING, MISSING, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.f.model) + " " + std::to_string(r.f.nlon));
        write_spec_file("model.nc", r.f);
        Header h;
        int fd = open_cdf("model.nc", &h.info);
        ASSERT_GE(fd, 0);
        Rec g;
        int result = 0;
        captured([&] { result = read_num(fd, &g.r, 0, 0); });
        EXPECT_EQ(result, r.values);
        EXPECT_EQ(g.r.type, r.type);
        EXPECT_EQ(g.r.domain.proj, r.proj);
        EXPECT_EQ(g.r.domain.nx, r.nx);
        EXPECT_EQ(g.r.domain.ny, r.ny);
        EXPECT_FLOAT_EQ(g.r.domain.clat, r.clat);
        EXPECT_FLOAT_EQ(g.r.domain.clon, r.clon);
        if (result == 0) {
            const int nx = r.nx, ny = r.ny;
            // increasing latitudes: the file's last row comes first
            EXPECT_FLOAT_EQ(g.r.grid[0], 100.f * (ny - 1));
            EXPECT_FLOAT_EQ(g.r.grid[nx * ny - 1], r.f.nlon == 72 && nx == 73 ? 0 : nx - 1);
        }
        GRD_close(fd);
    }
}

// Grids larger than one read of rows come whole: every value in its place
// across the reads, the wrap-around column on each row.
TEST(ForeignCdf, LargeGridsReadInBlocksOfRows)
{
    zemtest::enter_scratch_dir();
    const struct {
        FileSpec f;
        int nx;
    } rows[] = {
        {{nullptr, "T", true, true, true, true, 600, 500, 96, 0}, 500},
        {{nullptr, "T", true, true, true, true, 3700, 72, 69, 84}, 73},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.f.nlat);
        write_spec_file("big.nc", r.f);
        Header h;
        int fd = open_cdf("big.nc", &h.info);
        ASSERT_GE(fd, 0);
        Rec g;
        ASSERT_EQ(read_num(fd, &g.r, 0, 0), 0);
        ASSERT_EQ(g.r.domain.nx, r.nx);
        const int ny = r.f.nlat;
        ASSERT_EQ(g.r.domain.ny, ny);
        int differ = 0;
        for (int s = 0; s < ny; s++) {
            const float *row = g.r.grid + static_cast<size_t>(ny - 1 - s) * r.nx;   // latitudes increase
            for (int c = 0; c < r.nx; c++) {
                const float want = 100.f * s + (c < r.f.nlon ? c : 0);
                if (row[c] != want && differ++ < 5) ADD_FAILURE() << "file row " << s << " column " << c << ": " << row[c];
            }
        }
        EXPECT_EQ(differ, 0);
        GRD_close(fd);
    }
}

/* ---- the GFS fixture ---- */

TEST(ForeignCdf, GfsFilesAreDetectedAndReadThroughTheInterface)
{
    EXPECT_EQ(GRD_chktype(GFS_GRIB), GFILE_grib);
    EXPECT_EQ(GRD_chktype(zemtest::fixture("cdf/gfs_foreign.nc").c_str()), GFILE_cdf);
    int type = 0;
    int fd = GRD_open(zemtest::fixture("cdf/gfs_foreign.nc").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(type, GFILE_cdf);
    Header h;
    ASSERT_EQ(GRD_getinfo(fd, &h.info), 0);
    EXPECT_STREQ(h.info.datim, "12Z 10 JAN 11");
    // a scan with header reads, then a re-read with values
    Rec g;
    int n = 0;
    while (true) {
        int num = n;
        if (GRD_read(fd, &g.r, 1, &num) != 0) break;
        n++;
    }
    EXPECT_EQ(n, 4);
    int num = 2;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    EXPECT_EQ(g.r.var, 11);
    EXPECT_NEAR(g.r.grid[0], 228.8, 0.05);
    ASSERT_EQ(GRD_rewind(fd), 0);
    num = -1;   // the current number after a rewind: the first grid
    ASSERT_EQ(GRD_read(fd, &g.r, 1, &num), 0);
    EXPECT_EQ(g.r.var, 7);
    EXPECT_EQ(g.r.level, 500);
    GRD_close(fd);
}

// The header is filled whole whatever the caller's record held: a record
// of garbage gives the label and date a clean one gives, in both layouts.
TEST(ForeignCdf, HeaderReadFillsTheWholeRecord)
{
    const struct {
        const char *file, *datim;
    } rows[] = {
        {"cdf/gfs_foreign.nc", "12Z 10 JAN 11"},
        {"cdf/own3.nc", "06Z  5 MAR 24"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        GRD_info info{};
        std::memset(&info, 0x5A, sizeof info);
        const int fd = open_cdf(zemtest::fixture(r.file), &info);
        ASSERT_GE(fd, 0);
        GRD_close(fd);
        EXPECT_STREQ(info.datim, r.datim);
        for (int part : {info.date.min, info.date.sec, info.date.jday, info.date.wday}) EXPECT_EQ(part, MISSING);
        EXPECT_EQ(info.grid_type, 0);
        EXPECT_EQ(info.max_x, 0);
        EXPECT_EQ(info.max_y, 0);
    }
}

TEST(ForeignCdf, GfsFixtureProductsAndValues)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/gfs_foreign.nc"), &h.info);
    ASSERT_GE(fd, 0);
    expect_date(h.info.date, 2011, 1, 10, 12);
    EXPECT_STREQ(h.info.datim, "12Z 10 JAN 11");

    const struct {
        int n, var, level;
        float at_0_0, at_20_102, min, max, mean;
    } rows[] = {
        {0, 7, 500, MISSING, MISSING, MISSING, MISSING, MISSING},
        {1, 7, 850, MISSING, 1484.502f, 1009.042f, 1634.549f, 1410.469f},
        {2, 11, 500, 228.8f, 258.9f, 223.7f, 273.6f, 252.523f},
        {3, 11, 850, MISSING, MISSING, MISSING, MISSING, MISSING},
        {1, 7, 850, MISSING, 1484.502f, 1009.042f, 1634.549f, 1410.469f},   // after 3
    };
    Rec g;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        ASSERT_EQ(read_num(fd, &g.r, 0, r.n), 0);
        expect_codes(g.r, {r.var, 10, r.level, 120, 7, 96});
        EXPECT_EQ(g.r.type, 1);
        const std::string datim = g.r.datim;
        EXPECT_EQ(datim.rfind("5 day", 0), 0u) << datim;
        EXPECT_GE(datim.size(), 23u);
        EXPECT_EQ(datim.substr(datim.size() - 23), "valid 12Z SAT 15 JAN 11") << datim;
        const Domain &d = g.r.domain;
        EXPECT_EQ(d.proj, PROJ_latlon);
        EXPECT_EQ(d.nx, 144);
        EXPECT_EQ(d.ny, 73);
        EXPECT_FLOAT_EQ(d.dx, 2.5f);
        EXPECT_FLOAT_EQ(d.dy, 2.5f);
        EXPECT_FLOAT_EQ(d.clat, 0);
        EXPECT_FLOAT_EQ(d.clon, 178.75f);
        if (r.at_0_0 != MISSING) {
            EXPECT_NEAR(g.r.grid[0], r.at_0_0, 0.05);
        }
        if (r.min == MISSING) continue;
        EXPECT_NEAR(g.r.grid[20 * 144 + 102], r.at_20_102, 0.05);
        const Stats s = stats(g.r);
        EXPECT_NEAR(s.min, r.min, 0.05);
        EXPECT_NEAR(s.max, r.max, 0.05);
        EXPECT_NEAR(s.mean, r.mean, 0.001);
    }
    EXPECT_EQ(read_num(fd, &g.r, 1, 4), -1);
    GRD_close(fd);
}

TEST(ForeignCdf, GfsFixtureMatchesTheGribFileAtEveryPoint)
{
    ASSERT_TRUE(have_tool("grib_get_data")) << "the test command installs libeccodes-tools";
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/gfs_foreign.nc"), &h.info);
    ASSERT_GE(fd, 0);
    const struct {
        int n;
        const char *name;
        int level;
    } rows[] = {{0, "gh", 500}, {1, "gh", 850}, {2, "t", 500}, {3, "t", 850}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        Rec g;
        ASSERT_EQ(read_num(fd, &g.r, 0, r.n), 0);
        // grib_get_data prints north first, x fastest: the record's order
        const std::string out = run(std::string("grib_get_data -w shortName=") + r.name + ",level=" +
                                    std::to_string(r.level) + ",typeOfLevel=isobaricInhPa " + GFS_GRIB);
        std::vector<double> want;
        size_t pos = out.find('\n');   // the column titles
        while (pos != std::string::npos && pos + 1 < out.size()) {
            double lat, lon, v;
            if (std::sscanf(out.c_str() + pos + 1, "%lf %lf %lf", &lat, &lon, &v) == 3) want.push_back(v);
            pos = out.find('\n', pos + 1);
        }
        ASSERT_EQ(want.size(), 144u * 73u);
        int differ = 0;
        for (size_t i = 0; i < want.size(); i++)
            if (std::fabs(g.r.grid[i] - want[i]) > 1e-3 * std::max(1.0, std::fabs(want[i])) && differ++ < 5)
                ADD_FAILURE() << "point " << i << ": " << g.r.grid[i] << " " << want[i];
        EXPECT_EQ(differ, 0);
    }
    GRD_close(fd);
}

TEST(ForeignCdf, GfsFixtureAgreesWithTheOwnFileAndSurvivesEveryOwnFormat)
{
    Header h;
    int fd = open_cdf(zemtest::fixture("cdf/gfs_foreign.nc"), &h.info);
    ASSERT_GE(fd, 0);
    Rec grids[4];
    for (int n = 0; n < 4; n++) ASSERT_EQ(read_num(fd, &grids[n].r, 0, n), 0);
    GRD_close(fd);

    // the awk-made own file of T 500 hPa
    int type = 0;
    fd = GRD_open(zemtest::fixture("grid/gfs_t500.zgrd").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    Header oh;
    ASSERT_EQ(GRD_getinfo(fd, &oh.info), 0);
    Rec own;
    int n = 0;
    ASSERT_EQ(GRD_read(fd, &own.r, 0, &n), 0);
    GRD_close(fd);
    const GRD_report &t500 = grids[2].r;
    EXPECT_EQ(own.r.source, t500.source);
    EXPECT_EQ(own.r.domain.proj, t500.domain.proj);
    EXPECT_FLOAT_EQ(own.r.domain.clat, t500.domain.clat);
    EXPECT_FLOAT_EQ(own.r.domain.clon, t500.domain.clon);
    EXPECT_FLOAT_EQ(own.r.domain.dx, t500.domain.dx);
    EXPECT_FLOAT_EQ(own.r.domain.dy, t500.domain.dy);
    ASSERT_EQ(own.r.domain.nx, t500.domain.nx);
    ASSERT_EQ(own.r.domain.ny, t500.domain.ny);
    for (int i = 0; i < 144 * 73; i++) ASSERT_NEAR(own.r.grid[i], t500.grid[i], 1e-4) << i;

    // written as own text, own binary and netCDF, each reads back the same
    zemtest::enter_scratch_dir();
    for (int out_type : {GFILE_text, GFILE_binary, GFILE_cdf}) {
        SCOPED_TRACE(out_type);
        const std::string name = "gfs." + std::to_string(out_type);
        int t = out_type;
        int wfd = GRD_open(name.c_str(), 1, &t);
        ASSERT_GE(wfd, 0);
        GRD_info info = h.info;
        info.max_x = 144;
        info.max_y = 73;
        info.grid_type = 0;
        ASSERT_EQ(GRD_putinfo(wfd, &info), 0);
        for (int k = 0; k < 4; k++) {
            int num = k;
            ASSERT_EQ(GRD_write(wfd, &grids[k].r, 0, &num), 0);
        }
        GRD_close(wfd);

        t = 0;
        int rfd = GRD_open(name.c_str(), 0, &t);
        ASSERT_GE(rfd, 0);
        EXPECT_EQ(t, out_type == GFILE_cdf ? GFILE_cdf : GFILE_text);
        Header back_h;
        ASSERT_EQ(GRD_getinfo(rfd, &back_h.info), 0);
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(k);
            Rec back;
            int num = k;
            ASSERT_EQ(GRD_read(rfd, &back.r, 0, &num), 0);
            EXPECT_STREQ(back.r.datim, grids[k].r.datim);
            EXPECT_STREQ(back.r.info, grids[k].r.info);
            expect_same_grid(back.r, grids[k].r);
        }
        GRD_close(rfd);
    }

    ASSERT_TRUE(have_tool("ncdump")) << "the test command installs netcdf-bin";
    const std::string dump = run("ncdump -h gfs.11");
    for (const char *want : {"grid = UNLIMITED ; // (4 currently)", "x = 144 ;", "y = 73 ;", "string_len = 50 ;",
                             ":source = \"ZEM\" ;", ":year = 2011s ;"}) {
        EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;
    }
}

/* ---- names, levels and whole files ---- */

// Every variable the reader recognises gets the code the variable table
// names for what it holds, so it is titled, saved and found as that.
TEST(ForeignCdf, EveryRecognisedVariableIsTitledAsWhatItHolds)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ZEM_SOURCE_DIR "/data/");
    const struct {
        const char *var, *abbr, *title;
    } rows[] = {
        {"P", "p", "Pressure"},
        {"Psl", "prmsl", "Pressure reduced to mean sea level"},
        {"gpt_hgt", "z", "Geopotential height"},
        {"Z", "z", "Geopotential height"},
        {"temp", "t", "Temperature"},
        {"T", "t", "Temperature"},
        {"RH", "rh", "Relative humidity"},
        {"LI", "pli", "Parcel lifted index (to 500 mb)"},
        {"U", "u", "U-component of wind"},
        {"V", "v", "V-component of wind"},
        {"omega", "omega", "Pressure vertical velocity"},
        {"precip", "apcp", "Total precipitation"},
        {"snow", "weasd", "Water equivalent of accumulated snow depth"},
        {"SST", "wtmp", "Water temperature"},
        {"wave_hgt", "htsgw", "Significant height of wind waves and swell"},
        {"wave_per", "perpw", "Primary wave mean period"},
        {"wave_dir", "dirpw", "Primary wave direction"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.var);
        write_spec_file("v.nc", {nullptr, r.var, true, false, true, true, 2, 2, 96, 0});
        Header h;
        int fd = open_cdf("v.nc", &h.info);
        ASSERT_GE(fd, 0);
        Rec g;
        captured([&] { ASSERT_EQ(read_num(fd, &g.r, 0, 0), 0); });
        char abbr[VAR_TEXT_LEN] = "";
        EXPECT_STREQ(VAR_abbr(abbr, g.r.var), r.abbr);
        const std::string info = g.r.info;
        EXPECT_EQ(info.substr(info.size() - std::min(info.size(), std::strlen(r.title))), r.title) << info;
        GRD_close(fd);
    }
}

// The plot of a foreign file is titled with what its grids hold, and a
// saved grid is named so.
TEST(ForeignCdf, HeightsAndTemperaturesArePlottedAndSavedAsSuch)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string data = " -fp " + zemtest::shell_word(zemtest::data_path(""));
    int status = 0;
    zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_contour") + data + " -ba -pl ln -de m,f.meta " +
                     zemtest::shell_word(zemtest::fixture("cdf/foreign_tz.nc")) + " 2>&1",
                 &status);
    EXPECT_EQ(status, 0);
    const std::string meta = zemtest::read_file("f.meta");
    EXPECT_NE(meta.find("Temperature (degK)"), std::string::npos) << meta.substr(0, 2000);
    EXPECT_EQ(meta.find("swell"), std::string::npos);

    const std::string out = zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridread") + data +
                                             " -of zem -- " + zemtest::shell_word(zemtest::fixture("cdf/gfs_foreign.nc")) +
                                             " 2>&1",
                                         &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/11011012_z_500_120.grd")) << zemtest::run("ls " + dir);
    const std::string saved = zemtest::read_file(dir + "/11011012_z_500_120.grd");
    EXPECT_NE(saved.find("Geopotential height (geopotential meters)"), std::string::npos) << saved.substr(0, 300);
}

namespace {

// A foreign file of one variable over the named dimensions (lengths: lat 2,
// lon 3, any other 1) with the coordinate variables of frtime (12), level
// (`level` in the units given, none for null), lat (10, 20) and lon (0, 5,
// 10), and the values 1, 2, ...
void write_dims_file(const char *path, const char *var, const std::vector<const char *> &dims,
                     const char *level_units, float level)
{
    int id;
    ASSERT_EQ(nc_create(path, NC_CLOBBER, &id), NC_NOERR);
    std::vector<int> ids;
    size_t n = 1;
    for (const char *d : dims) {
        const size_t len = std::strcmp(d, "lat") == 0 ? 2 : std::strcmp(d, "lon") == 0 ? 3 : 1;
        int did;
        ASSERT_EQ(nc_def_dim(id, d, len, &did), NC_NOERR);
        ids.push_back(did);
        n *= len;
    }
    int v_data, v_level = -1, v_fr = -1, v_lat = -1, v_lon = -1;
    ASSERT_EQ(nc_def_var(id, var, NC_FLOAT, static_cast<int>(ids.size()), ids.data(), &v_data), NC_NOERR);
    for (size_t k = 0; k < dims.size(); k++) {
        if (std::strcmp(dims[k], "level") == 0) nc_def_var(id, "level", NC_FLOAT, 1, &ids[k], &v_level);
        if (std::strcmp(dims[k], "frtime") == 0) nc_def_var(id, "frtime", NC_INT, 1, &ids[k], &v_fr);
        if (std::strcmp(dims[k], "lat") == 0) nc_def_var(id, "lat", NC_FLOAT, 1, &ids[k], &v_lat);
        if (std::strcmp(dims[k], "lon") == 0) nc_def_var(id, "lon", NC_FLOAT, 1, &ids[k], &v_lon);
    }
    if (v_level >= 0 && level_units) nc_put_att_text(id, v_level, "units", std::strlen(level_units), level_units);
    ASSERT_EQ(nc_enddef(id), NC_NOERR);
    std::vector<float> values(n);
    for (size_t i = 0; i < n; i++) values[i] = static_cast<float>(i + 1);
    nc_put_var_float(id, v_data, values.data());
    if (v_level >= 0) nc_put_var_float(id, v_level, &level);
    const int hour = 12;
    if (v_fr >= 0) nc_put_var_int(id, v_fr, &hour);
    const float lat[2] = {10, 20}, lon[3] = {0, 5, 10};
    if (v_lat >= 0) nc_put_var_float(id, v_lat, lat);
    if (v_lon >= 0) nc_put_var_float(id, v_lon, lon);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

} // namespace

// A data variable along a dimension the reader does not know, or along a
// level dimension that holds no pressures, refuses the file, naming the
// variable and the dimension: nothing is read under a false level.
// Levels in Pa are read in hPa.
TEST(ForeignCdf, FilesWhoseGridsCannotBeLabelledAreRefused)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ZEM_SOURCE_DIR "/data/");   // the variables the labels need
    const struct {
        const char *var;
        std::vector<const char *> dims;
        const char *level_units;
        float level;
        const char *gridvar;
        const char *refusal;   // after the file's name; null: read, at `want_level`
        int want_level;
    } rows[] = {
        {"T", {"frtime", "level", "lat", "lon"}, nullptr, 500, nullptr, nullptr, 500},
        {"T", {"frtime", "level", "lat", "lon"}, "hPa", 850, nullptr, nullptr, 850},
        {"T", {"frtime", "level", "lat", "lon"}, "millibars", 700, nullptr, nullptr, 700},
        {"T", {"frtime", "level", "lat", "lon"}, "Pa", 50000, nullptr, nullptr, 500},
        {"T", {"frtime", "level", "lat", "lon"}, "pascals", 92500, nullptr, nullptr, 925},
        {"T", {"frtime", "level", "lat", "lon"}, "m", 1500, nullptr,
         ": variable \"T\" runs along the level dimension \"level\", whose units \"m\" are no pressure", 0},
        {"T", {"time", "plev", "lat", "lon"}, "Pa", 0, nullptr,
         ": variable \"T\" runs along the dimension \"time\", which the reader does not know", 0},
        {"T", {"frtime", "plev", "lat", "lon"}, nullptr, 0, nullptr,
         ": variable \"T\" runs along the dimension \"plev\", which the reader does not know", 0},
        {"RH", {"height", "lat", "lon"}, nullptr, 0, nullptr,
         ": variable \"RH\" runs along the dimension \"height\", which the reader does not know", 0},
        {"T", {"frtime", "lat", "longitude"}, nullptr, 0, nullptr,
         ": variable \"T\" runs along the dimension \"longitude\", which the reader does not know", 0},
        // a variable the reader does not take up is not looked at ...
        {"gh", {"time", "lat", "lon"}, nullptr, 0, nullptr, "no data variable", 0},
        // ... unless GRIDVAR names it
        {"gh", {"time", "lat", "lon"}, nullptr, 0, "gh",
         ": variable \"gh\" runs along the dimension \"time\", which the reader does not know", 0},
    };
    int k = 0;
    for (const auto &r : rows) {
        std::string name = "l";   // built in steps: one + of the three trips GCC's -Wrestrict
        name += std::to_string(k++) + ".nc";
        SCOPED_TRACE(name + " " + r.var);
        write_dims_file(name.c_str(), r.var, r.dims, r.level_units, r.level);
        if (r.gridvar) setenv("GRIDVAR", r.gridvar, 1);
        else unsetenv("GRIDVAR");
        int type = 0, fd = -1;
        const std::string out = captured([&] { fd = GRD_open(name.c_str(), 0, &type); });
        if (r.refusal && std::strcmp(r.refusal, "no data variable") != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_NE(out.find("GRD_open: " + name + r.refusal + "\n"), std::string::npos) << out;
            EXPECT_STREQ(GRD_open_error(), "a netCDF file whose grids cannot be labelled");
            if (fd >= 0) GRD_close(fd);
            continue;
        }
        ASSERT_GE(fd, 0) << out;
        EXPECT_EQ(out, "");
        Header h;
        ASSERT_EQ(GRD_getinfo(fd, &h.info), 0);
        Rec g;
        int n = 0;
        if (r.refusal) {
            EXPECT_EQ(GRD_read(fd, &g.r, 0, &n), -1);   // no grid at all
        } else {
            ASSERT_EQ(GRD_read(fd, &g.r, 0, &n), 0);
            expect_codes(g.r, {11, 10, r.want_level, 12, 0, 0});
            EXPECT_FLOAT_EQ(g.r.grid[0], 4);   // 20N, the file's second row, first
        }
        GRD_close(fd);
    }
    unsetenv("GRIDVAR");
    // nothing refused is named as damaged
    EXPECT_EQ(ZEM_get_status(), 0);
}

// cdo's netCDF of isobaric fields (the CF layout, along "time" and "plev")
// is refused with the variable and the dimension named, not read as one
// surface grid.
TEST(ForeignCdf, CdoFilesAreRefusedNotReadAsSurfaceGrids)
{
    ASSERT_TRUE(have_tool("cdo")) << "the test command installs cdo";
    const std::string dir = zemtest::enter_scratch_dir();
    int status = 0;
    zemtest::run("cdo -s -f nc4 selname,gh,t,r -sellevel,100000,85000,70000,50000 " +
                     zemtest::shell_word(examples + "gfs.grb") + " gfs4.nc 2>&1",
                 &status);
    ASSERT_EQ(status, 0);
    const std::string out = zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridread") + " -fp " +
                                             zemtest::shell_word(zemtest::data_path("")) + " -- gfs4.nc 2>&1",
                                         &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("GRD_open: gfs4.nc: variable \"t\" runs along the dimension \"time\", which the reader does "
                       "not know\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("maxmin"), std::string::npos) << out;
}

// A file cut short, of either layout, is refused and named with its fault,
// and the run ends as for damaged input: at every cut of the fixtures, the
// header's included.
TEST(ForeignCdf, CutFilesOfBothLayoutsAreRefusedAsDamaged)
{
    zemtest::enter_scratch_dir();
    int k = 0;
    for (const char *fixture : {"cdf/gfs_foreign.nc", "cdf/foreign_tz.nc", "cdf/foreign_kind.nc", "cdf/own3.nc",
                                "cdf/own_faults.nc"}) {
        const std::string bytes = zemtest::read_file(zemtest::fixture(fixture));
        std::vector<size_t> cuts = {4, 100, bytes.size() / 4, bytes.size() / 2, bytes.size() - 4, bytes.size() - 3};
        if (std::strstr(fixture, "gfs_foreign")) cuts.push_back(2854);
        for (size_t cut : cuts) {
            const std::string name = "cut" + std::to_string(k++) + ".nc";
            SCOPED_TRACE(std::string(fixture) + " cut to " + std::to_string(cut) + " bytes");
            zemtest::write_file(name, bytes.substr(0, cut));
            int type = 0, fd = -1;
            const std::string out = captured([&] { fd = GRD_open(name.c_str(), 0, &type); });
            EXPECT_EQ(fd, -1);
            if (fd >= 0) GRD_close(fd);
            const bool header = out.find("GRD_open: " + name + " has a damaged header\n") != std::string::npos;
            const bool short_data = out.find("GRD_open: " + name + " is cut short: its variable \"") != std::string::npos &&
                                    out.find(", the file holds " + std::to_string(cut) + "\n") != std::string::npos;
            EXPECT_TRUE(header || short_data) << out;
            // named once, though opened again
            captured([&] { EXPECT_EQ(GRD_open(name.c_str(), 0, &type), -1); });
            EXPECT_EQ(captured([&] { GRD_open(name.c_str(), 0, &type); }), "");
        }
    }
    EXPECT_EQ(ZEM_get_status(), ZEM_STATUS_DAMAGED);
    // the own files end with the two octets that pad their last short:
    // without them every value is there, and the file reads whole
    const std::string own = zemtest::read_file(zemtest::fixture("cdf/own3.nc"));
    zemtest::write_file("unpadded.nc", own.substr(0, own.size() - 2));
    Header h;
    const int fd = open_cdf("unpadded.nc", &h.info);
    ASSERT_GE(fd, 0);
    Rec g;
    int n = 2;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &n), 0);
    EXPECT_EQ(g.r.domain.ny, 2);
    EXPECT_NE(g.r.grid, nullptr);
    GRD_close(fd);
}

// The reproduction: the grid reader and dravik refuse the cut file, name
// it, print no values and end as for damaged input.
TEST(ForeignCdf, CutGfsFileIsNotReadAsZeros)
{
    const std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file("cutg.nc", zemtest::read_file(zemtest::fixture("cdf/gfs_foreign.nc")).substr(0, 2854));
    int status = 0;
    const std::string out = zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridread") + " -fp " +
                                             zemtest::shell_word(zemtest::data_path("")) + " -- cutg.nc 2>&1",
                                         &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("GRD_open: cutg.nc is cut short: its variable \""), std::string::npos) << out;
    EXPECT_EQ(out.find("maxmin"), std::string::npos) << out;

    const DravikRun r = run_dravik({"-ba", "-me", "out2", "-pl", "none", "-id", "40.0,-90.0", "-ft", "h120",
                                    "@" + dir + "/cutg.nc"});
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.out << r.err;
    EXPECT_NE(r.err.find(dir + "/cutg.nc is cut short"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to open grid file:" + dir + "/cutg.nc: a netCDF file cut short"), std::string::npos)
        << r.err;
}
