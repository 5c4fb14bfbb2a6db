/* gks.h - kernel types of the graphics kernel and its standard calls.
 * The records and enumerations every kernel module and its callers share:
 * points, rectangles, transforms, colours, text alignment, workstation
 * types; then the GKS-named operations on the one open workstation. */
#ifndef GKS_H
#define GKS_H

/* The X types the window device's calls name, declared as Xlib declares
 * them: a program including these headers gets no Xlib macros (None,
 * Status, True ...).  The library's sources that call Xlib include it
 * themselves, through gks_xlib.h. */
typedef unsigned long XID;
typedef XID Window;
typedef XID Pixmap;
typedef XID Colormap;
typedef struct _XDisplay Display;
typedef struct _XGC *GC;
typedef struct _XImage XImage;
typedef union _XEvent XEvent;

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* ---- Kernel scalar types ---- */

typedef int Gint;
typedef float Gfloat;
typedef char Gchar;
typedef char *Gconn_id;   /* what followed the device letter's first comma */

/* ---- Points and rectangles ---- */

struct Gpt { float x, y; };
struct Gint_pt { int x_coord, y_coord; };
/* A window, viewport or margins (note the member order). */
struct Glim { float x_min, x_max, y_min, y_max; };
/* Window and viewport of one normalization transform. */
struct Gtran { Glim win, vp; };
struct Grectangle { int x, y, width, height; };

enum Gcoord_unit { GMETER_UNIT = 0, GOTHER_UNIT = 1 };
struct Gdsp_size { Gcoord_unit coord_units; Gpt coord_size; Gint_pt ras_size; };

/* ---- Enumerations ---- */

enum Gclear_flag { GCOND = 0, GALWAYS = 1 };
enum Gfill_int_style { GHOLLOW = 0, GSOLID = 1, GPAT = 2, GHATCH = 3 };
/* Workstation types: the own window, a foreign window or pixmap, and the
 * file devices. */
enum Gws_type { WIN = 1, META = 3, PS = 4, HPGL = 5, PIX = 6 };
enum Gtext_hor { GNORMAL_HOR = 0, GLEFT_HOR = 1, GCENTER_HOR = 2, GRIGHT_HOR = 3 };
enum Gtext_ver { GNORMAL_VERT = 0, GTOP_VERT = 1, GCAP_VERT = 2, GHALF_VERT = 3,
                 GBASE_VERT = 4, GBOTTOM_VERT = 5 };
enum Gtext_path { GTP_RIGHT = 0, GTP_LEFT = 1, GTP_UP = 2, GTP_DOWN = 3 };

/* ---- Attribute records ---- */

struct Gcolr_rep { float red, green, blue; };
struct Gtext_align { Gtext_hor hor; Gtext_ver ver; };
struct Gfontprec { Gint font; Gint prec; };

/* ---- Kernel and workstation (gks_x11.cpp) ---- */

Gint gopen_gks(const Gchar *err_f, Gint mem);
Gint gclose_gks();
Gint gemergency_close_gks();
Gint gopen_ws(Gint ws_id, Gconn_id conn_id, Gint ws_type);
Gint gclose_ws(Gint ws_id);
Gint gactivate_ws(Gint ws_id);
Gint gdeactivate_ws(Gint ws_id);
Gint gclear_ws(Gint ws_id, Gclear_flag clear_flag);
Gint gcreate_seg(Gint seg_name);
Gint gclose_seg(Gint seg_name);
Gint gdel_seg(Gint seg_name);

/* ---- Transforms (gks_tran.cpp) ---- */

Gint gset_ws_win(Gint ws_id, const Glim *ws_win_lim);
Gint gset_ws_vp(Gint ws_id, const Glim *ws_vp_lim);
Gint gset_win(Gint tran_num, const Glim *win_lim);
Gint gset_vp(Gint tran_num, const Glim *vp_lim);
Gint gsel_norm_tran(Gint tran_num);
Gint ginq_norm_tran(Gint norm_tran, Gint *err_ind, Gtran *tran);
Gint ginq_cur_norm_tran_num(Gint *err_ind, Gint *norm_tran);
Gint ginq_disp_space_size(Gint ws_type, Gint *err_ind, Gdsp_size *dsp_size);

/* ---- Colours (gks_colr.cpp) ---- */

Gint gset_colr_rep(Gint ws_id, Gint colr_ind, const Gcolr_rep *colr_rep);

/* ---- Primitives and their attributes (gks_line, gks_fill, gks_mark, gks_text) ---- */

Gint gpolyline(Gint num_pt, const Gpt *array_pt);
Gint gset_line_colr_ind(Gint line_colr_ind);
Gint gset_linewidth(Gfloat linewidth);
Gint gset_linetype(Gint linetype);

Gint gfill_area(Gint num_pt, const Gpt *array_pt);
/* Several rings filled as one path by the non-zero winding rule: ring r
 * holds ring_pts[r] points of array_pt, after those of the rings before
 * it; a ring turning the other way cuts a hole. */
Gint gfill_area_set(Gint num_rings, const Gint *ring_pts, const Gpt *array_pt);
Gint gset_fill_colr_ind(Gint fill_colr_ind);
Gint gset_fill_int_style(Gfill_int_style fill_int_style);
Gint gset_fill_style_ind(Gint fill_style_ind);

Gint gpolymarker(Gint num_pt, const Gpt *array_pt);
Gint gset_marker_colr_ind(Gint marker_colr_ind);
Gint gset_marker_size(Gfloat marker_size);
Gint gset_marker_type(Gint markertype);
Gint gset_marker_width(Gfloat markwidth);

Gint gtext(const Gpt *text_pos, const Gchar *char_string);
Gint gset_fontprec(const Gfontprec *fontprec);
Gint gset_text_colr_ind(Gint text_colr_ind);
Gint gset_char_ht(Gfloat char_ht);
Gint gset_expan(Gfloat expansion);
Gint gset_text_width(Gfloat textwidth);
Gint gset_space(Gfloat space);
Gint gset_char_space(Gfloat space);
Gint gset_char_up_vec(const Gpt *char_up_vec);
Gint gset_text_align(const Gtext_align *text_align);
Gint ginq_text_align(Gint *err, Gtext_align *text_align);
Gint gset_text_path(Gtext_path text_path);

#pragma GCC visibility pop

#endif
