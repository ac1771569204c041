// Whether a run waits for nothing: the button still offers "Stop Test", yet neither a timer that
// moves or judges a step nor the dial-up is running, so only the operator can end it.
#pragma once

#include "engine/mod_test.h"

namespace modemdiag {

inline bool RunHalted(modTest& engine) {
    if (engine.form.btnTest.Caption != "Stop Test" || engine.DialupRunning()) return false;
    for (FormTimer* timer : engine.form.Timers()) {
        // The blinker and the progress timer only animate; neither can end a step.
        if (timer == &engine.form.tmrStatus || timer == &engine.form.tmrPrg) continue;
        if (timer->Enabled()) return false;
    }
    return true;
}

}  // namespace modemdiag
