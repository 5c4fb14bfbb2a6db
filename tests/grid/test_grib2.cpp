// GRIB edition 2 sections: grids, product codes and every packing, on
// built messages and on the example files, whose values are compared with
// what the ecCodes tools print for them.
#include "grib2_builder.h"
#include "testutil.h"
#include "zemgrd.h"
#include "grid/grib_examples.h"
#include "core/child_run.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>

namespace {

using namespace gribtest;

GRD_report empty_report()
{
    GRD_report r{};
    std::memset(&r, 0, sizeof r);
    DOM_init(&r.domain);
    r.time = r.ltype = r.level = r.var = MISSING;
    return r;
}

// Results of one product: the record and the data decoder's answer
// (1 done, 0 refused; -1 when values were not asked for).
struct Decoded {
    GRD_report rep{};
    int gds = 1;
    int ds = -1;
    std::vector<float> values;
};

// Decodes every product of the messages in `bytes` as the grid reader
// does: sections in order, a further field of a message inheriting what
// it does not repeat.
void decode_each(const std::string &bytes, bool values, int only, const std::function<void(int, Decoded &)> &each)
{
    GRD_report rep = empty_report();
    int gds = 1, count = 0;
    g2b::walk(bytes, [&](int disc, int num, const unsigned char *s, long len) {
        switch (num) {
        case 1: GRIB2_ids(s, len, &rep); break;
        case 3: gds = GRIB2_gds(s, len, &rep); break;
        case 4: GRIB2_pds(s, len, disc, &rep); break;
        case 5: GRIB2_drs(s, len, &rep); break;
        case 6: GRIB2_bms(s, len); break;
        case 7: {
            const int index = count++;
            Decoded d;
            d.gds = gds;
            if (values && gds > 0 && (only < 0 || only == index)) {
                d.ds = GRIB2_ds(s, len, &rep);
                if (rep.grid) d.values.assign(rep.grid, rep.grid + rep.domain.nx * rep.domain.ny);
            }
            d.rep = rep;
            d.rep.grid = nullptr;
            each(index, d);
            break;
        }
        default: break;
        }
    });
    std::free(rep.grid);
}

std::vector<Decoded> decode(const std::string &bytes, bool values, int only = -1)
{
    std::vector<Decoded> out;
    decode_each(bytes, values, only, [&](int, Decoded &d) { out.push_back(std::move(d)); });
    return out;
}

std::vector<Decoded> decode_file(const std::string &path, bool values, int only = -1)
{
    return decode(zemtest::read_file(path), values, only);
}

bool have_examples(const char *file)
{
    return std::ifstream(examples + file).good() && have_tool("grib_ls");
}

// ecCodes' view of every product: missing count, min, max, mean, row
// direction, reference value and decimal scale.
struct Stats {
    long missing;
    double min, max, mean;
    int j_positive;
    double ref;
    int dscale;
};

// Of the products in [lo, hi) (0-based), or of the whole file: large
// files are checked in parts, as decoding all their products is slow.
std::vector<Stats> ecc_stats(const std::string &path, long lo = 0, long hi = -1)
{
    const std::string keys = "grib_ls -p numberOfMissing,min,max,average,jScansPositively,referenceValue,"
                             "decimalScaleFactor ";
    std::string text;
    if (hi < 0) {
        text = run(keys + zemtest::shell_word(path) + " 2>/dev/null");
    } else {
        std::string counts;   // "-w count=2/3/4": products 1 to 3
        for (long k = lo; k < hi; k++) counts += (k > lo ? "/" : "") + std::to_string(k + 1);
        text = run(keys + "-w count=" + counts + " " + zemtest::shell_word(path) + " 2>/dev/null");
    }
    std::istringstream in(text);
    std::vector<Stats> out;
    std::string line;
    while (std::getline(in, line)) {
        Stats s;
        if (std::sscanf(line.c_str(), "%ld %lf %lf %lf %d %lf %d", &s.missing, &s.min, &s.max, &s.mean,
                        &s.j_positive, &s.ref, &s.dscale) == 7)
            out.push_back(s);
    }
    return out;
}

// Products ecCodes counts in a file (fields of multi-field messages each).
long ecc_count(const std::string &path)
{
    std::istringstream in(run("grib_ls -p count " + zemtest::shell_word(path) + " 2>/dev/null"));
    long n = 0;
    std::string line;
    while (std::getline(in, line)) {
        long count = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%ld %c", &count, &rest) == 1) n++;   // not the summary lines
    }
    return n;
}

std::vector<std::vector<double>> ecc_products(const std::string &path, int index)
{
    // coarse positions and 9 digits: half the text of the default format
    const std::string text = run("grib_get_data -m -9999 -L '%.0f %.0f' -F %.9g " +
                                 (index >= 0 ? "-w count=" + std::to_string(index + 1) + " " : std::string()) +
                                 zemtest::shell_word(path));
    std::vector<std::vector<double>> out;
    const char *p = text.c_str();
    while (*p) {
        const char *eol = std::strchr(p, '\n');
        if (!eol) eol = p + std::strlen(p);
        if (std::strncmp(p, "Latitude", 8) == 0) {
            out.emplace_back();
        } else if (!out.empty()) {
            char *end = nullptr;
            std::strtod(p, &end);
            std::strtod(end, &end);
            const double v = std::strtod(end, &end);
            if (end <= eol && end != p) out.back().push_back(v);
        }
        p = *eol ? eol + 1 : eol;
    }
    return out;
}

std::vector<double> ecc_values(const std::string &path, int index)
{
    auto all = ecc_products(path, index);
    return all.empty() ? std::vector<double>() : all[0];
}

void expect_close(double ours, double printed, double scale, const std::string &what)
{
    EXPECT_LE(std::fabs(ours - printed), 1e-5 * std::fabs(printed) + 1e-6 * scale) << what;
}

// Missing count, min, max and mean of present values as grib_ls prints them.
void compare_stats(const Decoded &d, const Stats &s, const std::string &what)
{
    ASSERT_EQ(d.ds, 1) << what;
    long missing = 0;
    double lo = 1e300, hi = -1e300, sum = 0;
    for (float v : d.values) {
        if (v == MISSING) {
            missing++;
            continue;
        }
        lo = std::min(lo, double(v));
        hi = std::max(hi, double(v));
        sum += v;
    }
    EXPECT_EQ(missing, s.missing) << what;
    const long present = static_cast<long>(d.values.size()) - missing;
    if (present == 0) return;
    const double scale = std::max(std::fabs(s.min), std::fabs(s.max));
    expect_close(lo, s.min, scale, what + " min");
    expect_close(hi, s.max, scale, what + " max");
    expect_close(sum / present, s.mean, scale, what + " mean");
}

// Point by point: ecCodes' row j is our row ny-1-j when rows run south
// to north; alternate rows come from it in west-to-east order already.
void compare_points(const Decoded &d, const Stats &s, const std::vector<double> &ecc, const std::string &what)
{
    const int nx = d.rep.domain.nx, ny = d.rep.domain.ny;
    ASSERT_EQ(static_cast<long>(ecc.size()), static_cast<long>(nx) * ny) << what;
    const double floor_scale = std::fabs(s.ref * std::pow(10.0, -s.dscale));
    long bad = 0;
    for (int j = 0; j < ny; j++) {
        const int row = s.j_positive ? ny - 1 - j : j;
        for (int i = 0; i < nx; i++) {
            const double e = ecc[static_cast<size_t>(j) * nx + i];
            const double o = d.values[static_cast<size_t>(row) * nx + i];
            const bool ok = (e == MISSING || o == MISSING) ? e == o
                                                           : std::fabs(o - e) <= 1e-6 * std::max(std::fabs(e), floor_scale) + 1e-30;
            if (!ok && bad++ < 3) ADD_FAILURE() << what << " row " << j << " col " << i << ": " << o << " vs " << e;
        }
    }
    EXPECT_EQ(bad, 0) << what;
}

} // namespace

// ---- the example files against ecCodes ----

struct FileCase {
    const char *file;
    long products;
    bool every_point;   // all products point by point, else the first and last
    int constant;       // a product of 0 bits whose data section is empty, or -1
    long lo = 0;        // the products [lo, hi) that this case reads with values
    long hi = -1;       // (-1: to the end); large files are checked in parts
};

