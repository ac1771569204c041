/*
 * Runs the line in a Qt window: LineSession builds one engine per resolved DUT on a shared
 * Program, shows a LineWindow of their rows and starts them all. Build must succeed before Start
 * or window() is used. Start hooks Look to the event dispatcher so runs that wait only for a click
 * are stopped between bursts of events, and the destructor drops that hook. RunLineWindow lets
 * stop signals close the window, lets the closed window leave the event loop, and then returns a
 * status drawn from the engines' records.
 */
#include "app/modemdiag/line_window_command.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>

#include "app/headless/stop_signals.h"
#include "app/modemdiag/line_setup.h"
#include "app/modemdiag/run_outcome.h"
#include "engine/run_halted.h"
#include "line/line_rows.h"
#include "serial/port_holder.h"
#include "ui/qt/widget_kit.h"

namespace modemdiag::app {

namespace {

constexpr const char* kName = "modemdiag line";

}  // namespace

// The hooked lambda captures this, so it is disconnected before the session's members go away.
LineSession::~LineSession() { QObject::disconnect(look_); }

bool LineSession::Build(const Options& options, std::string* error) {
    // Refused before any engine is built.
    if (!options.json.empty() || !options.junit.empty() || !options.db.empty()) {
        *error = "--json, --junit and --db are written by the line without --window";
        return false;
    }
    if (options.line_watch) {
        *error = "--watch shows its station as a table: leave out --window";
        return false;
    }
    // A demo needs its count of simulated DUTs before ResolveLine runs; a real line passes 0.
    if (!program_.BuildShared(options, options.demo ? DemoLineSize(options) : 0, error)) {
        return false;
    }
    std::vector<ResolvedDut> duts;
    if (!ResolveLine(options, program_, &duts, error)) return false;
    std::vector<LineWindowDut> shown;
    for (std::size_t i = 0; i < duts.size(); ++i) {
        // Each DUT's boxes carry its COM name as a prefix; dialogs_ keeps them alive because the
        // engine was handed a reference to them.
        auto dialogs = std::make_unique<ConsoleDialogs>();
        dialogs->prefix = duts[i].com + ": ";
        modTest* engine =
            AddLineDut(program_, options, duts[i], static_cast<int>(i), *dialogs, error);
        if (engine == nullptr) return false;
        dialogs_.push_back(std::move(dialogs));
        engines_.push_back(engine);
        const std::string port = engine->form.cmbPort[0].Text();
        shown.push_back({engine, port, program_.DeviceOf(port)});
    }
    window_ = std::make_unique<LineWindow>(shown, program_.home());
    // Asked by the window for a DUT that could not be reached; it reports the cause UnreachableWhy
    // finds for that engine.
    window_->unreached_why = [this](const modTest& engine) {
        return UnreachableWhy(engine, program_).cause;
    };
    return true;
}

void LineSession::Start() {
    for (const std::string& note : program_.notes()) {
        std::fprintf(stderr, "%s: %s\n", kName, note.c_str());
    }
    for (modTest* engine : engines_) {
        const std::string port = engine->form.cmbPort[0].Text();
        const std::string device = program_.DeviceOf(port);
        std::printf("DUT %s (%s): %s\n", port.c_str(), device.empty() ? "-" : device.c_str(),
                    engine->form.txtCSD.Text.c_str());
        if (const std::string warning = ModemManagerWarning(device); !warning.empty()) {
            std::fprintf(stderr, "%s: warning: %s: %s\n", kName, port.c_str(), warning.c_str());
        }
    }
    std::fflush(stdout);
    // aboutToBlock fires each time the loop is about to wait, so Look runs once after every burst
    // of events.
    look_ = QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock, [this] { Look(); });
    // The whole screen, with or without a window manager to maximise it.
    if (const QScreen* screen = window_->screen()) {
        window_->setGeometry(screen->availableGeometry());
    }
    window_->showMaximized();
    // Runs start only after the window is shown and Look is hooked.
    for (modTest* engine : engines_) engine->btnTest_Click();
}

void LineSession::Look() {
    for (std::size_t i = 0; i < engines_.size(); ++i) {
        // A DUT whose watch has ended is skipped, so a finished or already stopped run is not
        // stopped again.
        if (!window_->watch(i).ended() && RunHalted(*engines_[i])) {
            engines_[i]->StopTestConfirmed();
        }
    }
}

int LineSession::ExitStatus() const {
    std::vector<const RunRecord*> records;
    for (const modTest* engine : engines_) records.push_back(&engine->record());
    return LineExitStatus(records);
}

int RunLineWindow(int argc, char** argv, const Options& options) {
    PrepareScreenScaling();
    QApplication application(argc, argv);
    SetProgramIcon();
    LineSession line;
    std::string error;
    if (!line.Build(options, &error)) {
        // Said where the line was typed, as the headless line says it.
        std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
        // 3, the status for invalid input, as the headless line gives it.
        return 3;
    }
    // SIGINT, SIGTERM and SIGHUP close the window: every DUT stops as "Stop Test" answered Yes,
    // each writes its log, and the program ends once all have.
    StopSignals stop_signals;
    QSocketNotifier on_signal(stop_signals.fd(), QSocketNotifier::Read);
    QObject::connect(&on_signal, &QSocketNotifier::activated, [&] {
        if (stop_signals.TakeStopRequest()) line.window().close();
    });
    // Leaving the loop with 0 does not set the result; the status comes from the records
    // afterwards.
    line.window().closed = [] { QCoreApplication::exit(0); };
    line.Start();
    QApplication::exec();
    // All output is flushed before RaiseQuit, since anything still buffered could be lost with it.
    if (stop_signals.QuitRequested()) {
        std::fflush(nullptr);
        StopSignals::RaiseQuit();
    }
    return line.ExitStatus();
}

}  // namespace modemdiag::app
