/* cont_int.h - inside the contouring module: the settings and levels that
 * cont.cpp keeps and the engine (cont_cell.cpp), the drawing passes
 * (cont_draw.cpp) and the plot entries (cont_plot.cpp) read, and the
 * engine's calls.  Only the module's own files include it. */
#ifndef CONT_INT_H
#define CONT_INT_H

#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cont {

constexpr int MAX_LEVELS = 256;        /* explicit levels and band entries */
constexpr int LABEL_LEN = 10;          /* a level's text: 9 characters and the end */
constexpr int NUM_FORM_LEN = 10;       /* the '%' format item: 9 characters */
constexpr int FORMAT_LEN = 100;        /* the variable's format: 99 characters */
constexpr int MAX_VARS = 60;           /* per-variable memory, one per request entry */
/* More levels than a cell may span: also the most levels a plot gets, so
 * no cell walks more than this many. */
constexpr int MAX_CELL_LEVELS = 10000;
constexpr float LAST_INTERVAL = 1000000;   /* band width above the last explicit level */

/* The module's settings; `CONT_init` resets those its comment marks "init". */
struct Settings {
    int cont_type = MISSING;           /* init: 12 lines, 15 fill, 16 fill and lines, 17 values */
    int dash = 0;                      /* init: 1 all lines dashed, -1 those below the base (or 0) */
    float intrvl = MISSING;            /* init: MISSING unset, 0 or less automatic */
    float base = MISSING;              /* init: level lattice origin, MISSING means 0 */
    float cbase = MISSING;             /* base of the band colours: base, else conlo */
    float grid_min = MISSING, grid_max = MISSING;   /* init: data range of the levels */
    float bar_min = MISSING, bar_max = MISSING;     /* colour-bar range when it differs */
    float min_cut = MISSING, max_cut = MISSING;     /* init: values outside are not drawn */
    float conlo = MISSING, conhi = MISSING;         /* lowest level, one interval above the top */
    int num_cont = MISSING;            /* levels (or explicit levels) */
    /* More bands than colours: the bands from spread_lo take the colours
     * in order, neighbours sharing one, rather than cycling through them
     * again (0: the colours cycle from the colour base) */
    int spread_num = 0;                /* init: bands spread over the colours */
    float spread_lo = MISSING;         /* lower level of the lowest of them */
    int levels_state = 0;              /* 0 not fixed yet, 1 fixed, -1 none usable (warned) */
    float cont_value[MAX_LEVELS + 1] = {MISSING};   /* init entry 0: explicit levels, MISSING-ended */
    char cont_label[MAX_LEVELS][LABEL_LEN] = {};    /* init: texts of the levels */
    Gattribs fill_attrib[MAX_LEVELS + 1] = {};      /* band attributes; colour -2 ends a list */
    int color_num = MISSING;           /* band entries in use: the colour cycle */
    int color_fill_set = 0;            /* init 0: 1 once the band colours were chosen */
    int fill_pat = MISSING;            /* init: pattern forced on every band */
    float scale = 1;                   /* init: label and value text size factor */
    int label_skip = 2;                /* init: label every label_skip-th level, 0 none */
    int ext_radius = 2;                /* init: half-width of the high/low window (grown on large grids), 0 none */
    int x_label_space = MISSING, y_label_space = MISSING;   /* init: label columns and rows */
    int over = 0;                      /* init: which column and row carry labels */
    int rot_label = 0;                 /* labels on north-south crossings turned */
    int max_line_fact = -2;            /* cell limit: negative times the colours, else itself */
    int x_skip = 1, y_skip = 1;        /* init: printed values every x_skip-th column, row */
    float x_off = 0, y_off = 0;        /* printed-value offset in map heights */
    char num_form[NUM_FORM_LEN] = "";  /* init: printf format of printed values */
    char format[FORMAT_LEN] = "";      /* init: the variable's format */
    int draw_grid = 0;                 /* cell outlines drawn with the labels */
    int mapcon = 0;                    /* map background before the contours */
    int plt_bar = 0;                   /* colour bar: above 0 drawn, 0 none, -2 refused */
    int cont_types[MAX_VARS] = {};     /* per-variable memory of the first frame */
    float intrvls[MAX_VARS] = {};
    int dashs[MAX_VARS] = {};
    float bases[MAX_VARS] = {};
    float *grdx = nullptr, *grdy = nullptr;   /* grid point positions when projected */
    bool own_xy = false;               /* the position arrays are the module's to free */
    float x_min = MISSING, x_max = 0;  /* x range of the fill split test, MISSING none */
    float vert_size = 0;               /* plot height in drawing units */
    Glim bar_lim = {0, 0, 0, 0};       /* the last colour bar drawn */
    float bar_inc = 0;                 /* and its box width */
};

extern Settings st;

inline bool is_set(float v) { return v != MISSING; }
inline bool is_set(int v) { return v != MISSING; }
inline bool explicit_levels() { return st.cont_value[0] != MISSING; }
/* A grid value that can be contoured: present and a finite number
 * (inline: the scan asks it four times a cell). */
inline bool present(float v) { return v != MISSING && std::isfinite(v); }

/* A resource read as a finite number into *val: false, the value kept,
 * when the resource is not set or is no usable number (with a warning
 * naming func). */
bool resource_number(const char *func, const char *name, float *val);

/* One item of resource con_base: kind '>' a lower cut-off that is also
 * the base, '<' an upper cut-off, 0 the base. */
struct BaseItem {
    char kind;
    float value;
};
/* The items of con_base in order; an item that is not one whole number
 * after its kind is named (under func, with where the resource came
 * from) and left out. */
