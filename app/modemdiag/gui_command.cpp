#include "app/modemdiag/gui_command.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/modemdiag/program.h"
#include "config/frm_ud_set.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_dialogs.h"
#include "ui/qt/screenshot_tour.h"
#include "ui/qt/ud_set_window.h"
#include "ui/qt/widget_kit.h"

namespace modemdiag::app {

namespace {

// The operator's inputs as the command line gives them; with --demo the simulated pair is
// chosen and the simulated SIM's number filled in, so that "Start Test" is all it takes.
bool Preset(Program& program, Options& options, std::string* error) {
    frmMain& form = program.engine().form;
    if (options.demo) {
        if (options.port.empty()) options.port = "COM1";
        if (options.cd_port.empty()) options.cd_port = "COM2";
        if (!options.number) options.number = kDemoNumber;
    }
    if (!options.port.empty() && !program.SelectPort(0, options.port)) {
        *error = options.port + " is not an available port";
        return false;
    }
    if (!options.cd_port.empty() && !program.SelectPort(1, options.cd_port)) {
        *error = "the CD's port " + options.cd_port + " is not an available port";
        return false;
    }
    form.txtCSD.Text = options.number.value_or("");
    form.chkCSD.Value = options.csd ? 1 : 0;
    form.chkGPRS.Value = options.gprs ? 1 : 0;
    form.txtAPN.Text = options.apn;
    form.txtUN.Text = options.user;
    form.txtPW.Text = options.password;
    form.txtPing.Text = options.ping;
    return true;
}

int Refuse(const std::string& error) {
    std::fprintf(stderr, "modemdiag: %s\n", error.c_str());
    QMessageBox::critical(nullptr, ToQ(std::string(kAppTitle)), ToQ(error));
    return 3;
}

}  // namespace

int RunGui(int argc, char** argv, const std::vector<std::string>& args) {
    QApplication application(argc, argv);
    Options options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) {
        std::fprintf(stderr, "modemdiag: %s\n", error.c_str());
        return 3;
    }
    QtDialogs dialogs;
    Program program;
    if (!program.Build(options, dialogs, &error)) return Refuse(error);
    if (!Preset(program, options, &error)) return Refuse(error);

    MainWindow window(
        program.engine(), [&program](const std::string& entry) { return program.DeviceOf(entry); },
        QCoreApplication::applicationDirPath() + "/User Guide.pdf");
    dialogs.SetParent(&window);
    frmUDSet user_settings;
    AttachUDSet(program.engine(), user_settings);
    window.open_user_settings = [&] { ShowUDSetWindow(&window, program.engine(), user_settings); };
    window.show();
    const QString shots = qEnvironmentVariable("MODEMDIAG_SCREENSHOT_DIR");
    if (!shots.isEmpty()) StartScreenshotTour(window, program.engine(), shots);
    return QApplication::exec();
}

}  // namespace modemdiag::app
