// The order of the analysis's questions: untraced, the lifted parcel comes
// before the cap strength and the helicity before the shear, so that the
// later ones read the earlier ones' work; traced, the questions keep the
// order their traces always had.  Either way the analysis record is the
// same to the bit.
#include <gtest/gtest.h>
#include <cstring>
#include <regex.h>
#include <string>
#include <vector>
#include "snd_file.h"
#include "therm_sample.h"

using namespace thermtest;

namespace {

// Trace class of the parcel, wind and layer-mean steps.
constexpr M_type STEP_TRACE = 0x40000000;

THERM_values analysis(std::vector<UPA_level> &s, bool traced, std::string *printed = nullptr)
{
    MESS_set(0, 0);
    if (traced) MESS_set(1, STEP_TRACE);
    capture();
    THERM_set_data(s[0].p, s.data(), static_cast<int>(s.size()), s.data(), static_cast<int>(s.size()));
    THERM_calc();
    std::string out = captured();
    if (printed) *printed = out;
    MESS_set(0, 0);
    return *THERM_get_values();
}

// Lines of the text matching the extended regular expression, by their
// positions.
std::vector<size_t> matching_lines(const std::string &text, const char *pattern)
{
    std::vector<size_t> at;
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) {
        ADD_FAILURE() << "pattern " << pattern;
        return at;
    }
    size_t from = 0, n = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (regexec(&re, text.substr(from, end - from).c_str(), 0, nullptr, 0) == 0) at.push_back(n);
        from = end + 1;
        n++;
    }
    regfree(&re);
    return at;
}

} // namespace

TEST(AnalysisOrder, TracedAndUntracedRecordsAreTheSame)
{
    std::vector<std::vector<UPA_level>> soundings = {sample()};
    for (const char *name : {"amazon.snd", "colorado.snd", "north_australia.snd"})
        soundings.push_back(sndfile::read(zemtest::fixture(std::string("sounding/") + name)));
    for (auto &s : soundings) {
        ASSERT_GT(s.size(), 10u);
        THERM_values plain = analysis(s, false), traced = analysis(s, true);
        EXPECT_EQ(std::memcmp(&plain, &traced, sizeof plain), 0) << s[0].p;
    }
}

// Traced, the cap strength forms its parcel (and traces the mixed layer's
// means, and so does every question that mixes it) before the lifted
// parcel starts ("P:" line), and the shear's steps come before the
// helicity's.
TEST(AnalysisOrder, ATracedAnalysisKeepsTheOrderOfItsTraces)
{
    std::vector<UPA_level> s = sample();
    std::string out;
    analysis(s, true, &out);
    // the closing line of a traced mean of the mixed layer: "wbar theta"
    std::vector<size_t> means = matching_lines(out, "^-?[0-9]+\\.[0-9]{6} -?[0-9]+\\.[0-9]{6}$");
    std::vector<size_t> start = matching_lines(out, "^P:");
    ASSERT_EQ(start.size(), 1u);
    size_t before = 0;
    for (size_t m : means) before += m < start[0];
    // the mean wind of the storm motion, the convective condensation
    // level, the lifted index, the cap strength and the lifted parcel
    EXPECT_EQ(before, 5u) << out;
    // shear steps end "= pu,pv nu,nv", helicity steps "= pos neg"
    std::vector<size_t> shear = matching_lines(out, "= *-?[0-9.]+, *-?[0-9.]+ +-?[0-9.]+, *-?[0-9.]+$");
    std::vector<size_t> hel = matching_lines(out, "[0-9.] +-?[0-9.]+- *[0-9.]+ .*= *-?[0-9.]+ +-?[0-9.]+$");
    ASSERT_FALSE(shear.empty());
    ASSERT_FALSE(hel.empty());
    EXPECT_LT(shear.back(), hel.front());
}
