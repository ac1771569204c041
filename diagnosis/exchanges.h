// What the modem sent, cut into exchanges: the echo of each command line and what followed it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::diagnosis {

// One exchange, as views into the received stream it was cut from.
struct Exchange {
    std::string_view
        command;              // the echoed command line without its CR; empty before the first echo
    std::string_view echo;    // the echo as received, its CR included
    std::string_view answer;  // everything after the echo up to the next one
};

// Cuts a received stream at every echoed command line: "AT" (in either case), not inside a word,
// up to a CR that no LF follows. Bytes before the first echo form an exchange with no command.
// Each exchange goes to `visit` in order, none is kept: a flooded log holds millions of them.
// Joining echo and answer of every exchange gives the stream back byte for byte.
void ForEachExchange(std::string_view received,
                     const std::function<void(const Exchange& exchange)>& visit);

// The answer to the last exchange whose command is `command`; nothing when it was never echoed.
std::optional<std::string_view> LastAnswerTo(std::string_view received, std::string_view command);

// The lines of a text, cut at CR LF, LF or a lone CR, empty ones left out.
std::vector<std::string> Lines(std::string_view text);
// The first and the last of those lines; empty when there is none.
std::string_view FirstLine(std::string_view text);
std::string_view LastLine(std::string_view text);

// The number after "+CME ERROR: " or "+CMS ERROR: " (`prefix`) in `text`, the last one given;
// nothing when there is none. A text form ("+CME ERROR: SIM failure") is returned in `text_form`.
std::optional<int> LastErrorNumber(std::string_view text, std::string_view prefix,
                                   std::string* text_form = nullptr);

}  // namespace modemdiag::diagnosis
