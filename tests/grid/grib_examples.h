// Helpers of the grid tests that compare with the ecCodes and netCDF tools:
// where the example GRIB files are, whether a tool is installed, and what
// a command prints.
#ifndef ZEM_GRIB_EXAMPLES_H
#define ZEM_GRIB_EXAMPLES_H

#include "testutil.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace gribtest {

inline const std::string examples = "/usr/share/doc/python-grib-doc/examples/";

inline bool have_tool(const char *name) { return zemtest::have(name); }

// Output of a shell command, empty when it cannot run.
using zemtest::run;

} // namespace gribtest

#endif
