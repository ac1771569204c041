// The serial component over a port map and the back ends that open devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/event_loop.h"
#include "serial/mscomm.h"
#include "serial/port_map.h"
#include "serial/serial_line.h"

namespace modemdiag {

// Chooses the back end for a device name: "sim:..." names go to the simulator's driver.
class DriverSet {
public:
    void SetDefault(SerialDriver* driver) { default_ = driver; }
    void SetSimulator(SerialDriver* driver) { simulator_ = driver; }
    SerialDriver* For(const std::string& device) const;

private:
    SerialDriver* default_ = nullptr;
    SerialDriver* simulator_ = nullptr;
};

class CommControl : public MSComm {
public:
    CommControl(const PortMap& ports, const DriverSet& drivers);
    ~CommControl() override;

    void SetCommPort(std::int16_t port) override;
    std::int16_t CommPort() const override { return port_; }
    void SetSettings(std::string_view settings) override;
    std::string Settings() const override { return settings_text_; }
    void SetHandshaking(std::int16_t mode) override;
    void SetRThreshold(std::int16_t count) override { threshold_ = count; }
    void SetInputLen(std::int16_t length) override { input_len_ = length; }
    bool PortOpen() const override { return line_ != nullptr; }
    void SetPortOpen(bool open) override;
    void Output(std::string_view text) override;
    std::string Input() override;
    void InputInto(std::string& into) override;
    std::int16_t CommEvent() const override { return event_; }
    bool CDHolding() const override;

    // The line settings in force (for tests and the status of the headless run).
    const LineSettings& Line() const { return line_settings_; }

private:
    void OnReadyRead();
    void OnLineLost();

    const PortMap& ports_;
    const DriverSet& drivers_;
    std::int16_t port_ = 1;
    std::string settings_text_ = "9600,N,8,1";
    LineSettings line_settings_{9600, false};
    std::int16_t threshold_ = 0;
    std::int16_t input_len_ = 0;
    std::int16_t event_ = 0;
    std::string pending_;  // read from the line, not yet taken by Input
    std::unique_ptr<SerialLine> line_;
    bool lost_ = false;  // the open line's device has gone away
};

// Parses "115200,N,8,1"; false for any text that names no valid rate or framing.
bool ParseSettings(std::string_view text, int* baud_rate);

}  // namespace modemdiag
