#include "serial/memory_port_pair.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/component_error.h"
#include "serial/mscomm.h"

namespace modemdiag {

namespace {
constexpr std::size_t kChunkRoom = 256;

// The pairs alive now, by a number never given twice: an event posted by a pair that is gone
// when it runs finds nothing, whatever lives at the pair's address by then. The posted event
// carries only that number, small enough for the event to need no allocation of its own. A pair
// lives and delivers on its loop's thread, so each thread keeps its own pairs, with no lock.
struct LivePairs {
    std::uint64_t next_serial = 1;
    std::unordered_map<std::uint64_t, MemoryPortPair*> pairs;
};
LivePairs& Live() {
    thread_local LivePairs live;
    return live;
}
MemoryPortPair* Find(std::uint64_t serial) {
    const LivePairs& live = Live();
    const auto it = live.pairs.find(serial);
    return it == live.pairs.end() ? nullptr : it->second;
}
}  // namespace

class MemoryPortPair::ProgramEnd : public SerialLine {
public:
    ProgramEnd(MemoryPortPair& pair, const LineSettings& settings)
        : pair_(pair), alive_(pair.alive_), settings_(settings) {}
    ~ProgramEnd() override {
        if (!*alive_) return;
        pair_.program_end_ = nullptr;
        if (pair_.on_program_open_changed) pair_.on_program_open_changed();
    }

    void Apply(const LineSettings& settings) override { settings_ = settings; }
    void Write(std::string_view bytes) override {
        if (lost_) throw ComponentError(kErrDeviceNotOpen, "device not open");
        if (bytes.empty()) return;
        if (pair_.on_program_write) pair_.on_program_write(bytes, pair_.loop_.Now());
        pair_.to_modem_.Push(bytes);
        pair_.loop_.Post([serial = pair_.serial_] { DeliverToModem(serial); });
    }
    std::string ReadAll() override { return std::exchange(received_, {}); }
    void ReadInto(std::string& into) override {
        into += received_;
        received_.clear();  // its room stays for the next delivery
    }
    void Lost() {
        if (lost_) return;
        lost_ = true;
        if (on_lost) on_lost();
    }
    bool CarrierDetect() const override { return pair_.carrier_; }

    const LineSettings& Settings() const { return settings_; }
    void Receive(std::string_view bytes) {
        received_ += bytes;
        if (on_ready_read) on_ready_read();
    }

private:
    MemoryPortPair& pair_;
    std::shared_ptr<bool> alive_;
    LineSettings settings_;
    std::string received_;
    bool lost_ = false;
};

std::optional<LineSettings> MemoryPortPair::ProgramSettings() const {
    if (program_end_ == nullptr) return std::nullopt;
    return program_end_->Settings();
}

std::unique_ptr<SerialLine> MemoryPortPair::OpenProgramEnd(const LineSettings& settings) {
    if (lost_) throw ComponentError(kErrInvalidPort, "Invalid Port Number");
    if (program_end_ != nullptr) throw ComponentError(kErrPortInUse, "Port already open");
    auto end = std::make_unique<ProgramEnd>(*this, settings);
    program_end_ = end.get();
    if (on_program_open_changed) on_program_open_changed();
    return end;
}

void MemoryPortPair::ModemWrite(std::string_view bytes) {
    if (bytes.empty()) return;
    to_program_.Push(bytes);
    loop_.Post([serial = serial_] { DeliverToProgram(serial); });
}

void MemoryPortPair::Lose() {
    lost_ = true;
    loop_.Post([serial = serial_] {
        MemoryPortPair* pair = Find(serial);
        if (pair != nullptr && pair->program_end_ != nullptr) pair->program_end_->Lost();
    });
}

MemoryPortPair::MemoryPortPair(EventLoop& loop)
    : loop_(loop), alive_(std::make_shared<bool>(true)) {
    // Room for the first writes each way, made with the line rather than during its first run.
    for (InFlight* way : {&to_program_, &to_modem_}) {
        for (int i = 0; i < 2; ++i) {
            way->spare.emplace_back();
            way->spare.back().reserve(kChunkRoom);
        }
    }
    LivePairs& live = Live();
    serial_ = live.next_serial++;
    live.pairs.emplace(serial_, this);
}

MemoryPortPair::~MemoryPortPair() {
    *alive_ = false;
    Live().pairs.erase(serial_);
}

void MemoryPortPair::DeliverToProgram(std::uint64_t serial) {
    MemoryPortPair* pair = Find(serial);
    if (pair == nullptr) return;
    std::string bytes = pair->to_program_.Pop();
    if (pair->lost_) return;
    // Written while nobody held the port: a real line would drop it too.
    if (pair->program_end_ != nullptr) pair->program_end_->Receive(bytes);
    // Kept for a later write, unless the receiver did away with the pair.
    if ((pair = Find(serial)) != nullptr) {
        bytes.clear();
        pair->to_program_.spare.push_back(std::move(bytes));
    }
}

void MemoryPortPair::DeliverToModem(std::uint64_t serial) {
    MemoryPortPair* pair = Find(serial);
    if (pair == nullptr) return;
    std::string bytes = pair->to_modem_.Pop();
    if (pair->on_modem_receive) pair->on_modem_receive(bytes);  // a copy: the chunk is kept
    if ((pair = Find(serial)) != nullptr) {
        bytes.clear();
        pair->to_modem_.spare.push_back(std::move(bytes));
    }
}

void MemoryPortPair::InFlight::Push(std::string_view bytes) {
    if (spare.empty()) {
        chunks.emplace_back();
        chunks.back().reserve(std::max(bytes.size(), kChunkRoom));  // room for most later writes
    } else {
        chunks.push_back(std::move(spare.back()));
        spare.pop_back();
    }
    chunks.back().assign(bytes);
}

std::string MemoryPortPair::InFlight::Pop() {
    std::string bytes = std::move(chunks.front());
    chunks.pop_front();
    return bytes;
}

std::unique_ptr<SerialLine> MemoryDriver::Open(const std::string& device,
                                               const LineSettings& settings) {
    const auto it = pairs_.find(device);
    if (it == pairs_.end()) throw ComponentError(kErrInvalidPort, "Invalid Port Number");
    return it->second->OpenProgramEnd(settings);
}

}  // namespace modemdiag
