// Station tables on the current domain: building, searches by identifier,
// WMO number, pseudo identifier and position, user data.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "testutil.h"
#include "zemcty.h"

namespace {

// Builds station tables with CTY_store and reads them back, by walking the records in order of
// entry or by searching for a key or a position. Input is the stations fixture or a small database
// that station_line composes in a scratch directory. The second argument of CTY_store picks the
// table type: 1 is read back as whole records, 2 as located ones, and 3 also answers position
// searches. Table, resources, identifier type and user-data settings outlast a call, so a
// TableGuard drops the table when a test ends, while the others are put back by hand.
constexpr float MISS = static_cast<float>(MISSING);

std::string stations() { return zemtest::fixture("cty/stations.cty"); }

} // namespace

namespace {

// A latitude-longitude domain centred 40 N 88 W, one degree spacing,
// 21 x 11 points: x -10..10, y 35..45, widened by 3 spacings 32..48.
Domain midwest()
{
    // DOM_init comes before the assignments because it sets members to MISSING and would wipe
    // them. The origin stays unset, so x counts degrees of longitude from clon: ten columns either
    // side of -88 reach from -98 to -78.
    Domain d{};
    DOM_init(&d);
    d.proj = PROJ_latlon;
    d.clat = 40;
    d.clon = -88;
    d.dx = d.dy = 1;
    d.nx = 21;
    d.ny = 11;
    return d;
}

// Releases what a test built, so that the leak check sees nothing.
struct TableGuard {
    // As a destructor this also runs when a failed ASSERT returns early from a test. The user
    // blocks go first, with 0 to drop them rather than blank them, then the table itself.
    ~TableGuard()
    {
        CTY_clear_data(0);
        CTY_clear();
    }
};

// Identifiers of the stored records, in order of entry.
std::vector<std::string> stored_ids(int type)
{
    // The type must be the one the table was built with: the casts are unchecked, and a record of
    // the other layout would be misread. A value other than 1 is taken as stat_XY_data. TAB_first
    // rewinds, then TAB_next yields one record at a time until null.
    std::vector<std::string> ids;
    TAB_table *tab = CTY_get_table();
    TAB_first(tab);
    while (char *rec = TAB_next(tab))
        ids.push_back(type == 1 ? reinterpret_cast<stat_FULL_data *>(rec)->data.id
                                : reinterpret_cast<stat_XY_data *>(rec)->locate.id);
    return ids;
}

// A one-line station record at the given position.
std::string station_line(const char *id, float lat, float lon, int wmo = 99999, const char *region = "US",
                         int prior = 3)
{
    // For ("KIN1", 47.9f, -88) this gives "Station_KIN1 IL US KIN1 3 47.90 -88.00 100 99999 1".
    // The fixed 100 comes back as the elevation, and 99999 acts as "no WMO number". Positions are
    // rounded to hundredths, which also removes the float error of sums such as 40 + 0.1f.
    char buf[160];
    snprintf(buf, sizeof buf, "Station_%s IL %s %s %d %.2f %.2f 100 %d 1\n", id, region, id, prior, lat, lon, wmo);
    return buf;
}

} // namespace