// ecCodes takes gfs.grb's product 230 (0 bits, no groups, an empty data
// section) for differences read from the end marker; it is the constant.
const FileCase supported_files[] = {
    {"gfs.t12z.pgrbf120.2p5deg.grib2", 343, false, -1},
    {"eta.grb",                        181, true,  -1},
    {"ngm.grb",                        5,   true,  -1},
    {"gfs.grb",                        344, false, 230},
    {"ds.maxt.bin",                    4,   false, -1, 0, 1},
    {"ds.maxt.bin",                    4,   false, -1, 1, 3},
    {"ds.maxt.bin",                    4,   false, -1, 3, 4},
    {"ds.waveh.bin",                   21,  false, -1, 0, 1},
    {"ds.waveh.bin",                   21,  false, -1, 1, 7},
    {"ds.waveh.bin",                   21,  false, -1, 7, 14},
    {"ds.waveh.bin",                   21,  false, -1, 14, 20},
    {"ds.waveh.bin",                   21,  false, -1, 20, 21},
    {"dspr.temp.bin",                  4,   false, -1},
    {"safrica.grib2",                  75,  false, -1},
    {"no-radius-shapeOfEarth-7.grb2",  1,   true,  -1},
    {"regular_latlon_surface.grib2",   1,   true,  -1},
};

// The parameter table of the source tree serves every test of this file.
class Grib2Env : public ::testing::Environment {
    void SetUp() override
    {
        if (gribtest::runs_suite({"Grib2Data", "Grib2Example", "Grib2Files", "Grib2Grid", "Grib2Product",
                                  "Grib2Read", "Grib2Seeds"}))
            RES_put("file_path", (std::string(ZEM_SOURCE_DIR) + "/data").c_str());
    }
};
const auto *grib2_env = ::testing::AddGlobalTestEnvironment(new Grib2Env);

// Scans a file as callers do: header reads of products 0, 1, 2 ... until
// the read gives -1, the products in [lo, hi) re-read with values.  The
// number of products scanned, or -1 when the file does not open.
long scan_file(const std::string &path, long lo, long hi, const std::function<void(long, Decoded &)> &each)
{
    int type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) return -1;
    GRD_report rep = empty_report();
    long n = 0;
    for (;; n++) {
        int num = static_cast<int>(n);
        if (GRD_read(fd, &rep, 1, &num) != 0) break;
        if (n < lo || (hi >= 0 && n >= hi)) continue;
        num = static_cast<int>(n);
        Decoded d;
        d.ds = GRD_read(fd, &rep, 0, &num) == 0 && rep.grid ? 1 : 0;
        if (rep.grid) d.values.assign(rep.grid, rep.grid + rep.domain.nx * rep.domain.ny);
        d.rep = rep;
        d.rep.grid = nullptr;
        each(n, d);
    }
    std::free(rep.grid);
    GRD_close(fd);
    return n;
}

class Grib2Example : public ::testing::TestWithParam<FileCase> {};

TEST_P(Grib2Example, EveryProductMatchesEcCodes)
{
    const FileCase &c = GetParam();
    if (!have_examples(c.file)) GTEST_SKIP() << "example files or ecCodes tools not installed";
    const std::string path = examples + c.file;
    const long lo = c.lo, hi = c.hi < 0 ? c.products : c.hi;
    const bool whole = lo == 0 && hi == c.products;
    ASSERT_EQ(ecc_count(path), c.products) << c.file;
    const std::vector<Stats> ecc = whole ? ecc_stats(path) : ecc_stats(path, lo, hi);
    ASSERT_EQ(static_cast<long>(ecc.size()), hi - lo) << c.file;
    const auto all = c.every_point ? ecc_products(path, -1) : std::vector<std::vector<double>>();
    long checked = 0;
    const long count = scan_file(path, lo, hi, [&](long k, Decoded &d) {
        checked++;
        const Stats &s = ecc[k - lo];
        const std::string what = std::string(c.file) + " product " + std::to_string(k);
        if (k == c.constant) {
            ASSERT_EQ(d.ds, 1) << what;
            for (float v : d.values) ASSERT_EQ(v, static_cast<float>(s.ref)) << what;
            return;
        }
        compare_stats(d, s, what);
        if (c.every_point) compare_points(d, s, all.at(k), what);
        else if (k == 0 || k + 1 == c.products) compare_points(d, s, ecc_values(path, static_cast<int>(k)), what);
    });
    EXPECT_EQ(count, c.products) << c.file;
    EXPECT_EQ(checked, hi - lo) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Files, Grib2Example, ::testing::ValuesIn(supported_files),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                             std::string name = info.param.file;
                             if (info.param.hi >= 0) name += "_from_" + std::to_string(info.param.lo);
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(Grib2Files, GfsTemperatureAt500hPa)
{
    if (!have_examples("gfs.t12z.pgrbf120.2p5deg.grib2")) GTEST_SKIP();
    const auto got = decode_file(examples + "gfs.t12z.pgrbf120.2p5deg.grib2", true, 100);
    const Decoded &t = got.at(100);
    EXPECT_EQ(t.rep.var, 11);
    EXPECT_STREQ(t.rep.units, "K");
    EXPECT_STREQ(t.rep.info, "500 mb Temperature (K)");
    EXPECT_STREQ(t.rep.datim, "5 day GFS valid 12Z SAT 15 JAN 11");
    EXPECT_EQ(t.rep.ltype, 100);
    EXPECT_EQ(t.rep.level, 500);
    EXPECT_EQ(t.rep.time, 120);
    EXPECT_EQ(t.rep.domain.proj, PROJ_latlon);
    EXPECT_EQ(t.rep.domain.nx, 144);
    EXPECT_EQ(t.rep.domain.ny, 73);
    EXPECT_NEAR(t.values.at(0), 228.8, 1e-4);
    EXPECT_NEAR(t.values.at(20 * 144 + 102), 258.9, 1e-4);
}

TEST(Grib2Files, EtaProductsAndCodes)
{
    if (!have_examples("eta.grb")) GTEST_SKIP();
    const auto got = decode_file(examples + "eta.grb", true);
    ASSERT_EQ(got.size(), 181u);
    const Domain &d = got[0].rep.domain;
    EXPECT_EQ(d.proj, PROJ_lamb);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.param[0], 25);
    EXPECT_FLOAT_EQ(d.param[1], 25);
    EXPECT_FLOAT_EQ(d.param[2], 1);
    EXPECT_NEAR(d.dx, 0.81271, 1e-6);
    EXPECT_NEAR(d.clat, 40.61, 0.02);
    EXPECT_NEAR(d.clon, -100.55, 0.02);
    EXPECT_EQ(got[0].rep.type, 301220981);
    // t 500 hPa and v 500 hPa, the second field of its message
    EXPECT_EQ(got[105].rep.var, 11);
    EXPECT_EQ(got[105].rep.level, 500);
    EXPECT_EQ(got[108].rep.var, 34);
    EXPECT_EQ(got[108].rep.ltype, 100);
    // the variable codes of the parameters the soundings read
    struct { int disc, cat, num, var; } codes[] = {
        {0, 3, 5, 7}, {0, 0, 0, 11}, {0, 1, 1, 52}, {0, 2, 2, 33}, {0, 2, 3, 34}, {0, 3, 0, 1},
        {0, 1, 192, 604},   // NCEP's categorical rain: a code of its own
    };
    for (const auto &c : codes) EXPECT_EQ(GRIB_get_ver2_param(7, c.disc, c.cat, c.num).ind, c.var) << c.num;
    bool found_tp = false;
    for (const Decoded &p : got)
        if (p.rep.time == 4012024) found_tp = true;
    EXPECT_TRUE(found_tp);
}

struct CentreCase { const char *file; double clat, clon; };

TEST(Grib2Files, GridCentres)
{
    const CentreCase cases[] = {
        {"ngm.grb",      44.77, -105.0},
        {"ds.waveh.bin", 47.32, -109.69},
    };
    for (const CentreCase &c : cases) {
        if (!have_examples(c.file)) GTEST_SKIP();
        const auto got = decode_file(examples + c.file, false);
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got[0].rep.domain.clat, c.clat, 0.02) << c.file;
        EXPECT_NEAR(got[0].rep.domain.clon, c.clon, 0.02) << c.file;
    }
}

