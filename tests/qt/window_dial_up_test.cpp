// The window while pppd dials: the loop is free, so the close box and "Stop Test" act at once,
// and either way the dial-up ends and its link is hung up.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/mod_test.h"
#include "base/qt/qt_event_loop.h"
#include "gprs/posix_process_runner.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "tests/gprs/gprs_engine_fixture.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_home.h"
#include "ui/qt/main_window.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::FileText;
using testing_support::GprsFixture;
using testing_support::WaitForExitLine;

using namespace std::chrono_literals;

class WindowDialUpTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    WindowDialUpTest() {
        engine_.InitMainForm();
        GprsCommands& commands = engine_.hooks.gprs_commands;
        commands.dial = GprsFixture("dial_waits.sh") + " " + mark_ + " " + gate_;
        commands.ping = GprsFixture("ping_ok.sh") + " %ADDR%";
        commands.hangup = GprsFixture("hangup_ok.sh");
        engine_.form.txtCSD.Text = "0123456789";
        window_.show();
    }

    // A run at its dial-up, as the dial-up timer's tick leaves it: the stand-in's process id once
    // it has said its first line, 0 if it never does.
    pid_t DialUpUnderWay() {
        engine_.form.btnTest.Caption = "Stop Test";
        engine_.RunStep("bGPRSDialup");
        for (int i = 0; i < 1000; ++i) {
            if (const pid_t pid = std::atoi(FileText(mark_).c_str()); pid > 0) return pid;
            std::this_thread::sleep_for(10ms);
        }
        return 0;
    }

    bool HungUp() const { return WaitForExitLine(home_.path() + "/HangupResult.txt"); }

    testing_support::TempHome home_;
    QtEventLoop loop_;
    PortMap ports_;
    DriverSet drivers_;
    CommControl comm0_{ports_, drivers_};
    CommControl comm1_{ports_, drivers_};
    testing_support::RecordingDialogs dialogs_;
    testing_support::FixedClock clock_;
    PosixProcessRunner runner_{200ms};
    modTest engine_{Environment{loop_, comm0_, comm1_, dialogs_, clock_, home_.path(), &runner_}};
    MainWindow window_{engine_, {}, "/nonexistent/guide.pdf"};
    std::string mark_ = home_.path() + "/dial.pid";
    std::string gate_ = home_.path() + "/dial.gate";  // never made: pppd would dial for ever
};

// Exit and the close box end the program at once, as at any other moment: no log is written for
// the run under way, but the dial-up does not outlive the program and its link is hung up.
TEST_F(WindowDialUpTest, TheCloseBoxEndsTheDialUpHangsUpAndEndsTheProgram) {
    const pid_t dial = DialUpUnderWay();
    ASSERT_GT(dial, 0);
    ASSERT_TRUE(loop_.Holding());
    QTimer::singleShot(0, &window_, [this] { window_.close(); });
    QTimer stuck;  // the program still running long after the close
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(60s);
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_NE(::kill(dial, 0), 0) << "the dial-up is still running";
    EXPECT_FALSE(engine_.DialupRunning());
    EXPECT_FALSE(loop_.Holding());
    EXPECT_TRUE(HungUp());
    EXPECT_TRUE(home_.LogFiles().empty());
}

// "Stop Test" answered Yes: the dial-up ends and is hung up, and the run ends with its log; the
// window goes on.
TEST_F(WindowDialUpTest, StopTestEndsTheDialUpHangsUpAndWritesTheLog) {
    const pid_t dial = DialUpUnderWay();
    ASSERT_GT(dial, 0);
    window_.test_button()->click();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, kStopQuestion);

    EXPECT_NE(::kill(dial, 0), 0) << "the dial-up is still running";
    EXPECT_FALSE(loop_.Holding());
    EXPECT_TRUE(HungUp());
    EXPECT_EQ(engine_.form.lblStatus.Caption, "Canceled by user ...");
    ASSERT_EQ(home_.LogFiles().size(), 1u);
    EXPECT_NE(home_.Read("LogTst/" + home_.LogFiles()[0]).find("Serial connection established."),
              std::string::npos);
    EXPECT_TRUE(window_.isVisible());
}

}  // namespace
}  // namespace modemdiag
