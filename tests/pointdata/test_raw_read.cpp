// The point-data reader: headers and field lists, every selector, value
// tokens, damaged lines; and sounding files saved by THERM_out_raw and
// loaded by THERM_read_raw and helper_upa.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "core/child_run.h"
#include "sounding/snd_file.h"
#include "testutil.h"
#include "zemraw.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

struct Value {
    std::string id;
    float lat, lon;
    int type;
    float v0, v1;
    std::string data, format;
};

// Every record a selector gives, until the end of the data.
std::vector<Value> read_all(const std::string &file, int selector, const char *name = nullptr, RAW_info *hdr = nullptr)
{
    std::vector<Value> out;
    int type = 0;
    int fd = RAW_open(file.c_str(), 0, &type);
    if (fd < 0) return out;
    RAW_info info{};
    RAW_getinfo(fd, &info);
    if (hdr) *hdr = info;
    RAW_report r{};
    for (int k = 0; k < 1000; k++) {
        int got = name ? RAW_read(fd, &r, name, &k) : RAW_read(fd, &r, selector, &k);
        if (got < 0) break;
        if (selector == 1 && got == 0) continue;
        out.push_back({r.id, r.lat, r.lon, r.type, r.value[0], r.value[1], r.data, r.format});
    }
    RAW_close(fd);
    return out;
}

// Writes n whole records ST0, ST1, ... to the open slot fd.
void write_records(int fd, int n)
{
    for (int i = 0; i < n; i++) {
        RAW_report rep{};
        std::snprintf(rep.id, sizeof rep.id, "ST%d", i);
        rep.type = PLOT_value;
        rep.lat = 40;
        rep.lon = -100;
        rep.value[0] = static_cast<float>(i);
        RAW_write(fd, &rep, 1, nullptr);
    }
}

TEST(RawRead, HeaderAndFields)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a", "ZEMRAW\n12Z  5 MAR 24  \n!Test file \nid lat lon\ntemp:Air_temp:%4.1f\nwind::co=red $ ignored\n"
                             "KDEN 39.75 -104.87 12.5 270,15\n");
    RAW_info info{};
    std::vector<Value> v = read_all("a", 1, nullptr, &info);
    EXPECT_STREQ(info.datim, "12Z  5 MAR 24");
    EXPECT_STREQ(info.info, "Test file");
    EXPECT_EQ(info.date.day, 5);
    EXPECT_EQ(info.num_stat, M);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].lat, 39.75f);
    EXPECT_EQ(v[0].type, 3);
    EXPECT_EQ(v[0].v0, 12.5f);
    EXPECT_EQ(v[0].format, "%4.1f");
    EXPECT_EQ(v[1].v0, 270);
    EXPECT_EQ(v[1].v1, 15);
    EXPECT_EQ(v[1].data, "270,15");
    EXPECT_EQ(v[1].format, "co=red");
    int type = 0;
    int fd = RAW_open("a", 0, &type);
    RAW_getinfo(fd, &info);
    EXPECT_EQ(RAW_get_num_field(fd), 5);
    EXPECT_STREQ(RAW_get_field_name(fd, 10), "temp");
    EXPECT_STREQ(RAW_get_field_info(fd, "temp"), "Air temp");
    EXPECT_EQ(RAW_get_field_name(fd, 15), nullptr);
    EXPECT_EQ(RAW_get_field_ind(fd, MISSING), -1);
    RAW_close(fd);

    // by column, by name and by "lat"
    for (auto [sel, name] : {std::pair{10, (const char *)nullptr}, {0, "temp"}}) {
        std::vector<Value> c = read_all("a", sel, name);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].v0, 12.5f);
    }
    EXPECT_EQ(read_all("a", 0, "lat")[0].v0, 39.75f);
    EXPECT_EQ(read_all("a", 2)[0].data, "KDEN");

    // 75 names without '$' end the list
    std::string many = "ZEMRAW\n12Z 10 JAN 11\n!many\n";
    for (int i = 0; i < 80; i++) many.append("f").append(std::to_string(i)).append(" ");
    zemtest::write_file("b", many + "\nS1 1 2\n");
    fd = RAW_open("b", 0, &type);
    RAW_getinfo(fd, &info);
    EXPECT_EQ(RAW_get_num_field(fd), 75);
    RAW_close(fd);
}