TEST(Grib2Files, TimeAndLevelCodes)
{
    if (!have_examples("ds.maxt.bin") || !have_examples("ecmwf_tigge.grb")) GTEST_SKIP();
    const auto maxt = decode_file(examples + "ds.maxt.bin", false);
    EXPECT_EQ(maxt.front().rep.time, 6002014);
    EXPECT_EQ(maxt.back().rep.time, 6074086);
    // the 15-30 minute accumulation has no place in hour-based codes
    const auto minutes = decode_file(examples + "no-radius-shapeOfEarth-7.grb2", false);
    EXPECT_EQ(minutes.at(0).rep.time, MISSING);
    const auto tigge = decode_file(examples + "ecmwf_tigge.grb", false);
    bool two_metre = false, soil = false, mx2t6 = false;
    for (const Decoded &p : tigge) {
        // 2 m temperature of the control forecast: the ensemble code of t
        if (p.rep.var == 19300011 && p.rep.ltype == 105 && p.rep.level == 2 && p.rep.time == 120) two_metre = true;
        if (p.rep.ltype == 112 && p.rep.level == 20) soil = true;
        if (p.rep.time == 6114120) mx2t6 = true;
    }
    EXPECT_TRUE(two_metre);
    EXPECT_TRUE(soil);
    EXPECT_TRUE(mx2t6);
    const auto flux = decode_file(examples + "flux.grb", false);
    bool tmax = false;
    for (const Decoded &p : flux)
        if (p.rep.time == 2108120) tmax = true;
    EXPECT_TRUE(tmax);
}

TEST(Grib2Files, UnsupportedGridsAreDescribedThenRefused)
{
    for (const char *file : {"ecmwf_tigge.grb", "flux.grb", "rap.wrfnat.grib2"}) {
        if (!have_examples(file)) GTEST_SKIP();
        const auto got = decode_file(examples + file, true, 0);
        ASSERT_FALSE(got.empty()) << file;
        EXPECT_EQ(got[0].gds, 1) << file;
        EXPECT_EQ(got[0].ds, 0) << file;
        EXPECT_TRUE(got[0].values.empty()) << file;
        EXPECT_NE(got[0].rep.var, MISSING) << file;
    }
    // the rotated grid's number does not fit an int
    const auto rap = decode_file(examples + "rap.wrfnat.grib2", false);
    EXPECT_EQ(rap.at(0).rep.type, MISSING);
}

TEST(Grib2Files, SafricaConstantJpegFieldIsZero)
{
    if (!have_examples("safrica.grib2")) GTEST_SKIP();
    const auto got = decode_file(examples + "safrica.grib2", true, 2);
    ASSERT_EQ(got.at(2).ds, 1);
    EXPECT_EQ(got[2].rep.domain.plat, -90);
    for (float v : got[2].values) ASSERT_EQ(v, 0.0f);
}

// Quasi-regular rows: both end points of every row and the full rows
// equal grib_get_data's points; the rows without points are missing.
void check_quasi_regular(const std::string &path)
{
    const auto got = decode_file(path, true);
    ASSERT_EQ(got.size(), 1u);
    const Decoded &d = got[0];
    ASSERT_EQ(d.ds, 1);
    EXPECT_EQ(d.rep.domain.nx, 1000);
    EXPECT_EQ(d.rep.domain.ny, 501);
    const int *rows = nullptr;
    ASSERT_EQ(GRIB2_get_thin(&rows), 1);
    const int nx = 1000;
    for (int r = 0; r <= 24; r++)
        for (int c = 0; c < nx; c++) ASSERT_EQ(d.values[r * nx + c], MISSING) << r;
    const std::vector<double> ecc = ecc_values(path, 0);
    size_t p = 0;
    int full = 0;
    for (int r = 0; r < 501; r++) {
        const int L = rows[r];
        if (L == 0) continue;
        const float *row = &d.values[static_cast<size_t>(r) * nx];
        EXPECT_NEAR(row[0], ecc[p], 1e-4) << "row " << r;
        EXPECT_NEAR(row[nx - 1], ecc[p + L - 1], 1e-4) << "row " << r;
        if (L == nx) {
            full++;
            for (int c = 0; c < nx; c++) ASSERT_NEAR(row[c], ecc[p + c], 1e-4) << "row " << r << " col " << c;
        }
        p += L;
    }
    EXPECT_EQ(full, 17);
    EXPECT_EQ(p, ecc.size());
}

TEST(Grib2Files, QuasiRegularRowsExpanded)
{
    if (!have_examples("reduced_latlon_surface.grib2")) GTEST_SKIP();
    check_quasi_regular(examples + "reduced_latlon_surface.grib2");
    // the same field as a JPEG 2000 stream
    check_quasi_regular(zemtest::fixture("grib2/reduced_latlon_jpeg.grib2"));
}

TEST(Grib2Files, JpegFixturesMatchEcCodes)
{
    if (!have_examples("eta.grb")) GTEST_SKIP();
    for (const char *name : {"grib2/eta_first_jpeg.grib2", "grib2/gfs_207_bitmap_jpeg.grib2"}) {
        const std::string path = zemtest::fixture(name);
        const auto got = decode_file(path, true);
        const auto ecc = ecc_stats(path);
        ASSERT_EQ(got.size(), 1u) << name;
        ASSERT_EQ(ecc.size(), 1u) << name;
        compare_stats(got[0], ecc[0], name);
        compare_points(got[0], ecc[0], ecc_values(path, 0), name);
    }
}

// ---- built messages ----

namespace {

using g2b::Bytes;

// A message of one field on `grid` with the given sections 5 to 7.
Bytes field_message(const Bytes &grid, const Bytes &drs, const Bytes &bms, const Bytes &data,
                    const g2b::Product &p = g2b::Product())
{
    return g2b::message(0, {g2b::ids(), grid, g2b::pds(p), drs, bms, g2b::ds(data)});
}

// Simple packing of `values` with `bits` bits each.
Bytes packed(const std::vector<uint32_t> &values, int bits)
{
    g2b::BitWriter w;
    for (uint32_t v : values) w.bits(v, bits);
    return w.b;
}

Bytes small_grid(int scan = 0, long long ni = 3, long long nj = 2)
{
    g2b::LatLon g;
    g.ni = ni;
    g.nj = nj;
    g.la1 = 50;
    g.la2 = 49;
    g.lo1 = 10;
    g.lo2 = 12;
    g.scan = scan;
    return g2b::gds_latlon(g);
}

Decoded only_field(const Bytes &msg)
{
    auto got = decode(msg, true);
    return got.empty() ? Decoded() : got[0];
}

} // namespace

struct GridCase {
    const char *what;
    g2b::LatLon g;
    int proj;
    float clat, clon, dx, dy;
    int nx, type;
};

TEST(Grib2Grid, LatitudeLongitudeDomains)
{
    g2b::LatLon conus;
    conus.ni = 281, conus.nj = 121, conus.la1 = 20, conus.lo1 = 230, conus.la2 = 50, conus.lo2 = 300, conus.scan = 0x40;
    g2b::LatLon wrap;   // 359.5 E is used as 0.5 W
    wrap.ni = 3, wrap.nj = 3, wrap.la1 = 10, wrap.lo1 = 359.5, wrap.la2 = 12, wrap.lo2 = 0.5;
    g2b::LatLon column;   // one column: no division by zero, Di gives the spacing
    column.ni = 1, column.nj = 3, column.la1 = 10, column.lo1 = 5, column.la2 = 12, column.lo2 = 5;
    const GridCase cases[] = {
        {"regular",     conus,  PROJ_latlon, 35, -95,  0.25f, 0.25f, 281, 2 * 1000000 + 23 * 10000 + 28 * 100 + 2},
        {"359.5 E",     wrap,   PROJ_latlon, 11, 0,    0.5f,  1.0f,  3,   MISSING},
        {"one column",  column, PROJ_latlon, 11, 5,    1.0f,  1.0f,  1,   1 * 1000000 + 0 * 10000 + 0 + 0},
    };
    for (const GridCase &c : cases) {
        GRD_report rep = empty_report();
        const Bytes sec = g2b::gds_latlon(c.g);
        ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), &rep), 1) << c.what;
        EXPECT_EQ(rep.domain.proj, c.proj) << c.what;
        EXPECT_NEAR(rep.domain.clat, c.clat, 1e-4) << c.what;
        EXPECT_NEAR(rep.domain.clon, c.clon, 1e-4) << c.what;
        EXPECT_NEAR(rep.domain.plon, c.clon, 1e-4) << c.what;
        EXPECT_NEAR(rep.domain.dx, c.dx, 1e-5) << c.what;
        EXPECT_NEAR(rep.domain.dy, c.dy, 1e-5) << c.what;
        EXPECT_EQ(rep.domain.nx, c.nx) << c.what;
        if (c.type != MISSING) {
            EXPECT_EQ(rep.type, c.type) << c.what;
        }
    }
}

