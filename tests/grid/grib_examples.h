// Helpers of the grid tests that compare with the ecCodes and netCDF tools:
// where the example GRIB files are, whether a tool is installed, and what
// a command prints.
#ifndef ZEM_GRIB_EXAMPLES_H
#define ZEM_GRIB_EXAMPLES_H

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace gribtest {

inline const std::string examples = "/usr/share/doc/python-grib-doc/examples/";

inline bool have_tool(const char *name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command, empty when it cannot run.
inline std::string run(const std::string &cmd)
{
    std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

} // namespace gribtest

#endif
