#include "app/modemdiag/configure_command.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/program.h"
#include "config/frm_ud_set.h"

namespace modemdiag::app {

namespace {

std::atomic<bool> stop_requested{false};

void RequestStop(int) { stop_requested = true; }

// How long the modem may take to answer "ATE1&W" at its new rate before we say it did not.
constexpr auto kAnswerWait = std::chrono::seconds(2);
// The most of the DUT's bytes printed, as the window's traffic box shows them: a flooding modem's
// bytes past it are counted, and the count is printed at the end.
constexpr std::uint64_t kShownMost = 64 * 1024;

// The DUT's bytes for a terminal: line ends as newlines, other control bytes and line noise
// as \xNN, so that nothing the modem sends can move the cursor or change the terminal.
std::string Printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') continue;  // a CR alone ends an echoed command; the LF that follows shows it
        if (c == '\n' || (byte >= 0x20 && byte < 0x7f)) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

bool GaveUp(const std::string& box_text) {
    return box_text.starts_with("Can not communicate with the device under test!");
}

bool Idle(modTest& engine) {
    for (FormTimer* timer : engine.form.Timers()) {
        if (timer->Enabled()) return false;
    }
    return true;
}

}  // namespace

int RunConfigureCommand(const std::vector<std::string>& args) {
    Options options;
    if (const auto done = ParseCommandLine(Command::kConfigure, args, &options)) return *done;
    std::string error;
    ConsoleDialogs dialogs;
    Program program;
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

    bool reopened = false;
    bool answered = false;    // the DUT said OK after the reopen
    std::string answer_tail;  // the last byte after the reopen: an OK may come in two pieces
    std::uint64_t shown = 0;
    std::uint64_t not_shown = 0;
    engine.hooks.command_traffic = [&](std::string_view text) {
        if (reopened && !answered) {
            answer_tail += text;
            answered = answer_tail.find("OK") != std::string::npos;
            answer_tail.erase(0, answer_tail.size() - 1);
        }
        const std::string_view part = text.substr(0, kShownMost - std::min(shown, kShownMost));
        shown += part.size();
        not_shown += text.size() - part.size();
        if (part.empty()) return;
        std::fputs(Printable(part).c_str(), stdout);
        std::fflush(stdout);
    };
    const auto reopen = engine.form.tmrOpenPort.OnTick;
    engine.form.tmrOpenPort.OnTick = [&] {
        reopen();
        reopened = true;
    };

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    frmUDSet settings;
    settings.btnConfigMdm_Click(engine);

    int status = 1;
    auto answer_due = std::chrono::steady_clock::time_point::max();
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (stop_requested) {
            std::fputs("\nmodemdiag configure: interrupted\n", stderr);
            status = 1;
        } else if (!dialogs.last_text.empty()) {
            status = GaveUp(dialogs.last_text) ? 2 : 1;  // the box is already on standard error
        } else if (reopened && engine.MSComm0().PortOpen()) {
            // The flow is done; give the modem a moment to answer at its new rate, for the record.
            const auto now = std::chrono::steady_clock::now();
            if (answer_due == std::chrono::steady_clock::time_point::max()) {
                answer_due = now + kAnswerWait;
            }
            if (!answered && now < answer_due) return;
            if (!answered) {
                std::fputs("\nmodemdiag configure: no answer at the new rate\n", stderr);
            }
            status = 0;
        } else if (reopened || Idle(engine)) {
            std::fputs("\nmodemdiag configure: the configuration stopped unfinished\n", stderr);
            status = 1;
        } else {
            return;
        }
        QCoreApplication::exit(0);
    });
    look.start();
    QCoreApplication::exec();
    look.stop();

    if (not_shown > 0) {
        std::printf("\n[... %llu more bytes from the modem not shown]\n",
                    static_cast<unsigned long long>(not_shown));
    }
    if (status == 0) {
        std::printf("\nDUT link: %s at %s\n", port.c_str(), engine.MSComm0().Settings().c_str());
    }
    std::fflush(stdout);
    // Interrupted or done, nothing is left running and both ports are let go.
    engine.ResetTestState();
    Attempt([&] { engine.ClosePorts(); });
    engine.hooks.command_traffic = nullptr;
    return status;
}

}  // namespace modemdiag::app
