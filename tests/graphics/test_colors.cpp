// Named colour table, colour words, style/pattern/marker words and
// attribute strings, without a workstation.
#include "graphics/text_damage.h"
#include "testutil.h"
#include "vezere.h"
#include "zem.h"

#include <cmath>
#include <cstring>

namespace {

// END takes no entry of its own, so black, white and red are entries 0, 1 and 2. The last line
// gives its colour as one '#' word instead of three components, which puts both forms in one
// table.
const char *FOUR_LINES = "black 0 0 0\nwhite 1 1 1\nEND\nred #ff0000\n";

// The index is streamed so that a failure names the entry. The tolerance of 1e-4 absorbs float
// rounding, yet is far below one step of an 8-bit component, 1/255 or about 0.0039.
void expect_rgb(int ind, float r, float g, float b)
{
    float rr, gg, bb;
    CLR_get_rgb(ind, &rr, &gg, &bb);
    EXPECT_NEAR(rr, r, 1e-4) << ind;
    EXPECT_NEAR(gg, g, 1e-4) << ind;
    EXPECT_NEAR(bb, b, 1e-4) << ind;
}

}  // namespace

TEST(ColorTable, FourLineFileFromResourceSetsEntriesAndFillColours)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/four.clr", FOUR_LINES);
    RES_put("file_path", dir.c_str());
    RES_put("color_table", "four.clr");
    // With a null argument the file name comes from the color_table resource, and the file is
    // looked for in file_path.
    CLR_read_table(nullptr);
    EXPECT_EQ(CLR_get_num(), 3);
    // The fill colours are the entries before END: black and white.
    EXPECT_EQ(CLR_get_num_fill(), 2);
    EXPECT_STREQ(CLR_get_name(2), "red");
    expect_rgb(2, 1, 0, 0);
    EXPECT_EQ(CLR_get_ind("RED"), 2);
}

TEST(ColorTable, DefaultNameLeavesFillCountAndCommentsCountPositions)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/zem.clr", std::string(FOUR_LINES) + "# trailing comment\n");
    RES_put("file_path", dir.c_str());
    // No color_table is set here, so the null argument falls back to zem.clr.
    CLR_read_table(nullptr);
    EXPECT_EQ(CLR_get_num(), 4);    // the comment's position counts
    // The same END line gave 2 when color_table named the file. Under the default name it does not
    // set the fill count.
    EXPECT_EQ(CLR_get_num_fill(), 0);
}

TEST(ColorTable, SecondFileContinuesAfterFirst)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/a.clr", "black 0 0 0\nwhite 1 1 1\n");
    zemtest::write_file(dir + "/b.clr", "blue 0 0 1\n");
    RES_put("file_path", dir.c_str());
    // The list is passed directly this time. A file that cannot be found takes no position and
    // does not stop the list, so blue follows black and white as entry 2.
    CLR_read_table("a.clr,missing.clr,b.clr");
    EXPECT_EQ(CLR_get_num(), 3);
    EXPECT_STREQ(CLR_get_name(2), "blue");
}

