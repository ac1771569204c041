// The component over QSerialPort against a real pseudo-terminal whose master end the test holds.
#include "serial/qt/qserialport_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/component_error.h"
#include "serial/comm_control.h"
#include "serial/port_holder.h"
#include "serial/port_map.h"
#include "tests/qt/pty_master.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::PtyMaster;
using testing_support::SpinUntil;

using namespace std::chrono_literals;

int ErrorOf(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const ComponentError& error) {
        return error.number;
    }
    return 0;
}

class QSerialPortDriverTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    QSerialPortDriverTest() {
        drivers.SetDefault(&driver);
        ports.Set(1, modem.SlavePath());
        comm.OnComm = [this] { ++events; };
    }
    void SetUp() override { ASSERT_FALSE(modem.SlavePath().empty()); }

    void Open(std::string_view settings, std::int16_t handshaking) {
        comm.SetCommPort(1);
        comm.SetHandshaking(handshaking);
        comm.SetSettings(settings);
        comm.SetRThreshold(1);
        comm.SetInputLen(0);
        comm.SetPortOpen(true);
    }

    PtyMaster modem;
    QSerialPortDriver driver;
    DriverSet drivers;
    PortMap ports;
    CommControl comm{ports, drivers};
    int events = 0;
};

struct LineCase {
    const char* settings;
    std::int16_t handshaking;
    speed_t speed;
    bool rts_cts;
};

TEST_F(QSerialPortDriverTest, TheDeviceGetsTheRateEightNoneOneAndTheFlowControl) {
    const LineCase kCases[] = {
        {"19200,N,8,1", 2, B19200, true},
        {"115200,N,8,1", 0, B115200, false},
        {"9600,N,8,1", 2, B9600, true},
    };
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.settings);
        Open(c.settings, c.handshaking);
        const termios line = modem.Settings();
        EXPECT_EQ(::cfgetospeed(&line), c.speed);
        EXPECT_EQ(::cfgetispeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.rts_cts);
        comm.SetPortOpen(false);
    }
}

TEST_F(QSerialPortDriverTest, SettingsChangedOnAnOpenPortReachTheDevice) {
    Open("115200,N,8,1", 2);
    comm.SetSettings("38400,N,8,1");
    comm.SetHandshaking(0);
    const termios line = modem.Settings();
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B38400));
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
}

TEST_F(QSerialPortDriverTest, TextGoesOutUnchangedAndARepliesArrivesAsAReceiveEvent) {
    Open("19200,N,8,1", 2);
    comm.Output("AT\r");
    ASSERT_TRUE(SpinUntil([&] { return modem.Drain().size() >= 3; }));
    EXPECT_EQ(modem.Drain(), "AT\r");

    modem.Write("OK");
    std::string input;
    ASSERT_TRUE(SpinUntil([&] {
        if (events > 0) input += comm.Input();
        return input.size() >= 2;
    }));
    EXPECT_EQ(comm.CommEvent(), comEvReceive);
    EXPECT_EQ(input, "OK");
    EXPECT_FALSE(comm.CDHolding());  // a pseudo-terminal has no carrier line to read

    comm.SetPortOpen(false);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(ErrorOf([&] { comm.Output("AT\r"); }), kErrDeviceNotOpen);
}

// The other end closed: the component is told once, the port no longer read (the loop stops
// waking for it) and writes to it fail as to a closed port.
TEST_F(QSerialPortDriverTest, ADeviceThatGoesAwayIsToldOnceAndNoLongerRead) {
    Open("115200,N,8,1", 2);
    int lost = 0;
    comm.OnLost = [&] { ++lost; };
    modem.Close();
    ASSERT_TRUE(SpinUntil([&] { return lost > 0; }));
    EXPECT_EQ(ErrorOf([&] { comm.Output("AT\r"); }), kErrDeviceNotOpen);
    EXPECT_EQ(comm.Input(), "");
    QApplication::processEvents();
    EXPECT_EQ(lost, 1);
    // Closed and opened again by the program, the port names the device anew.
    comm.SetPortOpen(false);
    EXPECT_NE(ErrorOf([&] { comm.SetPortOpen(true); }), 0);
}

