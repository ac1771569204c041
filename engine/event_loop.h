// The one thread of the program as the core sees it: timers, posted events and blocking waits.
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

class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual Millis Now() const = 0;
    // A stopped timer with an interval of zero; its handler runs on the loop thread.
    virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) = 0;
    virtual void Post(std::function<void()> event) = 0;  // a receive event, a click
    virtual void BlockFor(Millis wait) = 0;  // a blocking wait: time passes, nothing is handled
};

}  // namespace modemdiag
