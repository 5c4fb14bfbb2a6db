// The HPGL device: the start and end sequences byte for byte with and
// without the PCL wrapper, rotation and appending; pen widths, fill
// shades and line breaks; the fill shade of a new file; and the test
// card parsed by hp2xx.
#include "testutil.h"   // first: gtest before the X headers
#include "test_card.h"

#include <sstream>

namespace {

const std::string PCL_START = "\033E\033%1B\033&l1O\n";
const std::string PCL_END = "\033%0A\033E";

bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// What hp2xx says of a file (it exits 0 on errors, so its report is read).
std::string hp2xx(const std::string &file)
{
    return card::run("hp2xx -m eps -f out.eps " + file + " 2>&1");
}

}  // namespace

TEST(Hpgl, StartAndEndSequences)
{
    zemtest::enter_scratch_dir();
    struct Row { const char *conn; const char *param; std::string start, end; };
    const Row rows[] = {
        {"h.hpgl", nullptr, PCL_START + "IN;SP1;PA;\nPW0.2;SV;LT;\nIW ", "SP;PG;\n" + PCL_END},
        {"h.hpgl,nopcl,rot=180", nullptr, "IN;SP1;PA;\nRO180;\nPW0.2;SV;LT;\nIW ", "\nSP;PG;\n"},
        {"h.hpgl,lj,rot=90", nullptr, PCL_START + "IN;SP1;PA;\nRO90;\nRO90;\nPW0.2;SV;LT;\n", "SP;PG;\n" + PCL_END},
        {"h.hpgl,port,lwidth=0.35", nullptr, PCL_START + "IN;SP1;PA;\nRO90;\nPW0.3;SV;LT;\n", PCL_END},
        {"h.hpgl,land", nullptr, PCL_START + "IN;SP1;PA;\nPW0.2;SV;LT;\n", PCL_END},
        // the device string's items come after the variable's list
        {"h.hpgl,nopcl", "pcl,rot=270", "IN;SP1;PA;\nRO270;\nPW0.2;SV;LT;\n", "\nSP;PG;\n"},
        {"h.hpgl,pcl", "nopcl", PCL_START + "IN;SP1;PA;\nPW0.2;SV;LT;\n", PCL_END},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.conn);
        if (r.param) setenv("zemhp_param", r.param, 1);
        else unsetenv("zemhp_param");
        ASSERT_EQ(card::open(HPGL, r.conn), 0);
        gclose_ws(1);
        std::string s = zemtest::read_file("h.hpgl");
        EXPECT_EQ(s.substr(0, r.start.size()), r.start);
        EXPECT_TRUE(ends_with(s, r.end));
        ghpgl_set_rotate(0);
        ghpgl_set_base_width(0.2f);
    }
}

