// Naming conventions from the name-convention file, the naming state,
// its saved copy, forced date parts, template keys and extra information.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zem.h"
#include "core/child_run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name-convention file in a scratch directory that file_path names.
void use_conv_file(const std::string &text)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file(dir + "/name_conv", text);
    RES_put("file_path", dir.c_str());
}

struct Conv {
    int late;
    std::string tmpl, hdr;
};

Conv current_conv()
{
    char buf[2 * FILE_NAME_LEN + 16];
    FILE_get_name_conv(buf);
    Conv c{0, "", ""};
    char t[FILE_NAME_LEN] = "", h[FILE_NAME_LEN] = "";
    std::sscanf(buf, "%d %159s %159s", &c.late, t, h);
    c.tmpl = t;
    c.hdr = h;
    return c;
}

// Selects a convention from a writable copy of the data name.
int set_name(const std::string &name, std::string *cut = nullptr)
{
    char buf[FILE_NAME_LEN];
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    int r = FILE_set_name(buf);
    if (cut) *cut = buf;
    return r;
}

std::string build(const Date &d)
{
    char out[FILE_NAME_LEN];
    FILE_set_date(&d, out);
    return out;
}

const char *conv_text =
    "# data name  template  header  size\n"
    "\n"
    "grib_       %e_%y%m%d%h.grb   %e.idx   100\n"
    "grib_eta    exact.grb         -        0\n"
    "grib        %y%m%d%h.grb      -\n"
    "upa         %y%m%d%h.upa\n"
    "last        last.dat          last.hdr 500\n";

} // namespace

TEST(NameConv, NoneAndAtSignNeedNoFile)
{
    // No name_conv is reachable here: neither selection may read it.
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    RES_put("file_path", "/nonexistent_zem_dir");
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_name("NONE"), 0);
    EXPECT_EQ(current_conv().tmpl, "");
    EXPECT_EQ(set_name("@%G/%y%m%d%h.grb"), 1);
    EXPECT_EQ(current_conv().tmpl, "%G/%y%m%d%h.grb");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(NameConv, LinesAreMatchedInOrderExactlyOrAsLeadingPart)
{
    use_conv_file(conv_text);
    Date d = {2024, 5, 10, MISSING, MISSING, 12, 0, 0};
    struct {
        const char *name; int result; const char *tmpl; const char *hdr; int size; const char *built;
    } rows[] = {
        // The partial entry before the exact one serves it, with the extension.
        {"grib_eta", 1, "%e_%y%m%d%h.grb", "%e.idx", 100, "eta_24051012.grb"},
        {"GRIB_gfs", 1, "%e_%y%m%d%h.grb", "%e.idx", 100, "gfs_24051012.grb"},
        {"grib",     1, "%y%m%d%h.grb",    "",       0,   "24051012.grb"},
        {"Upa",      1, "%y%m%d%h.upa",    "",       0,   "24051012.upa"},
        {"last",     1, "last.dat",        "last.hdr", 500, "last.dat"},
        // No line: the name is its own template, with no header and size 0.
        {"gfs_x",    0, "gfs_x",           "",       0,   "gfs_x"},
    };
    for (const auto &r : rows) {
        set_name("last");  // leaves a header and a size behind
        EXPECT_EQ(set_name(r.name), r.result) << r.name;
        Conv c = current_conv();
        EXPECT_EQ(c.tmpl, r.tmpl) << r.name;
        EXPECT_EQ(c.hdr, r.hdr) << r.name;
        EXPECT_EQ(FILE_get_min_size(), r.size) << r.name;
        EXPECT_EQ(build(d), r.built) << r.name;
    }
}

TEST(NameConv, ExactMatchLeavesTheExtensionEmpty)
{
    use_conv_file("grib %e%y.grb - 0\ngrib_ %e%y.grb - 0\n");
    Date d = {2024, 5, 10, MISSING, MISSING, 12, 0, 0};
    EXPECT_EQ(set_name("grib_eta"), 1);
    EXPECT_EQ(build(d), "eta24.grb");
    EXPECT_EQ(set_name("grib"), 1);
    EXPECT_EQ(build(d), "24.grb");
    // A partial match of a name without '_' gives no extension either.
    EXPECT_EQ(set_name("gribber"), 1);
    EXPECT_EQ(build(d), "24.grb");
}

