// While a console command blocks the loop, the window draws itself and "Stop Test" still works,
// and nothing of the run is dispatched.
#include "ui/qt/command_wait_pump.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gprs/command_stop.h"
#include "gprs/posix_process_runner.h"
#include "tests/qt/qt_test_support.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::SpinUntil;
using namespace std::chrono_literals;

// A click as the window system delivers it: queued, taken when the loop next handles events.
void QueueClick(QWidget& widget) {
    const QPointF at = QRectF(widget.rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            &widget,
            new QMouseEvent(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
    }
}

void Answer(QMessageBox& box, QMessageBox::StandardButton button) { box.button(button)->click(); }

class CommandWaitPumpTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override {
        ClearCommandStop();
        window_.resize(200, 100);
        stop_button_.setGeometry(0, 0, 100, 40);
        other_button_.setGeometry(100, 0, 100, 40);
        QObject::connect(&other_button_, &QPushButton::clicked, [this] { trace_ += 'o'; });
        QObject::connect(&stop_button_, &QPushButton::clicked, [this] { trace_ += 's'; });
        window_.show();
    }
    void TearDown() override { ClearCommandStop(); }

    QtEventLoop loop_;
    QWidget window_;
    QPushButton stop_button_{"Stop Test", &window_};
    QPushButton other_button_{"View Log", &window_};
    std::string trace_;
    int renders_ = 0;
    CommandWaitPump pump_{loop_, stop_button_, [this] { ++renders_; }, [this] { trace_ += 'S'; }};
};

TEST_F(CommandWaitPumpTest, NothingOfTheRunRunsDuringTheWaitAndAllOfItRunsOnceAfter) {
    loop_.Post([this] { trace_ += 'a'; });  // posted before the wait
    auto timer = loop_.CreateTimer([this] { trace_ += 't'; });
    timer->SetInterval(Millis{100});  // falls due once in the wait, not again soon after
    timer->SetEnabled(true);
    pump_.CommandWaiting();
    loop_.Post([this] { trace_ += 'b'; });  // posted during it
    QueueClick(other_button_);
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(22ms);
        pump_.CommandWaiting();
    }
    EXPECT_EQ(trace_, "");  // no event, no tick, no click
    EXPECT_EQ(renders_, 6);
    pump_.CommandWaitEnded();
    loop_.Post([this] { trace_ += 'c'; });
    ASSERT_TRUE(SpinUntil([this] { return trace_.find('c') != std::string::npos; }));
    timer->SetEnabled(false);
    // The held events in the order posted, then the tick that fell due meanwhile, once, before
    // anything posted after the wait; the click was lost.
    EXPECT_EQ(trace_.substr(0, 4), "abtc");
    EXPECT_EQ(trace_.find('o'), std::string::npos);
}

// A timer stopped after the wait, before its held tick came round, does not tick.
TEST_F(CommandWaitPumpTest, AHeldTickOfATimerStoppedMeanwhileIsDropped) {
    auto timer = loop_.CreateTimer([this] { trace_ += 't'; });
    timer->SetInterval(Millis{1});
    timer->SetEnabled(true);
    pump_.CommandWaiting();
    std::this_thread::sleep_for(5ms);
    pump_.CommandWaiting();
    pump_.CommandWaitEnded();
    timer->SetEnabled(false);
    loop_.Post([this] { trace_ += 'c'; });
    ASSERT_TRUE(SpinUntil([this] { return trace_.find('c') != std::string::npos; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(trace_, "c");
}

TEST_F(CommandWaitPumpTest, StopTestAsksAndYesEndsTheCommandAndThenTheRun) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        trace_.clear();
        pump_.CommandWaiting();
        QueueClick(stop_button_);
        pump_.CommandWaiting();
        ASSERT_NE(pump_.question(), nullptr);
        EXPECT_EQ(pump_.question()->text().toStdString(), "Stop the current testing?");
        EXPECT_EQ(trace_, "");  // the button's own click, the engine's, never comes
        Answer(*pump_.question(), yes ? QMessageBox::Yes : QMessageBox::No);
        pump_.CommandWaiting();
        EXPECT_EQ(CommandStopRequested(), yes);
        EXPECT_EQ(trace_, "");  // the stop waits for the wait's end
        pump_.CommandWaitEnded();
        loop_.Post([this] { trace_ += '.'; });
        ASSERT_TRUE(SpinUntil([this] { return trace_.find('.') != std::string::npos; }));
        EXPECT_EQ(trace_, yes ? "S." : ".");
    }
}

TEST_F(CommandWaitPumpTest, AnAnswerAfterTheWaitStillStopsTheRun) {
    pump_.CommandWaiting();
    QueueClick(stop_button_);
    pump_.CommandWaiting();
    pump_.CommandWaitEnded();  // the command ended by itself while the box was open
    ASSERT_NE(pump_.question(), nullptr);
    Answer(*pump_.question(), QMessageBox::Yes);
    EXPECT_FALSE(CommandStopRequested());  // no command is running to be ended
    ASSERT_TRUE(SpinUntil([this] { return trace_ == "S"; }));
}

// The real wait: a command that would run for a minute ends as soon as the operator says Yes.
// Each turn of the wait draws the window; the operator clicks at the first and answers the box
// at the next.
TEST_F(CommandWaitPumpTest, TheRunnersWaitTakesTheStop) {
    bool clicked = false;
    CommandWaitPump pump(
        loop_, stop_button_,
        [&] {
            if (!clicked) {
                clicked = true;
                QueueClick(stop_button_);
            }
        },
        [this] { trace_ += 'S'; });
    struct Operator : CommandWaitObserver {
        explicit Operator(CommandWaitPump& p) : pump(p) {}
        void CommandWaiting() override {
            pump.CommandWaiting();
            if (pump.question() != nullptr) Answer(*pump.question(), QMessageBox::Yes);
        }
        void CommandWaitEnded() override { pump.CommandWaitEnded(); }
        CommandWaitPump& pump;
    } at_the_window(pump);
    PosixProcessRunner runner(100ms);
    runner.SetWaitObserver(&at_the_window);
    const CommandResult result = runner.Run({"sleep", "60"}, 120s);
    EXPECT_EQ(result.end, CommandEnd::kStopped);
    ASSERT_TRUE(SpinUntil([this] { return trace_ == "S"; }));
}

}  // namespace
}  // namespace modemdiag
