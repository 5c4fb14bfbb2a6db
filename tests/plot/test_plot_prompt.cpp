// The plot-type prompt: menu answers, the configured plot type drawn once,
// batch mode's one skew-T, and the station prompt armed again by the
// "New station" row.
#include "core/child_run.h"
#include "testutil.h"
#include "zem.h"
#include "zemupa.h"

#include <cstdio>
#include <string>

namespace {

// Each call starts stdin over at the first line of the text, and successive prompts then read on
// from there. The ASSERT leaves only this helper, so a failed reopen does not stop the calling
// test.
void answers(const std::string &text)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("answers", text);
    ASSERT_NE(freopen("answers", "r", stdin), nullptr);
}

int prompt()
{
    testing::internal::CaptureStdout();
    int r = THERM_prompt_plot_type();
    testing::internal::GetCapturedStdout();
    return r;
}

}  // namespace

TEST(PlotPrompt, MenuAnswers)
{
    answers("skewt\nema\n5\nhodo\nnone\n");
    FLAG_set(FL_plot_type, MISSING);
    // The flag is cleared only before the first step. From the second on it still holds the
    // previous answer, 62 after "skewt", and the menu must ask again all the same.
    struct Step {
        int result, type;
    } steps[] = {{1, 62}, {1, 63}, {1, 61}, {1, 69}, {0, 99}};
    for (const Step &s : steps) {
        EXPECT_EQ(prompt(), s.result);
        EXPECT_EQ(FLAG_get(FL_plot_type), s.type);
    }
}

TEST(PlotPrompt, NewStationArmsTheStationPrompt)
{
    answers("sta\n0\n");
    FLAG_set(FL_plot_type, MISSING);
    UPA_set_prompt(0);
    EXPECT_EQ(prompt(), 0);
    EXPECT_EQ(UPA_get_prompt(), 1);
    // with the station configured it stays off
    RES_put("identifier", "KXYZ");
    // The first half left this at 1, so it is cleared for the 0 below to mean that the row did not
    // arm it.
    UPA_set_prompt(0);
    EXPECT_EQ(prompt(), 0);
    EXPECT_EQ(UPA_get_prompt(), 0);
}

TEST(PlotPrompt, ConfiguredTypeOnce)
{
    FLAG_set(FL_plot_type, 64);
    EXPECT_EQ(THERM_prompt_plot_type(), 1);
    EXPECT_EQ(THERM_prompt_plot_type(), 0);
    EXPECT_EQ(THERM_prompt_plot_type(), 0);
}

TEST(PlotPrompt, ConfiguredNoneDrawsNothing)
{
    FLAG_set(FL_plot_type, 99);
    EXPECT_EQ(THERM_prompt_plot_type(), 0);
    // The configured 99 has used up the one turn, so a drawable type set afterwards still gives 0.
    FLAG_set(FL_plot_type, 62);
    EXPECT_EQ(THERM_prompt_plot_type(), 0);
}

TEST(PlotPrompt, BatchDrawsOneSkewT)
{
    FLAG_set(FL_plot_type, MISSING);
    FLAG_set_batch(1);
    EXPECT_EQ(THERM_prompt_plot_type(), 1);
    EXPECT_EQ(FLAG_get(FL_plot_type), 62);
    // The 0 on the second call lets a caller that loops until 0 finish without input.
    EXPECT_EQ(THERM_prompt_plot_type(), 0);
}

TEST(PlotPrompt, ExitAndUnknownAnswersEndTheProgram)
{
    for (const char *answer : {"-1\n", "xyz\n", "exit\n"}) {
        zemtest::ChildResult r = zemtest::run_in_child(answer, [] {
            FLAG_set(FL_plot_type, MISSING);
            THERM_prompt_plot_type();
            // Reached only if the prompt comes back, so an empty result with status 0 shows that
            // the child exited normally inside it.
            return std::string("returned");
        });
        EXPECT_EQ(r.status, 0) << answer;
        EXPECT_EQ(r.result, "") << answer << ": the program goes on";
        EXPECT_NE(r.out.find("Type of sounding plot"), std::string::npos) << answer << r.out;
    }
}
