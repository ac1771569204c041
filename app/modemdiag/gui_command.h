// The windowed program: the main window on real ports or, with --demo, on the simulated modems.
// It lives in a module of its own (window_loader.h), with the window libraries.
#pragma once

#include "app/modemdiag/options.h"

namespace modemdiag::app {

// `options` are those of the program's command line; returns the program's exit status.
int RunGui(int argc, char** argv, Options options);

}  // namespace modemdiag::app
