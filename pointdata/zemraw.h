/* zemraw.h - point-data records and the prototypes of the point-data
 * modules, one section per source file. */
#ifndef ZEMRAW_H
#define ZEMRAW_H

#include "zem.h"
#include "vezere.h"
#include "zemgrd.h"

#include <cstdio>

/* ---- pointdata/raw_tool.cpp: staging of the objective analysis ---- */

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

#endif
