// The windows while a console command of the run blocks the loop (the GPRS dial-up may take two
// minutes): they keep drawing themselves, and "Stop Test" still asks its question and, answered
// Yes, ends the command at once and then the run. Nothing else of the run is dispatched meanwhile:
// its ports wait, its timers' ticks and posted events are held, and every other click or key is
// dropped.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "engine/qt/qt_event_loop.h"
#include "gprs/posix_process_runner.h"

class QMessageBox;
class QWidget;

namespace modemdiag {

class CommandWaitPump : public QObject, public CommandWaitObserver {
public:
    // `render` shows what the run has set so far; `stop` cancels the run, and runs on the loop
    // once the command's wait is over.
    CommandWaitPump(QtEventLoop& loop, QWidget& stop_button, std::function<void()> render,
                    std::function<void()> stop);
    ~CommandWaitPump() override;
    CommandWaitPump(const CommandWaitPump&) = delete;
    CommandWaitPump& operator=(const CommandWaitPump&) = delete;

    void CommandWaiting() override;
    void CommandWaitEnded() override;

    bool InCommandWait() const { return in_wait_; }
    // The open "Stop the current testing?" box, if any.
    QMessageBox* question() const { return question_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AskToStop();
    void Answered();

    QtEventLoop& loop_;
    QWidget& stop_button_;
    std::function<void()> render_;
    std::function<void()> stop_;
    bool in_wait_ = false;
    bool pumping_ = false;
    QPointer<QMessageBox> question_;
};

}  // namespace modemdiag
