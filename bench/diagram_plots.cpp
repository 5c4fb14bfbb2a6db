// Speed of the diagrams: dravik batch-drawing each plot of the bundled
// model file's sounding to PostScript beside Ghostscript rendering that
// file at 100 dpi (target: at most half Ghostscript's time), then an
// "r-Alt" redraw of the skew-T on the window, in process, through the
// shared redraw handler (target: within 100 ms).
// Usage (from the source directory; the redraw needs an X server, see
// bench/diagram_plots.sh):
//   bench_diagram_plots BUILD_DIR [REDRAWS]
#include "bench_time.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"
#include "zemresrc.h"
#include "zemupa.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string ROOT = ZEM_DATA_DIR "/..";
const char *const ARGS = "-gp " ZEM_DATA_DIR "/../tests/fixtures/model -id 40.0,-90.0 -ft h120 '#2011011012'";

UPA_level levels[300];

/* The sounding of the run command made current, as dravik's main makes it. */
bool load_sounding()
{
    std::string model = ROOT + "/tests/fixtures/model";
    std::vector<std::string> words = {"dravik", "-gp", model, "-id", "40.0,-90.0", "-ft", "h120", "-pp", "nopage",
                                      "-me", "error", "#2011011012"};
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    setenv("zemfile", (ROOT + "/data/").c_str(), 1);
    RES_init(static_cast<int>(words.size()), argv.data(), RES_dravik_keyed, RES_dravik_positional);
    GRD_in_file();
    char file[FILE_NAME_LEN] = "";
    FILE_get_file("Enter the grid filename: ", file);
    Date date;
    FILE_get_date(&date);
    THERM_set_date(&date);
    int type = 0;
    int fd = GRD_open(file, 0, &type);
    if (fd < 0) return false;
    GRD_info info;
    GRD_getinfo(fd, &info);
    GRD_snd_param();
    char id[GRD_ID_LEN] = "";
    float lat = MISSING, lon = MISSING;
    if (!GRD_prompt_id(id, &lat, &lon) || !GRD_prompt_time()) return false;
    int num = 0;
    float sfcp = MISSING;
    if (!GRD_get_sound(fd, lat, lon, levels, &num, &sfcp)) return false;
    THERM_set_data(sfcp, levels, num, levels, num);
    THERM_set_id(id, MISSING);
    THERM_calc();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_diagram_plots BUILD_DIR [REDRAWS]\n");
        return 2;
    }
    /* the runs start in the work folder: a relative build folder is made
     * absolute first */
    std::error_code ec;
    std::string build = std::filesystem::absolute(argv[1], ec).string();
    if (ec) build = argv[1];
    int redraws = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    std::string tmp = "/tmp/zem_bench_diagrams";
    std::system(("mkdir -p " + tmp).c_str());

    std::printf("%-6s %10s %10s %6s\n", "plot", "dravik s", "gs 100dpi", "ratio");
    for (const char *type : {"skewt", "stuve", "ema", "teph", "rteph", "hodo"}) {
        std::string ps = tmp + "/" + type + ".ps";
        std::string draw = "cd " + tmp + " && zemfile=" + ROOT + "/data/ " + build + "/dravik -ba -pl " + type +
                           " -de p," + ps + " " + ARGS + " >/dev/null 2>&1";
        std::string render = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -sOutputFile=" + tmp +
                             "/out.png " + ps + " >/dev/null 2>&1";
        double d = best_of_5(draw), g = best_of_5(render);
        std::printf("%-6s %10.4f %10.4f %6.2f%s\n", type, d, g, g > 0 ? d / g : -1,
                    g > 0 && d / g <= 0.5 ? "" : "  (target 0.5)");
    }

    if (!getenv("DISPLAY") || !load_sounding()) {
        std::printf("redraw: skipped (no display or no sounding)\n");
        return 0;
    }
    gopen_gks(nullptr, 0);
    if (gopen_ws(1, nullptr, WIN) != 0) return 1;
    FLAG_set(FL_device, WIN);
    FLAG_resetplot(1);
    CLR_read_table(nullptr);
    FLAG_set(FL_plot_type, 62);
    Domain dom;
    DOM_init(&dom);
    THERM_plot(&dom);
    PLT_set_zoom_func(THERM_plot);
    std::vector<double> times;
    for (int i = 0; i < redraws; i++) {
        auto t0 = std::chrono::steady_clock::now();
        PLT_plot_zoom("r-Alt", 0, 0);
        gsync();
        times.push_back(seconds_since(t0));
    }
    std::sort(times.begin(), times.end());
    std::printf("r-Alt redraw of the skew-T: best %.1f ms, median %.1f ms (target 100 ms)\n", times[0] * 1000,
                times[times.size() / 2] * 1000);
    return 0;
}
