// GRIB files read through the block cache: the cached stream against a
// plain stream over the same file (reads, seeks, ungetc, end of file,
// positioned reads across block edges, the length of a file that grows or
// is cut short after the open), and whole GRIB scans through GRD_open
// against the same scans through a plain stream.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"
#include "grid/grib_examples.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gribtest::examples;

// Octets that no offset arithmetic would reproduce by chance, 255 among
// them (getc must not take it for EOF); three and a half cache blocks and
// more than a hundred stdio buffers.
std::string noise(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char &c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

constexpr size_t FILE_LEN = 230001;

// A file of the given octets, opened twice: plainly, and through the cache.
struct Pair {
    FILE *plain = nullptr;
    FILE *cached = nullptr;
    explicit Pair(const std::string &path)
    {
        plain = std::fopen(path.c_str(), "r");
        cached = GRD_stream_open(std::fopen(path.c_str(), "r"));
    }
    ~Pair()
    {
        if (plain) std::fclose(plain);
        if (cached) std::fclose(cached);
    }
};

// Offsets a step of the script seeks to: near the multiples of 4096 (the
// edges of any power-of-two block from 4 KB up) or anywhere, before the
// start and past the end included.
long seek_target(std::mt19937 &gen, long len)
{
    if (gen() % 2) return static_cast<long>(gen() % static_cast<unsigned>(len + 2000)) - 1000;
    const long edge = 4096L * static_cast<long>(gen() % static_cast<unsigned>(len / 4096 + 2));
    return edge + static_cast<long>(gen() % 7) - 3;
}

TEST(GrdStream, CachedStreamReadsSeeksAndEndsAsAPlainOne)
{
    zemtest::enter_scratch_dir();
    const std::string bytes = noise(FILE_LEN, 1);
    zemtest::write_file("noise.bin", bytes);
    Pair p("noise.bin");
    ASSERT_NE(p.plain, nullptr);
    ASSERT_NE(p.cached, nullptr);
    ASSERT_NE(p.cached, p.plain);
    EXPECT_EQ(fileno(p.cached), -1);   // no descriptor to misuse

    std::mt19937 gen(7);
    const long len = static_cast<long>(FILE_LEN);
    std::vector<unsigned char> a(200000), b(200000);
    int last = EOF;   // what getc gave last, for an ungetc right after it
    for (int step = 0; step < 20000; step++) {
        SCOPED_TRACE(step);
        const unsigned op = gen() % 10;
        switch (op) {
        case 0:
        case 1: {
            const int ca = std::getc(p.plain), cb = std::getc(p.cached);
            ASSERT_EQ(ca, cb);
            last = ca;
            continue;
        }
        case 2:
            if (last != EOF) {
                ASSERT_EQ(std::ungetc(last, p.plain), std::ungetc(last, p.cached));
            }
            break;
        case 3: {
            // mostly short reads, sometimes one over several blocks
            const size_t n = gen() % 8 ? gen() % 300 : gen() % a.size();
            const size_t na = std::fread(a.data(), 1, n, p.plain), nb = std::fread(b.data(), 1, n, p.cached);
            ASSERT_EQ(na, nb) << n;
            ASSERT_EQ(std::memcmp(a.data(), b.data(), na), 0);
            break;
        }
        case 4:
        case 5: {
            const long to = seek_target(gen, len);
            errno = 0;
            const int ra = std::fseek(p.plain, to, SEEK_SET);
            const int ea = errno;
            errno = 0;
            const int rb = std::fseek(p.cached, to, SEEK_SET);
            ASSERT_EQ(ra, rb) << to;
            ASSERT_EQ(ea, errno);
            break;
        }
        case 6: {
            const long by = static_cast<long>(gen() % 140001) - 70000;
            const int whence = gen() % 2 ? SEEK_CUR : SEEK_END;
            ASSERT_EQ(std::fseek(p.plain, by, whence), std::fseek(p.cached, by, whence)) << by << " " << whence;
            break;
        }
        case 7:
            ASSERT_EQ(std::ftell(p.plain), std::ftell(p.cached));
            break;
        case 8:
            ASSERT_EQ(std::feof(p.plain) != 0, std::feof(p.cached) != 0);
            ASSERT_EQ(std::ferror(p.plain) != 0, std::ferror(p.cached) != 0);
            break;
        default:
            if (gen() % 4 == 0) {
                std::clearerr(p.plain);
                std::clearerr(p.cached);
            }
            break;
        }
        last = EOF;
    }
    EXPECT_EQ(std::ferror(p.cached), 0);
}

// Positioned reads give the file's octets, fewer at its end and none past
// it, and leave the stream where it stood, its buffer and a pushed-back
// character included.
TEST(GrdStream, PositionedReadsAcrossBlockEdgesLeaveTheStreamAlone)
{
    zemtest::enter_scratch_dir();
    const std::string bytes = noise(FILE_LEN, 2);
    zemtest::write_file("noise.bin", bytes);
    Pair p("noise.bin");
    ASSERT_NE(p.cached, nullptr);
    const long len = static_cast<long>(FILE_LEN);
    const struct {
        long at, n;
    } cases[] = {
        {0, 4},          {0, len},          {65536 - 3, 10},  {65536, 1},        {131072 - 1, 2},
        {4096 - 2, 4},   {1000, 200000},    {len - 4, 4},     {len - 2, 10},     {len, 5},
        {len + 100, 5},  {196608 - 5, 40000}, {0, 0},         {-1, 4},
    };
    // the stream stands inside the file with a character pushed back
    for (FILE *f : {p.plain, p.cached}) {
        ASSERT_EQ(std::fseek(f, 70000, SEEK_SET), 0);
        std::getc(f);
        std::ungetc('x', f);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.n);
        const long want = c.at < 0 ? -1 : std::max(0L, std::min(c.n, len - c.at));
        for (FILE *f : {p.plain, p.cached}) {
            std::vector<unsigned char> out(static_cast<size_t>(c.n) + 1);
            const long got = GRD_stream_pread(f, out.data(), static_cast<size_t>(c.n), c.at);
            ASSERT_EQ(got, want) << (f == p.cached ? "cached" : "plain");
            if (got > 0) {
                EXPECT_EQ(std::memcmp(out.data(), bytes.data() + c.at, static_cast<size_t>(got)), 0);
            }
        }
        EXPECT_EQ(std::ftell(p.cached), 70000);
    }
    for (FILE *f : {p.plain, p.cached}) {
        EXPECT_EQ(std::getc(f), 'x');
        EXPECT_EQ(std::getc(f), static_cast<unsigned char>(bytes[70001]));
    }
}

