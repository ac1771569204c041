// What every Qt test program shares: one application object and a bounded wait for events.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <functional>

namespace modemdiag::testing_support {

// One application object for the whole test program, made by whichever test needs it first. A
// QApplication, so that widget tests in the same program can share it; never freed, so that it
// outlives every Qt object a test left behind.
inline void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Handles events until `done` holds; false when the deadline passed first.
inline bool SpinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(limit.count());
    QTimer wake;  // makes sure the wait below returns to look at the deadline
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace modemdiag::testing_support
