#include "engine/qt/qt_event_loop.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cassert>
#include <thread>
#include <utility>

namespace modemdiag {

namespace {

// QTimer::start() restarts a running timer, which is not what enabling means here: each member
// says what it does instead of leaning on it.
class QtTimer : public Timer {
public:
    explicit QtTimer(std::function<void()> on_tick) : on_tick_(std::move(on_tick)) {
        // A coarse timer may fire up to 5% early, and a time-out that comes early fails a step
        // that was still in time.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(QtInterval());
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { on_tick_(); });
    }

    void SetInterval(Millis interval) override {
        interval_ = interval;
        if (timer_.isActive()) {
            timer_.start(QtInterval());
        } else {
            timer_.setInterval(QtInterval());
        }
    }
    void SetEnabled(bool enabled) override {
        if (!enabled) {
            timer_.stop();
        } else if (!timer_.isActive()) {
            timer_.start(QtInterval());
        }
    }
    Millis Interval() const override { return interval_; }
    bool Enabled() const override { return timer_.isActive(); }

private:
    // A zero interval ticks as soon as the loop is idle again, never in a tight spin.
    int QtInterval() const { return static_cast<int>(std::max<Millis::rep>(interval_.count(), 1)); }

    std::function<void()> on_tick_;
    Millis interval_{0};
    QTimer timer_;
};

}  // namespace

QtEventLoop::QtEventLoop() { clock_.start(); }

QtEventLoop::~QtEventLoop() = default;

Millis QtEventLoop::Now() const { return Millis{clock_.elapsed()}; }

std::unique_ptr<Timer> QtEventLoop::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<QtTimer>(std::move(on_tick));
}

void QtEventLoop::Post(std::function<void()> event) {
    Event numbered{next_order_++, std::move(event)};
    if (held_) {
        Keep(std::move(numbered));
    } else {
        Enqueue(std::move(numbered));
    }
}

void QtEventLoop::Enqueue(Event event) {
    QMetaObject::invokeMethod(
        &context_,
        [this, event = std::move(event)]() mutable {
            if (held_) {
                Keep(std::move(event));
            } else {
                event.second();
            }
        },
        Qt::QueuedConnection);
}

// An event posted before the hold may come out of Qt's queue after one posted during it.
void QtEventLoop::Keep(Event event) {
    const auto at =
        std::upper_bound(kept_.begin(), kept_.end(), event.first,
                         [](std::uint64_t order, const Event& kept) { return order < kept.first; });
    kept_.insert(at, std::move(event));
}

void QtEventLoop::HoldPosted(bool hold) {
    held_ = hold;
    if (hold) return;
    std::vector<Event> kept = std::move(kept_);
    kept_.clear();
    for (Event& event : kept) Enqueue(std::move(event));
}

void QtEventLoop::BlockFor(Millis wait) {
    assert(wait.count() >= 0);
    std::this_thread::sleep_for(wait);
}

}  // namespace modemdiag
