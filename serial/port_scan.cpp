/*
 * Lists the machine's serial devices by their names in /dev, and combines them with the explicit
 * COM entries from MODEMDIAG_PORTS and --map into a PortMap. ScanSerialDevices groups names by
 * prefix and sorts each group by its number. It keeps a ttyS name only when the UART check finds
 * hardware behind it. BuildPortMap adds every explicit entry first, then passes the scanned list
 * to NumberNewDevices.
 */
#include "serial/port_scan.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "serial/port_directory.h"

namespace modemdiag {

namespace {

struct Group {
    std::string_view prefix;
    bool needs_uart;
};
// The array's order is the order of the scan's result; needs_uart marks the one group whose names
// exist in /dev whether or not hardware stands behind them.
constexpr std::array kGroups = {Group{"ttyUSB", false}, Group{"ttyACM", false},
                                Group{"ttyS", true}};

// The number after `prefix` when `name` is the prefix and digits only ("ttyS12"); -1 otherwise,
// so that "ttySAC0" or "ttyUSB" are no members of their look-alike groups.
long long NumberAfter(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
    const std::string_view digits = name.substr(prefix.size());
    // Ten digits or more are refused, which keeps the number below 10^9.
    if (digits.size() > 9) return -1;
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

}  // namespace

bool UartPresent(const std::string& device_path) {
    // Opening without waiting for carrier; a ttyS without a UART usually refuses to open at all.
    const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    serial_struct info{};
    // The device counts as a UART only if the ioctl succeeds and the type is not PORT_UNKNOWN; the
    // descriptor is closed whatever the answer.
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

std::vector<std::string> ScanSerialDevices(const std::string& dev_dir, const UartCheck& has_uart) {
    std::vector<std::vector<std::pair<long long, std::string>>> found(kGroups.size());
    std::error_code error;
    // An unreadable folder sets error at construction, so the loop never runs; an error midway
    // stops the loop and keeps what was already found.
    for (std::filesystem::directory_iterator it(dev_dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        for (std::size_t g = 0; g < kGroups.size(); ++g) {
            const long long number = NumberAfter(name, kGroups[g].prefix);
            if (number >= 0) found[g].emplace_back(number, name);
        }
    }
    std::vector<std::string> devices;
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10; the UART check runs after
        // sorting and only for ttyS devices.
        std::sort(found[g].begin(), found[g].end());
        for (const auto& [number, name] : found[g]) {
            const std::string path = dev_dir + "/" + name;
            if (kGroups[g].needs_uart && !has_uart(path)) continue;
            devices.push_back(path);
        }
    }
    return devices;
}

BuiltPortMap BuildPortMap(const std::vector<std::string>& map_options, const char* env_value,
                          const std::vector<std::string>& scanned) {
    BuiltPortMap built;
    PortMap& ports = built.ports;
    auto add = [&](std::string_view source, std::string_view entry) {
        if (!ports.AddEntry(entry)) {
            built.bad_entries.push_back(std::string(source) + ": " + std::string(entry));
        }
    };
    // The environment's entries go in before the --map options, so for the same number an option
    // replaces the environment's device. Empty pieces of the variable are skipped, but an empty
    // --map option is reported as bad.
    if (env_value != nullptr) {
        for (const std::string_view entry : Split(env_value, ';')) {
            if (!entry.empty()) add("MODEMDIAG_PORTS", entry);
        }
    }
    for (const std::string& entry : map_options) add("--map", entry);

    // This runs after all explicit entries are in, so the scanned devices are numbered against the
    // final explicit map.
    NumberNewDevices(ports, scanned);
    return built;
}

}  // namespace modemdiag
