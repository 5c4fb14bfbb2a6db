/* cont_extrema.cpp - the highs and lows of a grid: the points, or plateaus
 * of equal points, that are the largest (smallest) of the whole windows
 * around them.  The extremes of every window come from running maxima and
 * minima along the rows and then down the columns, so that the search
 * costs the same whatever the window's size (a window grows with the
 * grid); the points of a plateau are joined through buckets of the
 * window's size.  State: none. */
#include "cont_int.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace cont {

namespace {

enum { CAN_HIGH = 1, CAN_LOW = 2 };

constexpr float NONE_HIGH = -std::numeric_limits<float>::infinity();
constexpr float NONE_LOW = std::numeric_limits<float>::infinity();

/* The larger and the smaller of two values: always one of them, so that a
 * window's extreme compares equal to the point that holds it. */
struct Larger {
    float operator()(float a, float b) const { return a < b ? b : a; }
};
struct Smaller {
    float operator()(float a, float b) const { return b < a ? b : a; }
};

/* out[k] = op of a[k .. k+w-1] for k = 0 .. n-w (n >= w): running
 * extremes forwards and backwards within blocks of w, two of which meet
 * in every window (van Herk; Gil and Werman).  pre, suf: n values. */
template <class Op> void run_line(const float *a, int n, int w, float *out, float *pre, float *suf, Op op)
{
    for (int b = 0; b < n; b += w) {
        const int e = std::min(b + w, n);
        pre[b] = a[b];
        for (int k = b + 1; k < e; k++) pre[k] = op(pre[k - 1], a[k]);
        suf[e - 1] = a[e - 1];
        for (int k = e - 2; k >= b; k--) suf[k] = op(suf[k + 1], a[k]);
    }
    for (int k = 0; k + w <= n; k++) out[k] = op(suf[k], pre[k + w - 1]);
}

/* The extremes of every whole window of radius R, a row of windows at a
 * time from the north: row(r, hi, lo) for r = R .. ny-R-1 with hi[x] and
 * lo[x] the largest and the smallest present value of the window around
 * (R + x, r), value(c, r) giving the stored values (rows from the north;
 * ny, nx >= 2R+1).  Down the columns the running extremes of blocks of
 * 2R+1 rows are kept, so that the stream holds 2R+1 rows of the grid's
 * width, never the whole. */
template <class Value, class Row> void window_rows(Value value, int nx, int ny, int R, Row row)
{
    const int w = 2 * R + 1;
    const auto X = static_cast<size_t>(nx), W = static_cast<size_t>(w);
    std::vector<float> suf_hi(W * X), suf_lo(W * X), pre_hi(X), pre_lo(X), in_hi(X), in_lo(X), col_hi(X), col_lo(X);
    std::vector<float> out_hi(X - 2 * static_cast<size_t>(R)), out_lo(out_hi.size()), pre(X), suf(X);
    auto load = [&](int r, float *hi, float *lo) {
        for (int c = 0; c < nx; c++) {
            const float v = value(c, r);
            const bool p = present(v);
            hi[c] = p ? v : NONE_HIGH;
            lo[c] = p ? v : NONE_LOW;
        }
    };
    auto emit = [&](int k, const float *hi, const float *lo) {
        run_line(hi, nx, w, out_hi.data(), pre.data(), suf.data(), Larger());
        run_line(lo, nx, w, out_lo.data(), pre.data(), suf.data(), Smaller());
        row(k + R, out_hi.data(), out_lo.data());
    };
    const Larger larger;
    const Smaller smaller;
    for (int b = 0; b + w <= ny; b += w) {
        /* the block's suffixes; the first is the whole block's */
        load(b + w - 1, &suf_hi[(W - 1) * X], &suf_lo[(W - 1) * X]);
        for (int r = w - 2; r >= 0; r--) {
            load(b + r, in_hi.data(), in_lo.data());
            const size_t at = static_cast<size_t>(r) * X;
            for (size_t c = 0; c < X; c++) {
                suf_hi[at + c] = larger(suf_hi[at + X + c], in_hi[c]);
                suf_lo[at + c] = smaller(suf_lo[at + X + c], in_lo[c]);
            }
        }
        emit(b, suf_hi.data(), suf_lo.data());
        /* the windows from the rows after b meet the next block's prefixes */
        for (int r = b + w; r < std::min(b + 2 * w - 1, ny); r++) {
            load(r, in_hi.data(), in_lo.data());
            if (r == b + w) {
                pre_hi = in_hi;
                pre_lo = in_lo;
            } else {
                for (size_t c = 0; c < X; c++) {
                    pre_hi[c] = larger(pre_hi[c], in_hi[c]);
                    pre_lo[c] = smaller(pre_lo[c], in_lo[c]);
                }
            }
            const size_t at = static_cast<size_t>(r - w + 1 - b) * X;
            for (size_t c = 0; c < X; c++) {
                col_hi[c] = larger(suf_hi[at + c], pre_hi[c]);
                col_lo[c] = smaller(suf_lo[at + c], pre_lo[c]);
            }
            emit(r - w + 1, col_hi.data(), col_lo.data());
        }
    }
}

/* The missing values of the whole windows of radius R, a row of windows
 * at a time as window_rows streams them (rows R, R+1, ... in turn). */
class WindowMissing {
public:
    WindowMissing(const float *grid, int nx, int ny, int R) : grid_(grid), nx_(nx), R_(R)
    {
        const size_t N = static_cast<size_t>(nx) * static_cast<size_t>(ny);
        any_ = !std::all_of(grid, grid + N, [](float v) { return present(v); });
        if (any_) {
            column_.assign(static_cast<size_t>(nx), 0);
            count_.resize(static_cast<size_t>(nx - 2 * R));
        }
    }
    /* False when no value of the grid is missing: nothing to count. */
    bool any() const { return any_; }
    /* The counts of the windows of row r. */
    const std::vector<int> &row(int r)
    {
        const int w = 2 * R_ + 1;
        if (r == R_) {
            for (int k = 0; k < w; k++) add_row(k, 1);
        } else {
            add_row(r + R_, 1);
            add_row(r - R_ - 1, -1);
        }
        int sum = 0;
        for (int c = 0; c < w; c++) sum += column_[static_cast<size_t>(c)];
        const auto W = static_cast<size_t>(w);
        for (size_t x = 0; x < count_.size(); x++) {
            count_[x] = sum;
            if (x + W < column_.size()) sum += column_[x + W] - column_[x];
        }
        return count_;
    }

private:
    void add_row(int r, int sign)
    {
        const float *v = grid_ + static_cast<size_t>(r) * static_cast<size_t>(nx_);
        for (size_t c = 0; c < column_.size(); c++) column_[c] += sign * static_cast<int>(!present(v[c]));
    }
    const float *grid_;
    int nx_, R_;
    bool any_;
    std::vector<int> column_, count_;   /* missing in the window rows, per column; per window */
};

/* A point that may be a high or a low (a candidate): its place (column,
 * row as stored, the northernmost row first), value and kinds, and
 * whether a point of its window of the same value is no candidate. */
struct Candidate {
    int c, r;
    float v;
    unsigned char can;
    bool open;
};

/* Marks the candidates whose windows hold a point of their value that is
 * no candidate: such a plateau is not ringed by lower (higher) points.
 * Few candidates look at their windows; many, at the extremes of the
 * values of the points that are no candidates, which equal a candidate's
 * value where such a point holds it (no point of a high's window is
 * larger than the high). */
void mark_open(const float *grid, int nx, int ny, int R, const std::vector<unsigned char> &can,
               std::vector<Candidate> *cands)
{
    const auto at = [nx](int c, int r) { return static_cast<size_t>(r) * static_cast<size_t>(nx) + static_cast<size_t>(c); };
    const double w = 2.0 * R + 1;
    if (static_cast<double>(cands->size()) * w * w <= 4.0 * nx * static_cast<double>(ny)) {
        for (Candidate &p : *cands)
            for (int r = p.r - R; r <= p.r + R && !p.open; r++)
                for (int c = p.c - R; c <= p.c + R; c++)
                    if (grid[at(c, r)] == p.v && !can[at(c, r)]) {
                        p.open = true;
                        break;
                    }
        return;
    }
    auto other = [&](int c, int r) {
        const size_t k = at(c, r);
        return can[k] ? MISSING : grid[k];
    };
    /* the candidates come in the order of the rows */
    auto next = cands->begin();
    window_rows(other, nx, ny, R, [&](int r, const float *hi, const float *lo) {
        for (; next != cands->end() && next->r == r; ++next) {
            const size_t x = static_cast<size_t>(next->c - R);
            next->open = (next->can & CAN_HIGH) ? hi[x] == next->v : lo[x] == next->v;
        }
    });
}

/* Union-find over the candidates. */
int root(std::vector<int> &up, int k)
{
    while (up[static_cast<size_t>(k)] != k) {
        up[static_cast<size_t>(k)] = up[static_cast<size_t>(up[static_cast<size_t>(k)])];
        k = up[static_cast<size_t>(k)];
    }
    return k;
}

void join(std::vector<int> &up, int a, int b)
{
    a = root(up, a);
    b = root(up, b);
    if (a != b) up[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
}

/* Whether a point of a lies within R of a point of b, where every point
 * of b lies beyond every point of a in x and y (x = sx * column, y = row). */
bool diagonal_near(const std::vector<Candidate> &cands, const int *a, int na, const int *b, int nb, int sx, int R)
{
    std::vector<std::pair<int, int>> pa;   /* (x, y), by x from the largest */
    for (int k = 0; k < na; k++) pa.push_back({sx * cands[static_cast<size_t>(a[k])].c, cands[static_cast<size_t>(a[k])].r});
    std::sort(pa.begin(), pa.end(), [](const auto &p, const auto &q) { return p.first > q.first; });
    std::vector<int> top(pa.size());      /* the largest y of the first k+1 */
    for (size_t k = 0; k < pa.size(); k++) top[k] = std::max(pa[k].second, k ? top[k - 1] : pa[k].second);
    for (int k = 0; k < nb; k++) {
        const Candidate &q = cands[static_cast<size_t>(b[k])];
        const int x = sx * q.c - R;
        const auto n = std::partition_point(pa.begin(), pa.end(), [x](const auto &p) { return p.first >= x; }) - pa.begin();
        if (n > 0 && top[static_cast<size_t>(n - 1)] >= q.r - R) return true;
    }
    return false;
}

/* Joins the candidates of equal value within R of each other (in both
 * directions): those of a bucket of R+1 by R+1 points all are; those of
 * neighbouring buckets when their nearest two are. */
std::vector<int> join_plateaus(const std::vector<Candidate> &cands, int R)
{
    const int side = R + 1;
    struct Key {
        std::uint32_t v;
        int br, bc;
        bool operator<(const Key &o) const { return v != o.v ? v < o.v : br != o.br ? br < o.br : bc < o.bc; }
        bool operator==(const Key &o) const { return v == o.v && br == o.br && bc == o.bc; }
    };
    auto key = [side](const Candidate &p) {
        std::uint32_t bits = 0;
        const float v = p.v == 0 ? 0.0f : p.v;   /* -0 equals 0 */
        std::memcpy(&bits, &v, sizeof bits);
        return Key{bits, p.r / side, p.c / side};
    };
    std::vector<int> order(cands.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<Key> keys(cands.size());
    for (size_t k = 0; k < cands.size(); k++) keys[k] = key(cands[k]);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    std::vector<int> up(cands.size());
    std::iota(up.begin(), up.end(), 0);
    /* the runs of one key */
    std::vector<size_t> starts;
    for (size_t k = 0; k < order.size(); k++)
        if (k == 0 || !(keys[static_cast<size_t>(order[k])] == keys[static_cast<size_t>(order[k - 1])])) starts.push_back(k);
    starts.push_back(order.size());
    std::vector<Key> run_keys;
    for (size_t s = 0; s + 1 < starts.size(); s++) run_keys.push_back(keys[static_cast<size_t>(order[starts[s]])]);
    auto extreme = [&cands](const int *p, size_t n, bool rows, bool largest) {
        int e = largest ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        for (size_t k = 0; k < n; k++) {
            const Candidate &q = cands[static_cast<size_t>(p[k])];
            const int x = rows ? q.r : q.c;
            e = largest ? std::max(e, x) : std::min(e, x);
        }
        return e;
    };
    static const int offsets[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};   /* rows, columns */
    for (size_t s = 0; s < run_keys.size(); s++) {
        const int *a = &order[starts[s]];
        const size_t na = starts[s + 1] - starts[s];
        for (size_t k = 1; k < na; k++) join(up, a[0], a[k]);
        for (const auto &o : offsets) {
            const Key want = {run_keys[s].v, run_keys[s].br + o[0], run_keys[s].bc + o[1]};
            const auto it = std::lower_bound(run_keys.begin(), run_keys.end(), want);
            if (it == run_keys.end() || !(*it == want)) continue;
            const size_t t = static_cast<size_t>(it - run_keys.begin());
            const int *b = &order[starts[t]];
            const size_t nb = starts[t + 1] - starts[t];
            bool near;
            if (o[0] == 0) near = extreme(b, nb, false, false) - extreme(a, na, false, true) <= R;
            else if (o[1] == 0) near = extreme(b, nb, true, false) - extreme(a, na, true, true) <= R;
            else near = diagonal_near(cands, a, static_cast<int>(na), b, static_cast<int>(nb), o[1], R);
            if (near) join(up, a[0], b[0]);
        }
    }
    return up;
}

/* Points as (i, j): j counted from the south. */
using Point = std::pair<int, int>;

/* The first of the tied members that a search along the plateau from its
 * first member reaches, looking at each member's window row by row from
 * the south, each row from the west: where the plateau's middle falls
 * between members, the one found first counts. */
size_t first_reached(const std::vector<Point> &members, const std::vector<char> &tied, int R)
{
    const size_t n = members.size();
    std::vector<size_t> order(n), place(n);   /* members by (j, i); each one's place there */
    std::iota(order.begin(), order.end(), size_t{0});
    auto by_row = [&members](size_t a, size_t b) {
        return members[a].second != members[b].second ? members[a].second < members[b].second : members[a].first < members[b].first;
    };
    std::sort(order.begin(), order.end(), by_row);
    for (size_t k = 0; k < n; k++) place[order[k]] = k;
    /* the next place not yet reached at or after each place */
    std::vector<size_t> next(n + 1);
    std::iota(next.begin(), next.end(), size_t{0});
    auto find = [&next](size_t k) {
        while (next[k] != k) {
            next[k] = next[next[k]];
            k = next[k];
        }
        return k;
    };
    std::vector<size_t> queue = {0};
    next[place[0]] = place[0] + 1;
    if (tied[0]) return 0;
    for (size_t q = 0; q < queue.size(); q++) {
        const auto [mi, mj] = members[queue[q]];
        for (int nj = mj - R; nj <= mj + R; nj++) {
            const auto from = std::lower_bound(order.begin(), order.end(), Point{mi - R, nj}, [&members](size_t a, const Point &p) {
                return members[a].second != p.second ? members[a].second < p.second : members[a].first < p.first;
            });
            for (size_t k = find(static_cast<size_t>(from - order.begin())); k < n; k = find(k)) {
                const Point &p = members[order[k]];
                if (p.second != nj || p.first > mi + R) break;
                next[k] = k + 1;
                queue.push_back(order[k]);
                if (tied[order[k]]) return order[k];
            }
        }
    }
    return 0;   /* not reached: a plateau's members are joined */
}

} // namespace

std::vector<Extremum> find_extrema(const float *grid, int nx, int ny, int R, float min_cut, float max_cut)
{
    std::vector<Extremum> out;
    if (R < 0 || nx < 1 || ny < 1 || (nx - 1) / 2 < R || (ny - 1) / 2 < R) return out;
    const auto at = [nx](int c, int r) { return static_cast<size_t>(r) * static_cast<size_t>(nx) + static_cast<size_t>(c); };
    auto cut = [min_cut, max_cut](float v) {
        return (min_cut != MISSING && v < min_cut) || (max_cut != MISSING && v > max_cut);
    };

    /* the kinds each point of a whole window may be: a high when no
     * present point of its window is larger, a low when none is smaller,
     * nothing with more than one point of it missing */
    WindowMissing missing(grid, nx, ny, R);
    std::vector<unsigned char> can(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0);
    std::vector<Candidate> cands;
    auto value = [grid, &at](int c, int r) { return grid[at(c, r)]; };
    window_rows(value, nx, ny, R, [&](int r, const float *hi, const float *lo) {
        const int *gone = missing.any() ? missing.row(r).data() : nullptr;
        for (int c = R; c < nx - R; c++) {
            const float v = grid[at(c, r)];
            const auto x = static_cast<size_t>(c - R);
            /* most points are neither: that test first */
            if (hi[x] != v && lo[x] != v) continue;
            if (!present(v) || cut(v) || (gone && gone[x] > 1)) continue;
            const auto kinds = static_cast<unsigned char>((hi[x] == v ? CAN_HIGH : 0) | (lo[x] == v ? CAN_LOW : 0));
            if (!kinds) continue;
            can[at(c, r)] = kinds;
            cands.push_back({c, r, v, kinds, false});
        }
    });
    if (cands.empty()) return out;
    mark_open(grid, nx, ny, R, can, &cands);

    /* each plateau once, in the order of its first point, rows from the
     * north: a high (low) when every member may be one and none has a
     * point of its value that is no candidate in its window */
    std::vector<int> up = join_plateaus(cands, R);
    std::vector<int> first_of(cands.size(), -1);
    std::vector<std::vector<int>> plateaus;
    for (size_t k = 0; k < cands.size(); k++) {
        const int top = root(up, static_cast<int>(k));
        int &p = first_of[static_cast<size_t>(top)];
        if (p < 0) {
            p = static_cast<int>(plateaus.size());
            plateaus.emplace_back();
        }
        plateaus[static_cast<size_t>(p)].push_back(static_cast<int>(k));
    }
    std::vector<Point> members;
    std::vector<char> tied;
    for (const std::vector<int> &plateau : plateaus) {
        int kinds = CAN_HIGH | CAN_LOW;
        bool ringed = true;
        for (int k : plateau) {
            kinds &= cands[static_cast<size_t>(k)].can;
            ringed = ringed && !cands[static_cast<size_t>(k)].open;
        }
        if (!ringed || (kinds != CAN_HIGH && kinds != CAN_LOW)) continue;
        members.clear();
        double ci = 0, cj = 0;
        for (int k : plateau) {
            const Candidate &p = cands[static_cast<size_t>(k)];
            members.push_back({p.c, ny - 1 - p.r});
            ci += p.c;
            cj += ny - 1 - p.r;
        }
        ci /= static_cast<double>(members.size());
        cj /= static_cast<double>(members.size());
        /* the member nearest the plateau's middle */
        auto dist = [ci, cj](const Point &p) { return std::hypot(p.first - ci, p.second - cj); };
        double best = std::numeric_limits<double>::infinity();
        size_t centre = 0, ties = 0;
        for (size_t k = 0; k < members.size(); k++) {
            const double d = dist(members[k]);
            if (d < best) best = d, centre = k, ties = 1;
            else if (d == best) ties++;
        }
        if (ties > 1) {
            tied.assign(members.size(), 0);
            for (size_t k = 0; k < members.size(); k++) tied[k] = dist(members[k]) == best;
            centre = first_reached(members, tied, R);
        }
        const Point &p = members[centre];
        out.push_back({kinds == CAN_HIGH, p.first, p.second, cands[static_cast<size_t>(plateau[0])].v});
    }
    return out;
}

} // namespace cont
