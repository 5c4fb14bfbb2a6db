// Station database: reader, lookups and selection items.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "testutil.h"
#include "zemcty.h"
#include "../core/child_run.h"

namespace {

constexpr float MISS = static_cast<float>(MISSING);

std::string stations() { return zemtest::fixture("cty/stations.cty"); }

// Reads every record of a database file.
std::vector<CTY_data> read_all(const std::string &file, std::vector<int> *counts = nullptr)
{
    std::vector<CTY_data> out;
    int fd = CTY_open(file.c_str(), 0, 0);
    if (fd == -1) return out;
    CTY_data d{};
    int n;
    while ((n = CTY_read(fd, &d)) > 0) {
        out.push_back(d);
        if (counts) counts->push_back(n);
    }
    CTY_close(fd);
    return out;
}

// Identifiers of the fixture's stations that a selection list selects.
std::set<std::string> selected(std::vector<const char *> items)
{
    std::set<std::string> ids;
    for (const CTY_data &d : read_all(stations()))
        if (CTY_data_cmp(static_cast<int>(items.size()), items.data(), &d) >= 0) ids.insert(d.id);
    return ids;
}

} // namespace

TEST(CtyRead, RecordFieldsAndPriorityMarks)
{
    std::vector<int> counts;
    std::vector<CTY_data> recs = read_all(stations(), &counts);
    ASSERT_EQ(recs.size(), 8u);
    for (int n : counts) EXPECT_EQ(n, 10);

    const CTY_data &ord = recs[0];
    EXPECT_STREQ(ord.name, "Chicago_O'Hare");
    EXPECT_STREQ(ord.state, "IL");
    EXPECT_STREQ(ord.region, "US");
    EXPECT_STREQ(ord.id, "KORD");
    EXPECT_FLOAT_EQ(ord.lat, 41.98f);
    EXPECT_FLOAT_EQ(ord.lon, -87.90f);
    EXPECT_FLOAT_EQ(ord.el, 205);
    EXPECT_EQ(ord.wmo, 72530);
    EXPECT_EQ(ord.num, 1);

    struct {
        int rec, prior;
        char mos, ua;
    } marks[] = {
        {0, 3, ' ', ' '},  // 3
        {1, 5, '*', ' '},  // *5
        {2, 3, ' ', '*'},  // 3*
        {3, 4, '*', '*'},  // *4*
    };
    for (const auto &m : marks) {
        EXPECT_EQ(recs[m.rec].prior, m.prior) << m.rec;
        EXPECT_EQ(recs[m.rec].mos, m.mos) << m.rec;
        EXPECT_EQ(recs[m.rec].ua, m.ua) << m.rec;
    }
    // Elevations above 9000 are missing; 9000 itself is kept.
    EXPECT_EQ(recs[2].el, MISS);
    EXPECT_EQ(recs[3].el, 9000);
}

// A damaged line costs its own record only: it is named with the file and
// its line and passed over, the lines after it read whole, and the run ends
// with the damaged-input status.  Over-long texts are cut at their widths
// without shifting the fields after them.
TEST(CtyRead, DamagedLinesCostOnlyTheirOwnRecord)
{
    const std::string file = zemtest::fixture("cty/damaged.cty");
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        std::vector<int> counts;
        std::vector<CTY_data> recs = read_all(file, &counts);
        std::string got;
        for (size_t i = 0; i < recs.size(); i++) got += zemtest::cat(recs[i].id, " ", std::to_string(counts[i]), "\n");
        std::printf("%s", got.c_str());
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.out, "KLONGIDEN 10\nKMSN 10\n");
    const std::string named = "CTY_read: " + file + ": line ";
    EXPECT_EQ(r.err, named + "2: Not a priority: \"x\"\n" + named + "4: Line of 6 fields, not 10\n" + named +
                         "6: Not a number: \"north\"\n" + named + "7: Not a number: \"nan\"\n");

    testing::internal::CaptureStderr();
    std::vector<CTY_data> recs = read_all(file);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_STREQ(recs[0].name, "A_Very_Long_Station_");
    EXPECT_STREQ(recs[0].state, "IL");
    EXPECT_STREQ(recs[0].region, "US");
    EXPECT_STREQ(recs[0].id, "KLONGIDEN");
    EXPECT_EQ(recs[0].prior, 3);
    EXPECT_EQ(recs[0].ua, '*');
    EXPECT_FLOAT_EQ(recs[0].lat, 40.5f);
    EXPECT_EQ(recs[0].wmo, 72999);
    EXPECT_STREQ(recs[1].id, "KMSN");
    EXPECT_FLOAT_EQ(recs[1].lon, -89.33f);
    EXPECT_EQ(recs[1].num, 5);
}

