/* zemgrd.h - grid records, the grid file interface and grid processing.
 * GRD_info is a grid file header, GRD_report one grid with its owned
 * value array; then the prototypes, one section per source file. */
#ifndef ZEMGRD_H
#define ZEMGRD_H

#include "zem.h"

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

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
    int uv_grid;        /* 1: wind components along the grid's x and y axes, 0: east and north */
} GRD_report;

/* ---- grid/grd_read.cpp: grid file interface, own formats, GRID code ---- */

#include <cstdio>
#include <string>

/* Grid-file type codes (GRD_file.type, f_type of GRD_open). */
enum {
    GFILE_oldtext = 1, GFILE_text = 2, GFILE_binary = 3, GFILE_text4 = 4,
    GFILE_cdf = 11, GFILE_grib = 21, GFILE_gridcode = 22
};

constexpr int GRD_MAX_FILES = 15;   /* slots 0-14 */
constexpr int GRD_MAX_VARS  = 15;   /* data variables of a foreign netCDF file */
constexpr int GRD_HEADER_LEN = 160; /* octets copied by GRD_get_header */

/* Where the scan of a GRIB file stands, kept with its open file so that
 * files read in turn do not disturb each other's scans. */
typedef struct {
    int cont;           /* 1 the message of the current product holds a further field */
    int pcont;          /* 1 the current product is itself such a further field */
    int field;          /* fields of its message before the current product */
    long msg_start;     /* where the message of the current product begins; -1 unknown */
    int cur_known;      /* cont and new_pos describe the current product */
    int next_known;     /* unused, always 0: keeps the record's layout */
    int prev;           /* a learnt wrapping that failed, tried first for the next product */
    long idx_off;       /* index file: offset of the line read last (-1 none), */
    int idx_field;      /* the field of its message that it describes, */
    char idx_desc[129]; /* and its description */
    long serial;        /* the reader's name for the file (0 not named yet) */
} GRIB_scan;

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
    long cur_pos;       /* offset where the current product (record) begins */
    long new_pos;       /* offset where the next one begins; -1 unknown */
    GRIB_scan grib;
} GRD_file;

/* Slots, header and grid reading and writing (0 / -1 results; GRD_read
 * also 1 for a GRIB edition 2 message without a product, and for a
 * damaged GRIB product, named with the file and its offset and passed
 * over; a damaged own record is named and ends the scan with -1, and
 * either lets the run end with the damaged-input status). */
int GRD_chktype(const char *filename);
int GRD_open(const char *filename, int f_access, int *f_type);
/* Why the last GRD_open failed ("no such file", "a directory", "empty",
 * "not a grid file of any known kind", ...), for the caller's message. */
const char *GRD_open_error();
int GRD_hdr_open(int grd_fd, const char *filename);
int GRD_getinfo(int grd_fd, GRD_info *info);
int GRD_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum);
int GRD_putinfo(int grd_fd, GRD_info *info);
int GRD_write(int grd_fd, GRD_report *grd, int rep_type, int *grd_num);
int GRD_rewind(int grd_fd);
int GRD_close(int grd_fd);
/* Marks an output slot as given up: its close keeps nothing of what was
 * written and leaves an earlier file in place; -1 for no output slot. */
int GRD_discard(int grd_fd);
GRD_file *GRD_get_gfile(int ind);
/* The name a slot was opened with, as messages show it (control bytes as
 * '?'; "" for a free slot). */
const char *GRD_file_name(int grd_fd);
int GRD_get_header(int grd_fd, char *header);   /* header: GRD_HEADER_LEN octets */
int GRD_setpos(int grd_fd, long offset, int grdnum);

/* Point reads: the values of a few grid points of the next product, for
 * a caller that needs no more (sounding extraction).  `want` names the
 * points (array column and row, row 0 first stored) once the product's
 * domain is known and returns how many, at most GRD_MAX_POINTS; the read
 * leaves each point's value, -9999 off the grid or where it has none.
 * Simple packing of either edition gives the points without decoding the
 * rest (partial 1, grd->grid then null); anything else is decoded whole
 * and read from its grid.  Values are those of a whole decode, bit for
 * bit.  The result is GRD_read's with rep_type 0. */
constexpr int GRD_MAX_POINTS = 8;
typedef struct {
    int col, row;
    float value;
} GRD_point;
typedef struct {
    int (*want)(const Domain *dom, GRD_point *pt, int max, void *ctx);
    void *ctx;
    GRD_point pt[GRD_MAX_POINTS];
    int n;         /* points named */
    int partial;   /* 1 only the points were decoded */
} GRD_points;
int GRD_read_points(int grd_fd, GRD_report *grd, GRD_points *pts, int *grdnum);
/* For the data decoders: whether a point read is in progress, and its
 * request with the points named for the domain (null when none). */
int GRIB_points_wanted();
GRD_points *GRIB_point_request(const Domain *dom);
/* Set bits among the first i bits of a bit map (most significant first). */
long GRIB_bits_before(const unsigned char *map, long i);
/* A test for header reads (rep_type 1) of GRIB products: while it is set,
 * a product whose identifying octets equal those of one decoded before
 * under it is given to the test with that product's codes (var, ltype,
 * level, time, type) before anything of it is decoded; refused (0), the
 * read passes it over (result 1).  Null ends it; each setting starts with
 * nothing kept. */
