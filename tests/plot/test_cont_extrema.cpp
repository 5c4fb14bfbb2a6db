// The search for highs and lows against the straightforward one that
// looks at every point of every window: the same marks in the same order
// on seeded random grids of few values (plateaus of every shape, ties for
// the middle), with missing and non-finite points, zeros of both signs,
// cuts, windows from 3 x 3 to 11 x 11, large flat regions, and grids no
// larger than a window.
#include "cont_util.h"
#include "cont_int.h"

#include <limits>
#include <random>

using namespace conttest;

namespace {

enum { ORACLE_HIGH = 1, ORACLE_LOW = 2 };

// The kinds the window of radius R around (c, r) allows: stored rows, the
// northernmost first.
int oracle_window(const std::vector<float> &g, int nx, int c, int r, int R, float lo, float hi)
{
    const float v = g[static_cast<size_t>(r) * nx + c];
    if (!cont::present(v) || (lo != MISSING && v < lo) || (hi != MISSING && v > hi)) return 0;
    int can = ORACLE_HIGH | ORACLE_LOW, missing = 0;
    for (int nr = r - R; nr <= r + R; nr++)
        for (int nc = c - R; nc <= c + R; nc++) {
            const float n = g[static_cast<size_t>(nr) * nx + nc];
            if (!cont::present(n)) {
                if (++missing > 1) return 0;
                continue;
            }
            if (n > v) can &= ~ORACLE_HIGH;
            else if (n < v) can &= ~ORACLE_LOW;
        }
    return can;
}

// Every candidate's plateau grown point by point through its windows (in
// (i, j) with j from the south, each window row by row from the south),
// marked at the member nearest its middle, the first found of equals.
std::vector<cont::Extremum> oracle(const std::vector<float> &g, int nx, int ny, int R, float lo, float hi)
{
    std::vector<cont::Extremum> out;
    if (nx < 2 * R + 1 || ny < 2 * R + 1) return out;
    auto value = [&](int i, int j) { return g[static_cast<size_t>(ny - 1 - j) * nx + i]; };
    auto at = [nx](int i, int j) { return static_cast<size_t>(j) * nx + i; };
    std::vector<int> can(g.size(), 0), seen(g.size(), 0);
    for (int j = R; j < ny - R; j++)
        for (int i = R; i < nx - R; i++) can[at(i, j)] = oracle_window(g, nx, i, ny - 1 - j, R, lo, hi);
    for (int j = ny - 1 - R; j >= R; j--)
        for (int i = R; i < nx - R; i++) {
            if (!can[at(i, j)] || seen[at(i, j)]) continue;
            const float v = value(i, j);
            int kinds = ORACLE_HIGH | ORACLE_LOW;
            bool ringed = true;
            std::vector<std::pair<int, int>> members = {{i, j}};
            seen[at(i, j)] = 1;
            for (size_t m = 0; m < members.size(); m++) {
                const auto [mi, mj] = members[m];
                kinds &= can[at(mi, mj)];
                for (int nj = std::max(mj - R, 0); nj <= std::min(mj + R, ny - 1); nj++)
                    for (int ni = std::max(mi - R, 0); ni <= std::min(mi + R, nx - 1); ni++) {
                        if (value(ni, nj) != v || seen[at(ni, nj)]) continue;
                        if (!can[at(ni, nj)]) {
                            ringed = false;
                            continue;
                        }
                        seen[at(ni, nj)] = 1;
                        members.push_back({ni, nj});
                    }
            }
            if (!ringed || (kinds != ORACLE_HIGH && kinds != ORACLE_LOW)) continue;
            double ci = 0, cj = 0;
            for (const auto &[mi, mj] : members) ci += mi, cj += mj;
            ci /= static_cast<double>(members.size());
            cj /= static_cast<double>(members.size());
            auto dist = [ci, cj](const std::pair<int, int> &p) { return std::hypot(p.first - ci, p.second - cj); };
            auto centre = std::min_element(members.begin(), members.end(),
                                           [&dist](const auto &a, const auto &b) { return dist(a) < dist(b); });
            out.push_back({kinds == ORACLE_HIGH, centre->first, centre->second, v});
        }
    return out;
}

std::string describe(const std::vector<cont::Extremum> &marks)
{
    std::string s;
    for (const cont::Extremum &e : marks)
        s += std::string(e.high ? "H" : "L") + "(" + std::to_string(e.i) + "," + std::to_string(e.j) + ")=" +
             std::to_string(e.value) + " ";
    return s;
}

}  // namespace

