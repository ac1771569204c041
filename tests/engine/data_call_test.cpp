// Whole runs with "CSD Test" ticked: two simulated modems on one network, the DUT called by the
// cooperating device, in virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/modem.h"
#include "sim/network.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

class DataCallTest : public EngineTest {
protected:
    void Plug(sim::Scenario dut, sim::Scenario cd) {
        dut.own_number = "0123456789";
        cd.own_number = "0987654321";
        cd_modem.reset();  // the old ones let go of their lines before the new ones take them
        dut_modem.reset();
        const auto network = std::make_shared<sim::Network>(loop);
        dut_modem = std::make_unique<sim::Modem>(loop, dut_line, dut, network);
        cd_modem = std::make_unique<sim::Modem>(loop, cd_line, cd, network);
        dut_modem->KeepTranscript();
        cd_modem->KeepTranscript();
        form().chkCSD.Value = 1;
    }
    bool RunToEnd() {
        StartRun();
        return loop.AdvanceUntil([&] { return RunEnded(); }, Millis{300000});
    }
    std::string Log() const {
        const auto logs = home.LogFiles();
        return logs.empty() ? "" : home.Read("LogTst/" + logs.back());
    }
    std::string Codes() const {
        const std::string log = Log();
        const std::string header = "Error code\r\n" + std::string(50, '-') + "\r\n";
        const auto from = log.find(header);
        const auto to = log.find("\r\n\r\n---------- End");
        if (from == std::string::npos || to == std::string::npos) return "?";
        return log.substr(from + header.size(), to - from - header.size());
    }
    // The settings query's first line reached the DUT after the call's commands.
    bool QueriedSettingsAfterTheCall() const {
        const std::string text = DutText();
        const auto call = text.find("AT&C1&D1\r");
        return call != std::string::npos && text.find("ATI\r", call) != std::string::npos;
    }
    ~DataCallTest() override {
        if (!HasFailure()) return;
        if (dut_modem) std::cerr << "--- DUT modem ---\n" << dut_modem->Transcript();
        if (cd_modem) std::cerr << "--- CD modem ---\n" << cd_modem->Transcript();
    }
    std::unique_ptr<sim::Modem> dut_modem;
    std::unique_ptr<sim::Modem> cd_modem;
};

TEST_F(DataCallTest, ACallPassesThroughDataEscapeAndHangUp) {
    Plug({}, {});
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form().lblCSD.Caption, "Pass");
    EXPECT_EQ(form().lblData.Caption, "Pass");
    EXPECT_EQ(form().lblSet.Caption, "Pass");
    EXPECT_EQ(form().lblStatus.Caption, "Completed");
    const std::string log = Log();
    EXPECT_NE(log.find("CSD: Pass\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Data transfer: Pass\r\n"), std::string::npos) << log;
    EXPECT_EQ(Codes(), "");
    // Both modems are back in command mode with the call gone and the carrier off.
    EXPECT_EQ(dut_modem->Call(), sim::CallState::kIdle);
    EXPECT_EQ(cd_modem->Call(), sim::CallState::kIdle);
    EXPECT_FALSE(dut_line.Carrier());
    const auto cd_text = [&] {
        std::string text;
        for (const auto& write : cd_writes) text += write.text;
        return text;
    }();
    EXPECT_NE(cd_text.find("ATD0123456789\r"), std::string::npos);
    EXPECT_NE(cd_text.find("Testing"), std::string::npos);  // the CD's echo
}

struct FailureCase {
    const char* name;
    sim::Scenario dut;
    sim::Scenario cd;
    const char* csd;    // lblCSD's caption
    const char* data;   // lblData's caption
    const char* codes;  // the log's error list, in the order raised
};
// After 0055 and a lost escape the DUT is still in the call: the settings query's lines go into
// it as data, and the query fails too. After 0051 and 0056 the call is ended before the run goes
// on, so the query is answered.
const FailureCase kFailureCases[] = {
    {"CarrierAlreadyOn", {.carrier_always_on = true}, {}, "Fail", "Not tested", "0051\r\n"},
    {"NoRing", {.no_ring = true}, {}, "Fail", "Not tested", "0052\r\n"},
    {"RingButNoConnection", {.no_connect = true}, {}, "Fail", "Not tested", "0053\r\n"},
    {"NoEcho", {}, {.data_lost = true}, "Pass", "Fail", "0055\r\n0070\r\n"},
    {"CarrierNeverOn", {.carrier_never_on = true}, {}, "Fail", "Not tested", "0056\r\n"},
    {"EscapeIgnored", {.escape_ignored = true}, {}, "Pass", "Fail", "0070\r\n"},
    {"HangUpIgnored", {.hangup_ignored = true}, {}, "Pass", "Fail", ""},
};

class DataCallFailureTest : public DataCallTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DataCallFailureTest, MarksTheCallAndGoesOnToTheSettingsQuery) {
    const FailureCase& c = GetParam();
    Plug(c.dut, c.cd);
    ASSERT_TRUE(RunToEnd());
    const std::string log = Log();
    EXPECT_NE(log.find(std::string("CSD: ") + c.csd + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("Data transfer: ") + c.data + "\r\n"), std::string::npos);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_TRUE(QueriedSettingsAfterTheCall());
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const FailureCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Faults, DataCallFailureTest, testing::ValuesIn(kFailureCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DataCallTest, ACarrierAlreadyOnFailsBeforeTheCallIsPlaced) {
    Plug({.carrier_always_on = true}, {});
    StartRun();
    loop.AdvanceUntil([&] { return form().lblCSD.Caption == "Fail"; }, Millis{120000});
    // The escape and the hang-up, in case a call is up, then the query.
    EXPECT_TRUE(loop.AdvanceUntil([&] { return run().sCurStep == "bSet"; }, Millis{10000}));
    for (const auto& write : cd_writes) EXPECT_EQ(write.text.find("ATD"), std::string::npos);
}

TEST_F(DataCallTest, WithGprsTickedAFailedCallGoesOnToGprs) {
    Plug({.no_ring = true}, {});
    form().chkGPRS.Value = 1;
    form().txtAPN.Text = "internet";
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return run().sCurStep == "bGPRS"; }, Millis{180000}));
    EXPECT_EQ(form().lblCSD.Caption, "Fail");
    EXPECT_EQ(run().sErrorCodes, "0052\r\n");
}

TEST_F(DataCallTest, RepliesInRandomPiecesStillCarryTheCall) {
    for (std::uint32_t seed : {3u, 11u}) {
        SCOPED_TRACE(seed);
        Plug({.split_replies = true, .seed = seed}, {.split_replies = true, .seed = seed + 1});
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(form().lblData.Caption, "Pass");
        EXPECT_EQ(form().lblStatus.Caption, "Completed");
    }
}

}  // namespace
}  // namespace modemdiag
