// The headless driver's loop in the program: Qt's own.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <utility>

#include "app/headless/headless_driver.h"
#include "app/headless/terminal.h"

namespace modemdiag::app {

class QtJobLoop : public JobLoop {
public:
    void Exec(const std::function<void()>& look, int fd,
              const std::function<void()>& on_readable) override {
        QObject context;  // both connections end with the loop
        QSocketNotifier notifier(fd, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &context, on_readable);
        // Every burst of events ends here, just before the loop sleeps.
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &context, look);
        QCoreApplication::exec();
    }
    void Quit() override { QCoreApplication::exit(0); }
};

// A resized terminal gets the display at its new width at once, not at the next event.
class RedrawOnResize {
public:
    explicit RedrawOnResize(std::function<void()> draw)
        : draw_(std::move(draw)), notifier_(signal_.fd(), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
            if (signal_.TakeResize()) draw_();
        });
    }
    RedrawOnResize(const RedrawOnResize&) = delete;
    RedrawOnResize& operator=(const RedrawOnResize&) = delete;

private:
    ResizeSignal signal_;
    std::function<void()> draw_;
    QSocketNotifier notifier_;
};

}  // namespace modemdiag::app
