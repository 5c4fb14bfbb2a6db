/* data_plt.cpp - the multi-variable data plots: every entry of a parsed
 * variable request drawn on one plot (contours and vectors of grids,
 * station values of a point-data source, map entries, panel entries),
 * with the map underlay and overlay kept right around filled contours,
 * one colour bar and vector legend per frame and each entry's label
 * stacked into the corner-label overlays.  State: the request's fill and
 * map use, the per-frame switches, whether the last vector was drawn and
 * the attribute bundles of point values. */
#include "zemdata.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

int fill = 0;                  /* filled contours drawn: plain map items go over the data */
int map = 0;                   /* 1 the request holds a map entry, -1 a panel entry and no map entry */
int bar = 0, vbar = 0;         /* the colour bar, the vector legend drawn in this frame */
int vfunc = 0;                 /* nesting depth while a plot function's components are fetched */
bool vect_drawn = false;       /* the last vector entry's pair was drawn (DATA_plot_vect) */
int panel = 0;                 /* panels started in this frame */
Gattribs data_attr, wind_attr, cld_attr, wx_attr;   /* point values, winds, sky cover, weather */
float scale = 1;               /* point-data size scale */
int plt_site = 0;              /* a plus marker at each station site */
float plt_dist = 0;            /* range-circle radius in nautical miles; drawn from 10 */
std::vector<std::string> dates;  /* upper-right labels shown in this frame */

bool is_fill_type(int type) { return type == PLOT_fcont || type == PLOT_bcont || type == 52; }

/* The date and forecast-time labels of entry ind. */
void time_labels(const DATA_info *data, int ind)
{
    PLT_label_date(&data->date);
    PLT_label_for_time(VAR_get_time(ind));
}

/* Ends an entry's labels and moves to the next overlay.  The upper-right
 * label is the entry's date, the same for most entries of a frame: a
 * date that an earlier row of the frame shows already is not repeated. */
void next_overlay()
{
    const int over = PLT_get_overlay();
    const std::string date = PLT_get_label(2, over);
    if (PLT_get_label_type() >= 0 && !date.empty()) {
        bool shown = false;
        for (const std::string &d : dates) shown = shown || d == date;
        if (shown) PLT_label_strcpy(2, "");
        else dates.push_back(date);
    }
    PLT_next_overlay();
}

/* Entry ind's own label on the current overlay, then the next overlay. */
void entry_label(int ind)
{
    if (!VAR_is_LABEL(ind)) return;
    char label[VAR_FORM_LABEL_LEN];
    /* a vector not drawn is labelled as an empty grid is: with nothing,
     * not with units its values never took */
    if (VAR_is_type_VECT(ind) && !vect_drawn) label[0] = '\0';
    else if (VAR_is_type_VECT(ind) || PLT_get_label_type() < 0) VAR_make_var_form_datatype(ind, label);
    else std::snprintf(label, sizeof label, "%s", GRD_get_grid_info(ind));
    PLT_label_up_left(label);
    next_overlay();
}

/* The attribute bundle of point values of a plot type. */
const Gattribs &bundle_of(int type)
{
    if (type >= PLOT_wbarb && type <= PLOT_vbarb) return wind_attr;
    if (type == PLOT_cloud) return cld_attr;
    if (type == PLOT_symb) return wx_attr;
    return data_attr;
}

} // namespace

int DATA_set_site(int val)
{
    plt_site = val;
    return 0;
}

int DATA_set_dist(float val)
{
    plt_dist = val;
    return 0;
}

int DATA_plot_init(void)
{
    fill = is_fill_type(FLAG_get(FL_plot_type)) ? 1 : 0;
    map = 0;
    for (int k = 0; k < VAR_get_num(); k++) {
        if (VAR_is_type_MAP(k)) map = 1;
        else if (VAR_is_PANEL(k) && map == 0) map = -1;
    }
    const bool inverse = gget_inverse() != 0;
    ATTRIB_init(&data_attr);
    ATTRIB_get("color_data", "green", &data_attr);
    ATTRIB_init(&wind_attr);
    ATTRIB_get("color_wind", inverse ? "black" : "white", &wind_attr);
    ATTRIB_init(&cld_attr);
    ATTRIB_get("color_cloud", inverse ? "black" : "white", &cld_attr);
    ATTRIB_init(&wx_attr);
    ATTRIB_get("color_wx", inverse ? "brown" : "yellow", &wx_attr);
    scale = 1;
    float s = 0;
    if (RES_getval("plot_scale", &s, CV_float) && s > 0) scale = s;
    return 0;
}

int DATA_new_frame(void)
{
    PLT_set_overlay(0);
    bar = vbar = 0;
    dates.clear();
    return 0;
}

int DATA_map_underlay(void)
{
    MAP_draw(map == 1 || fill ? 1 : 5);
    return 0;
}

int DATA_map_overlay(void)
{
    if (map != 1 && fill) {
        MAP_fill_cont(1);
        MAP_draw(6);
    } else {
        MAP_draw(2);
    }
    return 0;
}

