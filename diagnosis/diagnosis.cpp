/*
 * Turns each error code a run raised into a cause and an action, drawn from the run's logs.
 * Diagnose walks the record's codes in order. A code at or after the point where the modem's port
 * was lost gets PortGone, and so does a data-call code at or after the point where the second
 * modem's port was lost. Any other code goes to DiagnoseCode, whose per-code functions find the
 * reply to the step's command and test known reply texts from most to least specific, so the order
 * of the tests decides the cause. WithCutLog then notes a log cut by a flood.
 */
#include "diagnosis/diagnosis.h"

#include <algorithm>
#include <optional>

#include "diagnosis/error_tables.h"
#include "diagnosis/exchanges.h"
#include "diagnosis/network_replies.h"
#include "diagnosis/network_steps.h"
#include "base/bounded_log.h"
#include "base/operator_text.h"

namespace modemdiag::diagnosis {

namespace {

// The identity and SIM steps' command lines are taken from the step table at compile time, so
// these lookups follow the table when its command lines change.
constexpr std::string_view kIdentityCommand = CommandLine(Step("bAT"));
constexpr std::string_view kSimCommand = CommandLine(Step("bSIM"));

bool Has(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Empty text counts as blank too, as does text of only spaces, CR and LF: a reply of bare line
// ends is treated as no answer.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \r\n") == std::string_view::npos;
}

// What the modem said, as a cause repeats it: a line of a flood may be megabytes long, and only
// its start says anything.
std::string Clipped(std::string_view text) {
    // A 500-byte line becomes its first 120 bytes plus "...", 123 bytes in all; a line of 120
    // bytes or fewer is kept whole.
    constexpr std::size_t kMost = 120;
    if (text.size() <= kMost) return std::string(text);
    return std::string(text.substr(0, kMost)) + "...";
}

std::string Quoted(std::string_view text) { return "\"" + Clipped(text) + "\""; }

// "+CME ERROR: 10 (SIM not inserted)", from a numbered or a text report.
std::optional<std::string> MeError(std::string_view answer) {
    std::string text_form;
    // LastErrorNumber gives the report's number, or leaves its words in text_form when the report
    // is words: "+CME ERROR: 10" becomes "+CME ERROR: 10 (SIM not inserted)", "+CME ERROR: SIM
    // busy" stays as it came (clipped), and an answer with no report gives nothing.
    if (const auto number = LastErrorNumber(answer, "+CME ERROR: ", &text_form)) {
        return "+CME ERROR: " + std::to_string(*number) + " (" + CmeErrorText(*number) + ")";
    }
    if (!text_form.empty()) return "+CME ERROR: " + Clipped(text_form);
    return std::nullopt;
}

std::optional<std::string> MessageError(std::string_view answer) {
    std::string text_form;
    if (const auto number = LastErrorNumber(answer, "+CMS ERROR: ", &text_form)) {
        return "+CMS ERROR: " + std::to_string(*number) + " (" + CmsErrorText(*number) + ")";
    }
    if (!text_form.empty()) return "+CMS ERROR: " + Clipped(text_form);
    return std::nullopt;
}

// The checks run from the most to the least specific, and the first that matches is the cause: the
// port's kind, then no reply, then a refusal, then OK and the maker's name each present without
// the other.
Diagnosis Identity(const RunRecord& record) {
    // A USB modem's GPS or diagnostics port never answers the identity query, whatever came
    // back to the probe: the port is the cause.
    if (!record.dut_port_kind.empty()) {
        return {"0010",
                "The port chosen is the modem's " + record.dut_port_kind +
                    " port, which answers no AT commands.",
                "Choose the modem's AT port: \"modemdiag ports\" shows the role of each of its "
                "ports."};
    }
    const std::optional<std::string_view> answer = LastAnswerTo(record.dut_log, kIdentityCommand);
    if (!answer || IsBlank(*answer)) {
        return {"0010",
                "The modem answered the line-rate probe but sent nothing back to the identity "
                "query " +
                    WithinTimeOut(Step("bAT")) + ".",
                "Power the modem off and on, check that no other program holds the port, and "
                "test again."};
    }
    // Tested before OK and the maker's name, since a refused query carries neither and would
    // otherwise fall through to the closing catch-all.
    if (const auto error = MeError(*answer)) {
        return {"0010", "The modem refused the identity query with " + *error + ".",
                "Power the modem off and on and test again; if it persists, send the log to the "
                "maker's support."};
    }
    const bool ok = Has(*answer, "OK");
    // OK without the maker's name is a finished reply from some other modem; the reply's first
    // line is quoted in the cause.
    if (ok && !Has(*answer, "Zolv")) {
        return {"0010",
                "The modem that answered names its maker " + Quoted(FirstLine(*answer)) +
                    ", not Zolv: this tool tests the maker's own modems only.",
                "Check that the port chosen leads to the Zolv modem, or connect a Zolv modem."};
    }
    if (!ok && Has(*answer, "Zolv")) {
        return {"0010",
                "The identity reply was cut short: the maker's name came, but not the OK that "
                "ends the reply.",
                "Check the cable and its plugs, then test again."};
    }
    return {"0010", "The modem's reply to the identity query had neither the maker's name nor OK.",
            "Check the cable and that the port chosen leads to the modem, then test again."};
}

// The tests run in a fixed order, most specific first: the PIN and PUK requests come before the
// error numbers, and a bare ERROR is tried only after every numbered or text report has failed to
// match.
Diagnosis Sim(const RunRecord& record) {
    const std::optional<std::string_view> answer = LastAnswerTo(record.dut_log, kSimCommand);
    if (!answer || IsBlank(*answer)) {
        return {"0020",
                "The modem did not answer the SIM query " + WithinTimeOut(Step("bSIM")) + ".",
                "Power the modem off and on and test again; if it persists, the SIM holder may be "
                "faulty."};
    }
    // A "+CPIN: SIM PIN2" reply also contains this text, so it is taken as the PIN request.
    if (Has(*answer, "+CPIN: SIM PIN")) {
        return {"0020", "The SIM card is locked: it asks for its PIN.",
                "Enter the PIN on a phone or with AT+CPIN=\"PIN\" (or switch the PIN lock off on "
                "a phone), then test again."};
    }
    if (Has(*answer, "+CPIN: SIM PUK")) {
        return {"0020", "The SIM card is blocked after wrong PINs: it asks for its PUK.",
                "Unblock it with the PUK from the operator, on a phone or with "
                "AT+CPIN=\"PUK\",\"new PIN\", then test again."};
    }
    std::string text_form;
    // Read once and used by both the not-inserted test and the failure test below; a text report
    // leaves number empty and puts its words in text_form.
    const auto number = LastErrorNumber(*answer, "+CME ERROR: ", &text_form);
    if ((number && *number == 10) || text_form == "SIM not inserted") {
        return {"0020", "The modem reports no SIM card: +CME ERROR: 10 (SIM not inserted).",
                "Power the modem off, insert the SIM card fully into its holder, and test "
                "again."};
    }
    // Other replies that mean an absent SIM, as SimAbsentReply recognises them; these are tried
    // only after the numbered and text forms of error 10.
    if (const auto absent = SimAbsentReply(*answer)) {
        return {"0020", "The SIM card is missing or not seated: the modem reports " + *absent + ".",
                "Power the modem off, insert the SIM card fully into its holder, and test "
                "again."};
    }
    // In the +CME table, 13 is SIM failure and 15 is SIM wrong; the cause repeats the report as
    // MeError formats it.
    if ((number && (*number == 13 || *number == 15)) || text_form == "SIM failure" ||
        text_form == "SIM wrong") {
        return {"0020", "The modem cannot use the SIM card: " + MeError(*answer).value_or("") + ".",
                "Try the SIM card in a phone and replace it if it fails there too, or use the "
                "SIM of the operator the modem is meant for."};
    }
    if (const auto error = MeError(*answer)) {
        return {"0020", "The SIM query was refused with " + *error + ".",
                "Check the SIM card in a phone, then test again."};
    }
    // A +CPIN state matched by none of the tests above, such as "+CPIN: PH-SIM PIN", is quoted as
    // the modem gave it.
    if (const std::string_view line = FirstLine(*answer); line.starts_with("+CPIN: ")) {
        return {"0020", "The SIM card is not ready: the modem reports " + Quoted(line) + ".",
                "Unlock the SIM card on a phone, then test again."};
    }
    // Only a reply with no +CME report reaches here, since any such report was already named by
    // the test above.
    if (Has(*answer, "ERROR")) {
        return {"0020",
                "The modem refused the SIM query with a bare ERROR, as it does when no SIM card "
                "is inserted or the card cannot be read.",
                "Power the modem off, check that the SIM card sits fully in its holder, and test "
                "again; AT+CMEE=1 makes the modem name the reason."};
    }
    return {"0020", "The modem's reply to the SIM query did not say READY.",
            "Check the SIM card in a phone, then test again."};
}

// The SIM's own number, when the modem reported it (+CNUM: "name","number",type).
std::optional<std::string_view> OwnNumber(const RunRecord& record) {
    // The settings log is searched before the modem's log, and in each only its last +CNUM line is
    // read. From +CNUM: "Own","+15550100",145 it takes the text between the first pair of quotes
    // after the first comma, +15550100. A line without a comma, or without a closed quote on it,
    // is passed over for the next log.
    for (const std::string* log : {&record.settings_log, &record.dut_log}) {
        const std::size_t at = log->rfind("+CNUM: ");
        if (at == std::string::npos) continue;
        const std::size_t comma = log->find(',', at);
        if (comma == std::string::npos) continue;
        const std::size_t open = log->find('"', comma);
        // With no opening quote, close is npos too, so the test below passes over this log.
        const std::size_t close = open == std::string::npos ? open : log->find('"', open + 1);
        // When the +CNUM line ends the log with no line end, this gives npos, and any closing
        // quote then counts as being on the line.
        const std::size_t line_end = log->find_first_of("\r\n", at);
        if (close == std::string::npos || close > line_end) continue;
        // The quotes are left out; an empty field ("") gives an empty view, which Message does not
        // compare.
        return std::string_view(*log).substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

// The two command lines of the short-message step that the modem answers before the text.
constexpr std::string_view kMessageSetupCommand = CommandLine(Step("bSMS"));
constexpr std::string_view kMessageSendCommand = "AT+CMGS=";

// The error a command line was refused with ("ERROR", "+CMS ERROR: 302 (operation not
// allowed)"); nothing when the modem took it. Only what came before its OK or its "> " prompt
// answers the line itself: an error after the prompt refuses the message, not the command.
std::optional<std::string> Refusal(std::string_view answer) {
    // Lines are read in order and the first decisive one wins. For an answer of "> " followed by
    // "+CMS ERROR: 500", the prompt comes first and nothing is returned, leaving that error to the
    // message test in Message.
    for (const std::string& line : Lines(answer)) {
        const std::string text = TrimSpaces(line);
        if (text == "OK" || text.starts_with(">")) return std::nullopt;
        if (text == "ERROR") return text;
        if (text.starts_with("+CMS ERROR: ")) return MessageError(text);
        if (text.starts_with("+CME ERROR: ")) return MeError(text);
    }
    return std::nullopt;
}

Diagnosis Message(const RunRecord& record) {
    const std::string_view log = record.dut_log;
    // A modem whose message service has not started yet (SIMCom's, before "SMS Ready") refuses
    // the step's command lines themselves: the operator's service is not to blame.
    std::vector<std::string> refused;
    bool sent_command = false;
    // sent_command is set by any send command in the log, echoed or not; only echoed exchanges of
    // the step's two command lines are tested for a refusal.
    ForEachExchange(log, [&](const Exchange& exchange) {
        sent_command = sent_command || exchange.command.starts_with(kMessageSendCommand);
        const bool step_command = exchange.command == kMessageSetupCommand ||
                                  exchange.command.starts_with(kMessageSendCommand);
        if (exchange.echo.empty() || !step_command) return;
        if (const auto error = Refusal(exchange.answer)) {
            refused.push_back(std::string(exchange.command) + " with " + *error);
        }
    });
    // Only the first and the last refusal are named: with three refusals the middle one is left
    // out, so a modem that refuses the lines again and again still gets a short cause.
    if (!refused.empty()) {
        std::string cause = "The modem refused the command " + refused.front();
        if (refused.size() > 1) cause += ", and then " + refused.back();
        return {"0040",
                cause +
                    ", as a modem does while its message service has not started yet (before it "
                    "reports \"SMS Ready\").",
                "Wait until the modem has finished starting (it reports \"SMS Ready\" and \"Call "
                "Ready\" some seconds after power-on), then test again."};
    }
    // A +CMS report found anywhere in the modem's log by MessageError, whichever command it
    // followed.
    if (const auto error = MessageError(log)) {
        std::string action = "Check the SIM card's message service with the operator.";
        // This is matched against the formatted text, such as "+CMS ERROR: 330 (SMSC address
        // unknown)"; the space after the number keeps a number such as 3300 from matching.
        if (Has(*error, ": 330 ")) {
            action = "Set the message centre number of the operator (AT+CSCA) and test again.";
        }
        return {"0040", "The modem refused the message with " + *error + ".", action};
    }
    if (!sent_command) {
        return {"0040",
                "The message was never sent: the modem did not take the send command for the "
                "number " +
                    Quoted(record.sim_number) + ".",
                "Check the number typed (digits and + only), then test again."};
    }
    // +CMGS: is the modem's confirmation that the network took the message.
    if (!Has(log, "+CMGS:")) {
        return {"0040", "The modem did not confirm that it sent the message.",
                "Check the SIM card's message service with the operator, then test again."};
    }
    const auto own = OwnNumber(record);
    // The own number is compared as text, character by character, with the number typed.
    if (own && !own->empty() && *own != record.sim_number) {
        return {"0040",
                "The message was sent to " + Quoted(record.sim_number) + " but did not come back " +
                    WithinTimeOut(Step("bSMS")) + "; the modem reports the SIM's own number as " +
                    Quoted(*own) + ".",
                "Type the SIM card's own number and test again."};
    }
    return {"0040",
            "The message was sent to " + Quoted(record.sim_number) + " but did not come back " +
                WithinTimeOut(Step("bSMS")) +
                ": the network did not deliver it, or the number is not the SIM card's own.",
            "Check that the number typed is the SIM card's own, and the message service with "
            "the operator."};
}

Diagnosis CallAnswer(const RunRecord& record) {
    const std::string_view log = record.dut_log;
    // Only what came after the last RING is read, so words from earlier exchanges do not count; a
    // log without RING leaves nothing to read and gives the closing cause.
    const std::size_t ring = log.rfind("RING");
    const std::string_view after = ring == std::string_view::npos ? "" : log.substr(ring);
    // The first of these words found is named, tested in this order: from "RING ... ATA ... BUSY"
    // the cause names BUSY.
    for (const char* word : {"NO CARRIER", "BUSY", "NO ANSWER", "ERROR"}) {
        if (Has(after, word)) {
            return {"0053",
                    std::string("The modem rang and answered, but the call did not come up: it "
                                "reported \"") +
                        word + "\".",
                    "Check that the SIM card has the data-call service and that both modems use "
                    "the same bearer settings (AT+CBST)."};
        }
    }
    return {"0053",
            "The modem rang, but the call did not come up with its carrier " +
                WithinTimeOut(Step("bCSD")) + ".",
            "Check that the SIM card has the data-call service, and the second modem's "
            "signal."};
}

Diagnosis Dialup(const RunRecord& record) {
    std::string cause = "The dial-up connection did not come up.";
    // The last line of the dial-up program's output says how it stopped; an empty last line means
    // it printed nothing.
    if (const std::string_view last = LastLine(record.gprs_log); last.empty()) {
        cause += " The dial-up command printed nothing.";
    } else {
        cause += " Its last words were " + Quoted(last) + ".";
    }
    // Each attach refused is named, up to a few: a modem that echoes the command in a loop would
    // otherwise make the cause as long as its log.
    constexpr int kAttachesNamed = 3;
    int named = 0;
    ForEachExchange(record.dut_log, [&](const Exchange& exchange) {
        if (named == kAttachesNamed || !exchange.command.starts_with("AT+CGDCONT=")) return;
        // A numbered or text +CME report is named with its text; a bare ERROR is named only as
        // ERROR.
        if (const auto error = MeError(exchange.answer)) {
            cause += " The modem refused the packet-data attach with " + *error + ".";
            ++named;
        } else if (Has(exchange.answer, "ERROR")) {
            cause += " The modem refused the packet-data attach (ERROR).";
            ++named;
        }
    });
    return {"0061", cause,
            "Check the APN, the dial-up entry and that the SIM card has packet-data service."};
}

// The line of a ping's output that sums it up.
std::string_view PingSummary(std::string_view output) {
    // Reads line by line until a line holds one of the summary phrases; an empty line or the end
    // of the output stops the search and gives an empty view.
    for (std::string_view rest = output; !rest.empty();) {
        const std::string_view line = FirstLine(rest);
        if (line.empty()) break;
        // These are phrases from the summaries and name-lookup failures of different ping
        // programs; the first line holding any of them is returned.
        for (const char* phrase : {"packet loss", "Lost =", "unknown host", "not known",
                                   "could not find", "Temporary failure", "No ping: "}) {
            if (Has(line, phrase)) return line;
        }
        // Drops everything up to this line's end, measured by pointers into the same text, so
        // whatever FirstLine passed over before the line is dropped too.
        rest.remove_prefix(static_cast<std::size_t>(line.data() + line.size() - rest.data()));
    }
    return {};
}

Diagnosis Ping(const RunRecord& record) {
    const std::string_view summary = PingSummary(record.gprs_log);
    const std::string said = summary.empty() ? "" : " Ping reported " + Quoted(summary) + ".";
    return {"0062",
            "The connection came up, but no ping got a reply, neither from " +
                Quoted(record.ping_address) + " nor from " + Quoted(record.default_ping_host) +
                "." + said,
            "Check the APN and the operator's packet-data service; the link carried no "
            "traffic."};
}

Diagnosis PingAddress(const RunRecord& record) {
    return {"0063",
            "The address typed, " + Quoted(record.ping_address) + ", gave no reply, but " +
                Quoted(record.default_ping_host) + " did: the connection works.",
            "Check the address typed, and whether that host answers pings at all."};
}

Diagnosis Settings(const RunRecord& record) {
    // The queries refused are named up to a few, each once: a modem that echoes lines in a loop
    // would otherwise make the cause as long as its log.
    constexpr std::size_t kRefusedNamed = 10;
    std::vector<std::string_view> refused;
    bool more_refused = false;
    // Only echoed exchanges whose answer holds ERROR count, and each command only once; the
    // eleventh distinct command and any after it only set more_refused.
    ForEachExchange(record.settings_log, [&](const Exchange& exchange) {
        if (exchange.echo.empty() || !Has(exchange.answer, "ERROR")) return;
        if (std::find(refused.begin(), refused.end(), exchange.command) != refused.end()) return;
        if (refused.size() == kRefusedNamed) {
            more_refused = true;
        } else {
            refused.push_back(exchange.command);
        }
    });
    std::string cause;
    std::string action = "Check the modem's settings and test again.";
    const std::optional<std::string_view> clip = LastAnswerTo(record.settings_log, "AT+CLIP?");
    // The +CLIP tests go from the longer text to the shorter: "+CLIP: 0" is contained in "+CLIP:
    // 0,0", so the order decides the cause. A reply of "+CLIP: 0,1" matches only "+CLIP: 0" and
    // reads as switched off.
    if (!clip || IsBlank(*clip)) {
        cause = "The modem did not answer the caller-number query (AT+CLIP?) " +
                WithinTimeOut(Step("bSet")) + ".";
    } else if (Has(*clip, "+CLIP: 0,0")) {
        cause = "Caller-number presentation is not provided on the SIM card (+CLIP: 0,0).";
        action = "Ask the operator to provide the caller-number service on the SIM card.";
    } else if (Has(*clip, "+CLIP: 0")) {
        cause = "Caller-number presentation is switched off in the modem (+CLIP: 0).";
        action = "Switch it on with AT+CLIP=1, save it with AT&W, and test again.";
    } else {
        // Reached for a reply that holds none of these texts, such as "+CLIP: 1,0".
        cause = "The caller-number query never answered \"+CLIP: 1\".";
    }
    if (!refused.empty()) {
        cause += " These settings queries got ERROR:";
        // The refused commands are joined with commas, each one clipped; "and others." closes the
        // list when more_refused was set.
        for (std::size_t i = 0; i < refused.size(); ++i) {
            cause += (i == 0 ? " " : ", ") + Clipped(refused[i]);
        }
        cause += more_refused ? " and others." : ".";
    }
    return {"0070", cause, action};
}

}  // namespace

// The level is -113 + 2n, with n above 31 held at 31: 10 gives -93 dBm, and 31 and 50 both give
// -51. 99, any negative value and any value above 99 give nothing.
std::optional<int> SignalDbm(int rssi) {
    if (rssi < 0 || rssi == 99 || rssi > 99) return std::nullopt;
    return -113 + 2 * std::min(rssi, 31);
}

// Codes 0031 and 0032 go to RegistrationFailure and SignalFailure; a code not listed here is
// returned as it came, with the not-known text.
Diagnosis DiagnoseCode(std::string_view code, const RunRecord& record) {
    if (code == "0010") return Identity(record);
    if (code == "0020") return Sim(record);
    if (code == "0031") return RegistrationFailure(record);
    if (code == "0032") return SignalFailure(record);
    if (code == "0040") return Message(record);
    if (code == "0051") {
        return {"0051", "The modem's carrier-detect (DCD) line was already on before the call.",
                "Set the modem to let DCD follow the carrier (AT&C1), hang up a call still "
                "held (ATH), and check that the cable does not tie DCD on."};
    }
    if (code == "0052") {
        return {"0052",
                "The second modem dialled " + Quoted(record.sim_number) +
                    ", but no RING reached the modem " + WithinTimeOut(Step("bCSD")) + ".",
                "Check that the number typed is the SIM card's own and that the SIM card takes "
                "data calls; check the second modem's SIM and signal."};
    }
    if (code == "0053") return CallAnswer(record);
    if (code == "0055") {
        return {"0055",
                "The call was up, but the text sent into it did not come back from the second "
                "modem " +
                    WithinTimeOut(Step("bData")) + ".",
                "Check the flow control and the data settings of both modems, and the "
                "signal."};
    }
    if (code == "0056") {
        return {"0056", "After CONNECT the modem's carrier-detect (DCD) line stayed off.",
                "Set the modem to let DCD follow the carrier (AT&C1) and check that the cable "
                "carries DCD."};
    }
    if (code == "0061") return Dialup(record);
    if (code == "0062") return Ping(record);
    if (code == "0063") return PingAddress(record);
    if (code == "0070") return Settings(record);
    return {std::string(code), "This error code is not known to this version.",
            "Send the log to the maker's support."};
}

namespace {

// Compares the codes as text, which orders four-digit codes as numbers would: "0051" up to "0056",
// both included.
bool IsDataCallCode(std::string_view code) { return code >= "0051" && code <= "0056"; }

// The part of the log a code's diagnosis reads.
std::string_view LogOfCode(std::string_view code, const RunRecord& record) {
    // Dialup reads the modem's log as well as the dial-up output, but only the log named here is
    // checked for a cut.
    if (code == "0070") return record.settings_log;
    if (code >= "0061" && code <= "0063") return record.gprs_log;
    return record.dut_log;
}

// A log cut by a flood lacks what came after the cut: a diagnosis drawn from what is not there
// may be wrong, and says so.
Diagnosis WithCutLog(Diagnosis diagnosis, std::string_view log) {
    // NotKeptAtEnd gives the number of bytes left out of a cut log, and nothing for a whole one.
    if (const auto not_kept = NotKeptAtEnd(log)) {
        diagnosis.cause += " The log of this step was cut short by a flood (" +
                           std::to_string(*not_kept) +
                           " bytes left out): what came after the cut is not known.";
    }
    return diagnosis;
}

// What the modem said before its device went away explains nothing after it.
Diagnosis PortGone(std::string_view code, std::string_view whose, std::string_view port) {
    return {std::string(code),
            "The " + std::string(whose) + "'s port " + std::string(port) +
                " went away during the run (unplugged or switched off, or its USB adapter "
                "reset): nothing more was sent to it or came from it.",
            "Plug the " + std::string(whose) +
                " in again, check its cable and power, choose its port and run the test again."};
}

}  // namespace

std::vector<Diagnosis> Diagnose(const RunRecord& record) {
    std::vector<Diagnosis> diagnoses;
    const std::vector<std::string>& codes = record.codes;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string& code = codes[i];
        // From index codes_before on, codes get PortGone: with codes_before 2 and codes 0031,
        // 0040, 0052, the first two are diagnosed from the logs and 0052 gets PortGone. The
        // modem's loss is tested first and covers every later code.
        if (record.dut_lost && i >= record.dut_lost->codes_before) {
            diagnoses.push_back(PortGone(code, "modem", record.dut_lost->port));
        } else if (record.cd_lost && i >= record.cd_lost->codes_before && IsDataCallCode(code)) {
            diagnoses.push_back(PortGone(code, "second modem", record.cd_lost->port));
        } else {
            // The cut-log note is added only to diagnoses drawn from the logs, never to a lost
            // port's.
            diagnoses.push_back(WithCutLog(DiagnoseCode(code, record), LogOfCode(code, record)));
        }
    }
    return diagnoses;
}

}  // namespace modemdiag::diagnosis
