/*
 * Turns the text of a logged run into a ReplayScript. The log's sections give the SIM number,
 * which tests ran, the error codes and the registration options. Each echoed command in the AT log
 * and the settings log is then paired with the bytes that followed it. When no exchange has an
 * echo, the pairs come from UnechoedExchanges, given the run's settings read from the same log.
 */
#include "sim/replay.h"

#include <algorithm>

#include "diagnosis/exchanges.h"
#include "diagnosis/registration_reports.h"
#include "runs/log_format.h"
#include "sim/replay_unechoed.h"

namespace modemdiag::sim {

bool ReadReplayLog(std::string_view file_text, ReplayScript* script, std::string* error) {
    LogSections sections;
    if (!ReadLogSections(file_text, &sections, error)) return false;

    ReplayScript read;
    read.sim_number = LogField(sections.device, "SIM No.:");
    read.csd_tested = LogField(sections.results, "CSD:") != "Not tested";
    read.gprs_tested = LogField(sections.results, "GPRS:") != "Not tested";
    read.error_codes = diagnosis::Lines(sections.error_codes);
    const std::string_view at_log = sections.at_log;
    read.lte = at_log.find("+CREG?;+CEREG?") != std::string_view::npos;
    bool home_seen = false;
    bool roaming_seen = false;
    for (const std::string_view prefix : {"+CREG:", "+CEREG:"}) {
        diagnosis::ForEachRegistrationReport(
            at_log, prefix, [&](const diagnosis::RegistrationState& report) {
                home_seen = home_seen || (report.answer && report.state == diagnosis::kRegHome);
                roaming_seen =
                    roaming_seen || (report.answer && report.state == diagnosis::kRegRoaming);
            });
    }
    // A pass counts as roaming-only when some answer showed roaming and none showed home: a single
    // home answer clears it.
    read.roaming_ok =
        LogField(sections.results, "Registration:") == "Pass" && roaming_seen && !home_seen;
    const auto raised = [&](const char* code) {
        return std::find(read.error_codes.begin(), read.error_codes.end(), code) !=
               read.error_codes.end();
    };
    read.carrier_before_call = raised("0051");
    read.carrier_never_on = raised("0056");
    // True only when the settings query ran, its log section being non-empty, and code 0070 was
    // not raised.
    read.query_ended_on_clip = !sections.settings_log.empty() && !raised("0070");

    // Both logs are scanned as one text, so exchanges keep the order AT log, then settings log.
    const std::string received = sections.at_log + sections.settings_log;
    diagnosis::ForEachExchange(received, [&](const diagnosis::Exchange& exchange) {
        // What came before the first echo (noise of the rate probes) answered nothing.
        if (exchange.echo.empty()) return;
        read.exchanges.push_back(
            {std::string(exchange.command), std::string(exchange.echo).append(exchange.answer)});
    });
    // An empty list means no line carried an echo, so the whole log is treated as echo off.
    if (read.exchanges.empty()) {
        read.echoed = false;
        // Without echoes the poll's form shows in its answers alone.
        read.lte = at_log.find("+CEREG:") != std::string_view::npos;
        const LoggedRun run{read.sim_number,
                            LogField(sections.device, "APN:"),
                            read.csd_tested,
                            read.gprs_tested,
                            LogField(sections.results, "Data transfer:") == "Pass",
                            read.lte,
                            read.roaming_ok};
        read.exchanges = UnechoedExchanges(sections.at_log, sections.settings_log, run);
    }
    *script = std::move(read);
    return true;
}

}  // namespace modemdiag::sim
