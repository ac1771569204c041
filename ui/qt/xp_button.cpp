#include "ui/qt/xp_button.h"

#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button_look.h"

namespace modemdiag {

XPButton::XPButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(WindowFont());
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);
}

void XPButton::SetForeColor(const QColor& color) {
    fore_color_ = color;
    update();
}

void XPButton::SetColorStyle(int style) {
    color_style_ = style;
    update();
}

void XPButton::SetFocusDottedRect(bool draw) {
    focus_dotted_rect_ = draw;
    update();
}

void XPButton::SetIcon(const QImage& icon) {
    icon_ = icon;
    update();
}

void XPButton::SetIconMask(const QImage& mask) {
    icon_mask_ = mask;
    update();
}

void XPButton::SetRoundedValue(int diameter) {
    rounded_value_ = diameter;
    UpdateRegion();
    update();
}

void XPButton::SetCaptionAlignment(int alignment) {
    caption_alignment_ = alignment;
    update();
}

void XPButton::SetIconAlignment(int alignment) {
    icon_alignment_ = alignment;
    update();
}

QImage XPButton::Face() const {
    FaceState state;
    state.size = size();
    state.background = palette().color(QPalette::Window);
    state.color_style = color_style_;
    state.enabled = isEnabled();
    state.pressed = pressed_;
    state.mouse_over = mouse_over_;
    state.focused = hasFocus();
    state.focus_dotted_rect = focus_dotted_rect_;
    state.rounded_value = rounded_value_;
    state.icon = icon_;
    state.icon_mask = icon_mask_;
    state.icon_alignment = icon_alignment_;
    state.caption = text();
    state.font = font();
    state.fore_color = fore_color_;
    state.caption_alignment = caption_alignment_;
    state.dpi = LogicalDpi();
    return DrawFace(state);
}

void XPButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Face());
}

void XPButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    UpdateRegion();
}

// Only the rounded rectangle belongs to the button: the corners show the window behind it.
void XPButton::UpdateRegion() {
    QPainterPath path;
    const double radius = rounded_value_ / 2.0;
    path.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Space shows the pressed look only; Enter is the key that clicks.
void XPButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            pressed_ = true;
            update();
        }
        event->accept();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void XPButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            pressed_ = false;
            update();
        }
        event->accept();
    } else {
        QWidget::keyReleaseEvent(event);
    }
}

void XPButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void XPButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// The button's own press handling would turn the second press into a second click: a double
// click on "Start Test" would start the run and at once ask to stop it.
void XPButton::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit DoubleClick();
}

void XPButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (!isEnabled() || mouse_over_) return;
    mouse_over_ = true;
    update();
    emit MouseEnters(event->globalPosition().toPoint());
}

void XPButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (!isEnabled() || !mouse_over_) return;
    mouse_over_ = false;
    update();
    emit MouseLeaves(QCursor::pos());
}

void XPButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    if (!isEnabled()) {
        // Disabled between press and release: no release will come to end the pressed look.
        pressed_ = false;
    } else if (mouse_over_ != underMouse()) {
        // The pointer came or went while the button took no notice.
        mouse_over_ = underMouse();
        if (mouse_over_) {
            emit MouseEnters(QCursor::pos());
        } else {
            emit MouseLeaves(QCursor::pos());
        }
    }
    update();
}

// A window that closes under the pointer tells its buttons nothing: the pointer has left them
// all the same, and a window opened again must not show the hover look of its last click.
void XPButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    pressed_ = false;
    if (mouse_over_) {
        mouse_over_ = false;
        emit MouseLeaves(QCursor::pos());
    }
}

}  // namespace modemdiag
