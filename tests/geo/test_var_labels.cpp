// Labels of variables, levels and times: the wording across label types,
// long level and time texts, short words that decode back to their codes,
// entry labels with formats, the label-type words, and forecast labels
// with model names.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "testutil.h"
#include "zem.h"

namespace {

// A scratch directory on file_path with a small variable table and a
// model table.
void tables_in_scratch()
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    zemtest::write_file(dir + "/variable.lup",
                        "11 t Temperature\n33,34 wind Wind\n"
                        "61 apcp A long description of the precipitation total\n"
                        "62 plix Lifted index of the parcel (to the 500 mb level)\n");
    zemtest::write_file(dir + "/mod_name.lup", "7:83 ETA\n");
}

std::string datatype(int time, int ltype, int level, int var, const char *units)
{
    char str[VAR_LABEL_LEN];
    std::memset(str, 'x', sizeof str);
    VAR_make_datatype(time, ltype, level, var, units, str);
    return str;
}

TEST(VarLabel, WordingAcrossLabelTypes)
{
    tables_in_scratch();
    struct Case {
        int label_type;
        int time;
        const char *text;
    } cases[] = {
        {LAB_norm, 0, "500 mb Temperature (K)"},
        {LAB_norm, 6, "500 mb Temperature (K)"},   // a plain hour has no time text
        {LAB_simp, 0, "500 mb t (K)"},
        {LAB_min, 0, "t (K)"},
        {LAB_comp, 0, "500 mb Temperature (K)"},
    };
    for (const Case &c : cases) {
        PLT_set_label_type(c.label_type);
        EXPECT_EQ(datatype(c.time, 100, 500, 11, "K"), c.text) << c.label_type;
    }
    // a type moved past the range by plot overlays drops the level text
    PLT_set_label_type(3);
    EXPECT_EQ(datatype(0, 100, 500, 11, "K"), "Temperature (K)");
    PLT_set_label_type(LAB_norm);
    EXPECT_EQ(datatype(4006012, 1, 0, 11, ""), "6 hour acc Surface Temperature");
    EXPECT_EQ(datatype(0, 0, 0, 11, nullptr), "Temperature");
}

TEST(VarLabel, LabelTypeHolderStartsNormalAndStoresAnyValue)
{
    EXPECT_EQ(PLT_get_label_type(), LAB_norm);
    EXPECT_EQ(PLT_set_label_type(-7), 0);
    EXPECT_EQ(PLT_get_label_type(), -7);
}

TEST(VarLabel, LevelAndTimeTexts)
{
    struct Case {
        int time, ltype, level;
        const char *text;
    } cases[] = {
        {4006012, 1, 0, "6 hour acc Surface"},
        {0, 101, 70085, "850-700 mb"},
        {0, 101, 50190, "sfc-500 mb"},
        {0, 101, 50200, "sfc-500 mb"},
        {0, 101, 30195, "trop-300 mb"},
        {0, 101, 50203, "sfc[30]-500 mb"},
        {0, 101, 510, "1000-500 mb"},
        {0, 101, 508, "850-500 mb"},
        {0, 101, 599, "SFC-500 mb"},
        {0, 101, 700, ""},
        {0, 104, 10995, "trop+1000 m"},
        {0, 104, 30010, "1000-3000 m"},
        {0, 104, 10996, "99600-1000 m"},
        {0, 1, 2, "Surface[2]"},
        {0, 1, 2003, "Surface[3]"},
        {0, 108, 44100, "1.00-0.44 sigma"},
        {0, 107, 5000, "0.50 sigma"},
        {0, 102, 0, "Sea level"},
        {0, 103, 1500, "1500 m"},
        {0, 105, 10, "10 m AG"},
        {0, 106, 3001, "100-300 m AG"},
        {0, 109, 3, "3 lev"},
        {0, 111, 10, "10 cm BG"},
        {0, 112, 40010, "10-40 cm BG"},
        {0, 113, 300, "300 K"},
        {0, 114, 330300, "300-330 K"},
        {0, 115, 30, "30 mb AG"},
        {0, 116, 30, "30-0 mb AG"},
        {0, 117, 2, "2*10^-6 Km2/kgs"},
        {0, 119, 9000, "0.90 Eta"},
        {0, 120, 80050, "0.50-0.80 Eta"},
        {0, 7, 0, "Tropopause"},
        {0, 246, 0, "Max eq pot temp lvl"},
        {0, 254, 0, "Supercool liq wat top"},
        {0, 0, 0, ""},
        {0, 9, 0, ""},
        {0, MISSING, MISSING, ""},
        {3006012, 100, 500, "6 hour avg 500 mb"},
        {13000006, 100, 500, "6 hour iavg 500 mb"},
        {2801802, 1, 0, "1 day rng Surface"},
        {3000901, 1, 0, "901 month avg Surface"},
        {8006012, 1, 0, "6 hour Surface"},   // a kind without a word
    };
    for (const Case &c : cases) {
        char str[VAR_LABEL_LEN] = "old";
        EXPECT_EQ(VAR_make_datalevel(c.time, c.ltype, c.level, str), 0);
        EXPECT_STREQ(str, c.text) << c.time << " " << c.ltype << " " << c.level;
    }

    testing::internal::CaptureStderr();
    char str[VAR_LABEL_LEN];
    VAR_make_datalevel(0, 150, 0, str);
    EXPECT_STREQ(str, "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VAR_make_datatype: no ltype: 150"),
              std::string::npos);
}