// A table of no colour (empty, or comments, END and blank lines) is named
// and changes nothing: the entries, their count and the fill colours stay
// as the last table left them, and a list goes on with its next file.
TEST(ColorTable, ATableOfNoColourIsNamedAndChangesNothing)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/four.clr", FOUR_LINES);
    zemtest::write_file(dir + "/empty.clr", "");
    zemtest::write_file(dir + "/bare.clr", "# name red green blue\n\nEND\n\n");
    zemtest::write_file(dir + "/blue.clr", "blue 0 0 1\n");
    RES_put("file_path", dir.c_str());
    RES_put("color_table", "four.clr");
    CLR_read_table(nullptr);
    // The first two lists hold nothing but a table of no colour. The third goes on to a good file,
    // which shows that the empty one before it does not end the read.
    for (const char *list : {"empty.clr", "bare.clr", "empty.clr,blue.clr"}) {
        RES_put("color_table", list);
        testing::internal::CaptureStderr();
        CLR_read_table(nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        // Without a comma find() gives npos and substr() keeps the whole word, so this is the
        // first file of any of the lists. It is the one that must be named, and blue.clr must add
        // no message.
        const std::string first = std::string(list).substr(0, std::string(list).find(','));
        EXPECT_EQ(err, "CLR_read_table: " + dir + "/" + first + ": No entries in the table\n") << list;
        const bool more = std::strchr(list, ',') != nullptr;
        // Blue replaces the four-line table from entry 0 on, so the count falls from 3 to 1.
        EXPECT_EQ(CLR_get_num(), more ? 1 : 3) << list;
        // This holds for blue.clr too: it has no END line, so the fill count of the earlier table
        // stays.
        EXPECT_EQ(CLR_get_num_fill(), 2) << list;
        EXPECT_STREQ(CLR_get_name(0), more ? "blue" : "black") << list;
        if (!more) {
            EXPECT_STREQ(CLR_get_name(1), "white") << list;
            expect_rgb(1, 1, 1, 1);
        }
        // The status is damaged even when a later file of the list was read well.
        EXPECT_EQ(ZEM_get_status(), ZEM_STATUS_DAMAGED);
        // the next list starts from the four-line table again
        RES_put("color_table", "four.clr");
        CLR_read_table(nullptr);
    }
}

TEST(ColorTable, BadLinesAreSkippedOrClampedNeverWrittenOutside)
{
    std::string dir = zemtest::enter_scratch_dir();
    // A negative number and one past the table name no entry; components
    // outside 0-1 are clamped; a line of neither form is a black entry; a
    // damaged line defines nothing but keeps its place.
    zemtest::write_file(dir + "/bad.clr",
                        "-3 neg 1 1 1\n300 far 1 1 1\nbright 2 -1 nan\n\r\nplain\n"
                        "250 late 0 0 1\nx 0 0 0\ny 0 0 0\nz 0 0 0\nw 0 0 0\nv 0 0 0\nu 0 0 0\n");
    RES_put("file_path", dir.c_str());
    testing::internal::CaptureStderr();
    CLR_read_table("bad.clr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CLR_read_table: " + dir + "/bad.clr: line 3: Not a number: \"nan\"\n");
    EXPECT_EQ(CLR_get_ind("neg"), -1);
    EXPECT_EQ(CLR_get_ind("far"), -1);
    EXPECT_EQ(CLR_get_ind("bright"), -1);
    // Positions: the two numbered lines outside the table take none, "bright" keeps 0, the blank
    // line takes 1 and "plain" gets 2.
    EXPECT_STREQ(CLR_get_name(1), "");
    EXPECT_STREQ(CLR_get_name(2), "plain");
    // A number in front also moves the position for the lines after it: late is 250, x 251, y 252,
    // z 253, w 254 and v 255, which leaves no room for u.
    EXPECT_EQ(CLR_get_ind("late"), 250);
    EXPECT_EQ(CLR_get_ind("w"), 254);
    EXPECT_EQ(CLR_get_ind("v"), 255);
    EXPECT_EQ(CLR_get_ind("u"), -1);  // past entry 255
    // The count is the highest entry plus one, so the unnamed gap between "plain" and "late" is
    // included.
    EXPECT_EQ(CLR_get_num(), 256);

    zemtest::write_file(dir + "/clamp.clr", "hot 2 -1 0.5\n");
    CLR_read_table("clamp.clr");
    expect_rgb(0, 1, 0, 0.5f);
}