typedef int (*GRD_header_test)(const GRD_report *codes, void *ctx);
int GRD_set_header_test(GRD_header_test fn, void *ctx);
/* For the product readers: whether a test is set; 1 when the test passes
 * over a product whose codes are decided by the n octets at key; keeping
 * the codes a decode of such octets gave; and the codes of the product
 * passed over last, into grd (a read that fails after the pass-over gives
 * them as a decode would have). */
int GRIB_header_tested();
int GRIB_pass_over(const unsigned char *key, size_t n);
void GRIB_remember(const unsigned char *key, size_t n, const GRD_report *grd);
void GRIB_passed_codes(GRD_report *grd);
int GRD_use_hdr_file(int val);
int GRD_set_format(const char *str);
/* Hands what a slot opened for writing holds to the file (0), -1 when
 * that fails: a full disk shows here, before the file is closed. */
int GRD_flush(int grd_fd);

/* The scan position of a slot: cur_pos (where the current product begins)
 * and new_pos (where the next one begins, -1 unknown); -1 for a bad slot. */
long GRD_get_pos(int grd_fd);
long GRD_get_new_pos(int grd_fd);
int GRD_set_cur_pos(int grd_fd, long pos);
int GRD_set_new_pos(int grd_fd, long pos);

/* GRID-code wind state: the count of consecutive code-22 messages up to
 * the last one read.  Each message's wind role comes from the messages
 * before it in its own file, so no other file's reads can shift it; a
 * GRIB edition 0/1 read with values clears the count all the same. */
int GRD_clear_wind_dec();

/* ---- grid/grd_stream.cpp: GRIB files read through a block cache ---- */

/* A stream just opened on a regular file for reading, made one whose reads
 * and seeks are served from a cache of large blocks (the plain stream stays
 * under it and closes with it; fileno gives -1 on it); any other stream is
 * given back as it is. */
FILE *GRD_stream_open(FILE *f);
/* The readers' ways to a GRD stream's file beside the stream (never fileno):
 * up to n octets at offset `at`, the stream not moved (the count, fewer at
 * the end of the file, -1 on failure); and the file's length, -1 when it is
 * not a regular file, looked up again when `reach` (the farthest offset a
 * question is about) passes the length known. */
long GRD_stream_pread(FILE *f, void *buf, size_t n, long at);
long GRD_stream_length(FILE *f, long reach);

/* ---- grid/grd_cdf.cpp: netCDF grid files and foreign model netCDF ---- */

/* The netCDF branches (type GFILE_cdf) of GRD_getinfo, GRD_read,
 * GRD_putinfo and GRD_write, on a slot that GRD_open has opened with its
 * dataset id in `fd`.  Own layout (a "grid" dimension, itype 0) and
 * foreign model files (itype non-zero, read only).  Same arguments and
 * results as the interface functions; each sets ncopts itself. */
int GRD_cdf_getinfo(int grd_fd, GRD_info *info);
/* -1 when the header of a classic netCDF file holds counts or lengths its
 * file cannot hold (the library would trust them), else 0. */
int GRD_cdf_check(const char *filename);
/* 1 when a classic netCDF file is cut short: a variable's data, as the
 * header places it, reaches past the file's end (the library would read
 * zeros there); its name, the octets it needs and the file's size go to
 * the pointers given.  0 when every variable fits or the file is no
 * classic file, -1 when its header is damaged. */
int GRD_cdf_cut_var(const char *filename, std::string *var, long long *need, long long *size);
int GRD_cdf_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum);
int GRD_cdf_putinfo(int grd_fd, GRD_info *info);
int GRD_cdf_write(int grd_fd, GRD_report *grd, int *grd_num);
/* Declares, before the header is written, a grid a new own-layout file
 * will hold: description members whose codes pass 16 bits then get 32-bit
 * copies, which the reader prefers (0; -1 for a bad slot). */
int GRD_cdf_wide(int grd_fd, const GRD_report *grd);
/* Readers shared with the upper-air netCDF layer; each reads through the
 * variable's or attribute's own type and length and returns 0, or -1
 * when the library refuses.  The shape: netCDF type, dimension count
 * (at most max) and lengths.  Numbers: n values of a numeric variable
 * described exactly by start and count.  Text: a whole text attribute. */
int GRD_cdf_var_shape(int id, int var, int *type, int *ndims, long *len, int max);
int GRD_cdf_get_numbers(int id, int var, int type, const long *start, const long *count, long n,
                        double *out);
int GRD_cdf_att_text(int id, int var, const char *name, std::string *out);

/* ---- grid/grib.cpp: GRIB streams, bit readers, reading GRIB files and index files ---- */

/* Number formats: IBM single float (4 octets), binary scale 2^E (2 octets,
 * sign and magnitude), IEEE single float (4 octets, big-endian).  A value
 * beyond float range comes back as infinity: callers test std::isfinite. */
