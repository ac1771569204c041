// What is known of a serial device without opening it: its state, and for a USB modem's device
// the interface number and the role udev gives it, read from a sysfs tree and a udev database
// laid out as the kernel and ModemManager's rules leave them, over real pseudo-terminals.
#include "serial/port_survey.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

namespace fs = std::filesystem;
using testing_support::TempHome;

struct Pty {
    Pty() {
        char name[256];
        ::openpty(&master, &slave, name, nullptr, nullptr);
        device = name;
        struct stat info {};
        ::stat(name, &info);
        rdev = info.st_rdev;
    }
    ~Pty() {
        ::close(master);
        if (slave >= 0) ::close(slave);
    }
    std::string Entry() const {
        return std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev));
    }
    int master = -1;
    int slave = -1;
    std::string device;
    dev_t rdev = 0;
};

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A sysfs tree and a udev database under a temporary folder.
class FakeSystem {
public:
    FakeSystem() {
        places_.sys = home_.path() + "/sys";
        places_.udev_data = home_.path() + "/udev";
        places_.lock_dir = home_.path() + "/lock";
        places_.proc = home_.path() + "/proc";  // empty: nobody holds anything
        places_.by_id_dir = home_.path() + "/by-id";
        for (const std::string& dir : {places_.udev_data, places_.lock_dir, places_.proc}) {
            fs::create_directories(dir);
        }
        fs::create_directories(places_.sys + "/class/tty");
        fs::create_directories(places_.sys + "/dev/char");
    }

    // `pty` as a serial device of a USB modem: interface `interface` of the device at 1-2,
    // named `tty`, found through /sys/dev/char as the kernel files it.
    void AddUsbSerial(const Pty& pty, int interface, const std::string& tty,
                      const std::string& manufacturer, const std::string& product,
                      const std::string& serial) {
        const fs::path usb = places_.sys + "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
        Write(usb / "idVendor", "2c7c\n");
        Write(usb / "manufacturer", manufacturer + "\n");
        Write(usb / "product", product + "\n");
        if (!serial.empty()) Write(usb / "serial", serial + "\n");
        char number[8];
        std::snprintf(number, sizeof number, "%02x", interface);
        const fs::path port = usb / ("1-2:1." + std::to_string(interface));
        Write(port / "bInterfaceNumber", std::string(number) + "\n");
        const fs::path node = port / tty / "tty" / tty;
        fs::create_directories(node);
        fs::create_symlink(places_.sys + "/class/tty", node / "subsystem");
        fs::create_symlink(node, places_.sys + "/dev/char/" + pty.Entry());
    }
    void AddUdev(const Pty& pty, const std::string& text) {
        Write(places_.udev_data + "/c" + pty.Entry(), text);
    }
    void AddById(const Pty& pty, const std::string& name) {
        fs::create_directories(places_.by_id_dir);
        fs::create_symlink(pty.device, places_.by_id_dir + "/" + name);
    }
    const SurveyPlaces& places() const { return places_; }
    const TempHome& home() const { return home_; }

private:
    TempHome home_;
    SurveyPlaces places_;
};

struct UsbCase {
    const char* modem;
    int interface;
    const char* udev;  // the udev database's entry
    PortRole role;
    const char* role_text;
};

// A USB modem's several devices: which one answers AT is what the role tells.
const UsbCase kUsbCases[] = {
    {"Quectel EC25 diagnostics", 0,
     "I:123\nE:ID_MM_CANDIDATE=1\nE:ID_MM_PORT_TYPE_QCDM=1\nE:ID_USB_INTERFACE_NUM=00\n",
     PortRole::kQcdm, "diagnostics, no AT"},
    {"Quectel EC25 GPS", 1, "E:ID_MM_PORT_TYPE_GPS=1\nE:ID_USB_INTERFACE_NUM=01\n", PortRole::kGps,
     "GPS, no AT"},
    {"Quectel EC25 AT", 2, "E:ID_MM_PORT_TYPE_AT_PRIMARY=1\nG:systemd\n", PortRole::kAtPrimary,
     "AT, primary"},
    {"Quectel EC25 modem", 3, "E:ID_MM_PORT_TYPE_AT_PPP=1\n", PortRole::kPpp, "AT, PPP data"},
    {"Huawei E1750 second AT port", 2, "E:ID_MM_PORT_TYPE_AT_SECONDARY=1\n", PortRole::kAtSecondary,
     "AT, secondary"},
    {"SIM800L on a USB adapter: no rule knows it", 0, "E:ID_VENDOR=Silicon_Labs\n",
     PortRole::kUnknown, ""},
    {"a tag switched off", 1, "E:ID_MM_PORT_TYPE_GPS=0\n", PortRole::kUnknown, ""},
    {"no udev database", 0, "", PortRole::kUnknown, ""},
};

