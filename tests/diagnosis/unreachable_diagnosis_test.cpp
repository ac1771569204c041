// Why no modem answered at all: what is known against its port's device becomes the why line,
// and only a port with nothing against it is blamed on the line rates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "serial/port_holder.h"

namespace modemdiag {
namespace {

// One row of the table: `name` becomes the test's name, `port` goes straight to
// DiagnoseUnreachable, `cause` must match the diagnosis word for word, and each phrase in
// `action_holds` need only appear somewhere in the action text, in any order.
struct UnreachableCase {
    const char* name;
    diagnosis::UnreachablePort port;
    std::string cause;
    std::vector<const char*> action_holds;
};

// The fourth field holds what is known against the device, and only rows where it is empty expect
// the line-rate cause; the fifth field "GPS" wins over that empty text. The first field opens the
// sentence with "'s" added, so "second modem" carries through. A default-built port, as in
// NoPortGiven, still reads as "The modem".
const UnreachableCase kUnreachableCases[] = {
    {"NoPermission",
     {"modem", "COM1", "/dev/ttyUSB0", kNoPermissionText},
     "The modem's port COM1 (/dev/ttyUSB0) could not be opened: no permission to use it.",
     {"dialout group", "sudo adduser $USER dialout", "log out and in again"}},
    {"HeldByAnotherProgram",
     {"modem", "COM1", "/dev/ttyUSB0", "held by minicom (4242)"},
     "The modem's port COM1 (/dev/ttyUSB0) could not be used: it is held by minicom (4242).",
     {"Close that program"}},
    {"NotASerialPort",
     {"modem", "COM3", "/dev/sda1", kNotSerialText},
     "The modem's port COM3 (/dev/sda1) is not a serial port.",
     {"modemdiag ports"}},
    {"TheSecondModemsPortHeld",
     {"second modem", "COM2", "/dev/ttyACM0", "held by process 77"},
     "The second modem's port COM2 (/dev/ttyACM0) could not be used: it is held by process 77.",
     {"Close that program"}},
    {"NothingKnownAgainstThePort",
     {"modem", "COM1", "/dev/ttyUSB0", ""},
     "The modem gave no reply at any line rate from 115200 down to 9600 baud.",
     {"cable", "modem's power"}},
    {"TheSecondModemSilent",
     {"second modem", "COM2", "/dev/ttyUSB1", ""},
     "The second modem gave no reply at any line rate from 115200 down to 9600 baud.",
     {"second modem's power"}},
    {"TheModemsGpsPort",
     {"modem", "COM2", "/dev/ttyUSB1", "", "GPS"},
     "The modem's port COM2 (/dev/ttyUSB1) is the modem's GPS port, which answers no AT "
     "commands.",
     {"AT port", "modemdiag ports"}},
    {"NoPortGiven",
     {},
     "The modem gave no reply at any line rate from 115200 down to 9600 baud.",
     {"cable"}},
};

class UnreachableDiagnosisTest : public testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableDiagnosisTest, SaysWhatStoodInTheWay) {
    const UnreachableCase& c = GetParam();
    const diagnosis::Diagnosis d = diagnosis::DiagnoseUnreachable(c.port);
    // No row, whatever stood in the way, may carry an error code.
    EXPECT_EQ(d.code, "");
    EXPECT_EQ(d.cause, c.cause);
    for (const char* phrase : c.action_holds) {
        EXPECT_NE(d.action.find(phrase), std::string::npos) << d.action << "\nlacks: " << phrase;
    }
}

void PrintTo(const UnreachableCase& row, std::ostream* os) { *os << row.name; }
// Each row's name becomes its test's name, so names must stay unique and made only of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Ports, UnreachableDiagnosisTest, testing::ValuesIn(kUnreachableCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
