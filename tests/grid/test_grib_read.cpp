// Reading GRIB files product by product: stepping, re-reading and going
// back, fields of multi-field messages, products that cannot be decoded,
// files read in turn, index files, and product copies written to a GRIB
// file.
#include <gtest/gtest.h>
#include "grib2_builder.h"
#include "testutil.h"
#include "zemgrd.h"
#include "grid/grib_examples.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gribtest::examples;
constexpr int NPTS = 12;   // the 4 x 3 grid of the built messages

int open_grib(const std::string &path)
{
    int type = GFILE_grib;
    int fd = GRD_open(path.c_str(), 0, &type);
    GRD_info info{};
    if (fd >= 0) {
        EXPECT_EQ(GRD_getinfo(fd, &info), 0);
    }
    return fd;
}

// A record that releases its values.
struct Report {
    GRD_report rep{};
    Report() { DOM_init(&rep.domain); }
    ~Report() { std::free(rep.grid); }
};

int read_product(int fd, Report &r, int rep_type, int n)
{
    int num = n;
    return GRD_read(fd, &r.rep, rep_type, &num);
}

// One field of simple-packed 8-bit values base, base + 1 ... on a 4 x 3
// latitude-longitude grid; `param` tells the fields apart.
std::vector<g2b::Bytes> field(int param, int base)
{
    g2b::Product p;
    p.num = param;
    g2b::Bytes packed;
    for (int i = 0; i < NPTS; i++) packed.push_back(static_cast<char>(i));
    return {g2b::pds(p), g2b::drs(0, NPTS, static_cast<float>(base), 0, 0, 8), g2b::bms(255),
            g2b::ds(packed)};
}

// A message of the given fields; the first carries identification and grid.
g2b::Bytes message(const std::vector<std::pair<int, int>> &fields)
{
    std::vector<g2b::Bytes> secs = {g2b::ids(), g2b::gds_latlon(g2b::LatLon{})};
    for (const auto &[param, base] : fields) {
        auto f = field(param, base);
        secs.insert(secs.end(), f.begin(), f.end());
    }
    return g2b::message(0, secs);
}

g2b::Bytes ldm(const g2b::Bytes &m, int seq)
{
    return "\x01\r\r\n" + std::to_string(seq) + "\r\r\nYUXX KWBC 021200\r\r\n" + m + "\r\r\n\x03";
}

g2b::Bytes own(const g2b::Bytes &m)
{
    return "\r\n** YUXX KOWN 021200 **\n" + m + "\r\r\n\x03";
}

// The first value of the product read, or -1 without values.
float first_value(const Report &r)
{
    return r.rep.grid ? r.rep.grid[0] : -1;
}

struct WrapCase {
    const char *name;
    g2b::Bytes (*wrap)(const g2b::Bytes &, int);
};

// A message of two fields and a message of one: products 0, 1 and 2 in
// any order, with re-reads and steps back, whatever the wrapping.
TEST(GribRead, MultiFieldMessagesFieldByField)
{
    const WrapCase wraps[] = {
        {"raw", [](const g2b::Bytes &m, int) { return m; }},
        {"ldm", ldm},
        {"own", [](const g2b::Bytes &m, int) { return own(m); }},
    };
    const int order[] = {0, 1, 2, 1, 1, 2, 0, 2, 1, 0, 0, 2};
    const float base[] = {10, 100, 200};
    for (const auto &w : wraps) {
        SCOPED_TRACE(w.name);
        zemtest::enter_scratch_dir();
        zemtest::write_file("m.grib", w.wrap(message({{0, 10}, {2, 100}}), 1) +
                                          w.wrap(message({{3, 200}}), 2));
        int fd = open_grib("m.grib");
        ASSERT_GE(fd, 0);
        for (int n : order) {
            SCOPED_TRACE(n);
            Report r;
            int num = n;
            ASSERT_EQ(GRD_read(fd, &r.rep, 0, &num), 0);
            EXPECT_EQ(num, n);
            ASSERT_NE(r.rep.grid, nullptr);
            EXPECT_EQ(r.rep.domain.nx * r.rep.domain.ny, NPTS);
            EXPECT_FLOAT_EQ(r.rep.grid[0], base[n]);
            EXPECT_FLOAT_EQ(r.rep.grid[NPTS - 1], base[n] + NPTS - 1);
            // a further field inherits the identification and the grid
            EXPECT_EQ(r.rep.date.year, 2024);
            EXPECT_EQ(r.rep.domain.nx, 4);
        }
        Report r;
        EXPECT_EQ(read_product(fd, r, 1, 3), -1);
        GRD_close(fd);
    }
}

