// The windowed program: the main window on real ports or, with --demo, on the simulated modems.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::app {

// `args` are the options after the program's name; returns the program's exit status.
int RunGui(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace modemdiag::app
