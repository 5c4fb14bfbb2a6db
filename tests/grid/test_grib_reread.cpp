// Reading the same GRIB octets again: a product gives the same result and
// codes whatever was read before it (other products, values, a copy, a
// failed step), and a header test that passes over products met before
// changes nothing but the result of a product it refuses.  The messages
// are put together from the sections of two committed fixtures made from
// python-grib-doc examples (tests/fixtures/grib2/README).
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The sections 1-7 of the edition 2 message that `file` begins with, each
// whole (header included), in file order.
std::vector<std::string> sections_of(const std::string &file)
{
    const std::string msg = zemtest::read_file(zemtest::fixture("grib2/" + file));
    std::vector<std::string> out;
    size_t at = 16;
    while (at + 5 <= msg.size() && msg.compare(at, 4, "7777") != 0) {
        const auto *p = reinterpret_cast<const unsigned char *>(msg.data() + at);
        const size_t len = (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3];
        out.push_back(msg.substr(at, len));
        at += len;
    }
    return out;
}

// An edition 2 message of discipline 0 holding these sections.
std::string message(const std::vector<std::string> &secs)
{
    std::string body;
    for (const std::string &s : secs) body += s;
    const uint64_t total = 16 + body.size() + 4;
    std::string m = "GRIB";
    m += std::string(3, '\0') + '\2';
    for (int i = 7; i >= 0; i--) m += static_cast<char>((total >> (8 * i)) & 0xFF);
    return m + body + "7777";
}

// eta.grb's first field (sections 1, 3, 4, 5, 6, 7) and a regular
// latitude-longitude field of another grid (1, 2, 3, 4, 5, 6, 7).
struct Parts {
    std::vector<std::string> eta = sections_of("eta_first_jpeg.grib2");
    std::vector<std::string> latlon = sections_of("short_values.grib2");
    const std::string &eta_sec(int num) const
    {
        for (const std::string &s : eta)
            if (s[4] == num) return s;
        return eta.front();
    }
    // eta's grid section with no columns (octets 31-34): its decoder
    // refuses it as an empty grid
    std::string empty_grid() const
    {
        std::string s = eta_sec(3);
        s.replace(30, 4, std::string(4, '\0'));
        return s;
    }
};

struct Read {
    int r, var, ltype, level, time, type;
    bool operator==(const Read &o) const
    {
        return r == o.r && (r != 0 || (var == o.var && ltype == o.ltype && level == o.level && time == o.time &&
                                       type == o.type));
    }
};

std::ostream &operator<<(std::ostream &os, const Read &r)
{
    return os << "{" << r.r << ": " << r.var << " " << r.ltype << " " << r.level << " " << r.time << " " << r.type
              << "}";
}

class GribReread : public ::testing::Test {
protected:
    void SetUp() override
    {
        RES_put("file_path", zemtest::data_path("").c_str());
        ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
        DOM_init(&rec.domain);
    }
    void TearDown() override
    {
        GRD_set_header_test(nullptr, nullptr);
        if (fd >= 0) GRD_close(fd);
        std::free(rec.grid);
    }
    void open(const std::string &bytes)
    {
        zemtest::write_file("f.grb", bytes);
        if (fd >= 0) GRD_close(fd);
        int type = GFILE_grib;
        fd = GRD_open("f.grb", 0, &type);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        DATE_init(&info.date);
        ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    }
    Read read(int n, int rep_type = 1)
    {
        int num = n;
        const int r = GRD_read(fd, &rec, rep_type, &num);
        return {r, rec.var, rec.ltype, rec.level, rec.time, rec.type};
    }
    // Header reads of products 0, 1, ... up to the end, on the file as
    // just opened: what every later read of each must give.
    std::vector<Read> first_reads()
    {
        std::vector<Read> out;
        for (int n = 0; n < 16; n++) {
            out.push_back(read(n));
            if (out.back().r < 0) break;
        }
        return out;
    }
    int fd = -1;
    GRD_report rec{};
};

int refuse_all(const GRD_report *, void *)
{
    return 0;
}

int accept_all(const GRD_report *, void *)
{
    return 1;
}

// Products read in many orders, among reads with values and a product
// copy, each as the first reads gave: a file cut inside the indicator of
// its last product (an error every time, not the end only after the first
// read); a message whose grid section fails before its product section,
// read after products whose codes it must not keep; the damaged
// multi-field message the fuzz target found.
TEST_F(GribReread, SameOctetsSameResultWhateverWasReadBefore)
{
    const Parts p;
    const std::string eta = message(p.eta);
    std::vector<std::string> no_grid = p.eta;
    no_grid[1] = p.empty_grid();
    const struct {
        const char *name;
        std::string bytes;
    } files[] = {
        {"cut inside an indicator", eta + eta.substr(0, 7)},
        {"grid refused before the product section", eta + message(no_grid) + message(p.latlon)},
        {"damaged multi-field message",
         zemtest::read_file(zemtest::source_path("fuzz/corpus/grib/header_reread_after_copy"))},
    };
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 1, 0, 0, 2, 2}, {2, 0, 2, 1, 3, 1}, {3, 3, 1, 2, 0, 3},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        open(f.bytes);
        const std::vector<Read> want = first_reads();
        ASSERT_GE(want.size(), 2u);
        EXPECT_LT(want.back().r, 0);
        auto expect = [&](int n) {
            const Read &w = want[std::min<size_t>(static_cast<size_t>(n), want.size() - 1)];
            EXPECT_EQ(read(n), w) << "product " << n;
        };
        for (const auto &order : orders) {
            for (int n : order) {
                SCOPED_TRACE(n);
                expect(n);
                // a read with values, a product copy, then the header again
                int num = n;
                GRD_read(fd, &rec, 0, &num);
                char *copy = nullptr;
                int size = 0;
                GRIB_get_raw(fd, &copy, &size);
                std::free(copy);
                expect(n);
            }
        }
    }
    // the cut product is named as damaged input
    open(eta + eta.substr(0, 7));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    read(1);
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the file ends inside its indicator"), std::string::npos) << said;
}

