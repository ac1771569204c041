/*
 * Runs the configure job without a window. It parses the options and starts the program while the
 * boxes are held back. It prints the DUT port and the command file, then drives the job on a Qt
 * loop until the job returns its status.
 */
#include "app/modemdiag/configure_command.h"

#include <cstdio>

#include "app/headless/configure_job.h"
#include "app/headless/headless_driver.h"
#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/qt_job_loop.h"

namespace modemdiag::app {

int RunConfigureCommand(const std::vector<std::string>& args) {
    HeadlessDriver driver;
    Options options;
    if (const auto done = ParseCommandLine(Command::kConfigure, args, &options)) return *done;
    std::string error;
    ConsoleDialogs dialogs;
    Program program;
    // Boxes raised while starting stay held, so a failed start prints only its own line and
    // returns 3; on success they are printed after all.
    dialogs.Hold();
    if (!program.Start(&options, dialogs, &error)) {
        std::fprintf(stderr, "modemdiag configure: %s\n", error.c_str());
        return 3;
    }
    dialogs.Release();
    for (const std::string& note : program.notes()) {
        std::fprintf(stderr, "modemdiag configure: %s\n", note.c_str());
    }
    modTest& engine = program.engine();
    const std::string port = engine.form.cmbPort[0].Text();
    const std::string device = program.DeviceOf(port);
    std::printf("DUT port: %s (%s)\ncommand file: %s\n", port.c_str(),
                device.empty() ? "-" : device.c_str(), engine.run.sUserCmdFile.c_str());
    std::fflush(stdout);

    ConfigureJob job(
        engine, [&dialogs] { return !dialogs.last_text.empty(); }, port);
    job.Start();
    QtJobLoop loop;
    return driver.Drive(loop, job);
}

}  // namespace modemdiag::app
