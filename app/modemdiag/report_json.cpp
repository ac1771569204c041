// The run as one JSON document, in the shape docs/run-report.schema.json describes.
#include <nlohmann/json.hpp>

#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

namespace {

using json = nlohmann::ordered_json;

// Maps an empty optional to JSON null and a set one to its number, so a field that was never read
// still appears in the document.
json OrNull(const std::optional<int>& value) { return value ? json(*value) : json(nullptr); }

json DiagnosisJson(const diagnosis::Diagnosis& d) {
    return {{"code", d.code}, {"cause", d.cause}, {"action", d.action}};
}

// The exit status of a ping that ended by itself, or the signal that ended it; both null for
// one still running when judged or never sent.
json PingJson(const JudgedPing& ping) {
    // A ping that exited by itself has `exited` true, so its number goes to exit_status and signal
    // is null; one ended by signal 9 gives exit_status null and signal 9. A missing `exit` nulls
    // both.
    const auto number = [&](bool exited) {
        return ping.exit && ping.exit->exited == exited ? json(ping.exit->number) : json(nullptr);
    };
    return {{"address", ping.address}, {"exit_status", number(true)}, {"signal", number(false)}};
}

// Any value the cases above do not return for, kUnechoed included, falls out of the switch and is
// named "unechoed".
const char* KindName(profile::DifferenceKind kind) {
    switch (kind) {
        case profile::DifferenceKind::kDiffers:
            return "differs";
        case profile::DifferenceKind::kMissing:
            return "missing";
        case profile::DifferenceKind::kExtra:
            return "extra";
        case profile::DifferenceKind::kUnechoed:
            break;
    }
    return "unechoed";
}

// The differences are always an array, empty when the check found none; "passed" is the negation
// of profile::Failed, not a test of whether that array is empty.
json SettingsCheckJson(const profile::SettingsCheck& check) {
    json differences = json::array();
    for (const profile::Difference& d : check.differences) {
        differences.push_back({{"kind", KindName(d.kind)},
                               {"command", d.command},
                               {"expected", d.expected},
                               {"got", d.got},
                               {"explanation", d.explanation}});
    }
    return {{"profile", check.profile},
            {"compared", check.compared},
            {"passed", !profile::Failed(check)},
            {"differences", differences}};
}

}  // namespace

// Steps, diagnoses and pings are always arrays, possibly empty; a step's empty code and a missing
// diagnosis or duration become null rather than being left out.
std::string JsonReport(const RunReport& report) {
    json steps = json::array();
    for (const StepReport& step : report.steps) {
        steps.push_back(
            {{"name", step.name},
             {"verdict", step.verdict},
             {"code", step.code.empty() ? json(nullptr) : json(step.code)},
             {"diagnosis", step.diagnosis ? DiagnosisJson(*step.diagnosis) : json(nullptr)},
             {"duration_ms", step.duration_ms ? json(*step.duration_ms) : json(nullptr)}});
    }
    json diagnoses = json::array();
    for (const diagnosis::Diagnosis& d : report.diagnoses) diagnoses.push_back(DiagnosisJson(d));
    json pings = json::array();
    for (const JudgedPing& ping : report.pings) pings.push_back(PingJson(ping));
    const auto port = [](const PortReport& p) {
        return json{{"port", p.port}, {"device", p.device}};
    };
    // A DUT of a line says its port right after the program's name.
    json document = {{"program", "modemdiag"}};
    if (!report.line_port.empty()) document["port"] = report.line_port;
    const json rest = {
        {"version", report.version},
        {"started", report.started},
        {"ended", report.ended},
        {"dut", port(report.dut)},
        {"cd", report.cd ? port(*report.cd) : json(nullptr)},
        {"identity",
         {{"imei", report.imei},
          {"firmware", report.firmware},
          {"operator", report.operator_name},
          {"signal", OrNull(report.signal)},
          {"signal_dbm", OrNull(report.signal_dbm)}}},
        {"steps", steps},
        {"error_codes", report.error_codes},
        {"diagnoses", diagnoses},
        {"pings", pings},
        {"status", report.status},
        {"log", report.log_path.empty() ? json(nullptr) : json(report.log_path)},
        {"settings_check",
         report.settings_check ? SettingsCheckJson(*report.settings_check) : json(nullptr)},
        {"exit_status", report.exit_status},
    };
    // Copying `rest` key by key appends its fields after "program" and "port", in the order they
    // are listed above.
    for (const auto& [key, value] : rest.items()) document[key] = value;
    // Texts come from the modem: bytes that are not UTF-8 become U+FFFD instead of failing.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace modemdiag::app
