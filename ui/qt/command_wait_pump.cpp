#include "ui/qt/command_wait_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "gprs/command_stop.h"
#include "ui/dialogs.h"
#include "ui/qt/qt_dialogs.h"
#include "ui/qt/widget_kit.h"

namespace modemdiag {

namespace {

bool IsOperatorInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

bool Within(const QWidget* widget, const QWidget* outer) {
    return outer != nullptr && (widget == outer || outer->isAncestorOf(widget));
}

// A click on the button as the button itself would take it: released over it, or a key that
// presses it.
bool IsPress(const QEvent& event, const QWidget& button) {
    if (event.type() == QEvent::MouseButtonRelease) {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        return mouse.button() == Qt::LeftButton &&
               button.rect().contains(mouse.position().toPoint());
    }
    if (event.type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(event);
        return !key.isAutoRepeat() && key.key() == Qt::Key_Space;
    }
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return false;
}

}  // namespace

CommandWaitPump::CommandWaitPump(QtEventLoop& loop, QWidget& stop_button,
                                 std::function<void()> render, std::function<void()> stop)
    : loop_(loop), stop_button_(stop_button), render_(std::move(render)), stop_(std::move(stop)) {}

CommandWaitPump::~CommandWaitPump() {
    if (in_wait_) CommandWaitEnded();
    delete question_;
}

void CommandWaitPump::CommandWaiting() {
    if (pumping_) return;
    if (!in_wait_) {
        in_wait_ = true;
        loop_.HoldPosted(true);
        qApp->installEventFilter(this);
    }
    pumping_ = true;
    // The ports are left alone and the run's timers and events are held by the loop; the
    // windows' own events, their timers included, are handled.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    if (render_) render_();
    pumping_ = false;
}

void CommandWaitPump::CommandWaitEnded() {
    if (!in_wait_) return;
    in_wait_ = false;
    qApp->removeEventFilter(this);
    loop_.HoldPosted(false);
}

bool CommandWaitPump::eventFilter(QObject* watched, QEvent* event) {
    // Events reach a window first and its widgets after: only a widget's are judged.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !in_wait_ || !IsOperatorInput(event->type())) return false;
    if (Within(widget, question_)) return false;
    if (widget == &stop_button_) {
        // Taken here, not by the button: its click would start the engine's handler inside the
        // one that waits.
        if (IsPress(*event, stop_button_)) AskToStop();
    }
    return true;
}

void CommandWaitPump::AskToStop() {
    if (question_ != nullptr) {
        question_->raise();
        question_->activateWindow();
        return;
    }
    // The same question as the click asks outside a wait, shown without a loop of its own.
    question_ =
        MakeBox(QMessageBox::Warning, ToQ(std::string(kAppTitle)), ToQ(std::string(kStopQuestion)),
                QMessageBox::Yes | QMessageBox::No, stop_button_.window())
            .release();
    question_->setAttribute(Qt::WA_DeleteOnClose);
    connect(question_, &QMessageBox::finished, this, &CommandWaitPump::Answered);
    question_->show();
}

void CommandWaitPump::Answered() {
    if (question_ == nullptr ||
        question_->standardButton(question_->clickedButton()) != QMessageBox::Yes) {
        return;
    }
    if (in_wait_) RequestCommandStop();  // the command ends at once, the run right after
    // Posted: held until the wait is over, so the handler that waits finishes first.
    if (stop_) loop_.Post(stop_);
}

}  // namespace modemdiag
