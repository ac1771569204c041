// A line of simulated modems on pseudo-terminals, as a hub of them is on a test station: each
// with its own IMEI and SIM number, linked as DIR/modem-K, plugged and unplugged on command.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/modem.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"
#include "sim/scenario.h"

namespace modemdiag::sim {

class SimulatedLine {
public:
    // Plugs modems 1 to scenarios.size() in at DIR/modem-K and writes DIR/numbers.csv; throws
    // std::runtime_error when a terminal, a link or the file cannot be made.
    SimulatedLine(PollLoop& loop, std::string dir, std::vector<Scenario> scenarios);
    ~SimulatedLine();
    SimulatedLine(const SimulatedLine&) = delete;
    SimulatedLine& operator=(const SimulatedLine&) = delete;

    // A modem plugged in: a new terminal at its link, the modem powered on. Unplugged: its
    // terminal and its link go, as a USB device's node does. False for no such modem.
    bool Plug(int k);
    bool Unplug(int k);
    bool Plugged(int k) const;
    // Every `every`, one modem chosen by the seed is unplugged or plugged in again.
    void PlugEvery(Millis every, std::uint32_t seed);
    // Takes "plug K" and "unplug K" lines at DIR/control, a FIFO made for it.
    void OpenControl();

private:
    struct Slot {
        Scenario scenario;
        std::unique_ptr<PtyPort> port;
        std::unique_ptr<Modem> modem;
    };
    std::string LinkOf(int k) const { return dir_ + "/modem-" + std::to_string(k); }
    void OnControl();

    PollLoop& loop_;
    std::string dir_;
    std::vector<Slot> slots_;
    std::unique_ptr<Timer> plugger_;
    std::mt19937 random_;
    int control_fd_ = -1;
    std::string control_text_;
};

// The SIM number of modem `k` of a simulated line.
std::string LineNumber(int k);

}  // namespace modemdiag::sim
