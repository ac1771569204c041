// A modem whose device goes away mid-run (a USB modem unplugged): the operator is told once that
// the port was lost, writes to it are skipped, and the step's time-out ends the step as ever.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

const char kDutLost[] = "The modem on COM1 is lost: its port has gone away.";

struct LossCase {
    const char* key;
    const char* codes;  // raised until the run ends
};
const LossCase kLossCases[] = {
    {"bAT", "0010\r\n"},  {"bSIM", "0020\r\n"},         {"bReg", "0031\r\n"},
    {"bCSQ", "0032\r\n"}, {"bSMS", "0040\r\n0070\r\n"}, {"bSet", "0070\r\n"},
};

class LostPortTest : public EngineTest, public testing::WithParamInterface<LossCase> {};

TEST_P(LostPortTest, TellsOnceAndTheTimeOutsEndTheRunWithItsLog) {
    const LossCase& c = GetParam();
    form().btnTest.Caption = "Stop Test";
    IssueStep(c.key);
    dut_line.Lose();
    loop.RunPending();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, kDutLost);
    EXPECT_EQ(dialogs.boxes[0].title, "Device under test");
    const std::size_t written = dut_writes.size();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{120000}));
    EXPECT_EQ(dut_writes.size(), written);  // nothing more reached the lost device
    EXPECT_EQ(run().sErrorCodes.substr(0, std::string(c.codes).size()), c.codes);
    EXPECT_EQ(home.LogFiles().size(), 1u);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Steps, LostPortTest, testing::ValuesIn(kLossCases),
                         [](const auto& param_info) { return std::string(param_info.param.key); });

// The cooperating device goes away during the call: the operator is told, the call fails by its
// time-out and the run goes on with the next step.
TEST_F(LostPortTest, CdLostDuringTheCall) {
    form().btnTest.Caption = "Stop Test";
    form().chkCSD.Value = 1;
    run().CdPort.SetDefault();
    run().CdPort.PortNo = 2;
    engine->ApplyPortSettings(1);
    IssueStep("bCSD");
    cd_line.Lose();
    loop.RunPending();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "The modem on COM2 is lost: its port has gone away.");
    EXPECT_EQ(dialogs.boxes[0].title, "Cooperating Device");
    Advance(Millis{50000});
    EXPECT_EQ(run().sErrorCodes, "0052\r\n");
    EXPECT_EQ(run().sCurStep, "bSet");
    EXPECT_FALSE(RunEnded());
}

// A port closed by the program is not a lost one.
TEST_F(LostPortTest, ClosingThePortIsNoLoss) {
    IssueStep("bAT");
    engine->ClosePorts();
    loop.RunPending();
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace modemdiag
