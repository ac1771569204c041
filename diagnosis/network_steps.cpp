/*
 * Explains why a run failed its registration step (code "0031") or its signal step (code "0032"),
 * from the transcript held in the RunRecord. RegistrationFailure tries its causes in a fixed
 * order: a missing SIM card, a passing registration the step did not take, the +CEREG state when
 * the run used --lte, signs of an LTE-only modem in a run without it, and last the final +CREG
 * state with kStates' meaning and advice. SignalFailure reads the +CSQ values and separates no
 * answer, a signal never known, a signal strong enough, and one too weak.
 */
#include "diagnosis/network_steps.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/exchanges.h"
#include "diagnosis/network_replies.h"
#include "diagnosis/registration_reports.h"

namespace modemdiag::diagnosis {

namespace {

// The least signal value counted as enough; the text of the last diagnosis below states "11 (-91
// dBm)" on its own, so the two must change together.
constexpr int kSignalNeeded = 11;
constexpr int kSignalUnknown = 99;
constexpr int kHome = kRegHome;
constexpr int kRoaming = kRegRoaming;

constexpr const char* kLteOption =
    "the option --lte (in the window, the check box \"LTE registration\")";
constexpr const char* kLteKinds = "NB-IoT, LTE-M, or LTE with 2G/3G switched off";
constexpr const char* kPacketOnly =
    "registers in the packet domain only (+CEREG), which a run without --lte does not read";

struct StateText {
    int state;
    const char* meaning;
    const char* action;
};

// The home state has no entry, since it passes; TextOf gives null for it and for any state not
// listed, and the callers fall back to plain wording.
constexpr StateText kStates[] = {
    {0, "not registered and not searching for a network",
     "Check that the SIM card is active and that the modem selects its operator "
     "automatically (AT+COPS=0)."},
    {2, "not registered, still searching for a network",
     "Check the antenna and the coverage where the modem stands, then test again."},
    {3, "registration denied by the network",
     "Ask the operator whether the SIM card is active and allowed on this network."},
    {4, "registration state unknown", "Test again; if it persists, ask the operator."},
    {kRoaming, "registered on another network (roaming)",
     "Use a SIM card of the network the modem stands on, or test where its home network is "
     "available; for an IoT SIM card that roams by design, run with the option --roaming-ok (in "
     "the window, the check box \"Roaming allowed\")."},
};

const StateText* TextOf(int state) {
    const auto found = std::find_if(std::begin(kStates), std::end(kStates),
                                    [state](const StateText& s) { return s.state == state; });
    return found == std::end(kStates) ? nullptr : found;
}

std::string ActionOf(int state) {
    const StateText* text = TextOf(state);
    return text ? text->action : "Test again; if it persists, ask the operator.";
}

// Home always passes; roaming passes only when the record allows it.
bool Passes(int state, const RunRecord& record) {
    return state == kHome || (state == kRoaming && record.roaming_ok);
}

// "<subject> was 2: not registered, still searching for a network; only the home network passes."
std::string StateSentence(std::string_view subject, int state, const RunRecord& record) {
    const std::string was = std::string(subject) + " was " + std::to_string(state);
    const StateText* text = TextOf(state);
    if (!text) return was + ", not the home network.";
    // Of the three endings, the middle one is chosen only for a roaming state in a run that does
    // not allow roaming.
    const char* passes = record.roaming_ok   ? "only the home network or roaming passes"
                         : state == kRoaming ? "only the home network passes without --roaming-ok"
                                             : "only the home network passes";
    return was + ": " + text->meaning + "; " + passes + ".";
}

// "2 (not registered, still searching for a network)"
std::string StateInBrackets(int state) {
    const StateText* text = TextOf(state);
    // A state without an entry gives just its number.
    return std::to_string(state) + (text ? std::string(" (") + text->meaning + ")" : "");
}

std::optional<RegistrationReport> Last(const std::vector<RegistrationReport>& reports) {
    if (reports.empty()) return std::nullopt;
    return reports.back();
}

// What shows that a modem is on LTE although the run did not read its EPS registration.
std::optional<std::string> LteSign(std::string_view log,
                                   const std::vector<RegistrationReport>& eps) {
    // Newest first: the last EPS report that is home or roaming is the sign, with the reply line
    // it came in.
    for (auto it = eps.rbegin(); it != eps.rend(); ++it) {
        if (it->state == kHome || it->state == kRoaming) {
            return "registered on LTE (" + it->reply + ")";
        }
    }
    // Reached only when no EPS report shows a registration.
    const std::vector<OperatorReport> operators = OperatorReports(log);
    for (auto it = operators.rbegin(); it != operators.rend(); ++it) {
        if (!it->access) continue;
        // The last access technology named counts: a modem that fell back to 2G is not LTE-only.
        const std::optional<std::string> words = PacketOnlyAccess(*it->access);
        if (!words) return std::nullopt;
        return "on " + *words + " (+COPS: access technology " + std::to_string(*it->access) + ")";
    }
    return std::nullopt;
}

// The registration query refused as a whole, as a modem without LTE refuses "+CEREG?".
bool EpsQueryRefused(std::string_view log) {
    bool refused = false;
    ForEachExchange(log, [&](const Exchange& e) {
        // Any exchange whose echoed command holds "+CEREG?" and whose answer holds "ERROR"
        // anywhere, "+CME ERROR" included, counts; once true it stays true.
        refused = refused || (e.command.find("+CEREG?") != std::string_view::npos &&
                              e.answer.find("ERROR") != std::string_view::npos);
    });
    return refused;
}

// `what` is put right after "state", so it brings its own leading blank; `seen` likewise starts
// with a blank.
Diagnosis NeverReported(std::string_view what, const std::string& seen) {
    return {"0031",
            "The modem never reported its registration state" + std::string(what) + " " +
                WithinTimeOut(Step("bReg")) + "." + seen,
            "Power the modem off and on and test again; check the antenna."};
}

// A run with --lte: the EPS registration (+CEREG) decides.
Diagnosis LteRegistrationFailure(const RunRecord& record, const std::vector<RegistrationReport>& cs,
                                 const std::vector<RegistrationReport>& eps,
                                 const std::string& seen) {
    // Without EPS reports, the +CREG state is stated instead, and a refused +CEREG? query turns
    // the advice into running without --lte.
    if (eps.empty()) {
        if (cs.empty()) return NeverReported(" (+CREG or +CEREG)", seen);
        const int state = cs.back().state;
        if (EpsQueryRefused(record.dut_log)) {
            return {"0031",
                    "The modem refused the registration query with ERROR, as a modem without "
                    "LTE refuses +CEREG?. " +
                        StateSentence("Its last circuit-switched registration state (+CREG)", state,
                                      record) +
                        seen,
                    "For a modem without LTE, run without the option --lte (clear the check box "
                    "\"LTE registration\"), then test again."};
        }
        return {"0031",
                "The modem never reported its EPS registration state (+CEREG). " +
                    StateSentence("Its last circuit-switched registration state (+CREG)", state,
                                  record) +
                    seen,
                ActionOf(state)};
    }
    // With EPS reports the EPS state alone decides the sentence and the advice; the +CREG state is
    // only added as information.
    const int state = eps.back().state;
    std::string cause = StateSentence("The last EPS registration state (+CEREG)", state, record);
    if (!cs.empty()) {
        cause += " The circuit-switched state (+CREG) was " + std::to_string(cs.back().state) + ".";
    }
    return {"0031", cause + seen, ActionOf(state)};
}

// 0 and 31 are the ends of the scale and are written as "or less" and "or more"; 99 never arrives
// here, since SignalFailure leaves it out of the best value.
std::string Dbm(int rssi) {
    if (rssi <= 0) return "-113 dBm or less";
    if (rssi >= 31) return "-51 dBm or more";
    return std::to_string(*SignalDbm(rssi)) + " dBm";
}

}  // namespace

Diagnosis RegistrationFailure(const RunRecord& record) {
    const std::string_view log = record.dut_log;
    // Built once and added at the end of every registration diagnosis after the SIM check.
    const std::optional<std::string> op = OperatorSeen(log);
    const std::string seen =
        op ? " The operator seen was " + *op + "." : " No operator name was seen.";
    // Old runs took "+CPIN: NOT READY" for READY and went on to register without a SIM card.
    if (const auto absent = SimAbsentReply(log)) {
        // The SIM check comes before any registration state, so a missing card is not explained as
        // searching or denied.
        return {"0031",
                "The SIM card is missing or not seated: the modem reported " + *absent +
                    ", so it cannot register.",
                "Power the modem off, insert the SIM card fully into its holder, and test "
                "again."};
    }
    const std::vector<RegistrationReport> cs = RegistrationReports(log, "+CREG:");
    const std::vector<RegistrationReport> eps = RegistrationReports(log, "+CEREG:");
    // A registration the run should have passed came in a form the step did not read.
    for (const auto& last : {Last(cs), record.lte ? Last(eps) : std::nullopt}) {
        // The last +CREG report is tried first and the last +CEREG report only in a run with
        // --lte; the first one that passes is returned.
        if (!last || !Passes(last->state, record)) continue;
        return {"0031",
                "The modem reported itself registered" +
                    std::string(last->state == kHome ? " on its home network" : ", roaming") +
                    " (state " + std::to_string(last->state) + "): " + last->reply +
                    ". The step did not take that reply " + WithinTimeOut(Step("bReg")) + "." +
                    seen,
                "Switch the modem's registration reports to their plain form with AT+CREG=0 "
                "(and AT+CEREG=0; AT&W keeps it), then test again; if it persists, send the log "
                "to the maker's support."};
    }
    // From here on a run with --lte takes its diagnosis from the EPS registration.
    if (record.lte) return LteRegistrationFailure(record, cs, eps, seen);

    const std::optional<std::string> lte_sign = LteSign(log, eps);
    // No +CREG report and no LTE sign: nothing was reported at all.
    if (cs.empty() && !lte_sign) return NeverReported("", seen);
    const std::optional<int> state = cs.empty() ? std::nullopt : std::optional(cs.back().state);
    // An empty state is never equal to roaming, so with no +CREG report this branch is always
    // taken; that is why `*state` below always holds a value.
    if (state != kRoaming && lte_sign) {
        const std::string cs_said =
            state ? "its last circuit-switched registration state (+CREG) was " +
                        StateInBrackets(*state)
                  : "it never reported a circuit-switched registration state (+CREG)";
        return {"0031",
                "The modem is " + *lte_sign + ", but " + cs_said + ": an LTE-only modem (" +
                    kLteKinds + ") " + kPacketOnly + "." + seen,
                "Run with " + std::string(kLteOption) + ", then test again."};
    }
    std::string cause = StateSentence("The last registration state", *state, record);
    std::string action = ActionOf(*state);
    // `cs` is not empty here, so this is true only when every +CREG state was 0, 2 or 3.
    const bool only_unregistered = std::all_of(cs.begin(), cs.end(), [](const auto& report) {
        return report.state == 0 || report.state == 2 || report.state == 3;
    });
    if (only_unregistered) {
        // A 2G modem out of coverage says the same: the LTE-only reading is offered, not asserted.
        cause +=
            " If the modem is LTE-only (" + std::string(kLteKinds) + "), it " + kPacketOnly + ".";
        action += " If the modem is LTE-only, run with " + std::string(kLteOption) + ".";
    }
    return {"0031", cause + seen, action};
}

Diagnosis SignalFailure(const RunRecord& record) {
    const std::vector<int> values = SignalValues(record.dut_log);
    if (values.empty()) {
        return {"0032",
                "The modem never reported its signal strength " + WithinTimeOut(Step("bCSQ")) + ".",
                "Power the modem off and on and test again."};
    }
    std::optional<int> best;
    // `value_or(value)` seeds the maximum with the first known value: 99, 8, 14, 99 gives 14.
    for (int value : values) {
        if (value != kSignalUnknown) best = std::max(best.value_or(value), value);
    }
    if (!best) {
        // One answer is named in the singular, several by their count.
        const std::string answers =
            values.size() == 1
                ? "in the modem's one answer"
                : "in any of the modem's " + std::to_string(values.size()) + " answers";
        return {"0032",
                "The signal was never known: it could not be measured (99) " + answers +
                    ", as when the modem hears no network at all.",
                "Check that the antenna is connected and undamaged, then test where there is "
                "coverage."};
    }
    // The modem gave a value that should have passed, so the step, not the signal, is described as
    // the cause.
    if (*best >= kSignalNeeded) {
        return {"0032",
                "The modem reported a signal of " + std::to_string(*best) + " (" + Dbm(*best) +
                    "), enough to pass, but the step did not take it " +
                    WithinTimeOut(Step("bCSQ")) + ".",
                "Test again; if it persists, send the log to the maker's support."};
    }
    // With a best of 8, the cause reads "The best signal seen was 8 (...dBm); 11 (-91 dBm) or more
    // is needed."
    return {"0032",
            "The best signal seen was " + std::to_string(*best) + " (" + Dbm(*best) +
                "); 11 (-91 dBm) or more is needed.",
            "Check the antenna and its cable, or move the modem where the coverage is better."};
}

}  // namespace modemdiag::diagnosis
