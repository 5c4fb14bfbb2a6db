/* zemraw.h - point-data records: a file record and header, an open file's
 * slot record, a value placed for plotting and the station-plot
 * attributes; then the prototypes of the point-data modules, one section
 * per source file. */
#ifndef ZEMRAW_H
#define ZEMRAW_H

#include "zem.h"
#include "vezere.h"

#include <cstdio>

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

#endif
