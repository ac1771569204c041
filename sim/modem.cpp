#include "sim/modem.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <utility>

#include "sim/memory_modem_line.h"
#include "sim/numbers.h"
#include "sim/result_codes.h"

namespace modemdiag::sim {

namespace {
constexpr std::size_t kLineLimit = 556;
constexpr char kCtrlZ = 26;
constexpr char kEscape = 27;
constexpr char kBackspace = 8;
constexpr Millis kSubmitTime{1500};  // the network's acknowledgement of a sent message
constexpr std::size_t kSpareTexts = 8;
constexpr std::size_t kTextRoom = 512;
constexpr std::size_t kStartingTexts = 3;

bool Registered(int stat) { return stat == kRegHome || stat == kRegRoaming; }

int TargetStat(Registration registration) {
    switch (registration) {
        case Registration::kHome:
            return kRegHome;
        case Registration::kRoaming:
            return kRegRoaming;
        case Registration::kSearching:
            return kRegSearching;
        case Registration::kDenied:
            return kRegDenied;
    }
    return kNotRegistered;
}

// Appends the bytes as printable text: line ends and other controls as escapes.
void AppendEscaped(std::string& text, const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const unsigned char c : bytes) {
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c < 32 || c > 126) {
            const char escape[] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
            text.append(escape, sizeof escape);
        } else {
            text += static_cast<char>(c);
        }
    }
}

// Appends "[     120 ms] " with the time right-aligned in eight places, as wide as it needs.
void AppendStamp(std::string& text, Millis now) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, now.count()).ptr;
    const auto width = static_cast<std::size_t>(end - digits);
    text += '[';
    if (width < 8) text.append(8 - width, ' ');
    text.append(digits, width);
    text += " ms] ";
}
}  // namespace

Modem::Modem(EventLoop& loop, MemoryPortPair& pair, Scenario scenario,
             std::shared_ptr<Network> network)
    : loop_(loop),
      owned_line_(std::make_unique<MemoryModemLine>(pair)),
      line_(*owned_line_),
      scenario_(std::move(scenario)),
      timers_(loop),
      network_(std::move(network)) {
    Start();
}

Modem::Modem(EventLoop& loop, ModemLine& line, Scenario scenario, std::shared_ptr<Network> network)
    : loop_(loop),
      line_(line),
      scenario_(std::move(scenario)),
      timers_(loop),
      network_(std::move(network)) {
    Start();
}

Modem::~Modem() {
    if (network_) network_->Detach(*this);
    line_.SetReceiver(nullptr);
}

void Modem::Start() {
    state_.sim = scenario_.sim;
    state_.stored.echo = !scenario_.echo_off;
    state_.active.echo = state_.stored.echo;
    state_.rate = scenario_.rate;
    state_.unknown_signal_answers = scenario_.unknown_signal_answers;
    for (Profile* profile : {&state_.active, &state_.stored}) {
        profile->cmee = scenario_.cmee;
        profile->creg_mode = scenario_.creg_mode;
        profile->s0 = scenario_.auto_answer_rings;
    }
    state_.csca = scenario_.service_centre;
    // Powered on long ago: with a usable SIM it has already found its network.
    if (state_.sim == SimState::kReady) state_.reg_stat = TargetStat(scenario_.registration);
    output_timer_ = loop_.CreateTimer([this] { Flush(); });
    spare_text_.reserve(kSpareTexts);
    output_.reserve(kSpareTexts);
    // Room for the first replies, made with the modem rather than during its first run.
    for (std::size_t i = 0; i < kStartingTexts; ++i) {
        spare_text_.emplace_back();
        spare_text_.back().reserve(kTextRoom);
    }
    UpdateCarrier();
    if (network_) network_->Attach(scenario_.own_number, *this);
    line_.SetReceiver([this](std::string bytes) { OnReceive(std::move(bytes)); });
    if (scenario_.garbage_bursts && !scenario_.silent) ScheduleNoise();
}

std::string Modem::Transcript() const {
    return "seed " + std::to_string(scenario_.seed) + "\n" + transcript_;
}

// Seeded on first use: a modem without faults never draws a number, and seeding costs more
// than a whole exchange.
std::mt19937& Modem::Random() {
    if (!random_) random_.emplace(scenario_.seed);
    return *random_;
}

void Modem::KeepTranscript() { keep_transcript_ = true; }

