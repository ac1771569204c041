#include "app/modemdiag/run_command.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>

#include "app/headless/run_report.h"
#include "app/headless/stop_signals.h"
#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/report_live.h"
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
    const auto stop = [&] {
        if (!Running(engine.form)) return;
        stopped = true;
        engine.btnTest_Click();
    };
    const auto look = [&] {
        // A halted run would wait for ever for a click.
        if (RunHalted(engine)) stop();
        if (!Running(engine.form)) QCoreApplication::exit(0);
    };
    QSocketNotifier on_signal(stop_signals.fd(), QSocketNotifier::Read);
    QObject::connect(&on_signal, &QSocketNotifier::activated, [&] {
        if (stop_signals.TakeStopRequest()) stop();
        look();
    });
    // Every burst of events ends here, just before the loop sleeps.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     look);
    look();
    if (Running(engine.form)) QCoreApplication::exec();
    if (stop_signals.QuitRequested()) {
        std::fflush(nullptr);
        StopSignals::RaiseQuit();
    }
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

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
    // From the first line printed: a reader that goes early must not end the run.
    StopSignals stop_signals;
    Options options;
    if (const auto done = ParseCommandLine(Command::kRun, args, &options)) return *done;
    ReportOutput reports(options);
    std::string error;
    ConsoleDialogs dialogs;
    Program program;
    if (!program.Start(&options, dialogs, &error)) {
        std::fprintf(stderr, "modemdiag run: %s\n", error.c_str());
        return 3;
    }
    modTest& engine = program.engine();
    frmMain& form = engine.form;

    Outcome outcome;
    engine.hooks.show_result = [&](const std::string& path, const std::string& report) {
        outcome.log_written = true;
        outcome.log_path = path;
        outcome.report = report;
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
    // On a terminal the steps stand still and fill in; into a pipe or file, one line per event.
    const bool live = isatty(STDOUT_FILENO) == 1 && options.json != "-";
    LiveDisplay display(form, stdout);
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
    if (live) {
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &redraw, [&] { display.Draw(); });
    }
    engine.btnTest_Click();
    if (!Running(form) && !outcome.log_written) {
        std::fprintf(stderr, "modemdiag run: %s\n", dialogs.last_text.c_str());
        return 3;
    }
    const bool stopped = WaitForTheEnd(engine, stop_signals);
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
        if (options.demo) std::cout << "\n" << outcome.report << "\n";
    } else {
        const diagnosis::Diagnosis why =
            diagnosis::DiagnoseUnreachable(UnreachablePortOf(engine, program));
        std::fputs(DiagnosisLines({why}).c_str(), stdout);
    }
    std::cout.flush();
    std::fflush(stdout);
    if (!reports.Write(report, &error)) {
        std::fprintf(stderr, "modemdiag run: %s\n", error.c_str());
    }
    return report.exit_status;
}

}  // namespace modemdiag::app
