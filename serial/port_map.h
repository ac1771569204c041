// Which device a COM number means: explicit entries first, then a fixed rule over the machine.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag {

class PortMap {
public:
    // "COM3=/dev/ttyUSB0"; false when the text is not of that form (number 1 to 30).
    bool AddEntry(std::string_view entry);
    // "COM1=/dev/ttyUSB0;COM2=/dev/pts/4", as in MODEMDIAG_PORTS; false on any bad entry.
    bool AddEntries(std::string_view entries);
    void Set(int port, std::string device) { explicit_[port] = std::move(device); }
    // Numbers the devices found on the machine from COM1, after the explicit entries' devices.
    void SetDiscovered(std::vector<std::string> devices) { discovered_ = std::move(devices); }

    // The device of "COM" + port, or empty text when the number means nothing.
    std::string DeviceFor(int port) const;

private:
    std::map<int, std::string> explicit_;
    std::vector<std::string> discovered_;
};

}  // namespace modemdiag