// Two files read in turn, value by value, each give their own values: a
// file's record line is its own, not one line of the module that the
// other file's read replaces.
TEST(RawRead, TwoFilesReadInTurnKeepTheirLines)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a", "ZEMRAW\n12Z 10 JAN 11\nplain\nA 10 20 1 2 3\n");
    zemtest::write_file("b", "ZEMRAW\n12Z 10 JAN 11\nplain\nBBBBBBB 30 40 7 8 9\n");
    int ta = 0, tb = 0;
    const int fa = RAW_open("a", 0, &ta), fb = RAW_open("b", 0, &tb);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    std::string got;
    RAW_report r{};
    for (int k = 0; k < 3; k++) {
        for (int fd : {fa, fb}) {
            int n = k;
            if (RAW_read(fd, &r, 1, &n) == 1) got += std::string(r.id) + "=" + r.data + " ";
        }
    }
    RAW_close(fa);
    RAW_close(fb);
    EXPECT_EQ(got, "A=1 BBBBBBB=7 A=2 BBBBBBB=8 A=3 BBBBBBB=9 ");
}

TEST(RawRead, RecordsAndTokens)
{
    zemtest::enter_scratch_dir();
    // no field list: a second word that is no number starts the values
    zemtest::write_file("nl", "ZEMRAW\n12Z 10 JAN 11\nplain\nA 10 20 5\nB word 7\nC - 30 +5\n");
    std::vector<Value> v = read_all("nl", 1);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].lat, 10);
    EXPECT_EQ(v[0].type, 0);
    EXPECT_EQ(v[1].lat, M);
    EXPECT_EQ(v[1].data, "word");
    EXPECT_EQ(v[1].type, 0);
    EXPECT_EQ(v[2].v0, 7);
    EXPECT_EQ(v[3].lat, M);
    EXPECT_EQ(v[3].lon, 30);
    EXPECT_EQ(v[3].v0, M);   // '+' begins text
    EXPECT_EQ(v[3].data, "+5");

    // tokens: missing, by name with a format, numbers no float holds
    struct Case {
        const char *token;
        float v0;
        const char *data, *format;
    } cases[] = {
        {"-", M, "", ""},            {"t=12:fm=%3.0f", 12, "12", "fm=%3.0f"}, {"nan", M, "nan", ""},
        {"-inf", M, "-inf", ""},     {"1e999", M, "1e999", ""},               {".5", 0.5f, ".5", ""},
        {"85abc", M, "85abc", ""},  {"3,", 3, "3,", ""},
    };
    zemtest::write_file("f", "ZEMRAW\n12Z 10 JAN 11\n!f\nid lat lon v:i:sc=2 $\n");
    int type = 0;
    int fd = RAW_open("f", 0, &type);
    RAW_info info{};
    RAW_getinfo(fd, &info);
    for (const Case &c : cases) {
        RAW_report r{};
        RAW_dec_line(fd, 4, &r, c.token);
        EXPECT_EQ(r.value[0], c.v0) << c.token;
        EXPECT_EQ(r.value[1], M) << c.token;
        EXPECT_STREQ(r.data, c.data) << c.token;
    }
    RAW_report r{};
    RAW_dec_line(fd, 3, &r, "5:xy=1:-1");
    EXPECT_STREQ(r.format, "sc=2:xy=1:-1");
    // two formats longer than the record's format are cut
    RAW_dec_line(fd, 3, &r, ("5:" + std::string(60, 'q')).c_str());
    EXPECT_EQ(std::strlen(r.format), 39u);
    RAW_close(fd);

    // value by value on a record without values: one record, then the end
    // of the line; an empty line ends the data; a carriage return too
    zemtest::write_file("l", "ZEMRAW\n12Z 10 JAN 11\n!l\nid lat lon a b $\nS 1 2\nT 3 4 5\r\n\r\nU 5 6 7\n");
    v = read_all("l", 1);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].type, MISSING);
    EXPECT_EQ(v[0].v0, M);
    EXPECT_EQ(v[1].v0, 5);

    // a WMO number that no int holds
    zemtest::write_file("n", "ZEMRAW\n12Z 10 JAN 11\n!n\nid lat lon a $\n99999999999 1 2 3\n72201X 1 2 3\n");
    fd = RAW_open("n", 0, &type);
    RAW_getinfo(fd, &info);
    int k = 0;
    RAW_read(fd, &r, 10, &k);
    EXPECT_EQ(r.wmo, MISSING);
    k = 1;
    RAW_read(fd, &r, 10, &k);
    EXPECT_EQ(r.wmo, 72201);
    RAW_close(fd);
}

