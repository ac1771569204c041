/*
 * CommControl serves the MSComm component over a port map and a driver set. Opening the port maps
 * the COM number to a device name, picks a driver by the name's prefix and opens a line with the
 * stored line settings, then hooks the line's read and loss callbacks. Settings and handshaking
 * are checked first, applied to an open line, and only then stored. Input collects what the line
 * has read in pending_ and hands out at most input_len_ bytes per call. The port number can change
 * only while the port is closed.
 */
#include "serial/comm_control.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/component_error.h"

namespace modemdiag {

namespace {
constexpr std::array kValidRates = {110,   300,   600,   1200,  2400,  4800,   9600,   14400,
                                    19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000};
}

SerialDriver* DriverSet::For(const std::string& device) const {
    // rfind from position 0 is a prefix test: "sim:A" goes to the simulator's driver and any other
    // name goes to the default driver, either of which may be null.
    if (device.rfind("sim:", 0) == 0) return simulator_;
    return default_;
}

bool ParseSettings(std::string_view text, int* baud_rate) {
    const auto comma = text.find(',');
    // The framing must be exactly ",N,8,1", so "9600,n,8,1" and "9600,N,8,2" are both rejected.
    if (comma == std::string_view::npos || text.substr(comma) != ",N,8,1") return false;
    const std::string_view rate_text = text.substr(0, comma);
    int rate = 0;
    const auto [end, ec] =
        std::from_chars(rate_text.data(), rate_text.data() + rate_text.size(), rate);
    // The whole rate text must be digits: "96k" stops at 'k' and fails, and an empty rate fails
    // with an error code.
    if (ec != std::errc{} || end != rate_text.data() + rate_text.size()) return false;
    // Only the listed rates pass: 19200 is accepted, 19000 is not.
    if (std::find(kValidRates.begin(), kValidRates.end(), rate) == kValidRates.end()) return false;
    *baud_rate = rate;
    return true;
}

CommControl::CommControl(const PortMap& ports, const DriverSet& drivers)
    : ports_(ports), drivers_(drivers) {}

CommControl::~CommControl() = default;

void CommControl::SetCommPort(std::int16_t port) {
    if (line_)
        throw ComponentError(kErrPortOpenNotValid, "Operation not valid while the port is opened");
    if (port < 1) throw ComponentError(kErrInvalidPort, "Invalid Port Number");
    port_ = port;
}

void CommControl::SetSettings(std::string_view settings) {
    int rate = 0;
    if (!ParseSettings(settings, &rate))
        throw ComponentError(kErrInvalidProperty, "Invalid property value");
    // The new settings are built apart and applied before anything is stored, so if Apply throws,
    // line_settings_ and settings_text_ keep their old values.
    LineSettings next = line_settings_;
    next.baud_rate = rate;
    if (line_) line_->Apply(next);
    line_settings_ = next;
    settings_text_ = std::string(settings);
}

void CommControl::SetHandshaking(std::int16_t mode) {
    if (mode < 0 || mode > 3) throw ComponentError(kErrInvalidProperty, "Invalid property value");
    LineSettings next = line_settings_;
    // Modes 2 and 3 turn RTS/CTS on; modes 0 and 1 leave it off.
    next.rts_cts = mode == 2 || mode == 3;
    if (line_) line_->Apply(next);
    line_settings_ = next;
}

void CommControl::SetPortOpen(bool open) {
    if (!open) {
        // Closing drops any unread bytes and the loss flag, so a later open starts clean. Closing
        // a closed port does nothing harmful.
        line_.reset();
        pending_.clear();
        lost_ = false;
        return;
    }
    if (line_) throw ComponentError(kErrPortInUse, "Port already open");
    const std::string device = ports_.DeviceFor(port_);
    SerialDriver* driver = device.empty() ? nullptr : drivers_.For(device);
    // An unmapped number or a name with no driver both give 8002.
    if (driver == nullptr) throw ComponentError(kErrInvalidPort, "Invalid Port Number");
    line_ = driver->Open(device, line_settings_);
    pending_.clear();
    lost_ = false;
    // The callbacks capture this. The line is owned by line_, so it cannot outlive the control.
    line_->on_ready_read = [this] { OnReadyRead(); };
    line_->on_lost = [this] { OnLineLost(); };
}

void CommControl::Output(std::string_view text) {
    if (!line_ || lost_) throw ComponentError(kErrDeviceNotOpen, "device not open");
    line_->Write(text);
}

std::string CommControl::Input() {
    if (!line_) throw ComponentError(kErrDeviceNotOpen, "device not open");
    if (pending_.empty()) {
        pending_ = line_->ReadAll();  // taken over whole, not copied
    } else {
        pending_ += line_->ReadAll();
    }
    // A length of 0 or less means everything pending. With 10 bytes pending and input_len_ 4, the
    // first 4 are returned and 6 wait for the next call.
    if (input_len_ <= 0 || static_cast<std::size_t>(input_len_) >= pending_.size()) {
        return std::exchange(pending_, {});
    }
    std::string taken = pending_.substr(0, static_cast<std::size_t>(input_len_));
    pending_.erase(0, static_cast<std::size_t>(input_len_));
    return taken;
}

void CommControl::InputInto(std::string& into) {
    if (!line_) throw ComponentError(kErrDeviceNotOpen, "device not open");
    // With no length limit and nothing pending, the line appends straight into the caller's
    // string, which keeps its room.
    if (input_len_ <= 0 && pending_.empty()) {
        line_->ReadInto(into);
        return;
    }
    into += Input();
}

bool CommControl::CDHolding() const {
    if (!line_) throw ComponentError(kErrDeviceNotOpen, "device not open");
    return line_->CarrierDetect();
}

void CommControl::OnReadyRead() {
    // A receive event is raised only while RThreshold is positive.
    if (threshold_ <= 0) return;
    event_ = comEvReceive;
    if (OnComm) OnComm();
}

void CommControl::OnLineLost() {
    // OnLost fires at most once per open, because reopening resets lost_.
    if (lost_) return;
    lost_ = true;
    if (OnLost) OnLost();
}

}  // namespace modemdiag
