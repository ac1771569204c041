/*
 * Turns a run's record into the test log's text and reads such a text back into sections and then
 * into a record. LogText writes the stamp line and then each section under a header made by
 * AppendSectionHeader. ReadLogSections cuts the text at those same headers, with the blank lines
 * LogText puts before them, so the writer and the reader must change together. RecordOfLog pulls
 * each value out by its label with LogField. ReadLog chains the reading steps.
 */
#include "runs/log_format.h"

#include <cctype>
#include <utility>
#include <vector>

namespace modemdiag {

namespace {

// Both the written headers and the cut strings the reader searches for are built from this, so its
// width must match on both sides.
const std::string kDashes(50, '-');
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEnd = "---------- End ----------";

// The device information's labels, as the main window captions them.
constexpr std::string_view kImei = "IMEI No.:", kFirmware = "FW.Ver:", kOperator = "Operator:",
                           kSignal = "Signal:", kSimNumber = "SIM No.:", kApn = "APN:",
                           kUserName = "User Name:", kPassword = "Password:";

// A row's caption as the window shows it: "Check Modem:".
std::string RowCaption(std::size_t row) { return std::string(kResultRowNames[row]) + ":"; }

void AppendSectionHeader(std::string& text, std::string_view title) {
    // A header is three lines: dashes, five spaces and the title, then dashes again, each ending
    // in CR LF.
    text.append(kDashes).append("\r\n     ").append(title).append("\r\n");
    text.append(kDashes).append("\r\n");
}

std::string SectionHeader(std::string_view title) {
    std::string header;
    AppendSectionHeader(header, title);
    return header;
}

// "%02d" of a clock field, without a format string to parse on every call.
void AppendTwoDigits(std::string& text, int value) {
    // A value outside 0..99 is written in full rather than cut, so 123 gives "123" and -5 gives
    // "-5".
    if (value < 0 || value > 99) {
        text += std::to_string(value);
        return;
    }
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // never matched again and the loop cannot run forever.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string_view VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::kPass:
            return "Pass";
        case Verdict::kFail:
            return "Fail";
        case Verdict::kNotTested:
            break;
    }
    // kNotTested, and any value outside the three cases, yields "...". LogText then rewrites it as
    // "Not tested".
    return "...";
}

// A log whose CR LFs became LFs gets them back: each LF was the end of a CR LF.
std::string WithLogLineEnds(std::string_view text) {
    const std::size_t first_lf = text.find('\n');
    // Only the first LF decides. If it follows a CR, the file is taken as CR LF throughout and
    // returned untouched. Otherwise every LF gets a CR in front, and lone CRs such as the Signal
    // line's stay as they are.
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

// "yyyy-mm-dd hh:mm:ss" at the very start, read into `time`.
bool ReadStamp(std::string_view text, LocalTime* time) {
    // The shape includes the CR LF, so the stamp must be alone on the first line. A '0' in the
    // shape accepts any digit, and every other character must match exactly.
    constexpr std::string_view kShape = "0000-00-00 00:00:00\r\n";
    if (text.size() < kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        // Every position read here was checked to be a digit above, so the arithmetic sees only
        // 0..9.
        for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    *time = {number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
    return true;
}

Verdict VerdictOf(std::string_view text) {
    // Only the exact words match. "Not tested", or anything a hand edit left, reads back as
    // kNotTested.
    if (text == "Pass") return Verdict::kPass;
    if (text == "Fail") return Verdict::kFail;
    return Verdict::kNotTested;
}

}  // namespace

void AppendLogFileName(std::string& path, const LocalTime& time, std::string_view port) {
    path += "Log_";
    path += std::to_string(time.year);
    // For example, a month of 7 and a day of 3 append "0703". Each of the five fields always takes
    // two digits unless it falls outside 0..99.
    for (const int value : {time.month, time.day, time.hour, time.minute, time.second}) {
        AppendTwoDigits(path, value);
    }
    if (!port.empty()) {
        path += '_';
        path += port;
    }
    path += ".txt";
}

std::string LogText(const RunRecord& record) {
    std::string report;
    // Room for the whole report at once; the logs it ends with are the bulk of it.
    report.reserve(record.dut_log.size() + record.gprs_log.size() + record.settings_log.size() +
                   record.codes.size() * 6 + 2048);
    const LocalTime& time = record.log.time;
    report += std::to_string(time.year);
    for (const auto& [separator, value] : {std::pair{'-', time.month},
                                           {'-', time.day},
                                           {' ', time.hour},
                                           {':', time.minute},
                                           {':', time.second}}) {
        report += separator;
        AppendTwoDigits(report, value);
    }
    report += "\r\n\r\n";
    AppendSectionHeader(report, "Device Information");
    const auto field = [&](std::string_view label, std::string_view value) {
        report.append(label).append(" ").append(value).append(kCrLf);
    };
    field(kImei, record.imei);
    field(kFirmware, record.firmware);
    field(kOperator, record.operator_name);
    // This line ends CR LF CR, and the lone CR starts the next line. LogField still reads the
    // signal up to the CR LF and finds "SIM No.: " wherever it sits.
    report.append(kSignal).append(" ").append(record.signal).append("\r\n\r");
    field(kSimNumber, record.sim_number);
    field(kApn, record.apn);
    field(kUserName, record.user_name);
    // The log is mailed around: a password given shows only that there was one.
    field(kPassword, record.password_given ? "********" : "");
    report += "\r\n\r\n";

    AppendSectionHeader(report, "Test Result");
    for (std::size_t row = 0; row < kLoggedResultRows; ++row) {
        report.append(kResultRowNames[row]).append(": ");
        report.append(VerdictText(record.steps[row].verdict)).append(kCrLf);
    }
    report += "\r\n\r\n";
    // Over all that comes before, as ever: a field that reads "..." is not tested either.
    ReplaceAll(report, ": ...", ": Not tested");

    AppendSectionHeader(report, "AT Commands Log");
    report.append(record.dut_log).append("\r\n\r\n");
    AppendSectionHeader(report, "GPRS Test Result");
    report.append(record.gprs_log).append("\r\n\r\n");
    AppendSectionHeader(report, "Modem Settings");
    report.append(record.settings_log).append("\r\n\r\n");
    AppendSectionHeader(report, "Error code");
    for (const std::string& code : record.codes) report.append(code).append(kCrLf);
    // The reader looks for a blank line followed by kEnd, so the CR LF pairs before it are part of
    // the format.
    report.append("\r\n\r\n").append(kEnd);
    return report;
}

bool ReadLogSections(std::string_view file_text, LogSections* sections, std::string* error) {
    // All the parts are copied out of this normalized text, so the sections always carry CR LF
    // line ends.
    const std::string text = WithLogLineEnds(file_text);
    const auto refuse = [&](const std::string& why) {
        *error = "not a test log of this program: " + why;
        return false;
    };
    LocalTime time;
    if (!ReadStamp(text, &time)) return refuse("it does not start with the date and time");

    struct Cut {
        const char* name;
        std::string opening;  // what ends the part before it
    };
    // Each opening is exactly what LogText writes between two sections. The device section's
    // opening needs only one CR LF because the stamp line's own CR LF comes before it.
    const Cut cuts[] = {
        {"Device Information", "\r\n" + SectionHeader("Device Information")},
        {"Test Result", "\r\n\r\n" + SectionHeader("Test Result")},
        {"AT Commands Log", "\r\n\r\n" + SectionHeader("AT Commands Log")},
        {"GPRS Test Result", "\r\n\r\n" + SectionHeader("GPRS Test Result")},
        {"Modem Settings", "\r\n\r\n" + SectionHeader("Modem Settings")},
        {"Error code", "\r\n\r\n" + SectionHeader("Error code")},
        {"End", "\r\n\r\n" + std::string(kEnd)},
    };
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (const Cut& cut : cuts) {
        // Each search starts where the previous section ended. The first End found closes the
        // report, which is why a second report in the same file is ignored.
        const std::size_t found = text.find(cut.opening, at);
        if (found == std::string::npos) {
            return refuse(std::string("the \"") + cut.name + "\" section is missing");
        }
        // parts[0] is the stamp line itself and is not kept. parts[1] to parts[6] become the
        // sections, each keeping its last CR LF.
        parts.push_back(text.substr(at, found - at));
        at = found + cut.opening.size();
    }
    // A log whose CSD or GPRS result is absent or empty is refused, even when all its headers are
    // there.
    if (LogField(parts[2], "CSD:").empty() || LogField(parts[2], "GPRS:").empty()) {
        return refuse("the test results are not all there");
    }
    *sections = {time, parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
    return true;
}

std::string LogField(std::string_view section, std::string_view label) {
    const std::string prefix = std::string(label) + " ";
    // The label may match anywhere in the section, not only at the start of a line, and only the
    // first match is used.
    const std::size_t at = section.find(prefix);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + prefix.size();
    const std::size_t end = section.find(kCrLf, from);
    // When no CR LF follows, the value runs to the section's end. For example, "CSD: Pass\r\nGPRS:
    // Fail" gives "Pass" for "CSD:".
    return std::string(section.substr(from, end == std::string_view::npos ? end : end - from));
}

RunRecord RecordOfLog(const LogSections& sections) {
    RunRecord record;
    record.imei = LogField(sections.device, kImei);
    record.firmware = LogField(sections.device, kFirmware);
    record.operator_name = LogField(sections.device, kOperator);
    record.signal = LogField(sections.device, kSignal);
    record.sim_number = LogField(sections.device, kSimNumber);
    record.apn = LogField(sections.device, kApn);
    record.user_name = LogField(sections.device, kUserName);
    record.password_given = !LogField(sections.device, kPassword).empty();
    for (std::size_t row = 0; row < kLoggedResultRows; ++row) {
        // RowCaption supplies the colon and LogField supplies the space, matching the "Name:
        // Verdict" lines that LogText wrote.
        record.steps[row].verdict = VerdictOf(LogField(sections.results, RowCaption(row)));
    }
    record.dut_log = sections.at_log;
    record.settings_log = sections.settings_log;
    record.gprs_log = sections.gprs_log;
    const std::string_view codes = sections.error_codes;
    // The codes are split at each CR LF and empty pieces are skipped, so blank lines never become
    // codes. A last piece with no CR LF after it is still kept.
    for (std::size_t at = 0; at < codes.size();) {
        const std::size_t end = codes.find(kCrLf, at);
        const std::string_view code = codes.substr(at, end - at);
        if (!code.empty()) record.codes.emplace_back(code);
        if (end == std::string_view::npos) break;
        at = end + kCrLf.size();
    }
    // A log read back counts as written and saved, but its path stays empty.
    record.log.written = true;
    record.log.saved = true;
    record.log.time = sections.time;
    return record;
}

bool ReadLog(std::string_view file_text, RunRecord* record, std::string* error) {
    LogSections sections;
    // On failure, *record is left untouched and only *error is set.
    if (!ReadLogSections(file_text, &sections, error)) return false;
    *record = RecordOfLog(sections);
    return true;
}

}  // namespace modemdiag
