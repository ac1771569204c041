// The GPRS steps: release the DUT's port, dial the pppd peer through it, ping over the link,
// hang up, and hand over to the settings query. Ping and hang-up run in the background; their
// result files are judged at the next tick.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/mod_test.h"
#include "engine/operator_text.h"
#include "gprs/dial_options.h"
#include "gprs/dos_outputs.h"
#include "gprs/gprs_verdicts.h"
#include "gprs/ping_address.h"
#include "gprs/process_runner.h"

namespace modemdiag {

namespace {

constexpr std::string_view kDutTitle = "Device under test";

// Starts a command without waiting; one that cannot start is a failure of the statement.
void Launch(ProcessRunner* runner, const CommandArgs& args, const std::string& output_path) {
    StartResult result{StartFailure::kNotStarted, ENOENT};
    if (runner != nullptr) result = runner->Start(args, output_path);
    if (result.failure == StartFailure::kNotStarted) {
        throw ComponentError(kErrFileNotFound, "File or command not found");
    }
    if (result.failure == StartFailure::kOutputFile) {
        throw ComponentError(kErrPathFileAccess, "Path/File access error");
    }
}

// The result file of a ping that was never sent: judged as no reply, and the log says why. The
// old file goes first, so that a ping still running from before cannot write into this one.
void WriteNotPinged(const std::string& path, std::string_view why) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << kNotPinged << why << "\r\n";
    file.close();
    if (file.fail()) throw ComponentError(kErrPathFileAccess, "Path/File access error");
}

// The log is CR LF text; pppd ends its lines with LF alone.
std::string WithCrLf(std::string_view text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
        lines += text[i];
    }
    return lines;
}

