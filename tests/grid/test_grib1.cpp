// GRIB edition 0/1 products: definition codes, grid descriptions, bit maps
// and data.  Real and derived products are decoded product by product and
// every value is compared with ecCodes' grib_get_data; built products
// cover the code tables, predefined grids, row layouts and damaged blocks.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"
#include "grid/grib_examples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gribtest;
using Bytes = std::string;

std::string fx(const std::string &name) { return zemtest::fixture("grib1/" + name); }

// ---- the driver: what the grid reader does for edition 0/1 products ----

struct Decoded {
    int result = 0;             // of the block decoders: 1, 0 or -1
    GRD_report rep{};
    std::vector<float> values;  // copy of rep.grid when decoded
    long pos = 0;
};

// Reads every product of the slot: header, the four blocks (0 skips the
// product), back to the product and on to its end.  Edition 2 products
// are stepped over.  At most `max` products.
std::vector<Decoded> decode_slot(int fd, int max = 1000)
{
    std::vector<Decoded> out;
    GRD_file *gf = GRD_get_gfile(fd);
    if (!gf || !gf->file) return out;
    FILE *f = gf->file;
    std::fseek(f, 0, SEEK_SET);
    for (int k = 0; k < max; k++) {
        const long pos = std::ftell(f);
        GRD_set_cur_pos(fd, pos);
        if (GRIB_header(fd) < 0) break;
        if (GRIB_get_version() != 2) {
            Decoded d;
            DOM_init(&d.rep.domain);
            GRD_init(&d.rep);
            d.pos = pos;
            d.result = GRIB1_decode(fd, &d.rep, 0);
            if (d.result == 1 && d.rep.grid)
                d.values.assign(d.rep.grid, d.rep.grid + static_cast<size_t>(d.rep.domain.nx) * d.rep.domain.ny);
            std::free(d.rep.grid);
            d.rep.grid = nullptr;
            out.push_back(d);
        }
        std::fseek(f, pos, SEEK_SET);
        if (GRIB_header(fd) < 0) break;
        const long end = GRIB_next(fd, 1);
        if (end <= pos) break;
    }
    return out;
}

// The block decoders alone on a file, as decode_slot reads it.
std::vector<Decoded> decode_blocks(const std::string &path, int max = 1000)
{
    int type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return {};
    auto out = decode_slot(fd, max);
    GRD_close(fd);
    return out;
}

// The edition 0/1 products of a file read with values by a GRD_read scan;
// result 1 with values, 0 for a product that could not be decoded.
std::vector<Decoded> scan_slot(int fd, int max = 1000)
{
    std::vector<Decoded> out;
    GRD_info info{};
    DATE_init(&info.date);
    if (GRD_getinfo(fd, &info) != 0) return out;
    GRD_report rep{};
    DOM_init(&rep.domain);
    for (int n = 0; n < max; n++) {
        int num = n;
        const int r = GRD_read(fd, &rep, 0, &num);
        if (r < 0) break;
        if (r != 0 || rep.version == 2) continue;
        Decoded d;
        d.rep = rep;
        d.rep.grid = nullptr;
        d.result = rep.grid ? 1 : 0;
        if (rep.grid) d.values.assign(rep.grid, rep.grid + static_cast<size_t>(rep.domain.nx) * rep.domain.ny);
        d.pos = GRD_get_pos(fd);
        out.push_back(d);
    }
    std::free(rep.grid);
    return out;
}

std::vector<Decoded> decode_file(const std::string &path, int max = 1000)
{
    int type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return {};
    auto out = scan_slot(fd, max);
    GRD_close(fd);
    return out;
}

// ---- ecCodes' view of a file ----

struct EcField {
    std::vector<double> values;   // in the file's order
    bool south_first = false;
    int ni = 0, nj = 0;
};

std::vector<EcField> eccodes_fields(const std::string &path)
{
    std::vector<EcField> fields;
    std::istringstream meta(run("grib_get -p jScansPositively,Ni,Nj " + zemtest::shell_word(path) + " 2>/dev/null"));
    std::string j, ni, nj;
    while (meta >> j >> ni >> nj) {
        EcField e;
        e.south_first = j == "1";
        e.ni = std::atoi(ni.c_str());
        e.nj = std::atoi(nj.c_str());
        fields.push_back(e);
    }
    std::istringstream data(run("grib_get_data -m -9999 " + zemtest::shell_word(path) + " 2>/dev/null"));
    std::string line;
    int k = -1;
    while (std::getline(data, line)) {
        if (line.rfind("Latitude", 0) == 0) {
            k++;
            continue;
        }
        double la, lo, v;
        if (k >= 0 && k < static_cast<int>(fields.size()) && std::sscanf(line.c_str(), "%lf %lf %lf", &la, &lo, &v) == 3)
            fields[k].values.push_back(v);
    }
    return fields;
}

// ecCodes' values in the system's row order (first row northernmost).
std::vector<double> system_order(const EcField &e, int nx, int ny)
{
    if (!e.south_first) return e.values;
    std::vector<double> out(e.values.size());
    for (int r = 0; r < ny; r++)
        for (int c = 0; c < nx; c++)
            out[static_cast<size_t>(ny - 1 - r) * nx + c] = e.values[static_cast<size_t>(r) * nx + c];
    return out;
}

// Every value within 1e-6 of the field's largest magnitude, and missing
// exactly where ecCodes has it missing.
void expect_same(const std::vector<float> &ours, const std::vector<double> &ref, const std::string &what)
{
    ASSERT_EQ(ours.size(), ref.size()) << what;
    double big = 0;
    for (double v : ref)
        if (v != -9999) big = std::max(big, std::fabs(v));
    int bad = 0;
    for (size_t i = 0; i < ref.size() && bad < 5; i++) {
        if (ref[i] == -9999) {
            if (ours[i] != -9999) {
                ADD_FAILURE() << what << " point " << i << ": " << ours[i] << " where ecCodes has none";
                bad++;
            }
        } else if (!(std::fabs(ours[i] - ref[i]) <= 1e-6 * big + 1e-30)) {
            ADD_FAILURE() << what << " point " << i << ": " << ours[i] << " against " << ref[i];
            bad++;
        }
    }
}

void compare_with_eccodes(const std::string &path, const std::vector<Decoded> &ours, const std::string &ref_path = "")
{
    const auto ec = eccodes_fields(ref_path.empty() ? path : ref_path);
    ASSERT_EQ(ours.size(), ec.size()) << path;
    for (size_t k = 0; k < ours.size(); k++) {
        ASSERT_EQ(ours[k].result, 1) << path << " product " << k;
        const Domain &d = ours[k].rep.domain;
        ASSERT_EQ(d.nx, ec[k].ni) << path << " product " << k;
        ASSERT_EQ(d.ny, ec[k].nj) << path << " product " << k;
        expect_same(ours[k].values, system_order(ec[k], d.nx, d.ny), path + " product " + std::to_string(k));
    }
}

// ---- building products ----

