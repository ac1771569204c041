// What a headless run shows of the engine's events: every status text and step verdict, in
// order, and the exit status the whole run earns.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/mod_test.h"

namespace modemdiag::app {

// One change a display shows: the status line's new text, or a result row's new verdict.
struct RunEvent {
    enum class Kind { kStatus, kVerdict };
    Kind kind;
    std::string row;  // the row's caption ("Check Modem:"); empty for the status line
    std::string text;
};

// Tells `on_event` of each new status text and each new verdict of a row, as the engine tells
// them. Lives no longer than the engine; stops listening when it goes.
class RunWatch : private RunObserver {
public:
    RunWatch(modTest& engine, std::function<void(const RunEvent&)> on_event);
    ~RunWatch() override;
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

private:
    void StatusShown(std::string_view text) override;
    void StepJudged(std::size_t row, const StepResult& result) override;

    modTest& engine_;
    std::function<void(const RunEvent&)> on_event_;
    std::array<Verdict, kResultRows> verdicts_{};
};

// "status: TEXT" or "Check Modem: Pass", one line, flushed: a script reading a pipe sees it now.
void PrintRunEvent(std::FILE* out, const RunEvent& event, std::string_view prefix = {});

// The exit status of a run whose JSON or JUnit report could not be written: a factory line must
// not lose its reports unnoticed, so this comes before the run's own status.
inline constexpr int kReportNotWritten = 4;

}  // namespace modemdiag::app
