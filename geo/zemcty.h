/* zemcty.h - station records of the station database and the station
 * tables on the current domain. */
#ifndef ZEMCTY_H
#define ZEMCTY_H

#include "zem.h"

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* One station database record. */
typedef struct {
    char name[21];
    char state[3];
    char region[3];   /* country code */
    char id[10];
    int prior;        /* 0-9 */
    char mos, ua;     /* '*' flags */
    float lat, lon;
    float el;         /* metres */
    int wmo;
    int num;
} CTY_data;

/* A station placed on the current domain. */
typedef struct {
    char id[11];
    int wmo;
    float x, y;       /* projection coordinates */
    float el;
    int pr;           /* priority */
} CTY_locate;

/* ---- geo/cty_read.cpp: station database file and lookups ---- */

/* The file type given when the database was opened. */
typedef struct {
    int dtype;
} CTY_info;

int CTY_open(const char *filename, int f_access, int f_type);
int CTY_getinfo(int city_fd, CTY_info *info);
int CTY_rewind(int city_fd);
int CTY_close(int city_fd);
int CTY_read(int city_fd, CTY_data *city);
int CTY_data_init(CTY_data *data);
int CTY_open_file(const char *city_file, int *num_stats);
int CTY_get(const char *city_file, const char *id, CTY_data *data);
int CTY_get_loc(const char *city_file, const char *id, float *lat, float *lon);
/* Selection lists (resource identifier): an item that begins with a
 * condition keyword ("ST=", "P<", "RA<" ...) is a condition throughout;
 * any other names a station by its text up to its first ':', and the rest
 * (CTY_item_extra: null for none) moves or relabels it on the station
 * plot.  CTY_data_cmp tests a database record, CTY_report_cmp a point
 * record (identifier, position or MISSING), whose conditions are judged
 * on the database's record of its identifier: the index of the first
 * item that selects it, -1 none, 1 for an empty list. */
int CTY_data_cmp(int numid, const char *const *ids, const CTY_data *data);
int CTY_report_cmp(int numid, const char *const *ids, const char *id, float lat, float lon);
int CTY_ids_cmp(int numid, const char *const *ids, const char *id);
int CTY_id_cmp(const char *ids, const char *id);
const char *CTY_item_extra(const char *item);

/* ---- geo/cty_tool.cpp: station tables on the current domain ---- */

/* Table records: type 1 keeps the whole station, types 2 and 3 its
 * located form; ptr is the station's user-data block or null. */
typedef struct {
    CTY_data data;
    void *ptr;
} stat_FULL_data;

typedef struct {
    CTY_locate locate;
    void *ptr;
} stat_XY_data;

/* Fills a station's user-data block when the station is stored. */
typedef void (*CTY_user_func)(CTY_data *data, void *block);

int CTY_store(const char *city_file, int type, Domain *domain, int prior);
int CTY_search(const char *id, void *data);
int CTY_search_loc(float lat, float lon, CTY_locate *data);
void *CTY_get_data(const char *id);
void *CTY_next_data(int next);
int CTY_clear_data(int flag);
int CTY_clear();
TAB_table *CTY_get_table();
int CTY_data_size(int size);
/* Bytes of the user-data blocks of stations stored from now on. */
int CTY_get_data_size();
int CTY_enter_func(CTY_user_func func);
int CTY_get_prior();
int CTY_set_id_type(int type);
int CTY_make_entry_simple(const char *id, const char *wmo);

#pragma GCC visibility pop

#endif
