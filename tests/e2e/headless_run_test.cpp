// The real program against the simulator on a pseudo-terminal, in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::Spawn;
using testing_support::WaitFor;

TEST(HeadlessRunTest, APassingRunAgainstTheSimulatorOnAPseudoTerminal) {
    testing_support::TempHome home;
    const std::string bin = MODEMDIAG_BINARY_DIR;
    const std::string link = home.path() + "/dut";
    const pid_t modem = Spawn({bin + "/modemsim", "--dut", link}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(link));
    const pid_t program = Spawn({bin + "/modemdiag", "run", "--map", "COM1=" + link, "--port",
                                 "COM1", "--number", "0123456789", "--home", home.path()},
                                home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(120));
    kill(modem, SIGTERM);
    WaitFor(modem, std::chrono::seconds(10));
    const std::string output = home.Read("run.out");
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
