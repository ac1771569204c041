// A modem that plays a mailed log back: each command line it receives is answered with the bytes
// the log recorded for the next echo of that command, or not at all. Without echoes, the settings
// query's commands take its recorded answers in turn.
#pragma once

#include <memory>
#include <string>

#include "base/event_loop.h"
#include "serial/memory_port_pair.h"
#include "sim/modem_line.h"
#include "sim/one_shots.h"
#include "sim/replay.h"

namespace modemdiag::sim {

class ReplayModem {
public:
    ReplayModem(EventLoop& loop, MemoryPortPair& pair, ReplayScript script);
    // Serves any line, a pseudo-terminal for instance; the line must outlive the modem.
    ReplayModem(EventLoop& loop, ModemLine& line, ReplayScript script);
    ~ReplayModem();
    ReplayModem(const ReplayModem&) = delete;
    ReplayModem& operator=(const ReplayModem&) = delete;

    // How many recorded exchanges have been played.
    std::size_t Played() const { return played_; }

private:
    void Start();
    void OnReceive(const std::string& bytes);
    void TakeData(char c);
    void Answer(const std::string& command);
    // The exchange recorded for `command`, taken; nothing when none is left for it.
    const ReplayExchange* Take(const std::string& command);
    // Sends what the log holds after a reply's result (a ring, a message, data from the far end).
    void FlushLater();
    void Send(const std::string& bytes, Millis delay);

    std::unique_ptr<ModemLine> owned_line_;
    ModemLine& line_;
    ReplayScript script_;
    OneShots shots_;
    std::string line_buffer_;
    std::string data_written_;  // what the program sent into the call since the last delivery
    std::string later_;         // recorded after the last reply's result, not yet sent
    unsigned later_round_ = 0;  // a delivery armed for an older round does nothing
    bool in_call_ = false;      // after CONNECT, until the escape's OK
    std::size_t next_ = 0;      // the first exchange not yet played
    bool in_query_ = false;     // the settings query of a log without echoes has begun
    std::size_t played_ = 0;
};

}  // namespace modemdiag::sim
