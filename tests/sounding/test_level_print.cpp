// Level and wind table rows: headers at one or both classes, columns and
// their fillers, row labels, the storm-relative part of the wind rows.
#include <gtest/gtest.h>
#include <string>
#include "therm_sample.h"

using namespace thermtest;

namespace {

// Separate bits, so a mask can let the basic columns through with or without the extended ones.
constexpr M_type C1 = 0x1000, C2 = 0x2000;

// Sets the mask and starts the capture before printing, as the text depends on both. The default
// mask covers C1 and C2; 0x1FFF keeps C1 and drops C2, which gives the narrow table.
std::string level_text(int ind, const UPA_level *lev, M_type mask = 0xFFFFF)
{
    MESS_set(0, mask);
    capture();
    UPA_print_level(C1, C2, ind, lev);
    return captured();
}

// The wind classes sit one hex digit higher than the level classes, so the default mask is a digit
// longer; 0xFFFFF would let neither of them through.
std::string wind_text(int ind, const UPA_level *lev, const WIND *storm, M_type mask = 0xFFFFFF)
{
    MESS_set(0, mask);
    capture();
    UPA_print_wind(0x100000, 0x200000, ind, lev, storm);
    return captured();
}

} // namespace

TEST(LevelPrint, HeaderBothClassesAndNarrow)
{
    // Index 0 with a null level asks for the header instead of a row.
    EXPECT_EQ(level_text(0, nullptr),
              "-------------------------------------------------------------------------------\n"
              "LEV PRES  HGHT  TEMP  DEWP  RH  DD   WETB DIR SPD THETA THE-V THE-W THE-E   W\n"
              "     mb     m     C     C    %   C     C  deg knt   K     K     K     K    g/kg\n"
              "-------------------------------------------------------------------------------\n");
    EXPECT_EQ(level_text(0, nullptr, 0x1FFF),
              "---------------------------------------\n"
              "LEV PRES  HGHT  TEMP  DEWP  RH DIR SPD\n"
              "     mb     m     C     C    % deg knt\n"
              "---------------------------------------\n");
}

TEST(LevelPrint, FullRowAgainstTheFormulas)
{
    UPA_level l = {850, 1500, 18, 12, 210, 25};
    // 18 and 12 °C in kelvin for the formulas. In the row the wet bulb is turned back to °C, while
    // the four theta columns stay in kelvin.
    float t = 291.15f, td = 285.15f;
    char want[200];
    snprintf(want, sizeof want, "  3  850  1500  18.0  12.0 %3.0f  6.0 %5.1f 210  25 %5.1f %5.1f %5.1f %5.1f %5.2f\n",
             rel_hum(t, td), wet_bulb(t, td, 850) - 273.15f, pot_temp(t, 850), virt_pot_temp(t, td, 850),
             wet_bulb_pot_temp(t, td, 850), eq_pot_temp(t, td, 850), mix_ratio(td, 850));
    EXPECT_EQ(level_text(3, &l), want);
    // The narrow row keeps a blank after the speed, where the extended columns would follow.
    EXPECT_EQ(level_text(3, &l, 0x1FFF), "  3  850  1500  18.0  12.0  68 210  25 \n");
}

TEST(LevelPrint, LabelsByIndexAndPressure)
{
    // Index -1 is labelled SFC at 1000 hPa but keeps its number at 500 and 450, so the limit
    // itself is excluded. Indices without a name, such as -11 and 12, print as numbers.
    struct Row {
        int ind;
        float p;
        const char *label;
    } rows[] = {
        {-1, 1000, "SFC "}, {-1, 450, " -1 "}, {-1, 500, " -1 "}, {-2, 200, "TRP "}, {-3, 250, "WND "},
        {-4, 900, "PAR "},  {-5, 800, "LCL "}, {-6, 700, "LFC "}, {-7, 200, " EL "}, {-8, 150, "MPL "},
        {-9, 750, "WBZ "},  {-10, 600, "FRZ "}, {-11, 600, "-11 "}, {12, 600, " 12 "},
    };
    for (const Row &r : rows) {
        UPA_level l = {r.p, M, M, M, M, M};
        EXPECT_EQ(level_text(r.ind, &l, 0x1000).substr(0, 4), r.label) << r.ind << " " << r.p;
    }
}

