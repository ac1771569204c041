// The switches that make the simulated modem healthy or faulty, and the one seed behind every
// random choice it makes.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::sim {

// kNotReady: the card is missing or not seated and the modem answers +CPIN: NOT READY instead of
// an error, as Quectel and SIMCom modems do.
enum class SimState { kReady, kPinRequired, kNotInserted, kNotReady };
// What the network answers once the modem has looked for it.
enum class Registration { kHome, kRoaming, kSearching, kDenied };

struct Scenario {
    bool silent = false;  // takes everything, answers nothing, not even the echo
    int rate = 0;         // the modem's line rate; 0 autobauds and accepts any rate
    SimState sim = SimState::kReady;
    std::string pin = "1234";
    Registration registration = Registration::kHome;
    std::string operator_name = "ZolvNet";
    std::string operator_numeric = "00101";
    int signal = 17;                 // +CSQ rssi: 0..31, 99 when it cannot be measured
    int unknown_signal_answers = 0;  // the first answers to AT+CSQ are 99 (not known yet)
    bool csq_without_blank = false;  // "+CSQ:21,99", as several modems write it
    int cmee = 0;                    // error reports at power-on: 1 numbers them (+CME ERROR: 10)
    int creg_mode = 0;               // registration reports at power-on (2: with the cell)
    // Registered in the packet domain only (NB-IoT, LTE-M, LTE with 2G and 3G switched off):
    // +CREG never shows it, +CGREG and +CEREG do, and +COPS names the access technology.
    bool lte_only = false;
    std::string own_number = "0123456789";
    // Powers on with echo off, as with ATE0 stored.
    bool echo_off = false;
    bool split_replies = false;   // replies arrive in random pieces
    bool sms_lost = false;        // the network takes messages and never delivers them
    bool no_clip = false;         // calling-line presentation is not provisioned
    bool garbage_bursts = false;  // line noise between replies
    // Data calls, on a network.
    bool carrier_always_on = false;  // DCD is on even before any call
    bool carrier_never_on = false;   // DCD stays off, even while connected
    bool no_ring = false;            // incoming calls never reach this modem
    bool no_connect = false;         // it rings, but answering finds no carrier
    bool data_lost = false;          // what it sends into a call never reaches the far end
    bool escape_ignored = false;     // "+++" is only data: no return to command mode
    bool hangup_ignored = false;     // ATH keeps the call and gets no answer
    std::uint32_t seed = 1;
    std::chrono::milliseconds latency{30};        // from a command's CR to its reply
    std::chrono::milliseconds sms_delay{4000};    // from Ctrl-Z to the message coming back
    std::chrono::milliseconds search_time{2000};  // from AT+COPS=0 to a registration
    std::time_t clock_start = 1211380207;         // what the modem's clock read at power-on
    std::string maker = "Zolv";                   // another maker's modem answers with its own name
    int stored_messages = 0;  // received messages kept on the SIM, listed by AT+CMGL
    // Settings a modem may have been left with: rings before it answers a call by itself (S0),
    // the SMS service centre it holds (+CSCA), and its serial number (+CGSN, ATI4), which each
    // modem of a simulated line has its own.
    int auto_answer_rings = 0;
    std::string service_centre = "+15550100000";
    std::string imei = "356938035643809";
};

// Switches a fault on by its command-line name; false for a name it does not know.
bool SetFault(Scenario& scenario, std::string_view name);
// The names SetFault knows, for the program's usage text.
std::vector<std::string> FaultNames();

}  // namespace modemdiag::sim