Bytes be(long v, int n)
{
    Bytes b;
    for (int i = n - 1; i >= 0; i--) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// Sign and magnitude, as the grid descriptions store angles.
Bytes sm24(long v) { return be(v < 0 ? (-v) | 0x800000 : v, 3); }
Bytes sm16(int v) { return be(v < 0 ? (-v) | 0x8000 : v, 2); }

// IBM single float of v (exact for small integers and binary fractions).
Bytes ibm(double v)
{
    if (v == 0) return Bytes(4, '\0');
    int sign = v < 0 ? 0x80 : 0;
    v = std::fabs(v);
    int e = 64;
    while (v >= 1) { v /= 16; e++; }
    while (v < 1.0 / 16) { v *= 16; e--; }
    const long frac = std::lround(v * 16777216.0);
    return Bytes(1, static_cast<char>(sign | e)) + be(frac, 3);
}

struct Pdb {
    int len = 28, table = 2, centre = 7, process = 89, grid = 255, flag = 0x80;
    int param = 7, ltype = 100, l1 = 1, l2 = 244;
    int year = 10, month = 5, day = 24, hour = 0, minute = 0;
    int unit = 1, p1 = 0, p2 = 0, range = 0, n = 0, subcentre = 0, d = 0;
    Bytes ext;   // octets 29 on
};

Bytes pdb(const Pdb &p)
{
    Bytes b = be(p.len, 3);
    for (int v : {p.table, p.centre, p.process, p.grid, p.flag, p.param, p.ltype, p.l1, p.l2, p.year, p.month,
                  p.day, p.hour, p.minute, p.unit, p.p1, p.p2, p.range})
        b.push_back(static_cast<char>(v));
    b += be(p.n, 2);
    b += Bytes(1, '\0');                      // 24 missing in averages
    b += Bytes(1, '\x15');                    // 25 century
    b += Bytes(1, static_cast<char>(p.subcentre));
    b += sm16(p.d);
    b += p.ext;
    b.resize(static_cast<size_t>(std::max(p.len, 0)), '\0');
    return b;
}

struct LatLon {
    int nx = 4, ny = 3;
    long la1 = 60000, lo1 = 0, la2 = 56000, lo2 = 6000;
    int dx = 2000, dy = 2000;
    int res = 0x80, mode = 0;
    int nv = 0, pv = 255;
    Bytes tail;   // octets 33 on
};

Bytes gds_latlon(const LatLon &g)
{
    Bytes b = be(32 + static_cast<long>(g.tail.size()), 3);
    b.push_back(static_cast<char>(g.nv));
    b.push_back(static_cast<char>(g.pv));
    b.push_back('\0');   // latitude-longitude
    b += be(g.nx, 2) + be(g.ny, 2) + sm24(g.la1) + sm24(g.lo1);
    b.push_back(static_cast<char>(g.res));
    b += sm24(g.la2) + sm24(g.lo2) + be(g.dx, 2) + be(g.dy, 2);
    b.push_back(static_cast<char>(g.mode));
    b += Bytes(4, '\0');
    return b + g.tail;
}

Bytes bms(const std::vector<int> &bits, int table = 0)
{
    Bytes map((bits.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i]) map[i / 8] = static_cast<char>(map[i / 8] | (0x80 >> (i % 8)));
    if (map.size() % 2) map.push_back('\0');
    const int unused = static_cast<int>(map.size() * 8 - bits.size());
    return be(6 + static_cast<long>(map.size()), 3) + Bytes(1, static_cast<char>(unused)) + be(table, 2) + map;
}

struct Bds {
    std::vector<unsigned> x;
    int bits = 8;
    double ref = 0;
    int e = 0;
    int flag = 0;
    long len = -1;        // stored length; -1 the true one
    Bytes ref_octets;     // in place of ibm(ref)
    Bytes scale_octets;   // in place of sm16(e)
};

Bytes bds(const Bds &d)
{
    Bytes packed;
    unsigned long long acc = 0;
    int held = 0;
    for (unsigned v : d.x) {
        acc = (acc << d.bits) | (v & ((1ULL << d.bits) - 1));
        held += d.bits;
        while (held >= 8) {
            packed.push_back(static_cast<char>((acc >> (held - 8)) & 0xFF));
            held -= 8;
        }
    }
    if (held > 0) packed.push_back(static_cast<char>((acc << (8 - held)) & 0xFF));
    if ((11 + packed.size()) % 2) packed.push_back('\0');
    const long len = d.len >= 0 ? d.len : 11 + static_cast<long>(packed.size());
    Bytes b = be(len, 3);
    b.push_back(static_cast<char>(d.flag));
    b += d.scale_octets.empty() ? sm16(d.e) : d.scale_octets;
    b += d.ref_octets.empty() ? ibm(d.ref) : d.ref_octets;
    b.push_back(static_cast<char>(d.bits));
    return b + packed;
}

Bytes product(const Bytes &body)
{
    return "GRIB" + be(8 + static_cast<long>(body.size()) + 4, 3) + "\x01" + body + "7777";
}

// Reads the products of a built file; with `blocks` through the block
// decoders alone, which tell a file ending inside a product (-1).
std::vector<Decoded> decode_bytes(const Bytes &file, bool blocks = false)
{
    static const std::string dir = zemtest::enter_scratch_dir();   // one per test process
    zemtest::write_file(dir + "/t.grb", file);
    return blocks ? decode_blocks(dir + "/t.grb") : decode_file(dir + "/t.grb");
}

Decoded decode_one(const Bytes &file)
{
    auto all = decode_bytes(file);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Decoded{} : all[0];
}

std::vector<unsigned> ramp(int n, unsigned start = 0)
{
    std::vector<unsigned> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[static_cast<size_t>(i)] = start + static_cast<unsigned>(i);
    return v;
}

// A product definition block decoded alone (edition 1).
GRD_report decode_pdb(const Pdb &p)
{
    const Bytes b = zemtest::cat(" ", pdb(p), Bytes(64, '\0'));
    GRD_report rep{};
    DOM_init(&rep.domain);
    GRD_init(&rep);
    rep.version = 1;
    GRIB_decode_PDB(reinterpret_cast<const unsigned char *>(b.data()), &rep);
    GRIB_set_var(&rep);
    return rep;
}

}  // namespace

// Variable names and models come from the system's tables (for this
// file's suites).
struct DataEnv : testing::Environment {
    void SetUp() override
    {
        if (gribtest::runs_suite({"Grib1Data", "Grib1Decode", "Grib1Definition"}))
            RES_put("file_path", (std::string(ZEM_SOURCE_DIR) + "/data").c_str());
    }
};
const testing::Environment *const data_env = testing::AddGlobalTestEnvironment(new DataEnv);

// ---- real and derived products against ecCodes ----

// Every product of each file decodes, and every value equals ecCodes'.
TEST(Grib1Decode, ProductsEqualEccodes)
{
    const std::string files[] = {
        examples + "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib",
        examples + "regular_latlon_surface.grib1",
        examples + "rotated_ll.grib1",
        examples + "cl00010000_ecoclimap_rot.grib1",
        fx("bitmap.grib1"),
        fx("constant.grib1"),
        fx("cmc_d1.grib1"),
        fx("eta_lambert.grib1"),
        fx("eta_gh_dneg.grib1"),
        fx("mercator.grib1"),
        fx("len65536.grib1"),
    };
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        compare_with_eccodes(path, decode_file(path));
    }
}

// A quarter-degree global field of 2,076,564 octets, past the 2,000,000
// a reader once took for the longest edition 1 product, reads whole,
// every value ecCodes'.  Made at test time, too large to keep
// (tests/fixtures/grib1/README): gfs.grb's 500 hPa height through cdo.
TEST(Grib1Decode, ProductBeyondTwoMillionOctets)
{
    if (!have_tool("cdo") || !have_tool("grib_copy") || !have_tool("grib_get_data") ||
        !std::ifstream(examples + "gfs.grb").good())
        GTEST_SKIP() << "cdo, ecCodes tools or python-grib-doc examples missing";
    zemtest::enter_scratch_dir();
    run("grib_copy -w shortName=gh,typeOfLevel=isobaricInhPa,level=500 " + zemtest::shell_word(examples + "gfs.grb") +
        " h500.grb2 && cdo -s -f grb -b P16 remapbil,r1440x721 h500.grb2 q.grb 2>/dev/null");
    ASSERT_EQ(zemtest::read_file("q.grb").size(), 2076564u);
    const auto ours = decode_file("q.grb");
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].rep.level, 500);
    EXPECT_EQ(ours[0].rep.time, 72);
    compare_with_eccodes("q.grb", ours);
}

