/* cont_cell.cpp - the contour cell engine: for one grid cell and one level,
 * where the level crosses the cell's sides (a corner on the level counted
 * on one side only), the contour segments (saddles resolved by the sum of
 * the crossing fractions) and the polygon of the band between the previous
 * level's segment and this one; the drawing step splits what jumps across
 * the edge of a world-spanning map.  The polygons are tables, a row per
 * case.  State: the cell's corners and the crossings of the current and
 * the previous level. */
#include "cont_int.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cont {

namespace {

/* Corners C0 (i, j), C1 (i+1, j), C2 (i, j+1), C3 (i+1, j+1). */
float cx[4], cy[4], cz[4];
/* Per side the fraction at which the level lies, or a code: -1 the level
 * is on the side's excluded corner, -2 outside its range, -3 a flat side. */
float dz[4];
int numsides = 0;                      /* sides crossed: 0, 2 or 4 */
/* 0-3 the crossed sides of the current level, 4-7 of the previous level
 * (-2 in entry 4: none computed yet, so nothing is drawn); -1 fills. */
int cross[8];
float total = 0, ptotal = 0;           /* saddle measure of this and the last computation */
/* 0-1 the current segment A, B; 10-11 the previous level's A', B'; 12-13
 * the previous saddle's second segment S1, S2. */
Gpt pt[14];
Gpt P[4];                              /* the crossing point of each side */
/* While the scan's drawing is merged: the keys of the points of pt and P
 * beside them, the cell sides each lies on (bit k: side k), and the
 * number of the level last computed (-1: no keys for its crossings). */
Key ptkey[14], Pkey[4];
unsigned char ptside[14], Pside[4];
int level_id = -1;
int con_off = 0;                       /* band whose attributes decide what is drawn */
bool draw_lines = true, draw_fills = false;   /* what compute_lines draws (set by the scan) */

constexpr float DZ_CORNER = -1, DZ_OUTSIDE = -2, DZ_FLAT = -3;
/* The sides a corner lies on: C0 bottom and left, C1 bottom and right,
 * C2 left and top, C3 top and right. */
constexpr unsigned char corner_sides[4] = {0x3, 0x9, 0x6, 0xC};

/* Sides: start and end corner, and the corner whose tie belongs to the
 * next side counter-clockwise. */
struct Side { int a, b, excluded; };
constexpr Side sides[4] = {{0, 1, 1}, {0, 2, 0}, {2, 3, 2}, {1, 3, 3}};

/* ---- Polygon tables ---- */

/* Points of a polygon: the current segment A, B, the previous A', B', the
 * previous saddle's S1, S2, the corners, the crossings of this level. */
enum Sym : unsigned char { A, B, Ap, Bp, S1, S2, C0, C1, C2, C3, P0, P1, P2, P3, END };
constexpr int POLY_MAX = 9;
using Poly = Sym[POLY_MAX];

/* Crossing pairs in the order the segment groups try them. */
enum Pair { P01, P02, P12, P03, P13, P23, NUM_PAIRS };
constexpr int pair_sides[NUM_PAIRS][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};

/* Previous level kinds: a saddle by its measure, one of the pairs, or
 * nothing that crossed. */
enum Prev { SAD_GE, SAD_LT, PR01, PR02, PR03, PR12, PR13, PR23, NONE, NUM_PREV };

/* Part of the cell below a level the previous level did not cross: the
 * first test's polygon when its corner lies below, else the second's when
 * its corner lies below (or on, `on`), else nothing, and for two pairs the
 * crossing list is emptied then. */
struct BelowRow {
    int corner1;
    Poly poly1;
    int corner2;
    bool on;
    Poly poly2;
    bool clear;
};
const BelowRow below[NUM_PAIRS] = {
    /* (0,1) */ {1, {A, B, C2, C3, C1, END}, 0, true,  {A, B, C0, END},         false},
    /* (0,2) */ {1, {A, B, C3, C1, END},     2, false, {A, B, C2, C0, END},     true},
    /* (1,2) */ {0, {A, B, C3, C1, C0, END}, 2, true,  {A, B, C2, END},         false},
    /* (0,3) */ {1, {A, B, C1, END},         0, true,  {A, B, C3, C2, C0, END}, false},
    /* (1,3) */ {0, {A, B, C1, C0, END},     3, false, {A, B, C3, C2, END},     true},
    /* (2,3) */ {2, {A, B, C1, C0, C2, END}, 3, true,  {A, B, C3, END},         false},
};

/* Part of the cell above the level of the crossings held, by their pair:
 * the same shape of tests, "above" for "below". */
const BelowRow above[NUM_PAIRS] = {
    /* (0,1) */ {1, {A, B, C2, C3, C1, END}, 0, true,  {A, B, C0, END},         false},
    /* (0,2) */ {2, {A, B, C2, C0, END},     1, false, {A, B, C3, C1, END},     false},
    /* (1,2) */ {0, {A, B, C3, C1, C0, END}, 2, true,  {A, B, C2, END},         false},
    /* (0,3) */ {1, {A, B, C1, END},         0, true,  {A, B, C3, C2, C0, END}, false},
    /* (1,3) */ {3, {A, B, C3, C2, END},     0, false, {A, B, C1, C0, END},     false},
    /* (2,3) */ {2, {A, B, C1, C0, C2, END}, 3, true,  {A, B, C3, END},         false},
};

/* The band between the previous level's segment A'-B' and the current
 * A-B, by previous kind and current pair; `first` is drawn on its own
 * just before the main polygon. */
struct Band { Poly first, main; };
const Band bands[8][NUM_PAIRS] = {
    /* previous saddle, ptotal >= 2 */ {
        /* (0,1) */ {{END}, {A, B, Ap, Bp, C3, S1, S2, END}},
        /* (0,2) */ {{END}, {A, B, C2, Bp, Ap, END}},
        /* (1,2) */ {{S1, S2, C1, END}, {A, B, Bp, Ap, END}},
        /* (0,3) */ {{Ap, Bp, C2, END}, {A, B, S1, S2, END}},
        /* (1,3) */ {{END}, {A, B, C1, Ap, Bp, END}},
        /* (2,3) */ {{END}, {A, B, S1, S2, C0, Ap, Bp, END}}},
    /* previous saddle, ptotal < 2 */ {
        /* (0,1) */ {{S1, S2, C3, END}, {A, B, Bp, Ap, END}},
        /* (0,2) */ {{END}, {A, B, C2, Bp, Ap, END}},
        /* (1,2) */ {{END}, {A, B, S1, S2, C1, Ap, Bp, END}},
        /* (0,3) */ {{END}, {A, B, S2, S1, C2, Bp, Ap, END}},
        /* (1,3) */ {{END}, {A, B, C1, Ap, Bp, END}},
        /* (2,3) */ {{Ap, Bp, C0, END}, {A, B, S2, S1, END}}},
    /* previous (0,1) */ {
        {{END}, {A, B, Bp, Ap, END}},
        {{END}, {A, B, C2, Bp, Ap, END}},
        {{END}, {A, B, C3, C1, Ap, Bp, END}},
        {{END}, {A, B, C3, C2, Bp, Ap, END}},
        {{END}, {A, B, C1, Ap, Bp, END}},
        {{END}, {A, B, C1, Ap, Bp, C2, END}}},
    /* previous (0,2) */ {
        {{END}, {A, B, C2, Bp, Ap, END}},
        {{END}, {A, B, Bp, Ap, END}},
        {{END}, {A, B, Bp, Ap, C0, END}},
        {{END}, {A, B, C3, Bp, Ap, END}},
        {{END}, {A, B, END}},            /* nothing visible */
        {{END}, {A, B, C1, Ap, Bp, END}}},
    /* previous (0,3) */ {
        {{END}, {A, B, C2, C3, Bp, Ap, END}},
        {{END}, {A, B, C3, Bp, Ap, END}},
        {{END}, {A, B, C3, Bp, Ap, C0, END}},
        {{END}, {A, B, Bp, Ap, END}},
        {{END}, {A, B, Bp, Ap, C0, END}},
        {{END}, {A, B, Bp, Ap, C0, C2, END}}},
    /* previous (1,2) */ {
        {{END}, {A, B, Ap, Bp, C3, C1, END}},
        {{END}, {A, B, Bp, Ap, C0, END}},
        {{END}, {A, B, Bp, Ap, END}},
        {{END}, {A, B, C3, Bp, Ap, C0, END}},
        {{END}, {A, B, C3, Bp, Ap, END}},
        {{END}, {A, B, C1, C0, Ap, Bp, END}}},
    /* previous (1,3) */ {
        {{END}, {A, B, Ap, Bp, C1, END}},
        {{END}, {A, B, Bp, Ap, C0, END}},
        {{END}, {A, B, C3, Bp, Ap, END}},
        {{END}, {A, B, Bp, Ap, C0, END}},
        {{END}, {A, B, Bp, Ap, END}},
        {{END}, {A, B, Bp, Ap, C2, END}}},
    /* previous (2,3) */ {
        {{END}, {A, B, C2, Ap, Bp, C1, END}},
        {{END}, {A, B, Ap, Bp, C1, END}},
        {{END}, {A, B, Ap, Bp, C1, C0, END}},
        {{END}, {A, B, Bp, Ap, C2, C0, END}},
        {{END}, {A, B, Bp, Ap, C2, END}},
        {{END}, {A, B, Bp, Ap, END}}},
};

/* Saddle cells (four crossings), below the level: which corners the level
 * joins decides the case, the previous level's kind the polygons. */
enum SaddleCase {
    JOIN03,  /* total >= 2, C0 below and not on side 0: C0 and C3 joined */
    CUT12,   /* total >= 2 otherwise: C1 and C2 cut off */
    CUT03,   /* total < 2, C2 above: C0 and C3 cut off */
    JOIN12,  /* total < 2 otherwise: C1 and C2 joined */
};
struct SaddleRow {
    SaddleCase c;
    Prev prev;                         /* NONE: any other */
    Poly first, second;
};
const SaddleRow saddle_rows[] = {
    {JOIN03, SAD_GE, {P1, P2, Bp, Ap, END},                 {P3, P0, S2, S1, END}},
    {JOIN03, SAD_LT, {P1, P2, S1, S2, P3, P0, Ap, Bp, END}, {END}},
    {JOIN03, PR23,   {P1, P2, Ap, Bp, P3, P0, C0, END},     {END}},
    {JOIN03, PR01,   {P1, P2, C3, P3, P0, Ap, Bp, END},     {END}},
    {JOIN03, NONE,   {P1, P2, C3, P3, P0, C0, END},         {END}},
    {CUT12,  SAD_GE, {P3, P0, S2, S1, END},                 {P1, P2, Bp, Ap, END}},
    {CUT12,  SAD_LT, {P3, P0, S2, S1, END},                 {P1, P2, Bp, Ap, END}},
    {CUT12,  PR03,   {P3, P0, Ap, Bp, END},                 {P1, P2, C2, END}},
    {CUT12,  PR12,   {P3, P0, C1, END},                     {P1, P2, Bp, Ap, END}},
    {CUT12,  NONE,   {P3, P0, C1, END},                     {P1, P2, C2, END}},
    {CUT03,  SAD_GE, {P2, P3, S2, S1, END},                 {P0, P1, Bp, Ap, END}},
    {CUT03,  SAD_LT, {P2, P3, S2, S1, END},                 {P0, P1, Bp, Ap, END}},
    {CUT03,  PR23,   {P2, P3, Bp, Ap, END},                 {P0, P1, C0, END}},
    {CUT03,  PR01,   {P2, P3, C3, END},                     {P0, P1, Bp, Ap, END}},
    {CUT03,  NONE,   {P2, P3, C3, END},                     {P0, P1, C0, END}},
    {JOIN12, SAD_LT, {P0, P1, Bp, Ap, END},                 {P2, P3, S2, S1, END}},
    {JOIN12, SAD_GE, {P0, P1, Ap, Bp, P2, P3, S1, S2, END}, {END}},
    {JOIN12, PR12,   {P0, P1, Ap, Bp, P2, P3, C1, END},     {END}},
    {JOIN12, PR03,   {P0, P1, C2, P2, P3, Bp, Ap, END},     {END}},
    {JOIN12, NONE,   {P0, P1, C2, P2, P3, C1, END},         {END}},
};

/* Part of a saddle cell above the level of the crossings held. */
struct AboveSaddle { SaddleCase c; Poly first, second; };
const AboveSaddle above_saddle[] = {
    {JOIN03, {P2, C3, P3, P0, C0, P1, END}, {END}},
    {CUT12,  {P2, C2, P1, END},             {P0, C1, P3, END}},
    {CUT03,  {P2, C3, P3, END},             {P0, C0, P1, END}},
    {JOIN12, {P2, P3, C1, P0, P1, C2, END}, {END}},
};

/* ---- Drawing ---- */

/* (the drawing step, below) */
bool band_drawn();
bool fill_splits(int num_pt, const Gpt *pts);
bool plain_segment(const Gpt *pts);

bool lines_on() { return draw_lines; }
bool fills_on() { return draw_fills; }

Gpt corner(int k) { return {cx[k], cy[k]}; }

/* Keeps the point of pt entry k with its key: from a crossing P, or
 * from another entry. */
void hold_cross(int k, int side)
{
    pt[k] = P[side];
    ptkey[k] = Pkey[side];
    ptside[k] = Pside[side];
}

void hold_copy(int k, int from)
{
    pt[k] = pt[from];
    ptkey[k] = ptkey[from];
    ptside[k] = ptside[from];
}

/* The key and sides of a point of the tables. */
Key key_of(Sym s, unsigned char *sides)
{
    switch (s) {
    case A: *sides = ptside[0]; return ptkey[0];
    case B: *sides = ptside[1]; return ptkey[1];
    case Ap: *sides = ptside[10]; return ptkey[10];
    case Bp: *sides = ptside[11]; return ptkey[11];
    case S1: *sides = ptside[12]; return ptkey[12];
    case S2: *sides = ptside[13]; return ptkey[13];
    case C0: case C1: case C2: case C3: *sides = corner_sides[s - C0]; return merge_corner(s - C0);
    default: *sides = Pside[s - P0]; return Pkey[s - P0];
    }
}

Gpt point_of(Sym s)
{
    switch (s) {
    case A: return pt[0];
    case B: return pt[1];
    case Ap: return pt[10];
    case Bp: return pt[11];
    case S1: return pt[12];
    case S2: return pt[13];
    case C0: case C1: case C2: case C3: return corner(s - C0);
    default: return P[s - P0];
    }
}

/* Fills a polygon of the table, closed by a copy of its first point.  A
 * polygon without area (its points on one line, where a level meets a
 * corner or an edge) covers nothing, and its outline would draw a line
 * in the band's colour over the next band: it is not drawn. */
void draw_poly(const Poly &poly)
{
    Gpt pts[POLY_MAX + 1];
    int n = 0;
    while (n < POLY_MAX && poly[n] != END) {
        pts[n] = point_of(poly[n]);
        n++;
    }
    pts[n] = pts[0];
    double twice_area = 0;
    for (int k = 0; k < n; k++)
        twice_area += static_cast<double>(pts[k].x) * pts[k + 1].y - static_cast<double>(pts[k + 1].x) * pts[k].y;
    if (n < 3 || twice_area == 0) return;
    if (merging()) {
        /* Merged, turning counter-clockwise so that the edge two pieces
         * share runs opposite ways in them; drawn at once when a point has
         * no key or the polygon is split at a map's edge. */
        Key keys[POLY_MAX];
        unsigned char sides[POLY_MAX];
        bool keyed = true;
        for (int k = 0; k < n; k++) {
            int m = twice_area > 0 ? k : n - 1 - k;
            keys[k] = key_of(poly[m], &sides[k]);
            keyed = keyed && keys[k] != NO_KEY;
        }
        if (!band_drawn()) return;
        if (keyed && !fill_splits(n + 1, pts)) {
            if (twice_area < 0) std::reverse(pts, pts + n);
            merge_piece(n, pts, keys, sides);
            return;
        }
        merge_apply();
    }
    CONT_draw_lines(PLOT_fcont, n + 1, pts);
}

/* A segment: merged into its level's lines, or drawn at once (a point
 * without a key, a segment across a map's edge); seg may be shifted in
 * place by the drawing, as CONT_draw_lines shifts it. */
void line_out(Gpt *seg, Key ka, Key kb)
{
    if (merging()) {
        if (!band_drawn()) return;
        if (ka != NO_KEY && kb != NO_KEY && plain_segment(seg)) {
            merge_segment(seg[0], seg[1], ka, kb);
            return;
        }
        merge_apply();
    }
    CONT_draw_lines(PLOT_lcont, 2, seg);
}

void draw_segment(Gpt a, Gpt b, Key ka, Key kb)
{
    Gpt seg[2] = {a, b};
    line_out(seg, ka, kb);
}

bool pair_is(int k) { return numsides == 2 && cross[0] == pair_sides[k][0] && cross[1] == pair_sides[k][1]; }

Prev prev_kind()
{
    if (cross[4] == 0 && cross[5] == 1 && cross[6] == 2) return ptotal >= 2 ? SAD_GE : SAD_LT;
    static const struct { int a, b; Prev kind; } pairs[] = {
        {0, 1, PR01}, {0, 2, PR02}, {0, 3, PR03}, {1, 2, PR12}, {1, 3, PR13}, {2, 3, PR23},
    };
    for (const auto &p : pairs)
        if (cross[4] == p.a && cross[5] == p.b) return p.kind;
    return NONE;
}

/* The fill of a crossing pair, built before its segment is drawn. */
void pair_fill(int k, float level)
{
    if (cross[4] < 0) {
        const BelowRow &r = below[k];
        bool draw = cross[4] == -1;
        if (cz[r.corner1] < level) {
            if (draw) draw_poly(r.poly1);
        } else if (cz[r.corner2] < level || (r.on && cz[r.corner2] == level)) {
            if (draw) draw_poly(r.poly2);
        } else if (r.clear) {
            /* A diagonal through two corners on the level with nothing
             * below it bounds no band.  Also when this is the first level
             * computed (explicit levels, a cut-off): kept, it made the next
             * band fill one side of the diagonal only. */
            for (int i = 0; i < 4; i++) cross[i] = -1;
        }
        return;
    }
    Prev prev = prev_kind();
    if (prev == NONE) return;
    static const int row_of[NUM_PREV] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    const Band &band = bands[row_of[prev]][k];
    if (band.first[0] != END) draw_poly(band.first);
    draw_poly(band.main);
}

SaddleCase saddle_case(float level, bool from_above)
{
    if (total >= 2) {
        /* C0 on the level (its fraction 0) is not joined: tested on the
         * value, as a fraction rounded to 0 is no tie */
        bool c0 = from_above ? cz[0] >= level : cz[0] < level;
        return c0 && cz[0] != level ? JOIN03 : CUT12;
    }
    bool c2 = from_above ? level >= cz[2] : cz[2] > level;
    return c2 ? CUT03 : JOIN12;
}

void saddle(float level)
{
    if (fills_on() && cross[4] != -2) {
        SaddleCase c = saddle_case(level, false);
        Prev prev = cross[4] == -1 ? NONE : prev_kind();
        /* the row of the previous kind, else the case's row for any other */
        const SaddleRow *row = nullptr;
        for (const SaddleRow &r : saddle_rows)
            if (r.c == c && r.prev == prev) row = &r;
        if (!row)
            for (const SaddleRow &r : saddle_rows)
                if (r.c == c && r.prev == NONE) row = &r;
        if (row) {
            draw_poly(row->first);
            if (row->second[0] != END) draw_poly(row->second);
        }
    }
    bool joined = total >= 2;
    if (lines_on() && cross[4] >= -1) {
        if (joined) {
            draw_segment(P[3], P[0], Pkey[3], Pkey[0]);
            draw_segment(P[2], P[1], Pkey[2], Pkey[1]);
        } else {
            draw_segment(P[2], P[3], Pkey[2], Pkey[3]);
            draw_segment(P[0], P[1], Pkey[0], Pkey[1]);
        }
    }
    /* kept for the next level, whatever the drawing shifted */
    hold_cross(0, joined ? 1 : 0);
    hold_cross(1, joined ? 2 : 1);
    hold_cross(12, joined ? 3 : 2);
    hold_cross(13, joined ? 0 : 3);
}

/* The level lies on the side: tested on the values, not on the rounded
 * fraction, which comes out as 1 for a level just beyond a corner when
 * the other corner is many orders of magnitude away, and so made a side
 * crossed that is not. */
bool within(float level, float za, float zb)
{
    return za < zb ? za <= level && level <= zb : zb <= level && level <= za;
}

void crossing_points()
{
    for (int k = 0; k < 4; k++)
        if (dz[k] >= 0) {
            const Side &s = sides[k];
            int_xy(&P[k], cx[s.a], cy[s.a], cx[s.b], cy[s.b], dz[k]);
            /* A crossing at a corner is that corner: the neighbour may
             * count the tie on its other side, or use the corner itself. */
            if (level_id < 0) {
                Pkey[k] = NO_KEY;
            } else if (dz[k] == 0 || dz[k] == 1) {
                int c = dz[k] == 0 ? s.a : s.b;
                Pkey[k] = merge_corner(c);
                Pside[k] = corner_sides[c];
            } else {
                Pkey[k] = merge_crossing(k, level_id);
                Pside[k] = static_cast<unsigned char>(1 << k);
            }
        }
}

} // namespace

