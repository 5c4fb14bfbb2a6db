/* vezere.h - kernel extensions: the attribute bundle, the named colour
 * table, and the non-GKS services of the kernel modules (transform
 * conversions, colour allocation, graphics contexts, fonts, workstation
 * accessors and type tests), one group per source file. */
#ifndef VEZERE_H
#define VEZERE_H

#include "gks.h"

#include <cstdarg>
#include <cstdio>

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* ---- Attribute bundle (colors.cpp) ---- */

/* Drawing attributes; MISSING leaves a setting unchanged. */
struct Gattribs {
    int color;
    float width;
    float height;
    float expan;
    int style;
    int fill_pat;
    int font;
};

/* One colour-table entry: a name and components 0-1. */
constexpr int CLR_NAME_LEN = 20;          /* 19 characters and the end */
constexpr int CLR_MAX = 256;              /* entries 0-255 */
struct RGB { char name[CLR_NAME_LEN]; float red, grn, blu; };

/* Colour words with fixed indices. */
constexpr int CLR_none = -1;
constexpr int CLR_end = -2;
constexpr int CLR_pblk = 500, CLR_pbblk = 501, CLR_ptblk = 502, CLR_pwht = 503,
              CLR_pbwht = 504, CLR_ptwht = 505, CLR_pgry = 506, CLR_pbgry = 507,
              CLR_ptgry = 508;

/* ---- graphics/colors.cpp: named colour table and attribute strings ---- */

int CLR_read_table(const char *filename);
int CLR_add(const char *name, float red, float grn, float blu);
int CLR_clear_table();
int CLR_get_num();
int CLR_get_num_fill();
int CLR_get_ind(const char *name);
const char *CLR_get_name(int ind);
int CLR_get_rgb(int ind, float *red, float *grn, float *blu);
int ATTR_parse_fill_pat(const char *str);
int ATTR_parse_marker(const char *str);
int ATTR_parse_style(const char *str);
int ATTRIB_init(Gattribs *attrib);
int ATTRIB_update(Gattribs *attr1, const Gattribs *attr2);
int ATTRIB_parse(const char *str, Gattribs *attrib);
int ATTRIB_get(const char *resrc, const char *def, Gattribs *attrib);
int ATTRIB_print(const Gattribs *attrib);

/* ---- graphics/gks_tool.cpp: high-level graphics layer ---- */

constexpr int GSTROKE_PREC = 2;        /* text precision of the stroke fonts */
struct Gaspect { float x, y; };
struct Gcenter { int x, y; };          /* placement: 2 centred, 3 upper edge, else 0 */

int GPH_setup(Gint *ws_id, Gint *ws_type, float asp_ratio, Glim *offset);
int GPH_begin(Gint *ws_id, Gconn_id conn_id, Gint *ws_type);
int GPH_reset(Gint *ws_id, Gint *ws_type, float asp_ratio, Glim *offset);
int GPH_panel(Gint *ws_id, Gint *ws_type, float asp_ratio, Glim *offset);
int GPH_hold(Gint ws_id);
int GPH_end(Gint ws_id);
int GPH_set_win_title();
int GPH_device_prompt(int *ws_type);
/* Splits "dev,connection"; conn_id holds G_CONN_LEN characters. */
constexpr int G_CONN_LEN = 160;
int gdevice_setup(const char *str, char *conn_id);
int ginq_maxview(Gint ws_type, Gfloat *xvp, Gfloat *yvp);
int gset_aspect(const Glim *vin, Glim *vout, Gaspect asp, Gcenter center);
int GPH_set_view_size(float sx, float sy, float ox, float oy);
int GPH_get_view_size(Glim *limit);
float GPH_get_vert_win_size();
int GPH_trans(int trans);
int GPH_view(int tran, const Glim *view);
int GPH_win(int tran, const Glim *win);
int GPH_get_view(int tran, Glim *view);
int GPH_get_win(int tran, Glim *win);
int GPH_print_view(const Glim *view);
int GPH_line_attr(const Gattribs *attrib);
int GPH_fill_attr(const Gattribs *attrib);
int GPH_mark_attr(const Gattribs *attrib, float scale);
int GPH_text_attr(const Gattribs *attrib, float scale);
int GPH_set_color(int ind, float red, float grn, float blu);
int GPH_text_font(const char *str);
int GPH_set_def_font(const char *str);
int GPH_text_align(int x, int y);
int GPH_get_text_align(int *x, int *y);
int GPH_text_rotate(float rot);
int GPH_line(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);
int GPH_mark(Gfloat x1, Gfloat y1);
int GPH_border(const Glim *limit);
int GPH_rect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);
int GPH_frect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);
int GPH_circle(float x, float y, float rad);
int GPH_fcircle(float x, float y, float rad);
int GPH_pprint(const Gpt *pt, const char *str);
int GPH_pprintf(const Gpt *pt, const char *format, ...) __attribute__((format(printf, 2, 3)));
int GPH_printf(Gfloat x1, Gfloat y1, const char *format, ...) __attribute__((format(printf, 3, 4)));

