/* grd_tool.cpp - grid records: the value array of a GRD_report.
 * GRD_alloc gives a record its nx * ny floats, GRD_free releases them.
 * The module keeps no state. */
#include "zemgrd.h"

#include <climits>
#include <cstdlib>

/* Allocates domain.nx * domain.ny floats for the record; an array it
 * already holds is not released (the grid reader releases it first). */
int GRD_alloc(GRD_report *grid)
{
    if (!grid) return 0;
    const long long nx = grid->domain.nx, ny = grid->domain.ny;
    /* a missing or negative size would reach malloc as a huge request */
    if (nx < 1 || ny < 1 || nx * ny > INT_MAX / (long long)sizeof(float)) {
        MESS_print(M_warn, "GRD_alloc: Bad grid size %lld by %lld\n", nx, ny);
        grid->grid = nullptr;
        return 0;
    }
    grid->grid = static_cast<float *>(std::malloc(static_cast<size_t>(nx * ny) * sizeof(float)));
    if (!grid->grid) {
        MESS_print(M_warn, "GRD_alloc: No memory for grid field\n");
        return 0;
    }
    return 1;
}

/* Releases the values, marks the record empty and resets its domain. */
int GRD_free(GRD_report *grid)
{
    if (!grid) return 0;
    std::free(grid->grid);
    grid->grid = nullptr;
    grid->source = 0;
    DOM_init(&grid->domain);
    return 0;
}
