// One DUT of a line as a row of the line's table: its engine's events kept as what an operator
// reads of it (port, IMEI, current row, progress, verdict, codes, log). The headless line, a
// window's tiles and a station's watcher read these rows; none of them judges anything itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/mod_test.h"

namespace modemdiag {

struct LineRow {
    enum class State { kTesting, kPassed, kFailed, kStopped, kUnreachable };
    std::string port;    // "COM3"
    std::string device;  // what the port leads to
    std::string imei;    // once the modem has said it
    std::string step;    // the result row under test ("Registration")
    int percent = 0;     // of the rows this run tests, those judged
    State state = State::kTesting;
    std::vector<std::string> codes;
    std::string why;       // the cause of its first code, once judged
    std::string log_path;  // once written
    // The run is over and its modem still plugged: a station tests it again only once it has
    // been removed and plugged in again.
    bool remove_modem = false;
};

// What the operator is asked to do with a DUT whose run is over: "remove the modem", or nothing.
const char* NextStepText(const LineRow& row);

// "testing", "PASS", "FAIL", "STOPPED", "NO MODEM".
const char* StateText(LineRow::State state);

// Keeps one engine's row as its events come; `on_change` follows each change. Lives no longer
// than the engine.
class LineDutWatch : private RunObserver {
public:
    LineDutWatch(modTest& engine, std::string port, std::string device,
                 std::function<void()> on_change);
    ~LineDutWatch() override;
    LineDutWatch(const LineDutWatch&) = delete;
    LineDutWatch& operator=(const LineDutWatch&) = delete;

    const LineRow& row() const { return row_; }
    bool ended() const { return ended_; }
    // The station asks for the modem to be removed once its run is over.
    void AwaitRemoval();
    modTest& engine() { return engine_; }
    const modTest& engine() const { return engine_; }

private:
    void StepStarted(std::size_t row, std::string_view key) override;
    void StepJudged(std::size_t row, const StepResult& result) override;
    void StatusShown(std::string_view text) override;
    void RunEnded(const RunRecord& record,
                  const std::vector<diagnosis::Diagnosis>& diagnoses) override;
    void Changed();

    modTest& engine_;
    LineRow row_;
    std::function<void()> on_change_;
    std::size_t rows_tested_ = 0;  // fixed when the run starts: which optional tests it has
    bool ended_ = false;
};

// Ends a running DUT as "Stop Test" answered Yes does: its log written, a dial-up under way
// ended with it. A DUT in a pause of its own takes the stop once the pause is over.
void StopLineDut(modTest& engine);

// The exit status of a whole line: 0 every DUT passed; 2 no DUT could be reached; 1 otherwise
// (a failed row, a code, a stopped run, a DUT not reached beside others that were).
int LineExitStatus(const std::vector<const RunRecord*>& records);

}  // namespace modemdiag
