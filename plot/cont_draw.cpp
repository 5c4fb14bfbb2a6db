/* cont_draw.cpp - drawing a prepared contour plot: the grid scan that
 * contours every cell level by level as lines or filled bands (or prints
 * the grid values), the line labels, the highs and lows; the colour bar
 * below the plot, the level under a pointer on it, and the band flash.
 * State: the settings of cont_int.h (levels, bands, layout, the last bar). */
#include "cont_int.h"
#include "grd_seam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace cont;

namespace {

constexpr float TEXT_FACT = 0.015f;    /* label and value text, of the plot height */
constexpr float MARK_FACT = 0.02f;     /* the H and L marks */
/* Labels and marks stand apart by this much of their height side by side
 * (half of it between rows): numbers closer than a letter's width read as
 * one ("-2.02.0") */
constexpr float LABEL_GAP = 1.0f;
constexpr int MAX_BAR_BOXES = 200;
constexpr int BAR_LABELS = 15;         /* about this many level texts under a bar */
constexpr float BAR_HEIGHT = 0.035f;
constexpr float FLASH_SECS = 0.5f;
constexpr int FLASHES = 4;

/* ---- Attribute bundles ---- */

const char *text_default() { return gget_inverse() ? "black" : "white"; }

/* Contour lines: white (black on inverse), resource color_cont, then the
 * variable's format items; a forced fill pattern is theirs too. */
Gattribs line_bundle(bool with_format)
{
    Gattribs a;
    ATTRIB_init(&a);
    ATTRIB_get("color_cont", text_default(), &a);
    if (with_format) CONT_format_decode_attrib(&a);
    if (st.fill_pat != MISSING) a.fill_pat = st.fill_pat;
    return a;
}

/* Labels of line contours: the contour colour unless color_label says. */
Gattribs line_label_bundle(const Gattribs *start)
{
    Gattribs a;
    ATTRIB_init(&a);
    if (start) a = *start;
    const char *cont = RES_get("color_cont");
    const char *def = (!RES_get("color_label") && cont && stricmp(cont, "off") != 0) ? cont : text_default();
    ATTRIB_get("color_label", def, &a);
    return a;
}

Gattribs fill_label_bundle()
{
    Gattribs a;
    ATTRIB_init(&a);
    ATTRIB_get("color_clabel", "black", &a);
    return a;
}

bool fill_type() { return st.cont_type == PLOT_fcont || st.cont_type == PLOT_bcont; }

/* ---- Grid access ---- */

struct GridView {
    const GRD_report *grid;
    int nx, ny;
    bool index;                        /* drawn in grid indices */
    /* A grid whose columns go round the circle, drawn on a map: a column
     * of cells between its last column and its first (column nx is the
     * first again) closes the seam.  Drawn in its own indices the seam
     * lies outside the plot. */
    bool seam = false;
    /* columns of cells: each column but the last starts one, and the
     * last too across a seam */
    int cells() const { return seam ? nx : nx - 1; }
    /* the column i is, past the last across a seam */
    int column(int i) const { return GRD_wrap_column(i, seam ? nx : 0, nx); }
    size_t at(int i, int j) const
    {
        return static_cast<size_t>(ny - 1 - j) * static_cast<size_t>(nx) + static_cast<size_t>(column(i));
    }
    /* value of point (i, j), j counted from the south: the first stored
     * row is the northernmost */
    float value(int i, int j) const { return grid->grid[at(i, j)]; }
    bool place(int i, int j, float *x, float *y) const
    {
        if (index) {
            *x = static_cast<float>(i);
            *y = static_cast<float>(j);
            return true;
        }
        size_t k = at(i, j);
        *x = st.grdx[k];
        *y = st.grdy[k];
        return *x != MISSING && std::isfinite(*x) && std::isfinite(*y);
    }
};

/* Whether a grid drawn on a map (not in its own indices) is contoured
 * across its seam. */
bool seam_drawn(const GRD_report *grid, bool index)
{
    return !index && GRD_circle_columns(&grid->domain) == grid->domain.nx;
}

/* The grid as the last contour drawing placed it: in indices unless
 * point positions were kept. */
GridView placed_view(const GRD_report *grid)
{
    GridView g;
    g.grid = grid;
    g.nx = grid->domain.nx;
    g.ny = grid->domain.ny;
    g.index = st.grdx == nullptr;
    g.seam = seam_drawn(grid, g.index);
    return g;
}

/* Index space when the grid lies on the current map domain: transform 3
 * on the plot box with the window of the grid's points. */
bool choose_coordinates(GRD_report *grid, GridView *view)
{
    view->grid = grid;
    view->nx = grid->domain.nx;
    view->ny = grid->domain.ny;
    Domain cur;
    MAP_get_domain(&cur);
    view->index = DOM_comp(&cur, &grid->domain) != 0;
    if (view->index) {
        Glim box, win = {0, static_cast<float>(view->nx - 1), 0, static_cast<float>(view->ny - 1)};
        PLT_get_view(&box);
        gset_vp(3, &box);
        gset_win(3, &win);
        gsel_norm_tran(3);
        st.vert_size = static_cast<float>(view->ny - 1);
        st.x_min = 0;
        st.x_max = static_cast<float>(view->nx - 1);
        CONT_grid(nullptr, nullptr);
        return true;
    }
    /* another domain: every point's position on it, through its latitude
     * and longitude (the arrays given are released by the projection) */
    float *gx = st.own_xy ? st.grdx : nullptr, *gy = st.own_xy ? st.grdy : nullptr;
    st.grdx = st.grdy = nullptr;
    st.own_xy = false;
    if (GRD_proj_XY(grid, &cur, &gx, &gy) != 0 || !gx || !gy) {
        std::free(gx);
        std::free(gy);
        MESS_print(M_warn, "CONT_draw_contours: Unable to allocate grid arrays\n");
        return false;
    }
    st.grdx = gx;
    st.grdy = gy;
    st.own_xy = true;
    st.vert_size = MAP_get_vert();
    st.x_min = st.x_max = MISSING;
    view->seam = seam_drawn(grid, false);
    return true;
}

bool usable_grid(GRD_report *grid, const char *func)
{
    if (!grid || !grid->grid) return false;
    if (grid->domain.nx < 2 || grid->domain.ny < 2) {
        MESS_print(M_warn, "%s: a grid of %d x %d points has no cells\n", func, grid->domain.nx, grid->domain.ny);
        return false;
    }
    return true;
}

/* Levels fixed for this plot: from the grid's range when none was set
 * (once: a failure has given its message). */
bool levels_ready(GRD_report *grid)
{
    if (st.grid_max == MISSING && st.levels_state != -1) {
        float max = MISSING, min = MISSING;
        GRD_maxmin(grid, &max, &min);
        CONT_set_range(max, min);
    }
    if (st.levels_state == 0) CONT_set_cont_ext(grid);
    return st.levels_state == 1;
}

/* ---- Bands ---- */

/* One band of the scan: its levels, attribute entry and what is set for
 * its fill and its line. */
struct Band {
    float clevel, nlevel;
    int off, next;                     /* attribute entries of this band and the one above */
    int fill_color;                    /* -1: keep */
    int fill_style, fill_index;        /* -1: keep the style */
    int line_color;                    /* -1: keep */
    int line_type;
    float line_width;
};

/* Fill style of a pattern: 0 solid, above 0 that pattern, else none. */
bool pattern_style(int pat, int *style, int *index)
{
    if (pat == 0) {
        *style = GSOLID;
        return true;
    }
    if (pat > 0 && pat != MISSING) {
        *style = GPAT;
        *index = pat;
        return true;
    }
    return false;
}

/* Line type of level nlevel drawn with entry t and the line bundle. */
int line_type_of(const Gattribs &entry, const Gattribs &line, float nlevel, int def)
{
    if (entry.style != MISSING) return entry.style;
    if (st.dash == -1) {
        bool below = (st.base != MISSING && nlevel < st.base) || nlevel < 0;
        return below ? (line.style != MISSING ? line.style : 2) : 1;
    }
    if (st.dash == 1) return line.style != MISSING ? line.style : 2;
    return line.style != MISSING ? line.style : def;
}

void band_attributes(Band *b, const Gattribs &line, int type, float width_def)
{
    const Gattribs &fill = st.fill_attrib[b->off];
    b->fill_color = fill.color != CLR_none ? fill.color : -1;
    b->fill_style = b->fill_index = -1;
    if (!pattern_style(fill.fill_pat, &b->fill_style, &b->fill_index))
        pattern_style(line.fill_pat, &b->fill_style, &b->fill_index);
    /* the line at a band's top takes the colour of the band above it */
    int t = type == PLOT_bcont ? b->next : b->off;
    const Gattribs &entry = st.fill_attrib[t];
    b->line_color = (line.color == CLR_none && entry.color != CLR_none) ? entry.color : -1;
    b->line_type = line_type_of(entry, line, b->nlevel, 1);
    b->line_width = entry.width != MISSING ? entry.width : line.width != MISSING ? line.width : width_def;
}

void apply_band(const Band &b, bool fills)
{
    set_band(b.off);
    if (fills) {
        if (b.fill_color >= 0) gset_fill_colr_ind(b.fill_color);
        if (b.fill_style == GSOLID) gset_fill_int_style(GSOLID);
        if (b.fill_style == GPAT) {
            gset_fill_int_style(GPAT);
            gset_fill_style_ind(b.fill_index);
        }
    }
    if (b.line_color >= 0) gset_line_colr_ind(b.line_color);
    gset_linetype(b.line_type);
    gset_linewidth(b.line_width);
}

/* The attribute entry of the k-th band from the lowest level: explicit
 * levels count from entry 0, others from the band of their lowest level,
 * either cycling through the colours (or spread over them). */
int band_offset(int k)
{
    if (explicit_levels()) return k % std::max(st.color_num, 1);
    return band_entry(st.conlo, k);
}

/* The levels of the scan, their bands and attributes. */
std::vector<Band> scan_bands(const Gattribs &line, int type)
{
    std::vector<Band> bands;
    int n = std::clamp(st.num_cont, 0, explicit_levels() ? MAX_LEVELS : MAX_CELL_LEVELS);
    bool expl = explicit_levels();
    float clevel = st.conlo;
    for (int k = 0; k < n; k++) {
        float I = st.intrvl;
        if (expl) {
            clevel = st.cont_value[k];
            I = k + 1 < n ? st.cont_value[k + 1] - st.cont_value[k] : LAST_INTERVAL;
        } else if (k > 0) {
            clevel += I;
        }
        Band b;
        b.clevel = clevel;
        b.nlevel = type == PLOT_lcont ? clevel : clevel + I;
        b.off = std::clamp(band_offset(k), 0, MAX_LEVELS);
        b.next = std::clamp(band_offset(k + 1), 0, MAX_LEVELS);
        band_attributes(&b, line, type, 0);
        bands.push_back(b);
    }
    return bands;
}

/* Cells spanning more intervals than this are skipped. */
float cell_limit()
{
    if (st.max_line_fact < 0) return static_cast<float>(std::max(st.color_num, 1)) * -st.max_line_fact;
    if (st.max_line_fact > 0) return static_cast<float>(st.max_line_fact);
    return MAX_CELL_LEVELS;
}

/* The cell named by the environment variable gridloc, traced. */
struct DebugCell {
    int i = -1, j = -1;
    DebugCell()
    {
        const char *loc = std::getenv("gridloc");
        const char *comma = loc ? std::strchr(loc, ',') : nullptr;
        if (!comma || !token_int(std::string_view(loc, static_cast<size_t>(comma - loc)), &i) ||
            !token_int(comma + 1, &j))
            i = j = -1;
    }
    bool is(int ci, int cj) const { return ci == i && cj == j; }
};

/* ---- Printed values ---- */

void print_value(char *buf, size_t size, float v)
{
    if (st.num_form[0]) std::snprintf(buf, size, st.num_form, static_cast<double>(v));
    else set_num_range(buf, "1.1.0", v, st.grid_min, st.grid_max);
}

void value_plot(const GridView &g, const Gattribs &label)
{
    gset_text_width(0);
    GPH_text_align(st.x_off < 0 ? GRIGHT_HOR : st.x_off == 0 ? GCENTER_HOR : GLEFT_HOR, GHALF_VERT);
    bool banded = explicit_levels() || (st.levels_state == 1 && st.intrvl > 0 && std::isfinite(st.intrvl));
    float height = TEXT_FACT * st.vert_size * st.scale;
    for (int j = g.ny - 1; j >= 0; j--)
        for (int i = 0; i < g.nx; i++) {
            if (i % st.x_skip != 0 || j % st.y_skip != 0) continue;
            float v = g.value(i, j), x, y;
            if (!present(v) || !g.place(i, j, &x, &y)) continue;
            Gattribs b = label;
            if (banded) {
                CONT_get_fill_attrib(v, &b);
                if (b.width == MISSING) b.width = 0;
                GPH_text_attr(&b, height);
            }
            if (b.color == CLR_none) continue;
            char text[SET_NUM_LEN];
            print_value(text, sizeof(text), v);
            Gpt p = {x + st.x_off * st.vert_size, y + st.y_off * st.vert_size};
            if (std::isfinite(p.x) && std::isfinite(p.y)) gtext(&p, text);
        }
}

/* ---- The scan ---- */

struct Cell {
    float x[4], y[4], z[4];
    float min, max;
};

/* The range of a loaded cell; false when it is not contoured. */
bool cell_range(Cell *c)
{
    c->min = std::min({c->z[0], c->z[1], c->z[2], c->z[3]});
    c->max = std::max({c->z[0], c->z[1], c->z[2], c->z[3]});
    /* a span past the float range would give no crossing fraction */
    return std::isfinite(c->max - c->min);
}

/* Loads cell (i, j); false when it is not contoured. */
bool load_cell(const GridView &g, int i, int j, Cell *c)
{
    static const int di[4] = {0, 1, 0, 1}, dj[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; k++) {
        c->z[k] = g.value(i + di[k], j + dj[k]);
        if (!present(c->z[k]) || !g.place(i + di[k], j + dj[k], &c->x[k], &c->y[k])) return false;
    }
    return cell_range(c);
}

/* One cell, band by band upward: the fills of type 15, or the lines of
 * type 12 (without the lowest level's when skip_first). */
void scan_cell(const Cell &c, const std::vector<Band> &bands, int type, bool skip_first, bool trace)
{
    bool fills = type == PLOT_fcont;
    bool expl = explicit_levels();
    cell_start(c.x, c.y, c.z);
    size_t k0 = 0;
    if (!expl) {
        /* bands below the cell's minimum draw nothing: start at the first
         * that reaches it, its band index counted on */
        auto it = std::lower_bound(bands.begin(), bands.end(), c.min,
                                   [](const Band &b, float v) { return b.nlevel < v; });
        k0 = static_cast<size_t>(it - bands.begin());
    }
    for (size_t k = k0; k < bands.size(); k++) {
        const Band &b = bands[k];
        float clevel = b.clevel, nlevel = b.nlevel;
        if (trace) std::printf("Loop %d\n", static_cast<int>(k));
        set_band(b.off);
        merge_band(static_cast<int>(k));
        set_draw(!fills && !(skip_first && k == 0), fills);
        if (expl && k == 0) {
            if (trace) print_state("AA-val: ", clevel);
            compute_dz(clevel);
            compute_lines(clevel);
        }
        if (c.min > nlevel) continue;
        if (type == PLOT_lcont && clevel > c.max) break;
        float level = clevel;
        if (st.min_cut != MISSING && clevel < st.min_cut) {
            if (nlevel < st.min_cut) continue;
            level = st.min_cut;
            if (trace) print_state("BB-val: ", level);
            compute_dz(level);
            compute_lines(level);
        }
        if (st.max_cut != MISSING && nlevel > st.max_cut) {
            if (clevel >= st.max_cut) break;
            nlevel = st.max_cut;
        }
        cell_next_band();
        if (fills && nlevel >= c.max) {
            if (c.min >= level) fill_cell();
            else fill_above(level);
            break;
        }
        if (trace) print_state("CC-val: ", nlevel);
        compute_dz(nlevel);
        compute_lines(nlevel);
    }
}

/* Every cell of the grid, rows from the north, with the bands' levels;
 * what the cells draw is merged into one fill and one set of lines a
 * band, drawn with the band's attributes when the scan ends. */
void scan(const GridView &g, const std::vector<Band> &bands, int type, bool skip_first)
{
    float limit = cell_limit();
    DebugCell debug;
    bool fills = type == PLOT_fcont;
    std::vector<float> levels;
    for (const Band &b : bands) {
        levels.push_back(b.clevel);
        levels.push_back(b.nlevel);
    }
    if (st.min_cut != MISSING) levels.push_back(st.min_cut);
    if (st.max_cut != MISSING) levels.push_back(st.max_cut);
    merge_begin(g.nx, g.seam, std::move(levels),
                [&bands, fills](int k) { apply_band(bands[static_cast<size_t>(k)], fills); });
    /* Two grid rows at a time, each point read once (load_cell's test of
     * each corner): the lower row of one pass is the upper of the next. */
    struct Row {
        std::vector<float> z, x, y;
        std::vector<char> ok;
    } lo, hi;
    auto read_row = [&g](int j, Row &r) {
        r.z.resize(static_cast<size_t>(g.nx));
        r.x.resize(r.z.size());
        r.y.resize(r.z.size());
        r.ok.resize(r.z.size());
        for (int i = 0; i < g.nx; i++) {
            auto k = static_cast<size_t>(i);
            r.z[k] = g.value(i, j);
            r.ok[k] = present(r.z[k]) && g.place(i, j, &r.x[k], &r.y[k]);
        }
    };
    read_row(g.ny - 1, hi);
    const int cells = g.cells();
    for (int j = g.ny - 2; j >= 0; j--) {
        read_row(j, lo);
        for (int i = 0; i < cells; i++) {
            merge_cell(i, j);
            auto k = static_cast<size_t>(i);
            /* the seam's cell closes on the first column */
            auto e = static_cast<size_t>(g.column(i + 1));
            if (!lo.ok[k] || !lo.ok[e] || !hi.ok[k] || !hi.ok[e]) continue;
            Cell c = {{lo.x[k], lo.x[e], hi.x[k], hi.x[e]},
                      {lo.y[k], lo.y[e], hi.y[k], hi.y[e]},
                      {lo.z[k], lo.z[e], hi.z[k], hi.z[e]},
                      0, 0};
            if (!cell_range(&c)) continue;
            if (type == PLOT_lcont && c.min == c.max) continue;
            if (!explicit_levels() && (c.max - c.min) / st.intrvl > limit) continue;
            if (st.min_cut != MISSING && st.min_cut > c.max) continue;
            bool trace = debug.is(i, j);
            if (trace)
                std::printf("GRIDPOINT: %f %f %f %f\n", static_cast<double>(c.z[0]), static_cast<double>(c.z[1]),
                            static_cast<double>(c.z[2]), static_cast<double>(c.z[3]));
            scan_cell(c, bands, type, skip_first, trace);
        }
        std::swap(lo, hi);
    }
    merge_end();
}

} // namespace

