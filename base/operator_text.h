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

// False for text holding a character that would end a command line or open another one, or
// change what the modem does with it: any control character (below 32, and DEL), the quotation
// mark or ";".
inline bool IsSafeCommandText(std::string_view text) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127 || c == '"' || c == ';') return false;
    }
    return true;
}

}  // namespace modemdiag
