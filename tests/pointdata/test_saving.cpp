// File references and the data plots' output file: the name, field
// and format of a reference, and the point-data file written while a
// data plot draws (fields of the plain entries, one line per station).
#include "testutil.h"
#include "geo/domain_fixture.h"
#include "zemraw.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct FileRef {
    const char *ref;
    int ind;
    const char *name, *fmt, *file;   // file: the name opened, null when refused
};

}  // namespace

TEST(FileSpec, NameFieldAndFormat)
{
    const std::string dir = zemtest::enter_scratch_dir();
    for (const char *f : {"obs.raw", "ab", "a-3", "x", "-"})
        if (std::string(f) != "-") zemtest::write_file(f, "ZEMRAW\n\n\nK 1 2 3\n");
    const FileRef cases[] = {
        {"obs.raw-gh:co=red", 0, "gh", "co=red", "obs.raw"},
        {"obs.raw-3", 13, nullptr, nullptr, "obs.raw"},
        {"obs.raw:ul", 1, nullptr, "ul", "obs.raw"},
        {"obs.raw:ul:%5.1f", 1, nullptr, "ul:%5.1f", "obs.raw"},
        {"obs.raw-0:wbarb", 10, nullptr, "wbarb", "obs.raw"},
        {"obs.raw-t-d", 0, "t-d", nullptr, "obs.raw"},
        {"ab-3", 13, nullptr, nullptr, "ab"},        // the search starts at the third character
        {"a-3", 1, nullptr, nullptr, "a-3"},
        {"x", 1, nullptr, nullptr, "x"},             // shorter than two characters
        {"obs.raw-65", 75, nullptr, nullptr, "obs.raw"},
        {"obs.raw-66", 1, nullptr, nullptr, nullptr},
        {"obs.raw-99999999999", 1, nullptr, nullptr, nullptr},
        {"none.raw", 1, nullptr, nullptr, nullptr},
    };
    RES_put("raw_path", dir.c_str());
    for (const FileRef &c : cases) {
        std::vector<char> text(c.ref, c.ref + std::strlen(c.ref) + 1);
        int ind = -5;
        char *name = nullptr, *fmt = nullptr;
        testing::internal::CaptureStderr();
        const int fd = RAW_file_open(text.data(), &ind, &name, &fmt, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.file) {
            EXPECT_GE(fd, 0) << c.ref << err;
            EXPECT_STREQ(text.data(), c.file) << c.ref;
            EXPECT_EQ(ind, c.ind) << c.ref;
            EXPECT_STREQ(name ? name : "(null)", c.name ? c.name : "(null)") << c.ref;
            EXPECT_STREQ(fmt ? fmt : "(null)", c.fmt ? c.fmt : "(null)") << c.ref;
            RAW_close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.ref;
            EXPECT_NE(err.find("RAW_file_open: "), std::string::npos) << c.ref;
        }
    }
    char missing[] = "none.raw";
    int ind;
    char *name, *fmt;
    testing::internal::CaptureStderr();
    RAW_file_open(missing, &ind, &name, &fmt, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RAW_file_open: Unable to open file:" + dir + "/none.raw\n");
    // a long reference is refused, not cut into another name
    std::string long_spec(400, 'n');
    testing::internal::CaptureStderr();
    EXPECT_EQ(RAW_file_open(long_spec.data(), &ind, &name, &fmt, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to open file"), std::string::npos);
    // writing and appending through a reference
    char out[] = "new.raw:ul";
    const int fd = RAW_file_open(out, &ind, &name, &fmt, 1);
    ASSERT_GE(fd, 0);
    RAW_close(fd);
    EXPECT_TRUE(zemtest::read_file(dir + "/new.raw").empty() == false);
}

// Names whose folders or own name hold '-' and ':' (a checkout in
// "/data/my-run"): a reference that names a file as a whole opens it as
// named; else its name ends at the last '-' or ':' before which it names
// a file; a file that is not there yet, or is missing, ends at the first
// '-' or ':' of its own name, never inside a folder's.
TEST(FileSpec, NamesHoldingSeparators)
{
    const std::string dir = zemtest::enter_scratch_dir();
    std::filesystem::create_directories("my-run dir/a:b");
    for (const char *f : {"my-run dir/obs.raw", "my-run dir/t-2.raw", "my-run dir/a:b/x-y", "my-run dir/t-2.raw-gh"})
        zemtest::write_file(f, "ZEMRAW\n\n\nK 1 2 3\n");
    struct PathRef {
        std::string ref;
        int ind;
        const char *name, *fmt;
        std::string file;
    };
    const PathRef cases[] = {
        {"my-run dir/obs.raw", 1, nullptr, nullptr, "my-run dir/obs.raw"},
        {"my-run dir/obs.raw-gh:co=red", 0, "gh", "co=red", "my-run dir/obs.raw"},
        {"my-run dir/obs.raw:ul:%5.1f", 1, nullptr, "ul:%5.1f", "my-run dir/obs.raw"},
        {"my-run dir/obs.raw-t-d:ll", 0, "t-d", "ll", "my-run dir/obs.raw"},
        {"my-run dir/t-2.raw-3", 13, nullptr, nullptr, "my-run dir/t-2.raw"},
        {"my-run dir/t-2.raw-gh", 1, nullptr, nullptr, "my-run dir/t-2.raw-gh"},   // the whole name first
        {"my-run dir/t-2.raw-gh:ur", 1, nullptr, "ur", "my-run dir/t-2.raw-gh"},    // then the last mark
        {"my-run dir/a:b/x-y-t", 0, "t", nullptr, "my-run dir/a:b/x-y"},
        {dir + "/my-run dir/obs.raw-4", 14, nullptr, nullptr, dir + "/my-run dir/obs.raw"},
    };
    RES_put("raw_path", dir.c_str());
    for (const PathRef &c : cases) {
        std::vector<char> text(c.ref.begin(), c.ref.end());
        text.push_back('\0');
        int ind = -5;
        char *name = nullptr, *fmt = nullptr;
        const int fd = RAW_file_open(text.data(), &ind, &name, &fmt, 0);
        EXPECT_GE(fd, 0) << c.ref;
        EXPECT_EQ(text.data(), c.file) << c.ref;
        EXPECT_EQ(ind, c.ind) << c.ref;
        EXPECT_STREQ(name ? name : "(null)", c.name ? c.name : "(null)") << c.ref;
        EXPECT_STREQ(fmt ? fmt : "(null)", c.fmt ? c.fmt : "(null)") << c.ref;
        RAW_close(fd);
    }
    // a missing file is named in its folder
    char missing[] = "my-run dir/none-gh.raw";
    int ind;
    char *name, *fmt;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RAW_file_open(missing, &ind, &name, &fmt, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RAW_file_open: Unable to open file:" + dir + "/my-run dir/none\n");
    // a new output is made where it is named
    char out[] = "my-run dir/new.raw:ul";
    const int fd = RAW_file_open(out, &ind, &name, &fmt, 1);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(fmt, "ul");
    RAW_close(fd);
    EXPECT_TRUE(std::filesystem::exists(dir + "/my-run dir/new.raw"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/my"));
}

// The output of a data plot: one field per plain or sub-request entry
// (the function entry and its arguments are left out), the first point
// entry's label as the description, one line per station.
TEST(DataPlotOutput, PlainEntriesOneLinePerStation)
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", ZEM_SOURCE_DIR "/data");
    RES_put("raw_path", dir.c_str());
    char conv[] = "@%v_out.raw";
    ASSERT_EQ(FILE_set_name(conv), 1);
    VAR_process("temp:C:value:%.1f,hght,wind(u,v)");
    Domain d = make_domain(PROJ_latlon, 40, -100, 41, 21, 1, 1);
    MAP_domain(&d);
    Date date{};
    DATE_init(&date);
    date.year = 2024, date.month = 1, date.day = 5, date.hour = 12, date.min = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RAW_date_open(&date), 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Opening raw file: " + dir + "/temp_out.raw\n"),
              std::string::npos);
    struct { const char *id; float lat, lon, t, h; } stations[] = {
        {"KDEN", 39.87f, -104.67f, -1.5f, 1609}, {"KOKC", 35.38f, -97.6f, 8, 395},
    };
    for (const auto &s : stations) {
        CTY_locate loc = {};
        std::snprintf(loc.id, sizeof loc.id, "%s", s.id);
        MAP_tran(s.lat, s.lon, &loc.x, &loc.y);
        EXPECT_EQ(RAW_save_station(&loc), 0);
        RAW_data v{};
        RAW_data_init(&v);
        v.type = PLOT_value;
        v.value[0] = s.t;
        std::snprintf(v.format, sizeof v.format, "ul");   // the plotted format is not saved
        EXPECT_EQ(RAW_save_data(&v), 0);
        v.value[0] = s.h;
        EXPECT_EQ(RAW_save_data(&v), 0);
        EXPECT_EQ(RAW_save_end(), 0);
    }
    EXPECT_EQ(RAW_close_file(), 0);
    const std::string text = zemtest::read_file(dir + "/temp_out.raw");
    const size_t list = text.find("id lat lon\n");
    ASSERT_NE(list, std::string::npos) << text;
    const std::string records = "\n$\nKDEN  39.87 -104.67 -1.500000 1609.000000\nKOKC  35.38  -97.60 8.000000 395.000000\n\n";
    ASSERT_GE(text.size(), records.size());
    EXPECT_EQ(text.substr(text.size() - records.size()), records) << text;
    EXPECT_NE(text.find(":value:%.1f\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("wind:"), std::string::npos);
    EXPECT_EQ(text.find("\nu:"), std::string::npos);
    EXPECT_EQ(text.rfind("ZEMRAW\n", 0), 0u);

    // read back: two fields at entries 3 and 4
    int type = 0;
    const int fd = RAW_open((dir + "/temp_out.raw").c_str(), 0, &type);
    RAW_info info{};
    RAW_getinfo(fd, &info);
    EXPECT_EQ(RAW_get_num_field(fd), 5);
    EXPECT_STREQ(RAW_get_field_name(fd, 11), "hght");
    EXPECT_STREQ(RAW_get_field_fmt(fd, "temp"), "value:%.1f");
    RAW_close(fd);

    // nothing open: the calls refuse
    CTY_locate loc = {};
    RAW_data v{};
    RAW_data_init(&v);
    EXPECT_EQ(RAW_save_station(&loc), -1);
    EXPECT_EQ(RAW_save_data(&v), -1);
    EXPECT_EQ(RAW_save_end(), -1);
    EXPECT_EQ(RAW_close_file(), -1);

    // a second data plot makes its own file
    VAR_reset();
    VAR_process("dewp,temp");
    EXPECT_EQ(RAW_date_open(&date), 2);
    EXPECT_EQ(RAW_close_file(), 0);
    EXPECT_TRUE(zemtest::read_file(dir + "/dewp_out.raw").find("dewp:") != std::string::npos);
}

// An existing output file that may not be overwritten (batch mode uses
// it unchanged): a warning, and nothing saved.
TEST(DataPlotOutput, ExistingFileInBatchModeIsKept)
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", ZEM_SOURCE_DIR "/data");
    RES_put("raw_path", dir.c_str());
    char conv[] = "@%v_out.raw";
    FILE_set_name(conv);
    zemtest::write_file(dir + "/temp_out.raw", "kept\n");
    FLAG_set_batch(1);
    VAR_reset();   // an earlier request in the same program would name the file
    VAR_process("temp");
    Date date{};
    DATE_init(&date);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RAW_date_open(&date), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RAW_date_open: Unable to overwrite raw file: " + dir + "/temp_out.raw\n");
    EXPECT_EQ(RAW_save_end(), -1);
    EXPECT_EQ(zemtest::read_file(dir + "/temp_out.raw"), "kept\n");
}
