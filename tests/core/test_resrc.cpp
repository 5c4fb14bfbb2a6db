// Resource store, conversions, option table and help texts.
#include <gtest/gtest.h>
#include "testutil.h"
#include "core/child_run.h"
#include "zemresrc.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// ---- The store ----

TEST(ResStore, ResourceWithoutValueReadsEmptyAndAsTrue)
{
    // A null value still makes an entry, so the name is known from here on. The three readers
    // below each treat such an entry in their own way.
    ASSERT_EQ(RES_new(MISSING, "icon", nullptr, CV_bool), 0);
    // Null from RES_get means an unknown name. An entry without a value gives an empty string
    // instead, so callers can tell the two apart.
    ASSERT_NE(RES_get("icon"), nullptr);
    EXPECT_STREQ(RES_get("icon"), "");

    // Starting at 0 proves that the 1 is written by the conversion: a resource that is merely
    // present counts as true under CV_bool.
    int flag = 0;
    EXPECT_EQ(RES_getval("icon", &flag, CV_bool), 1);
    EXPECT_EQ(flag, 1);

    int count = -1;
    // The pointer must be non-null before the call, or the test could not see RES_getvals clear
    // it. The address of count is just a handy non-null value and is not read through.
    char **words = reinterpret_cast<char **>(&count);
    EXPECT_EQ(RES_getvals("icon", &count, &words), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(words, nullptr);
}

TEST(ResStore, UnknownNameLeavesDestinationsUntouched)
{
    RES_put("known", "1");
    EXPECT_EQ(RES_get("unknown"), nullptr);
    int val = 42;
    EXPECT_EQ(RES_getval("unknown", &val, CV_int), 0);
    EXPECT_EQ(val, 42);
    // The name is known here, so the 0 comes from the null destination alone.
    EXPECT_EQ(RES_getval("known", nullptr, CV_int), 0);
    // RES_getvals differs from RES_getval on an unknown name: it does write, taking count from 5
    // to 0, so a caller's loop over the words runs zero times.
    int count = 5;
    char **words = nullptr;
    EXPECT_EQ(RES_getvals("unknown", &count, &words), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(words, nullptr);
}

TEST(ResStore, NamesDifferingInCaseAreDifferentResources)
{
    RES_put("Time", "12");
    RES_put("time", "06");
    EXPECT_STREQ(RES_get("Time"), "12");
    EXPECT_STREQ(RES_get("time"), "06");
    EXPECT_EQ(RES_get("TIME"), nullptr);
}

TEST(ResStore, ReplacingKeepsListOrderAndTakesNewKind)
{
    RES_new(3, "a", "1", CV_string);
    RES_new(4, "b", "x,y", CV_string);
    // The second RES_new for "a" replaces text and kind in place. The entry keeps its slot ahead
    // of "b" instead of moving to the end.
    RES_new(5, "a", "2\n3", CV_strings);

    CaptureStdout();
    RES_list();
    EXPECT_EQ(GetCapturedStdout(), "a: 2\n3\nb: x,y\n");

    // The new kind decides how the text is split.
    int count = 0;
    char **words = nullptr;
    // CV_string splits at commas, so under the old kind "2\n3" would be one word. CV_strings
    // splits at the newline and gives 2.
    EXPECT_EQ(RES_getvals("a", &count, &words), 2);
    free_parsed_array(count, words);
}

TEST(ResStore, ListShowsEntriesWithoutValueByNameOnly)
{
    // The list must be empty at this point, so the test depends on starting with a store that
    // holds nothing from earlier tests.
    CaptureStdout();
    RES_list();
    EXPECT_EQ(GetCapturedStdout(), "");

    RES_new(MISSING, "batch", nullptr, CV_batch);
    RES_put("title", "Skew T");
    CaptureStdout();
    RES_list();
    // An entry without a value prints its name and colon with no blank after it, while one with a
    // value gets ": " before the text.
    EXPECT_EQ(GetCapturedStdout(), "batch:\ntitle: Skew T\n");
}

TEST(ResStore, AppendJoinsWordsWithNewlinesAndKeepsKind)
{
    // The first append finds no entry and creates one, which fixes the kind as CV_strings. The
    // CV_string passed by the later calls has no effect on it.
    ASSERT_EQ(RES_append(7, "filename", "a.grb", CV_strings), 0);
    ASSERT_EQ(RES_append(1, "filename", "b,c.grb", CV_string), 0);
    ASSERT_EQ(RES_append(1, "filename", "d.grb", CV_string), 0);
    // Appending null succeeds but adds nothing, not even a newline, as the next check shows.
    ASSERT_EQ(RES_append(1, "filename", nullptr, CV_string), 0);
    EXPECT_STREQ(RES_get("filename"), "a.grb\nb,c.grb\nd.grb");

    // Still CV_strings: split at newlines only.
    int count = 0;
    char **words = nullptr;
    ASSERT_EQ(RES_getvals("filename", &count, &words), 3);
    EXPECT_STREQ(words[1], "b,c.grb");
    free_parsed_array(count, words);

    // The same text under a plain kind splits at commas only.
    RES_new(MISSING, "plain", RES_get("filename"), CV_string);
    // The text holds a single comma, between "b" and "c.grb", so there are 2 words and the
    // newlines stay inside them. The earlier array had to be freed first because count and words
    // are reused.
    ASSERT_EQ(RES_getvals("plain", &count, &words), 2);
    EXPECT_STREQ(words[0], "a.grb\nb");
    EXPECT_STREQ(words[1], "c.grb\nd.grb");
    free_parsed_array(count, words);
}

TEST(ResStore, AppendGivesAValueToAnEntryWithoutOne)
{
    RES_new(MISSING, "value", nullptr, CV_strings);
    // With no old value there is nothing to join to, so the result is "5" and not a newline
    // followed by "5".
    RES_append(MISSING, "value", "5", CV_strings);
    EXPECT_STREQ(RES_get("value"), "5");
}

TEST(ResStore, ProgramNameBeforeTheCommandLineIsAModuleBuffer)
{
    // This holds only while no command line has been given, so RES_setCL must not have taken
    // effect before this test.
    EXPECT_EQ(RES_get_prog(), nullptr);
    // Not an allocation of the caller: must not be freed, and stays valid.
    const char *name = RES_get_progname(nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "ZEM");
    char buf[KEY_LEN] = "old";
    // Given a buffer, the function fills it and returns that same buffer, so there is nothing to
    // free on this path.
    EXPECT_EQ(RES_get_progname(buf), buf);
    EXPECT_STREQ(buf, "ZEM");
}

TEST(ResStore, ProgramNameIsTheCommandAfterItsLastSlash)
{
    struct Case {
        const char *argv0;
        const char *name;
    } cases[] = {
        {"/usr/local/zem/bin/dravik", "dravik"},
        {"dravik", "dravik"},
        {"./bin/", ""},
    };
    for (const Case &c : cases) {
        char *argv[] = {const_cast<char *>(c.argv0), nullptr};
        // Each pass sets a new command line, and the checks below require the name to follow the
        // latest one.
        RES_setCL(1, argv);
        // RES_get_prog returns argv[0] whole, path included. Only RES_get_progname cuts it at the
        // last slash, which leaves an empty name for "./bin/".
        EXPECT_STREQ(RES_get_prog(), c.argv0);
        char *copy = RES_get_progname(nullptr);
        EXPECT_STREQ(copy, c.name) << c.argv0;
        // Once a command line is set, a null argument yields an allocation that the caller must
        // free, unlike the module buffer returned before that.
        std::free(copy);
        char buf[KEY_LEN];
        EXPECT_STREQ(RES_get_progname(buf), c.name);
    }
}

TEST(ResStore, LongProgramNameIsCutToTheNameBuffer)
{
    // The 100 letters after the slash must outnumber KEY_LEN for the name to be cut at all. Raise
    // this number if KEY_LEN grows past it.
    std::string path = "/bin/" + std::string(100, 'p');
    char *argv[] = {path.data(), nullptr};
    RES_setCL(1, argv);
    // The 8 extra bytes filled with 'z' act as a guard zone. The text may use KEY_LEN - 1 bytes
    // plus its terminator, so the byte at index KEY_LEN must still be 'z' afterwards.
    char buf[KEY_LEN + 8];
    std::memset(buf, 'z', sizeof buf);
    RES_get_progname(buf);
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(KEY_LEN - 1));
    EXPECT_EQ(buf[KEY_LEN], 'z');
}

// ---- Conversions into a caller's variable ----

TEST(ResConvert, IntegerKinds)
{
    struct Case {
        DEF_convert cvt{};
        const char *text;
        // The start value differs from what accepted text would give, and for refused text it
        // equals the expected value. An untouched variable is therefore the sign of a refusal.
        int start;
        int expected;
    } cases[] = {
        {CV_int,  "0x1F",  7, 31},
        {CV_int,  "0X10",  7, 16},
        {CV_int,  "-5",    7, -5},
        {CV_int,  "+12",   7, 12},
        {CV_int,  "42abc", 7, 7},      // a number is the whole text
        {CV_int,  "4 2",   7, 7},
        {CV_int,  "0x1G",  7, 7},
        {CV_int,  "1x5",   7, 7},
        {CV_int,  "abc",   7, 7},
        {CV_int,  "",      7, 7},
        {CV_int,  "99999999999", 7, 7},  // no int holds it
        {CV_bool, "yes",   0, 1},
        {CV_bool, "ON",    0, 1},
        {CV_bool, "True",  0, 1},
        {CV_bool, "no",    1, 0},
        {CV_bool, "off",   1, 0},
        {CV_bool, "FALSE", 1, 0},
        {CV_bool, "maybe", 5, 5},
        {CV_bool, "yes please", 5, 5},
    };
    for (const Case &c : cases) {
        int val = c.start;
        // The result is 1 even for refused text such as "42abc": it says that the kind was
        // handled, not that a number was stored.
        EXPECT_EQ(RES_conv_data(c.text, &val, c.cvt), 1) << c.text;
        EXPECT_EQ(val, c.expected) << c.cvt << " " << c.text;
    }
}

TEST(ResConvert, ShortAndLongTakeNoSign)
{
    // All refused texts keep the start value 3. Signs are among them, so "-5" and "+5" fail here
    // although CV_int accepts both.
    struct Case {
        const char *text;
        long expected;
    } cases[] = {
        {"12", 12}, {"-5", 3}, {"+5", 3}, {"x", 3}, {"12x", 3}, {"1.0", 3},
    };
    for (const Case &c : cases) {
        short s = 3;
        long l = 3;
        EXPECT_EQ(RES_conv_data(c.text, &s, CV_short), 1);
        EXPECT_EQ(RES_conv_data(c.text, &l, CV_long), 1);
        EXPECT_EQ(s, c.expected) << c.text;
        EXPECT_EQ(l, c.expected) << c.text;
    }
    // This check needs a long of 64 bits, since 123456789012 is far above the 32-bit limit of
    // 2147483647.
    long big = 0;
    RES_conv_data("123456789012", &big, CV_long);
    EXPECT_EQ(big, 123456789012L);
    short s = 3;
    // Storing the low 16 bits would give 70000 - 65536 = 4464. The value must stay 3 instead.
    RES_conv_data("70000", &s, CV_short);   // no short holds it
    EXPECT_EQ(s, 3);
}

TEST(ResConvert, FloatLeavesValueOnTextThatIsNoNumber)
{
    // The whole text must be a finite number with a decimal point. strtof alone would accept "nan"
    // and "-inf" and would read "3km" as 3, but here all of them leave the 9.0, as does "1e999",
    // which overflows a float.
    struct Case {
        const char *text;
        float expected;
    } cases[] = {
        {"2.5", 2.5f}, {"-1e2", -100.0f}, {"+.5", 0.5f}, {"3km", 9.0f}, {"abc", 9.0f}, {"", 9.0f},
        {"2,5", 9.0f}, {"2..5", 9.0f}, {"nan", 9.0f}, {"-inf", 9.0f}, {"1e999", 9.0f},
    };
    for (const Case &c : cases) {
        float val = 9.0f;
        EXPECT_EQ(RES_conv_data(c.text, &val, CV_float), 1);
        EXPECT_FLOAT_EQ(val, c.expected) << c.text;
    }
}

TEST(ResConvert, ColorIsADecimalLong)
{
    long val = 9;
    RES_conv_data("12", &val, CV_color);
    EXPECT_EQ(val, 12);
    // The refused name leaves the 12 from the conversion before it, not the initial 9. CV_color
    // does not look up color names.
    RES_conv_data("red", &val, CV_color);
    EXPECT_EQ(val, 12);
}

// A refused number is named once a value with the resource and where the
// value came from, and the run ends with the damaged-input status; a text
// converted alone is named without them.  The destination keeps its value.
TEST(ResConvert, RefusedNumbersAreNamed)
{
    // A refusal changes the status of the whole run and writes to stderr, so the calls are made in
    // a child process, where both can be collected without touching the other tests.
    zemtest::ChildResult r = zemtest::run_in_child("", [] {
        RES_put("plot_scale", "1,5");
        float scale = 1;
        RES_getval("plot_scale", &scale, CV_float);
        RES_getval("plot_scale", &scale, CV_float);   // said once
        int n = 4;
        RES_conv_data("2x", &n, CV_int);
        return zemtest::cat(std::to_string(scale), " ", std::to_string(n), " ", std::to_string(ZEM_get_status()));
    });
    // The three parts are scale still at 1, n still at 4, and the run status 13 that the refusals
    // left behind.
    EXPECT_EQ(r.result, "1.000000 4 13");
    EXPECT_EQ(r.err, "RES_getval: plot_scale: Not a number: \"1,5\"\nRES_conv_data: Not a whole number: \"2x\"\n");
}

TEST(ResConvert, MissingTextOrDestination)
{
    int val = 4;
    // Null text is reported as 0, whereas text that is present but refused gives 1.
    EXPECT_EQ(RES_conv_data(nullptr, &val, CV_int), 0);
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_bool), 0);
    EXPECT_EQ(RES_conv_data("5", nullptr, CV_int), 0);
    EXPECT_EQ(RES_conv_data("5", nullptr, CV_string), 0);
    EXPECT_EQ(val, 4);
    // Label-only kinds change nothing but are applied.
    for (DEF_convert cvt : {CV_none, CV_current, CV_name, CV_ingestor, CV_strings}) {
        EXPECT_EQ(RES_conv_data("x", &val, cvt), 1) << cvt;
        EXPECT_EQ(val, 4);
    }
}

