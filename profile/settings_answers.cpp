/*
 * Turns a log's settings section into answers per command using the diagnosis exchange parser,
 * tells when the section holds no echo at all, and builds the modem's identity from the +CGMI and
 * +CGMM answers and the run's firmware. Answer lines are trimmed on the right, so trailing blanks
 * never count as a difference against a profile.
 */
#include "profile/settings_answers.h"

#include "base/bounded_log.h"
#include "diagnosis/exchanges.h"

namespace modemdiag::profile {

namespace {

// The section without the line that says what a flood left out: that line is the program's.
std::string_view WithoutNotKeptLine(std::string_view settings_log) {
    if (!NotKeptAtEnd(settings_log)) return settings_log;
    // If the marker is not found, rfind gives npos and the whole section is kept.
    return settings_log.substr(0, settings_log.rfind("\r\n[... "));
}

std::string TrimmedRight(std::string_view text) {
    // Only blanks and tabs are trimmed, and a text made only of them becomes empty.
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(last == std::string_view::npos ? std::string_view{}
                                                      : text.substr(0, last + 1));
}

// The first line of the last answer to `command`.
std::string FirstAnswerLine(std::string_view settings_log, std::string_view command) {
    const auto answer = diagnosis::LastAnswerTo(settings_log, command);
    return answer ? TrimmedRight(diagnosis::FirstLine(*answer)) : std::string();
}

}  // namespace

std::vector<SettingsAnswer> SettingsAnswers(std::string_view settings_log) {
    std::vector<SettingsAnswer> answers;
    diagnosis::ForEachExchange(
        WithoutNotKeptLine(settings_log), [&](const diagnosis::Exchange& exchange) {
            // An exchange with no echo is text that came before the first echo, and it is left
            // out.
            if (exchange.echo.empty()) return;
            SettingsAnswer answer{std::string(exchange.command), {}};
            for (const std::string& line : diagnosis::Lines(exchange.answer)) {
                answer.lines.push_back(TrimmedRight(line));
            }
            // A command asked again replaces its lines in place, so it keeps the position where it
            // was first asked.
            for (SettingsAnswer& known : answers) {
                if (known.command == answer.command) {
                    known.lines = std::move(answer.lines);
                    return;
                }
            }
            answers.push_back(std::move(answer));
        });
    return answers;
}

bool UnechoedSettings(std::string_view settings_log) {
    bool echoed = false;
    diagnosis::ForEachExchange(settings_log, [&](const diagnosis::Exchange& exchange) {
        if (!exchange.echo.empty()) echoed = true;
    });
    // An empty section has no lines, so it is not reported as unechoed.
    return !echoed && !diagnosis::Lines(settings_log).empty();
}

ModemIdentity IdentityOf(const RunRecord& record) {
    // A missing +CGMI or +CGMM answer leaves that field empty, and an empty field is skipped when
    // profiles are fitted.
    return {FirstAnswerLine(record.settings_log, "AT+CGMI"),
            FirstAnswerLine(record.settings_log, "AT+CGMM"), TrimmedRight(record.firmware)};
}

}  // namespace modemdiag::profile
