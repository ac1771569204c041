// Short messages: formats, indications, the service centre and sending.
#include <algorithm>

#include "sim/command.h"

namespace modemdiag::sim {

namespace {
// Error codes that this file's handlers report through Outcome::Cms.
constexpr int kCmsNotAllowed = 302;
constexpr int kCmsBadPduParameter = 304;
constexpr int kCmsBadTextParameter = 305;
constexpr int kCmsSimNotInserted = 310;
constexpr int kCmsSimPin = 311;
constexpr int kCmsBadIndex = 321;
constexpr int kCmsNoNetwork = 331;

// The same gate as the network commands, reported with +CMS codes instead of +CME ones.
Outcome SimReady(const Execution& ex) {
    if (SimAbsent(ex.state.sim)) return Outcome::Cms(kCmsSimNotInserted);
    if (ex.state.sim == SimState::kPinRequired) return Outcome::Cms(kCmsSimPin);
    return Outcome::Ok();
}

Outcome Format(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CMGF: (0,1)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CMGF: " + std::to_string(ex.state.active.cmgf));
        return Outcome::Ok();
    }
    int value = 0;
    // Any bad value or form answers the +CMS not-allowed code here, not a +CME error.
    if (command.form != Form::kSet || !ToInt(command.args, &value) || value < 0 || value > 1)
        return Outcome::Cms(kCmsNotAllowed);
    ex.state.active.cmgf = value;
    return Outcome::Ok();
}

// +CNMI=<mode>,<mt>,<bm>,<ds>,<bfr>: fields left out keep their values.
Outcome Indications(Execution& ex, const Command& command) {
    // Points at the five values in the active profile, so the set form writes straight into it.
    int* cnmi = ex.state.active.cnmi;
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CNMI: (0-2),(0-3),(0,2),(0,1),(0,1)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        std::string line = "+CNMI: ";
        for (int i = 0; i < 5; ++i) line += (i ? "," : "") + std::to_string(cnmi[i]);
        ex.lines.push_back(line);
        return Outcome::Ok();
    }
    // The upper bound of each field, in order.
    static const int kHighest[5] = {2, 3, 2, 1, 1};
    const auto fields = SplitArgs(command.args);
    if (command.form != Form::kSet || fields.size() > 5) return Outcome::Cms(kCmsNotAllowed);
    // A working copy: a bad field rejects the whole command with nothing changed, and empty fields
    // keep their values. From 2,1,0,0,0, AT+CNMI=,2 gives 2,2,0,0,0.
    int values[5];
    std::copy(cnmi, cnmi + 5, values);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        if (!ToInt(fields[i], &values[i]) || values[i] < 0 || values[i] > kHighest[i])
            return Outcome::Cms(kCmsNotAllowed);
    }
    std::copy(values, values + 5, cnmi);
    return Outcome::Ok();
}

Outcome ServiceCentre(Execution& ex, const Command& command) {
    // Test answers OK with no lines and needs no SIM; read and set do need one.
    if (command.form == Form::kTest) return Outcome::Ok();
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CSCA: \"" + ex.state.csca + "\"," +
                           std::to_string(ex.state.csca_type));
        return Outcome::Ok();
    }
    const auto fields = SplitArgs(command.args);
    if (command.form != Form::kSet || Unquote(fields[0]).empty())
        return Outcome::Cms(kCmsBadTextParameter);
    ex.state.csca = Unquote(fields[0]);
    // The type defaults to 145 for a number starting with '+' and to 129 otherwise; a second field
    // overrides it with no range check. front() is reached only with a non-empty number.
    int type = ex.state.csca.front() == '+' ? 145 : 129;
    if (fields.size() > 1 && !ToInt(fields[1], &type)) return Outcome::Cms(kCmsBadTextParameter);
    ex.state.csca_type = type;
    return Outcome::Ok();
}

// A fixed answer to the read and test forms; setting is accepted.
Handler Fixed(std::string read, std::string test) {
    return [read, test](Execution& ex, const Command& command) {
        if (command.form == Form::kRead) ex.lines.push_back(read);
        // An empty test string makes the test form answer only OK.
        if (command.form == Form::kTest && !test.empty()) ex.lines.push_back(test);
        return Outcome::Ok();
    };
}

Outcome CharacterSet(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) ex.lines.push_back("+CSCS: (\"GSM\",\"IRA\",\"UCS2\")");
    if (command.form == Form::kRead) ex.lines.push_back("+CSCS: \"" + ex.state.cscs + "\"");
    if (command.form == Form::kSet) {
        const std::string set = Unquote(command.args);
        // Unlisted sets fail with a +CME error, unlike the other message commands here.
        if (set != "GSM" && set != "IRA" && set != "UCS2") return Outcome::Cme(kCmeNotSupported);
        ex.state.cscs = set;
    }
    return Outcome::Ok();
}

