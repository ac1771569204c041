// The three console commands of the GPRS test, as templates: words separated by blanks, with
// %ENTRY% standing for the dial-up entry and %ADDR% for the ping address.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "gprs/process_runner.h"

namespace modemdiag {

// The dial-up entry is a pppd peer of this name (/etc/ppp/peers/zolvgprs).
inline constexpr std::string_view kDialupEntry = "zolvgprs";

struct GprsCommands {
    // updetach: pppd returns once the link is up or has failed, and the link stays up.
    std::string dial = "pppd call %ENTRY% updetach";
    std::string ping = "ping -c 4 %ADDR%";
    std::string hangup = "poff %ENTRY%";
    std::chrono::milliseconds dial_time_bound = std::chrono::seconds{120};
};

// The templates of MODEMDIAG_DIAL_CMD, MODEMDIAG_PING_CMD and MODEMDIAG_HANGUP_CMD where they are
// set and not empty, ours otherwise. `lookup` reads one variable, null when unset.
GprsCommands GprsCommandsFromEnvironment(const std::function<const char*(const char*)>& lookup =
                                             [](const char* name) { return std::getenv(name); });

// The argument vector of a template: each placeholder is replaced inside its own word, so a
// value never adds or splits an argument.
CommandArgs ExpandCommand(std::string_view command_template, std::string_view entry,
                          std::string_view address = {});

}  // namespace modemdiag
