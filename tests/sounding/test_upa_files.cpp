// Upper-air files: the real profile read from the coded forms and written
// back in every readable form, the netCDF schema against ncdump, foreign
// netCDF layouts made with ncgen, the binary and XML forms, records with
// levels above 10 hPa, and the report printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <vector>

#include "core/child_run.h"
#include "testutil.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

struct Report {
    UPA_report r{};
    Report() { UPA_initialize(&r); }
};

// Every report of a file read whole.
std::vector<Report> read_all(const std::string &file, UPA_info *hdr = nullptr)
{
    std::vector<Report> out;
    int type = 0;
    int fd = UPA_open(file.c_str(), 0, &type);
    if (fd < 0) return out;
    UPA_info info{};
    DATE_init(&info.date);
    UPA_getinfo(fd, &info);
    if (hdr) *hdr = info;
    for (int k = 0;; k++) {
        Report rep;
        if (UPA_read(fd, &rep.r, UPA_READ_WHOLE, &k) != 0) break;
        out.push_back(rep);
    }
    UPA_close(fd);
    return out;
}

bool write_all(const std::string &file, int type, std::vector<Report> reps, const char *datim = "12Z  5 MAR 24")
{
    int t = type;
    int fd = UPA_open(file.c_str(), 1, &t);
    if (fd < 0) return false;
    UPA_info info{};
    std::snprintf(info.datim, sizeof info.datim, "%s", datim);
    DATE_decode_label(info.datim, &info.date);
    bool good = UPA_putinfo(fd, &info) == 0;
    int k = 0;
    for (Report &rep : reps) {
        if (!good || UPA_write(fd, &rep.r, 0, &k) != 0) {
            good = false;
            break;
        }
        if (type == UFILE_cdf || type == UFILE_cdfreport) k++;
    }
    // a writer that gave up still closes its file
    return UPA_close(fd) == 0 && good;
}

void expect_level(const UPA_level &a, const UPA_level &b, float tol, const std::string &what)
{
    const float va[] = {a.p, a.h, a.t, a.td, a.dir, a.spd}, vb[] = {b.p, b.h, b.t, b.td, b.dir, b.spd};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(va[i], vb[i], tol) << what << " member " << i;
}

// What a form carries of a report read from another: the mandatory slots,
// the significant levels at or below its pressure limit and its winds.
void expect_carried(const UPA_report &src, const UPA_report &back, int type)
{
    const float tol = type == UFILE_cdfreport ? 0.01f : 0;
    std::vector<int> slots;
    if (type == UFILE_short) {
        slots = {1, 3, 4, 5};
    } else if (type == UFILE_long) {
        slots = {1, 3, 4, 5, 6, 7, 9, 11};
    } else {
        for (int k = 1; k <= 16; k++) slots.push_back(k);
    }
    for (int k : slots) expect_level(src.man[k], back.man[k], tol, "slot " + std::to_string(k));
    const float limit = type == UFILE_short ? 500 : type == UFILE_long ? 100 : 0;
    const int cap = type == UFILE_short ? 14 : type == UFILE_long ? 21 : type == UFILE_text ? 28 : 200;
    int j = 0;
    for (int i = 0; i < src.numsig && j < cap; i++) {
        if (src.sig[i].p < limit) continue;
        ASSERT_LT(j, back.numsig);
        EXPECT_EQ(src.sig[i].p, back.sig[j].p) << i;
        EXPECT_EQ(src.sig[i].t, back.sig[j].t) << i;
        EXPECT_EQ(src.sig[i].td, back.sig[j].td) << i;
        j++;
    }
    EXPECT_EQ(back.numsig, j);
    for (int i = 0; i < back.numwnd; i++) {
        // the coded forms keep the winds at their fixed heights
        int s = 0;
        while (s < src.numwnd && std::fabs(src.wnd[s].h - back.wnd[i].h) > 0.5f) s++;
        if (s == src.numwnd) {
            EXPECT_EQ(back.wnd[i].dir, M) << back.wnd[i].h;
            continue;
        }
        EXPECT_NEAR(src.wnd[s].dir, back.wnd[i].dir, tol) << back.wnd[i].h;
        EXPECT_NEAR(src.wnd[s].spd, back.wnd[i].spd, tol) << back.wnd[i].h;
    }
}

TEST(UpaFiles, TheProfileRoundTripsThroughEveryForm)
{
    zemtest::enter_scratch_dir();
    for (const char *source : {"upa/ats.short", "upa/ats.long"}) {
        std::vector<Report> src = read_all(zemtest::fixture(source));
        ASSERT_EQ(src.size(), 1u) << source;
        EXPECT_STREQ(src[0].r.id, "ATS");
        EXPECT_EQ(src[0].r.man[0].p, 845);   // the first significant level is the surface
        EXPECT_FLOAT_EQ(src[0].r.man[4].h, 3317);
        for (int type : {1, 2, 3, 4, 5, 11, 12}) {
            const std::string out = "out" + std::to_string(type);
            std::vector<Report> copy = src;
            ASSERT_TRUE(write_all(out, type, copy)) << type;
            EXPECT_EQ(UPA_chktype(out.c_str()), type);
            std::vector<Report> back = read_all(out);
            ASSERT_EQ(back.size(), 1u) << type;
            SCOPED_TRACE(std::string(source) + " in form " + std::to_string(type));
            expect_carried(src[0].r, back[0].r, type);
        }
    }
}

// The real profile's raw rows (pressure, temperature, dew point, height,
// speed in knots, direction), as the fixture script reads them.
struct RawRow {
    float p, t, td, h, spd, dir;
};
std::vector<RawRow> raw_profile()
{
    std::vector<RawRow> rows;
    std::ifstream in(zemtest::fixture("upa/sounding_ATS.asc"));
    std::string line;
    while (std::getline(in, line)) {
        RawRow r;
        float rh;
        if (std::sscanf(line.c_str(), "%f %f %f %f %f %f %f", &r.p, &r.t, &r.td, &rh, &r.h, &r.spd, &r.dir) == 7)
            rows.push_back(r);
    }
    return rows;
}

// Half a code step: a temperature within 0.1 C, a depression within 0.05
// C to 5 C and 0.5 C above (49 C past the code), a wind within 2.5
// degrees and 0.5 knots.
void expect_half_step(float t, float td, float bt, float btd, const std::string &what)
{
    EXPECT_LE(std::fabs(bt - t), 0.1f + 1e-4f) << what;
    const double dep = std::min(static_cast<double>(t) - td, 49.0), back = static_cast<double>(bt) - btd;
    EXPECT_LE(std::fabs(back - dep), dep <= 5 ? 0.05 + 1e-4 : 0.5 + 1e-4) << what;
}

