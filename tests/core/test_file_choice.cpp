// Current and latest files (FILE_set_current) and the choice of the
// program's input file (FILE_get_file, FILE_get_file_only).
#include <gtest/gtest.h>
#include "core/child_run.h"
#include "testutil.h"
#include "zem.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A folder of grid files named by the template %G/%y%m%d%h.grb, with
// grid_path pointing at it and the clock fixed by zemcurtime.
std::string grid_folder(const char *clock = "#202405101420",
                        const std::string &tmpl = "%G/%y%m%d%h.grb")
{
    std::string dir = zemtest::enter_scratch_dir();
    if (dir.empty()) return dir;
    zemtest::write_file(dir + "/24051012.grb", "GRIB data 12");
    zemtest::write_file(dir + "/24051006.grb", "");
    zemtest::write_file(dir + "/24051003.grb", "GRIB data 03");
    RES_put("grid_path", dir.c_str());
    setenv("zemcurtime", clock, 1);
    std::string at = "@" + tmpl;
    std::vector<char> name(at.begin(), at.end());
    name.push_back('\0');
    FILE_set_name(name.data());
    return dir;
}

std::string current(const char *req, long *secs = nullptr)
{
    char out[FILE_NAME_LEN] = "";
    long t = FILE_set_current(req, out);
    if (secs) *secs = t;
    return out;
}

long secs_of(int y, int mo, int d, int h, int mi)
{
    Date date = {y, mo, d, MISSING, MISSING, h, mi, 0};
    return DATE_num_sec(&date);
}

struct Outcome {
    int status;       // exit status; 100 + result when the choice returned
    std::string out;  // standard output and error together
};

// Runs body in a child process with the given standard input, and
// collects its exit status and everything it printed.
Outcome in_child(const std::function<int()> &body, const std::string &input)
{
    zemtest::ChildResult r = zemtest::run_in_child(input, [&body] { return std::to_string(body()); });
    return {r.result.empty() ? r.status : 100 + std::stoi(r.result), r.out + r.err};
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

} // namespace

TEST(CurrentFile, LatestSkipsMissingAndEmptyFiles)
{
    std::string dir = grid_folder();
    ASSERT_FALSE(dir.empty());
    long t = 0;
    EXPECT_EQ(current("la", &t), dir + "/24051012.grb");
    EXPECT_EQ(t, secs_of(2024, 5, 10, 12, 0));
    EXPECT_EQ(current(nullptr), dir + "/24051012.grb");
    Date d{};
    FILE_get_date(&d);
    EXPECT_EQ(d.hour, 12);
    // The 06 h file is empty and never accepted.
    EXPECT_EQ(current("-6la"), dir + "/24051003.grb");
}

TEST(CurrentFile, RequestsAndOffsets)
{
    std::string dir = grid_folder();
    ASSERT_FALSE(dir.empty());
    struct { const char *req; const char *name; } rows[] = {
        {"", "24051014.grb"},
        {"-6", "24051008.grb"},
        {"6", "24051008.grb"},
        {"+1d", "24051114.grb"},
        {"-1d2", "24050912.grb"},
        {"-1:30", "24051012.grb"},
        {"la-12", "24051000.grb"},
        {"la+1", "24051013.grb"},
        {"la#0", "24051014.grb"},
        {"La#2", "24051012.grb"},   // two candidates fail: the name one step beyond
        {"#2023030112", "23030112.grb"},
        {"#2023030112-6", "23030106.grb"},
        {"#2024051008la#3", "24051005.grb"},
    };
    for (const auto &r : rows) EXPECT_EQ(current(r.req), dir + "/" + r.name) << r.req;
}

TEST(CurrentFile, ClockStepsFollowTheTemplateCount)
{
    std::string dir = grid_folder("#202405101420", "%G/%y%m%d%3h.grb");
    ASSERT_FALSE(dir.empty());
    long t = 0;
    EXPECT_EQ(current("la", &t), dir + "/24051012.grb");
    EXPECT_EQ(FILE_get_late_off(), 3 * 3600);
    EXPECT_EQ(t, secs_of(2024, 5, 10, 12, 0));
    EXPECT_EQ(current("-1d"), dir + "/24050912.grb");  // the answer cu-1d
}