// A database of no station (empty, blank lines, damaged lines only) gives
// its readers (the station plot, the station tables) nothing: the first
// read that finds the end says so, once for each opening of the file, and
// the run ends as damaged input.
TEST(CtyRead, ADatabaseOfNoStationIsNamedOnce)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const struct {
        const char *text, *also;
    } rows[] = {
        {"", ""},
        {"\n   \n", ""},
        {"Madison WI US KMSN 6 43.13\n", ": line 1: Line of 6 fields, not 10\n"},
    };
    for (const auto &row : rows) {
        const std::string file = dir + "/none.cty";
        zemtest::write_file(file, row.text);
        // opened twice, read twice each time
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            for (int opening = 0; opening < 2; opening++) {
                const int fd = CTY_open(file.c_str(), 0, 0);
                CTY_data d{};
                const int first = CTY_read(fd, &d);
                CTY_rewind(fd);
                const int again = CTY_read(fd, &d);
                CTY_close(fd);
                std::printf("%d %d\n", first, again);
            }
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, "-1 -1\n-1 -1\n") << row.text;
        // a damaged line is named on every pass, the empty database once
        // an opening
        const std::string also = *row.also ? "CTY_read: " + file + row.also : "";
        const std::string opening = also + "CTY_read: " + file + ": No stations in the file\n" + also;
        EXPECT_EQ(r.err, opening + opening) << row.text;
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << row.text;
    }
}

