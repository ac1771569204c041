// Ending a data call that failed its carrier check: the escape with its guard times, the
// hang-up on both modems, then the next step; a stop meanwhile ends it all.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;
using testing_support::Write;

class DataCallEndTest : public EngineTest {
protected:
    // A run whose CD reported CONNECT while the DUT shows no carrier: 0056.
    void FailTheCarrierCheck() {
        StartRun();  // the hunt opens the DUT's link
        comm1.SetCommPort(2);
        comm1.SetPortOpen(true);
        form().chkCSD.Value = 1;
        run().iDcdPhase = 1;
        dut_line.SetCarrier(false);
        engine->DcdTick();
        ASSERT_EQ(run().sErrorCodes, "0056\r\n");
    }
    std::string CdText() const {
        std::string text;
        for (const auto& write : cd_writes) text += write.text;
        return text;
    }
};

TEST_F(DataCallEndTest, EscapesWithGuardTimesThenHangsUpBothThenQueries) {
    FailTheCarrierCheck();
    const Millis failed_at = loop.Now();
    const std::size_t dut_before = dut_writes.size();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return run().sCurStep == "bSet"; }, Millis{10000}));
    std::vector<Write> sent(dut_writes.begin() + static_cast<long>(dut_before), dut_writes.end());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, "+++");
    EXPECT_GE(sent[0].at - failed_at, Millis{1000});  // silence before the escape
    EXPECT_EQ(sent[1].text, "ATH\r");
    EXPECT_GE(sent[1].at - sent[0].at, Millis{1000});  // and after it
    EXPECT_NE(CdText().find("+++"), std::string::npos);
    EXPECT_NE(CdText().find("ATH\r"), std::string::npos);
}

TEST_F(DataCallEndTest, AStopMeanwhileEndsItThere) {
    FailTheCarrierCheck();
    dialogs.answer_yes = true;
    engine->btnTest_Click();  // "Stop Test", answered Yes
    ASSERT_TRUE(RunEnded());
    const std::size_t dut_before = dut_writes.size();
    Advance(Millis{10000});
    EXPECT_EQ(dut_writes.size(), dut_before);
    EXPECT_TRUE(run().sCurStep.empty());
}

}  // namespace
}  // namespace modemdiag
