// String helpers, comparisons, the word splitters and the number formatter.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "zem.h"

namespace {

// Runs an in-place editor over a copy of the input and returns the text.
template <typename F> std::string edited(const std::string &in, F edit)
{
    // The range of a std::string leaves out its terminator, so the copy needs one pushed by hand
    // before an editor may walk it as a C string. The result is rebuilt up to the first null,
    // which is how shortened text shows up in the comparison. The editor's return value is dropped
    // here; tests that care about it call the function directly.
    std::vector<char> buf(in.begin(), in.end());
    buf.push_back('\0');
    edit(buf.data());
    return std::string(buf.data());
}

// Copies the words into strings, so one vector comparison checks both the count and the texts. It
// has to run before free_parsed_array releases argv. A negative argc gives an empty vector without
// touching argv.
std::vector<std::string> words(int argc, char **argv)
{
    std::vector<std::string> out;
    for (int i = 0; i < argc; i++) out.emplace_back(argv[i]);
    return out;
}

} // namespace

TEST(String, InPlaceEditors)
{
    // The name labels a failure, since several inputs hold control characters that would not print
    // readably.
    struct Row { const char *name; std::string in; std::string want; int (*edit)(char *); };
    const Row rows[] = {
        {"wstrim", "abc  \r\n", "abc", wstrim_string},
        {"wstrim inner", "a\r\nb \n", "ab", wstrim_string},
        {"wsstrip keeps blanks", "a \r\nb \n", "a b ", wsstrip_string},
        {"trim", "ab  ", "ab", trim_string},
        {"trim keeps tab", "ab\t", "ab\t", trim_string},
        {"trim all blanks", "   ", "", trim_string},
        {"trim_cr before lf", "abc\r\n", "abc\r\n", trim_cr_string},
        {"trim_cr", "abc\r\r", "abc", trim_cr_string},
        {"strip_spaces", "  a   b  ", " a b", strip_spaces},
        {"strip_escape", "a\\\\b\\c", "a\\bc", strip_escape},
        {"strip_escape trailing", "ab\\", "ab", strip_escape},
        {"up", "aZ9\xe9z", "AZ9\xe9Z", up_string},
        {"low", "AbC\xc9", "abc\xc9", low_string},
    };
    for (const Row &r : rows)
        EXPECT_EQ(edited(r.in, r.edit), r.want) << r.name;

    // fill_string and strip_string take extra characters, so a lambda binds them to the
    // one-argument form that edited calls.
    EXPECT_EQ(edited("a-b-c", [](char *s) { return fill_string(s, '-', '_'); }), "a_b_c");
    EXPECT_EQ(edited("a-b--c-", [](char *s) { return strip_string(s, '-'); }), "abc");
    // The return value tells whether there was text to work on: null and empty give 0, a non-empty
    // string gives 1.
    EXPECT_EQ(up_string(nullptr), 0);
    char empty[1] = "";
    EXPECT_EQ(low_string(empty), 0);
    char some[] = "x";
    EXPECT_EQ(up_string(some), 1);
}

TEST(String, ShiftDropsFromFrontOrCutsFromEnd)
{
    struct Row { int num; const char *want; };
    // The sign picks the end: -2 drops "ab" and leaves "cdef", 2 cuts "ef" and leaves "abcd". A
    // count equal to the length of 6 or beyond it, in either direction, must leave an empty
    // string.
    const Row rows[] = {{-2, "cdef"}, {-6, ""}, {-9, ""}, {0, "abcdef"}, {2, "abcd"}, {6, ""}, {9, ""}};
    for (const Row &r : rows)
        EXPECT_EQ(edited("abcdef", [&](char *s) { return shift_string(s, r.num); }), r.want) << r.num;
}

TEST(String, CleanLineCutsTrailingControlsAndBlanksTheRest)
{
    struct Row { std::string in; std::string want; };
    // In the first row the three trailing control bytes are cut and the inner tab becomes a blank.
    // In the second only \r\n is cut, and both \x90 bytes turn into blanks, even the one left at
    // the end. That literal is split in two because \x90b would be read as a single hex escape.
    const Row rows[] = {
        {"ab\tc\r\n\x01", "ab c"},
        {"a\x90" "b\x90\r\n", "a b "},
        {"\r\n", ""},
    };
    for (const Row &r : rows) {
        std::vector<unsigned char> buf(r.in.begin(), r.in.end());
        buf.push_back(0);
        // The result is 1 even for "\r\n", which ends up empty; 0 is for input that was empty or
        // null to begin with.
        EXPECT_EQ(clean_line(buf.data()), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.data())), r.want);
    }
    unsigned char empty[1] = {0};
    EXPECT_EQ(clean_line(empty), 0);
    EXPECT_EQ(clean_line(nullptr), 0);
}

