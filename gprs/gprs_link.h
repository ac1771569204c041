// What the GPRS test knows of the dial-up link between its steps, and how each ping ended.
#pragma once

#include <optional>
#include <string>

#include "gprs/process_runner.h"

namespace modemdiag {

struct GprsLink {
    // The interface pppd brought up ("ppp0"); the ping is bound to it. Empty: none named.
    std::string interface_name;
    // Hang-ups judged failed so far; after the last try the run goes on regardless.
    int hangup_tries = 0;
    // The dial-up brought the link up and no hang-up has been started since: whatever ends the
    // run before its GPRS hang-up must take the link down.
    bool up = false;
};

// A hang-up that fails is tried this many times in all before the run goes on.
inline constexpr int kHangupTries = 2;

// A ping the GPRS test judged. Its output goes to the log; how it ended is kept here alone, as
// the runner's exit line is no output of ping.
struct JudgedPing {
    std::string address;
    // None: still running when judged, or never sent (an address ping cannot take, or no
    // interface to send it over).
    std::optional<CommandExit> exit;
    bool operator==(const JudgedPing&) const = default;
};

}  // namespace modemdiag
