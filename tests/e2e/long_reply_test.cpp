// The real program against the simulator on a pseudo-terminal, with a settings query whose
// answers reach past the receive buffer's counting range: the run ends with its log, never with
// an abort, and the reply that ends the query is recognised.
#include <gtest/gtest.h>
#include <signal.h>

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

TEST(LongReplyEndToEndTest, SettingsQueryEchoingPastTheRangeEndsWithItsLog) {
    testing_support::TempHome home;
    // The modem echoes each query line: twenty lines of 1,700 characters fill the buffer past
    // character 32767 before "+CLIP: 1" can arrive.
    home.WriteLines("LogSet/Set0.txt",
                    std::vector<std::string>(20, "AT" + std::string(1700, 'L') + "1"));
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
