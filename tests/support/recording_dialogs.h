// Dialogs for tests: every box is recorded, and questions get the answer the test set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/dialogs.h"

namespace modemdiag::testing_support {

struct Box {
    BoxIcon icon;
    std::string text;
    std::string title;
};

class RecordingDialogs : public Dialogs {
public:
    void Message(BoxIcon icon, std::string_view text, std::string_view title) override {
        boxes.push_back({icon, std::string(text), std::string(title)});
        if (on_box) on_box();
    }
    bool AskYesNo(BoxIcon icon, std::string_view text, std::string_view title) override {
        boxes.push_back({icon, std::string(text), std::string(title)});
        if (on_box) on_box();
        return answer_yes;
    }

    std::vector<Box> boxes;
    bool answer_yes = true;
    std::function<void()> on_box;  // runs while the box is "open"
};

}  // namespace modemdiag::testing_support
