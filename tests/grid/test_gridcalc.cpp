// The grid calculator command through its test driver helper_gridcalc on
// real files: statistics, readouts, arithmetic with files, constants and
// the Coriolis parameter, grid functions and functions over several files,
// mosaics, units, remapping and cutoffs, descriptions, files in a folder whose
// name holds a blank; and the commands it must refuse, each with its message,
// nothing written and exit 1.
#include "math_fixtures.h"

#include <cmath>
#include <unistd.h>

using namespace mathtest;

namespace {

constexpr float M = MISSING;

// Selections of the example files, linked into the scratch directory
// under short names (operand words hold 79 characters): eta's 500 hPa
// temperature and v, GFS's 500 hPa temperature and height, the NDFD
// maximum temperature and the two eta mosaic pieces.
const std::string eta_t = "eta.grb+h24:500:t";
const std::string eta_v = "eta.grb+h24:500:v";
const std::string gfs_t = "gfs.grb2+h120:500:t";
const std::string gfs_z = "gfs.grb2+h120:500:z";
const std::string maxt = gribtest::examples + "ds.maxt.bin";

struct Result {
    std::string out;   // standard output and error
    int status;
};

// Runs one command in a scratch directory that is also the grid path;
// options go before "--".
const std::string &scratch()
{
    static const std::string dir = [] {
        const std::string d = zemtest::enter_scratch_dir();
        for (auto [link, target] : {std::pair{"eta.grb", eta}, std::pair{"gfs.grb2", gfs},
                                    std::pair{"maxt.bin", maxt},
                                    std::pair{"w.grb", zemtest::fixture("grid/etamos_w.grb")},
                                    std::pair{"e.grb", zemtest::fixture("grid/etamos_e.grb")}})
            EXPECT_EQ(symlink(target.c_str(), (d + "/" + link).c_str()), 0) << link;
        return d;
    }();
    return dir;
}

Result calc(const std::vector<std::string> &words, const std::string &options = "")
{
    const std::string &dir = scratch();
    // each word quoted: '#' would begin a shell comment
    std::string quoted;
    for (const std::string &w : words) quoted.append(" ").append(zemtest::shell_word(w));
    const std::string cmd = zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridcalc") + " -fp " +
                            zemtest::shell_word(zemtest::data_path("")) + " -gp " + zemtest::shell_word(dir) + " -ba " +
                            options + " --" + quoted + " 2>&1; echo \"exit $?\"";
    std::string out = zemtest::run(cmd);
    const size_t at = out.rfind("exit ");
    const int status = at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 5);
    return {at == std::string::npos ? out : out.substr(0, at), status};
}

// The words of a text, split at its blanks.
Result calc(const std::string &words, const std::string &options = "")
{
    std::vector<std::string> split;
    std::istringstream in(words);
    for (std::string w; in >> w;) split.push_back(w);
    return calc(split, options);
}

// Reads the only grid of a file the command wrote into the grid path.
bool read_output(const std::string &name, GRD_report *g)
{
    return read_product(scratch() + "/" + name, 0, g);
}

bool exists(const std::string &name)
{
    const std::string path = name[0] == '/' ? name : scratch() + "/" + name;
    return zemtest::run("test -e " + zemtest::shell_word(path) + " && echo y") == "y\n";
}

} // namespace

TEST(GridCalc, StatisticsAndDescriptions)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    EXPECT_EQ(calc("maxmin " + eta_t + " =").out, "269.000000 235.000000 \n");
    EXPECT_EQ(calc("avg " + eta_t + " =").out, "255.405792 \n");
    EXPECT_EQ(calc("max " + eta_t + " =").out, "269.000000 \n");
    // the 2 m temperature by the name users type for it (grib_ls: 315.2, 221.6)
    EXPECT_EQ(calc("maxmin gfs.grb2+h120::2t =").out, "315.199982 221.599991 \n");
    const Result info = calc("info " + eta_t + " =");
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Domain: "), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Proj: 4"), std::string::npos) << info.out;
    EXPECT_EQ(calc("info " + eta_t).status, 1) << "two words are no command";
}