float GRIB_flt_conv(const unsigned char *pc);
float GRIB_scl_conv(const unsigned char *pc);
float GRIB_ieee_float_conv(const unsigned char *pc);

/* Bit reader: values of bpval bits (0-31), most significant bit first,
 * straight from the slot's stream.  -1 when the file ends, when the octet
 * limit is used up or when the width is outside 0-31: never a value. */
int GRIB_bit_read(int grd_fd);
/* Up to n values into out, as n GRIB_bit_read calls would give them; the
 * count read: fewer when the file or the octet limit ends first, or (the
 * screen on) after the value that made the product fail the screen. */
long GRIB_bit_read_n(int grd_fd, int *out, long n);
/* The same values from octets in memory: n values of w bits (0-31) from
 * bit `pos` of the `octets` octets at p, into out.  The caller has checked
 * that the values lie inside; both editions' data decoders read with it. */
void GRIB_unpack_bits(const unsigned char *p, uint64_t octets, uint64_t pos, int w, long n, uint32_t *out);
int GRIB_set_bpval(int bits);       /* 0; -1 (reads then give -1) outside 0-31 */
int GRIB_get_bpval();
int GRIB_clear_bits();              /* empty the accumulator (octet boundary) */
/* Clear the octet count and let the reader take at most `octets` more
 * octets (negative: no limit), so it never reads past a section end. */
int GRIB_set_bit_limit(long octets);
long GRIB_get_data_bytes();         /* octets read since GRIB_set_bit_limit */

/* Bit map of the current product (owned by the caller; null: every point
 * present).  GRIB_set_bitmap also sets the next bit to 0.  GRIB_BMB_read
 * gives 1 present, 0 absent, and 0 past the end of a map. */
int GRIB_set_bitmap(const unsigned char *map, long octets);
int GRIB_set_bmoff(long off);
int GRIB_BMB_read();

/* Bad-value screen: GRIB_screen_start at a data block (limit of a jump,
 * bad = 0, ring cleared), GRIB_screen_row at each grid row; GRIB_get_bad
 * is -9 before the first data block, 0, or 1 once the product failed. */
int GRIB_screen_start(int limit);
int GRIB_screen_row();
int GRIB_get_bad();
int GRIB_set_max_bad(int val);
int GRIB_get_max_bad();

/* Section buffer (GRIB_DATA_LEN octets; an edition 2 decoder may grow it
 * with GRIB_get_data(need), which keeps its contents, null when the size
 * is refused).  data_ptr designates the block in hand: the search leaves
 * the indicator section there, 40 octets into the buffer. */
constexpr int GRIB_DATA_LEN = 1000;
constexpr long GRIB_MAX_PRODUCT = 0xFFFFFF;   /* longest edition 1 product: its 24-bit length */
unsigned char *GRIB_get_data(long need);
unsigned char *GRIB_get_data_ptr();
int GRIB_move_data_ptr(int n);

/* Streams and wrappings: itype 1 own, 2 LDM, 3 old own, 4 raw. */
int GRIB_search(int grd_fd);
int GRIB_header_zem(int grd_fd);
int GRIB_header_ldm(int grd_fd, long old_pos);
int GRIB_header_raw(int grd_fd, long old_pos);
int GRIB_header_old_zem(int grd_fd);
int GRIB_header(int grd_fd);
long GRIB_next(int grd_fd, int where);
int GRIB_get_info(int grd_fd, GRD_info *info);
int GRIB_get_version();
int GRIB_get_discipline();
int GRIB_get_WMO_header(int grd_fd, char *header);  /* 18 characters, no NUL */
char GRIB_get_type(int grd_fd);
/* Copy of the current product with its wrapping.  *data null: allocated
 * (caller frees with free()); else *size holds the caller's capacity.
 * *size and the result become the octets copied, or the result is -1. */
int GRIB_get_raw(int grd_fd, char **data, int *size);

/* For the section decoders: a fault they found in the product in hand
 * (its text, such as "GRIB_GDS: too many rows").  While a grid file is
 * read, its reader names the product with the fault, the file and the
 * offset, passes the product over and lets the run end with the
 * damaged-input status (1); otherwise the decoder prints its own
 * warning (0). */
int GRIB_note_fault(const char *what);

/* Edition 2 section framing: GRIB_read_section puts the 5 header octets at
 * the start of the section buffer; sect -1 after "7777". */
int GRIB_read_section(int grd_fd);
int GRIB_get_sect();
int GRIB_get_slen();
int GRIB_skip_section(int grd_fd);

/* The GRIB branches of GRD_getinfo, GRD_read and GRD_write. */
int GRIB_grd_getinfo(int grd_fd, GRD_info *info);
int GRIB_grd_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum);
int GRIB_grd_write(int grd_fd, GRD_report *grd);

/* ---- grid/grib1.cpp: GRIB edition 0/1 products, grids and data ---- */

/* Block decoders of an edition 0/1 product, called in block order after
 * GRIB_header: 1 done, 0 cannot decode (warning given), -1 the file ended;
 * GRIB_PDB 2 when a header test passes the product over. */
