// Silence on a guarded step: the probe moves on, or the step fails with its code.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

struct TimeOutCase {
    const char* key;
    int time_out_ms;
    Label frmMain::*label;
    const char* code;  // empty: the label fails without a code
    const char* next;  // the step that follows; empty: the run ends with its log
};
const TimeOutCase kTimeOutCases[] = {
    {"bAT", 3000, &frmMain::lblAT, "0010", ""},
    {"bSIM", 5000, &frmMain::lblSIM, "0020", ""},
    {"bReg", 30000, &frmMain::lblReg, "0031", ""},
    {"bCSQ", 10000, &frmMain::lblCSQ, "0032", ""},
    {"bSMS", 30000, &frmMain::lblSMS, "0040", "bSet"},
    {"bCSD", 50000, &frmMain::lblCSD, "0052", "bSet"},
    {"bData", 15000, &frmMain::lblData, "0055", "bSet"},
    {"b3Plus", 15000, &frmMain::lblData, "", "bSet"},
    {"bHangup", 15000, &frmMain::lblData, "", "bSet"},
    {"bSet", 30000, &frmMain::lblSet, "0070", ""},
};

class TimeOutTest : public EngineTest, public testing::WithParamInterface<TimeOutCase> {};

TEST_P(TimeOutTest, FailsTheStepAtItsIntervalAndGoesOnAsItsCodeSays) {
    const TimeOutCase& c = GetParam();
    form().btnTest.Caption = "Stop Test";
    IssueStep(c.key);
    Advance(Millis{c.time_out_ms - 1});
    EXPECT_EQ((form().*c.label).Caption, "...");
    Advance(Millis{1});
    const Label& label = form().*c.label;
    EXPECT_EQ(label.Caption, "Fail");
    EXPECT_EQ(label.BackColor, kRed);
    const std::string code = c.code;
    const std::string listed = code.empty() ? "" : code + "\r\n";
    // The log writer leaves its closing lines behind the list.
    EXPECT_EQ(run().sErrorCodes.substr(0, listed.size()), listed);
    if (std::string(c.next).empty()) {
        EXPECT_TRUE(RunEnded());
        EXPECT_EQ(home.LogFiles().size(), 1u);
        EXPECT_EQ(form().lblStatus.Caption, "Fail with error: " + code);
        EXPECT_FALSE(form().tmrStatus.Enabled());  // the final text stands still
    } else {
        EXPECT_EQ(run().sErrorCodes, listed);
        EXPECT_EQ(run().sCurStep, c.next);
        EXPECT_EQ(form().lblStatus.Caption, "Query Device Settings ...");
        EXPECT_TRUE(home.LogFiles().empty());
    }
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const TimeOutCase& row, std::ostream* os) { *os << row.key; }
INSTANTIATE_TEST_SUITE_P(Steps, TimeOutTest, testing::ValuesIn(kTimeOutCases),
                         [](const auto& param_info) { return std::string(param_info.param.key); });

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
