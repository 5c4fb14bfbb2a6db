// Own grid files: record layout, projection tokens, text, binary and
// external values, the read protocol over several records, writing, and
// the refusal of damaged records.
#include <gtest/gtest.h>

#include "core/child_run.h"
#include "core_int.h"
#include "testutil.h"
#include "zemgrd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// n text values 0, 1, 2 ... one per line.
std::string values(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += std::to_string(i) + "\n";
    return s;
}

// Owns a record's values for the test's lifetime.
struct Rec {
    GRD_report r{};
    Rec() { DOM_init(&r.domain); }
    ~Rec() { GRD_free(&r); }
};

// Opens name for reading with detection and reads its header.
int open_read(const std::string &name, GRD_info *info = nullptr)
{
    int type = 0;
    int fd = GRD_open(name.c_str(), 0, &type);
    if (fd < 0) return fd;
    GRD_info local{};
    DATE_init(&local.date);
    if (GRD_getinfo(fd, info ? info : &local) < 0) {
        GRD_close(fd);
        return -1;
    }
    return fd;
}

// Reads product num of a file (with values unless rep_type says otherwise).
int read_product(const std::string &name, int num, GRD_report *rep, int rep_type = 0)
{
    int fd = open_read(name);
    if (fd < 0) return -2;
    int res = GRD_read(fd, rep, rep_type, &num);
    GRD_close(fd);
    return res;
}

// The grid written by every writer test: a 4 by 3 Lambert grid.
void fill_grid(GRD_report *g)
{
    DOM_init(&g->domain);
    g->domain.proj = PROJ_lamb;
    g->domain.plat = 25;
    g->domain.plon = -95;
    g->domain.param[0] = 25;
    g->domain.param[1] = 25;
    g->domain.param[2] = 1;
    g->domain.clat = 40;
    g->domain.clon = -100;
    g->domain.dx = g->domain.dy = 0.8127f;
    g->domain.nx = 4;
    g->domain.ny = 3;
    g->source = 7;
    g->version = 2;
    g->model = 89;
    g->type = 211;
    g->ltype = 100;
    g->level = 500;
    g->time = 24;
    g->var = 7;
    snprintf(g->units, sizeof(g->units), "geo m");
    snprintf(g->datim, sizeof(g->datim), "12Z 10 JAN 11");
    snprintf(g->info, sizeof(g->info), "500 MB HEIGHT");
    ASSERT_EQ(GRD_alloc(g), 1);
    for (int i = 0; i < 12; i++) g->grid[i] = 5000.25f + 10 * i;
    g->grid[5] = -9999;
}

} // namespace

TEST(OwnRead, DescriptorAndLambertToken)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("lc.grd", std::string("ZEMGRID\n12Z 10 JAN 11\n2-500 MB HEIGHT\n"
                                              "7 2 89 211 100 500 24 7:gpm\n"
                                              "LC:25:-95:25:25:1 40 -100 0.8127 0.8127 93 65\n") +
                                      values(93 * 65));
    Rec g;
    ASSERT_EQ(read_product("lc.grd", 0, &g.r), 0);
    EXPECT_EQ(g.r.source, 7);
    EXPECT_EQ(g.r.version, 2);
    EXPECT_EQ(g.r.model, 89);
    EXPECT_EQ(g.r.type, 211);
    EXPECT_EQ(g.r.ltype, 100);
    EXPECT_EQ(g.r.level, 500);
    EXPECT_EQ(g.r.time, 24);
    EXPECT_EQ(g.r.var, 7);
    EXPECT_STREQ(g.r.units, "gpm");
    EXPECT_STREQ(g.r.datim, "12Z 10 JAN 11");
    EXPECT_STREQ(g.r.info, "500 MB HEIGHT");
    const Domain &d = g.r.domain;
    EXPECT_EQ(d.proj, PROJ_lamb);
    EXPECT_FLOAT_EQ(d.plat, 25);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.param[0], 25);
    EXPECT_FLOAT_EQ(d.param[1], 25);
    EXPECT_FLOAT_EQ(d.clat, 40);
    EXPECT_FLOAT_EQ(d.clon, -100);
    EXPECT_FLOAT_EQ(d.dx, 0.8127f);
    EXPECT_EQ(d.nx, 93);
    EXPECT_EQ(d.ny, 65);
    ASSERT_NE(g.r.grid, nullptr);
    EXPECT_FLOAT_EQ(g.r.grid[93 * 65 - 1], 93 * 65 - 1);
}

TEST(OwnRead, VersionLinesAndProjectionForms)
{
    zemtest::enter_scratch_dir();
    // (version line and projection line, then what the record reads as)
    const struct {
        const char *lines;
        int version;
        const char *info;
        int proj;
        float clat, clon, dx, dy, plon;
        int nx, ny;
    } cases[] = {
        {"HEIGHT 500-MB\nLL 10 20 2.5 2.5 2 2\n", 0, "HEIGHT 500-MB", PROJ_latlon, 10, 20, 2.5, 2.5, 20, 2, 2},
        {"1-OLD PS\n60 105 1.905 2 2\n", 1, "OLD PS", PROJ_pstereo, 60, -105, 1.905f, 1.905f, MISSING, 2, 2},
        {"0-PS BARE\nPS 60 -105 1.9 1.9 2 2\n", 0, "PS BARE", PROJ_pstereo, 60, -105, 1.9f, 1.9f, -105, 2, 2},
        {"0-PS LON\nPS:-80 60 -105 1.9 1.9 2 2\n", 0, "PS LON", PROJ_pstereo, 60, -105, 1.9f, 1.9f, -80, 2, 2},
        {"0-LL LON\nLL:180 0 0 1 1 2 2\n", 0, "LL LON", PROJ_latlon, 0, 0, 1, 1, 180, 2, 2},
        {"1-WEST LL\nLL 0 100 1 1 2 2\n", 1, "WEST LL", PROJ_latlon, 0, -100, 1, 1, -100, 2, 2},
        {"0-MERC\nME 10 20 1 2 2 2\n", 0, "MERC", PROJ_merc, 10, 20, 1, 2, MISSING, 2, 2},
        {"0-LC ONE\nLC:-95 40 -100 1 1 2 2\n", 0, "LC ONE", PROJ_lamb, 40, -100, 1, 1, -95, 2, 2},
        {"0-LC EMPTY\nLC: 40 -100 1 1 2 2\n", 0, "LC EMPTY", PROJ_lamb, 40, -100, 1, 1, MISSING, 2, 2},
    };
    for (const auto &c : cases) {
        zemtest::write_file("v.grd", std::string("12Z 10 JAN 11\n") + c.lines + values(4));
        Rec g;
        ASSERT_EQ(read_product("v.grd", 0, &g.r), 0) << c.lines;
        EXPECT_EQ(g.r.version, c.version) << c.lines;
        EXPECT_STREQ(g.r.info, c.info);
        EXPECT_EQ(g.r.source, 1);
        EXPECT_EQ(g.r.model, 1);
        EXPECT_EQ(g.r.var, 0);
        const Domain &d = g.r.domain;
        EXPECT_EQ(d.proj, c.proj) << c.lines;
        EXPECT_FLOAT_EQ(d.clat, c.clat) << c.lines;
        EXPECT_FLOAT_EQ(d.clon, c.clon) << c.lines;
        EXPECT_FLOAT_EQ(d.dx, c.dx) << c.lines;
        EXPECT_FLOAT_EQ(d.dy, c.dy) << c.lines;
        EXPECT_FLOAT_EQ(d.plon, c.plon) << c.lines;
        EXPECT_EQ(d.nx, c.nx);
        EXPECT_EQ(d.ny, c.ny);
        EXPECT_FLOAT_EQ(g.r.grid[3], 3);
    }
}