TEST(Grib1Decode, PolarStereographicCodesAndDomain)
{
    auto all = decode_file(examples + "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib");
    ASSERT_EQ(all.size(), 1u);
    const GRD_report &r = all[0].rep;
    EXPECT_EQ(r.source, 54);
    EXPECT_EQ(r.model, 36);
    EXPECT_EQ(r.var, 32);
    EXPECT_STREQ(r.units, "m/s");
    EXPECT_EQ(r.ltype, 100);
    EXPECT_EQ(r.level, 300);
    EXPECT_EQ(r.time, 12);
    EXPECT_EQ(r.date.year, 2010);
    EXPECT_EQ(r.date.month, 5);
    EXPECT_EQ(r.date.day, 24);
    EXPECT_EQ(r.date.hour, 0);
    const Domain &d = r.domain;
    EXPECT_EQ(d.proj, PROJ_pstereo);
    EXPECT_FLOAT_EQ(d.plat, 90);
    EXPECT_FLOAT_EQ(d.plon, -111);
    EXPECT_FLOAT_EQ(d.param[0], 60);
    EXPECT_EQ(d.nx, 135);
    EXPECT_EQ(d.ny, 95);
    EXPECT_NEAR(d.dx, 0.6, 1e-6);
    EXPECT_NEAR(d.dy, 0.6, 1e-6);
    EXPECT_NEAR(d.clat, 53.34, 0.01);
    EXPECT_NEAR(d.clon, -95.63, 0.01);
    // ecCodes' first value (the southern row) and the field's maximum
    EXPECT_NEAR(all[0].values[94 * 135 + 0], 5.4596, 1e-4);
    EXPECT_NEAR(all[0].values[40 * 135 + 71], 75.2096, 1e-4);
    EXPECT_FLOAT_EQ(*std::max_element(all[0].values.begin(), all[0].values.end()), all[0].values[40 * 135 + 71]);
}

TEST(Grib1Decode, LatLonCodesDomainAndEndOfFile)
{
    int type = GFILE_grib;
    const int fd = GRD_open((examples + "regular_latlon_surface.grib1").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    auto all = scan_slot(fd);
    ASSERT_EQ(all.size(), 1u);
    const GRD_report &r = all[0].rep;
    EXPECT_EQ(r.source, 98);
    EXPECT_EQ(r.var, 11);        // centre 98's parameter 167
    EXPECT_EQ(r.ltype, 105);
    EXPECT_EQ(r.level, 2);
    EXPECT_STREQ(r.units, "K");
    EXPECT_EQ(r.date.year, 2008);
    EXPECT_EQ(r.date.month, 2);
    EXPECT_EQ(r.date.day, 6);
    EXPECT_EQ(r.date.hour, 12);
    EXPECT_EQ(r.domain.proj, PROJ_latlon);
    EXPECT_EQ(r.domain.nx, 16);
    EXPECT_EQ(r.domain.ny, 31);
    EXPECT_FLOAT_EQ(r.domain.dx, 2);
    EXPECT_FLOAT_EQ(r.domain.dy, 2);
    EXPECT_FLOAT_EQ(r.domain.clat, 30);
    EXPECT_FLOAT_EQ(r.domain.clon, 15);
    EXPECT_FLOAT_EQ(all[0].values[0], 279.0f);
    EXPECT_NE(r.info[0], '\0');
    // after the product only the padding is left
    GRD_report rep{};
    DOM_init(&rep.domain);
    int num = 1;
    EXPECT_EQ(GRD_read(fd, &rep, 0, &num), -1);
    std::free(rep.grid);
    // the block decoders alone find the same
    auto blocks = decode_slot(fd);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].values, all[0].values);
    GRD_close(fd);
}

// Vertical coordinates in the grid description do not make a grid thinned,
// and the data block is found after them.
TEST(Grib1Decode, RotatedGridWithVerticalCoordinates)
{
    auto all = decode_file(examples + "rotated_ll.grib1");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].result, 1);
    EXPECT_EQ(all[0].rep.domain.nx, 496);
    EXPECT_EQ(all[0].rep.domain.ny, 372);
    EXPECT_EQ(all[0].rep.time, 6);
    const auto &v = all[0].values;
    EXPECT_NEAR(v[359 * 496 + 254], 308.972, 1e-3);
    EXPECT_FLOAT_EQ(*std::max_element(v.begin(), v.end()), v[359 * 496 + 254]);
}

// 22 products behind a binary header, which detection does not take for
// GRIB (the file is opened as GRIB by its type); the century octet is not used.
TEST(Grib1Decode, ProductsBehindBinaryHeader)
{
    EXPECT_EQ(GRD_chktype((examples + "cl00010000_ecoclimap_rot.grib1").c_str()), -1);
    auto all = decode_file(examples + "cl00010000_ecoclimap_rot.grib1");
    ASSERT_EQ(all.size(), 22u);
    for (const Decoded &d : all) {
        EXPECT_EQ(d.result, 1);
        EXPECT_EQ(d.rep.date.year, 2001);
        EXPECT_EQ(d.rep.date.month, 1);
        EXPECT_EQ(d.rep.date.day, 1);
        EXPECT_EQ(d.rep.date.hour, 0);
    }
}

// Spherical harmonics and second-order packing: the description is
// decoded, the data refused with a warning.
TEST(Grib1Decode, OtherPackingsRefused)
{
    auto sh = decode_file(examples + "spherical_pressure_level.grib1");
    ASSERT_EQ(sh.size(), 1u);
    EXPECT_EQ(sh[0].result, 0);
    EXPECT_EQ(sh[0].rep.var, 11);
    EXPECT_EQ(sh[0].rep.ltype, 100);
    EXPECT_EQ(sh[0].rep.level, 1000);

    auto so = decode_file(fx("second_order.grib1"));
    ASSERT_EQ(so.size(), 1u);
    EXPECT_EQ(so[0].result, 0);
    EXPECT_EQ(so[0].rep.var, 11);
    EXPECT_EQ(so[0].rep.domain.nx, 16);
    EXPECT_EQ(so[0].rep.domain.ny, 31);
}

