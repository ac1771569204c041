// A modem's device goes away in the middle of a run, in virtual time: the port reports the loss
// just as a step has been issued, before the modem could answer. The operator is told once, the
// step's time-out decides, and the run ends as any run with that failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diagnosis/diagnosis.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

struct LossCase {
    const char* name;
    bool data_call;      // "CSD Test" ticked, with the CD on the network
    bool cd_lost;        // the CD's device goes, rather than the DUT's
    const char* step;    // the device goes as this step is issued
    const char* status;  // how the run ends
};

const LossCase kLossCases[] = {
    {"DutAtTheHunt", false, false, "bBR", "Can not communicate with the device under test ..."},
    {"DutAtTheIdentity", false, false, "bAT", "Fail with error: 0010"},
    {"DutAtTheSim", false, false, "bSIM", "Fail with error: 0020"},
    {"DutAtTheRegistration", false, false, "bReg", "Fail with error: 0031"},
    {"DutAtTheSignal", false, false, "bCSQ", "Fail with error: 0032"},
    {"DutAtTheShortMessage", false, false, "bSMS", "Fail with error: 0040; 0070"},
    {"DutAtTheSettingsQuery", false, false, "bSet", "Fail with error: 0070"},
    {"DutAtTheCall", true, false, "bCSD", "Fail with error: 0052; 0070"},
    {"CdAtTheHunt", true, true, "bBR1", "Can not communicate with the cooperating device ..."},
    // Gone before the dial: no call comes, and the run goes on to the settings query.
    {"CdAtTheCarrierCheck", true, true, "bDCD", "Fail with error: 0052"},
    // Gone in the call: the DUT's data gets no echo, and the DUT stays in the call, so the
    // settings query fails too.
    {"CdAtTheData", true, true, "bData", "Fail with error: 0055; 0070"},
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class PortLossTest : public EngineTest, public testing::WithParamInterface<LossCase> {
protected:
    ~PortLossTest() override {
        if (!HasFailure()) return;
        if (dut_modem) std::cerr << "--- DUT modem ---\n" << dut_modem->Transcript();
        if (cd_modem) std::cerr << "--- CD modem ---\n" << cd_modem->Transcript();
    }
    std::unique_ptr<sim::Modem> dut_modem;
    std::unique_ptr<sim::Modem> cd_modem;
};

TEST_P(PortLossTest, TheOperatorIsToldOnceAndTheTimeOutsEndTheRun) {
    const LossCase& c = GetParam();
    sim::Scenario dut, cd;
    dut.own_number = "0123456789";
    cd.own_number = "0987654321";
    const auto network = std::make_shared<sim::Network>(loop);
    dut_modem = std::make_unique<sim::Modem>(loop, dut_line, dut, network);
    cd_modem = std::make_unique<sim::Modem>(loop, cd_line, cd, network);
    form().chkCSD.Value = c.data_call ? 1 : 0;
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return run().sCurStep == c.step; }, Millis{120000}));
    (c.cd_lost ? cd_line : dut_line).Lose();

    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{600000}));
    EXPECT_EQ(form().lblStatus.Caption, c.status);
    int told = 0;
    for (const auto& box : dialogs.boxes) {
        told += box.text == std::string("The modem on COM") + (c.cd_lost ? "2" : "1") +
                                " is lost: its port has gone away.";
    }
    EXPECT_EQ(told, 1);
    // The codes raised after the loss are explained by it, not by what the modem said before.
    const auto why = engine->diagnoses();
    if (!why.empty()) {
        EXPECT_NE(
            why[0].cause.find(std::string("port COM") + (c.cd_lost ? "2" : "1") + " went away"),
            std::string::npos)
            << why[0].cause;
    }
    for (const auto& code : why) {
        if (code.code == "0070" && c.cd_lost) {
            EXPECT_EQ(code.cause.find("went away"), std::string::npos);  // the DUT's own failure
        }
    }
    const bool gave_up = std::string(c.status).rfind("Can not", 0) == 0;
    EXPECT_EQ(results.size(), gave_up ? 0u : 1u);
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_FALSE(comm1.PortOpen());
}

INSTANTIATE_TEST_SUITE_P(DeviceGone, PortLossTest, testing::ValuesIn(kLossCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
