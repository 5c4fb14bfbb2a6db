/* zemraw.h - point-data records: a file record and header, an open file's
 * slot record, a value placed for plotting and the station-plot
 * attributes; then the prototypes of the point-data modules, one section
 * per source file. */
#ifndef ZEMRAW_H
#define ZEMRAW_H

#include "zem.h"
#include "vezere.h"
#include "zemgrd.h"
#include "zemcty.h"

#include <cstdio>

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* ---- Point-data records ---- */

/* Limits of the file format: header lines, record lines, identifiers and
 * value tokens (characters, without the terminator), field entries. */
constexpr int RAW_HEADER_LEN = 49;
constexpr int RAW_LINE_LEN = 399;
constexpr int RAW_ID_LEN = 29;
constexpr int RAW_TOKEN_LEN = 29;
constexpr int RAW_MAX_FIELDS = 75;
constexpr int RAW_MAX_FILES = 5;

/* One point-data record (a station, a sounding level, one value). */
typedef struct {
    char id[30];
    int type;            /* field index or plot-type code of the value */
    int wmo;
    float lat, lon;      /* -9999 absent; lat is the pressure in pressure files */
    float elev;
    int prior;
    float value[2];      /* -9999 missing; both components of a pair */
    char data[30];       /* the value's text */
    char format[40];     /* the value's plot format */
} RAW_report;

/* A point-data file header. */
typedef struct {
    char datim[50];      /* the date line */
    char info[50];       /* the description without its '!' */
    char file[20];
    char *cmdline;
    Date date;           /* decoded from datim */
    int num_stat;        /* -9999: not given */
} RAW_info;

/* One open point-data file (a slot). */
typedef struct {
    FILE *file;
    int type;            /* 1 headed, 2 taken as 1, 99 headerless */
    int access;          /* 0 read, 1 write, 2 append */
    int num;             /* the record the reader stands at */
    int ind;             /* position of the next value; 0 a new line due, -1 a line without values */
    int cur_field;       /* field index of the last value given */
    int num_field;
    int field_off;       /* index of the first value column */
    char field[RAW_MAX_FIELDS][20];
    char field_info[RAW_MAX_FIELDS][60];
    char field_fmt[RAW_MAX_FIELDS][40];
    int field_ind[3];    /* positions in the line: identifier, first location column, longitude */
} RAW_file;

/* One value placed for plotting. */
typedef struct {
    float x, y;          /* projection coordinates */
    int type;            /* plot-type code */
    Gattribs attr;
    char format[80];
    char data[40];
    float value[2];
} RAW_data;

/* Station-plot attributes. */
typedef struct {
    Gattribs attrib;
    float intrvl;        /* contour interval colouring values by band */
    float scale;         /* size factor */
    float base;          /* contour base of the colouring */
    float min, max;      /* values outside are not drawn */
    int type;            /* plot-type code of a file plot */
    char symbol[40];     /* symbol file */
    char text[10];       /* fixed text drawn for every value */
    char format[60];     /* number format */
    int bar;             /* base line of vertical bars; -9999 none */
    int marker;          /* marker drawn for values; 0 none; 1001 sky-cover circle */
    int hor, vert;       /* text alignment */
    float x, y;          /* offset from the station */
    int line;            /* 1: join stations by lines */
    int skip;            /* every skip-th record */
} RAW_attribs;

/* ======================================================================
 * Module prototypes.
 * ====================================================================== */

/* ---- pointdata/raw_read.cpp: point-data files ---- */

/* Slots 0-4; every operation on slot -1 or an empty slot does nothing
 * (RAW_read gives -1 there, so a reading loop ends). */
int RAW_chktype(const char *filename);
int RAW_open(const char *filename, int f_access, int *f_type);
int RAW_getinfo(int raw_fd, RAW_info *info);
int RAW_rewind(int raw_fd);
/* Selector 1 value by value, 2 the identifier, N + 10 value column N; or
 * a field name.  Value by value: 1 for a value, 0 at the end of a line;
 * otherwise 0 per record; -1 at the end of the data. */
