/* zemgrd.h - grid records, the grid file interface and grid processing.
 * GRD_info is a grid file header, GRD_report one grid with its owned
 * value array; then the prototypes, one section per source file. */
#ifndef ZEMGRD_H
#define ZEMGRD_H

#include "zem.h"

/* A grid file header. */
typedef struct {
    char datim[40];
    int max_x, max_y;   /* filled only for writing */
    int grid_type;      /* 1 per-point coordinate arrays, 0 projection grid */
    Date date;
} GRD_info;

/* One grid.  `grid` holds nx * ny floats, x fastest, the first row the
 * northernmost; the record owns it (GRD_alloc / GRD_free). */
typedef struct {
    int type;           /* grid number */
    int source;         /* originating centre; 0 = empty record */
    int version;
    char datim[50];
    char info[70];
    Date date;
    int model;          /* centre * 1000 + generating process */
    int ltype;          /* level type */
    int level;          /* level code */
    int time;           /* time code */
    int var;            /* variable code */
    char units[15];
    Domain domain;
    float *grid;
} GRD_report;

/* ---- grid/grd_read.cpp: grid file interface, own formats, GRID code ---- */

/* ---- grid/grd_cdf.cpp: netCDF grid files and foreign model netCDF ---- */

/* ---- grid/grib.cpp: GRIB streams, bit readers, reading GRIB files and index files ---- */

/* ---- grid/grib1.cpp: GRIB edition 0/1 products, grids and data ---- */

/* ---- grid/grib2.cpp: GRIB edition 2 sections and data ---- */

/* ---- grid/jpeg2000.cpp: JPEG 2000 code-stream decoding for GRIB ---- */

/* ---- grid/grd_tool.cpp: grid records, grid table, search keys, sounding extraction ---- */

/* ---- grid/grd_plt.cpp: grid input set-up and the station, time and variable prompts ---- */

#endif