// A station holds its ten fields, each whole, and its last ends its line:
// a line cut inside its longitude ("-89.33" cut to "-89"), a blank of the
// column layout become "8" (an eleventh field that would be the
// latitude), a NUL byte for a point, a priority token with a digit or mark
// too many, a number garbled: the line is named and passed over, a lookup
// by CTY_get goes on past it, and the run ends with the damaged-input
// status.  A station over several lines is whole.
TEST(CtyRead, StationLinesHoldTenWholeFields)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string good = "Madison              WI US KMSN      6      43.13   -89.33   264 72641     5";
    const auto changed = [&good](const char *from, const std::string &to) {
        std::string line = good;
        return line.replace(line.find(from), std::strlen(from), to);
    };
    const struct {
        const char *what;
        std::string line;
        const char *named;   // after "line 2: "; null for a whole line
    } rows[] = {
        {"whole", good, nullptr},
        {"both priority marks", changed(" 6 ", "*6*"), nullptr},
        {"the longitude cut to -89", good.substr(0, good.find("-89.33") + 3), "Line of 7 fields, not 10"},
        {"a blank become 8", changed("6      43.13", "6   8  43.13"), "Line of 11 fields, not 10"},
        {"a NUL byte for a point", changed("43.13", std::string("43\0" "13", 5)), "NUL byte in the line"},
        {"a priority of two digits", changed(" 6 ", "58 "), "Not a priority: \"58\""},
        {"a priority of two marks after", changed(" 6  ", " 6**"), "Not a priority: \"6**\""},
        {"a latitude garbled", changed("43.13", "43,13"), "Not a number: \"43,13\""},
        {"an elevation garbled", changed("264", "2x4"), "Not a number: \"2x4\""},
        {"a WMO number garbled", changed("72641", "726.1"), "Not a whole number: \"726.1\""},
        // line ends are blanks like any other
        {"over two lines", changed("6      43.13", "6\n      43.13"), nullptr},
        {"over three lines", changed("KMSN      6      43.13", "KMSN\n6 43.13\n"), nullptr},
    };
    const std::string before = "Toronto              ON CA CYYZ      3      43.68   -79.63   173 71624     8\n";
    const std::string after = "Champaign            IL US KCMI      2      40.04   -88.28   229 72531     7\n";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("c.cty", before + row.line + "\n" + after);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            std::string got;
            for (const CTY_data &d : read_all("c.cty")) got += zemtest::cat(d.id, " ");
            CTY_data d{};
            got += std::to_string(CTY_get((dir + "/c.cty").c_str(), "KCMI", &d));
            std::printf("%s\n", got.c_str());
            ZEM_exit(0);
        });
        // the last line (CTY_get says what it searches for first)
        const std::string out = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
        if (row.named) {
            EXPECT_EQ(out, "CYYZ KCMI 1\n");
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
            const std::string named = zemtest::cat(": line 2: ", row.named, "\n");
            EXPECT_EQ(r.err, "CTY_read: c.cty" + named + "CTY_read: " + dir + "/c.cty" + named);
        } else {
            EXPECT_EQ(out, "CYYZ KMSN KCMI 1\n");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(CtyRead, OperationsWithoutAnOpenFileFail)
{
    CTY_data d{};
    CTY_info info{};
    EXPECT_EQ(CTY_read(0, &d), -1);
    EXPECT_EQ(CTY_rewind(0), -1);
    EXPECT_EQ(CTY_close(0), -1);
    EXPECT_EQ(CTY_getinfo(0, &info), -1);
    EXPECT_EQ(CTY_open(stations().c_str(), 2, 0), -1);
    EXPECT_EQ(CTY_open("/nonexistent/x.cty", 0, 0), -1);

    int fd = CTY_open(stations().c_str(), 0, 7);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(CTY_read(fd, &d), 10);
    ASSERT_EQ(CTY_getinfo(fd, &info), 0);  // also rewinds
    EXPECT_EQ(info.dtype, 7);
    ASSERT_EQ(CTY_read(fd, &d), 10);
    EXPECT_STREQ(d.id, "KORD");
    EXPECT_EQ(CTY_close(fd), 0);
    EXPECT_EQ(CTY_close(fd), -1);
}

TEST(CtyRead, DataInitEmptiesTheKeyFields)
{
    CTY_data d{};
    std::memset(&d, 'x', sizeof d);
    d.prior = 4;
    EXPECT_EQ(CTY_data_init(&d), 0);
    EXPECT_STREQ(d.name, "");
    EXPECT_STREQ(d.id, "");
    EXPECT_EQ(d.wmo, MISSING);
    EXPECT_EQ(d.lat, MISS);
    EXPECT_EQ(d.lon, MISS);
    EXPECT_EQ(d.el, MISS);
    EXPECT_EQ(d.prior, 4);
}

TEST(CtyRead, GetFindsByIdentifierNameOrWmoNumber)
{
    struct {
        const char *key;
        const char *id;  // null: not found
    } rows[] = {
        {"KORD", "KORD"},
        {"kord", "KORD"},
        {"Chicago_O'Hare", "KORD"},
        {"chicago_o'hare", "KORD"},
        {"72530", "KORD"},
        {"Chicago", nullptr},  // whole texts only
        {"02530", "CHIC"},     // WMO 2530 as five digits
        {"2530", nullptr},
        {"46001", "46001"},
        {"-9999", nullptr},
        {"KXXX", nullptr},
    };
    for (const auto &r : rows) {
        CTY_data d{};
        CTY_data_init(&d);
        int found = CTY_get(stations().c_str(), r.key, &d);
        EXPECT_EQ(found, r.id ? 1 : 0) << r.key;
        if (r.id && found) {
            EXPECT_STREQ(d.id, r.id) << r.key;
        }
    }
    // Each lookup closes the file again.
    EXPECT_EQ(CTY_close(0), -1);

    float lat = 1, lon = 2;
    EXPECT_EQ(CTY_get_loc(stations().c_str(), "KMSN", &lat, &lon), 1);
    EXPECT_FLOAT_EQ(lat, 43.13f);
    EXPECT_FLOAT_EQ(lon, -89.33f);
    lat = 1, lon = 2;
    EXPECT_EQ(CTY_get_loc(stations().c_str(), "Nowhere", &lat, &lon), 0);
    EXPECT_EQ(lat, 1);
    EXPECT_EQ(lon, 2);
}

TEST(CtyRead, MissingDatabaseWarnsAndNoneIsSilent)
{
    CTY_data d{};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CTY_get("/nonexistent/sao.cty", "KORD", &d), 0);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "CTY_open_file: Database file not found: /nonexistent/sao.cty\n");

    // The resource city_file overrides the caller's name; "none" in any
    // case turns every lookup off without a word.
    RES_put("city_file", "NONE");
    int num = -5;
    EXPECT_EQ(CTY_open_file(stations().c_str(), &num), -1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CTY_get(stations().c_str(), "KORD", &d), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    RES_put("city_file", stations().c_str());
    EXPECT_EQ(CTY_get("/nonexistent/sao.cty", "KORD", &d), 1);
    RES_put("city_file", "");  // an empty value counts as unset
    EXPECT_EQ(CTY_get("/nonexistent/sao.cty", "KORD", &d), 0);
}

