// A real device raises its receive event from its own notifier, not through the loop's queue:
// while the loop holds the run for the dial-up, the event waits for the hold's end all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <string>

#include "engine/mod_test.h"
#include "base/qt/qt_event_loop.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "serial/qt/qserialport_driver.h"
#include "tests/qt/pty_master.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::PtyMaster;
using testing_support::SpinUntil;

// Outside work the test ends; it counts the loop's looks at it.
class GatedWork : public OutsideWork {
public:
    bool Over() override {
        ++looks;
        return open;
    }
    void AwaitOver() override { open = true; }
    bool open = false;
    int looks = 0;
};

TEST(HeldPortEventsTest, ADevicesReceiveEventWaitsForTheHoldsEnd) {
    EnsureApplication();
    PtyMaster cd;
    ASSERT_FALSE(cd.SlavePath().empty());
    testing_support::TempHome home;
    QtEventLoop loop;
    QSerialPortDriver driver;
    DriverSet drivers;
    drivers.SetDefault(&driver);
    PortMap ports;
    ports.Set(2, cd.SlavePath());
    CommControl comm0{ports, drivers};
    CommControl comm1{ports, drivers};
    testing_support::RecordingDialogs dialogs;
    testing_support::FixedClock clock;
    modTest engine(Environment{loop, comm0, comm1, dialogs, clock, home.path(), nullptr});
    engine.InitMainForm();
    engine.run.CdPort = {2, "115200", 0};
    engine.ApplyPortSettings(1);

    GatedWork work;
    const std::unique_ptr<Hold> hold = loop.HoldUntil(work, [] {});
    cd.Write("Testing");  // the cooperating modem's half of the echo, answered at any moment
    ASSERT_TRUE(SpinUntil([&] { return work.looks > 10; }));
    EXPECT_EQ(cd.Drain(), "");
    EXPECT_TRUE(engine.run.CdBuffer.View().empty());

    work.open = true;
    ASSERT_TRUE(SpinUntil([&] { return cd.Drain() == "Testing"; }));
    engine.ClosePorts();
}

}  // namespace
}  // namespace modemdiag
