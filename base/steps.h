// The steps of a run, one row each in the order of the chain: what is sent, what is awaited, how
// long it may take, what its failure is called and where its result shows. Plain data, fixed at
// compile time; the engine binds the pairs and the panel's controls to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace modemdiag {

// The pair of a step (TestRun's StepState of that name): it says whether the step waits.
enum class StepPair : std::uint8_t {
    kNone,  // judged by its own timers
    kBR,
    kBR1,
    kAT,
    kSIM,
    kReg,
    kCSQ,
    kSMS,
    kCsdRing,
    kCsdConnect,
    kData,
    k3Plus,
    kHangup,
    kSet,
    kUDSet,
};

// The rows of the result panel, top to bottom: each a caption, a bar and a result label.
enum class Panel : std::uint8_t {
    kCheckModem,
    kSimDetection,
    kRegistration,
    kSignalStrength,
    kShortMessage,
    kCsd,
    kDataTransfer,
    kGprs,
    kModemSettings,
    kNone,  // the step belongs to no row
};
inline constexpr std::size_t kPanelRows = 9;

// What the progress timer does while the step is the current one.
enum class Progress : std::uint8_t {
    kNothing,
    kAdvance,  // the panel's bar moves on by one; a poll goes to the DUT each time it moves
    kRepeat,   // no bar moves; the poll goes to each port that is open
};

// What a time-out of the step leads to.
enum class Then : std::uint8_t {
    kNoTimeOut,
    kProbeAgain,  // the probe is issued again, at the next line rate
    kRunEnds,     // the failure is marked and the log written
    kRunGoesOn,   // the failure is marked and the chain goes on as after a pass
};

struct StepRow {
    std::string_view key;  // "bReg"
    StepPair pair = StepPair::kNone;
    // The status line while it runs; kNumberMark stands for the SIM number typed.
    std::string_view status;
    std::string_view command;     // to the DUT when issued, terminator included
    std::string_view cd_command;  // to the CD after it, when the CD's port is open
    int time_out_ms = 0;          // tmrTimeOut's interval; 0: other timers judge it
    Then then = Then::kNoTimeOut;
    std::string_view awaited;  // the reply that passes it
    std::string_view anchor;   // where the fields it cuts begin: the buffer keeps it once it came
    std::array<std::string_view, 3> codes{};  // what its failures raise; a time-out the first
    Panel panel = Panel::kNone;
    Progress progress = Progress::kNothing;
    std::string_view poll;  // what the progress timer sends
    // In the row of the step whose time its panel's bar measures: the bar's maximum and the
    // panel row's name, as the window, the report and the guide call it.
    float bar_max = 0;
    std::string_view name;
};

inline constexpr std::string_view kNumberMark = "<number>";

