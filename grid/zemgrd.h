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

#include <cstdio>

/* Grid-file type codes (GRD_file.type, f_type of GRD_open). */
enum {
    GFILE_oldtext = 1, GFILE_text = 2, GFILE_binary = 3, GFILE_text4 = 4,
    GFILE_cdf = 11, GFILE_grib = 21, GFILE_gridcode = 22
};

constexpr int GRD_MAX_FILES = 15;   /* slots 0-14 */
constexpr int GRD_MAX_VARS  = 15;   /* data variables of a foreign netCDF file */
constexpr int GRD_HEADER_LEN = 160; /* octets copied by GRD_get_header */

/* One open grid file, the record of a slot (see GRD_get_gfile). */
typedef struct {
    FILE *file;         /* stream kinds 1-4, 21, 22; null for netCDF */
    FILE *hfile;        /* GRIB index file, or null */
    char datim[50];     /* date line of an own file's first record */
    Date date;          /* reference date of the file */
    int fd;             /* netCDF id; -1 none; 1 for the stream kinds */
    int grid;           /* netCDF grid kind; GRIB edition of the first product */
    int type;           /* grid-file type code; 0 after close */
    int itype;          /* sub-kind: GFILE_text4 binary values, GRIB wrapping, netCDF kind */
    char var_nm[50];    /* foreign netCDF: extra variable name (GRIDVAR) */
    int var[GRD_MAX_VARS];
    int var_num;
    int cur_var;
    int num;            /* current product number */
    long max_num;
    long x_size, y_size, z_size, t_size;
    int x_dim, y_dim, z_dim, t_dim;
    int values_id[GRD_MAX_VARS];
    int x_coord_id, y_coord_id, proj_id, lat1_id, lat2_id, lon1_id, lon2_id,
        datim_id, info_id, source_id, version_id, model_id, type_id, ltype_id,
        level_id, time_id, var_id, dx_id, dy_id, nx_id, ny_id;
} GRD_file;

/* Slots, header and grid reading and writing (0 / -1 results; GRD_read
 * also 1 for a GRIB edition 2 message without a product). */
int GRD_chktype(const char *filename);
int GRD_open(const char *filename, int f_access, int *f_type);
int GRD_hdr_open(int grd_fd, const char *filename);
int GRD_getinfo(int grd_fd, GRD_info *info);
int GRD_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum);
int GRD_putinfo(int grd_fd, GRD_info *info);
int GRD_write(int grd_fd, GRD_report *grd, int rep_type, int *grd_num);
int GRD_rewind(int grd_fd);
int GRD_close(int grd_fd);
GRD_file *GRD_get_gfile(int ind);
int GRD_get_header(int grd_fd, char *header);   /* header: GRD_HEADER_LEN octets */
int GRD_setpos(int grd_fd, long offset, int grdnum);
int GRD_use_hdr_file(int val);
int GRD_get_use_hdr_file();
int GRD_set_format(const char *str);

/* Scan positions shared by all slots: cur_pos (where the current product
 * begins) and new_pos (where the next one begins, -1 unknown). */
long GRD_get_pos(int grd_fd);
long GRD_get_new_pos();
int GRD_set_cur_pos(long pos);
int GRD_set_new_pos(long pos);

/* GRID-code wind state: a GRIB edition 0/1 read with values clears it. */
int GRD_clear_wind_dec();

/* ---- grid/grd_cdf.cpp: netCDF grid files and foreign model netCDF ---- */

/* ---- grid/grib.cpp: GRIB streams, bit readers, reading GRIB files and index files ---- */

/* ---- grid/grib1.cpp: GRIB edition 0/1 products, grids and data ---- */

/* ---- grid/grib2.cpp: GRIB edition 2 sections and data ---- */

/* ---- grid/jpeg2000.cpp: JPEG 2000 code-stream decoding for GRIB ---- */

/* ---- grid/grd_tool.cpp: grid records, grid table, search keys, sounding extraction ---- */

/* Value array of a grid record: GRD_alloc gives domain.nx * domain.ny
 * floats (1, or 0 when the size is unusable or memory runs out);
 * GRD_free releases it, empties the record and resets its domain. */
int GRD_alloc(GRD_report *grid);
int GRD_free(GRD_report *grid);

/* ---- grid/grd_plt.cpp: grid input set-up and the station, time and variable prompts ---- */

#endif
