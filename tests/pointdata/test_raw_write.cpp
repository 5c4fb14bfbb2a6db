// The point-data writer against the reader: headers and field lists,
// records by mode and plot type, the user's number formats, blanks in
// words, appending, and the real fixture of eta.grb's 500 hPa heights
// read and written back byte for byte; the layer mean of a request entry.
#include "core/child_run.h"
#include "testutil.h"
#include "zemraw.h"
#include "zemupa.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr float M = MISSING;

RAW_report report(const char *id, float lat, float lon, int type, float v0, float v1 = M, const char *data = "",
                  const char *format = "")
{
    RAW_report r = {};
    std::snprintf(r.id, sizeof r.id, "%s", id);
    r.type = type;
    r.lat = lat;
    r.lon = lon;
    r.value[0] = v0;
    r.value[1] = v1;
    std::snprintf(r.data, sizeof r.data, "%s", data);
    std::snprintf(r.format, sizeof r.format, "%s", format);
    return r;
}

int open_write(const char *name, int access = 1)
{
    int type = 1;
    return RAW_open(name, access, &type);
}

// The records of a file read value by value: identifier, location, type
// and text of every value.
std::vector<std::string> read_back(const char *name)
{
    std::vector<std::string> out;
    int type = 0;
    const int fd = RAW_open(name, 0, &type);
    if (fd < 0) return out;
    RAW_info info{};
    RAW_getinfo(fd, &info);
    RAW_report r{};
    int n = 0;
    for (int got; (got = RAW_read(fd, &r, 1, &n)) != -1; n++) {
        if (got == 0) continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %g %g %d %g %g %s %s", r.id, r.lat, r.lon, r.type, r.value[0], r.value[1],
                      r.data, r.format);
        out.push_back(buf);
    }
    RAW_close(fd);
    return out;
}

std::string body(const std::string &text)
{
    const size_t p = text.find("$\n");
    return p == std::string::npos ? text : text.substr(p + 2);
}

}  // namespace

// Fields set by codes 10 and 11 read back at entries 3 and 4 with offset
// 3; blanks of the texts are written as '_' and infos read back with them.
TEST(RawWrite, HeaderWithFieldsReadsBack)
{
    zemtest::enter_scratch_dir();
    const int fd = open_write("f.raw");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(RAW_set_field_name(fd, 10, "gh"), nullptr);
    EXPECT_EQ(RAW_set_field_info(fd, 10, "500 hPa height"), 1);
    EXPECT_EQ(RAW_set_field_fmt(fd, 10, "value:%.0f"), 1);
    RAW_set_field_name(fd, 11, "wind speed");
    EXPECT_EQ(RAW_set_field_info(fd, "gh", "height (m)"), 1);   // the existing entry, by name
    EXPECT_EQ(RAW_set_field_info(fd, "none", "x"), 0);
    EXPECT_EQ(RAW_set_field_info(fd, 6, "x"), 0);
    EXPECT_EQ(RAW_get_num_field(fd), 5);
    RAW_info info = {};
    std::snprintf(info.datim, sizeof info.datim, "1200Z  9 DEC 04");
    std::snprintf(info.info, sizeof info.info, "Test heights");
    EXPECT_EQ(RAW_putinfo(fd, &info), 0);
    RAW_report r = report("KDEN", 39.87f, -104.67f, PLOT_value, 5556.1f);
    RAW_write(fd, &r, 1, nullptr);
    RAW_close(fd);
    EXPECT_EQ(zemtest::read_file("f.raw"),
              "ZEMRAW\n1200Z  9 DEC 04\n!Test heights\nid lat lon\ngh:height_(m):value:%.0f\nwind_speed::\n$\n"
              "KDEN  39.87 -104.67 5556.100098\n\n");

    int type = 0;
    const int in = RAW_open("f.raw", 0, &type);
    RAW_getinfo(in, &info);
    EXPECT_STREQ(info.info, "Test heights");
    EXPECT_EQ(RAW_get_num_field(in), 5);
    EXPECT_STREQ(RAW_get_field_name(in, 10), "gh");
    EXPECT_STREQ(RAW_get_field_info(in, 10), "height (m)");
    EXPECT_STREQ(RAW_get_field_fmt(in, "gh"), "value:%.0f");
    EXPECT_STREQ(RAW_get_field_name(in, 11), "wind_speed");
    EXPECT_STREQ(RAW_get_field_name(in, 7), "id");
    EXPECT_STREQ(RAW_get_field_name(in, 8), "lat");
    RAW_report got{};
    int n = 0;
    EXPECT_EQ(RAW_read(in, &got, 10, &n), 0);
    EXPECT_FLOAT_EQ(got.value[0], 5556.1f);
    EXPECT_FLOAT_EQ(got.lat, 39.87f);
    RAW_close(in);
}