TEST(CtyRead, FileNameJoinsPathAndCountEstimate)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    struct {
        size_t bytes;
        int count;
    } rows[] = {{0, 0}, {58, 0}, {5900, 100}, {235999, 3999}, {236000, 4000}, {500000, 4000}};
    for (const auto &r : rows) {
        zemtest::write_file(dir + "/sao.cty", std::string(r.bytes, ' '));
        RES_put("file_path", dir.c_str());
        int num = -1;
        int fd = CTY_open_file(nullptr, &num);  // "sao.cty" when no name is given
        EXPECT_GE(fd, 0) << r.bytes;
        EXPECT_EQ(num, r.count) << r.bytes;
        CTY_close(fd);
    }
    // A relative name is looked for in file_path.
    zemtest::write_file(dir + "/upa.cty", zemtest::read_file(stations()));
    RES_put("file_path", dir.c_str());
    CTY_data d{};
    EXPECT_EQ(CTY_get("upa.cty", "KPIA", &d), 1);
    RES_put("file_path", "");
}

TEST(CtySelect, ItemsSelectStations)
{
    using Ids = std::set<std::string>;
    struct {
        std::vector<const char *> items;
        Ids ids;
    } rows[] = {
        {{"Chica"}, {"KORD", "KMDW"}},                      // name beginning, any case
        {{"chica"}, {"KORD", "KMDW"}},
        {{"Chic"}, {"CHIC"}},                               // four characters: identifier only
        {{"kord", "KMSN"}, {"KORD", "KMSN"}},
        {{"02530"}, {"CHIC"}},                              // whole item as WMO number
        {{"P<3"}, {"KORD", "KPIA", "KCMI", "CYYZ"}},
        {{"P>3"}, {"KORD", "KPIA", "CYYZ", "KMDW", "CHIC", "KMSN", "46001"}},
        {{"P=5"}, {"KMDW"}},
        {{"ST=IL:P<3"}, {"KORD", "KPIA", "KCMI"}},
        {{"st=il:p<3"}, {"KORD", "KPIA", "KCMI"}},
        {{"ST:WI"}, {"KMSN"}},
        {{"ST=ON_CA"}, {"CYYZ"}},
        {{"ST:ON_CA"}, {"CYYZ"}},
        {{"CN=B_"}, {"46001"}},
        {{"CN:CA"}, {"CYYZ"}},
        {{"ID=kmsn"}, {"KMSN"}},
        {{"Name=Chicago_M"}, {"KMDW"}},
        {{"RA<40.0:-88.0:150"}, {"KCMI"}},
        {{"RA<40.0:-88.0:250"}, {"KCMI", "KORD", "KMDW", "KPIA"}},
        {{"Lat>43:Lon<-80"}, {"KMSN", "46001"}},
        {{"Lat=30"}, {"CHIC"}},
        {{"Elev<200"}, {"KMDW", "46001", "CYYZ"}},          // 9999 reads missing: not below 200
        {{"Elev>9000"}, {"CHIC"}},
        {{"WMO=02530"}, {"CHIC"}},
        {{"WMO<50000"}, {"CHIC", "46001"}},
        {{"WMO>72600"}, {"KMSN", "KMDW"}},
        {{"ST"}, {}},                                       // a condition without its value fails
        {{"CN"}, {}},
        {{"RA<40:-88"}, {}},
        {{"P<x"}, {}},
        {{"Lat"}, {}},                                      // no keyword at all
        {{""}, {}},
        // a station item is read up to its first ':', the rest moves or
        // relabels it; a condition item is conditions throughout
        {{"KORD:45:-100:Two_words"}, {"KORD"}},
        {{"Chica:Windy_city"}, {"KORD", "KMDW"}},
        {{"46001:57:-150"}, {"46001"}},
        {{"ST=IL:Illinois"}, {}},
        {{"ST=IL:P<3", "KMSN:Moved"}, {"KORD", "KPIA", "KCMI", "KMSN"}},
    };
    for (const auto &r : rows) {
        std::string label;
        for (const char *i : r.items) label += std::string(i) + ",";
        EXPECT_EQ(selected(r.items), r.ids) << label;
    }
}

