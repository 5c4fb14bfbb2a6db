// Speed of the file devices: the test card drawn many times onto
// PostScript, HPGL, a text metafile and a CGM written to the null device,
// and the card's text metafile replayed onto PostScript; prints cards per
// second for each.
// Usage (from the source directory): bench_file_devices [SECONDS]
//   SECONDS (default 1) is the timing span of each figure.
#include "../tests/graphics/test_card.h"
#include "bench_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

// Runs one card after another for the span; cards per second.
double rate(double span, const std::function<void()> &card)
{
    long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    do {
        card();
        n++;
    } while (seconds_since(t0) < span);
    return static_cast<double>(n) / seconds_since(t0);
}

} // namespace

int main(int argc, char **argv)
{
    double span = argc > 1 ? atof(argv[1]) : 1;
    if (!(span > 0)) span = 1;
    MESS_set(9, M_mess);   /* no "Creating:" report per card */
    struct Device { const char *name; Gint type; const char *conn; };
    const Device devices[] = {
        {"PostScript", PS, "/dev/null,color"},
        {"HPGL", HPGL, "/dev/null"},
        {"text metafile", META, "/dev/null"},
        {"CGM", META, "/dev/null,cgm"},
    };
    char meta[] = "/tmp/bench_card.XXXXXX";
    int fd = mkstemp(meta);
    if (fd < 0) return 1;
    close(fd);
    card::make(META, meta);
    gmeta_set_type(0);
    for (const Device &d : devices) {
        double r = rate(span, [&] { card::make(d.type, d.conn); });
        printf("%-26s %10.1f cards/s\n", d.name, r);
        gmeta_set_type(0);
    }
    double r = rate(span, [&] {
        card::open(PS, "/dev/null");
        Glim v = {0, 1, 0, 799.0f / 999.0f};
        gset_ws_win(1, &v);
        gread_metafile(meta);
        gclose_ws(1);
    });
    printf("%-26s %10.1f cards/s\n", "metafile onto PostScript", r);
    unlink(meta);
    return 0;
}