TEST(NameConv, MissingConventionFileWarnsAndUsesTheName)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    RES_put("file_path", "/nonexistent_zem_dir");
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_name("plain.dat"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FILE_set_name: No file name convention file: /nonexistent_zem_dir/name_conv"),
              std::string::npos) << err;
    EXPECT_EQ(current_conv().tmpl, "plain.dat");
    EXPECT_EQ(current_conv().hdr, "");
}

TEST(NameConv, ResourceNameConvNamesTheFile)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file(dir + "/other.conv", "grib other.grb - 0\n");
    RES_put("file_path", dir.c_str());
    RES_put("name_conv", "other.conv");
    EXPECT_EQ(set_name("grib"), 1);
    EXPECT_EQ(current_conv().tmpl, "other.grb");
}

TEST(NameConv, KeySuffixesSetKeysAndCutTheName)
{
    use_conv_file(conv_text);
    struct { const char *name; const char *cut; const char *f; const char *l; } rows[] = {
        {"grib_eta:f=12:l=500", "grib_eta", "12", "500"},
        {"grib:f=6", "grib", "6", ""},
        // A ':' without a key and '=' stays part of the name.
        {"odd:x:f=3", "odd:x", "3", ""},
        {"odd:f=", "odd:f=", "", ""},
    };
    for (const auto &r : rows) {
        FILE_set_key('f', "");
        FILE_set_key('l', "");
        std::string cut;
        set_name(r.name, &cut);
        EXPECT_EQ(cut, r.cut) << r.name;
        char v[FILE_KEY_LEN];
        FILE_get_key('f', v);
        EXPECT_STREQ(v, r.f) << r.name;
        FILE_get_key('l', v);
        EXPECT_STREQ(v, r.l) << r.name;
    }
}

TEST(NameConv, KeysAreCutBlankFreeAndEmptiedByTheFirstSelection)
{
    use_conv_file(conv_text);
    FILE_set_key('x', "set too early");
    set_name("grib");
    char v[FILE_KEY_LEN];
    FILE_get_key('x', v);
    EXPECT_STREQ(v, "");

    FILE_set_key('x', "a b");
    set_name("grib");  // only the first selection empties the keys
    FILE_get_key('x', v);
    EXPECT_STREQ(v, "a_b");

    std::string long_value(40, 'k');
    FILE_set_key('\xff', long_value.c_str());
    FILE_get_key('\xff', v);
    EXPECT_EQ(std::string(v), long_value.substr(0, 29));
}

TEST(NameConv, MinimumSizes)
{
    use_conv_file(conv_text);
    set_name("grib_eta");
    EXPECT_EQ(FILE_get_min_size(), 100);
    FILE_set_min_size(7);
    EXPECT_EQ(FILE_get_min_size(), 7);
    FILE_set_min_size(0);
    EXPECT_EQ(FILE_get_min_size(), 100);
}

TEST(NameConv, SaveAndRestoreKeepOneLevel)
{
    FILE_set_name_conv("3600 first.grb first.idx");
    FILE_set_filename("first_name");
    FILE_save_name_conv();
    FILE_set_name_conv("10800 second.grb");
    FILE_set_filename("second_name");
    FILE_save_name_conv();
    FILE_set_name_conv("60 third.grb third.idx");
    FILE_set_filename("third_name");
    FILE_restore_name_conv();
    Conv c = current_conv();
    EXPECT_EQ(c.late, 10800);
    EXPECT_EQ(c.tmpl, "second.grb");
    EXPECT_EQ(c.hdr, "");  // two fields leave no header template
    EXPECT_STREQ(FILE_get_filename(nullptr), "second_name");
    EXPECT_EQ(FILE_get_late_off(), 10800);
}

TEST(NameConv, FilenameLateOffsetAndForcedParts)
{
    EXPECT_EQ(FILE_get_late_off(), 3600);
    FILE_set_late_off(21600);
    EXPECT_EQ(FILE_get_late_off(), 21600);

    char out[FILE_NAME_LEN];
    FILE_set_filename("abc.grb");
    EXPECT_STREQ(FILE_get_filename(out), "abc.grb");
    EXPECT_STREQ(out, "abc.grb");

    Date forced{};
    FILE_get_time(&forced);
    EXPECT_EQ(forced.year, MISSING);
    EXPECT_EQ(forced.hour, MISSING);
    EXPECT_EQ(forced.sec, 0);
    Date d = {2024, 1, 2, 3, 4, 5, 6, 7};
    FILE_set_time(&d);
    FILE_reset_time();
    FILE_get_time(&forced);
    Date want = {MISSING, MISSING, MISSING, 3, 4, MISSING, MISSING, 7};
    EXPECT_EQ(std::memcmp(&forced, &want, sizeof want), 0);
}

