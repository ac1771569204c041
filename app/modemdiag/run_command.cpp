#include "app/modemdiag/run_command.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/headless/live_display.h"
#include "app/headless/run_report.h"
#include "app/headless/stop_signals.h"
#include "app/headless/terminal.h"
#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/report_output.h"
#include "app/modemdiag/report_run.h"
#include "app_version.h"
#include "runs/run_halted.h"
#include "serial/port_holder.h"
#include "serial/port_survey.h"

namespace modemdiag::app {

namespace {

struct Outcome {
    bool log_written = false;
    std::string log_path;
    std::string report;
};

bool Running(const frmMain& form) { return form.btnTest.Caption == "Stop Test"; }

// Waits, without waking of its own, until the run has ended: the engine's timers and the ports
// move it; a stop signal or a halted run is answered as the operator would, with "Stop Test".
// Returns whether the run was stopped.
bool WaitForTheEnd(modTest& engine, StopSignals& stop_signals) {
    bool stopped = false;
    // "Stop Test" answered Yes: nobody is there to be asked.
    const auto stop = [&] {
        if (!Running(engine.form)) return;
        stopped = true;
        engine.StopTestConfirmed();
    };
    const auto look = [&] {
        // A halted run would wait for ever for a click.
        if (RunHalted(engine)) stop();
        if (!Running(engine.form)) QCoreApplication::exit(0);
    };
    QSocketNotifier on_signal(stop_signals.fd(), QSocketNotifier::Read);
    QObject::connect(&on_signal, &QSocketNotifier::activated, [&] {
        if (stop_signals.TakeStopRequest() && Running(engine.form)) {
            std::fputs("modemdiag run: stopping: the run's log is being written\n", stderr);
            stop();
        }
        look();
    });
    // Every burst of events ends here, just before the loop sleeps.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     look);
    look();
    if (Running(engine.form)) QCoreApplication::exec();
    return stopped;
}

// The port whose hunt gave up, and what is known against its device: the box's words, now
// for the why line.
diagnosis::UnreachablePort UnreachablePortOf(const modTest& engine, const Program& program) {
    const bool cd =
        engine.form.lblStatus.Caption == "Can not communicate with the cooperating device ...";
    const std::string port = engine.form.cmbPort[cd ? 1 : 0].Text();
    const std::string device = program.DeviceOf(port);
    return {cd ? "second modem" : "modem", port, device, PortProblem(device),
            NoAtPortKind(RoleOf(device))};
}

// What the run cannot start without, named by its option; empty when nothing is missing.
std::string MissingInput(const frmMain& form) {
    if (form.txtCSD.Text.empty()) return "--number is missing: the number of the DUT's SIM card";
    if (form.chkGPRS.Value == 1 && form.txtAPN.Text.empty()) {
        return "--apn is missing: the access point name of the GPRS test";
    }
    return {};
}

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
    // From the first line printed: a reader that goes early must not end the run.
    StopSignals stop_signals;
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
    modTest& engine = program.engine();
    frmMain& form = engine.form;
    if (const std::string missing = MissingInput(form); !missing.empty()) {
        std::fprintf(stderr, "modemdiag run: %s\n", missing.c_str());
        return 3;
    }

    Outcome outcome;
    engine.hooks.show_result = [&](const std::string& path, const std::string& report) {
        outcome.log_written = true;
        outcome.log_path = path;
        // Kept only to be printed: a flooded run's report is as large as its logs.
        if (options.demo) outcome.report = report;
    };
    const std::string device = program.DeviceOf(form.cmbPort[0].Text());
    std::printf("DUT port: %s (%s)\n", form.cmbPort[0].Text().c_str(),
                device.empty() ? "-" : device.c_str());
    if (const std::string warning = ModemManagerWarning(device); !warning.empty()) {
        std::fprintf(stderr, "modemdiag run: warning: %s\n", warning.c_str());
    }
    std::fflush(stdout);

    const std::string started_at = LocalTimeNow();
    StepClock step_clock;
    step_clock.Start(program.loop().Now());
    // On a terminal the steps stand still and fill in; into a pipe, a file or a terminal that
    // cannot move its cursor, one line per event.
    const bool live = options.json != "-" && DrawsInPlace(STDOUT_FILENO);
    LiveDisplay display(form, stdout, [] { return TerminalColumns(STDOUT_FILENO); });
    RunWatch watch(form, [&](const RunEvent& event) {
        step_clock.Look(engine, program.loop().Now());
        if (live) {
            display.Draw();
        } else {
            PrintRunEvent(stdout, event);
        }
    });
    // The bars move on the progress timer: the display looks again after each burst of events,
    // for as long as the display lives.
    QObject redraw;
    std::optional<ResizeSignal> resized;
    std::optional<QSocketNotifier> on_resize;
    if (live) {
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &redraw, [&] { display.Draw(); });
        // A resized terminal gets the frame at its new width at once, not at the next event.
        resized.emplace();
        on_resize.emplace(resized->fd(), QSocketNotifier::Read);
        QObject::connect(&*on_resize, &QSocketNotifier::activated, &redraw, [&] {
            if (resized->TakeResize()) display.Draw();
        });
    }
    // A start refused (a quotation mark in the number, say) is told in one line, not as a box.
    dialogs.Hold();
    engine.btnTest_Click();
    if (!Running(form) && !outcome.log_written) {
        std::fprintf(stderr, "modemdiag run: %s\n", dialogs.last_text.c_str());
        return 3;
    }
    dialogs.Release();
    const bool stopped = WaitForTheEnd(engine, stop_signals);
    if (stop_signals.QuitRequested()) {
        reports.Discard();
        std::fflush(nullptr);
        StopSignals::RaiseQuit();
    }
    step_clock.Look(engine, program.loop().Now());
    if (live) display.Draw();

    RunEnd end = RunEndOf(form, watch);
    end.log_written = outcome.log_written;
    end.log_saved = outcome.log_written && outcome.log_path.rfind("Not saved", 0) != 0;
    end.stopped = stopped;

    RunReport report = ReportOf(engine, step_clock);
    report.version = kAppVersionText;
    report.started = started_at;
    report.ended = LocalTimeNow();
    report.dut = {form.cmbPort[0].Text(), device};
    if (form.chkCSD.Value == 1) {
        report.cd = PortReport{form.cmbPort[1].Text(), program.DeviceOf(form.cmbPort[1].Text())};
    }
    report.exit_status = RunExitStatus(end);
    if (outcome.log_written) {
        report.log_path = outcome.log_path;
        std::fputs(DiagnosisLines(report.diagnoses).c_str(), stdout);
        std::printf("log: %s\n", outcome.log_path.c_str());
        if (options.show_log) std::cout << "\n" << outcome.report << "\n";
    } else {
        const diagnosis::Diagnosis why =
            diagnosis::DiagnoseUnreachable(UnreachablePortOf(engine, program));
        std::fputs(DiagnosisLines({why}).c_str(), stdout);
    }
    std::cout.flush();
    std::fflush(stdout);
    std::vector<std::string> errors;
    if (!reports.Write(report, &errors)) {
        for (const std::string& line : errors) {
            std::fprintf(stderr, "modemdiag run: %s\n", line.c_str());
        }
        return kReportNotWritten;
    }
    return report.exit_status;
}

}  // namespace modemdiag::app