void cell_start(const float x[4], const float y[4], const float z[4])
{
    for (int k = 0; k < 4; k++) {
        cx[k] = x[k];
        cy[k] = y[k];
        cz[k] = z[k];
        cross[k] = -1;
        cross[k + 4] = -2;
    }
    numsides = 0;
}

void cell_next_band()
{
    for (int k = 0; k < 4; k++) cross[k + 4] = cross[k];
    hold_copy(10, 0);
    hold_copy(11, 1);
}

void set_band(int off) { con_off = off; }

void set_draw(bool lines, bool fills)
{
    draw_lines = lines;
    draw_fills = fills;
}

int compute_dz(float level)
{
    level_id = merging() ? merge_level(level) : -1;
    numsides = 0;
    for (int k = 0; k < 4; k++) {
        const Side &s = sides[k];
        float za = cz[s.a], zb = cz[s.b];
        if (zb == za) {
            dz[k] = DZ_FLAT;
            continue;
        }
        float f = (level - za) / (zb - za);
        if (cz[s.excluded] == level) dz[k] = DZ_CORNER;
        else if (!within(level, za, zb)) dz[k] = DZ_OUTSIDE;
        else dz[k] = f;
        if (dz[k] >= 0) numsides++;
    }
    /* Three crossings: the level passes through a corner; the crossing at
     * that corner is left out.  The corner is on the level itself: a
     * fraction of 0 or 1 may also be a crossing next to a corner many
     * orders of magnitude away, rounded onto it, which must stay. */
    auto at_corner = [level](int k) {
        return (k == 0 && dz[0] == 0 && cz[0] == level) || (k == 1 && dz[1] == 1 && cz[2] == level) ||
               (k == 2 && dz[2] == 0 && cz[2] == level) || (k == 3 && dz[3] == 1 && cz[3] == level);
    };
    int n = 0;
    for (int k = 0; k < 4; k++)
        if (dz[k] >= 0 && !(numsides == 3 && at_corner(k))) cross[n++] = k;
    for (int k = n; k < 4; k++) cross[k] = -1;
    ptotal = total;
    total = (2 - dz[2] - dz[3]) + (dz[0] + dz[1]);
    if (numsides == 3) {
        numsides = 2;
        cross[2] = -1;
    }
    if (numsides == 1) {
        numsides = 0;
        cross[0] = -1;
    }
    if (numsides == 2 && cross[1] < 0) numsides = 0;
    return 0;
}

