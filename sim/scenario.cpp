/*
 * Maps each fault's command-line name to a function that sets fields of a Scenario. SetFault looks
 * a name up and applies its function to the scenario it is given, so several faults can be
 * switched on in turn. A fault that sets a field another fault already set overwrites it, as
 * no-sim does to sim-pin's SIM state. FaultNames lists the same table.
 */
#include "sim/scenario.h"

#include <functional>
#include <map>

namespace modemdiag::sim {

namespace {
using Switch = std::function<void(Scenario&)>;

// Built once, on the first call. The transparent comparator lets SetFault look a string_view up
// without making a string.
const std::map<std::string, Switch, std::less<>>& Faults() {
    static const std::map<std::string, Switch, std::less<>> faults = {
        {"silent", [](Scenario& s) { s.silent = true; }},
        {"echo-off", [](Scenario& s) { s.echo_off = true; }},
        {"sim-pin", [](Scenario& s) { s.sim = SimState::kPinRequired; }},
        {"no-sim", [](Scenario& s) { s.sim = SimState::kNotInserted; }},
        {"no-sim-cme",
         [](Scenario& s) {
             // This fault sets two fields: the missing card, plus numbered error reports (cmee 1)
             // in place of the default 0.
             s.sim = SimState::kNotInserted;
             s.cmee = 1;
         }},
        {"sim-not-ready", [](Scenario& s) { s.sim = SimState::kNotReady; }},
        {"roaming", [](Scenario& s) { s.registration = Registration::kRoaming; }},
        {"searching", [](Scenario& s) { s.registration = Registration::kSearching; }},
        {"denied", [](Scenario& s) { s.registration = Registration::kDenied; }},
        {"weak-signal", [](Scenario& s) { s.signal = 8; }},
        {"no-signal", [](Scenario& s) { s.signal = 99; }},
        {"signal-late", [](Scenario& s) { s.unknown_signal_answers = 3; }},
        {"csq-no-blank", [](Scenario& s) { s.csq_without_blank = true; }},
        {"creg-mode-2", [](Scenario& s) { s.creg_mode = 2; }},
        {"lte-only", [](Scenario& s) { s.lte_only = true; }},
        {"split-replies", [](Scenario& s) { s.split_replies = true; }},
        {"sms-lost", [](Scenario& s) { s.sms_lost = true; }},
        {"no-clip", [](Scenario& s) { s.no_clip = true; }},
        {"auto-answer", [](Scenario& s) { s.auto_answer_rings = 1; }},
        {"other-smsc", [](Scenario& s) { s.service_centre = "+447785016005"; }},
        {"foreign-maker", [](Scenario& s) { s.maker = "Acme"; }},
        {"garbage-bursts", [](Scenario& s) { s.garbage_bursts = true; }},
        {"carrier-always-on", [](Scenario& s) { s.carrier_always_on = true; }},
        {"carrier-never-on", [](Scenario& s) { s.carrier_never_on = true; }},
        {"no-ring", [](Scenario& s) { s.no_ring = true; }},
        {"no-connect", [](Scenario& s) { s.no_connect = true; }},
        {"data-lost", [](Scenario& s) { s.data_lost = true; }},
        {"escape-ignored", [](Scenario& s) { s.escape_ignored = true; }},
        {"hangup-ignored", [](Scenario& s) { s.hangup_ignored = true; }},
    };
    return faults;
}
}  // namespace

bool SetFault(Scenario& scenario, std::string_view name) {
    const auto it = Faults().find(name);
    // An unknown name leaves the scenario untouched.
    if (it == Faults().end()) return false;
    it->second(scenario);
    return true;
}

std::vector<std::string> FaultNames() {
    std::vector<std::string> names;
    // std::map keeps its keys sorted, so the names come out in alphabetical order, not in the
    // order the table lists them.
    for (const auto& [name, unused] : Faults()) names.push_back(name);
    return names;
}

}  // namespace modemdiag::sim
