// GRID text code: header date, message groups, value groups, tiles and
// row order, wind messages, stepping over several messages, and the
// refusal of damaged messages.
#include <gtest/gtest.h>
#include "testutil.h"
#include "core/child_run.h"
#include "zemgrd.h"

#include <cmath>
#include <string>

namespace {

std::string several()
{
    return zemtest::fixture("grid/several.grid");
}

struct Rec {
    GRD_report r{};
    Rec() { DOM_init(&r.domain); }
    ~Rec() { GRD_free(&r); }
};

int open_grid(const std::string &name)
{
    int type = 0;
    int fd = GRD_open(name.c_str(), 0, &type);
    if (fd < 0 || type != GFILE_gridcode) return -1;
    GRD_info info{};
    DATE_init(&info.date);
    return GRD_getinfo(fd, &info) == 0 ? fd : -1;
}

// One message of the given groups with 15 rows of 19 copies of value.
std::string message(const std::string &groups, const std::string &value, int rows = 15)
{
    std::string m = "GRID " + groups + "\n";
    for (int i = 0; i < rows; i++) {
        m += "00000 00000";
        for (int j = 0; j < 19; j++) m += " " + value;
        m += "\n";
    }
    return m + "7777\n";
}

} // namespace

TEST(GridCode, HeaderGivesTheDate)
{
    int type = 0;
    int fd = GRD_open(several().c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    info.grid_type = 5;
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    EXPECT_EQ(info.date.year, 11);
    EXPECT_EQ(info.date.month, 1);
    EXPECT_EQ(info.date.day, 10);
    EXPECT_EQ(info.date.hour, 12);
    EXPECT_EQ(info.grid_type, 5);   // left as the caller had it
    EXPECT_STREQ(info.datim, "12Z 10 JAN 11");
    GRD_close(fd);
}

TEST(GridCode, ScaledTileMessage)
{
    int fd = open_grid(several());
    ASSERT_GE(fd, 0);
    Rec g;
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    GRD_close(fd);
    EXPECT_EQ(g.r.source, 7);
    EXPECT_EQ(g.r.model, 7);
    EXPECT_EQ(g.r.version, 1);
    EXPECT_EQ(g.r.type, 73);
    EXPECT_EQ(g.r.var, 11);
    EXPECT_EQ(g.r.ltype, 10);
    EXPECT_EQ(g.r.level, 850);
    EXPECT_EQ(g.r.time, 24);
    const Domain &d = g.r.domain;
    EXPECT_EQ(d.proj, PROJ_latlon);
    EXPECT_FLOAT_EQ(d.clat, 55);
    EXPECT_FLOAT_EQ(d.clon, 135);
    EXPECT_FLOAT_EQ(d.dx, 5);
    EXPECT_FLOAT_EQ(d.dy, 5);
    EXPECT_EQ(d.nx, 19);
    EXPECT_EQ(d.ny, 15);
    EXPECT_NE(std::string(g.r.datim), "");
    EXPECT_NE(std::string(g.r.info), "");
    // tile 3 lies north: the first message row (110) is the last array row,
    // the message's '9' row of 000 (the reference) is the first
    EXPECT_NEAR(g.r.grid[14 * 19], 211.0, 1e-4);
    EXPECT_NEAR(g.r.grid[1 * 19 + 5], 212.3, 1e-4);   // message row 13 holds 123
    for (int j = 0; j < 19; j++) EXPECT_NEAR(g.r.grid[j], 200.0, 1e-4);
}

TEST(GridCode, SignDigitsAndFilledRows)
{
    int fd = open_grid(several());
    ASSERT_GE(fd, 0);
    Rec g;
    int num = 1;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    GRD_close(fd);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(g.r.var, 7);
    EXPECT_EQ(g.r.level, 500);
    EXPECT_FLOAT_EQ(g.r.domain.clat, 0);     // tile 7: first message row first
    EXPECT_FLOAT_EQ(g.r.domain.clon, 135);
    for (int j = 0; j < 19; j++) EXPECT_FLOAT_EQ(g.r.grid[j], 123);
    EXPECT_FLOAT_EQ(g.r.grid[19], -50);
    EXPECT_FLOAT_EQ(g.r.grid[19 * 15 - 1], -50);
}

TEST(GridCode, ConsecutiveWindMessages)
{
    int fd = open_grid(several());
    ASSERT_GE(fd, 0);
    // (message, variable, value): u, v, then the plain rule
    const struct {
        int num, var;
        float value;
    } cases[] = {{2, 23, 15}, {3, 24, 0}, {4, 22, 27015}};
    for (const auto &c : cases) {
        Rec g;
        int num = c.num;
        ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
        EXPECT_EQ(g.r.var, c.var) << c.num;
        EXPECT_NEAR(g.r.grid[100], c.value, 1e-3) << c.num;
    }
    // re-reading the v message, and a header read, keep its role
    Rec g;
    int num = 3;
    ASSERT_EQ(GRD_read(fd, &g.r, 1, &num), 0);
    EXPECT_EQ(g.r.var, 24);
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    EXPECT_EQ(g.r.var, 24);
    GRD_close(fd);
}

TEST(GridCode, ScanRereadAndRestart)
{
    int fd = open_grid(several());
    ASSERT_GE(fd, 0);
    Rec g;
    // (number, read kind, result, grid number)
    const struct {
        int num, rep_type, result, type;
    } steps[] = {
        {0, 1, 0, 73}, {1, 1, 0, 77}, {1, 0, 0, 77}, {2, 1, 0, 75}, {3, 1, 0, 75},
        {4, 1, 0, 75}, {5, 1, -1, 0}, {1, 0, 0, 77}, {0, 0, 0, 73}, {4, 0, 0, 75},
    };
    for (const auto &s : steps) {
        int num = s.num;
        int res = GRD_read(fd, &g.r, s.rep_type, &num);
        EXPECT_EQ(res, s.result) << s.num;
        if (res != 0) continue;
        EXPECT_EQ(g.r.type, s.type) << s.num;
        if (s.rep_type == 0) {
            EXPECT_EQ(num, s.num);
        }
    }
    GRD_close(fd);
}

TEST(GridCode, TilesOutsideTheTwelve)
{
    zemtest::enter_scratch_dir();
    for (const char *tile : {"07000", "07013", "07999"}) {
        zemtest::write_file("t.grid", message(std::string(tile) + " 00000 00000 11100 44444 10000 23000", "100"));
        int fd = open_grid("t.grid");
        ASSERT_GE(fd, 0);
        Rec g;
        g.r.domain.nx = g.r.domain.ny = 2;
        ASSERT_EQ(GRD_alloc(&g.r), 1);
        int num = 0;
        EXPECT_EQ(GRD_read(fd, &g.r, 1, &num), 0) << tile;   // a description without values
        EXPECT_EQ(g.r.domain.nx, MISSING);
        EXPECT_EQ(g.r.grid, nullptr);   // the old array is released with the old domain
        g.r.domain.nx = g.r.domain.ny = 2;
        ASSERT_EQ(GRD_alloc(&g.r), 1);
        EXPECT_EQ(GRD_read(fd, &g.r, 0, &num), -1) << tile;
        EXPECT_EQ(g.r.grid, nullptr) << tile;
        GRD_close(fd);
    }
}

TEST(GridCode, DamagedMessagesAreRefused)
{
    zemtest::enter_scratch_dir();
    const std::string id = "07005 00000 00000 11100 44444 10000 ";
    // (what, file text): each read with values gives -1 and no array
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"width 0", message(id + "20000", "100")},
        {"width 1", message(id + "21000", "1")},
        {"width 9", message(id + "29000", "123456789")},
        {"no width group", message("07005 00000 00000 11100 44444 10000", "100")},
        {"short group", message(id + "23000", "12")},
        {"long group", message(id + "23000", "1234")},
        {"letters", message(id + "23000", "1x3")},
        {"missing rows", message(id + "23000", "100", 7)},
        {"no rows at all", "GRID " + id + "23000\n7777\n"},
        {"cut in word 1", "GRID 07\n"},
        {"cut in the groups", "GRID 07005 00000\n"},
        {"a group too short to hold its code", message("07005 00000 00000 1 44444 10000 23000", "100")},
        {"a time group too short", message("07005 00000 00000 11100 8 44444 10000 23000", "100")},
    };
    for (const auto &c : cases) {
        zemtest::write_file("d.grid", c.text);
        int fd = open_grid("d.grid");
        if (fd < 0) continue;   // a header that ends early is refused already
        Rec g;
        int num = 0;
        EXPECT_EQ(GRD_read(fd, &g.r, 0, &num), -1) << c.what;
        EXPECT_EQ(g.r.grid, nullptr) << c.what;
        GRD_close(fd);
    }
}

