// The network replies of real modems read as values, whatever mode or spacing the modem uses.
#include "diagnosis/network_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace modemdiag::diagnosis {
namespace {

struct SignalCase {
    const char* modem;
    const char* received;
    std::vector<int> values;
};

// Each row checks that the space after "+CSQ:" is optional and that a test command's range listing
// such as "(0-31,99)" yields no value at all.
TEST(DiagnosisReadersTest, ReadsEverySignalValueWithOrWithoutABlank) {
    const SignalCase cases[] = {
        {"SIMCom SIM800L", "AT+CSQ\r\r\n+CSQ: 21,0\r\n\r\nOK\r\n", {21}},
        {"SIMCom SIM7000",
         "AT+CSQ\r\r\n+CSQ:21,99\r\n\r\nOK\r\nAT+CSQ\r\r\n+CSQ:99,99\r\n\r\nOK\r\n",
         {21, 99}},
        {"Quectel BG96", "AT+CSQ\r\r\n+CSQ:8,99\r\n\r\nOK\r\n", {8}},
        {"Huawei E1750, the list of values",
         "AT+CSQ=?\r\r\n+CSQ: (0-31,99),(0-7,99)\r\n\r\nOK\r\n",
         {}},
    };
    for (const SignalCase& c : cases) {
        // Streaming the modem's name into the failure message makes a failing row say which
        // capture it came from.
        EXPECT_EQ(SignalValues(c.received), c.values) << c.modem;
    }
}

struct RegistrationCase {
    const char* modem;
    // prefix picks one kind of report. In the NB-IoT row, "+CEREG:" keeps only that line and
    // passes over the "+CREG:" and "+CGREG:" lines around it.
    const char* prefix;
    const char* received;
    // The expected states are one per matching line. A query reply with two numbers gives the
    // second ("+CREG: 0,1" gives 1, "+CREG: 2,0" gives 0). An unsolicited report gives its first
    // number ("+CREG: 1" gives 1, "+CREG: 5,\"1A2B\",..." gives 5).
    std::vector<int> states;
    // The matching line's text without its line ends. It is compared for the last report only, and
    // only when any report was found.
    const char* last_reply;
};

TEST(DiagnosisReadersTest, ReadsTheRegistrationStateInEveryModeAndInUnsolicitedReports) {
    const RegistrationCase cases[] = {
        {"SIMCom SIM800L, mode 0",
         "+CREG:",
         "AT+COPS?;+CREG?\r\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n",
         {1},
         "+CREG: 0,1"},
        {"Quectel EC25 left in mode 2 by ModemManager",
         "+CREG:",
         "\r\n+CREG: 2,1,\"1A2B\",\"0C3D4E\",0\r\n\r\nOK\r\n",
         {1},
         "+CREG: 2,1,\"1A2B\",\"0C3D4E\",0"},
        {"u-blox SARA-G450, mode 2 not registered",
         "+CREG:",
         "\r\n+CREG: 2,0\r\n\r\nOK\r\n",
         {0},
         "+CREG: 2,0"},
        {"Siemens MC35i, unsolicited in mode 1",
         "+CREG:",
         "\r\n+CREG: 0,2\r\n\r\nOK\r\n\r\n+CREG: 1\r\n",
         {2, 1},
         "+CREG: 1"},
        {"SIMCom SIM900, unsolicited in mode 2",
         "+CREG:",
         "\r\n+CREG: 2,2\r\n\r\nOK\r\n\r\n+CREG: 5,\"1A2B\",\"0C3D4E\"\r\n",
         {2, 5},
         "+CREG: 5,\"1A2B\",\"0C3D4E\""},
        {"Huawei E1752, the list of modes", "+CREG:", "\r\n+CREG: (0-2)\r\n\r\nOK\r\n", {}, ""},
        {"SIMCom SIM7000 on NB-IoT",
         "+CEREG:",
         "\r\n+CREG: 0,0\r\n\r\n+CGREG: 0,1\r\n\r\n+CEREG: 0,1\r\n\r\nOK\r\n",
         {1},
         "+CEREG: 0,1"},
        {"u-blox SARA-R410M, unsolicited in mode 2",
         "+CEREG:",
         "\r\n+CEREG: 1,\"2A5D\",\"01A2B3C4\",7\r\n",
         {1},
         "+CEREG: 1,\"2A5D\",\"01A2B3C4\",7"},
    };
    for (const RegistrationCase& c : cases) {
        // Each report carries both the state and the reply line it was read from.
        const std::vector<RegistrationReport> reports = RegistrationReports(c.received, c.prefix);
        std::vector<int> states;
        for (const RegistrationReport& report : reports) states.push_back(report.state);
        EXPECT_EQ(states, c.states) << c.modem;
        // back() on an empty vector is undefined, so rows that expect no report skip this check.
        if (!reports.empty()) {
            EXPECT_EQ(reports.back().reply, c.last_reply) << c.modem;
        }
    }
    // "+CREG:" is no part of "+CGREG:" nor of "+CEREG:".
    EXPECT_TRUE(RegistrationReports("\r\n+CGREG: 0,1\r\n\r\n+CEREG: 0,1\r\n", "+CREG:").empty());
}

struct OperatorCase {
    const char* modem;
    const char* received;
    // A name keeps its quotes, while a numeric code is shown bare with "(its numeric code)". A
    // later named report replaces an earlier numeric one, and a bare "+COPS: 0" leaves the name
    // seen before in place.
    std::optional<std::string> seen;
    // The fourth field, when present: "+COPS: 0,0,\"NTT DOCOMO\",7" gives 7, and "+COPS:
    // 0,0,\"ZolvNet\"" gives none.
    std::optional<int> access;  // of the last report
};

TEST(DiagnosisReadersTest, NamesTheOperatorByNameOrNumericCode) {
    const OperatorCase cases[] = {
        {"SIMCom SIM800L", "\r\n+COPS: 0,0,\"ZolvNet\"\r\n", "\"ZolvNet\"", std::nullopt},
        {"Quectel BG96 in Japan", "\r\n+COPS: 0,0,\"NTT DOCOMO\",7\r\n", "\"NTT DOCOMO\"", 7},
        {"Quectel EC25, numeric format", "\r\n+COPS: 0,2,\"26201\",7\r\n",
         "26201 (its numeric code)", 7},
        {"SIMCom SIM7000, name after a numeric code",
         "\r\n+COPS: 0,2,\"26202\",9\r\n\r\n+COPS: 0,0,\"Vodafone.de\",9\r\n", "\"Vodafone.de\"",
         9},
        {"Wavecom M1306B, registration lost: the name seen before stays",
         "\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+COPS: 0\r\n", "\"ZolvNet\"", std::nullopt},
        {"Huawei E1750, the list of operators",
         "\r\n+COPS: (2,\"ZolvNet\",\"Zolv\",\"26299\",2),,(0-4),(0-2)\r\n", std::nullopt,
         std::nullopt},
    };
    for (const OperatorCase& c : cases) {
        EXPECT_EQ(OperatorSeen(c.received), c.seen) << c.modem;
        const auto reports = OperatorReports(c.received);
        // No reports at all maps to nullopt, so the range-listing row expects no access value.
        EXPECT_EQ(reports.empty() ? std::nullopt : reports.back().access, c.access) << c.modem;
    }
}

struct SimAbsentCase {
    const char* modem;
    const char* received;
    // The expected line shows no SIM. A numeric "+CME ERROR: 10" gets " (SIM not inserted)" added.
    // It is nullopt when a later "+CPIN: READY" follows the NOT READY, or when the error is
    // another one, such as 100.
    std::optional<std::string> reply;
};

TEST(DiagnosisReadersTest, FindsTheRepliesThatShowNoSimCard) {
    const SimAbsentCase cases[] = {
        {"Quectel M95", "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\n", "+CPIN: NOT READY"},
        {"Quectel EC25", "AT+COPS?;+CREG?\r\r\n+CME ERROR: 10\r\n",
         "+CME ERROR: 10 (SIM not inserted)"},
        {"SIMCom SIM900, errors in words", "AT+CPIN?\r\r\n+CME ERROR: SIM not inserted\r\n",
         "+CME ERROR: SIM not inserted"},
        {"SIMCom SIM800L, ready once started",
         "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\nAT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n",
         std::nullopt},
        {"Huawei E1752, another error", "AT+CPIN?\r\r\n+CME ERROR: 100\r\n", std::nullopt},
    };
    for (const SimAbsentCase& c : cases) {
        EXPECT_EQ(SimAbsentReply(c.received), c.reply) << c.modem;
    }
}

}  // namespace
}  // namespace modemdiag::diagnosis
