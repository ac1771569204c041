#include "app/modemdiag/run_command.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>

#include "app/headless/run_report.h"
#include "app/headless/stop_signals.h"
#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/program.h"
#include "runs/run_halted.h"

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
bool WaitForTheEnd(modTest& engine) {
    StopSignals stop_signals;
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

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
    Options options;
    if (const auto done = ParseCommandLine(Command::kRun, args, &options)) return *done;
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
    std::fflush(stdout);

    RunWatch watch(form, [](const RunEvent& event) { PrintRunEvent(stdout, event); });
    engine.btnTest_Click();
    if (!Running(form) && !outcome.log_written) {
        std::fprintf(stderr, "modemdiag run: %s\n", dialogs.last_text.c_str());
        return 3;
    }
    const bool stopped = WaitForTheEnd(engine);

    RunEnd end = RunEndOf(form, engine.run.sErrorCodes);
    end.log_written = outcome.log_written;
    end.log_saved = outcome.log_written && outcome.log_path.rfind("Not saved", 0) != 0;
    end.stopped = stopped;
    if (outcome.log_written) {
        std::printf("log: %s\n", outcome.log_path.c_str());
        if (options.demo) std::cout << "\n" << outcome.report << "\n";
    }
    std::fflush(stdout);
    return RunExitStatus(end);
}

}  // namespace modemdiag::app
