// The headless driver's loop in the program: Qt's own.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include "app/headless/headless_driver.h"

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

}  // namespace modemdiag::app