// The library's encoder and the fixture script's, each rounding once from
// the raw values of the 65 levels, write every temperature group alike.
TEST(UpaFiles, TheRawProfileIsCodedAsTheFixtureScriptCodesIt)
{
    std::vector<RawRow> rows = raw_profile();
    ASSERT_EQ(rows.size(), 65u);
    std::ifstream in(zemtest::fixture("upa/groups.txt"));
    std::string line;
    size_t k = 0;
    while (std::getline(in, line) && k < rows.size()) {
        // the form-4 significant levels: every row in order
        if (line.rfind("4 ", 0) != 0 || line.find(" hPa T ") == std::string::npos) continue;
        char group[8];
        ASSERT_EQ(std::sscanf(line.c_str(), "4 %*d %7s", group), 1) << line;
        encd_td(rows[k].t, rows[k].td);
        EXPECT_STREQ(UPA_get_group(), group) << rows[k].p << " hPa: " << line;
        k++;
    }
    EXPECT_EQ(k, rows.size());
}

// The real profile from its raw values (not values read back from a coded
// file) written in every text form and read back: each significant
// level, and in the own forms each wind, comes back within half a code
// step.
TEST(UpaFiles, TheRawProfileComesBackWithinHalfACodeStep)
{
    zemtest::enter_scratch_dir();
    std::vector<RawRow> rows = raw_profile();
    ASSERT_EQ(rows.size(), 65u);
    Report rep;
    std::snprintf(rep.r.id, sizeof rep.r.id, "ATS");
    rep.r.wmo = 1;
    const RawRow &s0 = rows[0];
    rep.r.man[0] = {s0.p, s0.h, s0.t, s0.td, s0.dir, s0.spd};
    rep.r.numman = 1;
    for (const RawRow &r : rows) {
        rep.r.sig[rep.r.numsig++] = {r.p, r.t, r.td};
        /* a wind at each row's height, in feet */
        rep.r.wnd[rep.r.numwnd++] = {(r.h - s0.h) / 0.3048f, r.dir, r.spd};
    }
    for (int type : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("form " + std::to_string(type));
        const std::string out = "raw" + std::to_string(type);
        ASSERT_TRUE(write_all(out, type, {rep}));
        std::vector<Report> back = read_all(out);
        ASSERT_EQ(back.size(), 1u);
        const UPA_report &b = back[0].r;
        const float limit = type == UFILE_short ? 500 : type == UFILE_long ? 100 : 0;
        const int cap = type == UFILE_short ? 14 : type == UFILE_long ? 21 : type == UFILE_text ? 28 : 200;
        int j = 0;
        for (const RawRow &r : rows) {
            if (r.p < limit || j == cap) continue;
            ASSERT_LT(j, b.numsig);
            EXPECT_EQ(b.sig[j].p, std::trunc(r.p));
            expect_half_step(r.t, r.td, b.sig[j].t, b.sig[j].td, std::to_string(r.p) + " hPa");
            j++;
        }
        EXPECT_EQ(b.numsig, j);
        if (type == UFILE_short || type == UFILE_long) continue;   /* winds at fixed heights */
        ASSERT_EQ(b.numwnd, type == UFILE_text ? 28 : 65);
        for (int i = 0; i < b.numwnd; i++) {
            const UPA_wnd_level &w = rep.r.wnd[i], &got = b.wnd[i];
            EXPECT_LE(std::fabs(got.spd - w.spd), 0.5f + 1e-4f) << i;
            if (got.spd == 0) continue;   /* a calm has no direction */
            const float off = std::fabs(got.dir - w.dir);
            EXPECT_LE(std::min(off, 360 - off), 2.5f) << i;
        }
    }
}

// The writer's three changes to the caller's report: the surface as the
// first significant level and as the first wind, and in the coded forms
// a significant level repeating a mandatory level with a height dropped.
// Every form written to a disk that fills (a file size limit) and to the
// full device: the writer fails, the run ends with the output-failure
// status, the message names the file, and no file is left (a good
// earlier one kept as it was).
TEST(UpaFiles, AFullDiskLeavesNoCutFile)
{
    const std::string dir = zemtest::enter_scratch_dir();
    std::vector<Report> one = read_all(zemtest::fixture("upa/ats.long"));
    ASSERT_EQ(one.size(), 1u);
    // enough reports to outgrow the limit in every form; the limit also
    // holds for the child's standard error, which stays below it
    const std::vector<Report> src(40, one[0]);
    for (int type : {1, 2, 3, 4, 5, 11, 12}) {
        for (bool earlier : {false, true}) {
            const std::string out = dir + "/out" + std::to_string(type);
            SCOPED_TRACE(out + (earlier ? " over an earlier file" : ""));
            if (earlier) zemtest::write_file(out, "earlier\n");
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                struct rlimit rl = {4096, 4096};
                setrlimit(RLIMIT_FSIZE, &rl);
                bool good = write_all(out, type, src);
                ZEM_exit(good ? 99 : 0);
            });
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
            EXPECT_NE(r.err.find(out + ": File too large"), std::string::npos) << r.err;
            if (earlier) {
                EXPECT_EQ(zemtest::read_file(out), "earlier\n");
                std::filesystem::remove(out);
            }
            EXPECT_TRUE(std::filesystem::is_empty(dir));
        }
    }
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        ZEM_exit(write_all("/dev/full", UFILE_textplus, src) ? 99 : 0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
    EXPECT_NE(r.err.find("/dev/full: No space left on device"), std::string::npos) << r.err;
}

TEST(UpaFiles, TheWriterChangesTheReport)
{
    zemtest::enter_scratch_dir();
    Report rep;
    std::snprintf(rep.r.id, sizeof rep.r.id, "TST");
    rep.r.man[0] = {1000, 100, 20, 10, 180, 10};
    rep.r.man[3] = {850, 1500, 12, 5, 200, 20};
    rep.r.numman = 5;
    std::vector<Report> one = {rep};
    int t = UFILE_textplus;
    int fd = UPA_open("a", 1, &t);
    UPA_info info{};
    UPA_putinfo(fd, &info);
    int k = 0;
    UPA_write(fd, &rep.r, 0, &k);
    UPA_close(fd);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(rep.r.numsig, 1);
    EXPECT_EQ(rep.r.sig[0].p, 1000);
    EXPECT_EQ(rep.r.numwnd, 1);
    EXPECT_EQ(rep.r.wnd[0].h, 0);
    EXPECT_EQ(rep.r.wnd[0].dir, 180);

    Report c;
    c.r.man[3] = {850, 1500, 12, 5, 200, 20};
    c.r.numman = 5;
    c.r.sig[0] = {900, 15, 8};
    c.r.sig[1] = {850, 12, 5};
    c.r.numsig = 2;
    t = UFILE_short;
    fd = UPA_open("b", 1, &t);
    UPA_putinfo(fd, &info);
    UPA_write(fd, &c.r, 0, &k);
    UPA_close(fd);
    EXPECT_EQ(c.r.sig[1].p, M);
}

