// The real program against the simulator on a pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::RunAgainstSimulator;
using testing_support::SimulatorRun;
using testing_support::Spawn;
using testing_support::WaitFor;

TEST(HeadlessRunTest, APassingRunAgainstTheSimulatorOnAPseudoTerminal) {
    testing_support::TempHome home;
    const SimulatorRun run = RunAgainstSimulator(home.path(), {});
    ASSERT_TRUE(run.started) << run.output;
    const int status = run.status;
    const std::string& output = run.output;
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Check Modem: Pass\r\nSIM Detection: Pass\r\nRegistration: Pass\r\n"
                       "Signal Strength: Pass\r\nShort Message: Pass\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(output.find("status: Completed"), std::string::npos);
}

// A factory script reads the failure's code from the output, not only from the log.
TEST(HeadlessRunTest, AFailingRunPrintsItsCodeAndExitsOne) {
    testing_support::TempHome home;
    const pid_t program = Spawn({std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", "run", "--demo",
                                 "--fault", "roaming", "--home", home.path()},
                                home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(120));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("Registration: Fail\nstatus: Test fail: Error 0031 ...\n"
                          "status: Fail with error: 0031\n"),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace modemdiag