// Going straight to a product from the start of the file steps over the
// further fields one by one, also when none of them was read before.
TEST(GribRead, JumpsLandOnTheRightField)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("m.grib", message({{0, 10}, {1, 20}, {2, 30}}) + message({{3, 40}}) +
                                      message({{4, 50}, {5, 60}}));
    const float base[] = {10, 20, 30, 40, 50, 60};
    for (int target = 0; target < 6; target++) {
        SCOPED_TRACE(target);
        int fd = open_grib("m.grib");
        ASSERT_GE(fd, 0);
        Report r;
        ASSERT_EQ(read_product(fd, r, 0, target), 0);
        EXPECT_FLOAT_EQ(first_value(r), base[target]);
        // and from there to every product after it
        for (int next = target + 1; next < 6; next++) {
            Report s;
            ASSERT_EQ(read_product(fd, s, 2, next), 0);
            EXPECT_FLOAT_EQ(first_value(s), base[next]);
        }
        EXPECT_EQ(read_product(fd, r, 1, 6), -1);
        GRD_close(fd);
    }
}

// The edition 1 example product with its grid description dropped and a
// grid number that has no predefined grid.
std::string edition1_without_grid()
{
    std::string p = zemtest::read_file(examples + "regular_latlon_surface.grib1").substr(0, 1100);
    auto u24 = [&](size_t at) {
        return (static_cast<unsigned char>(p[at]) << 16) | (static_cast<unsigned char>(p[at + 1]) << 8) |
               static_cast<unsigned char>(p[at + 2]);
    };
    const size_t pdb = 8, gds = pdb + u24(pdb);
    std::string q = p.substr(0, gds) + p.substr(gds + u24(gds));
    q[pdb + 6] = static_cast<char>(250);                      // grid number
    q[pdb + 7] = static_cast<char>(q[pdb + 7] & ~0x80);       // no grid description
    const size_t len = q.size();
    q[4] = static_cast<char>(len >> 16);
    q[5] = static_cast<char>(len >> 8);
    q[6] = static_cast<char>(len);
    return q;
}

struct Expect {
    int result;
    float first;   // first value, or -1 for none
};

struct BrokenCase {
    const char *what;
    g2b::Bytes products;   // followed by a good message of base 200
    std::vector<Expect> expect;
};

