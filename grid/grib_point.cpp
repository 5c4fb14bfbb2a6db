/* grib_point.cpp - point reads: the values of a few grid points of a
 * product without decoding the rest, where its packing allows it (simple
 * packing of either edition, with or without a bit map), else from a
 * whole decode.  The data decoders look at the request in hand and fill
 * its points themselves when they can.
 * State: the request of the read in progress (null between reads). */
#include "zemgrd.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

/* The points wanted by the read in progress; set by GRD_read_points for
 * the length of one GRD_read, null otherwise. */
GRD_points *request = nullptr;

/* 64 bits of a bit map in any order: only their count is wanted. */
uint64_t load64(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/* Lets the caller name its points for the domain, at most GRD_MAX_POINTS. */
void name_points(const Domain *dom, GRD_points *pts)
{
    const int n = pts->want ? pts->want(dom, pts->pt, GRD_MAX_POINTS, pts->ctx) : 0;
    pts->n = n < 0 ? 0 : n > GRD_MAX_POINTS ? GRD_MAX_POINTS : n;
}

/* Fills the request's points from a whole grid: a point off the grid is
 * missing. */
void from_grid(const GRD_report *grd, GRD_points *pts)
{
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    for (int i = 0; i < pts->n; i++) {
        GRD_point &p = pts->pt[i];
        const bool inside = grd->grid && p.col >= 0 && p.col < nx && p.row >= 0 && p.row < ny;
        p.value = inside ? grd->grid[static_cast<size_t>(p.row) * static_cast<size_t>(nx) + static_cast<size_t>(p.col)]
                         : static_cast<float>(MISSING);
    }
}

} // namespace

long GRIB_bits_before(const unsigned char *map, long i)
{
    if (!map || i <= 0) return 0;
    long count = 0;
    long b = 0;
    const long whole = i / 64;
    for (long w = 0; w < whole; w++, b += 8) count += std::popcount(load64(map + b));
    for (; b < i / 8; b++) count += std::popcount(static_cast<unsigned>(map[b]));
    if (i % 8) count += std::popcount(static_cast<unsigned>(map[b] >> (8 - i % 8)));
    return count;
}

int GRIB_points_wanted()
{
    return request != nullptr;
}

GRD_points *GRIB_point_request(const Domain *dom)
{
    if (!request || !dom) return nullptr;
    name_points(dom, request);
    request->partial = 1;
    return request;
}

int GRD_read_points(int grd_fd, GRD_report *grd, GRD_points *pts, int *grdnum)
{
    if (!pts) return GRD_read(grd_fd, grd, 0, grdnum);
    pts->n = 0;
    pts->partial = 0;
    request = pts;
    const int r = GRD_read(grd_fd, grd, 0, grdnum);
    request = nullptr;
    if (r != 0) {
        pts->n = 0;
        pts->partial = 0;
        return r;
    }
    if (pts->partial) return 0;
    /* a whole decode: the points come from its grid */
    name_points(&grd->domain, pts);
    from_grid(grd, pts);
    return 0;
}
