// Grid file interface: type detection, slots, opening and closing, index
// files, the value format of text output and the shared positions.
#include <gtest/gtest.h>
#include "core/child_run.h"
#include "testutil.h"
#include "zemgrd.h"

#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Tests further down open this GRIB2 sample from the system documentation directory, so they
// depend on it being installed at this path.
const char *gfs_grib2 = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

// Makes standard input read the given text.
void feed_stdin(const std::string &text)
{
    // mkstemp overwrites the six X characters in place, so this must be a writable array, and
    // afterwards it holds the real file name.
    char path[] = "/tmp/zemstdin.XXXXXX";
    int fd = mkstemp(path);
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    // Reopening starts standard input at the first octet of the text. The name is needed up to
    // this point, so unlink follows it; the open stream keeps the data readable. Standard input
    // stays redirected after the helper returns.
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    unlink(path);
}

// A small grid record with nx * ny values 0, 1, 2 ...
struct TestGrid {
    GRD_report rep{};
    explicit TestGrid(int proj = PROJ_latlon, int nx = 3, int ny = 2)
    {
        DOM_init(&rep.domain);
        rep.domain.proj = proj;
        rep.domain.clat = 40;
        rep.domain.clon = -100;
        rep.domain.dx = rep.domain.dy = 1;
        rep.domain.nx = nx;
        rep.domain.ny = ny;
        rep.source = 7;
        // The domain's nx and ny must be set before this call, because GRD_alloc sizes the value
        // array from them.
        EXPECT_EQ(GRD_alloc(&rep), 1);
        // Values start at 1.5 and rise by one: the default 3 by 2 grid holds 1.5 to 6.5, and a 1
        // by 1 grid holds just 1.5, which the format test looks for in its output.
        for (int i = 0; i < nx * ny; i++) rep.grid[i] = 1.5f + i;
    }
    ~TestGrid() { GRD_free(&rep); }
};

} // namespace

TEST(GridDetect, FirstCharactersDecideTheType)
{
    zemtest::enter_scratch_dir();
    // The last rows bound the search for GRIB: the word is found after a short header line, but
    // not behind 206 other characters. Unrecognised and empty files both give -1.
    const struct {
        std::string text;
        int type;
    } cases[] = {
        {" 12Z 10 JAN 11\n", GFILE_oldtext},
        {"12Z 10 JAN 11\n", GFILE_oldtext},
        {"ZEMGRID4B whatever\n", GFILE_text4},
        {"ZEMGRID4", GFILE_text4},
        {"ZEMGRID\n", GFILE_text},
        {"CDF\001rest", GFILE_cdf},
        {"GRIB....", GFILE_grib},
        {"*** bulletin", GFILE_grib},
        {"\001\r\r\n123", GFILE_grib},
        {"GRID 07003", GFILE_gridcode},
        {"HEADER LINE\nmore text GRIB follows", GFILE_grib},
        {"HEADER" + std::string(200, 'x') + "GRIB", -1},
        {"hello world\n", -1},
        {"", -1},
    };
    int k = 0;
    for (const auto &c : cases) {
        // The counter gives each case its own file, f0, f1 and so on. It has already moved on when
        // the message is built, hence k - 1 there.
        std::string name = zemtest::cat("f", std::to_string(k++));
        zemtest::write_file(name, c.text);
        EXPECT_EQ(GRD_chktype(name.c_str()), c.type) << "case " << k - 1;
    }
    EXPECT_EQ(GRD_chktype("no_such_file"), -1);
}

TEST(GridDetect, RealFiles)
{
    EXPECT_EQ(GRD_chktype(gfs_grib2), GFILE_grib);
    EXPECT_EQ(GRD_chktype(zemtest::fixture("grid/small.nc").c_str()), GFILE_cdf);
    EXPECT_EQ(GRD_chktype(zemtest::fixture("cdf/gfs_foreign.nc").c_str()), GFILE_cdf);   // made by cdo
    EXPECT_EQ(GRD_chktype(zemtest::fixture("grid/gfs_t500.zgrd").c_str()), GFILE_text);
    EXPECT_EQ(GRD_chktype(zemtest::fixture("grid/several.grid").c_str()), GFILE_gridcode);
}

