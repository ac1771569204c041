/*
 * Turns the run's diagnoses into the read-only text of the "Why" box, one paragraph per error
 * code.
 */
#include "ui/qt/why_panel.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/qt/widget_kit.h"

namespace modemdiag {

WhyPanel::WhyPanel(QWidget* parent) : QGroupBox("Why", parent) {
    setObjectName("framWhy");
    txtWhy_ = new QPlainTextEdit(this);
    txtWhy_->setObjectName("txtWhy");
    txtWhy_->setReadOnly(true);
    txtWhy_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Px(60), Px(30), Px(60), Px(60));
    layout->addWidget(txtWhy_);
}

void WhyPanel::Fill(const std::vector<diagnosis::Diagnosis>& diagnoses) {
    std::string text;
    for (const diagnosis::Diagnosis& d : diagnoses) {
        // A blank line goes only between entries, so an empty list leaves the box empty and one
        // diagnosis has no blank line before or after it.
        if (!text.empty()) text += "\n";
        text += "Error " + d.code + " (" + diagnosis::StepOfCode(d.code) + "): " + d.cause + "\n";
        text += "Try: " + d.action + "\n";
    }
    txtWhy_->setPlainText(ToQ(text));
}

QString WhyPanel::text() const { return txtWhy_->toPlainText(); }

}  // namespace modemdiag
