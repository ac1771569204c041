// What the engine tells of a test run as it goes: a row started, a row judged, a new status text,
// and the run's end with its record and the diagnosis of its codes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "runs/run_record.h"

namespace modemdiag {

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The first step of a row of the result panel was issued (`key` names it: "bBR").
    virtual void StepStarted(std::size_t /*row*/, std::string_view /*key*/) {}
    // A row got its verdict.
    virtual void StepJudged(std::size_t /*row*/, const StepResult& /*result*/) {}
    // The status line shows a new text. The blinker's gaps and returns are no new text, nor is
    // the text shown last set again.
    virtual void StatusShown(std::string_view /*text*/) {}
    // A link's hunt found no modem at any line rate: a test run ends here without a log, and the
    // operator's command list is not sent.
    virtual void LinkUnreachable(RunLink /*link*/) {}
    // The test run has ended, with its log written (or tried) or without one when a link was
    // not reached. The diagnoses are one per code, in the order raised.
    virtual void RunEnded(const RunRecord& /*record*/,
                          const std::vector<diagnosis::Diagnosis>& /*diagnoses*/) {}
};

}  // namespace modemdiag
