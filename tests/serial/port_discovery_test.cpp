// Port discovery and line settings: the two port lists, opening a link with its settings, and
// closing both links, over a machine whose ports the fake driver makes up.
#include "serial/port_discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "tests/support/fake_serial_driver.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"

namespace modemdiag {
namespace {

using testing_support::FakeDevice;
using testing_support::FakeSerialDriver;
using testing_support::FixedClock;
using testing_support::RecordingDialogs;
using Strings = std::vector<std::string>;

// The fixture maps COM n to /dev/fake n for every n from 1 to 30, so which ports exist depends
// only on what Machine adds to the fake driver.
std::string Device(int port) { return "/dev/fake" + std::to_string(port); }

// Two controls share one port map and driver set. In ApplyPortSettings, index 0 works on comm0
// (the DUT link) and index 1 on comm1 (the CD link).
class PortDiscoveryTest : public testing::Test {
protected:
    PortDiscoveryTest() {
        for (int n = 1; n <= 30; ++n) ports.Set(n, Device(n));
        // The fake driver is set as the default, so the controls open the /dev/fake paths through
        // it and its log records each open and close.
        drivers.SetDefault(&driver);
    }

    // Only ports listed here exist for the driver. A mapped port left out, such as COM9 in the
    // apply cases, has no device.
    void Machine(const std::map<int, FakeDevice>& present) {
        for (const auto& [port, kind] : present) driver.Add(Device(port), kind);
    }

    VirtualLoop loop;
    FakeSerialDriver driver;
    DriverSet drivers;
    PortMap ports;
    CommControl comm0{ports, drivers};
    CommControl comm1{ports, drivers};
    RecordingDialogs dialogs;
    FixedClock clock;
    modTest engine{Environment{loop, comm0, comm1, dialogs, clock, "/nonexistent"}};
};

// One machine, the state of chkCSD before the search, the port names expected in both lists, and
// the state of chkCSD after.
struct ListCase {
    const char* name;
    std::map<int, FakeDevice> machine;
    CheckBox csd_before;
    Strings listed;
    CheckBox csd_after;
};

// A busy port and a port that refuses its settings are still listed. With two or more ports, CSD
// is enabled and keeps its Value. With one port or none, CSD is cleared and disabled.
const ListCase kListCases[] = {
    {"PortsOneAndFiveWithAGapBetween",
     {{1, FakeDevice::kPresent}, {5, FakeDevice::kPresent}},
     {.Value = 1, .Enabled = true},
     {"COM1", "COM5"},
     {.Value = 1, .Enabled = true}},
    {"APortHeldByAnotherProgramCountsAndTwoEnableCsd",
     {{3, FakeDevice::kBusy}, {30, FakeDevice::kPresent}},
     {.Value = 1, .Enabled = false},
     {"COM3", "COM30"},
     {.Value = 1, .Enabled = true}},
    {"APortThatRefusesItsSettingsCounts",
     {{2, FakeDevice::kRefusesSettings}, {4, FakeDevice::kPresent}},
     {.Value = 0, .Enabled = true},
     {"COM2", "COM4"},
     {.Value = 0, .Enabled = true}},
    {"OnePortClearsAndDisablesCsd",
     {{12, FakeDevice::kPresent}},
     {.Value = 1, .Enabled = true},
     {"COM12"},
     {.Value = 0, .Enabled = false}},
    {"NoPortClearsAndDisablesCsdAsOnePortDoes",
     {},
     {.Value = 1, .Enabled = true},
     {},
     {.Value = 0, .Enabled = false}},
};

class FindSerialPortsTest : public PortDiscoveryTest,
                            public testing::WithParamInterface<ListCase> {};

TEST_P(FindSerialPortsTest, ListsWhatTheProbeFinds) {
    const ListCase& c = GetParam();
    Machine(c.machine);
    for (ComboBox& list : engine.form.cmbPort) {
        // The stale "COM29" entry shows that FindSerialPorts empties each list before filling it.
        list.AddItem("COM29");  // left from an earlier search
        list.ListIndex = 0;
    }
    engine.form.chkCSD.Value = c.csd_before.Value;
    engine.form.chkCSD.Enabled = c.csd_before.Enabled;

    engine.FindSerialPorts();

    // The first entry is selected when anything is listed; otherwise the index is -1.
    const int selected = c.listed.empty() ? -1 : 0;
    for (const ComboBox& list : engine.form.cmbPort) {
        EXPECT_EQ(list.List, c.listed);
        EXPECT_EQ(list.ListIndex, selected);
    }
    EXPECT_EQ(engine.form.chkCSD.Value, c.csd_after.Value);
    EXPECT_EQ(engine.form.chkCSD.Enabled, c.csd_after.Enabled);
    // Only an empty machine shows a box: one warning whose text and title are compared exactly.
    if (c.listed.empty()) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kWarning);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "Unable to find any availiable serial port from local machine!");
        EXPECT_EQ(dialogs.boxes[0].title, "Tavrel Modem Diagnostic Tool");
    } else {
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    // The probe leaves both links closed in every case.
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_FALSE(comm1.PortOpen());
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const ListCase& row, std::ostream* os) { *os << row.name; }
// The name generator uses each row's name as the test-name suffix, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(Machines, FindSerialPortsTest, testing::ValuesIn(kListCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PortDiscoveryTest, ARefreshClosesBothLinksBeforeItProbes) {
    Machine({{1, FakeDevice::kPresent}, {5, FakeDevice::kPresent}});
    // From the apply cases, the three fields are port, rate text and flow: a flow of 2 gives
    // RTS/CTS and 0 gives none.
    engine.run.DutPort = {1, "115200", 2};
    engine.run.CdPort = {5, "115200", 2};
    engine.ApplyPortSettings(0);
    engine.ApplyPortSettings(1);
    // The log is cleared after both links open, so only what the refresh does is compared.
    driver.log.clear();

    engine.FindSerialPorts();

    ASSERT_GE(driver.log.size(), 3u);
    // The DUT link closes first, then the CD link, and only then does the probe open fake1.
    EXPECT_EQ(Strings(driver.log.begin(), driver.log.begin() + 3),
              (Strings{"close /dev/fake1", "close /dev/fake5", "open /dev/fake1"}));
    EXPECT_EQ(engine.form.cmbPort[1].List, (Strings{"COM1", "COM5"}));
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_FALSE(comm1.PortOpen());
}

