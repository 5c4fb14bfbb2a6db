/* cont_merge.cpp - the grid scan's drawing as whole paths: the pieces a
 * band fills cell by cell are joined into the band's outline and filled
 * as one set of rings, and the segments of a level are chained into
 * polylines.  Pieces meet where they share an edge: two pieces of one
 * band that run along the same edge in opposite directions cancel it, and
 * what remains chains into closed rings (outer rings and holes turn
 * opposite ways, so the non-zero fill of all of them paints the band).
 * Points are matched by their place in the grid, a corner or a level's
 * crossing of a grid edge, never by their coordinates.  State: the
 * collection of one scan, from merge_begin to merge_end. */
#include "cont_int.h"
#include "grd_seam.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cont {

namespace {

/* A crossing's key: its level's number above the grid edge's (two a grid
 * point: along the row, along the column). */
constexpr int LEVEL_SHIFT = 40;
/* A polyline is written in parts of at most this many points (a metafile
 * or a printer holds one part at a time). */
constexpr size_t LINE_PART = 65536;

/* A directed edge of a band's piece. */
struct Edge {
    Key from, to;
    Gpt at;                            /* the position of from */
    int band;
};

/* A segment of a band's contour line. */
struct Segment {
    Key a, b;
    Gpt pa, pb;
    int band;
};

/* The collection of one scan. */
struct Collection {
    bool on = false;
    long nx = 0;                       /* grid points in a row */
    bool seam = false;                 /* the last cell of a row closes on its first */
    std::vector<float> levels;         /* the scan's levels, ascending: a crossing's level by its place */
    std::function<void(int)> apply;    /* sets a band's attributes */
    int band = 0;                      /* band of the pieces to come */
    int applied = -1;                  /* band whose attributes are set */
    int ci = -1, cj = -1;              /* cell of the pieces to come */
    Key corner[4] = {};                /* its corners */
    Key side_edge[4] = {};             /* its sides' grid edges */
    /* Edges on a side the next cell shares, kept for its pieces to cancel:
     * per column the bottom sides of the row above, and the right side of
     * the cell before; the current cell's own go to its bottom and right. */
    std::vector<std::vector<Edge>> above;
    std::vector<Edge> before, bottom, right;
    /* across a seam, the left side of the row's first cell, kept for the
     * seam's cell to cancel */
    std::vector<Edge> first_left;
    std::vector<Edge> done;            /* edges no later piece can cancel */
    std::vector<Segment> segments;
};

Collection co;

/* Cancels the edge from..to of the band against its reverse in the list;
 * false when the list has none. */
bool cancel(std::vector<Edge> &list, Key from, Key to, int band)
{
    for (size_t k = 0; k < list.size(); k++) {
        const Edge &e = list[k];
        if (e.from == to && e.to == from && e.band == band) {
            list[k] = list.back();
            list.pop_back();
            return true;
        }
    }
    return false;
}

void settle(std::vector<Edge> &list)
{
    co.done.insert(co.done.end(), list.begin(), list.end());
    list.clear();
}

/* The cell's edges that no later cell shares are settled; its bottom and
 * right wait for the cells below and beside it. */
void close_cell()
{
    if (co.ci < 0) return;
    /* (nothing waits: a line scan, or a cell the scan skipped) */
    if (co.bottom.empty() && co.right.empty() && co.before.empty() && co.above[static_cast<size_t>(co.ci)].empty())
        return;
    std::vector<Edge> &up = co.above[static_cast<size_t>(co.ci)];
    settle(up);
    up.swap(co.bottom);
    settle(co.before);
    co.before.swap(co.right);
}

/* The seam's cell: the last of a row whose first cell it meets. */
bool seam_cell() { return co.seam && co.ci == co.nx - 1; }

/* An edge on the current cell's left side that the cell before did not
 * cancel: the row's first cell keeps it for the seam's cell. */
void left_over(const Edge &e)
{
    if (co.seam && co.ci == 0) co.first_left.push_back(e);
    else co.done.push_back(e);
}

/* An edge on the current cell's right side: the next cell's to cancel,
 * or, on the seam's cell, the row's first cell's. */
void right_side(const Edge &e)
{
    if (!seam_cell()) co.right.push_back(e);
    else if (!cancel(co.first_left, e.from, e.to, e.band)) co.done.push_back(e);
}

/* Drops the points that add nothing to a ring's outline in any device's
 * coordinates: a repeated point, and a point whose neighbours lie on the
 * same row or column as it (x or y exactly equal stays equal after the
 * transforms, which take x and y each on its own), a zero-wide spike
 * included. */
void straighten(std::vector<Gpt> &ring)
{
    auto flat = [](const Gpt &a, const Gpt &b, const Gpt &c) {
        return (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y);
    };
    std::vector<Gpt> out;
    out.reserve(ring.size());
    for (const Gpt &p : ring) {
        out.push_back(p);
        while (out.size() >= 3 && flat(out[out.size() - 3], out[out.size() - 2], out.back()))
            out.erase(out.end() - 2);
    }
    /* and where the ring closes */
    bool changed = true;
    while (changed && out.size() >= 3) {
        changed = false;
        size_t n = out.size();
        if (flat(out[n - 2], out[n - 1], out[0])) {
            out.pop_back();
            changed = true;
        } else if (flat(out[n - 1], out[0], out[1])) {
            out.erase(out.begin());
            changed = true;
        }
    }
    ring.swap(out);
}

void use_band(int band)
{
    if (band == co.applied) return;
    co.applied = band;
    if (co.apply) co.apply(band);
}

/* Every band's remaining edges as rings, one fill of them a band. */
void emit_fills()
{
    std::vector<Edge> &e = co.done;
    std::sort(e.begin(), e.end(), [](const Edge &a, const Edge &b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.from != b.from) return a.from < b.from;
        return a.to < b.to;
    });
    std::vector<char> used(e.size(), 0);
    std::vector<Gpt> ring, pts;
    std::vector<Gint> counts;
    size_t b0 = 0;
    while (b0 < e.size()) {
        size_t b1 = b0;
        while (b1 < e.size() && e[b1].band == e[b0].band) b1++;
        auto first = e.begin() + static_cast<long>(b0), last = e.begin() + static_cast<long>(b1);
        pts.clear();
        counts.clear();
        for (size_t s = b0; s < b1; s++) {
            if (used[s]) continue;
            ring.clear();
            size_t cur = s;
            for (;;) {
                used[cur] = 1;
                ring.push_back(e[cur].at);
                Key next = e[cur].to;
                if (next == e[s].from) break;
                auto it = std::lower_bound(first, last, next, [](const Edge &x, Key k) { return x.from < k; });
                size_t k = static_cast<size_t>(it - e.begin());
                while (k < b1 && e[k].from == next && used[k]) k++;
                /* (every point has as many edges out as in: a ring always
                 * goes on; should it not, it closes where it stands) */
                if (k >= b1 || e[k].from != next) break;
                cur = k;
            }
            straighten(ring);
            if (ring.size() < 3) continue;
            if (static_cast<long>(pts.size() + ring.size()) > G_SET_MAX_POINTS && !counts.empty()) {
                use_band(e[b0].band);
                gfill_area_set(static_cast<int>(counts.size()), counts.data(), pts.data());
                pts.clear();
                counts.clear();
            }
            counts.push_back(static_cast<Gint>(ring.size()));
            pts.insert(pts.end(), ring.begin(), ring.end());
        }
        if (!counts.empty()) {
            use_band(e[b0].band);
            gfill_area_set(static_cast<int>(counts.size()), counts.data(), pts.data());
        }
        b0 = b1;
    }
}

