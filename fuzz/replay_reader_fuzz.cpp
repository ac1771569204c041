// The simulator's replay of a mailed log: the input is the log as the customer sent it. A file
// that reads as a script is played to a whole run in virtual time, which must end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "fuzz/fuzz_home.h"
#include "fuzz/fuzz_input.h"
#include "serial/memory_port_pair.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "sim/replay.h"
#include "sim/replay_modem.h"
#include "tests/support/memory_links.h"

namespace modemdiag::fuzz {
namespace {

constexpr Millis kRunLimit{3600000};

void Replay(sim::ReplayScript script) {
    testing_support::MemoryLinks links;
    VirtualLoop& loop = links.loop;
    const bool data_call = script.csd_tested;
    sim::ReplayModem dut(loop, links.dut_line, std::move(script));
    sim::Scenario cd_scenario;
    cd_scenario.own_number = "0987654321";
    sim::Modem cd(loop, links.cd_line, cd_scenario, std::make_shared<sim::Network>(loop));
    modTest engine(links.EngineEnvironment(FuzzHome()));
    testing_support::ReadyForRun(engine, data_call);
    engine.btnTest_Click();
    const auto ended = [&] {
        if (engine.form.btnTest.Caption == "Start Test") return true;
        for (FormTimer* timer : engine.form.Timers()) {
            if (timer == &engine.form.tmrStatus || timer == &engine.form.tmrPrg) continue;
            if (timer->Enabled()) return false;
        }
        return true;  // halted: only the operator can end it
    };
    if (!loop.AdvanceUntil(ended, kRunLimit)) {
        Fault("a replayed run still runs after an hour; status \"" + engine.form.lblStatus.Caption +
              "\"");
    }
}

}  // namespace
}  // namespace modemdiag::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace modemdiag;
    sim::ReplayScript script;
    std::string error;
    if (sim::ReadReplayLog(std::string_view(reinterpret_cast<const char*>(data), size), &script,
                           &error)) {
        fuzz::Replay(std::move(script));
        fuzz::ClearLogs();
    } else if (error.empty()) {
        fuzz::Fault("a file refused as a log without a reason");
    }
    return 0;
}
