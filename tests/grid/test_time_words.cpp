// Time words against one field stored at times in every unit the codes
// know (tests/fixtures/grib_times/make_fixtures.sh: minutes, seconds,
// hours, 3, 6 and 12 hours, days, months, edition 1's half hours), in
// both editions: each word selects the product whose time ecCodes names
// with it (stepRange), finds none, or is refused as no time.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <string>
#include <vector>

namespace {

using namespace gridtest;

// What a word selects: the stepRange in hours that ecCodes gives the
// product it reads, or one of these.
const char *const NONE = "none";         // a time no product of the file has
const char *const REFUSED = "refused";   // no time word

struct WordCase {
    const char *word;
    const char *step;
};

const WordCase word_cases[] = {
    // hours, with or without a unit word and a blank, in any case
    {"6", "6"}, {"H06", "6"}, {"6hr", "6"}, {"6 hrs", "6"}, {"6HOURS", "6"}, {"6 Hour", "6"},
    {"12", "12"}, {"h12 ", "12"}, {"12 hours", "12"}, {" 12h", "12"},
    {"120", "120"}, {"120 hour", "120"}, {"120 h", "120"}, {"120hrs", "120"}, {"h120 ", "120"},
    // days are 24 hours wherever the hours hold them
    {"24", "24"}, {"24h", "24"}, {"1d", "24"}, {"1 day", "24"}, {"D1", "24"}, {"1 DAYS", "24"},
    {"48", "48"}, {"2 days", "48"}, {"d2", "48"},
    {"72", "72"}, {"3d", "72"},
    {"5d", "120"}, {"d5", "120"}, {"5 day", "120"},
    {"144", "144"}, {"6 day", "144"}, {"d6", "144"},
    // past the hours the code holds whole days
    {"1104", "1104"}, {"46d", "1104"}, {"46 days", "1104"},
    {"960", "960"}, {"40d", "960"}, {"d40", "960"},
    // minutes and seconds of whole hours
    {"1", "1"}, {"60min", "1"}, {"3600s", "1"}, {"60 min", "1"},
    {"3", "3"}, {"180min", "3"}, {"10800s", "3"}, {"3 h", "3"},
    {"10", "10"}, {"36000s", "10"}, {"600 min", "10"},
    // a range in days, its length in hours
    {"48-24acc", "24-48"}, {"2d-24acc", "24-48"}, {"2d-24 acc", "24-48"},
    // times no product has: a month has no fixed count of hours (ecCodes
    // counts 30 days, the codes keep months apart)
    {"7", NONE}, {"720", NONE}, {"e1", NONE},
    // no time: 90 minutes no code holds, units that are no time, a unit
    // of two words, 800 hours (no whole day past the hours)
    {"90min", REFUSED}, {"90 min", REFUSED}, {"5400s", REFUSED}, {"1.5h", REFUSED},
    {"24w", REFUSED}, {"24mo", REFUSED}, {"24y", REFUSED}, {"24 m", REFUSED},
    {"1 hour x", REFUSED}, {"800", REFUSED}, {"h 12", REFUSED},
};

// A stepRange in hours ("24", "24-48") in minutes.
std::string in_minutes(const std::string &hours)
{
    const size_t dash = hours.find('-');
    const std::string first = std::to_string(std::stol(hours.substr(0, dash)) * 60);
    if (dash == std::string::npos) return first;
    return first + "-" + std::to_string(std::stol(hours.substr(dash + 1)) * 60);
}

// ecCodes' stepRange of each product of a file, in minutes (exact for
// every product, minutes included).
std::vector<std::string> ecc_steps(const std::string &path)
{
    std::vector<std::string> steps;
    std::istringstream in(gribtest::run("grib_get -s stepUnits=m -p stepRange " + zemtest::shell_word(path)));
    for (std::string line; std::getline(in, line);) steps.push_back(line);
    return steps;
}

} // namespace

TEST(TimeWords, SelectTheProductEcCodesNames)
{
    if (!gribtest::have_tool("grib_get")) GTEST_SKIP() << "ecCodes tools missing";
    const std::string dir = zemtest::fixture("grib_times");
    for (const char *file : {"times.grib2", "times.grib1"}) {
        const std::vector<std::string> steps = ecc_steps(dir + "/" + file);
        ASSERT_EQ(steps.size(), 15u) << file;
        for (const WordCase &c : word_cases) {
            SCOPED_TRACE(std::string(file) + " '" + c.word + "'");
            use_tables(dir);
            char name[FILE_NAME_LEN];
            std::snprintf(name, sizeof name, "%s+%s::t", file, c.word);
            Rec r;
            GRD_info info{};
            int type = 0, res = -1;
            const std::string messages = captured([&] { res = GRD_read_file(name, &r.r, &info, &type); });
            if (c.step == REFUSED) {
                EXPECT_EQ(res, 0);
                EXPECT_NE(messages.find(std::string("Time word not understood: ") + c.word), std::string::npos)
                    << messages;
            } else if (c.step == NONE) {
                EXPECT_EQ(res, 0);
                EXPECT_NE(messages.find("Grid not found"), std::string::npos) << messages;
            } else {
                ASSERT_EQ(res, 1) << messages;
                ASSERT_NE(r.r.grid, nullptr);
                // product k holds the value k
                const int k = static_cast<int>(r.r.grid[0]);
                ASSERT_GE(k, 0);
                ASSERT_LT(k, static_cast<int>(steps.size()));
                EXPECT_EQ(steps[k], in_minutes(c.step));
            }
        }
    }
}
