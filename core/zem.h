/* zem.h - general shared types and prototypes of the library.
 * Records and enumerations used across subsystems, then the public
 * functions of each module, one section per source file.  A module adds
 * its prototypes to its own section only. */
#ifndef ZEM_H
#define ZEM_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <cstdarg>
#include <string_view>

/* What the installed headers declare is the shared library's face: the
 * library is compiled with everything else hidden, and each installed
 * header opens with this (and closes with its pop). */
#pragma GCC visibility push(default)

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
    char *ptr;        /* the text, not owned; scanp_replace writes into it */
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

/* In-place editors; they never grow a text. */
int fill_string(char *string, char tar, char fill);
int strip_string(char *string, char tar);
int wsstrip_string(char *string);
int wstrim_string(char *string);
int trim_string(char *string);
int trim_cr_string(char *string);
int strip_spaces(char *string);
int strip_escape(char *string);
int shift_string(char *string, int num);
int up_string(char *string);
int low_string(char *string);
int clean_line(unsigned char *line);

/* Tests of what a text holds (0 for a null text unless noted). */
int string_is_float(const char *string);
int string_is_alpha(const char *string);
int string_is_num(const char *string);
int string_is_num_len(const char *string, int len);
int string_is_blank(const char *string);
/* 1 when the text is a printf format for one float value, else 0. */
int string_is_float_format(const char *fmt);

/* Copies, searches and comparisons.  create_string and create_strcat
 * return malloc'd texts (release with free).  stricmp/strnicmp: a null
 * text compares unequal (1); strnicmp always compares the first character. */
char *create_string(const char *string);
char *create_strcat(const char *oldstr, const char *delim, const char *string);
int searchstr(const char *const *list, int n, const char *s);
char *strlstr(const char *s1, const char *s2);
int stricmp(const char *s1, const char *s2);
int strnicmp(const char *s1, const char *s2, int n);
int strntcpy(char *str1, const char *str2, int n);
int strmcat(char *s1, const char *s2, int m);
int chk_arg(const char *arg, const char *const *items, int num_items);

/* set_num writes at most SET_NUM_LEN - 1 characters and a terminator:
 * a float printed with %f at width 9 needs up to 40 digits and sign,
 * and the decimals asked by the format are added to that. */
constexpr int SET_NUM_LEN = 64;
char *set_num(char *str, const char *format, float x);
/* set_num for a label of values from lo to hi (either may be -9999): the
 * same text, except in a field whose largest magnitude is below 1e-4,
 * where a value is written with an exponent and its significant digits
 * (2.5e-06 by "1.2.0"), and only its rounding noise as 0. */
char *set_num_range(char *str, const char *format, float x, float lo, float hi);

/* ---- core/format.cpp: vsnprintf's text, the tables' conversions served
 * without the C library's number printer ---- */
int vformat_text(char *buf, size_t size, const char *format, va_list args);
/* snprintf's text of a format of one %f conversion of v, without a
 * va_list: a table cell at a time. */
int format_value(char *buf, size_t size, const char *format, double v);

/* Word splitters: a copy of the text cut into words (argv[0]) plus the
 * array; both are released by free_parsed_array. */
int parse_string(const char *string, char delim, int *argc, char ***argv);
int parse_command(const char *string, int *argc, char ***argv);
int parse_command_line(const char *command, const char *string, int *argc, char ***argv);
int free_parsed_array(int argc, char **argv);

/* ---- core/tools.cpp: line readers, byte order, value packing, WMO numbers ---- */

/* Line readers: one line without its newline; -1 at end of file.
 * fgetline's buffer holds FGETLINE_LEN + 1 bytes, the others len + 1. */
constexpr int FGETLINE_LEN = 160;
int fgetline(FILE *ifile, char *string);
int fgetnline(FILE *ifile, char *string, int len);
int fgetstring(FILE *ifile, char *string, int len);
int fget_rawstring(FILE *ifile, char *string, int len);
int fskipline(FILE *ifile);
/* A stdio stream that closes itself when its owner goes (also a pipe
 * that FILE_open made: glibc's fclose waits for its command). */