void Modem::EchoTranscript(std::function<void(std::string_view line)> to) {
    echo_transcript_ = std::move(to);
}

void Modem::OnReceive(std::string bytes) {
    Log("<<", bytes);
    if (scenario_.silent) return;
    if (RateMismatch()) {
        // At the wrong rate every byte arrives mangled; the modem answers its own noise.
        line_buffer_.clear();
        std::uniform_int_distribution<std::size_t> length(1, bytes.size() + 4);
        Send(Garbage(length(Random())), scenario_.latency);
        return;
    }
    // Any character while a call is being set up abandons it, and is itself dropped.
    if (call_ == CallState::kDialling || call_ == CallState::kAnswering) {
        AbortCall();
        return;
    }
    // A command line may switch to data mode: what follows its CR is data, neither echoed nor read.
    std::size_t at = 0;
    while (at < bytes.size() && mode_ != Mode::kData) {
        const std::size_t cr = bytes.find('\r', at);
        const std::size_t end = cr == std::string::npos ? bytes.size() : cr + 1;
        TakeCommandBytes(std::string_view(bytes).substr(at, end - at));
        at = end;
    }
    if (at < bytes.size()) TakeData(bytes.substr(at));
}

void Modem::TakeCommandBytes(std::string_view bytes) {
    if (state_.active.echo) Send(std::move(SpareText().assign(bytes)), Millis{0});
    for (char c : bytes) {
        if (mode_ == Mode::kMessageText) {
            TakeMessageByte(c);
        } else {
            TakeCommandByte(c);
        }
    }
}

void Modem::TakeCommandByte(char c) {
    if (c == '\r') {
        // Both lines keep their room: the next command line is typed into it again.
        line_ready_.swap(line_buffer_);
        line_buffer_.clear();
        RunLine(line_ready_);
    } else if (c == kBackspace) {
        if (!line_buffer_.empty()) line_buffer_.pop_back();
    } else if (c != '\n' && line_buffer_.size() < kLineLimit) {
        line_buffer_ += c;
        // "A/" repeats the last line at once, without a CR.
        if (c == '/' && line_buffer_.size() >= 2 &&
            (line_buffer_[line_buffer_.size() - 2] | 0x20) == 'a') {
            line_buffer_.clear();
            Execute(state_.last_line);
        }
    }
}

void Modem::TakeMessageByte(char c) {
    if (c == kCtrlZ) {
        mode_ = Mode::kCommand;
        SubmitMessage();
    } else if (c == kEscape) {
        mode_ = Mode::kCommand;
        Send(FinalResult(Outcome::Ok(), state_.active), scenario_.latency);
    } else if (c == kBackspace) {
        if (!message_text_.empty()) message_text_.pop_back();
    } else if (c == '\r') {
        message_text_ += '\n';
        Send("\r\n> ", scenario_.latency);
    } else if (c != '\n') {
        message_text_ += c;
    }
}

void Modem::RunLine(const std::string& line) {
    // Whatever comes before "AT" is noise; a line without it is no command and gets no answer.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if ((line[i] | 0x20) == 'a' && (line[i + 1] | 0x20) == 't') {
            state_.last_line.assign(line, i + 2);
            Execute(state_.last_line);
            return;
        }
    }
}

