/* grd_trans.cpp - whole-grid transforms that give a changed grid: bilinear
 * remapping onto another domain, cutoffs, scaling and offsets, and unit
 * conversion with the description rewritten.  No state of its own; the
 * remap leaves the input grid's domain current in the projection module. */
#include "core_int.h"
#include "zemgrd.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

bool missing(float v) { return v == FMISS; }

/* A domain grids can be sampled on: a map projection with a centre,
 * sizes and positive spacings.  Diagrams, zoom and size forms have no
 * earth positions, and without sizes or spacings there are no points. */
bool remap_target_ok(const Domain *d)
{
    if (d->proj < PROJ_pstereo || d->proj > PROJ_sat) return false;
    if (d->nx < 1 || d->ny < 1) return false;
    if (!(d->dx > 0 && d->dy > 0) || !std::isfinite(d->dx) || !std::isfinite(d->dy)) return false;
    return !missing(d->clat) && !missing(d->clon) && std::isfinite(d->clat) && std::isfinite(d->clon);
}

/* A failed transform leaves the output as the input's description with no
 * values (an output that is the input itself keeps its values); -1. */
int refuse(GRD_report *ogrid, const GRD_report *igrid, const char *why)
{
    if (why) MESS_print(M_warn, "%s\n", why);
    if (ogrid != igrid) {
        GRD_copy(ogrid, igrid);
        ogrid->grid = nullptr;
    }
    return -1;
}

/* The output record of a transform: igrid's description on `domain` with
 * a new value array; false (reported by GRD_alloc) when none was given. */
bool new_output(GRD_report *out, const GRD_report *igrid, const Domain &domain)
{
    GRD_copy(out, igrid);
    out->domain = domain;
    out->grid = nullptr;
    return GRD_alloc(out) == 1;
}

} // namespace

int GRD_remap(GRD_report *ogrid, Domain *domain, GRD_report *igrid)
{
    if (!ogrid || !igrid) return -1;
    if (!domain || !remap_target_ok(domain))
        return refuse(ogrid, igrid, "GRD_remap: Not a map domain with sizes and spacings to remap onto");
    if (!igrid->grid) return refuse(ogrid, igrid, "GRD_remap: The grid has no values");
    Domain target = *domain, source = igrid->domain;
    GRD_report out;
    if (!new_output(&out, igrid, target)) return refuse(ogrid, igrid, nullptr);

    /* Each point goes from the target's grid coordinates through latitude
     * and longitude to the input's grid coordinates, where a global grid
     * is read across its seam.  A row is taken to
     * the earth with the target current and then onto the input with the
     * input current, so the projection module changes domain twice a row
     * rather than twice a point. */
    const bool same = DOM_comp(&target, &source) == 1;
    const int nx = target.nx, ny = target.ny;
    std::vector<float> a(static_cast<size_t>(nx)), b(static_cast<size_t>(nx));
    for (int j = 0; j < ny; j++) {
        MAP_domain(&target);
        for (int i = 0; i < nx; i++) {
            float x, y, lat = FMISS, lon = FMISS;
            MAP_grid_tran(static_cast<float>(i), static_cast<float>(j), &x, &y);
            if (same) {
                lat = x;
                lon = y;
            } else if (!missing(x) && !missing(y) && (!MAP_untran(x, y, &lat, &lon) || missing(lon))) {
                lat = FMISS;
            }
            a[i] = lat;
            b[i] = lon;
        }
        MAP_domain(&source);
        float *row = out.grid + static_cast<size_t>(j) * static_cast<size_t>(nx);
        for (int i = 0; i < nx; i++) {
            float x = a[i], y = b[i], gx = FMISS, gy = FMISS;
            if (!same && !missing(x)) MAP_tran(a[i], b[i], &x, &y);
            if (!missing(x)) MAP_grid_untran(x, y, &gx, &gy);
            row[i] = GRD_get_value_seam(igrid, gx, gy);
        }
    }
    MAP_domain(&source);
    *ogrid = out;
    return 0;
}

int GRD_cutoff(GRD_report *ogrid, const char *cmd, float cutoff, float nval, GRD_report *igrid)
{
    if (!ogrid || !igrid) return -1;
    const bool lower = cmd && stricmp(cmd, "lower") == 0;
    const bool higher = cmd && stricmp(cmd, "higher") == 0;
    if (!lower && !higher) {
        MESS_print(M_warn, "GRD_cutoff: Not \"lower\" or \"higher\": %s\n", shown_word(cmd ? cmd : "").c_str());
        return refuse(ogrid, igrid, nullptr);
    }
    if (!igrid->grid) return refuse(ogrid, igrid, "GRD_cutoff: The grid has no values");
    GRD_report out;
    if (!new_output(&out, igrid, igrid->domain)) return refuse(ogrid, igrid, nullptr);
    const size_t n = static_cast<size_t>(igrid->domain.nx) * static_cast<size_t>(igrid->domain.ny);
    for (size_t k = 0; k < n; k++) {
        const float v = igrid->grid[k];
        const bool replace = !missing(v) && (lower ? v < cutoff : v > cutoff);
        out.grid[k] = replace ? nval : v;
    }
    *ogrid = out;
    return 0;
}

namespace {

/* The number of values of a record with values, else 0. */
size_t value_count(const GRD_report *grid)
{
    if (!grid || !grid->grid || grid->domain.nx < 1 || grid->domain.ny < 1) return 0;
    return static_cast<size_t>(grid->domain.nx) * static_cast<size_t>(grid->domain.ny);
}

} // namespace

int GRD_scale(GRD_report *grid, float scale)
{
    const size_t n = value_count(grid);
    for (size_t k = 0; k < n; k++)
        if (!missing(grid->grid[k])) grid->grid[k] *= scale;
    return 0;
}

int GRD_offset(GRD_report *grid, float offset)
{
    const size_t n = value_count(grid);
    for (size_t k = 0; k < n; k++)
        if (!missing(grid->grid[k])) grid->grid[k] += offset;
    return 0;
}

int GRD_units(GRD_report *grid, const char *unit_out)
{
    if (!grid || !grid->grid) return -1;
    std::string out = unit_out ? unit_out : "";
    /* units[15]: a longer text would overrun the record */
    if (out.size() > sizeof grid->units - 1) {
        MESS_print(M_warn, "GRD_units: Units cut to %d characters: %s\n", static_cast<int>(sizeof grid->units - 1),
                   shown_word(out).c_str());
        out.resize(sizeof grid->units - 1);
    }
    MESS_print(M_debug, "GRD_units: %s -> %s\n", grid->units, out.c_str());
    const size_t n = value_count(grid);
    for (size_t k = 0; k < n; k++) grid->grid[k] = UNIT_cvt(grid->grid[k], grid->units, out.c_str());
    if (!out.empty()) strntcpy(grid->units, out.c_str(), sizeof grid->units - 1);

    /* the label is rebuilt in a buffer of the unit service's size (its
     * name part is held to 49 characters, so it fits info[70] again) */
    char label[UNIT_LABEL_LEN];
    strntcpy(label, grid->info, sizeof label - 1);
    UNIT_change(label, grid->units);
    strntcpy(grid->info, label, sizeof grid->info - 1);
    return 0;
}
