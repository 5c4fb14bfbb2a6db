// Shared by the current-sounding tests: a synthetic 14-level sounding with
// winds (the plot tests draw it too), answers to the table pauses, and
// capture of what the tables print.
#ifndef ZEM_THERM_SAMPLE_H
#define ZEM_THERM_SAMPLE_H

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "testutil.h"
#include "zemupa.h"

namespace thermtest {

constexpr float M = static_cast<float>(MISSING);

// A warm, moist, conditionally unstable sounding veering with height
// (heights in m above sea level).
inline std::vector<UPA_level> sample()
{
    return {
        {1000, 110, 28, 20, 180, 10},   {950, 560, 24, 18, 190, 15},    {900, 1020, 21, 15, 200, 20},
        {850, 1500, 18, 12, 210, 25},   {800, 2000, 15, 6, 220, 28},    {700, 3070, 8, -2, 230, 32},
        {600, 4290, 0, -10, 240, 38},   {500, 5700, -9, -22, 250, 45},  {400, 7360, -21, -35, 255, 55},
        {300, 9390, -36, -48, 260, 70}, {250, 10600, -45, -55, 265, 80}, {200, 11980, -53, -63, 270, 75},
        {150, 13700, -58, -70, 270, 60}, {100, 16300, -62, -78, 275, 40},
    };
}

// Standard input answers every pause of a table run.
inline void answer_pauses()
{
    zemtest::write_file("stdin.txt", std::string(64, '\n'));
    ASSERT_NE(freopen("stdin.txt", "r", stdin), nullptr);
}

inline void capture() { testing::internal::CaptureStdout(); }

inline std::string captured()
{
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The sounding program's order for one sounding: hand-over, significant
// levels, analysis, indices, wind levels, wind parameters, storm table;
// what they print.
inline std::string program_run(std::vector<UPA_level> &s, float psfc = 1000)
{
    int n = static_cast<int>(s.size());
    capture();
    THERM_set_data(psfc, s.data(), n, s.data(), n);
    THERM_sig_table();
    THERM_calc();
    THERM_indices();
    THERM_wind_table();
    THERM_wind();
    THERM_storm_table();
    return captured();
}

// Lines of text that contain the piece.
inline std::vector<std::string> lines_with(const std::string &text, const std::string &piece)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (line.find(piece) != std::string::npos) out.push_back(line);
        from = end + 1;
    }
    return out;
}

} // namespace thermtest

#endif
