#include "ui/qt/qt_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <string>

#include "ui/qt/widget_kit.h"

namespace modemdiag {

namespace {

QString Q(std::string_view text) { return ToQ(std::string(text)); }

// Beside its title a window manager draws the window's icon and its buttons.
constexpr int kTitleBarExtraTwips = 1800;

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

int TitleBarWidth(const QString& title) {
    // Title bars are drawn in a bold face at about the size of the window's own text.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + Px(kTitleBarExtraTwips);
}

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    box->setFont(WindowFont());
    // Set before the flags: the box sets its window flags anew when its modality is set.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The box sizes itself to its text: a row of no height across the whole grid holds it at
    // the title's width. Added last, as a change of icon or text lays the box out anew.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(TitleBarWidth(title), 0, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

void RaiseOpenBoxes() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible()) window->raise();
    }
}

// exec() runs a local event loop: the engine's timers and receive events keep coming.
void QtDialogs::Message(BoxIcon icon, std::string_view text, std::string_view title) {
    MakeBox(ToQIcon(icon), Q(title), Q(text), QMessageBox::Ok, parent_)->exec();
}

bool QtDialogs::AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) {
    return MakeBox(ToQIcon(icon), Q(title), Q(text), QMessageBox::Yes | QMessageBox::No, parent_)
               ->exec() == QMessageBox::Yes;
}

}  // namespace modemdiag
