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
    static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;
    // The heap holds the armed timers, each named by its slot; a timer's slot knows where its
    // entry stands, so that re-arming or stopping moves or takes out that one entry.
    struct Entry {
        Millis due;
        std::uint64_t order;
        std::uint32_t slot;
    };
    struct TimerSlot {
        QueueTimer* timer = nullptr;
        std::uint32_t at = kNowhere;  // its entry's place in the heap, if armed
    };

    std::uint32_t AddTimer(QueueTimer* timer);
    void RemoveTimer(std::uint32_t slot);
    void Arm(std::uint32_t slot, Millis due);
    void Disarm(std::uint32_t slot);
    // The heap, earliest first, with every move of a timer's entry noted in its slot.
    void Place(std::size_t at, const Entry& entry);
    void SiftUp(std::size_t at, Entry entry);
    void SiftDown(std::size_t at, Entry entry);
    void RemoveAt(std::size_t at);
    void Move(std::size_t at, const Entry& entry);  // puts `entry` at `at`, then in its place

    std::function<Millis()> now_;
    std::uint64_t next_order_ = 0;
    std::vector<Entry> heap_;
    // Posted events fall due in the order posted, at the loop's now, which never goes back: they
    // wait in line beside the heap, from `posted_head_` on.
    struct Posted {
        Millis due;
        std::uint64_t order;
        std::function<void()> event;
    };
    std::vector<Posted> posted_;
    std::size_t posted_head_ = 0;
    std::vector<TimerSlot> timers_;
    std::vector<std::uint32_t> free_timers_;
    std::shared_ptr<bool> alive_;
};

}  // namespace modemdiag