int RAW_read(int raw_fd, RAW_report *report, int selector, int *statnum);
int RAW_read(int raw_fd, RAW_report *report, const char *name, int *statnum);
int RAW_dec_line(int raw_fd, int index, RAW_report *report, const char *token);
int RAW_close(int raw_fd);
/* Fields: by code (N + 10 value column N, 7-9 the identifier and the two
 * location columns, so entry code - 7) or by name; -1 or null when none. */
int RAW_get_num_field(int raw_fd);
int RAW_get_field_ind(int raw_fd, int code);
int RAW_get_field_ind(int raw_fd, const char *name);
char *RAW_get_field_name(int raw_fd, int code);
char *RAW_get_field_name(int raw_fd, const char *name);
char *RAW_get_field_info(int raw_fd, int code);
char *RAW_get_field_info(int raw_fd, const char *name);
char *RAW_get_field_fmt(int raw_fd, int code);
char *RAW_get_field_fmt(int raw_fd, const char *name);
/* Setters: by code, or into the existing entry of that name; texts are
 * cut to their members (reported once per file).  The name setter
 * returns null, the others 1 when stored. */
char *RAW_set_field_name(int raw_fd, int code, const char *text);
char *RAW_set_field_name(int raw_fd, const char *name, const char *text);
int RAW_set_field_info(int raw_fd, int code, const char *text);
int RAW_set_field_info(int raw_fd, const char *name, const char *text);
int RAW_set_field_fmt(int raw_fd, int code, const char *text);
int RAW_set_field_fmt(int raw_fd, const char *name, const char *text);
/* Writing (headed files open for writing or appending): the header with
 * the field list, a one-line field list, and records by mode: 1 a whole
 * record, 3 identifier and location, 4 one more value, 5 the record's
 * end.  RAW_write gives 1 after writing a value.  Blanks in identifiers,
 * texts and formats are written as '_'. */
int RAW_putinfo(int raw_fd, RAW_info *info);
int RAW_putheader(int raw_fd, const char *text);
int RAW_write(int raw_fd, RAW_report *report, int mode, int *statnum);

/* ---- pointdata/raw_format.cpp: number formats of point values ---- */

/* 1 when fmt holds only literal text, "%%" and at most one number
 * conversion (f, e, g; d, i) of width and precision of two digits at
 * most. */
int RAW_format_ok(const char *fmt);
/* The value printed by fmt into out (size bytes, cut there); by def when
 * fmt is null, empty or not usable (reported once per format).  An
 * integer conversion gets the value cut towards zero.  The length. */
int RAW_format_value(char *out, int size, const char *fmt, double value, const char *def);

/* ---- pointdata/raw_tool.cpp: file references, staging of the objective analysis ---- */

/* A file reference: a name, optionally '-' and a column number N or
 * a field name, optionally ':' and a plot format; the name is joined to
 * raw_path and opened (mode 0 read, 1 write, 2 append).  The text is cut
 * in place: *ind gets the read selector (1 value by value, N + 10 for
 * column N, 0 with *name the field name), *fmt the format or null.  The
 * slot, or -1 with a warning. */
constexpr int RAW_MAX_COLUMN = 65;
int RAW_file_open(char *ref, int *ind, char **name, char **fmt, int mode);

/* Fields staged together over the same stations, and the station capacity
 * at the start and per growth step. */
constexpr int RAW_OA_FIELDS = 20;
constexpr int RAW_OA_START = 800;
constexpr int RAW_OA_GROW = 400;

/* Station positions are projection coordinates of the current domain;
 * values are -9999 when missing.  Indexes outside the staging are
 * refused with a warning (-1). */
int RAW_init_oa_data();
int RAW_add_oa_field(int ind);
int RAW_add_oa_loc(int ind, float x, float y);
int RAW_chk_oa_data(int ind);
int RAW_add_oa_data(int ind, int num, float val);
int RAW_free_oa_data();
int RAW_run_oa(GRD_report *grids);
/* The output file of the data plots, one at a time: RAW_date_open opens
 * it by the naming convention (key 'v' the first point entry's name) in
 * raw_path for the date, with one field per plain or sub-request entry,
 * and gives the field count; then per station RAW_save_station, per
 * value RAW_save_data, RAW_save_end, and RAW_close_file.  Without an open
 * file these give -1 and write nothing. */