int compute_lines(float level)
{
    crossing_points();
    bool lines = lines_on() && cross[4] >= -1;
    auto pair = [level](int k) {
        hold_cross(0, pair_sides[k][0]);
        hold_cross(1, pair_sides[k][1]);
        if (fills_on()) pair_fill(k, level);
        if (lines_on() && cross[4] >= -1) line_out(pt, ptkey[0], ptkey[1]);
    };
    /* a cell edge lying on the level */
    auto edge = [level, lines](int side, int corner, int c1, int c2) {
        if (lines && dz[side] == DZ_FLAT && cz[corner] == level) {
            bool keyed = merging();
            draw_segment(cont::corner(c1), cont::corner(c2), keyed ? merge_corner(c1) : NO_KEY,
                         keyed ? merge_corner(c2) : NO_KEY);
        }
    };
    edge(0, 0, 0, 1);
    if (pair_is(P01)) pair(P01);
    else edge(1, 0, 0, 2);
    if (pair_is(P02)) pair(P02);
    else if (pair_is(P12)) pair(P12);
    else edge(2, 2, 2, 3);
    if (pair_is(P03)) pair(P03);
    else if (pair_is(P13)) pair(P13);
    else if (pair_is(P23)) pair(P23);
    else edge(3, 3, 1, 3);
    if (numsides == 4) saddle(level);
    return 0;
}

