// What the GPRS test knows of the dial-up link between its steps.
#pragma once

#include <string>

namespace modemdiag {

struct GprsLink {
    // The interface pppd brought up ("ppp0"); the ping is bound to it. Empty: none named.
    std::string interface_name;
    // Hang-ups judged failed so far; after the last try the run goes on regardless.
    int hangup_tries = 0;
};

// A hang-up that fails is tried this many times in all before the run goes on.
inline constexpr int kHangupTries = 2;

}  // namespace modemdiag
