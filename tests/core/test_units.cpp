// Unit conversion: factors in unit texts, the unit table and its one-pair
// cache, the missing table, and the label editors.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include "testutil.h"
#include "zem.h"
#include "core/child_run.h"

namespace {

// Points file_path at a fresh scratch directory holding the given table
// (no file when table is null) and returns the table's path.
std::string table_in_scratch(const char *table)
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    if (table) zemtest::write_file(dir + "/units.lup", table);
    return dir + "/units.lup";
}

// One conversion and its expected result.
struct Conversion {
    float value;
    const char *in;
    const char *out;
    float expected;
};

// Checks every row to a relative tolerance.
template <size_t N>
void expect_conversions(const Conversion (&rows)[N], float tolerance)
{
    for (const Conversion &row : rows)
        EXPECT_NEAR(UNIT_cvt(row.value, row.in, row.out), row.expected, tolerance * (1 + std::abs(row.expected)))
            << row.value << " '" << row.in << "' -> '" << row.out << "'";
}

} // namespace

TEST(Units, ShippedTableConvertsWhatGridsAndSoundingsNeed)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    const Conversion rows[] = {
        {300,      "K",        "C",     26.85f},
        {300,      "K",        "F",     80.33f},
        {-40,      "C",        "F",     -40},
        {212,      "F",        "C",     100},
        {20,       "C",        "K",     293.15f},
        {101325,   "Pa",       "mb",    1013.25f},
        {101325,   "Pa",       "hPa",   1013.25f},
        {850,      "mb",       "hPa",   850},
        {1500,     "gpm",      "m",     1500},
        {1000,     "gpm",      "ft",    3280.84f},
        {10,       "m/s",      "kt",    19.43844f},
        {10,       "m s-1",    "kt",    19.43844f},   // a netCDF unit with a blank
        {10,       "m_s-1",    "m/s",   10},
        {20,       "kt",       "m/s",   10.288888f},
        {12.5f,    "kg/m^2",   "mm",    12.5f},
        {25.4f,    "kg m-2",   "in",    1.0f},
        {50,       "%",        "fraction", 0.5f},
        {0.004f,   "kg/kg",    "g/kg",  4},
        {3e-5f,    "s-1",      "10^-5 s-1", 3},   // factor of the output unit
        {3e-5f,    "1/s",      "10^-5 s-1", 3},
        {5,        "k",        "C",     -268.15f},  // names ignore case
    };
    expect_conversions(rows, 1e-3f);
}

