#include "sim/replay_modem.h"

#include <string_view>

#include "sim/memory_modem_line.h"
#include "sim/replay_unechoed.h"

namespace modemdiag::sim {

namespace {

// About as long as the maker's modem takes from a command's CR to its reply.
constexpr Millis kLatency{30};
// What the log holds after a reply's result came later: a ring once the far end dialled, a
// message once the network delivered it. The log keeps no times; this is long enough for the
// program to be waiting for it.
constexpr Millis kLaterDelay{2000};

// Where the command starts in a line that may begin with data sent into a call ("+++ATH").
std::size_t CommandStart(const std::string& line) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if ((line[i] == 'A' || line[i] == 'a') && (line[i + 1] == 'T' || line[i + 1] == 't')) {
            return i;
        }
    }
    return std::string::npos;
}

// The end of the first result line in `text` from `from` on, its CR LF included; npos when
// none is there. `result` gets the result's text.
std::size_t EndOfResult(const std::string& text, std::size_t from, std::string* result) {
    std::size_t at = from;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        const std::string_view line(text.data() + at, stop - at);
        if (IsFinalResult(line)) {
            *result = std::string(line);
            return end == std::string::npos ? text.size() : end + 2;
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return std::string::npos;
}

// Whether `exchange` was recorded for `command`. Without an echo, a poll's answer does not tell
// whether the poll asked for +CEREG too.
bool Answers(const ReplayExchange& exchange, const std::string& command) {
    if (exchange.command == command) return true;
    return !exchange.echoed && IsRegistrationPoll(exchange.command) && IsRegistrationPoll(command);
}

}  // namespace

ReplayModem::ReplayModem(EventLoop& loop, MemoryPortPair& pair, ReplayScript script)
    : owned_line_(std::make_unique<MemoryModemLine>(pair)),
      line_(*owned_line_),
      script_(std::move(script)),
      shots_(loop) {
    Start();
}

ReplayModem::ReplayModem(EventLoop& loop, ModemLine& line, ReplayScript script)
    : line_(line), script_(std::move(script)), shots_(loop) {
    Start();
}

ReplayModem::~ReplayModem() { line_.SetReceiver(nullptr); }

void ReplayModem::Start() {
    line_.SetCarrier(script_.carrier_before_call);
    line_.SetReceiver([this](std::string bytes) { OnReceive(bytes); });
}

void ReplayModem::Send(const std::string& bytes, Millis delay) {
    if (bytes.empty()) return;
    shots_.After(delay, [this, bytes] { line_.Write(bytes); });
}

void ReplayModem::FlushLater() {
    ++later_round_;
    Send(later_, kLatency);
    later_.clear();
}

void ReplayModem::OnReceive(const std::string& bytes) {
    for (char c : bytes) {
        if (in_call_) {
            TakeData(c);
        } else if (c == '\x1a' || c == '\n') {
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

// In a call the log holds what came back through it and the escape's OK: what the program sends
// releases the recorded bytes up to its own text coming back, "+++" up to the next result.
void ReplayModem::TakeData(char c) {
    data_written_ += c;
    if (const std::size_t echoed = later_.find(data_written_); echoed != std::string::npos) {
        const std::size_t end = echoed + data_written_.size();
        Send(later_.substr(0, end), kLatency);
        later_.erase(0, end);
        data_written_.clear();
        return;
    }
    if (data_written_.size() >= 3 &&
        data_written_.compare(data_written_.size() - 3, 3, "+++") == 0) {
        std::string result;
        const std::size_t end = EndOfResult(later_, 0, &result);
        data_written_.clear();
        if (end == std::string::npos) return;  // the customer's modem stayed in the call
        Send(later_.substr(0, end), kLatency);
        later_.erase(0, end);
        in_call_ = false;
    }
}

const ReplayExchange* ReplayModem::Take(const std::string& command) {
    for (std::size_t i = next_; i < script_.exchanges.size(); ++i) {
        const ReplayExchange& exchange = script_.exchanges[i];
        if (!exchange.echoed && exchange.command.empty()) {
            // A poll or hang-up that the customer's modem left unanswered does not open the
            // query's answers: only a command of the query file does.
            if (!in_query_ && SentByTheSteps(command)) return nullptr;
            in_query_ = true;
        } else if (in_query_ || !Answers(exchange, command)) {
            continue;
        }
        next_ = i + 1;
        ++played_;
        return &exchange;
    }
    return nullptr;
}

void ReplayModem::Answer(const std::string& command) {
    FlushLater();  // whatever came before this command's echo goes out first
    const ReplayExchange* exchange = Take(command);
    if (exchange == nullptr) {
        if (command == "AT+CLIP?" && script_.query_ended_on_clip) {
            const char* echo = script_.echoed ? "AT+CLIP?\r" : "";
            Send(std::string(echo) + "\r\n+CLIP: 1,1\r\n\r\nOK\r\n", kLatency);
        }
        // Otherwise not recorded from here on: the customer's modem gave no answer either.
        return;
    }
    const std::string& reply = exchange->reply;
    std::string result;
    const std::size_t end = EndOfResult(reply, exchange->echoed ? command.size() + 1 : 0, &result);
    if (end == std::string::npos) {
        Send(reply, kLatency);
        return;
    }
    Send(reply.substr(0, end), kLatency);
    later_ = reply.substr(end);
    const bool hung_up = result.rfind("NO CARRIER", 0) == 0 || command.rfind("ATH", 0) == 0;
    if (result.rfind("CONNECT", 0) == 0) {
        in_call_ = true;
        data_written_.clear();
        if (!script_.carrier_never_on) line_.SetCarrier(true);
        return;  // the rest comes back through the call
    }
    if (hung_up && !script_.carrier_before_call) line_.SetCarrier(false);
    const unsigned round = ++later_round_;
    shots_.After(kLaterDelay, [this, round] {
        if (round == later_round_) FlushLater();
    });
}

}  // namespace modemdiag::sim
