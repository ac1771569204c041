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

void ForEachExchange(std::string_view received,
                     const std::function<void(const Exchange& exchange)>& visit) {
    constexpr auto kNone = std::string_view::npos;
    Exchange current;  // the exchange being gathered; its answer runs from `answer_from`
    std::size_t answer_from = 0;
    std::size_t at = 0;
    // Found once per line, so that a long line of "AT"s costs no more than a short one.
    std::size_t line_end = received.find_first_of("\r\n");
    for (;;) {
        const std::size_t start = received.find_first_of("Aa", at);
        if (start == kNone) break;
        if (line_end != kNone && line_end < start) {
            line_end = received.find_first_of("\r\n", start);
        }
        const std::size_t echo_length = EchoLength(received, start, line_end);
        if (echo_length == 0) {
            at = start + 1;
            continue;
        }
        // The exchange before this echo ends here; before the first echo, only bytes make one.
        if (!current.echo.empty() || start > 0) {
            current.answer = received.substr(answer_from, start - answer_from);
            visit(current);
        }
        current.command = received.substr(start, echo_length - 1);
        current.echo = received.substr(start, echo_length);
        at = answer_from = start + echo_length;
    }
    if (!current.echo.empty() || !received.empty()) {
        current.answer = received.substr(answer_from);
        visit(current);
    }
}

std::optional<std::string_view> LastAnswerTo(std::string_view received, std::string_view command) {
    std::optional<std::string_view> answer;
    ForEachExchange(received, [&](const Exchange& exchange) {
        if (!exchange.echo.empty() && exchange.command == command) answer = exchange.answer;
    });
    return answer;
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

std::string_view FirstLine(std::string_view text) {
    const std::size_t from = text.find_first_not_of("\r\n");
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

std::string_view LastLine(std::string_view text) {
    const std::size_t last = text.find_last_not_of("\r\n");
    if (last == std::string_view::npos) return {};
    const std::size_t before = text.find_last_of("\r\n", last);
    const std::size_t from = before == std::string_view::npos ? 0 : before + 1;
    return text.substr(from, last + 1 - from);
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