TEST(Grib2Grid, EmptyHugeAndUnknownGridsAreRefused)
{
    struct { const char *what; long long ni, nj; } bad[] = {
        {"no columns", 0, 3}, {"negative rows", 4, -1}, {"no rows", 4, 0},
        {"too many points", 100000, 9000}, {"too many rows", 2, 10001},
    };
    for (const auto &b : bad) {
        GRD_report rep = empty_report();
        rep.grid = static_cast<float *>(std::malloc(4));
        const Bytes sec = small_grid(0, b.ni, b.nj);
        EXPECT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), &rep), 0) << b.what;
        EXPECT_EQ(rep.grid, nullptr) << b.what;
    }
    // a point count (octets 7-10) other than the template's grid holds:
    // damage, named, and no grid of millions of missing points
    g2b::LatLon thin;
    thin.rows = {4, 8, 4};
    const struct {
        const char *what;
        Bytes sec;
        unsigned said;
        const char *named;
    } counts[] = {
        {"6 points, 14221315 by 2", small_grid(0, 14221315, 2), 6, "6 data points, but a grid of 28442630"},
        {"one point more", small_grid(0, 3, 2), 7, "7 data points, but a grid of 6"},
        {"rows of 16 points", g2b::gds_latlon(thin), 24, "24 data points, but a grid of 16"},
        {"Lambert 5 by 4", g2b::section(3, g2b::grid_head(30, 5, 4) + std::string(73 - 38, '\0')), 19,
         "19 data points, but a grid of 20"},
    };
    for (const auto &c : counts) {
        Bytes sec = c.sec;
        for (int k = 0; k < 4; k++) sec[6 + k] = static_cast<char>(c.said >> (24 - 8 * k));
        GRD_report rep = empty_report();
        testing::internal::CaptureStderr();
        EXPECT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), &rep), 0) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("GRIB_GDS: product -1: ") + c.named), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(rep.domain.nx, MISSING) << c.what;
        EXPECT_EQ(rep.grid, nullptr) << c.what;
    }

    // a grid the decoders do not know is described, and its data refused
    Bytes sec = small_grid();
    sec[12] = 0x7F;   // template 32513 (octets 13-14)
    sec[13] = 0x01;
    const Bytes msg = field_message(sec, g2b::drs(0, 6, 1, 0, 0, 0), g2b::bms(255), "");
    const Decoded d = only_field(msg);
    EXPECT_EQ(d.gds, 1);
    EXPECT_EQ(d.rep.domain.proj, MISSING);
    EXPECT_EQ(d.rep.type, MISSING);   // 32513 * 10^7 does not fit
    EXPECT_EQ(d.ds, 0);
    EXPECT_TRUE(d.values.empty());
}

TEST(Grib2Grid, QuasiRegularThenRegular)
{
    g2b::LatLon q;
    q.nj = 3, q.rows = {4, 8, 4}, q.row_width = 2;
    const Bytes first = g2b::gds_latlon(q);
    GRD_report rep = empty_report();
    ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(first.data()), first.size(), &rep), 1);
    const int *rows = nullptr;
    EXPECT_EQ(GRIB2_get_thin(&rows), 1);
    EXPECT_EQ(rep.domain.nx, 8);
    EXPECT_EQ(rows[1], 8);
    const Bytes second = small_grid();
    ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(second.data()), second.size(), &rep), 1);
    EXPECT_EQ(GRIB2_get_thin(&rows), 0);
}

TEST(Grib2Grid, QuasiRegularRowsSpreadOverTheWidestRow)
{
    // rows of 0, 1, 3 and 5 points on a 5-column grid
    g2b::LatLon q;
    q.nj = 4, q.rows = {0, 1, 3, 5};
    const Bytes msg = field_message(g2b::gds_latlon(q), g2b::drs(0, 9, 0, 0, 0, 8), g2b::bms(255),
                                    packed({7, 10, 20, 30, 1, 2, 3, 4, 5}, 8));
    const Decoded d = only_field(msg);
    ASSERT_EQ(d.ds, 1);
    const std::vector<float> want = {
        MISSING, MISSING, MISSING, MISSING, MISSING,   // an empty row reads nothing
        7, 7, 7, 7, 7,                                 // one point fills its row
        10, 15, 20, 25, 30,                            // the last column holds the last point
        1, 2, 3, 4, 5,
    };
    EXPECT_EQ(d.values, want);
}

TEST(Grib2Grid, MercatorAcrossTheDateLine)
{
    // 170 E eastward to 170 W (stored 190 E, normalised -170): the east
    // end gains 360, so the grid is centred on the date line with the
    // spacing of 20 degrees over 4 steps, not on 0 E with a negative span
    g2b::Mercator crossing;
    g2b::Mercator plain = crossing;
    plain.lo1 = 10, plain.lo2 = 30;
    struct { const char *what; g2b::Mercator g; float clon; } cases[] = {
        {"across the date line", crossing, 180},
        {"east of Greenwich",    plain,    20},
    };
    for (const auto &c : cases) {
        const Bytes sec = g2b::gds_mercator(c.g);
        GRD_report rep = empty_report();
        ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), &rep), 1) << c.what;
        EXPECT_EQ(rep.domain.proj, PROJ_merc) << c.what;
        EXPECT_NEAR(std::fmod(rep.domain.clon + 360, 360), c.clon, 1e-3) << c.what;
        EXPECT_NEAR(std::fmod(rep.domain.plon + 360, 360), c.clon, 1e-3) << c.what;
        EXPECT_NEAR(rep.domain.clat, 15, 0.2) << c.what;
        // 5 degrees of longitude per step: 5 / 360 of the equator's
        // 400.75 (in 100 km) on a sphere of radius 63.7122
        EXPECT_NEAR(rep.domain.dx, 2 * std::numbers::pi * 63.7122 * 5 / 360, 1e-3) << c.what;
    }
}

TEST(Grib2Grid, ProjectionCentreFlagAndLambertCentre)
{
    for (int flag : {0, 0x80}) {
        g2b::Conic ps;
        ps.centre_flag = flag;
        const Bytes sec = g2b::gds_conic(ps);
        GRD_report rep = empty_report();
        ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), &rep), 1);
        EXPECT_EQ(rep.domain.proj, PROJ_pstereo);
        EXPECT_EQ(rep.domain.plat, flag ? -90 : 90);
        EXPECT_NEAR(rep.domain.dx, 0.5, 1e-6);
    }
    // an even number of columns: the Lambert centre lies half a step
    // before the middle, the polar stereographic one in the middle
    g2b::Conic lc;
    lc.tmpl = 30, lc.nx = 4, lc.ny = 3, lc.la1 = 40, lc.lo1 = -105, lc.lov = -105;
    g2b::Conic ps = lc;
    ps.tmpl = 20;
    GRD_report a = empty_report(), b = empty_report();
    const Bytes la = g2b::gds_conic(lc), pb = g2b::gds_conic(ps);
    ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(la.data()), la.size(), &a), 1);
    EXPECT_EQ(a.type, 30 * 10000000 + 4 * 1000000 + 25 * 10000 + 0 + 50);   // 255 E, 50 km
    ASSERT_EQ(GRIB2_gds(reinterpret_cast<const unsigned char *>(pb.data()), pb.size(), &b), 1);
    // 50 km is about 0.59 degrees of longitude at 40 N
    EXPECT_NEAR(a.domain.clon, -105 + 0.59, 0.03);       // one whole step east of the first column
    EXPECT_GT(b.domain.clon - a.domain.clon, 0.15);      // one and a half steps (true at 60 N)
}

// ---- packings ----

TEST(Grib2Data, SimplePackingAndBitMap)
{
    // 0 bits: the reference everywhere; X = 100 with E = -1, D = 1 is (R + 50) / 10
    const Decoded flat = only_field(field_message(small_grid(), g2b::drs(0, 6, 273.15f, 0, 0, 0), g2b::bms(255), ""));
    ASSERT_EQ(flat.ds, 1);
    for (float v : flat.values) EXPECT_FLOAT_EQ(v, 273.15f);
    const Decoded scaled = only_field(field_message(small_grid(), g2b::drs(0, 6, 10, -1, 1, 8), g2b::bms(255),
                                                    packed({100, 100, 100, 100, 100, 100}, 8)));
    ASSERT_EQ(scaled.ds, 1);
    EXPECT_FLOAT_EQ(scaled.values[0], 6.0f);
    // a 0 bit is missing and takes no value
    const Decoded mapped = only_field(field_message(small_grid(), g2b::drs(0, 4, 0, 0, 0, 8),
                                                    g2b::bms(0, {1, 0, 1, 1, 0, 1}), packed({1, 2, 3, 4}, 8)));
    ASSERT_EQ(mapped.ds, 1);
    EXPECT_EQ(mapped.values, (std::vector<float>{1, MISSING, 2, 3, MISSING, 4}));
}

struct ScanCase { int scan; std::vector<float> grid; };