int GRIB_PDB(int grd_fd, GRD_report *grd, int rep_type);
int GRIB_GDB(int grd_fd, GRD_report *grd);
int GRIB_BMB(int grd_fd, GRD_report *grd);
int GRIB_BDB(int grd_fd, GRD_report *grd);
/* The four in order; rep_type 1 or 2 stops after the grid description,
 * a product passed over by a header test after its definition (2). */
int GRIB1_decode(int grd_fd, GRD_report *grd, int rep_type);

/* Product definition block in memory, data[n] octet n (data[1] .. data[55]
 * must be addressable): the codes of the report; 1. */
int GRIB_decode_PDB(const unsigned char *data, GRD_report *grd);
/* Ensemble state of the product in hand (edition 1 extension or edition 2
 * product template), read by the variable-code builder. */
typedef struct {
    int ens;            /* 1 ensemble or probability product */
    int ens_type;       /* 1 control, 2 negative, 3 positive perturbation, 5 derived;
                         * GRIB_ENS_UNCODED + n an edition 2 member of type n */
    int ens_id;         /* member number */
    int ens_prod;       /* 1 member, 2 mean, 11 spread, 0 probability; -9999 unknown;
                         * GRIB_ENS_UNCODED + n edition 2 derived forecast n */
    int ens_smooth;
    int ens_prob_var;   /* variable code the probability refers to */
    int ens_prob_type;  /* 1-8, -9999 unknown */
    float ens_prob_low, ens_prob_up;   /* limits, -9999 missing */
} GribEns;
/* Edition 2 members and derived forecasts that no ensemble code holds
 * (a multi-model member, an ensemble maximum ...): titled, with no code. */
constexpr int GRIB_ENS_UNCODED = 100;
/* Member numbers a member code holds (0-19): the code adds number * 1000
 * to kind * 20000, so member 20 of one kind would be member 0 of the next. */
constexpr int GRIB_MEMBERS_CODED = 20;
/* Makes an edition 2 product's ensemble state the one GRIB_set_var reads; 0. */
int GRIB_set_ens(const GribEns *ens);
/* Ensemble and probability variable codes and the info label; 0. */
int GRIB_set_var(GRD_report *grd);
/* Units of grd->var (edition 0 and centre 98 local codes converted); 0. */
int GRIB_units(GRD_report *grd);
/* netCDF unit name of a variable code, or null. */
const char *GRIB_cdf_units(int var_id);
/* Domain of a predefined grid number (others leave it as it is); 1. */
int GRIB_set_domain(int type, Domain *domain);

/* ---- grid/grib2.cpp: GRIB edition 2 sections and data ---- */

/* One row of the edition 2 parameter table "grib2_var.lup". */
typedef struct {
    int ind;            /* variable code of the parameter */
    int ver;            /* not used */
    int src;            /* centre the row applies to; 0 any centre */
    int disc, cat, param;
    char name[20];      /* variable abbreviation */
    char units[30];
    char lname[80];
} GribParam;

int GribParam_init(GribParam *param);
/* The table row of a parameter, its ind the code of its name in the
 * variable table; a parameter no row names (or whose name that table does
 * not hold) has the code GRIB2_OWN_CODE_BASE + discipline * 1000000 +
 * category * 1000 + number, which no table code or ensemble form takes. */
constexpr int GRIB2_OWN_CODE_BASE = 1000000000;
GribParam GRIB_get_ver2_param(int src, int disc, int cat, int param);

/* Section decoders on the slot's stream, called in section order after
 * GRIB_read_section: 1 done, 0 cannot decode (warning given). */
int GRIB_IDS(int grd_fd, GRD_report *grd);
int GRIB_GDS(int grd_fd, GRD_report *grd);
int GRIB_PDS(int grd_fd, GRD_report *grd);
int GRIB_DRS(int grd_fd, GRD_report *grd);
int GRIB_BMS(int grd_fd);               /* 1 a bit map in force, 0 none */
int GRIB_DS(int grd_fd, GRD_report *grd);

/* The same decoders on a whole section in memory (octet 1 at sec[0],
 * len its length); the stream versions read the section and call them. */
int GRIB2_ids(const unsigned char *sec, long len, GRD_report *grd);
int GRIB2_gds(const unsigned char *sec, long len, GRD_report *grd);
int GRIB2_pds(const unsigned char *sec, long len, int discipline, GRD_report *grd);
int GRIB2_drs(const unsigned char *sec, long len, GRD_report *grd);
int GRIB2_bms(const unsigned char *sec, long len);
int GRIB2_ds(const unsigned char *sec, long len, GRD_report *grd);
int GRIB2_get_ens(GribEns *ens);
int GRIB2_get_thin(const int **rows);   /* 1 quasi-regular (row lengths), else 0 */
constexpr long GRIB2_MAX_POINTS = 30000000;   /* largest grid decoded */

/* ---- grid/jpeg2000.cpp: JPEG 2000 code-stream decoding for GRIB ---- */