TEST(GridSlots, FifteenSlotsThenTheLowestFreeIsReused)
{
    std::string name = zemtest::fixture("grid/gfs_t500.zgrd");
    int slots[GRD_MAX_FILES];
    for (int k = 0; k < GRD_MAX_FILES; k++) {
        // Type 0 asks GRD_open to detect the type, and the answer is written back through the
        // pointer, so the variable is reset before each detecting open.
        int type = 0;
        slots[k] = GRD_open(name.c_str(), 0, &type);
        EXPECT_EQ(slots[k], k);
        EXPECT_EQ(type, GFILE_text);
    }
    int type = 0;
    // With every slot taken the open must fail. Closing slot 6 then frees that one alone, so the
    // next open has to return 6.
    EXPECT_EQ(GRD_open(name.c_str(), 0, &type), -1);
    EXPECT_EQ(GRD_close(6), 0);
    EXPECT_EQ(GRD_get_gfile(6), nullptr);
    type = 0;
    EXPECT_EQ(GRD_open(name.c_str(), 0, &type), 6);
    for (int k = 0; k < GRD_MAX_FILES; k++) EXPECT_EQ(GRD_close(k), 0);
}

TEST(GridSlots, OpenFailuresLeaveEverySlotFree)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("plain.txt", "hello\n");
    const struct {
        const char *name;
        int access, type;
    } cases[] = {
        {"plain.txt", 0, 0},        // undetectable
        {"no_such", 0, 0},          // unopenable
        {"out.grd", 1, 0},          // type 0 when writing
        {"out.grd", 0, 99},         // unknown type
        {"out.grd", 2, GFILE_text}, // append to a stream kind
        {"out.nc", 2, GFILE_cdf},   // append to netCDF: no slot without a dataset
        {"out.grd", 1, -1},
    };
    for (const auto &c : cases) {
        // GRD_open takes a pointer to a changeable int, so it gets a copy and the const table
        // stays as written.
        int type = c.type;
        EXPECT_EQ(GRD_open(c.name, c.access, &type), -1) << c.name << " " << c.access << " " << c.type;
    }
    // A failed open must hand back any slot it claimed, or repeated failures would use up the
    // table.
    for (int k = 0; k < GRD_MAX_FILES; k++) EXPECT_EQ(GRD_get_gfile(k), nullptr);
    EXPECT_FALSE(FILE_exist("out.nc"));
}

TEST(GridSlots, StandardStreamTypes)
{
    feed_stdin("ZEMGRID\n");
    // Both "" and "-" mean standard input. Type 0 and a netCDF request both end up as text, while
    // GRIB and binary requests are kept.
    const struct {
        const char *name;
        int asked, used;
    } cases[] = {
        {"", 0, GFILE_text},       {"-", 0, GFILE_text},      {"", GFILE_grib, GFILE_grib},
        {"", GFILE_cdf, GFILE_text}, {"-", GFILE_binary, GFILE_binary},
    };
    for (const auto &c : cases) {
        int type = c.asked;
        int fd = GRD_open(c.name, 0, &type);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(type, c.used) << "asked " << c.asked;
        EXPECT_EQ(GRD_get_gfile(fd)->type, c.used);
        EXPECT_EQ(GRD_close(fd), 0);
    }
}

