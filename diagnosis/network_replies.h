// The network replies of a transcript read as values: signal, registration states, operators,
// and the replies that show the SIM card is not there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::diagnosis {

// The signal value of every "+CSQ:" reply, in order, with or without a blank after the colon
// ("+CSQ: 21,99", "+CSQ:21,99"). 99 stays in: it means not known.
std::vector<int> SignalValues(std::string_view text);

// One registration report: the state it carries and the reply line it came in.
struct RegistrationReport {
    int state = 0;
    bool answer = false;  // the answer to the query, not an unsolicited report
    std::string reply;    // "+CREG: 2,1,\"1A2B\",\"0C3D4E\",0"
};

// Every report after `prefix` ("+CREG:", "+CGREG:", "+CEREG:"), in order, read as the test step
// reads them (registration_reports.h): an answer to the query is "<n>,<stat>[,...]" whatever the
// mode n; an unsolicited report is "<stat>" alone or followed by a quoted or empty field
// ("+CREG: 5,\"1A2B\",\"0C3D4E\"").
std::vector<RegistrationReport> RegistrationReports(std::string_view text, std::string_view prefix);

// One "+COPS: <mode>[,<format>,<oper>[,<AcT>]]" answer.
struct OperatorReport {
    std::optional<int> format;  // 0 long name, 1 short name, 2 numeric code
    std::optional<std::string> name;
    std::optional<int> access;  // the access technology: 0 GSM, 2 UTRAN, 7 E-UTRAN...
};
std::vector<OperatorReport> OperatorReports(std::string_view text);

// The operator to name, as "\"ZolvNet\"" or "26201 (its numeric code)": the last name given, or
// the last numeric code when no name came.
std::optional<std::string> OperatorSeen(std::string_view text);

// An access technology that registers in the packet domain only, as words ("LTE"); nothing for
// others. 8 is EC-GSM-IoT to the standard and LTE-M to Quectel's BG96: packet only either way.
std::optional<std::string> PacketOnlyAccess(int access);

// The reply that shows no SIM card is there: a "+CME ERROR: 10" (SIM not inserted) anywhere, or
// "+CPIN: NOT READY" as the last SIM report; nothing otherwise.
std::optional<std::string> SimAbsentReply(std::string_view text);

}  // namespace modemdiag::diagnosis
