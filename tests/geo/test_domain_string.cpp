// Domain strings: the decoder's item patterns and their defaults, station
// items, built-in regions, the printed form read back, and the aspect ratio.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "zem.h"
#include "testutil.h"
#include "domain_fixture.h"
#include "../core/child_run.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

std::string key_r()
{
    char key[FILE_KEY_LEN] = "";
    FILE_get_key('r', key);
    return key;
}

// Decodes text and returns the warnings printed meanwhile.
std::string decode_quietly(const char *text, Domain *d, int *result)
{
    testing::internal::CaptureStderr();
    *result = DOM_decode(text, d);
    return testing::internal::GetCapturedStderr();
}

// The text DOM_print writes for d at the print level.
std::string printed(Domain *d)
{
    testing::internal::CaptureStdout();
    DOM_print(M_print, d);
    return testing::internal::GetCapturedStdout();
}

void expect_same(const Domain &got, const Domain &want, const std::string &what)
{
    EXPECT_EQ(got.proj, want.proj) << what;
    EXPECT_EQ(got.plat, want.plat) << what;
    EXPECT_EQ(got.plon, want.plon) << what;
    for (int i = 0; i < 5; i++) EXPECT_EQ(got.param[i], want.param[i]) << what << " param " << i;
    EXPECT_EQ(got.clat, want.clat) << what;
    EXPECT_EQ(got.clon, want.clon) << what;
    EXPECT_EQ(got.nx, want.nx) << what;
    EXPECT_EQ(got.ny, want.ny) << what;
    EXPECT_EQ(got.dx, want.dx) << what;
    EXPECT_EQ(got.dy, want.dy) << what;
    EXPECT_EQ(got.ellipse, want.ellipse) << what;
}

Domain with_origin(Domain d, float plat, float plon)
{
    d.plat = plat;
    d.plon = plon;
    return d;
}

} // namespace

TEST(DomainString, NullEmptyAndMissDecodeAsMissingWithoutSideEffects)
{
    FLAG_set(FL_domain, 7);
    FILE_set_key('r', "before");
    for (const char *text : {static_cast<const char *>(nullptr), "", "MISS", "miss"}) {
        Domain d = make_domain(1, 40, -100);
        EXPECT_EQ(DOM_decode(text, &d), MISSING) << (text ? text : "(null)");
        expect_same(d, make_domain(MISSING, M, M, MISSING, MISSING, M, M), text ? text : "(null)");
    }
    EXPECT_EQ(FLAG_get(FL_domain), 7);
    EXPECT_EQ(key_r(), "before");
}

TEST(DomainString, ItemPatternsAndTheirDefaults)
{
    struct Case {
        const char *text;
        Domain want{};
    } cases[] = {
        // centre items alone: polar stereographic, 25 by 17 at 1.2
        {"40,-100",                        make_domain(1, 40, -100, 25, 17, 1.2f, 1.2f)},
        {"40,-100,0.5",                    make_domain(1, 40, -100, 25, 17, 0.5f, 0.5f)},
        {"40,-100,30,20",                  make_domain(1, 40, -100, 30, 20, 1.2f, 1.2f)},
        {"40,-100,30,20,0.5",              make_domain(1, 40, -100, 30, 20, 0.5f, 0.5f)},
        {"40,-100,30,20,0.5,0.6",          make_domain(1, 40, -100, 30, 20, 0.5f, 0.6f)},
        // a projection word first
        {"ll,40,-100,61,41,1,1",           make_domain(2, 40, -100, 61, 41, 1, 1)},
        {"merc,40,-100,0.5",               make_domain(3, 40, -100, 25, 17, 0.5f, 0.5f)},
        {"lamb,40,-100,0.5,0.7",           make_domain(4, 40, -100, 25, 17, 0.5f, 0.7f)},
        {"lambaz,45,10",                   make_domain(8, 45, 10, 25, 17, 1.2f, 1.2f)},
        {"xz,0,1000,10,20",                make_domain(21, 0, 1000, 25, 17, 10, 20)},
        {"hodo,0,0,50,50",                 make_domain(23, 0, 0, 25, 17, 50, 50)},
        {"zoom,30,-90",                    make_domain(50, 30, -90, 25, 17, 1, 1)},
        {"size,640,480",                   make_domain(51, M, M, 640, 480, M, M)},
        {"SIZE,640.7,480",                 make_domain(51, M, M, 640, 480, M, M)},
        {"sizes,3.7,4.2",                  make_domain(51, M, M, 3, 4, M, M)},
        {"ps,-100,40,-100,61,41,1,1",      with_origin(make_domain(1, 40, -100, 61, 41, 1, 1), M, -100)},
        // six items with a word first: proj, plon, clat, clon, dx, dy in that order
        {"ps,-100,40,-95,0.5,0.6",         with_origin(make_domain(1, 40, -95, 25, 17, 0.5f, 0.6f), M, -100)},
        // the edges of the earth, a one-point grid, a diagram axis running upward
        {"ps,90,-360,1,1,1,1",             make_domain(1, 90, -360, 1, 1, 1, 1)},
        {"ll,-90,360",                     make_domain(2, -90, 360, 25, 17, 1.2f, 1.2f)},
        {"skewt,-40,1050,25,17,90,-950",   make_domain(40, -40, 1050, 25, 17, 90, -950)},
        // "none" is the station pattern's empty record with its defaults
        {"none",                           make_domain(1, M, M, 25, 17, 1.2f, 1.2f)},
    };
    for (const Case &c : cases) {
        Domain d{};
        int result = 0;
        std::string warn = decode_quietly(c.text, &d, &result);
        EXPECT_EQ(result, 1) << c.text;
        EXPECT_EQ(warn, "") << c.text;
        expect_same(d, c.want, c.text);
    }
}

