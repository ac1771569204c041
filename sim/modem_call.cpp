// The modem's data calls: dialling, ringing, answering, data mode with its escape, hanging up,
// and the carrier-detect line that follows them.
#include <string>

#include "sim/modem.h"
#include "sim/result_codes.h"

namespace modemdiag::sim {

namespace {
constexpr Millis kRingInterval{3000};
constexpr Millis kWaitForCarrier{50000};  // S7 reads 50 seconds
constexpr Millis kGuardTime{1000};        // S12 reads 50 fiftieths of a second

bool OnTheNetwork(const ModemState& state) {
    return state.reg_stat == kRegHome || state.reg_stat == kRegRoaming;
}

// Calling-line presentation: international numbers are type 145, others 129.
std::string ClipLine(const std::string& number) {
    const char* type = !number.empty() && number.front() == '+' ? "145" : "129";
    return "+CLIP: \"" + number + "\"," + type;
}

// "*99#", or "*99***1#" for context 1: the packet-data session, which the network opens at once.
bool IsPacketDataNumber(const std::string& number) {
    return number.starts_with("*99") && number.ends_with("#");
}
}  // namespace

Outcome Modem::Dial(const std::string& number) {
    if (call_ != CallState::kIdle) return Outcome::Cme(kCmeNotAllowed);
    if (IsPacketDataNumber(number)) {
        if (!OnTheNetwork(state_)) return Outcome::NoCarrier();
        // A session with no far modem: the bytes of the link go nowhere, but the modem is in
        // data mode, with its escape and hang-up, as in a call.
        packet_session_ = true;
        call_ = CallState::kOnline;
        mode_ = Mode::kData;
        pluses_ = 0;
        last_from_terminal_ = loop_.Now();
        UpdateCarrier();
        return {Outcome::kConnect, 0};
    }
    if (!network_ || !OnTheNetwork(state_) || !network_->Dial(*this, number))
        return Outcome::NoCarrier();
    call_ = CallState::kDialling;
    After(kWaitForCarrier, [this, serial = call_serial_] {
        if (serial != call_serial_ || call_ != CallState::kDialling) return;
        network_->HangUp(*this);
        EndCall();
        Send(FinalResult(Outcome::NoCarrier(), state_.active), Millis{0});
    });
    return {Outcome::kPending, 0};
}

Outcome Modem::Answer() {
    if (call_ != CallState::kRinging) return Outcome::NoCarrier();
    if (scenario_.no_connect) {
        network_->HangUp(*this);
        EndCall();
        return Outcome::NoCarrier();
    }
    network_->Answer(*this);
    call_ = CallState::kAnswering;
    return {Outcome::kPending, 0};
}

Outcome Modem::GoOnline() {
    if (call_ != CallState::kOnline) return Outcome::NoCarrier();
    mode_ = Mode::kData;
    pluses_ = 0;
    last_from_terminal_ = loop_.Now();
    return {Outcome::kConnect, 0};
}

Outcome Modem::HangUp() {
    // The faulty modem neither drops the call nor says anything.
    if (scenario_.hangup_ignored) return {Outcome::kPending, 0};
    if (call_ != CallState::kIdle) {
        if (!packet_session_) network_->HangUp(*this);
        EndCall();
    }
    return Outcome::Ok();
}

void Modem::Ring(std::uint64_t call) {
    if (call != call_serial_ || call_ != CallState::kRinging) return;
    ++rings_;
    Report(state_.crc == 1 ? "+CRING: ASYNC" : "RING");
    if (state_.active.clip == 1 && !scenario_.no_clip) Report(ClipLine(caller_));
    if (state_.active.s0 > 0 && rings_ >= state_.active.s0) {
        const Outcome answered = Answer();  // S0: answers by itself
        if (answered.kind != Outcome::kPending)
            Send(FinalResult(answered, state_.active), Millis{0});
        return;
    }
    After(kRingInterval, [this, call] { Ring(call); });
}

void Modem::AbortCall() {
    network_->HangUp(*this);
    EndCall();
    Send(FinalResult(Outcome::NoCarrier(), state_.active), scenario_.latency);
}

void Modem::EndCall() {
    call_ = CallState::kIdle;
    packet_session_ = false;
    ++call_serial_;
    ++escape_serial_;
    rings_ = 0;
    if (mode_ == Mode::kData) mode_ = Mode::kCommand;
    UpdateCarrier();
}

// Data mode: every byte goes into the call, "+" included; the escape is watched for on the way.
void Modem::TakeData(const std::string& bytes) {
    for (char c : bytes) WatchForEscape(c);
    if (!scenario_.data_lost && !packet_session_) network_->Send(*this, bytes);
}

// Three "+" with a guard time of silence before and after them return to command mode.
void Modem::WatchForEscape(char c) {
    const Millis now = loop_.Now();
    const bool quiet_before = now - last_from_terminal_ >= kGuardTime;
    last_from_terminal_ = now;
    ++escape_serial_;  // any byte breaks the silence an escape is waiting out
    if (c == '+' && !scenario_.escape_ignored && (pluses_ > 0 ? pluses_ < 3 : quiet_before)) {
        ++pluses_;
    } else {
        pluses_ = 0;
    }
    if (pluses_ < 3) return;
    After(kGuardTime, [this, serial = escape_serial_] {
        if (serial != escape_serial_ || mode_ != Mode::kData) return;
        pluses_ = 0;
        mode_ = Mode::kCommand;  // the call stays up: ATO goes back, ATH ends it
        Send(FinalResult(Outcome::Ok(), state_.active), Millis{0});
    });
}

void Modem::UpdateCarrier() {
    bool on = state_.active.dcd_mode == 0 || call_ == CallState::kOnline;
    if (scenario_.carrier_always_on) on = true;
    if (scenario_.carrier_never_on) on = false;
    line_.SetCarrier(on);
}

void Modem::Alert(const std::string& caller) {
    if (scenario_.no_ring || !OnTheNetwork(state_) || call_ != CallState::kIdle) return;
    call_ = CallState::kRinging;
    caller_ = caller;
    rings_ = 0;
    Ring(call_serial_);
}

void Modem::Connect() {
    if (call_ != CallState::kDialling && call_ != CallState::kAnswering) return;
    call_ = CallState::kOnline;
    mode_ = Mode::kData;
    pluses_ = 0;
    last_from_terminal_ = loop_.Now();
    UpdateCarrier();  // the carrier comes on just before the result says so
    Send(FinalResult({Outcome::kConnect, 0}, state_.active), Millis{0});
}

void Modem::Release() {
    const CallState was = call_;
    if (was == CallState::kIdle) return;
    EndCall();
    // A call that only rang here goes quietly; the others end with NO CARRIER.
    if (was != CallState::kRinging)
        Send(FinalResult(Outcome::NoCarrier(), state_.active), Millis{0});
}

// In command mode during a call what comes from the far end is not kept.
void Modem::Carry(const std::string& bytes) {
    if (call_ == CallState::kOnline && mode_ == Mode::kData) Send(bytes, Millis{0});
}

}  // namespace modemdiag::sim
