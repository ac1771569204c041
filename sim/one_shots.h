// Actions run once after a delay on the event loop, each on a timer of its own.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/event_loop.h"

namespace modemdiag::sim {

class OneShots {
public:
    explicit OneShots(EventLoop& loop) : loop_(loop) {}
    OneShots(const OneShots&) = delete;
    OneShots& operator=(const OneShots&) = delete;

    void After(Millis delay, std::function<void()> action);

private:
    // A timer with the action it runs; once run, it waits for the next action.
    struct Shot {
        std::unique_ptr<Timer> timer;
        std::function<void()> action;
    };
    void Fire(Shot& shot);

    EventLoop& loop_;
    std::vector<std::unique_ptr<Shot>> shots_;
    std::vector<Shot*> idle_;
};

}  // namespace modemdiag::sim