TEST(NameConv, ExtraInformationIsSplitFromTheThirdCharacter)
{
    struct { const char *name; const char *cut; const char *info; } rows[] = {
        {"ab#1", "ab", "#1"},
        {"a#1", "a#1", "#1"},          // before the third character: unchanged
        {"eta.grb-12", "eta.grb", "-12"},
        {"x1+3:4", "x1", "+3:4"},
        {"abc:f", "abc", ":f"},
        {"plain", "plain", ":f"},      // no marker: the last value stays
    };
    for (const auto &r : rows) {
        char buf[FILE_NAME_LEN];
        std::snprintf(buf, sizeof buf, "%s", r.name);
        FILE_extract_extra_info(buf);
        EXPECT_STREQ(buf, r.cut) << r.name;
        EXPECT_STREQ(FILE_get_ext_info(), r.info) << r.name;
    }
    std::string long_info = "ab#" + std::string(60, '9');
    char buf[FILE_NAME_LEN];
    std::snprintf(buf, sizeof buf, "%s", long_info.c_str());
    FILE_extract_extra_info(buf);
    EXPECT_EQ(std::strlen(FILE_get_ext_info()), static_cast<size_t>(FILE_EXT_INFO_LEN - 1));
}

TEST(NameConv, ShippedTableServesTheGridInput)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("grid_path", "/data");
    Date d = {2024, 5, 10, MISSING, MISSING, 12, 0, 0};
    EXPECT_EQ(set_name("grib"), 1);
    EXPECT_EQ(build(d), "/data/24051012.grb");
    EXPECT_EQ(set_name("grib_eta"), 1);
    EXPECT_EQ(build(d), "/data/eta_24051012.grb");
    char hdr[FILE_NAME_LEN];
    EXPECT_EQ(FILE_hdr_set_date(&d, hdr), 1);
    EXPECT_STREQ(hdr, "/data/eta_24051012.grb.idx");

    // a name no line serves reads every line, and nothing is named
    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        const int found = set_name("no_such_data");
        std::printf("%d %s\n", found, current_conv().tmpl.c_str());
        ZEM_exit(0);
    });
    EXPECT_EQ(r.out, "0 no_such_data\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A line of the naming-convention file is the data name, the template and
// optionally the header template and the minimum size, wholly a number: a
// NUL byte in the size, a size split by a blank or with a letter in it, a
// line cut to its data name or longer than any convention is named with
// the file and its line each time a selection reads past it, and passed
// over (a later line serves the name); the run ends with the
// damaged-input status.
TEST(NameConv, DamagedLinesAreNamedAndPassedOver)
{
    const std::string nul(1, '\0');
    const struct {
        std::string line;
        const char *named;   // after "line 2: "; null for a whole line
        const char *grib;    // template, header template and size of grib_eta
    } rows[] = {
        {"grib_ %e_%y.grb %e.idx 100", nullptr, "%e_%y.grb,%e.idx,100"},
        {"grib_ %e_%y.grb %e.idx", nullptr, "%e_%y.grb,%e.idx,0"},
        {"grib_ %e_%y.grb", nullptr, "%e_%y.grb,,0"},
        {"#grib_ %e_%y.grb %e.idx 100", nullptr, "%y.grb,,0"},
        {"grib_ %e_%y.grb %e.idx 1" + nul + "0", "NUL byte in the line", "%y.grb,,0"},
        {"grib_ %e_%y.grb %e.idx 10 0", "Line of 5 fields, not 2 to 4", "%y.grb,,0"},
        {"grib_ %e_%y.grb %e.idx 1O0", "Bad minimum size: 1O0", "%y.grb,,0"},
        {"grib_", "Line of 1 field, not 2 to 4", "%y.grb,,0"},
        {"grib_ %e_%y.grb %e.idx 100" + std::string(500, ' ') + "x", "Line longer than 512 characters", "%y.grb,,0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        const std::string dir = zemtest::enter_scratch_dir();
        zemtest::write_file(dir + "/name_conv", "upa %y.upa - 0\n" + row.line + "\ngrib %y.grb - 0\n");
        zemtest::ChildResult r = zemtest::run_in_child("", [&dir]() -> std::string {
            RES_put("file_path", dir.c_str());
            for (const char *name : {"upa", "grib_eta", "grd"}) {
                set_name(name);
                const Conv c = current_conv();
                std::printf("%s: %s,%s,%d\n", name, c.tmpl.c_str(), c.hdr.c_str(), FILE_get_min_size());
            }
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, zemtest::cat("upa: %y.upa,,0\ngrib_eta: ", row.grib, "\ngrd: grd,,0\n"));
        const std::string named =
            row.named ? zemtest::cat("FILE_set_name: ", dir, "/name_conv: line 2: ", row.named, "\n") : "";
        EXPECT_EQ(r.err, named + named);
        EXPECT_EQ(r.status, row.named ? ZEM_STATUS_DAMAGED : 0);
    }

    // a table cut inside its last line: the size may be cut ("10" of
    // "100"), so the line is named and serves no name
    const std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/name_conv", "upa %y.upa - 0\r\ngrib_ %e_%y.grb %e.idx 10");
    zemtest::ChildResult r = zemtest::run_in_child("", [&dir]() -> std::string {
        RES_put("file_path", dir.c_str());
        for (const char *name : {"upa", "grib_eta"}) {
            set_name(name);
            std::printf("%s: %s,%d\n", name, current_conv().tmpl.c_str(), FILE_get_min_size());
        }
        ZEM_exit(0);
    });
    EXPECT_EQ(r.out, "upa: %y.upa,0\ngrib_eta: grib_eta,0\n");
    EXPECT_EQ(r.err, zemtest::cat("FILE_set_name: ", dir, "/name_conv: line 2: Last line without its newline\n"));
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
}

// A template that can name a command ('|') is obeyed only from a table no
// one else could have written: the table and its folder belong to the
// user (or root) and no one else may write them.  Otherwise its line is
// passed over with one warning a run, and the next line that fits serves
// the name; a line naming no command is taken from any table.  The cases
// of another owner need root, who alone can give a file away.
TEST(NameConv, CommandTemplatesOnlyFromTheUsersOwnTable)
{
    const uid_t OTHER = 4321;   // a user with no account: only its number matters
    const char *text = "grib_ |cat>x - 0\n"
                       "grd_ %y.grd |cat>y 0\n"
                       "grib %y.grb - 0\n"
                       "grd %y.nc - 0\n";
    const struct {
        const char *what;
        mode_t file_mode;
        bool file_other;
        mode_t dir_mode;
        bool dir_other;
        const char *why;   // null: the commands are taken
    } cases[] = {
        {"own table", 0644, false, 0755, false, nullptr},
        {"group may write the table", 0664, false, 0755, false, "its group or others may write it"},
        {"another user's table", 0644, true, 0755, false, "it belongs to another user"},
        {"own table, folder anyone may write", 0644, false, 0777, false, "its group or others may write its folder"},
        {"own table, another user's folder", 0644, false, 0755, true, "its folder belongs to another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.file_other || c.dir_other) && geteuid() != 0) continue;   // only root can give files away
        const std::string dir = zemtest::enter_scratch_dir() + "/tables";
        ASSERT_EQ(mkdir(dir.c_str(), c.dir_mode), 0);
        const std::string conv = dir + "/name_conv";
        zemtest::write_file(conv, text);
        ASSERT_EQ(chmod(conv.c_str(), c.file_mode), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
        if (c.file_other) {
            ASSERT_EQ(chown(conv.c_str(), OTHER, OTHER), 0);
        }
        if (c.dir_other) {
            ASSERT_EQ(chown(dir.c_str(), OTHER, OTHER), 0);
        }
        RES_put("file_path", dir.c_str());
        testing::internal::CaptureStderr();
        for (int pass = 0; pass < 2; pass++) {   // a refused line is reported once
            EXPECT_EQ(set_name("grib_gfs"), 1);
            EXPECT_EQ(current_conv().tmpl, c.why ? "%y.grb" : "|cat>x");
            EXPECT_EQ(set_name("grd_zem"), 1);
            EXPECT_EQ(current_conv().hdr, c.why ? "" : "|cat>y");
            EXPECT_EQ(current_conv().tmpl, c.why ? "%y.nc" : "%y.grd");
            EXPECT_EQ(set_name("grib"), 1);
            EXPECT_EQ(current_conv().tmpl, "%y.grb");
        }
        std::string want;
        if (c.why) {
            const std::string note = zemtest::cat(" (a command is taken only from a file and folder of your own that "
                                                  "no one else may write; ", c.why, ")\n");
            want = zemtest::cat("Ignored in ", conv, ": grib_ |cat>x - 0", note, "Ignored in ", conv,
                                ": grd_ %y.grd |cat>y 0", note);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
    }
}
