// What can be known of a serial device without opening it: opening a serial line raises its DTR,
// which resets some modems and hangs up a call in progress. Everything here is read from the
// device's file, sysfs, the udev database, the lock folder and /proc.
#pragma once

#include <optional>
#include <string>

#include "serial/port_holder.h"

namespace modemdiag {

// Where the facts are read; tests lay out trees of their own.
struct SurveyPlaces {
    std::string sys = "/sys";
    std::string udev_data = "/run/udev/data";
    std::string lock_dir = "/var/lock";
    std::string proc = "/proc";
    std::string by_id_dir = "/dev/serial/by-id";
};

// The part a USB modem's serial device plays, as ModemManager's udev rules tag it
// (ID_MM_PORT_TYPE_*): a modem brings two to six devices and only some answer AT.
enum class PortRole { kUnknown, kAtPrimary, kAtSecondary, kPpp, kGps, kQcdm };

enum class PortState { kAbsent, kFree, kHeld, kNoPermission, kNotSerial };

struct PortSurvey {
    PortState state = PortState::kAbsent;
    std::optional<PortHolder> holder;  // with kHeld
    int usb_interface = -1;            // the USB interface's number; -1 for no USB device
    PortRole role = PortRole::kUnknown;
    std::string manufacturer;  // the USB device's own strings
    std::string product;
    std::string serial_number;
    std::string by_id;  // the /dev/serial/by-id link to the device
};

PortSurvey SurveyPort(const std::string& device, const SurveyPlaces& places = {});

// The role alone, from the udev database: for the why lines of a port that does not answer.
PortRole RoleOf(const std::string& device, const std::string& udev_data = "/run/udev/data");
// "GPS" or "diagnostics" for a device that answers no AT commands; empty for any other role.
std::string NoAtPortKind(PortRole role);

// Whether an onboard UART (ttyS*) has hardware behind it, from the port type sysfs shows
// (0: none); false where sysfs does not say.
bool UartPresentInSysfs(const std::string& device_path, const std::string& sys = "/sys");

// "free", "held by minicom (1234)", "no permission", "not a serial port", "absent".
std::string StateText(const PortSurvey& survey);
// "AT (primary)", "GPS (NMEA)", "diagnostics (QCDM)" ...; empty for kUnknown.
const char* RoleText(PortRole role);
// "at-primary", "gps", "qcdm" ...; empty for kUnknown.
const char* RoleKey(PortRole role);

}  // namespace modemdiag
