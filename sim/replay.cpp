#include "sim/replay.h"

#include <algorithm>

#include "diagnosis/exchanges.h"
#include "diagnosis/log_sections.h"

namespace modemdiag::sim {

bool ReadReplayLog(std::string_view file_text, ReplayScript* script, std::string* error) {
    diagnosis::LogSections sections;
    if (!diagnosis::ReadLogSections(file_text, &sections, error)) return false;

    ReplayScript read;
    read.sim_number = diagnosis::LogField(sections.device, "SIM No.:");
    read.csd_tested = diagnosis::LogField(sections.results, "CSD:") != "Not tested";
    read.gprs_tested = diagnosis::LogField(sections.results, "GPRS:") != "Not tested";
    read.error_codes = diagnosis::Lines(sections.error_codes);
    const auto raised = [&](const char* code) {
        return std::find(read.error_codes.begin(), read.error_codes.end(), code) !=
               read.error_codes.end();
    };
    read.carrier_before_call = raised("0051");
    read.carrier_never_on = raised("0056");
    read.query_ended_on_clip = !sections.settings_log.empty() && !raised("0070");

    const std::string received = sections.at_log + sections.settings_log;
    diagnosis::ForEachExchange(received, [&](const diagnosis::Exchange& exchange) {
        // What came before the first echo (noise of the rate probes) answered nothing.
        if (exchange.echo.empty()) return;
        read.exchanges.push_back(
            {std::string(exchange.command), std::string(exchange.echo).append(exchange.answer)});
    });
    *script = std::move(read);
    return true;
}

}  // namespace modemdiag::sim
