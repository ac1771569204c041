// An event loop whose time moves only when a test (or the simulator) says so.
#pragma once

#include <functional>
#include <memory>

#include "engine/event_loop.h"
#include "engine/timer_queue.h"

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

    // Runs everything that falls due up to Now() + span, in due order, then sets the clock there.
    void AdvanceBy(Millis span);
    // Runs what is due now (posted events included) without moving the clock.
    void RunPending() { AdvanceBy(Millis{0}); }
    // Advances until `done` holds or `limit` has passed; true when `done` held.
    bool AdvanceUntil(const std::function<bool()>& done, Millis limit);
    // The due time of the next queued event, if any.
    bool NextDue(Millis* due) const;

private:
    Millis now_{0};
    TimerQueue queue_{[this] { return now_; }};
};

}  // namespace modemdiag