/* ---- graphics/gks_tran.cpp: transforms and coordinate conversion ---- */

/* Clamps of converted coordinates: window pixels and file-device units. */
constexpr float G_PIXEL_CLAMP = 30000.0f;
constexpr float G_DEVICE_CLAMP = 100000.0f;
/* Widest line, marker or stroke: a thousand pixels, or 330 points of
 * paper; a larger width read from a metafile or a parameter is held at
 * it instead of overflowing the devices' integer widths. */
constexpr float G_WIDTH_MAX = 1000.0f;
/* A device size or offset as an int, held at the file-device clamp (NaN
 * gives 0), so that a geometry read from outside cannot overflow it. */
int gdevice_int(double v);
int ginit_tran(int type);
Gint gpts_in_win(Gint num_pt, const Gpt *array_pt);
#ifdef _X11_XLIB_H_   /* Xlib's own records: declared where Xlib came first */
int gget_xviewport(XRectangle *clip_rect);
#endif
int gget_gviewport(Grectangle *clip_rect);
/* A primitive module's context as its (re)initialisation starts it:
 * clipped to the current viewport, the screen's white on its black. */
int greset_gc(GC gc);
int greset_clip();
int gprint_win();
float xW_NDC(float x);
float yW_NDC(float y);
float xW_p(float x);
float yW_p(float y);
float xp_W(float x);
float yp_W(float y);
float xW_ps(float x);
float yW_ps(float y);
float xNDC_p(float x);
float yNDC_p(float y);
float xNDC_ps(float x);
float yNDC_ps(float y);
#ifdef _X11_XLIB_H_   /* Xlib's own records: declared where Xlib came first */
/* World points to 16-bit window pixels (half added, truncated); each world
 * point is also copied into record when it is not null. */
int gconv_pixels(int num_pt, const Gpt *pts, XPoint *out, Gpt *record);
#endif
float xW_trans(float x, int t1, int t2);
float yW_trans(float y, int t1, int t2);

/* ---- graphics/gks_ps.cpp: PostScript device ---- */

struct IMG_report;
FILE *gps_open_file(const char *filename);
int gps_init();
int gps_set_size(float x, float y);
int gps_set_EPS(int val);
int gps_set_orient(int val);
int gps_set_scale(float val);
int gps_set_colorPS(int val);
int gps_get_colorPS();
int gps_set_reverse(int val);
int gps_set_base_width(float width);
int gps_init_file();
int gps_close_file();
/* Ends the page and starts the next with the settings last written; -1
 * for EPS, an appended plot or no open file. */
int gps_new_page();
int gps_set_color_rep(int ind, float red, float green, float blue);
float gps_get_gray(int ind);
int gps_set_color(int color);
int gps_set_fill_color(int color);
int gps_set_width(int color, float width);
int gps_set_type(int type);
int gps_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int gps_move(float x, float y);
int gps_line(float x, float y);
int gps_move_abs(float x, float y);
int gps_line_abs(float x, float y);
int gps_image(const IMG_report *image, int x, int y);
/* The raster writer behind gps_image: width x height one-byte pixels,
 * rows of bytes_line bytes from the top. */
int gps_raster(const unsigned char *data, int width, int height, int bytes_line, int x, int y);
/* Paper size of a paper word ("a4", "letter", ...) or of "sz" and
 * WxH, landscape width by height in inches; 0 when the word gives none. */
int gps_paper_size(const char *word, float *w, float *h);
/* The output name of a file device: a non-empty item 0, else the first
 * set variable of vars (null-ended), else def; 0 when it is longer than
 * the opening holds (79 characters). */
int gfile_output_name(int argc, char **argv, const char *const *vars, const char *def, char *name);
/* Opens a file device's output: "|command" a pipe, "+name" appended to
 * (*appending 1), else created; reports which.  Null when it fails. */
FILE *gfile_open_output(const char *filename, int *appending);
/* A file device's printf: the text vfprintf would write, formatted by
 * the library's own formatter (the devices' coordinates are most of
 * their output).  Nothing for a null stream. */