TEST(String, ContentTests)
{
    struct Row { const char *s; int is_float, is_alpha, is_num, is_blank; };
    // An exponent counts as a float with a capital E only. A minus is accepted by the number test
    // in first place, even alone, but not between digits. The empty string is blank and nothing
    // else, and \xe9 counts as blank too.
    const Row rows[] = {
        {"1.5", 1, 0, 0, 0},
        {"1E5", 1, 0, 0, 0},
        {"1e5", 0, 0, 0, 0},
        {"abc", 0, 1, 0, 0},
        {"ab1", 0, 0, 0, 0},
        {"-12", 0, 0, 1, 0},
        {"-", 0, 0, 1, 0},
        {"1-2", 0, 0, 0, 0},
        {"", 0, 0, 0, 1},
        {" \t\r", 0, 0, 0, 1},
        {" \xe9", 0, 0, 0, 1},
        {" x", 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(string_is_float(r.s), r.is_float) << r.s;
        EXPECT_EQ(string_is_alpha(r.s), r.is_alpha) << r.s;
        EXPECT_EQ(string_is_num(r.s), r.is_num) << r.s;
        EXPECT_EQ(string_is_blank(r.s), r.is_blank) << r.s;
    }
    EXPECT_EQ(string_is_float(nullptr), 0);
    EXPECT_EQ(string_is_num(nullptr), 0);
    // Null is treated like the empty string: blank, but neither float nor number.
    EXPECT_EQ(string_is_blank(nullptr), 1);

    struct LenRow { const char *s; int len; int want; };
    // The first len characters must all be digits: 3 of "123ab" pass, 4 reach the 'a', and 5 run
    // past the end of "12". A sign is not accepted here. With len 0 nothing is left to check, so
    // "ab" passes, yet an empty string still fails.
    const LenRow lens[] = {{"123ab", 3, 1}, {"123ab", 4, 0}, {"12", 5, 0}, {"-12", 2, 0}, {"ab", 0, 1}, {"", 0, 0}};
    for (const LenRow &r : lens) EXPECT_EQ(string_is_num_len(r.s, r.len), r.want) << r.s << " " << r.len;
}

TEST(String, CaseInsensitiveComparisons)
{
    struct Row { const char *a; const char *b; int n; int want; };  // n < 0: stricmp
    // Where the texts differ, the value is the difference of the lower-cased characters. With n =
    // 5 the 'e' of "temperature" meets the terminator of "TEMP", giving 'e' - 0; "te" ends where
    // "TEMP" has its M, giving 0 - 'm'. A count of 0 yields -1 rather than equality, and a count
    // beyond both strings stops at their common end.
    const Row rows[] = {
        {"ABC", "abc", -1, 0},
        {"abc", "abd", -1, -1},
        {"b", "A", -1, 1},
        {"temperature", "TEMP", 4, 0},
        {"temperature", "TEMP", 5, 'e'},
        {"te", "TEMP", 4, -'m'},
        {"x", "y", 0, -1},
        {"x", "xyz", 1, 0},
        {"ab", "ab", 10, 0},
    };
    for (const Row &r : rows) {
        int got = r.n < 0 ? stricmp(r.a, r.b) : strnicmp(r.a, r.b, r.n);
        EXPECT_EQ(got, r.want) << r.a << " " << r.b << " " << r.n;
    }
    EXPECT_LT(stricmp("ab", "abc"), 0);
    EXPECT_EQ(stricmp(nullptr, "a"), 1);
    // Two null pointers do not compare equal; null on either side gives 1.
    EXPECT_EQ(stricmp(nullptr, nullptr), 1);
    EXPECT_EQ(strnicmp("a", nullptr, 3), 1);
    // Bytes above 0x7F compare as signed characters: they sort before ASCII.
    EXPECT_LT(stricmp("\xe9", "a"), 0);
    EXPECT_EQ(stricmp("\xe9t\xe9", "\xe9T\xe9"), 0);
}

TEST(String, CopiesAndSearches)
{
    // The returned copy belongs to the caller and is released with free, as is the one from
    // create_strcat. A null argument to either yields null, so there is nothing to release.
    char *c = create_string("abc");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "abc");
    free(c);
    EXPECT_EQ(create_string(nullptr), nullptr);
    char *j = create_strcat("a", ", ", "b");
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(j, "a, b");
    free(j);
    EXPECT_EQ(create_strcat("a", ",", nullptr), nullptr);

    const char *list[] = {"one", "Two", "three"};
    EXPECT_EQ(searchstr(list, 3, "TWO"), 1);
    // The count limits the search: with 1 only "one" is looked at, so the "Two" behind it is not
    // found.
    EXPECT_EQ(searchstr(list, 1, "two"), 0);

    const char *abc = "abcabc";
    // The last occurrence is wanted: "bc" stands at offsets 1 and 4, and the pointer to 4 must
    // come back. Comparing pointers rather than text tells the two apart. Case matters here,
    // unlike in searchstr.
    EXPECT_EQ(strlstr(abc, "bc"), abc + 4);
    EXPECT_EQ(strlstr(abc, "abcabc"), abc);
    EXPECT_EQ(strlstr(abc, "BC"), nullptr);
    EXPECT_EQ(strlstr("", "x"), nullptr);
}