void fill_above(float level)
{
    crossing_points();
    if (numsides == 4) {
        SaddleCase c = saddle_case(level, true);
        for (const AboveSaddle &r : above_saddle)
            if (r.c == c) {
                draw_poly(r.first);
                if (r.second[0] != END) draw_poly(r.second);
            }
        return;
    }
    for (int k = 0; k < NUM_PAIRS; k++) {
        if (!pair_is(k)) continue;
        hold_cross(0, pair_sides[k][0]);
        hold_cross(1, pair_sides[k][1]);
        const BelowRow &r = above[k];
        if (cz[r.corner1] > level) draw_poly(r.poly1);
        else if (cz[r.corner2] > level || (r.on && cz[r.corner2] == level)) draw_poly(r.poly2);
        return;
    }
}

void fill_cell()
{
    static const Poly whole = {C0, C1, C3, C2, END};
    /* Most cells of a fine grid lie wholly in one band: merged without
     * the tables, when the cell turns counter-clockwise as drawn. */
    if (merging()) {
        Gpt q[5] = {corner(0), corner(1), corner(3), corner(2), corner(0)};
        double twice_area = 0;
        for (int k = 0; k < 4; k++)
            twice_area += static_cast<double>(q[k].x) * q[k + 1].y - static_cast<double>(q[k + 1].x) * q[k].y;
        if (twice_area > 0 && !fill_splits(5, q)) {
            if (band_drawn()) merge_whole(q);
            return;
        }
    }
    draw_poly(whole);
}

