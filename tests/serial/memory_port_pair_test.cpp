// The in-memory line: each write arrives whole, in order, as its own posted event, and bytes
// still on the way when the line goes reach nobody.
#include "serial/memory_port_pair.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/virtual_loop.h"

namespace modemdiag {
namespace {

using Texts = std::vector<std::string>;

struct Ends {
    explicit Ends(MemoryPortPair& pair) : program(pair.OpenProgramEnd(LineSettings{115200, true})) {
        pair.on_modem_receive = [this](std::string bytes) { to_modem.push_back(std::move(bytes)); };
        program->on_ready_read = [this] { to_program.push_back(program->ReadAll()); };
    }
    std::unique_ptr<SerialLine> program;
    Texts to_modem, to_program;
};

TEST(MemoryPortPairTest, EachWriteArrivesWholeInOrderAsItsOwnEvent) {
    VirtualLoop loop;
    MemoryPortPair pair(loop);
    Ends ends(pair);
    const std::string long_reply = "\r\nZolv\r\nKL-510\r\nRevision: 1.02 build 7\r\n\r\nOK\r\n";
    ends.program->Write("AT+CGMI;+CGMM;+CGMR;+CGSN\r");
    pair.ModemWrite(long_reply);
    ends.program->Write("AT\r");
    pair.ModemWrite("\r\nOK\r\n");
    EXPECT_TRUE(ends.to_modem.empty());  // never from inside the write
    EXPECT_TRUE(ends.to_program.empty());
    loop.RunPending();
    EXPECT_EQ(ends.to_modem, (Texts{"AT+CGMI;+CGMM;+CGMR;+CGSN\r", "AT\r"}));
    EXPECT_EQ(ends.to_program, (Texts{long_reply, "\r\nOK\r\n"}));
    // A short write after long ones carries nothing of them.
    pair.ModemWrite("X");
    ends.program->Write("Y");
    loop.RunPending();
    EXPECT_EQ(ends.to_program.back(), "X");
    EXPECT_EQ(ends.to_modem.back(), "Y");
}

TEST(MemoryPortPairTest, WhatIsOnTheWayWhenTheLineGoesReachesNobody) {
    VirtualLoop loop;
    auto old_pair = std::make_unique<MemoryPortPair>(loop);
    {
        Ends old_ends(*old_pair);
        old_pair->ModemWrite("\r\nRING\r\n");
        old_ends.program->Write("ATA\r");
    }
    old_pair.reset();
    // A line made afterwards, maybe where the old one was, hears none of it.
    MemoryPortPair pair(loop);
    Ends ends(pair);
    loop.RunPending();
    EXPECT_TRUE(ends.to_modem.empty());
    EXPECT_TRUE(ends.to_program.empty());
    pair.ModemWrite("\r\nOK\r\n");
    loop.RunPending();
    EXPECT_EQ(ends.to_program, (Texts{"\r\nOK\r\n"}));
}

TEST(MemoryPortPairTest, WhatArrivesWhileTheProgramsEndIsClosedIsDropped) {
    VirtualLoop loop;
    MemoryPortPair pair(loop);
    auto ends = std::make_unique<Ends>(pair);
    pair.ModemWrite("\r\nRING\r\n");
    ends.reset();  // the port is closed before the posted bytes arrive
    loop.RunPending();
    Ends reopened(pair);
    pair.ModemWrite("\r\nOK\r\n");
    loop.RunPending();
    EXPECT_EQ(reopened.to_program, (Texts{"\r\nOK\r\n"}));
}

}  // namespace
}  // namespace modemdiag