TEST(ResConvert, StringPointsIntoTheStoreAndStrcpyIsBounded)
{
    RES_put("title", "Sounding");
    const char *text = nullptr;
    EXPECT_EQ(RES_getval("title", &text, CV_string), 1);
    // This compares addresses, not characters: CV_string hands out the store's own pointer without
    // copying, so the caller must not free it.
    EXPECT_EQ(text, RES_get("title"));

    // The text must be longer than FILE_NAME_LEN to be cut. The 'z' guard bytes then show that
    // nothing is written at or beyond index FILE_NAME_LEN.
    std::string longname(400, 'f');
    RES_put("filename", longname.c_str());
    char buf[FILE_NAME_LEN + 8];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(RES_getval("filename", buf, CV_strcpy), 1);
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(FILE_NAME_LEN - 1));
    EXPECT_EQ(buf[FILE_NAME_LEN], 'z');
}

TEST(ResConvert, PathGetsOneFinalSlash)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"/data/grids", "/data/grids/"},
        {"/data/grids/", "/data/grids/"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // CV_path takes the address of a char pointer and stores a new allocation there, which the
        // caller frees even when the path is empty. An empty path gets no slash, since "/" would
        // name the root directory.
        char *path = nullptr;
        EXPECT_EQ(RES_conv_data(c.text, &path, CV_path), 1);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.expected);
        std::free(path);
    }
    // "none" is an empty path, owned by the caller like any other.
    for (const char *none : {"none", "NONE"}) {
        char *path = nullptr;
        RES_conv_data(none, &path, CV_path);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, "");
        std::free(path);
    }
}