std::vector<BaseItem> con_base_items(const char *func);

/* CONT_format_decode_type with the place of the format for its messages
 * (" (zem.cfg line 4)" for resource plot_format, else empty). */
int format_decode(const char *format, const std::string &note);

/* The level lattice of a data range: with base b (MISSING: 0) and
 * interval I the lowest level at or below min, the level one interval
 * above max, and the count.  LAT_MANY: more than MAX_CELL_LEVELS levels;
 * LAT_BAD: no finite levels that hold the range (a base so far away that
 * the levels are lost to rounding). */
struct Lattice {
    float conlo, conhi;
    int num;
};
enum { LAT_OK = 0, LAT_MANY = 1, LAT_BAD = 2 };
int lattice(float max, float min, float base, float intrvl, Lattice *out);
/* The interval of a data range with no usable one given: one band per
 * band colour. */
float automatic_interval(float max, float min);

/* The band index of level lo with colour base b and interval I, reduced
 * into 0 .. color_num-1; with the bands spread over the colours, the
 * colour of its place among them. */
int band_of(float lo, float b, float I);
/* The band entry of the k-th band above the band of level lo (the scan's
 * and the bar's bands, k from 0). */
int band_entry(float lo, int k);

/* ---- The cell engine (cont_cell.cpp) ---- */

/* One cell: corners C0 (i, j), C1 (i+1, j), C2 (i, j+1), C3 (i+1, j+1)
 * in plot coordinates with their values; the crossing state is reset. */
void cell_start(const float x[4], const float y[4], const float z[4]);
/* Before each band: the current crossing becomes the previous one. */
void cell_next_band();
/* The band whose attribute entry decides whether anything is drawn, and
 * what compute_lines draws: segments, band polygons or both. */
void set_band(int con_off);
void set_draw(bool lines, bool fills);
int compute_dz(float level);
int compute_lines(float level);
/* Fills the part of the cell above the level last crossed, or the whole. */
void fill_above(float level);
void fill_cell();
/* Debug trace of the crossing state (the "gridloc" cell). */
void print_state(const char *tag, float level);
/* The crossing of a level for the labels: ties tested on the fraction,
 * three crossings counting as the first two.  The first two crossed
 * sides and their points; false when fewer than two. */
bool label_crossing(float level, int *a, int *b, Gpt *pa, Gpt *pb);
/* The same crossing, every side listed in side order with its point;
 * the count. */
int label_sides(float level, int list[4], Gpt pts[4]);

int int_xy(Gpt *pt, float x1, float y1, float x2, float y2, float d);

/* ---- The scan's drawing as whole paths (cont_merge.cpp) ---- */

/* A point's place in the grid: a grid point (a cell's corner), or a
 * level's crossing of a grid edge.  NO_KEY: a point without one. */
using Key = std::uint64_t;
constexpr Key NO_KEY = ~Key(0);
/* Starts collecting the scan of a grid nx points wide whose crossings lie
 * on the given levels; apply(band) sets a band's attributes before its
 * output.  With seam, each row ends with the cell between the last
 * column and the first, which meets the row's first cell.  Until
 * merge_end, the engine hands the pieces and segments of every cell to
 * the collection instead of drawing them (those it must draw at once,
 * such as a fill split at a map's edge, it draws with the band's
 * attributes). */
void merge_begin(long nx, bool seam, std::vector<float> levels, std::function<void(int)> apply);
bool merging();
/* The cell (i, j) whose pieces come next; called for every cell in the
 * scan's order, also those it skips. */
void merge_cell(int i, int j);
/* The band of the pieces that come next. */
void merge_band(int band);
/* A level's number among the scan's levels, -1 when it is not one. */
int merge_level(float level);
/* Keys of the current cell's corner c and of the crossing of its side at
 * a level's number. */
Key merge_corner(int c);
Key merge_crossing(int side, int level_id);
/* Sets the current band's attributes (for a drawing made at once). */
void merge_apply();
/* A piece of the current band: n points turning counter-clockwise (not
 * closed), their keys, and per point the cell sides it lies on (bit k:
 * side k). */
void merge_piece(int n, const Gpt *pts, const Key *keys, const unsigned char *sides);
/* The whole current cell in the current band: its corners C0, C1, C3,
 * C2 (counter-clockwise). */
void merge_whole(const Gpt corners[4]);
/* A contour segment of the current band between the points of two keys. */
void merge_segment(Gpt a, Gpt b, Key ka, Key kb);
/* Draws what was collected, band by band upward: each band's fill as one
 * set of rings, its lines as polylines; ends the collection. */
void merge_end();
/* ---- Highs and lows (cont_extrema.cpp) ---- */

/* A high or a low at point (i, j), j counted from the south. */
struct Extremum {
    bool high;
    int i, j;
    float value;
};
/* The highs and lows of a grid of nx by ny values stored with the
 * northernmost row first: a point, or a plateau of equal points, larger
 * (smaller) than every other present point of the whole windows of radius
 * R around it, each window missing one point at the most and no point of
 * the plateau's value in them left out; a plateau counts once, at its
 * member nearest its middle.  Values outside the cuts (MISSING: none) are
 * neither.  In the order of their first points, rows from the north. */
std::vector<Extremum> find_extrema(const float *grid, int nx, int ny, int R, float min_cut, float max_cut);

/* type 12 a segment pts[0]-pts[1], 15 a closed polygon, 16 both; -1 and
 * nothing when the band's colour is -1.  Points may be shifted by the
 * wrap width of world-spanning maps. */
int CONT_draw_lines(int type, int num_pt, Gpt *pts);

} // namespace cont

#endif
