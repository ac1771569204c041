// A device path where a COM name is asked (--port /dev/ttyUSB2, like a terminal program's -D):
// the run takes it under a free COM number, says which in one line, and goes on as with a map.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

// The COM name the note "PATH is COMn for this run" gives `path`; empty without the note.
std::string ComNameOf(const std::string& output, const std::string& path) {
    const std::string note = "modemdiag run: " + path + " is ";
    const auto at = output.find(note);
    if (at == std::string::npos) return {};
    const auto begin = at + note.size();
    const auto end = output.find(" for this run\n", begin);
    return end == std::string::npos ? std::string() : output.substr(begin, end - begin);
}

// The DUT on the simulator's link, the second modem's port a device that is no serial port:
// both paths take numbers of their own, and the run and its why line use them.
TEST(PortByPathTest, ADevicePathIsGivenAComNumberForTheRun) {
    testing_support::TempHome home;
    const std::string link = home.path() + "/dut";
    const pid_t modem = testing_support::StartSimulator(link, {}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0) << home.Read("modemsim.out");
    const pid_t run = testing_support::Spawn(
        {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", "run", "--port", link, "--number",
         "0123456789", "--csd", "--cd-port", "/dev/null", "--home", home.path()},
        home.path() + "/r");
    const int status = testing_support::WaitFor(run, std::chrono::seconds(120));
    ::kill(modem, SIGTERM);
    testing_support::WaitFor(modem, std::chrono::seconds(10));
    const std::string output = home.Read("r");
    EXPECT_EQ(status, 2) << output;
    const std::string dut = ComNameOf(output, link), cd = ComNameOf(output, "/dev/null");
    ASSERT_TRUE(dut.starts_with("COM")) << output;
    ASSERT_TRUE(cd.starts_with("COM")) << output;
    EXPECT_NE(dut, cd);
    EXPECT_NE(output.find("DUT port: " + dut + " (" + link + ")\n"), std::string::npos) << output;
    EXPECT_NE(
        output.find("why: The second modem's port " + cd + " (/dev/null) is not a serial port.\n"),
        std::string::npos)
        << output;
}

}  // namespace
}  // namespace modemdiag
