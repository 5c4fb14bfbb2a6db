// Speed of contouring: one grid held in memory (the GFS 500 hPa heights
// remapped to 720 x 361 points, see bench/contour_plots.sh), contoured
// from 4880 to 5920 by 80 as lines and as filled bands, each from the grid
// in memory to a closed PostScript file, beside matplotlib's contour and
// contourf of the same grid and levels (bench/contour_plots.py); medians
// and spread of ROUNDS runs each (default 5).  Targets for the lines: at
// most 0.3 of matplotlib's time, the file at most twice its size; the
// fills' targets are bench/contour_fills'.
// Usage: bench_contour_plots GRID_FILE WORK_DIR "PYTHON SCRIPT" [ROUNDS]
#include "contour_bench.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

long file_size(const std::string &path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : -1;
}

Spread plots(GRD_report *grid, int type, const std::string &file, int rounds)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; i++) t.push_back(contour_plot(grid, type, file.c_str()));
    return spread_of(t);
}

void row(const char *name, const Spread &ours, long bytes, const Spread &mpl, long mpl_bytes, const char *target)
{
    const double ratio = ours.median > 0 && mpl.median > 0 ? ours.median / mpl.median : -1;
    const double size = bytes > 0 && mpl_bytes > 0 ? static_cast<double>(bytes) / static_cast<double>(mpl_bytes) : -1;
    std::printf("%-6s %-26s %-26s %6.3f %s\n", name, spread_text(ours).c_str(), spread_text(mpl).c_str(), ratio,
                target[0] ? (std::string("(target ") + target + ")").c_str() : "");
    std::printf("%-6s %-26ld %-26ld %6.2f %s\n", "  bytes", bytes, mpl_bytes, size,
                target[0] ? "(target 2)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_contour_plots GRID_FILE WORK_DIR \"PYTHON SCRIPT\" [ROUNDS]\n");
        return 2;
    }
    const std::string work = argv[2];
    const int rounds = argc > 4 ? std::max(3, std::atoi(argv[4])) : 5;
    RES_put("file_path", ZEM_DATA_DIR);
    MESS_set(0, 0x30);
    CLR_read_table(nullptr);
    GRD_report grid;
    if (!read_first_grid(argv[1], &grid)) {
        std::fprintf(stderr, "bench_contour_plots: cannot read a grid from %s\n", argv[1]);
        return 1;
    }
    const int nx = grid.domain.nx, ny = grid.domain.ny;
    {
        std::ofstream raw(work + "/grid.f32", std::ios::binary);
        raw.write(reinterpret_cast<const char *>(grid.grid), static_cast<std::streamsize>(sizeof(float)) * nx * ny);
    }
    const std::string lines_ps = work + "/lines.ps", fills_ps = work + "/fills.ps";
    const Spread lines = plots(&grid, PLOT_lcont, lines_ps, rounds);
    const Spread fills = plots(&grid, PLOT_fcont, fills_ps, rounds);

    const std::string cmd = std::string(argv[3]) + " " + work + "/grid.f32 " + std::to_string(nx) + " " +
                            std::to_string(ny) + " " + work + " " + std::to_string(rounds);
    FILE *p = popen(cmd.c_str(), "r");
    Spread mpl_lines, mpl_fills;
    if (!p || std::fscanf(p, "%lf %lf %lf %lf %lf %lf", &mpl_lines.median, &mpl_lines.lo, &mpl_lines.hi,
                          &mpl_fills.median, &mpl_fills.lo, &mpl_fills.hi) != 6)
        mpl_lines = mpl_fills = Spread{};
    if (p) pclose(p);

    std::printf("grid %d x %d, levels 4880-5920 by 80, to a closed PostScript file, median (fastest-slowest) of %d\n",
                nx, ny, rounds);
    std::printf("%-6s %-26s %-26s %6s\n", "plot", "zem", "matplotlib", "ratio");
    row("lines", lines, file_size(lines_ps), mpl_lines, file_size(work + "/mpl_lines.ps"), "0.3");
    row("fills", fills, file_size(fills_ps), mpl_fills, file_size(work + "/mpl_fills.ps"), "");
    std::printf("fills written: %s\n", fills_text(fills_in(fills_ps)).c_str());
    GRD_free(&grid);
    return 0;
}