// Each kind of damage in the second line of a table: the line is named
// with its file and number and the run ends 13; the forms the format
// allows (a number before the name, the '#' colour, a name alone, a
// comment, END, a blank line, CR LF line ends) read clean.
TEST(ColorTable, DamagedLinesAreNamed)
{
    using damagetest::Case;
    using damagetest::nul;
    auto table = [](const std::string &second) { return "black 0 0 0\n" + second + "\nwhite 1 1 1\n"; };
    // Each case has a title, the text of the file and the expected message, with nullptr for a
    // clean read. Field counts include the name: 2 with a '#' colour, 4 with three components, and
    // one more after a leading number. So "12 red 1 0" has 4 fields and is refused, though 4 would
    // do without the number. The long line has 9 + 100 = 109 characters; trailing blanks count
    // towards the limit.
    const std::vector<Case> cases = {
        {"whole", table("red 1 0 0.5"), nullptr},
        {"numbered", table("12 red 1 0 0"), nullptr},
        {"hexadecimal", table("red #FF0080"), nullptr},
        {"name alone", table("gray"), nullptr},
        {"comment", table("# reds"), nullptr},
        {"end of the fill colours", table("END"), nullptr},
        {"blank line", table(""), nullptr},
        {"CR LF line ends", damagetest::crlf(table("red 1 0 0")), nullptr},
        {"NUL byte", table("red 1 0" + nul + " 0"), "line 2: NUL byte in the line"},
        {"blank in a number", table("red 0 .5 0 0"), "line 2: Line of 5 fields, not 2 or 4"},
        {"decimal comma", table("red 0,5 0 0"), "line 2: Not a number: \"0,5\""},
        {"letter", table("red 1 O 0"), "line 2: Not a number: \"O\""},
        {"two points", table("red 0..5 0 0"), "line 2: Not a number: \"0..5\""},
        {"trailing letter", table("red 1 0 0x"), "line 2: Not a number: \"0x\""},
        {"not finite", table("red 1 nan 0"), "line 2: Not a number: \"nan\""},
        {"too large", table("red 1e999 0 0"), "line 2: Not a number: \"1e999\""},
        {"bad hexadecimal", table("red #ff00zz"), "line 2: Not a colour: \"#ff00zz\""},
        {"cut", table("red 1 0"), "line 2: Line of 3 fields, not 2 or 4"},
        {"cut after its number", table("12 red 1 0"), "line 2: Line of 4 fields, not 3 or 5"},
        {"field too many", table("red 1 0 0 1"), "line 2: Line of 5 fields, not 2 or 4"},
        {"long", table("red 1 0 0" + std::string(100, ' ')), "line 2: Line longer than 100 characters"},
        {"last line without its newline", "black 0 0 0\nred 1 0 0\nwhite 1 1 1",
         "line 3: Last line without its newline"},
    };
    // The path handed to the lambda goes unused because a null argument reads the default name, so
    // the file must be called zem.clr.
    damagetest::check_cases("zem.clr", "CLR_read_table", cases, [](const std::string &) { CLR_read_table(nullptr); });
}

TEST(ColorWords, WordsToIndices)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/t.clr", "black 0 0 0\nwhite 1 1 1\nred 1 0 0\n");
    RES_put("file_path", dir.c_str());
    CLR_read_table("t.clr");
    // Names match in either case. A number is returned as it stands, even past the 3 entries
    // loaded, and "7abc" counts by its leading digits. A '#' word needs six hexadecimal digits or
    // nine decimal ones in groups of three up to 255, so "#256000000" fails on its first group. An
    // unknown word gives -1, the same as "none".
    const struct { const char *word; int ind; } rows[] = {
        {"", -1}, {"end", -2}, {"END", -2}, {"none", -1}, {"OFF", -1}, {"Back", -1},
        {"pblk", 500}, {"pbgry", 507}, {"ptgry", 508}, {"Red", 2}, {"12", 12},
        {"7abc", 7}, {"purple", -1}, {"#12", -1}, {"#gg0000", -1}, {"#256000000", -1},
        {"#12a456789", -1},
    };
    for (const auto &r : rows) EXPECT_EQ(CLR_get_ind(r.word), r.ind) << r.word;
    EXPECT_EQ(CLR_get_ind(nullptr), -1);
    EXPECT_EQ(CLR_get_num(), 3);      // refused '#' words add nothing
}