int RAW_date_open(Date *date);
int RAW_save_station(const CTY_locate *locate);
int RAW_save_data(const RAW_data *data);
int RAW_save_end();
int RAW_close_file();
/* The layer mean of the entry's variable over its level's layer of the
 * current sounding into data->value[0] (-9999 when there is none); 0. */
int UPA_calc_layer(const VAR_data *var, RAW_data *data);

/* ---- pointdata/raw_plt.cpp: station-plot attributes, plot formats, station models ---- */

constexpr int RAW_TEXT_LEN = 80;   /* a value as text, with the terminator */
int RAW_init_attrib(RAW_attribs *attr);
/* The plot record: the file plot reads its type and skip and parses the
 * formats of a file reference into it. */
RAW_attribs *RAW_get_plot_attrib();
/* Sets up the plot record from the bundle, the scale and the resources
 * plot_param, plot_format, con_base and con_interval; -1 (nothing set
 * up) when the draw switches or the plot type say nothing is drawn. */
int RAW_plot_init(Gattribs *attrib, float scale);
int RAW_plot_param();
/* The items of a ':'-separated plot format over a record; the plot type
 * the last type item names, 0 when none. */
int RAW_parse_format(RAW_attribs *attr, const char *fmt);
int RAW_set_attribs(RAW_attribs *attr);
/* The value as text by plot type in the current record's format, at most
 * size - 1 characters; a missing PLOT_value leaves str as it was. */
int RAW_data_to_string(char *str, const RAW_data *data, int size = RAW_TEXT_LEN);
int RAW_set_intrvl(float v);
float RAW_get_intrvl();
int RAW_set_range(float mx, float mn);
int RAW_get_range(float *mx, float *mn);
int RAW_set_marker(int m);
int RAW_set_scale(float v);
float RAW_get_scale();
int RAW_set_off(float xoff, float yoff);
int RAW_set_format(const char *str);
const char *RAW_get_format();
int RAW_set_attr(const Gattribs *attr);
/* Marks the first point of the station-to-station polyline missing. */
int RAW_reset_line();
int RAW_data_init(RAW_data *data);
int RAW_data_init_val(RAW_data *data);
RAW_data *RAW_set(RAW_data *data, float x, float y, int type, const char *format, const char *text,
                  const float value[2]);
int RAW_print(M_type level, const RAW_data *data);
/* Draws one value at its station; -1 when data drawing is off, the plot
 * type is none or the value lies outside the limits.  A text that would
 * cover one already drawn in this drawing (PLT_text_put), or that the
 * plot's frame would cut, is left out; a sky-cover circle is drawn, and
 * takes its place among the texts when it is clear of them. */
int RAW_plot_data(RAW_data *data);
/* The values of one station drawn as a station model: whole, or not at
 * all (-1) when one of its texts would be left out, as RAW_plot_data
 * leaves a text out, or one of its sky-cover circles would cover a text. */
int RAW_plot_model(RAW_data *values, int num);
/* nval values of num stations (of[i] the station of value i, at x[i],
 * y[i] with priority prior[i]; null: none) drawn as station models,
 * whole or not at all.  The stations claim their places best priority
 * first (-9999 after every other), the earlier among equals: a model
 * whose texts or sky-cover circles would meet those drawn or claimed
 * before it, or whose texts the frame would cut, is left out, and the
 * thinning of plot parameter plt_grid gives each of its cells to the
 * first of its stations whose model is drawn (none off the grid).  The
 * values are drawn in their order; keep (null: not wanted) gets 1 for
 * each station drawn, 0 for the rest.  Returns the number drawn. */
int RAW_plot_stations(int nval, RAW_data *values, const int *of, int num, const float *x, const float *y,
                      const int *prior, int *keep);
/* The same without keep. */
int RAW_plot_stations(int nval, RAW_data *values, const int *of, int num, const float *x, const float *y,
                      const int *prior);
