// The simulated modem's command interpreter as the clients of the pseudo-terminal tool reach it:
// two modems on one network, and the input is what terminals write to them.
//
// Input: a scenario byte (bit 0 splits replies, bit 1 adds line noise, bit 2 fixes the DUT's
// rate at 9600, bits 3-7 the seed), then records (fuzz_input.h), each one write of a terminal:
// an action byte (bit 0: 0 the first modem, 1 the second; bits 1-3 the pause before it:
// 0, 20, 100, 500, 1500, 4000, 10000, 30000 ms) and the bytes written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "fuzz/fuzz_input.h"
#include "serial/memory_port_pair.h"
#include "sim/modem.h"
#include "sim/network.h"

namespace modemdiag::fuzz {
namespace {

constexpr Millis kDelays[8] = {Millis{0},    Millis{20},   Millis{100},   Millis{500},
                               Millis{1500}, Millis{4000}, Millis{10000}, Millis{30000}};
// Every ring, give-up and message delivery is over by then.
constexpr Millis kSettleTime{600000};

void Play(std::uint8_t switches, const std::vector<std::string_view>& records) {
    VirtualLoop loop;
    MemoryPortPair lines[2] = {MemoryPortPair(loop), MemoryPortPair(loop)};
    std::vector<std::unique_ptr<SerialLine>> terminals;
    for (MemoryPortPair& line : lines) {
        terminals.push_back(line.OpenProgramEnd(LineSettings{(switches & 4) != 0 ? 9600 : 115200}));
    }
    std::size_t answered = 0;
    for (auto& terminal : terminals) {
        SerialLine* end = terminal.get();
        end->on_ready_read = [end, &answered] { answered += end->ReadAll().size(); };
    }
    sim::Scenario first{.split_replies = (switches & 1) != 0,
                        .garbage_bursts = (switches & 2) != 0,
                        .seed = static_cast<std::uint32_t>(switches >> 3)};
    first.own_number = "0123456789";
    first.rate = (switches & 4) != 0 ? 9600 : 0;
    sim::Scenario second;
    second.own_number = "0987654321";
    const auto network = std::make_shared<sim::Network>(loop);
    sim::Modem modems[2] = {sim::Modem(loop, lines[0], first, network),
                            sim::Modem(loop, lines[1], second, network)};
    for (std::string_view record : records) {
        if (record.empty()) continue;
        const auto action = static_cast<std::uint8_t>(record.front());
        loop.AdvanceBy(kDelays[(action >> 1) & 7]);
        if (record.size() > 1) terminals[action & 1]->Write(record.substr(1));
        loop.RunPending();
    }
    loop.AdvanceBy(kSettleTime);
    (void)modems;
}

}  // namespace
}  // namespace modemdiag::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace modemdiag::fuzz;
    if (size == 0) return 0;
    Play(data[0], Records(data + 1, size - 1));
    return 0;
}
