// The serial component as the engine uses it; receive events arrive through OnComm.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace modemdiag {

// Event codes of CommEvent; only a receive is acted on.
inline constexpr std::int16_t comEvReceive = 2;

// Component error numbers, as its users know them.
inline constexpr int kErrPortOpenNotValid = 8000;  // "Operation not valid while the port is opened"
inline constexpr int kErrInvalidPort = 8002;       // no such port
inline constexpr int kErrPortInUse = 8005;         // held by another program
inline constexpr int kErrDeviceNotOpen = 8012;
inline constexpr int kErrCommState = 8015;       // a setting the device refused
inline constexpr int kErrInvalidProperty = 380;  // a settings text that names no valid rate

class MSComm {
public:
    virtual ~MSComm() = default;
    virtual void SetCommPort(std::int16_t port) = 0;  // only while closed
    virtual std::int16_t CommPort() const = 0;
    virtual void SetSettings(std::string_view settings) = 0;  // "57600,N,8,1"
    virtual std::string Settings() const = 0;
    virtual void SetHandshaking(std::int16_t mode) = 0;  // 2: RTS/CTS
    virtual void SetRThreshold(std::int16_t count) = 0;
    virtual void SetInputLen(std::int16_t length) = 0;
    virtual bool PortOpen() const = 0;
    virtual void SetPortOpen(bool open) = 0;  // 8002 when there is no such port
    virtual void Output(std::string_view text) = 0;
    virtual std::string Input() = 0;
    // Input, appended to `into`, whose room the caller keeps between receive events.
    virtual void InputInto(std::string& into) { into += Input(); }
    virtual std::int16_t CommEvent() const = 0;
    virtual bool CDHolding() const = 0;
    std::function<void()> OnComm;
    // The device behind an open port has gone away; writes to the port fail from now on.
    std::function<void()> OnLost;
};

}  // namespace modemdiag