TEST(DomainString, ProjectionItemFields)
{
    struct Case {
        const char *text;
        float plat, plon;
        float param[4];
        int ellipse;
    } cases[] = {
        {"ps:60:-100:60,40,-100,25,17,1.2,1.2",     60, -100, {60, M, M, M}, 0},
        {"ps:-100,40,-100,25,17,1.2,1.2",           M, -100,  {M, M, M, M},  0},
        {"ps:e:0:-75,40,-100,25,17,1.2,1.2",        0, -75,   {M, M, M, M},  1},
        {"lamb:40:-100::33:1:2,40,-100,5,5,1,1",    40, -100, {M, 33, 1, 2}, 0},
        // an empty origin field is 0
        {"ps::-100,40,-100,25,17,1.2,1.2",          0, -100,  {M, M, M, M},  0},
        {"ps:e:::7,40,-100,25,17,1.2,1.2",          0, 0,     {7, M, M, M},  1},
    };
    for (const Case &c : cases) {
        Domain d{};
        ASSERT_EQ(DOM_decode(c.text, &d), 1) << c.text;
        EXPECT_EQ(d.plat, c.plat) << c.text;
        EXPECT_EQ(d.plon, c.plon) << c.text;
        for (int i = 0; i < 4; i++) EXPECT_EQ(d.param[i], c.param[i]) << c.text << " param " << i;
        EXPECT_EQ(d.param[4], M) << c.text;
        EXPECT_EQ(d.ellipse, c.ellipse) << c.text;
        EXPECT_EQ(d.clat, 40) << c.text;
    }
}

TEST(DomainString, InvalidStringsWarnAndLeaveAnEmptyRecord)
{
    zemtest::enter_scratch_dir();  // no region file
    const char *cases[] = {
        "foo,bar,baz",              // neither a word nor numbers
        "ps,40",                    // a word and one number fits no pattern
        "40",                       // a lone number is no region
        "xx",                       // a region name found nowhere
        "40,-100,nan",              // not a finite number
        "40,-100,inf,20",
        "40,-100,25,99999999999",   // a count beyond the int range
        "40,-100,1,2,3,4,5,6,7",    // too many items
        "bogus:1:2,40,-100,25,17,1,1",
        // a number is the whole item or field, never its leading digits
        "ps:-9O,43,-93,25,17,1.1,1.1",
        "ps:-93,43,-93,25,17,1..1,1.1",
        "ps:-93,43,-93,25,17,1.1,1.1,1.1",   // ny 1.1: the eighth item shifted them all
        "40,-100,25.5,17",
        "40x,-100",
        "ps:abc:-100,40,-100,25,17,1.2,1.2",
        "ps:60:-100:60:x,40,-100,25,17,1.2,1.2",
        "ps:60:-100:1:2:3:4:5,40,-100,25,17,1.2,1.2",   // a fifth parameter
        "SIZE,640.7,480x",
        "40,-100,1 .2",
    };
    for (const char *text : cases) {
        Domain d{};
        int result = 0;
        std::string warn = decode_quietly(text, &d, &result);
        EXPECT_EQ(result, -1) << text;
        EXPECT_EQ(warn, "DOM_decode: Invalid plot domain\n") << text;
        EXPECT_EQ(FLAG_get(FL_domain), -1) << text;
        expect_same(d, make_domain(MISSING, M, M, MISSING, MISSING, M, M), text);
    }
}

