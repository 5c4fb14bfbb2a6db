// Helpers of the netCDF grid tests: records that release their values,
// opening with the header read, a full description of a test grid, the
// comparison of two descriptions and capture of the messages.
#ifndef ZEM_CDF_HELPERS_H
#define ZEM_CDF_HELPERS_H

#include <gtest/gtest.h>
#include "zemgrd.h"

#include <cstdio>
#include <string>

namespace cdftest {

// Owns a record's values for the test's lifetime.
struct Rec {
    GRD_report r{};
    Rec()
    {
        DOM_init(&r.domain);
        GRD_init(&r);
    }
    ~Rec() { GRD_free(&r); }
    Rec(const Rec &) = delete;
    Rec &operator=(const Rec &) = delete;
};

struct Header {
    GRD_info info{};
    Header() { DATE_init(&info.date); }
};

// Opens a netCDF file for reading and reads its header.
inline int open_cdf(const std::string &name, GRD_info *info)
{
    int type = GFILE_cdf;
    int fd = GRD_open(name.c_str(), 0, &type);
    if (fd < 0) return -1;
    if (GRD_cdf_getinfo(fd, info) < 0) {
        GRD_close(fd);
        return -1;
    }
    return fd;
}

// A grid of nx by ny values i * 0.5 with a full description.
inline void make_grid(GRD_report *g, int proj, int nx, int ny)
{
    DOM_init(&g->domain);
    GRD_init(g);
    g->domain.proj = proj;
    g->domain.nx = nx;
    g->domain.ny = ny;
    g->domain.clat = 40;
    g->domain.clon = -100;
    g->domain.plat = 25;
    g->domain.plon = -95;
    g->domain.param[0] = g->domain.param[1] = 25;
    g->domain.dx = g->domain.dy = 0.8127f;
    g->source = 7;
    g->version = 2;
    g->model = 89;
    g->type = 211;
    g->ltype = 100;
    g->level = 500;
    g->time = 24;
    g->var = 7;
    std::snprintf(g->datim, sizeof(g->datim), "24 hour fcst");
    std::snprintf(g->info, sizeof(g->info), "500 mb Height");
    ASSERT_EQ(GRD_alloc(g), 1);
    for (int i = 0; i < nx * ny; i++) g->grid[i] = i * 0.5f;
}

// Same description codes, domain and (when both have them) values.
inline void expect_same_grid(const GRD_report &a, const GRD_report &b)
{
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.ltype, b.ltype);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.var, b.var);
    EXPECT_EQ(a.domain.proj, b.domain.proj);
    EXPECT_FLOAT_EQ(a.domain.clat, b.domain.clat);
    EXPECT_FLOAT_EQ(a.domain.clon, b.domain.clon);
    EXPECT_FLOAT_EQ(a.domain.dx, b.domain.dx);
    EXPECT_FLOAT_EQ(a.domain.dy, b.domain.dy);
    ASSERT_EQ(a.domain.nx, b.domain.nx);
    ASSERT_EQ(a.domain.ny, b.domain.ny);
    if (!a.grid || !b.grid) return;
    int differ = 0;
    for (int i = 0; i < a.domain.nx * a.domain.ny; i++)
        if (a.grid[i] != b.grid[i] && differ++ < 5) ADD_FAILURE() << "value " << i << ": " << a.grid[i] << " " << b.grid[i];
    EXPECT_EQ(differ, 0);
}

// Year, month, day and hour of a header date (MISSING where not set).
inline void expect_date(const Date &d, int year, int month, int day, int hour)
{
    EXPECT_EQ(d.year, year);
    EXPECT_EQ(d.month, month);
    EXPECT_EQ(d.day, day);
    EXPECT_EQ(d.hour, hour);
}

// Output of both standard streams while fn runs.
template <class F>
std::string captured(F fn)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fn();
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

} // namespace cdftest

#endif
