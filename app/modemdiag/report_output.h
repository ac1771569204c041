// Where the reports of a headless run go. With "--json -" standard output carries the JSON alone:
// everything else the run prints goes to standard error meanwhile.
#pragma once

#include <string>

#include "app/modemdiag/options.h"
#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

class ReportOutput {
public:
    explicit ReportOutput(const Options& options);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // Writes the reports asked for; false with `error` set for a file that could not be written.
    bool Write(const RunReport& report, std::string* error);

private:
    std::string json_path_, junit_path_;
    int json_fd_ = -1;  // the real standard output, set aside for the JSON
};

// The local time now, ISO 8601 with its offset from UTC.
std::string LocalTimeNow();

}  // namespace modemdiag::app