TEST(CtyTable, PriorityLimitFiltersStations)
{
    TableGuard guard;
    Domain dom = midwest();
    using Ids = std::vector<std::string>;
    // The rows depend on their order: stat_prior is put only where a row names a value and then
    // stays in force, so the unset rows come first. An explicit limit beats the resource, as the
    // last row shows, where 2 leaves KCMI alone despite "+2".
    struct {
        int prior;
        const char *stat_prior;  // null: unset
        Ids ids;
    } rows[] = {
        {6, nullptr, {"KORD", "KMDW", "KPIA", "KMSN", "KCMI", "CYYZ"}},
        {5, nullptr, {"KORD", "KMDW", "KPIA", "KCMI", "CYYZ"}},
        {MISSING, nullptr, {"KORD", "KMDW", "KPIA", "KMSN", "KCMI", "CYYZ"}},
        {MISSING, "3", {"KORD", "KPIA", "KCMI", "CYYZ"}},
        {MISSING, "+2", {"KORD", "KMDW", "KPIA", "KMSN", "KCMI", "CYYZ"}},  // a step, no limit
        {MISSING, "-1", {"KORD", "KMDW", "KPIA", "KMSN", "KCMI", "CYYZ"}},
        {2, "+2", {"KCMI"}},
    };
    for (const auto &r : rows) {
        if (r.stat_prior) RES_put("stat_prior", r.stat_prior);
        EXPECT_NE(CTY_store(stations().c_str(), 1, &dom, r.prior), 0);
        EXPECT_EQ(stored_ids(1), r.ids) << r.prior << " " << (r.stat_prior ? r.stat_prior : "unset");
    }
    // A plain digit is returned as it stands. The step "+2" gives 10, not 9, so it is not counted
    // from the 7 put just before, and an empty resource leaves the 10 standing.
    RES_put("stat_prior", "7");
    EXPECT_EQ(CTY_get_prior(), 7);
    RES_put("stat_prior", "+2");
    EXPECT_EQ(CTY_get_prior(), 10);
    RES_put("stat_prior", "");
    EXPECT_EQ(CTY_get_prior(), 10);
}

TEST(CtyTable, IdentifierResourceSelectsStations)
{
    TableGuard guard;
    Domain dom = midwest();
    using Ids = std::vector<std::string>;
    // Commas add stations and colons narrow a group. In the last row P<3 drops KMDW from the
    // Illinois stations, then KMSN joins although it is not one of them. The result keeps the
    // order of the database, not that of the list, so KMSN stands before KCMI.
    struct {
        const char *identifier;
        Ids ids;
    } rows[] = {
        {"ALL", {"KORD", "KMDW", "KPIA", "KMSN", "KCMI", "CYYZ"}},
        {"ST=IL", {"KORD", "KMDW", "KPIA", "KCMI"}},
        {"KORD,KMDW", {"KORD", "KMDW"}},
        {"KORD,CHIC", {"KORD"}},  // CHIC is off the domain
        {"ST=IL:P<3,KMSN:43.0:-89.0:Moved_here", {"KORD", "KPIA", "KMSN", "KCMI"}},
    };
    for (const auto &r : rows) {
        RES_put("identifier", r.identifier);
        CTY_store(stations().c_str(), 1, &dom, MISSING);
        EXPECT_EQ(stored_ids(1), r.ids) << r.identifier;
    }
    RES_put("identifier", "");  // an empty list selects every station
}

TEST(CtyTable, PositionTestKeepsThreeSpacingsAroundTheDomain)
{
    TableGuard guard;
    std::string dir = zemtest::enter_scratch_dir();
    // Each limit gets one station just inside and one just outside. Latitude 47.9 is below 48 and
    // 48.1 above it; longitude -100.9 is x = -12.9, inside the widened edge at -13, and -101.1 is
    // x = -13.1, outside.
    zemtest::write_file(dir + "/edge.cty", station_line("KIN1", 47.9f, -88) + station_line("KOUT", 48.1f, -88)
                                               + station_line("KIN2", 40, -100.9f)
                                               + station_line("KOU2", 40, -101.1f));
    Domain dom = midwest();
    CTY_store((dir + "/edge.cty").c_str(), 1, &dom, MISSING);
    EXPECT_EQ(stored_ids(1), (std::vector<std::string>{"KIN1", "KIN2"}));

    // Without a projection every station passes, and the domain stays current.
    Domain none{};
    // DOM_init leaves proj at MISSING, which is what makes this a domain without a projection. The
    // eight stations expected are the six inside the midwest domain plus CHIC and the buoy.
    DOM_init(&none);
    CTY_store(stations().c_str(), 1, &none, MISSING);
    EXPECT_EQ(stored_ids(1).size(), 8u);
    EXPECT_EQ(MAP_get_proj(), MISSING);
    CTY_store(stations().c_str(), 1, &dom, MISSING);
    EXPECT_EQ(MAP_get_proj(), PROJ_latlon);
}