TEST(ColorWords, HashWordsAddOneEntryEach)
{
    CLR_clear_table();
    int g = CLR_get_ind("#00ff00");
    EXPECT_EQ(g, 0);
    EXPECT_EQ(CLR_get_ind("#00FF00"), g);   // found again by name
    EXPECT_EQ(CLR_get_num(), 1);
    expect_rgb(g, 0, 1, 0);
    // Nine digits are three decimal components: 000, 255, 000. The colour equals entry 0, but
    // words are found by name and not by value, so a second entry is added.
    int d = CLR_get_ind("#000255000");
    EXPECT_EQ(d, 1);
    expect_rgb(d, 0, 1, 0);
}

TEST(ColorWords, FullTableAndEmptyTableQueries)
{
    CLR_clear_table();
    EXPECT_STREQ(CLR_get_name(0), "");
    // An index outside the table reads as black.
    expect_rgb(-4, 0, 0, 0);
    // Repeating a name does not merge entries. Entry i gets red i/255, a ramp on which the nearest
    // entry to a given red is known: 100/255 with a trace of green must find entry 100.
    for (int i = 0; i < 256; i++) CLR_add("c", i / 255.0f, 0, 0);
    EXPECT_EQ(CLR_get_num(), 256);
    // A full table answers with its nearest entry and does not grow.
    EXPECT_EQ(CLR_add("more", 100 / 255.0f, 0.001f, 0), 100);
    EXPECT_EQ(CLR_get_num(), 256);
    EXPECT_STREQ(CLR_get_name(-1), "");
    EXPECT_STREQ(CLR_get_name(999), "c");   // past the end: the last entry
}

TEST(AttributeWords, StylesPatternsMarkers)
{
    // Each word goes through all three parsers, and 0 means that the parser does not know it.
    // Plain numbers pass through unchanged, while "5%" is 5 as a style or marker but 15 as a fill
    // pattern. The "\\\\" row is a word of two backslashes.
    const struct { const char *w; int style, fill, marker; } rows[] = {
        {"sol", 1, 0, 0},     {"DSH", 2, 0, 0},   {"llsdsh", 4, 0, 0}, {"dot", 5, 0, 8},
        {"hat", 0, 9, 0},     {"XX", 0, 9, 5},    {"\\\\", 0, 6, 0},    {"5%", 5, 15, 5},
        {"50", 50, 50, 50},   {"circle", 0, 0, 4}, {"o", 0, 0, 4},     {"v", 0, 0, 9},
        {"7", 7, 7, 7},       {"plusminus", 0, 0, 2}, {"itri", 0, 0, 9}, {"#", 0, 0, 6},
        {"zzz", 0, 0, 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(ATTR_parse_style(r.w), r.style) << r.w;
        EXPECT_EQ(ATTR_parse_fill_pat(r.w), r.fill) << r.w;
        EXPECT_EQ(ATTR_parse_marker(r.w), r.marker) << r.w;
    }
}

TEST(AttributeStrings, ItemsFillTheBundle)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/t.clr", "black 0 0 0\nwhite 1 1 1\nred 1 0 0\nblue 0 0 1\nmagenta 1 0 1\n");
    RES_put("file_path", dir.c_str());
    CLR_read_table("t.clr");

    // Members in order: colour, width, height, expansion, style, fill, font.
    const int M = MISSING;
    const float F = MISSING;
    // Only the first item may be a bare colour word; later ones go by their key letters. So "s4"
    // alone is an unknown colour, -1, while ":s4" would set the style. An empty first item leaves
    // the colour MISSING. Several keys share a member: "hi" and "sc" set the height, "te" and "e"
    // the expansion, "fo" and "t" the font.
    const struct { const char *str; Gattribs want; } rows[] = {
        {"magenta:s4", {4, F, F, F, 4, M, M}},
        {"red:wi=2:st=dsh:fi=hat", {2, 2, F, F, 2, 9, M}},
        {"co=blue:hi=0.8:te=1.2:fo=1", {3, F, 0.8f, 1.2f, M, M, 1}},
        {"RED:WI=3:fp=//:sc=2:t4:e0.5", {2, 3, 2, 0.5f, M, 7, 4}},
        {":w3", {M, 3, F, F, M, M, M}},
        {"s4", {-1, F, F, F, M, M, M}},          // a first item is a colour word
        {"::::", {M, F, F, F, M, M, M}},
        {"hi=nan:te=inf", {M, F, F, F, M, M, M}},  // non-finite values change nothing
        {"", {M, F, F, F, M, M, M}},
    };
    for (const auto &r : rows) {
        Gattribs a{};
        // Zero is a real value, colour 0 being black, so the zeroed bundle must be set to MISSING
        // before unset members can be told apart.
        ATTRIB_init(&a);
        ATTRIB_parse(r.str, &a);
        EXPECT_EQ(a.color, r.want.color) << r.str;
        EXPECT_FLOAT_EQ(a.width, r.want.width) << r.str;
        EXPECT_FLOAT_EQ(a.height, r.want.height) << r.str;
        EXPECT_FLOAT_EQ(a.expan, r.want.expan) << r.str;
        EXPECT_EQ(a.style, r.want.style) << r.str;
        EXPECT_EQ(a.fill_pat, r.want.fill_pat) << r.str;
        EXPECT_EQ(a.font, r.want.font) << r.str;
    }

    // Items change only what they name; "fM" unsets the fill; a huge
    // style number saturates instead of overflowing.
    Gattribs a{};
    ATTRIB_init(&a);
    a.fill_pat = 5;
    a.width = 2;
    // The leading colon leaves the colour item empty. The style number is beyond the range of a
    // 32-bit int; only its sign is checked, not the value it saturates to.
    ATTRIB_parse(":fM:s99999999999", &a);
    EXPECT_EQ(a.fill_pat, MISSING);
    EXPECT_GT(a.style, 0);
    EXPECT_FLOAT_EQ(a.width, 2);
}