TEST(UpaFiles, NetcdfSchemaAndUnits)
{
    if (!zemtest::have("ncdump")) GTEST_SKIP() << "ncdump missing";
    zemtest::enter_scratch_dir();
    std::vector<Report> src = read_all(zemtest::fixture("upa/ats.upa4"));
    ASSERT_EQ(src.size(), 1u);
    ASSERT_TRUE(write_all("s.nc", UFILE_cdf, src));
    std::string head = zemtest::run("ncdump -h s.nc | sed 1d");
    EXPECT_EQ(head, zemtest::read_file(zemtest::fixture("upa/schema11.cdl")));

    Report r;
    std::snprintf(r.r.id, sizeof r.r.id, "U");
    r.r.numman = 25;
    r.r.man[4] = {700, 3000, 5, 1, 270, 10};
    r.r.wnd[0] = {1000, 270, 10};
    r.r.numwnd = 1;
    ASSERT_TRUE(write_all("r.nc", UFILE_cdfreport, {r}));
    std::string v = zemtest::run("ncdump -v SPD_man,Z_sigw r.nc");
    EXPECT_NE(v.find("5.144"), std::string::npos) << v;
    EXPECT_NE(v.find("304.8"), std::string::npos) << v;
    std::vector<Report> back = read_all("r.nc");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NEAR(back[0].r.man[4].spd, 10, 0.01);
    EXPECT_NEAR(back[0].r.wnd[0].h, 1000, 0.1);
}

// A header read fills the whole record, whatever it held, so that it can
// be copied into a header written: the netCDF stamp comes back as written,
// a text form has none, and the history is the writer's own.
TEST(UpaFiles, HeaderReadIsWholeAndCopiesIntoAWrite)
{
    if (!zemtest::have("ncdump")) GTEST_SKIP() << "ncdump missing";
    zemtest::enter_scratch_dir();
    std::vector<Report> src = read_all(zemtest::fixture("upa/ats.upa4"));
    ASSERT_EQ(src.size(), 1u);
    auto write = [&](const char *file, const UPA_info &given) {
        int t = UFILE_cdf, k = 0;
        const int fd = UPA_open(file, 1, &t);
        ASSERT_GE(fd, 0);
        UPA_info info = given;
        EXPECT_EQ(UPA_putinfo(fd, &info), 0);
        EXPECT_EQ(UPA_write(fd, &src[0].r, 0, &k), 0);
        EXPECT_EQ(UPA_close(fd), 0);
    };
    UPA_info stamped{};
    std::snprintf(stamped.datim, sizeof stamped.datim, "12Z  5 MAR 24");
    std::snprintf(stamped.file, sizeof stamped.file, "24030512");
    write("stamped.nc", stamped);

    const struct {
        std::string file;
        const char *stamp;
    } rows[] = {{"stamped.nc", "24030512"}, {zemtest::fixture("upa/ats.upa4"), ""}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        UPA_info info{};
        std::memset(&info, 0x5A, sizeof info);
        int type = 0;
        const int fd = UPA_open(r.file.c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        UPA_getinfo(fd, &info);
        UPA_close(fd);
        EXPECT_STREQ(info.file, r.stamp);
        EXPECT_EQ(info.cmdline, nullptr);
        EXPECT_EQ(info.date.day, 5);
        write("copy.nc", info);
        const std::string head = zemtest::run("ncdump -h copy.nc");
        EXPECT_NE(head.find(":yymmddhh = \"" + std::string(r.stamp) + "\" ;"), std::string::npos) << head;
        EXPECT_NE(head.find(":history = \"Upper air converted file from ZEM decoders\" ;"), std::string::npos)
            << head;
    }
}

// Files of other writers, made with ncgen from CDL text.
TEST(UpaFiles, ForeignNetcdfLayouts)
{
    if (!zemtest::have("ncgen")) GTEST_SKIP() << "ncgen missing";
    zemtest::enter_scratch_dir();
    auto cdl = [](const std::string &globals, const std::string &vars, const std::string &data) {
        return "netcdf f {\ndimensions:\n station = UNLIMITED ;\n mant_level = 25 ;\n string_len = 11 ;\n"
               "variables:\n char id(station, string_len) ;\n int idn(station) ;\n float lat(station) ;\n"
               " float lon(station) ;\n int num_mant(station) ;\n float p_man(station, mant_level) ;\n"
               " float t_man(station, mant_level) ;\n" + vars + globals + "data:\n id = \"ABC\" ;\n idn = 72201 ;\n"
               " lat = 40 ;\n lon = 90 ;\n" + data + "}\n";
    };
    // slot 0 the surface, then 1000 and 850 hPa: a file without 925 hPa
    const std::string man = " num_mant = 5 ;\n p_man = 1010, 1000, 850, 700, 500, _, _, _, _, _, _, _, _, _, _, _, _,"
                            " _, _, _, _, _, _, _, _ ;\n t_man = 22, 20, 10, 0, -20, _, _, _, _, _, _, _, _, _, _, _,"
                            " _, _, _, _, _, _, _, _, _ ;\n";
    zemtest::write_file("a.cdl", cdl("\n:datetime = \"00Z  3 JAN 99\" ;\n", "", man));
    ASSERT_EQ(system("ncgen -o a.nc a.cdl"), 0);
    UPA_info info{};
    std::vector<Report> a = read_all("a.nc", &info);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_STREQ(info.datim, "00Z  3 JAN 99");
    EXPECT_EQ(info.date.year, 1999);
    EXPECT_STREQ(a[0].r.area, "UN");      // no region
    EXPECT_EQ(a[0].r.lon, -90);           // no version: west-positive
    EXPECT_EQ(a[0].r.wmo, 72201);
    // 850 hPa in slot 2: no 925 hPa slot, the later levels shifted up
    EXPECT_EQ(a[0].r.man[2].p, M);
    EXPECT_EQ(a[0].r.man[3].p, 850);
    EXPECT_EQ(a[0].r.man[5].p, 500);
    EXPECT_EQ(a[0].r.man[5].t, -20);

    // counts past the slots, a float count, and no record dimension
    zemtest::write_file("b.cdl", cdl(":version = \"2.0\" ;\n", "",
                                     " num_mant = 30 ;\n p_man = 1000, 850 ;\n t_man = 1, 2 ;\n"));
    ASSERT_EQ(system("ncgen -o b.nc b.cdl"), 0);
    std::vector<Report> b = read_all("b.nc");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].r.numman, 25);
    EXPECT_EQ(b[0].r.lon, 90);
    EXPECT_EQ(b[0].r.man[1].p, 850);
    std::string c = cdl("", "", man);
    c.replace(c.find("int num_mant"), 3, "float");
    zemtest::write_file("c.cdl", c);
    ASSERT_EQ(system("ncgen -o c.nc c.cdl"), 0);
    std::vector<Report> cf = read_all("c.nc");
    ASSERT_EQ(cf.size(), 1u);
    EXPECT_EQ(cf[0].r.numman, 0);
    EXPECT_EQ(cf[0].r.man[1].p, M);
}

