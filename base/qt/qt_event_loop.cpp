#include "base/qt/qt_event_loop.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cassert>
#include <thread>
#include <utility>

namespace modemdiag {

namespace {
// How often held work is looked at: a dial-up's end is seen within this.
constexpr int kLookEveryMs = 20;
}  // namespace

// QTimer::start() restarts a running timer, which is not what enabling means here: each member
// says what it does instead of leaning on it.
class QtTimer : public Timer {
public:
    QtTimer(QtEventLoop& loop, std::function<void()> on_tick)
        : loop_(loop), on_tick_(std::move(on_tick)) {
        // A coarse timer may fire up to 5% early, and a time-out that comes early fails a step
        // that was still in time.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(QtInterval());
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { OnTimeout(); });
    }
    ~QtTimer() override { std::erase(loop_.held_ticks_, this); }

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

    // A tick noted while the loop was held, delivered once the hold is over; dropped with the
    // timer, and skipped when the timer has been stopped meanwhile.
    void TickLater() {
        QMetaObject::invokeMethod(
            &timer_,
            [this] {
                if (timer_.isActive()) OnTimeout();
            },
            Qt::QueuedConnection);
    }

private:
    void OnTimeout() {
        if (loop_.Holding()) {
            if (std::find(loop_.held_ticks_.begin(), loop_.held_ticks_.end(), this) ==
                loop_.held_ticks_.end()) {
                loop_.held_ticks_.push_back(this);
            }
            return;
        }
        on_tick_();
    }
    // A zero interval ticks as soon as the loop is idle again, never in a tight spin.
    int QtInterval() const { return static_cast<int>(std::max<Millis::rep>(interval_.count(), 1)); }

    QtEventLoop& loop_;
    std::function<void()> on_tick_;
    Millis interval_{0};
    QTimer timer_;
};

QtEventLoop::QtEventLoop() {
    clock_.start();
    look_.setInterval(kLookEveryMs);
    QObject::connect(&look_, &QTimer::timeout, &context_, [this] { LookAtHeldWork(); });
}

QtEventLoop::~QtEventLoop() = default;

Millis QtEventLoop::Now() const { return Millis{clock_.elapsed()}; }

std::unique_ptr<Timer> QtEventLoop::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<QtTimer>(*this, std::move(on_tick));
}

void QtEventLoop::Post(std::function<void()> event) {
    Event numbered{next_order_++, std::move(event)};
    if (Holding()) {
        Keep(std::move(numbered));
    } else {
        Enqueue(std::move(numbered));
    }
}

void QtEventLoop::Enqueue(Event event) {
    QMetaObject::invokeMethod(
        &context_,
        [this, event = std::move(event)]() mutable {
            if (Holding()) {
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

std::unique_ptr<Hold> QtEventLoop::HoldUntil(OutsideWork& work, std::function<void()> then) {
    std::unique_ptr<Hold> hold = hold_.Begin(work, std::move(then), [this] { LetGo(); });
    look_.start();
    return hold;
}

void QtEventLoop::LookAtHeldWork() {
    if (!hold_.Active()) {
        look_.stop();
        return;
    }
    if (hold_.Work().Over()) hold_.Finish();
}

void QtEventLoop::LetGo() {
    look_.stop();
    std::vector<Event> kept = std::move(kept_);
    kept_.clear();
    for (Event& event : kept) Enqueue(std::move(event));
    std::vector<QtTimer*> ticks = std::move(held_ticks_);
    held_ticks_.clear();
    for (QtTimer* timer : ticks) timer->TickLater();
}

void QtEventLoop::BlockFor(Millis wait) {
    assert(wait.count() >= 0);
    std::this_thread::sleep_for(wait);
}

}  // namespace modemdiag
