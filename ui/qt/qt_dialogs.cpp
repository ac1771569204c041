#include "ui/qt/qt_dialogs.h"

#include <string>

#include "ui/qt/widget_kit.h"

namespace modemdiag {

namespace {

QString Q(std::string_view text) { return ToQ(std::string(text)); }

}  // namespace

QMessageBox::Icon ToQIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::kWarning:
            return QMessageBox::Warning;
        case BoxIcon::kError:
            return QMessageBox::Critical;
        case BoxIcon::kQuestion:
            return QMessageBox::Question;
        case BoxIcon::kInformation:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// exec() runs a local event loop: the engine's timers and receive events keep coming.
void QtDialogs::Message(BoxIcon icon, std::string_view text, std::string_view title) {
    QMessageBox box(ToQIcon(icon), Q(title), Q(text), QMessageBox::Ok, parent_);
    box.setFont(WindowFont());
    box.exec();
}

bool QtDialogs::AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) {
    QMessageBox box(ToQIcon(icon), Q(title), Q(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setFont(WindowFont());
    return box.exec() == QMessageBox::Yes;
}

}  // namespace modemdiag
