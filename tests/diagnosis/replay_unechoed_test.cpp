// A log of a modem with echo off: its answers cut at their result codes, paired with the run's
// commands in order, and played back.
#include "sim/replay_unechoed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "serial/memory_port_pair.h"
#include "sim/replay_modem.h"

namespace modemdiag {
namespace {

// Control bytes shown as escapes, so that a failing row reads as text.
std::string Shown(std::string_view text) {
    // Turns CR and LF into two-character escapes and passes every other byte through, e.g.
    // "\r\nOK" shows as "\\r\\nOK".
    std::string shown;
    for (char c : text) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else {
            shown += c;
        }
    }
    return shown;
}

// Each answer prints as [unasked|text|result], so a whole vector compares as one string and a
// mismatch shows where the cuts fell.
std::string Shown(const std::vector<sim::CutAnswer>& answers) {
    std::string shown;
    for (const sim::CutAnswer& answer : answers) {
        shown += "[" + Shown(answer.unasked) + "|" + Shown(answer.text) + "|" + answer.result + "]";
    }
    return shown;
}

// Received text is cut after each final result. Lines no command asked for, such as RING, a
// caller's +CLIP, unsolicited +CREG, a +CMT with its text, or noise, go in front of the next
// answer as its unasked part.
TEST(ReplayAnswerCutTest, CutsAfterEachResultAndKeepsUnaskedLinesApart) {
    struct Case {
        const char* name;
        std::string received;
        std::vector<sim::CutAnswer> answers;
    };
    // An error result such as "+CME ERROR: 14" ends an answer as OK does. Trailing unasked text
    // with no result after it forms an answer whose text and result are empty. An answer cut short
    // keeps its text with an empty result.
    const Case cases[] = {
        {"IdentityIsOneAnswer_SIM800L",
         "\r\nSIMCOM_Ltd\r\n\r\nSIMCOM_SIM800L\r\n\r\nRevision:1418B04SIM800L24\r\n\r\n"
         "866782042153741\r\n\r\nOK\r\n",
         {{"",
           "\r\nSIMCOM_Ltd\r\n\r\nSIMCOM_SIM800L\r\n\r\nRevision:1418B04SIM800L24\r\n\r\n"
           "866782042153741\r\n\r\nOK\r\n",
           "OK"}}},
        {"AnErrorNumberEndsAnAnswer_EC25",
         "\r\n+CME ERROR: 14\r\n\r\n+CPIN: READY\r\n\r\nOK\r\n",
         {{"", "\r\n+CME ERROR: 14\r\n", "+CME ERROR: 14"},
          {"", "\r\n+CPIN: READY\r\n\r\nOK\r\n", "OK"}}},
        {"RingsComeAheadOfTheCallsAnswer_M95",
         "\r\nOK\r\n\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 9600\r\n",
         {{"", "\r\nOK\r\n", "OK"},
          {"\r\nRING\r\n\r\nRING\r\n", "\r\nCONNECT 9600\r\n", "CONNECT 9600"}}},
        {"ACallersNumberIsUnasked_MC35i",
         "\r\nRING\r\n\r\n+CLIP: \"0987654321\",129\r\n\r\nCONNECT 9600/RLP\r\n",
         {{"\r\nRING\r\n\r\n+CLIP: \"0987654321\",129\r\n", "\r\nCONNECT 9600/RLP\r\n",
           "CONNECT 9600/RLP"}}},
        {"ThePresentationQueryIsAnswered_MC35i",
         "\r\n+CLIP: 1,1\r\n\r\nOK\r\n",
         {{"", "\r\n+CLIP: 1,1\r\n\r\nOK\r\n", "OK"}}},
        {"ADeliveredMessageAndItsTextAreUnasked_SIM900",
         "\r\n> \r\n+CMGS: 12\r\n\r\nOK\r\n\r\n+CMT: "
         "\"+491701234567\",,\"08/05/21,14:30:07+08\"\r\n"
         "Zolv test message\r\n",
         {{"", "\r\n> \r\n+CMGS: 12\r\n\r\nOK\r\n", "OK"},
          {"\r\n+CMT: \"+491701234567\",,\"08/05/21,14:30:07+08\"\r\nZolv test message\r\n", "",
           ""}}},
        {"RegistrationReportsAreUnaskedTheQueryIsNot_SARA_G450",
         "\r\n+CREG: 2\r\n\r\n+CREG: 1,\"0D5A\",\"5A3F\"\r\n\r\n+COPS: 0,0,\"vodafone DE\"\r\n\r\n"
         "+CREG: 2,1,\"0D5A\",\"5A3F\"\r\n\r\nOK\r\n",
         {{"\r\n+CREG: 2\r\n\r\n+CREG: 1,\"0D5A\",\"5A3F\"\r\n",
           "\r\n+COPS: 0,0,\"vodafone DE\"\r\n\r\n+CREG: 2,1,\"0D5A\",\"5A3F\"\r\n\r\nOK\r\n",
           "OK"}}},
        {"NoiseOfAWrongRateIsUnasked_MC35i",
         "\x80\xfe~|\x80\r\nOK\r\n",
         {{"\x80\xfe~|\x80", "\r\nOK\r\n", "OK"}}},
        {"AnAnswerCutShortHasNoResult_SIM7600", "\r\n+CLIP: 1", {{"", "\r\n+CLIP: 1", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(sim::CutAnswers(c.received)), Shown(c.answers));
    }
}

// The run of a SIM800L with echo off up to the message's delivery: the SIM was busy at first,
// the network was found at the second poll, the signal was weak at first.
const std::string kUpToTheMessage =
    "\x80\x86~\r\nOK\r\n"
    "\r\nSIMCOM_Ltd\r\n\r\nSIMCOM_SIM800L\r\n\r\nRevision:1418B04SIM800L24\r\n\r\n"
    "866782042153741\r\n\r\nOK\r\n"
    "\r\n+CME ERROR: 14\r\n"
    "\r\n+CPIN: READY\r\n\r\nOK\r\n"
    "\r\nOK\r\n"
    "\r\n+COPS: 0\r\n\r\n+CREG: 0,2\r\n\r\nOK\r\n"
    "\r\n+CREG: 1\r\n"
    "\r\n+COPS: 0,0,\"T-Mobile D\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n"
    "\r\n+CSQ: 8,0\r\n\r\nOK\r\n"
    "\r\n+CSQ: 19,0\r\n\r\nOK\r\n"
    "\r\nOK\r\n"
    "\r\n> \r\n+CMGS: 12\r\n\r\nOK\r\n"
    "\r\n+CMT: \"+491701234567\",,\"08/05/21,14:30:07+08\"\r\nZolv test message\r\n";

// Each command here takes one answer of kUpToTheMessage in turn. The noise and "OK" go to AT,
// "+CME ERROR: 14" to the first AT+CPIN?, and "+CSQ: 8,0" to the first AT+CSQ. The unsolicited
// "+CREG: 1" takes no command of its own.
const std::vector<std::string> kCommandsUpToTheMessage = {"AT",
                                                          "AT+CGMI;+CGMM;+CGMR;+CGSN",
                                                          "AT+CPIN?",
                                                          "AT+CPIN?",
                                                          "AT+COPS=0,0",
                                                          "AT+COPS?;+CREG?",
                                                          "AT+COPS?;+CREG?",
                                                          "AT+CSQ",
                                                          "AT+CSQ",
                                                          "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0",
                                                          "AT+CMGS=\"0123456789\""};

// Pairs the cut answers with the commands the run would have sent, worked out from the logged
// run's options. The settings query's text becomes one last exchange with an empty command.
TEST(UnechoedExchangesTest, PairsTheAnswersWithTheRunsCommandsInOrder) {
    struct Case {
        const char* name;
        bool csd;
        bool gprs;
        std::string after_the_message;
        std::vector<std::string> commands;  // after the message's
    };
    // A call that passed adds AT&C1&D1, ATA and ATH. With the carrier on before any call, ATA is
    // left out. After NO CARRIER the list ends at ATA. GPRS adds the context command, built from
    // the logged APN, after the call.
    const Case cases[] = {
        {"NoCallNoGprs", false, false, "", {}},
        {"APassedCall",
         true,
         false,
         "\r\nOK\r\n\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 9600\r\nTesting\r\nOK\r\n\r\nOK\r\n",
         {"AT&C1&D1", "ATA", "ATH"}},
        {"CarrierOnBeforeAnyCallOnlyHangsUp",
         true,
         false,
         "\r\nOK\r\n\r\nOK\r\n",
         {"AT&C1&D1", "ATH"}},
        {"AnAnswerThatFoundNoCarrier",
         true,
         false,
         "\r\nOK\r\n\r\nRING\r\n\r\nNO CARRIER\r\n",
         {"AT&C1&D1", "ATA"}},
        {"TheGprsContextAfterTheCall",
         true,
         true,
         "\r\nOK\r\n\r\nRING\r\n\r\nCONNECT 9600\r\nTesting\r\nOK\r\n\r\nOK\r\n\r\nOK\r\n",
         {"AT&C1&D1", "ATA", "ATH", "AT+CGDCONT=1,\"IP\",\"internet\";+CGATT=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number matches the one in AT+CMGS, and the APN, "internet", is the one the GPRS
        // row's context command carries.
        const sim::LoggedRun run{"0123456789", "internet", c.csd, c.gprs};
        const std::vector<sim::ReplayExchange> exchanges = sim::UnechoedExchanges(
            kUpToTheMessage + c.after_the_message, "\r\nSIM800 R14.18\r\n\r\nOK\r\n", run);
        std::vector<std::string> expected = kCommandsUpToTheMessage;
        expected.insert(expected.end(), c.commands.begin(), c.commands.end());
        expected.push_back("");  // the query's answer
        std::vector<std::string> commands;
        for (const sim::ReplayExchange& exchange : exchanges) {
            commands.push_back(exchange.command);
            // Every exchange paired from a log without echo is expected to be marked unechoed.
            EXPECT_FALSE(exchange.echoed);
        }
        EXPECT_EQ(commands, expected);
    }
}

TEST(UnechoedExchangesTest, WhatCameUnaskedGoesWithTheAnswerBeforeIt) {
    // A run with the call but no GPRS and an empty APN.
    const sim::LoggedRun run{"0123456789", "", true, false};
    const std::vector<sim::ReplayExchange> exchanges = sim::UnechoedExchanges(
        kUpToTheMessage + "\r\nOK\r\n\r\nRING\r\n\r\nCONNECT 9600\r\nTesting\r\nOK\r\n\r\nOK\r\n",
        "", run);
    // 14 is the 11 commands up to the message plus AT&C1&D1, ATA and ATH. The empty query text
    // adds no exchange here.
    ASSERT_EQ(exchanges.size(), 14u);
    EXPECT_EQ(exchanges[0].reply, "\r\nOK\r\n");  // the noise of the probes answered nothing
    // Exchange 5 is the first network poll, and it keeps the unsolicited "+CREG: 1" that arrived
    // after its answer.
    EXPECT_EQ(exchanges[5].reply, "\r\n+COPS: 0\r\n\r\n+CREG: 0,2\r\n\r\nOK\r\n\r\n+CREG: 1\r\n");
    EXPECT_EQ(Shown(exchanges[10].reply),
              Shown("\r\n> \r\n+CMGS: 12\r\n\r\nOK\r\n\r\n+CMT: \"+491701234567\",,\"08/05/21,"
                    "14:30:07+08\"\r\nZolv test message\r\n"));
    // Exchange 11 is AT&C1&D1, and the RING that followed its OK stays with it rather than with
    // ATA.
    EXPECT_EQ(exchanges[11].reply, "\r\nOK\r\n\r\nRING\r\n");
    // ATA's reply keeps the data that came after CONNECT, together with its OK. The last OK goes
    // to ATH.
    EXPECT_EQ(exchanges[12].reply, "\r\nCONNECT 9600\r\nTesting\r\nOK\r\n");
}

// The replaying modem on an in-memory link, the program's end held by the test.
class ReplayLink {
public:
    // The modem is built on the pair before the program end is opened. The read handler appends
    // every arrival to received_.
    explicit ReplayLink(sim::ReplayScript script) : modem_(loop_, pair_, std::move(script)) {
        program_ = pair_.OpenProgramEnd(LineSettings{115200, true});
        program_->on_ready_read = [this] { received_ += program_->ReadAll(); };
    }
    // Clears what came before, sends the line ended by CR, and advances virtual time by 500 ms. A
    // reply slower than that is missed, and an empty result means the modem said nothing.
    std::string Exchange(const std::string& line) {
        received_.clear();
        program_->Write(line + "\r");
        loop_.AdvanceBy(Millis{500});
        return received_;
    }

private:
    // Members are built in declaration order: the loop before the pair that takes it, and both
    // before the modem that uses them.
    VirtualLoop loop_;
    MemoryPortPair pair_{loop_};
    sim::ReplayModem modem_;
    std::unique_ptr<SerialLine> program_;
    std::string received_;
};

TEST(UnechoedReplayTest, TheQuerysCommandsTakeItsAnswersInTurn) {
    sim::ReplayScript script;
    script.echoed = false;
    script.query_ended_on_clip = true;
    // The exchanges with an empty command are the settings query's answers, taken in turn once the
    // query starts.
    script.exchanges = {
        {"AT+COPS?;+CREG?", "\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nERROR\r\n", false},
        {"AT+CSQ", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n", false},
        {"", "\r\nZolv KL-510\r\n\r\nOK\r\n", false},
        {"", "\r\n+CSQ: 18,99\r\n\r\nOK\r\n", false},
    };
    ReplayLink link(script);
    struct Step {
        const char* command;
        std::string reply;
    };
    // A command that does not match the log exactly still gets the logged poll answer. ATI takes
    // the query's first answer, and AT+CSQ then takes "+CSQ: 18" rather than the run's own 17.
    const Step steps[] = {
        // Without the echo the poll may have asked for +CEREG too.
        {"AT+COPS?;+CREG?;+CEREG?",
         "\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nERROR\r\n"},
        // A hang-up the modem left unanswered does not start the query.
        {"ATH", ""},
        {"ATI", "\r\nZolv KL-510\r\n\r\nOK\r\n"},
        // In the query, the next of its answers, not the run's own answer to the same command.
        {"AT+CSQ", "\r\n+CSQ: 18,99\r\n\r\nOK\r\n"},
        // An older log ends before the reply that ended the query: it comes, without an echo.
        {"AT+CLIP?", "\r\n+CLIP: 1,1\r\n\r\nOK\r\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        // Replies are compared in escaped form so that a mismatch reads as text.
        EXPECT_EQ(Shown(link.Exchange(step.command)), Shown(step.reply));
    }
}

}  // namespace
}  // namespace modemdiag