// Thinned rows of 0 to 1000 points: full rows equal ecCodes point by point,
// every row's ends are its end points, empty rows are missing.
TEST(Grib1Decode, ThinnedRows)
{
    testing::internal::CaptureStderr();
    auto all = decode_file(fx("reduced_ll.grib1"));
    const std::string err = testing::internal::GetCapturedStderr();
    // centre 98's wave table (140) gives 229 the significant wave height
    EXPECT_EQ(err.find("Invalid GRIB variable"), std::string::npos) << err;
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].result, 1);
    EXPECT_EQ(all[0].rep.var, 100);
    EXPECT_STREQ(all[0].rep.units, "m");
    const int nx = all[0].rep.domain.nx, ny = all[0].rep.domain.ny;
    EXPECT_EQ(nx, 1000);
    EXPECT_EQ(ny, 501);

    // ecCodes' points row by row, with the row lengths of the grid
    std::vector<int> rows;
    {
        const std::string txt =
            run("grib_dump -j -p pl " + zemtest::shell_word(fx("reduced_ll.grib1")) + " 2>/dev/null");
        const size_t a = txt.find('['), b = txt.find(']');
        ASSERT_NE(a, std::string::npos);
        std::istringstream nums(txt.substr(a + 1, b - a - 1));
        std::string tok;
        while (std::getline(nums, tok, ',')) rows.push_back(std::atoi(tok.c_str()));
    }
    ASSERT_EQ(static_cast<int>(rows.size()), ny);
    const auto ec = eccodes_fields(fx("reduced_ll.grib1"));
    ASSERT_EQ(ec.size(), 1u);
    const auto &ref = ec[0].values;
    const auto &v = all[0].values;
    size_t at = 0;
    int empty = 0, full = 0;
    for (int r = 0; r < ny; r++) {
        const int n = rows[static_cast<size_t>(r)];
        const float *row = v.data() + static_cast<size_t>(r) * nx;   // rows run north to south
        if (n == 0) {
            empty++;
            for (int c = 0; c < nx; c++) ASSERT_EQ(row[c], -9999) << "row " << r;
            continue;
        }
        EXPECT_FLOAT_EQ(row[0], static_cast<float>(ref[at])) << "row " << r;
        EXPECT_FLOAT_EQ(row[nx - 1], static_cast<float>(ref[at + n - 1])) << "row " << r;
        if (n == nx) {
            full++;
            std::vector<float> ours(row, row + nx);
            expect_same(ours, std::vector<double>(ref.begin() + at, ref.begin() + at + n), "row " + std::to_string(r));
        }
        at += static_cast<size_t>(n);
    }
    EXPECT_EQ(at, ref.size());
    EXPECT_EQ(empty, 58);
    EXPECT_GT(full, 0);
}

// The Lambert products carry grid 211's domain; the same product named as
// grid 211 without a description gets it from the table, with equal values.
TEST(Grib1Decode, LambertAndGrid211)
{
    auto eta = decode_file(fx("eta_lambert.grib1"));
    ASSERT_EQ(eta.size(), 10u);
    const Domain &d = eta[0].rep.domain;
    EXPECT_EQ(d.proj, PROJ_lamb);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.param[0], 25);
    EXPECT_FLOAT_EQ(d.param[1], 25);
    EXPECT_FLOAT_EQ(d.param[2], 1);
    EXPECT_NEAR(d.dx, 0.81271, 1e-5);
    EXPECT_NEAR(d.clat, 40.61, 0.01);
    EXPECT_NEAR(d.clon, -100.55, 0.01);

    auto g = decode_file(fx("grid211.grib1"));
    ASSERT_EQ(g.size(), 1u);
    ASSERT_EQ(g[0].result, 1);
    const Domain &t = g[0].rep.domain;
    EXPECT_EQ(g[0].rep.type, 211);
    EXPECT_EQ(t.proj, PROJ_lamb);
    EXPECT_EQ(t.nx, 93);
    EXPECT_EQ(t.ny, 65);
    EXPECT_FLOAT_EQ(t.dx, 0.8127f);
    EXPECT_FLOAT_EQ(t.clat, 40.607f);
    EXPECT_FLOAT_EQ(t.clon, -100.553f);
    EXPECT_FLOAT_EQ(t.plon, -95);
    EXPECT_NEAR(t.clat, d.clat, 0.01);
    EXPECT_NEAR(t.clon, d.clon, 0.01);
    EXPECT_EQ(g[0].values, eta[0].values);
}

TEST(Grib1Decode, MercatorCentre)
{
    auto all = decode_file(fx("mercator.grib1"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].rep.domain.proj, PROJ_merc);
    EXPECT_NEAR(all[0].rep.domain.clat, 18.27, 0.01);
    EXPECT_NEAR(all[0].rep.domain.clon, -66.01, 0.01);
}

// A product of exactly 65,536 octets is edition 1 although octets 5 and 6
// are zero; edition 0 and wrapped products decode like their source.
TEST(Grib1Decode, EditionZeroAndWrappings)
{
    const std::string src = examples + "regular_latlon_surface.grib1";
    auto ref = decode_file(src);
    ASSERT_EQ(ref.size(), 1u);
    const struct {
        const char *file;
        size_t products;   // edition 0/1 products
    } rows[] = {
        {"grib/edition0.grib", 2},
        {"grib/ldm.grib", 1},
        {"grib/own_then_raw.grib", 2},
        {"grib/old_own.grib", 2},
        {"grib/raw_mixed.grib", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        auto all = decode_file(zemtest::fixture(row.file));
        ASSERT_EQ(all.size(), row.products);
        for (const Decoded &d : all) {
            ASSERT_EQ(d.result, 1);
            EXPECT_EQ(d.rep.var, 11);
            EXPECT_EQ(d.rep.domain.nx, 16);
            EXPECT_EQ(d.rep.domain.ny, 31);
            EXPECT_EQ(d.values, ref[0].values);
        }
    }
    auto big = decode_file(fx("len65536.grib1"));
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].rep.version, 1);
    EXPECT_EQ(big[0].rep.domain.nx, 1073);
}

// ---- product definition codes ----

TEST(Grib1Definition, ReferenceYears)
{
    const struct {
        int octet, year;
    } rows[] = {{99, 1999}, {5, 2005}, {49, 2049}, {50, 1950}, {0, 2000}};
    for (const auto &row : rows) {
        Pdb p;
        p.year = row.octet;
        EXPECT_EQ(decode_pdb(p).date.year, row.year) << row.octet;
    }
}

TEST(Grib1Definition, TimeCodes)
{
    const struct {
        int unit, p1, p2, range, n, time;
    } rows[] = {
        {1, 6, 0, 0, 0, 6},
        {1, 6, 0, 1, 0, 0},
        {1, 0, 12, 4, 0, 4000000 + 12},
        {12, 1, 2, 4, 0, 4000000 + 12 * 1000 + 24},
        {1, 3, 9, 2, 0, 2003009},
        {1, 3, 9, 5, 0, 5003009},
        {2, 3, 0, 0, 0, 72},        // days are 24 hours where the hours hold them
        {2, 40, 0, 0, 0, 840},
        {3, 2, 0, 0, 0, 902},
        {1, 1, 2, 10, 0, 258},
        {1, 0, 6, 113, 4, 13000000 + 24},
        {3, 0, 6, 113, 4, 13000000 + 900 * 1000 + 24 + 900},
        {1, 3, 6, 118, 2, 18000000 + 3000 + 12},
        {1, 0, 6, 123, 4, 23000000 + 24},
        {2, 0, 1, 123, 5, 23000000 + 5 * 24},
        {1, 6, 0, 7, 0, MISSING},   // an indicator outside the table
    };
    for (const auto &row : rows) {
        Pdb p;
        p.unit = row.unit;
        p.p1 = row.p1;
        p.p2 = row.p2;
        p.range = row.range;
        p.n = row.n;
        EXPECT_EQ(decode_pdb(p).time, row.time) << row.unit << " " << row.p1 << " " << row.p2 << " " << row.range;
    }
}

TEST(Grib1Definition, LevelCodes)
{
    const struct {
        int ltype, l1, l2, level;
    } rows[] = {
        {100, 0x01, 0xF4, 500}, {101, 50, 85, 50085}, {1, 3, 4, 0},  {102, 1, 1, 0},   {105, 0, 2, 2},
        {107, 0x26, 0xFC, 9980}, {112, 10, 0, 10000}, {200, 5, 5, 0}, {8, 1, 2, MISSING},
    };
    for (const auto &row : rows) {
        Pdb p;
        p.ltype = row.ltype;
        p.l1 = row.l1;
        p.l2 = row.l2;
        const GRD_report r = decode_pdb(p);
        EXPECT_EQ(r.ltype, row.ltype);
        EXPECT_EQ(r.level, row.level) << row.ltype;
    }
}

