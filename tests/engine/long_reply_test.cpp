// Replies that reach past the receive buffer's counting range (32767 characters): a search that
// fails counts as "not found", the step goes on to its time-out, and the log is written.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

const std::string kChatter(33000, 'x');

struct LongReplyCase {
    const char* name;
    const char* key;
    std::string reply;
    int time_out_ms;
    Label frmMain::*label;
    const char* code;
};
const LongReplyCase kLongReplyCases[] = {
    {"IdentityAfterChatter", "bAT",
     kChatter + "\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n\r\nOK\r\n", 3000,
     &frmMain::lblAT, "0010"},
    {"SimReadyAfterChatter", "bSIM", kChatter + "\r\n+CPIN: READY\r\n\r\nOK\r\n", 5000,
     &frmMain::lblSIM, "0020"},
    {"ClipAfterChatter", "bSet", kChatter + "\r\n+CLIP: 1,0\r\n\r\nOK\r\n", 30000, &frmMain::lblSet,
     "0070"},
};

class LongReplyTest : public EngineTest, public testing::WithParamInterface<LongReplyCase> {};

TEST_P(LongReplyTest, TimesOutWithItsCodeAndWritesTheLog) {
    const LongReplyCase& c = GetParam();
    form().btnTest.Caption = "Stop Test";
    IssueStep(c.key);
    ModemSends(c.reply);
    EXPECT_EQ((form().*c.label).Caption, "...");
    Advance(Millis{c.time_out_ms});
    EXPECT_EQ((form().*c.label).Caption, "Fail");
    EXPECT_EQ(run().sErrorCodes.substr(0, 6), std::string(c.code) + "\r\n");
    EXPECT_TRUE(RunEnded());
    ASSERT_EQ(home.LogFiles().size(), 1u);
    // Everything the modem sent is in the log, the long reply included.
    EXPECT_NE(home.Read("LogTst/" + home.LogFiles()[0]).find(kChatter), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, LongReplyTest, testing::ValuesIn(kLongReplyCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A modem that answers every probe with a long text before its "OK": each rate is tried and the
// modem is given up as unreachable, as for a silent one.
TEST_F(LongReplyTest, ProbeAnsweredPastTheRangeMovesToTheNextRate) {
    const auto record = dut_line.on_program_write;
    dut_line.on_program_write = [&](std::string_view text, Millis at) {
        record(text, at);
        if (text == "AT\r") dut_line.ModemWrite(kChatter + "\r\nOK\r\n");
    };
    StartRun();
    Advance(Millis{10000});
    EXPECT_EQ(run().iDutProbeCount, 0);  // reset by the give-up
    EXPECT_TRUE(RunEnded());
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().title, "Device under test");
}

// The cooperating device's receive handler searches the same way.
TEST_F(LongReplyTest, CdProbeAnsweredPastTheRangeWaitsForItsTimeOut) {
    form().btnTest.Caption = "Stop Test";
    form().chkCSD.Value = 1;
    IssueStep("bBR");
    ModemSends("\r\nOK\r\n");
    ASSERT_EQ(run().sCurStep, "bBR1");
    CdSends(kChatter + "Testing\r\nOK\r\n");
    EXPECT_FALSE(run().bBR1.bPassed);
    EXPECT_EQ(run().sCurStep, "bBR1");
}

}  // namespace
}  // namespace modemdiag
