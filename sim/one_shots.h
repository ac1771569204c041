// Actions run once after a delay on the event loop, each on a timer of its own.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "engine/event_loop.h"

namespace modemdiag::sim {

class OneShots {
public:
    explicit OneShots(EventLoop& loop) : loop_(loop) {}
    OneShots(const OneShots&) = delete;
    OneShots& operator=(const OneShots&) = delete;

    void After(Millis delay, std::function<void()> action);

private:
    EventLoop& loop_;
    std::list<std::unique_ptr<Timer>> armed_;
    std::vector<std::unique_ptr<Timer>> spent_;  // a timer is not freed inside its own tick
};

}  // namespace modemdiag::sim