TEST(CurrentFile, ClockComesFromZemcurtimeOrTheSystem)
{
    std::string dir = grid_folder("#2023030112");
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(current(""), dir + "/23030112.grb");
    setenv("zemcurtime", "2023030106", 1);
    EXPECT_EQ(current(""), dir + "/23030106.grb");
    unsetenv("zemcurtime");
    long t = 0;
    current("la#0", &t);
    long now = static_cast<long>(time(nullptr));
    EXPECT_LE(t, now);
    EXPECT_GT(t, now - 3600 - 5);
}

TEST(CurrentFile, ForcedPartsPullTheClockBack)
{
    std::string dir = grid_folder("#202405100820");
    ASSERT_FALSE(dir.empty());
    struct { Date forced; const char *name; } rows[] = {
        {{MISSING, MISSING, MISSING, MISSING, MISSING, 12, MISSING, 0}, "24050912.grb"},
        {{MISSING, MISSING, MISSING, MISSING, MISSING, 6, MISSING, 0}, "24051006.grb"},
        {{MISSING, MISSING, 15, MISSING, MISSING, MISSING, MISSING, 0}, "24041508.grb"},
        {{MISSING, 7, MISSING, MISSING, MISSING, MISSING, MISSING, 0}, "23071008.grb"},
        {{MISSING, 5, 10, MISSING, MISSING, MISSING, MISSING, 0}, "24051008.grb"},
    };
    for (const auto &r : rows) {
        FILE_set_time(&r.forced);
        EXPECT_EQ(current(""), dir + "/" + r.name) << r.name;
    }
}

TEST(CurrentFile, MinimumSizes)
{
    std::string dir = grid_folder();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file(dir + "/name_conv", "big %G/%y%m%d%h.grb - 100\n");
    RES_put("file_path", dir.c_str());
    char name[] = "big";
    ASSERT_EQ(FILE_set_name(name), 1);
    // 12 bytes are too few for the convention: the search runs out.
    EXPECT_EQ(current("la#5"), dir + "/24051009.grb");
    FILE_set_min_size(5);
    EXPECT_EQ(current("la#5"), dir + "/24051012.grb");
}

TEST(CurrentFile, TemplateWithoutTimeCodesTriesOneCandidate)
{
    std::string dir = grid_folder("#202405101420", "%G/fixed.grb");
    ASSERT_FALSE(dir.empty());
    long t = 0;
    EXPECT_EQ(current("la", &t), dir + "/fixed.grb");
    EXPECT_EQ(FILE_get_late_off(), MISSING);
    EXPECT_EQ(t, secs_of(2024, 5, 10, 14, 20));
}

TEST(CurrentFile, MatchingHandsRequestsOn)
{
    std::string dir = grid_folder();
    ASSERT_FALSE(dir.empty());
    struct { const char *typed; const char *name; } rows[] = {
        {"cu-2", "24051012.grb"}, {"la", "24051012.grb"}, {"LA#1", "24051013.grb"},
        {"#2024051006", "24051006.grb"},
    };
    for (const auto &r : rows) {
        char out[FILE_NAME_LEN];
        testing::internal::CaptureStdout();
        FILE_set_file(r.typed, out);
        std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string(out), dir + "/" + r.name) << r.typed;
        EXPECT_EQ(shown, "Current filename: " + dir + "/" + r.name + "\n") << r.typed;
    }
}

TEST(FileDate, AllZeroBeforeAnyName)
{
    Date d{};
    std::memset(&d, 0x55, sizeof d);
    FILE_get_date(&d);
    Date zero = {};
    EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0);
}

