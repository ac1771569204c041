// What the system knows of a serial device beside its name: the USB maker, product and serial
// number (from Qt's serial port information) and the stable /dev/serial/by-id name.
#pragma once

#include <string>

namespace modemdiag {

struct PortDescription {
    std::string manufacturer;
    std::string product;
    std::string serial_number;
    std::string by_id;
};

PortDescription DescribeDevice(const std::string& device);

// "Huawei Technologies HUAWEI Mobile, serial 0123456789, /dev/serial/by-id/usb-...";
// empty when nothing is known.
std::string DescriptionText(const PortDescription& description);

}  // namespace modemdiag