// A value no writer wrote holds the library's default fill: without a
// "_FillValue" of its variable's own it is missing, never a number of the
// report, whatever the variable's type.  A variable with its own fill
// keeps its values (counts filled with 0 are counts of none).
TEST(UpaFiles, NetcdfValuesNeverWrittenAreMissing)
{
    if (!zemtest::have("ncgen")) GTEST_SKIP() << "ncgen missing";
    zemtest::enter_scratch_dir();
    // values of one record of a level variable: those given, then fills
    auto level = [](const std::string &given, int n) {
        std::string text = given;
        for (int i = static_cast<int>(std::count(given.begin(), given.end(), ',')) + 1; i < n; i++) text += ", _";
        return text;
    };
    const std::string cdl =
        "netcdf n {\ndimensions:\n station = UNLIMITED ;\n mant_level = 25 ;\n sigt_level = 200 ;\n"
        " sigw_level = 100 ;\n string_len = 11 ;\nvariables:\n char id(station, string_len) ;\n int idn(station) ;\n"
        " float lat(station) ;\n float lon(station) ;\n int num_mant(station) ;\n int num_sigt(station) ;\n"
        " short num_sigw(station) ;\n num_sigw:_FillValue = 0s ;\n float p_man(station, mant_level) ;\n"
        " float z_man(station, mant_level) ;\n double t_man(station, mant_level) ;\n"
        " float p_sigt(station, sigt_level) ;\n short t_sigt(station, sigt_level) ;\n"
        " double td_sigt(station, sigt_level) ;\n int z_sigw(station, sigw_level) ;\n"
        " byte dir_sigw(station, sigw_level) ;\n float spd_sigw(station, sigw_level) ;\n"
        " spd_sigw:_FillValue = 5.f ;\n:version = \"1.1\" ;\ndata:\n id = \"ABC\", \"DEF\" ;\n idn = _, 72201 ;\n"
        " lat = 40, 41 ;\n lon = _, 90 ;\n num_mant = 3, _ ;\n num_sigt = 2, _ ;\n num_sigw = 2, _ ;\n"
        " p_man = " + level("1010, 1000, 925", 25) + " ;\n z_man = " + level("111, _, 1457", 25) + " ;\n"
        " t_man = " + level("20, 15, _", 25) + " ;\n p_sigt = " + level("900, _", 200) + " ;\n"
        " t_sigt = " + level("_, 5", 200) + " ;\n td_sigt = " + level("-1, _", 200) + " ;\n"
        " z_sigw = " + level("_, 3000", 100) + " ;\n dir_sigw = " + level("90, _", 100) + " ;\n"
        " spd_sigw = " + level("10, _", 100) + " ;\n}\n";
    zemtest::write_file("n.cdl", cdl);
    ASSERT_EQ(system("ncgen -o n.nc n.cdl"), 0);
    const std::vector<Report> reps = read_all("n.nc");
    ASSERT_EQ(reps.size(), 2u);
    const UPA_report &a = reps[0].r;
    EXPECT_EQ(a.wmo, MISSING);
    EXPECT_EQ(a.lat, 40);
    EXPECT_EQ(a.lon, M);
    EXPECT_EQ(a.elev, 111);
    ASSERT_EQ(a.numman, 3);
    const float man[3][3] = {{1010, 111, 20}, {1000, M, 15}, {925, 1457, M}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.man[i].p, man[i][0]);
        EXPECT_EQ(a.man[i].h, man[i][1]);
        EXPECT_EQ(a.man[i].t, man[i][2]);
    }
    ASSERT_EQ(a.numsig, 2);
    EXPECT_EQ(a.sig[0].p, 900);
    EXPECT_EQ(a.sig[0].t, M);
    EXPECT_EQ(a.sig[0].td, -1);
    EXPECT_EQ(a.sig[1].p, M);
    EXPECT_EQ(a.sig[1].t, 5);
    EXPECT_EQ(a.sig[1].td, M);
    ASSERT_EQ(a.numwnd, 2);
    EXPECT_EQ(a.wnd[0].h, M);
    EXPECT_EQ(a.wnd[0].dir, 90);
    EXPECT_EQ(a.wnd[0].spd, 10);
    EXPECT_EQ(a.wnd[1].h, 3000);
    EXPECT_EQ(a.wnd[1].dir, M);
    EXPECT_EQ(a.wnd[1].spd, 5);   // its own fill: a value as written
    // the second report: counts never written count nothing
    const UPA_report &b = reps[1].r;
    EXPECT_EQ(b.wmo, 72201);
    EXPECT_EQ(b.lon, 90);
    EXPECT_EQ(b.elev, M);
    EXPECT_EQ(b.numman, 0);
    EXPECT_EQ(b.numsig, 0);
    EXPECT_EQ(b.numwnd, 0);
    // the station read alone
    int type = 0, k = 0;
    const int fd = UPA_open("n.nc", 0, &type);
    ASSERT_GE(fd, 0);
    UPA_info info{};
    UPA_getinfo(fd, &info);
    Report id;
    ASSERT_EQ(UPA_read(fd, &id.r, UPA_READ_ID, &k), 0);
    EXPECT_STREQ(id.r.id, "ABC");
    EXPECT_EQ(id.r.wmo, MISSING);
    UPA_close(fd);
}

// A report without a tropopause after one with it: nothing stale.
TEST(UpaFiles, NetcdfReportsStartEmpty)
{
    zemtest::enter_scratch_dir();
    Report a, b;
    std::snprintf(a.r.id, sizeof a.r.id, "A");
    std::snprintf(b.r.id, sizeof b.r.id, "B");
    a.r.numman = b.r.numman = 25;
    a.r.man[UPA_SLOT_TROP] = {200, 12000, -55, -70, 270, 60};
    ASSERT_TRUE(write_all("t.nc", UFILE_cdf, {a, b}));
    int type = 0, k = 0;
    int fd = UPA_open("t.nc", 0, &type);
    UPA_info info{};
    UPA_getinfo(fd, &info);
    Report r;
    ASSERT_EQ(UPA_read(fd, &r.r, UPA_READ_WHOLE, &k), 0);
    EXPECT_EQ(r.r.man[UPA_SLOT_TROP].p, 200);
    k = 1;
    ASSERT_EQ(UPA_read(fd, &r.r, UPA_READ_WHOLE, &k), 0);
    EXPECT_STREQ(r.r.id, "B");
    EXPECT_EQ(r.r.man[UPA_SLOT_TROP].p, M);
    k = 2;
    EXPECT_EQ(UPA_read(fd, &r.r, UPA_READ_WHOLE, &k), -1);
    UPA_close(fd);
}

