#include "ui/qt/ntf_window.h"

#include <QFrame>
#include <QLabel>

#include "ui/qt/qt_dialogs.h"
#include "ui/qt/widget_kit.h"

namespace modemdiag {

NtfWindow::NtfWindow(const frmNtf& model, QWidget* owner)
    // Only a message: it takes neither clicks nor the focus, so a box it may lie over still gets
    // them.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      model_(model),
      owner_(owner),
      lblMsg_(nullptr) {
    setObjectName("frmNtf");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(WindowFont());
    setFixedSize(Px(2685), Px(1200));
    auto* frame = new QFrame(this);
    frame->setObjectName("Frame1");
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setGeometry(rect());
    lblMsg_ = new QLabel(this);
    lblMsg_->setObjectName("lblMsg");
    Place(*lblMsg_, 0, 503, 2685, 195);
    lblMsg_->setAlignment(Qt::AlignCenter);
    QPalette palette = lblMsg_->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lblMsg_->setPalette(palette);
    tmrBlinking_.setInterval(1000);
    connect(&tmrBlinking_, &QTimer::timeout, this, &NtfWindow::Blink);
}

void NtfWindow::Blink() {
    dark_ = !dark_;
    Render();
}

QString NtfWindow::ShownText() const { return lblMsg_->text(); }

void NtfWindow::Render() {
    // Blinks from the moment it is loaded, hidden or not.
    if (model_.Loaded != tmrBlinking_.isActive()) {
        if (model_.Loaded) {
            dark_ = false;
            tmrBlinking_.start();
        } else {
            tmrBlinking_.stop();
        }
    }
    const QString text = dark_ ? QString() : ToQ(model_.lblMsg.Caption);
    if (lblMsg_->text() != text) lblMsg_->setText(text);
    if (model_.Visible == isVisible()) return;
    if (model_.Visible) {
        if (owner_ != nullptr) CentreOver(*this, *owner_);
        show();
        // Above the program's other windows, but not above its boxes: the question "Stop the
        // current testing?" is asked over the same spot.
        RaiseOpenBoxes();
    } else {
        hide();
    }
}

}  // namespace modemdiag
