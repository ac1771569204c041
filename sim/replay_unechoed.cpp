#include "sim/replay_unechoed.h"

#include <array>
#include <cctype>
#include <optional>

#include "diagnosis/network_replies.h"
#include "diagnosis/registration_reports.h"

namespace modemdiag::sim {

namespace {

constexpr std::array<std::string_view, 9> kResults = {
    "OK",         "ERROR", "+CME ERROR:", "+CMS ERROR:", "CONNECT",
    "NO CARRIER", "BUSY",  "NO ANSWER",   "NO DIALTONE"};

constexpr std::string_view kAtProbe = "AT";
constexpr std::string_view kAtIdentity = "AT+CGMI;+CGMM;+CGMR;+CGSN";
constexpr std::string_view kAtSimQuery = "AT+CPIN?";
constexpr std::string_view kAtRegister = "AT+COPS=0,0";
constexpr std::string_view kAtPoll = "AT+COPS?;+CREG?";
constexpr std::string_view kAtPollWithEps = "AT+COPS?;+CREG?;+CEREG?";
constexpr std::string_view kAtSignal = "AT+CSQ";
constexpr std::string_view kAtMessageSetup = "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0";
constexpr std::string_view kAtMessageSend = "AT+CMGS=";
constexpr std::string_view kAtCarrierMode = "AT&C1&D1";
constexpr std::string_view kAtAnswerCall = "ATA";
constexpr std::string_view kAtHangUp = "ATH";
constexpr std::string_view kAtContext = "AT+CGDCONT=";

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A registration report: the state alone, or with the cell after it ("+CREG: 1,"1A2B","00C3"").
// The answer to a query has the presentation mode first ("+CREG: 0,1").
bool IsRegistrationReport(std::string_view line) {
    for (std::string_view prefix : {"+CREG:", "+CGREG:", "+CEREG:"}) {
        if (!line.starts_with(prefix)) continue;
        std::size_t at = prefix.size();
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t digits = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) ++at;
        if (at == digits) return false;
        return at == line.size() || line.substr(at).starts_with(",\"");
    }
    return false;
}

// Line noise of a wrong rate or a bad line: no letter or digit at all. A message prompt ("> ")
// is the start of an answer.
bool IsNoise(std::string_view line) {
    if (line.starts_with('>')) return false;
    for (char c : line) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) return false;
    }
    return true;
}

// What a modem sends unasked, between the answers.
bool IsUnasked(std::string_view line) {
    if (line == "RING" || IsRegistrationReport(line) || IsNoise(line)) return true;
    for (std::string_view prefix : {"+CRING:", "+CMT:", "+CMTI:", "+CBM:", "+CDS:", "+CDSI:",
                                    "+CUSD:", "+CLIP: \"", "+CLIP:\""}) {
        if (line.starts_with(prefix)) return true;
    }
    return false;
}

// A delivered message or broadcast: its text follows on a line of its own.
bool TextFollows(std::string_view line) {
    return line.starts_with("+CMT:") || line.starts_with("+CBM:");
}

// The last signal value of an answer, read as the diagnosis reads it.
std::optional<int> SignalIn(std::string_view text) {
    const std::vector<int> values = diagnosis::SignalValues(text);
    if (values.empty()) return std::nullopt;
    return values.back();
}

// Follows the run through its steps, as the program judges each answer, and names the command
// each answer came for.
class StepOrder {
public:
    explicit StepOrder(const LoggedRun& run) : run_(run) {}

    // The command `answer` came for; nothing when it came through the call the last answer
    // opened (the data, the escape's result) or after the run's last step.
    std::optional<std::string> Name(const CutAnswer& answer) {
        const std::string& text = answer.text;
        switch (step_) {
            case Step::kHunt:
                if (Has(text, "OK")) step_ = Step::kIdentity;
                return std::string(kAtProbe);
            case Step::kIdentity:
                step_ = Step::kSim;
                return std::string(kAtIdentity);
            case Step::kSim:
                if (Has(text, "+CPIN: READY")) step_ = Step::kRegister;
                return std::string(kAtSimQuery);
            case Step::kRegister:
                // A modem that dropped the registration command answers the polls alone.
                if (!Has(text, "+COPS:") && !Has(text, "+CREG:")) {
                    step_ = Step::kPoll;
                    return std::string(kAtRegister);
                }
                [[fallthrough]];
            case Step::kPoll:
                step_ = Registered(text) ? Step::kSignal : Step::kPoll;
                return std::string(Has(text, "+CEREG:") ? kAtPollWithEps : kAtPoll);
            case Step::kSignal:
                // An unreadable value keeps the last one, as the program's gauge does.
                if (const std::optional<int> value = SignalIn(text)) signal_ = *value;
                // 99 is not known yet: the program asks again.
                if (signal_ >= 11 && signal_ != 99) step_ = Step::kMessageSetup;
                return std::string(kAtSignal);
            case Step::kMessageSetup:
                step_ = Step::kMessageSend;
                return std::string(kAtMessageSetup);
            case Step::kMessageSend:
                step_ = run_.csd_tested ? Step::kCarrierMode : AfterCall();
                return std::string(kAtMessageSend) + "\"" + run_.number + "\"";
            case Step::kCarrierMode:
                step_ = Step::kCall;
                return std::string(kAtCarrierMode);
            case Step::kCall:
                // Without a ring the carrier was on too early: the program only hangs up.
                if (!Has(answer.unasked, "RING")) return HangUp(text);
                step_ = answer.result.starts_with("CONNECT") ? Step::kInCall : AfterCall();
                return std::string(kAtAnswerCall);
            case Step::kInCall:
                step_ = Step::kHangUp;
                return std::nullopt;
            case Step::kHangUp:
                return HangUp(text);
            case Step::kGprs:
                step_ = Step::kDone;
                return std::string(kAtContext) + "1,\"IP\",\"" + run_.apn + "\";+CGATT=1";
            case Step::kDone:
                break;
        }
        return std::nullopt;
    }

