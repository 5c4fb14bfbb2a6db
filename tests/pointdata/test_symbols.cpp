// Weather symbols and sky cover: symbols of a small symbol file (name
// prefixes, groups of 20 points, fills, '$' as the last end word, the
// placement by text alignment), every symbol of the shipped files, the
// sky-cover circles, and the refusals of the script that makes the files.
#include "meta_records.h"
#include "zemraw.h"

#include <algorithm>
#include <sstream>
#include <cmath>
#include <string>

namespace {

using metatest::Rec;

// Draws with the calls of fn into a metafile and gives its records.
template <class F> std::vector<Rec> drawn(F fn)
{
    EXPECT_TRUE(metatest::open("out.meta"));
    fn();
    metatest::close();
    return metatest::read("out.meta");
}

std::string twenty_points()
{
    std::string s;
    for (int i = 0; i < 20; i++) s += std::to_string(i / 20.0) + ",0.5 ";
    return s;
}

void write_test_file()
{
    zemtest::write_file("test.smb",
                        "a 0,0 1,1 L $\n"
                        "ab 0,1 1,0 L $\n"
                        "box 0,0 1,0 1,1 0,1 0,0 F 0.5,0 0.5,1 L $\n"
                        "twenty " + twenty_points() + "L 0,0 1,0 $\n"
                        "last 0,0 0,1 1,1 $\n");
    RES_put("file_path", ".");
}

}  // namespace

TEST(Symbols, FileSymbolsByNamePrefix)
{
    zemtest::enter_scratch_dir();
    write_test_file();
    ASSERT_EQ(WX_symb_file("test.smb"), 0);
    EXPECT_EQ(WX_symb_file("TEST.SMB"), -1);   // the same file stays open with its index
    struct { const char *name; int drawn; const char *kinds; float x1, y1; } cases[] = {
        {"a", 1, "PL", 12, 12},          // 1,1 at size 2 from (10, 10)
        {"ab", 1, "PL", 12, 12},         // "a" comes first and begins "ab"
        {"Box", 1, "FA PL", 12, 10},
        {"twenty", 1, "PL PL", 10.1f, 11},  // 20 points and their end word, then two to '$'
        {"last", 1, "PL", 10, 12},       // the '$' ends the last group: a polyline
        {"b", 0, "", 0, 0},
        {"", 0, "", 0, 0},
        {" a", 0, "", 0, 0},
    };
    for (const auto &c : cases) {
        int got = -1;
        const std::vector<Rec> recs = drawn([&] {
            Gtext_align al = {GLEFT_HOR, GBASE_VERT};
            gset_text_align(&al);
            got = WX_symb(10, 10, c.name, 2);
        });
        EXPECT_EQ(got, c.drawn) << c.name;
        std::string kinds;
        for (const Rec &r : recs) kinds += (kinds.empty() ? "" : " ") + r.kind;
        EXPECT_EQ(kinds, c.kinds) << c.name;
        if (!recs.empty()) {
            EXPECT_FLOAT_EQ(recs[0].pts[1].x, c.x1) << c.name;
            EXPECT_FLOAT_EQ(recs[0].pts[1].y, c.y1) << c.name;
        }
    }
    const std::vector<Rec> twenty = drawn([] { WX_symb(0, 0, "twenty", 1); });
    ASSERT_EQ(twenty.size(), 2u);
    EXPECT_EQ(twenty[0].pts.size(), 20u);
    EXPECT_EQ(twenty[1].pts.size(), 2u);
}

// The box moves by the text alignment: centred at half height, the symbol
// is centred on the point; right-aligned at the top it hangs to the left
// and below.
TEST(Symbols, PlacedByTextAlignment)
{
    zemtest::enter_scratch_dir();
    write_test_file();
    ASSERT_EQ(WX_symb_file("test.smb"), 0);
    struct { Gtext_hor h; Gtext_ver v; float x0, y0; } cases[] = {
        {GCENTER_HOR, GHALF_VERT, 9, 9},
        {GRIGHT_HOR, GTOP_VERT, 8, 8},
        {GRIGHT_HOR, GCAP_VERT, 8, 8},
        {GLEFT_HOR, GBOTTOM_VERT, 10, 10},
        {GNORMAL_HOR, GNORMAL_VERT, 10, 10},
    };
    for (const auto &c : cases) {
        const std::vector<Rec> recs = drawn([&] {
            GPH_text_align(c.h, c.v);
            WX_symb(10, 10, "box", 2);
        });
        ASSERT_FALSE(recs.empty());
        const Glim b = metatest::bounds(recs);
        EXPECT_FLOAT_EQ(b.x_min, c.x0) << c.h << " " << c.v;
        EXPECT_FLOAT_EQ(b.y_min, c.y0) << c.h << " " << c.v;
        EXPECT_FLOAT_EQ(b.x_max, c.x0 + 2);
    }
}

