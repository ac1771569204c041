// Boxes of the headless jobs: printed on standard error; questions are answered Yes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/dialogs.h"

namespace modemdiag::app {

class ConsoleDialogs : public Dialogs {
public:
    void Message(BoxIcon, std::string_view text, std::string_view title) override {
        last_text = std::string(text);
        std::string line = prefix + "[" + std::string(title) + "] " + last_text + "\n";
        if (holding_) {
            held_.push_back(std::move(line));
        } else {
            std::fputs(line.c_str(), stderr);
        }
    }
    bool AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) override {
        Message(icon, text, title);
        return true;
    }
    // From Hold to Release the boxes are kept back: a job that cannot start says why in one line
    // of its own, and the boxes that led there are never printed.
    void Hold() { holding_ = true; }
    void Release() {
        holding_ = false;
        for (const std::string& line : held_) std::fputs(line.c_str(), stderr);
        held_.clear();
    }
    std::string last_text;
    std::string prefix;  // before each box: "COM3: " for a DUT of a line

private:
    bool holding_ = false;
    std::vector<std::string> held_;
};

}  // namespace modemdiag::app
