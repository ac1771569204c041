#include "app/modemdiag/run_command.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "app/headless/headless_driver.h"
#include "app/headless/live_display.h"
#include "app/headless/run_report.h"
#include "app/headless/terminal.h"
#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/db_target.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/qt_job_loop.h"
#include "app/modemdiag/report_output.h"
#include "app/modemdiag/report_run.h"
#include "app/modemdiag/run_delivery.h"
#include "app/modemdiag/run_outcome.h"
#include "app_version.h"
#include "engine/run_halted.h"
#include "profile/profile_store.h"
#include "runs/log_format.h"
#include "serial/port_holder.h"
#include "serial/port_survey.h"

namespace modemdiag::app {

namespace {

// What the run cannot start without, named by its option; empty when nothing is missing.
std::string MissingInput(const frmMain& form) {
    if (form.txtCSD.Text.empty()) return "--number is missing: the number of the DUT's SIM card";
    if (form.chkGPRS.Value == 1 && form.txtAPN.Text.empty()) {
        return "--apn is missing: the access point name of the GPRS test";
    }
    return {};
}

// One test run from "Start Test" to its log and its reports.
class RunJob : public HeadlessJob, private RunObserver {
public:
    RunJob(Program& program, const Options& options, ReportOutput& reports, DbTarget db, bool live)
        : program_(program),
          engine_(program.engine()),
          options_(options),
          reports_(reports),
          db_(std::move(db)),
          live_(live),
          display_(engine_.form, stdout, [] { return TerminalColumns(STDOUT_FILENO); }),
          watch_(engine_, [this](const RunEvent& event) {
              if (live_) {
                  display_.Draw();
              } else {
                  PrintRunEvent(stdout, event);
              }
          }) {
        engine_.AddObserver(*this);
    }
    ~RunJob() override { engine_.RemoveObserver(*this); }
    RunJob(const RunJob&) = delete;
    RunJob& operator=(const RunJob&) = delete;

    // When the run started; its id for the database is made then.
    void SetStarted(std::string started) {
        started_ = std::move(started);
        run_id_ = store::NewRunId();
    }
    LiveDisplay& display() { return display_; }

    bool Look() override {
        // The bars move on the progress timer: the display looks again after each burst.
        if (live_) display_.Draw();
        // A halted run would wait for ever for a click: nobody is there to be asked.
        if (!ended_ && RunHalted(engine_)) engine_.StopTestConfirmed();
        return ended_;
    }
    void Stop() override {
        if (ended_) return;
        std::fputs("modemdiag run: stopping: the run's log is being written\n", stderr);
        engine_.StopTestConfirmed();
    }
    void Abandon() override { reports_.Discard(); }
    int Finish() override;

private:
    void RunEnded(const RunRecord& /*record*/,
                  const std::vector<diagnosis::Diagnosis>& /*diagnoses*/) override {
        ended_ = true;
    }

