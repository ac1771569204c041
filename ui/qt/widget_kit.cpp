#include "ui/qt/widget_kit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace modemdiag {

double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}

int Px(int twips) { return static_cast<int>(std::lround(twips * LogicalDpi() / kTwipsPerInch)); }

QRect TwipRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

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

}  // namespace modemdiag