// A result file as the text-file object reads it, with CR LF line ends: the lone LF of each ping
// line becomes CR LF, and the CR LF the object adds after a last LF-ended line is dropped.
std::string CrLfFileText(std::string_view text) {
    if (text.ends_with("\n\r\n") && !text.ends_with("\r\n\r\n")) text.remove_suffix(2);
    return WithCrLf(text);
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

void modTest::GprsDialupTick() {
    // The dial-up needs the DUT's port: close it and try again at the next tick.
    if (MSComm0().PortOpen()) {
        Attempt([&] { MSComm0().SetPortOpen(false); });
        return;
    }
    form.tmrGPRSDialup.SetEnabled(false);
    RunStep("bGPRSDialup");
}

void modTest::GprsPingTick() {
    form.tmrGPRSPing.SetEnabled(false);
    RunStep("bPing");
}

void modTest::GprsHangupTick() {
    form.tmrGPRSHangup.SetEnabled(false);
    RunStep("bGPRSHangup");
}

void modTest::GprsDialup() {
    gprs_link_ = {};
    const GprsCommands& commands = hooks.gprs_commands;
    DOSOutputs dos(dialogs(), env_.processes);
    dos.SetTimeBound(commands.dial_time_bound);
    // The credentials reach pppd in a file of this user's alone, removed once pppd has returned.
    const DialOptionsFile options(form.txtUN.Text, form.txtPW.Text, commands.chat_script);
    std::string reason;
    if (options.Path().empty() && commands.dial.find("%OPTIONS%") != std::string::npos) {
        reason = options.Problem();
    } else {
        const std::string device =
            commands.device_of_port ? commands.device_of_port(run.DutPort.PortNo) : std::string();
        dos.SetCommandLine(
            ExpandCommand(commands.dial, CommandValues{.device = device,
                                                       .baud_rate = run.DutPort.BaudRate,
                                                       .options_file = options.Path(),
                                                       .peer_file = commands.peer_file}));
        dos.ExecuteCommand();  // blocks until pppd has brought the link up or given up
    }
    std::string output = dos.Outputs();
    std::erase(output, '\0');
    run.sGprsLog.clear();
    run.iGprsLogNotKept = 0;
    AppendBounded(run.sGprsLog, run.iGprsLogNotKept, WithCrLf(output), hooks.log_section_bound);
    // Ended by a stop request: the run is being cancelled, and a dial-up cut short says nothing
    // of the modem. No verdict; the cancel that follows writes the log.
    if (dos.LastEnd() == CommandEnd::kStopped) return;
    if (reason.empty() && DialSucceeded(dos.LastEnd(), dos.LastExitCode(), output)) {
        gprs_link_.interface_name = DialInterface(output);
        form.lblStatus.Caption = "Ping user defined address ...";
        ntf.SetMessage("Ping user defined address ...");
        form.tmrGPRSPing.SetInterval(Millis{5000});
        form.tmrGPRSPing.SetEnabled(true);
        return;
    }
    if (reason.empty()) reason = DialFailureReason(dos.LastEnd(), dos.LastStartError(), output);
    // Why pppd refused, in the log's GPRS section where the operator reads the result.
    if (!reason.empty()) {
        if (!run.sGprsLog.empty() && !run.sGprsLog.ends_with("\n")) run.sGprsLog += "\r\n";
        run.sGprsLog += reason + "\r\n";
    }
    EndGprsTest("0061");
}

void modTest::GprsPing(std::int16_t phase) {
    try {
        if (phase == 0) {
            // The address is one argument of its own, never an option: what ping cannot take,
            // the empty text included, is a ping without reply. A ping bound to the link needs
            // the link's interface; without it the ping would leave by the LAN and prove nothing.
            const std::string& ping = hooks.gprs_commands.ping;
            const std::string& path = run.sGprsResultFile[1];
            if (!IsPingAddress(run.sPingAddr)) {
                WriteNotPinged(path,
                               "the address is empty, would be read as an option of ping, "
                               "or holds a control character.");
            } else if (ping.find("%IFACE%") != std::string::npos &&
                       gprs_link_.interface_name.empty()) {
                WriteNotPinged(path,
                               "the dial-up named no interface (\"Using interface "
                               "ppp0\") to send the ping over.");
            } else {
                Launch(
                    env_.processes,
                    ExpandCommand(ping, CommandValues{.address = run.sPingAddr,
                                                      .interface_name = gprs_link_.interface_name}),
                    path);
            }
            form.tmrGPRSPing.SetInterval(Millis{20000});
            form.tmrGPRSPing.SetEnabled(true);
        } else if (phase == 1) {
            JudgePing();
        }
    } catch (const ComponentError& error) {
        // No timer is started: the run halts here, with the link hung up, until "Stop Test".
        dialogs().Warning(ErrorBoxText(error), kDutTitle);
        Attempt([&] {
            Launch(env_.processes, ExpandCommand(hooks.gprs_commands.hangup, kDialupEntry),
                   run.sGprsResultFile[2]);
        });
    }
}

void modTest::JudgePing() {
    const std::string& path = run.sGprsResultFile[1];
    if (!FileExists(path)) return;  // no timer runs on: the run halts
    run.FileCtl.FilePath = path;
    run.FileCtl.OpenFileForRead();
    const std::string file_text = run.FileCtl.ReadFile();
    run.FileCtl.CloseFile();
    // The runner's exit line says how ping ended; it is no output of ping, so the run keeps it
    // apart and the log never shows it.
    run.judged_pings.push_back({run.sPingAddr, RecordedExit(file_text)});
    run.sPingOutput = CrLfFileText(WithoutExitLine(file_text));
    AppendBounded(run.sGprsLog, run.iGprsLogNotKept, "\r\n" + run.sPingOutput,
                  hooks.log_section_bound);

    const std::string typed = TrimSpaces(form.txtPing.Text);
    const std::string& fallback = hooks.default_ping_host;
    if (!PingGotReply(file_text)) {
        // An address edited during the run gets no second chance.
        if (typed == run.sPingAddr && run.sPingAddr != fallback) {
            form.lblStatus.Caption = "Ping " + fallback + " ...";
            run.sPingAddr = fallback;
            run.iPingPhase = 0;
            form.tmrGPRSPing.SetEnabled(true);  // still at 20000 ms
        } else {
            EndGprsTest("0062");
        }
    } else if (run.sPingAddr == fallback && typed != fallback) {
        EndGprsTest("0063");  // the link works; the operator's address does not answer
    } else {
        EndGprsTest({});
    }
}

// The verdict of the GPRS row: an empty code is a pass. The link is hung up either way.
void modTest::EndGprsTest(std::string_view code) {
    ResetTestState();
    if (code.empty()) {
        ShowPass(form.lblGPRS, form.prgGPRS);  // the status line keeps its text
    } else {
        MarkFailure(form.lblGPRS, code);
        Fill(form.prgGPRS);
    }
    ntf.SetMessage("Disconnecting GPRS ...");
    gprs_link_.hangup_tries = 0;
    form.tmrGPRSHangup.SetInterval(Millis{3000});
    form.tmrGPRSHangup.SetEnabled(true);
}

void modTest::GprsHangup(std::int16_t phase) {
    const std::string& path = run.sGprsResultFile[2];
    if (phase == 0) {
        Attempt([&] {
            Launch(env_.processes, ExpandCommand(hooks.gprs_commands.hangup, kDialupEntry), path);
        });
        form.tmrGPRSHangup.SetInterval(Millis{15000});
        form.tmrGPRSHangup.SetEnabled(true);
        return;
    }
    if (phase != 1) return;
    form.tmrGPRSHangup.SetEnabled(false);
    std::string output;  // never part of the log
    if (FileExists(path)) {
        Attempt([&] {
            run.FileCtl.FilePath = path;
            run.FileCtl.OpenFileForRead();
        });
        Attempt([&] { output = run.FileCtl.ReadFile(); });
        Attempt([&] { run.FileCtl.CloseFile(); });
    }
    // A hang-up that cannot be shown to have worked is tried again; after the last try the run
    // goes on all the same: the settings query says whether the port came back.
    if (!HangupSucceeded(output) && ++gprs_link_.hangup_tries < kHangupTries) {
        run.iHangupPhase = 0;
        form.tmrGPRSHangup.SetInterval(Millis{3000});
        form.tmrGPRSHangup.SetEnabled(true);
        return;
    }
    form.tmrStartSet.SetEnabled(true);
}

}  // namespace modemdiag
