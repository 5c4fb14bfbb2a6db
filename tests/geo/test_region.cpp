// Region file and region prompts: the menu read from a region file, the
// search for one region, the listing, region items of domain strings, the
// configured domain resources and the interactive region prompt.
#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include "zem.h"
#include "testutil.h"
#include "domain_fixture.h"
#include "../core/child_run.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

// A region file of every line kind the readers meet.
const char *const REGIONS =
    "# comment line\n"
    "us     Contiguous_US          1 ll,40,-95,61,31,1,1\n"
    "hid    Hidden_region          0 ps,60,0,25,17,1.5\n"
    "nc     A_long_description_cut_here 2 lamb:35:-80:30:60,35,-80,25,17,0.5,0.5\n"
    "south  Southern_Ocean         1 ps,-60,140\r\n"
    "\n"
    "after  After_the_blank        1 40,-100\n";

// Makes a scratch directory with zem.reg holding text and points
// file_path at it.
std::string region_dir(const std::string &text)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/zem.reg", text);
    RES_put("file_path", dir.c_str());
    return dir;
}

std::string search(const char *file, const char *name, int *found)
{
    char domstr[DOM_STR_LEN] = "unset";
    *found = DOM_search_file(file, name, domstr);
    return *found ? domstr : "";
}

} // namespace

TEST(RegionFile, MenuTakesShownRegionsWithBlanksForUnderscores)
{
    EXPECT_STREQ(DOM_get_region_name(1), "Contiguous US");  // built in
    EXPECT_STREQ(DOM_get_region_name(9), "Variable");
    region_dir(REGIONS);
    EXPECT_EQ(DOM_read_menu("zem.reg"), 1);
    const char *names[] = {"Return to previous menu", "Contiguous US", "A long description c", "Southern Ocean",
                           "After the blank", nullptr};
    for (int i = 0; i < 6; i++) {
        if (names[i]) EXPECT_STREQ(DOM_get_region_name(i), names[i]) << i;
        else EXPECT_EQ(DOM_get_region_name(i), nullptr) << i;
    }
    EXPECT_EQ(DOM_get_region_name(23), nullptr);
    EXPECT_EQ(DOM_get_region_name(-1), nullptr);
}

TEST(RegionFile, MissingFileEmptiesTheBuiltInRowsAndMoreThanNineteenAreCut)
{
    zemtest::enter_scratch_dir();
    EXPECT_EQ(DOM_read_menu("zem.reg"), 0);
    EXPECT_EQ(DOM_get_region_name(1), nullptr);
    EXPECT_STREQ(DOM_get_region_name(0), "Return to previous menu");

    std::string many;
    for (int i = 1; i <= 25; i++) many += zemtest::cat("r", std::to_string(i), " Region_", std::to_string(i), " 1 40,-100\n");
    region_dir(many);
    EXPECT_EQ(DOM_read_menu("zem.reg"), 1);
    EXPECT_STREQ(DOM_get_region_name(19), "Region 19");
    EXPECT_EQ(DOM_get_region_name(20), nullptr);
}

