// The simulated modem's line on a pseudo-terminal with a flood on top, as a USB modem delivers it
// at the bus's speed whatever the line rate: a +CREG or RING storm, NUL bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/event_loop.h"
#include "sim/modem_line.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"

namespace modemdiag::sim {

struct FloodPlan {
    std::string unit;         // repeated without a pause
    std::string trigger;      // the flood starts once the program has sent this text
    std::uint64_t bytes = 0;  // the flood's length; 0: it goes on until the simulator stops
};

// The unit of a flood by its name: "creg" (+CREG: 2 lines), "ring" (RING lines), "nul" (NUL
// bytes); false for any other name.
bool FloodUnit(std::string_view name, std::string* unit);

// From the trigger on, the flood fills whatever room the terminal has, as fast as the program
// reads; the modem's own replies go ahead of it, none lost.
class FloodingLine : public ModemLine {
public:
    FloodingLine(PollLoop& loop, PtyPort& port, FloodPlan plan);
    FloodingLine(const FloodingLine&) = delete;
    FloodingLine& operator=(const FloodingLine&) = delete;

    void Write(std::string_view bytes) override;
    void SetReceiver(std::function<void(std::string)> on_receive) override;
    int ProgramRate() const override { return port_.ProgramRate(); }
    void SetCarrier(bool on) override { port_.SetCarrier(on); }

    std::uint64_t FloodSent() const { return sent_; }

private:
    void Pump();
    bool Flooding() const { return started_ && (plan_.bytes == 0 || sent_ < plan_.bytes); }

    PtyPort& port_;
    FloodPlan plan_;
    std::string pattern_;  // whole units, many of them, written from where the last write stopped
    std::unique_ptr<Timer> pump_;
    std::string held_;  // the modem's replies that found no room yet
    std::string seen_;  // the end of what the program sent: the trigger may come in pieces
    bool started_ = false;
    std::uint64_t sent_ = 0;
};

}  // namespace modemdiag::sim
