/*
 * Reads a test log this program wrote back into its sections. The text first gets its CR LF line
 * ends back when a mail program turned them into LFs, then must begin with a date and time line,
 * and is then cut at a fixed series of section openings, each searched from where the one before
 * ended. The parts between openings fill LogSections; LogField takes labelled values out of a
 * section, and RecordOfLog turns the sections into a RunRecord.
 */
#include "diagnosis/log_sections.h"

#include <cctype>
#include <vector>

namespace modemdiag::diagnosis {

namespace {

// The rule line above and below each section title; the openings are matched byte for byte, so its
// length must be what the log writer uses.
const std::string kDashes(50, '-');

std::string SectionHeader(std::string_view title) {
    // For "Test Result": 50 dashes, CR LF, five blanks, the title, CR LF, 50 dashes, CR LF.
    return kDashes + "\r\n     " + std::string(title) + "\r\n" + kDashes + "\r\n";
}

// A log whose CR LFs became LFs gets them back: each LF was the end of a CR LF.
std::string WithLogLineEnds(std::string_view text) {
    // Only the first LF decides: with a CR before it the whole text is taken as untouched; a text
    // with no LF at all is returned unchanged.
    const std::size_t first_lf = text.find('\n');
    if (first_lf == std::string_view::npos || (first_lf > 0 && text[first_lf - 1] == '\r')) {
        return std::string(text);
    }
    std::string restored;
    // Room for one added CR per eight bytes; a text with more LFs only costs a reallocation.
    restored.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') restored += '\r';
        restored += c;
    }
    return restored;
}

// "yyyy-mm-dd hh:mm:ss" at the very start.
bool StartsWithStamp(std::string_view text) {
    // Each '0' must be a digit and every other character must match exactly, so the stamp line
    // must end with CR LF.
    constexpr std::string_view kShape = "0000-00-00 00:00:00\r\n";
    if (text.size() < kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

}  // namespace

bool ReadLogSections(std::string_view file_text, LogSections* sections, std::string* error) {
    // Line ends are restored first because the stamp check and every opening below require CR LF.
    const std::string text = WithLogLineEnds(file_text);
    const auto refuse = [&](const std::string& why) {
        *error = "not a test log of this program: " + why;
        return false;
    };
    // `refuse` writes `error` and returns false; `sections` is left untouched on every refusal.
    if (!StartsWithStamp(text)) return refuse("it does not start with the date and time");

    struct Cut {
        const char* name;
        std::string opening;  // what ends the part before it
    };
    // Each opening carries the line ends that close the part before it: one CR LF after the stamp,
    // a blank line before every later header.
    const Cut cuts[] = {
        {"Device Information", "\r\n" + SectionHeader("Device Information")},
        {"Test Result", "\r\n\r\n" + SectionHeader("Test Result")},
        {"AT Commands Log", "\r\n\r\n" + SectionHeader("AT Commands Log")},
        {"GPRS Test Result", "\r\n\r\n" + SectionHeader("GPRS Test Result")},
        {"Modem Settings", "\r\n\r\n" + SectionHeader("Modem Settings")},
        {"Error code", "\r\n\r\n" + SectionHeader("Error code")},
        {"End", "\r\n\r\n---------- End ----------"},
    };
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (const Cut& cut : cuts) {
        // Searching from `at` makes the order fixed, and the first report's headers match before a
        // second report's, whose text after "End" is never read.
        const std::size_t found = text.find(cut.opening, at);
        if (found == std::string::npos) {
            return refuse(std::string("the \"") + cut.name + "\" section is missing");
        }
        parts.push_back(text.substr(at, found - at));
        at = found + cut.opening.size();
    }
    // parts[0] is the stamp and parts[2] is Test Result, which must give a non-empty value for
    // both labels.
    if (LogField(parts[2], "CSD:").empty() || LogField(parts[2], "GPRS:").empty()) {
        return refuse("the test results are not all there");
    }
    *sections = {parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
    return true;
}

// The label and a blank may stand anywhere in the section, not only at a line start; an absent
// label and an empty value both give an empty string.
std::string LogField(std::string_view section, std::string_view label) {
    const std::string prefix = std::string(label) + " ";
    const std::size_t at = section.find(prefix);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + prefix.size();
    const std::size_t end = section.find("\r\n", from);
    // With no CR LF after the value, npos as the length takes the rest of the section.
    return std::string(section.substr(from, end == std::string_view::npos ? end : end - from));
}

// Only the AT, settings, GPRS and error code sections and the SIM number are copied; every other
// field of the record keeps its default.
RunRecord RecordOfLog(const LogSections& sections) {
    RunRecord record;
    record.dut_log = sections.at_log;
    record.settings_log = sections.settings_log;
    record.gprs_log = sections.gprs_log;
    record.error_codes = sections.error_codes;
    record.sim_number = LogField(sections.device, "SIM No.:");
    return record;
}

}  // namespace modemdiag::diagnosis