// Parameter tables: the variable code and its units.
TEST(Grib1Definition, VariablesAndUnits)
{
    const struct {
        int version, centre, table, param, ltype, process;
        int var;
        const char *units;
        int out_ltype, out_level;   // MISSING: as given
    } rows[] = {
        {1, 7, 2, 177, 100, 89, 571, "deg", MISSING, MISSING},
        {1, 7, 129, 212, 100, 89, 491, "dBZ", MISSING, MISSING},
        {1, 7, 129, 7, 100, 89, MISSING, "-", MISSING, MISSING},
        {1, 7, 2, 7, 100, 89, 7, "m", MISSING, MISSING},
        {1, 7, 2, 7, 1, 44, 161, "m", MISSING, MISSING},
        {1, 7, 2, 61, 1, 89, 61, "kg/m^2", MISSING, MISSING},
        {1, 7, 2, 250, 1, 89, 250, "-", MISSING, MISSING},
        {1, 98, 128, 167, 1, 89, 11, "K", 105, 2},
        {1, 98, 128, 164, 1, 89, 71, "%", 200, 0},
        {1, 98, 128, 151, 1, 89, 1, "Pa", 102, 0},
        {1, 98, 128, 229, 1, 89, 229, "", MISSING, MISSING},
        {1, 98, 140, 229, 1, 89, 100, "m", MISSING, MISSING},   // the wave table's wave height
        {1, 98, 128, 11, 100, 89, 11, "K", MISSING, MISSING},
        {0, 7, 2, 4, 100, 89, 11, "C", MISSING, MISSING},
        {0, 7, 2, 75, 100, 89, 107, "10 deg", MISSING, MISSING},
        {0, 7, 2, 99, 100, 89, 99, "", MISSING, MISSING},
        {0, 98, 2, 4, 100, 89, 4, "", MISSING, MISSING},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.centre) + " " + std::to_string(row.param));
        Pdb p;
        p.centre = row.centre;
        p.table = row.table;
        p.param = row.param;
        p.ltype = row.ltype;
        p.process = row.process;
        const Bytes b = zemtest::cat(" ", pdb(p), Bytes(64, '\0'));
        GRD_report r{};
        DOM_init(&r.domain);
        GRD_init(&r);
        r.version = row.version;
        GRIB_decode_PDB(reinterpret_cast<const unsigned char *>(b.data()), &r);
        EXPECT_EQ(r.var, row.var);
        EXPECT_STREQ(r.units, row.units);
        EXPECT_EQ(r.ltype, row.out_ltype == MISSING ? row.ltype : row.out_ltype);
        if (row.out_level != MISSING) {
            EXPECT_EQ(r.level, row.out_level);
        }
    }
}

// Octets 42-55 of the ensemble extension.
Bytes ens_ext(int type, int id, int prod, int prob_var = 0, int prob_type = 0, double low = 0, double up = 0)
{
    Bytes e(13, '\0');   // octets 29-41
    for (int v : {type, id, prod, 0, prob_var, prob_type}) e.push_back(static_cast<char>(v));
    return e + ibm(low) + ibm(up);
}

TEST(Grib1Definition, EnsembleCodesAndLabels)
{
    const struct {
        int type, id, prod, param;
        int var;
        const char *text;
    } rows[] = {
        {3, 4, 1, 7, 19340000 + 4000 + 7, "Ens[+4] "},
        {1, 0, 1, 7, 19300000 + 7, "Ens[0] "},
        {2, 2, 1, 11, 19320000 + 2000 + 11, "Ens[-2] "},
        {5, 0, 2, 11, 19000000 + 11, "Ens mean "},
        {5, 0, 11, 11, 19001000 + 11, "Ens std dev "},
    };
    for (const auto &row : rows) {
        Pdb p;
        p.subcentre = 2;
        p.param = row.param;
        p.len = 60;
        p.ext = ens_ext(row.type, row.id, row.prod);
        const GRD_report r = decode_pdb(p);
        EXPECT_EQ(r.var, row.var) << row.text;
        EXPECT_NE(std::string(r.info).find(row.text), std::string::npos) << r.info;
    }
    // a sub-centre other than 2 is no ensemble product
    Pdb plain;
    plain.len = 60;
    plain.ext = ens_ext(3, 4, 1);
    EXPECT_EQ(decode_pdb(plain).var, 7);
}

TEST(Grib1Definition, ProbabilityCodes)
{
    Pdb p;
    p.subcentre = 2;
    p.param = 191;
    p.len = 60;
    p.ext = ens_ext(5, 0, 0, 61, 1, 2.54, 0);
    const GRD_report r = decode_pdb(p);
    const Bytes low = ibm(2.54);
    const int q = float2int(GRIB_flt_conv(reinterpret_cast<const unsigned char *>(low.data())));
    EXPECT_EQ(r.var, 191 * 10000000 + 61 * 10000 + 1000 + q);
    EXPECT_STREQ(r.units, "%");
    const std::string info = r.info;
    EXPECT_NE(info.find("Ens prob (%) "), std::string::npos) << info;
    EXPECT_NE(info.find(" below 2.54"), std::string::npos) << info;
    EXPECT_NE(info.find("kg/m^2"), std::string::npos) << info;

    // Every kind of both parameters with limits 2 and 5, then -5 and -2:
    // the title's word is the code (a plain probability above its lower
    // limit has the code of one above its upper limit, as their titles are
    // the same), no two titles share one, and a kind no code holds apart
    // has none and is named.  Kinds 1-3 are ensemble probabilities, 4 and
    // above plain ones; the text keeps within info.
    const struct {
        int kind;
        const char *event;
        bool low;    // the lower limit is the threshold
        int digit;   // kind digit for a positive threshold, -1 none
        int neg;     // for a negative one
    } kinds[] = {
        {1, " below", true, 1, 6}, {2, " above", false, 2, 7}, {3, " in", true, 3, 8},
        {4, " below", true, 4, 9}, {5, " above", false, 5, 0}, {6, " in", true, -1, -1},
        {7, " above", true, 5, 0}, {8, " below", false, 4, 9}, {0, "", true, -1, -1}, {9, "", true, -1, -1},
    };
    std::map<int, std::string> title_of_code;
    for (int param : {191, 192}) {
        for (const auto &k : kinds) {
            for (bool negative : {false, true}) {
                const double low = negative ? -5 : 2, up = negative ? -2 : 5;
                Pdb pd;
                pd.subcentre = 2;
                pd.param = param;
                pd.len = 60;
                pd.ext = ens_ext(5, 0, 0, 61, k.kind, low, up);
                testing::internal::CaptureStderr();
                const GRD_report g = decode_pdb(pd);
                const std::string said = testing::internal::GetCapturedStderr();
                const std::string info = g.info;
                SCOPED_TRACE(info);
                EXPECT_LT(info.size(), sizeof g.info);
                const char *prefix = k.kind >= 4 ? "Prob (%) " : param == 191 ? "Ens prob (%) " : "Ens norm prob (%) ";
                EXPECT_NE(info.find(prefix), std::string::npos);
                EXPECT_STREQ(g.units, "%");
                const int digit = negative ? k.neg : k.digit;
                if (digit < 0) {
                    EXPECT_EQ(g.var, MISSING);
                    EXPECT_NE(said.find(": no probability code holds it (variable code missing)"), std::string::npos)
                        << said;
                    continue;
                }
                char text[40];
                std::snprintf(text, sizeof text, "%s %.2f", k.event, k.low ? low : up);
                if (k.kind == 3) std::snprintf(text, sizeof text, " in %.2f-%.2f", low, up);
                EXPECT_NE(info.find(text), std::string::npos) << text;
                const int q = std::abs(float2int(static_cast<float>(k.low ? low : up)));
                EXPECT_EQ(g.var, param * 10000000 + 61 * 10000 + digit * 1000 + q);
                const std::string title = info.substr(info.find(prefix));
                const auto [it, fresh] = title_of_code.emplace(g.var, title);
                EXPECT_EQ(it->second, title) << g.var;
            }
        }
    }
    // limits no key holds: no code
    Pdb huge;
    huge.subcentre = 2;
    huge.param = 191;
    huge.len = 60;
    huge.ext = ens_ext(5, 0, 0, 61, 1, 7e75, 7e75);
    testing::internal::CaptureStderr();
    EXPECT_EQ(decode_pdb(huge).var, MISSING);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no probability code holds it"), std::string::npos);
    // a probability without its extension (of another sub-centre) after
    // one with it: its variable, kind and limits are unknown, not the
    // earlier product's
    Pdb with = huge, without = huge;
    with.ext = ens_ext(5, 0, 0, 61, 2, 2, 5);
    without.subcentre = 1;
    ASSERT_NE(decode_pdb(with).var, MISSING);
    testing::internal::CaptureStderr();
    EXPECT_EQ(decode_pdb(without).var, MISSING);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Probability 191 without its ensemble extension: no probability code holds it"),
              std::string::npos);
}

