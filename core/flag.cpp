/* Program-wide flags and draw switches.
 * Owns the flag table (30 long slots shared by the configuration, the
 * prompts and the plot set-up) and the 13 draw switches that say which
 * parts of a plot are drawn. */
#include "zem.h"

namespace {

/* Flag slots; zero until the configuration reader resets them to MISSING. */
long flags[FL_NUM] = {};

/* Draw switches; all on at start.  DRAW_text and DRAW_all are derived
 * counts, recomputed by FLAG_setplot only. */
int plot_it[DRAW_NUM] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

bool valid_slot(int flag) { return flag >= 0 && flag < FL_NUM; }
bool valid_switch(int type) { return type >= 0 && type < DRAW_NUM; }

} // namespace

int FLAG_get(int flag)
{
    return valid_slot(flag) ? static_cast<int>(flags[flag]) : 0;
}

long FLAG_getl(int flag)
{
    return valid_slot(flag) ? flags[flag] : 0;
}

int FLAG_set(int flag, int value)
{
    return FLAG_setl(flag, value);
}

int FLAG_setl(int flag, long value)
{
    if (!valid_slot(flag)) return -1;
    flags[flag] = value;
    return 0;
}

int FLAG_reset(int value)
{
    return FLAG_resetl(value);
}

int FLAG_resetl(long value)
{
    for (long &slot : flags) slot = value;
    return 0;
}

int FLAG_batch() { return flags[FL_batch] > 0 ? 1 : 0; }

int FLAG_help() { return flags[FL_help] > 0 ? 1 : 0; }

int FLAG_set_batch(int val)
{
    flags[FL_batch] = val;
    return 0;
}

int FLAG_setplot(int type, int val)
{
    if (!valid_switch(type)) return 0;
    plot_it[type] = val;
    if (type == DRAW_all)
        for (int i = 0; i < DRAW_all; i++) plot_it[i] = val;
    if (type == DRAW_text)
        for (int i = DRAW_text; i <= DRAW_text_lr; i++) plot_it[i] = val;

    /* The corner labels count twice in the total: once through the
     * derived DRAW_text count and once each. */
    int labels = 0;
    for (int i = DRAW_text_ul; i <= DRAW_text_lr; i++) labels += plot_it[i];
    plot_it[DRAW_text] = labels;
    int total = 0;
    for (int i = 0; i < DRAW_all; i++) total += plot_it[i];
    plot_it[DRAW_all] = total;
    return 0;
}

int FLAG_getplot(int type)
{
    return valid_switch(type) ? plot_it[type] : 0;
}

int FLAG_resetplot(int val)
{
    for (int &sw : plot_it) sw = val;
    return 0;
}