// A point-data file with a number garbled inside a record ("1025.91"
// become "10%5.91", a NUL byte for the point of "42.23", "45.82" become
// "45.,2" as a latitude), split by a blank ("1025 .91", one value more
// than the field list has) or cut inside its last number ("1018.58" cut
// to "10"), a record without its longitude, a value more, or a line past
// the format's 399 characters: the line is named with the
// file and its number, passed over (a cut last line ends the data), and
// the run ends with the damaged-input status; every other record reads as
// in the whole file, by every selector.  A header cut short, or holding a
// NUL byte, is named too.
TEST(RawRead, CutOrGarbledNumbersAreDamage)
{
    zemtest::enter_scratch_dir();
    const std::string whole = zemtest::read_file(zemtest::fixture("calc/prmsl.raw"));
    ASSERT_EQ(whole.substr(whole.size() - 8), "1018.58\n");
    const auto changed = [&whole](const char *from, const std::string &to) {
        std::string text = whole;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, std::strlen(from), to);
    };
    const std::string garbled = changed("1025.91", "10%5.91");
    const size_t fields = whole.find("$\n") + 2;
    const struct {
        const char *what;
        std::string text;
        const char *left_out;   // the station passed over ("*" all), or null
        std::string named;      // after "RAW_read: p.raw: ", empty for none
    } rows[] = {
        {"whole", whole, nullptr, ""},
        {"a number garbled", garbled, "KSFO", "line 12: Not a number: \"10%5.91\""},
        {"cut in the last number", whole.substr(0, 1277), "KPDX", "line 48: Last line without its newline"},
        {"a pair garbled", whole.substr(0, fields) + "KXYZ 40 -100 270,1x5\n" + whole.substr(fields), "KXYZ",
         "line 7: Not a number: \"270,1x5\""},
        {"a location garbled", whole.substr(0, fields) + "KXYZ 4O -100 1000\n" + whole.substr(fields), "KXYZ",
         "line 7: Not a number: \"4O\""},
        {"a NUL byte in a latitude", changed("42.23", std::string("42\0" "23", 5)), "KDTW",
         "line 24: NUL byte in the line"},
        {"a latitude garbled to a pair", changed("45.82", "45.,2"), "KBIL", "line 37: Not a number: \"45.,2\""},
        {"a latitude in hexadecimal", changed("45.82", "0x10"), "KBIL", "line 37: Not a number: \"0x10\""},
        {"a latitude no float holds", changed("45.82", "1e999"), "KBIL", "line 37: Not a number: \"1e999\""},
        {"a value infinite", changed("1025.91", "-inf"), "KSFO", "line 12: Not a number: \"-inf\""},
        {"a value with a decimal comma in a pair", changed("1025.91", "1025,9,1"), "KSFO",
         "line 12: Not a number: \"1025,9,1\""},
        {"a value split by a blank", changed("1025.91", "1025 .91"), "KSFO", "line 12: Line of 5 fields, not 3 to 4"},
        {"a record without its longitude", whole.substr(0, fields) + "KXYZ 40\n" + whole.substr(fields), "KXYZ",
         "line 7: Line of 2 fields, not 3 to 4"},
        {"a value more", changed("1010.82", "1010.82 7"), "KBNA", "line 23: Line of 5 fields, not 3 to 4"},
        {"a line past 399 characters", changed("1010.82", "1010.82" + std::string(400, ' ')), "KBNA",
         "line 23: Line longer than 399 characters"},
        {"a NUL byte in the date line", changed("DEC", std::string("D\0C", 3)), nullptr,
         "line 2: NUL byte in the line"},
        {"a letter for a digit in the date", changed("1200Z  9 DEC 04", "l200Z  9 DEC 04"), nullptr,
         "line 2: Not a date label: \"l200Z  9 DEC 04\""},
        {"a decimal comma in the date", changed("1200Z  9 DEC 04", "2,4"), nullptr,
         "line 2: Not a date label: \"2,4\""},
        {"a date hour no float holds", changed("1200Z  9 DEC 04", "1e999Z  9 DEC 04"), nullptr,
         "line 2: Not a date label: \"1e999Z  9 DEC 04\""},
        {"the date line cut", whole.substr(0, 12), "*", "line 2: Last line without its newline"},
        {"the field list cut", whole.substr(0, fields - 4), "*", "line 5: Last line without its newline"},
        {"the field list ends without its $", whole.substr(0, fields - 2), "*",
         "line 5: The field list ends without its $: the file is cut short"},
        {"CR line ends", [&] {
             std::string crlf;
             for (char c : whole) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }(), nullptr, ""},
        {"a doubled separator", changed("KORD  41.98", "KORD \t 41.98"), nullptr, ""},
        // a file without its header gives nothing, and says so; the header
        // alone is a file of no station
        {"0 bytes", "", "*", "No header: the file is empty"},
        {"an empty line before the header", "\n" + whole, "*", "line 1: No header: the file begins with a blank line"},
        {"the header alone", whole.substr(0, fields), "*", ""},
        {"a date in another written form", changed("1200Z  9 DEC 04", " 9 DEC 04"), nullptr, ""},
    };
    std::vector<Value> want = read_all(zemtest::fixture("calc/prmsl.raw"), 10);
    ASSERT_EQ(want.size(), 42u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("p.raw", row.text);
        // value by value, then by column: one child for both
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            for (int selector : {1, 10})
                for (const Value &v : read_all("p.raw", selector)) std::printf("%s %g\n", v.id.c_str(), v.v0);
            ZEM_exit(0);
        });
        std::string expected;
        for (const Value &v : want) {
            if (row.left_out && (v.id == row.left_out || std::string(row.left_out) == "*")) continue;
            char line[80];
            std::snprintf(line, sizeof line, "%s %g\n", v.id.c_str(), v.v0);
            expected += line;
        }
        EXPECT_EQ(r.out, expected + expected);
        if (row.named.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
            const std::string named = "RAW_read: p.raw: " + row.named + "\n";
            EXPECT_EQ(r.err, named + named);
        }
    }
}

