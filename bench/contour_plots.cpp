// Speed of contouring: one grid held in memory (the GFS 500 hPa heights
// remapped to 720 x 361 points, see bench/contour_plots.sh), contoured
// from 4880 to 5920 by 80 as lines and as filled bands, each from the grid
// in memory to a closed PostScript file, beside matplotlib's contour and
// contourf of the same grid and levels (bench/contour_plots.py).  Targets:
// lines no slower than matplotlib, fills within 8 times its time.
// Usage: bench_contour_plots GRID_FILE WORK_DIR "PYTHON SCRIPT"
#include "bench_time.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

long file_size(const std::string &path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : -1;
}

/* Polygons written: the PostScript fill records. */
long fills_in(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    long n = 0;
    while (std::getline(in, line)) n += line.rfind("%%FA:", 0) == 0;
    return n;
}

/* One plot: open, contour, close. */
double plot(GRD_report *grid, int type, const std::string &file)
{
    auto t0 = std::chrono::steady_clock::now();
    gopen_gks(nullptr, 0);
    std::string conn = file + ",color";
    if (gopen_ws(1, conn.data(), PS) != 0) return -1;
    MAP_setup(&grid->domain);
    CONT_init();
    CONT_set_fill_colors(nullptr, 1);
    CONT_set_type(type);
    CONT_set_intrvl(80);
    float max = -1e30f, min = 1e30f;
    for (long k = 0; k < static_cast<long>(grid->domain.nx) * grid->domain.ny; k++)
        if (grid->grid[k] != MISSING) {
            max = std::max(max, grid->grid[k]);
            min = std::min(min, grid->grid[k]);
        }
    CONT_set_range(max, min);
    CONT_set_cont_ext(grid);
    CONT_draw_contour(grid);
    gclose_ws(1);
    gclose_gks();
    return seconds_since(t0);
}

double best_plot(GRD_report *grid, int type, const std::string &file)
{
    double best = -1;
    for (int i = 0; i < 5; i++) {
        double t = plot(grid, type, file);
        if (t >= 0 && (best < 0 || t < best)) best = t;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_contour_plots GRID_FILE WORK_DIR \"PYTHON SCRIPT\"\n");
        return 2;
    }
    std::string work = argv[2];
    RES_put("file_path", ZEM_DATA_DIR);
    MESS_set(0, 0x30);
    CLR_read_table(nullptr);
    int type = 0;
    int fd = GRD_open(argv[1], 0, &type);
    GRD_info info;
    GRD_report grid;
    GRD_init(&grid);
    int num = 0;
    if (fd < 0 || GRD_getinfo(fd, &info) != 0 || GRD_read(fd, &grid, 0, &num) != 0 || !grid.grid) {
        std::fprintf(stderr, "bench_contour_plots: cannot read a grid from %s\n", argv[1]);
        return 1;
    }
    int nx = grid.domain.nx, ny = grid.domain.ny;
    {
        std::ofstream raw(work + "/grid.f32", std::ios::binary);
        raw.write(reinterpret_cast<const char *>(grid.grid), static_cast<std::streamsize>(sizeof(float)) * nx * ny);
    }
    std::string lines_ps = work + "/lines.ps", fills_ps = work + "/fills.ps";
    double lines = best_plot(&grid, PLOT_lcont, lines_ps);
    double fills = best_plot(&grid, PLOT_fcont, fills_ps);

    std::string cmd = std::string(argv[3]) + " " + work + "/grid.f32 " + std::to_string(nx) + " " +
                      std::to_string(ny) + " " + work;
    FILE *p = popen(cmd.c_str(), "r");
    double mpl_lines = -1, mpl_fills = -1;
    if (!p || std::fscanf(p, "%lf %lf", &mpl_lines, &mpl_fills) != 2) mpl_lines = mpl_fills = -1;
    if (p) pclose(p);

    std::printf("grid %d x %d, levels 4880-5920 by 80, to a closed PostScript file, best of 5\n", nx, ny);
    std::printf("%-6s %10s %12s %10s %12s %7s\n", "plot", "zem s", "zem bytes", "mpl s", "mpl bytes", "ratio");
    std::printf("%-6s %10.4f %12ld %10.4f %12ld %7.2f\n", "lines", lines, file_size(lines_ps), mpl_lines,
                file_size(work + "/mpl_lines.ps"), mpl_lines > 0 ? lines / mpl_lines : -1);
    std::printf("%-6s %10.4f %12ld %10.4f %12ld %7.2f\n", "fills", fills, file_size(fills_ps), mpl_fills,
                file_size(work + "/mpl_fills.ps"), mpl_fills > 0 ? fills / mpl_fills : -1);
    std::printf("fill polygons written: %ld\n", fills_in(fills_ps));
    GRD_close(fd);
    return 0;
}
