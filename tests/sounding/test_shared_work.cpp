// Work shared between the questions asked of one sounding (step walks of
// helicity and shear, starting parcels, level moisture, the 850, 700 and
// 500 hPa levels, layer means): whatever was asked before, of this sounding
// or another one in the same array, every answer equals the one formed from
// nothing.  Work passed over by a sure sign (the wet-bulb zero's levels
// surely above 0 C) gives the answer of the search that forms every value.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "snd_file.h"
#include "therm_sample.h"

using namespace thermtest;

namespace {

constexpr int HGHT = 103, PRES = 100;
const float DEPTHS[] = {500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000};

// Every answer that shares work, for the layers from the first level up.
struct Answers {
    HELICITY_params hel[std::size(DEPTHS)], hel_slow[std::size(DEPTHS)];
    SHEAR_params shear[std::size(DEPTHS)];
    int hel_r[std::size(DEPTHS)], shear_r[std::size(DEPTHS)];
    float wbz, energy_hel, cap, li, li300, li700, tt, k, sweat, ei;
    float ccl, ccl_w, mean_w, mean_o;
    WIND wind6, wind05, wind6_again;
    int wind_r;
    THETAE_params thetae;
    PARCEL_params parcel;
};

// fresh: the shared work is dropped before each question.
Answers ask(std::vector<UPA_level> &s, bool fresh)
{
    Answers a;
    std::memset(&a, 0, sizeof a);
    UPA_level *l = s.data();
    int n = static_cast<int>(s.size());
    float h0 = l[0].h, p0 = l[0].p;
    WIND storm = {240, 25}, slow = {200, 10};
    auto forget = [fresh] {
        if (fresh) UPA_new_sounding();
    };
    for (size_t k = 0; k < std::size(DEPTHS); k++) {
        forget();
        a.hel_r[k] = helicity(l, n, HGHT, h0, h0 + DEPTHS[k], &storm, &a.hel[k]);
        // another storm motion between two of the first one's layers
        forget();
        helicity(l, n, HGHT, h0, h0 + DEPTHS[k], &slow, &a.hel_slow[k]);
        forget();
        a.shear_r[k] = shear_layer(l, n, HGHT, h0, h0 + DEPTHS[k], nullptr, &a.shear[k]);
    }
    forget();
    a.energy_hel = energy_helicity(l, n, PRES, p0, &storm, 1000);
    // the layer means, each asked twice between other layers
    forget();
    a.ccl = pr_ccl(l, n, PRES, p0, 100, &a.ccl_w);
    forget();
    layer_parcel_mean(l, n, PRES, p0, p0 - 100, &a.mean_w, &a.mean_o);
    forget();
    a.wind_r = layer_wind_mean(l, n, HGHT, h0, h0 + 6000, &a.wind6);
    forget();
    layer_wind_mean(l, n, HGHT, h0, h0 + 500, &a.wind05);
    forget();
    layer_wind_mean(l, n, HGHT, h0, h0 + 6000, &a.wind6_again);
    forget();
    a.wbz = wet_bulb_zero(l, n);
    forget();
    thetae_index(l, n, &a.thetae);
    forget();
    a.cap = cap_strength(l, n, PRES, p0, 100);
    forget();
    a.li = lifted_index(l, n, PRES, p0, 100, 500);
    forget();
    a.li300 = lifted_index(l, n, PRES, p0, 100, 300);
    forget();
    a.li700 = lifted_index(l, n, PRES, p0, 100, 700);
    forget();
    a.tt = total_totals(l, n);
    forget();
    a.k = k_index(l, n);
    forget();
    a.sweat = sweat_index(l, n);
    forget();
    a.ei = energy_index(l, n);
    forget();
    UPA_level start{};
    UPA_level_init(&start);
    parcel_calc(l, n, &start, PRES, p0, 100, &a.parcel);
    return a;
}

void expect_same(const Answers &got, const Answers &want, const std::string &what)
{
    for (size_t k = 0; k < std::size(DEPTHS); k++) {
        EXPECT_EQ(got.hel_r[k], want.hel_r[k]) << what << " depth " << DEPTHS[k];
        EXPECT_EQ(std::memcmp(&got.hel[k], &want.hel[k], sizeof got.hel[k]), 0) << what << " helicity " << DEPTHS[k];
        EXPECT_EQ(std::memcmp(&got.hel_slow[k], &want.hel_slow[k], sizeof got.hel_slow[k]), 0)
            << what << " slow storm " << DEPTHS[k];
        EXPECT_EQ(got.shear_r[k], want.shear_r[k]) << what << " depth " << DEPTHS[k];
        EXPECT_EQ(std::memcmp(&got.shear[k], &want.shear[k], sizeof got.shear[k]), 0)
            << what << " shear " << DEPTHS[k];
    }
    // Bitwise: the sharing may not move a last bit.
    EXPECT_EQ(std::memcmp(&got.wbz, &want.wbz, offsetof(Answers, parcel) + sizeof got.parcel - offsetof(Answers, wbz)), 0)
        << what;
    EXPECT_EQ(got.parcel.Bplus, want.parcel.Bplus) << what;
    EXPECT_EQ(got.li, want.li) << what;
    EXPECT_EQ(got.thetae.index, want.thetae.index) << what;
}

std::vector<UPA_level> real(const char *name)
{
    std::vector<UPA_level> s = sndfile::read(zemtest::fixture(std::string("sounding/") + name));
    EXPECT_GT(s.size(), 10u) << name;
    return s;
}

} // namespace