TEST(Units, FactorsAndEqualNamesNeedNoTable)
{
    // No table anywhere: every row converts by factors alone, and nothing
    // is reported because the table is never opened.
    table_in_scratch(nullptr);
    const Conversion rows[] = {
        {-9999,  "K",          "C",     -9999},
        {-9999,  "10^-5 s-1",  "s-1",   -9999},
        {5,      "m",          "M",     5},
        {5,      "m",          "",      5},
        {7,      "10^-5 s-1",  "s-1",   7e-5f},
        {7,      "10^-5_s-1",  "s-1",   7e-5f},
        {7,      "1e-3_kg",    "kg",    0.007f},
        {7,      "1e-3kg",     "kg",    0.007f},
        {7,      "-m",         "m",     -7},
        {7,      "m",          "-m",    -7},
        {7,      "100 m",      "10 m",  70},
        {7,      "2^3 m",      "m",     56},
        {7,      "nanobar",    "1 nanobar", 7},    // a name is never read as a number
        {7,      "information", "1_information", 7},
    };
    testing::internal::CaptureStderr();
    expect_conversions(rows, 1e-6f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Unable to open"), std::string::npos) << err;
}

TEST(Units, TableEntriesScaleAndOffset)
{
    table_in_scratch(
        "# input output conversion\n"
        "K  C  -273.15   # trailing comment\n"
        "C  F  *1.8+32\n"
        "mm in *0.03937008\n"
        "Q  R  +5\n"
        "x_y z *2\n"
        "#K F *100\n"
        "K  F  *1.8-459.67\n"
        "P  Q  *1e-2-1\n"
        "S  T  *-2\n");
    const Conversion rows[] = {
        {300,  "K",      "C",     26.85f},
        {100,  "C",      "F",     212},
        {1,    "K",      "F",     -457.87f},   // the commented line does not count
        {1,    "Q",      "R",     6},
        {254,  "1e-1 mm", "in",   1.0f},       // factor, then the entry
        {3,    "x y",    "z",     6},          // blanks of a name are '_' in the table
        {3,    "X_Y",    "Z",     6},
        {3,    "C",      "K",     3},          // unlisted pair: factors only
        {500,  "P",      "Q",     4},          // the exponent's sign is no offset
        {3,    "S",      "T",     -6},
    };
    expect_conversions(rows, 1e-4f);
}

// Damaged table lines (NUL bytes, a line longer than any buffer, an entry
// of a word too few or too many, a conversion garbled or split by a blank)
// are named with the table and their line each time a lookup passes them,
// and the run ends with the damaged-input status; a pair whose own entry
// is damaged converts nothing (its values are missing, and the check says
// it does not convert), the entries around them are still found.
TEST(Units, DamagedTableLinesAreNamed)
{
    std::string table = "K C -273.15\n";
    table += std::string(40, '\0') + "# damaged\n";
    table += "mm in *0.03937008 " + std::string(1000, 'x') + "\n";
    table += "too short\n";
    table += "F C *0.5555556x-17.777778\n";
    table += "C K +273 .15\n";
    table += "C F *1.8+32\n";
    const std::string path = table_in_scratch(nullptr);
    zemtest::write_file(path, table);
    const auto named = [&path](int line, const char *what) {
        return zemtest::cat("UNIT_cvt: ", path, ": line ", std::to_string(line), ": ", what, "\n");
    };
    const std::string nul = named(2, "NUL byte in the line"), four = named(3, "Line longer than 255 characters"),
                      two = named(4, "Line of 2 fields, not 3"),
                      garbled = named(5, "Bad conversion: *0.5555556x-17.777778"), split = named(6, "Line of 4 fields, not 3");
    const struct {
        float value;
        const char *in, *out;
        float expected;
        int converts;
        std::string said;
    } rows[] = {
        {300, "K",   "C",     26.85f,  1, ""},   // found before the damage
        {100, "C",   "F",     212,     1, nul + four + two + garbled + split},
        {254, "mm",  "in",    MISSING, 0, nul + four},
        {3,   "too", "short", MISSING, 0, nul + four + two},
        {300, "F",   "C",     MISSING, 0, nul + four + two + garbled},
        {300, "C",   "K",     MISSING, 0, nul + four + two + garbled + split},
        {3,   "m",   "ft",    3,       0, nul + four + two + garbled + split},   // unlisted: factors only
    };
    for (const auto &row : rows) {
        testing::internal::CaptureStderr();
        const float got = UNIT_cvt(row.value, row.in, row.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.said) << row.in << " -> " << row.out;
        EXPECT_NEAR(got, row.expected, 1e-4f * (1 + std::abs(row.expected))) << row.in << " -> " << row.out;
        EXPECT_EQ(UNIT_check(row.in, row.out), row.converts) << row.in << " -> " << row.out;
    }
    EXPECT_EQ(ZEM_get_status(), ZEM_STATUS_DAMAGED);
}

// A table cut inside its last line (a copy that stopped short) names that
// line: the entry it holds is not taken, as its offset may be cut ("+3"
// of "+32"); CR LF line ends are line ends.
TEST(Units, CutLastLineIsNamed)
{
    const std::string path = table_in_scratch("K C -273.15\r\nC F *1.8+3");
    zemtest::ChildResult r = zemtest::run_in_child("", [] {
        const float kelvin = UNIT_cvt(300, "K", "C");
        const float celsius = UNIT_cvt(100, "C", "F");
        return zemtest::cat(std::to_string(kelvin), " ", std::to_string(celsius), " ", std::to_string(ZEM_get_status()));
    });
    EXPECT_EQ(r.result, zemtest::cat(std::to_string(26.85f), " ", std::to_string(static_cast<float>(MISSING)), " 13"));
    EXPECT_EQ(r.err, zemtest::cat("UNIT_cvt: ", path, ": line 2: Last line without its newline\n"));
}

TEST(Units, OnePairIsReadFromTheTableOnce)
{
    const std::string table = table_in_scratch("K C -273.15\nC K +273.15\n");
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 26.85f, 1e-4f);

    // A changed table is not seen while the same pair repeats (any case).
    zemtest::write_file(table, "K C -200\nC K +273.15\n");
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 26.85f, 1e-4f);
    EXPECT_NEAR(UNIT_cvt(200, "k", "c"), -73.15f, 1e-4f);

    // Another pair reads the table again, and so does the first pair after it.
    EXPECT_NEAR(UNIT_cvt(0, "C", "K"), 273.15f, 1e-4f);
    EXPECT_NEAR(UNIT_cvt(300, "K", "C"), 100, 1e-4f);
}

// A table that is missing or holds no entry would convert every pair by
// its factors alone (a temperature in K kept as one in C): it is named
// once, the factors still convert (a missing value is never 0), and the
// run ends with the damaged-input status.
TEST(Units, MissingOrEmptyTableIsNamedOnceAndConvertsByFactors)
{
    const struct {
        const char *table;   // null: no file
        const char *said;    // after the path
    } rows[] = {
        {nullptr, " (point file_path at the folder of the tables: -fp <folder> or zemfile=<folder>)\n"},
        {"", ": No entries in the table\n"},
        {"# only comments\n\n   # and blanks\n", ": No entries in the table\n"},
    };
    for (const auto &row : rows) {
        const std::string table = table_in_scratch(row.table);
        zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
            std::printf("%g %g %g %g %g %g\n", UNIT_cvt(1500, "gpm", "m"), UNIT_cvt(1600, "gpm", "m"),
                        UNIT_cvt(3, "100 Pa", "mb"), UNIT_cvt(7, "1e-3 kg", "g"), UNIT_cvt(-9999, "gpm", "ft"),
                        UNIT_cvt(300, "K", "C"));
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, "1500 1600 300 0.007 -9999 300\n") << (row.table ? row.table : "(none)");
        const std::string head = row.table ? "UNIT_cvt: " : "UNIT_cvt: Unable to open units file: ";
        EXPECT_EQ(r.err, head + table + row.said) << (row.table ? row.table : "(none)");
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    }
}