TEST(CtySelect, ResultIsIndexOfFirstSelectingItem)
{
    std::vector<CTY_data> recs = read_all(stations());
    ASSERT_GE(recs.size(), 5u);
    const char *items[] = {"KMSN", "ST=IL", "P<3"};
    EXPECT_EQ(CTY_data_cmp(3, items, &recs[0]), 1);   // KORD: state IL
    EXPECT_EQ(CTY_data_cmp(3, items, &recs[4]), 0);   // KMSN
    EXPECT_EQ(CTY_data_cmp(3, items, &recs[7]), 2);   // CYYZ: priority 3
    EXPECT_EQ(CTY_data_cmp(3, items, &recs[3]), -1);  // CHIC
    EXPECT_EQ(CTY_data_cmp(0, items, &recs[3]), 1);   // an empty list takes all
}

// What a station item leaves to move or relabel its station, and that a
// condition item leaves nothing.
TEST(CtySelect, ItemExtraPart)
{
    struct {
        const char *item, *extra;
    } rows[] = {
        {"KATL:33.0:-84.0:Moved_here", "33.0:-84.0:Moved_here"},
        {"KMDW:Midway_field", "Midway_field"},
        {"KORD", nullptr},
        {"KORD:", ""},
        {"ST=IL:P<3", nullptr},
        {"st:il", nullptr},
        {"RA<41.98:-87.92:50", nullptr},
        {"wmo>5:x", nullptr},
        {"Lat:5", "5"},   // "Lat" is no keyword: a station
    };
    for (const auto &r : rows) {
        const char *e = CTY_item_extra(r.item);
        EXPECT_STREQ(e ? e : "(null)", r.extra ? r.extra : "(null)") << r.item;
    }
}

