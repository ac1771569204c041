// `modemdiag configure`: sends the operator's command list (UDSet/UDSet.txt) to the DUT as
// "Configure Modem" does, without a window.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::app {

// Options: [--port COMn] [--home DIR] [--map COMn=DEVICE ...] [--demo [--fault NAME ...]].
// Prints what the DUT sends as it arrives and, at the end, the DUT link's line settings.
// Exit status: 0 every command went out, the link reopened at the new rate and "ATE1&W" was
// sent; 1 any other failure (its box on standard error), an interrupted configuration; 2 the DUT
// could not be reached; 3 invalid input.
int RunConfigureCommand(const std::vector<std::string>& args);

}  // namespace modemdiag::app
