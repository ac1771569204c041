// The headless demo with the data call, as scripts/demo runs it: two simulated modems in the
// program, real time.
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
                                 "--csd", "--show-log", "--home", home.path()},
                                home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(180));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("CSD: Pass\r\nData transfer: Pass\r\n"), std::string::npos) << log;
    // As scripts/demo runs it: the log itself follows its path.
    const std::string path_line = "log: " + home.path() + "/LogTst/" + home.LogFiles()[0] + "\n";
    const auto path_at = output.find(path_line);
    ASSERT_NE(path_at, std::string::npos) << output;
    ASSERT_TRUE(log.ends_with("\r\n"));
    EXPECT_EQ(output.substr(path_at + path_line.size()),
              "\n" + log.substr(0, log.size() - 2) + "\n");
}

}  // namespace
}  // namespace modemdiag