TEST(GridCalc, ValuesAndLocations)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    // at 40 N 105 W between the four nearest values
    const Result v = calc("val " + eta_t + " ll 40,-105");
    ASSERT_EQ(v.status, 0) << v.out;
    const float value = std::strtof(v.out.c_str(), nullptr);
    EXPECT_GE(value, 249);
    EXPECT_LE(value, 250);

    // grid coordinates read the stored value; two locations print two lines
    Rec t;
    ASSERT_TRUE(read_product(eta, eta500.t, &t.r));
    const Result two = calc("val " + eta_t + " 10,5 ll=40,-105");
    ASSERT_EQ(two.status, 0) << two.out;
    float a = 0, b = 0;
    ASSERT_EQ(std::sscanf(two.out.c_str(), "%f\n%f", &a, &b), 2) << two.out;
    EXPECT_FLOAT_EQ(a, t.r.grid[5 * 93 + 10]);
    EXPECT_FLOAT_EQ(b, value);
    EXPECT_EQ(calc("val " + eta_t + " 10").status, 1) << "a pair needs two numbers";

    // a position and its grid coordinates lead to each other
    const Result loc = calc("loc " + eta_t + " ll 40,-105");
    float gx = 0, gy = 0;
    ASSERT_EQ(std::sscanf(loc.out.c_str(), "%f %f", &gx, &gy), 2) << loc.out;
    char pair[60];
    std::snprintf(pair, sizeof pair, "%.4f,%.4f", gx, gy);
    const Result back = calc("loc " + eta_t + " " + pair);
    float lat = 0, lon = 0;
    ASSERT_EQ(std::sscanf(back.out.c_str(), "%f %f", &lat, &lon), 2) << back.out;
    EXPECT_NEAR(lat, 40, 1e-3);
    EXPECT_NEAR(lon, -105, 1e-3);
}

// Between the last column of GFS's global grid (357.5 E) and 360 E the
// readout goes on across the seam: cdo's bilinear value there, from
//   cdo outputf,%.6f -remapbil,lon=LON_lat=LAT FIELD
// on the field's product alone (and at 1.25 E, inside the grid, as
// before).  It printed -9999.
TEST(GridCalc, ValueReadAcrossTheSeam)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    const struct {
        const std::string &field;
        const char *where;
        double cdo;
    } rows[] = {
        {gfs_t, "10,359.5", 265.68},   {gfs_z, "10,359.5", 5842.018}, {gfs_t, "50,359.9", 254.216},
        {gfs_z, "50,359.9", 5627.2924}, {gfs_t, "10,-0.5", 265.68},   {gfs_t, "10,1.25", 265.85},
    };
    for (const auto &r : rows) {
        const Result v = calc("val " + r.field + " ll " + r.where);
        ASSERT_EQ(v.status, 0) << r.where << ": " << v.out;
        EXPECT_NEAR(std::strtod(v.out.c_str(), nullptr), r.cdo, 0.01) << r.field << " at " << r.where;
    }
}

TEST(GridCalc, ArithmeticWithFilesConstantsAndTheCoriolisParameter)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    Rec t, lat;
    ASSERT_TRUE(read_product(eta, eta500.t, &t.r));
    ASSERT_TRUE(read_product(eta, eta500.t, &lat.r));
    GRD_point_locate(&lat.r, "lat");
    const struct {
        std::string words;
        std::function<float(float, float)> want;   // of t and f at a point
    } cases[] = {
        {eta_t + " sub " + eta_t + " = diff.zgrd", [](float, float) { return 0.0f; }},
        {"#2 div " + eta_t + " = inv.zgrd", [](float tv, float) { return 2 / tv; }},
        {eta_t + " div #2 = half.zgrd", [](float tv, float) { return tv / 2; }},
        {"#cor sub " + eta_t + " = fsub.zgrd", [](float tv, float f) { return f - tv; }},
        {eta_t + " sub #COR = subf.zgrd", [](float tv, float f) { return tv - f; }},
        {eta_t + " mul #cor = mulf.zgrd", [](float tv, float f) { return tv * f; }},
    };
    for (const auto &c : cases) {
        const Result r = calc(c.words);
        ASSERT_EQ(r.status, 0) << c.words << ": " << r.out;
        const std::string name = c.words.substr(c.words.rfind(' ') + 1);
        Rec out;
        ASSERT_TRUE(read_output(name, &out.r)) << name;
        ASSERT_EQ(out.r.domain.nx * out.r.domain.ny, 93 * 65);
        for (int k = 0; k < 93 * 65; k += 97) {
            const float f = static_cast<float>(14.584 * std::sin(lat.r.grid[k] * DEG_TO_RAD));
            const float want = c.want(t.r.grid[k], f);
            EXPECT_NEAR(out.r.grid[k], want, 1e-4 * std::max(1.0f, std::fabs(want))) << name << " " << k;
        }
    }
}