TEST(VarLabel, VariableTextsAndAbbreviations)
{
    tables_in_scratch();
    char str[VAR_TEXT_LEN];
    EXPECT_STREQ(VAR_str(str, 19000011, "K"), "Temperature (K)");
    EXPECT_STREQ(VAR_str(str, 255, nullptr), "v255");
    EXPECT_STREQ(VAR_str(str, 255, "m"), "v255 (m)");
    PLT_set_label_type(LAB_simp);
    EXPECT_STREQ(VAR_str(str, 11, ""), "t");
    EXPECT_STREQ(VAR_abbr(str, 33), "wind");
    EXPECT_STREQ(VAR_abbr(str, 19000011), "");   // exact code only
}

TEST(VarLabel, ShortTimeAndLevelWordsDecodeBack)
{
    FLAG_reset(MISSING);
    struct TimeCase {
        int time;
        const char *word;
    } times[] = {
        {0, "init"}, {12, "12hr"}, {3006012, "12hr-6avg "}, {4006012, "12hr-6acc "},
        {2000024, "24hr-24rng "}, {7012018, "18hr-6min "},
    };
    for (const TimeCase &c : times) {
        char str[VAR_WORD_LEN];
        EXPECT_STREQ(VAR_time(str, c.time), c.word);
        int back = 4242;
        EXPECT_EQ(VAR_dec_time(str, &back), 2) << c.word;
        EXPECT_EQ(back, c.time) << c.word;
    }

    struct LevelCase {
        int ltype, level;
        const char *word;
        bool reads_back;
    } levels[] = {
        {100, 500, "500mb", true},         {101, 70085, "850-700mb", true},
        {101, 50190, "sfc-500mb", true},   {101, 50203, "sfc[30]-500mb", true},
        {1, 0, "sfc", true},               {1, 2, "sfc[2]", true},
        {1, 2003, "sfc[3]", false},        {102, 0, "sl", true},
        {103, 1500, "1500m", true},        {104, 30010, "1000-3000m", true},
        {105, 10, "10m_ag", true},         {106, 3001, "100-300m_ag", true},
        {107, 9950, "0.99sig", false},     {108, 80050, "0.50-0.80sig", true},
        {109, 3, "3lev", true},            {113, 300, "300K", true},
        {114, 330300, "300-330K", true},   {115, 30, "30mb_ag", true},
        {117, 2, "2*10^-6Km2/kgs", false}, {119, 9000, "0.90eta", true},
        {120, 80050, "0.50-0.80eta", true}, {7, 0, "trop", true},
        {206, 0, "gscld_bot", false},      {0, 0, "", false},
    };
    for (const LevelCase &c : levels) {
        char str[VAR_WORD_LEN] = "old";
        EXPECT_STREQ(VAR_level(str, c.ltype, c.level), c.word);
        if (!c.reads_back) continue;
        int ltype = 4242, level = 4242;
        VAR_dec_level(str, &ltype, &level);
        EXPECT_EQ(ltype, c.ltype) << c.word;
        EXPECT_EQ(level, c.level) << c.word;
    }

    // no short word: the caller's text stays
    char str[VAR_WORD_LEN] = "old";
    EXPECT_STREQ(VAR_level(str, 101, 700), "old");
    EXPECT_STREQ(VAR_level(str, MISSING, 0), "old");
}

TEST(VarLabel, NamedDevicesAndEntryFormats)
{
    tables_in_scratch();
    char str[VAR_FORM_LABEL_LEN];
    VAR_make_devtype(0, 100, 500, "TT", "", str);
    EXPECT_STREQ(str, "500 mb TT ()");
    VAR_make_devtype(0, 0, 0, "TT", "C", str);
    EXPECT_STREQ(str, "TT (C)");

    VAR_data entry{};
    std::memset(&entry, 0, sizeof entry);
    entry.time = 0;
    entry.ltype = 100;
    entry.level = 850;
    entry.var[0] = 11;
    std::snprintf(entry.units, sizeof entry.units, "C");
    std::snprintf(entry.format, sizeof entry.format, "co=red");
    struct Case {
        int label_type;
        const char *text;
    } cases[] = {
        {LAB_comp, "850 mb Temperature (C) - co=red"},
        {LAB_norm, "850 mb Temperature (C)"},
        {LAB_min, "t (C)"},
    };
    for (const Case &c : cases) {
        PLT_set_label_type(c.label_type);
        EXPECT_EQ(VAR_make_vardata_form_datatype(&entry, str), 0);
        EXPECT_STREQ(str, c.text) << c.label_type;
    }
}

