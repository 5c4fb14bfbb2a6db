// Grid selection texts and the searches of one file: the text forms and
// their bounds, filling slots from a file, one grid read from a real file
// by its selection, and mosaics pasted from pieces.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace gridtest;

constexpr float M = static_cast<float>(MISSING);

struct Parsed {
    int result;
    VAR_data key{};
    int type = MISSING;
    std::string messages;
};

Parsed parse(const char *text)
{
    Parsed p;
    p.messages = captured([&] { p.result = GRD_parse_params(text, &p.key, &p.type); });
    return p;
}

bool matches_nothing(const VAR_data &k)
{
    for (int v : k.var)
        if (v != MISSING) return false;
    return true;
}

} // namespace

TEST(GridSelection, TextFormsGiveKeysAndResults)
{
    use_tables(".");
    int lt = MISSING, lv = MISSING, lt500 = MISSING, lv500 = MISSING;
    VAR_dec_level("p5", &lt, &lv);
    VAR_dec_level("p500", &lt500, &lv500);
    const struct {
        const char *text;
        int result, time, ltype, level, var, type;
        const char *units;
    } rows[] = {
        {"#3:m", 3, MISSING, MISSING, MISSING, MISSING, MISSING, "m"},
        {"#0", 0, MISSING, MISSING, MISSING, MISSING, MISSING, ""},
        {"#99999", 99999, MISSING, MISSING, MISSING, MISSING, MISSING, ""},
        {":K", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, "K"},
        {"x#3", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, ""},
        {"-", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, ""},
        {"", MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, ""},
        {"-00p5hh", -1, 0, lt, lv, 7, MISSING, ""},
        {"-12p5st:C", -1, 12, lt, lv, 11, MISSING, "C"},
        {"+h12:p500:hh:m:212", -1, 12, lt500, lv500, 7, 212, "m"},
        {"+h12:p500:pr", -1, 12, lt500, lv500, 1, MISSING, ""},
        {"+h24:miss:ST", -1, 24, MISSING, MISSING, 11, MISSING, ""},
        {"+::uw", -1, MISSING, MISSING, MISSING, 33, MISSING, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        Parsed p = parse(r.text);
        EXPECT_EQ(p.result, r.result);
        EXPECT_EQ(p.key.time, r.time);
        EXPECT_EQ(p.key.ltype, r.ltype);
        EXPECT_EQ(p.key.level, r.level);
        EXPECT_EQ(p.key.var[0], r.var);
        EXPECT_EQ(p.type, r.type);
        EXPECT_STREQ(p.key.units, r.units);
        EXPECT_EQ(p.messages.find("GRD_parse_params"), std::string::npos) << p.messages;
    }
    int type = 5;
    VAR_data key{};
    EXPECT_EQ(GRD_parse_params(nullptr, &key, &type), MISSING);
    EXPECT_EQ(type, 5);   // left as the caller set it
}

TEST(GridSelection, GridTypeResourceSetsTheFilterOfEveryKey)
{
    use_tables(".");
    RES_put("grid_type", "104");
    for (const char *text : {"#3", "+h12:500:hh", ":K"}) EXPECT_EQ(parse(text).type, 104) << text;
    EXPECT_EQ(parse("+h12:500:hh:m:212").type, 212);
}

TEST(GridSelection, MalformedTextsWarnAndMatchNothing)
{
    use_tables(".");
    const char *texts[] = {
        "#", "#x", "#-5", "#3x", "#:m", "-0", "-00p5h", "-00p5hhh", "- 0p5hh",
        "+h24:500:hh:K:212:9",                          // six words
        "+h24:500:hh:K:big",                             // a grid type that is no number
        "+h1234567890:500:hh",                           // a time word past 9 characters
        // a level or time word that is none would select any level or time
        "+h24:foo:hh", "+h24:500x:hh", "+h24:hPa:hh", "+foo:500:hh", "-00x5hh",
        // a variable word that names no parameter ("PR" is not the short word "pr")
        "+h12:p500:PR", "+h24:500:12abc", "-00p51x", "+h24:500:#5",
        // a time word of a unit the code has not, or of a time it cannot hold
        "+24min:500:hh", "+24mo:500:hh", "+800:500:hh", "-2mp5hh",
        // a level word that another level of the variable word contradicts
        "+h24:p850:10u", "+h24:sfc:2t", "-00p52t",
    };
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        Parsed p = parse(t);
        EXPECT_EQ(p.result, -1);
        EXPECT_TRUE(matches_nothing(p.key));
        EXPECT_NE(p.messages.find("GRD_parse_params: "), std::string::npos) << p.messages;
    }
    const std::string long_plus = "+h24:500:" + std::string(200, 'v');
    Parsed p = parse(long_plus.c_str());
    EXPECT_EQ(p.result, -1);
    EXPECT_TRUE(matches_nothing(p.key));
    // units are cut to the 14 the key holds, and the selection stands
    const std::string long_units = "#3:" + std::string(40, 'u');
    p = parse(long_units.c_str());
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(std::string(p.key.units), std::string(14, 'u'));
    EXPECT_NE(p.messages.find("Units cut"), std::string::npos);
}

