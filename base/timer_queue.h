// What falls due when, for the loops that keep their own time: events ordered by due time and
// then by order of arming, and window timers that re-arm themselves on the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/event_loop.h"

namespace modemdiag {

class TimerQueue {
public:
    // `now` is the owning loop's clock.
    explicit TimerQueue(std::function<Millis()> now);
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick);
    // An event due now, after everything posted before it.
    void Post(std::function<void()> event);
    // The due time of the first event; false when nothing is queued.
    bool NextDue(Millis* due) const;
    // Takes out the first event if it is due at or before `limit`.
    bool PopDue(Millis limit, Millis* due, std::function<void()>* event);

private:
    class QueueTimer;
    // The armed timer due first, or nullptr. A loop has a few dozen timers at most: looking at
    // each is as quick as keeping them sorted.
    QueueTimer* FirstArmed() const;

    std::function<Millis()> now_;
    std::uint64_t next_order_ = 0;
    std::vector<QueueTimer*> timers_;
    // Posted events fall due in the order posted, at the loop's now, which never goes back: they
    // wait in line beside the timers, from `posted_head_` on.
    struct Posted {
        Millis due;
        std::uint64_t order;
        std::function<void()> event;
    };
    std::vector<Posted> posted_;
    std::size_t posted_head_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace modemdiag
