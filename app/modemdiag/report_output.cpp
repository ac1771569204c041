/*
 * Manages where the run's reports go: report files named by the options, and JSON on standard
 * output when the name is "-". ReportOutput registers each file with ReportFiles, which opens them
 * all before the run and writes each once at the end. A file that is created but never written is
 * removed by Discard, which also runs in the destructor. Meanwhile, with JSON on standard output,
 * descriptor 1 points at standard error, so that only the report ever reaches the real standard
 * output.
 */
#include "app/modemdiag/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modemdiag::app {

namespace {

// Loops over partial writes and retries a write interrupted by a signal; a write that returns 0
// counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string CannotWrite(const char* what, const std::string& path) {
    return std::string("cannot write the ") + what + " report to " + path + ": " +
           std::strerror(errno);
}

}  // namespace

// The index returned is what Write later takes to pick this file.
std::size_t ReportFiles::Add(const char* what, std::string path) {
    files_.push_back({what, std::move(path)});
    return files_.size() - 1;
}

// Stops at the first file that will not open; the ones already opened stay open for Discard to
// close and remove.
bool ReportFiles::Open(std::string* error) {
    for (File& file : files_) {
        // Created here, it is ours to remove should the run not end; a file already there (an
        // earlier report, a device, a pipe) is written over only when the report is ready.
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        file.created = file.fd >= 0;
        if (file.fd < 0 && errno == EEXIST) {
            file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        }
        if (file.fd < 0) {
            *error = CannotWrite(file.what, file.path);
            return false;
        }
    }
    return true;
}

bool ReportFiles::Write(std::size_t index, const std::string& text, std::string* error) {
    File& file = files_[index];
    // An fd below zero means this file was already written or never opened; either way there is
    // nothing to do.
    if (file.fd < 0) return true;
    struct stat status {};
    const bool regular = ::fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode);
    // A report on the disk is synced like the log: a factory line may power the PC off next.
    bool ok = (!regular || (::ftruncate(file.fd, 0) == 0 && ::lseek(file.fd, 0, SEEK_SET) == 0)) &&
              WriteAll(file.fd, text) && (!regular || ::fsync(file.fd) == 0);
    if (!ok) *error = CannotWrite(file.what, file.path);
    const int fd = file.fd;
    // The fd is marked closed before close is even tried, so Discard never closes it a second
    // time.
    file.fd = -1;
    if (::close(fd) != 0 && ok) {
        *error = CannotWrite(file.what, file.path);
        ok = false;
    }
    file.written = true;
    return ok;
}

void ReportFiles::Discard() {
    for (File& file : files_) {
        if (file.fd < 0) continue;
        ::close(file.fd);
        file.fd = -1;
        // Removes only files this run created and did not finish, never one that existed before.
        if (file.created && !file.written) ::unlink(file.path.c_str());
    }
}

ReportOutput::ReportOutput(const Options& options) {
    if (!options.json.empty() && options.json != "-") json_ = files_.Add("JSON", options.json);
    if (!options.junit.empty()) junit_ = files_.Add("JUnit", options.junit);
    if (options.json != "-") return;
    json_to_stdout_ = true;
    // Flushes what is already buffered to the real standard output, then keeps a duplicate of it
    // for the report and points descriptor 1 at standard error.
    std::fflush(stdout);
    json_fd_ = ::dup(STDOUT_FILENO);
    if (json_fd_ >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

ReportOutput::~ReportOutput() {
    Discard();
    if (json_fd_ < 0) return;
    std::fflush(stdout);
    ::dup2(json_fd_, STDOUT_FILENO);
    ::close(json_fd_);
}

bool ReportOutput::Open(std::string* error) {
    // When dup failed there is nowhere to put the JSON, which is reported here before the run
    // starts.
    if (json_to_stdout_ && json_fd_ < 0) {
        *error = CannotWrite("JSON", "standard output");
        return false;
    }
    return files_.Open(error);
}

bool ReportOutput::Write(const RunReport& report, std::vector<std::string>* errors) {
    std::string error;
    if (json_to_stdout_ && !WriteAll(json_fd_, JsonReport(report))) {
        errors->push_back(CannotWrite("JSON", "standard output"));
    }
    // `error` is reused by both file writes; each failure is pushed before the next write can
    // overwrite it.
    if (json_ && !files_.Write(*json_, JsonReport(report), &error)) errors->push_back(error);
    if (junit_ && !files_.Write(*junit_, JunitReport(report), &error)) errors->push_back(error);
    // The result is false if `errors` held entries before this call as well.
    return errors->empty();
}

void ReportOutput::Discard() { files_.Discard(); }

std::string LocalTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    // Switching to a fixed offset makes the ISO text carry the zone, e.g. "+02:00", instead of a
    // bare local time.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

}  // namespace modemdiag::app
