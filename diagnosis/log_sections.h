// A test log of this program read back into its sections, byte for byte as the run held them.
#pragma once

#include <string>
#include <string_view>

#include "diagnosis/diagnosis.h"

namespace modemdiag::diagnosis {

struct LogSections {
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

// What the run behind a log gathered, as far as the log holds it (not the ping addresses).
RunRecord RecordOfLog(const LogSections& sections);

}  // namespace modemdiag::diagnosis
