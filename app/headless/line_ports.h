// The DUTs of a line as the operator gives them: "--port PORT=NUMBER[,cd=PORT]" and a numbers
// file of CSV lines "PORT,NUMBER", each port a COM name or a device's by-id name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::app {

struct LineDut {
    std::string port;    // "COM3", a device path or a by-id name, as given
    std::string number;  // the number of its SIM card; empty until known
    std::string cd;      // the CD for its data call; empty: no data call
};

// Reads "PORT", "PORT=NUMBER" or "PORT=NUMBER,cd=PORT"; false with `error` naming the problem.
bool ParseLineDut(std::string_view text, LineDut* dut, std::string* error);

struct NumberEntry {
    std::string port;  // as the file writes it
    std::string number;
};

// Reads a numbers file: one "PORT,NUMBER" a line, fields trimmed and optionally quoted, blank
// lines and lines starting with '#' skipped, a first line whose number is no number taken as
// the header. False with `error` naming the line and the problem.
bool ReadNumbers(std::string_view text, std::vector<NumberEntry>* entries, std::string* error);

// Whether a SIM number is one the modem can be given: digits, an optional leading '+'.
bool IsSimNumber(std::string_view number);

// The number the file gives a port: the entry naming the same device (`same_device` compares a
// file's port with the DUT's), or empty.
std::string NumberOf(
    const std::vector<NumberEntry>& entries, const std::string& port,
    const std::function<bool(const std::string&, const std::string&)>& same_device);

}  // namespace modemdiag::app
