#include "app/modemdiag/report_output.h"

#include <unistd.h>

#include <QDateTime>
#include <cstdio>
#include <fstream>

namespace modemdiag::app {

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ReportOutput::ReportOutput(const Options& options)
    : json_path_(options.json), junit_path_(options.junit) {
    if (json_path_ != "-") return;
    std::fflush(stdout);
    json_fd_ = ::dup(STDOUT_FILENO);
    if (json_fd_ >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

ReportOutput::~ReportOutput() {
    if (json_fd_ < 0) return;
    std::fflush(stdout);
    ::dup2(json_fd_, STDOUT_FILENO);
    ::close(json_fd_);
}

bool ReportOutput::Write(const RunReport& report, std::string* error) {
    bool written = true;
    if (!json_path_.empty()) {
        const std::string json = JsonReport(report);
        const bool ok = json_path_ == "-" ? json_fd_ >= 0 && WriteAll(json_fd_, json)
                                          : WriteFile(json_path_, json);
        if (!ok) {
            *error = "cannot write the JSON report to " + json_path_;
            written = false;
        }
    }
    if (!junit_path_.empty() && !WriteFile(junit_path_, JunitReport(report))) {
        *error = "cannot write the JUnit report to " + junit_path_;
        written = false;
    }
    return written;
}

std::string LocalTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

}  // namespace modemdiag::app
