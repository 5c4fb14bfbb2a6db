/* cont.cpp - contour settings: the skip and offset of contour plots and
 * the colour-bar switch and range, which the plot parameters set and the
 * corner labels read.  State: those settings, kept for the run. */
#include "zem.h"

namespace {

int x_skip = 1, y_skip = 1;            /* grid points skipped between plotted values */
float x_off = 0, y_off = 0;            /* offset of plotted grid values */
int plt_bar = 0;                       /* colour bar: above 0 drawn, 0 none, -2 refused */
float bar_max = MISSING, bar_min = MISSING;  /* colour-bar range, MISSING: the levels' */

} // namespace

int CONT_set_skip(int x, int y)
{
    x_skip = x;
    y_skip = y;
    return 0;
}

int CONT_get_skip(int *x, int *y)
{
    if (x) *x = x_skip;
    if (y) *y = y_skip;
    return 0;
}

int CONT_set_plot_offset(float x, float y)
{
    x_off = x;
    y_off = y;
    return 0;
}

int CONT_get_plot_offset(float *x, float *y)
{
    if (x) *x = x_off;
    if (y) *y = y_off;
    return 0;
}

int CONT_set_bar(int value)
{
    plt_bar = value;
    return 0;
}

int CONT_get_bar(void) { return plt_bar; }

int CONT_set_bar_range(float max, float min)
{
    bar_max = max;
    bar_min = min;
    return 0;
}

int CONT_get_bar_range(float *max, float *min)
{
    if (max) *max = bar_max;
    if (min) *min = bar_min;
    return 0;
}
