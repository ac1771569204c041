// One engine's share of a loop that several engines run on (a line of DUTs): its timers and posted
// events run on the shared loop, but its hold (a dial-up under way) keeps back only its own, so
// that one DUT's dial-up never stops the others' timers and replies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/event_loop.h"
#include "base/loop_hold.h"

namespace modemdiag {

class LoopShare : public EventLoop {
public:
    explicit LoopShare(EventLoop& loop);
    ~LoopShare() override;
    LoopShare(const LoopShare&) = delete;
    LoopShare& operator=(const LoopShare&) = delete;

    Millis Now() const override { return loop_.Now(); }
    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> event) override;
    // A blocking wait blocks the thread, and with it every share: as a blocking call would.
    void BlockFor(Millis wait) override { loop_.BlockFor(wait); }
    // Holds this share alone for `wait` of the shared loop's time, then runs `then`, then what
    // was held, as a blocking wait would have it.
    void PauseFor(Millis wait, std::function<void()> then) override;
    // Keeps this share's ticks and posted events while the work goes on, looked at every 20 ms
    // of the shared loop's time; let go, the kept events run as posted, then each timer that fell
    // due ticks once if it still runs.
    std::unique_ptr<Hold> HoldUntil(OutsideWork& work, std::function<void()> then) override;
    bool Holding() const override { return hold_.Active(); }

private:
    class ShareTimer;
    void Keep(std::function<void()> event) { kept_.push_back(std::move(event)); }
    void LetGo();

    EventLoop& loop_;
    LoopHold hold_;
    std::unique_ptr<Timer> look_;  // looks at the held work while the hold is on
    // A pause is a hold on work that is over when its timer says so.
    class Pause : public OutsideWork {
    public:
        bool Over() override { return over; }
        void AwaitOver() override { over = true; }
        bool over = false;
    };
    Pause pause_;
    std::unique_ptr<Timer> pause_timer_;
    std::unique_ptr<Hold> pause_hold_;
    std::vector<std::function<void()>> kept_;
    std::vector<ShareTimer*> held_ticks_;
    std::vector<ShareTimer*> timers_;  // those alive
    std::shared_ptr<bool> alive_;      // what was posted finds the share gone
};

}  // namespace modemdiag
