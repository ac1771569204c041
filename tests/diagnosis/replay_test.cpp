// A mailed log read back: logs that hold nothing or are not ours.
#include "sim/replay.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/replay_modem.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// Adds nothing to EngineTest, which supplies the loop, the DUT line, StartRun, RunEnded and the
// collected results.
class ReplaySilenceTest : public EngineTest {};

TEST_F(ReplaySilenceTest, ALogWithNothingReceivedFindsNoModemAgain) {
    const std::string dashes(50, '-');
    // Builds a section banner: a line of 50 dashes, the title indented by five spaces, then the
    // dashes again.
    const auto header = [&](const char* title) {
        return dashes + "\r\n     " + title + "\r\n" + dashes + "\r\n";
    };
    // Every section is present and every result reads "Not tested", but the AT Commands Log is
    // empty, so the script gets no exchanges.
    const std::string log = "2008-05-21 14:30:07\r\n\r\n" + header("Device Information") +
                            "IMEI No.: \r\nFW.Ver: \r\nOperator: \r\nSignal: \r\n\rSIM No.: "
                            "0123456789\r\nAPN: \r\nUser Name: \r\nPassword: \r\n\r\n\r\n" +
                            header("Test Result") +
                            "Check Modem: Not tested\r\nSIM Detection: Not tested\r\n"
                            "Registration: Not tested\r\nSignal Strength: Not tested\r\n"
                            "Short Message: Not tested\r\nCSD: Not tested\r\n"
                            "Data transfer: Not tested\r\nGPRS: Not tested\r\n\r\n\r\n" +
                            header("AT Commands Log") + "\r\n\r\n" + header("GPRS Test Result") +
                            "\r\n\r\n" + header("Modem Settings") + "\r\n\r\n" +
                            header("Error code") + "\r\n\r\n---------- End ----------\r\n";
    sim::ReplayScript script;
    std::string error;
    ASSERT_TRUE(sim::ReadReplayLog(log, &script, &error)) << error;
    EXPECT_TRUE(script.exchanges.empty());
    // With no exchanges, the replaying modem on the DUT line answers nothing.
    sim::ReplayModem replay(loop, dut_line, script);
    StartRun();
    // Advances virtual time for at most 60 seconds.
    loop.AdvanceUntil([&] { return RunEnded(); }, Millis{60000});
    EXPECT_TRUE(RunEnded());
    EXPECT_TRUE(results.empty());  // given up as unreachable: no log
}

TEST(ReplayLogTest, RefusesWhatIsNotOneOfOurLogs) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Empty text and unrelated text both fail at the first line's date and time. A log cut after
    // its Device Information section is refused for its missing Test Result section.
    const Case cases[] = {
        {"Empty", "", "date and time"},
        {"SomeOtherText", "Dear support,\r\nmy modem fails.\r\n", "date and time"},
        {"CutAfterTheHeader",
         "2008-05-21 14:30:07\r\n\r\n" + std::string(50, '-') + "\r\n     Device Information\r\n" +
             std::string(50, '-') + "\r\nIMEI No.: 1\r\n",
         "\"Test Result\" section is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ReplayScript script;
        std::string error;
        EXPECT_FALSE(sim::ReadReplayLog(c.text, &script, &error));
        // Every refusal carries the common phrase together with its own reason, and both are
        // checked.
        EXPECT_NE(error.find("not a test log of this program"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace modemdiag
