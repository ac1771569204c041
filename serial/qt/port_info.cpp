/*
 * Describes a device through Qt's list of available ports and the by-id folder, and joins the
 * result into one line. DescribeDevice takes the strings of the port whose system location equals
 * the device's resolved path.
 */
#include "serial/qt/port_info.h"

#include <QSerialPortInfo>
#include <filesystem>

#include "serial/port_directory.h"

namespace modemdiag {

PortDescription DescribeDevice(const std::string& device) {
    PortDescription description;
    if (device.empty() || device.starts_with("sim:")) return description;
    std::error_code error;
    // A link such as a by-id name is resolved to match Qt's systemLocation; if resolving fails,
    // the name is compared as given.
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    const QString location = QString::fromStdString(error ? device : real.string());
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() != location) continue;
        description.manufacturer = info.manufacturer().toStdString();
        description.product = info.description().toStdString();
        description.serial_number = info.serialNumber().toStdString();
        break;
    }
    // The by-id name is looked up even when Qt lists no matching port.
    description.by_id = ByIdName(device);
    return description;
}

std::string DescriptionText(const PortDescription& description) {
    std::string text = description.manufacturer;
    // A product equal to the manufacturer is written once; when nothing comes before it, the
    // serial number is preceded by "serial ".
    if (!description.product.empty() && description.product != description.manufacturer) {
        text += (text.empty() ? "" : " ") + description.product;
    }
    if (!description.serial_number.empty()) {
        text += (text.empty() ? "serial " : ", serial ") + description.serial_number;
    }
    if (!description.by_id.empty()) text += (text.empty() ? "" : ", ") + description.by_id;
    return text;
}

}  // namespace modemdiag
