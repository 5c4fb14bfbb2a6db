// dravik as a new user meets it: real model files named the way users name
// them (full path, relative path, bare name from their folder), tables
// found without any setup, from the build and from an installed copy, and
// one line for a table that is still missing.
#include "testutil.h"
#include "dravik_run.h"
#include "grid/grib_examples.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A real file with a point and a forecast hour at which it holds a sounding.
struct RealFile {
    std::string path;
    const char *id;
    const char *hour;
    const char *date;   // the date line it prints
};

const RealFile real_files[] = {
    {gribtest::examples + "eta.grb", "39.929,-99.598", "24", "Date: 24 hour MESO-ETA valid 12Z THU  9 DEC 04"},
    {gribtest::examples + "gfs.grb", "40,-90", "72", "Date: 3 day GFS valid 0Z TUE 11 OCT 11"},
    {gribtest::examples + "gfs.t12z.pgrbf120.2p5deg.grib2", "40,-90", "120",
     "Date: 5 day GFS valid 12Z SAT 15 JAN 11"},
    // edition 1: the 500 and 850 hPa fields of eta.grb (tests/fixtures/grib1/README)
    {zemtest::fixture("grib1/eta_lambert.grib1"), "39.929,-99.598", "24",
     "Date: 24 hour MESO-ETA valid 12Z THU  9 DEC 04"},
};

TEST(DravikFiles, RealFilesOpenByEveryKindOfName)
{
    if (!fs::exists(real_files[0].path)) GTEST_SKIP() << "python-grib-doc not installed";
    char dir_templ[] = "/tmp/zemfiles.XXXXXX";
    const std::string scratch = mkdtemp(dir_templ);
    for (const RealFile &f : real_files) {
        const fs::path file(f.path);
        const std::string folder = file.parent_path().string();
        struct Form {
            std::string name, workdir;
        };
        const Form forms[] = {
            {f.path, scratch},
            {fs::relative(file, scratch).string(), scratch},
            {file.filename().string(), folder},
        };
        for (const Form &form : forms) {
            DravikRun r = run_dravik({"-ba", "-me", "out1", "-id", f.id, "-ft", f.hour, "-pl", "none", form.name}, "",
                                     true, form.workdir);
            EXPECT_EQ(r.status, 0) << form.name << "\n" << r.err;
            EXPECT_NE(r.out.find("Reading from grid file:" + form.name + "\n"), std::string::npos)
                << form.name << "\n" << r.out;
            EXPECT_NE(r.out.find(std::string(f.date) + "\n"), std::string::npos) << form.name << "\n" << r.out;
            // a 500 hPa row with its height and temperature
            EXPECT_TRUE(std::regex_search(r.out, std::regex("\n +[0-9]+  500 +[0-9]+ +-[0-9]+\\.[0-9] ")))
                << form.name << "\n" << r.out;
        }
    }
    // a missing file still ends the run with status 255, named as typed;
    // the bundled date form still names the bundled file
    DravikRun missing = run_dravik({"-ba", "-id", "40,-90", "-ft", "24", scratch + "/eta.grb"});
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.err.find("Unable to open grid file:" + scratch + "/eta.grb\n"), std::string::npos)
        << missing.err;
    DravikRun dated = run_dravik(model_args({"-ba", "-me", "out1", "-pl", "none"}));
    EXPECT_EQ(dated.status, 0) << dated.err;
    EXPECT_NE(dated.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos);
    fs::remove_all(scratch);
}

// Without zemfile or -fp the built program takes the source tree's tables;
// an installed program takes its prefix's, so it runs on with the source
// tree out of the way.  A table that is still missing is reported once.
TEST(DravikFiles, TablesFoundWithoutSetup)
{
    const std::string model = zemtest::fixture("model/gfs_11011012.grb");
    auto run_model = [&](const std::string &program, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"-ba", "-me", "out2", "-id", "40,-90", "-ft", "120", "-pl", "none"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(model);
        return run_dravik(args, "", false, "", "", program);
    };
    DravikRun built = run_model(DRAVIK);
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_NE(built.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos) << built.out;
    EXPECT_NE(built.out.find("Parcel Indices"), std::string::npos);
    // the set command shows what stands in for file_path
    DravikRun listed = run_dravik({}, "set\nexit\n", false);
    EXPECT_NE(listed.out.find("file_path: " + fs::canonical(zemtest::source_path("data")).string() + "\n"),
              std::string::npos) << listed.out;

    char dir_templ[] = "/tmp/zemprefix.XXXXXX";
    const std::string prefix = mkdtemp(dir_templ);
    int status = -1;
    std::string log = zemtest::run("cmake --install " ZEM_BINARY_DIR " --prefix " + prefix + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    const std::string installed = prefix + "/bin/dravik";
    DravikRun own = run_dravik({}, "set\nexit\n", false, "", "", installed);
    EXPECT_NE(own.out.find("file_path: " + prefix + "/share/zem\n"), std::string::npos) << own.out;
    DravikRun ran = run_model(installed);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos) << ran.out;
    fs::remove_all(prefix);

    // a folder without the tables: one line per table, naming the file and
    // how to point file_path at the tables
    DravikRun bare = run_model(DRAVIK, {"-fp", "/nonexistent_zem"});
    for (const char *table : {"variable.lup", "mod_name.lup", "name_conv"}) {
        const std::string path = std::string("/nonexistent_zem/") + table;
        EXPECT_EQ(count_of(bare.err, path), 1u) << table << "\n" << bare.err;
    }
    EXPECT_EQ(count_of(bare.err, "point file_path at the folder of the tables: -fp <folder> or zemfile=<folder>"),
              3u) << bare.err;
}

} // namespace
