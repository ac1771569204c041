#include "base/timer_queue.h"

#include <algorithm>
#include <utility>

namespace modemdiag {

namespace {

// Room for the events in flight at once, made with the loop rather than during a run.
constexpr std::size_t kStartingRoom = 16;

template <typename A, typename B>
bool Before(const A& a, const B& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
}

}  // namespace

// Arming a timer pushes a small entry on the heap: nothing is allocated per tick.
class TimerQueue::QueueTimer : public Timer {
public:
    QueueTimer(TimerQueue& queue, std::function<void()> on_tick)
        : queue_(queue), alive_(queue.alive_), on_tick_(std::move(on_tick)) {
        slot_ = queue_.AddTimer(this);
    }
    ~QueueTimer() override {
        if (*alive_) queue_.RemoveTimer(slot_);
    }

    void SetInterval(Millis interval) override {
        interval_ = interval;
        if (enabled_) Arm();
    }
    void SetEnabled(bool enabled) override {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        if (enabled_) {
            Arm();
        } else {
            queue_.Disarm(slot_);
        }
    }
    Millis Interval() const override { return interval_; }
    bool Enabled() const override { return enabled_; }

    void Tick() {
        // Re-armed before the handler runs: a handler that disables the timer wins, and a tick
        // held up by a blocking wait runs once, not once per missed interval.
        Arm();
        on_tick_();
    }

private:
    void Arm() { queue_.Arm(slot_, queue_.now_() + std::max(interval_, Millis{1})); }

    TimerQueue& queue_;
    std::shared_ptr<bool> alive_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    bool enabled_ = false;
    std::uint32_t slot_ = 0;
};

TimerQueue::TimerQueue(std::function<Millis()> now)
    : now_(std::move(now)), alive_(std::make_shared<bool>(true)) {
    heap_.reserve(kStartingRoom);
    posted_.reserve(kStartingRoom);
    timers_.reserve(kStartingRoom);
    free_timers_.reserve(kStartingRoom);
}

TimerQueue::~TimerQueue() { *alive_ = false; }

std::unique_ptr<Timer> TimerQueue::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<QueueTimer>(*this, std::move(on_tick));
}

std::uint32_t TimerQueue::AddTimer(QueueTimer* timer) {
    if (free_timers_.empty()) {
        timers_.push_back({timer, kNowhere});
        return static_cast<std::uint32_t>(timers_.size() - 1);
    }
    const std::uint32_t slot = free_timers_.back();
    free_timers_.pop_back();
    timers_[slot] = {timer, kNowhere};
    return slot;
}

void TimerQueue::RemoveTimer(std::uint32_t slot) {
    Disarm(slot);
    timers_[slot].timer = nullptr;
    free_timers_.push_back(slot);
}

void TimerQueue::Arm(std::uint32_t slot, Millis due) {
    const Entry entry{due, next_order_++, slot};
    const std::uint32_t at = timers_[slot].at;
    if (at == kNowhere) {
        heap_.push_back(entry);
        SiftUp(heap_.size() - 1, entry);
    } else {
        Move(at, entry);
    }
}

void TimerQueue::Disarm(std::uint32_t slot) {
    if (const std::uint32_t at = timers_[slot].at; at != kNowhere) RemoveAt(at);
}

void TimerQueue::Post(std::function<void()> event) {
    posted_.push_back({now_(), next_order_++, std::move(event)});
}

void TimerQueue::Place(std::size_t at, const Entry& entry) {
    heap_[at] = entry;
    timers_[entry.slot].at = static_cast<std::uint32_t>(at);
}

void TimerQueue::SiftUp(std::size_t at, Entry entry) {
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (!Before(entry, heap_[parent])) break;
        Place(at, heap_[parent]);
        at = parent;
    }
    Place(at, entry);
}

void TimerQueue::SiftDown(std::size_t at, Entry entry) {
    const std::size_t size = heap_.size();
    for (;;) {
        std::size_t child = 2 * at + 1;
        if (child >= size) break;
        if (child + 1 < size && Before(heap_[child + 1], heap_[child])) ++child;
        if (!Before(heap_[child], entry)) break;
        Place(at, heap_[child]);
        at = child;
    }
    Place(at, entry);
}

void TimerQueue::RemoveAt(std::size_t at) {
    timers_[heap_[at].slot].at = kNowhere;
    const Entry last = heap_.back();
    heap_.pop_back();
    if (at < heap_.size()) Move(at, last);
}

void TimerQueue::Move(std::size_t at, const Entry& entry) {
    if (at > 0 && Before(entry, heap_[(at - 1) / 2])) {
        SiftUp(at, entry);
    } else {
        SiftDown(at, entry);
    }
}

bool TimerQueue::NextDue(Millis* due) const {
    const bool posted = posted_head_ < posted_.size();
    if (heap_.empty() && !posted) return false;
    if (heap_.empty() || (posted && posted_[posted_head_].due < heap_.front().due)) {
        *due = posted_[posted_head_].due;
    } else {
        *due = heap_.front().due;
    }
    return true;
}

bool TimerQueue::PopDue(Millis limit, Millis* due, std::function<void()>* event) {
    if (posted_head_ < posted_.size() &&
        (heap_.empty() || Before(posted_[posted_head_], heap_.front()))) {
        Posted& next = posted_[posted_head_];
        if (next.due > limit) return false;
        *due = next.due;
        *event = std::move(next.event);
        next.event = nullptr;
        // Emptied, the line starts again at the front and keeps its room.
        if (++posted_head_ == posted_.size()) {
            posted_.clear();
            posted_head_ = 0;
        } else if (posted_head_ >= 64 && posted_head_ * 2 >= posted_.size()) {
            posted_.erase(posted_.begin(),
                          posted_.begin() + static_cast<std::ptrdiff_t>(posted_head_));
            posted_head_ = 0;
        }
        return true;
    }
    if (heap_.empty() || heap_.front().due > limit) return false;
    const Entry entry = heap_.front();
    RemoveAt(0);
    *due = entry.due;
    // Taken out: the timer is not armed until its tick arms it again.
    QueueTimer* timer = timers_[entry.slot].timer;
    *event = [timer] { timer->Tick(); };  // small enough to be held in place
    return true;
}

}  // namespace modemdiag
