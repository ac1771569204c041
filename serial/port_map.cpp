/*
 * Parses "COMn=device" text into a PortMap's explicit entries and maps a COM number to a device:
 * an explicit entry is checked first, then the discovered list, whose first item is COM1.
 */
#include "serial/port_map.h"

#include <charconv>

namespace modemdiag {

bool PortMap::AddEntry(std::string_view entry) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos || entry.substr(0, 3) != "COM") return false;
    const std::string_view number = entry.substr(3, equals - 3);
    int port = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), port);
    // Every character between "COM" and '=' must be a digit, so "COM3x=a" and "COM=a" fail; a
    // later entry for a number replaces the earlier one.
    if (ec != std::errc{} || end != number.data() + number.size() || port < 1 || port > 30) {
        return false;
    }
    const std::string_view device = entry.substr(equals + 1);
    if (device.empty()) return false;
    explicit_[port] = std::string(device);
    return true;
}

bool PortMap::AddEntries(std::string_view entries) {
    bool all_good = true;
    while (!entries.empty()) {
        const auto semicolon = entries.find(';');
        const std::string_view entry = entries.substr(0, semicolon);
        // Empty pieces, as in "COM1=a;;COM2=b" or a trailing ';', are skipped and not counted as
        // bad; a bad entry does not stop the ones after it.
        if (!entry.empty() && !AddEntry(entry)) all_good = false;
        if (semicolon == std::string_view::npos) break;
        entries.remove_prefix(semicolon + 1);
    }
    return all_good;
}

std::string PortMap::DeviceFor(int port) const {
    if (const auto it = explicit_.find(port); it != explicit_.end()) return it->second;
    // discovered_[0] is COM1, so port 2 reads index 1.
    if (port >= 1 && static_cast<std::size_t>(port) <= discovered_.size()) {
        return discovered_[static_cast<std::size_t>(port) - 1];
    }
    return {};
}

}  // namespace modemdiag
