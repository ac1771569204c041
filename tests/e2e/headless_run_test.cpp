// The real program against the simulator on a pseudo-terminal, in real time.
#include <gtest/gtest.h>
#include <signal.h>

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

// With --show-log the run prints its log after the log's path, on a real modem's port as in the
// demo: the log as it is on the disk.
TEST(HeadlessRunTest, ShowLogPrintsTheLogAsWrittenOnARealPort) {
    testing_support::TempHome home;
    const std::string link = home.path() + "/dut";
    const pid_t modem = testing_support::StartSimulator(link, {}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0) << home.Read("modemsim.out");
    std::vector<std::string> args = testing_support::RunOnLink(link, home.path());
    args.push_back("--show-log");
    const pid_t program = Spawn(args, home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(120));
    kill(modem, SIGTERM);
    WaitFor(modem, std::chrono::seconds(10));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    const std::string path = home.path() + "/LogTst/" + home.LogFiles()[0];
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    ASSERT_TRUE(log.ends_with("\r\n"));
    const std::string written = log.substr(0, log.size() - 2);  // the file adds the last CR LF
    EXPECT_TRUE(output.ends_with("log: " + path + "\n\n" + written + "\n")) << output;
    EXPECT_NE(log.find("Check Modem: Pass"), std::string::npos) << log;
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
