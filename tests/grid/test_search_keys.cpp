// Grid search keys: keys made by GRD_set_params and the matching rule of
// GRD_test (variable codes, level type, level, time with its forecast-hour
// form, grid-type filter) with its debug trace.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "zemgrd.h"

namespace {

// Builds a grid header without values, enough for GRD_test here, which is given only codes and
// times to compare. The record is zeroed before GRD_init, so a field that call does not set reads
// 0.
GRD_report grid_of(int time, int ltype, int level, int var, int type)
{
    GRD_report g{};
    std::memset(&g, 0, sizeof g);
    GRD_init(&g);
    g.time = time;
    g.ltype = ltype;
    g.level = level;
    g.var = var;
    g.type = type;
    return g;
}

TEST(SearchKey, SetParamsLeavesUnusedCodesMissing)
{
    VAR_data key{};
    std::memset(&key, 0, sizeof key);
    // Set before the call, so the check at the end can tell whether GRD_set_params touched a field
    // it has no argument for.
    std::strcpy(key.units, "m");
    GRD_set_params(&key, 12, 100, 500, 7);
    EXPECT_EQ(key.time, 12);
    EXPECT_EQ(key.ltype, 100);
    EXPECT_EQ(key.level, 500);
    EXPECT_EQ(key.var[0], 7);
    // The key started zeroed, so MISSING here proves that the call writes the four unused slots
    // itself; left at 0 they would read as variable code 0.
    for (int k = 1; k < 5; k++) EXPECT_EQ(key.var[k], MISSING) << k;
    EXPECT_STREQ(key.units, "m");   // other fields are left as they are
}

TEST(SearchKey, MatchingRule)
{
    // The kind of range counts in millions, the start hour in thousands and the end hour in the
    // last three digits: hours 0 to 12 add 0 * 1000 + 12 to the kind.
    const int acc_0_12 = TIME_acc * 1000000 + 0 * 1000 + 12;   // accumulation from hour 0 to 12
    struct Row { int ktime, kltype, klevel, kvar, filter; int time, ltype, level, var, type; int want; const char *what; };
    // Five key values, then the five of the grid. The range rule runs one way: a key of hour 12
    // takes the range 0-12 by its end hour, but a key of that range refuses a grid of plain hour
    // 12.
    const Row rows[] = {
        {12, 100, 500, 7, MISSING,   12, 100, 500, 7, 3,  1, "same grid"},
        {12, 100, 500, 7, MISSING,   acc_0_12, 100, 500, 7, 3, 1, "range ending at the hour"},
        {12, 100, 500, 7, MISSING,   24, 100, 500, 7, 3,  0, "another hour"},
        {12, 100, 500, 7, MISSING,   12, 100, 500, 0, 3,  0, "variable code 0"},
        {12, 100, 500, 7, MISSING,   12, 100, 700, 7, 3,  0, "another level"},
        {12, 100, 500, 7, MISSING,   12, 105, 500, 7, 3,  0, "another level type"},
        {MISSING, 100, 500, 7, MISSING, 24, 100, 500, 7, 3, 1, "any time"},
        {MISSING, 100, 500, 7, MISSING, acc_0_12, 100, 500, 7, 3, 1, "any time, a range"},
        {12, MISSING, MISSING, 7, MISSING, 12, 105, 2, 7, 3, 1, "any level"},
        {acc_0_12, 100, 500, 7, MISSING, acc_0_12, 100, 500, 7, 3, 1, "range key, same range"},
        {acc_0_12, 100, 500, 7, MISSING, 12, 100, 500, 7, 3, 0, "range key, plain hour"},
        {0, 100, 500, 7, MISSING,    0, 100, 500, 7, 3,   1, "analysis hour"},
        {12, 100, 500, 7, 3,         12, 100, 500, 7, 3,  1, "grid type filter met"},
        {12, 100, 500, 7, 211,       12, 100, 500, 7, 3,  0, "grid type filter not met"},
    };
    for (const Row &r : rows) {
        VAR_data key{};
        std::memset(&key, 0, sizeof key);
        GRD_set_params(&key, r.ktime, r.kltype, r.klevel, r.kvar);
        const GRD_report g = grid_of(r.time, r.ltype, r.level, r.var, r.type);
        EXPECT_EQ(GRD_test(&g, &key, r.filter), r.want) << r.what;
    }
}

TEST(SearchKey, AnyOfFiveCodesAndNone)
{
    VAR_data key{};
    std::memset(&key, 0, sizeof key);
    // Time, level type and level are wildcards here, so the variable codes alone decide.
    GRD_set_params(&key, MISSING, MISSING, MISSING, 33);
    // Slots 1 and 2 stay MISSING, so a match on 34 shows that the search goes on past empty slots.
    key.var[3] = 34;
    for (int var : {33, 34}) {
        const GRD_report g = grid_of(6, 100, 850, var, 3);
        EXPECT_EQ(GRD_test(&g, &key, MISSING), 1) << var;
    }
    const GRD_report other = grid_of(6, 100, 850, 35, 3);
    EXPECT_EQ(GRD_test(&other, &key, MISSING), 0);

    // all five missing: nothing matches, not even a grid of variable -9999
    for (int &v : key.var) v = MISSING;
    // MISSING is a wildcard for time and level, but among the codes it marks an empty slot.
    for (int var : {33, 0, MISSING}) {
        const GRD_report g = grid_of(6, 100, 850, var, 3);
        EXPECT_EQ(GRD_test(&g, &key, MISSING), 0) << var;
    }
}

TEST(SearchKey, TraceAtTheTopDebugBit)
{
    VAR_data key{};
    std::memset(&key, 0, sizeof key);
    GRD_set_params(&key, 12, 100, 500, 7);
    const GRD_report g = grid_of(12, 100, 500, 7, 3);
    MESS_set(1, 0x80000000);
    // Both streams are captured and joined, so the test does not depend on which one carries the
    // trace.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    GRD_test(&g, &key, MISSING);
    const std::string text = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Each pair is the key's value, a colon and the grid's. In "G--9999:3" the first dash is the
    // separator and -9999 the unset filter; the final 1 is the result.
    EXPECT_NE(text.find("Searching: T-12:12 LT-100:100 L-500:500 V-7,-9999,-9999,-9999,-9999:7 G--9999:3 = 1\n"),
              std::string::npos)
        << text;
}

} // namespace