TEST(RegionFile, SearchByNameFirstLineBlankLinesAndBareDomainLines)
{
    region_dir(REGIONS);
    struct Case {
        const char *name;
        int found;
        const char *domstr;
    } cases[] = {
        {"US",     1, "ll,40,-95,61,31,1,1"},
        {"hid",    1, "ps,60,0,25,17,1.5"},   // hidden from the menu, still found
        {"nc",     1, "lamb:35:-80:30:60,35,-80,25,17,0.5,0.5"},
        {"south",  1, "ps,-60,140"},          // carriage return dropped
        {"after",  0, ""},                    // behind the blank line
        {"u",      0, ""},                    // whole words only
        {nullptr,  1, "ll,40,-95,61,31,1,1"}, // the first usable line
    };
    for (const Case &c : cases) {
        int found = 0;
        EXPECT_EQ(search("zem.reg", c.name, &found), c.domstr) << (c.name ? c.name : "(first)");
        EXPECT_EQ(found, c.found) << (c.name ? c.name : "(first)");
    }

    // a line without a domain string answers for any name
    region_dir("us Contiguous_US 1 40,-100\nlonely\nne New_England 1 42,-76\n");
    int found = 0;
    EXPECT_EQ(search("zem.reg", "ne", &found), "lonely");
    EXPECT_EQ(search("zem.reg", "us", &found), "40,-100");
    EXPECT_EQ(search("nosuch.reg", "us", &found), "");
    EXPECT_EQ(found, 0);

    // a domain string that does not fit is refused rather than cut
    const std::string dir = region_dir("big Big 1 " + std::string(90, '1') + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(search("zem.reg", "big", &found), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DOM_search_file: " + dir + "/zem.reg: line 1: Domain string longer than 79 characters\n");
}

// A region line holds a domain string alone or its four words, the
// display number wholly a number: a line cut before its domain string
// (which the search would take as the domain string "cut"), one with a
// blank put into its description or domain string, a display number
// garbled or a NUL byte is named with the file and its line wherever the
// file is read, and passed over; the lines after it are read, and the run
// ends with the damaged-input status.
TEST(RegionFile, DamagedLinesAreNamedAndPassedOver)
{
    const std::string dir = region_dir(std::string("# regions\n"
                                                   "cut    Cut_short              1\n"
                                                   "two    Two words              1 40,-100\n"
                                                   "dom    Split_domain           1 40,-100 ,25,17\n"
                                                   "shown  Display_garbled        1x 40,-100\n"
                                                   "nul    With_a_NUL             1 40") +
                                       '\0' + ",-100\nok     Whole_region           1 ll,40,-95,61,31,1,1\n");
    const auto said = [&dir](const char *func) {
        const std::string named = zemtest::cat(func, ": ", dir, "/zem.reg: line ");
        return named + "2: Line of 3 fields, not 4\n" + named + "3: Line of 5 fields, not 4\n" + named +
               "4: Line of 5 fields, not 4\n" + named + "5: Not a whole number: \"1x\"\n" + named +
               "6: NUL byte in the line\n";
    };
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        int found = 0;
        std::string out = search("zem.reg", "ok", &found) + "|" + search("zem.reg", "cut", &found) + "|";
        DOM_read_menu("zem.reg");
        out += DOM_get_region_name(1);
        std::printf("%s\n", out.c_str());
        ZEM_exit(0);
    });
    EXPECT_EQ(r.out, "ll,40,-95,61,31,1,1||Whole region\n");
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    EXPECT_EQ(r.err, said("DOM_search_file") + said("DOM_search_file") + said("DOM_read_menu"));
}

TEST(RegionFile, ListingShowsAbbreviationsAndDescriptions)
{
    region_dir("# comment\nus Contiguous_US 1 40,-100\nbare\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(DOM_print_file("zem.reg"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Abbr    Description\n"
              "us       Contiguous_US                                     \n"
              "bare                                                       \n");
}

TEST(RegionFile, RegionItemsOfDomainStrings)
{
    std::string dir = region_dir(REGIONS);
    zemtest::write_file(dir + "/other.reg", "one First 1 merc,10,20\ntwo Second 0 xy,0,0,10,10\n");
    struct Case {
        const char *text;
        int result;
        Domain want{};
    } cases[] = {
        {"us",             2, make_domain(2, 40, -95, 61, 31, 1, 1)},      // the file before the built-in
        {"SW",             2, [] {                                          // built in when not in the file
             Domain d = make_domain(1, 37, -112, 25, 17, 1, 1);
             d.plon = -112;
             return d;
         }()},
        {"other.reg:two",  2, make_domain(20, 0, 0, 25, 17, 10, 10)},
        {"fi:other.reg",   2, make_domain(3, 10, 20, 25, 17, 1.2f, 1.2f)},
        {"other.reg:",     2, make_domain(MISSING, M, M, MISSING, MISSING, M, M)},  // loads the menu
    };
    for (const Case &c : cases) {
        Domain d{};
        EXPECT_EQ(DOM_decode(c.text, &d), c.result) << c.text;
        EXPECT_EQ(DOM_comp(&d, const_cast<Domain *>(&c.want)), 1) << c.text;
    }
    EXPECT_STREQ(DOM_get_region_name(1), "First");
    EXPECT_EQ(DOM_get_region_name(2), nullptr);

    // regions found nowhere are invalid, not half-filled domains
    for (const char *text : {"nosuch", "other.reg:three", "fi:missing.reg", "missing.reg:"}) {
        Domain d{};
        testing::internal::CaptureStderr();
        EXPECT_EQ(DOM_decode(text, &d), -1) << text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "DOM_decode: Invalid plot domain\n") << text;
        EXPECT_EQ(d.proj, MISSING) << text;
        EXPECT_EQ(d.nx, MISSING) << text;
    }
}