/* An end of a segment, for finding the segments that meet at a point. */
struct End {
    Key key;
    int seg;
};

void put_line(std::vector<Gpt> &line)
{
    if (line.size() >= 2) gpolyline(static_cast<int>(line.size()), line.data());
    line.clear();
}

/* Every band's segments chained where they meet, from the ends of open
 * lines first, then round the closed ones. */
void emit_lines()
{
    std::vector<Segment> &s = co.segments;
    /* one direction each, so that a segment two cells drew (an edge on
     * the level) is drawn once */
    for (Segment &g : s)
        if (g.a > g.b) {
            std::swap(g.a, g.b);
            std::swap(g.pa, g.pb);
        }
    std::sort(s.begin(), s.end(), [](const Segment &x, const Segment &y) {
        if (x.band != y.band) return x.band < y.band;
        if (x.a != y.a) return x.a < y.a;
        return x.b < y.b;
    });
    s.erase(std::unique(s.begin(), s.end(),
                        [](const Segment &x, const Segment &y) { return x.band == y.band && x.a == y.a && x.b == y.b; }),
            s.end());
    std::vector<char> used(s.size(), 0);
    std::vector<End> ends;
    std::vector<Gpt> line;
    size_t b0 = 0;
    while (b0 < s.size()) {
        size_t b1 = b0;
        while (b1 < s.size() && s[b1].band == s[b0].band) b1++;
        ends.clear();
        for (size_t k = b0; k < b1; k++) {
            ends.push_back({s[k].a, static_cast<int>(k)});
            ends.push_back({s[k].b, static_cast<int>(k)});
        }
        std::sort(ends.begin(), ends.end(), [](const End &x, const End &y) { return x.key < y.key; });
        auto next_at = [&](Key key) -> int {
            auto it = std::lower_bound(ends.begin(), ends.end(), key, [](const End &x, Key k) { return x.key < k; });
            for (; it != ends.end() && it->key == key; ++it)
                if (!used[static_cast<size_t>(it->seg)]) return it->seg;
            return -1;
        };
        auto degree = [&](size_t k) {
            size_t n = 1;
            while (k + n < ends.size() && ends[k + n].key == ends[k].key) n++;
            return n;
        };
        auto walk = [&](Key start, int seg) {
            Key at = start;
            const Segment &g0 = s[static_cast<size_t>(seg)];
            line.push_back(g0.a == start ? g0.pa : g0.pb);
            while (seg >= 0) {
                const Segment &g = s[static_cast<size_t>(seg)];
                used[static_cast<size_t>(seg)] = 1;
                bool forward = g.a == at;
                at = forward ? g.b : g.a;
                line.push_back(forward ? g.pb : g.pa);
                if (line.size() >= LINE_PART) {
                    Gpt last = line.back();
                    put_line(line);
                    line.push_back(last);
                }
                seg = next_at(at);
            }
            put_line(line);
        };
        use_band(s[b0].band);
        /* open lines from an end (a point with other than two segments) */
        for (size_t k = 0; k < ends.size();) {
            size_t n = degree(k);
            if (n != 2)
                for (size_t m = k; m < k + n; m++)
                    if (!used[static_cast<size_t>(ends[m].seg)]) walk(ends[m].key, ends[m].seg);
            k += n;
        }
        for (size_t k = b0; k < b1; k++)
            if (!used[k]) walk(s[k].a, static_cast<int>(k));
        b0 = b1;
    }
}

} // namespace