/* Decodes a raw JPEG 2000 code stream in memory: 0 with the image origin,
 * its size and component 0's samples (width * height ints, row by row,
 * malloc'ed: the caller frees them), or -1 for a stream that fails, a
 * subsampled component, more than 31 bits or more than max_points samples. */
int JPEG2000_decode(const unsigned char *code, long len, long max_points,
                    int *x0, int *y0, int *width, int *height, int **samples);

/* ---- grid/grd_calc.cpp: finite-difference calculus ---- */

/* Derivatives per 100 km (a wind in m/s gives 1e-5 s^-1) on the grid of
 * the first input, all inputs of its size: centred differences, one-sided
 * at the edges and beside missing values, -9999 where the point's own
 * inputs are missing and on latitude-longitude pole rows.  The output's
 * values are written (an array of the same size) or allocated for it;
 * only the values change.  0, or -1 with a message when the inputs are
 * unusable or memory runs out. */
int GRD_dx(const GRD_report *z, GRD_report *out);
int GRD_dy(const GRD_report *z, GRD_report *out);
int GRD_laplacian(const GRD_report *z, GRD_report *out);
int GRD_converge(const GRD_report *u, const GRD_report *v, const GRD_report *z, GRD_report *out);
int GRD_vorticity(const GRD_report *u, const GRD_report *v, GRD_report *out);
int GRD_deformation1(const GRD_report *u, const GRD_report *v, GRD_report *out);
int GRD_deformation2(const GRD_report *u, const GRD_report *v, GRD_report *out);
int GRD_advection(const GRD_report *u, const GRD_report *v, const GRD_report *z, GRD_report *out);
/* In place, over the points that are not missing: GRD_coriolis combines
 * each value with f = 14.584 sin(lat) ("add", "sub", "sub-" f - value,
 * "mul", "div", "div-" f / value); GRD_point_locate writes "lat", "lon",
 * "projx" or "projy" and describes the grid so; GRD_correct_UV turns
 * true-north wind components to the grid.  0, or -1 with a message for
 * another word or a grid without values. */
int GRD_coriolis(GRD_report *grid, const char *oper);
int GRD_point_locate(GRD_report *grid, const char *oper);
int GRD_correct_UV(GRD_report *u, GRD_report *v);

/* ---- grid/grd_math.cpp: the grid function evaluator ---- */

/* An operand table: GRD_MATH_SLOTS grid pointers and as many constants,
 * slot 0 the output (slots 0 and 1 for "grad" and "vdiff", whose operands
 * begin at slot 2), the operands after it; a slot holds a grid, or a
 * null pointer (or an empty record) with its constant, and the first
 * slot with neither ends the list.  GRD_math evaluates the function text
 * "name[-var]" (var: the abbreviation of the result's variable) into the
 * output: 1, or 0 with a message for an unknown name or operands it
 * cannot use (other point counts, a missing or constant operand where a
 * grid is read); the outputs are then as they were.  No NaN or infinity
 * is written: a value that cannot be formed is -9999. */
constexpr int GRD_MATH_SLOTS = 20;
int GRD_math(const char *str, GRD_report **grids, float *values);
/* The parts of a function text (buffers of GRD_FUNC_NAME_LEN): 1, or 0
 * with both empty when a part is longer. */
constexpr int GRD_FUNC_NAME_LEN = 10;
int GRD_split_func(const char *str, char *func, char *var);
/* The vocabulary: GRD_is_math_func gives the plot type of a function word
 * (20, 21, 23 vector kinds, 10 the functions of the classifier's list, 0
 * any other word), GRD_is_vect_func 1 for "grad" and "vdiff",
 * GRD_is_plot_func 1 for the vector plot functions; all look at the part
 * before the first '-' and name nothing when a part is too long. */
int GRD_is_math_func(const char *str);
int GRD_is_vect_func(const char *str);
int GRD_is_plot_func(const char *str);
/* The operand set-up of num operands: value pointers per slot (ptr holds
 * GRD_MATH_SLOTS, null for a constant), the output given a domain and
 * values when it has none, its variable code and units (1), or 0 with
 * nothing changed.  GRD_get_math_val reads a slot's value under its
 * pointer or its constant; GRD_find_num_data counts the operands before
 * the first empty slot (at most GRD_MATH_SLOTS - 1). */
int GRD_math_setup(float **ptr, int *nx, int *ny, int num, GRD_report **grids, float *values,
                   const char *func, const char *type, const char *units);
float GRD_get_math_val(int ind, float **ptr, float *values);
int GRD_find_num_data(GRD_report **grids, float *values);

/* ---- grid/grd_mtree.cpp: the grid math of the variable request ---- */

/* GRD_calc_var evaluates the request's pending function entries into the
 * grid table, deepest first (1).  GRD_find_param_grids gathers the
 * operands of a node from entry start at depth level: up to num (all when
 * num < 0) slots into grds, then a null pointer (grds holds one more than
 * can be taken); with values, a constant entry ("#2.5") gives a null
 * pointer and its number.  The index where the scan stopped. */
int GRD_calc_var();
int GRD_find_param_grids(int start, int num, int level, GRD_report **grds, float *values);

