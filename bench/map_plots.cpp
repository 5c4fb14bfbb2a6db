// Speed of the map plots: the global GFS 500 hPa map (cont.map,
// country.map and 30-degree latitude/longitude lines) with the winds as
// arrows, then as streamlines, drawn to PostScript in process, beside
// matplotlib drawing the same pieces (one LineCollection) with quiver
// (target: no slower) and streamplot of density 2 (target: half its time).
// Usage (from the source directory; an optimised build, see bench/map_plots.sh):
//   bench_map_plots [RUNS]
#include "bench_time.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string ROOT = ZEM_DATA_DIR "/..";
const std::string GFS = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

/* The u (33) and v (34) grids at 500 hPa. */
bool read_uv(GRD_report *u, GRD_report *v)
{
    int type = GFILE_grib;
    int fd = GRD_open(GFS.c_str(), 0, &type);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) return false;
    int got = 0;
    for (int n = 0; n < 400 && got < 2; n++) {
        GRD_report head{};
        DOM_init(&head.domain);
        int num = n;
        if (GRD_read(fd, &head, 1, &num) != 0) break;
        std::free(head.grid);
        if (head.ltype != 100 || head.level != 500 || (head.var != 33 && head.var != 34)) continue;
        num = n;
        if (GRD_read(fd, head.var == 33 ? u : v, 0, &num) == 0) got++;
    }
    GRD_close(fd);
    return got == 2;
}

/* Best wall time of the plot to PostScript over the runs. */
double plot_time(GRD_report *u, GRD_report *v, int kind, const std::string &out, int runs)
{
    double best = -1;
    for (int i = 0; i < runs; i++) {
        RES_put("device", ("p," + out).c_str());
        FLAG_set(FL_plot_type, kind);
        Domain dom = u->domain;
        auto t0 = std::chrono::steady_clock::now();
        VECT_plot_grid(u, v, &dom, nullptr);
        double t = seconds_since(t0);
        if (best < 0 || t < best) best = t;
    }
    return best;
}

double peer_time(const char *kind, const std::string &out)
{
    return peer_seconds("/usr/bin/python3 " + ROOT + "/bench/map_plots.py " + kind + " " + GFS + " " + ROOT + "/data " +
                        out + " 3");
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    MESS_set_str("error");
    RES_put("file_path", ZEM_DATA_DIR);
    RES_put("map_file", "cont.map,country.map");
    RES_put("plot_param", "lalo=30");
    FLAG_resetplot(1);
    GRD_report u{}, v{};
    DOM_init(&u.domain);
    DOM_init(&v.domain);
    if (!read_uv(&u, &v)) {
        std::fprintf(stderr, "bench_map_plots: cannot read the 500 hPa winds of %s\n", GFS.c_str());
        return 1;
    }
    struct Row {
        const char *name;
        int kind;
        const char *peer;
        double target;
    } rows[] = {{"arrows", 21, "arrows", 1.0}, {"streamlines", 23, "streamlines", 0.5}};
    std::printf("%-12s %10s %12s %8s %8s\n", "plot", "zem (s)", "matplotlib", "ratio", "target");
    for (const Row &r : rows) {
        double ours = plot_time(&u, &v, r.kind, std::string("/tmp/bench_map_") + r.name + ".ps", runs);
        double peer = peer_time(r.peer, std::string("/tmp/bench_map_peer_") + r.name + ".ps");
        std::printf("%-12s %10.4f %12.4f %8.2f %8.2f\n", r.name, ours, peer, peer > 0 ? ours / peer : -1, r.target);
    }
    GRD_free(&u);
    GRD_free(&v);
    return 0;
}
