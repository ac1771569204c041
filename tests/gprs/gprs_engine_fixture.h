// An engine on virtual time whose console commands are real processes: the fixture scripts of
// tests/gprs/fixtures stand in for pppd, ping and poff.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/operator_text.h"
#include "gprs/posix_process_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/file_text.h"

namespace modemdiag::testing_support {

inline std::string GprsFixture(const std::string& name) {
    return std::string(MODEMDIAG_SOURCE_DIR) + "/tests/gprs/fixtures/" + name;
}

// Waits, within a bound, until a started command's file ends with its exit line.
inline bool WaitForExitLine(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = FileText(path);
        const auto line = text.rfind('\n', text.size() < 2 ? 0 : text.size() - 2);
        const std::string last = text.substr(line == std::string::npos ? 0 : line + 1);
        if (last.starts_with("[exit status ") || last.starts_with("[ended by signal ")) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    return false;
}

// The real runner, which records each command with the virtual moment it came, and lets a
// started command finish before the engine moves on: virtual time jumps, real time does not.
class RecordingRunner : public ProcessRunner {
public:
    struct Call {
        Millis at;
        CommandArgs args;
    };

    explicit RecordingRunner(const EventLoop& loop) : loop_(loop) {}

    std::unique_ptr<RunningCommand> Begin(const CommandArgs& args,
                                          std::chrono::milliseconds bound) override {
        runs.push_back({loop_.Now(), args});
        return real_.Begin(args, bound);
    }
    StartResult Start(const CommandArgs& args, const std::string& output_path) override {
        starts.push_back({loop_.Now(), args});
        return Finished(real_.Start(args, output_path), output_path);
    }
    StartResult StartDetached(const CommandArgs& args, const std::string& output_path) override {
        detached.push_back({loop_.Now(), args});
        return Finished(real_.StartDetached(args, output_path), output_path);
    }

    std::vector<Call> runs;
    std::vector<Call> starts;
    std::vector<Call> detached;  // the commands let finish after the program

private:
    static StartResult Finished(const StartResult& result, const std::string& output_path) {
        if (result.Started()) {
            EXPECT_TRUE(WaitForExitLine(output_path)) << output_path;
        }
        return result;
    }

    const EventLoop& loop_;
    PosixProcessRunner real_{std::chrono::milliseconds{200}};
};

class GprsEngineTest : public EngineTest {
protected:
    GprsEngineTest() {
        MakeEngine(&runner);
        UseCommands("dial_ok.sh", "ping_ok.sh %ADDR%", "hangup_ok.sh");
    }

    // Each template names a fixture script followed by its arguments.
    void UseCommands(const std::string& dial, const std::string& ping, const std::string& hangup) {
        GprsCommands& commands = engine->hooks.gprs_commands;
        commands.dial = GprsFixture(dial);
        commands.ping = GprsFixture(ping);
        commands.hangup = GprsFixture(hangup);
    }

    // A run that has reached the attach step with `ping_address` typed in.
    void StartGprsTest(const std::string& ping_address) {
        form().btnTest.Caption = "Stop Test";
        form().txtAPN.Text = "internet";
        form().txtPing.Text = ping_address;
        run().sPingAddr = TrimSpaces(ping_address);
        IssueStep("bGPRS");
    }

    // The address of each ping started, in order.
    std::vector<std::string> PingedAddresses() const {
        std::vector<std::string> addresses;
        for (const auto& call : runner.starts) {
            if (call.args.front().find("/ping_") != std::string::npos) {
                addresses.push_back(call.args.back());
            }
        }
        return addresses;
    }

    // A timer that would take the run further: all but the blinker and the progress bars.
    bool AnyStepTimerRunning() {
        for (FormTimer* timer : form().Timers()) {
            if (timer != &form().tmrStatus && timer != &form().tmrPrg && timer->Enabled()) {
                return true;
            }
        }
        return false;
    }

    // The status line as the operator reads it, whichever phase the blinker is in.
    std::string ShownStatus() {
        return form().lblStatus.Caption.empty() ? run().sSavedStatus : form().lblStatus.Caption;
    }

    RecordingRunner runner{loop};
};

}  // namespace modemdiag::testing_support
