// Who the modem is: maker, model, revision, serial number, subscriber.
#include "sim/command.h"
#include "sim/identity.h"

namespace modemdiag::sim {

namespace {
// A plain text answer to the action form; "=?" is accepted and says nothing.
Handler Text(std::string text) {
    return [text](Execution& ex, const Command& command) {
        if (command.form == Form::kTest) return Outcome::Ok();
        if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
        ex.lines.push_back(text);
        return Outcome::Ok();
    };
}

// The maker's name, which a scenario may change to play another maker's modem.
Outcome Maker(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
    ex.lines.push_back(ex.scenario.maker);
    return Outcome::Ok();
}

// The serial number: the scenario's, so that each modem of a simulated line has its own.
Outcome Imei(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
    ex.lines.push_back(ex.scenario.imei);
    return Outcome::Ok();
}

Outcome SimReady(const Execution& ex) {
    if (SimAbsent(ex.state.sim)) return Outcome::Cme(kCmeSimNotInserted);
    if (ex.state.sim == SimState::kPinRequired) return Outcome::Cme(kCmeSimPin);
    return Outcome::Ok();
}

Outcome Imsi(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    ex.lines.push_back(kImsi);
    return Outcome::Ok();
}

Outcome OwnNumber(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    const std::string& number = ex.scenario.own_number;
    const int type = !number.empty() && number.front() == '+' ? 145 : 129;
    ex.lines.push_back("+CNUM: ,\"" + number + "\"," + std::to_string(type));
    return Outcome::Ok();
}
}  // namespace

void AddIdentityCommands(CommandTable& table) {
    for (const char* name : {"+CGMI", "+GMI"}) table[name] = Maker;
    for (const char* name : {"+CGMM", "+GMM"}) table[name] = Text(kModel);
    for (const char* name : {"+CGMR", "+GMR"}) table[name] = Text(kRevision);
    for (const char* name : {"+CGSN", "+GSN"}) table[name] = Imei;
    table["+GCAP"] = Text("+GCAP: +CGSM,+DS,+ES");
    table["+CIMI"] = Imsi;
    table["+CNUM"] = OwnNumber;
}

}  // namespace modemdiag::sim
