/*
 * Reads the operator's DUT arguments and numbers file, and finds a port's SIM number. ParseLineDut
 * splits a --port value at '=' and ','; ReadNumbers walks the text line by line through Trimmed
 * and Field; NumberOf searches the entries ReadNumbers filled.
 */
#include "app/headless/line_ports.h"

#include <algorithm>

namespace modemdiag::app {

namespace {

// Strips spaces and tabs at both ends and a trailing CR too, so a file with CRLF line ends reads
// like one with LF.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A field of a CSV line, without its quotes.
std::string Field(std::string_view text) {
    text = Trimmed(text);
    // Only a field quoted at both ends loses its quotes: "COM3" in quotes gives COM3, while a
    // field with only an opening quote stays as it is.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

}  // namespace

bool IsSimNumber(std::string_view number) {
    // One leading '+' is allowed; the rest must be 1 to 20 digits, so "+" alone or an empty text
    // is refused.
    if (number.starts_with('+')) number.remove_prefix(1);
    return !number.empty() && number.size() <= 20 &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseLineDut(std::string_view text, LineDut* dut, std::string* error) {
    const auto equals = text.find('=');
    dut->port = std::string(text.substr(0, equals));
    if (dut->port.empty()) {
        *error = "--port " + std::string(text) + ": no port before the '='";
        return false;
    }
    if (equals == std::string_view::npos) return true;
    std::string_view rest = text.substr(equals + 1);
    const auto comma = rest.find(',');
    dut->number = std::string(rest.substr(0, comma));
    if (!IsSimNumber(dut->number)) {
        *error = "--port " + std::string(text) + ": \"" + dut->number +
                 "\" is not a SIM number (digits, an optional leading +)";
        return false;
    }
    if (comma == std::string_view::npos) return true;
    rest = rest.substr(comma + 1);
    // "cd=COM4" gives cd COM4; "cd=" alone, or any other text after the comma, is refused.
    if (!rest.starts_with("cd=") || rest.size() == 3) {
        *error = "--port " + std::string(text) + ": after the number only cd=PORT may follow";
        return false;
    }
    dut->cd = std::string(rest.substr(3));
    return true;
}

bool ReadNumbers(std::string_view text, std::vector<NumberEntry>* entries, std::string* error) {
    int line_number = 0;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        if (line.empty() || line.starts_with('#')) continue;
        // Only the first line that is neither blank nor a comment may be a header: with no SIM
        // number it is skipped, as "port,number" is; a later line with a bad number is an error.
        const bool header = first;
        first = false;
        const auto comma = line.find(',');
        const std::string port = Field(line.substr(0, comma));
        const std::string number =
            comma == std::string_view::npos ? std::string() : Field(line.substr(comma + 1));
        if (header && !IsSimNumber(number)) continue;
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (port.empty() || comma == std::string_view::npos) {
            *error = where + "expected PORT,NUMBER";
            return false;
        }
        // Field kept everything after the first comma, so a third field shows up here as a comma
        // inside the number.
        if (number.find(',') != std::string::npos) {
            *error = where + "more than two fields";
            return false;
        }
        if (!IsSimNumber(number)) {
            *error = where + "\"" + number + "\" is not a SIM number";
            return false;
        }
        // The check compares names as written, so two names for one device both pass here.
        for (const NumberEntry& earlier : *entries) {
            if (earlier.port == port) {
                *error = where + port + " has a number already";
                return false;
            }
        }
        entries->push_back({port, number});
    }
    return true;
}

std::string NumberOf(
    const std::vector<NumberEntry>& entries, const std::string& port,
    const std::function<bool(const std::string&, const std::string&)>& same_device) {
    // An exact match wins over a same-device match, even when an earlier entry names the same
    // device.
    for (const NumberEntry& entry : entries) {
        if (entry.port == port) return entry.number;
    }
    for (const NumberEntry& entry : entries) {
        if (same_device(entry.port, port)) return entry.number;
    }
    return {};
}

}  // namespace modemdiag::app
