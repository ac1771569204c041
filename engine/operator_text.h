// Text typed by the operator, as the engine takes it into command lines.
#pragma once

#include <string>
#include <string_view>

namespace modemdiag {

// Leading and trailing blanks removed; other white space stays.
inline std::string TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// False for text holding a character that would end a command line or open another one:
// CR, LF, Ctrl-Z, ESC, the quotation mark or ";".
inline bool IsSafeCommandText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\x1a\x1b\";", 6)) == std::string_view::npos;
}

}  // namespace modemdiag
