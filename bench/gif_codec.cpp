// Speed of the GIF reader and writer on a large picture, best of 5,
// beside netpbm's giftopnm and pamtogif on the same file.
// Usage: bench_gif_codec FILE, where FILE comes from
//   convert-im6.q16 logo: -scale 2560x1920 big.gif
#include "bench_time.h"
#include "zemimg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>


int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.gif\n", argv[0]);
        return 2;
    }
    const std::string in = argv[1], out = "/tmp/bench_gif_codec.gif", pnm = "/tmp/bench_gif_codec.ppm";
    double read_best = 1e30, write_best = 1e30;
    for (int i = 0; i < 5; i++) {
        IMG_report img;
        IMG_init(&img);
        auto t0 = std::chrono::steady_clock::now();
        if (GIF_read(in.c_str(), &img, 0) != 1) {
            fprintf(stderr, "cannot read %s\n", in.c_str());
            return 1;
        }
        read_best = std::min(read_best, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        GIF_write(out.c_str(), &img);
        write_best = std::min(write_best, seconds_since(t0));
        if (i == 0) printf("%dx%d, %d colours\n", img.width, img.height, img.num_colors);
        IMG_free(&img);
    }
    double netpbm_read = best_of_5("giftopnm '" + in + "' > " + pnm + " 2>/dev/null");
    double netpbm_write = best_of_5("pamtogif " + pnm + " > /tmp/bench_gif_codec_pam.gif 2>/dev/null");
    printf("GIF_read  %.3f s   giftopnm %.3f s   ratio %.2f\n", read_best, netpbm_read, read_best / netpbm_read);
    printf("GIF_write %.3f s   pamtogif %.3f s   ratio %.2f\n", write_best, netpbm_write, write_best / netpbm_write);
    remove(out.c_str());
    remove(pnm.c_str());
    remove("/tmp/bench_gif_codec_pam.gif");
    return 0;
}