inline constexpr std::array<StepRow, 18> kSteps = {{
    {.key = "bBR",
     .pair = StepPair::kBR,
     .status = "Connecting UDT ...",
     .time_out_ms = 1500,
     .then = Then::kProbeAgain,
     .awaited = "OK",
     .panel = Panel::kCheckModem},
    {.key = "bBR1",
     .pair = StepPair::kBR1,
     .status = "Connecting CD ...",
     .time_out_ms = 1500,
     .then = Then::kProbeAgain,
     .awaited = "OK",
     .panel = Panel::kCheckModem},
    {.key = "bAT",
     .pair = StepPair::kAT,
     .status = "Checking communication between PC and modem ...",
     .command = "AT+CGMI;+CGMM;+CGMR;+CGSN\r",
     .time_out_ms = 3000,
     .then = Then::kRunEnds,
     .awaited = "Zolv",  // the maker's name, with OK
     .anchor = "KL-510",
     .codes = {"0010"},
     .panel = Panel::kCheckModem,
     .progress = Progress::kAdvance,
     .bar_max = 3,
     .name = "Check Modem"},
    {.key = "bSIM",
     .pair = StepPair::kSIM,
     .status = "Checking SIM Card ...",
     .command = "AT+CPIN?\r",
     .time_out_ms = 5000,
     .then = Then::kRunEnds,
     // The whole reply: "+CPIN: NOT READY" is what a modem without its SIM card answers.
     .awaited = "+CPIN: READY",
     .codes = {"0020"},
     .panel = Panel::kSimDetection,
     .progress = Progress::kAdvance,
     .poll = "AT+CPIN?\r",
     .bar_max = 5,
     .name = "SIM Detection"},
    {.key = "bReg",
     .pair = StepPair::kReg,
     .status = "Searching and registering to network ...",
     .command = "AT+COPS=0,0\r",
     .cd_command = "AT+COPS=0\r",
     .time_out_ms = 30000,
     .then = Then::kRunEnds,
     .anchor = "+COPS: 0,0,\"",  // the operator's name follows; the state is read in any mode
     .codes = {"0031"},
     .panel = Panel::kRegistration,
     .progress = Progress::kAdvance,
     .bar_max = 30,
     .name = "Registration"},
    {.key = "bCSQ",
     .pair = StepPair::kCSQ,
     .status = "Checking signal strength ...",
     .time_out_ms = 10000,
     .then = Then::kRunEnds,
     .anchor = "+CSQ:",
     .codes = {"0032"},
     .panel = Panel::kSignalStrength,
     .progress = Progress::kAdvance,
     .poll = "AT+CSQ\r",  // the only place the signal is asked
     .bar_max = 10,
     .name = "Signal Strength"},
    {.key = "bSMS",
     .pair = StepPair::kSMS,
     .status = "Sending SMS to <number> ...",
     .command = "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0\r",  // then the number, then the message
     .time_out_ms = 30000,
     .then = Then::kRunGoesOn,
     .awaited = "Zolv test message",
     .anchor = "+CMT:",
     .codes = {"0040"},
     .panel = Panel::kShortMessage,
     .progress = Progress::kAdvance,
     .bar_max = 30,
     .name = "Short Message"},
    {.key = "bDCD",
     .status = "Checking DCD status ...",
     .command = "AT&C1&D1\r",
     .cd_command = "AT&C1&D1\r",
     .codes = {"0051"},
     .panel = Panel::kCsd},
    {.key = "bCSD",
     .pair = StepPair::kCsdConnect,  // and CsdRing, which chooses the time-out's code
     .status = "Connecting to <number> ...",
     .time_out_ms = 50000,
     .then = Then::kRunGoesOn,
     .awaited = "CONNECT",               // after "RING", which the DUT answers
     .codes = {"0052", "0053", "0056"},  // no ring; a ring but no call; no carrier in the call
     .panel = Panel::kCsd,
     .progress = Progress::kAdvance,
     .bar_max = 50,
     .name = "CSD"},
    {.key = "bData",
     .pair = StepPair::kData,
     .status = "Sending data ...",
     .command = "Testing",
     .time_out_ms = 15000,
     .then = Then::kRunGoesOn,
     .awaited = "Testing",
     .codes = {"0055"},
     .panel = Panel::kDataTransfer,
     .progress = Progress::kAdvance,
     .bar_max = 15,
     .name = "Data transfer"},
    {.key = "b3Plus",
     .pair = StepPair::k3Plus,
     .status = "Sending +++ ...",
     .command = "+++",
     .cd_command = "+++",
     .time_out_ms = 15000,
     .then = Then::kRunGoesOn,  // its label fails without a code of its own
     .awaited = "OK",
     .panel = Panel::kDataTransfer},
    {.key = "bHangup",
     .pair = StepPair::kHangup,
     .status = "Hanging up ...",
     .command = "ATH\r",
     .cd_command = "ATH\r",
     .time_out_ms = 15000,
     .then = Then::kRunGoesOn,  // its label fails without a code of its own
     .awaited = "OK",
     .panel = Panel::kDataTransfer,
     .progress = Progress::kRepeat,
     .poll = "ATH\r"},
    {.key = "bGPRS",
     .status = "Connecting GPRS ...",
     .panel = Panel::kGprs,
     .progress = Progress::kAdvance,
     .bar_max = 50,  // its own timers bound it
     .name = "GPRS"},
    {.key = "bGPRSDialup",
     .codes = {"0061"},
     .panel = Panel::kGprs,
     .progress = Progress::kAdvance},
    {.key = "bPing",
     .codes = {"0062", "0063"},  // no answer at all; only the default host answered
     .panel = Panel::kGprs,
     .progress = Progress::kAdvance},
    {.key = "bGPRSHangup", .panel = Panel::kGprs},
    {.key = "bSet",
     .pair = StepPair::kSet,
     .status = "Query Device Settings ...",
     .time_out_ms = 30000,
     .then = Then::kRunEnds,
     .awaited = "+CLIP: 1",
     .codes = {"0070"},
     .panel = Panel::kModemSettings,
     .progress = Progress::kAdvance,
     .bar_max = 30,
     .name = "Modem Settings"},
    {.key = "bUDSet",
     .pair = StepPair::kUDSet,
     .status = "Configuring device ...",
     .awaited = "OK"},
}};