TEST(GridCode, MessageAfterADamagedOneIsStillFound)
{
    zemtest::enter_scratch_dir();
    const std::string id = "07005 00000 00000 11100 44444 10000 23000";
    zemtest::write_file("two.grid", message(id, "100", 3) + message(id, "105"));
    int fd = open_grid("two.grid");
    ASSERT_GE(fd, 0);
    Rec g;
    int num = 0;
    EXPECT_EQ(GRD_read(fd, &g.r, 0, &num), -1);
    num = 1;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    EXPECT_FLOAT_EQ(g.r.grid[0], 105);
    GRD_close(fd);
}

TEST(GridCode, IdentificationGroups)
{
    zemtest::enter_scratch_dir();
    // (groups after words 1-3, then variable, level type, level, time); the
    // record held variable 99, level type 98 and level 97 before the read
    const struct {
        const char *groups;
        int var, ltype, level, time;
    } cases[] = {
        {"10700 25000 80012", 7, 10, 500, 12},
        {"31000", 99, 13, 100, 0},             // '3': level type 13
        {"30000", 99, 12, 0, 0},               // '3' with level 0: type 12
        {"61101 71012 00000", 99, 98, 97, 0},  // '0' skipped, no time group: 0
    };
    for (const auto &c : cases) {
        zemtest::write_file("i.grid", message(std::string("07005 00000 00000 ") + c.groups +
                                                  " 44444 10000 23000", "100"));
        int fd = open_grid("i.grid");
        ASSERT_GE(fd, 0) << c.groups;
        Rec g;
        g.r.var = 99;
        g.r.ltype = 98;
        g.r.level = 97;
        int num = 0;
        ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0) << c.groups;
        EXPECT_EQ(g.r.var, c.var) << c.groups;
        EXPECT_EQ(g.r.ltype, c.ltype) << c.groups;
        EXPECT_EQ(g.r.level, c.level) << c.groups;
        EXPECT_EQ(g.r.time, c.time) << c.groups;
        EXPECT_FLOAT_EQ(g.r.grid[0], 100) << c.groups;
        GRD_close(fd);
    }
}