// Records by mode: a whole record, and a record built of its start, two
// values and its end; no location when the latitude is missing.
TEST(RawWrite, RecordsByMode)
{
    zemtest::enter_scratch_dir();
    const int fd = open_write("m.raw");
    RAW_info info = {};
    std::snprintf(info.datim, sizeof info.datim, "0000Z  1 JAN 24");
    std::snprintf(info.info, sizeof info.info, "modes");
    RAW_putinfo(fd, &info);
    RAW_report a = report("A1", 10.5f, -20.25f, PLOT_value, 1.5f);
    EXPECT_EQ(RAW_write(fd, &a, 1, nullptr), 1);
    RAW_report b = report("B2", M, M, PLOT_text, M, M, "ww61");
    EXPECT_EQ(RAW_write(fd, &b, 3, nullptr), 0);
    EXPECT_EQ(RAW_write(fd, &b, 4, nullptr), 1);
    RAW_report w = report("B2", M, M, PLOT_wbarb, 270, 15, "", "cc");
    EXPECT_EQ(RAW_write(fd, &w, 4, nullptr), 1);
    EXPECT_EQ(RAW_write(fd, &w, 5, nullptr), 0);
    RAW_close(fd);
    EXPECT_EQ(zemtest::read_file("m.raw"),
              "ZEMRAW\n0000Z  1 JAN 24\nmodes\nA1  10.50  -20.25 1.500000\nB2 ww61 270.000000,15.000000:cc\n\n");
    const std::vector<std::string> recs = read_back("m.raw");
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], "A1 10.5 -20.25 0 1.5 -9999 1.500000 ");
    EXPECT_EQ(recs[1], "B2 -9999 -9999 0 -9999 -9999 ww61 ");
    EXPECT_EQ(recs[2], "B2 -9999 -9999 1 270 15 270.000000,15.000000 cc");
}

