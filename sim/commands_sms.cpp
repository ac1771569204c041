// Short messages: formats, indications, the service centre and sending.
#include <algorithm>

#include "sim/command.h"

namespace modemdiag::sim {

namespace {
constexpr int kCmsNotAllowed = 302;
constexpr int kCmsBadPduParameter = 304;
constexpr int kCmsBadTextParameter = 305;
constexpr int kCmsSimNotInserted = 310;
constexpr int kCmsSimPin = 311;
constexpr int kCmsBadIndex = 321;
constexpr int kCmsNoNetwork = 331;

Outcome SimReady(const Execution& ex) {
    if (ex.state.sim == SimState::kNotInserted) return Outcome::Cms(kCmsSimNotInserted);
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
    if (command.form != Form::kSet || !ToInt(command.args, &value) || value < 0 || value > 1)
        return Outcome::Cms(kCmsNotAllowed);
    ex.state.active.cmgf = value;
    return Outcome::Ok();
}

// +CNMI=<mode>,<mt>,<bm>,<ds>,<bfr>: fields left out keep their values.
Outcome Indications(Execution& ex, const Command& command) {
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
    static const int kHighest[5] = {2, 3, 2, 1, 1};
    const auto fields = SplitArgs(command.args);
    if (command.form != Form::kSet || fields.size() > 5) return Outcome::Cms(kCmsNotAllowed);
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
    int type = ex.state.csca.front() == '+' ? 145 : 129;
    if (fields.size() > 1 && !ToInt(fields[1], &type)) return Outcome::Cms(kCmsBadTextParameter);
    ex.state.csca_type = type;
    return Outcome::Ok();
}

// A fixed answer to the read and test forms; setting is accepted.
Handler Fixed(std::string read, std::string test) {
    return [read, test](Execution& ex, const Command& command) {
        if (command.form == Form::kRead) ex.lines.push_back(read);
        if (command.form == Form::kTest && !test.empty()) ex.lines.push_back(test);
        return Outcome::Ok();
    };
}

Outcome CharacterSet(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) ex.lines.push_back("+CSCS: (\"GSM\",\"IRA\",\"UCS2\")");
    if (command.form == Form::kRead) ex.lines.push_back("+CSCS: \"" + ex.state.cscs + "\"");
    if (command.form == Form::kSet) {
        const std::string set = Unquote(command.args);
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
        if (number.empty() || number == fields[0]) return Outcome::Cms(kCmsBadTextParameter);
        ex.prompt_for = number;
    } else {
        int length = 0;
        if (!ToInt(fields[0], &length) || length < 1) return Outcome::Cms(kCmsBadPduParameter);
    }
    if (ex.state.reg_stat != kRegHome && ex.state.reg_stat != kRegRoaming)
        return Outcome::Cms(kCmsNoNetwork);
    return {Outcome::kPrompt, 0};
}

// Nothing is kept on the SIM: delivered messages go straight to the terminal.
Outcome List(Execution& ex, const Command& command) {
    if (command.form == Form::kTest)
        ex.lines.push_back(ex.state.active.cmgf == 1
                               ? "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO "
                                 "SENT\",\"ALL\")"
                               : "+CMGL: (0-4)");
    return SimReady(ex);
}

Outcome Read(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    const Outcome sim = SimReady(ex);
    return sim.kind != Outcome::kOk ? sim : Outcome::Cms(kCmsBadIndex);
}
// Only the SIM holds messages, and it is always empty.
Outcome Storage(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CPMS: (\"SM\"),(\"SM\"),(\"SM\")");
        return Outcome::Ok();
    }
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CPMS: \"SM\",0,20,\"SM\",0,20,\"SM\",0,20");
        return Outcome::Ok();
    }
    if (command.form != Form::kSet) return Outcome::Cms(kCmsNotAllowed);
    for (const std::string& memory : SplitArgs(command.args))
        if (Unquote(memory) != "SM") return Outcome::Cms(kCmsNotAllowed);
    ex.lines.push_back("+CPMS: 0,20,0,20,0,20");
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
    table["+CMGD"] = [](Execution& ex, const Command&) { return SimReady(ex); };
    table["+CSMS"] = Fixed("+CSMS: 0,1,1,1", "+CSMS: (0)");
    table["+CPMS"] = Storage;
    table["+CSMP"] = Fixed("+CSMP: 17,167,0,0", "");
    table["+CSDH"] = Fixed("+CSDH: 0", "+CSDH: (0,1)");
}

}  // namespace modemdiag::sim
