/* cont_plot.cpp - the contour plot entries: the set-up of one variable of
 * a grid request (format, plot parameters, resources, prompts, levels,
 * corner labels), the complete contour plot of a grid in the plot-frame
 * protocol, which redraws itself on zoom and resize, and its event
 * callback (readouts, zoom, the band flash, saving the grid).  State: the
 * grid of the last set-up and the grid a plot was given. */
#include "cont_int.h"
#include "core_int.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace cont;

namespace {

constexpr int LABEL_MAX = 68;          /* what a corner label takes whole */

GRD_report *grd_ptr = nullptr;         /* the grid of the last set-up */
GRD_report *given = nullptr;           /* the grid CONT_plot_grid plots, its redraws included */
PLT_event_func callback = nullptr;     /* the caller's callback, kept for it */

bool slot(int ind) { return ind >= 0 && ind < MAX_VARS; }

/* Resource con_base: ">v" cuts below v and counts from it, "<v" cuts
 * above v, a plain number is the base. */
void apply_con_base()
{
    for (const BaseItem &b : con_base_items("CONT_plot_setup")) {
        if (b.kind == '>') st.min_cut = st.base = b.value;
        else if (b.kind == '<') st.max_cut = b.value;
        else st.base = b.value;
    }
}

/* "LEVELS: " and the levels while they fit the label; "INTERVAL: ". */
void lower_left_label()
{
    std::string text;
    char num[SET_NUM_LEN];
    if (explicit_levels()) {
        text = "LEVELS: ";
        for (int k = 0; k < st.num_cont && k < MAX_LEVELS; k++) {
            std::string next =
                text + (k ? "," : "") + set_num_range(num, "1.1.1", st.cont_value[k], st.grid_min, st.grid_max);
            /* a level that does not fit is left off, not the whole text */
            if (next.size() > static_cast<size_t>(LABEL_MAX)) break;
            text = next;
        }
    } else if (FLAG_get(FL_plot_type) != PLOT_gvalue && st.intrvl > 0 && std::isfinite(st.intrvl)) {
        text = std::string("INTERVAL: ") + set_num_range(num, "5.1.1", st.intrvl, st.grid_min, st.grid_max);
    }
    PLT_label_low_left(text.c_str());
}

} // namespace

int CONT_plot_setup(int plot, int ind, GRD_report *grid, Domain *domain, PLT_event_func call)
{
    (void)domain;
    if (FLAG_get(FL_plot_type) == PLOT_none) return 0;
    callback = call;
    grd_ptr = grid;
    CONT_init();
    GPH_text_font(nullptr);
    CONT_set_format(VAR_get_type(ind), VAR_get_format(ind));
    if (plot > 0 && slot(ind)) {
        st.cont_type = st.cont_types[ind];
        st.intrvl = st.intrvls[ind];
        st.dash = st.dashs[ind];
        st.base = st.bases[ind];
    }
    CONT_format_decode_type(st.format);
    CONT_param_decode();
    CONT_set_fill_colors(nullptr, 0);
    if (!grid || !grid->grid) return 0;

    MESS_print(M_mess, "Contouring data for %s\n\n", grid->info);
    float max = MISSING, min = MISSING;
    GRD_maxmin(grid, &max, &min);
    CONT_set_range(max, min);
    bool values = FLAG_get(FL_plot_type) == PLOT_gvalue || st.cont_type == PLOT_gvalue;
    if (!values && st.intrvl == MISSING && !explicit_levels()) {
        if (!FLAG_batch() && !RES_get("con_interval")) {
            MESS_print(M_print, "Maximum value: %f\n", static_cast<double>(max));
            MESS_print(M_print, "Minimum value: %f\n\n", static_cast<double>(min));
        }
        CONT_prompt_intrvl();
    }
    if (explicit_levels()) st.plt_bar = st.plt_bar == -2 ? 0 : 1;
    apply_con_base();
    float scale = MISSING;
    if (resource_number("CONT_plot_setup", "plot_scale", &scale)) st.scale = scale > 0 ? scale : 1;
    if (const char *form = RES_get("plot_format")) format_decode(form, RES_origin_note("plot_format"));
    CONT_prompt_type();
    CONT_set_cont_ext(grid);
    MAP_fill_cont(st.cont_type == PLOT_fcont || st.cont_type == PLOT_bcont ? 1 : 0);

    PLT_label_up_left(grid->info);
    PLT_label_up_right(grid->datim);
    char lo[SET_NUM_LEN], hi[SET_NUM_LEN], text[2 * SET_NUM_LEN + 16] = "";
    /* no values, no range: the label stays empty rather than "-9999.0" */
    if (present(st.grid_max))
        std::snprintf(text, sizeof(text), "LO: %s  HI: %s",
                      set_num_range(lo, "5.3.1", st.grid_min, st.grid_min, st.grid_max),
                      set_num_range(hi, "5.3.1", st.grid_max, st.grid_min, st.grid_max));
    PLT_label_low_right(text);
    lower_left_label();

    if (plot == 0 && slot(ind)) {
        st.cont_types[ind] = st.cont_type;
        st.intrvls[ind] = st.intrvl;
        st.dashs[ind] = st.dash;
        st.bases[ind] = st.cbase;
    }
    return 0;
}

