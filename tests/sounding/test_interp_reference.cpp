// Level interpolation against a plain reference kept here: every member
// searched on its own, each coordinate formed where it is needed, every
// search from the bottom.  The library's interpolation must give the same
// index and the same bits for every member, on awkward hand-made soundings
// and on the fixtures' real ones with members knocked out, at values on,
// between, beside and outside the levels, one at a time and in runs.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "sounding/snd_file.h"
#include "testutil.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

UPA_level L(float p, float h, float t, float td, float dir, float spd) { return {p, h, t, td, dir, spd}; }

/* ---- The reference ---- */

bool miss(float v) { return v == M; }

float &mem(UPA_level &l, int m)
{
    float *f[6] = {&l.p, &l.h, &l.t, &l.td, &l.dir, &l.spd};
    return *f[m];
}
float mem(const UPA_level &l, int m) { return mem(const_cast<UPA_level &>(l), m); }

float finite_or_missing(float v) { return std::isfinite(v) ? v : M; }

enum Kind { PRES, HGHT, THETA };

Kind kind_of(int coord)
{
    if (coord == 113 || coord == 114) return THETA;
    if (coord >= 103 && coord <= 106) return HGHT;
    return PRES;
}

double ref_column(Kind kind, const UPA_level &l)
{
    switch (kind) {
    case PRES: return l.p > 0 ? -std::log(static_cast<double>(l.p)) : M;
    case HGHT: return l.h;
    default:
        return miss(l.t) ? M : finite_or_missing(pot_temp(static_cast<float>(l.t + 273.15), l.p));
    }
}

int reference_interp(UPA_level *levels, int num_level, int coord, const float *values, UPA_level *result,
                     int num_result)
{
    int n = levels ? std::clamp(num_level, 0, UPA_MAX_LEVELS) : 0;
    Kind kind = kind_of(coord);
    if (kind == THETA) UPA_calc_temp(levels, n);
    // Pressures and heights are read off the levels when they are used (a
    // result written over the levels changes them for the later values);
    // thetas are formed once, before the values.
    std::vector<double> theta(n, M);
    int usable = n;
    bool seen = false;
    for (int k = 0; k < n && kind == THETA; k++) {
        theta[k] = ref_column(kind, levels[k]);
        if (theta[k] == M && seen) {
            usable = k;
            break;
        }
        if (theta[k] != M) seen = true;
    }
    auto col_at = [&](int k) { return kind == THETA ? theta[k] : ref_column(kind, levels[k]); };
    double tol = kind == PRES ? 0.01 : kind == HGHT ? 3 : 1;
    int ret = usable;
    float prev_value = NaN;
    double prev_x = NaN;
    int prev_i = 1;
    if (!result || !values) return ret;
    for (int r = 0; r < num_result; r++) {
        UPA_level &res = result[r];
        res = L(M, M, M, M, M, M);
        float value = values[r];
        if (miss(value)) continue;
        if (kind == PRES && value <= 0) continue;
        double x = kind == PRES ? (value > 0 ? -std::log(static_cast<double>(value)) : M) : value;
        if (usable == 0 || (col_at(0) != M && x < col_at(0) - tol)) {
            ret = 0;
            continue;
        }
        if (col_at(0) != M && x < col_at(0)) {
            res = levels[0];
            ret = 0;
            continue;
        }
        // By pressure, p_i <= value is -ln p_i >= -ln value; the two tell
        // apart only a NaN value, which no pressure is at or below.  A
        // search for a value at or beyond the last one searched starts
        // where that one ended: from the bottom it would end there too,
        // unless a result written over the levels changed them.
        bool onward = kind == PRES ? value <= prev_value : x >= prev_x;
        int i = onward ? prev_i : 1;
        prev_value = value;
        prev_x = x;
        if (kind == PRES)
            while (i < usable && !(levels[i].p > 0 && levels[i].p <= value)) i++;
        else
            while (i < usable && !(col_at(i) != M && col_at(i) >= x)) i++;
        ret = i;
        prev_i = i;
        for (int m = 0; m < 6; m++) {
            if (m == 0 && kind == PRES) {
                res.p = value;
                continue;
            }
            if (m == 1 && kind == HGHT) {
                res.h = value;
                continue;
            }
            int lo = i - 1;
            while (lo >= 0 && miss(mem(levels[lo], m))) lo--;
            int hi = i;
            while (hi < usable && miss(mem(levels[hi], m))) hi++;
            bool has_lo = lo >= 0, has_hi = hi < usable;
            float v;
            if (!has_lo && has_hi && col_at(hi) == x) {
                v = mem(levels[hi], m);
            } else if (has_lo && col_at(lo) == x) {
                v = mem(levels[lo], m);
            } else if (!has_lo || !has_hi || col_at(lo) == M || col_at(hi) == M) {
                v = M;
            } else if (col_at(hi) == x) {
                v = mem(levels[hi], m);
            } else if (col_at(hi) == col_at(lo)) {
                v = mem(levels[lo], m);
            } else if (m == 0 && levels[lo].p - levels[hi].p > 300.0f) {
                if (x < col_at(lo) + tol) {
                    v = levels[lo].p;
                } else if (x > col_at(hi) - tol) {
                    v = levels[hi].p;
                } else {
                    res = L(M, M, M, M, M, M);
                    break;
                }
            } else {
                double f = (x - col_at(lo)) / (col_at(hi) - col_at(lo));
                double a = mem(levels[lo], m), b = mem(levels[hi], m);
                double d = b - a, out;
                if (m == 4 && d > 180) {
                    out = a + (d - 360) * f;
                    if (out < 0) out += 360;
                } else if (m == 4 && d < -180) {
                    out = a + (d + 360) * f;
                    if (out > 360) out -= 360;
                } else {
                    out = a + d * f;
                }
                v = static_cast<float>(out);
            }
            mem(res, m) = finite_or_missing(v);
        }
    }
    return ret;
}

