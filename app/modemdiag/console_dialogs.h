// Boxes of the headless jobs: printed on standard error; questions are answered Yes.
#pragma once

#include <cstdio>
#include <string>

#include "ui/dialogs.h"

namespace modemdiag::app {

class ConsoleDialogs : public Dialogs {
public:
    void Message(BoxIcon, std::string_view text, std::string_view title) override {
        last_text = std::string(text);
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
    }
    bool AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) override {
        Message(icon, text, title);
        return true;
    }
    std::string last_text;
};

}  // namespace modemdiag::app