TEST(OwnRead, UnitsWordBeforeTheProjection)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("u.grd", "12Z 10 JAN 11\n2-T\n7 2 96 1 100 500 0 11\n:degC\nLL 0 0 1 1 1 2\n1\n2\n");
    Rec g;
    ASSERT_EQ(read_product("u.grd", 0, &g.r), 0);
    EXPECT_STREQ(g.r.units, "degC");
    EXPECT_FLOAT_EQ(g.r.grid[1], 2);
}

TEST(OwnRead, ExternalValuesInTheOrdersGiven)
{
    zemtest::enter_scratch_dir();
    // 3 by 2 grid; file rows hold 10 11 12 / 20 21 22 after a 4-octet offset
    zemtest::write_file("vals.txt", "XXXX10 11 12\n20 21 22\n");
    float bin[6] = {10, 11, 12, 20, 21, 22};
    zemtest::write_file("vals.bin", "PAD!" + std::string(reinterpret_cast<char *>(bin), sizeof(bin)));
    const struct {
        const char *line;
        float expect[6];
    } cases[] = {
        {"A vals.txt 4 1 1", {10, 11, 12, 20, 21, 22}},
        {"A vals.txt 4 1 0", {20, 21, 22, 10, 11, 12}},   // south first: last row upward
        {"A vals.txt 4 0 1", {12, 11, 10, 22, 21, 20}},   // east to west
        {"B vals.bin 4 1 0", {20, 21, 22, 10, 11, 12}},
    };
    for (const auto &c : cases) {
        zemtest::write_file("e.grd", std::string("ZEMGRID\n12Z 10 JAN 11\n4-EXT\n7 4 96 1 100 500 0 11\n"
                                                 "LL 0 0 1 1 3 2\n") + c.line + "\n");
        Rec g;
        ASSERT_EQ(read_product("e.grd", 0, &g.r), 0) << c.line;
        EXPECT_EQ(g.r.version, 4);
        for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(g.r.grid[i], c.expect[i]) << c.line << " " << i;
    }
}

TEST(OwnRead, ExternalValueFileFailures)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("short.txt", "1 2 3\n");
    // (external-data line): each read with values gives -1 and no array
    const char *lines[] = {
        "A missing.txt 0 1 1",
        "A |touch${IFS}ran_command 0 1 1",   // a plain file name, never a command
        "A short.txt 0 1 1",            // ends early
        "A short.txt 999 1 1",          // offset past the end
        "A short.txt -4 1 1",
        "A short.txt",                  // too few words
        "A - 0 1 1",                    // not standard input either
    };
    for (const char *line : lines) {
        zemtest::write_file("e.grd", std::string("ZEMGRID\n12Z 10 JAN 11\n4-EXT\n7 4 96 1 100 500 0 11\n"
                                                 "LL 0 0 1 1 3 2\n") + line + "\n");
        Rec g;
        EXPECT_EQ(read_product("e.grd", 0, &g.r), -1) << line;
        EXPECT_EQ(g.r.grid, nullptr) << line;
    }
    EXPECT_FALSE(FILE_exist("ran_command"));
}

TEST(OwnRead, DamagedRecordsEndTheScan)
{
    zemtest::enter_scratch_dir();
    const std::string head = "ZEMGRID\n12Z 10 JAN 11\n2-T\n7 2 96 1 100 500 0 11\n";
    // (projection line and values): every one refused with -1 and no array
    const struct {
        const char *what;
        std::string body;
    } cases[] = {
        {"values end early", "LL 0 0 1 1 3 2\n1\n2\n3\n"},
        {"value not a number", "LL 0 0 1 1 3 2\n1\n2\nabc\n4\n5\n6\n"},
        {"nx zero", "LL 0 0 1 1 0 2\n"},
        {"ny negative", "LL 0 0 1 1 3 -2\n1\n"},
        {"product overflows", "LL 0 0 1 1 100000 100000\n1\n"},
        {"size beyond int", "LL 0 0 1 1 9999999999 1\n1\n"},
        {"too few numbers", "LC: 40 -100\n1\n"},
        {"no projection", ""},
        {"bare form cut", "60 105 1.9\n1\n"},
        {"unknown token", "XY 0 0 1 1 1 1\n1\n"},
    };
    for (const auto &c : cases) {
        zemtest::write_file("d.grd", head + c.body);
        Rec g;
        EXPECT_EQ(read_product("d.grd", 0, &g.r), -1) << c.what;
        EXPECT_EQ(g.r.grid, nullptr) << c.what;
        Rec h;
        EXPECT_EQ(read_product("d.grd", 0, &h.r, 1), -1) << c.what << " (header read)";
    }

    // binary records: the size decides how far a header read skips, so a
    // bad or cut one must end the scan rather than move the file back or
    // past its end; a good record after it is never reached
    const std::string head3 = "ZEMGRID\n12Z 10 JAN 11\n3-T\n7 3 96 1 100 500 0 11\n";
    const std::string good = "12Z 11 JAN 11\n3-T\n7 3 96 1 100 500 0 11\nLL 0 0 1 1 1 1\n" +
                             std::string("\x3f\xc0\x00\x00\n", 5);
    const struct {
        const char *what;
        std::string body;
    } binary[] = {
        {"values end early", "LL 0 0 1 1 3 2\n" + std::string(8, '\x41')},
        {"nx negative", "LL 0 0 1 1 -3 2\n"},
        {"ny zero", "LL 0 0 1 1 3 0\n"},
        {"product overflows", "LL 0 0 1 1 65536 65536\n"},
    };
    for (const auto &c : binary) {
        zemtest::write_file("b.grd", head3 + c.body + (c.what[0] == 'v' ? "" : good));
        for (int rep_type : {0, 1}) {
            Rec g;
            EXPECT_EQ(read_product("b.grd", 0, &g.r, rep_type), -1) << c.what << " " << rep_type;
            EXPECT_EQ(g.r.grid, nullptr) << c.what;
            EXPECT_EQ(read_product("b.grd", 1, &g.r, rep_type), -1) << c.what << " " << rep_type;
        }
    }
}