// A USB modem floods at the bus's speed: while the receive handler takes nothing, the port reads
// no further than its 16 KiB ahead and the flood waits in the device; once the handler reads, the
// whole flood comes, in order.
TEST_F(QSerialPortDriverTest, AFloodIsReadOnlyAsFarAheadAsTheRoomAndArrivesWhole) {
    Open("115200,N,8,1", 0);
    std::string flood;
    for (int line = 0; flood.size() < 4 * 1024 * 1024; ++line) {
        flood += "\r\nRING " + std::to_string(line) + "\r\n";
    }
    std::size_t written = 0;
    int refused = 0;  // writes in a row that the terminal refused: nobody reads it any more
    ASSERT_TRUE(SpinUntil([&] {
        const std::size_t taken = modem.Offer(std::string_view(flood).substr(written));
        written += taken;
        refused = taken == 0 ? refused + 1 : 0;
        return refused == 50 || written == flood.size();
    }));
    EXPECT_GT(events, 0);
    EXPECT_LT(written, flood.size());
    std::string input = comm.Input();
    EXPECT_LE(input.size(), 16u * 1024);
    ASSERT_TRUE(SpinUntil([&] {
        written += modem.Offer(std::string_view(flood).substr(written));
        input += comm.Input();
        return input.size() == flood.size();
    }));
    EXPECT_TRUE(input == flood);
}

// A device that takes nothing (the CD's echo of "Testing" to a modem that never reads): the port
// holds at most 1 MiB of writes, then a write fails; drained, the device takes writes again.
TEST_F(QSerialPortDriverTest, WritesToADeviceThatTakesNothingStopAtTheTransmitBuffersRoom) {
    Open("115200,N,8,1", 0);
    const std::string chunk(4096, 'T');
    std::size_t sent = 0;
    int error = 0;
    while (sent < 4 * 1024 * 1024 && (error = ErrorOf([&] { comm.Output(chunk); })) == 0) {
        sent += chunk.size();
    }
    EXPECT_EQ(error, 8010);
    EXPECT_LE(sent, 1024u * 1024 + 256 * 1024);  // the room and what the terminal itself holds
    ASSERT_TRUE(SpinUntil([&] { return modem.Drain().size() == sent; }));
    EXPECT_EQ(ErrorOf([&] { comm.Output("AT\r"); }), 0);
}

TEST_F(QSerialPortDriverTest, AReceiveEventMayCloseAndReopenItsOwnPort) {
    Open("115200,N,8,1", 2);
    int reopened = 0;
    comm.OnComm = [&] {
        comm.SetPortOpen(false);
        comm.SetPortOpen(true);
        ++reopened;
    };
    modem.Write("RING");
    ASSERT_TRUE(SpinUntil([&] { return reopened > 0; }));
    comm.OnComm = [this] { ++events; };
    modem.Write("OK");
    std::string input;
    ASSERT_TRUE(SpinUntil([&] {
        if (events > 0) input += comm.Input();
        return input.find("OK") != std::string::npos;
    }));
}

TEST_F(QSerialPortDriverTest, OpenFailuresCarryTheNumbersTheProbeJudgesBy) {
    PtyMaster locked(false);  // its slave refuses to open with an I/O error
    CommControl holder{ports, drivers};
    holder.SetCommPort(1);
    holder.SetPortOpen(true);
    struct OpenCase {
        const char* name;
        std::string device;
        int error;
    };
    const OpenCase kCases[] = {
        {"Missing", "/dev/modemdiag-no-such-device", kErrInvalidPort},
        {"NoDeviceBehindIt", locked.SlavePath(), kErrInvalidPort},
        {"HeldByAnotherControl", modem.SlavePath(), kErrPortInUse},
        {"NotATerminal", "/dev/null", 8010},
    };
    for (const OpenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ports.Set(2, c.device);
        comm.SetCommPort(2);
        EXPECT_EQ(ErrorOf([&] { comm.SetPortOpen(true); }), c.error);
        EXPECT_FALSE(comm.PortOpen());
    }
    holder.SetPortOpen(false);  // released: the port opens again
    comm.SetCommPort(1);
    comm.SetPortOpen(true);
    EXPECT_TRUE(comm.PortOpen());
}

