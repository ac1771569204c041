// The program: the main window, or one of its command-line jobs.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/modemdiag/configure_command.h"
#include "app/modemdiag/gui_command.h"
#include "app/modemdiag/ports_command.h"
#include "app/modemdiag/run_command.h"

namespace {

void Usage() {
    std::fputs(
        "usage: modemdiag [--demo] [options of run]     (the main window)\n"
        "       modemdiag ports [--map COMn=DEVICE ...]\n"
        "       modemdiag run [--demo] [--port COMn] [--number TEXT] [--csd --cd-port COMm]\n"
        "                     [--gprs --apn TEXT [--user TEXT] [--password TEXT] [--ping ADDR]]\n"
        "                     [--home DIR] [--map COMn=DEVICE ...]\n"
        "       modemdiag configure [--demo] [--port COMn] [--home DIR] [--map COMn=DEVICE ...]\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // No job name: the main window, which makes its own application object.
    if (args.empty() || args.front().rfind("--", 0) == 0) {
        return modemdiag::app::RunGui(argc, argv, args);
    }
    const std::string job = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    QCoreApplication application(argc, argv);
    if (job == "ports") return modemdiag::RunPortsCommand(rest);
    if (job == "run") return modemdiag::app::RunTestCommand(rest);
    if (job == "configure") return modemdiag::app::RunConfigureCommand(rest);
    Usage();
    return 3;
}