TEST(SharedWork, AnswersFollowTheLevelsInTheArray)
{
    MESS_set(0, 0);
    std::vector<UPA_level> amazon = real("amazon.snd");
    // The same sounding with one wind and one temperature changed low down:
    // the same surface, the same step heights, other answers.
    std::vector<UPA_level> changed = amazon;
    changed[3].dir += 40;
    changed[3].spd += 10;
    changed[2].t += 3;
    std::vector<UPA_level> colorado = real("colorado.snd");
    std::vector<UPA_level> north = real("north_australia.snd");

    struct Row {
        const char *name;
        std::vector<UPA_level> *s;
    } rows[] = {{"amazon", &amazon}, {"changed", &changed}, {"colorado", &colorado},
                {"north_australia", &north}, {"amazon again", &amazon}};
    std::vector<Answers> want;
    for (const Row &r : rows) want.push_back(ask(*r.s, true));
    ASSERT_NE(std::memcmp(&want[0].hel, &want[1].hel, sizeof want[0].hel), 0);

    // One array, its levels overwritten between soundings without a
    // hand-over, every question asked in the analysis's order.
    std::vector<UPA_level> buf;
    UPA_new_sounding();
    for (size_t i = 0; i < std::size(rows); i++) {
        buf = *rows[i].s;
        expect_same(ask(buf, false), want[i], rows[i].name);
        // Asked a second time, from what the first time kept.
        expect_same(ask(buf, false), want[i], std::string(rows[i].name) + " twice");
    }
}

TEST(SharedWork, TablesOfSoundingsInARowEqualEachAlone)
{
    zemtest::enter_scratch_dir();
    answer_pauses();
    FLAG_set_batch(1);
    MESS_set_str("out3");
    auto run = [](std::vector<UPA_level> &s) { return program_run(s, s[0].p); };
    std::vector<UPA_level> a = real("amazon.snd"), b = real("north_australia.snd");
    std::vector<UPA_level> buf = a;
    std::string first = run(buf);
    buf = b;
    std::string second = run(buf);
    buf = a;
    std::string third = run(buf);
    std::string b_alone = run(b);
    EXPECT_EQ(third, first);
    EXPECT_EQ(second, b_alone);
    EXPECT_NE(first, second);
    EXPECT_NE(first.find("Storm Parameters"), std::string::npos);
}

