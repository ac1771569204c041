// The real program against the simulator on a pseudo-terminal, with a settings query whose
// answers reach past the receive buffer's counting range: the run ends with its log, never with
// an abort, and the reply that ends the query is recognised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::RunAgainstSimulator;
using testing_support::SimulatorRun;

TEST(LongReplyEndToEndTest, SettingsQueryEchoingPastTheRangeEndsWithItsLog) {
    testing_support::TempHome home;
    // The modem echoes each query line: twenty lines of 1,700 characters fill the buffer past
    // character 32767 before "+CLIP: 1" can arrive.
    home.WriteLines("LogSet/Set0.txt",
                    std::vector<std::string>(20, "AT" + std::string(1700, 'L') + "1"));
    const SimulatorRun run = RunAgainstSimulator(home.path(), {});
    ASSERT_TRUE(run.started) << run.output;
    const int status = run.status;
    const std::string& output = run.output;
    // What no waiting step can use goes from the buffer once logged: "+CLIP: 1" is recognised.
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("status: Completed"), std::string::npos) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Short Message: Pass"), std::string::npos) << output;
    EXPECT_NE(log.find(std::string(1700, 'L')), std::string::npos);
}

}  // namespace
}  // namespace modemdiag
