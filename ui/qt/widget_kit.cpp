#include "ui/qt/widget_kit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace modemdiag {

void PrepareScreenScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}

int Px(int twips) { return static_cast<int>(std::lround(twips * LogicalDpi() / kTwipsPerInch)); }

QRect TwipRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

void SetProgramIcon() { QApplication::setWindowIcon(QIcon(":/icons/modem.svg")); }

QFont WindowFont(bool bold) {
    // The tables' widths were measured with Tahoma: without it, a face of about its width.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate :
             {"Tahoma", "Arial", "Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans"}) {
            if (installed.contains(candidate)) return QString(candidate);
        }
        return QString();
    }();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    if (family.startsWith("DejaVu")) font.setStretch(QFont::SemiCondensed);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

QColor ToQColor(const Color& color, const QWidget& widget) {
    if (color.system_window) {
        // The colour the widget would inherit, not its own: a label painted green by the last
        // run has green as its own window colour.
        const QWidget* parent = widget.parentWidget();
        return parent != nullptr ? parent->palette().color(QPalette::Window)
                                 : QApplication::palette(&widget).color(QPalette::Window);
    }
    return {color.r, color.g, color.b};
}

void Place(QWidget& widget, int left, int top, int width, int height) {
    widget.setGeometry(TwipRect(left, top, width, height));
}

namespace {

QMargins Margins(const QWidget& window) {
    const QWindow* native = window.windowHandle();
    return native != nullptr && window.isVisible() ? native->frameMargins() : QMargins();
}

}  // namespace

QRect FrameOnScreen(const QWidget& window) {
    if (window.windowHandle() == nullptr || !window.isVisible()) return window.geometry();
    // Asked of the window system: after a move of a framed window the toolkit's own idea of
    // the position can be off by the frame until the window is moved by hand.
    const QRect inner(window.mapToGlobal(QPoint(0, 0)), window.size());
    return inner.marginsAdded(Margins(window));
}

namespace {

// Watches a shown window that was just moved: the window manager may read the requested place
// as the frame's or as the window's own, so where the frame really lands is looked at once it
// has moved, and set right by the difference.
class FrameMove : public QObject {
public:
    FrameMove(QWidget& window, QPoint corner) : QObject(&window), window_(window), corner_(corner) {
        window.installEventFilter(this);
        QTimer::singleShot(2000, this, &QObject::deleteLater);  // the window manager ignored it
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Move) {
            const QPoint error = corner_ - FrameOnScreen(window_).topLeft();
            if (!error.isNull() && corrections_++ < 2) {
                window_.move(window_.pos() + error);
            } else if (error.isNull()) {
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget& window_;
    QPoint corner_;
    int corrections_ = 0;
};

}  // namespace

void MoveFrameTo(QWidget& window, QPoint corner) {
    if (!window.isVisible()) {
        window.move(corner);
        return;
    }
    if (FrameOnScreen(window).topLeft() == corner) return;
    const QObjectList children = window.children();
    for (QObject* child : children) delete dynamic_cast<FrameMove*>(child);
    new FrameMove(window, corner);
    window.move(corner);
}

void CentreOver(QWidget& window, const QWidget& owner) {
    const QRect over = FrameOnScreen(owner);
    const QMargins margins = window.isVisible() ? Margins(window) : Margins(owner);
    const QSize frame = window.size().grownBy(margins);
    MoveFrameTo(window, over.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

}  // namespace modemdiag