// The input-file choice, each row in a process of its own with the clock
// at 2024-05-10 14 h and a folder holding a non-empty 12 h file and an
// empty 06 h file.
TEST(InputFileChoice, AcceptanceTable)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file(dir + "/24051012.grb", "GRIB data 12");
    zemtest::write_file(dir + "/24051006.grb", "");
    const std::string f12 = dir + "/24051012.grb";

    struct Row {
        const char *what;
        const char *current;    // resource current, or null
        bool batch;
        const char *filename;   // positional names, or null
        const char *input;      // answers on standard input
        int status;             // exit status, 101 chose an existing file
        std::vector<std::string> shown;
        size_t not_found;       // "File not found" lines
    };
    const Row rows[] = {
        {"-cu la", "la", false, nullptr, "", 101, {"Current filename: " + f12}, 0},
        {"batch", nullptr, true, nullptr, "", 101, {"Current filename: " + f12}, 0},
        {"-cu without value", "", false, nullptr, "", 10,
         {"File not found: " + dir + "/24051014.grb"}, 1},
        {"four wrong answers", nullptr, false, nullptr, "a\nb\nc\nd\ne\n", 10,
         {"List of available files:", "Enter the grid filename: ", "24051012.grb"}, 4},
        {"exit", nullptr, false, nullptr, "exit\n", 0, {}, 0},
        {"positional list", nullptr, false, "list", "", 0, {"24051012.grb", "24051006.grb"}, 0},
        {"answer by date", nullptr, false, nullptr, "24051012\n", 101, {"DATE 2024 5 10 12 " + f12}, 0},
        {"answer cu-2", nullptr, false, nullptr, "cu-2\n", 101, {"Current filename: " + f12}, 0},
        {"answer CU-2", nullptr, false, nullptr, "CU-2\n", 101, {"Current filename: " + f12}, 0},
        {"answer LA", nullptr, false, nullptr, "LA\n", 101, {"Current filename: " + f12}, 0},
        {"answer # and a date", nullptr, false, nullptr, "#2024051012\n", 101,
         {"Current filename: " + f12, "DATE 2024 5 10 12"}, 0},
        {"answer # and a missing date", nullptr, false, nullptr, "#2024051013\nexit\n", 0,
         {"File not found: " + dir + "/24051013.grb"}, 1},
        {"positional name", nullptr, false, "24051012", "", 101, {"DATE 2024 5 10 12 " + f12}, 0},
        {"positional missing name", nullptr, false, "24051013", "", 100, {}, 0},
        // An empty answer names nothing and counts; it never selects
        // standard input.
        {"empty answers", nullptr, false, nullptr, "\n\n\n\n24051012\n", 10, {}, 0},
        {"empty then name", nullptr, false, nullptr, "\n24051012\n", 101, {"DATE 2024 5 10 12"}, 0},
        // "list" shows the files again and is not an answer.
        {"list first", nullptr, false, nullptr, "list\na\nb\nc\n24051012\n", 101,
         {"DATE 2024 5 10 12"}, 3},
        {"explicit standard input", nullptr, false, nullptr, "-\n", 101, {"DATE -9999 -9999 -9999 -9999 -"}, 0},
    };
    for (const Row &r : rows) {
        Outcome o = in_child([&]() {
            RES_put("grid_path", dir.c_str());
            setenv("zemcurtime", "#2024051014", 1);
            char tmpl[] = "@%G/%y%m%d%h.grb";
            FILE_set_name(tmpl);
            if (r.current) RES_put("current", r.current);
            if (r.filename) RES_put("filename", r.filename);
            FLAG_set_batch(r.batch ? 1 : 0);
            char out[FILE_NAME_LEN] = "";
            int result = FILE_get_file("Enter the grid filename: ", out);
            Date d{};
            FILE_get_date(&d);
            std::printf("DATE %d %d %d %d %s\n", d.year, d.month, d.day, d.hour, out);
            return result;
        }, r.input);
        EXPECT_EQ(o.status, r.status) << r.what << "\n" << o.out;
        for (const std::string &s : r.shown)
            EXPECT_NE(o.out.find(s), std::string::npos) << r.what << ": " << s << "\n" << o.out;
        EXPECT_EQ(count_of(o.out, "File not found: "), r.not_found) << r.what << "\n" << o.out;
    }
}

TEST(InputFileChoice, OnlyVariantNeverEndsTheProgramForMissingFiles)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file(dir + "/24051012.grb", "GRIB data 12");
    struct { const char *what; const char *current; const char *input; int status; } rows[] = {
        {"current missing", "", "", 100},
        {"current found", "la", "", 101},
        {"one wrong answer", nullptr, "nope\n24051012\n", 100},
        {"one right answer", nullptr, "24051012\n", 101},
        {"list then answer", nullptr, "list\n24051012\n", 101},
        {"empty answer", nullptr, "\n", 100},
        {"exit", nullptr, "exit\n", 0},
    };
    for (const auto &r : rows) {
        Outcome o = in_child([&]() {
            RES_put("grid_path", dir.c_str());
            setenv("zemcurtime", "#2024051014", 1);
            char tmpl[] = "@%G/%y%m%d%h.grb";
            FILE_set_name(tmpl);
            if (r.current) RES_put("current", r.current);
            return FILE_get_file_only("Enter the grid filename: ", nullptr);
        }, r.input);
        EXPECT_EQ(o.status, r.status) << r.what << "\n" << o.out;
        EXPECT_EQ(o.out.find("File not found"), std::string::npos) << r.what << "\n" << o.out;
    }
}

