// Helpers of the grid tests that compare with the ecCodes and netCDF tools:
// where the example GRIB files are, whether a tool is installed, and what
// a command prints; which suites a process runs.
#ifndef ZEM_GRIB_EXAMPLES_H
#define ZEM_GRIB_EXAMPLES_H

#include "testutil.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace gribtest {

inline const std::string examples = "/usr/share/doc/python-grib-doc/examples/";

inline bool have_tool(const char *name) { return zemtest::have(name); }

// Output of a shell command, empty when it cannot run.
using zemtest::run;

// Whether a test of one of the named suites runs in this process (a
// parameterised suite under any instantiation name): a global environment
// of one test file then serves that file's tests alone, the other files
// of the subsystem sharing its program.
inline bool runs_suite(std::initializer_list<std::string_view> names)
{
    const testing::UnitTest *unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); i++) {
        const testing::TestSuite *suite = unit->GetTestSuite(i);
        std::string_view name = suite->name();
        if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
        for (std::string_view n : names)
            if (suite->should_run() && name == n) return true;
    }
    return false;
}

} // namespace gribtest

#endif