int CONT_plot_grid(GRD_report *grid, Domain *domain, PLT_event_func call)
{
    if (FLAG_get(FL_plot_type) == PLOT_none) return 0;
    callback = call;
    Domain dom;
    if (domain && domain->clat != MISSING) dom = *domain;
    else if (grid) dom = grid->domain;
    else DOM_init(&dom);
    /* CONT_plot runs the set-up itself: run here too, it asked for the
     * interval and the type twice before anything was drawn */
    given = grid;
    CONT_plot(&dom);
    given = nullptr;
    st.cont_type = MISSING;
    return 0;
}

int CONT_plot(Domain *domain)
{
    if (FLAG_get(FL_plot_type) == PLOT_none || !domain) return 0;
    Domain dom = *domain;
    float aspect = DOM_aspect(&dom);
    bool opened = false;
    if (gchk_graphics()) {
        PLT_reset(aspect);
    } else {
        if (PLT_open(aspect) != 0) return 0;
        PLT_set_callback(CONT_callback);
        PLT_set_zoom_func(CONT_plot);
        PLT_set_resize_func(CONT_plot);
        opened = true;
    }
    /* the grid this plot was given, not the grid table's first */
    GRD_report *grid = given ? given : GRD_get_grids();
    MAP_setup(&dom);
    CONT_plot_setup(0, 0, grid, &dom, CONT_callback);
    /* the map background around the contours: with "mapcon" the whole
     * map under them and the overlay items over them; else only the
     * underlay items under them and the rest of the map over them (over
     * filled bands in the colour for fills, MAP_fill_cont of the set-up) */
    MAP_draw(st.mapcon ? 5 : 1);
    CONT_draw(grid);
    MAP_draw(st.mapcon ? 2 : 6);
    PLT_labels();
    if (st.plt_bar > 0) CONT_draw_bar(1, "");
    PLT_dump(0);
    if (opened) PLT_close();
    return 0;
}

void CONT_callback(int, char *str, float x, float y)
{
    if (!str) return;
    PLT_print_values(str, x, y);
    PLT_plot_zoom(str, x, y);
    PLT_plot_resize(str, x, y);
    CONT_flash_value(str, x, y);
    if (std::strcmp(str, "s-Alt") == 0 && grd_ptr) {
        GRD_info info;
        std::memset(&info, 0, sizeof(info));
        GRD_set_info(&info, &grd_ptr->date, &grd_ptr->domain);
        GRD_save_file("output.grd", grd_ptr, &info, GFILE_text);
    }
    /* readouts show at once, also when the output is a file or pipe */
    std::fflush(stdout);
}
