// Pattern scanner: conversions, widths, markers, alternatives, sets, the
// cursor helpers, and the bounds of its work areas.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "testutil.h"
#include "zem.h"

namespace {

// A scan of one pattern with a single text argument, or none.
struct TextCase {
    const char *pattern;
    const char *text;
    int matched;     // scan result
    int len;         // characters consumed
    int done;
    const char *stored;  // text stored in the argument, null: none expected
};

} // namespace

TEST(Scanp, TextConversions)
{
    const TextCase rows[] = {
        {"%s",           "abc def",  1, 3, 1, "abc"},
        {"%s",           "  abc",    0, 0, 0, nullptr},   // no leading blank skipped
        {" %s",          "  abc",    1, 5, 1, "abc"},
        {"%S",           "a b\tc",   1, 5, 1, "a b\tc"},
        {"%3S",          "abcdef",   1, 3, 1, "abc"},
        {"%8S",          "abc",      0, 0, 0, nullptr},   // exact width not available
        {"%<8S",         "abc",      1, 3, 1, "abc"},
        {"%A",           "abc12",    1, 3, 1, "abc"},
        {"%N",           "123ab",    1, 3, 1, "123"},
        {"%N",           "ab",       0, 0, 0, nullptr},
        {"%w",           " \t\r\nx", 1, 4, 1, " \t\r\n"},
        {"%W",           " \t\r\nx", 1, 3, 1, " \t\r"},
        {"%[/N.]",       "3.5e",     1, 3, 1, "3.5"},
        {"%[^,]",        "ab,c",     1, 2, 1, "ab"},
        {"%[/A/N]",      "aB9-",     1, 3, 1, "aB9"},
        {"%[//x]",       "x/x/y",    1, 4, 1, "x/x/"},
        {"%2[abc]",      "abc",      1, 2, 1, "ab"},
        {"%4[abc]",      "abc",      0, 0, 0, nullptr},
        {"%(YES|NO)",    "NOx",      1, 2, 1, "NO"},
        {"%(YES|NO)",    "x",        0, 0, 0, nullptr},
        {"%(YES||NO)",   "x",        1, 0, 1, ""},        // an empty alternative always matches
        {"%!--!(YES|NO)", "-x",      1, 1, 1, ""},        // as much of the marker as follows
        {"%1!--!(YES|NO)", "--",     1, 1, 1, ""},        // ... at most the width
        {"%q",           "qr",       0, 1, 1, nullptr},   // not a conversion letter
        {"%%%s",         "%ab",      1, 3, 1, "ab"},
        {"a%sc",         "abbc",     1, 4, 0, "bbc"},     // s runs to whitespace, then 'c' is missing
    };
    for (const TextCase &row : rows) {
        std::string text = row.text;
        parse_param p{};
        scanp_set(&p, text.data());
        char out[SCANP_FIELD_MAX + 1] = "untouched";
        const int got = scanp(&p, row.pattern, out);
        SCOPED_TRACE(std::string(row.pattern) + " on '" + row.text + "'");
        EXPECT_EQ(got, row.matched);
        EXPECT_EQ(p.matched, row.matched);
        EXPECT_EQ(p.len, row.len);
        EXPECT_EQ(p.done, row.done);
        if (row.stored) EXPECT_STREQ(out, row.stored);
        else EXPECT_STREQ(out, "untouched");
    }
}

TEST(Scanp, MaximumAlternativeWithoutWidthIsOptional)
{
    std::string text = "x";
    parse_param p{};
    scanp_set(&p, text.data());
    char out[SCANP_FIELD_MAX + 1] = "untouched";
    EXPECT_EQ(scanp(&p, "%<(YES|NO)x", out), 1);
    EXPECT_EQ(p.len, 1);  // only the literal x
    EXPECT_EQ(p.assigned, 1);
    EXPECT_EQ(p.done, 1);
    EXPECT_STREQ(out, "untouched");
}

TEST(Scanp, CharactersAreExactAndUnterminated)
{
    std::string text = "abcd";
    parse_param p{};
    scanp_set(&p, text.data());
    char out[8] = "XXXXXXX";
    EXPECT_EQ(scanp(&p, "%c", out), 1);
    EXPECT_EQ(std::string(out), "aXXXXXX");
    EXPECT_EQ(scanp(&p, "%3c", out), 1);
    EXPECT_EQ(std::string(out), "abcXXXX");
    EXPECT_EQ(scanp(&p, "%<5c", out), 0);  // '<' does not relax c
    EXPECT_EQ(p.len, 0);
}