/* The thinning of plot parameter plt_grid alone over num stations at
 * projection points x, y of the current domain: keep[i] 1 for the
 * stations that hold a thinning cell, the one of best priority (smallest;
 * -9999 none, after every other) in each, the earlier among equals; 0 for
 * the rest and for stations off the grid.  Without thinning every station
 * is kept.  Returns the number kept.  The station plots thin with
 * RAW_plot_stations, which also leaves a crowded-out station's cell to
 * the next. */
int RAW_thin_stations(int num, const float *x, const float *y, const int *prior, int *keep);
/* A station's readout text of name=value pairs across the plotted
 * variables, in the caller's block of size characters. */
int RAW_set_var_string(const VAR_data *var, const RAW_data *data, char *str, int size);

/* ---- pointdata/raw_map.cpp: plotting and gridding a point-data file ---- */

/* A file reference on the current map: RAW_plot_file plots it station by
 * station, RAW_grid_file analyses it onto the grid region (else the map
 * domain) into grid slot 0 and saves that as the out_file items ask
 * (RAW_grd_out_file: the grid-file type, 0 none); label not 0 sets the
 * corner labels (and, plotting, the identifier filter and the station
 * lookup).  Both give 0.  RAW_plot grids and contours each file of the
 * filename resource over a map, with RAW_callback its event handler. */
int RAW_plot_file(const char *file, int label);
int RAW_grid_file(const char *file, int label);
int RAW_grd_out_file();
/* RAW_grid_file with labels, then grid slot 0 contoured over the map
 * for the domain as the point-data plot draws it: 1, or 0 when there
 * was no grid to contour. */
int RAW_contour_file(const char *file, Domain *domain);
void RAW_callback(int type, char *str, float x, float y);
int RAW_plot(Domain *domain);

/* ---- pointdata/object.cpp: objective analysis ---- */

int OBJ_initialize();
int OBJ_set_filter(float f);
int OBJ_set_rad_inf(float r);
int OBJ_set_num_pass(int n);
int OBJ_set_converg(float c);
int OBJ_set_min_sta(int n);
int OBJ_set_miss_val(float v);
int OBJ_decode_params();
int OBJ_decode_format(const char *fmt);
/* Successive-correction analysis of num_fields staged fields (z[k] null
 * when field k is not staged) at numdata stations into grid slots 0 to
 * num_fields - 1; slot 0's domain governs every slot.  x and y become
 * fractional grid indices.  0 done, -1 nothing staged or no memory. */
int OBJ_analyze(float *x, float *y, float **z, int numdata, int num_fields, GRD_report *grid);

/* ---- pointdata/wx_symb.cpp: weather symbols and sky cover ---- */

constexpr int WX_MAX_SYMBOLS = 100;   /* symbols taken from one file */
constexpr int WX_NAME_LEN = 14;       /* characters of a symbol name */
int WX_symb_file(const char *file);
int WX_symb(float x, float y, const char *str, float sz);
int WX_cloud(float x_center, float y_center, float rad, char cover);

/* ---- pointdata/raw_math.cpp: the point-data calculator ---- */

/* A command's words (keywords in any case): "sum", "max", "min", "copy"
 * or "merge" f1 f2 ... "=" out [info [datim]]; "ext" in "=" out;
 * "series" f1 f2 ... "=" out [info [datim]]; A op B "=" out [info
 * [datim]] with op add, sub, mul, div, mod, ge or le, A or B a file or
 * '#' and a constant.  1, or 0 for an invalid command or a file that does
 * not open.  A result that is no number (a division by 0) or beyond the
 * float range is missing.  Settings (resource parameter: "miss=V",
 * "outmiss", "noattr"), the identifier list, the output header and the
 * count of combined files stay for the run. */
int RAW_math_command(int num, char **cmd);
int RAW_parameter();
int RAW_set_miss_val(float v);
int RAW_make_table(TAB_table *tbl, const char *file);
int RAW_math_table(TAB_table *tbl, const char *oper, const char *file);
int RAW_save_table(TAB_table *tbl, const char *file, int flag);
int RAW_math(const char *oper, const char *ifile, const char *valstr, const char *ofile);
int RAW_extract(const char *ifile, const char *ofile);
int RAW_series(char **cmd, int num);
int RAW_set_info(char **cmd, int num, int ind);

#pragma GCC visibility pop

#endif