// Names typed for the input file under the model convention of the shipped
// tables (grib_gfs: %G/%e_%y%m%d%h.grb), each row in a process of its own
// in a folder holding real-world names; grid_path is another folder.  A
// name that exists as typed opens as typed and takes a date only when its
// name carries one; other names are completed by the convention when it
// fits them and otherwise stay as typed.
TEST(InputFileChoice, NamedFilesOpenAsNamed)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    const std::string grids = dir + "/grids";
    std::filesystem::create_directories(grids);
    std::filesystem::create_directories(dir + "/sub");
    for (const char *name : {"eta.grb", "gfs.t12z.pgrbf120.2p5deg.grib2", "gfs_11011012.grb",
                             "sub/gfs_04120812.grb", "sub/eta.grb"})
        zemtest::write_file(dir + "/" + name, "GRIB");
    zemtest::write_file(grids + "/gfs_11011013.grb", "GRIB");

    struct Row {
        const char *typed;      // positional name, or the answer when prompt
        bool prompt;            // typed at the question instead
        int status;             // 101: an existing file was chosen, 100: a missing name
        std::string chosen;     // the chosen name
        const char *date;       // year month day hour of the file date
    };
    const Row rows[] = {
        {"eta.grb", false, 101, "eta.grb", "-9999 -9999 -9999 -9999"},
        {"eta.grb", true, 101, "eta.grb", "-9999 -9999 -9999 -9999"},
        {"./eta.grb", false, 101, "./eta.grb", "-9999 -9999 -9999 -9999"},
        {"sub/eta.grb", false, 101, "sub/eta.grb", "-9999 -9999 -9999 -9999"},
        {"../sub/eta.grb", true, 101, "../sub/eta.grb", "-9999 -9999 -9999 -9999"},
        {"gfs.t12z.pgrbf120.2p5deg.grib2", false, 101, "gfs.t12z.pgrbf120.2p5deg.grib2",
         "-9999 -9999 -9999 -9999"},
        // the convention's names carry their date wherever they stand
        {"gfs_11011012.grb", false, 101, "gfs_11011012.grb", "2011 1 10 12"},
        {"sub/gfs_04120812.grb", true, 101, "sub/gfs_04120812.grb", "2004 12 8 12"},
        // a date suffix dates a name that carries none
        {"eta.grb#2004120812", false, 101, "eta.grb", "2004 12 8 12"},
        // names that do not exist as typed: the convention completes them
        {"gfs_11011013", false, 101, grids + "/gfs_11011013.grb", "2011 1 10 13"},
        {"gfs_11011013.grb", true, 101, grids + "/gfs_11011013.grb", "2011 1 10 13"},
        {"#2011011013", false, 101, grids + "/gfs_11011013.grb", "2011 1 10 13"},
        // or leave them as typed when it does not fit them
        {"missing.grb", false, 100, "missing.grb", "-9999 -9999 -9999 -9999"},
        {"/nowhere/eta.grb", false, 100, "/nowhere/eta.grb", "-9999 -9999 -9999 -9999"},
        {"11011013", false, 100, "11011013", "-9999 -9999 -9999 -9999"},
    };
    for (const Row &r : rows) {
        const std::string where = dir + (std::strncmp(r.typed, "../", 3) == 0 ? "/grids" : "");
        Outcome o = in_child([&]() {
            if (chdir(where.c_str()) != 0) return 90;
            RES_put("file_path", ZEM_DATA_DIR);
            RES_put("grid_path", grids.c_str());
            char type[] = "grib_gfs";
            FILE_set_name(type);
            if (!r.prompt) RES_put("filename", r.typed);
            char out[FILE_NAME_LEN] = "";
            int result = FILE_get_file("Enter the grid filename: ", out);
            Date d{};
            FILE_get_date(&d);
            std::printf("\nDATE %d %d %d %d\nNAME %s\n", d.year, d.month, d.day, d.hour, out);
            return result;
        }, r.prompt ? std::string(r.typed) + "\n" : "");
        EXPECT_EQ(o.status, r.status) << r.typed << "\n" << o.out;
        EXPECT_NE(o.out.find("\nNAME " + r.chosen + "\n"), std::string::npos) << r.typed << "\n" << o.out;
        EXPECT_NE(o.out.find(std::string("\nDATE ") + r.date + "\n"), std::string::npos) << r.typed << "\n" << o.out;
    }
}
