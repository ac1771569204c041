// The serial component's members over an in-memory line: what each member allows, refuses and
// leaves unchanged.
#include "serial/comm_control.h"

#include <gtest/gtest.h>

#include <string>

#include "base/component_error.h"
#include "base/virtual_loop.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"

namespace modemdiag {
namespace {

// Fixture that puts two in-memory lines behind the simulator driver, as "sim:dut" on COM1 and
// "sim:cd" on COM2, so each test can tell from the lines which device the control opened.
class CommControlTest : public testing::Test {
protected:
    CommControlTest() {
        sim_driver.Register("sim:dut", &line);
        sim_driver.Register("sim:cd", &other_line);
        drivers.SetSimulator(&sim_driver);
        ports.Set(1, "sim:dut");
        ports.Set(2, "sim:cd");
        // CommEvent is read inside the handler, so last_event holds the event of the latest raise
        // and events counts every raise.
        comm.OnComm = [this] {
            ++events;
            last_event = comm.CommEvent();
        };
    }

    // The port number and settings are given before SetPortOpen(true). RThreshold 1 makes each
    // arrival raise OnComm, which the receive tests count on.
    void Open() {
        comm.SetCommPort(1);
        comm.SetSettings("115200,N,8,1");
        comm.SetRThreshold(1);
        comm.SetPortOpen(true);
    }

    // Returns the number of the ComponentError the statement throws, or 0 when it completes. Any
    // other exception type passes through to the test.
    static int ErrorOf(const std::function<void()>& statement) {
        try {
            statement();
        } catch (const ComponentError& error) {
            return error.number;
        }
        return 0;
    }

    // Member order matters: the loop comes before the lines that take it, and ports and drivers
    // come before comm, which is built from both. Members are destroyed in reverse, so comm goes
    // before the lines.
    VirtualLoop loop;
    MemoryPortPair line{loop};
    MemoryPortPair other_line{loop};
    MemoryDriver sim_driver;
    DriverSet drivers;
    PortMap ports;
    CommControl comm{ports, drivers};
    int events = 0;
    std::int16_t last_event = 0;
};

TEST_F(CommControlTest, ThePortNumberChangesOnlyWhileClosed) {
    Open();
    // Changing the number while open is refused, and the port stays at 1 with its line still open.
    EXPECT_EQ(ErrorOf([&] { comm.SetCommPort(2); }), kErrPortOpenNotValid);
    EXPECT_EQ(comm.CommPort(), 1);
    EXPECT_TRUE(line.ProgramOpen());

    comm.SetPortOpen(false);
    // Once closed, the number may change, and the reopen lands on the other line only.
    comm.SetCommPort(2);
    comm.SetPortOpen(true);
    EXPECT_FALSE(line.ProgramOpen());
    EXPECT_TRUE(other_line.ProgramOpen());
}

TEST_F(CommControlTest, OpeningAnOpenPortOrAPortWithoutADeviceFails) {
    // Port 0 is refused when set. Port 3 is accepted when set but fails at open, because the map
    // has no device for it.
    EXPECT_EQ(ErrorOf([&] { comm.SetCommPort(0); }), kErrInvalidPort);
    comm.SetCommPort(3);  // a number the map gives no device
    EXPECT_EQ(ErrorOf([&] { comm.SetPortOpen(true); }), kErrInvalidPort);
    EXPECT_FALSE(comm.PortOpen());
    Open();
    // A second open of an open port throws kErrPortInUse and leaves the port open.
    EXPECT_EQ(ErrorOf([&] { comm.SetPortOpen(true); }), kErrPortInUse);
    EXPECT_TRUE(comm.PortOpen());
}

TEST_F(CommControlTest, SettingsThatNameNoValidRateChangeNothing) {
    // Each string fails for one reason: a rate that does not exist, even parity, 7 data bits,
    // missing fields, an empty rate, a leading blank, a trailing comma, and an empty string.
    const char* const kBadSettings[] = {"12345,N,8,1", "9600,E,8,1",  "9600,N,7,1",  "9600",
                                        ",N,8,1",      " 9600,N,8,1", "9600,N,8,1,", ""};
    Open();
    // Valid settings go first, so after each rejection three places can be checked for 19200: the
    // stored text, the parsed Line(), and what the open line was given.
    comm.SetSettings("19200,N,8,1");
    for (const char* text : kBadSettings) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ErrorOf([&] { comm.SetSettings(text); }), kErrInvalidProperty);
        EXPECT_EQ(comm.Settings(), "19200,N,8,1");
        EXPECT_EQ(comm.Line().baud_rate, 19200);
        ASSERT_TRUE(line.ProgramSettings().has_value());
        EXPECT_EQ(line.ProgramSettings()->baud_rate, 19200);
    }
}

TEST_F(CommControlTest, OutputInputAndCarrierNeedAnOpenPort) {
    EXPECT_EQ(ErrorOf([&] { comm.Output("AT\r"); }), kErrDeviceNotOpen);
    EXPECT_EQ(ErrorOf([&] { comm.Input(); }), kErrDeviceNotOpen);
    EXPECT_EQ(ErrorOf([&] { comm.CDHolding(); }), kErrDeviceNotOpen);
    try {
        comm.Output("AT\r");
    } catch (const ComponentError& error) {
        EXPECT_STREQ(error.what(), "device not open");
    }
}

TEST_F(CommControlTest, AReceiveRaisesOneEventAndInputTakesEverythingOnce) {
    std::string to_modem;
    line.on_modem_receive = [&](std::string text) { to_modem += text; };
    Open();
    // InputLen 0 makes Input take everything buffered.
    comm.SetInputLen(0);
    comm.Output("AT\r");
    line.ModemWrite("\r\nOK");
    line.ModemWrite("\r\n");
    loop.RunPending();

    EXPECT_EQ(to_modem, "AT\r");
    // The two modem writes arrive as two posted events, so OnComm is raised twice, and Input then
    // joins both texts.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(last_event, comEvReceive);
    EXPECT_EQ(comm.Input(), "\r\nOK\r\n");
    EXPECT_EQ(comm.Input(), "");
}

TEST_F(CommControlTest, WithoutAThresholdNoEventIsRaisedButTheTextWaits) {
    Open();
    // With threshold 0 no event is raised, yet the received text is still buffered for Input.
    comm.SetRThreshold(0);
    line.ModemWrite("RING");
    loop.RunPending();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(comm.Input(), "RING");
}

TEST_F(CommControlTest, AnInputLengthTakesThatManyAndLeavesTheRest) {
    Open();
    // With InputLen 2, "OKAY" comes out as "OK", then "AY", then "" once the buffer is empty.
    comm.SetInputLen(2);
    line.ModemWrite("OKAY");
    loop.RunPending();
    EXPECT_EQ(comm.Input(), "OK");
    EXPECT_EQ(comm.Input(), "AY");
    EXPECT_EQ(comm.Input(), "");
}

TEST_F(CommControlTest, ClosingDropsWhatWasNotTaken) {
    Open();
    line.ModemWrite("stale");
    loop.RunPending();
    // Closing and reopening drops the unread "stale", so only text that arrives after the reopen
    // is returned.
    comm.SetPortOpen(false);
    comm.SetPortOpen(true);
    line.ModemWrite("new");
    loop.RunPending();
    EXPECT_EQ(comm.Input(), "new");
}

}  // namespace
}  // namespace modemdiag