TEST(ResConvert, DeviceSetsTheFlagAndTheNameAfterTheComma)
{
    struct Case {
        // The first letter picks the flag, and everything after the first comma becomes the name,
        // so "q,lp,x" gives "lp,x". With nothing after the comma, as in "h,", the destination
        // keeps its old value.
        const char *text;
        int flag;
        const char *dest;
    } cases[] = {
        {"p",      4, "keep"},
        {"w,5",    6, "5"},
        {"q,lp,x", 5, "lp,x"},
        {"h,",     5, "keep"},
        {"",       1, "keep"},
        {"Meta",   3, "keep"},
        {"d",      1, "keep"},
    };
    for (const Case &c : cases) {
        const char *dest = "keep";
        // No case expects 0, so a flag left unset by the conversion cannot pass.
        FLAG_set(FL_device, 0);
        EXPECT_EQ(RES_conv_data(c.text, &dest, CV_device), 1);
        EXPECT_EQ(FLAG_get(FL_device), c.flag) << c.text;
        EXPECT_STREQ(dest, c.dest) << c.text;
    }
}

TEST(ResConvert, DeviceLetters)
{
    struct Case {
        const char *name;
        int type;
    } cases[] = {
        {"p", 4}, {"PS", 4}, {"h", 5}, {"H", 5}, {"q", 5}, {"Q", 5},
        {"m", 3}, {"M", 3}, {"w", 6}, {"W", 6}, {"d", 1}, {"x11", 1}, {"", 1},
    };
    // Only the first letter counts, in either case, so "PS" equals "p". Letters without a device
    // of their own, as in "x11", and empty text fall back to type 1.
    for (const Case &c : cases) EXPECT_EQ(RES_set_device(c.name), c.type) << c.name;
}