TEST(PortSurveyTest, AUsbModemsDeviceShowsItsInterfaceRoleAndStrings) {
    for (const UsbCase& c : kUsbCases) {
        SCOPED_TRACE(c.modem);
        FakeSystem system;
        Pty pty;
        system.AddUsbSerial(pty, c.interface, "ttyUSB" + std::to_string(c.interface), "Quectel",
                            "EC25", "0123456789ABCDEF");
        if (*c.udev != '\0') system.AddUdev(pty, c.udev);
        system.AddById(pty, "usb-Quectel_EC25-if0" + std::to_string(c.interface) + "-port0");
        const PortSurvey survey = SurveyPort(pty.device, system.places());
        EXPECT_EQ(survey.state, PortState::kFree);
        EXPECT_EQ(survey.usb_interface, c.interface);
        EXPECT_EQ(survey.role, c.role);
        EXPECT_STREQ(RoleText(survey.role), c.role_text);
        EXPECT_EQ(RoleOf(pty.device, system.places().udev_data), c.role);
        EXPECT_EQ(survey.manufacturer, "Quectel");
        EXPECT_EQ(survey.product, "EC25");
        EXPECT_EQ(survey.serial_number, "0123456789ABCDEF");
        EXPECT_EQ(survey.by_id, system.places().by_id_dir + "/usb-Quectel_EC25-if0" +
                                    std::to_string(c.interface) + "-port0");
    }
}

// The why lines name only the ports that answer no AT commands.
TEST(PortSurveyTest, OnlyGpsAndDiagnosticsPortsAnswerNoAt) {
    EXPECT_EQ(NoAtPortKind(PortRole::kGps), "GPS");
    EXPECT_EQ(NoAtPortKind(PortRole::kQcdm), "diagnostics");
    for (const PortRole role :
         {PortRole::kUnknown, PortRole::kAtPrimary, PortRole::kAtSecondary, PortRole::kPpp}) {
        EXPECT_EQ(NoAtPortKind(role), "");
    }
}

// Where sysfs does not show the device (a container), udev's copy of the number still counts;
// a pseudo-terminal that neither knows is a serial port of no USB device.
TEST(PortSurveyTest, TheInterfaceNumberComesFromUdevWhereSysfsHasNone) {
    FakeSystem system;
    Pty from_udev, plain;
    system.AddUdev(from_udev, "E:ID_USB_INTERFACE_NUM=0a\nE:ID_MM_PORT_TYPE_AT_PRIMARY=1\n");
    const PortSurvey known = SurveyPort(from_udev.device, system.places());
    EXPECT_EQ(known.usb_interface, 10);
    EXPECT_EQ(known.role, PortRole::kAtPrimary);
    const PortSurvey unknown = SurveyPort(plain.device, system.places());
    EXPECT_EQ(unknown.state, PortState::kFree);
    EXPECT_EQ(unknown.usb_interface, -1);
    EXPECT_EQ(unknown.manufacturer, "");
    EXPECT_EQ(StateText(unknown), "free");
}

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

