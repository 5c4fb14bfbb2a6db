// Work a starting parcel shares between its questions: the label of its
// saturated adiabat, the environment at its condensation level and its
// moist ascent are formed once and read by the lifted index, the cap
// strength and the lifted parcel; the cap strength passes over the levels
// the ascent shows cannot raise it.  Whatever was asked before and in
// whatever order, every answer equals the fresh one (formed in another
// process with the kept work dropped before every question), bit for bit,
// on real soundings with holes and on awkward hand-made ones.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include "sharing_questions.h"
#include "snd_file.h"
#include "therm_sample.h"

using namespace thermtest;

namespace {

constexpr int PRES = 100;

// The parcel questions in three orders: the analysis's (the lifted index
// and Showalter index, the parcels, then the cap strengths), the cap
// strengths before the parcels (as a traced analysis asks), and all twice.
const char *const ANALYSIS[] = {"lifted index", "showalter", "layer parcel", "surface parcel", "cap", "surface cap",
                                "lifted index 300 700"};
const char *const CAP_FIRST[] = {"lifted index", "cap", "surface cap", "showalter", "layer parcel", "surface parcel",
                                 "lifted index 300 700"};

sharing::Answers ask(std::vector<UPA_level> &s, const std::vector<const char *> &order)
{
    std::map<std::string, sharing::Question> qs;
    for (auto &q : sharing::questions()) qs[q.first] = q.second;
    sharing::Answers a;
    for (const char *name : order) {
        std::string got = qs[name](s);
        // a second answer to the same question must be the first one
        if (a.count(name) && a[name] != got) got = "changed on asking again";
        a[name] = got;
    }
    return a;
}

// The cases' answers in every order against the fresh ones.
void expect_shared_equal_fresh(const std::vector<std::pair<std::string, std::vector<UPA_level>>> &cases)
{
    std::vector<std::vector<UPA_level>> soundings;
    for (auto &c : cases) soundings.push_back(c.second);
    std::vector<sharing::Answers> want = sharing::fresh_answers(soundings);
    std::vector<const char *> analysis(std::begin(ANALYSIS), std::end(ANALYSIS));
    std::vector<const char *> cap_first(std::begin(CAP_FIRST), std::end(CAP_FIRST));
    std::vector<const char *> twice = analysis;
    twice.insert(twice.end(), analysis.begin(), analysis.end());
    int wrong = 0;   // the first few cases that differ are enough to read
    for (size_t i = 0; i < cases.size() && wrong < 5; i++)
        for (const auto &order : {analysis, cap_first, twice}) {
            std::vector<UPA_level> s = cases[i].second;
            sharing::Answers got = ask(s, order);
            std::string differs;
            for (auto &[name, answer] : got)
                if (answer != want[i][name]) differs += std::string(differs.empty() ? "" : ", ") + name;
            EXPECT_EQ(differs, "") << cases[i].first << ", " << order.size() << " questions from " << order[1];
            if (!differs.empty()) {
                wrong++;
                break;
            }
        }
}

std::vector<UPA_level> real(const std::string &name)
{
    return sndfile::read(zemtest::fixture("sounding/" + name));
}

// A real sounding laid out on 40 levels from its first level to 100 hPa,
// as the benchmark analyses it.
std::vector<UPA_level> forty_levels(const std::vector<UPA_level> &raw)
{
    constexpr int LEVELS = 40;
    float bottom = raw[0].p, step = (bottom - 100) / (LEVELS - 1);
    std::vector<float> pres(LEVELS);
    for (int i = 0; i < LEVELS; i++) pres[i] = bottom - step * static_cast<float>(i);
    std::vector<UPA_level> out(LEVELS);
    std::vector<UPA_level> in = raw;
    UPA_interp_levels(in.data(), static_cast<int>(in.size()), PRES, pres.data(), out.data(), LEVELS);
    return out;
}

// p, t, td rows with heights from the hypsometric equation.
std::vector<UPA_level> column(std::initializer_list<std::array<float, 3>> rows)
{
    std::vector<UPA_level> s;
    for (const auto &r : rows) s.push_back({r[0], M, r[1], r[2], 240, 20});
    if (s.empty()) return s;
    s[0].h = 100;
    for (size_t k = 1; k < s.size(); k++) {
        if (s[k].t == M || s[k - 1].t == M || s[k].p <= 0 || s[k - 1].p <= 0) continue;
        double tm = (s[k - 1].t + s[k].t) / 2 + 273.15;
        s[k].h = static_cast<float>(s[k - 1].h + 287.05 * tm / 9.8 * std::log(s[k - 1].p / s[k].p));
    }
    return s;
}

// A sounding with levels right on the moist ascent's 10 hPa steps of its
// surface parcel, and an inversion above the condensation level that sets
// the cap there.
std::vector<UPA_level> levels_on_the_steps()
{
    float plcl = lcl_pres(300.15f, 295.15f, 1000);
    std::vector<UPA_level> s = column({{1000, 27, 22}});
    for (int k = 1; k <= 60; k++) {
        float p = plcl - 10.0f * static_cast<float>(k);
        if (p <= 100) break;
        float t = temp_on_satad(thetae_on_satad(lcl_temp(300.15f, 1000, plcl), plcl), p) - 273.15f;
        // cooler than the parcel, but 1.5 K warmer over 40 hPa at 700 hPa
        t += std::fabs(p - 700) < 20 ? 1.5f : -1.0f;
        s.push_back({p, M, t, t - 3, 250, 25});
    }
    for (size_t k = 1; k < s.size(); k++) {
        double tm = (s[k - 1].t + s[k].t) / 2 + 273.15;
        s[k].h = static_cast<float>(s[k - 1].h + 287.05 * tm / 9.8 * std::log(s[k - 1].p / s[k].p));
    }
    return s;
}

} // namespace

