// frmNtf: a small topmost window that blinks the message of a long step, shown only while the
// engine says it is visible.
#pragma once

#include <QTimer>
#include <QWidget>

#include "ui/frm_ntf.h"

class QLabel;

namespace modemdiag {

class NtfWindow : public QWidget {
    Q_OBJECT

public:
    NtfWindow(const frmNtf& model, QWidget* owner);

    void Render();
    // The message as shown now: empty in the dark half of each blink.
    QString ShownText() const;
    void Blink();

private:
    const frmNtf& model_;
    QWidget* owner_;
    QLabel* lblMsg_;
    QTimer tmrBlinking_;
    bool dark_ = false;
};

}  // namespace modemdiag