/* ---- Soundings and values ---- */

struct Case {
    std::string what;
    std::vector<UPA_level> levels;
};

std::uint32_t bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

bool same_bits(const UPA_level &a, const UPA_level &b)
{
    for (int m = 0; m < 6; m++)
        if (bits(mem(a, m)) != bits(mem(b, m))) return false;
    return true;
}

std::string show(const UPA_level &l)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g %.9g %.9g %.9g", l.p, l.h, l.t, l.td, l.dir, l.spd);
    return buf;
}

// A fixed pseudo-random sequence, the same on every run.
struct Lcg {
    std::uint32_t s;
    std::uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    float unit() { return static_cast<float>(next()) / static_cast<float>(1u << 24); }
};

// The values worth asking for in one coordinate: each level's own value,
// its float neighbours, points between levels, a little and far outside
// the column, and the values no search should take.
std::vector<float> probe_values(Kind kind, const std::vector<UPA_level> &levels)
{
    std::vector<float> on;
    for (const UPA_level &l : levels) {
        float v = kind == PRES   ? l.p
                  : kind == HGHT ? l.h
                                 : (miss(l.t) ? M : finite_or_missing(pot_temp(static_cast<float>(l.t + 273.15), l.p)));
        if (!miss(v) && std::isfinite(v)) on.push_back(v);
    }
    std::vector<float> out = {M, NaN, 0, -5, Inf, -Inf};
    for (size_t k = 0; k < on.size(); k++) {
        float v = on[k];
        out.push_back(v);
        out.push_back(std::nextafter(v, Inf));
        out.push_back(std::nextafter(v, -Inf));
        if (kind != PRES) {
            // on the edges of the tolerances of the column's ends and gaps
            float tol = kind == HGHT ? 3 : 1;
            out.push_back(v + tol);
            out.push_back(v - tol);
        }
        if (k + 1 < on.size()) {
            float w = on[k + 1];
            out.push_back((v + w) / 2);
            out.push_back(v + (w - v) / 7);
            out.push_back(v + (w - v) * 0.999f);
        }
    }
    if (!on.empty()) {
        float lo = *std::min_element(on.begin(), on.end()), hi = *std::max_element(on.begin(), on.end());
        // beside and beyond the column's ends, in and out of the tolerance
        float step = kind == PRES ? 5 : kind == HGHT ? 2 : 0.5f;
        for (int j = 1; j <= 6; j++) {
            out.push_back(lo - step * j);
            out.push_back(hi + step * j);
        }
        out.push_back(lo * 0.5f);
        out.push_back(hi * 2);
    }
    return out;
}

const int COORDS[] = {100, 101, 102, 115, 116, 7, 103, 104, 105, 106, 113, 114};

// Compares the library with the reference on a copy each, value by value
// and in runs of the same values ascending, descending and shuffled; the
// levels themselves (theta fills temperatures in place) must agree too.
// One call of the library and of the reference on a copy each of the
// levels: the same index, result bits and levels after.
void expect_call_same(const Case &c, int coord, const std::vector<float> &run, const std::string &order)
{
    int n = static_cast<int>(c.levels.size());
    std::vector<UPA_level> a = c.levels, b = c.levels;
    std::vector<UPA_level> got(run.size()), want(run.size());
    int gi = UPA_interp_levels(a.data(), n, coord, run.data(), got.data(), static_cast<int>(run.size()));
    int wi = reference_interp(b.data(), n, coord, run.data(), want.data(), static_cast<int>(run.size()));
    ASSERT_EQ(gi, wi) << c.what << ", coordinate " << coord << ", " << order << " run of " << run.size();
    for (size_t r = 0; r < run.size(); r++)
        ASSERT_TRUE(same_bits(got[r], want[r]))
            << c.what << ", coordinate " << coord << ", " << order << " value " << r << ": " << run[r]
            << "\n got  " << show(got[r]) << "\n want " << show(want[r]);
    for (int k = 0; k < n; k++) ASSERT_TRUE(same_bits(a[k], b[k])) << c.what << ": level " << k << " changed";
}

void expect_same(const Case &c, const std::vector<float> &values, int coord, Lcg &rng)
{
    auto compare_run = [&](const std::vector<float> &run, const char *order) {
        expect_call_same(c, coord, run, order);
    };
    for (float v : values) compare_run({v}, "single");
    std::vector<float> up = values;
    std::sort(up.begin(), up.end(), [](float x, float y) { return x < y; });
    compare_run(up, "ascending");
    std::vector<float> down(up.rbegin(), up.rend());
    compare_run(down, "descending");
    std::vector<float> mixed = values;
    for (size_t k = mixed.size(); k > 1; k--) std::swap(mixed[k - 1], mixed[rng.next() % k]);
    compare_run(mixed, "shuffled");
    // runs that climb with repeats and drops, as stepped layers ask
    std::vector<float> steps;
    for (size_t k = 0; k < up.size(); k++) {
        steps.push_back(up[k]);
        if (k % 3 == 0) steps.push_back(up[k]);
        if (k % 5 == 0 && k > 2) steps.push_back(up[k - 2]);
    }
    compare_run(steps, "stepped");
}

