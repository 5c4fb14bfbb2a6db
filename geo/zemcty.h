/* zemcty.h - station records of the station database and the station
 * tables on the current domain. */
#ifndef ZEMCTY_H
#define ZEMCTY_H

#include "zem.h"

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

/* ---- geo/cty_tool.cpp: station tables on the current domain ---- */

#endif
