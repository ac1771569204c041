#include "app/modemdiag/gui_command.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdio>
#include <set>
#include <string>

#include "app/headless/stop_signals.h"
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
    return modemdiag::app::RunGui(argc, argv, *options);
}
