// Why the short message failed when the modem refused the step's own command lines, as SIMCom
// modems do until their message service has started, against a message the network refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/diagnosis.h"

namespace modemdiag {
namespace {

const std::string kSetup = "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0\r";
const std::string kSend = "AT+CMGS=\"0123456789\"\r";
const std::string kText = "Zolv test message\x1a";

struct MessageCase {
    const char* name;
    std::string dut_log;  // what the modem sent back during the step
    std::vector<const char*> cause_holds;
    std::vector<const char*> action_holds;
    const char* lacks;  // advice that does not fit, in neither cause nor action
};

const MessageCase kMessageCases[] = {
    // SIMCom SIM800L just after power-on, before "SMS Ready": bare ERROR to both lines; the text
    // sent behind them is echoed as a command line never ended.
    {"Sim800lBeforeSmsReady",
     kSetup + "\r\nERROR\r\n" + kSend + "\r\nERROR\r\n" + kText,
     {"refused the command AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0 with ERROR",
      "then AT+CMGS=\"0123456789\" with ERROR", "\"SMS Ready\""},
     {"\"SMS Ready\"", "\"Call Ready\"", "test again"},
     "operator"},
    // SIMCom SIM800L with verbose errors (AT+CMEE=2), its SIM still busy after power-on.
    {"Sim800lVerboseErrors",
     kSetup + "\r\n+CME ERROR: operation not allowed\r\n" + kSend +
         "\r\n+CMS ERROR: invalid input value\r\n",
     {"AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0 with +CME ERROR: operation not allowed",
      "AT+CMGS=\"0123456789\" with +CMS ERROR: invalid input value"},
     {"\"SMS Ready\""},
     "operator"},
    // SIMCom SIM900: the settings taken, the send command refused without its "> " prompt.
    {"Sim900SendCommandRefused",
     kSetup + "\r\nOK\r\n" + kSend + "\r\nERROR\r\n",
     {"refused the command AT+CMGS=\"0123456789\" with ERROR"},
     {"\"SMS Ready\""},
     "and then"},
    // SIMCom SIM800L without the message centre's number: the prompt came, the message was
    // refused after its text. The command was taken; the centre is to blame.
    {"Sim800lNoMessageCentre",
     kSetup + "\r\nOK\r\n" + kSend + "\r\n> " + kText + "\r\n+CMS ERROR: 330\r\n",
     {"refused the message with +CMS ERROR: 330 (SMSC address unknown)"},
     {"AT+CSCA"},
     "SMS Ready"},
};

class MessageDiagnosisTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageDiagnosisTest, NamesTheCommandTheModemRefused) {
    const MessageCase& c = GetParam();
    const diagnosis::Diagnosis d =
        diagnosis::DiagnoseCode("0040", {.dut_log = c.dut_log, .sim_number = "0123456789"});
    EXPECT_EQ(d.code, "0040");
    for (const char* phrase : c.cause_holds) {
        EXPECT_NE(d.cause.find(phrase), std::string::npos) << d.cause << "\nlacks: " << phrase;
    }
    for (const char* phrase : c.action_holds) {
        EXPECT_NE(d.action.find(phrase), std::string::npos) << d.action << "\nlacks: " << phrase;
    }
    EXPECT_EQ((d.cause + "\n" + d.action).find(c.lacks), std::string::npos) << d.cause << "\n"
                                                                            << d.action;
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const MessageCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Replies, MessageDiagnosisTest, testing::ValuesIn(kMessageCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