int CONT_draw_contour(GRD_report *grid)
{
    if (!usable_grid(grid, "CONT_draw_contour")) return -1;
    GridView g;
    if (!choose_coordinates(grid, &g)) return -1;
    CONT_set_fill_colors(nullptr, 0);
    bool levels = levels_ready(grid);

    int type = st.cont_type;
    Gattribs line = line_bundle(true);
    Gattribs label = line_label_bundle(&line);
    GPH_text_align(GCENTER_HOR, GHALF_VERT);
    GPH_text_attr(&label, TEXT_FACT * st.vert_size * st.scale);
    if ((type == PLOT_lcont || type == PLOT_bcont) && line.color != CLR_none) gset_line_colr_ind(line.color);
    GPH_line_attr(&line);
    if (st.dash == 1) gset_linetype(2);
    gset_fill_int_style(GSOLID);

    if (type == PLOT_gvalue) {
        if (label.color != CLR_none) value_plot(g, label);
        return 0;
    }
    if (!levels || (type != PLOT_lcont && type != PLOT_fcont && type != PLOT_bcont)) return -1;

    /* Fills with lines: every fill first, then the lines over them; drawn
     * cell by cell, the next band's fill covered each band's top line. */
    if (type == PLOT_fcont || type == PLOT_bcont) scan(g, scan_bands(line, type), PLOT_fcont, false);
    if (type == PLOT_lcont) scan(g, scan_bands(line, type), PLOT_lcont, false);
    /* the lines of type 16 are the band tops: every level but the lowest,
     * each in the colour of the band above it */
    if (type == PLOT_bcont) scan(g, scan_bands(line, PLOT_lcont), PLOT_lcont, true);
    return 0;
}

