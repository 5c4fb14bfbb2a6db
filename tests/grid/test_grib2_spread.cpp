// GRIB edition 2 values against plain references of the same arithmetic:
// regular grids in every row order, quasi-regular rows spread over the
// widest row (row orders, alternate
// rows, bit maps, rows of every kind of length, grids of changing width
// one after another) and complex packing with missing marks among present
// values, with and without spatial differencing, in integers of 32 bits
// and beyond.  The decoded floats must equal the reference to the bit.
#include "grib2_builder.h"
#include "zemgrd.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using g2b::Bytes;

// The values of the one field of `msg` in the system's order (empty when
// refused).
std::vector<float> decode(const Bytes &msg)
{
    RES_put("file_path", ZEM_SOURCE_DIR "/data");
    GRD_report rep{};
    std::memset(&rep, 0, sizeof rep);
    DOM_init(&rep.domain);
    std::vector<float> out;
    g2b::walk(msg, [&](int disc, int num, const unsigned char *s, long len) {
        switch (num) {
        case 1: GRIB2_ids(s, len, &rep); break;
        case 3: GRIB2_gds(s, len, &rep); break;
        case 4: GRIB2_pds(s, len, disc, &rep); break;
        case 5: GRIB2_drs(s, len, &rep); break;
        case 6: GRIB2_bms(s, len); break;
        case 7:
            if (GRIB2_ds(s, len, &rep) == 1 && rep.grid)
                out.assign(rep.grid, rep.grid + static_cast<long>(rep.domain.nx) * rep.domain.ny);
            break;
        default: break;
        }
    });
    std::free(rep.grid);
    return out;
}

Bytes message(const Bytes &grid, const Bytes &drs, const Bytes &bms, const Bytes &data)
{
    return g2b::message(0, {g2b::ids(), grid, g2b::pds(g2b::Product()), drs, bms, g2b::ds(data)});
}

// Bitwise equality, so that a NaN or a sign of zero would show too.
void expect_same_bits(const std::vector<float> &got, const std::vector<float> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
            << what << ": point " << i << " " << got[i] << " against " << want[i];
}

// ---- quasi-regular rows ----

// Simple packing with reference 0.37, binary scale -3 and decimal scale 1.
constexpr float REF = 0.37f;
float simple(uint32_t raw)
{
    const float dscale = static_cast<float>(std::pow(10.0, -1));
    return dscale * (static_cast<float>(raw) * 0.125f + REF);
}

// Spreads stored rows over nx columns, one point at a time, with one
// division per column.
std::vector<float> spread_reference(const std::vector<float> &field, const std::vector<int> &rows, long nx, int scan)
{
    const long ny = static_cast<long>(rows.size());
    const bool north_first = !(scan & 0x40), alternate = scan & 0x10;
    std::vector<float> grid(static_cast<size_t>(nx * ny));
    long p = 0;
    for (long r = 0; r < ny; r++) {
        const long g = north_first ? r : ny - 1 - r;
        const long L = rows[r];
        const float *v = field.data() + p;
        for (long c = 0; c < nx; c++) {
            float out = MISSING;
            if (L == 1) {
                out = v[0];
            } else if (L > 1) {
                const double pos = static_cast<double>(c) * static_cast<double>(L - 1) / static_cast<double>(nx - 1);
                const long i0 = static_cast<long>(pos);
                const double f = pos - static_cast<double>(i0);
                if (f <= 0) out = v[i0];
                else if (v[i0] != MISSING && v[i0 + 1] != MISSING)
                    out = static_cast<float>(f * v[i0 + 1] + (1 - f) * v[i0]);
            }
            grid[g * nx + (alternate && (r & 1) ? nx - 1 - c : c)] = out;
        }
        p += L;
    }
    return grid;
}

struct ThinCase {
    const char *what;
    std::vector<int> rows;
    int scan;
    bool map;
};

