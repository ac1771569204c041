// An event loop whose time moves only when a test (or the simulator) says so.
#pragma once

#include <functional>
#include <memory>

#include "base/event_loop.h"
#include "base/loop_hold.h"
#include "base/timer_queue.h"

namespace modemdiag {

class VirtualLoop : public EventLoop {
public:
    VirtualLoop() = default;

    Millis Now() const override { return now_; }
    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) override {
        return queue_.CreateTimer(std::move(on_tick));
    }
    void Post(std::function<void()> event) override { queue_.Post(std::move(event)); }
    void BlockFor(Millis wait) override;
    // Held work takes no time here: before anything else runs or the clock moves, the loop waits
    // (in real time) until the work is over, as a blocking wait on it would.
    std::unique_ptr<Hold> HoldUntil(OutsideWork& work, std::function<void()> then) override {
        return hold_.Begin(work, std::move(then));
    }
    bool Holding() const override { return hold_.Active(); }

    // Runs everything that falls due up to Now() + span, in due order, then sets the clock there.
    void AdvanceBy(Millis span);
    // Runs what is due now (posted events included) without moving the clock.
    void RunPending() { AdvanceBy(Millis{0}); }
    // Advances until `done` holds or `limit` has passed; true when `done` held.
    bool AdvanceUntil(const std::function<bool()>& done, Millis limit);
    // The due time of the next queued event, if any.
    bool NextDue(Millis* due) const;

    // For tests of what a hold keeps back. Advances until a handler has begun a hold and returns
    // with the hold on, the clock where it began; false when none began within `limit`.
    bool AdvanceToHold(Millis limit);
    // Moves the clock while the hold is on, running nothing: what falls due meanwhile waits for
    // the hold's end, as a timer does during a long dial-up.
    void AdvanceHeldBy(Millis span);

private:
    Millis now_{0};
    TimerQueue queue_{[this] { return now_; }};
    LoopHold hold_;
    bool stop_at_hold_ = false;
};

}  // namespace modemdiag
