// The program's event loop: Qt's loop on the thread that creates it, under the core's interface.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/event_loop.h"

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
    // instead of run, so that Qt's loop may draw the windows without dispatching anything of the
    // run; released, the events run as posted, then each noted timer ticks once if it still runs.
    void HoldPosted(bool hold);

private:
    friend class QtTimer;
    using Event = std::pair<std::uint64_t, std::function<void()>>;  // posting order, the event
    void Enqueue(Event event);
    void Keep(Event event);

    QElapsedTimer clock_;
    bool held_ = false;
    std::uint64_t next_order_ = 0;
    std::vector<Event> kept_;
    std::vector<class QtTimer*> held_ticks_;
    // Posted events are delivered to this object: those still queued when the loop goes are
    // dropped with it instead of running on a dead program.
    QObject context_;
};

}  // namespace modemdiag