int DATA_plot_start(void)
{
    gsel_norm_tran(2);
    DATA_new_frame();
    DATA_map_underlay();
    panel = 0;
    return 0;
}

int DATA_plot_begin(void)
{
    DATA_new_frame();
    DATA_map_underlay();
    return 0;
}

int DATA_plot_end(void)
{
    DATA_map_overlay();
    PLT_labels();
    return 0;
}

int DATA_plot_bar(void)
{
    if (bar || CONT_get_bar() <= 0) return -1;
    gsel_norm_tran(1);
    CONT_draw_bar(1, "");
    gsel_norm_tran(2);
    bar = 1;
    return 0;
}

int DATA_plot_vect_bar(void)
{
    if (vbar || VECT_get_vect() <= 0) return -1;
    gsel_norm_tran(1);
    VECT_draw_vect();
    gsel_norm_tran(2);
    vbar = 1;
    return 0;
}

int DATA_plot_map(int ind)
{
    if (ind >= VAR_get_num()) return -1;
    if (VAR_is_type_MAP(ind)) {
        MAP_set_format(VAR_get_format(ind));
        MAP_draw(4);
    }
    return 0;
}

int DATA_plot_panel(int ind, Domain *domain)
{
    if (panel > 0) DATA_plot_end();
    PLT_panel_decode(VAR_get_format(ind));
    PLT_panel(0);
    MAP_setup(domain);
    DATA_plot_begin();
    panel++;
    return 0;
}

int DATA_plot_control(int ind, Domain *domain)
{
    if (ind >= VAR_get_num()) return -1;
    if (VAR_is_PANEL(ind)) {
        MESS_print(M_mess, "New panel: %s\n", VAR_get_format(ind));
        DATA_plot_panel(ind, domain);
    }
    return 0;
}

int DATA_plot_vect(int ind, DATA_info *data, char *units, const char *form)
{
    if (!form) form = VAR_get_format(ind);
    time_labels(data, ind);
    VECT_set_format(VAR_get_type(ind), form);
    GRD_report *grids[3] = {nullptr, nullptr, nullptr};
    const int last = GRD_find_param_grids(ind, 2, vfunc, grids, nullptr);
    vect_drawn = false;
    /* a request with one component ("wind<u>") has no second grid: the
     * units are left alone and the vector plot refuses the pair */
    if (grids[0] && grids[1] && units) {
        if (units[0]) {
            /* units the table cannot convert would only relabel the pair:
             * it is not drawn (a pair without values is refused below) */
            const bool values = grids[0]->grid && grids[1]->grid;
            if (values && (GRD_convert_units(grids[0], units, "DATA_plot_vect") != 0 ||
                           GRD_convert_units(grids[1], units, "DATA_plot_vect") != 0))
                return last;
        } else {
            std::snprintf(units, sizeof(VAR_data{}.units), "%s", grids[0]->units);
        }
    }
    VECT_plot_setup(data->plot, ind, grids[0], grids[1], &data->domain, data->callback);
    vect_drawn = VECT_draw(grids[0], grids[1]) == 0;
    return last;
}

int DATA_plot_cont(int ind, DATA_info *data, const char *form)
{
    (void)form;   /* the contour set-up reads the entry's own format */
    time_labels(data, ind);
    GRD_report *grid = GRD_get_grid(ind);
    CONT_plot_setup(data->plot, ind, grid, &data->domain, data->callback);
    if (is_fill_type(CONT_get_type())) fill = 1;
    CONT_draw(grid);
    return ind;
}

int DATA_plot_grid(int ind, DATA_info *data)
{
    if (ind < 0 || ind >= VAR_get_num()) return ind;
    const int type = VAR_get_type(ind);
    const bool vect_type = VAR_is_type_VECT(ind);
    int last = ind;
    if (VAR_is_plot_VECT(ind) && vect_type) {
        VECT_set_type(type);
        last = DATA_plot_vect(ind + 1, data, VAR_get_units(ind), VAR_get_format(ind));
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_FUNC_VECT(ind)) {
        VECT_set_type(type);
        last = DATA_plot_vect(ind, data, VAR_get_units(ind), VAR_get_format(ind));
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_FUNC(ind) && vect_type) {
        VECT_set_type(type);
        if (GRD_is_plot_func(VAR_get_name(ind))) {
            vfunc = 1;
            last = DATA_plot_vect(ind + 1, data, VAR_get_units(ind), VAR_get_format(ind));
            vfunc = 0;
        } else {
            last = DATA_plot_vect(ind, data, nullptr, nullptr);
        }
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_GRID(ind)) {
        if (vect_type) last = DATA_plot_vect(ind, data, nullptr, nullptr);
        else last = DATA_plot_cont(ind, data, nullptr);
        DATA_plot_bar();
        if (vect_type) DATA_plot_vect_bar();
    } else {
        return ind;
    }
    entry_label(ind);
    MESS_print(M_debug, "GRID--BEG: %d END: %d\n", ind, last);
    return last;
}