// NaN, infinity and a number no float holds are no number of a text grid:
// damage, as any garbled value; a NaN pattern of a binary grid is missing.
TEST(OwnRead, NotFiniteValuesAreDamageInTextMissingInBinary)
{
    zemtest::enter_scratch_dir();
    for (const char *bad : {"nan", "inf", "-inf", "1e39"}) {
        zemtest::write_file("n.grd", std::string("ZEMGRID\n12Z 10 JAN 11\n2-T\n7 2 96 1 100 500 0 11\n"
                                                 "LL 0 0 1 1 2 1\n+2.5\n") + bad + "\n");
        Rec g;
        EXPECT_EQ(read_product("n.grd", 0, &g.r), -1) << bad;
    }

    // binary values: a NaN pattern is missing too
    unsigned char rec[9] = {0x7f, 0xc0, 0, 0, 0x40, 0x20, 0, 0, '\n'};
    zemtest::write_file("n3.grd", "ZEMGRID\n12Z 10 JAN 11\n3-T\n7 3 96 1 100 500 0 11\nLL 0 0 1 1 2 1\n" +
                                      std::string(reinterpret_cast<char *>(rec), 9));
    Rec b;
    ASSERT_EQ(read_product("n3.grd", 0, &b.r), 0);
    EXPECT_FLOAT_EQ(b.r.grid[0], -9999);
    EXPECT_FLOAT_EQ(b.r.grid[1], 2.5);
}

// Lines longer than their fields (but within the 4,096 characters a line
// holds) are cut to the fields; a line past the limit is damage, named.
// The date line is no field to cut: cut, a label would lose its year
// (TableDamage.OwnGridDateLine).
TEST(OwnRead, LongLinesAreCutToTheirFieldsAndPastTheLimitNamed)
{
    zemtest::enter_scratch_dir();
    std::string longtext(4000, 'D');
    zemtest::write_file("l.grd", "ZEMGRID\n12Z 10 JAN 11" + std::string(4000, ' ') + "\n2-" + longtext +
                                     "\n7 2 96 1 100 500 0 11:" + longtext + "\nLL 0 0 1 1 1 1\n7\n");
    Rec g;
    ASSERT_EQ(read_product("l.grd", 0, &g.r), 0);
    EXPECT_EQ(std::string(g.r.datim), "12Z 10 JAN 11" + std::string(36, ' '));
    EXPECT_EQ(std::string(g.r.info), std::string(69, 'D'));
    EXPECT_EQ(std::string(g.r.units), std::string(14, 'D'));
    EXPECT_FLOAT_EQ(g.r.grid[0], 7);

    const std::string past(4097, 'D');
    zemtest::write_file("p.grd", "ZEMGRID\n12Z 10 JAN 11\n2-" + past + "\n7 2 96 1 100 500 0 11\nLL 0 0 1 1 1 1\n7\n");
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        Rec p;
        std::printf("%d\n", read_product("p.grd", 0, &p.r));
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.out, "-1\n");
    EXPECT_EQ(r.err, "GRD_read: p.grd: line 3: Line longer than 4096 characters\n");
}

TEST(OwnScan, NumbersStepRereadAndRestart)
{
    zemtest::enter_scratch_dir();
    std::string text = "ZEMGRID\n";
    for (int k = 0; k < 3; k++)
        text += "12Z 1" + std::to_string(k) + " JAN 11\n2-GRID " + std::to_string(k) +
                "\n7 2 96 1 100 500 0 " + std::to_string(k + 1) + "\nLL 0 0 1 1 2 1\n" +
                std::to_string(k * 10) + "\n" + std::to_string(k * 10 + 1) + "\n";
    zemtest::write_file("three.grd", text);
    GRD_info info{};
    DATE_init(&info.date);
    int fd = open_read("three.grd", &info);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(info.datim, "12Z 10 JAN 11");
    EXPECT_EQ(info.date.day, 10);
    EXPECT_EQ(info.grid_type, 0);

    Rec g;
    // (number asked, read kind, result, variable, first value or -1 for none)
    const struct {
        int num, rep_type, result, var;
        float first;
    } steps[] = {
        {0, 1, 0, 1, -1}, {1, 1, 0, 2, -1}, {1, 0, 0, 2, 10},   // header scan, re-read with values
        {2, 1, 0, 3, -1}, {3, 1, -1, 0, -1},                    // end of the scan
        {1, 0, 0, 2, 10},                                       // lower number: restart, step to 1
        {0, 0, 0, 1, 0},  {2, 0, 0, 3, 20},                     // jump ahead over a record
        {2, 0, 0, 3, 20},                                       // the current number again
    };
    for (const auto &s : steps) {
        int num = s.num;
        int res = GRD_read(fd, &g.r, s.rep_type, &num);
        EXPECT_EQ(res, s.result) << "number " << s.num;
        if (res != 0) continue;
        EXPECT_EQ(g.r.var, s.var) << "number " << s.num;
        if (s.first >= 0) {
            ASSERT_NE(g.r.grid, nullptr);
            EXPECT_FLOAT_EQ(g.r.grid[0], s.first);
            EXPECT_EQ(num, s.num);
        } else {
            EXPECT_EQ(g.r.grid, nullptr);
        }
    }
    GRD_close(fd);
}

TEST(OwnScan, StandardInputReadsInOrder)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("in.grd", "ZEMGRID\n12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 1 1\n5\n"
                                  "12Z 11 JAN 11\n2-B\n7 2 96 1 100 500 0 2\nLL 0 0 1 1 1 1\n6\n");
    ASSERT_NE(freopen("in.grd", "r", stdin), nullptr);
    int type = 0;
    int fd = GRD_open("", 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    Rec g;
    for (int k = 0; k < 2; k++) {
        int num = k;
        ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
        EXPECT_EQ(num, k);
        EXPECT_EQ(g.r.var, k + 1);
        EXPECT_FLOAT_EQ(g.r.grid[0], 5 + k);
    }
    EXPECT_STREQ(g.r.datim, "12Z 11 JAN 11");
    int num = 2;
    EXPECT_EQ(GRD_read(fd, &g.r, 0, &num), -1);
    GRD_close(fd);
}