TEST(Scanp, Numbers)
{
    struct Row {
        const char *pattern;
        const char *text;
        int matched;
        int len;
        double value;  // the stored int or float
    } rows[] = {
        {"%d",     "-12x",     1, 3, -12},
        {"%d",     "-",        0, 0, 0},
        {"%d",     "12.5",     1, 2, 12},
        {"%3d",    " 12",      0, 0, 0},       // d takes no leading blank
        {"%3d",    "12345",    1, 3, 123},
        {"%2d",    "-1",       1, 2, -1},      // the sign counts in the width
        {"%3D",    " 12abc",   1, 3, 12},
        {"%D",     "  -7  x",  1, 6, -7},
        {"%5D",    " 12ab",    0, 0, 0},       // field shorter than the exact width
        {"%<5D",   " 12ab",    1, 3, 12},
        {"%D",     "   ",      0, 0, 0},
        {"%f",     "12.5 x",   1, 4, 12.5},
        {"%f",     "-0.25e2x", 1, 7, -25},
        {"%f",     "1.5e",     1, 3, 1.5},     // no exponent without a digit
        {"%f",     "1.5e+x",   1, 3, 1.5},
        {"%f",     "1.2.3",    1, 3, 1.2},     // one point only
        {"%f",     ".",        0, 0, 0},
        {"%<4f",   "1.5e3",    1, 3, 1.5},     // exponent digit beyond the width
        {"%4f",    "1.5e3",    0, 0, 0},       // ... so the exact width is not met
        {"%5f",    "1.5e3",    1, 5, 1500},
        {"%6F",    "  2.5 x",  1, 6, 2.5},
        {"%F",     " . ",      1, 3, 0},       // a point alone is a number for F
        {"%d",     "99999999999", 1, 11, 2147483647},  // saturates
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " on '" + row.text + "'");
        std::string text = row.text;
        parse_param p{};
        scanp_set(&p, text.data());
        const bool real = std::strpbrk(row.pattern, "fF") != nullptr;
        int ival = 4242;
        float fval = 4242;
        const int got = real ? scanp(&p, row.pattern, &fval) : scanp(&p, row.pattern, &ival);
        EXPECT_EQ(got, row.matched);
        EXPECT_EQ(p.len, row.len);
        if (row.matched == 1) EXPECT_FLOAT_EQ(real ? fval : static_cast<float>(ival), static_cast<float>(row.value));
        else EXPECT_FLOAT_EQ(real ? fval : static_cast<float>(ival), 4242.0f);
    }
}

TEST(Scanp, MissingValueMarkers)
{
    // The point-data reader's pattern: 12.5, the count so far, then a missing value.
    std::string text = "12.5 -  3";
    parse_param p{};
    scanp_set(&p, text.data());
    float a = 0, b = 0;
    int n = 0;
    EXPECT_EQ(scanp(&p, "%!-!f %n%!-!f ", &a, &n, &b), 3);
    EXPECT_FLOAT_EQ(a, 12.5f);
    EXPECT_EQ(n, 5);
    EXPECT_FLOAT_EQ(b, -9999.0f);
    EXPECT_EQ(p.done, 1);
    EXPECT_EQ(p.len, 8);
    EXPECT_EQ(p.assigned, 3);

    // A marker that does not follow passes the conversion over; the next
    // conversion takes the next argument.
    std::string text2 = "x7";
    scanp_set(&p, text2.data());
    int i1 = 1, i2 = 2;
    EXPECT_EQ(scanp(&p, "%!MM!dx%d", &i1, &i2), 1);
    EXPECT_EQ(i1, 1);
    EXPECT_EQ(i2, 7);
    EXPECT_EQ(p.len, 2);
    EXPECT_EQ(p.done, 1);

    std::string text3 = "MISSx";
    scanp_set(&p, text3.data());
    EXPECT_EQ(scanp(&p, "%!MISS!Dx", &i1), 1);
    EXPECT_EQ(i1, -9999);
    EXPECT_EQ(p.len, 5);
}

TEST(Scanp, CursorWalksARecord)
{
    std::string text = "ab cd";
    parse_param p{};
    scanp_set(&p, text.data());
    EXPECT_EQ(p.length, 5);
    char out[SCANP_FIELD_MAX + 1];
    EXPECT_EQ(scanp(&p, "", out), -1);

    EXPECT_EQ(scanp(&p, "%s ", out), 1);
    EXPECT_EQ(p.len, 3);
    EXPECT_EQ(scanp_get_off(&p), 0);  // a scan never moves the cursor
    scanp_inc(&p);
    EXPECT_EQ(scanp_get_off(&p), 3);
    EXPECT_STREQ(scanp_str(&p), "cd");
    EXPECT_EQ(scanp_char(&p, 1), 'd');
    EXPECT_EQ(scanp_replace(&p, 1, 'x'), 'x');
    EXPECT_EQ(text, "ab cx");

    int at = 0;
    EXPECT_EQ(scanp(&p, "%*s%n", &at), 2);
    EXPECT_EQ(at, 2);  // n counts from the cursor
    EXPECT_EQ(p.assigned, 1);
    scanp_inc(&p);
    EXPECT_EQ(scanp(&p, "%s", out), -1);  // cursor at the end
    EXPECT_EQ(p.len, 0);

    // The search runs from the start of the text, not from the cursor.
    EXPECT_EQ(scanp_search(&p, "b c"), 1);
    EXPECT_EQ(scanp_get_off(&p), 1);
    EXPECT_EQ(scanp_search(&p, "zz"), 0);
    EXPECT_EQ(scanp_get_off(&p), 1);
    scanp_off(&p, 0);
    scanp_inc_off(&p, 2);
    EXPECT_EQ(scanp_get_off(&p), 2);
}

