// The window toolkit's controls as plain data: what the engine writes and a window renders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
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

// A label's caption. Each assignment tells OnChange, as the toolkit's Change event does, so that
// the engine tells its observers of every status text, even one that another replaces within
// the same event. Copies take the text only, never the observer.
class CaptionText : public std::string {
public:
    using std::string::string;
    CaptionText(const CaptionText& other) : std::string(other) {}
    CaptionText(std::string text) : std::string(std::move(text)) {}
    // A copy is made into the caption's own room; a temporary is taken over whole.
    CaptionText& operator=(const CaptionText& other) { return assign(other); }
    CaptionText& operator=(const std::string& text) { return assign(text); }
    CaptionText& operator=(std::string&& text) {
        std::string::operator=(std::move(text));
        if (OnChange) OnChange(*this);
        return *this;
    }
    CaptionText& operator=(const char* text) { return assign(text); }
    // In place, keeping the string's room; tells OnChange as an assignment does. Every other
    // change of a caption goes through one of these.
    CaptionText& assign(std::string_view text) {
        std::string::assign(text);
        if (OnChange) OnChange(*this);
        return *this;
    }
    void clear() { assign({}); }

    std::function<void(const std::string& text)> OnChange;
};

inline std::ostream& operator<<(std::ostream& out, const CaptionText& text) {
    return out << static_cast<const std::string&>(text);
}
// How a failed check shows it: as text, not as a list of characters.
inline void PrintTo(const CaptionText& text, std::ostream* out) { *out << '"' << text << '"'; }

struct Label {
    CaptionText Caption;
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
