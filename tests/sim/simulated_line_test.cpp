// A simulated line of modems on pseudo-terminals: each its own IMEI and number, plugged and
// unplugged on command as a hub's modems are.
#include "sim/pty/simulated_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/identity.h"

namespace modemdiag::sim {
namespace {

namespace fs = std::filesystem;

// Opens a link the way a program would: raw, at 115200. It writes `command` and serves the loop
// until OK arrives or 300 × 10 ms pass. If the open fails, it returns "not open", so a search for
// an IMEI in the result fails.
std::string Asked(PollLoop& loop, const std::string& link, const std::string& command) {
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "not open";
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B115200);
    ::cfsetospeed(&settings, B115200);
    ::tcsetattr(fd, TCSANOW, &settings);
    std::string got;
    // A short write skips the reads, and an empty string is returned.
    if (::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size())) {
        for (int round = 0; round < 300 && got.find("OK\r\n") == std::string::npos; ++round) {
            loop.RunFor(Millis{10});
            char buffer[256];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    // Runs the loop 50 ms after the close so the modem sees it before the next open.
    loop.RunFor(Millis{50});
    return got;
}

TEST(SimulatedLineTest, EachModemHasItsOwnIdentityAndComesAndGoesOnCommand) {
    // mkdtemp replaces the XXXXXX in this writable array with a unique name.
    char pattern[] = "/tmp/modemsim-line.XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    {
        PollLoop loop;
        // Modem k takes the scenario at index k-1, with the IMEI and number of line position k.
        std::vector<Scenario> scenarios(3);
        for (int k = 1; k <= 3; ++k) {
            scenarios[static_cast<std::size_t>(k - 1)].imei = LineImei(k);
            scenarios[static_cast<std::size_t>(k - 1)].own_number = LineNumber(k);
        }
        // The line creates modem-1 to modem-3 and numbers.csv in `dir`.
        SimulatedLine line(loop, dir, scenarios);
        std::ifstream file(dir + "/numbers.csv");
        std::ostringstream numbers;
        numbers << file.rdbuf();
        // A header row, then one row per modem in order, each with its link path and number.
        EXPECT_EQ(numbers.str(), "port,number\n" + dir + "/modem-1,0700000001\n" + dir +
                                     "/modem-2,0700000002\n" + dir + "/modem-3,0700000003\n");
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            // Each modem's +CGSN reply must contain its own IMEI.
            EXPECT_NE(
                Asked(loop, dir + "/modem-" + std::to_string(k), "AT+CGSN\r").find(LineImei(k)),
                std::string::npos);
        }
        EXPECT_NE(LineImei(1), LineImei(2));

        // Unplugged, its device node goes; plugged in again, it answers as a modem powered on.
        line.OpenControl();
        // The temporary stream closes at the end of the statement, which flushes the line.
        std::ofstream(dir + "/control") << "unplug 2\n";
        // 100 ms of loop service to read and carry out the command.
        loop.RunFor(Millis{100});
        EXPECT_FALSE(fs::exists(dir + "/modem-2"));
        EXPECT_FALSE(line.Plugged(2));
        EXPECT_TRUE(fs::exists(dir + "/modem-1"));
        std::ofstream(dir + "/control") << "plug 2\n";
        loop.RunFor(Millis{100});
        EXPECT_TRUE(line.Plugged(2));
        // Once plugged back in, modem 2 answers with the same IMEI as before.
        EXPECT_NE(Asked(loop, dir + "/modem-2", "AT+CGSN\r").find(LineImei(2)), std::string::npos);
    }
    // Gone with the line: every link and the FIFO; the numbers stay for the reader.
    EXPECT_FALSE(fs::exists(dir + "/modem-1"));
    // The control FIFO is removed along with the line.
    EXPECT_FALSE(fs::exists(dir + "/control"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace modemdiag::sim
