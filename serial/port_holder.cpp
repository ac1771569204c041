/*
 * These helpers find why a serial device cannot be used: missing permission, a device that is no
 * terminal, or another process holding it through a lock file or an open descriptor.
 * ModemManagerWarning adds a separate notice. PortProblem runs the checks in order and returns the
 * first text that applies, or an empty string.
 */
#include "serial/port_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace modemdiag {

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // At most 256 bytes are read. A missing file reads 0 bytes, giving an empty string.
    std::string text(256, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

std::string ProcessName(pid_t pid, const std::string& proc = "/proc") {
    std::string name = ReadSmallFile(proc + "/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
    return name;
}

// Alive, or alive and another user's (EPERM): either way it holds what it locked.
bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

pid_t LockFilePid(const std::string& text) {
    // A binary pid is below 2^22 (the kernel's largest pid_max), so its last byte is NUL: a text
    // pid ends in a digit or the line's end, never in NUL. Its first bytes may look like a digit
    // followed by a blank or a line end ('1', ' ' for 8241), which must not read as pid 1.
    if (text.size() == sizeof(int) && text.back() == '\0') {
        // The four bytes are read as an int in the machine's byte order.
        int binary = 0;
        std::memcpy(&binary, text.data(), sizeof binary);
        return binary;
    }
    // Leading blanks are skipped and the digits read up to the first non-digit, so "   4242\n"
    // gives 4242. With no digits the result is 0, which Alive rejects.
    std::size_t at = text.find_first_not_of(' ');
    long long pid = 0;
    bool digits = false;
    while (at != std::string::npos && at < text.size() && text[at] >= '0' && text[at] <= '9' &&
           pid < 1'000'000'000) {
        pid = pid * 10 + (text[at++] - '0');
        digits = true;
    }
    return digits ? static_cast<pid_t>(pid) : 0;
}

std::string HolderText(const PortHolder& holder) {
    if (holder.name.empty()) return "process " + std::to_string(holder.pid);
    return holder.name + " (" + std::to_string(holder.pid) + ")";
}

std::vector<std::string> LockNames(const std::string& device) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    const std::string path = (error ? std::filesystem::path(device) : real).string();
    // "/dev/pts/3" gives both "LCK..3" and "LCK..pts_3". For "/dev/ttyUSB0" both forms are
    // "LCK..ttyUSB0", so only one name is kept.
    std::vector<std::string> names = {"LCK.." + std::filesystem::path(path).filename().string()};
    std::string qt_name = path.starts_with("/dev/") ? path.substr(5) : path;
    std::replace(qt_name.begin(), qt_name.end(), '/', '_');
    if ("LCK.." + qt_name != names.front()) names.push_back("LCK.." + qt_name);
    return names;
}

std::optional<PortHolder> LiveLock(const std::string& device, const std::string& lock_dir) {
    for (const std::string& name : LockNames(device)) {
        // The first lock whose pid is alive names the holder. A missing lock file reads as pid 0
        // and is skipped.
        const pid_t pid = LockFilePid(ReadSmallFile(lock_dir + "/" + name));
        if (Alive(pid)) return PortHolder{ProcessName(pid), pid};
    }
    return std::nullopt;
}

std::optional<PortHolder> OpenedBy(const std::string& device, const std::string& proc) {
    struct stat wanted {};
    // Devices are matched by device number, so any name of the device finds its holders.
    if (::stat(device.c_str(), &wanted) != 0 || !S_ISCHR(wanted.st_mode)) return std::nullopt;
    DIR* processes = ::opendir(proc.c_str());
    if (processes == nullptr) return std::nullopt;
    std::optional<PortHolder> found;
    const pid_t self = ::getpid();
    while (!found) {
        const dirent* entry = ::readdir(processes);
        if (entry == nullptr) break;
        const std::string pid_text = entry->d_name;
        // Entries of /proc that are not all digits are skipped.
        if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
        // The own process is skipped, so its own descriptors never report it as the holder.
        if (pid == self) continue;
        const std::string fd_dir = proc + "/" + pid_text + "/fd";
        DIR* fds = ::opendir(fd_dir.c_str());
        if (fds == nullptr) continue;  // another user's, without privilege
        while (const dirent* fd = ::readdir(fds)) {
            struct stat held {};
            if (fd->d_name[0] == '.') continue;
            // stat follows the fd link to the opened file, and only a character device with the
            // same rdev matches.
            if (::stat((fd_dir + "/" + fd->d_name).c_str(), &held) == 0 && S_ISCHR(held.st_mode) &&
                held.st_rdev == wanted.st_rdev) {
                found = PortHolder{ProcessName(pid, proc), pid};
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return found;
}

std::string ModemManagerWarning(const std::string& device, const std::string& proc,
                                const std::string& udev_data) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    if (error) return {};
    const std::string name = real.filename().string();
    // Only ttyUSB and ttyACM devices get the warning.
    if (!name.starts_with("ttyUSB") && !name.starts_with("ttyACM")) return {};
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return {};
    // udev's data file is named c<major>:<minor>, for example c188:0.
    const std::string entry = ReadSmallFile(udev_data + "/c" + std::to_string(major(info.st_rdev)) +
                                            ":" + std::to_string(minor(info.st_rdev)));
    // A device marked ID_MM_DEVICE_IGNORE=1 gets no warning.
    if (entry.find("ID_MM_DEVICE_IGNORE=1") != std::string::npos) return {};
    bool running = false;
    DIR* processes = ::opendir(proc.c_str());
    if (processes == nullptr) return {};
    while (const dirent* process = ::readdir(processes)) {
        const std::string pid = process->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // This looks for any process whose comm is "ModemManager".
        if (ProcessName(static_cast<pid_t>(std::stol(pid)), proc) == "ModemManager") {
            running = true;
            break;
        }
    }
    ::closedir(processes);
    if (!running) return {};
    return "ModemManager is running and may open and probe " + device +
           " for some seconds after it is plugged in, which breaks a test started then. To make "
           "it leave the modem alone, install the udev rule shipped with modemdiag (see the user "
           "guide, \"ModemManager\").";
}

std::string PortProblem(const std::string& device, const std::string& lock_dir) {
    struct stat info {};
    // An empty name, a simulator name or a path that does not exist gives no problem text.
    if (device.empty() || device.starts_with("sim:") || ::stat(device.c_str(), &info) != 0) {
        return {};
    }
    if (!S_ISCHR(info.st_mode)) return kNotSerialText;
    // Opening without waiting for carrier and without becoming the controlling terminal changes
    // nothing of the line.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Refused permission is reported at once; other open failures fall through to the holder
    // checks.
    if (fd < 0 && (errno == EACCES || errno == EPERM)) return kNoPermissionText;
    if (fd >= 0) {
        const bool terminal = ::isatty(fd) != 0;
        ::close(fd);
        // A device that opens but is no terminal is reported as not serial.
        if (!terminal) return kNotSerialText;
    }
    // Lock files are checked before the slower scan of every process's descriptors.
    if (const auto holder = LiveLock(device, lock_dir)) return kHeldByText + HolderText(*holder);
    if (const auto holder = OpenedBy(device)) return kHeldByText + HolderText(*holder);
    return {};
}

}  // namespace modemdiag
