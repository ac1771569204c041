// The texts of the GPRS test: command templates, ping addresses, and the verdicts read from the
// commands' outputs.
#include <gtest/gtest.h>

#include <map>

#include "gprs/gprs_commands.h"
#include "gprs/gprs_verdicts.h"
#include "gprs/ping_address.h"
#include "gprs/process_runner.h"

namespace modemdiag {
namespace {

// Each case shows that ExpandCommand splits the template on blanks and tabs before it fills in
// placeholders. So "ping %ADDR%" with the address "a b" gives two arguments, "ping" and "a b", not
// three. A placeholder inside a word, as in "peer=%ENTRY%.conf", is filled in place and the word
// stays one argument.
TEST(GprsCommandsTest, TemplatesBecomeArgumentsAndValuesStayInTheirWord) {
    struct Case {
        const char* name;
        const char* command_template;
        const char* address;
        CommandArgs args;
    };
    // An empty address still yields its own "" argument, and a filled-in value is never searched
    // again, so "%ENTRY%" given as the address stays as it is. "%HOST%" is not a known
    // placeholder, and "%ADDR" lacks its closing percent sign, so both are kept as they are. A
    // template of blanks only expands to no arguments at all.
    const Case cases[] = {
        {"Dial", "pppd call %ENTRY% updetach", "", {"pppd", "call", "zolvgprs", "updetach"}},
        {"InsideAWord",
         "/usr/bin/pon peer=%ENTRY%.conf",
         "",
         {"/usr/bin/pon", "peer=zolvgprs.conf"}},
        {"ExtraBlanksAndTabs",
         "  ping\t -c 4   %ADDR%  ",
         "10.0.0.1",
         {"ping", "-c", "4", "10.0.0.1"}},
        {"ABlankInTheValueSplitsNothing", "ping %ADDR%", "a b", {"ping", "a b"}},
        {"AnEmptyValueStaysAnArgument", "ping %ADDR% -q", "", {"ping", "", "-q"}},
        {"AValueIsNotSearchedAgain", "echo %ADDR%", "%ENTRY%", {"echo", "%ENTRY%"}},
        {"BothInOneWord", "x=%ENTRY%@%ADDR%", "h", {"x=zolvgprs@h"}},
        {"AnUnknownPlaceholderStays", "echo %HOST% %ADDR", "h", {"echo", "%HOST%", "%ADDR"}},
        {"Blank", "   ", "h", {}},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT, so the trace names the case that failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandCommand(c.command_template, kDialupEntry, c.address), c.args);
    }
}

// GprsCommandsFromEnvironment reads variables through the function it is given rather than the
// real environment. A variable that is set and not blank replaces its template. A blank one counts
// as unset, so ping keeps its default, and hangup, which is not set at all, keeps its default too.
TEST(GprsCommandsTest, TheEnvironmentReplacesTheTemplatesItSets) {
    const std::map<std::string, std::string> variables = {
        {"MODEMDIAG_DIAL_CMD", "/opt/dial.sh %ENTRY%"},
        {"MODEMDIAG_PING_CMD", "  "},  // blank: as if unset
    };
    // Like getenv, the lookup returns nullptr for a missing name. The returned c_str pointers
    // point into the map, which outlives the call.
    const GprsCommands commands = GprsCommandsFromEnvironment([&](const char* name) {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(commands.dial, "/opt/dial.sh %ENTRY%");
    // The default ping template ties the ping to the link's interface through %IFACE%.
    EXPECT_EQ(commands.ping, "ping -c 4 -I %IFACE% %ADDR%");
    EXPECT_EQ(commands.hangup, "poff %ENTRY%");
}

// Ping resolves the names and refuses what is no address; only what would change what ping
// does (an option) or what no name holds (a control character) stays away from it.
TEST(PingAddressTest, EverythingButOptionsAndControlCharactersIsPinged) {
    struct Case {
        const char* address;
        bool pinged;
    };
    // The only refusals are the empty string, a leading dash (ping would read it as an option) and
    // control characters: newline, tab, backspace, DEL (0x7f) and ESC. Shell syntax such as
    // ";reboot" or "$(reboot)" passes, because the address reaches ping as one argument with no
    // shell in between.
    const Case cases[] = {
        {"www.zolv.com", true},
        {"www.zolv.com.", true},
        {"10.0.0.1", true},
        {"2001:db8::1", true},
        {"fe80::1%eth0", true},
        {"under_score.example.net", true},
        {"b\xc3\xbc"
         "cher.example",
         true},                     // an internationalised name in UTF-8
        {"a b", true},              // no host, ping says so
        {"10.0.0.1;reboot", true},  // no shell: one argument, no host
        {"$(reboot)", true},
        {"host-.example", true},
        {"", false},
        {"-f", false},
        {"-c1000", false},
        {"host\nname", false},
        {"tab\there", false},
        {"back\bspace", false},
        {"del\x7f", false},
        {"esc\x1b[2J", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsPingAddress(c.address), c.pinged);
    }
    // The explicit length of 10 keeps the embedded NUL and the 'x' after it, which a plain C
    // string would drop. The NUL must be refused like any other control character.
    EXPECT_FALSE(IsPingAddress(std::string("10.0.0.1\0x", 10)));
}

// The runner ends each output file with an exit line. These three readers accept it only as the
// file's last line.
TEST(GprsVerdictsTest, TheExitLineIsReadFromTheLastLineOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<int> status;
        std::optional<CommandExit> exit;
        std::string output;  // the text without its exit line: what the command wrote
    };
    // "AsTheFileObjectReadsIt" shows that an empty "\r\n" line after the exit line is tolerated.
    // "NotTheLastLine" shows that an exit line followed by more text is ignored and the text comes
    // back whole. A signal gives no status but does give a CommandExit whose first field is false.
    // "0x" and a signal line with no number are both rejected.
    const Case cases[] = {
        {"Zero", "out\r\n[exit status 0]\r\n", 0, CommandExit{true, 0}, "out\r\n"},
        {"NonZero", "[exit status 2]\n", 2, CommandExit{true, 2}, ""},
        {"Signalled", "out\n[ended by signal 15]\n", std::nullopt, CommandExit{false, 15}, "out\n"},
        {"AsTheFileObjectReadsIt", "out\n[exit status 1]\n\r\n", 1, CommandExit{true, 1}, "out\n"},
        {"StillRunning", "64 bytes from 10.1.1.1\n", std::nullopt, std::nullopt,
         "64 bytes from 10.1.1.1\n"},
        {"NotTheLastLine", "[exit status 0]\nmore\n", std::nullopt, std::nullopt,
         "[exit status 0]\nmore\n"},
        {"Garbled", "[exit status 0x]\n", std::nullopt, std::nullopt, "[exit status 0x]\n"},
        {"SignalGarbled", "[ended by signal]\n", std::nullopt, std::nullopt, "[ended by signal]\n"},
        {"Empty", "", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordedExitStatus(c.text), c.status);
        EXPECT_EQ(RecordedExit(c.text), c.exit);
        EXPECT_EQ(WithoutExitLine(c.text), c.output);
    }
    // ExitLine writes the line without a line end, in the two forms the readers above parse.
    EXPECT_EQ(ExitLine(true, 0), "[exit status 0]");
    EXPECT_EQ(ExitLine(false, 9), "[ended by signal 9]");
}

TEST(GprsVerdictsTest, APingGotAReplyWhenItsFileShowsOne) {
    struct Case {
        const char* name;
        std::string output;
        bool reply;
    };
    // The cases require a reply whenever a nonzero count is received, even with errors ("3
    // received, +1 errors"), and "10 received" must not be read as "0 received". A still-running
    // file counts as a reply if it already holds a "64 bytes from" line. Resolver failures, a bare
    // nonzero exit line, a kill before any answer and the Windows messages all count as no reply.
    const Case cases[] = {
        {"AllAnswered", "4 packets transmitted, 4 received, 0% packet loss\r\n[exit status 0]\r\n",
         true},
        {"PartialLoss", "4 packets transmitted, 2 received, 50% packet loss\r\n[exit status 0]\r\n",
         true},
        {"TenReceivedIsNotZero",
         "10 packets transmitted, 10 received, 0% packet loss\r\n[exit status 0]\r\n", true},
        {"NoneAnswered",
         "4 packets transmitted, 0 received, 100% packet loss\r\n[exit status 1]\r\n", false},
        {"Unreachable",
         "From 10.64.64.64 icmp_seq=1 Destination Host Unreachable\r\n4 packets transmitted, 0 "
         "received, +4 errors, 100% packet loss\r\n[exit status 1]\r\n",
         false},
        {"UnreachableNowAndThen",
         "64 bytes from 10.1.1.1: icmp_seq=1\r\nFrom 10.64.64.64 icmp_seq=2 Destination Host "
         "Unreachable\r\n4 packets transmitted, 3 received, +1 errors, 25% packet loss\r\n"
         "[exit status 0]\r\n",
         true},
        {"UnknownHost", "ping: www.zolv.invalid: Name or service not known\r\n[exit status 2]\r\n",
         false},
        {"NoResolver", "ping: www.zolv.com: Temporary failure in name resolution\r\n", false},
        {"OldPingUnknownHost", "ping: unknown host www.zolv.invalid\r\n", false},
        {"NotPinged", "No ping: the address is neither a host name nor an IP address.\r\n", false},
        {"NonZeroExitWithoutText", "[exit status 2]\r\n", false},
        {"StillRunningWithAnswers", "64 bytes from 10.1.1.1: icmp_seq=1 ttl=54\r\n", true},
        {"StillRunningSilent", "PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data.\r\n", false},
        {"KilledBeforeAnswers", "PING 10.0.0.1 56(84) bytes of data.\r\n[ended by signal 9]\r\n",
         false},
        {"Empty", "", false},
        {"WindowsNotFound", "Ping request could not find host www.zolv.com.\r\n", false},
        {"WindowsInvalid", "Destination specified is invalid.\r\n", false},
        {"WindowsNoneAnswered", "Packets: Sent = 4, Received = 0, Lost = 4 (100% loss),\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PingGotReply(c.output), c.reply);
    }
}

// A hang-up succeeds when it exits 0 or when poff reports that no pppd was running, even with exit
// 1. An empty file, meaning the command is still running, counts as a failure, and so does a kill.
TEST(GprsVerdictsTest, AHangupSucceededWhenNoLinkIsLeft) {
    struct Case {
        const char* name;
        std::string output;
        bool succeeded;
    };
    const Case cases[] = {
        {"PoffSaysNothing", "[exit status 0]\r\n", true},
        {"NothingToHangUp", "No pppd is running.  None stopped.\r\n[exit status 1]\r\n", true},
        {"WindowsSaysSo", "Command completed successfully.\r\n", true},
        {"Failed", "poff: could not stop pppd\r\n[exit status 1]\r\n", false},
        {"StillRunning", "", false},
        {"Killed", "[ended by signal 9]\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HangupSucceeded(c.output), c.succeeded);
    }
}

// DialSucceeded can report the link up only for CommandEnd::kExited. Exit 0 is enough on its own,
// and exit 1 still counts with the phrase "Successfully connected". A time-out or a signal gives
// false even when the output already shows pppd's local IP address. For ends other than an exit,
// the cases pass -1 as the exit code.
TEST(GprsVerdictsTest, TheLinkIsUpWhenTheDialExitedWellOrSaidSo) {
    struct Case {
        const char* name;
        CommandEnd end;
        int exit_code;
        const char* output;
        bool up;
    };
    const Case cases[] = {
        {"ExitedZero", CommandEnd::kExited, 0, "", true},
        {"PppdAddresses", CommandEnd::kExited, 0, "local  IP address 10.64.64.64\n", true},
        {"WindowsPhrase", CommandEnd::kExited, 1, "Successfully connected to zolvgprs.\r\n", true},
        {"ConnectScriptFailed", CommandEnd::kExited, 8, "Connect script failed\n", false},
        {"SerialLinkOnly", CommandEnd::kExited, 16, "Connect: ppp0 <--> /dev/ttyUSB0\n", false},
        {"EndedByTheBound", CommandEnd::kTimedOut, -1, "local  IP address 10.64.64.64\n", false},
        {"Signalled", CommandEnd::kSignalled, -1, "local  IP address 10.64.64.64\n", false},
        {"NotStarted", CommandEnd::kNotStarted, -1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialSucceeded(c.end, c.exit_code, c.output), c.up);
    }
}

}  // namespace
}  // namespace modemdiag