// A product that cannot be read gives no values: 0 for one of a form not
// decoded here, 1 for a damaged one (named, and passed over as a message
// without a data section is); the next number reads the product after
// it, also the next field of the same message.
TEST(GribRead, UndecodableProductsAreSkipped)
{
    g2b::LatLon bad_grid;
    bad_grid.ni = 0;
    auto f = field(0, 10);
    const g2b::Bytes head = g2b::ids(), grid = g2b::gds_latlon(g2b::LatLon{});
    const g2b::Bytes short_ds = g2b::ds("\x01\x02");
    const Expect good{0, 200};
    const BrokenCase cases[] = {
        {"no data section", g2b::message(0, {head, grid, f[0], f[1], f[2]}), {{1, -1}, good}},
        {"empty grid", g2b::message(0, {head, g2b::gds_latlon(bad_grid), f[0], f[1], f[2], f[3]}),
         {{1, -1}, good}},
        {"data section too short", g2b::message(0, {head, grid, f[0], f[1], f[2], short_ds}),
         {{1, -1}, good}},
        {"edition 1 grid without description", edition1_without_grid(), {{0, -1}, good}},
        {"edition 1 spherical harmonics",
         zemtest::read_file(examples + "spherical_pressure_level.grib1"), {{0, -1}, good}},
        {"second field too short",
         g2b::message(0, {head, grid, f[0], f[1], f[2], f[3], f[0], f[1], f[2], short_ds}),
         {{0, 10}, {1, -1}, good}},
        {"first field too short",
         g2b::message(0, {head, grid, f[0], f[1], f[2], short_ds, f[0], f[1], f[2], f[3]}),
         {{1, -1}, {0, 10}, good}},
        {"grid refused, then a field on a good grid",
         g2b::message(0, {head, g2b::gds_latlon(bad_grid), f[0], f[1], f[2], f[3], grid, f[0], f[1],
                          f[2], f[3]}),
         {{1, -1}, {0, 10}, good}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zemtest::enter_scratch_dir();
        zemtest::write_file("b.grib", c.products + message({{3, 200}}));
        int fd = open_grib("b.grib");
        ASSERT_GE(fd, 0);
        const int count = static_cast<int>(c.expect.size());
        // in order, re-read, then backwards
        std::vector<int> order;
        for (int n = 0; n < count; n++) order.insert(order.end(), {n, n});
        for (int n = count - 1; n >= 0; n--) order.push_back(n);
        for (int n : order) {
            SCOPED_TRACE(n);
            Report r;
            EXPECT_EQ(read_product(fd, r, 0, n), c.expect[n].result);
            EXPECT_FLOAT_EQ(first_value(r), c.expect[n].first);
        }
        Report r;
        EXPECT_EQ(read_product(fd, r, 1, count), -1);
        GRD_close(fd);
    }
}

struct Summary {
    int var, ltype, level;
    double sum;
    float first, last;
};

Summary summarize(const Report &r)
{
    Summary s{r.rep.var, r.rep.ltype, r.rep.level, 0, -1, -1};
    const long n = static_cast<long>(r.rep.domain.nx) * r.rep.domain.ny;
    if (!r.rep.grid || n <= 0) return s;
    for (long i = 0; i < n; i++) s.sum += r.rep.grid[i];
    s.first = r.rep.grid[0];
    s.last = r.rep.grid[n - 1];
    return s;
}

void expect_same(const Summary &a, const Summary &b)
{
    EXPECT_EQ(a.var, b.var);
    EXPECT_EQ(a.ltype, b.ltype);
    EXPECT_EQ(a.level, b.level);
    EXPECT_DOUBLE_EQ(a.sum, b.sum);
    EXPECT_FLOAT_EQ(a.first, b.first);
    EXPECT_FLOAT_EQ(a.last, b.last);
}

// Reads every product of a file with values.
std::vector<Summary> read_all(const std::string &path)
{
    std::vector<Summary> all;
    int fd = open_grib(path);
    if (fd < 0) return all;
    for (int n = 0;; n++) {
        Report r;
        if (read_product(fd, r, 0, n) != 0) break;
        all.push_back(summarize(r));
    }
    GRD_close(fd);
    return all;
}

struct WrappedCase {
    const char *file;
    std::vector<int> editions;   // of the plain product each one wraps
};

// Products in every wrapping read as the plain products they wrap, in
// order and backwards; edition 0 rewrites read as their edition 1 source.
TEST(GribRead, WrappedProductsReadLikePlainOnes)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("p1.grib",
                        zemtest::read_file(examples + "regular_latlon_surface.grib1").substr(0, 1100));
    const std::vector<Summary> plain1 = read_all("p1.grib");
    const std::vector<Summary> plain2 = read_all(examples + "regular_latlon_surface.grib2");
    ASSERT_EQ(plain1.size(), 1u);
    ASSERT_EQ(plain2.size(), 1u);
    EXPECT_EQ(plain1[0].var, 11);
    EXPECT_EQ(plain1[0].ltype, 105);
    EXPECT_EQ(plain1[0].level, 2);
    const WrappedCase cases[] = {
        {"raw_mixed.grib", {1, 2, 1}},
        {"ldm.grib", {1, 2}},
        {"own_then_raw.grib", {1, 1, 2}},
        {"old_own.grib", {1, 1}},
        {"edition0.grib", {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = zemtest::fixture(std::string("grib/") + c.file);
        const std::vector<Summary> all = read_all(path);
        ASSERT_EQ(all.size(), c.editions.size());
        int fd = open_grib(path);
        ASSERT_GE(fd, 0);
        for (int n = static_cast<int>(all.size()) - 1; n >= 0; n--) {
            SCOPED_TRACE(n);
            Report r;
            ASSERT_EQ(read_product(fd, r, 0, n), 0);
            const Summary &want = c.editions[n] == 1 ? plain1[0] : plain2[0];
            expect_same(summarize(r), want);
            expect_same(all[n], want);
        }
        GRD_close(fd);
    }
}

// Three edition 1 products: each number reads its own, 3 ends the scan,
// and 1 after 2 starts again from the first product.
TEST(GribRead, Edition1ProductsByNumber)
{
    zemtest::enter_scratch_dir();
    const std::string cmc = zemtest::read_file(examples + "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib");
    const std::string p1 = zemtest::read_file(examples + "regular_latlon_surface.grib1").substr(0, 1100);
    zemtest::write_file("three.grib", cmc + p1 + cmc);
    int fd = open_grib("three.grib");
    ASSERT_GE(fd, 0);
    const int vars[] = {32, 11, 32}, levels[] = {300, 2, 300};
    std::vector<Summary> first;
    for (int n = 0; n < 3; n++) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 0, n), 0);
        EXPECT_EQ(r.rep.var, vars[n]);
        EXPECT_EQ(r.rep.level, levels[n]);
        first.push_back(summarize(r));
    }
    expect_same(first[0], first[2]);
    Report r;
    EXPECT_EQ(read_product(fd, r, 1, 3), -1);
    ASSERT_EQ(read_product(fd, r, 0, 2), 0);
    ASSERT_EQ(read_product(fd, r, 0, 1), 0);
    expect_same(summarize(r), first[1]);
    EXPECT_EQ(GRD_get_pos(fd), static_cast<long>(cmc.size()));
    GRD_close(fd);
}

