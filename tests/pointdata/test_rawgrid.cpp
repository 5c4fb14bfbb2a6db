// The analysis of the real stations (eta_gh500.raw) onto eta.grb's grid
// through helper_rawgrid, against the reference grids of the independent
// numpy script (oa_eta_gh500.txt, made by make_oa_reference.py): the same
// valued points, values within 0.5 m, and the errors against the GRIB
// field that the reference found, below cdo remapdis's.
#include "testutil.h"

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double M = -9999;
const int NX = 93, NY = 65;

struct Ref {
    std::vector<double> pass1, pass2, grib;
    std::vector<bool> quad;
    std::map<std::string, double> stats;
};

const Ref &reference()
{
    static Ref ref;
    if (!ref.grib.empty()) return ref;
    std::istringstream in(zemtest::read_file(zemtest::fixture("pointdata/oa_eta_gh500.txt")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        int i, j, q;
        double p1, p2, g;
        std::istringstream(line) >> i >> j >> p1 >> p2 >> g >> q;
        ref.pass1.push_back(p1);
        ref.pass2.push_back(p2);
        ref.grib.push_back(g);
        ref.quad.push_back(q == 1);
    }
    std::istringstream st(zemtest::read_file(zemtest::fixture("pointdata/oa_eta_gh500_stats.txt")));
    std::string name;
    double v;
    while (st >> name >> v) ref.stats[name] = v;
    return ref;
}

// The helper's grid, row 0 north; its messages go to msgs.txt.
std::vector<double> analyse(const std::string &object_param, int *status = nullptr)
{
    const std::string cmd = "zemmess='out3,fi=msgs.txt' " + zemtest::shell_word(ZEM_BINARY_DIR "/helper_rawgrid") +
                            " " + zemtest::shell_word(zemtest::fixture("pointdata/eta_gh500.raw")) +
                            " /usr/share/doc/python-grib-doc/examples/eta.grb " + object_param;
    std::istringstream in(zemtest::run(cmd, status));
    std::vector<double> g(NX * NY, 12345);
    int i, j;
    double v;
    while (in >> i >> j >> v)
        if (i >= 0 && i < NX && j >= 0 && j < NY) g[static_cast<size_t>(j * NX + i)] = v;
    return g;
}

double rms(const std::vector<double> &a, const std::vector<double> &b, const std::vector<bool> &use)
{
    double s = 0;
    int n = 0;
    for (size_t p = 0; p < a.size(); p++)
        if (use[p]) {
            s += (a[p] - b[p]) * (a[p] - b[p]);
            n++;
        }
    return n ? std::sqrt(s / n) : -1;
}

}  // namespace

TEST(RawGrid, OnePassAgainstTheReference)
{
    zemtest::enter_scratch_dir();
    const Ref &ref = reference();
    int status = -1;
    const std::vector<double> g = analyse("", &status);
    ASSERT_EQ(status, 0);
    int valued = 0, same_valued = 0;
    double worst = 0;
    std::vector<bool> use(g.size()), quad(g.size());
    for (size_t p = 0; p < g.size(); p++) {
        ASSERT_NE(g[p], 12345) << p;
        valued += g[p] != M;
        same_valued += (g[p] != M) == (ref.pass1[p] != M);
        if (g[p] != M && ref.pass1[p] != M) worst = std::max(worst, std::fabs(g[p] - ref.pass1[p]));
        use[p] = g[p] != M;
        quad[p] = ref.quad[p];
    }
    EXPECT_EQ(valued, 3889);
    EXPECT_EQ(same_valued, NX * NY);
    EXPECT_LT(worst, 0.5);
    // column 49, row 40 from the north: 34.98 N, 97.63 W, near KOKC
    EXPECT_NEAR(g[40 * NX + 49], 5617.52, 0.01);
    EXPECT_EQ(ref.grib[40 * NX + 49], 5620);
    // against the GRIB field: the reference's errors, below cdo's
    const double err = rms(g, ref.grib, use);
    EXPECT_NEAR(err, ref.stats.at("rms_pass1"), 0.05);
    EXPECT_NEAR(err, 10.8, 0.05);
    EXPECT_LT(err, ref.stats.at("rms_cdo_remapdis"));
    EXPECT_LT(err, 0.05 * ref.stats.at("grib_std_valued"));
    EXPECT_EQ(ref.stats.at("quadrant_points"), 1902);
    EXPECT_NEAR(rms(g, ref.grib, quad), 4.9, 0.05);
    // the residuals after the pass, reported at out3
    const std::string msgs = zemtest::read_file("msgs.txt");
    const size_t at = msgs.find("RMS Error for field 1: ");
    ASSERT_NE(at, std::string::npos) << msgs;
    EXPECT_NEAR(std::stod(msgs.substr(at + 23)), ref.stats.at("residual_rms_pass1"), 0.005);
    EXPECT_NEAR(ref.stats.at("residual_rms_pass1"), 3.37, 0.005);
    EXPECT_NE(msgs.find("Increasing arrays to 3200\n"), std::string::npos);
}

