#include "gprs/gprs_verdicts.h"

#include <array>
#include <cerrno>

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

// poff finds nothing to hang up when the link is already down, or when the pppd that runs is
// another provider's: either way no link of ours is up.
constexpr std::array<std::string_view, 3> kNoLinkLeft = {
    "Command completed successfully.", "No pppd is running", "I could not find a pppd process"};

// pppd run by a user it does not accept: Debian lets the dip group run it.
constexpr std::array<std::string_view, 4> kNotAllowed = {
    "must be root to run", "not setuid-root", "You need to be root", "pppd: Permission denied"};
// The kernel has no PPP: /dev/ppp is missing or the module cannot be loaded.
constexpr std::array<std::string_view, 3> kNoKernelPpp = {
    "lacks kernel support for PPP", "/dev/ppp: No such file", "Couldn't open the /dev/ppp device"};

constexpr std::string_view kJoinDip =
    "Only members of the dip group may run pppd: an administrator adds you with \"adduser "
    "USER dip\", then log out and in again.";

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

std::string DialInterface(std::string_view output) {
    static constexpr std::string_view kUsing = "Using interface ";
    const auto at = output.find(kUsing);
    if (at == std::string_view::npos) return {};
    std::string name;
    for (const char c : output.substr(at + kUsing.size())) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!allowed) break;
        name += c;
    }
    // An interface name is at most 15 bytes; one that starts with "-" would be an option of ping.
    if (name.empty() || name.size() > 15 || name.front() == '-') return {};
    return name;
}

std::string DialFailureReason(CommandEnd end, int error_number, std::string_view output) {
    if (end == CommandEnd::kNotStarted) {
        if (error_number == EACCES) return std::string(kJoinDip);
        return "The dial-up command (pppd) was not found: install the ppp package.";
    }
    if (ContainsAny(output, kNotAllowed)) return std::string(kJoinDip);
    if (ContainsAny(output, kNoKernelPpp)) {
        return "This system has no kernel support for PPP (/dev/ppp is missing): an "
               "administrator loads it with \"modprobe ppp_generic\".";
    }
    if (end == CommandEnd::kStopped) return "The dial-up was stopped.";
    if (end == CommandEnd::kTimedOut) return "The dial-up did not end in time and was stopped.";
    return {};
}

bool HangupSucceeded(std::string_view output) {
    if (ContainsAny(output, kNoLinkLeft)) return true;
    const auto status = RecordedExitStatus(output);
    return status && *status == 0;
}

}  // namespace modemdiag
