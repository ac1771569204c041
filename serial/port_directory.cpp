/*
 * PortDirectory keeps the COM numbers of a PortMap current. Rescan gives devices that are new to
 * the scan the next free numbers, Present judges a port from stat alone, and ProblemOf defers to
 * the problem callback. The free functions compare devices by their canonical paths, so a link and
 * its target count as one device.
 */
#include "serial/port_directory.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <utility>

namespace modemdiag {

namespace {

constexpr int kLastComNumber = 30;

// One name for one device: links (the by-id names) resolved.
std::string SameDevice(const std::string& device) {
    // If canonical fails, for instance on a missing file, the name as given is used.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    return error ? device : real.string();
}

}  // namespace

std::string ByIdName(const std::string& device, const std::string& by_id_dir) {
    const std::string real = SameDevice(device);
    std::error_code error;
    // A directory error ends the loop, and an empty name is returned.
    for (std::filesystem::directory_iterator it(by_id_dir, error), end; !error && it != end;
         it.increment(error)) {
        if (SameDevice(it->path().string()) == real) return it->path().string();
    }
    return {};
}

void NumberNewDevices(PortMap& ports, const std::vector<std::string>& scanned) {
    std::set<std::string> named;
    std::set<int> taken;
    // This records the numbers already taken and the real paths they name.
    for (int n = 1; n <= kLastComNumber; ++n) {
        const std::string device = ports.DeviceFor(n);
        if (device.empty()) continue;
        taken.insert(n);
        named.insert(SameDevice(device));
    }
    // A device a number already names keeps only that number: two numbers for one device would
    // list it twice and fail the second open.
    int next = 1;
    // Devices already named, including a scanned name repeated, are skipped. If COM1 and COM3 are
    // taken, two new devices get COM2 and COM4.
    for (const std::string& device : scanned) {
        if (!named.insert(SameDevice(device)).second) continue;
        while (next <= kLastComNumber && taken.contains(next)) ++next;
        // Once all thirty numbers are taken, the remaining devices get none.
        if (next > kLastComNumber) break;
        ports.Set(next, device);
        taken.insert(next);
    }
}

int NumberForDevice(PortMap& ports, const std::string& device, int last_number) {
    const std::string same = SameDevice(device);
    int free = 0;
    // The first free number is only remembered, and a later match still wins. With COM1 empty and
    // COM2 naming the device, 2 is returned and nothing is set.
    for (int n = 1; n <= last_number; ++n) {
        const std::string named = ports.DeviceFor(n);
        if (named.empty()) {
            if (free == 0) free = n;
        } else if (SameDevice(named) == same) {
            return n;
        }
    }
    if (free != 0) ports.Set(free, device);
    return free;
}

PortDirectory::PortDirectory(PortMap& ports, Scan scan, Problem problem)
    : ports_(ports), scan_(std::move(scan)), problem_(std::move(problem)) {}

void PortDirectory::Rescan() {
    // The first call only clears fresh_. Later calls scan, unless there is no scan function.
    if (std::exchange(fresh_, false) || !scan_) return;
    NumberNewDevices(ports_, scan_());
}

std::optional<bool> PortDirectory::Present(int port) const {
    const std::string device = ports_.DeviceFor(port);
    if (device.empty()) return false;
    // Simulator devices are left to an open to judge.
    if (device.starts_with("sim:")) return std::nullopt;
    struct stat info {};
    // Present only means the path exists; the device is not opened.
    return ::stat(device.c_str(), &info) == 0;
}

std::string PortDirectory::ProblemOf(int port) const {
    const std::string device = ports_.DeviceFor(port);
    if (device.empty() || !problem_) return {};
    return problem_(device);
}

}  // namespace modemdiag