// A netCDF file cut short (the library reads zeros past its end) is
// refused at its opening with its name, and the run ends with the
// damaged-input status; the whole file still reads.  The cuts: half the
// file, one byte short, the last record gone (the header still counts
// it), and inside the header.
TEST(UpaFiles, ACutNetcdfFileIsRefused)
{
    zemtest::enter_scratch_dir();
    std::vector<Report> one = read_all(zemtest::fixture("upa/ats.long"));
    ASSERT_EQ(one.size(), 1u);
    const std::vector<Report> two = {one[0], one[0]};
    for (int type : {UFILE_cdf, UFILE_cdfreport}) {
        const std::string whole = "whole" + std::to_string(type) + ".nc";
        ASSERT_TRUE(write_all(whole, type, two));
        const std::string bytes = zemtest::read_file(whole);
        ASSERT_EQ(read_all(whole).size(), 2u);
        const std::string one_file = "one" + std::to_string(type) + ".nc";
        ASSERT_TRUE(write_all(one_file, type, {one[0]}));
        // a report's record: the file of two less the file of one
        const size_t record = bytes.size() - zemtest::read_file(one_file).size();
        const struct {
            const char *what;
            size_t keep;
            const char *says;   // the message after the name
        } cuts[] = {
            {"half", bytes.size() / 2, " is cut short: its variable"},
            {"one byte short", bytes.size() - 1, " is cut short: its variable"},
            {"the last record gone", bytes.size() - record, " is cut short: its variable"},
            {"inside the header", 200, " has a damaged header"},
        };
        for (const auto &c : cuts) {
            SCOPED_TRACE(std::string(c.what) + " of form " + std::to_string(type));
            const std::string cut = "cut.nc";
            zemtest::write_file(cut, bytes.substr(0, c.keep));
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                int t = 0;
                const int fd = UPA_open(cut.c_str(), 0, &t);
                std::fprintf(stderr, "opened %d\n", fd);
                ZEM_exit(0);
            });
            EXPECT_NE(r.err.find("opened -1"), std::string::npos) << r.err;
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
            // named once, though the file is detected and then opened
            EXPECT_NE(r.err.find(cut + c.says), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(cut + c.says), r.err.rfind(cut + c.says)) << r.err;
            if (c.keep > 200) {
                EXPECT_NE(r.err.find(", the file holds " + std::to_string(c.keep)), std::string::npos) << r.err;
            }
        }
    }
}

TEST(UpaFiles, BinaryAndXml)
{
    zemtest::enter_scratch_dir();
    Report r;
    std::snprintf(r.r.id, sizeof r.r.id, "A&B");
    r.r.wmo = 72201;
    r.r.lat = 40;
    r.r.lon = -90;
    r.r.numman = 5;
    r.r.man[3] = {850, 1500, 12.4f, 5, 200, 20};
    ASSERT_TRUE(write_all("b.bin", UFILE_binary, {r, r}, "12Z  5 MAR 24"));
    const std::string bin = zemtest::read_file("b.bin");
    ASSERT_EQ(bin.size(), 22u + 2 * 78u);
    EXPECT_EQ(bin.substr(0, 22), "12:00Z XXX MAR  5 2024");
    const std::string rec = bin.substr(22, 78);
    EXPECT_EQ(rec.substr(0, 5), std::string("A&B\0\0", 5));
    EXPECT_EQ(rec.substr(5, 7), std::string("72201\0\0", 7));
    EXPECT_EQ(static_cast<unsigned char>(rec[12]), 0xa0);
    EXPECT_EQ(static_cast<unsigned char>(rec[13]), 0x0f);
    EXPECT_EQ(static_cast<unsigned char>(rec[16]), 12);   // 850 hPa temperature
    EXPECT_EQ(static_cast<unsigned char>(rec[20]), 0x0f); // 700 hPa missing: 9999
    EXPECT_EQ(static_cast<unsigned char>(rec[21]), 0x27);

    r.r.wnd[0] = {1000, 270, 15};   // feet in the report, metres in the file
    r.r.numwnd = 1;
    ASSERT_TRUE(write_all("x.xml", UFILE_xml, {r}));
    const std::string xml = zemtest::read_file("x.xml");
    EXPECT_NE(xml.find("id=\"A&amp;B\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<level hght.m=\"305\" wdir.deg=\"270\" wspd.knt=\"15\"/>"), std::string::npos) << xml;
    EXPECT_EQ(xml.substr(xml.size() - 10), "</zemupa>\n");
    if (zemtest::have("xmllint")) {
        EXPECT_EQ(system("xmllint --noout x.xml"), 0);
    }
}

// The binary record's numbers read back are the report's rounded to the
// nearest, negative ones as well as positive: adding a half (or a tenth)
// and truncating made -8.16 C into -7 and -105.19 degrees into -105.18.
TEST(UpaFiles, BinaryRoundsToNearestForBothSigns)
{
    zemtest::enter_scratch_dir();
    struct Case {
        float lat, lon, t850, td850, t700, td700, t500, td500;
        short want[8];   // lat, lon, the three temperatures, the three depressions
    } cases[] = {
        {40.0f, -105.19f, -8.16f, -12.0f, -0.6f, 5.0f, -20.5f, -25.0f, {4000, -10519, -8, -1, -21, 4, -6, 5}},
        {-33.946f, 18.6f, 12.6f, 12.6f, -0.4f, -0.4f, 8.5f, 8.6f, {-3395, 1860, 13, 0, 9, 0, 0, 0}},
        {37.775f, 151.177f, 0.49f, -5.51f, -7.5f, -9.0f, -40.0f, M, {3778, 15118, 0, -8, -40, 6, 2, 9999}},
    };
    for (const Case &c : cases) {
        Report r;
        std::snprintf(r.r.id, sizeof r.r.id, "KXYZ");
        r.r.wmo = 72201;
        r.r.lat = c.lat;
        r.r.lon = c.lon;
        r.r.numman = 6;
        r.r.man[3] = {850, 1500, c.t850, c.td850, M, M};
        r.r.man[4] = {700, 3000, c.t700, c.td700, M, M};
        r.r.man[5] = {500, 5600, c.t500, c.td500, M, M};
        ASSERT_TRUE(write_all("r.bin", UFILE_binary, {r}));
        const std::string bin = zemtest::read_file("r.bin");
        ASSERT_EQ(bin.size(), 22u + 78u);
        auto at = [&bin](size_t off) {
            const auto lo = static_cast<unsigned char>(bin[22 + off]), hi = static_cast<unsigned char>(bin[23 + off]);
            return static_cast<short>(lo | hi << 8);
        };
        const size_t offs[8] = {12, 14, 16, 20, 22, 58, 60, 62};
        for (int i = 0; i < 8; i++) EXPECT_EQ(at(offs[i]), c.want[i]) << c.lat << " field at byte " << offs[i];
    }
}

