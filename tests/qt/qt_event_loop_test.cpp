// The Qt event loop keeps the window timers' promises; judged by the order of events, not by time.
#include "base/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/qt/qt_test_support.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::SpinUntil;

using namespace std::chrono_literals;

class QtEventLoopTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    std::unique_ptr<Timer> StartedTimer(Millis interval, std::function<void()> tick) {
        auto timer = loop_.CreateTimer(std::move(tick));
        timer->SetInterval(interval);
        timer->SetEnabled(true);
        return timer;
    }

    QtEventLoop loop_;
};

struct RestartCase {
    const char* name;
    std::function<void(Timer&)> touch;  // done to the 200 ms timer at 100 ms
    const char* order;
};

// 't' every 200 ms is touched at 100 ms ('h'); 'r' is due at 250 ms. An untouched count makes 't'
// tick at 200, before 'r'; a restarted one makes it tick at 300 at the earliest, after 'r'.
const RestartCase kRestartCases[] = {
    {"EnablingARunningTimerKeepsItsCount", [](Timer& t) { t.SetEnabled(true); }, "htr"},
    {"SettingTheIntervalRestartsTheCount", [](Timer& t) { t.SetInterval(200ms); }, "hrt"},
    {"StoppingAndStartingRestartsTheCount",
     [](Timer& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
     },
     "hrt"},
};

TEST_F(QtEventLoopTest, TimersTickInTheOrderTheirCountsGive) {
    for (const RestartCase& c : kRestartCases) {
        SCOPED_TRACE(c.name);
        std::string trace;
        bool off_thread = false;
        const auto test_thread = std::this_thread::get_id();
        auto record = [&](char marker) {
            trace += marker;
            off_thread = off_thread || std::this_thread::get_id() != test_thread;
        };
        auto touched = StartedTimer(200ms, [&] { record('t'); });
        auto reference = StartedTimer(250ms, [&] { record('r'); });
        std::unique_ptr<Timer> helper;
        helper = StartedTimer(100ms, [&] {
            helper->SetEnabled(false);
            record('h');
            c.touch(*touched);
        });
        ASSERT_TRUE(SpinUntil([&] {
            return trace.find('t') != std::string::npos && trace.find('r') != std::string::npos;
        }));
        EXPECT_EQ(trace.substr(0, 3), c.order);
        EXPECT_FALSE(off_thread);
        EXPECT_TRUE(touched->Enabled());
        EXPECT_FALSE(helper->Enabled());
    }
}

TEST_F(QtEventLoopTest, PostedEventsRunLaterInOrderAndNotDuringABlockingWait) {
    std::string trace;
    loop_.Post([&] {
        trace += 'a';
        loop_.Post([&] { trace += 'c'; });  // behind everything already queued
    });
    loop_.Post([&] { trace += 'b'; });
    EXPECT_EQ(trace, "");  // a post never runs inside the call

    const Millis before = loop_.Now();
    loop_.BlockFor(30ms);
    EXPECT_EQ(trace, "");
    EXPECT_GE(loop_.Now() - before, 30ms);

    ASSERT_TRUE(SpinUntil([&] { return trace.size() == 3; }));
    EXPECT_EQ(trace, "abc");
}

TEST_F(QtEventLoopTest, EventsStillQueuedWhenTheLoopGoesAreDropped) {
    bool ran = false;
    {
        QtEventLoop short_lived;
        short_lived.Post([&] { ran = true; });
    }
    bool marker = false;
    loop_.Post([&] { marker = true; });  // everything posted before it has been handled by then
    ASSERT_TRUE(SpinUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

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

// While the run is held for outside work, Qt's loop goes on (the windows' own timers and events)
// but nothing of the run runs. Once the work is over: its verdict first, then the held events in
// the order posted, then the tick that fell due meanwhile, once, before anything posted after.
TEST_F(QtEventLoopTest, NothingOfTheRunRunsDuringAHoldAndAllOfItRunsOnceAfter) {
    std::string trace;
    loop_.Post([&] { trace += 'a'; });  // posted before the hold
    std::unique_ptr<Timer> timer;
    timer = StartedTimer(50ms, [&] {
        timer->SetEnabled(false);  // a one-shot: a second delivery would show
        trace += 't';
    });
    GatedWork work;
    const std::unique_ptr<Hold> hold = loop_.HoldUntil(work, [&] { trace += 'J'; });
    loop_.Post([&] { trace += 'b'; });  // posted during it
    bool windows_went_on = false;
    QTimer::singleShot(150ms, [&] { windows_went_on = true; });
    ASSERT_TRUE(SpinUntil([&] { return windows_went_on && work.looks > 2; }));
    EXPECT_EQ(trace, "");
    EXPECT_TRUE(loop_.Holding());

    work.open = true;
    ASSERT_TRUE(SpinUntil([&] { return !loop_.Holding(); }));
    loop_.Post([&] { trace += 'c'; });
    ASSERT_TRUE(SpinUntil([&] { return trace.find('c') != std::string::npos; }));
    EXPECT_EQ(trace, "Jabtc");
}

// A timer stopped during the hold, after it fell due, does not tick when the hold is over.
TEST_F(QtEventLoopTest, AHeldTickOfATimerStoppedMeanwhileIsDropped) {
    std::string trace;
    auto timer = StartedTimer(1ms, [&] { trace += 't'; });
    GatedWork work;
    const std::unique_ptr<Hold> hold = loop_.HoldUntil(work, [&] { trace += 'J'; });
    ASSERT_TRUE(SpinUntil([&] { return work.looks > 2; }));
    timer->SetEnabled(false);
    work.open = true;
    ASSERT_TRUE(SpinUntil([&] { return !loop_.Holding(); }));
    loop_.Post([&] { trace += 'c'; });
    ASSERT_TRUE(SpinUntil([&] { return trace.find('c') != std::string::npos; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(trace, "Jc");
}

}  // namespace
}  // namespace modemdiag
