// The GPRS steps: release the DUT's port, dial the pppd peer through it, ping over the link,
// hang up, and hand over to the settings query. All three commands run in the background: the
// dial-up is judged when it is over, the run held meanwhile; the ping's and the hang-up's result
// files at the next tick.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/operator_text.h"
#include "engine/mod_test.h"
#include "gprs/dial_up.h"
#include "gprs/gprs_verdicts.h"
#include "gprs/ping_address.h"
#include "gprs/process_runner.h"

namespace modemdiag {

namespace {

constexpr std::string_view kDutTitle = "Device under test";

// A command that could not start is a failure of the statement that started it.
void ThrowIfNotStarted(const StartResult& result) {
    if (result.failure == StartFailure::kNotStarted) {
        throw ComponentError(kErrFileNotFound, "File or command not found");
    }
    if (result.failure == StartFailure::kOutputFile) {
        throw ComponentError(kErrPathFileAccess, "Path/File access error");
    }
}

// Starts a command without waiting.
void Launch(ProcessRunner* runner, const CommandArgs& args, const std::string& output_path) {
    StartResult result{StartFailure::kNotStarted, ENOENT};
    if (runner != nullptr) result = runner->Start(args, output_path);
    ThrowIfNotStarted(result);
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
    dial_up_.reset();
    auto dial = std::make_unique<DialUp>(dialogs(), env_.processes);
    const GprsCommands& commands = hooks.gprs_commands;
    dial->dos.SetTimeBound(commands.dial_time_bound);
    // The credentials reach pppd in a file of this user's alone, removed once pppd has returned.
    dial->options =
        std::make_unique<DialOptionsFile>(form.txtUN.Text, form.txtPW.Text, commands.chat_script);
    const DialOptionsFile& options = *dial->options;
    dial_up_ = std::move(dial);
    if (options.Path().empty() && commands.dial.find("%OPTIONS%") != std::string::npos) {
        dial_up_->refusal = options.Problem();
    } else {
        DOSOutputs& dos = dial_up_->dos;
        const std::string device =
            commands.device_of_port ? commands.device_of_port(run.DutPort.PortNo) : std::string();
        dos.SetCommandLine(
            ExpandCommand(commands.dial, CommandValues{.device = device,
                                                       .baud_rate = run.DutPort.BaudRate,
                                                       .options_file = options.Path(),
                                                       .peer_file = commands.peer_file}));
        // pppd brings the link up or gives up in the background; the run waits for it as for a
        // blocking command, and is judged when it is over.
        if (dos.StartCommand()) {
            dial_up_->hold = env_.loop.HoldUntil(*dos.Running(), [this] {
                // The rest of the tick that dialled, as far as the run can tell.
                HandleEvent("tmrGPRSDialup", [this] { JudgeDialup(); });
            });
            return;
        }
    }
    JudgeDialup();
}

void modTest::JudgeDialup() {
    const std::unique_ptr<DialUp> dial = std::move(dial_up_);
    DOSOutputs& dos = dial->dos;
    if (dos.Running() != nullptr) dos.TakeEnd();
    const std::string output = KeepDialOutput(dos.Outputs());
    std::string reason = dial->refusal;
    if (reason.empty() && DialSucceeded(dos.LastEnd(), dos.LastExitCode(), output)) {
        gprs_link_.interface_name = DialInterface(output);
        gprs_link_.up = true;
        ShowStatus("Ping user defined address ...");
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

// The dial-up's output, as the log's GPRS section starts with it.
std::string modTest::KeepDialOutput(std::string output) {
    std::erase(output, '\0');
    run.sGprsLog.clear();
    run.iGprsLogNotKept = 0;
    AppendBounded(run.sGprsLog, run.iGprsLogNotKept, WithCrLf(output), hooks.log_section_bound);
    return output;
}

void modTest::EndDialup() {
    if (!DialupRunning()) return;
    // Cut short, it says nothing of the modem: no verdict; what it said so far goes to the log.
    const std::unique_ptr<DialUp> dial = std::move(dial_up_);
    dial->hold.reset();
    DOSOutputs& dos = dial->dos;
    dos.Running()->Stop();
    dos.TakeEnd();
    KeepDialOutput(dos.Outputs());
    // pppd may have brought the link up and left it to a daemon of its own: it is taken down
    // whatever comes next, the program's end included.
    StartDetachedHangup();
}

void modTest::HangUpLeftLink() {
    if (!gprs_link_.up) return;
    StartDetachedHangup();
}

void modTest::StartDetachedHangup() {
    gprs_link_.up = false;
    Attempt([&] {
        const CommandArgs hangup = ExpandCommand(hooks.gprs_commands.hangup, kDialupEntry);
        const StartResult result =
            env_.processes != nullptr
                ? env_.processes->StartDetached(hangup, run.sGprsResultFile[2])
                : StartResult{StartFailure::kNotStarted, ENOENT};
        ThrowIfNotStarted(result);
    });
}

bool modTest::DialupRunning() const {
    return dial_up_ != nullptr && dial_up_->dos.Running() != nullptr;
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
        gprs_link_.up = false;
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
            ShowStatus("Ping " + fallback + " ...");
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
        gprs_link_.up = false;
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