int CONT_draw(GRD_report *grid)
{
    if (!FLAG_getplot(DRAW_data)) return -1;
    if (!grid) {
        MESS_print(M_warn, "CONT_draw: Invalid grids\n");
        return -1;
    }
    if (!grid->grid) {
        MESS_print(M_warn, "CONT_draw: Invalid grid arrays\n");
        return -1;
    }
    if (CONT_draw_contour(grid) != 0 || st.cont_type == PLOT_gvalue) return -1;
    /* the highs and lows first: a line label gives way to them */
    CONT_draw_maxmin(grid);
    CONT_draw_labels(grid);
    return 0;
}

/* ---- Labels ---- */

namespace {

/* The first level to label without explicit levels: the smallest level of
 * the label lattice from the base at or above the lowest level (one step
 * above it when the base lies above and the lattice meets it). */
float first_label_level(float step)
{
    float c = st.cbase;
    if (st.base == MISSING || c == st.conlo) return c;
    double d = static_cast<double>(st.conlo) - c, s = step;
    if (c < st.conlo) return static_cast<float>(c + std::ceil(d / s) * s);
    double m = std::ceil(-d / s);
    return static_cast<float>(c - (m - 1) * s);
}

/* Text of level k: its own text, else the number. */
void level_text(int k, float level, const char *form, char *buf)
{
    if (k >= 0 && k < MAX_LEVELS && st.cont_label[k][0]) strntcpy(buf, st.cont_label[k], LABEL_LEN - 1);
    else set_num_range(buf, form, level, st.grid_min, st.grid_max);
}

bool outside_cuts(float v)
{
    return (st.min_cut != MISSING && v < st.min_cut) || (st.max_cut != MISSING && v > st.max_cut);
}

/* One step along the line of a level: from cell (*i, *j) through its side
 * *side into the neighbour, whose piece of the line enters by the side
 * they share and leaves by one other; the piece's middle, and the new
 * cell and side.  False where the line leaves the grid or meets a missing
 * value, a corner of the cell or a saddle. */
bool next_piece(const GridView &g, int *i, int *j, int *side, float level, Gpt *mid)
{
    static const int di[4] = {0, -1, 0, 1}, dj[4] = {-1, 0, 1, 0}, opposite[4] = {2, 3, 0, 1};
    /* across the seam the line goes on in the cells of the other side */
    const int ni = g.column(*i + di[*side]);
    const int nj = *j + dj[*side];
    Cell c;
    if (ni < 0 || nj < 0 || ni >= g.cells() || nj >= g.ny - 1 || !load_cell(g, ni, nj, &c)) return false;
    cell_start(c.x, c.y, c.z);
    int list[4];
    Gpt pts[4];
    if (label_sides(level, list, pts) != 2) return false;
    const int in = list[0] == opposite[*side] ? 0 : list[1] == opposite[*side] ? 1 : -1;
    if (in < 0) return false;
    int_xy(mid, pts[in].x, pts[in].y, pts[1 - in].x, pts[1 - in].y, 0.5f);
    *i = ni;
    *j = nj;
    *side = list[1 - in];
    return true;
}

/* Where the label of a level crossing cell (i, j) through sides a and b
 * (at mid, the middle of its piece) is written: there, or at the middle
 * of the piece in a cell the line runs through on either side, the
 * nearest first, up to reach cells each way; always wholly inside the
 * plot box and clear of every text already written.  Labels at the first
 * label column and beside the frame were cut ("100" for 5100), and labels
 * were written over labels and marks.  False: no place. */
bool label_place(const GridView &g, int i, int j, int a, int b, float level, const char *text, int reach,
                 const Glim &frame, Gpt *mid)
{
    if (PLT_text_fits(mid->x, mid->y, text, &frame, LABEL_GAP)) return true;
    struct Walk {
        int i, j, side;
        bool on;
    } walks[2] = {{i, j, b, true}, {i, j, a, true}};
    for (int step = 0; step < reach; step++)
        for (Walk &w : walks) {
            if (!w.on) continue;
            w.on = next_piece(g, &w.i, &w.j, &w.side, level, mid);
            /* back at the start: a closed line whose every piece this
             * walk has tried, and the other walk would try again */
            if (w.on && w.i == i && w.j == j) return false;
            if (w.on && PLT_text_fits(mid->x, mid->y, text, &frame, LABEL_GAP)) return true;
        }
    return false;
}

} // namespace

