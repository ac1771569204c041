// The one thread of the program as the core sees it: timers, posted events and the waits that
// hold them back.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace modemdiag {

using Millis = std::chrono::milliseconds;

// A window timer: while enabled it ticks every Interval() on the loop thread.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void SetInterval(Millis interval) = 0;  // restarts the count of a running timer
    virtual void SetEnabled(bool enabled) = 0;      // enabling a running timer keeps its count
    virtual Millis Interval() const = 0;
    virtual bool Enabled() const = 0;
};

// Work outside the loop that a handler waits for without blocking the thread: a console command.
class OutsideWork {
public:
    virtual ~OutsideWork() = default;
    // Whether it is over; looks without waiting.
    virtual bool Over() = 0;
    // Waits until it is over, for a loop that has nothing else to do meanwhile.
    virtual void AwaitOver() = 0;
};

// The run held for a piece of outside work (EventLoop::HoldUntil). Destroyed before the work is
// over, it lets go of what it held without anything more.
class Hold {
public:
    virtual ~Hold() = default;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual Millis Now() const = 0;
    // A stopped timer with an interval of zero; its handler runs on the loop thread.
    virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) = 0;
    virtual void Post(std::function<void()> event) = 0;  // a receive event, a click
    virtual void BlockFor(Millis wait) = 0;  // a blocking wait: time passes, nothing is handled
    // A blocking wait in the middle of a handler, whose rest is `then`. Here the thread blocks
    // and `then` runs at once after it; a loop shared by several engines keeps back only this
    // engine's events meanwhile and runs `then` when the time is up, so that the other engines
    // go on.
    virtual void PauseFor(Millis wait, std::function<void()> then) {
        BlockFor(wait);
        then();
    }
    // A wait that leaves the thread free. Until `work` is over the run sees what a blocking wait
    // shows it: none of its timers' ticks and posted events (the ports' receive events among
    // them) is dispatched; a window meanwhile draws itself and takes the operator's clicks. Once
    // `work` is over, `then` runs first, then what was held: the posted events in the order
    // posted, and each timer that fell due meanwhile, once. One hold at a time; `work` lives
    // until the hold is over or let go.
    virtual std::unique_ptr<Hold> HoldUntil(OutsideWork& work, std::function<void()> then) = 0;
    // Whether a hold is on: a source of the run's events that the loop does not dispatch itself
    // (a serial port's own notifier) posts its event instead, so that the hold keeps it too.
    virtual bool Holding() const = 0;
};

}  // namespace modemdiag
