// Test driver of the point-data plot: nothing in the system registers
// RAW_plot, so this one reads dravik's options, requires a plot domain and
// draws it with the positional words as its file names, with no logic of
// its own.
//   helper_rawplot [options] FILE ...
// e.g. helper_rawplot -ba -pl cf -de p,gh.ps -pd 'lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271' eta_gh500.raw
#include "zemdata.h"
#include "zemresrc.h"

#include <cstdio>

int main(int argc, char **argv)
{
    RES_init(argc, argv, RES_dravik_keyed, RES_dravik_positional);
    Domain dom{};
    DOM_init(&dom);
    RES_getval("plot_domain", &dom, CV_domain);
    if (dom.proj == MISSING) {
        std::fprintf(stderr, "helper_rawplot: a plot domain (-pd) is required\n");
        return 2;
    }
    RAW_plot(&dom);
    return 0;
}