int CONT_draw_labels(GRD_report *grid)
{
    if (!usable_grid(grid, "CONT_draw_labels") || st.levels_state != 1 || st.num_cont < 1) return -1;
    const GridView g = placed_view(grid);
    GPH_line_attr(nullptr);
    Gattribs lab = line_label_bundle(nullptr), flab = fill_label_bundle();
    CONT_format_decode_attrib(&lab);
    CONT_format_decode_attrib(&flab);
    if (st.x_label_space == MISSING) st.x_label_space = g.nx / 5;
    if (st.y_label_space == MISSING) st.y_label_space = g.ny / 5;
    st.x_label_space = std::max(st.x_label_space, 1);
    st.y_label_space = std::max(st.y_label_space, 1);
    float limit = st.max_line_fact > 0 ? static_cast<float>(st.color_num) * st.max_line_fact : MAX_CELL_LEVELS;
    if (st.label_skip <= 0 || flab.color == CLR_none) return 0;
    Gattribs &chosen = fill_type() ? flab : lab;
    if (chosen.color == CLR_none) return 0;
    float height = TEXT_FACT * st.vert_size * st.scale;
    GPH_text_attr(&chosen, height);
    float s = chosen.height != MISSING ? chosen.height * height : height;
    st.cbase = st.base != MISSING ? st.base : st.conlo;

    bool expl = explicit_levels();
    int start = 0;
    float first = 0, step = st.intrvl * static_cast<float>(st.label_skip);
    if (expl) {
        for (int k = 0; st.base != MISSING && k < st.num_cont; k++)
            if (st.cont_value[k] == st.base) {
                start = k;
                break;
            }
    } else {
        first = first_label_level(step);
    }
    const int xs = st.x_label_space, ys = st.y_label_space;
    float space = static_cast<float>(xs) * static_cast<float>(ys);
    /* a label moves along its line at most half the way to the next
     * label row or column */
    const int reach = std::max(1, std::min(xs, ys) / 2);
    Glim frame;
    PLT_get_view(&frame);
    /* labels stand on the label rows and columns alone: elsewhere only
     * those cells are visited, unless every cell's outline is drawn */
    const int first_col = st.over >= 0 && st.over < xs ? st.over : g.nx;
    for (int j = g.ny - 2; j >= 0; j--) {
        const bool every = j % ys == st.over || st.draw_grid;
        const int stride = every ? 1 : std::min(xs, g.nx);
        for (int i = every ? 0 : first_col; i < g.cells(); i += stride) {
            if (st.draw_grid) {
                float x[4], y[4];
                bool all = true;
                static const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; k++) all = all && g.place(i + di[k], j + dj[k], &x[k], &y[k]);
                if (all) {
                    Gpt outline[5] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}, {x[3], y[3]}, {x[0], y[0]}};
                    gpolyline(5, outline);
                }
            }
            bool col = i % xs == st.over, row = j % ys == st.over;
            if (!col && !row) continue;
            Cell c;
            if (!load_cell(g, i, j, &c)) continue;
            float dx = c.x[0] - c.x[1], dy = c.y[0] - c.y[1];
            if (s * s > (dx * dx + dy * dy) * space) continue;
            if (!expl && (c.max - c.min) / st.intrvl > limit) continue;
            cell_start(c.x, c.y, c.z);
            float clevel = first;
            for (int k = start; k < st.num_cont; k += st.label_skip) {
                if (expl) clevel = st.cont_value[k];
                else if (k > start) clevel += step;
                if (outside_cuts(clevel) || clevel < c.min || clevel > c.max) continue;
                int a, b;
                Gpt pa, pb, mid;
                if (!label_crossing(clevel, &a, &b, &pa, &pb)) continue;
                Gpt up = {0, 1};
                if (a == 0 && b == 2 && row) {
                    if (st.rot_label) up = {1, 0};
                } else if (!(a == 1 && b == 3 && col)) {
                    continue;
                }
                int_xy(&mid, pa.x, pa.y, pb.x, pb.y, 0.5f);
                char text[SET_NUM_LEN];
                level_text(k, clevel, "1.2.0", text);
                gset_char_up_vec(&up);
                if (label_place(g, i, j, a, b, clevel, text, reach, frame, &mid)) PLT_text_put(mid.x, mid.y, text);
                /* the walk along the line loaded other cells */
                cell_start(c.x, c.y, c.z);
            }
        }
    }
    Gpt up = {0, 1};
    gset_char_up_vec(&up);
    return 0;
}

