// The boxes of the windowed program: modal message boxes over the main window; timers and
// receive events go on being handled while one is open.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "base/dialogs.h"

namespace modemdiag {

class QtDialogs : public Dialogs {
public:
    // The window the boxes are centred over; none until the main window exists.
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Message(BoxIcon icon, std::string_view text, std::string_view title) override;
    bool AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) override;

private:
    QPointer<QWidget> parent_;
};

QMessageBox::Icon ToQIcon(BoxIcon icon);

// A box of the program, modal to the whole program: the window font, kept above every window of the
// program (the topmost notification window included), and wide enough for the window manager to
// show its title.
std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QWidget* parent);
// The width a box needs for its title bar to show `title` whole.
int TitleBarWidth(const QString& title);
// Puts every open box of the program back on top: a topmost window shown after a box would
// otherwise cover it.
void RaiseOpenBoxes();

}  // namespace modemdiag