struct FileCloser {
    void operator()(FILE *f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

/* One whole line and its newline consumed, at most len characters kept
 * (string holds len + 1); the characters kept, -1 at end of file. */
int fget_cutline(FILE *ifile, char *string, int len);

/* Numbers of text files: true when the whole text is one finite number
 * (a sign, digits, a point, an exponent; no blank or other character
 * before or after it).  NaN, infinity and a number no float holds are no
 * number in outside text: a format's own missing-value marker (-9999) is
 * a number like any other.  A text that is not wholly a number gives
 * false and leaves the value as it was. */
bool token_float(std::string_view text, float *value);
bool token_int(std::string_view text, int *value);
/* Line number (from 1) of an offset of a stream that can be positioned,
 * counted from the start of the file; 0 when it cannot be known.  The
 * stream is left where it stood. */
long fline_number(FILE *f, long offset);
/* Names damaged text input at the warning class: "func: name: line N:
 * what" (without the line when line is 0), a control byte of the name or
 * of what shown as '?', and lets the run end with ZEM_STATUS_DAMAGED.
 * Returns -1. */
int input_damaged(const char *func, const char *name, long line, const char *what);

float linear_interp(float x, float x1, float x2, float y1, float y2);
int fswap(float *x, float *y);
int float2int(float x);

/* Byte order: swap_setup(1) data big-endian, (2) little-endian, (-1)
 * never swap.  Swappers return 0 when they swapped, -1 when off. */
int swap_setup(int flag);
int swap_long(unsigned char *ptr);
int swap_double(unsigned char *ptr);
int swap_short(unsigned char *ptr);
int swap_longs(unsigned char *ptr, int num);
int swap_shorts(unsigned char *ptr, int num);
int fread_long_swap(unsigned char *data, FILE *ifile);
int fread_short_swap(unsigned char *data, FILE *ifile);
int fread_double_swap(unsigned char *data, FILE *ifile);
int fwrite_long_swap(unsigned char *data, FILE *ofile);
int fwrite_short_swap(unsigned char *data, FILE *ofile);

/* WMO numbers and five-character pseudo identifiers (id holds 12). */
int wmo_to_id(char *id, int wmo);
int id_to_wmo(const char *id, int *wmo);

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

/* Printf-style output filtered by class: 1 when shown on the terminal. */
int MESS_print(M_type type, const char *mess, ...) __attribute__((format(printf, 2, 3)));
int MESS_check(M_type level);
M_type MESS_get();
int MESS_check_set();
/* oper: 0/10/20 set up to the class, 1/11/21 add, 9/19/-1 remove; 4 or
 * less counts as an explicit setting; 16 or more yields to one. */
int MESS_set(int oper, M_type level);
int MESS_set_str(const char *str);
int MESS_set_page(int val);
int MESS_get_page();
/* Discards what was typed on the terminal and not read yet (nothing when
 * standard input is no terminal); 1 when something could be discarded. */
int MESS_flush_input();
int MESS_get_max_lines();
int MESS_hold(M_type type, const char *mess);
int MESS_print_prog(const char *string);
int MESS_file(const char *filename, const char *access);
int MESS_file_close();
int MESS_set_out(int val);
/* Flushes standard output and the message files: -1 when one of them has
 * failed a write (each failure is reported once, on standard error, and
 * fails the run), else 0. */
int MESS_flush_outputs();

/* ---- core/system.cpp: child processes, background mode, timing ---- */

/* Background-process table size; ZEM_run bit values. */
constexpr int ZEM_MAX_PROC   = 10;
constexpr int ZEM_RUN_CHDIR  = 1;  /* child changes to the program's directory first */
constexpr int ZEM_RUN_BACK   = 2;  /* run in the background, tracked in the table */

/* Exit statuses of the programs besides those of their own (the README
 * lists every one): an output file not written whole, and an input that
 * held damaged data which was named and skipped. */
constexpr int ZEM_STATUS_OUTPUT = 12;
constexpr int ZEM_STATUS_DAMAGED = 13;

const char *ZEM_version();
/* Ends the program; a status of 0 becomes the failure status the run
 * recorded with ZEM_set_status (the first one recorded is kept). */
[[noreturn]] void ZEM_exit(int status);
int ZEM_set_status(int status);
int ZEM_get_status();
int ZEM_get_pid();
int ZEM_back_proc();
int ZEM_run(const char *filename, const char *const argv[], const char *const env[], int flag);
int ZEM_run_func(int (*func)(int), int arg);
int ZEM_set_infile(const char *name);
int ZEM_set_outfile(const char *name);
int ZEM_numproc();
int ZEM_proc(int pid);
int ZEM_proc_id(int proc);
const char *ZEM_proc_name(int proc);
int ZEM_set_proc(int proc, int value);
int ZEM_clr_proc(int proc);
int ZEM_chk_proc(int proc);
int ZEM_add_proc(int pid, const char *name);
int ZEM_sleep(float secs);
int ZEM_init_time();
float ZEM_elapse_time();
int ZEM_get_virt_mem();
/* Loads a shared library by its file name when a run first needs it and
 * binds what the caller uses: bind gives the name of a function the
 * library lacks, or null once all are bound.  0 when loaded; -1 when not
 * ("The <what> library cannot be loaded: ..." reported, the library
 * closed again). */
int ZEM_load_library(const char *soname, const char *what, const char *(*bind)(void *lib));

/* ---- core/menu.cpp: prompts, the set and exit commands, text menus ---- */

/* Menu flags: exit row, back ("main") row, help row. */
constexpr int MENU_EXIT = 1;
constexpr int MENU_BACK = 2;
constexpr int MENU_HELP = 4;

int ZEM_set_command(const char *string);
char *ZEM_promptl(const char *prompt, char *str);
char *ZEM_prompts(const char *prompt, char *str, int length);
float ZEM_promptf(const char *prompt);
int ZEM_promptd(const char *prompt);

int MENU_print(const char *title, const MENU_item *menu, int menu_num, int flag);
int MENU_process(const char *title, const MENU_item *menu, int menu_num,
                 const char *prompt, char *string, int flag);
int MENU_search(const char *item, const MENU_item *menu);
const char *MENU_get_abbr(int index, const MENU_item *menu);
int MENU_check(int index, const MENU_item *menu, int menu_num);
/* Fills rows 1 onward of a table of `rows` rows from menu-file entries
 * "word name rule" ('_' for blanks in the name), keeping the last row to
 * end the table; show decides rules not beginning with '1' or '0'.
 * Returns the rows filled, -1 for a bad argument. */
int MENU_read_file(FILE *fp, MENU_item *menu, int rows, int (*show)(const char *rule));

/* ---- core/resrc.cpp: resource store, conversions, option table, configuration ---- */

/* Resource store: named text values filled by the configuration reader
 * (RES_init in zemresrc.h) and read by every module. */
int RES_new(int index, const char *name, const char *data, DEF_convert cvt);
int RES_append(int index, const char *name, const char *data, DEF_convert cvt);
int RES_put(const char *name, const char *value);
char *RES_get(const char *name);
int RES_getval(const char *name, void *data, DEF_convert cvt);
int RES_getvals(const char *name, int *paramc, char ***paramv);
int RES_list();
int RES_setCL(int argc, char **argv);
char *RES_get_prog();
/* The program name into prog (KEY_LEN bytes, cut), or a new allocation the
 * caller frees when prog is null; before RES_setCL, or without memory, the
 * module's own text "ZEM" (not to be freed). */
char *RES_get_progname(char *prog);

/* Resource conversions: text to a caller's variable or to program state.
 * out points to the kind's type (int, short, long, float, char *, Domain);
 * CV_strcpy writes at most FILE_NAME_LEN bytes with the terminator. */
int RES_conv_data(const char *data, void *out, DEF_convert cvt);
int RES_set_device(const char *str);

/* ---- core/def_read.cpp: defaults files ---- */

/* Buffer sizes of a defaults-file line's name and value (with the terminator). */
constexpr int DEF_NAME_LEN  = 50;
constexpr int DEF_VALUE_LEN = 200;
/* At most this many tags and nested IF blocks. */
constexpr int DEF_MAX_TAGS  = 10;

int DEF_open(const char *filename);
int DEF_close();
int DEF_get(char *resrc, char *value);         /* resrc: DEF_NAME_LEN, value: DEF_VALUE_LEN */
int DEF_prog();
int DEF_name(const char *name);
int DEF_title(const char *title);
int DEF_clr_tag();
int DEF_tag(const char *str);
int DEF_cmp(const char *resrc, const char *string);
int DEF_valid(const char *string);
int DEF_parse_name(const char *str, char *ostr);  /* ostr: KEY_LEN */
int DEF_env(const char *resrc, const char *env, char *value);  /* value: DEF_VALUE_LEN */

/* ---- core/files.cpp: file paths, naming conventions, templates, current files, sequences ---- */

#include <ctime>

/* Data-file type codes, told by the magic at the start of a file. */
constexpr int FTYPE_raw  = 5;
constexpr int FTYPE_grid = 6;
constexpr int FTYPE_meta = 8;
constexpr int FTYPE_img  = 9;
constexpr int FTYPE_sfc  = 11;
constexpr int FTYPE_upa  = 12;

/* Paths, tests and opening.  Standard-stream names ("", "-", "std",
 * "stdn") mean stdin/stdout; '|' opens a pipe; '~' and '~user' expand.
 * Output buffers hold FILE_NAME_LEN characters; a longer name is never
 * cut into another file's name: it is reported with its length and the
 * buffer gets a name that no file has (FILE_add_path then gives null,
 * FILE_add_user_path -1).
 * A stream of FILE_open is closed with fclose in every case (a standard
 * stream comes back as a duplicate, so closing it keeps the program's). */
int FILE_fullpath(const char *filename);
char *FILE_add_path(const char *path, const char *file, char *filename);
int FILE_add_path_delim(char *path);   /* path: room for one more character */
int FILE_add_user_path(const char *file, char *filename);
int FILE_is_stdio(const char *file);
int FILE_exist(const char *file);
int FILE_is_dir(const char *file);
int FILE_is_file(const char *file);
int FILE_is_fifo(const char *file);
int FILE_is_device(const char *file);
long FILE_size(const char *file);
time_t FILE_modtime(const char *file);
int FILE_delete(const char *file);
int FILE_make_dir(char *dir, int flag);
FILE *FILE_open(const char *file, const char *access);
int FILE_overwrite(const char *filename, int flag);   /* FP_over, FP_app, FP_use or 0 */
int FILE_type(const char *filename);
int ZEM_share(int mode);

/* The shipped tables: FILE_data_dir gives the folder that stands in for an
 * unset file_path (an installed program's or shared library's own data
 * folder, else that of the prefix the build was configured for, else the
 * source tree's data/; a program of the build tree takes the source
 * tree's before the prefix's); 1 when one holds the tables, else 0 and
 * an empty dir (room for FILE_NAME_LEN).  FILE_table_missing records a
 * table that cannot be opened and reports it ("text: path" and how to
 * point file_path at the tables; nothing for a null text), once a run per
 * path; 1 when it printed.  FILE_table_absent is 1 for a table recorded so:
 * its readers do not try to open it again. */
int FILE_data_dir(char *dir);
int FILE_table_missing(const char *text, const char *path);
int FILE_table_absent(const char *path);

/* Files that may steer a run: a defaults file, or a table that names a
 * command ('|').  FILE_untrusted gives why the file open as fp (named
 * name) may not: it belongs to neither the user nor root, or its group
 * or others may write it; with folder, the same of the folder of the name
 * and of the file it leads to.  Null when it may, and for the standard
 * streams and pipes, which the user named. */
const char *FILE_untrusted(FILE *fp, const char *name, int folder);

/* ---- core/outfile.cpp: output files written whole or reported ---- */

/* Every file the system writes is opened with FILE_out_open and ended with
 * FILE_out_close, or FILE_out_abort when its writer gives up.  Names are
 * those of FILE_open (standard output, '|' pipes, '~'); access "w" or
 * "wb" makes or replaces the file, writing beside its final name and
 * renaming into place at a good close; "a" or "ab" appends.  A failed
 * output is removed (appended: cut back to its earlier length) with a
 * message naming the file and the reason, and the run then ends with
 * ZEM_STATUS_OUTPUT.  FILE_out_close: 0, or -1 when the output failed;
 * FILE_out_abort: always -1 (the writer reports its own reason). */
FILE *FILE_out_open(const char *file, const char *access);
int FILE_out_close(FILE *fp);
int FILE_out_abort(FILE *fp);
/* Writers that open their file by name (netCDF) write the name that
 * FILE_out_begin gives (null: not possible, reported) and end it with
 * FILE_out_end: err 0 when everything was written, else the errno of the
 * failure, which is reported with the file's name. */
const char *FILE_out_begin(const char *file);
int FILE_out_end(const char *temp, int err);
/* The background parent leaves the outputs still open to its child, which
 * adopts them: their temporary files are then its own to remove. */
void FILE_out_forget();
void FILE_out_adopt();
/* An output stream that is given up unless FILE_out_close takes it. */
struct OutCloser {
    void operator()(FILE *f) const { if (f) FILE_out_abort(f); }
};
using OutPtr = std::unique_ptr<FILE, OutCloser>;

/* Naming conventions (file "name_conv") and the naming state. */
constexpr int FILE_KEY_LEN = 30;        /* a template key value with its terminator */
constexpr int FILE_EXT_INFO_LEN = 40;   /* the extra information with its terminator */
int FILE_set_name(char *type);          /* cuts ":k=v" key suffixes off type */
int FILE_set_filename(const char *str);
char *FILE_get_filename(char *str);
int FILE_set_name_conv(const char *str);
int FILE_get_name_conv(char *str);      /* str: 2 * FILE_NAME_LEN + 16 */
int FILE_save_name_conv();
int FILE_restore_name_conv();
int FILE_set_late_off(int val);
int FILE_get_late_off();
int FILE_set_min_size(int val);
int FILE_get_min_size();
int FILE_set_time(const Date *datim);
int FILE_get_time(Date *datim);
int FILE_reset_time();
int FILE_set_key(char key, const char *str);
int FILE_get_key(char key, char *str);  /* str: FILE_KEY_LEN */
int FILE_set_type(int type);
char *FILE_get_ext_info();
int FILE_set_ext_info(const char *str);
int FILE_extract_extra_info(char *file);

/* File-name templates: building from a date (datim null: the file date),
 * header names, shifted dates, matching a typed name, listing. */
int FILE_set_date(const Date *datim, char *out_file);
int FILE_hdr_set_date(const Date *datim, char *out_file);
int FILE_set_date_off(Date *datim, int offset, char *out_file);
int FILE_set_file(const char *file, char *out_file);
int FILE_list_file();

/* Current and latest files; choosing the program's input file. */
long FILE_set_current(const char *cur, char *filename);
int FILE_get_file(const char *prompt, char *outfile);
int FILE_get_file_only(const char *prompt, char *outfile);
int FILE_get_date(Date *date);

/* File sequences over a span of times (resource num_hour) or a list. */
int FILE_first(const Date *datim);
int FILE_get_next(char *file);
int FILE_next_file(char *file);
int FILE_prev_file(char *file);
int FILE_num_hour();
int FILE_get_skip();
int FILE_get_offset();
int FILE_set_def_hours(int hour);
int FILE_get_num_file();
int FILE_get_num_hour();
int FILE_get_nsecs();
int FILE_set_nsecs(int val);
int FILE_print_first_date(const char *str);

/* ---- core/date.cpp: calendar, Date record, date labels ---- */

#include <ctime>

/* Buffer sizes with the terminator: a date label (at most 31 characters),
 * the twelve-digit sequence, the current-time texts, a forecast length,
 * and the forecast and valid-time labels as the grid headers keep them
 * (datim[50]); a label maker given a size writes at most size - 1. */
constexpr int DATE_LABEL_LEN   = 32;
constexpr int DATE_SEQ_LEN     = 13;
constexpr int DATE_CURRENT_LEN = 24;
constexpr int DATE_FHOUR_LEN   = 24;
constexpr int DATE_FLABEL_LEN  = 50;
constexpr int DATE_FORMAT_LEN  = 80;

/* Month names: upper, lower case and long; an empty text outside 1-12. */
const char *DATE_month(int month);
const char *DATE_month_lower(int month);
const char *DATE_month_long(int month);

/* Calendar: seconds since 1970 UTC (normalising the record in place),
 * day numbers from 1 = 1970-01-01, days of the year. */
int DATE_init(Date *date);
int DATE_print(M_type level, const Date *date);
int DATE_is_leap(int year);
long DATE_num_sec(Date *date);
long DATE_num_sec_tm(const struct tm *datim);
int DATE_date_days(int year, int month, int day);
int DATE_days_date(int days, int *year, int *month, int *day);
int DATE_time_date(long rsecs, int *hour, int *min, int *sec);
int DATE_julian_monday(int year, int julian, int *month, int *day);
int DATE_monday_julian(int year, int month, int day, int *julian);
Date *DATE_to_struct(int year, int month, int day, int hour, int min);

/* Clock: secs null means now.  DATE_get_gmtime/localtime return the C
 * library's shared record. */
long DATE_get_time(long *secs);
struct tm *DATE_get_gmtime(const long *secs);
struct tm *DATE_get_localtime(const long *secs);
int DATE_get_gmdate(const long *secs, Date *date);
int DATE_get_localdate(const long *secs, Date *date);
int DATE_get_current_gmdate(Date *date);
int DATE_get_current_str(char *str);          /* str: DATE_CURRENT_LEN */
int DATE_get_simple_current_str(char *str);   /* str: DATE_CURRENT_LEN */
int DATE_print_current(M_type level);

/* Display time zone of every label: "[+|-]NAME:hours" ('-' 12-hour with
 * the UTC time in brackets, '+' 12-hour). */
int DATE_set_TZ(const char *str);
int DATE_get_tz_off();
const char *DATE_get_tz_str();

/* Date labels ("1230Z 15 JAN 24" and shorter forms) and their reader. */
int DATE_make_label(const Date *date, char *str, int size = DATE_LABEL_LEN);
int DATE_decode_label(const char *str, Date *date);
int DATE_decode_month(const char *str);
int DATE_make_seq(Date *date, char *str);     /* str: DATE_SEQ_LEN */
int DATE_decode_seq(const char *str, Date *date);
int DATE_format_label(char *str, const char *format, int fhour, const char *model,
                      const Date *date, int size = DATE_FORMAT_LEN);
char *DATE_fhour_label(char *str, int fhour, int flag, int size = DATE_FHOUR_LEN);

/* Forecast and valid-time labels of a time code. */
int DATE_make_label_for(int fhour, int model, time_t seconds, char *str,
                        int size = DATE_FLABEL_LEN);
int DATE_make_label_for_time(int fhour, int model, const Date *date, char *str,
                             int size = DATE_FLABEL_LEN);
int DATE_make_label_for_time_mod(int fhour, const char *model, const Date *date, char *str,
                                 int size = DATE_FLABEL_LEN);
/* The forecast label of a time no time code holds: `length` seconds (or
 * calendar months when `months` is set) from date to the valid time,
 * written "90 min <model> valid 1330Z WED  6 FEB 08"; 0. */
int DATE_make_label_for_length(long long length, int months, int model, const Date *date, char *str,
                               int size = DATE_FLABEL_LEN);
int DATE_make_label_valid_time(int fhour, const Date *date, char *str,
                               int size = DATE_FLABEL_LEN);
/* The valid time (UTC) of time code fhour from the analysis date; -1 and
 * every part missing when the date has no year. */
int DATE_valid_date(int fhour, const Date *date, Date *valid);

/* Report-time window around a base date (resource decode_hour). */
int DATE_set_datim(const Date *date);
int DATE_get_datim(Date *date);
int DATE_set_range(int pre, int post);
int DATE_chk_range(int date);

/* ---- core/mqueue.cpp: loop-window link ---- */

/* Bytes of message text on the link; MQ_get and MQ_sget fill item buffers
 * of this size (at most 118 characters and the terminator). */
constexpr int MQ_TEXT_LEN = 120;

int MQ_timeout(int val);
int MQ_timeout_func(void (*func)());
int MQ_offset(int ind);
int MQ_settype(int ind);
int MQ_params();
int MQ_enable_alarm();
int MQ_disable_alarm();
[[noreturn]] void MQ_intrp();
int MQ_open(int num);
int MQ_connect(int msgqid);
int MQ_put(int msgqid, int conn_id, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int MQ_get(int msgqid, int conn_id, char *item);
int MQ_find(int ind);
int MQ_clear(int msgqid, int index);
int MQ_create(int num);
int MQ_sget(int msgqid, int *conn_id, char *item);
int MQ_sput(int msgqid, int conn_id, int flag, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int MQ_del(int msgqid);

/* ---- core/table.cpp: multi-key hash table ---- */

/* Tables of fixed-size records under one to four string keys.  A search
 * or walk returns the table's own record copy, valid until TAB_clear. */
int TAB_init(TAB_table *tab);
int TAB_create(TAB_table *tab, int tsize, int dsize, int nkey);
int TAB_enter(TAB_table *tab, const char *data, ...);
char *TAB_search(TAB_table *tab, int keynum, const char *key);
int TAB_searches(TAB_table *tab, int keynum, const char *key, char **ptrs, int max);
int TAB_first(TAB_table *tab);
char *TAB_next(TAB_table *tab);
int TAB_clear(TAB_table *tab);

/* ---- core/scanp.cpp: pattern scanner ---- */

/* Longest field a conversion collects, and longest missing-value marker. */
constexpr int SCANP_FIELD_MAX  = 79;
constexpr int SCANP_MARKER_MAX = 19;

int scanp(parse_param *param, const char *pat, ...);
int scanp_set(parse_param *param, char *str);
int scanp_get_off(parse_param *param);
int scanp_off(parse_param *param, int off);
int scanp_inc_off(parse_param *param, int off);
int scanp_inc(parse_param *param);
char *scanp_str(parse_param *param);
char scanp_char(parse_param *param, int off);
char scanp_replace(parse_param *param, int off, char ch);
int scanp_search(parse_param *param, const char *str);
int scanp_print(parse_param *param);

/* ---- core/unittool.cpp: unit conversion ---- */

/* Buffer sizes: a unit text (14 characters), a label name (49), and a
 * whole label or scaled unit as UNIT_change and UNIT_scale write it. */
constexpr int UNIT_LEN       = 15;
constexpr int UNIT_NAME_LEN  = 50;
constexpr int UNIT_LABEL_LEN = 80;

/* out of UNIT_scale and str of UNIT_change hold UNIT_LABEL_LEN bytes; var
 * and units of UNIT_parse hold UNIT_NAME_LEN and UNIT_LEN bytes. */
float UNIT_cvt(float value, const char *iunit, const char *ounit);
/* 1 when UNIT_cvt converts the pair: the same unit, names that differ
 * only in their factors, an empty output unit, or a pair the table lists;
 * 0 for a pair it would pass unchanged under another name (not listed,
 * no table, an empty input unit). */
int UNIT_check(const char *iunit, const char *ounit);
int UNIT_scale(const char *in, float scale, const char *mstr, char *out);
int UNIT_parse(const char *str, char *var, char *units);
int UNIT_change(char *str, const char *units);

/* ---- geo/maptran.cpp: domains, projections, diagram transforms ---- */

/* Projection and diagram codes of Domain.proj (MISSING: no domain). */
enum {
    PROJ_pstereo = 1, PROJ_latlon = 2, PROJ_merc = 3, PROJ_lamb = 4,
    PROJ_ortho = 5, PROJ_gnom = 6, PROJ_moll = 7, PROJ_lambaz = 8, PROJ_sat = 9,
    PROJ_xy = 20, PROJ_xz = 21, PROJ_xlogp = 22, PROJ_polar = 23,
    PROJ_cat = 24, PROJ_xp = 25,
    PROJ_skewt = 40, PROJ_stuve = 41, PROJ_ema = 42, PROJ_teph = 43, PROJ_rteph = 44,
    PROJ_zoom = 50, PROJ_size = 51, PROJ_pixel = 99
};

/* Domain record, comparison and station plot priority. */
int DOM_init(Domain *domain);
int DOM_comp(Domain *dom1, Domain *dom2);
int DOM_comp_proj(Domain *dom1, Domain *dom2);
int DOM_set_base_prior(float size);
int DOM_set_prior(int prior);
int DOM_get_prior();
int DOM_set_loc_prior(int prior);
int DOM_get_loc_prior();

/* Projection words: the code of a word (-1 unknown, MISSING for "miss"),
 * and the word printed for a code ("" when the code has none). */
int DOM_proj_str(const char *proj);
const char *DOM_proj_word(int proj);

/* The current domain, its limits and view rectangle. */
int MAP_domain(Domain *dom);
Domain *MAP_get_domain(Domain *dom);
int MAP_print_domain();
int MAP_proj_str(const char *proj);
int MAP_proj(int proj);
int MAP_coord(float rlat, float rlon);
int MAP_proj_coord(float *value);
int MAP_get_proj();
float MAP_get_clat();
float MAP_get_clon();
int MAP_set_limits();
int MAP_get_limits(MAP_limits *lim);
int MAP_set_view(MAP_limits *vp);
int MAP_get_up_left(float *x, float *y);
int MAP_tran_center(float *x, float *y);
int MAP_in_domain(float x, float y);
int MAP_in_grid_domain(float x, float y);

/* Grid indices (row 0 at the top) and conversion between two domains. */
int MAP_grid_tran(float gx, float gy, float *x, float *y);
int MAP_grid_untran(float x, float y, float *gx, float *gy);
int MAP_domain_tran(Domain *domain1, Domain *domain2, float x1, float y1, float *x2, float *y2);

/* Forward and inverse transforms on the current domain: 1 placed,
 * 0 with MISSING outputs when the point has no position. */
int MAP_tran(float lat, float lon, float *x, float *y);
int MAP_untran(float x, float y, float *lat, float *lon);
int MAP_tran_ep(EarthPoint ept, Point *pt);
int MAP_tran_pe(Point pt, EarthPoint *ept);

/* Offsets, map factor, direction adjustment and plot thinning. */
int MAP_offset(float xi, float yi, float dir, float rad, float *xf, float *yf);
float MAP_factor(float lat, float lon);
float MAP_dir_adj(float dir, float x, float y);
float MAP_undir_adj(float dir, float x, float y);
float MAP_uvdir_adj(float u, float v, float x, float y);
float MAP_dir(float x1, float y1, float x2, float y2);
int MAP_set_plot_limit(int val);
int MAP_plot_grid_init();
int MAP_plot_grid(float x, float y);

/* ---- geo/calc.cpp: thermodynamic and comfort formulas ---- */

/* Degrees to radians and back: the one pair of factors of the system. */
constexpr double DEG_TO_RAD = 0.017453292519943334;
constexpr double RAD_TO_DEG = 57.295779513082195;

/* Temperatures in K, pressures in hPa, mixing ratios in g/kg, heights in m;
 * -9999 for a missing or unusable input (some report 0, as noted). */
float vapor_pr(float t);
float temp_vapor_pr(float e);
float mix_ratio(float temp, float pr);
float spec_hum(float temp, float pr);
float rel_hum(float t, float td);
float dew_temp(float temp, float rh);
float temp_on_mixrat(float w, float pr);
float pot_temp(float temp, float pr);
float temp_on_dryad(float pot, float pr);
float virt_temp(float temp, float dewp, float pr);
float virt_pot_temp(float temp, float dewp, float pr);
float thetae_on_satad(float temp, float pr);
float temp_on_satad(float pot, float pr);
float eq_pot_temp(float temp, float dewp, float pr);
float lcl_pres(float ts, float tds, float ps);
float lcl_temp(float ts, float ps, float pl);
float conv_temp(float wbar, float pc, float pr);
float wet_bulb(float temp, float dewp, float pr);
float wet_bulb_pot_temp(float temp, float dewp, float pr);
float interp_temp(float t1, float t2, float p1, float p2, float pr);
float heat_index(float temp, float dewp);
float humiture(float temp, float dewp);
float temp_hum_index(float temp, float dewp);
float wind_chill_temp(float temp, float ws);
float wind_chill_temp2(float temp, float ws);
float wind_chill(float temp, float ws);
float pres_alt(float pres);
float sfc_pr_alt(float alt, float el);
float calc_earth_dist(float lat1, float lon1, float lat2, float lon2);

/* Whether a double lies clear of the midpoints between floats (over 2^-37
 * of its size away, inside float's normal range), so that any value that
 * close rounds to the same float: the fast forms of formulas test their
 * results with it before they stand in for the reference forms. */
bool rounds_clear(double d);

/* ---- geo/vecttool.cpp: wind and vector conversions ---- */

/* Polar: direction pointed to; wind: direction blown from (u = -s sin d). */
int polar2vect(float dir, float spd, float *u, float *v);
int vect2polar(float u, float v, float *dir, float *spd);
int wind2vect(float dir, float spd, float *u, float *v);
int vect2wind(float u, float v, float *dir, float *spd);
float dot_product(VECT u, VECT v);
int cross_product(VECT u, VECT v, VECT *w);

/* ---- geo/region.cpp: domain strings and regions ---- */

/* Decodes a domain string into domain (1 a domain, 2 a region name, -1
 * invalid, MISSING when null, empty or "miss"); records it in FL_domain. */
int DOM_decode(const char *str, Domain *domain);

/* Item kinds of DOM_set_params patterns (0 ends a pattern). */
enum {
    DOM_ITEM_proj = 1, DOM_ITEM_plon = 3, DOM_ITEM_station = 4,
    DOM_ITEM_clat = 5, DOM_ITEM_clon = 6, DOM_ITEM_nx = 7, DOM_ITEM_ny = 8,
    DOM_ITEM_dx = 9, DOM_ITEM_dy = 10, DOM_ITEM_region = 11
};
/* Tries one pattern of item kinds i1..i8 on the items: 0 all converted,
 * -1 the count does not fit, else the kind of the item that failed. */
int DOM_set_params(int paramc, char **paramv, Domain *domain,
                   int i1, int i2, int i3, int i4, int i5, int i6, int i7, int i8);
/* A built-in region ("us", "ne", ... "var"): 1 filled, 0 not built in. */
int DOM_get_def_region(const char *region, Domain *domain);
/* Writes domain as a domain string at message level mess; returns 0. */
int DOM_print(M_type mess, Domain *domain);
/* (nx - 1) / (ny - 1) when both exceed 1, else 1. */
float DOM_aspect(Domain *domain);

/* Region file ("zem.reg" along file_path): lines "abbr description show
 * domain-string".  domstr of DOM_search_file holds DOM_STR_LEN bytes. */
constexpr int DOM_STR_LEN = 80;
int DOM_read_menu(const char *file);
int DOM_search_file(const char *file, const char *str, char *domstr);
int DOM_print_file(const char *file);
/* The configured domain (plot_domain, region, grid_domain) and the region
 * prompt: DOM_decode's result, 0 when nothing is configured or chosen. */
int DOM_get_region(Domain *domain, int flag);
int DOM_get_grid_domain(Domain *domain);
int DOM_set_prompt_region(int val);
int DOM_prompt_region(Domain *domain, int flag);
/* The region menu's name of a row (0-22), null outside the table. */
const char *DOM_get_region_name(int region);

/* ---- geo/var_tool.cpp: time, level and variable codes, labels, requests ---- */

/* Time-range kinds of a time code kind * 1000000 + P1 * 1000 + P2
 * (a code below 2000000 is a plain forecast hour). */
enum {
    TIME_rng = 2, TIME_avg = 3, TIME_acc = 4, TIME_dif = 5, TIME_max = 6,
    TIME_min = 7, TIME_iavg = 13, TIME_var = 18, TIME_uavg = 23
};

/* Plot-type codes (VAR_data.type, RAW_data.type, FL_plot_type). */
enum {
    PLOT_raw = 0, PLOT_data = 1, PLOT_value = 2, PLOT_text = 3, PLOT_mark = 4,
    PLOT_int = 5, PLOT_map = 6, PLOT_frame = 7, PLOT_panel = 8,
    PLOT_grid = 10, PLOT_cont = 11, PLOT_lcont = 12, PLOT_dln = 13,
    PLOT_ndln = 14, PLOT_fcont = 15, PLOT_bcont = 16, PLOT_gvalue = 17,
    PLOT_wind = 20, PLOT_vect = 21, PLOT_barb = 22, PLOT_strm = 23,
    PLOT_plot = 30, PLOT_cloud = 31, PLOT_wbarb = 32, PLOT_cbarb = 33,
    PLOT_dbarb = 34, PLOT_vbarb = 35, PLOT_symb = 36, PLOT_line = 37,
    PLOT_const = 40, PLOT_none = 99
};

/* Request-entry kinds (VAR_data.flag modulo 10). */
enum {
    VKIND_REG = 0, VKIND_SUBREG = 1, VKIND_FUNC = 2, VKIND_SUBFUNC = 3,
    VKIND_SPECIAL = 4, VKIND_COMP = 5, VKIND_VECT = 6, VKIND_FUNC_VECT = 8,
    VKIND_SUBFUNC_VECT = 9
};

/* Label types (PLT_get_label_type): how much a variable label says. */
enum { LAB_min = -2, LAB_simp = -1, LAB_norm = 0, LAB_comp = 1 };

/* One default entry of the request parser's default stack: what empty
 * time and level words and an entry's plot type fall back on. */
typedef struct {
    int type, time, tstat, ltype, level, lstat;
} VAR_default;

/* The request parser registers the function that gives its current
 * default entry (null while none is active); with none registered no
 * default entry is active.  Returns 0. */
typedef const VAR_default *(*VAR_default_func)(void);
int VAR_set_default_func(VAR_default_func func);

/* The plot type given to entries whose type is otherwise unset
 * (PLOT_value at start); kept here because the variable decoder reads it. */
int VAR_set_def_type(int val);

/* Time and level codes.  The decoders return 2 for a value given
 * explicitly, 1 for one taken from the current default, 0 for a word that
 * is not a time or not a level (the caller's values are then left as they
 * were, and the word is to be refused). */
int VAR_dec_time(const char *str, int *time);
int VAR_dec_level(const char *str, int *ltype, int *level);
int VAR_get_level(int ltype, int level, float *l1, float *l2);
int VAR_enc_level(int coord, float l1, float l2, int *ltype, int *level);

/* Variable codes and the tables "variable.lup", "source.lup" and
 * "mod_name.lup".  VAR_dec_var returns data->var[0] (0 when no code was
 * found) or 1 for a '#' constant; VAR_source and VAR_model write the
 * name into str (VAR_SOURCE_LEN, VAR_MODEL_LEN bytes) and return null when
 * the file is absent. */
constexpr int VAR_SOURCE_LEN = 41;   /* a centre name and its terminator */
constexpr int VAR_MODEL_LEN = 40;    /* a model name (longer ones are cut) */
int VAR_dec_var(const char *str, VAR_data *data);
int VAR_read_varfile(void);
int VAR_search_var_num(const char *str);
char *VAR_source(char *str, int source);
char *VAR_model(char *str, int rmod);

/* Plot-type words, units and formats. */
int VAR_dec_type(const char *str);
const char *VAR_print_type(int type);
int VAR_dec_units(const char *str, VAR_data *data);
int VAR_dec_format(const char *str, VAR_data *data);

/* Labels of variables, levels and times, written into the caller's str.
 * Labels are cut to fit VAR_LABEL_LEN bytes (the info text of a grid
 * record), labels with the entry's format to VAR_FORM_LABEL_LEN. */
constexpr int VAR_LABEL_LEN = 70;
constexpr int VAR_FORM_LABEL_LEN = 200;
constexpr int VAR_TEXT_LEN = 80;     /* VAR_str: a variable text with units */
constexpr int VAR_WORD_LEN = 40;     /* VAR_time and VAR_level short words */
char *VAR_str(char *str, int variable, const char *units);
char *VAR_abbr(char *str, int variable);
char *VAR_time(char *str, int time);
char *VAR_level(char *str, int ltype, int level);
int VAR_make_datalevel(int time, int ltype, int level, char *str);
int VAR_make_datatype(int time, int ltype, int level, int variable, const char *units,
                      char *str);
int VAR_make_devtype(int time, int ltype, int level, const char *variable, const char *units,
                     char *str);
int VAR_make_var_datatype(int ind, char *str);
int VAR_make_var_form_datatype(int ind, char *str);
int VAR_make_vardata_form_datatype(const VAR_data *var, char *str);
int VAR_param_decode(void);

/* ---- geo/var_req.cpp: the request table and parser, variable menus and file ---- */

/* Bounds of the request table and of the parser's texts (characters
 * without the terminator); past them entries are dropped and texts cut,
 * with a warning. */
constexpr int VAR_MAX_ENTRIES = 60;
constexpr int VAR_BASE_DEPTH = 10;      /* default entries, the setup's first included */
constexpr int VAR_ENTRY_TEXT_MAX = 49;
constexpr int VAR_BRACKET_TEXT_MAX = 499;
constexpr int VAR_MACRO_MAX = 999;      /* VAR_lookup's str holds VAR_MACRO_MAX + 1 */
constexpr int VAR_CONTEXT_MAX = 19;     /* model, level and time texts */
constexpr int VAR_MENU_NAME_LEN = 80;   /* VAR_search_name_file's name buffer */

/* Life cycle of the request table.  VAR_setup returns 1 when the request
 * gave at least one entry; VAR_copy copies dat1 into dat2 without its
 * type, units and format. */
int VAR_setup(const char *filename, const char *var_str);
int VAR_init(void);
int VAR_reset(void);
int VAR_data_init(VAR_data *data);
int VAR_copy(VAR_data *dat2, const VAR_data *dat1);

/* Accessors of entry ind (0 .. VAR_get_num() - 1); an index outside the
 * table gives null (VAR_get_var), an empty text, MISSING, or 0 from the
 * setters; VAR_set_num refuses a count outside 0 .. VAR_MAX_ENTRIES (-1).  The key texts live
 * in one static buffer each, overwritten by the next call. */
VAR_data *VAR_get_vars(void);
VAR_data *VAR_get_var(int ind);
int VAR_get_num(void);
int VAR_set_num(int num);
char *VAR_get_name(int ind);
int VAR_get_time(int ind);
char *VAR_get_time_key(int ind);
char *VAR_get_level_key(int ind);
int VAR_get_type(int ind);
int VAR_set_type(int ind, int val);
int VAR_get_flag(int ind);
int VAR_set_flag(int ind, int val);
char *VAR_get_units(int ind);
char *VAR_get_format(int ind);

/* Context texts the menu display rules test (cut to VAR_CONTEXT_MAX). */
int VAR_set_model_str(const char *str);
int VAR_set_level_str(const char *str);
int VAR_set_time_str(const char *str);
char *VAR_get_model_str(void);
char *VAR_get_level_str(void);
char *VAR_get_time_str(void);

/* Entry classification: 1 or 0 for entry ind (0 outside the table). */
int VAR_is_REG(int ind);
int VAR_is_SUBREG(int ind);
int VAR_is_FUNC(int ind);
int VAR_is_SUBFUNC(int ind);
int VAR_is_COMP(int ind);
int VAR_is_VECT(int ind);
int VAR_is_FUNC_VECT(int ind);
int VAR_is_SUBFUNC_VECT(int ind);
int VAR_is_CALC(int ind);
int VAR_is_SUBCALC(int ind);
int VAR_is_LABEL(int ind);
int VAR_is_PLOT(int ind);
int VAR_is_SUBPLOT(int ind);
int VAR_is_DATA(int ind);
int VAR_is_plot_VECT(int ind);
int VAR_is_plot_FUNC(int ind);
int VAR_is_plot_FUNC_VECT(int ind);
int VAR_is_type_MAP(int ind);
int VAR_is_FRAME(int ind);
int VAR_is_PANEL(int ind);
int VAR_is_type_PLOT(int ind);
int VAR_is_type_GRID(int ind);
int VAR_is_type_CONT(int ind);
int VAR_is_plot_CONT(int ind);
int VAR_is_type_VECT(int ind);
int VAR_is_plot_PLOT(int ind);
int VAR_is_plot_GRID(int ind);
int VAR_is_subplot_GRID(int ind);
int VAR_is_calc_GRID(int ind);
int VAR_is_fit_GRID(int ind);
int VAR_is_get_GRID(int ind);

/* The request parser.  VAR_base_push returns -1 when the default stack
 * is full; VAR_lookup writes at most VAR_MACRO_MAX characters into str. */
int VAR_process(const char *str);
int VAR_process_var(const char *str, int flag);
int VAR_base_push(void);
int VAR_lookup(const char *name, char *str);

/* The variable file and its menu.  VAR_menu's string holds a menu
 * answer (PROMPT_LEN bytes); VAR_search_name_file's name holds
 * VAR_MENU_NAME_LEN bytes. */
int VAR_open_file(const char *file);
int VAR_read_menu(void);
int VAR_menu(const char *title, const char *prompt, char *string, int flag);
int VAR_menu_display(const char *fstr, const char *ustr);
int VAR_print_file(void);
int VAR_search_name_file(const char *str, char *name);
int VAR_print(M_type lev, const VAR_data *data);
int VAR_print_all(M_type lev);
int VAR_print_info(M_type lev, const VAR_data *data);

/* ---- plot/plt_labl.cpp: corner labels, overlays, label type, label texts ---- */

/* Positions 0-5 (upper left, centre, right; lower left, centre, right) by
 * overlay rows 0-5; a text holds at most 69 characters (PLT_get_label).
 * The label type (LAB_min .. LAB_comp; LAB_norm until set) is stored
 * unchecked: overlays move it further from 0. */
int PLT_init_labels(void);
int PLT_set_overlay(int ind);
int PLT_set_overlay_base(int ind);
int PLT_set_num_overlay(int ind);       /* the count is held to the six rows */
int PLT_next_overlay(void);
int PLT_get_overlay(void);
int PLT_get_overlay_base(void);
int PLT_get_num_over(void);
int PLT_get_label_type(void);
int PLT_set_label_type(int val);
const char *PLT_get_label(int lab, int over);   /* "" outside the store */
int PLT_label_strcpy(int lab, const char *str);
int PLT_label_strcat(int lab, const char *str);
int PLT_label_up_left(const char *str);
int PLT_label_up_center(const char *str);
int PLT_label_up_right(const char *str);
int PLT_label_low_left(const char *str);
int PLT_label_low_center(const char *str);
int PLT_label_low_right(const char *str);
int PLT_label_date(const Date *datim);
int PLT_label_for_time(long val);
/* Expands the %-codes of a label text into str, at most size - 1
 * characters (the frame's label buffer by default). */
constexpr int PLT_LABEL_FORMAT_LEN = 80;
int PLT_label_format(const char *form, char *str, int size = PLT_LABEL_FORMAT_LEN);

/* ---- plot/plt_tool.cpp: plot frame, plot parameters, shared handlers ---- */

struct Glim;
/* A plot's redraw function: opens its plot, or redraws the open one with
 * the domain given (proj MISSING: the plot's default domain). */
typedef int (*PLT_redraw_func)(Domain *domain);
typedef void (*PLT_event_func)(int type, char *str, float x, float y);

/* Image dump kinds of PLT_set_dump. */
enum { DUMP_none = 0, DUMP_xwd = 1, DUMP_gif = 2, DUMP_img = 3, DUMP_png = 4 };
constexpr int PLT_DUMP_LEN = 160;      /* dump name or convention, with the terminator */

int PLT_open(float aspect);
int PLT_reset(float aspect);
int PLT_panel(float aspect);
int PLT_close(void);
[[noreturn]] void PLT_exit(int val);
int PLT_set_callback(PLT_event_func func);
int PLT_set_view_offset(float offset);
int PLT_set_view_offsets(float xn, float xx, float yn, float yx);
float PLT_get_view_offset(void);    /* the view margin; with PLT_get_label, registered for image dumps */
int PLT_get_view_offsets(Glim *view);
int PLT_get_view(Glim *view);
int PLT_get_work_type(void);
int PLT_border(int val);
int PLT_mess(const char *mess, ...) __attribute__((format(printf, 1, 2)));
int PLT_labels(void);
/* Texts of one drawing that must not be written over each other:
 * PLT_text_put writes a text (current transform and alignment) only when
 * it clears every text written through it since the drawing began
 * (PLT_open, PLT_reset) or PLT_text_clear, side by side by a fifth of its
 * height; 1 when written, 0 when left out.  PLT_text_fits writes
 * nothing: 1 when the text would clear them by gap times its height (a
 * fifth at least; a wider gap keeps half of it between rows too) and lie
 * wholly inside frame (transform 1, as PLT_get_view gives the plot box;
 * null: anywhere). */
int PLT_text_clear(void);
int PLT_text_put(float x, float y, const char *text);
int PLT_text_fits(float x, float y, const char *text, const Glim *frame, float gap);
/* A group of texts kept whole (a station model) is tried first:
 * PLT_text_hold takes a text's place as PLT_text_put would, writing
 * nothing (1 when it cleared the rest, 0 when not); PLT_text_drop gives
 * back every place taken after PLT_text_count gave count. */
int PLT_text_count(void);
int PLT_text_hold(float x, float y, const char *text);
int PLT_text_drop(int count);
/* A shape that takes room among the texts (a station's sky-cover circle):
 * PLT_box_hold takes the place of box (current transform) as
 * PLT_text_hold takes a text's; PLT_text_drop gives it back. */
int PLT_box_hold(const Glim *box);
int PLT_set_dump(int type, const char *filename);
int PLT_get_dump(char *filename);      /* filename: PLT_DUMP_LEN; returns the kind */
int PLT_dump(int frame);
int PLT_panel_decode(const char *str);
int PLT_param_decode(void);
int PLT_set_zoom_func(PLT_redraw_func func);
int PLT_set_resize_func(PLT_redraw_func func);
int PLT_set_refresh_func(int sec, PLT_redraw_func func);
int PLT_set_zoom(int val);
int PLT_get_zoom(void);
int PLT_plot_zoom(const char *event, float x, float y);
int PLT_plot_resize(const char *event, float x, float y);
void PLT_plot_refresh(void);
int PLT_print_location(const char *event, float x, float y);
int PLT_print_values(const char *event, float x, float y);
int PLT_set_bar(int val);
int PLT_bar(void);
int PLT_get_full_lab(void);
/* Helpers of the plots' parameter and colour decoders. */
struct Gattribs;
/* Up to max ':'-separated numbers, each a whole finite token: the count;
 * -1 when one is not (an empty one included) or there are more. */
int PLT_read_numbers(const char *text, float *vals, int max);
/* The numbers of the plot-parameter word `word` from text (its value):
 * PLT_read_numbers's count; 0 also for a value that holds no number; -1
 * for one that is numbers garbled or cut ("100:1O"), refused by
 * PLT_param_refused. */
int PLT_param_numbers(const char *word, const char *text, float *vals, int max);
/* Names a refused plot-parameter word and where it came from
 * ("Invalid plot parameter: min_pr=1O0 (the command line)"); -1. */
int PLT_param_refused(const char *word);
int PLT_set_spacing(const char *func, const char *name, float value, float *spacing);
/* Item `item` (from 1) of a comma-separated colour resource parsed over
 * the presets; an absent or empty item takes def. */
Gattribs PLT_item_attr(const char *resrc, int item, const char *def, const Gattribs *preset = nullptr);
int PLT_item_given(const char *resrc, int item);

/* ---- plot/map.cpp: map set-up and map settings ---- */

constexpr int MAP_NAME_LEN = 250;      /* map list, with the terminator */
constexpr int MAP_FORMAT_LEN = 40;     /* default attribute string, with the terminator */
int MAP_setup(Domain *domain);
int MAP_fill_cont(int value);
int MAP_latlon(float lat, float lon, int dt, int ex);
int MAP_get_latlon(float *lat, float *lon);
/* The map list and attribute string are cut to their buffers, with a
 * warning. */
int MAP_file(const char *file);
const char *MAP_get_file(void);
int MAP_set_format(const char *str);
const char *MAP_get_format(void);
int MAP_get_window(Glim *wind);
float MAP_get_vert(void);
float MAP_get_hor(void);
/* Map backgrounds: the map list by pass (1 '-', 2 '+', 4 unmarked items),
 * one map item, one map database stream and the latitude/longitude lines.
 * A damaged database stops with a warning naming it and the segment. */
int MAP_draw(int flag);
int MAP_process(char *str);
int MAP_map(FILE *map_file);
int MAP_lines(float dlat, float dlon);

/* ---- plot/map_plt.cpp: the map plot and range circles ---- */

/* A range circle of rad km: nothing, with a warning, for a missing,
 * negative or non-finite radius. */
int MAP_draw_circle(float x, float y, float rad);
void MAP_callback(int type, char *str, float x, float y);
int MAP_plot(Domain *domain);

/* ---- plot/windbarb.cpp: wind barbs, arrows and storm tracks ---- */

/* Directions in degrees the wind blows from, speeds in knots for barbs;
 * -1 and nothing drawn for a missing, negative or non-finite wind. */
int WIND_barb(float x, float y, float dir, float spd, float size, float offset);
int WIND_barb_map(float x, float y, float dir, float spd, float size, float offset);
int WIND_vect(float x, float y, float dir, float spd, float size, float arrow);
int WIND_vect_map(float x, float y, float dir, float spd, float size, float arrow);
int WIND_track(float x, float y, float dir, float spd, float arrow, int maj, int min);

/* ---- plot/cont.cpp: contour settings, levels, band colours and options ---- */

/* Settings shared by the contour, vector, map and station plots; setters
 * return 0.  The functions that take a grid record are in zemgrd.h. */
int CONT_init(void);
int CONT_grid(float *grx, float *gry);
int CONT_draw_grid(int value);
int CONT_set_scale(float value);
int CONT_set_skip(int x, int y);       /* 0 or less counts as 1 */
int CONT_get_skip(int *x, int *y);
int CONT_set_plot_offset(float x, float y);
int CONT_get_plot_offset(float *x, float *y);
int CONT_set_bar(int value);           /* above 0 drawn, 0 none, -2 refused */
int CONT_get_bar(void);
int CONT_set_bar_range(float max, float min);
int CONT_get_bar_range(float *max, float *min);
int CONT_set_fill_attribs(const Gattribs *attrib);
int CONT_set_fill_pat(int value);
int CONT_get_fill_pat(void);
int CONT_reset_fill_set(void);
/* Explicit levels (at most 256, ended by MISSING): -1 when band colours
 * were chosen already or no level is given. */
int CONT_set_values(const float *values, int num);
int CONT_reset_values(void);
int CONT_get_values(float *values);    /* explicit levels copied; their count, 0 without */
int CONT_get_num_cont(void);
int CONT_set_dash(int value);
int CONT_set_intrvl(float value);
float CONT_get_intrvl(void);
int CONT_set_range(float max, float min);
int CONT_set_cutoff(float max, float min);
int CONT_set_type(int value);
int CONT_get_type(void);
int CONT_set_label_type(int skip, int rad);
int CONT_set_format(int type, const char *form);   /* form cut to 99 characters */
int CONT_set_over(int value);
int CONT_set_label_space(int x, int y);
int CONT_set_base(float value);
float CONT_get_base(void);
float CONT_calc_intrvl(float max, float min, int num);
/* Band attributes of a value (colour -1: not drawn) and of entry ind. */
int CONT_get_fill_attrib(float value, Gattribs *attrib);
int CONT_get_fill_attrib_ind(int ind, Gattribs *attrib);

/* Band colours from a colour list or contour-level file (string), the
 * resource color_fill (flag 0), the colour table or the default palette;
 * chosen once between two CONT_init calls. */
int CONT_set_fill_colors(const char *string, int flag);
int CONT_fill_attrib_init(Gattribs *attrib);
int CONT_decode_fill_color(const char *str);
/* Contour words of plot_param, items of a plot format, and the format's
 * attribute items over a bundle. */
int CONT_param_decode(void);
int CONT_format_decode_type(const char *format);
int CONT_format_decode_attrib(Gattribs *attr);
float CONT_prompt_intrvl(void);
int CONT_prompt_type(void);

/* ---- plot/cont_draw.cpp: the colour bar and its readout ---- */

int CONT_draw_bar(int orient, const char *label);
float CONT_get_bar_value(float x, float y);
int CONT_flash_value(const char *str, float x, float y);

/* ---- plot/vect_plt.cpp: vector plots ---- */

int VECT_get_vect(void);               /* above 0 while a vector legend is drawn */
/* Settings of the vector plots; VECT_set_format cuts a format to 99
 * characters (with a warning); VECT_grid hands in plot positions of the
 * grid points that stay the caller's (null: grid-index space). */
int VECT_set_scale(float v);
int VECT_set_intrvl(float v);
int VECT_set_max(float v);
int VECT_set_base(float v);
int VECT_set_vect(int v);
int VECT_set_type(int v);
int VECT_set_format(int type, const char *form);
int VECT_grid(float *grx, float *gry);
float VECT_get_intrvl(void);
int VECT_get_type(void);
float VECT_get_vector_size(void);
int VECT_init(void);
int VECT_format_decode_type(void);
int VECT_format_decode_attrib(Gattribs *attr);
int VECT_param_decode(void);
int VECT_prompt_type(void);
int VECT_draw_vect(void);
int VECT_plot(Domain *domain);

/* ---- plot/thm_plt.cpp: thermodynamic diagrams and their events ---- */

int THERM_prompt_plot_type(void);
int THERM_plot(Domain *domain);
int THERM_check_domain(Domain *domain);
int THERM_diagram(void);
int THERM_data(void);
int THERM_plot_values(void);
int THERM_plot_param(void);
void THERM_callback(int type, char *str, float x, float y);
int THERM_switch_plots(const char *str, float x, float y);
/* The default diagram domain of a plot type (proj MISSING for none). */
int THERM_default_domain(int plot_type, Domain *domain);

/* ---- plot/hodo_plt.cpp: hodograph ---- */

int HODO_diagram(void);
int HODO_data(void);
void HODO_callback(int type, char *str, float x, float y);
int HODO_check_locate(float dir1, float spd1, float dir2, float spd2);
int HODO_plot_param(void);

#pragma GCC visibility pop

#endif