/* ---- Highs and lows ---- */

namespace {

/* The mean side, in points, of a grid on which the window of the asked
 * radius finds a readable number of highs and lows.  On a larger grid the
 * window grows in proportion: a 5 x 5 window on a 496 x 372 grid of 2 m
 * temperature found 3,247 of them, burying the field. */
constexpr double MARK_SIDE = 40;

int search_radius(int r, int nx, int ny)
{
    double side = std::sqrt(static_cast<double>(nx) * ny);
    /* a radius past the int range finds nothing on any grid, as a wrapped one would not */
    double grown = std::min(std::round(r * side / MARK_SIDE), static_cast<double>(std::numeric_limits<int>::max()));
    return std::max(r, static_cast<int>(grown));
}

} // namespace

int CONT_draw_maxmin(GRD_report *grid)
{
    if (st.ext_radius <= 0 || !usable_grid(grid, "CONT_draw_maxmin")) return 0;
    const GridView g = placed_view(grid);
    GPH_line_attr(nullptr);
    Gattribs lab = line_label_bundle(nullptr), flab = fill_label_bundle();
    CONT_format_decode_attrib(&lab);
    CONT_format_decode_attrib(&flab);
    if (flab.color == CLR_none) return 0;
    float vs = st.vert_size * st.scale;
    float T = vs;
    Gattribs *chosen = fill_type() ? &flab : lab.color != CLR_none ? &lab : nullptr;
    if (chosen) {
        GPH_text_attr(chosen, TEXT_FACT * vs);
        if (chosen->height != MISSING) T = chosen->height * vs;
    }
    Gpt up = {0, 1};
    gset_char_up_vec(&up);
    Glim frame;
    PLT_get_view(&frame);
    const int R = search_radius(st.ext_radius, g.nx, g.ny);
    for (const Extremum &e : find_extrema(grid->grid, g.nx, g.ny, R, st.min_cut, st.max_cut)) {
        float x, y;
        if (!g.place(e.i, e.j, &x, &y)) continue;
        char text[SET_NUM_LEN];
        set_num_range(text, "3.3.0", e.value, st.grid_min, st.grid_max);
        /* the mark and its value stand together, inside the plot and
         * clear of every text already there, or not at all */
        const Gpt p = {x, y}, below = {x, y - MARK_FACT * T};
        gset_char_ht(MARK_FACT * T);
        const char *kind = e.high ? "H" : "L";
        if (!PLT_text_fits(p.x, p.y, kind, &frame, LABEL_GAP)) continue;
        gset_char_ht(TEXT_FACT * T);
        if (!PLT_text_fits(below.x, below.y, text, &frame, LABEL_GAP)) continue;
        gset_char_ht(MARK_FACT * T);
        PLT_text_put(p.x, p.y, kind);
        gset_char_ht(TEXT_FACT * T);
        PLT_text_put(below.x, below.y, text);
    }
    return 0;
}