// Offsets of eta.grb's messages as ecCodes lists them, one per product.
std::vector<long> eta_offsets()
{
    std::vector<long> off;
    FILE *p = popen(("grib_ls -p offset " + examples + "eta.grb").c_str(), "r");
    if (!p) return off;
    char line[256];
    while (std::fgets(line, sizeof(line), p)) {
        char *end = nullptr;
        const long v = std::strtol(line, &end, 10);
        if (end == line) continue;
        while (*end == ' ' || *end == '\t') end++;
        if (*end == '\n' || *end == '\0') off.push_back(v);   // not the count lines
    }
    pclose(p);
    return off;
}

// eta.grb: 181 products in 154 messages.  Each product starts at its
// message, or for a further field inside it; number 181 ends the scan.
TEST(GribRead, EtaScanStepsEveryField)
{
    const std::vector<long> off = eta_offsets();
    ASSERT_EQ(off.size(), 181u);
    int fd = open_grib(examples + "eta.grb");
    ASSERT_GE(fd, 0);
    int further = 0;
    for (int n = 0; n < 181; n++) {
        SCOPED_TRACE(n);
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, n), 0);
        EXPECT_EQ(r.rep.grid, nullptr);
        const long pos = GRD_get_pos(fd);
        if (n == 0 || off[n] != off[n - 1]) {
            EXPECT_EQ(pos, off[n]);
        } else {
            further++;
            EXPECT_GT(pos, off[n]);
            if (n + 1 < 181) {
                EXPECT_LT(pos, off[n + 1]);
            }
        }
    }
    EXPECT_EQ(further, 181 - 154);
    Report r;
    EXPECT_EQ(read_product(fd, r, 1, 181), -1);
    GRD_close(fd);
}

