// Contour plots shared by the contouring benchmarks: the first grid of a
// file read, and one plot of it from memory as lines or filled bands,
// either to a closed PostScript file or, with no workstation, into the
// display list alone; the contour plot's own fill colours either way.
#ifndef ZEM_BENCH_CONTOUR_BENCH_H
#define ZEM_BENCH_CONTOUR_BENCH_H

#include "bench_time.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

// The first grid of a file with its values; false when there is none.
inline bool read_first_grid(const char *path, GRD_report *grid)
{
    int type = 0;
    const int fd = GRD_open(path, 0, &type);
    GRD_info info;
    GRD_init(grid);
    int num = 0;
    const bool ok = fd >= 0 && GRD_getinfo(fd, &info) == 0 && GRD_read(fd, grid, 0, &num) == 0 && grid->grid;
    if (fd >= 0) GRD_close(fd);
    return ok;
}

// Seconds of one plot from 4880 to 5920 by 80 (the grid's range, rounded
// out to the interval): to `ps` when it is given, else into the display
// list with no workstation open; -1 when the file cannot be opened.  The
// colour table is read as the contour plot's set-up reads it and given to
// the workstation, and the bands take the contour plot's default colours.
inline double contour_plot(GRD_report *grid, int type, const char *ps)
{
    const auto t0 = std::chrono::steady_clock::now();
    gopen_gks(nullptr, 0);
    if (ps) {
        std::string conn = std::string(ps) + ",color";
        if (gopen_ws(1, conn.data(), PS) != 0) return -1;
        for (int i = 0; i < CLR_get_num(); i++) {
            Gcolr_rep rep;
            CLR_get_rgb(i, &rep.red, &rep.green, &rep.blue);
            gset_colr_rep(1, i, &rep);
        }
    }
    MAP_setup(&grid->domain);
    CONT_init();
    CONT_set_fill_colors(nullptr, 0);
    CONT_set_type(type);
    CONT_set_intrvl(80);
    float max = MISSING, min = MISSING;
    GRD_maxmin(grid, &max, &min);
    CONT_set_range(max, min);
    CONT_set_cont_ext(grid);
    CONT_draw_contour(grid);
    if (ps) gclose_ws(1);
    gclose_gks();
    return seconds_since(t0);
}

// The fills of a PostScript file: single polygons ("%%FA:<points>"), sets
// of rings filled together ("%%FS:<rings>", a band's cells merged) and the
// rings of both.
struct FillCount {
    long polygons = 0, sets = 0, rings = 0;
};

inline FillCount fills_in(const std::string &path)
{
    FillCount n;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("%%FA:", 0) == 0) {
            n.polygons++;
            n.rings++;
        } else if (line.rfind("%%FS:", 0) == 0) {
            n.sets++;
            n.rings += std::atol(line.c_str() + 5);
        }
    }
    return n;
}

inline std::string fills_text(const FillCount &n)
{
    return std::to_string(n.polygons) + " polygons, " + std::to_string(n.sets) + " ring sets, " +
           std::to_string(n.rings) + " rings";
}

#endif