void merge_begin(long nx, bool seam, std::vector<float> levels, std::function<void(int)> apply)
{
    co = Collection();
    co.on = true;
    co.nx = nx;
    co.seam = seam;
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    co.levels = std::move(levels);
    co.apply = std::move(apply);
    co.above.resize(static_cast<size_t>(std::max(nx, 1L)));
}

bool merging() { return co.on; }

void merge_cell(int i, int j)
{
    if (!co.on) return;
    close_cell();
    /* a new row, or a gap: the right side left over has no neighbour */
    if ((j != co.cj || i != co.ci + 1) && !co.before.empty()) settle(co.before);
    /* and the first cell's left side, no seam cell having met it */
    if (j != co.cj) settle(co.first_left);
    co.ci = i;
    co.cj = j;
    Key p = static_cast<Key>(j) * static_cast<Key>(co.nx) + static_cast<Key>(i);
    Key up = p + static_cast<Key>(co.nx);
    /* the seam's cell ends on the row's first column */
    const int nx = static_cast<int>(co.nx), next = GRD_wrap_column(i + 1, co.seam ? nx : 0, nx);
    Key right = p - static_cast<Key>(i) + static_cast<Key>(next);
    co.corner[0] = p;
    co.corner[1] = right;
    co.corner[2] = up;
    co.corner[3] = right + static_cast<Key>(co.nx);
    co.side_edge[0] = 2 * p;
    co.side_edge[1] = 2 * p + 1;
    co.side_edge[2] = 2 * up;
    co.side_edge[3] = 2 * right + 1;
}

void merge_band(int band) { co.band = band; }

int merge_level(float level)
{
    auto it = std::lower_bound(co.levels.begin(), co.levels.end(), level);
    if (it == co.levels.end() || *it != level) return -1;
    return static_cast<int>(it - co.levels.begin());
}

Key merge_corner(int c) { return co.corner[c]; }

Key merge_crossing(int side, int level_id)
{
    return (static_cast<Key>(level_id + 1) << LEVEL_SHIFT) | co.side_edge[side];
}

void merge_apply() { use_band(co.band); }

void merge_piece(int n, const Gpt *pts, const Key *keys, const unsigned char *sides)
{
    for (int k = 0; k < n; k++) {
        int m = k + 1 < n ? k + 1 : 0;
        Key from = keys[k], to = keys[m];
        if (from == to) continue;
        Edge e = {from, to, pts[k], co.band};
        switch (sides[k] & sides[m]) {
        case 1:                        /* bottom: the cell below shares it */
            co.bottom.push_back(e);
            break;
        case 2:                        /* left: the cell before drew its right */
            if (!cancel(co.before, from, to, co.band)) left_over(e);
            break;
        case 4:                        /* top: the row above drew its bottom */
            if (!cancel(co.above[static_cast<size_t>(co.ci)], from, to, co.band)) co.done.push_back(e);
            break;
        case 8:                        /* right: the next cell shares it */
            right_side(e);
            break;
        default:                       /* inside the cell */
            co.done.push_back(e);
        }
    }
}

void merge_whole(const Gpt corners[4])
{
    const Key *c = co.corner;
    int b = co.band;
    co.bottom.push_back({c[0], c[1], corners[0], b});
    right_side({c[1], c[3], corners[1], b});
    if (!cancel(co.above[static_cast<size_t>(co.ci)], c[3], c[2], b)) co.done.push_back({c[3], c[2], corners[2], b});
    if (!cancel(co.before, c[2], c[0], b)) left_over({c[2], c[0], corners[3], b});
}

void merge_segment(Gpt a, Gpt b, Key ka, Key kb)
{
    if (ka != kb) co.segments.push_back({ka, kb, a, b, co.band});
}

void merge_end()
{
    if (!co.on) return;
    close_cell();
    settle(co.before);
    settle(co.first_left);
    for (std::vector<Edge> &list : co.above) settle(list);
    co.on = false;
    emit_fills();
    emit_lines();
    co = Collection();
}

} // namespace cont