TEST(GridSlots, OpenRecordAndCloseResults)
{
    int type = 0;
    int fd = GRD_open(zemtest::fixture("grid/gfs_t500.zgrd").c_str(), 0, &type);
    ASSERT_EQ(fd, 0);
    GRD_file *gf = GRD_get_gfile(fd);
    ASSERT_NE(gf, nullptr);
    // A text slot works through its stdio stream; its fd is merely 1 here, unlike a netCDF slot,
    // which has an fd and no stream.
    EXPECT_NE(gf->file, nullptr);
    EXPECT_EQ(gf->hfile, nullptr);
    EXPECT_EQ(gf->fd, 1);
    EXPECT_EQ(gf->num, 0);
    EXPECT_EQ(gf->var_num, 0);
    EXPECT_EQ(gf->var_nm[0], '\0');
    EXPECT_EQ(GRD_close(fd), 0);
    EXPECT_EQ(GRD_close(fd), 0);       // already free
    // Closing a free slot counts as success, but a number outside the table is an error.
    EXPECT_EQ(GRD_close(15), -1);
    EXPECT_EQ(GRD_close(-1), -1);

    GRD_info info{};
    GRD_report rep{};
    int num = 0;
    // Slot 3 is inside the table but not open, and must be refused just like the out-of-range -1
    // and 15.
    for (int bad : {-1, 3, 15}) {
        EXPECT_EQ(GRD_getinfo(bad, &info), -1);
        EXPECT_EQ(GRD_read(bad, &rep, 1, &num), -1);
        EXPECT_EQ(GRD_putinfo(bad, &info), -1);
        EXPECT_EQ(GRD_write(bad, &rep, 0, &num), -1);
        EXPECT_EQ(GRD_rewind(bad), -1);
        EXPECT_EQ(GRD_get_gfile(bad), nullptr);
    }
}

TEST(GridWrite, TypesWithoutWriterOpenButRefuseGrids)
{
    zemtest::enter_scratch_dir();
    TestGrid g;
    GRD_info info{};
    int num = 0;
    // Both types can be opened for writing and both refuse the grid itself; they differ in that
    // only GFILE_gridcode accepts the file information.
    const struct {
        int type, putinfo;
    } cases[] = {{GFILE_text4, -1}, {GFILE_gridcode, 0}};
    for (const auto &c : cases) {
        int type = c.type;
        int fd = GRD_open("out.x", 1, &type);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GRD_putinfo(fd, &info), c.putinfo);
        EXPECT_EQ(GRD_write(fd, &g.rep, 0, &num), -1);
        EXPECT_EQ(GRD_close(fd), 0);
    }
    // a record without values is refused by every writer
    int type = GFILE_text;
    int fd = GRD_open("out.grd", 1, &type);
    GRD_report empty{};
    // The domain is a usable one, so the missing value array is the only reason left to refuse
    // this record.
    empty.domain = g.rep.domain;
    EXPECT_EQ(GRD_write(fd, &empty, 0, &num), -1);
    EXPECT_EQ(GRD_write(fd, nullptr, 0, &num), -1);
    GRD_close(fd);
    EXPECT_EQ(zemtest::read_file("out.grd"), "");
}

// A grid file that does not fit the disk (here a file size limit) is not
// left behind, and a good earlier file of the name stays; the run ends
// with the output-failure status.
TEST(GridWrite, FullDiskLeavesNoGridFile)
{
    const int types[] = {GFILE_oldtext, GFILE_text, GFILE_binary, GFILE_cdf};
    for (int type : types) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (earlier ? " over an earlier file" : ""));
            std::string dir = zemtest::enter_scratch_dir();
            if (earlier) zemtest::write_file("out.grd", "earlier grids\n");
            // The size limit holds for a whole process and ZEM_exit ends it, so both are confined
            // to a child.
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                // The 100 by 100 grid has 10000 values, which pass 8192 octets even at one octet
                // each.
                struct rlimit rl = {8192, 8192};
                setrlimit(RLIMIT_FSIZE, &rl);
                TestGrid g(PROJ_latlon, 100, 100);
                int t = type, num = 0;
                int fd = GRD_open("out.grd", 1, &t);
                GRD_info info{};
                DATE_init(&info.date);
                info.max_x = info.max_y = 100;
                GRD_putinfo(fd, &info);
                GRD_write(fd, &g.rep, 0, &num);
                // Output may be buffered, so a failed write can go unseen until the close. The
                // results of the two calls above are therefore ignored and the close must report
                // -1.
                std::string closed = std::to_string(GRD_close(fd));
                std::fprintf(stderr, "closed %s\n", closed.c_str());
                // The child asks for status 0, yet the parent expects ZEM_STATUS_OUTPUT: the
                // earlier output failure has to win over the requested status.
                ZEM_exit(0);
            });
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
            EXPECT_NE(r.err.find("closed -1"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Unable to write out.grd"), std::string::npos) << r.err;
            EXPECT_EQ(zemtest::read_file("out.grd"), earlier ? "earlier grids\n" : "");
            // read_file gives "" for a missing file as well as an empty one, so existence is
            // checked separately. The directory listing below also shows that no temporary file
            // remains.
            EXPECT_EQ(access("out.grd", F_OK) == 0, earlier);
            EXPECT_EQ(zemtest::run("ls -A " + dir), earlier ? "out.grd\n" : "");
        }
    }
}