/* ---- The colour bar ---- */

namespace {

/* The bar's range and levels: its own range, else the data's. */
bool bar_levels(float *max_out, float *min_out)
{
    float max = st.bar_max != MISSING ? st.bar_max : st.grid_max;
    float min = st.bar_max != MISSING ? st.bar_min : st.grid_min;
    if (st.intrvl == MISSING) resource_number("CONT_draw_bar", "con_interval", &st.intrvl);
    for (const BaseItem &b : con_base_items("CONT_draw_bar")) {
        /* with the bar's own range the cut-offs are no base: they count 0 */
        if (b.kind && st.bar_max != MISSING) st.base = 0;
        else if (b.kind == '>') min = st.base = b.value;
        else if (b.kind == '<') max = b.value;
        else st.base = b.value;
    }
    bool expl = explicit_levels();
    if (st.conlo == MISSING || st.bar_max != MISSING) {
        if (!expl) {
            if (max == MISSING || !std::isfinite(max) || !std::isfinite(min)) return false;
            if (!(st.intrvl > 0)) st.intrvl = automatic_interval(max, min);
            Lattice lat;
            if (lattice(max, min, st.base, st.intrvl, &lat) != LAT_OK) return false;
            st.conlo = lat.conlo;
            st.conhi = lat.conhi;
            st.num_cont = lat.num;
        } else {
            st.conlo = st.cont_value[0];
        }
    }
    /* one explicit level has no interval */
    if (expl) st.intrvl = st.num_cont >= 2 ? st.cont_value[1] - st.cont_value[0] : MISSING;
    *max_out = max;
    *min_out = min;
    return true;
}

} // namespace

