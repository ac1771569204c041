#include "sim/replay.h"

#include <algorithm>
#include <cctype>

#include "diagnosis/exchanges.h"

namespace modemdiag::sim {

namespace {

const std::string kDashes(50, '-');

std::string SectionHeader(std::string_view title) {
    return kDashes + "\r\n     " + std::string(title) + "\r\n" + kDashes + "\r\n";
}

// A log whose CR LFs became LFs gets them back: each LF was the end of a CR LF.
std::string WithLogLineEnds(std::string_view text) {
    const std::size_t first_lf = text.find('\n');
    if (first_lf == std::string_view::npos || (first_lf > 0 && text[first_lf - 1] == '\r')) {
        return std::string(text);
    }
    std::string restored;
    restored.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') restored += '\r';
        restored += c;
    }
    return restored;
}

// "yyyy-mm-dd hh:mm:ss" at the very start.
bool StartsWithStamp(std::string_view text) {
    constexpr std::string_view kShape = "0000-00-00 00:00:00\r\n";
    if (text.size() < kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

// The value after "LABEL " on the line that starts with it, from `from` on.
std::string Field(std::string_view text, std::string_view label) {
    const std::string prefix = std::string(label) + " ";
    const std::size_t at = text.find(prefix);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + prefix.size();
    const std::size_t end = text.find("\r\n", from);
    return std::string(text.substr(from, end == std::string_view::npos ? end : end - from));
}

}  // namespace

bool ReadReplayLog(std::string_view file_text, ReplayScript* script, std::string* error) {
    const std::string text = WithLogLineEnds(file_text);
    const auto refuse = [&](const std::string& why) {
        *error = "not a test log of this program: " + why;
        return false;
    };
    if (!StartsWithStamp(text)) return refuse("it does not start with the date and time");

    struct Cut {
        const char* name;
        std::string opening;  // what ends the part before it
    };
    const Cut cuts[] = {
        {"Device Information", "\r\n" + SectionHeader("Device Information")},
        {"Test Result", "\r\n\r\n" + SectionHeader("Test Result")},
        {"AT Commands Log", "\r\n\r\n" + SectionHeader("AT Commands Log")},
        {"GPRS Test Result", "\r\n\r\n" + SectionHeader("GPRS Test Result")},
        {"Modem Settings", "\r\n\r\n" + SectionHeader("Modem Settings")},
        {"Error code", "\r\n\r\n" + SectionHeader("Error code")},
        {"End", "\r\n\r\n---------- End ----------"},
    };
    // The parts between the headers, in order; two reports in one file: the first is read.
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (const Cut& cut : cuts) {
        const std::size_t found = text.find(cut.opening, at);
        if (found == std::string::npos) {
            return refuse(std::string("the \"") + cut.name + "\" section is missing");
        }
        parts.emplace_back(std::string_view(text).substr(at, found - at));
        at = found + cut.opening.size();
    }
    const std::string_view device = parts[1], results = parts[2], commands = parts[3],
                           settings = parts[5], codes = parts[6];

    ReplayScript read;
    read.sim_number = Field(device, "SIM No.:");
    const std::string csd = Field(results, "CSD:");
    const std::string gprs = Field(results, "GPRS:");
    if (csd.empty() || gprs.empty()) return refuse("the test results are not all there");
    read.csd_tested = csd != "Not tested";
    read.gprs_tested = gprs != "Not tested";
    read.error_codes = diagnosis::Lines(codes);
    const auto raised = [&](const char* code) {
        return std::find(read.error_codes.begin(), read.error_codes.end(), code) !=
               read.error_codes.end();
    };
    read.carrier_before_call = raised("0051");
    read.carrier_never_on = raised("0056");
    read.query_ended_on_clip =
        !settings.empty() && std::find(read.error_codes.begin(), read.error_codes.end(), "0070") ==
                                 read.error_codes.end();

    const std::string received = std::string(commands) + std::string(settings);
    for (const diagnosis::Exchange& exchange : diagnosis::SplitExchanges(received)) {
        // What came before the first echo (noise of the rate probes) answered nothing.
        if (exchange.echo.empty()) continue;
        read.exchanges.push_back({exchange.command, exchange.echo + exchange.answer});
    }
    *script = std::move(read);
    return true;
}

}  // namespace modemdiag::sim