// The value text by plot type, from the record's type or the plot_format
// resource, with the user's number formats refused unless they hold one
// conversion of a number.
TEST(RawWrite, ValueTextByTypeAndFormat)
{
    struct { int type; float v0, v1; const char *data, *plot_format, *want; bool warns; } cases[] = {
        {PLOT_value, 12.345f, M, "", "", "12.345000", false},
        {PLOT_value, 12.345f, M, "", "%.1f", "12.3", false},
        {PLOT_value, 12.345f, M, "", "co=red:%6.2f:ul", "12.35", false},
        {PLOT_value, M, M, "x", "", "-", false},
        {PLOT_data, 3, M, "", "", "-", false},
        {PLOT_data, 3, M, " lead", "", "-", false},
        {PLOT_text, M, M, "two words", "", "two_words", false},
        {PLOT_symb, M, M, "ww71", "", "ww71", false},
        {PLOT_int, 3.9f, M, "", "", "3", false},
        {PLOT_int, -3.9f, M, "", "", "-3", false},
        {PLOT_int, 3.9f, M, "", "%5.1f", "3.9", false},         // '%' makes it a value
        {PLOT_text, 3.9f, M, "abc", "symb", "abc", false},       // the resource's type wins
        {PLOT_value, 3.9f, M, "abc", "text", "abc", false},
        {PLOT_text, 3.9f, M, "abc", "int", "abc", false},        // "int" is printed, never read
        {PLOT_data, 3.9f, M, "abc", "%.2f:data", "abc", false},  // a later type word wins over '%'
        {PLOT_wbarb, 270, 15.5f, "", "%.1f:wbarb", "270.0,15.5", false},
        {PLOT_wbarb, 270, 15.5f, "", "%.1f", "270.0", false},        // '%' makes it a value
        {PLOT_vect, M, 4, "", "", "-", false},
        {PLOT_line, 1, 2, "pre", "", "-", false},
        {PLOT_value, 1.5f, M, "", "%s", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%n", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%d%d", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%z", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%500f", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%*d", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%ld", "1.500000", true},
        {PLOT_value, 1.5f, M, "", "%%%d", "%1", false},
        {PLOT_value, 2.5f, M, "", "%+08.2e", "+2.50e+00", false},
        {PLOT_value, 1234.5f, M, "", "%1234567890", "1234.500000", true},   // cut to 9 characters, still too wide
    };
    for (const auto &c : cases) {
        zemtest::enter_scratch_dir();
        RES_put("plot_format", c.plot_format);
        const int fd = open_write("v.raw");
        RAW_info info = {};
        RAW_putinfo(fd, &info);
        RAW_report r = report("S", M, M, c.type, c.v0, c.v1, c.data);
        testing::internal::CaptureStderr();
        RAW_write(fd, &r, 1, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        RAW_close(fd);
        EXPECT_EQ(zemtest::read_file("v.raw").substr(9), std::string("S ") + c.want + "\n\n")
            << c.plot_format << " " << c.type;
        EXPECT_EQ(err.find("RAW_format: Format") != std::string::npos, c.warns) << c.plot_format << err;
    }
}

// A bad format is reported once however often it is used.
TEST(RawWrite, BadFormatReportedOnce)
{
    zemtest::enter_scratch_dir();
    RES_put("plot_format", "%s");
    const int fd = open_write("w.raw");
    RAW_info info = {};
    RAW_putinfo(fd, &info);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; i++) {
        RAW_report r = report("S", M, M, PLOT_value, 1);
        RAW_write(fd, &r, 1, nullptr);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    RAW_close(fd);
    EXPECT_EQ(err, "RAW_format: Format \"%s\" not usable, \"%f\" taken\n");
}

// An identifier or a text with blanks would shift every later column.
TEST(RawWrite, BlanksInWordsKeepTheColumns)
{
    zemtest::enter_scratch_dir();
    const int fd = open_write("b.raw");
    RAW_set_field_name(fd, 10, "name");
    RAW_set_field_name(fd, 11, "v");
    RAW_info info = {};
    RAW_putinfo(fd, &info);
    RAW_report r = report("NEW YORK", 40.5f, -74, PLOT_text, M, M, "Central Park");
    RAW_write(fd, &r, 3, nullptr);
    RAW_write(fd, &r, 4, nullptr);
    RAW_report v = report("NEW YORK", 40.5f, -74, PLOT_value, 7, M, "", "ul co=red");
    RAW_write(fd, &v, 4, nullptr);
    RAW_write(fd, &v, 5, nullptr);
    RAW_report e = report("", 1, 2, PLOT_value, 3);
    RAW_write(fd, &e, 1, nullptr);
    RAW_close(fd);
    EXPECT_EQ(body(zemtest::read_file("b.raw")),
              "NEW_YORK  40.50  -74.00 Central_Park 7.000000:ul_co=red\n-   1.00    2.00 3.000000\n\n");
    int type = 0;
    const int in = RAW_open("b.raw", 0, &type);
    RAW_getinfo(in, &info);
    RAW_report got{};
    int n = 0;
    RAW_read(in, &got, "v", &n);
    EXPECT_STREQ(got.id, "NEW_YORK");
    EXPECT_FLOAT_EQ(got.value[0], 7);
    RAW_close(in);
}

// A written file ends with an empty line, where reading stops; records
// appended after closing it are read all the same.
TEST(RawWrite, AppendedRecordsAreRead)
{
    zemtest::enter_scratch_dir();
    int fd = open_write("a.raw");
    RAW_info info = {};
    std::snprintf(info.datim, sizeof info.datim, "0000Z  1 JAN 24");
    RAW_putinfo(fd, &info);
    RAW_report r = report("ONE", 1, 1, PLOT_value, 1);
    RAW_write(fd, &r, 1, nullptr);
    RAW_close(fd);
    EXPECT_EQ(read_back("a.raw").size(), 1u);
    for (const char *id : {"TWO", "THREE"}) {
        fd = open_write("a.raw", 2);
        ASSERT_GE(fd, 0);
        RAW_report s = report(id, 2, 2, PLOT_value, 2);
        RAW_write(fd, &s, 1, nullptr);
        RAW_close(fd);
    }
    const std::vector<std::string> recs = read_back("a.raw");
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2].substr(0, 6), "THREE ");
    EXPECT_EQ(zemtest::read_file("a.raw"),
              "ZEMRAW\n0000Z  1 JAN 24\n\nONE   1.00    1.00 1.000000\nTWO   2.00    2.00 2.000000\n"
              "THREE   2.00    2.00 2.000000\n");

    // a last record without its newline gets one before the new record
    zemtest::write_file("c.raw", "ZEMRAW\n\n\nX 1 1 5");
    fd = open_write("c.raw", 2);
    RAW_report s = report("Y", 2, 2, PLOT_value, 6);
    RAW_write(fd, &s, 1, nullptr);
    RAW_close(fd);
    EXPECT_EQ(read_back("c.raw").size(), 2u);
    // appending to a missing file or a file without the magic fails
    EXPECT_EQ(open_write("missing.raw", 2), -1);
    zemtest::write_file("plain.txt", "X 1 1 5\n");
    EXPECT_EQ(open_write("plain.txt", 2), -1);
}

