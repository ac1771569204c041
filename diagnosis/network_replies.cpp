/*
 * Reads the network replies of a modem transcript as values. LinesAfter finds each occurrence of a
 * reply prefix anywhere in the text and gives the line from the prefix to its line end, with the
 * rest trimmed of blanks; the signal, operator and SIM readers are built on it, with Fields,
 * NumberField and QuotedField splitting and checking a reply's parts. RegistrationReports leaves
 * the reading to ForEachRegistrationReport and only adds each report's line. OperatorSeen and
 * PacketOnlyAccess turn the readings into words for the diagnoses.
 */
#include "diagnosis/network_replies.h"

#include <algorithm>
#include <charconv>

#include "diagnosis/error_tables.h"
#include "diagnosis/registration_reports.h"

namespace modemdiag::diagnosis {

namespace {

// The +CME ERROR number for a SIM card that is not inserted; its text form comes from CmeErrorText
// with the same number.
constexpr int kSimNotInserted = 10;

// Only blanks are trimmed, not tabs or line ends; an all-blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One reply line that starts with a prefix, and what follows the prefix, blanks left out.
struct ReplyLine {
    std::string_view line;
    std::string_view rest;
};

// Each search resumes one byte after the last match, so every occurrence is found, mid-line ones
// included; a line ends at its first CR or LF, or at the end of the text.
std::vector<ReplyLine> LinesAfter(std::string_view text, std::string_view prefix) {
    std::vector<ReplyLine> lines;
    for (std::size_t at = text.find(prefix); at != std::string_view::npos;
         at = text.find(prefix, at + 1)) {
        const std::size_t from = at + prefix.size();
        const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
        lines.push_back({text.substr(at, end - at), Trimmed(text.substr(from, end - from))});
    }
    return lines;
}

// The whole number that starts `text`, taken off its front.
std::optional<int> TakeNumber(std::string_view* text) {
    int value = 0;
    const auto [stop, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc{}) return std::nullopt;
    text->remove_prefix(static_cast<std::size_t>(stop - text->data()));
    return value;
}

// A field that is a number and nothing else.
std::optional<int> NumberField(std::string_view field) {
    // " 2 " gives 2, while "2a" and an empty field give nothing.
    field = Trimmed(field);
    const std::optional<int> value = TakeNumber(&field);
    if (!value || !field.empty()) return std::nullopt;
    return value;
}

// The fields of a reply, cut at the commas outside quotes.
std::vector<std::string_view> Fields(std::string_view rest) {
    std::vector<std::string_view> fields;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '"') quoted = !quoted;
        if (rest[i] == ',' && !quoted) {
            fields.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last field is always pushed, so even an empty reply gives one field and fields[0]
    // exists.
    fields.push_back(rest.substr(start));
    return fields;
}

std::optional<std::string> QuotedField(std::string_view field) {
    field = Trimmed(field);
    // A bare pair of quotes gives an empty name, not nothing.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::nullopt;
    return std::string(field.substr(1, field.size() - 2));
}

}  // namespace

std::vector<int> SignalValues(std::string_view text) {
    std::vector<int> values;
    for (ReplyLine reply : LinesAfter(text, "+CSQ:")) {
        // A reply whose rest does not start with a number is skipped, so the values need not match
        // the replies one for one.
        if (const auto value = TakeNumber(&reply.rest)) values.push_back(*value);
    }
    return values;
}

std::vector<RegistrationReport> RegistrationReports(std::string_view text,
                                                    std::string_view prefix) {
    std::vector<RegistrationReport> reports;
    ForEachRegistrationReport(text, prefix, [&](const RegistrationState& report) {
        // `report.at` is an offset into `text`; the stored reply runs from there to its line end.
        const std::size_t end = std::min(text.find_first_of("\r\n", report.at), text.size());
        reports.push_back(
            {report.state, report.answer, std::string(text.substr(report.at, end - report.at))});
    });
    return reports;
}

std::vector<OperatorReport> OperatorReports(std::string_view text) {
    std::vector<OperatorReport> reports;
    for (const ReplyLine& reply : LinesAfter(text, "+COPS:")) {
        const std::vector<std::string_view> fields = Fields(reply.rest);
        if (!NumberField(fields[0])) continue;  // "+COPS: (2,\"ZolvNet\",...)", the list
        OperatorReport report;
        // Fields that are missing stay empty: "+COPS: 0" gives a report with no format, name or
        // access.
        if (fields.size() > 1) report.format = NumberField(fields[1]);
        if (fields.size() > 2) report.name = QuotedField(fields[2]);
        if (fields.size() > 3) report.access = NumberField(fields[3]);
        reports.push_back(report);
    }
    return reports;
}

std::optional<std::string> OperatorSeen(std::string_view text) {
    std::optional<std::string> name;
    std::optional<std::string> code;
    // Later reports replace earlier ones, but a name of any format other than 2, a missing format
    // included, is preferred over a numeric code whatever their order.
    for (const OperatorReport& report : OperatorReports(text)) {
        if (!report.name) continue;
        if (report.format == 2) {
            code = *report.name + " (its numeric code)";
        } else {
            name = "\"" + *report.name + "\"";
        }
    }
    return name ? name : code;
}

std::optional<std::string> PacketOnlyAccess(int access) {
    switch (access) {
        case 7:
            return "LTE";
        case 8:
            return "LTE-M or EC-GSM-IoT";
        case 9:
            return "NB-IoT";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> SimAbsentReply(std::string_view text) {
    const std::vector<ReplyLine> sim_reports = LinesAfter(text, "+CPIN:");
    // Only the last +CPIN reply counts, so a later READY hides an earlier NOT READY; its rest must
    // be exactly that text once blanks are trimmed.
    if (!sim_reports.empty() && sim_reports.back().rest == "NOT READY") return "+CPIN: NOT READY";
    const std::string not_inserted = CmeErrorText(kSimNotInserted);
    // Every +CME ERROR in the text counts, whatever command it answered; the first one that shows
    // a missing SIM card is returned.
    for (const ReplyLine& reply : LinesAfter(text, "+CME ERROR:")) {
        if (NumberField(reply.rest) == kSimNotInserted) {
            return "+CME ERROR: " + std::to_string(kSimNotInserted) + " (" + not_inserted + ")";
        }
        // The text form must equal CmeErrorText(10) exactly.
        if (reply.rest == not_inserted) return "+CME ERROR: " + not_inserted;
    }
    return std::nullopt;
}

}  // namespace modemdiag::diagnosis
