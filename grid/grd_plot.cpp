/* grd_plot.cpp - the grid plot driver: for every chosen forecast time it
 * fills the grid table from the grid files and draws the whole variable
 * request through the data plots, one animation frame (or PostScript
 * page) per time, redrawing itself on zoom and resize; and its event
 * handler.  State: the control record handed to the data plots. */
#include "core_int.h"
#include "zemdata.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int STATUS_NO_GRIDS = 10;   /* exit status of a single time without grids */

DATA_info data;                /* filled per call; plot is the time being drawn */

/* Releases every slot of the grid table holding values, each array once
 * (a copied record shares its source's), so that neither a new search
 * nor the end of the plot drops arrays unreleased. */
void release_grids()
{
    GRD_report *grids = GRD_get_grids();
    std::set<const float *> freed;
    for (int k = 0; k < GRD_TABLE_SIZE; k++) {
        if (!grids[k].grid) continue;
        if (freed.insert(grids[k].grid).second) GRD_free(&grids[k]);
        else GRD_init(&grids[k]);
    }
}

/* True when some slot of the request received values: a search that
 * found nothing still reports success. */
bool any_grid()
{
    for (int k = 0; k < VAR_get_num() && k < GRD_TABLE_SIZE; k++)
        if (GRD_get_grid(k)->grid) return true;
    return false;
}

/* Several times on a device without frames: PostScript starts a page per
 * time; the metafile and HPGL keep the first time only.  False when the
 * time is not to be drawn. */
bool next_page(int drawn)
{
    if (drawn == 0 || gtype_is_WIN()) return true;
    if (gtype_is_PS()) return gps_new_page() == 0;
    if (drawn == 1)
        MESS_print(M_warn, "GRD_plot: only the first time is drawn on this device\n");
    return false;
}

} // namespace

int GRD_plot_param(void)
{
    /* the words of plot_param belong to the data plots: none is the driver's */
    return 0;
}

void GRD_callback(int, char *str, float x, float y)
{
    if (!str) return;
    PLT_print_values(str, x, y);
    PLT_plot_zoom(str, x, y);
    PLT_plot_resize(str, x, y);
    CONT_flash_value(str, x, y);
    std::fflush(stdout);
}

int GRD_plot(Domain *domain)
{
    if (!domain) return 0;
    const float aspect = DOM_aspect(domain);
    const bool redraw = gchk_graphics() != 0;
    if (redraw) {
        PLT_reset(aspect);
    } else {
        GRD_plot_param();
        if (PLT_open(aspect) != 0) return 0;
        PLT_set_callback(GRD_callback);
        PLT_set_zoom_func(GRD_plot);
        PLT_set_resize_func(GRD_plot);
    }
    MAP_setup(domain);
    Date date;
    GRD_get_date(&date);
    DATA_plot_init();
    data = DATA_info{};
    data.date = date;
    data.model = MISSING;
    data.out_grid = GRD_out_file;
    data.domain = *domain;
    data.callback = GRD_callback;
    MAP_fill_cont(0);

    int ntimes = 0;
    char **times = GRD_get_times(&ntimes);
    /* the words live in the time prompt's store; the request text is
     * copied whole, since every time parses it again */
    std::vector<std::string> words(times, times + (times ? ntimes : 0));
    const std::string variable = GRD_get_variable();
    const bool several = ntimes > 1;
    int drawn = 0;
    for (int t = 0; t < ntimes; t++) {
        if (several) {
            int time = MISSING;
            /* a word that is no time would draw the previous time again */
            if (VAR_dec_time(words[t].c_str(), &time) == 0) {
                MESS_print(M_warn, "GRD_plot: Not a forecast time, skipped: %s\n", shown_word(words[t]).c_str());
                continue;
            }
            FLAG_set(FL_time, time);
            VAR_setup(nullptr, variable.c_str());
        }
        release_grids();
        if (GRD_search_file_date(&date) != 1 || !any_grid()) {
            /* ended unfinished, the plot begun is not kept as if drawn */
            if (!several && !redraw) ZEM_exit(STATUS_NO_GRIDS);
            continue;
        }
        /* frames are numbered as drawn: the kernel's frame table has no
         * holes, so a skipped time leaves none in the loop either */
        if (several) {
            if (!next_page(drawn)) {
                drawn++;
                continue;
            }
            gcreate_frame(drawn);
            gselect_frame(drawn);
        }
        data.plot = drawn;
        /* each frame is a drawing of its own: its texts keep clear of
         * each other, not of the last frame's */
        PLT_text_clear();
        DATA_plot_start();
        for (int i = 0; i < VAR_get_num(); i++) {
            i = DATA_plot_grid(i, &data);
            DATA_plot_map(i);
            DATA_plot_control(i, domain);
        }
        DATA_plot_end();
        if (several) gdisplay_frame(drawn);
        PLT_dump(drawn);
        drawn++;
    }
    if (several) gset_looping(1);
    if (redraw) return 0;
    if (drawn == 0 && ntimes > 0) ZEM_exit(STATUS_NO_GRIDS);
    PLT_close();
    release_grids();
    return 0;
}
