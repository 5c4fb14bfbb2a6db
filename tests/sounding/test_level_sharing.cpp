// Work kept per array of levels: the layer quantities, the 850/700/500 hPa
// indices, the parcels and the wind parameters take the single levels they
// interpolated at the same coordinate and value, the starting parcels and
// the step walks from the work kept for the array.  Asked in the
// analysis's order, again from what that kept, in reverse, with an array's
// levels overwritten in place, with arrays taking turns and with the levels
// held for a group of questions (released, ended by a hand-over, or their
// slot taken by another array), every answer equals the fresh one (formed
// in a process that never saw another sounding), bit for bit.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "sharing_questions.h"
#include "snd_file.h"
#include "therm_sample.h"

using namespace thermtest;
using sharing::Levels;

namespace {

Levels real(const std::string &name)
{
    Levels s = sndfile::read(zemtest::fixture("sounding/" + name));
    EXPECT_GT(s.size(), 10u) << name;
    return s;
}

// The soundings of the cases: real ones with holes knocked out, hand-made
// awkward ones.
std::vector<std::pair<std::string, Levels>> cases()
{
    std::vector<std::pair<std::string, Levels>> out;
    for (const char *name : {"amazon.snd", "colorado.snd", "north_australia.snd"}) {
        Levels base = real(name);
        out.push_back({name, base});
        for (size_t k = 0; k < base.size(); k += 3)
            for (float UPA_level::*m : {&UPA_level::p, &UPA_level::h, &UPA_level::t, &UPA_level::dir}) {
                Levels s = base;
                s[k].*m = M;
                out.push_back({std::string(name) + " hole at " + std::to_string(k), s});
            }
    }
    out.push_back({"sample", sample()});
    Levels swapped = sample();
    std::swap(swapped[3], swapped[4]);
    out.push_back({"levels out of order", swapped});
    Levels near = sample();   // levels a hair from 850 and 500 hPa
    near[3].p = 850.01f;
    near[7].p = 499.99f;
    out.push_back({"levels beside the mandatory pressures", near});
    out.push_back({"two levels", {{1000, 100, 25, 20, 180, 10}, {500, 5600, -10, -25, 250, 40}}});
    out.push_back({"one level", {{1000, 100, 25, 20, 180, 10}}});
    return out;
}

// Question q of the list on s; the theta layer, which fills temperatures
// in place, on a copy.
std::string answer(const std::pair<std::string, sharing::Question> &q, Levels &s)
{
    if (q.first != "theta layer") return q.second(s);
    Levels copy = s;
    return q.second(copy);
}

} // namespace

TEST(LevelSharing, AnswersInAnyOrderEqualTheFreshOnes)
{
    zemtest::enter_scratch_dir();
    MESS_set(0, 0);
    auto all = cases();
    std::vector<Levels> soundings;
    for (auto &c : all) soundings.push_back(c.second);
    std::vector<sharing::Answers> want = sharing::fresh_answers(soundings);
    auto qs = sharing::questions();
    for (size_t i = 0; i < all.size(); i++) {
        const std::string &name = all[i].first;
        ASSERT_EQ(want[i].size(), qs.size()) << name;
        // the analysis's order, then again from what it kept, then in reverse
        Levels a = all[i].second;
        for (int pass = 0; pass < 2; pass++)
            for (auto &q : qs) EXPECT_EQ(answer(q, a), want[i][q.first]) << name << ": " << q.first << ", pass " << pass;
        UPA_new_sounding();
        for (size_t q = qs.size(); q-- > 0;) {
            Levels b = all[i].second;
            EXPECT_EQ(answer(qs[q], b), want[i][qs[q].first]) << name << ": " << qs[q].first << " in reverse";
        }
    }
}

