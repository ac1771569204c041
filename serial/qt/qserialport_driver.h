// The program's serial back end: real devices (and pseudo-terminals) through QSerialPort.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "serial/serial_line.h"

namespace modemdiag {

// Opens a device path with an exclusive lock. Failures: 8002 when the path names no device or a
// device with no hardware behind it, 8005 when another program (or control) holds it or access is
// denied, 8015 when the device refuses the line settings, 8010 with the system's text otherwise.
class QSerialPortDriver : public SerialDriver {
public:
    // `lock_dir`: where other programs' lock files are looked for before a device is opened.
    explicit QSerialPortDriver(std::string lock_dir = "/var/lock")
        : lock_dir_(std::move(lock_dir)) {}

    std::unique_ptr<SerialLine> Open(const std::string& device,
                                     const LineSettings& settings) override;

private:
    std::string lock_dir_;
};

}  // namespace modemdiag