int gfile_vprintf(FILE *f, const char *format, va_list args);
/* One point as before, x in form, between, y in form, after: form is a
 * single float conversion ("%3.2f", "%.0f", "%f"). */
int gfile_point(FILE *f, const char *before, const char *form, float x, const char *between, float y,
                const char *after);
/* The device's part of the workstation opening: output, options,
 * drawing area, geometry and prologue; -1 when the output fails. */
int gps_open_ws(int argc, char **argv);

/* ---- graphics/gks_hpgl.cpp: HPGL device ---- */

FILE *ghpgl_open_file(const char *filename);
int ghpgl_init();
int ghpgl_set_pcl(int value);
int ghpgl_set_rotate(int value);
int ghpgl_set_scale(float value);
int ghpgl_set_base_width(float width);
int ghpgl_set_colorPS(int val);
int ghpgl_get_colorPS();
int ghpgl_set_reverse(int val);
int ghpgl_set_color_rep(int ind, float red, float green, float blue);
int ghpgl_init_file();
int ghpgl_close_file();
int ghpgl_set_color(int color);
int ghpgl_set_fill_color(int color);
int ghpgl_set_width(int color, float width);
int ghpgl_set_type(int type);
int ghpgl_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int ghpgl_move(float x, float y);
int ghpgl_line(float x, float y);
int ghpgl_move_abs(float x, float y);
int ghpgl_line_abs(float x, float y);
int ghpgl_open_ws(int argc, char **argv);

/* ---- graphics/gks_meta.cpp: text metafile and CGM ---- */

int gmeta_set_type(int type);
int gmeta_get_type();
FILE *gmeta_open_file(const char *filename);
int gmeta_init_file();
int gmeta_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int gmeta_close_file();
/* 1 when a text metafile (0) or a CGM (1) is open for writing. */
int gmeta_is_open(int type);
int gcgm_control(int maj, int min, int len, int param);
int gcgm_point(float x, float y);
int gcgm_ps_point(float x, float y);
int gcgm_polyline(int num_pt, const Gpt *pts);
int gcgm_set_color(int color);
int gcgm_set_fill_color(int color);
int gcgm_set_width(int color, float width);
int gcgm_set_type(int type);
int gread_metafile(const char *filename);
int gmeta_open_ws(int argc, char **argv);

/* Text metafile point lists: "PL"/"FA"/"PM" and the count, four points a
 * line; a PL record always ends its line, FA and PM only when the count
 * is not a multiple of four. */
int gmeta_points(const char *key, int num_pt, const Gpt *pts);
/* A fill area set: "FS" and the number of rings, then each ring as its
 * count and points (four a line), on lines of their own. */
int gmeta_rings(int num_rings, const Gint *ring_pts, const Gpt *pts);

/* ---- graphics/gks_colr.cpp: kernel colour table and allocation ---- */

constexpr int G_BACK_IND = 256;     /* the background's entry */
/* The checks of the attribute colour setters: a valid index, a printer
 * colour as index 1 on the window, a defined pixel; -1 with the message. */
int gcheck_attr_colr(const char *func, int *ind);
int galloc_colr(int ind, float ired, float igrn, float iblu);
int gis_color_near(int ind, float ired, float igrn, float iblu, int flag);
int gis_valid_colr(int ind);
int gget_color_ind(int ind);
int gget_back_color();
int gget_color_rgb(int ind, float *r, float *g, float *b);
int gget_color_rgb256(int ind, int *r, int *g, int *b);
int gget_color_rgb_Xval(int red, int grn, int blu);
int gget_max_colr();
int ginit_xcolr();
int ginit_background();
int gquery_xcolor(int ind);
int gset_background(const char *back);
int gset_local_colormap(int val);
int gset_rw_colors(int ind);
int gset_inverse(int val);
int gget_inverse();
int gset_def_cmap(Colormap map);
Colormap gget_def_cmap();
int gset_user_cmap(Colormap map);
Colormap gget_user_cmap();
Colormap gget_colormap();

/* ---- graphics/gks_line.cpp: polyline and line attributes ---- */

int gset_line_print_bold(int val);
int gget_line_print_bold();
int gget_line_colr();
GC gget_line_gc();
int ginit_line(int type);   /* kinds 0-4; -1 frees the context */
int greset_line();
int gset_line_gc_func(int func);
int gget_line_gc_func();
#ifdef _X11_XLIB_H_   /* Xlib's own records: declared where Xlib came first */
int gxline(Window window, XPoint *pt1, XPoint *pt2);
int gxrect(Window window, XPoint *pt1, XPoint *pt2);
#endif

/* ---- graphics/gks_fill.cpp: fill area ---- */