void expect_same_all_coords(const Case &c, Lcg &rng)
{
    for (int coord : COORDS) {
        SCOPED_TRACE(c.what + ", coordinate " + std::to_string(coord));
        expect_same(c, probe_values(kind_of(coord), c.levels), coord, rng);
        if (testing::Test::HasFatalFailure()) return;
    }
}

std::vector<Case> awkward_soundings()
{
    return {
        {"complete four levels", {L(1000, 100, 20, 15, 350, 10), L(850, 1500, 10, 5, 10, 20),
                                  L(700, 3100, 0, -10, 90, 30), L(500, 5700, -15, -25, 270, 40)}},
        {"members missing above and below",
         {L(1000, 100, 20, M, M, 10), L(925, M, 16, 12, 200, M), L(850, 1500, M, 5, 220, 20),
          L(700, 3100, 0, M, M, M), L(600, M, M, M, 250, 35), L(500, 5700, -15, -30, M, 40)}},
        {"a member only at the bottom, another only at the top",
         {L(1000, 100, 20, 15, M, M), L(900, 1000, 14, M, M, M), L(800, 2000, 8, M, 300, 25)}},
        {"equal pressures and equal heights",
         {L(1000, 100, 20, 15, 180, 5), L(1000, 100, 19, 14, 190, 6), L(900, 1000, 14, 10, 200, 10),
          L(900, 1000, 13, 9, 210, 11), L(800, 2000, 8, 2, 220, 15)}},
        {"pressure gap over 300 hPa",
         {L(1000, 0, 10, 5, 180, 10), L(600, 4000, -10, -20, 200, 30), L(550, 4700, -14, -25, 210, 32)}},
        {"pressure gap of exactly 300 hPa",
         {L(1000, 0, 10, 5, 180, 10), L(700, 3000, -8, -15, 200, 25), L(400, 7000, -30, -40, 250, 40)}},
        {"directions across north both ways",
         {L(1000, 0, 10, 5, 350, 10), L(950, 450, 8, 4, 10, 12), L(900, 900, 6, 3, 340, 14),
          L(850, 1400, 4, 2, 180, 16), L(800, 1950, 2, 1, 0, 18), L(750, 2500, 0, -1, 360, 20),
          L(700, 3000, -2, -3, 90, 22), L(650, 3600, -4, -5, 270, 24)}},
        {"missing and unusable pressures",
         {L(1000, 100, 20, 15, 180, 5), L(M, 600, 16, 11, 190, 8), L(0, 1100, 12, 8, 200, 11),
          L(-50, 1600, 9, 5, 210, 14), L(800, 2000, 8, 2, 220, 15), L(700, 3100, 0, -8, 230, 20)}},
        {"bottom level without pressure or height",
         {L(M, M, 22, 18, 170, 4), L(950, 500, 18, 14, 180, 8), L(850, 1500, 12, 6, 200, 12)}},
        {"pressures rising again",
         {L(1000, 100, 20, 15, 180, 5), L(900, 1000, 14, 9, 200, 10), L(950, 600, 17, 11, 190, 7),
          L(800, 2000, 8, 2, 220, 15), L(700, 3100, 0, -8, 240, 20)}},
        {"temperatures missing below, in the middle and on top (theta ends)",
         {L(1000, 100, M, 15, 180, 5), L(925, 750, 18, 12, 190, 7), L(850, 1500, M, 6, 200, 10),
          L(700, 3100, 2, -6, 230, 18), L(600, 4200, M, -15, 250, 25), L(500, 5700, M, M, 260, 30)}},
        {"NaN and infinite members",
         {L(1000, 100, 20, NaN, 180, 5), L(900, 1000, Inf, 9, 200, NaN), L(800, 2000, 8, 2, -Inf, 15),
          L(700, 3100, 0, -8, 240, 20)}},
        {"NaN and infinite coordinates",
         {L(1000, 100, 20, 15, 180, 5), L(NaN, NaN, 14, 9, 200, 10), L(Inf, Inf, 8, 2, 220, 15),
          L(700, 3100, 0, -8, 240, 20)}},
        {"one level", {L(950, 500, 18, 14, 180, 8)}},
        {"two levels, second empty", {L(950, 500, 18, 14, 180, 8), L(M, M, M, M, M, M)}},
        {"no levels", {}},
        {"heights falling", {L(1000, 3000, 10, 5, 180, 5), L(900, 2000, 6, 2, 200, 10), L(800, 1000, 2, -2, 220, 15)}},
    };
}

// The fixtures' real soundings.
const char *const REAL_SOUNDINGS[] = {"amazon", "colorado", "north_australia"};

std::vector<UPA_level> real_sounding(const char *name)
{
    return sndfile::read(zemtest::fixture(std::string("sounding/") + name + ".snd"));
}

} // namespace

TEST(LevelInterpReference, AwkwardSoundingsGiveTheReferenceBits)
{
    Lcg rng{12345};
    for (const Case &c : awkward_soundings()) {
        expect_same_all_coords(c, rng);
        if (HasFatalFailure()) return;
    }
}