// Another program, alive until the test ends: the holder a lock file names.
class OtherProgram {
public:
    OtherProgram() {
        pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~OtherProgram() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
};

// A uucp lock (the pid in ten characters) of another program, under either name a lock of a
// device in a sub-folder of /dev has (minicom's LCK..3, Qt's LCK..pts_3 for /dev/pts/3), holds
// the port, opened by its own name or through a link: the open fails as "in use" naming the
// holder, and the lock stays. A lock whose process is gone holds nothing.
TEST_F(QSerialPortDriverTest, AnotherProgramsLiveLockUnderEitherNameHoldsThePort) {
    testing_support::TempHome locks;
    const OtherProgram other;
    const std::string pts = std::filesystem::path(modem.SlavePath()).filename();
    const std::string link = locks.path() + "/modem";
    std::filesystem::create_symlink(modem.SlavePath(), link);
    char live[16], gone[16];
    std::snprintf(live, sizeof live, "%10d\n", static_cast<int>(other.pid));
    std::snprintf(gone, sizeof gone, "%10d\n", 0x7ffffff0);
    struct LockCase {
        std::string file;
        const char* text;
        std::string opened_as;
        bool held;
    };
    const LockCase kCases[] = {
        {"LCK.." + pts, live, modem.SlavePath(), true},
        {"LCK..pts_" + pts, live, modem.SlavePath(), true},
        {"LCK..pts_" + pts, live, link, true},
        {"LCK..pts_" + pts, gone, modem.SlavePath(), false},
    };
    QSerialPortDriver driver_of_locks(locks.path());
    for (const LockCase& c : kCases) {
        SCOPED_TRACE(c.file + " " + c.opened_as + (c.held ? " live" : " gone"));
        const std::string lock = locks.path() + "/" + c.file;
        std::ofstream(lock) << c.text;
        try {
            const auto line = driver_of_locks.Open(c.opened_as, LineSettings{});
            EXPECT_FALSE(c.held) << "opened";
        } catch (const ComponentError& error) {
            EXPECT_TRUE(c.held) << error.what();
            EXPECT_EQ(error.number, kErrPortInUse);
            EXPECT_NE(std::string(error.what()).find(std::to_string(other.pid)), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(testing_support::FileText(lock), c.text);
        std::filesystem::remove(lock);
    }
}

// Opened through a link (a by-id name, a simulator's link), the device is locked under its own
// name, the one other programs look for, not under the link's.
TEST_F(QSerialPortDriverTest, ADeviceOpenedThroughALinkIsLockedUnderItsOwnName) {
    testing_support::TempHome folder;
    std::filesystem::create_directories(folder.path() + "/dev/serial/by-id");
    const std::string link = folder.path() + "/dev/serial/by-id/usb-Zolv_KL-510-if00-port0";
    std::filesystem::create_symlink(modem.SlavePath(), link);
    const auto line = driver.Open(link, LineSettings{});
    // /var/lock is often /run/lock under another name: the same file may be seen twice.
    std::set<std::string> names;
    for (const std::string& path : testing_support::LockFilesOf(::getpid())) {
        names.insert(std::filesystem::path(path).filename().string());
    }
    if (names.empty()) GTEST_SKIP() << "no lock folder this user may write";
    EXPECT_EQ(names, std::set<std::string>{LockNames(modem.SlavePath()).back()});
}

}  // namespace
}  // namespace modemdiag