// A file cut inside its third record: the two records before the cut are
// read, the third is named with the file, the line where the cut was
// found, its number, where it begins and what is missing, the scan ends
// there, and the run ends with the damaged-input status; a blank last line
// is no record and ends the file as its end does.  On standard input the
// record is named without line and offset.
TEST(OwnScan, RecordsCutShortAreNamedAndEndTheScan)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string rec = "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n5\n6\n";
    const std::string head = "ZEMGRID\n" + rec + rec;
    const std::string third = "12Z 12 JAN 11\n2-C\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n5\n";
    const struct {
        const char *what;
        std::string tail;
        const char *named;   // null: not named
        int line;
    } rows[] = {
        {"a date line alone", third.substr(0, 14), "Record ends after its date line", 14},
        {"no descriptor line", third.substr(0, 18), "Missing descriptor line", 15},
        {"cut before the projection", third.substr(0, 39), "Record ends before its projection", 16},
        {"cut in the values", third, "grid record ends after 1 of 2 values", 18},
        {"a blank last line", "\n", nullptr, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("cut.grd", head + row.tail);
        const int fd = open_read("cut.grd");
        ASSERT_GE(fd, 0);
        testing::internal::CaptureStderr();
        Rec g;
        int got[3];
        for (int n = 0; n < 3; n++) {
            int num = n;
            got[n] = GRD_read(fd, &g.r, 1, &num);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        GRD_close(fd);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got[1], 0);
        EXPECT_EQ(got[2], -1);
        if (row.named) {
            EXPECT_EQ(said, zemtest::cat("GRD_read: cut.grd: line ", std::to_string(row.line), ": ", row.named, "\n"));
        } else {
            EXPECT_EQ(said, "");
        }
    }
    EXPECT_EQ(ZEM_get_status(), ZEM_STATUS_DAMAGED);

    zemtest::write_file("in.grd", head + third.substr(0, 39));
    ASSERT_NE(freopen("in.grd", "r", stdin), nullptr);
    int type = 0;
    const int fd = GRD_open("", 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    DATE_init(&info.date);
    ASSERT_EQ(GRD_getinfo(fd, &info), 0);
    testing::internal::CaptureStderr();
    Rec g;
    int reads = 0;
    for (int n = 0; n < 3; n++) {
        int num = n;
        if (GRD_read(fd, &g.r, 0, &num) == 0) reads++;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GRD_read: standard input: line 16: Record ends before its projection\n");
    EXPECT_EQ(reads, 2);
    GRD_close(fd);
}

// A text grid cut inside its last number ("11775" cut to "11"), or whose
// last line lost its newline, or with a number or code garbled inside a
// record (a NUL byte in a value or the date line included, a decimal
// comma), a value split by a blank ("10363" become "103 3", a line of
// values longer than the others), a line of values far too long, or a
// descriptor or projection line with a word more or less: the record is
// named with the file and the line, is not read, and the run ends with
// the damaged-input status; the records before it read as ever.  The
// library's own writers end every line with a newline.
TEST(OwnRead, CutOrGarbledNumbersAreDamage)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string whole = zemtest::read_file(zemtest::fixture("sound/sfc970.zgrd"));
    ASSERT_EQ(whole.substr(7769, 8), "11775\n11");
    // the 250 mb heights (record 80 on line 642, values 10363 on lines
    // 646 to 649) and the first 256.53 (line 414, in record 51 on line 410)
    const size_t hgt250 = whole.find("12Z 10 JAN 11\n2-250 MB HGT\n");
    const size_t t256 = whole.find("256.53\n");
    ASSERT_EQ(std::count(whole.begin(), whole.begin() + static_cast<long>(hgt250), '\n'), 641);
    ASSERT_EQ(std::count(whole.begin(), whole.begin() + static_cast<long>(t256), '\n'), 413);
    std::string split = whole, nul = whole;
    split.replace(whole.find("10363\n", hgt250), 5, "103 3");
    nul.replace(t256, 6, std::string("25\0" ".53", 6));
    const std::string rec = "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n5\n6\n";
    std::string many = "5";   // a line of 3000 values
    for (int i = 1; i < 3000; i++) many += " 5";
    const struct {
        const char *what;
        std::string text;
        int records;          // read before the damaged one
        std::string named;    // after "GRD_read: d.grd: "
    } rows[] = {
        {"the 200 mb height cut to 11", whole.substr(0, 7777), 85, "line 689: Last line without its newline"},
        {"no newline at the end", "ZEMGRID\n" + rec + rec.substr(0, rec.size() - 1), 1,
         "line 13: Last line without its newline"},
        {"a value garbled", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n5\n6%6\n", 1,
         "line 13: Bad value in grid record: 6%6"},
        {"a code garbled", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 5o0 0 1\nLL 0 0 1 1 2 1\n5\n6\n", 1,
         "line 10: Bad code in the descriptor line: 5o0"},
        {"a size garbled", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1x\n5\n6\n", 1,
         "line 11: Bad projection line: LL 0 0 1 1 2 1x"},
        {"a parameter garbled", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nPS:-8O 0 0 1 1 2 1\n5\n6\n",
         1, "line 11: Bad projection line: PS:-8O 0 0 1 1 2 1"},
        {"a NUL byte in 256.53", nul, 51,
         "line 414: NUL byte in the line"},
        {"10363 split by a blank", split, 80,
         "line 647: Line of 1 field, not 2"},
        {"a value split on the last line", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 3 1\n5\n6\n7 1\n",
         1, "line 14: Line of 2 fields, not 1"},
        {"descriptor codes missing before the units", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n:g\nLL 0 0 1 1 2 1\n5\n6\n", 1,
         "line 10: Line of 0 fields, not 8"},
        {"a NUL byte in the projection word",
         "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\n" + std::string("L\0L 0 0 1 1 2 1\n", 16) + "5\n6\n", 1,
         "line 11: NUL byte in the line"},
        {"a code missing", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0\nLL 0 0 1 1 2 1\n5\n6\n", 1,
         "line 10: Line of 7 fields, not 8"},
        {"units of two words", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1:g pm\nLL 0 0 1 1 2 1\n5\n6\n", 1,
         "line 10: Units of more than one word in the descriptor line: 7 2 96 1 100 500 0 1:g pm"},
        {"a projection number more", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1 1\n5\n6\n",
         1, "line 11: Line of 8 fields, not 7"},
        {"a bare projection cut", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n1-A\n60 105 1.905 1\n5\n6\n", 1,
         "line 10: Line of 4 fields, not 5"},
        {"a decimal comma", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n5\n6,5\n", 1,
         "line 13: Bad value in grid record: 6,5"},
        {"a NUL byte in the date line", "ZEMGRID\n" + rec + std::string("12Z 10\0JAN 11\n", 14) + rec.substr(14), 1,
         "line 8: NUL byte in the line"},
        {"a value line of 3000 values", "ZEMGRID\n" + rec + "12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n" +
             many + "\n6\n", 1, "line 12: Line of 3000 fields, not 1 to 2"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("d.grd", row.text);
        // the values read, then their headers alone: one child for both
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            for (int rep_type : {0, 1}) {
                const int fd = open_read("d.grd");
                Rec g;
                int n = 0;
                for (int num = n; GRD_read(fd, &g.r, rep_type, &num) == 0; num = ++n) {}
                std::printf("%d records\n", n);
                GRD_close(fd);
            }
            ZEM_exit(0);
        });
        const std::string named = "GRD_read: d.grd: " + row.named + "\n";
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
        EXPECT_EQ(r.out, std::to_string(row.records) + " records\n" + std::to_string(row.records) + " records\n");
        EXPECT_EQ(r.err, named + named);
    }

    // written by the library, text and binary: whole, and read back whole
    for (int type : {GFILE_text, GFILE_binary}) {
        Rec g;
        fill_grid(&g.r);
        int t = type, num = 0;
        const int fd = GRD_open("w.grd", 1, &t);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        ASSERT_EQ(GRD_putinfo(fd, &info), 0);
        ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0);
        ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0);
        ASSERT_EQ(GRD_close(fd), 0);
        EXPECT_EQ(zemtest::read_file("w.grd").back(), '\n') << type;
        const int status = ZEM_get_status();
        Rec back;
        EXPECT_EQ(read_product("w.grd", 1, &back.r), 0) << type;
        EXPECT_FLOAT_EQ(back.r.grid[11], g.r.grid[11]) << type;
        EXPECT_EQ(ZEM_get_status(), status) << type;
    }
}

