// Point reads (GRD_read_points): at every point of small grids and at a
// dense sample of large ones (corners, edges, a lattice, missing points
// and their neighbours, points off the grid), the value of a point read
// equals the whole decode's bit for bit, for every product of the GRIB
// examples and fixtures; simple packing is read point by point, anything
// else (or the bad-value screen on) through a whole decode.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "grid/grib_examples.h"
#include "testutil.h"
#include "zemgrd.h"

namespace {

using gribtest::examples;
using zemtest::fixture;

constexpr float M = static_cast<float>(MISSING);

uint32_t bits_of(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The points a read asks for, handed to `want` through ctx.
struct Ask {
    std::vector<std::pair<int, int>> cells;
    const Domain *seen = nullptr;
};

int want_cells(const Domain *dom, GRD_point *pt, int max, void *ctx)
{
    Ask &a = *static_cast<Ask *>(ctx);
    a.seen = dom;
    int n = 0;
    for (const auto &[c, r] : a.cells)
        if (n < max) pt[n++] = {c, r, 0.0f};
    return n;
}

// Points of an nx by ny grid to compare: all of a small grid; else the
// corners and points beside them, the edges and a lattice, the first
// missing points of the whole decode with their neighbours; always two
// points off the grid.
std::vector<std::pair<int, int>> sample(int nx, int ny, const std::vector<float> &grid, bool dense)
{
    std::vector<std::pair<int, int>> out;
    auto add = [&](int c, int r) {
        if (c >= 0 && c < nx && r >= 0 && r < ny) out.emplace_back(c, r);
    };
    if (dense && static_cast<long>(nx) * ny <= 3000) {
        for (int r = 0; r < ny; r++)
            for (int c = 0; c < nx; c++) add(c, r);
    } else {
        for (int c : {0, 1, nx - 2, nx - 1})
            for (int r : {0, 1, ny - 2, ny - 1}) add(c, r);
        if (dense) {
            const int sx = std::max(1, nx / 12), sy = std::max(1, ny / 12);
            for (int c = 0; c < nx; c += sx) add(c, 0), add(c, ny - 1);
            for (int r = 0; r < ny; r += sy) add(0, r), add(nx - 1, r);
            for (int r = sy / 2; r < ny; r += sy)
                for (int c = sx / 2; c < nx; c += sx) add(c, r);
            int missing = 0;
            for (size_t i = 0; i < grid.size() && missing < 24; i += 7)
                if (grid[i] == M) {
                    const int c = static_cast<int>(i % nx), r = static_cast<int>(i / nx);
                    add(c, r), add(c + 1, r), add(c - 1, r), add(c, r + 1);
                    missing++;
                }
        }
    }
    out.emplace_back(-1, 0);
    out.emplace_back(nx, ny - 1);
    return out;
}

// What comparing a file found.
struct Tally {
    int products = 0;   // products decoded whole
    int partial = 0;    // of them read point by point
    long points = 0;    // points compared
    long missing = 0;   // of them missing in the whole decode
};

// Compares point reads with whole decodes over every product of a file.
Tally compare_file(const std::string &path)
{
    Tally t;
    int type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return t;
    GRD_info info{};
    DATE_init(&info.date);
    EXPECT_EQ(GRD_getinfo(fd, &info), 0) << path;
    GRD_report whole{}, part{};
    GRD_init(&whole);
    GRD_init(&part);
    DOM_init(&whole.domain);
    DOM_init(&part.domain);
    for (int prod = 0; prod < 1000; prod++) {
        int n = prod;
        const int r = GRD_read(fd, &whole, 0, &n);
        if (r < 0) break;
        Ask probe;
        GRD_points pts{};
        pts.want = want_cells;
        pts.ctx = &probe;
        n = prod;
        const int rp = GRD_read_points(fd, &part, &pts, &n);
        EXPECT_EQ(rp, r) << path << " product " << prod;
        if (r == 0 && !whole.grid) {
            // an edition 0/1 product its decoder refuses: no values either way
            EXPECT_EQ(pts.partial, 0);
            EXPECT_EQ(part.grid, nullptr);
            for (int i = 0; i < pts.n; i++) EXPECT_EQ(pts.pt[i].value, M);
        }
        if (r != 0 || rp != 0 || !whole.grid) {
            GRD_free(&whole);
            GRD_free(&part);
            continue;
        }
        t.products++;
        const int nx = whole.domain.nx, ny = whole.domain.ny;
        const std::vector<float> grid(whole.grid, whole.grid + static_cast<size_t>(nx) * ny);
        EXPECT_EQ(part.domain.nx, nx);
        EXPECT_EQ(part.domain.ny, ny);
        EXPECT_EQ(part.var, whole.var);
        EXPECT_EQ(part.level, whole.level);
        const bool partial = pts.partial == 1;
        if (partial) {
            t.partial++;
            EXPECT_EQ(part.grid, nullptr) << path << " product " << prod;
        }
        // points read point by point are compared densely, the others
        // (read from a whole decode anyway) at a few
        const auto cells = sample(nx, ny, grid, partial);
        for (size_t k = 0; k < cells.size(); k += GRD_MAX_POINTS) {
            Ask ask;
            ask.cells.assign(cells.begin() + static_cast<long>(k),
                             cells.begin() + static_cast<long>(std::min(cells.size(), k + GRD_MAX_POINTS)));
            GRD_points got{};
            got.want = want_cells;
            got.ctx = &ask;
            n = prod;
            GRD_free(&part);
            EXPECT_EQ(GRD_read_points(fd, &part, &got, &n), 0) << path << " product " << prod;
            EXPECT_EQ(got.partial, pts.partial);
            EXPECT_EQ(got.n, static_cast<int>(ask.cells.size()));
            for (int i = 0; i < std::min(got.n, static_cast<int>(ask.cells.size())); i++) {
                const auto [c, r2] = ask.cells[static_cast<size_t>(i)];
                EXPECT_EQ(got.pt[i].col, c);
                EXPECT_EQ(got.pt[i].row, r2);
                const bool inside = c >= 0 && c < nx && r2 >= 0 && r2 < ny;
                const float want = inside ? grid[static_cast<size_t>(r2) * nx + c] : M;
                EXPECT_EQ(bits_of(got.pt[i].value), bits_of(want))
                    << path << " product " << prod << " point " << c << "," << r2 << ": " << got.pt[i].value
                    << " against " << want;
                t.points++;
                if (want == M) t.missing++;
            }
        }
        GRD_free(&whole);
        GRD_free(&part);
    }
    GRD_close(fd);
    return t;
}

// How a file's products are read: every one point by point (simple
// packing on a grid of full rows), all decoded whole, or all refused by
// both reads.
enum Reads { ALL, WHOLE, REFUSED };

struct FileCase {
    std::string path;
    Reads reads;
};

TEST(GribPoint, PointReadsEqualTheWholeDecode)
{
    const std::string E = examples;
    const std::vector<FileCase> files = {
        {E + "eta.grb", ALL},                                  // edition 2, 16 bits, Lambert
        {E + "ngm.grb", ALL},                                  // edition 2, polar stereographic
        {E + "regular_latlon_surface.grib1", ALL},             // edition 1
        {E + "regular_latlon_surface.grib2", ALL},
        {E + "no-radius-shapeOfEarth-7.grb2", ALL},
        {E + "rotated_ll.grib1", ALL},
        {E + "cl00010000_ecoclimap_rot.grib1", ALL},
        {E + "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", ALL},
        {E + "reduced_latlon_surface.grib2", WHOLE},           // thinned rows: whole
        {E + "spherical_pressure_level.grib1", REFUSED},         // spectral: refused by both
        {E + "gfs.grb", WHOLE},                                // complex packing: whole
        {E + "safrica.grib2", WHOLE},                          // JPEG 2000: whole
        {E + "ds.maxt.bin", WHOLE},
        {fixture("grib2/gfs_207_bitmap_simple.grib2"), ALL},   // bit map, scan modes
        {fixture("grib2/short_values.grib2"), ALL},            // fewer values than points
        {fixture("grib2/gfs_207_bitmap_jpeg.grib2"), WHOLE},
        {fixture("grib1/bitmap.grib1"), ALL},
        {fixture("grib1/constant.grib1"), ALL},                // 0 bits a value
        {fixture("grib1/eta_gh_dneg.grib1"), ALL},
        {fixture("grib1/eta_lambert.grib1"), ALL},
        {fixture("grib1/grid211.grib1"), ALL},
        {fixture("grib1/mercator.grib1"), ALL},
        {fixture("grib1/cmc_d1.grib1"), ALL},
        {fixture("grib1/len65536.grib1"), ALL},
        {fixture("grib1/reduced_ll.grib1"), WHOLE},            // thinned rows: whole
        {fixture("grib1/second_order.grib1"), REFUSED},
        {fixture("grib/edition0.grib"), ALL},
        {fixture("grib/ldm.grib"), ALL},
        {fixture("grib/old_own.grib"), ALL},
        {fixture("grib/own_then_raw.grib"), ALL},
        {fixture("grib/raw_mixed.grib"), ALL},
        {fixture("grid/etamos_w.grb"), ALL},
        {fixture("model/gfs_11011012.grb"), WHOLE},           // complex packing
    };
    long missing = 0;
    for (const FileCase &f : files) {
        SCOPED_TRACE(f.path);
        const Tally t = compare_file(f.path);
        missing += t.missing;
        switch (f.reads) {
        case ALL:
            EXPECT_GT(t.products, 0);
            EXPECT_EQ(t.partial, t.products);
            break;
        case WHOLE:
            EXPECT_GT(t.products, 0);
            EXPECT_EQ(t.partial, 0);
            break;
        case REFUSED: EXPECT_EQ(t.products, 0); break;
        }
    }
    EXPECT_GT(missing, 1000);   // bit-mapped points and values past the section's
}

// With the bad-value screen on, every value is judged in order, so point
// reads decode the product whole and give what the screen left.
TEST(GribPoint, ScreenOnReadsTheWholeProduct)
{
    GRIB_set_max_bad(1);
    long screened = 0;
    for (const std::string &path : {examples + "rotated_ll.grib1", fixture("grib1/eta_lambert.grib1"),
                                    fixture("grib1/bitmap.grib1")}) {
        SCOPED_TRACE(path);
        const Tally t = compare_file(path);
        EXPECT_GT(t.products, 0);
        EXPECT_EQ(t.partial, 0);
        screened += t.missing;
    }
    GRIB_set_max_bad(-1);
    EXPECT_GT(screened, 0);
}

// The rank of a bit in a map, across octet and 64-bit word boundaries.
TEST(GribPoint, BitsBeforeCountsTheSetBits)
{
    std::vector<unsigned char> map(40);
    uint32_t x = 12345;
    for (auto &b : map) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    long naive = 0;
    for (long i = 0; i <= 320; i++) {
        EXPECT_EQ(GRIB_bits_before(map.data(), i), naive) << i;
        if (i < 320) naive += (map[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1;
    }
    EXPECT_EQ(GRIB_bits_before(nullptr, 10), 0);
}

} // namespace