// Records are added only to a file of the point-data layer's own, one
// that holds a header: any other name is refused before anything is
// written, named with what stands there, and the run ends with the
// output status, as for any output that cannot be opened.  Such a refusal
// once returned -1 with no word and status 0.
TEST(RawWrite, RefusedAppendsAreNamed)
{
    const struct {
        const char *what, *name;
        std::string says;   // on standard error
    } rows[] = {
        {"standard output", "-", "Unable to append to standard output: it is a standard stream, not a file\n"},
        {"standard output named std", "std", "Unable to append to standard output: it is a standard stream, not a file\n"},
        {"standard output without header", "stdn",
         "Unable to append to standard output: it is a standard stream, not a file\n"},
        {"the empty name", "", "Unable to append to standard output: it is a standard stream, not a file\n"},
        {"an open stream's name", "/dev/stdout", "Unable to append to /dev/stdout: it is an open stream, not a file\n"},
        {"a named pipe with no reader", "pipe.raw", "Unable to append to pipe.raw: it is a named pipe, not a file\n"},
        {"a dangling link", "link.raw", "Unable to append to link.raw: it is a link to no file\n"},
        {"a missing file", "missing.raw", "Unable to append to missing.raw: No such file or directory\n"},
        {"a headerless file", "plain.raw", "Unable to append to plain.raw: it is no point-data file with a header\n"},
        {"an empty file", "empty.raw", "Unable to append to empty.raw: it is no point-data file with a header\n"},
        {"a device", "/dev/null", "Unable to append to /dev/null: it is a device, not a file\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = zemtest::enter_scratch_dir();
        ASSERT_EQ(mkfifo("pipe.raw", 0600), 0);
        std::filesystem::create_symlink("nowhere.raw", "link.raw");
        zemtest::write_file("plain.raw", "ONE 1 1 1\n");
        zemtest::write_file("empty.raw", "");
        const zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            alarm(50);   // a run held by the pipe ends by it and fails the case
            int type = 1;
            const int fd = RAW_open(row.name, 2, &type);
            if (fd >= 0) RAW_close(fd);
            ZEM_exit(fd >= 0 ? 93 : 0);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_EQ(r.err, row.says);
        EXPECT_EQ(r.out, "");
        // nothing was made or changed
        EXPECT_FALSE(std::filesystem::exists("missing.raw"));
        EXPECT_FALSE(std::filesystem::exists("nowhere.raw"));
        EXPECT_EQ(zemtest::read_file("plain.raw"), "ONE 1 1 1\n");
        EXPECT_EQ(zemtest::read_file("empty.raw"), "");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 4);
    }
}