TEST(Grib2Data, ScanningModes)
{
    const ScanCase cases[] = {
        {0x00, {1, 2, 3, 4, 5, 6}},   // rows north to south
        {0x40, {4, 5, 6, 1, 2, 3}},   // first row of values is the southern row
        {0x50, {6, 5, 4, 1, 2, 3}},   // and the second row runs west
    };
    for (const ScanCase &c : cases) {
        const Decoded d = only_field(field_message(small_grid(c.scan), g2b::drs(0, 6, 0, 0, 0, 8), g2b::bms(255),
                                                   packed({1, 2, 3, 4, 5, 6}, 8)));
        ASSERT_EQ(d.ds, 1);
        EXPECT_EQ(d.values, c.grid) << std::hex << c.scan;
    }
    // rows running west and columns stored first are refused, not mirrored
    for (int scan : {0x80, 0x20}) {
        const Decoded d = only_field(field_message(small_grid(scan), g2b::drs(0, 6, 0, 0, 0, 8), g2b::bms(255),
                                                   packed({1, 2, 3, 4, 5, 6}, 8)));
        EXPECT_EQ(d.gds, 1) << std::hex << scan;
        EXPECT_EQ(d.ds, 0) << std::hex << scan;
    }
}

namespace {

// Template 5.2/5.3 octets 22-49 after the common ones.
Bytes complex_rest(int miss_type, long groups, int ref_width, int width_bits, long ref_len, int len_inc,
                   long last_len, int len_bits, int order = 0, int spat_bytes = 0)
{
    Bytes b;
    g2b::put(b, 1, 1);            // splitting method
    g2b::put(b, miss_type, 1);
    g2b::put(b, 0, 4);            // missing substitutes
    g2b::put(b, 0, 4);
    g2b::put(b, groups, 4);
    g2b::put(b, ref_width, 1);
    g2b::put(b, width_bits, 1);
    g2b::put(b, ref_len, 4);
    g2b::put(b, len_inc, 1);
    g2b::put(b, last_len, 4);
    g2b::put(b, len_bits, 1);
    if (order) {
        g2b::put(b, order, 1);
        g2b::put(b, spat_bytes, 1);
    }
    return b;
}

} // namespace

TEST(Grib2Data, ComplexPackingMissingGroups)
{
    // three width-0 groups of two points with references 255, 254, 7
    g2b::BitWriter w;
    for (int r : {255, 254, 7}) w.bits(r, 8);
    const Bytes msg = field_message(small_grid(), g2b::drs(2, 6, 0, 0, 0, 8, complex_rest(2, 3, 0, 0, 2, 1, 2, 0)),
                                    g2b::bms(255), w.b);
    const Decoded d = only_field(msg);
    ASSERT_EQ(d.ds, 1);
    EXPECT_EQ(d.values, (std::vector<float>{MISSING, MISSING, MISSING, MISSING, 7, 7}));
}

struct DiffCase { int order; std::vector<long> descriptors; std::vector<uint32_t> packed; std::vector<float> want; };

TEST(Grib2Data, SpatialDifferencing)
{
    const DiffCase cases[] = {
        {1, {10, -2},     {0, 3, 1},    {10, 11, 10}},
        {2, {10, 12, 0},  {0, 0, 0, 1}, {10, 12, 14, 17}},
    };
    for (const DiffCase &c : cases) {
        const long n = static_cast<long>(c.packed.size());
        Bytes body;
        for (long v : c.descriptors) g2b::put_sm(body, v, 2);
        // one group: reference 0 (8 bits), width 4, length n
        g2b::BitWriter w;
        w.bits(0, 8);
        w.align();
        w.bits(4, 4);
        w.align();
        w.bits(0, 1);
        w.align();
        for (uint32_t v : c.packed) w.bits(v, 4);
        body += w.b;
        const Bytes msg = field_message(small_grid(0, n, 1),
                                        g2b::drs(3, n, 0, 0, 0, 8, complex_rest(0, 1, 0, 4, n, 1, n, 1, c.order, 2)),
                                        g2b::bms(255), body);
        const Decoded d = only_field(msg);
        ASSERT_EQ(d.ds, 1) << c.order;
        EXPECT_EQ(d.values, c.want) << c.order;
    }
}

TEST(Grib2Data, ComplexGroupLengthsMustAddUpToTheValues)
{
    for (long last : {5L, 7L}) {   // fewer, more
        g2b::BitWriter w;
        w.bits(1, 8);
        const Bytes msg = field_message(small_grid(), g2b::drs(2, 6, 0, 0, 0, 8, complex_rest(0, 1, 0, 0, 6, 1, last, 0)),
                                        g2b::bms(255), w.b);
        EXPECT_EQ(only_field(msg).ds, 0) << last;
    }
}

struct RunCase { const char *what; int scan; std::vector<uint32_t> packed; std::vector<float> want; };

TEST(Grib2Data, RunLengthLevels)
{
    // 4-bit values, highest level 3, levels 1-3 worth 0.5, 1.5, 2.5; level 0 is missing
    std::vector<float> run26(26, 1.5f);
    const RunCase cases[] = {
        {"2, 5, 1",           0x00, {2, 5, 1, 0, 3, 3},  {1.5f, 1.5f, 0.5f, MISSING, 2.5f, 2.5f}},
        {"south to north",    0x40, {1, 1, 1, 2, 2, 2},  {1.5f, 1.5f, 1.5f, 0.5f, 0.5f, 0.5f}},
        {"digits 2, 5, 6",    0x00, {2, 5, 6},           run26},
    };
    for (const RunCase &c : cases) {
        const long n = static_cast<long>(c.want.size());
        const Bytes grid = n == 26 ? small_grid(c.scan, 13, 2) : small_grid(c.scan);
        const Bytes msg = field_message(grid, g2b::drs_run_length(n, 4, 3, {5, 15, 25}, 1), g2b::bms(255),
                                        packed(c.packed, 4));
        const Decoded d = only_field(msg);
        ASSERT_EQ(d.ds, 1) << c.what;
        EXPECT_EQ(d.values, c.want) << c.what;
    }
    // a level past the list of two levels, a run past the grid
    for (const auto &bad : {std::vector<uint32_t>{3, 1, 1, 1, 1, 1}, std::vector<uint32_t>{1, 15, 15}}) {
        const Bytes msg = field_message(small_grid(), g2b::drs_run_length(6, 4, 3, {5, 15}, 1), g2b::bms(255),
                                        packed(bad, 4));
        const Decoded d = only_field(msg);
        EXPECT_EQ(d.ds, 0);
        EXPECT_TRUE(d.values.empty());
    }
}

TEST(Grib2Data, BitMapReuseAndShortSections)
{
    const Bytes grid = small_grid();
    const Bytes drs = g2b::drs(0, 3, 0, 0, 0, 8);
    // a second field reuses the first one's map with indicator 254
    const Bytes two = g2b::message(0, {g2b::ids(), grid, g2b::pds({}), drs, g2b::bms(0, {1, 1, 0, 0, 0, 1}),
                                       g2b::ds(packed({1, 2, 3}, 8)), g2b::pds({}), drs, g2b::bms(254),
                                       g2b::ds(packed({4, 5, 6}, 8))});
    const auto got = decode(two, true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].values, (std::vector<float>{4, 5, MISSING, MISSING, MISSING, 6}));
    // 254 in a new message has no map to reuse
    const Decoded lone = only_field(field_message(grid, drs, g2b::bms(254), packed({1, 2, 3}, 8)));
    EXPECT_EQ(lone.ds, 0);
    // a map shorter than the grid, a data section short of its values
    const Decoded short_map = only_field(field_message(small_grid(0, 3, 3), drs, g2b::bms(0, {1, 1, 1}),
                                                       packed({1, 2, 3}, 8)));
    EXPECT_EQ(short_map.ds, 0);
    const Decoded short_data = only_field(field_message(grid, g2b::drs(0, 6, 0, 0, 0, 8), g2b::bms(255),
                                                        packed({1, 2, 3}, 8)));
    EXPECT_EQ(short_data.ds, 0);
    EXPECT_TRUE(short_data.values.empty());
}

// ---- product definition ----

struct LevelCase { const char *what; int t1, f1; long long z1; int t2, f2; long long z2; int ltype, level; };

