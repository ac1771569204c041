// The answers of a modem that echoed nothing (echo off), cut at their result codes and paired
// with the program's commands in the order the run's steps send them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/replay.h"

namespace modemdiag::sim {

// One answer as received: what came unasked before it, then its own text up to the end of its
// result line, or to the end of the text when no result came.
struct CutAnswer {
    std::string unasked;  // unsolicited lines and line noise ahead of the answer
    std::string text;
    std::string result;  // the result line without its CR LF; empty when none came
};

// Cuts a received text after each final result line. Unsolicited lines (RING, +CMT: with its
// text, registration reports, a caller's +CLIP:) and line noise ahead of an answer's own text are
// kept apart from it; the blank lines that frame the answer stay with it.
std::vector<CutAnswer> CutAnswers(std::string_view received);

// What the log tells of the commands its run sent besides the received text.
struct LoggedRun {
    std::string number;  // the SIM number typed, which the message command holds
    std::string apn;     // the access point typed, which the GPRS command holds
    bool csd_tested = false;
    bool gprs_tested = false;
    bool data_passed = false;  // the data call passed: its hang-up was answered OK
    bool lte = false;          // the polls asked +CEREG? too, and its state counted
    bool roaming_ok = false;   // roaming passed the registration
};

// The AT Commands Log's answers named by the commands of the run's steps, then the Modem
// Settings' answers with no command: the query's commands take them in turn, whatever the
// query file held. The text that passed the run's last step, filed with the settings once the
// query had begun, is still the run's. Each exchange's reply runs up to the next answer's own
// text, as an echoed exchange's runs up to the next echo: what came unasked goes with it.
std::vector<ReplayExchange> UnechoedExchanges(std::string_view at_log,
                                              std::string_view settings_log, const LoggedRun& run);

// Whether the run's steps send `command` outside the settings query (probes, polls, the message
// and call commands); these never open the query's answers.
bool SentByTheSteps(std::string_view command);

// "AT+COPS?;+CREG?", with or without ";+CEREG?" after it.
bool IsRegistrationPoll(std::string_view command);

// Whether `line` (without its CR LF) is a final result code: OK, ERROR, +CME ERROR: ...
bool IsFinalResult(std::string_view line);

}  // namespace modemdiag::sim
