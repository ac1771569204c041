// The three console commands of the GPRS test, as templates: words separated by blanks, with
// placeholders for the values the run fills in (the dial-up entry, the DUT's device and line
// rate, the options file with the operator's credentials, the link's interface, the address).
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "gprs/process_runner.h"

namespace modemdiag {

// The dial-up entry is a pppd peer of this name (/etc/ppp/peers/zolvgprs), which runs the chat
// script of the same name (/etc/chatscripts/zolvgprs).
inline constexpr std::string_view kDialupEntry = "zolvgprs";

struct GprsCommands {
    // updetach: pppd returns once the link is up or has failed, and the link stays up. The
    // device and rate follow the entry so that they replace whatever the peer file names; the
    // credentials come in a file, never on the command line, where any user's ps would show them.
    std::string dial = "pppd call %ENTRY% %DEVICE% %BAUD% updetach file %OPTIONS%";
    // Bound to the link's interface: with a LAN beside it the default route is not the link.
    std::string ping = "ping -c 4 -I %IFACE% %ADDR%";
    std::string hangup = "poff %ENTRY%";
    std::chrono::milliseconds dial_time_bound = std::chrono::seconds{120};
    // The device behind a COM number, from the program's port map; empty when it is not known.
    std::function<std::string(int port)> device_of_port;
    // The shipped entry read from the build tree rather than /etc: the peer file (%PEER%) and the
    // chat script its dial-up runs. Empty when the installed entry is used.
    std::string peer_file;
    std::string chat_script;
};

// What the placeholders stand for: %ENTRY%, %ADDR%, %IFACE%, %DEVICE%, %BAUD%, %OPTIONS%,
// %PEER%.
struct CommandValues {
    std::string_view entry = kDialupEntry;
    std::string_view address;
    std::string_view interface_name;
    std::string_view device;
    std::string_view baud_rate;
    std::string_view options_file;
    std::string_view peer_file;
};

// The templates of MODEMDIAG_DIAL_CMD, MODEMDIAG_PING_CMD and MODEMDIAG_HANGUP_CMD where they are
// set and not empty, ours otherwise. `lookup` reads one variable, null when unset.
GprsCommands GprsCommandsFromEnvironment(const std::function<const char*(const char*)>& lookup =
                                             [](const char* name) { return std::getenv(name); });

// Where the entry is not installed (/etc/ppp/peers/zolvgprs) but `folder` holds the shipped one
// (ppp/peers/zolvgprs and ppp/chatscripts/zolvgprs, as the build tree does), the default dial
// reads that peer file and runs that chat script. A dial command of the operator's stays.
void UseShippedDialEntry(GprsCommands& commands, const std::string& folder,
                         const std::string& installed_peers = "/etc/ppp/peers");

// One DUT's commands in a line of several that dial at once: pppd (and the demo's stand-in) dials
// on its own unit (pppN) under a link name of its own, and the default hang-up ends that pppd
// alone by the pid file its link name gives it, where `poff` would end every link of the entry.
// An operator's own templates get %UNIT% replaced by the unit's number and are otherwise kept.
void UseLineUnit(GprsCommands& commands, int unit);

// The argument vector of a template: each placeholder is replaced inside its own word, so a
// value never adds or splits an argument.
CommandArgs ExpandCommand(std::string_view command_template, const CommandValues& values);
CommandArgs ExpandCommand(std::string_view command_template, std::string_view entry,
                          std::string_view address = {});

}  // namespace modemdiag
