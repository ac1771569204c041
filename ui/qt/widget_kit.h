// What every window shares: twips to pixels, the window font, colours and text of the model.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <string>

#include "ui/controls.h"

class QWidget;

namespace modemdiag {

inline constexpr double kTwipsPerInch = 1440.0;

// The screen's logical dots per inch; 96 on a plain screen.
double LogicalDpi();
// Twips to pixels at the screen's logical DPI (15 twips per pixel at 96 DPI).
int Px(int twips);
QRect TwipRect(int left, int top, int width, int height);

// "Tahoma" 8.25 pt where installed, otherwise the nearest sans-serif of the same size.
QFont WindowFont(bool bold = false);

// A model colour; the system's window background is the one `widget` inherits.
QColor ToQColor(const Color& color, const QWidget& widget);

// Text is bytes as they came; one byte is one character on the screen and back.
inline QString ToQ(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQ(const QString& text) { return text.toLatin1().toStdString(); }

// Places `widget` by the twips of its table row.
void Place(QWidget& widget, int left, int top, int width, int height);

}  // namespace modemdiag