TEST(RawRead, OpeningAndSlots)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("h", "ZEMRAW\n12Z 10 JAN 11\n!h\n");
    zemtest::write_file("x", "A 1 2\n");
    EXPECT_EQ(RAW_chktype("h"), 1);
    EXPECT_EQ(RAW_chktype("x"), 99);
    EXPECT_EQ(RAW_chktype("absent"), -1);
    int type = 0;
    EXPECT_EQ(RAW_open("absent", 0, &type), -1);
    type = 0;
    EXPECT_EQ(RAW_open("new", 1, &type), -1);   // writing needs a type
    type = 1;
    EXPECT_EQ(RAW_open("absent", 2, &type), -1);
    type = 0;
    int fds[5];
    for (int &fd : fds) {
        type = 0;
        fd = RAW_open("h", 0, &type);
        EXPECT_GE(fd, 0);
    }
    type = 0;
    EXPECT_EQ(RAW_open("h", 0, &type), -1);
    for (int fd : fds) RAW_close(fd);
    RAW_report r{};
    int k = 0;
    EXPECT_EQ(RAW_read(-1, &r, 1, &k), -1);
    EXPECT_EQ(RAW_close(-1), 0);

    // a written file that cannot be completed fails its close and the run
    zemtest::ChildResult res = zemtest::run_in_child("", []() -> std::string {
        int t = 1;
        int fd = RAW_open("/dev/full", 1, &t);
        ZEM_exit(fd >= 0 && RAW_close(fd) == -1 ? 0 : 99);
    });
    EXPECT_EQ(res.status, ZEM_STATUS_OUTPUT);
    EXPECT_NE(res.err.find("/dev/full: No space left on device"), std::string::npos) << res.err;
}

// Records appended to a point-data file on a full disk (a file size
// limit, as "ulimit -f" sets it): the run ends with the output status,
// the message names the file and the reason, and the file keeps byte for
// byte what it held, the empty line that ended it and a last line
// without its newline included.  With room, the records are added.
TEST(RawRead, AFailedAppendKeepsTheEarlierFile)
{
    struct Case {
        const char *what;
        const char *earlier;
        int records;
        bool good;
    };
    const Case cases[] = {
        {"ends with its empty line", "ZEMRAW\n0000Z  1 JAN 24\n\nONE 1 1 1\n\n", 300, false},
        {"last line without its newline", "ZEMRAW\n0000Z  1 JAN 24\n\nONE 1 1 1", 300, false},
        {"no records yet", "ZEMRAW\n0000Z  1 JAN 24\n\n\n", 300, false},
        {"room for the records", "ZEMRAW\n0000Z  1 JAN 24\n\nONE 1 1 1\n\n", 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = zemtest::enter_scratch_dir() + "/obs.raw";
        zemtest::write_file(name, c.earlier);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            struct rlimit rl = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &rl);
            int type = 1;
            const int fd = RAW_open(name.c_str(), 2, &type);
            if (fd < 0) ZEM_exit(99);
            write_records(fd, c.records);
            ZEM_exit(RAW_close(fd) == (c.good ? 0 : -1) ? 0 : 98);
        });
        if (c.good) {
            EXPECT_EQ(r.status, 0) << r.err;
            const std::vector<Value> recs = read_all(name, 1);
            ASSERT_EQ(recs.size(), 4u);
            EXPECT_EQ(recs[0].id, "ONE");
            EXPECT_EQ(recs[3].id, "ST2");
        } else {
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
            EXPECT_NE(r.err.find("Unable to append to " + name + ": File too large"), std::string::npos) << r.err;
            EXPECT_EQ(zemtest::read_file(name), c.earlier);
        }
    }
}