TEST(GridSearch, EqualKeysFillFromTheFirstProductAndFilledSlotsStay)
{
    use_tables(examples);
    int type = 0;
    const int fd = GRD_open((examples + "eta.grb").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    Rec grids[3];
    VAR_data keys[3]{};
    for (VAR_data &k : keys) GRD_set_params(&k, 24, 100, 500, 11);
    keys[2].var[0] = 9999;   // no such variable
    EXPECT_EQ(GRD_search(fd, &grids[0].r, keys, MISSING, -3), 0);
    for (int k = 0; k < 2; k++) {
        ASSERT_NE(grids[k].r.grid, nullptr);
        EXPECT_EQ(grids[k].r.level, 500);
        EXPECT_NE(grids[k].r.source, 0);
    }
    EXPECT_NE(grids[0].r.grid, grids[1].r.grid);   // each slot owns its values
    EXPECT_EQ(grids[2].r.source, 0);
    // a filled slot counts as found and is not read again
    float *kept = grids[0].r.grid;
    GRD_set_params(&keys[0], 24, 100, 250, 11);
    EXPECT_EQ(GRD_search(fd, &grids[0].r, keys, MISSING, -2), 1);
    EXPECT_EQ(grids[0].r.grid, kept);
    EXPECT_EQ(grids[0].r.level, 500);

    // more keys than the table has slots: the first 60 take part
    VAR_data many[GRD_TABLE_SIZE + 1]{};
    for (VAR_data &k : many) GRD_set_params(&k, 24, 100, 500, 11);
    GRD_report *table = GRD_get_grids();
    int result = 0;
    std::string msg = captured([&] { result = GRD_search(fd, table, many, MISSING, -(GRD_TABLE_SIZE + 1)); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(msg.find("GRD_search: Only the first 60 of 61 entries are searched"), std::string::npos) << msg;
    for (int k = 0; k < GRD_TABLE_SIZE; k++) {
        EXPECT_NE(table[k].grid, nullptr) << k;
        GRD_free(&table[k]);
    }
    GRD_close(fd);
}

TEST(GridReadFile, SelectionsOnAnEditionTwoFile)
{
    const struct {
        const char *name;
        int var, level, ltype;
        float max, min, mean;
    } rows[] = {
        {"eta.grb+h24:500:hh", 7, 500, 100, 5940, 5130, MISSING},
        {"eta.grb+h24:miss:st", 11, 2, 105, 301, 236, 279.17f},
        {"eta.grb#105:C", 11, 500, 100, -4.15f, -38.15f, -17.744f},
        {"eta.grb+24:500:st:K", 11, 500, 100, 269, 235, 255.406f},
        // today's pressure units
        {"eta.grb+h24:500hPa:st", 11, 500, 100, 269, 235, 255.406f},
        {"eta.grb+h24:50000Pa:st", 11, 500, 100, 269, 235, 255.406f},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Rec g;
        ASSERT_EQ(read_example(r.name, &g.r), 1);
        EXPECT_EQ(g.r.var, r.var);
        EXPECT_EQ(g.r.level, r.level);
        EXPECT_EQ(g.r.ltype, r.ltype);
        float v[2];
        GRD_stats("maxmin", &g.r, v);
        if (r.var != 7) {
            EXPECT_NEAR(v[0], r.max, 0.005f);
            EXPECT_NEAR(v[1], r.min, 0.005f);
        }
        GRD_stats("avg", &g.r, v);
        if (r.mean != M) {
            EXPECT_NEAR(v[0], r.mean, 0.005f);
        }
    }
    // "+h24:500:hh" is product 104
    Rec by_key, by_num;
    ASSERT_EQ(read_example("eta.grb+h24:500:hh", &by_key.r), 1);
    ASSERT_EQ(read_example("eta.grb#104", &by_num.r), 1);
    cdftest::expect_same_grid(by_key.r, by_num.r);
}

TEST(GridReadFile, SelectionsThatFindNothing)
{
    const char *names[] = {"eta.grb#181", "eta.grb#99999", "eta.grb#-5", "eta.grb#x", "eta.grb#",
                           "eta.grb+h24:500:zz", "eta.grb-0",
                           // not the 2 m temperature: a level word that is none selects nothing
                           "eta.grb+h24:500hPx:st", "eta.grb+h24:foo:st",
                           // a spectral product cannot be decoded: it is no grid
                           "spherical_pressure_level.grib1#0", "spherical_pressure_level.grib1+0:1000:st"};
    for (const char *n : names) {
        SCOPED_TRACE(n);
        Rec g;
        int result = 9;
        std::string msg = captured([&] { result = read_example(n, &g.r); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g.r.grid, nullptr);
        EXPECT_EQ(g.r.source, 0);
        EXPECT_NE(msg.find("GRD_read_file: Grid not found in file\n"), std::string::npos) << msg;
    }
    Rec g;
    std::string msg = captured([&] { EXPECT_EQ(read_example("no_such_file.grb#3", &g.r), -1); });
    EXPECT_NE(msg.find("GRD_read_file: Unable to open grid file: " + examples + "no_such_file.grb"), std::string::npos);
}

TEST(GridReadFile, SelectionWordsChooseTheFieldTheyNameOrNothing)
{
    // maxima and minima as grib_ls -p max,min gives them for the field
    const std::string gfs = "gfs.t12z.pgrbf120.2p5deg.grib2";
    constexpr int AGL = 105;   // height above ground, m
    const struct {
        std::string name;
        int var, ltype, level;
        float max, min;
        const char *refusal;   // the message of a selection that reads nothing
    } rows[] = {
        // the names users type for fields at a height above ground
        {gfs + "+h120::2t", 11, AGL, 2, 315.2f, 221.6f, nullptr},
        {gfs + "+h120::2r", 52, AGL, 2, 100, 5.8f, nullptr},
        {gfs + "+h120::2sh", 51, AGL, 2, 0.0209f, 3e-05f, nullptr},
        {gfs + "+h120::10u", 33, AGL, 10, 19.93f, -20.04f, nullptr},
        {gfs + "+h120::10v", 34, AGL, 10, 22.85f, -22.63f, nullptr},
        {gfs + "+h120::2t:C", 11, AGL, 2, 42.05f, -51.55f, nullptr},
        // the level word the word's own agrees with, or "any level"
        {gfs + "+h120:a10:10u", 33, AGL, 10, 19.93f, -20.04f, nullptr},
        {gfs + "+h120:10m_ag:10u", 33, AGL, 10, 19.93f, -20.04f, nullptr},
        {gfs + "+h120:miss:10u", 33, AGL, 10, 19.93f, -20.04f, nullptr},
        // a level word it contradicts: not the 10 m wind, nor the 850 mb one
        {gfs + "+h120:p850:10u", 0, 0, 0, 0, 0, "GRD_parse_params: Level word contradicts the level of 10u"},
        {gfs + "+h120:sfc:2t", 0, 0, 0, 0, 0, "GRD_parse_params: Level word contradicts the level of 2t"},
        // the time a word says, in hours, or none: not the 24 hour field
        {"eta.grb+1440min:500:t", 11, 100, 500, 269, 235, nullptr},
        {"eta.grb+86400s:500:t", 11, 100, 500, 269, 235, nullptr},
        {"eta.grb+1d:500:t", 11, 100, 500, 269, 235, nullptr},
        {"eta.grb+24min:500:t", 0, 0, 0, 0, 0, "GRD_parse_params: Time word not understood: 24min"},
        {"eta.grb+24s:500:t", 0, 0, 0, 0, 0, "GRD_parse_params: Time word not understood: 24s"},
        {"eta.grb+24m:500:t", 0, 0, 0, 0, 0, "GRD_parse_params: Time word not understood: 24m"},
        {"eta.grb+24w:500:t", 0, 0, 0, 0, 0, "GRD_parse_params: Time word not understood: 24w"},
        {"eta.grb+24y:500:t", 0, 0, 0, 0, 0, "GRD_parse_params: Time word not understood: 24y"},
        {"eta.grb+24mo:500:t", 0, 0, 0, 0, 0, "GRD_parse_params: Time word not understood: 24mo"},
        // a whole number is a code: 2 is the mean-sea-level pressure
        {gfs + "+h120::2", 2, MISSING, MISSING, 105156, 96473.9f, nullptr},
        // units after the file name may hold '/'
        {"eta.grb+h24:500:u:m/s", 33, 100, 500, 51, -12, nullptr},
        {"eta.grb+h24:500:u:kt", 33, 100, 500, 99.136f, -23.326f, nullptr},
        // words that name no parameter
        {gfs + "+h120::5wav", 0, 0, 0, 0, 0, "GRD_parse_params: Variable word names no parameter"},
        {gfs + "+h120::12abc", 0, 0, 0, 0, 0, "GRD_parse_params: Variable word names no parameter"},
        {gfs + "+h120::1e1", 0, 0, 0, 0, 0, "GRD_parse_params: Variable word names no parameter"},
        {gfs + "+h120::t-2m", 0, 0, 0, 0, 0, "GRD_parse_params: Variable word names no parameter"},
        {"eta.grb+h24:500:ens[-2147483648]t", 0, 0, 0, 0, 0, "GRD_parse_params: Variable word names no parameter"},
        // a member the file does not hold, not the deterministic field
        {"eta.grb+h24:500:ens[12]t", 0, 0, 0, 0, 0, "GRD_read_file: Grid not found in file\n"},
        // units the table cannot convert to: no relabelled kelvin
        {"eta.grb+h24:500:t:kt", 0, 0, 0, 0, 0, "GRD_read_file: Unable to convert K to kt\n"},
        {"eta.grb+h24:500:t:nan", 0, 0, 0, 0, 0, "GRD_read_file: Unable to convert K to nan\n"},
        {"eta.grb+h24:500:t:%n%s", 0, 0, 0, 0, 0, "GRD_read_file: Unable to convert K to %n%s\n"},
        {"eta.grb#105:foo", 0, 0, 0, 0, 0, "GRD_read_file: Unable to convert K to foo\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Rec g;
        int result = 9;
        const std::string msg = captured([&] { result = read_example(r.name, &g.r); });
        if (r.refusal) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(g.r.grid, nullptr);
            EXPECT_EQ(g.r.source, 0);
            EXPECT_NE(msg.find(r.refusal), std::string::npos) << msg;
            continue;
        }
        ASSERT_EQ(result, 1) << msg;
        EXPECT_EQ(g.r.var, r.var);
        if (r.ltype != MISSING) {
            EXPECT_EQ(g.r.ltype, r.ltype);
            EXPECT_EQ(g.r.level, r.level);
        }
        float v[2];
        GRD_stats("maxmin", &g.r, v);
        EXPECT_NEAR(v[0], r.max, std::fabs(r.max) * 1e-3f + 1e-5f);
        EXPECT_NEAR(v[1], r.min, std::fabs(r.min) * 1e-3f + 1e-5f);
    }
}

TEST(GridReadFile, LevelWordsWithABlankReadTheLevelTheySay)
{
    // a file of both the 10 mb and the 10 m above ground wind (and of the
    // 850 mb and 2 m temperatures): a blank before the unit word is read
    // as "10m_ag" reads, never as the bare number, which is millibars.
    // Maxima as grib_ls -p max gives them.
    const std::string file = zemtest::fixture("grib2/levels_10mb_10m.grib2");
    constexpr int MB = 100, AGL = 105;
    const struct {
        const char *selection;
        int var, ltype, level;
        float max;
        const char *refusal;   // the message of a selection that reads nothing
    } rows[] = {
        {"+120:10 m_ag:u", 33, AGL, 10, 19.93f, nullptr},
        {"+120:10m_ag:u", 33, AGL, 10, 19.93f, nullptr},
        {"+120:10\tm_ag:u", 33, AGL, 10, 19.93f, nullptr},
        {"+120:10 mb:u", 33, MB, 10, 106, nullptr},
        {"+120:10:u", 33, MB, 10, 106, nullptr},
        {"+120:850 mb:t", 11, MB, 850, 303.1f, nullptr},
        {"+120: 850 :t", 11, MB, 850, 303.1f, nullptr},
        {"+120:2 m_ag:t", 11, AGL, 2, 315.2f, nullptr},
        {"+120:2m_ag:t", 11, AGL, 2, 315.2f, nullptr},
        // 10 m above sea level: the file has none
        {"+120:10 m:u", 0, 0, 0, 0, "GRD_read_file: Grid not found in file\n"},
        {"+120:10m:u", 0, 0, 0, 0, "GRD_read_file: Grid not found in file\n"},
        // a unit of two words, or a word after the unit, is no level
        {"+120:10 m ag:u", 0, 0, 0, 0, "GRD_parse_params: Level word not understood: 10 m ag"},
        {"+120:10 m_ag u:u", 0, 0, 0, 0, "GRD_parse_params: Level word not understood: 10 m_ag u"},
        {"+120:850 mb-:t", 0, 0, 0, 0, "GRD_parse_params: Level word not understood: 850 mb-"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.selection);
        Rec g;
        int result = 9;
        const std::string msg = captured([&] { result = read_example(file + r.selection, &g.r); });
        if (r.refusal) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(g.r.grid, nullptr);
            EXPECT_NE(msg.find(r.refusal), std::string::npos) << msg;
            continue;
        }
        ASSERT_EQ(result, 1) << msg;
        EXPECT_EQ(g.r.var, r.var);
        EXPECT_EQ(g.r.ltype, r.ltype);
        EXPECT_EQ(g.r.level, r.level);
        float v[2];
        GRD_stats("maxmin", &g.r, v);
        EXPECT_NEAR(v[0], r.max, std::fabs(r.max) * 1e-3f);
    }
}

TEST(GridReadFile, SelectionIsLookedForInTheLastNameComponentOnly)
{
    // the example file's own name holds '-': it is read as it stands, and
    // a selection after it is still found
    for (const char *name : {"no-radius-shapeOfEarth-7.grb2", "no-radius-shapeOfEarth-7.grb2#0"}) {
        Rec g;
        EXPECT_EQ(read_example(name, &g.r), 1) << name;
        EXPECT_NE(g.r.grid, nullptr);
    }
    // a directory with '-' and '+' in its name
    const std::string dir = zemtest::enter_scratch_dir();
    std::filesystem::create_directory(dir + "/run-1+a");
    std::filesystem::copy_file(examples + "eta.grb", dir + "/run-1+a/eta.grb");
    use_tables(dir);
    char name[FILE_NAME_LEN] = "run-1+a/eta.grb#105";
    Rec g;
    GRD_info info{};
    int type = 0;
    ASSERT_EQ(GRD_read_file(name, &g.r, &info, &type), 1);
    EXPECT_STREQ(name, "run-1+a/eta.grb");   // the caller's text keeps the bare name
    EXPECT_STREQ(FILE_get_ext_info(), "#105");
    EXPECT_EQ(type, GFILE_grib);
    EXPECT_EQ(g.r.var, 11);
    // no selection in the name: the one in force (grid_num) is used
    FILE_set_ext_info("#104");
    Rec h;
    std::snprintf(name, sizeof name, "run-1+a/eta.grb");
    ASSERT_EQ(GRD_read_file(name, &h.r, &info, &type), 1);
    EXPECT_EQ(h.r.var, 7);
    // a ':' among the first two characters starts no selection
    std::filesystem::copy_file(examples + "eta.grb", dir + "/e:");
    std::snprintf(name, sizeof name, "e:#105");
    Rec k;
    EXPECT_EQ(GRD_read_file(name, &k.r, &info, &type), 1);
    EXPECT_STREQ(name, "e:");
}

TEST(GridReadFile, EveryFieldOfAnEditionTwoMessageCarriesTheGridNumber)
{
    // eta.grb and the GFS file hold messages of several fields; the fields
    // after the first of a message carry no grid definition of their own
    const struct {
        const char *file;
        int grid, products;
    } rows[] = {{"eta.grb", 301220981, 181}, {"gfs.t12z.pgrbf120.2p5deg.grib2", 9001425, 343}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        use_tables(examples);
        int type = 0;
        const int fd = GRD_open((examples + r.file).c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        GRD_getinfo(fd, &info);
        Rec g;
        int n = 0, other = 0;
        for (int p = 0;; p++) {
            int num = p;
            const int res = GRD_read(fd, &g.r, 1, &num);
            if (res < 0) break;
            if (res != 0) continue;
            n++;
            if (g.r.type != r.grid) other++;
        }
        GRD_close(fd);
        EXPECT_EQ(n, r.products);
        EXPECT_EQ(other, 0);
    }
    // the filter of the '+' form finds the grid of a further field: the
    // 250 hPa v wind follows the u wind in its message
    Rec v;
    ASSERT_EQ(read_example("eta.grb+h24:250:vw::301220981", &v.r), 1);
    EXPECT_EQ(v.r.var, 34);
}

namespace {

// An 11 by 11 lat-lon piece of constant value v.
void piece(GRD_report *g, float v, const char *dom = "ll,40,-100,11,11,1,1")
{
    GRD_init(g);
    g->domain = domain_of(dom);
    g->source = 7;
    ASSERT_EQ(GRD_alloc(g), 1);
    for (int k = 0; k < 121; k++) g->grid[k] = v;
}

} // namespace

TEST(GridMosaic, PiecesShareTheirEdgesAndLaterPiecesWin)
{
    Rec a, b, mosaic;
    piece(&a.r, 1);
    piece(&b.r, 2);
    ASSERT_EQ(GRD_piece_setup(&mosaic.r, 2, 1, &a.r), 0);
    ASSERT_EQ(mosaic.r.domain.nx, 21);
    ASSERT_EQ(mosaic.r.domain.ny, 11);
    EXPECT_FLOAT_EQ(mosaic.r.domain.clat, 40);
    EXPECT_FLOAT_EQ(mosaic.r.domain.clon, -95);   // five degrees east of the piece's centre
    for (int k = 0; k < 21 * 11; k++) ASSERT_EQ(mosaic.r.grid[k], M);
    EXPECT_EQ(GRD_piece_grid(&mosaic.r, 0, 0, &a.r), 0);
    EXPECT_EQ(GRD_piece_grid(&mosaic.r, 1, 0, &b.r), 0);
    for (int j = 0; j < 11; j++)
        for (int i = 0; i < 21; i++) ASSERT_FLOAT_EQ(mosaic.r.grid[j * 21 + i], i < 10 ? 1 : 2) << i << "," << j;

    // pieces that do not fit
    Rec big;
    piece(&big.r, 3, "ll,40,-100,11,11,1,1");
    big.r.domain.nx = 22;   // wider than the mosaic
    EXPECT_EQ(GRD_piece_grid(&mosaic.r, 0, 0, &big.r), -1);
    EXPECT_EQ(GRD_piece_grid(&mosaic.r, 2, 0, &b.r), -1);    // past the last column of pieces
    EXPECT_EQ(GRD_piece_grid(&mosaic.r, 0, 1, &b.r), -1);    // past the last row
    EXPECT_EQ(GRD_piece_grid(&mosaic.r, -1, 0, &b.r), -1);
    Rec none;
    EXPECT_EQ(GRD_piece_setup(&none.r, 0, 1, &a.r), -1);

    // without a source grid only the domain widens
    Rec only;
    piece(&only.r, 5);
    ASSERT_EQ(GRD_piece_setup(&only.r, 1, 2, nullptr), 0);
    EXPECT_EQ(only.r.domain.ny, 21);
    EXPECT_FLOAT_EQ(only.r.domain.clat, 35);
}

TEST(GridMosaic, EtaFromTwoLambertPiecesIsEtaAgain)
{
    Rec eta, w, e, mosaic;
    ASSERT_EQ(read_example("eta.grb+h24:500:st", &eta.r), 1);
    use_tables(zemtest::fixture("grid"));
    char name[FILE_NAME_LEN] = "etamos_w.grb";
    GRD_info info{};
    int type = 0;
    ASSERT_EQ(GRD_read_file(name, &w.r, &info, &type), 1);
    std::snprintf(name, sizeof name, "etamos_e.grb");
    ASSERT_EQ(GRD_read_file(name, &e.r, &info, &type), 1);
    ASSERT_EQ(GRD_piece_setup(&mosaic.r, 2, 1, &w.r), 0);
    ASSERT_EQ(GRD_piece_grid(&mosaic.r, 0, 0, &w.r), 0);
    ASSERT_EQ(GRD_piece_grid(&mosaic.r, 1, 0, &e.r), 0);
    // the centre moves in the Lambert plane, not by spacings added to degrees
    EXPECT_NEAR(mosaic.r.domain.clat, eta.r.domain.clat, 0.01);
    EXPECT_NEAR(mosaic.r.domain.clon, eta.r.domain.clon, 0.01);
    ASSERT_EQ(mosaic.r.domain.nx, 93);
    ASSERT_EQ(mosaic.r.domain.ny, 65);
    int differ = 0;
    for (int k = 0; k < 93 * 65; k++)
        if (std::fabs(mosaic.r.grid[k] - eta.r.grid[k]) > 0.01f) differ++;
    EXPECT_EQ(differ, 0);
}
