// A serial driver for tests that stands for a machine's ports: each device is present, absent,
// held by another program or refuses its settings, and every open and close is logged.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/component_error.h"
#include "serial/mscomm.h"
#include "serial/serial_line.h"

namespace modemdiag::testing_support {

enum class FakeDevice { kPresent, kBusy, kRefusesSettings };

class FakeSerialDriver : public SerialDriver {
public:
    void Add(const std::string& device, FakeDevice kind = FakeDevice::kPresent) {
        devices_[device] = kind;
    }

    std::unique_ptr<SerialLine> Open(const std::string& device,
                                     const LineSettings& settings) override {
        log.push_back("open " + device);
        const auto it = devices_.find(device);
        if (it == devices_.end()) throw ComponentError(kErrInvalidPort, "Invalid Port Number");
        if (it->second == FakeDevice::kBusy || open_.contains(device)) {
            throw ComponentError(kErrPortInUse, "Port already open");
        }
        auto line = std::make_unique<Line>(*this, device, it->second);
        line->Apply(settings);
        open_.insert(device);
        return line;
    }

    bool IsOpen(const std::string& device) const { return open_.contains(device); }
    // The settings a device was last given while open.
    const LineSettings& SettingsOf(const std::string& device) { return settings_[device]; }

    std::vector<std::string> log;  // "open /dev/x" (tried) and "close /dev/x"

private:
    class Line : public SerialLine {
    public:
        Line(FakeSerialDriver& driver, std::string device, FakeDevice kind)
            : driver_(driver), device_(std::move(device)), kind_(kind) {}
        ~Line() override {
            driver_.open_.erase(device_);
            driver_.log.push_back("close " + device_);
        }
        void Apply(const LineSettings& settings) override {
            if (kind_ == FakeDevice::kRefusesSettings) {
                throw ComponentError(kErrCommState, "The device refused the settings");
            }
            driver_.settings_[device_] = settings;
        }
        void Write(std::string_view) override {}
        std::string ReadAll() override { return {}; }
        bool CarrierDetect() const override { return false; }

    private:
        FakeSerialDriver& driver_;
        std::string device_;
        FakeDevice kind_;
    };

    std::map<std::string, FakeDevice> devices_;
    std::set<std::string> open_;
    std::map<std::string, LineSettings> settings_;
};

}  // namespace modemdiag::testing_support
