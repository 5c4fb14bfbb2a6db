// Contours the 500 hPa geopotential height of a GRIB file over a map, to
// PostScript: a start for programs built on the installed zem library.
//   contour_map [options] [FILE]
// FILE is python-grib-doc's eta.grb unless named; the plot goes to
// heights.ps unless -de names another output (-de p,other.ps).  Options
// are the library's own, e.g. -in 30 for a 30 m contour interval or
// -pd DOMAIN for another map.
#include "zemgrd.h"
#include "zemresrc.h"

#include <cstdio>

namespace {

// The resources this program reads from defaults files, the environment
// and its command line.
const res_type keyed[] = {RES_message,    RES_file_path,   RES_device,     RES_plot_domain, RES_con_interval,
                          RES_color_cont, RES_color_label, RES_color_map,  RES_map_file,    RES_null};
const res_type positional[] = {RES_filename, RES_null};

constexpr int HEIGHT = 7, ISOBARIC = 100, LEVEL = 500;   // GRIB edition 1 codes
const char *const EXAMPLE_FILE = "/usr/share/doc/python-grib-doc/examples/eta.grb";

} // namespace

int main(int argc, char **argv)
{
    // Configuration first: it sets the flags and finds the library's tables.
    RES_init(argc, argv, keyed, positional);
    if (!RES_get("device")) RES_put("device", "p,heights.ps");
    if (!RES_get("con_interval")) RES_put("con_interval", "60");
    FLAG_set(FL_plot_type, PLOT_lcont);   // line contours, without asking
    const char *file = RES_get("filename") ? RES_get("filename") : EXAMPLE_FILE;

    // Open the file (its format detected) and find the product by its header.
    int type = 0;
    const int fd = GRD_open(file, 0, &type);
    GRD_info info;
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) {
        std::fprintf(stderr, "contour_map: %s: %s\n", file, fd < 0 ? GRD_open_error() : "no header");
        return 1;
    }
    GRD_report grid;
    GRD_init(&grid);
    int num = -1;
    for (int n = 0; num < 0; n++) {
        int at = n;
        const int got = GRD_read(fd, &grid, 1, &at);   // 1: the header alone
        if (got < 0) break;
        if (got == 0 && grid.var == HEIGHT && grid.ltype == ISOBARIC && grid.level == LEVEL) num = n;
    }
    if (num < 0 || GRD_read(fd, &grid, 0, &num) != 0) {   // 0: with its values
        std::fprintf(stderr, "contour_map: no 500 hPa height in %s\n", file);
        GRD_close(fd);
        return 1;
    }
    GRD_close(fd);

    // The map: the plot_domain resource, else the grid's own domain.
    Domain domain;
    DOM_init(&domain);
    RES_getval("plot_domain", &domain, CV_domain);
    if (domain.proj == MISSING) domain = grid.domain;

    // Opens the plot, draws the map and the contours, and closes the plot.
    CONT_plot_grid(&grid, &domain, CONT_callback);
    GRD_free(&grid);
    return ZEM_get_status();   // 0, or the first failure met (an output not written whole)
}
