/*
 * Turns engine callbacks into RunEvents and prints them: RunWatch stays registered as an observer
 * for its whole life and forwards each status text and each verdict change to on_event.
 */
#include "app/headless/run_report.h"

namespace modemdiag::app {

RunWatch::RunWatch(modTest& engine, std::function<void(const RunEvent&)> on_event)
    : engine_(engine), on_event_(std::move(on_event)) {
    engine_.AddObserver(*this);
}

RunWatch::~RunWatch() { engine_.RemoveObserver(*this); }

void RunWatch::StatusShown(std::string_view text) {
    on_event_({RunEvent::Kind::kStatus, {}, std::string(text)});
}

void RunWatch::StepJudged(std::size_t row, const StepResult& result) {
    // A row judged again with the verdict it already has is not reported again.
    if (result.verdict == verdicts_[row]) return;
    verdicts_[row] = result.verdict;
    on_event_({RunEvent::Kind::kVerdict, std::string(kResultRowNames[row]) + ":",
               result.verdict == Verdict::kPass ? "Pass" : "Fail"});
}

void PrintRunEvent(std::FILE* out, const RunEvent& event, std::string_view prefix) {
    // The prefix is printed with %.*s and its length, so it needs no terminating null.
    const int width = static_cast<int>(prefix.size());
    if (event.kind == RunEvent::Kind::kStatus) {
        std::fprintf(out, "%.*sstatus: %s\n", width, prefix.data(), event.text.c_str());
    } else {
        std::fprintf(out, "%.*s%s %s\n", width, prefix.data(), event.row.c_str(),
                     event.text.c_str());
    }
    std::fflush(out);
}

}  // namespace modemdiag::app