// Text mode takes the destination in quotes; PDU mode the length of what follows.
Outcome Send(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    if (command.form != Form::kSet) return Outcome::Cms(kCmsNotAllowed);
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    const auto fields = SplitArgs(command.args);
    if (ex.state.active.cmgf == 1) {
        const std::string number = Unquote(fields[0]);
        // A destination that Unquote leaves unchanged had no quotes and is rejected, as is an
        // empty one: AT+CMGS=12345 fails, while AT+CMGS="12345" prompts.
        if (number.empty() || number == fields[0]) return Outcome::Cms(kCmsBadTextParameter);
        // A non-empty prompt_for is how Execute tells text mode from PDU mode for the coming
        // message.
        ex.prompt_for = number;
    } else {
        int length = 0;
        // The PDU length must be at least 1 and is otherwise unused.
        if (!ToInt(fields[0], &length) || length < 1) return Outcome::Cms(kCmsBadPduParameter);
    }
    // Registration is checked after the arguments, so a bad argument reports its own error first.
    if (ex.state.reg_stat != kRegHome && ex.state.reg_stat != kRegRoaming)
        return Outcome::Cms(kCmsNoNetwork);
    // The prompt outcome makes Execute stop the line, send "> " and take message text until Ctrl-Z
    // or Escape.
    return {Outcome::kPrompt, 0};
}

// The messages the SIM holds (the scenario says how many), all read; delivered messages go
// straight to the terminal and are not kept.
std::string StoredText(int index) {
    return "Stored message " + std::to_string(index) +
           ": the quick brown fox jumps over the lazy dog";
}

// Two uppercase hex digits per byte, high half first: "Hi" gives 4869.
std::string Hex(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0F];
    }
    return hex;
}

void AddStored(Execution& ex, int index, bool listed) {
    const std::string text = StoredText(index);
    // A listing puts the index in the head; a single read does not.
    const std::string head = listed ? "+CMGL: " + std::to_string(index) + "," : "+CMGR: ";
    if (ex.state.active.cmgf == 1) {
        ex.lines.push_back(head + "\"REC READ\",\"+4912345678\",,\"08/05/21,14:30:07+08\"");
        ex.lines.push_back(text);
    } else {
        // In PDU mode the length is the text's byte count, and the body is that same text in hex.
        ex.lines.push_back(head + "1,," + std::to_string(text.size()));
        ex.lines.push_back(Hex(text));
    }
}

// "used,total" of the SIM's message memory.
std::string StorageUse(const Scenario& scenario) {
    // Negative counts read as 0, and the total is at least 20: 3 gives "3,20" and 25 gives
    // "25,25".
    const int used = std::max(scenario.stored_messages, 0);
    return std::to_string(used) + "," + std::to_string(std::max(used, 20));
}

Outcome List(Execution& ex, const Command& command) {
    if (command.form == Form::kTest)
        ex.lines.push_back(ex.state.active.cmgf == 1
                               ? "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO "
                                 "SENT\",\"ALL\")"
                               : "+CMGL: (0-4)");
    // Every form other than set returns the SIM gate's outcome here.
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk || command.form != Form::kSet) return sim;
    // Set lists messages 1 to stored_messages, whatever status was asked for.
    for (int index = 1; index <= ex.scenario.stored_messages; ++index) AddStored(ex, index, true);
    return sim;
}

Outcome Read(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    int index = 0;
    // A missing, non-numeric or out-of-range index, or a form other than set, gives the bad-index
    // code.
    if (command.form != Form::kSet || !ToInt(command.args, &index) || index < 1 ||
        index > ex.scenario.stored_messages) {
        return Outcome::Cms(kCmsBadIndex);
    }
    AddStored(ex, index, false);
    return sim;
}

// Only the SIM holds messages: the stored ones, in room for at least twenty.
Outcome Storage(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CPMS: (\"SM\"),(\"SM\"),(\"SM\")");
        return Outcome::Ok();
    }
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    if (command.form == Form::kRead) {
        const std::string used = StorageUse(ex.scenario);
        ex.lines.push_back("+CPMS: \"SM\"," + used + ",\"SM\"," + used + ",\"SM\"," + used);
        return Outcome::Ok();
    }
    if (command.form != Form::kSet) return Outcome::Cms(kCmsNotAllowed);
    for (const std::string& memory : SplitArgs(command.args))
        if (Unquote(memory) != "SM") return Outcome::Cms(kCmsNotAllowed);
    const std::string used = StorageUse(ex.scenario);
    ex.lines.push_back("+CPMS: " + used + "," + used + "," + used);
    return Outcome::Ok();
}
}  // namespace

void AddSmsCommands(CommandTable& table) {
    table["+CMGF"] = Format;
    table["+CNMI"] = Indications;
    table["+CSCA"] = ServiceCentre;
    table["+CSCS"] = CharacterSet;
    table["+CMGS"] = Send;
    table["+CMGL"] = List;
    table["+CMGR"] = Read;
    // Deleting only checks the SIM; no message is removed, and the listing does not change.
    table["+CMGD"] = [](Execution& ex, const Command&) { return SimReady(ex); };
    // Fixed answers: the set forms of these three are accepted and change nothing.
    table["+CSMS"] = Fixed("+CSMS: 0,1,1,1", "+CSMS: (0)");
    table["+CPMS"] = Storage;
    table["+CSMP"] = Fixed("+CSMP: 17,167,0,0", "");
    table["+CSDH"] = Fixed("+CSDH: 0", "+CSDH: (0,1)");
}

}  // namespace modemdiag::sim
