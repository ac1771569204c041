// Shares of one loop, as the engines of a line have them: a hold keeps back its own share's
// events alone.
#include "base/loop_share.h"

#include <gtest/gtest.h>

#include <string>

#include "base/virtual_loop.h"

namespace modemdiag {
namespace {

std::unique_ptr<Timer> StartedTimer(EventLoop& loop, Millis interval, std::function<void()> tick) {
    auto timer = loop.CreateTimer(std::move(tick));
    timer->SetInterval(interval);
    timer->SetEnabled(true);
    return timer;
}

class OpenedWork : public OutsideWork {
public:
    bool Over() override { return open; }
    void AwaitOver() override { open = true; }
    bool open = false;
};

// One DUT's dial-up holds its own timers and replies; the DUT beside it goes on as before. Once
// the work is over the held share gets its verdict first, then its events as posted, then each
// timer that fell due, once, as a lone loop's hold gives them.
TEST(LoopShareTest, AHoldKeepsOnlyItsOwnSharesEventsAndGivesThemBackOnce) {
    VirtualLoop loop;
    LoopShare held(loop), free(loop);
    std::string trace;
    const auto at = [&](const char* what) {
        trace += what + ("@" + std::to_string(loop.Now().count())) + ' ';
    };
    auto held_timer = StartedTimer(held, Millis{100}, [&] { at("h"); });
    auto free_timer = StartedTimer(free, Millis{100}, [&] { at("f"); });
    OpenedWork work;
    std::unique_ptr<Hold> hold;
    loop.AdvanceBy(Millis{150});
    hold = held.HoldUntil(work, [&] { at("over"); });
    held.Post([&] { at("a"); });
    free.Post([&] { at("b"); });
    loop.AdvanceBy(Millis{200});
    EXPECT_TRUE(held.Holding());
    EXPECT_FALSE(free.Holding());
    EXPECT_EQ(trace, "h@100 f@100 b@150 f@200 f@300 ");
    work.open = true;
    loop.AdvanceBy(Millis{20});  // the next look at the work, every 20 ms from the hold's start
    EXPECT_FALSE(held.Holding());
    EXPECT_EQ(trace, "h@100 f@100 b@150 f@200 f@300 over@370 a@370 h@370 ");
    trace.clear();
    loop.AdvanceBy(Millis{100});
    EXPECT_EQ(trace, "h@400 f@400 ");
}

// A hold let go before the work is over (the DUT stopped meanwhile) gives back what it held, and
// the verdict never comes; a timer gone meanwhile does not tick.
TEST(LoopShareTest, AHoldLetGoGivesBackWhatItHeldWithoutTheVerdict) {
    VirtualLoop loop;
    LoopShare share(loop);
    std::string trace;
    auto kept = StartedTimer(share, Millis{100}, [&] { trace += "k "; });
    auto gone = StartedTimer(share, Millis{100}, [&] { trace += "g "; });
    OpenedWork work;
    std::unique_ptr<Hold> hold = share.HoldUntil(work, [&] { trace += "over "; });
    share.Post([&] { trace += "a "; });
    loop.AdvanceBy(Millis{150});
    gone.reset();
    hold.reset();
    loop.RunPending();
    EXPECT_EQ(trace, "a k ");
}

}  // namespace
}  // namespace modemdiag