TEST(CtyTable, SearchByIdentifierWmoNumberOrPseudoIdentifier)
{
    TableGuard guard;
    EXPECT_EQ(CTY_search("KORD", nullptr), 0);  // no table yet
    ASSERT_NE(CTY_store(stations().c_str(), 1, nullptr, MISSING), 0);
    // K2530 is a K followed by the last four digits of 72530. CHIC answers to 02530, which ends in
    // the same four digits, so the pseudo identifier must still lead to KORD. Letters are compared
    // with their case, hence "kord" fails.
    struct {
        const char *key;
        const char *id;  // null: not found
    } rows[] = {
        {"KORD", "KORD"}, {"72530", "KORD"}, {"K2530", "KORD"}, {"kord", nullptr},
        {"b46001", "46001"}, {"46001", nullptr},  // the buoy is stored as b46001
        {"02530", "CHIC"}, {"CHIC", "CHIC"}, {"K9999", nullptr},
    };
    for (const auto &r : rows) {
        CTY_data d{};
        CTY_data_init(&d);
        EXPECT_EQ(CTY_search(r.key, &d), r.id ? 1 : 0) << r.key;
        if (r.id) {
            EXPECT_STREQ(d.id, r.id) << r.key;
        }
    }
    CTY_data d{};
    ASSERT_EQ(CTY_search("KMSN", &d), 1);
    EXPECT_EQ(d.wmo, 72641);
    EXPECT_FLOAT_EQ(d.lat, 43.13f);

    CTY_clear();
    EXPECT_EQ(CTY_search("KORD", &d), 0);
}

TEST(CtyTable, LocatedStationNamesFollowTheIdentifierType)
{
    TableGuard guard;
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/ids.cty", station_line("KORD", 41.98f, -87.9f, 72530)
                                              + station_line("X-1", 41, -88, 72532)
                                              + station_line("KNOW", 41, -89, 99999)
                                              + station_line("B-1", 42, -89, 46001, "B_"));
    std::string file = dir + "/ids.cty";
    using Ids = std::vector<std::string>;
    // KNOW has no WMO number and keeps its name under every type, and the B_ region turns B-1 into
    // b plus its number throughout. X-1 does not appear under its own name: types 0 and 1 give its
    // number, type 2 the K form. The type is set before the build, since the names are stored in
    // the records.
    struct {
        int id_type;
        Ids ids;
    } rows[] = {
        {0, {"KORD", "72532", "KNOW", "b46001"}},
        {1, {"72530", "72532", "KNOW", "b46001"}},
        {2, {"KORD", "K2532", "KNOW", "b46001"}},
    };
    Domain dom = midwest();
    for (const auto &r : rows) {
        CTY_set_id_type(r.id_type);
        CTY_store(file.c_str(), 2, &dom, MISSING);
        EXPECT_EQ(stored_ids(2), r.ids) << r.id_type;
    }

    CTY_set_id_type(0);
    CTY_store(file.c_str(), 2, &dom, MISSING);
    CTY_locate loc{};
    ASSERT_EQ(CTY_search("72530", &loc), 1);
    EXPECT_STREQ(loc.id, "KORD");
    EXPECT_EQ(loc.wmo, 72530);
    // The station at -87.9 lies 0.1 east of the centre at -88. The tolerance absorbs the rounding
    // of a float subtraction between values near 88.
    EXPECT_NEAR(loc.x, 0.1f, 1e-4);  // lon - plon on a latitude-longitude domain
    EXPECT_NEAR(loc.y, 41.98f, 1e-4);
    EXPECT_EQ(loc.el, 100);
    EXPECT_EQ(loc.pr, 3);
    EXPECT_EQ(CTY_search_loc(41.98f, -87.9f, &loc), 0);  // cell keys only in type 3 tables
}

