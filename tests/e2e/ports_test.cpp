// `modemdiag ports`: the table and the JSON it prints, and the real program over pseudo-
// terminals, which it must not open.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless/ports_listing.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using app::PortRow;

// Splits at newlines; a final newline adds no empty element, but an empty line between two
// newlines is kept, so indexes count every printed line and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The interface number goes into the by-id path after "if0", so interface 2 gives
// "...-if02-port0"; that two-digit form holds only for interfaces 0 to 9.
PortSurvey Usb(PortState state, int interface, PortRole role) {
    PortSurvey survey;
    survey.state = state;
    survey.usb_interface = interface;
    survey.role = role;
    survey.manufacturer = "Quectel";
    survey.product = "EC25";
    survey.by_id = "/dev/serial/by-id/usb-Quectel_EC25-if0" + std::to_string(interface) + "-port0";
    return survey;
}

// A Quectel EC25's four devices beside an onboard UART: the header names the columns, each
// column starts where its header does, and a device's unknowns read "-".
TEST(PortsListingTest, TheTableHasAHeaderAndAlignedColumns) {
    // Only the state is set, so every other field keeps its default, and those are the unknowns
    // the row must show as "-".
    PortSurvey uart;
    uart.state = PortState::kNoPermission;
    // "held by NAME (PID)" is the widest state here at 19 characters; with the two-blank gap it
    // makes the STATE column 21 wide, as the header line shows.
    PortSurvey held = Usb(PortState::kHeld, 3, PortRole::kPpp);
    held.holder = PortHolder{"pppd", 4242};
    // An empty device with a default survey stands for a number with nothing behind it: the row
    // reads "-" for the device and "absent" for the state.
    const std::vector<PortRow> rows = {
        {"COM1", "/dev/ttyUSB0", Usb(PortState::kFree, 0, PortRole::kQcdm)},
        {"COM2", "/dev/ttyUSB1", Usb(PortState::kFree, 1, PortRole::kGps)},
        {"COM3", "/dev/ttyUSB2", Usb(PortState::kFree, 2, PortRole::kAtPrimary)},
        {"COM4", "/dev/ttyUSB3", held},
        {"COM5", "/dev/ttyS0", uart},
        {"COM6", "", PortSurvey{}},
    };
    const std::vector<std::string> lines = Lines(app::PortsTable(rows));
    // The header, the six rows and two lines after them; the last one is the permission hint,
    // which the no-permission row brings.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0],
              "PORT  DEVICE        STATE                USB   ROLE                DESCRIPTION");
    EXPECT_EQ(lines[3],
              "COM3  /dev/ttyUSB2  free                 if02  AT, primary         Quectel EC25, "
              "/dev/serial/by-id/usb-Quectel_EC25-if02-port0");
    // Only the first 45 characters are pinned for the held row: the columns up to USB, not its
    // role or description.
    EXPECT_EQ(lines[4].substr(0, 45), "COM4  /dev/ttyUSB3  held by pppd (4242)  if03");
    EXPECT_EQ(lines[5], "COM5  /dev/ttyS0    no permission        -     -");
    EXPECT_EQ(lines[6], "COM6  -             absent               -     -");
    EXPECT_EQ(lines[8],
              "no permission: join the dialout group (sudo adduser $USER dialout), "
              "then log out and in again.");
    // No line ends in a blank. For an empty line, find_last_not_of gives npos and size() - 1 wraps
    // to npos too, so empty lines pass.
    for (const std::string& line : lines) EXPECT_EQ(line.find_last_not_of(' '), line.size() - 1);
}

// With no rows the table is one sentence instead of a bare header. Parsing both JSON sides
// compares structure, not spacing or key order.
TEST(PortsListingTest, NoRowsSayNoSerialPortsFound) {
    EXPECT_EQ(app::PortsTable({}), "no serial ports found\n");
    EXPECT_EQ(nlohmann::json::parse(app::PortsJson({})), nlohmann::json::parse(R"({"ports":[]})"));
}