TEST(RawGrid, TwoPassesAgainstTheReference)
{
    zemtest::enter_scratch_dir();
    const Ref &ref = reference();
    const std::vector<double> g = analyse("1,3,2,0.2");
    double worst = 0;
    int same_valued = 0;
    std::vector<bool> use(g.size()), quad(g.size());
    for (size_t p = 0; p < g.size(); p++) {
        same_valued += (g[p] != M) == (ref.pass2[p] != M);
        if (g[p] != M && ref.pass2[p] != M) worst = std::max(worst, std::fabs(g[p] - ref.pass2[p]));
        use[p] = g[p] != M;
        quad[p] = ref.quad[p] && g[p] != M;
    }
    EXPECT_EQ(same_valued, NX * NY);
    EXPECT_LT(worst, 0.5);
    EXPECT_NEAR(g[40 * NX + 49], 5617.81, 0.01);
    EXPECT_NEAR(rms(g, ref.grib, use), 9.2, 0.05);
    EXPECT_NEAR(rms(g, ref.grib, quad), 2.7, 0.05);
    const std::string msgs = zemtest::read_file("msgs.txt");
    EXPECT_NE(msgs.find("Pass: 2...\n"), std::string::npos);
}

// A file reference naming the field, and one that cannot be opened.
TEST(RawGrid, FieldByNameAndMissingFile)
{
    zemtest::enter_scratch_dir();
    const std::vector<double> by_name = analyse("");
    const std::string cmd = "zemmess='out3,fi=msgs.txt' " + zemtest::shell_word(ZEM_BINARY_DIR "/helper_rawgrid") +
                            " " + zemtest::shell_word(zemtest::fixture("pointdata/eta_gh500.raw") + "-gh") +
                            " /usr/share/doc/python-grib-doc/examples/eta.grb";
    int status = -1;
    const std::string out = zemtest::run(cmd, &status);
    EXPECT_EQ(status, 0);
    std::istringstream in(out);
    int i, j, same = 0;
    double v;
    while (in >> i >> j >> v) same += v == by_name[static_cast<size_t>(j * NX + i)];
    EXPECT_EQ(same, NX * NY);
    zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_rawgrid") +
                     " none.raw /usr/share/doc/python-grib-doc/examples/eta.grb 2>err.txt",
                 &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(zemtest::read_file("err.txt").find("RAW_file_open: Unable to open file:none.raw\n"), std::string::npos);
}

namespace {

// Grids text as the file g.raw onto eta's grid: no grid is printed, the
// helper fails, and its only message is the one given.
void expect_no_grid(const std::string &text, const std::string &message)
{
    zemtest::write_file("g.raw", text);
    int status = -1;
    const std::string out = zemtest::run(zemtest::shell_word(ZEM_BINARY_DIR "/helper_rawgrid") +
                                             " g.raw /usr/share/doc/python-grib-doc/examples/eta.grb 2>err.txt",
                                         &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(zemtest::read_file("err.txt"), message + "\n");
}

}  // namespace

// A station's height garbled in one of the ways the gridding computes
// nothing from (CMFM's 5464.2 with a decimal comma, a letter for a digit,
// a NUL byte, or its line cut before it): the line is named with the
// file, and no grid is made of the file.
TEST(RawGrid, DamagedFileGivesNoGrid)
{
    zemtest::enter_scratch_dir();
    const std::string whole = zemtest::read_file(zemtest::fixture("pointdata/eta_gh500.raw"));
    const struct {
        const char *what;
        std::string from, to, named;
    } rows[] = {
        {"a decimal comma", "5464.2", "5464,2", "Not a number: \"5464,2\""},
        {"a letter for a digit", "5464.2", "S464.2", "Not a number: \"S464.2\""},
        {"a NUL byte", "5464.2", std::string("5464\0" "2", 6), "NUL byte in the line"},
        {"the line cut before the height", "-71.15 5464.2", "-71.15", "Line of 3 fields, not 4"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::string bad = whole;
        ASSERT_NE(bad.find(row.from), std::string::npos);
        expect_no_grid(bad.replace(bad.find(row.from), row.from.size(), row.to),
                       "RAW_read: g.raw: line 10: " + row.named);
    }
}

// A gridding that has no station makes no grid and says why: a file of
// no record (a header alone) is named as the station lookup names an
// empty database and the run ends as damaged input; a file of 0 bytes,
// which has no header either, is named so by the reader; stations that
// all lie off the grid are named too.  An analysis of none would be a
// grid of missing values only, taken for a whole one.
TEST(RawGrid, NoStationGivesNoGrid)
{
    zemtest::enter_scratch_dir();
    const std::string header = "ZEMRAW\n1200Z  9 DEC 04\nsurface\n";
    const struct {
        const char *what;
        std::string text, message;
    } rows[] = {
        {"0 bytes", "", "RAW_read: g.raw: No header: the file is empty"},
        {"a header alone", header, "RAW_grid_file: g.raw: No stations in the file"},
        {"a header and an empty line", header + "\n", "RAW_grid_file: g.raw: No stations in the file"},
        {"a station off the grid", header + "KXXX 10 10 5\n", "RAW_grid_file: g.raw: No station on the grid"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        expect_no_grid(row.text, row.message);
    }
}
