// The modem's end of an in-memory port pair, for tests and the in-process simulator.
#pragma once

#include <utility>

#include "serial/memory_port_pair.h"
#include "sim/modem_line.h"

namespace modemdiag::sim {

// Holds the pair by reference, so the pair must outlive this line; copies are deleted.
class MemoryModemLine : public ModemLine {
public:
    explicit MemoryModemLine(MemoryPortPair& pair) : pair_(pair) {}
    // Clears the modem-side receiver so the pair keeps no callback set through this line once it
    // is gone.
    ~MemoryModemLine() override { pair_.on_modem_receive = nullptr; }
    MemoryModemLine(const MemoryModemLine&) = delete;
    MemoryModemLine& operator=(const MemoryModemLine&) = delete;

    void Write(std::string_view bytes) override { pair_.ModemWrite(bytes); }
    void SetReceiver(std::function<void(std::string)> on_receive) override {
        pair_.on_modem_receive = std::move(on_receive);
    }
    int ProgramRate() const override {
        const auto settings = pair_.ProgramSettings();
        // Returns 0 when the pair reports no program settings; Modem::RateMismatch never flags a
        // mismatch at 0.
        return settings ? settings->baud_rate : 0;
    }
    void SetCarrier(bool on) override { pair_.SetCarrier(on); }

private:
    MemoryPortPair& pair_;
};

}  // namespace modemdiag::sim
