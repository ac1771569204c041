// A test run as it happened: what each row of the result panel came to and when, the modem's
// identity, the codes, all the modem said as the log holds it, and how the run ended. The engine
// builds it as the run goes; the log is written from it and read back into it; the reports, the
// windows and the diagnosis read it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/event_loop.h"
#include "gprs/gprs_link.h"

namespace modemdiag {

enum class Verdict { kNotTested, kPass, kFail };

// A verdict as the reports and the fleet's database write it: "pass", "fail", "not tested".
inline std::string VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::kPass:
            return "pass";
        case Verdict::kFail:
            return "fail";
        case Verdict::kNotTested:
            break;
    }
    return "not tested";
}

// The rows of the result panel, top to bottom, by their captions without the colon.
inline constexpr std::size_t kResultRows = 9;
inline constexpr std::array<std::string_view, kResultRows> kResultRowNames = {
    "Check Modem", "SIM Detection", "Registration", "Signal Strength", "Short Message",
    "CSD",         "Data transfer", "GPRS",         "Modem Settings"};
// The rows the log's Test Result section lists: all but Modem Settings.
inline constexpr std::size_t kLoggedResultRows = 8;

// One row of the result panel.
struct StepResult {
    Verdict verdict = Verdict::kNotTested;
    std::string code;  // the code its failure raised; empty when none
    // On the loop's clock: when the row's first step was issued, and when its verdict was given.
    std::optional<Millis> started, ended;
};

// Which link a run could not reach.
enum class RunLink { kDut, kCd };

struct RunRecord {
    // What the DUT sent outside and during the settings query, and the dial-up's and pings'
    // outputs: each as the log holds it, with the line that names what a flood left out.
    std::string dut_log, settings_log, gprs_log;
    std::vector<std::string> codes;  // in the order raised

    // The operator's inputs the run used, trimmed as the steps use them.
    std::string sim_number;
    std::string ping_address;
    std::string default_ping_host;
    // With roaming_ok a roaming registration (state 5) passes like the home network; with lte
    // the registration poll also asks "+CEREG?", and a registration in the packet domain counts.
    bool roaming_ok = false;
    bool lte = false;

    // A device that went away during the run, and how many codes had been raised by then: the
    // codes raised after it are blamed on the loss, before anything the modem said.
    struct LostPort {
        std::string port;  // "COM3"
        std::size_t codes_before = 0;
    };
    std::optional<LostPort> dut_lost, cd_lost;
    // "GPS" or "diagnostics" where udev says the DUT's device is such a port of a USB modem,
    // which answers no AT commands; empty otherwise (and for a log read back).
    std::string dut_port_kind;

    std::string apn, user_name;
    bool password_given = false;  // the log shows only that there was one

    // The modem's identity as the steps read it; the signal is the +CSQ value as received.
    std::string imei, firmware, operator_name, signal;

    std::array<StepResult, kResultRows> steps;
    std::vector<JudgedPing> pings;  // each ping of the GPRS test judged, and how it ended

    // How the run ended.
    std::string status;                  // the status line's last text
    bool stopped = false;                // "Stop Test" answered Yes, or a stop signal
    std::optional<RunLink> unreachable;  // the hunt that found no modem: no log then
    struct Log {
        bool written = false;  // the run ended with its log, on the disk or not
        bool saved = false;    // on the disk, whole
        std::string path;      // where it is, or where it was to be
        std::string not_saved_reason;
        LocalTime time;  // the date and time its first line shows
    } log;
};

// The log's path as the result window and the headless run show it: the path, or why there is
// no log at that path.
inline std::string ShownLogPath(const RunRecord::Log& log) {
    return log.saved ? log.path : "Not saved: " + log.path;
}

// Whether the run went through to its end, every row tested passed and no code was raised.
inline bool Passed(const RunRecord& record) {
    if (!record.codes.empty() || record.stopped) return false;
    for (const StepResult& step : record.steps) {
        if (step.verdict == Verdict::kFail) return false;
    }
    // Only the settings query, the last step, ends a run as completed.
    return record.steps[kResultRows - 1].verdict == Verdict::kPass;
}

// A program's exit status for one run: 0 the run completed, every row that was tested passed and
// no code was raised; 1 a log with error codes, a failed row, a stopped run or a log that could
// not be saved; 2 the modem could not be reached (no log).
inline int RunExitStatus(const RunRecord& record) {
    if (!record.log.written) return 2;
    return Passed(record) && record.log.saved ? 0 : 1;
}

}  // namespace modemdiag
