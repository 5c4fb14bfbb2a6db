// Remapping speed: the 500 hPa temperature of eta.grb (Lambert) and of the
// 2.5 degree GFS file read, remapped bilinearly onto a 1001 by 501 point
// latitude-longitude domain (0.1 degree) and saved as a netCDF grid file,
// best of 5, beside "cdo -s -P 1 -f nc -b F32 remapbil" doing the same,
// also less cdo's start-up (the same remapping of one value onto one
// point); then both results compared point by point.  Target: half of
// cdo's time.
// Usage: bench_grid_remap (needs python-grib-doc, ecCodes and cdo)
#include "bench_time.h"
#include "zemgrd.h"

#include <netcdf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const examples = "/usr/share/doc/python-grib-doc/examples/";
const char *const domain = "ll,40.05,-95.05,1001,501,0.1,0.1";
/* The same domain for cdo: its rows run from the south. */
const char *const cdo_grid = "gridtype = lonlat\nxsize = 1001\nysize = 501\nxfirst = -145.05\nxinc = 0.1\n"
                             "yfirst = 15.05\nyinc = 0.1\n";

/* Reads the cut, remaps it and saves the result; false on any failure. */
bool ours(const std::string &cut, const std::string &out)
{
    char name[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "%s#0", cut.c_str());
    GRD_report in{}, res{};
    DOM_init(&in.domain);
    GRD_info info{};
    int type = 0;
    if (GRD_read_file(name, &in, &info, &type) != 1) return false;
    Domain d;
    DOM_init(&d);
    DOM_decode(domain, &d);
    const bool ok = GRD_remap(&res, &d, &in) == 0 && GRD_save_file(out.c_str(), &res, &info, GFILE_cdf) == 1;
    GRD_free(&in);
    GRD_free(&res);
    return ok;
}

/* The values of cdo's output (rows from the south), missing as MISSING. */
std::vector<float> cdo_values(const std::string &path)
{
    std::vector<float> v;
    int id, nvars;
    if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) return v;
    nc_inq_nvars(id, &nvars);
    for (int var = 0; var < nvars && v.empty(); var++) {
        int nd;
        nc_inq_varndims(id, var, &nd);
        if (nd < 2) continue;
        v.resize(1001 * 501);
        if (nc_get_var_float(id, var, v.data()) != NC_NOERR) {
            v.clear();
            continue;
        }
        float fill;
        if (nc_get_att_float(id, var, "_FillValue", &fill) == NC_NOERR)
            for (float &x : v)
                if (x == fill) x = MISSING;
    }
    nc_close(id);
    return v;
}

/* Our saved result, rows from the north. */
std::vector<float> our_values(const std::string &path)
{
    std::vector<float> v;
    char name[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    GRD_report g{};
    DOM_init(&g.domain);
    GRD_info info{};
    int type = 0;
    if (GRD_read_file(name, &g, &info, &type) == 1) v.assign(g.grid, g.grid + 1001 * 501);
    GRD_free(&g);
    return v;
}

void run(const char *label, const char *file, const std::string &dir)
{
    const std::string cut = dir + "/" + label + ".grb2";
    const std::string copy =
        "grib_copy -w shortName=t,typeOfLevel=isobaricInhPa,level=500 " + std::string(examples) + file + " " + cut;
    if (std::system(copy.c_str()) != 0) {
        std::printf("%s: grib_copy failed\n", label);
        return;
    }
    const std::string cdo_out = dir + "/" + label + "_cdo.nc", our_out = std::string(label) + "_zem.nc";
    const std::string cdo = "cdo -s -P 1 -f nc -b F32 remapbil," + dir + "/grid.txt " + cut + " " + cdo_out;
    const double t_cdo = best_of_5(cdo);
    const double t_start =
        best_of_5("cdo -s -P 1 -f nc -b F32 remapbil,r1x1 " + dir + "/one.nc " + dir + "/one_out.nc");
    double t_ours = 1e30;
    for (int i = 0; i < 5; i++) {
        unlink((dir + "/" + our_out).c_str());
        const auto t0 = std::chrono::steady_clock::now();
        if (!ours(cut, our_out)) {
            std::printf("%s: reading, remapping or saving failed\n", label);
            return;
        }
        const double t = seconds_since(t0);
        if (t < t_ours) t_ours = t;
    }
    const std::vector<float> a = cdo_values(cdo_out), b = our_values(our_out);
    long both = 0, differ = 0, missing_both = 0;
    double worst = 0;
    if (a.size() == b.size() && !a.empty())
        for (int r = 0; r < 501; r++)
            for (int i = 0; i < 1001; i++) {
                const float x = a[static_cast<size_t>(r) * 1001 + i], y = b[static_cast<size_t>(500 - r) * 1001 + i];
                const bool mx = x == MISSING, my = y == MISSING;
                if (mx && my) missing_both++;
                else if (mx != my) differ++;
                else {
                    both++;
                    worst = std::max(worst, static_cast<double>(std::fabs(x - y)));
                }
            }
    std::printf("%-4s cdo %.3f s, read+remap+save %.3f s, %s (target 0.50)\n", label, t_cdo, t_ours,
                peer_ratios(t_ours, t_cdo, t_start).c_str());
    std::printf("     points: %ld both, %ld missing in both, %ld missing in one; largest difference %.4f K\n", both,
                missing_both, differ, worst);
}

} // namespace

int main()
{
    char templ[] = "/tmp/zem_bench_remap.XXXXXX";
    if (!mkdtemp(templ)) return 1;
    const std::string dir = templ;
    FILE *g = std::fopen((dir + "/grid.txt").c_str(), "w");
    if (!g) return 1;
    std::fputs(cdo_grid, g);
    std::fclose(g);
    if (!cdo_one_value(dir + "/one.nc")) std::printf("cdo cannot write a one-value file: no start-up figure\n");
    RES_put("file_path", ZEM_DATA_DIR "/");
    RES_put("grid_path", dir.c_str());
    RES_put("message", "error,warn");
    MESS_set_str("error,warn");
    FLAG_set(FL_file_param, FP_over);
    run("eta", "eta.grb", dir);
    run("gfs", "gfs.t12z.pgrbf120.2p5deg.grib2", dir);
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