namespace {

// dravik's sounding at 40N 90W, 12 hours, from file of the folder dir,
// its tables printed; the output, the wait status in *status.
std::string dravik_sounding(const std::string &dir, const char *file, int *status)
{
    return zemtest::run("cd " + zemtest::shell_word(dir) + " && env -i PATH=/usr/bin:/bin TZ=UTC " +
                            "ASAN_OPTIONS=detect_leaks=0 zemfile=" + zemtest::shell_word(zemtest::data_path("")) + " " +
                            zemtest::shell_word(ZEM_BINARY_DIR "/dravik") + " -ba -me out2 -pl none -id 40.0,-90.0 -ft h12 @" +
                            file + " 2>&1",
                        status);
}

} // namespace

// dravik on the text grid cut inside its 200 mb height (the value 11775
// cut to "11"): the cut record is named, no 200 mb height is made of the
// cut value, and the run ends with the damaged-input status; the whole
// file gives the height as written.
TEST(OwnRead, DravikOnACutTextGridEnds13)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string whole = zemtest::read_file(zemtest::fixture("sound/sfc970.zgrd"));
    zemtest::write_file("c.zgrd", whole.substr(0, 7777));
    zemtest::write_file("w.zgrd", whole);
    int status = 0;
    const std::string cut = dravik_sounding(dir, "c.zgrd", &status);
    ASSERT_TRUE(WIFEXITED(status)) << cut;
    EXPECT_EQ(WEXITSTATUS(status), ZEM_STATUS_DAMAGED) << cut;
    EXPECT_NE(cut.find("GRD_read: c.zgrd: line 689: Last line without its newline"),
              std::string::npos) << cut;
    EXPECT_EQ(cut.find(" 8834 "), std::string::npos) << cut;
    const std::string good = dravik_sounding(dir, "w.zgrd", &status);
    EXPECT_EQ(status, 0) << good;
    EXPECT_NE(good.find(" 11775 "), std::string::npos) << good;
}

TEST(OwnFixture, GfsTemperatureAt500)
{
    GRD_info info{};
    DATE_init(&info.date);
    int fd = open_read(zemtest::fixture("grid/gfs_t500.zgrd"), &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.date.year % 100, 11);
    EXPECT_EQ(info.date.month, 1);
    EXPECT_EQ(info.date.day, 10);
    EXPECT_EQ(info.date.hour, 12);
    Rec g;
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    GRD_close(fd);
    const Domain &d = g.r.domain;
    EXPECT_EQ(d.proj, PROJ_latlon);
    EXPECT_EQ(d.nx, 144);
    EXPECT_EQ(d.ny, 73);
    EXPECT_FLOAT_EQ(d.dx, 2.5);
    EXPECT_FLOAT_EQ(d.dy, 2.5);
    EXPECT_FLOAT_EQ(d.clat, 0);
    EXPECT_FLOAT_EQ(d.clon, 178.75);
    EXPECT_NEAR(g.r.grid[0], 228.8, 1e-3);                 // 90N 0E
    EXPECT_NEAR(g.r.grid[20 * 144 + 102], 258.9, 1e-3);    // 40N 105W
    double sum = 0;
    float lo = 1e9, hi = -1e9;
    for (int i = 0; i < 144 * 73; i++) {
        sum += g.r.grid[i];
        lo = std::fmin(lo, g.r.grid[i]);
        hi = std::fmax(hi, g.r.grid[i]);
    }
    EXPECT_NEAR(lo, 223.7, 1e-3);
    EXPECT_NEAR(hi, 273.6, 1e-3);
    EXPECT_NEAR(sum / (144 * 73), 252.523, 1e-3);
}

