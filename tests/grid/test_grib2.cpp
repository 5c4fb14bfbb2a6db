// GRIB edition 2 sections: grids, product codes and every packing, on
// built messages and on the example files, whose values are compared with
// what the ecCodes tools print for them.
#include "grib2_builder.h"
#include "testutil.h"
#include "zemgrd.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace {

const std::string examples = "/usr/share/doc/python-grib-doc/examples/";

GRD_report empty_report()
{
    GRD_report r;
    std::memset(&r, 0, sizeof r);
    DOM_init(&r.domain);
    r.time = r.ltype = r.level = r.var = MISSING;
    return r;
}

// Results of one product: the record and the data decoder's answer
// (1 done, 0 refused; -1 when values were not asked for).
struct Decoded {
    GRD_report rep;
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
    return std::ifstream(examples + file).good() && std::system("command -v grib_ls >/dev/null 2>&1") == 0;
}

std::string run(const std::string &cmd)
{
    std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[65536];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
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

std::vector<Stats> ecc_stats(const std::string &path)
{
    std::istringstream in(run("grib_ls -p numberOfMissing,min,max,average,jScansPositively,referenceValue,"
                              "decimalScaleFactor " + path + " 2>/dev/null"));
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

// grib_get_data's values, one list per product in its order: of product
// `index` (0-based), or of every product when index is -1.
std::vector<std::vector<double>> ecc_products(const std::string &path, int index)
{
    const std::string text = run("grib_get_data -m -9999 " +
                                 (index >= 0 ? "-w count=" + std::to_string(index + 1) + " " : std::string()) + path);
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
};

// ecCodes takes gfs.grb's product 230 (0 bits, no groups, an empty data
// section) for differences read from the end marker; it is the constant.
const FileCase supported_files[] = {
    {"gfs.t12z.pgrbf120.2p5deg.grib2", 343, false, -1},
    {"eta.grb",                        181, true,  -1},
    {"ngm.grb",                        5,   true,  -1},
    {"gfs.grb",                        344, false, 230},
    {"ds.maxt.bin",                    4,   false, -1},
    {"ds.waveh.bin",                   21,  false, -1},
    {"dspr.temp.bin",                  4,   false, -1},
    {"safrica.grib2",                  75,  false, -1},
    {"no-radius-shapeOfEarth-7.grb2",  1,   true,  -1},
    {"regular_latlon_surface.grib2",   1,   true,  -1},
};

// The parameter table of the source tree serves every test.
class Grib2Env : public ::testing::Environment {
    void SetUp() override { RES_put("file_path", (std::string(ZEM_SOURCE_DIR) + "/data").c_str()); }
};
const auto *grib2_env = ::testing::AddGlobalTestEnvironment(new Grib2Env);

class Grib2Example : public ::testing::TestWithParam<FileCase> {};

TEST_P(Grib2Example, EveryProductMatchesEcCodes)
{
    {
        const FileCase &c = GetParam();
        if (!have_examples(c.file)) GTEST_SKIP() << "example files or ecCodes tools not installed";
        const std::string path = examples + c.file;
        const std::vector<Stats> ecc = ecc_stats(path);
        ASSERT_EQ(static_cast<long>(ecc.size()), c.products) << c.file;
        const auto all = c.every_point ? ecc_products(path, -1) : std::vector<std::vector<double>>();
        long count = 0;
        decode_each(zemtest::read_file(path), true, -1, [&](int k, Decoded &d) {
            count++;
            if (k >= c.products) return;
            const std::string what = std::string(c.file) + " product " + std::to_string(k);
            if (k == c.constant) {
                ASSERT_EQ(d.ds, 1) << what;
                for (float v : d.values) ASSERT_EQ(v, static_cast<float>(ecc[k].ref)) << what;
                return;
            }
            compare_stats(d, ecc[k], what);
            if (c.every_point) compare_points(d, ecc[k], all.at(k), what);
            else if (k == 0 || k + 1 == c.products) compare_points(d, ecc[k], ecc_values(path, k), what);
        });
        EXPECT_EQ(count, c.products) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Grib2Example, ::testing::ValuesIn(supported_files),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                             std::string name = info.param.file;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(Grib2Files, GfsTemperatureAt500hPa)
{
    if (!have_examples("gfs.t12z.pgrbf120.2p5deg.grib2")) GTEST_SKIP();
    const auto got = decode_file(examples + "gfs.t12z.pgrbf120.2p5deg.grib2", true, 100);
    const Decoded &t = got.at(100);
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
    EXPECT_EQ(got[105].rep.level, 500);
    EXPECT_EQ(got[108].rep.ltype, 100);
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
        if (p.rep.ltype == 105 && p.rep.level == 2 && p.rep.time == 120) two_metre = true;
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
