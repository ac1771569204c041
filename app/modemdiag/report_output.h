// Where the reports of a headless run go. With "--json -" standard output carries the JSON alone:
// everything else the run prints goes to standard error meanwhile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/modemdiag/options.h"
#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

// Report files opened before any modem is tested, so that a path nobody can write stops the
// program first, and written once the runs are over. A file that is there keeps what it holds
// until its report replaces it; a file created here and never written is removed.
class ReportFiles {
public:
    ReportFiles() = default;
    ~ReportFiles() { Discard(); }
    ReportFiles(const ReportFiles&) = delete;
    ReportFiles& operator=(const ReportFiles&) = delete;

    // A report to write at `path` ("JSON", "JUnit"); its index for Write.
    std::size_t Add(const char* what, std::string path);
    // False with `error` naming the path and the reason.
    bool Open(std::string* error);
    // False with `error` set when the report could not be written whole.
    bool Write(std::size_t index, const std::string& text, std::string* error);
    void Discard();

private:
    struct File {
        const char* what;
        std::string path;
        int fd = -1;
        bool created = false;
        bool written = false;
    };
    std::vector<File> files_;
};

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
    ReportFiles files_;
    std::optional<std::size_t> json_, junit_;
    bool json_to_stdout_ = false;
    int json_fd_ = -1;  // the real standard output, set aside for the JSON
};

// The local time now, ISO 8601 with its offset from UTC.
std::string LocalTimeNow();

}  // namespace modemdiag::app
