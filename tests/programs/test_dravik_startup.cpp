// What a dravik run maps: the netCDF library (and the dozens of libraries
// behind it) only when a netCDF file is read, the X library only when a
// window is asked for; a batch sounding from GRIB, with or without a
// PostScript plot, maps neither.  The dynamic loader's own report of the
// files it loads (LD_DEBUG=files) is the witness.
#include "testutil.h"
#include "dravik_run.h"

#include <filesystem>
#include <fstream>
#include <set>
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

// A working folder holding files named like the libraries dravik loads
// (empty ones, which the loader could not even map) does not change what
// it loads: no library is looked for in the working folder.
TEST(DravikStartup, LibrariesAreNotLookedForInTheWorkingFolder)
{
    const std::vector<std::string> args = model_args({"-ba", "-me", "out2", "-pl", "none"});
    const std::string report = libraries_loaded(args);
    std::set<std::string> names;
    for (size_t at = report.find("file="); at != std::string::npos; at = report.find("file=", at + 1)) {
        const size_t end = report.find_first_of(" \t[;\n", at);
        const std::string name = report.substr(at + 5, end - at - 5);
        if (name.find('/') == std::string::npos && name.rfind("lib", 0) == 0) names.insert(name);
    }
    ASSERT_NE(names.count("libc.so.6"), 0u) << report;
    char dir_templ[] = "/tmp/zemstartup.XXXXXX";
    const std::string dir = mkdtemp(dir_templ);
    for (const std::string &name : names) std::ofstream(dir + "/" + name).flush();
    const DravikRun r = run_dravik(args, "", true, dir);
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("MODEL GRIDDED SOUNDING"), std::string::npos) << r.err;
}

} // namespace