namespace {

float kelvin(float c) { return c == M ? M : static_cast<float>(c + 273.15); }
float celsius(float k) { return k == M ? M : static_cast<float>(k - 273.15); }

// The wet-bulb zero searched level by level, every level's wet bulb formed.
float plain_wet_bulb_zero(const std::vector<UPA_level> &s)
{
    int n = static_cast<int>(s.size());
    auto wb = [&s](int k) {
        const UPA_level &l = s[k];
        if (l.t == M || l.td == M || l.p == M) return M;
        return celsius(UPA_finite(wet_bulb(kelvin(l.t), kelvin(l.td), l.p)));
    };
    int i = 0;
    float a = M;
    while (i < n && (a = wb(i)) == M) i++;
    if (i >= n) return M;
    /* the lowest usable level below 0 C, also when it is the last */
    if (a < 0) return -1;
    if (i >= n - 1) return M;
    for (;;) {
        int j = i + 1;
        float b = M;
        while (j < n && (b = wb(j)) == M) j++;
        if (j >= n) return M;
        if (b < 0) return UPA_finite(linear_interp(0, a, b, s[i].p, s[j].p));
        if (j >= n - 1) return M;
        i = j;
        a = b;
    }
}

// Every crossing searched level by level (after -1 for a lowest usable
// level below 0 C), every level's wet bulb formed.
std::vector<float> plain_wet_bulb_zeros(const std::vector<UPA_level> &s)
{
    std::vector<float> out;
    int prev = -1;
    float a = M;
    for (int k = 0; k < static_cast<int>(s.size()); k++) {
        const UPA_level &l = s[k];
        if (l.t == M || l.td == M || l.p == M) continue;
        float b = celsius(UPA_finite(wet_bulb(kelvin(l.t), kelvin(l.td), l.p)));
        if (b == M) continue;
        if (prev < 0 && b < 0) out.push_back(-1);
        if (prev >= 0 && (a < 0) != (b < 0)) out.push_back(UPA_finite(linear_interp(0, a, b, s[prev].p, l.p)));
        prev = k;
        a = b;
    }
    return out;
}

// wet_bulb_zeros against the plain search, to the bits.
std::string zeros_mismatch(const std::vector<UPA_level> &s)
{
    std::vector<float> want = plain_wet_bulb_zeros(s), got(s.size() + 1);
    got.resize(wet_bulb_zeros(s.data(), static_cast<int>(s.size()), got.data(), static_cast<int>(got.size())));
    if (got.size() == want.size()
        && (got.empty() || std::memcmp(got.data(), want.data(), got.size() * sizeof(float)) == 0))
        return "";
    std::ostringstream text;
    text << "got";
    for (float v : got) text << ' ' << v;
    text << " against";
    for (float v : want) text << ' ' << v;
    return text.str();
}

std::vector<UPA_level> with_td(std::vector<UPA_level> s, int k, float td)
{
    s[k].td = td;
    return s;
}

} // namespace

TEST(SharedWork, WetBulbZeroEqualsTheSearchOfEveryLevel)
{
    MESS_set(0, 0);
    // p, t, td; heights and winds play no part.
    auto snd = [](std::initializer_list<std::array<float, 3>> rows) {
        std::vector<UPA_level> s;
        for (const auto &r : rows) s.push_back({r[0], M, r[1], r[2], M, M});
        return s;
    };
    // Surely-above levels right under the crossing: their value is formed
    // only when the level above crosses.
    std::vector<UPA_level> warm_below = snd({{1000, 20, 18}, {900, 15, 12}, {800, 5, 2}, {700, -6, -10}, {600, -12, -20}});
    struct Case {
        const char *name;
        std::vector<UPA_level> s;
    } cases[] = {
        {"amazon", real("amazon.snd")},
        {"colorado", real("colorado.snd")},
        {"north_australia", real("north_australia.snd")},
        {"sample", sample()},
        {"warm below the crossing", warm_below},
        {"crossing level without dew point", with_td(warm_below, 3, M)},
        {"last warm level without dew point", with_td(warm_below, 2, M)},
        {"never crosses", snd({{1000, 30, 25}, {900, 24, 20}, {800, 18, 12}})},
        {"starts below 0 C", snd({{1000, -5, -8}, {900, -10, -15}, {800, -15, -20}})},
        {"starts below 0 C after missing levels", snd({{1000, M, 5}, {950, 10, M}, {900, -1, -3}, {800, 3, 2}})},
        {"saturated at 0 C", snd({{1000, 10, 8}, {900, 0, 0}, {850, -0.01f, -0.01f}, {800, -4, -5}})},
        {"dew points about the margin", snd({{1000, 3, 0.49f}, {950, 2, 0.5f}, {900, 1, 0.51f}, {850, 0.6f, 0.5f}, {800, -3, -6}})},
        {"dew point above the temperature", snd({{1000, 5, 7}, {900, 1, 3}, {800, -2, 0.8f}, {700, -8, -9}})},
        {"cold dry air over a moist level", snd({{1000, 25, 1}, {900, 40, 0.6f}, {800, -1, -30}})},
        {"above 1100 hPa has no wet bulb", snd({{1150, 20, 18}, {700, -6, -10}, {600, -12, -20}})},
        {"the only usable level is the last", snd({{1000, 20, M}, {900, M, 10}, {800, 12, 8}})},
        {"the only usable level is the last, below 0 C", snd({{1000, 20, M}, {900, M, 10}, {800, -2, -3}})},
        {"cold levels about the margin", snd({{1000, 2, 1}, {950, -0.49f, -0.6f}, {900, -0.5f, -0.5f},
                                              {850, -0.51f, -3}, {800, 1, 0.6f}, {750, -60, -89.9f},
                                              {700, -60, -90.1f}, {650, 0.3f, -0.2f}, {600, -20, -25}})},
        {"one level", snd({{1000, 20, 18}})},
        {"two levels crossing", snd({{1000, 2, 1}, {900, -3, -4}})},
        {"two warm levels", snd({{1000, 20, 18}, {900, 15, 12}})},
        {"low pressures", snd({{150, 10, 5}, {120, 5, 1}, {100, 2, 0.5f}, {90, -5, -7}})},
    };
    for (Case &c : cases) {
        float want = plain_wet_bulb_zero(c.s);
        // a fresh hand-over, then again with the level moisture kept
        UPA_new_sounding();
        float got = wet_bulb_zero(c.s.data(), static_cast<int>(c.s.size()));
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.name << ": " << got << " against " << want;
        float again = wet_bulb_zero(c.s.data(), static_cast<int>(c.s.size()));
        EXPECT_EQ(std::memcmp(&again, &want, sizeof again), 0) << c.name << " again";
        UPA_new_sounding();
        EXPECT_EQ(zeros_mismatch(c.s), "") << c.name << ": every crossing";
    }
    // The real soundings with holes knocked out, one member at a level.
    for (const char *name : {"amazon.snd", "colorado.snd", "north_australia.snd"}) {
        std::vector<UPA_level> base = real(name);
        for (size_t k = 0; k < base.size(); k++)
            for (float UPA_level::*m : {&UPA_level::t, &UPA_level::td, &UPA_level::p}) {
                std::vector<UPA_level> s = base;
                s[k].*m = M;
                UPA_new_sounding();
                float want = plain_wet_bulb_zero(s), got = wet_bulb_zero(s.data(), static_cast<int>(s.size()));
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << name << " level " << k;
                EXPECT_EQ(zeros_mismatch(s), "") << name << " level " << k << ": every crossing";
            }
    }
}

