// `modemdiag ports`: what each COM number leads to on this machine, found without opening a
// device.
#pragma once

#include "app/modemdiag/options.h"

namespace modemdiag {

// Prints the COM numbers whose devices are present (every number from COM1 to COM30 with
// --all), under a header line, or as JSON with --json: each device's state (free, held by whom,
// no permission, not a serial port) and, for a USB modem's device, its interface number and the
// role udev gives it. Opens no device: an open raises DTR, which resets some modems and hangs
// up a call. Exit status 0; 3 on a bad map entry (of --map or MODEMDIAG_PORTS).
int RunPortsCommand(const app::Options& options);

}  // namespace modemdiag