TEST(Grib1Definition, NetcdfUnitNames)
{
    const struct {
        int var;
        const char *name;
    } rows[] = {{1, "hectopascals"}, {15, "celsius"}, {24, "meters/second"}, {161, "degK"}, {175, "degrees"}, {7, nullptr}};
    for (const auto &row : rows) {
        const char *got = GRIB_cdf_units(row.var);
        if (row.name) EXPECT_STREQ(got, row.name);
        else EXPECT_EQ(got, nullptr);
    }
}

TEST(Grib1Definition, PredefinedGrids)
{
    Domain d{};
    DOM_init(&d);
    GRIB_set_domain(211, &d);
    EXPECT_EQ(d.proj, PROJ_lamb);
    EXPECT_EQ(d.nx, 93);
    EXPECT_EQ(d.ny, 65);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.param[2], 1);
    EXPECT_EQ(d.plat, MISSING);
    GRIB_set_domain(26, &d);
    EXPECT_EQ(d.proj, PROJ_latlon);
    EXPECT_EQ(d.nx, 73);
    EXPECT_EQ(d.ny, 19);
    EXPECT_FLOAT_EQ(d.clat, -45);
    const Domain before = d;
    GRIB_set_domain(99, &d);
    EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);
}

// ---- grids and data of built products ----

// A 4 x 3 latitude-longitude product of the given data block.
Bytes latlon_product(const Bds &d, const LatLon &g = LatLon{}, const Pdb &p = Pdb{}, const Bytes &map = "")
{
    Pdb q = p;
    if (!map.empty()) q.flag |= 0x40;
    return product(pdb(q) + gds_latlon(g) + map + bds(d));
}

TEST(Grib1Data, ScaledValuesInRowOrder)
{
    Bds d;
    d.x = ramp(12);
    d.ref = 100;
    d.e = -1;
    Pdb p;
    p.d = 1;
    // (R + X * 2^E) * 10^-D, rows north to south as stored
    Decoded n = decode_one(latlon_product(d, LatLon{}, p));
    ASSERT_EQ(n.result, 1);
    for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(n.values[i], (100 + i * 0.5f) / 10) << i;
    EXPECT_FLOAT_EQ(n.rep.domain.clat, 58);
    EXPECT_FLOAT_EQ(n.rep.domain.clon, 3);

    // scanning mode 0x40 stores the southern row first
    LatLon south;
    south.mode = 0x40;
    south.la1 = 56000;
    south.la2 = 60000;
    Decoded s = decode_one(latlon_product(d, south, p));
    ASSERT_EQ(s.result, 1);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(s.values[r * 4 + c], n.values[(2 - r) * 4 + c]);
    EXPECT_FLOAT_EQ(s.rep.domain.clat, 58);
}

TEST(Grib1Data, BitMapMarksMissingPoints)
{
    const std::vector<int> bits = {1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1};
    Bds d;
    d.x = ramp(8, 1);
    Decoded r = decode_one(latlon_product(d, LatLon{}, Pdb{}, bms(bits)));
    ASSERT_EQ(r.result, 1);
    unsigned next = 1;
    for (int i = 0; i < 12; i++) {
        if (bits[static_cast<size_t>(i)]) EXPECT_FLOAT_EQ(r.values[i], static_cast<float>(next++)) << i;
        else EXPECT_EQ(r.values[i], -9999) << i;
    }
}

// Grid 50: rows of 36 - 2m values centred, the southern row first.
TEST(Grib1Data, DiamondRowsOfGrid50)
{
    int total = 0;
    for (int r = 0; r <= 32; r++) total += 36 - 2 * (r == 0 ? 0 : (r - 1) / 4);
    Bds d;
    d.bits = 12;
    d.x = ramp(total, 1);
    Pdb p;
    p.grid = 50;
    p.flag = 0;
    Decoded g = decode_one(product(pdb(p) + bds(d)));
    ASSERT_EQ(g.result, 1);
    ASSERT_EQ(g.rep.domain.nx, 36);
    ASSERT_EQ(g.rep.domain.ny, 33);
    auto row = [&](int r) { return std::vector<float>(g.values.begin() + r * 36, g.values.begin() + r * 36 + 36); };
    const auto r32 = row(32), r5 = row(5), r0 = row(0);
    EXPECT_EQ(std::count(r0.begin(), r0.end(), -9999.0f), 0);
    EXPECT_EQ(r5[0], -9999);
    EXPECT_EQ(r5[35], -9999);
    EXPECT_NE(r5[1], -9999);
    EXPECT_NE(r5[34], -9999);
    EXPECT_EQ(std::count(r32.begin(), r32.begin() + 7, -9999.0f), 7);
    EXPECT_EQ(std::count(r32.end() - 7, r32.end(), -9999.0f), 7);
    EXPECT_FLOAT_EQ(r32[7], 1);            // the block starts with the southern row
    EXPECT_FLOAT_EQ(r0[35], static_cast<float>(total));
}

// Grid 21 ends with a pole row; grid 25 repeats the first column at the end.
TEST(Grib1Data, PoleRowsAndWrapColumn)
{
    Bds d;
    d.bits = 12;
    d.x = ramp(36 * 37 + 1, 1);
    Pdb p;
    p.grid = 21;
    p.flag = 0;
    Decoded g = decode_one(product(pdb(p) + bds(d)));
    ASSERT_EQ(g.result, 1);
    for (int c = 0; c < 37; c++) EXPECT_FLOAT_EQ(g.values[c], 36 * 37 + 1) << c;
    EXPECT_FLOAT_EQ(g.values[36 * 37], 1);   // the first block row is the southernmost

    Bds w;
    w.bits = 12;
    w.x = ramp(18 * 72 + 1, 1);
    p.grid = 25;
    Decoded h = decode_one(product(pdb(p) + bds(w)));
    ASSERT_EQ(h.result, 1);
    ASSERT_EQ(h.rep.domain.nx, 73);
    for (int r = 0; r < 19; r++) EXPECT_FLOAT_EQ(h.values[r * 73 + 72], h.values[r * 73]) << r;
    for (int c = 0; c < 73; c++) EXPECT_FLOAT_EQ(h.values[c], 18 * 72 + 1);
}

