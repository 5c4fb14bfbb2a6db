// Test driver of the map plot: reads dravik's options, requires a plot
// domain, and draws the map plot for it with the positional words as its
// file-name words.
//   helper_mapplot [options] [WORD ...]
// e.g. helper_mapplot -ba -de p,na.ps -pd 'lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271'
#include "zem.h"
#include "zemresrc.h"

#include <cstdio>

int main(int argc, char **argv)
{
    RES_init(argc, argv, RES_dravik_keyed, RES_dravik_positional);
    if (FLAG_help()) {
        RES_help_print(nullptr, RES_dravik_keyed, RES_dravik_positional);
        return 0;
    }
    Domain dom{};
    DOM_init(&dom);
    RES_getval("plot_domain", &dom, CV_domain);
    if (dom.proj == MISSING) {
        std::fprintf(stderr, "helper_mapplot: a plot domain (-pd) is required\n");
        return 2;
    }
    MAP_plot(&dom);
    return 0;
}
