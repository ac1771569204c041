#include "serial/memory_port_pair.h"

#include <utility>

#include "engine/component_error.h"
#include "serial/mscomm.h"

namespace modemdiag {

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
        std::weak_ptr<bool> alive = alive_;
        MemoryPortPair* pair = &pair_;
        pair_.loop_.Post([alive, pair, text = std::string(bytes)] {
            if (alive.expired() || !*alive.lock()) return;
            if (pair->on_modem_receive) pair->on_modem_receive(text);
        });
    }
    std::string ReadAll() override { return std::exchange(received_, {}); }
    void Lost() {
        if (lost_) return;
        lost_ = true;
        if (on_lost) on_lost();
    }
    bool CarrierDetect() const override { return pair_.carrier_; }

    const LineSettings& Settings() const { return settings_; }
    void Receive(const std::string& bytes) {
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
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([alive, this, text = std::string(bytes)] {
        if (alive.expired() || !*alive.lock()) return;
        Deliver(text);
    });
}

void MemoryPortPair::Lose() {
    lost_ = true;
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([alive, this] {
        if (alive.expired() || !*alive.lock()) return;
        if (program_end_ != nullptr) program_end_->Lost();
    });
}

void MemoryPortPair::Deliver(std::string bytes) {
    if (lost_) return;
    // Written while nobody held the port: a real line would drop it too.
    if (program_end_ != nullptr) program_end_->Receive(bytes);
}

std::unique_ptr<SerialLine> MemoryDriver::Open(const std::string& device,
                                               const LineSettings& settings) {
    const auto it = pairs_.find(device);
    if (it == pairs_.end()) throw ComponentError(kErrInvalidPort, "Invalid Port Number");
    return it->second->OpenProgramEnd(settings);
}

}  // namespace modemdiag
