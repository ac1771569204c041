// Why a serial device cannot be used, in the operator's words: which program holds it, a missing
// permission, or a device that is no serial port at all.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace modemdiag {

struct PortHolder {
    std::string name;  // the process's name, as ps shows it; empty when the system hides it
    pid_t pid = 0;
};

// "minicom (1234)", or "process 1234" where the name cannot be read.
std::string HolderText(const PortHolder& holder);

// The names a lock on `device` may have on Linux: LCK.. and the device's own name (uucp,
// minicom), and for a device in a sub-folder of /dev also its path there with '_' for '/' (Qt):
// {"LCK..3", "LCK..pts_3"} for /dev/pts/3. Links are followed first.
std::vector<std::string> LockNames(const std::string& device);

// The pid a lock file names: ASCII digits after blanks on its first line, or four bytes of
// binary pid (a four-byte file that ends in NUL); 0 when it names none.
pid_t LockFilePid(const std::string& text);

// The holder of a live lock on `device` in `lock_dir`, under any of its LockNames: a file whose
// first line is the holder's pid in ASCII (padded to ten characters in the uucp format; Qt's
// lock adds more lines) or, in the oldest format, four bytes of binary pid. A lock whose process
// is gone is no lock.
std::optional<PortHolder> LiveLock(const std::string& device,
                                   const std::string& lock_dir = "/var/lock");

// A process other than this one with `device` open, found through /proc; none where /proc does
// not show it (another user's processes, without privilege).
std::optional<PortHolder> OpenedBy(const std::string& device, const std::string& proc = "/proc");

// What the operator should read where `device` fails to open or to answer; empty when nothing is
// known against it. Checked in this order: not there (empty), not a serial port, no
// permission, held by a lock or by an open.
std::string PortProblem(const std::string& device, const std::string& lock_dir = "/var/lock");

// A warning when ModemManager runs and `device` is a USB modem it manages (no
// ID_MM_DEVICE_IGNORE in its udev entry): it opens and probes such a modem for some seconds after
// it appears, which breaks a test started then. Empty otherwise.
std::string ModemManagerWarning(const std::string& device, const std::string& proc = "/proc",
                                const std::string& udev_data = "/run/udev/data");

inline constexpr const char* kJoinDialoutText =
    "join the dialout group (sudo adduser $USER dialout), then log out and in again";
inline constexpr const char* kNoPermissionText =
    "no permission: join the dialout group (sudo adduser $USER dialout), then log out and in "
    "again";
inline constexpr const char* kNotSerialText = "not a serial port";
// The first words of what is known against a device another program holds.
inline constexpr const char* kHeldByText = "held by ";

}  // namespace modemdiag