// A group of a message that is not five digits (a character more, a
// letter for a digit, a decimal point, cut), a reference that is no
// number, a value group garbled, a NUL byte, a line past the limit, a last
// line without its newline: the message is named with the file and the
// line, not read, and the run ends with the damaged-input status; the
// message after it reads as ever.  The clean message reads with 0.
TEST(GridCode, DamagedGroupsAreNamedWithFileAndLine)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string id = "07005 00000 00000 11100 44444 10000 23000";
    const std::string good = message(id, "105");
    const struct {
        const char *what;
        std::string first;   // the first message of the file
        std::string named;   // after "GRD_read: d.grid: ", empty for none
    } rows[] = {
        {"clean", message(id, "100"), ""},
        {"word 1 with a character more", message("07003x 00000 00000 11100 44444 10000 23000", "100"),
         "line 1: Bad GRID code group: \"07003x\""},
        {"word 1 with a decimal point", message("07003..1 00000 00000 11100 44444 10000 23000", "100"),
         "line 1: Bad GRID code group: \"07003..1\""},
        {"word 1 with a letter for a digit", message("O7003 00000 00000 11100 44444 10000 23000", "100"),
         "line 1: Bad GRID code group: \"O7003\""},
        {"a level group with a character more", message("07005 00000 00000 11100 285000 44444 10000 23000", "100"),
         "line 1: Bad GRID code group: \"285000\""},
        {"a width group cut", message("07005 00000 00000 11100 44444 10000 2300", "100"),
         "line 1: Bad GRID code group: \"2300\""},
        {"a reference with a decimal comma", message("07005 00000 00000 11100 44444 10000 23000 31000 2,5", "100"),
         "line 1: Not a number: \"2,5\""},
        {"a reference not finite", message("07005 00000 00000 11100 44444 10000 23000 31000 1e999", "100"),
         "line 1: Not a number: \"1e999\""},
        {"a value with a letter", message(id, "1O0"), "line 2: Bad GRID code value in row 1: \"1O0\""},
        {"a value split by a blank", message(id, "1 0"), "line 2: Bad GRID code value in row 1: \"1\""},
        {"a NUL byte in a row", std::string(message(id, "100")).replace(50, 1, std::string(1, '\0')),
         "line 2: NUL byte in the line"},
        {"a line past the limit", message(id, "100").insert(50, std::string(5000, '1')),
         "line 2: Line longer than 4096 characters"},
        {"CR line ends", [&] {
             std::string m = message(id, "100"), crlf;
             for (char ch : m) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
             return crlf;
         }(), ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("d.grid", row.first + good);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            RES_put("file_path", ZEM_DATA_DIR);   /* the tables the labels are made from */
            const int fd = open_grid("d.grid");
            for (int n = 0; n < 2; n++) {
                Rec g;
                int num = n;
                const int got = GRD_read(fd, &g.r, 1, &num);
                num = n;
                const int values = got == 0 ? GRD_read(fd, &g.r, 0, &num) : got;
                std::printf("%d %d %g\n", got, values, g.r.grid ? g.r.grid[0] : -1.0);
            }
            GRD_close(fd);
            ZEM_exit(0);
        });
        const bool clean = row.named.empty();
        EXPECT_EQ(r.status, clean ? 0 : ZEM_STATUS_DAMAGED) << r.err;
        EXPECT_EQ(r.err, clean ? "" : "GRD_read: d.grid: " + row.named + "\n");
        const bool header_whole = clean || row.named.find("row") != std::string::npos ||
                                  row.named.find("NUL") != std::string::npos ||
                                  row.named.find("longer") != std::string::npos;
        EXPECT_EQ(r.out, std::string(clean ? "0 0 100\n" : header_whole ? "0 -1 -1\n" : "-1 -1 -1\n") + "0 0 105\n");
    }

    // the last line without its newline: named, the message before it read
    zemtest::write_file("e.grid", good + good.substr(0, good.size() - 1));
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        RES_put("file_path", ZEM_DATA_DIR);
        const int fd = open_grid("e.grid");
        Rec g;
        int num = 0;
        std::printf("%d", GRD_read(fd, &g.r, 0, &num));
        num = 1;
        std::printf(" %d\n", GRD_read(fd, &g.r, 0, &num));
        GRD_close(fd);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.out, "0 -1\n");
    EXPECT_EQ(r.err, "GRD_read: e.grid: line 34: Last line without its newline\n");
}