TEST(Grib2Spread, QuasiRegularRowsAsThePlainSpreading)
{
    // rows of every kind: empty, one point, the widest, shorter ones that
    // repeat (a row length met before) and lengths that share no factor
    // with the width; grids of another width in between
    const std::vector<int> wide = {13, 0, 1, 5, 13, 7, 2, 5, 11, 13, 4, 7, 12, 3};
    const std::vector<int> narrow = {6, 4, 6, 1, 5, 2};
    // 1,000 distinct lengths on 4,200 columns: more column plans than are
    // kept, so that the store starts again within the field; then lengths
    // met before it did
    std::vector<int> many = {4200};
    for (int l = 2; l <= 1001; l++) many.push_back(l);
    for (int l : {500, 2, 700, 1001}) many.push_back(l);
    const ThinCase cases[] = {
        {"north first",                 wide,   0x00, false},
        {"south first, bit map",        wide,   0x40, true},
        {"narrower grid",               narrow, 0x40, false},
        {"alternate rows, bit map",     wide,   0x10, true},
        {"south first, alternate rows", wide,   0x50, false},
        {"narrower grid, bit map",      narrow, 0x10, true},
        {"again north first, bit map",  wide,   0x00, true},
        {"many row lengths, bit map",   many,   0x40, true},
    };
    std::mt19937 rng(27);
    for (const ThinCase &t : cases) {
        long points = 0, nx = 0;
        for (int l : t.rows) {
            points += l;
            nx = std::max<long>(nx, l);
        }
        // a quarter of the points missing where there is a map
        std::vector<int> present(static_cast<size_t>(points), 1);
        if (t.map)
            for (int &b : present) b = rng() % 4 != 0;
        std::vector<uint32_t> raw;
        std::vector<float> field;
        for (int b : present) {
            if (!b) {
                field.push_back(MISSING);
                continue;
            }
            raw.push_back(rng() % 256);
            field.push_back(simple(raw.back()));
        }
        g2b::LatLon g;
        g.nj = static_cast<long long>(t.rows.size());
        g.rows = t.rows;
        g.row_width = nx > 255 ? 2 : 1;
        g.scan = t.scan;
        g2b::BitWriter w;
        for (uint32_t v : raw) w.bits(v, 8);
        const Bytes msg = message(g2b::gds_latlon(g), g2b::drs(0, static_cast<long>(raw.size()), REF, -3, 1, 8),
                                  t.map ? g2b::bms(0, present) : g2b::bms(255), w.b);
        expect_same_bits(decode(msg), spread_reference(field, t.rows, nx, t.scan), t.what);
    }
}

// Places values of storage order on a regular grid, one point at a time.
std::vector<float> place_reference(const std::vector<float> &stored, long nx, long ny, int scan)
{
    std::vector<float> grid(static_cast<size_t>(nx * ny));
    for (long r = 0; r < ny; r++)
        for (long c = 0; c < nx; c++) {
            const long g = (scan & 0x40) ? ny - 1 - r : r;
            grid[g * nx + ((scan & 0x10) && (r & 1) ? nx - 1 - c : c)] = stored[r * nx + c];
        }
    return grid;
}

TEST(Grib2Spread, RegularGridsInEveryRowOrder)
{
    // simple packing of 8 and of 0 bits, and a complex packing of one
    // value, each in the four row orders
    const long nx = 5, ny = 4, n = nx * ny;
    std::mt19937 rng(99);
    for (int scan : {0x00, 0x40, 0x10, 0x50}) {
        g2b::LatLon g;
        g.ni = nx, g.nj = ny, g.scan = scan;
        std::vector<uint32_t> raw;
        std::vector<float> stored;
        g2b::BitWriter w;
        for (long i = 0; i < n; i++) {
            raw.push_back(rng() % 256);
            w.bits(raw.back(), 8);
            stored.push_back(simple(raw.back()));
        }
        const Bytes grid = g2b::gds_latlon(g);
        expect_same_bits(decode(message(grid, g2b::drs(0, n, REF, -3, 1, 8), g2b::bms(255), w.b)),
                         place_reference(stored, nx, ny, scan), "simple, 8 bits");
        // no bits: every point the scaled reference
        const float one = simple(0);
        expect_same_bits(decode(message(grid, g2b::drs(0, n, REF, -3, 1, 0), g2b::bms(255), "")),
                         std::vector<float>(n, one), "simple, 0 bits");
        const float dscale = static_cast<float>(std::pow(10.0, -1));
        expect_same_bits(decode(message(grid, g2b::drs(2, n, REF, -3, 1, 0, g2b::complex_rest(0, 0, 0, 0, 0, 1, 0, 0)),
                                        g2b::bms(255), "")),
                         std::vector<float>(n, dscale * REF), "complex, 0 bits");
    }
}

// ---- complex packing ----

// One group of complex packing: reference, width and the packed integers
// (a width of 0 takes `len` points of the reference).
struct Group {
    uint32_t ref;
    int width;
    std::vector<uint32_t> raw;
    long len;
};