/* The most points of one fill area set: its display-list record (the
 * points and a count a ring) stays within an int's size. */
constexpr long G_SET_MAX_POINTS = 1L << 26;
int gset_fill_print_solid(int val);
int gget_fill_print_solid();
int gget_fill_colr();
GC gget_fill_gc();
int ginit_fill(int type);
int greset_fill();
int gdel_fill_pat();
int gfill_test(int pat, int x, int y);

/* ---- graphics/gks_mark.cpp: polymarker ---- */

int gget_marker_colr();
GC gget_marker_gc();
int ginit_marker(int type);
int greset_marker();
int draw_marker(float x, float y, float size);
int mark_draw(int npt, const Gpt *pts);

/* ---- graphics/gks_text.cpp: text and stroke fonts ---- */

constexpr int G_FONT_STORE = 15000;   /* glyph bytes of one stroke font */
constexpr int G_MAX_FONTS = 40;       /* entries of the font list */
int text(float ox, float oy, const unsigned char *string);
int read_font(const char *name);
/* Loads a stroke-font file by its full name (read_font's file step). */
int gload_stroke_font(const char *path);
int gsetup_fonts();
int gget_font_index(const char *str);
int gset_font_list(const char *list);
int gget_num_fonts();
const char *gget_font_name(int ind);   /* list entry 1..num, or null */
int gget_font_width(int c);            /* width of a code in the loaded font */
/* Width of a text drawn at a character height in the loaded stroke font
 * (the current expansion and spacing), in the height's units. */
float gtext_width(const char *string, float height);
/* The rectangle, in world units of the current transform, that the
 * glyphs of a string written at (x, y) cover with the current height,
 * alignment, expansion, spacing and stroke font (upright text); 0, -1
 * without a string or box. */
int ginq_text_extent(Gfloat x, Gfloat y, const char *string, Glim *box);
int gget_font_type();                  /* 0 none, 1 stroke, 2 X server font */
int gset_font_drop(int ind);
int gget_font_drop();
int gget_text_colr();
GC gget_text_gc();
int ginit_text(int type);
int greset_text();

/* ---- graphics/gks_x11.cpp: workstation state and window services ---- */

#ifdef _X11_XLIB_H_   /* Xlib's own records: declared where Xlib came first */
int Xerror_handler(Display *dpy, XErrorEvent *error);
#endif
int XerrorIO_handler(Display *dpy);
int ginit_plot(int type);
/* 1 when the kernel is open, else "GKS not opened" under func and 0. */
int gcheck_open(const char *func);
int gget_win_depth();
int gset_win_size(int width, int height);
int gget_root_size(int *width, int *height);
int gget_win_size(int *width, int *height);
int gget_win_offset(int *x, int *y);
int gset_xsize(int x, int y);
int gset_xoff(int x, int y);
int gget_window_width();
int gget_window_height();
int gresize_window(int width, int height);
int gclear_region(const Glim *lim);
Gint gmessage(Gint ws_id, const char *message);
int gset_prog_name(const char *str);
char *gget_prog_name();
int gset_win_title(const char *str);
char *gget_win_title();
int gset_win_title_extra(const char *str);
int gget_win_title_extra(char *str);
int gset_win_type(int val);
int gget_win_type();
int gtype_is_WIN();
int gtype_is_PIX();
int gtype_is_WIN_PIX();
int gtype_is_PS();
int gtype_is_HPGL();
int gtype_is_META();
int gget_ws_id();
int gset_pix_mode(int mode);
int gchk_graphics();
int gset_geometry(const char *geom);
int gset_iconic(int iconic);
int gset_fixed_size();
int gset_icon_bitmap(const unsigned char *bits);
int gupdate_window();
int gupdate_region(const Glim *lim);
int gsync();
int gbell(int len);
Display *gget_display();
int gget_screen();
Window gget_root_window();
Window gget_base_window();
int gset_base_window(Pixmap win);
int gset_draw_window(Window win);
Window gget_draw_window();
int gget_red_mask();
int gget_grn_mask();
int gget_blu_mask();
GC gget_root_gc();
#ifdef _X11_XLIB_H_   /* Xlib's own records: declared where Xlib came first */
Visual *gget_visual();
#endif
int gset_cursor(int type);
int gset_cursor_type(int type);
int gget_cursor_type();
int gerr_printf(const char *func, const char *mess, ...) __attribute__((format(printf, 2, 3)));
int gset_refresh_callback(int val, void (*func)());
/* The panel form "P" nx x ny + ix + iy of a geometry: places the drawing
 * area in a part of the page (file 1, y upwards) or window (file 0). */