int CONT_draw_bar(int orient, const char *label)
{
    (void)orient;   /* only the horizontal bar below the plot is drawn */
    if (st.levels_state == -1) return -1;
    Gattribs text;
    ATTRIB_init(&text);
    ATTRIB_get("color_text", text_default(), &text);
    Gattribs line = line_bundle(false);
    float max, min;
    if (!bar_levels(&max, &min)) return -1;
    int n = st.num_cont;
    if (n <= 0 || n > MAX_BAR_BOXES || st.intrvl == 0 || st.intrvl == MISSING || !std::isfinite(st.intrvl)) return -1;
    st.cbase = st.base != MISSING ? st.base : st.conlo;
    int step = n / BAR_LABELS + 1;

    Glim win, view;
    PLT_get_view(&win);
    GPH_get_view_size(&view);
    float h = win.y_min - view.y_min;
    if (PLT_get_full_lab() || h > BAR_HEIGHT) h = BAR_HEIGHT;
    if (h < 0.01f) return -1;
    float left = win.x_min + 0.03f * (win.x_max - win.x_min), right = (win.x_min + win.x_max) / 2;
    float bottom = PLT_get_full_lab() ? win.y_min + 0.15f * h : win.y_min - h;
    float top = PLT_get_full_lab() ? win.y_min + h : win.y_min - 0.15f * h;
    st.bar_lim = {left, right, bottom, top};
    st.bar_inc = (right - left) / static_cast<float>(n);
    float mid = (bottom + top) / 2;

    GPH_line_attr(nullptr);
    GPH_text_attr(nullptr, 1);
    GPH_text_align(GCENTER_HOR, GBASE_VERT);
    GPH_text_attr(&text, 0.35f * (top - bottom));
    GPH_line_attr(&text);

    int type = st.cont_type;
    bool expl = explicit_levels();
    bool filled = type == PLOT_fcont || type == PLOT_bcont || type == PLOT_gvalue;
    bool ticks = type == PLOT_lcont || type == PLOT_bcont;

    /* The levels and their texts; the last is the right end's. */
    std::vector<float> levels(static_cast<size_t>(n) + 1);
    std::vector<std::string> texts(static_cast<size_t>(n) + 1);
    float clevel = st.conlo;
    for (int k = 0; k <= n; k++) {
        if (expl) clevel = st.cont_value[std::min(k, n - 1)];
        else if (k > 0) clevel += st.intrvl;
        levels[static_cast<size_t>(k)] = clevel;
        char t[SET_NUM_LEN];
        level_text(k < n || expl ? std::min(k, n - 1) : -1, clevel, "2.2.0", t);
        texts[static_cast<size_t>(k)] = t;
    }
    /* Texts wider than their boxes would run into each other: the step
     * grows until they stand apart, and a box's text too close to the
     * right end's is left out. */
    float text_h = 0.35f * (top - bottom), gap = 0.5f * text_h;
    std::vector<float> widths(texts.size());
    float widest = 0;
    for (size_t k = 0; k < texts.size(); k++) widest = std::max(widest, widths[k] = gtext_width(texts[k].c_str(), text_h));
    step = std::max(step, static_cast<int>(std::ceil((widest + gap) / st.bar_inc)));

    for (int k = 0; k < n; k++) {
        clevel = levels[static_cast<size_t>(k)];
        float I = expl ? (k + 1 < n ? st.cont_value[k + 1] - st.cont_value[k] : LAST_INTERVAL) : st.intrvl;
        Band b;
        b.clevel = clevel;
        b.nlevel = type == PLOT_lcont ? clevel : clevel + I;
        b.off = std::clamp(band_offset(k), 0, MAX_LEVELS);
        b.next = std::clamp(band_offset(k + 1), 0, MAX_LEVELS);
        band_attributes(&b, line, type == PLOT_gvalue ? PLOT_fcont : type, 1);
        apply_band(b, filled);
        float x = left + static_cast<float>(k) * st.bar_inc;
        if (filled && st.fill_attrib[b.off].color >= 0) {
            Gpt box[5] = {{x, mid}, {x + st.bar_inc, mid}, {x + st.bar_inc, top}, {x, top}, {x, mid}};
            CONT_draw_lines(PLOT_fcont, 5, box);
        }
        if (ticks) {
            Gpt tick[2] = {{x + st.bar_inc, top}, {x + st.bar_inc, mid}};
            CONT_draw_lines(PLOT_lcont, 2, tick);
        }
        float room = static_cast<float>(n - k) * st.bar_inc;
        if (k % step == 0 && room >= (widths[static_cast<size_t>(k)] + widths.back()) / 2 + gap) {
            Gpt p = {x, bottom};
            gtext(&p, texts[static_cast<size_t>(k)].c_str());
        }
    }
    /* the level at the right end; explicit levels end with their last */
    Gpt p = {right, bottom};
    gtext(&p, texts.back().c_str());
    GPH_line_attr(nullptr);
    GPH_line_attr(&text);
    GPH_rect(left, top, right, mid);
    if (label && label[0]) {
        GPH_text_align(GLEFT_HOR, GCAP_VERT);
        Gpt lp = {win.x_max, win.y_min - 0.01f};
        gtext(&lp, label);
    }
    return 0;
}

