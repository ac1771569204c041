// The result window's "Why" panel: for each error code of the run, what the modem said that
// explains it and what to try.
#pragma once

#include <QGroupBox>
#include <vector>

#include "diagnosis/diagnosis.h"

class QPlainTextEdit;

namespace modemdiag {

class WhyPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit WhyPanel(QWidget* parent);
    void Fill(const std::vector<diagnosis::Diagnosis>& diagnoses);
    QString text() const;

private:
    QPlainTextEdit* txtWhy_;
};

}  // namespace modemdiag