// Two reports, the first with a level at 7 hPa (one more line in form 3):
// later reports, surfaces and identifiers are read from their places.
TEST(UpaFiles, LevelsAbove10HpaKeepTheRecordsInStep)
{
    zemtest::enter_scratch_dir();
    Report a, b;
    std::snprintf(a.r.id, sizeof a.r.id, "FIRST");
    std::snprintf(b.r.id, sizeof b.r.id, "SECOND");
    a.r.wmo = 11111;
    b.r.wmo = 22222;
    for (Report *x : {&a, &b}) {
        x->r.numman = 19;
        x->r.man[1] = {1000, 100, 20, 15, 180, 10};
        x->r.man[5] = {500, 5600, -10, -20, 250, 40};
        x->r.sig[0] = {1005, 21, 16};
        x->r.sig[1] = {700, 5, -5};
        x->r.numsig = 2;
        x->r.wnd[0] = {0, 170, 5};
        x->r.numwnd = 1;
    }
    a.r.man[17] = {7, 33500, -40, -80, 90, 30};
    b.r.sig[0].t = 25;
    for (int type : {3, 4, 5}) {
        const std::string f = "two" + std::to_string(type);
        ASSERT_TRUE(write_all(f, type, {a, b}));
        std::vector<Report> back = read_all(f);
        ASSERT_EQ(back.size(), 2u) << type;
        EXPECT_EQ(back[0].r.man[17].p, 7) << type;
        EXPECT_EQ(back[0].r.man[17].h, 33500) << type;
        EXPECT_STREQ(back[1].r.id, "SECOND") << type;
        EXPECT_EQ(back[1].r.sig[0].t, 25) << type;
        // the surface, the identifier and a single level of report 1
        int fd, t = 0, k = 1;
        fd = UPA_open(f.c_str(), 0, &t);
        UPA_info info{};
        UPA_getinfo(fd, &info);
        Report s;
        ASSERT_EQ(UPA_read(fd, &s.r, 0, &k), 0);
        EXPECT_EQ(s.r.man[0].p, 1005) << type;
        EXPECT_EQ(s.r.man[0].t, 25) << type;
        EXPECT_EQ(s.r.man[0].dir, 170) << type;
        k = 0;
        ASSERT_EQ(UPA_read(fd, &s.r, 17, &k), 0);
        k = 1;
        ASSERT_EQ(UPA_read(fd, &s.r, UPA_READ_ID, &k), 0);
        EXPECT_STREQ(s.r.id, "SECOND") << type;
        k = 1;
        ASSERT_EQ(UPA_read(fd, &s.r, 5, &k), 0);
        EXPECT_EQ(s.r.man[0].h, 5600) << type;
        if (type == 5) {
            EXPECT_EQ(s.r.wmo, 22222);
        }
        UPA_close(fd);
    }
}

// Form 3 without 925 hPa: the 850 hPa triple goes to slot 3.
TEST(UpaFiles, Form3Without925)
{
    zemtest::enter_scratch_dir();
    Report a;
    std::snprintf(a.r.id, sizeof a.r.id, "N925");
    a.r.numman = 17;
    a.r.man[3] = {850, 1500, 10, 5, 200, 15};
    a.r.man[4] = {700, 3000, 0, -5, 220, 20};
    ASSERT_TRUE(write_all("n", UFILE_text, {a}));
    std::vector<Report> back = read_all("n");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].r.man[2].p, M);
    expect_level(back[0].r.man[3], a.r.man[3], 0, "850");
    expect_level(back[0].r.man[4], a.r.man[4], 0, "700");
    int t = 0, k = 0;
    int fd = UPA_open("n", 0, &t);
    UPA_info info{};
    UPA_getinfo(fd, &info);
    Report s;
    UPA_read(fd, &s.r, 2, &k);
    EXPECT_EQ(s.r.man[0].p, M);
    UPA_read(fd, &s.r, 3, &k);
    EXPECT_EQ(s.r.man[0].p, 850);
    EXPECT_EQ(s.r.man[0].dir, 200);
    UPA_close(fd);
}

TEST(UpaFiles, Form5Tokens)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("f", "ZEMUPAx\n12Z  5 MAR 24\n72201:ABCDEFGHIJKLMNOP:40.50:-90.25 X\n$\n00001:B X\n$\n");
    int t = 0, k = 0;
    int fd = UPA_open("f", 0, &t);
    EXPECT_EQ(t, UFILE_textx);
    UPA_info info{};
    UPA_getinfo(fd, &info);
    Report s;
    ASSERT_EQ(UPA_read(fd, &s.r, UPA_READ_ID, &k), 0);
    EXPECT_STREQ(s.r.id, "ABCDEFGHIJ");   // cut to 10 characters
    EXPECT_EQ(s.r.wmo, 72201);
    EXPECT_FLOAT_EQ(s.r.lat, 40.5f);
    EXPECT_FLOAT_EQ(s.r.lon, -90.25f);
    k = 1;
    ASSERT_EQ(UPA_read(fd, &s.r, UPA_READ_ID, &k), 0);
    EXPECT_STREQ(s.r.id, "B");
    EXPECT_EQ(s.r.lat, M);
    k = 2;
    EXPECT_EQ(UPA_read(fd, &s.r, UPA_READ_ID, &k), -1);
    UPA_close(fd);
}

