#include "sim/replay_modem.h"

#include "sim/memory_modem_line.h"

namespace modemdiag::sim {

namespace {

// About as long as the maker's modem takes from a command's CR to its reply.
constexpr Millis kLatency{30};

// Where the command starts in a line that may begin with data sent into a call ("+++ATH").
std::size_t CommandStart(const std::string& line) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if ((line[i] == 'A' || line[i] == 'a') && (line[i + 1] == 'T' || line[i + 1] == 't')) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

ReplayModem::ReplayModem(EventLoop& loop, MemoryPortPair& pair, ReplayScript script)
    : owned_line_(std::make_unique<MemoryModemLine>(pair)),
      line_(*owned_line_),
      script_(std::move(script)),
      shots_(loop) {
    line_.SetReceiver([this](std::string bytes) { OnReceive(bytes); });
}

ReplayModem::ReplayModem(EventLoop& loop, ModemLine& line, ReplayScript script)
    : line_(line), script_(std::move(script)), shots_(loop) {
    line_.SetReceiver([this](std::string bytes) { OnReceive(bytes); });
}

ReplayModem::~ReplayModem() { line_.SetReceiver(nullptr); }

void ReplayModem::OnReceive(const std::string& bytes) {
    for (char c : bytes) {
        if (c == '\x1a' || c == '\n') {
            line_buffer_.clear();  // the end of a message's text, or a stray LF
        } else if (c == '\r') {
            const std::size_t start = CommandStart(line_buffer_);
            if (start != std::string::npos) Answer(line_buffer_.substr(start));
            line_buffer_.clear();
        } else {
            line_buffer_ += c;
        }
    }
}

void ReplayModem::Answer(const std::string& command) {
    for (std::size_t i = next_; i < script_.exchanges.size(); ++i) {
        if (script_.exchanges[i].command != command) continue;
        next_ = i + 1;
        ++played_;
        std::string reply = script_.exchanges[i].reply;
        shots_.After(kLatency, [this, reply] { line_.Write(reply); });
        return;
    }
    if (command == "AT+CLIP?" && script_.query_ended_on_clip) {
        shots_.After(kLatency, [this] { line_.Write("AT+CLIP?\r\r\n+CLIP: 1,1\r\n\r\nOK\r\n"); });
        return;
    }
    // Not recorded from here on: the customer's modem gave no answer either.
}

}  // namespace modemdiag::sim
