// The machine's ports across a session: rescans that keep the numbers given, by-id names, and
// what is known against a device (its holder, a live lock, no serial port at all).
#include "serial/port_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "serial/port_holder.h"
#include "serial/port_scan.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using Strings = std::vector<std::string>;
using testing_support::TempHome;

std::vector<std::string> Numbered(const PortMap& ports) {
    std::vector<std::string> devices;
    for (int n = 1; n <= 30; ++n) devices.push_back(ports.DeviceFor(n));
    while (!devices.empty() && devices.back().empty()) devices.pop_back();
    return devices;
}

// A modem plugged in after start, one that comes back under another name, one unplugged: the
// numbers given keep their device, the new names take the next free numbers in scan order.
TEST(PortDirectoryTest, ARescanKeepsTheNumbersGivenAndNumbersNewDevicesNext) {
    Strings machine = {"/dev/ttyUSB0", "/dev/ttyS0"};
    const BuiltPortMap built = BuildPortMap({"COM2=/dev/ttyACM7"}, nullptr, machine);
    PortMap ports = built.ports;
    PortDirectory directory(ports, [&] { return machine; }, {});
    EXPECT_EQ(Numbered(ports), (Strings{"/dev/ttyUSB0", "/dev/ttyACM7", "/dev/ttyS0"}));

    directory.Rescan();  // the scan the map was just built from: nothing new
    EXPECT_EQ(Numbered(ports), (Strings{"/dev/ttyUSB0", "/dev/ttyACM7", "/dev/ttyS0"}));

    machine = {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyS0"};  // USB0 came back as USB1, USB2 new
    directory.Rescan();
    EXPECT_EQ(Numbered(ports), (Strings{"/dev/ttyUSB0", "/dev/ttyACM7", "/dev/ttyS0",
                                        "/dev/ttyUSB1", "/dev/ttyUSB2"}));
    machine = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyS0"};
    directory.Rescan();  // back again under its first name: its own number still
    EXPECT_EQ(Numbered(ports).size(), 5u);
}

// A link (the /dev/serial/by-id names) is the device it points at: one number for both.
TEST(PortDirectoryTest, AByIdNameMappedExplicitlyIsNotNumberedAgain) {
    TempHome folder;
    const std::string device = folder.path() + "/ttyUSB0";
    const std::string by_id = folder.path() + "/usb-Maker_Modem_0123-if00-port0";
    std::ofstream(device).put('\0');
    std::filesystem::create_symlink(device, by_id);
    const BuiltPortMap built = BuildPortMap({"COM4=" + by_id}, nullptr, {device});
    EXPECT_EQ(Numbered(built.ports), (Strings{"", "", "", by_id}));
    EXPECT_EQ(ByIdName(device, folder.path()), by_id);
}

// A device path given where a COM name is asked: the number that names it already, under any
// of its names, or the lowest free one.
TEST(PortDirectoryTest, AGivenDeviceTakesItsOwnNumberOrTheLowestFree) {
    TempHome folder;
    const std::string device = folder.path() + "/ttyUSB2";
    const std::string by_id = folder.path() + "/usb-Maker_Modem_0123-if00-port0";
    std::ofstream(device).put('\0');
    std::filesystem::create_symlink(device, by_id);
    PortMap ports;
    ports.Set(1, "/dev/ttyS0");
    ports.Set(3, device);
    EXPECT_EQ(NumberForDevice(ports, by_id), 3);
    EXPECT_EQ(NumberForDevice(ports, device), 3);
    EXPECT_EQ(NumberForDevice(ports, "/dev/ttyACM0"), 2);
    EXPECT_EQ(ports.DeviceFor(2), "/dev/ttyACM0");
    EXPECT_EQ(NumberForDevice(ports, "/dev/ttyACM1"), 4);
    for (int n = 5; n <= 30; ++n) ports.Set(n, "/dev/ttyX" + std::to_string(n));
    EXPECT_EQ(NumberForDevice(ports, "/dev/ttyACM2"), 0);
    EXPECT_EQ(NumberForDevice(ports, "/dev/ttyACM1"), 4);
}

TEST(PortDirectoryTest, TheScanIsTheProbeAndNothingIsOpened) {
    TempHome folder;
    const std::string there = folder.path() + "/ttyUSB0";
    std::ofstream(there).put('\0');
    PortMap ports;
    ports.Set(1, there);
    ports.Set(2, folder.path() + "/ttyUSB9");  // unplugged
    ports.Set(3, "sim:dut");
    PortDirectory directory(ports, {}, {});
    EXPECT_EQ(directory.Present(1), true);
    EXPECT_EQ(directory.Present(2), false);
    EXPECT_EQ(directory.Present(3), std::nullopt);  // only an open can tell
    EXPECT_EQ(directory.Present(4), false);
}

// A process of its own that holds `path` open until killed.
pid_t HoldOpen(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        (void)fd;
        ::pause();
        ::_exit(0);
    }
    return child;
}

