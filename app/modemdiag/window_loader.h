// Loads the window module and hands it the program: only a window needs the window libraries.
#pragma once

#include "app/modemdiag/options.h"

namespace modemdiag::app {

// Shows the main window, or with `line --window` the line's; the program's exit status. When the
// module cannot be loaded, says so in one line and returns 3.
int RunWindow(int argc, char** argv, const Options& options);

}  // namespace modemdiag::app
