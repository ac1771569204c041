#include "base/virtual_loop.h"

#include <gtest/gtest.h>

#include <string>

namespace modemdiag {
namespace {

std::unique_ptr<Timer> StartedTimer(VirtualLoop& loop, Millis interval,
                                    std::function<void()> tick) {
    auto timer = loop.CreateTimer(std::move(tick));
    timer->SetInterval(interval);
    timer->SetEnabled(true);
    return timer;
}

TEST(VirtualLoopTest, TicksInDueOrderAndReEnablingKeepsTheCount) {
    VirtualLoop loop;
    std::string ticks;
    auto slow = StartedTimer(loop, Millis{300}, [&] { ticks += 's'; });
    auto fast = StartedTimer(loop, Millis{100}, [&] { ticks += 'f'; });
    loop.AdvanceBy(Millis{250});
    slow->SetEnabled(true);  // already running: still due at 300, not at 550
    loop.AdvanceBy(Millis{60});
    EXPECT_EQ(ticks, "ffsf");  // at 300 both are due; the one armed first ticks first
}

TEST(VirtualLoopTest, SettingTheIntervalRestartsTheCount) {
    VirtualLoop loop;
    int ticks = 0;
    auto timer = StartedTimer(loop, Millis{1000}, [&] { ++ticks; });
    loop.AdvanceBy(Millis{900});
    timer->SetInterval(Millis{1000});  // the full interval runs from now
    loop.AdvanceBy(Millis{900});
    EXPECT_EQ(ticks, 0);
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.Now(), Millis{1900});
}

TEST(VirtualLoopTest, ADisabledTimerNeverTicksAndAHandlerThatStopsItselfTicksOnce) {
    VirtualLoop loop;
    int stopped_ticks = 0, one_shot_ticks = 0;
    auto stopped = StartedTimer(loop, Millis{100}, [&] { ++stopped_ticks; });
    stopped->SetEnabled(false);
    std::unique_ptr<Timer> one_shot;
    one_shot = StartedTimer(loop, Millis{100}, [&] {
        one_shot->SetEnabled(false);
        ++one_shot_ticks;
    });
    loop.AdvanceBy(Millis{1000});
    EXPECT_EQ(stopped_ticks, 0);
    EXPECT_EQ(one_shot_ticks, 1);
}

TEST(VirtualLoopTest, ABlockingWaitDefersADueTickUntilAfterTheHandler) {
    VirtualLoop loop;
    std::string trace;
    auto timer = StartedTimer(loop, Millis{50},
                              [&] { trace += "t@" + std::to_string(loop.Now().count()) + ' '; });
    loop.Post([&] {
        trace += "block ";
        loop.BlockFor(Millis{120});  // the tick due at 50 cannot run inside this handler
        trace += "unblock ";
    });
    loop.AdvanceBy(Millis{130});
    // The held-up tick runs once, late, then the count goes on from there.
    EXPECT_EQ(trace, "block unblock t@120 ");
    loop.AdvanceBy(Millis{40});
    EXPECT_EQ(trace, "block unblock t@120 t@170 ");
}

TEST(VirtualLoopTest, PostedEventsRunInOrderWithoutMovingTheClock) {
    VirtualLoop loop;
    std::string order;
    loop.Post([&] {
        order += 'a';
        loop.Post([&] { order += 'c'; });
    });
    loop.Post([&] { order += 'b'; });
    loop.RunPending();
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(loop.Now(), Millis{0});
}

TEST(VirtualLoopTest, ARearmedTimerGoesBehindWhatWasArmedBeforeForTheSameMoment) {
    VirtualLoop loop;
    std::string ticks;
    auto a = StartedTimer(loop, Millis{100}, [&] { ticks += 'a'; });
    auto b = StartedTimer(loop, Millis{100}, [&] { ticks += 'b'; });
    a->SetInterval(Millis{100});  // restarted at 0: due at 100 as before, but armed after b
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(ticks, "ba");
    // Both re-armed at their ticks, b first; stopping and starting b puts it behind a.
    b->SetEnabled(false);
    b->SetEnabled(true);
    loop.Post([&] { ticks += 'p'; });  // posted at 100: runs before anything due later
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(ticks, "bapab");
}

TEST(VirtualLoopTest, RestartsAndDestroyedTimersLeaveOnlyTheLiveTicks) {
    VirtualLoop loop;
    std::string ticks;
    auto watchdog = StartedTimer(loop, Millis{50}, [&] { ticks += 'w'; });
    auto doomed = StartedTimer(loop, Millis{30}, [&] { ticks += 'd'; });
    auto poll = StartedTimer(loop, Millis{20}, [&] {
        ticks += 'p';
        watchdog->SetInterval(Millis{50});  // every poll restarts it: it never runs out
        doomed.reset();                     // gone while armed: it never ticks
    });
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(ticks, "ppppp");
    poll->SetEnabled(false);
    loop.AdvanceBy(Millis{200});
    EXPECT_EQ(ticks, "pppppwwww");  // restarted at 100: due at 150, 200, 250, 300
}

// Thousands of restarts, and a new timer made where a destroyed one stood: each still ticks only
// when its own latest count runs out.
TEST(VirtualLoopTest, ManyRestartsAndReusedTimersKeepTheirOwnCounts) {
    VirtualLoop loop;
    std::string ticks;
    auto watchdog = StartedTimer(loop, Millis{50}, [&] { ticks += 'w'; });
    auto doomed = StartedTimer(loop, Millis{30}, [&] { ticks += 'd'; });
    for (int i = 0; i < 5000; ++i) {
        loop.AdvanceBy(Millis{1});
        watchdog->SetInterval(Millis{50});
        doomed->SetInterval(Millis{30});
    }
    EXPECT_EQ(ticks, "");
    doomed.reset();
    auto newcomer = StartedTimer(loop, Millis{40}, [&] { ticks += 'n'; });
    loop.AdvanceBy(Millis{45});
    EXPECT_EQ(ticks, "n");
    loop.AdvanceBy(Millis{5});
    EXPECT_EQ(ticks, "nw");
}

// Outside work the test ends: over once opened, or once a loop has waited for it.
class GatedWork : public OutsideWork {
public:
    bool Over() override { return open; }
    void AwaitOver() override {
        awaited = true;
        open = true;
    }
    bool open = false;
    bool awaited = false;
};

// A handler that waits for outside work without blocking: what falls due meanwhile, timers and
// posted events alike, waits for the work's end, its verdict runs first, then the posted events in
// the order posted and each timer that fell due, once.
TEST(VirtualLoopTest, AHoldKeepsTheRunsEventsUntilTheWorkIsOverAndTheyComeOnceAfter) {
    VirtualLoop loop;
    std::string trace;
    const auto at = [&] { return "@" + std::to_string(loop.Now().count()) + ' '; };
    auto timer = StartedTimer(loop, Millis{100}, [&] { trace += "t" + at(); });
    GatedWork work;
    std::unique_ptr<Hold> hold;
    std::unique_ptr<Timer> start;
    start = StartedTimer(loop, Millis{150}, [&] {
        start->SetEnabled(false);
        trace += "hold" + at();
        hold = loop.HoldUntil(work, [&] { trace += "over" + at(); });
        loop.Post([&] { trace += "a" + at(); });
    });
    ASSERT_TRUE(loop.AdvanceToHold(Millis{1000}));
    EXPECT_EQ(loop.Now(), Millis{150});
    loop.Post([&] { trace += "b" + at(); });
    loop.AdvanceHeldBy(Millis{350});
    EXPECT_EQ(trace, "t@100 hold@150 ");
    EXPECT_TRUE(loop.Holding());

    work.open = true;
    loop.RunPending();
    EXPECT_FALSE(work.awaited);
    EXPECT_FALSE(loop.Holding());
    EXPECT_EQ(trace, "t@100 hold@150 over@500 a@500 b@500 t@500 ");
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(trace, "t@100 hold@150 over@500 a@500 b@500 t@500 t@600 ");
}

// Outside work takes no virtual time unless a test says so: the loop waits it out before anything
// else runs or the clock moves, as a blocking wait on it would.
TEST(VirtualLoopTest, HeldWorkIsWaitedOutBeforeTheClockMoves) {
    VirtualLoop loop;
    std::string trace;
    GatedWork work;
    std::unique_ptr<Hold> hold;
    loop.Post([&] {
        hold = loop.HoldUntil(work,
                              [&] { trace += "over@" + std::to_string(loop.Now().count()) + ' '; });
    });
    auto timer = StartedTimer(loop, Millis{100}, [&] { trace += "t "; });
    loop.AdvanceBy(Millis{300});
    EXPECT_TRUE(work.awaited);
    EXPECT_EQ(trace, "over@0 t t t ");
}

// A hold let go before the work is over (a run stopped meanwhile) gives back what it held, and
// the work's verdict never comes.
TEST(VirtualLoopTest, AHoldLetGoGivesBackWhatItHeldWithoutTheVerdict) {
    VirtualLoop loop;
    std::string trace;
    GatedWork work;
    std::unique_ptr<Hold> hold = loop.HoldUntil(work, [&] { trace += "over "; });
    loop.Post([&] { trace += "a "; });
    auto timer = StartedTimer(loop, Millis{100}, [&] { trace += "t "; });
    ASSERT_TRUE(loop.AdvanceToHold(Millis{1000}));
    loop.AdvanceHeldBy(Millis{250});
    hold.reset();
    EXPECT_FALSE(loop.Holding());
    loop.RunPending();
    EXPECT_EQ(trace, "a t ");
    work.open = true;
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(trace, "a t t ");
}

}  // namespace
}  // namespace modemdiag
