// A simulated modem on an in-memory link in virtual time, with the program's end held by a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "serial/memory_port_pair.h"
#include "sim/modem.h"

namespace modemdiag::sim::testing_support {

class SimLink {
public:
    explicit SimLink(Scenario scenario = {}, int program_rate = 115200)
        : modem_(loop_, pair_, std::move(scenario)) {
        modem_.KeepTranscript();
        program_ = pair_.OpenProgramEnd(LineSettings{program_rate, true});
        program_->on_ready_read = [this] { reads.push_back(program_->ReadAll()); };
    }

    // Writes as the program would and lets `span` of virtual time pass; returns what came back.
    std::string Exchange(const std::string& text, Millis span = Millis{1000}) {
        reads.clear();
        program_->Write(text);
        loop_.AdvanceBy(span);
        return Received();
    }
    std::string Received() const {
        std::string all;
        for (const std::string& read : reads) all += read;
        return all;
    }
    void Wait(Millis span) { loop_.AdvanceBy(span); }
    void SetProgramRate(int rate) { program_->Apply(LineSettings{rate, true}); }

    VirtualLoop& loop() { return loop_; }
    const Modem& modem() const { return modem_; }
    std::vector<std::string> reads;  // one entry per receive event since the last Exchange

private:
    VirtualLoop loop_;
    MemoryPortPair pair_{loop_};
    Modem modem_;
    std::unique_ptr<SerialLine> program_;
};

}  // namespace modemdiag::sim::testing_support
