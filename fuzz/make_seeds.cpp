// Writes seed inputs from whole runs against simulated modems, healthy and faulty: the modems'
// answers for the receive paths, the program's writes for the simulator, the runs' logs for the
// log reader and the replay. Usage: make_seeds CORPUS_FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/frm_ud_set.h"
#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "fuzz/fuzz_input.h"
#include "serial/memory_port_pair.h"
#include "sim/memory_modem_line.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "tests/support/memory_links.h"
#include "tests/support/temp_home.h"

namespace modemdiag::fuzz {
namespace {

// Pause buckets in milliseconds, the same table the receive-path target decodes from an action
// byte's bits 2-4; a measured gap goes to the largest entry not above it, so 700 ms lands in
// bucket 3 (500).
constexpr long kDelays[8] = {0, 20, 100, 500, 1500, 4000, 10000, 30000};

// What the recorder knows of one link, so that waits and carrier toggles are recorded per link.
struct Link {
    std::vector<long> program_writes;  // their times
    std::size_t answered = 0;          // the writes a record waited for
    bool carrier = false;
};

// Turns each write of a modem into one record, with the wait and pause that bring it at about
// the time it came.
class Recorder {
public:
    explicit Recorder(VirtualLoop& loop) : loop_(loop) {}

    // Also kept as the simulator target's input: each write of the program is one record.
    void ProgramWrote(int link, std::string_view bytes) {
        const long now = loop_.Now().count();
        links_[link].program_writes.push_back(now);
        // The gap is measured from the last write to either link, the first one from time zero;
        // with the link in bit 0, a write to the CD 700 ms after the previous write gets the byte
        // 1 | 3 << 1 = 7.
        int bucket = 0;
        while (bucket < 7 && kDelays[bucket + 1] <= now - last_program_write_) ++bucket;
        last_program_write_ = now;
        commands_ += kRecordSeparator;
        commands_ += static_cast<char>(link | bucket << 1);
        for (char c : bytes) {
            if (c != kRecordSeparator) commands_ += c;
        }
    }

    // The carrier goes as an empty record, which toggles it.
    void CarrierSet(int link, bool on) {
        // Only a change is recorded: an empty record toggles the carrier when played, so repeating
        // a state would invert it.
        if (links_[link].carrier == on) return;
        links_[link].carrier = on;
        ModemWrote(link, {});
    }

    void ModemWrote(int link, std::string_view bytes) {
        Link& state = links_[link];
        std::uint8_t action = static_cast<std::uint8_t>(link);
        // The oldest unclaimed program write on this link becomes the one this record waits for
        // (bit 1); the pause then counts from that write's time, and max keeps the cursor from
        // moving back.
        if (state.program_writes.size() > state.answered) {
            action |= 2;
            cursor_ = std::max(cursor_, state.program_writes[state.answered]);
            ++state.answered;
        }
        const long pause = loop_.Now().count() - cursor_;
        int bucket = 0;
        while (bucket < 7 && kDelays[bucket + 1] <= pause) ++bucket;
        action |= static_cast<std::uint8_t>(bucket << 2);
        // Advancing by the bucket rather than to now carries the rounded-off rest into the next
        // pause: writes 1800 and 1850 ms after a cursor at 0 give 1500 then 100, putting the
        // cursor at 1600.
        cursor_ += kDelays[bucket];
        // Bits 5-7 stay zero, one copy in one receive event; the record opens with the separator,
        // so the text splits into an empty first record, which the receive-path target skips.
        text_ += kRecordSeparator;
        text_ += static_cast<char>(action);
        for (char c : bytes) {
            if (c != kRecordSeparator) text_ += c;  // the one byte value a record cannot hold
        }
    }

