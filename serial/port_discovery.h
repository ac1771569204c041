// How a port probe judges one COM number: the rule the port lists and the ports command share.
#pragma once

#include <cstdint>

#include "serial/mscomm.h"

namespace modemdiag {

// Selects "COM" + port on a closed control, opens and closes it. The port counts unless
// selecting or opening it failed with "no such port" (8002): a port another program holds is
// listed. Leaves the control closed; every other failure is ignored.
bool PortIsListed(MSComm& comm, std::int16_t port);

// The numbers the probe tries, COM1 to COM30.
inline constexpr std::int16_t kFirstProbedPort = 1;
inline constexpr std::int16_t kLastProbedPort = 30;

}  // namespace modemdiag
