// frmUDSet: the operator's AT command list, edited, saved and sent to the DUT, with what the DUT
// answers shown live beside it.
#pragma once

#include <QDialog>
#include <string>

#include "engine/frm_ud_set.h"
#include "engine/mod_test.h"

class QPlainTextEdit;

namespace modemdiag {

class XPButton;

class UDSetWindow : public QDialog {
    Q_OBJECT

public:
    UDSetWindow(modTest& engine, frmUDSet& form, QWidget* owner);

    // Brings the boxes in line with the data; cheap when nothing changed.
    void Render();
    void btnSave_Click();
    void btnClose_Click();
    void btnConfigMdm_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Esc: as "Cancel"

private:
    void TakeEdits();

    modTest& engine_;
    frmUDSet& data_;
    QPlainTextEdit* txtUDSet_;
    QPlainTextEdit* txtCommData_;
    std::string shown_list_;     // the list text the box was last filled with or edited to
    std::string shown_traffic_;  // the traffic the box shows
};

// Opens the window modal, owned by `owner`, and returns when it is closed. The program attaches
// `data` to the engine's traffic once at start-up (AttachUDSet); if nothing is attached yet, this
// does it.
void ShowUDSetWindow(QWidget* owner, modTest& engine, frmUDSet& data);

}  // namespace modemdiag
