// dravik on damaged grid files: two real model files of Debian's
// python-grib-doc examples, cut at every twentieth of their length, with
// one product's length field set 100 octets short, huge and 0, and with a
// bit flipped inside a product where its section decoders find it; and
// an own grid file cut inside a record.  Each run names the damaged
// product with the file, ends with a status that is not 0, and every
// temperature it prints is the intact file's at that level; the products
// after a damaged one are still read.
#include "testutil.h"
#include "dravik_run.h"
#include "grid/grib_examples.h"
#include "zem.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Model {
    const char *file;
    const char *time;
};

const Model eta = {"eta.grb", "h24"};
const Model gfs = {"gfs.t12z.pgrbf120.2p5deg.grib2", "h120"};
const Model own = {"sound/sfc970.zgrd", "h12"};

// The temperature column of every isobaric level row of the table, by
// pressure.
std::map<int, std::string> temperatures(const std::string &out)
{
    std::map<int, std::string> rows;
    size_t at = out.find("mb     m     C");
    if (at == std::string::npos) return rows;
    at = out.find("\n---", at);
    if (at != std::string::npos) at = out.find('\n', at + 1);   // the row after the rule
    for (size_t end; at != std::string::npos && (end = out.find('\n', at + 1)) != std::string::npos; at = end) {
        std::string line = out.substr(at + 1, end - at - 1);
        int p = 0;
        if (line.size() < 20 || sscanf(line.substr(4, 4).c_str(), "%d", &p) != 1) break;
        // the surface row takes what the near-surface products give, or
        // else what the levels around it give
        if (line.compare(0, 3, "SFC") != 0) rows[p] = line.substr(14, 6);
    }
    return rows;
}

DravikRun run_on(const std::string &file, const Model &m)
{
    return run_dravik({"-ba", "-me", "out2", "-id", "40.0,-90.0", "-ft", m.time, "-pl", "none", "@" + file});
}

// The damaged run of `file` against the intact one: the product is named
// with the file, the run fails, and what it prints is what the intact file
// gives.
void expect_like_intact(const DravikRun &r, const std::map<int, std::string> &intact, const std::string &file,
                        const std::string &what)
{
    SCOPED_TRACE(what);
    EXPECT_NE(r.err.find("GRD_read: " + file + ": product "), std::string::npos) << r.err;
    EXPECT_TRUE(r.status == 10 || r.status == ZEM_STATUS_DAMAGED) << r.status << "\n" << r.err;
    for (const auto &[p, t] : temperatures(r.out)) {
        auto it = intact.find(p);
        ASSERT_NE(it, intact.end()) << p;
        if (t != "      ") {
            EXPECT_EQ(t, it->second) << p << " hPa";
        }
    }
}

// Offsets of the products of an edition 2 file, from their stated lengths.
std::vector<size_t> products(const std::string &bytes)
{
    std::vector<size_t> at;
    for (size_t p = 0; p + 16 <= bytes.size() && bytes.compare(p, 4, "GRIB") == 0;) {
        at.push_back(p);
        unsigned long long len = 0;
        for (int i = 8; i < 16; i++) len = len * 256 + static_cast<unsigned char>(bytes[p + i]);
        p += len;
    }
    return at;
}

// Cuts at k/20 of the length for k from `first` to `last`.
void cut_at_twentieths(const Model &m, int first, int last)
{
    const std::string path = gribtest::examples + m.file;
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "python-grib-doc examples missing";
    DravikRun whole = run_on(path, m);
    ASSERT_EQ(whole.status, 0) << whole.err;
    auto intact = temperatures(whole.out);
    ASSERT_GT(intact.size(), 15u);
    const std::string bytes = zemtest::read_file(path);
    const std::string dir = zemtest::enter_scratch_dir();
    for (int k = first; k <= last; k++) {
        zemtest::write_file(dir + "/cut.grb", bytes.substr(0, bytes.size() * k / 20));
        expect_like_intact(run_on(dir + "/cut.grb", m), intact, dir + "/cut.grb", std::to_string(k) + "/20");
    }
}

void damaged_length(const Model &m)
{
    const std::string path = gribtest::examples + m.file;
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "python-grib-doc examples missing";
    DravikRun whole = run_on(path, m);
    ASSERT_EQ(whole.status, 0) << whole.err;
    auto intact = temperatures(whole.out);
    const std::string bytes = zemtest::read_file(path);
    std::vector<size_t> at = products(bytes);
    ASSERT_GT(at.size(), 100u);
    const std::string dir = zemtest::enter_scratch_dir();
    // the first product, one in the middle of the isobaric fields, the last
    for (size_t n : {size_t{0}, at.size() / 2, at.size() - 1}) {
        unsigned long long len = 0;
        for (int i = 8; i < 16; i++) len = len * 256 + static_cast<unsigned char>(bytes[at[n] + i]);
        for (unsigned long long bad : {len - 100, 1ULL << 40, 0ULL}) {
            std::string damaged = bytes;
            for (int i = 15; i >= 8; i--, bad >>= 8) damaged[at[n] + i] = static_cast<char>(bad & 0xFF);
            zemtest::write_file(dir + "/bad.grb", damaged);
            DravikRun r = run_on(dir + "/bad.grb", m);
            // the reader counts every field of a message as a product
            std::string what = zemtest::cat("message ", std::to_string(n));
            expect_like_intact(r, intact, dir + "/bad.grb", what);
            EXPECT_NE(r.err.find(zemtest::cat(" at byte ", std::to_string(at[n]), ": ")), std::string::npos) << what << "\n" << r.err;
            // one product lost: every level but its own is still there
            EXPECT_GE(temperatures(r.out).size() + 1, intact.size()) << what;
        }
    }
}

}  // namespace