void print_state(const char *tag, float level)
{
    std::printf("%s%f side: %.2f %.2f %.2f %.2f nside: %d cross: %d %d %d %d tside: %.2f\n", tag,
                static_cast<double>(level), static_cast<double>(dz[2]), static_cast<double>(dz[3]),
                static_cast<double>(dz[0]), static_cast<double>(dz[1]), numsides, cross[0], cross[1], cross[2],
                cross[3], static_cast<double>(total));
}

int label_sides(float level, int list[4], Gpt pts[4])
{
    float f[4];
    int n = 0;
    for (int k = 0; k < 4; k++) {
        const Side &s = sides[k];
        float za = cz[s.a], zb = cz[s.b];
        if (zb == za) continue;
        f[k] = (level - za) / (zb - za);
        /* the tie at the excluded corner, tested on the fraction */
        bool tie = (k == 0 || k == 3) ? f[k] == 1 : f[k] == 0;
        if (!tie && within(level, za, zb)) list[n++] = k;
    }
    for (int m = 0; m < n; m++) {
        const Side &s = sides[list[m]];
        int_xy(&pts[m], cx[s.a], cy[s.a], cx[s.b], cy[s.b], f[list[m]]);
    }
    return n;
}

bool label_crossing(float level, int *a, int *b, Gpt *pa, Gpt *pb)
{
    int list[4];
    Gpt pts[4];
    if (label_sides(level, list, pts) < 2) return false;
    *a = list[0];
    *b = list[1];
    *pa = pts[0];
    *pb = pts[1];
    return true;
}

