#include "gprs/gprs_commands.h"

#include <cstdlib>

namespace modemdiag {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string ReplacePlaceholders(std::string_view word, std::string_view entry,
                                std::string_view address) {
    static constexpr std::string_view kEntry = "%ENTRY%";
    static constexpr std::string_view kAddress = "%ADDR%";
    std::string text;
    while (!word.empty()) {
        if (word.starts_with(kEntry)) {
            text += entry;
            word.remove_prefix(kEntry.size());
        } else if (word.starts_with(kAddress)) {
            text += address;
            word.remove_prefix(kAddress.size());
        } else {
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

CommandArgs ExpandCommand(std::string_view command_template, std::string_view entry,
                          std::string_view address) {
    CommandArgs args;
    while (true) {
        const auto start = command_template.find_first_not_of(kBlanks);
        if (start == std::string_view::npos) return args;
        command_template.remove_prefix(start);
        const auto end = command_template.find_first_of(kBlanks);
        args.push_back(ReplacePlaceholders(command_template.substr(0, end), entry, address));
        if (end == std::string_view::npos) return args;
        command_template.remove_prefix(end);
    }
}

}  // namespace modemdiag