// Damage found inside a product by its section decoders, and an own grid
// file cut inside a record (whose records after it cannot be found): the
// product or record is named with the file, where it begins and the
// fault, the run ends with the damaged-input status, and what is printed
// is what the intact file gives there (the damaged grid's value blank;
// the cut file's levels up to the cut).
TEST(DravikDamagedGrib, DamageInsideProductsAndCutOwnGrids)
{
    const struct {
        const char *what;
        std::string path;
        Model m;
        long byte;   // flipped (with flip), or -1
        int flip;
        long cut;    // length kept, or -1
        const char *named;
        int top;     // the highest level printed (hPa); 0 the intact file's, -1 none
        int status = ZEM_STATUS_DAMAGED;
    } rows[] = {
        {"gfs 10 m wind, group lengths", gribtest::examples + gfs.file, gfs, 2534614, 0x80, -1,
         "product 222 at byte 2532557: GRIB_DS: group lengths add up to more than the values", 0},
        {"eta 950 hPa temperature, rows", gribtest::examples + eta.file, eta, 736628, 0x20, -1,
         "product 150 at byte 736557: GRIB_GDS: too many rows", 0},
        {"own file cut in a record header", zemtest::fixture(own.file), own, -1, 0, 4829,
         "line 428: Last line without its newline", 550},
        // a message whose first section is numbered 129: no field in it
        {"gfs section number", gribtest::examples + gfs.file, gfs, 3072695, 0x80, -1,
         "product 283 at byte 3072675: no field found in the message", 0},
        // nothing but the four letters that begin a product: no sounding,
        // and the damage is why
        {"gfs cut to 4 bytes", gribtest::examples + gfs.file, gfs, -1, 0, 4,
         "product 0 at byte 0: the file ends inside its indicator", -1},
    };
    const std::string dir = zemtest::enter_scratch_dir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (access(row.path.c_str(), R_OK) != 0) GTEST_SKIP() << "python-grib-doc examples missing";
        const DravikRun whole = run_on(row.path, row.m);
        ASSERT_EQ(whole.status, 0) << whole.err;
        const auto intact = temperatures(whole.out);
        ASSERT_GT(intact.size(), 15u);
        std::string bytes = zemtest::read_file(row.path);
        if (row.byte >= 0) bytes[static_cast<size_t>(row.byte)] = static_cast<char>(bytes[static_cast<size_t>(row.byte)] ^ row.flip);
        if (row.cut >= 0) bytes.resize(static_cast<size_t>(row.cut));
        const std::string file = dir + "/damaged";
        zemtest::write_file(file, bytes);
        const DravikRun r = run_on(file, row.m);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_NE(r.err.find(zemtest::cat("GRD_read: ", file, ": ", row.named, "\n")), std::string::npos) << r.err;
        const auto got = temperatures(r.out);
        if (row.top < 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.begin()->first, row.top ? row.top : intact.begin()->first);
        for (const auto &[p, t] : got) {
            ASSERT_TRUE(intact.count(p)) << p;
            if (t != "      ") {
                EXPECT_EQ(t, intact.at(p)) << p << " hPa";
            }
        }
    }
}

TEST(DravikDamagedGrib, EtaCutInItsFirstHalf) { cut_at_twentieths(eta, 1, 9); }
TEST(DravikDamagedGrib, EtaCutInItsSecondHalf) { cut_at_twentieths(eta, 10, 19); }
TEST(DravikDamagedGrib, GfsCutInItsFirstHalf) { cut_at_twentieths(gfs, 1, 9); }
TEST(DravikDamagedGrib, GfsCutInItsSecondHalf) { cut_at_twentieths(gfs, 10, 19); }
TEST(DravikDamagedGrib, EtaProductLengthsDamaged) { damaged_length(eta); }
TEST(DravikDamagedGrib, GfsProductLengthsDamaged) { damaged_length(gfs); }

// A table of the run cut inside a line (a copy stopped short) or empty is
// named with its file (and line), and the run ends with the
// damaged-input status, also when an empty table of parameters leaves no
// grid named and so no sounding.
TEST(DravikDamagedTables, CutAndEmptyTablesAreNamed)
{
    const struct {
        const char *table, *reader;
        const char *cut_in;   // the line cut after its first four characters, null: the table emptied
        const char *named;    // after the reader and the file
        bool sounding;
    } rows[] = {
        {"variable.lup", "VAR_read_varfile", "41 absv Absolute vorticity\n", "line 41: Last line without its newline",
         true},
        {"mod_name.lup", "VAR_model", "7:96 GFS\n", "line 14: Last line without its newline", true},
        {"grib2_var.lup", "GRIB_get_ver2_param", nullptr, "No entries in the table", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.table);
        const std::string dir = zemtest::enter_scratch_dir();
        std::filesystem::copy(zemtest::data_path(""), dir, std::filesystem::copy_options::recursive);
        std::string text = zemtest::read_file(zemtest::data_path(row.table));
        if (row.cut_in) {
            const size_t at = text.find(row.cut_in);
            ASSERT_NE(at, std::string::npos);
            text.resize(at + 4);
        } else {
            text.clear();
        }
        zemtest::write_file(dir + "/" + row.table, text);
        const DravikRun r = run_dravik({"-ba", "-me", "out2", "-fp", dir + "/", "-id", "40,-90", "-ft", "h120", "-pl",
                                        "none", zemtest::fixture("model/gfs_11011012.grb")});
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
        EXPECT_NE(r.err.find(zemtest::cat(row.reader, ": ", dir, "/", row.table, ": ", row.named, "\n")),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("Parcel Indices") != std::string::npos, row.sounding) << r.out;
    }
}
