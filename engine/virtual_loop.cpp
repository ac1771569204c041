/*
 * Virtual time moves only through BlockFor and the Advance calls, which run queued events in due
 * order with the clock set to each one's due time, never backwards.
 */
#include "engine/virtual_loop.h"

#include <algorithm>
#include <cassert>

namespace modemdiag {

void VirtualLoop::BlockFor(Millis wait) {
    assert(wait.count() >= 0);
    now_ += wait;
}

void VirtualLoop::AdvanceBy(Millis span) {
    const Millis end = now_ + span;
    Millis due{};
    std::function<void()> event;
    while (queue_.PopDue(end, &due, &event)) {
        now_ = std::max(now_, due);  // a tick held up by a blocking wait runs late
        event();
    }
    now_ = std::max(now_, end);
}

bool VirtualLoop::AdvanceUntil(const std::function<bool()>& done, Millis limit) {
    const Millis end = now_ + limit;
    RunPending();
    while (!done()) {
        Millis due{};
        if (!NextDue(&due) || due > end) {
            now_ = std::max(now_, end);
            return done();
        }
        // NextDue clamps an overdue event to now_, so this span is never negative; done() is
        // checked again after each step.
        AdvanceBy(due - now_);
    }
    return true;
}

bool VirtualLoop::NextDue(Millis* due) const {
    if (!queue_.NextDue(due)) return false;
    *due = std::max(now_, *due);
    return true;
}

}  // namespace modemdiag
