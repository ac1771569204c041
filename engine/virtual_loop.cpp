#include "engine/virtual_loop.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace modemdiag {

class VirtualLoop::VirtualTimer : public Timer {
public:
    VirtualTimer(VirtualLoop& loop, std::function<void()> on_tick)
        : loop_(loop), alive_(loop.alive_), on_tick_(std::move(on_tick)) {}
    ~VirtualTimer() override {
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
        armed_ = loop_.Schedule(loop_.now_ + std::max(interval_, Millis{1}), [this] { Tick(); });
        is_armed_ = true;
    }
    void Disarm() {
        if (is_armed_) loop_.Cancel(armed_);
        is_armed_ = false;
    }
    void Tick() {
        is_armed_ = false;
        // Re-armed before the handler runs: a handler that disables the timer wins, and a tick
        // held up by a blocking wait runs once, not once per missed interval.
        Arm();
        on_tick_();
    }

    VirtualLoop& loop_;
    std::shared_ptr<bool> alive_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    bool enabled_ = false;
    bool is_armed_ = false;
    Key armed_{};
};

VirtualLoop::VirtualLoop() : alive_(std::make_shared<bool>(true)) {}

VirtualLoop::~VirtualLoop() { *alive_ = false; }

std::unique_ptr<Timer> VirtualLoop::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<VirtualTimer>(*this, std::move(on_tick));
}

void VirtualLoop::Post(std::function<void()> event) { Schedule(now_, std::move(event)); }

void VirtualLoop::BlockFor(Millis wait) {
    assert(wait.count() >= 0);
    now_ += wait;
}

VirtualLoop::Key VirtualLoop::Schedule(Millis due, std::function<void()> event) {
    const Key key{due, next_order_++};
    queue_.emplace(key, std::move(event));
    return key;
}

void VirtualLoop::AdvanceBy(Millis span) {
    const Millis end = now_ + span;
    while (!queue_.empty() && queue_.begin()->first.due <= end) {
        auto next = queue_.extract(queue_.begin());
        now_ = std::max(now_, next.key().due);  // a tick held up by a blocking wait runs late
        next.mapped()();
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
        AdvanceBy(due - now_);
    }
    return true;
}

bool VirtualLoop::NextDue(Millis* due) const {
    if (queue_.empty()) return false;
    *due = std::max(now_, queue_.begin()->first.due);
    return true;
}

}  // namespace modemdiag
