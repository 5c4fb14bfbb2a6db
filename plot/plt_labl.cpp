/* plt_labl.cpp - plot labels: the label type that decides how variable
 * labels are worded (LAB_min, LAB_simp, LAB_norm, LAB_comp).
 * State: the current label type. */
#include "zem.h"

namespace {

/* Current label type; LAB_norm until PLT_set_label_type stores another
 * (the plot-parameter decoder of the variable catalogue sets it). */
int label_type = LAB_norm;

} // namespace

int PLT_get_label_type(void) { return label_type; }

/* Stored as given: the plot overlays move it past LAB_min and LAB_comp on
 * purpose, and the label makers read such values as "no level text". */
int PLT_set_label_type(int val)
{
    label_type = val;
    return 0;
}
