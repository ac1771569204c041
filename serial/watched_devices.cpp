/*
 * Finds the serial devices to watch by scanning directories and giving each device a path and an
 * identity string. DevicesIn lists a folder's entries in name order and keeps those that lead to a
 * character device. WatchedSerialDevices takes the by-id links first and resolves each one to its
 * real node. It then adds the ttyUSB and ttyACM nodes that no link resolves to, so a modem that
 * has a link appears once, under its link.
 */
#include "serial/watched_devices.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace modemdiag {

namespace {

// The path's identity when it leads to a character device: the entry's inode and change time
// (a link made again is a new entry) and the device's number. Empty when it leads to none.
std::string IdentityOf(const std::string& path) {
    struct stat entry {
    }, device{};
    // lstat reads the entry itself, the link in a by-id folder, while stat follows it to the
    // device. A dangling link fails stat and so gives an empty identity.
    if (::lstat(path.c_str(), &entry) != 0 || ::stat(path.c_str(), &device) != 0 ||
        !S_ISCHR(device.st_mode)) {
        return {};
    }
    // Example: inode 12, change time 5 s and 250 ns, and device number 1025 give "12:5.250:1025".
    return std::to_string(entry.st_ino) + ":" + std::to_string(entry.st_ctim.tv_sec) + "." +
           std::to_string(entry.st_ctim.tv_nsec) + ":" + std::to_string(device.st_rdev);
}

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    // readdir returns entries in no fixed order; sorting makes the result depend only on the
    // names.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<SeenDevice> DevicesIn(const std::string& dir) {
    std::vector<SeenDevice> devices;
    for (const std::string& name : NamesIn(dir)) {
        const std::string path = dir + "/" + name;
        std::string identity = IdentityOf(path);
        if (!identity.empty()) devices.push_back({path, std::move(identity)});
    }
    return devices;
}

std::vector<SeenDevice> WatchedSerialDevices(const std::string& dev_dir) {
    std::vector<SeenDevice> devices = DevicesIn(dev_dir + "/serial/by-id");
    std::set<std::string> linked;
    for (const SeenDevice& device : devices) {
        std::error_code ignored;
        // When canonical fails it returns an empty path, which matches no node path below.
        linked.insert(std::filesystem::canonical(device.path, ignored).string());
    }
    for (const std::string& name : NamesIn(dev_dir)) {
        if (!name.starts_with("ttyUSB") && !name.starts_with("ttyACM")) continue;
        const std::string path = dev_dir + "/" + name;
        // The match is on strings, so a node is skipped only when dev_dir + "/" + name spells the
        // link's canonical target exactly.
        if (linked.contains(path)) continue;
        std::string identity = IdentityOf(path);
        if (!identity.empty()) devices.push_back({path, std::move(identity)});
    }
    return devices;
}

}  // namespace modemdiag