TEST(GridCalc, GridFunctionsAndFunctionsOverSeveralFiles)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    Rec t;
    ASSERT_TRUE(read_product(eta, eta500.t, &t.r));
    // a function of the evaluator over the first file and further words
    ASSERT_EQ(calc("sub " + eta_t + " #5 = minus5.zgrd").status, 0);
    Rec m5;
    ASSERT_TRUE(read_output("minus5.zgrd", &m5.r));
    EXPECT_FLOAT_EQ(m5.r.grid[100], t.r.grid[100] - 5);

    // the mean of three files divides by the grids combined
    ASSERT_EQ(calc("avg " + eta_t + " " + eta_t + " " + eta_t + " = avg3.zgrd").status, 0);
    Rec a3;
    ASSERT_TRUE(read_output("avg3.zgrd", &a3.r));
    for (int k = 0; k < 93 * 65; k += 101) EXPECT_NEAR(a3.r.grid[k], t.r.grid[k], 1e-3) << k;

    // a mean, sum, maximum or minimum that would leave a member out (one
    // that cannot be read, one of other points) names each member left
    // out and writes nothing: it is not the result asked for
    const struct {
        std::string words, named;
    } partial[] = {
        {"avg " + eta_t + " /nonexistent.grb " + eta_t + " = part.zgrd",
         "GRD_math_file: Member not read: /nonexistent.grb\n"},
        {"sum " + eta_t + " nonexist.grb = part.zgrd", "GRD_math_file: Member not read: nonexist.grb\n"},
        {"max " + eta_t + " " + gfs_t + " = part.zgrd",
         "GRD_math_file: Grid of another size (144x73, not 93x65): " + gfs_t + "\n"},
        {"min " + eta_t + " " + gfs_t + " nonexist.grb = part.zgrd", "min of 3 grids not made: 2 left out\n"},
    };
    for (const auto &p : partial) {
        const Result r = calc(p.words);
        EXPECT_EQ(r.status, 1) << p.words;
        EXPECT_NE(r.out.find(p.named), std::string::npos) << p.words << ":\n" << r.out;
        EXPECT_FALSE(exists("part.zgrd")) << p.words;
    }

    // description words: "v=" names the variable, "-" keeps; the date
    // label is one the grid reader reads back, or the command writes
    // nothing
    ASSERT_EQ(calc({eta_t, "sub", eta_t, "=", "named.zgrd", "v=thk", "12Z 10 JAN 11"}).status, 0);
    Rec named;
    ASSERT_TRUE(read_output("named.zgrd", &named.r));
    EXPECT_EQ(named.r.var, VAR_search_var_num("thk"));
    EXPECT_STREQ(named.r.datim, "12Z 10 JAN 11");
    const Result unread = calc(eta_t + " sub " + eta_t + " = unread.zgrd v=thk my_label");
    EXPECT_EQ(unread.status, 1);
    EXPECT_NE(unread.out.find("GRD_math_command: Not a date label: \"my_label\"\n"), std::string::npos) << unread.out;
    EXPECT_FALSE(exists("unread.zgrd"));
}