// Point records (an identifier and perhaps a position) against a list:
// station items by the whole identifier; conditions on the database's
// record of the identifier, with the record's own position where it has
// one; a station the database lacks passes position conditions only.
TEST(CtySelect, PointRecordsAgainstTheDatabase)
{
    RES_put("city_file", stations().c_str());
    constexpr float NO = MISS;
    struct {
        std::vector<const char *> items;
        const char *id;
        float lat, lon;
        int want;
    } rows[] = {
        {{"KORD", "KMDW"}, "kmdw", NO, NO, 1},
        {{"KORD", "KMDW"}, "KPIA", NO, NO, -1},
        {{"KATL:33.0:-84.0:Moved_here"}, "KATL", NO, NO, 0},
        {{"ST=IL:P<3"}, "KPIA", NO, NO, 0},
        {{"ST=IL:P<3"}, "kcmi", 40.04f, -88.28f, 0},
        {{"ST=IL:P<3"}, "KMDW", NO, NO, -1},            // priority 5
        {{"ST=IL:P<3"}, "KMSN", NO, NO, -1},
        {{"ST=IL"}, "ZZZZ", 41, -88, -1},               // not in the database
        {{"P<9"}, "ZZZZ", 41, -88, -1},                 // no priority either
        {{"RA<40.0:-88.0:150"}, "KCMI", NO, NO, 0},     // the database's position
        {{"RA<40.0:-88.0:150"}, "ZZZZ", 40.5f, -88.5f, 0},
        {{"RA<40.0:-88.0:150"}, "ZZZZ", NO, NO, -1},
        {{"Lat>43"}, "KPIA", 44, -89, 0},               // its own position over the database's
        {{"Lat>43"}, "KPIA", NO, NO, -1},
        {{"Lat>43"}, "KPIA", 44, NO, -1},               // half a position is none
        {{"KMSN", "ST=IL", "P<3"}, "CYYZ", NO, NO, 2},
        {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", NO, NO, 0},
        {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ013", NO, NO, -1},
        {{}, "ANY", NO, NO, 1},                         // an empty list takes all
    };
    for (const auto &r : rows)
        EXPECT_EQ(CTY_report_cmp(static_cast<int>(r.items.size()), r.items.data(), r.id, r.lat, r.lon), r.want)
            << (r.items.empty() ? "" : r.items[0]) << " " << r.id;

    // the bare-identifier forms judge conditions the same way
    const char *cond[] = {"Lat>30"};
    const char *mixed[] = {"KORD", "st:il"};
    EXPECT_EQ(CTY_ids_cmp(1, cond, "KORD"), 1);
    EXPECT_EQ(CTY_ids_cmp(1, cond, "ANY"), 0);
    EXPECT_EQ(CTY_ids_cmp(2, mixed, "KPIA"), 1);
    EXPECT_EQ(CTY_ids_cmp(2, mixed, "KMSN"), 0);
    EXPECT_EQ(CTY_id_cmp("ID=KORD", "KMDW"), 0);
    EXPECT_EQ(CTY_id_cmp("ID=KORD", "kord"), 1);

    // without a database only the positions are left to judge, silently
    // with "none", with one warning for a file that does not open
    RES_put("city_file", "none");
    testing::internal::CaptureStderr();
    const char *range[] = {"RA<40.0:-88.0:150"}, *state[] = {"ST=IL"};
    EXPECT_EQ(CTY_report_cmp(1, state, "KPIA", NO, NO), -1);
    EXPECT_EQ(CTY_report_cmp(1, range, "KPIA", 40.5f, -88.5f), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    RES_put("city_file", "/nonexistent/none.cty");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CTY_report_cmp(1, state, "KPIA", NO, NO), -1);
    EXPECT_EQ(CTY_report_cmp(1, state, "KORD", NO, NO), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CTY_report_cmp: Database file not found: /nonexistent/none.cty\n");
    RES_put("city_file", "");
}

TEST(CtyRead, ShippedDatabaseReadsWhole)
{
    std::vector<int> counts;
    std::vector<CTY_data> recs = read_all(zemtest::data_path("sao.cty"), &counts);
    ASSERT_GT(recs.size(), 5000u);
    std::set<std::string> ids;
    for (size_t i = 0; i < recs.size(); i++) {
        const CTY_data &d = recs[i];
        ASSERT_EQ(counts[i], 10) << i;
        EXPECT_TRUE(d.lat >= -90 && d.lat <= 90 && d.lon >= -180 && d.lon <= 180) << d.id;
        EXPECT_EQ(d.el, MISS) << d.id;
        EXPECT_TRUE(ids.insert(d.id).second) << "duplicate " << d.id;
    }
    CTY_data d{};
    ASSERT_EQ(CTY_get(zemtest::data_path("sao.cty").c_str(), "KORD", &d), 1);
    EXPECT_STREQ(d.name, "Chicago_O'Hare");
    EXPECT_STREQ(d.state, "IL");
    EXPECT_STREQ(d.region, "US");
    EXPECT_NEAR(d.lat, 41.98, 0.01);
    EXPECT_NEAR(d.lon, -87.92, 0.01);
}