// Text forms cut inside a group ("30513" cut to "305" changed the winds
// between 372 and 338 hPa), or with a group, number or word garbled (a
// NUL byte in it included, which once split it in two), or a group more
// or less (whose shifted words once made reports of groups after it): the
// report is named with the file, the line and the fault, its levels are
// passed over (its station kept), the reports after it read as in the
// whole file, and the run ends with the damaged-input status.
TEST(UpaFiles, CutOrGarbledGroupsAreDamage)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string upa3 = zemtest::read_file(zemtest::fixture("upa/ats.upa3"));
    const std::string upa4 = zemtest::read_file(zemtest::fixture("upa/ats.upa4"));
    const std::string upa5 = zemtest::read_file(zemtest::fixture("upa/ats.upa5"));
    const std::string shrt = zemtest::read_file(zemtest::fixture("upa/ats.short"));
    ASSERT_EQ(upa3.substr(645, 8), "25 30518");
    // a second station after the first: its record follows the header
    auto twice = [](const std::string &text, size_t header_lines, const std::string &from, const std::string &to) {
        size_t at = 0;
        for (size_t i = 0; i < header_lines; i++) at = text.find('\n', at) + 1;
        std::string first = text;
        first.replace(first.find(from), from.size(), to);
        return first + text.substr(at);
    };
    const struct {
        const char *what;
        std::string text;
        size_t reports;
        std::string named;   // after "UPA_read: u: "
    } rows[] = {
        {"form 3 cut in a wind group", upa3.substr(0, 651), 1,
         "line 13: report 0 (ATS): Last line without its newline"},
        {"form 3 group garbled", twice(upa3, 2, "22175", "2217"), 2, "line 4: report 0 (ATS): Not a coded group: \"2217\""},
        {"form 4 wind group too long", twice(upa4, 2, "30513", "305133"), 2,
         "line 20: report 0 (ATS): Not a coded group: \"305133\""},
        {"form 4 pressure garbled", twice(upa4, 2, "817 ", "8l7 "), 2, "line 7: report 0 (ATS): Not a number: \"8l7\""},
        {"form 4 wind group with a NUL byte", twice(upa4, 2, "30513", std::string("305\0" "3", 5)), 2,
         "line 20: report 0 (ATS): NUL byte in the line"},
        {"form 5 latitude with a NUL byte", twice(upa5, 2, "00001:ATS", std::string("00001:ATS:4\0" ".5:-80", 18)), 2,
         "line 3: report 0 (ATS): NUL byte in the line"},
        {"form 4 without its $", upa4.substr(0, upa4.rfind('$')) + "\n", 1,
         "line 22: report 0 (ATS): Record ends without its $: the file is cut short"},
        {"form 5 latitude garbled", twice(upa5, 2, "00001:ATS", "00001:ATS:4x.5:-80"), 2,
         "line 3: report 0 (ATS): Not a number: \"4x.5\""},
        {"short form count garbled", twice(shrt, 1, "14 845", "1a 845"), 2, "line 3: report 0 (ATS): Not a whole number: \"1a\""},
        // a word too many or too few shifts the words after it (a group
        // more on the mandatory line is read as the significant-level
        // count): the next report is read from its own line all the same
        {"short form with a group more", twice(shrt, 1, "30516\n", "30516 12345\n"), 2,
         "line 2: report 0 (ATS): Word longer than 2 characters: \"12345\""},
        {"form 3 with a group less", twice(upa3, 2, " 30516\n", "\n"), 2,
         "line 7: report 0 (ATS): Not a coded group: \"845\""},
    };
    const std::vector<Report> want = read_all(zemtest::fixture("upa/ats.upa4"));
    ASSERT_EQ(want.size(), 1u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("u", row.text);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            const std::vector<Report> got = read_all("u");
            std::printf("%zu\n", got.size());
            for (const Report &rep : got)
                std::printf("%s %d %d %g %g\n", rep.r.id, rep.r.numsig, rep.r.numwnd, rep.r.man[5].h, rep.r.man[5].t);
            ZEM_exit(0);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
        EXPECT_EQ(r.err, "UPA_read: u: " + row.named + "\n");
        std::istringstream out(r.out);
        size_t n = 0;
        out >> n;
        EXPECT_EQ(n, row.reports) << r.out;
        std::string id;
        int numsig = -1, numwnd = -1;
        float h = 0, t = 0;
        // the damaged report: its station, no levels
        out >> id >> numsig >> numwnd >> h >> t;
        EXPECT_EQ(id, "ATS");
        EXPECT_EQ(numsig, 0);
        EXPECT_EQ(numwnd, 0);
        EXPECT_EQ(h, M);
        if (row.reports < 2) continue;
        // the report after it, whole
        out >> id >> numsig >> numwnd >> h >> t;
        EXPECT_EQ(id, "ATS");
        EXPECT_GT(numsig, 10);
        EXPECT_GT(numwnd, 10);
        EXPECT_FLOAT_EQ(h, want[0].r.man[5].h);
        EXPECT_FLOAT_EQ(t, want[0].r.man[5].t);
    }

    // the upper-air road on the cut file: no sounding made of the cut
    // report, and the damaged-input status
    const std::string cut = dir + "/c.upa3";
    zemtest::write_file(cut, upa3.substr(0, 651));
    int status = 0;
    const std::string said = zemtest::run("zemfile=" + zemtest::shell_word(zemtest::fixture("upa/")) +
                                          " ASAN_OPTIONS=detect_leaks=0 " + zemtest::shell_word(ZEM_BINARY_DIR "/helper_upa") +
                                          " " + zemtest::shell_word(cut) + " ATS 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ZEM_STATUS_DAMAGED) << said;
    EXPECT_NE(said.find("UPA_read: " + cut + ": line 13: report 0 (ATS): Last line without its newline"), std::string::npos)
        << said;
}

