// Speed of the grid math on the 26 isobaric levels of the GFS example:
// 1. the calculus alone in memory (relative vorticity, divergence and
//    advection of temperature per level, best of 10) beside the same with
//    vectorised numpy (bench/grid_math_numpy.py);
// 2. "rvort" per level through the grid calculator, reading u and v and
//    writing own binary grids, beside cdo's centred-difference vorticity
//    of the whole file (one thread), also less cdo's start-up (the same
//    operator on one level of 4 x 3 points).  Prints the times and their
//    ratios.
#include "bench_time.h"
#include "grid_bench.h"
#include "../tests/shell.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <deque>
#include <vector>

namespace {

const std::string gfs = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

// Records that release their values.
struct Rec {
    GRD_report r{};
    Rec()
    {
        GRD_init(&r);
        DOM_init(&r.domain);
    }
    ~Rec() { GRD_free(&r); }
    Rec(const Rec &) = delete;
};

// u, v and t of one level.
struct Level {
    Rec u, v, t;
};

// The levels of a file of u, v, t products (in any order), by pressure.
bool read_levels(const std::string &path, std::deque<Level> &levels)
{
    int type = 0;
    const int fd = GRD_open(path.c_str(), 0, &type);
    if (fd < 0) return false;
    GRD_info info{};
    DATE_init(&info.date);
    if (GRD_getinfo(fd, &info) != 0) return false;
    std::vector<int> pressures;
    Rec g;
    for (int n = 0;; n++) {
        int num = n;
        if (GRD_read(fd, &g.r, 0, &num) != 0) break;
        size_t k = 0;
        while (k < pressures.size() && pressures[k] != g.r.level) k++;
        if (k == pressures.size()) {
            pressures.push_back(g.r.level);
            levels.emplace_back();
        }
        Level &l = levels[k];
        Rec &dst = g.r.var == 33 ? l.u : g.r.var == 34 ? l.v : l.t;
        GRD_free(&dst.r);
        dst.r = g.r;
        g.r.grid = nullptr;
    }
    GRD_close(fd);
    return !levels.empty();
}

double sum_present(const GRD_report &g)
{
    double s = 0;
    for (int k = 0; k < g.domain.nx * g.domain.ny; k++)
        if (g.grid[k] != MISSING) s += g.grid[k];
    return s;
}

void calculus_part(const std::string &dir)
{
    const std::string uvt = dir + "/uvt.grb";
    if (std::system(("grib_copy -w shortName=u/v/t,typeOfLevel=isobaricInhPa " + gfs + " " + uvt).c_str()) != 0)
        return;
    std::deque<Level> levels;
    if (!read_levels(uvt, levels)) return;
    const Domain &d = levels[0].u.r.domain;
    const int nx = d.nx, ny = d.ny;

    // outputs with arrays of their own, as the evaluator gives them
    std::deque<Level> out(levels.size());
    for (Level &o : out)
        for (Rec *r : {&o.u, &o.v, &o.t}) {
            r->r.domain = d;
            GRD_alloc(&r->r);
        }
    double total = 0;
    long dummy = 0;
    const double t_ours = best_of_runs(10, [&] {
        for (size_t k = 0; k < levels.size(); k++) {
            Level &l = levels[k];
            GRD_vorticity(&l.u.r, &l.v.r, &out[k].u.r);
            GRD_converge(&l.u.r, &l.v.r, nullptr, &out[k].v.r);
            GRD_advection(&l.u.r, &l.v.r, &l.t.r, &out[k].t.r);
        }
        return 0L;
    }, &dummy);
    for (Level &o : out) total += sum_present(o.u.r) - sum_present(o.v.r) + sum_present(o.t.r);

    // the same fields for numpy, level by level: u, v, t
    const std::string raw = dir + "/uvt.f32";
    FILE *f = std::fopen(raw.c_str(), "wb");
    if (!f) return;
    for (Level &l : levels)
        for (Rec *r : {&l.u, &l.v, &l.t}) std::fwrite(r->r.grid, sizeof(float), static_cast<size_t>(nx * ny), f);
    std::fclose(f);
    char args[200];
    std::snprintf(args, sizeof args, " %s %zu %d %d %g %g %g 10", raw.c_str(), levels.size(), ny, nx, d.clat, d.dx,
                  d.dy);
    const std::string peer = zemtest::run("/usr/bin/python3 " ZEM_DATA_DIR "/../bench/grid_math_numpy.py" + std::string(args));
    double t_np = 0, np_total = 0;
    if (std::sscanf(peer.c_str(), "%lf %lf", &t_np, &np_total) != 2) {
        std::printf("numpy peer failed: %s\n", peer.c_str());
        return;
    }
    std::printf("calculus in memory, %zu levels of %dx%d (rvort, diverg, adv), best of 10\n", levels.size(), nx, ny);
    std::printf("  zem   %.6f s   (sum of results %.6g)\n", t_ours, total);
    std::printf("  numpy %.6f s   (sum of results %.6g)\n", t_np, np_total);
    std::printf("  numpy / zem = %.2f (target 3)\n", t_np / t_ours);
}

void calculator_part(const std::string &dir)
{
    const std::string uv = dir + "/uv.grb";
    if (std::system(("grib_copy -w shortName=u/v,typeOfLevel=isobaricInhPa " + gfs + " " + uv).c_str()) != 0) return;
    std::vector<int> pressures;
    {
        std::deque<Level> levels;
        if (!read_levels(uv, levels)) return;
        for (Level &l : levels) pressures.push_back(l.u.r.level);
    }
    RES_put("out_file", "zemb");
    RES_put("grid_path", dir.c_str());
    FLAG_set(FL_file_param, FP_over);   /* each run replaces the last run's files */
    long dummy = 0;
    const double t_ours = best_of_runs(5, [&] {
        for (int p : pressures) {
            const std::string u = uv + "+h120:" + std::to_string(p) + ":33";
            const std::string v = uv + "+h120:" + std::to_string(p) + ":34";
            const std::string out = "rvort_" + std::to_string(p) + ".zgrd";
            char *words[] = {const_cast<char *>("rvort"), const_cast<char *>(u.c_str()),
                             const_cast<char *>(v.c_str()), const_cast<char *>("="),
                             const_cast<char *>(out.c_str())};
            if (!GRD_math_command(5, words)) return -1L;
        }
        return 0L;
    }, &dummy);
    if (dummy != 0) {
        std::printf("calculator failed\n");
        return;
    }
    const double t_cdo = best_of_5("OMP_NUM_THREADS=1 cdo -s -f nc uv2vr_cfd " + uv + " " + dir + "/vr.nc");
    const std::string small = "cd " + dir + " && cdo -s -f nc setname,u -const,1,r4x3 u1.nc && cdo -s -f nc setname,v "
                              "-const,1,r4x3 v1.nc && cdo -s merge u1.nc v1.nc uv1.nc";
    const double t_start = std::system((small + " >/dev/null 2>&1").c_str()) == 0
                               ? best_of_5("OMP_NUM_THREADS=1 cdo -s -f nc uv2vr_cfd " + dir + "/uv1.nc " + dir +
                                           "/vr1.nc")
                               : -1;
    std::printf("rvort of %zu levels through the grid calculator (binary output), best of 5\n", pressures.size());
    std::printf("  zem   %.4f s\n", t_ours);
    std::printf("  cdo   %.4f s   (OMP_NUM_THREADS=1 cdo -s -f nc uv2vr_cfd)\n", t_cdo);
    std::printf("  zem to cdo: %s (target 0.5)\n", peer_ratios(t_ours, t_cdo, t_start).c_str());
}

} // namespace

int main()
{
    RES_put("file_path", ZEM_DATA_DIR);
    MESS_set(0, 0xF);
    char dir[] = "/tmp/zembench.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    calculus_part(dir);
    calculator_part(dir);
    std::system(("rm -rf " + std::string(dir)).c_str());
    return 0;
}
