// The dial-up entry the package ships: the chat script's expect/send pairs against the simulated
// modem, and pppd's own reading of the peer file with an options file of credentials.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gprs/dial_options.h"
#include "gprs/gprs_commands.h"
#include "gprs/gprs_verdicts.h"
#include "gprs/posix_process_runner.h"
#include "gprs/posix_process_support.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/file_text.h"

namespace modemdiag {
namespace {

const std::string kDataDir = std::string(MODEMDIAG_SOURCE_DIR) + "/data/ppp";

struct ChatScript {
    std::vector<std::string> aborts;
    std::vector<std::pair<std::string, std::string>> pairs;  // expect, send
};

// chat's words: blanks separate them, quotes keep blanks in one, "#" starts a comment line.
ChatScript ReadChatScript(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("#")) continue;
        std::istringstream in(line);
        char c;
        while (in >> std::ws && in.get(c)) {
            std::string word;
            if (c == '"' || c == '\'') {
                const char quote = c;
                while (in.get(c) && c != quote) word += c;
            } else {
                word += c;
                while (in.peek() != EOF && !std::isspace(in.peek()))
                    word += static_cast<char>(in.get());
            }
            words.push_back(word);
        }
    }
    ChatScript script;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "ABORT" && i + 1 < words.size()) {
            script.aborts.push_back(words[++i]);
        } else if (words[i] == "TIMEOUT" && i + 1 < words.size()) {
            ++i;
        } else {
            script.pairs.emplace_back(words[i], i + 1 < words.size() ? words[i + 1] : "");
            ++i;
        }
    }
    return script;
}

// The run's attach, then the script's pairs as chat plays them: each send goes once its expect
// has come (every send ends with CR); an abort string ends the script.
TEST(DialEntryTest, TheChatScriptDialsTheSimulatedModemIntoItsPacketDataSession) {
    const ChatScript script = ReadChatScript(kDataDir + "/chatscripts/zolvgprs");
    ASSERT_FALSE(script.pairs.empty());
    EXPECT_EQ(script.pairs.back(), (std::pair<std::string, std::string>{"CONNECT", ""}));

    sim::testing_support::SimLink link;
    link.Wait(Millis{10000});  // registered
    EXPECT_NE(link.Exchange("AT+CGDCONT=1,\"IP\",\"internet\";+CGATT=1\r").find("OK"),
              std::string::npos);
    std::string received;
    for (const auto& [expect, send] : script.pairs) {
        SCOPED_TRACE("expecting \"" + expect + "\"");
        if (!expect.empty()) {
            for (int i = 0; i < 60 && received.find(expect) == std::string::npos; ++i) {
                link.Wait(Millis{1000});
                received += link.Received();
                link.reads.clear();
            }
            ASSERT_NE(received.find(expect), std::string::npos) << received;
            for (const std::string& abort : script.aborts) {
                EXPECT_EQ(received.find(abort), std::string::npos) << received;
            }
            received.erase(0, received.find(expect) + expect.size());
        }
        if (!send.empty() || !expect.empty()) received += link.Exchange(send + "\r");
    }
    ASSERT_TRUE(link.modem().InDataMode());

    // The link's bytes go into the session: no echo, no answer, still in data mode.
    EXPECT_EQ(link.Exchange("~\xff\x7d\x23\xc0\x21~", Millis{2000}), "");
    EXPECT_TRUE(link.modem().InDataMode());
    // And the session ends as a call does.
    EXPECT_NE(link.Exchange("+++", Millis{2500}).find("OK"), std::string::npos);
    EXPECT_NE(link.Exchange("ATH\r").find("OK"), std::string::npos);
    EXPECT_EQ(link.modem().Call(), sim::CallState::kIdle);
}

// pppd parses its options before it looks for kernel support: a dry run either passes or stops
// only at the missing /dev/ppp, which the GPRS test then names.
TEST(DialEntryTest, PppdReadsThePeerFileAndTheCredentialsFile) {
    if (!posix::FindProgram("pppd")) GTEST_SKIP() << "ppp is not installed";
    const DialOptionsFile options("user@apn", "pass word\"x");
    ASSERT_FALSE(options.Path().empty());
    PosixProcessRunner runner;
    const CommandResult result =
        runner.Run({"pppd", "file", kDataDir + "/peers/zolvgprs", "/dev/null", "115200", "file",
                    options.Path(), "dryrun", "nodetach"},
                   std::chrono::seconds{20});
    EXPECT_EQ(result.output.find("unrecognized option"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("In file"), std::string::npos) << result.output;
    if (result.output.find("/dev/ppp") != std::string::npos) {
        EXPECT_NE(DialFailureReason(result.end, 0, result.output)
                      .find("This system has no kernel support for PPP"),
                  std::string::npos);
    } else {
        EXPECT_EQ(result.end, CommandEnd::kExited);
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }
}

}  // namespace
}  // namespace modemdiag

namespace modemdiag {
namespace {

// From the build tree the shipped entry is read where it lies; once installed, by its name.
TEST(DialEntryTest, TheShippedEntryIsUsedOnlyWhereNoneIsInstalled) {
    const std::string build_tree = std::string(MODEMDIAG_BINARY_DIR);
    const std::string peer = build_tree + "/ppp/peers/zolvgprs";
    {
        GprsCommands commands;
        UseShippedDialEntry(commands, build_tree, "/nonexistent");
        EXPECT_EQ(commands.peer_file, peer);
        EXPECT_EQ(ExpandCommand(commands.dial, CommandValues{.device = "/dev/ttyACM0",
                                                             .baud_rate = "115200",
                                                             .options_file = "/tmp/o",
                                                             .peer_file = peer}),
                  (CommandArgs{"pppd", "file", peer, "/dev/ttyACM0", "115200", "updetach", "file",
                               "/tmp/o"}));
        // The chat script of the shipped entry runs from the credentials file.
        const DialOptionsFile options("", "", commands.chat_script);
        const std::string text = testing_support::FileText(options.Path());
        EXPECT_NE(text.find("connect \"/usr/sbin/chat -v -f '" + build_tree +
                            "/ppp/chatscripts/zolvgprs'\""),
                  std::string::npos)
            << text;
    }
    {
        GprsCommands commands;
        UseShippedDialEntry(commands, build_tree, build_tree + "/ppp/peers");  // "installed"
        EXPECT_EQ(commands.dial, GprsCommands{}.dial);
        EXPECT_TRUE(commands.chat_script.empty());
    }
    {
        GprsCommands commands;
        commands.dial = "/opt/my-dial %DEVICE%";
        UseShippedDialEntry(commands, build_tree, "/nonexistent");
        EXPECT_EQ(commands.dial, "/opt/my-dial %DEVICE%");
    }
}

}  // namespace
}  // namespace modemdiag