TEST(RawWrite, OneLineFieldListAndHeaderlessFiles)
{
    zemtest::enter_scratch_dir();
    int fd = open_write("h.raw");
    RAW_info info = {};
    std::snprintf(info.info, sizeof info.info, "!list");
    RAW_putinfo(fd, &info);
    EXPECT_EQ(RAW_putheader(fd, "id lat lon t td"), 0);
    RAW_report r = report("K", 1, 2, PLOT_value, 3);
    RAW_write(fd, &r, 1, nullptr);
    RAW_close(fd);
    int type = 0;
    const int in = RAW_open("h.raw", 0, &type);
    RAW_getinfo(in, &info);
    EXPECT_EQ(RAW_get_num_field(in), 5);
    EXPECT_STREQ(RAW_get_field_name(in, 11), "td");
    RAW_close(in);

    type = 99;
    fd = RAW_open("n.raw", 1, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(RAW_putinfo(fd, &info), -1);
    EXPECT_EQ(RAW_putheader(fd, "x"), -1);
    EXPECT_EQ(RAW_write(fd, &r, 1, nullptr), 0);
    RAW_close(fd);
    EXPECT_EQ(zemtest::read_file("n.raw"), "\n");
    // a slot open for reading takes no records
    type = 0;
    const int rd = RAW_open("h.raw", 0, &type);
    EXPECT_EQ(RAW_write(rd, &r, 1, nullptr), 0);
    RAW_close(rd);
    EXPECT_EQ(RAW_write(-1, &r, 1, nullptr), 0);
}

// Field texts longer than their members are cut, with one warning per file.
TEST(RawWrite, LongFieldTextsCutOncePerFile)
{
    zemtest::enter_scratch_dir();
    const int fd = open_write("l.raw");
    testing::internal::CaptureStderr();
    RAW_set_field_name(fd, 10, std::string(30, 'n').c_str());
    RAW_set_field_info(fd, 10, std::string(100, 'i').c_str());
    RAW_set_field_fmt(fd, 10, (std::string("value:") + std::string(100, 'f')).c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "RAW_set_field_name: A field text cut to fit\n");
    EXPECT_EQ(std::string(RAW_get_field_name(fd, 10)), std::string(19, 'n'));
    EXPECT_EQ(std::strlen(RAW_get_field_info(fd, 10)), 59u);
    EXPECT_EQ(std::strlen(RAW_get_field_fmt(fd, 10)), 39u);
    RAW_close(fd);
}

// The real fixture: 4 fields, offset 3, 2855 stations; code 10 and the
// name "gh" read the same values, and the records written back with the
// number format "%.1f" are the fixture's records byte for byte.
TEST(RawWrite, EtaHeightsReadAndWrittenBack)
{
    zemtest::enter_scratch_dir();
    const std::string fixture = zemtest::fixture("pointdata/eta_gh500.raw");
    int type = 0;
    const int in = RAW_open(fixture.c_str(), 0, &type);
    ASSERT_GE(in, 0);
    RAW_info info{};
    RAW_getinfo(in, &info);
    EXPECT_STREQ(info.datim, "1200Z  9 DEC 04");
    EXPECT_EQ(info.date.day, 9);
    EXPECT_EQ(RAW_get_num_field(in), 4);
    EXPECT_STREQ(RAW_get_field_name(in, 10), "gh");
    RES_put("plot_format", "%.1f");
    const int out = open_write("back.raw");
    RAW_set_field_name(out, 10, RAW_get_field_name(in, 10));
    RAW_set_field_info(out, 10, RAW_get_field_info(in, 10));
    RAW_set_field_fmt(out, 10, RAW_get_field_fmt(in, 10));
    RAW_putinfo(out, &info);
    int count = 0;
    RAW_report r{};
    std::vector<float> by_code;
    for (int n = 0; RAW_read(in, &r, 10, &n) != -1; n++, count++) {
        RAW_write(out, &r, 1, nullptr);
        by_code.push_back(r.value[0]);
        char line[80];
        std::snprintf(line, sizeof line, "%s %.2f %.2f %.1f", r.id, r.lat, r.lon, r.value[0]);
        if (std::strcmp(r.id, "KDEN") == 0) {
            EXPECT_STREQ(line, "KDEN 39.87 -104.67 5556.1");
        } else if (std::strcmp(r.id, "KOKC") == 0) {
            EXPECT_STREQ(line, "KOKC 35.38 -97.60 5611.5");
        }
    }
    RAW_close(out);
    EXPECT_EQ(count, 2855);
    int same = 0;
    for (int n = 0; RAW_read(in, &r, "gh", &n) != -1; n++)
        same += n < static_cast<int>(by_code.size()) && by_code[static_cast<size_t>(n)] == r.value[0];
    EXPECT_EQ(same, 2855);
    RAW_close(in);
    const std::string want = zemtest::read_file(fixture), got = zemtest::read_file("back.raw");
    EXPECT_EQ(got, want + "\n");
    EXPECT_NE(got.find("\nKDEN  39.87 -104.67 5556.1\n"), std::string::npos);
}

// The layer mean of a request entry on the current sounding.
TEST(RawWrite, LayerMeanOfARequestEntry)
{
    static UPA_level lev[] = {
        {1000, 100, 20, 10, M, M}, {850, 1500, 10, 0, M, M}, {700, 3000, 0, -10, M, M}, {500, 5600, -15, -30, M, M},
    };
    THERM_set_data(1000, lev, 4, lev, 4);
    VAR_data var = {};
    std::snprintf(var.name, sizeof var.name, "temp");
    var.ltype = 101;
    var.level = 85070;             // 850 to 700 hPa
    RAW_data data = {};
    data.value[0] = 123;
    EXPECT_EQ(UPA_calc_layer(&var, &data), 0);
    EXPECT_NEAR(data.value[0], 5, 1e-3);
    var.level = 100085;            // the surface to 850 hPa
    UPA_calc_layer(&var, &data);
    EXPECT_NEAR(data.value[0], 15, 1e-3);
    var.ltype = MISSING;           // no level: no layer
    UPA_calc_layer(&var, &data);
    EXPECT_EQ(data.value[0], M);
}
