/*
 * Builds the argument vectors of the GPRS test's console commands from templates.
 * GprsCommandsFromEnvironment takes the templates from environment variables. UseShippedDialEntry
 * and UseLineUnit then adjust the dial and hang-up templates. ExpandCommand splits a template at
 * blanks and tabs and replaces the placeholders inside each word.
 */
#include "gprs/gprs_commands.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace modemdiag {

namespace {

constexpr std::string_view kBlanks = " \t";

// Scans from left to right. Where a placeholder name matches, its value is appended and the name
// is skipped; otherwise one character is copied. Values are never rescanned, so a value that holds
// "%ADDR%" stays as it is. Example: "-I%IFACE%x" with ppp0 gives "-Ippp0x".
std::string ReplacePlaceholders(std::string_view word, const CommandValues& values) {
    const std::pair<std::string_view, std::string_view> placeholders[] = {
        {"%ENTRY%", values.entry},          {"%ADDR%", values.address},
        {"%IFACE%", values.interface_name}, {"%DEVICE%", values.device},
        {"%BAUD%", values.baud_rate},       {"%OPTIONS%", values.options_file},
        {"%PEER%", values.peer_file},
    };
    std::string text;
    while (!word.empty()) {
        bool replaced = false;
        for (const auto& [name, value] : placeholders) {
            if (word.starts_with(name)) {
                text += value;
                word.remove_prefix(name.size());
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            text += word.front();
            word.remove_prefix(1);
        }
    }
    return text;
}

}  // namespace

GprsCommands GprsCommandsFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    GprsCommands commands;
    const auto take = [&](const char* name, std::string& command_template) {
        const char* value = lookup(name);
        // A variable that is unset, empty or made only of blanks and tabs leaves the default
        // template.
        if (value != nullptr &&
            std::string_view(value).find_first_not_of(kBlanks) != std::string_view::npos) {
            command_template = value;
        }
    };
    take("MODEMDIAG_DIAL_CMD", commands.dial);
    take("MODEMDIAG_PING_CMD", commands.ping);
    take("MODEMDIAG_HANGUP_CMD", commands.hangup);
    return commands;
}

void UseShippedDialEntry(GprsCommands& commands, const std::string& folder,
                         const std::string& installed_peers) {
    const std::string entry(kDialupEntry);
    std::error_code ignored;
    // An operator's own dial template or an installed peer file keeps the dial unchanged. An error
    // from exists counts as not found.
    if (commands.dial != GprsCommands{}.dial ||
        std::filesystem::exists(installed_peers + "/" + entry, ignored)) {
        return;
    }
    const std::string peer = folder + "/ppp/peers/" + entry;
    const std::string chat = folder + "/ppp/chatscripts/" + entry;
    if (!std::filesystem::exists(peer, ignored) || !std::filesystem::exists(chat, ignored)) return;
    // The shipped peer is named by its full path with "file" rather than "call".
    commands.dial = "pppd file %PEER% %DEVICE% %BAUD% updetach file %OPTIONS%";
    commands.peer_file = peer;
    commands.chat_script = chat;
}

CommandArgs ExpandCommand(std::string_view command_template, std::string_view entry,
                          std::string_view address) {
    return ExpandCommand(command_template, CommandValues{.entry = entry, .address = address});
}

CommandArgs ExpandCommand(std::string_view command_template, const CommandValues& values) {
    CommandArgs args;
    // Each pass skips leading blanks, takes the word up to the next blank and expands it. A
    // template of blanks alone gives no arguments. "ping  -c 4" gives ping, -c and 4.
    while (true) {
        const auto start = command_template.find_first_not_of(kBlanks);
        if (start == std::string_view::npos) return args;
        command_template.remove_prefix(start);
        const auto end = command_template.find_first_of(kBlanks);
        args.push_back(ReplacePlaceholders(command_template.substr(0, end), values));
        if (end == std::string_view::npos) return args;
        command_template.remove_prefix(end);
    }
}

}  // namespace modemdiag

namespace modemdiag {

namespace {

std::string ReplacedUnit(std::string text, const std::string& unit) {
    // The search resumes after the inserted number, so the inserted number is never rescanned.
    for (auto at = text.find("%UNIT%"); at != std::string::npos; at = text.find("%UNIT%", at)) {
        text.replace(at, 6, unit);
        at += unit.size();
    }
    return text;
}

// The program a template runs, without its folder: "pppd", "gprs-dial".
std::string_view ProgramOf(std::string_view command_template) {
    const auto start = command_template.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return {};
    command_template.remove_prefix(start);
    command_template = command_template.substr(0, command_template.find_first_of(kBlanks));
    const auto slash = command_template.rfind('/');
    return slash == std::string_view::npos ? command_template : command_template.substr(slash + 1);
}

}  // namespace

void UseLineUnit(GprsCommands& commands, int unit) {
    const std::string number = std::to_string(unit);
    const std::string link = std::string(kDialupEntry) + "-" + number;
    // Only a dial template without %UNIT% that runs pppd or gprs-dial gets its own unit. The
    // hang-up is replaced only while it is still the default. For unit 1 this appends " unit 1
    // linkname zolvgprs-1".
    const bool ours =
        commands.dial.find("%UNIT%") == std::string::npos &&
        (ProgramOf(commands.dial) == "pppd" || ProgramOf(commands.dial) == "gprs-dial");
    if (ours) commands.dial += " unit " + number + " linkname " + link;
    if (ours && commands.hangup == GprsCommands{}.hangup) {
        commands.hangup = "pkill -F /run/ppp-" + link + ".pid";
    }
    // %UNIT% is then replaced in all three templates, the operator's included.
    for (std::string* command : {&commands.dial, &commands.ping, &commands.hangup}) {
        *command = ReplacedUnit(*command, number);
    }
}

}  // namespace modemdiag