TEST(String, BoundedCopyAndAppend)
{
    // The filler makes a missing terminator visible: without one, the first copy would read
    // "abczzzz". A count of 0 still writes the terminator.
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(strntcpy(buf, "abcdef", 3), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(strntcpy(buf, "abcdef", 0), 1);
    EXPECT_STREQ(buf, "");
    // A source shorter than n is copied up to its terminator only.
    static const char shortsrc[] = "ab";
    EXPECT_EQ(strntcpy(buf, shortsrc, 7), 1);
    EXPECT_STREQ(buf, "ab");

    // The limit m is the total length of the result, not the number of characters added: "ab" with
    // m = 7 takes five more, up to 'g'. The 8-byte buffer below holds those 7 and the terminator.
    // The result is 0 when the string is already full, while appending an empty string counts as
    // success.
    struct Row { const char *start; const char *add; int m; int ret; const char *want; };
    const Row rows[] = {
        {"ab", "cd", 7, 1, "abcd"},
        {"ab", "cdefghij", 7, 1, "abcdefg"},
        {"abcdefg", "x", 7, 0, "abcdefg"},
        {"ab", "", 7, 1, "ab"},
    };
    for (const Row &r : rows) {
        char s[8];
        snprintf(s, sizeof s, "%s", r.start);
        EXPECT_EQ(strmcat(s, r.add, r.m), r.ret) << r.add;
        EXPECT_STREQ(s, r.want);
    }
    EXPECT_EQ(strmcat(nullptr, "x", 7), 0);
}

TEST(String, SetNumFormats)
{
    struct Row { const char *fmt; float x; const char *want; };
    // The format works as width, significant digits and least number of decimals. With 5.3.1,
    // 5.678 needs two decimals for three digits and is padded to " 5.68"; 123.456 has its three
    // digits before the point but still gets one decimal. The width only pads and never cuts, and
    // a width of 20 yields 9 characters.
    const Row rows[] = {
        {"5.3.1", 0.0f, "  0.0"},
        {"5.3.1", 123.456f, "123.5"},
        {"5.3.1", 5.678f, " 5.68"},
        {"5.3.1", 0.0123f, "0.0123"},
        {"5.3.1", -0.5f, "-0.500"},
        {"1.1.0", 25.0f, "25"},
        {"2.2.0", 0.5f, "0.50"},
        {"5.1.1", 0.000001f, "  0.0"},
        {"3.3.0", 1500.0f, "1500"},
        {"1.1.1", 7.0f, "7.0"},
        {"20.3.0", 1.0f, "     1.00"},
        {"5.3.1", NAN, "  nan"},
        {"5.3.1", -INFINITY, " -inf"},
        {"1.-5.0", 3.0f, "3"},
    };
    for (const Row &r : rows) {
        char buf[SET_NUM_LEN];
        EXPECT_EQ(set_num(buf, r.fmt, r.x), buf);
        EXPECT_STREQ(buf, r.want) << r.fmt << " " << r.x;
    }
    // The largest float with many decimals still fits the buffer.
    char big[SET_NUM_LEN];
    set_num(big, "9.40.40", 3.0e38f);
    EXPECT_EQ(strlen(big), static_cast<size_t>(SET_NUM_LEN - 1));
    // The digit count is already the largest 32-bit int, so decimals added for the leading zeros
    // of 0.00002 would exceed that range. The text must still stop one short of the buffer size,
    // leaving room for the terminator.
    set_num(big, "1.2147483647.0", 0.00002f);
    EXPECT_EQ(strlen(big), static_cast<size_t>(SET_NUM_LEN - 1));
}

// Labels of a field: the same text as set_num, except in a field whose
// values all lie below 1e-4 (ozone), where set_num writes every level 0:
// there a value takes an exponent and the format's significant digits,
// and only rounding noise a hundred thousandth of the field is 0.
TEST(String, SetNumRangeWritesTinyFieldsWithAnExponent)
{
    constexpr float M = MISSING;
    struct Row { const char *fmt; float x, lo, hi; const char *want; };
    // The larger magnitude of the two bounds decides, and 0.0001 itself still goes to set_num. A
    // missing lower bound does not prevent the exponent if the upper one is tiny. For a field up
    // to 7.168e-6 the noise limit is about 7.2e-11, so 3.0e-13 becomes 0 while 1.417e-7 is written
    // out. The least decimals apply to the mantissa too: 5.1.1 gives "5.0e-07", not "5e-07".
    const Row rows[] = {
        // fields of everyday sizes, a missing bound, no field: set_num
        {"1.2.0", 5640.0f, 4800.0f, 5900.0f, "5640"},
        {"5.3.1", 271.2f, 271.2f, 301.9f, "271.2"},
        {"5.1.1", 0.000001f, -20.0f, 30.0f, "  0.0"},
        {"1.2.0", 0.00016f, -0.000226f, 0.00019f, "0.00016"},   // absolute vorticity
        {"1.2.0", 0.00005f, 0.0f, 0.0001f, "0.000050"},            // at the bound
        {"1.2.0", 5.0e-6f, M, 3.0e-4f, "0"},
        {"1.1.0", 25.0f, M, M, "25"},
        {"1.2.0", 5.0e-6f, 0.0f, 0.0f, "0"},
        // an ozone field from 1.4e-7 to 7.2e-6
        {"1.2.0", 2.5e-6f, 1.417e-7f, 7.168e-6f, "2.5e-06"},
        {"1.2.0", -2.5e-6f, -7.168e-6f, 1.417e-7f, "-2.5e-06"},
        {"3.3.0", 7.168e-6f, 1.417e-7f, 7.168e-6f, "7.17e-06"},
        {"5.3.1", 1.417e-7f, 1.417e-7f, 7.168e-6f, "1.42e-07"},
        {"5.1.1", 5.0187e-7f, 1.417e-7f, 7.168e-6f, "5.0e-07"},
        {"1.1.0", 3.0e-6f, 1.417e-7f, 7.168e-6f, "3e-06"},
        {"1.2.0", 0.0f, 1.417e-7f, 7.168e-6f, "0"},
        {"5.3.1", 0.0f, 0.0f, 7.168e-6f, "  0.0"},
        {"1.2.0", 3.0e-13f, 1.417e-7f, 7.168e-6f, "0"},          // noise of a zero level
        {"20.3.0", 1.0e-6f, M, 7.168e-6f, " 1.00e-06"},            // the width of set_num
        {"5.3.1", NAN, 1.417e-7f, 7.168e-6f, "  nan"},
    };
    for (const Row &r : rows) {
        char buf[SET_NUM_LEN];
        EXPECT_EQ(set_num_range(buf, r.fmt, r.x, r.lo, r.hi), buf);
        EXPECT_STREQ(buf, r.want) << r.fmt << " " << r.x << " in " << r.lo << " .. " << r.hi;
    }
}

TEST(String, ChkArgTakesWordsOrNumbers)
{
    const char *items[] = {"one", "two"};
    struct Row { const char *arg; int want; };
    // A word returns its index from 0, a number is returned as it stands if it lies in 1 to 2, so
    // "two" and "1" both give 1. Reading a number stops at the first other character, as in "2x".
    const Row rows[] = {{"two", 1}, {"ONE", 0}, {"2", 2}, {"1", 1}, {"3", MISSING}, {"0", MISSING},
                        {"-1", MISSING}, {"three", MISSING}, {"2x", 2}};
    for (const Row &r : rows) EXPECT_EQ(chk_arg(r.arg, items, 2), r.want) << r.arg;
}

TEST(String, ParseStringSplitsAtOneDelimiter)
{
    struct Row { const char *in; std::vector<std::string> want; };
    // Delimiters at the end add no words, but leading and doubled ones produce empty words. Text
    // of delimiters alone still gives one empty word, and blanks around a word are kept.
    const Row rows[] = {
        {"a,b,,", {"a", "b"}},
        {",,", {""}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {"abc", {"abc"}},
        {" a , b", {" a ", " b"}},
    };
    for (const Row &r : rows) {
        int argc = -1;
        char **argv = nullptr;
        // ASSERT leaves the test on failure, so argv is not read or freed unless the call reported
        // success.
        ASSERT_EQ(parse_string(r.in, ',', &argc, &argv), 0) << r.in;
        EXPECT_EQ(words(argc, argv), r.want) << r.in;
        free_parsed_array(argc, argv);
    }
    // Both outputs start with values other than the expected ones, so the checks prove that a
    // failed call resets them. The borrowed address is only a non-null filler and is not
    // dereferenced here.
    int argc = 5;
    char **argv = reinterpret_cast<char **>(&argc);
    EXPECT_EQ(parse_string("", ',', &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
    EXPECT_EQ(parse_string(nullptr, ',', &argc, &argv), -1);
    EXPECT_EQ(free_parsed_array(0, nullptr), 0);
}

TEST(String, ParseCommandSplitsAtBlanksWithQuotes)
{
    struct Row { const char *in; std::vector<std::string> want; };
    // Quotes group words only after the first one, which is split at blanks with its quotes kept.
    // An unclosed quote runs to the end of the text, an empty pair gives an empty word, and text
    // right after a closing quote starts a new word.
    const Row rows[] = {
        {"  cmd  a   \"b c\"  d  ", {"cmd", "a", "b c", "d"}},
        {"\"x y\" z", {"\"x", "y\"", "z"}},
        {"a \"open to end", {"a", "open to end"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a \"ab\"cd e", {"a", "ab", "cd", "e"}},
        {"   ", {""}},
    };
    for (const Row &r : rows) {
        int argc = -1;
        char **argv = nullptr;
        ASSERT_EQ(parse_command(r.in, &argc, &argv), 0) << r.in;
        EXPECT_EQ(words(argc, argv), r.want) << r.in;
        // As with the argv of main, a null pointer follows the last word and argc does not count
        // it.
        EXPECT_EQ(argv[argc], nullptr) << r.in;
        free_parsed_array(argc, argv);
    }
    int argc = 3;
    char **argv = nullptr;
    // Only text without any characters fails; the row of blanks above succeeds with one empty
    // word.
    EXPECT_EQ(parse_command("", &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
}

TEST(String, ParseCommandLinePutsTheCommandFirst)
{
    struct Row { const char *cmd; const char *in; std::vector<std::string> want; };
    // The command takes the first place even when empty, and an empty argument text is fine as
    // long as there is a command.
    const Row rows[] = {
        {"prog", "", {"prog"}},
        {"prog", "  -a  \"b c\" ", {"prog", "-a", "b c"}},
        {"", "x y", {"", "x", "y"}},
    };
    for (const Row &r : rows) {
        int argc = -1;
        char **argv = nullptr;
        ASSERT_EQ(parse_command_line(r.cmd, r.in, &argc, &argv), 0) << r.in;
        EXPECT_EQ(words(argc, argv), r.want) << r.in;
        EXPECT_EQ(argv[argc], nullptr);
        free_parsed_array(argc, argv);
    }
    int argc = 3;
    char **argv = nullptr;
    // It fails when command and text are both empty, or when the text is null, even with a command
    // given.
    EXPECT_EQ(parse_command_line("", "", &argc, &argv), -1);
    EXPECT_EQ(parse_command_line("prog", nullptr, &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
}
