/*
 * Drives a clock that moves only on request: BlockFor and AdvanceHeldBy just move `now_`, while
 * AdvanceBy takes events out of the queue in due order up to a limit and runs them. An active hold
 * is settled before anything else runs. AdvanceUntil steps from one due time to the next until its
 * predicate holds, and AdvanceToHold makes AdvanceBy return at the first hold instead of settling
 * it.
 */
#include "base/virtual_loop.h"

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
    for (;;) {
        // While a hold is on, nothing queued runs: unless a test asked to stop there, the loop
        // waits in real time for the outside work, finishes the hold and looks again, since the
        // hold's end may have queued more.
        if (hold_.Active()) {
            if (stop_at_hold_) return;
            if (!hold_.Work().Over()) hold_.Work().AwaitOver();
            hold_.Finish();
            continue;
        }
        if (!queue_.PopDue(end, &due, &event)) break;
        now_ = std::max(now_, due);  // a tick held up by a blocking wait runs late
        event();
    }
    // Even when the last event ran earlier, or nothing fell due, the clock ends at `end`.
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
        AdvanceBy(due - now_);
    }
    return true;
}

bool VirtualLoop::NextDue(Millis* due) const {
    if (!queue_.NextDue(due)) return false;
    *due = std::max(now_, *due);
    return true;
}

bool VirtualLoop::AdvanceToHold(Millis limit) {
    stop_at_hold_ = true;
    AdvanceBy(limit);
    stop_at_hold_ = false;
    return hold_.Active();
}

void VirtualLoop::AdvanceHeldBy(Millis span) {
    assert(hold_.Active() && span.count() >= 0);
    now_ += span;
}

}  // namespace modemdiag
