/*
 * Learns a serial device's state, USB strings and ModemManager role from files alone, without
 * opening the device. SurveyPort stats the device and finds its sysfs folder through the
 * major:minor link. It rejects a device that is not a tty, then checks permission, a live lock and
 * other openers, in that order. It then reads the USB strings from higher in the sysfs tree, and
 * the udev entry named by the same major:minor. kRoleTags serves both the udev reader and the text
 * and key lookups.
 */
#include "serial/port_survey.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "serial/port_directory.h"

namespace modemdiag {

namespace {

namespace fs = std::filesystem;

// variable is the udev property that marks the role; text and key are what RoleText and RoleKey
// return for it.
struct RoleTag {
    std::string_view variable;
    PortRole role;
    const char* text;
    const char* key;
};
// Each one says whether the device answers AT: that is what a new user asks of it.
constexpr std::array kRoleTags = {
    RoleTag{"ID_MM_PORT_TYPE_AT_PRIMARY", PortRole::kAtPrimary, "AT, primary", "at-primary"},
    RoleTag{"ID_MM_PORT_TYPE_AT_SECONDARY", PortRole::kAtSecondary, "AT, secondary",
            "at-secondary"},
    RoleTag{"ID_MM_PORT_TYPE_AT_PPP", PortRole::kPpp, "AT, PPP data", "at-ppp"},
    RoleTag{"ID_MM_PORT_TYPE_GPS", PortRole::kGps, "GPS, no AT", "gps"},
    RoleTag{"ID_MM_PORT_TYPE_QCDM", PortRole::kQcdm, "diagnostics, no AT", "qcdm"},
};

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty text, which callers take for an absent
    // attribute.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A sysfs attribute's value: one line.
std::string Attribute(const fs::path& dir, const char* name) {
    std::string text = ReadText(dir / name);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

int HexNumber(std::string_view text) {
    // At most four hex digits, enough for a USB interface number and safe in an int: "03" gives 3,
    // "0a" gives 10, and anything else gives -1.
    if (text.empty() || text.size() > 4) return -1;
    int number = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        number = number * 16 + digit;
    }
    return number;
}

std::string CharEntry(const struct stat& info) {
    // The "major:minor" text names the device under sysfs dev/char and, after a 'c', in the udev
    // database: device 188:0 has the udev entry c188:0.
    return std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
}

// The device's folder in sysfs, links resolved; empty where sysfs has none, as for the
// pseudo-terminals.
fs::path SysNode(const std::string& sys, const struct stat& info) {
    std::error_code error;
    fs::path node = fs::canonical(fs::path(sys) / "dev/char" / CharEntry(info), error);
    return error ? fs::path{} : node;
}

// A character device that sysfs files under another class than tty (/dev/null, a sound card)
// is no serial port; one it does not know is given the benefit of the doubt.
bool IsTerminal(const fs::path& node) {
    if (node.empty()) return true;
    std::error_code error;
    const fs::path subsystem = fs::canonical(node / "subsystem", error);
    // A subsystem link that cannot be resolved also counts as a terminal.
    return error || subsystem.filename() == "tty";
}

// The interface's number and the USB device's strings, from the folders above the device's.
void ReadUsb(const fs::path& node, const std::string& sys, PortSurvey* survey) {
    std::error_code error;
    // The root is resolved so that the walk's resolved paths can be compared with it by prefix.
    const std::string root = fs::canonical(sys, error).string();
    if (node.empty() || error) return;
    // Walks up from the device's parent until it leaves the sysfs root. The first folder with
    // bInterfaceNumber gives the interface, and the first with idVendor is the USB device, whose
    // strings end the walk.
    for (fs::path dir = node.parent_path();
         dir.string().size() > root.size() && dir.string().starts_with(root);
         dir = dir.parent_path()) {
        if (survey->usb_interface < 0 && fs::exists(dir / "bInterfaceNumber", error)) {
            survey->usb_interface = HexNumber(Attribute(dir, "bInterfaceNumber"));
        }
        if (fs::exists(dir / "idVendor", error)) {
            survey->manufacturer = Attribute(dir, "manufacturer");
            survey->product = Attribute(dir, "product");
            survey->serial_number = Attribute(dir, "serial");
            return;
        }
    }
}

// The udev database's entry is text: "E:NAME=VALUE" lines hold the device's properties.
void ReadUdev(const fs::path& entry, PortSurvey* survey) {
    const std::string text = ReadText(entry);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line without a newline is still read, and then the loop ends.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.starts_with("E:")) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // For "E:ID_MM_PORT_TYPE_GPS=1", name is ID_MM_PORT_TYPE_GPS and value is "1".
        const std::string_view name = line.substr(2, equals - 2);
        const std::string_view value = line.substr(equals + 1);
        for (const RoleTag& tag : kRoleTags) {
            // The first role set to 1 in file order is kept; later tags leave it unchanged.
            if (name == tag.variable && value == "1" && survey->role == PortRole::kUnknown) {
                survey->role = tag.role;
            }
        }
        // SurveyPort calls ReadUsb first, so udev's interface number is used only when sysfs gave
        // none.
        if (name == "ID_USB_INTERFACE_NUM" && survey->usb_interface < 0) {
            survey->usb_interface = HexNumber(value);
        }
    }
}

}  // namespace