/* ---- grid/grd_mcmd.cpp: the grid calculator command ---- */

/* One command of words (see the module): 1 carried out, 0 refused with a
 * message or nothing to do.  GRD_set_math_info applies the description
 * word cmd[ind] ("v=abbr" names the variable, "-" keeps) and the date
 * label cmd[ind + 1] to a result (0).  GRD_math_file combines into slot 0
 * the grids of the file words ("max", "min", "sum", "avg") up to one
 * beginning with '=': the words used, 0 when slot 0 has no grid, -1 for
 * another function. */
int GRD_math_command(int num, char **cmd);
int GRD_set_math_info(GRD_report *grid, char **cmd, int num, int ind);
int GRD_math_file(const char *str, char **files, int num);

/* ---- grid/grd_tool.cpp: grid records, grid table, search keys, sounding extraction ---- */

/* Value array of a grid record: GRD_alloc gives domain.nx * domain.ny
 * floats (1, or 0 when the size is unusable or memory runs out);
 * GRD_free releases it, empties the record and resets its domain. */
int GRD_alloc(GRD_report *grid);
int GRD_free(GRD_report *grid);

/* GRD_init empties a record without releasing its values (0). */
int GRD_init(GRD_report *grid);

/* Record copies.  GRD_copy shares the value array (only one of the two
 * records may release it later); GRD_move hands it over and empties the
 * source; GRD_copy_info copies the description (datim, units, date,
 * domain, source, version, model, type) and leaves grid2 without values,
 * keeping its info and codes.  GRD_set_info fills a header for a new file. */
int GRD_copy(GRD_report *grid2, const GRD_report *grid1);
int GRD_move(GRD_report *grid2, GRD_report *grid1);
int GRD_copy_info(GRD_report *grid2, const GRD_report *grid1);
int GRD_set_info(GRD_info *info, const Date *date, const Domain *domain);

/* The grid table: GRD_TABLE_SIZE records parallel to the variable list,
 * emptied on first use.  Slot indices are not range-tested. */
constexpr int GRD_TABLE_SIZE = 60;
GRD_report *GRD_get_grids();
GRD_report *GRD_get_grid(int ind);
int GRD_init_grids();
int GRD_set_grid(int ind, const GRD_report *grd);
int GRD_set_grid_info(int ind, const char *str);
char *GRD_get_grid_info(int ind);
int GRD_set_grid_date(int ind, const Date *date, const char *str);
int GRD_set_grid_domain(int ind, const Domain *dom);
int GRD_get_grid_domain(int ind, Domain *dom);
int GRD_set_var(int ind);        /* from entry ind of the variable request */
int GRD_alloc_grid(int ind);

/* Module settings: refinement factor of slot domains (above 0, initially
 * 1) and the data date (null datim: the date of the last file name). */
int GRD_set_grid_factor(int fact);
int GRD_get_grid_factor();
int GRD_set_date(const Date *datim);
int GRD_get_date(Date *datim);

/* Search keys: GRD_set_params fills a key (unused variable codes -9999);
 * GRD_test gives 1 when the grid matches the key and the grid-type
 * filter `type` (-9999 any), else 0. */
int GRD_set_params(VAR_data *params, int time, int ltype, int level, int var);
int GRD_test(const GRD_report *grid, const VAR_data *params, int type);

#include "zemupa.h"   /* UPA_level of the sounding extraction */

/* Sounding extraction.  The level array must hold GRD_SOUND_MIN_LEVELS
 * records; GRD_get_sound gives 1 with *num levels and *sfcp (hPa), 0 when
 * too few grid values were found (the array is then unusable).  The
 * spacing is 50 hPa, or 25 after GRD_set_sound_dp(25) ("dpres=25").
 * The grids are those of the forecast time in flag FL_time: a forecast
 * hour (up to 1000) also matches a period or statistic ending at that
 * hour, a larger value only grids of exactly that time code; the first
 * grid of the time for a level is kept.  With FL_time -9999 any time
 * matches and a later grid replaces an earlier one.  The current domain
 * of the projection module is left as it was. */
constexpr int GRD_SOUND_MIN_LEVELS = 42;
int GRD_snd_param();
int GRD_set_sound_dp(float dp);
int GRD_get_sound(int grd_fd, float lat, float lon, UPA_level *sm, int *num, float *sfcp);

/* Bilinear readout at grid coordinates (column gx, row gy from the first
 * stored row); -9999 outside the grid or next to a missing value.
 * GRD_get_value_domain takes a point in the projection coordinates of
 * `domain` (or of the current domain when domain is null or has no
 * projection) and leaves its grid coordinates in *x, *y. */
float GRD_get_value(const GRD_report *grid, float gx, float gy);
float GRD_get_value_domain(const GRD_report *grid, Domain *domain, float *x, float *y);
/* GRD_get_value, but a grid whose columns go round the circle is read
 * across its seam, as sounding extraction reads it: between its last
 * column and its first, and a column before the first is a whole turn on.
 * Remaps read so. */