void Modem::Execute(const std::string& body) {
    std::vector<Command>& commands = parsed_;  // a line never runs inside another
    commands.clear();
    std::vector<std::function<void()>> after_ok;
    std::string reply = SpareText();
    Outcome outcome = Outcome::Ok();
    if (!ParseCommandLine(body, &commands)) outcome = Outcome::Cme(kCmeUnknown);
    // What the commands of the line may do to the modem, made once for the whole line.
    Execution ex{state_, scenario_, lines_};
    ex.start_search = [this] { StartSearch(); };
    ex.drop_registration = [this] { DropRegistration(); };
    ex.clock_text = [this] { return ClockText(); };
    ex.dial = [this](const std::string& number) { return Dial(number); };
    ex.answer = [this] { return Answer(); };
    ex.go_online = [this] { return GoOnline(); };
    ex.hang_up = [this] { return HangUp(); };
    const CommandTable& table = Commands();
    for (const Command& command : commands) {
        if (outcome.kind != Outcome::kOk) break;
        const auto handler = table.find(command.name);
        if (handler == table.end()) {
            outcome = Outcome::Cme(kCmeUnknown);
            break;
        }
        lines_.clear();  // the room stays for the next command's lines
        ex.after_ok = nullptr;
        ex.prompt_for.clear();
        executing_ = true;
        outcome = handler->second(ex, command);
        executing_ = false;
        AppendInformationText(reply, ex.lines, state_.active);
        if (ex.after_ok) after_ok.push_back(std::move(ex.after_ok));
        if (outcome.kind == Outcome::kPrompt) {
            // The rest of the line is not run: the message text comes next.
            message_to_ = ex.prompt_for;
            message_pdu_ = ex.prompt_for.empty();
            message_text_.clear();
            mode_ = Mode::kMessageText;
            Send(reply + "\r\n> ", scenario_.latency);
            if (!held_reports_.empty()) Send(std::exchange(held_reports_, {}), Millis{0});
            return;
        }
    }
    if (outcome.kind != Outcome::kOk) after_ok.clear();
    reply += FinalResult(outcome, state_.active);
    UpdateCarrier();  // &C may have changed
    if (after_ok.empty()) {
        if (!reply.empty()) Send(std::move(reply), scenario_.latency);
    } else {  // a call command reports later
        Send(std::move(reply), scenario_.latency, [after_ok = std::move(after_ok)] {
            for (const auto& action : after_ok) action();
        });
    }
    if (!held_reports_.empty()) Send(std::exchange(held_reports_, {}), Millis{0});
}

void Modem::SubmitMessage() {
    const int reference = state_.next_message_reference;
    state_.next_message_reference = reference % 255 + 1;
    lines_.assign(1, "+CMGS: " + std::to_string(reference));
    std::string reply = SpareText();
    AppendInformationText(reply, lines_, state_.active);
    Send(std::move(reply.append(FinalResult(Outcome::Ok(), state_.active))), kSubmitTime);
    if (message_pdu_ || scenario_.sms_lost) return;
    if (!SameNumber(message_to_, scenario_.own_number)) return;
    After(scenario_.sms_delay, [this, text = message_text_] { Deliver(text); });
}

// Routed to the terminal only as +CNMI asks; otherwise the message is not shown.
void Modem::Deliver(const std::string& text) {
    const int mode = state_.active.cnmi[0];
    const int mt = state_.active.cnmi[1];
    if (mode == 0 || (mt != 2 && mt != 3) || state_.active.cmgf != 1) return;
    std::string report = SpareText();
    if (state_.active.verbose) report += "\r\n";
    report.append("+CMT: \"").append(scenario_.own_number).append("\",,\"").append(ClockText());
    Send(std::move(report.append("\"\r\n").append(text).append("\r\n")), Millis{0});
}

void Modem::StartSearch() {
    if (state_.sim != SimState::kReady || Registered(state_.reg_stat)) return;
    SetRegStat(kRegSearching);
    After(scenario_.search_time, [this] {
        if (state_.reg_stat == kRegSearching) SetRegStat(TargetStat(scenario_.registration));
    });
}

void Modem::DropRegistration() { SetRegStat(kNotRegistered); }

void Modem::SetRegStat(int stat) {
    if (stat == state_.reg_stat) return;
    state_.reg_stat = stat;
    const std::string location = Registered(stat) ? ",\"1A2B\",\"00C3\"" : "";
    const auto report = [&](const char* prefix, int presentation, int shown) {
        if (presentation == 0) return;
        std::string text = std::string(prefix) + std::to_string(shown);
        if (presentation == 2 && Registered(shown)) text += location;
        Report(text);
    };
    report("+CREG: ", state_.active.creg_mode, scenario_.lte_only ? kNotRegistered : stat);
    if (state_.attached) report("+CGREG: ", state_.active.cgreg_mode, stat);
    if (state_.attached) report("+CEREG: ", state_.active.cereg_mode, stat);
}

void Modem::Report(const std::string& text) {
    if (executing_) {
        held_reports_ += Unsolicited(text, state_.active);
    } else {
        Send(Unsolicited(text, state_.active), Millis{0});
    }
}

void Modem::ScheduleNoise() {
    std::uniform_int_distribution<int> pause_ms(1500, 6000);
    After(Millis{pause_ms(Random())}, [this] {
        std::uniform_int_distribution<std::size_t> length(3, 24);
        Send(Garbage(length(Random())), Millis{0});
        ScheduleNoise();
    });
}

