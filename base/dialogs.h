// Message boxes, as the core asks for them: the window shows them modal while timers and receive
// events go on; the headless run prints them; tests record them.
#pragma once

#include <string>
#include <string_view>

namespace modemdiag {

inline constexpr std::string_view kAppTitle = "Tavrel Modem Diagnostic Tool";
// What "Stop Test" asks before a run is cancelled.
inline constexpr std::string_view kStopQuestion = "Stop the current testing?";

enum class BoxIcon { kWarning, kError, kQuestion, kInformation };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A box with one OK button; returns when the operator has closed it.
    virtual void Message(BoxIcon icon, std::string_view text, std::string_view title) = 0;
    // A box with Yes and No; true for Yes.
    virtual bool AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) = 0;

    void Warning(std::string_view text, std::string_view title = kAppTitle) {
        Message(BoxIcon::kWarning, text, title);
    }
    void Error(std::string_view text, std::string_view title = kAppTitle) {
        Message(BoxIcon::kError, text, title);
    }
};

}  // namespace modemdiag
