// A sounding saved as a point-data file (what Alt-s on the diagram and on
// the hodograph writes) from a model file: it is named and dated by its
// valid time, so the soundings of two forecast times of one run make two
// files and neither replaces the other.  The valid times are ecCodes'.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "testutil.h"
#include "zemgrd.h"
#include "zemupa.h"

namespace {

// The date line (the second) of a point-data file.
std::string date_line(const std::string &path)
{
    std::string text = zemtest::read_file(path);
    size_t a = text.find('\n'), b = a == std::string::npos ? a : text.find('\n', a + 1);
    return b == std::string::npos ? "" : text.substr(a + 1, b - a - 1);
}

} // namespace

TEST(SavedSounding, NamedAndDatedByItsValidTime)
{
    if (!zemtest::have("grib_set") || !zemtest::have("grib_ls")) GTEST_SKIP() << "ecCodes tools not installed";
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    // the bundled 120-hour forecast of the 12Z 10 Jan 2011 run, and the
    // same fields as its 144-hour forecast, in one file
    const std::string model = zemtest::shell_word(zemtest::fixture("model/gfs_11011012.grb"));
    int status = -1;
    zemtest::run("grib_set -s forecastTime=144 " + model + " later.grb && cat " + model + " later.grb > two.grb",
                 &status);
    ASSERT_EQ(status, 0);
    std::string valid = zemtest::run("grib_ls -p stepRange,validityDate,validityTime -w shortName=sp two.grb | tr -s ' '");
    ASSERT_NE(valid.find("120 20110115 1200"), std::string::npos) << valid;
    ASSERT_NE(valid.find("144 20110116 1200"), std::string::npos) << valid;

    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("text_path", dir.c_str());
    MESS_set(0, 0);
    GRD_in_file();   // dravik's grid naming, set up before anything else
    int type = 0;
    const int fd = GRD_open((dir + "/two.grb").c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    // as dravik does: the date of the file's name first (this one carries
    // none), the station once
    THERM_set_date(nullptr);
    THERM_set_id("KORD", MISSING);
    std::vector<UPA_level> sm(300);
    for (int hour : {120, 144}) {
        FLAG_set(FL_time, hour);
        int num = 0;
        float sfcp = 0;
        ASSERT_EQ(GRD_get_sound(fd, 41.98f, -87.9f, sm.data(), &num, &sfcp), 1) << hour;
        THERM_set_data(sfcp, sm.data(), num, sm.data(), num);
        EXPECT_EQ(THERM_out_raw(), 1) << hour;
    }
    GRD_close(fd);

    struct Saved {
        const char *name, *date;
    } saved[] = {{"KORD_11011512.snd", "1200Z 15 JAN 11"}, {"KORD_11011612.snd", "1200Z 16 JAN 11"}};
    EXPECT_EQ(zemtest::run("ls " + dir + " | grep snd"), "KORD_11011512.snd\nKORD_11011612.snd\n");
    for (const Saved &s : saved) {
        const std::string path = dir + "/" + s.name;
        EXPECT_EQ(date_line(path), s.date) << s.name;
        // read back, the file's date is the sounding's
        THERM_read_raw(path.c_str());
        EXPECT_STREQ(UPA_get_datim(), s.date) << s.name;
        EXPECT_EQ(std::string(THERM_get_id()), "KORD");
    }
}
