// What falls due when, for the loops that keep their own time: events ordered by due time and
// then by order of arming, and window timers that re-arm themselves on the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/event_loop.h"

namespace modemdiag {

class TimerQueue {
public:
    // `now` is the owning loop's clock.
    explicit TimerQueue(std::function<Millis()> now);
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick);
    void Schedule(Millis due, std::function<void()> event);
    // The due time of the first event; false when nothing is queued.
    bool NextDue(Millis* due) const;
    // Takes out the first event if it is due at or before `limit`.
    bool PopDue(Millis limit, Millis* due, std::function<void()>* event);

private:
    class QueueTimer;
    struct Key {
        Millis due;
        std::uint64_t order;
        bool operator<(const Key& other) const {
            return due != other.due ? due < other.due : order < other.order;
        }
    };
    Key Add(Millis due, std::function<void()> event);

    std::function<Millis()> now_;
    std::uint64_t next_order_ = 0;
    std::map<Key, std::function<void()>> queue_;
    std::shared_ptr<bool> alive_;
};

}  // namespace modemdiag