// Thinned rows: 4 values over 7 columns interpolate, a full row is taken
// as it is, one value fills its row, an empty row is missing.
TEST(Grib1Data, ThinnedRowsStretch)
{
    const std::vector<int> counts = {4, 7, 1, 0};
    LatLon g;
    g.nx = 0xFFFF;
    g.ny = 4;
    g.pv = 33;
    g.dx = 0xFFFF;
    g.la2 = 54000;
    for (int n : counts) g.tail += be(n, 2);
    Bds d;
    d.x = {10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 99};
    Decoded t = decode_one(latlon_product(d, g));
    ASSERT_EQ(t.result, 1);
    ASSERT_EQ(t.rep.domain.nx, 7);
    ASSERT_EQ(t.rep.domain.ny, 4);
    const float want[4][7] = {
        {10, 15, 20, 25, 30, 35, 40},
        {1, 2, 3, 4, 5, 6, 7},
        {99, 99, 99, 99, 99, 99, 99},
        {-9999, -9999, -9999, -9999, -9999, -9999, -9999},
    };
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 7; c++) EXPECT_FLOAT_EQ(t.values[r * 7 + c], want[r][c]) << r << "," << c;
    EXPECT_FLOAT_EQ(t.rep.domain.dx, 1);

    // vertical coordinates before the row counts
    LatLon v = g;
    v.nv = 2;
    v.tail = Bytes(8, '\x41');
    for (int n : counts) v.tail += be(n, 2);
    Decoded tv = decode_one(latlon_product(d, v));
    ASSERT_EQ(tv.result, 1);
    EXPECT_EQ(tv.values, t.values);
}

// Descriptions with octet 5 set but no room for row counts after the
// vertical coordinates are regular, and the data follows the whole block.
TEST(Grib1Data, VerticalCoordinatesAreNotRows)
{
    LatLon g;
    g.nv = 3;
    g.pv = 33;
    g.tail = Bytes(12, '\x42');
    Bds d;
    d.x = ramp(12, 5);
    Decoded r = decode_one(latlon_product(d, g));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.rep.domain.nx, 4);
    for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(r.values[i], 5 + i);
}

// Six jumps within a row of 6-bit values: the sixth value and all later
// values of the product are missing.
TEST(Grib1Data, ScreenTripsOnSixthJump)
{
    GRIB_set_max_bad(5);
    Bds d;
    d.bits = 6;
    for (int i = 0; i < 12; i++) d.x.push_back(i % 2 ? 63 : 0);
    Pdb p;
    p.ltype = 1;   // limit 2^(bits-1) = 32
    Decoded r = decode_one(latlon_product(d, LatLon{}, p));
    ASSERT_EQ(r.result, 1);
    // rows of 4: jumps are counted within a row, so no row has six
    for (int i = 0; i < 12; i++) EXPECT_NE(r.values[i], -9999) << i;

    LatLon wide;
    wide.nx = 12;
    wide.ny = 1;
    Decoded w = decode_one(latlon_product(d, wide, p));
    ASSERT_EQ(w.result, 1);
    for (int i = 0; i < 6; i++) EXPECT_NE(w.values[i], -9999) << i;
    for (int i = 6; i < 12; i++) EXPECT_EQ(w.values[i], -9999) << i;
    GRIB_set_max_bad(-1);
}

// Products the decoders refuse (0) or that end inside their values (-1).
// A product read with values through the grid reader, as the only one of
// a file: the read's result and what it printed.
struct FileRead {
    int result;
    std::string said;
};

FileRead read_alone(const std::string &path, const Bytes &file)
{
    zemtest::write_file(path, file);
    int type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    EXPECT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    GRD_report rep{};
    DOM_init(&rep.domain);
    testing::internal::CaptureStderr();
    int num = 0;
    const int r = GRD_getinfo(fd, &info) == 0 ? GRD_read(fd, &rep, 0, &num) : -2;
    const std::string said = testing::internal::GetCapturedStderr();
    std::free(rep.grid);
    GRD_close(fd);
    return {r, said};
}

// Products the block decoders refuse: 0, or -1 where the file ends.  Read
// from a file, a damaged one (it contradicts itself) is named with the
// file and its offset and passed over (1), and the run ends with the
// damaged-input status; one of a form not decoded here gives 0 unnamed.
TEST(Grib1Data, DamagedAndUnusableProducts)
{
    auto with = [](auto change) {
        Bds d;
        d.x = ramp(12);
        LatLon g;
        Pdb p;
        Bytes map;
        change(d, g, p, map);
        return latlon_product(d, g, p, map);
    };
    const Bytes good = with([](Bds &, LatLon &, Pdb &, Bytes &) {});
    const struct {
        const char *what;
        Bytes file;
        int result;
        bool damaged;
    } rows[] = {
        {"data block shorter than its values", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.len = 15; }), 0, true},
        {"file ends inside the values", good.substr(0, good.size() - 9), -1, true},
        {"file ends inside the data header", good.substr(0, good.size() - 18), -1, true},
        {"bit map shorter than the points",
         with([](Bds &d, LatLon &, Pdb &, Bytes &m) {
             d.x = ramp(4);
             m = be(7, 3) + Bytes(1, '\0') + be(0, 2) + Bytes(1, '\xF0');   // 8 bits for 12 points
         }),
         0, true},
        {"predefined bit map", with([](Bds &, LatLon &, Pdb &, Bytes &m) { m = bms(std::vector<int>(12, 1), 5); }), 0, false},
        {"no columns", with([](Bds &, LatLon &g, Pdb &, Bytes &) { g.nx = 0; }), 0, true},
        {"no rows", with([](Bds &, LatLon &g, Pdb &, Bytes &) { g.ny = 0; }), 0, true},
        {"65535 columns", with([](Bds &, LatLon &g, Pdb &, Bytes &) { g.nx = 65535; }), 0, true},
        {"5000 thinned rows", with([](Bds &, LatLon &g, Pdb &, Bytes &) { g.ny = 5000; g.pv = 33; }), 0, true},
        {"spherical harmonics", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.flag = 0x80; }), 0, false},
        {"second-order packing", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.flag = 0x40; }), 0, false},
        {"extended flags", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.flag = 0x10; }), 0, false},
        {"32 bits", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.bits = 32; d.x = ramp(12); }), 0, false},
        {"255 bits", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.bits = 255; d.x.clear(); }), 0, true},
        {"IBM exponent 0x7F", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.ref_octets = "\x7F\xFF\xFF\xFF"; }), 0, true},
        {"scale 2^32767", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.e = 32767; }), 0, true},
        {"D -32767", with([](Bds &, LatLon &, Pdb &p, Bytes &) { p.d = -32767; }), 0, true},
        {"scale 2^-32767", with([](Bds &d, LatLon &, Pdb &, Bytes &) { d.e = -32767; }), 1, false},
        {"D 32767", with([](Bds &, LatLon &, Pdb &p, Bytes &) { p.d = 32767; }), 1, false},
        {"unknown grid without description",
         product(pdb([] { Pdb p; p.grid = 99; p.flag = 0; return p; }()) + bds([] { Bds d; d.x = ramp(12); return d; }())), 0, false},
        {"grid 50 of another size", with([](Bds &, LatLon &, Pdb &p, Bytes &) { p.grid = 50; }), 0, false},
        {"grid description of 10 octets", product(pdb(Pdb{}) + be(10, 3) + Bytes(7, '\0') + bds(Bds{})), 0, true},
        {"definition block of 10 octets", with([](Bds &, LatLon &, Pdb &p, Bytes &) { p.len = 10; }), 1, false},
        {"definition block of 451 octets", with([](Bds &, LatLon &, Pdb &p, Bytes &) { p.len = 451; }), 1, false},
    };
    const std::string dir = zemtest::enter_scratch_dir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto all = decode_bytes(row.file, true);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].result, row.result);
        for (float v : all[0].values) EXPECT_TRUE(std::isfinite(v));

        const FileRead got = read_alone(dir + "/r.grb", row.file);
        EXPECT_EQ(got.result, row.damaged ? 1 : row.result == 1 ? 0 : row.result) << got.said;
        const std::string named = "GRD_read: " + dir + "/r.grb: product 0 at byte 0: ";
        EXPECT_EQ(got.said.find(named) != std::string::npos, row.damaged) << got.said;
    }
    EXPECT_EQ(ZEM_get_status(), ZEM_STATUS_DAMAGED);
}

