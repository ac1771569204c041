// The result window's "Settings" panel: the modem's settings held against its profile, one
// difference a line.
#pragma once

#include <QGroupBox>

#include "profile/comparison.h"

class QPlainTextEdit;

namespace modemdiag {

class SettingsPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit SettingsPanel(QWidget* parent);
    void Fill(const profile::SettingsCheck& check);
    QString text() const;

private:
    QPlainTextEdit* txtSettings_;
};

}  // namespace modemdiag