// Octets appended after the open are read on from where the file ended, by
// the stream and beside it, and a length question that reaches past the
// length known finds them.
TEST(GrdStream, FileThatGrowsIsReadOnAndMeasuredAgain)
{
    zemtest::enter_scratch_dir();
    const std::string first = noise(100000, 3), more = noise(50000, 4);
    zemtest::write_file("grow.bin", first);
    Pair p("grow.bin");
    ASSERT_NE(p.cached, nullptr);
    std::vector<unsigned char> buf(200000);
    for (FILE *f : {p.plain, p.cached}) {
        EXPECT_EQ(std::fread(buf.data(), 1, buf.size(), f), first.size());
        EXPECT_NE(std::feof(f), 0);
        EXPECT_EQ(GRD_stream_length(f, 1), 100000);
    }
    FILE *app = std::fopen("grow.bin", "ab");
    ASSERT_NE(app, nullptr);
    std::fwrite(more.data(), 1, more.size(), app);
    std::fclose(app);
    for (FILE *f : {p.plain, p.cached}) {
        SCOPED_TRACE(f == p.cached ? "cached" : "plain");
        EXPECT_EQ(GRD_stream_length(f, 100001), 150000);
        EXPECT_EQ(GRD_stream_pread(f, buf.data(), 10, 149995), 5);
        EXPECT_EQ(std::memcmp(buf.data(), more.data() + 49995, 5), 0);
        // the end of file seen is forgotten at a seek, and the read goes on
        ASSERT_EQ(std::fseek(f, 0, SEEK_CUR), 0);
        EXPECT_EQ(std::fread(buf.data(), 1, buf.size(), f), more.size());
        EXPECT_EQ(std::memcmp(buf.data(), more.data(), more.size()), 0);
        EXPECT_EQ(std::ftell(f), 150000);
    }
}

// A file cut short after the open: where nothing past the cut was read yet,
// reads end at the cut and the length asked about beyond it is the new one.
// (Octets read into the cache before a cut are served as they were read,
// as a plain stream serves its buffer.)
TEST(GrdStream, FileCutShortEndsWhereItNowEnds)
{
    zemtest::enter_scratch_dir();
    const std::string bytes = noise(FILE_LEN, 5);
    zemtest::write_file("cut.bin", bytes);
    Pair p("cut.bin");
    ASSERT_NE(p.cached, nullptr);
    std::vector<unsigned char> buf(FILE_LEN);
    for (FILE *f : {p.plain, p.cached}) ASSERT_EQ(std::fread(buf.data(), 1, 1000, f), 1000u);
    ASSERT_EQ(truncate("cut.bin", 150000), 0);
    for (FILE *f : {p.plain, p.cached}) {
        SCOPED_TRACE(f == p.cached ? "cached" : "plain");
        EXPECT_EQ(GRD_stream_length(f, 200000), 150000);
        EXPECT_EQ(GRD_stream_pread(f, buf.data(), 100, 149950), 50);
        EXPECT_EQ(GRD_stream_pread(f, buf.data(), 100, 160000), 0);
        ASSERT_EQ(std::fseek(f, 140000, SEEK_SET), 0);
        EXPECT_EQ(std::fread(buf.data(), 1, 50000, f), 10000u);
        EXPECT_EQ(std::memcmp(buf.data(), bytes.data() + 140000, 10000), 0);
        EXPECT_NE(std::feof(f), 0);
        EXPECT_EQ(std::ferror(f), 0);
    }
}