int DATA_plot_raw_label(int beg, int end, DATA_info *data)
{
    for (int i = beg; i <= end && i < VAR_get_num(); i++) {
        if (!VAR_is_type_PLOT(i) || !VAR_is_LABEL(i)) continue;
        if (data->get_var) data->get_var(VAR_get_var(i));
        char label[VAR_FORM_LABEL_LEN], date[DATE_FLABEL_LEN];
        VAR_make_var_form_datatype(i, label);
        PLT_label_up_left(label);
        time_labels(data, i);
        DATE_make_label_for_time(VAR_get_time(i), data->model, &data->date, date);
        PLT_label_up_right(date);
        next_overlay();
    }
    return 0;
}

int DATA_plot_raw(int ind, DATA_info *data)
{
    const int num = VAR_get_num();
    if (ind < 0 || ind >= num || !VAR_is_type_PLOT(ind)) return ind;
    if (data->plot_data && data->plot_data(ind)) return ind;
    if (VAR_is_COMP(ind)) {
        DATA_plot_raw_label(ind, ind, data);
        return ind;
    }
    /* a plain entry stands alone; the members of a group run to the next
     * plain entry */
    int end = ind;
    if (!VAR_is_REG(ind))
        while (end + 1 < num && !VAR_is_REG(end + 1)) end++;
    MESS_print(M_debug, "PLOT--BEG: %d END: %d\n", ind, end);
    if (!data->rewind || !data->read_report || !data->get_data) {
        MESS_print(M_warn, "DATA_plot_raw: No point-data source\n");
        return end;
    }

    FILE_save_name_conv();
    if (data->out_raw && data->out_raw() && RAW_date_open(&data->date) == 0) {
        /* no output file (refused, or kept as it is): the values are
         * drawn all the same, only not saved */
        RAW_close_file();
    }
    FILE_restore_name_conv();

    Gattribs attr = bundle_of(VAR_get_type(ind));
    RAW_plot_init(&attr, scale);
    gset_fill_print_solid(1);
    data->rewind();
    /* Every station's model is read first: the thinning and the room its
     * texts find choose the stations drawn, in the order the source gives
     * them (a station crowded out leaves its cell to the next), and the
     * stations drawn are the ones saved and given a readout text. */
    std::vector<CTY_locate> stats;
    std::vector<float> x, y;
    std::vector<RAW_data> values;
    std::vector<int> of, entry;   /* each value's station and request entry */
    CTY_locate stat{};
    for (int got; (got = data->read_report(data->report, &stat)) >= 0;) {
        if (got == 0) continue;
        RAW_data value{};
        RAW_data_init(&value);
        value.x = stat.x;
        value.y = stat.y;
        int last_type = MISSING;
        for (int k = ind; k <= end; k++) {
            if (!VAR_is_type_PLOT(k)) continue;
            const int type = VAR_get_type(k);
            if (type != last_type) value.attr = bundle_of(type);
            last_type = type;
            value.type = type;
            data->get_data(data->report, VAR_get_var(k), &value);
            std::snprintf(value.format, sizeof value.format, "%s", VAR_get_format(k));
            values.push_back(value);
            of.push_back(static_cast<int>(stats.size()));
            entry.push_back(k);
        }
        stats.push_back(stat);
        x.push_back(stat.x);
        y.push_back(stat.y);
    }
    std::vector<int> keep(stats.size());
    std::vector<RAW_data> drawn = values;   /* the drawing may rewrite a value's text */
    RAW_plot_stations(static_cast<int>(drawn.size()), drawn.data(), of.data(), static_cast<int>(stats.size()),
                      x.data(), y.data(), nullptr, keep.data());

    const int text_size = CTY_get_data_size();
    for (size_t i = 0, s = 0; s < stats.size(); s++) {
        const size_t first = i;
        while (i < values.size() && of[i] == static_cast<int>(s)) i++;
        if (!keep[s]) continue;
        const CTY_locate &at = stats[s];
        char *text = text_size > 0 ? static_cast<char *>(CTY_get_data(at.id)) : nullptr;
        RAW_save_station(&at);
        if (plt_dist >= 10) MAP_draw_circle(at.x, at.y, 1.852f * plt_dist);
        if (plt_site) {
            RAW_data site{};
            RAW_data_init(&site);
            site.type = PLOT_mark;
            site.x = at.x;
            site.y = at.y;
            std::snprintf(site.data, sizeof site.data, "plus");
            RAW_plot_data(&site);
        }
        for (size_t v = first; v < i; v++) {
            RAW_save_data(&values[v]);
            RAW_set_var_string(VAR_get_var(entry[v]), &values[v], text, text_size);
        }
        RAW_save_end();
    }
    gset_fill_print_solid(0);
    DATA_plot_raw_label(ind, end, data);
    DATA_plot_bar();
    RAW_close_file();
    return end;
}
