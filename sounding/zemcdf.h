/* zemcdf.h - the thin netCDF layer of the upper-air files: one current
 * file and one current position, typed definers over a shape set
 * beforehand, and readers and writers of values, arrays and strings at
 * the position.  Getters give their missing value without calling the
 * library when the current file or the variable is -1. */
#ifndef ZEMCDF_H
#define ZEMCDF_H

#include "zem.h"

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* netCDF data types and modes the layer uses. */
constexpr int CDF_BYTE = 1, CDF_CHAR = 2, CDF_SHORT = 3, CDF_LONG = 4, CDF_FLOAT = 5;
/* Positions and shape dimensions held at most (a string transfer uses one more). */
constexpr int CDF_MAX_DIMS = 10;

/* ---- sounding/cdf.cpp ---- */

/* File and error mode. */
int CDF_set_fd(int val);
int CDF_print_errors(int val);
int CDF_open(const char *filename, int access);
int CDF_end_def(void);
int CDF_close(void);

/* Dimensions and variables of the current file; -1 when absent or refused. */
int CDF_def_dim(const char *name, int size);
int CDF_get_dim(const char *name);
int CDF_get_dim_size(int dim);
int CDF_set_shape(int num, ...);
int CDF_def_var(const char *name, int type, int ndims, ...);
int CDF_def_float_var(const char *name);
int CDF_def_long_var(const char *name);
int CDF_def_short_var(const char *name);
int CDF_def_byte_var(const char *name);
int CDF_def_char_var(const char *name);
int CDF_get_var(const char *name);

/* Attributes.  CDF_get_glob_att's value holds CDF_ATT_LEN characters:
 * longer texts are cut. */
constexpr int CDF_ATT_LEN = 40;
int CDF_put_glob_att(const char *name, const char *value);
int CDF_get_glob_att(const char *name, char *value);
int CDF_put_base_att(int id, const char *long_name, const char *units);
int CDF_put_float_range_att(int id, float min, float max);
int CDF_put_long_range_att(int id, long min, long max);
int CDF_put_fill_att(int id);
int CDF_put_long_fill_att(int id, long val);

/* The current position: one element, or (first, extent) pairs. */
int CDF_set_pos(int num, ...);
int CDF_set_range(int num, ...);

/* Writing at the position: 0 done (or nothing to do), -1 refused. */
int CDF_put_float(int var, float value);
int CDF_put_long(int var, long value);
int CDF_put_short(int var, short value);
int CDF_put_byte(int var, char value);
int CDF_put_char(int var, char value);
int CDF_put_float_array(int var, const float *array);
int CDF_put_byte_array(int var, const char *array);
int CDF_put_str(int var, const char *str);

/* Reading at the position, through the variable's own type: a value the
 * file cannot give (absent, out of range, not a number of that kind)
 * comes back as the missing value (-9999, -1 for a byte, ' ' for a char;
 * arrays filled with -9999 and -1 returned; strings empty and 0). */
float CDF_get_float(int var);
double CDF_get_double(int var);
long CDF_get_long(int var);
char CDF_get_byte(int var);
char CDF_get_char(int var);
int CDF_get_float_array(int var, float *array);
int CDF_get_double_array(int var, double *array);
int CDF_get_byte_array(int var, char *array);
int CDF_get_str(int var, int len, char *str);

#pragma GCC visibility pop

#endif
