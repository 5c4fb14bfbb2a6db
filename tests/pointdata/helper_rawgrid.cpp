// Test driver of the gridding of a point-data file:
//   helper_rawgrid FILEREF GRIDFILE [OBJECT_PARAM]
// makes the domain of GRIDFILE's first grid the map, grids the file
// reference FILEREF onto it (RAW_grid_file without labels: filter 1 and
// radius 3, which OBJECT_PARAM, as the object_param resource, overrides;
// no grid file is written) and prints every grid point as "column row
// value", row 0 the northernmost, -9999 for missing.  Exits 0 when the
// file was gridded, else 1.  Only warnings are shown unless the
// message resource (zemmess) asks for more: its file items ("fi=NAME")
// keep the analysis's report off the grid's lines.
#include "zemraw.h"
#include "zemresrc.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: helper_rawgrid FILEREF GRIDFILE [OBJECT_PARAM]\n");
        return 1;
    }
    const res_type keyed[] = {RES_message, RES_file_path, RES_raw_path, RES_null};
    const res_type positional[] = {RES_null};
    RES_init(1, argv, keyed, positional);
    if (!RES_get("message")) MESS_set(0, M_warn);   /* the grid alone on standard output */
    if (!RES_get("file_path")) RES_put("file_path", ZEM_DATA_DIR);   /* the GRIB tables */
    if (argc > 3) RES_put("object_param", argv[3]);

    int gtype = 0, num = 0;
    const int gfd = GRD_open(argv[2], 0, &gtype);
    GRD_report head{};
    std::memset(&head, 0, sizeof head);
    GRD_init(&head);
    GRD_info ginfo{};
    std::memset(&ginfo, 0, sizeof ginfo);
    if (gfd < 0 || GRD_getinfo(gfd, &ginfo) != 0 || GRD_read(gfd, &head, 1, &num) != 0) {
        std::fprintf(stderr, "helper_rawgrid: no grid in %s\n", argv[2]);
        return 1;
    }
    Domain dom = head.domain;
    GRD_close(gfd);
    std::free(head.grid);
    MAP_domain(&dom);

    RAW_grid_file(argv[1], 0);
    const GRD_report *grid = GRD_get_grid(0);
    if (!grid->grid) return 1;
    for (int j = 0; j < dom.ny; j++)
        for (int i = 0; i < dom.nx; i++) {
            const float v = grid->grid[j * dom.nx + i];
            if (v == MISSING) std::printf("%d %d -9999\n", i, j);
            else std::printf("%d %d %.3f\n", i, j, v);
        }
    return 0;
}