// Operand and output files in a folder whose name holds a '-' and a
// blank, named under the grid path or in full: read, and written, as
// named (a statistic and a function read the first file by its date,
// arithmetic as an operand).
TEST(GridCalc, FilesInAFolderWithADashAndABlank)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    const std::string folder = "my-run x", full = scratch() + "/" + folder;
    ASSERT_TRUE(std::filesystem::create_directory(full));
    ASSERT_EQ(symlink(eta.c_str(), (full + "/eta 1.grb").c_str()), 0);
    Rec t;
    ASSERT_TRUE(read_product(eta, eta500.t, &t.r));
    for (const std::string &dir : {folder, full}) {
        SCOPED_TRACE(dir);
        const std::string word = dir + "/eta 1.grb+h24:500:t";
        EXPECT_EQ(calc({"maxmin", word, "="}).out, "269.000000 235.000000 \n");
        Result r = calc({word, "sub", "#5", "=", dir + "/arith 5.zgrd"});
        ASSERT_EQ(r.status, 0) << r.out;
        r = calc({"sub", word, "#5", "=", dir + "/func 5.zgrd"});
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char *name : {"arith 5.zgrd", "func 5.zgrd"}) {
            Rec back;
            ASSERT_TRUE(read_output(folder + "/" + name, &back.r)) << name;
            EXPECT_FLOAT_EQ(back.r.grid[100], t.r.grid[100] - 5) << name;
            std::filesystem::remove(full + "/" + name);
        }
    }
    EXPECT_FALSE(exists("my-run_x")) << "no folder of another name";
}

TEST(GridCalc, UnitsRemapCutoffAndMosaics)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    ASSERT_EQ(calc("unit " + eta_t + " C = tc.zgrd").status, 0);
    Rec tc;
    ASSERT_TRUE(read_output("tc.zgrd", &tc.r));
    float mx = 0, mn = 0;
    GRD_maxmin(&tc.r, &mx, &mn);
    EXPECT_NEAR(mx, -4.15, 1e-3);
    EXPECT_NEAR(mn, -38.15, 1e-3);
    EXPECT_EQ(calc("unit " + eta_t).status, 1) << "no units word";
    // degC is another spelling of C
    ASSERT_EQ(calc("unit " + eta_t + " degC = tdeg.zgrd").status, 0);
    Rec tdeg;
    ASSERT_TRUE(read_output("tdeg.zgrd", &tdeg.r));
    GRD_maxmin(&tdeg.r, &mx, &mn);
    EXPECT_NEAR(mx, -4.15, 1e-3);
    EXPECT_STREQ(tdeg.r.units, "degC");

    ASSERT_EQ(calc("remap " + eta_t + " ll,40,-100,11,11,1,1 = r.zgrd").status, 0);
    Rec r;
    ASSERT_TRUE(read_output("r.zgrd", &r.r));
    EXPECT_EQ(r.r.domain.nx, 11);
    EXPECT_EQ(calc("remap " + eta_t + " nonsense = r2.zgrd").status, 1);

    // five words: written to the standard output under "-"
    const Result cut = calc("cutoff " + eta_t + " higher 260 0");
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.out.find("ZEMGRID"), std::string::npos);
    EXPECT_EQ(calc("cutoff " + eta_t + " higher 260").status, 1);

    // a mosaic of two pieces, and sizes that do not read
    const std::string w = "w.grb", e = "e.grb";
    ASSERT_EQ(calc("piece 2x1 " + w + " " + e + " = mos.zgrd").status, 0);
    Rec mos;
    ASSERT_TRUE(read_output("mos.zgrd", &mos.r));
    EXPECT_EQ(mos.r.domain.nx, 93) << "two pieces of 47 columns sharing one";
    for (const char *bad : {"piece 2x2 ", "piece 2 ", "piece 0x1 "})
        EXPECT_EQ(calc(bad + w + " " + e + " = bad.zgrd").status, 1) << bad;
    EXPECT_FALSE(exists("bad.zgrd"));
}

