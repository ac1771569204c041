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

// A timer knows its own due time; arming it sets that time and allocates nothing.
class TimerQueue::QueueTimer : public Timer {
public:
    QueueTimer(TimerQueue& queue, std::function<void()> on_tick)
        : queue_(queue), alive_(queue.alive_), on_tick_(std::move(on_tick)) {
        queue_.timers_.push_back(this);
    }
    ~QueueTimer() override {
        if (!*alive_) return;
        std::vector<QueueTimer*>& timers = queue_.timers_;
        timers.erase(std::find(timers.begin(), timers.end(), this));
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
            armed = false;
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

    // Where the timer stands in the queue, when armed.
    bool armed = false;
    Millis due{0};
    std::uint64_t order = 0;

private:
    void Arm() {
        due = queue_.now_() + std::max(interval_, Millis{1});
        order = queue_.next_order_++;
        armed = true;
    }

    TimerQueue& queue_;
    std::shared_ptr<bool> alive_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    bool enabled_ = false;
};

TimerQueue::TimerQueue(std::function<Millis()> now)
    : now_(std::move(now)), alive_(std::make_shared<bool>(true)) {
    posted_.reserve(kStartingRoom);
    timers_.reserve(kStartingRoom);
}

TimerQueue::~TimerQueue() { *alive_ = false; }

std::unique_ptr<Timer> TimerQueue::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<QueueTimer>(*this, std::move(on_tick));
}

void TimerQueue::Post(std::function<void()> event) {
    posted_.push_back({now_(), next_order_++, std::move(event)});
}

TimerQueue::QueueTimer* TimerQueue::FirstArmed() const {
    QueueTimer* first = nullptr;
    for (QueueTimer* timer : timers_) {
        if (timer->armed && (first == nullptr || Before(*timer, *first))) first = timer;
    }
    return first;
}

bool TimerQueue::NextDue(Millis* due) const {
    const QueueTimer* timer = FirstArmed();
    const bool posted = posted_head_ < posted_.size();
    if (timer == nullptr && !posted) return false;
    if (timer == nullptr || (posted && posted_[posted_head_].due < timer->due)) {
        *due = posted_[posted_head_].due;
    } else {
        *due = timer->due;
    }
    return true;
}

bool TimerQueue::PopDue(Millis limit, Millis* due, std::function<void()>* event) {
    QueueTimer* timer = FirstArmed();
    if (posted_head_ < posted_.size() &&
        (timer == nullptr || Before(posted_[posted_head_], *timer))) {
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
    if (timer == nullptr || timer->due > limit) return false;
    *due = timer->due;
    // Taken out: the timer is not armed until its tick arms it again.
    timer->armed = false;
    *event = [timer] { timer->Tick(); };  // small enough to be held in place
    return true;
}

}  // namespace modemdiag