TEST(AttributeStrings, GetParsesDefaultThenResourceAndUpdateSkipsMissing)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/zem.clr", "black 0 0 0\nwhite 1 1 1\n");
    RES_put("file_path", dir.c_str());
    CLR_read_table(nullptr);
    Gattribs a{};
    ATTRIB_init(&a);
    // The result tells where the values came from: 0 for the default alone, 1 when a resource of
    // that name was parsed as well.
    EXPECT_EQ(ATTRIB_get("color_text", "white", &a), 0);
    EXPECT_EQ(a.color, 1);
    RES_put("color_text", "black:wi=2");
    ATTRIB_init(&a);
    // The default is parsed first and the resource over it, so black replaces white and the width
    // is added.
    EXPECT_EQ(ATTRIB_get("color_text", "white", &a), 1);
    EXPECT_EQ(a.color, 0);
    EXPECT_FLOAT_EQ(a.width, 2);

    Gattribs b{};
    ATTRIB_init(&b);
    b.style = 3;
    // -1 is a set value, "no colour", and not MISSING, so the update must copy it. The width of b
    // is MISSING and leaves the 2 in a alone.
    b.color = -1;
    ATTRIB_update(&a, &b);
    EXPECT_EQ(a.style, 3);
    EXPECT_EQ(a.color, -1);
    EXPECT_FLOAT_EQ(a.width, 2);
}

TEST(ColorTable, ShippedTableHasFixedEntriesFirst)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    const char *names[] = {"black", "white", "red", "green", "blue", "yellow", "cyan", "magenta",
                           "brown", "gray", "LMagenta", "LBlue", "LCyan", "LGreen", "LRed", "DGray", "LGray"};
    // The order matters as well as the names, because a plain number such as "2" selects a colour
    // by its entry.
    for (int i = 0; i < 17; i++) EXPECT_STREQ(CLR_get_name(i), names[i]);
    EXPECT_LE(CLR_get_num(), 256);
    // SteelBlue is looked up by name, as its position is not fixed by this test.
    expect_rgb(CLR_get_ind("SteelBlue"), 70 / 255.0f, 130 / 255.0f, 180 / 255.0f);
}