TEST(ContExtrema, SameMarksAsEveryWindowLookedAt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Kind {
        const char *name;
        int nx, ny, radius, levels;
        double missing, flat;          // shares of missing points and of a flat background
        bool cuts;
    };
    const Kind kinds[] = {
        {"few values, 3 x 3", 17, 13, 1, 3, 0, 0, false},
        {"few values, 5 x 5", 23, 19, 2, 4, 0, 0, false},
        {"few values, 7 x 7, missing points", 31, 27, 3, 3, 0.04, 0, false},
        {"many values, 5 x 5, missing points and cuts", 29, 21, 2, 40, 0.03, 0, true},
        {"a flat background with islands, 9 x 9", 61, 47, 4, 5, 0, 0.9, false},
        {"a flat background, islands, missing points, 11 x 11", 70, 52, 5, 3, 0.01, 0.8, true},
        {"two values, 5 x 5", 26, 20, 2, 2, 0, 0, false},
        {"a grid one window wide", 5, 9, 2, 3, 0, 0, false},
        {"a grid narrower than a window", 4, 9, 2, 3, 0, 0, false},
    };
    std::mt19937 rng(20240611);
    int marks = 0;
    for (const Kind &k : kinds)
        for (int trial = 0; trial < 40; trial++) {
            std::uniform_int_distribution<int> level(0, k.levels - 1);
            std::uniform_real_distribution<double> share(0, 1);
            std::vector<float> g(static_cast<size_t>(k.nx) * k.ny);
            for (float &v : g) {
                v = static_cast<float>(level(rng)) * 1.5f - 3;
                if (share(rng) < k.flat) v = 0;
                if (v == 0 && share(rng) < 0.5) v = -0.0f;
                const double m = share(rng);
                if (m < k.missing) v = m < k.missing / 2 ? MISSING : nan;
            }
            const float lo = k.cuts && trial % 2 ? -1.5f : MISSING, hi = k.cuts && trial % 3 == 0 ? 4.5f : MISSING;
            const std::vector<cont::Extremum> want = oracle(g, k.nx, k.ny, k.radius, lo, hi);
            const std::vector<cont::Extremum> got = cont::find_extrema(g.data(), k.nx, k.ny, k.radius, lo, hi);
            ASSERT_EQ(describe(got), describe(want)) << k.name << ", trial " << trial;
            marks += static_cast<int>(want.size());
        }
    // the grids hold marks to compare, plateaus among them
    EXPECT_GT(marks, 500);
}

// Plateaus of thousands of points ringed by higher (lower) ones, whose
// middle falls in a hole or between members: the member counted is the
// one the search from the plateau's first point reaches first.
TEST(ContExtrema, LargeRingedPlateausTiedForTheMiddle)
{
    struct Shape {
        const char *name;
        int n, radius, hole;           // grid side, window radius, side of the hole in the middle
        float plateau, ring;
    };
    const Shape shapes[] = {
        {"a low with a square hole", 61, 3, 7, 0, 9},
        {"a high with a square hole", 61, 3, 8, 9, 0},
        {"a low with no hole, even side", 60, 4, 0, -2, 5},
        {"a high around a hole wider than the window", 64, 2, 12, 4, 1},
    };
    for (const Shape &s : shapes) {
        std::vector<float> g(static_cast<size_t>(s.n) * s.n, s.ring);
        // the hole lies in the plateau's middle, so that its members
        // nearest the middle are tied
        const int edge = s.radius + 2;
        for (int r = edge; r < s.n - edge; r++)
            for (int c = edge; c < s.n - edge; c++) {
                const bool hole = std::abs(2 * r - s.n + 1) < s.hole && std::abs(2 * c - s.n + 1) < s.hole;
                g[static_cast<size_t>(r) * s.n + c] = hole ? s.ring : s.plateau;
            }
        const std::vector<cont::Extremum> want = oracle(g, s.n, s.n, s.radius, MISSING, MISSING);
        EXPECT_EQ(describe(cont::find_extrema(g.data(), s.n, s.n, s.radius, MISSING, MISSING)), describe(want)) << s.name;
        EXPECT_FALSE(want.empty()) << s.name;
    }
}
