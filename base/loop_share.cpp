#include "base/loop_share.h"

#include <algorithm>

namespace modemdiag {

namespace {
// How often held work is looked at: the program's own loop looks as often.
constexpr Millis kLookEvery{20};
}  // namespace

class LoopShare::ShareTimer : public Timer {
public:
    ShareTimer(LoopShare& share, std::function<void()> on_tick)
        : share_(share), on_tick_(std::move(on_tick)) {
        timer_ = share.loop_.CreateTimer([this] { OnTick(); });
        share_.timers_.push_back(this);
    }
    ~ShareTimer() override {
        std::erase(share_.held_ticks_, this);
        std::erase(share_.timers_, this);
    }
    ShareTimer(const ShareTimer&) = delete;
    ShareTimer& operator=(const ShareTimer&) = delete;

    void SetInterval(Millis interval) override { timer_->SetInterval(interval); }
    void SetEnabled(bool enabled) override { timer_->SetEnabled(enabled); }
    Millis Interval() const override { return timer_->Interval(); }
    bool Enabled() const override { return timer_->Enabled(); }

    // The tick noted during a hold, once it is over; skipped when the timer was stopped since.
    void TickNow() {
        if (timer_->Enabled()) on_tick_();
    }

private:
    void OnTick() {
        if (!share_.Holding()) {
            on_tick_();
        } else if (std::find(share_.held_ticks_.begin(), share_.held_ticks_.end(), this) ==
                   share_.held_ticks_.end()) {
            share_.held_ticks_.push_back(this);
        }
    }

    LoopShare& share_;
    std::function<void()> on_tick_;
    std::unique_ptr<Timer> timer_;
};

LoopShare::LoopShare(EventLoop& loop) : loop_(loop), alive_(std::make_shared<bool>(true)) {
    look_ = loop_.CreateTimer([this] {
        if (!hold_.Active()) {
            look_->SetEnabled(false);
        } else if (hold_.Work().Over()) {
            hold_.Finish();
        }
    });
    look_->SetInterval(kLookEvery);
    pause_timer_ = loop_.CreateTimer([this] {
        pause_timer_->SetEnabled(false);
        pause_.over = true;
        // `then` may pause again: the handle of this pause goes only once it is over.
        const std::unique_ptr<Hold> over = std::move(pause_hold_);
        if (hold_.Active()) hold_.Finish();
    });
}

void LoopShare::PauseFor(Millis wait, std::function<void()> then) {
    pause_.over = false;
    pause_hold_ = hold_.Begin(pause_, std::move(then), [this] { LetGo(); });
    pause_timer_->SetInterval(wait);
    pause_timer_->SetEnabled(true);
}

LoopShare::~LoopShare() { *alive_ = false; }

std::unique_ptr<Timer> LoopShare::CreateTimer(std::function<void()> on_tick) {
    return std::make_unique<ShareTimer>(*this, std::move(on_tick));
}

void LoopShare::Post(std::function<void()> event) {
    if (Holding()) {
        Keep(std::move(event));
        return;
    }
    loop_.Post([this, alive = alive_, event = std::move(event)]() mutable {
        if (!*alive) return;
        // Posted before the hold began, it waits behind the hold all the same.
        if (Holding()) {
            Keep(std::move(event));
        } else {
            event();
        }
    });
}

std::unique_ptr<Hold> LoopShare::HoldUntil(OutsideWork& work, std::function<void()> then) {
    std::unique_ptr<Hold> hold = hold_.Begin(work, std::move(then), [this] { LetGo(); });
    look_->SetEnabled(true);
    return hold;
}

void LoopShare::LetGo() {
    look_->SetEnabled(false);
    // After `then`, which runs once this returns: the kept events in the order posted, then each
    // timer that fell due, once, unless it has gone or stopped meanwhile.
    loop_.Post([this, alive = alive_, kept = std::exchange(kept_, {}),
                ticks = std::exchange(held_ticks_, {})]() mutable {
        if (!*alive) return;
        for (std::function<void()>& event : kept) {
            if (Holding()) {
                Keep(std::move(event));
            } else {
                event();
            }
        }
        for (ShareTimer* timer : ticks) {
            if (!*alive) return;
            if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
            // A kept event that began another hold: the tick waits for that one's end.
            if (Holding()) {
                if (std::find(held_ticks_.begin(), held_ticks_.end(), timer) == held_ticks_.end()) {
                    held_ticks_.push_back(timer);
                }
            } else {
                timer->TickNow();
            }
        }
    });
}

}  // namespace modemdiag