// The field of groups as the decoder must read it: points marked missing
// by the management `mt`, the differencing of order `order` (0 none)
// undone over the present points in wrapping 64-bit arithmetic.
std::vector<float> complex_reference(const std::vector<Group> &groups, int ref_bits, int mt, int order,
                                     const std::vector<long long> &desc, float ref, int e, int d)
{
    std::vector<int64_t> present;
    std::vector<bool> missing;
    const uint32_t gmax = (1u << ref_bits) - 1;
    for (const Group &g : groups) {
        if (g.width == 0) {
            const bool m = (mt >= 1 && g.ref == gmax) || (mt == 2 && g.ref == gmax - 1);
            for (long i = 0; i < g.len; i++) {
                missing.push_back(m);
                if (!m) present.push_back(g.ref);
            }
            continue;
        }
        const uint32_t vmax = (1u << g.width) - 1;
        for (uint32_t x : g.raw) {
            const bool m = (mt >= 1 && x == vmax) || (mt == 2 && x == vmax - 1);
            missing.push_back(m);
            if (!m) present.push_back(static_cast<int64_t>(x) + g.ref);
        }
    }
    if (order && !present.empty()) {
        const uint64_t hmin = static_cast<uint64_t>(desc.back());
        std::vector<uint64_t> u(present.begin(), present.end());
        u[0] = static_cast<uint64_t>(desc[0]);
        if (order == 2 && u.size() > 1) u[1] = static_cast<uint64_t>(desc[1]);
        for (size_t i = static_cast<size_t>(order); i < u.size(); i++)
            u[i] = order == 1 ? u[i] + hmin + u[i - 1] : u[i] + hmin + 2 * u[i - 1] - u[i - 2];
        for (size_t i = 0; i < u.size(); i++) present[i] = static_cast<int64_t>(u[i]);
    }
    const float dscale = static_cast<float>(std::pow(10.0, -d)), sfac = std::ldexp(1.0f, e);
    std::vector<float> out;
    size_t j = 0;
    for (bool m : missing) out.push_back(m ? MISSING : dscale * (static_cast<float>(present[j++]) * sfac + ref));
    return out;
}

struct ComplexCase {
    const char *what;
    int mt, order;
    std::vector<long long> desc;   // first values and the minimum (differencing)
    int spat_bytes;
    int marks;                     // one value in `marks` a missing mark (0 none)
};

TEST(Grib2Spread, ComplexPackingAsThePlainDecode)
{
    const ComplexCase cases[] = {
        {"no management",                 0, 0, {},                        0, 0},
        {"primary marks",                 1, 0, {},                        0, 5},
        {"primary and secondary marks",   2, 0, {},                        0, 3},
        {"marks declared, none present",  1, 0, {},                        0, 0},
        {"first order over gaps",         1, 1, {-40, -3},                 2, 4},
        {"second order over gaps",        2, 2, {100, 90, -7},             2, 6},
        {"second order past 32 bits",     1, 2, {5, 60000, 300000000},     4, 7},
        {"first order, negative values",  0, 1, {-2000000000, -300000000}, 4, 0},
    };
    std::mt19937 rng(2718);
    const int ref_bits = 10;
    for (const ComplexCase &t : cases) {
        std::vector<Group> groups;
        long n = 0;
        for (int k = 0; k < 40; k++) {
            Group g;
            g.width = static_cast<int>(rng() % 9);   // 0 to 8 bits
            g.ref = rng() % 1000;
            g.len = 1 + static_cast<long>(rng() % 20);
            // width-0 groups of the missing references now and then, and
            // two such groups in a row after a group that ends missing
            if (t.mt && (k == 10 || k == 11)) g.width = 0;
            if (g.width == 0 && t.mt && (rng() % 3 == 0 || k == 10 || k == 11))
                g.ref = (1u << ref_bits) - 1 - (t.mt == 2 ? rng() % 2 : 0);
            const uint32_t vmax = (1u << g.width) - 1;
            for (long i = 0; g.width && i < g.len; i++) {
                uint32_t x = rng() & vmax;
                if ((t.marks && rng() % t.marks == 0) || (t.mt && k == 9 && i == g.len - 1))
                    x = vmax - (t.mt == 2 ? rng() % 2 : 0);
                else if (t.mt && x >= vmax - 1) x = vmax > 2 ? vmax - 2 : 0;
                g.raw.push_back(x);
            }
            groups.push_back(g);
            n += g.len;
        }
        Bytes body;
        for (long long v : t.desc) g2b::put_sm(body, v, t.spat_bytes);
        g2b::BitWriter w;
        for (const Group &g : groups) w.bits(g.ref, ref_bits);
        w.align();
        for (const Group &g : groups) w.bits(static_cast<uint32_t>(g.width), 4);
        w.align();
        for (const Group &g : groups) w.bits(static_cast<uint32_t>(g.len), 5);
        w.align();
        for (const Group &g : groups)
            for (uint32_t x : g.raw) w.bits(x, g.width);
        body += w.b;
        const int tmpl = t.order ? 3 : 2;
        const float ref = -1.5f;
        const Bytes drs = g2b::drs(tmpl, n, ref, -1, 2, ref_bits,
                                   g2b::complex_rest(t.mt, static_cast<long>(groups.size()), 0, 4, 0, 1,
                                                                     groups.back().len, 5, t.order, t.spat_bytes));
        g2b::LatLon g;
        g.ni = n, g.nj = 1, g.scan = 0x40;
        const std::vector<float> got = decode(message(g2b::gds_latlon(g), drs, g2b::bms(255), body));
        expect_same_bits(got, complex_reference(groups, ref_bits, t.mt, t.order, t.desc, ref, -1, 2), t.what);
    }
}

} // namespace