// Commands that cannot be carried out: a message, nothing written, exit 1.
TEST(GridCalc, RefusedCommands)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    const std::string long_word(200, 'x');
    const struct {
        std::string words, message;
    } cases[] = {
        {eta_t + " add " + gfs_t + " = out.zgrd", "GRD_math: Invalid grids\n"},
        {gfs_t + " add " + eta_t + " = out.zgrd", "GRD_math: Invalid grids\n"},
        {"thetae " + eta_t + " = out.zgrd", "GRD_math: Invalid grids\n"},
        {"wchill " + eta_t + " = out.zgrd", "GRD_math: Invalid grids\n"},
        {"uq eta.grb+h24:sfc:hgt eta.grb+h24:2m_ag:t = out.zgrd", "GRD_math: Invalid grids\n"},
        {"dot " + eta_v + " " + eta_v + " " + eta_v + " " + eta_v + " = out.zgrd",
         "GRD_math_command: Too many operands for dot: 4\n"},
        {eta_t + " mod #cor = out.zgrd", "GRD_coriolis: Unknown operation: mod\n"},
        {eta_t + " add #x = out.zgrd", "GRD_math_command: Invalid constant: #x\n"},
        {"nosuch " + eta_t + " = out.zgrd", "GRD_math: Math function not available: nosuch\n"},
        {"sub " + eta_t + " " + long_word + " = out.zgrd", "GRD_math_command: Word longer than 79 characters"},
        {eta_t + " sub " + eta_t + " = out.zgrd " + std::string(70, 'd'), "Description longer than 69"},
        // a unit pair the table cannot convert would only be relabelled
        {"unit " + eta_t + " kt = out.zgrd", "GRD_math_command: Unable to convert K to kt\n"},
        {"unit " + eta_t + " furlongs = out.zgrd", "GRD_math_command: Unable to convert K to furlongs\n"},
        // so would the units word of an operand's selection
        {"max eta.grb+h24:500:t:kt = out.zgrd", ": Unable to convert K to kt\n"},
        // a variable word that names no parameter, or a member the file lacks
        {"max gfs.grb2+h120::12abc = out.zgrd", "GRD_parse_params: Variable word names no parameter: +h120::12abc\n"},
        {"max eta.grb+h24:500:ens[12]t = out.zgrd", ": Grid not found in file\n"},
        // number words are whole numbers
        {"cutoff " + eta_t + " lower abc 0 = out.zgrd", "GRD_math_command: Not a number: abc\n"},
        {"cutoff " + eta_t + " lower 250 0x = out.zgrd", "GRD_math_command: Not a number: 0x\n"},
        {eta_t + " add #5x = out.zgrd", "GRD_math_command: Invalid constant: #5x\n"},
        {"val " + eta_t + " 10,5x", "GRD_math_command: Invalid location: 10,5x\n"},
        {"val " + eta_t + " ll 40,-105W", "GRD_math_command: Invalid location: 40,-105W\n"},
        // a file word "exit" names a file, dated or not, and never ends
        // the program with status 0
        {"max exit = out.zgrd", "/exit: no such file\n"},
        {"max EXIT#2024 = out.zgrd", "/EXIT#2024: no such file\n"},
    };
    for (const auto &c : cases) {
        const Result r = calc(c.words);
        EXPECT_EQ(r.status, 1) << c.words;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.words << ":\n" << r.out;
        EXPECT_FALSE(exists("out.zgrd")) << c.words;
    }
    EXPECT_EQ(calc("max =").status, 1) << "fewer than three words";
}

// Values no function could form are -9999, never NaN or infinity.
TEST(GridCalc, ValuesThatCannotBeFormedAreMissing)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    Rec v;
    ASSERT_TRUE(read_product(eta, eta500.v, &v.r));
    const struct {
        std::string words;
        std::function<bool(float)> missing_at;   // of v at a point
    } cases[] = {
        {"log " + eta_v + " = logv.zgrd", [](float x) { return x <= 0; }},
        {"sqrt " + eta_v + " = sqrtv.zgrd", [](float x) { return x < 0; }},
        {eta_v + " div #0 = div0.zgrd", [](float) { return true; }},
        {eta_v + " div " + eta_v + " = divv.zgrd", [](float x) { return x == 0; }},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(calc(c.words).status, 0) << c.words;
        const std::string name = c.words.substr(c.words.rfind(' ') + 1);
        Rec out;
        ASSERT_TRUE(read_output(name, &out.r)) << name;
        int wrong = 0;
        for (int k = 0; k < 93 * 65; k++) {
            EXPECT_TRUE(std::isfinite(out.r.grid[k]));
            if ((out.r.grid[k] == M) != c.missing_at(v.r.grid[k])) wrong++;
        }
        EXPECT_EQ(wrong, 0) << name;
    }

    // the geostrophic wind has no value on the equator
    ASSERT_EQ(calc("ugeos " + gfs_z + " = ug.zgrd").status, 0);
    Rec ug;
    ASSERT_TRUE(read_output("ug.zgrd", &ug.r));
    for (int i = 0; i < 144; i++) EXPECT_EQ(ug.r.grid[36 * 144 + i], M) << i;
    for (int k = 0; k < 144 * 73; k++) EXPECT_TRUE(std::isfinite(ug.r.grid[k]));
}

