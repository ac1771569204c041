// The probe that tells whether a COM number names a port of this machine.
#include "serial/port_discovery.h"

#include "base/component_error.h"

namespace modemdiag {

namespace {

// Runs one statement of the probe; true when it failed because the port does not exist.
template <typename Statement>
bool FailsAsNoSuchPort(Statement&& statement) {
    try {
        statement();
        return false;
    } catch (const ComponentError& error) {
        return error.number == kErrInvalidPort;
    }
}

}  // namespace

bool PortIsListed(MSComm& comm, std::int16_t port) {
    const bool no_number = FailsAsNoSuchPort([&] { comm.SetCommPort(port); });
    const bool no_port = FailsAsNoSuchPort([&] { comm.SetPortOpen(true); });
    Attempt([&] { comm.SetPortOpen(false); });
    return !no_number && !no_port;
}
}  // namespace modemdiag
