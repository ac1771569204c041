#include "app/modemdiag/run_command.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/program.h"
#include "gprs/command_stop.h"
#include "runs/run_halted.h"
#include "serial/port_holder.h"

namespace modemdiag::app {

namespace {

std::atomic<bool> stop_requested{false};

void RequestStop(int) {
    stop_requested = true;
    RequestCommandStop();  // a dial-up that blocks the loop ends now, not at its bound
}

struct Outcome {
    bool log_written = false;
    std::string log_path;
    std::string report;
};

// Prints what changed since the last look: the status line (its blink gaps skipped) and each
// step's verdict.
class Watcher {
public:
    explicit Watcher(frmMain& form) : form_(form) {}
    void Look() {
        const std::string& status = form_.lblStatus.Caption;
        if (!status.empty() && status != last_status_) {
            std::printf("status: %s\n", status.c_str());
            last_status_ = status;
        }
        const Label* captions[] = {&form_.lbl1, &form_.lbl2, &form_.lbl3, &form_.lbl4, &form_.lbl5,
                                   &form_.lbl6, &form_.lbl7, &form_.lbl8, &form_.lbl20};
        const auto results = form_.ResultLabels();
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i]->Caption != verdicts_[i]) {
                verdicts_[i] = results[i]->Caption;
                if (verdicts_[i] != "...") {
                    std::printf("%s %s\n", captions[i]->Caption.c_str(), verdicts_[i].c_str());
                }
            }
        }
        std::fflush(stdout);
    }

private:
    frmMain& form_;
    std::string last_status_;
    std::string verdicts_[9] = {"...", "...", "...", "...", "...", "...", "...", "...", "..."};
};

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    ConsoleDialogs dialogs;
    Program program;
    if (!program.Start(args, &options, dialogs, &error)) {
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

    engine.btnTest_Click();
    if (form.btnTest.Caption != "Stop Test") {
        std::fprintf(stderr, "modemdiag run: %s\n", dialogs.last_text.c_str());
        return 3;
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    Watcher watcher(form);
    bool cancelled = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        watcher.Look();
        if (form.btnTest.Caption == "Start Test") {
            QCoreApplication::exit(0);
            return;
        }
        // A halted run would wait for ever for a click: stop it as the operator would.
        if (stop_requested || RunHalted(engine)) {
            cancelled = true;
            engine.btnTest_Click();
        }
    });
    look.start();
    QCoreApplication::exec();
    watcher.Look();

    if (!outcome.log_written) return 2;
    std::printf("log: %s\n", outcome.log_path.c_str());
    if (options.demo) std::cout << "\n" << outcome.report << "\n";
    const bool completed = form.lblStatus.Caption == "Completed";
    return completed && !cancelled && outcome.log_path.rfind("Not saved", 0) != 0 ? 0 : 1;
}

}  // namespace modemdiag::app