/* ---- Crossing points and the drawing step ---- */

namespace {

constexpr float LATLON_WRAP = 360;
constexpr float MERC_WRAP = 400.31555892808814f;   /* 2 pi times the earth radius 63.7122 */
constexpr float MERC_EDGE = 200.16029273816693f;
constexpr float MOLL_WIDTH = 254.852f;             /* the Mollweide ellipse's full width at the equator */
constexpr float MOLL_HALF = 127.426f;
constexpr float MOLL_RADIUS = 63.713f;
constexpr float JUMP = 50;                         /* a step this wide in x crosses the map's edge */
constexpr float MOLL_JUMP = 10;

float moll_width(float y, float full)
{
    float r = 1 - (y / MOLL_RADIUS) * (y / MOLL_RADIUS);
    return r > 0 ? full * std::sqrt(r) : 0.0f;
}

bool finite_points(int n, const Gpt *pts)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return false;
    return true;
}

/* Whether a point lies past the edge of a map whose x wraps (latitude-
 * longitude and Mercator): a crossing in the cell that closes a global
 * grid's seam on a map whose edge the seam is lands just off one side. */
bool past_edge(const Gpt &p, int proj)
{
    if (proj != PROJ_latlon && proj != PROJ_merc) return false;
    float lo = st.x_min, hi = st.x_max;
    if (st.x_min == MISSING) {
        lo = proj == PROJ_latlon ? -180.0f : -MERC_EDGE;
        hi = -lo;
    }
    return p.x < lo || p.x > hi;
}

