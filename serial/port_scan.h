// Which serial devices this machine has, and the COM numbers they get when nobody says otherwise.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "serial/port_map.h"

namespace modemdiag {

// Whether an onboard UART's device has hardware behind it.
using UartCheck = std::function<bool(const std::string& device_path)>;

// Asks the serial driver for the port's type; false when it cannot say or says "unknown".
bool UartPresent(const std::string& device_path);

// USB and ACM modems first (ttyUSB*, then ttyACM*), then onboard UARTs that have hardware (ttyS*),
// each group in natural order (ttyUSB2 before ttyUSB10); full paths. Empty when the folder cannot
// be read.
std::vector<std::string> ScanSerialDevices(const std::string& dev_dir = "/dev",
                                           const UartCheck& has_uart = UartPresent);

struct BuiltPortMap {
    PortMap ports;
    std::vector<std::string> bad_entries;  // "MODEMDIAG_PORTS: COM31=/dev/x", "--map: COM1"
};

// Explicit entries first: those of MODEMDIAG_PORTS (`env_value`, may be null), then the --map
// options, a later entry replacing an earlier one for the same number. The scanned devices that
// no entry names then take the free numbers from COM1 up, in scan order.
BuiltPortMap BuildPortMap(const std::vector<std::string>& map_options, const char* env_value,
                          const std::vector<std::string>& scanned);

}  // namespace modemdiag
