// A dial-up under way: pppd running in the background, the file of credentials it reads, and the
// loop's hold on the run until it is over.
#pragma once

#include <memory>
#include <string>

#include "base/event_loop.h"
#include "gprs/dial_options.h"
#include "gprs/dos_outputs.h"

namespace modemdiag {

struct DialUp {
    DialUp(Dialogs& dialogs, ProcessRunner* runner) : dos(dialogs, runner) {}

    DOSOutputs dos;
    // Why pppd was not even started (its credentials file could not be written); empty if it was.
    std::string refusal;
    std::unique_ptr<DialOptionsFile> options;  // removed once pppd has returned
    std::unique_ptr<Hold> hold;                // let go first when the dial-up goes
};

}  // namespace modemdiag