PortSurvey SurveyPort(const std::string& device, const SurveyPlaces& places) {
    PortSurvey survey;
    struct stat info {};
    // An empty name, a "sim:" name or a path that stat cannot reach stays kAbsent.
    if (device.empty() || device.starts_with("sim:") || ::stat(device.c_str(), &info) != 0) {
        return survey;
    }
    // A block device or regular file is kNotSerial at once; a character device with no sysfs
    // folder (a pseudo-terminal) gets an empty node, which IsTerminal accepts.
    const fs::path node = S_ISCHR(info.st_mode) ? SysNode(places.sys, info) : fs::path{};
    if (!S_ISCHR(info.st_mode) || !IsTerminal(node)) {
        survey.state = PortState::kNotSerial;
        return survey;
    }
    // access() asks with the user's own ids, as the open would be made.
    if (::access(device.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        survey.state = PortState::kNoPermission;
    } else if ((survey.holder = LiveLock(device, places.lock_dir)) ||
               (survey.holder = OpenedBy(device, places.proc))) {
        survey.state = PortState::kHeld;
    } else {
        survey.state = PortState::kFree;
    }
    // USB and udev facts are read for a free, held or forbidden device alike.
    ReadUsb(node, places.sys, &survey);
    ReadUdev(fs::path(places.udev_data) / ("c" + CharEntry(info)), &survey);
    survey.by_id = ByIdName(device, places.by_id_dir);
    return survey;
}

PortRole RoleOf(const std::string& device, const std::string& udev_data) {
    struct stat info {};
    // Same checks as SurveyPort, but without sysfs: any character device is looked up in udev.
    if (device.empty() || device.starts_with("sim:") || ::stat(device.c_str(), &info) != 0 ||
        !S_ISCHR(info.st_mode)) {
        return PortRole::kUnknown;
    }
    PortSurvey survey;
    ReadUdev(fs::path(udev_data) / ("c" + CharEntry(info)), &survey);
    return survey.role;
}

std::string NoAtPortKind(PortRole role) {
    switch (role) {
        case PortRole::kGps:
            return "GPS";
        case PortRole::kQcdm:
            return "diagnostics";
        default:
            return {};
    }
}

bool UartPresentInSysfs(const std::string& device_path, const std::string& sys) {
    const fs::path name = fs::path(device_path).filename();
    // The value must be all digits and not all zeros: "0", "00", empty or non-digit text means no
    // UART.
    const std::string type = Attribute(fs::path(sys) / "class/tty" / name, "type");
    return !type.empty() && type.find_first_not_of("0123456789") == std::string::npos &&
           type.find_first_not_of('0') != std::string::npos;
}

std::string StateText(const PortSurvey& survey) {
    switch (survey.state) {
        case PortState::kAbsent:
            return "absent";
        case PortState::kFree:
            return "free";
        case PortState::kHeld:
            // A kHeld survey without a holder is still printed, through an empty PortHolder.
            return kHeldByText + HolderText(survey.holder.value_or(PortHolder{}));
        case PortState::kNoPermission:
            return "no permission";
        case PortState::kNotSerial:
            return kNotSerialText;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

const char* RoleText(PortRole role) {
    for (const RoleTag& tag : kRoleTags) {
        // kUnknown has no tag, so it gets the empty string.
        if (tag.role == role) return tag.text;
    }
    return "";
}

const char* RoleKey(PortRole role) {
    for (const RoleTag& tag : kRoleTags) {
        if (tag.role == role) return tag.key;
    }
    return "";
}

}  // namespace modemdiag