// A letter that names no device in its own word (q for HPGL, an unknown
// one for the window) is taken as the letters say, and said once.
TEST(ResConvert, DeviceLetterTakenSilentlyIsSaidOnce)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(RES_set_device("p,plot.ps"), 4);
    EXPECT_EQ(RES_set_device("d"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RES_set_device("q,zz"), 5);
    EXPECT_EQ(RES_set_device("zz"), 1);
    // Two odd letters were passed but one line is expected: "zz" falls back to type 1 without
    // adding a message of its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Device letter q taken as HPGL\n");
}

TEST(ResConvert, DomainKindsDecodeTheDomainString)
{
    Domain dom{};
    EXPECT_EQ(RES_conv_data("ps,40,-100", &dom, CV_domain), 1);
    EXPECT_EQ(dom.proj, 1);
    EXPECT_EQ(dom.clat, 40.0f);
    // The text gives no grid size and dom started zeroed, so the 25 is filled in by the decoder.
    EXPECT_EQ(dom.nx, 25);
    EXPECT_EQ(FLAG_get(FL_domain), 1);
    // A configured domain that is no domain ends the run: a plot of
    // another domain than the one asked for would pass for it.
    for (const DEF_convert cvt : {CV_domain, CV_region}) {
        // The conversion ends the process, so it has to run in a child. The text has the letter O
        // in "-9O" where a digit belongs, and the empty result below proves that the return was
        // never reached.
        zemtest::ChildResult r = zemtest::run_in_child("", [cvt]() -> std::string {
            Domain d{};
            RES_conv_data("ps:-9O,43,-93,25,17,1.1,1.1", &d, cvt);
            return "converted";
        });
        EXPECT_EQ(r.status, 43);
        EXPECT_EQ(r.err, "DOM_decode: Invalid plot domain\nInvalid domain: ps:-9O,43,-93,25,17,1.1,1.1\n");
        EXPECT_EQ(r.result, "");
    }
}

