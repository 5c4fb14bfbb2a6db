// Speed of the window's display list and pixel zoom, on the display of
// DISPLAY (bench/graphics_window.sh starts a private Xvfb for it):
// drawing the 500 hPa temperatures of eta.grb (6045 filled cells) beside
// replaying the recorded drawing (target: the replay within 1.2 times the
// drawing), and one Alt-z zoom of a 1280 x 1024 drawing beside
// ImageMagick's "convert -sample 200%" on an xwd capture of it, also less
// convert's start-up (the same command on a one-pixel capture) (target:
// within 1.5 times).
// Usage (from the source directory):
//   bench_graphics_window [ROUNDS]
#include "../tests/graphics/eta_level.h"
#include "zem.h"
#include "bench_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1) rounds = 1;
    std::vector<float> t = eta::read_level("tests/fixtures/graphics/eta_t500.txt");
    if (t.empty()) {
        fprintf(stderr, "run from the source directory: tests/fixtures/graphics/eta_t500.txt not found\n");
        return 1;
    }
    RES_put("file_path", "data");
    gset_geometry("1280x1024+0+0");
    gopen_gks(nullptr, 0);
    if (gopen_ws(1, nullptr, WIN) != 0) return 1;

    double draw = 1e9, replay = 1e9;
    for (int i = 0; i < rounds; i++) {
        gclear_ws(1, GALWAYS);
        auto t0 = std::chrono::steady_clock::now();
        eta::draw(t);
        gsync();
        draw = std::min(draw, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        gobj_redraw_plot();
        gsync();
        replay = std::min(replay, seconds_since(t0));
    }
    printf("drawing 6045 cells:  %8.2f ms\n", draw * 1e3);
    printf("replay of the list:  %8.2f ms  (%.2fx the drawing, target 1.2x)\n", replay * 1e3, replay / draw);

    gupdate_window();
    std::string capture = "/tmp/zem_bench_zoom.xwd";
    std::string cmd = "xwd -silent -nobdrs -id " + std::to_string(gget_root_window()) + " -out " + capture;
    if (std::system(cmd.c_str()) != 0) return 1;
    double zoom = 1e9;
    for (int i = 0; i < rounds; i++) {
        auto t0 = std::chrono::steady_clock::now();
        gzoom(-2, 640, 512, -2, 0);
        zoom = std::min(zoom, seconds_since(t0));
        gunzoom();
    }
    double magick = best_of_5("convert " + capture + " -sample 200% -crop 1280x1024+640+512 +repage xwd:/dev/null");
    std::string pixel = "/tmp/zem_bench_pixel.xwd";
    double start = std::system(("convert -size 1x1 xc:black " + pixel).c_str()) == 0
                       ? best_of_5("convert " + pixel + " -sample 200% -crop 1x1+0+0 +repage xwd:/dev/null")
                       : -1;
    printf("gzoom of 1280x1024:  %8.2f ms\n", zoom * 1e3);
    printf("convert -sample 200%%: %7.2f ms  gzoom to convert: %s (target 1.5)\n", magick * 1e3,
           peer_ratios(zoom, magick, start).c_str());
    std::remove(capture.c_str());
    std::remove(pixel.c_str());
    gclose_ws(1);
    return 0;
}
