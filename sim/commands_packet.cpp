// GPRS: contexts, attach, class and the bearer for short messages.
#include "sim/command.h"

namespace modemdiag::sim {

namespace {
Outcome Context(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CGDCONT: (1-3),\"IP\",,,(0-2),(0-4)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        for (const auto& [cid, context] : ex.state.contexts)
            ex.lines.push_back("+CGDCONT: " + std::to_string(cid) + ",\"" + context.type + "\",\"" +
                               context.apn + "\",\"0.0.0.0\",0,0");
        return Outcome::Ok();
    }
    if (command.form != Form::kSet) return Outcome::Cme(kCmeBadParameters);
    const auto fields = SplitArgs(command.args);
    int cid = 0;
    // Ids run from 1 to 3, as the test form advertises.
    if (!ToInt(fields[0], &cid) || cid < 1 || cid > 3) return Outcome::Cme(kCmeBadParameters);
    // An id with no other field answers OK whether or not a context had that id.
    if (fields.size() == 1) {
        ex.state.contexts.erase(cid);  // a context id alone undefines the context
        return Outcome::Ok();
    }
    PdpContext context;
    context.type = Unquote(fields[1]);
    // Only IP and PPP are accepted. An omitted APN stays empty, and the new context replaces any
    // old one whole.
    if (context.type != "IP" && context.type != "PPP") return Outcome::Cme(kCmeBadParameters);
    if (fields.size() > 2) context.apn = Unquote(fields[2]);
    ex.state.contexts[cid] = context;
    return Outcome::Ok();
}

Outcome Attach(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CGATT: (0,1)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back(std::string("+CGATT: ") + (ex.state.attached ? "1" : "0"));
        return Outcome::Ok();
    }
    int value = 0;
    if (command.form != Form::kSet || !ToInt(command.args, &value) || value < 0 || value > 1)
        return Outcome::Cme(kCmeBadParameters);
    // Attaching needs home or roaming registration, while detaching is always accepted. Being
    // attached is what lets +CGREG and +CEREG show reg_stat.
    if (value == 1 && ex.state.reg_stat != kRegHome && ex.state.reg_stat != kRegRoaming)
        return Outcome::Cme(kCmeNoNetwork);
    ex.state.attached = value == 1;
    return Outcome::Ok();
}

Outcome SmsBearer(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CGSMS: (0-3)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CGSMS: " + std::to_string(ex.state.cgsms));
        return Outcome::Ok();
    }
    int value = 0;
    if (command.form != Form::kSet || !ToInt(command.args, &value) || value < 0 || value > 3)
        return Outcome::Cme(kCmeBadParameters);
    ex.state.cgsms = value;
    return Outcome::Ok();
}

Outcome MobileClass(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CGCLASS: (\"B\",\"CG\",\"CC\")");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CGCLASS: \"" + ex.state.cgclass + "\"");
        return Outcome::Ok();
    }
    const std::string value = Unquote(command.args);
    // Only the three classes that the test form lists are accepted, and only in the set form.
    if (command.form != Form::kSet || (value != "B" && value != "CG" && value != "CC"))
        return Outcome::Cme(kCmeBadParameters);
    ex.state.cgclass = value;
    return Outcome::Ok();
}

// No context is ever active: the data session itself runs through dial-up, not here.
Outcome Activation(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) ex.lines.push_back("+CGACT: (0,1)");
    // Every defined context reads as inactive; the action form is accepted with no lines.
    if (command.form == Form::kRead)
        for (const auto& [cid, unused] : ex.state.contexts)
            ex.lines.push_back("+CGACT: " + std::to_string(cid) + ",0");
    // Activation by set is never supported, whichever context is named.
    if (command.form == Form::kSet) return Outcome::Cme(kCmeNotSupported);
    return Outcome::Ok();
}
}  // namespace

void AddPacketCommands(CommandTable& table) {
    table["+CGDCONT"] = Context;
    table["+CGATT"] = Attach;
    table["+CGSMS"] = SmsBearer;
    table["+CGCLASS"] = MobileClass;
    table["+CGACT"] = Activation;
}

}  // namespace modemdiag::sim
