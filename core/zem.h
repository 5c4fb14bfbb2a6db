/* zem.h - general shared types and prototypes of the library.
 * Records and enumerations used across subsystems, then the public
 * functions of each module, one section per source file.  A module adds
 * its prototypes to its own section only. */
#ifndef ZEM_H
#define ZEM_H

#include <cstdint>
#include <cstdio>
#include <cstdarg>

/* ---- Missing values and common constants ---- */

/* Marks a value that is missing or not set, for ints and floats alike. */
constexpr int MISSING = -9999;

/* Fixed text buffer sizes: file names, keys and program names, prompt input. */
constexpr int FILE_NAME_LEN = 160;
constexpr int KEY_LEN = 30;
constexpr int PROMPT_LEN = 80;

/* ---- Message classes (mask bits of M_type) ---- */

typedef uint32_t M_type;
constexpr M_type M_print = 0xF;
constexpr M_type M_error = 0x30;
constexpr M_type M_warn  = 0xC0;
constexpr M_type M_mess  = 0xF00;
constexpr M_type M_out1  = 0xF000;
constexpr M_type M_out2  = 0xF0000;
constexpr M_type M_out3  = 0xF00000;
constexpr M_type M_out4  = 0xF000000;
constexpr M_type M_debug = 0xF0000000;

/* ---- Date record ---- */

typedef struct {
    int year;   /* four digits */
    int month;  /* 1-12 */
    int day;
    int jday;   /* day of the year */
    int wday;   /* 0 = Sunday */
    int hour;
    int min;
    int sec;
} Date;

/* ---- Resource conversion kinds ---- */

typedef enum {
    CV_none = 0, CV_bool, CV_int, CV_short, CV_long, CV_float, CV_string,
    CV_strcpy, CV_path, CV_mess, CV_draw, CV_current, CV_hour, CV_region,
    CV_name, CV_ingestor, CV_file_param, CV_device, CV_plot_type, CV_color,
    CV_domain, CV_strings, CV_batch, CV_help
} DEF_convert;

/* ---- File dispositions for output files that exist ---- */

constexpr int FP_over = 1;
constexpr int FP_app  = 2;
constexpr int FP_use  = 3;

/* ---- Text menus ---- */

typedef struct {
    const char *name;  /* shown text; a leading '-' draws a separator */
    const char *abbr;  /* answer keyword */
    int index;         /* value returned when chosen */
    int disp[10];      /* disp[k] = 1 shows the row in menu variant k */
} MENU_item;

/* ---- Multi-key hash table ---- */

typedef struct TAB_entry {
    char *key;               /* own copy of the key; null marks an unused bucket head */
    char *data;              /* the record copy, shared by the nodes of all its keys */
    struct TAB_entry *link;  /* next node of the same bucket chain */
    struct TAB_entry *next;  /* next record in order of entry (key-1 nodes only) */
} TAB_entry;

typedef struct {
    int tab_size;            /* buckets per key number; 0: not made */
    int data_size;           /* bytes per record */
    TAB_entry *data_ptr;     /* cursor of the walk */
    TAB_entry *head_ptr;     /* key-1 node of the first record */
    TAB_entry *last_ptr;     /* key-1 node of the last record */
    int num_entry;           /* records entered */
    int numkey;              /* keys per record, 1-4 */
    TAB_entry *table[4];     /* bucket heads per key number */
} TAB_table;

/* ---- Pattern scanner cursor ---- */

typedef struct {
    const char *ptr;  /* the text, not owned */
    int length;       /* its length */
    int off;          /* cursor */
    int len;          /* characters consumed by the last scan */
    int assigned;
    int matched;
    int done;
} parse_param;

/* ---- Geography records ---- */

