#include "engine/timer_queue.h"

#include <algorithm>
#include <utility>

namespace modemdiag {

class TimerQueue::QueueTimer : public Timer {
public:
    QueueTimer(TimerQueue& queue, std::function<void()> on_tick)
        : queue_(queue), alive_(queue.alive_), on_tick_(std::move(on_tick)) {}
    ~QueueTimer() override {
        if (*alive_) Disarm();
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
            Disarm();
        }
    }
    Millis Interval() const override { return interval_; }
    bool Enabled() const override { return enabled_; }

private:
    void Arm() {
        Disarm();
        armed_ = queue_.Add(queue_.now_() + std::max(interval_, Millis{1}), [this] { Tick(); });
        is_armed_ = true;
    }
    void Disarm() {
        if (is_armed_) queue_.queue_.erase(armed_);
        is_armed_ = false;
    }
    void Tick() {
        is_armed_ = false;
        // Re-armed before the handler runs: a handler that disables the timer wins, and a tick
        // held up by a blocking wait runs once, not once per missed interval.
        Arm();
        on_tick_();
    }

    TimerQueue& queue_;
    std::shared_ptr<bool> alive_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    bool enabled_ = false;
    bool is_armed_ = false;
    Key armed_{};
};

TimerQueue::TimerQueue(std::function<Millis()> now)
    : now_(std::move(now)), alive_(std::make_shared<bool>(true)) {}

TimerQueue::~TimerQueue() { *alive_ = false; }

std::unique_ptr<Timer> TimerQueue::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<QueueTimer>(*this, std::move(on_tick));
}

void TimerQueue::Schedule(Millis due, std::function<void()> event) { Add(due, std::move(event)); }

TimerQueue::Key TimerQueue::Add(Millis due, std::function<void()> event) {
    const Key key{due, next_order_++};
    queue_.emplace(key, std::move(event));
    return key;
}

bool TimerQueue::NextDue(Millis* due) const {
    if (queue_.empty()) return false;
    *due = queue_.begin()->first.due;
    return true;
}

bool TimerQueue::PopDue(Millis limit, Millis* due, std::function<void()>* event) {
    if (queue_.empty() || queue_.begin()->first.due > limit) return false;
    auto next = queue_.extract(queue_.begin());
    *due = next.key().due;
    *event = std::move(next.mapped());
    return true;
}

}  // namespace modemdiag
