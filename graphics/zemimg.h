/* zemimg.h - raster images: the image record with its colour table, the
 * own image format, the GIF, PNG and X window dump files, and the window
 * services that move images between records and the graphics window. */
#ifndef ZEMIMG_H
#define ZEMIMG_H

#include "zem.h"

/* Xlib's image record, opaque here (see gks.h). */
typedef struct _XImage XImage;

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* ---- The image record ---- */

/* One colour-table entry, components 0-1. */
struct IMG_color {
    float r, g, b;
};

constexpr int IMG_DATIM_LEN = 50;   /* date text, 49 characters and the end */
constexpr int IMG_INFO_LEN = 75;    /* description, 74 characters and the end */

/* One raster image in memory: rows from the top, each bytes_line bytes;
 * 4-bit pixels take the high half of a byte first, 1-bit pixels the least
 * significant bit first.  data and colors are owned by the record. */
struct IMG_report {
    int source;                 /* 50 read from the own format, else 0 */
    int type;                   /* always 0 */
    int version;                /* always 0 */
    char datim[IMG_DATIM_LEN];  /* date label */
    Date date;                  /* the date decoded from datim */
    char info[IMG_INFO_LEN];    /* window name, "GIF", "PNG" or labels */
    int width, height;          /* pixels */
    int depth;                  /* significant bits of a pixel value */
    float xres, yres;           /* resolution (shown only) */
    float xoff, yoff;           /* offset (shown only) */
    int bits_pixel;             /* bits a pixel occupies (0: one byte) */
    int bytes_line;             /* bytes of one row, padding included */
    int byte_order;             /* 0 least significant byte first, 1 most */
    int color_type;             /* 0 channels by the masks, 1 colour-table indices */
    int num_colors;             /* entries of colors */
    uint32_t red, grn, blu;     /* channel masks */
    IMG_color *colors;          /* colour table, indexed by pixel value */
    int trans_color;            /* transparent index, -1 none */
    Domain domain;              /* map or pixel domain; proj MISSING when none */
    unsigned char *data;        /* pixels */
};

/* ---- graphics/img_tool.cpp: record, format detection, own format ---- */

/* Refused before any pixel array is allocated: images above this many
 * bytes (a 8192 x 8192 window of 32-bit pixels fits). */
constexpr long IMG_MAX_BYTES = 256L * 1024 * 1024;

int IMG_init(IMG_report *image);
int IMG_free(IMG_report *image);
int IMG_copy(IMG_report *dest, const IMG_report *src);
int IMG_print(M_type level, const IMG_report *image);
int IMG_read(const char *filename, IMG_report *image, int kind);
int IMG_read_zem(const char *filename, IMG_report *image, int kind);
int IMG_write(const char *filename, IMG_report *image, int kind);
int IMG_dump(const char *filename);

/* The plot frame's corner labels and view margin for IMG_dump; the plot
 * layer registers PLT_get_label and PLT_get_view_offset.  Unregistered,
 * a dump has empty labels and no domain. */
int IMG_set_plot_funcs(const char *(*get_label)(int lab, int over), float (*get_view_offset)());
/* The waits of the compressed reader on a file that is still growing
 * (default ZEM_sleep); null restores the default. */
int IMG_set_sleep(int (*func)(float secs));

/* Helpers of the readers and writers. */
/* Null when an image of that size with pixels of that many bits may be
 * allocated; else why not (sizes not above 0, rows short of the width,
 * products past IMG_MAX_BYTES). */
const char *IMG_size_error(long width, long height, long bytes_line, int bits);
/* Reads the first n (3 or more) bytes of an image file into head; when
 * they begin with "** ", that line and the white space after it are
 * skipped and n bytes read again.  Returns the bytes read. */
int IMG_read_head(FILE *ifile, unsigned char *head, int n);
/* Bits one pixel occupies in data (32, 24, 16, 8, 4 or 1), 0 for a
 * layout that has no pixel values. */
int IMG_pixel_bits(const IMG_report *image);
/* The value of pixel x of row y (x below the row length in pixels). */
uint32_t IMG_pixel(const IMG_report *image, int x, int y);
/* The colour bytes of a value: the table entry (an index past the table
 * takes entry 0), or a grey level without a table. */
void IMG_value_rgb(const IMG_report *image, uint32_t value, int *r, int *g, int *b);
/* Shift (zero bits below) and width (one bits then) of a channel mask,
 * counted within its lowest bits bits. */
void IMG_mask_shift(uint32_t mask, int bits, int *shift, int *ones);
/* Channel bytes of a channel image: shifts and scales of the masks. */
struct IMG_channels {
    int shift[3], scale[3];
};
void IMG_channel_setup(const IMG_report *image, IMG_channels *ch);
/* A palette of at most 256 colours built over the image's pixels: index
 * holds width x height palette indices; colours past the 256th take 0.
 * back (or -1) is a pixel value whose index goes to *back_index. */
struct IMG_palette {
    int num;
    uint32_t value[256];
    unsigned char r[256], g[256], b[256];
};
unsigned char *IMG_palette_index(const IMG_report *image, IMG_palette *pal, long back, int *back_index);

/* ---- graphics/gks_img.cpp: window images ---- */

int gread_image_file(const char *filename, IMG_report *image);
int gquery_image_file(const char *filename, IMG_report *image);
int gsetup_image_colors(IMG_report *image, int trans);
int gset_ximage_params(IMG_report *img, XImage *ximg);
int gload_image(IMG_report *image, int x, int y);
int gload_image_file(const char *filename, int x, int y);
int goverlay_image(IMG_report *image, const char *background, int x, int y);
int goverlay_image_file(const char *filename, const char *background, int x, int y);
int gset_save_image_type(int val);
int gget_save_image_type();
int gsave_image_file(const char *filename);
int gget_image(IMG_report *image);
/* Captures the window, writes it with write and frees the capture;
 * the writer's result, 0 when the capture fails. */
int gcapture_write(const char *filename, int (*write)(const char *filename, IMG_report *image));
/* The window's dump keys: 'g' GIF, 'x' X window dump, by the title. */
int gdump_window_key(int key);

/* ---- graphics/gif.cpp: GIF files ---- */

int GIF_interlace(int val);
int GIF_transparent(int val);
int GIF_read(const char *filename, IMG_report *image, int kind);
int GIF_write(const char *filename, IMG_report *image);
int GIF_dump(const char *filename);

/* ---- graphics/png.cpp: PNG files ---- */

int PNG_read(const char *filename, IMG_report *image, int kind);
int PNG_write(const char *filename, IMG_report *image);
int PNG_dump(const char *filename);

/* ---- graphics/xdump.cpp: X window dump files ---- */

int XWD_read(const char *filename, IMG_report *image, int kind);
int XWD_write(const char *filename, IMG_report *image);
int XWD_dump(const char *filename);

#pragma GCC visibility pop

#endif