TEST_F(PortDiscoveryTest, ClosePortsClosesTheDutLinkThenTheCdLinkAndOnlyOpenOnes) {
    Machine({{1, FakeDevice::kPresent}, {2, FakeDevice::kPresent}});
    engine.run.DutPort = {2, "9600", 2};
    engine.run.CdPort = {1, "9600", 2};
    engine.ApplyPortSettings(1);
    engine.ApplyPortSettings(0);
    driver.log.clear();
    // The second call adds nothing to the log because only open links are closed. The DUT link
    // (fake2) closes first even though the CD link was opened first.
    engine.ClosePorts();
    engine.ClosePorts();
    EXPECT_EQ(driver.log, (Strings{"close /dev/fake2", "close /dev/fake1"}));
}

// One application of settings to one link and the failure number expected, if any; device and
// expected are checked only when error is 0.
struct ApplyCase {
    const char* name;
    std::int16_t index;
    clsCOMPort settings;
    int error;              // 0: the link opens
    std::string device;     // where the link is then open
    LineSettings expected;  // what the device was given
};

// Traced against the machine below: COM9 has no device, so the open fails with kErrInvalidPort.
// COM6 is busy, giving kErrPortInUse. A rate of 12345 fails with kErrInvalidProperty, and COM4
// refuses its settings with kErrCommState. Default-constructed settings fail with kErrInvalidPort.
const ApplyCase kApplyCases[] = {
    {"DutLinkOpensWithItsPortRateAndFlow", 0, {2, "19200", 2}, 0, "/dev/fake2", {19200, true}},
    {"CdLinkOpensWithItsPortRateAndFlow", 1, {1, "115200", 0}, 0, "/dev/fake1", {115200, false}},
    {"AbsentPortFailsWithNoSuchPort", 0, {9, "115200", 2}, kErrInvalidPort, "", {}},
    {"PortHeldElsewhereFailsInUse", 1, {6, "115200", 2}, kErrPortInUse, "", {}},
    {"RateThatDoesNotExistFails", 0, {1, "12345", 2}, kErrInvalidProperty, "", {}},
    {"SettingsTheDeviceRefusesFail", 0, {4, "9600", 2}, kErrCommState, "", {}},
    {"NeverSetSettingsNameNoPort", 1, {}, kErrInvalidPort, "", {}},
};

class ApplyPortSettingsTest : public PortDiscoveryTest,
                              public testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyPortSettingsTest, OpensTheLinkOrPassesTheFailureOn) {
    const ApplyCase& c = GetParam();
    Machine({{1, FakeDevice::kPresent},
             {2, FakeDevice::kPresent},
             {4, FakeDevice::kRefusesSettings},
             {6, FakeDevice::kBusy}});
    (c.index == 0 ? engine.run.DutPort : engine.run.CdPort) = c.settings;
    CommControl& link = c.index == 0 ? comm0 : comm1;
    CommControl& other = c.index == 0 ? comm1 : comm0;

    int error = 0;
    try {
        engine.ApplyPortSettings(c.index);
    } catch (const ComponentError& failure) {
        error = failure.number;
    }

    EXPECT_EQ(error, c.error);
    // After a failure the link stays closed, and the other link is never opened.
    EXPECT_EQ(link.PortOpen(), c.error == 0);
    EXPECT_FALSE(other.PortOpen());
    if (c.error == 0) {
        EXPECT_TRUE(driver.IsOpen(c.device));
        EXPECT_EQ(driver.SettingsOf(c.device).baud_rate, c.expected.baud_rate);
        EXPECT_EQ(driver.SettingsOf(c.device).rts_cts, c.expected.rts_cts);
        // The settings text is the rate plus ",N,8,1", for example "19200,N,8,1".
        EXPECT_EQ(link.Settings(), c.settings.BaudRate + ",N,8,1");
    }
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const ApplyCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Links, ApplyPortSettingsTest, testing::ValuesIn(kApplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PortDiscoveryTest, ApplyingToAnOpenLinkReopensItAndOtherIndexesDoNothing) {
    Machine({{1, FakeDevice::kPresent}, {2, FakeDevice::kPresent}});
    engine.run.DutPort = {1, "115200", 2};
    engine.ApplyPortSettings(0);
    engine.run.DutPort = {2, "57600", 2};
    // Applying to an open link closes fake1 and opens fake2 at the new rate of 57600.
    engine.ApplyPortSettings(0);
    EXPECT_FALSE(driver.IsOpen(Device(1)));
    EXPECT_TRUE(driver.IsOpen(Device(2)));
    EXPECT_EQ(driver.SettingsOf(Device(2)).baud_rate, 57600);

    driver.log.clear();
    // Indexes other than 0 and 1 cause no driver operation and leave both links as they were.
    for (const std::int16_t index : {-1, 2, 255}) engine.ApplyPortSettings(index);
    EXPECT_TRUE(driver.log.empty());
    EXPECT_TRUE(comm0.PortOpen());
    EXPECT_FALSE(comm1.PortOpen());
}

}  // namespace
}  // namespace modemdiag