TEST(LevelInterpReference, RealSoundingsWithMembersKnockedOut)
{
    Lcg rng{777};
    for (const char *name : REAL_SOUNDINGS) {
        std::vector<UPA_level> raw = real_sounding(name);
        ASSERT_GT(raw.size(), 10u) << name;
        expect_same_all_coords({name, raw}, rng);
        // The same sounding laid out on 40 levels, as the analysis sees a model column.
        std::vector<float> pres(40);
        for (int k = 0; k < 40; k++) pres[k] = raw[0].p - (raw[0].p - 100) / 39 * k;
        std::vector<UPA_level> dense(40);
        UPA_interp_levels(raw.data(), static_cast<int>(raw.size()), 100, pres.data(), dense.data(), 40);
        expect_same_all_coords({std::string(name) + " on 40 levels", dense}, rng);
        // Members knocked out at random, a fifth of them, then half.
        for (float share : {0.2f, 0.5f}) {
            for (int round = 0; round < 4; round++) {
                std::vector<UPA_level> holes = raw;
                for (UPA_level &l : holes)
                    for (int m = 0; m < 6; m++)
                        if (rng.unit() < share) mem(l, m) = M;
                expect_same_all_coords({std::string(name) + " with holes", holes}, rng);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(LevelInterpReference, PressuresChangedInPlaceAndArraysTakingTurns)
{
    // The logarithms kept beside an array must follow what is written into
    // it, and a third array must not be answered from another's.
    std::vector<UPA_level> raw = real_sounding("amazon");
    ASSERT_GT(raw.size(), 10u);
    int n = static_cast<int>(raw.size());
    std::vector<UPA_level> a = raw, b = raw, c = raw;
    for (UPA_level &l : b) l.p *= 0.9f;
    for (UPA_level &l : c) l.p -= 3;
    std::vector<float> values = {990, 900, 875.5f, 700, 512, 300, 150};
    auto check = [&](std::vector<UPA_level> &lev, const char *what) {
        for (float v : values) {
            UPA_level got{}, want{};
            std::vector<UPA_level> copy = lev;
            int gi = UPA_interp(lev.data(), n, 100, v, &got);
            int wi = reference_interp(copy.data(), n, 100, &v, &want, 1);
            EXPECT_EQ(gi, wi) << what << " " << v;
            EXPECT_TRUE(same_bits(got, want)) << what << " " << v << "\n got  " << show(got) << "\n want " << show(want);
        }
    };
    for (int round = 0; round < 3; round++) {
        check(a, "first array");
        check(b, "second array");
        check(c, "third array");
        a[3].p = 960 - round;   // written between searches
        a[4].p = M;
        b[2].p = a[3].p;
        c.swap(a);
    }
}

namespace {

/* ---- Random columns asked in steps ---- */

// A member value: mostly ordinary, now and then missing, not finite, huge
// or tiny, so that every branch of a lerp between two levels is taken.
float odd_member(Lcg &rng, float ordinary)
{
    float u = rng.unit();
    if (u < 0.06f) return M;
    if (u < 0.07f) return NaN;
    if (u < 0.08f) return rng.unit() < 0.5f ? Inf : -Inf;
    if (u < 0.085f) return rng.unit() < 0.5f ? 3e38f : -3e38f;
    if (u < 0.09f) return 1e-40f;
    return ordinary;
}

// A column of n levels up from near 1000 hPa: pressures falling by steps
// of 1 to 80 hPa, with now and then a repeat, a rise, a gap over 300 hPa
// or a pressure that is not one; heights rising with it, now and then
// not; directions anywhere around the circle and past it.
std::vector<UPA_level> random_column(Lcg &rng, int n)
{
    std::vector<UPA_level> col;
    float p = 900 + 200 * rng.unit(), h = 300 * rng.unit() - 50, t = 35 * rng.unit() - 5;
    for (int k = 0; k < n; k++) {
        UPA_level l{};
        l.p = odd_member(rng, p);
        float u = rng.unit();
        if (u < 0.02f) l.p = u < 0.01f ? 0 : -5;
        l.h = odd_member(rng, h);
        l.t = odd_member(rng, t);
        l.td = odd_member(rng, t - 20 * rng.unit());
        l.dir = odd_member(rng, rng.unit() < 0.05f ? 720 * rng.unit() - 180 : 360 * rng.unit());
        l.spd = odd_member(rng, 60 * rng.unit());
        col.push_back(l);
        float step = 1 + 79 * rng.unit(), v = rng.unit();
        if (v < 0.04f) step = 0;                          // repeated pressure
        else if (v < 0.08f) step = -step / 2;             // pressure rising again
        else if (v < 0.11f) step = 300 + 100 * rng.unit(); // too far apart
        p = std::max(p - step, 5.0f);
        h += step * (8 + 4 * rng.unit()) * (rng.unit() < 0.03f ? -1 : 1);
        t -= step * 0.07f * rng.unit();
    }
    return col;
}

// Values from `from` in equal steps, n of them.
std::vector<float> steps_of(float from, float step, int n)
{
    std::vector<float> v;
    for (int k = 0; k < n; k++) v.push_back(from + step * k);
    return v;
}

} // namespace

TEST(LevelInterpReference, RandomColumnsAskedInSteps)
{
    // The walks of the analysis: a parcel's 10 hPa steps up from its
    // condensation level, the 100 m and 500 m steps of the wind layers,
    // theta in 1 K steps; through columns with every kind of gap and hole,
    // in runs long and short, up and down the column.
    Lcg rng{4242};
    for (int round = 0; round < 400; round++) {
        int n = 2 + static_cast<int>(rng.next() % 60);
        Case c{"random column " + std::to_string(round), random_column(rng, n)};
        float p0 = 1100 * rng.unit(), h0 = 3000 * rng.unit() - 200, th0 = 280 + 40 * rng.unit();
        int len = 1 + static_cast<int>(rng.next() % 160);
        const struct {
            int coord;
            std::vector<float> run;
        } runs[] = {
            {100, steps_of(p0 + 20, -10, len)},
            {100, steps_of(p0 - 500, 10, len)},
            {100, steps_of(p0, -7.25f, len)},
            {103, steps_of(h0, 100, len)},
            {103, steps_of(h0 + 8000, -500, len)},
            {105, steps_of(h0, 37.5f, len)},
            {113, steps_of(th0, 1, len)},
            {114, steps_of(th0 + 60, -2.5f, len)},
        };
        for (const auto &r : runs) {
            expect_call_same(c, r.coord, r.run, "steps");
            if (HasFatalFailure()) return;
        }
    }
}

TEST(LevelInterpReference, ResultsWrittenOverTheLevelsOrTheValues)
{
    // A result array laid over the levels, or over the values still to be
    // read, changes them under the call: the library must do what the
    // plain computation does with the same memory.
    Lcg rng{31337};
    std::vector<Case> cases = awkward_soundings();
    std::vector<UPA_level> raw = real_sounding("colorado");
    ASSERT_GT(raw.size(), 10u);
    cases.push_back({"colorado", raw});
    for (int k = 0; k < 20; k++)
        cases.push_back({"random column", random_column(rng, 3 + static_cast<int>(rng.next() % 30))});
    for (const Case &c : cases) {
        int n = static_cast<int>(c.levels.size());
        if (n < 2) continue;
        for (int coord : {100, 103, 113}) {
            std::vector<float> probe = probe_values(kind_of(coord), c.levels);
            std::vector<float> run;
            for (int k = 0; k < 12; k++) run.push_back(probe[rng.next() % probe.size()]);
            // in the column's direction, as the analysis asks
            std::sort(run.begin(), run.end(),
                      [coord](float x, float y) { return coord == 100 ? x > y : x < y; });
            int num = static_cast<int>(run.size());
            for (int shift = -2; shift < n; shift += 3) {
                SCOPED_TRACE(c.what + ", coordinate " + std::to_string(coord) + ", results from level "
                             + std::to_string(shift));
                // results over the levels, from `shift` on (before them for a negative shift)
                std::vector<UPA_level> a(n + num + 4), b(n + num + 4);
                std::copy(c.levels.begin(), c.levels.end(), a.begin() + 2);
                std::copy(c.levels.begin(), c.levels.end(), b.begin() + 2);
                int gi = UPA_interp_levels(a.data() + 2, n, coord, run.data(), a.data() + 2 + shift, num);
                int wi = reference_interp(b.data() + 2, n, coord, run.data(), b.data() + 2 + shift, num);
                ASSERT_EQ(gi, wi);
                for (size_t k = 0; k < a.size(); k++)
                    ASSERT_TRUE(same_bits(a[k], b[k]))
                        << "slot " << k << "\n got  " << show(a[k]) << "\n want " << show(b[k]);
                // values laid in the result array, a single one and a run
                for (int len : {1, num}) {
                    std::vector<UPA_level> ga(num + 2), wa(num + 2);
                    std::vector<UPA_level> la = c.levels, lb = c.levels;
                    int at = 1 + (shift + 2) % 5;
                    float *gv = &ga[0].p + at, *wv = &wa[0].p + at;
                    std::copy(run.begin(), run.begin() + len, gv);
                    std::copy(run.begin(), run.begin() + len, wv);
                    gi = UPA_interp_levels(la.data(), n, coord, gv, ga.data(), len);
                    wi = reference_interp(lb.data(), n, coord, wv, wa.data(), len);
                    ASSERT_EQ(gi, wi) << "values in the results, " << len;
                    for (size_t k = 0; k < ga.size(); k++)
                        ASSERT_TRUE(same_bits(ga[k], wa[k])) << "result " << k;
                    for (int k = 0; k < n; k++) ASSERT_TRUE(same_bits(la[k], lb[k])) << "level " << k;
                }
            }
        }
    }
}

namespace {

/* ---- Layer means as plain trapezoids ---- */

// The log-pressure trapezoid with both ends of every piece formed anew.
template <typename F>
float reference_walk_mean(UPA_level *lev, int num, int coord, float bottom, float top, int member_used, F quantity)
{
    UPA_level B, T;
    int b = UPA_interp(lev, num, coord, bottom, &B);
    int s = UPA_interp(lev, num, coord == 1 ? 100 : coord, top, &T);
    std::vector<UPA_walk_point> pts(UPA_MAX_LEVELS + 2);
    int n = UPA_layer_walk(lev, num, &B, b, &T, s, member_used, pts.data());
    double sum = 0, weight = 0;
    for (int i = 0; i + 1 < n; i++) {
        float va = quantity(pts[i].lev), vc = quantity(pts[i + 1].lev);
        float w = UPA_walk_weight(&pts[i].lev, &pts[i + 1].lev);
        if (miss(va) || miss(vc) || miss(w)) continue;
        sum += (static_cast<double>(va) + vc) * w;
        weight += w;
    }
    return weight == 0 ? M : finite_or_missing(static_cast<float>(sum / (2 * weight)));
}

float kelvin(float c) { return miss(c) ? M : static_cast<float>(c + 273.15); }

} // namespace

TEST(LevelInterpReference, LayerMeansGiveTheTrapezoidBits)
{
    // Every derived variable's layer mean and the mixed parcel over layers
    // that start and end on, between and beside the levels, on the real
    // soundings whole and with members knocked out.
    const struct {
        const char *word;
        int code;
    } words[] = {{"temp", 1},    {"dewp", 2},    {"rhum", 3},     {"theta", 4}, {"dewd", 5},  {"mrat", 6},
                 {"shum", 7},    {"vpres", 8},   {"wetblb", 9},   {"thetaw", 10}, {"thetae", 11}, {"thetav", 12},
                 {"vtemp", 14},  {"hght", 15},   {"pres", 16}};
    const struct {
        int coord;
        float bottom, top;
    } layers[] = {{100, 1000, 500}, {100, 1002.96f, 850}, {100, 987.5f, 612.25f}, {100, 850, 849},
                  {100, 1050, 700}, {100, 600, 90},       {1, 0, 700},            {103, 100, 3000},
                  {103, 67.8f, 1507.8f}, {106, 0, 3000}};
    Lcg rng{99};
    for (const char *name : REAL_SOUNDINGS) {
        std::vector<UPA_level> raw = real_sounding(name);
        ASSERT_GT(raw.size(), 10u) << name;
        THERM_set_data(raw[0].p, raw.data(), static_cast<int>(raw.size()), raw.data(), static_cast<int>(raw.size()));
        for (int round = 0; round < 3; round++) {
            std::vector<UPA_level> lev = raw;
            if (round > 0)
                for (size_t k = 1; k < lev.size(); k++)
                    for (int m = 2; m < 6; m++)
                        if (rng.unit() < 0.25f * round) mem(lev[k], m) = M;
            int n = static_cast<int>(lev.size());
            for (const auto &ly : layers) {
                SCOPED_TRACE(std::string(name) + " round " + std::to_string(round) + ", coordinate "
                             + std::to_string(ly.coord) + " " + std::to_string(ly.bottom) + "-"
                             + std::to_string(ly.top));
                for (const auto &w : words) {
                    float got = mean_value(w.word, lev.data(), n, ly.coord, ly.bottom, ly.top);
                    float want = reference_walk_mean(lev.data(), n, ly.coord, ly.bottom, ly.top, 2,
                                                     [&](const UPA_level &l) { return variable_calc(w.code, &l); });
                    EXPECT_EQ(bits(got), bits(want)) << w.word << ": " << got << " " << want;
                }
                float wbar, obar;
                layer_parcel_mean(lev.data(), n, ly.coord, ly.bottom, ly.top, &wbar, &obar);
                float want_o = reference_walk_mean(lev.data(), n, ly.coord, ly.bottom, ly.top, 2, [](const UPA_level &l) {
                    return finite_or_missing(pot_temp(kelvin(l.t), l.p));
                });
                float want_w = reference_walk_mean(lev.data(), n, ly.coord, ly.bottom, ly.top, 3, [](const UPA_level &l) {
                    return finite_or_missing(mix_ratio(kelvin(l.td), l.p));
                });
                EXPECT_EQ(bits(obar), bits(want_o)) << "parcel theta " << obar << " " << want_o;
                EXPECT_EQ(bits(wbar), bits(want_w)) << "parcel mixing ratio " << wbar << " " << want_w;
            }
        }
    }
}

namespace {

/* ---- Walks, weights and wind means, plainly ---- */

// The walk as zemupa.h states it: the bottom, the levels b .. s-1 whose
// member is present (less a level b at the bottom's pressure), the top
// unless the last point has its pressure.
std::vector<UPA_walk_point> plain_walk(const std::vector<UPA_level> &lev, const UPA_level &B, int b,
                                       const UPA_level &T, int s, int member)
{
    std::vector<UPA_walk_point> pts = {{B, UPA_WALK_BOTTOM}};
    int last = std::min(s, std::min(static_cast<int>(lev.size()), UPA_MAX_LEVELS));
    for (int k = std::max(b, 0); k < last; k++) {
        if (miss(mem(lev[k], member))) continue;
        if (k == b && lev[k].p == B.p) continue;
        pts.push_back({lev[k], k});
    }
    if (T.p != pts.back().lev.p) pts.push_back({T, UPA_WALK_TOP});
    return pts;
}

float plain_weight(const UPA_level &a, const UPA_level &c)
{
    if (miss(a.p) || miss(c.p) || a.p <= 0 || c.p <= 0) return M;
    return static_cast<float>(std::log(static_cast<double>(a.p) / c.p));
}

// A layer mean with the plain walk and a weight formed for every piece.
template <typename F>
float plain_walk_mean(std::vector<UPA_level> lev, int coord, float bottom, float top, int member, F quantity)
{
    int num = static_cast<int>(lev.size());
    UPA_level B, T;
    int b = UPA_interp(lev.data(), num, coord, bottom, &B);
    int s = UPA_interp(lev.data(), num, coord == 1 ? 100 : coord, top, &T);
    std::vector<UPA_walk_point> pts = plain_walk(lev, B, b, T, s, member);
    double sum = 0, weight = 0;
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        float va = quantity(pts[i].lev), vc = quantity(pts[i + 1].lev), w = plain_weight(pts[i].lev, pts[i + 1].lev);
        if (miss(va) || miss(vc) || miss(w)) continue;
        sum += (static_cast<double>(va) + vc) * w;
        weight += w;
    }
    return weight == 0 ? M : finite_or_missing(static_cast<float>(sum / (2 * weight)));
}

// The mean wind of a layer between two values of a coordinate, and the
// result code: 1 with a mean and a top wind, 0 without, -1 for a layer
// upside down.
int plain_wind_mean(std::vector<UPA_level> lev, int coord, float bottom, float top, WIND *out)
{
    int num = static_cast<int>(lev.size());
    *out = {M, M};
    bool pressure = coord == 1 || coord == 100 || coord == 101 || coord == 102 || coord == 115 || coord == 116;
    if (!miss(top) && !miss(bottom) && (pressure ? top > bottom : top < bottom)) return -1;
    UPA_level B, T;
    int b = UPA_interp(lev.data(), num, coord, bottom, &B);
    if (miss(top) || top == bottom) {
        *out = {B.dir, B.spd};
        return miss(B.dir) || miss(B.spd) ? 0 : 1;
    }
    int s = UPA_interp(lev.data(), num, coord == 1 ? 100 : coord, top, &T);
    std::vector<UPA_walk_point> pts = plain_walk(lev, B, b, T, s, 4);
    double su = 0, sv = 0, ss = 0, sw = 0;
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        const UPA_level &a = pts[i].lev, &c = pts[i + 1].lev;
        float ua, va, uc, vc;
        wind2vect(a.dir, a.spd, &ua, &va);
        wind2vect(c.dir, c.spd, &uc, &vc);
        float w = plain_weight(a, c);
        if (miss(ua) || miss(uc) || miss(w)) continue;
        su += (static_cast<double>(ua) + uc) * w;
        sv += (static_cast<double>(va) + vc) * w;
        ss += (static_cast<double>(a.spd) + c.spd) * w;
        sw += w;
    }
    if (sw == 0) return 0;
    float dir, spd;
    vect2wind(static_cast<float>(su / (2 * sw)), static_cast<float>(sv / (2 * sw)), &dir, &spd);
    *out = {finite_or_missing(dir), finite_or_missing(static_cast<float>(ss / (2 * sw)))};
    return miss(T.dir) ? 0 : 1;
}

// The layers asked of a column: between and on its levels and beyond its
// ends, by pressure and by height, upside down, and a bottom alone.
struct Layer {
    int coord;
    float bottom, top;
};

std::vector<Layer> layers_of(const std::vector<UPA_level> &col, Lcg &rng)
{
    std::vector<Layer> out;
    std::vector<float> ps, hs;
    for (const UPA_level &l : col) {
        if (std::isfinite(l.p) && !miss(l.p)) ps.push_back(l.p);
        if (std::isfinite(l.h) && !miss(l.h)) hs.push_back(l.h);
    }
    auto pick = [&](const std::vector<float> &v) { return v[rng.next() % v.size()]; };
    for (int k = 0; k < 6 && !ps.empty(); k++) {
        float a = pick(ps), c = pick(ps);
        out.push_back({100, std::max(a, c), std::min(a, c)});
        out.push_back({100, std::max(a, c) + 3.5f * rng.unit(), std::min(a, c) - 7 * rng.unit()});
    }
    for (int k = 0; k < 4 && !hs.empty(); k++) {
        float a = pick(hs), c = pick(hs);
        out.push_back({103, std::min(a, c), std::max(a, c)});
        out.push_back({103, std::min(a, c) - 40 * rng.unit(), std::max(a, c) + 90 * rng.unit()});
    }
    out.push_back({100, 1050, 80});
    out.push_back({100, 700, 850});
    out.push_back({100, 850, M});
    out.push_back({103, 0, 6000});
    return out;
}

} // namespace

TEST(LevelInterpReference, LayerWalkIsThePlainWalk)
{
    // Every member as the one walked, between any two indices, over the
    // random columns (members missing, pressures repeated, rising, not
    // positive or not finite) and the real soundings.
    Lcg rng{2024};
    std::vector<std::vector<UPA_level>> cols;
    for (const char *name : REAL_SOUNDINGS) cols.push_back(real_sounding(name));
    for (int k = 0; k < 150; k++) cols.push_back(random_column(rng, 2 + static_cast<int>(rng.next() % 40)));
    for (const std::vector<UPA_level> &col : cols) {
        int num = static_cast<int>(col.size());
        for (int round = 0; round < 8; round++) {
            int b = static_cast<int>(rng.next() % (num + 2)) - 1, s = static_cast<int>(rng.next() % (num + 2));
            int member = static_cast<int>(rng.next() % 6);
            UPA_level B = col[rng.next() % num], T = col[rng.next() % num];
            if (round % 3 == 0) B.p = static_cast<float>(900 * rng.unit());
            std::vector<UPA_walk_point> got(UPA_MAX_LEVELS + 2);
            int n = UPA_layer_walk(col.data(), num, &B, b, &T, s, member, got.data());
            std::vector<UPA_walk_point> want = plain_walk(col, B, b, T, s, member);
            ASSERT_EQ(n, static_cast<int>(want.size())) << "b " << b << " s " << s << " member " << member;
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(got[i].ind, want[i].ind) << i;
                EXPECT_TRUE(same_bits(got[i].lev, want[i].lev)) << i;
            }
        }
    }
}

TEST(LevelInterpReference, LayerMeansOnAwkwardColumnsGiveTheTrapezoidBits)
{
    // The means whose weights come from the logarithms kept for the levels:
    // the mixed layer's, a derived variable's and the wind's, on the random
    // columns and on the real soundings, each against the plain trapezoid.
    Lcg rng{8086};
    std::vector<std::vector<UPA_level>> cols;
    for (const char *name : REAL_SOUNDINGS) cols.push_back(real_sounding(name));
    for (int k = 0; k < 250; k++) {
        std::vector<UPA_level> col = random_column(rng, 3 + static_cast<int>(rng.next() % 45));
        col[0].p = 950 + 100 * rng.unit();  // the means want a bottom from 500 hPa down
        cols.push_back(col);
    }
    const struct {
        const char *word;
        int code;
    } words[] = {{"temp", 1}, {"dewp", 2}, {"theta", 4}, {"mrat", 6}, {"hght", 15}, {"pres", 16}};
    for (size_t c = 0; c < cols.size(); c++) {
        std::vector<UPA_level> &col = cols[c];
        int num = static_cast<int>(col.size());
        for (const Layer &ly : layers_of(col, rng)) {
            SCOPED_TRACE("column " + std::to_string(c) + ", coordinate " + std::to_string(ly.coord) + " "
                         + std::to_string(ly.bottom) + "-" + std::to_string(ly.top));
            WIND got{}, want{};
            int gi = layer_wind_mean(col.data(), num, ly.coord, ly.bottom, ly.top, &got);
            int wi = plain_wind_mean(col, ly.coord, ly.bottom, ly.top, &want);
            EXPECT_EQ(gi, wi);
            EXPECT_EQ(bits(got.dir), bits(want.dir)) << got.dir << " " << want.dir;
            EXPECT_EQ(bits(got.spd), bits(want.spd)) << got.spd << " " << want.spd;
            if (miss(ly.top) || col[0].p < 500) continue;
            UPA_level B;
            UPA_interp(col.data(), num, ly.coord, ly.bottom, &B);
            for (const auto &w : words) {
                float g = mean_value(w.word, col.data(), num, ly.coord, ly.bottom, ly.top);
                // a layer without depth is its bottom
                float e = ly.top == ly.bottom
                              ? variable_calc(w.code, &B)
                              : plain_walk_mean(col, ly.coord, ly.bottom, ly.top, 2,
                                                [&w](const UPA_level &l) { return variable_calc(w.code, &l); });
                EXPECT_EQ(bits(g), bits(e)) << w.word << ": " << g << " " << e;
            }
            float wbar, obar;
            layer_parcel_mean(col.data(), num, ly.coord, ly.bottom, ly.top, &wbar, &obar);
            float want_o = plain_walk_mean(col, ly.coord, ly.bottom, ly.top, 2, [](const UPA_level &l) {
                return finite_or_missing(pot_temp(kelvin(l.t), l.p));
            });
            float want_w = plain_walk_mean(col, ly.coord, ly.bottom, ly.top, 3, [](const UPA_level &l) {
                return finite_or_missing(mix_ratio(kelvin(l.td), l.p));
            });
            EXPECT_EQ(bits(obar), bits(want_o)) << "parcel theta " << obar << " " << want_o;
            EXPECT_EQ(bits(wbar), bits(want_w)) << "parcel mixing ratio " << wbar << " " << want_w;
            if (HasFailure()) return;
        }
    }
}

TEST(LevelInterpReference, WalkWeightsBesideFloatMidpoints)
{
    // Pairs of pressures from 0.01 to 1 % apart, from 1100 hPa to 0.1 hPa,
    // where minus the difference of their logarithms rounds to another
    // float than the logarithm of their quotient (one pair in some two
    // hundred; one in some thirty of these not on a float midpoint but
    // beside one).  Each pair (a, c) is the middle piece of a column
    // 1200 hPa, a, c, e whose last piece weighs about the same, with
    // heights -H, +H, 0, -H: the first piece adds nothing to the sum, and
    // the mean height H (w1 - w2) / 2 (w0 + w1 + w2) moves far with an ulp
    // of w1.
    Lcg rng{1234567};
    int found = 0;
    for (int tries = 0; tries < 800000 && found < 400; tries++) {
        float a = static_cast<float>(1100 * std::pow(10.0, -4 * rng.unit()));
        float c = static_cast<float>(a * (1 - std::pow(10.0, -2 - 5 * rng.unit())));
        if (!(c < a)) continue;
        float plain = static_cast<float>(std::log(static_cast<double>(a) / c));
        float diff = static_cast<float>(-std::log(static_cast<double>(c)) + std::log(static_cast<double>(a)));
        if (bits(plain) == bits(diff)) continue;
        found++;
        // as far below c as c below a, give or take a unit in the last place
        float e = static_cast<float>(c * (static_cast<double>(c) / a));
        e = std::nextafter(e, rng.unit() < 0.5f ? 0.0f : a);
        std::vector<UPA_level> col = {L(1200, -1e4f, 25, 20, 170, 5), L(a, 1e4f, 20, 15, 180, 10),
                                      L(c, 0, 19.9f, 14.9f, 181, 11), L(e, -1e4f, 19.8f, 14.8f, 182, 12)};
        float got = mean_value("hght", col.data(), 4, 100, 1200, e);
        float want = plain_walk_mean(col, 100, 1200, e, 2, [](const UPA_level &l) { return l.h; });
        EXPECT_EQ(bits(got), bits(want)) << a << " " << c << " " << e << ": " << got << " " << want;
    }
    EXPECT_EQ(found, 400);
}
