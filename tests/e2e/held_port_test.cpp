// A port another program holds, as the operator meets it: the ports listing and the headless
// run's give-up name the holder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::Spawn;
using testing_support::WaitFor;

// A terminal program's way: the device opened, then made exclusive.
class HeldPseudoTerminal {
public:
    HeldPseudoTerminal() {
        char name[256];
        int slave = -1;
        ::openpty(&master_, &slave, name, nullptr, nullptr);
        ::close(slave);
        device = name;
        int ready[2];
        (void)!::pipe(ready);
        holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            ::ioctl(fd, TIOCEXCL);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char byte;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~HeldPseudoTerminal() {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ::close(master_);
    }
    std::string device;
    pid_t holder = -1;

private:
    int master_ = -1;
};

TEST(HeldPortTest, ThePortsListingAndTheGiveUpNameTheHolder) {
    testing_support::TempHome home;
    HeldPseudoTerminal pty;
    const std::string bin = MODEMDIAG_BINARY_DIR;
    const std::string held_by = "held by e2e_tests (" + std::to_string(pty.holder) + ")";

    const pid_t ports =
        Spawn({bin + "/modemdiag", "ports", "--map", "COM7=" + pty.device}, home.path() + "/p");
    ASSERT_EQ(WaitFor(ports, std::chrono::seconds(30)), 0);
    const std::string listing = home.Read("p");
    const auto line = listing.find("COM7 ");
    ASSERT_NE(line, std::string::npos) << listing;
    EXPECT_NE(listing.substr(line, listing.find('\n', line) - line).find(held_by),
              std::string::npos)
        << listing;

    const pid_t run = Spawn({bin + "/modemdiag", "run", "--map", "COM1=" + pty.device, "--port",
                             "COM1", "--number", "0123456789", "--home", home.path()},
                            home.path() + "/r");
    EXPECT_NE(WaitFor(run, std::chrono::seconds(60)), 0);
    const std::string output = home.Read("r");
    EXPECT_NE(output.find("COM1 (" + pty.device + "): " + held_by), std::string::npos) << output;
}

}  // namespace
}  // namespace modemdiag
