// A real-time event loop on poll(): timers, posted events and readable descriptors, one thread.
#pragma once

#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/event_loop.h"
#include "base/loop_hold.h"
#include "base/timer_queue.h"

namespace modemdiag::sim {

class PollLoop : public EventLoop {
public:
    PollLoop();
    ~PollLoop() override;
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    Millis Now() const override;  // since the loop was made
    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> event) override;
    void BlockFor(Millis wait) override;
    // While held, neither the queue nor the watched descriptors are served.
    std::unique_ptr<Hold> HoldUntil(OutsideWork& work, std::function<void()> then) override {
        return hold_.Begin(work, std::move(then));
    }
    bool Holding() const override { return hold_.Active(); }

    // Calls `on_readable` on the loop thread whenever `fd` has data; one handler per descriptor.
    void Watch(int fd, std::function<void()> on_readable);
    void Unwatch(int fd);
    // Serves until *stop becomes non-zero (a signal handler sets it).
    void Run(const volatile std::sig_atomic_t* stop);
    // Serves for `span` of real time, for tests.
    void RunFor(Millis span);

private:
    void RunOnce(Millis longest_wait);

    std::chrono::steady_clock::time_point start_;
    TimerQueue queue_{[this] { return Now(); }};
    std::map<int, std::function<void()>> watches_;
    std::vector<pollfd> fds_;
    LoopHold hold_;
};

}  // namespace modemdiag::sim
