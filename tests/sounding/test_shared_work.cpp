// Work shared between the questions asked of one sounding (step walks of
// helicity and shear, starting parcels, level moisture, the 850, 700 and
// 500 hPa levels): whatever was asked before, of this sounding or another
// one in the same array, every answer equals the one formed from nothing.
#include <gtest/gtest.h>
#include <cstring>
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
    UPA_level start;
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
