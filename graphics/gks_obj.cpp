/* gks_obj.cpp - the display list that records the drawing calls of the
 * window for redraws and reprints.  Recording is off in this build: every
 * call is refused (no record, no data block), so the primitives copy
 * nothing and a redraw has nothing to replay.  No state yet. */
#include "vezere.h"

void *gnew_obj(int, int, int, const void *) { return nullptr; }

int gget_redraw() { return 0; }

int gdel_seg_objs(int) { return 0; }