// An append ended by a signal (an interrupt, a kill) at any point after
// the file is opened leaves it byte for byte as it was: the empty line
// that ended it, dropped so that the added records would be read, is put
// back with the earlier length.  The file was once left one byte short
// by a signal between the drop and the output's guard.
TEST(RawRead, AnAppendEndedBySignalKeepsTheEarlierFile)
{
    const struct {
        const char *what;
        const char *earlier;
    } files[] = {
        {"ends with its empty line", "ZEMRAW\n0000Z  1 JAN 24\n\nONE 1 1 1\n\n"},
        {"no records yet", "ZEMRAW\n0000Z  1 JAN 24\n\n\n"},
        {"last line without its newline", "ZEMRAW\n0000Z  1 JAN 24\n\nONE 1 1 1"},
    };
    for (const auto &file : files) {
        // the signal at once, or after records that reached the file
        for (int records : {0, 500}) {
            SCOPED_TRACE(zemtest::cat(file.what, ", ", std::to_string(records), " records"));
            const std::string name = zemtest::enter_scratch_dir() + "/obs.raw";
            zemtest::write_file(name, file.earlier);
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                int type = 1;
                const int fd = RAW_open(name.c_str(), 2, &type);
                if (fd < 0) ZEM_exit(99);
                write_records(fd, records);
                if (records > 0 && zemtest::read_file(name).size() <= std::strlen(file.earlier)) ZEM_exit(98);
                raise(SIGTERM);
                ZEM_exit(97);
            });
            EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
            EXPECT_EQ(zemtest::read_file(name), file.earlier);
        }
    }
}

// A real model sounding handed over as dravik does (one array for both
// kinds of levels), saved, loaded again: its levels to the written
// precision, the same tables, six loads in a row, and the two arrays of
// the load kept apart.
TEST(RawRead, SoundingFileRoundTrip)
{
    const std::string dir = zemtest::enter_scratch_dir();
    std::vector<UPA_level> snd = sndfile::read(zemtest::fixture("sounding/colorado.snd"));
    ASSERT_GT(snd.size(), 10u);
    const std::vector<UPA_level> orig = snd;
    const int n = static_cast<int>(snd.size());
    THERM_set_id("KDEN", MISSING);
    Date date{};
    DATE_init(&date);
    date.year = 2011;
    date.month = 1;
    date.day = 10;
    date.hour = 12;
    THERM_set_date(&date);
    UPA_set_datim("12Z 10 JAN 11");
    MESS_set_page(0);
    THERM_set_data(snd[0].p, snd.data(), n, snd.data(), n);
    testing::internal::CaptureStdout();
    THERM_print_sounding("KDEN", MISSING, MISSING);
    const std::string before = testing::internal::GetCapturedStdout();
    RES_put("out_file", ("@" + dir + "/snd.raw").c_str());
    ASSERT_EQ(THERM_out_raw(), 1);

    for (int load = 0; load < 6; load++) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(THERM_read_raw("snd.raw"), 0);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_STREQ(THERM_get_id(), "KDEN");
    EXPECT_STREQ(UPA_get_datim(), "12Z 10 JAN 11");
    ASSERT_EQ(THERM_get_SM_num(), n);
    ASSERT_EQ(THERM_get_WM_num(), n);
    EXPECT_NE(THERM_get_SM(), THERM_get_WM());
    EXPECT_NE(THERM_get_SM(), snd.data());
    for (int i = 0; i < n; i++) {
        const UPA_level &a = orig[i], &b = THERM_get_SM()[i], &w = THERM_get_WM()[i];
        EXPECT_NEAR(b.p, a.p, 0.5f) << i;
        EXPECT_NEAR(b.h, a.h, 0.5f) << i;
        EXPECT_NEAR(b.t, a.t, 0.051f) << i;
        EXPECT_NEAR(b.td, a.td, 0.051f) << i;
        EXPECT_NEAR(w.dir, a.dir, 0.5f) << i;
        EXPECT_NEAR(w.spd, a.spd, 0.5f) << i;
    }
    // the caller's array is left as it was written
    for (int i = 0; i < n; i++) EXPECT_EQ(snd[i].t, orig[i].t);
    // the level table shows the same levels; the derived columns and the
    // analysis follow from the written precision
    testing::internal::CaptureStdout();
    THERM_print_sounding("KDEN", MISSING, MISSING);
    const std::string after = testing::internal::GetCapturedStdout();
    auto measured = [](const std::string &text) {
        std::vector<std::string> rows;
        std::istringstream in(text.substr(text.find("SFC "), text.find("TRP") - text.find("SFC ")));
        for (std::string line; std::getline(in, line);) {
            std::istringstream w(line);
            std::vector<std::string> f;
            for (std::string x; w >> x;) f.push_back(x);
            if (f.size() >= 10) rows.push_back(f[0] + f[1] + f[2] + f[3] + f[4] + " " + f[8] + " " + f[9]);
        }
        return rows;
    };
    EXPECT_EQ(measured(after), measured(before));
    EXPECT_EQ(measured(after).size(), orig.size());

    // helper_upa loads it the same way and prints the same tables
    int st = 0;
    const std::string helper = zemtest::shell_word(ZEM_BINARY_DIR "/helper_upa");
    std::string out = zemtest::run("ASAN_OPTIONS=detect_leaks=0 " + helper + " snd.raw 2>&1", &st);
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
    EXPECT_NE(out.find(after.substr(after.find("Station:"))), std::string::npos) << out;
}

