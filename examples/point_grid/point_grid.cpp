// Grids the first value column of a point-data file onto the domain of a
// grid file by the objective analysis (successive corrections) and prints
// the grid's size, range and the value at its centre.
//   point_grid POINT_FILE GRID_FILE
// e.g. point_grid tests/fixtures/pointdata/eta_gh500.raw eta.grb
#include "zemraw.h"
#include "zemresrc.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: point_grid POINT_FILE GRID_FILE\n");
        return 2;
    }
    // Configuration first: it sets the flags and finds the library's tables.
    const res_type keyed[] = {RES_message, RES_file_path, RES_object_param, RES_null};
    const res_type positional[] = {RES_null};
    RES_init(1, argv, keyed, positional);

    // The target domain: the header of the grid file's first grid.
    int gtype = 0, first = 0;
    const int gfd = GRD_open(argv[2], 0, &gtype);
    GRD_report head;
    GRD_init(&head);
    if (gfd < 0 || GRD_read(gfd, &head, 1, &first) != 0) {
        std::fprintf(stderr, "point_grid: no grid in %s\n", argv[2]);
        return 1;
    }
    GRD_close(gfd);
    Domain domain = head.domain;
    MAP_domain(&domain);   // stations are placed in this domain's coordinates

    // Stage each station's position and value, then analyse into grid slot 0.
    int rtype = 0;
    const int fd = RAW_open(argv[1], 0, &rtype);
    RAW_info info;
    if (fd < 0 || RAW_getinfo(fd, &info) != 0) {
        std::fprintf(stderr, "point_grid: cannot read %s\n", argv[1]);
        return 1;
    }
    RAW_init_oa_data();
    RAW_add_oa_field(0);
    GRD_set_grid_domain(0, &domain);
    GRD_report *grid = GRD_get_grid(0);
    std::snprintf(grid->info, sizeof grid->info, "%s", info.info);   // names the analysed field
    OBJ_set_filter(1);
    OBJ_set_rad_inf(3);   // grid lengths
    RAW_report rep;
    int staged = 0;
    // 10: the first value column; n names the record to read and the loop counts it on
    for (int n = 0; RAW_read(fd, &rep, 10, &n) != -1; n++) {
        float x = MISSING, y = MISSING;
        const bool placed = rep.lat != MISSING && rep.lon != MISSING && MAP_tran(rep.lat, rep.lon, &x, &y) && x != MISSING;
        if (!placed || rep.value[0] == MISSING || !MAP_in_grid_domain(x, y)) continue;
        if (RAW_add_oa_loc(staged, x, y) == 0 && RAW_add_oa_data(0, staged, rep.value[0]) == 0) staged++;
    }
    RAW_close(fd);
    const int done = RAW_run_oa(GRD_get_grids());
    RAW_free_oa_data();
    if (done != 0 || !grid->grid) {
        std::fprintf(stderr, "point_grid: nothing analysed from %s\n", argv[1]);
        return 1;
    }

    float max = MISSING, min = MISSING;
    GRD_maxmin(grid, &max, &min);
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    std::printf("%s: %d stations onto %d x %d points\n", info.info, staged, nx, ny);
    std::printf("range %.1f to %.1f, centre %.1f\n", min, max, grid->grid[(ny / 2) * nx + nx / 2]);
    return 0;
}
