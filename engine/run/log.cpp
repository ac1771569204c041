// The test log: the run's record written to LogTst, and the run's end told.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/operator_text.h"
#include "engine/mod_test.h"
#include "runs/log_format.h"

namespace modemdiag {

void modTest::WriteTestLog() {
    Attempt([&] { ClosePorts(); });
    form.btnTest.Caption = "Start Test";

    GatherRecord();
    RunRecord::Log& log = record_.log;
    log.written = true;
    log.saved = false;
    log.not_saved_reason.clear();
    log.time = env_.clock.Now();
    std::string& report = run.sReport;
    report = LogText(record_);

    const LocalTime name_time = env_.clock.Now();
    std::string& path = log.path;
    path = run.sLogDir;
    AppendLogFileName(path, name_time, hooks.line_port);
    bool opened = false;
    try {
        run.FileCtl.FilePath = path;
        run.FileCtl.OpenFileForAppend();
        opened = true;
        run.FileCtl.WriteFile(report);
        run.FileCtl.CloseFile();
        log.saved = true;
    } catch (const ComponentError& error) {
        // A log that could not be written must not look written.
        Attempt([&] { run.FileCtl.CloseFile(); });
        // A cut log must never be offered as a result: the part this run wrote goes again, and
        // an earlier log of the same second that it was appended to stays as it was.
        // Only a plain file is cut back: a link or a device in the log's place is not ours.
        std::error_code ignored;
        if (opened &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
            if (const std::uint64_t kept = run.FileCtl.SizeBeforeWrites(); kept == 0) {
                std::filesystem::remove(path, ignored);
            } else {
                std::filesystem::resize_file(path, kept, ignored);
            }
        }
        log.not_saved_reason = ErrorBoxText(error);
        dialogs().Warning(log.not_saved_reason);
    }
    // Written, the report is not kept: a flooded run's report is as large as its logs, and the
    // record holds what it was made of.
    std::string().swap(report);

    if (!record_.codes.empty()) {
        std::string listed;
        for (const std::string& code : record_.codes) {
            listed += (listed.empty() ? "" : "; ") + code;
        }
        ShowStatus("Fail with error: " + listed);
    }
    EndRecord();
}

}  // namespace modemdiag
