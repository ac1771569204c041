// The default numbering of the machine's serial devices and the explicit entries above it.
#include "serial/port_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace modemdiag {
namespace {

using Strings = std::vector<std::string>;

// A /dev folder of empty files; the UART check says which ttyS have hardware.
class FakeDevFolder {
public:
    // The folder name combines the random seed and the test name, and any leftover from an earlier
    // run is removed first. Each name becomes a one-byte regular file.
    explicit FakeDevFolder(const Strings& names) {
        path_ = std::filesystem::temp_directory_path() /
                ("port_scan_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        for (const std::string& name : names) std::ofstream(path_ / name).put('\0');
    }
    // The folder is removed with the fixture, so no test sees another test's files.
    ~FakeDevFolder() { std::filesystem::remove_all(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

TEST(PortScanTest, ModemsFirstThenUartsWithHardwareEachInNaturalOrder) {
    // Names like tty0, tty12, ttyprintk, console, a bare ttyUSB, ttySAC0 and ttyACM1x are not
    // serial devices, so they are never listed.
    FakeDevFolder dev({"ttyS10", "ttyUSB10", "ttyS2", "ttyACM0", "ttyUSB2", "ttyS1", "ttyS0",
                       "tty0", "tty12", "ttyprintk", "console", "ttyUSB", "ttySAC0", "ttyACM1x",
                       "ttyUSB0"});
    // Only ttyS2 and ttyS10 report hardware, so ttyS0 and ttyS1 are dropped. ttyUSB and ttyACM
    // devices are listed without being asked.
    const std::set<std::string> with_uart = {dev.Path() + "/ttyS10", dev.Path() + "/ttyS2"};
    std::set<std::string> asked;
    const Strings found = ScanSerialDevices(dev.Path(), [&](const std::string& path) {
        asked.insert(path);
        return with_uart.contains(path);
    });
    const std::string d = dev.Path() + "/";
    // Numbers sort naturally, not as text: ttyUSB2 comes before ttyUSB10, and ttyS2 before ttyS10.
    EXPECT_EQ(found, (Strings{d + "ttyUSB0", d + "ttyUSB2", d + "ttyUSB10", d + "ttyACM0",
                              d + "ttyS2", d + "ttyS10"}));
    // Only onboard UARTs are asked about their hardware.
    EXPECT_EQ(asked, (std::set<std::string>{d + "ttyS0", d + "ttyS1", d + "ttyS2", d + "ttyS10"}));
}

TEST(PortScanTest, AFolderThatCannotBeReadHasNoDevices) {
    // A folder that cannot be read gives an empty list; the hardware check returns true, so any
    // result would have had to come from the folder.
    EXPECT_TRUE(
        ScanSerialDevices("/nonexistent/dev", [](const std::string&) { return true; }).empty());
}

TEST(PortScanTest, AFileThatIsNoSerialPortHasNoUart) {
    FakeDevFolder dev({"ttyS0"});
    // Both a plain file and a missing path count as having no UART.
    EXPECT_FALSE(UartPresent(dev.Path() + "/ttyS0"));
    EXPECT_FALSE(UartPresent(dev.Path() + "/ttyS9"));
}

// options are --map entries and env is MODEMDIAG_PORTS, as the source prefixes in bad show. Each
// bad entry is reported with its source prefix.
struct MapCase {
    const char* name;
    const char* env;
    Strings options;
    Strings scanned;
    Strings devices;  // of COM1, COM2, ... as far as the case looks; "" for none
    Strings bad;
};

// Case two: the options replace the environment's COM2, and the later option wins, so /dev/d is
// used. Case three: COM1 and COM3 are taken, so the scan fills COM2 and COM4. Case four:
// /dev/ttyUSB0 is named by COM5, so ttyACM0 takes COM1. Case five: the empty ";;" entry is skipped
// unreported, while COM31, junk, COM0, an empty device and lowercase com4 are reported;
// /dev/ttyUSB0 takes the free COM2.
const MapCase kMapCases[] = {
    {"ScanAloneNumbersFromCom1",
     nullptr,
     {},
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/ttyUSB0", "/dev/ttyS0", ""},
     {}},
    {"OptionsReplaceTheEnvironmentsEntries",
     "COM1=/dev/a;COM2=/dev/b",
     {"COM2=/dev/c", "COM2=/dev/d"},
     {},
     {"/dev/a", "/dev/d", ""},
     {}},
    {"ScannedDevicesTakeTheFreeNumbers",
     "COM1=/dev/pts/3",
     {"COM3=sim:dut"},
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/pts/3", "/dev/ttyUSB0", "sim:dut", "/dev/ttyS0", ""},
     {}},
    {"ADeviceAnEntryNamesIsNotNumberedTwice",
     nullptr,
     {"COM5=/dev/ttyUSB0"},
     {"/dev/ttyUSB0", "/dev/ttyACM0"},
     {"/dev/ttyACM0", "", "", "", "/dev/ttyUSB0"},
     {}},
    {"BadEntriesAreReportedAndTheGoodOnesKept",
     "COM1=/dev/a;;COM31=/dev/b;junk",
     {"COM0=/dev/c", "COM2=", "COM3=/dev/d", "com4=/dev/e"},
     {"/dev/ttyUSB0"},
     {"/dev/a", "/dev/ttyUSB0", "/dev/d"},
     {"MODEMDIAG_PORTS: COM31=/dev/b", "MODEMDIAG_PORTS: junk", "--map: COM0=/dev/c",
      "--map: COM2=", "--map: com4=/dev/e"}},
};

TEST(PortScanTest, BuildsTheMapFromEntriesAndTheScan) {
    for (const MapCase& c : kMapCases) {
        SCOPED_TRACE(c.name);
        const BuiltPortMap built = BuildPortMap(c.options, c.env, c.scanned);
        Strings devices;
        // Reads COM1 up to as many numbers as the case lists, so a trailing "" checks that the
        // next number stays unmapped.
        for (std::size_t n = 1; n <= c.devices.size(); ++n) {
            devices.push_back(built.ports.DeviceFor(static_cast<int>(n)));
        }
        EXPECT_EQ(devices, c.devices);
        EXPECT_EQ(built.bad_entries, c.bad);
    }
}

TEST(PortScanTest, NumbersStopAtCom30) {
    Strings scanned;
    // Of 40 devices, COM1 to COM30 get ttyUSB0 to ttyUSB29; the other ten get no number.
    for (int i = 0; i < 40; ++i) scanned.push_back("/dev/ttyUSB" + std::to_string(i));
    const BuiltPortMap built = BuildPortMap({}, nullptr, scanned);
    EXPECT_EQ(built.ports.DeviceFor(30), "/dev/ttyUSB29");
    EXPECT_EQ(built.ports.DeviceFor(31), "");
}

}  // namespace
}  // namespace modemdiag
