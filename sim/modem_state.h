// Everything the simulated modem remembers between commands.
#pragma once

#include <map>
#include <string>

#include "sim/scenario.h"

namespace modemdiag::sim {

// The settings that ATZ, AT&F and AT&W move between the active and the stored profile.
struct Profile {
    bool echo = true;
    bool verbose = true;
    bool quiet = false;
    int cmee = 0;
    int clip = 1;       // calling-line presentation shown on an incoming call
    int dcd_mode = 1;   // &C
    int dtr_mode = 2;   // &D
    int flow_mode = 3;  // &K: RTS/CTS
    int creg_mode = 0;
    int cgreg_mode = 0;
    int cereg_mode = 0;
    int cmgf = 0;
    int cnmi[5] = {0, 0, 0, 0, 0};
    int s0 = 0;  // rings before the modem answers by itself
};

// A circuit-switched registration state as +CREG and +CGREG number it.
enum RegStat {
    kNotRegistered = 0,
    kRegHome = 1,
    kRegSearching = 2,
    kRegDenied = 3,
    kRegRoaming = 5
};

// A card that is missing or not seated, whichever way the modem reports it.
inline bool SimAbsent(SimState sim) {
    return sim == SimState::kNotInserted || sim == SimState::kNotReady;
}

struct PdpContext {
    std::string type = "IP";
    std::string apn;
};

struct ModemState {
    Profile active;
    Profile stored;
    int rate = 0;  // +IPR; 0 autobauds
    SimState sim = SimState::kReady;
    int reg_stat = kNotRegistered;
    int cops_mode = 0;
    int cops_format = 0;
    bool attached = true;  // +CGATT
    int cgsms = 1;
    std::string cgclass = "B";
    std::string csca = "+15550100000";
    int csca_type = 145;
    std::string cscs = "GSM";
    std::map<int, PdpContext> contexts;
    int next_message_reference = 1;
    int cfun = 1;
    int crc = 0;                     // extended ring reports
    int cusd = 0;                    // network-initiated USSD shown
    std::string last_line;           // for A/
    int unknown_signal_answers = 0;  // answers to AT+CSQ still to be 99
};

}  // namespace modemdiag::sim
