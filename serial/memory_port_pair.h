// An in-memory serial link: the program's end opens like a device, the modem's end is held by
// the simulator. What one end writes reaches the other as a posted event, never from inside the
// write, so handlers never nest, as on the real event thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_loop.h"
#include "serial/serial_line.h"

namespace modemdiag {

class MemoryPortPair {
public:
    explicit MemoryPortPair(EventLoop& loop);
    ~MemoryPortPair();
    MemoryPortPair(const MemoryPortPair&) = delete;
    MemoryPortPair& operator=(const MemoryPortPair&) = delete;

    // The modem's end.
    void ModemWrite(std::string_view bytes);            // dropped while the program's end is closed
    std::function<void(std::string)> on_modem_receive;  // what the program wrote
    std::function<void()> on_program_open_changed;      // the program opened or closed its end
    // Sees every write of the program as it is made, with its time, for transcripts.
    std::function<void(std::string_view, Millis)> on_program_write;
    // The modem's device goes away, as a USB modem unplugged: the program's open end learns it
    // in a posted event, and the device cannot be opened again.
    void Lose();
    void SetCarrier(bool on) { carrier_ = on; }
    bool Carrier() const { return carrier_; }
    bool ProgramOpen() const { return program_end_ != nullptr; }
    // The line settings the program set, while its end is open.
    std::optional<LineSettings> ProgramSettings() const;

    // The program's end, opened through MemoryDriver; 8005 when already open.
    std::unique_ptr<SerialLine> OpenProgramEnd(const LineSettings& settings);

private:
    class ProgramEnd;
    // What one end wrote and the other has not yet received, oldest first; each write is one
    // receive event. Delivered strings are kept for later writes, with their room: the line is
    // under every benchmarked run, and without them a passing run makes 103 allocations where it
    // may make fewer than 100 (engine_run_bench, allocations_per_run; 92 with them).
    struct InFlight {
        std::deque<std::string> chunks;
        std::vector<std::string> spare;
        void Push(std::string_view bytes);
        std::string Pop();
    };
    static void DeliverToProgram(std::uint64_t serial);
    static void DeliverToModem(std::uint64_t serial);

    EventLoop& loop_;
    std::uint64_t serial_;  // names the pair to its posted events, which may outlive it
    std::shared_ptr<bool> alive_;
    InFlight to_program_;
    InFlight to_modem_;
    ProgramEnd* program_end_ = nullptr;
    bool carrier_ = false;
    bool lost_ = false;
};

// Opens "sim:NAME" devices on the pairs registered under those names.
class MemoryDriver : public SerialDriver {
public:
    void Register(const std::string& device, MemoryPortPair* pair) { pairs_[device] = pair; }
    std::unique_ptr<SerialLine> Open(const std::string& device,
                                     const LineSettings& settings) override;

private:
    std::map<std::string, MemoryPortPair*> pairs_;
};

}  // namespace modemdiag