TEST(ParcelSharing, RealSoundingsWithHolesGiveTheFreshAnswers)
{
    zemtest::enter_scratch_dir();
    MESS_set(0, 0);
    std::vector<std::pair<std::string, std::vector<UPA_level>>> cases;
    for (const char *name : {"amazon.snd", "colorado.snd", "north_australia.snd"}) {
        std::vector<UPA_level> raw = real(name);
        ASSERT_GT(raw.size(), 10u) << name;
        for (const std::vector<UPA_level> &base : {raw, forty_levels(raw)}) {
            std::string what = std::string(name) + (base.size() == raw.size() ? "" : " on 40 levels");
            cases.push_back({what, base});
            // one member knocked out at a level, every member, every level
            // as read and every third on 40 levels
            for (size_t k = 0; k < base.size(); k += base.size() == raw.size() ? 1 : 3)
                for (float UPA_level::*m : {&UPA_level::p, &UPA_level::h, &UPA_level::t, &UPA_level::td}) {
                    std::vector<UPA_level> s = base;
                    s[k].*m = M;
                    cases.push_back({what + " level " + std::to_string(k), s});
                }
        }
    }
    expect_shared_equal_fresh(cases);
}

TEST(ParcelSharing, AwkwardSoundingsGiveTheFreshAnswers)
{
    zemtest::enter_scratch_dir();
    MESS_set(0, 0);
    std::vector<UPA_level> cooled = sample();
    for (UPA_level &l : cooled) l.t -= 4;
    std::vector<UPA_level> warmed = sample();
    for (UPA_level &l : warmed) {
        l.t += 15;
        l.td += 12;
    }
    struct Case {
        const char *name;
        std::vector<UPA_level> s;
    } cases[] = {
        {"sample", sample()},
        {"sample cooled by 4 K", cooled},
        {"sample warmed by 15 K", warmed},
        {"levels on the ascent's steps", levels_on_the_steps()},
        {"saturated start", column({{1000, 25, 25}, {900, 19, 18}, {800, 13, 10}, {700, 6, 0}, {500, -10, -20},
                                    {300, -38, -45}})},
        {"condensation above 500 hPa",
         column({{1000, 35, -30}, {850, 22, -35}, {700, 8, -40}, {500, -12, -50}, {300, -40, -60}})},
        {"inversion above the condensation level",
         column({{1000, 20, 17}, {950, 17, 15}, {900, 19, 5}, {850, 21, 0}, {800, 16, -5}, {700, 8, -10},
                 {600, 0, -20}, {500, -10, -30}, {400, -22, -40}})},
        {"levels out of order",
         column({{1000, 26, 21}, {950, 23, 19}, {960, 22, 18}, {850, 17, 12}, {880, 18, 11}, {700, 8, -2},
                 {500, -9, -22}, {300, -36, -48}})},
        {"no temperature about the condensation level",
         column({{1000, 26, 21}, {950, M, 19}, {925, M, M}, {900, M, 15}, {850, 17, 12}, {700, 8, -2},
                 {500, -9, -22}})},
        {"very cold", column({{1000, -40, -45}, {850, -48, -55}, {700, -55, -62}, {500, -62, -70}, {300, -70, -80}})},
        {"very warm and moist",
         column({{1050, 45, 30}, {1000, 40, 29}, {900, 33, 26}, {800, 26, 21}, {600, 10, 2}, {400, -15, -25}})},
        {"high ground", column({{620, 12, 2}, {600, 10, 1}, {550, 5, -2}, {500, 1, -5}, {400, -10, -20}})},
        {"zero and negative pressures above",
         column({{1000, 26, 21}, {850, 17, 12}, {700, 8, -2}, {600, 0, -10}, {0, -20, -30}, {-10, -25, -35}})},
        {"two levels", column({{1000, 26, 21}, {500, -9, -22}})},
        {"one level", column({{1000, 26, 21}})},
    };
    std::vector<std::pair<std::string, std::vector<UPA_level>>> all;
    for (Case &c : cases) all.push_back({c.name, c.s});
    expect_shared_equal_fresh(all);
}

// The cap strength passes over a level when the parcel's ascent, at the
// first 10 hPa step at or above the level, less 0.25 K, leaves an excess
// no larger than the best one.  That holds when the temperature
// temp_on_satad gives at a pressure is never more than 0.25 K below what
// it gives at a lower pressure of the same adiabat: the adiabat falls with
// the pressure and the bisection ends within 120/4096 K of it.  Scanned
// here over adiabats from the coldest to the warmest a parcel meets and
// pressures from 1100 to 100 hPa, every pair of pressures.
TEST(ParcelSharing, SaturatedAdiabatNeverRisesMoreThanTheCapMargin)
{
    std::vector<float> labels;
    for (float t = 190; t <= 330; t += 7.3f)
        for (float p : {1050.0f, 900.0f, 700.0f, 500.0f, 300.0f, 150.0f}) {
            float label = thetae_on_satad(t, p);
            if (label > 0) labels.push_back(label);
        }
    ASSERT_GT(labels.size(), 100u);
    float worst = -1e9f;
    for (float label : labels) {
        float lowest = 1e9f;   // the coldest answer at the higher pressures so far
        for (float p = 1100; p >= 100; p -= 0.7f) {
            float t = temp_on_satad(label, p);
            ASSERT_TRUE(std::isfinite(t) && t != M) << label << " " << p;
            worst = std::max(worst, t - lowest);
            lowest = std::min(lowest, t);
        }
    }
    // twice the bisection's last step, and some room
    EXPECT_LT(worst, 0.07f);
}