float CONT_get_bar_value(float x, float y)
{
    const Glim &b = st.bar_lim;
    if (st.bar_inc == 0 || x < b.x_min || x > b.x_max || y < b.y_min || y > b.y_max) return MISSING;
    int n = static_cast<int>(std::floor((x - b.x_min) / st.bar_inc));
    n = std::clamp(n, 0, std::max(st.num_cont - 1, 0));
    if (explicit_levels()) return st.cont_value[std::min(n, MAX_LEVELS - 1)];
    return st.conlo + static_cast<float>(n) * st.intrvl;
}

int CONT_flash_value(const char *str, float x, float y)
{
    if (!str || std::strncmp(str, "f-Al", 4) != 0) return 0;
    float v = CONT_get_bar_value(xW_trans(x, 2, 1), yW_trans(y, 2, 1));
    if (v == MISSING) return 0;
    Gattribs band;
    CONT_get_fill_attrib(v, &band);
    /* only a colour of the table can be redefined */
    if (band.color < 0 || band.color > 255) return 0;
    float r, g, b;
    CLR_get_rgb(band.color, &r, &g, &b);
    for (int i = 0; i < FLASHES; i++) {
        ZEM_sleep(FLASH_SECS);
        GPH_set_color(band.color, 0, 0, 0);
        gsync();
        ZEM_sleep(FLASH_SECS);
        GPH_set_color(band.color, r, g, b);
        gsync();
    }
    return 0;
}
