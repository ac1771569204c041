// One opened serial device under the component: the part that differs between back ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace modemdiag {

struct LineSettings {
    int baud_rate = 115200;  // no parity, 8 data bits, 1 stop bit always
    bool rts_cts = true;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;
    virtual void Apply(const LineSettings& settings) = 0;  // ComponentError 8015 when refused
    virtual void Write(std::string_view bytes) = 0;
    virtual std::string ReadAll() = 0;
    // What has arrived, appended to `into`: a reader that keeps its string's room from one
    // receive event to the next then allocates nothing.
    virtual void ReadInto(std::string& into) { into += ReadAll(); }
    virtual bool CarrierDetect() const = 0;
    // Raised on the loop thread when bytes have arrived; never from inside Write.
    std::function<void()> on_ready_read;
    // Raised on the loop thread, once, when the device has gone away (an error or the end of
    // its input, as when a USB modem is unplugged): the line reads nothing more and its writes
    // fail. Never from inside Write.
    std::function<void()> on_lost;
};

// Opens devices by name. Throws ComponentError: 8002 when the device does not exist (or has no
// hardware behind it), 8005 when another program holds it.
class SerialDriver {
public:
    virtual ~SerialDriver() = default;
    virtual std::unique_ptr<SerialLine> Open(const std::string& device,
                                             const LineSettings& settings) = 0;
};

}  // namespace modemdiag
