// Times, levels and ensemble products at the edge of the codes: one-field
// files made with grib_set (tests/fixtures/grib_labels/make_fixtures.sh)
// and two python-grib-doc examples, each read as ecCodes reads it
// (stepRange in minutes, typeOfLevel and level, derivedForecast) and
// coded and labelled right, or, where a code cannot hold it, with the code
// missing or kept, a true label and a warning naming the product.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <sstream>
#include <string>

namespace {

using namespace gridtest;

struct EdgeCase {
    const char *file;      // fixture name, or an example's path under examples
    // what ecCodes says of it
    const char *step;      // stepRange in minutes
    const char *level;     // typeOfLevel and level
    const char *derived;   // derivedForecast, "-" where the product has none
    // what the reader gives
    int var, time, ltype, level_code;
    const char *info, *datim;
    const char *warning;   // the end of the warning naming the product, "" none
};

constexpr int T = 11;   // the fixtures' temperature
const char *const NO_CODE = ": no time code holds it (time code missing)";

const EdgeCase cases[] = {
    // forecast times in minutes, 3-hour units and past 799 hours
    {"fc_90min.grib2", "90", "heightAboveGround 2", "-", T, MISSING, 105, 2, "2 m AG Temperature (K)",
     "90 min  valid 1330Z WED  6 FEB 08", "a forecast time of 90 min"},
    {"fc_4x3h.grib2", "720", "heightAboveGround 2", "-", T, 12, 105, 2, "2 m AG Temperature (K)",
     "12 hour  valid 0Z THU  7 FEB 08", ""},
    {"fc_800h.grib2", "48000", "heightAboveGround 2", "-", T, MISSING, 105, 2, "2 m AG Temperature (K)",
     "800 hour  valid 20Z MON 10 MAR 08", "a forecast time of 800 hour"},
    {"fc_1104h.grib2", "66240", "heightAboveGround 2", "-", T, 846, 105, 2, "2 m AG Temperature (K)",
     "46 day  valid 12Z SUN 23 MAR 08", ""},
    {"acc_1080_1104h.grib2", "64800-66240", "heightAboveGround 2", "-", T, 4845846, 105, 2,
     "1 day acc 2 m AG Temperature (K)", "46 day  valid 12Z SUN 23 MAR 08", ""},
    {"acc_60_180min.grib2", "60-180", "heightAboveGround 2", "-", T, 4001003, 105, 2,
     "2 hour acc 2 m AG Temperature (K)", "3 hour  valid 15Z WED  6 FEB 08", ""},
    {"g1_fc_4x3h.grib1", "720", "surface 0", "-", T, 12, 1, 0, "Surface Temperature (K)",
     "12 hour  valid 0Z THU  7 FEB 08", ""},
    {"g1_fc_2x6h.grib1", "720", "surface 0", "-", T, 12, 1, 0, "Surface Temperature (K)",
     "12 hour  valid 0Z THU  7 FEB 08", ""},
    {"g1_fc_120min.grib1", "120", "surface 0", "-", T, 2, 1, 0, "Surface Temperature (K)",
     "2 hour  valid 14Z WED  6 FEB 08", ""},
    {"g1_fc_90min.grib1", "90", "surface 0", "-", T, MISSING, 1, 0, "Surface Temperature (K)",
     "90 min  valid 1330Z WED  6 FEB 08", "a forecast time of 90 min"},
    {"g1_acc_0_2x6h.grib1", "0-720", "surface 0", "-", T, 4000012, 1, 0, "12 hour acc Surface Temperature (K)",
     "12 hour  valid 0Z THU  7 FEB 08", ""},
    // edition 1's quarter and half hours (units 13 and 14), whole hours coded
    {"g1_fc_3x15min.grib1", "45", "surface 0", "-", T, MISSING, 1, 0, "Surface Temperature (K)",
     "45 min  valid 1245Z WED  6 FEB 08", "a forecast time of 45 min"},
    {"g1_fc_4x15min.grib1", "60", "surface 0", "-", T, 1, 1, 0, "Surface Temperature (K)",
     "1 hour  valid 13Z WED  6 FEB 08", ""},
    {"g1_fc_3x30min.grib1", "90", "surface 0", "-", T, MISSING, 1, 0, "Surface Temperature (K)",
     "90 min  valid 1330Z WED  6 FEB 08", "a forecast time of 90 min"},
    {"g1_acc_2_6x30min.grib1", "60-180", "surface 0", "-", T, 4001003, 1, 0, "2 hour acc Surface Temperature (K)",
     "3 hour  valid 15Z WED  6 FEB 08", ""},
    {"g1_acc_1_4x30min.grib1", "30-120", "surface 0", "-", T, MISSING, 1, 0,
     "90 min acc Surface Temperature (K)", "2 hour  valid 14Z WED  6 FEB 08", "30-120 min acc"},
    // the accumulation of a flux is an amount, its average a flux
    {"g1_lhtfl_acc_0_2x6h.grib1", "0-720", "surface 0", "-", 121, 4000012, 1, 0,
     "12 hour acc Surface Latent heat flux (J/m^2)", "12 hour  valid 0Z THU  7 FEB 08", ""},
    {"g1_lhtfl_avg_0_2x6h.grib1", "0-720", "surface 0", "-", 121, 3000012, 1, 0,
     "12 hour avg Surface Latent heat flux (W/m^2)", "12 hour  valid 0Z THU  7 FEB 08", ""},
    // the 15-30 minute accumulation, and a maximum from hour 2 to 14 of a 22Z run
    {"/no-radius-shapeOfEarth-7.grb2", "15-30", "surface 0", "-", 61, MISSING, 1, 0,
     "15 min acc Surface Total precipitation (kg/m^2)", "30 min  valid 0030Z TUE 10 APR 18", "15-30 min acc"},
    {"/ds.maxt.bin", "120-840", "surface 0", "-", 15, 6002014, 1, 0, "12 hour max Surface Maximum temperature (K)",
     "14 hour  valid 12Z FRI 30 SEP 11", ""},
    // levels: a layer in hPa the kPa of the code cut, a level below 1 hPa,
    // isentropic layers, potential vorticity in 10^-9 units (edition 1)
    {"layer_925_850hpa.grib2", "0", "isobaricLayer 925", "-", T, 0, 101, 85 * 1000 + 92, "925-850 mb Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", "925-850 mb: coded as 920-850 mb, the code's unit cannot hold it"},
    {"isobaric_40pa.grib2", "0", "isobaricInPa 40", "-", T, 0, 100, 0, "0.4 mb Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", "0.4 mb: coded as 0 mb, the code's unit cannot hold it"},
    {"theta_300_350k.grib2", "0", "thetaLayer 300", "-", T, 0, 114, 350 * 1000 + 300, "300-350 K Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", ""},
    {"g1_theta_300_350k.grib1", "0", "thetaLayer 125", "-", T, 0, 114, 350 * 1000 + 300,
     "300-350 K Temperature (K)", "Analysis for 1200Z  6 FEB 08", ""},
    {"g1_pv_2000.grib1", "0", "potentialVorticity 2000", "-", T, 0, 117, 2, "2*10^-6 Km2/kgs Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", ""},
    {"g1_pv_1500.grib1", "0", "potentialVorticity 1500", "-", T, 0, 117, 1, "1.5*10^-6 Km2/kgs Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", "1.5*10^-6 Km2/kgs: coded as 1*10^-6 Km2/kgs, the code's unit cannot hold it"},
    // ensemble products: mean and standard deviation coded, the others titled alone
    {"derived_0.grib2", "0", "heightAboveGround 2", "0", 19000000 + T, 0, 105, 2, "2 m AG Ens mean Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", ""},
    {"derived_2.grib2", "0", "heightAboveGround 2", "2", 19001000 + T, 0, 105, 2,
     "2 m AG Ens std dev Temperature (K)", "Analysis for 1200Z  6 FEB 08", ""},
    {"derived_3.grib2", "0", "heightAboveGround 2", "3", MISSING, 0, 105, 2,
     "2 m AG Ens norm std dev Temperature (K)", "Analysis for 1200Z  6 FEB 08", "Ens norm std dev"},
    {"derived_4.grib2", "0", "heightAboveGround 2", "4", MISSING, 0, 105, 2, "2 m AG Ens spread Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", "Ens spread"},
    {"derived_5.grib2", "0", "heightAboveGround 2", "5", MISSING, 0, 105, 2,
     "2 m AG Ens large anomaly index Temperature (K)", "Analysis for 1200Z  6 FEB 08", "Ens large anomaly index"},
    {"derived_6.grib2", "0", "heightAboveGround 2", "6", MISSING, 0, 105, 2,
     "2 m AG Ens cluster mean Temperature (K)", "Analysis for 1200Z  6 FEB 08", "Ens cluster mean"},
    {"derived_7.grib2", "0", "heightAboveGround 2", "7", MISSING, 0, 105, 2,
     "2 m AG Ens interquartile range Temperature (K)", "Analysis for 1200Z  6 FEB 08", "Ens interquartile range"},
    {"derived_8.grib2", "0", "heightAboveGround 2", "8", MISSING, 0, 105, 2, "2 m AG Ens min Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", "Ens min"},
    {"derived_9.grib2", "0", "heightAboveGround 2", "9", MISSING, 0, 105, 2, "2 m AG Ens max Temperature (K)",
     "Analysis for 1200Z  6 FEB 08", "Ens max"},
    {"member_type4.grib2", "0", "heightAboveGround 2", "-", MISSING, 0, 105, 2,
     "2 m AG Ens multi-model[3] Temperature (K)", "Analysis for 1200Z  6 FEB 08", "Ens multi-model[3]"},
};

std::string path_of(const EdgeCase &c)
{
    return c.file[0] == '/' ? examples + (c.file + 1) : zemtest::fixture(std::string("grib_labels/") + c.file);
}

// The warning a case expects: its text and what follows the time words.
std::string expected_warning(const EdgeCase &c)
{
    std::string w = c.warning;
    if (w.empty()) return w;
    if (w.find(':') == std::string::npos)
        w += w.rfind("Ens", 0) == 0 ? ": no ensemble code holds it (variable code missing)" : NO_CODE;
    return w;
}

// What ecCodes gives for keys of the first product, steps in step_units.
std::string ecc(const std::string &keys, const std::string &path, const char *step_units = "m")
{
    std::string out = gribtest::run(std::string("grib_get -s stepUnits=") + step_units + " -w count=1 -p " + keys +
                                    " " + zemtest::shell_word(path) + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Product 0 of a file read as a header read (its result), with the
// messages the read gave.
int read_first(const std::string &path, Rec &r, std::string &messages)
{
    int type = 0;
    const int fd = GRD_open(path.c_str(), 0, &type);
    if (fd < 0) return -2;
    GRD_info info{};
    DATE_init(&info.date);
    GRD_getinfo(fd, &info);
    int n = 0, res = -1;
    messages = captured([&] { res = GRD_read(fd, &r.r, 1, &n); });
    GRD_close(fd);
    return res;
}

} // namespace

TEST(GribEdgeLabels, TimesLevelsAndEnsembleProductsAsEcCodesReadsThem)
{
    if (!gribtest::have_tool("grib_get") || !std::ifstream(examples + "ds.maxt.bin").good())
        GTEST_SKIP() << "ecCodes tools or python-grib-doc examples missing";
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = path_of(c);
        // the fixture is what the row says it is
        EXPECT_EQ(ecc("stepRange", path), c.step);
        EXPECT_EQ(ecc("typeOfLevel,level", path), c.level);
        const std::string derived = ecc("derivedForecast", path);
        EXPECT_EQ(derived.empty() ? "-" : derived, c.derived);

        use_tables(examples);
        Rec r;
        std::string messages;
        ASSERT_EQ(read_first(path, r, messages), 0);
        EXPECT_EQ(r.r.var, c.var);
        EXPECT_EQ(r.r.time, c.time);
        EXPECT_EQ(r.r.ltype, c.ltype);
        EXPECT_EQ(r.r.level, c.level_code);
        EXPECT_STREQ(r.r.info, c.info);
        EXPECT_STREQ(r.r.datim, c.datim);
        const std::string warning = expected_warning(c);
        if (warning.empty()) {
            EXPECT_EQ(messages.find("GRD_read:"), std::string::npos) << messages;
        } else {
            EXPECT_NE(messages.find("GRD_read: " + path + ": product 0: " + warning + "\n"), std::string::npos)
                << messages;
        }
    }
}

// Every time unit octet of edition 1 (0-255) under a time range: the unit
// read, or for one the code tables leave reserved (8, 9, 15-253) or
// missing (255) a time counted in that unit, named in a warning and never
// an analysis.  Each product is the fixture g1_fc_4x3h.grib1 with its unit,
// P1, P2 and time range indicator (definition octets 18-21) set, as
// grib_set sets them; where ecCodes gives the range (stepRange in the step
// unit named) it is checked.  "{u}" stands for the unit.
namespace {

struct UnitCase {
    int first, last;   // the units the row holds for
    int range, p1, p2;
    const char *ecc_units, *ecc_range;   // null: ecCodes cannot give the range
    int time;
    const char *info, *datim, *warning;
};

const char *const SFC_T = "Surface Temperature (K)";

const UnitCase unit_cases[] = {
    {0, 0, 4, 3, 9, "m", "3-9", MISSING, "6 min acc ", "9 min  valid 1209Z WED  6 FEB 08", "3-9 min acc"},
    {1, 1, 4, 3, 9, "h", "3-9", 4003009, "6 hour acc ", "9 hour  valid 21Z WED  6 FEB 08", ""},
    // days are 24 hours where the hours hold them, as the time words say
    {2, 2, 4, 3, 9, "D", "3-9", 4072216, "144 hour acc ", "9 day  valid 12Z FRI 15 FEB 08", ""},
    {3, 3, 4, 3, 9, "M", "3-9", 4903909, "6 month acc ", "9 month  valid 12Z THU  6 NOV 08", ""},
    // years, decades, normals and centuries: months past what a code holds
    {4, 4, 4, 3, 9, "Y", "3-9", MISSING, "72 month acc ", "108 month  valid 12Z MON  6 FEB 17", "36-108 month acc"},
    {5, 5, 4, 3, 9, "10Y", "3-9", MISSING, "720 month acc ", "1080 month  valid 12Z THU  6 FEB 98",
     "360-1080 month acc"},
    {6, 6, 4, 3, 9, "30Y", "3-9", MISSING, "2160 month acc ", "3240 month ", "1080-3240 month acc"},
    {7, 7, 4, 3, 9, "C", "3-9", MISSING, "7200 month acc ", "10800 month ", "3600-10800 month acc"},
    {8, 9, 4, 3, 9, nullptr, nullptr, MISSING, "6 (time unit {u}) acc ", "9 (time unit {u})  from 1200Z  6 FEB 08",
     "3-9 (time unit {u}) acc"},
    {10, 10, 4, 3, 9, "h", "9-27", 4009027, "18 hour acc ", "27 hour  valid 15Z THU  7 FEB 08", ""},
    {11, 11, 4, 3, 9, "h", "18-54", 4018054, "36 hour acc ", "54 hour  valid 18Z FRI  8 FEB 08", ""},
    {12, 12, 4, 3, 9, "h", "36-108", 4036108, "72 hour acc ", "4.5 day  valid 0Z MON 11 FEB 08", ""},
    {13, 13, 4, 3, 9, "m", "45-135", MISSING, "90 min acc ", "135 min  valid 1415Z WED  6 FEB 08", "45-135 min acc"},
    {14, 14, 4, 3, 9, "m", "90-270", MISSING, "3 hour acc ", "270 min  valid 1630Z WED  6 FEB 08", "90-270 min acc"},
    {15, 253, 4, 3, 9, nullptr, nullptr, MISSING, "6 (time unit {u}) acc ",
     "9 (time unit {u})  from 1200Z  6 FEB 08", "3-9 (time unit {u}) acc"},
    {254, 254, 4, 3, 9, "s", "3-9", MISSING, "6 s acc ", "9 s  valid 12Z WED  6 FEB 08", "3-9 s acc"},
    {255, 255, 4, 3, 9, nullptr, nullptr, MISSING, "6 (time unit {u}) acc ",
     "9 (time unit {u})  from 1200Z  6 FEB 08", "3-9 (time unit {u}) acc"},
    // a forecast time, one of 16 bits (indicator 10) and an initialised
    // analysis, which has no time to count
    {15, 15, 0, 3, 0, nullptr, nullptr, MISSING, "", "3 (time unit 15)  from 1200Z  6 FEB 08",
     "a forecast time of 3 (time unit 15)"},
    {255, 255, 0, 3, 0, nullptr, nullptr, MISSING, "", "3 (time unit 255)  from 1200Z  6 FEB 08",
     "a forecast time of 3 (time unit 255)"},
    {9, 9, 10, 3, 9, nullptr, nullptr, MISSING, "", "777 (time unit 9)  from 1200Z  6 FEB 08",
     "a forecast time of 777 (time unit 9)"},
    {255, 255, 1, 3, 9, nullptr, nullptr, 0, "", "Analysis for 1200Z  6 FEB 08", ""},
};

std::string with_unit(std::string text, int unit)
{
    for (size_t at; (at = text.find("{u}")) != std::string::npos;) text.replace(at, 3, std::to_string(unit));
    return text;
}

} // namespace

TEST(GribEdgeLabels, Edition1TimeUnits)
{
    use_tables(examples);
    const std::string base = zemtest::read_file(zemtest::fixture("grib_labels/g1_fc_4x3h.grib1"));
    ASSERT_GT(base.size(), 28u);
    const std::string dir = zemtest::enter_scratch_dir();
    const bool have_ecc = gribtest::have_tool("grib_get");
    for (const UnitCase &c : unit_cases) {
        for (int unit = c.first; unit <= c.last; unit++) {
            SCOPED_TRACE("unit " + std::to_string(unit) + ", indicator " + std::to_string(c.range));
            // definition octets 18-21 follow the 8 octets of the indicator
            std::string product = base;
            product[25] = static_cast<char>(unit);
            product[26] = static_cast<char>(c.p1);
            product[27] = static_cast<char>(c.p2);
            product[28] = static_cast<char>(c.range);
            const std::string path = dir + "/unit.grib1";
            zemtest::write_file(path, product);
            if (have_ecc && c.ecc_units) {
                EXPECT_EQ(ecc("stepRange", path, c.ecc_units), c.ecc_range);
            }
            Rec r;
            std::string messages;
            ASSERT_EQ(read_first(path, r, messages), 0);
            EXPECT_EQ(r.r.time, c.time);
            EXPECT_EQ(r.r.info, with_unit(c.info, unit) + SFC_T);
            EXPECT_EQ(r.r.datim, with_unit(c.datim, unit));
            const std::string warning = with_unit(c.warning, unit);
            if (warning.empty()) {
                EXPECT_EQ(messages.find("GRD_read:"), std::string::npos) << messages;
            } else {
                EXPECT_EQ(messages, "GRD_read: " + path + ": product 0: " + warning + NO_CODE + "\n");
            }
        }
    }
}

// A product's warning is given once however often it is read; the file
// opened anew gives it again.
TEST(GribEdgeLabels, WarnedOncePerProductAndOpening)
{
    use_tables(examples);
    const std::string path = zemtest::fixture("grib_labels/fc_90min.grib2");
    for (int opening = 0; opening < 2; opening++) {
        int type = 0;
        const int fd = GRD_open(path.c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        GRD_getinfo(fd, &info);
        Rec r;
        const std::string messages = captured([&] {
            for (int k = 0; k < 3; k++) {
                int n = 0;
                GRD_read(fd, &r.r, k == 1 ? 0 : 1, &n);
            }
        });
        GRD_close(fd);
        size_t count = 0;
        for (size_t at = messages.find("no time code holds it"); at != std::string::npos;
             at = messages.find("no time code holds it", at + 1))
            count++;
        EXPECT_EQ(count, 1u) << messages;
    }
}

// Forecast labels of lengths no time code holds.
TEST(GribEdgeLabels, LabelsOfLengths)
{
    use_tables(examples);
    Date d{};
    DATE_init(&d);
    d.year = 2008, d.month = 2, d.day = 6, d.hour = 12, d.min = 0;
    const struct {
        long long length;
        int months;
        const char *label;
    } rows[] = {
        {90 * 60, 0, "90 min  valid 1330Z WED  6 FEB 08"},
        {800 * 3600, 0, "800 hour  valid 20Z MON 10 MAR 08"},
        {45, 0, "45 s  valid 12Z WED  6 FEB 08"},
        {120, 1, "120 month  valid 12Z TUE  6 FEB 18"},
    };
    char label[DATE_FLABEL_LEN];
    for (const auto &row : rows) {
        DATE_make_label_for_length(row.length, row.months, 0, &d, label);
        EXPECT_STREQ(label, row.label);
    }
    d.hour = MISSING;
    DATE_make_label_for_length(90 * 60, 0, 0, &d, label);
    EXPECT_STREQ(label, "90 min  valid WED  6 FEB  8");
}

// The search for GRIB data after a preamble reads the first megabyte a
// piece at a time: data found wherever they begin in it, across the
// pieces' seams too, and not where they would end past it.
TEST(GribEdgeLabels, RefusedFileFindsGribAnywhereInItsFirstMegabyte)
{
    zemtest::enter_scratch_dir();
    constexpr size_t MEGABYTE = 1 << 20;
    const struct {
        size_t at;     // where "GRIB" begins after a preamble of 'x'
        bool found;
    } rows[] = {
        {197, true}, {200, true}, {16381, true}, {16382, true}, {16383, true}, {16384, true},
        {49151, true}, {MEGABYTE - 4, true}, {MEGABYTE - 3, false}, {MEGABYTE, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.at);
        zemtest::write_file("preamble.bin", std::string(r.at, 'x') + "GRIB" + std::string(5, 'y'));
        int type = 0;
        EXPECT_EQ(GRD_open("preamble.bin", 0, &type), -1);
        const std::string expected = r.found ? "no grid file kind in its first 200 octets; GRIB data begin at byte " +
                                                   std::to_string(r.at) + " (the input word grib reads them)"
                                             : "not a grid file of any known kind";
        EXPECT_EQ(GRD_open_error(), expected);
    }
}

// A GRIB file whose products begin after a preamble longer than the
// octets a file's kind is told by is refused with the reason; told it is
// GRIB, it is read.
TEST(GribEdgeLabels, RefusedFileSaysWhy)
{
    const std::string path = examples + "cl00010000_ecoclimap_rot.grib1";
    if (!std::ifstream(path).good()) GTEST_SKIP() << "python-grib-doc examples missing";
    use_tables(examples);
    int type = 0;
    EXPECT_EQ(GRD_open(path.c_str(), 0, &type), -1);
    EXPECT_STREQ(GRD_open_error(), "no grid file kind in its first 200 octets; GRIB data begin at byte 12000 "
                                   "(the input word grib reads them)");
    Rec g;
    char name[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    GRD_info info{};
    int given = 0;
    const std::string messages = captured([&] { EXPECT_EQ(GRD_read_file(name, &g.r, &info, &given), -1); });
    EXPECT_NE(messages.find("GRD_read_file: Unable to open grid file: " + path +
                            ": no grid file kind in its first 200 octets; GRIB data begin at byte 12000"),
              std::string::npos)
        << messages;
    type = GFILE_grib;
    const int fd = GRD_open(path.c_str(), 0, &type);
    EXPECT_GE(fd, 0);
    GRD_close(fd);
}