// 10 m u and v (products 11 and 12, one message) and the u and v of
// 500 hPa (107 and 108) read in any order, re-read, or after a step back,
// give the values a plain scan gives.
TEST(GribRead, EtaAnyOrderGivesTheSameFields)
{
    const int wanted[] = {11, 12, 104, 105, 107, 108, 180};
    std::map<int, Summary> scan;
    int fd = open_grib(examples + "eta.grb");
    ASSERT_GE(fd, 0);
    for (int n = 0; n <= 180; n++) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, n), 0);
        for (int w : wanted)
            if (w == n) {
                ASSERT_EQ(read_product(fd, r, 0, n), 0);
                scan[n] = summarize(r);
            }
    }
    EXPECT_NE(scan[11].sum, scan[12].sum);
    const int order[] = {12, 11, 11, 12, 108, 107, 108, 105, 104, 180, 12};
    for (int n : order) {
        SCOPED_TRACE(n);
        Report r;
        ASSERT_EQ(read_product(fd, r, 0, n), 0);
        expect_same(summarize(r), scan[n]);
    }
    GRD_close(fd);
}

// A read of product n in a form to compare: result, codes, labels, size
// and the bits of every value.
std::string read_text(int fd, int rep_type, int n)
{
    Report r;
    const int res = read_product(fd, r, rep_type, n);
    std::ostringstream s;
    s << n << ": " << res << " " << r.rep.var << " " << r.rep.ltype << " " << r.rep.level << " " << r.rep.time
      << " " << r.rep.type << " " << r.rep.datim << " " << r.rep.info << " " << r.rep.domain.nx << "x"
      << r.rep.domain.ny;
    if (res == 0 && r.rep.grid) {
        uint64_t h = 1469598103934665603u;
        const long points = static_cast<long>(r.rep.domain.nx) * r.rep.domain.ny;
        for (long i = 0; i < points; i++) {
            uint32_t bits;
            std::memcpy(&bits, &r.rep.grid[i], sizeof bits);
            h = (h ^ bits) * 1099511628211u;
        }
        s << " " << h;
    }
    return s.str();
}

int open_detected(const std::string &path)
{
    int type = 0;
    const int fd = GRD_open(path.c_str(), 0, &type);
    GRD_info info{};
    DATE_init(&info.date);
    if (fd >= 0) {
        EXPECT_EQ(GRD_getinfo(fd, &info), 0) << path;
    }
    return fd;
}

// Each file keeps where its scan stands: eta.grb, gfs.grb (both with
// multi-field messages) and an own grid file read in turn, one product of
// each (its header, then its values), give every product as each file
// read alone gives it.
TEST(GribRead, FilesReadInTurnGiveWhatEachGivesAlone)
{
    const std::string files[] = {examples + "eta.grb", examples + "gfs.grb", zemtest::fixture("sound/sfc970.zgrd")};
    std::vector<std::string> alone[3], in_turn[3];
    for (int k = 0; k < 3; k++) {
        const int fd = open_detected(files[k]);
        ASSERT_GE(fd, 0) << files[k];
        for (int n = 0;; n++) {
            alone[k].push_back(read_text(fd, 1, n));
            if (alone[k].back().find(": -1 ") != std::string::npos) break;
            alone[k].push_back(read_text(fd, 0, n));
        }
        GRD_close(fd);
    }
    ASSERT_EQ(alone[0].size(), 2u * 181 + 1);
    ASSERT_EQ(alone[1].size(), 2u * 344 + 1);
    int fd[3];
    for (int k = 0; k < 3; k++) fd[k] = open_detected(files[k]);
    for (int n = 0; in_turn[0].size() < alone[0].size() || in_turn[1].size() < alone[1].size(); n++) {
        for (int k = 0; k < 3; k++) {
            if (in_turn[k].size() >= alone[k].size()) continue;
            in_turn[k].push_back(read_text(fd[k], 1, n));
            if (in_turn[k].size() < alone[k].size()) in_turn[k].push_back(read_text(fd[k], 0, n));
        }
    }
    for (int k = 0; k < 3; k++) {
        GRD_close(fd[k]);
        EXPECT_EQ(in_turn[k], alone[k]) << files[k];
    }
}

