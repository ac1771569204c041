// How the GPRS test reads the outcome of its three commands.
#pragma once

#include <string_view>

#include "gprs/process_runner.h"

namespace modemdiag {

// The first words of a ping result file that the program writes itself when it pings nothing.
inline constexpr std::string_view kNotPinged = "No ping: ";

// The link is up: the dial command exited by itself, with 0 or having reported the link.
bool DialSucceeded(CommandEnd end, int exit_code, std::string_view output);
// The ping result file shows an answer; `output` ends with the exit line once ping has ended.
bool PingGotReply(std::string_view output);
// The hang-up result file shows that no link is left.
bool HangupSucceeded(std::string_view output);

}  // namespace modemdiag