int gpanel_geometry(const char *geom, int file);

/* The hold loop: 0 when the user ended it, -1 when the window was
 * destroyed or closed through the window manager under it. */
Gint ghold(Gint ws_id);
/* 1 when the event destroyed the own window or is the window manager's
 * request to close it (the hold then ends); 0 for any other event. */
int gwindow_closed(const XEvent *event);

/* ---- graphics/gks_obj.cpp: display list ---- */

/* One recorded drawing call: its kind, a count, index or number, and an
 * owned copy of its data (or null). */
struct drawable {
    int type;
    drawable *next;
    int values;
    void *data;
};
using drawobj = drawable;

int ginit_objs();
int gset_cache(int val);
int gget_cache();
int gset_redraw(int val);
int gget_redraw();
/* Records func to be called with data (a heap block the list then owns). */
int gset_redraw_func(void (*func)(char *), char *data);
void *gnew_obj(int type, int values, int size, const void *data);
int gclear_objs();
int gdel_seg_objs(Gint seg_name);
int gobj_redraw_funcs(drawobj *ptr);
int gobj_redraw_plot();
int gobj_print_plot();
int gobj_print_meta();
int gget_num_objs();                   /* records in the list */
const drawobj *gget_first_obj();       /* the first record, or null */
/* Test hook: the allocator of records and their data (null: malloc). */
int gset_obj_alloc(void *(*alloc)(size_t));

/* ---- graphics/gks_evnt.cpp: events ---- */

/* Event types of the plot callback. */
constexpr int EV_key = 2;
constexpr int EV_button = 3;
/* Loop-window client messages between a window's owner and the process
 * drawing into it: the message type, and the first data byte asking for
 * a new frame or ending the owner's hold. */
constexpr long G_LOOP_MESSAGE = 62;
constexpr int G_MSG_NEW_FRAME = 2;
constexpr int G_MSG_END_HOLD = 9;
using Gmouse_callback = void (*)(int type, char *str, float x, float y);

int gset_mouse_callback(Gmouse_callback func);
int ginit_event(int type);
int gis_mapped();
int gset_input_mode(int val);
int gget_input_mode();
int gset_rubber_band(int val);
int gset_rubber_band_points(const Gpt *array_pt, int num_pt, int constraint);
int gset_rubber_band_limits(const Gpt *array_pt);
int gcheck_event();
/* The event check inside a drawing: serves exposes and map changes only,
 * leaving every other event queued, in order, for the next gcheck_event. */
int gcheck_draw_event();
int gwait_event();
int gprocess_x11_event(XEvent *event);
int gprint_event();

/* ---- graphics/gks_loop.cpp: animation frames ---- */

constexpr int G_MAX_FRAMES = 128;      /* frames of the table */
constexpr int G_FRAME_DATA = 50;       /* caller data bytes per frame */
int ginit_loop();
int gget_num_images();
int gget_cur_frame();
int gget_looping();
float gget_loop_delay();
int gget_loop_direct();
int gcreate_frame(int ind);
int gclear_frame(int ind);
int gselect_frame(int ind);
int gswitch_frame(int ind1, int ind2);
int gcopy_frame(int dest, int src);
int gdisplay_frame(int ind);
int gdelete_frame(int ind);
int gdelete_all_frames();
int gset_looping(int ind);
int gtoggle_loop(int val);
int gset_loop_direct(int ind);
int gset_loop_delay(int ind, float delay);
int ginc_loop_delay(float inc);
float gget_frame_delay(int ind);
int ginc_frame(int step);
Window gget_frame_id(int ind);
int gset_frame_id(int ind, Window id);
int gset_image_data(int ind, const char *data, int size);
int gget_image_data(int ind, char *data);
int gprint_frame_ids();
int gset_loop_title(int val);
int gloop_sleep();

/* ---- graphics/gks_zoom.cpp: window zoom ---- */

constexpr int G_MAX_ZOOM = 1024;       /* largest magnification */
int gget_zoom();
float xZ_p(float x);
float yZ_p(float y);
int gzoom(int ind, int x, int y, int factor, int flag);
int gunzoom();
int greset_zoom();
/* Pixel replication of one image in place: the region of factor L around
 * (cx, cy) of a width x height image fills the image.  bpp is the bits
 * per pixel (32, 24, 16, 8, 4 or 1; others leave the image); the region's
 * corner is returned in x0, y0.  Returns 1 when replicated, else 0. */
int gzoom_replicate(unsigned char *data, int width, int height, int bytes_per_line, int bpp,
                    int cx, int cy, int factor, int *x0, int *y0);

#pragma GCC visibility pop

#endif