// Files written with CR LF line ends read as the same reports, with no
// damage named, in every text form.
TEST(UpaFiles, CarriageReturnsBeforeLineEndsAreDropped)
{
    zemtest::enter_scratch_dir();
    for (const char *form : {"ats.short", "ats.long", "ats.upa3", "ats.upa4", "ats.upa5"}) {
        SCOPED_TRACE(form);
        const std::string text = zemtest::read_file(zemtest::fixture(std::string("upa/") + form));
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        zemtest::write_file("crlf", crlf);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            UPA_info a{}, b{};
            const std::vector<Report> want = read_all(zemtest::fixture(std::string("upa/") + form), &a);
            const std::vector<Report> got = read_all("crlf", &b);
            bool same = want.size() == 1 && got.size() == 1 && std::strcmp(a.datim, b.datim) == 0;
            for (size_t i = 0; same && i < got.size(); i++) {
                const UPA_report &w = want[i].r, &g = got[i].r;
                // the level arrays hold floats only: no padding to compare
                same = std::strcmp(w.id, g.id) == 0 && w.numman == g.numman && w.numsig == g.numsig &&
                       w.numwnd == g.numwnd && std::memcmp(w.man, g.man, sizeof w.man) == 0 &&
                       std::memcmp(w.sig, g.sig, sizeof w.sig) == 0 && std::memcmp(w.wnd, g.wnd, sizeof w.wnd) == 0;
            }
            std::printf("%s %d\n", same ? "same" : "different", ZEM_get_status());
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, "same 0\n") << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// The damage names the report it falls in, by its number and station,
// whether the report is read or only passed over on the way to a later
// one; each damaged report is named once however often it is read.
TEST(UpaFiles, DamageNamesItsReport)
{
    zemtest::enter_scratch_dir();
    const std::string upa4 = zemtest::read_file(zemtest::fixture("upa/ats.upa4"));
    const size_t body = upa4.find("ATS ");
    const std::string record = upa4.substr(body);
    auto renamed = [&](const std::string &id, const std::string &from, const std::string &to) {
        std::string r = record;
        r.replace(0, 3, id);
        r.replace(r.find(from), from.size(), to);
        return r;
    };
    // three reports of 20 lines each after the two header lines: BRW's
    // pressure garbled on line 27, OTZ's wind with a NUL byte on line 60
    const std::string text = upa4.substr(0, body) + record + renamed("BRW", "817 ", "8l7 ") +
                             renamed("OTZ", "30513", std::string("305\0" "3", 5));
    zemtest::write_file("u", text);
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        // every station listed, then each whole, then the last again
        int type = 0;
        const int fd = UPA_open("u", 0, &type);
        UPA_info info{};
        UPA_getinfo(fd, &info);
        std::unique_ptr<UPA_report> rep(new UPA_report{});
        for (int kind : {UPA_READ_ID, UPA_READ_WHOLE})
            for (int k = 0; UPA_read(fd, rep.get(), kind, &k) == 0; k++)
                std::printf("%d %s %d\n", k, rep->id, rep->numsig);
        int k = 2;
        UPA_read(fd, rep.get(), UPA_READ_WHOLE, &k);
        UPA_close(fd);
        // the last report alone, in the file opened again: OTZ's line is
        // named again; BRW's pressure is not, as BRW is passed over unread
        const int fd2 = UPA_open("u", 0, &type);
        UPA_getinfo(fd2, &info);
        k = 2;
        std::printf("alone %d %s\n", UPA_read(fd2, rep.get(), UPA_READ_WHOLE, &k), rep->id);
        UPA_close(fd2);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
    EXPECT_EQ(r.out, "0 ATS 0\n1 BRW 0\n2 OTZ 0\n0 ATS 65\n1 BRW 0\n2 OTZ 0\nalone 0 OTZ\n");
    EXPECT_EQ(r.err, "UPA_read: u: line 60: report 2 (OTZ): NUL byte in the line\n"
                     "UPA_read: u: line 27: report 1 (BRW): Not a number: \"8l7\"\n"
                     "UPA_read: u: line 60: report 2 (OTZ): NUL byte in the line\n");
}

// Every text form with each kind of damage in its first record line (a
// NUL byte, a blank or a letter inside a group, a decimal comma, NaN,
// infinity or a number no float holds in a significant pressure, the line
// cut by its last group, a group more, a line of two thousand groups), and
// the date line with a NUL byte or garbled: the file, the line and the
// report with its station are named with the fault, and the run ends with
// the damaged-input status; each form whole reads with status 0.
TEST(UpaFiles, EveryKindOfDamageIsNamed)
{
    zemtest::enter_scratch_dir();
    struct Form {
        const char *file;
        int line;          // the first record line
        int sig_line;      // the line of the first significant entry, "845 21468"
    };
    const Form forms[] = {
        {"ats.short", 2, 3}, {"ats.long", 2, 4}, {"ats.upa3", 3, 7}, {"ats.upa4", 3, 7}, {"ats.upa5", 3, 7},
    };
    // what each kind does to the first record line (where -1: to the
    // significant entry's line) and the fault named there; "%" where the
    // shifted words give a fault of their own in each form (below)
    const auto on_line = [](const std::string &text, int line, const std::function<std::string(std::string)> &f) {
        size_t at = 0;
        for (int i = 1; i < line; i++) at = text.find('\n', at) + 1;
        const size_t end = text.find('\n', at);
        return text.substr(0, at) + f(text.substr(at, end - at)) + text.substr(end);
    };
    const auto swap = [](const std::string &from, const std::string &to) {
        return [from, to](std::string l) { return l.replace(l.find(from), from.size(), to); };
    };
    const struct {
        const char *what;
        std::function<std::string(std::string)> change;
        int where;
        std::string named;   // the fault; "%" for the form's own word
    } kinds[] = {
        {"a NUL byte in a group", swap("70317", std::string("703\0" "17", 6)), 0, "NUL byte in the line"},
        {"a blank inside a group", swap("70317", "703 17"), 0, "Not a coded group: \"703\""},
        {"a letter in a group", swap("70317", "7O317"), 0, "Not a coded group: \"7O317\""},
        {"a decimal comma", swap("845 ", "84,5 "), -1, "Not a number: \"84,5\""},
        {"a pressure not a number", swap("845 ", "nan "), -1, "Not a number: \"nan\""},
        {"a pressure infinite", swap("845 ", "inf "), -1, "Not a number: \"inf\""},
        {"a pressure no float holds", swap("845 ", "1e999 "), -1, "Not a number: \"1e999\""},
        {"the line cut by a group", [](std::string l) { return l.substr(0, l.rfind(' ')); }, 0, "%"},
        {"a group more", [](std::string l) { return l + " 12345"; }, 0, "%"},
        {"a very long line", [](std::string l) {
             for (int i = 0; i < 2000; i++) l += " 12345";
             return l;
         }, 0, "Line longer than 4096 characters"},
    };
    // the fault a shifted line gives in each form: the next line's first
    // word taken as a group (coded forms), or a group as a shorter word
    // (a group more on the coded forms' mandatory line is read as the
    // significant-level count)
    const std::map<std::string, std::map<std::string, std::pair<int, std::string>>> shifted = {
        {"ats.short", {{"the line cut by a group", {3, "Not a coded group: \"14\""}},
                       {"a group more", {2, "Word longer than 2 characters: \"12345\""}}}},
        {"ats.long", {{"the line cut by a group", {4, "Not a coded group: \"21\""}},
                      {"a group more", {3, "Word longer than 2 characters: \"99999\""}}}},
        {"ats.upa3", {{"the line cut by a group", {7, "Not a coded group: \"845\""}},
                      {"a group more", {8, "Word longer than 2 characters: \"10582\""}}}},
        {"ats.upa4", {{"the line cut by a group", {7, "Not a coded group: \"845\""}},
                      {"a group more", {7, "Word longer than 2 characters: \"845\""}}}},
        {"ats.upa5", {{"the line cut by a group", {7, "Not a coded group: \"845\""}},
                      {"a group more", {7, "Word longer than 2 characters: \"845\""}}}},
    };
    // one child per form: the whole file first (its status still 0), then
    // each damaged text, its messages caught one by one
    for (const Form &form : forms) {
        SCOPED_TRACE(form.file);
        const std::string whole = zemtest::read_file(zemtest::fixture(std::string("upa/") + form.file));
        std::vector<std::string> texts, want;
        for (const auto &kind : kinds) {
            const int line = kind.where == -1 ? form.sig_line : form.line;
            texts.push_back(on_line(whole, line, kind.change));
            int at = line;
            std::string named = kind.named;
            if (named == "%") std::tie(at, named) = shifted.at(form.file).at(kind.what);
            want.push_back("UPA_read: u: line " + std::to_string(at) + ": report 0 (ATS): " + named + "\n");
        }
        // the date line with a NUL byte, a letter for a digit, a decimal
        // comma, a number no field holds
        const int date_line = form.line - 1;
        texts.push_back(on_line(whole, date_line, swap(" MAR", std::string("\0MAR", 4))));
        want.push_back("UPA_getinfo: u: line " + std::to_string(date_line) + ": NUL byte in the line\n");
        // (a coded file whose date line does not begin with a digit is no
        // upper-air file its detection knows)
        std::vector<std::string> dates = {"12Z  5 MAR 2l", "2,4", "1e999Z  5 MAR 24"};
        if (date_line == 2) dates.push_back("l2Z  5 MAR 24");
        for (const std::string &date : dates) {
            texts.push_back(on_line(whole, date_line, swap("12Z  5 MAR 24", date)));
            want.push_back("UPA_getinfo: u: line " + std::to_string(date_line) + ": Not a date label: \"" + date + "\"\n");
        }
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            const size_t n = read_all(zemtest::fixture(std::string("upa/") + form.file)).size();
            std::printf("whole %zu %d\n", n, ZEM_get_status());
            for (const std::string &text : texts) {
                zemtest::write_file("u", text);
                testing::internal::CaptureStderr();
                read_all("u");
                std::printf("%s", testing::internal::GetCapturedStderr().c_str());
            }
            ZEM_exit(0);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
        std::string expected = "whole 1 0\n";
        for (const std::string &w : want) expected += w;
        EXPECT_EQ(r.out, expected);
    }
}

TEST(UpaFiles, ReportPrinting)
{
    Report r;
    std::snprintf(r.r.id, sizeof r.r.id, "PRT");
    for (int i = 0; i < 5; i++) r.r.sig[i] = {1000.0f - 100 * i, static_cast<float>(i), static_cast<float>(-i)};
    r.r.numsig = 5;
    r.r.man[0] = {1000, 100, 0, 0, 90, 5};
    testing::internal::CaptureStdout();
    UPA_print_sig(M_print, &r.r);
    UPA_print_locate(M_print, &r.r);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1000.0      0.0     0.0     700.0      3.0    -3.0\n"
                       " 900.0      1.0    -1.0     600.0      4.0    -4.0\n"
                       " 800.0      2.0    -2.0\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("WMO ident"), std::string::npos);
}

} // namespace