// An index of the built file: every description form, and a line per
// field of the two-field message, all sharing its offset.
struct IndexFile {
    g2b::Bytes grib;
    std::string index;
};

IndexFile index_fixture()
{
    const g2b::Bytes m1 = message({{0, 10}, {2, 100}});
    const g2b::Bytes m2 = message({{3, 200}});
    IndexFile f;
    f.grib = m1 + m2;
    const std::string o1 = "0", o2 = std::to_string(m1.size());
    f.index = o1 + " / GRIB 2 S7 M89 G211 T24 L100 H500 V7\n" +
              o1 + " u wind /89 211 24 100 500 33\n" +
              o2 + " /7:96 3 12 105 2 11 and more\n";
    return f;
}

// Opens a GRIB file with its index and reads the header.
int open_indexed(const std::string &grib, const std::string &idx)
{
    int type = GFILE_grib;
    int fd = GRD_open(grib.c_str(), 0, &type);
    GRD_info info{};
    if (fd < 0 || GRD_hdr_open(fd, idx.c_str()) != 0 || GRD_getinfo(fd, &info) != 0) {
        ADD_FAILURE() << "cannot open " << grib << " with " << idx;
        GRD_close(fd);
        return -1;
    }
    return fd;
}

struct HeaderCase {
    int n;
    int source, model, type, time, ltype, level, var;
    float first;   // of the read with values
};

TEST(GribRead, IndexServesDescriptionsAndFields)
{
    zemtest::enter_scratch_dir();
    const IndexFile f = index_fixture();
    zemtest::write_file("i.grib", f.grib);
    zemtest::write_file("i.idx", f.index);
    int fd = open_indexed("i.grib", "i.idx");
    ASSERT_GE(fd, 0);
    {
        // straight to the last line, before any other
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, 2), 0);
        EXPECT_EQ(r.rep.var, 11);
    }
    const HeaderCase cases[] = {
        {0, 7, 89, 211, 24, 100, 500, 7, 10},
        {1, 7, 89, 211, 24, 100, 500, 33, 100},
        {2, 7, 96, 3, 12, 105, 2, 11, 200},
    };
    for (int pass = 0; pass < 2; pass++) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.n);
            Report r;
            r.rep.grid = static_cast<float *>(std::malloc(sizeof(float)));
            // the second pass also asks for the labels
            const int rep_type = pass == 0 ? 1 : 2;
            ASSERT_EQ(read_product(fd, r, rep_type, c.n), 0);
            EXPECT_EQ(r.rep.info[0] != '\0', rep_type == 2);
            EXPECT_EQ(r.rep.datim[0] != '\0', rep_type == 2);
            EXPECT_EQ(r.rep.grid, nullptr);   // released
            EXPECT_EQ(r.rep.version, 1);
            EXPECT_EQ(r.rep.source, c.source);
            EXPECT_EQ(r.rep.model, c.model);
            EXPECT_EQ(r.rep.type, c.type);
            EXPECT_EQ(r.rep.time, c.time);
            EXPECT_EQ(r.rep.ltype, c.ltype);
            EXPECT_EQ(r.rep.level, c.level);
            EXPECT_EQ(r.rep.var, c.var);
            EXPECT_EQ(r.rep.date.year, 2024);
            // the domain of a predefined grid number; others stay missing
            EXPECT_EQ(r.rep.domain.nx, c.type == 211 ? 93 : MISSING);
        }
        // values come from the GRIB file, the second field from its
        // message's start whatever was read before
        for (int n : {1, 0, 2, 1, 1}) {
            SCOPED_TRACE(n);
            Report r;
            ASSERT_EQ(read_product(fd, r, 0, n), 0);
            EXPECT_FLOAT_EQ(first_value(r), cases[n].first);
        }
    }
    Report r;
    EXPECT_EQ(read_product(fd, r, 1, 3), -1);
    GRD_close(fd);
}