TEST(RegionFile, RegionsNamingEachOtherEndInsteadOfLooping)
{
    region_dir("aa A 1 bb\nbb B 1 aa\nus Self 1 us\nloop Loop 1 fi:zem.reg\n");
    Domain d{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(DOM_decode("aa", &d), -1);
    EXPECT_EQ(DOM_decode("loop", &d), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nested too deep"), std::string::npos);
    // a region whose domain string is its own name is the built-in one
    EXPECT_EQ(DOM_decode("us", &d), 2);
    EXPECT_EQ(d.clat, 39);
    EXPECT_EQ(d.dx, 2.3f);
}

TEST(RegionFile, PipeAndStandardStreamNamesAreNotOpened)
{
    std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    Domain d{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(DOM_decode("fi:|touch made_by_pipe", &d), -1);
    EXPECT_EQ(DOM_decode("-:us", &d), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(dir + "/made_by_pipe"));
    int found = 0;
    EXPECT_EQ(search("|echo 40,-100", nullptr, &found), "");
}

// A file a domain string names (a region file, a station database) is
// read only when it is a regular file: a device would read for ever and a
// named pipe with no writer would hold the open.  Each is refused at once,
// named, and the domain is invalid.
TEST(RegionFile, NamedFilesThatAreNoRegularFilesAreRefused)
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
    struct Case {
        const char *text;
        const char *said;   // the refusal (DIR the scratch folder), before "Invalid plot domain"
    } cases[] = {
        {"fi:/dev/zero",        "DOM_search_file: Region file /dev/zero is not read: it is not a regular file\n"},
        {"fi:fifo",             "DOM_search_file: Region file DIR/fifo is not read: it is not a regular file\n"},
        {"fifo:mw",             "DOM_search_file: Region file DIR/fifo is not read: it is not a regular file\n"},
        {"fifo:",               "DOM_read_menu: Region file DIR/fifo is not read: it is not a regular file\n"},
        {"fi:folder",           "DOM_search_file: Region file DIR/folder is not read: it is not a regular file\n"},
        {"id:/dev/zero:KORD",   "CTY_open_file: Database file /dev/zero is not read: it is not a regular file\n"},
        {"id:fifo:KORD",        "CTY_open_file: Database file DIR/fifo is not read: it is not a regular file\n"},
        {"ll,id:fifo:KORD,5,5", "CTY_open_file: Database file DIR/fifo is not read: it is not a regular file\n"},
        {"id:|touch made:KORD", "DOM_decode: Station file |touch made is not read: it is not a regular file\n"},
    };
    for (const Case &c : cases) {
        zemtest::ChildResult r = zemtest::run_in_child("", [&c]() -> std::string {
            Domain d{};
            const int result = DOM_decode(c.text, &d);
            return std::to_string(result) + " " + std::to_string(d.proj);
        });
        std::string said = c.said;
        if (const size_t at = said.find("DIR"); at != std::string::npos) said.replace(at, 3, dir);
        EXPECT_EQ(r.result, "-1 -9999") << c.text;
        // the patterns a station item fits each try it
        EXPECT_TRUE(r.err.starts_with(said)) << c.text << "\n" << r.err;
        EXPECT_TRUE(r.err.ends_with("DOM_decode: Invalid plot domain\n")) << c.text << "\n" << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/made"));
}

// A data file is enough to name such a file: an own grid whose domain
// line is "fi:" and a device or a named pipe is refused as a record with
// a bad domain string, and the read ends instead of hanging.
TEST(RegionFile, GridWhoseDomainNamesNoRegularFileIsRefused)
{
    const std::string dir = zemtest::enter_scratch_dir();
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    const std::string helper = zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridread") + " -fp " +
                               zemtest::shell_word(zemtest::data_path("")) + " -gp " + zemtest::shell_word(dir);
    for (const std::string &target : {std::string("/dev/zero"), dir + "/fifo"}) {
        zemtest::write_file("t4.grd", "ZEMGRID4\n12Z 10 JAN 11\n9-FIRST\nfi:" + target + "\n1 2 3\n4 5 6\n");
        int status = 0;
        const std::string out = zemtest::run(helper + " -- t4.grd 2>&1 </dev/null", &status);
        EXPECT_NE(status, 0) << target;
        EXPECT_NE(out.find("Region file " + target + " is not read: it is not a regular file\n"), std::string::npos)
            << target << "\n" << out;
        EXPECT_NE(out.find("Bad domain string: fi:" + target), std::string::npos) << target << "\n" << out;
        EXPECT_EQ(out.find("avgnum"), std::string::npos) << target;
    }
}

TEST(RegionFile, ShippedRegionFileMatchesTheBuiltInRegions)
{
    RES_put("file_path", zemtest::source_path("data").c_str());
    for (const char *name : {"us", "ne", "at", "se", "mw", "sp", "nw", "sw"}) {
        char domstr[DOM_STR_LEN];
        ASSERT_EQ(DOM_search_file("zem.reg", name, domstr), 1) << name;
        Domain from_file{}, built_in{};
        EXPECT_EQ(DOM_decode(domstr, &from_file), 1) << domstr;
        DOM_init(&built_in);
        ASSERT_EQ(DOM_get_def_region(name, &built_in), 1) << name;
        EXPECT_EQ(DOM_comp(&from_file, &built_in), 1) << name << ": " << domstr;
    }
    EXPECT_EQ(DOM_read_menu("zem.reg"), 1);
    const char *names[] = {"Contiguous US", "New England", "Atlantic", "Southeastern", "Midwestern",
                           "Southern Plains", "Northwestern", "Southwestern", "Variable"};
    for (int i = 0; i < 9; i++) EXPECT_STREQ(DOM_get_region_name(i + 1), names[i]) << i;
    EXPECT_EQ(DOM_get_region_name(10), nullptr);
}

TEST(RegionResources, ConfiguredDomainByFlagAndGridDomainOrder)
{
    region_dir("first First 1 merc,10,20\n");
    Domain d{};
    EXPECT_EQ(DOM_get_region(&d, 1), 0);  // nothing configured
    EXPECT_EQ(DOM_get_grid_domain(&d), 0);
    EXPECT_EQ(DOM_get_region(&d, 4), 2);  // the first region of the file
    EXPECT_EQ(d.proj, 3);

    RES_put("region", "30,-90");
    RES_put("plot_domain", "ll,10,20");
    struct Case {
        int flag;
        int proj;
    } cases[] = {{1, 2}, {3, 2}, {4, 2}, {2, 1}, {0, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(DOM_get_region(&d, c.flag), 1) << c.flag;
        EXPECT_EQ(d.proj, c.proj) << c.flag;
    }
    EXPECT_EQ(DOM_get_grid_domain(&d), 1);
    EXPECT_EQ(d.clat, 30);  // region before plot_domain
    RES_put("grid_domain", "xy,0,0,5,5");
    EXPECT_EQ(DOM_get_grid_domain(&d), 1);
    EXPECT_EQ(d.proj, 20);
}

// ---- the region prompt ----

namespace {

// Runs the region prompt in a child on the given answers; the result is
// "<return value> <proj> <clat>".
zemtest::ChildResult prompt(const std::string &input, const char *regions, void (*setup)() = nullptr)
{
    return zemtest::run_in_child(input, [regions, setup] {
        if (regions) region_dir(regions);
        else RES_put("file_path", zemtest::enter_scratch_dir().c_str());
        if (setup) setup();
        Domain d{};
        DOM_init(&d);
        int r = DOM_prompt_region(&d, 1);
        return std::to_string(r) + " " + std::to_string(d.proj) + " " + std::to_string(d.clat);
    });
}

const char *const MENU_NO_FILE =
    "\n        Region Menu\n\n"
    "  0: Return to previous menu       \n"
    " -1: Exit program                  \n"
    "\n"
    "Enter the region: ";

} // namespace

TEST(RegionPrompt, WithoutARegionFileTheBuiltInRegionsStillAnswer)
{
    zemtest::ChildResult r = prompt("sw\n", nullptr);
    EXPECT_EQ(r.out, MENU_NO_FILE);
    EXPECT_EQ(r.result, "2 1 37.000000");
}

TEST(RegionPrompt, AnswersByNumberWordDomainStringBackAndExit)
{
    const char *regions = "us Contiguous_US 1 ll,40,-95,61,31,1,1\nne New_England 1 42,-76\n";
    struct Case {
        const char *input;
        int status;
        const char *result;
    } cases[] = {
        {"2\n",           0, "2 1 42.000000"},
        {"US\n",          0, "2 2 40.000000"},
        {"30,-80\n",      0, "1 1 30.000000"},
        // a domain string longer than a row's answer word is taken whole
        {"ll,40.0000000000000,-90\n", 0, "1 2 40.000000"},
        {"0\n",           0, "0 -9999 -9999.000000"},
        {"back\n",        0, "0 -9999 -9999.000000"},
        {"\n",            0, "-9999 -9999 -9999.000000"},
        {"-1\n",          0, ""},  // the exit row ends the program
    };
    for (const Case &c : cases) {
        zemtest::ChildResult r = prompt(c.input, regions);
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.result, c.result) << c.input;
        EXPECT_NE(r.out.find(" 1: Contiguous US"), std::string::npos) << c.input;
    }
}

TEST(RegionPrompt, InvalidAnswersAndListingsCountTowardsFiveTries)
{
    const char *regions = "us Contiguous_US 1 40,-100\n";
    zemtest::ChildResult r = prompt("foo,bar\nlist\nus\n", regions);
    EXPECT_EQ(r.result, "2 1 40.000000");
    EXPECT_NE(r.err.find("Invalid domain\n"), std::string::npos);
    EXPECT_NE(r.out.find(" Abbr    Description\nus       Contiguous_US"), std::string::npos);

    r = prompt("list\nnosuch\nlist\n1,2,3,4,5,6,7,8,9\nlist\nus\n", regions);
    EXPECT_EQ(r.result, "-1 -9999 -9999.000000");
}

TEST(RegionPrompt, ResourcesAnswerThePromptAndAnInvalidOneIsFatal)
{
    // a valid region resource answers without a menu, once
    zemtest::ChildResult r = prompt("", nullptr, [] { RES_put("region", "us"); });
    EXPECT_EQ(r.result, "2 1 39.000000");
    EXPECT_EQ(r.out, "");

    r = prompt("", nullptr, [] { RES_put("plot_domain", "ll,10,20"); });
    EXPECT_EQ(r.result, "1 2 10.000000");

    r = prompt("", nullptr, [] { RES_put("region", "foo,bar,baz"); });
    EXPECT_EQ(r.status, 43);
    EXPECT_EQ(r.err, "DOM_decode: Invalid plot domain\nInvalid domain: foo,bar,baz\n");

    // after a resource answered, the prompt is off; also when switched off
    r = zemtest::run_in_child("", [] {
        RES_put("region", "us");
        Domain d{};
        int first = DOM_prompt_region(&d, 1);
        int second = DOM_prompt_region(&d, 1);
        return std::to_string(first) + " " + std::to_string(second);
    });
    EXPECT_EQ(r.result, "2 0");
    r = prompt("", nullptr, [] { DOM_set_prompt_region(0); });
    EXPECT_EQ(r.result, "0 -9999 -9999.000000");
}

TEST(RegionPrompt, BatchModeTakesTheFirstRegionOfTheFile)
{
    zemtest::ChildResult r = prompt("", "hid Hidden 0 xy,0,0,1,1\nne New_England 1 42,-76\n",
                                    [] { FLAG_set(FL_batch, 1); });
    EXPECT_EQ(r.result, "2 1 42.000000");
    EXPECT_EQ(r.out, "");
    r = prompt("", nullptr, [] { FLAG_set(FL_batch, 1); });
    EXPECT_EQ(r.result, "-9999 -9999 -9999.000000");
}
