/* ua_read.cpp - upper-air observation files.  State: whether the station
 * prompt of the upper-air station choice is armed; the plot-type menu's
 * "New station" row arms it again. */
#include "zemupa.h"

namespace {

int station_prompt = 1;                /* 1: ask for the station at the next choice */

} // namespace

int UPA_set_prompt(int val)
{
    station_prompt = val != 0;
    return 0;
}

int UPA_get_prompt(void) { return station_prompt; }