TEST(Grib2Product, Levels)
{
    const LevelCase cases[] = {
        {"500 hPa",             100, 0, 50000,  255, 0, 0,   100, 500},
        {"850-1000 hPa layer",  100, 0, 85000,  100, 0, 100000, 101, 85100},
        {"2 m",                 103, 0, 2,      255, 0, 0,   105, 2},
        {"1.99 m",              103, 2, 199,    255, 0, 0,   105, 2},
        {"soil 0-0.2 m",        106, 0, 0,      106, 1, 2,   112, 20},
        {"mean sea level",      101, 0, 0,      255, 0, 0,   102, 0},
        {"sigma 0.995",         104, 4, 9950,   255, 0, 0,   107, 9950},
        {"surface",             1,   0, 0,      255, 0, 0,   1,   0},
    };
    for (const LevelCase &c : cases) {
        g2b::Product p;
        p.t1 = c.t1, p.f1 = c.f1, p.z1 = c.z1, p.t2 = c.t2, p.f2 = c.f2, p.z2 = c.z2;
        const Bytes sec = g2b::pds(p);
        GRD_report rep = empty_report();
        ASSERT_EQ(GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep), 1);
        EXPECT_EQ(rep.ltype, c.ltype) << c.what;
        EXPECT_EQ(rep.level, c.level) << c.what;
    }
    // a missing scale makes the level missing
    g2b::Product p;
    p.z1_missing = true;
    const Bytes sec = g2b::pds(p);
    GRD_report rep = empty_report();
    GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep);
    EXPECT_EQ(rep.level, MISSING);
}

struct TimeCase { const char *what; int tmpl, unit; long long s; int stat, range_unit; long long n; int time; int before = 0; };

TEST(Grib2Product, TimeCodesInEveryUnit)
{
    const TimeCase cases[] = {
        {"forecast hour 24",        0, 1,  24,  0, 1,  0,  24},
        // days are 24 hours where the hours hold them, as the time words say
        {"5 days",                  0, 2,  5,   0, 1,  0,  120},
        {"40 days",                 0, 2,  40,  0, 1,  0,  840},
        {"2 months",                0, 3,  2,   0, 1,  0,  902},
        {"120 minutes",             0, 0,  120, 0, 1,  0,  2},
        {"90 minutes",              0, 0,  90,  0, 1,  0,  MISSING},
        {"second unit",             0, 13, 7200, 0, 1, 0,  2},
        {"unknown unit",            0, 7,  1,   0, 1,  0,  MISSING},
        {"accumulation 6-12 h",     8, 1,  6,   1, 1,  6,  4000000 + 6 * 1001 + 6},
        {"6-hour units",            8, 11, 1,   1, 11, 1,  4000000 + 6 * 1001 + 6},
        {"maximum",                 8, 1,  0,   2, 1,  12, 6000012},
        {"15-30 minutes",           8, 0,  15,  1, 0,  15, MISSING},
        {"other process",           8, 1,  0,   9, 1,  3,  2000003},
        {"days",                    8, 2,  1,   0, 2,  1,  3000000 + 24 * 1000 + 48},
        // the range after each template's own octets (probability 13,
        // member 3, derived forecast 2)
        {"4.9 days",                9, 2,  1,   0, 2,  1,  3000000 + 24 * 1000 + 48, 13},
        {"4.9 hours",               9, 1,  12,  1, 1,  12, 4000000 + 12 * 1001 + 12, 13},
        {"4.11 maximum",            11, 1, 6,   2, 1,  6,  6000000 + 6 * 1001 + 6,   3},
        {"4.11 other process",      11, 1, 6,   8, 1,  6,  2000000 + 6 * 1001 + 6,   3},
        {"4.12 3-hour units",       12, 10, 2,  1, 10, 1,  4000000 + 6 * 1001 + 3,   2},
    };
    for (const TimeCase &c : cases) {
        g2b::Product p;
        p.tmpl = c.tmpl, p.unit = c.unit, p.ftime = c.s, p.stat = c.stat, p.range_unit = c.range_unit, p.range = c.n;
        p.extra = Bytes(static_cast<size_t>(c.before), '\0');
        const Bytes sec = g2b::pds(p);
        GRD_report rep = empty_report();
        ASSERT_EQ(GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep), 1) << c.what;
        EXPECT_EQ(rep.time, c.time) << c.what;
    }
}

TEST(Grib2Product, NothingInheritedFromThePreviousProduct)
{
    GRD_report rep = empty_report();
    // an ensemble member, then a plain forecast
    g2b::Product member;
    member.tmpl = 1;
    member.extra = Bytes("\x03\x05\x14", 3);   // positive perturbation 5 of 20
    Bytes sec = g2b::pds(member);
    GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep);
    GribEns e{};
    EXPECT_EQ(GRIB2_get_ens(&e), 1);
    EXPECT_EQ(e.ens_type, 3);
    EXPECT_EQ(e.ens_id, 5);
    sec = g2b::pds(g2b::Product());
    GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep);
    EXPECT_EQ(GRIB2_get_ens(&e), 0);
    // an unweighted mean (derived code 0) is the mean; a cluster mean (6)
    // is a product no ensemble code holds
    for (auto [code, prod] :
         {std::pair{0, 2}, std::pair{1, 2}, std::pair{2, 11}, std::pair{6, GRIB_ENS_UNCODED + 6}}) {
        g2b::Product derived;
        derived.tmpl = 2;
        derived.extra = Bytes(1, static_cast<char>(code)) + Bytes(1, 20);
        sec = g2b::pds(derived);
        GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep);
        GRIB2_get_ens(&e);
        EXPECT_EQ(e.ens_prod, prod) << code;
    }
    // an unknown template leaves nothing of the last product
    g2b::Product unknown;
    unknown.tmpl = 15;
    sec = g2b::pds(unknown);
    ASSERT_EQ(GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep), 1);
    EXPECT_EQ(rep.var, MISSING);
    EXPECT_EQ(rep.level, MISSING);
    EXPECT_EQ(rep.time, MISSING);
}

TEST(Grib2Product, ParameterTableRows)
{
    const std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/grib2_var.lup",
                        "# centre discipline category number name units long name\n"
                        "7 0 2 2 uu m/s Centre-7 u\n"
                        "0 0 2 2 u m/s u-component of wind\n"
                        "0 0 2 2 other m/s Never reached\n"
                        "0 0 0 0 t K_with_a_long_unit_text Temperature\n"
                        "0 0 0 2 pt K Potential temperature\n");
    RES_put("file_path", dir.c_str());
    const GribParam any = GRIB_get_ver2_param(98, 0, 2, 2);
    EXPECT_STREQ(any.name, "u");
    const GribParam ncep = GRIB_get_ver2_param(7, 0, 2, 2);
    EXPECT_STREQ(ncep.name, "uu");
    const GribParam none = GRIB_get_ver2_param(7, 0, 19, 235);
    EXPECT_EQ(none.ind, GRIB2_OWN_CODE_BASE + 19235);   // no table code takes it
    EXPECT_STREQ(none.name, "");
    // a number the table skips inside a category it has is no row's
    const GribParam skipped = GRIB_get_ver2_param(7, 0, 0, 1);
    EXPECT_EQ(skipped.ind, GRIB2_OWN_CODE_BASE + 1);
    EXPECT_STREQ(skipped.name, "");
    EXPECT_STREQ(GRIB_get_ver2_param(7, 0, 0, 2).name, "pt");
    // units are cut to the record's 14 characters
    g2b::Product t;
    t.cat = 0, t.num = 0;
    const Bytes sec = g2b::pds(t);
    GRD_report rep = empty_report();
    GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep);
    EXPECT_STREQ(rep.units, "K_with_a_long_");
    RES_put("file_path", "/nonexistent_zem_dir");
    EXPECT_EQ(GRIB_get_ver2_param(7, 0, 2, 2).ind, MISSING);
    RES_put("file_path", zemtest::data_path("").c_str());
}

// Of the rows of one parameter, the first for the product's centre or
// for every centre answers, in a table of many parameters in falling
// order, each with rows of several centres and of every centre in
// either order.
TEST(Grib2Product, TheFirstRowOfAParameterForTheCentreAnswers)
{
    const std::string dir = zemtest::enter_scratch_dir();
    std::string table;
    for (int num = 200; num >= 0; num--) {
        const std::string n = std::to_string(num);
        const std::string c7 = "7 0 1 " + n + " c7_" + n + " K Centre 7\n";
        const std::string all = "0 0 1 " + n + " all_" + n + " K Every centre\n";
        const std::string c98 = "98 0 1 " + n + " c98_" + n + " K Centre 98\n";
        table += num % 2 ? c7 + all + c98 : c98 + all + c7;
    }
    zemtest::write_file(dir + "/grib2_var.lup", table);
    RES_put("file_path", dir.c_str());
    for (int num = 0; num <= 200; num++) {
        SCOPED_TRACE(num);
        const std::string n = std::to_string(num);
        EXPECT_EQ(std::string(GRIB_get_ver2_param(7, 0, 1, num).name), (num % 2 ? "c7_" : "all_") + n);
        EXPECT_EQ(std::string(GRIB_get_ver2_param(98, 0, 1, num).name), (num % 2 ? "all_" : "c98_") + n);
        EXPECT_EQ(std::string(GRIB_get_ver2_param(54, 0, 1, num).name), "all_" + n);
    }
    RES_put("file_path", zemtest::data_path("").c_str());
}

