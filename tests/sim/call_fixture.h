// Two simulated modems on one network in virtual time, each with its program's end held by a
// test: enough to place a data call from one to the other and watch both lines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "base/virtual_loop.h"
#include "serial/memory_port_pair.h"
#include "sim/modem.h"
#include "sim/network.h"

namespace modemdiag::sim::testing_support {

inline constexpr char kCallerNumber[] = "0987654321";
inline constexpr char kCalledNumber[] = "0123456789";

class CallPair {
public:
    enum Side { kCaller = 0, kCalled = 1 };

    explicit CallPair(Scenario called = {}, Scenario caller = {}) {
        caller.own_number = kCallerNumber;
        called.own_number = kCalledNumber;
        const auto network = std::make_shared<Network>(loop_);
        ends_[kCaller].modem = std::make_unique<Modem>(loop_, ends_[kCaller].pair, caller, network);
        ends_[kCalled].modem = std::make_unique<Modem>(loop_, ends_[kCalled].pair, called, network);
        for (End& end : ends_) {
            end.modem->KeepTranscript();
            end.program = end.pair.OpenProgramEnd(LineSettings{115200, true});
            end.program->on_ready_read = [&end] { end.heard += end.program->ReadAll(); };
            end.program->Write("ATE0\r");
        }
        loop_.AdvanceBy(Millis{100});
        for (End& end : ends_) end.heard.clear();
    }
    ~CallPair() {
        if (!::testing::Test::HasFailure()) return;
        for (const End& end : ends_) std::cerr << end.modem->Transcript();
    }

    // Writes as that side's program would, without waiting.
    void Write(Side side, const std::string& text) { ends_[side].program->Write(text); }
    void Wait(Millis span) { loop_.AdvanceBy(span); }
    // What the side's program has received since it last asked.
    std::string Heard(Side side) { return std::exchange(ends_[side].heard, {}); }
    bool Carrier(Side side) const { return ends_[side].pair.Carrier(); }
    const Modem& modem(Side side) const { return *ends_[side].modem; }

    // Dials, answers on the first ring and waits for both CONNECTs; true when both came.
    bool Connect() {
        Write(kCaller, "ATD" + std::string(kCalledNumber) + "\r");
        Wait(Network::kSetupTime);
        Write(kCalled, "ATA\r");
        Wait(Network::kConnectTime + Millis{100});
        const bool up = Heard(kCaller) == "\r\nCONNECT 9600\r\n" &&
                        Heard(kCalled).ends_with("\r\nCONNECT 9600\r\n");
        Wait(Millis{1500});  // the guard time before an escape
        return up;
    }

private:
    struct End {
        MemoryPortPair pair;
        std::unique_ptr<Modem> modem;
        std::unique_ptr<SerialLine> program;
        std::string heard;
        explicit End(VirtualLoop& loop) : pair(loop) {}
    };
    VirtualLoop loop_;
    std::array<End, 2> ends_{End(loop_), End(loop_)};
};

}  // namespace modemdiag::sim::testing_support