// The NDFD maximum temperatures, half of them missing: the derivative and
// the smoothing keep exactly those points missing.
TEST(GridCalc, MissingValuesOfALargeGridStayMissing)
{
    if (!have_references() || !exists(maxt)) GTEST_SKIP();
    use_data_tables();
    Rec in;
    ASSERT_TRUE(read_product(maxt, 0, &in.r));
    const int n = in.r.domain.nx * in.r.domain.ny;
    int missing = 0;
    for (int k = 0; k < n; k++) missing += in.r.grid[k] == M;
    ASSERT_EQ(n, 739297);
    ASSERT_EQ(missing, 371039);
    for (const char *func : {"dx", "smooth"}) {
        ASSERT_EQ(calc(std::string(func) + " maxt.bin = " + func + ".zgrdb", "-of zemb").status, 0) << func;
        Rec out;
        ASSERT_TRUE(read_output(std::string(func) + ".zgrdb", &out.r)) << func;
        int differ = 0;
        float lo = 1e9f, hi = -1e9f;
        for (int k = 0; k < n; k++) {
            if ((out.r.grid[k] == M) != (in.r.grid[k] == M)) differ++;
            if (out.r.grid[k] != M) {
                lo = std::min(lo, out.r.grid[k]);
                hi = std::max(hi, out.r.grid[k]);
            }
        }
        EXPECT_EQ(differ, 0) << func;
        if (std::string(func) == "smooth") {
            EXPECT_GE(lo, 275.9f);
            EXPECT_LE(hi, 319.8f);
        }
    }
}

// An own grid written under any display zone reads back, text and
// binary: the label eta's grid carries, too long for a record's date line
// in a 12-hour zone with the UTC time in brackets, is written in UTC; in
// zones half an hour off UTC with its minute.  The grids the previous
// release wrote under such a zone, their labels cut at the date line's
// width, are read, the cut named as a warning.
TEST(GridCalc, OwnGridsOfEveryZoneReadBack)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    const struct {
        const char *zone, *label;
    } rows[] = {
        {"-EST:-5", "24 hour MESO-ETA valid 12Z THU  9 DEC 04"},
        {"EST:-5", "24 hour MESO-ETA valid 7 EST THU  9 DEC 04"},
        {"+IST:5.5", "24 hour MESO-ETA valid 5:30 PM IST THU  9 DEC 04"},
        {"IST:5.5", "24 hour MESO-ETA valid 1730 IST THU  9 DEC 04"},
    };
    int k = 0;
    for (const auto &r : rows) {
        for (const char *kind : {"zem", "zemb"}) {
            SCOPED_TRACE(std::string(r.zone) + " " + kind);
            const std::string name = "zone" + std::to_string(k++) + ".zgrd";
            setenv("zemtz", r.zone, 1);
            const Result made = calc({eta_t, "sub", "#0", "=", name}, std::string("-of ") + kind);
            ASSERT_EQ(made.status, 0) << made.out;
            const Result stats = calc({"maxmin", name, "="});
            EXPECT_EQ(stats.status, 0) << stats.out;
            EXPECT_EQ(stats.out.find("GRD_read"), std::string::npos) << stats.out;
            Rec g;
            ASSERT_TRUE(read_output(name, &g.r));
            EXPECT_STREQ(g.r.datim, r.label);
        }
    }
    unsetenv("zemtz");

    for (const char *cut : {"grid/eta_cut_est.zgrd", "grid/eta_cut_est_bin.zgrd"}) {
        const std::string file = zemtest::fixture(cut);
        const Result stats = calc({"maxmin", file, "="});
        EXPECT_EQ(stats.status, 0) << stats.out;
        EXPECT_NE(stats.out.find("GRD_read: " + file + ": line 2: Date label cut at 49 characters, its year lost: "
                                 "\"24 hour MESO-ETA valid 7 AM EST [12Z] TH...\"\n"),
                  std::string::npos)
            << stats.out;
        Rec g;
        ASSERT_TRUE(read_product(file, 0, &g.r));
        EXPECT_STREQ(g.r.datim, "24 hour MESO-ETA valid 7 AM EST [12Z] THU  9 DEC ");
    }
}