void Modem::Send(std::string bytes, Millis delay, std::function<void()> then) {
    if (scenario_.silent) return;
    const bool idle = OutputEmpty();
    Millis due = std::max(loop_.Now() + delay, last_due_);
    if (scenario_.split_replies && bytes.size() > 1) {
        std::uniform_int_distribution<std::size_t> cut(1, bytes.size() - 1);
        std::vector<std::size_t> cuts;
        for (int i = std::uniform_int_distribution<int>(1, 3)(Random()); i > 0; --i)
            cuts.push_back(cut(Random()));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::size_t from = 0;
        for (const std::size_t at : cuts) {
            output_.push_back({due, bytes.substr(from, at - from), nullptr});
            due += Millis{std::uniform_int_distribution<int>(1, 20)(Random())};
            from = at;
        }
        bytes.erase(0, from);
    }
    output_.push_back({due, std::move(bytes), std::move(then)});
    last_due_ = due;
    if (idle) {
        output_timer_->SetInterval(std::max(output_[output_head_].due - loop_.Now(), Millis{0}));
        output_timer_->SetEnabled(true);
    }
}

void Modem::Flush() {
    output_timer_->SetEnabled(false);
    while (!OutputEmpty() && output_[output_head_].due <= loop_.Now()) {
        Pending next = std::move(output_[output_head_]);
        PopOutput();
        // A line rate the program does not share turns every byte into noise on its side.
        if (RateMismatch()) next.bytes = Garbage(next.bytes.size());
        Log(">>", next.bytes);
        line_.Write(next.bytes);
        if (spare_text_.size() < kSpareTexts) {
            next.bytes.clear();
            spare_text_.push_back(std::move(next.bytes));
        }
        if (next.then) next.then();
    }
    if (!OutputEmpty()) {
        output_timer_->SetInterval(std::max(output_[output_head_].due - loop_.Now(), Millis{0}));
        output_timer_->SetEnabled(true);
    }
}

void Modem::PopOutput() {
    ++output_head_;
    // Emptied, the queue starts again at the front and keeps its room; a queue that never runs
    // dry drops what it has sent now and then.
    if (output_head_ == output_.size()) {
        output_.clear();
        output_head_ = 0;
    } else if (output_head_ >= 32 && output_head_ * 2 >= output_.size()) {
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(output_head_));
        output_head_ = 0;
    }
}

std::string Modem::SpareText() {
    if (spare_text_.empty()) {
        std::string text;
        text.reserve(kTextRoom);  // most replies fit: the string is reused without growing
        return text;
    }
    std::string text = std::move(spare_text_.back());
    spare_text_.pop_back();
    return text;
}

void Modem::After(Millis delay, std::function<void()> action) {
    timers_.After(delay, std::move(action));
}

bool Modem::RateMismatch() const {
    const int program = line_.ProgramRate();
    return program != 0 && state_.rate != 0 && program != state_.rate;
}

// Line noise: no letters, digits or line ends, so it can never pass for an answer.
std::string Modem::Garbage(std::size_t length) {
    static const std::string kNoise = "\x80\x86\x98\xA5\xB3\xC0\xCE\xE0\xF8\xFE\xFF~^|`{}\x7F\x00";
    std::uniform_int_distribution<std::size_t> pick(0, kNoise.size());
    std::string noise;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t at = pick(Random());
        noise += at < kNoise.size() ? kNoise[at] : '\0';
    }
    return noise;
}

std::string Modem::ClockText() const {
    const std::time_t now = scenario_.clock_start + loop_.Now().count() / 1000;
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%y/%m/%d,%H:%M:%S+00", &parts);
    return text;
}

void Modem::Log(const char* direction, const std::string& bytes) {
    if (!keep_transcript_ && !echo_transcript_) return;
    // Written in place at the end of the kept transcript, or in a line reused for the echo.
    std::string& text = keep_transcript_ ? transcript_ : echo_line_;
    if (!keep_transcript_) text.clear();
    const std::size_t start = text.size();
    AppendStamp(text, loop_.Now());
    text.append(direction).append(" ");
    AppendEscaped(text, bytes);
    text += '\n';
    if (echo_transcript_) echo_transcript_(std::string_view(text).substr(start));
}

}  // namespace modemdiag::sim