TEST(GribRead, IndexLinesRefused)
{
    zemtest::enter_scratch_dir();
    const IndexFile f = index_fixture();
    zemtest::write_file("i.grib", f.grib);
    const std::string size = std::to_string(f.grib.size());
    const std::string lines[] = {
        "-5 / GRIB 2 S7 V7\n",
        size + " / GRIB 2 S7 V7\n",
        "99999999999999999999 / GRIB 2 V7\n",
        "no offset / GRIB 2 V7\n",
        "",
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line);
        zemtest::write_file("i.idx", line);
        int fd = open_indexed("i.grib", "i.idx");
        ASSERT_GE(fd, 0);
        Report r;
        EXPECT_EQ(read_product(fd, r, 1, 0), -1);
        EXPECT_EQ(read_product(fd, r, 0, 0), -1);
        GRD_close(fd);
    }
    // a line without '/' keeps the record as initialised
    zemtest::write_file("i.idx", "0 nothing to say\n");
    int fd = open_indexed("i.grib", "i.idx");
    ASSERT_GE(fd, 0);
    Report r;
    ASSERT_EQ(read_product(fd, r, 1, 0), 0);
    EXPECT_EQ(r.rep.source, 7);
    EXPECT_EQ(r.rep.var, MISSING);
    EXPECT_EQ(r.rep.level, MISSING);
    GRD_close(fd);
}

// An index of eta.grb (offsets from ecCodes, descriptions of the codes a
// scan decodes) serves the same codes, and reads with values through it
// equal those without.
TEST(GribRead, EtaIndexMatchesScan)
{
    const std::vector<long> off = eta_offsets();
    ASSERT_EQ(off.size(), 181u);
    std::ostringstream idx;
    std::vector<Summary> scan;
    int fd = open_grib(examples + "eta.grb");
    ASSERT_GE(fd, 0);
    const std::vector<int> with_values = {0, 11, 12, 103, 104, 107, 180, 108};
    std::map<int, Summary> values;
    for (int n = 0; n < 181; n++) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, n), 0);
        idx << off[n] << " / GRIB 2 S" << r.rep.source << " M" << r.rep.model << " G" << r.rep.type
            << " T" << r.rep.time << " L" << r.rep.ltype << " H" << r.rep.level << " V" << r.rep.var
            << "\n";
        scan.push_back(summarize(r));
    }
    for (int n : with_values) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 0, n), 0);
        values[n] = summarize(r);
    }
    GRD_close(fd);

    zemtest::enter_scratch_dir();
    zemtest::write_file("eta.idx", idx.str());
    fd = open_indexed(examples + "eta.grb", "eta.idx");
    ASSERT_GE(fd, 0);
    for (int n = 0; n < 181; n++) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, n), 0);
        EXPECT_EQ(r.rep.var, scan[n].var) << n;
        EXPECT_EQ(r.rep.level, scan[n].level) << n;
    }
    GRD_close(fd);

    // a fresh scan that starts with the values of further fields
    fd = open_indexed(examples + "eta.grb", "eta.idx");
    ASSERT_GE(fd, 0);
    for (int k = static_cast<int>(with_values.size()) - 1; k >= 0; k--) {
        const int n = with_values[k];
        SCOPED_TRACE(n);
        Report r;
        ASSERT_EQ(read_product(fd, r, 0, n), 0);
        expect_same(summarize(r), values[n]);
    }
    GRD_close(fd);
}

// Copies of products written to a GRIB file read back as the same fields.
TEST(GribRead, ProductCopiesWrittenAndReadBack)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("in.grib", ldm(message({{0, 10}}), 1) + ldm(message({{3, 200}}), 2));
    int fd = open_grib("in.grib");
    ASSERT_GE(fd, 0);
    int type = GFILE_grib;
    int out = GRD_open("out.grib", 1, &type);
    ASSERT_GE(out, 0);
    for (int n : {1, 0}) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, n), 0);
        char *copy = nullptr;
        int size = 0;
        ASSERT_GT(GRIB_get_raw(fd, &copy, &size), 0);
        GRD_report w{};
        w.grid = reinterpret_cast<float *>(copy);
        w.source = size;
        int wn = 0;
        EXPECT_EQ(GRD_write(out, &w, 0, &wn), 0);
        std::free(copy);
    }
    GRD_report none{};
    EXPECT_EQ(GRIB_grd_write(out, &none), -1);   // no product in the record
    GRD_close(out);
    GRD_close(fd);

    fd = open_grib("out.grib");
    ASSERT_GE(fd, 0);
    const float base[] = {200, 10};
    for (int n = 0; n < 2; n++) {
        Report r;
        ASSERT_EQ(read_product(fd, r, 0, n), 0);
        EXPECT_FLOAT_EQ(first_value(r), base[n]);
    }
    Report r;
    EXPECT_EQ(read_product(fd, r, 1, 2), -1);
    GRD_close(fd);
}