TEST(VarLabel, RequestEntryLabels)
{
    tables_in_scratch();
    FLAG_reset(MISSING);
    ASSERT_EQ(VAR_setup(nullptr, "12-6avg:p850:t:C:ln:co=red"), 1);
    char str[VAR_FORM_LABEL_LEN];
    struct Case {
        int label_type;
        const char *plain, *form;
    } cases[] = {
        {LAB_norm, "6 hour avg 850 mb Temperature (C)", "6 hour avg 850 mb Temperature (C)"},
        {LAB_comp, "6 hour avg 850 mb Temperature (C)",
         "6 hour avg 850 mb Temperature (C) - co=red"},
        {LAB_simp, "6 hour avg 850 mb t (C)", "6 hour avg 850 mb t (C)"},
    };
    for (const Case &c : cases) {
        PLT_set_label_type(c.label_type);
        EXPECT_EQ(VAR_make_var_datatype(0, str), 0);
        EXPECT_STREQ(str, c.plain) << c.label_type;
        EXPECT_EQ(VAR_make_var_form_datatype(0, str), 0);
        EXPECT_STREQ(str, c.form) << c.label_type;
    }
    // an index outside the table has no label
    EXPECT_EQ(VAR_make_var_datatype(VAR_MAX_ENTRIES, str), 0);
    EXPECT_STREQ(str, "");
    EXPECT_EQ(VAR_make_var_form_datatype(-1, str), 0);
    EXPECT_STREQ(str, "");
}

// A vector entry is named by its own record of the shipped table ("wind",
// codes 33 and 34), not by the u component's record that comes first
// with the same first code; its components keep their own names.
TEST(VarLabel, VectorEntryNamedByItsRecord)
{
    zemtest::enter_scratch_dir();
    RES_put("file_path", ZEM_DATA_DIR);
    FLAG_reset(MISSING);
    ASSERT_EQ(VAR_setup(nullptr, "12:p500:wind<u,v>[kt]"), 1);
    ASSERT_EQ(VAR_get_num(), 3);
    char str[VAR_FORM_LABEL_LEN];
    const struct {
        int label_type, ind;
        const char *label;
    } cases[] = {
        {LAB_norm, 0, "500 mb Wind (kt)"},
        {LAB_simp, 0, "500 mb wind (kt)"},
        {LAB_norm, 1, "500 mb U-component of wind"},
        {LAB_norm, 2, "500 mb V-component of wind"},
    };
    for (const auto &c : cases) {
        PLT_set_label_type(c.label_type);
        VAR_make_var_form_datatype(c.ind, str);
        EXPECT_EQ(std::string(str).substr(0, std::strlen(c.label)), c.label) << c.ind;
    }
    PLT_set_label_type(LAB_norm);
}