// The search passes a level by its sign where the dew point is at least
// 0.5 C and at most 40 C, the temperature not below it and at most 80 K
// above, and the pressure 100 to 1100 hPa: there the formula's wet bulb is
// a number, never more than a few hundredths of a kelvin below the dew
// point, so at least 0 C.
TEST(SharedWork, WetBulbSurelyAboveZeroWhereTheSearchPassesIt)
{
    const float tds[] = {0.5f, 0.52f, 0.55f, 0.6f, 0.7f, 0.85f, 1, 1.3f, 1.7f, 2.4f, 3, 5, 8, 12, 17, 23, 30, 36, 40};
    const float spreads[] = {0, 0.01f, 0.1f, 0.3f, 0.7f, 1.5f, 3, 6, 10, 15, 22, 30, 40, 52, 65, 80};
    float worst = 1e9f;
    for (float p = 100; p <= 1100; p += 5)
        for (float td : tds)
            for (float d : spreads) {
                float t = td + d;
                float wb = wet_bulb(kelvin(t), kelvin(td), p);
                ASSERT_TRUE(std::isfinite(wb) && wb != M) << p << " " << t << " " << td;
                float below = static_cast<float>(kelvin(td) - static_cast<double>(wb));
                worst = std::min(worst, -below);
                ASSERT_LT(below, 0.1f) << p << " " << t << " " << td;
                ASSERT_GE(celsius(wb), 0) << p << " " << t << " " << td;
            }
    EXPECT_GT(worst, -0.1f);
}

// And below 0 C where the temperature is at most -0.5 C, the dew point not
// above it, at least -90 C and at most 80 K below it, the pressure 100 to
// 1100 hPa: there the wet bulb is a number, never more than a few
// hundredths of a kelvin above the temperature, so below 0 C.
TEST(SharedWork, WetBulbSurelyBelowZeroWhereTheSearchPassesIt)
{
    const float ts[] = {-0.5f, -0.52f, -0.55f, -0.6f, -0.8f, -1, -1.5f, -2.5f, -4, -7, -12, -20, -30, -45, -60, -75, -90};
    const float spreads[] = {0, 0.01f, 0.1f, 0.3f, 0.7f, 1.5f, 3, 6, 10, 15, 22, 30, 40, 52, 65, 80};
    float worst = -1e9f;
    for (float p = 100; p <= 1100; p += 5)
        for (float t : ts)
            for (float d : spreads) {
                float td = t - d;
                if (td < -90) continue;
                float wb = wet_bulb(kelvin(t), kelvin(td), p);
                ASSERT_TRUE(std::isfinite(wb) && wb != M && wb > 0) << p << " " << t << " " << td;
                float above = static_cast<float>(static_cast<double>(wb) - kelvin(t));
                worst = std::max(worst, above);
                ASSERT_LT(above, 0.1f) << p << " " << t << " " << td;
                ASSERT_LT(celsius(wb), 0) << p << " " << t << " " << td;
            }
    EXPECT_LT(worst, 0.1f);
}
