// Speed of the grid plot driver: eta.grb's 24 h 500 hPa temperature
// filled with a colour bar, heights in labelled lines and winds as barbs
// on eta's Lambert domain, drawn to PostScript in process from the start
// of the drawing to the file closed, beside matplotlib drawing the same
// fill, labelled lines and thinned barbs from a netCDF copy of the four
// fields (target: a third of its time).  Median of the runs.
// Usage (from the source directory; an optimised build, see bench/data_plots.sh):
//   bench_data_plots [RUNS]
#include "bench_time.h"
#include "zemdata.h"
#include "zemresrc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string ROOT = ZEM_DATA_DIR "/..";
const std::string ETA = "/usr/share/doc/python-grib-doc/examples/eta.grb";
const char *const REQUEST = "time:p500:t[C:cf:in=2:bar],time:p500:z[:ln:in=60],time:p500:wind<u,v>[kt:barb]";
const char *const DOMAIN = "lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271";

double median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t.empty() ? -1 : t[t.size() / 2];
}

double peer_time(const std::string &nc, const std::string &out, int runs)
{
    return peer_seconds("/usr/bin/python3 " + ROOT + "/bench/data_plots.py " + nc + " " + out + " " + std::to_string(runs));
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string nc = "/tmp/bench_data_plots.nc";
    const std::string make = "grib_copy -w level=500,shortName=t/gh/u/v " + ETA + " /tmp/bench_data_plots.grb && "
                             "cdo -s -f nc copy /tmp/bench_data_plots.grb " + nc;
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "bench_data_plots: cannot make %s\n", nc.c_str());
        return 1;
    }
    /* the driver's resources as its test driver takes them, set here */
    static const res_type keyed[] = {RES_message, RES_file_path, RES_time,  RES_variable, RES_device,
                                     RES_draw,    RES_plot_domain, RES_model, RES_null};
    static const res_type positional[] = {RES_filename, RES_null};
    RES_init(1, argv, keyed, positional);
    MESS_set_str("error");
    RES_put("file_path", ZEM_DATA_DIR);
    RES_put("filename", ("@" + ETA).c_str());
    RES_put("time", "h24");
    RES_put("variable", REQUEST);
    RES_put("device", "p,/tmp/bench_data_plots.ps");
    RES_put("plot_domain", DOMAIN);
    FLAG_resetplot(1);
    GRD_in_file();
    char file[FILE_NAME_LEN] = "";
    FILE_get_file("", file);
    Date date;
    FILE_get_date(&date);
    GRD_set_date(&date);
    Domain dom;
    DOM_init(&dom);
    RES_getval("plot_domain", &dom, CV_domain);
    GRD_prompt_time();
    GRD_prompt_variable();
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto t0 = std::chrono::steady_clock::now();
        GRD_plot(&dom);
        times.push_back(seconds_since(t0));
    }
    const double ours = median(times);
    const double peer = peer_time(nc, "/tmp/bench_data_plots_peer.ps", runs);
    std::printf("%-10s %10s %12s %8s %8s\n", "plot", "zem (s)", "matplotlib", "ratio", "target");
    std::printf("%-10s %10.4f %12.4f %8.2f %8.2f\n", "eta500", ours, peer, peer > 0 ? ours / peer : -1, 1.0 / 3);
    return 0;
}
