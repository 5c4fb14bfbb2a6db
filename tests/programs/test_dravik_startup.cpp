// What a dravik run maps: the netCDF library (and the dozens of libraries
// behind it) only when a netCDF file is read, the X library only when a
// window is asked for; a batch sounding from GRIB, with or without a
// PostScript plot, maps neither.  The dynamic loader's own report of the
// files it loads (LD_DEBUG=files) is the witness.
#include "testutil.h"
#include "dravik_run.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The loader's report of every library a run of dravik with args mapped,
// its children's too (one report file per process).
std::string libraries_loaded(const std::vector<std::string> &args)
{
    char dir_templ[] = "/tmp/zemstartup.XXXXXX";
    const std::string dir = mkdtemp(dir_templ);
    std::vector<std::string> arg_text = {DRAVIK}, env_text = dravik_env(true, "");
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    env_text.push_back("LD_DEBUG=files");
    env_text.push_back("LD_DEBUG_OUTPUT=" + dir + "/loaded");
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    zemtest::run_in_child("", [&]() -> std::string { exec_dravik(dir, argv, envp); });
    std::string report;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("loaded", 0) == 0) report += zemtest::read_file(e.path().string());
    fs::remove_all(dir);
    return report;
}

struct LoadCase {
    const char *what;
    std::vector<std::string> args;
    bool netcdf, xlib;   // whether the run maps the library
};

TEST(DravikStartup, LibrariesMappedOnlyWhenTheRunNeedsThem)
{
    const LoadCase cases[] = {
        {"GRIB sounding, no plot", model_args({"-ba", "-pl", "none"}), false, false},
        {"GRIB sounding drawn to PostScript", model_args({"-ba", "-pl", "skewt", "-de", "p,out.ps"}), false, false},
        {"netCDF grid file", {"-ba", "-id", "40.0,-90.0", "-ft", "h0", "-pl", "none",
                              zemtest::cat("@", zemtest::fixture("cdf/foreign_tz.nc"))}, true, false},
        // no display to reach: the window fails, but Xlib was needed to try
        {"window asked for", model_args({"-ba", "-pl", "skewt", "-de", "d"}), false, true},
    };
    for (const LoadCase &c : cases) {
        const std::string report = libraries_loaded(c.args);
        ASSERT_NE(report.find("file=libc.so"), std::string::npos) << c.what << ": no loader report\n" << report;
        EXPECT_EQ(report.find("file=libnetcdf.so") != std::string::npos, c.netcdf) << c.what;
        EXPECT_EQ(report.find("file=libX11.so") != std::string::npos, c.xlib) << c.what;
    }
}

} // namespace
