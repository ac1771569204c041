// A thousand whole runs in virtual time against simulated modems with random faults, random
// line rates and replies cut at random: each ends with a log or the give-up, and memory taken
// at the hundredth run has not grown by the thousandth.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "engine/run_halted.h"
#include "serial/memory_port_pair.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "sim/scenario.h"
#include "tests/support/memory_links.h"
#include "tests/support/temp_home.h"

#if defined(__SANITIZE_ADDRESS__)
#define MODEMDIAG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MODEMDIAG_ASAN 1
#endif
#endif

namespace modemdiag {
namespace {

using testing_support::TempHome;

constexpr int kRuns = 1000;
constexpr int kSettledRun = 100;  // caches and pools have reached their size by then
// Bytes the heap may still move by between the two readings: allocator bookkeeping, not a run.
constexpr std::size_t kHeapSlack = 64 * 1024;
constexpr Millis kRunLimit{1800000};

// The give-up tells the operator which modem could not be reached, and changes the status.
bool GaveUp(const frmMain& form) {
    return form.lblStatus.Caption == "Can not communicate with the device under test ..." ||
           form.lblStatus.Caption == "Can not communicate with the cooperating device ...";
}

struct RunOutcome {
    bool ended = false;
    bool logged = false;
    bool gave_up = false;
    std::string description;  // the run's set-up, for a failure message
};

// One run with choices drawn from `seed`: up to two faults on each modem, a fixed line rate or
// none, replies split or whole, the data call ticked or not.
RunOutcome SoakRun(std::uint32_t seed, const TempHome& home) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const std::vector<std::string> faults = sim::FaultNames();
    RunOutcome outcome;
    outcome.description = "seed " + std::to_string(seed) + ":";
    const auto draw = [&](sim::Scenario& scenario, const char* who) {
        const int count = std::uniform_int_distribution<int>(0, 2)(random);
        for (int i = 0; i < count; ++i) {
            const std::string& fault =
                faults[std::uniform_int_distribution<std::size_t>(0, faults.size() - 1)(random)];
            sim::SetFault(scenario, fault);
            outcome.description += std::string(" ") + who + "=" + fault;
        }
        scenario.split_replies = scenario.split_replies || chance(50);
        scenario.seed = seed;
    };
    sim::Scenario dut, cd;
    draw(dut, "dut");
    draw(cd, "cd");
    static constexpr int kRates[] = {0, 0, 9600, 115200};
    dut.rate = kRates[std::uniform_int_distribution<int>(0, 3)(random)];
    dut.own_number = "0123456789";
    cd.own_number = "0987654321";
    const bool data_call = chance(30);
    outcome.description += " rate=" + std::to_string(dut.rate) + (data_call ? " csd" : "");

    testing_support::MemoryLinks links;
    VirtualLoop& loop = links.loop;
    const auto network = std::make_shared<sim::Network>(loop);
    sim::Modem dut_modem(loop, links.dut_line, dut, network);
    sim::Modem cd_modem(loop, links.cd_line, cd, network);
    modTest engine(links.EngineEnvironment(home.path()));
    testing_support::ReadyForRun(engine, data_call);
    engine.btnTest_Click();
    outcome.ended = loop.AdvanceUntil(
        [&] { return engine.form.btnTest.Caption == "Start Test" || RunHalted(engine); },
        kRunLimit);
    outcome.ended = outcome.ended && !RunHalted(engine);
    outcome.logged = engine.record().log.written;
    outcome.gave_up = GaveUp(engine.form) && !links.dialogs.boxes.empty();
    return outcome;
}

void ClearLogs(const TempHome& home) {
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/LogTst")) {
        std::filesystem::remove(entry.path());
    }
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

TEST(SoakTest, AThousandRunsWithRandomFaultsEachEndAndLeaveTheHeapAsItWas) {
    TempHome home;
    home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CSQ", "AT&V", "AT+CMGL=\"ALL\""});
    std::size_t settled = 0;
    int logs = 0, give_ups = 0;
    for (int run = 1; run <= kRuns; ++run) {
        const RunOutcome outcome = SoakRun(static_cast<std::uint32_t>(run), home);
        ASSERT_TRUE(outcome.ended) << outcome.description;
        ASSERT_TRUE(outcome.logged || outcome.gave_up) << outcome.description;
        logs += outcome.logged;
        give_ups += outcome.gave_up;
        ClearLogs(home);
        if (run == kSettledRun) settled = HeapInUse();
    }
    // Both endings were reached, so the runs went through the whole chain and the give-up.
    EXPECT_GT(logs, 0);
    EXPECT_GT(give_ups, 0);
#ifdef MODEMDIAG_ASAN
    static_cast<void>(settled);
    GTEST_SKIP() << "the sanitizer's heap is not measured; its leak check covers these runs";
#else
    EXPECT_LE(HeapInUse(), settled + kHeapSlack)
        << "heap in use after run " << kSettledRun << ": " << settled << " bytes, after run "
        << kRuns << ": " << HeapInUse();
#endif
}

}  // namespace
}  // namespace modemdiag
