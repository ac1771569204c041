// The pieces of `modemdiag line` that need no modem: the DUTs as given, the numbers file, the
// table within the terminal's width, the line's exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless/line_ports.h"
#include "line/line_rows.h"
#include "app/headless/line_table.h"

namespace modemdiag::app {
namespace {

// Each case pairs a DUT text with whether ParseLineDut accepts it and the port, number and cd it
// should yield. Refused texts cover an empty port, an empty number after "=", a quote or ";" in
// the number, an empty "cd=", and a second field that lacks the "cd=" prefix.
TEST(LinePortsTest, ReadsEachDutAsGiven) {
    struct Case {
        const char* text;
        bool ok;
        LineDut dut;
    };
    const Case cases[] = {
        {"COM3=0123456789", true, {"COM3", "0123456789", ""}},
        {"COM3", true, {"COM3", "", ""}},
        {"/dev/ttyUSB2=+4930123456", true, {"/dev/ttyUSB2", "+4930123456", ""}},
        {"COM3=0123456789,cd=COM9", true, {"COM3", "0123456789", "COM9"}},
        {"usb-Quectel_EC25-if02-port0=0170111",
         true,
         {"usb-Quectel_EC25-if02-port0", "0170111", ""}},
        {"=0123456789", false, {}},
        {"COM3=", false, {}},
        {"COM3=01234\"56", false, {}},  // a quotation mark would end the AT command's text
        {"COM3=0123;ATD", false, {}},   // nor may a second command follow
        {"COM3=0123456789,cd=", false, {}},
        {"COM3=0123456789,COM9", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineDut dut;
        std::string error;
        EXPECT_EQ(ParseLineDut(c.text, &dut, &error), c.ok) << error;
        if (!c.ok) {
            // On refusal only the message is checked, because the refused cases leave their
            // expected LineDut empty.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;  // names what was given
            continue;
        }
        EXPECT_EQ(dut.port, c.dut.port);
        EXPECT_EQ(dut.number, c.dut.number);
        EXPECT_EQ(dut.cd, c.dut.cd);
    }
}

TEST(LinePortsTest, ReadsANumbersFileAndNamesTheLineOfAFault) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<NumberEntry> entries;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {"HeaderAndCrLf",
         "port,number\r\nCOM3,0123456789\r\nCOM4,+4930123\r\n",
         {{"COM3", "0123456789"}, {"COM4", "+4930123"}},
         ""},
        {"NoHeaderQuotedCommentsBlanks",
         "# hub 1\n\n\"usb-SIMCOM_SIM7600-if02\", \"0170111\"\n/dev/ttyUSB3,0170222\n",
         {{"usb-SIMCOM_SIM7600-if02", "0170111"}, {"/dev/ttyUSB3", "0170222"}},
         ""},
        {"ABadNumber", "port,number\nCOM3,0123\nCOM4,01x3\n", {}, "line 3: \"01x3\" is not"},
        {"NoNumber", "COM3,0123\nCOM4\n", {}, "line 2: expected PORT,NUMBER"},
        {"ThreeFields", "COM2,0456\nCOM3,0123,9\n", {}, "line 2: more than two fields"},
        {"APortTwice", "COM3,0123\nCOM3,0456\n", {}, "line 2: COM3 has a number already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NumberEntry> entries;
        std::string error;
        const bool read = ReadNumbers(c.text, &entries, &error);
        // A case expects success exactly when its error prefix is empty, tested through its first
        // character.
        EXPECT_EQ(read, *c.error == '\0') << error;
        if (!read) {
            EXPECT_TRUE(error.starts_with(c.error)) << error;
            continue;
        }
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].port, c.entries[i].port);
            EXPECT_EQ(entries[i].number, c.entries[i].number);
        }
    }
}