TEST(Symbols, MissingFileWarnsAndDrawsNothing)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ".");
    testing::internal::CaptureStderr();
    EXPECT_EQ(WX_symb_file("none.smb"), -1);
    EXPECT_EQ(WX_symb(0, 0, "ww61", 1), 0);   // tries the default file, which is not here either
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WX_symb_file: Unable to open file: ./none.smb\n"), std::string::npos) << err;
    EXPECT_NE(err.find("WX_symb_file: Unable to open file: ./wx.smb\n"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    EXPECT_EQ(WX_symb_file(std::string(300, 'n').c_str()), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("File name too long"), std::string::npos);
}

// Names longer than a symbol name are cut (with one warning) and a file
// of more than 100 symbols gives its first 100.
TEST(Symbols, LongNamesAndTooManySymbols)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ".");
    std::string text = std::string(40, 'q') + " 0,0 1,1 L $\n";
    for (int i = 0; i < 150; i++) text += zemtest::cat("s", std::to_string(1000 + i), " 0,0 1,1 L $\n");
    zemtest::write_file("many.smb", text);
    ASSERT_EQ(WX_symb_file("many.smb"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(drawn([] { EXPECT_EQ(WX_symb(0, 0, std::string(20, 'q').c_str(), 1), 1); }).size(), 1u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut to 14 characters"), std::string::npos);
    EXPECT_EQ(drawn([] { EXPECT_EQ(WX_symb(0, 0, "s1098", 1), 1); }).size(), 1u);
    EXPECT_EQ(drawn([] { EXPECT_EQ(WX_symb(0, 0, "s1099", 1), 0); }).size(), 0u);
}

// Every present-weather symbol of the shipped file draws inside its box;
// a request that is only the beginning of names draws none.
TEST(Symbols, ShippedPresentWeatherSymbols)
{
    zemtest::enter_scratch_dir();
    for (int ww = 0; ww < 100; ww++) {
        char name[16];
        std::snprintf(name, sizeof name, "ww%02d", ww);
        int got = 0;
        const std::vector<Rec> recs = drawn([&] {
            RES_put("file_path", ZEM_SOURCE_DIR "/data");
            got = WX_symb(100, 200, name, 10);
        });
        EXPECT_EQ(got, 1) << name;
        ASSERT_FALSE(recs.empty()) << name;
        const Glim b = metatest::bounds(recs);
        EXPECT_GE(b.x_min, 100 - 1e-3) << name;
        EXPECT_LE(b.x_max, 110 + 1e-3) << name;
        EXPECT_GE(b.y_min, 200 - 1e-3) << name;
        EXPECT_LE(b.y_max, 210 + 1e-3) << name;
    }
    EXPECT_EQ(WX_symb(0, 0, "ww6", 1), 0);
    EXPECT_EQ(WX_symb(0, 0, "ww", 1), 0);
    EXPECT_EQ(WX_symb(0, 0, "WW61", 1), 1);
    ASSERT_EQ(WX_symb_file("cloud.smb"), 0);
    for (const char *name : {"cl1", "cl9", "cm5", "ch9", "pw3", "pw9", "pt0", "pt8"})
        EXPECT_EQ(WX_symb(0, 0, name, 1), 1) << name;
    EXPECT_EQ(WX_symb(0, 0, "ww61", 1), 0);
}

// Sky cover: the circle, then what the cover adds.
TEST(Symbols, SkyCover)
{
    zemtest::enter_scratch_dir();
    struct { char cover; int fills; int lines; } cases[] = {
        {'0', 0, 1}, {'C', 0, 1}, {'1', 0, 2}, {'F', 0, 2}, {'2', 1, 1}, {'3', 1, 2}, {'4', 1, 1},
        {'5', 1, 2}, {'6', 1, 1}, {'B', 1, 1}, {'7', 2, 1}, {'8', 1, 1}, {'O', 1, 1}, {'9', 0, 3},
        {'X', 0, 3}, {'M', 0, 2}, {'?', 0, 2},
    };
    for (const auto &c : cases) {
        const std::vector<Rec> recs = drawn([&] { WX_cloud(5, 5, 2, c.cover); });
        const std::vector<Rec> fills = metatest::of(recs, "FA"), lines = metatest::of(recs, "PL");
        EXPECT_EQ(static_cast<int>(fills.size()), c.fills) << c.cover;
        EXPECT_EQ(static_cast<int>(lines.size()), c.lines) << c.cover;
        ASSERT_FALSE(lines.empty());
        // the circle comes last, 13 points at 30 degrees, radius 2
        const Rec &circle = lines.back();
        ASSERT_EQ(circle.pts.size(), 13u) << c.cover;
        for (const Gpt &p : circle.pts) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 2, 1e-5);
        for (const Rec &f : fills)
            for (const Gpt &p : f.pts) EXPECT_LE(std::hypot(p.x - 5, p.y - 5), 2 + 1e-5) << c.cover;
    }
    // the whole disk for '8'; the upper-right quarter through the centre for '2'
    const Glim disk = metatest::bounds(metatest::of(drawn([] { WX_cloud(5, 5, 2, '8'); }), "FA"));
    EXPECT_NEAR(disk.x_min, 3, 1e-5);
    EXPECT_NEAR(disk.y_max, 7, 1e-5);
    const Glim quarter = metatest::bounds(metatest::of(drawn([] { WX_cloud(5, 5, 2, '2'); }), "FA"));
    EXPECT_NEAR(quarter.x_min, 5, 1e-5);
    EXPECT_NEAR(quarter.y_min, 5, 1e-5);
    EXPECT_NEAR(quarter.x_max, 7, 1e-5);
    // the M of an unknown cover
    const std::vector<Rec> m = metatest::of(drawn([] { WX_cloud(0, 0, 1, 'M'); }), "PL");
    ASSERT_EQ(m[0].pts.size(), 5u);
    EXPECT_NEAR(m[0].pts[2].x, 0, 1e-6);
    EXPECT_NEAR(m[0].pts[1].y, 0.7f, 1e-6);
}

// The symbol-file script refuses what the reader would misread (one run
// of the script's functions for every case).
TEST(Symbols, ScriptRefusesUnreadableFiles)
{
    const std::string dir = zemtest::enter_scratch_dir();
    struct { const char *symbols, *message; } cases[] = {
        {"[('s%d' % i, line((0, 0), (1, 1))) for i in range(101)]", "101 symbols, more than 100"},
        {"[('x' * 15, line((0, 0), (1, 1)))]", "bad symbol name"},
        {"[('a', line((0, 0), (1, 1))), ('ab', line((0, 0), (1, 1)))]", "a hides the later ab"},
        {"[('a', line((0, 0), (1.5, 1)))]", "outside the box"},
        {"[('a', [('F', [(0.01 * i, 0) for i in range(21)])])]", "a fill of 21 points"},
    };
    std::string prog = "from make_symbols import *\n";
    for (const auto &c : cases)
        prog += std::string("try:\n    write_file('x.smb', ") + c.symbols + ")\n    print('written')\n"
                "except Misfit as e:\n    print(e)\n";
    // a polyline longer than a group goes out as groups sharing their ends
    prog += "write_file('" + dir + "/long.smb', [('long', [('L', [(0.02 * i, 0.5) for i in range(30)])])])\n";
    zemtest::write_file("cases.py", prog);
    const std::string scripts = zemtest::shell_word(ZEM_SOURCE_DIR "/scripts");
    const std::string out = zemtest::run("cd " + dir + " && PYTHONPATH=" + scripts + " python3 cases.py 2>&1");
    std::istringstream lines(out);
    for (const auto &c : cases) {
        std::string line;
        std::getline(lines, line);
        EXPECT_NE(line.find(c.message), std::string::npos) << c.symbols << "\n" << out;
    }
    RES_put("file_path", dir.c_str());
    ASSERT_EQ(WX_symb_file("long.smb"), 0);
    const std::vector<Rec> recs = drawn([] { WX_symb(0, 0, "long", 1); });
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].pts.size(), 20u);
    EXPECT_EQ(recs[1].pts.size(), 11u);
    EXPECT_FLOAT_EQ(recs[0].pts.back().x, recs[1].pts.front().x);
}
