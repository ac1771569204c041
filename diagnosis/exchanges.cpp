#include "diagnosis/exchanges.h"

#include <cctype>
#include <charconv>

namespace modemdiag::diagnosis {

namespace {

bool StartsCommand(std::string_view text, std::size_t at) {
    if (at + 2 > text.size()) return false;
    return (text[at] == 'A' || text[at] == 'a') && (text[at + 1] == 'T' || text[at + 1] == 't');
}

// The length of the echo that starts at `at`, its CR included; 0 when no echo starts there.
// `end` is where the line that holds `at` ends (its first CR or LF).
std::size_t EchoLength(std::string_view text, std::size_t at, std::size_t end) {
    // Line noise may come right before an echo; a letter or digit there makes it part of a word.
    if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0) return 0;
    if (!StartsCommand(text, at)) return 0;
    if (end == std::string_view::npos || text[end] != '\r') return 0;
    // An answer line ends with CR LF; the echo's CR is followed by the answer's own CR.
    if (end + 1 < text.size() && text[end + 1] == '\n') return 0;
    return end - at + 1;
}

}  // namespace

std::vector<Exchange> SplitExchanges(std::string_view received) {
    std::vector<Exchange> exchanges;
    std::size_t at = 0;
    // Found once per line, so that a long line of "AT"s costs no more than a short one.
    std::size_t line_end = received.find_first_of("\r\n");
    while (at < received.size()) {
        if (line_end != std::string_view::npos && line_end < at) {
            line_end = received.find_first_of("\r\n", at);
        }
        const std::size_t echo_length = EchoLength(received, at, line_end);
        if (echo_length > 0) {
            exchanges.push_back({std::string(received.substr(at, echo_length - 1)),
                                 std::string(received.substr(at, echo_length)),
                                 {}});
            at += echo_length;
            continue;
        }
        if (exchanges.empty()) exchanges.push_back({});
        exchanges.back().answer += received[at];
        ++at;
    }
    return exchanges;
}

std::optional<std::string> LastAnswerTo(const std::vector<Exchange>& exchanges,
                                        std::string_view command) {
    for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it) {
        if (!it->echo.empty() && it->command == command) return it->answer;
    }
    return std::nullopt;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > at) lines.emplace_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return lines;
}

std::optional<int> LastErrorNumber(std::string_view text, std::string_view prefix,
                                   std::string* text_form) {
    const std::size_t found = text.rfind(prefix);
    if (found == std::string_view::npos) return std::nullopt;
    const std::size_t from = found + prefix.size();
    const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    const std::string_view value = text.substr(from, end - from);
    int number = 0;
    const auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec == std::errc{} && stop == value.data() + value.size()) return number;
    if (text_form != nullptr) *text_form = std::string(value);
    return std::nullopt;
}

}  // namespace modemdiag::diagnosis