// Strings whose items are all numbers but whose domain no map, diagram or
// grid can have: each is invalid with the reason, where the decoder gave
// an empty plot with success before.  The six items ps,40,-100,25,17,1
// read in the order of the first pattern they fit (plon 40, clat -100).
TEST(DomainString, DomainsOutOfRangeAreInvalid)
{
    struct Case {
        const char *text;
        const char *why;
    } cases[] = {
        {"ps,95,-93,25,17,1,1",            "centre latitude 95 not in -90 to 90"},
        {"ps,-90.5,-93",                   "centre latitude -90.5 not in -90 to 90"},
        {"40,-361",                        "centre longitude -361 not in -360 to 360"},
        {"ps:-93,43,-93,25,17,1.1",        "centre latitude -93 not in -90 to 90"},   // one item short
        {"ps,40,-100,25,17,1",             "centre latitude -100 not in -90 to 90"},
        {"ps:91:-100,40,-100,25,17,1,1",   "origin latitude 91 not in -90 to 90"},
        {"ps:60:400,40,-100,25,17,1,1",    "origin longitude 400 not in -360 to 360"},
        {"ps:500,40,-100,25,17,1,1",       "origin longitude 500 not in -360 to 360"},
        {"ps:-93,,-93,25,17,1.1,1.1",      "no centre"},
        {"ps,40,,25,17,1,1",               "no centre"},
        {"40,-100,,,1.5",                  "no point count"},
        {"ll,40,-100,61,,1,1",             "no point count"},
        {"ll,40,-100,61,41,,1",            "no spacing"},
        {"zoom,95,-90",                    "centre latitude 95 not in -90 to 90"},
        {"ps,40,-100,25,17,0,1",           "spacing 0"},
        {"40,-100,25,17,1,0",              "spacing 0"},
        {"40,-100,0",                      "spacing 0"},
        {"skewt,-40,1050,25,17,0,-950",    "spacing 0"},
        {"40,-100,-25,17",                 "point count -25 below 1"},
        {"40,-100,25,0",                   "point count 0 below 1"},
        {"size,0,480",                     "point count 0 below 1"},
        {"size,640,-480",                  "point count -480 below 1"},
    };
    for (const Case &c : cases) {
        Domain d{};
        int result = 0;
        std::string warn = decode_quietly(c.text, &d, &result);
        EXPECT_EQ(result, -1) << c.text;
        EXPECT_EQ(warn, zemtest::cat("DOM_decode: Invalid plot domain: ", c.why, "\n")) << c.text;
        EXPECT_EQ(FLAG_get(FL_domain), -1) << c.text;
        expect_same(d, make_domain(MISSING, M, M, MISSING, MISSING, M, M), c.text);
    }
}