/* A polygon that jumps across the map's edge, or reaches past it. */
bool needs_split(int num_pt, const Gpt *pts, int proj)
{
    if (proj != PROJ_latlon && proj != PROJ_merc && proj != PROJ_lamb && proj != PROJ_moll) return false;
    float jump = proj == PROJ_moll ? MOLL_JUMP : JUMP;
    for (int i = 0; i < num_pt; i++) {
        if (i > 0 && std::fabs(pts[i].x - pts[i - 1].x) > jump) return true;
        if (past_edge(pts[i], proj)) return true;
    }
    return false;
}

void fill_split(int num_pt, Gpt *pts, int proj, float W)
{
    if (!needs_split(num_pt, pts, proj)) {
        gfill_area(num_pt, pts);
        return;
    }
    if (proj == PROJ_lamb) return;
    if (proj == PROJ_moll) {
        for (int i = 0; i < num_pt; i++)
            if (pts[i].x < 0) pts[i].x += 2 * moll_width(pts[i].y, MOLL_HALF);
        gfill_area(num_pt, pts);
        for (int i = 0; i < num_pt; i++) pts[i].x -= 2 * moll_width(pts[i].y, MOLL_HALF);
        gfill_area(num_pt, pts);
        return;
    }
    for (int i = 0; i < num_pt; i++)
        if (pts[i].x < -150) pts[i].x += W;
    gfill_area(num_pt, pts);
    for (int i = 0; i < num_pt; i++)
        if (pts[i].x > 150) pts[i].x -= W;
    gfill_area(num_pt, pts);
}

/* The segment crosses the map's edge or reaches past it (drawn in two
 * parts, a turn apart) or jumps across a map that is not wrapped (not
 * drawn). */