// Streams that are not regular files stay plain; a GRIB file opened for
// reading is cached, once.
TEST(GrdStream, OnlyGribFilesReadFromDiskAreCached)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a.grb", zemtest::read_file(examples + "regular_latlon_surface.grib2"));
    FILE *pipe = popen("cat a.grb", "r");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(GRD_stream_open(pipe), pipe);
    EXPECT_EQ(GRD_stream_length(pipe, 0), -1);
    pclose(pipe);
    EXPECT_EQ(GRD_stream_open(nullptr), nullptr);

    int type = GFILE_grib;
    const int in = GRD_open("a.grb", 0, &type);
    ASSERT_GE(in, 0);
    EXPECT_EQ(fileno(GRD_get_gfile(in)->file), -1);
    EXPECT_EQ(GRD_stream_length(GRD_get_gfile(in)->file, 0), 1188);
    // a cached stream is not cached again
    EXPECT_EQ(GRD_stream_open(GRD_get_gfile(in)->file), GRD_get_gfile(in)->file);
    GRD_close(in);
}

// ---- whole GRIB scans ----

class GrdStreamScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        RES_put("file_path", zemtest::data_path("").c_str());
        ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
        DOM_init(&rec.domain);
    }
    void TearDown() override
    {
        if (fd >= 0) GRD_close(fd);
        std::free(rec.grid);
    }
    // Opens the file as a GRIB slot; with `plain` its stream is swapped for
    // a plain one over the same file, as the slot read before the cache.
    void open(const std::string &path, bool plain = false)
    {
        if (fd >= 0) GRD_close(fd);
        int type = GFILE_grib;
        fd = GRD_open(path.c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        if (plain) {
            GRD_file *gf = GRD_get_gfile(fd);
            std::fclose(gf->file);
            gf->file = std::fopen(path.c_str(), "r");
            ASSERT_NE(gf->file, nullptr);
            ASSERT_GE(fileno(gf->file), 0);
        }
        GRD_info info{};
        DATE_init(&info.date);
        ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    }
    // What a read of product n gives: result, codes, grid and the bits of
    // every value.
    std::string read(int n, int rep_type)
    {
        int num = n;
        const int r = GRD_read(fd, &rec, rep_type, &num);
        std::ostringstream s;
        s << n << ": " << r << " " << num << " " << rec.var << " " << rec.ltype << " " << rec.level << " "
          << rec.time << " " << rec.type << " " << rec.model << " " << rec.datim << " " << rec.info << " "
          << rec.domain.nx << "x" << rec.domain.ny;
        if (r == 0 && rep_type == 0 && rec.grid) {
            uint64_t h = 1469598103934665603u;
            const long points = static_cast<long>(rec.domain.nx) * rec.domain.ny;
            for (long i = 0; i < points; i++) {
                uint32_t bits;
                std::memcpy(&bits, &rec.grid[i], sizeof bits);
                h = (h ^ bits) * 1099511628211u;
            }
            s << " " << h;
        }
        return s.str();
    }
    // Products from..to-1 (to -1: up to the first that fails), and what
    // the reads printed.
    std::vector<std::string> reads(int from, int to, int rep_type)
    {
        std::vector<std::string> out;
        for (int n = from; to < 0 || n < to; n++) {
            out.push_back(read(n, rep_type));
            if (to < 0 && out.back().find(": -1") != std::string::npos) break;
        }
        return out;
    }
    std::vector<std::string> said(int from, int to, int rep_type)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::vector<std::string> out = reads(from, to, rep_type);
        out.push_back(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr());
        return out;
    }
    int fd = -1;
    GRD_report rec{};
};