TEST(Scanp, CursorOutsideTheTextReadsNothingAndWritesNothing)
{
    std::string text = "abc";
    parse_param p{};
    scanp_set(&p, text.data());
    EXPECT_EQ(scanp_char(&p, 3), '\0');
    EXPECT_EQ(scanp_char(&p, -1), '\0');
    EXPECT_EQ(scanp_replace(&p, 3, 'x'), '\0');
    EXPECT_EQ(text, "abc");
    scanp_off(&p, 10);
    EXPECT_STREQ(scanp_str(&p), "");
    EXPECT_EQ(scanp(&p, "%s", nullptr), -1);
    scanp_off(&p, -2);
    EXPECT_EQ(scanp(&p, "%s", nullptr), -1);
}

TEST(Scanp, FailedScanKeepsWhatWasStoredBeforeIt)
{
    std::string text = "12 ab 7";
    parse_param p{};
    scanp_set(&p, text.data());
    int a = 0, b = 0;
    char word[SCANP_FIELD_MAX + 1] = "";
    EXPECT_EQ(scanp(&p, "%d %s %d %d", &a, word, &b, &b), 3);
    EXPECT_EQ(a, 12);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(b, 7);
    EXPECT_EQ(p.len, 7);
    EXPECT_EQ(p.done, 0);
}

TEST(Scanp, WorkAreasAreNeverOverrun)
{
    // A word of 100 letters: s keeps its first 79 letters, then the blank
    // the pattern expects is missing.
    std::string word(100, 'w');
    parse_param p{};
    scanp_set(&p, word.data());
    char out[SCANP_FIELD_MAX + 1];
    EXPECT_EQ(scanp(&p, "%<79s ", out), 1);
    EXPECT_EQ(std::string(out), std::string(79, 'w'));
    EXPECT_EQ(p.len, 79);
    EXPECT_EQ(p.done, 0);
    EXPECT_EQ(scanp(&p, "%s", out), 1);
    EXPECT_EQ(p.len, 79);

    // Other fields longer than 79 characters are refused whole.
    struct Row { const char *pattern; std::string text; } rows[] = {
        {"%S",     std::string(80, 'x')},
        {"%A",     std::string(120, 'x')},
        {"%N",     std::string(80, '1')},
        {"%[x]",   std::string(80, 'x')},
        {"%w",     std::string(80, ' ')},
        {"%d",     std::string(80, '1')},
        {"%F",     zemtest::cat("1", std::string(80, ' '))},
        {"%80c",   std::string(90, 'x')},
        {"%100S",  std::string(100, 'x')},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.pattern);
        scanp_set(&p, row.text.data());
        char buf[SCANP_FIELD_MAX + 1] = "untouched";
        EXPECT_EQ(scanp(&p, row.pattern, buf), 0);
        EXPECT_EQ(p.len, 0);
        EXPECT_STREQ(buf, "untouched");
    }
    // 79 characters still fit.
    std::string digits(79, '1');
    scanp_set(&p, digits.data());
    char buf[SCANP_FIELD_MAX + 1];
    EXPECT_EQ(scanp(&p, "%N", buf), 1);
    EXPECT_EQ(std::strlen(buf), 79u);

    // Markers of more than 19 characters are refused; 19 still work.
    std::string dashes(19, '-');
    scanp_set(&p, dashes.data());
    int v = 0;
    EXPECT_EQ(scanp(&p, "%!--------------------!d", &v), 0);
    EXPECT_EQ(p.len, 0);
    EXPECT_EQ(scanp(&p, "%!-------------------!d", &v), 1);
    EXPECT_EQ(v, -9999);
    EXPECT_EQ(p.len, 19);
}

TEST(Scanp, MalformedConversionsStopTheScan)
{
    const char *patterns[] = {"%", "%*", "%5", "%!ab", "%[abc", "%(a|b"};
    for (const char *pat : patterns) {
        std::string text = "abc";
        parse_param p{};
        scanp_set(&p, text.data());
        char out[SCANP_FIELD_MAX + 1];
        EXPECT_EQ(scanp(&p, pat, out), 0) << pat;
        EXPECT_EQ(p.done, 0) << pat;
    }
}

TEST(Scanp, PrintShowsTheCursorAndCounts)
{
    std::string text = "ab cd";
    parse_param p{};
    scanp_set(&p, text.data());
    char out[SCANP_FIELD_MAX + 1];
    scanp(&p, "%s ", out);
    scanp_inc(&p);
    testing::internal::CaptureStdout();
    EXPECT_EQ(scanp_print(&p), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scanp:cd:3:1:1:1\n");
}