// Where a key's row stands in the table; the table's size for any other text. Found by index,
// not by pointer: a sanitised build cannot compare a pointer with null at compile time.
constexpr std::size_t RowIndexOf(std::string_view key) {
    std::size_t index = 0;
    while (index < kSteps.size() && kSteps[index].key != key) ++index;
    return index;
}

// The row of a key; null for any other text, which RunStep only records.
constexpr const StepRow* FindStep(std::string_view key) {
    const std::size_t index = RowIndexOf(key);
    return index < kSteps.size() ? &kSteps[index] : nullptr;
}

// The row of a key known when the program is built: a key that is not in the table does not
// compile.
consteval const StepRow& Step(std::string_view key) {
    const std::size_t index = RowIndexOf(key);
    if (index == kSteps.size()) throw "not a step key";
    return kSteps[index];
}

// Calls body(row) for every row in order, unrolled when the program is built, so that each
// row's fields are constants there: for the checks that run on every receive event.
template <typename Body>
constexpr void ForEachStep(Body&& body) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (body(kSteps[I]), ...); }
    (std::make_index_sequence<kSteps.size()>());
}

// Where a row stands in the table; the same number for a key known when the program is built.
constexpr std::size_t IndexOf(const StepRow& step) {
    return static_cast<std::size_t>(&step - kSteps.data());
}
consteval std::size_t IndexOf(std::string_view key) {
    const std::size_t index = RowIndexOf(key);
    if (index == kSteps.size()) throw "not a step key";
    return index;
}

// The row of the step whose failure raises `code`; null for a code that no step raises.
constexpr const StepRow* StepRaising(std::string_view code) {
    for (const StepRow& step : kSteps) {
        for (std::string_view raised : step.codes) {
            if (!raised.empty() && raised == code) return &step;
        }
    }
    return nullptr;
}

// The row that names a panel row and holds its bar's maximum.
constexpr const StepRow& PanelOwner(Panel panel) {
    for (const StepRow& step : kSteps) {
        if (step.panel == panel && !step.name.empty()) return step;
    }
    return kSteps.front();  // never reached: every panel row has its owner (checked below)
}

constexpr std::size_t PanelIndex(Panel panel) { return static_cast<std::size_t>(panel); }

// Each panel row's bar maximum, top to bottom.
inline constexpr std::array<float, kPanelRows> kBarMaxima = [] {
    std::array<float, kPanelRows> maxima{};
    for (std::size_t row = 0; row < kPanelRows; ++row) {
        maxima[row] = PanelOwner(static_cast<Panel>(row)).bar_max;
    }
    return maxima;
}();

// How long the step waits for its reply, in whole seconds, as the operator is told it.
constexpr int TimeOutSeconds(const StepRow& step) { return step.time_out_ms / 1000; }

// The step's command line as the log's echo shows it: without its CR.
constexpr std::string_view CommandLine(const StepRow& step) {
    std::string_view line = step.command;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

namespace steps_checks {

constexpr bool KeysDiffer() {
    for (const StepRow& step : kSteps) {
        if (FindStep(step.key) != &step) return false;
    }
    return true;
}

// One row names each panel row and gives its bar a maximum; no other row does either.
constexpr bool EachPanelRowHasOneOwner() {
    for (std::size_t row = 0; row < kPanelRows; ++row) {
        int owners = 0;
        for (const StepRow& step : kSteps) {
            const bool owner = !step.name.empty() || step.bar_max > 0;
            if (!owner) continue;
            if (step.name.empty() || step.bar_max <= 0) return false;
            if (PanelIndex(step.panel) == row) ++owners;
        }
        if (owners != 1) return false;
    }
    return true;
}

// A step the time-out guards has a pair to be found waiting in, and says what its time-out does.
constexpr bool TimeOutsAreComplete() {
    for (const StepRow& step : kSteps) {
        const bool guarded = step.time_out_ms > 0;
        if (guarded != (step.then != Then::kNoTimeOut)) return false;
        if (guarded && step.pair == StepPair::kNone) return false;
        if (step.then == Then::kRunEnds && step.codes[0].empty()) return false;
        if (guarded && step.then != Then::kProbeAgain && step.panel == Panel::kNone) return false;
    }
    return true;
}

static_assert(KeysDiffer());
static_assert(EachPanelRowHasOneOwner());
static_assert(TimeOutsAreComplete());

}  // namespace steps_checks

}  // namespace modemdiag