// A line of the parameter table holds its four numbers, each wholly a
// number, a name that is no number, the units and the long name: a NUL
// byte in a number, a number split by a blank ("0 0 2 2" become "0 0 2 2
// 2") or with a letter in it, a line cut or a name past its field is
// named with the table and its line when the table is read, and passed
// over (the parameter it meant has no row); the lines around it still
// serve, and the run ends with the damaged-input status.  The shipped
// table reads with no message.
TEST(Grib2Product, DamagedParameterTableLinesAreNamed)
{
    const std::string nul(1, '\0');
    const struct {
        std::string line;
        const char *named;   // after "line 2: "; null for a whole line or a comment
    } rows[] = {
        {"0 0 2 2 u m/s u-component of wind", nullptr},
        {"  # 0 0 2 2 u m/s u-component of wind", nullptr},   // no row, no damage
        {"0 0 2" + nul + "2 u m/s u-component of wind", "NUL byte in the line"},
        {"0 0 2 2 2 u m/s u-component of wind", "Name is a number: 2"},
        {"0 0 2 2x u m/s u-component of wind", "Not a whole number: \"2x\""},
        {"0 0 2. 2 u m/s u-component of wind", "Not a whole number: \"2.\""},
        {"0 0 2 2 u m/s", "Line of 6 fields, not 7"},
        {"0 0 2", "Line of 3 fields, not 7"},
        {"0 0 2 2 u_component_of_the_wind m/s u-component of wind",
         "Name longer than 19 characters: u_component_of_the_wind"},
        {"0 0 2 2 u metres_per_second_of_the_wind_speed u-component of wind",
         "Units longer than 29 characters: metres_per_second_of_the_wind_speed"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        const std::string dir = zemtest::enter_scratch_dir(), path = dir + "/grib2_var.lup";
        zemtest::write_file(path, "0 0 0 0 t K Temperature\n" + row.line + "\n0 0 3 5 z gpm Geopotential height\n");
        zemtest::write_file(dir + "/variable.lup", "11 t Temperature\n7 z Geopotential height\n33 u U-component of wind\n");
        zemtest::ChildResult r = zemtest::run_in_child("", [&dir]() -> std::string {
            RES_put("file_path", dir.c_str());
            std::printf("%s %s [%s %s]\n", GRIB_get_ver2_param(7, 0, 0, 0).name, GRIB_get_ver2_param(7, 0, 3, 5).name,
                        GRIB_get_ver2_param(7, 0, 2, 2).name, GRIB_get_ver2_param(7, 0, 2, 2).units);
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, row.named || row.line[2] == '#' ? "t z [ ]\n" : "t z [u m/s]\n");
        EXPECT_EQ(r.err, row.named ? zemtest::cat("GRIB_get_ver2_param: ", path, ": line 2: ", row.named, "\n") : "");
        EXPECT_EQ(r.status, row.named ? ZEM_STATUS_DAMAGED : 0);
    }

    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        RES_put("file_path", zemtest::data_path("").c_str());
        std::printf("%s\n", GRIB_get_ver2_param(7, 0, 0, 0).name);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.out, "t\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// ---- through the grid reader ----

namespace {

// Reads product n with values; its values, or none when not read.
std::vector<float> read_values(int fd, int n, GRD_report *rep)
{
    int num = n;
    if (GRD_read(fd, rep, 0, &num) != 0 || !rep->grid) return {};
    return std::vector<float>(rep->grid, rep->grid + rep->domain.nx * rep->domain.ny);
}

} // namespace

TEST(Grib2Read, FieldsOfOneMessageInAnyOrderGiveTheirOwnValues)
{
    if (!have_examples("eta.grb")) GTEST_SKIP();
    const std::string path = examples + "eta.grb";
    const auto direct = decode_file(path, true);
    int type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    GRD_report rep = empty_report();
    // 10u and 10v share a message; read them forwards, backwards, and again
    for (int n : {11, 12, 11, 12, 12, 11, 105, 108}) {
        const auto got = read_values(fd, n, &rep);
        EXPECT_EQ(got, direct.at(n).values) << n;
        EXPECT_EQ(rep.var, direct.at(n).rep.var) << n;
        EXPECT_EQ(rep.level, direct.at(n).rep.level) << n;
    }
    int num = 181;
    EXPECT_EQ(GRD_read(fd, &rep, 1, &num), -1);
    std::free(rep.grid);
    GRD_close(fd);
}

TEST(Grib2Read, GfsSoundingFieldThroughTheReader)
{
    if (!have_examples("gfs.t12z.pgrbf120.2p5deg.grib2")) GTEST_SKIP();
    int type = GFILE_grib;
    const int fd = GRD_open((examples + "gfs.t12z.pgrbf120.2p5deg.grib2").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    GRD_report rep = empty_report();
    // a header scan to product 100, then the values
    for (int n = 0; n <= 100; n++) {
        int num = n;
        ASSERT_EQ(GRD_read(fd, &rep, 1, &num), 0) << n;
    }
    EXPECT_EQ(rep.ltype, 100);
    EXPECT_EQ(rep.level, 500);
    const auto v = read_values(fd, 100, &rep);
    ASSERT_EQ(v.size(), 144u * 73u);
    EXPECT_NEAR(v[0], 228.8, 1e-4);
    EXPECT_NEAR(v[20 * 144 + 102], 258.9, 1e-4);
    std::free(rep.grid);
    GRD_close(fd);
}

// ---- fuzz seeds ----

// Writes the seeds of the edition 2 fuzz targets: a message per grid and
// packing, the run-length ones, each also cut at every section boundary.
// Run on demand:
//   build/grid_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
TEST(Grib2Seeds, DISABLED_WriteFuzzSeeds)
{
    g2b::LatLon quasi;
    quasi.nj = 3, quasi.rows = {2, 4, 3}, quasi.row_width = 2;
    g2b::Conic lambert;
    lambert.tmpl = 30;
    g2b::Conic polar;
    g2b::BitWriter groups;   // one group: reference 0, width 4, 6 values
    groups.bits(0, 8);
    groups.align();
    groups.bits(4, 4);
    groups.align();
    groups.bits(0, 1);
    groups.align();
    for (int v : {1, 2, 3, 4, 5, 6}) groups.bits(v, 4);
    Bytes spatial;
    g2b::put_sm(spatial, 10, 2);
    g2b::put_sm(spatial, -2, 2);
    spatial += groups.b;
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"simple_latlon", field_message(small_grid(0x40), g2b::drs(0, 6, 1, 0, 0, 8), g2b::bms(255),
                                        packed({1, 2, 3, 4, 5, 6}, 8))},
        {"simple_bitmap", field_message(small_grid(0x50), g2b::drs(0, 4, 0, 0, 0, 8),
                                        g2b::bms(0, {1, 0, 1, 1, 0, 1}), packed({1, 2, 3, 4}, 8))},
        {"simple_quasi", field_message(g2b::gds_latlon(quasi), g2b::drs(0, 9, 0, 0, 0, 8), g2b::bms(255),
                                       packed({1, 2, 3, 4, 5, 6, 7, 8, 9}, 8))},
        {"simple_lambert", field_message(g2b::gds_conic(lambert), g2b::drs(0, 20, 0, 0, 0, 4), g2b::bms(255),
                                         packed(std::vector<uint32_t>(20, 3), 4))},
        {"simple_polar", field_message(g2b::gds_conic(polar), g2b::drs(0, 20, 0, 0, 0, 0), g2b::bms(255), "")},
        {"simple_mercator", field_message(g2b::gds_mercator(g2b::Mercator()), g2b::drs(0, 20, 0, 0, 0, 4),
                                          g2b::bms(255), packed(std::vector<uint32_t>(20, 5), 4))},
        {"complex", field_message(small_grid(), g2b::drs(2, 6, 0, 0, 0, 8, complex_rest(1, 1, 0, 4, 6, 1, 6, 1)),
                                  g2b::bms(255), groups.b)},
        {"spatial", field_message(small_grid(), g2b::drs(3, 6, 0, 0, 0, 8, complex_rest(0, 1, 0, 4, 6, 1, 6, 1, 1, 2)),
                                  g2b::bms(255), spatial)},
        {"run_length", field_message(small_grid(0x40), g2b::drs_run_length(6, 4, 3, {5, 15, 25}, 1), g2b::bms(255),
                                     packed({2, 5, 1, 0, 3, 3}, 4))},
        {"run_length_digits", field_message(small_grid(0, 13, 2), g2b::drs_run_length(26, 4, 3, {5, 15, 25}, 1),
                                            g2b::bms(255), packed({2, 5, 6}, 4))},
        {"jpeg", zemtest::read_file(zemtest::fixture("grib2/eta_first_jpeg.grib2"))},
        {"two_fields", g2b::message(0, {g2b::ids(), small_grid(), g2b::pds({}), g2b::drs(0, 3, 0, 0, 0, 8),
                                        g2b::bms(0, {1, 1, 0, 0, 0, 1}), g2b::ds(packed({1, 2, 3}, 8)),
                                        g2b::pds({}), g2b::drs(0, 3, 0, 0, 0, 8), g2b::bms(254),
                                        g2b::ds(packed({4, 5, 6}, 8))})},
    };
    const std::string dirs[] = {zemtest::source_path("fuzz/corpus/grib2"), zemtest::source_path("fuzz/corpus/grib")};
    for (const std::string &dir : dirs) {
        std::filesystem::create_directories(dir);
        for (const auto &[name, msg] : seeds) {
            const std::string prefix = dir + "/" + (dir.back() == '2' ? "" : "g2_") + name;
            zemtest::write_file(prefix, msg);
            // cut at every section boundary
            size_t at = 16;
            for (int k = 0; at + 5 <= msg.size() && msg.compare(at, 4, "7777") != 0; k++) {
                zemtest::write_file(prefix + "_cut_" + std::to_string(k), msg.substr(0, at));
                const auto *p = reinterpret_cast<const unsigned char *>(msg.data() + at);
                at += (size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
            }
        }
    }
}

TEST(Grib2Product, ProbabilityLimitsAndKinds)
{
    // The code is 191 * 10^7 + variable * 10^4 + kind digit * 1000 + the
    // packed limit.  A missing limit (-9999) or a type no kind holds has no
    // code: coded, it was the word of another threshold.
    struct { const char *what; int process, ptype, f_up; long long up; int kind; float upper; int var; } cases[] = {
        {"above 273.15 K",        4, 1, 2,    27315, 2,       273.15f, 1910112227},
        {"between, process 5",    5, 2, 0,    300,   3,       300.0f,  MISSING},
        {"unlisted type",         4, 9, 0,    1,     MISSING, 1.0f,    MISSING},
        {"limit past any float",  4, 1, 0xFE, 5,     2,       MISSING, MISSING},
    };
    for (const auto &c : cases) {
        g2b::Product p;
        p.tmpl = 5;
        p.process = c.process;
        Bytes extra("\x01\x0A", 2);
        g2b::put(extra, c.ptype, 1);
        g2b::put(extra, 0xFF, 1);           // no lower limit
        g2b::put(extra, 0xFFFFFFFF, 4);
        g2b::put(extra, c.f_up, 1);
        g2b::put_sm(extra, c.up, 4);
        p.extra = extra;
        const Bytes sec = g2b::pds(p);
        GRD_report rep = empty_report();
        ASSERT_EQ(GRIB2_pds(reinterpret_cast<const unsigned char *>(sec.data()), sec.size(), 0, &rep), 1);
        GribEns e{};
        EXPECT_EQ(GRIB2_get_ens(&e), 1) << c.what;
        EXPECT_EQ(rep.var, c.var) << c.what;
        EXPECT_STREQ(rep.units, "%") << c.what;
        EXPECT_EQ(e.ens_prob_var, 11) << c.what;
        EXPECT_EQ(e.ens_prob_type, c.kind) << c.what;
        EXPECT_EQ(e.ens_prob_low, MISSING) << c.what;
        EXPECT_NEAR(e.ens_prob_up, c.upper, 1e-3) << c.what;
    }
}

namespace {

// Section 5 of a one-field message and the body of its data section.
void packing_and_stream(const std::string &msg, Bytes *drs, Bytes *data)
{
    g2b::walk(msg, [&](int, int num, const unsigned char *sec, long len) {
        if (num == 5) drs->assign(reinterpret_cast<const char *>(sec), len);
        if (num == 7) data->assign(reinterpret_cast<const char *>(sec) + 5, len - 5);
    });
}

} // namespace

TEST(Grib2Data, OneRowJpegStreamWithoutBitMapInScanOrder)
{
    // gfs.grb product 207's 3593 present values as a one-row stream, placed
    // on a 3593 by 1 grid without a bit map
    const std::string fixture = zemtest::read_file(zemtest::fixture("grib2/gfs_207_bitmap_jpeg.grib2"));
    Bytes drs, data;
    packing_and_stream(fixture, &drs, &data);
    const auto with_map = decode(fixture, true);
    ASSERT_EQ(with_map.size(), 1u);
    ASSERT_EQ(with_map[0].ds, 1);
    std::vector<float> present;   // rows run north to south: storage order
    for (float v : with_map[0].values)
        if (v != MISSING) present.push_back(v);
    ASSERT_EQ(present.size(), 3593u);
    const Decoded row = only_field(field_message(small_grid(0, 3593, 1), drs, g2b::bms(255), data));
    ASSERT_EQ(row.ds, 1);
    EXPECT_EQ(row.values, present);
}

TEST(Grib2Data, JpegStreamsThatFailOrDoNotFitAreRefused)
{
    // eta.grb's first field as a 93 x 65 stream, with its packing but the
    // number of values of each grid below
    Bytes drs, data;
    packing_and_stream(zemtest::read_file(zemtest::fixture("grib2/eta_first_jpeg.grib2")), &drs, &data);
    ASSERT_FALSE(drs.empty());
    auto with_points = [&](long n) {
        Bytes d = drs;
        for (int k = 0; k < 4; k++) d[5 + k] = static_cast<char>(n >> (24 - 8 * k));   // octets 6-9
        return d;
    };
    Bytes scrambled = data;
    for (size_t i = 0; i < scrambled.size(); i += 5) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x3C);
    const struct { const char *what; long nx, ny; Bytes code; const char *warning; } cases[] = {
        {"more samples than the grid", 10, 10,  data,             "jpc_decode error\n"},
        {"fewer samples than the grid", 100, 100, data,           "JPEG 2000 image of another size than the values"},
        {"not a code stream",          93, 65,  scrambled,        "jpc_decode error\n"},
        {"cut in half",                93, 65,  data.substr(0, data.size() / 2), "jpc_decode error\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        const Decoded d = only_field(field_message(small_grid(0, c.nx, c.ny), with_points(c.nx * c.ny), g2b::bms(255),
                                                   c.code));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.ds, 0) << c.what;
        EXPECT_TRUE(d.values.empty()) << c.what;
        EXPECT_NE(err.find(c.warning), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("GRIB_DS: product -1: JPEG 2000"), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Grib2Read, RefusedProductHoldsNoValuesAndTheScanGoesOn)
{
    if (!have_examples("ecmwf_tigge.grb")) GTEST_SKIP();
    int type = GFILE_grib;
    const int fd = GRD_open((examples + "ecmwf_tigge.grb").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    GRD_report rep = empty_report();
    rep.grid = static_cast<float *>(std::malloc(sizeof(float)));
    testing::internal::CaptureStderr();
    int num = 2;
    const int r = GRD_read(fd, &rep, 0, &num);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(rep.grid, nullptr);
    EXPECT_NE(rep.var, MISSING);   // described
    EXPECT_NE(warning.find("GRIB_DS: product 2: grid not described"), std::string::npos) << warning;
    num = 3;
    EXPECT_EQ(GRD_read(fd, &rep, 1, &num), 0);
    GRD_close(fd);
}

// The product the fuzz target found: section 3 gives 6 data points and a
// grid of 14,221,315 by 2.  It is named damaged with the file and the
// product, holds no values (not 28 million missing ones), and the run
// ends with the damaged-input status.
TEST(Grib2Read, PointCountAtOddsWithTheGridIsDamage)
{
    const std::string file = zemtest::source_path("fuzz/corpus/grib/g2_points_disagree");
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        int type = GFILE_grib;
        const int fd = GRD_open(file.c_str(), 0, &type);
        GRD_info info{};
        GRD_getinfo(fd, &info);
        GRD_report rep = empty_report();
        int num = 0;
        const int got = GRD_read(fd, &rep, 0, &num);
        std::printf("%d %s %d\n", got, rep.grid ? "values" : "none", rep.domain.nx);
        std::free(rep.grid);
        GRD_close(fd);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
    EXPECT_EQ(r.out, "1 none -9999\n");
    EXPECT_NE(r.err.find("g2_points_disagree: product 0 at byte 0: GRIB_GDS: 6 data points, but a grid of 28442630"),
              std::string::npos) << r.err;
}