float GRD_get_value_seam(const GRD_report *grid, float gx, float gy);
/* The columns of a latitude-longitude domain that go round the whole
 * circle of longitude: nx when the column after the last would be the
 * first one again (last + one step = first + 360), nx - 1 when the last
 * column repeats the first (first + 360); 0 when the columns do not span
 * the circle (a regional grid, any other projection), whose first and
 * last columns are its edges.  Remaps, the calculus and contouring go
 * across the seam of such a grid. */
int GRD_circle_columns(const Domain *dom);

/* ---- grid/grd_plt.cpp: grid input set-up and the station, time and variable prompts ---- */

/* One piece of a mosaic model: its place in the mosaic, the grid type its
 * grids must have (-9999 any) and its file-name convention. */
constexpr int GRD_SPEC_MAX = 12;
constexpr int GRD_SPEC_NAME_LEN = 20;   /* a piece or model name with its terminator */
typedef struct {
    int x, y;
    int type;
    char name[GRD_SPEC_NAME_LEN];
} GRD_spec;

/* Grid input set-up from the resources model, grid_type, in_file, input,
 * grid_num and the table "model.lup" (0).  GRD_get_spec gives the piece
 * table with its count (0: no mosaic) and mosaic size. */
int GRD_in_file();
const GRD_spec *GRD_get_spec(int *nspec, int *nx, int *ny);
/* The input format the in_file and input words chose (3, 12, 23; MISSING
 * none), which the output choice's use of FL_grid_format does not change. */
int GRD_get_in_format();

/* Station prompt: 2 for a latitude,longitude text, 1 for a station of the
 * database, 0 when not found, -1 for a latitude or longitude out of range
 * (both reported with the text and where it was written).  id holds
 * GRD_ID_LEN bytes. */
constexpr int GRD_ID_LEN = 20;
int GRD_prompt_id(char *id, float *lat, float *lon);

/* Forecast-time prompt: 1 with flag FL_time set, 0 when the user went back
 * or the time resource was used.  GRD_get_times gives the words of the
 * last chosen time text (valid until the next choice). */
int GRD_set_prompt_time(int val);
int GRD_read_time_menu();
int GRD_prompt_time();
char **GRD_get_times(int *ntimes);

/* Variable prompt: the menu result (1 for the variable resource) with the
 * request parsed into the variable list, 0 when the user went back or the
 * resource was used.  GRD_get_variable gives the chosen request text. */
constexpr int GRD_VARIABLE_LEN = 300;
int GRD_set_prompt_variable(int val);
int GRD_prompt_variable();
const char *GRD_get_variable();

/* ---- grid/grd_trans.cpp: grid transforms ---- */

/* GRD_remap samples igrid bilinearly onto a map domain and GRD_cutoff
 * replaces the values "lower" or "higher" than a cutoff (any case); both
 * make ogrid a copy of igrid's description with a new value array it
 * owns, and give 0, or -1 with a warning and ogrid without values for a
 * domain without earth positions, sizes or spacings, an unknown word, an
 * input without values or no memory.  After GRD_remap igrid's domain is
 * current.  GRD_scale, GRD_offset change non-missing values in place (0);
 * GRD_units converts the values and rewrites units and info (0, -1
 * without values). */
int GRD_remap(GRD_report *ogrid, Domain *domain, GRD_report *igrid);
int GRD_cutoff(GRD_report *ogrid, const char *cmd, float cutoff, float nval, GRD_report *igrid);
int GRD_scale(GRD_report *grid, float scale);
int GRD_offset(GRD_report *grid, float offset);
int GRD_units(GRD_report *grid, const char *unit_out);

/* ---- grid/grd_search.cpp: grid selection texts, file searches, mosaics ---- */

/* Selection text to search key: the product number of "#n[:units]", -1
 * for the key forms ("-ttllvv[:units]", "+time:level:var:units:type")
 * and for a text that cannot be read (a key matching nothing, with a
 * warning), MISSING for no selection (null, "", "-", ":units", others). */
int GRD_parse_params(const char *str, VAR_data *params, int *type);
/* Converts grid to the units a selection, request or command asks for
 * (none: nothing to do): 0, or -1 with "func: Unable to convert" when the
 * unit table cannot convert the grid's units, the grid left as it was. */
int GRD_convert_units(GRD_report *grid, const char *units, const char *func);
/* Fills empty slots from an open file, the first matching product in
 * file order winning; num < 0: all -num entries, num > 0: the entries
 * the variable list reads from files.  1 when every entry is filled. */
int GRD_search(int grd_fd, GRD_report *grids, VAR_data *params, int type, int num);
/* The same for the file of mosaic piece ind, pasting what it finds into
 * the whole-mosaic grids; reports the grids still missing. */
int GRD_search_piece(int grd_fd, int ind, GRD_report *grids, VAR_data *params, int num);
/* Makes grid the mosaic of nx by ny pieces like igrid (all MISSING;
 * without igrid only grid's domain changes), 0 or -1; pastes piece igrid
 * at piece column x, row y (0, or -1 when it does not fit). */
int GRD_piece_setup(GRD_report *grid, int nx, int ny, GRD_report *igrid);
int GRD_piece_grid(GRD_report *grid, int x, int y, GRD_report *igrid);

