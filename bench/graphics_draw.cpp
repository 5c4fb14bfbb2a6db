// Speed of the kernel's drawing on its own X window: 200,000 polylines of
// 2-10 points and 2,000 of 1,000 points through gpolyline, beside the same
// pixel points drawn with raw XDrawLines in the same graphics context and
// pixmap, each run ended by an XSync; then stroke-text characters per
// second through gtext with the shipped modern font.  The target is
// gpolyline within 1.5 times the raw Xlib time.
// Usage (from the source directory, with an X server, e.g. Xvfb):
//   DISPLAY=:N bench_graphics_draw [REPEATS]
//   REPEATS (default 3): the best of that many runs is printed.
#include "bench_time.h"

#include <X11/Xlib.h>   // before the kernel's header: gconv_pixels's record

#include "vezere.h"
#include "zem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Lines {
    std::vector<int> start, count;   // each polyline's first point and size
    std::vector<Gpt> world;
    std::vector<XPoint> pixels;      // the same points as the kernel converts them
};

Lines make_lines(int num, int min_pts, int max_pts, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> size(min_pts, max_pts);
    Lines l;
    for (int i = 0; i < num; i++) {
        int n = size(rng);
        l.start.push_back(static_cast<int>(l.world.size()));
        l.count.push_back(n);
        for (int k = 0; k < n; k++) l.world.push_back({unit(rng), unit(rng)});
    }
    l.pixels.resize(l.world.size());
    gconv_pixels(static_cast<int>(l.world.size()), l.world.data(), l.pixels.data(), nullptr);
    return l;
}

double time_kernel(const Lines &l)
{
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < l.count.size(); i++) gpolyline(l.count[i], &l.world[static_cast<size_t>(l.start[i])]);
    XSync(gget_display(), False);
    return seconds_since(t0);
}

double time_raw(const Lines &l)
{
    Display *dpy = gget_display();
    Window win = gget_draw_window();
    GC gc = gget_line_gc();
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < l.count.size(); i++)
        XDrawLines(dpy, win, gc, const_cast<XPoint *>(&l.pixels[static_cast<size_t>(l.start[i])]), l.count[i],
                   CoordModeOrigin);
    XSync(dpy, False);
    return seconds_since(t0);
}

void compare(const char *what, const Lines &l, int repeats)
{
    double best_k = -1, best_r = -1;
    for (int r = 0; r < repeats; r++) {
        gclear_ws(1, GALWAYS);
        double k = time_kernel(l);
        gclear_ws(1, GALWAYS);
        double x = time_raw(l);
        if (best_k < 0 || k < best_k) best_k = k;
        if (best_r < 0 || x < best_r) best_r = x;
    }
    std::printf("%-28s gpolyline %.3f s, XDrawLines %.3f s: ratio %.2f (target 1.50)\n", what, best_k, best_r,
                best_k / best_r);
}

void text_speed(int repeats)
{
    const char *line = "Skew-T 850 hPa 12.5 C 270/35 kt CAPE 1234";
    const int lines = 20000;
    const int chars = lines * 42;
    Gtext_align a = {GLEFT_HOR, GBASE_VERT};
    gset_text_align(&a);
    gset_char_ht(0.02f);
    double best = -1;
    for (int r = 0; r < repeats; r++) {
        gclear_ws(1, GALWAYS);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < lines; i++) {
            Gpt p = {0.02f, 0.02f + 0.95f * static_cast<float>(i % 40) / 40.0f};
            gtext(&p, line);
        }
        XSync(gget_display(), False);
        double t = seconds_since(t0);
        if (best < 0 || t < best) best = t;
    }
    std::printf("stroke text (modern)         %.0f characters per second\n", chars / best);
}

}  // namespace

int main(int argc, char **argv)
{
    int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    if (repeats < 1) repeats = 1;
    RES_put("file_path", "data");
    gopen_gks(nullptr, 0);
    if (gopen_ws(1, nullptr, WIN) != 0) {
        std::fprintf(stderr, "bench_graphics_draw: no X window (is DISPLAY set?)\n");
        return 1;
    }
    Gcolr_rep white = {1, 1, 1};
    gset_colr_rep(1, 1, &white);
    compare("200000 lines of 2-10 points", make_lines(200000, 2, 10, 1), repeats);
    compare("2000 lines of 1000 points", make_lines(2000, 1000, 1000, 2), repeats);
    if (gget_font_type() == 1)
        text_speed(repeats);
    else
        std::fprintf(stderr, "bench_graphics_draw: modern font not loaded (run from the source directory)\n");
    gclose_ws(1);
    gclose_gks();
    return 0;
}
