// A customer's mailed log read back as a script: each command the modem echoed, in order, with
// the bytes it answered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::sim {

struct ReplayExchange {
    std::string command;  // the command line as echoed, without its CR
    std::string reply;    // the echo and the answer, byte for byte as recorded
};

struct ReplayScript {
    std::vector<ReplayExchange> exchanges;  // the AT Commands Log, then the Modem Settings
    std::string sim_number;                 // "SIM No.:" as logged
    bool csd_tested = false;                // the data call ran ("CSD:" not "Not tested")
    bool gprs_tested = false;
    std::vector<std::string> error_codes;  // in the order raised
    // The reply that ends the settings query is filed only after the log is written, so no log
    // holds it: a query that ran and raised no 0070 ended on "+CLIP: 1".
    bool query_ended_on_clip = false;
    // The carrier-detect line is not logged either; the codes tell how it stood.
    bool carrier_before_call = false;  // 0051: on before any call
    bool carrier_never_on = false;     // 0056: off even once connected
};

// Reads a log this program wrote. Line ends may have come back from a mail program as LF; the
// log's own lone CRs stay as they are. False with `error` set for any other file.
bool ReadReplayLog(std::string_view file_text, ReplayScript* script, std::string* error);

}  // namespace modemdiag::sim