TEST(CtyTable, RingSearchProbesEveryCellOfEachRing)
{
    TableGuard guard;
    std::string dir = zemtest::enter_scratch_dir();
    std::string file = dir + "/ring.cty";
    Domain none{};
    DOM_init(&none);
    // Start in the cell of 40.0 N 88.0 W.  Each cell of rings 1 and 2,
    // with a station two rings further out as a decoy, is found alone.
    for (int ring = 1; ring <= 2; ring++)
        for (int di = -ring; di <= ring; di++)
            for (int dj = -ring; dj <= ring; dj++) {
                // Keeps the rim of the square and skips its inside: 8 cells remain for ring 1 and
                // 16 for ring 2. The file and table are rebuilt for each cell, so a cell the
                // search failed to probe would return FAR instead of NEAR.
                if (std::max(std::abs(di), std::abs(dj)) != ring) continue;
                zemtest::write_file(file, station_line("NEAR", 40 + di * 0.1f, -88 + dj * 0.1f)
                                              + station_line("FAR", 40 + (ring + 2) * 0.1f, -88));
                CTY_store(file.c_str(), 3, &none, MISSING);
                CTY_locate loc{};
                ASSERT_EQ(CTY_search_loc(40, -88, &loc), 1) << di << " " << dj;
                EXPECT_STREQ(loc.id, "NEAR") << di << " " << dj;
            }
    // South-west diagonal cells up to the last ring; none beyond it.
    for (int i : {0, 1, 2, 17, 49, 50}) {
        // Moving i cells on both axes stays in ring i, as the larger offset decides. Ring 49, at
        // 35.10 N 92.90 W, is still reached and ring 50 is not; i = 0 is the starting cell itself.
        zemtest::write_file(file, station_line("SW", 40 - i * 0.1f, -88 - i * 0.1f));
        CTY_store(file.c_str(), 3, &none, MISSING);
        CTY_locate loc{};
        EXPECT_EQ(CTY_search_loc(40, -88, &loc), i < 50 ? 1 : 0) << i;
    }
    // Inner rings win over outer ones.
    zemtest::write_file(file, station_line("RING2", 40.2f, -88) + station_line("NE", 40.1f, -87.9f)
                                  + station_line("S", 39.9f, -88));
    // NE and S both lie in ring 1, so the checks reject RING2 without fixing which of the two is
    // found first.
    CTY_store(file.c_str(), 3, &none, MISSING);
    CTY_locate loc{};
    ASSERT_EQ(CTY_search_loc(40, -88, &loc), 1);
    EXPECT_NE(std::string(loc.id), "RING2");
    ASSERT_EQ(CTY_search_loc(40.04f, -88.04f, &loc), 1);  // same cell as the start
    EXPECT_NE(std::string(loc.id), "RING2");
}

namespace {

// Fills a user-data block with the station's identifier.
void copy_id(CTY_data *d, void *block)
{
    // The 16 must match the size given to CTY_data_size, because the block carries no length of
    // its own. A longer identifier would be cut and still terminated.
    snprintf(static_cast<char *>(block), 16, "%s", d->id);
}

} // namespace

