// The real program against the simulator on a pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// The README shows what the failing demo run prints: the verdicts, why, and the log's path. A
// factory script reads the failure's code from the output, not only from the log.
TEST(HeadlessRunTest, AFailingRunPrintsWhatTheReadmeShowsAndExitsOne) {
    const std::string command = "modemdiag run --demo --fault roaming";
    std::ifstream readme(std::string(MODEMDIAG_SOURCE_DIR) + "/README.md");
    std::vector<std::string> shown;
    bool in_example = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == "$ " + command) {
            in_example = true;
        } else if (in_example && line == "```") {
            break;
        } else if (in_example) {
            shown.push_back(line);
        }
    }
    ASSERT_FALSE(shown.empty()) << "README.md shows no output of `" << command << "`";

    testing_support::TempHome home;
    const pid_t program = Spawn({std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", "run", "--demo",
                                 "--fault", "roaming", "--home", home.path()},
                                home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(120));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 1) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    std::vector<std::string> printed;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    // The log's path is the one thing that differs from machine to machine.
    ASSERT_FALSE(shown.back().empty());
    EXPECT_TRUE(std::regex_match(shown.back(), std::regex("log: /.*/LogTst/Log_[0-9]{14}\\.txt")))
        << shown.back();
    shown.back() = "log: " + home.path() + "/LogTst/" + home.LogFiles()[0];
    EXPECT_EQ(printed, shown) << output;
}

}  // namespace
}  // namespace modemdiag
