// Outside text in the sounding tables: a date label, a model's name, a
// station's identifier or a description read from a file or table goes
// to the terminal with its control bytes masked ('?'), never raw (an
// escape sequence would steer the terminal), and printable text as it
// is, however long; the run's status is what the damage rules make it.
#include "programs/dravik_run.h"
#include "testutil.h"

#include "zem.h"

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string HELPER = ZEM_BINARY_DIR "/helper_upa";

// An escape sequence that colours the terminal, and how it is shown.
const std::string ESC = "\x1b[31m";
const std::string ESC_SHOWN = "?[31m";

struct HelperRun {
    int status = -1;
    std::string out, err;
};

// helper_upa on a file of the scratch folder (the upper-air road, or the
// point-data sounding road for a "ZEMRAW" file), its tables at out2.
HelperRun upa_helper(const std::string &file, const std::string &station = "")
{
    HelperRun r;
    int raw = -1;
    r.out = zemtest::run("zemfile=" + zemtest::shell_word(zemtest::fixture("upa/")) + " ASAN_OPTIONS=detect_leaks=0 " +
                             zemtest::shell_word(HELPER) + " " + zemtest::shell_word(file) + " " + station +
                             " 2>err.txt </dev/null",
                         &raw);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = zemtest::read_file("err.txt");
    return r;
}

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// The date line of an upper-air file (named damaged: no date label) and
// of a point-data sounding file, and the description of the latter (the
// station's identifier, whole text, no damage): each line that shows them
// masks the control byte, and a printable description longer than a
// message quotes is shown whole.
TEST(TableText, FileTextInTheSoundingTables)
{
    zemtest::enter_scratch_dir();
    const std::string upa = zemtest::read_file(zemtest::fixture("upa/ats.upa4"));
    // a point-data sounding of three levels, as the sounding program saves one
    const std::string snd = "ZEMRAW\n1200Z 10 JAN 11\n!KDEN Sounding\n Lev   P     H     T     Td    Dir Spd $\n"
                            " SFC  843  1551  -1.4  -4.9 265   7\n"
                            "   1  800  1976   5.0  -9.9 282   9\n"
                            "   2  700  3059   1.8 -11.8 286  14\n\n";
    const std::string long_name = "KDEN_" + std::string(40, 'x');
    const struct {
        const char *what;
        std::string file, text;
        int status;
        std::vector<std::string> lines;   // on standard output
    } rows[] = {
        {"an upper-air date line", "u.upa", replaced(upa, "12Z  5 MAR 24", ESC + "12Z  5 MAR 24"),
         ZEM_STATUS_DAMAGED, {"Date: " + ESC_SHOWN + "12Z  5 MAR 24\n"}},
        {"a sounding file's date line", "s.raw", replaced(snd, "1200Z", ESC + "1200Z"), ZEM_STATUS_DAMAGED,
         {"Date: " + ESC_SHOWN + "1200Z 10 JAN 11\n"}},
        {"a sounding file's station", "s.raw", replaced(snd, "!KDEN", "!" + ESC + "KDEN"), 0,
         {"ID: " + ESC_SHOWN + "KDEN Sounding\n", "Station: " + ESC_SHOWN + "KDEN\n"}},
        {"a long printable description", "s.raw", replaced(snd, "KDEN Sounding", long_name), 0,
         {"ID: " + long_name + "\n", "Station: " + long_name.substr(0, 19) + "\n"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file(row.file, row.text);
        const HelperRun r = upa_helper(row.file, row.file == "u.upa" ? "ATS" : "");
        EXPECT_EQ(r.status, row.status) << r.err;
        for (const std::string &line : row.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    }
}

// A model's name from the model-name table reaches dravik's "Date:" line
// through the date label: a control byte in it is masked there and
// nowhere printed raw.  The table's line is whole (no damage is named for
// a control byte in a name), so the run ends 0; a name that is plain
// printable text prints as it is.
TEST(TableText, ModelNameInDravikDateLine)
{
    const struct {
        const char *what;
        std::string name;
        std::string date;   // dravik's date line
    } rows[] = {
        {"an escape sequence", ESC + "GFS", "Date: 5 day " + ESC_SHOWN + "GFS valid 12Z SAT 15 JAN 11\n"},
        {"plain text", "GFS", "Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = zemtest::enter_scratch_dir();
        std::filesystem::copy(zemtest::data_path(""), dir, std::filesystem::copy_options::recursive);
        const std::string table = dir + "/mod_name.lup";
        zemtest::write_file(table, replaced(zemtest::read_file(table), "7:96 GFS\n", "7:96 " + row.name + "\n"));
        const DravikRun r = run_dravik({"-ba", "-me", "out2", "-fp", dir + "/", "-id", "40,-90", "-ft", "h120", "-pl",
                                        "none", zemtest::fixture("model/gfs_11011012.grb")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(row.date), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    }
}
