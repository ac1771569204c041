/*
 * Shows a profile check in a read-only, wrapping text box inside a group box titled "Settings".
 * The first line gives the profile name and a count of differences, and each difference follows on
 * a line of its own.
 */
#include "ui/qt/settings_panel.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/qt/widget_kit.h"

namespace modemdiag {

SettingsPanel::SettingsPanel(QWidget* parent) : QGroupBox("Settings", parent) {
    setObjectName("framSettings");
    txtSettings_ = new QPlainTextEdit(this);
    txtSettings_->setObjectName("txtSettings");
    txtSettings_->setReadOnly(true);
    txtSettings_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Px(60), Px(30), Px(60), Px(60));
    layout->addWidget(txtSettings_);
}

void SettingsPanel::Fill(const profile::SettingsCheck& check) {
    std::string text = "Profile " + check.profile + ": ";
    // For example, two differences give "Profile X: 2 differences" and then two lines, one
    // difference gives "1 difference", and none gives "the same" with no further lines.
    text += check.differences.empty()
                ? "the same\n"
                : std::to_string(check.differences.size()) +
                      (check.differences.size() == 1 ? " difference\n" : " differences\n");
    for (const profile::Difference& difference : check.differences) {
        text += profile::DifferenceLine(difference) + "\n";
    }
    txtSettings_->setPlainText(ToQ(text));
}

QString SettingsPanel::text() const { return txtSettings_->toPlainText(); }

}  // namespace modemdiag
