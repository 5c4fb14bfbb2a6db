/* gks_tool.cpp - the high-level graphics layer between the plot modules
 * and the kernel: colour definition for the named colour table.  No state
 * yet. */
#include "vezere.h"

int GPH_set_color(int ind, float red, float grn, float blu)
{
    Gcolr_rep rep = {red, grn, blu};
    return gset_colr_rep(1, ind, &rep);
}