TEST(GridFormat, OnlyOneFloatConversionIsAccepted)
{
    zemtest::enter_scratch_dir();
    // (format set, text written for the value 1.5; "" keeps the previous)
    const struct {
        // Row order matters: a refused format keeps the one before it, so the rows after "%8.2f"
        // repeat its output until "%-6.1e" is accepted. That one needs seven characters for
        // 1.5e+00, so its width of 6 adds no padding.
        const char *fmt;
        const char *written;
    } cases[] = {
        {"%8.2f", "    1.50\n"},
        {"%s", "    1.50\n"},        // would read a text pointer
        {"%d", "    1.50\n"},
        {"%f %f", "    1.50\n"},     // two values
        {"%n", "    1.50\n"},
        {"%*f", "    1.50\n"},
        {"%lf", "    1.50\n"},
        {"%123f", "    1.50\n"},
        {"plain", "    1.50\n"},     // no value at all
        {"v=%-6.1e%%", "v=1.5e+00%\n"},
        {"%+G", "+1.5\n"},
        {"", "1.50000000e+00\n"},     // default restored
        {"%E", "1.500000E+00\n"},
    };
    for (const auto &c : cases) {
        // The result is 0 for refused formats too, so only the written text shows which format is
        // in force.
        EXPECT_EQ(GRD_set_format(c.fmt), 0);
        TestGrid g(PROJ_latlon, 1, 1);
        int type = GFILE_oldtext, num = 0;
        int fd = GRD_open("out.grd", 1, &type);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(GRD_write(fd, &g.rep, 0, &num), 0);
        GRD_close(fd);
        std::string text = zemtest::read_file("out.grd");
        // Only the end of the file is compared, because the value follows the record's other text.
        EXPECT_TRUE(text.ends_with(c.written)) << c.fmt << ": " << text;
    }
}

TEST(GridIndex, OpenedOnlyForGribSlotsWhenSwitchedOn)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("gfs.idx", "0 / 96 3 120 100 500 11\n");
    int type = 0;
    int own = GRD_open(zemtest::fixture("grid/gfs_t500.zgrd").c_str(), 0, &type);
    type = 0;
    int grib = GRD_open(gfs_grib2, 0, &type);
    ASSERT_GE(grib, 0);
    EXPECT_EQ(type, GFILE_grib);
    // The index file exists, so this refusal comes from the slot being a text one.
    EXPECT_EQ(GRD_hdr_open(own, "gfs.idx"), -1);
    EXPECT_EQ(GRD_hdr_open(grib, ""), -1);
    EXPECT_EQ(GRD_hdr_open(grib, "missing.idx"), -1);
    // The same call on the same slot and file fails while the switch is off and succeeds once it
    // is on, so the switch alone decides.
    GRD_use_hdr_file(0);
    EXPECT_EQ(GRD_hdr_open(grib, "gfs.idx"), -1);
    GRD_use_hdr_file(1);
    EXPECT_EQ(GRD_hdr_open(grib, "gfs.idx"), 0);
    EXPECT_NE(GRD_get_gfile(grib)->hfile, nullptr);
    EXPECT_EQ(GRD_close(grib), 0);
    EXPECT_EQ(GRD_close(own), 0);
}

