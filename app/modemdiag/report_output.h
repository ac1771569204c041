// Where the reports of a headless run go. With "--json -" standard output carries the JSON alone:
// everything else the run prints goes to standard error meanwhile.
#pragma once

#include <string>
#include <vector>

#include "app/modemdiag/options.h"
#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

class ReportOutput {
public:
    explicit ReportOutput(const Options& options);
    // Removes the report files it created and never wrote: a run that did not end leaves none.
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // Opens the report files before the run, so that a path nobody can write stops the program
    // before the modem is tested; false with `error` naming the path and the reason. A file that
    // is there keeps what it holds until the run's report replaces it.
    bool Open(std::string* error);
    // Writes the reports asked for; false with one line per report that could not be written
    // in `errors`.
    bool Write(const RunReport& report, std::vector<std::string>* errors);
    // Removes the report files it created, before the program ends without its reports.
    void Discard();

private:
    struct File {
        const char* what;  // "JSON", "JUnit"
        std::string path;
        int fd = -1;
        bool created = false;
        bool written = false;
    };
    bool OpenFile(File& file, std::string* error);
    bool WriteFile(File& file, const std::string& text, std::string* error);

    File json_{"JSON", {}}, junit_{"JUnit", {}};
    int json_fd_ = -1;  // the real standard output, set aside for the JSON
};

// The local time now, ISO 8601 with its offset from UTC.
std::string LocalTimeNow();

}  // namespace modemdiag::app
