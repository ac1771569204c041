// The simulated modem: takes bytes from its line, interprets AT command lines, and answers on
// the event loop's time, so that its delays are virtual in tests and real on a terminal.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/event_loop.h"
#include "serial/memory_port_pair.h"
#include "sim/command.h"
#include "sim/modem_line.h"
#include "sim/modem_state.h"
#include "sim/scenario.h"

namespace modemdiag::sim {

class Modem {
public:
    // Holds the modem's end of an in-memory pair.
    Modem(EventLoop& loop, MemoryPortPair& pair, Scenario scenario = {});
    // Serves any line, a pseudo-terminal for instance; the line must outlive the modem.
    Modem(EventLoop& loop, ModemLine& line, Scenario scenario = {});
    ~Modem();
    Modem(const Modem&) = delete;
    Modem& operator=(const Modem&) = delete;

    const Scenario& GetScenario() const { return scenario_; }
    const ModemState& State() const { return state_; }
    // What it received and sent, with virtual times and the seed, for failing tests.
    std::string Transcript() const;

private:
    struct Pending {
        Millis due;
        std::string bytes;
        std::function<void()> then;  // runs once the bytes are out
    };
    enum class Mode { kCommand, kMessageText };

    void Start();
    void OnReceive(std::string bytes);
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

    void Send(std::string bytes, Millis delay, std::function<void()> then = {});
    void Flush();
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
    std::mt19937 random_;
    Mode mode_ = Mode::kCommand;
    std::string line_buffer_;
    std::string message_text_;
    std::string message_to_;
    bool message_pdu_ = false;
    std::deque<Pending> output_;
    Millis last_due_{0};
    std::unique_ptr<Timer> output_timer_;
    std::list<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Timer>> spent_;  // fired one-shots, freed outside their ticks
    bool executing_ = false;
    std::string held_reports_;  // unsolicited codes raised while a line runs go after its result
    std::string transcript_;
};

}  // namespace modemdiag::sim
