// `modemdiag line --watch`: the station's output on a terminal or in plain lines.
#pragma once

#include "app/headless/headless_driver.h"
#include "app/modemdiag/options.h"

namespace modemdiag::app {

// Runs the station until a stop signal, then prints the summary of every run it made. The exit
// status is the line's over those runs (2 when none was made); 3 for invalid input.
int RunStationCommand(HeadlessDriver& driver, const Options& options);

}  // namespace modemdiag::app
