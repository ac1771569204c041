// How the GPRS test reads the outcome of its three commands.
#pragma once

#include <string>
#include <string_view>

#include "gprs/process_runner.h"

namespace modemdiag {

// The first words of a ping result file that the program writes itself when it pings nothing.
inline constexpr std::string_view kNotPinged = "No ping: ";

// The link is up: the dial command exited by itself, with 0 or having reported the link.
bool DialSucceeded(CommandEnd end, int exit_code, std::string_view output);
// The ping result file shows an answer; `output` ends with the exit line once ping has ended.
bool PingGotReply(std::string_view output);
// The hang-up result file shows that no link is left: hung up now, or none up to hang up.
bool HangupSucceeded(std::string_view output);

// The interface the dial-up brought up, from pppd's "Using interface ppp0"; empty when the
// output names none, or names something that is no interface name.
std::string DialInterface(std::string_view output);

// Why the dial-up failed, in the operator's words, where the runner or pppd said so: not run
// (no such program, no permission), pppd's own refusals (not in the dip group, no kernel
// support), stopped, or past its time bound. Empty when the output tells it all.
std::string DialFailureReason(CommandEnd end, int error_number, std::string_view output);

}  // namespace modemdiag
