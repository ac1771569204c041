// Silence on a guarded step: the probe moves on, or the step fails with its code.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/steps.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// Every step the time-out fails, as the step table gives it: its interval, its code, its panel's
// label, and whether the run ends or goes on (to the settings query, with no option ticked).
std::vector<std::string_view> FailingSteps() {
    std::vector<std::string_view> keys;
    for (const StepRow& step : kSteps) {
        if (step.then == Then::kRunEnds || step.then == Then::kRunGoesOn) keys.push_back(step.key);
    }
    return keys;
}

class TimeOutTest : public EngineTest, public testing::WithParamInterface<std::string_view> {};

TEST_P(TimeOutTest, FailsTheStepAtItsIntervalAndGoesOnAsItsRowSays) {
    const StepRow& step = *FindStep(GetParam());
    form().btnTest.Caption = "Stop Test";
    IssueStep(std::string(step.key));
    const Label& label = *form().ResultLabels()[PanelIndex(step.panel)];
    Advance(Millis{step.time_out_ms - 1});
    EXPECT_EQ(label.Caption, "...");
    Advance(Millis{1});
    EXPECT_EQ(label.Caption, "Fail");
    EXPECT_EQ(label.BackColor, kRed);
    const std::string code(step.codes[0]);
    const std::string listed = code.empty() ? "" : code + "\r\n";
    // The log writer leaves its closing lines behind the list.
    EXPECT_EQ(run().sErrorCodes.substr(0, listed.size()), listed);
    if (step.then == Then::kRunEnds) {
        EXPECT_TRUE(RunEnded());
        EXPECT_EQ(home.LogFiles().size(), 1u);
        EXPECT_EQ(form().lblStatus.Caption, "Fail with error: " + code);
        EXPECT_FALSE(form().tmrStatus.Enabled());  // the final text stands still
    } else {
        EXPECT_EQ(run().sErrorCodes, listed);
        EXPECT_EQ(run().sCurStep, "bSet");
        EXPECT_EQ(form().lblStatus.Caption, "Query Device Settings ...");
        EXPECT_TRUE(home.LogFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, TimeOutTest, testing::ValuesIn(FailingSteps()),
                         [](const auto& param_info) { return std::string(param_info.param); });

TEST_F(EngineTest, ARingWithoutAConnectionIs0053AndTheGprsTestFollowsWhenTicked) {
    form().chkGPRS.Value = 1;
    form().txtAPN.Text = "internet";
    IssueStep("bCSD");
    ModemSends("\r\nRING\r\n");
    Advance(Millis{50000});
    EXPECT_EQ(run().sErrorCodes, "0053\r\n");
    EXPECT_EQ(run().sCurStep, "bGPRS");
    EXPECT_EQ(form().prgCSD.Value, form().prgCSD.Max);
}

TEST_F(EngineTest, TwoFailuresAreListedInTheOrderRaised) {
    form().chkCSD.Value = 1;
    IssueStep("bSMS");
    Advance(Millis{30000});  // 0040, then the carrier check
    EXPECT_EQ(run().sCurStep, "bDCD");
    Advance(Millis{1000});  // carrier off: the CD dials
    EXPECT_EQ(run().sCurStep, "bCSD");
    Advance(Millis{50000});
    EXPECT_EQ(run().sErrorCodes, "0040\r\n0052\r\n");
}

TEST_F(EngineTest, ATickWithNothingWaitingOnlyStopsTheTimer) {
    IssueStep("bSIM");
    engine->ResetTestState();
    form().tmrTimeOut.SetEnabled(true);
    Advance(Millis{5000});
    EXPECT_FALSE(form().tmrTimeOut.Enabled());
    EXPECT_EQ(form().lblSIM.Caption, "...");
    EXPECT_TRUE(run().sErrorCodes.empty());
}

}  // namespace
}  // namespace modemdiag
