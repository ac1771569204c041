// The modem's end of a serial link, as the simulated modem sees it on any transport.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace modemdiag::sim {

class ModemLine {
public:
    virtual ~ModemLine() = default;
    // Bytes towards the program; dropped while no program holds the port.
    virtual void Write(std::string_view bytes) = 0;
    // Bytes from the program arrive here, on the loop thread, one call per read.
    virtual void SetReceiver(std::function<void(std::string)> on_receive) = 0;
    // The rate the program's end is set to; 0 when it set none, which any modem rate accepts.
    virtual int ProgramRate() const = 0;
    virtual void SetCarrier(bool on) = 0;
};

}  // namespace modemdiag::sim