// Whether a pair converts or would only be relabelled: the same unit, a
// factor alone, or a pair the table lists convert; an unlisted pair, a
// value of no unit and a missing table do not.
TEST(Units, CheckSaysWhetherAPairConverts)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    const struct {
        const char *in, *out;
        int converts;
    } rows[] = {
        {"K", "C", 1},         {"K", "degC", 1},      {"degK", "degC", 1},   {"k", "DEGC", 1},
        {"m/s", "kt", 1},      {"m s-1", "kt", 1},    {"K", "K", 1},         {"10^-5 s-1", "s-1", 1},
        {"K", "", 1},          {"100 m", "m", 1},     {"m", "0 m", 0},
        {"K", "kt", 0},        {"K", "furlongs", 0},  {"C", "m/s", 0},       {"", "C", 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(UNIT_check(r.in, r.out), r.converts) << r.in << " -> " << r.out;
        // the check leaves the conversion as it was
        if (r.converts && r.out[0]) {
            EXPECT_NE(UNIT_cvt(300, r.in, r.out), MISSING) << r.in << " -> " << r.out;
        }
    }
    EXPECT_NEAR(UNIT_cvt(300, "K", "degC"), 26.85f, 1e-4f);

    table_in_scratch(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(UNIT_check("gpm", "m"), 0) << "no table lists the pair";
    EXPECT_EQ(UNIT_check("1e-3 kg", "kg"), 1);
    testing::internal::GetCapturedStderr();
}

TEST(Units, ScaledFieldLabels)
{
    struct Row { const char *in; float scale; const char *mstr; const char *expected; } rows[] = {
        {"K",          1e-5f, "/s",  "1e-05 K/s"},
        {"10^-5 s-1",  100,   "",    "1e-03 s-1"},
        {"1e-3_kg",    1,     "/m",  "1e-03 kg/m"},
        {"-m",         1,     "",    "-1e+00 m"},
        {"",           10,    "/s",  "1e+01 /s"},
    };
    for (const Row &row : rows) {
        char out[UNIT_LABEL_LEN];
        EXPECT_EQ(UNIT_scale(row.in, row.scale, row.mstr, out), 0);
        EXPECT_STREQ(out, row.expected) << row.in;
    }
    // A long suffix is cut to the label buffer.
    char out[UNIT_LABEL_LEN];
    const std::string suffix(200, 's');
    UNIT_scale("m", 1, suffix.c_str(), out);
    EXPECT_EQ(std::string(out).size(), static_cast<size_t>(UNIT_LABEL_LEN - 1));
}

TEST(Units, LabelsSplitAndChange)
{
    struct Row { const char *label; const char *var; const char *units; } rows[] = {
        {"Temperature (K)",    "Temperature",   "K"},
        {"Height  ",           "Height",        ""},
        {"Wind (m/s) extra",   "Wind",          "m/s"},
        {"Open (kt",           "Open",          "kt"},
        {"(K) Temperature",    "",              ""},
        {"Empty ()",           "Empty",         ""},
        {"",                   "",              ""},
    };
    for (const Row &row : rows) {
        char var[UNIT_NAME_LEN] = "x", units[UNIT_LEN] = "x";
        EXPECT_EQ(UNIT_parse(row.label, var, units), 0);
        EXPECT_STREQ(var, row.var) << row.label;
        EXPECT_STREQ(units, row.units) << row.label;
    }

    char label[UNIT_LABEL_LEN] = "Temperature (K)";
    EXPECT_EQ(UNIT_change(label, "C"), 0);
    EXPECT_STREQ(label, "Temperature (C)");
    std::snprintf(label, sizeof label, "Height");
    UNIT_change(label, "m");
    EXPECT_STREQ(label, "Height (m)");

    // Long names and units are cut to their buffers, never past them.
    const std::string name(70, 'n');
    char var[UNIT_NAME_LEN], units[UNIT_LEN];
    UNIT_parse((name + " (" + std::string(30, 'u') + ")").c_str(), var, units);
    EXPECT_EQ(std::string(var), std::string(49, 'n'));
    EXPECT_EQ(std::string(units), std::string(14, 'u'));
    std::snprintf(label, sizeof label, "%s (K)", name.c_str());
    UNIT_change(label, "C");
    EXPECT_EQ(std::string(label), std::string(49, 'n') + " (C)");
}
