// The headless demo with the data call: two simulated modems in the program, real time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::Spawn;
using testing_support::WaitFor;

TEST(DemoTest, TheDataCallBetweenTheTwoSimulatedModemsPasses) {
    testing_support::TempHome home;
    const pid_t program = Spawn({std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", "run", "--demo",
                                 "--csd", "--home", home.path()},
                                home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(180));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("CSD: Pass\r\nData transfer: Pass\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace modemdiag