// The holder is found from a lock or from /proc; a device nobody holds is free.
TEST(PortSurveyTest, AHeldDeviceNamesItsHolderFromALockOrFromProc) {
    FakeSystem system;
    Pty locked, opened;
    char uucp[16];
    std::snprintf(uucp, sizeof uucp, "%10d\n", ::getpid());
    Write(system.places().lock_dir + "/LCK.." + fs::path(locked.device).filename().string(), uucp);
    const PortSurvey by_lock = SurveyPort(locked.device, system.places());
    EXPECT_EQ(by_lock.state, PortState::kHeld);
    ASSERT_TRUE(by_lock.holder);
    EXPECT_EQ(by_lock.holder->pid, ::getpid());
    EXPECT_EQ(StateText(by_lock), "held by " + HolderText(*by_lock.holder));

    SurveyPlaces real_proc = system.places();
    real_proc.proc = "/proc";
    const pid_t holder = HoldOpen(opened.device);
    PortSurvey by_open;
    for (int i = 0; i < 500 && by_open.state != PortState::kHeld; ++i) {
        by_open = SurveyPort(opened.device, real_proc);
        if (by_open.state != PortState::kHeld) ::usleep(10000);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(by_open.state, PortState::kHeld);
    ASSERT_TRUE(by_open.holder);
    EXPECT_EQ(by_open.holder->pid, holder);
}

// Files, pipes and character devices of another class are no serial ports; a missing device
// and a simulator's name are absent.
TEST(PortSurveyTest, WhatIsNoSerialPortOrNotThereSaysSo) {
    FakeSystem system;
    const std::string file = system.home().path() + "/regular";
    std::ofstream(file).put('\0');
    const std::string fifo = system.home().path() + "/fifo";
    ::mkfifo(fifo.c_str(), 0600);
    SurveyPlaces real_sys = system.places();
    real_sys.sys = "/sys";
    for (const std::string& device : {std::string("/dev/null"), file, fifo}) {
        SCOPED_TRACE(device);
        const PortSurvey survey = SurveyPort(device, real_sys);
        EXPECT_EQ(survey.state, PortState::kNotSerial);
        EXPECT_EQ(StateText(survey), "not a serial port");
    }
    for (const std::string& device :
         {system.home().path() + "/missing", std::string("sim:dut"), std::string()}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(SurveyPort(device, real_sys).state, PortState::kAbsent);
    }
}

// access() answers for the user the program runs as; as root the survey is made by a child
// that has become nobody.
TEST(PortSurveyTest, ADeviceTheUserMayNotOpenHasNoPermission) {
    FakeSystem system;
    Pty pty;
    ::chmod(pty.device.c_str(), 0600);
    const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();
    if (::geteuid() != 0) ::chmod(pty.device.c_str(), 0);
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(other) != 0 || ::setuid(other) != 0)) ::_exit(1);
        const char state = static_cast<char>(SurveyPort(pty.device, system.places()).state);
        ::_exit(::write(result[1], &state, 1) == 1 ? 0 : 1);
    }
    char state = -1;
    EXPECT_EQ(::read(result[0], &state, 1), 1);
    ::waitpid(child, nullptr, 0);
    ::close(result[0]);
    ::close(result[1]);
    EXPECT_EQ(static_cast<PortState>(state), PortState::kNoPermission);
}

// An onboard UART is judged by the port type sysfs shows (0: no hardware), with no open.
TEST(PortSurveyTest, AnOnboardUartCountsWhereSysfsShowsItsType) {
    FakeSystem system;
    const std::string sys = system.places().sys;
    Write(sys + "/class/tty/ttyS0/type", "4\n");
    Write(sys + "/class/tty/ttyS1/type", "0\n");
    Write(sys + "/class/tty/ttyS2/type", "\n");
    EXPECT_TRUE(UartPresentInSysfs("/dev/ttyS0", sys));
    EXPECT_FALSE(UartPresentInSysfs("/dev/ttyS1", sys));
    EXPECT_FALSE(UartPresentInSysfs("/dev/ttyS2", sys));
    EXPECT_FALSE(UartPresentInSysfs("/dev/ttyS3", sys));
}

// Nothing of the survey opens the device: an open raises DTR, which resets some modems and
// hangs up their calls. inotify sees every open of the device file.
TEST(PortSurveyTest, TheSurveyOpensNoDevice) {
    Pty pty;
    ::close(pty.slave);
    pty.slave = -1;
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(::inotify_add_watch(notify, pty.device.c_str(), IN_OPEN), 0);
    const PortSurvey survey = SurveyPort(pty.device);
    EXPECT_EQ(survey.state, PortState::kFree);
    char events[4096];
    EXPECT_LT(::read(notify, events, sizeof events), 0) << "the device was opened";
    ::close(notify);
}

}  // namespace
}  // namespace modemdiag