    const std::string& Text() const { return text_; }
    const std::string& Commands() const { return commands_; }

private:
    VirtualLoop& loop_;
    Link links_[2];
    long cursor_ = 0;
    std::string text_;
    long last_program_write_ = 0;
    std::string commands_;
};

class RecordingLine : public sim::MemoryModemLine {
public:
    RecordingLine(MemoryPortPair& pair, Recorder& recorder, int link)
        : MemoryModemLine(pair), recorder_(recorder), link_(link) {}
    void Write(std::string_view bytes) override {
        // Empty writes are not recorded, since an empty record would play as a carrier toggle.
        if (!bytes.empty()) recorder_.ModemWrote(link_, bytes);
        MemoryModemLine::Write(bytes);
    }
    void SetCarrier(bool on) override {
        recorder_.CarrierSet(link_, on);
        MemoryModemLine::SetCarrier(on);
    }

private:
    Recorder& recorder_;
    int link_;
};

// One recorded run: its name becomes the seed file's name in every target folder, and the two
// scenarios set up the DUT's and the CD's simulated modems.
struct Seed {
    const char* name;
    std::uint8_t mode;  // bit 0 the data call, bit 1 the configuration
    sim::Scenario dut;
    sim::Scenario cd;
};

struct Recording {
    std::string answers;   // the receive-path target's input
    std::string commands;  // the simulator target's input
    std::string log;       // the run's log, for the log reader
};

Recording Record(const Seed& seed) {
    testing_support::TempHome home;
    // The same commands the receive-path target puts in its own files, so a recorded run sends
    // what a fuzzed run would.
    home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CSQ", "AT&V"});
    home.WriteLines("UDSet/UDSet.txt", {"ATE1", "AT+IPR=9600", "AT+CLIP=1"});
    testing_support::MemoryLinks links;
    VirtualLoop& loop = links.loop;
    Recorder recorder(loop);
    MemoryPortPair& dut_line = links.dut_line;
    MemoryPortPair& cd_line = links.cd_line;
    dut_line.on_program_write = [&](std::string_view bytes, Millis) {
        recorder.ProgramWrote(0, bytes);
    };
    cd_line.on_program_write = [&](std::string_view bytes, Millis) {
        recorder.ProgramWrote(1, bytes);
    };
    RecordingLine dut_end(dut_line, recorder, 0), cd_end(cd_line, recorder, 1);
    sim::Scenario dut = seed.dut, cd = seed.cd;
    dut.own_number = "0123456789";
    cd.own_number = "0987654321";
    const auto network = std::make_shared<sim::Network>(loop);
    sim::Modem dut_modem(loop, static_cast<sim::ModemLine&>(dut_end), dut, network);
    sim::Modem cd_modem(loop, static_cast<sim::ModemLine&>(cd_end), cd, network);
    frmUDSet ud;
    modTest engine(links.EngineEnvironment(home.path()));
    testing_support::ReadyForRun(engine, (seed.mode & 1) != 0);
    if ((seed.mode & 2) != 0) {
        AttachUDSet(engine, ud);
        ud.Activate(engine);
        ud.btnConfigMdm_Click(engine);
    } else {
        engine.btnTest_Click();
    }
    // A fixed ten minutes of virtual time rather than a wait for the run to end; the recording
    // holds only what happens within it.
    loop.AdvanceBy(Millis{600000});
    const auto logs = home.LogFiles();
    // The answers start with the seed's mode byte, which the receive-path target reads as its
    // mode; the commands start with a zero byte; the log is the last file LogFiles names, or empty
    // when there is none.
    return {std::string(1, static_cast<char>(seed.mode)) + recorder.Text(),
            std::string(1, '\0') + recorder.Commands(),
            logs.empty() ? std::string() : home.Read("LogTst/" + logs.back())};
}

}  // namespace
}  // namespace modemdiag::fuzz

int main(int argc, char** argv) {
    using namespace modemdiag;
    using namespace modemdiag::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const Seed seeds[] = {
        {"passing-run", 0, {}, {}},
        {"passing-run-with-data-call", 1, {}, {}},
        {"configuration", 2, {}, {}},
        {"modem-at-9600", 0, {.rate = 9600}, {}},
        {"split-replies-and-noise",
         1,
         {.split_replies = true, .garbage_bursts = true, .seed = 7},
         {.split_replies = true, .seed = 8}},
        {"sim-pin", 0, {.sim = sim::SimState::kPinRequired}, {}},
        {"roaming", 0, {.registration = sim::Registration::kRoaming}, {}},
        {"weak-signal", 0, {.signal = 8}, {}},
        {"message-lost", 0, {.sms_lost = true}, {}},
        {"no-calling-line", 0, {.no_clip = true}, {}},
        {"call-no-ring", 1, {.no_ring = true}, {}},
        {"call-no-echo", 1, {}, {.data_lost = true}},
        {"call-escape-ignored", 1, {.escape_ignored = true}, {}},
        {"call-carrier-never-on", 1, {.carrier_never_on = true}, {}},
        {"echo-off-with-data-call", 1, {.echo_off = true}, {}},
    };
    const std::filesystem::path corpus(argv[1]);
    for (const char* target : {"receive_path", "sim_command_line", "log_reader", "replay_reader"}) {
        std::filesystem::create_directories(corpus / target);
    }
    const auto write = [&](const char* target, const char* name, const std::string& bytes) {
        // An empty result, such as a run that left no log, writes no seed file.
        if (bytes.empty()) return;
        std::ofstream(corpus / target / name, std::ios::binary) << bytes;
    };
    for (const Seed& seed : seeds) {
        const Recording recording = Record(seed);
        write("receive_path", seed.name, recording.answers);
        write("sim_command_line", seed.name, recording.commands);
        // One log feeds both the log reader and the replay reader.
        write("log_reader", seed.name, recording.log);
        write("replay_reader", seed.name, recording.log);
    }
    return 0;
}