struct PtyFixture {
    PtyFixture() {
        char name[256];
        ::openpty(&master, &slave, name, nullptr, nullptr);
        device = name;
    }
    ~PtyFixture() {
        ::close(master);
        ::close(slave);
    }
    int master = -1;
    int slave = -1;
    std::string device;
};

TEST(PortHolderTest, AHeldPseudoTerminalNamesItsHolder) {
    PtyFixture pty;
    ::close(pty.slave);  // ours would not count, but keep the test about the other process
    pty.slave = -1;
    EXPECT_EQ(PortProblem(pty.device), "");
    const pid_t holder = HoldOpen(pty.device);
    std::optional<PortHolder> found;
    for (int i = 0; i < 500 && !found; ++i) {
        found = OpenedBy(pty.device);
        if (!found) ::usleep(10000);
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, holder);
    EXPECT_FALSE(found->name.empty());
    EXPECT_EQ(PortProblem(pty.device, "/nonexistent"), "held by " + HolderText(*found));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

// The uucp format (ten ASCII digits), Qt's own (pid, name, host lines) and the binary one: a
// live pid holds the port, a dead one is stale.
TEST(PortHolderTest, ALiveLockHoldsThePortWhateverItsFormat) {
    TempHome locks;
    const pid_t holder = HoldOpen("/dev/null");
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    const auto lock = [&](const std::string& content) {
        std::ofstream(locks.path() + "/LCK..ttyUSB0", std::ios::binary | std::ios::trunc)
            << content;
        return LiveLock("/dev/ttyUSB0", locks.path());
    };
    char uucp[16];
    std::snprintf(uucp, sizeof uucp, "%10d\n", holder);
    const auto found = lock(uucp);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, holder);
    EXPECT_TRUE(lock(std::to_string(holder) + "\nminicom\nhost\n"));
    std::string binary(sizeof(int), '\0');
    const int pid = holder;
    std::memcpy(binary.data(), &pid, sizeof pid);
    EXPECT_TRUE(lock(binary));
    std::snprintf(uucp, sizeof uucp, "%10d\n", gone);
    EXPECT_FALSE(lock(uucp));
    EXPECT_FALSE(lock("garbage\n"));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

// The names a lock may have on Linux: the device's own name (uucp, minicom) and, for a device
// in a sub-folder of /dev, its path there with '_' (Qt's); a link is the device it leads to.
TEST(PortHolderTest, ALockHasTheDevicesNameAndQtsNameForItsPath) {
    TempHome folder;
    const std::string link = folder.path() + "/modem";
    std::filesystem::create_symlink("/dev/null", link);
    struct NameCase {
        std::string device;
        Strings names;
    };
    const NameCase kCases[] = {
        {"/dev/ttyUSB0", {"LCK..ttyUSB0"}},
        {"/dev/pts/3", {"LCK..3", "LCK..pts_3"}},
        {"/dev/usb/tts/1", {"LCK..1", "LCK..usb_tts_1"}},
        {link, {"LCK..null"}},
    };
    for (const NameCase& c : kCases) EXPECT_EQ(LockNames(c.device), c.names) << c.device;
}

// A pseudo-terminal another program locked under either name is held; its lock is read, never
// removed.
TEST(PortHolderTest, APseudoTerminalLockedUnderEitherNameIsHeld) {
    TempHome locks;
    PtyFixture pty;
    const pid_t holder = HoldOpen("/dev/null");
    char uucp[16];
    std::snprintf(uucp, sizeof uucp, "%10d\n", holder);
    for (const std::string& name : LockNames(pty.device)) {
        SCOPED_TRACE(name);
        std::ofstream(locks.path() + "/" + name) << uucp;
        const auto found = LiveLock(pty.device, locks.path());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->pid, holder);
        EXPECT_EQ(PortProblem(pty.device, locks.path()), "held by " + HolderText(*found));
        EXPECT_TRUE(std::filesystem::exists(locks.path() + "/" + name));
        std::filesystem::remove(locks.path() + "/" + name);
    }
    EXPECT_EQ(LockNames(pty.device).size(), 2u);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

// What a lock file's bytes name, in every format programs write: the binary pids are those whose
// first bytes look like text (8241 is '1', ' '; 2609 is '1', newline), which once read as pid 1.
TEST(PortHolderTest, ALockFilesBytesNameItsPidInEveryFormat) {
    const auto binary = [](int pid) {
        std::string bytes(sizeof pid, '\0');
        std::memcpy(bytes.data(), &pid, sizeof pid);
        return bytes;
    };
    struct PidCase {
        const char* what;
        std::string bytes;
        pid_t pid;
    };
    const PidCase kCases[] = {
        {"uucp, ten digits", "      4242\n", 4242},
        {"Qt, pid name host", "4242\nminicom\nhost\n", 4242},
        {"short text with its newline", "123\n", 123},
        {"four digits, no newline", "1234", 1234},
        {"binary", binary(4242), 4242},
        {"binary, a digit then a blank", binary(0x2031), 0x2031},
        {"binary, a digit then a newline", binary(0x0A31), 0x0A31},
        {"binary, a digit then a return", binary(0x0D35), 0x0D35},
        {"binary, three digits", binary(0x313131), 0x313131},
        {"binary, zero", binary(0), 0},
        {"empty", "", 0},
        {"garbage", "garbage\n", 0},
    };
    for (const PidCase& c : kCases) EXPECT_EQ(LockFilePid(c.bytes), c.pid) << c.what;
}

// A binary lock whose pid's first byte is an ASCII digit ('0' to '9') is still a binary lock.
TEST(PortHolderTest, ABinaryPidThatBeginsLikeADigitIsStillBinary) {
    TempHome locks;
    pid_t holder = -1;
    for (int tries = 0; tries < 5000 && holder < 0; ++tries) {
        const pid_t child = HoldOpen("/dev/null");
        if ((child & 0xFF) >= '0' && (child & 0xFF) <= '9') {
            holder = child;
        } else {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    ASSERT_GT(holder, 0) << "no process id with a digit for its first byte came up";
    std::string binary(sizeof(int), '\0');
    const int pid = holder;
    std::memcpy(binary.data(), &pid, sizeof pid);
    std::ofstream(locks.path() + "/LCK..ttyUSB0", std::ios::binary) << binary;
    const auto found = LiveLock("/dev/ttyUSB0", locks.path());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, holder);
}

TEST(PortHolderTest, DevicesThatAreNoSerialPortSaySo) {
    TempHome folder;
    const std::string file = folder.path() + "/regular";
    std::ofstream(file).put('\0');
    const std::string fifo = folder.path() + "/fifo";
    ::mkfifo(fifo.c_str(), 0600);
    for (const std::string& device : {std::string("/dev/null"), file, fifo}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(PortProblem(device), kNotSerialText);
    }
    EXPECT_EQ(PortProblem(folder.path() + "/missing"), "");
}

}  // namespace
}  // namespace modemdiag