TEST(OwnWrite, TextAndBinaryReadBackTheSameGrid)
{
    zemtest::enter_scratch_dir();
    for (int type : {GFILE_text, GFILE_binary, GFILE_oldtext}) {
        Rec src;
        fill_grid(&src.r);
        int t = type, num = 0;
        int fd = GRD_open("w.grd", 1, &t);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        ASSERT_EQ(GRD_putinfo(fd, &info), 0);
        ASSERT_EQ(GRD_write(fd, &src.r, 0, &num), 0);
        ASSERT_EQ(GRD_write(fd, &src.r, 0, &num), 0);
        GRD_close(fd);
        EXPECT_STREQ(src.r.units, "geo_m");   // blanks become '_' in the record too

        EXPECT_EQ(GRD_chktype("w.grd"), type == GFILE_oldtext ? GFILE_oldtext : GFILE_text);
        std::string text = zemtest::read_file("w.grd");
        EXPECT_NE(text.find(type == GFILE_binary ? "\n3-500 MB HEIGHT\n" : "\n2-500 MB HEIGHT\n"),
                  std::string::npos);
        for (int k = 0; k < 2; k++) {
            Rec back;
            ASSERT_EQ(read_product("w.grd", k, &back.r), 0) << type;
            EXPECT_EQ(back.r.version, 2);   // the descriptor's, not the record form's
            EXPECT_STREQ(back.r.datim, src.r.datim);
            EXPECT_STREQ(back.r.info, src.r.info);
            EXPECT_STREQ(back.r.units, "geo_m");
            EXPECT_EQ(back.r.model, 89);
            EXPECT_EQ(back.r.type, 211);
            EXPECT_EQ(back.r.var, 7);
            EXPECT_EQ(back.r.domain.proj, PROJ_lamb);
            EXPECT_FLOAT_EQ(back.r.domain.plat, 25);
            EXPECT_FLOAT_EQ(back.r.domain.param[2], 1);
            EXPECT_EQ(back.r.domain.nx, 4);
            for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(back.r.grid[i], src.r.grid[i]) << type << " " << i;
        }
    }
}

TEST(OwnWrite, ProjectionTokens)
{
    zemtest::enter_scratch_dir();
    // (projection, plon, param[0], projection line written)
    const struct {
        int proj;
        float plon, param0;
        const char *line;
    } cases[] = {
        {PROJ_latlon, MISSING, MISSING, "\nLL 40.000000 -100.000000 "},
        {PROJ_merc, MISSING, MISSING, "\nME 40.000000"},
        {PROJ_pstereo, -100, MISSING, "\nPS 40.000000"},
        {PROJ_pstereo, MISSING, MISSING, "\nPS 40.000000"},
        {PROJ_pstereo, -80, MISSING, "\nPS:-80.000000 40.000000"},
        {PROJ_lamb, -95, MISSING, "\nLC:-95.000000 40.000000"},
        {PROJ_lamb, MISSING, MISSING, "\nLC 40.000000"},
    };
    for (const auto &c : cases) {
        Rec g;
        fill_grid(&g.r);
        g.r.domain.proj = c.proj;
        g.r.domain.plon = c.plon;
        g.r.domain.param[0] = c.param0;
        int t = GFILE_text, num = 0;
        int fd = GRD_open("p.grd", 1, &t);
        ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0);
        GRD_close(fd);
        std::string text = zemtest::read_file("p.grd");
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << " in " << text;
    }
}

TEST(OwnWrite, ProjectionWithoutTokenIsRefused)
{
    zemtest::enter_scratch_dir();
    for (int proj : {int{PROJ_ortho}, int{PROJ_sat}, int{PROJ_xy}, MISSING}) {
        Rec g;
        fill_grid(&g.r);
        g.r.domain.proj = proj;
        int t = GFILE_text, num = 0;
        int fd = GRD_open("x.grd", 1, &t);
        EXPECT_EQ(GRD_write(fd, &g.r, 0, &num), -1) << proj;
        GRD_close(fd);
        EXPECT_EQ(zemtest::read_file("x.grd"), "") << proj;
    }
}

// The texts of a record are written within their buffers and on their
// own lines: units that fill all 15 bytes without a NUL (the bytes after
// them not NUL either) are written as those 15 characters, and a newline
// or carriage return in the date, the description or the units does not
// split the record.
TEST(OwnWrite, TextsStayInTheirBuffersAndLines)
{
    zemtest::enter_scratch_dir();
    struct Case {
        const char *what, *datim, *info;
        std::string units, written, read;
    } cases[] = {
        {"units without a NUL", "12Z 10 JAN 11", "A", std::string(15, 'x'), " 7:" + std::string(15, 'x') + "\n",
         std::string(14, 'x')},
        {"newlines in every text", "12Z\n10 JAN 11", "500 MB\r\nHEIGHT", "g\npm", "12Z 10 JAN 11\n2-500 MB  HEIGHT\n",
         "g_pm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rec g;
        fill_grid(&g.r);
        snprintf(g.r.datim, sizeof g.r.datim, "%s", c.datim);
        snprintf(g.r.info, sizeof g.r.info, "%s", c.info);
        // the units and every byte up to the domain after them
        const size_t from = offsetof(GRD_report, units), to = offsetof(GRD_report, domain);
        std::memset(reinterpret_cast<char *>(&g.r) + from, 0, to - from);
        std::memcpy(g.r.units, c.units.data(), c.units.size());
        if (c.units.size() == sizeof g.r.units) std::memset(reinterpret_cast<char *>(&g.r) + from, 'x', to - from);
        int t = GFILE_text, num = 0;
        const int fd = GRD_open("t.grd", 1, &t);
        GRD_info info{};
        GRD_putinfo(fd, &info);
        ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0);
        ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0);
        GRD_close(fd);
        const std::string text = zemtest::read_file("t.grd");
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        for (int k = 0; k < 2; k++) {
            Rec back;
            ASSERT_EQ(read_product("t.grd", k, &back.r), 0) << k;
            EXPECT_STREQ(back.r.units, c.read.c_str());
            EXPECT_EQ(back.r.domain.nx, 4);
            EXPECT_FLOAT_EQ(back.r.grid[11], g.r.grid[11]);
        }
    }
}

TEST(OwnWrite, ValueFormatSetByTheUser)
{
    zemtest::enter_scratch_dir();
    GRD_set_format("%8.2f");
    Rec g;
    fill_grid(&g.r);
    int t = GFILE_text, num = 0;
    int fd = GRD_open("f.grd", 1, &t);
    GRD_info info{};
    GRD_putinfo(fd, &info);
    ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0);
    GRD_close(fd);
    std::string text = zemtest::read_file("f.grd");
    EXPECT_NE(text.find("\n 5000.25\n 5010.25\n"), std::string::npos) << text;
    Rec back;
    ASSERT_EQ(read_product("f.grd", 0, &back.r), 0);
    EXPECT_FLOAT_EQ(back.r.grid[1], 5010.25f);
}

