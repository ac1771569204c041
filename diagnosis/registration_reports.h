// Registration reports as modems write them, whatever their presentation mode: the answer to a
// read command ("+CREG: 2,1,\"1A2B\",\"0C3D4E\",0") and the unsolicited report ("+CREG: 1").
#pragma once

#include <cstddef>
#include <string_view>

namespace modemdiag::diagnosis {

// Registration states of 27.007 as +CREG, +CGREG and +CEREG number them.
inline constexpr int kRegNotSearching = 0;
inline constexpr int kRegHome = 1;
inline constexpr int kRegSearching = 2;
inline constexpr int kRegDenied = 3;
inline constexpr int kRegRoaming = 5;

// One report as it stands in the text.
struct RegistrationState {
    int state = 0;
    // The answer to a read command: the mode comes first, the state second. An unsolicited
    // report starts with the state, followed by the line's end or the quoted location.
    bool answer = false;
    std::size_t at = 0;  // where its prefix begins
};

namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at `at`; npos when there are none or the number is too long to be a state.
inline std::size_t ReadSmallNumber(std::string_view text, std::size_t at, int* value) {
    std::size_t end = at;
    *value = 0;
    while (end < text.size() && IsDigit(text[end]) && end - at < 3) {
        *value = *value * 10 + (text[end] - '0');
        ++end;
    }
    if (end == at || (end < text.size() && IsDigit(text[end]))) return std::string_view::npos;
    return end;
}

inline bool EndsField(char c) { return c == '\r' || c == '\n' || c == ','; }

}  // namespace detail

// Calls `visit(RegistrationState)` for every report after `prefix` ("+CREG:", "+CEREG:") in
// `text`, in order, blanks after the colon allowed. A report counts once the character after
// its state has arrived: "+CREG: 0,1" may still become state 10.
template <typename Visit>
void ForEachRegistrationReport(std::string_view text, std::string_view prefix, Visit&& visit) {
    using detail::EndsField;
    using detail::ReadSmallNumber;
    constexpr auto npos = std::string_view::npos;
    for (std::size_t at = text.find(prefix); at != npos; at = text.find(prefix, at + 1)) {
        std::size_t pos = at + prefix.size();
        while (pos < text.size() && text[pos] == ' ') ++pos;
        int first = 0;
        const std::size_t first_end = ReadSmallNumber(text, pos, &first);
        if (first_end == npos || first_end >= text.size()) continue;
        if (text[first_end] == '\r' || text[first_end] == '\n') {
            visit(RegistrationState{first, false, at});
            continue;
        }
        if (text[first_end] != ',' || first_end + 1 >= text.size()) continue;
        const char next = text[first_end + 1];
        if (next == '"' || next == ',') {
            visit(RegistrationState{first, false, at});
            continue;
        }
        int second = 0;
        const std::size_t second_end = ReadSmallNumber(text, first_end + 1, &second);
        if (second_end == npos || second_end >= text.size() || !EndsField(text[second_end])) {
            continue;
        }
        visit(RegistrationState{second, true, at});
    }
}

// Whether some answer to a read command in `text` reports registration: home, or roaming
// where roaming is accepted.
inline bool AnswersRegistered(std::string_view text, std::string_view prefix, bool roaming_ok) {
    bool registered = false;
    ForEachRegistrationReport(text, prefix, [&](const RegistrationState& report) {
        registered = registered || (report.answer && (report.state == kRegHome ||
                                                      (roaming_ok && report.state == kRegRoaming)));
    });
    return registered;
}

}  // namespace modemdiag::diagnosis
