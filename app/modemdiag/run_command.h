// `modemdiag run`: one test run without a window.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::app {

// Exit status: 0 completed with no error code; 1 a log with error codes, a cancelled or halted
// run; 2 the DUT or the CD could not be reached; 3 invalid input, a report file that cannot be
// created among it; 4 a report could not be written at the end, whatever the run's own status.
int RunTestCommand(const std::vector<std::string>& args);

}  // namespace modemdiag::app