// A further field has no wrapping of its own: its copy is the whole
// message, and copying leaves the scan where it was.
TEST(GribRead, CopyOfFurtherFieldIsItsMessage)
{
    zemtest::enter_scratch_dir();
    const g2b::Bytes m1 = ldm(message({{0, 10}, {2, 100}}), 1), m2 = ldm(message({{3, 200}}), 2);
    zemtest::write_file("c.grib", m1 + m2);
    int fd = open_grib("c.grib");
    ASSERT_GE(fd, 0);
    const float base[] = {10, 100, 200};
    const std::string copies[] = {m1, m1, m2};
    for (int n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        Report r;
        ASSERT_EQ(read_product(fd, r, 1, n), 0);
        char *copy = nullptr;
        int size = 0;
        ASSERT_EQ(GRIB_get_raw(fd, &copy, &size), static_cast<int>(copies[n].size()));
        EXPECT_EQ(std::string(copy, size), copies[n]);
        std::free(copy);
        ASSERT_EQ(read_product(fd, r, 0, n), 0);
        EXPECT_FLOAT_EQ(first_value(r), base[n]);
    }
    GRD_close(fd);
}

// GRD_setpos makes the product found from an offset the one of a number.
TEST(GribRead, SetposStartsAProductThere)
{
    zemtest::enter_scratch_dir();
    const g2b::Bytes m1 = message({{0, 10}, {2, 100}}), m2 = message({{3, 200}, {4, 300}});
    zemtest::write_file("s.grib", m1 + m2);
    int fd = open_grib("s.grib");
    ASSERT_GE(fd, 0);
    Report r;
    ASSERT_EQ(read_product(fd, r, 0, 1), 0);   // a further field: cont state set
    EXPECT_EQ(GRD_setpos(fd, static_cast<long>(m1.size()), 7), 1);
    ASSERT_EQ(read_product(fd, r, 0, 7), 0);
    EXPECT_FLOAT_EQ(first_value(r), 200);
    ASSERT_EQ(read_product(fd, r, 0, 8), 0);
    EXPECT_FLOAT_EQ(first_value(r), 300);
    EXPECT_EQ(read_product(fd, r, 1, 9), -1);
    // and from the start again
    ASSERT_EQ(read_product(fd, r, 0, 0), 0);
    EXPECT_FLOAT_EQ(first_value(r), 10);
    GRD_close(fd);
}

// Files without products end the read; a file of the four letters that
// begin a product holds one cut short, named as damaged and passed over.
TEST(GribRead, FilesWithoutProducts)
{
    zemtest::enter_scratch_dir();
    const struct {
        std::string text;
        int info, read;
        const char *named;
    } rows[] = {
        {"", -1, -1, ""},
        {"no grib here\n", -1, -1, ""},
        {"GRIB", 0, 1, "GRD_read: e.grib: product 0 at byte 0: the file ends inside its indicator\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        zemtest::write_file("e.grib", row.text);
        int type = GFILE_grib;
        int fd = GRD_open("e.grib", 0, &type);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        Report r;
        testing::internal::CaptureStderr();
        EXPECT_EQ(GRD_getinfo(fd, &info), row.info);
        EXPECT_EQ(read_product(fd, r, 1, 0), row.read);
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.named[0]) {
            EXPECT_NE(err.find(row.named), std::string::npos) << err;
        }
        GRD_close(fd);
    }
}

}  // namespace