TEST(OwnRead, DomainStringRecords)
{
    zemtest::enter_scratch_dir();
    // text values: no descriptor line, version 0
    zemtest::write_file("t4.grd", "ZEMGRID4\n12Z 10 JAN 11\n9-FIRST\nll,40,-100,3,2,1,1\n1 2 3\n4 5 6\n"
                                  "12Z 11 JAN 11\n9-SECOND\nll,40,-100,2,1,1,1\n7 8\n");
    GRD_info info{};
    DATE_init(&info.date);
    int fd = open_read("t4.grd", &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.date.day, 10);
    EXPECT_EQ(GRD_get_gfile(fd)->itype, 0);
    Rec g;
    int num = 1;
    ASSERT_EQ(GRD_read(fd, &g.r, 1, &num), 0);   // step over the first by a header read
    EXPECT_STREQ(g.r.info, "SECOND");
    num = 0;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    GRD_close(fd);
    EXPECT_EQ(g.r.version, 0);
    EXPECT_STREQ(g.r.info, "FIRST");
    EXPECT_EQ(g.r.domain.proj, PROJ_latlon);
    EXPECT_FLOAT_EQ(g.r.domain.clat, 40);
    EXPECT_FLOAT_EQ(g.r.domain.clon, -100);
    EXPECT_EQ(g.r.domain.nx, 3);
    EXPECT_EQ(g.r.domain.ny, 2);
    EXPECT_FLOAT_EQ(g.r.grid[5], 6);

    // binary values: the ninth character 'B', a descriptor line, big-endian floats
    const unsigned char vals[9] = {0x3f, 0xc0, 0, 0, 0xc0, 0x20, 0, 0, '\n'};
    zemtest::write_file("t4b.grd", "ZEMGRID4B\n12Z 10 JAN 11\n0-BIN\n7 3 96 1 100 500 0 11:K\nll,40,-100,2,1,1,1\n" +
                                       std::string(reinterpret_cast<const char *>(vals), 9));
    fd = open_read("t4b.grd");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRD_get_gfile(fd)->itype, GFILE_binary);
    num = 0;
    ASSERT_EQ(GRD_read(fd, &g.r, 0, &num), 0);
    GRD_close(fd);
    EXPECT_EQ(g.r.version, 3);
    EXPECT_EQ(g.r.var, 11);
    EXPECT_STREQ(g.r.units, "K");
    EXPECT_FLOAT_EQ(g.r.grid[0], 1.5);
    EXPECT_FLOAT_EQ(g.r.grid[1], -2.5);

    // a string that is no domain, or one without a usable size, ends the scan
    for (const char *dom : {"nonsense,1,2", "size,0,0", "ll,40,-100,-3,2,1,1"}) {
        zemtest::write_file("t4x.grd", std::string("ZEMGRID4\n12Z 10 JAN 11\n0-X\n") + dom + "\n1 2 3\n");
        Rec x;
        EXPECT_EQ(read_product("t4x.grd", 0, &x.r), -1) << dom;
        EXPECT_EQ(x.r.grid, nullptr) << dom;
    }
}

// A text grid whose lines end in CR LF reads as the same grid with LF,
// status 0; one line with a doubled separator inside its projection line
// is read too (blanks are one separator), one with an extra field is not.
TEST(OwnRead, CrLineEndsAndBlanksReadAsTheyAre)
{
    zemtest::enter_scratch_dir();
    const std::string text = "ZEMGRID\n12Z 10 JAN 11\n2-T\n7 2 96 1 100 500 0 11:K\nLL 0 0 1 1 2 1\n+2.5\n-3\n";
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    zemtest::write_file("cr.grd", crlf);
    std::string doubled = text;
    doubled.replace(doubled.find("LL 0 0"), 6, "LL  0\t0");
    zemtest::write_file("dbl.grd", doubled);
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        for (const char *name : {"cr.grd", "dbl.grd"}) {
            Rec g;
            const int got = read_product(name, 0, &g.r);
            std::printf("%d %s %g %g\n", got, g.r.units, g.r.grid ? g.r.grid[0] : 0.0, g.r.grid ? g.r.grid[1] : 0.0);
        }
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 K 2.5 -3\n0 K 2.5 -3\n");
    EXPECT_EQ(r.err, "");
}

namespace {

// Every label the label makers write for the dates, time codes and models
// given, made into a grid's date line (its buffer, as the grid readers
// make them), each once.
std::vector<std::string> made_labels()
{
    const Date dates[] = {
        {1993, 12, 8, MISSING, MISSING, 12, MISSING, MISSING},   // eta.grb's run
        {2024, 1, 5, MISSING, MISSING, 12, 30, MISSING},
        {2001, 10, 14, MISSING, MISSING, 2, MISSING, MISSING},   // an hour below 10, a year below 10
        {2001, 10, 14, MISSING, MISSING, MISSING, MISSING, MISSING},
        {2004, 12, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING},
    };
    std::vector<std::string> labels;
    const auto add = [&labels](const char *label) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    };
    GRD_report g{};
    const int size = sizeof g.datim;
    for (const Date &d : dates) {
        DATE_make_label(&d, g.datim, size);
        add(g.datim);
        Date copy = d;
        const time_t secs = DATE_num_sec(&copy);
        for (int code : {0, 12, 24, 36, 384, 805, 902, 1000, 3012000, 6001000, MISSING}) {
            for (const char *model : {"MESO-ETA", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
                DATE_make_label_for_time_mod(code, model, &d, g.datim, size);
                add(g.datim);
            }
            DATE_make_label_for_time(code, 7084, &d, g.datim, size);
            add(g.datim);
            DATE_make_label_valid_time(code, &d, g.datim, size);
            add(g.datim);
            for (time_t s : {secs, static_cast<time_t>(0)}) {
                DATE_make_label_for(code, 7084, s, g.datim, size);
                add(g.datim);
            }
        }
        for (long long length : {30LL, 5400LL, 7200LL, 100000LL * 366 * 86400 * 3}) {
            DATE_make_label_for_length(length, 0, 7084, &d, g.datim, size);
            add(g.datim);
        }
        DATE_make_label_for_length(3, 1, 7084, &d, g.datim, size);
        add(g.datim);
    }
    return labels;
}

} // namespace