// Every product of files of both editions, read with and without values,
// forward and then backwards: the same results, codes, values and
// messages through the cache as through a plain stream.
TEST_F(GrdStreamScan, ProductsAndValuesAsThroughAPlainStream)
{
    const std::string files[] = {
        examples + "eta.grb",          examples + "gfs.grb",     examples + "ds.maxt.bin",
        examples + "rotated_ll.grib1", examples + "ngm.grb",     zemtest::fixture("model/gfs_11011012.grb"),
        zemtest::source_path("fuzz/corpus/grib/header_reread_after_copy"),
    };
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        for (int rep_type : {0, 1, 2}) {
            SCOPED_TRACE(rep_type);
            std::vector<std::string> got[2];
            for (int plain : {0, 1}) {
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                open(path, plain);
                got[plain] = reads(0, -1, rep_type);
                for (int n = static_cast<int>(got[plain].size()) - 1; n >= 0; n -= 5) got[plain].push_back(read(n, 0));
                got[plain].push_back(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr());
            }
            ASSERT_GT(got[0].size(), 2u);
            EXPECT_EQ(got[0], got[1]);
        }
    }
}

// Products appended after the open are read whole, as in the file that
// held them from the start; a product whose end was cut off after the open
// is named damaged as in a file cut before it.
TEST_F(GrdStreamScan, FileChangedAfterTheOpenReadAsTheFileItBecame)
{
    const std::string eta = zemtest::read_file(examples + "eta.grb");
    ASSERT_GT(eta.size(), 600000u);
    // where product 20 of eta.grb begins (its products follow one another)
    size_t at = 0;
    for (int k = 0; k < 20; k++) {
        const auto *p = reinterpret_cast<const unsigned char *>(eta.data() + at);
        uint64_t total = 0;
        for (int i = 8; i < 16; i++) total = (total << 8) | p[i];
        at += static_cast<size_t>(total);
    }
    ASSERT_EQ(eta.compare(at, 4, "GRIB"), 0);

    zemtest::write_file("whole.grb", eta);
    open("whole.grb");
    const std::vector<std::string> whole = said(0, -1, 0);

    zemtest::write_file("grows.grb", eta.substr(0, at));
    open("grows.grb");
    std::vector<std::string> grown = reads(0, 20, 0);
    FILE *app = std::fopen("grows.grb", "ab");
    ASSERT_NE(app, nullptr);
    std::fwrite(eta.data() + at, 1, eta.size() - at, app);
    std::fclose(app);
    const std::vector<std::string> rest = said(20, -1, 0);
    grown.insert(grown.end(), rest.begin(), rest.end());
    EXPECT_EQ(grown, whole);

    // one name for both: the message names the file
    const size_t cut = 500000;
    zemtest::write_file("cut.grb", eta.substr(0, cut));
    open("cut.grb");
    const std::vector<std::string> before = said(0, -1, 0);
    EXPECT_NE(before.back().find("length runs past the end of the file"), std::string::npos) << before.back();
    zemtest::write_file("cut.grb", eta);
    open("cut.grb");
    std::vector<std::string> after = reads(0, 3, 0);
    ASSERT_EQ(truncate("cut.grb", static_cast<off_t>(cut)), 0);
    const std::vector<std::string> cut_rest = said(3, -1, 0);
    after.insert(after.end(), cut_rest.begin(), cut_rest.end());
    EXPECT_EQ(after, before);
}

// A file cut inside a product's indicator while it is read: the products
// of the cache's first block are served as they were read, and the first
// one that reaches past it, which begins past the new end of the file, is
// named as running past the end (an offset past the end once wrapped
// round and named it as not ending at its end marker).
TEST_F(GrdStreamScan, ProductPastACutMadeWhileReadingRunsPastTheEnd)
{
    const std::string eta = zemtest::read_file(examples + "eta.grb");
    std::vector<size_t> at = {0};
    while (at.back() <= 65536) {
        const auto *p = reinterpret_cast<const unsigned char *>(eta.data() + at.back());
        uint64_t total = 0;
        for (int i = 8; i < 16; i++) total = (total << 8) | p[i];
        at.push_back(at.back() + static_cast<size_t>(total));
    }
    // the product that reaches past the first block of the cache
    const size_t last = at.size() - 2;
    zemtest::write_file("cut.grb", eta);
    open("cut.grb");
    reads(0, 3, 0);
    const size_t cut = at[3] + 10;
    ASSERT_EQ(truncate("cut.grb", static_cast<off_t>(cut)), 0);
    const std::vector<std::string> rest = said(3, -1, 0);
    const std::string &messages = rest.back();
    EXPECT_EQ(messages.find("end marker"), std::string::npos) << messages;
    EXPECT_GT(at[last], cut);
    EXPECT_EQ(messages, zemtest::cat("GRD_read: cut.grb: product ", std::to_string(last), " at byte ",
                                     std::to_string(at[last]), ": length runs past the end of the file\n"));
}

}  // namespace