// What is not known is null, never an empty text, so that a script can test for it.
TEST(PortsListingTest, TheJsonCarriesEachFieldOrNull) {
    PortSurvey held = Usb(PortState::kHeld, 2, PortRole::kAtPrimary);
    held.holder = PortHolder{"minicom", 1234};
    const auto json = nlohmann::json::parse(
        app::PortsJson({{"COM3", "/dev/ttyUSB2", held}, {"COM7", "", PortSurvey{}}}));
    // serial_number is null even for the present device, because Usb() never sets it. An empty
    // device text turns into a null device and "present": false.
    const auto expected = nlohmann::json::parse(R"({"ports": [
        {"port": "COM3", "device": "/dev/ttyUSB2", "present": true, "state": "held",
         "holder": {"name": "minicom", "pid": 1234}, "usb_interface": 2, "role": "at-primary",
         "manufacturer": "Quectel", "product": "EC25", "serial_number": null,
         "by_id": "/dev/serial/by-id/usb-Quectel_EC25-if02-port0"},
        {"port": "COM7", "device": null, "present": false, "state": "absent", "holder": null,
         "usb_interface": null, "role": null, "manufacturer": null, "product": null,
         "serial_number": null, "by_id": null}]})");
    EXPECT_EQ(json, expected);
}

// The slave end is closed at once, so its device node exists and is free but nothing holds it. The
// master stays open for the fixture's life, which keeps that node present.
class PortsProgramTest : public testing::Test {
protected:
    PortsProgramTest() {
        char name[256];
        ::openpty(&master_, &slave_, name, nullptr, nullptr);
        ::close(slave_);
        device_ = name;
    }
    ~PortsProgramTest() override { ::close(master_); }

    // COM29 is mapped to the pseudo-terminal and COM30 to a path in the home that is never
    // created, so COM30 is mapped but absent. Clearing MODEMDIAG_PORTS and DISPLAY keeps the
    // caller's values out of the run, and any text on stderr fails the test.
    std::string Run(const std::vector<std::string>& args, int* status) {
        testing_support::ProgramStart start{{std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag",
                                             "ports", "--map", "COM29=" + device_, "--map",
                                             "COM30=" + home_.path() + "/unplugged"}};
        start.args.insert(start.args.end(), args.begin(), args.end());
        start.env = {{"MODEMDIAG_PORTS", std::nullopt}, {"DISPLAY", std::nullopt}};
        start.out_file = home_.path() + "/out";
        start.err_file = home_.path() + "/err";
        const auto ending =
            testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
        EXPECT_TRUE(ending.exited) << home_.Read("err");
        *status = ending.code;
        EXPECT_EQ(home_.Read("err"), "");
        return home_.Read("out");
    }

    testing_support::TempHome home_;
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

// Present devices only by default, every number with --all; the pseudo-terminal is never
// opened, which inotify would see.
TEST_F(PortsProgramTest, ListsThePresentDevicesWithoutOpeningThem) {
    // Non-blocking, so a read with no queued event returns -1 at once instead of waiting. The
    // fixture's own open of the slave came before the watch and is not seen.
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(::inotify_add_watch(notify, device_.c_str(), IN_OPEN), 0);
    int status = -1;
    const std::vector<std::string> lines = Lines(Run({}, &status));
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    const std::string& header = lines[0];
    EXPECT_TRUE(header.starts_with("PORT ")) << header;
    bool listed = false;
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("COM30")) << "an absent device is listed: " << line;
        if (line.starts_with("COM29")) {
            listed = true;
            // Alignment is checked by offset: the device text must start where "DEVICE" starts in
            // the header, and "free" where "STATE" starts.
            EXPECT_EQ(line.find(device_), header.find("DEVICE")) << header << "\n" << line;
            EXPECT_EQ(line.find("free"), header.find("STATE")) << header << "\n" << line;
        }
    }
    EXPECT_TRUE(listed);
    char events[4096];
    // A negative read means no open event was queued; any positive count means something opened
    // the device.
    EXPECT_LT(::read(notify, events, sizeof events), 0) << "the device was opened";
    ::close(notify);

    // With --all, the header plus COM1 to COM30 gives 31 lines, so all[30] is the COM30 row, shown
    // as absent.
    const std::vector<std::string> all = Lines(Run({"--all"}, &status));
    ASSERT_EQ(all.size(), 31u);
    EXPECT_TRUE(all[30].starts_with("COM30")) << all[30];
    EXPECT_NE(all[30].find("absent"), std::string::npos) << all[30];
}

TEST_F(PortsProgramTest, PrintsJsonForScripts) {
    int status = -1;
    const auto json = nlohmann::json::parse(Run({"--json", "--all"}, &status));
    EXPECT_EQ(status, 0);
    // Entries are in number order from COM1 at index 0, so index 28 is COM29 on the
    // pseudo-terminal and index 29 is the absent COM30.
    ASSERT_EQ(json["ports"].size(), 30u);
    EXPECT_EQ(json["ports"][28]["device"], device_);
    EXPECT_EQ(json["ports"][28]["state"], "free");
    EXPECT_EQ(json["ports"][29]["present"], false);
}

}  // namespace
}  // namespace modemdiag
