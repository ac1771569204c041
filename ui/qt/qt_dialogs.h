// The boxes of the windowed program: modal message boxes over the main window; timers and
// receive events go on being handled while one is open.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "ui/dialogs.h"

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

}  // namespace modemdiag