TEST(LevelPrint, PressureDecimalsAndMissingColumns)
{
    UPA_level thin = {5.5f, 34000, M, M, M, M};
    // TEMP, DEWP, RH, DIR and SPD blank: 6 + 6 + 4 + 4 + 4 characters.
    EXPECT_EQ(level_text(1, &thin, 0x1000), "  1  5.5 34000 " + std::string(24, ' ') + "\n");
    // Ten prints without a decimal while 5.5 keeps one, in the same column width.
    UPA_level ten = {10, M, M, M, M, M};
    EXPECT_EQ(level_text(1, &ten, 0x1000).substr(0, 9), "  1   10 ");

    // A temperature without dew point: TEMP and THETA only.
    UPA_level dry = {700, 3000, 5, M, M, M};
    char want[200];
    // 29 blanks cover DEWP, RH, DD, WETB, DIR and SPD (6 + 4 + 5 + 6 + 4 + 4). After THETA, a
    // space and 23 blanks cover the last four columns of 6 each.
    snprintf(want, sizeof want, "  2  700  3000   5.0 %29s%5.1f %23s\n", "",
             pot_temp(278.15f, 700), "");
    EXPECT_EQ(level_text(2, &dry), want);
}

TEST(LevelPrint, DashesOnceSet)
{
    // Nothing here turns the dashes off again, so within one process the tests that expect blanks
    // in level rows belong before this one.
    UPA_set_miss_dash();
    UPA_level only_p = {700, M, M, M, M, M};
    EXPECT_EQ(level_text(4, &only_p),
              "  4  700     -     -     -   -    -     -   -   -     -     -     -     -     -\n");
    UPA_level none = {M, M, M, M, M, M};
    EXPECT_EQ(level_text(4, &none, 0x1000).substr(0, 9), "  4    - ");
}

TEST(WindPrint, HeaderWithAndWithoutStorm)
{
    WIND storm = {240, 30};
    EXPECT_EQ(wind_text(0, nullptr, &storm),
              "\nWind level data\n"
              "   Storm motion: 240 at  30 knt\n"
              "----------------------------------------------------------\n"
              "                   TRUE/GROUND REL   |     STORM REL\n"
              " LEV   P    H    DIR SPD   U     V   | DIR SPD   U     V\n"
              "       mb   m        knt     m/s     |     knt     m/s\n"
              "----------------------------------------------------------\n");
    const std::string narrow = "\nWind level data\n"
                               "------------------------------------\n"
                               "                   TRUE/GROUND REL   \n"
                               " LEV   P    H    DIR SPD   U     V   \n"
                               "       mb   m        knt     m/s     \n"
                               "------------------------------------\n";
    // A missing storm motion, a null pointer and a mask without the second class all lead to the
    // same narrow header.
    WIND none = {M, M};
    EXPECT_EQ(wind_text(0, nullptr, &none), narrow);
    EXPECT_EQ(wind_text(0, nullptr, nullptr), narrow);
    // The true-wind class alone still prints whole lines.
    EXPECT_EQ(wind_text(0, nullptr, &storm, 0x100000), narrow);
}

TEST(WindPrint, RowsTrueAndStormRelative)
{
    UPA_level l = {850, 1500, M, M, 270, 20};
    // Along the same direction the speeds simply subtract: 20 - 10 = 10 kt, or 5.1 m/s. The -0.0
    // is the rounding residue of the cosine of 270 degrees, so a change of precision or sign
    // convention can alter this text.
    WIND storm = {270, 10};
    // From the west at 20 kt: u = 20 kt = 10.29 m/s; relative 270 at 10 kt.
    EXPECT_EQ(wind_text(3, &l, &storm), "  3   850  1500  270  20  10.3  -0.0 | 270  10   5.1  -0.0 \n");
    // Without the storm part the row ends right after V, with no bar and no trailing blank.
    EXPECT_EQ(wind_text(3, &l, &storm, 0x100000), "  3   850  1500  270  20  10.3  -0.0\n");

    WIND none = {M, M};
    EXPECT_EQ(wind_text(3, &l, &none), "  3   850  1500  270  20  10.3  -0.0\n");
    EXPECT_EQ(wind_text(3, &l, nullptr), "  3   850  1500  270  20  10.3  -0.0\n");

    // The storm motion is known here, but without a true wind there is nothing to subtract it
    // from, so the row has no bar and no relative part. Missing values stay blank in wind rows.
    UPA_level calm = {700, M, M, M, M, M};
    // H, DIR, SPD, U and V blank: 7 + 4 + 4 + 6 + 5 characters.
    EXPECT_EQ(wind_text(12, &calm, &storm), " 12   700 " + std::string(26, ' ') + "\n");
}
