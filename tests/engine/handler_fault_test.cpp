// No failure leaves an event handler: a component failure ends the handler quietly, any other
// failure is reported once with what was running and ends the run with its log.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

class HandlerFaultTest;

struct FaultCase {
    const char* name;
    void (*provoke)(HandlerFaultTest&);  // brings the engine to the fault
    const char* report;                  // what the box says was running
};

class HandlerFaultTest : public EngineTest, public testing::WithParamInterface<FaultCase> {
public:
    // A run that has reached the SIM step, so that there is a run to end.
    void RunToSim() {
        StartRun();
        ModemSends("\r\nOK\r\n");
        ModemSends("\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n\r\nOK\r\n");
        ASSERT_EQ(run().sCurStep, "bSIM");
    }
    // The DUT's end of the line fails with a programmer's error on the next write of `command`.
    void FailDutWrite(const std::string& command) {
        const auto record = dut_line.on_program_write;
        dut_line.on_program_write = [record, command](std::string_view text, Millis at) {
            record(text, at);
            if (text == command) throw std::logic_error("injected");
        };
    }

    static void ReceiveEventOfTheDut(HandlerFaultTest& t) {
        t.RunToSim();
        t.engine->hooks.command_traffic = [](std::string_view) {
            throw std::logic_error("injected");
        };
        t.ModemSends("\r\n+CPIN: SIM PIN\r\n");
    }
    static void ReceiveEventOfTheCd(HandlerFaultTest& t) {
        t.RunToSim();
        t.engine->OpenCdPort();
        const auto record = t.cd_line.on_program_write;
        t.cd_line.on_program_write = [record](std::string_view text, Millis at) {
            record(text, at);
            throw std::logic_error("injected");
        };
        t.CdSends("Testing");  // the CD echoes it at once
    }
    static void TimerTick(HandlerFaultTest& t) {
        t.RunToSim();
        t.ModemSends("\r\n+CPIN: READY\r\n\r\nOK\r\n");
        t.FailDutWrite("AT+COPS?;+CREG?\r");
        t.Advance(Millis{3000});
    }
    static void Click(HandlerFaultTest& t) {
        t.FailDutWrite("AT\r");
        t.StartRun();
    }
};

const FaultCase kFaultCases[] = {
    {"ReceiveEventOfTheDut", &HandlerFaultTest::ReceiveEventOfTheDut,
     "Program error in the DUT's receive event during step bSIM: injected"},
    {"ReceiveEventOfTheCd", &HandlerFaultTest::ReceiveEventOfTheCd,
     "Program error in the CD's receive event during step bSIM: injected"},
    {"TimerTick", &HandlerFaultTest::TimerTick,
     "Program error in tmrReg during step bReg: injected"},
    {"Click", &HandlerFaultTest::Click,
     "Program error in the click on Start Test during step bBR: injected"},
};

TEST_P(HandlerFaultTest, ReportsOnceAndEndsTheRunWithItsLog) {
    const FaultCase& c = GetParam();
    c.provoke(*this);
    loop.RunPending();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(dialogs.boxes[0].text, c.report);
    EXPECT_TRUE(RunEnded());
    EXPECT_EQ(home.LogFiles().size(), 1u);
    for (FormTimer* timer : form().Timers()) EXPECT_FALSE(timer->Enabled());
    // The program goes on: the next run starts as ever.
    dut_line.on_program_write = nullptr;
    cd_line.on_program_write = nullptr;
    engine->hooks.command_traffic = nullptr;
    StartRun();
    EXPECT_EQ(run().sCurStep, "bBR");
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerFaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A component failure that escapes a handler only ends that handler: no box, the run goes on.
TEST_F(HandlerFaultTest, ComponentFailureIsSkipped) {
    RunToSim();
    int fails = 1;
    engine->hooks.command_traffic = [&](std::string_view) {
        if (fails-- > 0) throw ComponentError(kErrDeviceNotOpen, "device not open");
    };
    ModemSends("\r\n+CPIN: READY\r\n\r\nOK\r\n");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(form().lblSIM.Caption, "Pass");
    EXPECT_EQ(run().sCurStep, "bReg");
    EXPECT_FALSE(RunEnded());
}

}  // namespace
}  // namespace modemdiag
