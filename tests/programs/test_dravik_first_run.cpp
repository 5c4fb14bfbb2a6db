// What a first run of dravik tells its user: a mistyped option or plot
// type is named on standard error while the run goes on as configured
// (a resource of that name; the default diagram), an image dump of a plot
// that has no window says so, and the file prompt lists the files without
// a shell complaint when none match.
#include "dravik_run.h"
#include "zem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A PostScript file without the lines that may differ between two runs of
// the same plot (its creation date and its title).
std::string plot_of(const std::string &path)
{
    std::string text = zemtest::read_file(path), out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind("%%CreationDate", 0) != 0 && line.rfind("%%Title", 0) != 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

} // namespace

TEST(DravikFirstRun, MistypedWordsAreNamedAndTheDefaultsStand)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    DravikRun skewt = run_dravik(model_args({"-ba", "-pl", "skewt", "-de", "p,skewt.ps"}), "", true, dir);
    ASSERT_EQ(skewt.status, 0) << skewt.err;
    EXPECT_EQ(skewt.err, "");
    const std::string diagram = plot_of(dir + "/skewt.ps");
    ASSERT_FALSE(diagram.empty());

    struct Case {
        std::vector<std::string> args;
        const char *file;      // the plot drawn, or null
        bool default_plot;     // the plot is the skew-T
        const char *warning;   // on standard error, or "" for none
    } cases[] = {
        {{"-pl", "emagram", "-de", "p,a.ps"}, "a.ps", true,
         "Unknown plot type: emagram (the command line), the default is used\n"},
        {{"-pl", "xyz", "-de", "p,b.ps"}, "b.ps", true, "Unknown plot type: xyz (the command line), the default is used\n"},
        {{"-pl", "EMA", "-de", "p,c.ps"}, "c.ps", false, ""},
        {{"-idd", "KORD", "-pl", "none", "-me", "out2"}, nullptr, false,
         "Unknown option -idd: kept as the resource \"idd\"\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> more = {"-ba"};
        more.insert(more.end(), c.args.begin(), c.args.end());
        DravikRun r = run_dravik(model_args(more), "", true, dir);
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err, c.warning) << what;
        if (c.file) {
            EXPECT_EQ(plot_of(dir + "/" + c.file) == diagram, c.default_plot) << what;
        } else {
            // the station is still the -id one, and the tables are printed
            EXPECT_NE(r.out.find("Station: 40.0,-90.0\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("Parcel Indices"), std::string::npos) << r.out;
        }
    }
}

// Every image dump copies the plot window: drawn to a file device, the
// plot has none, and the message says so after the file's name.
TEST(DravikFirstRun, ImageDumpWithoutAWindowSaysWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char *dump, *plot, *message;
    } cases[] = {
        {{"-de", "p,x.ps", "-pp", "nopage,png=x.png"}, "x.png", "x.ps",
         "PLT_dump: Unable to write PNG file: x.png (no window to dump: the plot was drawn to PostScript)\n"},
        {{"-de", "h,x.hpgl", "-pp", "nopage,gif=x.gif"}, "x.gif", "x.hpgl",
         "PLT_dump: Unable to write GIF file: x.gif (no window to dump: the plot was drawn to HPGL)\n"},
    };
    for (const Case &c : cases) {
        std::string dir = zemtest::enter_scratch_dir();
        std::vector<std::string> more = {"-ba", "-pl", "skewt"};
        more.insert(more.end(), c.args.begin(), c.args.end());
        DravikRun r = run_dravik(model_args(more), "", true, dir);
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(fs::exists(dir + "/" + c.dump));
        EXPECT_TRUE(fs::exists(dir + "/" + c.plot));
    }
}

// The file prompt lists the files of the naming convention in the grid
// path; where none match it lists none, and nothing else is printed.
TEST(DravikFirstRun, FilePromptListsWithoutShellComplaints)
{
    std::string empty = zemtest::enter_scratch_dir();
    ASSERT_FALSE(empty.empty());
    struct Case {
        std::string grid_path;
        std::string listing;   // what follows the heading
    } cases[] = {
        {empty, "\n"},
        {MODEL, MODEL + "/gfs_11011012.grb\n\n"},
    };
    for (const Case &c : cases) {
        DravikRun r = run_dravik({"-gp", c.grid_path}, "exit\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << c.grid_path;
        EXPECT_NE(r.out.find("List of available files:\n" + c.listing + "Enter the grid filename: "),
                  std::string::npos) << r.out;
    }
}
