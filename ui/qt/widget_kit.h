// What every window shares: twips to pixels, the window font, colours and text of the model.
#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <string>

#include "base/controls.h"

class QWidget;

namespace modemdiag {

inline constexpr double kTwipsPerInch = 1440.0;

// Before the application object: a screen of 120 dots per inch gets pixels of its own (one
// logical pixel, one screen pixel) instead of 96-dot pixels stretched by 1.25, which cuts the
// one-pixel borders of the result boxes; the twips then give the larger layout.
void PrepareScreenScaling();

// The screen's logical dots per inch; 96 on a plain screen.
double LogicalDpi();
// Twips to pixels at the screen's logical DPI (15 twips per pixel at 96 DPI).
int Px(int twips);
QRect TwipRect(int left, int top, int width, int height);

// Gives every window of the program its icon, the boxes and the windows made without an owner
// included.
void SetProgramIcon();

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

// A top-level window's frame on the screen as the window system has it now: the window and the
// margins the window manager drew round it (none without a window manager).
QRect FrameOnScreen(const QWidget& window);
// Puts a top-level window's frame (title bar and borders included) with its top-left corner at
// `corner`, shown or not; a window already there is left alone.
void MoveFrameTo(QWidget& window, QPoint corner);
// Centres a top-level window's frame over `owner`'s frame. A window not yet shown has no frame
// of its own yet: it gets the owner's margins, as the same window manager draws both.
void CentreOver(QWidget& window, const QWidget& owner);

}  // namespace modemdiag
