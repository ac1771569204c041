// A customer's mailed log read back as a script: each command the modem echoed, in order, with
// the bytes it answered. A modem with echo off echoed nothing: its answers are paired with the
// commands the run sent, in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::sim {

struct ReplayExchange {
    // The command line as echoed, without its CR. Without an echo, the command the run sent at
    // that point; empty for an answer to the settings query, which its commands take in turn.
    std::string command;
    std::string reply;   // the echo and the answer, byte for byte as recorded
    bool echoed = true;  // false: the reply holds the answer alone
};

struct ReplayScript {
    std::vector<ReplayExchange> exchanges;  // the AT Commands Log, then the Modem Settings
    bool echoed = true;                     // false: the log holds no echo at all
    std::string sim_number;                 // "SIM No.:" as logged
    bool csd_tested = false;                // the data call ran ("CSD:" not "Not tested")
    bool gprs_tested = false;
    // The registration options the customer ran with, as the log shows them: polls that asked
    // +CEREG?, and a registration that passed on roaming alone.
    bool lte = false;
    bool roaming_ok = false;
    std::vector<std::string> error_codes;  // in the order raised
    // The reply that ends the settings query was filed only after the log was written, so older
    // logs lack it: a query that ran and raised no 0070 ended on "+CLIP: 1".
    bool query_ended_on_clip = false;
    // The carrier-detect line is not logged either; the codes tell how it stood.
    bool carrier_before_call = false;  // 0051: on before any call
    bool carrier_never_on = false;     // 0056: off even once connected
};

// Reads a log this program wrote. Line ends may have come back from a mail program as LF; the
// log's own lone CRs stay as they are. False with `error` set for any other file.
bool ReadReplayLog(std::string_view file_text, ReplayScript* script, std::string* error);

}  // namespace modemdiag::sim
