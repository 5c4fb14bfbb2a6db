/* zemdata.h - the multi-variable data plots: the control record a plot
 * driver fills (frame, date, domain, event callback and the callbacks of
 * a point-data source) and the entry points that draw a parsed variable
 * request frame by frame. */
#ifndef ZEMDATA_H
#define ZEMDATA_H

#include "zemcty.h"
#include "zemgrd.h"
#include "zemraw.h"

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* The control record of a data plot.  A grid driver leaves the point-data
 * callbacks null; a point-data source fills rewind, read_report and
 * get_data (read_report: below 0 at the end, 0 to skip, above 0 for a
 * station), and may fill the optional ones. */
typedef struct {
    int plot;                  /* frame number, 0 for the first */
    int model;
    Date date;
    Domain domain;             /* the plot domain (a set-up may fill it from the grid) */
    Domain grd_domain;
    void *report;              /* the point-data source's record */
    PLT_event_func callback;
    int (*out_raw)(void);                           /* non-zero: save the plotted values */
    int (*out_grid)(int type);                      /* output grid-file type of the grids */
    int (*grid_data)(int ind);                      /* non-zero: the entry was gridded elsewhere */
    int (*get_var)(VAR_data *entry);
    int (*read_report)(void *report, CTY_locate *stat);
    int (*rewind)(void);
    int (*get_data)(void *report, VAR_data *entry, RAW_data *value);
    int (*plot_data)(int ind);                      /* non-zero: the entry was plotted elsewhere */
} DATA_info;

/* ---- plot/data_plt.cpp: multi-variable data plots ---- */

int DATA_set_site(int val);
int DATA_set_dist(float val);
int DATA_plot_init(void);
int DATA_plot_start(void);
int DATA_plot_begin(void);
int DATA_plot_end(void);
int DATA_new_frame(void);
int DATA_map_underlay(void);
int DATA_map_overlay(void);
/* 0 when drawn, -1 when not. */
int DATA_plot_bar(void);
int DATA_plot_vect_bar(void);
/* The last request index used. */
int DATA_plot_vect(int ind, DATA_info *data, char *units, const char *form);
int DATA_plot_cont(int ind, DATA_info *data, const char *form);
int DATA_plot_grid(int ind, DATA_info *data);
/* 0, or -1 past the end of the request. */
int DATA_plot_map(int ind);
int DATA_plot_control(int ind, Domain *domain);
int DATA_plot_panel(int ind, Domain *domain);
/* Station values of the point-data source the callbacks give; the last
 * request index used. */
int DATA_plot_raw(int ind, DATA_info *data);
int DATA_plot_raw_label(int beg, int end, DATA_info *data);

/* ---- plot/cty_plt.cpp: the station plot ---- */

/* The stations of the database (city_file, else "sao.cty") within the
 * domain's priority, by the identifier list; nothing when it does not
 * open.  Both 0. */
int CTY_plot();
int CTY_plot_param();

/* ---- grid/grd_plot.cpp: the grid plot driver ---- */

int GRD_plot(Domain *domain);
void GRD_callback(int type, char *str, float x, float y);
int GRD_plot_param(void);

#pragma GCC visibility pop

#endif
