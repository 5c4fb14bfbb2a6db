/* grd_seam.h - between the grid modules and the contour drawing (not
 * installed): the one wrap of a column across the seam of a grid whose
 * columns go round the circle (GRD_circle_columns gives how many do), the
 * one decision whether a row is a pole, and the guard that puts the
 * current map domain back (grd_tool.cpp). */
#ifndef GRD_SEAM_H
#define GRD_SEAM_H

#include "zemgrd.h"

/* The column col of a row of nx columns, turn of which go round the circle
 * (0: they do not; nx - 1 when the last repeats the first): col itself
 * inside the row, the column it is across the seam, -1 past an edge. */
int GRD_wrap_column(int col, int turn, int nx);

/* A column coordinate brought into such a row: one before the first is a
 * whole turn on, one a whole turn on or past a repeated last column a turn
 * back; others are kept (a coordinate between the last column and the
 * first stays there).  One a hair before the first column that would
 * round to a whole turn is the first column.  MISSING stays MISSING. */
float GRD_wrap_x(float gx, int turn, int nx);

/* The latitude of row `row` (0 the first stored, the northernmost) of a
 * latitude-longitude domain, from its centre and step.  A row that lies
 * within the rounding of stored latitudes of a pole is the pole: exactly
 * 90 or -90.  The calculus leaves such a row out, the plots place its
 * points on the pole and a value read at the pole is the row's. */
double GRD_row_lat(const Domain *dom, int row);

/* Keeps the current map domain while it lives and makes it current again
 * when it ends, however the scope is left. */
struct GRD_domain_guard {
    Domain saved;
    GRD_domain_guard() { MAP_get_domain(&saved); }
    ~GRD_domain_guard() { MAP_domain(&saved); }
    GRD_domain_guard(const GRD_domain_guard &) = delete;
    GRD_domain_guard &operator=(const GRD_domain_guard &) = delete;
};

#endif