TEST(Hpgl, AppendedFileGetsOnlyTheWidthLine)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("a.hpgl", "SP1;\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(card::open(HPGL, "+a.hpgl"), 0);
    Gpt p[] = {{0.1f, 0.1f}, {0.2f, 0.2f}};
    gpolyline(2, p);
    gclose_ws(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Appending to: a.hpgl\nCreated HPGL file\n");
    std::string s = zemtest::read_file("a.hpgl");
    EXPECT_EQ(s.rfind("SP1;\nPW0.2;SV;LT;\nIW ", 0), 0u);
    EXPECT_TRUE(ends_with(s, "PU771,771;PD1532,1532;\n")) << s;
}

TEST(Hpgl, PenWidthsShadesAndLineBreaks)
{
    zemtest::enter_scratch_dir();
    ASSERT_EQ(card::open(HPGL, "w.hpgl,nopcl"), 0);
    Gcolr_rep quarter = {0.25f, 0.25f, 0.25f};
    gset_colr_rep(1, 4, &quarter);
    gset_linewidth(0);
    gset_line_colr_ind(CLR_ptblk);
    Gpt two[] = {{0.1f, 0.1f}, {0.2f, 0.1f}};
    gpolyline(2, two);                    // width 0 counts as 1: 4 x 0.2 mm
    gset_line_colr_ind(CLR_pwht);
    gpolyline(2, two);
    gset_line_colr_ind(CLR_ptgry);
    gpolyline(2, two);
    gset_line_colr_ind(1);
    gset_linetype(4);
    std::vector<Gpt> twelve;
    for (int i = 0; i < 12; i++) twelve.push_back({0.05f * static_cast<float>(i), 0.5f});
    gpolyline(12, twelve.data());
    gset_fill_colr_ind(4);
    Gpt tri[] = {{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.3f}};
    gfill_area(3, tri);
    gfill_area(3, tri);                   // the same shade writes nothing
    gset_fill_colr_ind(-1);
    gfill_area(3, tri);
    gclose_ws(1);
    // the unit square spans 7611 units from the offset 10
    const std::string expect =
        "IN;SP1;PA;\nPW0.2;SV;LT;\nIW 10,10,7621,7621;\n"
        "PW0.8;\n"
        "PU771,771;PD1532,771;\n"
        "PW0.2;\nSV1,0;\nPU771,771;PD1532,771;\n"
        "PW0.8;\nSV1,30;\nPU771,771;PD1532,771;\n"
        "PW0.2;\nSV;\nLT6,10,1;\n"
        "PU10,3816;PD391,3816;PD771,3816;PD1152,3816;PD1532,3816;PD1913,3816;PD2293,3816;PD2674,3816;"
        "PD3054,3816;PD3435,3816;\n"
        "PD3816,3816;PD4196,3816;\n"
        "FT10,75;\nPU771,771;PM0;PD2293,771;PD2293,2293;PM1;PM2;FP;\n"
        "PU771,771;PM0;PD2293,771;PD2293,2293;PM1;PM2;FP;\n"
        "FT10,0;\nPU771,771;PM0;PD2293,771;PD2293,2293;PM1;PM2;FP;\n"
        "SP;PG;\n";
    std::string s = zemtest::read_file("w.hpgl");
    EXPECT_EQ(s, expect);
}

TEST(Hpgl, NewFileStartsWithTheFillShadeUnknown)
{
    // The second file of a process shades its first fill even when the
    // last fill of the first file had the same grey.
    zemtest::enter_scratch_dir();
    for (const char *name : {"one.hpgl,nopcl", "two.hpgl,nopcl"}) {
        ASSERT_EQ(card::open(HPGL, name), 0);
        Gcolr_rep quarter = {0.25f, 0.25f, 0.25f};
        gset_colr_rep(1, 4, &quarter);
        gset_fill_colr_ind(4);
        Gpt tri[] = {{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.3f}};
        gfill_area(3, tri);
        gclose_ws(1);
    }
    EXPECT_EQ(card::count(zemtest::read_file("one.hpgl"), "FT10,75;\n"), 1);
    EXPECT_EQ(card::count(zemtest::read_file("two.hpgl"), "FT10,75;\n"), 1);
}

TEST(Hpgl, CardIsReadByHp2xx)
{
    if (!card::have("hp2xx")) GTEST_SKIP() << "no hp2xx";
    zemtest::enter_scratch_dir();
    ASSERT_TRUE(card::make(HPGL, "card.hpgl,nopcl"));
    std::string plain = hp2xx("card.hpgl");
    EXPECT_FALSE(card::contains(plain, "Error in command")) << plain;
    EXPECT_FALSE(card::contains(plain, "invalid")) << plain;
    EXPECT_TRUE(card::contains(plain, "Unexpected event(s):  0\n")) << plain;
    EXPECT_TRUE(card::contains(plain, "Coordinate range: (10, 10) ... (10159, 7621)")) << plain;

    // wrapped in PCL: the same, only the escapes are flagged
    ASSERT_TRUE(card::make(HPGL, "card.pcl"));
    std::string pcl = hp2xx("card.pcl");
    EXPECT_FALSE(card::contains(pcl, "Error in command")) << pcl;
    EXPECT_TRUE(card::contains(pcl, "Unexpected event(s):  0\n")) << pcl;
    EXPECT_TRUE(card::contains(pcl, "Coordinate range: (10, 10) ... (10159, 7621)")) << pcl;
    std::istringstream lines(pcl);
    std::string line;
    int flagged = 0;
    while (std::getline(lines, line))
        if (card::contains(line, "invalid")) {
            flagged++;
            EXPECT_TRUE(card::contains(line, "invalid escape ESC")) << line;
        }
    EXPECT_GT(flagged, 0);
}

// A fill area set is one polygon of subpolygons, each closed, filled by
// the non-zero winding rule.
TEST(Hpgl, FillAreaSetIsOnePolygonOfSubpolygons)
{
    zemtest::enter_scratch_dir();
    testing::internal::CaptureStdout();
    ASSERT_EQ(card::open(HPGL, "s.hpgl,nopcl"), 0);
    Gpt pts[] = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.5f}, {0.2f, 0.2f}, {0.2f, 0.4f}, {0.4f, 0.4f}};
    Gint rings[] = {3, 3};
    EXPECT_EQ(gfill_area_set(2, rings, pts), 0);
    gclose_ws(1);
    testing::internal::GetCapturedStdout();
    std::string s = zemtest::read_file("s.hpgl");
    size_t p = s.find("PM0;");
    ASSERT_NE(p, std::string::npos) << s;
    std::string set = s.substr(s.rfind("PU", p), s.find("FP1;") + 5 - s.rfind("PU", p));
    EXPECT_EQ(card::count(set, "PU"), 2) << set;
    EXPECT_EQ(card::count(set, "PD"), 4) << set;
    EXPECT_EQ(card::count(set, "PM1;"), 2) << set;
    EXPECT_TRUE(ends_with(set, "PM1;\nPM2;FP1;\n")) << set;
}