/* ---- grid/grd_file.cpp: output choice, whole-file reading and saving, request search ---- */

/* The output grid-file type and file-name convention of the out_file
 * words (type when none names one; 0 writes nothing). */
int GRD_out_file(int type);
/* Domain of a file's first suitable grid: 1, -1 when it does not open. */
int GRD_get_file_domain(const char *filename, Domain *domain);
int GRD_get_file_date_domain(const Date *date, Domain *domain);
/* One grid chosen by a selection text (cut off filename, or extra):
 * 1 read, 0 not in the file, -1 the file does not open.  filename holds
 * FILE_NAME_LEN characters. */
int GRD_read_file(char *filename, GRD_report *grid, GRD_info *info, int *type);
int GRD_read_file_date(const Date *date, const char *extra, GRD_report *grid, GRD_info *info, int *type);
/* Writes grid as the only grid of a new file of grid-file type `type`
 * under grid_path: 1 written, 0 not (type 0, no values, GRIB, a file
 * that may not be replaced or a failed write, which leaves no file). */
int GRD_save_file(const char *filename, GRD_report *grid, GRD_info *info, int type);
int GRD_open_out_file(const char *filename, int type);
int GRD_save_grid(int grd_fd, GRD_report *grid, GRD_info *info);
/* 1 when the existing file is reused (its first grid is in grid). */
int GRD_read_check(const char *filename, GRD_report *grid, GRD_info *info, int *type, Domain *domain);
/* Fills the grid table for the variable list from the file(s) of a date
 * or a named file and saves the outputs: 1, -1 when the file does not
 * open.  GRD_search_file builds its output names in filename. */
int GRD_search_file_date(const Date *date);
int GRD_search_file(char *filename);

/* ---- grid/grd_stats.cpp: descriptions, statistics and value readout ---- */

int GRD_make_datatype(GRD_report *grid, const char *oper);
int GRD_make_devtype(GRD_report *ogrid, GRD_report *igrid, const char *str);
int GRD_print_info(M_type level, GRD_report *grid, int type);
int GRD_print(M_type level, GRD_report *grid);
/* 0, or -1 (results MISSING) without values; GRD_UVmax also -1 for u and
 * v of different sizes.  GRD_stats: 1 for "max", "min", "maxmin", "avg",
 * "avgnum" (any case), else 0. */
int GRD_maxmin(GRD_report *grid, float *max, float *min);
int GRD_UVmax(GRD_report *ugrid, GRD_report *vgrid, float *max);
int GRD_stats(const char *oper, GRD_report *grid, float *values);
/* Plot coordinates in domain of every grid point, in storage order, into
 * new arrays (malloc) replacing *grdx, *grdy; -1 when not allocated. */
int GRD_proj_XY(GRD_report *grid, Domain *domain, float **grdx, float **grdy);
/* Readout and editing at a plot position of the current domain. */
int GRD_print_value(float x, float y, GRD_report *grid);
int GRD_print_value2(float x, float y, GRD_report *grid1, GRD_report *grid2);
int GRD_edit_value(const char *str, float x, float y, GRD_report *grid);
/* ---- plot/vect_plt.cpp: vectors, barbs and streamlines of a grid pair ---- */

/* The grids' values are never changed (winds are turned on copies);
 * -1 with a warning for missing grids or values, or a single row or column. */
int VECT_draw(GRD_report *ugrid, GRD_report *vgrid);
/* Set-up of a request entry's vectors (frame plot, entry ind 0-59, else
 * -1 with a warning), and the vector plot of a grid pair on a domain (the
 * grids' own when its clat is MISSING), redrawn on zoom and resize. */
int VECT_plot_setup(int plot, int ind, GRD_report *ugrid, GRD_report *vgrid, Domain *domain, PLT_event_func call);
int VECT_plot_grid(GRD_report *ugrid, GRD_report *vgrid, Domain *domain, PLT_event_func call);

/* ---- plot/cont.cpp, cont_draw.cpp: contouring of a grid record ---- */

/* The level range of a grid: 0, or -1 (with a warning) when no usable
 * levels are found.  Drawing: -1 when nothing but values is drawn. */
int CONT_set_cont_ext(GRD_report *grid);
int CONT_draw(GRD_report *grid);
int CONT_draw_contour(GRD_report *grid);
int CONT_draw_labels(GRD_report *grid);
int CONT_draw_maxmin(GRD_report *grid);

/* ---- plot/cont_plot.cpp: the contour plot ---- */

/* Set-up of request entry ind for frame plot (0 the first); a complete
 * plot of a grid on a domain (the grid's own when its clat is MISSING);
 * the plot's redraw function and event callback. */
int CONT_plot_setup(int plot, int ind, GRD_report *grid, Domain *domain, PLT_event_func call);
int CONT_plot_grid(GRD_report *grid, Domain *domain, PLT_event_func call);
int CONT_plot(Domain *domain);
void CONT_callback(int type, char *str, float x, float y);

#pragma GCC visibility pop

#endif