// Blocks of unusual length are read exactly: the grid description after a
// short or long definition block is found, and its codes are unchanged.
TEST(Grib1Data, DefinitionBlockLengths)
{
    for (int len : {10, 27, 28, 60, 451, 469, 1200}) {
        SCOPED_TRACE(len);
        Pdb p;
        p.len = len;
        p.ext = Bytes(static_cast<size_t>(std::max(len - 28, 0)), '\x33');
        Bds d;
        d.x = ramp(12, 3);
        Decoded r = decode_one(latlon_product(d, LatLon{}, p));
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.rep.var, 7);
        EXPECT_EQ(r.rep.domain.nx, 4);
        for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(r.values[i], 3 + i);
        // octets beyond a short block read as zero
        EXPECT_EQ(r.rep.level, len >= 12 ? 500 : 0);
    }
}

// One row or one column never divides by zero.
TEST(Grib1Data, SingleRowsAndColumns)
{
    LatLon row;
    row.ny = 1;
    row.res = 0;
    row.nx = 4;
    row.lo2 = 6000;
    Bds d;
    d.x = ramp(4);
    Decoded r = decode_one(latlon_product(d, row));
    ASSERT_EQ(r.result, 1);
    EXPECT_FLOAT_EQ(r.rep.domain.dx, 2);
    EXPECT_TRUE(std::isfinite(r.rep.domain.clat));

    // a Mercator column takes the stored increments
    Bytes merc = be(42, 3) + Bytes(1, '\0') + Bytes(1, '\xFF') + Bytes(1, '\x01') + be(1, 2) + be(4, 2) + sm24(10000) +
                 sm24(-70000) + Bytes(1, '\x80') + sm24(16000) + sm24(-70000) + sm24(20000) + Bytes(1, '\0') +
                 Bytes(1, '\x40') + be(5000, 3) + be(5000, 3) + Bytes(8, '\0');
    ASSERT_EQ(merc.size(), 42u);
    Decoded m = decode_one(product(pdb(Pdb{}) + merc + bds(d)));
    ASSERT_EQ(m.result, 1);
    EXPECT_EQ(m.rep.domain.proj, PROJ_merc);
    EXPECT_TRUE(std::isfinite(m.rep.domain.dx));
    EXPECT_TRUE(std::isfinite(m.rep.domain.dy));
    EXPECT_NEAR(m.rep.domain.clon, -70, 0.01);

    // a thinned grid one column wide
    LatLon thin;
    thin.nx = 0xFFFF;
    thin.ny = 4;
    thin.pv = 33;
    for (int i = 0; i < 4; i++) thin.tail += be(1, 2);
    Decoded t = decode_one(latlon_product(d, thin));
    ASSERT_EQ(t.result, 1);
    EXPECT_EQ(t.rep.domain.nx, 1);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(t.values[i], i);
}

// Latitude-longitude spacing without increments, and grid 38's wide step.
TEST(Grib1Data, LatLonSpacing)
{
    LatLon g;
    g.nx = 144;
    g.ny = 73;
    g.la1 = 90000;
    g.la2 = -90000;
    g.lo1 = 0;
    g.lo2 = 357500;
    g.res = 0;
    Bds d;
    d.bits = 0;
    Decoded r = decode_one(latlon_product(d, g));
    ASSERT_EQ(r.result, 1);
    EXPECT_FLOAT_EQ(r.rep.domain.dx, 2.5);
    EXPECT_FLOAT_EQ(r.rep.domain.dy, 2.5);
    EXPECT_FLOAT_EQ(r.rep.domain.clat, 0);

    LatLon w;
    w.nx = 2;
    w.ny = 2;
    w.la1 = 90000;
    w.la2 = 52500;
    w.res = 0;
    Pdb p;
    p.grid = 38;
    Decoded s = decode_one(latlon_product(d, w, p));
    ASSERT_EQ(s.result, 1);
    EXPECT_FLOAT_EQ(s.rep.domain.dx, 1.25);
    EXPECT_FLOAT_EQ(s.rep.domain.dy, 37.5);
}

// A code the block leaves unset is missing, not the previous product's.
TEST(Grib1Data, UnsetCodesDoNotCarryOver)
{
    Bds d;
    d.x = ramp(12);
    Pdb first;
    first.p1 = 6;
    first.table = 2;
    Pdb second;
    second.range = 7;        // no time code
    second.ltype = 8;        // no level code
    second.table = 129;      // parameter 7 has no code in table 129
    auto all = decode_bytes(latlon_product(d, LatLon{}, first) + latlon_product(d, LatLon{}, second));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].rep.time, 6);
    EXPECT_EQ(all[0].rep.level, 500);
    EXPECT_EQ(all[0].rep.var, 7);
    EXPECT_EQ(all[1].rep.time, MISSING);
    EXPECT_EQ(all[1].rep.level, MISSING);
    EXPECT_EQ(all[1].rep.var, MISSING);
}

// A product cut anywhere is refused (the file ended: -1) until its last
// value is in the file; a reader's scan of the cut file ends.
TEST(Grib1Data, CutAnywhere)
{
    Bds d;
    d.x = ramp(12, 1);   // 12 octets of values and one octet of padding
    const Bytes full = latlon_product(d, LatLon{}, Pdb{}, bms(std::vector<int>(12, 1)));
    const size_t complete = full.size() - 5;
    for (size_t cut = 0; cut < full.size(); cut++) {
        SCOPED_TRACE(cut);
        const Bytes part = full.substr(0, cut);
        for (const Decoded &p : decode_bytes(part, true)) {
            EXPECT_EQ(p.result == 1, cut >= complete);
            if (p.result == 1) {
                EXPECT_EQ(p.values[11], 12);
            }
        }
        for (const Decoded &p : decode_bytes(part)) {
            EXPECT_EQ(p.result == 1, cut >= complete);
        }
    }
}

// Edition 0: no stored length, the definition block right after "GRIB"
// (or after four zero octets), no decimal scale; edition 1 products whose
// length has zero middle octets are not taken for that form.
TEST(Grib1Data, EditionZeroLayouts)
{
    Bds d;
    d.x = ramp(12, 1);
    d.e = -1;
    Pdb p;
    p.len = 24;
    p.table = 3;   // octet 8 of the file: 1 or 2 would name an edition
    p.param = 4;   // old temperature number
    p.d = 2;       // not used by edition 0
    const Bytes rest = gds_latlon(LatLon{}) + bds(d) + "7777";
    const Bytes plain = "GRIB" + pdb(p) + rest;
    const Bytes padded = "GRIB" + Bytes(4, '\0') + pdb(p) + rest;
    const struct {
        Bytes file;
        size_t products;
    } rows[] = {{plain, 1}, {padded, 1}, {plain + padded, 2}};
    for (const auto &row : rows) {
        auto all = decode_bytes(row.file);
        ASSERT_EQ(all.size(), row.products);
        for (const Decoded &r : all) {
            ASSERT_EQ(r.result, 1);
            EXPECT_EQ(r.rep.version, 0);
            EXPECT_EQ(r.rep.var, 11);
            EXPECT_STREQ(r.rep.units, "C");
            EXPECT_EQ(r.rep.level, 500);
            for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(r.values[i], (1 + i) * 0.5f);
        }
    }
}