// A map whose window is none: a negative spacing (a spacing is a distance
// on the earth; the window would be turned inside out and the map drawn
// empty with success), in every projection word and every item pattern
// that carries a spacing; a centre that has no place on its projection;
// extents past any float.  A diagram's extents may still run backwards.
TEST(DomainString, MapsWithoutAWindowAreInvalid)
{
    struct Case {
        const char *text;
        const char *why;
    } cases[] = {
        {"ps,40,-90,25,17,-1.2,1.2",                  "spacing -1.2 below 0"},
        {"ps,40,-90,25,17,1.2,-1.2",                  "spacing -1.2 below 0"},
        {"ll,40,-90,61,41,-1,-1",                     "spacing -1 below 0"},
        {"merc,40,-90,25,17,-0.5,0.5",                "spacing -0.5 below 0"},
        {"lamb:90:-95:25:25,40,-100,25,17,-0.8,0.8",  "spacing -0.8 below 0"},
        {"lc,40,-100,25,17,0.8,-0.8",                 "spacing -0.8 below 0"},
        {"ortho,40,-100,25,17,-1,1",                  "spacing -1 below 0"},
        {"gnom,40,-100,25,17,-1,1",                   "spacing -1 below 0"},
        {"moll,0,0,25,17,-4,4",                       "spacing -4 below 0"},
        {"lambaz,45,10,25,17,-1,1",                   "spacing -1 below 0"},
        {"sat,0,-75,25,17,-2,2",                      "spacing -2 below 0"},
        // every pattern with a spacing: word and origin, dx alone, no word
        {"ps,-100,40,-95,-0.5,0.6",                   "spacing -0.5 below 0"},
        {"ps:-100,40,-95,25,17,0.5,-0.6",             "spacing -0.6 below 0"},
        {"lamb,id:KDEN,25,17,-0.5",                   "spacing -0.5 below 0"},
        {"lamb,40,-100,-0.5,0.7",                     "spacing -0.5 below 0"},
        {"lamb,40,-100,-0.5",                         "spacing -0.5 below 0"},
        {"40,-100,25,17,-1,1",                        "spacing -1 below 0"},
        {"40,-100,25,17,-1",                          "spacing -1 below 0"},
        {"40,-100,-1.2",                              "spacing -1.2 below 0"},
        {"id:KDEN,30,20,-0.5",                        "spacing -0.5 below 0"},
        // the far side of the globe, seen from its origin
        {"ortho:0:0,0,180,25,17,1,1",                 "centre off the projection"},
        {"sat:0:0,0,180,25,17,1,1",                   "centre off the projection"},
        {"lambaz:0:0,0,180,25,17,1,1",                "centre off the projection"},
        {"ps,40,-90,25,17,1e38,1e38",                 "extents too large"},
    };
    RES_put("file_path", zemtest::source_path("data").c_str());
    for (const Case &c : cases) {
        Domain d{};
        int result = 0;
        testing::internal::CaptureStdout();   // the station lookup's report
        std::string warn = decode_quietly(c.text, &d, &result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, -1) << c.text;
        EXPECT_EQ(warn, zemtest::cat("DOM_decode: Invalid plot domain: ", c.why, "\n")) << c.text;
        expect_same(d, make_domain(MISSING, M, M, MISSING, MISSING, M, M), c.text);
    }
    // axes of diagrams and graphs run either way; a map centred on its
    // own origin has its window on every projection
    for (const char *text : {"skewt,-40,1050,25,17,90,-950", "teph,-40,1050,25,17,-90,-950",
                             "xlogp,40,1050,25,17,-80,-950", "hodo,0,0,25,17,-50,-50", "xy,0,0,25,17,-10,-20",
                             "cat,0,100,25,17,10,-100", "sat,0,180", "ortho,-30,170", "moll,0,0,25,17,4,4",
                             "gnom,40,-100,25,17,1,1", "merc,-89.5,0"}) {
        Domain d{};
        int result = 0;
        std::string warn = decode_quietly(text, &d, &result);
        EXPECT_EQ(result, 1) << text;
        EXPECT_EQ(warn, "") << text;
    }
}

// Judging a map's window leaves the current domain, its limits and the
// factors of its transforms as they were.
TEST(DomainString, JudgingAWindowKeepsTheCurrentDomain)
{
    Domain cur = make_domain(PROJ_lamb, 40, -100, 93, 65, 0.8127f, 0.8127f);
    cur.plat = 25;
    cur.plon = -95;
    cur.param[0] = cur.param[1] = 25;
    MAP_domain(&cur);
    float x0 = 0, y0 = 0;
    MAP_tran(45, -90, &x0, &y0);
    MAP_limits before{};
    MAP_get_limits(&before);
    for (const char *text : {"sat:0:0,0,180,25,17,1,1", "ps:-60:-20:-60,-70,-20,25,17,1,1", "ortho,40,10"}) {
        Domain d{};
        int result = 0;
        decode_quietly(text, &d, &result);
        Domain now{};
        MAP_get_domain(&now);
        expect_same(now, with_origin(cur, 25, -95), text);
        MAP_limits lim{};
        MAP_get_limits(&lim);
        EXPECT_EQ(lim.x_min, before.x_min) << text;
        EXPECT_EQ(lim.y_max, before.y_max) << text;
        float x = 0, y = 0;
        MAP_tran(45, -90, &x, &y);
        EXPECT_EQ(x, x0) << text;
        EXPECT_EQ(y, y0) << text;
    }
}