// A by-id name in the file finds the DUT given as COM3 when both lead to one device.
TEST(LinePortsTest, AFilesPortFindsTheDutThroughItsDevice) {
    const std::vector<NumberEntry> entries = {{"COM1", "0111"}, {"usb-Huawei_E1752-if00", "0222"}};
    // Stands in for the device check: the by-id name leads to COM3, and any name leads to itself.
    const auto same = [](const std::string& a, const std::string& b) {
        return (a == "usb-Huawei_E1752-if00" && b == "COM3") || a == b;
    };
    EXPECT_EQ(NumberOf(entries, "COM1", same), "0111");
    // COM3 has no entry of its own, so its number comes only through the by-id entry that `same`
    // links to it. COM4 matches nothing and gets an empty string.
    EXPECT_EQ(NumberOf(entries, "COM3", same), "0222");
    EXPECT_EQ(NumberOf(entries, "COM4", same), "");
}

// The table fits the terminal: a narrow one loses the IMEI, then the bar, then the step, never
// the port, the verdict or the codes, and no line reaches the last column.
TEST(LineTableTest, NarrowTerminalsGetFewerColumns) {
    LineRow row;
    row.port = "COM12";
    row.imei = "356938035643809";
    row.step = "Registration";
    row.percent = 50;
    row.state = LineRow::State::kFailed;
    row.codes = {"0031", "0040"};
    struct Case {
        int columns;
        bool imei, bar, step;
    };
    // From 100 down to 30 columns, each case names which optional columns should still appear: the
    // IMEI goes first, then the bar, then the step.
    for (const Case& c : {Case{100, true, true, true}, Case{60, false, true, true},
                          Case{45, false, false, true}, Case{30, false, false, false}}) {
        SCOPED_TRACE(c.columns);
        const std::vector<std::string> lines = LineTableLines({&row}, c.columns);
        // One header line and one line for the single row.
        ASSERT_EQ(lines.size(), 2u);
        // Strictly less than the width, so the last column stays free at every width.
        for (const std::string& line : lines)
            EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns));
        EXPECT_EQ(lines[1].find(row.imei) != std::string::npos, c.imei) << lines[1];
        EXPECT_EQ(lines[1].find("[####") != std::string::npos, c.bar) << lines[1];
        EXPECT_EQ(lines[1].find("Registration") != std::string::npos, c.step) << lines[1];
        EXPECT_TRUE(lines[1].starts_with("COM12 ")) << lines[1];
        // The verdict and its codes keep the same spacing however narrow the table gets.
        EXPECT_NE(lines[1].find("FAIL     0031 0040"), std::string::npos) << lines[1];
    }
}

// Builds a finished record: `written` sets both the log's written and saved flags. A passed run
// marks only the last result row kPass. A written failure carries code 0031, while an unwritten
// run has neither a verdict nor codes.
RunRecord Ended(bool written, bool passed, bool stopped = false) {
    RunRecord record;
    record.log.written = written;
    record.log.saved = written;
    record.stopped = stopped;
    if (passed) {
        record.steps[kResultRows - 1].verdict = Verdict::kPass;
    } else if (written) {
        record.codes = {"0031"};
    }
    return record;
}

TEST(LineExitStatusTest, EveryDutPassedNoneReachedOrAnyOtherMix) {
    const RunRecord passed = Ended(true, true), failed = Ended(true, false),
                    stopped = Ended(true, true, true), unreached = Ended(false, false);
    struct Case {
        const char* name;
        std::vector<const RunRecord*> records;
        int status;
    };
    // Status 0 needs every DUT passed, and 2 needs none reached. Any other mix gives 1, including
    // a lone unreached DUT beside a passed one.
    const Case cases[] = {
        {"AllPassed", {&passed, &passed, &passed}, 0},
        {"OneFailed", {&passed, &failed, &passed}, 1},
        {"OneStopped", {&passed, &stopped}, 1},
        {"OneNotReachedBesideOthers", {&passed, &unreached}, 1},
        {"NoneReached", {&unreached, &unreached}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineExitStatus(c.records), c.status);
    }
}

}  // namespace
}  // namespace modemdiag::app
