// The program's event loop: Qt's loop on the thread that creates it, under the core's interface.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/event_loop.h"
#include "base/loop_hold.h"

namespace modemdiag {

class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    Millis Now() const override;
    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> event) override;
    void BlockFor(Millis wait) override;
    // While held, posted events wait (in the order they were posted) and timer ticks are noted
    // instead of run, and the work is looked at now and then; Qt's loop goes on drawing the
    // windows and taking clicks. Let go, the events run as posted, then each noted timer ticks
    // once if it still runs.
    std::unique_ptr<Hold> HoldUntil(OutsideWork& work, std::function<void()> then) override;
    bool Holding() const override { return hold_.Active(); }

private:
    friend class QtTimer;
    using Event = std::pair<std::uint64_t, std::function<void()>>;  // posting order, the event
    void Enqueue(Event event);
    void Keep(Event event);
    void LookAtHeldWork();
    void LetGo();

    QElapsedTimer clock_;
    LoopHold hold_;
    QTimer look_;  // no timer of the run: it runs while the run is held
    std::uint64_t next_order_ = 0;
    std::vector<Event> kept_;
    std::vector<class QtTimer*> held_ticks_;
    // Posted events are delivered to this object: those still queued when the loop goes are
    // dropped with it instead of running on a dead program.
    QObject context_;
};

}  // namespace modemdiag
