// The program: the main window, or one of its command-line jobs.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/modemdiag/configure_command.h"
#include "app/modemdiag/db_command.h"
#include "app/modemdiag/line_command.h"
#include "app/modemdiag/options.h"
#include "app/modemdiag/ports_command.h"
#include "app/modemdiag/profile_command.h"
#include "app/modemdiag/run_command.h"
#include "app/modemdiag/window_loader.h"

namespace {

bool Given(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether Qt can show a window here: a display, or a platform named by the user.
bool HasDisplay() {
    return Given("DISPLAY") || Given("WAYLAND_DISPLAY") || Given("QT_QPA_PLATFORM");
}

// A window of the window module, once `args` are read whole (help, version and bad options
// answered before any window library is started, so they work without a display); without a
// display, `without_display` says what to do instead.
int StartWindow(int argc, char** argv, modemdiag::app::Command command,
                const std::vector<std::string>& args, const char* without_display) {
    modemdiag::app::Options options;
    if (const auto done = ParseCommandLine(command, args, &options)) return *done;
    if (!HasDisplay()) {
        std::fputs(without_display, stderr);
        return 3;
    }
    return modemdiag::app::RunWindow(argc, argv, options);
}

}  // namespace

int main(int argc, char** argv) {
    using modemdiag::app::Command;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // No job name: the main window.
    if (args.empty() || args.front().starts_with("-")) {
        return StartWindow(argc, argv, Command::kWindow, args,
                           "modemdiag: the window needs a display (none found); without one, "
                           "try `modemdiag run --demo`\n");
    }
    const std::string job = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (job == "ports") {
        modemdiag::app::Options options;
        if (const auto done = ParseCommandLine(Command::kPorts, rest, &options)) return *done;
        return modemdiag::RunPortsCommand(options);
    }
    // The line's window, like the main window, lives in the window module.
    if (job == "line") {
        modemdiag::app::Options options;
        std::string ignored;  // a bad command line is told by the line command itself
        if (ParseOptions(Command::kLine, rest, &options, &ignored) && options.line_window &&
            !options.help && !options.version) {
            return StartWindow(argc, argv, Command::kLine, rest,
                               "modemdiag line: the window needs a display (none found); "
                               "without --window the line shows a table\n");
        }
    }
    QCoreApplication application(argc, argv);
    if (job == "run") return modemdiag::app::RunTestCommand(rest);
    if (job == "configure") return modemdiag::app::RunConfigureCommand(rest);
    if (job == "profile") return modemdiag::app::RunProfileCommand(rest);
    if (job == "line") return modemdiag::app::RunLineCommand(rest);
    if (job == "db") return modemdiag::app::RunDbCommand(rest);
    if (job == "ingest") return modemdiag::app::RunIngestCommand(rest);
    std::fprintf(stderr, "modemdiag: unknown command: %s\n%s", job.c_str(),
                 modemdiag::app::UsageText(Command::kWindow).c_str());
    return 3;
}