TEST(DomainString, DecodingRecordsResultKeyAndStationPriority)
{
    zemtest::enter_scratch_dir();  // "us" is the built-in region
    struct Case {
        const char *text;
        int result;
        int priority;
    } cases[] = {
        // priority from the height (ny - 1) * dy
        {"40,-100",              1, 3},  // 19.2
        {"40,-100,25,17,4",      1, 1},  // 64
        {"40,-100,25,17,0.2",    1, 5},  // 3.2
        {"size,640,480",         1, 6},  // no spacing, no height
        {"us",                   2, 2},  // 36.8
    };
    for (const Case &c : cases) {
        Domain d{};
        EXPECT_EQ(DOM_decode(c.text, &d), c.result) << c.text;
        EXPECT_EQ(FLAG_get(FL_domain), c.result) << c.text;
        EXPECT_EQ(key_r(), c.text);
        EXPECT_EQ(DOM_get_prior(), c.priority) << c.text;
    }
}

TEST(DomainString, StationItemsTakeTheCentreFromTheDatabase)
{
    RES_put("file_path", zemtest::source_path("data").c_str());
    struct Case {
        const char *text;
        Domain want{};
    } cases[] = {
        {"id:KDEN",                   make_domain(1, 39.867f, -104.667f, 25, 17, 1.2f, 1.2f)},
        {"ID:denver",                 make_domain(1, 39.867f, -104.667f, 25, 17, 1.2f, 1.2f)},
        {"id:sao.cty:KDEN",           make_domain(1, 39.867f, -104.667f, 25, 17, 1.2f, 1.2f)},
        {"ll,id:KDEN,30,20,0.5,0.5",  make_domain(2, 39.867f, -104.667f, 30, 20, 0.5f, 0.5f)},
        {"id:KDEN,30,20,0.5",         make_domain(1, 39.867f, -104.667f, 30, 20, 0.5f, 0.5f)},
    };
    for (const Case &c : cases) {
        Domain d{};
        int result = 0;
        testing::internal::CaptureStdout();
        decode_quietly(c.text, &d, &result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 1) << c.text;
        expect_same(d, c.want, c.text);
    }
    for (const char *text : {"id:NOSUCH", "id:", "ps,id:NOSUCH,25,17,1,1"}) {
        Domain d{};
        int result = 0;
        testing::internal::CaptureStdout();
        std::string warn = decode_quietly(text, &d, &result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, -1) << text;
        EXPECT_NE(warn.find("DOM_decode: Invalid plot domain\n"), std::string::npos) << text;
    }
}

TEST(DomainString, BuiltInRegionsWithoutARegionFile)
{
    zemtest::enter_scratch_dir();  // no zem.reg here
    struct Case {
        const char *name;
        float clat, clon, spacing;
    } cases[] = {
        {"us", 39, -97, 2.3f}, {"NE", 42, -76, 0.9f}, {"at", 37, -82, 0.9f},   {"se", 31, -88, 1.1f},
        {"mw", 43, -93, 1.1f}, {"sp", 32.5f, -100, 1.2f}, {"nw", 44, -112, 1.0f}, {"sw", 37, -112, 1.0f},
    };
    for (const Case &c : cases) {
        Domain want = with_origin(make_domain(1, c.clat, c.clon, 25, 17, c.spacing, c.spacing), M, c.clon);
        Domain d{};
        EXPECT_EQ(DOM_decode(c.name, &d), 2) << c.name;
        expect_same(d, want, c.name);
        Domain direct{};
        DOM_init(&direct);
        EXPECT_EQ(DOM_get_def_region(c.name, &direct), 1) << c.name;
        expect_same(direct, want, c.name);
    }
    Domain d{};
    DOM_init(&d);
    EXPECT_EQ(DOM_get_def_region("usa", &d), 0);
    EXPECT_EQ(DOM_get_def_region(nullptr, &d), 0);
}

TEST(DomainString, VariableRegionAsksForItsCentre)
{
    zemtest::ChildResult r = zemtest::run_in_child("45.5\n-90\n", [] {
        zemtest::enter_scratch_dir();
        Domain d{};
        int result = DOM_decode("var", &d);
        return std::to_string(result) + " " + std::to_string(d.clat) + " " + std::to_string(d.clon) + " "
               + std::to_string(d.plon) + " " + std::to_string(d.dx) + " " + std::to_string(d.nx);
    });
    EXPECT_EQ(r.result, "2 45.500000 -90.000000 -90.000000 1.200000 25");
    EXPECT_EQ(r.out, "Enter the central latitude: Enter the central longitude: ");
}

