#include "gprs/gprs_verdicts.h"

#include <array>

namespace modemdiag {

namespace {

bool ContainsAny(std::string_view text, const auto& phrases) {
    for (std::string_view phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos) return true;
    }
    return false;
}

// pppd prints the addresses once IPCP is up ("local  IP address 10.64.1.2"); the other is the
// Windows dialler's, kept for a substituted dial command that still says it.
constexpr std::array<std::string_view, 2> kLinkUp = {"local  IP address",
                                                     "Successfully connected to"};

// No answer at all, whatever the exit status says; ", 0 received" and not "0 received", which
// "10 received" also holds.
constexpr std::array<std::string_view, 10> kNoReply = {
    "Ping request could not find",
    "Destination specified is invalid.",
    "Received = 0, Lost = 4",
    ", 0 received",
    ", 0 packets received",
    "100% packet loss",
    "unknown host",
    "Name or service not known",
    "Temporary failure in name resolution",
    kNotPinged,
};

// An answer, shown while ping is still running or after it was killed.
constexpr std::array<std::string_view, 1> kAnswer = {"bytes from"};

// pppd's own hang-up tool finds nothing to hang up when the link is already down.
constexpr std::array<std::string_view, 2> kNoLinkLeft = {"Command completed successfully.",
                                                         "No pppd is running"};

}  // namespace

bool DialSucceeded(CommandEnd end, int exit_code, std::string_view output) {
    // Ended by our bound or by a signal, pppd has taken the link down with it.
    if (end != CommandEnd::kExited) return false;
    return exit_code == 0 || ContainsAny(output, kLinkUp);
}

bool PingGotReply(std::string_view output) {
    if (ContainsAny(output, kNoReply)) return false;
    if (const auto status = RecordedExitStatus(output)) return *status == 0;
    return ContainsAny(output, kAnswer);
}

bool HangupSucceeded(std::string_view output) {
    if (ContainsAny(output, kNoLinkLeft)) return true;
    const auto status = RecordedExitStatus(output);
    return status && *status == 0;
}

}  // namespace modemdiag