// ---- Conversions into program state ----

TEST(ResConvert, BatchAnyTextAndHelp)
{
    FLAG_reset(MISSING);
    // The text is ignored for CV_batch: even "no" turns batch mode on. The destination may be null
    // because the result goes into program state.
    EXPECT_EQ(RES_conv_data("no", nullptr, CV_batch), 1);
    EXPECT_EQ(FLAG_get(FL_batch), 1);
    EXPECT_EQ(MESS_get(), 0xFFu);
    // CV_help acts on null text as well, while CV_plot_type does nothing and returns 0 in that
    // case.
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_help), 1);
    EXPECT_EQ(FLAG_get(FL_help), 1);
}

TEST(ResConvert, BatchKeepsAnExplicitMessageSetting)
{
    EXPECT_EQ(RES_conv_data("-out1", nullptr, CV_mess), 1);
    EXPECT_EQ(MESS_get(), 0xF0FFFu);
    // Order matters: the message level was set first, so batch mode must not lower the mask, as it
    // does when no level was given.
    RES_conv_data(nullptr, nullptr, CV_batch);
    EXPECT_EQ(MESS_get(), 0xF0FFFu);
}

TEST(ResConvert, ExplicitLevelAfterBatchWins)
{
    // Batch first lowers the mask to print, error and warn; a level item
    // converted afterwards sets the mask itself.
    RES_conv_data("", nullptr, CV_batch);
    EXPECT_EQ(MESS_get(), 0xFFu);
    EXPECT_EQ(RES_conv_data("out2", nullptr, CV_mess), 1);
    EXPECT_EQ(MESS_get(), 0xFFFFFu);
    // The later level changes only the message mask; batch mode itself stays on.
    EXPECT_EQ(FLAG_batch(), 1);
}

TEST(ResConvert, FileDispositionWords)
{
    struct Case {
        const char *word;
        int flag;
    } cases[] = {
        {"use", 3}, {"over", 1}, {"calc", 1}, {"reuse", 3}, {"recalc", 1}, {"app", 2},
        {"APP", 2}, {"USE", 3}, {"append", 7}, {"u", 7},
    };
    for (const Case &c : cases) {
        // 7 is no disposition, so it shows which words are refused. Words must match in full apart
        // from case: "append" and "u" leave the 7 in place.
        FLAG_set(FL_file_param, 7);
        EXPECT_EQ(RES_conv_data(c.word, nullptr, CV_file_param), 1);
        EXPECT_EQ(FLAG_get(FL_file_param), c.flag) << c.word;
    }
}

