// The small notification window, as data: loaded or not, shown or not, and its one message.
#pragma once

#include <string>
#include <string_view>

#include "base/controls.h"

namespace modemdiag {

inline constexpr std::string_view kNtfInitialMessage = "Restoring factory setting ...";

struct frmNtf {
    bool Loaded = false;
    bool Visible = false;
    Label lblMsg{std::string(kNtfInitialMessage), kWindowBackground, kBlue};
    // Set by the windows while a modal window is open: a modeless show is then refused.
    bool modal_window_open = false;

    // Setting the message loads the window, as touching a control of an unloaded window does.
    void SetMessage(std::string_view text) {
        Loaded = true;
        lblMsg.Caption = std::string(text);
    }
    void Show() {
        Loaded = true;
        if (!modal_window_open) Visible = true;
    }
    void Unload() {
        Loaded = false;
        Visible = false;
        lblMsg.Caption = std::string(kNtfInitialMessage);
    }
};

}  // namespace modemdiag
