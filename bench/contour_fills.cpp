// Speed, file size and memory of filled contours against matplotlib's
// contourf: each grid given (the GFS 500 hPa heights remapped to 360 x 181
// up to 2880 x 1441 points, see bench/contour_plots.sh) filled from 4880
// to 5920 by 80 from the grid in memory, to a closed PostScript file and
// with no output (no workstation: the display list alone), beside
// bench/contour_fills.py on the same float values and levels (to
// PostScript; and with no output: the contour set and its artist made,
// nothing drawn).  Every plot runs in a process of its own, ours and
// matplotlib's alike, so that the process's peak resident memory (from
// wait4) is that of one plot; times are each plot's own, from the grid in
// memory to the closed file.  Prints medians and spread of ROUNDS rounds
// and the targets beside the figures: every time ratio at most 1.0 (0.5
// from 1440 x 721 points up), PostScript at most 3 times matplotlib's
// size, peak memory at most matplotlib's.
// Usage: bench_contour_fills WORK_DIR PYTHON ROUNDS GRID_FILE...
//   (bench/contour_plots.sh makes the grids and runs it)
#include "contour_bench.h"

#include <cstdio>
#include <cstdlib>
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

// One plot in this process (the child's side): prints its seconds and the
// display list's records.
int one_plot(const char *mode, const char *grid_file, const char *out)
{
    GRD_report grid;
    if (!read_first_grid(grid_file, &grid)) return 1;
    const bool ps = std::string(mode) == "ps";
    const double t = contour_plot(&grid, PLOT_fcont, ps ? out : nullptr);
    if (t < 0) return 1;
    std::printf("%.4f %d\n", t, gget_num_objs());
    return 0;
}

// A figure of both sides over the rounds.
struct Figures {
    std::vector<double> time, peak;
};

// Runs one plot as a child and adds its figures; the child's output.
std::string add(Figures *f, const std::vector<std::string> &argv)
{
    long peak_kb = -1;
    std::string out;
    const double seconds = child_seconds(argv, &peak_kb, &out);
    f->time.push_back(seconds);
    f->peak.push_back(seconds < 0 ? -1 : static_cast<double>(peak_kb) / 1024);
    return out;
}

// A line of the table: ours, matplotlib's, their ratio and the target.
void line(const char *name, const Spread &ours, const Spread &mpl, const char *unit, double target)
{
    char a[64], b[64];
    const char *form = unit[0] == 's' ? "%.3f %s (%.3f-%.3f)" : "%.0f %s (%.0f-%.0f)";
    std::snprintf(a, sizeof a, form, ours.median, unit, ours.lo, ours.hi);
    std::snprintf(b, sizeof b, form, mpl.median, unit, mpl.lo, mpl.hi);
    if (ours.median < 0) std::snprintf(a, sizeof a, "failed");
    if (mpl.median < 0) std::snprintf(b, sizeof b, "failed");
    const double r = ours.median > 0 && mpl.median > 0 ? ours.median / mpl.median : -1;
    std::printf("  %-11s %-30s %-30s %7.3f  %4.1f %s\n", name, a, b, r, target,
                r < 0 ? "" : r <= target ? "met" : "missed");
}

void bench_grid(const std::string &exe, const std::string &work, const std::string &python, int rounds,
                const char *grid_file)
{
    GRD_report grid;
    if (!read_first_grid(grid_file, &grid)) {
        std::printf("%s: no grid read\n", grid_file);
        return;
    }
    const int nx = grid.domain.nx, ny = grid.domain.ny;
    const std::string dims = std::to_string(nx) + "x" + std::to_string(ny);
    const std::string f32 = work + "/grid_" + dims + ".f32";
    {
        std::ofstream raw(f32, std::ios::binary);
        raw.write(reinterpret_cast<const char *>(grid.grid), static_cast<std::streamsize>(sizeof(float)) * nx * ny);
    }
    GRD_free(&grid);
    const std::string ps = work + "/fills_" + dims + ".ps", mpl_ps = work + "/mpl_fills_" + dims + ".ps";
    Figures ours_ps, ours_none, mpl_ps_f, mpl_none;
    long records = -1;
    for (int r = 0; r < rounds; r++) {
        add(&ours_ps, {exe, "--one", "ps", grid_file, ps});
        std::sscanf(add(&ours_none, {exe, "--one", "none", grid_file, "-"}).c_str(), "%*f %ld", &records);
        const std::vector<std::string> py = {python, ZEM_DATA_DIR "/../bench/contour_fills.py", f32,
                                             std::to_string(nx), std::to_string(ny)};
        std::vector<std::string> a = py, b = py;
        a.insert(a.end(), {"ps", mpl_ps});
        b.insert(b.end(), {"none", "-"});
        add(&mpl_ps_f, a);
        add(&mpl_none, b);
    }
    const double limit = nx * ny >= 1440 * 721 ? 0.5 : 1.0;
    std::printf("\n%d x %d points, median (fastest-slowest) of %d rounds\n", nx, ny, rounds);
    std::printf("  %-11s %-30s %-30s %7s  %s\n", "", "zem", "matplotlib", "ratio", "target");
    line("PS time", spread_of(ours_ps.time), spread_of(mpl_ps_f.time), "s", limit);
    const long bytes = file_size(ps), mpl_bytes = file_size(mpl_ps);
    const double size = bytes > 0 && mpl_bytes > 0 ? static_cast<double>(bytes) / static_cast<double>(mpl_bytes) : -1;
    std::printf("  %-11s %-30ld %-30ld %7.3f  %4.1f %s\n", "PS bytes", bytes, mpl_bytes, size, 3.0,
                size < 0 ? "" : size <= 3 ? "met" : "missed");
    line("PS peak", spread_of(ours_ps.peak), spread_of(mpl_ps_f.peak), "MB", 1.0);
    line("none time", spread_of(ours_none.time), spread_of(mpl_none.time), "s", limit);
    line("none peak", spread_of(ours_none.peak), spread_of(mpl_none.peak), "MB", 1.0);
    std::printf("  display-list records with no output: %ld\n", records);
    std::printf("  fills written to PostScript: %s\n", fills_text(fills_in(ps)).c_str());
    std::remove(ps.c_str());
    std::remove(mpl_ps.c_str());
    std::remove(f32.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    RES_put("file_path", ZEM_DATA_DIR);
    MESS_set(0, 0x30);
    CLR_read_table(nullptr);
    if (argc == 5 && std::string(argv[1]) == "--one") return one_plot(argv[2], argv[3], argv[4]);
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_contour_fills WORK_DIR PYTHON ROUNDS GRID_FILE...\n");
        return 2;
    }
    const int rounds = std::max(3, std::atoi(argv[3]));
    std::printf("filled contours, levels 4880-5920 by 80; matplotlib with no output: contourf without drawing\n");
    std::printf("peak: the plotting process's peak resident memory, its start-up and grid reading included\n");
    for (int k = 4; k < argc; k++) bench_grid("/proc/self/exe", argv[1], argv[2], rounds, argv[k]);
    return 0;
}
