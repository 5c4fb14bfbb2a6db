// Test driver of the objective analysis of a point-data file, standing in
// for the gridding of the data plots:
//   helper_rawgrid FILEREF GRIDFILE [OBJECT_PARAM]
// takes the domain of GRIDFILE's first grid, opens the file reference
// FILEREF, stages each record's value (the chosen field, else the first
// value column) at its position on that domain (records without a
// location, or outside the domain widened by three grid spacings, are
// left out), analyses it with filter 1 and radius 3 (OBJECT_PARAM, as the
// object_param resource, overrides them) and prints every grid point as
// "column row value", row 0 the northernmost, -9999 for missing.  Exits 0
// when the analysis ran, else 1.  Only warnings are shown unless the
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
    GRD_report head;
    std::memset(&head, 0, sizeof head);
    GRD_init(&head);
    GRD_info ginfo;
    std::memset(&ginfo, 0, sizeof ginfo);
    if (gfd < 0 || GRD_getinfo(gfd, &ginfo) != 0 || GRD_read(gfd, &head, 1, &num) != 0) {
        std::fprintf(stderr, "helper_rawgrid: no grid in %s\n", argv[2]);
        return 1;
    }
    Domain dom = head.domain;
    GRD_close(gfd);
    std::free(head.grid);
    MAP_domain(&dom);

    std::vector<char> ref(argv[1], argv[1] + std::strlen(argv[1]) + 1);
    int ind = 1;
    char *name = nullptr, *fmt = nullptr;
    const int fd = RAW_file_open(ref.data(), &ind, &name, &fmt, 0);
    if (fd < 0) return 1;
    RAW_info info;
    RAW_getinfo(fd, &info);

    GRD_report grids[RAW_OA_FIELDS];
    for (GRD_report &g : grids) {
        std::memset(&g, 0, sizeof g);
        GRD_init(&g);
    }
    grids[0].domain = dom;
    if (!GRD_alloc(&grids[0])) return 1;
    RAW_init_oa_data();
    RAW_add_oa_field(0);
    OBJ_set_filter(1);
    OBJ_set_rad_inf(3);

    const int selector = ind == 1 ? 10 : ind;
    RAW_report r;
    int staged = 0;
    for (int n = 0;; n++) {
        const int got = name ? RAW_read(fd, &r, name, &n) : RAW_read(fd, &r, selector, &n);
        if (got == -1) break;
        float x, y;
        if (r.lat == MISSING || r.lon == MISSING || !MAP_tran(r.lat, r.lon, &x, &y) || !MAP_in_grid_domain(x, y))
            continue;
        if (RAW_add_oa_loc(staged, x, y) == 0) RAW_add_oa_data(0, staged++, r.value[0]);
    }
    RAW_close(fd);
    const int result = RAW_run_oa(grids);
    RAW_free_oa_data();
    if (result != 0) return 1;
    for (int j = 0; j < dom.ny; j++)
        for (int i = 0; i < dom.nx; i++) {
            const float v = grids[0].grid[j * dom.nx + i];
            if (v == MISSING) std::printf("%d %d -9999\n", i, j);
            else std::printf("%d %d %.3f\n", i, j, v);
        }
    GRD_free(&grids[0]);
    return 0;
}
