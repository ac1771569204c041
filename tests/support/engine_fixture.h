// An engine on virtual time with both links on in-memory port pairs: tests speak for the
// modems with ModemSends and CdSends and read what the program wrote.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/mod_test.h"
#include "tests/support/memory_links.h"
#include "tests/support/temp_home.h"

namespace modemdiag::testing_support {

struct Write {
    Millis at;
    std::string text;
};

class EngineTest : public ::testing::Test, protected MemoryLinks {
protected:
    EngineTest();
    ~EngineTest() override;

    // A fresh engine on the fixture's ports, started up, with COM1 and COM2 listed and chosen.
    void MakeEngine(ProcessRunner* processes);
    // Fills the fields a run needs and presses "Start Test".
    void StartRun(const std::string& number = "0123456789");
    void ModemSends(const std::string& text);  // the DUT, one receive event
    void CdSends(const std::string& text);     // the CD
    void Advance(Millis span) { loop.AdvanceBy(span); }
    // Opens the DUT's link as a passed hunt leaves it, then issues `key` alone.
    void IssueStep(const std::string& key);
    // Every command line written to the DUT, in order, each without its CR.
    std::vector<std::string> DutCommands() const;
    bool RunEnded() const { return engine->form.btnTest.Caption == "Start Test"; }

    TestRun& run() { return engine->run; }
    frmMain& form() { return engine->form; }
    std::string DutText() const;  // everything the program wrote to the DUT
    std::string Transcript() const;

    TempHome home;
    std::unique_ptr<modTest> engine;
    std::vector<Write> dut_writes;
    std::vector<Write> cd_writes;
    // Each log the engine wrote, as the result window shows it: its path and its text.
    std::vector<std::pair<std::string, std::string>> results;

private:
    // Keeps each ended run's log in `results`.
    class LogCollector : public RunObserver {
    public:
        explicit LogCollector(EngineTest& test) : test_(test) {}
        void RunEnded(const RunRecord& record,
                      const std::vector<diagnosis::Diagnosis>& diagnoses) override;

    private:
        EngineTest& test_;
    };
    LogCollector log_collector_{*this};
};

}  // namespace modemdiag::testing_support