TEST(RawRead, SoundingFileEdges)
{
    zemtest::enter_scratch_dir();
    // a value before any level, more rows than the arrays hold
    std::string f = "ZEMRAW\n12Z 10 JAN 11\n!EDGE Sounding\n Lev   P     H     T     Td    Dir Spd $\n";
    for (int i = 0; i < 310; i++) f += "   " + std::to_string(i % 10) + " " + std::to_string(1000 - i * 3) + " 100 10.0 5.0 180 10\n";
    f += "TROP  200 12000 -55.0 -70.0 270 60\n\n";
    zemtest::write_file("e", f);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    THERM_read_raw("e");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("More than 300"), std::string::npos);
    EXPECT_EQ(THERM_get_SM_num(), UPA_MAX_LEVELS);
    EXPECT_EQ(THERM_get_trop()->p, 200);
    EXPECT_EQ(THERM_get_trop()->h, 12000);
    EXPECT_STREQ(THERM_get_id(), "EDGE");
}

// A sounding file's value that is not a number is a damaged line, named
// with its line, and the load ends 13.
TEST(RawRead, SoundingFileGarbledValuesAreDamage)
{
    zemtest::enter_scratch_dir();
    const std::string head = "ZEMRAW\n12Z 10 JAN 11\n!SNDG Sounding\n Lev   P     H     T     Td    Dir Spd $\n";
    const struct {
        const char *row, *what;
    } rows[] = {
        {"   1  850 1500  O20.5  10.0  270  25", "line 6: Not a number: \"O20.5\""},
        {"   1  850 1500  20,5  10.0  270  25", "line 6: Not a number: \"20,5\""},
        {"   1  850 1500  20.5  10.0  270", "line 6: Line of 6 fields, not 7"},
    };
    for (const auto &r : rows) {
        zemtest::write_file("g.raw", head + " SFC 1000  100  25.0  15.0  180  10\n" + r.row +
                                         "\n   2  500 5600 -10.0 -20.0  270  40\n\n");
        int st = 0;
        const std::string helper = zemtest::shell_word(ZEM_BINARY_DIR "/helper_upa");
        const std::string out = zemtest::run(helper + " g.raw 2>&1", &st);
        EXPECT_EQ(WEXITSTATUS(st), ZEM_STATUS_DAMAGED) << r.row << "\n" << out;
        EXPECT_NE(out.find(r.what), std::string::npos) << r.row << "\n" << out;
    }
    // the clean file loads with status 0
    zemtest::write_file("g.raw", head + " SFC 1000  100  25.0  15.0  180  10\n   1  850 1500  20.5  10.0  270  25\n"
                                        "   2  500 5600 -10.0 -20.0  270  40\n\n");
    int st = 0;
    const std::string out = zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_upa") + " g.raw 2>&1", &st);
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
}

} // namespace
