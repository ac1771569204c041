#include "app/modemdiag/gui_command.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <set>
#include <string>

#include "app/headless/stop_signals.h"
#include "app/modemdiag/line_window_command.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/window_database.h"
#include "engine/frm_ud_set.h"
#include "serial/port_holder.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_dialogs.h"
#include "ui/qt/screenshot_tour.h"
#include "ui/qt/ud_set_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag::app {

namespace {

int Refuse(const std::string& error) {
    std::fprintf(stderr, "modemdiag: %s\n", error.c_str());
    MakeBox(QMessageBox::Critical, ToQ(std::string(kAppTitle)), ToQ(error), QMessageBox::Ok,
            nullptr)
        ->exec();
    return 3;
}

}  // namespace

int RunGui(int argc, char** argv, Options options) {
    PrepareScreenScaling();
    QApplication application(argc, argv);
    SetProgramIcon();
    std::string error;
    QtDialogs dialogs;
    Program program;
    if (!program.Build(options, dialogs, &error)) return Refuse(error);
    if (!program.Preset(options, &error)) return Refuse(error);
    for (const std::string& note : program.notes()) {
        std::fprintf(stderr, "modemdiag: %s\n", note.c_str());
    }

    MainWindow window(
        program.engine(),
        [&program](const std::string& entry) { return program.DescriptionOf(entry); },
        QString::fromStdString(program.shipped().guide));
    dialogs.SetParent(&window);
    frmUDSet user_settings;
    AttachUDSet(program.engine(), user_settings);
    window.open_user_settings = [&] { ShowUDSetWindow(&window, program.engine(), user_settings); };
    // "Test line...": every present port the chosen numbers file gives a number, as `line --all`
    // tests them, in the line's window; one line at a time.
    std::unique_ptr<LineSession> line;
    window.open_test_line = [&] {
        if (line != nullptr) {
            line->window().raise();
            line->window().activateWindow();
            return;
        }
        const QString file = QFileDialog::getOpenFileName(
            &window, "Test line: the SIM numbers of the line's modems", ToQ(program.home()),
            "Numbers (*.csv *.txt);;All files (*)");
        if (file.isEmpty()) return;
        Options line_options = options;
        line_options.numbers = file.toStdString();
        line_options.line_all = true;
        line_options.line_ports.clear();
        line_options.db.clear();  // the line's runs are not the window's to send
        auto session = std::make_unique<LineSession>();
        std::string problem;
        if (!session->Build(line_options, &problem)) {
            dialogs.Error(problem);
            return;
        }
        session->window().closed = [&] { QTimer::singleShot(0, &window, [&] { line.reset(); }); };
        line = std::move(session);
        line->Start();
    };
    // Each finished run also goes to the fleet's database when one is named.
    WindowDatabase database(window, program, options.db);
    if (!database.problem().empty()) return Refuse(database.problem());
    // ModemManager probing the DUT breaks a test started meanwhile: told once per device.
    std::set<std::string> warned_devices;
    program.engine().hooks.run_starting = [&] {
        database.RunStarting();
        const std::string device = program.DeviceOf(program.engine().form.cmbPort[0].Text());
        if (device.empty() || !warned_devices.insert(device).second) return;
        if (const std::string warning = ModemManagerWarning(device); !warning.empty()) {
            dialogs.Warning(warning);
        }
    };
    // SIGINT, SIGTERM and SIGHUP (a logout, a shutdown) end the window as "Stop Test" answered
    // Yes and Exit would: a dial-up under way ends at once and is hung up, the run's log is
    // written, and no command of the run but the hang-up is left behind. SIGQUIT does the same,
    // then ends by its own default.
    StopSignals stop_signals;
    QSocketNotifier on_signal(stop_signals.fd(), QSocketNotifier::Read);
    QObject::connect(&on_signal, &QSocketNotifier::activated, [&] {
        if (!stop_signals.TakeStopRequest()) return;
        program.engine().StopTestConfirmed();
        window.close();
    });
    window.show();
    const QString shots = qEnvironmentVariable("MODEMDIAG_SCREENSHOT_DIR");
    if (!shots.isEmpty()) StartScreenshotTour(window, program.engine(), shots);
    const int status = QApplication::exec();
    // A line still testing when the main window went stops as its own window's close stops it.
    if (line != nullptr && !line->window().ended()) {
        line->window().closed = [] { QCoreApplication::exit(0); };
        line->window().close();
        if (!line->window().ended()) QApplication::exec();
    }
    line.reset();
    if (stop_signals.QuitRequested()) {
        std::fflush(nullptr);
        StopSignals::RaiseQuit();
    }
    return status;
}

}  // namespace modemdiag::app

// The window module's entry, found by name when the program loads it.
extern "C" int modemdiag_window_main(int argc, char** argv,
                                     const modemdiag::app::Options* options) {
    if (options->line_window) return modemdiag::app::RunLineWindow(argc, argv, *options);
    return modemdiag::app::RunGui(argc, argv, *options);
}
