// The window toolkit's controls as plain data: what the engine writes and a window renders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/event_loop.h"

namespace modemdiag {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool system_window = false;  // the system's window-background colour
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kGreen{0, 255, 0};
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kSignalOff{192, 192, 192};
inline constexpr Color kSignalOn{0, 0, 255};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kBlue{0, 0, 255};
inline constexpr Color kDarkBlue{0, 0, 128};
inline constexpr Color kWindowBackground{0, 0, 0, true};

struct Label {
    std::string Caption;
    Color BackColor = kWindowBackground;
    Color ForeColor = kBlack;
    std::string ToolTipText;
    bool Enabled = true;
};

struct TextBox {
    std::string Text;
    std::string ToolTipText;
    bool Enabled = true;
    bool Locked = false;  // read-only
};

struct ProgressBar {
    float Min = 0;
    float Max = 100;
    float Value = 0;
};

struct CheckBox {
    std::string Caption;
    std::int16_t Value = 0;  // 0 clear, 1 ticked
    bool Enabled = true;
};

struct ComboBox {
    std::vector<std::string> List;
    int ListIndex = -1;  // -1: nothing selected
    std::string ToolTipText;
    bool Enabled = true;

    void Clear() {
        List.clear();
        ListIndex = -1;
    }
    void AddItem(std::string item) { List.push_back(std::move(item)); }
    // The selected entry's text; empty when nothing is selected.
    std::string Text() const {
        return ListIndex >= 0 && ListIndex < static_cast<int>(List.size()) ? List[ListIndex] : "";
    }
};

struct CommandButton {
    std::string Caption;
    bool Enabled = true;
    std::string ToolTipText;
};

}  // namespace modemdiag
