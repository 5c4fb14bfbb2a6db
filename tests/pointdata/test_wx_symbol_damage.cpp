// Damage in a weather-symbol file: each kind in a symbol's line is named
// with the file and line and the run ends 13; the damaged symbol draws
// nothing while the symbols around it draw as before.
#include "graphics/text_damage.h"
#include "meta_records.h"
#include "zemraw.h"

#include <string>
#include <vector>

namespace {

std::string symbols(const std::string &second)
{
    return "a 0,0 1,1 L $\n" + second + "\nc 0,1 1,0 L $\n";
}

std::string points(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += std::to_string(i / 20.0) + ",0.5 ";
    return s;
}

}  // namespace

// A point is "x,y" of two whole numbers; an end word is a word of
// letters.  The forms the format allows read clean: a fill, '$' as the
// last end word, a symbol over several lines, 20 points and their end.
TEST(WxSymb, DamagedSymbolLinesAreNamed)
{
    using damagetest::Case;
    using damagetest::nul;
    const std::vector<Case> cases = {
        {"whole", symbols("b 0,0 1,1 L $"), nullptr},
        {"a fill", symbols("b 0,0 1,0 1,1 F $"), nullptr},
        {"'$' as the end word", symbols("b 0,0 1,1 $"), nullptr},
        {"over several lines", symbols("b\n0,0\n1,1 L\n$"), nullptr},
        {"twenty points", symbols("b " + points(20) + "L $"), nullptr},
        {"signs and exponents", symbols("b -0.5,+1e-1 .5,0. L $"), nullptr},
        {"CR LF line ends", damagetest::crlf(symbols("b 0,0 1,1 L $")), nullptr},
        {"NUL byte", symbols("b 0,0 1," + nul + "1 L $"), "line 2: NUL byte in the line"},
        {"blank in a number", symbols("b 0, 5 1,1 L $"), "line 2: Not a point: \"0,\""},
        {"decimal comma", symbols("b 0,5,0 1,1 L $"), "line 2: Not a point: \"0,5,0\""},
        {"letter", symbols("b 0,O 1,1 L $"), "line 2: Not a point: \"0,O\""},
        {"doubled separator", symbols("b 0,,0 1,1 L $"), "line 2: Not a point: \"0,,0\""},
        {"trailing letter", symbols("b 0,0x 1,1 L $"), "line 2: Not a point: \"0,0x\""},
        {"not finite", symbols("b nan,0 1,1 L $"), "line 2: Not a point: \"nan,0\""},
        {"cut", symbols("b 0,0 1"), "line 2: Not a point: \"1\""},
        {"end word without points", symbols("b 0,0 1,1 L L $"), "line 2: End word without points: \"L\""},
        {"point too many", symbols("b " + points(21) + "L $"), "line 2: More than 20 points in a group"},
        {"long", symbols("b 0,0 1,1 L $" + std::string(1020, ' ')), "line 2: Line longer than 1024 characters"},
        {"no '$' at the end", "a 0,0 1,1 L $\nb 0,0 1,1 L\n", "line 2: File ends inside symbol b"},
        {"last line without its newline", "a 0,0 1,1 L $\nb 0,0 1,1 L $", "line 2: Last line without its newline"},
    };
    damagetest::check_cases("t.smb", "WX_symb", cases, [](const std::string &) {
        WX_symb_file("t.smb");
        WX_symb(0, 0, "zz", 1);   // reads the file; no symbol of that name
    });
}

TEST(WxSymb, DamagedSymbolDrawsNothingAndItsNeighboursDraw)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ".");
    // b's '$' is on its damaged line: c after it is the next symbol
    zemtest::write_file("t.smb", symbols("b 0,0 1,O L $") + "d 0,0 1,0 L $\n" +
                                     "e 0,0 1" + damagetest::nul + ",0 L $\nf 1,1 0,0 F $\n");
    ASSERT_EQ(WX_symb_file("t.smb"), 0);
    struct { const char *name; int drawn; } cases[] = {
        {"a", 1}, {"b", 0}, {"c", 1}, {"d", 1}, {"e", 0}, {"f", 1},
    };
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        ASSERT_TRUE(metatest::open("out.meta"));
        EXPECT_EQ(WX_symb(0, 0, c.name, 1), c.drawn) << c.name;
        metatest::close();
        EXPECT_EQ(metatest::read("out.meta").size(), static_cast<size_t>(c.drawn)) << c.name;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WX_symb: ./t.smb: line 2: Not a point: \"1,O\"\n"
              "WX_symb: ./t.smb: line 5: NUL byte in the line\n");
}
