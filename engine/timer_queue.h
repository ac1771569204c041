// What falls due when, for the loops that keep their own time: events ordered by due time and
// then by order of arming, and window timers that re-arm themselves on the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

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
    // A posted event carries its handler; a timer's tick only names the timer, whose handler
    // stays where it is.
    struct Entry {
        std::function<void()> event;
        QueueTimer* timer = nullptr;
    };
    using Queue = std::map<Key, Entry>;

    Queue::iterator Insert(Queue::node_type node, Millis due);

    std::function<Millis()> now_;
    std::uint64_t next_order_ = 0;
    Queue queue_;
    // Nodes of posted events that have run, kept for the next posts: a run posts thousands.
    std::vector<Queue::node_type> spare_nodes_;
    std::shared_ptr<bool> alive_;
};

}  // namespace modemdiag
