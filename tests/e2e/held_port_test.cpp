// A port the run cannot use, as the operator meets it: held by another program, without
// permission, or no serial port at all. The ports listing, the headless run's give-up and its
// why line say which.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::Spawn;
using testing_support::WaitFor;

// A terminal program's way: the device opened, then made exclusive.
class HeldPseudoTerminal {
public:
    // Holds the device the way another program would, so that the test never starts before the
    // port is taken.
    HeldPseudoTerminal() {
        char name[256];
        int slave = -1;
        ::openpty(&master_, &slave, name, nullptr, nullptr);
        ::close(slave);
        device = name;
        int ready[2];
        (void)!::pipe(ready);
        // The holder is a forked child of this test process, which is why the expected text names
        // the test binary with the child's pid.
        holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            ::ioctl(fd, TIOCEXCL);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        // Blocks until the child has opened the device and made it exclusive. Without this wait,
        // the program could open the port before it is held.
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
    // The holder must be named on COM7's own line, so the search is cut at that line's end.
    const auto line = listing.find("COM7 ");
    ASSERT_NE(line, std::string::npos) << listing;
    EXPECT_NE(listing.substr(line, listing.find('\n', line) - line).find(held_by),
              std::string::npos)
        << listing;

    // The same held device, now mapped to COM1 for a run. Only a nonzero exit is required here;
    // the text checks below say why.
    const pid_t run = Spawn({bin + "/modemdiag", "run", "--map", "COM1=" + pty.device, "--port",
                             "COM1", "--number", "0123456789", "--home", home.path()},
                            home.path() + "/r");
    EXPECT_NE(WaitFor(run, std::chrono::seconds(60)), 0);
    const std::string output = home.Read("r");
    EXPECT_NE(output.find("COM1 (" + pty.device + "): " + held_by), std::string::npos) << output;
    EXPECT_NE(output.find("why: The modem's port COM1 (" + pty.device +
                          ") could not be used: it is " + held_by + ".\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("line rate"), std::string::npos) << output;
}

// A pseudo-terminal nobody holds, whose device only its owner may open.
class PrivatePseudoTerminal {
public:
    PrivatePseudoTerminal() {
        char name[256];
        int slave = -1;
        ::openpty(&master_, &slave, name, nullptr, nullptr);
        ::close(slave);
        device = name;
    }
    ~PrivatePseudoTerminal() { ::close(master_); }
    std::string device;

private:
    int master_ = -1;
};

// The headless run on COM1 mapped to `device`; what it printed. Root may open any device, so
// for want of permission the run is made another user's: `as_nobody`.
std::string RunOn(const std::string& device, const testing_support::TempHome& home,
                  bool as_nobody) {
    testing_support::ProgramStart start;
    // setpriv runs the program as uid and gid 65534 with no supplementary groups. The home folder
    // and its top-level entries are handed to that user so that the run can still write there.
    if (as_nobody) {
        start.args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // Its folder, that user's own.
        (void)!::chown(home.path().c_str(), 65534, 65534);
        for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
            (void)!::chown(entry.path().c_str(), 65534, 65534);
        }
    }
    // The same command follows, with or without the setpriv prefix.
    for (const std::string& arg :
         {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", std::string("run"),
          std::string("--map"), "COM1=" + device, std::string("--port"), std::string("COM1"),
          std::string("--number"), std::string("0123456789"), std::string("--home"), home.path()}) {
        start.args.push_back(arg);
    }
    start.out_file = home.path() + "/r";
    start.err_to_out = true;
    const pid_t run = testing_support::Start(start);
    // Every run through RunOn is expected to exit with 2.
    EXPECT_EQ(testing_support::Finish(run, std::chrono::seconds(60)).code, 2);
    return home.Read("r");
}

TEST(UnusablePortTest, WithoutPermissionTheWhyLineNamesTheDialoutGroup) {
    testing_support::TempHome home;
    PrivatePseudoTerminal pty;
    // Root is not stopped by mode 0. So as root, the device keeps its mode and the run is made
    // user 65534's; otherwise, the mode is cleared and the run stays this user's.
    const bool root = ::geteuid() == 0;
    // Not even its owner may open a device without permission bits, root aside.
    if (!root) ::chmod(pty.device.c_str(), 0);
    const std::string output = RunOn(pty.device, home, root);
    EXPECT_NE(output.find("COM1 (" + pty.device + "): no permission"), std::string::npos) << output;
    EXPECT_NE(output.find("why: The modem's port COM1 (" + pty.device +
                          ") could not be opened: no permission to use it.\n"
                          "  try: Join the dialout group (sudo adduser $USER dialout), then log "
                          "out and in again, and test again.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("line rate"), std::string::npos) << output;
}

TEST(UnusablePortTest, ADeviceThatIsNoSerialPortIsNamedSo) {
    testing_support::TempHome home;
    // /dev/null opens without complaint but is no serial port.
    const std::string output = RunOn("/dev/null", home, false);
    EXPECT_NE(output.find("why: The modem's port COM1 (/dev/null) is not a serial port.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("line rate"), std::string::npos) << output;
}

// The modem answers; the second modem's port is the one that cannot be used.
TEST(UnusablePortTest, TheSecondModemsPortIsNamedWhenItsHuntGivesUp) {
    testing_support::TempHome home;
    const std::string link = home.path() + "/dut";
    const pid_t modem = testing_support::StartSimulator(link, {}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0) << home.Read("modemsim.out");
    std::vector<std::string> args = testing_support::RunOnLink(link, home.path());
    // The first modem is the simulator and answers. --csd brings in a second modem, on COM2 mapped
    // to /dev/null. Exit 2 is still expected.
    for (const char* arg : {"--csd", "--cd-port", "COM2", "--map", "COM2=/dev/null"}) {
        args.push_back(arg);
    }
    const pid_t run = Spawn(args, home.path() + "/r");
    EXPECT_EQ(WaitFor(run, std::chrono::seconds(120)), 2);
    ::kill(modem, SIGTERM);
    WaitFor(modem, std::chrono::seconds(10));
    const std::string output = home.Read("r");
    EXPECT_NE(output.find("why: The second modem's port COM2 (/dev/null) is not a serial port.\n"),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace modemdiag