// A title keeps its units whole: past the room of a variable text (name
// and units) or of a grid's title, the name is shortened, at a word where
// it can be, without a remark the cut leaves open.  Titles at a level text
// as long as "Surface " keep a name and units of the variable text's room.
TEST(VarLabel, TitlesShortenTheNameNeverTheUnits)
{
    tables_in_scratch();
    // units longer than a title are cut, and nothing passes the buffer
    const std::string units_80(80, 'u'), cut_80 = ("500 mb Temperature (" + units_80).substr(0, VAR_LABEL_LEN - 1);
    const struct {
        int time, ltype, level, var;
        const char *units, *title;
    } cases[] = {
        // whole: 8 + 45 + 4 characters; 61 characters of name and units
        {0, 1, 0, 61, "K", "Surface A long description of the precipitation total (K)"},
        {0, 1, 0, 11, "12345678901234567890123456789012345678901234567",
         "Surface Temperature (12345678901234567890123456789012345678901234567)"},
        // past the variable text's room (61) the name goes back to a word,
        // or is cut where it has none
        {0, 0, 0, 61, "kg/m^2/s/sr/eV", "A long description of the precipitation (kg/m^2/s/sr/eV)"},
        {0, 1, 0, 11, "123456789012345678901234567890123456789012345678",
         "Surface Temperatur (123456789012345678901234567890123456789012345678)"},
        // the title's room (69) after a long level text
        {4000120, 251, 0, 61, "kg/m^2",
         "120 hour acc Deep Conv cld bot lvl A long description of the (kg/m^2)"},
        // a cut inside a remark leaves no open parenthesis
        {4000120, 251, 0, 62, "K", "120 hour acc Deep Conv cld bot lvl Lifted index of the parcel (K)"},
        {4000120, 251, 0, 62, "K/100m", "120 hour acc Deep Conv cld bot lvl Lifted index of the (K/100m)"},
        // no room for a name: the level and the units
        {4000120, 251, 0, 62, "12345678901234567890123456789012",
         "120 hour acc Deep Conv cld bot lvl (12345678901234567890123456789012)"},
        {0, 100, 500, 11, units_80.c_str(), cut_80.c_str()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(datatype(c.time, c.ltype, c.level, c.var, c.units), c.title);
    }
    // the variable text alone keeps its units too; an entry's label with
    // its format has the room of the variable text after any level text
    char str[VAR_TEXT_LEN];
    EXPECT_STREQ(VAR_str(str, 61, "kg/m^2/s/sr/eV"), "A long description of the precipitation (kg/m^2/s/sr/eV)");
    VAR_data entry{};
    VAR_data_init(&entry);
    entry.var[0] = 61;
    entry.time = 4000120;
    entry.ltype = 251;
    std::snprintf(entry.units, sizeof entry.units, "kg/m^2/s/sr/eV");
    std::snprintf(entry.format, sizeof entry.format, "co=red");
    PLT_set_label_type(LAB_comp);
    char label[VAR_FORM_LABEL_LEN];
    VAR_make_vardata_form_datatype(&entry, label);
    EXPECT_STREQ(label,
                 "120 hour acc Deep Conv cld bot lvl A long description of the precipitation (kg/m^2/s/sr/eV) - co=red");
    PLT_set_label_type(LAB_norm);
}

// Labels longer than their buffers are shortened, never written past them:
// a grid record's info text holds VAR_LABEL_LEN bytes.
TEST(VarLabel, LongLabelsStayWithinTheirBuffers)
{
    tables_in_scratch();
    PLT_set_label_type(LAB_norm);
    // the name is cut at a word, the units kept whole
    EXPECT_EQ(datatype(4006012, 104, 30010, 61, "kg/m**2/s/xyz"),
              "6 hour acc 1000-3000 m A long description of the (kg/m**2/s/xyz)");

    VAR_data entry{};
    std::memset(&entry, 0, sizeof entry);
    entry.var[0] = 61;
    entry.ltype = 0;
    std::memset(entry.format, 'f', sizeof entry.format - 1);
    PLT_set_label_type(LAB_comp);
    char str[VAR_FORM_LABEL_LEN + 16];
    std::memset(str, 'z', sizeof str);
    VAR_make_vardata_form_datatype(&entry, str);
    EXPECT_LT(std::strlen(str), static_cast<size_t>(VAR_FORM_LABEL_LEN));
    EXPECT_EQ(str[VAR_FORM_LABEL_LEN], 'z');
}

TEST(VarLabel, PlotParamWordsSetTheLabelType)
{
    struct Case {
        const char *words;
        int label_type;
    } cases[] = {
        {"LABSIMP", LAB_simp}, {"labs", LAB_simp},          {"labmin", LAB_min},
        {"labcomp", LAB_comp}, {"labmin,labnorm", LAB_norm}, {"lab,other", 5},
    };
    for (const Case &c : cases) {
        PLT_set_label_type(5);
        RES_put("plot_param", c.words);
        EXPECT_EQ(VAR_param_decode(), 0);
        EXPECT_EQ(PLT_get_label_type(), c.label_type) << c.words;
    }
}

TEST(VarLabel, ForecastLabelsCarryModelNames)
{
    tables_in_scratch();
    Date base{};
    DATE_init(&base);
    base.year = 2024;
    base.month = 1;
    base.day = 5;
    base.hour = 12;
    Date hour_only = base;   // minutes unset: the label ends at the hour
    time_t secs = DATE_num_sec(&base);
    char str[DATE_FLABEL_LEN];
    EXPECT_EQ(DATE_make_label_for(12, 7083, secs, str), 0);
    EXPECT_STREQ(str, "12 hour ETA valid 00Z SAT  6 JAN 24");
    EXPECT_EQ(DATE_make_label_for(0, 7083, secs, str), 0);
    EXPECT_STREQ(str, "ETA analysis for 12Z  5 JAN 24");
    EXPECT_EQ(DATE_make_label_for_time(0, 7083, &hour_only, str), 0);
    EXPECT_STREQ(str, "ETA analysis for 12Z  5 JAN 24");
}

} // namespace