TEST(ResConvert, PlotTypeWords)
{
    struct Case {
        const char *word;
        int code;
    } cases[] = {
        {"raw", 0}, {"none", 99}, {"value", 17}, {"gvalue", 17}, {"cf", 15}, {"lcf", 16},
        {"ln", 12}, {"dln", 13}, {"ndln", 14}, {"vect", 21}, {"barb", 22}, {"strm", 23},
        {"stream", 23}, {"an", 54}, {"number", 54}, {"pm", 55}, {"skewt", 62}, {"ema", 63},
        {"teph", 64}, {"rteph", 65}, {"stuve", 61}, {"hodo", 69}, {"SKEWT", 62},
        {"skew", -1}, {"", -1},
    };
    for (const Case &c : cases) {
        // -1 marks a word that was not recognized, such as "skew". "none" is recognized and has
        // its own code, 99.
        FLAG_set(FL_plot_type, -1);
        EXPECT_EQ(RES_conv_data(c.word, nullptr, CV_plot_type), 1);
        EXPECT_EQ(FLAG_get(FL_plot_type), c.code) << c.word;
    }
}

TEST(ResConvert, DrawSwitchTexts)
{
    // Switch order: text, ul, uc, ur, ll, lc, lr, data, map, grid, sum, bord, all.
    struct Case {
        const char *text;
        // The text entry counts the six position switches after it, and the last entry is the sum
        // of all the others. For "-map" that is 6 + 6 + 1 + 0 + 1 + 1 + 1 = 16.
        std::vector<int> expected;
    } cases[] = {
        {"map",           {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"-map",          {6, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 16}},
        {"text,-text_lr", {5, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 11}},
        {"none",          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"-none",         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"+all",          {6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 17}},
        {"DATA,+sum",     {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 2}},
        {"bogus",         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"-bogus,-grid",  {6, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 16}},
    };
    for (const Case &c : cases) {
        // Everything starts switched on, so "map" has to clear the other switches to pass. A list
        // that opens with a minus item keeps the rest on instead, except for "-none", which clears
        // all.
        FLAG_setplot(DRAW_all, 1);
        EXPECT_EQ(RES_conv_data(c.text, nullptr, CV_draw), 1);
        std::vector<int> got;
        for (int i = 0; i < DRAW_NUM; i++) got.push_back(FLAG_getplot(i));
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(ResConvert, StateKindsWithoutTextDoNothing)
{
    FLAG_set(FL_plot_type, 5);
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_plot_type), 0);
    EXPECT_EQ(FLAG_get(FL_plot_type), 5);
}

TEST(ResConvert, ForcedHourForms)
{
    const int M = MISSING;
    struct Case {
        // Plain digits are read in pairs from the right as hour, day, month, so "1230" is day 12
        // and hour 30, not half past twelve, and the hour is not range checked. After '#' the
        // digits run from the left: four for the year, then pairs down to the minute.
        const char *text;
        // A minus sign belongs to the hour, but with no hour or a zero hour it passes to the
        // minutes, because -0 could not carry it. Both "-:30" and "-0:30" give minute -30 and
        // leave the hour missing.
        int year, month, day, hour, min;
    } cases[] = {
        {"12",            M,    M,  M,  12, M},
        {"1230",          M,    M,  12, 30, M},
        {"512",           M,    M,  5,  12, M},
        {"010512",        M,    1,  5,  12, M},
        {"3d12:30",       M,    M,  3,  12, 30},
        {":30",           M,    M,  M,  M,  30},
        {"-:30",          M,    M,  M,  M,  -30},
        {"-0:30",         M,    M,  M,  M,  -30},
        {"-6",            M,    M,  M,  -6, M},
        {"6:15",          M,    M,  M,  6,  15},
        {"#202401051230", 2024, 1,  5,  12, 30},
        {"#20240105",     2024, 1,  5,  M,  M},
        {"#2024",         2024, M,  M,  M,  M},
        {"#",             M,    M,  M,  M,  M},
        {"#2024010",      2024, 1,  0,  M,  M},   // a last part of one digit
        {"",              M,    M,  M,  M,  M},
        {"3d",            M,    M,  3,  M,  M},
        // refused: no part is forced
        {"12x",           M,    M,  M,  M,  M},
        {"1a",            M,    M,  M,  M,  M},
        {"01o512",        M,    M,  M,  M,  M},
        {"6:1S",          M,    M,  M,  M,  M},
        {"6:",            M,    M,  M,  M,  M},
        {"3d1x",          M,    M,  M,  M,  M},
        {"d12",           M,    M,  M,  M,  M},
        {":3O",           M,    M,  M,  M,  M},
        {"#2024O1",       M,    M,  M,  M,  M},
        {"#2024010512300",M,    M,  M,  M,  M},
    };
    for (const Case &c : cases) {
        // Without this reset, parts forced by the previous case would remain and hide a refusal,
        // which has to leave every part MISSING.
        FILE_reset_time();
        EXPECT_EQ(RES_conv_data(c.text, nullptr, CV_hour), 1);
        Date d{};
        FILE_get_time(&d);
        EXPECT_EQ(d.year, c.year) << c.text;
        EXPECT_EQ(d.month, c.month) << c.text;
        EXPECT_EQ(d.day, c.day) << c.text;
        EXPECT_EQ(d.hour, c.hour) << c.text;
        EXPECT_EQ(d.min, c.min) << c.text;
    }
}

// ---- Option table ----

TEST(ResTable, DravikTableHas62KeyedRowsAndOnePositional)
{
    int keyed = 0;
    for (const res_type *r = RES_dravik_keyed; *r != RES_null; r++, keyed++) {
        RES_defobj row;
        // RES_enter prints the number of a value that has no row, so empty output proves that the
        // row exists.
        CaptureStdout();
        EXPECT_EQ(RES_enter(&row, *r), 1);
        EXPECT_EQ(GetCapturedStdout(), "") << *r;
        EXPECT_STRNE(row.def, "") << *r;
        // Position 0 marks a row that is given by its key. The file names checked below are
        // positional and report 10.
        EXPECT_EQ(RES_row_position(&row), 0) << row.def;
        EXPECT_EQ(row.out, nullptr);
        EXPECT_EQ(row.num, nullptr);
    }
    EXPECT_EQ(keyed, 62);
    EXPECT_EQ(RES_dravik_positional[1], RES_null);
    RES_defobj row;
    RES_enter(&row, RES_dravik_positional[0]);
    EXPECT_STREQ(row.def, "filename");
    EXPECT_STREQ(row.env, "zemfilename");
    EXPECT_EQ(RES_row_position(&row), 10);
    EXPECT_EQ(row.cvt, CV_strings);
}

TEST(ResTable, SelectedRows)
{
    struct Case {
        res_type res{};
        // Two values may share a resource and differ in how it is given: RES_command and
        // RES_commands both fill "command", one with cmd "10" and CV_strings, the other with "cd"
        // and CV_string.
        const char *def, *env, *cmd;
        DEF_convert cvt{};
    } cases[] = {
        {RES_background,  "background",  "zemback",      "bg",  CV_string},
        {RES_command,     "command",     "zemcommand",   "10",  CV_strings},
        {RES_commands,    "command",     "zemcommand",   "cd",  CV_string},
        {RES_filename,    "filename",    "zemfilename",  "1",   CV_strcpy},
        {RES_in_files,    "in_file",     "zeminfile",    "if",  CV_string},
        {RES_inputg,      "input",       "zemin",        "inp", CV_string},
        {RES_values,      "value",       "zemvalue",     "10",  CV_strings},
        {RES_grid_type,   "grid_type",   "zemgridtype",  "gt",  CV_int},
        {RES_window_num,  "window_num",  "zemwindownum", "wn",  CV_int},
        {RES_sat_path,    "sat_path",    "zemsat",       "sp",  CV_path},
        {RES_message,     "message",     "zemmess",      "me",  CV_mess},
        {RES_current,     "current",     "zemcurrent",   "cu",  CV_current},
        {RES_region,      "region",      "zemregion",    "re",  CV_region},
    };
    for (const Case &c : cases) {
        RES_defobj row;
        RES_enter(&row, c.res);
        EXPECT_STREQ(row.def, c.def);
        EXPECT_STREQ(row.env, c.env) << c.def;
        EXPECT_STREQ(row.cmd, c.cmd) << c.def;
        EXPECT_EQ(row.cvt, c.cvt) << c.def;
    }
}

TEST(ResTable, EveryValueHasARowOrPrintsItsNumber)
{
    int rows = 0, without = 0;
    // The loop relies on RES_sat_path being the last value. A value added after it would not be
    // checked, and one added before it changes one of the two totals.
    for (int v = 1; v <= RES_sat_path; v++) {
        RES_defobj row;
        CaptureStdout();
        RES_enter(&row, static_cast<res_type>(v));
        std::string out = GetCapturedStdout();
        // An empty def is how RES_enter marks a value without a row.
        if (row.def[0]) {
            rows++;
            EXPECT_EQ(out, "");
        } else {
            without++;
            EXPECT_EQ(out, std::to_string(v) + "\n");
        }
    }
    // The totals add up to 89 + 25 = 114, which is also the number of values the loop visits.
    EXPECT_EQ(rows, 89);
    EXPECT_EQ(without, 25);

    RES_defobj row;
    CaptureStdout();
    RES_enter(&row, RES_age);
    EXPECT_EQ(GetCapturedStdout(), "1\n");
    EXPECT_STREQ(row.def, "");
}

TEST(ResHelp, ItemLayouts)
{
    struct Case {
        res_type res{};
        // The option and its argument are padded to 13 characters, as in " -gn number  ". A longer
        // head is followed either by two blanks or by a new line indented by 13.
        const char *text;
    } cases[] = {
        {RES_batch, " -ba         Run program in batch mode\n"},
        {RES_grid_type, " -gn number  Specific grid type (number) to use\n"},
        {RES_color_hodo, " -coh dclr,sclr,hclr  Hodograph colors\n"},
        {RES_message, " -me level   Message level to be displayed:\n"
                      "               none,print,error,warn,mess,out1,*out2,out3,out4,debug\n"},
        {RES_object_param, " -oa smooth[,radinf,pass,conv,min]\n"
                           "             Objective analysis parameters\n"},
        {RES_region, " -re region or [proj],clat,clon[,nx,ny][,dx,dy]\n"
                     "             Region to be used for plotting and gridding\n"
                     "               region=predefined region:\n"
                     "                  us,ne,at,se,mw,sp,nw,sw,etc\n"
                     "               proj=projection, clat=central latitude, clon=central longitude,\n"
                     "               nx,ny=number of gridpoints and dx,dy=grid spacing\n"
                     "               us,ne,at,se,mw,sp,nw,sw,var\n"},
        {RES_values, " val1 val2 ...  Input values:\n"},
        {RES_age, "1\n"},
    };
    for (const Case &c : cases) {
        CaptureStdout();
        // The result is 1 even for RES_age, which has no row and prints only its number.
        EXPECT_EQ(RES_help_item(c.res), 1);
        EXPECT_EQ(GetCapturedStdout(), c.text);
    }
}

TEST(ResHelp, DravikHelpMatchesTheExpectedText)
{
    std::string expected = zemtest::read_file(zemtest::fixture("core/dravik_help.txt"));
    ASSERT_FALSE(expected.empty());
    size_t at = expected.find("VERSION");
    ASSERT_NE(at, std::string::npos);
    // The fixture holds a placeholder of 7 letters, so it need not change with each version. Only
    // its first occurrence is replaced.
    expected.replace(at, 7, ZEM_version());

    CaptureStdout();
    EXPECT_EQ(RES_help_print("dravik", RES_dravik_keyed, RES_dravik_positional), 1);
    std::string got = GetCapturedStdout();

    // Line by line, so a difference names its line.
    std::vector<std::string> want_lines, got_lines;
    // Both texts go through the same splitting loop, and the address of the string decides which
    // list receives the lines.
    for (auto *pair : {&expected, &got}) {
        std::vector<std::string> &lines = pair == &expected ? want_lines : got_lines;
        size_t start = 0, nl;
        while ((nl = pair->find('\n', start)) != std::string::npos) {
            lines.push_back(pair->substr(start, nl - start));
            start = nl + 1;
        }
        // After the loop, start lies just past the last newline. For "a\nb" it is 2 while the size
        // is 3, so an unfinished last line, which the loop would drop, is still reported.
        EXPECT_EQ(start, pair->size()) << "text ends without a newline";
    }
    // This has to stop the test on a mismatch, because the loop below indexes got_lines by the
    // length of want_lines.
    ASSERT_EQ(got_lines.size(), want_lines.size());
    for (size_t i = 0; i < want_lines.size(); i++) EXPECT_EQ(got_lines[i], want_lines[i]) << "line " << i + 1;
}