// Under a header test, a product met before is passed over (1) when the
// test refuses its codes and read as without the test when it takes them:
// a copy of a message of one field; a further field whose product section
// repeats the first's and whose own grid section then fails (the failure
// with the product's own codes, never those of a product before it); a
// field that takes the identification and grid of the message before it,
// where that message was a copy passed over without being decoded; a copy
// in an old own record whose length takes in a further message, which a
// passed-over copy must skip as a decoded one does.
TEST_F(GribReread, HeaderTestPassesOverOnlyWhatItRefuses)
{
    const Parts p;
    const std::string eta = message(p.eta);
    const std::string record = "\x01\r\r\n001\r\r\nYUXX KOLD 021200\r\r\n" + eta + message(p.latlon);
    const std::string own = "GRIB: " + std::to_string(record.size()) + "\n" + record + "\n";
    std::vector<std::string> two = p.eta;
    two.insert(two.end(), {p.eta_sec(4), p.empty_grid(), p.eta_sec(5), p.eta_sec(6), p.eta_sec(7)});
    const std::string inherits = message({p.eta_sec(4), p.eta_sec(5), p.eta_sec(6), p.eta_sec(7)});
    const struct {
        const char *name;
        std::string bytes;
        std::vector<int> passed[2];   // products a refusing test passes over, in the first and second round
    } files[] = {
        {"copies", eta + message(p.latlon) + eta + eta, {{2, 3}, {0, 1, 2, 3}}},
        {"further field failing after its product section", message(two) + message(two), {{2}, {0, 2}}},
        {"field inheriting from a copy passed over", eta + message(p.latlon) + eta + inherits, {{2}, {0, 1, 2}}},
        {"old own record holding a further message", own + eta, {{1}, {0, 1}}},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        open(f.bytes);
        const std::vector<Read> want = first_reads();
        const int n = static_cast<int>(want.size());
        EXPECT_LT(want.back().r, 0);
        for (GRD_header_test test : {accept_all, refuse_all}) {
            const bool refusing = test == refuse_all;
            SCOPED_TRACE(refusing ? "refusing" : "accepting");
            GRD_set_header_test(test, nullptr);
            for (int round = 0; round < 2; round++) {
                for (int k = 0; k < n; k++) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " product " << k);
                    const auto &passed = f.passed[round];
                    if (refusing && std::find(passed.begin(), passed.end(), k) != passed.end())
                        EXPECT_EQ(read(k).r, 1);
                    else
                        EXPECT_EQ(read(k), want[k]);
                }
            }
            GRD_set_header_test(nullptr, nullptr);
        }
    }
}

// Read in turn with another file, whose messages the section decoders
// then hold: further fields of a message, and a message that takes the
// identification and grid of the message before it, give what they give
// when the file is read alone (header and values of each, the other file
// read between the two).
TEST_F(GribReread, ReadInTurnWithAnotherFile)
{
    const Parts p;
    const std::string eta = message(p.eta);
    std::vector<std::string> two = p.eta;
    two.insert(two.end(), {p.eta_sec(4), p.eta_sec(5), p.eta_sec(6), p.eta_sec(7)});
    const std::string inherits = message({p.eta_sec(4), p.eta_sec(5), p.eta_sec(6), p.eta_sec(7)});
    open(message(p.latlon) + eta + inherits + message(two) + inherits + message(p.latlon));
    std::vector<Read> alone;
    for (int n = 0;; n++) {
        alone.push_back(read(n));
        if (alone.back().r < 0) break;
        alone.push_back(read(n, 0));
    }
    ASSERT_EQ(alone.size(), 2u * 7 + 1);
    int type = 0;
    const int other = GRD_open(zemtest::fixture("model/gfs_11011012.grb").c_str(), 0, &type);
    ASSERT_GE(other, 0);
    GRD_info info{};
    DATE_init(&info.date);
    ASSERT_EQ(GRD_getinfo(other, &info), 0);
    GRD_report o{};
    DOM_init(&o.domain);
    for (size_t k = 0; k < alone.size(); k++) {
        const int n = static_cast<int>(k / 2);
        SCOPED_TRACE(testing::Message() << "product " << n << (k % 2 ? " values" : ""));
        for (int rep_type : {1, 0}) {
            int num = n;
            GRD_read(other, &o, rep_type, &num);
        }
        EXPECT_EQ(read(n, k % 2 ? 0 : 1), alone[k]);
    }
    std::free(o.grid);
    GRD_close(other);
}

} // namespace
