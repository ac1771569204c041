// `modemdiag configure` against the simulator on a pseudo-terminal, in real time: the list goes
// out, the program follows the modem to its new rate, and the modem then answers only there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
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

using namespace std::chrono_literals;

// Sends one command line at `rate` on the simulated modem's port and collects what comes back
// until "OK" arrives or `limit` passes.
std::string Ask(const std::string& link, speed_t rate, const std::string& command,
                std::chrono::milliseconds limit) {
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "(cannot open " + link + ")";
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, rate);
    ::cfsetospeed(&settings, rate);
    ::tcsetattr(fd, TCSANOW, &settings);
    std::string answer;
    if (::write(fd, command.data(), command.size()) < 0) answer = "(write failed)";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && answer.find("OK\r\n") == std::string::npos) {
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            answer.append(buffer, static_cast<std::size_t>(count));
        } else {
            std::this_thread::sleep_for(20ms);
        }
    }
    ::close(fd);
    return answer;
}

TEST(ConfigureTest, TheListGoesOutAndTheLinkFollowsTheModemToItsNewRate) {
    testing_support::TempHome home;
    home.WriteLines("UDSet/UDSet.txt", {"ATE1", "AT+IPR=9600", "AT+CMEE=1"});
    const std::string bin = MODEMDIAG_BINARY_DIR;
    const std::string link = home.path() + "/dut";
    const pid_t modem = Spawn({bin + "/modemsim", "--dut", link}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(std::filesystem::exists(link));

    const pid_t program = Spawn({bin + "/modemdiag", "configure", "--map", "COM1=" + link, "--port",
                                 "COM1", "--home", home.path()},
                                home.path() + "/configure.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, 60s);
    const std::string output = home.Read("configure.out");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("AT+CMEE=1\nOK\n"), std::string::npos) << output;
    EXPECT_NE(output.find("AT+IPR=9600\nOK\n"), std::string::npos) << output;
    // The echo and the answer of the last command came in clean at the new rate.
    EXPECT_NE(output.find("ATE1&W\nOK\n"), std::string::npos) << output;
    EXPECT_NE(output.find("DUT link: COM1 at 9600,N,8,1"), std::string::npos) << output;

    // The modem stays at 9600: asked there it says so; at the old rate it answers only noise.
    const std::string at_new_rate = Ask(link, B9600, "AT+IPR?\r", 5s);
    const std::string at_old_rate = Ask(link, B115200, "AT\r", 1s);
    kill(modem, SIGTERM);
    WaitFor(modem, 10s);
    EXPECT_NE(at_new_rate.find("+IPR: 9600\r\n"), std::string::npos) << at_new_rate;
    EXPECT_EQ(at_old_rate.find("OK"), std::string::npos) << at_old_rate;
}

}  // namespace
}  // namespace modemdiag