bool segment_wraps(const Gpt *pts, int proj)
{
    float x0 = pts[0].x, x1 = pts[1].x, d = x1 - x0;
    if (proj == PROJ_latlon || proj == PROJ_merc)
        return d < -JUMP || d > JUMP || past_edge(pts[0], proj) || past_edge(pts[1], proj);
    if (proj == PROJ_lamb) return !(std::fabs(d) < JUMP);
    if (proj == PROJ_moll) return (x1 > 0 && 0 > x0 && d > MOLL_JUMP) || (x1 < 0 && 0 < x0 && -d > MOLL_JUMP);
    return false;
}

bool band_drawn() { return con_off >= 0 && con_off <= MAX_LEVELS && st.fill_attrib[con_off].color != CLR_none; }

bool fill_splits(int num_pt, const Gpt *pts) { return !finite_points(num_pt, pts) || needs_split(num_pt, pts, MAP_get_proj()); }

bool plain_segment(const Gpt *pts) { return finite_points(2, pts) && !segment_wraps(pts, MAP_get_proj()); }

void line2(Gpt *pts, float x0, float y0, float x1, float y1)
{
    pts[0] = {x0, y0};
    pts[1] = {x1, y1};
    gpolyline(2, pts);
}

void segment(Gpt *pts, int proj, float W)
{
    float x0 = pts[0].x, y0 = pts[0].y, x1 = pts[1].x, y1 = pts[1].y, d = x1 - x0;
    if (proj == PROJ_latlon || proj == PROJ_merc) {
        if (d < -JUMP) {
            line2(pts, x0, y0, x1 + W, y1);
            line2(pts, x0 - W, y0, x1, y1);
        } else if (d > JUMP) {
            line2(pts, x0, y0, x1 - W, y1);
            line2(pts, x0 + W, y0, x1, y1);
        } else if (past_edge(pts[0], proj) || past_edge(pts[1], proj)) {
            /* drawn where it is and a turn over, where it lies on the map */
            const float turn = std::min(x0, x1) < 0 ? W : -W;
            line2(pts, x0, y0, x1, y1);
            line2(pts, x0 + turn, y0, x1 + turn, y1);
        } else {
            gpolyline(2, pts);
        }
    } else if (proj == PROJ_lamb) {
        if (std::fabs(d) < JUMP) gpolyline(2, pts);
    } else if (proj == PROJ_moll) {
        float V = moll_width(y0, MOLL_WIDTH);
        if (x1 > 0 && 0 > x0 && d > MOLL_JUMP) {
            line2(pts, x0 + V, y0, x1, y1);
            line2(pts, x0, y0, x1 - V, y1);
        } else if (x1 < 0 && 0 < x0 && -d > MOLL_JUMP) {
            line2(pts, x0, y0, x1 + V, y1);
            line2(pts, x0 - V, y0, x1, y1);
        } else {
            gpolyline(2, pts);
        }
    } else {
        gpolyline(2, pts);
    }
}

} // namespace

int int_xy(Gpt *pt_out, float x1, float y1, float x2, float y2, float d)
{
    int proj = MAP_get_proj();
    if (proj == PROJ_latlon || proj == PROJ_merc) {
        float W = proj == PROJ_latlon ? LATLON_WRAP : MERC_WRAP;
        if (x1 - x2 < -JUMP) x1 += W;
        if (x1 - x2 > JUMP) x1 -= W;
    } else if (proj == PROJ_moll) {
        if (x1 < 0 && 0 < x2 && x2 - x1 > MOLL_JUMP) x1 += moll_width(y1, MOLL_WIDTH);
        if (x2 < 0 && 0 < x1 && x1 - x2 > MOLL_JUMP) x2 += moll_width(y2, MOLL_WIDTH);
    }
    pt_out->x = (x2 - x1) * d + x1;
    pt_out->y = (y2 - y1) * d + y1;
    return 0;
}

int CONT_draw_lines(int type, int num_pt, Gpt *pts)
{
    if (!band_drawn()) return -1;
    /* no NaN or infinity is handed to the kernel */
    if (!pts || num_pt < 2 || !finite_points(num_pt, pts)) return -1;
    int proj = MAP_get_proj();
    float W = proj == PROJ_latlon ? LATLON_WRAP : proj == PROJ_merc ? MERC_WRAP : 0.0f;
    if (type == PLOT_fcont || type == PLOT_bcont) fill_split(num_pt, pts, proj, W);
    if (type == PLOT_lcont || type == PLOT_bcont) segment(pts, proj, W);
    return 0;
}

} // namespace cont
