// An engine on virtual time with the user-defined settings window as data, its traffic box
// attached, and a simulated modem on the DUT's line when a test plugs one in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/frm_ud_set.h"
#include "sim/modem.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag::testing_support {

class UDSetTest : public EngineTest {
protected:
    UDSetTest() { AttachUDSet(*engine, ud); }
    ~UDSetTest() override {
        if (HasFailure() && modem) std::cerr << modem->Transcript();
    }

    void Plug(sim::Scenario scenario = {}) {
        modem.reset();
        modem = std::make_unique<sim::Modem>(loop, dut_line, scenario);
        modem->KeepTranscript();
    }
    void UserFile(const std::vector<std::string>& lines) {
        home.WriteLines("UDSet/UDSet.txt", lines);
    }
    // Opens the window and presses "Configure Modem"; then lets time run until the link has been
    // reopened, a box has been shown, or `limit` has passed.
    bool Configure(Millis limit = Millis{30000}) {
        ud.Activate(*engine);
        ud.btnConfigMdm_Click(*engine);
        return loop.AdvanceUntil([&] { return reopened || !dialogs.boxes.empty(); }, limit);
    }
    void SetUp() override {
        const auto tick = engine->form.tmrOpenPort.OnTick;
        engine->form.tmrOpenPort.OnTick = [this, tick] {
            tick();
            reopened = true;
        };
    }
    // The writes to the DUT after the hunt's "AT", with their times.
    std::vector<Write> ListWrites() const {
        return {dut_writes.begin() + (dut_writes.empty() ? 0 : 1), dut_writes.end()};
    }

    frmUDSet ud;
    std::unique_ptr<sim::Modem> modem;
    bool reopened = false;
};

}  // namespace modemdiag::testing_support
