// The test log's format, both ways: a run's record written as the log's text, and a log read back
// into its sections and into a record, byte for byte as the run held them.
#pragma once

#include <string>
#include <string_view>

#include "runs/run_record.h"

namespace modemdiag {

// The log of a run: its date and time, the device information, the results, the modem's texts
// and the codes, in the sections a reader of the log knows.
std::string LogText(const RunRecord& record);

// Appends the name of the log written at `time`: "Log_YYYYMMDDhhmmss.txt"; with a port, the name
// of one DUT's log in a line of several, which may end in the same second as the others:
// "Log_YYYYMMDDhhmmss_COM3.txt".
void AppendLogFileName(std::string& path, const LocalTime& time, std::string_view port = {});

struct LogSections {
    LocalTime time;            // the date and time of the first line
    std::string device;        // Device Information, without its header
    std::string results;       // Test Result
    std::string at_log;        // AT Commands Log: what the DUT sent outside the settings query
    std::string gprs_log;      // GPRS Test Result
    std::string settings_log;  // Modem Settings
    std::string error_codes;   // Error code: the codes, each followed by CR LF
};

// Reads a log this program wrote. Line ends may have come back from a mail program as LF; the
// log's own lone CRs stay as they are. Of two reports in one file the first is read. False with
// `error` set for any other file.
bool ReadLogSections(std::string_view file_text, LogSections* sections, std::string* error);

// The value after "LABEL " on the first line of `section` that holds it ("SIM No.:").
std::string LogField(std::string_view section, std::string_view label);

// What the run behind a log gathered, as far as the log holds it: not the steps' times, which
// code which row raised, the pings' ends, the ping addresses, the options or the ports.
RunRecord RecordOfLog(const LogSections& sections);
// ReadLogSections and RecordOfLog in one.
bool ReadLog(std::string_view file_text, RunRecord* record, std::string* error);

}  // namespace modemdiag