TEST(DomainString, PrintedFormOfAPolarStereographicDomain)
{
    Domain d = with_origin(make_domain(1, 40, -100, 25, 17, 1.2f, 1.2f), 60, -100);
    d.param[0] = 60;
    EXPECT_EQ(printed(&d), "pstereo:60.000:-100.000:60.000::,40.000,-100.000,25,17,1.2000,1.2000\n");
    // a missing origin is written as the centre the projection would use
    Domain south = make_domain(1, -40, 150, 25, 17, 1.2f, 1.2f);
    EXPECT_EQ(printed(&south), "pstereo:-40.000:150.000:::,-40.000,150.000,25,17,1.2000,1.2000\n");
    d.ellipse = 1;
    d.proj = 9;
    EXPECT_EQ(printed(&d), "sat:e:60.000:-100.000:60.000::,40.000,-100.000,25,17,1.2000,1.2000\n");
    // codes without a word print none; a level that is off prints nothing
    Domain size = make_domain(51, M, M, 640, 480, M, M);
    EXPECT_EQ(printed(&size), ":::::,-9999.000,-9999.000,640,480,-9999.0000,-9999.0000\n");
    testing::internal::CaptureStdout();
    DOM_print(M_debug, &d);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DomainString, PrintedDomainsReadBackForEveryPrintedCode)
{
    int codes = 0;
    for (int code = -1; code <= 100; code++) {
        if (!*DOM_proj_word(code)) continue;
        codes++;
        // southern centre with a missing origin latitude, and all printed parameters
        Domain d = with_origin(make_domain(code, -40.25f, -100.5f, 25, 17, 1.25f, 1.5f), M, -101.125f);
        d.param[0] = 60;   // a true latitude; a satellite's distance (100 km) lies outside the earth
        if (code == PROJ_sat) d.param[0] = 421.64f;
        d.param[2] = -3.5f;
        d.ellipse = code == 9;
        std::string text = printed(&d);
        ASSERT_FALSE(text.empty()) << code;
        text.pop_back();  // the newline
        Domain back{};
        EXPECT_EQ(DOM_decode(text.c_str(), &back), 1) << text;
        EXPECT_EQ(back.proj, code) << text;
        EXPECT_EQ(back.plat, -40.25f) << text;  // stays southern
        EXPECT_EQ(DOM_comp(&d, &back), 1) << text;
    }
    EXPECT_GE(codes, 19);
    for (int code : {8, 21, 23, 43, 44}) EXPECT_STRNE(DOM_proj_word(code), "") << code;
}

TEST(DomainString, CurrentDomainPrintsWithItsOriginFilledIn)
{
    Domain d = make_domain(4, 35, -95, 25, 17, 1, 1);
    d.param[0] = 25;
    d.param[1] = 45;
    MAP_domain(&d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MAP_print_domain(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lamb:35.000:-95.000:25.000:45.000:,35.000,-95.000,25,17,1.0000,1.0000\n");
}

TEST(DomainString, PatternMatcherReportsCountMismatchAndTheFailingItem)
{
    char ps[] = "ps", lat[] = "40", bad[] = "abc", lon[] = "-100", id[] = "id:NOSUCH";
    struct Case {
        std::vector<char *> items;
        int kinds[3];
        int want;
    } cases[] = {
        {{ps, lat, lon},  {1, 5, 6}, 0},
        {{ps, bad, lon},  {1, 5, 6}, 5},
        {{ps, lat, bad},  {1, 5, 6}, 6},
        {{bad, lat, lon}, {1, 5, 6}, 1},
        {{ps, lat},       {1, 5, 6}, -1},
        {{ps, id},        {1, 5, 6}, 4},  // a station in place of the centre pair
    };
    RES_put("file_path", zemtest::source_path("data").c_str());
    for (const Case &c : cases) {
        Domain d{};
        testing::internal::CaptureStdout();
        int got = DOM_set_params(static_cast<int>(c.items.size()), const_cast<char **>(c.items.data()), &d,
                                 c.kinds[0], c.kinds[1], c.kinds[2], 0, 0, 0, 0, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.want) << c.items.size() << " " << c.items[1];
    }
}

TEST(DomainString, AspectRatio)
{
    struct Case {
        int nx, ny;
        float aspect;
    } cases[] = {
        {25, 17, 1.5f}, {1, 17, 1}, {17, 1, 1}, {MISSING, 17, 1}, {3, 3, 1}, {11, 21, 0.5f},
    };
    for (const Case &c : cases) {
        Domain d = make_domain(1, 0, 0, c.nx, c.ny);
        EXPECT_FLOAT_EQ(DOM_aspect(&d), c.aspect) << c.nx << "x" << c.ny;
    }
}