typedef struct {
    int proj;          /* projection code */
    float plat, plon;  /* projection origin; -9999 means the centre */
    float param[5];    /* projection parameters */
    float clat, clon;  /* centre; the origin on diagrams */
    float dx, dy;      /* spacing (100 km, or degrees); extents on diagrams */
    int nx, ny;        /* grid points */
    int ellipse;       /* 0 sphere, 1 ellipsoid */
} Domain;

typedef struct {
    float x_min, x_max, y_min, y_max;
} MAP_limits;

typedef struct { float x, y; } Point;
typedef struct { float lat, lon; } EarthPoint;
typedef struct { float x, y, z; } VECT;

/* One entry of a parsed variable request. */
typedef struct {
    int type;          /* plot-type code */
    char name[20];
    char units[15];
    int var[5];
    int tstat;
    int time;          /* time code */
    char tunits[5];
    int lstat;
    int ltype;         /* level type */
    int level;         /* level code */
    char lunits[5];
    char format[101];
    int flag;          /* request-entry kind + 10 * function depth */
} VAR_data;

/* ======================================================================
 * Module prototypes.  Read-only text parameters are const char *.
 * ====================================================================== */

/* ---- core/string.cpp: string helpers and word splitting ---- */

/* ---- core/tools.cpp: line readers, byte order, value packing, WMO numbers ---- */

/* ---- core/flag.cpp: program-wide flags and draw switches ---- */

/* Flag slots in use (30 slots, 0-29). */
constexpr int FL_NUM         = 30;
constexpr int FL_device      = 2;
constexpr int FL_model       = 4;
constexpr int FL_domain      = 5;
constexpr int FL_time        = 6;
constexpr int FL_ltype       = 7;
constexpr int FL_level       = 8;
constexpr int FL_plot_type   = 11;
constexpr int FL_upa_input   = 14;
constexpr int FL_file_param  = 15;
constexpr int FL_grid_format = 17;
constexpr int FL_batch       = 19;
constexpr int FL_help        = 20;

/* Draw switches (13): the derived label count, six corner labels, the
 * other plot parts and the derived total. */
enum {
    DRAW_text = 0, DRAW_text_ul, DRAW_text_uc, DRAW_text_ur,
    DRAW_text_ll, DRAW_text_lc, DRAW_text_lr,
    DRAW_data, DRAW_map, DRAW_grid, DRAW_sum, DRAW_bord, DRAW_all,
    DRAW_NUM
};

int FLAG_get(int flag);
long FLAG_getl(int flag);
int FLAG_set(int flag, int value);
int FLAG_setl(int flag, long value);
int FLAG_reset(int value);
int FLAG_resetl(long value);
int FLAG_batch();
int FLAG_help();
int FLAG_set_batch(int val);
int FLAG_setplot(int type, int val);
int FLAG_getplot(int type);
int FLAG_resetplot(int val);

/* ---- core/mess.cpp: message levels, message files and paging ---- */

/* ---- core/system.cpp: child processes, background mode, timing, prompts ---- */

/* ---- core/menu.cpp: text menus and menu files ---- */

/* ---- core/resrc.cpp: resource store, conversions, option table, configuration ---- */

/* ---- core/def_read.cpp: defaults files ---- */

/* ---- core/files.cpp: file paths, naming conventions, templates, current files, sequences ---- */

/* ---- core/date.cpp: calendar, Date record, date labels ---- */

/* ---- core/mqueue.cpp: loop-window link ---- */

/* ---- core/table.cpp: multi-key hash table ---- */

/* ---- core/scanp.cpp: pattern scanner ---- */

/* ---- core/unittool.cpp: unit conversion ---- */

/* ---- geo/maptran.cpp: domains, projections, diagram transforms ---- */

/* ---- geo/calc.cpp: thermodynamic and comfort formulas ---- */

/* ---- geo/vecttool.cpp: wind and vector conversions ---- */

/* ---- geo/region.cpp: domain strings and regions ---- */

/* ---- geo/var_tool.cpp: time, level and variable codes, labels, requests ---- */

#endif