TEST(CtyTable, UserDataBlocks)
{
    TableGuard guard;
    Domain dom = midwest();
    CTY_store(stations().c_str(), 1, &dom, MISSING);
    EXPECT_EQ(CTY_next_data(0), nullptr);  // no user-data size set
    EXPECT_EQ(CTY_get_data("KORD"), nullptr);

    // Size and fill function are set before the build, because the blocks are made and filled
    // while stations are entered. The table built earlier therefore has none.
    CTY_data_size(16);
    CTY_enter_func(copy_id);
    CTY_store(stations().c_str(), 1, &dom, MISSING);
    ASSERT_NE(CTY_get_data("KORD"), nullptr);
    EXPECT_STREQ(static_cast<char *>(CTY_get_data("KORD")), "KORD");
    EXPECT_STREQ(static_cast<char *>(CTY_get_data("72641")), "KMSN");
    EXPECT_EQ(CTY_get_data("KXXX"), nullptr);

    std::vector<std::string> walk;
    // Argument 0 starts the walk at the first block and 1 moves on to the next; null ends it.
    for (void *b = CTY_next_data(0); b; b = CTY_next_data(1)) walk.push_back(static_cast<char *>(b));
    EXPECT_EQ(walk, (std::vector<std::string>{"KORD", "KMDW", "KPIA", "KMSN", "KCMI", "CYYZ"}));

    // Argument 1 blanks the blocks but keeps them attached, so the lookup still succeeds and finds
    // an empty string. Argument 0 drops them, and the same lookup returns null.
    CTY_clear_data(1);
    ASSERT_NE(CTY_get_data("KPIA"), nullptr);
    EXPECT_EQ(*static_cast<char *>(CTY_get_data("KPIA")), 0);
    CTY_clear_data(0);
    for (const char *id : {"KORD", "KPIA", "CYYZ"}) EXPECT_EQ(CTY_get_data(id), nullptr) << id;

    // A new build releases the blocks of the one before it.
    CTY_store(stations().c_str(), 2, &dom, MISSING);
    // Size and fill function are still in force here, and the callback fills blocks for located
    // tables too.
    CTY_store(stations().c_str(), 3, &dom, MISSING);
    EXPECT_STREQ(static_cast<char *>(CTY_get_data("KORD")), "KORD");
    // TableGuard does not touch these two settings, so they are reset here to keep later tables
    // free of blocks.
    CTY_data_size(0);
    CTY_enter_func(nullptr);
}

TEST(CtyTable, BareStationsEnterOnlyWholeRecordTables)
{
    TableGuard guard;
    Domain dom = midwest();
    CTY_store(stations().c_str(), 2, &dom, MISSING);
    CTY_make_entry_simple("ZZZZ", "99001");
    CTY_locate loc{};
    EXPECT_EQ(CTY_search("ZZZZ", &loc), 0);

    CTY_store(stations().c_str(), 1, &dom, MISSING);
    // The number may be plain or carry the buoy prefix: b46002 is stored as 46002, yet the search
    // takes the prefixed form. A bare station has no position or state, so these read as MISS and
    // an empty string.
    CTY_make_entry_simple("ZZZZ", "99001");
    CTY_make_entry_simple("YYYY", "b46002");
    CTY_data d{};
    ASSERT_EQ(CTY_search("ZZZZ", &d), 1);
    EXPECT_EQ(d.wmo, 99001);
    EXPECT_EQ(d.lat, MISS);
    EXPECT_STREQ(d.state, "");
    ASSERT_EQ(CTY_search("99001", &d), 1);
    EXPECT_STREQ(d.id, "ZZZZ");
    ASSERT_EQ(CTY_search("b46002", &d), 1);
    EXPECT_EQ(d.wmo, 46002);
}

TEST(CtyTable, MissingDatabaseBuildsNothing)
{
    TableGuard guard;
    Domain dom = midwest();
    // GoogleTest allows one stderr capture at a time, so each capture is closed by
    // GetCapturedStderr before the next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CTY_store("/nonexistent/sao.cty", 1, &dom, MISSING), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CTY_open_file: Database file not found: /nonexistent/sao.cty\n");
    CTY_data d{};
    EXPECT_EQ(CTY_search("KORD", &d), 0);

    // The word none switches the build off even though a readable file is passed. The result is 0
    // as for a missing file, but without a message.
    RES_put("city_file", "none");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CTY_store(stations().c_str(), 1, &dom, MISSING), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    RES_put("city_file", "");
}
