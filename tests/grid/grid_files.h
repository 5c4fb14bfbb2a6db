// Helpers of the grid-processing tests over real files: the run's tables
// and grid directory, one grid read from an example file by a name with a
// selection text, cdo's remap tables, and the domain string of a grid.
#ifndef ZEM_GRID_FILES_H
#define ZEM_GRID_FILES_H

#include "grid/cdf_helpers.h"
#include "grid/grib_examples.h"
#include "testutil.h"
#include "zemgrd.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gridtest {

using cdftest::captured;
using cdftest::Rec;
using gribtest::examples;

// The shipped tables, grids read from and saved under dir.
inline void use_tables(const std::string &dir)
{
    static const char *args[] = {"helper", nullptr};   // the store keeps the pointer
    RES_setCL(1, const_cast<char **>(args));
    FLAG_reset(MISSING);
    RES_put("file_path", ZEM_SOURCE_DIR "/data/");
    RES_put("grid_path", dir.c_str());
    FILE_set_ext_info("");   // no selection of an earlier read stays in force
}

// Reads a grid of the example files ("eta.grb#105:C"): GRD_read_file's result.
inline int read_example(const std::string &name, GRD_report *grid, GRD_info *info = nullptr)
{
    use_tables(examples);
    char buf[FILE_NAME_LEN];
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    GRD_info local{};
    int type = 0;
    return GRD_read_file(buf, grid, info ? info : &local, &type);
}

// A domain from its string.
inline Domain domain_of(const char *str)
{
    Domain d{};
    DOM_init(&d);
    DOM_decode(str, &d);
    return d;
}

// One point of cdo outputtab,lon,lat,value.
struct TabPoint {
    float lon, lat, value;
};

// The points of a cdo table, in its order (rows from the south).
inline std::vector<TabPoint> read_tab(const std::string &path)
{
    std::vector<TabPoint> pts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        TabPoint p;
        if (ls >> p.lon >> p.lat >> p.value) pts.push_back(p);
    }
    return pts;
}

} // namespace gridtest

#endif
