#include "engine/timer_queue.h"

#include <algorithm>
#include <utility>

namespace modemdiag {

namespace {
constexpr std::size_t kSpareNodes = 64;
constexpr int kStartingNodes = 4;
}  // namespace

// Re-arming moves the timer's own queue node to its new place: no allocation per tick.
class TimerQueue::QueueTimer : public Timer {
public:
    QueueTimer(TimerQueue& queue, std::function<void()> on_tick)
        : queue_(queue), alive_(queue.alive_), on_tick_(std::move(on_tick)) {
        // The node the timer keeps for its life: arming it again and again allocates nothing.
        Queue scratch;
        scratch.emplace(Key{}, Entry{{}, this});
        node_ = scratch.extract(scratch.begin());
    }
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

    // The queue has taken the timer's node out because it fell due.
    void TakeBack(Queue::node_type node) {
        node_ = std::move(node);
        is_armed_ = false;
    }
    void Tick() {
        // Re-armed before the handler runs: a handler that disables the timer wins, and a tick
        // held up by a blocking wait runs once, not once per missed interval.
        Arm();
        on_tick_();
    }

private:
    void Arm() {
        Disarm();
        armed_ = queue_.Insert(std::move(node_), queue_.now_() + std::max(interval_, Millis{1}));
        is_armed_ = true;
    }
    void Disarm() {
        if (is_armed_) node_ = queue_.queue_.extract(armed_);
        is_armed_ = false;
    }

    TimerQueue& queue_;
    std::shared_ptr<bool> alive_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    bool enabled_ = false;
    bool is_armed_ = false;
    Queue::iterator armed_{};
    Queue::node_type node_;  // held while not armed
};

TimerQueue::TimerQueue(std::function<Millis()> now)
    : now_(std::move(now)), alive_(std::make_shared<bool>(true)) {
    spare_nodes_.reserve(kSpareNodes);
    // Room for the few events in flight at once, made with the loop rather than during a run.
    for (int i = 0; i < kStartingNodes; ++i) {
        queue_.emplace(Key{Millis{0}, next_order_++}, Entry{});
        spare_nodes_.push_back(queue_.extract(queue_.begin()));
    }
}

TimerQueue::~TimerQueue() { *alive_ = false; }

std::unique_ptr<Timer> TimerQueue::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<QueueTimer>(*this, std::move(on_tick));
}

void TimerQueue::Schedule(Millis due, std::function<void()> event) {
    if (spare_nodes_.empty()) {
        queue_.emplace(Key{due, next_order_++}, Entry{std::move(event), nullptr});
        return;
    }
    Queue::node_type node = std::move(spare_nodes_.back());
    spare_nodes_.pop_back();
    node.mapped().event = std::move(event);
    Insert(std::move(node), due);
}

TimerQueue::Queue::iterator TimerQueue::Insert(Queue::node_type node, Millis due) {
    node.key() = Key{due, next_order_++};
    return queue_.insert(std::move(node)).position;
}

bool TimerQueue::NextDue(Millis* due) const {
    if (queue_.empty()) return false;
    *due = queue_.begin()->first.due;
    return true;
}

bool TimerQueue::PopDue(Millis limit, Millis* due, std::function<void()>* event) {
    if (queue_.empty() || queue_.begin()->first.due > limit) return false;
    Queue::node_type node = queue_.extract(queue_.begin());
    *due = node.key().due;
    if (QueueTimer* timer = node.mapped().timer) {
        timer->TakeBack(std::move(node));
        *event = [timer] { timer->Tick(); };  // small enough to be held in place
        return true;
    }
    *event = std::move(node.mapped().event);
    node.mapped().event = nullptr;
    if (spare_nodes_.size() < kSpareNodes) spare_nodes_.push_back(std::move(node));
    return true;
}

}  // namespace modemdiag
