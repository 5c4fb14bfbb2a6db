/* vect_plt.cpp - vector plots of grids.  State: whether a vector legend
 * takes the lower-right label place (none is drawn yet). */
#include "zem.h"

namespace {

int vect_legend = 0;                   /* above 0 while a vector legend is drawn */

} // namespace

int VECT_get_vect(void) { return vect_legend; }