    Program& program_;
    modTest& engine_;
    const Options& options_;
    ReportOutput& reports_;
    DbTarget db_;
    std::string run_id_;
    bool live_;
    LiveDisplay display_;
    RunWatch watch_;
    std::string started_;
    bool ended_ = false;
};

int RunJob::Finish() {
    if (live_) display_.Draw();
    const RunRecord& record = engine_.record();
    RunReport report = EngineRunReport(engine_, program_, started_);
    // Beside the log, never in it: the log keeps the format its readers know.
    profile::RunSettingsCheck settings =
        profile::CheckRunSettings(record, program_.home(), options_.profile);
    for (const std::string& problem : settings.problems) {
        std::fprintf(stderr, "modemdiag run: profile %s\n", problem.c_str());
    }
    report.settings_check = std::move(settings.check);
    if (options_.profile_strict && report.exit_status == 0 &&
        (settings.failed || (report.settings_check && profile::Failed(*report.settings_check)))) {
        report.exit_status = 1;
    }
    if (record.log.written) {
        std::fputs(DiagnosisLines(report.diagnoses).c_str(), stdout);
        if (report.settings_check) {
            std::fputs(SettingsCheckLines(*report.settings_check).c_str(), stdout);
        }
        std::printf("log: %s\n", report.log_path.c_str());
        if (options_.show_log) std::cout << "\n" << LogText(record) << "\n";
    } else {
        std::fputs(DiagnosisLines({UnreachableWhy(engine_, program_)}).c_str(), stdout);
    }
    std::cout.flush();
    std::fflush(stdout);
    // The database is told beside the reports; whatever it answers, the run stays as it ended.
    if (!db_.url.empty()) {
        const store::Delivery delivery =
            SendFinishedRun(db_, run_id_, report, record, engine_.diagnoses());
        const std::string line = store::DeliveryLine(delivery, store::Outbox(db_.outbox));
        if (!line.empty()) std::fprintf(stderr, "modemdiag run: %s\n", line.c_str());
    }
    std::vector<std::string> errors;
    if (!reports_.Write(report, &errors)) {
        for (const std::string& line : errors) {
            std::fprintf(stderr, "modemdiag run: %s\n", line.c_str());
        }
        return kReportNotWritten;
    }
    return report.exit_status;
}

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
    HeadlessDriver driver;
    Options options;
    if (const auto done = ParseCommandLine(Command::kRun, args, &options)) return *done;
    ReportOutput reports(options);
    std::string error;
    if (!reports.Open(&error)) {
        std::fprintf(stderr, "modemdiag run: %s\n", error.c_str());
        return 3;
    }
    ConsoleDialogs dialogs;
    Program program;
    dialogs.Hold();
    if (!program.Start(&options, dialogs, &error)) {
        std::fprintf(stderr, "modemdiag run: %s\n", error.c_str());
        return 3;
    }
    dialogs.Release();
    for (const std::string& note : program.notes()) {
        std::fprintf(stderr, "modemdiag run: %s\n", note.c_str());
    }
    // A profile named but not readable is told now, before the modem is tested.
    if (!options.profile.empty()) {
        const profile::ProfileChoice named =
            profile::ChooseProfile(program.home(), options.profile, {});
        if (named.failed) {
            std::fprintf(stderr, "modemdiag run: --profile %s\n", named.problems.front().c_str());
            return 3;
        }
    }
    modTest& engine = program.engine();
    DbTarget db;
    if (!ResolveDbTarget(options.db, engine.environment().home, &db, &error)) {
        std::fprintf(stderr, "modemdiag run: %s\n", error.c_str());
        return 3;
    }
    frmMain& form = engine.form;
    if (const std::string missing = MissingInput(form); !missing.empty()) {
        std::fprintf(stderr, "modemdiag run: %s\n", missing.c_str());
        return 3;
    }

    const std::string device = program.DeviceOf(form.cmbPort[0].Text());
    std::printf("DUT port: %s (%s)\n", form.cmbPort[0].Text().c_str(),
                device.empty() ? "-" : device.c_str());
    if (const std::string warning = ModemManagerWarning(device); !warning.empty()) {
        std::fprintf(stderr, "modemdiag run: warning: %s\n", warning.c_str());
    }
    std::fflush(stdout);

    // On a terminal the steps stand still and fill in; into a pipe, a file or a terminal that
    // cannot move its cursor, one line per event.
    const bool live = options.json != "-" && DrawsInPlace(STDOUT_FILENO);
    RunJob job(program, options, reports, std::move(db), live);
    job.SetStarted(LocalTimeNow());
    std::optional<RedrawOnResize> redraw;
    if (live) redraw.emplace([&] { job.display().Draw(); });
    // A start refused (a quotation mark in the number, say) is told in one line, not as a box.
    dialogs.Hold();
    engine.btnTest_Click();
    // A run that started has its first step's start in the record.
    if (!engine.record().steps[0].started) {
        std::fprintf(stderr, "modemdiag run: %s\n", dialogs.last_text.c_str());
        return 3;
    }
    dialogs.Release();
    QtJobLoop loop;
    return driver.Drive(loop, job);
}

}  // namespace modemdiag::app
