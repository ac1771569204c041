// The dial-up as pppd sees it: the DUT's device and rate, the credentials kept off every command
// line, the interface the ping is bound to, and the reasons pppd gives when it refuses.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/gprs/gprs_engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::FileText;
using testing_support::GprsEngineTest;
using testing_support::GprsFixture;

// Every process's argument list, NULs read as blanks.
std::vector<std::string> AllCommandLines() {
    std::vector<std::string> lines;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return lines;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        // Only all-digit names under /proc are processes; entries such as "self" or "sys" are
        // skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string text = FileText("/proc/" + name + "/cmdline");
        // cmdline separates arguments with NULs, so joining them with blanks lets a plain find
        // match a script name or part of an argument.
        std::replace(text.begin(), text.end(), '\0', ' ');
        lines.push_back(std::move(text));
    }
    ::closedir(proc);
    return lines;
}

class DialUpTest : public GprsEngineTest {
protected:
    std::string record = run().sGprsResultFile[1] + ".dial";
};

TEST_F(DialUpTest, TheCredentialsReachPppdInAPrivateFileAndOnNoCommandLine) {
    engine->hooks.gprs_commands.dial =
        GprsFixture("dial_records.sh") + " " + record + " %DEVICE% %BAUD% updetach file %OPTIONS%";
    // The port number is turned into a device one lower, so the run's port 3 must reach the
    // command as /dev/ttyUSB2.
    engine->hooks.gprs_commands.device_of_port = [](int port) {
        return "/dev/ttyUSB" + std::to_string(port - 1);
    };
    // The quote and backslash test the escaping in the options file, where each gets a backslash
    // before it.
    const std::string password = "pa\"ss\\word-7f3e";
    form().txtUN.Text = "gprs user";
    form().txtPW.Text = password;
    StartGprsTest("10.0.0.1");
    run().DutPort.PortNo = 3;
    run().DutPort.BaudRate = "57600";

    // Watches every argument list while pppd's stand-in runs.
    std::atomic<bool> dialling{true};
    std::atomic<bool> password_seen{false};
    std::atomic<bool> stand_in_seen{false};
    // Polls /proc until the dial ends. The prefix "pa\"ss" of the password is enough to catch it
    // on any argument list.
    std::thread watcher([&] {
        while (dialling) {
            for (const std::string& line : AllCommandLines()) {
                if (line.find("dial_records.sh") != std::string::npos) stand_in_seen = true;
                if (line.find("pa\"ss") != std::string::npos) password_seen = true;
            }
        }
    });
    Advance(Millis{20000});
    dialling = false;
    watcher.join();
    EXPECT_TRUE(stand_in_seen);
    EXPECT_FALSE(password_seen);

    const std::string args = FileText(record + ".args");
    EXPECT_EQ(args.rfind("/dev/ttyUSB2 57600 updetach file /", 0), 0u) << args;
    EXPECT_EQ(FileText(record + ".mode"), "600\n");
    EXPECT_EQ(FileText(record + ".options"),
              "# modemdiag: the operator's credentials for this dial-up\n"
              "user \"gprs user\"\n"
              "password \"pa\\\"ss\\\\word-7f3e\"\n");
    // Gone once pppd has returned.
    const std::string options_path =
        args.substr(args.rfind(' ') + 1, args.size() - args.rfind(' ') - 2);
    EXPECT_FALSE(std::filesystem::exists(options_path)) << options_path;
    EXPECT_EQ(ShownStatus(), "Ping user defined address ...");
}

TEST_F(DialUpTest, AControlCharacterInTheCredentialsFailsTheDialWithItsReason) {
    engine->hooks.gprs_commands.dial = GprsFixture("dial_ok.sh") + " file %OPTIONS%";
    // A newline in the password must stop the dial before any process starts, so runner.runs stays
    // empty.
    form().txtPW.Text = "secret\nconnect /bin/evil";
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000});
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(run().sErrorCodes, "0061\r\n");
    EXPECT_EQ(run().sGprsLog, "The user name or the password holds a control character.\r\n");
}

TEST_F(DialUpTest, ThePingIsBoundToTheInterfaceTheDialUpNamed) {
    // %IFACE% gets the interface that dial_ok.sh's output named, here ppp0.
    UseCommands("dial_ok.sh", "ping_ok.sh -I %IFACE% %ADDR%", "hangup_ok.sh");
    StartGprsTest("10.0.0.1");
    Advance(Millis{25000});
    ASSERT_EQ(runner.starts.size(), 1u);
    EXPECT_EQ(runner.starts[0].args,
              (CommandArgs{GprsFixture("ping_ok.sh"), "-I", "ppp0", "10.0.0.1"}));
}

// Without an interface the ping would leave by the LAN: nothing is pinged, and the result file
// says why.
TEST_F(DialUpTest, ADialUpThatNamesNoInterfaceGetsNoPingAndFails) {
    UseCommands("dial_no_interface.sh", "ping_ok.sh -I %IFACE% %ADDR%", "hangup_ok.sh");
    StartGprsTest("10.0.0.1");
    // The first ping round plus the fallback round: in both, no ping may start.
    Advance(Millis{45000 + 40000});
    EXPECT_TRUE(PingedAddresses().empty());
    EXPECT_EQ(run().sErrorCodes, "0062\r\n");
    EXPECT_NE(run().sPingOutput.find("No ping: the dial-up named no interface"), std::string::npos)
        << run().sPingOutput;
    // Hang-up after 3 s, judged 15 s later, and the settings query 3 s after that.
    Advance(Millis{3000 + 15000 + 3000});
    EXPECT_EQ(run().sCurStep, "bSet");
}

struct RefusalCase {
    const char* name;
    const char* dial;
    const char* reason_start;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PppdRefusalTest : public DialUpTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(PppdRefusalTest, Is0061WithTheReasonInTheLogAndTheRunGoesOn) {
    UseCommands(GetParam().dial, "ping_ok.sh %ADDR%", "hangup_ok.sh");
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000});
    EXPECT_EQ(run().sErrorCodes, "0061\r\n");
    EXPECT_EQ(ShownStatus(), "Test fail: Error 0061 ...");
    EXPECT_NE(run().sGprsLog.find(GetParam().reason_start), std::string::npos) << run().sGprsLog;
    Advance(Millis{3000 + 15000 + 3000});
    EXPECT_EQ(run().sCurStep, "bSet");
}

// The test names come from the name field, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Refusals, PppdRefusalTest,
                         testing::Values(RefusalCase{"NotSetUserId", "dial_not_setuid.sh",
                                                     "Only members of the dip group may run pppd"},
                                         RefusalCase{"NoKernelSupport", "dial_no_kernel_ppp.sh",
                                                     "This system has no kernel support for PPP"},
                                         RefusalCase{"NotFound", "no_such_pppd.sh",
                                                     "The dial-up command (pppd) was not found"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A program that is there but may not be run by this user: Debian's pppd outside the dip group.
// Root may run anything that has an execute bit, so a file without any stands in for it.
TEST_F(DialUpTest, APppdThatMayNotBeRunNamesTheDipGroup) {
    // dial_not_allowed.sh has no execute bit, so even root cannot run it. Like dial_not_setuid.sh,
    // it must yield the dip group reason.
    UseCommands("dial_not_allowed.sh", "ping_ok.sh %ADDR%", "hangup_ok.sh");
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000});
    EXPECT_EQ(run().sErrorCodes, "0061\r\n");
    EXPECT_NE(run().sGprsLog.find("Only members of the dip group may run pppd"), std::string::npos)
        << run().sGprsLog;
}

}  // namespace
}  // namespace modemdiag
