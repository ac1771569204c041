// The baud-rate hunt: five rates, highest first, then the give-up.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// The handler logs the program's baud rate at each "AT\r" probe and answers only at 9600. Its
// reply echoes the command before OK, and the hunt still accepts it.
TEST_F(EngineTest, ADutAnsweringOnlyAt9600IsFoundByTheFifthProbe) {
    std::vector<int> probe_rates;
    dut_line.on_modem_receive = [&](std::string text) {
        const int rate = dut_line.ProgramSettings()->baud_rate;
        if (text == "AT\r") probe_rates.push_back(rate);
        if (text == "AT\r" && rate == 9600) dut_line.ModemWrite("AT\r\r\nOK\r\n");
    };
    StartRun();
    loop.AdvanceUntil([&] { return run().sCurStep == "bAT"; }, Millis{10000});
    EXPECT_EQ(probe_rates, (std::vector<int>{115200, 57600, 38400, 19200, 9600}));
    EXPECT_EQ(run().sCurStep, "bAT");
    EXPECT_EQ(run().DutPort.BaudRate, "9600");
    // Only the first four probes go unanswered: 4 × 1500 ms = 6000 ms. The fifth is answered at
    // once in virtual time.
    EXPECT_EQ(loop.Now(), Millis{6000});  // four time-outs of 1.5 s
    EXPECT_EQ(comm0.Line().baud_rate, 9600);
}

// Nothing answers here, so all five probes go out within the 10 s. The run then ends with a box,
// the port closed, no error codes and no log file.
TEST_F(EngineTest, ASilentDutIsGivenUpAfterFiveProbesWithoutALog) {
    StartRun();
    Advance(Millis{10000});
    EXPECT_EQ(DutCommands(), (std::vector<std::string>{"AT", "AT", "AT", "AT", "AT"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Device under test");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Can not communicate with the device under test!\r\nPlease ensure that you have "
              "selected the correct COM port.");
    EXPECT_EQ(form().lblStatus.Caption, "Can not communicate with the device under test ...");
    EXPECT_EQ(form().btnTest.Caption, "Start Test");
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_TRUE(run().sErrorCodes.empty());
    EXPECT_TRUE(home.LogFiles().empty());
    EXPECT_EQ(loop.Now(), Millis{10000});
    EXPECT_EQ(run().iDutProbeCount, 0);  // the next run starts at the first rate again
}

// Port map entry 12 points at the simulated DUT, so choosing "COM12" sets PortNo 12 and opens the
// link. Once the list is emptied, the next run falls back to port 1.
TEST_F(EngineTest, TheChosenPortEntryIsOpenedAndAnEmptyListTriesPortOne) {
    ports.Set(12, "sim:dut");
    form().cmbPort[0].List = {"COM12"};
    form().cmbPort[0].ListIndex = 0;
    StartRun();
    EXPECT_EQ(run().DutPort.PortNo, 12);
    EXPECT_TRUE(comm0.PortOpen());
    // Lets the first run play out before the list is cleared and a second run is started.
    Advance(Millis{10000});
    form().cmbPort[0].Clear();
    StartRun();
    EXPECT_EQ(run().DutPort.PortNo, 1);
}

// The DUT answers at the first rate. The cooperating device answers only at 38400, so its own hunt
// must step down from the higher rates before the run reaches bAT.
TEST_F(EngineTest, TheCooperatingDeviceIsHuntedAfterTheDutWhenTheDataCallIsTicked) {
    form().chkCSD.Value = 1;
    dut_line.on_modem_receive = [&](std::string text) {
        if (text == "AT\r") dut_line.ModemWrite("\r\nOK\r\n");
    };
    cd_line.on_modem_receive = [&](std::string text) {
        if (text == "AT\r" && cd_line.ProgramSettings()->baud_rate == 38400) {
            cd_line.ModemWrite("\r\nOK\r\n");
        }
    };
    StartRun();
    loop.AdvanceUntil([&] { return run().sCurStep == "bAT"; }, Millis{10000});
    EXPECT_EQ(run().sCurStep, "bAT");
    EXPECT_EQ(run().CdPort.BaudRate, "38400");
    EXPECT_TRUE(comm0.PortOpen());
    EXPECT_TRUE(comm1.PortOpen());
    EXPECT_EQ(comm1.Line().baud_rate, 38400);
}

// Sharing the DUT's port, the cooperating device never answers. The give-up closes the DUT's link
// as well and offers Start Test again.
TEST_F(EngineTest, ACooperatingDeviceOnTheDutsPortIsGivenUpWithItsOwnBox) {
    form().chkCSD.Value = 1;
    form().cmbPort[1].ListIndex = 0;  // the same port as the DUT
    dut_line.on_modem_receive = [&](std::string text) {
        if (text == "AT\r") dut_line.ModemWrite("\r\nOK\r\n");
    };
    StartRun();
    Advance(Millis{10000});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Cooperating device");
    EXPECT_EQ(form().lblStatus.Caption, "Can not communicate with the cooperating device ...");
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_EQ(form().btnTest.Caption, "Start Test");
}

}  // namespace
}  // namespace modemdiag

namespace modemdiag {
namespace {

using testing_support::EngineTest;

TEST_F(EngineTest, TheHiddenConnectButtonsToggleTheirLinks) {
    run().DutPort.SetDefault();
    engine->btnConnMdm0_Click();
    EXPECT_EQ(form().btnConnMdm0.Caption, "Disconnect");
    // Delivers the queued write so that DutText sees the escape byte and the init command.
    loop.RunPending();
    EXPECT_EQ(DutText(),
              "\x1b"
              "ATE1+CMEE=1;&W\r");
    engine->btnConnMdm0_Click();
    EXPECT_EQ(form().btnConnMdm0.Caption, "Connect");
    EXPECT_FALSE(comm0.PortOpen());

    // With default settings on port 9, which has no entry in the port map, opening fails with
    // error 8002, a box appears, and the button keeps its Connect caption.
    run().CdPort.SetDefault();
    run().CdPort.PortNo = 9;  // nothing there
    engine->btnConnMdm1_Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Cooperating Device");
    EXPECT_EQ(dialogs.boxes[0].text, "Error 8002: Invalid Port Number");
    EXPECT_EQ(form().btnConnMdm1.Caption, "Connect");
}

}  // namespace
}  // namespace modemdiag
