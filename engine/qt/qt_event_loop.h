// The program's event loop: Qt's loop on the thread that creates it, under the core's interface.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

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

private:
    QElapsedTimer clock_;
    // Posted events are delivered to this object: those still queued when the loop goes are
    // dropped with it instead of running on a dead program.
    QObject context_;
};

}  // namespace modemdiag