TEST(GridPositions, SetposMovesGribSlotsOnly)
{
    int type = 0;
    int own = GRD_open(zemtest::fixture("grid/gfs_t500.zgrd").c_str(), 0, &type);
    // The -1 is a marker: GRD_setpos returns 1 for this text slot as well, and only the unchanged
    // marker and num show that nothing moved.
    GRD_set_new_pos(own, -1);
    EXPECT_EQ(GRD_setpos(own, 500, 4), 1);
    EXPECT_EQ(GRD_get_new_pos(own), -1);
    EXPECT_EQ(GRD_get_gfile(own)->num, 0);

    type = 0;
    int grib = GRD_open(gfs_grib2, 0, &type);
    EXPECT_EQ(GRD_setpos(grib, 500, 4), 1);
    EXPECT_EQ(GRD_get_new_pos(grib), 500);
    EXPECT_EQ(GRD_get_new_pos(own), -1);   // each slot keeps its own
    EXPECT_EQ(GRD_get_gfile(grib)->num, 4);
    EXPECT_EQ(std::ftell(GRD_get_gfile(grib)->file), 500);

    // the header copy starts at the current product and leaves the file there
    GRD_set_cur_pos(grib, 0);
    char header[GRD_HEADER_LEN];
    EXPECT_EQ(GRD_get_header(grib, header), 0);
    EXPECT_EQ(std::string(header, 4), "GRIB");
    EXPECT_EQ(std::ftell(GRD_get_gfile(grib)->file), 0);
    GRD_close(grib);
    GRD_close(own);
}

TEST(GridNetcdf, OpensForReadingAndCreatesForWriting)
{
    zemtest::enter_scratch_dir();
    int type = 0;
    int fd = GRD_open(zemtest::fixture("grid/small.nc").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(type, GFILE_cdf);
    // For netCDF the slot's fd holds the dataset, 0 being a valid number, and the stream pointer
    // stays null.
    EXPECT_GE(GRD_get_gfile(fd)->fd, 0);
    EXPECT_EQ(GRD_get_gfile(fd)->file, nullptr);
    EXPECT_EQ(GRD_rewind(fd), 0);
    EXPECT_EQ(GRD_get_gfile(fd)->cur_var, -1);
    EXPECT_EQ(GRD_close(fd), 0);

    type = GFILE_cdf;
    fd = GRD_open("new.nc", 1, &type);
    ASSERT_GE(fd, 0);
    // No grid was written, yet closing must still leave a file that is recognised as netCDF.
    EXPECT_EQ(GRD_close(fd), 0);
    EXPECT_EQ(GRD_chktype("new.nc"), GFILE_cdf);

    type = GFILE_cdf;
    EXPECT_EQ(GRD_open("no_dir/none.nc", 0, &type), -1);
}

TEST(GridRecord, AllocRefusesUnusableSizes)
{
    // (nx, ny, result)
    const struct {
        int nx, ny, result;
    } cases[] = {
        {3, 2, 1},  {1, 1, 1},      {0, 2, 0},          {2, 0, 0},         {-5, 3, 0},
        {3, -5, 0}, {MISSING, 2, 0}, {100000, 100000, 0}, {65536, 65536, 0},
    };
    for (const auto &c : cases) {
        GRD_report g{};
        DOM_init(&g.domain);
        g.domain.nx = c.nx;
        g.domain.ny = c.ny;
        EXPECT_EQ(GRD_alloc(&g), c.result) << c.nx << " by " << c.ny;
        EXPECT_EQ(g.grid != nullptr, c.result == 1);
        // For 3 by 2 this writes index 5, the last element, so a memory checker would catch an
        // array that is too short.
        if (g.grid) g.grid[c.nx * c.ny - 1] = 1;   // the whole array is there
        g.source = 7;
        // Freeing also works on a record whose allocation was refused, and it resets the source
        // and the domain, not just the array.
        EXPECT_EQ(GRD_free(&g), 0);
        EXPECT_EQ(g.grid, nullptr);
        EXPECT_EQ(g.source, 0);
        EXPECT_EQ(g.domain.nx, MISSING);
    }
}

TEST(GridDispatch, GribSlotsReadThroughTheGribReader)
{
    int type = 0;
    int fd = GRD_open(gfs_grib2, 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    EXPECT_EQ(info.date.month, 1);
    EXPECT_EQ(info.date.day, 10);
    GRD_report g{};
    DOM_init(&g.domain);
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    // At 2.5 degrees a full circle has 360 / 2.5 = 144 longitudes, and pole to pole has 180 / 2.5
    // + 1 = 73 latitudes with both poles counted.
    EXPECT_EQ(g.domain.nx, 144);
    EXPECT_EQ(g.domain.ny, 73);
    EXPECT_NE(g.grid, nullptr);
    GRD_free(&g);
    GRD_close(fd);
}
