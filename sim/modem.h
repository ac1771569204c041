// The simulated modem: takes bytes from its line, interprets AT command lines, and answers on
// the event loop's time, so that its delays are virtual in tests and real on a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_loop.h"
#include "serial/memory_port_pair.h"
#include "sim/command.h"
#include "sim/modem_line.h"
#include "sim/modem_state.h"
#include "sim/network.h"
#include "sim/one_shots.h"
#include "sim/scenario.h"

namespace modemdiag::sim {

// Where a modem is with a data call.
enum class CallState { kIdle, kDialling, kRinging, kAnswering, kOnline };

// On a network, under the scenario's own number, it can place and take data calls; without one,
// every call finds no carrier.
class Modem : private Subscriber {
public:
    // Holds the modem's end of an in-memory pair.
    Modem(EventLoop& loop, MemoryPortPair& pair, Scenario scenario = {},
          std::shared_ptr<Network> network = nullptr);
    // Serves any line, a pseudo-terminal for instance; the line must outlive the modem.
    Modem(EventLoop& loop, ModemLine& line, Scenario scenario = {},
          std::shared_ptr<Network> network = nullptr);
    ~Modem() override;
    Modem(const Modem&) = delete;
    Modem& operator=(const Modem&) = delete;

    const Scenario& GetScenario() const { return scenario_; }
    const ModemState& State() const { return state_; }
    CallState Call() const { return call_; }
    bool InDataMode() const { return mode_ == Mode::kData; }
    // The seed and, once kept, what it received and sent with the loop's times, for failing
    // tests. Nothing is written down unless asked: a run sends thousands of lines.
    std::string Transcript() const;
    void KeepTranscript();
    // Hands each transcript line, as it is written, to `to` (the terminal tool's --verbose).
    void EchoTranscript(std::function<void(std::string_view line)> to);

private:
    struct Pending {
        Millis due;
        std::string bytes;
        std::function<void()> then;  // runs once the bytes are out
    };
    enum class Mode { kCommand, kMessageText, kData };

    void Start();
    void OnReceive(std::string bytes);
    void TakeCommandBytes(std::string_view bytes);
    void TakeCommandByte(char c);
    void TakeMessageByte(char c);
    void RunLine(const std::string& line);
    void Execute(const std::string& body);
    void SubmitMessage();
    void Deliver(const std::string& text);
    void StartSearch();
    void DropRegistration();
    void SetRegStat(int stat);
    void ScheduleNoise();
    void Report(const std::string& text);

    // Data calls, in modem_call.cpp.
    Outcome Dial(const std::string& number);
    Outcome Answer();
    Outcome GoOnline();
    Outcome HangUp();
    void Ring(std::uint64_t call);
    void AbortCall();
    void EndCall();
    void TakeData(const std::string& bytes);
    void WatchForEscape(char c);
    void UpdateCarrier();
    void Alert(const std::string& caller) override;
    void Connect() override;
    void Release() override;
    void Carry(const std::string& bytes) override;

    void Send(std::string bytes, Millis delay, std::function<void()> then = {});
    void Flush();
    // An empty string that may keep the room of one already sent: replies are built in it. The
    // modem answers every benchmarked run; without the kept strings a passing run makes 113
    // allocations where it may make fewer than 100 (engine_run_bench; 92 with them).
    std::string SpareText();
    void After(Millis delay, std::function<void()> action);
    bool RateMismatch() const;
    std::string Garbage(std::size_t length);
    std::string ClockText() const;
    void Log(const char* direction, const std::string& bytes);

    EventLoop& loop_;
    std::unique_ptr<ModemLine> owned_line_;
    ModemLine& line_;
    Scenario scenario_;
    ModemState state_;
    std::mt19937& Random();
    std::optional<std::mt19937> random_;
    Mode mode_ = Mode::kCommand;
    std::string line_buffer_;
    std::string line_ready_;          // the line being run, its CR taken
    std::vector<Command> parsed_;     // the commands of that line
    std::vector<std::string> lines_;  // the information text of the command running
    std::string message_text_;
    std::string message_to_;
    bool message_pdu_ = false;
    // Replies waiting for their time, oldest (at output_head_) first.
    bool OutputEmpty() const { return output_head_ == output_.size(); }
    void PopOutput();
    std::vector<Pending> output_;
    std::size_t output_head_ = 0;
    std::vector<std::string> spare_text_;
    Millis last_due_{0};
    std::unique_ptr<Timer> output_timer_;
    OneShots timers_;
    bool executing_ = false;
    std::string held_reports_;  // unsolicited codes raised while a line runs go after its result
    bool keep_transcript_ = false;
    std::string transcript_;
    std::function<void(std::string_view)> echo_transcript_;
    std::string echo_line_;

    std::shared_ptr<Network> network_;
    CallState call_ = CallState::kIdle;
    bool packet_session_ = false;    // the call is the packet-data session: no far modem
    std::uint64_t call_serial_ = 0;  // moves on when a call ends: its rings and give-up lapse
    std::string caller_;
    int rings_ = 0;
    Millis last_from_terminal_{0};  // in data mode, for the escape's guard times
    int pluses_ = 0;
    std::uint64_t escape_serial_ = 0;  // moves on with every data byte: a pending escape lapses
};

}  // namespace modemdiag::sim