TEST(LevelSharing, ArraysOverwrittenOrTakingTurnsGiveTheirOwnAnswers)
{
    zemtest::enter_scratch_dir();
    MESS_set(0, 0);
    std::vector<std::pair<std::string, Levels>> soundings = {
        {"amazon", real("amazon.snd")}, {"colorado", real("colorado.snd")}, {"sample", sample()}};
    // the same sounding changed low down: the same pressures and heights
    Levels changed = real("amazon.snd");
    changed[1].t += 2;
    changed[2].dir += 30;
    soundings.push_back({"amazon changed", changed});
    std::vector<Levels> arrays;
    for (auto &s : soundings) arrays.push_back(s.second);
    std::vector<sharing::Answers> want = sharing::fresh_answers(arrays);
    auto qs = sharing::questions();

    // one array overwritten between the questions, without a hand-over
    Levels buf;
    for (int pass = 0; pass < 2; pass++)
        for (auto &q : qs)
            for (size_t i = 0; i < soundings.size(); i++) {
                buf = soundings[i].second;
                EXPECT_EQ(answer(q, buf), want[i][q.first]) << soundings[i].first << ": " << q.first << " overwritten";
            }
    // four arrays taking turns, more than the work has slots for
    for (int pass = 0; pass < 2; pass++)
        for (auto &q : qs)
            for (size_t i = 0; i < arrays.size(); i++)
                EXPECT_EQ(answer(q, arrays[i]), want[i][q.first]) << soundings[i].first << ": " << q.first << " in turn";
}

TEST(LevelSharing, QuestionsOfHeldLevelsEqualTheFreshOnes)
{
    zemtest::enter_scratch_dir();
    MESS_set(0, 0);
    auto all = cases();
    std::vector<std::pair<std::string, Levels>> others = {{"colorado", real("colorado.snd")}, {"sample", sample()}};
    std::vector<Levels> arrays;
    for (auto &c : all) arrays.push_back(c.second);
    for (auto &c : others) arrays.push_back(c.second);
    std::vector<sharing::Answers> want = sharing::fresh_answers(arrays);
    const size_t colorado = all.size(), sample_at = all.size() + 1;
    auto qs = sharing::questions();
    auto ask_all = [&](Levels &s, size_t i, const std::string &how) {
        for (auto &q : qs) EXPECT_EQ(answer(q, s), want[i][q.first]) << q.first << ", " << how;
    };
    Levels wind = others[0].second;
    for (size_t i = 0; i < all.size(); i++) {
        // the levels held, alone and beside a wind array, asked twice
        UPA_new_sounding();
        Levels a = all[i].second;
        UPA_hold_levels(a.data(), static_cast<int>(a.size()));
        ask_all(a, i, all[i].first + " held");
        UPA_hold_levels(wind.data(), static_cast<int>(wind.size()));
        ask_all(a, i, all[i].first + " held twice");
        ask_all(wind, colorado, all[i].first + " beside the held wind levels");
        UPA_release_levels();
        // released, the same array overwritten with another sounding
        a = others[1].second;
        ask_all(a, sample_at, all[i].first + " overwritten after the release");
        // held again, then a hand-over: the hold ends with it
        a = all[i].second;
        UPA_hold_levels(a.data(), static_cast<int>(a.size()));
        UPA_new_sounding();
        a = others[1].second;
        ask_all(a, sample_at, all[i].first + " overwritten after a hand-over");
    }
    // more arrays than the work has slots asked during a hold: the held
    // array's slot goes to another of as many levels, and the held array is
    // compared again
    const size_t swapped = all.size() - 4, near = all.size() - 3;
    Levels held = others[1].second, first = all[swapped].second, second = all[near].second;
    ASSERT_EQ(first.size(), held.size());
    ASSERT_EQ(second.size(), held.size());
    UPA_new_sounding();
    UPA_hold_levels(held.data(), static_cast<int>(held.size()));
    for (auto &q : qs) {
        EXPECT_EQ(answer(q, first), want[swapped][q.first]) << q.first << ", first other array during a hold";
        EXPECT_EQ(answer(q, second), want[near][q.first]) << q.first << ", second other array during a hold";
        EXPECT_EQ(answer(q, held), want[sample_at][q.first]) << q.first << ", the held array after two others";
    }
    UPA_release_levels();
}