// Every label the label makers write, in UTC, in a 12-hour zone with the
// UTC time in brackets and in zones half an hour off UTC, is a date line
// an own grid keeps whole: written as the records of a text and of a
// binary grid file, every record reads back with its label and nothing is
// named, and the header's date is the one its first label gives.
TEST(OwnWrite, EveryMadeLabelReadsBack)
{
    zemtest::enter_scratch_dir();
    for (const char *zone : {"", "-EST:-5", "IST:5.5", "-IST:5.5"}) {
        if (*zone) DATE_set_TZ(zone);
        const std::vector<std::string> labels = made_labels();
        for (int type : {GFILE_text, GFILE_binary}) {
            SCOPED_TRACE(std::string(zone) + (type == GFILE_text ? " text" : " binary"));
            testing::internal::CaptureStderr();
            int t = type, num = 0;
            const int fd = GRD_open("l.grd", 1, &t);
            ASSERT_GE(fd, 0);
            GRD_info info{};
            ASSERT_EQ(GRD_putinfo(fd, &info), 0);
            for (const std::string &label : labels) {
                Rec g;
                fill_grid(&g.r);
                snprintf(g.r.datim, sizeof g.r.datim, "%s", label.c_str());
                ASSERT_EQ(GRD_write(fd, &g.r, 0, &num), 0) << label;
            }
            ASSERT_EQ(GRD_close(fd), 0);

            GRD_info head{};
            const int in = open_read("l.grd", &head);
            ASSERT_GE(in, 0);
            Date first{};
            DATE_decode_label(labels[0].c_str(), &first);
            EXPECT_EQ(std::memcmp(&head.date, &first, sizeof first), 0) << labels[0];
            for (size_t k = 0; k < labels.size(); k++) {
                Rec back;
                int n = static_cast<int>(k);
                ASSERT_EQ(GRD_read(in, &back.r, 0, &n), 0) << labels[k];
                EXPECT_STREQ(back.r.datim, labels[k].c_str());
                EXPECT_FLOAT_EQ(back.r.grid[11], 5000.25f + 110);
            }
            GRD_close(in);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(ZEM_get_status(), 0);
        }
    }
}

// A date line the reader would refuse is not written: the record would
// end the scan of the file it was written to.
TEST(OwnWrite, DateLineNoLabelIsRefused)
{
    zemtest::enter_scratch_dir();
    for (int type : {GFILE_text, GFILE_binary}) {
        Rec g;
        fill_grid(&g.r);
        snprintf(g.r.datim, sizeof g.r.datim, "%s", "12Z 1O JAN 11");
        int t = type, num = 0;
        const int fd = GRD_open("n.grd", 1, &t);
        GRD_info info{};
        GRD_putinfo(fd, &info);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GRD_write(fd, &g.r, 0, &num), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "GRD_write: Not a date label: \"12Z 1O JAN 11\"\n");
        EXPECT_STREQ(g.r.units, "geo m");   // the record as it was
        GRD_close(fd);
    }
}

// The own grids an earlier release wrote under a 12-hour zone, their date
// labels cut at the date line's 49 characters (the year lost): the record
// reads with what its label holds, the cut named once a file as a warning
// however often the record is read (on standard input too), and nothing
// is damage.
TEST(OwnRead, LabelsCutByAnEarlierReleaseReadWithAWarning)
{
    const std::string cut_label = "24 hour MESO-ETA valid 7 AM EST [12Z] THU  9 DEC ";
    const std::string warning = ": line 2: Date label cut at 49 characters, its year lost: "
                                "\"24 hour MESO-ETA valid 7 AM EST [12Z] TH...\"\n";
    for (const char *name : {"grid/eta_cut_est.zgrd", "grid/eta_cut_est_bin.zgrd"}) {
        SCOPED_TRACE(name);
        const std::string file = zemtest::fixture(name);
        testing::internal::CaptureStderr();
        GRD_info info{};
        const int fd = open_read(file, &info);
        ASSERT_GE(fd, 0);
        for (int pass = 0; pass < 2; pass++) {
            Rec g;
            int n = 0;
            ASSERT_EQ(GRD_read(fd, &g.r, pass, &n), 0);
            EXPECT_EQ(g.r.datim, cut_label);
            EXPECT_EQ(g.r.domain.nx, 3);
            EXPECT_EQ(g.r.domain.ny, 2);
        }
        Rec g;
        int n = 0;
        ASSERT_EQ(GRD_read(fd, &g.r, 0, &n), 0);
        EXPECT_FLOAT_EQ(g.r.grid[5], 250.86319f);
        n = 1;
        EXPECT_EQ(GRD_read(fd, &g.r, 0, &n), -1);   // the end of the file
        GRD_close(fd);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "GRD_read: " + FILE_shown_name(file.c_str()) + warning);

        // read once, in order, from standard input: the header read took
        // the date line
        ASSERT_NE(freopen(file.c_str(), "r", stdin), nullptr);
        testing::internal::CaptureStderr();
        int type = 0;
        const int in = GRD_open("", 0, &type);
        ASSERT_GE(in, 0);
        ASSERT_EQ(GRD_getinfo(in, &info), 0);
        n = 0;
        ASSERT_EQ(GRD_read(in, &g.r, 0, &n), 0);
        EXPECT_EQ(g.r.datim, cut_label);
        EXPECT_FLOAT_EQ(g.r.grid[0], 249.06656f);
        GRD_close(in);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "GRD_read: standard input" + warning);
    }
    EXPECT_EQ(ZEM_get_status(), 0);
}

// dravik on a sounding grid whose date lines an earlier release cut at
// 49 characters: the sounding is read, the cut named once for the file's
// 107 records, and the run ends 0.
TEST(OwnRead, DravikOnCutDateLabelsEnds0)
{
    const std::string dir = zemtest::enter_scratch_dir();
    std::string text = zemtest::read_file(zemtest::fixture("sound/sfc970.zgrd"));
    const std::string date = "\n12Z 10 JAN 11\n", cut = "\n12 hour MESO-ETA valid 7 PM EST [00Z] MON 10 JAN \n";
    for (size_t at = text.find(date); at != std::string::npos; at = text.find(date, at + cut.size()))
        text.replace(at, date.size(), cut);
    zemtest::write_file("c.zgrd", text);
    int status = 0;
    const std::string out = dravik_sounding(dir, "c.zgrd", &status);
    EXPECT_EQ(status, 0) << out;
    const std::string warning = "GRD_read: c.zgrd: line 2: Date label cut at 49 characters, its year lost";
    EXPECT_NE(out.find(warning), std::string::npos) << out;
    EXPECT_EQ(out.find("Date label cut", out.find(warning) + warning.size()), std::string::npos) << out;
    EXPECT_NE(out.find(" 11775 "), std::string::npos) << out;
}
