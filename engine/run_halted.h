// Whether a run waits for nothing: the button still offers "Stop Test", yet neither a timer that
// moves or judges a step, nor the dial-up, nor a hold of its loop is running, so only the
// operator can end it.
#pragma once

#include "engine/mod_test.h"

namespace modemdiag {

inline bool RunHalted(modTest& engine) {
    if (engine.form.btnTest.Caption != "Stop Test" || engine.DialupRunning()) return false;
    // Held (a pause of its own in a line), it is waiting for its time, not for the operator.
    if (engine.environment().loop.Holding()) return false;
    for (FormTimer* timer : engine.form.Timers()) {
        // The blinker and the progress timer only animate; neither can end a step.
        if (timer == &engine.form.tmrStatus || timer == &engine.form.tmrPrg) continue;
        if (timer->Enabled()) return false;
    }
    return true;
}

}  // namespace modemdiag