    bool AwaitsHangUp() const { return step_ == Step::kHangUp; }

private:
    enum class Step {
        kHunt,
        kIdentity,
        kSim,
        kRegister,
        kPoll,
        kSignal,
        kMessageSetup,
        kMessageSend,
        kCarrierMode,
        kCall,
        kInCall,
        kHangUp,
        kGprs,
        kDone
    };

    Step AfterCall() const { return run_.gprs_tested ? Step::kGprs : Step::kDone; }

    // The hang-up is sent again until an OK comes.
    std::string HangUp(std::string_view text) {
        step_ = Has(text, "OK") ? AfterCall() : Step::kHangUp;
        return std::string(kAtHangUp);
    }

    bool Registered(std::string_view text) const {
        return diagnosis::AnswersRegistered(text, "+CREG:", run_.roaming_ok) ||
               (run_.lte && diagnosis::AnswersRegistered(text, "+CEREG:", run_.roaming_ok));
    }

    const LoggedRun& run_;
    Step step_ = Step::kHunt;
    int signal_ = 0;
};

// Adds what came after an answer to the exchange it follows; with none yet, it answered nothing.
void Follow(std::vector<ReplayExchange>& exchanges, std::string_view text) {
    if (!exchanges.empty()) exchanges.back().reply += text;
}

}  // namespace

bool IsFinalResult(std::string_view line) {
    for (std::string_view word : kResults) {
        if (line.starts_with(word)) return true;
    }
    return false;
}

bool IsRegistrationPoll(std::string_view command) {
    return command == kAtPoll || command == kAtPollWithEps;
}

bool SentByTheSteps(std::string_view command) {
    for (std::string_view step :
         {kAtProbe, kAtIdentity, kAtSimQuery, kAtRegister, kAtPoll, kAtPollWithEps, kAtSignal,
          kAtMessageSetup, kAtCarrierMode, kAtAnswerCall, kAtHangUp}) {
        if (command == step) return true;
    }
    return command.starts_with(kAtMessageSend) || command.starts_with(kAtContext);
}

std::vector<CutAnswer> CutAnswers(std::string_view received) {
    std::vector<CutAnswer> answers;
    CutAnswer answer;
    std::string framing;  // blank lines not yet known to frame an answer or an unasked line
    bool own_text = false;
    bool message_text = false;  // the next line is the text of a delivered message
    std::size_t at = 0;
    while (at < received.size()) {
        const std::size_t end = received.find("\r\n", at);
        const std::size_t next = end == std::string_view::npos ? received.size() : end + 2;
        const std::string_view line =
            received.substr(at, (end == std::string_view::npos ? received.size() : end) - at);
        const std::string_view whole = received.substr(at, next - at);
        at = next;
        if (!own_text && (message_text || (!line.empty() && IsUnasked(line)))) {
            answer.unasked += framing;
            framing.clear();
            const bool text_of_message = message_text;
            message_text = !text_of_message && TextFollows(line);
            // The line end after noise is the next answer's framing, not part of the noise.
            const bool noise = !text_of_message && IsNoise(line) && end != std::string_view::npos;
            answer.unasked += noise ? line : whole;
            if (noise) framing = "\r\n";
            continue;
        }
        if (!own_text && line.empty()) {
            framing += whole;
            continue;
        }
        if (!own_text) {
            own_text = true;
            answer.text = std::move(framing);
            framing.clear();
        }
        answer.text += whole;
        if (IsFinalResult(line)) {
            answer.result = line;
            answers.push_back(std::move(answer));
            answer = {};
            own_text = false;
        }
    }
    answer.unasked += framing;
    if (own_text || !answer.unasked.empty()) answers.push_back(std::move(answer));
    return answers;
}

std::vector<ReplayExchange> UnechoedExchanges(std::string_view at_log,
                                              std::string_view settings_log, const LoggedRun& run) {
    // One stream, as it came: an answer split by a slow line may have begun before the query.
    const std::string received = std::string(at_log) + std::string(settings_log);
    std::vector<ReplayExchange> exchanges;
    StepOrder steps(run);
    bool in_query = false;
    std::size_t at = 0;  // where the answer's own text starts in `received`
    for (CutAnswer& answer : CutAnswers(received)) {
        Follow(exchanges, answer.unasked);  // before the first answer: noise of the rate probes
        at += answer.unasked.size();
        const bool after_the_run = at >= at_log.size();
        at += answer.text.size();
        if (answer.text.empty()) continue;
        // The answer that passed the hang-up started the query, and is filed with its answers.
        in_query = in_query || (after_the_run && !(run.data_passed && steps.AwaitsHangUp()));
        if (in_query) {
            exchanges.push_back({"", std::move(answer.text), false});
        } else if (std::optional<std::string> command = steps.Name(answer)) {
            exchanges.push_back({std::move(*command), std::move(answer.text), false});
        } else {
            Follow(exchanges, answer.text);
        }
    }
    return exchanges;
}

}  // namespace modemdiag::sim
